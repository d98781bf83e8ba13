/*
 * Carries out the document store's file steps with POSIX calls and offers a test double that can
 * make a chosen step fail. FileOps::real() hands out one shared RealFileOps. Its methods call the
 * system directly, throw VzError with the system's error text, and flush file and folder contents
 * with fsync where a later row will rely on them. FaultyFileOps passes every call through hit(),
 * which logs the operation and path, counts steps and decides whether this step fails. A failing
 * step throws VzError in the real operation's words, or returns false for removeDir and remove;
 * otherwise the call goes on to its real_ member.
 */
#include "platform/file_ops.h"

#include "platform/vz_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The strerror text is decoded in the locale's 8-bit encoding.
QString sysError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    // A negative descriptor is never closed, so Fd can wrap open's result before that result is
    // checked.
    ~Fd() { if (fd >= 0) ::close(fd); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// A single write may take fewer bytes than asked, so this loops, advancing data, until all len
// bytes are written. EINTR retries; any other error returns false and leaves errno for the caller
// to report.
bool writeAll(int fd, const char* data, qint64 len) {
    while (len > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(len));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        len -= n;
    }
    return true;
}

} // namespace

FileOps& FileOps::real() {
    // A function-local static is built on the first call and is the same object on every later
    // call.
    static RealFileOps ops;
    return ops;
}

QString FileOps::opName(Op op) {
    switch (op) {
    case Op::Exists: return QStringLiteral("exists");
    case Op::MakeDir: return QStringLiteral("makeDir");
    case Op::RemoveDir: return QStringLiteral("removeDir");
    case Op::Reserve: return QStringLiteral("reserve");
    case Op::Link: return QStringLiteral("link");
    case Op::Copy: return QStringLiteral("copy");
    case Op::SyncDir: return QStringLiteral("syncDir");
    case Op::Remove: return QStringLiteral("remove");
    case Op::Rename: return QStringLiteral("rename");
    }
    // Reached only for a value outside the enum.
    return QString();
}

// ---------------------------------------------------------------------------------------------

bool RealFileOps::exists(const QString& path, bool dir) {
    const QFileInfo fi(path);
    // dir chooses which kind counts, so a file asked about as a folder gives false.
    return dir ? fi.isDir() : fi.isFile();
}

void RealFileOps::makeDir(const QString& path) {
    // The mode 0777 is narrowed by the process umask.
    if (::mkdir(native(path).constData(), 0777) == 0) return;
    const int err = errno;
    // EEXIST counts as success only when the entry is a folder; a file with that name throws.
    if (err == EEXIST && QFileInfo(path).isDir()) return;
    throw VzError(QStringLiteral("폴더를 만들 수 없습니다: %1 (%2)").arg(QDir::toNativeSeparators(path), sysError(err)));
}

// rmdir removes only an empty folder; any refusal gives false with no message.
bool RealFileOps::removeDir(const QString& path) { return ::rmdir(native(path).constData()) == 0; }

bool RealFileOps::reserve(const QString& path) {
    // O_CREAT|O_EXCL creates the name atomically and fails if it exists, so of two callers
    // reserving one name only one gets true.
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    const int err = errno;
    if (err == EEXIST) return false;
    throw VzError(QStringLiteral("파일을 만들 수 없습니다: %1 (%2)").arg(path, sysError(err)));
}

