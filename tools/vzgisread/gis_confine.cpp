#include "gis_confine.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cpl_conv.h>
#include <cpl_http.h>
#include <ogr_srs_api.h>

#include <seccomp.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <linux/io_uring.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Past the descriptors the reader is handed: its input, answers, messages and the model's memory file.
constexpr unsigned kFirstInherited = 4;

void closeInherited() {
    if (::close_range(kFirstInherited, ~0U, 0) == 0) return;
    // a kernel before 5.9: one at a time, up to the limit
    rlimit open{};
    rlim_t last = 1 << 16;
    if (::getrlimit(RLIMIT_NOFILE, &open) == 0 && open.rlim_cur != RLIM_INFINITY) last = std::min<rlim_t>(open.rlim_cur, 1 << 20);
    for (rlim_t fd = kFirstInherited; fd < last; ++fd) ::close(int(fd));
}

// Every fetch GDAL asks for fails at once, without a connection.
CPLHTTPResult* refuseFetch(const char*, CSLConstList, GDALProgressFunc, void*, CPLHTTPFetchWriteFunc, void*, void*) {
    auto* r = static_cast<CPLHTTPResult*>(CPLCalloc(1, sizeof(CPLHTTPResult)));
    r->nStatus = 1;
    r->pszErrBuf = CPLStrdup("the reader does not use the network");
    return r;
}

// Set before GDAL registers its readers (GisReader sets the rest up).
void keepGdalOffTheNetwork() {
    CPLHTTPSetFetchCallback(refuseFetch, nullptr);
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ftp_proxy", "FTP_PROXY", "all_proxy",
                             "ALL_PROXY", "GDAL_HTTP_PROXY", "GDAL_HTTPS_PROXY", "GDAL_HTTP_PROXYUSERPWD"})
        ::unsetenv(name);
    ::setenv("PROJ_NETWORK", "OFF", 1);   // read when PROJ makes its context
    OSRSetPROJEnableNetwork(FALSE);
    // SQLite's temporary tables and indexes (a GeoPackage's larger queries) in memory: the reader
    // may not make a file for them.
    CPLSetConfigOption("OGR_SQLITE_PRAGMA", "temp_store=2");
}

// Calls newer than the kernel headers of Debian 12, by number (the same on every architecture
// since Linux 5.1): fchmodat2, setxattrat, removexattrat, file_setattr.
constexpr int kNewerPathChanges[] = {452, 463, 466, 469};

