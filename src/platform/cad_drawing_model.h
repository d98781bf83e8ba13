#pragma once
// The entity model behind CadDrawing.
//
// Readers (DXF, HPGL) fill containers of raw shapes in the container's own coordinates: the
// model space and one container per block. CadModelBuilder then expands the model space,
// block inserts included, into batches in drawing coordinates, one batch per layer and colour,
// ready for fast painting. Every count is bounded: a drawing that would grow past the budget
// is refused with an error text instead of eating the memory of the workstation.
#include <QPainterPath>
#include <QPointF>
#include <QRawFont>
#include <QPolygonF>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

class QFont;

namespace cad {

// Memory for PodVector: a small block from the heap, a large one (a quarter megabyte or more) as
// pages of its own, asked for in huge pages where the system has them (a drawing's lists run to tens of megabytes, and
// each small page costs the processor a fault of its own when first written).
struct PodBlock {
    void* p = nullptr;
    size_t bytes = 0;       // what the block holds
    bool pages = false;     // pages of its own, not the heap's
};
// `block` grown to hold at least `bytes`, its first `used` bytes kept.
void growPodBlock(PodBlock& block, size_t used, size_t bytes);
void freePodBlock(PodBlock& block);
// Blocks of this many bytes or more are pages of their own; the size of such a block asked for
// `bytes`.
constexpr size_t kPodPagesFrom = size_t(256) << 10;
size_t blockBytes(size_t bytes);

// An allocator of PodBlock memory for lists of values that are not plain (texts).
template <class T>
struct PageAllocator {
    using value_type = T;
    PageAllocator() = default;
    template <class U>
    PageAllocator(const PageAllocator<U>&) {}
    T* allocate(size_t n) {
        if (n == 0) return nullptr;
        PodBlock b;
        growPodBlock(b, 0, n * sizeof(T));
        return static_cast<T*>(b.p);
    }
    void deallocate(T* p, size_t n) {
        PodBlock b{p, blockBytes(n * sizeof(T)), n * sizeof(T) >= kPodPagesFrom};
        freePodBlock(b);
    }
    template <class U>
    bool operator==(const PageAllocator<U>&) const { return true; }
};

// A list of plain values (points, arcs) for lists of millions: see PodBlock. Grows by doubling.
template <class T>
class PodVector {
    static_assert(std::is_trivially_copyable_v<T>, "values copied as bytes");

public:
    PodVector() = default;
    PodVector(const PodVector& o) { append(o.begin(), o.end()); }
    PodVector(PodVector&& o) noexcept : b_(o.b_), n_(o.n_) { o.b_ = PodBlock(); o.n_ = 0; }
    PodVector& operator=(PodVector o) noexcept {
        std::swap(b_, o.b_);
        std::swap(n_, o.n_);
        return *this;
    }
    ~PodVector() { freePodBlock(b_); }

    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    T* data() { return static_cast<T*>(b_.p); }
    const T* data() const { return static_cast<const T*>(b_.p); }
    T* begin() { return data(); }
    T* end() { return data() + n_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + n_; }
    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }
    T& front() { return data()[0]; }
    T& back() { return data()[n_ - 1]; }
    const T& front() const { return data()[0]; }
    const T& back() const { return data()[n_ - 1]; }

    void push_back(const T& v) {
        if (n_ == capacity()) grow(n_ + 1);
        data()[n_++] = v;
    }
    void append(const T* first, const T* last) {
        const size_t k = size_t(last - first);
        if (k == 0) return;
        if (n_ + k > capacity()) grow(n_ + k);
        std::memcpy(static_cast<void*>(data() + n_), first, k * sizeof(T));
        n_ += k;
    }
    void reserve(size_t n) {
        if (n > capacity()) growPodBlock(b_, n_ * sizeof(T), n * sizeof(T));
    }
    void clear() { n_ = 0; }

private:
    size_t capacity() const { return b_.bytes / sizeof(T); }
    void grow(size_t need) { reserve(std::max({need, capacity() * 2, size_t(16)})); }
    PodBlock b_;
    size_t n_ = 0;
};

// Colour of a shape as the file gives it.
struct ColorSpec {
    int aci = 256;         // 0 by block, 256 by layer, 1..255 index colour (7: the default colour)
    int rgb24 = -1;        // true colour 0xRRGGBB when >= 0, overrides aci
};

// Resolved colour of a batch: the default colour (switched between black and white by the
// viewer) or a fixed colour.
struct DrawColor {
    bool isDefault = true;
    QRgb rgb = 0;
    bool operator==(const DrawColor& o) const { return isDefault == o.isDefault && (isDefault || rgb == o.rgb); }
};

QRgb aciColor(int index);          // 1..255; 7 gives white (callers treat 7 as the default colour)

// Parametric elliptic arc: P(t) = c + u cos t + v sin t, t from t0 over sweep (radians, may be
// negative). Circles, arcs, ellipses and polyline bulges all take this form, and it survives
// any affine transform of a block insert.
struct Arc {
    QPointF c, u, v;
    double t0 = 0, sweep = 0;
    double cos0 = 1, sin0 = 0;     // cos t0 and sin t0, set when the arc is placed in a batch
};

