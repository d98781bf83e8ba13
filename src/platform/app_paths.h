#pragma once
// The program's home folder: where the executable lives, or $VEZIZEDER_HOME when set.
// Every path returned here ends in '/' for folders.
#include <QString>
#include <QStringList>

namespace AppPaths {
QString home();                 // the home folder, with a trailing '/'
void setHome(const QString& dir); // for tests and the set-up tool; overrides everything else
QString iniPath();              // home + "limbrix.ini"
QString toolsDir();             // home + "Tools/"
QString libDir();               // home + "Lib/"
QString helpDir();              // home + "Help/"
QString linkDir();              // home + "Tools/link/" (created with mode 0700 on demand)
QString noticePath();           // home + "notice.txt"
// The work files the program writes and replaces while it runs, and deletes when it ends:
QString imageWorkFile();        // home + "Tools/imgtemp.bmp": captures, Word hand-overs, edited prints
QString gdbWorkFile();          // home + "Lib/GDBTEMP.gdb": the GDB file handed to the GIS viewer
QString gisPictureWorkFile();   // home + "Lib/GDBTEMP.jpg": the drawing laid over the GIS viewer
QStringList workFiles();        // the three above
bool ensureDir(const QString& dir, bool privateDir = false);
}
