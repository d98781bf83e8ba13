#include "platform/cad_drawing.h"

#include "platform/cad_dxf_reader.h"
#include "platform/cad_hpgl_reader.h"

#include <QCache>
#include <QFile>
#include <QFileInfo>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

constexpr qint64 kMaxFileSize = qint64(512) * 1024 * 1024;
// Texts are drawn by the font engine only while their frame is nearly square and their glyphs
// small enough for its glyph cache; otherwise the outlines of the glyphs in view are filled
// (any stretch, turn and size is safe there).
constexpr double kMaxGlyphRatio = 3.0;
constexpr double kMaxCachedGlyphPx = 60.0;
constexpr double kMinGlyphPx = 4.0;       // lower texts are shown as a bar along their line
constexpr double kMinGlyphThickness = 1.5;// glyphs squeezed thinner than this are shown as a filled bar
constexpr double kMaxTextPx = 1e6;
// Glyph outlines kept per drawing, counted in path elements (some 5 MB).
constexpr int kMaxOutlineElements = 200000;

const QString kDwgRefused = QStringLiteral(
    "DWG 도면은 이 프로그램에서 열 수 없습니다. CAD 프로그램에서 도면을 DXF 형식으로 저장한 뒤 DXF 파일을 여십시오.");

bool looksLikeDwg(const QByteArray& head) {
    // DWG files start with their version, "AC1012" .. "AC1032", followed by binary data.
    if (head.size() < 6 || (!head.startsWith("AC10") && !head.startsWith("AC1."))) return false;
    for (int i = 0; i < 6; ++i)
        if (!(head[i] >= '0' && head[i] <= '9') && !(head[i] >= 'A' && head[i] <= 'Z') && head[i] != '.') return false;
    for (int i = 6; i < std::min<int>(int(head.size()), 64); ++i)
        if (head[i] == 0 || uchar(head[i]) > 0x7F) return true;
    return false;
}

} // namespace

// What drawing texts keeps between draws: the outlines of the glyphs drawn lately (at the
// reference size of 100 pixels) and the font at the pixel sizes in use. Both are bounded.
class CadTextCache {
public:
    CadTextCache() : outlines_(kMaxOutlineElements) {}

    // The glyph's outline at the reference size, its curves already cut into straight pieces
    // fine enough for a glyph stretched up to 2^level times the reference size (filling
    // straight pieces costs a fraction of cutting the curves again at every draw).
    const QPainterPath& outline(quint32 glyph, int level) {
        const quint32 key = (quint32(level) << 24) | (glyph & 0xFFFFFF);
        if (const QPainterPath* p = outlines_.object(key)) return *p;
        const QPainterPath curves = cad::TextGlyphs::get().outline(glyph);
        const double k = double(1 << level);
        auto* path = new QPainterPath;
        path->setFillRule(curves.fillRule());
        for (const QPolygonF& poly : curves.toSubpathPolygons(QTransform::fromScale(k, k)))
            path->addPolygon(QTransform::fromScale(1 / k, 1 / k).map(poly));
        const qsizetype cost = path->elementCount() + 1;
        if (cost > kMaxOutlineElements) {      // too large to keep: used once
            spare_ = *path;
            delete path;
            return spare_;
        }
        outlines_.insert(key, path, cost);
        return *outlines_.object(key);
    }

    const QRawFont& fontAt(int px) {
        auto it = fonts_.find(px);
        if (it != fonts_.end()) return it->second;
        if (fonts_.size() >= 24) fonts_.clear();
        return fonts_.emplace(px, cad::TextGlyphs::get().fontAt(px)).first->second;
    }

private:
    QCache<quint32, QPainterPath> outlines_;
    QPainterPath spare_;
    std::map<int, QRawFont> fonts_;
};

