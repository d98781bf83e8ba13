// The GDB survey-file reader on files written by other programs (tests/fixtures/gis: made with
// ogr2ogr by make_fixtures.sh, and a File Geodatabase written by ESRI's own library): every
// layer with its type, count, fields and reference system; Korean text in every format; holes,
// multi-parts and curves; Z and M dropped; the broken files refused with a reason, never a crash;
// files made the way they hurt a reader (gis_hostile.h) refused before they are read; a file of
// which nothing can be drawn refused; what was left out counted by why; every Shapefile set of a
// ZIP a layer, also under windows-949 names; layers in another reference system transformed.
#include "gis_fixtures.h"
#include "gis_hostile.h"
#include "gis_made.h"
#include "gis_texts.h"
#include "gis/gis_reader.h"
#include "platform/text_codec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cpl_conv.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <gdal_utils.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <cstring>
#include <tuple>

namespace {


const Gis::Layer* layerNamed(const Gis::Model& m, const QString& name) {
    for (const Gis::Layer& l : m.layers)
        if (l.name == name) return &l;
    return nullptr;
}

QStringList labels(const Gis::Layer& l) {
    QStringList out;
    for (int i = 0; i < l.features(); ++i) out << l.label(i);
    return out;
}

// The distance from (x, y) to the nearest vertex of the layer.
double nearestVertex(const Gis::Layer& l, double x, double y) {
    double best = std::numeric_limits<double>::infinity();
    for (const Gis::Part& p : l.parts) {
        const double* c = l.coords.points(p);
        for (std::uint32_t i = 0; i < p.count(); ++i) best = std::min(best, std::hypot(c[2 * i] - x, c[2 * i + 1] - y));
    }
    return best;
}

// The first point of a feature.
QPointF firstPoint(const Gis::Layer& l, int feature) {
    const double* c = l.coords.points(l.parts[l.firstPart[feature]]);
    return QPointF(c[0], c[1]);
}

// The features' rings, counted.
int rings(const Gis::Layer& l, int feature) {
    int n = 0;
    for (std::uint32_t p = l.firstPart[feature]; p < l.firstPart[feature + 1]; ++p) n += l.parts[p].shape() == Gis::Shape::Ring;
    return n;
}


} // namespace

class TestGisReader : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;

    // The work copy is always named GDBTEMP.gdb: the reader must go by content.
    QString asWorkCopy(const QString& name) {
        const QString work = gisFixtureCopy(tmp, name);
        if (work.isEmpty()) qFatal("cannot copy %s", qPrintable(name));
        return work;
    }

