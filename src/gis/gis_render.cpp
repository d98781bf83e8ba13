#include "gis/gis_render.h"

#include "gis/gis_raster.h"

#include <QFontMetricsF>
#include <QList>
#include <QPainter>
#include <QPolygonF>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace GisRender {

namespace {

// Survey colours: parcels red, points blue, then green, orange, purple, brown, magenta, teal.
const QColor kColors[] = {QColor(200, 30, 30), QColor(20, 90, 200), QColor(30, 140, 50), QColor(230, 120, 0),
                          QColor(130, 60, 170), QColor(140, 80, 40), QColor(200, 40, 150), QColor(0, 140, 150)};
constexpr int kFillAlpha = 56;

struct View {
    double cx, cy, s, hw, hh;
    double sx(double x) const { return (x - cx) * s + hw; }
    double sy(double y) const { return (cy - y) * s + hh; }
};

// The view's world points onto the device pixels of a picture of it whose first row is the view's
// device row `top`.
GisRaster::Place placeOf(const Job& job, qreal dpr, int top) {
    return GisRaster::Place{job.center.x(), job.center.y(), job.scale * dpr, job.size.width() / 2.0 * dpr, job.size.height() / 2.0 * dpr - top};
}

struct Label {
    int layer;
    int feature;
};

} // namespace

QColor layerColor(int layer) { return kColors[std::abs(layer) % int(std::size(kColors))]; }

QColor fillColorTranslucent(int layer) {
    QColor c = layerColor(layer);
    c.setAlpha(kFillAlpha);
    return c;
}

QColor fillColor(int layer) {
    const QColor c = layerColor(layer);
    auto mix = [](int v) { return (v * kFillAlpha + 255 * (255 - kFillAlpha) + 127) / 255; };
    return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
}

QColor outlineColor() { return QColor(0, 200, 255); }

QTransform worldToScreen(const QPointF& center, double scale, const QSize& size) {
    return QTransform(scale, 0, 0, -scale, size.width() / 2.0 - center.x() * scale, size.height() / 2.0 + center.y() * scale);
}

