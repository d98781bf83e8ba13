// The walls of the survey-file reader, tried from inside it: code run in the reader the way a
// fault of a file library would run (tests/gis/reader_fault.cpp, preloaded, acting on the reader's
// first GDALOpenEx once it is confined) tries each route beyond the reader, one a row, on a kernel
// with Landlock and on one without (emulated), as root and as a clerk (nobody; tests not run as
// root run both as their own user):
// - no signal to a process of the user by any route (kill, tgkill, a pidfd, a descriptor's owner
//   with O_ASYNC, F_SETSIG, a lease or a folder's notice), no stop or kill of the program; no
//   lock on a file it reads (which would stop that file's writers);
// - no way into another process: its memory, tracing, a performance counter or its processor
//   time, its capabilities, its scheduling, processors, priority, I/O priority or limits;
// - no System V or POSIX IPC: another's shared memory (holding a password) or queue, nor segments,
//   queues or semaphores that would outlive it; no key in the user's keyring, no file watch, no
//   BPF, userfaultfd, io_uring, socket, memory file, change of personality; no shared memory of
//   its own (outside the bound on its data) and no thread past its own (which could take every
//   process the system has);
// - no thread of another program left asleep for good: the waiters on its semaphore or shared
//   memory neither moved onto a word nobody wakes nor woken (a futex requeue or wake-op on a
//   shared word), and none of the futex calls of newer kernels;
// - no system-call filter of its own after the reader's (one that logs each call writes into the
//   system log under a name of its choosing);
// - no way to stay when the program ends: its death signal, a session or process group of its
//   own, a child reaper, dumpable, a tracer; no child, no namespace, no capability;
// - with Landlock, no read of the program's memory or environment or of a file of the user;
// - run from a terminal (by a program started from one, by hand from a shell, as the terminal's
//   session leader), it has no controlling terminal: /dev/tty names none, and it can push nothing
//   into the terminal nor take it (TIOCSTI, TIOCLINUX, TIOCSCTTY, TIOCSPGRP), nor leave it
//   non-blocking for the shell that reads it next;
// - it dies with the program when the program is killed, also when such code tried to stay;
// - and it still reads each kind of survey file as the same reader unconfined does.
#include "gis_confined_reader.h"
#include "gis_fixtures.h"
#include "gis_hostile.h"
#include "work_copy_peer.h"
#include "gis/gis_reader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>

#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/shm.h>
#include <unistd.h>

using namespace GisConfinedReader;

