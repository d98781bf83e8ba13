// DXF reading, third stage: the drawing model (see cad_dxf_model.h). The adapter's own state:
// the layers and blocks by name, the containers the shapes go to, the shapes every kind of
// entity ends in (polylines, arcs, texts), the counts by kind, what a part read on another
// processor brings in (join), and what waits for the end of the file (finish).
#include "platform/cad_dxf_model.h"

namespace cad::dxf {

namespace {

// The shapes of `src` after those of `dst`, their layers and blocks by `L` and `B`.
template <class LayerMap, class BlockMap>
void append(Container& dst, Container& src, LayerMap L, BlockMap B) {
    // The offset of `src`'s points once appended: each polyline's `first` is shifted by it so it
    // still points at its own points. For example, with 10 points already in `dst`, a polyline of
    // `src` starting at 3 starts at 13.
    const uint32_t first = uint32_t(dst.pts.size());
    dst.pts.append(src.pts.begin(), src.pts.end());
    // Taken by copy so its layer and start can change without touching `src`. Texts, below, are
    // moved out, so `src` is left for the caller to clear.
    for (RawPoly r : src.polys) {
        r.a = L(r.a);
        r.first += first;
        dst.polys.push_back(r);
    }
    for (const RawArc& r : src.arcs) dst.arcs.push_back({L(r.a), r.arc});
    for (RawText& r : src.texts) dst.texts.push_back({L(r.a), std::move(r.text)});
    for (const RawPoint& r : src.points) dst.points.push_back({L(r.a), r.p});
    for (RawInsert in : src.inserts) {
        in.a = L(in.a);
        in.block = B(in.block);
        dst.inserts.push_back(in);
    }
    // The z range grows only when `src` saw a z, so an empty range never widens `dst`'s.
    if (src.hasZ) { dst.noteZ(src.zmin); dst.noteZ(src.zmax); }
}

} // namespace

// An adapter for a part of the entities section read on its own (see readDxfFrom): it knows
// the layers and blocks `base` knows so far; names it meets beyond them are its own, and
// join() gives them their places in `base`.
Adapter::Adapter(const Adapter& base, const TextDecoder& decode) : decode_(decode), maxItems_(base.maxItems_) {
    // The base's tables are copied so that every layer or block index below the base's counts
    // means the same here. `blocks` gets as many empty containers as the base has, so block
    // indexes line up while the part's own block shapes start empty.
    model_.name = base.model_.name;
    layerIdx_ = base.layerIdx_;
    layerNames = base.layerNames;
    layers = base.layers;
    blockIdx_ = base.blockIdx_;
    blockNames = base.blockNames;
    defined_ = base.defined_;
    blocks.resize(base.blocks.size());
    dimTextHeight = base.dimTextHeight;
    dimDecimals = base.dimDecimals;
}

void Adapter::join(Adapter& p, size_t layers0, size_t blocks0) {
    // Indexes of `p` renumbered into this adapter's. Those below `layers0` and `blocks0` came from
    // the base and stay as they are; later ones are found or added by name. For example, if `p`
    // added "WALLS" as 5 and this adapter already holds it as 6, p's 5 becomes 6.
    std::vector<int> layer(p.layerNames.size()), block(p.blockNames.size());
    for (size_t j = 0; j < layer.size(); ++j) layer[j] = j < layers0 ? int(j) : layerIndex(p.layerNames[j]);
    for (size_t j = 0; j < block.size(); ++j) block[j] = j < blocks0 ? int(j) : blockIndex(p.blockNames[j]);
    auto L = [&](ShapeAttr a) {
        a.layer = layer[size_t(a.layer)];
        return a;
    };
    // Negative block numbers, such as -1 for an insert that cannot be drawn, pass through
    // unchanged.
    auto B = [&](int b) { return b >= 0 ? block[size_t(b)] : b; };
    Container& m = p.model_;
    // Inserts still go to `model_.inserts`, since the placer takes no inserts; only polylines,
    // arcs, texts and points are placed.
    if (placer_) {
        // Each kind in the order read: the builder orders the batches as if read in turns.
        for (const RawPoly& r : m.polys) placer_->placePoly(L(r.a), m.pts.data() + r.first, r.count, r.closed, r.fill);
        for (const RawArc& r : m.arcs) placer_->placeArc(L(r.a), r.arc);
        for (RawText& r : m.texts) placer_->placeText(L(r.a), std::move(r.text));
        for (const RawPoint& r : m.points) placer_->placePoint(L(r.a), r.p);
        for (RawInsert in : m.inserts) {
            in.a = L(in.a);
            in.block = B(in.block);
            model_.inserts.push_back(in);
        }
        if (m.hasZ) { model_.noteZ(m.zmin); model_.noteZ(m.zmax); }
    } else {
        append(model_, m, L, B);
    }
    append(paper_, p.paper_, L, B);
    // The part's containers are emptied once taken, its texts having been moved out.
    m = Container();
    p.paper_ = Container();
    // Counts are merged by name. `kindOf` recovers the kind so a known kind lands in its cached
    // slot.
    for (const auto& [name, n] : p.skipped) {
        const QByteArray type = name.toLatin1();
        skippedCount_.add(skipped, std::string_view(type.constData(), size_t(type.size())), kindOf(std::string_view(type.constData(), size_t(type.size()))), n);
    }
    for (const auto& [name, n] : p.drawn) {
        const QByteArray type = name.toLatin1();
        drawnCount_.add(drawn, std::string_view(type.constData(), size_t(type.size())), kindOf(std::string_view(type.constData(), size_t(type.size()))), n);
    }
    // Renumbered so that `finish()` looks up `defined_` in this adapter's block numbering.
    for (int b : p.pendingInserts_) pendingInserts_.push_back(B(b));
    for (PendingDimension& pd : p.pendingDimensions_) {
        pd.a = L(pd.a);
        pd.block = B(pd.block);
        pendingDimensions_.push_back(std::move(pd));
    }
    items_ += p.items_;
    // The part's items count against the whole budget, and a part already over budget makes the
    // whole over budget.
    if (items_ > maxItems_ || p.overBudget) overBudget = true;
}

int Adapter::layerIndex(std::string_view raw) {
    // An entity without a layer name is on layer "0". A new layer gets colour 7 and its name
    // decoded for display, while lookups stay on the raw bytes, ignoring letter case.
    const std::string_view name = raw.empty() ? std::string_view("0") : raw;
    auto it = layerIdx_.find(name);
    if (it != layerIdx_.end()) return it->second;
    const int i = int(layers.size());
    layerIdx_.emplace(std::string(name), i);
    layerNames.emplace_back(name);
    LayerInfo info;
    info.name = decode_(std::string(name));
    info.color.aci = 7;
    layers.push_back(info);
    return i;
}

int Adapter::blockIndex(const std::string& name) {
    auto it = blockIdx_.find(name);
    if (it != blockIdx_.end()) return it->second;
    const int i = int(blocks.size());
    blockIdx_.emplace(name, i);
    blockNames.push_back(name);
    blocks.emplace_back();
    blocks.back().name = decode_(name);
    // A block starts as not defined. `finish()` counts its inserts as drawn only once this flag is
    // nonzero.
    defined_.push_back(0);
    return i;
}

void Adapter::KindCounter::add(std::vector<std::pair<QString, int>>& list, std::string_view type, Kind kind, int n) {
    // `at` is a reference into the cache, so setting it below lets the next entity of this kind
    // skip the name lookup. `Kind::Other` is never cached, since many names share it.
    size_t& at = known[size_t(kind)];
    if (kind != Kind::Other && at != SIZE_MAX) {
        list[at].second += n;
        return;
    }
    // Names are cut to 40 bytes, so longer names sharing those bytes share one entry.
    type = type.substr(0, 40);
    auto it = index.find(std::string(type));
    if (it == index.end()) {
        it = index.emplace(std::string(type), list.size()).first;
        list.emplace_back(QString::fromLatin1(type.data(), qsizetype(type.size())), 0);
    }
    if (kind != Kind::Other) at = it->second;
    list[it->second].second += n;
}

void Adapter::addPolyRange(const QPointF* pts, size_t n, bool closed, bool fill, const Ocs& o, const ShapeAttr* a) {
    // The points are charged before they are checked. A polyline with any non-finite point is
    // dropped whole.
    if (n == 0 || !spend(n)) return;
    for (size_t i = 0; i < n; ++i)
        if (!finitePoint(pts[i])) return;
    Container& c = target();
    RawPoly rp;
    rp.a = a ? *a : attr();
    // Placed directly: points not in world coordinates are mapped through the reused `mapped_`
    // buffer. Otherwise they are mapped into the container's shared `pts`, and the polyline keeps
    // their start and count.
    if (direct(c)) {
        const QPointF* v = pts;
        if (!o.identity) {
            mapped_.resize(n);
            for (size_t i = 0; i < n; ++i) mapped_[i] = o.map(pts[i]);
            v = mapped_.data();
        }
        placer_->placePoly(rp.a, v, uint32_t(n), closed, fill);
        return;
    }
    rp.first = uint32_t(c.pts.size());
    rp.count = uint32_t(n);
    rp.closed = closed;
    rp.fill = fill;
    for (size_t i = 0; i < n; ++i) c.pts.push_back(o.map(pts[i]));
    c.polys.push_back(rp);
}

void Adapter::addArc(const Arc& a, const ShapeAttr* at) {
    // An arc costs four items whatever its size.
    if (!spend(4)) return;
    Container& c = target();
    const ShapeAttr s = at ? *at : attr();
    if (direct(c)) placer_->placeArc(s, a);
    else c.arcs.push_back({s, a});
}

void Adapter::addTextShape(Text t, const Ocs& o, const ShapeAttr* a) {
    if (!spend(4)) return;
    // The advance comes from the unmapped text. `mapVector` leaves out the elevation's shift, so
    // the axes keep only direction and length.
    t.advance = float(textAdvance(t.text));
    if (!o.identity) {
        t.origin = o.map(t.origin);
        t.xAxis = o.mapVector(t.xAxis);
        t.yAxis = o.mapVector(t.yAxis);
    }
    Container& c = target();
    const ShapeAttr s = a ? *a : attr();
    if (direct(c)) placer_->placeText(s, std::move(t));
    else c.texts.push_back({s, std::move(t)});
}

void Adapter::finish() {
    // Finishes a polyline, spline or leader still open at the end of the file before anything is
    // counted.
    endEntity();
    for (int b : pendingInserts_) {
        if (b >= 0 && size_t(b) < defined_.size() && defined_[size_t(b)]) countDrawn("INSERT");
        else countSkipped("INSERT");
    }
    for (const PendingDimension& pd : pendingDimensions_) {
        if (pd.block >= 0 && size_t(pd.block) < defined_.size() && defined_[size_t(pd.block)]) {
            countDrawn("DIMENSION");
            continue;
        }
        // A dimension whose block is never defined is drawn from its points. `into_` sends its
        // shapes to the container it was read for, then is reset so later shapes go by the usual
        // rules.
        into_ = pd.container;
        const bool ok = dimensionFromPoints(pd.d, pd.a);
        into_ = kNone;
        if (ok) countDrawn("DIMENSION");
        else countSkipped("DIMENSION");
    }
}

} // namespace cad::dxf
