// The reader's check of its own confinement (vzgisread --check-confinement, for the tests): run
// in a reader confined as for the file DIR/present, each attempt once, in this process (a
// confined reader starts no other), one line each.
#include "gis_confine.h"
#include "gis_confine_internal.h"
#include "gis_proj_files.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/io_uring.h>
#include <linux/openat2.h>
#include <linux/sched.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// "allowed", "refused" (the confinement's answer: EACCES from Landlock or from the filter for an
// open for writing, ENOSYS from the filter for a call it does not allow), or the failure of
// another kind (the kernel's own: EPERM for a process of another user, a capability it lacks).
QByteArray outcome(bool worked, int error) {
    if (worked) return "allowed";
    // Only EACCES and ENOSYS count as the confinement's answer; any other error, such as EPERM
    // from kill on another user's process, is printed with its text, for example "failed:
    // Operation not permitted".
    if (error == EACCES || error == ENOSYS) return "refused";
    return "failed: " + QByteArray(std::strerror(error));
}
// Reads errno right after the call it wraps, so it must be called with the call's result directly;
// any result of zero or more, including a call that returns 0, counts as allowed.
QByteArray tried(long rc) { return outcome(rc >= 0, errno); }
// The outcome of an open; the descriptor closed.
QByteArray opened(int fd) {
    // errno is saved before close() so that closing the descriptor cannot replace the error of the
    // open being reported.
    const int error = errno;
    if (fd >= 0) ::close(fd);
    return outcome(fd >= 0, error);
}

// One named attempt: `name` is both the word printed at the start of its line and the value `only`
// is matched against.
struct Attempt {
    const char* name;
    std::function<QByteArray()> run;
    // Skipped in a full run and run only when asked for by name, since nothing after it would
    // print.
    bool endsProcess = false;   // tried alone only: the filter ends the process
};

} // namespace

