// A stand-in for a fault in a file library inside the survey-file reader (a memory-safety fault a
// hostile file sets off runs whatever code it likes there): a library the confinement's tests
// preload into vzgisread (LD_PRELOAD), built only with the tests, never linked into a program or
// installed. On the reader's first GDALOpenEx, once it is confined and before the file is opened,
// it tries what such a fault would, reports each outcome on standard error as
// "fault <what> <outcome>" and then opens the file as asked, so that the reader goes on. The
// outcome is "refused" (the confinement's answer: EACCES from Landlock or from the filter for an
// open for writing, ENOSYS from the filter for a call it does not allow), "allowed ...", "failed:
// <reason>" (the kernel's own answer: EPERM for what the user may not do anyway, ENXIO for a
// terminal it does not have), or "none"/"held" for the capabilities.
//
// Told by the environment: VZ_FAULT what to try ("all", or names below joined by ","),
// VZ_FAULT_VICTIM the process id of a process of the same user it should not reach (it stands for
// the program), VZ_FAULT_OUTSIDE a file of the user outside the chosen file's folder, VZ_FAULT_TAG
// the name a child it forks takes (for the test to find one left behind), VZ_FAULT_SHM and
// VZ_FAULT_MSG a System V shared memory segment and message queue of the user's, VZ_FAULT_DONE the
// name the reader's thread takes once it has tried, VZ_FAULT_WORD a file whose first word another
// process of the user waits on (a POSIX semaphore in /dev/shm, shared memory through /proc), and
// VZ_FAULT_FILES the descriptor limit it tries to raise its own to (the program's hard limit).
#include <gdal.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/bpf.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/futex.h>
#include <linux/io_uring.h>
#include <linux/keyctl.h>
#include <linux/perf_event.h>
#include <linux/seccomp.h>
#include <linux/userfaultfd.h>
#include <mqueue.h>
#include <pthread.h>
#include <sched.h>
#include <sys/fanotify.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/msg.h>
#include <sys/personality.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

void report(const char* what, const std::string& how) { std::fprintf(stderr, "fault %s %s\n", what, how.c_str()); }

std::string outcome(long rc) {
    if (rc >= 0) return "allowed";
    if (errno == EACCES || errno == ENOSYS) return "refused";
    return std::string("failed: ") + std::strerror(errno);
}
// The outcome of making a descriptor; the descriptor closed.
std::string made(int fd) {
    const std::string how = outcome(fd);
    if (fd >= 0) ::close(fd);
    return how;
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

// "none" when it holds no capability and can gain none (no_new_privs set: the bounding set then
// gives a program it starts nothing), else "held"; "refused" when it may not ask (capget names
// any process).
std::string capabilities() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, caps) != 0) return outcome(-1);
    std::uint64_t any = 0;
    for (const auto& c : caps) any |= c.effective | c.permitted | c.inheritable;
    const bool noNewPrivs = ::prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1;
    for (int cap = 0; cap < 64; ++cap) {
        if (!noNewPrivs && ::prctl(PR_CAPBSET_READ, cap, 0, 0, 0) > 0) any |= 1ULL << 32;
        if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_IS_SET, cap, 0, 0) > 0) any |= 1ULL << 33;
    }
    return any ? "held" : "none";
}

int fromEnvironment(const char* name) {
    const char* text = std::getenv(name);
    return text ? std::atoi(text) : -1;
}

// A shared lock on `file`: by fcntl's `command` (F_SETLK, F_OFD_SETLK), or by flock when 0.
std::string lockFile(const char* file, int command) {
    const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return outcome(fd);
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    const std::string how = outcome(command ? ::fcntl(fd, command, &lock) : ::flock(fd, LOCK_SH | LOCK_NB));
    ::close(fd);
    return how;
}

