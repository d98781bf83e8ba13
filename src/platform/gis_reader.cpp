#include "platform/gis_reader.h"

#include "platform/text_codec.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThreadPool>
#include <QtConcurrent>
#include <QtEndian>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogr_geometry.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// GDAL's messages of the current thread's last failure, and how many failures it has seen (a
// feature read with one comes with its geometry unreadable); never printed.
thread_local QString lastGdalMessage;
thread_local std::uint64_t gdalFailures = 0;

void quietHandler(CPLErr level, CPLErrorNum, const char* message) {
    if (level < CE_Failure) return;
    ++gdalFailures;
    // (a message may quote the file: only its beginning is kept)
    lastGdalMessage = message ? Gis::cutText(QString::fromUtf8(message, qsizetype(::strnlen(message, 1200))), 300) : QString();
}

void ensureGdal() {
    static std::once_flag once;
    std::call_once(once, [] {
        CPLSetErrorHandler(quietHandler);
        CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");          // no side files beside the work copy
        CPLSetConfigOption("OGR_ORGANIZE_POLYGONS", "SKIP");   // rings are filled even-odd anyway
        CPLSetConfigOption("CPL_DEBUG", "OFF");
        // ZIP entry names without the UTF-8 flag come from Korean Windows: windows-949 (glibc's
        // iconv reads this name as the code page with the UHC extension)
        CPLSetConfigOption("CPL_ZIP_ENCODING", "CP949");
        GDALAllRegister();
    });
}

// Readers that read the one file they are given and nothing beside it or on the network.
const char* const kDrivers[] = {"OpenFileGDB", "GPKG", "ESRI Shapefile", "GeoJSON", "GeoJSONSeq", "ESRIJSON",
                                "TopoJSON", "FlatGeobuf", "MapInfo File", "KML", "GPX", nullptr};
const char* const kShapefileDriver[] = {"ESRI Shapefile", nullptr};

// A text of the file cut to `most` characters; only what is kept is decoded.
QString fileText(const char* s, int most) {
    if (!s) return QString();
    qint64 whole = 0;
    const QString head = TextCodec::decodeExternalHead(QByteArrayView(s, qsizetype(std::strlen(s))), most, &whole);
    return Gis::cutText(head, most, whole);
}
QString fileName(const char* s) { return fileText(s, Gis::kMaxNameChars); }
QString cutName(const QString& s) { return Gis::cutText(s, Gis::kMaxNameChars); }

bool endsWithNoCase(const QString& s, const char* suffix) { return s.endsWith(QLatin1String(suffix), Qt::CaseInsensitive); }

// Label fields, by the names survey files give them.
int chooseLabelField(const OGRFeatureDefn* defn, bool points) {
    static const char* const parcelNames[] = {"지번", "JIBUN", "JIBUN_NM", "LOTNO", "LOT_NO", "LOT", "PARCEL", "LABEL", "NAME"};
    static const char* const pointNames[] = {"점번호", "번호", "PNO", "POINT_NO", "PT_NO", "NO", "LABEL", "NAME"};
    const int n = defn->GetFieldCount();
    auto find = [&](const char* const* names, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k)
            for (int i = 0; i < n; ++i)
                if (fileName(defn->GetFieldDefn(i)->GetNameRef()).compare(QString::fromUtf8(names[k]), Qt::CaseInsensitive) == 0)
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
    // The datasets of the file (GisReader::datasetPaths) and how each is opened.
    QList<Source> sources;
    std::vector<QByteArray> wheres;
    std::vector<CPLStringList> options;
    std::vector<GDALDataset*> datasets;   // one a source of the file (null: it could not be opened)
    std::mutex mutex;            // the datasets are used by one thread at a time

    ~Impl() { closeDatasets(); }
    void closeDatasets() {
        for (GDALDataset* ds : datasets)
            if (ds) GDALClose(ds);
        datasets.clear();
    }
    // The sources of `path`, checked (false, with why, when it is refused), and the way each is
    // opened: the text of a Shapefile set comes as its bytes when its .cpg names no code page,
    // windows-949 or UTF-8 (Korean files in windows-949 often have no .cpg, so the bytes are read
    // as UTF-8 when valid, else as windows-949); a .cpg that names another code page is left to
    // GDAL.
    bool prepare(const QString& path, QString* why);
    // A new handle of source `s` (each thread reads through its own); null when it cannot be opened.
    GDALDataset* open(int s) const;
    // Every source opened once, into `datasets`; false when none can be.
    bool openAll(QStringList* leftOut);
};

