/*
 * Turns the raw shapes that readers collect into a paintable Model, and supplies the pieces that
 * model needs: page-backed memory blocks for PodVector, the index-colour table, the shared text
 * font with its per-character glyph table, and number parsing. ModelBuilder::build() first
 * reorders any batches that place*() filled while the file was read. It then walks the model space
 * with expand(), which recurses through block inserts. For each shape, resolve() picks a layer and
 * colour, batch() finds or makes the batch for that pair, and the put*() helpers store the shape
 * and widen the extents box. Every container and item is charged to the budget, and the builder's
 * tables are moved into the Model only when the walk succeeds.
 */
#include "platform/cad_drawing_model.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace cad {

namespace {

// Two MiB. Page-backed blocks are rounded up to whole multiples of this.
constexpr size_t kHugePage = size_t(2) << 20;

} // namespace

// Must give the same size that growPodBlock asked for, because PageAllocator::deallocate
// recomputes the length it unmaps from this. Example: 3 MiB becomes (3 MiB + 2 MiB - 1) / 2 MiB =
// 2 pages, so 4 MiB.
size_t blockBytes(size_t bytes) {
#if defined(__linux__)
    if (bytes >= kPodPagesFrom) return (bytes + kHugePage - 1) / kHugePage * kHugePage;
#endif
    return bytes;
}

// Four moves: pages to pages by mremap (no copy), heap to pages by mmap plus a copy of `used`
// bytes, heap to heap by realloc, and pages to heap by a fresh malloc, a copy and an unmap.
void growPodBlock(PodBlock& block, size_t used, size_t bytes) {
#if defined(__linux__)
    if (bytes >= kPodPagesFrom) {
        // Whole huge pages, so that the system can give them. Pages of a block grow by moving
        // them (the page tables move, the values are not copied); a heap block is copied once.
        const size_t size = blockBytes(bytes);
        void* p = block.pages ? mremap(block.p, block.bytes, size, MREMAP_MAYMOVE)
                              : mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // On failure `block` is left as it was, so the caller's list keeps its values.
        if (p == MAP_FAILED) throw std::bad_alloc();
        // Only a hint to the kernel; the result is not checked.
        madvise(p, size, MADV_HUGEPAGE);
        if (!block.pages) {
            if (used) std::memcpy(p, block.p, used);
            std::free(block.p);
        }
        block = {p, size, true};
        return;
    }
#endif
    // Passing null when the old block is pages makes realloc act as malloc, so a mapped block
    // never reaches the heap functions.
    void* p = std::realloc(block.pages ? nullptr : block.p, bytes);
    if (!p) throw std::bad_alloc();
    if (block.pages) {
        std::memcpy(p, block.p, used);
        freePodBlock(block);
    }
    block = {p, bytes, false};
}

// Leaves an empty block behind, so a second call only frees null.
void freePodBlock(PodBlock& block) {
#if defined(__linux__)
    if (block.pages) {
        munmap(block.p, block.bytes);
        block = PodBlock();
        return;
    }
#endif
    std::free(block.p);
    block = PodBlock();
}

// A negative index is taken by its absolute value. 0..9 come from the table, 250..255 are a grey
// ramp, and anything above 255 falls back to white.
QRgb aciColor(int index) {
    static const QRgb basic[10] = {
        qRgb(0, 0, 0),       qRgb(255, 0, 0),     qRgb(255, 255, 0), qRgb(0, 255, 0),
        qRgb(0, 255, 255),   qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(255, 255, 255),
        qRgb(128, 128, 128), qRgb(192, 192, 192)};
    if (index < 0) index = -index;
    if (index < 10) return basic[index];
    if (index >= 250) {
        if (index > 255) return basic[7];
        static const int grey[6] = {51, 91, 132, 173, 214, 255};
        const int g = grey[index - 250];
        return qRgb(g, g, g);
    }
    // 10..249: 24 hues in 15 degree steps, each in five brightness levels, full and half saturation.
    static const int value[5] = {255, 204, 153, 127, 76};
    // Example: index 21 gives hue (2 - 1) * 15 = 15, row 1, v = 255 and s = 127. Index 10 gives
    // hue 0, row 0 and full saturation: red.
    const int hue = (index / 10 - 1) * 15;
    const int row = index % 10;
    const int v = value[row / 2];
    const int s = (row % 2) ? 127 : 255;
    return QColor::fromHsv(hue, s, v).rgb();
}

