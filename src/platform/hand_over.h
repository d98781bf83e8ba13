#pragma once
// Files handed to another program to open ("GDB 프로그램에서 열기" of the GIS viewer). A hand-over is
// a name of its own for the file, "Lib/GDBOPEN/<a folder of its own>/<the name the clerk knows the
// file by>", so it stays the file it was whatever the program that made it does next (it puts the
// next file in its work copy, it ends and removes its work files), and a program that names its
// drawing after the file it opened names it as the clerk does.
//
// A hand-over is held by a shared lock on the file. The program that makes it holds it until it has
// started the program it hands it to with the lock (Launcher::startHolding), and that program holds
// it as long as it, or a program it started with the lock, runs, however it ends (the kernel lets a
// lock go with the last descriptor). A sweep removes every hand-over no program holds any more,
// and nothing another holds: before each new hand-over, at the program's start and in its clean-up,
// by any program started from the same home. So there are never more hand-overs than programs
// holding one, and one whose program was killed goes with the next sweep.
#include <QString>

namespace HandOver {

// Home + "Lib/GDBOPEN/".
QString folder();

enum class Made {
    Linked,   // a second name of the source file (a hard link: the same file, whatever comes in the source's place)
    Empty,    // the file system has no hard links: an empty file of the name, held, for the caller to copy into
    Failed,
};

// One hand-over held by this program. Its descriptor is closed with this object: a program started
// with the lock meanwhile holds it on; one that no program took goes with the next sweep (or at
// once with discard()).
class Held {
public:
    Held() = default;
    ~Held();
    Held(Held&& other) noexcept;
    Held& operator=(Held&& other) noexcept;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    const QString& path() const { return path_; }
    int descriptor() const { return fd_; }   // the lock's (read only)
    bool isNull() const { return fd_ < 0; }
    // Removes the file and its folder (a hand-over that was not handed on after all).
    void discard();

private:
    friend Made make(const QString&, const QString&, Held*, QString*);
    QString path_;
    int fd_ = -1;
};

// Makes a hand-over of `source` under `name` (its file name is taken). Failed, with the reason, when
// the folder cannot be written or the source is gone.
Made make(const QString& source, const QString& name, Held* out, QString* why = nullptr);

// Removes the hand-overs no program holds; returns how many went.
int sweep();

} // namespace HandOver
