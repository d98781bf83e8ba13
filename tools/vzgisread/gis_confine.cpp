#include "gis_confine.h"
#include "gis_confine_internal.h"
#include "gis_proj_files.h"

#include "gis/gis_read_process.h"

#include <QByteArray>
#include <QFile>

#include <cpl_conv.h>
#include <cpl_http.h>
#include <ogr_srs_api.h>

#include <seccomp.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/futex.h>
#include <linux/seccomp.h>
#include <linux/securebits.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using GisConfine::kModelFd;

QString failure(const char* what, int error) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(error)));
}

// The folder the reader was started from, before it left it for "/" ("" where it had none).
QString& startFolder() {
    static QString folder;
    return folder;
}

// A descriptor closed when it goes.
struct Fd {
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// ---- the terminal ------------------------------------------------------------------------------

// Out of the session of the terminal it was started from (by hand, or by a program started from
// one), with no controlling terminal: /dev/tty then names none, and no terminal takes input from
// it. The filter refuses setsid and setpgid from then on, and every ioctl that reaches a terminal.
bool leaveTerminal(QString* why) {
    if (::setsid() >= 0) return true;
    // It leads its process group (a shell gives each command it starts a group of its own) and may
    // not make a session: it gives up its controlling terminal instead. Were it the session's
    // leader, the terminal would hang up its foreground group, which may be its own.
    if (errno != EPERM) return *why = failure("a session of its own", errno), false;
    const Fd tty{::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC)};
    if (tty.fd < 0) return errno == ENXIO ? true : (*why = failure("its terminal", errno), false);   // (ENXIO: it has none)
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGHUP, &ignore, &before);
    const int rc = ::ioctl(tty.fd, TIOCNOTTY);
    const int error = errno;
    ::sigaction(SIGHUP, &before, nullptr);
    if (rc != 0) return *why = failure("giving up its terminal", error), false;
    return true;
}

// ---- capabilities ------------------------------------------------------------------------------

// The capabilities the kernel knows: it answers EINVAL past its last.
int lastCapability() {
    int cap = 0;
    while (cap < 63 && ::prctl(PR_CAPBSET_READ, cap + 1, 0, 0, 0) >= 0) ++cap;
    return cap;
}

// None left, also to a process of root: what root could do without them (read any file, signal
// any process, mount, trace) is the kernel's to refuse. The bounding set and the securebits need
// CAP_SETPCAP; a process without it has no capability to drop and none to gain (no program is
// started from the reader, and no_new_privs follows).
bool dropCapabilities(QString* why) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, caps) != 0) return *why = failure("capabilities", errno), false;
    const auto has = [&caps](int cap, __u32 __user_cap_data_struct::*set) { return (caps[CAP_TO_INDEX(cap)].*set & CAP_TO_MASK(cap)) != 0; };
    const bool setpcap = has(CAP_SETPCAP, &__user_cap_data_struct::permitted);
    if (setpcap) {
        if (!has(CAP_SETPCAP, &__user_cap_data_struct::effective)) {
            caps[CAP_TO_INDEX(CAP_SETPCAP)].effective |= CAP_TO_MASK(CAP_SETPCAP);
            if (::syscall(SYS_capset, &header, caps) != 0) return *why = failure("capabilities", errno), false;
        }
        // root is no longer special: no capability from a uid of 0 or from a change of uid, and no
        // ambient one, each locked
        const unsigned long secure = SECBIT_NOROOT | SECBIT_NOROOT_LOCKED | SECBIT_NO_SETUID_FIXUP | SECBIT_NO_SETUID_FIXUP_LOCKED
                                     | SECBIT_KEEP_CAPS_LOCKED | SECBIT_NO_CAP_AMBIENT_RAISE | SECBIT_NO_CAP_AMBIENT_RAISE_LOCKED;
        if (::prctl(PR_SET_SECUREBITS, secure, 0, 0, 0) != 0) return *why = failure("securebits", errno), false;
        for (int cap = 0, last = lastCapability(); cap <= last; ++cap)
            if (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0) return *why = failure("the bounding set of capabilities", errno), false;
    }
    if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL)   // (EINVAL: a kernel before 4.3)
        return *why = failure("the ambient capabilities", errno), false;
    std::memset(caps, 0, sizeof caps);
    if (::syscall(SYS_capset, &header, caps) != 0) return *why = failure("capabilities", errno), false;
    const GisConfineInternal::Capabilities left = GisConfineInternal::heldCapabilities();
    GisConfineInternal::leftCapabilities() = left;
    if (left.effective | left.permitted | left.inheritable | left.ambient | (setpcap ? left.bounding : 0))
        return *why = QStringLiteral("capabilities are still ") + QString::fromLatin1(GisConfineInternal::describe(left)), false;
    return true;
}