namespace {

// What one layer's read counted.
struct Counts {
    std::int64_t vertices = 0, skippedVertices = 0, skippedGeometries = 0;
    std::int64_t featuresOutOfRange = 0, featuresBroken = 0, featuresWithoutShape = 0;
    void add(const Counts& c) {
        featuresWithoutShape += c.featuresWithoutShape;
        vertices += c.vertices;
        skippedVertices += c.skippedVertices;
        skippedGeometries += c.skippedGeometries;
        featuresOutOfRange += c.featuresOutOfRange;
        featuresBroken += c.featuresBroken;
    }
};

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

// The size of a file GDAL reaches (in a ZIP too), -1 when there is none.
qint64 vsiSize(const QString& path) {
    VSIStatBufL st;
    return VSIStatL(path.toUtf8().constData(), &st) == 0 ? qint64(st.st_size) : -1;
}

// The first bytes of a file; how many there were.
std::size_t vsiHead(const QString& path, char* to, std::size_t bytes) {
    VSILFILE* f = VSIFOpenL(path.toUtf8().constData(), "rb");
    if (!f) return 0;
    const std::size_t n = VSIFReadL(to, 1, bytes, f);
    VSIFCloseL(f);
    return n;
}

// The code page a Shapefile set's .cpg names, upper case ("" when there is none).
QString shapefileCodePage(const QString& shpPath) {
    char buf[63];
    const std::size_t n = vsiHead(shpPath.left(shpPath.size() - 4) + QStringLiteral(".cpg"), buf, sizeof buf);
    return QString::fromLatin1(buf, qsizetype(n)).trimmed().toUpper();
}

// ---- before reading -------------------------------------------------------------------------

quint16 le16(const char* p) { return qFromLittleEndian<quint16>(p); }
quint32 le32(const char* p) { return qFromLittleEndian<quint32>(p); }
quint64 le64(const char* p) { return qFromLittleEndian<quint64>(p); }

struct ZipMember {
    QString name;
    quint64 size = 0, compressed = 0;
};

constexpr qint64 kMaxZipDirectoryBytes = 16 << 20;
constexpr int kMaxZipMembers = 20000;
constexpr int kMaxShapefileSets = 100;   // (each set open holds three files of the ZIP)

// The members of a ZIP as its central directory declares them (read here, for the compressed
// sizes GDAL does not tell); false when the directory is not found, not whole or of more than
// kMaxZipMembers members (`*many` then says so).
bool zipDirectory(const QString& path, std::vector<ZipMember>* out, bool* many) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const qint64 size = f.size();
    const qint64 tailAt = std::max<qint64>(0, size - (0xFFFF + 22));
    if (!f.seek(tailAt)) return false;
    const QByteArray tail = f.read(size - tailAt);
    // the last end record that fits, as the ZIP readers find it
    qsizetype at = tail.size() - 22;
    while (at >= 0 && le32(tail.constData() + at) != 0x06054b50u) --at;
    if (at < 0) return false;
    const char* end = tail.constData() + at;
    quint64 entries = le16(end + 10), dirBytes = le32(end + 12), dirAt = le32(end + 16);
    qint64 dirEnd = tailAt + at;
    if (entries == 0xFFFF || dirBytes == 0xFFFFFFFFu || dirAt == 0xFFFFFFFFu) {   // ZIP64: its locator lies just before
        if (at < 20 || le32(end - 20) != 0x07064b50u) return false;
        const quint64 record = le64(end - 20 + 8);
        if (record > quint64(size) || !f.seek(qint64(record))) return false;
        char z[56];
        if (f.read(z, sizeof z) != qint64(sizeof z) || le32(z) != 0x06064b50u) return false;
        entries = le64(z + 32);
        dirBytes = le64(z + 40);
        dirAt = le64(z + 48);
        dirEnd = qint64(record);
    }
    // (bytes before the ZIP proper, as a self-extractor has, shift every offset)
    *many = entries > quint64(kMaxZipMembers);
    if (*many || dirBytes > quint64(kMaxZipDirectoryBytes) || dirAt > quint64(dirEnd) || dirBytes > quint64(dirEnd) - dirAt) return false;
    const qint64 shift = dirEnd - qint64(dirAt + dirBytes);
    if (!f.seek(qint64(dirAt) + shift)) return false;
    const QByteArray dir = f.read(qint64(dirBytes));
    if (dir.size() != qint64(dirBytes)) return false;
    qsizetype pos = 0;
    for (quint64 i = 0; i < entries; ++i) {
        if (pos + 46 > dir.size()) return false;
        const char* c = dir.constData() + pos;
        if (le32(c) != 0x02014b50u) return false;
        const bool utf8 = le16(c + 8) & 0x0800;
        ZipMember m;
        m.compressed = le32(c + 20);
        m.size = le32(c + 24);
        const int nameBytes = le16(c + 28), extraBytes = le16(c + 30), commentBytes = le16(c + 32);
        if (pos + 46 + nameBytes + extraBytes + commentBytes > dir.size()) return false;
        const QByteArray name(c + 46, nameBytes);
        m.name = utf8 ? QString::fromUtf8(name) : TextCodec::decodeExternal(name);
        // the ZIP64 sizes, in this order, of the fields that say 0xFFFFFFFF
        for (const char *x = c + 46 + nameBytes, *xEnd = x + extraBytes; x + 4 <= xEnd;) {
            const int id = le16(x), length = le16(x + 2);
            const char* v = x + 4;
            x = v + length;
            if (id != 1 || x > xEnd) continue;
            if (m.size == 0xFFFFFFFFu && v + 8 <= x) {
                m.size = le64(v);
                v += 8;
            }
            if (m.compressed == 0xFFFFFFFFu && v + 8 <= x) m.compressed = le64(v);
        }
        out->push_back(m);
        pos += 46 + nameBytes + extraBytes + commentBytes;
    }
    return true;
}