namespace {

// Segments of a whole turn for an arc of `rpx` pixels radius: chords within half a pixel of
// the curve (a chord angle of 2 acos(1 - 0.5 / r), about 2 / sqrt(r) for large radii).
int segmentsPerTurn(double rpx) {
    if (!(rpx >= 1.0)) return 4;
    auto exact = [](double r) {
        const double step = r > 50 ? 2.0 / std::sqrt(r) : 2 * std::acos(1 - 0.5 / r);
        return int(std::clamp(std::ceil(2 * M_PI / std::max(step, 1e-6)), 8.0, 4096.0));
    };
    if (rpx > 50) return exact(rpx);
    // Up to 50 pixels the count runs from 8 to 23: the radius where each count ends is known,
    // and only a radius next to such a bound is worked out in full.
    struct Bounds {
        double upTo[24] = {};
        Bounds() {
            for (int n = 8; n < 24; ++n) upTo[n] = 0.5 / (1 - std::cos(M_PI / n));
        }
    };
    static const Bounds bounds;
    int n = 8;
    while (n < 23 && rpx > bounds.upTo[n]) ++n;
    if (std::abs(rpx - bounds.upTo[n]) < 1e-9 * rpx || (n > 8 && std::abs(rpx - bounds.upTo[n - 1]) < 1e-9 * rpx))
        return exact(rpx);
    return n;
}

// cos and sin of a whole turn in n steps, for the circles' usual counts.
struct TurnSteps {
    static constexpr int kMax = 256;
    double c[kMax + 1], s[kMax + 1];
    TurnSteps() {
        for (int n = 1; n <= kMax; ++n) {
            const double dt = 2 * M_PI / n;
            c[n] = std::cos(dt);
            s[n] = std::sin(dt);
        }
    }
    static const TurnSteps& get() {
        static const TurnSteps t;
        return t;
    }
};

// How each arc of a batch is cut into segments at the device scale of `dev` (chords within
// half a pixel of the curve): their count and the turn of one step; made once per batch and
// scale (the segments themselves are made afresh at each draw: a few operations each, where
// keeping them would cost more memory than the whole drawing).
const cad::PodVector<cad::ArcSteps>& arcSteps(const cad::Batch& b, const QTransform& dev) {
    const double ax = std::hypot(dev.m11(), dev.m12()), ay = std::hypot(dev.m21(), dev.m22());
    if (b.arcScaleX == ax && b.arcScaleY == ay && b.arcSteps.size() == b.arcs.size()) return b.arcSteps;
    cad::PodVector<cad::ArcSteps>& out = b.arcSteps;
    out.clear();
    out.reserve(b.arcs.size());
    const double m11 = dev.m11(), m12 = dev.m12(), m21 = dev.m21(), m22 = dev.m22();
    const TurnSteps& turn = TurnSteps::get();
    // The length of a vector; an axis-parallel one (circles and arcs in a plan) without hypot.
    auto length = [](const QPointF& w) {
        return w.y() == 0 ? std::abs(w.x()) : w.x() == 0 ? std::abs(w.y()) : std::hypot(w.x(), w.y());
    };
    // The turn of one step for the last few sweeps and counts (arcs of one drawing share a few).
    struct Step { double sweep; int n; double cos, sin; };
    Step recent[4] = {{NAN, 0, 1, 0}, {NAN, 0, 1, 0}, {NAN, 0, 1, 0}, {NAN, 0, 1, 0}};
    unsigned next = 0;
    for (const cad::Arc& a : b.arcs) {
        const QPointF u(a.u.x() * m11 + a.u.y() * m21, a.u.x() * m12 + a.u.y() * m22);
        const QPointF v(a.v.x() * m11 + a.v.y() * m21, a.v.x() * m12 + a.v.y() * m22);
        const double rpx = std::max(length(u), length(v));
        if (!std::isfinite(rpx) || !std::isfinite(a.sweep)) {
            out.push_back({0, 1, 0});                          // not drawn
            continue;
        }
        const int full = segmentsPerTurn(rpx);
        const int n = std::max(1, int(std::ceil(full * std::min(std::abs(a.sweep), 2 * M_PI) / (2 * M_PI))));
        if (a.sweep == 2 * M_PI && n <= TurnSteps::kMax) {
            out.push_back({n, turn.c[n], turn.s[n]});
        } else {
            const Step* hit = nullptr;
            for (const Step& st : recent)
                if (st.sweep == a.sweep && st.n == n) { hit = &st; break; }
            if (!hit) {
                const double dt = a.sweep / n;
                Step& st = recent[next++ % 4];
                st = {a.sweep, n, std::cos(dt), std::sin(dt)};
                hit = &st;
            }
            out.push_back({n, hit->cos, hit->sin});
        }
    }
    b.arcScaleX = ax;
    b.arcScaleY = ay;
    return out;
}

// The segments of a batch's arcs in drawing coordinates, each handed to `f(from, to)`.
template <class F>
void forArcSegments(const cad::Batch& b, const QTransform& dev, F f) {
    const cad::PodVector<cad::ArcSteps>& steps = arcSteps(b, dev);
    for (size_t i = 0; i < b.arcs.size(); ++i) {
        const cad::Arc& a = b.arcs[i];
        const int n = steps[i].n;
        const double cd = steps[i].cos, sd = steps[i].sin;
        double ct = a.cos0, st = a.sin0;
        QPointF prev = a.c + a.u * ct + a.v * st;
        for (int k = 1; k <= n; ++k) {
            const double c2 = ct * cd - st * sd;
            st = st * cd + ct * sd;
            ct = c2;
            const QPointF cur = a.c + a.u * ct + a.v * st;
            f(prev, cur);
            prev = cur;
        }
    }
}

// One-pixel lines written straight into a 32-bit image.
class RasterLines {
public:
    void begin(QImage* img, const QRectF& clip) {
        const QRect px = clip.toAlignedRect().intersected(img->rect());
        if (px.isEmpty()) { empty_ = true; active_ = true; return; }
        bits_ = img->bits();
        bpl_ = img->bytesPerLine();
        // Clip in pixel space: pixel i covers [i, i + 1).
        x0_ = std::max(clip.left(), double(px.left()));
        y0_ = std::max(clip.top(), double(px.top()));
        x1_ = std::min(clip.right(), double(px.right() + 1)) - 1e-7;
        y1_ = std::min(clip.bottom(), double(px.bottom() + 1)) - 1e-7;
        empty_ = !(x1_ >= x0_ && y1_ >= y0_);
        active_ = true;
    }
    bool active() const { return active_; }

