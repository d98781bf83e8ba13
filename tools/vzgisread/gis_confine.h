#pragma once
// The confinement of the survey-file reader, set up first thing in the process, before any file
// is opened: the file it reads comes from anyone, and GDAL follows what a file points to (a
// reference system named by a link is fetched from the network). Once confined the reader keeps
// no descriptor but its own (0 to 3), GDAL and PROJ do not use the network, and the kernel
// refuses it every socket, every open for writing or creating, every change to a name, mode or
// time in the file system, starting a program and tracing a process. It still reads files, and
// writes to the descriptors it was handed (the answers on 1, the model on 3).
#include <QString>

namespace GisConfine {

// Confines this process; false with the reason when any of it cannot be set up (the reader then
// opens nothing).
bool apply(QString* why);

// Tries, once each, what the confinement refuses (in the folder `dir`, and a connection to
// 127.0.0.1:`port`) and a few things it allows, and says on standard output one line each:
// "<what> refused|allowed|killed|unavailable|failed: <reason>". For the tests; returns 0.
int check(const QString& dir, int port);

} // namespace GisConfine