namespace {

// What the whole view needs before any band is painted: how much is in it.
struct Survey {
    std::int64_t inView = 0;
    std::vector<int> pointsInView;   // per layer
};

// This thread's ink and fill for pictures of a size, kept for its next picture of that size: new
// memory costs a page fault a page, and the pictures of a view come one after another.
struct Tools {
    GisRaster::Ink ink;
    GisRaster::Fill fill;
    Tools(int w, int h) : ink(w, h), fill(w, h) {}
};
Tools& toolsFor(const QImage& image) {
    thread_local std::unique_ptr<Tools> tools;
    if (!tools || tools->ink.width() != image.width() || tools->ink.height() != image.height())
        tools = std::make_unique<Tools>(image.width(), image.height());
    else tools->ink.clear();   // (a picture given up may have left some)
    return *tools;
}

// Paints the drawing into `image` through `p` (widget coordinates) for the rows `band` of the view,
// whose first device row is the view's row `top`. Lines and polygons' edges are inked a layer at a
// time in its colour, polygons filled as they come (GisRaster): the work follows the pixels they
// cover; points, the smallest features and the labels are the painter's.
bool paintBand(const Job& job, const Survey& survey, QPainter& p, QImage* image, int top, const QRectF& band) {
    GisRaster::Stop stop(job.cancel.get());
    p.setClipRect(band);
    if (!job.image.isNull()) {
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.setTransform(job.imageToWorld * worldToScreen(job.center, job.scale, job.size), true);
        p.drawImage(QPointF(0, 0), job.image);
        p.restore();
    }
    if (!job.model) return !stop.stopped();
    const Gis::Model& m = *job.model;
    const View v{job.center.x(), job.center.y(), job.scale, job.size.width() / 2.0, job.size.height() / 2.0};
    const double pad = 8.0 / job.scale;
    const double wx0 = job.center.x() - v.hw / job.scale - pad, wx1 = job.center.x() + v.hw / job.scale + pad;
    const double wy1 = job.center.y() - (band.top() - v.hh) / job.scale + pad;      // the band's north edge
    const double wy0 = job.center.y() - (band.bottom() - v.hh) / job.scale - pad;   // its south edge
    const bool smooth = survey.inView <= 5000;
    p.setRenderHint(QPainter::Antialiasing, smooth);
    const qreal dpr = image->devicePixelRatio();
    const GisRaster::Place at = placeOf(job, dpr, top);
    Tools& tools = toolsFor(*image);
    GisRaster::Ink& ink = tools.ink;
    ink.setPen((smooth ? 1.2 : 1.0) * dpr, smooth, kMinStep * dpr);
    GisRaster::Fill& fill = tools.fill;

    std::vector<Label> labels;
    QPolygonF dots;
    QList<QRectF> specks;
    int work = 0;
    for (std::size_t li = 0; li < m.layers.size(); ++li) {
        if (li < job.visible.size() && !job.visible[li]) continue;
        const Gis::Layer& l = m.layers[li];
        const QColor line = layerColor(int(li));
        const QPen markPen(line.darker(130), 1.0);
        const QColor fillColor = fillColorTranslucent(int(li));
        const QBrush mark(line.lighter(160));
        const bool labelPoints = l.labelField >= 0 && survey.pointsInView[li] <= kMaxPointLabels;
        dots.clear();
        specks.clear();
        const float* b = l.box.data();
        for (int f = 0, n = l.features(); f < n; ++f, b += 4) {
            if (++work % 2048 == 0 && stop.stopped()) return false;
            if (b[2] < wx0 || b[0] > wx1 || b[3] < wy0 || b[1] > wy1) continue;
            const double sw = (double(b[2]) - b[0]) * job.scale, sh = (double(b[3]) - b[1]) * job.scale;
            const std::uint32_t p0 = l.firstPart[f], p1 = l.firstPart[f + 1];
            const bool pointsOnly = l.parts[p0].shape() == Gis::Shape::Point && p1 - p0 == 1;
            if (!pointsOnly && sw < 4 && sh < 4) {
                // A few pixels: a dot or a speck of the layer's colour.
                const double x = v.sx(b[0]), y = v.sy(b[3]);
                if (sw < 1.5 && sh < 1.5) dots.append(QPointF(x + sw / 2, y + sh / 2));
                else specks.append(QRectF(x, y, std::max(sw, 1.0), std::max(sh, 1.0)));
                continue;
            }
            // The rings filled together (even-odd: holes open), their edges inked with the lines.
            // (a ring of more points than the pixels round the feature is laid on the pixels; a
            // feature whose edges cross its rows many times more than it has pixels is not filled,
            // its edges' ink covers it)
            ink.nextFeature();
            bool rings = false;
            const double round = 2 * (sw + sh) * dpr;
            fill.begin(std::int64_t(16 * std::min(sw * sh * dpr * dpr, double(image->width()) * image->height())) + (std::int64_t(1) << 16));
            for (std::uint32_t k = p0; k < p1; ++k)
                if (l.parts[k].shape() == Gis::Shape::Ring) {
                    rings = true;
                    if (!fill.ring(at, l.coords.points(l.parts[k]), l.parts[k].count(), l.parts[k].count() > round, stop)) return false;
                }
            if (rings) {
                if (!fill.paint(image, fillColor, stop)) return false;
                if (l.labelField >= 0 && sw > 16 && sh > 10) labels.push_back({int(li), f});
            }
            for (std::uint32_t k = p0; k < p1; ++k) {
                const Gis::Part& part = l.parts[k];
                if (part.shape() != Gis::Shape::Point) {
                    if (!ink.line(at, l.coords.points(part), part.count(), part.shape() == Gis::Shape::Ring, stop)) return false;
                } else {
                    const double* c = l.coords.points(part);
                    p.setPen(markPen);
                    p.setBrush(mark);
                    for (std::uint32_t i = 0; i < part.count(); ++i) {
                        const QPointF spot(v.sx(c[2 * i]), v.sy(c[2 * i + 1]));
                        if (smooth) p.drawEllipse(spot, 3.0, 3.0);
                        else p.fillRect(QRectF(spot.x() - 1.5, spot.y() - 1.5, 3, 3), line);
                    }
                    if (labelPoints) labels.push_back({int(li), f});
                }
            }
        }
        ink.layOver(image, line);
        if (!specks.isEmpty()) {
            p.setPen(Qt::NoPen);
            p.setBrush(line);
            p.drawRects(specks);
        }
        if (!dots.isEmpty()) {
            p.setPen(QPen(line, 1.0));
            p.drawPoints(dots);
        }
    }

    // Lot numbers inside their parcels, point numbers beside their points, over every layer.
    if (!labels.empty()) {
        p.setFont(job.font);
        const QFontMetricsF fm(job.font);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        for (const Label& lab : labels) {
            if (++work % 256 == 0 && stop.stopped()) return false;
            const Gis::Layer& l = m.layers[lab.layer];
            const QString text = l.label(lab.feature);
            if (text.isEmpty()) continue;
            const double tw = fm.horizontalAdvance(text), th = fm.height();
            const QRectF box = l.featureBox(lab.feature);
            if (l.hasShape(lab.feature, Gis::Shape::Ring)) {
                if (tw + 4 > box.width() * job.scale || th > box.height() * job.scale) continue;
                QPointF at;
                if (!Gis::labelPoint(l, lab.feature, &at)) continue;
                p.setPen(Qt::black);
                p.drawText(QRectF(v.sx(at.x()) - tw / 2, v.sy(at.y()) - th / 2, tw + 1, th), Qt::AlignCenter, text);
            } else {
                p.setPen(layerColor(lab.layer).darker(150));
                p.drawText(QPointF(v.sx(box.left()) + 5, v.sy(box.top()) - 4), text);
            }
        }
    }
    return !stop.stopped();
}

// Bands of a large view are painted on threads of their own.
QThreadPool& bandPool() {
    static QThreadPool pool;
    return pool;
}

// A picture of the job's view in device pixels at its ratio (1 where it gives none), filled with
// `fill`.
QImage viewPicture(const Job& job, QImage::Format format, Qt::GlobalColor fill) {
    const qreal dpr = job.dpr > 0 ? job.dpr : 1.0;
    QImage img(qMax(1, int(std::ceil(job.size.width() * dpr))), qMax(1, int(std::ceil(job.size.height() * dpr))), format);
    img.setDevicePixelRatio(dpr);
    img.fill(fill);
    return img;
}

} // namespace