    void point(double x, double y, quint32 c) {
        if (empty_ || !(x >= x0_ && x <= x1_ && y >= y0_ && y <= y1_)) return;
        put(int(x), int(y), c);
    }

    void line(double ax, double ay, double bx, double by, quint32 c) {
        if (empty_) return;
        if (ax >= x0_ && ax <= x1_ && ay >= y0_ && ay <= y1_ && bx >= x0_ && bx <= x1_ && by >= y0_ && by <= y1_) {
            draw(int(ax), int(ay), int(bx), int(by), c);      // wholly inside: no clipping
            return;
        }
        // Liang-Barsky against the clip rectangle.
        double t0 = 0, t1 = 1;
        const double dx = bx - ax, dy = by - ay;
        if (!std::isfinite(dx) || !std::isfinite(dy)) return;
        auto edge = [&](double p, double q) {
            if (p == 0) return q >= 0;
            const double r = q / p;
            if (p < 0) { if (r > t1) return false; if (r > t0) t0 = r; }
            else { if (r < t0) return false; if (r < t1) t1 = r; }
            return true;
        };
        if (!edge(-dx, ax - x0_) || !edge(dx, x1_ - ax) || !edge(-dy, ay - y0_) || !edge(dy, y1_ - ay)) return;
        // The ends on the clip's edges: held inside it, since far from the image (a drawing of
        // great extents zoomed in) the rounding of ax + t dx exceeds the margin of the edges.
        auto inX = [&](double x) { return std::clamp(x, x0_, x1_); };
        auto inY = [&](double y) { return std::clamp(y, y0_, y1_); };
        draw(int(inX(ax + t0 * dx)), int(inY(ay + t0 * dy)), int(inX(ax + t1 * dx)), int(inY(ay + t1 * dy)), c);
    }

private:
    void draw(int x, int y, const int xe, const int ye, quint32 c) {
        if (y == ye) {                                     // horizontal run
            quint32* row = reinterpret_cast<quint32*>(bits_ + qsizetype(y) * bpl_);
            std::fill(row + std::min(x, xe), row + std::max(x, xe) + 1, c);
            return;
        }
        // Bresenham's steps along the longer axis, written through a moving pointer.
        const int sx = xe > x ? 1 : -1, sy = ye > y ? 1 : -1;
        const int w = std::abs(xe - x), h = -std::abs(ye - y);
        int err = w + h;
        quint32* px = reinterpret_cast<quint32*>(bits_ + qsizetype(y) * bpl_) + x;
        const qsizetype rowStep = sy * (bpl_ / qsizetype(sizeof(quint32)));
        if (w >= -h) {
            for (int i = 0;; ++i) {
                *px = c;
                if (i == w) break;
                const int e2 = 2 * err;
                err += h;
                px += sx;
                if (e2 <= w) { err += w; px += rowStep; }
            }
        } else {
            for (int i = 0;; ++i) {
                *px = c;
                if (i == -h) break;
                const int e2 = 2 * err;
                if (e2 >= h) { err += h; px += sx; }
                err += w;
                px += rowStep;
            }
        }
    }