// One line of text: its baseline frame in drawing coordinates. xAxis runs along the baseline
// with the length of one text height times the width factor, yAxis points up with the length
// of one text height; the origin already carries the vertical alignment.
struct Text {
    QPointF origin, xAxis, yAxis;
    int halign = 0;        // 0 left, 1 centre, 2 right
    QString text;
    float advance = 0;     // length along xAxis, in text heights (textAdvance of the text)
};

struct ShapeAttr {
    int layer = 0;         // index into the reader's layer table
    ColorSpec color;
};

struct RawPoly { ShapeAttr a; uint32_t first = 0, count = 0; bool closed = false; bool fill = false; };
struct RawArc { ShapeAttr a; Arc arc; };
struct RawText { ShapeAttr a; Text text; };
struct RawPoint { ShapeAttr a; QPointF p; };
struct RawInsert {
    ShapeAttr a;
    int block = -1;
    QTransform xf;         // block coordinates, after the block's base point is taken off, to container
    int cols = 1, rows = 1;
    QPointF colStep, rowStep;   // in container coordinates
    double z = 0;
};

// Shapes of the model space or of one block, in that container's coordinates.
struct Container {
    QString name;
    QPointF base;                  // block base point
    PodVector<QPointF> pts;        // the vertices of every RawPoly
    PodVector<RawPoly> polys;
    PodVector<RawArc> arcs;
    std::vector<RawText, PageAllocator<RawText>> texts;
    PodVector<RawPoint> points;
    PodVector<RawInsert> inserts;
    double zmin = 0, zmax = 0;
    bool hasZ = false;
    void noteZ(double z);
    size_t shapeCount() const { return polys.size() + arcs.size() + texts.size() + points.size() + inserts.size(); }
};

struct LayerInfo {
    QString name;
    ColorSpec color;       // aci 7 when the layer table gives none
    bool visible = true;
};

// An arc cut into `n` segments: the cosine and sine of the turn of one step.
struct ArcSteps {
    int n = 0;
    double cos = 1, sin = 0;
};

// What painting needs: one batch per layer and colour.
struct Batch {
    int layer = 0;
    DrawColor color;
    PodVector<QPointF> lines;         // segment end points, two per segment
    PodVector<Arc> arcs;
    std::vector<QPolygonF> fills;
    PodVector<QPointF> points;
    std::vector<Text, PageAllocator<Text>> texts;
    // How the arcs are cut into segments fine enough for the scale they were made for; kept
    // while the scale stays (panning and repainting reuse them).
    mutable PodVector<ArcSteps> arcSteps;
    mutable double arcScaleX = 0, arcScaleY = 0;
};

struct Extents {
    double left = 0, top = 0, z1 = 0, right = 0, bottom = 0, z2 = 0;
    double width() const { return right - left; }
    double height() const { return top - bottom; }
};

struct Model {
    std::vector<LayerInfo> layers;
    std::vector<Batch> batches;
    Extents extents;
    bool empty = true;
    bool is3d = false;
    QString unitsName;            // "mm" for plot files, empty for drawings in their own units
    // Kinds of entity the reader met but does not draw, with their counts, in the order met.
    std::vector<std::pair<QString, int>> skipped;
    // Kinds of entity the reader took into the drawing (model space, paper space or a block),
    // with their counts, in the order met: together with `skipped` every entity of the file.
    // Some are held without a picture of their own by design: a viewport, an attribute
    // definition inside a block (its inserts show the values), an invisible attribute.
    std::vector<std::pair<QString, int>> drawn;
    bool cutShort = false;        // the file ends before its end-of-file record
};

// The font texts are drawn with, at a size of 100 pixels, and its cap height per pixel (one
// text height of a drawing is one cap height).
const QFont& textFont();
double textCapRatio();
// Advance of a line of text in text heights: the sum of its characters' advances, without
// kerning, exactly as the painter places the glyphs.
double textAdvance(const QString& text);

// The text font's glyph and advance per UTF-16 unit, looked up once per character and kept
// (the table has a fixed size, whatever the drawings hold). Any thread.
class TextGlyphs {
public:
    static const TextGlyphs& get();
    quint32 glyph(char16_t c) const { load(c); return glyph_[c].load(std::memory_order_acquire); }
    // Advance in text heights.
    float advance(char16_t c) const { load(c); return advance_[c].load(std::memory_order_relaxed); }
    // The outline of a glyph at 100 pixels, and the font at another pixel size (each a copy of
    // its own, made under the table's lock: the font engine is shared).
    QPainterPath outline(quint32 glyph) const;
    QRawFont fontAt(int pixelSize) const;

private:
    TextGlyphs();
    void load(char16_t c) const {
        if (!(loaded_[c >> 6].load(std::memory_order_acquire) >> (c & 63) & 1)) fill(c);
    }
    void fill(char16_t c) const;
    QRawFont raw_;
    double capPx_ = 72;
    mutable std::unique_ptr<std::atomic<quint32>[]> glyph_;
    mutable std::unique_ptr<std::atomic<float>[]> advance_;
    mutable std::unique_ptr<std::atomic<quint64>[]> loaded_;   // one bit per character
};