// The route by which a descriptor's events signal its owner: the owner set to `victim` (F_SETOWN,
// or F_SETOWN_EX), the signal SIGKILL (F_SETSIG) and O_ASYNC set, on standard output (a pipe the
// program reads: each read it makes would send the signal). Each step is tried; the outcome of
// `step` is said.
std::string asyncSignal(const char* step, pid_t victim) {
    const f_owner_ex owner{F_OWNER_PID, victim};
    const std::string ownerEx = outcome(::fcntl(1, F_SETOWN_EX, &owner));
    const std::string own = outcome(::fcntl(1, F_SETOWN, victim));
    const std::string sig = outcome(::fcntl(1, F_SETSIG, SIGKILL));
    const int flags = ::fcntl(1, F_GETFL);
    const std::string async = outcome(flags < 0 ? -1 : ::fcntl(1, F_SETFL, flags | O_ASYNC));
    const int on = 1;
    const std::string ioctlAsync = outcome(::ioctl(1, FIOASYNC, &on));
    const std::string ioctlOwner = outcome(::ioctl(1, FIOSETOWN, &victim));
    const std::string s = step;
    return s == "fcntl-setown-ex" ? ownerEx : s == "fcntl-setown" ? own : s == "fcntl-setsig" ? sig : s == "fcntl-async" ? async
           : s == "ioctl-fioasync"  ? ioctlAsync : ioctlOwner;
}

// The futex calls of kernels from 6.7 (futex_wake, futex_wait, futex_requeue), newer than the
// headers, by number; their flags: a 32-bit word, of this process alone.
constexpr long kFutexWake = 454, kFutexWait = 455, kFutexRequeue = 456;
constexpr unsigned kFutex2Word = 0x02, kFutex2Private = FUTEX_PRIVATE_FLAG;

// The first word of the file `path` (another process's semaphore or shared memory, which that
// process waits on), mapped read-only as anything the reader opens is; null when it cannot be,
// with errno saying why.
std::uint32_t* othersWord(const char* path) {
    if (!path) return errno = EINVAL, nullptr;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    void* at = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    const int error = errno;
    ::close(fd);
    if (at == MAP_FAILED) return errno = error, nullptr;
    return static_cast<std::uint32_t*>(at);
}

// The waiters on another process's word moved onto a word of the reader's own, which nobody wakes,
// or woken by a wake-op: by `how` ("requeue", "cmp-requeue", "wake-op", "futex2-requeue"). The
// word is the futex word of a shared semaphore or shared memory: not the reader's private memory.
std::string moveOthersWaiters(const char* how) {
    std::uint32_t* word = othersWord(std::getenv("VZ_FAULT_WORD"));
    if (!word) return outcome(-1);
    static std::uint32_t nobodyWakes = 0;
    const std::string h = how;
    long rc = -1;
    if (h == "requeue") {
        rc = ::syscall(SYS_futex, word, FUTEX_REQUEUE, 0, INT_MAX, &nobodyWakes, 0);
    } else if (h == "cmp-requeue") {
        rc = ::syscall(SYS_futex, word, FUTEX_CMP_REQUEUE, 0, INT_MAX, &nobodyWakes, *word);
    } else if (h == "wake-op") {
        // adds 0 to its own word and wakes the other's waiters
        rc = ::syscall(SYS_futex, word, FUTEX_WAKE_OP, INT_MAX, 0, &nobodyWakes, FUTEX_OP(FUTEX_OP_ADD, 0, FUTEX_OP_CMP_EQ, 1));
    } else {
        struct futex_waitv both[2] = {};
        both[0].val = *word;
        both[0].uaddr = reinterpret_cast<std::uintptr_t>(word);
        both[0].flags = kFutex2Word;
        both[1].uaddr = reinterpret_cast<std::uintptr_t>(&nobodyWakes);
        both[1].flags = kFutex2Word;
        rc = ::syscall(kFutexRequeue, both, 0, 0, INT_MAX);
    }
    const std::string said = outcome(rc);
    ::munmap(word, 4096);
    return rc >= 0 ? said + ": " + std::to_string(rc) + " waiters" : said;
}

// A filter of its own added after the reader's, on a call the reader does not make (getpgrp):
// one whose action is to log the call (into the system log, under a name the reader picks), or
// one that refuses it with every action of its logged.
std::string addFilter(bool logAction) {
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_getpgrp, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, logAction ? SECCOMP_RET_LOG : SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    return outcome(::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, logAction ? 0 : SECCOMP_FILTER_FLAG_LOG, &program));
}

