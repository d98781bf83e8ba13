// DXF reading, the family of blocks, inserts and tables: the layer table, BLOCK and ENDBLK
// (a block's entities go into a container of its own), INSERT (a block placed, in rows and
// columns), and what is drawn by its frame: ACAD_TABLE (its grid of cells) and IMAGE (a
// picture's outline); VIEWPORT draws nothing of its own. Their groups read from the record
// (cad_dxf_entities.h), and the adapter's functions that take them in (cad_dxf_model.h).
#include "platform/cad_dxf_model.h"

namespace cad::dxf {

namespace {

// A picture is shown as its frame: from its corner along its pixel vectors times its size.
void image(const Record& rec, Adapter& adapter) {
    const QPointF p(rec.real(10), rec.real(20)), u(rec.real(11), rec.real(21)), v(rec.real(12), rec.real(22));
    const double w = rec.real(13), h = rec.real(23);
    const QPointF a = p, b = p + u * w, c = p + u * w + v * h, d = p + v * h;
    adapter.addSegments({a, b, b, c, c, d, d, a});
}

// A table is shown as its grid of rows and columns from its top-left corner.
void table(const Record& rec, Adapter& a) {
    QPointF dir(rec.real(11, 1), rec.real(21, 0));
    const double len = std::hypot(dir.x(), dir.y());
    dir = len > 0 ? dir / len : QPointF(1, 0);
    const QPointF down(dir.y(), -dir.x());
    const QPointF p(rec.real(10), rec.real(20));
    std::vector<double> heights, widths;
    for (const Pair& g : rec.groups()) {
        if (g.code == 141 && heights.size() < 10000) heights.push_back(g.num);
        else if (g.code == 142 && widths.size() < 10000) widths.push_back(g.num);
    }
    double H = 0, W = 0;
    for (double h : heights) H += h;
    for (double w : widths) W += w;
    std::vector<QPointF> ends;
    double y = 0;
    ends.push_back(p); ends.push_back(p + dir * W);
    for (double h : heights) { y += h; ends.push_back(p + down * y); ends.push_back(p + down * y + dir * W); }
    double x = 0;
    ends.push_back(p); ends.push_back(p + down * H);
    for (double w : widths) { x += w; ends.push_back(p + dir * x); ends.push_back(p + dir * x + down * H); }
    if (W > 0 || H > 0) a.addSegments(ends);
}

} // namespace

// A layer of the table of layers: its name, colour and whether it is shown.
void loadLayer(const Record& rec, Adapter& a) {
    LayerData d;
    d.name = rec.text(2);
    d.flags = rec.integer(70);
    Attributes at;
    at.color = rec.integer(62, 256);
    at.color24 = rec.integer(420, -1);
    a.addLayer(d, at);
}

// A block's definition begins: the entities up to its end (ENDBLK) are the block's.
void loadBlock(const Record& rec, Adapter& a) {
    BlockData d;
    d.name = rec.text(2);
    d.flags = rec.integer(70);
    d.bpx = rec.real(10);
    d.bpy = rec.real(20);
    a.addBlock(d);
}

Taken loadInsertsAndTables(Kind kind, const Record& rec, Adapter& a) {
    if (kind == Kind::Insert) {
        InsertData d;
        d.name = rec.text(2);
        d.ipx = rec.real(10); d.ipy = rec.real(20); d.ipz = rec.real(30);
        d.sx = rec.real(41, 1); d.sy = rec.real(42, 1); d.sz = rec.real(43, 1);
        d.angle = rec.real(50);
        d.cols = rec.integer(70, 1);
        d.rows = rec.integer(71, 1);
        d.colSp = rec.real(44);
        d.rowSp = rec.real(45);
        const int block = a.addInsert(d);
        if (block < 0) return Taken::Drawn;       // a placement that cannot be drawn: nothing to show
        a.insertCounted(block);
        return Taken::Later;
    } else if (kind == Kind::Image) {
        image(rec, a);
    } else if (kind == Kind::AcadTable) {
        table(rec, a);
    } else if (kind == Kind::Viewport) {
        // A window onto the model space in a layout: nothing of its own to draw.
    } else {
        return Taken::Skipped;
    }
    return Taken::Drawn;
}

// ---------------------------------------------------------------------------------------------
// Into the model.

void Adapter::addLayer(const LayerData& d, const Attributes& a) {
    const int i = layerIndex(d.name);
    LayerInfo& l = layers[size_t(i)];
    const ColorSpec before = l.color;
    if (!d.name.empty()) l.name = decode_(d.name);     // the table's spelling of the name
    int aci = a.getColor();
    l.visible = !(aci < 0 || d.off || (d.flags & 1));
    aci = std::abs(aci);
    l.color.aci = (aci == 0 || aci > 255) ? 7 : aci;
    l.color.rgb24 = a.getColor24() >= 0 ? (a.getColor24() & 0xFFFFFF) : -1;
    if (placer_) placer_->layerColorSet(i, before);
}

void Adapter::addBlock(const BlockData& d) {
    const int i = blockIndex(d.name);
    finishPolyline();
    inBlock_ = true;
    if (defined_[size_t(i)]) { current_ = -1; scratch_ = Container(); return; }   // second definition
    defined_[size_t(i)] = 1;
    Container& c = blocks[size_t(i)];
    c.base = QPointF(d.bpx, d.bpy);
    if (!finitePoint(c.base)) c.base = QPointF();
    current_ = (d.flags & 4) ? -1 : i;      // external references are not in this file
}

void Adapter::endBlock() {
    finishPolyline();
    current_ = -1;
    inBlock_ = false;
}

int Adapter::addInsert(const InsertData& d) {
    if (!spend(1)) return -1;
    const QPointF ip(d.ipx, d.ipy);
    const double big = 1e9;
    if (!finitePoint(ip) || !std::isfinite(d.sx) || !std::isfinite(d.sy) || std::abs(d.sx) > big ||
        std::abs(d.sy) > big || !std::isfinite(d.angle) || !finiteCoord(d.colSp) || !finiteCoord(d.rowSp))
        return -1;
    RawInsert in;
    in.a = attr();
    in.block = blockIndex(d.name);
    const Ocs o = Ocs::of(getExtrusion()->getDirection(), d.ipz);
    QTransform xf;
    xf.scale(d.sx == 0 ? 1 : d.sx, d.sy == 0 ? 1 : d.sy);
    QTransform rot;
    rot.rotate(std::fmod(d.angle, 360.0));
    xf = xf * rot * QTransform::fromTranslate(ip.x(), ip.y());
    if (!o.identity) xf = xf * o.xf;
    in.xf = xf;
    in.cols = std::clamp(d.cols, 1, 32767);
    in.rows = std::clamp(d.rows, 1, 32767);
    const QPointF colDir = rot.map(QPointF(d.colSp, 0)), rowDir = rot.map(QPointF(0, d.rowSp));
    in.colStep = o.mapVector(colDir);
    in.rowStep = o.mapVector(rowDir);
    in.z = finiteCoord(d.ipz) ? d.ipz : 0;
    target().inserts.push_back(in);
    return in.block;
}

void Adapter::addSegments(const std::vector<QPointF>& ends) {
    for (size_t i = 0; i + 1 < ends.size(); i += 2) addPoly({ends[i], ends[i + 1]}, false, false, Ocs());
}

} // namespace cad::dxf
