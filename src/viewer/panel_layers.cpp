/*
 * Paints the image panel's overlay layers through a LayerPaintContext: the rubber band and its
 * eight handles, stamp pictures, magnifier lenses and parcel markers. Each paint turns the layer's
 * location into buffer pixels with ctx.toBuffer, while the band's hit test maps the location to
 * view pixels itself with origin + location * scale. The band and its child share one rectangle,
 * because every band resize is passed on to the child. The magnifier reads the pixels already in
 * ctx.buffer and paints its enlarged copy back through ctx.painter.
 */
#include "viewer/panel_layers.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

// ---- rubber band ---------------------------------------------------------------------------

RubberBandLayer::RubberBandLayer() {
    setVisible(false);
    setTakesMouse(false);
}

void RubberBandLayer::setChild(PanelLayer* layer) {
    child_ = layer;
    // Uses the base setLocation so the child's rectangle is not written back onto the child. A
    // null child leaves the band's old rectangle in place.
    if (layer) PanelLayer::setLocation(layer->location());
}

void RubberBandLayer::setLocation(const QRectF& r) {
    // normalized() swaps reversed corners, so a drag past the opposite edge still gives a valid
    // box: (10,10)-(5,12) becomes left 5, top 10, 5 x 2.
    QRectF n = r.normalized();
    // A size below kMinSize is raised while the top-left corner stays put.
    if (n.width() < kMinSize) n.setWidth(kMinSize);
    if (n.height() < kMinSize) n.setHeight(kMinSize);
    PanelLayer::setLocation(n);
    if (child_) child_->setLocation(n);
}

namespace {
// A square of 2k + 1 = 9 view pixels centred on c: for c = (100, 50) it spans 96..105 by 46..55,
// reaching 4 pixels outside the band.
QRectF handleRect(const QPointF& c) {
    const double k = RubberBandLayer::kHandle;
    return QRectF(c.x() - k, c.y() - k, 2 * k + 1, 2 * k + 1);
}
} // namespace

BandDrag RubberBandLayer::dragAt(const QPointF& v, const QPointF& origin, double scale) const {
    // Band in view pixels: location (10,10)-(20,20) at scale 2 with origin (5,5) gives
    // (25,25)-(45,45).
    const QRectF r(origin + location().topLeft() * scale, origin + location().bottomRight() * scale);
    const double cx = (r.left() + r.right()) / 2, cy = (r.top() + r.bottom()) / 2;
    const struct {
        QPointF at;
        BandDrag drag;
    } handles[] = {{r.topLeft(), BandDrag::TopLeft},       {r.topRight(), BandDrag::TopRight},
                   {r.bottomLeft(), BandDrag::BottomLeft}, {r.bottomRight(), BandDrag::BottomRight},
                   {{cx, r.top()}, BandDrag::Top},         {{cx, r.bottom()}, BandDrag::Bottom},
                   {{r.left(), cy}, BandDrag::Left},       {{r.right(), cy}, BandDrag::Right}};
    // Corners are tested before edge midpoints, and all handles before Move, so on a band small
    // enough for squares to overlap, the first match in the list wins.
    for (const auto& h : handles)
        if (handleRect(h.at).contains(v)) return h.drag;
    if (r.contains(v)) return BandDrag::Move;
    return BandDrag::None;
}

void RubberBandLayer::paint(LayerPaintContext& ctx) {
    // Prints and captures get no band, and neither does the screen while no child is framed.
    if (!child_ || ctx.purpose != RenderPurpose::Screen) return;
    QPainter& p = ctx.painter;
    const QRectF r = ctx.toBuffer(location());
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 1));
    // A solid white line under a black dash stays visible on light and dark pictures. The -1 keeps
    // the one-pixel pen inside r.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    QPen dash(Qt::black, 1, Qt::DashLine);
    p.setPen(dash);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    const double cx = (r.left() + r.right()) / 2, cy = (r.top() + r.bottom()) / 2;
    for (const QPointF& c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight(), QPointF(cx, r.top()),
                             QPointF(cx, r.bottom()), QPointF(r.left(), cy), QPointF(r.right(), cy)})
        p.drawRect(handleRect(c).adjusted(0, 0, -1, -1));
}

