// The survey-file reader on the kinds it takes and how it names what it reads: a layer stands for
// the file only when its reader named it after the file (a GeoJSON without a "name"), never
// because its own name happens to be that of the work copy or of the descriptor the file is read
// through; every kind the README names is read, each further kind (written by ogr2ogr's library,
// or by hand where GDAL writes none) refused with its reason; a layer placed by an operation
// without a datum shift named as such, one placed by a published shift not; a system without a
// name named in the program's words; a feature of 20,000 fields answered with the fields sent.
#include "gis_fixtures.h"
#include "gis_hostile.h"
#include "gis_made.h"
#include "gis/gis_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cmath>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A ZIP of the files `paths`, each at its root under its own name; "" when one cannot be read.
QString zipOf(const QString& zip, const QStringList& paths) {
    QList<GisHostile::Member> members;
    for (const QString& p : paths) {
        GisHostile::Member m;
        m.name = QFileInfo(p).fileName().toUtf8();
        m.head = readFile(p);
        if (m.head.isEmpty()) return QString();
        members << m;
    }
    return GisHostile::writeZip(zip, members);
}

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
    const QString path = sources.value(0).path;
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
    // its member; a GeoPackage's layer is never the file's, whatever its name.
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
        if (kind == "gpkg") {
            GisMade::LayerSpec spec;
            spec.name = own;
            spec.rows = {{}};
            QVERIFY(!GisMade::gpkg(dir.filePath("one.gpkg"), {spec}).isEmpty());
            QVERIFY(QFile::remove(work) && QFile::rename(dir.filePath("one.gpkg"), work));
        } else if (kind == "zip") {
            QVERIFY(writeFile(dir.filePath("grid.geojson"), parcelsGeoJson(own)));
            QVERIFY(!zipOf(work, {dir.filePath("grid.geojson")}).isEmpty());
        } else {
            QVERIFY(writeFile(work, parcelsGeoJson(own)));
        }
        if (kind != "zip") QCOMPARE(nextDescriptor(work), descriptor);   // (the reader's file gets the number the name was given)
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
        const auto attrs = r.attributes(int(parcels - m.layers.begin()), parcels->fid[2]);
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
