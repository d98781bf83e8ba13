// The integrated search over a small set of documents of every kind, as the clerk uses it: the tabs
// clicked, the parcels and ranges typed, "검색" and the rows' double clicks and menus pressed. The
// parcel search across the kinds, the tab searches and their order, loading into the layers, the
// overlay, the layer print and the guards.
#include "search/total_view2u.h"

#include "address/address_entry.h"
#include "address/number_fields.h"
#include "output_checks.h"
#include "gis/gis_read_process.h"
#include "gis/gis_viewer.h"
#include "platform/app_paths.h"
#include "platform/hand_over.h"
#include "platform/image_loader.h"
#include "platform/message_box.h"
#include "platform/printer_choice.h"
#include "shell/cleanup.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "test_support.h"
#include "viewer/cad_link.h"
#include "viewer/image_panel.h"
#include "window_fixture.h"
#include "gis_made.h"
#include "gis_reader_waits.h"
#include "viewer_program.h"
#include "work_copy_peer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

class TestTotalView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init();
    void cleanup() { vztest::closeBackend(); }

    void parcelSearchFindsEveryKindOfTheParcel();
    void parcelSearchChecksFieldsAndFindsNothingElsewhere();
    void doubleClickFillsFreeLayersThenFallsBackByKind();
    void gdbRowGoesToTheViewerAndAFailedCopyHandsNothingOn();
    void surveyMapOpensInFirstFreeLayerWithItsParcelMarked();
    void surveyMapTabFiltersBySheetRangeAndYears();
    void gdbTabListsDetailsOfTheChosenFile();
    void gdbViewerOverlayLaysTheMapOnItsParcels();
    void gdbTabNamesALooseGeoJsonsLayerAsItIs_data();
    void gdbTabNamesALooseGeoJsonsLayerAsItIs();
    void gdbTabListsABlankGeoPackageLayerOnceAndATurnedNameInItsRow();
    void gdbTabNamesEachParcelWhereTheIdsRepeat();
    void gdbTabKeepsItsFileBesideAnotherProgram_data();
    void gdbTabKeepsItsFileBesideAnotherProgram();
    void theViewerProgramKeepsTheGdbTabsFile_data();
    void theViewerProgramKeepsTheGdbTabsFile();
    void cardTabFiltersByBuildingName();
    void bookTabListsBooksPagesAndDuplicatePages();
    void areaBookTabChecksTheYearRange();
    void sheetTabsSearchByVillageAndRange();
    void overlayIsScaledByTheRatioOfTheScales();
    void layerPrintGoesToThePrinter();
    void managerCommandsAreRefusedToUsers();
    void rowPathLeavingTheStoreIsRefused();
    void areaBooksListByKeyAndEqualSheetsByRemark();
    void layersShowTheirPicturesSideBySide();
};

namespace {

struct Fixture {
    std::unique_ptr<QTemporaryDir> tmp;
    QString root;

    QString dir(const QString& kind) const { return root + '/' + kind; }

    // A picture file below a kind's root.
    void picture(const QString& kind, const QString& rel, int w, int h, QColor colour = Qt::white) {
        const QString path = dir(kind) + '/' + rel;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(colour);
        for (int y = 0; y < h; y += 25)
            for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(0, 0, 200));
        if (!img.save(path, "PNG")) qFatal("cannot write %s", qPrintable(path));
    }

    void make() {
        tmp = std::make_unique<QTemporaryDir>();
        root = tmp->path();
        for (const char* k : {"card", "ck", "idn", "mz", "zi", "wd", "pd", "gdb"}) {
            QDir().mkpath(dir(k));
            Ini().writeString(k, "savedir", dir(k));
        }
        using vztest::execSql;
        // Survey maps: 1 (2009, 1/1200) with 12-3 and 12; 2 (2011, sheet 7) with 12-3.
        execSql("insert into c_ckfile (xbun, edate, sdate, xkind, xscale, doho, remark, fpath, fname) values "
                "(1, '20090501', '20090601', 1, 4, '3', '첫 도면', '2009\\', 'a.png')");
        execSql("insert into c_ckfile (xbun, edate, sdate, xkind, xscale, doho, remark, fpath, fname) values "
                "(2, '20110102', '20110201', 2, 2, '7', '', '2011\\', 'b.png')");
        execSql("insert into c_ckjuso values (1, '25021', 0, 12, 3, '08', 300, 200)");
        execSql("insert into c_ckjuso values (1, '25021', 0, 12, 0, '08', 600, 100)");
        execSql("insert into c_ckjuso values (2, '25021', 0, 12, 3, '08', 100, 100)");
        execSql("insert into c_ckextfile values (1, 0, 'back.png')");
        execSql("insert into c_ckextfile values (1, 1, 'plan.dwg')");
        picture("ck", "2009/a.png", 1200, 800);
        picture("ck", "2011/b.png", 400, 200);
        picture("ck", "2009/back.png", 300, 300);
        // Black-and-white cards: front and back of 12-3, one card of 12-3 in a building.
        execSql("insert into c_cardfile (xbun, xcode, gubun, juso1, juso2, juso3, frck, fpath, fname) values "
                "(1, '25021', 1, 12, 3, '', 0, '25021\\01\\', 'c1.png')");
        execSql("insert into c_cardfile (xbun, xcode, gubun, juso1, juso2, juso3, frck, fpath, fname) values "
                "(2, '25021', 1, 12, 3, '', 1, '25021\\01\\', 'c2.png')");
        execSql("insert into c_cardfile (xbun, xcode, gubun, juso1, juso2, juso3, frck, fpath, fname) values "
                "(3, '25021', 2, 12, 3, '한빛아파트', 0, '25021\\02\\', 'c3.png')");
        picture("card", "25021/01/c1.png", 300, 500);
        picture("card", "25021/01/c2.png", 300, 500);
        picture("card", "25021/02/c3.png", 300, 500);
        // A resolution book with pages 1, 2, 4; page 4 names 12-3 before and after the movement.
        execSql("insert into c_idnbook (xcode, sdate, kname, bname) values (5, '2010', '가-1', '결의서철')");
        for (int p : {1, 2, 4}) {
            execSql(QString("insert into c_idnfile values (5, %1, 4, 0, '2010\\5\\', 'p%1.png')").arg(p));
            picture("idn", QString("2010/5/p%1.png").arg(p), 200, 300);
        }
        execSql("insert into c_idnbefor values (5, 4, '25021', 0, 12, 3)");
        execSql("insert into c_idnafter values (5, 4, '25021', 0, 12, 3)");
        execSql("insert into c_idnafter values (5, 2, '25021', 0, 12, 3)");
        // An area book (2008) and a GDB file (2012) with 12-3.
        execSql("insert into c_mzfile (xbun, xdate, xkind, xscale, doho, remark, fpath, fname) values "
                "(1, '2008', 1, 4, '2', '', '25021\\2008\\', 'm.png')");
        execSql("insert into c_mzjuso values (1, '25021', 0, 12, 3, '08')");
        picture("mz", "25021/2008/m.png", 500, 300);
        execSql("insert into c_gdbfile (xbun, edate, sdate, xkind, remark, fpath, fname) values "
                "(1, '20120303', '20120404', 1, 'GDB 비고', '2012\\', 'g.gdb')");
        execSql("insert into c_gdbjuso values (1, '25021', 0, 12, 3, '08')");
        execSql("insert into c_gdbextfile values (1, 4, 'x.gdb')");
        // The GDB file and its GDB attachment are survey files written by another program.
        QDir().mkpath(dir("gdb") + "/2012");
        QFile::copy(VZ_FIXTURES "/gis/survey_fgdb.zip", dir("gdb") + "/2012/g.gdb");
        QFile::copy(VZ_FIXTURES "/gis/survey.gpkg", dir("gdb") + "/2012/x.gdb");
        // Map sheets of 중앙리: cadastral (land 3 and 10, forest 5), detailed 2, closed 1 and 9.
        execSql("insert into c_zifile (xbun, xcode, san, doho, xscale, remark, fpath, fname) values (1, '25021', 0, '10', 4, '', '25021\\', 'z10.png')");
        execSql("insert into c_zifile (xbun, xcode, san, doho, xscale, remark, fpath, fname) values (2, '25021', 0, '3', 4, '', '25021\\', 'z3.png')");
        execSql("insert into c_zifile (xbun, xcode, san, doho, xscale, remark, fpath, fname) values (3, '25021', 1, '5', 5, '', '25021\\', 'z5.png')");
        execSql("insert into c_wdfile (xbun, xcode, doho, xscale, remark, fpath, fname) values (1, '25021', '2', 3, '', '25021\\', 'w2.png')");
        execSql("insert into c_pdfile (xbun, xcode, san, doho, xscale, remark, fpath, fname) values (1, '25021', 0, '9', 4, '', '25021\\', 'p9.png')");
        execSql("insert into c_pdfile (xbun, xcode, san, doho, xscale, remark, fpath, fname) values (2, '25021', 0, '1', 2, '', '25021\\', 'p1.png')");
        picture("zi", "25021/z3.png", 800, 600);
        picture("zi", "25021/z10.png", 800, 600);
        picture("pd", "25021/p1.png", 600, 400);
    }

};
Fixture fx;

