#include "platform/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {
QString& overrideHome() {
    static QString dir;
    return dir;
}
QString withSlash(QString dir) {
    if (!dir.endsWith('/')) dir += '/';
    return dir;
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
QString gdbWorkFile() { return libDir() + QStringLiteral("GDBTEMP.gdb"); }
QString gisPictureWorkFile() { return libDir() + QStringLiteral("GDBTEMP.jpg"); }
QStringList workFiles() { return {imageWorkFile(), gdbWorkFile(), gisPictureWorkFile()}; }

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
