#pragma once
// DXF reading, third stage: the drawing model. The adapter takes the records of the entities
// (cad_dxf_entities.h) and fills the model's containers: the model space, the paper space and a
// container per block, each shape with its layer and colour. The model space goes straight into
// the drawing's batches (ModelBuilder) when the builder places it as it is read. Layer and block
// names ignore letter case. What waits for the end of the file (inserts and dimensions counted
// once their blocks are known, dimensions drawn from their points) is settled by finish().
//
// The adapter's functions are defined by stage: the containers, layers, blocks and the shapes
// every kind ends in, in cad_dxf_model.cpp; what turns one family's records into shapes, in that
// family's unit (see cad_dxf_entities.h).
#include "platform/cad_dxf_entities.h"

#include <QTransform>

#include <climits>
#include <initializer_list>

namespace cad::dxf {

// An entity's coordinate system (its extrusion direction and elevation) onto the world's.
struct Ocs {
    bool identity = true;
    QTransform xf;        // entity coordinates (x, y at height z) to world x, y
    double nx = 0, ny = 0, nz = 1;

    static Ocs of(const double* dir, double z) {
        Ocs o;
        // Seen from above, as most are (the same as worked out below, signs of zero included).
        if (!dir || (dir[0] == 0 && dir[1] == 0 && dir[2] == 1 && !std::signbit(dir[0]) && !std::signbit(dir[1]))) return o;
        double nx = dir[0], ny = dir[1], nz = dir[2];
        const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (!(len > 1e-12) || !std::isfinite(len)) { nx = 0; ny = 0; nz = 1; }
        else { nx /= len; ny /= len; nz /= len; }
        o.nx = nx; o.ny = ny; o.nz = nz;
        if (std::abs(nx) < 1e-12 && std::abs(ny) < 1e-12 && nz > 0) {
            o.identity = true;
            return o;
        }
        // The arbitrary axis rule of the format.
        double ax, ay, az;
        if (std::abs(nx) < 1.0 / 64 && std::abs(ny) < 1.0 / 64) { ax = nz; ay = 0; az = -nx; }      // (0,1,0) x N
        else { ax = -ny; ay = nx; az = 0; }                                                         // (0,0,1) x N
        const double al = std::sqrt(ax * ax + ay * ay + az * az);
        ax /= al; ay /= al; az /= al;
        const double bx = ny * az - nz * ay, by = nz * ax - nx * az;
        o.identity = false;
        o.xf = QTransform(ax, ay, bx, by, finiteCoord(z) ? z * nx : 0, finiteCoord(z) ? z * ny : 0);
        return o;
    }
    QPointF map(const QPointF& p) const { return identity ? p : xf.map(p); }
    QPointF mapVector(const QPointF& v) const {
        if (identity) return v;
        return xf.map(v) - xf.map(QPointF(0, 0));
    }
};

// The records of the entities into the model's containers (see the top of this file).
class Adapter {
public:
    Adapter(const TextDecoder& decode, size_t maxItems) : decode_(decode), maxItems_(maxItems) {
        model_.name = QStringLiteral("*Model_Space");
    }
    Adapter(const Adapter& base, const TextDecoder& decode);

    // What the part `p` read, taken in after everything read before it, as if it had been
    // read here: `layers0` and `blocks0` are the counts of layers and blocks `p` began with.
    void join(Adapter& p, size_t layers0, size_t blocks0);

    Attributes attributes;      // of the entity being read
    Extrusion extrusion;
    const Extrusion* getExtrusion() const { return &extrusion; }

    // The model space's shapes from here on go to `placer` as they are read.
    void placeWith(ModelBuilder* placer) { placer_ = placer; }
    size_t modelShapes() const { return model_.shapeCount() + (placer_ ? placer_->placedCount() : 0); }

    std::vector<Container> blocks;
    std::vector<std::string> blockNames;
    std::vector<std::string> layerNames;
    std::vector<LayerInfo> layers;
    Container model_, paper_;
    bool overBudget = false;

    int layerIndex(std::string_view raw);
    int blockIndex(const std::string& name);

    // The entity being read ends: a polyline, spline or leader still open is finished.
    void endEntity() {
        if (poly_.open) finishPolyline();
        if (spline_.open) finishSpline();
        if (leader_.open) finishLeader();
    }

    // Kinds of entity that are not drawn, and of those taken into the drawing, counted by name.
    void countSkipped(std::string_view type, Kind kind) { skippedCount_.add(skipped, type, kind); }
    void countDrawn(std::string_view type, Kind kind) { drawnCount_.add(drawn, type, kind); }
    void countSkipped(std::string_view type) { countSkipped(type, kindOf(type)); }
    void countDrawn(std::string_view type) { countDrawn(type, kindOf(type)); }
    std::vector<std::pair<QString, int>> skipped, drawn;

