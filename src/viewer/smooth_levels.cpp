#include "viewer/smooth_levels.h"

#include "platform/image_memory.h"
#include "platform/image_reduce.h"

#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Opaque 32-bit pixels [x0, x1) of row y of any format the panel keeps.
void fetchRow(const QImage& src, const std::vector<QRgb>& pal, int y, int x0, int x1, QRgb* out) {
    const uchar* s = src.constScanLine(y);
    switch (src.format()) {
    case QImage::Format_Mono:
        for (int x = x0; x < x1; ++x) out[x - x0] = pal[(s[x >> 3] >> (7 - (x & 7))) & 1];
        break;
    case QImage::Format_MonoLSB:
        for (int x = x0; x < x1; ++x) out[x - x0] = pal[(s[x >> 3] >> (x & 7)) & 1];
        break;
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
        for (int x = x0; x < x1; ++x) out[x - x0] = pal[s[x]];
        break;
    case QImage::Format_RGB888:
        for (int x = x0; x < x1; ++x) out[x - x0] = qRgb(s[3 * x], s[3 * x + 1], s[3 * x + 2]);
        break;
    default: {
        const QRgb* p = reinterpret_cast<const QRgb*>(s);
        for (int x = x0; x < x1; ++x) out[x - x0] = p[x] | 0xFF000000u;
        break;
    }
    }
}

std::vector<QRgb> paletteOf(const QImage& img) {
    std::vector<QRgb> t(256, 0xFF000000u);
    if (img.format() == QImage::Format_Grayscale8) {
        for (int v = 0; v < 256; ++v) t[size_t(v)] = qRgb(v, v, v);
    } else {
        const QList<QRgb> ct = img.colorTable();
        for (int i = 0; i < std::min<int>(256, int(ct.size())); ++i) t[size_t(i)] = ct[i] | 0xFF000000u;
        if (ct.isEmpty() && (img.format() == QImage::Format_Mono || img.format() == QImage::Format_MonoLSB))
            t[1] = qRgb(255, 255, 255);
    }
    return t;
}