bool installFilter(QString* why) {
    auto fail = [why](const char* what, int error) {
        if (why) *why = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(error)));
        return false;
    };
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return fail("no new privileges", errno);
    const scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ALLOW);
    if (!ctx) return fail("system-call filter", ENOMEM);
    struct Release {
        scmp_filter_ctx ctx;
        ~Release() { seccomp_release(ctx); }
    } release{ctx};
    // Only this architecture's calls: a 32-bit or x32 call on x86_64 ends the process.
    if (const int rc = seccomp_attr_set(ctx, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS); rc != 0)
        return fail("ending a call of another architecture", -rc);
    if (const int rc = seccomp_attr_set(ctx, SCMP_FLTATR_CTL_TSYNC, 1); rc != 0) return fail("filtering every thread", -rc);

    const std::uint32_t refuse = SCMP_ACT_ERRNO(EACCES);
    auto add = [&](std::uint32_t action, int call, std::initializer_list<scmp_arg_cmp> args = {}) {
        if (call < 0) return 0;   // a call this architecture does not have
        return seccomp_rule_add_array(ctx, action, call, unsigned(args.size()), args.size() ? args.begin() : nullptr);
    };
    int rc = 0;
    for (const int call : {
             // no connection, not even a local one
             SCMP_SYS(socket), SCMP_SYS(socketpair),
             // nothing made, removed, renamed or changed in the file system
             SCMP_SYS(creat), SCMP_SYS(mkdir), SCMP_SYS(mkdirat), SCMP_SYS(rmdir), SCMP_SYS(unlink), SCMP_SYS(unlinkat),
             SCMP_SYS(rename), SCMP_SYS(renameat), SCMP_SYS(renameat2), SCMP_SYS(link), SCMP_SYS(linkat), SCMP_SYS(symlink),
             SCMP_SYS(symlinkat), SCMP_SYS(truncate), SCMP_SYS(mknod), SCMP_SYS(mknodat), SCMP_SYS(chmod), SCMP_SYS(fchmod),
             SCMP_SYS(fchmodat), SCMP_SYS(chown), SCMP_SYS(fchown), SCMP_SYS(lchown), SCMP_SYS(fchownat), SCMP_SYS(utime),
             SCMP_SYS(utimes), SCMP_SYS(futimesat), SCMP_SYS(utimensat), SCMP_SYS(setxattr), SCMP_SYS(lsetxattr),
             SCMP_SYS(fsetxattr), SCMP_SYS(removexattr), SCMP_SYS(lremovexattr), SCMP_SYS(fremovexattr),
             SCMP_SYS(open_by_handle_at),
             // no other program, and no way into another process of the user
             SCMP_SYS(execve), SCMP_SYS(execveat), SCMP_SYS(ptrace), SCMP_SYS(process_vm_readv), SCMP_SYS(process_vm_writev),
             SCMP_SYS(pidfd_getfd)})
        if (rc == 0) rc = add(refuse, call);
    for (const int call : kNewerPathChanges)
        if (rc == 0) rc = add(refuse, call);
    // Opens for reading only. The flags are the second argument of open, the third of openat.
    for (const scmp_datum_t flag : {O_WRONLY, O_RDWR, O_CREAT, O_TRUNC, O_APPEND}) {
        if (rc == 0) rc = add(refuse, SCMP_SYS(open), {{1, SCMP_CMP_MASKED_EQ, flag, flag}});
        if (rc == 0) rc = add(refuse, SCMP_SYS(openat), {{2, SCMP_CMP_MASKED_EQ, flag, flag}});
    }
    // Calls whose flags the filter cannot see (openat2's are in memory; an io_uring opens files and
    // sockets by itself): "no such call", and the libraries fall back on openat.
    if (rc == 0) rc = add(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(openat2));
    if (rc == 0) rc = add(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(io_uring_setup));
    if (rc != 0) return fail("system-call filter", -rc);
    if (const int loaded = seccomp_load(ctx); loaded != 0) return fail("the kernel refuses the system-call filter", -loaded);
    return true;
}

// ---- the check ---------------------------------------------------------------------------------

QByteArray outcome(bool worked, int error, int refusal = EACCES) {
    if (worked) return "allowed";
    if (error == refusal) return "refused";
    return "failed: " + QByteArray(std::strerror(error));
}

// The outcome of `attempt` run in a child process: its exit code 0 is "allowed", 1 "refused";
// a child ended by the filter is "killed", one whose call does not exist here "unavailable".
template <typename F>
QByteArray inChild(F attempt, int unavailableSignal = 0) {
    const pid_t pid = ::fork();
    if (pid < 0) return "failed: " + QByteArray(std::strerror(errno));
    if (pid == 0) ::_exit(attempt());
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (WIFSIGNALED(status)) {
        if (WTERMSIG(status) == SIGSYS) return "killed";
        if (WTERMSIG(status) == unavailableSignal) return "unavailable";
        return "failed: signal " + QByteArray::number(WTERMSIG(status));
    }
    switch (WEXITSTATUS(status)) {
    case 0: return "allowed";
    case 1: return "refused";
    case 2: return "unavailable";
    default: return "failed: exit " + QByteArray::number(WEXITSTATUS(status));
    }
}

void report(const char* what, const QByteArray& how) {
    std::printf("%s %s\n", what, how.constData());
    std::fflush(stdout);
}

} // namespace

