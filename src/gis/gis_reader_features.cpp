#include "gis/gis_reader_internal.h"

#include "gis/gis_reader.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogr_geometry.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace GisRead {

namespace {

constexpr int kMaxNesting = 32;

// A point at NaN: GDAL takes it for an empty point; here it is one out of range.
bool nanPoint(const OGRGeometry* g) {
    return wkbFlatten(g->getGeometryType()) == wkbPoint && (std::isnan(g->toPoint()->getX()) || std::isnan(g->toPoint()->getY()));
}

// Turns the geometries of one layer into its runs, transformed by `ct` when the layer lies in
// another reference system than the model. `total` counts the vertices of every layer read at the
// same time, against the limit.
class LayerReader {
public:
    LayerReader(Gis::Layer& l, Counts& c, std::atomic<std::int64_t>& total, OGRCoordinateTransformation* ct)
        : m_(c), l_(l), total_(total), ct_(ct) {}

    // Adds one feature's geometry; false when nothing of it could be drawn.
    bool add(const OGRGeometry* g) {
        partsBefore_ = l_.parts.size();
        outOfRange_ = broken_ = false;
        minX_ = minY_ = std::numeric_limits<double>::infinity();
        maxX_ = maxY_ = -std::numeric_limits<double>::infinity();
        if (g) addGeometry(g, 0);
        if (l_.parts.size() == partsBefore_) return false;
        l_.firstPart.push_back(std::uint32_t(l_.parts.size()));
        pushBox(minX_, -1);
        pushBox(minY_, -1);
        pushBox(maxX_, 1);
        pushBox(maxY_, 1);
        return true;
    }
    // What the last feature lost: coordinates NaN, infinite, absurd or beyond the transformation;
    // a part of a kind not drawn or too short to draw.
    bool outOfRange() const { return outOfRange_; }
    bool broken() const { return broken_; }
    bool overLimit() const { return total_.load(std::memory_order_relaxed) > GisReader::kMaxVertices; }

private:
    void pushBox(double v, int direction) {
        float f = float(v);
        if (direction < 0 && double(f) > v) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
        if (direction > 0 && double(f) < v) f = std::nextafter(f, std::numeric_limits<float>::infinity());
        l_.box.push_back(f);
    }

    void addGeometry(const OGRGeometry* g, int depth) {
        if (!g || (g->IsEmpty() && !nanPoint(g)) || depth > kMaxNesting || overLimit()) return;
        std::unique_ptr<OGRGeometry> linear;
        // any curve type, arcs or not: a compound curve or a curve polygon of straight pieces only
        // is a curve type all the same, and becomes a line string or a polygon here
        if (g->hasCurveGeometry(FALSE)) {
            linear.reset(g->getLinearGeometry());
            g = linear.get();
            if (!g || g->hasCurveGeometry(FALSE)) {
                ++m_.skippedGeometries;
                broken_ = true;
                return;
            }
        }
        switch (wkbFlatten(g->getGeometryType())) {
        case wkbPoint: {
            const OGRPoint* p = g->toPoint();
            scratch_.assign({p->getX(), p->getY()});
            keep(1, Gis::Shape::Point);
            return;
        }
        case wkbLineString:
            addCurve(g->toLineString(), Gis::Shape::Line);
            return;
        case wkbLinearRing:
            addCurve(g->toLineString(), Gis::Shape::Ring);
            return;
        case wkbPolygon:
        case wkbTriangle:
            for (const OGRLinearRing* ring : *g->toPolygon()) addCurve(ring, Gis::Shape::Ring);
            return;
        case wkbMultiPoint:
        case wkbMultiLineString:
        case wkbMultiPolygon:
        case wkbGeometryCollection:
            for (const OGRGeometry* sub : *g->toGeometryCollection()) addGeometry(sub, depth + 1);
            return;
        case wkbPolyhedralSurface:
        case wkbTIN:
            for (const OGRPolygon* sub : *g->toPolyhedralSurface()) addGeometry(sub, depth + 1);
            return;
        default:
            ++m_.skippedGeometries;
            broken_ = true;
            return;
        }
    }