FileOps::LinkResult RealFileOps::link(const QString& source, const QString& target) {
    // Only a plain file with this one name, in a folder we may later remove it from: otherwise
    // the stored file would share its contents with a name outside the store.
    struct stat st {};
    // lstat does not follow a symlink, so a link is not S_ISREG and gets Unsupported; st_nlink !=
    // 1 turns away a file that already has another name.
    if (::lstat(native(source).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1)
        return LinkResult::Unsupported;
    if (::access(native(QFileInfo(source).absolutePath()).constData(), W_OK) != 0) return LinkResult::Unsupported;
    if (::link(native(source).constData(), native(target).constData()) == 0) {
        // The source may have been written just now: its bytes must be on the disk before a row
        // names them.
        const Fd fd(::open(native(target).constData(), O_RDONLY | O_CLOEXEC));
        if (fd.fd < 0 || ::fsync(fd.fd) != 0) {
            const int err = errno;
            ::unlink(native(target).constData()); // the name we just made; the source stays
            throw VzError(QStringLiteral("파일을 디스크에 쓸 수 없습니다: %1 (%2)").arg(target, sysError(err)));
        }
        return LinkResult::Linked;
    }
    const int err = errno;
    if (err == EEXIST) return LinkResult::NameTaken;
    // These errors mean no hard link can be made here (another file system, no link support, link
    // limit), so Unsupported leaves the choice of another way to the caller; any other error
    // throws.
    if (err == EXDEV || err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EMLINK || err == EINVAL)
        return LinkResult::Unsupported;
    throw VzError(QStringLiteral("파일을 옮길 수 없습니다: %1 → %2 (%3)").arg(source, target, sysError(err)));
}

void RealFileOps::copyInto(const QString& source, const QString& target) {
    const Fd in(::open(native(source).constData(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0) throw VzError(QStringLiteral("파일을 읽을 수 없습니다: %1 (%2)").arg(source, sysError(errno)));
    struct stat st {};
    if (::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw VzError(QStringLiteral("파일을 읽을 수 없습니다: %1").arg(source));
    // The source size at open is the figure the final check compares against.
    const qint64 expected = st.st_size;

    // The target was reserved by us and is empty: open it without creating anything.
    const Fd out(::open(native(target).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (out.fd < 0) throw VzError(QStringLiteral("파일을 쓸 수 없습니다: %1 (%2)").arg(target, sysError(errno)));

    qint64 copied = 0;
    bool kernelCopy = true;
    while (kernelCopy) {
        // With null offsets, copy_file_range uses and advances both descriptors' file positions,
        // up to 1 GiB per call; 0 means the source is at its end.
        const ssize_t n = ::copy_file_range(in.fd, nullptr, out.fd, nullptr, 1 << 30, 0);
        if (n > 0) { copied += n; continue; }
        if (n == 0) break;
        if (errno == EINTR) continue;
        // These errors before any byte is copied mean the kernel cannot copy between these files,
        // and the read/write loop below then copies everything; an error after some bytes throws.
        if (copied == 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL || errno == EBADF)) {
            kernelCopy = false;
            break;
        }
        throw VzError(QStringLiteral("파일을 복사할 수 없습니다: %1 → %2 (%3)").arg(source, target, sysError(errno)));
    }
    if (!kernelCopy) {
        // A 1 MiB buffer for each read; writeAll handles short writes.
        QByteArray buf(1 << 20, Qt::Uninitialized);
        for (;;) {
            const ssize_t n = ::read(in.fd, buf.data(), static_cast<size_t>(buf.size()));
            if (n < 0) {
                if (errno == EINTR) continue;
                throw VzError(QStringLiteral("파일을 읽을 수 없습니다: %1 (%2)").arg(source, sysError(errno)));
            }
            if (n == 0) break;
            if (!writeAll(out.fd, buf.constData(), n))
                throw VzError(QStringLiteral("파일을 쓸 수 없습니다: %1 (%2)").arg(target, sysError(errno)));
            copied += n;
        }
    }
    // The fsync comes before the size check, so the bytes that are checked are on disk.
    if (::fsync(out.fd) != 0)
        throw VzError(QStringLiteral("파일을 디스크에 쓸 수 없습니다: %1 (%2)").arg(target, sysError(errno)));
    struct stat ost {};
    // Both the bytes counted and the target's size must equal the size at open: a 10-byte source
    // that grows to 12 while it is copied throws.
    if (::fstat(out.fd, &ost) != 0 || copied != expected || ost.st_size != expected)
        throw VzError(QStringLiteral("복사한 파일의 크기가 원본과 다릅니다: %1 (%2 / %3 bytes)")
                          .arg(target).arg(qint64(ost.st_size)).arg(expected));
}

void RealFileOps::syncDir(const QString& path) {
    const Fd fd(::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.fd < 0) throw VzError(QStringLiteral("폴더를 열 수 없습니다: %1 (%2)").arg(path, sysError(errno)));
    // Some network file systems cannot flush a folder; their entries are the server's job.
    if (::fsync(fd.fd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
        throw VzError(QStringLiteral("폴더를 디스크에 쓸 수 없습니다: %1 (%2)").arg(path, sysError(errno)));
}

bool RealFileOps::remove(const QString& path, QString* error) {
    if (::unlink(native(path).constData()) == 0) return true;
    // error is optional; when it is given it receives the system's text.
    if (error) *error = sysError(errno);
    return false;
}

void RealFileOps::rename(const QString& from, const QString& to) {
    // On POSIX, rename replaces an existing target.
    if (::rename(native(from).constData(), native(to).constData()) == 0) return;
    throw VzError(QStringLiteral("파일 이름을 바꿀 수 없습니다: %1 → %2 (%3)").arg(from, to, sysError(errno)));
}

// ---------------------------------------------------------------------------------------------

void FaultyFileOps::reset() {
    // Clears both failure settings, the step counters, the failed flag and both logs.
    failStep_ = 0;
    failNth_ = 0;
    opCount_ = 0;
    steps_ = 0;
    failed_ = false;
    log_.clear();
    ops_.clear();
}

// hook_ sees every operation before the decision. steps_ numbers all operations from 1, and
// failStep_ N fails the Nth of any kind. failNth_ N fails the Nth operation of kind failOp_;
// opCount_ advances only on that kind. With failOp_ Link and failNth_ 2, the second link fails
// whatever came before it. failed_ stays true until reset.
bool FaultyFileOps::hit(Op op, const QString& path) {
    if (hook_) hook_(op, path);
    ++steps_;
    log_ << opName(op) + QLatin1Char(' ') + path;
    ops_ << op;
    bool fail = failStep_ > 0 && steps_ == failStep_;
    if (failNth_ > 0 && op == failOp_ && ++opCount_ == failNth_) fail = true;
    if (fail) failed_ = true;
    return fail;
}

void FaultyFileOps::fail(Op op, const QString& path) {
    // The words of the real operation's failure, with the injected step as its reason.
    QString what;
    switch (op) {
    case Op::Exists: what = QStringLiteral("파일을 확인할 수 없습니다"); break;
    case Op::MakeDir: what = QStringLiteral("폴더를 만들 수 없습니다"); break;
    case Op::RemoveDir: what = QStringLiteral("폴더를 지울 수 없습니다"); break;
    case Op::Reserve: what = QStringLiteral("파일을 만들 수 없습니다"); break;
    case Op::Link: what = QStringLiteral("파일을 옮길 수 없습니다"); break;
    case Op::Copy: what = QStringLiteral("파일을 복사할 수 없습니다"); break;
    case Op::SyncDir: what = QStringLiteral("폴더를 디스크에 쓸 수 없습니다"); break;
    case Op::Remove: what = QStringLiteral("파일을 지울 수 없습니다"); break;
    case Op::Rename: what = QStringLiteral("파일 이름을 바꿀 수 없습니다"); break;
    }
    // The step number from hit() shows which call failed, for example "step 3: link".
    throw VzError(QStringLiteral("%1: %2 (injected failure at step %3: %4)").arg(what, path).arg(steps_).arg(opName(op)));
}

bool FaultyFileOps::exists(const QString& path, bool dir) {
    if (hit(Op::Exists, path)) fail(Op::Exists, path);
    return real_.exists(path, dir);
}

void FaultyFileOps::makeDir(const QString& path) {
    if (hit(Op::MakeDir, path)) fail(Op::MakeDir, path);
    real_.makeDir(path);
}

bool FaultyFileOps::removeDir(const QString& path) {
    // A failing removeDir returns false, as a real rmdir refusal does, instead of throwing.
    if (hit(Op::RemoveDir, path)) return false;
    return real_.removeDir(path);
}

bool FaultyFileOps::reserve(const QString& path) {
    if (hit(Op::Reserve, path)) fail(Op::Reserve, path);
    return real_.reserve(path);
}

FileOps::LinkResult FaultyFileOps::link(const QString& source, const QString& target) {
    // For link, copy and rename the target path is the one logged and matched.
    if (hit(Op::Link, target)) fail(Op::Link, target);
    // noLinks_ is checked after hit, so the step is still counted, and the caller is sent down its
    // copy path.
    if (noLinks_) return LinkResult::Unsupported;
    return real_.link(source, target);
}

void FaultyFileOps::copyInto(const QString& source, const QString& target) {
    if (hit(Op::Copy, target)) {
        // A copy that breaks half-way leaves a partial file behind, as a full disk would.
        QFile f(target);
        // ExistingOnly writes only into a target that already exists, such as a reserved one,
        // leaving "partial" before the throw.
        if (f.open(QIODevice::WriteOnly | QIODevice::ExistingOnly)) f.write("partial");
        fail(Op::Copy, target);
    }
    real_.copyInto(source, target);
}

void FaultyFileOps::syncDir(const QString& path) {
    if (hit(Op::SyncDir, path)) fail(Op::SyncDir, path);
    real_.syncDir(path);
}

bool FaultyFileOps::remove(const QString& path, QString* error) {
    if (hit(Op::Remove, path)) {
        // A failing remove reports "injected failure" through error and returns false, as a real
        // unlink refusal does.
        if (error) *error = QStringLiteral("injected failure");
        return false;
    }
    return real_.remove(path, error);
}

void FaultyFileOps::rename(const QString& from, const QString& to) {
    if (hit(Op::Rename, to)) fail(Op::Rename, to);
    real_.rename(from, to);
}