using Tab = Ttotal_view2::Tab;

// The window at a desktop's size, shown and active, as the main window opens it.
bool showActive(Ttotal_view2& w) {
    w.resize(1600, 1000);
    w.show();
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

// A click on the tab.
void openTab(Ttotal_view2& w, Tab tab) {
    QTabBar* bar = w.sel()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
}

// A field typed anew: what it holds is selected and typed over (deleted for "").
void retype(QLineEdit* f, const QString& text) {
    f->setFocus();
    f->selectAll();
    if (text.isEmpty()) QTest::keyClick(f, Qt::Key_Backspace);
    else QTest::keyClicks(f, text);
}

// A click on a check box's caption, leaving it ticked or not as asked.
void setTicked(QAbstractButton* box, bool on) {
    if (box->isChecked() != on) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// The parcel of a tab as the clerk enters it: the tab's tab clicked, 중앙리 by its code typed into
// the district box and Enter, the "산" box clicked as wanted, then the two lot numbers.
void enter(Ttotal_view2& w, Tab tab, const QString& main, const QString& sub, int san = 0) {
    openTab(w, tab);
    AddressEntry* e = w.entry(tab);
    QLineEdit* district = e->districtBox()->lineEdit();
    e->districtBox()->setFocus();
    district->selectAll();
    QTest::keyClicks(district, "25021");
    QTest::keyClick(district, Qt::Key_Return);
    if (e->sanBox()) setTicked(e->sanBox(), san == 1);
    if (e->mainNumber()) {
        retype(e->mainNumber(), main);
        retype(e->subNumber(), sub);
    }
}

// "검색" of the tab.
void search(Ttotal_view2& w, Tab tab) { QTest::mouseClick(w.searchButtonOf(tab), Qt::LeftButton); }

// A double click on a result row; the picture it shows is in when this returns.
void open(Ttotal_view2& w, const QString& grid, int row) {
    vztest::doubleClickRow(w.grid(grid), row);
    for (int n : {1, 3, 4}) w.view(n)->waitForLoad();
}

// The window shown with the GDB tab's bundle at 12-3 drawn in layer 2, its stored file replaced by a
// copy of `file` first; null when that cannot be put in place or the window does not show.
Ttotal_view2* gdbTabShowing(const QString& file) {
    const QString stored = fx.dir("gdb") + "/2012/g.gdb";
    if (!(QFile::remove(stored) && QFile::copy(file, stored))) return nullptr;
    auto* w = new Ttotal_view2;
    if (!showActive(*w)) {
        delete w;
        return nullptr;
    }
    enter(*w, Tab::TabGdb, "12", "3");
    search(*w, Tab::TabGdb);
    open(*w, "ggrid", 1);
    return w->gisViewer()->waitForDrawing() ? w : (delete w, nullptr);
}

// The layer choice of a result list: a right click on the row, then "레이어 n" of its menu.
void openInLayer(Ttotal_view2& w, const QString& grid, int row, int n) {
    Grid* g = w.grid(grid);
    vztest::clickRow(g, row);
    const QRect cell = g->visualRect(g->model()->index(row - 1, 1));
    QContextMenuEvent ev(QContextMenuEvent::Mouse, cell.center(), g->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(g->viewport(), &ev);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QAction* item = menu ? vztest::menuItem(menu, QStringLiteral("레이어 %1").arg(n)) : nullptr;
    if (menu) menu->close();
    if (item) item->trigger();
    for (int k : {1, 3, 4}) w.view(k)->waitForLoad();
}

// An item of a layer's pop-up menu.
void layerItem(Ttotal_view2& w, int n, const QString& text) {
    QAction* a = vztest::menuItem(w.layerMenu(n), text);
    QVERIFY2(a, qPrintable(text));
    a->trigger();
}

// The tool button of the first layer with that hint.
QPushButton* toolWithHint(Ttotal_view2& w, const QString& hint) {
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->toolTip() == hint) return b;
    return nullptr;
}

bool isRed(const QImage& img, int x, int y) {
    const QRgb c = img.pixel(x, y);
    return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80;
}

bool nearRed(const QImage& img, int cx, int cy) {
    for (int y = cy - 2; y <= cy + 2; ++y)
        for (int x = cx - 2; x <= cx + 2; ++x)
            if (isRed(img, x, y)) return true;
    return false;
}

} // namespace

void TestTotalView::init() {
    VZ_OPEN_BACKEND();
    vztest::makeHome();
    vztest::setUser(1, 7);
    fx.make();
}

void TestTotalView::parcelSearchFindsEveryKindOfTheParcel() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    QVERIFY(showActive(w));
    enter(w, Tab::TabTotal, "12", "3");
    search(w, Tab::TabTotal);
    Grid* g = w.grid("tgrid");
    QStringList kinds;
    for (int r = 1; r <= g->dataRowCount(); ++r) kinds << g->cell(1, r);
    // Two maps, three cards (a mountain flag is no card column), page 4 before and after plus
    // page 2 after, the area book, the GDB file.
    QCOMPARE(kinds, QStringList({"측량결과도", "측량결과도", "토지대장", "토지대장", "토지대장", "이동결의서", "이동결의서", "이동결의서",
                                 "면적측정부", "GDB파일"}));
    QCOMPARE(g->cell(2, 1), QString("2009년_분할측량_1/1200_3"));
    QCOMPARE(g->cell(2, 6), QString("2010_결의서철"));
    QCOMPARE(g->cell(4, 6), QString("p4.png"));
    QCOMPARE(g->cell(2, 10), QString("2012년_분할측량"));
    QCOMPARE(w.resultPanel(Tab::TabTotal)->title(), QString("검색된 문서 및 도면 (10건)"));
    QCOMPARE(g->selectedDataRow(), 10);

    // A forest parcel of the same number: only the cards (no 산 column) remain.
    setTicked(w.entry(Tab::TabTotal)->sanBox(), true);
    search(w, Tab::TabTotal);
    QCOMPARE(g->dataRowCount(), 3);
    QCOMPARE(g->cell(1, 1), QString("토지대장"));
    QVERIFY(rec.texts.isEmpty());
}

