// DXF reading, the family of polylines and meshes: POLYLINE with its VERTEX records (2D and 3D
// polylines, polygon and polyface meshes), LWPOLYLINE, and the four-sided SOLID, TRACE and
// 3DFACE. Their groups read from the record (cad_dxf_entities.h), and the adapter's functions
// that make them into shapes (cad_dxf_model.h): straight runs as polylines, bulges as arcs,
// widths as filled bands, meshes by their edges.
#include "platform/cad_dxf_model.h"

namespace cad::dxf {

namespace {

void lwpolyline(const Record& rec, Adapter& a) {
    PolylineData d;
    d.flags = rec.integer(70) & 1;
    d.elevation = rec.real(38);
    d.width0 = d.width1 = rec.real(43);          // the constant width
    a.addPolyline(d);
    VertexData v;
    bool any = false;
    for (const Pair& g : rec.groups()) {
        if (g.code == 10) {
            if (any) a.addVertex(v);
            v = VertexData();
            v.x = g.num;
            any = true;
        } else if (!any) {
            continue;                       // a bulge or y before the first vertex
        } else if (g.code == 20) {
            v.y = g.num;
        } else if (g.code == 42) {
            v.bulge = g.num;
        } else if (g.code == 40) {
            v.width0 = g.num;
        } else if (g.code == 41) {
            v.width1 = g.num;
        }
    }
    if (any) a.addVertex(v);
    a.endEntity();
}

} // namespace

Taken loadPolylinesAndMeshes(Kind kind, const Record& rec, Adapter& a) {
    if (kind == Kind::Polyline) {
        PolylineData d;
        d.flags = rec.integer(70);
        d.m = unsigned(std::clamp(rec.integer(71), 0, 1 << 20));
        d.n = unsigned(std::clamp(rec.integer(72), 0, 1 << 20));
        d.elevation = rec.real(30);
        d.width0 = rec.real(40);
        d.width1 = rec.real(41);
        a.addPolyline(d);
    } else if (kind == Kind::Lwpolyline) {
        lwpolyline(rec, a);
    } else if (kind == Kind::Solid || kind == Kind::Trace || kind == Kind::Face3d) {
        TraceData d;
        for (int k = 0; k < 4; ++k) {
            const int kk = (k >= 2 && !rec.find(10 + k)) ? (k == 3 && rec.find(12) ? 12 : 11) : 10 + k;   // missing corners repeat the last one
            d.x[k] = rec.real(kk);
            d.y[k] = rec.real(kk + 10);
            d.z[k] = rec.real(kk + 20);
        }
        if (kind == Kind::Face3d) a.add3dFace(d);
        else if (kind == Kind::Solid) a.addSolid(d);
        else a.addTrace(d);
    } else {
        return Taken::Skipped;
    }
    return Taken::Drawn;
}

// A vertex of the old-style polyline open before it (or a face of its polyface mesh).
void loadVertex(const Record& rec, Adapter& a) {
    VertexData v;
    v.x = rec.real(10); v.y = rec.real(20); v.z = rec.real(30);
    v.bulge = rec.real(42);
    v.width0 = rec.real(40, -1);
    v.width1 = rec.real(41, -1);
    v.flags = rec.integer(70);
    for (int k = 0; k < 4; ++k) v.face[k] = std::clamp(rec.integer(71 + k), -(1 << 24), 1 << 24);
    a.addVertex(v);
}

// ---------------------------------------------------------------------------------------------
// Into the model.

void Adapter::addPolyline(const PolylineData& d) {
    finishPolyline();
    poly_.open = true;
    poly_.paper = attributes.isInPaperSpace();
    poly_.flags = d.flags;
    poly_.m = d.m;
    poly_.n = d.n;
    poly_.width0 = std::isfinite(d.width0) ? std::max(0.0, d.width0) : 0;
    poly_.width1 = std::isfinite(d.width1) ? std::max(0.0, d.width1) : 0;
    poly_.ocs = Ocs::of(getExtrusion()->getDirection(), d.elevation);
    if (!(d.flags & (8 | 16 | 64))) target().noteZ(d.elevation);
    poly_.a = attr();
    poly_.v.clear();
    poly_.faces.clear();
}

void Adapter::addVertex(const VertexData& d) {
    if (!poly_.open) return;
    if (!spend(1)) return;
    // A face record of a polyface mesh names its corners; it is no corner itself.
    if ((poly_.flags & 64) && (d.flags & 128) && !(d.flags & 64)) {
        poly_.faces.push_back({d.face[0], d.face[1], d.face[2], d.face[3]});
        return;
    }
    // The frame of a spline-fit polyline is not drawn, only the points fitted along it.
    if ((poly_.flags & 4) && (d.flags & 16)) return;
    PolyVertex v;
    v.p = QPointF(d.x, d.y);
    v.z = d.z;
    v.bulge = d.bulge;
    v.w0 = d.width0 >= 0 ? d.width0 : poly_.width0;
    v.w1 = d.width1 >= 0 ? d.width1 : poly_.width1;
    poly_.v.push_back(v);
}

void Adapter::finishPolyline() {
    if (!poly_.open) return;
    poly_.open = false;
    std::vector<PolyVertex> v;
    v.swap(poly_.v);
    paperFor_ = poly_.paper ? 1 : 0;     // where the polyline began, whatever its vertices say
    emitPolyline(v);
    paperFor_ = -1;
    v.clear();
    poly_.v.swap(v);           // its capacity serves the next polyline
}

void Adapter::emitPolyline(const std::vector<PolyVertex>& v) {
    const ShapeAttr a = poly_.a;
    const int flags = poly_.flags;
    Container& c = target();
    for (const PolyVertex& pv : v) c.noteZ((flags & (8 | 16 | 64)) ? pv.z : 0);
    if (v.empty()) return;
    if (flags & 64) {                      // polyface mesh: each face as its outline
        emitFaces(v, a);
        return;
    }
    if (flags & 16) {                      // polygon mesh: m rows of n vertices
        const size_t m = poly_.m, n = poly_.n;
        if (m == 0 || n == 0 || m * n > v.size()) return;
        std::vector<QPointF> run;
        for (size_t i = 0; i < m; ++i) {
            run.clear();
            for (size_t k = 0; k < n; ++k) run.push_back(v[i * n + k].p);
            addPolyRange(run.data(), run.size(), flags & 32, false, Ocs(), &a);
        }
        for (size_t k = 0; k < n; ++k) {
            run.clear();
            for (size_t i = 0; i < m; ++i) run.push_back(v[i * n + k].p);
            addPolyRange(run.data(), run.size(), flags & 1, false, Ocs(), &a);
        }
        return;
    }
    const Ocs o = (flags & 8) ? Ocs() : poly_.ocs;
    if (!(flags & 8)) {
        bool wide = false;
        for (const PolyVertex& pv : v)
            if (pv.w0 > 0 || pv.w1 > 0) { wide = true; break; }
        if (wide) { emitWide(v, flags & 1, o, a); return; }
    }
    emitBulged(v, flags & 1, o, a);
}

// The faces of a polyface mesh, seen from above: the edges between a face's corners,
// without the edges the file marks hidden (a negative corner number hides the edge that
// starts there). A mesh without face records shows its corners.
void Adapter::emitFaces(const std::vector<PolyVertex>& v, const ShapeAttr& a) {
    Container& c = target();
    if (poly_.faces.empty()) {
        for (const PolyVertex& pv : v)
            if (finitePoint(pv.p) && spend(1)) putPoint(c, a, pv.p);
        return;
    }
    std::vector<QPointF> ends;
    for (const Face& f : poly_.faces) {
        int corners[4];
        int n = 0;
        for (int k = 0; k < 4; ++k)
            if (f.v[k] != 0) corners[n++] = f.v[k];
        if (n == 0) continue;
        auto at = [&](int k, QPointF& p) {
            const int i = std::abs(corners[k]) - 1;
            if (i < 0 || size_t(i) >= v.size()) return false;
            p = v[size_t(i)].p;
            return true;
        };
        if (n == 1) {
            QPointF p;
            if (at(0, p) && finitePoint(p) && spend(1)) putPoint(c, a, p);
            continue;
        }
        for (int k = 0; k < n; ++k) {
            if (corners[k] < 0) continue;              // a hidden edge
            if (n == 2 && k == 1) break;               // a two-corner face is one edge
            QPointF p, q;
            if (!at(k, p) || !at((k + 1) % n, q)) continue;
            ends.push_back(p);
            ends.push_back(q);
        }
    }
    for (size_t i = 0; i + 1 < ends.size(); i += 2) addPolyRange(&ends[i], 2, false, false, Ocs(), &a);
}

// A polyline with widths: every segment a filled band from its start width to its end
// width, a bulged one along its arc.
void Adapter::emitWide(const std::vector<PolyVertex>& v, bool closed, const Ocs& o, const ShapeAttr& a) {
    const size_t n = v.size();
    if (n == 1) {
        if (finitePoint(v[0].p) && spend(1)) putPoint(target(), a, o.map(v[0].p));
        return;
    }
    const size_t segs = closed ? n : n - 1;
    std::vector<QPointF> left, right;
    for (size_t i = 0; i < segs; ++i) {
        const PolyVertex& p0 = v[i];
        const PolyVertex& p1 = v[(i + 1) % n];
        if (!finitePoint(p0.p) || !finitePoint(p1.p) || p0.p == p1.p) continue;
        const double w0 = finiteCoord(p0.w0) ? p0.w0 : 0, w1 = finiteCoord(p0.w1) ? p0.w1 : 0;
        double b = std::isfinite(p0.bulge) ? std::clamp(p0.bulge, -1e6, 1e6) : 0;
        left.clear();
        right.clear();
        if (std::abs(b) < 1e-9) {
            const QPointF d = p1.p - p0.p;
            const double len = std::hypot(d.x(), d.y());
            const QPointF nrm(-d.y() / len, d.x() / len);
            if (w0 <= 0 && w1 <= 0) { addPoly({p0.p, p1.p}, false, false, o, &a); continue; }
            addPoly({p0.p + nrm * (w0 / 2), p1.p + nrm * (w1 / 2), p1.p - nrm * (w1 / 2), p0.p - nrm * (w0 / 2)}, true, true, o, &a);
            continue;
        }
        const QPointF d = p1.p - p0.p;
        const double len = std::hypot(d.x(), d.y());
        const QPointF c = (p0.p + p1.p) / 2 + QPointF(-d.y() / len, d.x() / len) * (len / 2 * (1 - b * b) / (2 * b));
        const double r = std::hypot(p0.p.x() - c.x(), p0.p.y() - c.y());
        if (!finitePoint(c) || !finiteCoord(r)) continue;
        const double t0 = std::atan2(p0.p.y() - c.y(), p0.p.x() - c.x()), sweep = 4 * std::atan(b);
        const int steps = int(std::clamp(std::ceil(std::abs(sweep) / (2 * M_PI) * 72), 2.0, 288.0));
        for (int k = 0; k <= steps; ++k) {
            const double f = double(k) / steps, t = t0 + sweep * f;
            const double w = (w0 + (w1 - w0) * f) / 2;
            const QPointF dir(std::cos(t), std::sin(t));
            left.push_back(c + dir * (r + w));
            right.push_back(c + dir * std::max(0.0, r - w));
        }
        if (w0 <= 0 && w1 <= 0) {
            std::vector<QPointF> mid;
            for (int k = 0; k <= steps; ++k) mid.push_back((left[size_t(k)] + right[size_t(k)]) / 2);
            addPolyRange(mid.data(), mid.size(), false, false, o, &a);
            continue;
        }
        left.insert(left.end(), right.rbegin(), right.rend());
        addPolyRange(left.data(), left.size(), true, true, o, &a);
    }
}

// Straight runs become polylines, bulged segments arcs.
void Adapter::emitBulged(const std::vector<PolyVertex>& v, bool closed, const Ocs& o, const ShapeAttr& a) {
    std::vector<QPointF>& run = run_;
    run.clear();
    const size_t n = v.size();
    const size_t segs = closed ? n : n - 1;
    auto flush = [&] {
        if (run.size() >= 2) addPolyRange(run.data(), run.size(), false, false, o, &a);
        run.clear();
    };
    if (n == 1) {
        if (finitePoint(v[0].p) && spend(1)) putPoint(target(), a, o.map(v[0].p));
        return;
    }
    for (size_t i = 0; i < segs; ++i) {
        const PolyVertex& p0 = v[i];
        const PolyVertex& p1 = v[(i + 1) % n];
        double b = p0.bulge;
        if (!std::isfinite(b)) b = 0;
        b = std::clamp(b, -1e6, 1e6);
        if (std::abs(b) < 1e-9 || !finitePoint(p0.p) || !finitePoint(p1.p) || p0.p == p1.p) {
            if (run.empty()) run.push_back(p0.p);
            run.push_back(p1.p);
            continue;
        }
        flush();
        const QPointF d = p1.p - p0.p;
        const double len = std::hypot(d.x(), d.y());
        const QPointF mid = (p0.p + p1.p) / 2;
        const QPointF left(-d.y() / len, d.x() / len);
        const double h = len / 2 * (1 - b * b) / (2 * b);
        const QPointF c = mid + left * h;
        const double r = std::hypot(p0.p.x() - c.x(), p0.p.y() - c.y());
        if (!finitePoint(c) || !finiteCoord(r)) continue;
        Arc arc;
        arc.c = o.map(c);
        arc.u = o.mapVector(QPointF(r, 0));
        arc.v = o.mapVector(QPointF(0, r));
        arc.t0 = std::atan2(p0.p.y() - c.y(), p0.p.x() - c.x());
        arc.sweep = 4 * std::atan(b);
        addArc(arc, &a);
    }
    flush();
}

void Adapter::quad(const TraceData& d, bool fill, bool swap) {
    QPointF p[4];
    for (int i = 0; i < 4; ++i) p[i] = QPointF(d.x[i], d.y[i]);
    if (swap) std::swap(p[2], p[3]);       // corners 3 and 4 of a solid run crosswise
    const Ocs o = fill ? Ocs::of(getExtrusion()->getDirection(), d.z[0]) : Ocs();
    addPolyRange(p, 4, true, fill, o);
    for (int i = 0; i < 4; ++i) target().noteZ(d.z[i]);
}

} // namespace cad::dxf
