// Every test program keeps Qt's own settings (the file dialog's folders and history,
// QtProject.conf) in a folder of its own, removed when it ends, as it keeps every other file it
// writes: pointed there when it makes its application, before anything asks for them, and handed
// on through XDG_CONFIG_HOME to the programs it starts (the program, the GDB viewer program). The
// user's documents folder as Qt names it (the exports' first folder, which the program makes when
// it is missing) lies there too, named in that folder's user-dirs.dirs. A test program started by
// another (a child killed by design, which never removes anything) keeps its settings in the
// folder it was handed, which VZ_TEST_SETTINGS names as a test's.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

namespace {
void keepSettingsIn(const QString& folder) {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
    qputenv("VZ_TEST_SETTINGS", QFile::encodeName(folder));
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) QSettings::setPath(format, QSettings::UserScope, folder);
}

void keepQtSettingsToItself() {
    const QByteArray handed = qgetenv("VZ_TEST_SETTINGS");
    if (!handed.isEmpty() && handed == qgetenv("XDG_CONFIG_HOME") && QFileInfo(QFile::decodeName(handed)).isDir())
        return keepSettingsIn(QFile::decodeName(handed));
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vz-test-settings-XXXXXX"));
    if (!dir.isValid()) qFatal("no folder for Qt's settings: %s", qPrintable(dir.errorString()));
    QFile userDirs(dir.filePath(QStringLiteral("user-dirs.dirs")));
    if (!userDirs.open(QIODevice::WriteOnly) || userDirs.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(dir.filePath(QStringLiteral("Documents"))) + "\"\n") < 0)
        qFatal("the documents folder cannot be named: %s", qPrintable(userDirs.errorString()));
    userDirs.close();
    keepSettingsIn(dir.path());
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(keepQtSettingsToItself)