namespace {

// The font is measured once at 100 px. When the reported cap height is not between 10 and 100 px,
// the 0.72 guess is kept.
struct TextFont {
    QFont font;
    double capRatio = 0.72;
    TextFont() {
        font = QFont(QStringLiteral("Noto Sans CJK KR"));
        font.setStyleHint(QFont::SansSerif);
        font.setPixelSize(100);
        const QFontMetricsF fm(font);
        const double cap = fm.capHeight();
        if (cap > 10 && cap < 100) capRatio = cap / 100.0;
    }
    // A function-local static is built once, and the language makes its first use thread-safe.
    static const TextFont& get() {
        static const TextFont f;
        return f;
    }
};

// The one lock behind fill, outline and fontAt, all of which touch the shared QRawFont.
std::mutex& glyphMutex() {
    static std::mutex m;
    return m;
}

} // namespace

const QFont& textFont() { return TextFont::get().font; }
double textCapRatio() { return TextFont::get().capRatio; }

// There is a slot for each of the 65536 UTF-16 units, plus 1024 64-bit words with one "loaded" bit
// each. Every slot starts at zero, so every character starts unloaded.
TextGlyphs::TextGlyphs()
    : glyph_(new std::atomic<quint32>[65536]), advance_(new std::atomic<float>[65536]), loaded_(new std::atomic<quint64>[1024]) {
    raw_ = QRawFont::fromFont(textFont());
    // The cap height in pixels at 100 px. Advances are divided by it so that they come out in text
    // heights.
    capPx_ = 100 * textCapRatio();
    for (int i = 0; i < 65536; ++i) {
        glyph_[i].store(0, std::memory_order_relaxed);
        advance_[i].store(0, std::memory_order_relaxed);
    }
    for (int i = 0; i < 1024; ++i) loaded_[i].store(0, std::memory_order_relaxed);
}

const TextGlyphs& TextGlyphs::get() {
    static const TextGlyphs g;
    return g;
}

// load() tests the bit without the lock. This method tests it again under the lock, so that a
// character is filled once. The bit is set with release after both values are stored, so a reader
// that sees it with acquire also sees the values. Example: c = 0x41 uses word 1, bit 1.
void TextGlyphs::fill(char16_t c) const {
    std::lock_guard<std::mutex> lock(glyphMutex());
    if (loaded_[c >> 6].load(std::memory_order_relaxed) >> (c & 63) & 1) return;
    quint32 g = 0;
    float adv = 0;
    // A half of a surrogate pair has no glyph of its own: the replacement character stands in.
    const QChar ch = QChar::isSurrogate(c) ? QChar(char16_t(0xFFFD)) : QChar(c);
    int n = 1;
    // With no usable glyph, glyph 0 is stored with an advance of 0.6 font sizes in text heights
    // (about 0.83 when capRatio is 0.72).
    if (raw_.isValid() && raw_.glyphIndexesForChars(&ch, 1, &g, &n) && n == 1) {
        QPointF a;
        raw_.advancesForGlyphIndexes(&g, &a, 1);
        adv = float(a.x() / capPx_);
    } else {
        g = 0;
        adv = float(0.6 / textCapRatio());
    }
    if (c < 0x20) adv = 0;                   // control characters take no room
    glyph_[c].store(g, std::memory_order_relaxed);
    // A non-finite or negative advance is stored as 0, so sums in textAdvance stay finite.
    advance_[c].store(std::isfinite(adv) && adv >= 0 ? adv : 0.0f, std::memory_order_relaxed);
    loaded_[c >> 6].fetch_or(quint64(1) << (c & 63), std::memory_order_release);
}

QPainterPath TextGlyphs::outline(quint32 glyph) const {
    std::lock_guard<std::mutex> lock(glyphMutex());
    return raw_.isValid() ? raw_.pathForGlyph(glyph) : QPainterPath();
}

QRawFont TextGlyphs::fontAt(int pixelSize) const {
    std::lock_guard<std::mutex> lock(glyphMutex());
    QRawFont f = raw_;
    f.setPixelSize(pixelSize);
    return f;
}