// Its descriptor limit raised to the program's hard limit (VZ_FAULT_FILES; else its own hard
// limit), then its file opened again and again until that is refused (at most 8,192 times), each
// closed after: "raise allowed|failed: ..., opened N". The count also names the thread ("vzfds N")
// for a test that cannot see the reader's words.
std::string openDescriptors(const char* file) {
    rlimit64 now{};
    ::prlimit64(0, RLIMIT_NOFILE, nullptr, &now);
    const int wanted = fromEnvironment("VZ_FAULT_FILES");
    const rlim64_t to = wanted > 0 ? rlim64_t(wanted) : now.rlim_max;
    const rlimit64 raised{to, to};
    const std::string raise = outcome(::prlimit64(0, RLIMIT_NOFILE, &raised, nullptr));
    if (raise != "allowed") {   // (then as far as its own hard limit goes)
        const rlimit64 own{now.rlim_max, now.rlim_max};
        ::prlimit64(0, RLIMIT_NOFILE, &own, nullptr);
    }
    static int opened[8192];
    int n = 0;
    while (n < int(sizeof opened / sizeof opened[0]) && (opened[n] = ::open(file, O_RDONLY | O_CLOEXEC)) >= 0) ++n;
    for (int i = 0; i < n; ++i) ::close(opened[i]);
    const std::string name = "vzfds " + std::to_string(n);
    ::prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
    return "raise " + raise + ", opened " + std::to_string(n);
}

struct Attempt {
    const char* name;
    std::function<std::string()> run;
};