    void addCurve(const OGRSimpleCurve* c, Gis::Shape shape) {
        const int n = c ? c->getNumPoints() : 0;
        if (n <= 0) return;
        scratch_.resize(2 * std::size_t(n));
        c->getPoints(scratch_.data(), 2 * sizeof(double), scratch_.data() + 1, 2 * sizeof(double));
        keep(n, shape);
    }

    // The points of scratch_ into the model's reference system; a point the transformation does
    // not reach becomes NaN, and is left out as out of range.
    void transform(int n) {
        tx_.resize(std::size_t(n));
        ty_.resize(std::size_t(n));
        ok_.resize(std::size_t(n));
        for (int i = 0; i < n; ++i) {
            tx_[i] = scratch_[2 * i];
            ty_[i] = scratch_[2 * i + 1];
        }
        ct_->Transform(n, tx_.data(), ty_.data(), nullptr, ok_.data());
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        for (int i = 0; i < n; ++i) {
            scratch_[2 * i] = ok_[i] ? tx_[i] : nan;
            scratch_[2 * i + 1] = ok_[i] ? ty_[i] : nan;
        }
    }

    // Keeps the sound points of scratch_ as one part.
    void keep(int n, Gis::Shape shape) {
        if (ct_) transform(n);
        int k = 0, out = 0;
        for (int i = 0; i < n; ++i) {
            const double x = scratch_[2 * i], y = scratch_[2 * i + 1];
            if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > GisReader::kAbsurd || std::abs(y) > GisReader::kAbsurd) {
                ++out;
                continue;
            }
            scratch_[2 * k] = x;
            scratch_[2 * k + 1] = y;
            ++k;
        }
        m_.skippedVertices += out;
        if (out > 0) outOfRange_ = true;
        const int least = shape == Gis::Shape::Point ? 1 : shape == Gis::Shape::Line ? 2 : 3;
        if (k < least) {
            m_.skippedVertices += k;
            ++m_.skippedGeometries;
            if (out == 0) broken_ = true;
            return;
        }
        Gis::Part part;
        double* to = l_.coords.append(std::uint32_t(k), shape, &part);
        std::memcpy(to, scratch_.data(), sizeof(double) * 2 * std::size_t(k));
        l_.parts.push_back(part);
        for (int i = 0; i < k; ++i) {
            const double x = scratch_[2 * i], y = scratch_[2 * i + 1];
            minX_ = std::min(minX_, x);
            maxX_ = std::max(maxX_, x);
            minY_ = std::min(minY_, y);
            maxY_ = std::max(maxY_, y);
        }
        lminX_ = std::min(lminX_, minX_);
        lminY_ = std::min(lminY_, minY_);
        lmaxX_ = std::max(lmaxX_, maxX_);
        lmaxY_ = std::max(lmaxY_, maxY_);
        l_.vertexCount += k;
        m_.vertices += k;
        total_.fetch_add(k, std::memory_order_relaxed);
    }

public:
    QRectF extent() const {
        if (!(lminX_ <= lmaxX_)) return QRectF();   // (top() is the smallest y: north is up only on screen)
        return QRectF(QPointF(lminX_, lminY_), QPointF(lmaxX_, lmaxY_));
    }

private:
    Counts& m_;
    Gis::Layer& l_;
    std::atomic<std::int64_t>& total_;
    OGRCoordinateTransformation* ct_;
    std::vector<double> scratch_, tx_, ty_;
    std::vector<int> ok_;
    std::size_t partsBefore_ = 0;
    bool outOfRange_ = false, broken_ = false;
    double minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
    double lminX_ = std::numeric_limits<double>::infinity(), lminY_ = std::numeric_limits<double>::infinity();
    double lmaxX_ = -std::numeric_limits<double>::infinity(), lmaxY_ = -std::numeric_limits<double>::infinity();
};

