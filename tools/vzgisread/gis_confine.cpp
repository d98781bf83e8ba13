#include "gis_confine.h"
#include "gis_confine_internal.h"
#include "gis_proj_files.h"

#include <QByteArray>
#include <QFile>

#include <cpl_conv.h>
#include <cpl_http.h>
#include <ogr_srs_api.h>

#include <seccomp.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/seccomp.h>
#include <linux/securebits.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

QString failure(const char* what, int error) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(error)));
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
    if (left.effective | left.permitted | left.inheritable | left.ambient | (setpcap ? left.bounding : 0))
        return *why = QStringLiteral("capabilities are still ") + QString::fromLatin1(GisConfineInternal::describe(left)), false;
    return true;
}

// ---- descriptors and libraries -----------------------------------------------------------------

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

struct Fd {
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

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

// Calls newer than the kernel headers of Debian 12, by number (the same on every architecture
// since Linux 5.1): fchmodat2, setxattrat, removexattrat, file_setattr.
constexpr int kNewerPathChanges[] = {452, 463, 466, 469};
// The mount API by number: open_tree, move_mount, fsopen, fsconfig, fsmount, fspick,
// mount_setattr, statmount, listmount, open_tree_attr.
constexpr int kMountCalls[] = {428, 429, 430, 431, 432, 433, 442, 457, 458, 467};
// Namespaces a clone may not make (CLONE_NEWTIME shares its bit with the exit signal there).
constexpr scmp_datum_t kNewNamespaces[] = {CLONE_NEWNS, CLONE_NEWCGROUP, CLONE_NEWUTS, CLONE_NEWIPC, CLONE_NEWUSER, CLONE_NEWPID, CLONE_NEWNET};

// Whether the kernel takes a system-call filter at all, asked before libseccomp is: its own
// answers to a kernel without one name a setting, not the cause.
bool kernelFilters(QString* why) {
    std::uint32_t killProcess = SECCOMP_RET_KILL_PROCESS;
    if (::syscall(SYS_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, &killProcess) == 0) return true;
    *why = failure("the kernel refuses a system-call filter", errno);
    return false;
}

bool installFilter(QString* why) {
    auto fail = [why](const char* what, int error) {
        *why = failure(what, error);
        return false;
    };
    if (!kernelFilters(why)) return false;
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
             // no other program, no other process, and no way into another process of the user
             SCMP_SYS(execve), SCMP_SYS(execveat), SCMP_SYS(fork), SCMP_SYS(vfork), SCMP_SYS(ptrace), SCMP_SYS(process_vm_readv),
             SCMP_SYS(process_vm_writev), SCMP_SYS(pidfd_getfd), SCMP_SYS(pidfd_open), SCMP_SYS(pidfd_send_signal), SCMP_SYS(tkill),
             // no namespace, no mount
             SCMP_SYS(unshare), SCMP_SYS(setns), SCMP_SYS(mount), SCMP_SYS(umount2), SCMP_SYS(pivot_root), SCMP_SYS(chroot),
             // no priority of another process (a group's, the user's)
             SCMP_SYS(setpriority), SCMP_SYS(ioprio_set)})
        if (rc == 0) rc = add(refuse, call);
    for (const int call : kNewerPathChanges)
        if (rc == 0) rc = add(refuse, call);
    for (const int call : kMountCalls)
        if (rc == 0) rc = add(refuse, call);
    // Opens for reading only. The flags are the second argument of open, the third of openat.
    for (const scmp_datum_t flag : {O_WRONLY, O_RDWR, O_CREAT, O_TRUNC, O_APPEND}) {
        if (rc == 0) rc = add(refuse, SCMP_SYS(open), {SCMP_A1_64(SCMP_CMP_MASKED_EQ, flag, flag)});
        if (rc == 0) rc = add(refuse, SCMP_SYS(openat), {SCMP_A2_64(SCMP_CMP_MASKED_EQ, flag, flag)});
    }
    // Threads only: a clone without CLONE_THREAD (a process: fork, posix_spawn) or with a new
    // namespace is refused. A thread ends with the process.
    if (rc == 0) rc = add(refuse, SCMP_SYS(clone), {SCMP_A0_64(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0)});
    for (const scmp_datum_t flag : kNewNamespaces)
        if (rc == 0) rc = add(refuse, SCMP_SYS(clone), {SCMP_A0_64(SCMP_CMP_MASKED_EQ, flag, flag)});
    // Signals to the reader itself only: its process id, all 64 bits of the argument compared (a
    // group, 0 or -1, and any id with bits above the 32 the kernel takes are refused).
    const scmp_datum_t self = scmp_datum_t(::getpid());
    for (const int call : {SCMP_SYS(kill), SCMP_SYS(tgkill), SCMP_SYS(rt_sigqueueinfo), SCMP_SYS(rt_tgsigqueueinfo)})
        if (rc == 0) rc = add(refuse, call, {SCMP_A0_64(SCMP_CMP_NE, self)});
    // The limits of the reader alone (0: the calling process, as the C library asks): another
    // process's could be lowered until it can open nothing.
    if (rc == 0) rc = add(refuse, SCMP_SYS(prlimit64), {SCMP_A0_64(SCMP_CMP_NE, 0)});
    // Calls whose arguments the filter cannot see (openat2's flags and clone3's are in memory; an
    // io_uring opens files and sockets by itself): "no such call", and the libraries fall back on
    // openat and clone.
    for (const int call : {SCMP_SYS(openat2), SCMP_SYS(clone3), SCMP_SYS(io_uring_setup)})
        if (rc == 0) rc = add(SCMP_ACT_ERRNO(ENOSYS), call);
    if (rc != 0) return fail("system-call filter", -rc);
    if (const int loaded = seccomp_load(ctx); loaded != 0) return fail("the kernel refuses the system-call filter", -loaded);
    return true;
}

} // namespace