bool draw(const Job& job, QImage* out) {
    QImage img = viewPicture(job, QImage::Format_ARGB32_Premultiplied, Qt::white);
    const qreal dpr = img.devicePixelRatio();
    const QSize pixels = img.size();

    Survey survey;
    if (job.model) {
        const Gis::Model& m = *job.model;
        survey.pointsInView.assign(m.layers.size(), 0);
        const double pad = 8.0 / job.scale;
        const double wx0 = job.center.x() - job.size.width() / 2.0 / job.scale - pad, wx1 = job.center.x() + job.size.width() / 2.0 / job.scale + pad;
        const double wy0 = job.center.y() - job.size.height() / 2.0 / job.scale - pad, wy1 = job.center.y() + job.size.height() / 2.0 / job.scale + pad;
        for (std::size_t li = 0; li < m.layers.size(); ++li) {
            if (li < job.visible.size() && !job.visible[li]) continue;
            const Gis::Layer& l = m.layers[li];
            const float* b = l.box.data();
            for (int f = 0, n = l.features(); f < n; ++f, b += 4)
                if (b[2] >= wx0 && b[0] <= wx1 && b[3] >= wy0 && b[1] <= wy1) {
                    ++survey.inView;
                    if (l.parts[l.firstPart[f]].shape() == Gis::Shape::Point) ++survey.pointsInView[li];
                }
        }
    }

    // A view of many features (or a large picture under it) is painted in bands, one a thread.
    const bool heavy = survey.inView > 20000 || (!job.image.isNull() && qint64(job.image.width()) * job.image.height() > 4'000'000);
    const int bands = heavy ? std::clamp(QThread::idealThreadCount(), 1, 4) : 1;
    if (bands == 1) {
        QPainter p(&img);
        const bool done = paintBand(job, survey, p, &img, 0, QRectF(QPointF(0, 0), QSizeF(job.size)));
        p.end();
        *out = img;
        return done;
    }
    bandPool().setMaxThreadCount(bands);
    const int rowsPer = (pixels.height() + bands - 1) / bands;
    std::vector<QImage> strips(static_cast<std::size_t>(bands));
    std::atomic_bool ok{true};
    auto paintStrip = [&](int i) {
        const int top = i * rowsPer, rows = std::min(rowsPer, pixels.height() - top);
        if (rows <= 0) return;
        QImage strip(pixels.width(), rows, QImage::Format_ARGB32_Premultiplied);
        strip.setDevicePixelRatio(dpr);
        strip.fill(Qt::white);
        QPainter p(&strip);
        p.translate(0, -top / dpr);
        if (!paintBand(job, survey, p, &strip, top, QRectF(0, top / dpr, job.size.width(), rows / dpr))) ok.store(false);
        p.end();
        strips[std::size_t(i)] = std::move(strip);
    };
    std::vector<QFuture<void>> running;
    for (int i = 1; i < bands; ++i) running.push_back(QtConcurrent::run(&bandPool(), paintStrip, i));
    paintStrip(0);
    for (QFuture<void>& f : running) f.waitForFinished();
    for (int i = 0; i < bands; ++i) {
        const QImage& strip = strips[std::size_t(i)];
        for (int y = 0; y < strip.height(); ++y)
            std::memcpy(img.scanLine(i * rowsPer + y), strip.constScanLine(y), std::size_t(strip.bytesPerLine()));
    }
    *out = img;
    return ok.load();
}