// ---- descriptors and libraries -----------------------------------------------------------------

// Past the descriptors the reader is handed: its input, answers, messages and the model's memory file.
constexpr unsigned kFirstInherited = 4;

// No more descriptors than a read needs, soft and hard alike, whoever started it (the viewer sets
// the same): none of them raised again, each of which costs the system's memory. A lower limit it
// was started with stays.
bool boundDescriptors(QString* why) {
    rlimit open{};
    if (::getrlimit(RLIMIT_NOFILE, &open) != 0) return *why = failure("the descriptors' limit", errno), false;
    const rlim_t most = std::min<rlim_t>(open.rlim_max, rlim_t(GisReadProcess::kDescriptorLimit));
    const rlimit bound{most, most};
    if (::setrlimit(RLIMIT_NOFILE, &bound) != 0) return *why = failure("the descriptors' limit", errno), false;
    return true;
}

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

// Set before GDAL registers its readers (GisReader sets the rest up). PROJ's files are held to
// its data on every context made from here on (gis_proj_files.h), its default one too.
bool keepLibrariesToThemselves(QString* why) {
    CPLHTTPSetFetchCallback(refuseFetch, nullptr);
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ftp_proxy", "FTP_PROXY", "all_proxy",
                             "ALL_PROXY", "GDAL_HTTP_PROXY", "GDAL_HTTPS_PROXY", "GDAL_HTTP_PROXYUSERPWD"})
        ::unsetenv(name);
    ::setenv("PROJ_NETWORK", "OFF", 1);   // read when PROJ makes its context
    OSRSetPROJEnableNetwork(FALSE);
    // SQLite's temporary tables and indexes (a GeoPackage's larger queries) in memory: the reader
    // may not make a file for them.
    CPLSetConfigOption("OGR_SQLITE_PRAGMA", "temp_store=2");
    // SQLite (a GeoPackage, PROJ's proj.db) takes no lock: the reader only reads, and a lock on a
    // file reaches whoever else uses it (a read lock held on a database of the user's stops its
    // writers), so the filter allows none.
    sqlite3_vfs* unlocked = sqlite3_vfs_find("unix-none");
    if (!unlocked || sqlite3_vfs_register(unlocked, 1) != SQLITE_OK) return *why = QStringLiteral("SQLite without locks is not to be had"), false;
    QString projWhy;
    if (!GisProjFiles::holdDefaultContext(&projWhy)) return *why = QStringLiteral("PROJ's files: ") + projWhy, false;
    return true;
}

// ---- Landlock ----------------------------------------------------------------------------------

