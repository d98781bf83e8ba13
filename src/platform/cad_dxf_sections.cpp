// DXF reading, the loader: the tagger's records (cad_dxf_pairs.h) taken section by section. The
// header gives the code page and the dimension style, the table of layers the layers; the
// blocks and the entities are counted, the groups every entity shares read here, and the rest
// of each entity handed to the loader of its family (cad_dxf_entities.h).
#include "platform/cad_dxf_sections.h"

namespace cad::dxf {

// What the header says that the drawing needs: its version and code page (how its text is
// decoded), and the size and decimals of a dimension's text.
void Reader::readHeader() {
    std::string version, codePage;
    double dimText = 0, dimScale = 1;
    for (size_t i = 0; i + 1 < groups_.size(); ++i) {
        if (groups_[i].code != 9) continue;
        const std::string_view key = trim(groups_[i].value);
        const Pair& v = groups_[i + 1];
        if (key == "$ACADVER") version = std::string(trim(v.value));
        else if (key == "$DWGCODEPAGE") codePage = std::string(trim(v.value));
        else if (key == "$DIMTXT" && v.code == 40) dimText = v.num;
        else if (key == "$DIMSCALE" && v.code == 40) dimScale = v.num;
        else if (key == "$DIMDEC" && v.code == 70) a_.dimDecimals = std::clamp(toInt(v.num), 0, 8);
    }
    decode_ = TextDecoder(version, codePage);
    if (!(dimScale > 0) || !finiteCoord(dimScale)) dimScale = 1;
    if (dimText > 0 && finiteCoord(dimText * dimScale)) a_.dimTextHeight = dimText * dimScale;
}

// The groups every entity shares: layer (8), colour (62, 420), paper space (67), extrusion
// (210, 220, 230).
void Reader::setAttributes() {
    Attributes& at = a_.attributes;
    double* d = a_.extrusion.dir;
    std::string_view layer("0");
    at.color = 256;
    at.color24 = -1;
    at.paper = false;
    d[0] = 0; d[1] = 0; d[2] = 1;
    // The first of each group counts.
    if (const Pair* g = find(8)) layer = trim(g->value).substr(0, kMaxValueLength);
    if (const Pair* g = find(62)) at.color = toInt(g->num);
    if (const Pair* g = find(420)) at.color24 = toInt(g->num);
    if (const Pair* g = find(67)) at.paper = toInt(g->num) == 1;
    if (const Pair* g = find(210)) d[0] = g->num;
    if (const Pair* g = find(220)) d[1] = g->num;
    if (const Pair* g = find(230)) d[2] = g->num;
    at.layer = layer;
}

bool Reader::flush(std::string_view type, QString* error) {
    const Kind kind = kindOf(type);
    if (kind == Kind::Section) {
        const Pair* name = find(2);
        const std::string_view n = name ? trim(name->value) : std::string_view();
        section_ = n.empty() ? Section::Unnamed : n == "HEADER" ? Section::Header : n == "TABLES" ? Section::Tables
                 : n == "BLOCKS" ? Section::Blocks : n == "ENTITIES" ? Section::Entities : Section::Other;
        if (section_ == Section::Header) readHeader();
        if (part_ && section_ != Section::Entities && section_ != Section::Other) {
            outOfPlace_ = true;
            return false;
        }
        if (section_ == Section::Entities && pauseAtEntities_) paused_ = true;
        return true;
    }
    if (kind == Kind::Endsec) { section_ = Section::Ended; return true; }

    if (section_ == Section::Tables) {
        if (kind == Kind::Layer && !broken_) loadLayer(*this, a_);
        return true;
    }
    if (!(section_ == Section::Unnamed || section_ == Section::Blocks || section_ == Section::Entities)) return true;

    if (++entities_ > std::min(kMaxEntities, budget_.maxItems)) {
        if (error) *error = kTooLarge;
        return false;
    }
    if (part_ && (kind == Kind::Block || kind == Kind::Endblk)) {
        outOfPlace_ = true;
        return false;
    }
    if (kind == Kind::Block) {
        loadBlock(*this, a_);
        return true;
    }
    if (kind == Kind::Endblk) { a_.endBlock(); return true; }
    if (kind == Kind::Seqend) { a_.endSequence(); return true; }
    if (kind == Kind::Vertex) {
        // A vertex belongs to the polyline before it; without one (or of a polyline that
        // could not be read, which is named) it is nothing of its own.
        if (broken_ || !a_.polylineOpen()) return true;
        setAttributes();
        loadVertex(*this, a_);
        return true;
    }
    a_.endEntity();                 // any other entity ends an open polyline
    if (broken_) {                  // a number that cannot be read: the entity is named, not drawn
        a_.countSkipped(type, kind);
        return true;
    }
    setAttributes();
    switch (entity(kind)) {
    case Taken::Drawn: a_.countDrawn(type, kind); break;
    case Taken::Skipped: a_.countSkipped(type, kind); break;
    case Taken::Later: break;
    }
    // A polyline stays open for its vertices.
    if (kind != Kind::Polyline) a_.endEntity();
    return true;
}

// The entity's own groups, read by the loader of its family.
Taken Reader::entity(Kind kind) {
    switch (kind) {
    case Kind::Line: case Kind::Point: case Kind::Circle: case Kind::Arc: case Kind::Ellipse: case Kind::Spline:
    case Kind::Leader: case Kind::Hatch:
        return loadLinesAndCurves(kind, *this, a_);
    case Kind::Polyline: case Kind::Lwpolyline: case Kind::Solid: case Kind::Trace: case Kind::Face3d:
        return loadPolylinesAndMeshes(kind, *this, a_);
    case Kind::Text: case Kind::Attrib: case Kind::Attdef: case Kind::Mtext: case Kind::Dimension:
        return loadTextAndDimensions(kind, *this, a_);
    case Kind::Insert: case Kind::Image: case Kind::AcadTable: case Kind::Viewport:
        return loadInsertsAndTables(kind, *this, a_);
    default:
        return Taken::Skipped;
    }
}

} // namespace cad::dxf
