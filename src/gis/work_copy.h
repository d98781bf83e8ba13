#pragma once
// A file copied over a work file, for a caller that copies off the window thread and may give the
// copy up at any moment (the GIS viewer's work copy of a survey file). The copy is written into a
// new file beside the work file, which takes the work file's place only when it is whole; a copy
// given up leaves nothing behind and never replaces the work file, and one that fails removes the
// work file too, so no older file is ever taken for this one. Copies over the same work file that
// overlap take its place in the order they were started, provided the caller gives up the earlier
// one before starting the next.
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

namespace WorkCopy {

// Which file stands at a path: its device and inode, size and modification time. A copy that
// takes the work file's place is a new file (another inode), and a file written again in place
// has another size or time, so a drawing read from the work copy is known for its file by this.
struct Identity {
    bool exists = false;
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, modifiedNs = 0;
    bool operator==(const Identity&) const = default;
};
// The file at `path` now (following a link); exists is false when there is none.
Identity identity(const QString& path);
// The file open as `fd`.
Identity identity(int fd);

// Copies `from` over `to`, checking `cancel` between pieces of a few megabytes. False with the
// reason when it fails or was given up (the reason is then "cancelled").
bool copy(const QString& from, const QString& to, const std::atomic_bool& cancel, QString* why = nullptr);

// Copies what is left of the file open as `in` to `out`, checking `cancel` between pieces (the
// copy above is made of these); false with the reason.
bool copyData(int in, int out, const std::atomic_bool& cancel, QString* why);

// Test seam: called on the copying thread before each piece (a test holds a copy there to act on
// it while it is under way); empty: none.
void setPieceHook(std::function<void()> hook);

} // namespace WorkCopy
