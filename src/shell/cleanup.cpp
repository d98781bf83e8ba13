#include "shell/cleanup.h"

#include "platform/app_paths.h"
#include "platform/hand_over.h"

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
    // A copy over the GDB work file that was given up while its source did not answer, and that
    // the program did not outlive, left its part behind. Only the parts of this program's own work
    // file: those of a program beside it (its own name) may be a copy under way. (A part of this
    // name that this program did not make was left by one that held the name before it and ended.)
    if (const QString own = AppPaths::heldGdbWorkFile(); !own.isEmpty()) {
        const QFileInfo gdb(own);
        for (const QFileInfo& fi : QDir(gdb.absolutePath()).entryInfoList({gdb.fileName() + QStringLiteral(".part-*")}, QDir::Files))
            if (QFile::remove(fi.absoluteFilePath())) ++removed;
    }
    // What programs that have ended left: the files handed to GDB programs (those still running
    // hold theirs, whichever program from this home started them), and the work files of a program
    // killed beside this one.
    removed += removeLeftWorkFiles();
    // Exports of earlier versions were written here (user lists among them); they now go where
    // the user chooses, and nothing of them stays in the program's folders.
    QDir(AppPaths::toolsDir() + QStringLiteral("export")).removeRecursively();
    return removed;
}

int removeLeftWorkFiles() { return HandOver::sweep() + AppPaths::sweepWorkFiles(); }

} // namespace Cleanup
