#include "platform/cad_drawing.h"

#include "platform/cad_dxf_reader.h"
#include "platform/cad_hpgl_reader.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 kMaxFileSize = qint64(512) * 1024 * 1024;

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

struct FontCache {
    QFont font;
    double capRatio = 0.72;     // cap height per pixel of font size
    FontCache() {
        font = QFont(QStringLiteral("Noto Sans CJK KR"));
        font.setStyleHint(QFont::SansSerif);
        font.setPixelSize(100);
        const QFontMetricsF fm(font);
        const double cap = fm.capHeight();
        if (cap > 10 && cap < 100) capRatio = cap / 100.0;
    }
    static FontCache& get() {
        static FontCache cache;
        return cache;
    }
};

} // namespace

std::unique_ptr<CadDrawing> CadDrawing::open(const QString& path, QString* error) {
    if (QFileInfo(path).suffix().compare(QLatin1String("dwg"), Qt::CaseInsensitive) == 0) {
        if (error) *error = kDwgRefused;
        return nullptr;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("도면 파일을 열 수 없습니다: ") + path;
        return nullptr;
    }
    if (f.size() > kMaxFileSize) {
        if (error) *error = QStringLiteral("도면이 너무 커서 열 수 없습니다.");
        return nullptr;
    }
    const QByteArray bytes = f.readAll();
    return fromBytes(bytes, QFileInfo(path).fileName(), error);
}

std::unique_ptr<CadDrawing> CadDrawing::fromBytes(const QByteArray& bytes, const QString& fileName, QString* error) {
    const QByteArray head = bytes.left(1024);
    const QString ext = QFileInfo(fileName).suffix().toLower();
    std::unique_ptr<CadDrawing> d(new CadDrawing);
    QString err;
    bool ok = false;
    if (ext == QLatin1String("dwg") || looksLikeDwg(head)) {
        err = kDwgRefused;
    } else if (cad::looksLikeDxf(head)) {
        ok = cad::readDxf(bytes, d->model_, &err);
    } else if (cad::looksLikeHpgl(head)) {
        ok = cad::readHpgl(bytes, d->model_, &err);
    } else if (ext == QLatin1String("dxf")) {
        ok = cad::readDxf(bytes, d->model_, &err);
    } else if (QStringList{"plt", "hgl", "hg", "hpg", "plo", "hp", "hp1", "hpgl", "hpgl2", "gl2", "prn", "spl"}.contains(ext)) {
        ok = cad::readHpgl(bytes, d->model_, &err);
    } else {
        err = QStringLiteral("지원하지 않는 도면 형식입니다. DXF 또는 HPGL 파일을 여십시오.");
    }
    if (!ok) {
        if (error) *error = err.isEmpty() ? QStringLiteral("도면 파일의 형식이 올바르지 않습니다.") : err;
        return nullptr;
    }
    return d;
}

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
    const double scale = std::max(std::abs(sx), std::abs(sy));
    // Device rectangle that can show anything (for culling texts).
    const QRectF visible = (painter.hasClipping() ? painter.clipBoundingRect() : QRectF(painter.viewport())).adjusted(-50, -50, 50, 50);
    std::vector<QPointF> scratch;

    FontCache& fc = FontCache::get();
    QFont font = fc.font;
    int fontPx = -1;

    for (const cad::Batch& b : model_.batches) {
        if (!layerVisible(b.layer)) continue;
        const QColor color = b.color.isDefault ? defaultColor_ : QColor::fromRgb(b.color.rgb);
        QPen pen(color, 0);
        pen.setCosmetic(true);
        painter.setTransform(xf * base);
        painter.setPen(pen);
        if (!b.lines.empty()) painter.drawLines(b.lines.data(), int(b.lines.size() / 2));
        if (!b.arcs.empty()) {
            scratch.clear();
            for (const cad::Arc& a : b.arcs) {
                const double rpx = std::max(std::hypot(a.u.x(), a.u.y()), std::hypot(a.v.x(), a.v.y())) * scale;
                if (!std::isfinite(rpx)) continue;
                int full;
                if (rpx < 0.5) full = 4;
                else {
                    // Chords within a quarter pixel of the curve.
                    const double step = 2 * std::acos(std::max(-1.0, 1 - 0.25 / rpx));
                    full = int(std::clamp(std::ceil(2 * M_PI / std::max(step, 1e-6)), 8.0, 4096.0));
                }
                const int n = std::max(1, int(std::ceil(full * std::min(std::abs(a.sweep), 2 * M_PI) / (2 * M_PI))));
                const double dt = a.sweep / n;
                QPointF prev = a.c + a.u * std::cos(a.t0) + a.v * std::sin(a.t0);
                for (int k = 1; k <= n; ++k) {
                    const double t = a.t0 + dt * k;
                    const QPointF cur = a.c + a.u * std::cos(t) + a.v * std::sin(t);
                    scratch.push_back(prev);
                    scratch.push_back(cur);
                    prev = cur;
                }
            }
            if (!scratch.empty()) painter.drawLines(scratch.data(), int(scratch.size() / 2));
        }
        if (!b.points.empty()) painter.drawPoints(b.points.data(), int(b.points.size()));
        if (!b.fills.empty()) {
            painter.setBrush(color);
            for (const QPolygonF& poly : b.fills) painter.drawPolygon(poly);
            painter.setBrush(Qt::NoBrush);
        }
        if (b.texts.empty()) continue;
        painter.setTransform(base);
        for (const cad::Text& t : b.texts) {
            const QPointF o = xf.map(t.origin);
            const QPointF xv = xf.map(t.origin + t.xAxis) - o;
            const QPointF yv = xf.map(t.origin + t.yAxis) - o;
            const double hpx = std::hypot(yv.x(), yv.y());
            const double wpx = std::hypot(xv.x(), xv.y());
            if (!(hpx >= 2.0) || hpx > 4000 || !(wpx > 0)) continue;
            if (!visible.contains(o) && !visible.intersects(QRectF(o - QPointF(hpx * 50, hpx * 50), QSizeF(hpx * 100, hpx * 100))))
                continue;
            const int px = std::max(1, int(std::lround(hpx / fc.capRatio)));
            if (px != fontPx) {
                font.setPixelSize(px);
                painter.setFont(font);
                fontPx = px;
            }
            if (t.emWidth < 0) {
                QFont m = fc.font;
                t.emWidth = float(QFontMetricsF(m).horizontalAdvance(t.text) / 100.0);
            }
            const double k = hpx / (px * fc.capRatio);
            const QPointF ux = xv / wpx, uy = yv / hpx;
            const double wf = wpx / hpx;
            const QTransform tx(ux.x() * k * wf, ux.y() * k * wf, -uy.x() * k, -uy.y() * k, o.x(), o.y());
            painter.setTransform(tx * base);
            const double adv = double(t.emWidth) * px;
            const double shift = t.halign == 1 ? -adv / 2 : t.halign == 2 ? -adv : 0.0;
            painter.drawText(QPointF(shift, 0), t.text);
        }
        painter.setTransform(base);
    }
    painter.restore();
}
