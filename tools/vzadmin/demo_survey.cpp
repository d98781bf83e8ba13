/*
 * Builds the demo survey file. writeGdbFile registers GDAL's drivers once and silences GDAL's
 * messages for the whole run. It then writes a File Geodatabase into a temporary folder with the
 * OpenFileGDB driver and copies that folder's files into a ZIP through GDAL's /vsizip/ file
 * system. Each ZIP entry is stamped with the current time, and the ZIP is moved onto the target.
 * Parcels come from DemoSurveyGround's lots and boundary points from its boundary pixels, both
 * placed by toWorld. boundaryPoints, datText and registerPdf give the same points in survey axis
 * order, and every failure throws VzError through fail.
 */
#include "demo_survey.h"

#include "demo_documents.h"
#include "demo_pictures.h"

#include "bundles/ck_demo.h"
#include "platform/vz_error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cpl_error.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogr_geometry.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <memory>

namespace DemoSurvey {

namespace {

// Names both the geodatabase folder made in the temporary folder and the folder every ZIP entry is
// placed under, so unpacking the ZIP gives back "survey.gdb/".
const char* const kFolder = "survey.gdb";
constexpr int kEpsg = 5186;   // Korea 2000 / Central Belt 2010

// GDAL's own messages stay out of the tool's output while it writes; the last failure is named in
// the error instead.
class QuietGdal {
public:
    // The quiet handler keeps GDAL's text off the tool's output, while CPLGetLastErrorMsg still
    // records the last message. The reset clears any earlier message, so fail never names one from
    // before this run.
    QuietGdal() {
        CPLPushErrorHandler(CPLQuietErrorHandler);
        CPLErrorReset();
    }
    // The handler is popped on every way out of the scope, a thrown VzError included.
    ~QuietGdal() { CPLPopErrorHandler(); }
    QuietGdal(const QuietGdal&) = delete;
    QuietGdal& operator=(const QuietGdal&) = delete;
};

// The message is what failed, followed by GDAL's last recorded message in parentheses. When GDAL
// recorded nothing, nothing is appended.
[[noreturn]] void fail(const QString& what) {
    const QString gdal = QString::fromUtf8(CPLGetLastErrorMsg()).trimmed();
    throw VzError(QStringLiteral("견본 GDB파일을 쓸 수 없습니다: %1%2").arg(what, gdal.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(gdal)));
}

// Lets the dataset be closed through GDALClose when its unique_ptr goes, also when a failure
// unwinds out of writeGeodatabase.
struct CloseDataset {
    void operator()(GDALDataset* ds) const { GDALClose(ds); }
};
using Dataset = std::unique_ptr<GDALDataset, CloseDataset>;

// Creates the layer with the given spatial reference and geometry type, then adds the fields in
// the order listed. A refused layer throws naming the layer, and a refused field throws naming
// "layer.field".
OGRLayer* makeLayer(GDALDataset& ds, const char* name, OGRSpatialReference& srs, OGRwkbGeometryType type,
                    const std::initializer_list<std::pair<const char*, OGRFieldType>>& fields) {
    OGRLayer* layer = ds.CreateLayer(name, &srs, type, nullptr);
    if (!layer) fail(QStringLiteral("layer %1").arg(QLatin1String(name)));
    for (const auto& [field, fieldType] : fields) {
        OGRFieldDefn defn(field, fieldType);
        if (layer->CreateField(&defn) != OGRERR_NONE) fail(QStringLiteral("field %1.%2").arg(QLatin1String(name), QLatin1String(field)));
    }
    return layer;
}

// Attaches the geometry and stores the feature as one step. Either refusal throws naming the
// layer.
void addFeature(OGRLayer* layer, OGRFeature& feature, const OGRGeometry& geometry) {
    if (feature.SetGeometry(&geometry) != OGRERR_NONE || layer->CreateFeature(&feature) != OGRERR_NONE)
        fail(QStringLiteral("a feature of %1").arg(QString::fromUtf8(layer->GetName())));
}

// The geodatabase folder itself. Coordinates go in as x east, y north.
void writeGeodatabase(const QString& folder) {
    // Found only after GDALAllRegister has run, which writeGdbFile does before calling here.
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("OpenFileGDB");
    if (!driver) fail(QStringLiteral("no File Geodatabase writer"));
    // Zero sizes and GDT_Unknown make a vector-only dataset.
    Dataset ds(driver->Create(folder.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!ds) fail(folder);
    OGRSpatialReference srs;
    if (srs.importFromEPSG(kEpsg) != OGRERR_NONE) fail(QStringLiteral("EPSG:%1").arg(kEpsg));
    // With traditional GIS order, addPoint and OGRPoint take easting first and northing second,
    // whatever axis order the EPSG definition declares.
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);

    OGRLayer* parcels = makeLayer(*ds, "parcels", srs, wkbPolygon, {{"JIBUN", OFTString}, {"JIMOK", OFTString}});
    for (const DemoSurveyGround::Lot& lot : DemoSurveyGround::lots()) {
        OGRFeatureUniquePtr f(OGRFeature::CreateFeature(parcels->GetLayerDefn()));
        f->SetField("JIBUN", lot.lotText().toUtf8().constData());
        f->SetField("JIMOK", lot.jimokName.toUtf8().constData());
        OGRLinearRing ring;
        for (const QPoint& p : lot.outline) {
            const QPointF w = DemoSurveyGround::toWorld(p);
            ring.addPoint(w.x(), w.y());
        }
        // Appends the first point again when the outline does not already end on it, so
        // lot.outline need not repeat its start.
        ring.closeRings();
        OGRPolygon polygon;
        polygon.addRing(&ring);
        addFeature(parcels, *f, polygon);
    }

    // X and Y are stored as attributes in survey order, next to the point geometry.
    OGRLayer* points = makeLayer(*ds, "boundary_points", srs, wkbPoint, {{"PNO", OFTString}, {"X", OFTReal}, {"Y", OFTReal}});
    for (const BoundaryPoint& p : boundaryPoints()) {
        OGRFeatureUniquePtr f(OGRFeature::CreateFeature(points->GetLayerDefn()));
        f->SetField("PNO", p.number.toUtf8().constData());
        f->SetField("X", p.x);
        f->SetField("Y", p.y);
        // BoundaryPoint keeps survey order (x north, y east), so swapping gives easting then
        // northing. This is the same position toWorld gave boundaryPoints.
        addFeature(points, *f, OGRPoint(p.y, p.x));
    }
    // Clears older errors so that the check below sees only what went wrong while the dataset
    // closed.
    CPLErrorReset();
    // Closing is where the writer finishes its files, so the check must follow it.
    ds.reset();   // the writer finishes its files when the dataset closes
    if (CPLGetLastErrorType() >= CE_Failure) fail(folder);
}

// Copies the folder's files one by one into a new ZIP as "survey.gdb/<file>". (The geodatabase
// writer seeks in its files, so it cannot write into the ZIP itself.)
void zipFolder(const QString& folder, const QString& zip) {
    // A '}' would end the brace-quoted archive name of the /vsizip/ path early.
    if (zip.contains(QLatin1Char('}'))) fail(QStringLiteral("a ZIP path with '}': %1").arg(zip));
    // For a ZIP at /tmp/w/survey.zip this gives "/vsizip/{/tmp/w/survey.zip}/survey.gdb/". Each
    // file name is appended to that to form one entry.
    const QString inside = QStringLiteral("/vsizip/{%1}/%2/").arg(zip, QLatin1String(kFolder));
    // Hidden files are included so that none of the writer's files is left out. Sorting by name
    // gives a fixed entry order.
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    if (files.isEmpty()) fail(folder);
    for (const QFileInfo& fi : files) {
        QFile in(fi.absoluteFilePath());
        if (!in.open(QIODevice::ReadOnly)) fail(fi.absoluteFilePath());
        const QByteArray bytes = in.readAll();
        // Each open for writing adds a new entry to the same archive, so the files are written one
        // after another.
        VSILFILE* out = VSIFOpenL((inside + fi.fileName()).toUtf8().constData(), "wb");
        if (!out) fail(zip);
        const bool written = VSIFWriteL(bytes.constData(), 1, size_t(bytes.size()), out) == size_t(bytes.size());
        // Closing finishes the entry, so its result is checked together with the byte count.
        if (VSIFCloseL(out) != 0 || !written) fail(zip);
    }
}

// Little-endian reads and writes on the whole-file buffer, as ZIP stores its numbers.
quint16 le16(const QByteArray& b, qsizetype at) { return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8); }
quint32 le32(const QByteArray& b, qsizetype at) { return quint32(le16(b, at)) | quint32(le16(b, at + 2)) << 16; }
void put16(QByteArray& b, qsizetype at, quint16 v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

// GDAL's ZIP writer leaves every entry undated (1980-00-00 in an unpacker's list): each entry gets
// the time the file was made, in the DOS date and time of its central directory record and of its
// local header. Nothing else in the file changes.
void dateEntries(const QString& zip, const QDateTime& made) {
    QFile f(zip);
    if (!f.open(QIODevice::ReadWrite)) fail(zip);
    QByteArray b = f.readAll();
    // The end record: the last signature 06054b50 with room for its 22 bytes.
    qsizetype end = b.size() - 22;
    while (end >= 0 && le32(b, end) != 0x06054b50u) --end;
    if (end < 0) fail(QStringLiteral("no ZIP directory in %1").arg(zip));
    const QDate day = made.date();
    const QTime time = made.time();
    // DOS date: years since 1980 in bits 9 to 15, month in bits 5 to 8, day in bits 0 to 4.
    const quint16 dosDate = quint16((day.year() - 1980) << 9 | day.month() << 5 | day.day());
    // Seconds are stored halved, so 14:30:07 becomes 14<<11 | 30<<5 | 3 = 29635, and odd seconds
    // round down.
    const quint16 dosTime = quint16(time.hour() << 11 | time.minute() << 5 | time.second() / 2);
    // Offset 16 of the end record holds where the central directory starts, and offset 10 holds
    // its number of entries.
    qsizetype at = le32(b, end + 16);
    for (int i = 0, n = le16(b, end + 10); i < n; ++i) {
        // Each central record is at least 46 bytes and must lie before the end record, otherwise
        // the loop would read outside the directory.
        if (at + 46 > end || le32(b, at) != 0x02014b50u) fail(QStringLiteral("a damaged ZIP directory in %1").arg(zip));
        // Offset 42 of a central record gives where that entry's local header starts.
        const qsizetype local = le32(b, at + 42);
        if (local + 30 > b.size() || le32(b, local) != 0x04034b50u) fail(QStringLiteral("a damaged ZIP entry in %1").arg(zip));
        // A central record keeps its time at offset 12 and its date at 14. The local header keeps
        // them at 10 and 12.
        put16(b, at + 12, dosTime);
        put16(b, at + 14, dosDate);
        put16(b, local + 10, dosTime);
        put16(b, local + 12, dosDate);
        // The next central record follows this one's file name, extra field and comment, whose
        // lengths sit at offsets 28, 30 and 32.
        at += 46 + le16(b, at + 28) + le16(b, at + 30) + le16(b, at + 32);
    }
    // The buffer keeps its size, so overwriting from the start replaces the file in place with no
    // truncation.
    if (!f.seek(0) || f.write(b) != b.size() || !f.flush()) fail(zip);
}

} // namespace

QList<BoundaryPoint> boundaryPoints() {
    QList<BoundaryPoint> points;
    for (const QPoint& p : DemoSurveyGround::boundaryPixels()) {
        const QPointF w = DemoSurveyGround::toWorld(p);
        // Numbers run from 1 in the order of boundaryPixels. x takes the world's y (north) and y
        // takes its x (east).
        points << BoundaryPoint{QString::number(points.size() + 1), w.y(), w.x()};
    }
    return points;
}

namespace {
// Each point as its number, X and Y with two decimals: the cells of the DAT list and the register.
QList<QStringList> pointCells() {
    // One row per point from boundaryPoints, so the DAT list and the register always show the same
    // numbers.
    QList<QStringList> rows;
    for (const BoundaryPoint& p : boundaryPoints())
        rows << QStringList{p.number, QString::number(p.x, 'f', 2), QString::number(p.y, 'f', 2)};
    return rows;
}
} // namespace

QByteArray datText() {
    QByteArray text;
    // A point numbered 1 at X 10.5 and Y 3 gives the line "1, 10.50, 3.00", ending in a newline.
    for (const QStringList& cells : pointCells()) text += cells.join(QStringLiteral(", ")).toUtf8() + '\n';
    return text;
}

QByteArray registerPdf() {
    // The place shown is DemoDocuments' place and lot joined by one space.
    return DemoPictures::boundaryRegisterPdf(DemoDocuments::kPlace + QLatin1Char(' ') + DemoDocuments::kLot, pointCells());
}

void writeGdbFile(const QString& target) {
    // A function-local static runs the registration only once per process, however often the file
    // is written.
    static const bool registered = [] {
        GDALAllRegister();
        return true;
    }();
    (void)registered;
    // Stays in place through zipping as well, since the ZIP is written through GDAL's file
    // functions.
    const QuietGdal quiet;
    // QTemporaryDir deletes the folder and whatever is left in it when it goes out of scope, also
    // after a throw.
    const QTemporaryDir work(QDir::tempPath() + QStringLiteral("/vzadmin-survey-XXXXXX"));
    if (!work.isValid()) fail(QStringLiteral("no temporary folder: %1").arg(work.errorString()));
    const QString zip = work.filePath(QStringLiteral("survey.zip"));
    writeGeodatabase(work.filePath(QLatin1String(kFolder)));
    zipFolder(work.filePath(QLatin1String(kFolder)), zip);
    dateEntries(zip, QDateTime::currentDateTime());
    // QFile::rename does not replace an existing file, so a file already standing at the target is
    // removed first.
    if (QFileInfo::exists(target) && !QFile::remove(target)) fail(target);
    if (!QFile::rename(zip, target)) fail(target);
}

} // namespace DemoSurvey