bool drawOutline(const Job& job, const Gis::Hit& hit, QImage* out) {
    QImage img = viewPicture(job, QImage::Format_ARGB32_Premultiplied, Qt::transparent);
    const qreal dpr = img.devicePixelRatio();
    const Gis::Layer* layer = job.model && hit.layer >= 0 && std::size_t(hit.layer) < job.model->layers.size() ? &job.model->layers[std::size_t(hit.layer)] : nullptr;
    if (!layer || hit.feature < 0 || hit.feature >= layer->features()) {
        *out = img;
        return true;
    }
    const Gis::Layer& l = *layer;
    GisRaster::Stop stop(job.cancel.get());
    // The outline is inked a pixel wide, then widened to three: a wide pen's joins and the overlaps
    // of a boundary that zigzags within a few pixels cost the painter a hundred times a thin line's
    // time, the widening a fixed few milliseconds for the view.
    constexpr double kPointRadius = 6;
    GisRaster::Ink& ink = toolsFor(img).ink;
    ink.setPen(1.0, true, kMinStep * dpr);
    const GisRaster::Place at = placeOf(job, dpr, 0);
    // A point's ring, where its middle lies within the view or so near it that the ring reaches in.
    const double reach = (kPointRadius + 2) * dpr;
    QPointF ring[32];
    for (std::uint32_t k = l.firstPart[hit.feature]; k < l.firstPart[hit.feature + 1]; ++k) {
        const Gis::Part& part = l.parts[k];
        const double* c = l.coords.points(part);
        const std::uint32_t n = part.count();
        if (part.shape() != Gis::Shape::Point) {
            if (!ink.line(at, c, n, part.shape() == Gis::Shape::Ring, stop)) return false;
            continue;
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            const double x = at.x(c[2 * i]), y = at.y(c[2 * i + 1]);
            if (stop()) return false;
            if (x < -reach || y < -reach || x > img.width() + reach || y > img.height() + reach) continue;
            for (int s = 0; s < 32; ++s)
                ring[s] = QPointF(x + kPointRadius * dpr * std::cos(s * M_PI / 16), y + kPointRadius * dpr * std::sin(s * M_PI / 16));
            if (!ink.line(ring, 32, true, stop)) return false;
        }
    }
    if (stop.stopped()) return false;
    // Widened: a pixel's coverage is the line's within a pixel of it across or down, whichever is
    // more (on a screen of more than one pixel a point, as many more): a line straddling two rows
    // comes out three pixels wide and solid, its edges soft, in the outline's colour.
    const int r = std::max(1, int(std::lround(dpr)));
    const QRect inked = ink.inked();
    const QRect area = inked.adjusted(-r - 1, -r - 1, r + 1, r + 1).intersected(img.rect());
    if (inked.isNull() || area.isEmpty()) {
        *out = img;
        return true;
    }
    const QColor color = outlineColor();
    std::vector<int> down(std::size_t(area.width()));
    for (int y = area.top(); y <= area.bottom(); ++y) {
        std::fill(down.begin(), down.end(), 0);
        for (int k = std::max(area.top(), y - r), e = std::min(area.bottom(), y + r); k <= e; ++k) {
            const std::uint8_t* row = ink.row(k) + area.left();
            for (int x = 0; x < area.width(); ++x) down[std::size_t(x)] += row[x];
        }
        const std::uint8_t* row = ink.row(y) + area.left();
        auto* to = reinterpret_cast<QRgb*>(img.scanLine(y)) + area.left();
        int across = 0;   // (a running sum over the row: the pixels from x - r to x + r)
        for (int x = 0; x < std::min(r, area.width()); ++x) across += row[x];
        for (int x = 0; x < area.width(); ++x) {
            if (x + r < area.width()) across += row[x + r];
            if (x - r - 1 >= 0) across -= row[x - r - 1];
            if (const int a = std::min(255, std::max(across, down[std::size_t(x)])); a > 0)
                to[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), a));
        }
    }
    *out = img;
    return !stop.stopped();
}

} // namespace GisRender
