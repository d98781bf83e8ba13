#include "gis/gis_model.h"

#include "platform/text_codec.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include <sys/mman.h>

namespace Gis {

namespace {
constexpr std::size_t kLargePage = std::size_t(2) << 20;

// A block of `count` points. One of a whole number of large pages is mapped on a large page's
// boundary by itself (only advice: without large pages it is plain memory), and exactly as large
// as it is: aligned_alloc would map twice its size to align it, which a bound on the process's
// data counts whole.
double* allocatePoints(std::uint32_t count, std::size_t* mapped) {
    const std::size_t bytes = 16 * std::size_t(count);
    *mapped = 0;
    if (bytes % kLargePage == 0) {
        void* p = ::mmap(nullptr, bytes + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        char* const from = static_cast<char*>(p);
        char* const at = from + (kLargePage - reinterpret_cast<std::uintptr_t>(from) % kLargePage) % kLargePage;
        if (at > from) ::munmap(from, std::size_t(at - from));
        if (const std::size_t tail = kLargePage - std::size_t(at - from); tail > 0) ::munmap(at + bytes, tail);
        madvise(at, bytes, MADV_HUGEPAGE);
        *mapped = bytes;
        return reinterpret_cast<double*>(at);
    }
    void* p = std::malloc(bytes);
    if (!p) throw std::bad_alloc();
    return static_cast<double*>(p);
}
} // namespace

namespace {
// Where what is kept of a text whose beginning is `head` ends; -1 when the text is kept whole.
qsizetype keptEnd(QStringView head, bool complete, int most) {
    const qsizetype end = TextCodec::characterEnd(head, most, cutUnits(most), complete);
    return complete && end == head.size() ? -1 : end;
}
QString withNote(QStringView kept, qint64 whole) {
    return kept.toString() + QStringLiteral("… (전체 %1자)").arg(QLocale(QLocale::English).toString(whole));
}
} // namespace

QString cutText(const QString& head, bool complete, qint64 whole, int most) {
    const qsizetype end = keptEnd(head, complete, most);
    return end < 0 ? head : withNote(QStringView(head).first(end), whole);
}

QString cutText(const QString& text, int most) {
    // (only the beginning is looked at for the cut; the whole is counted)
    const QStringView head = QStringView(text).first(std::min(text.size(), cutUnits(most) + TextCodec::kCharacterLookAhead));
    const qsizetype end = keptEnd(head, head.size() == text.size(), most);
    return end < 0 ? text : withNote(head.first(end), TextCodec::characterCount(text));
}

qsizetype cutNoteAt(QStringView text) {
    if (!text.endsWith(u"자)")) return -1;
    const qsizetype at = text.lastIndexOf(u"… (전체 ");
    const QStringView number = at >= 0 ? text.sliced(at + 6).chopped(2) : QStringView();
    return !number.isEmpty() && std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit() || c == u','; }) ? at : -1;
}

bool withinCut(QStringView text, int most) {
    if (text.size() > cutTextUnits(most)) return false;
    // (a cut text: what was kept, then its note)
    const qsizetype note = cutNoteAt(text);
    const QStringView kept = note < 0 ? text : text.first(note);
    return kept.size() <= cutUnits(most) && TextCodec::characterCount(kept) <= most;
}

QString boundText(const QString& text, int most) { return withinCut(text, most) ? text : cutText(text, most); }

void CoordinateStore::Free::operator()(double* p) const {
    if (mapped > 0) ::munmap(p, mapped);
    else std::free(p);
}

