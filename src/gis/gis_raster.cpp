#include "gis/gis_raster.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace GisRaster {

namespace {

constexpr int kBlockShift = 3;   // a block holds 8 x 8 of the level below
// A pixel covered this much or more is as good as covered: a line over a block of such pixels is
// not inked there (it would add at most an eighth of the colour to a pixel of it).
constexpr std::uint8_t kSolid = 224;
constexpr int kCacheBits = 12;   // 4,096 segments or edges remembered

std::size_t slotOf(std::uint64_t key) { return std::size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - kCacheBits)); }

// The segment a-b as far as it lies in the rectangle [x0, x1] x [y0, y1] (Liang-Barsky); false when
// none of it does.
bool clip(double& ax, double& ay, double& bx, double& by, double x0, double y0, double x1, double y1) {
    double t0 = 0, t1 = 1;
    const double dx = bx - ax, dy = by - ay;
    const double q[4] = {-dx, dx, -dy, dy}, r[4] = {ax - x0, x1 - ax, ay - y0, y1 - ay};
    for (int k = 0; k < 4; ++k) {
        if (q[k] == 0) {
            if (r[k] < 0) return false;
            continue;
        }
        const double t = r[k] / q[k];
        if (q[k] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    const double fx = ax, fy = ay;
    ax = fx + dx * t0;
    ay = fy + dy * t0;
    bx = fx + dx * t1;
    by = fy + dy * t1;
    return true;
}

// `x` times `a` / 255, rounded as a painter rounds it.
inline std::uint32_t mul255(std::uint32_t x, std::uint32_t a) {
    const std::uint32_t t = x * a + 128;
    return (t + (t >> 8)) >> 8;
}

// Each channel of the pixel `x` times `a` / 255, two channels at a time, rounded as a painter does.
inline QRgb scaled(QRgb x, std::uint32_t a) {
    std::uint32_t t = (x & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return x | t;
}

// `src` (premultiplied) laid over `dst` (premultiplied).
inline QRgb over(QRgb src, QRgb dst) { return src + scaled(dst, 255 - qAlpha(src)); }

// A point of a picture (device pixels, far outside it too) as a whole number of pixels that fits
// a key, once it is clipped to a margin around the picture.
inline std::int64_t whole(double v) { return std::int64_t(std::floor(v + 0.5)); }

// floor() of a number well within an int's range, without a call.
inline int below(double v) {
    const int i = int(v);
    return i - (v < i);
}

} // namespace

// ---- lines ---------------------------------------------------------------------------------------

Ink::Ink(int width, int height) : w_(std::max(1, width)), h_(std::max(1, height)) {
    int bw = w_, bh = h_;
    for (int l = 0; l < kLevels; ++l) {
        bw = (bw + 7) >> kBlockShift;
        bh = (bh + 7) >> kBlockShift;
        bw_[l] = bw;
        bh_[l] = bh;
    }
}

// The coverage's memory, taken when the first line is inked (a picture of points alone or of
// features smaller than a few pixels takes none).
void Ink::ready() {
    if (!cover_.empty()) return;
    cover_.assign(std::size_t(w_) * std::size_t(h_), 0);
    feature_.assign(cover_.size(), 0);
    seen_.assign(std::size_t(1) << kCacheBits, Seen{});
    fillBlocks();
}

// Every block as yet empty: it has all it holds to fill (a block at the picture's right or bottom
// edge holds less).
void Ink::fillBlocks() {
    for (int l = 0; l < kLevels; ++l) {
        const int below = l == 0 ? w_ : bw_[l - 1], belowH = l == 0 ? h_ : bh_[l - 1];
        left_[l].resize(std::size_t(bw_[l]) * std::size_t(bh_[l]));
        for (int by = 0; by < bh_[l]; ++by)
            for (int bx = 0; bx < bw_[l]; ++bx)
                left_[l][std::size_t(by) * std::size_t(bw_[l]) + std::size_t(bx)] =
                    std::uint16_t(std::min(8, below - (bx << kBlockShift)) * std::min(8, belowH - (by << kBlockShift)));
    }
}

void Ink::setPen(double width, bool smooth, double minStep) {
    width_ = std::max(width, 0.5);
    smooth_ = smooth;
    minStep_ = minStep;
}

QRect Ink::inking() const { return inking_[2] < inking_[0] ? QRect() : QRect(QPoint(inking_[0], inking_[1]), QPoint(inking_[2], inking_[3])); }

QRect Ink::inked() const { return layer_.united(inking()); }

void Ink::nextFeature() {
    if (!touched_.empty() || inking_[2] >= inking_[0]) merge();
    if (++generation_ == 0) {   // (stamps of long ago could come round again)
        std::fill(seen_.begin(), seen_.end(), Seen{});
        generation_ = 1;
    }
}

// The feature's stroke laid over what the features before it covered: at the pixels it listed, or
// where it inked so many that it stopped listing them, over the rectangle it inked.
void Ink::merge() {
    auto lay = [this](std::size_t at) {
        const std::uint32_t v = feature_[at], c = cover_[at];
        feature_[at] = 0;
        const std::uint32_t laid = v + mul255(c, 255 - v);
        cover_[at] = std::uint8_t(laid);
        if (laid >= kSolid && v < kSolid && c < kSolid) counted(int(at % std::size_t(w_)), int(at / std::size_t(w_)));
    };
    if (touched_.size() < cover_.size() / 8) {
        for (const std::uint32_t at : touched_) lay(at);
    } else {
        for (int y = inking_[1]; y <= inking_[3]; ++y)
            for (int x = inking_[0]; x <= inking_[2]; ++x)
                if (const std::size_t at = std::size_t(y) * std::size_t(w_) + std::size_t(x); feature_[at] != 0) lay(at);
    }
    touched_.clear();
    layer_ |= inking();
    inking_[0] = inking_[1] = std::numeric_limits<int>::max();
    inking_[2] = inking_[3] = -1;
}

const std::uint8_t* Ink::row(int y) {
    merge();
    return cover_.data() + std::size_t(y) * std::size_t(w_);
}

// A pixel now wholly covered: counted in its block, and a block filled so in the block holding it.
void Ink::counted(int x, int y) {
    int bx = x >> kBlockShift, by = y >> kBlockShift;
    for (int l = 0; l < kLevels; ++l) {
        if (--left_[l][std::size_t(by) * std::size_t(bw_[l]) + std::size_t(bx)] > 0) return;
        bx >>= kBlockShift;
        by >>= kBlockShift;
    }
}

// (a pixel the features before covered wholly, or this one does, takes no more)
[[gnu::always_inline]] inline void Ink::cover(std::size_t at, std::uint8_t v) {
    std::uint8_t& f = feature_[at];
    if (v <= f) return;
    const std::uint8_t c = cover_[at];
    if (c == 255) return;
    if (f == 0 && touched_.size() < cover_.size() / 8) touched_.push_back(std::uint32_t(at));
    if (v >= kSolid && f < kSolid && c < kSolid) counted(int(at % std::size_t(w_)), int(at / std::size_t(w_)));
    f = v;
}

// The pixel at `at` covered by the part `share` of it (0 .. 1).
[[gnu::always_inline]] inline void Ink::part(std::size_t at, double share) {
    if (share > 0) cover(at, share >= 1 ? 255 : std::uint8_t(int(share * 255 + 0.5)));
}

// Inks the segment along its major axis, a pixel column (or row, `Steep`) at a time: at the
// column's middle (or the segment's end, within its end columns) the line covers the part of each
// pixel of the column its width takes across it. A stretch of columns whose pixels lie in a block
// already wholly covered is passed over.
template <bool Steep>
bool Ink::stroke(double major0, double minor0, double major1, double minor1, bool end0, bool end1, Stop& stop) {
    if (major0 > major1) {
        std::swap(major0, major1);
        std::swap(minor0, minor1);
        std::swap(end0, end1);
    }
    const int majorSize = Steep ? h_ : w_, minorSize = Steep ? w_ : h_;
    const double length = major1 - major0;
    const double slope = length > 0 ? (minor1 - minor0) / length : 0;
    const double half = width_ * std::sqrt(1 + slope * slope) / 2;   // across the column
    // A line a pixel wide and not smoothed takes a pixel a column, of the columns whose middle lies
    // along it, as a painter's thin line does (it looks where a rising line crosses the column's
    // middle, where a falling one enters the column); another every column it reaches.
    const bool thin = !smooth_ && width_ <= 1;
    const int first = std::max(0, below(thin ? major0 + 0.5 : major0));
    const int last = std::min(majorSize - 1, thin ? below(major1 + 0.5) - 1 : below(major1));
    if (first > last) return true;
    if (stop(last - first + 1)) return false;
    {   // (what it may ink, for the pixels to look at when the feature is laid)
        const int x0 = first, x1 = last, y0 = std::max(0, below(std::min(minor0, minor1) - half)), y1 = std::min(minorSize - 1, below(std::max(minor0, minor1) + half));
        inking_[0] = std::min(inking_[0], Steep ? y0 : x0);
        inking_[1] = std::min(inking_[1], Steep ? x0 : y0);
        inking_[2] = std::max(inking_[2], Steep ? y1 : x1);
        inking_[3] = std::max(inking_[3], Steep ? x1 : y1);
    }
    const std::size_t majorStep = Steep ? std::size_t(w_) : 1, minorStep = Steep ? 1 : std::size_t(w_);
    const double offset = thin && slope <= 0 ? 0.0 : 0.5;   // (where in a column the line is looked at)
    const double across = slope != 0 ? 1 / slope : 0;
    for (int i = first; i <= last;) {
        const bool end = i == first || i == last;
        const double at = end && !thin ? std::clamp(i + 0.5, major0, major1) : i + offset;
        const double c = minor0 + slope * (at - major0), lo = c - half, hi = c + half;
        int r0, r1;
        if (smooth_) {
            r0 = below(lo);
            r1 = below(hi);
        } else if (thin) {
            r0 = r1 = below(c);
        } else {   // (the pixels whose middle the line covers, at least the one it passes through)
            r0 = -below(0.5 - lo);   // (ceil(lo - 0.5))
            r1 = -below(0.5 - hi) - 1;
            if (r1 < r0) r0 = r1 = below(c);
        }
        const int from = std::max(r0, 0), to = std::min(r1, minorSize - 1);
        if (from > to) {
            ++i;
            continue;
        }
        const std::size_t column = std::size_t(i) * majorStep;
        if (thin) {   // (one pixel: the blocks are looked at only where it is covered already)
            const std::size_t at = column + std::size_t(from) * minorStep;
            if (feature_[at] < kSolid && cover_[at] < kSolid) {
                cover(at, 255);
                ++i;
                continue;
            }
        }
        // Within a block wholly covered: on to the column where the line leaves it (of the
        // largest such block).
        // (the pixels of the column may lie in two blocks one above the other: both full)
        auto filled = [&](int l, int shift) {
            const int b0 = from >> shift, b1 = to >> shift, bi = i >> shift;
            return b1 - b0 <= 1 && (Steep ? full(l, b0, bi) && full(l, b1, bi) : full(l, bi, b0) && full(l, bi, b1));
        };
        if (filled(0, kBlockShift)) {
            int level = 0;
            for (int l = 1, shift = 2 * kBlockShift; l < kLevels && filled(l, shift); ++l, shift += kBlockShift) level = l;
            const int shift = kBlockShift * (level + 1);
            const double ahead = double(((i >> shift) + 1) << shift), low = double((from >> shift) << shift), high = double(((to >> shift) + 1) << shift);
            double next = std::min(ahead, double(last) + 1);
            // (the first column past it where the line reaches a row outside the block, or earlier)
            if (slope > 0) {
                if (const double v = major0 - 0.5 + (high - half - minor0) * across; v < next) next = below(v);
            } else if (slope < 0) {
                if (const double v = major0 - 0.5 + (low + half - minor0) * across; v < next) next = -below(-v);
            }
            i = std::max(i + 1, int(next));
            continue;
        }
        if (!smooth_) {
            for (int r = from; r <= to; ++r) cover(column + std::size_t(r) * minorStep, 255);
            ++i;
            continue;
        }
        // The part of each pixel the line's width takes: the first and last in part, those between
        // whole; a line's end column as far as the line reaches into it.
        const double along = end && ((end0 && i == first) || (end1 && i == last)) ? std::min(major1, i + 1.0) - std::max(major0, double(i)) : 1;
        if (r0 == r1) {
            part(column + std::size_t(r0) * minorStep, (hi - lo) * along);
        } else {
            if (r0 >= from) part(column + std::size_t(r0) * minorStep, (r0 + 1 - lo) * along);
            for (int r = std::max(r0 + 1, from), e = std::min(r1 - 1, to); r <= e; ++r) part(column + std::size_t(r) * minorStep, along);
            if (r1 <= to) part(column + std::size_t(r1) * minorStep, (hi - r1) * along);
        }
        ++i;
    }
    return true;
}

bool Ink::segment(double x0, double y0, double x1, double y1, Stop& stop, bool capStart, bool capEnd) {
    // A line's ends reach half its width past its end points (as a square cap).
    if (capStart || capEnd) {
        const double dx = x1 - x0, dy = y1 - y0, length = std::hypot(dx, dy);
        if (length > 0) {
            const double ex = dx / length * width_ / 2, ey = dy / length * width_ / 2;
            if (capStart) x0 -= ex, y0 -= ey;
            if (capEnd) x1 += ex, y1 += ey;
        }
    }
    // (what lies wholly to one side of the picture is not looked at further; what reaches past it
    // is cut at a margin round it)
    const double m = width_ + 2, left = -m, top = -m, right = w_ + m, bottom = h_ + m;
    if ((x0 < left && x1 < left) || (y0 < top && y1 < top) || (x0 > right && x1 > right) || (y0 > bottom && y1 > bottom)) return !stop();
    const bool inside = x0 >= left && x1 >= left && y0 >= top && y1 >= top && x0 <= right && x1 <= right && y0 <= bottom && y1 <= bottom;
    if (!inside && !clip(x0, y0, x1, y1, left, top, right, bottom)) return !stop();
    // A segment of the same ends' pixels as one just inked covers the same pixels: it is not inked
    // again (a line that goes back and forth over the same pixels costs them once).
    int a[2] = {below(x0 + 0.5), below(y0 + 0.5)}, b[2] = {below(x1 + 0.5), below(y1 + 0.5)};
    if (a[0] > b[0] || (a[0] == b[0] && a[1] > b[1])) std::swap(a, b);
    const std::uint64_t key = (std::uint64_t(a[0] + 1024) & 0xFFFF) | (std::uint64_t(a[1] + 1024) & 0xFFFF) << 16 | (std::uint64_t(b[0] + 1024) & 0xFFFF) << 32
                              | (std::uint64_t(b[1] + 1024) & 0xFFFF) << 48;
    ready();
    Seen& s = seen_[slotOf(key)];
    if (s.generation == generation_ && s.key == key) return !stop();
    s.key = key;
    s.generation = generation_;
    return std::abs(y1 - y0) > std::abs(x1 - x0) ? stroke<true>(y0, x0, y1, x1, capStart, capEnd, stop) : stroke<false>(x0, y0, x1, y1, capStart, capEnd, stop);
}

bool Ink::line(const Place& at, const double* c, std::uint32_t n, bool closed, Stop& stop) {
    if (n == 0) return true;
    const double fx = at.x(c[0]), fy = at.y(c[1]);
    double lx = fx, ly = fy;
    if (n == 1) return segment(fx, fy, fx, fy, stop);
    bool first = true;
    for (std::uint32_t i = 1; i < n; ++i) {
        const double x = at.x(c[2 * i]), y = at.y(c[2 * i + 1]);
        if (i + 1 < n && std::abs(x - lx) < minStep_ && std::abs(y - ly) < minStep_) {
            if (stop()) return false;
            continue;
        }
        if (!segment(lx, ly, x, y, stop, !closed && first, !closed && i + 1 == n)) return false;
        first = false;
        lx = x;
        ly = y;
    }
    // A ring closes on its first point, whether the file repeats it or not.
    if (closed && n > 2 && (c[0] != c[2 * (n - 1)] || c[1] != c[2 * (n - 1) + 1])) return segment(lx, ly, fx, fy, stop);
    return true;
}

bool Ink::line(const QPointF* points, int n, bool closed, Stop& stop) {
    for (int i = 1; i < n; ++i)
        if (!segment(points[i - 1].x(), points[i - 1].y(), points[i].x(), points[i].y(), stop)) return false;
    return !closed || n < 3 || segment(points[n - 1].x(), points[n - 1].y(), points[0].x(), points[0].y(), stop);
}

void Ink::layOver(QImage* image, QColor color) {
    merge();
    uchar* const pixels = image->bits();
    const std::size_t stride = std::size_t(image->bytesPerLine());
    const QRgb solid = qPremultiply(color.rgb());
    for (int y = layer_.top(); y <= layer_.bottom() && y < image->height(); ++y) {
        const std::uint8_t* from = row(y);
        auto* to = reinterpret_cast<QRgb*>(pixels + std::size_t(y) * stride);
        for (int x = layer_.left(), e = std::min(layer_.right(), image->width() - 1); x <= e; ++x) {
            if (x + 8 <= e) {   // (eight pixels not inked at once)
                std::uint64_t eight;
                std::memcpy(&eight, from + x, 8);
                if (eight == 0) {
                    x += 7;
                    continue;
                }
            }
            const std::uint32_t a = from[x];
            if (a == 255) to[x] = solid;
            else if (a > 0) to[x] = over(scaled(solid, a), to[x]);
        }
    }
    clear();
}

void Ink::clear() {
    if (layer_.isNull() && inking_[2] < inking_[0]) return nextFeature();   // (nothing inked)
    if (touched_.size() < cover_.size() / 8) {
        for (const std::uint32_t at : touched_) feature_[at] = 0;
    } else {
        for (int y = inking_[1]; y <= inking_[3]; ++y)
            std::memset(feature_.data() + std::size_t(y) * std::size_t(w_) + inking_[0], 0, std::size_t(inking_[2] - inking_[0] + 1));
    }
    touched_.clear();
    inking_[0] = inking_[1] = std::numeric_limits<int>::max();
    inking_[2] = inking_[3] = -1;
    for (int y = layer_.top(); y <= layer_.bottom(); ++y)
        std::memset(cover_.data() + std::size_t(y) * std::size_t(w_) + layer_.left(), 0, std::size_t(layer_.width()));
    layer_ = QRect();
    fillBlocks();
    nextFeature();
}

// ---- fills ---------------------------------------------------------------------------------------

Fill::Fill(int width, int height) : w_(std::max(1, width)), h_(std::max(1, height)), waiting_(std::size_t(1) << kCacheBits), words_((w_ + 63) / 64) {}

void Fill::begin(std::int64_t budget) {
    budget_ = budget;
    crossed_ = 0;
    // (what a feature stopped midway left)
    if (!used_.empty()) {
        used_.clear();
        if (++generation_ == 0) {
            std::fill(waiting_.begin(), waiting_.end(), Waiting{});
            generation_ = 1;
        }
    }
    crossings_.clear();
    if (flipped_) {
        for (int row = top_; row <= bottom_; ++row) std::fill_n(bits_.begin() + std::ptrdiff_t(row) * words_, words_, 0);
        flipped_ = false;
    }
}

bool Fill::ring(const Place& at, const double* c, std::uint32_t n, bool dense, Stop& stop) {
    if (n < 2) return !stop();
    dense_ = dense;
    double px = at.x(c[0]), py = at.y(c[1]);
    const double fx = px, fy = py;
    for (std::uint32_t i = 1; i < n; ++i) {
        const double x = at.x(c[2 * i]), y = at.y(c[2 * i + 1]);
        edge(px, py, x, y);
        px = x;
        py = y;
        if (stop()) return false;
    }
    edge(px, py, fx, fy);   // (nothing when the ring repeats its first point)
    return true;
}

// An edge as far as it crosses the rows' middles: what lies left of the picture crosses them at its
// left edge, what lies right of it nowhere a pixel can tell.
void Fill::edge(double x0, double y0, double x1, double y1) {
    if (y0 == y1 || std::max(y0, y1) <= -1 || std::min(y0, y1) >= h_ + 1) return;
    // (its part above and below the picture's rows crosses none of them)
    {
        auto along = [&](double y) { return x0 + (x1 - x0) * (y - y0) / (y1 - y0); };
        const double top = -1, bottom = h_ + 1;
        double ax = x0, ay = y0, bx = x1, by = y1;
        if (ay < top) ax = along(ay = top);
        else if (ay > bottom) ax = along(ay = bottom);
        if (by < top) bx = along(by = top);
        else if (by > bottom) bx = along(by = bottom);
        x0 = ax, y0 = ay, x1 = bx, y1 = by;
    }
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    if (x0 >= w_) return;
    if (x1 <= 0) return lay(-1, y0, -1, y1);
    double ax = x0, ay = y0, bx = x1, by = y1;
    if (x0 < 0) {   // the part left of the picture
        ax = 0;
        ay = y0 + (y1 - y0) * (0 - x0) / (x1 - x0);
        lay(-1, y0, -1, ay);
    }
    if (x1 > w_) {
        bx = w_;
        by = y0 + (y1 - y0) * (w_ - x0) / (x1 - x0);
    }
    lay(ax, ay, bx, by);
}

// An edge within the picture (or at its left): its crossings; of a dense ring, laid between the
// pixels' corners nearest its ends, and kept until the crossings are made, unless the same edge
// comes first (it cancels).
void Fill::lay(double fx0, double fy0, double fx1, double fy1) {
    if (!dense_) return crossings(fx0, fy0, fx1, fy1);
    int x0 = int(whole(fx0)), y0 = int(whole(fy0)), x1 = int(whole(fx1)), y1 = int(whole(fy1));
    if (y0 == y1) return;   // (crosses no row's middle)
    if (std::make_pair(y0, x0) > std::make_pair(y1, x1)) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const std::uint64_t key = std::uint64_t(std::uint16_t(x0 + 1)) | std::uint64_t(std::uint16_t(y0 + 1)) << 16 | std::uint64_t(std::uint16_t(x1 + 1)) << 32
                              | std::uint64_t(std::uint16_t(y1 + 1)) << 48;
    const std::size_t slot = slotOf(key);
    Waiting& w = waiting_[slot];
    if (w.generation == generation_) {
        if (w.key == key) {
            w.generation = 0;
            return;
        }
        crossings(w.key);
    } else if (w.listed != generation_) {
        w.listed = generation_;
        used_.push_back(std::uint32_t(slot));
    }
    w.key = key;
    w.generation = generation_;
}

void Fill::crossings(std::uint64_t key) {
    crossings(int(key & 0xFFFF) - 1, int((key >> 16) & 0xFFFF) - 1, int((key >> 32) & 0xFFFF) - 1, int(key >> 48) - 1);
}

// The crossings of an edge with the rows' middles within the picture: the first pixel of each
// row whose middle lies right of it.
void Fill::crossings(double x0, double y0, double x1, double y1) {
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    // (ceil(v) is -below(-v): the edge lies within the picture's margins)
    const int j0 = std::max(0, -below(0.5 - y0)), j1 = std::min(h_, -below(0.5 - y1));
    if (j0 >= j1 || (crossed_ += j1 - j0) > budget_) return;
    const double step = (x1 - x0) / (y1 - y0);
    for (int j = j0; j < j1; ++j) {
        const int column = -below(0.5 - x0 - (j + 0.5 - y0) * step);
        if (column < w_) flip(j, std::max(0, column));
    }
}

// A crossing: listed while they are few, then a bit flipped (two at one place are none).
void Fill::flip(int row, int column) {
    if (!flipped_) {
        crossings_.push_back(std::uint64_t(row) << 32 | std::uint32_t(column));
        if (crossings_.size() < (std::size_t(1) << 16)) return;
        bits_.resize(std::size_t(words_) * std::size_t(h_));
        flipped_ = true;
        top_ = h_;
        bottom_ = -1;
        for (const std::uint64_t c : crossings_) flip(int(c >> 32), int(c & 0xFFFFFFFFu));
        crossings_.clear();
        return;
    }
    bits_[std::size_t(row) * std::size_t(words_) + std::size_t(column >> 6)] ^= std::uint64_t(1) << (column & 63);
    top_ = std::min(top_, row);
    bottom_ = std::max(bottom_, row);
}

void Fill::span(QRgb* line, int from, int to, QRgb color) const {
    // (four pixels at a time: each channel of the pixel times the colour's rest, as scaled() does)
    const __m128i rest = _mm_set1_epi16(short(255 - qAlpha(color))), half = _mm_set1_epi16(0x80), zero = _mm_setzero_si128(),
                  src = _mm_set1_epi32(int(color));
    int x = from;
    for (; x + 4 <= to; x += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), rest), half);
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), rest), half);
        lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
        hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x), _mm_add_epi32(_mm_packus_epi16(lo, hi), src));
    }
    for (; x < to; ++x) line[x] = over(color, line[x]);
}

