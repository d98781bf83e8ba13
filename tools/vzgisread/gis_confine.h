#pragma once
// The confinement of the survey-file reader, set up first thing in the process, whoever starts it
// (the viewer, or someone by hand), before any file is opened: the file it reads comes from anyone,
// and a file library that goes wrong in it (a reference system naming a file to read, a fault in
// its memory) must reach nothing beyond the reader.
//
// In this order, each fails closed (the reader then opens nothing):
// - its folder: "/", so that a library looking for a path as a relative one first (GDAL's
//   GeoPackage reader does) finds nothing planted where the reader was started from (a file named
//   relative to that folder, in every mode, is named from it: wholePath);
// - the terminal: a session of its own, without a controlling terminal (one that leads its process
//   group, as a command a shell starts does, gives its terminal up instead): /dev/tty names none;
// - capabilities: none, also when the program runs as root: the bounding set emptied, the ambient
//   set cleared, the securebits locked so that root gains none back, the rest dropped;
// - descriptors: none but its own (0 to 3), and at most GisReadProcess::kDescriptorLimit (512)
//   open, soft and hard alike, as the viewer sets them (a lower limit it was started with stays);
// - libraries: GDAL and PROJ do not use the network, and every file PROJ opens (a grid, an init
//   file) lies beneath PROJ's own data folder (gis_proj_files.cpp): a grid a file's reference
//   system names by a path elsewhere is never opened, whatever the kernel;
// - Landlock, where the kernel has it: nothing written through the file system anywhere, no TCP
//   connection or listener (from its ABI 4), no signal to a process outside the reader nor an
//   abstract socket of one (from its ABI 6; before it the filter holds signals to the reader alone
//   and refuses every socket); and, once the file is known, reads only beneath the system's library
//   folders (/usr/lib*, /usr/local/lib, /lib*), GDAL's and PROJ's data (GDAL_DATA, PROJ_DATA,
//   PROJ_LIB or the folders they were built with), /sys/devices/system/cpu, /etc/ld.so.cache, and
//   of the one file itself (a rule on the file, never its folder: beside the work copy lie the
//   program's database and settings). Not /usr or /etc as a whole, the user's home, /proc,
//   ~/.local/share/proj;
// - a system-call filter (seccomp), an allow list of the calls the reader makes to read a survey
//   file and answer, every other call refused: opens for reading only, writes only to what it was
//   handed (answers on 1, messages on 2, the model on 3), threads but no process (and once its own
//   are started, no more threads and no more filters: refuseNewThreadsAndFilters), signals to
//   itself alone (also none through a descriptor's owner), its own limits alone; no socket, nothing
//   made, removed or changed in the file system, no program started, no namespace or mount, no
//   System V or POSIX IPC, no key, no file watch, no performance counter, no BPF, userfaultfd or
//   io_uring, no tracing, no terminal ioctl, no new session or process group, no change to its
//   death signal or to another process's scheduling or priority, no shared anonymous memory
//   (outside the bound on its data), no clock of another process, no lock with priority
//   inheritance, no futex requeue or wake-op on a word it may share with another process (nor the
//   futex calls of newer kernels); a call of another architecture ends the reader. On x86_64
//   kernels from 6.14 the calls of the kernel's own probes in user space (335 and 336) pass every
//   filter: made from no probe, they end the reader (SIGILL) or answer ENXIO.
// On a kernel without Landlock every layer but the limit on reads holds: the reader may then read
// whatever the user it runs as may read, /proc of that user's processes (their environment, and
// their memory where the kernel lets the user trace them) included, and through /proc and /dev the
// pipes and terminals they have open (a read takes their waiting input).
// It still reads, and writes to the descriptors it was handed (the answers on 1, the model on 3).
#include <QString>

namespace GisConfine {

// The descriptor of the memory file the model is written to (the viewer hands it over).
constexpr int kModelFd = 3;

// Confines this process but its reads. False with the reason when any of it cannot be set up.
bool apply(QString* why);

// `file` named from the folder the reader was started from, where it is relative (apply() left
// that folder for "/"); as it is where it is absolute, or where the reader had no folder.
QString wholePath(const QString& file);

// Confines the reads of a process confined by apply() to the one file `file` (and the libraries'
// own), before anything opens it. False with the reason: `*refused` then says whether the file itself was refused (not
// found, or not a regular file: a named pipe is refused without waiting on it) rather than the
// confinement.
bool confineReads(const QString& file, QString* why, bool* refused);

// Refuses, to every thread of the process, any new thread and any new system-call filter from now
// on (the filter of apply() allows both). False with the reason when it cannot be.
bool refuseNewThreadsAndFilters(QString* why);

// How Landlock holds: "holds: ABI n", or "unavailable: <reason>" on a kernel without it.
QString landlockState();

// For the tests: confined as a reader of DIR/present, tries what the confinement refuses (in the
// folder `dir`, a connection to 127.0.0.1:`port`, a signal to the process `victim`) and a few
// things it allows, and says on standard output one line each:
// "<what> refused|allowed|none|held: ...|failed: <reason>", first "landlock <landlockState()>".
// With `attempt` only that one (an attempt of another architecture ends the process).
int check(const QString& dir, int port, const QString& attempt, int victim);

} // namespace GisConfine
