#pragma once
// Memory for whole scans. A 250-megapixel colour picture is a gigabyte: new memory costs the system
// a page fault for every 4 KB written first (a quarter of a million for such a picture, and on a
// busy or virtual machine each one costs microseconds), and handing it back takes a thread tens of
// milliseconds. So the pictures made here ask the system for large pages, come back to a small
// store when let go of, and are handed out again from there: the next page of a book reuses memory
// whose pages are already there. (A picture may have given its pages back before it comes to the
// store, as a large quarter turn does; reusing its memory then saves only the system's call.) The
// window's own pieces of a picture of a megabyte and more (the view kept for panning, the quick
// pictures of an edit, the screen buffer) come from a second, smaller store beside it, so the
// window thread seldom pays for new pages. What lies unused in either store for a few seconds goes
// back to the system, on another thread. Every function may run on any thread.
#include <QImage>
#include <QSize>

#include <memory>

namespace ImageMemory {

// A new picture of `size` in `format`, its pixels not yet set (the caller writes every row).
// Pictures of a megabyte and more come from the stores or get memory the system may back with
// large pages. Null when the memory cannot be had.
// `fresh`, when given, tells whether the memory is new (not reused from the store).
QImage allocate(const QSize& size, QImage::Format format, bool* fresh = nullptr);

// Has the system give every page of a new picture (of 8 MB and more) before it is filled, in pieces
// of a few megabytes on the cores that are free now. Meant for a picture that several threads are
// about to fill at once: on some systems their page faults, taken all together, hold up every
// other thread of the program (the window's too) for as long as they last.
void makePagesReady(QImage& image);

// Cores of the machine that no thread wants at this moment (the caller's own core counted as
// free): the cores less the threads the system reports running or ready to run now. 0 when every
// core is taken, as on a machine busy with other work.
int idleCores();
// Threads worth giving a large piece of work now: the caller and the cores no other thread wants
// (all of them on an idle machine, the caller alone on a busy one, where more would only take
// cores from the window and the other programs and wait for them).
int workersNow();
// Makes idleCores() answer `n` from now on instead of asking the system (-1: ask it again), for a
// run that must not depend on what else the machine does.
void setIdleCores(int n);

// The pages of a new picture made ready a little ahead of the one thread that fills it from its
// first byte to its last (a decode writing row after row), by a few threads beside it: the system
// clears each new page before it is written, which on some machines costs as much as the decode
// itself, and done here it no longer holds up the writer. The helpers keep at most a few tens of
// megabytes ahead of it, so they take the cores only as the writer needs the pages; a writer that
// catches up faults its pages in itself. Memory whose pages are already there costs the helpers
// next to nothing.
class PagesAhead {
public:
    PagesAhead() = default;
    ~PagesAhead();   // finish()
    PagesAhead(const PagesAhead&) = delete;
    PagesAhead& operator=(const PagesAhead&) = delete;
    // Starts up to `helpers` threads of the global pool on `image` (none for a picture below 8 MB,
    // or when the pool has no thread free).
    void start(QImage& image, int helpers);
    // The writer has written everything before `to`.
    void reached(const uchar* to);
    // Stops the helpers and waits for them (before the picture is let go of).
    void finish();
    int helpers() const { return started_; }

private:
    struct State;
    std::shared_ptr<State> state_;
    int started_ = 0;
};

// Gives the whole pages within [from, to) of a picture back to the system: they read as zeros
// after, and count again only once written.
void givePagesBack(const uchar* from, const uchar* to);

// Lets go of `image` on a thread of the global pool when it is large and this is its last holder
// (small pictures are let go of here and now).
void releaseElsewhere(QImage image);

// Bytes the store holds for reuse (not in any picture).
qint64 storedBytes();
// Gives everything the store holds back to the system now.
void trim();

} // namespace ImageMemory