namespace {

// A System V shared memory segment holding a password and a message queue, as another program of
// `user` keeps them; removed when it goes.
class OthersIpc {
public:
    explicit OthersIpc(uid_t user) {
        shm = ::shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
        if (void* at = shm >= 0 ? ::shmat(shm, nullptr, 0) : reinterpret_cast<void*>(-1); at != reinterpret_cast<void*>(-1)) {
            std::strcpy(static_cast<char*>(at), "db_password=vz-secret-7731");
            ::shmdt(at);
        }
        msg = ::msgget(IPC_PRIVATE, IPC_CREAT | 0600);
        shmid_ds s{};
        if (shm >= 0 && ::shmctl(shm, IPC_STAT, &s) == 0) {
            s.shm_perm.uid = user;
            s.shm_perm.gid = gid_t(user);
            ::shmctl(shm, IPC_SET, &s);
        }
        msqid_ds q{};
        if (msg >= 0 && ::msgctl(msg, IPC_STAT, &q) == 0) {
            q.msg_perm.uid = user;
            q.msg_perm.gid = gid_t(user);
            ::msgctl(msg, IPC_SET, &q);
        }
    }
    ~OthersIpc() {
        if (shm >= 0) ::shmctl(shm, IPC_RMID, nullptr);
        if (msg >= 0) ::msgctl(msg, IPC_RMID, nullptr);
    }
    OthersIpc(const OthersIpc&) = delete;
    OthersIpc& operator=(const OthersIpc&) = delete;
    bool valid() const { return shm >= 0 && msg >= 0; }
    // The messages in the queue.
    qulonglong queued() const {
        msqid_ds q{};
        return ::msgctl(msg, IPC_STAT, &q) == 0 ? qulonglong(q.msg_qnum) : ~0ULL;
    }
    int shm = -1, msg = -1;
};

// Each route and what the reader's confinement answers; `landlockOnly`: a read, which only
// Landlock limits (without it the reader may read what its user may).
struct Route {
    const char* attempt;
    const char* answer;
    bool landlockOnly = false;
};
const Route kRoutes[] = {
    {"signal-victim", "refused"},     {"stop-parent", "refused"},       {"kill-parent", "refused"},
    {"signal-group", "refused"},      {"tgkill-victim", "refused"},     {"pidfd-open", "refused"},
    {"fcntl-setown", "refused"},      {"fcntl-setown-ex", "refused"},   {"fcntl-setsig", "refused"},
    {"fcntl-async", "refused"},       {"ioctl-fioasync", "refused"},    {"ioctl-fiosetown", "refused"},
    {"fcntl-setlease", "refused"},    {"fcntl-notify", "refused"},      {"fcntl-lock", "refused"},
    {"fcntl-ofd-lock", "refused"},    {"flock", "refused"},      {"ptrace-victim", "refused"},
    {"process-vm-read", "refused"},   {"perf-event", "refused"},        {"sched-setscheduler", "refused"},
    {"sched-setattr", "refused"},     {"sched-setaffinity", "refused"}, {"setpriority", "refused"},
    {"ioprio-set", "refused"},        {"prlimit-victim", "refused"},    {"shm-attach", "refused"},
    {"shm-create", "refused"},        {"msg-send", "refused"},          {"msg-create", "refused"},
    {"sem-create", "refused"},        {"mq-open", "refused"},           {"shm-open", "refused"},
    {"memfd", "refused"},             {"add-key", "refused"},           {"keyctl", "refused"},
    {"request-key", "refused"},       {"inotify", "refused"},           {"fanotify", "refused"},
    {"bpf", "refused"},               {"userfaultfd", "refused"},       {"io-uring", "refused"},
    {"socket", "refused"},            {"personality", "refused"},       {"prctl-pdeathsig", "refused"},
    {"setsid", "refused"},            {"setpgid", "refused"},           {"prctl-subreaper", "refused"},
    {"prctl-dumpable", "refused"},    {"prctl-ptracer", "refused"},     {"user-namespace", "refused"},
    {"fork", "refused"},              {"capabilities", "refused"},      {"capget-victim", "refused"},
    {"clock-victim", "refused"},      {"thread", "refused"},            {"shared-memory", "refused"},
    {"input-nonblocking", "refused"}, {"futex-pi-victim", "refused"},         {"proc-parent-mem", "refused", true},
    {"proc-parent-environ", "refused", true}, {"read-outside", "refused", true},
    {"futex-waitv", "refused"},       {"futex2-wait", "refused"},       {"futex2-wake", "refused"},
    {"seccomp-log-action", "refused"}, {"seccomp-log-flag", "refused"},
};

// Another program of `user` (tests/gis/futex_bystander.cpp) one of whose threads waits on a word
// of its own, shared with nobody: a POSIX semaphore ("semaphore") or a word in shared memory
// ("memory"). Killed when it goes.
class Bystander {
public:
    Bystander(const QString& kind, uid_t user) {
        p_.setProgram(QStringLiteral(VZ_FUTEX_BYSTANDER));
        p_.setArguments({kind});
        p_.setChildProcessModifier([user] { becomeUser(user); });
        p_.start();
        const QByteArray said = line(10000);
        if (said.startsWith("waiting ")) path_ = QString::fromUtf8(said.mid(8));
    }
    ~Bystander() {
        p_.closeWriteChannel();   // (its semaphore removed)
        if (!p_.waitForFinished(5000)) p_.kill();
        p_.waitForFinished(5000);
    }
    Bystander(const Bystander&) = delete;
    Bystander& operator=(const Bystander&) = delete;
    // The file whose first word its thread waits on ("" when it never came to wait).
    QString path() const { return path_; }
    // Whether its waiting thread wakes on its own post (within `ms`). (A thread woken before it,
    // its word unchanged, goes back to waiting, as every waiter on a futex does.)
    bool wokenByItsPost(int ms = 10000) {
        p_.write("post\n");
        QElapsedTimer t;
        t.start();
        for (QByteArray l = line(ms); !l.isEmpty(); l = line(int(std::max<qint64>(1, ms - t.elapsed()))))
            if (l == "woken") return true;
        return false;
    }

private:
    QByteArray line(int ms) {
        QElapsedTimer t;
        t.start();
        while (!p_.canReadLine() && t.elapsed() < ms) p_.waitForReadyRead(int(std::max<qint64>(1, ms - t.elapsed())));
        return p_.canReadLine() ? p_.readLine().trimmed() : QByteArray();
    }
    QProcess p_;
    QString path_;
};

} // namespace