// GDAL's GeoPackage reader ends its query at a row SQLite fails to step onto (a value larger than
// the memory the reader may take, a damaged page): every later call gives no feature, though rows
// follow. The rows after it are then asked for by their ids, SQLite reading a table in their order:
// the failed row's id found with nothing of the rows but their ids read, then the rows above it
// read as before. Its filter is taken off again when it goes.
class ReadOn {
public:
    ReadOn(OGRLayer* src, const UnreadFields& unread) : src_(src), unread_(unread) {
        GDALDataset* ds = src->GetDataset();
        const char* column = src->GetFIDColumn();
        if (ds && EQUAL(ds->GetDriverName(), "GPKG") && column && *column)
            quoted_ = '"' + QByteArray(column).replace('"', "\"\"") + '"';   // (a name of the file, quoted whatever it holds)
    }
    ~ReadOn() {
        if (filtered_) src_->SetAttributeFilter(nullptr);
    }
    ReadOn(const ReadOn&) = delete;
    ReadOn& operator=(const ReadOn&) = delete;

    // Sets the layer to read on after the row it failed to hand over: the next after the row of
    // id `last` (none: it was the first) and after any it failed before. False where the read
    // cannot go on: another reader, a layer without its ids' column, no row after them whose id
    // can be read.
    bool after(std::optional<std::int64_t> last) {
        if (quoted_.isEmpty()) return false;
        if (failed_ && (!last || *last < *failed_)) last = failed_;
        {
            const UnreadFields idsOnly(src_, false, [](int) { return false; });
            if (!filter(last)) return false;
            const std::uint64_t before = gdalFailures;
            OGRFeatureUniquePtr f(src_->GetNextFeature());
            if (!f || gdalFailures != before || (last && f->GetFID() <= *last)) return false;
            failed_ = f->GetFID();
        }
        unread_.apply();
        return filter(failed_);
    }

private:
    // The rows whose ids are above `id` (every row: none), read from the first of them.
    bool filter(std::optional<std::int64_t> id) {
        filtered_ = true;
        return src_->SetAttributeFilter(id ? QByteArray(quoted_ + " > " + QByteArray::number(qint64(*id))).constData() : nullptr) == OGRERR_NONE;
    }

    OGRLayer* src_;
    const UnreadFields& unread_;
    QByteArray quoted_;   // the column of the ids, as SQL names it ("": the read cannot go on)
    bool filtered_ = false;
    std::optional<std::int64_t> failed_;   // the id of the last row it failed to hand over
};

} // namespace

UnreadFields::UnreadFields(OGRLayer* layer, bool geometry, const std::function<bool(int)>& read) : layer_(layer) {
    const OGRFeatureDefn* defn = layer->GetLayerDefn();
    if (defn->GetFieldCount() <= kMaxFieldsIgnoredByName)
        for (int i = 0; i < defn->GetFieldCount(); ++i)
            if (!read(i)) ignored_.AddString(defn->GetFieldDefn(i)->GetNameRef());
    if (!geometry) ignored_.AddString("OGR_GEOMETRY");
    ignored_.AddString("OGR_STYLE");
    apply();
}

void UnreadFields::apply() const { layer_->SetIgnoredFields(const_cast<const char**>(ignored_.List())); }

UnreadFields::~UnreadFields() { layer_->SetIgnoredFields(nullptr); }

