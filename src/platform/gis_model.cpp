/*
 * Keeps feature coordinates in shared blocks of doubles and answers questions about one feature:
 * its label, whether it has a part of a given shape, what lies under a point, and where a label
 * fits inside a polygon. Feature f owns parts firstPart[f] up to firstPart[f + 1], and each part
 * finds its points in the coordinate store by block and offset, stored as interleaved x, y pairs.
 * Hit testing tries points, then lines, then rings, each from the last layer and last feature
 * backwards, so within one shape kind what came later wins.
 */
#include "platform/gis_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Gis {

// The count goes into the low 30 bits and the shape into the top two. A part longer than
// kBlockPoints gets a block of exactly its size; shorter parts share the current block until the
// next one no longer fits. A new shared block is then opened, and the room left in the old one
// stays unused. The caller writes 2 * count doubles at the returned pointer.
double* CoordinateStore::append(std::uint32_t count, Shape shape, Part* part) {
    part->packed = (count & 0x3FFFFFFFu) | (std::uint32_t(shape) << 30);
    points_ += count;
    if (count > kBlockPoints) {   // a long part: a block of its own
        blocks_.emplace_back(new double[2 * std::size_t(count)]);
        bytes_ += 16 * std::int64_t(count);
        part->block = std::uint32_t(blocks_.size() - 1);
        part->offset = 0;
        return blocks_.back().get();
    }
    if (!haveShared_ || used_ + count > capacity_) {
        blocks_.emplace_back(new double[2 * std::size_t(kBlockPoints)]);
        bytes_ += 16 * std::int64_t(kBlockPoints);
        last_ = std::uint32_t(blocks_.size() - 1);
        used_ = 0;
        capacity_ = kBlockPoints;
        haveShared_ = true;
    }
    part->block = last_;
    part->offset = used_;
    used_ += count;
    // The offset counts points, so the pointer moves two doubles per point.
    return blocks_[last_].get() + 2 * std::size_t(part->offset);
}

// Labels lie end to end in labelText, and labelEnd[f] is where feature f's bytes end. With
// labelEnd {3, 3, 7}, feature 1 has an empty label and feature 2 has bytes 3 to 6. The result is a
// null string when the layer has no label field or the index is out of range.
QString Layer::label(int feature) const {
    if (labelField < 0 || feature < 0 || std::size_t(feature) >= labelEnd.size()) return QString();
    const std::uint32_t from = feature == 0 ? 0 : labelEnd[feature - 1];
    return QString::fromUtf8(labelText.constData() + from, qsizetype(labelEnd[feature] - from));
}

bool Layer::hasShape(int feature, Shape s) const {
    for (std::uint32_t p = firstPart[feature]; p < firstPart[feature + 1]; ++p)
        if (parts[p].shape() == s) return true;
    return false;
}

// Capacities, not sizes, are summed, so room that is reserved but unused counts too. Boxes are
// floats and firstPart and labelEnd are 32-bit, hence 4 bytes each.
std::int64_t Model::bytes() const {
    std::int64_t n = coords.bytes();
    for (const Layer& l : layers)
        n += std::int64_t(l.fid.capacity()) * 8 + std::int64_t(l.firstPart.capacity()) * 4
             + std::int64_t(l.parts.capacity()) * sizeof(Part) + std::int64_t(l.box.capacity()) * 4
             + l.labelText.capacity() + std::int64_t(l.labelEnd.capacity()) * 4;
    return n;
}

namespace {

// t is the projection of P onto AB, clamped so the nearest point stays on the segment. A
// zero-length segment gives the distance to A. For P (1,1), A (0,0) and B (2,0): t is 0.5, the
// nearest point is (1,0), and the result is 1.
double segmentDistance2(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double qx = ax + t * dx - px, qy = ay + t * dy - py;
    return qx * qx + qy * qy;
}

// Even-odd: is (x, y) inside the rings of the feature?
bool insideRings(const Model& m, const Layer& l, int f, double x, double y) {
    bool inside = false;
    for (std::uint32_t p = l.firstPart[f]; p < l.firstPart[f + 1]; ++p) {
        const Part& part = l.parts[p];
        if (part.shape() != Shape::Ring) continue;
        const double* c = m.coords.points(part);
        const std::uint32_t n = part.count();
        // j trails i, so the edge from the last point back to the first is tested without a
        // repeated point.
        for (std::uint32_t i = 0, j = n - 1; i < n; j = i++) {
            const double xi = c[2 * i], yi = c[2 * i + 1], xj = c[2 * j], yj = c[2 * j + 1];
            // This flips when a ray going right from (x, y) crosses the edge. The half-open test
            // counts a vertex on the ray once and skips horizontal edges, so the division never
            // sees yj == yi. Every ring of the feature flips the same flag, so a point in a hole
            // comes out outside.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
        }
    }
    return inside;
}

// Points match by distance to each vertex. Lines and rings match by distance to the segments
// between stored neighbours. All comparisons are squared, against tol2.
bool nearParts(const Model& m, const Layer& l, int f, Shape shape, double x, double y, double tol2) {
    for (std::uint32_t p = l.firstPart[f]; p < l.firstPart[f + 1]; ++p) {
        const Part& part = l.parts[p];
        if (part.shape() != shape) continue;
        const double* c = m.coords.points(part);
        const std::uint32_t n = part.count();
        if (shape == Shape::Point) {
            for (std::uint32_t i = 0; i < n; ++i) {
                const double dx = c[2 * i] - x, dy = c[2 * i + 1] - y;
                if (dx * dx + dy * dy <= tol2) return true;
            }
            continue;
        }
        for (std::uint32_t i = 1; i < n; ++i)
            if (segmentDistance2(x, y, c[2 * i - 2], c[2 * i - 1], c[2 * i], c[2 * i + 1]) <= tol2) return true;
    }
    return false;
}

} // namespace

