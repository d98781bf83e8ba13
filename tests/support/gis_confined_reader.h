#pragma once
// The survey-file reader (vzgisread) run by hand as the confinement's tests run it: on a kernel
// with Landlock or one without (emulated by a filter of the test's own), as root or as a clerk (a
// user other than root), from a pseudo-terminal or not; and a process standing in for the
// program, which the reader must not reach.
#include "gis/gis_model_io.h"
#include "gis/gis_read_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStringList>
#include <QTest>

#include <atomic>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace GisConfinedReader {

// The clerk the tests run the reader as: nobody when they run as root (as in CI), else their own
// user, who is one.
inline uid_t clerkUid() { return ::geteuid() == 0 ? uid_t(65534) : ::geteuid(); }

// In a new process before it starts: the user `uid` (0, or the user it runs as: as it is), without
// other groups.
inline void becomeUser(uid_t uid) {
    if (uid == 0 || uid == ::geteuid()) return;
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(uid)) != 0 || ::setuid(uid) != 0) ::_exit(98);
}

// A system-call filter set up in a reader before it starts (made here, installed in the new
// process without taking memory): each listed call answers with its error, as a kernel without
// that call or one that refuses it does.
class CallFilter {
public:
    struct Refusal {
        int call;
        int error;
    };
    // `prctlSeccomp`: prctl(PR_SET_SECCOMP) answers EINVAL too (no filter installed that way either).
    explicit CallFilter(std::initializer_list<Refusal> refusals, bool prctlSeccomp = false) {
        code_.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
        for (const Refusal& r : refusals) {
            code_.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(r.call), 0, 1));
            code_.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | __u32(r.error)));
        }
        if (prctlSeccomp) {
            code_.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_prctl, 0, 3));
            code_.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])));
            code_.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, PR_SET_SECCOMP, 0, 1));
            code_.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL));
        }
        code_.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        program_ = {static_cast<unsigned short>(code_.size()), code_.data()};
    }
    CallFilter(const CallFilter&) = delete;   // (the program points into its code)
    CallFilter& operator=(const CallFilter&) = delete;
    // In the new process (this filter only has to hold the reader, not to confine it).
    void install() const {
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program_) != 0) ::_exit(99);
    }

private:
    std::vector<sock_filter> code_;
    sock_fprog program_{};
};

// A kernel without Landlock: landlock_create_ruleset is no call it knows.
inline const CallFilter& withoutLandlock() {
    static const CallFilter f({{444, ENOSYS}});
    return f;
}

// How a reader run by hand went: what it said, and the model it wrote (a memory file on
// descriptor 3, as the viewer hands it one) when it said "OK".
struct ReaderRun {
    bool finished = false;
    bool crashed = false;
    int exitCode = -1;
    QByteArray out, err;
    std::shared_ptr<Gis::Model> model;
    qint64 modelSize = 0;   // the bytes of the model's memory file
    QString modelWhy;
    // What the preloaded fault said it got for `attempt` ("" when it did not try it).
    QString fault(const QString& attempt) const {
        const QByteArray head = "fault " + attempt.toUtf8() + ' ';
        for (const QByteArray& line : err.split('\n'))
            if (line.startsWith(head)) return QString::fromUtf8(line.mid(head.size()));
        return QString();
    }
};

// Where a reader run by hand was started from, when from a terminal: the terminal is then its
// standard input and its session's controlling terminal.
enum class Terminal {
    None,
    Program,   // by a program started from a terminal: neither its process group's leader nor its session's
    Hand,      // by hand from a shell with job control: its own process group's leader, in the shell's session
    Session,   // as the terminal's session leader itself (as a terminal runs a shell)
};

struct ReaderStart {
    ReaderStart(QStringList a, QByteArray in = {}, const CallFilter* f = nullptr, qint64 g = 0, QStringList env = {})
        : args(std::move(a)), input(std::move(in)), filter(f), group(g), environment(std::move(env)) {}
    QStringList args;
    QByteArray input;                      // written once it has started (the line of --wait)
    const CallFilter* filter = nullptr;
    qint64 group = 0;                      // the process group it joins (0: this one's)
    QStringList environment;               // added to this process's
    uid_t user = 0;                        // the user it runs as (0: this process's)
    Terminal terminal = Terminal::None;    // (its input is then the terminal's, not `input`)
    int waitMs = 10000;                    // (a reader that takes longer is stuck: killed)
    QString workingDirectory;              // where it is started from ("": this process's)
    qint64 modelBound = 0;                 // the bound on the model's memory file, as the viewer sets it (0: none)
};

