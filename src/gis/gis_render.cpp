#include "gis/gis_render.h"

#include <QFontMetricsF>
#include <QList>
#include <QPainter>
#include <QPainterPath>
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

// The part's points on screen, leaving out those within kMinStep of the last one kept (the last
// point is always kept, so a ring closes where it should).
void toScreen(const View& v, const double* c, std::uint32_t n, QPolygonF& out) {
    out.clear();
    double lx = 0, ly = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const double x = v.sx(c[2 * i]), y = v.sy(c[2 * i + 1]);
        if (i > 0 && i + 1 < n && std::abs(x - lx) < kMinStep && std::abs(y - ly) < kMinStep) continue;
        out.append(QPointF(x, y));
        lx = x;
        ly = y;
    }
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

// Paints the drawing into `p` (widget coordinates) for the rows `band` of the view.
bool paintBand(const Job& job, const Survey& survey, QPainter& p, const QRectF& band) {
    auto cancelled = [&] { return job.cancel && job.cancel->load(std::memory_order_relaxed); };
    p.setClipRect(band);
    if (!job.image.isNull()) {
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.setTransform(job.imageToWorld * worldToScreen(job.center, job.scale, job.size), true);
        p.drawImage(QPointF(0, 0), job.image);
        p.restore();
    }
    if (!job.model) return !cancelled();
    const Gis::Model& m = *job.model;
    const View v{job.center.x(), job.center.y(), job.scale, job.size.width() / 2.0, job.size.height() / 2.0};
    const double pad = 8.0 / job.scale;
    const double wx0 = job.center.x() - v.hw / job.scale - pad, wx1 = job.center.x() + v.hw / job.scale + pad;
    const double wy1 = job.center.y() - (band.top() - v.hh) / job.scale + pad;      // the band's north edge
    const double wy0 = job.center.y() - (band.bottom() - v.hh) / job.scale - pad;   // its south edge
    const bool smooth = survey.inView <= 5000;
    p.setRenderHint(QPainter::Antialiasing, smooth);

    std::vector<Label> labels;
    QPolygonF poly;
    QPolygonF dots;
    QList<QRectF> specks;
    QPainterPath path;
    int work = 0;
    for (std::size_t li = 0; li < m.layers.size(); ++li) {
        if (li < job.visible.size() && !job.visible[li]) continue;
        const Gis::Layer& l = m.layers[li];
        const QColor line = layerColor(int(li));
        const QPen pen(line, smooth ? 1.2 : 1.0);
        const QPen markPen(line.darker(130), 1.0);
        const QBrush fill(fillColorTranslucent(int(li)));
        const QBrush mark(line.lighter(160));
        const bool labelPoints = l.labelField >= 0 && survey.pointsInView[li] <= kMaxPointLabels;
        dots.clear();
        specks.clear();
        const float* b = l.box.data();
        for (int f = 0, n = l.features(); f < n; ++f, b += 4) {
            if (++work % 2048 == 0 && cancelled()) return false;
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
            int ringCount = 0;
            for (std::uint32_t k = p0; k < p1; ++k) ringCount += l.parts[k].shape() == Gis::Shape::Ring;
            if (ringCount > 0) {
                p.setPen(pen);
                p.setBrush(fill);
                if (ringCount == 1) {
                    for (std::uint32_t k = p0; k < p1; ++k)
                        if (l.parts[k].shape() == Gis::Shape::Ring) {
                            toScreen(v, l.coords.points(l.parts[k]), l.parts[k].count(), poly);
                            p.drawPolygon(poly, Qt::OddEvenFill);
                        }
                } else {
                    path.clear();
                    path.setFillRule(Qt::OddEvenFill);
                    for (std::uint32_t k = p0; k < p1; ++k)
                        if (l.parts[k].shape() == Gis::Shape::Ring) {
                            toScreen(v, l.coords.points(l.parts[k]), l.parts[k].count(), poly);
                            path.addPolygon(poly);
                            path.closeSubpath();
                        }
                    p.drawPath(path);
                }
                if (l.labelField >= 0 && sw > 16 && sh > 10) labels.push_back({int(li), f});
            }
            for (std::uint32_t k = p0; k < p1; ++k) {
                const Gis::Part& part = l.parts[k];
                if (part.shape() == Gis::Shape::Line) {
                    p.setPen(pen);
                    toScreen(v, l.coords.points(part), part.count(), poly);
                    p.drawPolyline(poly);
                } else if (part.shape() == Gis::Shape::Point) {
                    const double* c = l.coords.points(part);
                    p.setPen(markPen);
                    p.setBrush(mark);
                    for (std::uint32_t i = 0; i < part.count(); ++i) {
                        const QPointF at(v.sx(c[2 * i]), v.sy(c[2 * i + 1]));
                        if (smooth) p.drawEllipse(at, 3.0, 3.0);
                        else p.fillRect(QRectF(at.x() - 1.5, at.y() - 1.5, 3, 3), line);
                    }
                    if (labelPoints) labels.push_back({int(li), f});
                }
            }
        }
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
            if (++work % 256 == 0 && cancelled()) return false;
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
    return !cancelled();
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
        const bool done = paintBand(job, survey, p, QRectF(QPointF(0, 0), QSizeF(job.size)));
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
        if (!paintBand(job, survey, p, QRectF(0, top / dpr, job.size.width(), rows / dpr))) ok.store(false);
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
    auto cancelled = [&] { return job.cancel && job.cancel->load(std::memory_order_relaxed); };
    // The outline is drawn a pixel wide, then widened to three: a wide pen's joins and the overlaps
    // of a boundary that zigzags within a few pixels cost the painter a hundred times a thin line's
    // time, the widening a fixed few milliseconds for the view.
    constexpr double kPointRadius = 6;
    QImage mask = viewPicture(job, QImage::Format_Alpha8, Qt::transparent);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::NoBrush);
    const View v{job.center.x(), job.center.y(), job.scale, job.size.width() / 2.0, job.size.height() / 2.0};
    // The view and a margin a point's ring reaches over: what lies beyond it shows nothing.
    constexpr double m = kPointRadius + 2;
    const double x0 = -m, y0 = -m, x1 = job.size.width() + m, y1 = job.size.height() + m;
    auto side = [&](double x, double y) { return (x < x0 ? 1 : 0) | (x > x1 ? 2 : 0) | (y < y0 ? 4 : 0) | (y > y1 ? 8 : 0); };
    QPolygonF run;   // a stretch of the outline inside the view, drawn as one line
    QRectF drawn;    // what was drawn
    auto flush = [&] {
        if (run.size() >= 2) {
            p.drawPolyline(run);
            drawn |= run.boundingRect();
        }
        run.clear();
    };
    // The segment a-b as far as it lies inside the view (Liang-Barsky); false when none of it does.
    auto clip = [&](QPointF& a, QPointF& b) {
        double t0 = 0, t1 = 1;
        const double dx = b.x() - a.x(), dy = b.y() - a.y();
        for (const auto& [q, r] : {std::pair{-dx, a.x() - x0}, std::pair{dx, x1 - a.x()}, std::pair{-dy, a.y() - y0}, std::pair{dy, y1 - a.y()}}) {
            if (q == 0) {
                if (r < 0) return false;
                continue;
            }
            const double t = r / q;
            if (q < 0) t0 = std::max(t0, t);
            else t1 = std::min(t1, t);
            if (t0 > t1) return false;
        }
        const QPointF from = a;
        a = from + QPointF(dx, dy) * t0;
        b = from + QPointF(dx, dy) * t1;
        return true;
    };
    std::int64_t work = 0;
    for (std::uint32_t k = l.firstPart[hit.feature]; k < l.firstPart[hit.feature + 1]; ++k) {
        const Gis::Part& part = l.parts[k];
        const double* c = l.coords.points(part);
        const std::uint32_t n = part.count();
        if (part.shape() == Gis::Shape::Point) {
            for (std::uint32_t i = 0; i < n; ++i) {
                const double x = v.sx(c[2 * i]), y = v.sy(c[2 * i + 1]);
                if (side(x, y) != 0) continue;
                p.drawEllipse(QPointF(x, y), kPointRadius, kPointRadius);
                drawn |= QRectF(x - kPointRadius, y - kPointRadius, 2 * kPointRadius, 2 * kPointRadius);
            }
            continue;
        }
        if (n == 0) continue;
        // A ring closes on its first point, whether the file repeats it or not.
        const bool closes = part.shape() == Gis::Shape::Ring && n > 2 && (c[0] != c[2 * (n - 1)] || c[1] != c[2 * (n - 1) + 1]);
        const std::uint32_t steps = n + (closes ? 1 : 0);
        QPointF last(v.sx(c[0]), v.sy(c[1]));
        int lastSide = side(last.x(), last.y());
        for (std::uint32_t s = 1; s < steps; ++s) {
            if (++work % 65536 == 0 && cancelled()) return false;
            const std::uint32_t i = s < n ? s : 0;
            const QPointF at(v.sx(c[2 * i]), v.sy(c[2 * i + 1]));
            if (s + 1 < steps && std::abs(at.x() - last.x()) < kMinStep && std::abs(at.y() - last.y()) < kMinStep) continue;
            const int atSide = side(at.x(), at.y());
            QPointF a = last, b = at;
            if ((lastSide & atSide) != 0 || ((lastSide | atSide) != 0 && !clip(a, b))) {
                flush();   // (wholly outside the view)
            } else {
                if (lastSide != 0) flush();   // (it comes into the view)
                if (run.isEmpty()) run << a;
                run << b;
                if (atSide != 0) flush();   // (it leaves the view)
            }
            last = at;
            lastSide = atSide;
        }
        flush();
    }
    p.end();
    if (cancelled()) return false;
    // Widened: a pixel's coverage is the line's within a pixel of it across or down, whichever is
    // more (on a screen of more than one pixel a point, as many more): a line straddling two rows
    // comes out three pixels wide and solid, its edges soft, in the outline's colour.
    const int r = std::max(1, int(std::lround(dpr)));
    const QRect area = QRect(QPoint(int(std::floor(drawn.left() * dpr)) - r - 1, int(std::floor(drawn.top() * dpr)) - r - 1),
                             QPoint(int(std::ceil(drawn.right() * dpr)) + r + 1, int(std::ceil(drawn.bottom() * dpr)) + r + 1))
                           .intersected(img.rect());
    if (drawn.isNull() || area.isEmpty()) {
        *out = img;
        return true;
    }
    const QColor color = outlineColor();
    std::vector<int> down(std::size_t(area.width()));
    for (int y = area.top(); y <= area.bottom(); ++y) {
        std::fill(down.begin(), down.end(), 0);
        for (int k = std::max(area.top(), y - r), e = std::min(area.bottom(), y + r); k <= e; ++k) {
            const uchar* row = mask.constScanLine(k) + area.left();
            for (int x = 0; x < area.width(); ++x) down[std::size_t(x)] += row[x];
        }
        const uchar* row = mask.constScanLine(y) + area.left();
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
    return !cancelled();
}

} // namespace GisRender
