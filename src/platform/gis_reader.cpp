#include "platform/gis_reader.h"

#include "platform/text_codec.h"

#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogr_geometry.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// GDAL's messages of the current thread's last failure; never printed.
thread_local QString lastGdalMessage;

void quietHandler(CPLErr level, CPLErrorNum, const char* message) {
    if (level >= CE_Failure) lastGdalMessage = QString::fromUtf8(message ? message : "");
}

void ensureGdal() {
    static std::once_flag once;
    std::call_once(once, [] {
        CPLSetErrorHandler(quietHandler);
        CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");          // no side files beside the work copy
        CPLSetConfigOption("OGR_ORGANIZE_POLYGONS", "SKIP");   // rings are filled even-odd anyway
        CPLSetConfigOption("CPL_DEBUG", "OFF");
        GDALAllRegister();
    });
}

// Readers that read the one file they are given and nothing beside it or on the network.
const char* const kDrivers[] = {"OpenFileGDB", "GPKG", "ESRI Shapefile", "GeoJSON", "GeoJSONSeq", "ESRIJSON",
                                "TopoJSON", "FlatGeobuf", "MapInfo File", "KML", "GPX", nullptr};
const char* const kShapefileDriver[] = {"ESRI Shapefile", nullptr};

QString fromFile(const char* s) {
    return s ? TextCodec::decodeExternal(QByteArray(s)) : QString();
}

bool endsWithNoCase(const QString& s, const char* suffix) { return s.endsWith(QLatin1String(suffix), Qt::CaseInsensitive); }

// Label fields, by the names survey files give them.
int chooseLabelField(const OGRFeatureDefn* defn, bool points) {
    static const char* const parcelNames[] = {"지번", "JIBUN", "JIBUN_NM", "LOTNO", "LOT_NO", "LOT", "PARCEL", "LABEL", "NAME"};
    static const char* const pointNames[] = {"점번호", "번호", "PNO", "POINT_NO", "PT_NO", "NO", "LABEL", "NAME"};
    const int n = defn->GetFieldCount();
    auto find = [&](const char* const* names, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k)
            for (int i = 0; i < n; ++i)
                if (fromFile(defn->GetFieldDefn(i)->GetNameRef()).compare(QString::fromUtf8(names[k]), Qt::CaseInsensitive) == 0)
                    return i;
        return -1;
    };
    if (points) return find(pointNames, std::size(pointNames));
    const int named = find(parcelNames, std::size(parcelNames));
    if (named >= 0) return named;
    for (int i = 0; i < n; ++i)
        if (defn->GetFieldDefn(i)->GetType() == OFTString) return i;
    return -1;
}

constexpr int kMaxNesting = 32;
constexpr int kMaxLabelChars = 40;

} // namespace

struct GisReader::Impl {
    GDALDataset* dataset = nullptr;
    std::mutex mutex;   // the dataset is used by one thread at a time

    ~Impl() { closeDataset(); }
    void closeDataset() {
        if (dataset) GDALClose(dataset);
        dataset = nullptr;
    }
};

namespace {

// What one layer's read counted.
struct Counts {
    std::int64_t vertices = 0, skippedVertices = 0, skippedGeometries = 0;
};

// Turns the geometries of one layer into its runs. `total` counts the vertices of every layer
// read at the same time, against the limit.
class LayerReader {
public:
    LayerReader(Gis::Layer& l, Counts& c, std::atomic<std::int64_t>& total) : m_(c), l_(l), total_(total) {}

    // Adds one feature's geometry; false when nothing of it could be drawn.
    bool add(const OGRGeometry* g) {
        partsBefore_ = l_.parts.size();
        minX_ = minY_ = std::numeric_limits<double>::infinity();
        maxX_ = maxY_ = -std::numeric_limits<double>::infinity();
        if (g && !g->IsEmpty()) addGeometry(g, 0);
        if (l_.parts.size() == partsBefore_) return false;
        l_.firstPart.push_back(std::uint32_t(l_.parts.size()));
        pushBox(minX_, -1);
        pushBox(minY_, -1);
        pushBox(maxX_, 1);
        pushBox(maxY_, 1);
        return true;
    }
    bool overLimit() const { return total_.load(std::memory_order_relaxed) > GisReader::kMaxVertices; }

private:
    void pushBox(double v, int direction) {
        float f = float(v);
        if (direction < 0 && double(f) > v) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
        if (direction > 0 && double(f) < v) f = std::nextafter(f, std::numeric_limits<float>::infinity());
        l_.box.push_back(f);
    }

