#include "platform/hand_over.h"

#include "platform/app_paths.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A sweep that takes a hand-over the moment it is made (before its lock) makes it start again; it
// gives up after this many.
constexpr int kTries = 4;

QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `name` in the folder `dir` (not followed) is still the file open as `fd`.
bool stillNames(int dir, const char* name, int fd) {
    struct stat named {}, open {};
    return ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0 && sameFile(named, open);
}

// The file systems that cannot give a file a second name (or no more names to this one).
bool noLinks(int e) { return e == EPERM || e == EXDEV || e == EOPNOTSUPP || e == ENOSYS || e == EMLINK; }

} // namespace

namespace HandOver {

QString folder() { return AppPaths::libDir() + QStringLiteral("GDBOPEN/"); }

Held::~Held() {
    if (fd_ >= 0) ::close(fd_);
}

Held::Held(Held&& other) noexcept : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

Held& Held::operator=(Held&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void Held::discard() {
    if (fd_ < 0) return;
    const QByteArray file = QFile::encodeName(path_);
    if (stillNames(AT_FDCWD, file.constData(), fd_)) ::unlink(file.constData());
    ::rmdir(QFile::encodeName(QFileInfo(path_).absolutePath()).constData());
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

Made make(const QString& source, const QString& name, Held* out, QString* why) {
    *out = Held();
    auto fail = [why](const QString& reason) {
        if (why) *why = reason;
        return Made::Failed;
    };
    QString file = QFileInfo(name).fileName();
    if (file.isEmpty() || file == QLatin1String(".") || file == QLatin1String("..")) file = QFileInfo(source).fileName();
    const QString root = folder();
    if (!AppPaths::ensureDir(root)) return fail(QStringLiteral("%1 cannot be made").arg(root));
    const QByteArray from = QFile::encodeName(source);
    for (int attempt = 0; attempt < kTries; ++attempt) {
        // A folder of its own, so that the file keeps its name beside any other hand-over of a
        // file of the same name.
        QByteArray dir = QFile::encodeName(root) + "XXXXXX";
        if (!::mkdtemp(dir.data())) return fail(QStringLiteral("cannot make a folder in %1: %2").arg(root, errnoText(errno)));
        const QByteArray to = dir + '/' + QFile::encodeName(file);
        auto swept = [&dir] { return ::access(dir.constData(), F_OK) != 0; };   // (a sweep took the empty folder)
        Made made = Made::Linked;
        if (::link(from.constData(), to.constData()) != 0) {
            const int e = errno;
            if (!noLinks(e)) {
                ::rmdir(dir.constData());
                if (e == ENOENT && swept()) continue;
                return fail(QStringLiteral("cannot hand over %1: %2").arg(source, errnoText(e)));
            }
            const int empty = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (empty < 0) {
                const int e2 = errno;
                ::rmdir(dir.constData());
                if (e2 == ENOENT && swept()) continue;
                return fail(QStringLiteral("cannot make %1: %2").arg(QFile::decodeName(to), errnoText(e2)));
            }
            ::close(empty);
            made = Made::Empty;
        }
        // Held from here on. A sweep that took it between its making and the lock has removed it
        // (or holds it to remove it): it is made again.
        const int fd = ::open(to.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_SH | LOCK_NB) != 0 || !stillNames(AT_FDCWD, to.constData(), fd)) {
            ::close(fd);
            continue;
        }
        out->path_ = QFile::decodeName(to);
        out->fd_ = fd;
        return made;
    }
    return fail(QStringLiteral("the hand-over was taken by a sweep %1 times while it was made").arg(kTries));
}

int sweep() {
    int removed = 0;
    DIR* root = ::opendir(QFile::encodeName(folder()).constData());
    if (!root) return 0;
    const int rootFd = ::dirfd(root);
    while (const dirent* entry = ::readdir(root)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        const int sub = ::openat(rootFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) continue;   // (nothing a hand-over made)
        DIR* folder = ::fdopendir(sub);
        if (!folder) {
            ::close(sub);
            continue;
        }
        while (const dirent* f = ::readdir(folder)) {
            if (std::strcmp(f->d_name, ".") == 0 || std::strcmp(f->d_name, "..") == 0) continue;
            struct stat st {};
            if (::fstatat(sub, f->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
            const int fd = ::openat(sub, f->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            // Not held by any program (nor being made: that one holds it before it is handed on):
            // removed, provided the name is still that file.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNames(sub, f->d_name, fd) && ::unlinkat(sub, f->d_name, 0) == 0) ++removed;
            ::close(fd);
        }
        ::closedir(folder);
        ::unlinkat(rootFd, name, AT_REMOVEDIR);   // (only an empty one goes)
    }
    ::closedir(root);
    return removed;
}

} // namespace HandOver
