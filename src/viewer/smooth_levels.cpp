#include "viewer/smooth_levels.h"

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

// Bilinear sampling of `src`, whose pixel i covers full-picture pixels [i / k, (i + 1) / k), into
// the buffer area: buffer pixel centre b + 0.5 stands over full-picture point (b + 0.5 - origin) / scale.
void sample(QImage& buf, const QRect& area, const QImage& src, double k, const QPointF& origin, double scale) {
    const int sw = src.width(), sh = src.height();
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
        int haveA = -1, haveB = -1;   // source rows in rowA / rowB
        const bool direct = src.format() == QImage::Format_RGB32 || src.format() == QImage::Format_ARGB32;
        auto horizontal = [&](int y, std::vector<QRgb>& row, int& have, std::vector<QRgb>& mix) {
            if (have == y) return;
            const QRgb* r = row.data();
            if (direct) r = reinterpret_cast<const QRgb*>(src.constScanLine(y)) + sx0;   // alpha set by lerp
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
        ImageReduce::Options o;
        o.compact = true;
        const int k = std::clamp(first, 1, int(sizes.size()));
        // the level the view needs, straight from the picture on every core but one (the window's),
        // is shown before the others are made on half of them
        o.threads = std::max(1, QThread::idealThreadCount() - 1);
        b.levels[size_t(k - 1)] = ImageReduce::reduced(picture, picture.rect(), sizes[size_t(k - 1)], o);
        o.threads = std::max(1, QThread::idealThreadCount() / 2);
        if (b.levels[size_t(k - 1)].isNull() || *cancel) return;   // too little memory: nearest stays
        promise.addResult(b);
        // the coarser ones from it, then the finer ones from the picture
        for (size_t i = size_t(k); i < sizes.size() && !*cancel; ++i) {
            b.levels[i] = ImageReduce::halved(b.levels[i - 1], o);
            if (b.levels[i].isNull()) break;
        }
        for (size_t i = 0; i + 1 < size_t(k) && !*cancel; ++i) {
            b.levels[i] = ImageReduce::halved(i == 0 ? picture : b.levels[i - 1], o);
            if (b.levels[i].isNull()) break;
        }
        picture = QImage();   // an edit waiting to change it in place has it to itself sooner
        if (*cancel) return;
        b.complete = true;
        promise.addResult(b);
    }));
}

bool SmoothLevels::ready(quint64 serial, double scale) const {
    if (!(scale > 0) || scale > 0.5) return true;   // level 0, the picture itself
    if (built_.serial != serial) return false;
    const size_t level = size_t(std::min<int>(levelFor(scale), int(built_.levels.size())));
    return level >= 1 && !built_.levels[level - 1].isNull();
}

bool SmoothLevels::complete(quint64 serial) const { return built_.serial == serial && built_.complete; }

bool SmoothLevels::paint(QImage& buf, const QRect& area, const QImage& picture, quint64 serial,
                         const QPointF& origin, double scale, bool wait) {
    if (area.isEmpty() || picture.isNull() || !(scale > 0)) return true;
    int level = levelFor(scale);
    const QImage* src = &picture;
    if (level > 0) {
        if (built_.serial != serial || !ready(serial, scale)) {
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
        // the level asked for, or else the built one nearest to it (finer first)
        const std::vector<QImage>& lv = levels(serial);
        int use = -1;
        const int want = std::min<int>(level, int(lv.size()));
        for (int d = 0; d < int(lv.size()) && use < 0; ++d) {
            if (want - d >= 1 && !lv[size_t(want - d - 1)].isNull()) use = want - d;
            else if (want + d <= int(lv.size()) && !lv[size_t(want + d - 1)].isNull()) use = want + d;
        }
        if (use < 0) {
            if (!wait) return false;
            level = 0;
        } else {
            level = use;
            src = &lv[size_t(level - 1)];
        }
    }
    sample(buf, area, *src, std::ldexp(1.0, -level), origin, scale);
    return true;
}
