#include "platform/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
QString& overrideHome() {
    static QString dir;
    return dir;
}
QString withSlash(QString dir) {
    if (!dir.endsWith('/')) dir += '/';
    return dir;
}

// The pair of GDB work files this program holds: in which Lib folder (a test moves the home),
// its number, and the lock file's descriptor that holds it (closed only for another home).
struct WorkSlot {
    QString lib;
    int number = 0;
    int lockFd = -1;
    QString message, detail;   // why none could be taken, the last time one was asked for
};

std::mutex slotMutex;
WorkSlot slot;

QString slotName(int number, const char* suffix) {
    return (number == 1 ? QStringLiteral("GDBTEMP") : QStringLiteral("GDBTEMP-%1").arg(number)) + QLatin1String(suffix);
}

// The lock of the pair `n` of the Lib folder `lib`, taken: its descriptor, or -1 with errno
// (EWOULDBLOCK: a program holds it). A lock of the open file, not of the process: it goes with the
// descriptor (closed on exec, so no program started from here keeps it) and with the program,
// however that ends.
int lockPair(const QString& lib, int n) {
    const int fd = ::open(QFile::encodeName(lib + slotName(n, ".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    const int e = errno;
    ::close(fd);
    errno = e;
    return -1;
}

// The pair of this program in the present home, taken when it holds none there (under slotMutex).
int takeSlot() {
    const QString lib = AppPaths::libDir();
    if (slot.lockFd >= 0 && slot.lib == lib) return slot.number;
    if (slot.lockFd >= 0) ::close(slot.lockFd);   // the pair of a home left behind
    slot = WorkSlot();
    slot.lib = lib;
    int busy = 0;
    QString failed;
    const int tries = AppPaths::ensureDir(lib) ? AppPaths::kWorkSlots : 0;
    if (tries == 0) failed = QStringLiteral("%1 cannot be made").arg(lib);
    for (int n = 1; n <= tries; ++n) {
        const int fd = lockPair(lib, n);
        if (fd >= 0) {
            slot.number = n;
            slot.lockFd = fd;
            return n;
        }
        // (one another program holds, or a lock file another user made: the next may do)
        const int e = errno;
        if (e == EWOULDBLOCK) ++busy;
        else failed = QStringLiteral("%1: %2").arg(lib + slotName(n, ".lock"), QString::fromLocal8Bit(std::strerror(e)));
    }
    if (busy == AppPaths::kWorkSlots) {
        slot.message = QStringLiteral("같은 폴더의 프로그램이 이미 %1개 실행 중이어서 GDB파일을 보여 줄 작업 파일이 없습니다! "
                                      "다른 프로그램을 닫고 다시 여십시오.").arg(busy);
        slot.detail = QStringLiteral("every work slot of %1 is held").arg(lib);
    } else {
        slot.message = QStringLiteral("GDB파일을 보여 줄 작업 파일을 만들 수 없습니다! Lib 폴더에 쓸 수 있는지 확인하십시오.");
        slot.detail = failed;
    }
    return 0;
}

// The number of the pair a file of the Lib folder belongs to ("GDBTEMP.gdb", "GDBTEMP-2.jpg",
// "GDBTEMP-3.gdb.part-x1Y2z3"), 0 for a file of none.
int slotOf(const QString& file) {
    static const QRegularExpression name(QStringLiteral(R"(^GDBTEMP(?:-([2-9]|[1-9]\d+))?\.(?:gdb(?:\.part-.+)?|jpg)$)"));
    const QRegularExpressionMatch m = name.match(file);
    if (!m.hasMatch()) return 0;
    const int n = m.captured(1).isEmpty() ? 1 : m.captured(1).toInt();
    return n <= AppPaths::kWorkSlots ? n : 0;
}

QString slotFile(const char* suffix, bool take) {
    const std::lock_guard<std::mutex> lock(slotMutex);
    const int n = take ? takeSlot() : slot.lockFd >= 0 && slot.lib == AppPaths::libDir() ? slot.number : 0;
    return n > 0 ? slot.lib + slotName(n, suffix) : QString();
}
} // namespace

namespace AppPaths {

QString home() {
    if (!overrideHome().isEmpty()) return overrideHome();
    const QByteArray env = qgetenv("VEZIZEDER_HOME");
    if (!env.isEmpty()) return withSlash(QDir(QString::fromLocal8Bit(env)).absolutePath());
    if (QCoreApplication::instance())
        return withSlash(QCoreApplication::applicationDirPath());
    return withSlash(QDir::currentPath());
}

void setHome(const QString& dir) {
    overrideHome() = dir.isEmpty() ? QString() : withSlash(QDir(dir).absolutePath());
}

QString iniPath() { return home() + QStringLiteral("limbrix.ini"); }
QString toolsDir() { return home() + QStringLiteral("Tools/"); }
QString libDir() { return home() + QStringLiteral("Lib/"); }
QString helpDir() { return home() + QStringLiteral("Help/"); }
QString noticePath() { return home() + QStringLiteral("notice.txt"); }
QString imageWorkFile() { return toolsDir() + QStringLiteral("imgtemp.bmp"); }
QString gdbWorkFile() { return slotFile(".gdb", true); }
QString gisPictureWorkFile() { return slotFile(".jpg", true); }
QString heldGdbWorkFile() { return slotFile(".gdb", false); }
QString heldGisPictureWorkFile() { return slotFile(".jpg", false); }

QString workSlotMessage(QString* detail) {
    const std::lock_guard<std::mutex> lock(slotMutex);
    if (slot.lib != libDir()) takeSlot();   // (asked before any work file was)
    if (slot.lockFd >= 0) return QString();
    if (detail) *detail = slot.detail;
    return slot.message;
}

QStringList workFiles() {
    QStringList files{imageWorkFile()};
    for (const QString& f : {heldGdbWorkFile(), heldGisPictureWorkFile()})
        if (!f.isEmpty()) files << f;
    return files;
}

int sweepWorkFiles() {
    const std::lock_guard<std::mutex> lock(slotMutex);
    const QString lib = libDir();
    QMap<int, QStringList> left;   // the pair's files, by its number
    for (const QString& f : QDir(lib).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (const int n = slotOf(f); n > 0 && !(slot.lockFd >= 0 && slot.lib == lib && slot.number == n)) left[n] << f;
    int removed = 0;
    for (auto it = left.cbegin(); it != left.cend(); ++it) {
        // Held here while its files go (a program taking it meanwhile takes another); a pair a
        // program holds cannot be locked, and is left.
        const int fd = lockPair(lib, it.key());
        if (fd < 0) continue;
        for (const QString& f : it.value())
            if (::unlink(QFile::encodeName(lib + f).constData()) == 0) ++removed;
        ::close(fd);
    }
    return removed;
}

QString linkDir() {
    const QString dir = toolsDir() + QStringLiteral("link/");
    ensureDir(dir, true);
    return dir;
}

bool ensureDir(const QString& dir, bool privateDir) {
    QDir d(dir);
    if (!d.exists() && !QDir().mkpath(dir)) return false;
    if (privateDir)
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

} // namespace AppPaths