bool Fill::paint(QImage* image, QColor color, Stop& stop) {
    for (const std::uint32_t slot : used_)
        if (waiting_[slot].generation == generation_) crossings(waiting_[slot].key);
    used_.clear();
    if (++generation_ == 0) {
        std::fill(waiting_.begin(), waiting_.end(), Waiting{});
        generation_ = 1;
    }
    const bool whole = crossed_ <= budget_;   // (else nothing is painted)
    const QRgb src = qPremultiply(color.rgba());
    const int width = std::min(w_, image->width());
    uchar* const pixels = image->bits();
    const std::size_t stride = std::size_t(image->bytesPerLine());
    bool go = !stop(std::int64_t(crossings_.size()));
    if (!flipped_) {
        if (go && whole) std::sort(crossings_.begin(), crossings_.end());
        // Row by row, what lies between a crossing and the next, every other one (even-odd).
        for (std::size_t i = 0; go && whole && i < crossings_.size();) {
            const int row = int(crossings_[i] >> 32);
            QRgb* line = row < image->height() ? reinterpret_cast<QRgb*>(pixels + std::size_t(row) * stride) : nullptr;
            bool inside = false;
            int from = 0;
            for (; i < crossings_.size() && int(crossings_[i] >> 32) == row; ++i) {
                const int column = std::min(int(crossings_[i] & 0xFFFFFFFFu), width);
                if (inside && line) span(line, from, column, src);
                inside = !inside;
                from = column;
            }
            if (inside && line) span(line, from, width, src);
            go = !stop(width / 16 + 1);
        }
        crossings_.clear();
        return go;
    }
    // The rows' bits: a pixel is inside when the crossings up to it are odd.
    for (int row = top_; row <= bottom_; ++row) {
        std::uint64_t* bits = bits_.data() + std::size_t(row) * std::size_t(words_);
        QRgb* line = go && whole && row < image->height() ? reinterpret_cast<QRgb*>(pixels + std::size_t(row) * stride) : nullptr;
        std::uint64_t carry = 0;
        for (int k = 0; k < words_; ++k) {
            std::uint64_t x = bits[k];
            bits[k] = 0;
            if (!line || (x == 0 && carry == 0)) continue;
            x ^= x << 1;
            x ^= x << 2;
            x ^= x << 4;
            x ^= x << 8;
            x ^= x << 16;
            x ^= x << 32;
            x ^= carry;
            carry = (x >> 63) ? ~std::uint64_t(0) : 0;
            while (x != 0) {   // (each run of pixels inside)
                const int start = __builtin_ctzll(x);
                const std::uint64_t rest = x >> start;
                const int run = ~rest == 0 ? 64 - start : __builtin_ctzll(~rest);
                span(line, std::min(width, k * 64 + start), std::min(width, k * 64 + start + run), src);
                if (start + run >= 64) break;
                x &= ~(((std::uint64_t(1) << run) - 1) << start);
            }
        }
        if (line) go = !stop(width / 16 + 1);
    }
    flipped_ = false;
    return go;
}

} // namespace GisRaster