// The kernel's interface (include/uapi/linux/landlock.h), newer than the headers of Debian 12:
// called by number, the same on every architecture.
namespace Landlock {
constexpr long kCreateRuleset = 444, kAddRule = 445, kRestrictSelf = 446;
constexpr unsigned kVersion = 1U << 0;   // landlock_create_ruleset: the ABI's version
constexpr int kRulePathBeneath = 1;
struct RulesetAttr {
    std::uint64_t handledAccessFs;
    std::uint64_t handledAccessNet;   // ABI 4
    std::uint64_t scoped;             // ABI 6
};
struct __attribute__((packed)) PathBeneathAttr {
    std::uint64_t allowedAccess;
    std::int32_t parentFd;
};
enum : std::uint64_t {
    Execute = 1ULL << 0, WriteFile = 1ULL << 1, ReadFile = 1ULL << 2, ReadDir = 1ULL << 3, RemoveDir = 1ULL << 4,
    RemoveFile = 1ULL << 5, MakeChar = 1ULL << 6, MakeDir = 1ULL << 7, MakeReg = 1ULL << 8, MakeSock = 1ULL << 9,
    MakeFifo = 1ULL << 10, MakeBlock = 1ULL << 11, MakeSym = 1ULL << 12,
    Refer = 1ULL << 13,      // ABI 2
    Truncate = 1ULL << 14,   // ABI 3
    IoctlDev = 1ULL << 15,   // ABI 5
};
enum : std::uint64_t { BindTcp = 1ULL << 0, ConnectTcp = 1ULL << 1 };                 // ABI 4
enum : std::uint64_t { ScopeAbstractUnixSocket = 1ULL << 0, ScopeSignal = 1ULL << 1 };   // ABI 6

// The file-system rights the kernel of ABI `abi` knows.
std::uint64_t fsRights(int abi) {
    std::uint64_t r = (MakeSym << 1) - 1;
    if (abi >= 2) r |= Refer;
    if (abi >= 3) r |= Truncate;
    if (abi >= 5) r |= IoctlDev;
    return r;
}
// Everything that writes, makes, removes, moves or executes through the file system.
constexpr std::uint64_t kWrites = Execute | WriteFile | RemoveDir | RemoveFile | MakeChar | MakeDir | MakeReg | MakeSock | MakeFifo
                                  | MakeBlock | MakeSym | Refer | Truncate | IoctlDev;
} // namespace Landlock

int landlockAbi = 0;   // 0: none
QString landlockMissing;

// The kernel's ABI of Landlock: > 0; 0 when it has none (not built in, or switched off at boot:
// `landlockMissing` says so); -1 when it answers otherwise.
int askLandlock(int* error) {
    const long abi = ::syscall(Landlock::kCreateRuleset, nullptr, 0, Landlock::kVersion);
    if (abi > 0) return int(abi);
    *error = errno;
    if (errno == ENOSYS || errno == EOPNOTSUPP) {
        landlockMissing = QString::fromLocal8Bit(std::strerror(errno));
        return 0;
    }
    return -1;
}

// A ruleset handling `fs`, `net` and `scoped` as far as the kernel knows them, with `rules`
// (an open descriptor and the rights beneath it), made the calling thread's.
bool restrictSelf(std::uint64_t fs, std::uint64_t net, std::uint64_t scoped, const std::vector<std::pair<int, std::uint64_t>>& rules,
                  QString* why) {
    Landlock::RulesetAttr attr{fs & Landlock::fsRights(landlockAbi), landlockAbi >= 4 ? net : 0, landlockAbi >= 6 ? scoped : 0};
    const std::size_t size = landlockAbi >= 6   ? sizeof attr
                             : landlockAbi >= 4 ? offsetof(Landlock::RulesetAttr, scoped)
                                                : offsetof(Landlock::RulesetAttr, handledAccessNet);
    const Fd ruleset{int(::syscall(Landlock::kCreateRuleset, &attr, size, 0))};
    if (ruleset.fd < 0) return *why = failure("Landlock: a ruleset", errno), false;
    for (const auto& [fd, access] : rules) {
        const Landlock::PathBeneathAttr beneath{access & attr.handledAccessFs, fd};
        if (::syscall(Landlock::kAddRule, ruleset.fd, Landlock::kRulePathBeneath, &beneath, 0) != 0)
            return *why = failure("Landlock: a rule", errno), false;
    }
    if (::syscall(Landlock::kRestrictSelf, ruleset.fd, 0) != 0) return *why = failure("Landlock: restricting the reader", errno), false;
    return true;
}

// The first layer: nothing written through the file system, no TCP, no signal or abstract socket
// beyond the reader. A kernel without Landlock is no failure: the other layers hold alone.
bool restrictWrites(QString* why) {
    int error = 0;
    landlockAbi = askLandlock(&error);
    if (landlockAbi < 0) {
        landlockAbi = 0;
        return *why = failure("Landlock", error), false;
    }
    if (landlockAbi == 0) return true;
    return restrictSelf(Landlock::kWrites, Landlock::BindTcp | Landlock::ConnectTcp,
                        Landlock::ScopeAbstractUnixSocket | Landlock::ScopeSignal, {}, why);
}