    // An insert is drawn when its block is defined somewhere in the file (before or after it).
    void insertCounted(int block) { pendingInserts_.push_back(block); }

    // Size of a dimension's text and its decimals, from the drawing's header.
    double dimTextHeight = 2.5;
    int dimDecimals = 2;

    // Everything read: what waited for the end of the file is settled.
    void finish();

    // ---- layers, blocks, inserts, frames (cad_dxf_blocks.cpp)
    void addLayer(const LayerData& d, const Attributes& a);
    void addBlock(const BlockData& d);
    void endBlock();
    bool inBlock() const { return inBlock_; }
    // The insert's block, -1 when the placement cannot be drawn.
    int addInsert(const InsertData& d);
    // Straight lines in world coordinates (frames of pictures and tables).
    void addSegments(const std::vector<QPointF>& ends);

    // ---- lines and curves (cad_dxf_curves.cpp)
    void addPoint(const PointData& d);
    void addLine(const LineData& d);
    void addArc(const ArcData& d);
    void addCircle(const CircleData& d) { addCircular(d.cx, d.cy, d.cz, d.radius, 0, 2 * M_PI); }
    void addEllipse(const EllipseData& d);
    void addSpline(const SplineData& d);
    void addControlPoint(const ControlPointData& d);
    void addFitPoint(const FitPointData& d);
    void addKnot(const KnotData& d);
    void addLeader(const int&);
    void addLeaderVertex(const LeaderVertexData& d);
    // A hatch: its boundary loops (in the hatch's own coordinates) drawn, and filled when the
    // pattern is solid. Loops are joined into one polygon so that islands stay holes.
    void addHatch(const std::vector<std::vector<QPointF>>& loops, bool solid, const Ocs& o);
    // A spline as read: the entity's, or a hatch boundary's spline edge.
    struct Ctrl { double x, y, z, w; };
    struct SplineState {
        bool open = false;
        int degree = 3;
        bool closed = false;
        ShapeAttr a;
        std::vector<Ctrl> ctrl;
        std::vector<QPointF> fit;
        std::vector<double> knots;
    };

    // ---- polylines and meshes (cad_dxf_polylines.cpp)
    // An old-style polyline: its vertices follow as records of their own up to its end of
    // sequence (or, in a file that leaves that out, up to the next entity).
    void addPolyline(const PolylineData& d);
    bool polylineOpen() const { return poly_.open; }
    void addVertex(const VertexData& d);
    void endSequence() { finishPolyline(); }
    void addSolid(const TraceData& d) { quad(d, true, true); }
    void addTrace(const TraceData& d) { quad(d, true, true); }
    void add3dFace(const TraceData& d) { quad(d, false, false); }

    // ---- text and dimensions (cad_dxf_text.cpp)
    void addText(const TextData& d) { text(d); }
    void addAttribute(const TextData& d) { text(d); }
    void addMText(const MTextData& d);
    // A dimension is drawn through its block; a file that leaves the block out gets the
    // dimension drawn from its definition points once the whole file is read.
    void addDimension(const DimensionData& d);

private:
    // ---- the containers and the shapes every kind ends in (cad_dxf_model.cpp)
    Container& target() {
        if (into_ != kNone) {
            if (into_ >= 0 && size_t(into_) < blocks.size()) return blocks[size_t(into_)];
            return into_ == kModel ? model_ : into_ == kPaper ? paper_ : scratch_;
        }
        // Blocks are held by index: a new block name read inside a block may move the list.
        if (inBlock_) return current_ >= 0 ? blocks[size_t(current_)] : scratch_;
        const bool paper = paperFor_ >= 0 ? paperFor_ == 1 : attributes.isInPaperSpace();
        return paper ? paper_ : model_;
    }

    ShapeAttr attr() {
        const Attributes& a = attributes;         // the current entity's, set by the reader
        ShapeAttr s;
        s.layer = recentLayer(a.getLayer());
        int aci = a.getColor();
        s.color.aci = (aci < 0 || aci > 256) ? 256 : aci;
        s.color.rgb24 = a.getColor24() >= 0 ? (a.getColor24() & 0xFFFFFF) : -1;
        return s;
    }

    // Shapes of the model space go straight into the drawing's batches when the builder places
    // them as they are read; any other container keeps its own.
    bool direct(const Container& c) const { return placer_ && &c == &model_; }
    void putPoint(Container& c, const ShapeAttr& a, const QPointF& p) {
        if (direct(c)) placer_->placePoint(a, p);
        else c.points.push_back({a, p});
    }

    bool spend(size_t n) {
        items_ += n;
        if (items_ > maxItems_) overBudget = true;
        return !overBudget;
    }

