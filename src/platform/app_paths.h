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

// The GDB file handed to the GIS viewer and the drawing laid over it are this program's own, so
// that two programs started from one home never draw, replace or remove each other's: the first
// program takes "Lib/GDBTEMP.gdb" and "Lib/GDBTEMP.jpg"; one started beside it while it runs takes
// "Lib/GDBTEMP-2.gdb" and "Lib/GDBTEMP-2.jpg", and so on, up to kWorkSlots programs. A program
// holds its pair by a lock on the lock file beside them ("Lib/GDBTEMP.lock", "Lib/GDBTEMP-2.lock",
// ...), which the kernel lets go when the program ends, however it ends; the lock files stay (one
// removed could be locked anew by two programs at once). The pair is taken on first use and kept
// while the program runs. "" when none can be taken: the Lib folder cannot be written, or every
// pair is held (workSlotMessage() says which, for the clerk).
constexpr int kWorkSlots = 9;
QString gdbWorkFile();          // this program's "Lib/GDBTEMP[-n].gdb"
QString gisPictureWorkFile();   // this program's "Lib/GDBTEMP[-n].jpg"
// Why the last try found no pair of its own, as the clerk reads it ("" when it holds one);
// `detail` gets the system's reason.
QString workSlotMessage(QString* detail = nullptr);
// The GDB work file and drawing of the pair this program holds, without taking one ("" when it
// holds none): what its clean-up may remove.
QString heldGdbWorkFile();
QString heldGisPictureWorkFile();
// The work files this program made and may remove: the picture above and, when it holds a pair,
// its GDB work file and drawing (never another program's).
QStringList workFiles();
// Removes the GDB work files (work copy, its copies' parts, drawing) of each pair no program holds:
// those of a program that ended without its clean-up (killed), which would otherwise stay until a
// program takes that pair again. A pair another program holds is left alone, and so is this
// program's own; while one is swept it is held, so no program starting then takes it. Returns how
// many files went.
int sweepWorkFiles();
bool ensureDir(const QString& dir, bool privateDir = false);
}
