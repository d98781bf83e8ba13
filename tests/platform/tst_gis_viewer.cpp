// The GIS viewer as a clerk uses it, on a File Geodatabase written by ogr2ogr: the drawing fitted
// north up with a layer list, the wheel, "+" and a drag changing the view around the right point,
// a click showing the parcel's attributes, a layer switched off, the coordinates and the scale
// bar at the foot; a picture alone, or laid under the drawing at its corners or over the
// drawing's extents; a broken file's message; the outside program for any imported file.
#include "gis_fixtures.h"
#include "platform/gis_viewer.h"
#include "platform/image_loader.h"
#include "platform/launcher.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>

namespace {


bool near(const QColor& a, const QColor& b, int tolerance = 4) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance && std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor& c) { return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

int layerIndex(const GisViewer& v, const QString& name) {
    const auto m = v.model();
    for (std::size_t i = 0; i < m->layers.size(); ++i)
        if (m->layers[i].name == name) return int(i);
    return -1;
}

} // namespace

class TestGisViewer : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;

    QString workCopy(const QString& name) {
        const QString work = gisFixtureCopy(tmp, name);
        if (work.isEmpty()) qFatal("cannot copy %s", qPrintable(name));
        return work;
    }
    QString redPicture(int w = 200, int h = 100) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::red);
        const QString p = tmp.filePath(QStringLiteral("map_%1x%2.png").arg(w).arg(h));
        img.save(p);
        return p;
    }
    QColor pixelAtWorld(GisViewer& v, double x, double y) {
        const QPoint at = v.widgetAt(QPointF(x, y)).toPoint();
        return QColor(v.grab().toImage().pixel(at));
    }

