#pragma once
// Reduced levels of the image panel's picture for smooth painting below 100 %: level k is the
// picture halved k times (area averages; a 1-bit page becomes grey without passing through 32 bits,
// a colour one is kept in three bytes a pixel). Levels 2 and coarser are built once per picture on
// other threads and kept across zoom changes and panning; a zoom then only samples the nearest
// finer level (bilinear), over the painted area alone, its rows shared out over the cores. Level 1
// (zooms above 25 %) is not kept: the rows it needs are made from the picture's 2 x 2 blocks as
// they are painted, the same pixels a kept level would hold, so it costs no memory and no wait.
// The level the zoom asked for when the build started is made first, straight from the picture on
// every core but one, and shown at once; the others follow on half the cores. The window keeps a
// core to paint on; on a busy machine the build takes only the cores that are free (one at least).
#include <QFutureWatcher>
#include <QImage>
#include <QPointF>
#include <QRect>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class SmoothLevels {
public:
    // `ready` runs on the owner's thread when a build in the background has finished.
    explicit SmoothLevels(std::function<void()> ready);
    ~SmoothLevels();

    // Paints the buffer area `area` with `picture` (full size) reduced smoothly to `scale` (< 1),
    // the picture's top-left corner at `origin`. Returns false when the needed level is still
    // being built (the build is started when none runs); with `wait` it waits for it instead.
    // `serial` names the picture: another serial drops the levels of the former one.
    bool paint(QImage& buf, const QRect& area, const QImage& picture, quint64 serial, const QPointF& origin,
               double scale, bool wait);

    // True when a paint at `scale` would not have to wait for levels still to be built.
    bool ready(quint64 serial, double scale) const;
    // True when every level of `serial` is built.
    bool complete(quint64 serial) const;

    // The levels of `serial` (level 1 first, and always null: it is made as it is painted; a level
    // still being built is null); empty before the first of them is there.
    const std::vector<QImage>& levels(quint64 serial) const;
    // Stops a running build and lets go of the levels (on another thread).
    void drop();
    // The running (or last) build: it reads the picture until it has finished.
    QFuture<void> build() const { return QFuture<void>(watcher_.future()); }

private:
    struct Built {
        quint64 serial = 0;
        std::vector<QImage> levels;
        bool complete = false;
    };
    void start(const QImage& picture, quint64 serial, int first);
    void take(const Built& b);

    std::function<void()> ready_;
    Built built_;
    quint64 building_ = 0;   // serial of the running build, 0 when none runs
    std::shared_ptr<std::atomic_bool> cancel_;
    QFutureWatcher<Built> watcher_;
};
