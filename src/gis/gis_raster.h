#pragma once
// The pixel work of a drawing, in proportion to the pixels it covers whatever the geometry: a line
// (a polygon's edge alike) is clipped to the picture, its points closer than half a pixel to the
// last one kept left out, and its segments inked a pixel column (or row) at a time into a coverage
// of the picture's own pixels, where a pixel already covered is not covered again, a segment that
// covers the same pixels as one just inked is not inked again, and a run of pixels already wholly
// covered is passed over a block at a time; a polygon's rings are filled by the even-odd rule from
// their edges clipped to the picture and laid on its pixel corners, where an edge that goes back
// over one just laid cancels it. So a line of a million vertices zigzagging within a few pixels
// costs the pixels it covers, not its million segments' lengths. Used on the painting's worker
// threads; it touches only the pixels it is given.
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>

#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

namespace GisRaster {

// World points onto a picture's device pixels: x east, y north on the ground; x right, y down on
// the picture.
struct Place {
    double cx = 0, cy = 0;   // the world point at the view's middle
    double k = 1;            // device pixels per world unit
    double ox = 0, oy = 0;   // where the view's middle lies on the picture
    double x(double wx) const { return (wx - cx) * k + ox; }
    double y(double wy) const { return (cy - wy) * k + oy; }
};

// Whether the work is to stop (the picture is no longer wanted), looked at once in so much work.
class Stop {
public:
    explicit Stop(const std::atomic_bool* flag) : flag_(flag) {}
    // Counts `work` (vertices, pixels); true once the flag is seen set.
    bool operator()(std::int64_t work = 1) {
        if ((left_ -= work) > 0) return stopped_;
        left_ = kEvery;
        stopped_ = stopped_ || (flag_ && flag_->load(std::memory_order_relaxed));
        return stopped_;
    }
    bool stopped() const { return stopped_ || (flag_ && flag_->load(std::memory_order_relaxed)); }

private:
    static constexpr std::int64_t kEvery = 1 << 14;
    const std::atomic_bool* flag_;
    std::int64_t left_ = kEvery;
    bool stopped_ = false;
};

// How much of each pixel of a picture lines cover (0 .. 255), as a painter lays them in one colour
// feature by feature: within a feature a pixel is covered as by the most any of its lines covers
// it (the feature's lines are one stroke); a feature's stroke is laid over what those before it
// covered (a boundary two parcels share is laid twice).
class Ink {
public:
    Ink(int width, int height);

    // What is inked from here on is the next feature's.
    void nextFeature();

    // Lines `width` device pixels across, smoothed (their edges' pixels covered in part) or not;
    // a point nearer than `minStep` device pixels across and down to the last one kept is left out
    // (the last point of a line never).
    void setPen(double width, bool smooth, double minStep);
    // Inks the line through the `n` world points at `c` (x and y in turn), back to the first
    // point when `closed` and the last is not it; false when stopped.
    bool line(const Place& at, const double* c, std::uint32_t n, bool closed, Stop& stop);
    // The same of points already on the picture.
    bool line(const QPointF* points, int n, bool closed, Stop& stop);

    int width() const { return w_; }
    int height() const { return h_; }
    // A row of the coverage.
    const std::uint8_t* row(int y);
    // The pixels inked since the coverage was last cleared (null when none).
    QRect inked() const;
    // Lays what is inked over `image` (ARGB32 premultiplied, of the ink's size) in the opaque
    // `color`, as a painter lays a stroke of that colour; then clears it.
    void layOver(QImage* image, QColor color);
    // Nothing inked.
    void clear();

private:
    template <bool Steep>
    bool stroke(double major0, double minor0, double major1, double minor1, bool end0, bool end1, Stop& stop);
    bool segment(double x0, double y0, double x1, double y1, Stop& stop, bool capStart = false, bool capEnd = false);
    void cover(std::size_t at, std::uint8_t v);
    void part(std::size_t at, double share);
    void counted(int x, int y);
    void fillBlocks();
    void ready();
    bool full(int level, int bx, int by) const { return left_[level][std::size_t(by) * std::size_t(bw_[level]) + std::size_t(bx)] == 0; }

