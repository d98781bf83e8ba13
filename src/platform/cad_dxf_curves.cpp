// DXF reading, the family of lines and curves: LINE, POINT, CIRCLE, ARC, ELLIPSE, SPLINE,
// LEADER and HATCH. Their groups read from the record (cad_dxf_entities.h), and the adapter's
// functions that make them into shapes (cad_dxf_model.h): arcs kept as arcs, splines sampled,
// hatches drawn by their boundary paths.
#include "platform/cad_dxf_model.h"

namespace cad::dxf {

namespace {

// Points along a spline: sampled when its knots are sound, else its fit points or its
// control points.
std::vector<QPointF> sampleSpline(const Adapter::SplineState& s, bool* sound = nullptr) {
    // The checks decide between three sources of points: sampling needs at least degree+1 control
    // points, exactly control count plus degree plus one knots, finite non-decreasing knots, and a
    // parameter range knots[p] to knots[nc] of positive length. For degree 3 with 4 control points
    // that means 8 knots, such as 0,0,0,0,1,1,1,1, giving the range 0 to 1.
    std::vector<QPointF> pts;
    const size_t nc = s.ctrl.size();
    // A degree of 0 or below is treated as 1, so the knot count and the span arithmetic below
    // always work with at least linear pieces.
    const int p = std::max(1, s.degree);
    bool knotsOk = nc >= size_t(p) + 1 && s.knots.size() == nc + size_t(p) + 1;
    for (size_t i = 1; knotsOk && i < s.knots.size(); ++i)
        if (!std::isfinite(s.knots[i]) || s.knots[i] < s.knots[i - 1]) knotsOk = false;
    if (knotsOk && s.knots[size_t(p)] >= s.knots[nc]) knotsOk = false;
    if (sound) *sound = knotsOk;
    if (knotsOk) {
        // Sampled with de Boor's rule in homogeneous coordinates (rational splines included).
        const size_t samples = std::min<size_t>(std::max<size_t>(nc * 8, 16), 4096);
        const double u0 = s.knots[size_t(p)], u1 = s.knots[nc];
        std::vector<double> wx(size_t(p) + 1), wy(size_t(p) + 1), ww(size_t(p) + 1);
        size_t span = size_t(p);
        for (size_t k = 0; k <= samples; ++k) {
            const double u = u0 + (u1 - u0) * double(k) / double(samples);
            while (span < nc - 1 && u >= s.knots[span + 1]) ++span;
            for (int j = 0; j <= p; ++j) {
                const Adapter::Ctrl& c = s.ctrl[span - size_t(p) + size_t(j)];
                // A weight that is zero, negative or not finite counts as 1, so a bad weight falls
                // back to the plain non-rational point.
                const double w = (c.w > 0 && std::isfinite(c.w)) ? c.w : 1.0;
                wx[size_t(j)] = c.x * w; wy[size_t(j)] = c.y * w; ww[size_t(j)] = w;
            }
            for (int r = 1; r <= p; ++r) {
                for (int j = p; j >= r; --j) {
                    const size_t i = span - size_t(p) + size_t(j);
                    const double den = s.knots[i + size_t(p) + 1 - size_t(r)] - s.knots[i];
                    // A zero-length knot interval gives alpha 0 and keeps the left value, which
                    // avoids dividing by zero at repeated knots.
                    const double al = den > 0 ? (u - s.knots[i]) / den : 0;
                    wx[size_t(j)] = (1 - al) * wx[size_t(j) - 1] + al * wx[size_t(j)];
                    wy[size_t(j)] = (1 - al) * wy[size_t(j) - 1] + al * wy[size_t(j)];
                    ww[size_t(j)] = (1 - al) * ww[size_t(j) - 1] + al * ww[size_t(j)];
                }
            }
            // The point is divided back out of homogeneous form. A sample whose combined weight is
            // exactly 0 is left out, so the result can have fewer than samples+1 points.
            if (ww[size_t(p)] != 0) pts.push_back(QPointF(wx[size_t(p)] / ww[size_t(p)], wy[size_t(p)] / ww[size_t(p)]));
        }
    } else if (s.fit.size() >= 2) {
        // Fit points are used as they are, straight lines between them, and only when there are at
        // least two. Otherwise the raw control points serve as the outline.
        pts = s.fit;
    } else {
        for (const Adapter::Ctrl& c : s.ctrl) pts.push_back(QPointF(c.x, c.y));
    }
    return pts;
}

void spline(const Record& rec, Adapter& a) {
    SplineData d;
    // The degree defaults to 3 and is kept within 0 to 10.
    d.degree = unsigned(std::clamp(rec.integer(71, 3), 0, 10));
    d.flags = rec.integer(70);
    // The adapter's spline has to be opened first: knots, control points and fit points are
    // ignored unless a spline is open.
    a.addSpline(d);
    std::vector<double> weights;
    // Weights (41) are gathered in a first pass so each control point can take its weight by
    // position, whatever order the weight groups appear in.
    for (const Pair& g : rec.groups()) {
        if (g.code == 40) a.addKnot({g.num});
        else if (g.code == 41) weights.push_back(g.num);
    }
    size_t k = 0;
    ControlPointData c;
    bool any = false;
    for (const Pair& g : rec.groups()) {
        // Each 10 group starts a new control point, and the previous one is handed over only then.
        // The last one is flushed after the loop. Any 20 or 30 group before the first 10 is
        // ignored.
        if (g.code == 10) {
            if (any) a.addControlPoint(c);
            c = ControlPointData();
            c.x = g.num;
            // The k-th control point takes the k-th weight. Points beyond the last weight get 1.
            c.w = k < weights.size() ? weights[k] : 1.0;
            ++k;
            any = true;
        } else if (any && g.code == 20) c.y = g.num;
        else if (any && g.code == 30) c.z = g.num;
    }
    if (any) a.addControlPoint(c);
    // Fit points keep only x and y, and their z is set to 0.
    for (const QPointF& p : rec.points(11, 21)) a.addFitPoint({p.x(), p.y(), 0});
}

// Points along an arc of centre c with axes u, v from t0 over sweep (radians).
void arcPoints(std::vector<QPointF>& out, const QPointF& c, const QPointF& u, const QPointF& v, double t0, double sweep) {
    // Seventy-two segments per full turn, at least 2 and at most 288. A quarter turn gives 18
    // segments, and n+1 points are emitted, including both ends.
    const int n = int(std::clamp(std::ceil(std::abs(sweep) / (2 * M_PI) * 72), 2.0, 288.0));
    for (int k = 0; k <= n; ++k) {
        const double t = t0 + sweep * k / n;
        out.push_back(c + u * std::cos(t) + v * std::sin(t));
    }
}

struct PolyVertexIn { QPointF p; double bulge; };

void edgePoints(const Record& rec, std::vector<QPointF>& out, int edge, size_t from, size_t to) {
    // Dropping the previous end lets the edge's own start point take its place, so the shared
    // corner appears once.
    auto drop = [&] { if (!out.empty()) out.pop_back(); };   // an edge starts where the last ended
    switch (edge) {
    case 1:
        drop();
        out.emplace_back(rec.realIn(10, from, to), rec.realIn(20, from, to));
        out.emplace_back(rec.realIn(11, from, to), rec.realIn(21, from, to));
        break;
    case 2: case 3: {
        const QPointF c(rec.realIn(10, from, to), rec.realIn(20, from, to));
        QPointF u, v;
        if (edge == 2) {
            const double r = rec.realIn(40, from, to);
            u = QPointF(r, 0);
            v = QPointF(0, r);
        } else {
            u = QPointF(rec.realIn(11, from, to), rec.realIn(21, from, to));
            // For an elliptic edge, u is the major axis and v is u turned a quarter
            // counter-clockwise and scaled by the ratio (40, default 1).
            v = QPointF(-u.y(), u.x()) * rec.realIn(40, from, to, 1);
        }
        double a0 = rec.realIn(50, from, to), a1 = rec.realIn(51, from, to, 360);
        // The sweep is brought into (0, 360]. For example, 350 to 10 gives -340, then 20, and
        // equal angles give a full 360.
        double sweep = std::fmod(a1 - a0, 360.0);
        if (sweep <= 0) sweep += 360.0;
        double t0 = a0 * M_PI / 180;
        // With flag 73 at 0 the start angle and sweep are negated. A start of 30 degrees with a
        // sweep of 90 becomes -30 with -90, running clockwise.
        if (rec.realIn(73, from, to, 1) == 0) {          // clockwise: its angles are given mirrored
            t0 = -t0;
            sweep = -sweep;
        }
        drop();
        arcPoints(out, c, u, v, t0, sweep * M_PI / 180);
        break;
    }
    case 4: {
        Adapter::SplineState s;
        // The edge's spline degree comes from group 94, default 3, clamped to 1 through 10.
        s.degree = std::clamp(Record::toInt(rec.realIn(94, from, to, 3)), 1, 10);
        std::vector<double> weights;
        for (size_t i = from; i < to; ++i) {
            const Pair& g = rec.groups()[i];
            if (g.code == 40) s.knots.push_back(g.num);
            else if (g.code == 42) weights.push_back(g.num);
            else if (g.code == 10) s.ctrl.push_back({g.num, 0, 0, s.ctrl.size() < weights.size() ? weights[s.ctrl.size()] : 1.0});
            else if (g.code == 20 && !s.ctrl.empty()) s.ctrl.back().y = g.num;
            else if (g.code == 11) s.fit.emplace_back(g.num, 0.0);
            else if (g.code == 21 && !s.fit.empty()) s.fit.back().setY(g.num);
        }
        // Weights follow their control points.
        for (size_t w = 0; w < weights.size() && w < s.ctrl.size(); ++w) s.ctrl[w].w = weights[w];
        const std::vector<QPointF> pts = sampleSpline(s);
        drop();
        out.insert(out.end(), pts.begin(), pts.end());
        break;
    }
    // Unknown edge types add nothing and leave the previous end in place.
    default:
        break;
    }
}

// The boundary paths of a hatch, each as one closed run of points; the pattern's lines are
// not drawn, a solid pattern is filled.
void hatch(const Record& rec, Adapter& a) {
    // Paths are searched from the first 91 group. Everything from there up to the first 75, 76 or
    // 98 is taken to belong to the boundary paths.
    std::vector<std::vector<QPointF>> loops;
    const size_t n = rec.groups().size();
    size_t i = 0;
    while (i < n && rec.groups()[i].code != 91) ++i;
    // The paths end where the pattern's style and definition begin.
    size_t end = i;
    while (end < n && rec.groups()[end].code != 75 && rec.groups()[end].code != 76 && rec.groups()[end].code != 98) ++end;
    while (i < end) {
        // Each path starts at a 92 flag and runs to the next 92 or to the end of the path section.
        if (rec.groups()[i].code != 92) { ++i; continue; }
        const int kind = Record::toInt(rec.groups()[i].num);
        size_t j = i + 1;
        size_t next = j;
        while (next < end && rec.groups()[next].code != 92) ++next;
        std::vector<QPointF> loop;
        // Bit 2 of the path flag marks a polyline path. Any other path is read as a sequence of
        // typed edges.
        if (kind & 2) {                                  // polyline path
            std::vector<PolyVertexIn> v;
            for (size_t k = j; k < next; ++k) {
                const Pair& g = rec.groups()[k];
                if (g.code == 10) v.push_back({QPointF(g.num, 0), 0});
                else if (g.code == 20 && !v.empty()) v.back().p.setY(g.num);
                else if (g.code == 42 && !v.empty()) v.back().bulge = g.num;
            }
            for (size_t k = 0; k < v.size(); ++k) {
                const QPointF p0 = v[k].p, p1 = v[(k + 1) % v.size()].p;
                // A bulge that is not finite counts as straight, and a very large bulge is clamped
                // to plus or minus one million so the centre offset stays finite.
                const double b = std::isfinite(v[k].bulge) ? std::clamp(v[k].bulge, -1e6, 1e6) : 0;
                // A straight segment, a zero-length segment or a single vertex adds just its start
                // point. The next vertex, or the first one through the modulo wrap, supplies the
                // end.
                if (std::abs(b) < 1e-9 || p0 == p1 || v.size() < 2) { loop.push_back(p0); continue; }
                const QPointF d = p1 - p0;
                const double len = std::hypot(d.x(), d.y());
                const QPointF left(-d.y() / len, d.x() / len);
                // The centre lies on the chord's perpendicular at (len/2)(1-b²)/(2b) from the
                // midpoint, and the sweep is 4·atan(b). With b = 1 the offset is 0 and the sweep
                // is π, which is a half circle on the chord.
                const QPointF c = (p0 + p1) / 2 + left * (len / 2 * (1 - b * b) / (2 * b));
                const double r = std::hypot(p0.x() - c.x(), p0.y() - c.y());
                std::vector<QPointF> arc;
                arcPoints(arc, c, QPointF(r, 0), QPointF(0, r), std::atan2(p0.y() - c.y(), p0.x() - c.x()), 4 * std::atan(b));
                // The arc's last point is the next vertex, which the next iteration adds, so it is
                // left off here.
                loop.insert(loop.end(), arc.begin(), arc.end() - 1);
            }
        } else {                                         // edges
            size_t k = j;
            while (k < next) {
                // In an edge path each 72 group gives an edge type. That edge's groups run up to
                // the next 72.
                if (rec.groups()[k].code != 72) { ++k; continue; }
                const int edge = Record::toInt(rec.groups()[k].num);
                size_t e = k + 1;
                while (e < next && rec.groups()[e].code != 72) ++e;
                edgePoints(rec, loop, edge, k + 1, e);
                k = e;
            }
        }
        // A path that yields fewer than two points is dropped.
        if (loop.size() >= 2) loops.push_back(std::move(loop));
        i = next;
    }
    const Pair* elevation = rec.find(30);
    // The elevation is the record's first 30 group, and 0 if there is none.
    const Ocs o = Ocs::of(a.getExtrusion()->getDirection(), elevation ? elevation->num : 0);
    // Bit 1 of group 70 marks a solid fill.
    a.addHatch(loops, rec.integer(70) & 1, o);
}

} // namespace

// A kind outside this family is reported as Skipped. Every kind handled here reports Drawn, even
// when the adapter rejects its values.
Taken loadLinesAndCurves(Kind kind, const Record& rec, Adapter& a) {
    if (kind == Kind::Line) {
        a.addLine({rec.real(10), rec.real(20), rec.real(30), rec.real(11), rec.real(21), rec.real(31)});
    } else if (kind == Kind::Point) {
        a.addPoint({rec.real(10), rec.real(20), rec.real(30)});
    } else if (kind == Kind::Circle) {
        a.addCircle({rec.real(10), rec.real(20), rec.real(30), rec.real(40)});
    } else if (kind == Kind::Arc) {
        a.addArc({rec.real(10), rec.real(20), rec.real(30), rec.real(40), rec.real(50), rec.real(51)});
    } else if (kind == Kind::Ellipse) {
        // The ellipse's ratio defaults to 1 and its parameters run from 0 to 2π, so a bare ellipse
        // is a full circle on its major axis.
        a.addEllipse({rec.real(10), rec.real(20), rec.real(30), rec.real(11), rec.real(21), rec.real(31), rec.real(40, 1), rec.real(41, 0), rec.real(42, 2 * M_PI)});
    } else if (kind == Kind::Spline) {
        spline(rec, a);
    } else if (kind == Kind::Leader) {
        // Opening a leader finishes any previous one. Its vertices then come from the 10/20 pairs
        // with z 0.
        a.addLeader(0);
        for (const QPointF& p : rec.points(10, 20)) a.addLeaderVertex({p.x(), p.y(), 0});
    } else if (kind == Kind::Hatch) {
        hatch(rec, a);
    } else {
        return Taken::Skipped;
    }
    return Taken::Drawn;
}

// ---------------------------------------------------------------------------------------------
// Into the model.

void Adapter::addPoint(const PointData& d) {
    const QPointF p(d.x, d.y);
    // A point with non-finite coordinates is dropped before it is charged against the budget.
    if (!finitePoint(p) || !spend(1)) return;
    Container& c = target();
    putPoint(c, attr(), p);
    c.noteZ(d.z);
}

void Adapter::addLine(const LineData& d) {
    addPoly({QPointF(d.x1, d.y1), QPointF(d.x2, d.y2)}, false, false, Ocs());
    target().noteZ(d.z1);
    target().noteZ(d.z2);
}

// Arc angles are in degrees and the sweep is kept in (0, 360]. From 90 to 0 gives -90, then 270,
// and equal angles give a full circle.
void Adapter::addArc(const ArcData& d) {
    double sweep = d.angle2 - d.angle1;
    if (!std::isfinite(sweep)) return;
    sweep = std::fmod(sweep, 360.0);
    if (sweep <= 0) sweep += 360.0;
    addCircular(d.cx, d.cy, d.cz, d.radius, d.angle1 * M_PI / 180, sweep * M_PI / 180);
}

void Adapter::addCircular(double cx, double cy, double cz, double r, double t0, double sweep) {
    const QPointF c(cx, cy);
    // The arc is dropped when the centre is not finite or the radius is not finite or not
    // positive.
    if (!finitePoint(c) || !finiteCoord(r) || r <= 0) return;
    const Ocs o = Ocs::of(getExtrusion()->getDirection(), cz);
    Arc a;
    a.c = o.map(c);
    // The axes go through mapVector, so the arc is mapped with its extrusion's orientation.
    a.u = o.mapVector(QPointF(r, 0));
    a.v = o.mapVector(QPointF(0, r));
    a.t0 = t0;
    a.sweep = sweep;
    addArc(a);
    target().noteZ(cz);
}

void Adapter::addEllipse(const EllipseData& d) {
    const QPointF c(d.cx, d.cy), m(d.mx, d.my);
    if (!finitePoint(c) || !finitePoint(m) || !finiteCoord(d.ratio) || !std::isfinite(d.angle1) || !std::isfinite(d.angle2))
        return;
    // The object coordinate system is built only for its normal. The centre and major axis are
    // used as given.
    const Ocs o = Ocs::of(getExtrusion()->getDirection(), 0);
    // Minor axis: ratio times the normal crossed with the major axis (WCS), seen from above.
    const double ux = o.ny * d.mz - o.nz * d.my;
    // With the normal (0,0,1) the minor direction is (-my, mx), which is the major axis turned a
    // quarter counter-clockwise.
    const double uy = o.nz * d.mx - o.nx * d.mz;
    double sweep = std::fmod(d.angle2 - d.angle1, 2 * M_PI);
    // The parameters are in radians. A sweep of about zero or less is taken as a full turn, so
    // equal start and end give a closed ellipse.
    if (sweep <= 1e-12) sweep += 2 * M_PI;
    Arc a;
    a.c = c;
    a.u = m;
    a.v = QPointF(ux, uy) * std::abs(d.ratio);
    a.t0 = d.angle1;
    a.sweep = sweep;
    addArc(a);
    target().noteZ(d.cz);
}

void Adapter::addSpline(const SplineData& d) {
    // Any open spline is drawn before its state is replaced. Otherwise its points would be lost.
    finishSpline();
    spline_ = SplineState();
    spline_.open = true;
    spline_.degree = int(std::min(d.degree, 10u));
    spline_.closed = d.flags & 1;
    spline_.a = attr();
}

void Adapter::addControlPoint(const ControlPointData& d) {
    // Control and fit points are charged one unit each against the budget, and knots are not
    // charged.
    if (spline_.open && spend(1)) spline_.ctrl.push_back({d.x, d.y, d.z, d.w});
}

void Adapter::addFitPoint(const FitPointData& d) {
    if (spline_.open && spend(1)) spline_.fit.push_back(QPointF(d.x, d.y));
}

void Adapter::addKnot(const KnotData& d) {
    if (spline_.open) spline_.knots.push_back(d.k);
}

void Adapter::finishSpline() {
    if (!spline_.open) return;
    spline_.open = false;
    // The state is moved out and reset before drawing, so the adapter's spline is closed and empty
    // whatever follows.
    SplineState s = std::move(spline_);
    spline_ = SplineState();
    bool knotsOk = false;
    const std::vector<QPointF> pts = sampleSpline(s, &knotsOk);
    for (const Ctrl& c : s.ctrl) target().noteZ(c.z);
    // The closed flag only closes an outline made from fit or control points. A curve sampled from
    // sound knots is drawn open as sampled. Fewer than two points draw nothing.
    if (pts.size() >= 2) addPolyRange(pts.data(), pts.size(), s.closed && !knotsOk, false, Ocs(), &s.a);
}

void Adapter::addLeader(const int&) {
    finishLeader();
    leader_.open = true;
    leader_.a = attr();
    leader_.pts.clear();
}

void Adapter::addLeaderVertex(const LeaderVertexData& d) {
    if (leader_.open && spend(1)) leader_.pts.push_back(QPointF(d.x, d.y));
}

void Adapter::finishLeader() {
    if (!leader_.open) return;
    leader_.open = false;
    // A leader is drawn as an open polyline and only with at least two vertices. Its points are
    // cleared either way.
    if (leader_.pts.size() >= 2) addPolyRange(leader_.pts.data(), leader_.pts.size(), false, false, Ocs(), &leader_.a);
    leader_.pts.clear();
}

void Adapter::addHatch(const std::vector<std::vector<QPointF>>& loops, bool solid, const Ocs& o) {
    std::vector<QPointF> joined;
    for (const std::vector<QPointF>& loop : loops) {
        if (loop.size() < 2) continue;
        // Every loop with at least two points is drawn as a closed outline, solid or not.
        addPolyRange(loop.data(), loop.size(), true, false, o);
        if (!solid || loop.size() < 3) continue;
        // For a solid fill the loops are chained into one run. Each loop returns to its own start,
        // and before each later loop the run goes back to the first point. Loops A and B give
        // a1…an, a1, a1, b1…bm, b1.
        if (!joined.empty()) joined.push_back(joined.front());
        joined.insert(joined.end(), loop.begin(), loop.end());
        joined.push_back(loop.front());
    }
    // The joined run is passed with the fourth argument set, which the outlines leave unset, and
    // only when it has at least three points.
    if (joined.size() >= 3) addPolyRange(joined.data(), joined.size(), true, true, o);
}

} // namespace cad::dxf