    void put(int x, int y, quint32 c) { reinterpret_cast<quint32*>(bits_ + qsizetype(y) * bpl_)[x] = c; }

    uchar* bits_ = nullptr;
    qsizetype bpl_ = 0;
    double x0_ = 0, y0_ = 0, x1_ = -1, y1_ = -1;
    bool active_ = false, empty_ = true;
};

} // namespace

namespace {

enum class Kind { Dwg, Dxf, Hpgl, Unknown };

// The kind of drawing from its first bytes (up to 1024) and, where they do not tell, its name.
Kind kindOf(const QByteArray& head, const QString& fileName) {
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("dwg") || looksLikeDwg(head)) return Kind::Dwg;
    if (cad::looksLikeDxf(head)) return Kind::Dxf;
    if (cad::looksLikeHpgl(head)) return Kind::Hpgl;
    if (ext == QLatin1String("dxf")) return Kind::Dxf;
    if (QStringList{"plt", "hgl", "hg", "hpg", "plo", "hp", "hp1", "hpgl", "hpgl2", "gl2", "prn", "spl"}.contains(ext))
        return Kind::Hpgl;
    return Kind::Unknown;
}

// The reader's own words on a drawing it could not read, or general ones where it gave none.
void tellUnread(QString* error, const QString& err) {
    if (error) *error = err.isEmpty() ? QStringLiteral("도면 파일의 형식이 올바르지 않습니다.") : err;
}

} // namespace

std::unique_ptr<CadDrawing> CadDrawing::open(const QString& path, QString* error) {
    if (QFileInfo(path).suffix().compare(QLatin1String("dwg"), Qt::CaseInsensitive) == 0) {
        if (error) *error = kDwgRefused;
        return nullptr;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        if (error) *error = QStringLiteral("도면 파일을 열 수 없습니다: ") + path;
        return nullptr;
    }
    if (f.size() > kMaxFileSize) {
        if (error) *error = QStringLiteral("도면이 너무 커서 열 수 없습니다.");
        return nullptr;
    }
    // A DXF drawing is read from the file a piece at a time (its text is never held whole);
    // other kinds are read at once.
    const QString fileName = QFileInfo(path).fileName();
    const QByteArray head = f.read(1024);
    if (kindOf(head, fileName) != Kind::Dxf || !f.seek(0)) return fromBytes(head + f.readAll(), fileName, error);
    std::unique_ptr<CadDrawing> d(new CadDrawing);
    QString err;
    if (!cad::readDxf(f, d->model_, &err)) {
        tellUnread(error, err);
        return nullptr;
    }
    return d;
}

std::unique_ptr<CadDrawing> CadDrawing::fromModel(cad::Model model) {
    std::unique_ptr<CadDrawing> d(new CadDrawing);
    d->model_ = std::move(model);
    return d;
}

std::unique_ptr<CadDrawing> CadDrawing::fromBytes(const QByteArray& bytes, const QString& fileName, QString* error) {
    std::unique_ptr<CadDrawing> d(new CadDrawing);
    QString err;
    bool ok = false;
    switch (kindOf(bytes.left(1024), fileName)) {
    case Kind::Dwg: err = kDwgRefused; break;
    case Kind::Dxf: ok = cad::readDxf(bytes, d->model_, &err); break;
    case Kind::Hpgl: ok = cad::readHpgl(bytes, d->model_, &err); break;
    case Kind::Unknown: err = QStringLiteral("지원하지 않는 도면 형식입니다. DXF 또는 HPGL 파일을 여십시오."); break;
    }
    if (!ok) {
        tellUnread(error, err);
        return nullptr;
    }
    return d;
}