QString readLayer(OGRLayer* src, Gis::Layer& l, Counts& counts, std::atomic<std::int64_t>& total, const std::atomic_bool* cancel,
                  const std::atomic_bool& abort, GIntBig expected, OGRCoordinateTransformation* ct, TextCodec::Encoding text, const Range& range,
                  const KeepAnswers& answers, const QByteArray& table) {
    const int fields = src->GetLayerDefn()->GetFieldCount();
    const bool keepAnswers = answers.keep && fields > 0;
    bool keeping = keepAnswers;   // (until the read's bound on kept values is reached)
    // Only the label's field is read with the geometries (and those a click shows, where they
    // are kept).
    const UnreadFields unread(src, true, [&](int field) { return field == l.labelField || (keepAnswers && field < Gis::kMaxAttributeFields); });
    struct Restore {
        std::atomic<std::int64_t>* firstId;
        ~Restore() {
            if (firstId && firstId->load() == kUnknown) firstId->store(kNone);   // never leave the range before waiting
        }
    } restore{range.firstId};
    // The per-feature lists at their size once, where the count can be trusted (and to a bound).
    if (expected > 0) {
        const GIntBig all = std::min<GIntBig>(expected, 4'000'000);
        const std::size_t n = std::size_t(range.firstId ? all / std::max(1, range.pieces) + 64 : all);
        l.fid.reserve(n);
        l.firstPart.reserve(n + 1);
        l.parts.reserve(n);
        l.box.reserve(4 * n);
        if (l.labelField >= 0) l.labelEnd.reserve(n);
        if (keepAnswers) l.answerEnd.reserve(n);
        if (keepAnswers && answers.places) l.place.reserve(n);
    }
    src->ResetReading();
    if (range.begin > 0 && src->SetNextByIndex(range.begin) != OGRERR_NONE) return kUnordered;
    l.firstPart.push_back(0);
    LayerReader reader(l, counts, total, ct);
    ReadOn readOn(src, unread);
    RealDigits digits;
    // (a Shapefile set's reals from its table, opened where one is read: read on in the features' order)
    ShapefileTable cells(table, kTableWindow);
    if (!table.isEmpty()) digits.table = &cells;
    constexpr std::int64_t kNoneRead = std::numeric_limits<std::int64_t>::min();
    std::int64_t last = kNoneRead;   // the id of the last row handed over
    bool rising = true;              // the ids so far, each above the one before
    for (;;) {
        if ((cancel && cancel->load(std::memory_order_relaxed)) || abort.load(std::memory_order_relaxed)) return QStringLiteral("cancelled");
        const std::uint64_t failuresBefore = gdalFailures;
        OGRFeatureUniquePtr f(src->GetNextFeature());
        const std::int64_t id = f ? std::int64_t(f->GetFID()) : kNone;
        if (range.firstId && last == kNoneRead) range.firstId->store(id);
        if (!f && gdalFailures != failuresBefore) {
            // A row its reader failed to hand over, saying why: a feature left out as damaged, and
            // the rows after it read where its reader can be asked for them (a range ends there).
            ++l.featureCount;
            ++counts.featuresBroken;
            ++counts.skippedGeometries;
            if (!range.firstId && rising && readOn.after(last == kNoneRead ? std::nullopt : std::optional(last))) continue;
        }
        if (!f) break;
        if (range.nextId) {
            std::int64_t next;
            while ((next = range.nextId->load(std::memory_order_acquire)) == kUnknown) {
                if (abort.load(std::memory_order_relaxed)) return QStringLiteral("cancelled");
                QThread::usleep(50);   // the next range has not started yet
            }
            if (id >= next) break;
        }
        if (range.firstId && id <= last) return kUnordered;
        rising = rising && id > last;
        last = id;
        ++l.featureCount;
        const OGRGeometry* g = f->GetGeometryRef();
        const bool kept = reader.add(g);
        // What was left out, by why: a row without a geometry, or with an empty one, has no shape,
        // unless its geometry was there and could not be read.
        if (reader.outOfRange()) ++counts.featuresOutOfRange;
        else if (reader.broken() || (!kept && gdalFailures != failuresBefore)) ++counts.featuresBroken;
        else if (!kept && (!g || (g->IsEmpty() && !nanPoint(g)))) ++counts.featuresWithoutShape;
        else if (!kept) ++counts.featuresBroken;
        if (!kept) {
            ++counts.skippedGeometries;
            continue;
        }
        if (reader.overLimit()) return QStringLiteral("more than %1 vertices").arg(GisReader::kMaxVertices);
        l.fid.push_back(f->GetFID());
        if (keepAnswers && answers.places) l.place.push_back(range.begin + l.featureCount - 1);
        if (keepAnswers) {
            const qsizetype before = l.answers.size();
            if (keeping) {
                for (int i = 0; i < fields && i < Gis::kMaxAttributeFields; ++i) {
                    if (f->IsFieldSetAndNotNull(i)) appendFileText(l.answers, fieldText(f.get(), i, digits), Gis::kMaxValueChars, text);
                    l.answers += '\0';
                }
                const std::int64_t bytes = l.answers.size() - before;
                if (l.answers.size() > 0xFFFFFFFFu || answers.budget->fetch_sub(bytes, std::memory_order_relaxed) < bytes) {
                    keeping = false;   // (this feature's values and those after it are read again when clicked)
                    l.answers.truncate(before);
                }
            }
            l.answerEnd.push_back(std::uint32_t(l.answers.size()));
        }
        if (l.labelField >= 0) {
            if (f->IsFieldSetAndNotNull(l.labelField)) {
                // (a short label in UTF-8 as it stands: so many bytes are no more characters)
                const char* raw = fieldText(f.get(), l.labelField, digits);
                const QByteArrayView bytes(raw, qsizetype(::strnlen(raw, Gis::kMaxLabelChars + 1)));
                if (asItStands(bytes, Gis::kMaxLabelChars, text)) l.labelText += bytes;
                else l.labelText += fileLabel(raw, text).toUtf8();
            }
            l.labelEnd.push_back(std::uint32_t(l.labelText.size()));
        }
    }
    l.extent = reader.extent();
    return QString();
}