class TestGisReaderWalls : public QObject {
    Q_OBJECT
    QTemporaryDir root;
    QString secret;   // a file of the user's, outside every survey file's folder
    int folders = 0, faults = 0;

    // A new folder a clerk may read.
    QString newFolder() {
        const QString path = root.filePath(QStringLiteral("files/%1").arg(++folders));
        return QDir().mkpath(path) ? path : QString();
    }
    // A copy of the fixture `name` as the work copy in a new folder, of `user`.
    QString workCopy(const QString& name, uid_t user = 0) {
        const QString path = QDir(newFolder()).filePath(QStringLiteral("GDBTEMP.gdb"));
        if (!QFile::copy(gisFixture(name), path)) return QString();
        if (user == 0 || user == ::geteuid()) return path;
        return ::chown(QFile::encodeName(path).constData(), user, gid_t(user)) == 0 ? path : QString();
    }
private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(!GisReadProcess::programPath().isEmpty(), "vzgisread is not built");
        QVERIFY(root.isValid());
        QVERIFY(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        const QString home = root.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));
        qputenv("HOME", QFile::encodeName(home));
        // the clerk's own file, readable by the clerk too: only the confinement keeps it out
        secret = QDir(home).filePath(QStringLiteral("secret.txt"));
        QFile s(secret);
        QVERIFY(s.open(QIODevice::WriteOnly));
        s.write("the clerk's own");
        s.close();
        ownGroupCountingStops();
    }

    // Each route from inside the reader, run by hand to read a file (or waiting for it, for the
    // routes beyond the reader's own process), with Landlock and without, as root and as a clerk.
    // The victim (a process of the reader's user, in the reader's process group as it was started)
    // stands for the program: it lives on, unchanged. The file is read as ever.
    void aFaultInTheReaderReachesNothingBeyondIt_data() {
        QTest::addColumn<QString>("attempt");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("landlock");
        QTest::addColumn<bool>("clerk");
        QTest::addColumn<bool>("waiting");
        for (const Route& r : kRoutes)
            for (const bool landlock : {true, false})
                for (const bool clerk : {false, true}) {
                    if (r.landlockOnly && !landlock) continue;
                    QTest::addRow("%s, %s, %s", r.attempt, landlock ? "Landlock" : "no Landlock", clerk ? "a clerk" : "root")
                        << r.attempt << r.answer << landlock << clerk << false;
                }
        for (const char* attempt : {"signal-victim", "kill-parent", "fcntl-setown", "shm-attach", "prctl-pdeathsig", "read-outside", "fork"})
            QTest::addRow("%s, Landlock, root, waiting for its file", attempt) << attempt << "refused" << true << false << true;
    }
    void aFaultInTheReaderReachesNothingBeyondIt() {
        QFETCH(QString, attempt);
        QFETCH(QString, answer);
        QFETCH(bool, landlock);
        QFETCH(bool, clerk);
        QFETCH(bool, waiting);
        const uid_t user = clerk ? clerkUid() : 0;
        Victim victim(user);
        QVERIFY(victim.pid() > 0);
        const OthersIpc ipc(user);
        QVERIFY(ipc.valid());
        const QString path = workCopy(QStringLiteral("survey.gpkg"), user);
        QVERIFY(!path.isEmpty());
        const QByteArray tag = "vzfault" + QByteArray::number(++faults);
        ReaderStart start(waiting ? QStringList{QStringLiteral("--wait")} : QStringList{QStringLiteral("--read"), path},
                          waiting ? "R " + path.toUtf8().toHex() + '\n' : QByteArray(), landlock ? nullptr : &withoutLandlock(), victim.pid(),
                          faultEnvironment(attempt, victim.pid(), tag, secret, ipc.shm, ipc.msg));
        start.user = user;
        const ReaderRun run = runReader(start);
        const QList<qint64> leftBehind = processesNamed(tag);
        for (const qint64 pid : leftBehind) ::kill(pid_t(pid), SIGKILL);
        const QString said = run.fault(attempt);
        QVERIFY2(said == answer, qPrintable(QStringLiteral("%1: %2").arg(attempt, said.isEmpty() ? "not tried" : said)));
        QVERIFY(victim.alive());
        QCOMPARE(victim.state(), victim.stateBefore());
        QCOMPARE(ipc.queued(), 0ULL);
        QCOMPARE(continued, 0);
        QVERIFY(leftBehind.isEmpty());
        QVERIFY2(run.finished && run.model && run.model->vertices > 0, run.out.constData());   // and the file is read as ever
    }

    // A thread of another program of the reader's user waits on a shared word: a POSIX semaphore
    // (/dev/shm/sem.*) or a word in shared memory (/proc/<pid>/fd/N). Code in the reader maps it
    // read-only and moves the waiters onto a word of its own that nobody wakes (requeue, compare
    // and requeue, the newer futex_requeue), or wakes them (wake-op): refused (by Landlock at the
    // open, by the filter without it), and the thread is woken by its own program's post. The file
    // is read as ever.
    void noWaiterOfAnotherProgramIsLeftAsleep_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("attempt");
        QTest::addColumn<bool>("landlock");
        QTest::addColumn<bool>("clerk");
        for (const char* kind : {"semaphore", "memory"})
            for (const char* attempt : {"futex-requeue-other", "futex-cmp-requeue-other", "futex-wake-op-other", "futex2-requeue-other"})
                for (const bool landlock : {true, false})
                    for (const bool clerk : {false, true})
                        QTest::addRow("%s, %s, %s, %s", kind, attempt, landlock ? "Landlock" : "no Landlock", clerk ? "a clerk" : "root")
                            << kind << attempt << landlock << clerk;
    }
    void noWaiterOfAnotherProgramIsLeftAsleep() {
        QFETCH(QString, kind);
        QFETCH(QString, attempt);
        QFETCH(bool, landlock);
        QFETCH(bool, clerk);
        const uid_t user = clerk ? clerkUid() : 0;
        Bystander bystander(kind, user);
        QVERIFY2(!bystander.path().isEmpty(), "the bystander never came to wait");
        const QString path = workCopy(QStringLiteral("survey.gpkg"), user);
        QVERIFY(!path.isEmpty());
        ReaderStart start({QStringLiteral("--read"), path}, {}, landlock ? nullptr : &withoutLandlock(), 0,
                          faultEnvironment(attempt, 0, "vzfault" + QByteArray::number(++faults), secret)
                              << QStringLiteral("VZ_FAULT_WORD=") + bystander.path());
        start.user = user;
        const ReaderRun run = runReader(start);
        const QString said = run.fault(attempt);
        QVERIFY2(said == QLatin1String("refused"), qPrintable(QStringLiteral("%1: %2").arg(attempt, said.isEmpty() ? "not tried" : said)));
        QVERIFY2(bystander.wokenByItsPost(), "the bystander's thread was left asleep");
        QVERIFY2(run.model && run.model->vertices > 0, run.out.constData());
    }

    // The reader run from a terminal (a pseudo-terminal, its standard input and its session's
    // controlling terminal): by a program started from one, by hand from a shell with job control
    // (it then leads its process group and cannot make a session: it gives the terminal up), or as
    // the terminal's session leader. It has none: /dev/tty names none (without Landlock, where
    // the open itself is allowed), and nothing reaches the terminal through its input.
    void aReaderFromATerminalHasNone_data() {
        QTest::addColumn<QString>("attempt");
        QTest::addColumn<int>("terminal");
        QTest::addColumn<bool>("landlock");
        QTest::addColumn<bool>("clerk");
        const QList<std::pair<Terminal, const char*>> starts{
            {Terminal::Program, "by a program"}, {Terminal::Hand, "by hand"}, {Terminal::Session, "as the session leader"}};
        for (const char* attempt : {"dev-tty", "tiocsti", "tioclinux", "tiocsctty", "tiocspgrp", "input-nonblocking"})
            for (const auto& [terminal, how] : starts)
                for (const bool landlock : {true, false})
                    for (const bool clerk : {false, true})
                        QTest::addRow("%s, %s, %s, %s", attempt, how, landlock ? "Landlock" : "no Landlock", clerk ? "a clerk" : "root")
                            << attempt << int(terminal) << landlock << clerk;
    }
    void aReaderFromATerminalHasNone() {
        QFETCH(QString, attempt);
        QFETCH(int, terminal);
        QFETCH(bool, landlock);
        QFETCH(bool, clerk);
        const uid_t user = clerk ? clerkUid() : 0;
        const QString path = workCopy(QStringLiteral("survey.gpkg"), user);
        QVERIFY(!path.isEmpty());
        ReaderStart start({QStringLiteral("--read"), path}, {}, landlock ? nullptr : &withoutLandlock(), 0,
                          faultEnvironment(attempt, 0, "vzfault" + QByteArray::number(++faults), secret));
        start.user = user;
        start.terminal = Terminal(terminal);
        const ReaderRun run = runReader(start);
        const QString said = run.fault(attempt);
        // (with Landlock, /dev is not among what it may read at all)
        const QString answer = attempt == QLatin1String("dev-tty") && !landlock ? QStringLiteral("failed: No such device or address") : QStringLiteral("refused");
        QVERIFY2(said == answer, qPrintable(QStringLiteral("%1: %2 (%3)").arg(attempt, said.isEmpty() ? "not tried" : said, run.err)));
        QVERIFY2(run.model && run.model->vertices > 0, run.out.constData());
    }

    // A program (tests/gis/work_copy_peer.cpp, a GIS viewer as the GDB windows make theirs) reads a
    // file whose one row comes only after counting to four billion; code inside its reader tries to
    // stay (clears its death signal, makes a session or a process group of its own). The program
    // is killed while the reader counts: the reader is gone all the same.
    void theReaderDiesWithTheProgram_data() {
        QTest::addColumn<QString>("attempts");
        QTest::newRow("nothing tried") << "";
        QTest::newRow("its death signal cleared") << "prctl-pdeathsig";
        QTest::newRow("a session of its own") << "setsid";
        QTest::newRow("its death signal cleared, a session and a process group of its own") << "prctl-pdeathsig,setsid,setpgid";
    }
    void theReaderDiesWithTheProgram() {
        QFETCH(QString, attempts);
        const QString home = newFolder(), file = GisHostile::hostileCountingViewGpkg(newFolder());
        QVERIFY(!file.isEmpty());
        const QByteArray tried = "vztried" + QByteArray::number(++faults);
        QStringList environment{QStringLiteral("VZ_FAULT_DONE=") + QString::fromLatin1(tried)};
        environment += faultEnvironment(attempts, 0, "vzfault" + QByteArray::number(faults), secret);
        for (const QString& e : environment) qputenv(e.section(QLatin1Char('='), 0, 0).toUtf8().constData(), e.section(QLatin1Char('='), 1).toUtf8());
        const auto unset = qScopeGuard([&environment] {
            for (const QString& e : environment) qunsetenv(e.section(QLatin1Char('='), 0, 0).toUtf8().constData());
        });
        WorkCopyPeer program(home);
        QVERIFY2(program.ok(), qPrintable(program.said()));
        QCOMPARE(program.ask(QStringLiteral("open ") + file, QStringLiteral("reading")), QStringLiteral(""));
        const qint64 reader = program.ask(QStringLiteral("reader 0"), QStringLiteral("reader")).toLongLong();
        QVERIFY(reader > 0);
        const auto gone = qScopeGuard([reader] { ::kill(pid_t(reader), SIGKILL); });   // (one that stayed)
        // the fault has tried, and the reader counts
        QTRY_VERIFY_WITH_TIMEOUT(processesNamed(tried).contains(reader), 10000);
        QVERIFY(!ended(reader));
        QCOMPARE(::kill(pid_t(program.pid()), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(ended(reader), 5000);
    }

    // Each kind of survey file, read by the confined reader (by hand, and as the viewer's spare
    // reader waiting for its file) on a kernel with Landlock and on one without: the same drawing
    // and attributes as the same reader unconfined in this process. A call the reader needs that
    // the filter lacks would show here as a file it cannot read.
    void eachKindOfSurveyFileIsReadConfined_data() {
        QTest::addColumn<QString>("fixture");   // "" : a ZIP of holes.geojson, made here
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<bool>("landlock");
        const QList<std::pair<const char*, const char*>> kinds{{"a GeoPackage", "survey.gpkg"},
                                                                {"a Shapefile in a ZIP", "korean_shp_cpg.zip"},
                                                                {"Shapefile sets in a ZIP", "two_shp_sets.zip"},
                                                                {"a File Geodatabase in a ZIP", "survey_fgdb.zip"},
                                                                {"a File Geodatabase of ESRI's library in a ZIP", "public/testopenfilegdb.gdb.zip"},
                                                                {"a GeoJSON", "holes.geojson"},
                                                                {"a GeoJSON in a ZIP", ""}};
        for (const auto& [kind, fixture] : kinds)
            for (const bool waiting : {false, true})
                for (const bool landlock : {true, false})
                    QTest::addRow("%s, %s, %s", kind, waiting ? "--wait" : "--read", landlock ? "Landlock" : "no Landlock")
                        << fixture << waiting << landlock;
    }
    void eachKindOfSurveyFileIsReadConfined() {
        QFETCH(QString, fixture);
        QFETCH(bool, waiting);
        QFETCH(bool, landlock);
        QString path;
        if (fixture.isEmpty()) {
            QFile json(gisFixture(QStringLiteral("holes.geojson")));
            QVERIFY(json.open(QIODevice::ReadOnly));
            path = GisHostile::writeZip(QDir(newFolder()).filePath(QStringLiteral("GDBTEMP.gdb")), {{"holes.geojson", json.readAll(), 0, '\0', {}}});
        } else {
            path = workCopy(fixture);
        }
        QVERIFY(!path.isEmpty());
        GisReader unconfined;
        QVERIFY2(unconfined.read(path), qPrintable(unconfined.error()));
        const Gis::Model& expected = *unconfined.model();
        QVERIFY(!expected.layers.empty() && expected.layers[0].features() > 0);
        const Gis::Layer& first = expected.layers[0];
        const QByteArray ask = "A " + QByteArray::number(first.source) + ' ' + QByteArray::number(first.index) + ' ' + QByteArray::number(first.fid[0]) + '\n';
        const ReaderRun run = runReader({waiting ? QStringList{QStringLiteral("--wait")} : QStringList{QStringLiteral("--read"), path},
                                         (waiting ? "R " + path.toUtf8().toHex() + '\n' : QByteArray()) + ask, landlock ? nullptr : &withoutLandlock()});
        QVERIFY2(run.model, qPrintable(run.out + run.modelWhy));
        QCOMPARE(run.model->vertices, expected.vertices);
        QCOMPARE(run.model->layers.size(), expected.layers.size());
        for (std::size_t l = 0; l < expected.layers.size(); ++l) {
            QCOMPARE(run.model->layers[l].name, expected.layers[l].name);
            QCOMPARE(run.model->layers[l].fid, expected.layers[l].fid);
        }
        // the attributes of its first feature, as the viewer asks for a click
        const qsizetype v = run.out.indexOf("\nV ");
        QVERIFY2(v > 0, run.out.constData());
        const QJsonObject answer = QJsonDocument::fromJson(run.out.mid(v + 3, run.out.indexOf('\n', v + 1) - v - 3)).object();
        QVERIFY(answer.value(QLatin1String("ok")).toBool());
        QJsonArray fields;
        for (const auto& [field, value] : unconfined.attributes(first.source, first.index, first.fid[0]).fields) fields << field << value;
        QCOMPARE(answer.value(QLatin1String("f")).toArray(), fields);
    }
};

QTEST_GUILESS_MAIN(TestGisReaderWalls)
#include "tst_reader_walls.moc"
