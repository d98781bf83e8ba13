#pragma once
// Reductions of scans by area averaging, straight from the picture's own format: a 1-bit page is
// counted bit by bit into grey values and never expanded to 32 bits first. Rows are shared out over
// the machine's cores. Every function may run on any thread.
//
// Formats read: Mono, MonoLSB, Indexed8, Grayscale8, RGB32, ARGB32 (alpha ignored), RGB888. Others
// are converted to RGB32 first. The result is Grayscale8 when every colour of the source is a grey
// (a 1-bit page with black and white, a grey scan), else RGB32 (RGB888 when asked for compact
// results).
#include <QImage>
#include <QSize>

#include <functional>

namespace ImageReduce {

// True for the formats the reductions (and the image panel's paint path) read as they are.
bool readsDirectly(QImage::Format f);

// True when the result of a reduction of `img` is Grayscale8.
bool isGrey(const QImage& img);

// The part `source` of `img` (clipped to the picture) averaged down to `target` pixels: target
// pixel t covers the source pixels whose column x has trunc(x * tw / sw) == t (rows likewise),
// each counted once. A target larger than the part in one direction repeats source pixels there.
// Null on too little memory.
struct Options {
    int threads = 0;        // at most this many threads at once (0: as many as the machine has)
    bool compact = false;   // colour results in three bytes a pixel (RGB888)
};
QImage reduced(const QImage& img, const QRect& source, const QSize& target, const Options& options = {});
QImage reduced(const QImage& img, const QSize& target);

// Runs job(0) .. job(count - 1), each once, on the calling thread and on the threads of the global
// pool that are free now (at most `threads` in all when above 0). The caller never waits for a job
// no thread has taken, so it may itself run on a pool thread while the pool is full.
void parallelFor(int count, const std::function<void(int)>& job, int threads = 0);

// The picture at half its size, rounded up: each pixel the rounded mean of a 2 x 2 block (of the
// pixels that exist at the right and bottom edges).
QImage halved(const QImage& img, const Options& options = {});

} // namespace ImageReduce