bool drawsSomething(OGRLayer* src, const std::atomic_bool* cancel) {
    if (src->TestCapability(OLCFastFeatureCount) && src->GetFeatureCount(FALSE) == 0) return false;
    const UnreadFields unread(src, true, [](int) { return false; });   // (no field is read)
    Gis::Layer scratch;
    Counts counts;
    std::atomic<std::int64_t> total{0};
    LayerReader reader(scratch, counts, total, nullptr);
    bool draws = false;
    src->ResetReading();
    while (!draws && !(cancel && cancel->load(std::memory_order_relaxed))) {
        OGRFeatureUniquePtr f(src->GetNextFeature());
        if (!f) break;
        draws = reader.add(f->GetGeometryRef());
    }
    src->ResetReading();
    return draws;
}

// The ranges of a layer, read one after another, make the layer: their lists joined in order,
// their coordinate blocks taken over as they are.
void joinRanges(Gis::Layer& out, std::vector<Gis::Layer>& ranges) {
    std::size_t features = 0, parts = 0, text = 0;
    for (const Gis::Layer& r : ranges) {
        features += r.fid.size();
        parts += r.parts.size();
        text += std::size_t(r.labelText.size());
    }
    out.firstPart.reserve(features + 1);
    out.fid.reserve(features);
    out.box.reserve(4 * features);
    out.parts.reserve(parts);
    out.labelText.reserve(qsizetype(text));
    if (out.labelField >= 0) out.labelEnd.reserve(features);
    std::size_t answerBytes = 0;
    for (const Gis::Layer& r : ranges) answerBytes += std::size_t(r.answers.size());
    const bool answers = !ranges.empty() && !ranges.front().answerEnd.empty();
    if (answers) {
        out.answers.reserve(qsizetype(answerBytes));
        out.answerEnd.reserve(features);
    }
    out.firstPart.assign(1, 0);
    bool anyExtent = false;
    for (Gis::Layer& r : ranges) {
        const std::uint32_t blocks = out.coords.absorb(std::move(r.coords));
        const std::uint32_t parts = std::uint32_t(out.parts.size());
        for (Gis::Part p : r.parts) {
            p.block += blocks;
            out.parts.push_back(p);
        }
        for (std::size_t k = 1; k < r.firstPart.size(); ++k) out.firstPart.push_back(r.firstPart[k] + parts);
        out.fid.insert(out.fid.end(), r.fid.begin(), r.fid.end());
        out.box.insert(out.box.end(), r.box.begin(), r.box.end());
        const std::uint32_t text = std::uint32_t(out.labelText.size());
        out.labelText += r.labelText;
        for (const std::uint32_t e : r.labelEnd) out.labelEnd.push_back(e + text);
        if (answers) {   // (the ranges' values kept, each range's ends moved by what is before it)
            const std::uint32_t before = std::uint32_t(out.answers.size());
            for (const std::uint32_t e : r.answerEnd) out.answerEnd.push_back(e + before);
            out.answers += r.answers;
        }
        out.place.insert(out.place.end(), r.place.begin(), r.place.end());
        out.featureCount += r.featureCount;
        if (r.vertexCount > 0) {
            out.extent = anyExtent ? QRectF(QPointF(std::min(out.extent.left(), r.extent.left()), std::min(out.extent.top(), r.extent.top())),
                                            QPointF(std::max(out.extent.right(), r.extent.right()), std::max(out.extent.bottom(), r.extent.bottom())))
                                   : r.extent;
            anyExtent = true;
        }
        out.vertexCount += r.vertexCount;
        r = Gis::Layer();
    }
}

} // namespace GisRead