// c0 + (c1 - c0) * w / 256 on each channel of two opaque pixels.
inline QRgb lerp(QRgb c0, QRgb c1, quint32 w) {
    const quint32 iw = 256 - w;
    const quint32 rb = (((c0 & 0xFF00FFu) * iw + (c1 & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
    const quint32 g = (((c0 & 0x00FF00u) * iw + (c1 & 0x00FF00u) * w) >> 8) & 0x00FF00u;
    return 0xFF000000u | rb | g;
}

// The rounded mean of `n` pixels whose channels were summed into rb (red and blue) and g.
inline QRgb meanOf(quint32 rb, quint32 g, quint32 n) {
    if (n == 4)
        return 0xFF000000u | (((rb + 0x00020002u) >> 2) & 0x00FF00FFu) | (((g + 0x00000200u) >> 2) & 0x0000FF00u);
    const quint32 r = ((rb >> 16) + n / 2) / n, b = ((rb & 0xFFFFu) + n / 2) / n, gg = ((g >> 8) + n / 2) / n;
    return qRgb(int(r), int(gg), int(b));
}

// Pixels [x0, x1) of row y of the picture halved (level 1), made from the picture's rows 2y and
// 2y + 1 as ImageReduce::halved makes them: each the rounded mean of its 2 x 2 block (of the
// pixels that exist at the right and bottom edges), channel by channel. `a` and `b` hold the
// picture's rows for formats that are not read as they stand.
void halvedRow(const QImage& src, const std::vector<QRgb>& pal, int y, int x0, int x1, QRgb* out,
               std::vector<QRgb>& a, std::vector<QRgb>& b) {
    const int w = src.width(), h = src.height();
    const int p0 = 2 * x0, p1 = std::min(w, 2 * x1);
    const bool two = 2 * y + 1 < h;
    const QRgb* ra;
    const QRgb* rb = nullptr;
    if (src.format() == QImage::Format_RGB32 || src.format() == QImage::Format_ARGB32) {
        ra = reinterpret_cast<const QRgb*>(src.constScanLine(2 * y)) + p0;
        if (two) rb = reinterpret_cast<const QRgb*>(src.constScanLine(2 * y + 1)) + p0;
    } else {
        fetchRow(src, pal, 2 * y, p0, p1, a.data());
        ra = a.data();
        if (two) {
            fetchRow(src, pal, 2 * y + 1, p0, p1, b.data());
            rb = b.data();
        }
    }
    const int n = p1 - p0;
    for (int x = x0, i = 0; x < x1; ++x, i += 2) {
        quint32 sumRB = ra[i] & 0x00FF00FFu, sumG = ra[i] & 0x0000FF00u, count = 1;
        if (i + 1 < n) {
            sumRB += ra[i + 1] & 0x00FF00FFu;
            sumG += ra[i + 1] & 0x0000FF00u;
            ++count;
        }
        if (rb) {
            sumRB += rb[i] & 0x00FF00FFu;
            sumG += rb[i] & 0x0000FF00u;
            ++count;
            if (i + 1 < n) {
                sumRB += rb[i + 1] & 0x00FF00FFu;
                sumG += rb[i + 1] & 0x0000FF00u;
                ++count;
            }
        }
        out[x - x0] = meanOf(sumRB, sumG, count);
    }
}

// Bilinear sampling of `src`, whose pixel i covers full-picture pixels [i / k, (i + 1) / k), into
// the buffer area: buffer pixel centre b + 0.5 stands over full-picture point (b + 0.5 - origin) / scale.
// With `halve`, `src` is the full picture and the level sampled (k = 1/2) is made from it row by
// row as it is read.
void sample(QImage& buf, const QRect& area, const QImage& src, double k, const QPointF& origin, double scale,
            bool halve = false) {
    const int sw = halve ? (src.width() + 1) / 2 : src.width(), sh = halve ? (src.height() + 1) / 2 : src.height();
    const int aw = area.width(), ah = area.height();
    std::vector<int> xa(static_cast<size_t>(aw)), xb(static_cast<size_t>(aw));
    std::vector<quint32> wx(static_cast<size_t>(aw));
    for (int i = 0; i < aw; ++i) {
        const double u = (area.left() + i + 0.5 - origin.x()) / scale * k - 0.5;
        const double fl = std::floor(u);
        const int x0 = int(fl);
        const quint32 w = quint32(std::lround((u - fl) * 256));
        xa[size_t(i)] = std::clamp(x0, 0, sw - 1);
        xb[size_t(i)] = std::clamp(x0 + 1, 0, sw - 1);
        wx[size_t(i)] = std::min<quint32>(w, 256);
    }
    const int sx0 = *std::min_element(xa.begin(), xa.end());
    const int sx1 = *std::max_element(xb.begin(), xb.end()) + 1;
    for (int i = 0; i < aw; ++i) {
        xa[size_t(i)] -= sx0;
        xb[size_t(i)] -= sx0;
    }
    const std::vector<QRgb> pal = paletteOf(src);
    uchar* bbits = buf.bits();
    const qsizetype bbpl = buf.bytesPerLine();

    const int bands = std::min(ah, std::max(1, QThread::idealThreadCount() * 2));
    auto band = [&](int b) {
        const int r0 = int(qint64(b) * ah / bands), r1 = int(qint64(b + 1) * ah / bands);
        const int rw = sx1 - sx0;
        std::vector<QRgb> rowA(static_cast<size_t>(rw)), rowB(static_cast<size_t>(rw)), mixA(static_cast<size_t>(aw)), mixB(static_cast<size_t>(aw));
        std::vector<QRgb> fullA, fullB;   // the picture's rows a halved row is made from
        if (halve) {
            fullA.resize(size_t(2 * rw));
            fullB.resize(size_t(2 * rw));
        }
        int haveA = -1, haveB = -1;   // source rows in rowA / rowB
        const bool direct = !halve && (src.format() == QImage::Format_RGB32 || src.format() == QImage::Format_ARGB32);
        auto horizontal = [&](int y, std::vector<QRgb>& row, int& have, std::vector<QRgb>& mix) {
            if (have == y) return;
            const QRgb* r = row.data();
            if (direct) r = reinterpret_cast<const QRgb*>(src.constScanLine(y)) + sx0;   // alpha set by lerp
            else if (halve) halvedRow(src, pal, y, sx0, sx1, row.data(), fullA, fullB);
            else fetchRow(src, pal, y, sx0, sx1, row.data());
            for (int i = 0; i < aw; ++i) mix[size_t(i)] = lerp(r[xa[size_t(i)]], r[xb[size_t(i)]], wx[size_t(i)]);
            have = y;
        };
        for (int r = r0; r < r1; ++r) {
            const double v = (area.top() + r + 0.5 - origin.y()) / scale * k - 0.5;
            const double fl = std::floor(v);
            const int y0 = std::clamp(int(fl), 0, sh - 1), y1 = std::clamp(int(fl) + 1, 0, sh - 1);
            const quint32 wy = std::min<quint32>(quint32(std::lround((v - fl) * 256)), 256);
            // keep rows already mixed: the next output row mostly needs the same two
            if (haveB == y0) {
                std::swap(rowA, rowB);
                std::swap(mixA, mixB);
                std::swap(haveA, haveB);
            }
            horizontal(y0, rowA, haveA, mixA);
            QRgb* out = reinterpret_cast<QRgb*>(bbits + (area.top() + r) * bbpl) + area.left();
            if (y1 == y0 || wy == 0) {
                std::copy(mixA.begin(), mixA.end(), out);
                continue;
            }
            horizontal(y1, rowB, haveB, mixB);
            for (int i = 0; i < aw; ++i) out[i] = lerp(mixA[size_t(i)], mixB[size_t(i)], wy);
        }
    };
    ImageReduce::parallelFor(bands, band);
}

} // namespace

SmoothLevels::SmoothLevels(std::function<void()> ready) : ready_(std::move(ready)) {
    // the level asked for first comes as a result of its own, the whole set after it
    QObject::connect(&watcher_, &QFutureWatcherBase::resultReadyAt, &watcher_, [this](int index) {
        if (building_ == 0) return;
        take(watcher_.future().resultAt(index));
    });
}

SmoothLevels::~SmoothLevels() {
    watcher_.disconnect();
    drop();
}

void SmoothLevels::take(const Built& b) {
    if (b.serial != building_) return;
    built_ = b;
    if (b.complete) building_ = 0;
    if (ready_) ready_();
}

void SmoothLevels::drop() {
    if (cancel_) *cancel_ = true;
    building_ = 0;
    // the levels of a large picture are handed back to the system on another thread
    if (!built_.levels.empty())
        QThreadPool::globalInstance()->start([old = std::move(built_.levels)]() mutable { old.clear(); });
    built_ = Built();
}

const std::vector<QImage>& SmoothLevels::levels(quint64 serial) const {
    static const std::vector<QImage> none;
    return built_.serial == serial ? built_.levels : none;
}

namespace {

// The coarsest level (picture halved k times) still at least as fine as the scale.
int levelFor(double scale) {
    int level = 0;
    while (level < 30 && std::ldexp(1.0, -(level + 1)) >= scale) ++level;
    return level;
}

} // namespace

void SmoothLevels::start(const QImage& picture, quint64 serial, int first) {
    if (cancel_) *cancel_ = true;
    cancel_ = std::make_shared<std::atomic_bool>(false);
    building_ = serial;
    built_ = Built();
    auto cancel = cancel_;
    auto held = std::make_shared<QImage>(picture);   // let go of by the build as soon as it can
    watcher_.setFuture(QtConcurrent::run([held, serial, cancel, first](QPromise<Built>& promise) {
        QImage picture = std::exchange(*held, QImage());
        if (*cancel) return;
        Built b;
        b.serial = serial;
        // down to a level that fits a thumbnail: below it no zoom of the list reaches
        QSize s = picture.size();
        std::vector<QSize> sizes;
        while (std::max(s.width(), s.height()) > 32) {
            s = QSize((s.width() + 1) / 2, (s.height() + 1) / 2);
            sizes.push_back(s);
        }
        if (sizes.empty()) return;
        b.levels.resize(sizes.size());
        // Level 1 is not kept: a zoom that needs it averages the picture's 2 x 2 blocks as it
        // paints (kept, it would take three sixteenths of a colour picture's memory again).
        if (sizes.size() >= 2) {
            ImageReduce::Options o;
            o.compact = true;
            const int k = std::clamp(first, 2, int(sizes.size()));
            // the level the view needs, straight from the picture on every free core but one (the
            // window's), is shown before the others are made on half of them
            const int cores = QThread::idealThreadCount();
            o.threads = std::clamp(ImageMemory::workersNow(), 1, std::max(1, cores - 1));
            b.levels[size_t(k - 1)] = ImageReduce::reduced(picture, picture.rect(), sizes[size_t(k - 1)], o);
            o.threads = std::clamp(ImageMemory::workersNow() / 2, 1, std::max(1, cores / 2));
            if (b.levels[size_t(k - 1)].isNull() || *cancel) return;   // too little memory: nearest stays
            promise.addResult(b);
            // the coarser ones from it, then the finer ones: level 2 from the picture, the next from it
            for (size_t i = size_t(k); i < sizes.size() && !*cancel; ++i) {
                b.levels[i] = ImageReduce::halved(b.levels[i - 1], o);
                if (b.levels[i].isNull()) break;
            }
            for (size_t i = 1; i + 1 < size_t(k) && !*cancel; ++i) {
                b.levels[i] = i == 1 ? ImageReduce::reduced(picture, picture.rect(), sizes[i], o)
                                     : ImageReduce::halved(b.levels[i - 1], o);
                if (b.levels[i].isNull()) break;
            }
        }
        picture = QImage();   // an edit waiting to change it in place has it to itself sooner
        if (*cancel) return;
        b.complete = true;
        promise.addResult(b);
    }));
}

bool SmoothLevels::ready(quint64 serial, double scale) const {
    // the picture itself, or level 1 made from it as it is painted
    if (!(scale > 0) || levelFor(scale) <= 1) return true;
    if (built_.serial != serial) return false;
    if (built_.complete) return true;
    const size_t level = size_t(std::min<int>(levelFor(scale), int(built_.levels.size())));
    return level >= 2 && !built_.levels[level - 1].isNull();
}

bool SmoothLevels::complete(quint64 serial) const { return built_.serial == serial && built_.complete; }

bool SmoothLevels::paint(QImage& buf, const QRect& area, const QImage& picture, quint64 serial,
                         const QPointF& origin, double scale, bool wait) {
    if (area.isEmpty() || picture.isNull() || !(scale > 0)) return true;
    const int level = levelFor(scale);
    if (level == 0) {
        sample(buf, area, picture, 1.0, origin, scale);
        return true;
    }
    if (level >= 2) {
        if (!ready(serial, scale)) {
            if (building_ != serial && !complete(serial)) start(picture, serial, level);
            if (!wait && built_.serial != serial) return false;
            if (wait) {
                watcher_.waitForFinished();
                const int n = watcher_.future().resultCount();
                if (n > 0) {
                    const Built b = watcher_.future().resultAt(n - 1);
                    if (b.serial == serial) {
                        built_ = b;
                        if (b.complete) building_ = 0;
                    }
                }
            }
        }
        // the level asked for, or else the kept one nearest to it (finer first)
        const std::vector<QImage>& lv = levels(serial);
        int use = -1;
        const int want = std::min<int>(level, int(lv.size()));
        for (int d = 0; d < int(lv.size()) && use < 0; ++d) {
            if (want - d >= 2 && !lv[size_t(want - d - 1)].isNull()) use = want - d;
            else if (want + d >= 2 && want + d <= int(lv.size()) && !lv[size_t(want + d - 1)].isNull()) use = want + d;
        }
        if (use >= 2) {
            sample(buf, area, lv[size_t(use - 1)], std::ldexp(1.0, -use), origin, scale);
            return true;
        }
        if (!wait && !complete(serial)) return false;
        if (lv.empty()) {   // a picture too small to have levels
            sample(buf, area, picture, 1.0, origin, scale);
            return true;
        }
    }
    sample(buf, area, picture, 0.5, origin, scale, true);
    return true;
}