void TestTotalView::parcelSearchChecksFieldsAndFindsNothingElsewhere() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    QVERIFY(showActive(w));
    AddressEntry* e = w.entry(Tab::TabTotal);
    enter(w, Tab::TabTotal, "12", "3");
    search(w, Tab::TabTotal);
    QCOMPARE(w.grid("tgrid")->dataRowCount(), 10);
    // Field messages stop before anything is cleared.
    retype(e->mainNumber(), "1a");
    search(w, Tab::TabTotal);
    QCOMPARE(rec.last(), QString("본번이 숫자가 아닙니다! 확인하십시오."));
    retype(e->mainNumber(), "12");
    retype(e->subNumber(), "x");
    search(w, Tab::TabTotal);
    QCOMPARE(rec.last(), QString("부번이 숫자가 아닙니다! 확인하십시오."));
    retype(e->mainNumber(), "");
    retype(e->subNumber(), "3");
    search(w, Tab::TabTotal);
    QCOMPARE(rec.last(), QString("주소를 선택하십시오!"));
    QCOMPARE(w.grid("tgrid")->dataRowCount(), 10);
    // A blank sub number is 0: parcel 12 has one map only.
    retype(e->mainNumber(), "12");
    retype(e->subNumber(), " ");
    search(w, Tab::TabTotal);
    QCOMPARE(w.grid("tgrid")->dataRowCount(), 1);
    QCOMPARE(e->subText(), QString("0"));
    retype(e->mainNumber(), "99");
    retype(e->subNumber(), "");
    search(w, Tab::TabTotal);
    QCOMPARE(w.grid("tgrid")->dataRowCount(), 0);
    QCOMPARE(w.resultPanel(Tab::TabTotal)->title(), QString("검색된 문서 및 도면 (0건)"));
}

void TestTotalView::doubleClickFillsFreeLayersThenFallsBackByKind() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    QVERIFY(showActive(w));
    enter(w, Tab::TabTotal, "12", "3");
    search(w, Tab::TabTotal);
    for (int row : {1, 2, 3}) open(w, "tgrid", row);
    QCOMPARE(w.view(1)->imageSize(), QSize(1200, 800));
    QCOMPARE(w.view(3)->imageSize(), QSize(400, 200));
    QCOMPARE(w.view(4)->imageSize(), QSize(300, 500));
    // All taken: a card goes to layer 4, replacing it; the area book too.
    open(w, "tgrid", 9);
    QCOMPARE(w.view(4)->imageSize(), QSize(500, 300));
    QCOMPARE(w.view(1)->imageSize(), QSize(1200, 800));
    // The layer choice menu puts the row where the user says; layer 2 only becomes the target.
    openInLayer(w, "tgrid", 6, 3);
    QCOMPARE(w.view(3)->imageSize(), QSize(200, 300));
    openInLayer(w, "tgrid", 6, 2);
    QCOMPARE(w.TargetLayer(), 2);
    // A cleared layer is free again.
    layerItem(w, 3, "레이어 삭제");
    QVERIFY(w.layerFree(3));
    QCOMPARE(w.firstFreeLayer(4), 3);
    QVERIFY(rec.texts.isEmpty());
}

void TestTotalView::gdbRowGoesToTheViewerAndAFailedCopyHandsNothingOn() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    QVERIFY(showActive(w));
    enter(w, Tab::TabTotal, "12", "3");
    search(w, Tab::TabTotal);
    open(w, "tgrid", 10);
    QVERIFY(rec.texts.isEmpty());
    QCOMPARE(w.gisViewer()->content(), GisViewer::Content::Gdb);
    QVERIFY(w.gisViewer()->waitForDrawing());
    QCOMPARE(int(w.gisViewer()->model()->layers.size()), 3);
    QCOMPARE(w.gisViewer()->fileName(), QString("g.gdb"));
    QVERIFY(w.layerFree(1));
    // The stored file vanished: the error is shown and the old drawing is not shown as this one.
    QFile::remove(fx.dir("gdb") + "/2012/g.gdb");
    open(w, "tgrid", 10);
    QCOMPARE(rec.kinds.value(0), Msg::Kind::Error);
    QCOMPARE(rec.texts.value(0), ImageLoader::badFileMessage());
    QCOMPARE(w.gisViewer()->content(), GisViewer::Content::None);
    QVERIFY(!w.gisViewer()->model());
}

void TestTotalView::surveyMapOpensInFirstFreeLayerWithItsParcelMarked() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    QVERIFY(showActive(w));
    enter(w, Tab::TabCk, "12", "3");
    setTicked(w.marked(), true);
    search(w, Tab::TabCk);
    Grid* x = w.grid("xgrid");
    QCOMPARE(x->dataRowCount(), 2);
    QCOMPARE(w.resultPanel(Tab::TabCk)->title(), QString("검색된 측량결과도 (2건)"));
    QCOMPARE(x->cell(5, 1), QString("2"));   // parcels of map 1
    open(w, "xgrid", 1);
    QCOMPARE(w.view(1)->imageSize(), QSize(1200, 800));
    QCOMPARE(w.MapLayer(), 1);
    QCOMPARE(w.layer(1).scale, 1200);
    QCOMPARE(w.ckRemark()->toPlainText(), QString("첫 도면"));
    // Every registered parcel is marked into the picture; the searched one is the selected row.
    const QImage pic = w.view(1)->image().convertToFormat(QImage::Format_RGB32);
    QVERIFY(nearRed(pic, 300, 200));
    QVERIFY(nearRed(pic, 600, 100));
    Grid* z = w.grid("zgrid");
    QCOMPARE(z->selectedDataRow(), 2);   // ordered by juso2: 12 then 12-3
    QCOMPARE(z->cell(5, 2), QString("3"));
    QCOMPARE(w.grid("ygrid")->dataRowCount(), 2);
    // No PNG resolution: estimated from the width (1200 / 19 = 63: none).
    QCOMPARE(w.ImageDpi(), 0);

    // The vector attachment asks first; without a program it says so.
    vztest::bringForward(w.grid("ygrid"));
    rec.clear();
    open(w, "ygrid", 2);
    QCOMPARE(rec.texts, QStringList({"하이브리드 포맷입니다. VP 프로그램에 연동하겠습니까?",
                                     "VP 제품군이 설치되지 않았거나 환경을 설정하지 않았습니다! 확인하십시오."}));
    // The picture attachment goes to the first free layer (3).
    open(w, "ygrid", 1);
    QCOMPARE(w.view(3)->imageSize(), QSize(300, 300));

    // The next map goes to the next free layer (4), unmarked there.
    open(w, "xgrid", 2);
    QCOMPARE(w.view(4)->imageSize(), QSize(400, 200));
    QCOMPARE(w.MapLayer(), 4);
    QCOMPARE(w.layer(4).scale, 600);
    QVERIFY(!nearRed(w.view(4)->image().convertToFormat(QImage::Format_RGB32), 100, 100));
    // All taken: the next map replaces layer 1.
    open(w, "xgrid", 1);
    QCOMPARE(w.MapLayer(), 1);
    QCOMPARE(w.view(1)->imageSize(), QSize(1200, 800));

    // Searching again for the one map that stays keeps the list and the pictures.
    enter(w, Tab::TabCk, "12", "0");
    search(w, Tab::TabCk);
    QCOMPARE(x->dataRowCount(), 1);
    search(w, Tab::TabCk);
    QCOMPARE(x->dataRowCount(), 1);
}

