#pragma once
// Memory for whole scans. A 250-megapixel colour picture is a gigabyte: new memory costs the system
// a page fault for every 4 KB written first (a quarter of a million for such a picture, and on a
// busy or virtual machine each one costs microseconds), and handing it back takes a thread tens of
// milliseconds. So the pictures made here ask the system for large pages, come back to a small
// store when let go of, and are handed out again from there: the next page of a book reuses memory
// whose pages are already there. (A picture may have given its pages back before it comes to the
// store, as a large quarter turn does; reusing its memory then saves only the system's call.) What lies unused in the store
// for a few seconds goes back to the system, on another thread. Every function may run on any
// thread.
#include <QImage>
#include <QSize>


namespace ImageMemory {

// A new picture of `size` in `format`, its pixels not yet set (the caller writes every row).
// Pictures of several megabytes come from the store or get memory the system may back with large
// pages. Null when the memory cannot be had.
// `fresh`, when given, tells whether the memory is new (not reused from the store).
QImage allocate(const QSize& size, QImage::Format format, bool* fresh = nullptr);

// Has the system make every page of a new picture writable in one request. Meant for a picture
// that several threads are about to fill at once: on some systems their page faults, taken all
// together, hold up every other thread of the program (the window's too) for as long as they last.
void makePagesReady(QImage& image);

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