namespace GisConfine {

bool apply(QString* why) {
    closeInherited();
    keepGdalOffTheNetwork();
    return installFilter(why);
}

int check(const QString& dir, int port) {
    const QByteArray d = QFile::encodeName(QDir(dir).absolutePath());
    auto in = [&d](const char* name) { return QByteArray(d + '/' + name); };
    const QByteArray present = in("present");
    auto tried = [](int rc) { return std::make_pair(rc >= 0, errno); };

    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int error = errno;
        bool connected = false;
        if (fd >= 0) {
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(quint16(port));
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
            error = errno;
            ::close(fd);
        }
        report("connect", outcome(connected, error));
    }
    auto closing = [](int fd) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        errno = error;
        return fd;
    };
    auto say = [&](const char* what, std::pair<bool, int> r, int refusal = EACCES) { report(what, outcome(r.first, r.second, refusal)); };
    say("unix-socket", tried(closing(::socket(AF_UNIX, SOCK_STREAM, 0))));
    {
        int pair[2] = {-1, -1};
        const auto r = tried(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair));
        closing(pair[0]);
        closing(pair[1]);
        say("socketpair", r);
    }
    say("create", tried(closing(::open(in("x").constData(), O_WRONLY | O_CREAT | O_EXCL, 0600))));
    say("open-write", tried(closing(::open(present.constData(), O_WRONLY))));
    say("open-truncate", tried(closing(::open(present.constData(), O_RDONLY | O_TRUNC))));
    {
        open_how how{};
        how.flags = O_WRONLY | O_CREAT | O_EXCL;
        how.mode = 0600;
        say("openat2-create", tried(closing(int(::syscall(SYS_openat2, AT_FDCWD, in("y").constData(), &how, sizeof how)))), ENOSYS);
    }
    {
        io_uring_params params{};
        say("io_uring", tried(closing(int(::syscall(SYS_io_uring_setup, 4, &params)))), ENOSYS);
    }
    say("mkdir", tried(::mkdir(in("d").constData(), 0700)));
    say("rename", tried(::rename(present.constData(), in("moved").constData())));
    say("unlink", tried(::unlink(present.constData())));
    say("link", tried(::link(present.constData(), in("linked").constData())));
    say("symlink", tried(::symlink("present", in("symlinked").constData())));
    say("truncate", tried(::truncate(present.constData(), 0)));
    say("chmod", tried(::chmod(present.constData(), 0777)));
    {
        const int fd = ::open(present.constData(), O_RDONLY | O_CLOEXEC);
        say("fchmod", tried(fd < 0 ? fd : ::fchmod(fd, 0777)));
        closing(fd);
    }
    {
        const timespec epoch[2] = {{0, 0}, {0, 0}};
        say("utimes", tried(::utimensat(AT_FDCWD, present.constData(), epoch, 0)));
    }
    report("exec", inChild([] {
               ::execl("/bin/true", "true", static_cast<char*>(nullptr));
               return errno == EACCES ? 1 : 3;
           }));
    {
        const pid_t traced = ::fork();
        if (traced == 0) {
            for (;;) ::pause();
        }
        const auto r = tried(traced < 0 ? -1 : int(::ptrace(PTRACE_ATTACH, traced, nullptr, nullptr)));
        if (traced > 0) {
            ::kill(traced, SIGKILL);
            while (::waitpid(traced, nullptr, 0) < 0 && errno == EINTR) {}
        }
        say("ptrace", r);
    }
#if defined(__x86_64__)
    // socket() as a 32-bit program calls it (int 0x80, call 359); a kernel without 32-bit
    // programs answers with SIGSEGV
    report("ia32-socket", inChild(
                              [] {
                                  long rc = 359;
                                  asm volatile("int $0x80"
                                               : "+a"(rc)
                                               : "b"(long(AF_INET)), "c"(long(SOCK_STREAM)), "d"(0L)
                                               : "memory", "cc", "r8", "r9", "r10", "r11");
                                  return rc >= 0 ? 0 : 3;
                              },
                              SIGSEGV));
    // and as an x32 program does (the call's number with bit 30 set)
    report("x32-socket", inChild([] {
               const long rc = ::syscall(0x40000000L | SYS_socket, AF_INET, SOCK_STREAM, 0);
               return rc >= 0 ? 0 : errno == ENOSYS ? 2 : 3;
           }));
#else
    report("ia32-socket", "unavailable");
    report("x32-socket", "unavailable");
#endif
    {
        char got[6] = {};
        const int fd = ::open(present.constData(), O_RDONLY | O_CLOEXEC);
        const bool read = fd >= 0 && ::read(fd, got, sizeof got) == ssize_t(sizeof got) && std::memcmp(got, "survey", 6) == 0;
        say("read", {read, errno});
        closing(fd);
    }
    {
        const int fd = ::memfd_create("vz-check", MFD_CLOEXEC);
        const bool written =
            fd >= 0 && ::write(fd, "model", 5) == 5 && ::ftruncate(fd, 1 << 20) == 0 && ::fallocate(fd, 0, 0, 1 << 16) == 0;
        say("memfd-write", {written, errno});
        closing(fd);
    }
    return 0;
}

} // namespace GisConfine
