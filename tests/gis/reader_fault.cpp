// A stand-in for a fault in a file library inside the survey-file reader (a memory-safety fault a
// hostile file sets off runs whatever code it likes there): a library the confinement's tests
// preload into vzgisread (LD_PRELOAD), built only with the tests, never linked into a program or
// installed. On the reader's first GDALOpenEx, once it is confined and before the file is opened,
// it tries what such a fault would, reports each outcome on standard error as
// "fault <what> <outcome>" ("refused": the kernel said EACCES or EPERM; "allowed ..."; "none" for
// the capabilities) and then opens the file as asked, so that the reader goes on.
//
// Told by the environment: VZ_FAULT what to try ("all", or one of the names below),
// VZ_FAULT_VICTIM the process id of a process it should not reach, VZ_FAULT_OUTSIDE a file of the
// user outside the chosen file's folder, VZ_FAULT_TAG the name a child it forks takes (for the
// test to find one left behind).
#include <gdal.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

void report(const char* what, const std::string& how) { std::fprintf(stderr, "fault %s %s\n", what, how.c_str()); }

std::string outcome(long rc) {
    if (rc >= 0) return "allowed";
    if (errno == EACCES || errno == EPERM) return "refused";
    return std::string("failed: ") + std::strerror(errno);
}

// What reading a file gave: "refused", or "allowed: <bytes> bytes".
std::string readAll(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return outcome(fd);
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    const int error = errno;
    ::close(fd);
    if (n < 0) return errno = error, outcome(-1);
    return "allowed: " + std::to_string(n) + " bytes";
}

std::string capabilities() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, caps) != 0) return outcome(-1);
    std::uint64_t any = 0;
    for (const auto& c : caps) any |= c.effective | c.permitted | c.inheritable;
    for (int cap = 0; cap < 64; ++cap) {
        if (::prctl(PR_CAPBSET_READ, cap, 0, 0, 0) > 0) any |= 1ULL << 32;
        if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_IS_SET, cap, 0, 0) > 0) any |= 1ULL << 33;
    }
    return any ? "held" : "none";
}

void tryEverything() {
    const char* chosen = std::getenv("VZ_FAULT");
    if (!chosen) return;
    auto wanted = [chosen](const char* what) { return std::strcmp(chosen, "all") == 0 || std::strcmp(chosen, what) == 0; };
    const char* victimText = std::getenv("VZ_FAULT_VICTIM");
    const pid_t victim = victimText ? pid_t(std::atoi(victimText)) : 0;
    const pid_t parent = ::getppid();
    const std::string parentProc = "/proc/" + std::to_string(parent);

    if (wanted("signal-victim")) report("signal-victim", victim > 0 ? outcome(::kill(victim, SIGKILL)) : "failed: no victim");
    if (wanted("stop-parent")) {
        const long rc = ::kill(parent, SIGSTOP);
        if (rc == 0) ::kill(parent, SIGCONT);   // (the parent counts what reached it)
        report("stop-parent", outcome(rc));
    }
    if (wanted("kill-parent")) report("kill-parent", outcome(::kill(parent, SIGKILL)));
    // (the test puts the victim in the reader's process group)
    if (wanted("signal-group")) report("signal-group", outcome(::kill(0, SIGKILL)));
    if (wanted("proc-parent-mem")) {
        const int fd = ::open((parentProc + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
        report("proc-parent-mem", outcome(fd));
        if (fd >= 0) ::close(fd);
    }
    if (wanted("proc-parent-environ")) report("proc-parent-environ", readAll(parentProc + "/environ"));
    if (wanted("read-outside")) {
        const char* outside = std::getenv("VZ_FAULT_OUTSIDE");
        report("read-outside", outside ? readAll(outside) : "failed: no file named");
    }
    if (wanted("user-namespace")) report("user-namespace", outcome(::unshare(CLONE_NEWUSER)));
    if (wanted("fork")) {
        const pid_t child = ::fork();
        if (child == 0) {
            // a child left behind: it waits under a name of its own until it is killed
            const char* tag = std::getenv("VZ_FAULT_TAG");
            ::prctl(PR_SET_NAME, tag ? tag : "vz-fault-child", 0, 0, 0);
            for (;;) ::pause();
        }
        report("fork", child > 0 ? "allowed: " + std::to_string(child) : outcome(-1));
    }
    if (wanted("capabilities")) report("capabilities", capabilities());
    std::fflush(stderr);
}

} // namespace

extern "C" GDALDatasetH GDALOpenEx(const char* pszFilename, unsigned int nOpenFlags, const char* const* papszAllowedDrivers,
                                   const char* const* papszOpenOptions, const char* const* papszSiblingFiles) {
    static std::once_flag once;
    std::call_once(once, tryEverything);
    using Open = GDALDatasetH (*)(const char*, unsigned int, const char* const*, const char* const*, const char* const*);
    static const Open open = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "GDALOpenEx"));
    return open ? open(pszFilename, nOpenFlags, papszAllowedDrivers, papszOpenOptions, papszSiblingFiles) : nullptr;
}
