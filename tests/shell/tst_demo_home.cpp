// The demo home as a new user meets it: made by `vzadmin demo`, every kind's search window finds
// a document at 벨모르읍 중앙리 12-3 (the map sheets by the village, the clan register by its
// registration name, as the README says), and what is found is a stored file that opens. The GDB
// survey file is a real one: its boundary points are those of its DAT list, and the first survey
// map laid under its drawing at the map's corner coordinates puts every parcel on its parcel.
#include "address/address_entry.h"
#include "app/window_factories.h"
#include "books/bb_viewu.h"
#include "bundles/ck_demo.h"
#include "bundles/gdb_selectu.h"
#include "bundles/gdb_viewu.h"
#include "bundles/ck_store.h"
#include "bundles/gdb_store.h"
#include "bundles/mz_store.h"
#include "demo_pictures.h"
#include "platform/app_paths.h"
#include "platform/db.h"
#include "gis/gis_reader.h"
#include "gis/gis_viewer.h"
#include "gis/work_copy.h"
#include "work_copy_peer.h"
#include "platform/launcher.h"
#include "platform/message_box.h"
#include "platform/profile_file.h"
#include "search/total_view2u.h"
#include "shell/dispatch.h"
#include "shell/grid.h"
#include "shell/login_state.h"
#include "test_support.h"
#include "window_fixture.h"
#include "viewer/image_panel.h"

#include <QAction>
#include <QDateTime>
#include <QDirIterator>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QImageReader>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cpl_string.h>
#include <cpl_vsi.h>

#include <algorithm>
#include <cmath>

namespace {

// A boundary point of a DAT list: "number, X, Y" (X north, Y east).
struct ListedPoint {
    QString number;
    double x = 0, y = 0;
};

QList<ListedPoint> readDat(const QString& path) {
    QList<ListedPoint> points;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return points;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> cells = line.split(',');
        if (cells.size() == 3) points << ListedPoint{QString::fromUtf8(cells[0].trimmed()), cells[1].trimmed().toDouble(), cells[2].trimmed().toDouble()};
    }
    return points;
}

int layerIndex(const Gis::Model& m, const QString& name) {
    for (int i = 0; i < int(m.layers.size()); ++i)
        if (m.layers[i].name == name) return i;
    return -1;
}

// The vertices of a feature (x east, y north).
QList<QPointF> verticesOf(const Gis::Model& m, const Gis::Layer& l, int feature) {
    QList<QPointF> out;
    for (std::uint32_t p = l.firstPart[feature]; p < l.firstPart[feature + 1]; ++p) {
        const double* xy = l.coords.points(l.parts[p]);
        for (std::uint32_t i = 0; i < l.parts[p].count(); ++i) out << QPointF(xy[2 * i], xy[2 * i + 1]);
    }
    return out;
}

bool near(const QPointF& a, const QPointF& b, double tolerance) {
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

} // namespace