// ---- stamp ---------------------------------------------------------------------------------

StampLayer::StampLayer(const QImage& stamp)
    : stamp_(stamp.convertToFormat(QImage::Format_ARGB32_Premultiplied)) {}

void StampLayer::paint(LayerPaintContext& ctx) {
    // Without smoothing, a stamp scaled to its location keeps hard pixel edges.
    ctx.painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    ctx.painter.drawImage(ctx.toBuffer(location()), stamp_);
}

// ---- magnifier -----------------------------------------------------------------------------

double magnifierHalfSize(int zoomPercent) { return 16000.0 / std::max(1, zoomPercent); }

void PaintMagnifier(PanelLayer& layer, LayerPaintContext& ctx, const MagnifierSettings& s) {
    if (!layer.isPositioned()) return;
    const QRectF L = ctx.toBuffer(layer.location());
    const int rl = int(std::lround(L.left())), rt = int(std::lround(L.top()));
    const int rr = int(std::lround(L.right())), rb = int(std::lround(L.bottom()));
    // An empty or inverted lens draws nothing, not even its frame.
    if (rr <= rl || rb <= rt) return;
    // R is inclusive, so its width is rr - rl.
    const QRect R(QPoint(rl, rt), QPoint(rr - 1, rb - 1));
    // Magnification is logarithmic: 0 gives 1x, 25 about 3.16x, 50 gives 10x.
    const double M = std::pow(10.0, s.magnification / 50.0);
    const double a = -s.rotation * M_PI / 180.0;
    const double W2 = R.width() / 2.0, H2 = R.height() / 2.0;
    // Sample points outside S (and outside the buffer, see bounds) are skipped, which caps how far
    // from the lens the samples are read.
    const QRectF S(QPointF(L.left() - H2, L.top() - W2), QPointF(L.right() + H2, L.bottom() + W2));
    const QImage& buf = ctx.buffer;

    // Only the part of the lens inside the buffer is worked out.
    const QRect Rc = R.intersected(buf.rect());
    if (!Rc.isEmpty()) {
        // B starts as a copy of the view under the lens, so any pixel that is skipped keeps the
        // view.
        QImage B = buf.copy(Rc).convertToFormat(QImage::Format_RGB32);
        // back-mapping of a lens point u (relative to R) to the buffer:
        // b = R.topLeft + (W2, H2) + rot(-a)((u - (W2, H2)) / M)
        const double ca = std::cos(a), sa = std::sin(a);
        // rot(-a)(x, y) = (x cos a - y sin a, x sin a + y cos a)
        const double dxdu = ca / M, dydu = sa / M;      // per step of u.x
        const double dxdv = -sa / M, dydv = ca / M;     // per step of u.y
        const double bx0 = R.left() + W2, by0 = R.top() + H2;
        const QRectF bounds = S.intersected(QRectF(buf.rect()));
        const int bw = buf.width(), bh = buf.height();
        const QImage::Format bf = buf.format();
        // These formats can be read directly as 32-bit QRgb; any other format is converted to
        // RGB32 once, before the loop.
        const bool direct = bf == QImage::Format_RGB32 || bf == QImage::Format_ARGB32
                            || bf == QImage::Format_ARGB32_Premultiplied;
        const QImage conv = direct ? QImage() : buf.convertToFormat(QImage::Format_RGB32);
        const QImage& src = direct ? buf : conv;
        auto px = [&](int x, int y) { return reinterpret_cast<const QRgb*>(src.constScanLine(y))[x]; };
        for (int j = 0; j < B.height(); ++j) {
            QRgb* out = reinterpret_cast<QRgb*>(B.scanLine(j));
            // Samples are taken at pixel centres relative to the lens centre. For a lens 100 wide,
            // the first column has u = -49.5; at M = 10 and no turn, bx = bx0 - 4.95.
            const double v = (Rc.top() - R.top()) + j + 0.5 - H2;
            double u = (Rc.left() - R.left()) + 0.5 - W2;
            double bx = bx0 + u * dxdu + v * dxdv;
            double by = by0 + u * dydu + v * dydv;
            for (int i = 0; i < B.width(); ++i, bx += dxdu, by += dydu) {
                if (!bounds.contains(bx, by)) continue;   // not sampled: the view stays
                if (!s.smooth) {
                    const int x = std::clamp(int(std::floor(bx)), 0, bw - 1);
                    const int y = std::clamp(int(std::floor(by)), 0, bh - 1);
                    // Nearest pixel, with alpha forced to opaque.
                    out[i] = px(x, y) | 0xFF000000u;
                } else {
                    // Bilinear mode: the -0.5 moves to the grid of pixel centres, and the clamps
                    // repeat the border pixels at the buffer's edges.
                    const double fx = bx - 0.5, fy = by - 0.5;
                    const int x0 = std::clamp(int(std::floor(fx)), 0, bw - 1);
                    const int y0 = std::clamp(int(std::floor(fy)), 0, bh - 1);
                    const int x1 = std::min(x0 + 1, bw - 1), y1 = std::min(y0 + 1, bh - 1);
                    const double tx = std::clamp(fx - x0, 0.0, 1.0), ty = std::clamp(fy - y0, 0.0, 1.0);
                    const QRgb c00 = px(x0, y0), c10 = px(x1, y0), c01 = px(x0, y1), c11 = px(x1, y1);
                    auto mix = [&](int (*ch)(QRgb)) {
                        const double top = ch(c00) * (1 - tx) + ch(c10) * tx;
                        const double bot = ch(c01) * (1 - tx) + ch(c11) * tx;
                        return int(std::lround(top * (1 - ty) + bot * ty));
                    };
                    out[i] = qRgb(mix(qRed), mix(qGreen), mix(qBlue));
                }
            }
        }
        ctx.painter.save();
        // The 0..255 setting becomes 0..1, so the lens blends over the view.
        ctx.painter.setOpacity(s.opacity / 255.0);
        ctx.painter.drawImage(Rc.topLeft(), B);
        ctx.painter.restore();
    }

    // the raised frame: five rectangles, shrinking by one pixel
    QPainter& p = ctx.painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // right and bottom are exclusive here.
    int left = R.left(), top = R.top(), right = R.left() + R.width(), bottom = R.top() + R.height();
    // Rings use c = 35, 27, 19, 11 and 3. The first has light alpha 179 and dark alpha 89, and the
    // ring darkens toward the inside. Light on the top and left with dark on the bottom and right
    // gives the raised look. The loop stops early once the box collapses.
    for (int i = 0; i < 5 && right > left && bottom > top; ++i) {
        const int c = 35 - 8 * i;
        const QColor light(255, 255, 255, std::min(255, c * 512 / 100));
        const QColor dark(0, 0, 0, c * 255 / 100);
        p.fillRect(QRect(left, top, right - left, 1), light);
        // The side columns skip the top and bottom rows: with top 0 and bottom 10 they cover rows
        // 1..8.
        if (bottom - 2 >= top + 1) p.fillRect(QRect(left, top + 1, 1, bottom - 2 - top), light);
        p.fillRect(QRect(left, bottom - 1, right - left, 1), dark);
        if (bottom - 2 >= top + 1) p.fillRect(QRect(right - 1, top + 1, 1, bottom - 2 - top), dark);
        ++left; ++top; --right; --bottom;
    }
    p.restore();
}