void TestTotalView::surveyMapTabFiltersBySheetRangeAndYears() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    QVERIFY(showActive(w));
    enter(w, Tab::TabCk, "12", "3");
    setTicked(w.ckDohoBox(), true);
    retype(w.ckDoho(0), "5");
    retype(w.ckDoho(1), "10");
    search(w, Tab::TabCk);
    QCOMPARE(w.grid("xgrid")->dataRowCount(), 1);
    QCOMPARE(w.grid("xgrid")->cell(4, 1), QString("7"));
    setTicked(w.ckDohoBox(), false);
    setTicked(w.ckYearBox(), true);
    retype(w.ckYear(0), "2005");
    retype(w.ckYear(1), "2003");
    rec.clear();
    search(w, Tab::TabCk);
    // One message and no second, empty box; nothing was searched, the list stays as it was.
    QCOMPARE(rec.texts, QStringList{"시작 연도가 범위 연도보다 큽니다! 확인하십시오."});
    QCOMPARE(w.grid("xgrid")->dataRowCount(), 1);
    QCOMPARE(w.grid("xgrid")->cell(4, 1), QString("7"));
    retype(w.ckYear(1), "2010");
    search(w, Tab::TabCk);
    QCOMPARE(w.grid("xgrid")->dataRowCount(), 1);
    QCOMPARE(w.grid("xgrid")->cell(1, 1), QString("2009"));
}

void TestTotalView::gdbTabListsDetailsOfTheChosenFile() {
    MessageRecorder rec(true);
    Ini().writeString("gdb", "gdbviewer", "/usr/bin/true");
    Ttotal_view2 w;
    QVERIFY(showActive(w));
    QCOMPARE(w.gisViewer()->program(), QString("/usr/bin/true"));   // the GDB windows' key
    enter(w, Tab::TabGdb, "12", "3");
    search(w, Tab::TabGdb);
    Grid* g = w.grid("ggrid");
    QCOMPARE(g->dataRowCount(), 1);
    QCOMPARE(w.TargetLayer(), 2);
    QCOMPARE(w.resultPanel(Tab::TabGdb)->title(), QString("검색된 GDB파일 (1건)"));
    open(w, "ggrid", 1);
    GisViewer* v = w.gisViewer();
    QCOMPARE(v->content(), GisViewer::Content::Gdb);
    QVERIFY(v->waitForDrawing());
    QCOMPARE(v->model()->driver, QString("OpenFileGDB"));
    QCOMPARE(w.grid("gjgrid")->dataRowCount(), 1);
    QCOMPARE(w.grid("gjgrid")->cell(1, 1), QString("벨모르읍"));
    QCOMPARE(w.grid("gfgrid")->cell(1, 1), QString("GDB파일(gdb)"));
    // The clerk clicks parcel 12-3 in layer 2 and reads its lot number.
    QTest::mouseClick(v, Qt::LeftButton, {}, v->widgetAt(QPointF(198785, 453170)).toPoint());
    QVERIFY(v->waitForDrawing());   // the fields come from the reader process
    QVERIFY2(v->attributeText().contains("JIBUN : 12-3"), qPrintable(v->attributeText()));
    // A double click on the drawing enlarges layer 2 and fits the drawing into it; again restores.
    const double small = v->scale();
    QTest::mouseDClick(v, Qt::LeftButton, {}, QPoint(v->width() / 2, v->height() / 2));
    QApplication::processEvents();
    QVERIFY(!w.layer(1).frame->isVisible());
    QVERIFY2(v->scale() > small * 1.5, qPrintable(QString::number(v->scale() / small)));
    QTest::mouseDClick(v, Qt::LeftButton, {}, QPoint(v->width() / 2, v->height() / 2));
    QApplication::processEvents();
    QVERIFY(w.layer(1).frame->isVisible());
    QVERIFY(std::abs(v->scale() - small) < 1e-9);
    // The GDB attachment replaces the drawing in the viewer.
    vztest::doubleClickRow(w.grid("gfgrid"), 1);
    QVERIFY(v->waitForDrawing());
    QCOMPARE(v->model()->driver, QString("GPKG"));
    QCOMPARE(v->fileName(), QString("x.gdb"));
    QVERIFY(rec.texts.isEmpty());
    // A bundle whose stored file is gone: the viewer is emptied, its parcels and attachments listed.
    QFile::remove(fx.dir("gdb") + "/2012/g.gdb");
    open(w, "ggrid", 1);
    QCOMPARE(rec.texts.value(0), ImageLoader::badFileMessage());
    QVERIFY(!v->model());
    QCOMPARE(v->content(), GisViewer::Content::None);
    QCOMPARE(w.grid("gjgrid")->dataRowCount(), 1);
    QCOMPARE(w.grid("gfgrid")->dataRowCount(), 1);
    QCOMPARE(w.gdbRemark()->toPlainText(), QString("GDB 비고"));
    rec.clear();
    // A kind filter of another kind finds nothing: the box clicked, the kind chosen with the
    // arrow keys (the list takes no typing).
    QCheckBox* box = w.kindBox(Tab::TabGdb);
    QComboBox* kinds = w.kindList(Tab::TabGdb);
    QVERIFY(box && kinds);
    QCOMPARE(box->text(), QString("이동종목 :"));
    setTicked(box, true);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(kinds));
    for (int i = 0; i < kinds->count() && kinds->currentText() != "경계복원측량"; ++i) QTest::keyClick(kinds, Qt::Key_Down);
    QCOMPARE(kinds->currentText(), QString("경계복원측량"));
    search(w, Tab::TabGdb);
    QCOMPARE(g->dataRowCount(), 0);
}

// The GDB tab's stored file a loose GeoJSON: in layer 2 its layer named alike in the list, the
// box and the note over the foot, by its own name ("5", the number of the descriptor the reader
// reads its file through) or, without one, by the stored file's ("g.gdb").
void TestTotalView::gdbTabNamesALooseGeoJsonsLayerAsItIs_data() {
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no name of its own") << QString() << "g";
    QTest::newRow("named 5") << "5" << "5";
}
void TestTotalView::gdbTabNamesALooseGeoJsonsLayerAsItIs() {
    QFETCH(QString, own);
    QFETCH(QString, shown);
    QFile stored(fx.dir("gdb") + "/2012/g.gdb");
    QVERIFY(stored.open(QIODevice::WriteOnly | QIODevice::Truncate));
    stored.write(GisMade::gridlessParcelsGeoJson(own));
    stored.close();
    MessageRecorder rec(true);
    Ttotal_view2 w;
    QVERIFY(showActive(w));
    enter(w, Tab::TabGdb, "12", "3");
    search(w, Tab::TabGdb);
    open(w, "ggrid", 1);
    GisViewer* v = w.gisViewer();
    QVERIFY(v->waitForDrawing());
    QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last() + " " + v->detail()));
    QCOMPARE(v->layerList()->count(), 1);
    QCOMPARE(v->layerList()->item(0)->text(), shown + " (6)");
    QTest::mouseClick(v, Qt::LeftButton, {}, v->widgetAt(QPointF(127.0005, 37.5005)).toPoint());
    QVERIFY(v->waitForDrawing());
    QCOMPARE(v->attributeText(), shown + " #0\nJIBUN : 1");
    QCOMPARE(v->leftOutText(), "좌표계의 격자 파일 없이 그린 레이어 1개: " + shown);
}