double* CoordinateStore::append(std::uint32_t count, Shape shape, Part* part) {
    part->packed = (count & 0x3FFFFFFFu) | (std::uint32_t(shape) << 30);
    points_ += count;
    if (count > kBlockPoints) {   // a long part: a block of its own
        std::size_t mapped = 0;
        double* points = allocatePoints(count, &mapped);
        blocks_.emplace_back(points, Free{mapped});
        sizes_.push_back(count);
        bytes_ += 16 * std::int64_t(count);
        part->block = std::uint32_t(blocks_.size() - 1);
        part->offset = 0;
        return blocks_.back().get();
    }
    if (!haveShared_ || used_ + count > capacity_) {
        // Blocks grow from kFirstBlockPoints to kBlockPoints: a small layer (or a range of a large
        // one) leaves little of its last block unused.
        const std::uint32_t size = std::max(count, haveShared_ || !blocks_.empty() ? std::min(2 * capacity_, kBlockPoints) : kFirstBlockPoints);
        std::size_t mapped = 0;
        double* points = allocatePoints(size, &mapped);
        blocks_.emplace_back(points, Free{mapped});
        sizes_.push_back(size);
        bytes_ += 16 * std::int64_t(size);
        last_ = std::uint32_t(blocks_.size() - 1);
        used_ = 0;
        capacity_ = size;
        haveShared_ = true;
    }
    part->block = last_;
    part->offset = used_;
    used_ += count;
    return blocks_[last_].get() + 2 * std::size_t(part->offset);
}

std::uint32_t CoordinateStore::absorb(CoordinateStore&& other) {
    const std::uint32_t before = std::uint32_t(blocks_.size());
    for (auto& b : other.blocks_) blocks_.push_back(std::move(b));
    sizes_.insert(sizes_.end(), other.sizes_.begin(), other.sizes_.end());
    points_ += other.points_;
    bytes_ += other.bytes_;
    haveShared_ = false;   // a part added later starts a block of its own
    other = CoordinateStore();
    return before;
}

double* CoordinateStore::addBlock(std::uint32_t points) {
    // A block of a megabyte or more takes whole large pages (a few page faults, not hundreds).
    std::uint32_t room = std::max<std::uint32_t>(points, 1);
    constexpr std::uint32_t kLargePagePoints = std::uint32_t(kLargePage / 16);
    if (room >= kLargePagePoints / 2) room = (room + kLargePagePoints - 1) / kLargePagePoints * kLargePagePoints;
    std::size_t mapped = 0;
    double* block = allocatePoints(room, &mapped);
    blocks_.emplace_back(block, Free{mapped});
    sizes_.push_back(points);
    bytes_ += 16 * std::int64_t(points);
    points_ += points;
    haveShared_ = false;
    return blocks_.back().get();
}

QList<QPair<QString, std::int64_t>> leftOutEntries(const Model& m) {
    const QLocale numbers(QLocale::English);   // 1,234
    QList<QPair<QString, std::int64_t>> out;
    if (m.layersBeyondBound > 0)
        out << qMakePair(QStringLiteral("레이어 %1개: 한 파일에서 %2개까지 그림").arg(numbers.toString(qint64(m.layersBeyondBound)), numbers.toString(kMaxLayers)),
                         m.layersBeyondBound);
    if (m.layersBeyondLook > 0)
        out << qMakePair(QStringLiteral("레이어 %1개: 한 파일에서 %2개까지 살펴봄").arg(numbers.toString(qint64(m.layersBeyondLook)), numbers.toString(kMaxLayersLooked)),
                         m.layersBeyondLook);
    for (const QString& entry : m.leftOutLayers) out << qMakePair(entry, std::int64_t(1));
    return out;
}

QString Layer::label(int feature) const {
    if (labelField < 0 || feature < 0 || std::size_t(feature) >= labelEnd.size()) return QString();
    const std::uint32_t from = feature == 0 ? 0 : labelEnd[feature - 1];
    return QString::fromUtf8(labelText.constData() + from, qsizetype(labelEnd[feature] - from));
}

bool Layer::keptAnswer(int feature) const {
    if (feature < 0 || std::size_t(feature) >= answerEnd.size()) return false;
    return answerEnd[std::size_t(feature)] > (feature == 0 ? 0 : answerEnd[std::size_t(feature) - 1]);
}

