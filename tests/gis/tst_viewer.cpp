// The GIS viewer as a clerk uses it, on a File Geodatabase written by ogr2ogr: the drawing fitted
// north up with a layer list, the wheel, "+" and a drag changing the view around the right point,
// a click showing the parcel's attributes, a layer switched off, the coordinates and the scale
// bar at the foot; a picture alone, or laid under the drawing at its corners or over the
// drawing's extents; a broken file's message; the outside program for a file drawn.
#include "gis_fixtures.h"
#include "gis_long.h"
#include "gis_made.h"
#include "gis_reader_waits.h"
#include "test_support.h"
#include "work_copy_peer.h"
#include "gis/gis_viewer.h"
#include "platform/image_loader.h"
#include "gis/gis_reader.h"
#include "gis/gis_read_process.h"
#include "platform/app_paths.h"
#include "platform/launcher.h"
#include "gis/work_copy.h"

#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>
#include <gdal_priv.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QMap>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QThread>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>
#include <csignal>
#include <cstdio>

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

// A world rectangle (x east, y north) on the panel.
QRectF widgetBox(const GisViewer& v, const QRectF& world) {
    return QRectF(v.widgetAt(QPointF(world.left(), world.bottom())), v.widgetAt(QPointF(world.right(), world.top()))).normalized();
}

QString describe(const QRectF& r) { return QStringLiteral("(%1, %2) %3 x %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

// A GeoJSON FeatureCollection (WGS 84, GeoJSON's own system) of the given features.
QString writeGeoJson(const QTemporaryDir& dir, const QString& name, const QStringList& features) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
    f.write(QStringLiteral(R"({"type": "FeatureCollection", "features": [%1]})").arg(features.join(QStringLiteral(",\n"))).toUtf8());
    return path;
}

QString square(const QString& lot, double west, double south, double side) {
    const QString ring = QStringLiteral("[[%1, %2], [%3, %2], [%3, %4], [%1, %4], [%1, %2]]")
                             .arg(west, 0, 'f', 7).arg(south, 0, 'f', 7).arg(west + side, 0, 'f', 7).arg(south + side, 0, 'f', 7);
    return QStringLiteral(R"({"type": "Feature", "properties": {"JIBUN": "%1"}, "geometry": {"type": "Polygon", "coordinates": [%2]}})").arg(lot, ring);
}

// Six parcels 0.001 degrees across in a 3 x 2 block from 127.000 E, 37.500 N.
QStringList degreeParcels() {
    QStringList parcels;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            parcels << square(QStringLiteral("%1-%2").arg(row + 1).arg(col + 1), 127.0 + 0.001 * col, 37.5 + 0.001 * row, 0.001);
    return parcels;
}

// ---- pictures of a drawing as it stands ------------------------------------------------------------

// The survey sheet of the picture tests: a block of parcels whose neighbours share jittered
// corners (one with a hole, one in two pieces, a thin sliver), lines (straight, level, upright, a
// stream of many short steps, a figure of eight crossing itself) and boundary points, with a
// number field only (nothing written on the drawing, whose letters would be the machine's fonts).
const QPointF kSheet(200000, 450000);
QStringList sheetFeatures() {
    auto at = [](double dx, double dy) { return QStringLiteral("%1 %2").arg(kSheet.x() + dx, 0, 'f', 3).arg(kSheet.y() + dy, 0, 'f', 3); };
    auto corner = [](int i, int j) {
        const double jx = ((i * 7 + j * 3) % 5 - 2) * 1.7, jy = ((i * 3 + j * 5) % 5 - 2) * 1.3;
        return QPointF(40 * i + jx, 30 * j + jy);
    };
    QStringList out;
    int code = 1;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 4; ++i) {
            QStringList ring;
            for (const QPointF& c : {corner(i, j), corner(i + 1, j), corner(i + 1, j + 1), corner(i, j + 1), corner(i, j)}) ring << at(c.x(), c.y());
            QString hole;
            if (i == 1 && j == 0) hole = QStringLiteral(", (%1, %2, %3, %4, %1)").arg(at(52, 10), at(64, 10), at(64, 20), at(52, 20));
            out << QStringLiteral("parcels	%1	POLYGON ((%2)%3)").arg(code++).arg(ring.join(QStringLiteral(", ")), hole);
        }
    out << QStringLiteral("parcels	%1	MULTIPOLYGON (((%2, %3, %4, %5, %2)), ((%6, %7, %8, %9, %6)))")
               .arg(code++)
               .arg(at(172, 5), at(186, 5), at(186, 19), at(172, 19), at(176, 32), at(196, 32), at(196, 50), at(176, 50));
    out << QStringLiteral("parcels	%1	POLYGON ((%2, %3, %4, %2))").arg(code++).arg(at(-12, -8), at(150, 66), at(147, 68));
    out << QStringLiteral("lines	%1	LINESTRING (%2, %3)").arg(code++).arg(at(-15, 4), at(205, 57));
    out << QStringLiteral("lines	%1	LINESTRING (%2, %3)").arg(code++).arg(at(-5, 30.5), at(170, 30.5));
    out << QStringLiteral("lines	%1	LINESTRING (%2, %3)").arg(code++).arg(at(80.25, -12), at(80.25, 70));
    QStringList stream;
    for (int k = 0; k <= 150; ++k) stream << at(-10 + 1.2 * k, 45 + 9 * std::sin(k / 9.0));
    out << QStringLiteral("lines	%1	LINESTRING (%2)").arg(code++).arg(stream.join(QStringLiteral(", ")));
    QStringList eight;
    for (int k = 0; k <= 64; ++k) eight << at(185 + 14 * std::sin(2 * M_PI * k / 64), -4 + 9 * std::sin(4 * M_PI * k / 64));
    out << QStringLiteral("lines	%1	LINESTRING (%2)").arg(code++).arg(eight.join(QStringLiteral(", ")));
    for (int i = 0; i <= 4; ++i) out << QStringLiteral("points	%1	POINT (%2)").arg(code++).arg(at(corner(i, 1).x(), corner(i, 1).y()));
    return out;
}

// Many parcels in view (painted a band a thread, without smoothing): 27,000 lots of 2.2 m on a 3 m
// grid, blocks of 30 x 20 m over part of them, and lines across all.
QStringList crowdedFeatures() {
    auto at = [](double dx, double dy) { return QStringLiteral("%1 %2").arg(kSheet.x() + dx, 0, 'f', 3).arg(kSheet.y() + dy, 0, 'f', 3); };
    QStringList out;
    int code = 1;
    for (int j = 0; j < 150; ++j)
        for (int i = 0; i < 180; ++i)
            out << QStringLiteral("lots	%1	POLYGON ((%2, %3, %4, %5, %2))").arg(code++).arg(at(3 * i, 3 * j), at(3 * i + 2.2, 3 * j), at(3 * i + 2.2, 3 * j + 2.2), at(3 * i, 3 * j + 2.2));
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 8; ++i) {
            const double x = 100 + 37.5 * i + (j % 2) * 5, y = 160 + 23.5 * j;
            out << QStringLiteral("blocks	%1	POLYGON ((%2, %3, %4, %5, %2))").arg(code++).arg(at(x, y), at(x + 30, y + 1.5), at(x + 29, y + 21), at(x - 1, y + 20));
        }
    out << QStringLiteral("lines	%1	LINESTRING (%2, %3, %4)").arg(code++).arg(at(0, 150), at(270, 340), at(540, 200));
    out << QStringLiteral("lines	%1	LINESTRING (%2, %3)").arg(code++).arg(at(20, 120), at(520, 330));
    return out;
}

// How far a picture is from another to the eye: each channel of each pixel averaged over its 3 x 3
// neighbours in both, the largest difference (a line moved by a pixel, or gone, differs by a third
// of its contrast or more); the mean difference of the pixels themselves; and whether the colours
// that cover a part of either (the ground, a fill, the middle of a line) cover as much of the other.
struct PictureDifference {
    int largestNearby = 0;
    QPoint where;   // (of the largest)
    double mean = 0;
    // Of the colours that cover a part of either picture (a fill, a line's middle, the ground),
    // the least share of one picture's pixels of that colour that the other has, and the colour.
    double leastColorShare = 1;
    QRgb color = 0;
};
PictureDifference pictureDifference(const QImage& shown, const QImage& reference) {
    const QImage a = shown.convertToFormat(QImage::Format_RGB32), b = reference.convertToFormat(QImage::Format_RGB32);
    PictureDifference d;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            int nearA[3] = {0, 0, 0}, nearB[3] = {0, 0, 0}, n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int px = x + dx, py = y + dy;
                    if (px < 0 || py < 0 || px >= a.width() || py >= a.height()) continue;
                    const QRgb pa = a.pixel(px, py), pb = b.pixel(px, py);
                    nearA[0] += qRed(pa), nearA[1] += qGreen(pa), nearA[2] += qBlue(pa);
                    nearB[0] += qRed(pb), nearB[1] += qGreen(pb), nearB[2] += qBlue(pb);
                    ++n;
                }
            for (int c = 0; c < 3; ++c)
                if (const int diff = std::abs(nearA[c] - nearB[c]) / n; diff > d.largestNearby) {
                    d.largestNearby = diff;
                    d.where = QPoint(x, y);
                }
            const QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
            sum += std::abs(qRed(pa) - qRed(pb)) + std::abs(qGreen(pa) - qGreen(pb)) + std::abs(qBlue(pa) - qBlue(pb));
        }
    d.mean = sum / (3.0 * a.width() * a.height());
    // (a colour within a few steps of another is taken for it: the smoothing of an edge rounds)
    auto alike = [](QRgb x, QRgb y) { return std::abs(qRed(x) - qRed(y)) <= 4 && std::abs(qGreen(x) - qGreen(y)) <= 4 && std::abs(qBlue(x) - qBlue(y)) <= 4; };
    for (const auto& [one, other] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        QHash<QRgb, int> count;
        for (int y = 0; y < one->height(); ++y)
            for (int x = 0; x < one->width(); ++x) ++count[one->pixel(x, y)];
        for (auto it = count.cbegin(); it != count.cend(); ++it) {
            if (it.value() < one->width() * one->height() / 500) continue;
            int here = 0, there = 0;
            for (int y = 0; y < one->height(); ++y)
                for (int x = 0; x < one->width(); ++x) {
                    here += alike(one->pixel(x, y), it.key());
                    there += alike(other->pixel(x, y), it.key());
                }
            if (const double share = double(there) / here; share < d.leastColorShare) {
                d.leastColorShare = share;
                d.color = it.key();
            }
        }
    }
    return d;
}

} // namespace

// Qt's entry for input from the window system, as the platform plugin calls it (exported by Qt's
// GUI library; its header is not installed): an event given here arrives as one the user made.
class QWindowSystemInterface {
public:
    static bool handleWheelEvent(QWindow* window, const QPointF& local, const QPointF& global, QPoint pixelDelta, QPoint angleDelta,
                                 Qt::KeyboardModifiers mods, Qt::ScrollPhase phase, Qt::MouseEventSource source);
};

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
    // A large file chosen in `v` (shown as `name`) until it is drawn, with the time a machine
    // slower than any office's, busy with other tests, may take; false when it was not.
    static bool drawLarge(GisViewer& v, const QString& path, const QString& name) {
        v.readProcess()->setTimeLimitMs(120000);
        return v.importGdbFile(path, name) && v.waitForDrawing(120000) && v.statusText().isEmpty();
    }
    // The file's readers ended, as a slow answer or a crash ends one; false when one stays.
    static bool killReaders(GisViewer& v) {
        for (const qint64 pid : {v.readProcess()->processId(), v.readProcess()->spareProcessId()})
            if (pid > 0 && (::kill(pid_t(pid), SIGKILL) != 0 || !waitGone(pid))) return false;
        for (int i = 0; i < 500 && v.readProcess()->processId() != 0; ++i) QTest::qWait(10);
        return v.readProcess()->processId() == 0;
    }
    // The parcel brought into view, as the clerk zooms to it, then clicked; false when no answer
    // came within the click's bound and more.
    static bool clickParcel(GisViewer& v, int parcel) {
        const QPointF middle = GisMade::parcelMiddle(parcel);
        v.fit();
        v.zoomBy(std::max(1.0, 40.0 / (18 * v.scale())), v.widgetAt(middle));
        if (!v.waitForDrawing()) return false;
        QTest::mouseClick(&v, Qt::LeftButton, {}, v.widgetAt(middle).toPoint());
        return v.waitForDrawing(GisReadProcess::kAttributeTimeLimitMs + 5000);
    }

