/*
 * Copies a file over a work file through a new sibling file and, when whole and not given up,
 * renames it into place under one process-wide mutex. `pour` moves the bytes in pieces, using the
 * kernel's `copy_file_range` and falling back to `read`/`write`, and checks the cancel flag and a
 * test hook before each piece. A failed copy removes its sibling file and, unless given up, the
 * work file as well. `identity` reports a file's device, inode, size and modification time from
 * `stat`/`fstat`.
 */
#include "gis/work_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WorkCopy {

namespace {

// Held while a finished copy takes the work file's place (or a failed one removes it): a copy
// given up before this is taken never touches the work file.
std::mutex& placing() {
    // A function-local static is built on first use, so it exists before any copy takes it.
    static std::mutex m;
    return m;
}

// 8 MiB per `copy_file_range` call; the fallback buffer is an eighth of this, 1 MiB.
constexpr std::size_t kPiece = std::size_t(8) << 20;

std::mutex hookMutex;
std::function<void()> pieceHook;

// The copy is taken under the lock, so `setPieceHook` on another thread never races with a running
// hook.
std::function<void()> currentHook() {
    const std::lock_guard<std::mutex> lock(hookMutex);
    return pieceHook;
}

// Closes the descriptor on every return path of `copy`.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

// Copies the rest of `in` into `out`: in the kernel where it can (copy_file_range), else through
// a buffer; false with the reason.
bool pour(int in, int out, const std::atomic_bool& cancel, QString* why) {
    bool kernel = true;
    std::unique_ptr<char[]> buffer;
    const auto cannotWrite = [why](int error) {
        *why = QStringLiteral("cannot write the work copy: %1").arg(errnoText(error));
        return false;
    };
    // Read once per `pour`, so a hook set during a copy applies from the next copy on.
    const std::function<void()> hook = currentHook();
    for (;;) {
        if (hook) hook();
        if (cancel.load()) {
            *why = QStringLiteral("cancelled");
            return false;
        }
        ssize_t n = -1;
        if (kernel) {
            n = ::copy_file_range(in, nullptr, out, nullptr, kPiece, 0);
            // With null offsets the kernel advances both file offsets, so the fallback resumes
            // where the kernel stopped; `continue` runs the hook and cancel check again first.
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EPERM)) {
                kernel = false;   // (another file system, or a file system that cannot)
                continue;
            }
            // (the work copy's side: a full disk, a quota, a bound on the size of a file written)
            if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) return cannotWrite(errno);
        } else {
            if (!buffer) buffer.reset(new char[kPiece / 8]);
            n = ::read(in, buffer.get(), kPiece / 8);
            // Short writes advance `done` until the whole read chunk is out.
            for (ssize_t done = 0; n > 0 && done < n;) {
                const ssize_t w = ::write(out, buffer.get() + done, std::size_t(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) return cannotWrite(w < 0 ? errno : EIO);
                done += w;
            }
        }
        // End of input from either path: `copy_file_range` or `read` returned 0.
        if (n == 0) return true;
        if (n < 0) {
            // An interrupted call moved nothing, so the same piece is tried again.
            if (errno == EINTR) continue;
            *why = QStringLiteral("cannot copy: %1").arg(errnoText(errno));
            return false;
        }
    }
}

Identity ofStat(const struct stat& st) {
    // E.g. 2 s and 5 ns give 2000000005.
    return {true, std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::int64_t(st.st_size),
            std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

} // namespace

Identity identity(const QString& path) {
    struct stat st {};
    // An empty path or a failed `stat` gives the default, with `exists` false.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return ofStat(st);
}

Identity identity(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return {};
    return ofStat(st);
}

bool copyData(int in, int out, const std::atomic_bool& cancel, QString* why) {
    QString reason;
    // Going through a local reason lets a caller pass a null `why`.
    if (pour(in, out, cancel, &reason)) return true;
    if (why) *why = reason;
    return false;
}

void setPieceHook(std::function<void()> hook) {
    const std::lock_guard<std::mutex> lock(hookMutex);
    pieceHook = std::move(hook);
}

bool copy(const QString& from, const QString& to, const std::atomic_bool& cancel, QString* why) {
    QString reason;
    const auto fail = [&](const QString& r) {
        if (why) *why = r;
        return false;
    };
    const QByteArray target = QFile::encodeName(to);
    // `cancel` is checked again under the lock, so a copy given up meanwhile leaves the work file
    // alone.
    auto giveUp = [&](const QString& r, const QByteArray& part) {
        if (!part.isEmpty()) ::unlink(part.constData());
        if (r != QLatin1String("cancelled")) {
            const std::lock_guard<std::mutex> lock(placing());
            if (!cancel.load()) ::unlink(target.constData());   // no older work copy is left to be taken for this file
        }
        return fail(r);
    };
    Fd in;
    in.fd = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0) return giveUp(QStringLiteral("cannot open %1: %2").arg(from, errnoText(errno)), {});
    struct stat st {};
    if (::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) return giveUp(QStringLiteral("not a file: %1").arg(from), {});
    QDir().mkpath(QFileInfo(to).absolutePath());
    // `mkostemp` replaces the X's in place, so `part` holds the real name for unlink and rename.
    QByteArray part = target + ".part-XXXXXX";
    Fd out;
    out.fd = ::mkostemp(part.data(), O_CLOEXEC);
    if (out.fd < 0) return giveUp(QStringLiteral("cannot make the work copy: %1").arg(errnoText(errno)), {});
    if (!pour(in.fd, out.fd, cancel, &reason)) return giveUp(reason, part);
    struct stat written {};
    // The written size must match the source size taken at open.
    if (::fstat(out.fd, &written) != 0 || written.st_size != st.st_size)
        return giveUp(QStringLiteral("the work copy is not whole (%1 of %2 bytes)").arg(qint64(written.st_size)).arg(qint64(st.st_size)), part);
    {
        const std::lock_guard<std::mutex> lock(placing());
        // `rename` replaces the target in one step; `cancel` is read under the lock, so a copy
        // given up before this point never lands.
        if (!cancel.load() && ::rename(part.constData(), target.constData()) == 0) return true;
        if (!cancel.load()) reason = QStringLiteral("cannot replace the work copy: %1").arg(errnoText(errno));
    }
    // When given up, the reason becomes "cancelled", which keeps `giveUp` from removing the work
    // file.
    return giveUp(cancel.load() ? QStringLiteral("cancelled") : reason, part);
}

} // namespace WorkCopy