// The GDB tab's stored file a GeoPackage of two layers: one named only by blanks, listed once
// under the stored file's name ("g"), and one whose name holds a line break and a right-to-left
// override, listed as one row set apart in its own direction; a value of the blank layer holding
// a tab and an override, one row in the box the same way.
void TestTotalView::gdbTabListsABlankGeoPackageLayerOnceAndATurnedNameInItsRow() {
    QTemporaryDir dir;
    const QString fsi(QChar(0x2068)), pdi(QChar(0x2069)), rlo(QChar(0x202E));
    GisMade::LayerSpec blank, turned;
    blank.name = "   ";
    blank.fields = QStringList{"JIBUN", "비고"};
    blank.rows = {{"12-3", "경계\t" + rlo + "AB"}};
    turned.name = "지적\n" + rlo + "도면";
    turned.fields = QStringList{"JIBUN"};
    turned.rows = {{"7"}};
    turned.x = 198870;
    const QString file = GisMade::gpkg(dir.filePath("g.gpkg"), {blank, turned});
    QVERIFY(!file.isEmpty());
    MessageRecorder rec(true);
    const std::unique_ptr<Ttotal_view2> w(gdbTabShowing(file));
    QVERIFY(w);
    GisViewer* v = w->gisViewer();
    QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last() + " " + v->detail()));
    QStringList items;
    for (int i = 0; i < v->layerList()->count(); ++i) items << v->layerList()->item(i)->text();
    items.sort();
    QCOMPARE(items, (QStringList{"g (1)", fsi + "지적↵" + rlo + "도면" + pdi + " (1)"}));
    QTest::mouseClick(v, Qt::LeftButton, {}, v->widgetAt(QPointF(198785, 453165)).toPoint());
    QVERIFY(v->waitForDrawing());
    QCOMPARE(v->attributeText(), "g #1\nJIBUN : 12-3\n비고 : " + fsi + "경계⇥" + rlo + "AB" + pdi);
}

// The GDB tab's stored file a GeoJSON whose parcels all share one id: in layer 2 each click names
// the parcel clicked, also once the viewer's readers have gone.
void TestTotalView::gdbTabNamesEachParcelWhereTheIdsRepeat() {
    QTemporaryDir dir;
    const QString file = GisMade::parcelsGeoJson(dir.filePath("parcels.geojson"), 30, 3, 7);
    QVERIFY(!file.isEmpty());
    MessageRecorder rec(true);
    const std::unique_ptr<Ttotal_view2> w(gdbTabShowing(file));
    QVERIFY(w);
    GisViewer* v = w->gisViewer();
    QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last() + " " + v->detail()));
    auto lotOf = [&](int parcel) {
        QTest::mouseClick(v, Qt::LeftButton, {}, v->widgetAt(GisMade::parcelMiddle(parcel)).toPoint());
        return v->waitForDrawing() ? v->attributeText().section('\n', 1, 1) : QString();
    };
    QCOMPARE(lotOf(15), QString("JIBUN : lot15"));
    const qint64 reader = v->readProcess()->processId();
    QVERIFY(reader > 0 && ::kill(pid_t(reader), SIGKILL) == 0 && waitGone(reader));
    QCOMPARE(lotOf(29), QString("JIBUN : lot29"));
    QCOMPARE(lotOf(0), QString("JIBUN : lot0"));
}

// Two programs from one home: the GDB tab's file (parcel A1 on 12-3's ground) drawn in layer 2
// through this program's work copy, then a program started beside it from the same home chooses
// another file (B1, on the same ground). Whether or not layer 2's reader is replaced after that,
// the clerk's click names A1 and "GDB 프로그램에서 열기" hands on A1's file; closing the window
// leaves the other program's work copy and its copy under way, which it then draws.
void TestTotalView::gdbTabKeepsItsFileBesideAnotherProgram_data() {
    QTest::addColumn<int>("reader");   // sent to layer 2's reader once the other has chosen
    QTest::newRow("its reader killed") << int(SIGKILL);
    QTest::newRow("its reader left as it is") << 0;
}
void TestTotalView::gdbTabKeepsItsFileBesideAnotherProgram() {
    QFETCH(int, reader);
    const WorkCopyPeer::Files files(AppPaths::iniPath());
    MessageRecorder rec(true);
    auto* w = gdbTabShowing(files.a);
    QVERIFY(w);
    GisViewer* v = w->gisViewer();
    auto click = [v] {
        QTest::mouseClick(v, Qt::LeftButton, {}, v->widgetAt(QPointF(198785, 453170)).toPoint());
        return v->waitForDrawing() ? v->attributeText().section('\n', 1, 1) : QString("(no answer)");
    };
    QCOMPARE(click(), QString("JIBUN : A1"));

    WorkCopyPeer other(AppPaths::home());
    QCOMPARE(other.show(files.b), QString("B1"));
    if (reader != 0) QVERIFY(endReader(*v->readProcess(), reader));
    QCOMPARE(click(), QString("JIBUN : A1"));
    QTest::mouseClick(v->openButton(), Qt::LeftButton);
    const QString work = GdbAttachment::workFile();
    const auto [handed, bytes] = WorkCopyPeer::handedOver(files.records, QStringLiteral("g.gdb"));
    QCOMPARE(WorkCopyPeer::handOverShape(handed), AppPaths::libDir() + "GDBOPEN/*/g.gdb");
    QCOMPARE(bytes, WorkCopyPeer::bytes(files.a));

    // The other's next copy held halfway; the window closed meanwhile.
    const QString otherWork = other.ask("slot", "work").section(' ', 0, 0);
    QVERIFY(!otherWork.isEmpty() && otherWork != work);
    other.send("hold");
    QCOMPARE(other.ask("open " + files.a, "held"), QString(""));
    QVERIFY(w->close());
    delete w;
    QCOMPARE(WorkCopyPeer::bytes(otherWork), WorkCopyPeer::bytes(files.b));
    QCOMPARE(QDir(QFileInfo(otherWork).path()).entryList({QFileInfo(otherWork).fileName() + ".part-*"}, QDir::Files).size(), 1);
    other.send("release");
    QCOMPARE(other.outcome(), QString("A1"));
    QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last()));
}

// "GDB 프로그램에서 열기" of layer 2 starts the GDB viewer program (the built one, as the window
// starts it) with the GDB tab's file (parcel A1), its window and layer named as the window names the
// file. Once the window has chosen the next file (the bundle's GDB attachment), or has closed and
// the program's clean-up has run, the viewer program still draws and names that file and answers a
// click for it, also from a new reader once its readers have ended; the file it was handed goes
// with the sweep after it has ended.
void TestTotalView::theViewerProgramKeepsTheGdbTabsFile_data() {
    QTest::addColumn<QString>("then");
    QTest::newRow("the window chooses the next file") << "next";
    QTest::newRow("the window closed, the program's clean-up run") << "closed";
}
void TestTotalView::theViewerProgramKeepsTheGdbTabsFile() {
    QFETCH(QString, then);
    QTemporaryDir dir;
    ViewerProgram viewer(dir.path());
    Ini().writeString("gdb", "gdbviewer", viewer.program());
    HandOver::sweep();   // (what earlier cases handed to programs that have ended)
    auto handOvers = [] { return QDir(HandOver::folder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot); };
    QCOMPARE(handOvers(), QStringList());
    MessageRecorder rec(true);
    auto* w = gdbTabShowing(WorkCopyPeer::parcelFile(dir.path(), "a.geojson", "A1"));
    QVERIFY(w);
    GisViewer* v = w->gisViewer();
    QTest::mouseClick(v->openButton(), Qt::LeftButton);
    QVERIFY(viewer.pid() > 0);
    QCOMPARE(viewer.layers(), QStringList{"parcels (1)"});
    QCOMPARE(viewer.title(), QString("g.gdb - GDB파일뷰어"));
    QCOMPARE(handOvers().size(), 1);
    if (then == "next") {
        vztest::doubleClickRow(w->grid("gfgrid"), 1);
        QVERIFY(v->waitForDrawing());
        QCOMPARE(v->model()->driver, QString("GPKG"));
    } else {
        QVERIFY(w->close());
        delete w;
        w = nullptr;
        QVERIFY(Cleanup::removeLinkAndWorkFiles() >= 1);
        QVERIFY(!QFile::exists(GdbAttachment::workFile()));
    }
    QCOMPARE(viewer.click().section(" | ", 1, 1), QString("JIBUN : A1"));
    QVERIFY(viewer.endReaders());
    QCOMPARE(viewer.click().section(" | ", 1, 1), QString("JIBUN : A1"));
    QCOMPARE(viewer.title(), QString("g.gdb - GDB파일뷰어"));
    QCOMPARE(handOvers().size(), 1);
    QVERIFY(viewer.end(SIGKILL));
    QCOMPARE(HandOver::sweep(), 1);
    QCOMPARE(handOvers(), QStringList());
    QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last()));
    delete w;
}