private Q_SLOTS:
    // The program's home (its hand-overs to the GDB program) is the test's own.
    void initTestCase() {
        QVERIFY(tmp.isValid());
        AppPaths::setHome(tmp.filePath("home"));
    }
    void cleanupTestCase() { AppPaths::setHome(QString()); }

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
        QCOMPARE(pixelAtWorld(v, 198803, 453200), QColor(Qt::white));   // between 13 and the ditch line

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
        QVERIFY(v.waitForDrawing());   // the fields come from the reader process
        QVERIFY2(v.attributeText().contains("JIBUN : 12-3") && v.attributeText().contains("JIMOK : 답"), qPrintable(v.attributeText()));
        QVERIFY(v.attributePanel()->isVisibleTo(&v));
        QCOMPARE(v.attributePanel()->text(), v.attributeText());
        // A click on a boundary point shows the point, not the parcel under it.
        const int points = layerIndex(v, "boundary_points");
        const auto m = v.model();
        const Gis::Layer& pl = m->layers[points];
        const double* c = pl.coords.points(pl.parts[pl.firstPart[0]]);
        QTest::mouseClick(&v, Qt::LeftButton, {}, (v.widgetAt(QPointF(c[0], c[1])) + QPointF(2, 1)).toPoint());
        QVERIFY(v.waitForDrawing());
        QVERIFY2(v.attributeText().startsWith("boundary_points") && v.attributeText().contains("PNO : 1"), qPrintable(v.attributeText()));
        // A click on open ground hides the panel.
        QTest::mouseClick(&v, Qt::LeftButton, {}, v.widgetAt(QPointF(198803, 453200)).toPoint());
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

    // Each click shows the clicked parcel's own values: of a GeoJSON whose features all share one
    // id (as exports that write a code that is not unique as the id make them), of ones of 2,000
    // fields and of 1,000 fields in 2,800 features (whose reader takes seconds to find a feature,
    // and reads every one to find the first: well past a click's time here), and of one so long
    // that what its read keeps for the clicks passes 64 MB. On the first click,
    // after the file's readers have ended (no reader is started for them: the values come with the
    // drawing), and once more after other clicks.
    void eachClickShowsItsOwnFeature_data() {
        QTest::addColumn<int>("parcels");
        QTest::addColumn<int>("fields");
        QTest::addColumn<int>("sharedId");
        QTest::addColumn<bool>("longValues");
        QTest::addColumn<QList<int>>("clicks");
        QTest::newRow("30 parcels of one id") << 30 << 1 << 7 << false << QList<int>{15, 29, 0, 15};
        QTest::newRow("700 parcels of 2,000 fields") << 700 << 2000 << -1 << false << QList<int>{350, 699, 0, 350};
        QTest::newRow("2,800 parcels of 1,000 fields") << 2800 << 1000 << -1 << false << QList<int>{1400, 2799, 0, 1400};
        QTest::newRow("100,000 parcels, their values past 64 MB") << 100000 << 30 << -1 << true << QList<int>{50000, 99999, 0, 50000};
    }
    void eachClickShowsItsOwnFeature() {
        QFETCH(int, parcels);
        QFETCH(int, fields);
        QFETCH(int, sharedId);
        QFETCH(bool, longValues);
        QFETCH(QList<int>, clicks);
        QTemporaryDir dir;
        const QString path = GisMade::parcelsGeoJson(dir.filePath("GDBTEMP.gdb"), parcels, fields, sharedId, longValues);
        QVERIFY(!path.isEmpty());
        QWidget host;
        host.resize(640, 520);
        GisViewer v(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY2(drawLarge(v, path, dir.filePath("parcels.geojson")), qPrintable(v.detail()));
        const auto m = v.model();
        QCOMPARE(m->layers.at(0).features(), parcels);
        if (longValues) QVERIFY(m->layers[0].answers.size() > (qsizetype(64) << 20));   // (the row is what it says)
        for (int k = 0; k < clicks.size(); ++k) {
            const int parcel = clicks[k];
            if (k == 1) QVERIFY(killReaders(v));   // (the file's readers end)
            QVERIFY(clickParcel(v, parcel));
            const QStringList lines = v.attributeText().split('\n');
            QCOMPARE(lines.value(0), QStringLiteral("parcels #%1").arg(sharedId >= 0 ? sharedId : parcel));
            QCOMPARE(lines.value(1), "JIBUN : " + GisMade::parcelValue(parcel, 0));
            if (fields > 1) QCOMPARE(lines.value(2), "F2 : " + GisMade::parcelValue(parcel, 1, longValues));
            QCOMPARE(lines.size(), 1 + std::min(fields, Gis::kMaxAttributeFields) + (fields > Gis::kMaxAttributeFields ? 1 : 0));
            if (fields > Gis::kMaxAttributeFields)
                QCOMPARE(lines.last(), QStringLiteral("외 %1개 항목").arg(QLocale(QLocale::English).toString(fields - Gis::kMaxAttributeFields)));
            if (k >= 1) QCOMPARE(v.readProcess()->processId(), qint64(0));   // (no reader was asked)
        }
    }

    // A click on any feature answers its own values within the click's bound, whatever the file's
    // size and whatever became of its readers: on the last parcel of a GeoJSON whose values pass
    // what a drawing keeps of them (16,000 parcels of 60 values of 300 characters, 290 MB: a
    // reader of its own would read the whole file to find it, past the bound), as it is and in a
    // ZIP (its member inflated up to the parcel); on one of a GeoJSON without properties (600,000
    // parcels, 123 MB, whose reader takes seconds past the bound to look a feature up by its id),
    // said from the drawing, no reader started. Each before and after the file's readers were
    // killed. A collection laid out as GDAL's reader still reads a feature at a time (its features
    // begun at 4 KB, a null after every thousandth, the last ones in a second "features" array
    // named in escapes) is read from the parcel's bytes as well.
    void everyClickAnswersWhateverTheFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("parcels");
        QTest::addColumn<int>("fields");
        QTest::newRow("a GeoJSON past the kept values") << "plain" << 16000 << 61;
        QTest::newRow("the same in a ZIP") << "zipped" << 16000 << 61;
        QTest::newRow("the same begun at 4 KB, with nulls, in two arrays") << "laid out" << 16000 << 61;
        QTest::newRow("a GeoJSON without properties") << "none" << 600000 << 0;
    }
    void everyClickAnswersWhateverTheFile() {
        QFETCH(QString, kind);
        QFETCH(int, parcels);
        QFETCH(int, fields);
        constexpr int kChars = Gis::kMaxValueChars;
        QTemporaryDir dir;
        const QString json = dir.filePath(kind == "zipped" ? "parcels.geojson" : "GDBTEMP.gdb");
        GisMade::GeoJsonLayout layout;
        if (kind == "laid out") layout = {4000 - 150, parcels - 100, 1000};
        QVERIFY(!GisMade::parcelsGeoJson(json, parcels, fields, -1, false, kChars, layout).isEmpty());
        if (kind == "laid out") {   // (the row is what it says: its features begun past 3.9 KB)
            QFile head(json);
            QVERIFY(head.open(QIODevice::ReadOnly) && head.read(6000).indexOf("\"features\": [") > 3900);
        }
        QString path = json;
        if (kind == "zipped") {
            path = GisMade::zipOf(dir.filePath("parcels.zip"), QStringLiteral("parcels.geojson"), json);
            QVERIFY(QFile::remove(json));
        }
        QVERIFY(!path.isEmpty());
        QWidget host;
        host.resize(640, 520);
        GisViewer v(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY2(drawLarge(v, path, dir.filePath("parcels.geojson")), qPrintable(v.detail()));
        const Gis::Layer& l = v.model()->layers.at(0);
        const int last = parcels - 1;
        QCOMPARE(l.features(), parcels);
        QCOMPARE(l.fieldCount, fields);
        if (fields > 0) QVERIFY(!l.keptAnswer(last));   // (the row is what it says)
        QCOMPARE(!l.ranges.isEmpty(), fields > 0);   // (read from its bytes)
        QStringList shown{QStringLiteral("parcels #%1").arg(last)};
        for (int k = 0; k < std::min(fields, Gis::kMaxAttributeFields); ++k)
            shown << (k == 0 ? QStringLiteral("JIBUN") : QStringLiteral("F%1").arg(k + 1)) + " : " + GisMade::parcelValue(last, k, false, kChars);
        if (fields > Gis::kMaxAttributeFields) shown << QStringLiteral("외 %1개 항목").arg(fields - Gis::kMaxAttributeFields);
        if (fields == 0) shown << GisViewer::attributesNoneText();
        if (kind == "plain" || kind == "laid out") {   // (what is shown is GDAL's own values of the parcel)
            GDALAllRegister();
            const char* const geoJson[] = {"GeoJSON", nullptr};
            GDALDataset* ds = GDALDataset::Open(json.toUtf8().constData(), GDAL_OF_VECTOR, geoJson);
            QVERIFY(ds);
            OGRLayer* gl = ds->GetLayer(0);
            QCOMPARE(gl->SetNextByIndex(last), OGRERR_NONE);
            OGRFeatureUniquePtr f(gl->GetNextFeature());
            QVERIFY(f);
            for (int k = 0; k < Gis::kMaxAttributeFields; ++k)
                QCOMPARE(QString::fromUtf8(f->GetFieldDefnRef(k)->GetNameRef()) + " : " + QString::fromUtf8(f->GetFieldAsString(k)), shown[k + 1]);
            GDALClose(ds);
        }
        for (const bool killed : {false, true}) {
            if (killed) QVERIFY(killReaders(v));
            const qint64 before = v.readProcess()->processId();
            QElapsedTimer t;
            t.start();
            QVERIFY(clickParcel(v, last));
            QCOMPARE(v.attributeText().split('\n'), shown);
            QVERIFY2(t.elapsed() < GisReadProcess::kAttributeTimeLimitMs, qPrintable(QString::number(t.elapsed())));   // (within the click's bound)
            // a reader where one was needed: the one that read the file, or a new one for the parcel
            if (fields == 0) QCOMPARE(v.readProcess()->processId(), before);
            else if (killed) QVERIFY(v.readProcess()->processId() > 0);
        }
    }

    // A click on a parcel past the kept values of a GeoJSON in a ZIP of ordinary Korean text (6,800
    // parcels of 60 values, each but the lot up to 300 characters, 290 MB, deflated about 2.5 to 1)
    // answers GDAL's own values of it within the click's bound, before and after the file's readers
    // were killed: the last parcel (its bytes at the member's end), the one before it, one whose bytes
    // lie across a restart point and the first after that point, inflated from the point before the
    // parcel. (A stored member's, read where they lie, and points that are not the member's: the
    // reader's tests, of a new reader as a click after these starts one.)
    void aClickPastTheKeptValuesOfAZipAnswersNearIt() {
        constexpr int kParcels = 6800, kFields = 60, kFrom = 6000;   // (the values of the first 6,200 or so kept)
        QTemporaryDir dir;
        const QString json = GisMade::koreanParcelsGeoJson(dir.filePath("parcels.geojson"), kParcels, kFields, Gis::kMaxValueChars);
        QVERIFY(!json.isEmpty());
        // GDAL's own values of the last parcels, as the attribute box shows them
        QHash<int, QStringList> shown;
        GDALAllRegister();
        const char* const geoJson[] = {"GeoJSON", nullptr};
        GDALDataset* ds = GDALDataset::Open(json.toUtf8().constData(), GDAL_OF_VECTOR, geoJson);
        QVERIFY(ds);
        OGRLayer* gl = ds->GetLayer(0);
        QCOMPARE(gl->SetNextByIndex(kFrom), OGRERR_NONE);
        for (int i = kFrom; i < kParcels; ++i) {
            OGRFeatureUniquePtr f(gl->GetNextFeature());
            QVERIFY(f);
            QStringList& lines = shown[i];
            lines << QStringLiteral("parcels #%1").arg(f->GetFID());
            for (int k = 0; k < kFields; ++k)
                lines << QString::fromUtf8(f->GetFieldDefnRef(k)->GetNameRef()) + " : " + QString::fromUtf8(f->GetFieldAsString(k));
        }
        GDALClose(ds);
        const QString zip = GisMade::zlibZipOf(dir.filePath("parcels.zip"), "parcels.geojson", json, 6);
        QCOMPARE(zip, dir.filePath("parcels.zip"));
        const double ratio = double(QFileInfo(json).size()) / double(QFileInfo(zip).size());
        QVERIFY2(ratio > 2.2 && ratio < 2.9, qPrintable(QString::number(ratio)));   // (as ordinary Korean text deflates)
        QVERIFY(QFile::remove(json));
        QWidget host;
        host.resize(640, 520);
        GisViewer v(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY2(drawLarge(v, zip, zip), qPrintable(v.detail()));
        const Gis::Layer& l = v.model()->layers.at(0);
        QCOMPARE(l.features(), kParcels);
        int firstPast = 0;
        while (firstPast < kParcels && l.keptAnswer(firstPast)) ++firstPast;
        QVERIFY2(firstPast > kFrom && firstPast < kParcels - 100, qPrintable(QString::number(firstPast)));
        QCOMPARE(l.rangeFirst, std::uint32_t(firstPast));   // (the parcels past the kept values placed)
        std::vector<std::int64_t> begin(kParcels, -1), end(kParcels, -1);
        for (int f = firstPast; f < kParcels; ++f) QVERIFY(l.featureRange(f, &begin[std::size_t(f)], &end[std::size_t(f)]));
        // a point past the kept values inside a parcel
        const std::vector<std::uint64_t>& points = l.restarts.out;
        QVERIFY(points.size() + 1 >= std::size_t(end.back() / std::int64_t(Gis::RestartPoints::kSpan)));
        int across = -1;
        for (auto p = points.rbegin(); p != points.rend() && across < 0; ++p) {
            const int f = int(std::upper_bound(begin.begin(), begin.end(), std::int64_t(*p)) - begin.begin()) - 1;
            if (f > firstPast && f < kParcels - 3 && end[std::size_t(f)] > std::int64_t(*p)) across = f;
        }
        QVERIFY(across > 0);
        const int last = kParcels - 1;
        for (const bool killed : {false, true}) {
            if (killed) QVERIFY(killReaders(v));
            for (const int parcel : {last, last - 1, across, across + 1}) {
                QVERIFY(!l.keptAnswer(parcel));   // (the row is what it says)
                QElapsedTimer t;
                t.start();
                QVERIFY(clickParcel(v, parcel));
                QCOMPARE(v.attributeText().split('\n'), shown.value(parcel));
                QVERIFY2(t.elapsed() < GisReadProcess::kAttributeTimeLimitMs, qPrintable(QString::number(t.elapsed())));   // (within the click's bound)
            }
            if (killed) QVERIFY(v.readProcess()->processId() > 0);   // (a new reader answered)
        }
    }

    // Which feature a click names, at the scale the whole sheet is seen at (a pixel about a metre,
    // the reach of a click some 5 m): layer by layer from the top, the first layer with a feature under the click or
    // within reach of it; within it a point, then a line, then the smallest polygon around the
    // click, then the polygon whose edge is nearest. Clicked on the panel, the box read; and the
    // model's own answer for a click of that reach.
    void aClickNamesTheFeatureUnderIt_data() {
        QTest::addColumn<QStringList>("features");   // layer, lot, shape
        QTest::addColumn<QList<QPointF>>("clicks");
        QTest::addColumn<QStringList>("lots");       // named by each click
        const QString frame = "sheet\tframe\t" + GisLong::squareWkt(198000, 453000, 199000, 454000);
        QTest::newRow("a small parcel inside a district later in the layer")
            << QStringList{"parcels\tsmall\t" + GisLong::squareWkt(198490, 453490, 198500, 453500), "parcels\tdistrict\t" + GisLong::squareWkt(198000, 453000, 199000, 454000)}
            << QList<QPointF>{{198495, 453495}, {198300, 453300}} << QStringList{"small", "district"};
        QTest::newRow("a small parcel inside a district earlier in the layer")
            << QStringList{"parcels\tdistrict\t" + GisLong::squareWkt(198000, 453000, 199000, 454000), "parcels\tsmall\t" + GisLong::squareWkt(198490, 453490, 198500, 453500)}
            << QList<QPointF>{{198495, 453495}, {198300, 453300}} << QStringList{"small", "district"};
        QTest::newRow("a 3 m gap between parcels over a sheet frame")
            << QStringList{frame, "parcels\tA\t" + GisLong::squareWkt(198400, 453400, 198498.5, 453600), "parcels\tB\t" + GisLong::squareWkt(198501.5, 453400, 198600, 453600)}
            << QList<QPointF>{{198499, 453500}, {198501, 453500}, {198200, 453200}} << QStringList{"A", "B", "frame"};
        QTest::newRow("a courtyard of 6 m over a sheet frame")
            << QStringList{frame, "parcels\tcourt\t" + GisLong::squareWkt(198400, 453400, 198600, 453600, 6)} << QList<QPointF>{{198500, 453500}}
            << QStringList{"court"};
        QTest::newRow("a courtyard of 100 m over a sheet frame: its middle beyond reach")
            << QStringList{frame, "parcels\tcourt\t" + GisLong::squareWkt(198400, 453400, 198600, 453600, 100)} << QList<QPointF>{{198500, 453500}, {198452, 453500}}
            << QStringList{"frame", "court"};
        QTest::newRow("a point and a line beside a parcel in one layer")
            << QStringList{frame, "mixed\tparcel\t" + GisLong::squareWkt(198400, 453400, 198600, 453600), "mixed\tmark\tPOINT (198503 453500)",
                           "mixed\tditch\tLINESTRING (198400 453450, 198600 453450)"}
            << QList<QPointF>{{198500, 453500}, {198500, 453453}, {198500, 453550}} << QStringList{"mark", "ditch", "parcel"};
        QTest::newRow("a line of a lower layer across a parcel above")
            << QStringList{frame, "lines\tditch\tLINESTRING (198400 453450, 198600 453450)", "parcels\tparcel\t" + GisLong::squareWkt(198400, 453400, 198600, 453600)}
            << QList<QPointF>{{198500, 453451}} << QStringList{"parcel"};
        QTest::newRow("a line of a higher layer across a parcel below")
            << QStringList{frame, "parcels\tparcel\t" + GisLong::squareWkt(198400, 453400, 198600, 453600), "lines\tditch\tLINESTRING (198400 453450, 198600 453450)"}
            << QList<QPointF>{{198500, 453451}, {198500, 453550}} << QStringList{"ditch", "parcel"};
    }
    void aClickNamesTheFeatureUnderIt() {
        QFETCH(QStringList, features);
        QFETCH(QList<QPointF>, clicks);
        QFETCH(QStringList, lots);
        QTemporaryDir dir;
        const QString file = GisLong::shapesGpkg(dir.filePath("shapes.gpkg"), features);
        QVERIFY(!file.isEmpty());
        QWidget host;
        host.resize(1280, 1040);
        GisViewer v(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(v.importGdbFile(file));
        QVERIFY(v.waitForDrawing());
        QVERIFY2(v.statusText().isEmpty(), qPrintable(v.detail()));
        // (the whole sheet: a click reaches 5 pixels)
        const double reach = 5.0 / v.scale();
        QVERIFY2(reach > 3 && reach < 8, qPrintable(QString::number(reach)));
        GisReader reader;
        QVERIFY2(reader.read(file), qPrintable(reader.error()));
        const Gis::Model& m = *reader.model();
        for (qsizetype k = 0; k < clicks.size(); ++k) {
            const QPoint at = v.widgetAt(clicks[k]).toPoint();
            QTest::mouseClick(&v, Qt::LeftButton, {}, at);
            QVERIFY(v.waitForDrawing());
            QCOMPARE(v.attributeText().section('\n', 1, 1), "JIBUN : " + lots[k]);
            const Gis::Hit hit = Gis::hitTest(m, std::vector<bool>(m.layers.size(), true), v.worldAt(QPointF(at)), reach);
            QVERIFY(hit.layer >= 0);
            QCOMPARE(m.layers[std::size_t(hit.layer)].label(hit.feature), lots[k]);
        }
    }

    // The feature under a click on a boundary of a million vertices is found on a worker (that under
    // a click elsewhere at once): clicks one after another, each before the one before it is
    // answered, show the last one's feature (or none, on open ground), never an earlier one's; nor
    // does a click answered after its layer was switched off show its feature.
    void theLastClickIsAnswered_data() {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("shown");   // the box's second row
        QTest::newRow("the long parcel, then a small one") << QStringList{"long", "small"} << "JIBUN : 2-1";
        QTest::newRow("a small parcel, then the long one") << QStringList{"small", "long"} << "JIBUN : 1-1";
        QTest::newRow("the long parcel, then open ground") << QStringList{"long", "ground"} << "";
        QTest::newRow("the long parcel, its layer switched off") << QStringList{"long", "off"} << "";
    }
    void theLastClickIsAnswered() {
        QFETCH(QStringList, clicks);
        QFETCH(QString, shown);
        const QString file = tmp.filePath("river_bank.gpkg");
        if (!QFile::exists(file)) QVERIFY(!GisLong::longParcelGpkg(file, 1'000'000).isEmpty());
        QWidget host;
        host.resize(640, 520);
        GisViewer v(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(drawLarge(v, file, "river_bank.gpkg"));
        const QMap<QString, QPointF> at{{"long", GisLong::kMiddle + QPointF(GisLong::kRadius / 3, GisLong::kRadius / 4)},
                                        {"small", GisLong::smallParcelMiddle(0)},
                                        {"ground", GisLong::kMiddle + QPointF(GisLong::kRadius + 40, -GisLong::kRadius / 2)}};
        for (const QString& click : clicks) {
            if (click == "off") v.layerList()->item(0)->setCheckState(Qt::Unchecked);
            else QTest::mouseClick(&v, Qt::LeftButton, {}, v.widgetAt(at[click]).toPoint());
        }
        QVERIFY(v.waitForDrawing());
        QTest::qWait(300);   // (an earlier click's answer, however late, is never shown)
        QVERIFY(v.waitForDrawing());
        QCOMPARE(v.attributeText().section('\n', 1, 1), shown);
        QCOMPARE(v.selected().layer, shown.isEmpty() ? -1 : 0);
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

    // An ordinary drawing looks as it always has, to the eye: the sheet's parcels, lines and points
    // at a view set as the clerk sets it (zoomed around a point, dragged there), zoomed 16 times
    // with lines leaving the view, with a picture under it, and many parcels painted a band a
    // thread; each against the picture the viewer painted of it before (tests/fixtures/gis/pictures,
    // written with VZ_SHOTS set). The part compared is clear of the corner controls and the foot,
    // whose letters are the machine's fonts. CTest runs it once more at twice the pixels.
    void anOrdinaryDrawingLooksAsItDid_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("crowded");
        QTest::addColumn<QPointF>("middle");   // the world point at the panel's middle, from kSheet
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("picture");
        QTest::newRow("parcels, lines and points") << "sheet" << false << QPointF(95, 30) << 2.6 << false;
        QTest::newRow("zoomed 16 times") << "sheet_zoomed" << false << QPointF(78, 29) << 2.6 * 16 << false;
        QTest::newRow("a picture under the drawing") << "sheet_picture" << false << QPointF(95, 30) << 2.6 << true;
        QTest::newRow("27,000 lots painted in bands") << "crowded" << true << QPointF(270, 225) << 1.0 << false;
    }
    void anOrdinaryDrawingLooksAsItDid() {
        QFETCH(QString, name);
        QFETCH(bool, crowded);
        QFETCH(QPointF, middle);
        QFETCH(double, scale);
        QFETCH(bool, picture);
        const QString file = GisLong::shapesGpkg(tmp.filePath(name + ".gpkg"), crowded ? crowdedFeatures() : sheetFeatures(), true);
        QVERIFY(!file.isEmpty());
        QWidget host;
        host.resize(600, 460);
        GisViewer v(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(v.importGdbFile(file));
        QVERIFY(v.waitForDrawing(60000));
        QVERIFY2(v.statusText().isEmpty(), qPrintable(v.detail()));
        if (picture) {
            QImage ground(240, 160, QImage::Format_RGB32);
            for (int y = 0; y < ground.height(); ++y)
                for (int x = 0; x < ground.width(); ++x) ground.setPixel(x, y, qRgb(150 + x / 4, 190 + (y / 8 % 2) * 30, 120 + y / 3));
            const QString path = tmp.filePath("ground.png");
            QVERIFY(ground.save(path));
            const GisViewer::Corners corners{kSheet + QPointF(-20, 70), kSheet + QPointF(160, 70), kSheet + QPointF(-20, -20), kSheet + QPointF(160, -20)};
            QVERIFY(v.importImageFile(path, corners));
            QVERIFY(v.waitForDrawing());
        }
        // The point brought to the middle, then the scale set around it.
        v.panBy(QPointF(v.width() / 2.0, v.height() / 2.0) - v.widgetAt(kSheet + middle));
        v.zoomBy(scale / v.scale());
        QVERIFY(v.waitForDrawing(60000));
        QVERIFY(std::abs(v.scale() / scale - 1) < 1e-9);
        const qreal dpr = v.devicePixelRatioF();
        const QRect compared(0, 110, v.width(), v.height() - 180);
        const QImage shown = v.grab().toImage().copy(QRect(compared.topLeft() * dpr, compared.size() * dpr));
        const QString pictureName = name + (dpr > 1 ? QStringLiteral("@%1x").arg(dpr) : QString());
        vztest::saveShot(shown, pictureName);
        const QImage reference(gisFixture("pictures/" + pictureName + ".png"));
        QVERIFY2(!reference.isNull(), qPrintable("no picture " + pictureName + ".png to compare with (VZ_SHOTS writes it)"));
        QCOMPARE(shown.size(), reference.size());
        const PictureDifference d = pictureDifference(shown, reference);
        // (a line moved by a pixel differs by 60 or more nearby, one gone by more than 100, a fill
        // of another shade by 2 on the mean and its colour gone; the smoothing of edges 40 nearby
        // at most, its rounding a few steps of a colour)
        QVERIFY2(d.largestNearby <= 50 && d.mean <= 0.5 && d.leastColorShare >= 0.25,
                 qPrintable(QStringLiteral("%1: largest difference nearby %2 at (%3, %4), mean %5; of the colour %6 one picture has %7 as much")
                                .arg(pictureName)
                                .arg(d.largestNearby)
                                .arg(d.where.x())
                                .arg(d.where.y())
                                .arg(d.mean)
                                .arg(QColor(d.color).name())
                                .arg(d.leastColorShare)));
    }

    void brokenFilesSayWhyAndAreNotHandedOn() {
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

        // The file refused is not handed to the outside program: no button over the message, and
        // the program is not started even when one is set. A file read afterwards offers it again.
        QVERIFY(!v.openButton()->isVisibleTo(&v));
        QList<Launcher::Request> started;
        Launcher::setHook([&](const Launcher::Request& r) { started << r; return true; });
        v.setProgram(QStringLiteral("/bin/sh"));
        QString why;
        QVERIFY(!v.openInProgram(&why));
        QCOMPARE(why, QString("GDB파일이 열려 있지 않습니다."));
        QVERIFY(started.isEmpty());
        const QString sound = workCopy("survey.gpkg");
        QVERIFY(v.importGdbFile(sound));
        QVERIFY(v.waitForDrawing());
        QVERIFY(v.openButton()->isVisibleTo(&v));
        QVERIFY(v.openInProgram());
        Launcher::setHook({});
        QCOMPARE(started.size(), 1);
        QCOMPARE(started[0].args.size(), 1);   // (a hand-over of the file, under its name)
        QCOMPARE(WorkCopyPeer::handOverShape(started[0].args[0]), AppPaths::libDir() + "GDBOPEN/*/" + QFileInfo(sound).fileName());
        QCOMPARE(WorkCopyPeer::bytes(started[0].args[0]), WorkCopyPeer::bytes(sound));
        v.setProgram(QString());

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

    // The wheel over the attribute box or the layer list scrolls it; once it is at its end (or has
    // nothing to scroll), further notches stay there and the drawing under it keeps its scale and
    // place. Beside them the wheel zooms.
    void theWheelOverACornerControlLeavesTheDrawing_data() {
        QTest::addColumn<QString>("control");   // "box": the attribute box of a feature of 50 fields; "list": the layer list
        QTest::addColumn<int>("layers");        // of the file drawn
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("the attribute box") << "box" << 1 << true;
        QTest::newRow("the layer list, which scrolls") << "list" << 30 << true;
        QTest::newRow("the layer list, all its rows in view") << "list" << 2 << false;
    }
    void theWheelOverACornerControlLeavesTheDrawing() {
        QFETCH(QString, control);
        QFETCH(int, layers);
        QFETCH(bool, scrolls);
        QWidget host;
        host.resize(640, 400);
        GisViewer v(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QAbstractScrollArea* area = nullptr;
        if (control == "box") {
            QStringList properties{R"("JIBUN": "12-3")"};
            for (int i = 0; properties.size() < 50; ++i) properties << QStringLiteral(R"("field%1": "value %1")").arg(i);
            const QString path = tmp.filePath("many_fields.geojson");
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QStringLiteral(R"({"type": "FeatureCollection", "features": [{"type": "Feature", "properties": {%1},
                "geometry": {"type": "Polygon", "coordinates": [[[127.0, 37.5], [127.001, 37.5], [127.001, 37.501], [127.0, 37.501], [127.0, 37.5]]]}}]})")
                        .arg(properties.join(QStringLiteral(", ")))
                        .toUtf8());
            f.close();
            QVERIFY(v.importGdbFile(path));
            QVERIFY(v.waitForDrawing());
            QTest::mouseClick(&v, Qt::LeftButton, {}, v.widgetAt(QPointF(127.0005, 37.5005)).toPoint());
            QVERIFY(v.waitForDrawing());
            area = v.attributeBox();
        } else {
            QList<GisMade::LayerSpec> specs;
            for (int i = 0; i < layers; ++i) {
                GisMade::LayerSpec l;
                l.name = QStringLiteral("layer_%1").arg(i);
                l.fields = QStringList{"JIBUN"};
                l.rows = {{QString::number(i)}};
                l.x = 198770 + 40 * i;
                specs << l;
            }
            const QString path = GisMade::gpkg(tmp.filePath(QStringLiteral("layers_%1.gpkg").arg(layers)), specs);
            QVERIFY(!path.isEmpty());
            QVERIFY(v.importGdbFile(path));
            QVERIFY(v.waitForDrawing());
            QCOMPARE(v.layerList()->count(), layers);
            area = v.layerList();
        }
        QVERIFY(area->isVisibleTo(&v));
        QScrollBar* bar = area->verticalScrollBar();
        QCOMPARE(bar->maximum() > 0, scrolls);
        const double scale = v.scale();
        const QPointF center = v.center();
        // A notch turned as the window system delivers it: to the widget under the point, passed on
        // to the widgets under it that it leaves the turn to.
        auto turn = [&](const QPointF& inHost, int delta) {
            QWindowSystemInterface::handleWheelEvent(host.windowHandle(), inHost, host.mapToGlobal(inHost), QPoint(), QPoint(0, delta),
                                                     Qt::NoModifier, Qt::NoScrollPhase, Qt::MouseEventNotSynthesized);
            QCoreApplication::processEvents();
        };
        auto notch = [&](int delta) {
            turn(area->viewport()->mapTo(&host, QPointF(area->viewport()->width() / 2.0, area->viewport()->height() / 2.0)), delta);
        };
        for (int i = 0; i < 100 && bar->value() < bar->maximum(); ++i) notch(-120);
        QCOMPARE(bar->value(), bar->maximum());
        for (int i = 0; i < 5; ++i) notch(-120);   // at the end: passed on by it
        QCOMPARE(v.scale(), scale);
        QCOMPARE(v.center(), center);
        for (int i = 0; i < 100 && bar->value() > 0; ++i) notch(120);
        QCOMPARE(bar->value(), 0);
        for (int i = 0; i < 5; ++i) notch(120);    // at the top likewise
        QVERIFY(v.waitForDrawing());
        QCOMPARE(v.scale(), scale);
        QCOMPARE(v.center(), center);
        // Beside it the wheel zooms as before.
        const QPointF beside(area->geometry().center().x() > v.width() / 2 ? 10 : v.width() - 10, v.height() / 2.0);
        QVERIFY(!area->geometry().contains(beside.toPoint()));
        turn(v.mapTo(&host, beside), 120);
        QVERIFY(v.scale() > scale);
    }

    // Parcels 0.001 degrees across (a GeoJSON, in WGS 84 by its standard) fill the panel, not a
    // dot; a zoom and a drag later a double click fits them the same way again; the foot reads
    // latitude and longitude to the pixel.
    void degreesFillThePanelAndFitAgain() {
        QWidget host;
        host.resize(640, 520);
        GisViewer v(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(v.importGdbFile(writeGeoJson(tmp, "degrees.geojson", degreeParcels())));
        QVERIFY(v.waitForDrawing());
        QVERIFY(v.statusText().isEmpty());
        QVERIFY(v.model()->geographic);
        const QRectF e = v.model()->extent;
        QVERIFY2(std::abs(e.width() - 0.003) < 1e-6 && std::abs(e.height() - 0.002) < 1e-6, qPrintable(describe(e)));

        const double fitted = v.scale();
        const QRectF drawn = widgetBox(v, e);
        QVERIFY2(QRectF(v.rect()).contains(drawn), qPrintable(describe(drawn)));
        QVERIFY2(drawn.width() >= 0.75 * v.width() || drawn.height() >= 0.75 * v.height(), qPrintable(describe(drawn)));
        // Drawn, not a dot: the middle parcel of the south row in the parcels' fill, its east
        // neighbour's west edge in the layer's colour, white ground beyond the block.
        QVERIFY2(near(pixelAtWorld(v, 127.0013, 37.5003), GisViewer::fillColor(0)), qPrintable(describe(pixelAtWorld(v, 127.0013, 37.5003))));
        const QColor edge = pixelAtWorld(v, 127.002, 37.5005);
        QVERIFY2(!near(edge, GisViewer::fillColor(0), 10) && !near(edge, Qt::white, 10), qPrintable(describe(edge)));
        QCOMPARE(pixelAtWorld(v, 127.0015, 37.4999), QColor(Qt::white));

        // The foot: latitude and longitude of the cursor, within a pixel, and the system's name.
        const QPointF at(127.0017, 37.5012);
        QTest::mouseMove(&v, v.widgetAt(at).toPoint());
        const QString foot = v.footText();
        const QRegularExpressionMatch ll = QRegularExpression("^위도 ([0-9.]+)  경도 ([0-9.]+)   (.*WGS 84.*)$").match(foot);
        QVERIFY2(ll.hasMatch(), qPrintable(foot));
        QVERIFY2(std::abs(ll.captured(1).toDouble() - at.y()) <= 1.0 / fitted, qPrintable(foot));
        QVERIFY2(std::abs(ll.captured(2).toDouble() - at.x()) <= 1.0 / fitted, qPrintable(foot));

        // Three notches of the wheel in, a drag, then the double click fits as before.
        for (int i = 0; i < 3; ++i) {
            QWheelEvent wheel(QPointF(200, 150), v.mapToGlobal(QPointF(200, 150)), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&v, &wheel);
        }
        QVERIFY2(std::abs(v.scale() / fitted - std::pow(1.25, 3)) < 1e-9, qPrintable(QString::number(v.scale() / fitted)));
        QTest::mousePress(&v, Qt::LeftButton, {}, QPoint(300, 300));
        QTest::mouseMove(&v, QPoint(340, 330));
        QTest::mouseMove(&v, QPoint(380, 360));
        QTest::mouseRelease(&v, Qt::LeftButton, {}, QPoint(380, 360));
        QVERIFY(v.waitForDrawing());
        QTest::mouseDClick(&v, Qt::LeftButton, {}, QPoint(100, 300));
        QCOMPARE(v.scale(), fitted);
        const QRectF again = widgetBox(v, e);
        QVERIFY2(std::abs(again.left() - drawn.left()) < 1e-6 && std::abs(again.top() - drawn.top()) < 1e-6 &&
                     std::abs(again.right() - drawn.right()) < 1e-6 && std::abs(again.bottom() - drawn.bottom()) < 1e-6,
                 qPrintable(describe(again) + " vs " + describe(drawn)));
    }

    // A lone point (a GeoJSON of one) gets a view around it, in degrees as in metres of survey
    // records; so does a zoom around it.
    void lonePointGetsAView() {
        QWidget host;
        host.resize(500, 400);
        GisViewer v(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(v.importGdbFile(writeGeoJson(tmp, "point.geojson", {R"({"type": "Feature", "properties": {"PNO": "1"}, "geometry": {"type": "Point", "coordinates": [127.25, 37.5]}})"})));
        QVERIFY(v.waitForDrawing());
        QVERIFY(v.statusText().isEmpty());
        // Some 0.001 degrees (about 100 m) across the panel, the point inside it.
        const double across = v.width() / v.scale();
        QVERIFY2(across > 0.0005 && across < 0.01, qPrintable(QString::number(across)));
        const QPointF p = v.widgetAt(QPointF(127.25, 37.5));
        QVERIFY(QRectF(v.rect()).contains(p));
        v.zoomBy(8);
        QVERIFY2(std::abs(v.width() / v.scale() - across / 8) < 1e-12, qPrintable(QString::number(v.width() / v.scale())));
        QVERIFY2(QRegularExpression("^0\\.0*[125]°$").match(v.scaleBarText()).hasMatch(), qPrintable(v.scaleBarText()));
    }

    // The scale bar: 1, 2 or 5 times a power of ten of the file's units, written out in full
    // (0.00005°, not 5e-05), 50 to 160 pixels long, fitted and deep into the drawing.
    void scaleBarInTheFileUnits_data() {
        QTest::addColumn<bool>("degrees");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QString>("unit");
        QTest::newRow("degrees fitted") << true << 1.0 << "°";
        QTest::newRow("degrees 10x") << true << 10.0 << "°";
        QTest::newRow("degrees 1000x") << true << 1000.0 << "°";
        QTest::newRow("degrees 1/50") << true << 0.02 << "°";
        QTest::newRow("metres fitted") << false << 1.0 << " m";
        QTest::newRow("metres 100x") << false << 100.0 << " m";
        QTest::newRow("metres 1/30") << false << 1.0 / 30 << " km";
    }
    void scaleBarInTheFileUnits() {
        QFETCH(bool, degrees);
        QFETCH(double, zoom);
        QFETCH(QString, unit);
        QWidget host;
        host.resize(640, 520);
        GisViewer v(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(v.importGdbFile(degrees ? writeGeoJson(tmp, "degrees.geojson", degreeParcels()) : workCopy("survey_fgdb.zip")));
        QVERIFY(v.waitForDrawing());
        const double fitted = v.scale();
        v.zoomBy(zoom);
        QVERIFY2(std::abs(v.scale() / fitted - zoom) < 1e-9, qPrintable(QString::number(v.scale() / fitted)));
        const QString text = v.scaleBarText();
        const QRegularExpressionMatch m = QRegularExpression("^((?:0\\.0*)?[125]0*)(°| m| km)$").match(text);
        QVERIFY2(m.hasMatch(), qPrintable(text));
        QCOMPARE(m.captured(2), unit);
        const double length = m.captured(1).toDouble() * (unit == " km" ? 1000 : 1);
        const double pixels = length * v.scale();
        QVERIFY2(pixels >= 50 && pixels <= 160, qPrintable(text + " = " + QString::number(pixels) + " px"));
        // The bar drawn over the foot's left end: black from x 10 to its length.
        const QImage shot = v.grab().toImage();
        int row = -1;
        for (int y = v.height() - 1; y > v.height() / 2 && row < 0; --y)
            if (QColor(shot.pixel(10 + int(pixels / 2), y)) == QColor(Qt::black) && QColor(shot.pixel(10 + int(pixels) - 3, y)) == QColor(Qt::black)) row = y;
        QVERIFY2(row > 0, "no scale bar drawn");
    }

    // After a fit the program's button (top right) and the layer list (top left) stand clear of
    // the drawing: neither covers any of its extent, in a wide, a tall and a square panel, and
    // the north-east parcel shows its fill where the button stood before.
    void fitKeepsTheCornerControlsClear_data() {
        QTest::addColumn<bool>("degrees");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPointF>("northEast");   // inside the north-east parcel, off its lot number
        const QPointF survey(198797, 453238), wgs84(127.0028, 37.5018);
        QTest::newRow("survey 640x520") << false << QSize(640, 520) << survey;
        QTest::newRow("survey wide 900x380") << false << QSize(900, 380) << survey;
        QTest::newRow("survey tall 420x640") << false << QSize(420, 640) << survey;
        QTest::newRow("survey small 360x300") << false << QSize(360, 300) << survey;
        QTest::newRow("degrees 640x520") << true << QSize(640, 520) << wgs84;
        QTest::newRow("degrees tall 380x600") << true << QSize(380, 600) << wgs84;
    }
    void fitKeepsTheCornerControlsClear() {
        QFETCH(bool, degrees);
        QFETCH(QSize, size);
        QFETCH(QPointF, northEast);
        QWidget host;
        host.resize(size);
        GisViewer v(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(v.importGdbFile(degrees ? writeGeoJson(tmp, "degrees.geojson", degreeParcels()) : workCopy("survey_fgdb.zip")));
        QVERIFY(v.waitForDrawing());
        QVERIFY(v.openButton()->isVisibleTo(&v) && v.layerList()->isVisibleTo(&v));
        for (int round = 0; round < 2; ++round) {   // as fitted, then fitted again by a double click
            const QRectF drawn = widgetBox(v, v.model()->extent);
            const QRectF button(v.openButton()->geometry()), list(v.layerList()->geometry());
            QVERIFY2(!drawn.intersects(button), qPrintable(describe(drawn) + " under the button " + describe(button)));
            QVERIFY2(!drawn.intersects(list), qPrintable(describe(drawn) + " under the list " + describe(list)));
            QVERIFY2(drawn.left() >= 0 && drawn.right() <= v.width() && drawn.top() >= 0 && drawn.bottom() <= v.height() - v.fontMetrics().height(),
                     qPrintable(describe(drawn)));
            // Not shrunk for nothing: the larger side takes most of its room.
            QVERIFY2(drawn.width() >= 0.6 * v.width() || drawn.height() >= 0.6 * v.height(), qPrintable(describe(drawn)));
            const QColor ne = pixelAtWorld(v, northEast.x(), northEast.y());
            QVERIFY2(near(ne, GisViewer::fillColor(layerIndex(v, degrees ? "degrees" : "parcels"))), qPrintable(describe(ne)));
            v.zoomBy(3);
            v.panBy(QPointF(-80, 60));
            QTest::mouseDClick(&v, Qt::LeftButton, {}, QPoint(v.width() / 2, v.height() / 2));
            QVERIFY(v.waitForDrawing());
        }
    }

    // A click on a feature shows its attributes beside it, never over it: for each parcel of the
    // block (the north-east one under the old place of the box, below the button) the box covers
    // none of the clicked feature's box, nor the button or the layer list.
    void attributeBoxStandsClearOfTheClickedFeature_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("640x520") << QSize(640, 520);
        QTest::newRow("wide 900x400") << QSize(900, 400);
        QTest::newRow("tall 480x640") << QSize(480, 640);
    }
    void attributeBoxStandsClearOfTheClickedFeature() {
        QFETCH(QSize, size);
        QWidget host;
        host.resize(size);
        GisViewer v(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(v.importGdbFile(workCopy("survey_fgdb.zip")));
        QVERIFY(v.waitForDrawing());
        const auto m = v.model();
        const int parcels = layerIndex(v, "parcels");
        const Gis::Layer& l = m->layers[parcels];
        QCOMPARE(l.features(), 6);
        for (int f = 0; f < l.features(); ++f) {
            QPointF inside;
            QVERIFY(Gis::labelPoint(l, f, &inside));
            QTest::mouseClick(&v, Qt::LeftButton, {}, v.widgetAt(inside).toPoint());
            QVERIFY(v.waitForDrawing());
            const Gis::Hit hit = v.selected();
            QVERIFY2(hit.layer >= 0, qPrintable(l.label(f)));
            GisAttributeText* box = v.attributePanel();
            QVERIFY(box->isVisibleTo(&v));
            QVERIFY2(box->text().contains(l.label(f)) || hit.layer != parcels, qPrintable(box->text()));
            const QRectF at(v.attributeBox()->geometry());
            const QRectF feature = widgetBox(v, m->layers[hit.layer].featureBox(hit.feature));
            QVERIFY2(!at.intersects(feature), qPrintable(l.label(f) + ": box " + describe(at) + " over the feature " + describe(feature)));
            QVERIFY2(!at.intersects(QRectF(v.openButton()->geometry())) && !at.intersects(QRectF(v.layerList()->geometry())),
                     qPrintable(l.label(f) + ": box " + describe(at)));
            QVERIFY2(QRectF(v.rect()).contains(at), qPrintable(describe(at)));
            // What the clerk sees at the feature's middle is the drawing, not the box's ground.
            const QColor middle = QColor(v.grab().toImage().pixel(feature.center().toPoint()));
            QVERIFY2(!near(middle, QColor(255, 255, 240), 3), qPrintable(describe(middle)));
        }
    }

    // A file drawn in part says what was left out and why, over the foot, and the fit keeps the
    // drawing above that note.
    void leftOutFeaturesAreNamedOverTheFoot_data() {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("note");
        const QString absurd = R"({"type": "Feature", "properties": {"JIBUN": "9"}, "geometry": {"type": "Polygon", "coordinates": [[[127.001, 37.5], [5e12, 37.5], [127.002, 37.501], [127.001, 37.5]]]}})";
        const QString farPoint = R"({"type": "Feature", "properties": {"JIBUN": "8"}, "geometry": {"type": "Point", "coordinates": [127.001, -4e15]}})";
        QTest::newRow("absurd coordinates") << QStringList{absurd, farPoint} << "온전히 그리지 못한 도형 2개 (잘못된 좌표 2)";
    }
    void leftOutFeaturesAreNamedOverTheFoot() {
        QFETCH(QStringList, extra);
        QFETCH(QString, note);
        QWidget host;
        host.resize(640, 520);
        GisViewer v(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(v.importGdbFile(writeGeoJson(tmp, "part.geojson", degreeParcels() + extra)));
        QVERIFY(v.waitForDrawing());
        QVERIFY(v.statusText().isEmpty());
        QCOMPARE(v.leftOutText(), note);
        // The grey band at the bottom grows over the foot's one line, its upper rows hold the note
        // in colour, and the drawing stands wholly above the band.
        const QImage shot = v.grab().toImage();
        const int footRows = v.fontMetrics().height() + 6;
        int bandTop = -1;   // the band's top edge, a grey line
        for (int y = v.height() - 1; y > v.height() / 2 && bandTop < 0; --y)
            if (near(QColor(shot.pixel(v.width() - 4, y)), QColor(150, 150, 150), 8)) bandTop = y;
        QVERIFY2(bandTop > 0 && bandTop < v.height() - footRows - v.fontMetrics().height() / 2, qPrintable(QString::number(bandTop)));
        int coloured = 0;
        for (int y = bandTop + 1; y < v.height() - footRows; ++y)
            for (int x = 0; x < v.width(); ++x) {
                const QColor c(shot.pixel(x, y));
                coloured += c.red() - c.blue() > 50 && c.red() - c.green() > 50;
            }
        QVERIFY2(coloured > 20, qPrintable(QString::number(coloured)));
        const QRectF drawn = widgetBox(v, QRectF(QPointF(127.0, 37.5), QPointF(127.003, 37.502)));
        QVERIFY2(drawn.bottom() < bandTop, qPrintable(describe(drawn) + " band at " + QString::number(bandTop)));
    }

    // A GeoPackage's rows its reader fails to hand over (SQLite cannot step onto them): each
    // counted over the foot as a damaged shape, and the parcels after them drawn and named by a
    // click. A shape larger than the memory the reader may take is one (256 MB under a bound that
    // leaves it 256 MB, as one of 1 GB is under the usual bound); a shape whose pages are damaged
    // another, first, last or two together.
    void rowsTheReaderCannotTakeAreCountedAndTheRestDrawn_data() {
        QTest::addColumn<QList<int>>("failing");   // the rows' ids, from 1
        QTest::addColumn<qint64>("bytes");         // of each such shape (0: damaged)
        QTest::newRow("a shape past the reader's memory, the third of six") << QList<int>{3} << (qint64(256) << 20);
        QTest::newRow("a damaged shape, the first of six") << QList<int>{1} << qint64(0);
        QTest::newRow("two damaged shapes together, the third and the fourth") << QList<int>{3, 4} << qint64(0);
        QTest::newRow("a damaged shape, the last of six") << QList<int>{6} << qint64(0);
    }
    void rowsTheReaderCannotTakeAreCountedAndTheRestDrawn() {
        QFETCH(QList<int>, failing);
        QFETCH(qint64, bytes);
        QTemporaryDir dir;
        const QString file = GisMade::parcelsWithFailingRows(dir.filePath("parcels.gpkg"), failing, bytes);
        QVERIFY(!file.isEmpty());
        QWidget host;
        host.resize(1280, 600);
        GisViewer v(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        if (bytes > 0) v.readProcess()->setMemoryLimitBytes(qint64(384) << 20);   // (a third of it for the model)
        QVERIFY(v.importGdbFile(file));
        QVERIFY(v.waitForDrawing());
        QVERIFY2(v.statusText().isEmpty(), qPrintable(v.detail()));
        const int n = int(failing.size());
        QCOMPARE(v.layerList()->item(0)->text(), QStringLiteral("parcels (%1)").arg(6 - n));
        QCOMPARE(v.leftOutText(), QStringLiteral("온전히 그리지 못한 도형 %1개 (손상된 도형 %1)").arg(n));
        for (int id = 1; id <= 6; ++id) {
            QTest::mouseClick(&v, Qt::LeftButton, {}, v.widgetAt(QPointF(198785 + 40 * (id - 1), 453165)).toPoint());
            QVERIFY(v.waitForDrawing());
            QCOMPARE(v.attributeText().section('\n', 1, 1), failing.contains(id) ? QString() : QStringLiteral("JIBUN : 12-%1").arg(id));
        }
    }

    // Texts of any length in a file reach the panel cut: a parcel whose remark is 4 million Korean
    // syllables among 75 fields, in a layer named by 2 MB of text. The list and the box show the
    // beginnings with the whole lengths, the box stays in the panel and scrolls its fields, and a
    // zoom afterwards shows the same box.
    void textsOfAnyLengthReachThePanelCut() {
        QWidget host;
        host.resize(640, 520);
        GisViewer v(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QStringList properties{R"("JIBUN": "12-3")", QStringLiteral(R"("remark": "%1")").arg(QString(4'000'000, QChar(u'가')))};
        for (int i = 0; properties.size() < 75; ++i) properties << QStringLiteral(R"("f%1": "%1")").arg(i);
        const QString path = tmp.filePath("long.geojson");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral(R"({"type": "FeatureCollection", "name": "%1", "features": [{"type": "Feature", "properties": {%2},
            "geometry": {"type": "Polygon", "coordinates": [[[127.0, 37.5], [127.001, 37.5], [127.001, 37.501], [127.0, 37.501], [127.0, 37.5]]]}}]})")
                    .arg(QString(2 << 20, QLatin1Char('N')), properties.join(QStringLiteral(", ")))
                    .toUtf8());
        f.close();
        QVERIFY(v.importGdbFile(path));
        QVERIFY(v.waitForDrawing());
        const QString item = v.layerList()->item(0)->text();
        QCOMPARE(item, QString(Gis::kMaxNameChars, QLatin1Char('N')) + "… (전체 2,097,152자) (1)");
        QVERIFY(v.layerList()->item(0)->toolTip().size() < 400);

        QTest::mouseClick(&v, Qt::LeftButton, {}, v.widgetAt(QPointF(127.0005, 37.5005)).toPoint());
        QVERIFY(v.waitForDrawing());
        const QString text = v.attributeText();
        QVERIFY2(text.contains("remark : " + QString(Gis::kMaxValueChars, QChar(u'가')) + "… (전체 4,000,000자)"), qPrintable(text.section(QLatin1Char('\n'), 2, 2).right(40)));
        QVERIFY2(text.endsWith(QStringLiteral("외 %1개 항목").arg(75 - Gis::kMaxAttributeFields)), qPrintable(text.right(100)));
        QVERIFY2(text.size() < 20000, qPrintable(QString::number(text.size())));
        QScrollArea* box = v.attributeBox();
        QVERIFY(box->isVisibleTo(&v));
        QVERIFY2(QRectF(v.rect()).contains(QRectF(box->geometry())), qPrintable(describe(QRectF(box->geometry()))));
        QVERIFY(box->width() <= 520);
        QVERIFY(box->verticalScrollBar()->maximum() > 0);   // the fields scroll in the box
        v.zoomBy(1.25);
        QVERIFY(v.waitForDrawing());
        QCOMPARE(v.attributeText(), text);
    }

    // The box's text is selected with the mouse as in any text: a drag from the title into the next
    // row, copied with Ctrl+C; Ctrl+A takes the whole text; a word by a double click. A press in
    // the box clicks nothing of the drawing under it.
    void theBoxTextIsSelectedAndCopied() {
        QWidget host;
        host.resize(640, 520);
        GisViewer v(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(v.importGdbFile(workCopy("survey_fgdb.zip")));
        QVERIFY(v.waitForDrawing());
        QTest::mouseClick(&v, Qt::LeftButton, {}, v.widgetAt(QPointF(198785, 453170)).toPoint());
        QVERIFY(v.waitForDrawing());
        const QStringList rows = v.attributeText().split('\n');
        QVERIFY2(rows.size() >= 3 && rows[1] == "JIBUN : 12-3", qPrintable(v.attributeText()));
        GisAttributeText* text = v.attributePanel();
        const int line = text->fontMetrics().height(), m = text->margin();
        QTest::mousePress(text, Qt::LeftButton, {}, QPoint(m, m + line / 2));
        QTest::mouseMove(text, QPoint(text->width() - 1, m + line + line / 2));
        QTest::mouseRelease(text, Qt::LeftButton, {}, QPoint(text->width() - 1, m + line + line / 2));
        QCOMPARE(text->selectedText(), rows[0] + '\n' + rows[1]);
        QApplication::clipboard()->clear();
        QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), rows[0] + '\n' + rows[1]);
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(text->selectedText(), v.attributeText());
        // "12-3" at the end of the second row: a double click there takes that word alone
        const int end = text->fontMetrics().horizontalAdvance(rows[1]);
        QTest::mouseDClick(text, Qt::LeftButton, {}, QPoint(m + end - 2, m + line + line / 2));
        QVERIFY2(QStringList({"3", "12-3"}).contains(text->selectedText()), qPrintable(text->selectedText()));
        QCOMPARE(v.attributeText().split('\n'), rows);   // (the presses in the box clicked nothing under it)
    }

    // The layer list names a layer by what the clerk gave and counts what it draws: a loose
    // GeoJSON (its layer named after the work copy by the reader) by the chosen file's name; a
    // layer of 13 rows of which one has a shape counts 1, the 12 others counted over the foot.
    void layerListNamesWhatTheClerkGaveAndCountsWhatIsDrawn_data() {
        QTest::addColumn<QStringList>("features");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("note");
        QTest::newRow("a loose GeoJSON chosen as parcels.geojson") << degreeParcels() << "parcels (6)" << "";
        QStringList rows{square("1", 127.0, 37.5, 0.001)};
        for (int i = 2; i <= 13; ++i)
            rows << QStringLiteral(R"({"type": "Feature", "properties": {"JIBUN": "%1"}, "geometry": %2})").arg(i).arg(i % 2 ? "null" : R"({"type": "Polygon", "coordinates": []})");
        QTest::newRow("13 rows, one with a shape") << rows << "parcels (1)" << "도형이 없는 객체 12개";
    }
    void layerListNamesWhatTheClerkGaveAndCountsWhatIsDrawn() {
        QFETCH(QStringList, features);
        QFETCH(QString, item);
        QFETCH(QString, note);
        QWidget host;
        host.resize(640, 520);
        GisViewer v(&host);
        const QString work = writeGeoJson(tmp, "GDBTEMP.gdb", features);
        QVERIFY(v.importGdbFile(work, tmp.filePath("parcels.geojson")));
        QVERIFY(v.waitForDrawing());
        QCOMPARE(v.model()->layers.at(0).name, QString("GDBTEMP"));   // as the reader has it
        QCOMPARE(v.layerList()->count(), 1);
        QCOMPARE(v.layerList()->item(0)->text(), item);
        QCOMPARE(v.leftOutText(), note);
        QTest::mouseClick(&v, Qt::LeftButton, {}, v.widgetAt(QPointF(127.0005, 37.5005)).toPoint());
        QVERIFY(v.waitForDrawing());
        QVERIFY2(v.attributeText().startsWith("parcels #"), qPrintable(v.attributeText()));
    }

    // The check box of a layer shows whether it is on, under the style of an ordinary desktop:
    // inside the box of a layer switched off there is no dark ink, inside the one of a layer on
    // there is its tick, and a light ground around it.
    void layerCheckBoxesShowTheirStateUnderFusion() {
        const QString before = QApplication::style()->name();   // (the application deletes a style it replaces)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QWidget host;
        host.resize(640, 520);
        GisViewer v(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(v.importGdbFile(workCopy("survey_fgdb.zip")));
        QVERIFY(v.waitForDrawing());
        QListWidget* list = v.layerList();
        list->item(1)->setCheckState(Qt::Unchecked);
        QVERIFY(v.waitForDrawing());
        const QImage shot = list->viewport()->grab().toImage();
        // The box's inside: the middle of the strip left of the swatch, a few pixels across.
        auto ink = [&](int row) {
            const QRect r = list->visualItemRect(list->item(row));
            const QPoint middle(r.left() + 4 + 6, r.center().y());
            int dark = 0, light = 0;
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx) {
                    const QColor c(shot.pixel(middle + QPoint(dx, dy) * shot.devicePixelRatio()));
                    dark += c.lightness() < 110;
                    light += c.lightness() > 200;
                }
            return std::pair{dark, light};
        };
        const auto [onDark, onLight] = ink(0);
        const auto [offDark, offLight] = ink(1);
        QApplication::setStyle(QStyleFactory::create(before));
        QVERIFY2(offDark == 0 && offLight > 40, qPrintable(QStringLiteral("off: %1 dark, %2 light").arg(offDark).arg(offLight)));
        QVERIFY2(onDark >= 3 && onLight >= 10, qPrintable(QStringLiteral("on: %1 dark, %2 light").arg(onDark).arg(onLight)));
    }

    // "GDB 프로그램에서 열기" pressed while the chosen file is still being copied: the panel says it is
    // still being read, the program is not started, and that answer goes once the file is drawn
    // (the drawing is not painted over); pressed then, it starts the program.
    void aPressWhileTheFileIsCopiedIsAnsweredUntilTheDrawingShows() {
        QTemporaryDir dir;
        const QString work = dir.filePath("Lib/GDBTEMP.gdb");
        QWidget host;
        host.resize(500, 400);
        GisViewer v(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QList<Launcher::Request> started;
        Launcher::setHook([&](const Launcher::Request& r) { started << r; return true; });
        v.setProgram(QStringLiteral("/bin/sh"));
        std::atomic_int held{0};
        std::atomic_bool release{false};
        WorkCopy::setPieceHook([&] {
            ++held;
            while (!release.load()) QThread::msleep(2);
        });
        const auto unhook = qScopeGuard([&] {
            release = true;
            WorkCopy::setPieceHook({});
            Launcher::setHook({});
        });
        QVERIFY(v.importGdbCopy(gisFixture("survey.gpkg"), work));
        QTRY_VERIFY(held.load() > 0);
        QVERIFY(v.openButton()->isVisible());
        QTest::mouseClick(v.openButton(), Qt::LeftButton);
        QCOMPARE(v.statusText(), GisViewer::readingText());
        QVERIFY(started.isEmpty());
        release = true;
        QVERIFY(v.waitForDrawing());
        QVERIFY(v.model());
        QCOMPARE(v.statusText(), QString());
        QCOMPARE(v.refusalText(), QString());
        QTest::mouseClick(v.openButton(), Qt::LeftButton);
        QCOMPARE(started.size(), 1);
        QCOMPARE(v.statusText(), QString());
    }

    // A file handed over through the work copy is copied off the window thread while the panel
    // says it is reading; another file, the close and a file too large for the reader end the
    // copy at once, and a copy given up never replaces the work copy nor leaves a part behind.
    void theWorkCopyIsMadeOffTheWindowThread() {
        QTemporaryDir dir;
        const QString work = dir.filePath("Lib/GDBTEMP.gdb");
        const QString source = gisFixture("survey_fgdb.zip"), other = gisFixture("survey.gpkg");
        auto parts = [&] { return QDir(dir.filePath("Lib")).entryList({"GDBTEMP.gdb.part-*"}, QDir::Files); };
        auto bytes = [](const QString& p) {
            QFile f(p);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        QWidget host;
        host.resize(500, 400);
        GisViewer v(&host);
        QVERIFY(v.importGdbCopy(source, work));
        QVERIFY(v.isBusy());
        QCOMPARE(v.fileName(), QString("survey_fgdb.zip"));
        QVERIFY(v.waitForDrawing());
        QCOMPARE(v.model()->driver, QString("OpenFileGDB"));
        QCOMPARE(bytes(work), bytes(source));
        QVERIFY(parts().isEmpty());

        // A copy held midway (as one from a slow share is): closing the file returns at once; the
        // copy, let go, leaves the work copy as it was and no part of its own.
        std::atomic_int held{0};
        std::atomic_bool release{false};
        WorkCopy::setPieceHook([&] {
            ++held;
            while (!release.load()) QThread::msleep(2);
        });
        QVERIFY(v.importGdbCopy(other, work));
        QTRY_VERIFY(held.load() > 0);
        QCOMPARE(parts().size(), 1);
        QVERIFY(v.isBusy());
        QCOMPARE(v.statusText(), QString());   // ("GDB파일을 읽는 중입니다...")
        v.closeGdbFile();
        QVERIFY(!v.isBusy());
        release = true;
        QTRY_VERIFY(parts().isEmpty());
        QCOMPARE(bytes(work), bytes(source));

        // Another file chosen while one is copied: the later one is shown, the earlier never.
        release = false;
        held = 0;
        QVERIFY(v.importGdbCopy(other, work));
        QTRY_VERIFY(held.load() > 0);
        WorkCopy::setPieceHook({});   // (the next copy runs freely)
        QVERIFY(v.importGdbCopy(source, work));
        QVERIFY(v.waitForDrawing());
        release = true;
        QTRY_VERIFY(parts().isEmpty());
        QCOMPARE(v.model()->driver, QString("OpenFileGDB"));
        QCOMPARE(bytes(work), bytes(source));

        // A file larger than the reader reads (sparse here) is refused before anything is copied.
        const QString huge = dir.filePath("huge.gdb");
        {
            QFile h(huge);
            QVERIFY(h.open(QIODevice::WriteOnly));
            QVERIFY(h.resize(GisReader::kMaxFileBytes + 1));
        }
        QString why;
        QVERIFY(!v.importGdbCopy(huge, work, &why));
        QCOMPARE(why, ImageLoader::badFileMessage());
        QCOMPARE(v.statusText(), ImageLoader::badFileMessage());
        QVERIFY(!v.isBusy());
        QCOMPARE(bytes(work), bytes(source));
        QVERIFY(parts().isEmpty());
    }

    // Within one program: the reader handed the work copy of one file still waits to open it (held
    // here) when the clerk chooses another; it is let go of, the copy of the later file takes the
    // work copy's place, and only the later file is drawn and named. The file the drawing was read
    // from is the one the program is handed.
    void aReaderWaitingToOpenTheWorkCopyNeverDrawsALaterCopy() {
        QTemporaryDir dir;
        const QString work = dir.filePath("Lib/GDBTEMP.gdb");
        const QString a = WorkCopyPeer::parcelFile(dir.path(), "a.geojson", "A1"), b = WorkCopyPeer::parcelFile(dir.path(), "b.geojson", "B1");
        QWidget host;
        host.resize(500, 400);
        GisViewer v(&host);
        QTRY_VERIFY(v.readProcess()->spareProcessId() > 0);
        const qint64 held = v.readProcess()->spareProcessId();
        QCOMPARE(::kill(pid_t(held), SIGSTOP), 0);
        QVERIFY(v.importGdbCopy(a, work));
        QTRY_VERIFY(v.readProcess()->reading());   // (the copy is whole, the held reader handed it)
        QCOMPARE(v.readProcess()->processId(), held);
        QVERIFY(v.importGdbCopy(b, work));
        QVERIFY(waitGone(held));
        QVERIFY(v.waitForDrawing());
        QCOMPARE(v.model()->layers.at(0).label(0), QString("B1"));
        QCOMPARE(v.fileName(), QString("b.geojson"));
        QTest::mouseClick(&v, Qt::LeftButton, {}, v.widgetAt(QPointF(198785, 453170)).toPoint());
        QVERIFY(v.waitForDrawing());
        QCOMPARE(v.attributeText().section('\n', 1, 1), QString("JIBUN : B1"));
        QList<Launcher::Request> started;
        Launcher::setHook([&](const Launcher::Request& r) { started << r; return true; });
        v.setProgram(QStringLiteral("/bin/sh"));
        QVERIFY(v.openInProgram());
        // Another file put in the work copy's place from outside: the program is handed nothing.
        QVERIFY(QFile::copy(b, work + ".new"));
        QCOMPARE(::rename(QFile::encodeName(work + ".new").constData(), QFile::encodeName(work).constData()), 0);
        QString why;
        QVERIFY(!v.openInProgram(&why));
        QCOMPARE(why, GisViewer::fileChangedText());
        Launcher::setHook({});
        QCOMPARE(started.size(), 1);
        QCOMPARE(started[0].args.size(), 1);
        QCOMPARE(WorkCopyPeer::handOverShape(started[0].args[0]), AppPaths::libDir() + "GDBOPEN/*/b.geojson");
        QCOMPARE(WorkCopyPeer::bytes(started[0].args[0]), WorkCopyPeer::bytes(b));
    }

    // A map laid under a drawing in degrees at corners recorded in survey coordinates (metres of
    // EPSG:5186) lies on the drawing, transformed; where the drawing's system cannot be known the
    // map is fitted to the drawing and the note over the foot says why; taking the map away
    // leaves the drawing.
    void cornersInSurveyCoordinatesLieOnADrawingInDegrees() {
        QWidget host;
        host.resize(640, 520);
        GisViewer v(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(v.importGdbFile(writeGeoJson(tmp, "degrees.geojson", degreeParcels())));
        QVERIFY(v.waitForDrawing());
        QCOMPARE(v.model()->srsEpsg, 4326);
        // The parcels' corners (127.000 E 37.502 N ... 127.003 E 37.500 N) in EPSG:5186.
        OGRSpatialReference wgs84, tm;
        wgs84.importFromEPSG(4326);
        tm.importFromEPSG(5186);
        wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        tm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        std::unique_ptr<OGRCoordinateTransformation> ct(OGRCreateCoordinateTransformation(&wgs84, &tm));
        double x[4] = {127.0, 127.003, 127.0, 127.003}, y[4] = {37.502, 37.502, 37.5, 37.5};
        QVERIFY(ct && ct->Transform(4, x, y));
        const GisViewer::Corners metres{QPointF(x[0], y[0]), QPointF(x[1], y[1]), QPointF(x[2], y[2]), QPointF(x[3], y[3])};
        QVERIFY(v.importImageFile(redPicture(300, 200), metres));
        QVERIFY(v.waitForDrawing());
        const QPointF tl = v.imageToWorld().map(QPointF(0, 0)), br = v.imageToWorld().map(QPointF(300, 200));
        QVERIFY2(std::abs(tl.x() - 127.0) < 1e-6 && std::abs(tl.y() - 37.502) < 1e-6, qPrintable(QStringLiteral("%1 %2").arg(tl.x()).arg(tl.y())));
        QVERIFY2(std::abs(br.x() - 127.003) < 1e-6 && std::abs(br.y() - 37.5) < 1e-6, qPrintable(QStringLiteral("%1 %2").arg(br.x()).arg(br.y())));
        QVERIFY(v.overlayNote().isEmpty());
        const QColor under = pixelAtWorld(v, 127.0012, 37.5012);   // red under the light fill
        QVERIFY2(under.red() > 200 && under.green() < 120 && under.blue() < 120, qPrintable(describe(under)));

        // A drawing in degrees of a system no code names: fitted, and said.
        const QString odd = tmp.filePath("odd.gpkg");
        {
            QFile::remove(odd);
            GDALAllRegister();
            GDALDataset* ds = GetGDALDriverManager()->GetDriverByName("GPKG")->Create(odd.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr);
            QVERIFY(ds);
            OGRSpatialReference srs;
            QCOMPARE(srs.importFromProj4("+proj=longlat +a=6377000 +rf=299.5 +no_defs"), OGRERR_NONE);
            OGRLayer* l = ds->CreateLayer("parcels", &srs, wkbPoint, nullptr);
            for (double dx : {0.0, 0.003}) {
                OGRFeature feature(l->GetLayerDefn());
                feature.SetGeometryDirectly(new OGRPoint(127.0 + dx, 37.5 + dx / 2));
                QCOMPARE(l->CreateFeature(&feature), OGRERR_NONE);
            }
            GDALClose(ds);
        }
        QVERIFY(v.importGdbFile(odd));
        QVERIFY(v.waitForDrawing());
        QVERIFY(v.model()->geographic);
        QCOMPARE(v.model()->srsEpsg, 0);
        QVERIFY(v.importImageFile(redPicture(300, 200), metres));
        QVERIFY(v.waitForDrawing());
        QVERIFY(!v.overlayNote().isEmpty());
        QVERIFY(v.leftOutText().contains(v.overlayNote()));
        const QRectF placed = v.imageToWorld().mapRect(QRectF(0, 0, 300, 200));
        QVERIFY(std::abs(placed.center().x() - v.model()->extent.center().x()) < 1e-9);
        v.clearImage();
        QVERIFY(!v.hasImage());
        QVERIFY(v.overlayNote().isEmpty());
        QCOMPARE(v.content(), GisViewer::Content::Gdb);
        QVERIFY(v.model());
    }

    // Texts at their bounds reach the panel cut once, in characters as a person counts them: a
    // value of 300 emoji (a thumb with its skin tone, four UTF-16 units each) whole, one of 301
    // cut after 300 with its whole length; a field named by 80 syllables written as conjoining
    // jamo whole, by 81 cut after 80; a value of letters under seven marks at the units bound
    // whole; a layer named by 80 emoji whole in the list, by 81 cut after 80.
    void textsAtTheirBoundsReachThePanelOnce_data() {
        QTest::addColumn<QString>("layer");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("line");
        const QString thumb = QString::fromUtf8("\U0001F44D\U0001F3FD");
        QString jamo;
        for (int i = 0; i < 81; ++i) jamo += QString(QChar(char16_t(0xAC01 + 28 * i))).normalized(QString::NormalizationForm_D);
        const QString marked = QString(QChar(u'a') + QString(7, QChar(0x0301))).repeated(300);
        QTest::newRow("a value of 300 emoji") << "parcels" << "remark" << thumb.repeated(300) << "parcels (1)" << "remark : " + thumb.repeated(300);
        QTest::newRow("a value of 301 emoji") << "parcels" << "remark" << thumb.repeated(301) << "parcels (1)"
                                              << "remark : " + thumb.repeated(300) + "… (전체 301자)";
        QTest::newRow("a field named by 80 syllables as jamo") << "parcels" << jamo.left(jamo.size() - 3) << "x" << "parcels (1)"
                                                              << jamo.left(jamo.size() - 3) + " : x";
        const qsizetype eighty = jamo.size() - QString(QChar(char16_t(0xAC01 + 28 * 80))).normalized(QString::NormalizationForm_D).size();
        QTest::newRow("a field named by 81 syllables as jamo") << "parcels" << jamo << "x" << "parcels (1)" << jamo.left(eighty) + "… (전체 81자) : x";
        QTest::newRow("a value of letters under seven marks") << "parcels" << "remark" << marked << "parcels (1)" << "remark : " + marked;
        QTest::newRow("a layer named by 80 emoji") << thumb.repeated(80) << "remark" << "x" << thumb.repeated(80) + " (1)" << "remark : x";
        QTest::newRow("a layer named by 81 emoji") << thumb.repeated(81) << "remark" << "x" << thumb.repeated(80) + "… (전체 81자) (1)" << "remark : x";
    }
    void textsAtTheirBoundsReachThePanelOnce() {
        QFETCH(QString, layer);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, item);
        QFETCH(QString, line);
        GisMade::LayerSpec spec;
        spec.name = layer;
        spec.fields = {"JIBUN", field};
        spec.rows = {{"12-3", value}};
        QTemporaryDir dir;
        const QString file = GisMade::gpkg(dir.filePath("texts.gpkg"), {spec});
        QVERIFY(!file.isEmpty());
        QWidget host;
        host.resize(640, 520);
        GisViewer v(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(v.importGdbFile(file));
        QVERIFY(v.waitForDrawing());
        QVERIFY2(v.statusText().isEmpty(), qPrintable(v.detail()));
        QCOMPARE(v.layerList()->item(0)->text(), item);
        QTest::mouseClick(&v, Qt::LeftButton, {}, v.widgetAt(QPointF(198785, 453165)).toPoint());
        QVERIFY(v.waitForDrawing());
        const QStringList lines = v.attributeText().split(QLatin1Char('\n'));
        QCOMPARE(lines.value(1), QString("JIBUN : 12-3"));
        QCOMPARE(lines.value(2), line);
        QCOMPARE(lines.size(), 3);
    }

    // The note over the foot says what was left out as it was: a file of 300 layers draws 256,
    // the entry that stands for the other 44 counted as them; a layer without rows and without a
    // system is not named as drawn as its coordinates stand; rows without a shape in GDA94 before
    // parcels in metres leave the foot in the parcels' system; a ZIP of 101 Shapefile sets draws
    // them all; a set whose path inside its ZIP GDAL cannot hold is named with its reason.
    void theNoteSaysWhatWasLeftOut_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("system");
        QTest::newRow("300 layers") << "300" << Gis::kMaxLayers << "그리지 못한 레이어 44개: 레이어 44개: 한 파일에서 256개까지 그림"
                                    << "Korea 2000 / Central Belt 2010";
        QTest::newRow("an empty layer without a system before the parcels") << "hole" << 2 << "좌표계가 없어 좌표 그대로 그린 레이어 1개: points"
                                                                            << "Korea 2000 / Central Belt 2010";
        QTest::newRow("12 rows without a shape in GDA94 before parcels in metres") << "gda94" << 1 << "도형이 없는 객체 12개"
                                                                                   << "Korea 2000 / Central Belt 2010";
        QTest::newRow("101 Shapefile sets") << "101" << 101 << "" << "Korea 2000 / Central Belt 2010";
        QTest::newRow("a set in a folder of 700 syllables") << "long" << 1 << "그리지 못한 레이어 1개: parcels: ZIP 안의 경로가 너무 김"
                                                            << "Korea 2000 / Central Belt 2010";
    }
    void theNoteSaysWhatWasLeftOut() {
        QFETCH(QString, kind);
        QFETCH(int, items);
        QFETCH(QString, note);
        QFETCH(QString, system);
        QTemporaryDir dir;
        QString file;
        if (kind == "101") {
            QList<QPair<QString, bool>> sets;
            for (int i = 0; i < 101; ++i) sets << qMakePair(QStringLiteral("set%1").arg(i), true);
            file = GisMade::shapefileSetsZip(dir.filePath("sets.zip"), sets);
        } else if (kind == "long") {
            file = GisMade::shapefileSetsZip(dir.filePath("long.zip"), {{QString(700, QChar(u'가')) + "/parcels", true}, {"roads", true}});
        } else {
            QList<GisMade::LayerSpec> layers;
            GisMade::LayerSpec parcels;
            parcels.name = QStringLiteral("parcels");
            parcels.rows = {{}, {}};
            if (kind == "300") {
                for (int i = 0; i < 300; ++i) {
                    GisMade::LayerSpec p = parcels;
                    p.name = QStringLiteral("p%1").arg(i);
                    p.type = wkbPoint;
                    p.rows = {{}};
                    p.x = 198700 + i;
                    layers << p;
                }
            } else {
                GisMade::LayerSpec empty;
                empty.name = QStringLiteral("hole");
                empty.shapes = false;
                empty.epsg = kind == "hole" ? 0 : 4283;
                if (kind == "gda94") empty.rows = QList<QStringList>(12, QStringList());
                layers << empty << parcels;
                if (kind == "hole") {
                    GisMade::LayerSpec points = parcels;
                    points.name = QStringLiteral("points");
                    points.epsg = 0;
                    points.type = wkbPoint;
                    layers << points;
                }
            }
            file = GisMade::gpkg(dir.filePath("layers.gpkg"), layers);
        }
        QVERIFY(!file.isEmpty());
        QWidget host;
        host.resize(640, 520);
        GisViewer v(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(v.importGdbFile(file));
        QVERIFY(v.waitForDrawing());
        QVERIFY2(v.statusText().isEmpty(), qPrintable(v.detail()));
        QCOMPARE(v.layerList()->count(), items);
        QCOMPARE(v.leftOutText(), note);
        QVERIFY2(v.footText().endsWith(system), qPrintable(v.footText()));
        QVERIFY(!v.model()->geographic);
    }

    // A feature of a layer without attribute fields: the box says so, not that they cannot be
    // read; a feature whose reader cannot give its fields still says that.
    void aFeatureWithoutFieldsSaysSo() {
        GisMade::LayerSpec spec;
        spec.name = QStringLiteral("outline");
        spec.rows = {{}};
        QTemporaryDir dir;
        const QString file = GisMade::gpkg(dir.filePath("outline.gpkg"), {spec});
        QVERIFY(!file.isEmpty());
        QWidget host;
        host.resize(640, 520);
        GisViewer v(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(v.importGdbFile(file));
        QVERIFY(v.waitForDrawing());
        const QPoint inside = v.widgetAt(QPointF(198785, 453165)).toPoint();
        QTest::mouseClick(&v, Qt::LeftButton, {}, inside);
        QVERIFY(v.waitForDrawing());
        QCOMPARE(v.attributeText(), "outline #1\n" + GisViewer::attributesNoneText());
        QCOMPARE(v.attributePanel()->text(), v.attributeText());
        // the file gone, and its reader with it: the layer has no fields all the same, said from the
        // drawing at once, no reader started for it
        QVERIFY(QFile::remove(file));
        const qint64 pid = v.readProcess()->processId();
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QVERIFY(waitGone(pid));
        QTRY_COMPARE(v.readProcess()->processId(), qint64(0));
        QTest::mouseClick(&v, Qt::LeftButton, {}, inside);
        QVERIFY(v.waitForDrawing());
        QCOMPARE(v.attributeText(), "outline #1\n" + GisViewer::attributesNoneText());
        QCOMPARE(v.readProcess()->processId(), qint64(0));
    }

    // A program folder with '}' in its path: the work copy there is read, its ZIP drawn.
    void aWorkCopyUnderAFolderWithABraceIsDrawn() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("Pro}gram {2}/Lib"));
        QWidget host;
        host.resize(640, 520);
        GisViewer v(&host);
        QVERIFY(v.importGdbCopy(gisFixture("survey_fgdb.zip"), dir.filePath("Pro}gram {2}/Lib/GDBTEMP.gdb")));
        QVERIFY(v.waitForDrawing());
        QVERIFY2(v.statusText().isEmpty(), qPrintable(v.detail()));
        QCOMPARE(v.layerList()->count(), 3);
        QCOMPARE(v.fileName(), QString("survey_fgdb.zip"));
    }

    // An entry that stands for several layers is counted as them; entries of the bounds first.
    void leftOutTextCountsAnEntryAsTheLayersItStandsFor_data() {
        QTest::addColumn<qint64>("beyond");
        QTest::addColumn<qint64>("notLooked");
        QTest::addColumn<QStringList>("layers");
        QTest::addColumn<QString>("text");
        QTest::newRow("44 beyond the bound") << qint64(44) << qint64(0) << QStringList() << "그리지 못한 레이어 44개: 레이어 44개: 한 파일에서 256개까지 그림";
        QTest::newRow("44 beyond the bound and seven named") << qint64(44) << qint64(0) << QStringList{"a: x", "b: x", "c: x", "d: x", "e: x", "f: x", "g: x"}
                                                             << "그리지 못한 레이어 51개: 레이어 44개: 한 파일에서 256개까지 그림 / a: x / b: x / c: x / d: x / 외 3개";
        QTest::newRow("beyond both bounds") << qint64(768) << qint64(1500) << QStringList{"a: x"}
                                            << "그리지 못한 레이어 2,269개: 레이어 768개: 한 파일에서 256개까지 그림 / 레이어 1,500개: 한 파일에서 1,024개까지 살펴봄 / a: x";
    }
    void leftOutTextCountsAnEntryAsTheLayersItStandsFor() {
        QFETCH(qint64, beyond);
        QFETCH(qint64, notLooked);
        QFETCH(QStringList, layers);
        QFETCH(QString, text);
        Gis::Model m;
        m.layersBeyondBound = beyond;
        m.layersBeyondLook = notLooked;
        m.leftOutLayers = layers;
        m.leftOutLayerCount = beyond + notLooked + layers.size();
        QCOMPARE(GisViewer::leftOutText(m), text);
    }

    // The note's words for what the reader counted.
    void leftOutText_data() {
        QTest::addColumn<qint64>("outOfRange");
        QTest::addColumn<qint64>("broken");
        QTest::addColumn<qint64>("withoutShape");
        QTest::addColumn<QStringList>("layers");
        QTest::addColumn<qint64>("layerCount");
        QTest::addColumn<QStringList>("undefined");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("text");
        const QStringList none;
        QTest::newRow("nothing") << qint64(0) << qint64(0) << qint64(0) << none << qint64(0) << none << "" << "";
        QTest::newRow("both reasons") << qint64(2) << qint64(1) << qint64(0) << none << qint64(0) << none << ""
                                      << "온전히 그리지 못한 도형 3개 (잘못된 좌표 2, 손상된 도형 1)";
        QTest::newRow("broken only, thousands") << qint64(0) << qint64(12345) << qint64(0) << none << qint64(0) << none << ""
                                                << "온전히 그리지 못한 도형 12,345개 (손상된 도형 12,345)";
        QTest::newRow("rows without a shape") << qint64(0) << qint64(0) << qint64(12) << none << qint64(0) << none << ""
                                              << "도형이 없는 객체 12개";
        QTest::newRow("a layer") << qint64(1) << qint64(0) << qint64(0) << QStringList{"points: 좌표계를 변환할 수 없음"} << qint64(1) << none << ""
                                 << "온전히 그리지 못한 도형 1개 (잘못된 좌표 1)\n그리지 못한 레이어 1개: points: 좌표계를 변환할 수 없음";
        QTest::newRow("many layers") << qint64(0) << qint64(0) << qint64(0) << QStringList{"a: x", "b: x", "c: x", "d: x", "e: x", "f: x", "g: x"}
                                     << qint64(7) << none << "" << "그리지 못한 레이어 7개: a: x / b: x / c: x / d: x / e: x / 외 2개";
        QTest::newRow("more layers than named") << qint64(0) << qint64(0) << qint64(0) << QStringList{"a: x"} << qint64(1300) << none << ""
                                                << "그리지 못한 레이어 1,300개: a: x / 외 1,299개";
        QTest::newRow("a layer without a system beside one with it") << qint64(0) << qint64(0) << qint64(0) << none << qint64(0)
                                                                     << QStringList{"plain"} << "Korea 2000 / Central Belt 2010"
                                                                     << "좌표계가 없어 좌표 그대로 그린 레이어 1개: plain";
        QTest::newRow("no layer with a system: the foot says so") << qint64(0) << qint64(0) << qint64(0) << none << qint64(0)
                                                                   << QStringList{"plain"} << "" << "";
    }
    void leftOutText() {
        QFETCH(qint64, outOfRange);
        QFETCH(qint64, broken);
        QFETCH(qint64, withoutShape);
        QFETCH(QStringList, layers);
        QFETCH(qint64, layerCount);
        QFETCH(QStringList, undefined);
        QFETCH(QString, reference);
        QFETCH(QString, text);
        Gis::Model m;
        m.featuresOutOfRange = outOfRange;
        m.featuresBroken = broken;
        m.featuresWithoutShape = withoutShape;
        m.leftOutLayers = layers;
        m.leftOutLayerCount = layerCount;
        m.undefinedSrsLayers = undefined;
        m.undefinedSrsLayerCount = undefined.size();
        m.srsName = reference;
        QCOMPARE(GisViewer::leftOutText(m), text);
    }
};

QTEST_MAIN(TestGisViewer)
#include "tst_viewer.moc"