    int w_, h_;
    double width_ = 1, minStep_ = 0.5;
    bool smooth_ = true;
    void merge();
    // What the features before this one covered, and what this one covers (laid over it when the
    // next begins, at the pixels listed).
    std::vector<std::uint8_t> cover_, feature_;
    std::vector<std::uint32_t> touched_;
    // Pixels not yet wholly covered, counted by blocks of 8 x 8 (level 1), and the blocks not yet
    // full by blocks of 8 x 8 of them (level 2), and of those again (level 3).
    static constexpr int kLevels = 3;
    std::vector<std::uint16_t> left_[kLevels];
    int bw_[kLevels], bh_[kLevels];
    // Segments of the feature just inked, by their ends' pixels (a cache: a later segment of the
    // same ends is not inked again), stamped with the feature's generation.
    struct Seen {
        std::uint64_t key = 0;
        std::uint32_t generation = 0;
    };
    std::vector<Seen> seen_;
    std::uint32_t generation_ = 1;
    QRect layer_;   // the pixels the features before inked
    int inking_[4] = {std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), -1, -1};   // this one's: least x, y, most x, y
    QRect inking() const;
};

// The even-odd fill of a feature's rings, as a painter fills them with a brush and no pen: what the
// rings enclose an odd number of times, sampled at each pixel's middle. The work is the rows the
// edges cross; of a feature whose edges cross more rows than `budget` (many times the pixels they
// lie over: the fill of such a feature is hidden under its edges' ink), the fill is left out.
class Fill {
public:
    Fill(int width, int height);
    // The next feature's rings may cross so many rows.
    void begin(std::int64_t budget);
    // Adds the ring through the `n` world points at `c`, closed back to its first point; false when
    // stopped. A `dense` ring (of more points than the pixels round it) has its edges laid on the
    // pixels' corners, where those that go back over one another cancel; another's edges cross the
    // rows where they lie.
    bool ring(const Place& at, const double* c, std::uint32_t n, bool dense, Stop& stop);
    // Blends what the rings added since begin() enclose into `image` (ARGB32 premultiplied, of the
    // fill's size) in `color` (its alpha as given); false when stopped (the rest is then not
    // painted).
    bool paint(QImage* image, QColor color, Stop& stop);

private:
    void edge(double x0, double y0, double x1, double y1);
    void lay(double x0, double y0, double x1, double y1);
    void crossings(double x0, double y0, double x1, double y1);
    void crossings(std::uint64_t key);
    void flip(int row, int column);
    void span(QRgb* line, int from, int to, QRgb color) const;

    int w_, h_;
    // Edges on pixel corners waiting to be laid (a cache: an edge that comes again before it is laid
    // cancels it, as the even-odd rule does).
    struct Waiting {
        std::uint64_t key = 0;
        std::uint32_t generation = 0;   // (an edge waits in the slot for this feature)
        std::uint32_t listed = 0;       // (the slot is listed for this feature)
    };
    std::vector<Waiting> waiting_;
    std::vector<std::uint32_t> used_;   // the slots of `waiting_` listed for this feature
    std::uint32_t generation_ = 1;
    bool dense_ = false;
    // The crossings, row << 32 | column, each the first pixel of its row right of an edge: listed,
    // and once they are many, flipped in a bit a pixel instead (`words_` a row), whose rows from
    // `top_` to `bottom_` hold some.
    std::vector<std::uint64_t> crossings_;
    std::vector<std::uint64_t> bits_;
    int words_ = 0, top_ = 0, bottom_ = -1;
    bool flipped_ = false;
    std::int64_t budget_ = 0, crossed_ = 0;
};

} // namespace GisRaster
