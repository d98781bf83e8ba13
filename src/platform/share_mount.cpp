#include "platform/share_mount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

ShareMount::Probe& hook() {
    static ShareMount::Probe p;
    return p;
}

// Mount points in /proc/self/mountinfo escape blanks, tabs, new lines and backslashes as \ooo.
QString unescapeMountField(const QByteArray& field) {
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray oct = field.mid(i + 1, 3);
            bool ok = false;
            const int v = oct.toInt(&ok, 8);
            if (ok && oct.size() == 3) {
                out.append(char(v));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QString::fromUtf8(out);
}

QString canonicalFolder(const QString& path) {
    QString c = QFileInfo(path).canonicalFilePath();
    if (c.size() > 1 && c.endsWith('/')) c.chop(1);
    return c;
}

// Field 5 of a mountinfo line is the mount point; after the " - " separator come the file
// system type and the source.
bool findMount(const QString& canonical, QString* source) {
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    if (!f.open(QIODevice::ReadOnly)) return false;
    bool found = false;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() < 5) continue;
        if (unescapeMountField(parts[4]) != canonical) continue;
        found = true;   // the last entry for a path is the one on top
        if (source) {
            source->clear();
            const int sep = parts.indexOf("-");
            if (sep >= 0 && sep + 2 < parts.size()) *source = unescapeMountField(parts[sep + 2]);
        }
    }
    return found;
}

} // namespace

namespace ShareMount {

void setProbe(Probe p) { hook() = std::move(p); }

bool isMountPoint(const QString& path) {
    const QString c = canonicalFolder(path);
    if (c.isEmpty()) return false;
    if (QFile::exists(QStringLiteral("/proc/self/mountinfo"))) return findMount(c, nullptr);
    // Without the mount table: a folder on another device than its parent is a mount point.
    struct stat self {}, parent {};
    if (::stat(QFile::encodeName(c).constData(), &self) != 0) return false;
    const QString up = c == QLatin1String("/") ? c : QFileInfo(c).absolutePath();
    if (::stat(QFile::encodeName(up).constData(), &parent) != 0) return false;
    return c == QLatin1String("/") || self.st_dev != parent.st_dev;
}

QString mountSource(const QString& path) {
    const QString c = canonicalFolder(path);
    QString source;
    if (c.isEmpty() || !findMount(c, &source)) return QString();
    return source;
}

State probe(const QString& mountPoint) {
    if (hook()) return hook()(mountPoint);
    if (mountPoint.trimmed().isEmpty()) return State::NotConfigured;
    const QFileInfo fi(mountPoint);
    if (!fi.exists() || !fi.isDir()) return State::Missing;
    if (!isMountPoint(mountPoint)) return State::NotMounted;
    if (::access(QFile::encodeName(fi.absoluteFilePath()).constData(), R_OK | X_OK) != 0)
        return State::Unreadable;
    return State::Mounted;
}

} // namespace ShareMount
