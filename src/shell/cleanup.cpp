#include "shell/cleanup.h"

#include "platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Cleanup {

int ClearTempFolder(const QString& folder) {
    int removed = 0;
    const QDir dir(folder);
    if (!dir.exists()) return 0;
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : entries) {
        if (!fi.fileName().startsWith(QLatin1String(kTempPrefix)) || fi.isSymLink()) continue;
        if (fi.isDir()) {
            removed += ClearTempFolder(fi.absoluteFilePath());
            QDir().rmdir(fi.absoluteFilePath()); // only when empty
        } else if (fi.isFile() && fi.isWritable()) {
            if (QFile::remove(fi.absoluteFilePath())) ++removed;
        }
    }
    return removed;
}

void removeLinkAndWorkFiles() {
    const QString link = AppPaths::toolsDir() + QStringLiteral("link/");
    for (const char* name : {"LumoLink01.jpg", "LumoLink01.jgw", "LumoLink01.txt", "LumoLink01.mvba", "cadlinkscrip.scr"})
        QFile::remove(link + QLatin1String(name));
    QFile::remove(AppPaths::toolsDir() + QStringLiteral("imgtemp.bmp"));
    for (const char* name : {"temp.jpg", "TifTem.bmp", "TifTem.jpg"})
        QFile::remove(AppPaths::libDir() + QLatin1String(name));
    // Exports of earlier versions were written here (user lists among them); they now go where
    // the user chooses, and nothing of them stays in the program's folders.
    QDir(AppPaths::toolsDir() + QStringLiteral("export")).removeRecursively();
}

} // namespace Cleanup