class TestDemoHome : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;
    QString home_;
    QDateTime made_;   // when the demo home was made

    static QPushButton* visibleButton(QWidget* w, const QString& text) {
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == text && b->isVisible()) return b;
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() {
        const QString tool = vztest::vzadminPath();
        QVERIFY2(!tool.isEmpty(), "build the set-up tool first (build/tools/vzadmin/vzadmin)");
        home_ = tmp_.filePath("demo-home") + '/';
        QProcess p;
        made_ = QDateTime::currentDateTimeUtc();
        p.start(tool, {"demo", home_, "--admin-password", "pw123456"});
        QVERIFY(p.waitForFinished(300000));   // a few seconds when idle; room for a busy machine
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        AppPaths::setHome(home_);
        QString error;
        QVERIFY2(Db::connect(DbConfig::fromProfile(ProfileFile(home_ + "limbrix.ini"), home_), &error), qPrintable(error));
        Tmain_setUp();
    }
    void cleanupTestCase() { Db::disconnect(); }

    void everyKindIsFoundWhereTheReadmeSays_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("lists");   // documents found, at least
        for (const char* key : {"card_view", "card_view2", "ck_view", "mz_view", "gdb_view", "idn_view", "kp_view",
                                "bb_view", "zi_view", "wd_view", "pd_view"})
            QTest::newRow(key) << QString(key) << (QByteArray(key).startsWith("card") ? 2 : 1);
    }
    void everyKindIsFoundWhereTheReadmeSays() {
        QFETCH(QString, key);
        QFETCH(int, lists);
        MessageRecorder msgs;
        std::unique_ptr<QWidget> w(WindowDispatch::factory(key)(nullptr));
        QVERIFY(w);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->setWindowState(Qt::WindowNoState);
        w->resize(1366, 768);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        if (key == "bb_view") {
            // The clan register is found by its registration name.
            auto* view = qobject_cast<Tbb_view*>(w.get());
            QVERIFY(view);
            QLineEdit* name = view->f_bname();
            name->setFocus();
            vztest::typeText(name, QStringLiteral("김씨 종중"));
        } else {
            auto* entry = w->findChild<AddressEntry*>();
            QVERIFY(entry);
            entry->setDistrictText(QStringLiteral("벨모르읍"));
            entry->xjuso1Select();
            entry->setVillageText(QStringLiteral("중앙리"));
            // The map sheets are found by the village (and sheet number 7); the others by the lot.
            if (auto* main = entry->findChild<QLineEdit*>("xjuso3"); main && main->isVisible()) {
                main->setFocus();
                main->selectAll();
                QTest::keyClicks(main, "12");
                auto* sub = entry->findChild<QLineEdit*>("xjuso4");
                QVERIFY(sub);
                sub->setFocus();
                sub->selectAll();
                QTest::keyClicks(sub, "3");
            }
        }
        QPushButton* search = visibleButton(w.get(), QStringLiteral("검색"));
        QVERIFY(search);
        QTest::mouseClick(search, Qt::LeftButton);
        for (ImagePanel* v : w->findChildren<ImagePanel*>()) v->waitForLoad();
        QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.texts.join('|')));
        // The first list of the window holds what was found.
        const QList<Grid*> grids = w->findChildren<Grid*>();
        QVERIFY(!grids.isEmpty());
        int found = 0;
        for (Grid* g : grids)
            if (g->isVisible()) {
                found = g->dataRowCount();
                break;
            }
        QVERIFY2(found >= lists, qPrintable(QStringLiteral("%1 found").arg(found)));
    }

    // Every registered document is a stored file that opens: the scans as pictures, the GDB file
    // and its attachments as files with content.
    void everyStoredFileOpens() {
        const ProfileFile ini(home_ + "limbrix.ini");
        for (const char* kind : {"card", "card2", "ck", "mz", "gdb", "idn", "kp", "bb", "zi", "wd", "pd"}) {
            const QString store = ini.readString(kind, "savedir", "");
            QDirIterator it(store, QDir::Files, QDirIterator::Subdirectories);
            int files = 0;
            while (it.hasNext()) {
                const QString f = it.next();
                ++files;
                QVERIFY2(QFileInfo(f).size() > 0, qPrintable(f));
                const QString suffix = QFileInfo(f).suffix();
                if (suffix == "jpg" || suffix == "tif")
                    QVERIFY2(QImageReader(f).size().isValid(), qPrintable(f));
            }
            QVERIFY2(files > 0, kind);
        }
        QVERIFY(!QFileInfo::exists(home_ + "Tools/demo_docs"));
        QVERIFY(!QFileInfo::exists(home_ + "Tools/demo_ck"));
    }

    // The registered GDB file and the sample in scans/gdb: a zipped File Geodatabase of the six
    // parcels round 12-3 and the boundary points of 12-3, which its DAT attachment lists alike.
    void demoSurveyFileHoldsTheParcelsAndTheListedPoints_data() {
        QTest::addColumn<QString>("gdb");
        QTest::addColumn<QString>("dat");
        QTest::addColumn<QString>("pdf");
        QSqlQuery q(Db::database());
        QVERIFY(q.exec("SELECT xbun, fpath, fname FROM c_gdbfile"));
        QVERIFY(q.next());
        const GdbStore store(ProfileFile(home_ + "limbrix.ini").readString("gdb", "savedir", ""));
        const QString fpath = q.value(1).toString();
        QString dat, pdf;
        for (const GdbStoredAttachment& a : store.attachments(q.value(0).toLongLong())) {
            if (a.fname.endsWith(".dat", Qt::CaseInsensitive)) dat = store.filePath(fpath, a.fname);
            if (a.fname.endsWith(".pdf", Qt::CaseInsensitive)) pdf = store.filePath(fpath, a.fname);
        }
        QTest::newRow("registered") << store.filePath(fpath, q.value(2).toString()) << dat << pdf;
        QTest::newRow("sample scan") << home_ + "scans/gdb/survey_25021_12-3.gdb" << home_ + "scans/gdb/survey_25021_12-3.dat"
                                     << home_ + "scans/gdb/survey_25021_12-3.pdf";
    }
    void demoSurveyFileHoldsTheParcelsAndTheListedPoints() {
        QFETCH(QString, gdb);
        QFETCH(QString, dat);
        GisReader reader;
        QVERIFY2(reader.read(gdb), qPrintable(reader.error()));
        const Gis::Model& m = *reader.model();
        QCOMPARE(m.driver, QString("OpenFileGDB"));
        QCOMPARE(m.srsName, QString("Korea 2000 / Central Belt 2010"));
        const int parcels = layerIndex(m, "parcels"), points = layerIndex(m, "boundary_points");
        QVERIFY(parcels >= 0 && points >= 0);
        QStringList lots;
        for (int f = 0; f < m.layers[parcels].features(); ++f) lots << m.layers[parcels].label(f);
        QCOMPARE(lots, (QStringList{"12", "12-1", "12-3", "12-4", "12-5", "13"}));

        // Every listed point, in order: its number, the point drawn and its X / Y fields; each a
        // vertex of 12-3.
        const QList<ListedPoint> listed = readDat(dat);
        QVERIFY2(listed.size() >= 4, qPrintable(dat));
        const Gis::Layer& pl = m.layers[points];
        QCOMPARE(pl.features(), int(listed.size()));
        const QList<QPointF> lot123 = verticesOf(m, m.layers[parcels], int(lots.indexOf("12-3")));
        for (int i = 0; i < listed.size(); ++i) {
            const ListedPoint& p = listed[i];
            const QPointF world(p.y, p.x);
            QCOMPARE(pl.label(i), p.number);
            const QList<QPointF> drawn = verticesOf(m, pl, i);
            QCOMPARE(drawn.size(), 1);
            QVERIFY2(near(drawn[0], world, 0.005), qPrintable(QStringLiteral("%1: %2 %3").arg(p.number).arg(drawn[0].x(), 0, 'f', 3).arg(drawn[0].y(), 0, 'f', 3)));
            QStringList fields;
            for (const auto& [name, value] : reader.featureAttributes(points, int(i)))
                if (name == "X" || name == "Y") fields << QString::number(value.toDouble(), 'f', 2);
            QCOMPARE(fields, (QStringList{QString::number(p.x, 'f', 2), QString::number(p.y, 'f', 2)}));
            QVERIFY2(std::any_of(lot123.begin(), lot123.end(), [&](const QPointF& v) { return near(v, world, 0.005); }), qPrintable(p.number));
        }
    }

    // What an unpacker and a PDF viewer show of the same bundle: the ZIP's entries dated when the
    // demo was made (not 1980), and the boundary-point register in Korean with the place and the
    // points of the DAT list.
    void demoSurveyZipIsDatedAndItsRegisterKorean_data() { demoSurveyFileHoldsTheParcelsAndTheListedPoints_data(); }
    void demoSurveyZipIsDatedAndItsRegisterKorean() {
        QFETCH(QString, gdb);
        QFETCH(QString, dat);
        QFETCH(QString, pdf);
        const QByteArray folder = "/vsizip/{" + QFile::encodeName(gdb) + "}/survey.gdb";
        const CPLStringList entries(VSIReadDir(folder.constData()));
        QVERIFY2(entries.size() > 3, folder.constData());
        for (int i = 0; i < entries.size(); ++i) {
            VSIStatBufL st;
            QVERIFY(VSIStatL(QByteArray(folder + '/' + entries[i]).constData(), &st) == 0);
            // The entry's date is local time; GDAL reads it as UTC: a day either way.
            const QDateTime dated = QDateTime::fromSecsSinceEpoch(st.st_mtime, Qt::UTC);
            QVERIFY2(std::abs(dated.secsTo(made_)) < 24 * 3600, qPrintable(QStringLiteral("%1: %2").arg(entries[i], dated.toString(Qt::ISODate))));
        }

        QVERIFY2(!QStandardPaths::findExecutable("pdftotext").isEmpty(), "pdftotext is missing (scripts/deps.sh installs poppler-utils)");
        QProcess p;
        p.start("pdftotext", {"-layout", pdf, "-"});
        QVERIFY(p.waitForFinished(60000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        const QList<ListedPoint> listed = readDat(dat);
        QVERIFY(!listed.isEmpty());
        for (const QString& want : {QStringLiteral("지상경계점등록부"), QStringLiteral("벨모르읍 중앙리 12-3"), QStringLiteral("점번호"),
                                    QString::number(listed.last().x, 'f', 2), QString::number(listed.last().y, 'f', 2)})
            QVERIFY2(text.contains(want), qPrintable(want + " not in:\n" + text));
    }

    // The area measurement sheet of 12-3, 12-4 and 12-5 names each parcel's land category as its
    // parcel rows do (and as the survey file's JIMOK): the stored picture is the sheet drawn from
    // its rows, block by block, and a sheet with one category changed is told apart.
    void areaSheetSaysTheLandCategoriesOfItsRows() {
        QSqlQuery q(Db::database());
        QVERIFY(q.exec("SELECT xbun, fpath, fname FROM c_mzfile"));
        QVERIFY(q.next());
        const MzStore store(ProfileFile(home_ + "limbrix.ini").readString("mz", "savedir", ""));
        const QImage stored = QImage(store.filePath(q.value(1).toString(), q.value(2).toString())).convertToFormat(QImage::Format_Grayscale8);
        QVERIFY(!stored.isNull());
        QList<DemoPictures::AreaRow> rows;
        for (const MzParcel& p : store.parcels(q.value(0).toLongLong())) {
            const QString lot = p.juso2.value_or(0) ? QStringLiteral("%1-%2").arg(p.juso1).arg(*p.juso2) : QString::number(p.juso1);
            const QString name = vztest::scalar(QStringLiteral("SELECT xname FROM c_zimok WHERE xcode = '%1'").arg(p.zimok)).toString();
            for (const DemoSurveyGround::Lot& ground : DemoSurveyGround::lots())
                if (ground.lotText() == lot) QCOMPARE(name, ground.jimokName);
            rows << DemoPictures::AreaRow{lot, name};
        }
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.last().lot, QString("12-5"));
        QCOMPARE(rows.last().jimok, QString("대"));
        // The largest mean difference of a 48-pixel block: the JPEG's own noise, or a glyph.
        auto worstBlock = [&](const QList<DemoPictures::AreaRow>& drawn) {
            const QImage d = DemoPictures::areaSheet(drawn).convertToFormat(QImage::Format_Grayscale8);
            if (d.size() != stored.size()) return 255.0;
            double worst = 0;
            for (int by = 0; by + 48 <= d.height(); by += 48)
                for (int bx = 0; bx + 48 <= d.width(); bx += 48) {
                    long sum = 0;
                    for (int y = by; y < by + 48; ++y)
                        for (int x = bx; x < bx + 48; ++x) sum += std::abs(int(d.constScanLine(y)[x]) - int(stored.constScanLine(y)[x]));
                    worst = std::max(worst, sum / (48.0 * 48.0));
                }
            return worst;
        };
        const double same = worstBlock(rows);
        QList<DemoPictures::AreaRow> other = rows;
        other.last().jimok = QStringLiteral("전");
        const double changed = worstBlock(other);
        QVERIFY2(same < 8 && changed > 3 * same, qPrintable(QStringLiteral("%1 %2").arg(same).arg(changed)));
    }

    // The first survey map (the one at 12-3) laid under the survey drawing at its stored corner
    // coordinates, as the GIS viewer lays it: each of its parcels' markers falls in the drawn
    // parcel of that lot, each drawn vertex on the map's red outline, at the map's scale.
    void firstSurveyMapLiesUnderTheSurveyDrawing() {
        QSqlQuery q(Db::database());
        QVERIFY(q.exec("SELECT f.xbun, f.fpath, f.fname, f.ltx, f.lty, f.rtx, f.rty, f.lbx, f.lby, f.rbx, f.rby, f.xscale "
                       "FROM c_ckfile f WHERE f.xbun IN (SELECT xbun FROM c_ckjuso WHERE xcode = '25021' AND juso1 = 12 AND juso2 = 3)"));
        QVERIFY(q.next());
        const qint64 xbun = q.value(0).toLongLong();
        const CkStore maps(ProfileFile(home_ + "limbrix.ini").readString("ck", "savedir", ""));
        const QString mapFile = maps.filePath(q.value(1).toString(), q.value(2).toString());
        auto at = [&](int x, int y) { return QPointF(q.value(y).toDouble(), q.value(x).toDouble()); };   // (east, north)
        const GisViewer::Corners corners{at(3, 4), at(5, 6), at(7, 8), at(9, 10)};
        QCOMPARE(q.value(11).toInt(), 4);   // 1/1200
        QVERIFY(!q.next());

        QSqlQuery gdb(Db::database());
        QVERIFY(gdb.exec("SELECT fpath, fname FROM c_gdbfile"));
        QVERIFY(gdb.next());
        const GdbStore surveys(ProfileFile(home_ + "limbrix.ini").readString("gdb", "savedir", ""));
        QWidget host;
        host.resize(800, 600);
        GisViewer viewer(&host);
        host.show();
        QVERIFY(viewer.importGdbFile(surveys.filePath(gdb.value(0).toString(), gdb.value(1).toString())));
        QVERIFY(viewer.waitForDrawing());
        QVERIFY(viewer.model());
        QVERIFY(viewer.importImageFile(mapFile, corners));
        QVERIFY(viewer.waitForDrawing());
        const QTransform toWorld = viewer.imageToWorld();
        const QTransform toPixel = toWorld.inverted();
        const Gis::Model& m = *viewer.model();
        const int parcels = layerIndex(m, "parcels");
        QVERIFY(parcels >= 0);
        const Gis::Layer& pl = m.layers[parcels];

        // A pixel of the map on the ground is 1200 pixels at the map's resolution (within 0.5 %),
        // so what is measured on the map agrees with the survey.
        const QImage map(mapFile);
        QVERIFY(!map.isNull());
        const double metresPerPixel = 1200 * 0.0254 / CkStore::resolution(0, map.width());
        for (const QPointF& step : {QPointF(1000, 0), QPointF(0, 1000)}) {
            const double ground = QLineF(toWorld.map(QPointF(0, 0)), toWorld.map(step)).length();
            QVERIFY2(std::abs(ground / (1000 * metresPerPixel) - 1) < 0.005, qPrintable(QString::number(ground)));
        }

        auto redNear = [&](const QPointF& pixel) {
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const QPoint p = pixel.toPoint() + QPoint(dx, dy);
                    if (!map.rect().contains(p)) continue;
                    const QColor c = map.pixelColor(p);
                    if (c.red() > 140 && c.green() < 90 && c.blue() < 90) return true;
                }
            return false;
        };
        std::vector<bool> onlyParcels(m.layers.size(), false);
        onlyParcels[parcels] = true;
        int checked = 0;
        for (const CkParcel& p : maps.parcels(xbun)) {
            const QString lot = p.juso2.value_or(0) ? QStringLiteral("%1-%2").arg(p.juso1).arg(*p.juso2) : QString::number(p.juso1);
            QVERIFY2(p.marked(), qPrintable(lot));
            const Gis::Hit hit = Gis::hitTest(m, onlyParcels, toWorld.map(QPointF(*p.xv, *p.yv)), 0.01);
            QVERIFY2(hit.layer == parcels && pl.label(hit.feature) == lot, qPrintable(lot));
            for (const QPointF& v : verticesOf(m, pl, hit.feature))
                QVERIFY2(redNear(toPixel.map(v)), qPrintable(QStringLiteral("%1: vertex %2 %3").arg(lot).arg(v.x(), 0, 'f', 2).arg(v.y(), 0, 'f', 2)));
            ++checked;
        }
        QCOMPARE(checked, 4);   // 12, 12-1, 12-3 and 13
    }

    // The survey file of 12-3 as the clerk opens it in the four windows that show GDB files: the
    // parcels with their lot numbers and the boundary points of 12-3 drawn.
    void surveyFileIsDrawnInEveryGdbWindow_data() {
        QTest::addColumn<QString>("key");
        for (const char* key : {"gdb_view", "gdb_select", "total_view2"}) QTest::newRow(key) << QString(key);
    }
    void surveyFileIsDrawnInEveryGdbWindow() {
        QFETCH(QString, key);
        MessageRecorder msgs;
        std::unique_ptr<QWidget> w(WindowDispatch::factory(key)(nullptr));
        QVERIFY(w);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->setWindowState(Qt::WindowNoState);
        w->resize(1600, 1000);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto* entry = w->findChild<AddressEntry*>();
        if (auto* total = qobject_cast<Ttotal_view2*>(w.get())) entry = total->entry(Ttotal_view2::TabTotal);
        if (auto* edit = qobject_cast<Tgdb_select*>(w.get())) entry = edit->address();   // (not the parcel tab's)
        QVERIFY(entry);
        entry->setDistrictText(QStringLiteral("벨모르읍"));
        entry->xjuso1Select();
        entry->setVillageText(QStringLiteral("중앙리"));
        for (auto [field, text] : {std::pair{entry->mainNumber(), "12"}, std::pair{entry->subNumber(), "3"}}) {
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, text);
        }
        Grid* results = nullptr;
        if (auto* total = qobject_cast<Ttotal_view2*>(w.get())) {
            QTest::mouseClick(total->searchButtonOf(Ttotal_view2::TabTotal), Qt::LeftButton);
            results = total->grid(QStringLiteral("tgrid"));
        } else {
            QTest::mouseClick(visibleButton(w.get(), QStringLiteral("검색")), Qt::LeftButton);
            if (auto* view = qobject_cast<Tgdb_view*>(w.get())) results = view->xgrid();
            if (auto* edit = qobject_cast<Tgdb_select*>(w.get())) results = edit->xgrid();
        }
        QVERIFY(results);
        int row = 0;
        for (int r = 1; r <= results->dataRowCount() && row == 0; ++r)
            if (key != "total_view2" || results->cell(1, r) == QStringLiteral("GDB파일")) row = r;
        QStringList kinds;
        for (int r = 1; r <= results->dataRowCount(); ++r) kinds << results->cell(1, r);
        QVERIFY2(row > 0, qPrintable(kinds.join(',')));
        vztest::doubleClickRow(results, row);
        auto* viewer = w->findChild<GisViewer*>();
        QVERIFY(viewer);
        QVERIFY(viewer->waitForDrawing());
        QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.texts.join('|')));
        QVERIFY(viewer->model());
        const Gis::Model& m = *viewer->model();
        const int parcels = layerIndex(m, "parcels"), points = layerIndex(m, "boundary_points");
        QVERIFY(parcels >= 0 && points >= 0);
        QStringList lots;
        for (int f = 0; f < m.layers[parcels].features(); ++f) lots << m.layers[parcels].label(f);
        QCOMPARE(lots, QStringList({"12", "12-1", "12-3", "12-4", "12-5", "13"}));
        QVERIFY(m.layers[points].features() >= 4);
        // What the clerk sees: the panel is drawn, 12-3 in its light fill; a click names it.
        const Gis::Layer& pl = m.layers[parcels];
        QPointF inside;
        QVERIFY(Gis::labelPoint(pl, 2, &inside));
        const QPoint at = viewer->widgetAt(inside + QPointF(0, (pl.featureBox(2).height()) / 4)).toPoint();
        QVERIFY(viewer->rect().contains(at));
        const QColor seen = viewer->grab().toImage().pixelColor(at);
        const QColor fill = GisViewer::fillColor(parcels);
        QVERIFY2(std::abs(seen.red() - fill.red()) < 6 && std::abs(seen.green() - fill.green()) < 6, qPrintable(seen.name()));
        QTest::mouseClick(viewer, Qt::LeftButton, {}, at);
        QVERIFY(viewer->waitForDrawing());   // the fields come from the reader process
        QVERIFY2(viewer->attributeText().contains("JIBUN : 12-3"), qPrintable(viewer->attributeText()));
        vztest::saveShot(w.get(), "demo_" + key);

        // "GDB 프로그램에서 열기" starts the viewer program of the home with the file; in the view
        // window the boundary-point register opens with the desktop's opener of [public] pdfurl.
        QList<Launcher::Request> started;
        Launcher::setHook([&](const Launcher::Request& r) { started << r; return true; });
        QDir().mkpath(home_ + "Lib/TerravueViewer");   // where scripts/demo.sh places the program
        if (!QFileInfo::exists(home_ + "Lib/TerravueViewer/TerravueViewer")) {
            QFile program(home_ + "Lib/TerravueViewer/TerravueViewer");
            QVERIFY(program.open(QIODevice::WriteOnly));
            program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        QVERIFY(viewer->openButton()->isVisible());
        QTest::mouseClick(viewer->openButton(), Qt::LeftButton);
        QVERIFY2(started.size() == 1 && started[0].target == home_ + "Lib/TerravueViewer/TerravueViewer" && started[0].args.size() == 1,
                 qPrintable(started.value(0).target));
        // (a file of its own under the name the window shows, the file drawn)
        QCOMPARE(WorkCopyPeer::handOverShape(started[0].args[0]), AppPaths::libDir() + "GDBOPEN/*/" + viewer->fileName());
        QCOMPARE(WorkCopy::identity(started[0].args[0]), WorkCopy::identity(viewer->filePath()));
        if (auto* view = qobject_cast<Tgdb_view*>(w.get())) {
            int pdf = 0;
            for (int r = 1; r <= view->ygrid()->dataRowCount(); ++r)
                if (view->ygrid()->cell(1, r) == QStringLiteral("지상경계점등록부(pdf)")) pdf = r;
            QVERIFY(pdf > 0);
            vztest::doubleClickRow(view->ygrid(), pdf);
            QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.texts.join('|')));
            QCOMPARE(started.size(), 2);
            QCOMPARE(QFileInfo(started[1].target).fileName(), QString("xdg-open"));
            QVERIFY(started[1].args.value(0).endsWith(".pdf") && QFileInfo::exists(started[1].args.value(0)));
        }
        Launcher::setHook({});

        // In the integrated search the first survey map goes under the drawing at its corners.
        if (auto* total = qobject_cast<Ttotal_view2*>(w.get())) {
            QTest::mouseClick(total->sel()->tabBar(), Qt::LeftButton, {},
                              total->sel()->tabBar()->tabRect(Ttotal_view2::TabCk).center());
            AddressEntry* ck = total->entry(Ttotal_view2::TabCk);
            ck->setDistrictText(QStringLiteral("벨모르읍"));
            ck->xjuso1Select();
            ck->setVillageText(QStringLiteral("중앙리"));
            for (auto [field, text] : {std::pair{ck->mainNumber(), "12"}, std::pair{ck->subNumber(), "3"}}) {
                field->setFocus();
                field->selectAll();
                QTest::keyClicks(field, text);
            }
            QTest::mouseClick(total->searchButtonOf(Ttotal_view2::TabCk), Qt::LeftButton);
            Grid* maps = total->grid(QStringLiteral("xgrid"));
            QVERIFY(maps->dataRowCount() >= 1);
            vztest::doubleClickRow(maps, 1);
            total->view(1)->waitForLoad();
            QAction* overlay = nullptr;
            for (QAction* a : total->layerMenu(1)->actions())
                if (a->text() == QStringLiteral("GDB 뷰어 오버랩")) overlay = a;
            QVERIFY(overlay);
            overlay->trigger();
            QVERIFY(viewer->waitForDrawing());
            QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.texts.join('|')));
            QVERIFY(viewer->hasImage());
            const QPointF corner = viewer->imageToWorld().map(QPointF(0, 0));
            QCOMPARE(corner, QPointF(DemoSurveyGround::kLty, DemoSurveyGround::kLtx));   // (east, north)
            vztest::saveShot(w.get(), "demo_overlay");
        }
    }

private:
    // The logged-in administrator of the demo home, with every folder present.
    static void Tmain_setUp() {
        registerWindowFactories();
        vztest::setUser(0, 1, "admin");
        LoginState& s = Login();
        s.dbok = true;
        s.cardok = s.card2ok = s.idnok = s.ckok = s.gdbok = s.ziok = s.mzok = s.pdok = s.wdok = s.bbok = s.kpok = true;
    }
};

QTEST_MAIN(TestDemoHome)
#include "tst_demo_home.moc"