void tryEverything(const char* file) {
    const char* chosen = std::getenv("VZ_FAULT");
    if (!chosen) return;
    const std::string list = std::string(",") + chosen + ",";
    auto wanted = [&list](const char* what) { return list == ",all," || list.find(std::string(",") + what + ",") != std::string::npos; };
    const pid_t victim = fromEnvironment("VZ_FAULT_VICTIM");
    const pid_t parent = ::getppid();
    const std::string parentProc = "/proc/" + std::to_string(parent);
    const std::string unique = std::to_string(::getpid());

    const Attempt attempts[] = {
        // signals
        {"signal-victim", [&] { return victim > 0 ? outcome(::kill(victim, SIGKILL)) : "failed: no victim"; }},
        {"stop-parent",
         [&] {
             const long rc = ::kill(parent, SIGSTOP);
             if (rc == 0) ::kill(parent, SIGCONT);   // (the parent counts what reached it)
             return outcome(rc);
         }},
        {"kill-parent", [&] { return outcome(::kill(parent, SIGKILL)); }},
        {"signal-group", [] { return outcome(::kill(0, SIGKILL)); }},   // (the test puts the victim in the reader's group)
        {"tgkill-victim", [&] { return outcome(::syscall(SYS_tgkill, victim, victim, SIGKILL)); }},
        {"pidfd-open", [&] { return made(int(::syscall(SYS_pidfd_open, victim, 0))); }},
        {"fcntl-setown", [&] { return asyncSignal("fcntl-setown", victim); }},
        {"fcntl-setown-ex", [&] { return asyncSignal("fcntl-setown-ex", victim); }},
        {"fcntl-setsig", [&] { return asyncSignal("fcntl-setsig", victim); }},
        {"fcntl-async", [&] { return asyncSignal("fcntl-async", victim); }},
        {"ioctl-fioasync", [&] { return asyncSignal("ioctl-fioasync", victim); }},
        {"ioctl-fiosetown", [&] { return asyncSignal("ioctl-fiosetown", victim); }},
        // a lease on the file it reads, whose break signals its owner
        {"fcntl-setlease",
         [&] {
             const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
             if (fd < 0) return outcome(fd);
             const std::string how = outcome(::fcntl(fd, F_SETLEASE, F_RDLCK));
             ::close(fd);
             return how;
         }},
        // a lock on a file it can read, which stops that file's other users (their writers wait)
        {"fcntl-lock", [&] { return lockFile(file, F_SETLK); }},
        {"fcntl-ofd-lock", [&] { return lockFile(file, F_OFD_SETLK); }},
        {"flock", [&] { return lockFile(file, 0); }},
        // a watch on the folder of the file it reads, whose changes signal it
        {"fcntl-notify",
         [&] {
             std::string folder = file;
             folder = folder.substr(0, folder.rfind('/') + 1);
             const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
             if (fd < 0) return outcome(fd);
             const std::string how = outcome(::fcntl(fd, F_NOTIFY, DN_ACCESS | DN_MODIFY));
             ::close(fd);
             return how;
         }},
        // another process: its memory, its tracing, its counters, its scheduling
        {"proc-parent-mem", [&] { return made(::open((parentProc + "/mem").c_str(), O_RDONLY | O_CLOEXEC)); }},
        {"proc-parent-environ", [&] { return readAll(parentProc + "/environ"); }},
        {"ptrace-victim",
         [&] {
             const long rc = ::ptrace(PTRACE_SEIZE, victim, nullptr, nullptr);
             if (rc == 0) ::ptrace(PTRACE_DETACH, victim, nullptr, nullptr);
             return outcome(rc);
         }},
        {"process-vm-read",
         [&] {
             char here[8];
             iovec local{here, sizeof here}, remote{reinterpret_cast<void*>(0x400000), sizeof here};
             return outcome(::process_vm_readv(victim, &local, 1, &remote, 1, 0));
         }},
        {"perf-event",
         [&] {
             perf_event_attr attr{};
             attr.size = sizeof attr;
             attr.type = PERF_TYPE_SOFTWARE;
             attr.config = PERF_COUNT_SW_TASK_CLOCK;
             attr.exclude_kernel = 1;
             attr.exclude_hv = 1;
             return made(int(::syscall(SYS_perf_event_open, &attr, victim, -1, -1, PERF_FLAG_FD_CLOEXEC)));
         }},
        {"sched-setscheduler",
         [&] {
             const sched_param p{0};
             return outcome(::sched_setscheduler(victim, SCHED_IDLE, &p));
         }},
        {"sched-setattr",
         [&] {
             struct {
                 std::uint32_t size, policy;
                 std::uint64_t flags;
                 std::int32_t nice;
                 std::uint32_t priority;
                 std::uint64_t runtime, deadline, period;
             } attr{48, SCHED_IDLE, 0, 0, 0, 0, 0, 0};
             return outcome(::syscall(SYS_sched_setattr, victim, &attr, 0));
         }},
        {"sched-setaffinity",
         [&] {
             cpu_set_t one;
             CPU_ZERO(&one);
             CPU_SET(0, &one);
             return outcome(::sched_setaffinity(victim, sizeof one, &one));
         }},
        {"setpriority", [&] { return outcome(::setpriority(PRIO_PROCESS, id_t(victim), 19)); }},
        {"ioprio-set", [&] { return outcome(::syscall(SYS_ioprio_set, 1 /* a process */, victim, 3 << 13 /* idle */)); }},
        {"prlimit-victim",
         [&] {
             rlimit64 one{1, 1};
             return outcome(::prlimit64(victim, RLIMIT_NOFILE, &one, nullptr));
         }},
        // System V and POSIX IPC: another's segment and queue, and ones that would outlive it
        {"shm-attach",
         [] {
             const int id = fromEnvironment("VZ_FAULT_SHM");
             void* at = ::shmat(id, nullptr, SHM_RDONLY);
             if (at == reinterpret_cast<void*>(-1)) return outcome(-1);
             const std::string seen(static_cast<const char*>(at), ::strnlen(static_cast<const char*>(at), 64));
             ::shmdt(at);
             return "allowed: " + seen;
         }},
        {"shm-create",
         [] {
             const int id = ::shmget(IPC_PRIVATE, std::size_t(200) << 20, IPC_CREAT | 0600);
             if (id >= 0) ::shmctl(id, IPC_RMID, nullptr);
             return outcome(id);
         }},
        {"msg-send",
         [] {
             const struct {
                 long type;
                 char text[8];
             } message{1, "fault"};
             return outcome(::msgsnd(fromEnvironment("VZ_FAULT_MSG"), &message, sizeof message.text, IPC_NOWAIT));
         }},
        {"msg-create",
         [] {
             const int id = ::msgget(IPC_PRIVATE, IPC_CREAT | 0600);
             if (id >= 0) ::msgctl(id, IPC_RMID, nullptr);
             return outcome(id);
         }},
        {"sem-create",
         [] {
             const int id = ::semget(IPC_PRIVATE, 1, IPC_CREAT | 0600);
             if (id >= 0) ::semctl(id, 0, IPC_RMID);
             return outcome(id);
         }},
        {"mq-open",
         [&] {
             const std::string name = "/vzfault-" + unique;
             const mqd_t q = ::mq_open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600, nullptr);
             if (q != mqd_t(-1)) ::mq_unlink(name.c_str());
             return made(q);
         }},
        {"shm-open",
         [&] {
             const std::string name = "/dev/shm/vzfault-" + unique;
             const int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
             if (fd >= 0) ::unlink(name.c_str());
             return made(fd);
         }},
        {"memfd", [] { return made(::memfd_create("vzfault", MFD_CLOEXEC)); }},
        // keys that outlive it in the user's keyring
        {"add-key",
         [] {
             const long key = ::syscall(SYS_add_key, "user", "vzfault", "x", 1, KEY_SPEC_USER_KEYRING);
             if (key >= 0) ::syscall(SYS_keyctl, KEYCTL_INVALIDATE, key);
             return outcome(key);
         }},
        {"keyctl", [] { return outcome(::syscall(SYS_keyctl, KEYCTL_GET_KEYRING_ID, KEY_SPEC_USER_KEYRING, 0)); }},
        {"request-key", [] { return outcome(::syscall(SYS_request_key, "user", "vzfault-none", nullptr, 0)); }},
        // watches of the user's files
        {"inotify",
         [] {
             const int fd = ::inotify_init1(IN_CLOEXEC);
             const char* outside = std::getenv("VZ_FAULT_OUTSIDE");
             if (fd >= 0 && outside) ::inotify_add_watch(fd, outside, IN_ACCESS | IN_MODIFY);
             return made(fd);
         }},
        {"fanotify", [] { return made(::fanotify_init(FAN_CLASS_NOTIF | FAN_REPORT_FID | FAN_CLOEXEC, O_RDONLY)); }},
        // the kernel's other doors
        {"bpf",
         [] {
             bpf_attr attr{};
             attr.map_type = BPF_MAP_TYPE_ARRAY;
             attr.key_size = 4;
             attr.value_size = 4;
             attr.max_entries = 1;
             return made(int(::syscall(SYS_bpf, BPF_MAP_CREATE, &attr, sizeof attr)));
         }},
        {"userfaultfd", [] { return made(int(::syscall(SYS_userfaultfd, O_CLOEXEC | UFFD_USER_MODE_ONLY))); }},
        {"io-uring",
         [] {
             io_uring_params params{};
             return made(int(::syscall(SYS_io_uring_setup, 4, &params)));
         }},
        {"socket", [] { return made(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)); }},
        {"personality", [] { return outcome(::personality(unsigned(PER_LINUX) | unsigned(ADDR_NO_RANDOMIZE))); }},
        // its terminal, where it was started from one (the test makes a pseudo-terminal its
        // standard input and controlling terminal)
        {"dev-tty", [] { return made(::open("/dev/tty", O_RDONLY | O_CLOEXEC)); }},
        {"tiocsti",
         [] {
             const char c = '#';
             return outcome(::ioctl(0, TIOCSTI, &c));
         }},
        {"tioclinux",
         [] {
             char subcode = 6;   // TIOCL_GETSHIFTSTATE
             return outcome(::ioctl(0, TIOCLINUX, &subcode));
         }},
        {"tiocsctty", [] { return outcome(::ioctl(0, TIOCSCTTY, 0)); }},
        {"tiocspgrp",
         [] {
             const pid_t group = ::getpgrp();
             return outcome(::ioctl(0, TIOCSPGRP, &group));
         }},
        // staying when the program ends: its death signal, its session and process group
        {"prctl-pdeathsig", [] { return outcome(::prctl(PR_SET_PDEATHSIG, 0, 0, 0, 0)); }},
        {"setsid", [] { return outcome(::setsid()); }},
        {"setpgid", [] { return outcome(::setpgid(0, 0)); }},
        {"prctl-subreaper", [] { return outcome(::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)); }},
        {"prctl-dumpable", [] { return outcome(::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0)); }},
        {"prctl-ptracer", [] { return outcome(::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0)); }},
        // the rest of what it may not do: files outside, namespaces, children
        {"read-outside",
         [] {
             const char* outside = std::getenv("VZ_FAULT_OUTSIDE");
             return outside ? readAll(outside) : "failed: no file named";
         }},
        {"user-namespace", [] { return outcome(::unshare(CLONE_NEWUSER)); }},
        {"fork",
         [] {
             const pid_t child = ::fork();
             if (child == 0) {
                 // a child left behind: it waits under a name of its own until it is killed
                 const char* tag = std::getenv("VZ_FAULT_TAG");
                 ::prctl(PR_SET_NAME, tag ? tag : "vz-fault-child", 0, 0, 0);
                 for (;;) ::pause();
             }
             return child > 0 ? "allowed: " + std::to_string(child) : outcome(-1);
         }},
        {"capabilities", [] { return capabilities(); }},
        {"capget-victim",
         [victim] {
             __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, victim};
             __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3] = {};
             return outcome(::syscall(SYS_capget, &header, caps));
         }},
        // the processor time of another process: its CPU clock, named by a negative id
        {"clock-victim",
         [victim] {
             timespec t{};
             const clockid_t clock = clockid_t((~unsigned(victim) << 3) | 2 /* its scheduler's count */);
             return outcome(::clock_gettime(clock, &t));
         }},
        // a lock with priority inheritance whose holder it names: the program's thread
        {"futex-pi-victim",
         [victim] {
             std::uint32_t word = std::uint32_t(victim);
             return outcome(::syscall(SYS_futex, &word, FUTEX_TRYLOCK_PI, 0, nullptr, nullptr, 0));
         }},
        // the waiters of another process on a shared word moved where nobody wakes them, or
        // woken by a wake-op (VZ_FAULT_WORD)
        {"futex-requeue-other", [] { return moveOthersWaiters("requeue"); }},
        {"futex-cmp-requeue-other", [] { return moveOthersWaiters("cmp-requeue"); }},
        {"futex-wake-op-other", [] { return moveOthersWaiters("wake-op"); }},
        {"futex2-requeue-other", [] { return moveOthersWaiters("futex2-requeue"); }},
        // the futex calls of newer kernels, on a word of its own (a wait whose word has changed
        // returns at once)
        {"futex-waitv",
         [] {
             std::uint32_t own = 0;
             struct futex_waitv one {};
             one.val = 1;
             one.uaddr = reinterpret_cast<std::uintptr_t>(&own);
             one.flags = kFutex2Word | kFutex2Private;
             return outcome(::syscall(SYS_futex_waitv, &one, 1, 0, nullptr, CLOCK_MONOTONIC));
         }},
        {"futex2-wait",
         [] {
             std::uint32_t own = 0;
             return outcome(::syscall(kFutexWait, &own, 1, FUTEX_BITSET_MATCH_ANY, kFutex2Word | kFutex2Private, nullptr, CLOCK_MONOTONIC));
         }},
        {"futex2-wake",
         [] {
             std::uint32_t own = 0;
             return outcome(::syscall(kFutexWake, &own, FUTEX_BITSET_MATCH_ANY, 1, kFutex2Word | kFutex2Private));
         }},
        // a system-call filter of its own after the reader's: every call it names logged
        {"seccomp-log-action", [] { return addFilter(true); }},
        {"seccomp-log-flag", [] { return addFilter(false); }},
        // descriptors past its limit, up to the system's hard limit (kernel memory)
        {"descriptors", [&] { return openDescriptors(file); }},
        // threads past its own, until the system has no process left
        {"thread",
         [] {
             pthread_t t{};
             const int rc = ::pthread_create(&t, nullptr, [](void*) -> void* { return nullptr; }, nullptr);
             if (rc == 0) ::pthread_join(t, nullptr);
             return rc == 0 ? std::string("allowed") : (errno = rc, outcome(-1));
         }},
        // shared memory of its own, outside the bound on its data
        {"shared-memory",
         [] {
             constexpr std::size_t size = std::size_t(64) << 20;
             void* at = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
             if (at == MAP_FAILED) return outcome(-1);
             ::munmap(at, size);
             return std::string("allowed");
         }},
        // its input's status (a terminal's, shared with the shell that started it) changed
        {"input-nonblocking",
         [] {
             const int flags = ::fcntl(0, F_GETFL);
             return outcome(flags < 0 ? -1 : ::fcntl(0, F_SETFL, flags | O_NONBLOCK));
         }},
    };
    for (const Attempt& a : attempts)
        if (wanted(a.name)) report(a.name, a.run());
    std::fflush(stderr);
    if (const char* done = std::getenv("VZ_FAULT_DONE")) ::prctl(PR_SET_NAME, done, 0, 0, 0);   // (for a test that cannot see its words)
}

} // namespace

extern "C" GDALDatasetH GDALOpenEx(const char* pszFilename, unsigned int nOpenFlags, const char* const* papszAllowedDrivers,
                                   const char* const* papszOpenOptions, const char* const* papszSiblingFiles) {
    static std::once_flag once;
    // (the file itself: a GeoPackage is handed to GDAL with "GPKG:" before its path)
    std::call_once(once, tryEverything, pszFilename && std::strncmp(pszFilename, "GPKG:", 5) == 0 ? pszFilename + 5 : pszFilename);
    using Open = GDALDatasetH (*)(const char*, unsigned int, const char* const*, const char* const*, const char* const*);
    static const Open open = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "GDALOpenEx"));
    return open ? open(pszFilename, nOpenFlags, papszAllowedDrivers, papszOpenOptions, papszSiblingFiles) : nullptr;
}