// The folders the reader reads beneath: the libraries it runs on (those of the system, never /usr
// as a whole: a program's folder may lie in /usr/local/src or /usr/share), GDAL's and PROJ's data,
// and what the C library asks of the processors.
std::vector<std::string> readFolders() {
    std::vector<std::string> folders{"/usr/lib", "/usr/lib32", "/usr/lib64", "/usr/libx32", "/usr/local/lib",
                                     "/lib", "/lib32", "/lib64", "/libx32", "/sys/devices/system/cpu"};
    // (GDAL's data: GDAL_DATA, else the folder GDAL was built with)
    if (const char* gdal = CPLFindFile("gdal", "gdalvrt.xsd")) folders.emplace_back(CPLGetPath(gdal));
    for (const char* name : {"GDAL_DATA", "PROJ_DATA", "PROJ_LIB"}) {
        const char* value = name[0] == 'G' ? CPLGetConfigOption(name, nullptr) : std::getenv(name);
        std::string list = value ? value : "";
        for (std::size_t at = 0; at < list.size();) {   // (PROJ's lists are separated by ':')
            const std::size_t colon = std::min(list.find(':', at), list.size());
            if (colon > at) folders.push_back(list.substr(at, colon - at));
            at = colon + 1;
        }
    }
    for (const std::string& f : GisProjFiles::dataFolders()) folders.push_back(f);
    return folders;
}

// The threads of this process (-1: not known). A Landlock layer holds the thread that makes it
// and those it starts afterwards only.
int threads() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("Threads:")) return line.mid(8).trimmed().toInt();
    return -1;
}

// ---- the system-call filter --------------------------------------------------------------------
//
// An allow list: the calls the reader makes to read a survey file with GDAL and PROJ (a GeoPackage
// through SQLite, a File Geodatabase, Shapefile or GeoJSON, each also inside a ZIP) and to answer on
// its descriptors, found by running it under strace over such files; every other call is refused.
// Where an allowed call could reach beyond the reader, its arguments are checked as well (all 64
// bits of each: a value the kernel would cut to 32 bits is refused, not taken for another).
//
// A call that is not listed answers ENOSYS, as on a kernel that does not have it: the C library,
// Qt, GDAL and SQLite then go the way they go on an older kernel (the C library from clone3 to
// clone) or do without what they only probe for, where EPERM would be taken as the failure of the call's
// purpose. A call the reader needs and the list lacks therefore shows up as a file it cannot read,
// never as a silent allow. An open for writing answers EACCES, as a read-only file does: SQLite
// then reads a GeoPackage in WAL mode without making its -shm.

// The clone flags of a thread as the C library makes one (pthread_create). A clone with any other
// flag (a process, a namespace, a pidfd, an exit signal) is refused; so is clone3, whose flags the
// filter cannot see: the C library then falls back on clone.
constexpr scmp_datum_t kThreadFlags = CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SIGHAND | CLONE_THREAD | CLONE_SYSVSEM | CLONE_SETTLS
                                      | CLONE_PARENT_SETTID | CLONE_CHILD_CLEARTID;

// Calls that reach nothing but the reader itself, allowed whatever their arguments.
constexpr int kOwnCalls[] = {
    // reading what it has open (the opens themselves are checked below)
    SCMP_SYS(read), SCMP_SYS(pread64), SCMP_SYS(readv), SCMP_SYS(lseek), SCMP_SYS(close), SCMP_SYS(fstat), SCMP_SYS(newfstatat),
    SCMP_SYS(statx), SCMP_SYS(readlink), SCMP_SYS(getdents64), SCMP_SYS(access),
    // its memory (mmap: below)
    SCMP_SYS(brk), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(mprotect), SCMP_SYS(madvise),
    // its threads (Qt's pool of layer readers): their wake-ups and turns given up (futex: below),
    // the time when the vDSO has none (the clocks: below), a wait that a stop interrupted taken up
    // again
    SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(eventfd2), SCMP_SYS(gettimeofday), SCMP_SYS(restart_syscall),
    SCMP_SYS(sched_yield),
    // its own signal handling
    SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn),
    // what it is (not its capabilities: capget names any process; its check says those it was left
    // with when it dropped them, which it cannot gain back)
    SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(getppid), SCMP_SYS(uname), SCMP_SYS(getrandom),
    SCMP_SYS(exit), SCMP_SYS(exit_group)};

