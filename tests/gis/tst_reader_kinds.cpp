// The survey-file reader on the kinds it takes and how it names what it reads: a layer stands for
// the file only when its reader named it after the file (a GeoJSON without a "name"), never
// because its own name happens to be that of the work copy or of the descriptor the file is read
// through; every kind the README names is read, each further kind (written by ogr2ogr's library,
// or by hand where GDAL writes none) refused with its reason; a layer placed by an operation
// without a datum shift named as such, one placed by a published shift not; a system without a
// name named in the program's words, and a whole one named "" a system all the same; the drawing's
// system that of a layer whose datum is known, whichever layer comes first; a GeoPackage read
// whatever its application_id, also by the confined reader; a feature of 20,000 fields answered
// with the fields sent.
#include "gis_confined_reader.h"
#include "gis_fixtures.h"
#include "gis_hostile.h"
#include "gis_made.h"
#include "gis/gis_reader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

using GisHostile::readFile;
using GisHostile::writeFile;
using GisHostile::zipOf;

// A GeoJSON of the six parcels (EPSG:5186) whose own "name" is `name` (none when null).
QByteArray parcelsGeoJson(const QString& name) {
    QByteArray json = readFile(gisFixture(QStringLiteral("src/parcels.geojson")));
    const QByteArray own = "\"name\": \"parcels\",\n";
    if (!json.contains(own)) return QByteArray();
    return json.replace(own, name.isNull() ? QByteArray() : "\"name\": \"" + name.toUtf8() + "\",\n");
}

// The descriptor the next file a reader opens gets (the lowest one free), found the way the reader
// opens its file.
int nextDescriptor(const QString& anyFile) {
    const QList<GisReader::Source> sources = GisReader::datasetPaths(anyFile);
    QString path = sources.value(0).path;
    if (path.startsWith(QLatin1String("GPKG:"))) path.remove(0, 5);   // (a GeoPackage is handed to its reader so)
    return path.startsWith(QLatin1String("/proc/self/fd/")) ? path.mid(14).toInt() : -1;
}

// EPSG:5186 with a height whose shift to ellipsoidal heights reads a geoid grid not installed.
const QByteArray kHeightsWithoutTheirGeoid =
    R"w(COMPOUNDCRS["Korea 2000 / Central Belt 2010 + local height",PROJCRS["Korea 2000 / Central Belt 2010",BASEGEOGCRS["Korea 2000",)w"
    R"w(DATUM["Geocentric datum of Korea",ELLIPSOID["GRS 1980",6378137,298.257222101,LENGTHUNIT["metre",1]]],)w"
    R"w(PRIMEM["Greenwich",0,ANGLEUNIT["degree",0.0174532925199433]],ID["EPSG",4737]],CONVERSION["Korea Central Belt 2010",)w"
    R"w(METHOD["Transverse Mercator",ID["EPSG",9807]],PARAMETER["Latitude of natural origin",38,ANGLEUNIT["degree",0.0174532925199433]],)w"
    R"w(PARAMETER["Longitude of natural origin",127,ANGLEUNIT["degree",0.0174532925199433]],PARAMETER["Scale factor at natural origin",1,)w"
    R"w(SCALEUNIT["unity",1]],PARAMETER["False easting",200000,LENGTHUNIT["metre",1]],PARAMETER["False northing",600000,LENGTHUNIT["metre",1]]],)w"
    R"w(CS[Cartesian,2],AXIS["northing (X)",north,ORDER[1],LENGTHUNIT["metre",1]],AXIS["easting (Y)",east,ORDER[2],LENGTHUNIT["metre",1]],)w"
    R"w(ID["EPSG",5186]],BOUNDCRS[SOURCECRS[VERTCRS["local height",VDATUM["local"],CS[vertical,1],AXIS["gravity-related height (H)",up,)w"
    R"w(LENGTHUNIT["metre",1]]]],TARGETCRS[GEOGCRS["WGS 84",DATUM["World Geodetic System 1984",ELLIPSOID["WGS 84",6378137,298.257223563,)w"
    R"w(LENGTHUNIT["metre",1]]],PRIMEM["Greenwich",0,ANGLEUNIT["degree",0.0174532925199433]],CS[ellipsoidal,3],AXIS["latitude",north,ORDER[1],)w"
    R"w(ANGLEUNIT["degree",0.0174532925199433]],AXIS["longitude",east,ORDER[2],ANGLEUNIT["degree",0.0174532925199433]],)w"
    R"w(AXIS["ellipsoidal height",up,ORDER[3],LENGTHUNIT["metre",1]],ID["EPSG",4979]]],ABRIDGEDTRANSFORMATION["geoid",)w"
    R"w(METHOD["Geographic3D to GravityRelatedHeight (gtx)",ID["EPSG",9665]],PARAMETERFILE["Geoid (height correction) model file","vz_missing.gtx"]]]])w";

const Gis::Layer* layerNamed(const Gis::Model& m, const QString& name) {
    for (const Gis::Layer& l : m.layers)
        if (l.name == name) return &l;
    return nullptr;
}

// The vertices of a layer, in order.
std::vector<QPointF> vertices(const Gis::Layer& l) {
    std::vector<QPointF> out;
    for (const Gis::Part& p : l.parts) {
        const double* c = l.coords.points(p);
        for (std::uint32_t i = 0; i < p.count(); ++i) out.emplace_back(c[2 * i], c[2 * i + 1]);
    }
    return out;
}

