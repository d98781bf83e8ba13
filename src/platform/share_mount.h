#pragma once
// The document share. [public] net_drive names a folder on which the administrator mounts the
// office's file share (fstab, autofs, systemd mount). The program only looks at it: it mounts
// and unmounts nothing and holds no share account or password.
#include <QString>
#include <functional>

namespace ShareMount {

enum class State {
    NotConfigured,   // no mount point named
    Missing,         // the folder does not exist
    NotMounted,      // a plain folder: nothing is mounted on it
    Unreadable,      // mounted, but this user cannot list it
    Mounted          // mounted and readable
};

// Looks at the mount point now. Mounted is the only state in which the share counts as connected.
State probe(const QString& mountPoint);
inline bool isConnected(const QString& mountPoint) { return probe(mountPoint) == State::Mounted; }

// Whether something is mounted exactly on path (the kernel's mount table of this process).
bool isMountPoint(const QString& path);
// The source of the mount on path ("//server/share", "server:/export"), or "" when none.
QString mountSource(const QString& path);

// Test seam: while set, probe() asks the hook instead of the system.
using Probe = std::function<State(const QString& mountPoint)>;
void setProbe(Probe probe);

} // namespace ShareMount