// Landlock only narrows what the reader may do: its reads are confined once the file is known,
// after the filter is in place.
constexpr int kLandlockCalls[] = {int(Landlock::kCreateRuleset), int(Landlock::kAddRule), int(Landlock::kRestrictSelf)};

// prctl: its threads' names (Qt names its pool's), and what its check asks of its capabilities and
// of no_new_privs. Not the death signal (the viewer set it: it cannot be cleared or changed),
// dumpable, a tracer, a child reaper, the securebits or anything else.
constexpr scmp_datum_t kPrctlOptions[] = {PR_SET_NAME, PR_CAPBSET_READ, PR_GET_NO_NEW_PRIVS};

// Whether the kernel takes a system-call filter at all, asked before libseccomp is: its own
// answers to a kernel without one name a setting, not the cause.
bool kernelFilters(QString* why) {
    std::uint32_t killProcess = SECCOMP_RET_KILL_PROCESS;
    if (::syscall(SYS_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, &killProcess) == 0) return true;
    *why = failure("the kernel refuses a system-call filter", errno);
    return false;
}

// A filter being made, answering `byDefault` to the calls it lists no rule for, and applied to
// every thread of the process when loaded; a call of another architecture (a 32-bit or x32 call on
// x86_64) ends the process.
struct Filter {
    scmp_filter_ctx ctx = nullptr;
    QString* why;
    Filter(std::uint32_t byDefault, QString* why) : why(why) {
        ctx = seccomp_init(byDefault);
        if (!ctx) *why = failure("system-call filter", ENOMEM);
        else if (const int rc = seccomp_attr_set(ctx, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS); rc != 0)
            fail("ending a call of another architecture", -rc);
        else if (const int rc = seccomp_attr_set(ctx, SCMP_FLTATR_CTL_TSYNC, 1); rc != 0)
            fail("filtering every thread", -rc);
        else if (const int rc = seccomp_attr_set(ctx, SCMP_FLTATR_CTL_NNP, 0); rc != 0)   // (apply() set it before)
            fail("system-call filter", -rc);
    }
    ~Filter() {
        if (ctx) seccomp_release(ctx);
    }
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;
    bool fail(const char* what, int error) {
        *why = failure(what, error);
        if (ctx) seccomp_release(ctx);
        ctx = nullptr;
        return false;
    }
    // Loaded after the rules were added (`rc`: the first rule's failure, else 0).
    bool load(int rc) {
        if (!ctx) return false;
        if (rc != 0) return fail("system-call filter", -rc);
        if (const int loaded = seccomp_load(ctx); loaded != 0) return fail("the kernel refuses the system-call filter", -loaded);
        return true;
    }
};