// How far each point of `points` lies from the nearest vertex of `to`: the nearest and the farthest.
std::pair<double, double> distances(const Gis::Layer& points, const Gis::Layer& to) {
    const std::vector<QPointF> targets = vertices(to);
    double nearest = std::numeric_limits<double>::infinity(), farthest = 0;
    for (const QPointF& p : vertices(points)) {
        double best = std::numeric_limits<double>::infinity();
        for (const QPointF& t : targets) best = std::min(best, std::hypot(p.x() - t.x(), p.y() - t.y()));
        nearest = std::min(nearest, best);
        farthest = std::max(farthest, best);
    }
    return {nearest, farthest};
}

// `zip`, dated after every ZIP dated so before. GDAL keeps a ZIP's directory by the path it read it
// through (the reader's /proc/self/fd/N) and reads it again only for a file of another size or a
// later time; the program reads one file a process, but the rows of a test read ZIPs of one size
// in turn through the same descriptor numbers. "" when it cannot be dated.
QString datedAfterTheLast(const QString& zip) {
    static qint64 last = 0;
    last = std::max(last, QDateTime::currentSecsSinceEpoch()) + 1;
    QFile f(zip);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(QDateTime::fromSecsSinceEpoch(last), QFileDevice::FileModificationTime) ? zip : QString();
}

// A .prj of EPSG:5186's projection on GRS 1980 whose datum is named by no one PROJ knows, without a
// shift: PROJ places it on another datum only by its ballpark, as the Bessel one.
const QByteArray kGrs80UnknownDatumPrj =
    R"w(PROJCS["GRS80_TM_Central",GEOGCS["GCS_GRS80",DATUM["D_Survey_Office_Local",SPHEROID["GRS_1980",6378137.0,298.257222101]],)w"
    R"w(PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",200000.0],)w"
    R"w(PARAMETER["False_Northing",600000.0],PARAMETER["Central_Meridian",127.0],PARAMETER["Scale_Factor",1.0],)w"
    R"w(PARAMETER["Latitude_Of_Origin",38.0],UNIT["Meter",1.0]])w";

// EPSG:5186 whose datum shift, by its PROJ string, needs a grid that is not installed.
const QByteArray kKoreaWithAGridNotInstalled =
    R"w(PROJCS["Korea 2000 / Central Belt 2010 with a grid",GEOGCS["Korea 2000",DATUM["Geocentric_datum_of_Korea",)w"
    R"w(SPHEROID["GRS 1980",6378137,298.257222101]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],)w"
    R"w(PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",38],PARAMETER["central_meridian",127],)w"
    R"w(PARAMETER["scale_factor",1],PARAMETER["false_easting",200000],PARAMETER["false_northing",600000],UNIT["metre",1],)w"
    R"w(EXTENSION["PROJ4","+proj=tmerc +lat_0=38 +lon_0=127 +k=1 +x_0=200000 +y_0=600000 +ellps=GRS80 )w"
    R"w(+nadgrids=vz_not_installed.gsb +units=m +no_defs"]])w";

} // namespace

