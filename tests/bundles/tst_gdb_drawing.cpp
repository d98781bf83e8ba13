// The survey file drawn in the three GDB windows as the clerk works: chosen through the file
// dialog in "GDB파일 등록" (an unreadable one refused with the file message, nothing stored),
// searched and double-clicked in "GDB파일 조회" and "GDB파일 수정"; the parcels drawn with their
// layers, a click naming the parcel, "오버랩" laying the picture under the drawing, and a bundle
// whose stored file is gone emptying the viewer while its parcels and attachments are listed; a
// second program started from the same home beside it never changes what the window shows.
#include "bundles/gdb_insertu.h"
#include "bundles/gdb_selectu.h"
#include "bundles/gdb_viewu.h"
#include "address/entry_fields.h"
#include "gdb_window_fixture.h"
#include "gis_hostile.h"
#include "gis_long.h"
#include "gis_made.h"
#include "gis_reader_waits.h"
#include "output_checks.h"
#include "gis/gis_read_process.h"
#include "gis/gis_reader.h"
#include "gis/gis_refusal.h"
#include "gis/gis_viewer.h"
#include "platform/hand_over.h"
#include "platform/image_loader.h"
#include "platform/message_box.h"
#include "platform/profile_file.h"
#include "shell/cleanup.h"
#include "shell/grid.h"
#include "viewer/cad_link.h"
#include "window_fixture.h"
#include "viewer_program.h"
#include "work_copy_peer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWheelEvent>
#include <QDir>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <csignal>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The district by its five-digit code, then the lot numbers, as typed.
void typeParcel(AddressEntry* e, const QString& main, const QString& sub) {
    QLineEdit* district = e->districtBox()->lineEdit();
    e->districtBox()->setFocus();
    district->selectAll();
    QTest::keyClicks(district, "25021");
    QTest::keyClick(district, Qt::Key_Return);
    for (auto [field, text] : {std::pair{e->mainNumber(), main}, std::pair{e->subNumber(), sub}}) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
}

QStringList layerItems(GisViewer* v) {
    QStringList items;
    for (int i = 0; i < v->layerList()->count(); ++i) items << v->layerList()->item(i)->text();
    items.sort();
    return items;
}

const QStringList kSurveyLayers{"boundary_points (8)", "lines (3)", "parcels (6)"};

// The line after the title of what another program's box shows ("parcels #0 | JIBUN : B1 | ...").
QString lotLineOf(const QString& attributes) { return attributes.section(QStringLiteral(" | "), 1, 1); }

// What the clerk reads after clicking at a world point of the drawing.
QString clickAt(GisViewer* v, double x, double y) {
    QTest::mouseClick(v, Qt::LeftButton, {}, v->widgetAt(QPointF(x, y)).toPoint());
    if (!v->waitForDrawing()) return QStringLiteral("(no answer)");   // the fields come from the reader process
    return v->attributeText();
}

// Whether the panel shows the clicked feature's outline at the world point `at` (a pixel of its
// colour within two pixels of it).
bool outlinedAt(GisViewer* v, const QPointF& at) {
    const QImage shown = v->grab().toImage();
    const QPoint p = v->widgetAt(at).toPoint();
    const QColor outline = GisViewer::outlineColor();
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QColor c(shown.pixel(p + QPoint(dx, dy)));
            if (std::abs(c.red() - outline.red()) + std::abs(c.green() - outline.green()) + std::abs(c.blue() - outline.blue()) < 40) return true;
        }
    return false;
}

// A vertex of the long parcel's boundary the clerk sees: in the panel, above the foot, under none
// of its corner controls or its attribute box. False when none is.
bool boundaryInSight(GisViewer* v, qint64 vertices, QPointF* at) {
    const QRect sight = v->rect().adjusted(12, 12, -12, -80);
    for (int k = 0; k < 64; ++k) {
        const QPointF p = GisLong::boundaryPoint(vertices * k / 64, vertices);
        const QPoint w = v->widgetAt(p).toPoint();
        bool clear = sight.contains(w);
        for (int dy = -3; clear && dy <= 3; dy += 3)
            for (int dx = -3; clear && dx <= 3; dx += 3) clear = v->childAt(w + QPoint(dx, dy)) == nullptr;
        if (clear) {
            *at = p;
            return true;
        }
    }
    return false;
}

// A survey file of one parcel (30 m across from 198770 453150 in EPSG:5186) in a layer named
// `layer`, its fields JIBUN of "12-3" and `field` of `value`: a GeoPackage (GDAL's writer) where
// `path` ends in .gpkg, else a GeoJSON (its properties in the order their names sort); "" when it
// cannot be written.
QString oneParcelFile(const QString& path, const QString& layer, const QString& field, const QString& value) {
    if (path.endsWith(".gpkg")) {
        GisMade::LayerSpec spec;
        spec.name = layer;
        spec.fields = QStringList{"JIBUN", field};
        spec.rows = {{"12-3", value}};
        return GisMade::gpkg(path, {spec});
    }
    const QByteArray name = QJsonDocument(QJsonArray{layer}).toJson(QJsonDocument::Compact).chopped(1).sliced(1);   // (escaped, in its quotes)
    const QByteArray json = R"({"type": "FeatureCollection", "name": )" + name
                            + R"(, "crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::5186"}}, "features": [{"type": "Feature", "properties": )"
                            + QJsonDocument(QJsonObject{{"JIBUN", "12-3"}, {field, value}}).toJson(QJsonDocument::Compact)
                            + R"(, "geometry": {"type": "Polygon", "coordinates": [[[198770, 453150], [198800, 453150], [198800, 453180], [198770, 453180], [198770, 453150]]]}}]})";
    return GisHostile::writeFile(path, json) ? path : QString();
}

// The wheel turned `steps` steps up over the middle of the drawing, as the clerk zooms in.
void zoomIn(GisViewer* v, int steps) {
    const QPointF middle(v->width() / 2.0, v->height() / 2.0);
    for (int k = 0; k < steps; ++k) {
        QWheelEvent wheel(middle, v->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(v, &wheel);
    }
}
constexpr int kSixteenTimes = 13;   // wheel steps of 1.25: 18 times

// The pixels of the panel in the colour of its layer `layer` (or near it), clear of its corner
// controls.
int pixelsOfLayer(GisViewer* v, int layer) {
    const QImage shown = v->grab().toImage();
    const QColor c = GisViewer::layerColor(layer);
    const qreal dpr = shown.devicePixelRatio();
    int n = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor p(shown.pixel(x, y));
            if (std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue()) < 60 && !v->childAt(QPoint(int(x / dpr), int(y / dpr))))
                ++n;
        }
    return n;
}