bool Layer::keptSound(int feature) const {
    if (!keptAnswer(feature)) return true;
    const char* at = answers.constData() + (feature == 0 ? 0 : answerEnd[std::size_t(feature) - 1]);
    const char* const end = answers.constData() + answerEnd[std::size_t(feature)];
    constexpr qsizetype longest = cutTextBytes(kMaxValueChars);
    // (each value's NUL looked for within the bytes a value may take: a run of NULs, or one long
    // value, is given up on after so many values' bytes, however long it is)
    qsizetype values = 0;
    while (at < end) {
        if (values == fields.size()) return false;
        const void* nul = std::memchr(at, 0, std::size_t(std::min<std::ptrdiff_t>(end - at, longest + 1)));
        if (!nul) return false;
        ++values;
        at = static_cast<const char*>(nul) + 1;
    }
    return values == fields.size();
}

QStringList Layer::answer(int feature) const {
    QStringList values;
    if (!keptAnswer(feature) || !keptSound(feature)) return values;
    const std::uint32_t from = feature == 0 ? 0 : answerEnd[std::size_t(feature) - 1];
    const std::uint32_t to = answerEnd[std::size_t(feature)];
    // (each value ends in a NUL: the last one too)
    for (std::uint32_t at = from; at < to;) {
        const char* begin = answers.constData() + at;
        const std::uint32_t length = std::uint32_t(::strnlen(begin, to - at));
        values << QString::fromUtf8(begin, qsizetype(length));
        at += length + 1;
    }
    return values;
}

bool Layer::keptFields(int feature, QList<QPair<QString, QString>>* out) const {
    out->clear();
    if (!keptSound(feature)) return false;   // (no string built of what no reader wrote)
    const QStringList values = answer(feature);
    if (values.size() != fields.size()) return false;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!withinCut(values[i], kMaxValueChars)) {
            out->clear();
            return false;
        }
        *out << qMakePair(fields[i], values[i]);
    }
    return true;
}

namespace {

void appendNumber(QByteArray& to, std::uint64_t v) {
    while (v >= 0x80) {
        to += char(0x80 | (v & 0x7F));
        v >>= 7;
    }
    to += char(v);
}

// The number at *at of `bytes` (up to `end`), in its shortest form; false when there is none.
bool takeNumber(const char* bytes, std::size_t end, std::size_t* at, std::uint64_t* v) {
    std::uint64_t n = 0;
    for (int shift = 0; *at < end && shift < 63; shift += 7) {
        const std::uint8_t b = std::uint8_t(bytes[(*at)++]);
        n |= std::uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80)) {
            *v = n;
            return b != 0 || shift == 0;   // (no byte of naught bits last but the number 0's)
        }
    }
    return false;
}

} // namespace

bool Layer::setRanges(std::uint32_t first, const std::vector<std::int64_t>& begin, const std::vector<std::int64_t>& end) {
    rangeFirst = first;
    ranges.clear();
    ranges.reserve(qsizetype(3 * begin.size()));
    std::int64_t before = 0;
    for (std::size_t i = 0; i < begin.size(); ++i) {
        appendNumber(ranges, std::uint64_t(begin[i] - before));
        appendNumber(ranges, std::uint64_t(end[i] - begin[i]));
        before = end[i];
    }
    return indexRanges(std::numeric_limits<std::int64_t>::max());
}