    void addGeometry(const OGRGeometry* g, int depth) {
        if (!g || g->IsEmpty() || depth > kMaxNesting || overLimit()) return;
        std::unique_ptr<OGRGeometry> linear;
        // any curve type, arcs or not: a compound curve or a curve polygon of straight pieces only
        // is a curve type all the same, and becomes a line string or a polygon here
        if (g->hasCurveGeometry(FALSE)) {
            linear.reset(g->getLinearGeometry());
            g = linear.get();
            if (!g || g->hasCurveGeometry(FALSE)) {
                ++m_.skippedGeometries;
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

    // Keeps the sound points of scratch_ as one part.
    void keep(int n, Gis::Shape shape) {
        int k = 0;
        for (int i = 0; i < n; ++i) {
            const double x = scratch_[2 * i], y = scratch_[2 * i + 1];
            if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > GisReader::kAbsurd || std::abs(y) > GisReader::kAbsurd) {
                ++m_.skippedVertices;
                continue;
            }
            scratch_[2 * k] = x;
            scratch_[2 * k + 1] = y;
            ++k;
        }
        const int least = shape == Gis::Shape::Point ? 1 : shape == Gis::Shape::Line ? 2 : 3;
        if (k < least) {
            m_.skippedVertices += k;
            ++m_.skippedGeometries;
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
    std::vector<double> scratch_;
    std::size_t partsBefore_ = 0;
    double minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
    double lminX_ = std::numeric_limits<double>::infinity(), lminY_ = std::numeric_limits<double>::infinity();
    double lmaxX_ = -std::numeric_limits<double>::infinity(), lmaxY_ = -std::numeric_limits<double>::infinity();
};

// The code page a Shapefile set's .cpg names, upper case ("" when there is none).
QString shapefileCodePage(const QString& shpPath) {
    const QByteArray cpg = (shpPath.left(shpPath.size() - 4) + QStringLiteral(".cpg")).toUtf8();
    VSILFILE* f = VSIFOpenL(cpg.constData(), "rb");
    if (!f) return QString();
    char buf[64] = {};
    const size_t n = VSIFReadL(buf, 1, sizeof buf - 1, f);
    VSIFCloseL(f);
    return QString::fromLatin1(buf, qsizetype(n)).trimmed().toUpper();
}

} // namespace

GisReader::GisReader() : d_(new Impl) {}
GisReader::~GisReader() = default;

QString GisReader::datasetPath(const QString& path, QString* why, bool* shapefile) {
    ensureGdal();
    if (shapefile) *shapefile = false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (why) *why = QStringLiteral("cannot open %1").arg(path);
        return QString();
    }
    const QByteArray head = f.read(4);
    f.close();
    if (head.isEmpty()) {
        if (why) *why = QStringLiteral("empty file");
        return QString();
    }
    if (!(head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06"))) return QFileInfo(path).absoluteFilePath();

    // A ZIP: the geodatabase folder, else the folder of a Shapefile set, else a single-file dataset.
    const QString zip = QFileInfo(path).absoluteFilePath();
    if (zip.contains(QLatin1Char('}'))) {
        if (why) *why = QStringLiteral("a ZIP path with '}'");
        return QString();
    }
    const QString root = QStringLiteral("/vsizip/{") + zip + QStringLiteral("}");
    char** entries = VSIReadDirRecursive(root.toUtf8().constData());
    QString gdbDir, shp, single;
    for (int i = 0; entries && entries[i]; ++i) {
        const QString e = QString::fromUtf8(entries[i]);
        const QStringList parts = e.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (int k = 0; k < parts.size() && gdbDir.isEmpty(); ++k)
            if (endsWithNoCase(parts[k], ".gdb") && (k + 1 < parts.size() || e.endsWith(QLatin1Char('/'))))
                gdbDir = parts.mid(0, k + 1).join(QLatin1Char('/'));
        if (shp.isEmpty() && endsWithNoCase(e, ".shp")) shp = e;
        if (single.isEmpty()
            && (endsWithNoCase(e, ".gpkg") || endsWithNoCase(e, ".geojson") || endsWithNoCase(e, ".json")
                || endsWithNoCase(e, ".fgb") || endsWithNoCase(e, ".kml") || endsWithNoCase(e, ".gpx")))
            single = e;
    }
    CSLDestroy(entries);
    if (!gdbDir.isEmpty()) return root + QLatin1Char('/') + gdbDir;
    if (!shp.isEmpty()) {
        if (shapefile) *shapefile = true;
        const int slash = shp.lastIndexOf(QLatin1Char('/'));
        return slash < 0 ? root + QLatin1Char('/') + shp : root + QLatin1Char('/') + shp.left(slash);
    }
    if (!single.isEmpty()) return root + QLatin1Char('/') + single;
    if (why) *why = QStringLiteral("a ZIP without a geodatabase, a Shapefile set or a vector file");
    return QString();
}

namespace {

constexpr std::int64_t kUnknown = -1;
constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();

// Where one reader of a layer starts and stops. A large layer is read in ranges on several
// threads: each range starts at a feature index (SetNextByIndex) and ends where the next range's
// first feature comes, told by its id, so no feature is read twice or missed wherever a reader
// counts deleted rows into its indexes. Ids must rise in reading order; a range that sees them
// fall stops with kUnordered and the layer is read again in one pass.
struct Range {
    GIntBig begin = 0;
    int pieces = 1;   // of the layer
    std::atomic<std::int64_t>* firstId = nullptr;   // published by this range (kNone: it found nothing)
    std::atomic<std::int64_t>* nextId = nullptr;    // the next range's first id; null: read to the end
};
const QString kUnordered = QStringLiteral("ids out of order");

// Reads the features of `src` into `l` (described already). Empty when it went through, else why
// it stopped.
QString readLayer(OGRLayer* src, Gis::Layer& l, Counts& counts, std::atomic<std::int64_t>& total, const std::atomic_bool* cancel,
                  const std::atomic_bool& abort, qint64 fileBytes, const Range& range = Range()) {
    const OGRFeatureDefn* defn = src->GetLayerDefn();
    // Only the label's field is read with the geometries.
    CPLStringList ignored;
    for (int i = 0; i < defn->GetFieldCount(); ++i)
        if (i != l.labelField) ignored.AddString(defn->GetFieldDefn(i)->GetNameRef());
    ignored.AddString("OGR_STYLE");
    src->SetIgnoredFields(const_cast<const char**>(ignored.List()));
    struct Restore {
        OGRLayer* layer;
        std::atomic<std::int64_t>* firstId;
        ~Restore() {
            layer->SetIgnoredFields(nullptr);
            if (firstId && firstId->load() == kUnknown) firstId->store(kNone);   // never leave the range before waiting
        }
    } restore{src, range.firstId};
    // The per-feature lists at their size once (where the reader knows the count cheaply, and no
    // more than the file's size allows: a damaged count must not take the memory).
    {
        const GIntBig all = std::clamp<GIntBig>(src->GetFeatureCount(FALSE), 0, std::min<GIntBig>(4'000'000, std::max<qint64>(1024, fileBytes / 8)));
        const GIntBig expected = range.firstId ? all / std::max(1, range.pieces) + 64 : all;
        l.fid.reserve(std::size_t(expected));
        l.firstPart.reserve(std::size_t(expected) + 1);
        l.parts.reserve(std::size_t(expected));
        l.box.reserve(4 * std::size_t(expected));
        if (l.labelField >= 0) l.labelEnd.reserve(std::size_t(expected));
    }
    src->ResetReading();
    if (range.begin > 0 && src->SetNextByIndex(range.begin) != OGRERR_NONE) return kUnordered;
    l.firstPart.push_back(0);
    LayerReader reader(l, counts, total);
    std::int64_t last = std::numeric_limits<std::int64_t>::min();
    for (;;) {
        if ((cancel && cancel->load(std::memory_order_relaxed)) || abort.load(std::memory_order_relaxed)) return QStringLiteral("cancelled");
        OGRFeatureUniquePtr f(src->GetNextFeature());
        const std::int64_t id = f ? std::int64_t(f->GetFID()) : kNone;
        if (range.firstId && last == std::numeric_limits<std::int64_t>::min()) range.firstId->store(id);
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
        last = id;
        ++l.featureCount;
        if (!reader.add(f->GetGeometryRef())) {
            ++counts.skippedGeometries;
            continue;
        }
        if (reader.overLimit()) return QStringLiteral("more than %1 vertices").arg(GisReader::kMaxVertices);
        l.fid.push_back(f->GetFID());
        if (l.labelField >= 0) {
            if (f->IsFieldSetAndNotNull(l.labelField)) {
                const QByteArray raw(f->GetFieldAsString(l.labelField));
                if (raw.size() <= kMaxLabelChars && TextCodec::isValidUtf8(raw)) l.labelText += raw;
                else l.labelText += TextCodec::decodeExternal(raw).left(kMaxLabelChars).toUtf8();
            }
            l.labelEnd.push_back(std::uint32_t(l.labelText.size()));
        }
    }
    l.extent = reader.extent();
    return QString();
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

// Layers and ranges other than the one read on the calling thread are read on threads of their
// own, each through its own handle of the file (a handle serves one thread at a time).
QThreadPool& layerPool() {
    static QThreadPool pool;
    return pool;
}

// Features a thread of its own is worth.
constexpr GIntBig kWorthAThread = 20000;

} // namespace

bool GisReader::read(const QString& path, const std::atomic_bool* cancel) {
    ensureGdal();
    std::lock_guard<std::mutex> lock(d_->mutex);
    d_->closeDataset();
    model_.reset();
    error_.clear();
    lastGdalMessage.clear();
    auto fail = [this](const QString& why) {
        d_->closeDataset();
        error_ = why;
        model_.reset();
        return false;
    };

    bool shapefile = false;
    QString why;
    const QString where = datasetPath(path, &why, &shapefile);
    if (where.isEmpty()) return fail(why);

    CPLStringList options;
    if (shapefile) {
        // The text of a Shapefile set comes as its bytes; Korean files in windows-949 often have no
        // .cpg, so the bytes are read as UTF-8 when valid, else as windows-949. A .cpg that names
        // another code page is left to GDAL.
        char** files = VSIReadDir(where.toUtf8().constData());
        QString shpFile;
        for (int i = 0; files && files[i] && shpFile.isEmpty(); ++i)
            if (endsWithNoCase(QString::fromUtf8(files[i]), ".shp")) shpFile = where + QLatin1Char('/') + QString::fromUtf8(files[i]);
        CSLDestroy(files);
        const QString cp = shapefileCodePage(shpFile);
        if (cp.isEmpty() || cp.contains(QLatin1String("949")) || cp.contains(QLatin1String("EUC")) || cp.contains(QLatin1String("KS"))
            || cp.contains(QLatin1String("UTF")) || cp.contains(QLatin1String("65001")))
            options.AddString("ENCODING=");
    }
    const QByteArray whereBytes = where.toUtf8();
    const char* const* drivers = shapefile ? kShapefileDriver : kDrivers;
    auto open = [&] {
        return GDALDataset::Open(whereBytes.constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, options.List(), nullptr);
    };
    GDALDataset* ds = open();
    if (!ds) return fail(QStringLiteral("no reader takes the file: %1").arg(lastGdalMessage));
    d_->dataset = ds;
    const int layerCount = ds->GetLayerCount();
    if (layerCount <= 0) return fail(QStringLiteral("the file holds no layer"));

    auto model = std::make_shared<Gis::Model>();
    model->driver = QString::fromUtf8(ds->GetDriverName());
    model->layers.resize(std::size_t(layerCount));
    std::vector<Counts> counts(static_cast<std::size_t>(layerCount));
    std::vector<QString> errors(static_cast<std::size_t>(layerCount));
    std::vector<GIntBig> sizes(static_cast<std::size_t>(layerCount), 0);
    for (int li = 0; li < layerCount; ++li) {
        OGRLayer* src = ds->GetLayer(li);
        if (!src) return fail(QStringLiteral("layer %1 cannot be read").arg(li));
        Gis::Layer& l = model->layers[std::size_t(li)];
        const OGRFeatureDefn* defn = src->GetLayerDefn();
        l.name = fromFile(src->GetName());
        const OGRwkbGeometryType declared = wkbFlatten(src->GetGeomType());
        l.geometryType = QString::fromUtf8(OGRGeometryTypeToName(src->GetGeomType()));
        for (int i = 0; i < defn->GetFieldCount(); ++i) l.fields << fromFile(defn->GetFieldDefn(i)->GetNameRef());
        if (const OGRSpatialReference* srs = src->GetSpatialRef()) {
            l.srsName = QString::fromUtf8(srs->GetName() ? srs->GetName() : "");
            if (model->srsName.isEmpty() && !l.srsName.isEmpty()) {
                model->srsName = l.srsName;
                model->geographic = srs->IsGeographic();
            }
        }
        l.labelField = chooseLabelField(defn, declared == wkbPoint || declared == wkbMultiPoint);
        sizes[std::size_t(li)] = src->GetFeatureCount(FALSE);
    }

    // What is read where: a large layer in ranges when its reader can start at a feature index
    // cheaply, every layer or range of some size on a thread and a handle of its own, the rest
    // here through the first handle.
    struct Task {
        int layer;
        Gis::Layer* into;
        Counts* counts;
        Range range;
        bool ownThread;
    };
    std::atomic<std::int64_t> total{0};
    std::atomic_bool abort{false};
    const qint64 fileBytes = QFileInfo(path).size();
    const int threads = std::max(1, QThread::idealThreadCount());
    layerPool().setMaxThreadCount(threads);
    std::vector<std::vector<Gis::Layer>> ranges(static_cast<std::size_t>(layerCount));
    std::vector<std::vector<Counts>> rangeCounts(static_cast<std::size_t>(layerCount));
    std::vector<std::unique_ptr<std::atomic<std::int64_t>[]>> firstIds(static_cast<std::size_t>(layerCount));
    std::vector<Task> tasks;
    GIntBig allFeatures = 0;
    for (const GIntBig n : sizes) allFeatures += std::max<GIntBig>(n, 0);
    auto plan = [&](bool allowRanges) {
        tasks.clear();
        for (int li = 0; li < layerCount; ++li) {
            const std::size_t i = std::size_t(li);
            const GIntBig n = sizes[i];
            // (the threads shared out by the layers' sizes)
            const GIntBig share = std::max<GIntBig>(1, threads * std::max<GIntBig>(n, 0) / std::max<GIntBig>(allFeatures, 1));
            const int pieces = allowRanges && ds->GetLayer(li)->TestCapability(OLCFastSetNextByIndex)
                                   ? int(std::clamp<GIntBig>(n / kWorthAThread, 1, std::min<GIntBig>(threads, share)))
                                   : 1;
            ranges[i].clear();
            rangeCounts[i].clear();
            if (pieces == 1) {
                tasks.push_back({li, &model->layers[i], &counts[i], Range(), n >= kWorthAThread});
                continue;
            }
            ranges[i].resize(std::size_t(pieces));
            rangeCounts[i].resize(std::size_t(pieces));
            firstIds[i].reset(new std::atomic<std::int64_t>[std::size_t(pieces)]);
            for (int k = 0; k < pieces; ++k) firstIds[i][std::size_t(k)].store(kUnknown);
            for (int k = 0; k < pieces; ++k) {
                Gis::Layer& part = ranges[i][std::size_t(k)];
                part.labelField = model->layers[i].labelField;
                Range r;
                r.begin = n * k / pieces;
                r.pieces = pieces;
                r.firstId = &firstIds[i][std::size_t(k)];
                r.nextId = k + 1 < pieces ? &firstIds[i][std::size_t(k) + 1] : nullptr;
                tasks.push_back({li, &part, &rangeCounts[i][std::size_t(k)], r, true});
            }
        }
    };
    auto run = [&] {
        std::vector<QString> taskErrors(tasks.size());
        auto one = [&](std::size_t t, GDALDataset* handle) {
            const Task& task = tasks[t];
            try {
                taskErrors[t] = readLayer(handle->GetLayer(task.layer), *task.into, *task.counts, total, cancel, abort, fileBytes, task.range);
            } catch (const std::bad_alloc&) {
                taskErrors[t] = QStringLiteral("not enough memory");
            }
            if (!taskErrors[t].isEmpty()) abort.store(true);
        };
        std::vector<QFuture<void>> others;
        std::vector<std::size_t> here;
        bool firstOwn = true;   // one threaded task is read here too, through the first handle
        for (std::size_t t = 0; t < tasks.size(); ++t) {
            if (!tasks[t].ownThread || threads == 1 || firstOwn) {
                firstOwn = firstOwn && !tasks[t].ownThread;
                here.push_back(t);
                continue;
            }
            others.push_back(QtConcurrent::run(&layerPool(), [&, t] {
                GDALDataset* own = open();
                if (!own) {
                    taskErrors[t] = QStringLiteral("the file cannot be opened again: %1").arg(lastGdalMessage);
                    abort.store(true);
                    if (tasks[t].range.firstId) tasks[t].range.firstId->store(kNone);
                    return;
                }
                one(t, own);
                GDALClose(own);
            }));
        }
        for (const std::size_t t : here) one(t, ds);
        for (QFuture<void>& f : others) f.waitForFinished();
        // The first real reason, not the "cancelled" of the tasks stopped because of it.
        QString why;
        for (const QString& e : taskErrors)
            if (!e.isEmpty() && (why.isEmpty() || why == QLatin1String("cancelled"))) why = e;
        return why;
    };
    plan(true);
    why = run();
    if (why == kUnordered) {   // a reader whose ids do not rise: every layer in one pass
        abort.store(false);
        total.store(0);
        for (std::size_t i = 0; i < model->layers.size(); ++i) {
            Gis::Layer fresh;
            fresh.name = model->layers[i].name;
            fresh.geometryType = model->layers[i].geometryType;
            fresh.fields = model->layers[i].fields;
            fresh.srsName = model->layers[i].srsName;
            fresh.labelField = model->layers[i].labelField;
            model->layers[i] = std::move(fresh);
            counts[i] = Counts();
        }
        plan(false);
        why = run();
    }
    if (!why.isEmpty()) return fail(why);
    for (int li = 0; li < layerCount; ++li) {
        const std::size_t i = std::size_t(li);
        if (ranges[i].empty()) continue;
        joinRanges(model->layers[i], ranges[i]);
        for (const Counts& c : rangeCounts[i]) {
            counts[i].vertices += c.vertices;
            counts[i].skippedVertices += c.skippedVertices;
            counts[i].skippedGeometries += c.skippedGeometries;
        }
    }

    bool anyExtent = false;
    for (int li = 0; li < layerCount; ++li) {
        const Gis::Layer& l = model->layers[std::size_t(li)];
        const Counts& c = counts[std::size_t(li)];
        model->vertices += c.vertices;
        model->skippedVertices += c.skippedVertices;
        model->skippedGeometries += c.skippedGeometries;
        if (l.vertexCount > 0) {   // (a rectangle of no size, one point, still counts)
            if (!anyExtent) model->extent = l.extent;
            else
                model->extent = QRectF(QPointF(std::min(model->extent.left(), l.extent.left()), std::min(model->extent.top(), l.extent.top())),
                                       QPointF(std::max(model->extent.right(), l.extent.right()),
                                               std::max(model->extent.bottom(), l.extent.bottom())));
            anyExtent = true;
        }
    }
    model_ = std::move(model);
    return true;
}

QList<QPair<QString, QString>> GisReader::attributes(int layer, std::int64_t fid) {
    QList<QPair<QString, QString>> out;
    std::lock_guard<std::mutex> lock(d_->mutex);
    if (!d_->dataset || layer < 0 || layer >= d_->dataset->GetLayerCount()) return out;
    OGRLayer* l = d_->dataset->GetLayer(layer);
    OGRFeatureUniquePtr f(l->GetFeature(fid));
    if (!f) return out;
    const OGRFeatureDefn* defn = l->GetLayerDefn();
    for (int i = 0; i < defn->GetFieldCount(); ++i) {
        const QString name = fromFile(defn->GetFieldDefn(i)->GetNameRef());
        out << qMakePair(name, f->IsFieldSetAndNotNull(i) ? fromFile(f->GetFieldAsString(i)) : QString());
    }
    return out;
}

void GisReader::close() {
    std::lock_guard<std::mutex> lock(d_->mutex);
    d_->closeDataset();
}