CadDrawing::CadDrawing() = default;
CadDrawing::~CadDrawing() = default;

void CadDrawing::setDefaultColor(const QColor& color) { defaultColor_ = color; }

QColor CadDrawing::backgroundColor() const {
    return defaultColor_.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
}

QString CadDrawing::layerName(int index) const {
    if (index < 0 || index >= layerCount()) return {};
    return model_.layers[size_t(index)].name;
}

bool CadDrawing::layerVisible(int index) const {
    if (index < 0 || index >= layerCount()) return false;
    return model_.layers[size_t(index)].visible;
}

void CadDrawing::setLayerVisible(int index, bool visible) {
    if (index < 0 || index >= layerCount()) return;
    model_.layers[size_t(index)].visible = visible;
}

void CadDrawing::setDrawingBox(const Extents& box) {
    box_ = box;
    hasBox_ = true;
}

void CadDrawing::resetDrawingBox() { hasBox_ = false; }

size_t CadDrawing::itemCount() const {
    size_t n = 0;
    for (const cad::Batch& b : model_.batches)
        n += b.lines.size() / 2 + b.arcs.size() + b.fills.size() + b.points.size() + b.texts.size();
    return n;
}

void CadDrawing::draw(QPainter& painter, const QRectF& target, bool fillBackground) const {
    if (!(target.width() >= 0) || !(target.height() >= 0)) return;
    const Extents& e = model_.extents;
    const double w = e.width(), h = e.height();
    if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(target.width()) || !std::isfinite(target.height())) return;

    // Drawing units to device: each axis scaled on its own; a flat drawing keeps its aspect.
    // The extents go to the centres of the target's edge pixels, so border lines stay inside.
    const QRectF inner = target.adjusted(target.width() >= 1 ? 0.5 : 0, target.height() >= 1 ? 0.5 : 0,
                                         target.width() >= 1 ? -0.5 : 0, target.height() >= 1 ? -0.5 : 0);
    double sx = w > 0 ? inner.width() / w : 0;
    double sy = h > 0 ? inner.height() / h : 0;
    if (w <= 0 && h <= 0) sx = sy = 1;
    else if (w <= 0) sx = sy;
    else if (h <= 0) sy = sx;
    const double cx = w > 0 ? inner.left() - e.left * sx : inner.center().x() - (e.left + e.right) / 2 * sx;
    const double cy = h > 0 ? inner.top() + e.top * sy : inner.center().y() + (e.top + e.bottom) / 2 * sy;
    const QTransform xf(sx, 0, 0, -sy, cx, cy);

    painter.save();
    const bool clippedBefore = painter.hasClipping();
    QRectF area = target;
    if (hasBox_) {
        const QRectF boxRect = QRectF(xf.map(QPointF(box_.left, box_.top)), xf.map(QPointF(box_.right, box_.bottom))).normalized();
        area = area.intersected(boxRect);
        painter.setClipRect(boxRect, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    if (fillBackground && area.isValid()) painter.fillRect(area, backgroundColor());
    if (model_.empty) { painter.restore(); return; }

    const QTransform base = painter.transform();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);

    const double capRatio = cad::textCapRatio();
    const cad::TextGlyphs& glyphs = cad::TextGlyphs::get();
    if (!textCache_) textCache_ = std::make_unique<CadTextCache>();
    CadTextCache& cache = *textCache_;
    // The device pixels that can show anything, for culling texts and glyphs.
    QRectF deviceArea(0, 0, painter.device() ? painter.device()->width() : 0, painter.device() ? painter.device()->height() : 0);
    if (painter.hasClipping()) deviceArea = deviceArea.intersected(painter.deviceTransform().mapRect(painter.clipBoundingRect()));
    deviceArea.adjust(-2, -2, 2, 2);
    std::vector<quint32> runGlyphs;
    std::vector<QPointF> runPositions;
    std::vector<QPointF> segments;      // a batch's arc segments for the painter

    // Device pixels for the lines: straight into the image's scan lines where the painter
    // allows it (an opaque 32-bit image, scale and shift only, no clip of its own); Qt's
    // cosmetic stroker costs some ten times as much per pixel.
    const QTransform dev = xf * painter.deviceTransform();
    RasterLines raster;
    if (!clippedBefore && painter.device() && painter.device()->devType() == QInternal::Image &&
        dev.type() <= QTransform::TxScale && painter.compositionMode() == QPainter::CompositionMode_SourceOver) {
        auto* img = static_cast<QImage*>(painter.device());
        const QImage::Format f = img->format();
        if ((f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied) && img->isDetached()) {
            QRectF clip(0, 0, img->width(), img->height());
            if (hasBox_) {
                const QRectF devBox = QRectF(dev.map(QPointF(box_.left, box_.top)), dev.map(QPointF(box_.right, box_.bottom))).normalized();
                clip = clip.intersected(devBox);
            }
            raster.begin(img, clip);
        }
    }

    for (const cad::Batch& b : model_.batches) {
        if (!layerVisible(b.layer)) continue;
        const QColor color = b.color.isDefault ? defaultColor_ : QColor::fromRgb(b.color.rgb);
        QPen pen(color, 0);
        pen.setCosmetic(true);
        painter.setPen(pen);
        if (raster.active()) {
            const quint32 argb = 0xFF000000u | color.rgb();
            const double m11 = dev.m11(), m22 = dev.m22(), dx = dev.dx(), dy = dev.dy();
            const QPointF* p = b.lines.data();
            for (size_t i = 0, n = b.lines.size(); i + 1 < n; i += 2)
                raster.line(p[i].x() * m11 + dx, p[i].y() * m22 + dy, p[i + 1].x() * m11 + dx, p[i + 1].y() * m22 + dy, argb);
            for (const QPointF& q : b.points) raster.point(q.x() * m11 + dx, q.y() * m22 + dy, argb);
            if (!b.arcs.empty()) {
                forArcSegments(b, dev, [&](const QPointF& p, const QPointF& q) {
                    raster.line(p.x() * m11 + dx, p.y() * m22 + dy, q.x() * m11 + dx, q.y() * m22 + dy, argb);
                });
            }
        } else {
            painter.setTransform(xf * base);
            if (!b.lines.empty()) painter.drawLines(b.lines.data(), int(b.lines.size() / 2));
            if (!b.points.empty()) painter.drawPoints(b.points.data(), int(b.points.size()));
            if (!b.arcs.empty()) {
                segments.clear();
                forArcSegments(b, dev, [&](const QPointF& p, const QPointF& q) {
                    segments.push_back(p);
                    segments.push_back(q);
                });
                if (!segments.empty()) painter.drawLines(segments.data(), int(segments.size() / 2));
            }
        }
        painter.setTransform(xf * base);
        if (!b.fills.empty()) {
            painter.setBrush(color);
            for (const QPolygonF& poly : b.fills) painter.drawPolygon(poly);
            painter.setBrush(Qt::NoBrush);
        }
        if (b.texts.empty()) continue;
        painter.setTransform(base);
        const quint32 argb = 0xFF000000u | color.rgb();
        for (const cad::Text& t : b.texts) {
            // The text's frame per text height, in device pixels and in the painter's units.
            const QPointF od = dev.map(t.origin);
            const QPointF xd = dev.map(t.origin + t.xAxis) - od, yd = dev.map(t.origin + t.yAxis) - od;
            const double hpx = std::hypot(yd.x(), yd.y()), wpx = std::hypot(xd.x(), xd.y());
            if (!(hpx > 0) || !(hpx < kMaxTextPx) || !(wpx > 0) || !(wpx < kMaxTextPx)) continue;
            const double adv = double(t.advance);
            const double shift = t.halign == 1 ? -adv / 2 : t.halign == 2 ? -adv : 0.0;
            // Culled by the box of its glyphs (a little below the baseline, a little above one height).
            {
                const QPointF a = od + xd * shift, e = xd * adv;
                const QPointF c[4] = {a - yd * 0.3, a + e - yd * 0.3, a + yd * 1.2, a + e + yd * 1.2};
                double x0 = c[0].x(), x1 = x0, y0 = c[0].y(), y1 = y0;
                for (const QPointF& q : c) {
                    x0 = std::min(x0, q.x()); x1 = std::max(x1, q.x());
                    y0 = std::min(y0, q.y()); y1 = std::max(y1, q.y());
                }
                if (!(x1 >= deviceArea.left() && x0 <= deviceArea.right() && y1 >= deviceArea.top() && y0 <= deviceArea.bottom()))
                    continue;
            }
            const QPointF o = xf.map(t.origin);
            const QPointF xv = xf.map(t.origin + t.xAxis) - o;
            const QPointF yv = xf.map(t.origin + t.yAxis) - o;
            if (hpx < kMinGlyphPx) {
                // Too low to read: a line where the line of text stands, in its colour.
                const QPointF a = o + xv * shift + yv * 0.35;
                const QPointF e = a + xv * adv;
                if (raster.active()) {
                    const QPointF da = base.map(a), de = base.map(e);
                    raster.line(da.x(), da.y(), de.x(), de.y(), argb);
                } else {
                    painter.setTransform(base);
                    painter.drawLine(QLineF(a, e));
                }
                continue;
            }
            // How far the text's frame is from a plain turn and scale: the longest and the
            // shortest stretch of its unit square (equal for a square frame, far apart for a
            // text squeezed by a stretched view).
            const double gxx = xd.x() * xd.x() + xd.y() * xd.y(), gyy = yd.x() * yd.x() + yd.y() * yd.y();
            const double gxy = xd.x() * yd.x() + xd.y() * yd.y();
            const double tr = (gxx + gyy) / 2, det = std::sqrt(std::max(0.0, tr * tr - (gxx * gyy - gxy * gxy)));
            const double s1 = std::sqrt(tr + det), s2 = std::sqrt(std::max(0.0, tr - det));
            if (s2 * 0.5 < kMinGlyphThickness) {
                // Glyphs thinner than a pixel or two: the band they would cover, filled.
                const QPointF a = o + xv * shift, e = xv * adv, up = yv * 0.7;
                const QPointF band[4] = {a, a + e, a + e + up, a + up};
                painter.setTransform(base);
                painter.setBrush(color);
                painter.drawPolygon(band, 4);
                painter.setBrush(Qt::NoBrush);
                continue;
            }
            // The glyphs in view, placed by their advances: the cost follows the glyphs, and
            // those outside the paint box cost a test each.
            const double ratio = s2 > 0 ? s1 / s2 : HUGE_VAL;
            const bool engine = ratio <= kMaxGlyphRatio && hpx <= kMaxCachedGlyphPx;
            const int px = engine ? std::max(1, int(std::lround(hpx / capRatio))) : 100;
            const double c = px * capRatio;                 // font pixels per text height
            const QTransform frame = QTransform(xv.x() / c, xv.y() / c, -yv.x() / c, -yv.y() / c, o.x(), o.y()) * base;
            // Outlines cut finely enough for the longest stretch of the frame.
            const int level = engine ? 0 : std::clamp(int(std::ceil(std::log2(std::max(1.0, s1 / c)))), 0, 8);
            runGlyphs.clear();
            runPositions.clear();
            double x = shift;
            const double reach = hpx * 1.5 + 2;
            for (const QChar ch : t.text) {
                const double a = glyphs.advance(ch.unicode());
                const QPointF mid = od + xd * (x + a / 2) + yd * 0.4;
                const double r = reach + wpx * a / 2;
                if (mid.x() + r >= deviceArea.left() && mid.x() - r <= deviceArea.right() && mid.y() + r >= deviceArea.top() &&
                    mid.y() - r <= deviceArea.bottom() && !ch.isSpace()) {
                    const quint32 g = glyphs.glyph(ch.unicode());
                    if (engine) {
                        runGlyphs.push_back(g);
                        runPositions.emplace_back(x * c, 0.0);
                    } else {
                        painter.setTransform(QTransform::fromTranslate(x * c, 0) * frame);
                        painter.fillPath(cache.outline(g, level), color);
                    }
                }
                x += a;
            }
            if (engine && !runGlyphs.empty()) {
                QGlyphRun run;
                run.setRawFont(cache.fontAt(px));
                run.setGlyphIndexes(QList<quint32>(runGlyphs.begin(), runGlyphs.end()));
                run.setPositions(QList<QPointF>(runPositions.begin(), runPositions.end()));
                painter.setTransform(frame);
                painter.drawGlyphRun(QPointF(0, 0), run);
            }
        }
        painter.setTransform(base);
    }
    painter.restore();
}