// Why what a ZIP's members declare is refused, "" when it is not: a member larger than a member
// may be, all of them larger than a ZIP may hold, or a large member expanding beyond what data
// expand (a run of blanks or zeros expands a thousand times, survey data a few times).
QString zipDeclaredSizes(const std::vector<ZipMember>& members) {
    quint64 total = 0;
    for (const ZipMember& m : members) {
        if (m.size > quint64(GisReader::kMaxMemberBytes))
            return QStringLiteral("ZIP member %1 declares %2 bytes (at most %3)").arg(cutName(m.name)).arg(m.size).arg(GisReader::kMaxMemberBytes);
        if (m.size > quint64(GisReader::kRatioFromBytes) && m.size / std::max<quint64>(m.compressed, 1) > quint64(GisReader::kMaxRatio))
            return QStringLiteral("ZIP member %1 expands %2 times (%3 bytes from %4; at most %5 times)")
                .arg(cutName(m.name))
                .arg(m.size / std::max<quint64>(m.compressed, 1))
                .arg(m.size)
                .arg(m.compressed)
                .arg(GisReader::kMaxRatio);
        total += m.size;
        if (total > quint64(GisReader::kMaxZipBytes))
            return QStringLiteral("the ZIP's members declare more than %1 bytes together").arg(GisReader::kMaxZipBytes);
    }
    return QString();
}

// Why the record counts a Shapefile set claims cannot be trusted, "" when they can: its index
// (.shx: a 100-byte header, then 8 bytes a record) claims no more than its own size holds and the
// shapes (.shp: at least 12 bytes a record) have room for; its table (.dbf) claims no more records
// than its size holds. (GDAL takes the index's claim whole into memory, on every handle.)
QString shapefileClaims(const QString& shp) {
    const QString base = shp.left(shp.size() - 4);
    auto sibling = [&](const char* lower, const char* upper) {
        for (const char* ext : {lower, upper})
            if (const QString p = base + QLatin1String(ext); vsiSize(p) >= 0) return p;
        return QString();
    };
    const QString name = cutName(QFileInfo(shp).fileName());
    if (const QString shx = sibling(".shx", ".SHX"); !shx.isEmpty()) {
        char h[28];
        const qint64 bytes = vsiSize(shx);
        if (vsiHead(shx, h, sizeof h) == sizeof h) {
            const qint64 said = 2 * qint64(qFromBigEndian<quint32>(h + 24) & 0x7FFFFFFFu);
            if (said > bytes)
                return QStringLiteral("the index of %1 says it has %2 bytes; it has %3").arg(name).arg(said).arg(bytes);
            const qint64 claimed = std::max<qint64>(0, (std::max(said, bytes) - 100) / 8);
            const qint64 room = std::max<qint64>(0, (vsiSize(shp) - 100) / 12);
            if (claimed > room)
                return QStringLiteral("the index of %1 claims %2 records; the shapes have room for at most %3").arg(name).arg(claimed).arg(room);
        }
    }
    if (const QString dbf = sibling(".dbf", ".DBF"); !dbf.isEmpty()) {
        char h[12];
        if (vsiHead(dbf, h, sizeof h) == sizeof h) {
            const qint64 records = le32(h + 4), header = le16(h + 8), record = le16(h + 10);
            // (one record of slack: a table cut inside its last record still reads)
            const qint64 room = record > 0 ? std::max<qint64>(0, vsiSize(dbf) - header) / record + 1 : 0;
            if (records > room)
                return QStringLiteral("the table of %1 claims %2 records; its size holds at most %3").arg(name).arg(records).arg(room);
        }
    }
    return QString();
}

} // namespace

GisReader::GisReader() : d_(new Impl) {}

void GisReader::setUp() {
    ensureGdal();
    // The coordinate systems' database opened once now, not in the first read.
    OGRSpatialReference warm;
    warm.importFromEPSG(5186);
}
GisReader::~GisReader() = default;