bool installFilter(QString* why) {
    if (!kernelFilters(why)) return false;
    Filter filter(SCMP_ACT_ERRNO(ENOSYS), why);
    const scmp_filter_ctx ctx = filter.ctx;
    if (!ctx) return false;

    int rc = 0;
    auto add = [&](std::uint32_t action, int call, std::initializer_list<scmp_arg_cmp> args = {}) {
        if (rc != 0 || call < 0) return;   // (a call this architecture does not have)
        rc = seccomp_rule_add_array(ctx, action, call, unsigned(args.size()), args.size() ? args.begin() : nullptr);
    };
    auto allow = [&](int call, std::initializer_list<scmp_arg_cmp> args = {}) { add(SCMP_ACT_ALLOW, call, args); };
    for (const int call : kOwnCalls) allow(call);
    for (const int call : kLandlockCalls) allow(call);

    // Opens for reading only (the flags are openat's third argument). Every descriptor it opens
    // is then read-only: a write can go only to those it was handed.
    constexpr scmp_datum_t writing = O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND;
    allow(SCMP_SYS(openat), {SCMP_A2_64(SCMP_CMP_MASKED_EQ, writing, 0)});
    for (const scmp_datum_t flag : {scmp_datum_t(O_WRONLY), scmp_datum_t(O_RDWR), scmp_datum_t(O_CREAT), scmp_datum_t(O_TRUNC),
                                    scmp_datum_t(O_APPEND)})
        add(SCMP_ACT_ERRNO(EACCES), SCMP_SYS(openat), {SCMP_A2_64(SCMP_CMP_MASKED_EQ, flag, flag)});
    // Writes to its answers (1), its messages (2) and the model's memory file (3) alone, never to
    // its input (0), which may be a terminal; the model's file alone made ready in size.
    for (const scmp_datum_t fd : {1, 2, kModelFd}) {
        allow(SCMP_SYS(write), {SCMP_A0_64(SCMP_CMP_EQ, fd)});
        allow(SCMP_SYS(writev), {SCMP_A0_64(SCMP_CMP_EQ, fd)});
    }
    allow(SCMP_SYS(fallocate), {SCMP_A0_64(SCMP_CMP_EQ, kModelFd)});

    // fcntl: the file status flags read, never set (a descriptor it was handed shares them with
    // the program or a terminal: O_NONBLOCK set on a terminal leaves its shell reading nothing). No
    // lock (SQLite takes none here: keepLibrariesToThemselves), and no owner, signal, lease or
    // notification: those send signals to a process it names.
    allow(SCMP_SYS(fcntl), {SCMP_A1_64(SCMP_CMP_EQ, F_GETFL)});
    // ioctl: whether a descriptor is a terminal (the C library's isatty), nothing else; never what
    // reaches a terminal (TIOCSTI, TIOCLINUX, TIOCSCTTY, TIOCSPGRP ...) nor FIOASYNC or FIOSETOWN.
    allow(SCMP_SYS(ioctl), {SCMP_A1_64(SCMP_CMP_EQ, TCGETS)});
    for (const scmp_datum_t option : kPrctlOptions) allow(SCMP_SYS(prctl), {SCMP_A0_64(SCMP_CMP_EQ, option)});
    allow(SCMP_SYS(prctl), {SCMP_A0_64(SCMP_CMP_EQ, PR_CAP_AMBIENT), SCMP_A1_64(SCMP_CMP_EQ, PR_CAP_AMBIENT_IS_SET)});

    // Memory of its own: no shared anonymous memory, which lies outside the bound on its data (a
    // file mapped shared is read-only, as every file it opens).
    allow(SCMP_SYS(mmap), {SCMP_A3_64(SCMP_CMP_MASKED_EQ, MAP_SHARED, 0)});
    allow(SCMP_SYS(mmap), {SCMP_A3_64(SCMP_CMP_MASKED_EQ, MAP_ANONYMOUS, 0)});
    // The system's clocks and its own processor time; not another process's or thread's (a
    // negative id naming it), which counts what that process does.
    for (const int call : {SCMP_SYS(clock_gettime), SCMP_SYS(clock_nanosleep)}) allow(call, {SCMP_A0_64(SCMP_CMP_LE, CLOCK_TAI)});

    // Waits and wake-ups; not those of priority inheritance, which name the thread holding a
    // lock, whatever process that thread is of. A wait or a wake-up may be on a shared word (the
    // C library waits for a thread's end on a word the kernel wakes as shared); the calls that
    // move waiters to another word or wake them through one (requeue, compare and requeue,
    // wake-op) only on its private words: on a word of another process mapped in (a semaphore,
    // shared memory) they would move that process's waiters onto one nobody wakes. The futex
    // calls of newer kernels (futex_waitv, futex_wake, futex_wait, futex_requeue) are not listed.
    for (const scmp_datum_t command : {FUTEX_WAIT, FUTEX_WAKE, FUTEX_WAIT_BITSET, FUTEX_WAKE_BITSET})
        allow(SCMP_SYS(futex), {SCMP_A1_64(SCMP_CMP_MASKED_EQ, ~scmp_datum_t(FUTEX_PRIVATE_FLAG | FUTEX_CLOCK_REALTIME), command)});
    for (const scmp_datum_t command : {FUTEX_REQUEUE, FUTEX_CMP_REQUEUE, FUTEX_WAKE_OP})
        allow(SCMP_SYS(futex), {SCMP_A1_64(SCMP_CMP_EQ, command | FUTEX_PRIVATE_FLAG)});
    // A filter of its own added, and only until its threads are started: the second filter
    // (refuseNewThreadsAndFilters) refuses any after it.
    allow(SCMP_SYS(seccomp), {SCMP_A0_64(SCMP_CMP_EQ, SECCOMP_SET_MODE_FILTER)});
    // Threads only, which end with the process, and only until its own are started
    // (refuseNewThreadsAndFilters).
    allow(SCMP_SYS(clone), {SCMP_A0_64(SCMP_CMP_MASKED_EQ, ~kThreadFlags | CLONE_THREAD, CLONE_THREAD)});
    // Signals to the reader itself only: its process id exactly (a group, 0 or -1, and any id
    // with bits above the 32 the kernel takes are refused).
    const scmp_datum_t self = scmp_datum_t(::getpid());
    for (const int call : {SCMP_SYS(kill), SCMP_SYS(tgkill), SCMP_SYS(rt_sigqueueinfo), SCMP_SYS(rt_tgsigqueueinfo)})
        allow(call, {SCMP_A0_64(SCMP_CMP_EQ, self)});
    // Its own limits and processors only (0: the calling process, as the C library asks); those of
    // another process could be lowered until it can open nothing. Nothing sets a scheduling policy,
    // a priority or processors: absent, for itself too.
    for (const scmp_datum_t pid : {scmp_datum_t(0), self}) {
        allow(SCMP_SYS(prlimit64), {SCMP_A0_64(SCMP_CMP_EQ, pid)});
        allow(SCMP_SYS(sched_getaffinity), {SCMP_A0_64(SCMP_CMP_EQ, pid)});
    }
    return filter.load(rc);
}

} // namespace