// "GDB 뷰어 오버랩": layer 1's survey map goes under the drawing of layer 2, its corners on their
// recorded points (X north, Y east); a map without corners is fitted to the drawing.
void TestTotalView::gdbViewerOverlayLaysTheMapOnItsParcels() {
    MessageRecorder rec(true);
    vztest::execSql("update c_ckfile set ltx = 453270, lty = 198650, rtx = 453270, rty = 198750, "
                    "lbx = 453140, lby = 198650, rbx = 453140, rby = 198750 where xbun = 1");
    Ttotal_view2 w;
    QVERIFY(showActive(w));
    layerItem(w, 1, "GDB 뷰어 오버랩");   // nothing in layer 1 yet
    QCOMPARE(rec.last(), QString("레이어 1에 오버랩을 수행할 도면이 없습니다!. 확인하십시오."));
    enter(w, Tab::TabGdb, "12", "3");
    search(w, Tab::TabGdb);
    open(w, "ggrid", 1);
    GisViewer* v = w.gisViewer();
    QVERIFY(v->waitForDrawing());
    enter(w, Tab::TabCk, "12", "3");
    search(w, Tab::TabCk);
    Grid* x = w.grid("xgrid");
    int first = 0;
    for (int r = 1; r <= x->dataRowCount(); ++r)
        if (x->cell(6, r) == "1") first = r;
    QVERIFY(first > 0);
    open(w, "xgrid", first);
    QVERIFY(!w.view(1)->isEmpty());
    layerItem(w, 1, "GDB 뷰어 오버랩");
    QVERIFY(v->waitForDrawing());
    QCOMPARE(v->content(), GisViewer::Content::Gdb);   // the drawing stays, the map under it
    QVERIFY(v->hasImage());
    const QTransform t = v->imageToWorld();
    const QPointF tl = t.map(QPointF(0, 0)), br = t.map(QPointF(1200, 800));
    QVERIFY(std::abs(tl.x() - 198650) < 1e-6 && std::abs(tl.y() - 453270) < 1e-6);
    QVERIFY(std::abs(br.x() - 198750) < 1e-6 && std::abs(br.y() - 453140) < 1e-6);
    // The map shows beside the parcels, under the drawing's outline.
    v->zoomBy(0.5);
    QVERIFY(v->waitForDrawing());
    const QImage shot = v->grab().toImage();
    const QPoint beside = v->widgetAt(QPointF(198660, 453200)).toPoint();
    QVERIFY2(QColor(shot.pixel(beside)) == QColor(Qt::white) || QColor(shot.pixel(beside)).blue() > 150,
             qPrintable(QColor(shot.pixel(beside)).name()));   // the map's paper or its blue lines
    QVERIFY(rec.texts.size() == 1);
    // The second map has no corners: fitted to the drawing's extents.
    int second = 0;
    for (int r = 1; r <= x->dataRowCount(); ++r)
        if (x->cell(6, r) == "2") second = r;
    vztest::clickRow(x, second);
    layerItem(w, 1, "GDB 뷰어 오버랩");
    QVERIFY(v->waitForDrawing());
    const QRectF placed = v->imageToWorld().mapRect(QRectF(0, 0, 400, 200));
    const QRectF e = v->model()->extent;
    QVERIFY(std::abs(placed.center().x() - e.center().x()) < 1e-6 && std::abs(placed.center().y() - e.center().y()) < 1e-6);
    QVERIFY(placed.width() <= e.width() + 1e-6 && placed.height() <= e.height() + 1e-6);
    // Its stored file gone: the message, and no map left under the drawing (not the one before).
    QVERIFY(v->hasImage());
    QVERIFY(QFile::remove(QDir(fx.dir("ck")).filePath(QString(x->cell(7, second)).replace('\\', '/') + x->cell(8, second))));
    rec.clear();
    layerItem(w, 1, "GDB 뷰어 오버랩");
    QVERIFY(v->waitForDrawing());
    QCOMPARE(rec.texts, QStringList{ImageLoader::badFileMessage()});
    QVERIFY(!v->hasImage());
    QVERIFY(v->model());   // the drawing stays
    // The next GDB import replaces both.
    open(w, "ggrid", 1);
    QVERIFY(v->waitForDrawing());
    QVERIFY(!v->hasImage());
}

void TestTotalView::cardTabFiltersByBuildingName() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    QVERIFY(showActive(w));
    AddressEntry* e = w.entry(Tab::TabCard);
    enter(w, Tab::TabCard, "12", "3");
    search(w, Tab::TabCard);
    Grid* c = w.grid("cgrid");
    QCOMPARE(c->dataRowCount(), 3);
    QVERIFY(c->isColumnHidden(5));
    QCOMPARE(c->cell(4, 1), QString("앞면"));
    QCOMPARE(c->cell(4, 2), QString("뒷면"));
    e->buildingEdit()->setFocus();
    vztest::typeText(e->buildingEdit(), "한빛");
    QTest::keyClick(e->buildingEdit(), Qt::Key_Return);   // Enter goes to "검색", and Enter there searches
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(c->dataRowCount(), 1);
    QVERIFY(!c->isColumnHidden(5));
    QCOMPARE(c->cell(5, 1), QString("한빛아파트"));
    QCOMPARE(w.resultPanel(Tab::TabCard)->title(), QString("검색된 토지대장 (1건)"));
    // A building name with a LIKE wildcard is taken literally.
    retype(e->buildingEdit(), "%");
    search(w, Tab::TabCard);
    QCOMPARE(c->dataRowCount(), 0);
    // Opened into a layer.
    retype(e->buildingEdit(), "");
    search(w, Tab::TabCard);
    open(w, "cgrid", 1);
    QCOMPARE(w.view(1)->imageSize(), QSize(300, 500));
}