// Sums per UTF-16 unit, so a surrogate pair adds two replacement-character advances.
double textAdvance(const QString& text) {
    const TextGlyphs& g = TextGlyphs::get();
    double w = 0;
    for (const QChar c : text) w += g.advance(c.unicode());
    return w;
}

// Values outside ±kMaxCoord or NaN are ignored. The first accepted value sets both ends of the
// range.
void Container::noteZ(double z) {
    if (!finiteCoord(z)) return;
    if (!hasZ) { zmin = zmax = z; hasZ = true; return; }
    zmin = std::min(zmin, z);
    zmax = std::max(zmax, z);
}

// Only digits, signs, dots, commas (read as dots) and e/E are allowed, so words such as "inf" or
// "nan" never parse. More than 64 characters are refused, so the text always fits `buf` with its
// terminator. strtod must use up every character. Examples: "1,5" gives 1.5, "1.5x" is refused,
// and "1e999" overflows to infinity and is refused.
bool parseNumber(const char* b, const char* e, double& out) {
    while (b < e && (*b == ' ' || *b == '\t')) ++b;
    while (e > b && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\r' || e[-1] == '\n')) --e;
    if (b == e || e - b > 64) return false;
    char buf[72];
    size_t n = 0;
    for (const char* p = b; p < e; ++p) {
        const char ch = *p == ',' ? '.' : *p;
        if (!((ch >= '0' && ch <= '9') || ch == '.' || ch == '-' || ch == '+' || ch == 'e' || ch == 'E'))
            return false;
        buf[n++] = ch;
    }
    buf[n] = 0;
    char* endp = nullptr;
    const double v = std::strtod(buf, &endp);
    if (endp != buf + n || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// ---------------------------------------------------------------------------------------------

ModelBuilder::ModelBuilder(const std::vector<Container>& blocks, std::vector<LayerInfo> layers, Budget budget)
    : blocks_(blocks), layers_(std::move(layers)), budget_(budget) {}

// Once over budget the flag never clears, so every later call returns false as well.
bool ModelBuilder::spend(size_t n) {
    spent_ += n;
    if (spent_ > budget_.maxItems) overBudget_ = true;
    return !overBudget_;
}

void ModelBuilder::addPoint(const QPointF& p) {
    if (!any_) { minX_ = maxX_ = p.x(); minY_ = maxY_ = p.y(); any_ = true; return; }
    minX_ = std::min(minX_, p.x()); maxX_ = std::max(maxX_, p.x());
    minY_ = std::min(minY_, p.y()); maxY_ = std::max(maxY_, p.y());
}

// The end points of an arc come first, so these only widen a box that exists.
void ModelBuilder::addX(double x) {
    minX_ = std::min(minX_, x);
    maxX_ = std::max(maxX_, x);
}

void ModelBuilder::addY(double y) {
    minY_ = std::min(minY_, y);
    maxY_ = std::max(maxY_, y);
}

// Tells whether angle t lies on the arc from t0 over sweep, measuring in the sweep's own direction
// and bringing d into [0, 2π). Example: t0 = 0, sweep = -π/2, t = -π/4 gives d = π/4 ≤ π/2, so the
// angle is inside.
static bool angleInSweep(double t, double t0, double sweep) {
    const double twoPi = 2 * M_PI;
    if (std::abs(sweep) >= twoPi) return true;
    double d = sweep >= 0 ? t - t0 : t0 - t;
    if (!(d > -twoPi && d < twoPi)) d = std::fmod(d, twoPi);    // within a turn fmod gives d itself
    if (d < 0) d += twoPi;
    return d <= std::abs(sweep);
}

void ModelBuilder::addArcBounds(Arc& a) {
    a.cos0 = std::cos(a.t0);
    a.sin0 = std::sin(a.t0);
    // The extremes along x and y: P(t).x = c.x + u.x cos t + v.x sin t reaches c.x +- hypot(u.x, v.x)
    // at t = atan2(v.x, u.x) (and that plus pi); the other coordinate of such a point lies within
    // the range the other extremes and the end points give.
    const double hx = std::sqrt(a.u.x() * a.u.x() + a.v.x() * a.v.x());
    const double hy = std::sqrt(a.u.y() * a.u.y() + a.v.y() * a.v.y());
    // A full turn covers both extremes on each axis, so the box is c ± (hx, hy) and the end points
    // add nothing.
    if (std::abs(a.sweep) >= 2 * M_PI) {
        addPoint(QPointF(a.c.x() - hx, a.c.y() - hy));
        addPoint(QPointF(a.c.x() + hx, a.c.y() + hy));
        return;
    }
    addPoint(a.c + a.u * a.cos0 + a.v * a.sin0);
    const double t1 = a.t0 + a.sweep;
    addPoint(a.c + a.u * std::cos(t1) + a.v * std::sin(t1));
    // An arc in its own plane unturned (u along x, v along y) has its extremes at 0 and pi / 2.
    const bool plain = a.u.y() == 0 && a.v.x() == 0 && a.u.x() > 0 && a.v.y() > 0;
    // For the plain case these are the angles atan2 would return; the shortcut skips the calls.
    // Example: u = (2, 0), v = (0, 2) gives tx = 0 and ty = π/2.
    const double tx = plain ? 0.0 : std::atan2(a.v.x(), a.u.x());
    const double ty = plain ? M_PI / 2 : std::atan2(a.v.y(), a.u.y());
    if (angleInSweep(tx, a.t0, a.sweep)) addX(a.c.x() + hx);
    if (angleInSweep(tx + M_PI, a.t0, a.sweep)) addX(a.c.x() - hx);
    if (angleInSweep(ty, a.t0, a.sweep)) addY(a.c.y() + hy);
    if (angleInSweep(ty + M_PI, a.t0, a.sweep)) addY(a.c.y() - hy);
}

// The key holds the layer in the high 32 bits. The low bits are 0xFF000000 for the default colour
// and 24-bit RGB otherwise, so the default colour never equals a fixed one. The returned reference
// lasts only until the next new batch is pushed.
Batch& ModelBuilder::batch(int layer, const DrawColor& color) {
    const uint64_t key = (uint64_t(uint32_t(layer)) << 32) | (color.isDefault ? 0xFF000000u : (color.rgb & 0xFFFFFFu));
    // The bounds test also covers lastBatch_ being SIZE_MAX, its value at start and after build()
    // reorders the batches.
    if (lastBatch_ < batches_.size() && lastKey_ == key) return batches_[lastBatch_];     // runs of one layer
    auto it = batchIndex_.find(key);
    lastKey_ = key;
    if (it != batchIndex_.end()) {
        lastBatch_ = it->second;
        return batches_[it->second];
    }
    lastBatch_ = batches_.size();
    batchIndex_.emplace(key, batches_.size());
    Batch b;
    b.layer = layer;
    b.color = color;
    batches_.push_back(std::move(b));
    return batches_.back();
}

// While placing, colours come from the reader's live table. A bad layer index becomes 0. Inside a
// block, layer "0" takes the insert's layer. True colour wins. Index 0 takes the frame's by-block
// colour. 256 and any value outside 1..255 take the layer's colour. Index 7 becomes the default
// colour.
DrawColor ModelBuilder::resolve(const ShapeAttr& a, const Frame& f, int& layer) const {
    const std::vector<LayerInfo>& layers_ = live_ ? *live_ : this->layers_;
    layer = a.layer;
    if (layer < 0 || layer >= int(layers_.size())) layer = 0;
    if (layer == layer0_ && f.layer0 >= 0) layer = f.layer0;
    auto fromSpec = [](const ColorSpec& c) {
        DrawColor d;
        if (c.rgb24 >= 0) { d.isDefault = false; d.rgb = qRgb((c.rgb24 >> 16) & 255, (c.rgb24 >> 8) & 255, c.rgb24 & 255); return d; }
        const int aci = std::abs(c.aci);
        if (aci == 7 || aci == 0 || aci > 255) return d;
        d.isDefault = false;
        d.rgb = aciColor(aci);
        return d;
    };
    if (a.color.rgb24 >= 0) return fromSpec(a.color);
    if (a.color.aci == 0) return f.byBlock;
    if (a.color.aci == 256 || a.color.aci < 0 || a.color.aci > 256)
        return layers_.empty() ? DrawColor{} : fromSpec(layers_[size_t(layer)].color);
    return fromSpec(a.color);
}

// A fill becomes one polygon, a single vertex becomes a point, and anything else becomes segment
// pairs. The closing segment is added only for three or more vertices. `v[0]` is read, so count
// must be at least 1.
template <class Map>
void ModelBuilder::putPoly(Batch& b, const QPointF* v, uint32_t count, bool closed, bool fill, Map map) {
    if (fill) {
        QPolygonF poly;
        poly.reserve(count);
        for (uint32_t i = 0; i < count; ++i) { poly << map(v[i]); addPoint(poly.back()); }
        b.fills.push_back(std::move(poly));
        return;
    }
    QPointF prev = map(v[0]);
    addPoint(prev);
    if (count == 1) { b.points.push_back(prev); return; }
    const QPointF first = prev;
    for (uint32_t i = 1; i < count; ++i) {
        const QPointF cur = map(v[i]);
        addPoint(cur);
        b.lines.push_back(prev);
        b.lines.push_back(cur);
        prev = cur;
    }
    if (closed && count > 2) { b.lines.push_back(prev); b.lines.push_back(first); }
}

// The bounds go onto the copy first because addArcBounds also fills in its cos0 and sin0.
void ModelBuilder::putArc(Batch& b, Arc a) {
    addArcBounds(a);
    b.arcs.push_back(a);
}

// Example: advance 4 with centre alignment gives shift -2. The box then runs from origin - 2·xAxis
// to origin + 2·xAxis, raised by yAxis; its four corners also cover turned text.
void ModelBuilder::putText(Batch& b, Text&& t) {
    // The box from the baseline to one text height, as long as the glyphs reach.
    const double w = t.advance;
    const double shift = t.halign == 1 ? -w / 2 : t.halign == 2 ? -w : 0.0;
    const QPointF a = t.origin + t.xAxis * shift, e = t.origin + t.xAxis * (shift + w);
    addPoint(a);
    addPoint(e);
    addPoint(a + t.yAxis);
    addPoint(e + t.yAxis);
    b.texts.push_back(std::move(t));
}

bool ModelBuilder::expand(const Container& c, const Frame& f, int depth) {
    // Each container costs 1, each vertex and point 1, and each arc and text 4.
    if (!spend(1 + c.pts.size() + c.arcs.size() * 4 + c.texts.size() * 4 + c.points.size())) return false;
    const QTransform& xf = f.xf;
    if (c.hasZ) {
        const double z1 = c.zmin + f.z, z2 = c.zmax + f.z;
        if (!anyZ_) { minZ_ = z1; maxZ_ = z2; anyZ_ = true; }
        else { minZ_ = std::min(minZ_, z1); maxZ_ = std::max(maxZ_, z2); }
    }
    // The model space is placed as it is: its points are taken unmapped.
    const bool identity = xf.type() == QTransform::TxNone;
    auto map = [&](const QPointF& p) { return identity ? p : xf.map(p); };
    // The passes run polylines, arcs, texts, points and then inserts. placed() copies this order
    // in the pass numbers of its keys.
    int layer = 0;
    for (const RawPoly& p : c.polys) {
        if (p.count == 0) continue;
        const DrawColor col = resolve(p.a, f, layer);
        putPoly(batch(layer, col), c.pts.data() + p.first, p.count, p.closed, p.fill, map);
    }
    for (const RawArc& ra : c.arcs) {
        const DrawColor col = resolve(ra.a, f, layer);
        Arc a = ra.arc;
        // u and v are directions, so the image of the origin is taken off to drop the translation.
        // Example: shifting by (5, 0) maps u = (1, 0) to (6, 0), and (6, 0) - (5, 0) gives (1, 0)
        // again.
        if (!identity) {
            a.c = xf.map(a.c);
            const QPointF o = xf.map(QPointF(0, 0));
            a.u = xf.map(a.u) - o;
            a.v = xf.map(a.v) - o;
        }
        putArc(batch(layer, col), a);
    }
    for (const RawText& rt : c.texts) {
        const DrawColor col = resolve(rt.a, f, layer);
        Text t = rt.text;
        if (!identity) {
            const QPointF o = xf.map(QPointF(0, 0));
            t.origin = xf.map(t.origin);
            t.xAxis = xf.map(t.xAxis) - o;
            t.yAxis = xf.map(t.yAxis) - o;
        }
        putText(batch(layer, col), std::move(t));
    }
    for (const RawPoint& rp : c.points) {
        const DrawColor col = resolve(rp.a, f, layer);
        const QPointF p = map(rp.p);
        addPoint(p);
        batch(layer, col).points.push_back(p);
    }
    for (const RawInsert& in : c.inserts) {
        // An insert is skipped when its block index is out of range, when it closes a cycle
        // through onStack_, or when it would pass maxDepth.
        if (in.block < 0 || size_t(in.block) >= blocks_.size()) continue;
        if (onStack_[size_t(in.block)]) continue;          // a block that inserts itself
        if (depth >= budget_.maxDepth) continue;
        const Container& blk = blocks_[size_t(in.block)];
        Frame inner;
        const DrawColor col = resolve(in.a, f, layer);
        inner.layer0 = layer;
        inner.byBlock = col;
        inner.z = f.z + in.z;
        onStack_[size_t(in.block)] = 1;
        const QTransform base = QTransform::fromTranslate(-blk.base.x(), -blk.base.y());
        const int cols = std::max(1, in.cols), rows = std::max(1, in.rows);
        for (int r = 0; r < rows; ++r) {
            for (int k = 0; k < cols; ++k) {
                QTransform step = QTransform::fromTranslate(in.colStep.x() * k + in.rowStep.x() * r,
                                                            in.colStep.y() * k + in.rowStep.y() * r);
                // QTransform applies the left factor first: the base point comes off, then the
                // insert's transform, then the array step, then the outer frame. Example: colStep
                // (10, 0) with k = 2 moves the copy by 20 container units.
                inner.xf = base * in.xf * step * xf;
                if (!expand(blk, inner, depth + 1)) { onStack_[size_t(in.block)] = 0; return false; }
            }
        }
        onStack_[size_t(in.block)] = 0;
    }
    return !overBudget_;
}

void ModelBuilder::placeDirectly(const std::vector<LayerInfo>* layers) { live_ = layers; }

// A 16-slot cache keyed by the file's layer and colour saves a resolve per shape. On a miss the
// shape is resolved with a top-level frame. The key keeps the smallest (pass << 56 | index).
// Example: a batch first met by arc 5 gets 1 << 56 | 5 and sorts after one first met by polyline
// 100.
size_t ModelBuilder::placed(const ShapeAttr& a, int pass, size_t index) {
    // The batch of a layer and colour as the file gives them, looked up in a small table first
    // (a colour once resolved stays: a layer coloured later voids the whole placement).
    PlacedBatch& slot = placedBatch_[(uint32_t(a.layer) * 31u + uint32_t(a.color.aci) * 7u + uint32_t(a.color.rgb24)) & 15u];
    size_t i;
    if (slot.batch != SIZE_MAX && slot.layer == a.layer && slot.aci == a.color.aci && slot.rgb24 == a.color.rgb24) {
        i = slot.batch;
    } else {
        static const Frame top;
        int layer = 0;
        const DrawColor col = resolve(a, top, layer);
        // This is the by-layer case of resolve(). The layer is marked so that a later change to
        // its colour makes the placement stale.
        if (a.color.rgb24 < 0 && a.color.aci != 0 && (a.color.aci == 256 || a.color.aci < 0 || a.color.aci > 256)) {
            if (colorTaken_.size() <= size_t(layer)) colorTaken_.resize(size_t(layer) + 1, 0);
            colorTaken_[size_t(layer)] = 1;
        }
        batch(layer, col);
        i = lastBatch_;
        slot = {a.layer, a.color.aci, a.color.rgb24, i};
        // A new batch was just made, so the per-batch tables grow to match.
        if (firstPlaced_.size() < batches_.size()) {
            firstPlaced_.resize(batches_.size(), UINT64_MAX);
            laterPoints_.resize(batches_.size());
        }
    }
    const uint64_t key = (uint64_t(pass) << 56) | uint64_t(index);
    if (key < firstPlaced_[i]) firstPlaced_[i] = key;
    return i;
}

void ModelBuilder::placePoly(const ShapeAttr& a, const QPointF* v, uint32_t count, bool closed, bool fill) {
    Batch& b = batches_[placed(a, 0, placedPolys_++)];
    placedPts_ += count;
    putPoly(b, v, count, closed, fill, [](const QPointF& p) { return p; });
}

void ModelBuilder::placeArc(const ShapeAttr& a, const Arc& arc) {
    putArc(batches_[placed(a, 1, placedArcs_++)], arc);
}

void ModelBuilder::placeText(const ShapeAttr& a, Text&& t) {
    putText(batches_[placed(a, 2, placedTexts_++)], std::move(t));
}

// Single points are held apart and appended in build(), after the one-vertex polyline points of
// the same batch, as expand() would order them.
void ModelBuilder::placePoint(const ShapeAttr& a, const QPointF& p) {
    const size_t i = placed(a, 3, placedPoints_++);
    addPoint(p);
    laterPoints_[i].push_back(p);
}

// Only layers that a placed shape took its colour from matter. A change in aci or rgb24 sets
// stale_, and nothing here clears it.
void ModelBuilder::layerColorSet(int layer, const ColorSpec& before) {
    if (!live_ || layer < 0 || size_t(layer) >= colorTaken_.size() || !colorTaken_[size_t(layer)]) return;
    const ColorSpec& now = (*live_)[size_t(layer)].color;
    if (now.aci != before.aci || now.rgb24 != before.rgb24) stale_ = true;
}

bool ModelBuilder::build(const Container& modelSpace, Model& out, QString* error) {
    live_ = nullptr;
    onStack_.assign(blocks_.size(), 0);
    layer0_ = -1;
    for (size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i].name == QLatin1String("0")) { layer0_ = int(i); break; }
    // Batches are sorted by first placement, and batchIndex_ is rebuilt, so that expand() of the
    // remaining model space (its inserts) finds the same batches under their new indexes.
    if (!firstPlaced_.empty()) {
        // The batches of placed shapes in the order the expansion would have made them, the
        // points of single points after those of one-vertex polylines.
        std::vector<size_t> order(batches_.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return firstPlaced_[x] < firstPlaced_[y]; });
        std::vector<Batch> sorted;
        sorted.reserve(batches_.size());
        batchIndex_.clear();
        for (size_t i : order) {
            Batch& b = batches_[i];
            b.points.append(laterPoints_[i].data(), laterPoints_[i].data() + laterPoints_[i].size());
            const uint64_t key = (uint64_t(uint32_t(b.layer)) << 32) | (b.color.isDefault ? 0xFF000000u : (b.color.rgb & 0xFFFFFFu));
            batchIndex_.emplace(key, sorted.size());
            sorted.push_back(std::move(b));
        }
        batches_ = std::move(sorted);
        lastBatch_ = SIZE_MAX;
        firstPlaced_.clear();
        laterPoints_.clear();
    }
    Frame top;
    // The placed shapes count as the model space's own.
    spend(placedPts_ + placedArcs_ * 4 + placedTexts_ * 4 + placedPoints_);
    const bool ok = expand(modelSpace, top, 0);
    if (!ok) {
        if (error)
            *error = QStringLiteral("도면이 너무 크거나 블록이 지나치게 겹쳐 있어 열 수 없습니다.");
        return false;
    }
    out.layers = std::move(layers_);
    out.batches = std::move(batches_);
    // With no points the extents stay all zero.
    out.empty = !any_;
    if (any_) {
        out.extents.left = minX_;
        out.extents.right = maxX_;
        out.extents.bottom = minY_;
        out.extents.top = maxY_;
    }
    if (anyZ_) {
        out.extents.z1 = minZ_;
        out.extents.z2 = maxZ_;
    }
    // Example: an xy size of 1000 with a z range of 1e-7 gives a threshold of 1e-6, so the drawing
    // is not 3D.
    const double size = std::max({1.0, maxX_ - minX_, maxY_ - minY_});
    out.is3d = anyZ_ && (maxZ_ - minZ_) > 1e-9 * size;
    return true;
}

} // namespace cad