// A line through 2,000 points scattered over 1 km in the order a traverse with jumps gives them
// ("crossing"), the same in the order of their eastings ("sorted"), a zigzag of 200,000 vertices
// 8 km wide and 600 m tall ("zigzag"), and a parcel whose boundary zigzags so ("ring"): each a
// GeoPackage of one feature.
QString longSegmentsFile(const QString& dir, const QString& kind) {
    const QString path = dir + QStringLiteral("/") + kind + QStringLiteral(".gpkg");
    if (kind == QLatin1String("crossing") || kind == QLatin1String("sorted"))
        return GisLong::pathGpkg(path, GisLong::scatteredPoints(2000, 1000, kind == QLatin1String("sorted")));
    return GisLong::pathGpkg(path, GisLong::zigzagPoints(200'000, 8000, 600), kind == QLatin1String("ring"));
}

} // namespace

class TestGdbDrawing : public QObject {
    Q_OBJECT
    GdbWindowFixture fx;

    // "GDB선택", the path typed into the dialog, Enter.
    void chooseThroughDialog(QWidget* w, const QString& path) {
        bool answered = false;
        vztest::onNextModal([&](QWidget* dialog) {
            auto* fd = qobject_cast<QFileDialog*>(dialog);
            QVERIFY(fd);
            QCOMPARE(fd->windowTitle(), QString("등록할 GDB파일 선택"));
            QVERIFY(vztest::typeFileName(dialog, path));
            answered = !fd->isVisible();
        });
        QTest::mouseClick(vztest::shownButton(w, "GDB선택"), Qt::LeftButton);
        QVERIFY(answered);
    }

    // "GDB파일 조회" (`key` gdb_view, opened by a clerk of level 2) or "GDB파일 수정" (gdb_select)
    // with a bundle old.gdb registered on 12-3 (its stored file replaced by a copy of `file` when
    // one is given): the parcel searched and the found bundle opened (double-clicked in the view
    // window; the edit window opens its one bundle at once). Null when the window does not open
    // or the file cannot be put in place.
    QWidget* bundleWindow(const QString& key, const QString& file = QString()) {
        fx.registerBundle("old.gdb", "2009-05-01", 1);
        const QString stored = fx.storeDir + "/2009/old.gdb";
        if (!file.isEmpty() && !(QFile::remove(stored) && QFile::copy(file, stored))) return nullptr;
        if (key == "gdb_view") vztest::setUser(2, 7);
        QWidget* w = vztest::openActive(key);
        auto* view = qobject_cast<Tgdb_view*>(w);
        auto* edit = qobject_cast<Tgdb_select*>(w);
        if (!view && !edit) return nullptr;
        typeParcel(view ? view->address() : edit->address(), "12", "3");
        QTest::mouseClick(vztest::shownButton(w, "검색"), Qt::LeftButton);
        if (view) vztest::doubleClickRow(view->xgrid(), 1);
        return w;
    }
    Tgdb_view* viewWindowWithTheBundle(const QString& file = QString()) { return qobject_cast<Tgdb_view*>(bundleWindow("gdb_view", file)); }

    // "GDB파일 등록" with `file` chosen at "GDB선택" and drawn, no message shown; null (the test
    // failed) when it is not.
    Tgdb_insert* registerWindowDrawing(const QString& file, const MessageRecorder& rec) {
        auto* w = qobject_cast<Tgdb_insert*>(vztest::openActive("gdb_insert"));
        if (!w) return nullptr;
        chooseThroughDialog(w, file);
        const bool drawn = w->viewer()->waitForDrawing(60000) && w->viewer()->model();
        if (QTest::currentTestFailed() || !drawn || !rec.texts.isEmpty()) {
            qWarning("%s not drawn: %s %s", qPrintable(file), qPrintable(rec.last()), qPrintable(w->viewer()->detail()));
            return nullptr;
        }
        return w;
    }

private Q_SLOTS:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        vztest::setUser(1, 7);
        fx.setUp();
    }
    void cleanup() {
        vztest::closeOpened();   // (each window, and its readers, gone before the next test)
        vztest::closeBackend();
    }

    void registerWindowDrawsTheChosenFileAndRefusesAnUnreadableOne() {
        MessageRecorder rec(true);
        auto* w = qobject_cast<Tgdb_insert*>(vztest::openActive("gdb_insert"));
        QVERIFY(w);
        chooseThroughDialog(w, fx.file("survey_25021_12-3.gdb"));
        GisViewer* v = w->viewer();
        QVERIFY(v->waitForDrawing());
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(w->gdbName()->text(), QString("survey_25021_12-3.gdb"));
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(w->surveyDate()));   // (the window is active again once the dialog is gone)
        QCOMPARE(layerItems(v), kSurveyLayers);
        QVERIFY(v->openButton()->isVisible());
        QCOMPARE(clickAt(v, 198785, 453170).section('\n', 1, 1), QString("JIBUN : 12-3"));

        // A file that no reader takes: the message at "GDB선택", why under it, the file not taken,
        // nothing stored.
        const QString bad = fx.file("scan.gdb", "this is no survey file");
        chooseThroughDialog(w, bad);
        QVERIFY(v->waitForDrawing());
        QCOMPARE(rec.texts, QStringList({ImageLoader::badFileMessage()}));
        QCOMPARE(rec.details, QStringList({"이 뷰어가 읽는 종류의 파일이 아니거나, 그 종류이지만 손상된 파일입니다. " + GisRefusal::kindsRead()}));
        QCOMPARE(v->refusalText(), rec.details.value(0));
        QVERIFY(w->gdbName()->text().isEmpty());
        QVERIFY(!v->model());
        QCOMPARE(v->statusText(), ImageLoader::badFileMessage());
        QVERIFY(!v->openButton()->isVisible());   // (nothing refused is handed to the GDB program)
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(vztest::shownButton(w, "GDB선택")));
        GdbWindowFixture::enter(w->address(), "12", "3");
        w->addParcelClick();
        QCOMPARE(rec.last(), QString("GDB파일을 선택하십시오!"));
        QCOMPARE(vztest::scalar("SELECT COUNT(*) FROM c_gdbfile").toInt(), 0);
        QVERIFY(QFile::exists(bad));
        w->close();
    }

    // A file with nothing to draw (its one point at NaN; an index that points past its shapes) is
    // refused at "GDB선택" as an unreadable one is: the file message, the file not taken.
    void registerWindowRefusesAFileWithNothingToDraw() {
        QTemporaryDir dir;
        for (const QString& file : {GisHostile::nanPointGeoJson(dir.path()), GisHostile::pastEndShxZip(dir.path())}) {
            MessageRecorder rec(true);
            auto* w = qobject_cast<Tgdb_insert*>(vztest::openActive("gdb_insert"));
            QVERIFY(w);
            chooseThroughDialog(w, file);
            QVERIFY(w->viewer()->waitForDrawing());
            QCOMPARE(rec.texts, QStringList({ImageLoader::badFileMessage()}));
            QVERIFY2(rec.details.value(0).startsWith("파일에 그릴 도형이 없습니다 (레이어 1개, "), qPrintable(rec.details.value(0)));
            QVERIFY(w->gdbName()->text().isEmpty());
            QCOMPARE(w->viewer()->statusText(), ImageLoader::badFileMessage());
            w->close();
        }
    }

    // A file whose read never ends (a GeoPackage with a view over an endless query): the clerk
    // chooses another file while it is read, and later closes the window during such a read; the
    // window answers at once each time (a wait for the read would never end) and the stuck
    // reader's process is gone.
    void registerWindowNeverWaitsForAStuckRead() {
        QTemporaryDir dir;
        const QString stuck = GisHostile::hostileRecursiveViewGpkg(dir.path());
        QVERIFY(!stuck.isEmpty());
        MessageRecorder rec(true);
        auto* w = qobject_cast<Tgdb_insert*>(vztest::openActive("gdb_insert"));
        QVERIFY(w);
        GisViewer* v = w->viewer();

        chooseThroughDialog(w, stuck);
        const qint64 first = waitStarted(*v->readProcess());
        QVERIFY(first > 0);
        QTest::qWait(500);
        QVERIFY(v->isBusy());
        QCOMPARE(v->statusText(), QString());   // (still reading: "GDB파일을 읽는 중입니다...")
        QCOMPARE(w->gdbName()->text(), QFileInfo(stuck).fileName());

        // Another file, chosen during the read: drawn.
        chooseThroughDialog(w, fx.file("survey_25021_12-3.gdb"));
        QVERIFY(waitGone(first));
        QVERIFY(v->waitForDrawing());
        QCOMPARE(layerItems(v), kSurveyLayers);
        QCOMPARE(w->gdbName()->text(), QString("survey_25021_12-3.gdb"));
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last()));

        // The stuck file again, and the window closed during its read.
        chooseThroughDialog(w, stuck);
        const qint64 second = waitStarted(*v->readProcess());
        QVERIFY(second > 0 && second != first);
        QTest::qWait(300);
        QVERIFY(v->isBusy());
        w->close();
        QVERIFY(waitGone(second));
        QCOMPARE(vztest::scalar("SELECT COUNT(*) FROM c_gdbfile").toInt(), 0);
    }

    // Files made the way they fail, chosen at "GDB선택" as a clerk chooses them: a loose GeoJSON
    // whose parcel carries a remark of 3 million syllables (the layer named after the chosen file,
    // the remark cut in the box, the box within the panel); a GeoPackage whose first layer has no
    // defined system (drawn as it stands, said over the foot); a file larger than the reader reads
    // (refused at once with the file message, the old work copy left alone); a ZIP of 101
    // Shapefile sets in a folder with '}' (every set drawn); a parcel whose remark is 301 emoji
    // (cut once, after 300, with its whole length); a parcel of a layer without fields (the box
    // says the layer has none).
    void registerWindowShowsFilesMadeTheWayTheyFail_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a remark of 3 million syllables in a loose GeoJSON") << "long";
        QTest::newRow("a first layer without a defined system") << "undefined";
        QTest::newRow("a file larger than the reader reads") << "huge";
        QTest::newRow("a ZIP of 101 Shapefile sets in a folder with '}'") << "sets";
        QTest::newRow("a remark of 301 emoji") << "emoji";
        QTest::newRow("a layer without fields") << "no fields";
    }
    void registerWindowShowsFilesMadeTheWayTheyFail() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString file;
        if (kind == "long") {
            file = dir.filePath("parcels.geojson");
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral(R"({"type": "FeatureCollection", "crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::5186"}},
                "features": [{"type": "Feature", "properties": {"JIBUN": "12-3", "remark": "%1"},
                "geometry": {"type": "Polygon", "coordinates": [[[198770, 453150], [198800, 453150], [198800, 453200], [198770, 453200], [198770, 453150]]]}}]})")
                        .arg(QString(3'000'000, QChar(u'가')))
                        .toUtf8());
        } else if (kind == "undefined") {
            file = GisMade::undefinedFirstLayerGpkg(dir.filePath("old_survey.gpkg"), 0);
        } else if (kind == "sets") {
            QList<QPair<QString, bool>> sets;
            for (int i = 0; i < 101; ++i) sets << qMakePair(QStringLiteral("set%1").arg(i, 3, 10, QLatin1Char('0')), true);
            QVERIFY(QDir(dir.path()).mkpath("측량 {2024}"));
            file = GisMade::shapefileSetsZip(dir.filePath("측량 {2024}/sets.zip"), sets);
        } else if (kind == "emoji" || kind == "no fields") {
            GisMade::LayerSpec spec;
            spec.name = QStringLiteral("parcels");
            if (kind == "emoji") {
                spec.fields = {"JIBUN", "remark"};
                spec.rows = {{"12-3", QString::fromUtf8("\U0001F44D\U0001F3FD").repeated(301)}};
            } else {
                spec.rows = {{}};
            }
            file = GisMade::gpkg(dir.filePath("parcels.gpkg"), {spec});
        } else {
            file = dir.filePath("huge.gdb");
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(GisReader::kMaxFileBytes + 1));   // (sparse: nothing written)
        }
        QVERIFY(!file.isEmpty());
        MessageRecorder rec(true);
        auto* w = qobject_cast<Tgdb_insert*>(vztest::openActive("gdb_insert"));
        QVERIFY(w);
        GisViewer* v = w->viewer();
        chooseThroughDialog(w, fx.file("survey_25021_12-3.gdb"));   // what the work copy held before
        QVERIFY(v->waitForDrawing());
        const QByteArray before = GdbWindowFixture::surveyFile();
        chooseThroughDialog(w, file);
        QVERIFY(v->waitForDrawing());
        if (kind == "huge") {
            QCOMPARE(rec.texts, QStringList{ImageLoader::badFileMessage()});
            QVERIFY(w->gdbName()->text().isEmpty());
            QVERIFY(!v->model());
            QFile work(GdbAttachment::workFile());
            QVERIFY(work.open(QIODevice::ReadOnly));
            QCOMPARE(work.readAll(), before);
        } else if (kind == "long") {
            QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last() + " " + v->detail()));
            QCOMPARE(layerItems(v), QStringList{"parcels (1)"});
            const QString text = clickAt(v, 198785, 453170);
            QVERIFY2(text.startsWith("parcels #") && text.contains("… (전체 3,000,000자)") && text.size() < 1000, qPrintable(text.left(200)));
            QVERIFY(QRect(QPoint(0, 0), v->size()).contains(v->attributeBox()->geometry()));
        } else if (kind == "sets") {
            QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last() + " " + v->detail()));
            QCOMPARE(w->gdbName()->text(), QString("sets.zip"));
            QCOMPARE(v->layerList()->count(), 101);
            QCOMPARE(layerItems(v).first(), QString("set000 (6)"));
            QCOMPARE(v->leftOutText(), QString());
            QCOMPARE(clickAt(v, 198785, 453170).section('\n', 1, 1), QString("JIBUN : 12-3"));
        } else if (kind == "emoji" || kind == "no fields") {
            QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last() + " " + v->detail()));
            const QString text = clickAt(v, 198785, 453165);
            if (kind == "emoji")
                QCOMPARE(text, "parcels #1\nJIBUN : 12-3\nremark : " + QString::fromUtf8("\U0001F44D\U0001F3FD").repeated(300) + "… (전체 301자)");
            else
                QCOMPARE(text, "parcels #1\n" + GisViewer::attributesNoneText());
        } else {
            QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last()));
            QCOMPARE(layerItems(v), QStringList({"plain (6)", "points (8)"}));
            QVERIFY2(v->leftOutText().contains("좌표계가 없어 좌표 그대로 그린 레이어 1개: plain"), qPrintable(v->leftOutText()));
            QVERIFY(v->footText().endsWith(v->model()->srsName));
            QCOMPARE(v->model()->srsEpsg, 5174);
        }
        w->close();
    }

    // A GeoPackage copied while the program writing it had it open: its last parcels are still in
    // its write-ahead log beside it, which the reader never reads (it reads the chosen file alone).
    // Chosen at "GDB선택", what the file holds is drawn and the note over the foot says that what
    // the log holds was not read; a log left empty, or beside a file of another kind, says nothing.
    void rowsLeftInAGeoPackagesLogAreSaidToBeUnread_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("note");
        QTest::newRow("its log beside it") << "log" << GisViewer::unreadLogText();
        QTest::newRow("a ZIP of it and its log") << "zip" << GisViewer::unreadLogText();
        QTest::newRow("an empty log beside it") << "empty" << QString();
        QTest::newRow("a log of a GeoJSON's name beside it") << "geojson" << QString();
    }
    void rowsLeftInAGeoPackagesLogAreSaidToBeUnread() {
        QFETCH(QString, kind);
        QFETCH(QString, note);
        QTemporaryDir dir;
        QString file = dir.filePath("parcels.gpkg");
        const QString log = file + "-wal";
        QVERIFY(GisMade::parcelsWithRowsInTheLog(file, kind == "empty" ? QString() : log));
        if (kind == "empty") QVERIFY(GisHostile::writeFile(log, QByteArray()));
        if (kind == "zip") {
            QList<GisHostile::Member> members;
            for (const QString& member : {file, log}) {
                QFile f(member);
                QVERIFY(f.open(QIODevice::ReadOnly));
                GisHostile::Member m;
                m.name = QFileInfo(member).fileName().toUtf8();
                m.head = f.readAll();
                members << m;
            }
            file = GisHostile::writeZip(dir.filePath("parcels.zip"), members);
            QVERIFY(QFile::remove(log));
        } else if (kind == "geojson") {
            file = dir.filePath("parcels.geojson");
            QVERIFY(QFile::rename(log, file + "-wal"));   // (taken aside first: a read of the GeoPackage beside it would take it in)
            QVERIFY(GisMade::translateFile(file, "GeoJSON", dir.filePath("parcels.gpkg")));
        }
        QVERIFY(!file.isEmpty());
        MessageRecorder rec(true);
        Tgdb_insert* w = registerWindowDrawing(file, rec);
        QVERIFY(w);
        GisViewer* v = w->viewer();
        QCOMPARE(layerItems(v), QStringList{"parcels (2)"});
        QCOMPARE(v->leftOutText(), note);
        w->close();
    }

    // A line of long segments that cross one another, or of long ones that do not, a zigzag of
    // 200,000 vertices and a parcel whose boundary zigzags so, chosen at "GDB선택": each drawn at once
    // where it lies, fitted and after the wheel has zoomed in 18 times (a line's pixels, not its
    // segments' lengths, are the work; before, such a line took minutes to draw, and more zoomed in).
    void registerWindowDrawsLongSegmentsAtOnce_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a line through 2,000 scattered points") << "crossing";
        QTest::newRow("the same points in the order of their eastings") << "sorted";
        QTest::newRow("a zigzag of 200,000 vertices") << "zigzag";
        QTest::newRow("a parcel whose boundary zigzags 200,000 times") << "ring";
    }
    void registerWindowDrawsLongSegmentsAtOnce() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString file = longSegmentsFile(dir.path(), kind);
        QVERIFY(!file.isEmpty());
        MessageRecorder rec(true);
        Tgdb_insert* w = registerWindowDrawing(file, rec);
        QVERIFY(w);
        GisViewer* v = w->viewer();
        QCOMPARE(v->model()->layers.size(), std::size_t(1));
        QVERIFY2(pixelsOfLayer(v, 0) > 2000, qPrintable(QString::number(pixelsOfLayer(v, 0))));
        const double fitted = v->scale();
        zoomIn(v, kSixteenTimes);
        QVERIFY(v->scale() > 16 * fitted);
        QVERIFY(v->waitForDrawing());
        QVERIFY2(pixelsOfLayer(v, 0) > 2000, qPrintable(QString::number(pixelsOfLayer(v, 0))));
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last()));
        w->close();
    }

    // While the zigzag is painted zoomed in, another file chosen at "GDB선택" is drawn at once, and
    // the window closed goes at once (its viewer no longer waits for the painting, which stops on its
    // worker): neither waits for the painting (before, minutes).
    void registerWindowNeverWaitsForAPainting_data() {
        QTest::addColumn<bool>("close");
        QTest::newRow("four parcels chosen next") << false;
        QTest::newRow("the window closed") << true;
    }
    void registerWindowNeverWaitsForAPainting() {
        QFETCH(bool, close);
        QTemporaryDir dir;
        const QString zigzag = longSegmentsFile(dir.path(), "zigzag");
        QVERIFY(!zigzag.isEmpty());
        MessageRecorder rec(true);
        QPointer<Tgdb_insert> w = registerWindowDrawing(zigzag, rec);
        QVERIFY(w);
        GisViewer* v = w->viewer();
        zoomIn(v, kSixteenTimes);
        QCoreApplication::processEvents();   // (the painting of the new view starts)
        QVERIFY(v->isBusy());
        QElapsedTimer t;
        t.start();
        if (close) {   // (deleted on close, as the program's windows are)
            w->setAttribute(Qt::WA_DeleteOnClose, true);
            QVERIFY(w->close());
            QTRY_VERIFY(!w);
            QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));   // (a hang guard: it goes at once)
            return;
        }
        chooseThroughDialog(w, fx.file("survey_25021_12-3.gdb"));
        QVERIFY(v->waitForDrawing());
        QCOMPARE(layerItems(v), kSurveyLayers);
        QCOMPARE(clickAt(v, 198785, 453170).section('\n', 1, 1), QString("JIBUN : 12-3"));
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last()));
        w->close();
    }

    // A loose GeoJSON chosen at "GDB선택" as grid.geojson: its layer named alike in the list, the
    // box and the note over the foot — by its own name ("5", the number of the descriptor the
    // reader reads its file through; "gdbtemp", as the work copy) or, without one, by the file's.
    void registerWindowNamesTheLayerAsItIs_data() {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no name of its own") << QString() << "grid";
        QTest::newRow("named 5") << "5" << "5";
        QTest::newRow("named gdbtemp") << "gdbtemp" << "gdbtemp";
    }
    void registerWindowNamesTheLayerAsItIs() {
        QFETCH(QString, own);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        const QString file = dir.filePath("grid.geojson");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(GisMade::gridlessParcelsGeoJson(own));
        }
        MessageRecorder rec(true);
        auto* w = qobject_cast<Tgdb_insert*>(vztest::openActive("gdb_insert"));
        QVERIFY(w);
        chooseThroughDialog(w, file);
        GisViewer* v = w->viewer();
        QVERIFY(v->waitForDrawing());
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last() + " " + v->detail()));
        QCOMPARE(w->gdbName()->text(), QString("grid.geojson"));
        QCOMPARE(layerItems(v), QStringList{shown + " (6)"});
        QCOMPARE(clickAt(v, 127.0015, 37.5005), shown + " #1\nJIBUN : 2");
        QCOMPARE(v->leftOutText(), "좌표계의 격자 파일 없이 그린 레이어 1개: " + shown);
        QVERIFY2(v->footText().endsWith("이름 없는 좌표계"), qPrintable(v->footText()));
        w->close();
    }

    // The reader that read the drawing gone (killed, as a slow answer gets it killed): a click on
    // a parcel in "GDB파일 조회" still names it, through a new reader of the same file.
    void viewWindowNamesAParcelAfterItsReaderHasGone() {
        MessageRecorder rec(true);
        Tgdb_view* w = viewWindowWithTheBundle();
        QVERIFY(w);
        GisViewer* v = w->viewer();
        QVERIFY(v->waitForDrawing());
        const qint64 first = v->readProcess()->processId();
        QVERIFY(first > 0);
        ::kill(pid_t(first), SIGKILL);
        QVERIFY(waitGone(first));
        QCOMPARE(clickAt(v, 198785, 453170).section('\n', 1, 1), QString("JIBUN : 12-3"));
        QVERIFY(v->readProcess()->processId() != first);
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last()));
        w->close();
    }

    // A GeoJSON whose parcels all share one id (as an export that writes a code that is not
    // unique as the id makes it), chosen in "GDB파일 등록" and stored in a bundle opened in
    // "GDB파일 조회": each click names the parcel clicked, also after the file's readers have gone.
    void eachClickNamesItsOwnParcelWhereTheIdsRepeat_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("GDB파일 등록") << "gdb_insert";
        QTest::newRow("GDB파일 조회") << "gdb_view";
    }
    void eachClickNamesItsOwnParcelWhereTheIdsRepeat() {
        QFETCH(QString, window);
        MessageRecorder rec(true);
        QTemporaryDir dir;
        const QString file = GisMade::parcelsGeoJson(dir.filePath("parcels.geojson"), 30, 3, 7);
        QVERIFY(!file.isEmpty());
        QWidget* w = nullptr;
        if (window == "gdb_insert") {
            w = vztest::openActive("gdb_insert");
            QVERIFY(w);
            chooseThroughDialog(w, file);
        } else {
            w = viewWindowWithTheBundle(file);
        }
        QVERIFY(w);
        GisViewer* v = w->findChild<GisViewer*>();
        QVERIFY(v);
        QVERIFY(v->waitForDrawing());
        auto lotOf = [&](int parcel) {
            const QPointF at = GisMade::parcelMiddle(parcel);
            return clickAt(v, at.x(), at.y()).section('\n', 1, 1);
        };
        QCOMPARE(lotOf(15), QString("JIBUN : lot15"));
        for (const qint64 pid : {v->readProcess()->processId(), v->readProcess()->spareProcessId()})
            if (pid > 0) QVERIFY(::kill(pid_t(pid), SIGKILL) == 0 && waitGone(pid));
        QCOMPARE(lotOf(29), QString("JIBUN : lot29"));
        QCOMPARE(lotOf(0), QString("JIBUN : lot0"));
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last()));
        w->close();
    }

    // A parcel whose boundary has 1,000,000 vertices (as a digitised river bank has), chosen at
    // "GDB선택": a click inside it names it and outlines it over the drawing (its boundary shows the
    // outline's colour), and the outline stays while the mouse moves over the parcel and drags the
    // drawing; a click on the parcel beside it takes the outline there.
    void aLongBoundaryIsOutlinedWhereverTheMouseGoes() {
        constexpr qint64 kVertices = 1'000'000;
        QTemporaryDir dir;
        const QString file = GisLong::longParcelGpkg(dir.filePath("river_bank.gpkg"), kVertices);
        QVERIFY(!file.isEmpty());
        MessageRecorder rec(true);
        Tgdb_insert* w = registerWindowDrawing(file, rec);
        QVERIFY(w);
        GisViewer* v = w->viewer();
        QVERIFY(v->model()->layers.at(0).vertexCount > kVertices);

        const QPointF inside = GisLong::kMiddle + QPointF(GisLong::kRadius / 3, GisLong::kRadius / 4);
        QCOMPARE(clickAt(v, inside.x(), inside.y()), QString("parcels #1\nJIBUN : 1-1"));
        QPointF edge;
        QVERIFY(boundaryInSight(v, kVertices, &edge));
        QVERIFY(outlinedAt(v, edge));

        // The mouse over the parcel: the foot follows it, the outline stays.
        QPoint at = v->widgetAt(inside).toPoint();
        for (int k = 0; k < 20; ++k) {
            at += QPoint(k % 2 ? 7 : -5, k % 3 ? 4 : -6);
            QTest::mouseMove(v, at);
        }
        QVERIFY(v->waitForDrawing());
        QVERIFY2(v->footText().startsWith("X "), qPrintable(v->footText()));
        QVERIFY(outlinedAt(v, edge));
        QCOMPARE(v->attributeText(), QString("parcels #1\nJIBUN : 1-1"));

        // A drag: the drawing and its outline move with the mouse.
        QTest::mousePress(v, Qt::LeftButton, {}, at);
        for (int k = 0; k < 10; ++k) QTest::mouseMove(v, at + QPoint(-4 * (k + 1), 2 * (k + 1)));
        QTest::mouseRelease(v, Qt::LeftButton, {}, at + QPoint(-40, 20));
        QVERIFY(v->waitForDrawing());
        QCOMPARE(v->selected().feature, 0);   // (a drag is no click)
        QVERIFY(boundaryInSight(v, kVertices, &edge));
        QVERIFY(outlinedAt(v, edge));

        // The parcel beside it clicked: the outline goes with the click.
        const QPointF beside = GisLong::smallParcelMiddle(0);
        QCOMPARE(clickAt(v, beside.x(), beside.y()), QString("parcels #2\nJIBUN : 2-1"));
        QVERIFY(outlinedAt(v, beside + QPointF(15, 0)));
        QVERIFY(!outlinedAt(v, edge));
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last()));
        w->close();
    }

    // After the file drawn was replaced by another file (as another program may write over it), a
    // click on a feature whose values a reader reads again (a GeoPackage, a Shapefile set) says so;
    // one whose values the drawing kept (a GeoJSON) still shows them.
    void aClickAfterTheFileWasReplacedSaysSo_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("after");   // the second line after the file was replaced
        QTest::newRow("GeoPackage") << "survey.gpkg" << GisViewer::fileChangedText();
        QTest::newRow("zipped Shapefile set") << "korean_shp_cpg.zip" << GisViewer::fileChangedText();
        QTest::newRow("GeoJSON") << "src/parcels.geojson" << "JIBUN : 12-3";
    }
    void aClickAfterTheFileWasReplacedSaysSo() {
        QFETCH(QString, fixture);
        QFETCH(QString, after);
        QTemporaryDir dir;
        const QString file = dir.filePath(QFileInfo(fixture).fileName());
        QVERIFY(QFile::copy(gisFixture(fixture), file));
        MessageRecorder rec(true);
        Tgdb_insert* w = registerWindowDrawing(file, rec);
        QVERIFY(w);
        GisViewer* v = w->viewer();
        QCOMPARE(clickAt(v, 198785, 453170).section('\n', 1, 1), QString("JIBUN : 12-3"));
        // another file written in the work copy's place, as a copy takes its place
        const QString work = AppPaths::gdbWorkFile();
        QCOMPARE(QFileInfo(v->filePath()).absoluteFilePath(), QFileInfo(work).absoluteFilePath());
        QVERIFY(QFile::copy(gisFixture("two_srs.gpkg"), work + ".new"));
        QCOMPARE(::rename(QFile::encodeName(work + ".new").constData(), QFile::encodeName(work).constData()), 0);
        QCOMPARE(clickAt(v, 198785, 453170).section('\n', 1, 1), after);
        QCOMPARE(clickAt(v, 198785, 453170).section('\n', 1, 1), after);   // (and again)
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last()));
        w->close();
    }

    // A name or value holding a line break (of any kind) or a tab shows it as a mark in its row:
    // each row of the box is one field, whether the drawing kept the values (a GeoJSON) or a
    // reader reads them (a GeoPackage).
    void breaksInAValueShowInItsOwnRow_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("LF, GeoJSON") << "geojson" << "경계\n확정" << "경계↵확정";
        QTest::newRow("CRLF, GeoJSON") << "geojson" << "경계\r\n확정" << "경계↵확정";
        QTest::newRow("CR, GeoPackage") << "gpkg" << "경계\r확정" << "경계↵확정";
        QTest::newRow("LF and CRLF, GeoPackage") << "gpkg" << "가\n나\r\n다" << "가↵나↵다";
        QTest::newRow("line and paragraph separators, GeoJSON") << "geojson" << QString::fromUtf16(u"가\u2028나\u2029다") << "가↵나↵다";
        QTest::newRow("NEL, vertical tab, form feed, GeoPackage") << "gpkg" << QString::fromUtf16(u"가\u0085나\v다\f라") << "가↵나↵다↵라";
        QTest::newRow("tabs, GeoJSON") << "geojson" << "가\t나\t\t다" << "가⇥나⇥⇥다";
        QTest::newRow("a break at either end, GeoPackage") << "gpkg" << "\n경계\n" << "↵경계↵";
    }
    void breaksInAValueShowInItsOwnRow() {
        QFETCH(QString, kind);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        const QString name = QStringLiteral("비\n고");   // (a field's name may hold one too)
        const QString file = oneParcelFile(dir.filePath("breaks." + kind), "parcels", name, value);
        QVERIFY(!file.isEmpty());
        MessageRecorder rec(true);
        Tgdb_insert* w = registerWindowDrawing(file, rec);
        QVERIFY(w);
        GisViewer* v = w->viewer();
        const QStringList rows = clickAt(v, 198785, 453165).split('\n');
        const QString title = kind == "gpkg" ? "parcels #1" : "parcels #0";   // (GDAL's GeoJSON reader counts from 0)
        QCOMPARE(rows, QStringList({title, "JIBUN : 12-3", "비↵고 : " + shown}));
        QCOMPARE(v->attributePanel()->text(), v->attributeText());
        w->close();
    }

    // A layer's name, a field's and a value as the layer list and the box show them, chosen as
    // survey.gpkg or survey.geojson: a break or a tab as a mark, each name and value set apart in a
    // direction of its own (what the list and the box hold; and painted as the same row written in
    // the order it reads, an override or a right-to-left name turning nothing beside it), a
    // GeoPackage's layer named only blanks (ogr2ogr -nln "   ") under the chosen file's name, once.
    void namesAndValuesKeepToTheirRows_data() {
        QTest::addColumn<QString>("kind");   // gpkg, geojson, or ogr2ogr (a GeoPackage it made of the GeoJSON)
        QTest::addColumn<QString>("layer");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("item");          // what the layer list holds
        QTest::addColumn<QStringList>("rows");      // what the box holds
        QTest::addColumn<QString>("seenItem");      // the item and the rows written in the order they read
        QTest::addColumn<QStringList>("seenRows");  // (none: not compared, a row that wraps)
        const QString fsi(QChar(0x2068)), pdi(QChar(0x2069)), rlo(QChar(0x202E)), lro(QChar(0x202D)), pdf(QChar(0x202C));
        const QStringList plain{"JIBUN : 12-3", "비고 : 경계"};
        QTest::newRow("a GeoPackage's layer named only blanks, by ogr2ogr") << "ogr2ogr" << "parcels" << "비고" << "경계" << "survey (1)"
                                                                           << QStringList{"survey #1"} + plain << "" << QStringList();
        QTest::newRow("a GeoPackage's layer named only blanks") << "gpkg" << " \t " << "비고" << "경계" << "survey (1)" << QStringList{"survey #1"} + plain
                                                                << "" << QStringList();
        QTest::newRow("a line break in a layer's name, GeoJSON") << "geojson" << "지적\n도면" << "비고" << "경계" << "지적↵도면 (1)"
                                                                 << QStringList{"지적↵도면 #0"} + plain << "" << QStringList();
        QTest::newRow("a tab and CRLF in a layer's name, GeoPackage") << "gpkg" << "지적\t도\r\n면" << "비고" << "경계" << "지적⇥도↵면 (1)"
                                                                      << QStringList{"지적⇥도↵면 #1"} + plain << "" << QStringList();
        QTest::newRow("an override in a layer's name, GeoJSON")
            << "geojson" << rlo + "AB" << "비고" << "경계" << fsi + rlo + "AB" + pdi + " (1)" << QStringList{fsi + rlo + "AB" + pdi + " #0"} + plain << "BA (1)"
            << QStringList{"BA #0"} + plain;
        QTest::newRow("an override in a field's name, GeoPackage")
            << "gpkg" << "parcels" << rlo + "AB" << "12" << "parcels (1)" << QStringList{"parcels #1", "JIBUN : 12-3", fsi + rlo + "AB" + pdi + " : 12"} << ""
            << QStringList{"parcels #1", "JIBUN : 12-3", "BA : 12"};
        QTest::newRow("an end of an isolate before an override in a field's name, GeoJSON")
            << "geojson" << "parcels" << "a" + pdi + rlo + "bc" << "12" << "parcels (1)"
            << QStringList{"parcels #0", "JIBUN : 12-3", fsi + fsi + "a" + pdi + rlo + "bc" + pdi + " : 12"} << "" << QStringList{"parcels #0", "JIBUN : 12-3", "acb : 12"};
        QTest::newRow("right-to-left names and value, GeoPackage")
            << "gpkg" << "שכבה" << "שם" << "ערך 12" << fsi + "שכבה" + pdi + " (1)"
            << QStringList{fsi + "שכבה" + pdi + " #1", "JIBUN : 12-3", fsi + "שם" + pdi + " : " + fsi + "ערך 12" + pdi} << lro + "הבכש (1)" + pdf
            << QStringList{lro + "הבכש #1" + pdf, "JIBUN : 12-3", lro + "םש : 12 ךרע" + pdf};
        const QString x299(299, QLatin1Char('x'));
        QTest::newRow("an override in a value cut, with the cut's note after it, GeoJSON")
            << "geojson" << "parcels" << "비고" << rlo + x299 + "xxxxx" << "parcels (1)"
            << QStringList{"parcels #0", "JIBUN : 12-3", "비고 : " + fsi + rlo + x299 + pdi + "… (전체 305자)"} << "" << QStringList();
    }
    void namesAndValuesKeepToTheirRows() {
        QFETCH(QString, kind);
        QFETCH(QString, layer);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, item);
        QFETCH(QStringList, rows);
        QFETCH(QString, seenItem);
        QFETCH(QStringList, seenRows);
        QTemporaryDir dir;
        QString file;
        if (kind == "ogr2ogr") {
            const QString made = oneParcelFile(dir.filePath("made.geojson"), layer, field, value);
            file = dir.filePath("survey.gpkg");
            QVERIFY(!made.isEmpty() && GisMade::translateFile(file, "GPKG", made, {"-nln", "   "}));
        } else {
            file = oneParcelFile(dir.filePath("survey." + kind), layer, field, value);
        }
        QVERIFY(!file.isEmpty());
        MessageRecorder rec(true);
        Tgdb_insert* w = registerWindowDrawing(file, rec);
        QVERIFY(w);
        GisViewer* v = w->viewer();
        QListWidget* list = v->layerList();
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), item);
        QCOMPARE(v->leftOutText(), QString());
        QCOMPARE(clickAt(v, 198785, 453165).split('\n'), rows);
        GisAttributeText* text = v->attributePanel();
        QCOMPARE(text->text(), v->attributeText());
        // what the list and the box paint, against the same written in the order it reads
        if (!seenItem.isEmpty()) {
            const QImage shown = list->grab().toImage();
            vztest::saveShot(shown, "names_list_" + QString(QTest::currentDataTag()).left(20));
            list->item(0)->setText(seenItem);
            QCOMPARE(list->grab().toImage(), shown);
        }
        if (!seenRows.isEmpty()) {
            const QImage shown = text->grab().toImage();
            vztest::saveShot(shown, "names_box_" + QString(QTest::currentDataTag()).left(20));
            text->setText(seenRows.join('\n'));
            QCOMPARE(text->grab().toImage(), shown);
        }
        w->close();
    }

    // A bundle's stored file a GeoPackage whose layer is named only by blanks, its value holding a
    // line break and a right-to-left override, opened in "GDB파일 조회" and "GDB파일 수정": the
    // layer listed once under the stored file's name, the value one row set apart in its own
    // direction.
    void aBlankLayerAndATurnedValueInTheViewAndEditWindows_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("view window") << "gdb_view";
        QTest::newRow("edit window") << "gdb_select";
    }
    void aBlankLayerAndATurnedValueInTheViewAndEditWindows() {
        QFETCH(QString, key);
        QTemporaryDir dir;
        const QString rlo(QChar(0x202E));
        const QString file = oneParcelFile(dir.filePath("blank.gpkg"), "   ", "비고", "경계\n" + rlo + "AB");
        QVERIFY(!file.isEmpty());
        MessageRecorder rec(true);
        QWidget* w = bundleWindow(key, file);
        QVERIFY(w);
        auto* view = qobject_cast<Tgdb_view*>(w);
        GisViewer* v = view ? view->viewer() : qobject_cast<Tgdb_select*>(w)->viewer();
        QVERIFY(v->waitForDrawing());
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last() + " " + v->detail()));
        QCOMPARE(layerItems(v), QStringList{"old (1)"});
        QCOMPARE(clickAt(v, 198785, 453165), "old #1\nJIBUN : 12-3\n비고 : " + QString(QChar(0x2068)) + "경계↵" + rlo + "AB" + QChar(0x2069));
        w->close();
    }

    // Sixty values of 300 characters each, Hangul or Latin letters each under up to seven marks:
    // every row shown whole in the box, which stays within the panel and scrolls to the last of them.
    void sixtyLongValuesScrollInTheBox_data() {
        QTest::addColumn<bool>("marked");
        QTest::newRow("Hangul") << false;
        QTest::newRow("heavily marked letters") << true;
    }
    void sixtyLongValuesScrollInTheBox() {
        QFETCH(bool, marked);
        QTemporaryDir dir;
        const auto value = [marked](int parcel, int field) { return marked ? GisLong::markedValue(parcel, field, 300) : GisLong::longValue(parcel, field, 300, true); };
        const QString file = GisLong::valuesGeoJson(dir.filePath("long_values.geojson"), 30, 60, value);
        QVERIFY(!file.isEmpty());
        MessageRecorder rec(true);
        Tgdb_insert* w = registerWindowDrawing(file, rec);
        QVERIFY(w);
        GisViewer* v = w->viewer();
        const QPointF middle = GisMade::parcelMiddle(7);
        const QStringList rows = clickAt(v, middle.x(), middle.y()).split('\n');
        QCOMPARE(rows.size(), 61);
        for (int k = 0; k < 60; ++k) QCOMPARE(rows[k + 1], QStringLiteral("F%1 : ").arg(k + 1) + value(7, k));
        QCOMPARE(v->attributePanel()->text(), v->attributeText());
        QScrollArea* box = v->attributeBox();
        QVERIFY(QRect(QPoint(0, 0), v->size()).contains(box->geometry()));
        QVERIFY(box->width() <= 520);
        QScrollBar* bar = box->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // the box's text as tall as its rows wrapped to its width: scrolled to the end, the line at
        // its foot is the last of the last row (a drag along it selects the row's end)
        GisAttributeText* text = v->attributePanel();
        QCOMPARE(text->height(), text->heightForWidth(text->width()));
        QVERIFY(text->height() > 60 * text->fontMetrics().height());
        bar->setValue(bar->maximum());
        QCOMPARE(box->viewport()->height() + bar->value(), text->height());
        vztest::saveShot(box->viewport()->grab().toImage(), QStringLiteral("sixty_values_%1_end").arg(marked ? "marked" : "hangul"));
        const int y = text->height() - text->margin() - text->fontMetrics().height() / 2;
        QTest::mousePress(text, Qt::LeftButton, {}, QPoint(text->margin(), y));
        QTest::mouseMove(text, QPoint(text->width() - 1, y));
        QTest::mouseRelease(text, Qt::LeftButton, {}, QPoint(text->width() - 1, y));
        const QString end = text->selectedText();
        QVERIFY2(!end.isEmpty() && rows.last().endsWith(end) && end.size() < rows.last().size() / 2, qPrintable(end));
        w->close();
    }

    void viewWindowDrawsTheBundleAndLaysThePictureUnderIt() {
        MessageRecorder rec(true);
        Tgdb_view* w = viewWindowWithTheBundle();
        QVERIFY(w);
        QCOMPARE(w->xgrid()->dataRowCount(), 1);
        GisViewer* v = w->viewer();
        QVERIFY(v->waitForDrawing());
        QCOMPARE(v->fileName(), QString("old.gdb"));
        QCOMPARE(layerItems(v), kSurveyLayers);
        const QImage shot = v->grab().toImage();
        const int parcels = v->layerList()->findItems("parcels (6)", Qt::MatchExactly).isEmpty()
                                ? -1
                                : v->layerList()->row(v->layerList()->findItems("parcels (6)", Qt::MatchExactly).first());
        const QColor fill(shot.pixel(v->widgetAt(QPointF(198706, 453236)).toPoint()));
        QVERIFY2(std::abs(fill.red() - GisViewer::fillColor(parcels).red()) < 5 && std::abs(fill.green() - GisViewer::fillColor(parcels).green()) < 5,
                 qPrintable(fill.name()));
        QCOMPARE(QColor(shot.pixel(v->widgetAt(QPointF(198797, 453257)).toPoint())), QColor(Qt::white));   // beyond 13's cut corner
        QCOMPARE(clickAt(v, 198720, 453230).section('\n', 1, 2), QString("JIBUN : 12-4\nJIMOK : 대"));

        // "오버랩": the fixed picture goes under the drawing, over the drawing's extents.
        QImage grid(300, 300, QImage::Format_RGB32);
        grid.fill(QColor(0, 160, 0));
        AppPaths::ensureDir(AppPaths::libDir());
        QVERIFY(grid.save(AppPaths::libDir() + "63_56.jpg", "JPEG"));
        QTest::mouseClick(vztest::shownButton(w, "오버랩"), Qt::LeftButton);
        QVERIFY(v->waitForDrawing());
        QCOMPARE(v->content(), GisViewer::Content::Gdb);
        QVERIFY(v->hasImage());
        const QRectF placed = v->imageToWorld().mapRect(QRectF(0, 0, 300, 300));
        QVERIFY(std::abs(placed.center().x() - v->model()->extent.center().x()) < 1e-6);
        const QColor under(v->grab().toImage().pixel(v->widgetAt(QPointF(198706, 453236)).toPoint()));
        QVERIFY2(under.green() > under.red() && under.green() > 100, qPrintable(under.name()));   // green under the light fill

        // The GDB attachment (a GeoPackage) replaces it; the stored file gone empties the viewer,
        // and the bundle's parcels and attachments are listed all the same.
        vztest::doubleClickRow(w->ygrid(), 2);
        QVERIFY(v->waitForDrawing());
        QCOMPARE(v->model()->driver, QString("GPKG"));
        QVERIFY(!v->hasImage());
        QVERIFY(QFile::remove(fx.storeDir + "/2009/old.gdb"));
        vztest::doubleClickRow(w->xgrid(), 1);
        QVERIFY(v->waitForDrawing());
        QCOMPARE(rec.last(), ImageLoader::badFileMessage());
        QVERIFY(!v->model());
        QCOMPARE(w->zgrid()->dataRowCount(), 2);
        QCOMPARE(w->ygrid()->dataRowCount(), 2);
        w->close();
    }

    // Two programs from one home: "GDB파일 조회" draws the found bundle's file (parcel A1) through
    // this program's work copy, then a program started beside it from the same home chooses
    // another file (B1, on the same ground). Whether or not the window's reader is replaced after
    // that, the clerk's click names A1, and "GDB 프로그램에서 열기" hands on A1's file.
    void viewWindowKeepsItsFileBesideAnotherProgram_data() {
        QTest::addColumn<int>("reader");   // sent to the window's reader once the other has chosen
        QTest::newRow("its reader killed") << int(SIGKILL);
        QTest::newRow("its reader crashed") << int(SIGSEGV);
        QTest::newRow("its reader left as it is") << 0;
    }
    void viewWindowKeepsItsFileBesideAnotherProgram() {
        QFETCH(int, reader);
        const WorkCopyPeer::Files files(AppPaths::iniPath());
        MessageRecorder rec(true);
        auto* w = viewWindowWithTheBundle(files.a);
        QVERIFY(w);
        GisViewer* v = w->viewer();
        QVERIFY(v->waitForDrawing());
        QCOMPARE(clickAt(v, 198785, 453170).section('\n', 1, 1), QString("JIBUN : A1"));

        WorkCopyPeer other(AppPaths::home());
        QCOMPARE(other.show(files.b), QString("B1"));
        if (reader != 0) QVERIFY(endReader(*v->readProcess(), reader));
        QCOMPARE(clickAt(v, 198785, 453170).section('\n', 1, 1), QString("JIBUN : A1"));
        QTest::mouseClick(v->openButton(), Qt::LeftButton);
        const auto [handed, bytes] = WorkCopyPeer::handedOver(files.records, QStringLiteral("old.gdb"));
        QCOMPARE(WorkCopyPeer::handOverShape(handed), AppPaths::libDir() + "GDBOPEN/*/old.gdb");
        QCOMPARE(bytes, WorkCopyPeer::bytes(files.a));
        QCOMPARE(lotLineOf(other.ask("click 198785 453170", "attributes")), QString("JIBUN : B1"));
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last()));
        w->close();
    }

    // "GDB 프로그램에서 열기" of "GDB파일 조회" starts the GDB viewer program (the built one, as the
    // window starts it) with the bundle's file (parcel A1): its window and layer are named as the
    // view window names the file. Once the window has chosen the next file (the bundle's GDB
    // attachment), or has closed and the program's clean-up has run, the viewer program still
    // draws and names that file and answers a click for it, also from a new reader once its
    // readers have ended; the file it was handed goes with the sweep after it has ended.
    void theViewerProgramKeepsTheViewWindowsFile_data() {
        QTest::addColumn<QString>("then");
        QTest::newRow("the window chooses the next file") << "next";
        QTest::newRow("the window closed, the program's clean-up run") << "closed";
    }
    void theViewerProgramKeepsTheViewWindowsFile() {
        QFETCH(QString, then);
        QTemporaryDir dir;
        ViewerProgram viewer(dir.path());
        ProfileFile(AppPaths::iniPath()).writeString("gdb", "gdbviewer", viewer.program());
        HandOver::sweep();   // (what earlier cases handed to programs that have ended)
        auto handOvers = [] { return QDir(HandOver::folder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot); };
        QCOMPARE(handOvers(), QStringList());
        MessageRecorder rec(true);
        QPointer<Tgdb_view> w = viewWindowWithTheBundle(WorkCopyPeer::parcelFile(dir.path(), "a.geojson", "A1"));
        QVERIFY(w);
        GisViewer* v = w->viewer();
        QVERIFY(v->waitForDrawing());
        QTest::mouseClick(v->openButton(), Qt::LeftButton);
        QVERIFY(viewer.pid() > 0);
        QCOMPARE(viewer.layers(), QStringList{"parcels (1)"});
        QCOMPARE(viewer.title(), QString("old.gdb - GDB파일뷰어"));
        QCOMPARE(handOvers().size(), 1);
        if (then == "next") {
            vztest::doubleClickRow(w->ygrid(), 2);
            QVERIFY(v->waitForDrawing());
            QCOMPARE(v->model()->driver, QString("GPKG"));
        } else {
            QVERIFY(w->close());
            QVERIFY(Cleanup::removeLinkAndWorkFiles() >= 1);
            QVERIFY(!QFile::exists(GdbAttachment::workFile()));
        }
        QCOMPARE(lotLineOf(viewer.click()), QString("JIBUN : A1"));
        QVERIFY(viewer.endReaders());
        QCOMPARE(lotLineOf(viewer.click()), QString("JIBUN : A1"));
        QCOMPARE(viewer.title(), QString("old.gdb - GDB파일뷰어"));
        QCOMPARE(handOvers().size(), 1);
        QVERIFY(viewer.end(SIGKILL));
        QCOMPARE(HandOver::sweep(), 1);
        QCOMPARE(handOvers(), QStringList());
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last()));
        if (w) w->close();
    }

    // The GDB viewer program started with the zigzag by "GDB 프로그램에서 열기": its window closed while
    // it paints the zigzag zoomed in 18 times, the program ends at once (before, it still ran ten
    // minutes later, waiting for the painting).
    void theViewerProgramQuitsWhilePainting() {
        QTemporaryDir dir;
        const QString zigzag = longSegmentsFile(dir.path(), "zigzag");
        QVERIFY(!zigzag.isEmpty());
        ViewerProgram viewer(dir.path());
        ProfileFile(AppPaths::iniPath()).writeString("gdb", "gdbviewer", viewer.program());
        MessageRecorder rec(true);
        Tgdb_insert* w = registerWindowDrawing(zigzag, rec);
        QVERIFY(w);
        QTest::mouseClick(w->viewer()->openButton(), Qt::LeftButton);
        const qint64 pid = viewer.pid();
        QVERIFY(pid > 0);
        QCOMPARE(viewer.layers(), QStringList{"lines (1)"});
        QCOMPARE(viewer.ask("close"), QString("closed while painting"));
        QElapsedTimer t;
        t.start();
        while (ViewerProgram::running(pid) && t.elapsed() < 10000) QTest::qWait(10);
        QVERIFY2(!ViewerProgram::running(pid), qPrintable(QString::number(t.elapsed())));   // (a hang guard: it ends at once)
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last()));
        w->close();
    }

    void editWindowDrawsTheOpenedBundle() {
        fx.registerBundle("a.gdb", "2009-05-01", 1);
        MessageRecorder rec(true);
        auto* w = qobject_cast<Tgdb_select*>(vztest::openActive("gdb_select"));
        QVERIFY(w);
        typeParcel(w->address(), "12", "3");
        QTest::mouseClick(vztest::shownButton(w, "검색"), Qt::LeftButton);
        QCOMPARE(w->xgrid()->dataRowCount(), 1);   // one bundle: opened at once
        GisViewer* v = w->viewer();
        QVERIFY(v->waitForDrawing());
        QCOMPARE(v->fileName(), QString("a.gdb"));
        QCOMPARE(layerItems(v), kSurveyLayers);
        QCOMPARE(clickAt(v, 198785, 453170).section('\n', 1, 1), QString("JIBUN : 12-3"));
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last()));
        w->close();
    }

    // The boundary-point register opens with the program of [public] pdfurl, as the demo home has
    // it the desktop's opener (here a stand-in that exits as xdg-open does). Where that ends in
    // failure (no program for PDF files) or cannot start, the clerk is told where the file is;
    // where the file opens, nothing is said.
    void pdfAttachmentNoProgramOpensSaysWhereTheFileIs_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("exitCode");   // -1: the opener cannot be run
        QTest::newRow("view window, no program for PDF files") << "gdb_view" << 3;
        QTest::newRow("edit window, no program for PDF files") << "gdb_select" << 3;
        QTest::newRow("view window, opener cannot start") << "gdb_view" << -1;
        QTest::newRow("view window, the file opens") << "gdb_view" << 0;
    }
    void pdfAttachmentNoProgramOpensSaysWhereTheFileIs() {
        QFETCH(QString, key);
        QFETCH(int, exitCode);
        QTemporaryDir bin;
        const QString marker = bin.filePath("opened"), opener = bin.filePath("xdg-open");
        QFile script(opener);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\nexit %2\n").arg(marker).arg(std::max(exitCode, 0)).toUtf8());
        script.close();
        if (exitCode >= 0) QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
        Ini().writeString("public", "pdfurl", opener);

        MessageRecorder rec(true);
        QWidget* w = bundleWindow(key);
        QVERIFY(w);
        auto* view = qobject_cast<Tgdb_view*>(w);
        auto* edit = qobject_cast<Tgdb_select*>(w);
        Grid* attachments = view ? view->ygrid() : edit->ygrid();
        QCOMPARE(attachments->cell(1, 1), QString("지상경계점등록부(pdf)"));
        const QString file = fx.storeDir + "/2009/" + attachments->cell(2, 1);
        QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
        vztest::doubleClickRow(attachments, 1);

        if (exitCode < 0) {
            QCOMPARE(rec.texts, QStringList{"PDF 뷰어를 실행할 수 없습니다! 환경설정을 확인하십시오.\n" + opener
                                            + "\n파일은 다음 위치에 저장되었습니다:\n" + file});
            QVERIFY(!QFileInfo::exists(marker));
            w->close();
            return;
        }
        // The opener got the file (the shell makes the marker before its echo writes into it).
        const auto opened = [&] {
            QFile f(marker);
            return f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).trimmed() == file;
        };
        QTRY_VERIFY(opened());
        if (exitCode == 0) {
            QTest::qWait(300);   // the opener's end is handled, with nothing to say
            QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.texts.join('|')));
        } else {
            QTRY_COMPARE(rec.texts, QStringList{"PDF 파일을 여는 프로그램이 없거나 파일을 열지 못했습니다!"
                                                "\n파일은 다음 위치에 저장되었습니다:\n" + file});
            QVERIFY(rec.kinds == QList<Msg::Kind>{Msg::Kind::Warning});
        }
        w->close();
    }
};

QTEST_MAIN(TestGdbDrawing)
#include "tst_gdb_drawing.moc"