void TestTotalView::bookTabListsBooksPagesAndDuplicatePages() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    QVERIFY(showActive(w));
    AddressEntry* e = w.entry(Tab::TabIdn);
    enter(w, Tab::TabIdn, "12", "3");
    search(w, Tab::TabIdn);
    Grid* n = w.grid("ngrid");
    QCOMPARE(n->dataRowCount(), 1);
    QCOMPARE(n->cell(3, 1), QString("결의서철"));
    open(w, "ngrid", 1);
    Grid* nj = w.grid("njgrid");
    Grid* own = w.grid("owngrid");
    QCOMPARE(nj->dataRowCount(), 3);
    QCOMPARE(nj->cell(1, 3), QString("4"));
    QCOMPARE(own->dataRowCount(), 1);   // before the movement: page 4 only
    QCOMPARE(own->cell(1, 1), QString("4"));
    // The duplicate page number 4 selects the row that holds page 4 (the third) and shows it.
    vztest::clickRow(own, 1);
    w.view(1)->waitForLoad();
    QCOMPARE(nj->selectedDataRow(), 3);
    QCOMPARE(w.view(1)->imageSize(), QSize(200, 300));
    QCOMPARE(w.ImageDpi(), 300);
    QCOMPARE(w.layer(1).scale, 1200);
    // After the movement: pages 2 and 4.
    QTest::mouseClick(w.idnAfter(), Qt::LeftButton, {}, QPoint(6, w.idnAfter()->height() / 2));
    QVERIFY(w.idnAfter()->isChecked());
    search(w, Tab::TabIdn);
    open(w, "ngrid", 1);
    QCOMPARE(own->dataRowCount(), 2);
    // Another parcel has no book.
    retype(e->subNumber(), "4");
    search(w, Tab::TabIdn);
    QCOMPARE(n->dataRowCount(), 0);
    QCOMPARE(w.resultPanel(Tab::TabIdn)->title(), QString("검색된 대장 (0건)"));
}

void TestTotalView::areaBookTabChecksTheYearRange() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    QVERIFY(showActive(w));
    AddressEntry* e = w.entry(Tab::TabMz);
    enter(w, Tab::TabMz, "12", "3");
    search(w, Tab::TabMz);
    Grid* m = w.grid("mgrid");
    QCOMPARE(m->dataRowCount(), 1);
    QCOMPARE(m->cell(1, 1), QString("2008"));
    QCOMPARE(m->cell(5, 1), QString("1"));
    QCOMPARE(w.resultPanel(Tab::TabMz)->title(), QString("검색된 면적측정부 (1건)"));

    // The tab's own year range: "연도범위 :" with its two year fields.
    YearRangeField* years = w.years(Tab::TabMz);
    QVERIFY(years);
    QCOMPARE(years->box()->text(), QString("연도범위 :"));
    QCOMPARE(years->firstField()->toolTip(), QString("연도 4자리"));
    setTicked(years->box(), true);
    retype(years->firstField(), "2010");
    retype(years->lastField(), "2005");
    rec.clear();
    search(w, Tab::TabMz);
    QCOMPARE(rec.texts, QStringList{"시작 연도가 범위 연도보다 큽니다! 확인하십시오."});
    QCOMPARE(m->dataRowCount(), 1);   // nothing searched
    retype(years->firstField(), "2009");
    retype(years->lastField(), "2012");
    search(w, Tab::TabMz);
    QCOMPARE(m->dataRowCount(), 0);   // 2008 lies outside
    retype(years->firstField(), "2008");
    retype(years->lastField(), "2008");
    search(w, Tab::TabMz);
    QCOMPARE(m->dataRowCount(), 1);   // both ends included
    setTicked(years->box(), false);

    retype(e->mainNumber(), "");
    retype(e->subNumber(), "");
    search(w, Tab::TabMz);
    QCOMPARE(rec.last(), QString("주소를 입력하십시오!"));
    QCOMPARE(m->dataRowCount(), 1);
}

// The area-book tab lists by key (then year), not by year; the cadastral-map tab lists equal sheet
// numbers of one scale by their remark.
void TestTotalView::areaBooksListByKeyAndEqualSheetsByRemark() {
    using vztest::execSql;
    execSql("insert into c_mzfile (xbun, xdate, xkind, xscale, doho, remark, fpath, fname) values "
            "(2, '2001', 1, 4, '5', '', '25021\\2001\\', 'm2.png')");
    execSql("insert into c_mzjuso values (2, '25021', 0, 12, 3, '08')");
    execSql("insert into c_zifile (xbun, xcode, san, doho, xscale, remark, fpath, fname) values (11, '25021', 0, '3', 4, '나', '25021\\', 'n.png')");
    execSql("insert into c_zifile (xbun, xcode, san, doho, xscale, remark, fpath, fname) values (12, '25021', 0, '3', 4, '가', '25021\\', 'g.png')");
    MessageRecorder rec(true);
    Ttotal_view2 w;
    QVERIFY(showActive(w));
    enter(w, Tab::TabMz, "12", "3");
    search(w, Tab::TabMz);
    Grid* m = w.grid("mgrid");
    QCOMPARE(m->dataRowCount(), 2);
    QCOMPARE(m->cell(1, 1), QString("2008"));   // key 1
    QCOMPARE(m->cell(1, 2), QString("2001"));   // key 2

    enter(w, Tab::TabZi, "", "");
    search(w, Tab::TabZi);
    Grid* zi = w.grid("zigrid");
    QStringList order;
    for (int r = 1; r <= zi->dataRowCount(); ++r) order << zi->cell(1, r) + '/' + zi->cell(3, r);
    QCOMPARE(order, (QStringList{"3/", "3/가", "3/나", "10/"}));
    QVERIFY(rec.texts.isEmpty());
}

void TestTotalView::sheetTabsSearchByVillageAndRange() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    QVERIFY(showActive(w));
    enter(w, Tab::TabZi, "", "");
    search(w, Tab::TabZi);
    Grid* zi = w.grid("zigrid");
    QCOMPARE(zi->dataRowCount(), 2);   // land sheets, ordered by scale and number
    QCOMPARE(zi->cell(1, 1), QString("3"));
    QCOMPARE(zi->cell(1, 2), QString("10"));
    QTest::mouseClick(w.ziForest(), Qt::LeftButton, {}, QPoint(6, w.ziForest()->height() / 2));
    search(w, Tab::TabZi);
    QCOMPARE(zi->dataRowCount(), 1);

    QCOMPARE(w.resultPanel(Tab::TabPd)->title(), QString("검색된 폐쇄지적도"));
    enter(w, Tab::TabPd, "", "");
    setTicked(w.sheetRangeBox(Tab::TabPd), true);
    retype(w.sheetRange(Tab::TabPd, 0), "1");
    retype(w.sheetRange(Tab::TabPd, 1), "5");
    search(w, Tab::TabPd);
    Grid* p = w.grid("pgrid");
    QCOMPARE(p->dataRowCount(), 1);
    QCOMPARE(p->cell(2, 1), QString("1/600"));
    QCOMPARE(w.resultPanel(Tab::TabPd)->title(), QString("검색된 지적폐도 (1건)"));
    retype(w.sheetRange(Tab::TabPd, 1), "0");
    search(w, Tab::TabPd);
    QVERIFY(rec.texts.contains("시작 도호가 범위 도호보다 큽니다! 확인하십시오."));
    QCOMPARE(p->dataRowCount(), 1);

    // A sheet goes to layer 1 with its scale; no village gives an empty list.
    open(w, "pgrid", 1);
    QCOMPARE(w.view(1)->imageSize(), QSize(600, 400));
    QCOMPARE(w.layer(1).scale, 600);
    QCOMPARE(w.ImageDpi(), 300);   // estimate B without EXIF
    enter(w, Tab::TabWd, "", "");
    search(w, Tab::TabWd);
    QCOMPARE(w.grid("wgrid")->dataRowCount(), 1);
}