bool Layer::indexRanges(std::int64_t dataBytes) {
    rangeMarkAt.clear();
    rangeMarkAfter.clear();
    if (ranges.isEmpty()) return true;
    if (std::size_t(rangeFirst) >= fid.size()) return false;
    const std::size_t count = fid.size() - rangeFirst;
    rangeMarkAt.reserve(count / kRangeMarkEvery + 1);
    rangeMarkAfter.reserve(count / kRangeMarkEvery + 1);
    const std::size_t bytes = std::size_t(ranges.size());
    std::size_t at = 0;
    std::int64_t before = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (i % kRangeMarkEvery == 0) {
            rangeMarkAt.push_back(std::uint32_t(at));
            rangeMarkAfter.push_back(before);
        }
        std::uint64_t gap = 0, length = 0;
        if (!takeNumber(ranges.constData(), bytes, &at, &gap) || !takeNumber(ranges.constData(), bytes, &at, &length) || length == 0
            || gap > std::uint64_t(dataBytes - before) || length > std::uint64_t(dataBytes - before) - gap) {
            rangeMarkAt.clear();
            rangeMarkAfter.clear();
            return false;
        }
        before += std::int64_t(gap + length);
    }
    if (at != bytes || bytes > 0xFFFFFFFFu) {
        rangeMarkAt.clear();
        rangeMarkAfter.clear();
        return false;
    }
    return true;
}

bool Layer::featureRange(int feature, std::int64_t* begin, std::int64_t* end) const {
    if (ranges.isEmpty() || feature < 0 || std::uint32_t(feature) < rangeFirst || std::size_t(feature) >= fid.size()) return false;
    const std::size_t k = std::size_t(feature) - rangeFirst, mark = k / kRangeMarkEvery;
    if (mark >= rangeMarkAt.size()) return false;
    std::size_t at = rangeMarkAt[mark];
    std::int64_t before = rangeMarkAfter[mark];
    for (std::size_t i = mark * kRangeMarkEvery;; ++i) {
        std::uint64_t gap = 0, length = 0;
        if (!takeNumber(ranges.constData(), std::size_t(ranges.size()), &at, &gap) || !takeNumber(ranges.constData(), std::size_t(ranges.size()), &at, &length))
            return false;
        if (i == k) {
            *begin = before + std::int64_t(gap);
            *end = *begin + std::int64_t(length);
            return true;
        }
        before += std::int64_t(gap + length);
    }
}

bool Layer::hasShape(int feature, Shape s) const {
    for (std::uint32_t p = firstPart[feature]; p < firstPart[feature + 1]; ++p)
        if (parts[p].shape() == s) return true;
    return false;
}

std::int64_t Model::bytes() const {
    std::int64_t n = 0;
    for (const Layer& l : layers)
        n += l.coords.bytes() + std::int64_t(l.fid.capacity()) * 8 + std::int64_t(l.firstPart.capacity()) * 4
             + std::int64_t(l.parts.capacity()) * sizeof(Part) + std::int64_t(l.box.capacity()) * 4
             + l.labelText.capacity() + std::int64_t(l.labelEnd.capacity()) * 4 + l.answers.capacity()
             + std::int64_t(l.answerEnd.capacity()) * 4 + std::int64_t(l.place.capacity()) * 8
             + l.ranges.capacity() + std::int64_t(l.rangeMarkAt.capacity()) * 4 + std::int64_t(l.rangeMarkAfter.capacity()) * 8
             + l.rangeSchema.capacity()
             + std::int64_t(l.restarts.out.capacity() + l.restarts.inBit.capacity()) * 8 + std::int64_t(l.restarts.windowEnd.capacity()) * 4
             + l.restarts.windows.capacity();
    return n;
}