class TestGisReaderKinds : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        GDALAllRegister();
        GisReader::setUp();
    }

    // Which layer stands for the file is said by the reader: a GeoJSON without a name of its own
    // (named after the file it was read from, its work copy), and no other; a GeoJSON whose own
    // name is that of the work copy, or of the descriptor the reader reads the file through
    // ("/proc/self/fd/5": "5"), keeps it; an empty name is none; a GeoJSON in a ZIP is named after
    // its member; a GeoPackage's layer is the file's only when it is named by blanks alone (none),
    // whatever its name else, and in a ZIP named after its member.
    void aLayerStandsForTheFileOnlyWhenItsReaderNamedItSo_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("own");   // the layer's own name ("descriptor": the number the reader's file gets)
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("file");
        QTest::newRow("a GeoJSON without a name") << "geojson" << QString() << "GDBTEMP" << true;
        QTest::newRow("a GeoJSON named as the descriptor it is read through") << "geojson" << "descriptor" << "descriptor" << false;
        QTest::newRow("a GeoJSON named gdbtemp") << "geojson" << "gdbtemp" << "gdbtemp" << false;
        QTest::newRow("a GeoJSON named as the work copy") << "geojson" << "GDBTEMP" << "GDBTEMP" << false;
        QTest::newRow("a GeoJSON without a name in a ZIP") << "zip" << QString() << "grid" << false;
        QTest::newRow("a GeoJSON whose name is empty") << "geojson" << QString("") << "GDBTEMP" << true;
        QTest::newRow("a GeoJSON whose name is empty, in a ZIP") << "zip" << QString("") << "grid" << false;
        QTest::newRow("a GeoPackage's one layer named as the descriptor") << "gpkg" << "descriptor" << "descriptor" << false;
        QTest::newRow("a GeoPackage's layer named only blanks") << "gpkg" << "   " << "GDBTEMP" << true;
        QTest::newRow("a GeoPackage's layer named only blanks, in a ZIP") << "gpkg zip" << "   " << "grid" << false;
    }
    void aLayerStandsForTheFileOnlyWhenItsReaderNamedItSo() {
        QFETCH(QString, kind);
        QFETCH(QString, own);
        QFETCH(QString, name);
        QFETCH(bool, file);
        QTemporaryDir dir;
        const QString work = dir.filePath(QStringLiteral("GDBTEMP.gdb"));
        QVERIFY(writeFile(work, "{}"));
        const int descriptor = nextDescriptor(work);
        QVERIFY(descriptor > 2);
        if (own == "descriptor") own = name = QString::number(descriptor);
        if (kind.startsWith("gpkg")) {
            GisMade::LayerSpec spec;
            spec.name = own;
            spec.rows = {{}};
            QVERIFY(!GisMade::gpkg(dir.filePath("grid.gpkg"), {spec}).isEmpty());
            if (kind.endsWith("zip")) QVERIFY(!zipOf(work, {dir.filePath("grid.gpkg")}).isEmpty());
            else QVERIFY(QFile::remove(work) && QFile::rename(dir.filePath("grid.gpkg"), work));
        } else if (kind == "zip") {
            QVERIFY(writeFile(dir.filePath("grid.geojson"), parcelsGeoJson(own)));
            QVERIFY(!zipOf(work, {dir.filePath("grid.geojson")}).isEmpty());
        } else {
            QVERIFY(writeFile(work, parcelsGeoJson(own)));
        }
        if (!kind.endsWith("zip")) QCOMPARE(nextDescriptor(work), descriptor);   // (the reader's file gets the number the name was given)
        GisReader r;
        QVERIFY2(r.read(work), qPrintable(r.error()));
        QCOMPARE(r.model()->layers.size(), std::size_t(1));
        QCOMPARE(r.model()->layers[0].name, name);
        QCOMPARE(r.model()->layers[0].namedAfterFile, file);
    }

    // Only the kinds the README names are read: each other kind GDAL has a reader for, loose or in
    // a ZIP, is refused with its reason, which says what the file is (the readers of those kinds
    // never see it).
    void otherKindsAreRefusedWithTheirReason_data() {
        QTest::addColumn<QString>("format");   // GDAL's writer, or one written by hand
        QTest::addColumn<QString>("name");     // of the file made
        QTest::addColumn<bool>("zipped");
        QTest::addColumn<QString>("said");     // what the reason says the file is
        for (const bool zipped : {false, true}) {
            const char* in = zipped ? ", in a ZIP" : "";
            // (a ZIP's member of another kind is told by its name; a .json, handed to GDAL's GeoJSON reader, by its bytes)
            const QString holds = zipped ? QStringLiteral("a ZIP holding none of them; it holds ") : QString();
            QTest::addRow("KML%s", in) << "KML" << "parcels.kml" << zipped << holds + "a KML document";
            QTest::addRow("GPX%s", in) << "GPX" << "points.gpx" << zipped << holds + "a GPX document";
            QTest::addRow("FlatGeobuf%s", in) << "FlatGeobuf" << "parcels.fgb" << zipped << holds + "a FlatGeobuf file";
            QTest::addRow("GeoJSON sequence%s", in) << "GeoJSONSeq" << "parcels.json" << zipped << "a GeoJSON sequence";
            QTest::addRow("ESRI JSON%s", in) << "ESRIJSON" << "parcels.json" << zipped << "an ESRI JSON file";
            QTest::addRow("TopoJSON%s", in) << "TopoJSON" << "parcels.json" << zipped << "a TopoJSON file";
            QTest::addRow("MapInfo interchange%s", in) << "MapInfo File" << "parcels.mif" << zipped << holds + "a MapInfo file";
            // (an SQLite database goes to the GeoPackage reader alone, which finds no GeoPackage)
            QTest::addRow("SQLite%s", in) << "SQLite" << "parcels.sqlite" << zipped
                                          << (zipped ? "a ZIP holding none of them"
                                                     : "an SQLite database that is no GeoPackage");
        }
        QTest::newRow("a MapInfo table in a ZIP") << "MapInfo File" << "parcels.tab" << true << "a ZIP holding none of them; it holds a MapInfo file";
    }
    void otherKindsAreRefusedWithTheirReason() {
        QFETCH(QString, format);
        QFETCH(QString, name);
        QFETCH(bool, zipped);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString made = dir.filePath(name);
        QStringList files{made};
        if (format == "ESRIJSON") {
            QVERIFY(writeFile(made, R"({"displayFieldName": "JIBUN", "geometryType": "esriGeometryPoint", "spatialReference": {"wkid": 5186},
                "fields": [{"name": "JIBUN", "type": "esriFieldTypeString", "length": 20}],
                "features": [{"attributes": {"JIBUN": "12-3"}, "geometry": {"x": 198785, "y": 453170}}]})"));
        } else if (format == "TopoJSON") {
            QVERIFY(writeFile(made, R"({"type": "Topology", "objects": {"parcels": {"type": "GeometryCollection", "geometries": [
                {"type": "Point", "properties": {"JIBUN": "12-3"}, "coordinates": [198785, 453170]}]}}, "arcs": []})"));
        } else {
            QStringList args{"-t_srs", "EPSG:4326"};
            if (format == "MapInfo File" && name.endsWith(".mif")) args << "-dsco" << "FORMAT=MIF";
            QVERIFY(GisMade::translateTo(made, format, format == "GPX" ? "boundary_points.geojson" : "parcels.geojson", args));
            if (format == "MapInfo File") {
                const QString base = made.left(made.size() - 4);
                files = QStringList{made};
                for (const char* ext : {".mid", ".map", ".dat", ".id"})
                    if (QFile::exists(base + ext)) files << base + ext;
            }
        }
        GisReader r;
        // (as GDAL itself reads it, the file is what its name says)
        GDALDataset* seen = GDALDataset::Open(made.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY);
        QVERIFY2(seen, qPrintable(made));
        GDALClose(seen);
        const QString handed = zipped ? zipOf(dir.filePath("survey.zip"), files) : made;
        QVERIFY(!handed.isEmpty());
        QVERIFY(!r.read(handed));
        QCOMPARE(r.error(), "no reader of the kinds taken (a File Geodatabase or Shapefile sets in a ZIP, a GeoPackage, GeoJSON) opens it: " + said);
        QVERIFY(!r.model());
        QVERIFY(!r.openForAttributes(handed));
    }

    // Each kind the README names is read, loose or in a ZIP as it may come: the six parcels with
    // their fields, lot numbers and attributes.
    void theKindsNamedAreRead_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("zipped");
        QTest::addColumn<QString>("driver");
        QTest::newRow("GeoJSON") << "src/parcels.geojson" << false << "GeoJSON";
        QTest::newRow("GeoJSON in a ZIP") << "src/parcels.geojson" << true << "GeoJSON";
        QTest::newRow("GeoPackage") << "survey.gpkg" << false << "GPKG";
        QTest::newRow("GeoPackage in a ZIP") << "survey.gpkg" << true << "GPKG";
        QTest::newRow("File Geodatabase in a ZIP") << "survey_fgdb.zip" << false << "OpenFileGDB";
        QTest::newRow("Shapefile set in a ZIP") << "korean_shp_cpg.zip" << false << "ESRI Shapefile";
    }
    void theKindsNamedAreRead() {
        QFETCH(QString, file);
        QFETCH(bool, zipped);
        QFETCH(QString, driver);
        QTemporaryDir dir;
        const QString work = dir.filePath("GDBTEMP.gdb");
        QVERIFY(zipped ? !zipOf(work, {gisFixture(file)}).isEmpty() : QFile::copy(gisFixture(file), work));
        GisReader r;
        QVERIFY2(r.read(work), qPrintable(r.error()));
        const Gis::Model& m = *r.model();
        QCOMPARE(m.driver, driver);
        QCOMPARE(m.srsName, QString("Korea 2000 / Central Belt 2010"));
        const auto parcels = std::find_if(m.layers.begin(), m.layers.end(), [](const Gis::Layer& l) { return l.name == "parcels"; });
        QVERIFY(parcels != m.layers.end());
        QCOMPARE(parcels->features(), 6);
        QCOMPARE(parcels->fields, QStringList({"JIBUN", "JIMOK"}));
        QCOMPARE(parcels->label(5), QString("13"));
        const auto attrs = r.featureAttributes(int(parcels - m.layers.begin()), 2);
        QCOMPARE(attrs, (QList<QPair<QString, QString>>{{"JIBUN", "12-3"}, {"JIMOK", "답"}}));
    }

    // Beside parcels in Korea 2000, points in a system whose datum PROJ knows no shift for are
    // placed only by an operation without one (hundreds of metres off) and named for it; points
    // placed by a published shift (Korean 1985's, with no grid; NAD27's without its grid) are not.
    void aLayerPlacedWithoutADatumShiftIsNamed_data() {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QStringList>("ballpark");
        QTest::addColumn<double>("off");   // how far the first point lies from where it was surveyed, at least and at most
        QTest::newRow("a Bessel system without its shift") << "bessel" << QStringList{"points"} << 100.0;
        QTest::newRow("Korean 1985 (EPSG:5174)") << "5174" << QStringList() << 0.01;
        QTest::newRow("NAD27 beside WGS 84, without the NADCON grids") << "4267" << QStringList() << 0.0;
    }
    void aLayerPlacedWithoutADatumShiftIsNamed() {
        QFETCH(QString, system);
        QFETCH(QStringList, ballpark);
        QFETCH(double, off);
        QTemporaryDir dir;
        const QString path = dir.filePath("systems.gpkg");
        if (system == "4267") {
            GisMade::LayerSpec wgs84, nad27;
            wgs84.name = QStringLiteral("parcels");
            wgs84.epsg = 4326;
            wgs84.type = wkbPoint;
            wgs84.rows = {{}};
            wgs84.wkt = "POINT (-100 40)";
            nad27 = wgs84;
            nad27.name = QStringLiteral("points");
            nad27.epsg = 4267;
            QVERIFY(!GisMade::gpkg(path, {wgs84, nad27}).isEmpty());
        } else {
            QVERIFY(!GisMade::pointsBesideParcelsGpkg(path, system == "bessel" ? GisMade::kBesselWithoutShift : QByteArray()).isEmpty());
        }
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Model& m = *r.model();
        QCOMPARE(m.layers.size(), std::size_t(2));
        QCOMPARE(m.ballparkLayers, ballpark);
        QCOMPARE(m.ballparkLayerCount, ballpark.size());
        QVERIFY(m.leftOutLayers.isEmpty() && m.unshiftedLayers.isEmpty());
        const Gis::Layer& points = m.layers[1];
        const double* first = points.coords.points(points.parts[0]);
        const QPointF surveyed = system == "4267" ? QPointF(-100, 40) : QPointF(198700, 453150);
        const double distance = std::hypot(first[0] - surveyed.x(), first[1] - surveyed.y());
        if (system == "bessel") QVERIFY2(distance > off, qPrintable(QString::number(distance)));
        else if (system == "5174") QVERIFY2(distance < off, qPrintable(QString::number(distance)));
        else QVERIFY2(distance > 1e-6 && distance < 1e-3, qPrintable(QString::number(distance)));   // (a few metres, in degrees)
    }

    // Beside points in Korean 1985 (the drawing's system), parcels in Korea 2000 with a height
    // whose geoid grid is not installed: the geoid is of no use to a drawing in two dimensions, so
    // the parcels are placed by their horizontal system, transformed as any other layer (not left
    // out as a layer missing a horizontal grid is), and named over the foot as drawn without it.
    void aSystemMissingOnlyItsVerticalGridIsPlacedByItsHorizontalPart() {
        QTemporaryDir dir;
        const QString path = dir.filePath("heights.gpkg");
        QVERIFY(GisMade::translate(path, "boundary_points.geojson", {"-s_srs", "EPSG:5186", "-t_srs", "EPSG:5174", "-nln", "points"}));
        QVERIFY(GisMade::translate(path, "parcels.geojson", {"-update", "-nln", "heights"}));
        QVERIFY(GisMade::setSrsDefinition(path, "heights", 990003, kHeightsWithoutTheirGeoid));
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Model& m = *r.model();
        QCOMPARE(m.layers.size(), std::size_t(2));
        QVERIFY(m.leftOutLayers.isEmpty() && m.ballparkLayers.isEmpty());
        QCOMPARE(m.unshiftedLayers, QStringList{"heights"});
        QCOMPARE(m.srsEpsg, 5174);
        // parcel 12's first corner where boundary point 1 (the same corner) lies
        const double* corner = m.layers[1].coords.points(m.layers[1].parts[0]);
        const double* point = m.layers[0].coords.points(m.layers[0].parts[0]);
        QVERIFY2(std::hypot(corner[0] - point[0], corner[1] - point[1]) < 0.01, qPrintable(QStringLiteral("%1 %2").arg(corner[0]).arg(corner[1])));
    }

    // A system defined without a name (a PROJ string's, a WKT's "unnamed") is named in the
    // program's words; a named one by its name.
    void aSystemWithoutANameIsNamedInTheProgramsWords_data() {
        QTest::addColumn<QByteArray>("crs");   // a GeoJSON's "crs" name
        QTest::addColumn<QString>("name");
        QTest::newRow("a PROJ string") << QByteArray("+proj=tmerc +lat_0=38 +lon_0=127 +k=1 +x_0=200000 +y_0=600000 +ellps=GRS80 +units=m +type=crs")
                                       << "이름 없는 좌표계";
        QTest::newRow("a WKT named unnamed")
            << QByteArray(R"w(PROJCS["unnamed",GEOGCS["GRS 1980",DATUM["D_Korea_2000",SPHEROID["GRS 1980",6378137,298.257222101]],)w"
                          R"w(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],)w"
                          R"w(PARAMETER["latitude_of_origin",38],PARAMETER["central_meridian",127],PARAMETER["scale_factor",1],)w"
                          R"w(PARAMETER["false_easting",200000],PARAMETER["false_northing",600000],UNIT["metre",1]])w")
            << "이름 없는 좌표계";
        QTest::newRow("EPSG:5186") << QByteArray("urn:ogc:def:crs:EPSG::5186") << "Korea 2000 / Central Belt 2010";
    }
    void aSystemWithoutANameIsNamedInTheProgramsWords() {
        QFETCH(QByteArray, crs);
        QFETCH(QString, name);
        QTemporaryDir dir;
        QByteArray json = parcelsGeoJson("parcels");
        json.replace("urn:ogc:def:crs:EPSG::5186", QByteArray(crs).replace('"', "\\\""));
        const QString path = dir.filePath("parcels.geojson");
        QVERIFY(writeFile(path, json));
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        QCOMPARE(r.model()->srsName, name);
        QCOMPARE(r.model()->layers[0].srsName, name);
    }

    // A whole system left without a name (PROJCS["", ...]: Korea 2000 / West Belt 2010, nameless)
    // is a system: alone, it is the drawing's, named in the program's words, and its layer drawn as
    // its coordinates stand; beside parcels in Korea 2000 / Central Belt 2010, its points are
    // transformed onto the parcels' corners (not drawn 178 km east of them, as if without a system).
    // A local system without a name says no more than none.
    void aWholeSystemWithoutANameIsASystem_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("beside");
        QTest::addColumn<QString>("srsName");        // the drawing's
        QTest::addColumn<QString>("pointsSrsName");  // the points layer's
        QTest::addColumn<QStringList>("undefined");
        const QString nameless = QStringLiteral("이름 없는 좌표계"), korea = QStringLiteral("Korea 2000 / Central Belt 2010");
        QTest::newRow("GeoPackage, alone") << "gpkg" << false << nameless << nameless << QStringList();
        QTest::newRow("GeoPackage, beside Korea 2000") << "gpkg" << true << korea << nameless << QStringList();
        QTest::newRow("GeoJSON, alone") << "geojson" << false << nameless << nameless << QStringList();
        QTest::newRow("GeoPackage, a local system without a name beside Korea 2000")
            << "local" << true << korea << QString() << QStringList{"points"};
    }
    void aWholeSystemWithoutANameIsASystem() {
        QFETCH(QString, kind);
        QFETCH(bool, beside);
        QFETCH(QString, srsName);
        QFETCH(QString, pointsSrsName);
        QFETCH(QStringList, undefined);
        QTemporaryDir dir;
        const QString path = dir.filePath(kind == "geojson" ? QStringLiteral("GDBTEMP.gdb") : QStringLiteral("made.gpkg"));
        if (kind == "local") {
            QVERIFY(!GisMade::namelessSystemFile(path, "gpkg", true).isEmpty());
            QVERIFY(GisMade::setSrsDefinition(path, "points", 990006, R"(LOCAL_CS["",UNIT["metre",1]])"));
        } else {
            QVERIFY(!GisMade::namelessSystemFile(path, kind, beside).isEmpty());
        }
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Model& m = *r.model();
        QCOMPARE(m.srsName, srsName);
        QCOMPARE(m.undefinedSrsLayers, undefined);
        QVERIFY(m.leftOutLayers.isEmpty() && m.ballparkLayers.isEmpty() && m.unshiftedLayers.isEmpty());
        QCOMPARE(m.layers.size(), std::size_t(beside ? 2 : 1));
        const Gis::Layer* points = layerNamed(m, "points");
        QVERIFY(points);
        QCOMPARE(points->srsName, pointsSrsName);
        QCOMPARE(points->features(), 8);
        const Gis::Layer* parcels = layerNamed(m, "parcels");
        if (beside && undefined.isEmpty()) {
            // on the parcels' corners, each point on one (to the millimetre)
            QVERIFY(parcels);
            const auto [nearest, farthest] = distances(*points, *parcels);
            QVERIFY2(farthest < 0.001, qPrintable(QString::number(farthest)));
        } else {
            // as its coordinates stand: West Belt eastings, some 178 km east of the Central Belt's
            const QPointF first = vertices(*points).at(0);
            QVERIFY2(first.x() > 370000 && first.x() < 380000 && first.y() > 450000 && first.y() < 460000,
                     qPrintable(QStringLiteral("%1 %2").arg(first.x()).arg(first.y())));
            if (parcels) QCOMPARE(vertices(*parcels).at(0), QPointF(198700, 453150));
        }
    }

    // The drawing's system is that of a layer whose datum PROJ knows, whichever comes first: a ZIP
    // of parcels in Korea 2000 and a Bessel set whose .prj lost its datum shift is drawn in Korea
    // 2000 with the Bessel set placed by PROJ's ballpark (named for it), the parcels where they lie,
    // the same drawing either way. Where no layer's datum is known, the first layer's system is the
    // drawing's, as ever.
    void theDrawingsSystemIsThatOfALayerWhoseDatumIsKnown_data() {
        QTest::addColumn<bool>("besselFirst");
        QTest::addColumn<bool>("parcelsKnown");
        QTest::addColumn<QString>("srsName");
        QTest::addColumn<QString>("ballpark");
        QTest::newRow("the Bessel set first") << true << true << "Korea 2000 / Central Belt 2010" << "bessel";
        QTest::newRow("the Bessel set last") << false << true << "Korea 2000 / Central Belt 2010" << "bessel";
        QTest::newRow("the Bessel set first, no datum known") << true << false << "Bessel_TM_Central" << "parcels";
        QTest::newRow("the Bessel set last, no datum known") << false << false << "GRS80_TM_Central" << "bessel";
    }
    void theDrawingsSystemIsThatOfALayerWhoseDatumIsKnown() {
        QFETCH(bool, besselFirst);
        QFETCH(bool, parcelsKnown);
        QFETCH(QString, srsName);
        QFETCH(QString, ballpark);
        QTemporaryDir dir;
        const QByteArray parcelsPrj = parcelsKnown ? QByteArray() : kGrs80UnknownDatumPrj;
        const QString path = datedAfterTheLast(GisMade::besselBesideParcelsZip(dir.filePath("sets.zip"), besselFirst, parcelsPrj));
        QVERIFY(!path.isEmpty());
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Model& m = *r.model();
        QCOMPARE(m.srsName, srsName);
        QCOMPARE(m.ballparkLayers, QStringList{ballpark});
        QCOMPARE(m.ballparkLayerCount, 1);
        QVERIFY(m.leftOutLayers.isEmpty() && m.undefinedSrsLayers.isEmpty() && m.unshiftedLayers.isEmpty());
        QCOMPARE(m.layers.size(), std::size_t(2));
        QCOMPARE(m.layers[0].name, QString(besselFirst ? "bessel" : "parcels"));
        const Gis::Layer* parcels = layerNamed(m, "parcels");
        const Gis::Layer* bessel = layerNamed(m, "bessel");
        QVERIFY(parcels && bessel);
        // the layer in the drawing's system as its coordinates stand; the other hundreds of metres off
        if (ballpark == "bessel") {
            QCOMPARE(vertices(*parcels).at(0), QPointF(198700, 453150));
        } else {   // (boundary point 1, as ogr2ogr wrote it into EPSG:5174's coordinates)
            OGRSpatialReference korea, bessel1985;
            korea.importFromEPSG(5186);
            bessel1985.importFromEPSG(5174);
            korea.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
            bessel1985.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
            const std::unique_ptr<OGRCoordinateTransformation> ct(OGRCreateCoordinateTransformation(&korea, &bessel1985));
            double x = 198700, y = 453150;
            QVERIFY(ct && ct->Transform(1, &x, &y));
            const QPointF first = vertices(*bessel).at(0);
            QVERIFY2(std::hypot(first.x() - x, first.y() - y) < 1e-6, qPrintable(QStringLiteral("%1 %2 (%3 %4)").arg(first.x()).arg(first.y()).arg(x).arg(y)));
        }
        const auto [nearest, farthest] = distances(*bessel, *parcels);
        QVERIFY2(nearest > 100 && farthest < 1000, qPrintable(QStringLiteral("%1 %2").arg(nearest).arg(farthest)));
        if (!parcelsKnown) return;
        // the same drawing as with the members the other way round
        const QString other = datedAfterTheLast(GisMade::besselBesideParcelsZip(dir.filePath("other.zip"), !besselFirst));
        QVERIFY(!other.isEmpty());
        GisReader o;
        QVERIFY2(o.read(other), qPrintable(o.error()));
        QCOMPARE(o.model()->srsName, m.srsName);
        QCOMPARE(o.model()->ballparkLayers, m.ballparkLayers);
        for (const Gis::Layer& l : m.layers) {
            const Gis::Layer* same = layerNamed(*o.model(), l.name);
            QVERIFY(same);
            QCOMPARE(vertices(*same), vertices(l));
        }
    }

    // First a layer in a system whose shift needs a grid that is not installed (taken without it, on
    // a datum PROJ does not know), then points in a Bessel system without its shift, then parcels in
    // Korea 2000: read first with the gridless system, both others are left out for want of an
    // operation without a stand-in; of those, the parcels' system, whose datum PROJ knows, is the
    // drawing's, not the Bessel one that comes first. The gridless layer is then left out for its
    // grid, and the Bessel points placed by PROJ's ballpark.
    void afterAGridlessFirstLayerTheSystemIsOneWhoseDatumIsKnown() {
        QTemporaryDir dir;
        GisMade::LayerSpec shifted, bessel, parcels;
        shifted.name = QStringLiteral("shifted");
        shifted.type = bessel.type = wkbPoint;
        shifted.rows = bessel.rows = parcels.rows = {{}};
        bessel.name = QStringLiteral("bessel");
        bessel.wkt = "POINT (198600 353000)";   // (boundary point 1 in EPSG:5174's coordinates, to a few hundred metres)
        parcels.name = QStringLiteral("parcels");
        const QString path = GisMade::gpkg(dir.filePath("gridless.gpkg"), {shifted, bessel, parcels});
        QVERIFY(!path.isEmpty());
        QVERIFY(GisMade::setSrsDefinition(path, "shifted", 990007, kKoreaWithAGridNotInstalled));
        QVERIFY(GisMade::setSrsDefinition(path, "bessel", 990008, GisMade::kBesselWithoutShift));
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Model& m = *r.model();
        QCOMPARE(m.srsName, QString("Korea 2000 / Central Belt 2010"));
        QCOMPARE(m.leftOutLayers, QStringList{"shifted: 좌표계가 가리키는 격자 파일을 사용할 수 없음"});
        QCOMPARE(m.ballparkLayers, QStringList{"bessel"});
        QVERIFY(m.unshiftedLayers.isEmpty() && m.undefinedSrsLayers.isEmpty());
        QCOMPARE(m.layers.size(), std::size_t(2));
        const Gis::Layer* drawn = layerNamed(m, "parcels");
        QVERIFY(drawn);
        QCOMPARE(vertices(*drawn).at(0), QPointF(198770, 453150));
    }

    // A GeoPackage is read as one whatever its header's application_id and user_version (GDAL
    // takes one whose ids are not a GeoPackage's only by a ".gpkg" name, which the work copy and the
    // path GDAL is handed do not have), loose or in a ZIP: its layers drawn, a feature's attributes
    // answered by a reader opened for them alone.
    void aGeoPackageIsReadWhateverItsApplicationId_data() {
        QTest::addColumn<quint32>("applicationId");
        QTest::addColumn<quint32>("userVersion");
        QTest::addColumn<QString>("member");   // in a ZIP, under this name ("": loose)
        QTest::newRow("application_id 0, as an older writer leaves it") << 0u << 0u << "";
        QTest::newRow("application_id 0, in a ZIP") << 0u << 0u << "survey.gpkg";
        QTest::newRow("application_id 0, in a ZIP under a name with ':'") << 0u << 0u << "a:survey.gpkg";
        QTest::newRow("GeoPackage 1.0's application_id") << 0x47503130u << 0u << "";
        QTest::newRow("GeoPackage 1.2's application_id, user_version 0") << 0x47504B47u << 0u << "";
        QTest::newRow("GeoPackage 1.2's application_id and user_version") << 0x47504B47u << 10200u << "";
    }
    void aGeoPackageIsReadWhateverItsApplicationId() {
        QFETCH(quint32, applicationId);
        QFETCH(quint32, userVersion);
        QFETCH(QString, member);
        QTemporaryDir dir;
        const QString gpkg = dir.filePath("survey.gpkg"), work = dir.filePath("GDBTEMP.gdb");
        QVERIFY(QFile::copy(gisFixture("survey.gpkg"), gpkg));
        QVERIFY(QFile::setPermissions(gpkg, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(GisMade::setHeaderIds(gpkg, applicationId, userVersion));
        if (member.isEmpty()) {
            QVERIFY(QFile::rename(gpkg, work));
        } else {
            GisHostile::Member m;
            m.name = member.toUtf8();
            m.head = readFile(gpkg);
            QVERIFY(!GisHostile::writeZip(work, {m}).isEmpty());
        }
        GisReader r;
        QVERIFY2(r.read(work), qPrintable(r.error()));
        const Gis::Model& m = *r.model();
        QCOMPARE(m.driver, QString("GPKG"));
        QCOMPARE(m.srsName, QString("Korea 2000 / Central Belt 2010"));
        QCOMPARE(m.layers.size(), std::size_t(3));
        const Gis::Layer* parcels = layerNamed(m, "parcels");
        QVERIFY(parcels);
        QCOMPARE(parcels->features(), 6);
        QVERIFY(!parcels->namedAfterFile);
        GisReader attributes;
        QVERIFY2(attributes.openForAttributes(work), qPrintable(attributes.error()));
        const GisReader::Attributes a = attributes.attributes(parcels->source, parcels->index, parcels->fid[2]);
        QVERIFY(a.found);
        QCOMPARE(a.fields, (QList<QPair<QString, QString>>{{"JIBUN", "12-3"}, {"JIMOK", "답"}}));
    }

    // The confined reader (as the viewer starts it, with Landlock and on a kernel without) reads a
    // GeoPackage of application_id 0, loose and in a ZIP: it opens nothing but the file it was
    // handed to do so, whatever lies where it was started from (GDAL's GeoPackage reader looks for
    // the path it is handed, "GPKG:/proc/self/fd/N", as a relative one first: named pipes planted
    // there for every N would hold a reader that opened one until its time ran out).
    void theConfinedReaderReadsAGeoPackageOfApplicationIdZero_data() {
        QTest::addColumn<bool>("zipped");
        QTest::addColumn<bool>("landlock");
        QTest::addColumn<bool>("pipes");
        for (const bool zipped : {false, true})
            for (const bool landlock : {true, false})
                for (const bool pipes : {false, true})
                    QTest::addRow("%s, %s%s", zipped ? "in a ZIP" : "loose", landlock ? "Landlock" : "a kernel without Landlock",
                                  pipes ? ", named pipes where it was started" : "")
                        << zipped << landlock << pipes;
    }
    void theConfinedReaderReadsAGeoPackageOfApplicationIdZero() {
        QFETCH(bool, zipped);
        QFETCH(bool, landlock);
        QFETCH(bool, pipes);
        QTemporaryDir dir;
        const QString gpkg = dir.filePath("survey.gpkg"), work = dir.filePath("GDBTEMP.gdb");
        QVERIFY(QFile::copy(gisFixture("survey.gpkg"), gpkg));
        QVERIFY(QFile::setPermissions(gpkg, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(GisMade::setHeaderIds(gpkg, 0, 0));
        if (zipped) {
            GisHostile::Member m;
            m.name = "survey.gpkg";
            m.head = readFile(gpkg);
            QVERIFY(!GisHostile::writeZip(work, {m}).isEmpty());
        } else {
            QVERIFY(QFile::rename(gpkg, work));
        }
        using namespace GisConfinedReader;
        ReaderStart start({QStringLiteral("--read"), work}, {}, landlock ? nullptr : &withoutLandlock());
        if (pipes) {
            start.workingDirectory = dir.filePath("started here");
            QVERIFY(QDir().mkpath(start.workingDirectory + "/GPKG:/proc/self/fd"));
            for (int fd = 0; fd < 64; ++fd)
                QCOMPARE(::mkfifo(QFile::encodeName(QStringLiteral("%1/GPKG:/proc/self/fd/%2").arg(start.workingDirectory).arg(fd)).constData(), 0666), 0);
        }
        const ReaderRun run = runReader(start);
        QVERIFY2(run.finished && !run.crashed, run.err.constData());
        QVERIFY2(run.model, qPrintable(run.out + run.err + run.modelWhy));
        QCOMPARE(run.model->driver, QString("GPKG"));
        QCOMPARE(run.model->layers.size(), std::size_t(3));
        const Gis::Layer* parcels = layerNamed(*run.model, "parcels");
        QVERIFY(parcels);
        QCOMPARE(parcels->features(), 6);
        QCOMPARE(parcels->label(2), QString("12-3"));
    }

    // A feature of a layer of 20,000 fields (a GeoJSON written by a script): its first fields and
    // the number of the others, none of them read past those.
    void aFeatureOfTwentyThousandFieldsGivesTheFieldsSent() {
        QTemporaryDir dir;
        const QString path = dir.filePath("wide.geojson");
        QByteArray json = R"({"type": "FeatureCollection", "features": [{"type": "Feature", "properties": {)";
        for (int i = 0; i < 20000; ++i) json += (i ? ", " : "") + QStringLiteral(R"("f%1": "v%1")").arg(i, 5, 10, QLatin1Char('0')).toUtf8();
        json += R"(}, "geometry": {"type": "Point", "coordinates": [127.0, 37.5]}}]})";
        QVERIFY(writeFile(path, json));
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        QCOMPARE(r.model()->layers[0].fieldCount, 20000);
        const GisReader::Attributes a = r.attributes(0, 0, r.model()->layers[0].fid[0]);
        QVERIFY(a.found);
        QCOMPARE(a.fields.size(), Gis::kMaxAttributeFields);
        QCOMPARE(a.fields.last(), qMakePair(QString("f00059"), QString("v00059")));
        QCOMPARE(a.more, 20000 - Gis::kMaxAttributeFields);
    }
};

QTEST_GUILESS_MAIN(TestGisReaderKinds)
#include "tst_reader_kinds.moc"