// Map 1 (1/1200) in layer 1 and map 2 (1/600) in layer 3: "레이어 1 대사" of layer 3 lays it over
// layer 1 at half its pixels.
void TestTotalView::overlayIsScaledByTheRatioOfTheScales() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    QVERIFY(showActive(w));
    enter(w, Tab::TabCk, "12", "3");
    search(w, Tab::TabCk);
    open(w, "xgrid", 1);
    open(w, "xgrid", 2);
    QCOMPARE(w.layer(1).scale, 1200);
    QCOMPARE(w.layer(3).scale, 600);
    layerItem(w, 3, "레이어 1 대사");
    QVERIFY(w.overlayPanel()->isVisibleTo(&w));
    PanelLayer* o = w.layer(3).overlay;
    QVERIFY(o);
    QCOMPARE(o->location().size(), QSizeF(200, 100));   // 400 x 200 at 600 over 1200: half
    QCOMPARE(w.opacitySlider()->value(), 127);
    QCOMPARE(w.view(1)->PanMode(), 0);
    // The overlay never changes the picture beneath.
    QCOMPARE(w.view(1)->imageSize(), QSize(1200, 800));
    // Switching off removes the overlay and hides the panel.
    layerItem(w, 3, "레이어 1 대사");
    QVERIFY(!w.layer(3).overlay);
    QVERIFY(!w.overlayPanel()->isVisibleTo(&w));
    QCOMPARE(w.view(1)->PanMode(), 1);
    // Map 1 chosen into layer 3 too: equal scales keep the pixel size.
    openInLayer(w, "xgrid", 1, 3);
    QCOMPARE(w.layer(3).scale, 1200);
    layerItem(w, 3, "레이어 1 대사");
    QCOMPARE(w.layer(3).overlay->location().size(), QSizeF(1200, 800));
    // "새로 시작" acts only on layer 3's overlay.
    QPushButton* again = vztest::shownButton(&w, "새로 시작");
    QVERIFY(again);
    QTest::mouseClick(again, Qt::LeftButton);
    QVERIFY(w.layer(3).overlay);
    QCOMPARE(TotalSearch::overlayRect({0, 0}, {400, 200}, 600, 0).size(), QSizeF(400, 200));
}

// "출력" and "라벨 출력" of layer 3's menu print layer 3's picture; with none there, nothing.
void TestTotalView::layerPrintGoesToThePrinter() {
    QTemporaryDir out;
    PrinterChoice::setPdfOutputDir(out.path());
    MessageRecorder rec(true);
    Ttotal_view2 w;
    QVERIFY(showActive(w));
    enter(w, Tab::TabCk, "12", "3");
    search(w, Tab::TabCk);
    open(w, "xgrid", 1);   // layer 1 only
    layerItem(w, 3, "출력");
    QVERIFY(PrinterChoice::lastPdfFile().isEmpty());
    enter(w, Tab::TabCard, "12", "3");
    search(w, Tab::TabCard);
    openInLayer(w, "cgrid", 1, 3);
    QCOMPARE(w.view(3)->imageSize(), QSize(300, 500));
    layerItem(w, 3, "라벨 출력");
    const QString pdf = PrinterChoice::lastPdfFile();
    PrinterChoice::setPdfOutputDir(QString());
    QVERIFY(!pdf.isEmpty());
    QVERIFY(QFileInfo(pdf).size() > 1000);
    // The fit of the image box.
    QCOMPARE(TotalSearch::fitPrintBox({200, 100}, {0, 0, 400, 400}), QRect(0, 0, 400, 200));   // smaller: keeps its aspect
    QCOMPARE(TotalSearch::fitPrintBox({800, 200}, {0, 0, 400, 400}), QRect(0, 0, 400, 100));
    QCOMPARE(TotalSearch::fitPrintBox({100, 800}, {0, 0, 400, 400}), QRect(175, 0, 50, 400));
}

// A user of level 2 sees neither "저장" nor "CAD" of layer 1, and the commands refuse him even
// when the hidden buttons are pressed; level 1 saves the layer where the file dialog says.
void TestTotalView::managerCommandsAreRefusedToUsers() {
    MessageRecorder rec(true);
    vztest::setUser(2, 9);
    Ttotal_view2 w;
    QVERIFY(showActive(w));
    for (QPushButton* b : w.hiddenForUsers()) QVERIFY(!b->isVisible());
    enter(w, Tab::TabCk, "12", "3");
    search(w, Tab::TabCk);
    open(w, "xgrid", 1);
    QTemporaryDir out;
    const QString saved = out.filePath("x.jpg");
    QPushButton* save = toolWithHint(w, "파일 저장");
    QPushButton* cad = toolWithHint(w, "MicroStation으로 보내기");
    QVERIFY(save && cad);
    rec.clear();
    bool answered = false;
    vztest::onNextModal([&](QWidget* dialog) { answered = vztest::typeFileName(dialog, saved); });
    save->click();
    QVERIFY(answered);
    cad->click();
    QCOMPARE(rec.kinds, (QList<Msg::Kind>{Msg::Kind::Error, Msg::Kind::Error}));
    QVERIFY(!QFile::exists(saved));
    vztest::setUser(1, 7);
    rec.clear();
    answered = false;
    vztest::onNextModal([&](QWidget* dialog) { answered = vztest::typeFileName(dialog, saved); });
    save->click();
    QVERIFY(answered);
    QVERIFY(QFileInfo(saved).size() > 0);
    QCOMPARE(rec.last(), QString("저장이 완료되었습니다."));
}

void TestTotalView::rowPathLeavingTheStoreIsRefused() {
    MessageRecorder rec(true);
    vztest::execSql("update c_mzfile set fpath = '..\\..\\' where xbun = 1");
    Ttotal_view2 w;
    QVERIFY(showActive(w));
    enter(w, Tab::TabMz, "12", "3");
    search(w, Tab::TabMz);
    open(w, "mgrid", 1);
    QCOMPARE(rec.kinds, QList<Msg::Kind>{Msg::Kind::Error});
    QVERIFY(w.layerFree(1));
    // A kind without a store folder setting opens nothing (no fallback folder).
    Ini().writeString("zi", "savedir", "");
    Ttotal_view2 w2;
    QVERIFY(showActive(w2));
    enter(w2, Tab::TabZi, "", "");
    search(w2, Tab::TabZi);
    rec.clear();
    open(w2, "zigrid", 1);
    QCOMPARE(rec.kinds, QList<Msg::Kind>{Msg::Kind::Error});
    QVERIFY(w2.layerFree(1));
}

// At a desktop of 1600 x 1000 the four layers stand two by two, and what was opened is painted
// in its own layer: the maps' blue lines in layers 1 and 3, nothing in the empty layer 4.
void TestTotalView::layersShowTheirPicturesSideBySide() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    QVERIFY(showActive(w));
    enter(w, Tab::TabCk, "12", "3");
    search(w, Tab::TabCk);
    open(w, "xgrid", 1);
    open(w, "xgrid", 2);
    QApplication::processEvents();
    const QImage shot = w.grab().toImage();
    auto shown = [&](int n) {
        QWidget* port = w.view(n)->viewport();
        return shot.copy(QRect(port->mapTo(&w, QPoint(0, 0)), port->size()));
    };
    const QRect r1(w.view(1)->mapTo(&w, QPoint(0, 0)), w.view(1)->size());
    const QRect r3(w.view(3)->mapTo(&w, QPoint(0, 0)), w.view(3)->size());
    const QRect r4(w.view(4)->mapTo(&w, QPoint(0, 0)), w.view(4)->size());
    QVERIFY(r1.right() < r3.left() || r3.right() < r1.left() || r1.bottom() < r3.top());   // apart
    QVERIFY(!r1.intersects(r4) && !r3.intersects(r4));
    QVERIFY(vztest::hasStrongBlue(shown(1)));
    QVERIFY(vztest::hasStrongBlue(shown(3)));
    QVERIFY(!vztest::hasStrongBlue(shown(4)));
    QVERIFY(rec.texts.isEmpty());
}

QTEST_MAIN(TestTotalView)
#include "tst_total_view.moc"