namespace {

double segmentDistance2(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double qx = ax + t * dx - px, qy = ay + t * dy - py;
    return qx * qx + qy * qy;
}

// Whether (x, y) lies inside the ring of `n` points at `c`: an odd number of its edges cross the
// row to the right of the point.
bool ringAround(const double* c, std::uint32_t n, double x, double y) {
    bool inside = false;
    for (std::uint32_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = c[2 * i], yi = c[2 * i + 1], xj = c[2 * j], yj = c[2 * j + 1];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

// Twice the area of the ring of `n` points at `c`, signed by its turn; taken relative to its first
// point, which keeps the sum exact enough far from the origin.
double twiceArea(const double* c, std::uint32_t n) {
    double twice = 0;
    for (std::uint32_t i = 0, j = n - 1; i < n; j = i++) twice += (c[2 * j] - c[0]) * (c[2 * i + 1] - c[1]) - (c[2 * i] - c[0]) * (c[2 * j + 1] - c[1]);
    return twice;
}

// Even-odd: is (x, y) inside the rings of the feature?
bool insideRings(const Layer& l, int f, double x, double y) {
    bool inside = false;
    for (std::uint32_t p = l.firstPart[f]; p < l.firstPart[f + 1]; ++p) {
        const Part& part = l.parts[p];
        if (part.shape() == Shape::Ring && ringAround(l.coords.points(part), part.count(), x, y)) inside = !inside;
    }
    return inside;
}

// Whether (x, y) lies inside the feature's rings (even-odd), and then the area of the smallest of
// its rings around the point: of a parcel inside a district, the parcel's ring; of an island in a
// courtyard, the island's. -1 when the point is not inside.
double enclosingArea(const Layer& l, int f, double x, double y) {
    bool inside = false;
    double smallest = -1;
    for (std::uint32_t p = l.firstPart[f]; p < l.firstPart[f + 1]; ++p) {
        const Part& part = l.parts[p];
        if (part.shape() != Shape::Ring || !ringAround(l.coords.points(part), part.count(), x, y)) continue;
        inside = !inside;
        const double area = std::abs(twiceArea(l.coords.points(part), part.count())) / 2;
        if (smallest < 0 || area < smallest) smallest = area;
    }
    return inside ? smallest : -1;
}

// The squared distance from (x, y) to the nearest of the feature's parts of `shape` (a point, or
// a line's or ring's segment); infinite when it has none.
double nearestPart2(const Layer& l, int f, Shape shape, double x, double y) {
    double best = std::numeric_limits<double>::infinity();
    for (std::uint32_t p = l.firstPart[f]; p < l.firstPart[f + 1]; ++p) {
        const Part& part = l.parts[p];
        if (part.shape() != shape) continue;
        const double* c = l.coords.points(part);
        const std::uint32_t n = part.count();
        if (shape == Shape::Point) {
            for (std::uint32_t i = 0; i < n; ++i) {
                const double dx = c[2 * i] - x, dy = c[2 * i + 1] - y;
                best = std::min(best, dx * dx + dy * dy);
            }
            continue;
        }
        for (std::uint32_t i = 1; i < n; ++i) best = std::min(best, segmentDistance2(x, y, c[2 * i - 2], c[2 * i - 1], c[2 * i], c[2 * i + 1]));
    }
    return best;
}

} // namespace

Hit hitTest(const Model& m, const std::vector<bool>& visible, const QPointF& world, double tolerance) {
    const double x = world.x(), y = world.y(), tol2 = tolerance * tolerance;
    // Layer by layer from the top (the last drawn), the first layer with a feature under the click
    // or within reach of it names it: a sheet frame in a layer below never takes a click meant for
    // a parcel above it. Within the layer, in turn: the nearest point within reach, the nearest
    // line, the smallest polygon the click lies inside (a parcel inside a district polygon of the
    // same layer, whichever the file gives first), the polygon whose edge comes nearest. Of
    // features alike the later one (drawn over the other) is named.
    struct Best {
        int feature = -1;
        double measure = 0;   // the squared distance, or the area around the click
        // (features are looked at from the last: an earlier one must be strictly better)
        void offer(int f, double value, double limit) {
            if (feature < 0 ? value <= limit : value < measure) {
                feature = f;
                measure = value;
            }
        }
    };
    const double anyArea = std::numeric_limits<double>::infinity();
    for (int li = int(m.layers.size()) - 1; li >= 0; --li) {
        if (std::size_t(li) < visible.size() && !visible[li]) continue;
        const Layer& l = m.layers[li];
        Best point, line, around, edge;
        for (int f = l.features() - 1; f >= 0; --f) {
            const float* b = &l.box[4 * std::size_t(f)];
            if (x < b[0] - tolerance || x > b[2] + tolerance || y < b[1] - tolerance || y > b[3] + tolerance) continue;
            bool points = false, lines = false, rings = false;
            for (std::uint32_t p = l.firstPart[f]; p < l.firstPart[f + 1]; ++p) {
                const Shape s = l.parts[p].shape();
                points |= s == Shape::Point;
                lines |= s == Shape::Line;
                rings |= s == Shape::Ring;
            }
            // (what comes after a kind found is no longer looked for)
            if (points) point.offer(f, nearestPart2(l, f, Shape::Point, x, y), tol2);
            if (point.feature >= 0) continue;
            if (lines) line.offer(f, nearestPart2(l, f, Shape::Line, x, y), tol2);
            if (line.feature >= 0 || !rings) continue;
            if (x >= b[0] && x <= b[2] && y >= b[1] && y <= b[3])
                if (const double area = enclosingArea(l, f, x, y); area >= 0) around.offer(f, area, anyArea);
            if (around.feature < 0) edge.offer(f, nearestPart2(l, f, Shape::Ring, x, y), tol2);
        }
        for (const Best& found : {point, line, around, edge})
            if (found.feature >= 0) return Hit{li, found.feature};
    }
    return Hit{};
}

std::int64_t hitWork(const Model& m, const std::vector<bool>& visible, const QPointF& world, double tolerance) {
    const double x = world.x(), y = world.y();
    std::int64_t vertices = 0;
    for (std::size_t li = 0; li < m.layers.size(); ++li) {
        if (li < visible.size() && !visible[li]) continue;
        const Layer& l = m.layers[li];
        for (int f = 0; f < l.features(); ++f) {
            const float* b = &l.box[4 * std::size_t(f)];
            if (x < b[0] - tolerance || x > b[2] + tolerance || y < b[1] - tolerance || y > b[3] + tolerance) continue;
            for (std::uint32_t p = l.firstPart[f]; p < l.firstPart[f + 1]; ++p) vertices += l.parts[p].count();
        }
    }
    return vertices;
}

bool labelPoint(const Layer& l, int f, QPointF* at) {
    // The largest ring (an outer one: a hole is smaller than the ring around it), so a parcel in
    // several pieces is labelled in its main piece, whatever order the file gives them in.
    const Part* outer = nullptr;
    double largest = -1;
    for (std::uint32_t p = l.firstPart[f]; p < l.firstPart[f + 1]; ++p) {
        const Part& part = l.parts[p];
        if (part.shape() != Shape::Ring) continue;
        const double twice = twiceArea(l.coords.points(part), part.count());
        if (std::abs(twice) > largest) {
            largest = std::abs(twice);
            outer = &part;
        }
    }
    if (!outer) return false;
    const double* c = l.coords.points(*outer);
    const std::uint32_t n = outer->count();
    // The centre of the outer ring's area, relative to its first point (keeps the sums exact enough
    // far from the origin).
    const double ox = c[0], oy = c[1];
    double a = 0, cx = 0, cy = 0, minY = c[1], maxY = c[1];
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
        if (insideRings(l, f, x, y)) {
            *at = QPointF(x, y);
            return true;
        }
    }
    // Else the middle of the widest inside stretch of the row through the ring's middle.
    const double y = (minY + maxY) / 2;
    std::vector<double> xs;
    for (std::uint32_t p = l.firstPart[f]; p < l.firstPart[f + 1]; ++p) {
        const Part& part = l.parts[p];
        if (part.shape() != Shape::Ring) continue;
        const double* r = l.coords.points(part);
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
    if (best <= 0) return false;
    *at = QPointF(bx, y);
    return true;
}

} // namespace Gis