private Q_SLOTS:
    void drawingIsFittedNorthUpWithLayersAndFoot() {
        QWidget host;
        host.resize(640, 520);
        GisViewer v(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QSignalSpy ready(&v, &GisViewer::drawingReady);
        QVERIFY(v.importGdbFile(workCopy("survey_fgdb.zip"), tmp.filePath("survey_25021_12-3.gdb")));
        QCOMPARE(v.content(), GisViewer::Content::Gdb);
        QVERIFY(v.isBusy());   // read off the window thread
        QVERIFY(v.waitForDrawing());
        QCOMPARE(ready.count(), 1);
        QCOMPARE(v.fileName(), QString("survey_25021_12-3.gdb"));

        // The layer list: each layer with its count, all shown.
        QListWidget* list = v.layerList();
        QVERIFY(list->isVisibleTo(&v));
        QStringList items;
        for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
        items.sort();
        QCOMPARE(items, QStringList({"boundary_points (8)", "lines (3)", "parcels (6)"}));

        // Fitted: the whole extent in view, north up (a northern parcel stands higher).
        const QPointF sw = v.widgetAt(QPointF(198700, 453148.5)), ne = v.widgetAt(QPointF(198800, 453260));
        QVERIFY(sw.x() >= 0 && ne.x() <= v.width() && ne.y() >= 0 && sw.y() <= v.height());
        QVERIFY(ne.y() < sw.y());
        // A parcel's light fill inside it, the white ground outside the drawing.
        const int parcels = layerIndex(v, "parcels");
        const QColor fill = pixelAtWorld(v, 198706, 453236);   // inside 12-4, away from its number
        QVERIFY2(near(fill, GisViewer::fillColor(parcels)), qPrintable(describe(fill) + " vs " + describe(GisViewer::fillColor(parcels))));
        QCOMPARE(pixelAtWorld(v, 198830, 453200), QColor(Qt::white));

        // The foot: the cursor's coordinates (X north, Y east) and the reference system; a scale bar.
        QTest::mouseMove(&v, v.widgetAt(QPointF(198750, 453200)).toPoint());
        const QString foot = v.footText();
        const QRegularExpressionMatch xy = QRegularExpression("^X ([0-9,.]+)  Y ([0-9,.]+)   Korea 2000 / Central Belt 2010$").match(foot);
        QVERIFY2(xy.hasMatch(), qPrintable(foot));
        const double pixel = 1.0 / v.scale();
        QVERIFY2(std::abs(xy.captured(1).remove(',').toDouble() - 453200) <= pixel, qPrintable(foot));
        QVERIFY2(std::abs(xy.captured(2).remove(',').toDouble() - 198750) <= pixel, qPrintable(foot));
        QVERIFY2(QRegularExpression("^(1|2|5|10|20|50) m$").match(v.scaleBarText()).hasMatch(), qPrintable(v.scaleBarText()));
    }

    void wheelPlusDragAndDoubleClickChangeTheView() {
        QWidget host;
        host.resize(640, 520);
        GisViewer v(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(v.importGdbFile(workCopy("survey_fgdb.zip")));
        QVERIFY(v.waitForDrawing());
        const double fitted = v.scale();
        const QPointF fittedCenter = v.center();

        // The wheel zooms around the cursor: the ground under it stays under it.
        const QPointF cursor(200, 150);
        const QPointF before = v.worldAt(cursor);
        QWheelEvent wheel(cursor, v.mapToGlobal(cursor), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&v, &wheel);
        QVERIFY(std::abs(v.scale() / fitted - 1.25) < 1e-9);
        const QPointF after = v.worldAt(cursor);
        QVERIFY(std::abs(after.x() - before.x()) < 1e-6 && std::abs(after.y() - before.y()) < 1e-6);
        QVERIFY(v.waitForDrawing());

        // "+" zooms around the middle; "-" back.
        const QPointF middle = v.center();
        QTest::keyClick(&v, Qt::Key_Plus);
        QVERIFY(std::abs(v.scale() / fitted - 1.25 * 1.25) < 1e-9);
        QVERIFY(std::abs(v.center().x() - middle.x()) < 1e-6);
        QTest::keyClick(&v, Qt::Key_Minus);
        QVERIFY(std::abs(v.scale() / fitted - 1.25) < 1e-9);

        // A drag moves the ground with the mouse.
        const QPointF grabbed = v.worldAt(QPointF(300, 300));
        QTest::mousePress(&v, Qt::LeftButton, {}, QPoint(300, 300));
        QTest::mouseMove(&v, QPoint(330, 310));
        QTest::mouseMove(&v, QPoint(360, 320));
        QTest::mouseRelease(&v, Qt::LeftButton, {}, QPoint(360, 320));
        const QPointF dropped = v.worldAt(QPointF(360, 320));
        QVERIFY(std::abs(dropped.x() - grabbed.x()) < 1e-6 && std::abs(dropped.y() - grabbed.y()) < 1e-6);
        QVERIFY(v.attributeText().isEmpty());   // a drag is not a click
        QVERIFY(v.waitForDrawing());

        // A double click fits the drawing again.
        QTest::mouseDClick(&v, Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(v.scale(), fitted);
        QCOMPARE(v.center(), fittedCenter);
    }

    void clickShowsAttributesAndLayersSwitchOff() {
        QWidget host;
        host.resize(640, 520);
        GisViewer v(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(v.importGdbFile(workCopy("survey_fgdb.zip")));
        QVERIFY(v.waitForDrawing());
        // A click inside 12-3 shows its lot number and land category.
        QTest::mouseClick(&v, Qt::LeftButton, {}, v.widgetAt(QPointF(198785, 453170)).toPoint());
        QVERIFY2(v.attributeText().contains("JIBUN : 12-3") && v.attributeText().contains("JIMOK : 답"), qPrintable(v.attributeText()));
        QVERIFY(v.attributePanel()->isVisibleTo(&v));
        QCOMPARE(v.attributePanel()->text(), v.attributeText());
        // A click on a boundary point shows the point, not the parcel under it.
        const int points = layerIndex(v, "boundary_points");
        const auto m = v.model();
        const Gis::Layer& pl = m->layers[points];
        const double* c = pl.coords.points(pl.parts[pl.firstPart[0]]);
        QTest::mouseClick(&v, Qt::LeftButton, {}, (v.widgetAt(QPointF(c[0], c[1])) + QPointF(2, 1)).toPoint());
        QVERIFY2(v.attributeText().startsWith("boundary_points") && v.attributeText().contains("PNO : 1"), qPrintable(v.attributeText()));
        // A click on open ground hides the panel.
        QTest::mouseClick(&v, Qt::LeftButton, {}, v.widgetAt(QPointF(198830, 453200)).toPoint());
        QVERIFY(v.attributeText().isEmpty());
        QVERIFY(!v.attributePanel()->isVisibleTo(&v));

        // The parcels switched off in the list: their fill is gone, and a click finds nothing there.
        const int parcels = layerIndex(v, "parcels");
        QListWidget* list = v.layerList();
        list->item(parcels)->setCheckState(Qt::Unchecked);
        QVERIFY(!v.layerVisible(parcels));
        QVERIFY(v.waitForDrawing());
        QCOMPARE(pixelAtWorld(v, 198706, 453236), QColor(Qt::white));
        QTest::mouseClick(&v, Qt::LeftButton, {}, v.widgetAt(QPointF(198785, 453170)).toPoint());
        QVERIFY(!v.attributeText().contains("JIBUN"));
        list->item(parcels)->setCheckState(Qt::Checked);
        QVERIFY(v.waitForDrawing());
        QVERIFY(near(pixelAtWorld(v, 198706, 453236), GisViewer::fillColor(parcels)));
    }

    void pictureAloneUnderTheDrawingAndCleared() {
        QWidget host;
        host.resize(400, 400);
        GisViewer v(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Alone: fitted into the panel.
        QVERIFY(v.importImageFile(redPicture()));
        QCOMPARE(v.content(), GisViewer::Content::Image);
        QVERIFY(v.waitForDrawing());
        QCOMPARE(v.scale(), 2.0);   // 200 x 100 into 400 x 400
        QImage shot = v.grab().toImage();
        QCOMPARE(QColor(shot.pixel(200, 200)), QColor(Qt::red));
        QCOMPARE(QColor(shot.pixel(200, 20)), QColor(Qt::white));

        // A drawing replaces it; a picture then goes under the drawing, at its corners: here the
        // picture covers the west half of the parcels (198700 .. 198750) and the ground beside them.
        QVERIFY(v.importGdbFile(workCopy("survey_fgdb.zip")));
        QVERIFY(v.waitForDrawing());
        QVERIFY(!v.hasImage());
        const int parcels = layerIndex(v, "parcels");
        const GisViewer::Corners corners{QPointF(198650, 453270), QPointF(198750, 453270), QPointF(198650, 453140), QPointF(198750, 453140)};
        QVERIFY(v.importImageFile(redPicture(), corners));
        QCOMPARE(v.content(), GisViewer::Content::Gdb);
        v.zoomBy(0.5);   // the ground west of the parcels into view
        QVERIFY(v.waitForDrawing());
        QVERIFY(v.hasImage());
        QCOMPARE(pixelAtWorld(v, 198670, 453200), QColor(Qt::red));              // the picture beside the parcels
        const QColor overRed = pixelAtWorld(v, 198706, 453236);                   // 12-4 drawn over the picture
        QVERIFY2(overRed.red() > 200 && overRed.green() < 100 && !near(overRed, QColor(Qt::red), 2), qPrintable(describe(overRed)));
        QVERIFY(near(pixelAtWorld(v, 198785, 453170), GisViewer::fillColor(parcels)));   // 12-3: no picture under it
        const QPointF tl = v.imageToWorld().map(QPointF(0, 0)), br = v.imageToWorld().map(QPointF(200, 100));
        QVERIFY(std::abs(tl.x() - 198650) < 1e-6 && std::abs(tl.y() - 453270) < 1e-6);
        QVERIFY(std::abs(br.x() - 198750) < 1e-6 && std::abs(br.y() - 453140) < 1e-6);

        // Without corners the picture is fitted to the drawing's extents (aspect kept).
        QVERIFY(v.importImageFile(redPicture(100, 100)));
        QVERIFY(v.waitForDrawing());
        const QRectF e = v.model()->extent;
        const QRectF placed = v.imageToWorld().mapRect(QRectF(0, 0, 100, 100));
        QVERIFY(std::abs(placed.width() - std::min(e.width(), e.height())) < 1e-6);
        QVERIFY(std::abs(placed.center().x() - e.center().x()) < 1e-6 && std::abs(placed.center().y() - e.center().y()) < 1e-6);

        // The close clears both.
        v.closeGdbFile();
        QCOMPARE(v.content(), GisViewer::Content::None);
        QVERIFY(!v.hasImage() && !v.model());
        QCOMPARE(QColor(v.grab().toImage().pixel(200, 200)), QColor(Qt::white));
    }

    void brokenFilesSayWhyAndTheProgramStillOpensThem() {
        QWidget host;
        host.resize(500, 300);
        GisViewer v(&host);
        QSignalSpy failed(&v, &GisViewer::importFailed);
        // A file no reader takes: the standard message in the panel, once.
        const QString work = workCopy("random.gdb");
        QVERIFY(v.importGdbFile(work, tmp.filePath("지적측량.gdb")));
        QVERIFY(v.waitForDrawing());
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), ImageLoader::badFileMessage());
        QCOMPARE(v.statusText(), ImageLoader::badFileMessage());
        QCOMPARE(v.content(), GisViewer::Content::None);
        QVERIFY(!v.model());
        QVERIFY(!v.detail().isEmpty());

        // The outside program opens it all the same: refused without a program, else started with
        // the work copy as its one argument.
        QVERIFY(v.openButton()->isVisibleTo(&v));
        QString why;
        QVERIFY(!v.openInProgram(&why));
        QCOMPARE(why, QString("환경설정에서 GDB 뷰어 경로를 지정하십시오!."));
        QList<Launcher::Request> started;
        Launcher::setHook([&](const Launcher::Request& r) { started << r; return true; });
        v.setProgram(QStringLiteral("/bin/sh"));
        QVERIFY(v.openInProgram());
        Launcher::setHook({});
        QCOMPARE(started.size(), 1);
        QCOMPARE(started[0].args, QStringList({QFileInfo(work).absoluteFilePath()}));

        // A missing file is refused at once; a broken picture likewise.
        QVERIFY(!v.importGdbFile(tmp.filePath("missing.gdb"), QString(), &why));
        QCOMPARE(why, ImageLoader::badFileMessage());
        QVERIFY(!v.openInProgram());
        const QString broken = tmp.filePath("broken.jpg");
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
        f.close();
        QVERIFY(!v.importImageFile(broken, &why));
        QCOMPARE(why, ImageLoader::badFileMessage());
        QCOMPARE(v.content(), GisViewer::Content::None);

        // A new import while a read is under way: only the last file is shown.
        QVERIFY(v.importGdbFile(workCopy("survey.gpkg")));
        QVERIFY(v.importGdbFile(workCopy("survey_fgdb.zip")));
        QVERIFY(v.waitForDrawing());
        QCOMPARE(v.model()->driver, QString("OpenFileGDB"));
    }
};

QTEST_MAIN(TestGisViewer)
#include "tst_gis_viewer.moc"