QList<GisReader::Source> GisReader::datasetPaths(const QString& path, QString* why) {
    ensureGdal();
    auto refuse = [why](const QString& reason) {
        if (why) *why = reason;
        return QList<Source>();
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return refuse(QStringLiteral("cannot open %1").arg(path));
    const QByteArray head = f.read(4);
    const qint64 fileBytes = f.size();
    f.close();
    if (head.isEmpty()) return refuse(QStringLiteral("empty file"));
    if (fileBytes > kMaxFileBytes) return refuse(QStringLiteral("a file of %1 bytes (at most %2)").arg(fileBytes).arg(kMaxFileBytes));
    if (!(head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06"))) return {Source{QFileInfo(path).absoluteFilePath(), false, fileBytes}};

    // A ZIP: what its directory declares is checked before anything in it is inflated.
    const QString zip = QFileInfo(path).absoluteFilePath();
    if (zip.contains(QLatin1Char('}'))) return refuse(QStringLiteral("a ZIP path with '}'"));
    std::vector<ZipMember> members;
    bool many = false;
    const bool listed = zipDirectory(zip, &members, &many);
    if (many) return refuse(QStringLiteral("a ZIP of more than %1 members").arg(kMaxZipMembers));
    if (const QString refused = zipDeclaredSizes(members); !refused.isEmpty()) return refuse(refused);

    // The geodatabase folder, else every Shapefile set, else a single-file dataset.
    const QString root = QStringLiteral("/vsizip/{") + zip + QStringLiteral("}");
    char** entries = VSIReadDirRecursive(root.toUtf8().constData());
    const int count = CSLCount(entries);
    QString gdbDir, single;
    QStringList shps;
    std::vector<ZipMember> seen;   // what GDAL lists, when the directory was not read here
    for (int i = 0; i < count && i <= kMaxZipMembers; ++i) {
        const QString e = QString::fromUtf8(entries[i]);
        const QStringList parts = e.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (int k = 0; k < parts.size() && gdbDir.isEmpty(); ++k)
            if (endsWithNoCase(parts[k], ".gdb") && (k + 1 < parts.size() || e.endsWith(QLatin1Char('/'))))
                gdbDir = parts.mid(0, k + 1).join(QLatin1Char('/'));
        if (endsWithNoCase(e, ".shp")) shps << e;
        if (single.isEmpty()
            && (endsWithNoCase(e, ".gpkg") || endsWithNoCase(e, ".geojson") || endsWithNoCase(e, ".json")
                || endsWithNoCase(e, ".fgb") || endsWithNoCase(e, ".kml") || endsWithNoCase(e, ".gpx")))
            single = e;
        if (!listed && !e.endsWith(QLatin1Char('/'))) seen.push_back({e, quint64(std::max<qint64>(0, vsiSize(root + QLatin1Char('/') + e))), 0});
    }
    CSLDestroy(entries);
    if (count > kMaxZipMembers) return refuse(QStringLiteral("a ZIP of more than %1 members").arg(kMaxZipMembers));
    quint64 declared = 0;
    for (const ZipMember& m : listed ? members : seen) declared += m.size;
    if (!listed) {
        // the sizes GDAL reads from a directory not read here, and the ZIP's expansion as a whole
        if (const QString refused = zipDeclaredSizes(seen); !refused.isEmpty()) return refuse(refused);
        if (declared > quint64(kRatioFromBytes) && declared / quint64(std::max<qint64>(fileBytes, 1)) > quint64(kMaxRatio))
            return refuse(QStringLiteral("the ZIP expands %1 times").arg(declared / quint64(std::max<qint64>(fileBytes, 1))));
    }
    const qint64 bytes = qint64(std::max<quint64>(declared, quint64(fileBytes)));
    if (!gdbDir.isEmpty()) return {Source{root + QLatin1Char('/') + gdbDir, false, bytes}};
    if (shps.size() > kMaxShapefileSets) return refuse(QStringLiteral("a ZIP of more than %1 Shapefile sets").arg(kMaxShapefileSets));
    if (!shps.isEmpty()) {
        QList<Source> out;
        for (const QString& shp : shps) {
            const QString where = root + QLatin1Char('/') + shp;
            if (const QString refused = shapefileClaims(where); !refused.isEmpty()) return refuse(refused);
            out << Source{where, true, bytes};
        }
        return out;
    }
    if (!single.isEmpty()) return {Source{root + QLatin1Char('/') + single, false, bytes}};
    return refuse(QStringLiteral("a ZIP without a geodatabase, a Shapefile set or a vector file"));
}

QString GisReader::datasetPath(const QString& path, QString* why, bool* shapefile) {
    const QList<Source> sources = datasetPaths(path, why);
    if (shapefile) *shapefile = !sources.isEmpty() && sources.first().shapefile;
    return sources.isEmpty() ? QString() : sources.first().path;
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

// Reads the features of `src` into `l` (described already), transformed by `ct` when not null.
// `expected` is the layer's feature count when it can be trusted, else -1. Empty when it went
// through, else why it stopped.
QString readLayer(OGRLayer* src, Gis::Layer& l, Counts& counts, std::atomic<std::int64_t>& total, const std::atomic_bool* cancel,
                  const std::atomic_bool& abort, GIntBig expected, OGRCoordinateTransformation* ct, const Range& range = Range()) {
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
    // The per-feature lists at their size once, where the count can be trusted (and to a bound).
    if (expected > 0) {
        const GIntBig all = std::min<GIntBig>(expected, 4'000'000);
        const std::size_t n = std::size_t(range.firstId ? all / std::max(1, range.pieces) + 64 : all);
        l.fid.reserve(n);
        l.firstPart.reserve(n + 1);
        l.parts.reserve(n);
        l.box.reserve(4 * n);
        if (l.labelField >= 0) l.labelEnd.reserve(n);
    }
    src->ResetReading();
    if (range.begin > 0 && src->SetNextByIndex(range.begin) != OGRERR_NONE) return kUnordered;
    l.firstPart.push_back(0);
    LayerReader reader(l, counts, total, ct);
    std::int64_t last = std::numeric_limits<std::int64_t>::min();
    for (;;) {
        if ((cancel && cancel->load(std::memory_order_relaxed)) || abort.load(std::memory_order_relaxed)) return QStringLiteral("cancelled");
        const std::uint64_t failuresBefore = gdalFailures;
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

// A copy of a reference system that keeps x east (easting, longitude) whatever the order of its
// axes.
using Srs = std::shared_ptr<OGRSpatialReference>;
Srs gisOrder(const OGRSpatialReference* srs) {
    Srs out(srs->Clone(), [](OGRSpatialReference* s) { s->Release(); });
    out->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return out;
}

// Whether a layer's reference system says where its coordinates lie: not a layer without one (a
// Shapefile set without .prj), nor one of GDAL's stand-ins for "not known" (a GeoPackage's srs_id 0
// or -1: "Undefined geographic SRS", "Undefined Cartesian SRS").
bool definedSrs(const OGRSpatialReference* srs) {
    if (!srs || srs->IsEmpty()) return false;
    const char* name = srs->GetName();
    return name && *name && !QString::fromUtf8(name).startsWith(QLatin1String("Undefined"), Qt::CaseInsensitive);
}

// The EPSG code of a reference system, 0 when it has none and none is recognised.
int epsgCode(const OGRSpatialReference* srs) {
    auto code = [](const OGRSpatialReference* s) {
        const char* authority = s->GetAuthorityName(nullptr);
        const char* value = s->GetAuthorityCode(nullptr);
        return authority && value && QByteArray(authority).compare("EPSG", Qt::CaseInsensitive) == 0 ? std::atoi(value) : 0;
    };
    if (const int c = code(srs); c > 0) return c;
    std::unique_ptr<OGRSpatialReference, void (*)(OGRSpatialReference*)> guess(srs->Clone(), [](OGRSpatialReference* s) { s->Release(); });
    return guess->AutoIdentifyEPSG() == OGRERR_NONE ? std::max(0, code(guess.get())) : 0;
}

// An entry of a list of layers kept to its first kMaxListedLayers entries; `count` counts every
// layer, `layers` of them the entry stands for.
void note(QStringList& list, std::int64_t& count, const QString& entry, std::int64_t layers = 1) {
    if (list.size() < Gis::kMaxListedLayers) list << entry;
    count += layers;
}

} // namespace

bool GisReader::Impl::prepare(const QString& path, QString* why) {
    closeDatasets();
    sources = GisReader::datasetPaths(path, why);
    wheres.clear();
    options.assign(std::size_t(sources.size()), CPLStringList());
    for (qsizetype s = 0; s < sources.size(); ++s) {
        wheres.push_back(sources[s].path.toUtf8());
        if (!sources[s].shapefile) continue;
        const QString cp = shapefileCodePage(sources[s].path);
        if (cp.isEmpty() || cp.contains(QLatin1String("949")) || cp.contains(QLatin1String("EUC")) || cp.contains(QLatin1String("KS"))
            || cp.contains(QLatin1String("UTF")) || cp.contains(QLatin1String("65001")))
            options[std::size_t(s)].AddString("ENCODING=");
    }
    return !sources.isEmpty();
}

GDALDataset* GisReader::Impl::open(int s) const {
    return GDALDataset::Open(wheres[std::size_t(s)].constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                             sources[s].shapefile ? kShapefileDriver : kDrivers, options[std::size_t(s)].List(), nullptr);
}

bool GisReader::Impl::openAll(QStringList* leftOut) {
    datasets.assign(std::size_t(sources.size()), nullptr);
    bool any = false;
    for (int s = 0; s < int(sources.size()); ++s) {
        datasets[std::size_t(s)] = open(s);
        any = any || datasets[std::size_t(s)];
        if (!datasets[std::size_t(s)] && sources.size() > 1 && leftOut)   // one Shapefile set of several
            leftOut->append(QStringLiteral("%1: 파일을 읽을 수 없음").arg(cutName(QFileInfo(sources[s].path).completeBaseName())));
    }
    return any;
}

bool GisReader::openForAttributes(const QString& path) {
    ensureGdal();
    std::lock_guard<std::mutex> lock(d_->mutex);
    error_.clear();
    QString why;
    if (!d_->prepare(path, &why)) {
        error_ = why;
        return false;
    }
    if (!d_->openAll(nullptr)) {
        error_ = QStringLiteral("no reader takes the file: %1").arg(lastGdalMessage);
        d_->closeDatasets();
        return false;
    }
    return true;
}

bool GisReader::read(const QString& path, const std::atomic_bool* cancel) {
    ensureGdal();
    std::lock_guard<std::mutex> lock(d_->mutex);
    d_->closeDatasets();
    model_.reset();
    error_.clear();
    lastGdalMessage.clear();
    auto fail = [this](const QString& why) {
        d_->closeDatasets();
        error_ = why;
        model_.reset();
        return false;
    };

    QString why;
    if (!d_->prepare(path, &why)) return fail(why);
    const QList<Source>& sources = d_->sources;
    auto model = std::make_shared<Gis::Model>();
    QStringList unreadable;
    const bool opened = d_->openAll(&unreadable);
    for (const QString& u : unreadable) note(model->leftOutLayers, model->leftOutLayerCount, u);
    if (!opened) return fail(QStringLiteral("no reader takes the file: %1").arg(lastGdalMessage));
    for (GDALDataset* ds : d_->datasets)
        if (ds) {
            model->driver = QString::fromUtf8(ds->GetDriverName());
            break;
        }

    // Same-named Shapefile sets in different folders of a ZIP are told apart by their folders.
    std::vector<QString> setFolder(std::size_t(sources.size()));
    {
        QHash<QString, int> named;
        for (const Source& src : sources)
            if (src.shapefile) ++named[QFileInfo(src.path).completeBaseName().toCaseFolded()];
        for (qsizetype s = 0; s < sources.size(); ++s) {
            const qsizetype inZip = sources[s].path.indexOf(QLatin1String("}/"));
            if (!sources[s].shapefile || inZip < 0 || named.value(QFileInfo(sources[s].path).completeBaseName().toCaseFolded()) < 2) continue;
            const QString entry = sources[s].path.mid(inZip + 2);
            const qsizetype slash = entry.lastIndexOf(QLatin1Char('/'));
            if (slash > 0) setFolder[std::size_t(s)] = entry.left(slash);
        }
    }

    // The layers with geometry of every source, described; the first whose reference system is
    // defined gives the model's, and a layer in another system is transformed into it or, when it
    // cannot be, left out. A layer whose system is not defined is drawn as its coordinates stand.
    struct LayerSource {
        int source = 0;
        int index = 0;
        Srs from;            // the layer's own system, when it is transformed
        GIntBig count = -1;  // its feature count when told cheaply and within what the file's size allows
    };
    std::vector<LayerSource> layerSources;
    Srs reference;
    int layersInFile = 0;
    std::int64_t beyondLimit = 0;
    for (int s = 0; s < int(sources.size()); ++s) {
        GDALDataset* ds = d_->datasets[std::size_t(s)];
        const int n = ds ? ds->GetLayerCount() : 0;
        for (int li = 0; li < n; ++li) {
            OGRLayer* src = ds->GetLayer(li);
            if (!src) return fail(QStringLiteral("layer %1 cannot be read").arg(li));
            const OGRFeatureDefn* defn = src->GetLayerDefn();
            if (defn->GetGeomFieldCount() == 0) continue;   // a table: nothing of it is drawn
            ++layersInFile;
            if (int(model->layers.size()) >= Gis::kMaxLayers) {
                ++beyondLimit;
                continue;
            }
            Gis::Layer l;
            l.name = fileName(src->GetName());
            if (!setFolder[std::size_t(s)].isEmpty()) l.name = cutName(setFolder[std::size_t(s)] + QLatin1Char('/') + l.name);
            l.source = s;
            l.index = li;
            LayerSource ls{s, li, nullptr, -1};
            const OGRSpatialReference* srs = src->GetSpatialRef();
            if (definedSrs(srs)) {
                l.srsName = fileName(srs->GetName());
                const char* const same[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", "CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS", nullptr};
                if (reference && !srs->IsSame(reference.get(), same)) {
                    ls.from = gisOrder(srs);
                    if (!std::unique_ptr<OGRCoordinateTransformation>(OGRCreateCoordinateTransformation(ls.from.get(), reference.get()))) {
                        note(model->leftOutLayers, model->leftOutLayerCount, QStringLiteral("%1: 좌표계를 변환할 수 없음").arg(l.name));
                        continue;
                    }
                } else if (!reference) {
                    reference = gisOrder(srs);
                    model->srsName = l.srsName;
                    model->srsEpsg = epsgCode(srs);
                    model->geographic = srs->IsGeographic();
                }
            } else {
                note(model->undefinedSrsLayers, model->undefinedSrsLayerCount, l.name);
            }
            const OGRwkbGeometryType declared = wkbFlatten(src->GetGeomType());
            l.geometryType = QString::fromUtf8(OGRGeometryTypeToName(src->GetGeomType()));
            for (int i = 0; i < defn->GetFieldCount() && i < Gis::kMaxAttributeFields; ++i) l.fields << fileName(defn->GetFieldDefn(i)->GetNameRef());
            l.labelField = chooseLabelField(defn, declared == wkbPoint || declared == wkbMultiPoint);
            // (a count a reader would have to find by reading, as a view's, is not asked for)
            const GIntBig told = src->TestCapability(OLCFastFeatureCount) ? src->GetFeatureCount(FALSE) : -1;
            if (told >= 0 && told <= sources[s].bytes / 8) ls.count = told;
            model->layers.push_back(std::move(l));
            layerSources.push_back(std::move(ls));
        }
    }
    if (layersInFile == 0) return fail(QStringLiteral("the file holds no layer"));
    if (beyondLimit > 0) {
        note(model->leftOutLayers, model->leftOutLayerCount,
             QStringLiteral("레이어 %1개: 한 파일에서 %2개까지 그림").arg(beyondLimit).arg(Gis::kMaxLayers), beyondLimit);
    }
    const int layerCount = int(model->layers.size());
    std::vector<Counts> counts(static_cast<std::size_t>(layerCount));

    // What is read where: a large layer in ranges when its reader can start at a feature index
    // cheaply, every layer or range of some size on a thread and a handle of its own, the rest
    // here through the first handle of its source.
    struct Task {
        int layer;
        Gis::Layer* into;
        Counts* counts;
        Range range;
        bool ownThread;
        Srs from, to;   // copies of its own, for a layer transformed
    };
    std::atomic<std::int64_t> total{0};
    std::atomic_bool abort{false};
    const int threads = std::max(1, QThread::idealThreadCount());
    layerPool().setMaxThreadCount(threads);
    std::vector<std::vector<Gis::Layer>> ranges(static_cast<std::size_t>(layerCount));
    std::vector<std::vector<Counts>> rangeCounts(static_cast<std::size_t>(layerCount));
    std::vector<std::unique_ptr<std::atomic<std::int64_t>[]>> firstIds(static_cast<std::size_t>(layerCount));
    std::vector<Task> tasks;
    GIntBig allFeatures = 0;
    for (const LayerSource& ls : layerSources) allFeatures += std::max<GIntBig>(ls.count, 0);
    auto plan = [&](bool allowRanges) {
        tasks.clear();
        for (int li = 0; li < layerCount; ++li) {
            const std::size_t i = std::size_t(li);
            const LayerSource& ls = layerSources[i];
            const GIntBig n = ls.count;
            auto task = [&](Gis::Layer* into, Counts* c, const Range& r, bool own) {
                Task t{li, into, c, r, own, nullptr, nullptr};
                if (ls.from) {
                    t.from = gisOrder(ls.from.get());
                    t.to = gisOrder(reference.get());
                }
                tasks.push_back(std::move(t));
            };
            // (the threads shared out by the layers' sizes)
            const GIntBig share = std::max<GIntBig>(1, threads * std::max<GIntBig>(n, 0) / std::max<GIntBig>(allFeatures, 1));
            const int pieces = allowRanges && n > 0 && d_->datasets[std::size_t(ls.source)]->GetLayer(ls.index)->TestCapability(OLCFastSetNextByIndex)
                                   ? int(std::clamp<GIntBig>(n / kWorthAThread, 1, std::min<GIntBig>(threads, share)))
                                   : 1;
            ranges[i].clear();
            rangeCounts[i].clear();
            if (pieces == 1) {
                task(&model->layers[i], &counts[i], Range(), n >= kWorthAThread);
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
                task(&part, &rangeCounts[i][std::size_t(k)], r, true);
            }
        }
    };
    auto run = [&] {
        std::vector<QString> taskErrors(tasks.size());
        auto stop = [&](std::size_t t, const QString& why) {
            taskErrors[t] = why;
            abort.store(true);
            if (tasks[t].range.firstId) tasks[t].range.firstId->store(kNone);
        };
        auto one = [&](std::size_t t, GDALDataset* handle) {
            const Task& task = tasks[t];
            const LayerSource& ls = layerSources[std::size_t(task.layer)];
            try {
                std::unique_ptr<OGRCoordinateTransformation> ct;
                if (task.from) {   // (one of its own: a transformation serves one thread)
                    ct.reset(OGRCreateCoordinateTransformation(task.from.get(), task.to.get()));
                    if (!ct) return stop(t, QStringLiteral("layer %1 cannot be transformed").arg(model->layers[std::size_t(task.layer)].name));
                }
                taskErrors[t] = readLayer(handle->GetLayer(ls.index), *task.into, *task.counts, total, cancel, abort, ls.count, ct.get(), task.range);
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
                GDALDataset* own = d_->open(layerSources[std::size_t(tasks[t].layer)].source);
                if (!own) return stop(t, QStringLiteral("the file cannot be opened again: %1").arg(lastGdalMessage));
                one(t, own);
                GDALClose(own);
            }));
        }
        for (const std::size_t t : here) one(t, d_->datasets[std::size_t(layerSources[std::size_t(tasks[t].layer)].source)]);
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
            fresh.source = model->layers[i].source;
            fresh.index = model->layers[i].index;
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
        for (const Counts& c : rangeCounts[i]) counts[i].add(c);
    }

    Counts all;
    std::int64_t features = 0;
    bool anyExtent = false;
    for (int li = 0; li < layerCount; ++li) {
        const Gis::Layer& l = model->layers[std::size_t(li)];
        all.add(counts[std::size_t(li)]);
        features += l.featureCount;
        if (l.vertexCount > 0) {   // (a rectangle of no size, one point, still counts)
            if (!anyExtent) model->extent = l.extent;
            else
                model->extent = QRectF(QPointF(std::min(model->extent.left(), l.extent.left()), std::min(model->extent.top(), l.extent.top())),
                                       QPointF(std::max(model->extent.right(), l.extent.right()),
                                               std::max(model->extent.bottom(), l.extent.bottom())));
            anyExtent = true;
        }
    }
    model->vertices = all.vertices;
    model->skippedVertices = all.skippedVertices;
    model->skippedGeometries = all.skippedGeometries;
    model->featuresOutOfRange = all.featuresOutOfRange;
    model->featuresBroken = all.featuresBroken;
    model->featuresWithoutShape = all.featuresWithoutShape;
    // A file of which nothing can be drawn is refused as one that cannot be read.
    if (model->vertices == 0) {
        QString reason = QStringLiteral("nothing to draw: %1 features in %2 layers, %3 with coordinates out of range, %4 with broken geometry")
                             .arg(features)
                             .arg(layerCount)
                             .arg(all.featuresOutOfRange)
                             .arg(all.featuresBroken);
        if (!model->leftOutLayers.isEmpty()) reason += QStringLiteral("; left out: ") + model->leftOutLayers.join(QStringLiteral("; "));
        return fail(reason);
    }
    // A layer of which nothing is drawn (its rows without shapes, counted above) is no layer to
    // switch on or off.
    std::erase_if(model->layers, [](const Gis::Layer& l) { return l.features() == 0; });
    model_ = std::move(model);
    return true;
}

GisReader::Attributes GisReader::attributes(int source, int index, std::int64_t fid) {
    Attributes out;
    std::lock_guard<std::mutex> lock(d_->mutex);
    if (source < 0 || source >= int(d_->datasets.size())) return out;
    GDALDataset* ds = d_->datasets[std::size_t(source)];
    OGRLayer* l = ds && index >= 0 && index < ds->GetLayerCount() ? ds->GetLayer(index) : nullptr;
    if (!l) return out;
    OGRFeatureUniquePtr f(l->GetFeature(fid));
    if (!f) return out;
    const OGRFeatureDefn* defn = l->GetLayerDefn();
    const int n = defn->GetFieldCount();
    for (int i = 0; i < n && i < Gis::kMaxAttributeFields; ++i)
        out.fields << qMakePair(fileName(defn->GetFieldDefn(i)->GetNameRef()),
                                f->IsFieldSetAndNotNull(i) ? fileText(f->GetFieldAsString(i), Gis::kMaxValueChars) : QString());
    out.more = std::max(0, n - Gis::kMaxAttributeFields);
    return out;
}

QList<QPair<QString, QString>> GisReader::attributes(int layer, std::int64_t fid) {
    if (!model_ || layer < 0 || std::size_t(layer) >= model_->layers.size()) return {};
    const Gis::Layer& l = model_->layers[std::size_t(layer)];
    return attributes(l.source, l.index, fid).fields;
}

void GisReader::close() {
    std::lock_guard<std::mutex> lock(d_->mutex);
    d_->closeDatasets();
}
