#pragma once
// Memory for whole scans. A 250-megapixel colour picture is a gigabyte: made page by page it costs
// a quarter of a million page faults, and handing it back to the system takes a thread tens of
// milliseconds. Pictures made here ask the system for large pages, and pictures let go of here are
// freed on another thread. Every function may run on any thread.
#include <QImage>
#include <QSize>

namespace ImageMemory {

// A new picture of `size` in `format`, its pixels not yet set (the caller writes every row).
// Pictures of several megabytes get memory the system may back with large pages. Null when the
// memory cannot be had.
QImage allocate(const QSize& size, QImage::Format format);

// Lets go of `image` on a thread of the global pool when it is large and this is its last holder
// (small pictures are let go of here and now).
void releaseElsewhere(QImage image);

} // namespace ImageMemory