// ---- parcel markers ------------------------------------------------------------------------

QString parcelMarkerLabel(const ParcelLabel& p, SubNumberRule rule) {
    QString number = p.juso1;
    const QString sub = p.juso2.trimmed();
    // The trimmed text decides whether the sub number shows, but the untrimmed juso2 is appended.
    // With juso1 "12" and juso2 "0", NonEmpty gives "12-0" while NonEmptyNonZero gives "12".
    const bool showSub = !sub.isEmpty() && !(rule == SubNumberRule::NonEmptyNonZero && sub == QLatin1String("0"));
    if (showSub) number += QLatin1Char('-') + p.juso2;
    if (p.zimok != QStringLiteral("무")) number += QLatin1Char(' ') + p.zimok;
    // Forest parcels put " (산) " between the village and the number, e.g. "A B (산) 12 대".
    if (p.forest) return p.district + QLatin1Char(' ') + p.village + QStringLiteral(" (산) ") + number;
    return p.district + QLatin1Char(' ') + p.village + QLatin1Char(' ') + number;
}

void drawParcelSpiral(QPainter& painter, const QPointF& c, double hw, double hh) {
    QPainterPath path(c);
    // The angle grows by half a radian per point, to 100 radians (about 16 turns). The radius
    // grows linearly to a tenth of hw and hh.
    for (int i = 0; i <= 200; ++i)
        path.lineTo(c.x() + std::cos(i / 2.0) * i * hw / 2000.0, c.y() + std::sin(i / 2.0) * i * hh / 2000.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 0, 0, 255), 1));
    painter.drawPath(path);
    painter.restore();
}

