#include "demo_survey.h"

#include "bundles/ck_demo.h"
#include "platform/vz_error.h"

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

const char* const kFolder = "survey.gdb";
constexpr int kEpsg = 5186;   // Korea 2000 / Central Belt 2010

// GDAL's own messages stay out of the tool's output while it writes; the last failure is named in
// the error instead.
class QuietGdal {
public:
    QuietGdal() {
        CPLPushErrorHandler(CPLQuietErrorHandler);
        CPLErrorReset();
    }
    ~QuietGdal() { CPLPopErrorHandler(); }
    QuietGdal(const QuietGdal&) = delete;
    QuietGdal& operator=(const QuietGdal&) = delete;
};

[[noreturn]] void fail(const QString& what) {
    const QString gdal = QString::fromUtf8(CPLGetLastErrorMsg()).trimmed();
    throw VzError(QStringLiteral("견본 GDB파일을 쓸 수 없습니다: %1%2").arg(what, gdal.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(gdal)));
}

struct CloseDataset {
    void operator()(GDALDataset* ds) const { GDALClose(ds); }
};
using Dataset = std::unique_ptr<GDALDataset, CloseDataset>;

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

void addFeature(OGRLayer* layer, OGRFeature& feature, const OGRGeometry& geometry) {
    if (feature.SetGeometry(&geometry) != OGRERR_NONE || layer->CreateFeature(&feature) != OGRERR_NONE)
        fail(QStringLiteral("a feature of %1").arg(QString::fromUtf8(layer->GetName())));
}

// The geodatabase folder itself. Coordinates go in as x east, y north.
void writeGeodatabase(const QString& folder) {
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("OpenFileGDB");
    if (!driver) fail(QStringLiteral("no File Geodatabase writer"));
    Dataset ds(driver->Create(folder.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!ds) fail(folder);
    OGRSpatialReference srs;
    if (srs.importFromEPSG(kEpsg) != OGRERR_NONE) fail(QStringLiteral("EPSG:%1").arg(kEpsg));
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
        ring.closeRings();
        OGRPolygon polygon;
        polygon.addRing(&ring);
        addFeature(parcels, *f, polygon);
    }

    OGRLayer* points = makeLayer(*ds, "boundary_points", srs, wkbPoint, {{"PNO", OFTString}, {"X", OFTReal}, {"Y", OFTReal}});
    for (const BoundaryPoint& p : boundaryPoints()) {
        OGRFeatureUniquePtr f(OGRFeature::CreateFeature(points->GetLayerDefn()));
        f->SetField("PNO", p.number.toUtf8().constData());
        f->SetField("X", p.x);
        f->SetField("Y", p.y);
        addFeature(points, *f, OGRPoint(p.y, p.x));
    }
    CPLErrorReset();
    ds.reset();   // the writer finishes its files when the dataset closes
    if (CPLGetLastErrorType() >= CE_Failure) fail(folder);
}

// Copies the folder's files one by one into a new ZIP as "survey.gdb/<file>". (The geodatabase
// writer seeks in its files, so it cannot write into the ZIP itself.)
void zipFolder(const QString& folder, const QString& zip) {
    if (zip.contains(QLatin1Char('}'))) fail(QStringLiteral("a ZIP path with '}': %1").arg(zip));
    const QString inside = QStringLiteral("/vsizip/{%1}/%2/").arg(zip, QLatin1String(kFolder));
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    if (files.isEmpty()) fail(folder);
    for (const QFileInfo& fi : files) {
        QFile in(fi.absoluteFilePath());
        if (!in.open(QIODevice::ReadOnly)) fail(fi.absoluteFilePath());
        const QByteArray bytes = in.readAll();
        VSILFILE* out = VSIFOpenL((inside + fi.fileName()).toUtf8().constData(), "wb");
        if (!out) fail(zip);
        const bool written = VSIFWriteL(bytes.constData(), 1, size_t(bytes.size()), out) == size_t(bytes.size());
        if (VSIFCloseL(out) != 0 || !written) fail(zip);
    }
}

} // namespace

QList<BoundaryPoint> boundaryPoints() {
    QList<BoundaryPoint> points;
    for (const QPoint& p : DemoSurveyGround::boundaryPixels()) {
        const QPointF w = DemoSurveyGround::toWorld(p);
        points << BoundaryPoint{QString::number(points.size() + 1), w.y(), w.x()};
    }
    return points;
}

QByteArray datText() {
    QByteArray text;
    for (const BoundaryPoint& p : boundaryPoints())
        text += QStringLiteral("%1, %2, %3\n").arg(p.number).arg(p.x, 0, 'f', 2).arg(p.y, 0, 'f', 2).toUtf8();
    return text;
}

void writeGdbFile(const QString& target) {
    static const bool registered = [] {
        GDALAllRegister();
        return true;
    }();
    (void)registered;
    const QuietGdal quiet;
    const QTemporaryDir work(QDir::tempPath() + QStringLiteral("/vzadmin-survey-XXXXXX"));
    if (!work.isValid()) fail(QStringLiteral("no temporary folder: %1").arg(work.errorString()));
    const QString zip = work.filePath(QStringLiteral("survey.zip"));
    writeGeodatabase(work.filePath(QLatin1String(kFolder)));
    zipFolder(work.filePath(QLatin1String(kFolder)), zip);
    if (QFileInfo::exists(target) && !QFile::remove(target)) fail(target);
    if (!QFile::rename(zip, target)) fail(target);
}

} // namespace DemoSurvey