namespace GisConfine {

bool apply(QString* why) {
    QString none;
    if (!why) why = &none;
    // Started from "/", where nothing but root makes a file: a library that looks for a path it is
    // handed as a relative one first (GDAL's GeoPackage reader does so with "GPKG:/proc/self/fd/N")
    // never opens what lies where the reader was started from (a named pipe there would hold it).
    // A file named relative to where it was started is named from there (wholePath).
    if (char* here = ::getcwd(nullptr, 0)) {
        startFolder() = QFile::decodeName(here);
        std::free(here);
    }
    if (::chdir("/") != 0) return *why = failure("the root folder", errno), false;
    if (!leaveTerminal(why)) return false;
    if (!dropCapabilities(why)) return false;
    closeInherited();
    if (!boundDescriptors(why)) return false;
    if (!keepLibrariesToThemselves(why)) return false;
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return *why = failure("no new privileges", errno), false;
    if (!restrictWrites(why)) return false;
    return installFilter(why);
}

QString wholePath(const QString& file) {
    if (file.startsWith(QLatin1Char('/')) || startFolder().isEmpty()) return file;
    return startFolder() + (startFolder().endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + file;
}

bool confineReads(const QString& file, QString* why, bool* refused) {
    *refused = false;
    const QByteArray path = QFile::encodeName(file);
    // The file itself, not what its folder holds, by a descriptor that only names it (opening a
    // named pipe to read waits for a writer; this does not).
    const Fd named{::open(path.constData(), O_PATH | O_CLOEXEC)};
    struct stat st {};
    if (named.fd < 0 || ::fstat(named.fd, &st) != 0) {
        *refused = true;
        return *why = QStringLiteral("cannot open %1: %2").arg(file, QString::fromLocal8Bit(std::strerror(errno))), false;
    }
    if (!S_ISREG(st.st_mode)) {
        *refused = true;
        const char* kind = S_ISFIFO(st.st_mode) ? "a named pipe" : S_ISDIR(st.st_mode) ? "a folder" : S_ISSOCK(st.st_mode) ? "a socket" : "a device";
        return *why = QStringLiteral("%1 is not a regular file but %2").arg(file, QLatin1String(kind)), false;
    }
    if (landlockAbi == 0) return true;
    if (threads() > 1) return *why = QStringLiteral("Landlock: a thread was started before the reads were confined"), false;
    std::vector<int> open;
    const struct CloseAll {
        std::vector<int>& fds;
        ~CloseAll() {
            for (const int fd : fds) ::close(fd);
        }
    } closeAll{open};
    std::vector<std::pair<int, std::uint64_t>> rules;
    for (const std::string& folder : readFolders()) {
        const int fd = ::open(folder.c_str(), O_PATH | O_CLOEXEC | O_DIRECTORY);
        if (fd < 0) continue;   // (/lib64 where there is none)
        open.push_back(fd);
        rules.emplace_back(fd, Landlock::ReadFile | Landlock::ReadDir);
    }
    if (const int fd = ::open("/etc/ld.so.cache", O_PATH | O_CLOEXEC); fd >= 0) {   // (the libraries GDAL loads by name)
        open.push_back(fd);
        rules.emplace_back(fd, Landlock::ReadFile);
    }
    rules.emplace_back(named.fd, Landlock::ReadFile);
    return restrictSelf(Landlock::ReadFile | Landlock::ReadDir, 0, 0, rules, why);
}

bool refuseNewThreadsAndFilters(QString* why) {
    Filter filter(SCMP_ACT_ALLOW, why);
    if (!filter.ctx) return false;
    // (ENOSYS, as the first filter answers clone3: the C library's pthread_create then fails)
    int rc = seccomp_rule_add(filter.ctx, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone), 0);
    // No filter of any action after this one: one that logs each call (SECCOMP_RET_LOG, or
    // SECCOMP_FILTER_FLAG_LOG) would write into the system log under a name the reader picks.
    if (rc == 0) rc = seccomp_rule_add(filter.ctx, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(seccomp), 0);
    return filter.load(rc);
}

QString landlockState() {
    return landlockAbi > 0 ? QStringLiteral("holds: ABI %1").arg(landlockAbi) : QStringLiteral("unavailable: ") + landlockMissing;
}

} // namespace GisConfine

