// The GDB survey-file reader on files written by other programs (tests/fixtures/gis: made with
// ogr2ogr by make_fixtures.sh, and a File Geodatabase written by ESRI's own library): every
// layer with its type, count, fields and reference system; Korean text in every format; holes,
// multi-parts and curves; Z and M dropped; the broken files refused with a reason, never a crash.
#include "gis_fixtures.h"
#include "platform/gis_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cpl_conv.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cmath>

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
        // gisFixtureCopy returns an empty path when the copy fails; qFatal then ends the whole run
        // instead of failing one check, because no test here has anything to read without its
        // fixture.
        const QString work = gisFixtureCopy(tmp, name);
        if (work.isEmpty()) qFatal("cannot copy %s", qPrintable(name));
        return work;
    }

private Q_SLOTS:
    // Registers every GDAL driver once before the first test; GisReader and the OpenFileGDB lookup
    // in the large-layer test both depend on that registration.
    void initTestCase() { GDALAllRegister(); }

    // One row per survey format. layerNames and counts pair up by index, and parcelLayer names the
    // layer that gets the detailed checks on fields, labels, text and extent.
    void surveyFilesOfEveryFormat_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QStringList>("layerNames");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QString>("parcelLayer");
        // The File Geodatabase row expects three layers, so its counts list has three entries in
        // the same order as the names.
        QTest::newRow("zipped File Geodatabase") << "survey_fgdb.zip" << "OpenFileGDB"
                                                 << QStringList{"parcels", "boundary_points", "lines"} << QList<int>{6, 8, 3} << "parcels";
        QTest::newRow("GeoPackage") << "survey.gpkg" << "GPKG" << QStringList{"parcels", "curves", "points3d"} << QList<int>{6, 4, 3}
                                    << "parcels";
        QTest::newRow("zipped Shapefile with .cpg") << "korean_shp_cpg.zip" << "ESRI Shapefile" << QStringList{"parcels"} << QList<int>{6}
                                                    << "parcels";
        QTest::newRow("zipped Shapefile, windows-949 without .cpg")
            << "korean_shp_nocpg.zip" << "ESRI Shapefile" << QStringList{"parcels"} << QList<int>{6} << "parcels";
    }
    // Runs once per row of the table above, so every format must yield the same parcels, labels,
    // Korean text, extent and reference system.
    void surveyFilesOfEveryFormat() {
        QFETCH(QString, file);
        QFETCH(QString, driver);
        QFETCH(QStringList, layerNames);
        QFETCH(QList<int>, counts);
        QFETCH(QString, parcelLayer);
        GisReader r;
        // QVERIFY2 prints the reader's own error message when read fails, so a refused fixture
        // shows its reason in the test log.
        QVERIFY2(r.read(asWorkCopy(file)), qPrintable(r.error()));
        const Gis::Model& m = *r.model();
        QCOMPARE(m.driver, driver);
        QCOMPARE(m.srsName, QString("Korea 2000 / Central Belt 2010"));
        QVERIFY(!m.geographic);
        // Comparing the total count first means the name lookups below also prove that no extra
        // layer was read.
        QCOMPARE(int(m.layers.size()), layerNames.size());
        for (int i = 0; i < layerNames.size(); ++i) {
            const Gis::Layer* l = layerNamed(m, layerNames[i]);
            QVERIFY2(l, qPrintable(layerNames[i]));
            QCOMPARE(int(l->featureCount), counts[i]);
            QCOMPARE(l->srsName, QString("Korea 2000 / Central Belt 2010"));
        }
        const Gis::Layer* parcels = layerNamed(m, parcelLayer);
        QVERIFY(parcels);
        // featureCount is the number of rows the layer holds, and features() is the number read
        // into drawable form. Every parcel has a geometry, so both are 6 here.
        QCOMPARE(parcels->featureCount, 6);
        QCOMPARE(parcels->features(), 6);
        QCOMPARE(parcels->fields, QStringList({"JIBUN", "JIMOK"}));
        // Field 0 (JIBUN) is the one chosen for labels; the next line checks that labels come out
        // in file order.
        QCOMPARE(parcels->labelField, 0);
        QCOMPARE(labels(*parcels), QStringList({"12", "12-1", "12-3", "12-4", "12-5", "13"}));
        // Korean text read right, in UTF-8 or windows-949, with or without the Shapefile's .cpg.
        const auto attrs = r.attributes(int(parcels - m.layers.data()), parcels->fid[2]);
        QCOMPARE(attrs.size(), 2);
        QCOMPARE(attrs[0], qMakePair(QString("JIBUN"), QString("12-3")));
        QCOMPARE(attrs[1], qMakePair(QString("JIMOK"), QString("답")));
        // Parcels 12 .. 13 lie between these lines (12-1 dips to 453148.5).
        QVERIFY(std::abs(parcels->extent.left() - 198700) < 1e-3 && std::abs(parcels->extent.right() - 198800) < 1e-3);
        // In the QRectF, top() is the smaller northing and bottom() the larger, because y holds
        // northing. So 453148.5 is the southernmost vertex and 453260 the northernmost.
        QVERIFY(std::abs(parcels->extent.top() - 453148.5) < 1e-3 && std::abs(parcels->extent.bottom() - 453260) < 1e-3);
        // 32 vertices in total across the six parcels, with none thrown away in the whole model.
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
        // geometryType holds the layer's declared type as readable text, and the next line checks
        // that feature 0 really produced a Line part.
        QCOMPARE(lines->geometryType, QString("Multi Line String"));
        QVERIFY(lines->hasShape(0, Gis::Shape::Line));
        // A point's X and Y fields (north, east) are where its geometry stands (east, north).
        const auto a = r.attributes(int(points - m.layers.data()), points->fid[0]);
        QCOMPARE(a.size(), 3);
        // firstPart[0] indexes the first part of feature 0; coords.points returns that part's
        // coordinates as x, y pairs, so c[0] is east and c[1] is north.
        const Gis::Part& p = points->parts[points->firstPart[0]];
        const double* c = points->coords.points(p);
        QVERIFY(std::abs(a[1].second.toDouble() - c[1]) < 0.01);
        QVERIFY(std::abs(a[2].second.toDouble() - c[0]) < 0.01);
    }

    void holesMultiPartsAndNameOfNoConsequence() {
        // Both files hold the same GeoJSON. The second one carries a .gdb name, so a driver of
        // "GeoJSON" for both shows the driver is picked from the bytes, not the extension.
        for (const char* name : {"holes.geojson", "holes_geojson.gdb"}) {
            GisReader r;
            QVERIFY2(r.read(asWorkCopy(name)), qPrintable(r.error()));
            const Gis::Model& m = *r.model();
            QCOMPARE(m.driver, QString("GeoJSON"));
            const Gis::Layer& l = m.layers.at(0);
            QCOMPARE(labels(l), QStringList({"21", "22"}));
            QCOMPARE(rings(l, 0), 2);   // the courtyard
            QCOMPARE(rings(l, 1), 2);   // two separate pieces
            // One visibility flag per layer; a single true makes layer 0 hittable.
            const std::vector<bool> all{true};
            // Inside the courtyard is not inside parcel 21; beside it is.
            QCOMPARE(Gis::hitTest(m, all, QPointF(198330, 453530), 0.1).feature, -1);
            QCOMPARE(Gis::hitTest(m, all, QPointF(198310, 453510), 0.1).feature, 0);
            // Both pieces of 22, and not the gap between them.
            QCOMPARE(Gis::hitTest(m, all, QPointF(198390, 453510), 0.1).feature, 1);
            QCOMPARE(Gis::hitTest(m, all, QPointF(198430, 453510), 0.1).feature, 1);
            // x 198405 lies between the pieces at 198390 and 198430, so a hit there would mean the
            // two parts were joined.
            QCOMPARE(Gis::hitTest(m, all, QPointF(198405, 453510), 0.1).feature, -1);
            // The lot number of a parcel with a hole stands inside it, not in the courtyard; that of
            // a parcel in two pieces in the larger one, which the file gives second.
            QPointF at;
            // labelPoint writes the position into at and reports success. A hit test with zero
            // tolerance then shows the point lies strictly inside the polygon and outside its
            // hole.
            QVERIFY(Gis::labelPoint(l, 0, &at));
            QCOMPARE(Gis::hitTest(m, all, at, 0.0).feature, 0);
            QVERIFY(Gis::labelPoint(l, 1, &at));
            // The box covers the second, larger piece. On failure the message prints the point to
            // one decimal.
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
        // Curves are turned into lines rather than skipped, so nothing in the GeoPackage is
        // counted as skipped.
        QCOMPARE(m.skippedGeometries, 0);
        QVERIFY(curves->hasShape(0, Gis::Shape::Ring));   // the curved flower bed
        QVERIFY(curves->hasShape(1, Gis::Shape::Line));   // the curved road
        // curve types holding straight pieces only: the store (a multi-surface) and a boundary line
        QVERIFY(curves->hasShape(2, Gis::Shape::Ring));
        // Five vertices are a closed ring of four sides with the first point repeated, which shows
        // straight pieces inside a curve type are kept as they are, not split up.
        QCOMPARE(curves->parts[curves->firstPart[2]].count(), 5u);
        QVERIFY(curves->hasShape(3, Gis::Shape::Line));
        QCOMPARE(curves->parts[curves->firstPart[3]].count(), 3u);
        QCOMPARE(curves->label(2), QString("창고"));
        // The arc of the road is followed through its top (453280), past its control point (453278),
        // in many short pieces.
        QVERIFY2(std::abs(curves->extent.bottom() - 453280) < 0.05, qPrintable(QString::number(curves->extent.bottom(), 'f', 3)));
        // More than ten vertices in the road's part confirms the arc was split into many short
        // straight pieces.
        QVERIFY(curves->parts[curves->firstPart[1]].count() > 10);
        QCOMPARE(z->features(), 3);
        // The first 3D point keeps only x and y as stored, with one vertex per part; Z and M leave
        // no trace in the coordinates.
        const double* c = z->coords.points(z->parts[z->firstPart[0]]);
        QCOMPARE(c[0], 198700.0);
        QCOMPARE(c[1], 453150.0);
        QCOMPARE(z->parts[z->firstPart[0]].count(), 1u);
    }

    void fileWrittenByAnotherProgramsLibrary() {
        GisReader r;
        // A File Geodatabase written by ESRI's own library with 37 layers of many kinds, read
        // through the OpenFileGDB driver.
        QVERIFY2(r.read(asWorkCopy("public/testopenfilegdb.gdb.zip")), qPrintable(r.error()));
        const Gis::Model& m = *r.model();
        QCOMPARE(m.driver, QString("OpenFileGDB"));
        QCOMPARE(int(m.layers.size()), 37);
        const Gis::Layer* point = layerNamed(m, "point");
        const Gis::Layer* multipatch = layerNamed(m, "multipatch");
        const Gis::Layer* none = layerNamed(m, "none");
        const Gis::Layer* empty = layerNamed(m, "empty_polygon");
        QVERIFY(point && multipatch && none && empty);
        QCOMPARE(point->featureCount, 5);
        QCOMPARE(point->srsName, QString("WGS 84"));
        // Rows with no geometry still count in featureCount but give no drawable features, so
        // features() and featureCount can differ.
        QCOMPARE(none->features(), 0);   // rows without geometry: counted, nothing drawn
        QCOMPARE(none->featureCount, 6);
        QCOMPARE(empty->features(), 0);
        QVERIFY(multipatch->features() > 0);   // surfaces drawn as their polygons
        // Some geometries in this file are not drawn and are counted as skipped, yet the read
        // still succeeds.
        QVERIFY(m.skippedGeometries > 0);
    }

    void emptyLayerIsShownWithNothingToDraw() {
        GisReader r;
        QVERIFY2(r.read(asWorkCopy("empty_layer.gpkg")), qPrintable(r.error()));
        const Gis::Model& m = *r.model();
        QCOMPARE(int(m.layers.size()), 1);
        QCOMPARE(m.layers[0].featureCount, 0);
        QCOMPARE(m.layers[0].fields, QStringList({"JIBUN", "JIMOK"}));
        // vertices is the total across the whole model; an empty layer adds none.
        QCOMPARE(m.vertices, 0);
    }

    // Two rows use marker values, handled in the test body: "" means a zero-byte file made on the
    // spot, and "-" means a path that was never created.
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
            // The QFile closes when it leaves this block, leaving an empty file at the path.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else path = asWorkCopy(file);
        GisReader r;
        // A refused read must leave an error text, no model, and an empty attribute list even for
        // an arbitrary layer 0 and fid 1.
        QVERIFY(!r.read(path));
        QVERIFY(!r.error().isEmpty());
        QVERIFY(!r.model());
        QVERIFY(r.attributes(0, 1).isEmpty());
        // The same reader reads a sound file after a broken one.
        QVERIFY2(r.read(asWorkCopy("survey_fgdb.zip")), qPrintable(r.error()));
        QCOMPARE(int(r.model()->layers.size()), 3);
    }

    void absurdCoordinatesAreSkippedAndCounted() {
        const QString path = tmp.filePath("absurd.geojson");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Five features: a line with one absurd vertex, a point far out, a ring with one absurd
        // vertex, a null geometry, and a sound point.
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
        // featureCount keeps all five rows, including those dropped from drawing.
        QCOMPARE(l.featureCount, 5);
        // Only lot 1 (which keeps two vertices) and lot 5 remain drawable; 2, 3 and 4 have nothing
        // left to draw.
        QCOMPARE(labels(l), QStringList({"1", "5"}));
        QCOMPARE(m.skippedVertices, 5);   // 1e300 of the line, the point, -1e200 and the two points left of the ring
        QCOMPARE(m.skippedGeometries, 5); // the point and the ring (as a part and as a feature), the null
        // The extent's right edge stays under 198711 (the line's largest sound x is 198710), so
        // skipped values never widen the extent.
        QVERIFY(m.extent.right() < 198711);
    }

    void cancelStopsTheRead() {
        // The flag is already set when read starts, so the read must stop, return false and leave
        // no model.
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
        // The File Geodatabase is written with GDAL's own OpenFileGDB driver, so the test controls
        // how many rows exist and which are deleted.
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("OpenFileGDB");
        QVERIFY(driver);
        GDALDataset* ds = driver->Create(folder.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr);
        QVERIFY(ds);
        OGRLayer* layer = ds->CreateLayer("points", nullptr, wkbPoint, nullptr);
        QVERIFY(layer);
        OGRFieldDefn field("PNO", OFTString);
        QCOMPARE(layer->CreateField(&field), OGRERR_NONE);
        // Ninety thousand points on a grid of 300 per row. For example, i = 301 gives x 198001 and
        // y 453001.
        const int n = 90000;
        // All inserts go into one transaction; each feature is a one-vertex point whose PNO holds
        // its number as text.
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
            // Deletes every 997th row, rows 20001–32000, rows 44001–46000 and the last 500
            // (89501–90000). DeleteFeature(i) relies on ids running 1..n in insert order. kept
            // holds the survivors' numbers in order.
            const bool gone = deleteRows && (i % 997 == 0 || (i > 20000 && i <= 32000) || (i > 44000 && i <= 46000) || i > n - 500);
            if (gone) QCOMPARE(layer->DeleteFeature(i), OGRERR_NONE);
            else kept << QString::number(i);
        }
        // The dataset is closed before its files are copied into the ZIP, so the copied files are
        // the ones on disk after the close.
        GDALClose(ds);
        // Into a ZIP as a survey file comes.
        const QString zip = work.filePath("big.zip");
        // Each file of the folder goes into the archive under a big.gdb/ prefix, the way a zipped
        // geodatabase arrives.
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
        // Deleted rows are not counted, so featureCount must equal the number of survivors.
        QCOMPARE(l.featureCount, kept.size());
        QCOMPARE(labels(l), kept);
        // Strictly rising ids mean no feature came twice and the ranges were joined in order.
        for (int f = 1; f < l.features(); ++f) QVERIFY(l.fid[f] > l.fid[f - 1]);
        // One vertex per point, so the model's vertex count equals the number of features.
        QCOMPARE(r.model()->vertices, kept.size());
        const int last = l.features() - 1;
        const double* c = l.coords.points(l.parts[l.firstPart[last]]);
        // With deletions the last survivor is 89500 (not a multiple of 997), giving x 198100 and y
        // 453298; without them it is 90000, giving 198000 and 453300.
        const int id = kept.last().toInt();
        QCOMPARE(c[0], 198000.0 + id % 300);
        QCOMPARE(c[1], 453000.0 + id / 300);
        // Looks up by fid. value(0) yields an empty pair when the list is empty, so a missing row
        // fails the comparison.
        QCOMPARE(r.attributes(0, l.fid[last]).value(0).second, kept.last());
    }

    void largeZipWithEverythingReadInOnePass() {
        // A layer of many features, to see the coordinate store span blocks without moving them.
        const QString path = tmp.filePath("many.geojson");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"type":"FeatureCollection","features":[)");
        // 30000 squares, 200 per row on a 5-unit grid, each 4 units wide, so 150 rows reach up to
        // northing 453745.
        const int n = 30000;
        for (int i = 0; i < n; ++i) {
            const double x = 198000 + (i % 200) * 5, y = 453000 + (i / 200) * 5;
            // Only the first feature has no leading comma, which keeps the JSON array valid.
            f.write(QStringLiteral(R"(%1{"type":"Feature","properties":{"JIBUN":"%2"},"geometry":{"type":"Polygon","coordinates":[[[%3,%4],[%5,%4],[%5,%6],[%3,%6],[%3,%4]]]}})")
                        .arg(i ? "," : "").arg(i).arg(x).arg(y).arg(x + 4).arg(y + 4).toUtf8());
        }
        f.write("]}");
        f.close();
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Model& m = *r.model();
        QCOMPARE(m.layers[0].features(), n);
        // Each square is a closed ring of five vertices.
        QCOMPARE(m.vertices, 5 * n);
        // Each vertex takes 16 bytes (two doubles): at least 2,400,000 bytes, and less than that
        // plus two blocks of kBlockPoints points of slack.
        QVERIFY(m.layers[0].coords.bytes() >= 16 * 5 * n);
        QVERIFY(m.layers[0].coords.bytes() < 16 * 5 * n + 16 * 2 * Gis::CoordinateStore::kBlockPoints);
        const Gis::Layer& l = m.layers[0];
        const int last = n - 1;
        const double* c = l.coords.points(l.parts[l.firstPart[last]]);
        QCOMPARE(c[0], 198000.0 + (last % 200) * 5);
        QCOMPARE(c[1], 453000.0 + (last / 200) * 5);
        QCOMPARE(l.label(last), QString::number(last));
        // The centre of the last square, tested with zero tolerance, must hit that same feature,
        // reached through the coordinate store's final block.
        QCOMPARE(Gis::hitTest(m, {true}, QPointF(c[0] + 2, c[1] + 2), 0).feature, last);
    }
};

// Runs the tests without a GUI application object, since no widgets are involved.
QTEST_GUILESS_MAIN(TestGisReader)
#include "tst_gis_reader.moc"