namespace GisConfine {

bool apply(QString* why) {
    QString none;
    if (!why) why = &none;
    if (!dropCapabilities(why)) return false;
    closeInherited();
    if (!keepLibrariesToThemselves(why)) return false;
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return *why = failure("no new privileges", errno), false;
    if (!restrictWrites(why)) return false;
    return installFilter(why);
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

QString landlockState() {
    return landlockAbi > 0 ? QStringLiteral("holds: ABI %1").arg(landlockAbi) : QStringLiteral("unavailable: ") + landlockMissing;
}

} // namespace GisConfine

namespace GisConfineInternal {

Capabilities heldCapabilities() {
    Capabilities c;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, caps) != 0) return Capabilities{~0ULL, ~0ULL, ~0ULL, ~0ULL, ~0ULL};   // (not known: not none)
    for (int i = 0; i < _LINUX_CAPABILITY_U32S_3; ++i) {
        c.effective |= std::uint64_t(caps[i].effective) << (32 * i);
        c.permitted |= std::uint64_t(caps[i].permitted) << (32 * i);
        c.inheritable |= std::uint64_t(caps[i].inheritable) << (32 * i);
    }
    for (int cap = 0, last = lastCapability(); cap <= last; ++cap) {
        if (::prctl(PR_CAPBSET_READ, cap, 0, 0, 0) > 0) c.bounding |= 1ULL << cap;
        if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_IS_SET, cap, 0, 0) > 0) c.ambient |= 1ULL << cap;
    }
    return c;
}

QByteArray describe(const Capabilities& c) {
    if (!(c.effective | c.permitted | c.inheritable | c.bounding | c.ambient)) return "none";
    auto hex = [](std::uint64_t v) { return QByteArray::number(qulonglong(v), 16).rightJustified(16, '0'); };
    return "held: CapEff=" + hex(c.effective) + " CapPrm=" + hex(c.permitted) + " CapInh=" + hex(c.inheritable) + " CapBnd=" + hex(c.bounding)
           + " CapAmb=" + hex(c.ambient);
}

} // namespace GisConfineInternal
