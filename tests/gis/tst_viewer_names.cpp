// The GIS viewer naming what it draws as it is, through the reader process as a clerk's file
// comes: a loose GeoJSON's layer under its own name (also when that is "gdbtemp", the work copy's
// name or the number of the descriptor the reader reads the file through) or, without one (or with
// an empty one), under the name of the file the clerk chose, alike in the layer list, the attribute box and the note
// over the foot; a system without a name in the program's words; a layer placed without a datum
// shift named over the foot, and the drawing in the system of a layer whose datum is known; a
// GeoPackage of any application_id drawn; a click on a feature whose fields past those shown
// would take the reader longer than a click may is answered all the same (they are never read).
#include "gis_fixtures.h"
#include "gis_hostile.h"
#include "gis_made.h"
#include "gis/gis_viewer.h"

#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The viewer in a panel of a desk's size.
struct Panel {
    QWidget host;
    GisViewer v{&host};
    Panel() { host.resize(640, 520); }
    // The file handed over (shown as `shownAs`) and drawn; false, with why, when it is not.
    bool draw(const QString& path, const QString& shownAs = QString()) {
        const bool drawn = v.importGdbFile(path, shownAs) && v.waitForDrawing() && v.statusText().isEmpty();
        if (!drawn) qWarning("not drawn: %s", qPrintable(v.detail()));
        return drawn;
    }
};

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A point of Korea 2000 / Central Belt 2010 in Korea 2000 / West Belt 2010's coordinates.
QPointF westBelt(const QPointF& central) {
    OGRSpatialReference from, to;
    from.importFromEPSG(5186);
    to.importFromEPSG(5185);
    from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    to.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    const std::unique_ptr<OGRCoordinateTransformation> ct(OGRCreateCoordinateTransformation(&from, &to));
    double x = central.x(), y = central.y();
    return ct && ct->Transform(1, &x, &y) ? QPointF(x, y) : QPointF();
}

} // namespace