// A new pseudo-terminal: its master and its slave (for `user`), both closed when it goes.
struct PseudoTerminal {
    explicit PseudoTerminal(uid_t user) {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
        const char* name = ::ptsname(master);
        slave = name ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
        if (slave >= 0 && user != 0 && ::fchown(slave, user, gid_t(-1)) != 0) closeSlave();
    }
    ~PseudoTerminal() {
        closeMaster();
        closeSlave();
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    void closeMaster() {
        if (master >= 0) ::close(master);
        master = -1;
    }
    void closeSlave() {
        if (slave >= 0) ::close(slave);
        slave = -1;
    }
    int master = -1, slave = -1;
};

inline ReaderRun runReader(const ReaderStart& s) {
    ReaderRun run;
    const int fd = ::memfd_create("vz-test-model", MFD_CLOEXEC);
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    std::unique_ptr<PseudoTerminal> tty;
    QProcess p;
    p.setProgram(GisReadProcess::programPath());
    p.setArguments(s.args);
    if (!s.workingDirectory.isEmpty()) p.setWorkingDirectory(s.workingDirectory);
    if (s.terminal != Terminal::None) {
        tty = std::make_unique<PseudoTerminal>(s.user);
        if (tty->slave < 0) return run;
        // setsid(1) makes the terminal on its input the controlling one of a new session; a shell
        // there starts the reader, with job control (a group of its own) or without, or is
        // replaced by it
        const char* script = s.terminal == Terminal::Program ? R"("$0" "$@")" : s.terminal == Terminal::Hand ? R"(set -m; "$0" "$@")" : R"(exec "$0" "$@")";
        p.setArguments(QStringList{QStringLiteral("--ctty"), QStringLiteral("--wait"), QStringLiteral("sh"), QStringLiteral("-c"),
                                   QLatin1String(script), GisReadProcess::programPath()}
                       + s.args);
        p.setProgram(QStringLiteral("setsid"));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& e : s.environment) env.insert(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(env);
    const CallFilter* filter = s.filter;
    const pid_t group = pid_t(s.group);
    const uid_t user = s.user;
    const int terminal = tty ? tty->slave : -1;
    const rlim_t modelBound = rlim_t(s.modelBound);
    p.setChildProcessModifier([fd, filter, group, user, terminal, modelBound] {
        ::dup2(fd, 3);
        if (modelBound > 0) {
            const rlimit written{modelBound, modelBound};
            ::setrlimit(RLIMIT_FSIZE, &written);
        }
        if (terminal >= 0) ::dup2(terminal, 0);
        if (group > 0) ::setpgid(0, group);
        becomeUser(user);
        if (filter) filter->install();
    });
    p.start();
    if (!p.waitForStarted(10000)) return run;
    if (tty) {
        tty->closeSlave();
        // Once it has answered its file, the terminal hangs up: its input ends, and so does it.
        QElapsedTimer t;
        t.start();
        while (tty->master >= 0 && t.elapsed() < s.waitMs && !p.waitForFinished(20)) {
            run.out += p.readAllStandardOutput();
            if (run.out.contains("OK\n") || run.out.startsWith("ERR")) tty->closeMaster();
        }
    } else if (!s.input.isEmpty()) {
        p.write(s.input);
    }
    p.closeWriteChannel();   // (after "OK" it answers requests until its input ends)
    run.finished = p.waitForFinished(s.waitMs);
    if (!run.finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    run.crashed = p.exitStatus() == QProcess::CrashExit;
    run.exitCode = p.exitCode();
    run.out += p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    struct stat st {};
    ::fstat(fd, &st);
    run.modelSize = qint64(st.st_size);
    if (run.out.startsWith("OK")) run.model = Gis::readModel(fd, run.modelSize, &run.modelWhy);
    return run;
}

// A process that must outlive the test's attempts on it, in a process group of its own, run as
// `user` (it stands for the program of the user the reader runs as); what the reader could change
// of it is kept to be compared.
class Victim {
public:
    explicit Victim(uid_t user = 0) {
        p_.setProgram(QStringLiteral("sleep"));
        p_.setArguments({QStringLiteral("600")});
        p_.setChildProcessModifier([user] {
            ::setpgid(0, 0);
            becomeUser(user);
        });
        p_.start();
        p_.waitForStarted(10000);
        QTest::qWait(20);   // (the user changed and sleep started)
        before_ = state();
    }
    ~Victim() {
        p_.kill();
        p_.waitForFinished(5000);
    }
    qint64 pid() const { return p_.processId(); }
    bool alive() const {
        QTest::qWait(100);   // (a signal sent has arrived)
        return p_.state() == QProcess::Running && ::kill(pid_t(p_.processId()), 0) == 0;
    }
    // Its scheduling policy, processors, priority, I/O priority and limit of descriptors.
    QString state() const {
        const pid_t pid = pid_t(p_.processId());
        cpu_set_t cpus;
        CPU_ZERO(&cpus);
        ::sched_getaffinity(pid, sizeof cpus, &cpus);
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, id_t(pid));
        rlimit64 files{};
        ::prlimit64(pid, RLIMIT_NOFILE, nullptr, &files);
        return QStringLiteral("policy %1, %2 processors, nice %3, I/O %4, files %5")
            .arg(::sched_getscheduler(pid))
            .arg(CPU_COUNT(&cpus))
            .arg(nice)
            .arg(::syscall(SYS_ioprio_get, 1, pid))
            .arg(qulonglong(files.rlim_cur));
    }
    QString stateBefore() const { return before_; }

private:
    QProcess p_;
    QString before_;
};

// The processes named `name` (their comm), anywhere on the machine.
inline QList<qint64> processesNamed(const QByteArray& name) {
    QList<qint64> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile comm(QStringLiteral("/proc/%1/comm").arg(entry));
        if (number && comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name) found << pid;
    }
    return found;
}

// SIGCONT that reached this process (a stop that reached it, let go again), counted once
// ownGroupCountingStops() has run.
inline std::atomic<int> continued{0};
// A process group of the test's own: a signal to a reader's group, were it let through, ends the
// test, not the runner that started it; and a stop that reached it counted when it is let go again.
inline void ownGroupCountingStops() {
    ::setpgid(0, 0);
    struct sigaction counted {};
    counted.sa_handler = [](int) { ++continued; };
    ::sigaction(SIGCONT, &counted, nullptr);
}

#ifdef VZ_READER_FAULT
// What the preloaded fault (tests/gis/reader_fault.cpp) is told: what to try (one route, "all", or
// routes joined by ","), whom not to reach, what not to read, what to name a child it leaves, and
// the System V segment and queue of another program (-1: none).
inline QStringList faultEnvironment(const QString& attempts, qint64 victim, const QByteArray& tag, const QString& outside, int shm = -1,
                                    int msg = -1) {
    QStringList e{QStringLiteral("LD_PRELOAD=") + QStringLiteral(VZ_READER_FAULT), QStringLiteral("VZ_FAULT=") + attempts,
                  QStringLiteral("VZ_FAULT_VICTIM=%1").arg(victim), QStringLiteral("VZ_FAULT_OUTSIDE=") + outside,
                  QStringLiteral("VZ_FAULT_TAG=") + QString::fromLatin1(tag)};
    if (shm >= 0) e << QStringLiteral("VZ_FAULT_SHM=%1").arg(shm);
    if (msg >= 0) e << QStringLiteral("VZ_FAULT_MSG=%1").arg(msg);
    return e;
}
#endif

// Whether the process `pid` has ended (gone, or a zombie no one has collected yet).
inline bool ended(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray s = stat.readAll();
    const qsizetype close = s.lastIndexOf(')');
    return close < 0 || s.mid(close + 2, 1) == "Z";
}

} // namespace GisConfinedReader