    void addPoly(std::initializer_list<QPointF> pts, bool closed, bool fill, const Ocs& o, const ShapeAttr* a = nullptr) {
        addPolyRange(pts.begin(), pts.size(), closed, fill, o, a);
    }
    void addPolyRange(const QPointF* pts, size_t n, bool closed, bool fill, const Ocs& o, const ShapeAttr* a = nullptr);
    void addArc(const Arc& a, const ShapeAttr* at = nullptr);
    void addTextShape(Text t, const Ocs& o, const ShapeAttr* a = nullptr);

    // Counts per kind of entity in the order met: a known kind finds its place at once.
    struct KindCounter {
        std::unordered_map<std::string, size_t> index;
        size_t known[size_t(Kind::Count)];
        KindCounter() { std::fill(std::begin(known), std::end(known), SIZE_MAX); }
        void add(std::vector<std::pair<QString, int>>& list, std::string_view type, Kind kind, int n = 1);
    };

    static constexpr int kNone = INT_MIN, kModel = -1, kPaper = -2, kScratch = -3;
    struct PendingDimension {
        DimensionData d;
        ShapeAttr a;
        int container = kModel;
        int block = -1;
    };

    // ---- lines and curves
    struct LeaderState { bool open = false; ShapeAttr a; std::vector<QPointF> pts; };
    void addCircular(double cx, double cy, double cz, double r, double t0, double sweep);
    void finishSpline();
    void finishLeader();

    // ---- polylines and meshes
    struct PolyVertex { QPointF p; double z = 0; double bulge = 0; double w0 = 0, w1 = 0; };
    struct Face { int v[4]; };
    struct PolyState {
        bool open = false;
        bool paper = false;
        int flags = 0;
        unsigned m = 0, n = 0;
        double width0 = 0, width1 = 0;
        Ocs ocs;
        ShapeAttr a;
        std::vector<PolyVertex> v;
        std::vector<Face> faces;
    };
    void finishPolyline();
    void emitPolyline(const std::vector<PolyVertex>& v);
    void emitFaces(const std::vector<PolyVertex>& v, const ShapeAttr& a);
    void emitWide(const std::vector<PolyVertex>& v, bool closed, const Ocs& o, const ShapeAttr& a);
    void emitBulged(const std::vector<PolyVertex>& v, bool closed, const Ocs& o, const ShapeAttr& a);
    void quad(const TraceData& d, bool fill, bool swap);

    // ---- text and dimensions
    void text(const TextData& d);
    bool dimensionFromPoints(const DimensionData& d, const ShapeAttr& a);

    const TextDecoder& decode_;
    size_t maxItems_;
    size_t items_ = 0;
    int current_ = -1;          // block being read, -1 for none (or one not kept)
    Container scratch_;
    bool inBlock_ = false;
    // Names of layers and blocks to indexes, looked up by a view of the file's text without
    // making a string. The format's names ignore letter case: "Hidden" and "HIDDEN" are one layer.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const {
            size_t h = 1469598103934665603ull;
            for (const char ch : s) h = (h ^ size_t(upper(ch))) * 1099511628211ull;
            return h;
        }
    };
    struct NameEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const {
            if (a.size() != b.size()) return false;
            for (size_t i = 0; i < a.size(); ++i)
                if (upper(a[i]) != upper(b[i])) return false;
            return true;
        }
    };
    static char upper(char ch) { return (ch >= 'a' && ch <= 'z') ? char(ch - 32) : ch; }
    std::unordered_map<std::string, int, NameHash, NameEqual> layerIdx_;
    std::unordered_map<std::string, int, NameHash, NameEqual> blockIdx_;
    std::vector<char> defined_;
    PolyState poly_;
    std::vector<QPointF> run_;  // straight runs of the polyline being emitted
    std::vector<QPointF> mapped_;   // the points of a placed shape in world coordinates
    ModelBuilder* placer_ = nullptr;
    int paperFor_ = -1;         // 0 or 1: shapes go to the model or the paper space whatever the entity says
    SplineState spline_;
    LeaderState leader_;
    KindCounter skippedCount_, drawnCount_;
    std::vector<int> pendingInserts_;
    std::vector<PendingDimension> pendingDimensions_;
    int into_ = kNone;          // shapes go to this container whatever is being read
    // The layers of the last few entities by their spelling in the file (drawings mostly take
    // turns among a few layers): a compare instead of a lookup.
    struct RecentLayer { std::string name; int index = -1; };
    RecentLayer recent_[8];
    unsigned nextRecent_ = 0;
    int recentLayer(std::string_view name) {
        for (const RecentLayer& r : recent_)
            if (r.index >= 0 && r.name == name) return r.index;
        RecentLayer& r = recent_[nextRecent_++ % 8];
        r.index = layerIndex(name);
        r.name.assign(name);
        return r.index;
    }
};

} // namespace cad::dxf