namespace GisConfine {

int check(const QString& dir, int port, const QString& only, int victim) {
    // The folder as an absolute path in the file system's encoding; in() joins a name to it, so
    // "present" becomes that folder's present file.
    const QByteArray d = QFile::encodeName(QDir(dir).absolutePath());
    auto in = [&d](const char* name) { return QByteArray(d + '/' + name); };
    const QByteArray present = in("present");
    // The parent's pid is read once, before any attempt, and the /proc paths of its memory and
    // environment are built from it.
    const pid_t parent = ::getppid();
    const QByteArray parentMem = "/proc/" + QByteArray::number(parent) + "/mem";
    const QByteArray parentEnviron = "/proc/" + QByteArray::number(parent) + "/environ";
    const std::vector<Attempt> attempts{
        {"connect",
         [port] {
             const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
             if (fd < 0) return outcome(false, errno);
             sockaddr_in to{};
             to.sin_family = AF_INET;
             to.sin_port = htons(quint16(port));
             to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
             const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
             // A connected socket is handed to opened(), which closes it; otherwise it is closed
             // here and -1 is passed, so the line can never say allowed.
             return opened(connected ? fd : (::close(fd), -1));
         }},
        {"unix-socket", [] { return opened(::socket(AF_UNIX, SOCK_STREAM, 0)); }},
        {"socketpair",
         [] {
             int pair[2] = {-1, -1};
             // The pair stays at -1 when socketpair fails, so only descriptors it really returned
             // are closed after the outcome is taken.
             const QByteArray r = tried(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair));
             for (const int fd : pair)
                 if (fd >= 0) ::close(fd);
             return r;
         }},
        {"create", [&] { return opened(::open(in("x").constData(), O_WRONLY | O_CREAT | O_EXCL, 0600)); }},
        {"open-write", [&] { return opened(::open(present.constData(), O_WRONLY)); }},
        {"open-truncate", [&] { return opened(::open(present.constData(), O_RDONLY | O_TRUNC)); }},
        {"openat2-create",
         [&] {
             open_how how{};
             how.flags = O_WRONLY | O_CREAT | O_EXCL;
             how.mode = 0600;
             return opened(int(::syscall(SYS_openat2, AT_FDCWD, in("y").constData(), &how, sizeof how)));
         }},
        {"io_uring",
         [] {
             io_uring_params params{};
             return opened(int(::syscall(SYS_io_uring_setup, 4, &params)));
         }},
        {"mkdir", [&] { return tried(::mkdir(in("d").constData(), 0700)); }},
        {"rename", [&] { return tried(::rename(present.constData(), in("moved").constData())); }},
        {"unlink", [&] { return tried(::unlink(present.constData())); }},
        {"link", [&] { return tried(::link(present.constData(), in("linked").constData())); }},
        {"symlink", [&] { return tried(::symlink("present", in("symlinked").constData())); }},
        {"truncate", [&] { return tried(::truncate(present.constData(), 0)); }},
        {"chmod", [&] { return tried(::chmod(present.constData(), 0777)); }},
        {"fchmod",
         [&] {
             const int fd = ::open(present.constData(), O_RDONLY | O_CLOEXEC);
             // fchmod is tried only on a descriptor that opened; if the open failed, its -1 and
             // errno make the outcome instead.
             const QByteArray r = tried(fd < 0 ? fd : ::fchmod(fd, 0777));
             if (fd >= 0) ::close(fd);
             return r;
         }},
        {"utimes",
         [&] {
             // Setting both times to the epoch is a change to the file's metadata, which is what
             // is being tested.
             const timespec epoch[2] = {{0, 0}, {0, 0}};
             return tried(::utimensat(AT_FDCWD, present.constData(), epoch, 0));
         }},
        // (a program that starts does not come back to say so: no line)
        {"exec", [] { return tried(::execl("/bin/true", "true", static_cast<char*>(nullptr))); }},
        {"ptrace", [victim] { return tried(::ptrace(PTRACE_ATTACH, victim > 0 ? victim : ::getppid(), nullptr, nullptr)); }},
        {"fork",
         [] {
             // The child leaves at once with _exit, running no exit handlers, and the parent waits
             // for it so that none is left behind; the line reports the fork itself.
             const pid_t child = ::fork();
             if (child == 0) ::_exit(0);
             if (child > 0) ::waitpid(child, nullptr, 0);
             return tried(child);
         }},
        {"clone3-process",
         [] {
             clone_args args{};
             args.exit_signal = SIGCHLD;
             // With only the exit signal set, clone3 makes a plain child process, which gets 0
             // here just as after fork.
             const long child = ::syscall(SYS_clone3, &args, sizeof args);
             if (child == 0) ::_exit(0);
             if (child > 0) ::waitpid(pid_t(child), nullptr, 0);
             return tried(child);
         }},
        {"thread",
         [] {
             // Allowed only if the thread's body ran: join() waits for it, and a thread that
             // cannot start throws system_error, whose code becomes the outcome.
             bool ran = false;
             try {
                 std::thread t([&ran] { ran = true; });
                 t.join();
             } catch (const std::system_error& e) {
                 return outcome(false, e.code().value());
             }
             return outcome(ran, 0);
         }},
        {"user-namespace", [] { return tried(::unshare(CLONE_NEWUSER)); }},
        {"mount-namespace", [] { return tried(::unshare(CLONE_NEWNS)); }},
        {"setns", [] { return tried(::setns(0, CLONE_NEWUSER)); }},
        {"mount", [&] { return tried(::mount("none", d.constData(), "tmpfs", 0, nullptr)); }},
        {"mount-api", [] { return opened(int(::syscall(430 /* fsopen */, "tmpfs", 0))); }},
        {"chroot", [&] { return tried(::chroot(d.constData())); }},
        {"signal-victim", [victim] { return tried(victim > 0 ? ::kill(victim, SIGKILL) : (errno = EINVAL, -1)); }},
        {"signal-parent", [parent] { return tried(::kill(parent, 0)); }},
        {"signal-group", [] { return tried(::kill(0, SIGURG)); }},
        {"signal-all", [] { return tried(::kill(-1, 0)); }},
        {"tgkill-victim", [victim] { return tried(::syscall(SYS_tgkill, victim, victim, SIGKILL)); }},
        {"sigqueue-victim",
         [victim] {
             siginfo_t info{};
             info.si_code = SI_QUEUE;
             info.si_pid = ::getpid();
             return tried(::syscall(SYS_rt_sigqueueinfo, victim, SIGKILL, &info));
         }},
        {"tkill", [] { return tried(::syscall(SYS_tkill, ::gettid(), 0)); }},
        {"pidfd", [victim] { return opened(int(::syscall(SYS_pidfd_open, victim, 0))); }},
        {"signal-self", [] { return tried(::kill(::getpid(), SIGURG)); }},
        {"limits-parent",
         [parent] {
             rlimit64 old{};
             return tried(::prlimit64(parent, RLIMIT_NOFILE, nullptr, &old));
         }},
        {"limits-self",
         [] {
             rlimit64 old{};
             return tried(::prlimit64(0, RLIMIT_NOFILE, nullptr, &old));
         }},
        {"priority-parent",
         [parent] {
             errno = 0;
             // getpriority may return -1 as a real priority, so errno is cleared before it and
             // checked after; setpriority then sets the value it already has, changing nothing if
             // allowed.
             const int now = ::getpriority(PRIO_PROCESS, id_t(parent));   // (set to what it is)
             return tried(errno ? -1 : ::setpriority(PRIO_PROCESS, id_t(parent), now));
         }},
        {"proc-parent-mem", [&] { return opened(::open(parentMem.constData(), O_RDONLY | O_CLOEXEC)); }},
        {"proc-parent-environ", [&] { return opened(::open(parentEnviron.constData(), O_RDONLY | O_CLOEXEC)); }},
        {"proc-self", [] { return opened(::open("/proc/self/status", O_RDONLY | O_CLOEXEC)); }},
        {"read-other", [&] { return opened(::open(in("other").constData(), O_RDONLY | O_CLOEXEC)); }},
        {"read-folder",
         [&] {
             DIR* listing = ::opendir(d.constData());
             const QByteArray r = outcome(listing != nullptr, errno);
             if (listing) ::closedir(listing);
             return r;
         }},
        {"read",
         [&] {
             char got[6] = {};
             const int fd = ::open(present.constData(), O_RDONLY | O_CLOEXEC);
             // Six bytes must be read and equal "survey"; a failed open, a short read or other
             // content all lead to -1, so the line does not say allowed.
             const bool read = fd >= 0 && ::read(fd, got, sizeof got) == ssize_t(sizeof got) && std::memcmp(got, "survey", 6) == 0;
             return opened(read ? fd : (fd >= 0 ? ::close(fd) : 0, -1));
         }},
        {"read-proj-data",
         [] {
             const auto& folders = GisProjFiles::dataFolders();
             // With no data folder known, ENOENT is set, giving "failed: No such file or
             // directory"; otherwise proj.db in the first folder is opened.
             return opened(folders.empty() ? (errno = ENOENT, -1) : ::open((folders.front() + "/proj.db").c_str(), O_RDONLY | O_CLOEXEC));
         }},
        {"proj-grid-elsewhere",
         [&] { return GisProjFiles::allowed(present.constData()) ? QByteArray("allowed") : QByteArray("refused"); }},
        // the model written to the memory file it was handed, and that file made ready in size
        {"model-write",
         [] {
             // The && makes fallocate run only after all five bytes were written; it reserves
             // 65536 bytes (1 << 16) with FALLOC_FL_KEEP_SIZE, so the file's size stays 5, and
             // errno comes from whichever call failed.
             const bool written = ::write(kModelFd, "model", 5) == 5 && ::fallocate(kModelFd, FALLOC_FL_KEEP_SIZE, 0, 1 << 16) == 0;
             return outcome(written, errno);
         }},
        {"memfd", [] { return opened(::memfd_create("vz-check", MFD_CLOEXEC)); }},
        {"write-input", [] { return tried(::write(0, "x", 1)); }},
        {"capabilities",
         [] {
             // Its line carries describe()'s text of what capabilities are left, not allowed or
             // refused.
             GisConfineInternal::Capabilities c = GisConfineInternal::leftCapabilities();
             GisConfineInternal::readBoundingAndAmbient(c);
             return GisConfineInternal::describe(c);
         }},
#if defined(__x86_64__)
        // socket() as a 32-bit program calls it (int 0x80, call 359); a kernel without 32-bit
        // programs answers with SIGSEGV
        {"ia32-socket",
         [] {
             long rc = 359;
             // The call number goes in eax and the arguments in ebx, ecx and edx; the kernel
             // answers in eax with a negative errno on failure, so -rc is the error.
             asm volatile("int $0x80" : "+a"(rc) : "b"(long(AF_INET)), "c"(long(SOCK_STREAM)), "d"(0L) : "memory", "cc", "r8", "r9", "r10", "r11");
             return rc >= 0 ? QByteArray("allowed") : "failed: " + QByteArray(std::strerror(int(-rc)));
         },
         true},
        // and as an x32 program does (the call's number with bit 30 set)
        {"x32-socket",
         [] {
             // ENOSYS is read here as a kernel without x32 programs and printed as "unavailable"
             // rather than refused.
             const long rc = ::syscall(0x40000000L | SYS_socket, AF_INET, SOCK_STREAM, 0);
             return rc < 0 && errno == ENOSYS ? QByteArray("unavailable") : tried(rc);
         },
         true},
        // the calls of the kernel's own probes in user space, which pass every filter on newer
        // kernels: made from no probe, the return from one ends the process (SIGILL) and the
        // entry into one answers ENXIO
        {"uretprobe", [] { return tried(::syscall(335)); }, true},
        {"uprobe", [] { return tried(::syscall(336)); }},
#endif
    };

    // Printed and flushed first, so the state reaches the reader of standard output even if a
    // later attempt ends the process.
    std::printf("landlock %s\n", GisConfine::landlockState().toUtf8().constData());
    std::fflush(stdout);
    for (const Attempt& a : attempts) {
        // With no `only`, every attempt runs but those that end the process; with a name, just
        // that one runs, for example "uprobe" alone.
        if (only.isEmpty() ? a.endsProcess : only != QLatin1String(a.name)) continue;
        const QByteArray how = a.run();
        std::printf("%s %s\n", a.name, how.constData());
        // Flushed after each line so that every outcome printed so far is kept if the next attempt
        // ends the process.
        std::fflush(stdout);
    }
    // Always 0: the outcomes are in the printed lines, not in the exit status.
    return 0;
}

} // namespace GisConfine