void drawParcelLabel(QPainter& painter, const QPoint& topLeft, const QString& label) {
    QFont f(QStringLiteral("Noto Sans CJK KR"));
    f.setPixelSize(12);   // 9 points on a 96 dpi screen, in buffer pixels whatever the target
    painter.save();
    painter.setFont(f);
    painter.setPen(QColor(0, 0, 255));
    // A 4000 x 40 box keeps an ordinary single-line label from being clipped.
    painter.drawText(QRect(topLeft, QSize(4000, 40)), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, label);
    painter.restore();
}

// trunc rounds toward zero, so (-0.5, 2.7) gives (0, 2), unlike floor.
QPoint parcelMarkerPoint(const QPointF& c) { return QPoint(int(std::trunc(c.x())), int(std::trunc(c.y()))); }

void PaintNewParcelMarker(PanelLayer& layer, LayerPaintContext& ctx, const QString& label,
                          const std::function<void(int, int)>& report) {
    if (!layer.isPositioned()) return;
    const QRectF L = ctx.toBuffer(layer.location());
    const double hw = L.width() / 2, hh = L.height() / 2;
    const QPointF c(L.left() + hw, L.top() + hh);
    drawParcelSpiral(ctx.painter, c, hw, hh);
    // The label sits 12 pixels right of the centre and 5 pixels above it, the same offset
    // PaintParcelMarker uses from the stored point.
    drawParcelLabel(ctx.painter, QPoint(int(std::trunc(c.x() + 12)), int(std::trunc(c.y() - 5))), label);
    // Only screen paints report, so prints and captures never move the stored point.
    if (report && ctx.purpose != RenderPurpose::Output) {
        const QPoint v = parcelMarkerPoint(c);
        report(v.x(), v.y());
    }
}

void PaintParcelMarker(PanelLayer& layer, LayerPaintContext& ctx, const QPoint& stored, const QString& label) {
    if (!layer.isPositioned()) return;
    const QRectF L = ctx.toBuffer(layer.location());
    // The stored point is the centre; the layer's location only sizes the spiral.
    drawParcelSpiral(ctx.painter, QPointF(stored), L.width() / 2, L.height() / 2);
    drawParcelLabel(ctx.painter, QPoint(stored.x() + 12, stored.y() - 5), label);
}