namespace GisConfineInternal {

Capabilities heldCapabilities() {
    Capabilities c;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, caps) != 0) return Capabilities{~0ULL, ~0ULL, ~0ULL, ~0ULL, ~0ULL, false};   // (not known: not none)
    for (int i = 0; i < _LINUX_CAPABILITY_U32S_3; ++i) {
        c.effective |= std::uint64_t(caps[i].effective) << (32 * i);
        c.permitted |= std::uint64_t(caps[i].permitted) << (32 * i);
        c.inheritable |= std::uint64_t(caps[i].inheritable) << (32 * i);
    }
    readBoundingAndAmbient(c);
    return c;
}

void readBoundingAndAmbient(Capabilities& c) {
    c.bounding = c.ambient = 0;
    for (int cap = 0, last = lastCapability(); cap <= last; ++cap) {
        if (::prctl(PR_CAPBSET_READ, cap, 0, 0, 0) > 0) c.bounding |= 1ULL << cap;
        if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_IS_SET, cap, 0, 0) > 0) c.ambient |= 1ULL << cap;
    }
    c.noNewPrivs = ::prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1;
}

Capabilities& leftCapabilities() {
    static Capabilities left{~0ULL, ~0ULL, ~0ULL, ~0ULL, ~0ULL, false};   // (not dropped: not none)
    return left;
}

QByteArray describe(const Capabilities& c) {
    auto hex = [](std::uint64_t v) { return QByteArray::number(qulonglong(v), 16).rightJustified(16, '0'); };
    QByteArrayList held;
    for (const auto& [name, set] : {std::pair{"CapEff", c.effective}, {"CapPrm", c.permitted}, {"CapInh", c.inheritable}, {"CapAmb", c.ambient}})
        if (set) held << name + QByteArray("=") + hex(set);
    // The bounding set only limits what a program started could gain; with no_new_privs set,
    // none can be gained, whatever it holds (a process not of root keeps a full one).
    const bool gainable = c.bounding && !c.noNewPrivs;
    if (held.isEmpty() && !gainable) return "none";
    QByteArray out = held.isEmpty() ? QByteArray("none held") : "held: " + held.join(' ');
    if (gainable) out += "; gainable by a program it starts: CapBnd=" + hex(c.bounding);
    return out;
}

} // namespace GisConfineInternal
