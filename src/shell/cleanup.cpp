#include "shell/cleanup.h"

#include "platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Cleanup {

int removeLinkAndWorkFiles() {
    int removed = 0;
    // The link folder holds only what the CAD and MicroStation links wrote into it.
    const QDir link(AppPaths::toolsDir() + QStringLiteral("link/"));
    for (const QFileInfo& fi : link.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (QFile::remove(fi.absoluteFilePath())) ++removed;
    for (const QString& f : AppPaths::workFiles())
        if (QFileInfo(f).isFile() && QFile::remove(f)) ++removed;
    // Exports of earlier versions were written here (user lists among them); they now go where
    // the user chooses, and nothing of them stays in the program's folders.
    QDir(AppPaths::toolsDir() + QStringLiteral("export")).removeRecursively();
    return removed;
}

} // namespace Cleanup