class TestGisViewerNames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A loose GeoJSON handed over through the work copy: its layer named alike in the list, the
    // box and the note over the foot — by its own name whatever that is, else by the chosen file's.
    void aLayerIsNamedAlikeInTheListTheBoxAndTheNote_data() {
        QTest::addColumn<QString>("own");    // the collection's "name" (null: none)
        QTest::addColumn<QString>("work");   // the work copy it is handed over as
        QTest::addColumn<QString>("shown");
        QTest::newRow("no name of its own") << QString() << "GDBTEMP.gdb" << "grid";
        QTest::newRow("no name of its own, in a second program's work copy") << QString() << "GDBTEMP-2.gdb" << "grid";
        QTest::newRow("a name that is empty") << QString("") << "GDBTEMP.gdb" << "grid";
        QTest::newRow("named gdbtemp") << "gdbtemp" << "GDBTEMP.gdb" << "gdbtemp";
        QTest::newRow("named as the second program's work copy") << "GDBTEMP-2" << "GDBTEMP-2.gdb" << "GDBTEMP-2";
        // (the reader reads the file through a descriptor of one of these numbers)
        for (int n = 3; n <= 9; ++n) QTest::addRow("named %d", n) << QString::number(n) << "GDBTEMP.gdb" << QString::number(n);
    }
    void aLayerIsNamedAlikeInTheListTheBoxAndTheNote() {
        QFETCH(QString, own);
        QFETCH(QString, work);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(work), GisMade::gridlessParcelsGeoJson(own)));
        Panel panel;
        GisViewer& v = panel.v;
        panel.host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel.host));
        QVERIFY(panel.draw(dir.filePath(work), dir.filePath("grid.geojson")));
        QCOMPARE(v.layerList()->count(), 1);
        QCOMPARE(v.layerList()->item(0)->text(), shown + " (6)");
        QCOMPARE(v.leftOutText(), "좌표계의 격자 파일 없이 그린 레이어 1개: " + shown);
        QTest::mouseClick(&v, Qt::LeftButton, {}, v.widgetAt(QPointF(127.0005, 37.5005)).toPoint());
        QVERIFY(v.waitForDrawing());
        QCOMPARE(v.attributeText(), shown + " #0\nJIBUN : 1");
        // (the system, defined by a PROJ string, has no name of its own)
        QVERIFY2(v.footText().endsWith("이름 없는 좌표계") && !v.footText().contains("unknown"), qPrintable(v.footText()));
    }

    // Points in a system whose datum PROJ knows no shift for, beside parcels in Korea 2000: placed
    // hundreds of metres off by an operation without the shift, and named for it over the foot.
    void aLayerPlacedWithoutADatumShiftIsNamedOverTheFoot() {
        QTemporaryDir dir;
        const QString path = dir.filePath("old_points.gpkg");
        QVERIFY(!GisMade::pointsBesideParcelsGpkg(path, GisMade::kBesselWithoutShift).isEmpty());
        Panel panel;
        GisViewer& v = panel.v;
        QVERIFY(panel.draw(path));
        QCOMPARE(v.layerList()->count(), 2);
        QCOMPARE(v.leftOutText(), QString("측지계 변환 없이 그린 레이어 1개: points"));
        QVERIFY(v.footText().endsWith("Korea 2000 / Central Belt 2010"));
    }

    // What the viewer shows of a file's systems, through the confined reader as a clerk's file
    // comes: a whole system named "" named in the program's words over the foot, its points drawn
    // where they lie (beside parcels in Korea 2000, on the parcels' corners, not 178 km east of
    // them); a ZIP whose Bessel set lost its datum shift drawn in Korea 2000 whichever set comes
    // first, the Bessel set named over the foot and the parcels where they lie; a GeoPackage whose
    // application_id is 0 drawn and answering a click, loose and in a ZIP.
    void whatIsShownOfAFilesSystems_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("system");   // what the foot ends with
        QTest::addColumn<QString>("note");     // over the foot
        QTest::addColumn<QPointF>("click");    // where a clerk clicks, in the drawing's system
        QTest::addColumn<QString>("answer");   // the first two lines of the box
        const QString nameless = QStringLiteral("이름 없는 좌표계"), korea = QStringLiteral("Korea 2000 / Central Belt 2010");
        const QPointF corner(198700, 453150), parcel(198785, 453170), west = westBelt(corner);
        QTest::newRow("GeoPackage, a system named \"\" alone") << "nameless gpkg" << nameless << "" << west << "points #1\nPNO : 1";
        QTest::newRow("GeoPackage, a system named \"\" beside Korea 2000") << "nameless gpkg beside" << korea << "" << corner << "points #1\nPNO : 1";
        QTest::newRow("GeoJSON, a system named \"\"") << "nameless geojson" << nameless << "" << west << "points #0\nPNO : 1";
        const QString bessel = QStringLiteral("측지계 변환 없이 그린 레이어 1개: bessel");
        QTest::newRow("ZIP, a Bessel set without its shift first") << "bessel first" << korea << bessel << parcel << "parcels #2\nJIBUN : 12-3";
        QTest::newRow("ZIP, a Bessel set without its shift last") << "bessel last" << korea << bessel << parcel << "parcels #2\nJIBUN : 12-3";
        QTest::newRow("GeoPackage, application_id 0") << "gpkg 0" << korea << "" << parcel << "parcels #3\nJIBUN : 12-3";
        QTest::newRow("GeoPackage, application_id 0, in a ZIP") << "gpkg 0 zip" << korea << "" << parcel << "parcels #3\nJIBUN : 12-3";
    }
    void whatIsShownOfAFilesSystems() {
        QFETCH(QString, kind);
        QFETCH(QString, system);
        QFETCH(QString, note);
        QFETCH(QPointF, click);
        QFETCH(QString, answer);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("GDBTEMP.gdb"));
        if (kind.startsWith("nameless")) {
            const bool geojson = kind.endsWith("geojson");
            if (!geojson) path = dir.filePath(QStringLiteral("made.gpkg"));
            QVERIFY(!GisMade::namelessSystemFile(path, geojson ? "geojson" : "gpkg", kind.endsWith("beside")).isEmpty());
        } else if (kind.startsWith("bessel")) {
            QVERIFY(!GisMade::besselBesideParcelsZip(path, kind == "bessel first").isEmpty());
        } else {
            const QString gpkg = dir.filePath(QStringLiteral("survey.gpkg"));
            QVERIFY(QFile::copy(gisFixture("survey.gpkg"), gpkg));
            QVERIFY(QFile::setPermissions(gpkg, QFile::ReadOwner | QFile::WriteOwner));
            QVERIFY(GisMade::setHeaderIds(gpkg, 0, 0));
            if (kind.endsWith("zip")) {
                GisHostile::Member m;
                m.name = "survey.gpkg";
                m.head = GisHostile::readFile(gpkg);
                QVERIFY(!GisHostile::writeZip(path, {m}).isEmpty());
            } else {
                QVERIFY(QFile::rename(gpkg, path));
            }
        }
        Panel panel;
        GisViewer& v = panel.v;
        panel.host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel.host));
        QVERIFY(panel.draw(path, dir.filePath(QStringLiteral("survey.zip"))));
        QVERIFY2(v.footText().endsWith(system), qPrintable(v.footText()));
        QCOMPARE(v.leftOutText(), note);
        QTest::mouseClick(&v, Qt::LeftButton, {}, v.widgetAt(click).toPoint());
        QVERIFY(v.waitForDrawing());
        QCOMPARE(v.attributeText().section('\n', 0, 1), answer);
    }

    // A view of a GeoPackage whose 61st field takes seconds to compute (a count to 50 million):
    // a click shows the first 60 fields and counts the other, as soon as the reader answers,
    // because a field past those shown is never read.
    void aClickNeverWaitsForTheFieldsPastThoseShown() {
        QByteArray select = "SELECT p.fid AS fid, p.geom AS geom";
        for (int i = 1; i <= Gis::kMaxAttributeFields; ++i) select += ", 'v" + QByteArray::number(i) + "' AS f" + QByteArray::number(i);
        select += ", (WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 50000000) SELECT count(*) FROM c) AS slow";
        select += " FROM parcels p";
        QTemporaryDir dir;
        const QString path = GisHostile::gpkgWithView(dir.filePath("wide_view.gpkg"), "wide", select);
        QVERIFY(!path.isEmpty());
        Panel panel;
        GisViewer& v = panel.v;
        QVERIFY(panel.draw(path));
        const int wide = v.layerList()->row(v.layerList()->findItems("wide (2)", Qt::MatchExactly).value(0));
        QVERIFY(wide >= 0);
        v.setLayerVisible(1 - wide, false);   // (the view's parcels lie on the table's)
        QTest::mouseClick(&v, Qt::LeftButton, {}, v.widgetAt(QPointF(198720, 453170)).toPoint());
        QVERIFY(v.waitForDrawing());
        const QStringList lines = v.attributeText().split('\n');
        QCOMPARE(lines.value(0), QString("wide #1"));
        QCOMPARE(lines.value(1), QString("f1 : v1"));
        QCOMPARE(lines.value(Gis::kMaxAttributeFields), QString("f60 : v60"));
        QCOMPARE(lines.value(Gis::kMaxAttributeFields + 1), QString("외 1개 항목"));
    }

    // Features of a GeoJSON of 20,000 fields: GDAL's reader finds each of a feature's fields by its
    // name (seconds a feature), and the first feature asked for by its id it finds by reading them
    // all; a click on each still shows its first fields, from what the read kept of them.
    void aClickOnAFeatureOfThousandsOfFieldsIsAnswered() {
        constexpr int kFeatures = 4, kFields = 20000;
        QByteArray json = R"({"type": "FeatureCollection", "features": [)";
        for (int k = 0; k < kFeatures; ++k) {
            json += k ? ", " : "";
            json += R"({"type": "Feature", "properties": {)";
            for (int i = 0; i < kFields; ++i)
                json += QStringLiteral(R"(%1"f%2": "v%3_%2")").arg(i ? ", " : "").arg(i, 5, 10, QLatin1Char('0')).arg(k).toUtf8();
            json += R"(}, "geometry": {"type": "Point", "coordinates": [)" + QByteArray::number(200000 + 100 * k) + ", 500000]}}";
        }
        json += "]}";
        QTemporaryDir dir;
        const QString path = dir.filePath("wide.geojson");
        QVERIFY(writeFile(path, json));
        Panel panel;
        GisViewer& v = panel.v;
        QVERIFY(panel.draw(path));
        for (const int k : {kFeatures - 1, 0, 1}) {
            QTest::mouseClick(&v, Qt::LeftButton, {}, v.widgetAt(QPointF(200000 + 100 * k, 500000)).toPoint());
            QVERIFY(v.waitForDrawing());
            const QStringList lines = v.attributeText().split('\n');
            QCOMPARE(lines.value(1), QStringLiteral("f00000 : v%1_00000").arg(k));
            QCOMPARE(lines.value(Gis::kMaxAttributeFields), QStringLiteral("f00059 : v%1_00059").arg(k));
            QCOMPARE(lines.value(Gis::kMaxAttributeFields + 1), QString("외 19,940개 항목"));
        }
    }
};

QTEST_MAIN(TestGisViewerNames)
#include "tst_viewer_names.moc"