Hit hitTest(const Model& m, const std::vector<bool>& visible, const QPointF& world, double tolerance) {
    const double x = world.x(), y = world.y(), tol2 = tolerance * tolerance;
    for (const Shape shape : {Shape::Point, Shape::Line, Shape::Ring}) {
        for (int li = int(m.layers.size()) - 1; li >= 0; --li) {
            // Layers beyond the end of visible count as visible.
            if (std::size_t(li) < visible.size() && !visible[li]) continue;
            const Layer& l = m.layers[li];
            for (int f = l.features() - 1; f >= 0; --f) {
                const float* b = &l.box[4 * std::size_t(f)];
                // Each box holds minX, minY, maxX and maxY. It is widened by the tolerance so that
                // a click just outside still reaches a near outline.
                if (x < b[0] - tolerance || x > b[2] + tolerance || y < b[1] - tolerance || y > b[3] + tolerance) continue;
                if (!l.hasShape(f, shape)) continue;
                // A ring is hit either inside its filled area or within tolerance of its outline.
                const bool hit = shape == Shape::Ring ? insideRings(m, l, f, x, y) || nearParts(m, l, f, shape, x, y, tol2)
                                                      : nearParts(m, l, f, shape, x, y, tol2);
                if (hit) return Hit{li, f};
            }
        }
    }
    return Hit{};
}

bool labelPoint(const Model& m, const Layer& l, int f, QPointF* at) {
    const Part* outer = nullptr;
    for (std::uint32_t p = l.firstPart[f]; p < l.firstPart[f + 1]; ++p)
        if (l.parts[p].shape() == Shape::Ring) {
            outer = &l.parts[p];
            break;
        }
    // Only a feature with a ring gets a label point; the first ring is taken as the outer one.
    if (!outer) return false;
    const double* c = m.coords.points(*outer);
    const std::uint32_t n = outer->count();
    // The centre of the outer ring's area, relative to its first point (keeps the sums exact enough
    // far from the origin).
    const double ox = c[0], oy = c[1];
    double a = 0, cx = 0, cy = 0, minY = c[1], maxY = c[1];
    // Shoelace sums: a is twice the signed area, and the centre is (cx, cy) / (3a). For the square
    // (0,0), (2,0), (2,2), (0,2), a is 8 and both sums are 24, giving (1, 1).
    for (std::uint32_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = c[2 * i] - ox, yi = c[2 * i + 1] - oy, xj = c[2 * j] - ox, yj = c[2 * j + 1] - oy;
        const double cross = xj * yi - xi * yj;
        a += cross;
        cx += (xj + xi) * cross;
        cy += (yj + yi) * cross;
        minY = std::min(minY, c[2 * i + 1]);
        maxY = std::max(maxY, c[2 * i + 1]);
    }
    if (std::abs(a) > 0) {
        const double x = ox + cx / (3 * a), y = oy + cy / (3 * a);
        // A concave ring, or one with a hole in its middle, can put the centre outside the filled
        // area.
        if (insideRings(m, l, f, x, y)) {
            *at = QPointF(x, y);
            return true;
        }
    }
    // Else the middle of the widest inside stretch of the row through the ring's middle.
    const double y = (minY + maxY) / 2;
    // Crossings of the row y with every ring of the feature, holes included. Once sorted, pairs
    // 0-1, 2-3 and so on are the inside stretches. For example, crossings 0, 4, 6, 7 give
    // stretches of 4 and 1, and the label goes at x = 2.
    std::vector<double> xs;
    for (std::uint32_t p = l.firstPart[f]; p < l.firstPart[f + 1]; ++p) {
        const Part& part = l.parts[p];
        if (part.shape() != Shape::Ring) continue;
        const double* r = m.coords.points(part);
        const std::uint32_t k = part.count();
        for (std::uint32_t i = 0, j = k - 1; i < k; j = i++) {
            const double yi = r[2 * i + 1], yj = r[2 * j + 1];
            if ((yi > y) != (yj > y)) xs.push_back(r[2 * i] + (r[2 * j] - r[2 * i]) * (y - yi) / (yj - yi));
        }
    }
    std::sort(xs.begin(), xs.end());
    double best = -1, bx = 0;
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
        if (xs[i + 1] - xs[i] > best) {
            best = xs[i + 1] - xs[i];
            bx = (xs[i] + xs[i + 1]) / 2;
        }
    // best stays -1 when there are fewer than two crossings, and a stretch of zero width is
    // refused too.
    if (best <= 0) return false;
    *at = QPointF(bx, y);
    return true;
}

} // namespace Gis