// Limits that keep a hostile file from exhausting memory or time.
struct Budget {
    size_t maxItems = 8'000'000;    // vertices, arcs, texts and block expansions after inserts
    int maxDepth = 24;              // nesting of block inserts
};

// Largest coordinate taken from a file; anything beyond (or not finite) drops the shape.
constexpr double kMaxCoord = 1e12;
inline bool finiteCoord(double v) { return v == v && v <= kMaxCoord && v >= -kMaxCoord; }
inline bool finitePoint(const QPointF& p) { return finiteCoord(p.x()) && finiteCoord(p.y()); }

// Expands containers into a Model. Returns false with `error` set when the budget runs out.
//
// A reader may also hand it the model space's shapes as it reads them (placeDirectly()): they
// go straight into their batches, in the order and with the colours the expansion of a
// container holding them would give, and no copy of them is kept. Their colours come from the
// layer table as it stands; a layer whose colour is set after a shape took it makes the
// placement void (stale()), and the drawing must be read again without it.
class ModelBuilder {
public:
    ModelBuilder(const std::vector<Container>& blocks, std::vector<LayerInfo> layers, Budget budget = {});
    bool build(const Container& modelSpace, Model& out, QString* error);

    // Shapes of the model space from here on come through place*(), coloured by `layers` (the
    // reader's table, read as it grows); build() takes the final table.
    void placeDirectly(const std::vector<LayerInfo>* layers);
    bool placing() const { return live_ != nullptr; }
    void placePoly(const ShapeAttr& a, const QPointF* v, uint32_t count, bool closed, bool fill);
    void placeArc(const ShapeAttr& a, const Arc& arc);
    void placeText(const ShapeAttr& a, Text&& t);
    void placePoint(const ShapeAttr& a, const QPointF& p);
    size_t placedCount() const { return placedPolys_ + placedArcs_ + placedTexts_ + placedPoints_; }
    // The reader set the colour of `layer` (from `before`).
    void layerColorSet(int layer, const ColorSpec& before);
    bool stale() const { return stale_; }
    // The final layer table, for build() after placing.
    void setLayers(std::vector<LayerInfo> layers) { layers_ = std::move(layers); }

private:
    struct Frame { QTransform xf; int layer0 = -1; DrawColor byBlock; double z = 0; };
    bool expand(const Container& c, const Frame& f, int depth);
    template <class Map> void putPoly(Batch& b, const QPointF* v, uint32_t count, bool closed, bool fill, Map map);
    void putArc(Batch& b, Arc a);
    void putText(Batch& b, Text&& t);
    Batch& batch(int layer, const DrawColor& color);
    DrawColor resolve(const ShapeAttr& a, const Frame& f, int& layer) const;
    size_t placed(const ShapeAttr& a, int pass, size_t index);   // the batch's index
    void addPoint(const QPointF& p);
    void addArcBounds(Arc& a);      // also sets the arc's cos0, sin0
    void addX(double x);
    void addY(double y);
    bool spend(size_t n);

    const std::vector<Container>& blocks_;
    std::vector<LayerInfo> layers_;
    const std::vector<LayerInfo>* live_ = nullptr;   // while placing: the reader's layer table
    Budget budget_;
    int layer0_ = -1;
    size_t spent_ = 0;
    bool overBudget_ = false;
    std::vector<Batch> batches_;
    std::unordered_map<uint64_t, size_t> batchIndex_;   // (layer, colour) to batch
    uint64_t lastKey_ = 0;
    size_t lastBatch_ = SIZE_MAX;
    std::vector<char> onStack_;
    double minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
    double minZ_ = 0, maxZ_ = 0;
    bool any_ = false, anyZ_ = false;
    // What placing kept: per batch the first shape that went there (the pass of the expansion
    // that meets it first: polylines, arcs, texts, points; and its place in that pass), and
    // the points of single points, which the expansion puts after those of one-vertex polylines.
    std::vector<uint64_t> firstPlaced_;
    std::vector<std::vector<QPointF>> laterPoints_;
    size_t placedPolys_ = 0, placedPts_ = 0, placedArcs_ = 0, placedTexts_ = 0, placedPoints_ = 0;
    std::vector<char> colorTaken_;  // per layer: a placed shape took its colour
    struct PlacedBatch { int layer = 0, aci = 0, rgb24 = 0; size_t batch = SIZE_MAX; };
    PlacedBatch placedBatch_[16];
    bool stale_ = false;
};

// Decimal number from text as files write it ("1.5", "-2e3", "1,5"); false when it is no
// number or not finite.
bool parseNumber(const char* begin, const char* end, double& out);

} // namespace cad