private Q_SLOTS:
    void initTestCase() { GDALAllRegister(); }

    void surveyFilesOfEveryFormat_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QStringList>("layerNames");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QString>("parcelLayer");
        QTest::newRow("zipped File Geodatabase") << "survey_fgdb.zip" << "OpenFileGDB"
                                                 << QStringList{"parcels", "boundary_points", "lines"} << QList<int>{6, 8, 3} << "parcels";
        QTest::newRow("GeoPackage") << "survey.gpkg" << "GPKG" << QStringList{"parcels", "curves", "points3d"} << QList<int>{6, 4, 3}
                                    << "parcels";
        QTest::newRow("zipped Shapefile with .cpg") << "korean_shp_cpg.zip" << "ESRI Shapefile" << QStringList{"parcels"} << QList<int>{6}
                                                    << "parcels";
        QTest::newRow("zipped Shapefile, windows-949 without .cpg")
            << "korean_shp_nocpg.zip" << "ESRI Shapefile" << QStringList{"parcels"} << QList<int>{6} << "parcels";
    }
    void surveyFilesOfEveryFormat() {
        QFETCH(QString, file);
        QFETCH(QString, driver);
        QFETCH(QStringList, layerNames);
        QFETCH(QList<int>, counts);
        QFETCH(QString, parcelLayer);
        GisReader r;
        QVERIFY2(r.read(asWorkCopy(file)), qPrintable(r.error()));
        const Gis::Model& m = *r.model();
        QCOMPARE(m.driver, driver);
        QCOMPARE(m.srsName, QString("Korea 2000 / Central Belt 2010"));
        QVERIFY(!m.geographic);
        QCOMPARE(int(m.layers.size()), layerNames.size());
        for (int i = 0; i < layerNames.size(); ++i) {
            const Gis::Layer* l = layerNamed(m, layerNames[i]);
            QVERIFY2(l, qPrintable(layerNames[i]));
            QCOMPARE(int(l->featureCount), counts[i]);
            QCOMPARE(l->srsName, QString("Korea 2000 / Central Belt 2010"));
        }
        const Gis::Layer* parcels = layerNamed(m, parcelLayer);
        QVERIFY(parcels);
        QCOMPARE(parcels->featureCount, 6);
        QCOMPARE(parcels->features(), 6);
        QCOMPARE(parcels->fields, QStringList({"JIBUN", "JIMOK"}));
        QCOMPARE(parcels->labelField, 0);
        QCOMPARE(labels(*parcels), QStringList({"12", "12-1", "12-3", "12-4", "12-5", "13"}));
        // Korean text read right, in UTF-8 or windows-949, with or without the Shapefile's .cpg.
        const auto attrs = r.featureAttributes(int(parcels - m.layers.data()), 2);
        QCOMPARE(attrs.size(), 2);
        QCOMPARE(attrs[0], qMakePair(QString("JIBUN"), QString("12-3")));
        QCOMPARE(attrs[1], qMakePair(QString("JIMOK"), QString("답")));
        // Parcels 12 .. 13 lie between these lines (12-1 dips to 453148.5).
        QVERIFY(std::abs(parcels->extent.left() - 198700) < 1e-3 && std::abs(parcels->extent.right() - 198800) < 1e-3);
        QVERIFY(std::abs(parcels->extent.top() - 453148.5) < 1e-3 && std::abs(parcels->extent.bottom() - 453260) < 1e-3);
        QCOMPARE(parcels->vertexCount, 32);
        QCOMPARE(m.skippedVertices, 0);
    }

    void layerCountsFieldsAndPoints() {
        GisReader r;
        QVERIFY2(r.read(asWorkCopy("survey_fgdb.zip")), qPrintable(r.error()));
        const Gis::Model& m = *r.model();
        const Gis::Layer* points = layerNamed(m, "boundary_points");
        const Gis::Layer* lines = layerNamed(m, "lines");
        QVERIFY(points && lines);
        QCOMPARE(points->featureCount, 8);
        QCOMPARE(points->geometryType, QString("Point"));
        QCOMPARE(points->fields, QStringList({"PNO", "X", "Y"}));
        QCOMPARE(points->labelField, 0);   // the point number beside the mark
        QCOMPARE(labels(*points), QStringList({"1", "2", "3", "4", "5", "6", "7", "8"}));
        QCOMPARE(lines->featureCount, 3);
        QCOMPARE(lines->geometryType, QString("Multi Line String"));
        QVERIFY(lines->hasShape(0, Gis::Shape::Line));
        // A point's X and Y fields (north, east) are where its geometry stands (east, north).
        const auto a = r.featureAttributes(int(points - m.layers.data()), 0);
        QCOMPARE(a.size(), 3);
        const Gis::Part& p = points->parts[points->firstPart[0]];
        const double* c = points->coords.points(p);
        QVERIFY(std::abs(a[1].second.toDouble() - c[1]) < 0.01);
        QVERIFY(std::abs(a[2].second.toDouble() - c[0]) < 0.01);
    }

    void holesMultiPartsAndNameOfNoConsequence() {
        for (const char* name : {"holes.geojson", "holes_geojson.gdb"}) {
            GisReader r;
            QVERIFY2(r.read(asWorkCopy(name)), qPrintable(r.error()));
            const Gis::Model& m = *r.model();
            QCOMPARE(m.driver, QString("GeoJSON"));
            const Gis::Layer& l = m.layers.at(0);
            QCOMPARE(labels(l), QStringList({"21", "22"}));
            QCOMPARE(rings(l, 0), 2);   // the courtyard
            QCOMPARE(rings(l, 1), 2);   // two separate pieces
            const std::vector<bool> all{true};
            // Inside the courtyard is not inside parcel 21; beside it is.
            QCOMPARE(Gis::hitTest(m, all, QPointF(198330, 453530), 0.1).feature, -1);
            QCOMPARE(Gis::hitTest(m, all, QPointF(198310, 453510), 0.1).feature, 0);
            // Both pieces of 22, and not the gap between them.
            QCOMPARE(Gis::hitTest(m, all, QPointF(198390, 453510), 0.1).feature, 1);
            QCOMPARE(Gis::hitTest(m, all, QPointF(198430, 453510), 0.1).feature, 1);
            QCOMPARE(Gis::hitTest(m, all, QPointF(198405, 453510), 0.1).feature, -1);
            // The lot number of a parcel with a hole stands inside it, not in the courtyard; that of
            // a parcel in two pieces in the larger one, which the file gives second.
            QPointF at;
            QVERIFY(Gis::labelPoint(l, 0, &at));
            QCOMPARE(Gis::hitTest(m, all, at, 0.0).feature, 0);
            QVERIFY(Gis::labelPoint(l, 1, &at));
            QVERIFY2(at.x() > 198410 && at.x() < 198450 && at.y() > 453500 && at.y() < 453520,
                     qPrintable(QStringLiteral("%1 %2").arg(at.x(), 0, 'f', 1).arg(at.y(), 0, 'f', 1)));
        }
    }

    void curvesAreMadeLinearAndZMDropped() {
        GisReader r;
        QVERIFY2(r.read(asWorkCopy("survey.gpkg")), qPrintable(r.error()));
        const Gis::Model& m = *r.model();
        const Gis::Layer* curves = layerNamed(m, "curves");
        const Gis::Layer* z = layerNamed(m, "points3d");
        QVERIFY(curves && z);
        QCOMPARE(curves->features(), 4);
        QCOMPARE(m.skippedGeometries, 0);
        QVERIFY(curves->hasShape(0, Gis::Shape::Ring));   // the curved flower bed
        QVERIFY(curves->hasShape(1, Gis::Shape::Line));   // the curved road
        // curve types holding straight pieces only: the store (a multi-surface) and a boundary line
        QVERIFY(curves->hasShape(2, Gis::Shape::Ring));
        QCOMPARE(curves->parts[curves->firstPart[2]].count(), 5u);
        QVERIFY(curves->hasShape(3, Gis::Shape::Line));
        QCOMPARE(curves->parts[curves->firstPart[3]].count(), 3u);
        QCOMPARE(curves->label(2), QString("창고"));
        // The arc of the road is followed through its top (453280), past its control point (453278),
        // in many short pieces.
        QVERIFY2(std::abs(curves->extent.bottom() - 453280) < 0.05, qPrintable(QString::number(curves->extent.bottom(), 'f', 3)));
        QVERIFY(curves->parts[curves->firstPart[1]].count() > 10);
        QCOMPARE(z->features(), 3);
        const double* c = z->coords.points(z->parts[z->firstPart[0]]);
        QCOMPARE(c[0], 198700.0);
        QCOMPARE(c[1], 453150.0);
        QCOMPARE(z->parts[z->firstPart[0]].count(), 1u);
    }

    void fileWrittenByAnotherProgramsLibrary() {
        GisReader r;
        QVERIFY2(r.read(asWorkCopy("public/testopenfilegdb.gdb.zip")), qPrintable(r.error()));
        const Gis::Model& m = *r.model();
        QCOMPARE(m.driver, QString("OpenFileGDB"));
        // Of its 37 layers, the tables and the layers of which nothing can be drawn are none here
        // (their rows are counted), so the viewer offers no check box for them.
        QCOMPARE(int(m.layers.size()), 28);
        const Gis::Layer* point = layerNamed(m, "point");
        const Gis::Layer* multipatch = layerNamed(m, "multipatch");
        QVERIFY(point && multipatch);
        QVERIFY(!layerNamed(m, "none") && !layerNamed(m, "empty_polygon"));
        for (const Gis::Layer& l : m.layers) QVERIFY2(l.features() > 0, qPrintable(l.name));
        QCOMPARE(point->featureCount, 5);
        QCOMPARE(point->srsName, QString("WGS 84"));
        QVERIFY(multipatch->features() > 0);   // surfaces drawn as their polygons
        QVERIFY(m.featuresWithoutShape >= 6);   // the rows of "none"
        // attributes are asked of the layer where it lies in the file
        QCOMPARE(r.attributes(point->source, point->index, point->fid[0]).fields, r.featureAttributes(int(point - m.layers.data()), 0));
        QVERIFY(!r.attributes(point->source, point->index, point->fid[0]).fields.isEmpty());
    }

    // A file of which not one vertex can be drawn is refused as one that cannot be read (the
    // viewer shows the file message, the register window registers nothing), with what was in it.
    void nothingToDrawIsRefused_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("why");
        QTest::newRow("a layer without features") << "empty_layer.gpkg" << "nothing to draw: 0 features in 1 layers";
        QTest::newRow("a point at NaN") << "nan" << "1 with coordinates out of range";
        QTest::newRow("100,000 records indexed past the end of the shapes") << "past end" << "100000 with broken geometry";
        QTest::newRow("only a layer in a system that cannot be transformed")
            << "local grid" << "left out: site_lines: 좌표계를 변환할 수 없음";
    }
    void nothingToDrawIsRefused() {
        QFETCH(QString, file);
        QFETCH(QString, why);
        QTemporaryDir dir;
        QString path;
        if (file == "nan") path = GisHostile::nanPointGeoJson(dir.path());
        else if (file == "past end") path = GisHostile::pastEndShxZip(dir.path());
        else if (file == "local grid") {
            // a layer in a named system first, with nothing in it, then one no transformation reaches
            path = dir.filePath("local.gpkg");
            QVERIFY(GisMade::translate(path, "parcels.geojson", {"-a_srs", "EPSG:5186", "-nln", "parcels", "-where", "JIBUN = 'none'"}));
            QVERIFY(GisMade::translate(path, "lines.geojson", {"-update", "-a_srs", R"(LOCAL_CS["site grid",UNIT["metre",1]])", "-nln", "site_lines"}));
        } else path = asWorkCopy(file);
        QVERIFY(!path.isEmpty());
        GisReader r;
        QVERIFY(!r.read(path));
        QVERIFY2(r.error().startsWith("nothing to draw") && r.error().contains(why), qPrintable(r.error()));
        QVERIFY(!r.model());
        QVERIFY(r.featureAttributes(0, 0).isEmpty());
    }

    void brokenFilesAreRefused_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("a GeoPackage without layers") << "no_layers.gpkg";
        QTest::newRow("a cut ZIP") << "cut_fgdb.zip";
        QTest::newRow("random bytes") << "random.gdb";
        QTest::newRow("a ZIP without a geodatabase") << "not_a_survey.zip";
        QTest::newRow("an empty file") << "";
        QTest::newRow("a missing file") << "-";
    }
    void brokenFilesAreRefused() {
        QFETCH(QString, file);
        QString path;
        if (file == "-") path = tmp.filePath("missing.gdb");
        else if (file.isEmpty()) {
            path = tmp.filePath("empty.gdb");
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else path = asWorkCopy(file);
        GisReader r;
        QVERIFY(!r.read(path));
        QVERIFY(!r.error().isEmpty());
        QVERIFY(!r.model());
        QVERIFY(r.featureAttributes(0, 1).isEmpty());
        // The same reader reads a sound file after a broken one.
        QVERIFY2(r.read(asWorkCopy("survey_fgdb.zip")), qPrintable(r.error()));
        QCOMPARE(int(r.model()->layers.size()), 3);
    }

    void absurdCoordinatesAreSkippedAndCounted() {
        const QString path = tmp.filePath("absurd.geojson");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"JIBUN":"1"},"geometry":{"type":"LineString","coordinates":[[198700,453150],[1e300,5],[198710,453160]]}},
{"type":"Feature","properties":{"JIBUN":"2"},"geometry":{"type":"Point","coordinates":[1e12,453150]}},
{"type":"Feature","properties":{"JIBUN":"3"},"geometry":{"type":"Polygon","coordinates":[[[198700,453150],[-1e200,1],[198700,453150]]]}},
{"type":"Feature","properties":{"JIBUN":"4"},"geometry":null},
{"type":"Feature","properties":{"JIBUN":"5"},"geometry":{"type":"Point","coordinates":[198705,453155]}}]})");
        f.close();
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Model& m = *r.model();
        const Gis::Layer& l = m.layers[0];
        QCOMPARE(l.featureCount, 5);
        QCOMPARE(labels(l), QStringList({"1", "5"}));
        QCOMPARE(m.skippedVertices, 5);   // 1e300 of the line, the point, -1e200 and the two points left of the ring
        QCOMPARE(m.skippedGeometries, 5); // the point and the ring (as a part and as a feature), the null
        QVERIFY(m.extent.right() < 198711);
        QCOMPARE(m.featuresOutOfRange, 3);   // the line drawn in part, the point and the ring
        QCOMPARE(m.featuresBroken, 0);       // (a feature without geometry is a row of the table)
    }

    // Features left out or drawn in part, counted by why: coordinates out of range, or geometry
    // unreadable, of a kind not drawn or with nothing to draw; the good ones around them drawn.
    void leftOutFeaturesAreCountedByWhy_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("drawn");
        QTest::addColumn<int>("outOfRange");
        QTest::addColumn<int>("broken");
        QTest::addColumn<int>("withoutShape");
        QTest::newRow("GeoJSON: NaN, infinite, absurd, empty, null and one-point line among good ones")
            << "geojson" << QStringList{"1", "3", "8"} << 3 << 1 << 2;
        QTest::newRow("GeoPackage: two geometry blobs unreadable") << "gpkg" << QStringList{"12", "12-3", "12-5", "13"} << 0 << 2 << 0;
    }
    void leftOutFeaturesAreCountedByWhy() {
        QFETCH(QString, file);
        QFETCH(QStringList, drawn);
        QFETCH(int, outOfRange);
        QFETCH(int, broken);
        QFETCH(int, withoutShape);
        QTemporaryDir dir;
        QString path;
        if (file == "geojson") {
            path = dir.filePath("mixed.geojson");
            QVERIFY(GisHostile::writeFile(path, R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"JIBUN":"1"},"geometry":{"type":"Polygon","coordinates":[[[198700,453150],[198740,453150],[198740,453200],[198700,453150]]]}},
{"type":"Feature","properties":{"JIBUN":"2"},"geometry":{"type":"Point","coordinates":[198700,NaN]}},
{"type":"Feature","properties":{"JIBUN":"3"},"geometry":{"type":"LineString","coordinates":[[198700,453150],[Infinity,453150],[198710,453160]]}},
{"type":"Feature","properties":{"JIBUN":"4"},"geometry":{"type":"Polygon","coordinates":[[[1e300,1],[2e300,1],[2e300,2],[1e300,1]]]}},
{"type":"Feature","properties":{"JIBUN":"5"},"geometry":{"type":"Polygon","coordinates":[[]]}},
{"type":"Feature","properties":{"JIBUN":"6"},"geometry":{"type":"LineString","coordinates":[[198700,453150]]}},
{"type":"Feature","properties":{"JIBUN":"7"},"geometry":null},
{"type":"Feature","properties":{"JIBUN":"8"},"geometry":{"type":"Point","coordinates":[198705,453155]}}]})"));
        } else {
            path = gisFixtureCopy(tmp, "survey.gpkg", "blobs.gpkg");
            GDALDataset* ds = GDALDataset::Open(path.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_UPDATE);
            QVERIFY(ds);
            // a GeoPackage header, then a polygon of 2^31 rings; a header and nothing after it
            ds->ExecuteSQL("UPDATE parcels SET geom = X'47500003' || zeroblob(20) WHERE fid = 2", nullptr, nullptr);
            ds->ExecuteSQL("UPDATE parcels SET geom = X'47500001E21400000103000000FFFFFF7F' WHERE fid = 4", nullptr, nullptr);
            GDALClose(ds);
        }
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Model& m = *r.model();
        QCOMPARE(labels(m.layers.at(0)), drawn);
        QCOMPARE(m.featuresOutOfRange, outOfRange);
        QCOMPARE(m.featuresBroken, broken);
        QCOMPARE(m.featuresWithoutShape, withoutShape);
    }

    // Files made the way they hurt a reader are refused by what they declare, before anything in
    // them is inflated or read: ZIP members too large or expanding like nothing a survey holds, and
    // record counts the files' own sizes cannot hold. The ZIPs on disk are a few megabytes.
    void hostileFilesAreRefusedBeforeReading_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("why");
        QTest::newRow("an index of 1 GB of zeros claiming 134 million records") << "shx 1 GB" << "ZIP member parcels.shx declares 1073741924 bytes";
        QTest::newRow("an index claiming more records than the shapes hold") << "shx 4 MB" << "the index of parcels.shp claims 500000 records";
        QTest::newRow("a table claiming four billion records") << "dbf" << "the table of parcels.shp claims 4000000000 records";
        QTest::newRow("a 4 GB GeoJSON of blanks") << "blanks 4 GB" << "ZIP member survey.geojson declares 4000000000 bytes";
        QTest::newRow("a 100 MB GeoJSON of blanks") << "blanks 100 MB" << "ZIP member survey.geojson expands";
    }
    void hostileFilesAreRefusedBeforeReading() {
        QFETCH(QString, file);
        QFETCH(QString, why);
        QTemporaryDir dir;
        const QString path = file == "shx 1 GB"      ? GisHostile::hostileShxClaimZip(dir.path())
                             : file == "shx 4 MB"      ? GisHostile::hostileShxClaimZip(dir.path(), 100 + 8 * 500000)
                             : file == "dbf"           ? GisHostile::hostileDbfClaimZip(dir.path())
                             : file == "blanks 4 GB"   ? GisHostile::hostileBlankGeoJsonZip(dir.path())
                                                       : GisHostile::hostileBlankGeoJsonZip(dir.path(), 100'000'000);
        QVERIFY(!path.isEmpty());
        QVERIFY(QFileInfo(path).size() < 8 << 20);
        QString reason;
        QVERIFY(GisReader::datasetPaths(path, &reason).isEmpty());
        QVERIFY2(reason.contains(why), qPrintable(reason));
        GisReader r;
        QVERIFY(!r.read(path));
        QCOMPARE(r.error(), reason);
        QVERIFY(!r.model());
    }

    // The ZIPs made by hand inflate through GDAL to what they declare, every byte checked by its
    // CRC: the files above are refused for what they are, not for being broken.
    void hostileZipsInflateToWhatTheyDeclare() {
        QTemporaryDir dir;
        const QString path = GisHostile::hostileBlankGeoJsonZip(dir.path(), 100'000'000);
        QVERIFY(!path.isEmpty());
        const QByteArray member = "/vsizip/{" + path.toUtf8() + "}/survey.geojson";
        VSILFILE* f = VSIFOpenL(member.constData(), "rb");
        QVERIFY(f);
        QByteArray buf(1 << 20, '\0'), head, last;
        qint64 total = 0, blanks = 0;
        CPLErrorReset();
        for (size_t n; (n = VSIFReadL(buf.data(), 1, size_t(buf.size()), f)) > 0; total += qint64(n)) {
            if (head.isEmpty()) head = buf.left(40);
            blanks += std::count(buf.constBegin(), buf.constBegin() + qsizetype(n), ' ');
            last = QByteArray(last + buf.left(qsizetype(n))).right(2);
        }
        VSIFCloseL(f);
        QCOMPARE(CPLGetLastErrorType(), CE_None);
        QCOMPARE(total, 100'000'000);
        QCOMPARE(head, QByteArray(R"({"type":"FeatureCollection","features":[)"));
        QCOMPARE(last, QByteArray("]}"));
        QCOMPARE(blanks, 100'000'000 - 42);
    }

    // The views of the GeoPackages that never finish a read are sound GeoPackages all the same:
    // GDAL opens them and lists the view as a feature layer (nothing of it is read here).
    void hostileViewsAreSoundGeoPackages_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("view");
        QTest::newRow("an endless recursive query") << "recursive" << "endless";
        QTest::newRow("one row after counting to four billion") << "counting" << "counted";
        QTest::newRow("500 MB blobs") << "blobs" << "blobs";
    }
    void hostileViewsAreSoundGeoPackages() {
        QFETCH(QString, file);
        QFETCH(QString, view);
        QTemporaryDir dir;
        const QString path = file == "recursive" ? GisHostile::hostileRecursiveViewGpkg(dir.path())
                             : file == "counting" ? GisHostile::hostileCountingViewGpkg(dir.path())
                                                  : GisHostile::hostileBlobViewGpkg(dir.path());
        QVERIFY(!path.isEmpty());
        QVERIFY(QFileInfo(path).size() < 1 << 20);
        const QList<GisReader::Source> sources = GisReader::datasetPaths(path);
        QCOMPARE(sources.size(), 1);
        QVERIFY(sources[0].entry.isEmpty() && !sources[0].shapefile);   // the file itself
        GDALDataset* ds = GDALDataset::Open(path.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY);
        QVERIFY(ds);
        QStringList names;
        for (int i = 0; i < ds->GetLayerCount(); ++i) names << ds->GetLayer(i)->GetName();
        GDALClose(ds);
        QCOMPARE(names, QStringList({"parcels", view}));
    }

    // Every Shapefile set of a ZIP is a layer, at the root or in a folder, each decoded by its own
    // .cpg (windows-949 without one, UTF-8 with one), its attributes read from its own file; names
    // written by Korean Windows (windows-949, without the UTF-8 flag) come out as written.
    void everyShapefileSetOfAZipIsALayer_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("layerNames");
        QTest::addColumn<QList<int>>("counts");
        QTest::newRow("two sets at the root, one in a folder")
            << "two_shp_sets.zip" << QStringList{"parcels", "boundary_points", "lines"} << QList<int>{6, 8, 3};
        QTest::newRow("windows-949 names without the UTF-8 flag") << "korean_names_cp949.zip" << QStringList{"지적도", "경계점"} << QList<int>{6, 8};
    }
    void everyShapefileSetOfAZipIsALayer() {
        QFETCH(QString, file);
        QFETCH(QStringList, layerNames);
        QFETCH(QList<int>, counts);
        GisReader r;
        QVERIFY2(r.read(asWorkCopy(file)), qPrintable(r.error()));
        const Gis::Model& m = *r.model();
        QCOMPARE(m.driver, QString("ESRI Shapefile"));
        QStringList names, expected = layerNames;
        for (const Gis::Layer& l : m.layers) names << l.name;
        names.sort();
        expected.sort();
        QCOMPARE(names, expected);
        for (int i = 0; i < int(m.layers.size()); ++i) {
            const Gis::Layer& l = m.layers[i];
            QCOMPARE(int(l.featureCount), counts[layerNames.indexOf(l.name)]);
            QCOMPARE(l.features(), int(l.featureCount));
            QCOMPARE(l.srsName, QString("Korea 2000 / Central Belt 2010"));
            const auto first = r.featureAttributes(i, 0);
            if (l.geometryType == "Polygon") {   // the parcels: windows-949 text, no .cpg
                QCOMPARE(l.featureCount, 6);
                QCOMPARE(labels(l), QStringList({"12", "12-1", "12-3", "12-4", "12-5", "13"}));
                QCOMPARE(r.featureAttributes(i, 2).value(1), qMakePair(QString("JIMOK"), QString("답")));
            } else if (l.geometryType == "Point") {   // the boundary points: X north and Y east where they stand
                QCOMPARE(l.featureCount, 8);
                QCOMPARE(first.value(0), qMakePair(QString("PNO"), QString("1")));
                for (int f = 0; f < l.features(); ++f) {
                    const auto a = r.featureAttributes(i, f);
                    QCOMPARE(a.size(), 3);
                    QCOMPARE(QPointF(a[2].second.toDouble(), a[1].second.toDouble()), firstPoint(l, f));
                }
            } else {   // the lines: UTF-8 with a .cpg
                QCOMPARE(l.featureCount, 3);
                QCOMPARE(first.value(0), qMakePair(QString("NAME"), QString("도로경계")));
            }
        }
    }

    // A set GDAL cannot open (shapes without their index) is left out with a word; the others
    // are drawn.
    void aShapefileSetThatCannotBeOpenedIsLeftOut() {
        QList<GisHostile::Member> members;
        const QByteArray root = "/vsizip/{" + gisFixture("korean_shp_nocpg.zip").toUtf8() + "}/";
        for (const char* ext : {"shp", "shx", "dbf", "prj"}) {
            VSILFILE* f = VSIFOpenL(QByteArray(root + "parcels." + ext).constData(), "rb");
            QVERIFY(f);
            QByteArray bytes(1 << 16, '\0');
            bytes.resize(qsizetype(VSIFReadL(bytes.data(), 1, size_t(bytes.size()), f)));
            VSIFCloseL(f);
            members << GisHostile::Member{QByteArray("parcels.") + ext, bytes, 0, '\0', {}};
        }
        members << GisHostile::Member{"broken.shp", QByteArray(100, 'x'), 0, '\0', {}};
        QTemporaryDir dir;
        const QString path = GisHostile::writeZip(dir.filePath("sets.zip"), members);
        QVERIFY(!path.isEmpty());
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Model& m = *r.model();
        QCOMPARE(int(m.layers.size()), 1);
        QCOMPARE(m.layers[0].name, QString("parcels"));
        QCOMPARE(m.layers[0].features(), 6);
        QCOMPARE(m.leftOutLayers, QStringList({"broken: 파일을 읽을 수 없음"}));
        QCOMPARE(r.featureAttributes(0, 2).value(1).second, QString("답"));
    }

    // A layer in another reference system than the first that names one is transformed into it,
    // x east whatever the axes of either: the boundary points land on the parcels' corners. A
    // layer no transformation reaches is left out with a word; the attributes of the layers after
    // it are still their own.
    void layersInAnotherSystemAreTransformed_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("srsName");
        QTest::addColumn<bool>("geographic");
        QTest::addColumn<double>("tolerance");
        QTest::addColumn<QStringList>("leftOut");
        QTest::newRow("parcels in EPSG:5186, points in EPSG:5174, lines in a local grid")
            << "two_srs.gpkg" << "Korea 2000 / Central Belt 2010" << false << 0.05
            << QStringList{"site_lines: 좌표계를 변환할 수 없음"};
        QTest::newRow("parcels in degrees first, points in EPSG:5186") << "degrees" << "WGS 84" << true << 1e-6 << QStringList();
    }
    void layersInAnotherSystemAreTransformed() {
        QFETCH(QString, file);
        QFETCH(QString, srsName);
        QFETCH(bool, geographic);
        QFETCH(double, tolerance);
        QFETCH(QStringList, leftOut);
        QTemporaryDir dir;
        QString path;
        if (file == "degrees") {
            path = dir.filePath("degrees.gpkg");
            QVERIFY(GisMade::translate(path, "parcels.geojson", {"-s_srs", "EPSG:5186", "-t_srs", "EPSG:4326", "-nln", "parcels"}));
            QVERIFY(GisMade::translate(path, "boundary_points.geojson", {"-update", "-a_srs", "EPSG:5186", "-nln", "points"}));
        } else path = asWorkCopy(file);
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Model& m = *r.model();
        QCOMPARE(m.srsName, srsName);
        QCOMPARE(m.geographic, geographic);
        QCOMPARE(m.leftOutLayers, leftOut);
        QCOMPARE(int(m.layers.size()), 2);
        const Gis::Layer& parcels = m.layers[0];
        const Gis::Layer& points = m.layers[1];
        QCOMPARE(parcels.name, QString("parcels"));
        QCOMPARE(points.features(), 8);
        // x east, y north: in degrees, longitude and latitude of the middle of Korea
        if (geographic) QVERIFY(m.extent.left() > 124 && m.extent.right() < 132 && m.extent.top() > 33 && m.extent.bottom() < 39);
        else QVERIFY(m.extent.left() > 198600 && m.extent.right() < 198900 && m.extent.top() > 453100 && m.extent.bottom() < 453300);
        for (int f = 0; f < points.features(); ++f) {
            const QPointF p = firstPoint(points, f);
            QVERIFY2(nearestVertex(parcels, p.x(), p.y()) < tolerance, qPrintable(QString::number(nearestVertex(parcels, p.x(), p.y()))));
        }
        QCOMPARE(r.featureAttributes(1, 4).value(0), qMakePair(QString("PNO"), QString("5")));
    }

    // Texts of any length in a file are cut where they are read, their whole length said: a layer
    // named by 2 MB of text, a field name of 500 characters, 1 MB of ASCII, 1.4 million Korean
    // syllables in UTF-8 and 1 million in windows-949 as values, a feature of 75 fields (the first
    // Gis::kMaxAttributeFields given, the rest counted).
    void textsOfAnyLengthAreCutWhereTheyAreRead() {
        QTemporaryDir dir;
        const QString path = dir.filePath("long.gpkg");
        const QString longName(2 << 20, QLatin1Char('L'));
        const QString longField = QString(500, QChar(u'필'));
        const QString ascii(1 << 20, QLatin1Char('a'));
        const QString korean(1'400'000, QChar(u'가'));
        {
            GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
            GDALDataset* ds = driver->Create(path.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr);
            QVERIFY(ds);
            OGRSpatialReference srs;
            srs.importFromEPSG(5186);
            OGRLayer* layer = ds->CreateLayer("parcels", &srs, wkbPolygon, nullptr);
            QVERIFY(layer);
            QStringList names{"JIBUN", longField, "ascii", "korean", "cp949"};
            for (int i = 0; names.size() < 75; ++i) names << QStringLiteral("f%1").arg(i);
            for (const QString& n : names) {
                OGRFieldDefn field(n.toUtf8().constData(), OFTString);
                QCOMPARE(layer->CreateField(&field), OGRERR_NONE);
            }
            OGRFeature f(layer->GetLayerDefn());
            f.SetField(0, "12-3");
            f.SetField(1, "x");
            f.SetField(2, ascii.toUtf8().constData());
            f.SetField(3, korean.toUtf8().constData());
            OGRGeometry* square = nullptr;
            OGRGeometryFactory::createFromWkt("POLYGON ((198770 453150,198800 453150,198800 453200,198770 453200,198770 453150))", nullptr, &square);
            f.SetGeometryDirectly(square);
            QVERIFY2(layer->CreateFeature(&f) == OGRERR_NONE, CPLGetLastErrorMsg());
            GDALClose(ds);
        }
        {   // windows-949 bytes in a text column, as an old program writes them
            GDALDataset* ds = GDALDataset::Open(path.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_UPDATE);
            QVERIFY(ds);
            const QByteArray hex = TextCodec::encodeWindows949(QString(1'000'000, QChar(u'똠'))).toHex();
            const QByteArray sql = "UPDATE parcels SET cp949 = CAST(X'" + hex + "' AS TEXT)";
            CPLErrorReset();
            ds->ExecuteSQL(sql.constData(), nullptr, nullptr);
            QVERIFY(CPLGetLastErrorType() < CE_Failure);
            GDALClose(ds);
        }
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Layer& l = r.model()->layers.at(0);
        QCOMPARE(l.fields.size(), Gis::kMaxAttributeFields);
        QCOMPARE(l.label(0), QString("12-3"));
        const GisReader::Attributes a = r.attributes(l.source, l.index, l.fid[0]);
        QCOMPARE(a.fields.size(), Gis::kMaxAttributeFields);
        QCOMPARE(a.more, 75 - Gis::kMaxAttributeFields);
        QCOMPARE(a.fields[1].first, QString(Gis::kMaxNameChars, QChar(u'필')) + "… (전체 500자)");
        QCOMPARE(a.fields[2].second, QString(Gis::kMaxValueChars, QLatin1Char('a')) + "… (전체 1,048,576자)");
        QCOMPARE(a.fields[3].second, QString(Gis::kMaxValueChars, QChar(u'가')) + "… (전체 1,400,000자)");
        QCOMPARE(a.fields[4].second, QString(Gis::kMaxValueChars, QChar(u'똠')) + "… (전체 1,000,000자)");
        QCOMPARE(a.fields[0], qMakePair(QString("JIBUN"), QString("12-3")));   // short ones whole

        // a GeoJSON layer named by 2 MB of text
        const QString named = dir.filePath("named.geojson");
        QVERIFY(GisHostile::writeFile(named, R"({"type":"FeatureCollection","name":")" + longName.toUtf8() + R"(","features":[
{"type":"Feature","properties":{"JIBUN":"1"},"geometry":{"type":"Point","coordinates":[198700,453150]}}]})"));
        GisReader g;
        QVERIFY2(g.read(named), qPrintable(g.error()));
        QCOMPARE(g.model()->layers.at(0).name, QString(Gis::kMaxNameChars, QLatin1Char('L')) + "… (전체 2,097,152자)");
    }

    // A real of a Shapefile's field declared with decimals shows as the shortest number that
    // reads back the same (GDAL writes it out to all of them: "1234.559999999999945"), alike
    // answered by the reader and kept by the read (a set of more fields than a reader looks up
    // quickly), as the label of a feature and after a reader opens the file again; one of no
    // decimals as GDAL shows it. A GeoJSON's reals (no declared width) show as GDAL shows them.
    void realsShowTheirShortestForm_data() {
        QTest::addColumn<int>("more");            // text fields after the reals
        QTest::addColumn<bool>("areaLabels");     // AREA named LABEL, the field that labels a parcel
        QTest::newRow("answered by the reader") << 0 << false;
        QTest::newRow("kept by the read") << 2000 << false;
        QTest::newRow("as labels") << 0 << true;
    }
    void realsShowTheirShortestForm() {
        QFETCH(int, more);
        QFETCH(bool, areaLabels);
        QTemporaryDir dir;
        QVERIFY(GisTexts::writeRealsSet(dir.path(), "parcels", more, areaLabels));
        // (the set is what the row says: GDAL shows its reals with their noise)
        const GisTexts::GdalTexts gdal = GisTexts::gdalTexts(dir.filePath("parcels.shp"));
        QCOMPARE(gdal.features.value(0).value(1).second, QString("1234.559999999999945"));
        QCOMPARE(gdal.features.value(2).value(1).second, QString("-0.000000000000000"));
        QCOMPARE(gdal.features.value(0).value(2).second, QString("12.50"));
        const QString path = GisHostile::writeZip(dir.filePath("parcels.zip"), GisTexts::setMembers(dir.path(), "parcels", "parcels"));
        QVERIFY(!path.isEmpty());
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Layer& l = r.model()->layers.at(0);
        const QList<QStringList> shown = GisTexts::realsShown();
        QCOMPARE(l.features(), shown.size());
        GisReader again;
        QVERIFY(again.openForAttributes(path));
        const QStringList names = gdal.fields.mid(0, 5);
        QCOMPARE(names, QStringList({areaLabels ? "NOTE" : "JIBUN", areaLabels ? "LABEL" : "AREA", "SMALL", "LARGE", "WHOLE"}));
        QStringList areas;
        for (int f = 0; f < l.features(); ++f) {
            QCOMPARE(l.keptAnswer(f), more > 0);
            for (const auto& fields : {r.featureAttributes(0, f), again.attributes(l.source, l.index, l.fid[std::size_t(f)]).fields}) {
                QCOMPARE(fields.size(), std::min(Gis::kMaxAttributeFields, int(names.size()) + more));
                for (int i = 0; i < names.size(); ++i) QCOMPARE(fields.value(i), qMakePair(names[i], shown[f][i]));
            }
            areas << shown[f][1];
        }
        QCOMPARE(labels(l), areaLabels ? areas : QStringList({"12-1", "12-2", "12-3", "12-4"}));
    }

    // A Shapefile set's numbers show the digits its table holds, not the double GDAL reads them
    // into (its parcel number of 19 digits "4211025021100010000" reads "4211025021100009984"):
    // alike answered by the reader by the feature's id, kept by the read (a set of more fields than
    // a reader looks up quickly), as labels and answered by a reader that opens the file again;
    // beside a record marked deleted, in a ZIP that deflates its table, and in a table cut inside
    // its last record (GDAL reads none of it, and shows it so also after another record). A cell
    // that holds no plain number shows what GDAL reads of it.
    void numbersShowTheDigitsTheirTableHolds_data() {
        QTest::addColumn<int>("more");          // text fields after the numbers
        QTest::addColumn<bool>("labels");       // the parcel number named LABEL, the field that labels a parcel
        QTest::addColumn<int>("deleted");       // the record marked deleted, -1: none
        QTest::addColumn<bool>("deflated");
        QTest::addColumn<int>("cut");           // bytes cut from the table's end
        QTest::newRow("answered by the reader") << 0 << false << -1 << false << 0;
        QTest::newRow("kept by the read") << 2000 << false << -1 << false << 0;
        QTest::newRow("as labels") << 0 << true << -1 << false << 0;
        QTest::newRow("kept by the read, a record deleted, deflated") << 2000 << false << 1 << true << 0;
        QTest::newRow("as labels, a record deleted, deflated") << 0 << true << 2 << true << 0;
        QTest::newRow("as labels, the table cut inside its last record") << 0 << true << -1 << false << 20;
    }
    void numbersShowTheDigitsTheirTableHolds() {
        QFETCH(int, more);
        QFETCH(bool, labels);
        QFETCH(int, deleted);
        QFETCH(bool, deflated);
        QFETCH(int, cut);
        QTemporaryDir dir;
        QVERIFY(GisTexts::writeNumbersSet(dir.path(), "parcels", GisTexts::numberColumns(), GisTexts::numberRows(), more, labels));
        if (deleted >= 0) QVERIFY(GisTexts::deleteRecord(dir.path(), "parcels", deleted));
        if (cut > 0) QVERIFY(QFile::resize(dir.filePath("parcels.dbf"), QFileInfo(dir.filePath("parcels.dbf")).size() - cut));
        // (the set is what the row says: GDAL reads its numbers of 19 and 20 digits as doubles)
        const GisTexts::GdalTexts gdal = GisTexts::gdalTexts(dir.filePath("parcels.shp"));
        QCOMPARE(gdal.features.value(0).value(1).second, QString("4211025021100009984"));
        QCOMPARE(gdal.features.value(0).value(2).second, QString("1234567.12345678895"));
        QCOMPARE(gdal.features.value(0).value(3).second, QString("100000000000000000.00"));
        QList<QPair<QByteArray, QString>> files;
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj"}) files << qMakePair("parcels" + QByteArray(ext), dir.filePath("parcels" + QLatin1String(ext)));
        const QString path = deflated ? GisTexts::deflatedZip(dir.filePath("parcels.zip"), files)
                                      : GisHostile::writeZip(dir.filePath("parcels.zip"), GisTexts::setMembers(dir.path(), "parcels", "parcels"));
        QVERIFY(!path.isEmpty());
        QList<QStringList> shown = GisTexts::numbersShown();
        if (deleted >= 0) shown.removeAt(deleted);
        if (cut > 0) shown.last() = QStringList(shown.last().size(), QString());   // (GDAL reads none of the record cut)
        QStringList names{labels ? "NOTE" : "JIBUN"};
        for (const GisTexts::NumberColumn& c : GisTexts::numberColumns()) names << (labels && names.size() == 1 ? "LABEL" : c.name);
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Layer& l = r.model()->layers.at(0);
        QCOMPARE(l.features(), shown.size());
        GisReader again;
        QVERIFY(again.openForAttributes(path));
        // (clicked the last parcel but one, the last, then back to the first: a record asked for
        // again after one that could not be read)
        QList<int> clicks{l.features() - 2};
        for (int f = l.features() - 1; f >= 0; --f) clicks << f;
        for (const int f : clicks) {
            QCOMPARE(l.keptAnswer(f), more > 0);
            for (const auto& fields : {r.featureAttributes(0, f), again.attributes(l.source, l.index, l.fid[std::size_t(f)]).fields})
                for (int i = 0; i < names.size(); ++i) QCOMPARE(fields.value(i), qMakePair(names[i], shown[f][i]));
        }
        QStringList labelled;
        for (const QStringList& row : shown) labelled << row[labels ? 1 : 0];
        QCOMPARE(::labels(l), labelled);
    }

    // A set of many parcels, its parcel numbers its labels, read in ranges on several threads
    // (each reads its table on from where its range begins), some records deleted: each parcel is
    // labelled with its own record's digits.
    void numbersOfALargeSetAreEachTheirRecords() {
        QTemporaryDir dir;
        const int n = 60000;
        QList<QList<QByteArray>> rows;
        for (int i = 0; i < n; ++i) rows << QList<QByteArray>{"12-" + QByteArray::number(i), "42110250211" + QByteArray::number(i).rightJustified(8, '0')};
        QVERIFY(GisTexts::writeNumbersSet(dir.path(), "parcels", {{"PNU", 19, 0}}, rows, 0, true));
        QStringList kept;
        for (int i = 0; i < n; ++i) {
            if (i % 1999 == 7 || (i >= 30000 && i < 30500)) QVERIFY(GisTexts::deleteRecord(dir.path(), "parcels", i));
            else kept << QString::fromLatin1(rows[i][1]);
        }
        const QString path = GisHostile::writeZip(dir.filePath("parcels.zip"), GisTexts::setMembers(dir.path(), "parcels", "parcels"));
        QVERIFY(!path.isEmpty());
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        QCOMPARE(labels(r.model()->layers.at(0)), kept);
    }

    // A number as wide as a table's field may be (255 characters, one byte's worth; GDAL's writer
    // writes 254 at most, so the table is written here) shows whole, its label cut as any label:
    // a fraction of 253 digits after a sign and a point, a whole number of 255 digits.
    void numbersOfTheWidestFieldsShowWhole() {
        QTemporaryDir dir;
        const QByteArray fraction = QByteArray(252, '7') + '1', whole = '1' + QByteArray(254, '0');
        QVERIFY(GisTexts::writeNumbersSet(dir.path(), "parcels", {}, {{"12-1"}}));
        // (the table: its header, the fields NOTE (a text of 10), LABEL (255, 253 decimals) and
        // WHOLE (255, none), the one record)
        QByteArray dbf(32, '\0');
        dbf[0] = 0x03;
        qToLittleEndian<quint32>(1, dbf.data() + 4);
        qToLittleEndian<quint16>(32 + 3 * 32 + 1, dbf.data() + 8);
        qToLittleEndian<quint16>(1 + 10 + 255 + 255, dbf.data() + 10);
        for (const auto& [name, type, width, decimals] : {std::tuple("NOTE", 'C', 10, 0), std::tuple("LABEL", 'N', 255, 253), std::tuple("WHOLE", 'N', 255, 0)}) {
            QByteArray d(32, '\0');
            d.replace(0, qsizetype(std::strlen(name)), name);
            d[11] = type;
            d[16] = char(width);
            d[17] = char(decimals);
            dbf += d;
        }
        dbf += QByteArray("\x0D ") + QByteArray("12-1").leftJustified(10) + "-." + fraction + whole + "\x1A";
        QVERIFY(GisHostile::writeFile(dir.filePath("parcels.dbf"), dbf));
        const QString path = GisHostile::writeZip(dir.filePath("parcels.zip"), GisTexts::setMembers(dir.path(), "parcels", "parcels"));
        QVERIFY(!path.isEmpty());
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const QString shown = "-0." + QString::fromLatin1(fraction);
        QCOMPARE(r.featureAttributes(0, 0), QList({qMakePair(QString("NOTE"), QString("12-1")), qMakePair(QString("LABEL"), shown),
                                                   qMakePair(QString("WHOLE"), QString::fromLatin1(whole))}));
        QCOMPARE(r.model()->layers.at(0).label(0), shown.left(Gis::kMaxLabelChars) + "…");
    }

    // A survey file another program wrote of such a table through GDAL (ogr2ogr's work, which
    // holds its numbers as doubles; GDAL shows the parcel number as "4.21102502110001e+18" and a
    // real to 15 digits) shows each real as the shortest digits that read back as its double,
    // without an exponent, a zero without its sign: alike kept by the read, answered by a reader
    // by the feature's id, by its place and from its bytes.
    void numbersOfAConvertedFileShowTheirShortestDigits_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("zipped");
        QTest::newRow("a GeoPackage") << "GPKG" << "parcels.gpkg" << false;
        QTest::newRow("a GeoJSON") << "GeoJSON" << "parcels.geojson" << false;
        QTest::newRow("a GeoJSON in a ZIP") << "GeoJSON" << "parcels.geojson" << true;
        QTest::newRow("a File Geodatabase in a ZIP") << "OpenFileGDB" << "parcels.gdb" << true;
    }
    void numbersOfAConvertedFileShowTheirShortestDigits() {
        QFETCH(QString, format);
        QFETCH(QString, file);
        QFETCH(bool, zipped);
        QTemporaryDir dir;
        QVERIFY(GisTexts::writeNumbersSet(dir.path(), "parcels", GisTexts::numberColumns(), GisTexts::numberRows()));
        QString path = dir.filePath(file);
        QVERIFY(GisMade::translateFile(path, format, dir.filePath("parcels.shp")));
        const GisTexts::GdalTexts gdal = GisTexts::gdalTexts(path);
        QCOMPARE(gdal.features.value(0).value(1).second, QString("4.21102502110001e+18"));
        QCOMPARE(gdal.features.value(3).value(3).second, QString("123456789012346"));
        if (zipped) {
            QList<QPair<QByteArray, QString>> files;
            if (QFileInfo(path).isDir())
                for (const QString& name : QDir(path).entryList(QDir::Files)) files << qMakePair((file + '/' + name).toUtf8(), QDir(path).filePath(name));
            else
                files << qMakePair(file.toUtf8(), path);
            path = GisTexts::deflatedZip(dir.filePath("parcels.zip"), files);
            QVERIFY(!path.isEmpty());
        }
        const QList<QStringList> shown = GisTexts::numbersConvertedShown();
        QStringList names{"JIBUN"};
        for (const GisTexts::NumberColumn& c : GisTexts::numberColumns()) names << c.name;
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Layer& l = r.model()->layers.at(0);
        QCOMPARE(l.features(), shown.size());
        const bool json = format == "GeoJSON";
        QVERIFY(l.ranges.isEmpty());   // (every value kept)
        // (the same file read keeping none: each feature's bytes told, to be read from them)
        GisReader placed;
        placed.setKeptAnswerBytes(0);
        QVERIFY2(placed.read(path), qPrintable(placed.error()));
        const Gis::Layer& p = placed.model()->layers.at(0);
        GisReader again;
        QVERIFY(again.openForAttributes(path));
        for (int f = 0; f < l.features(); ++f) {
            QCOMPARE(l.keptAnswer(f), json);
            const std::size_t i = std::size_t(f);
            QList<QList<QPair<QString, QString>>> answers{r.featureAttributes(0, f)};
            if (json) {
                std::int64_t begin = 0, end = 0;
                QVERIFY(p.featureRange(f, &begin, &end));
                answers << again.attributesAt(l.source, l.index, l.place[i]).fields
                        << again.attributesInRange(p.source, begin, end, TextCodec::Encoding(p.rangeText), p.rangeSchema).fields;
            }
            else
                answers << again.attributes(l.source, l.index, l.fid[i]).fields;
            for (const auto& fields : answers) {
                QCOMPARE(fields.size(), names.size());
                for (int k = 0; k < names.size(); ++k) QCOMPARE(fields.value(k), qMakePair(names[k], shown[f][k]));
            }
        }
    }

    // A real of single precision (a File Geodatabase's, a GeoPackage's FLOAT) shows the shortest
    // digits of its float, not of the double GDAL widens it to ("0.10000000149011612"); a double
    // in a GeoPackage's FLOAT column that is no float shows its own.
    void singlePrecisionRealsShowTheirFloatsDigits_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("shown");   // of 0.1, -0.3 and 1e20 as floats, and 16777217
        QTest::newRow("a GeoPackage") << "GPKG" << QStringList{"0.1", "-0.3", "100000000000000000000", "16777217"};
        QTest::newRow("a File Geodatabase in a ZIP") << "OpenFileGDB" << QStringList{"0.1", "-0.3", "100000000000000000000", "16777216"};
    }
    void singlePrecisionRealsShowTheirFloatsDigits() {
        QFETCH(QString, format);
        QFETCH(QStringList, shown);
        QTemporaryDir dir;
        const QString file = dir.filePath(format == "GPKG" ? "parcels.gpkg" : "parcels.gdb");
        GDALDataset* ds = GetGDALDriverManager()->GetDriverByName(format.toUtf8().constData())->Create(file.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr);
        QVERIFY(ds);
        OGRSpatialReference srs;
        srs.importFromEPSG(5186);
        OGRLayer* layer = ds->CreateLayer("parcels", &srs, wkbPoint, nullptr);
        QVERIFY(layer);
        OGRFieldDefn width("WIDTH", OFTReal);
        width.SetSubType(OFSTFloat32);
        QCOMPARE(layer->CreateField(&width), OGRERR_NONE);
        const double values[] = {double(0.1f), double(-0.3f), double(1e20f), 16777217.0};
        for (int i = 0; i < 4; ++i) {
            OGRFeature f(layer->GetLayerDefn());
            f.SetField(0, values[i]);
            OGRPoint p(198700 + 40 * i, 453150);
            f.SetGeometry(&p);
            QCOMPARE(layer->CreateFeature(&f), OGRERR_NONE);
        }
        GDALClose(ds);
        QString path = file;
        if (format != "GPKG") {
            QList<QPair<QByteArray, QString>> files;
            for (const QString& name : QDir(file).entryList(QDir::Files)) files << qMakePair(("parcels.gdb/" + name).toUtf8(), QDir(file).filePath(name));
            path = GisTexts::deflatedZip(dir.filePath("parcels.zip"), files);
            QVERIFY(!path.isEmpty());
        }
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Layer& l = r.model()->layers.at(0);
        QCOMPARE(l.features(), 4);
        for (int f = 0; f < 4; ++f) QCOMPARE(r.featureAttributes(0, f), QList({qMakePair(QString("WIDTH"), shown[f])}));
    }

    // A layer whose reference system is not defined is no reference: the first layer with a
    // defined system is, the layers in other systems are transformed into it, and the undefined
    // one is drawn as its coordinates stand, named as such.
    void aLayerWithoutADefinedSystemIsNoReference_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("undefinedLayer");
        QTest::newRow("GeoPackage, first layer srs_id 0, second in EPSG:5174") << "0" << "plain";
        QTest::newRow("GeoPackage, first layer srs_id -1, second in EPSG:5174") << "-1" << "plain";
        QTest::newRow("ZIP, a Shapefile set without .prj before one with it") << "shp" << "a_noprj";
    }
    void aLayerWithoutADefinedSystemIsNoReference() {
        QFETCH(QString, kind);
        QFETCH(QString, undefinedLayer);
        QTemporaryDir dir;
        QString path;
        if (kind == "shp") {
            path = GisMade::shapefileSetsZip(dir.filePath("sets.zip"), {{"a_noprj", false}, {"b_parcels", true}});
        } else {
            path = GisMade::undefinedFirstLayerGpkg(dir.filePath("undefined.gpkg"), kind.toInt());
        }
        QVERIFY(!path.isEmpty());
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Model& m = *r.model();
        QCOMPARE(m.undefinedSrsLayers, QStringList{undefinedLayer});
        QCOMPARE(m.undefinedSrsLayerCount, 1);
        QVERIFY(!m.geographic);
        const Gis::Layer* plain = layerNamed(m, undefinedLayer);
        QVERIFY(plain);
        QCOMPARE(plain->srsName, QString());
        // as its coordinates stand, and nothing "transformed" into degrees beside it
        QCOMPARE(nearestVertex(*plain, 198770.0, 453150.0), 0.0);
        QVERIFY2(m.extent.left() > 100000 && m.extent.top() > 100000, qPrintable(QString::number(m.extent.left())));
        if (kind == "shp") {
            QCOMPARE(m.srsName, QString("Korea 2000 / Central Belt 2010"));
            QCOMPARE(m.srsEpsg, 5186);
        } else {
            QCOMPARE(m.srsEpsg, 5174);
            QCOMPARE(layerNamed(m, "points")->features(), 8);
        }
    }

    // Same-named Shapefile sets in two folders of a ZIP are told apart by their folders.
    void sameNamedShapefileSetsAreNamedByTheirFolders() {
        QTemporaryDir dir;
        const QString path = GisMade::shapefileSetsZip(dir.filePath("folders.zip"), {{"east/parcels", true}, {"west/parcels", true}, {"roads", true}});
        QVERIFY(!path.isEmpty());
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        QStringList names;
        for (const Gis::Layer& l : r.model()->layers) names << l.name;
        names.sort();
        QCOMPARE(names, QStringList({"east/parcels", "roads", "west/parcels"}));
        // each with the attributes of its own set
        for (int i = 0; i < 3; ++i) QCOMPARE(r.featureAttributes(i, 2).value(1), qMakePair(QString("JIMOK"), QString("답")));
    }

    // A file of more layers than the viewer lists: the first kMaxLayers are drawn, the rest counted
    // (in one entry that stands for them all).
    void layersBeyondTheLimitAreCounted() {
        QTemporaryDir dir;
        const QString path = dir.filePath("many.gpkg");
        {
            GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
            GDALDataset* ds = driver->Create(path.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr);
            QVERIFY(ds);
            OGRSpatialReference srs;
            srs.importFromEPSG(5186);
            ds->StartTransaction();
            for (int i = 0; i < Gis::kMaxLayers + 4; ++i) {
                OGRLayer* layer = ds->CreateLayer(QByteArray("p" + QByteArray::number(i)).constData(), &srs, wkbPoint, nullptr);
                QVERIFY(layer);
                OGRFeature f(layer->GetLayerDefn());
                f.SetGeometryDirectly(new OGRPoint(198700 + i, 453150));
                QCOMPARE(layer->CreateFeature(&f), OGRERR_NONE);
            }
            ds->CommitTransaction();
            GDALClose(ds);
        }
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        QCOMPARE(int(r.model()->layers.size()), Gis::kMaxLayers);
        QCOMPARE(r.model()->leftOutLayerCount, 4);
        QCOMPARE(r.model()->layersBeyondBound, 4);
        QCOMPARE(Gis::leftOutEntries(*r.model()), (QList<QPair<QString, std::int64_t>>{{"레이어 4개: 한 파일에서 256개까지 그림", 4}}));
    }

    void cancelStopsTheRead() {
        std::atomic_bool cancel{true};
        GisReader r;
        QVERIFY(!r.read(asWorkCopy("survey_fgdb.zip"), &cancel));
        QVERIFY(!r.model());
    }

    // A large layer is read in ranges on several threads; every feature comes once, in order, also
    // with rows deleted across the ranges' starts (a File Geodatabase keeps their places).
    void largeLayerReadInRangesKeepsEveryFeatureOnceInOrder_data() {
        QTest::addColumn<bool>("deleteRows");
        QTest::newRow("every row") << false;
        QTest::newRow("rows deleted") << true;
    }
    void largeLayerReadInRangesKeepsEveryFeatureOnceInOrder() {
        QFETCH(bool, deleteRows);
        QTemporaryDir work;
        const QString folder = work.filePath("big.gdb");
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("OpenFileGDB");
        QVERIFY(driver);
        GDALDataset* ds = driver->Create(folder.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr);
        QVERIFY(ds);
        OGRLayer* layer = ds->CreateLayer("points", nullptr, wkbPoint, nullptr);
        QVERIFY(layer);
        OGRFieldDefn field("PNO", OFTString);
        QCOMPARE(layer->CreateField(&field), OGRERR_NONE);
        const int n = 90000;
        QCOMPARE(layer->StartTransaction(), OGRERR_NONE);
        for (int i = 1; i <= n; ++i) {
            OGRFeature f(layer->GetLayerDefn());
            f.SetField(0, QByteArray::number(i).constData());
            OGRPoint pt(198000 + i % 300, 453000 + i / 300);
            f.SetGeometry(&pt);
            QCOMPARE(layer->CreateFeature(&f), OGRERR_NONE);
        }
        QCOMPARE(layer->CommitTransaction(), OGRERR_NONE);
        QStringList kept;
        for (int i = 1; i <= n; ++i) {
            const bool gone = deleteRows && (i % 997 == 0 || (i > 20000 && i <= 32000) || (i > 44000 && i <= 46000) || i > n - 500);
            if (gone) QCOMPARE(layer->DeleteFeature(i), OGRERR_NONE);
            else kept << QString::number(i);
        }
        GDALClose(ds);
        // Into a ZIP as a survey file comes.
        const QString zip = work.filePath("big.zip");
        void* z = CPLCreateZip(zip.toUtf8().constData(), nullptr);
        QVERIFY(z);
        for (const QString& name : QDir(folder).entryList(QDir::Files)) {
            QFile f(folder + '/' + name);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            QCOMPARE(CPLCreateFileInZip(z, ("big.gdb/" + name).toUtf8().constData(), nullptr), CE_None);
            QCOMPARE(CPLWriteFileInZip(z, bytes.constData(), int(bytes.size())), CE_None);
            QCOMPARE(CPLCloseFileInZip(z), CE_None);
        }
        QCOMPARE(CPLCloseZip(z), CE_None);

        GisReader r;
        QVERIFY2(r.read(zip), qPrintable(r.error()));
        const Gis::Layer& l = r.model()->layers.at(0);
        QCOMPARE(l.featureCount, kept.size());
        QCOMPARE(labels(l), kept);
        for (int f = 1; f < l.features(); ++f) QVERIFY(l.fid[f] > l.fid[f - 1]);
        QCOMPARE(r.model()->vertices, kept.size());
        const int last = l.features() - 1;
        const double* c = l.coords.points(l.parts[l.firstPart[last]]);
        const int id = kept.last().toInt();
        QCOMPARE(c[0], 198000.0 + id % 300);
        QCOMPARE(c[1], 453000.0 + id / 300);
        QCOMPARE(r.featureAttributes(0, last).value(0).second, kept.last());
    }

    void largeZipWithEverythingReadInOnePass() {
        // A layer of many features, to see the coordinate store span blocks without moving them.
        const QString path = tmp.filePath("many.geojson");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"type":"FeatureCollection","features":[)");
        const int n = 30000;
        for (int i = 0; i < n; ++i) {
            const double x = 198000 + (i % 200) * 5, y = 453000 + (i / 200) * 5;
            f.write(QStringLiteral(R"(%1{"type":"Feature","properties":{"JIBUN":"%2"},"geometry":{"type":"Polygon","coordinates":[[[%3,%4],[%5,%4],[%5,%6],[%3,%6],[%3,%4]]]}})")
                        .arg(i ? "," : "").arg(i).arg(x).arg(y).arg(x + 4).arg(y + 4).toUtf8());
        }
        f.write("]}");
        f.close();
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Model& m = *r.model();
        QCOMPARE(m.layers[0].features(), n);
        QCOMPARE(m.vertices, 5 * n);
        QVERIFY(m.layers[0].coords.bytes() >= 16 * 5 * n);
        QVERIFY(m.layers[0].coords.bytes() < 16 * 5 * n + 16 * 2 * Gis::CoordinateStore::kBlockPoints);
        const Gis::Layer& l = m.layers[0];
        const int last = n - 1;
        const double* c = l.coords.points(l.parts[l.firstPart[last]]);
        QCOMPARE(c[0], 198000.0 + (last % 200) * 5);
        QCOMPARE(c[1], 453000.0 + (last / 200) * 5);
        QCOMPARE(l.label(last), QString::number(last));
        QCOMPARE(Gis::hitTest(m, {true}, QPointF(c[0] + 2, c[1] + 2), 0).feature, last);
    }

    // What the read keeps of a GeoJSON's features for their clicks is what GDAL reads of each
    // feature, in its order, of files GDAL's own GeoJSON writer wrote (as other programs export
    // them): ids written from a code that repeats (the writer's ID_FIELD), integers, reals and
    // fields set on some features only (null elsewhere).
    void keptValuesAreWhatGdalReadsOfEachFeature_data() {
        QTest::addColumn<QStringList>("options");   // of the GeoJSON writer
        QTest::newRow("ids from a code that repeats") << QStringList{"-lco", "ID_FIELD=CODE"};
        QTest::newRow("ids of the writer's own, RFC 7946") << QStringList{"-lco", "RFC7946=YES"};
    }
    void keptValuesAreWhatGdalReadsOfEachFeature() {
        QFETCH(QStringList, options);
        QTemporaryDir dir;
        GisMade::LayerSpec spec;
        spec.name = QStringLiteral("parcels");
        spec.fields = {"CODE", "JIBUN", "JIMOK", "NOTE"};
        spec.numbers = {0};
        for (int i = 0; i < 12; ++i)
            spec.rows << QStringList{QString::number(i % 3 == 0 ? 7 : i), QStringLiteral("%1-%2").arg(12).arg(i), i % 2 ? "답" : "대",
                                     i % 4 == 0 ? QStringLiteral("비고 %1").arg(i) : QString()};
        const QString gpkg = GisMade::gpkg(dir.filePath("parcels.gpkg"), {spec});
        QVERIFY(!gpkg.isEmpty());
        // (a value not given is left unset in the GeoPackage: null, and absent from the GeoJSON)
        QVERIFY(GisMade::runSql(gpkg, {"UPDATE parcels SET NOTE = NULL WHERE NOTE = ''"}));
        const QString json = dir.filePath("parcels.geojson");
        {
            GDALDatasetH src = GDALOpenEx(gpkg.toUtf8().constData(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
            QVERIFY(src);
            CPLStringList argv;
            for (const QString& a : QStringList{"-f", "GeoJSON", "-t_srs", "EPSG:4326"} + options) argv.AddString(a.toUtf8().constData());
            GDALVectorTranslateOptions* o = GDALVectorTranslateOptionsNew(argv.List(), nullptr);
            int failed = 0;
            GDALDatasetH out = GDALVectorTranslate(json.toUtf8().constData(), nullptr, 1, &src, o, &failed);
            GDALVectorTranslateOptionsFree(o);
            GDALClose(src);
            QVERIFY(out && !failed);
            GDALClose(out);
        }
        // GDAL's own reading of it, feature after feature: each field with its value ("" unset)
        QList<QList<QPair<QString, QString>>> gdal;
        QList<qint64> ids;
        {
            GDALDataset* ds = GDALDataset::Open(json.toUtf8().constData(), GDAL_OF_VECTOR);
            QVERIFY(ds);
            OGRLayer* l = ds->GetLayer(0);
            for (auto& f : *l) {
                QList<QPair<QString, QString>> fields;
                for (int i = 0; i < f->GetFieldCount(); ++i)
                    fields << qMakePair(QString::fromUtf8(f->GetFieldDefnRef(i)->GetNameRef()),
                                        f->IsFieldSetAndNotNull(i) ? QString::fromUtf8(f->GetFieldAsString(i)) : QString());
                gdal << fields;
                ids << f->GetFID();
            }
            GDALClose(ds);
        }
        QCOMPARE(gdal.size(), 12);
        GisReader r;
        QVERIFY2(r.read(json), qPrintable(r.error()));
        const Gis::Layer& l = r.model()->layers.at(0);
        QCOMPARE(l.features(), 12);
        for (int f = 0; f < 12; ++f) {
            QVERIFY(l.keptAnswer(f));
            QCOMPARE(r.featureAttributes(0, f), gdal[f]);
            QCOMPARE(l.fid[std::size_t(f)], ids[f]);
        }
        // (the row is what it says: the writer wrote the repeated code as the ids)
        if (options.contains("ID_FIELD=CODE")) QCOMPARE(ids.count(7), 5);   // (features 0, 3, 6, 7 and 9)
    }

    // A GeoJSON's feature read from its bytes alone (where a read that kept no values found it in
    // the file), by a new reader that has opened nothing of the file, has the values a read that
    // kept them all kept of it, which are GDAL's own of that feature: of files whose fields change
    // their type from feature to feature, whose ids GDAL takes for the features' own or for a
    // field, written by GDAL's writer, a BOM and keys written in escapes, windows-949 texts, laid
    // out as GDAL's reader still reads a feature at a time (the features begun up to the last byte
    // it looks at first, values and objects among them that are no features, in two arrays). Where
    // the scan cannot tell the rows one for one as GDAL's reader takes them (a file it reads as one
    // document, whose numbers it writes otherwise), no feature has a place; nor has one whose
    // values were kept.
    void aFeatureReadFromItsBytesIsWhatTheReadKept_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("placed");
        auto point = [](int i) -> QByteArray { return QByteArray(R"("geometry": {"type": "Point", "coordinates": [)") + QByteArray::number(127 + i * 0.001, 'f', 3) + ", 37.5]}"; };
        auto collection = [&](const QList<QByteArray>& members, const QByteArray& before = QByteArray()) -> QByteArray {
            QByteArray out = before + R"({"type": "FeatureCollection", "features": [)" + "\n";
            for (int i = 0; i < members.size(); ++i) out += (i ? ",\n{" : "{") + members[i] + ", " + point(i) + "}";
            return QByteArray(out + "\n]}\n");
        };
        QTest::newRow("fields whose type changes from feature to feature")
            << collection({R"("type": "Feature", "id": "a1", "properties": {"s": "2020-01-01", "n": 1, "r": 1, "b": true, "mix": "text", "l": [1, 2], "o": {"k": 1}, "d": "2020-01-01", "id": 3, "u": null})",
                           R"("type": "Feature", "id": "b2", "properties": {"s": "zz", "n": 2, "r": 2.5, "b": false, "mix": 0.1, "l": [1.5], "o": "str", "d": "2021-02-03T04:05:06Z", "id": 4})",
                           R"("type": "Feature", "properties": {"s": "x", "n": 3000000000, "r": 0.1, "b": 1, "mix": true, "l": ["a"], "o": null, "d": "2021-02-03", "u": "later"})",
                           R"("type": "Feature", "id": "c3", "properties": {"s": null, "n": -1, "r": 1e300, "b": 2, "mix": [1], "l": [], "o": {"a": [1, {"b": 2}]}, "d": null, "id": "str"})"})
            << true;
        QTest::newRow("ids in texts, taken for a field")
            << collection({R"("type": "Feature", "id": "a1", "properties": {"mix": "t", "x": 1})", R"("type": "Feature", "id": "b2", "properties": {"mix": 0.1, "x": 2})",
                           R"("type": "Feature", "id": 7, "properties": {"mix": 1e5, "x": 3})"})
            << true;
        QTest::newRow("whole ids, taken for the features', beside a field id on some")
            << collection({R"("type": "Feature", "id": 5, "properties": {"id": 10, "x": "a"})", R"("type": "Feature", "id": 5, "properties": {"x": "b"})",
                           "\"type\": \"Feature\", \"id\": 6, \"properties\": {\"id\": \"s\", \"x\": \"c\", \"a\\\"b\": 1}", R"("type": "Feature", "id": 8, "properties": {"x": "d"})"})
            << true;
        QTest::newRow("a negative id first, taken for a field")
            << collection({R"("type": "Feature", "id": -1, "properties": {"x": "a"})", R"("type": "Feature", "id": 4, "properties": {"x": "b"})",
                           R"("type": "Feature", "ID": 9, "properties": {"x": "c"})"})
            << true;
        QTest::newRow("ids among the properties alone")
            << collection({R"("type": "Feature", "properties": {"id": 10, "x": "a"})", R"("type": "Feature", "properties": {"id": 10, "x": "b"})",
                           R"("type": "Feature", "properties": {"id": 12, "x": "c"})"})
            << true;
        QTest::newRow("features whose members are their fields, properties in capitals, null and empty")
            << collection({R"("type": "Feature", "properties": {"a": 1, "b": "x"})", R"("type": "Feature", "a": 2, "c": "top")",
                           R"("type": "Feature", "Properties": {"a": 3})", R"("type": "Feature", "properties": null)", R"("type": "Feature", "properties": [])"})
            << true;
        QTest::newRow("keys in escapes after a BOM, as a script writes them")
            // (each key and text in escapes, as they stand in the file)
            << collection({QByteArray("\"type\": \"Feature\", \"properties\": {\"\\uc9c0\\ubc88\": \"12-3\", \"\\u0069\\u0064\": 1, \"q\\\"\\\\\": \"\\u00e9\\n\"}"),
                           QByteArray("\"type\": \"Feature\", \"\\u0069d\": 4, \"pr\\u006fperties\": {\"\\uc9c0\\ubc88\": \"12-4\", \"q\\\"\\\\\": \"\\ud55c\"}"),
                           QByteArray("\"type\": \"Feature\", \"properties\": {\"\\uc9c0\\ubc88\": \"{\\\"x\\\": [1]}\"}, \"bbox\": [1, 2, 3, 4]")},
                          "\xEF\xBB\xBF")
            << true;
        QTest::newRow("windows-949 texts")
            << collection({TextCodec::encodeWindows949(QStringLiteral(R"("type": "Feature", "properties": {"지번": "12-3", "지목": "답"})")),
                           TextCodec::encodeWindows949(QStringLiteral(R"("type": "Feature", "properties": {"지번": "12-4", "지목": "대", "소유자": "김철수"})"))})
            << true;
        // (a document GDAL reads whole, not a feature at a time, writes a real number among texts
        // otherwise: "mix" tells them apart)
        const QList<QByteArray> mixed{R"("type": "Feature", "properties": {"mix": "t"})", R"("type": "Feature", "properties": {"mix": 0.1})"};
        auto begunAt = [&](qsizetype bracket) {   // the features' '[' at that byte, as GDAL looks for it
            const QByteArray plain = collection(mixed);
            const QByteArray pad(bracket - plain.indexOf('[') - std::strlen(R"("description": "", )"), 'x');
            return QByteArray(collection(mixed)).replace(R"("features": [)", QByteArray(R"("description": ")" + pad + R"(", "features": [)"));
        };
        QTest::newRow("the features begun at 4 KB") << begunAt(4000) << true;
        QTest::newRow("the features begun at the last byte GDAL looks at first") << begunAt(5999) << true;
        QTest::newRow("the features begun a byte past it") << begunAt(6000) << false;
        QTest::newRow("a layer named features")
            << QByteArray(collection(mixed)).replace(R"({"type": "FeatureCollection", )", R"({"type": "FeatureCollection", "name": "features", )") << false;
        QTest::newRow("a null, a text, a number and an array among the rows, and objects that are no features")
            << QByteArray(collection({R"("type": "Feature", "properties": {"x": "a", "mix": "t"})", R"("properties": {"x": "untyped", "mix": 0.1})",
                                      R"("type": "feature", "properties": {"x": "lower"})", R"("type": "Feature", "type": "X", "properties": {"x": "last type X"})",
                                      R"("type": "X", "type": "Feature", "properties": {"x": "last type Feature"})", R"("type": "Fe\u0061ture", "properties": {"x": "b"})"}))
                   .replace("[\n{", "[null, \"s\", 3, [{\"type\": \"Feature\", \"properties\": {\"x\": \"nested\"}}],\n{")
            << true;
        QTest::newRow("an id of a row that is no feature, which GDAL's reader decides nothing by")
            << collection({R"("id": -1, "properties": {"x": "a"})", R"("type": "Feature", "id": 5, "properties": {"x": "b"})", R"("type": "Feature", "id": 7, "properties": {"x": "c"})"})
            << true;
        QTest::newRow("rows in two arrays of features, one named in escapes")
            << QByteArray(collection(mixed)).replace("\n]}", QByteArray(R"(], "\u0066eatures": [{"type": "Feature", "properties": {"x": "b", "mix": 7}, )" + point(2) + "}]}"))
            << true;
        QTest::newRow("features and Features, one named in escapes")
            << QByteArray(collection(mixed)).replace(R"("features": [)", R"("Features": [)").replace("\n]}", QByteArray(R"(], "\u0066eatures": [{"type": "Feature", "properties": {"x": "b", "mix": 7}, )" + point(2) + "}]}"))
            << false;
        QTest::newRow("a key that holds a NUL")
            << QByteArray(collection(mixed)).replace("\n]}", QByteArray(R"(], "features\u0000": [{"type": "Feature", "properties": {"x": "b"}, )" + point(2) + "}]}"))
            << false;
        QTest::newRow("an id among the members of a feature without properties")
            << collection({R"("type": "Feature", "properties": {"x": "a"})", R"("type": "Feature", "id": 3, "x": "b")"}) << false;
        QTest::newRow("the layout of features nested in their properties")
            << collection({R"("type": "Feature", "properties": {"_id": "q", "_rev": "r", "type": "Feature", "properties": {"a": 9, "z": 1}})",
                           R"("type": "Feature", "properties": {"a": 1})"})
            << false;
    }
    void aFeatureReadFromItsBytesIsWhatTheReadKept() {
        QFETCH(QByteArray, json);
        QFETCH(bool, placed);
        QTemporaryDir dir;
        const QString path = dir.filePath("GDBTEMP.gdb");
        QVERIFY(GisHostile::writeFile(path, json));
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Layer& l = r.model()->layers.at(0);
        QVERIFY(l.features() >= (placed ? 2 : 1));
        QVERIFY(l.ranges.isEmpty());   // (every value kept: no feature placed)
        // the same read keeping no values: each feature placed where the scan can tell it
        GisReader past;
        past.setKeptAnswerBytes(0);
        QVERIFY2(past.read(path), qPrintable(past.error()));
        const Gis::Layer& p = past.model()->layers.at(0);
        QCOMPARE(p.features(), l.features());
        QCOMPARE(!p.ranges.isEmpty(), placed);
        if (placed) QCOMPARE(p.rangeFirst, 0u);
        // GDAL's own values of each feature, where the file's texts are UTF-8
        const bool utf8 = QByteArrayView(json).isValidUtf8();
        QList<QList<QPair<QString, QString>>> gdal;
        if (utf8) {
            GDALDataset* ds = GDALDataset::Open(path.toUtf8().constData(), GDAL_OF_VECTOR);
            QVERIFY(ds);
            for (auto& f : *ds->GetLayer(0)) {
                QList<QPair<QString, QString>> fields;
                for (int i = 0; i < f->GetFieldCount(); ++i)
                    fields << qMakePair(QString::fromUtf8(f->GetFieldDefnRef(i)->GetNameRef()),
                                        f->IsFieldSetAndNotNull(i) ? QString::fromUtf8(f->GetFieldAsString(i)) : QString());
                gdal << fields;
            }
            GDALClose(ds);
            QCOMPARE(gdal.size(), l.featureCount);
        }
        GisReader fresh;
        QVERIFY2(fresh.openForAttributes(path), qPrintable(fresh.error()));
        std::int64_t before = 0;
        for (int f = 0; f < l.features(); ++f) {
            QList<QPair<QString, QString>> kept;
            QVERIFY(l.keptFields(f, &kept));
            if (utf8) QCOMPARE(kept, gdal.value(qsizetype(l.place[std::size_t(f)])));
            QVERIFY(!p.keptAnswer(f));
            if (!placed) continue;
            std::int64_t begin = 0, end = 0;
            QVERIFY(p.featureRange(f, &begin, &end));
            QVERIFY(before <= begin && begin < end);
            before = end;
            const GisReader::Attributes a = fresh.attributesInRange(p.source, begin, end, TextCodec::Encoding(p.rangeText), p.rangeSchema);
            QVERIFY2(a.found, qPrintable(QString::number(f)));
            QCOMPARE(a.fields, kept);
            QCOMPARE(past.featureAttributes(0, f), kept);
        }
        // bytes that are no feature of it, or a part of one: no answer
        if (placed) {
            std::int64_t b0 = 0, e0 = 0, b1 = 0, e1 = 0;
            QVERIFY(p.featureRange(0, &b0, &e0) && p.featureRange(1, &b1, &e1));
            QVERIFY(!fresh.attributesInRange(p.source, b0 + 1, e0, TextCodec::Encoding(p.rangeText), p.rangeSchema).found);
            QVERIFY(!fresh.attributesInRange(p.source, b0, e1, TextCodec::Encoding(p.rangeText), p.rangeSchema).found);
            QVERIFY(!fresh.attributesInRange(p.source, 0, json.size() + 10, TextCodec::Encoding(p.rangeText), p.rangeSchema).found);
        }
    }

    // A GeoJSON GDAL's own writer wrote from a GeoPackage whose "id" column is unset on some
    // features (the writer then writes the feature's id alone): each feature read from its bytes
    // has what the read kept of it. The same file in a ZIP: its features' places are within the
    // member, read through it.
    void aFeatureOfAWrittenFileReadFromItsBytes_data() {
        QTest::addColumn<bool>("zipped");
        QTest::newRow("the file") << false;
        QTest::newRow("in a ZIP") << true;
    }
    void aFeatureOfAWrittenFileReadFromItsBytes() {
        QFETCH(bool, zipped);
        QTemporaryDir dir;
        GisMade::LayerSpec spec;
        spec.name = QStringLiteral("parcels");
        spec.fields = {"id", "JIBUN", "AREA"};
        spec.numbers = {0};
        for (int i = 0; i < 30; ++i) spec.rows << QStringList{i % 4 ? QString::number(100 + i) : QString(), QStringLiteral("12-%1").arg(i), QString::number(i * 7)};
        const QString gpkg = GisMade::gpkg(dir.filePath("parcels.gpkg"), {spec});
        QVERIFY(!gpkg.isEmpty());
        QVERIFY(GisMade::runSql(gpkg, {"UPDATE parcels SET id = NULL WHERE id = 0"}));
        const QString json = dir.filePath("parcels.geojson");
        QVERIFY(GisMade::translateFile(json, QStringLiteral("GeoJSON"), gpkg, {"-t_srs", "EPSG:4326"}));
        QString path = json;
        if (zipped) {
            GisHostile::Member m;
            m.name = "parcels.geojson";
            m.head = GisHostile::readFile(json);
            path = GisHostile::writeZip(dir.filePath("parcels.zip"), {m});
            QVERIFY(!path.isEmpty());
        }
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Layer& l = r.model()->layers.at(0);
        QCOMPARE(l.features(), 30);
        // (a read that kept the values of the first ten: the others placed)
        GisReader past;
        past.setKeptAnswerBytes(qint64(l.answerEnd[9]));
        QVERIFY2(past.read(path), qPrintable(past.error()));
        const Gis::Layer& p = past.model()->layers.at(0);
        QCOMPARE(p.rangeFirst, 10u);
        GisReader fresh;
        QVERIFY(fresh.openForAttributes(path));
        for (int f = 29; f >= 0; --f) {   // (backwards: a ZIP's member read again from its beginning)
            QList<QPair<QString, QString>> kept;
            QVERIFY(l.keptFields(f, &kept));
            QCOMPARE(kept.at(1).second, QStringLiteral("12-%1").arg(f));
            std::int64_t begin = 0, end = 0;
            QCOMPARE(p.featureRange(f, &begin, &end), f >= 10);
            QCOMPARE(p.keptAnswer(f), f < 10);
            if (f < 10) continue;
            QVERIFY(end <= QFileInfo(json).size());
            const GisReader::Attributes a = fresh.attributesInRange(p.source, begin, end, TextCodec::Encoding(p.rangeText), p.rangeSchema);
            QVERIFY(a.found);
            QCOMPARE(a.fields, kept);
        }
    }

    // A GeoJSON of ordinary Korean text in a ZIP (14 MB: a deflated member's restart points every
    // 4 MB, none of a stored one's): each feature read from its bytes by a new reader has what the
    // read kept of it, inflated from the point before it, or read where it lies: the first, the one
    // across a point, the first after one, the last. With the point damaged (a byte of its window,
    // its place a bit off, the window of another point), the same, read from the member's start.
    void aFeatureOfAZipReadFromThePointBeforeIt_data() {
        QTest::addColumn<int>("level");   // -1: stored
        QTest::addColumn<bool>("gdal");   // written by GDAL's ZIP writer
        QTest::newRow("deflated by GDAL's ZIP writer") << 6 << true;
        QTest::newRow("deflated by zlib") << 9 << false;
        QTest::newRow("stored") << -1 << false;
    }
    void aFeatureOfAZipReadFromThePointBeforeIt() {
        QFETCH(int, level);
        QFETCH(bool, gdal);
        QTemporaryDir dir;
        const QString json = GisMade::koreanParcelsGeoJson(dir.filePath("remarks.geojson"), 2400, 8, Gis::kMaxValueChars);
        QVERIFY(!json.isEmpty());
        const QString zip = dir.filePath("remarks.zip");
        QCOMPARE(gdal ? GisMade::zipOf(zip, QStringLiteral("remarks.geojson"), json) : GisMade::zlibZipOf(zip, "remarks.geojson", json, level), zip);
        // (read once keeping every value, and once keeping none: every feature placed)
        GisReader all, r;
        QVERIFY2(all.read(zip), qPrintable(all.error()));
        const Gis::Layer& whole = all.model()->layers.at(0);
        QCOMPARE(whole.features(), 2400);
        r.setKeptAnswerBytes(0);
        QVERIFY2(r.read(zip), qPrintable(r.error()));
        const Gis::Layer& l = r.model()->layers.at(0);
        QCOMPARE(l.features(), 2400);
        QCOMPARE(l.rangeFirst, 0u);
        std::vector<std::int64_t> begin(2400), end(2400);
        for (int f = 0; f < 2400; ++f) QVERIFY(l.featureRange(f, &begin[std::size_t(f)], &end[std::size_t(f)]));
        const Gis::RestartPoints& points = l.restarts;
        const std::size_t most = std::size_t(QFileInfo(json).size() / Gis::RestartPoints::kSpan);
        QVERIFY(level < 0 ? points.empty() : points.size() >= 2 && points.size() <= most);
        QVERIFY(points.sound(QFileInfo(json).size(), QFileInfo(zip).size()));
        auto firstAfter = [&](std::uint64_t at) { return int(std::lower_bound(begin.begin(), begin.end(), std::int64_t(at)) - begin.begin()); };
        const std::uint64_t p2 = level < 0 ? 2 * Gis::RestartPoints::kSpan : points.out[1];
        const QList<int> features{0, firstAfter(p2) - 1, firstAfter(p2), 2399};
        QVERIFY(begin[std::size_t(features[1])] < std::int64_t(p2) && end[std::size_t(features[1])] > std::int64_t(p2));   // (across the point)
        GisReader fresh;
        QVERIFY(fresh.openForAttributes(zip));
        for (const int f : features) {
            const std::size_t i = std::size_t(f);
            QList<QPair<QString, QString>> kept;
            QVERIFY(whole.keptFields(f, &kept));
            QCOMPARE(kept.value(0).second, QStringLiteral("lot%1").arg(f));
            Gis::RestartPoint p;
            const bool near = Gis::restartBefore(points, std::uint64_t(begin[i]), &p);
            QCOMPARE(near, level >= 0 && f > 0);
            auto read = [&](const Gis::RestartPoint* from) {
                return fresh.attributesInRange(l.source, begin[i], end[i], TextCodec::Encoding(l.rangeText), l.rangeSchema, from);
            };
            const GisReader::Attributes a = read(near ? &p : nullptr);
            QVERIFY2(a.found, qPrintable(QString::number(f)));
            QCOMPARE(a.fields, kept);
            QCOMPARE(r.featureAttributes(0, f), kept);
            if (!near) continue;
            Gis::RestartPoint damaged = p;
            damaged.window[10] = char(damaged.window[10] ^ 0x40);
            Gis::RestartPoint off = p;
            ++off.inBit;
            Gis::RestartPoint other;
            QVERIFY(Gis::restartBefore(points, p.out == points.out[0] ? points.out.back() : points.out[0], &other));
            other.out = p.out;
            other.inBit = p.inBit;
            for (const Gis::RestartPoint* wrong : {&damaged, &off, &other}) {
                const GisReader::Attributes b = read(wrong);
                QVERIFY(b.found);
                QCOMPARE(b.fields, kept);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestGisReader)
#include "tst_reader.moc"
