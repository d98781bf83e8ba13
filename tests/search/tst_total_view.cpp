// The integrated search over a small set of documents of every kind: the parcel search across the
// kinds, the tab searches, loading into the layers, the overlay, the layer print and the guards.
#include "search/total_view2u.h"
#include "search/total_view_factory.h"

#include "address/address_entry.h"
#include "platform/gis_viewer.h"
#include "platform/message_box.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "test_support.h"
#include "viewer/image_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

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
    void cardTabFiltersByBuildingName();
    void bookTabListsBooksPagesAndDuplicatePages();
    void areaBookTabChecksTheYearRange();
    void sheetTabsSearchByVillageAndRange();
    void overlayIsScaledByTheRatioOfTheScales();
    void layerPrintGoesToThePrinter();
    void managerCommandsAreRefusedToUsers();
    void rowPathLeavingTheStoreIsRefused();
    void screenshot();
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
        QDir().mkpath(dir("gdb") + "/2012");
        QFile g(dir("gdb") + "/2012/g.gdb");
        g.open(QIODevice::WriteOnly);
        g.write("GDB-A");
        g.close();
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

    static void enter(AddressEntry* e, const QString& main, const QString& sub, int san = 0) {
        e->districtBox()->setCurrentText("벨모르읍");
        e->xjuso1Select();
        e->setVillageText("중앙리");
        if (e->sanBox()) e->setSan(san);
        if (e->mainNumber()) e->setNumbers(main, sub);
    }
};
Fixture fx;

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
    Fixture::enter(w.entry(Ttotal_view2::TabTotal), "12", "3");
    w.suiButton22Click();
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
    QCOMPARE(w.resultPanel(Ttotal_view2::TabTotal)->title(), QString("검색된 문서 및 도면 (10건)"));
    QCOMPARE(g->selectedDataRow(), 10);

    // A forest parcel of the same number: only the cards (no 산 column) remain.
    w.entry(Ttotal_view2::TabTotal)->setSan(1);
    w.suiButton22Click();
    QCOMPARE(g->dataRowCount(), 3);
    QCOMPARE(g->cell(1, 1), QString("토지대장"));
    QVERIFY(rec.texts.isEmpty());
}

void TestTotalView::parcelSearchChecksFieldsAndFindsNothingElsewhere() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    AddressEntry* e = w.entry(Ttotal_view2::TabTotal);
    Fixture::enter(e, "12", "3");
    w.suiButton22Click();
    QCOMPARE(w.grid("tgrid")->dataRowCount(), 10);
    // Field messages stop before anything is cleared.
    e->setNumbers("1a", "3");
    w.suiButton22Click();
    QCOMPARE(rec.last(), QString("본번이 숫자가 아닙니다! 확인하십시오."));
    e->setNumbers("12", "x");
    w.suiButton22Click();
    QCOMPARE(rec.last(), QString("부번이 숫자가 아닙니다! 확인하십시오."));
    e->setNumbers("", "3");
    w.suiButton22Click();
    QCOMPARE(rec.last(), QString("주소를 선택하십시오!"));
    QCOMPARE(w.grid("tgrid")->dataRowCount(), 10);
    // A blank sub number is 0: parcel 12 has one map only.
    e->setNumbers("12", " ");
    w.suiButton22Click();
    QCOMPARE(w.grid("tgrid")->dataRowCount(), 1);
    QCOMPARE(e->subText(), QString("0"));
    e->setNumbers("99", "");
    w.suiButton22Click();
    QCOMPARE(w.grid("tgrid")->dataRowCount(), 0);
    QCOMPARE(w.resultPanel(Ttotal_view2::TabTotal)->title(), QString("검색된 문서 및 도면 (0건)"));
}

void TestTotalView::doubleClickFillsFreeLayersThenFallsBackByKind() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    w.resize(1400, 900);
    Fixture::enter(w.entry(Ttotal_view2::TabTotal), "12", "3");
    w.suiButton22Click();
    Grid* g = w.grid("tgrid");
    for (int row : {1, 2, 3}) {
        g->selectDataRow(row);
        w.tgridDblClick();
    }
    QCOMPARE(w.view(1)->imageSize(), QSize(1200, 800));
    QCOMPARE(w.view(3)->imageSize(), QSize(400, 200));
    QCOMPARE(w.view(4)->imageSize(), QSize(300, 500));
    // All taken: a card goes to layer 4, replacing it; the area book too.
    g->selectDataRow(9);
    w.tgridDblClick();
    QCOMPARE(w.view(4)->imageSize(), QSize(500, 300));
    QCOMPARE(w.view(1)->imageSize(), QSize(1200, 800));
    // The layer choice menu puts the row where the user says; layer 2 only becomes the target.
    g->selectDataRow(6);
    w.chooseLayer(3);
    QCOMPARE(w.view(3)->imageSize(), QSize(200, 300));
    w.chooseLayer(2);
    QCOMPARE(w.TargetLayer(), 2);
    // A cleared layer is free again.
    w.clearLayer(3);
    QVERIFY(w.layerFree(3));
    QCOMPARE(w.firstFreeLayer(4), 3);
    QVERIFY(rec.texts.isEmpty());
}

void TestTotalView::gdbRowGoesToTheViewerAndAFailedCopyHandsNothingOn() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    Fixture::enter(w.entry(Ttotal_view2::TabTotal), "12", "3");
    w.suiButton22Click();
    Grid* g = w.grid("tgrid");
    g->selectDataRow(10);
    QVERIFY(guardedCommand(&w, [&] { w.tgridDblClick(); }));
    QCOMPARE(w.gisViewer()->content(), GisViewer::Content::Gdb);
    QCOMPARE(w.gisViewer()->fileSize(), qint64(5));
    QVERIFY(w.layerFree(1));
    // The stored file vanished: the error is shown and the old work file is not shown as this one.
    QFile::remove(fx.dir("gdb") + "/2012/g.gdb");
    w.gisViewer()->closeGdbFile();
    QVERIFY(!guardedCommand(&w, [&] { w.tgridDblClick(); }));
    QCOMPARE(w.gisViewer()->content(), GisViewer::Content::None);
}

void TestTotalView::surveyMapOpensInFirstFreeLayerWithItsParcelMarked() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    w.resize(1400, 900);
    w.marked()->setChecked(true);
    Fixture::enter(w.entry(Ttotal_view2::TabCk), "12", "3");
    w.suiButton18Click();
    Grid* x = w.grid("xgrid");
    QCOMPARE(x->dataRowCount(), 2);
    QCOMPARE(w.resultPanel(Ttotal_view2::TabCk)->title(), QString("검색된 측량결과도 (2건)"));
    QCOMPARE(x->cell(5, 1), QString("2"));   // parcels of map 1
    x->selectDataRow(1);
    w.xgridDblClick();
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
    Grid* y = w.grid("ygrid");
    y->selectDataRow(2);
    rec.clear();
    w.ygridDblClick();
    QCOMPARE(rec.texts, QStringList({"하이브리드 포맷입니다. VP 프로그램에 연동하겠습니까?",
                                     "VP 제품군이 설치되지 않았거나 환경을 설정하지 않았습니다! 확인하십시오."}));
    // The picture attachment goes to the first free layer (3).
    y->selectDataRow(1);
    w.ygridDblClick();
    QCOMPARE(w.view(3)->imageSize(), QSize(300, 300));

    // The next map goes to the next free layer (4), unmarked there.
    x->selectDataRow(2);
    w.xgridDblClick();
    QCOMPARE(w.view(4)->imageSize(), QSize(400, 200));
    QCOMPARE(w.MapLayer(), 4);
    QCOMPARE(w.layer(4).scale, 600);
    QVERIFY(!nearRed(w.view(4)->image().convertToFormat(QImage::Format_RGB32), 100, 100));
    // All taken: the next map replaces layer 1.
    x->selectDataRow(1);
    w.xgridDblClick();
    QCOMPARE(w.MapLayer(), 1);
    QCOMPARE(w.view(1)->imageSize(), QSize(1200, 800));

    // Searching again for the one map that stays keeps the list and the pictures.
    Fixture::enter(w.entry(Ttotal_view2::TabCk), "12", "0");
    w.suiButton18Click();
    QCOMPARE(x->dataRowCount(), 1);
    w.suiButton18Click();
    QCOMPARE(x->dataRowCount(), 1);
}

void TestTotalView::surveyMapTabFiltersBySheetRangeAndYears() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    Fixture::enter(w.entry(Ttotal_view2::TabCk), "12", "3");
    w.ckDohoBox()->setChecked(true);
    w.ckDoho(0)->setText("5");
    w.ckDoho(1)->setText("10");
    w.suiButton18Click();
    QCOMPARE(w.grid("xgrid")->dataRowCount(), 1);
    QCOMPARE(w.grid("xgrid")->cell(4, 1), QString("7"));
    w.ckDohoBox()->setChecked(false);
    w.ckYearBox()->setChecked(true);
    w.ckYear(0)->setText("2005");
    w.ckYear(1)->setText("2003");
    rec.clear();
    guardedCommand(&w, [&] { w.suiButton18Click(); });
    // One message and no second, empty box; nothing was searched, the list stays as it was.
    QCOMPARE(rec.texts, QStringList{"시작 연도가 범위 연도보다 큽니다! 확인하십시오."});
    QCOMPARE(w.grid("xgrid")->dataRowCount(), 1);
    QCOMPARE(w.grid("xgrid")->cell(4, 1), QString("7"));
    w.ckYear(1)->setText("2010");
    w.suiButton18Click();
    QCOMPARE(w.grid("xgrid")->dataRowCount(), 1);
    QCOMPARE(w.grid("xgrid")->cell(1, 1), QString("2009"));
}

void TestTotalView::gdbTabListsDetailsOfTheChosenFile() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    Fixture::enter(w.entry(Ttotal_view2::TabGdb), "12", "3");
    w.suiButton11Click();
    Grid* g = w.grid("ggrid");
    QCOMPARE(g->dataRowCount(), 1);
    QCOMPARE(w.TargetLayer(), 2);
    QCOMPARE(w.resultPanel(Ttotal_view2::TabGdb)->title(), QString("검색된 GDB파일 (1건)"));
    w.ggridDblClick();
    QCOMPARE(w.gisViewer()->content(), GisViewer::Content::Gdb);
    QCOMPARE(w.grid("gjgrid")->dataRowCount(), 1);
    QCOMPARE(w.grid("gjgrid")->cell(1, 1), QString("벨모르읍"));
    QCOMPARE(w.grid("gfgrid")->cell(1, 1), QString("GDB파일(gdb)"));
    // A kind filter of another kind finds nothing.
    QWidget* gdbTab = w.sel()->widget(Ttotal_view2::TabGdb);
    QList<QCheckBox*> kindBoxes;
    for (QCheckBox* b : gdbTab->findChildren<QCheckBox*>())
        if (b->text() == "이동종목 :") kindBoxes << b;
    QCOMPARE(kindBoxes.size(), 1);
    kindBoxes[0]->setChecked(true);
    QList<QComboBox*> kindLists;
    for (QComboBox* c : gdbTab->findChildren<QComboBox*>())
        if (c->findText("경계복원측량") >= 0) kindLists << c;
    QCOMPARE(kindLists.size(), 1);
    kindLists[0]->setCurrentText("경계복원측량");
    QCOMPARE(kindLists[0]->currentText(), QString("경계복원측량"));
    w.suiButton11Click();
    QCOMPARE(g->dataRowCount(), 0);
}

void TestTotalView::cardTabFiltersByBuildingName() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    AddressEntry* e = w.entry(Ttotal_view2::TabCard);
    Fixture::enter(e, "12", "3");
    w.suiButton12Click();
    Grid* c = w.grid("cgrid");
    QCOMPARE(c->dataRowCount(), 3);
    QVERIFY(c->isColumnHidden(5));
    QCOMPARE(c->cell(4, 1), QString("앞면"));
    QCOMPARE(c->cell(4, 2), QString("뒷면"));
    e->buildingEdit()->setText("한빛");
    w.suiButton12Click();
    QCOMPARE(c->dataRowCount(), 1);
    QVERIFY(!c->isColumnHidden(5));
    QCOMPARE(c->cell(5, 1), QString("한빛아파트"));
    QCOMPARE(w.resultPanel(Ttotal_view2::TabCard)->title(), QString("검색된 토지대장 (1건)"));
    // A building name with a LIKE wildcard is taken literally.
    e->buildingEdit()->setText("%");
    w.suiButton12Click();
    QCOMPARE(c->dataRowCount(), 0);
    // Opened into a layer.
    e->buildingEdit()->clear();
    w.suiButton12Click();
    c->selectDataRow(1);
    w.cgridDblClick();
    QCOMPARE(w.view(1)->imageSize(), QSize(300, 500));
}

void TestTotalView::bookTabListsBooksPagesAndDuplicatePages() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    AddressEntry* e = w.entry(Ttotal_view2::TabIdn);
    Fixture::enter(e, "12", "3");
    w.suiButton19Click();
    Grid* n = w.grid("ngrid");
    QCOMPARE(n->dataRowCount(), 1);
    QCOMPARE(n->cell(3, 1), QString("결의서철"));
    n->selectDataRow(1);
    w.ngridDblClick();
    Grid* nj = w.grid("njgrid");
    Grid* own = w.grid("owngrid");
    QCOMPARE(nj->dataRowCount(), 3);
    QCOMPARE(nj->cell(1, 3), QString("4"));
    QCOMPARE(own->dataRowCount(), 1);   // before the movement: page 4 only
    QCOMPARE(own->cell(1, 1), QString("4"));
    // The duplicate page number 4 selects the row that holds page 4 (the third) and shows it.
    own->selectDataRow(1);
    w.owngridClick();
    QCOMPARE(nj->selectedDataRow(), 3);
    QCOMPARE(w.view(1)->imageSize(), QSize(200, 300));
    QCOMPARE(w.ImageDpi(), 300);
    QCOMPARE(w.layer(1).scale, 1200);
    // After the movement: pages 2 and 4.
    w.idnAfter()->setChecked(true);
    w.suiButton19Click();
    n->selectDataRow(1);
    w.ngridDblClick();
    QCOMPARE(own->dataRowCount(), 2);
    // Another parcel has no book.
    e->setNumbers("12", "4");
    w.suiButton19Click();
    QCOMPARE(n->dataRowCount(), 0);
    QCOMPARE(w.resultPanel(Ttotal_view2::TabIdn)->title(), QString("검색된 대장 (0건)"));
}

void TestTotalView::areaBookTabChecksTheYearRange() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    AddressEntry* e = w.entry(Ttotal_view2::TabMz);
    Fixture::enter(e, "12", "3");
    w.suiButton16Click();
    Grid* m = w.grid("mgrid");
    QCOMPARE(m->dataRowCount(), 1);
    QCOMPARE(m->cell(1, 1), QString("2008"));
    QCOMPARE(m->cell(5, 1), QString("1"));
    QCOMPARE(w.resultPanel(Ttotal_view2::TabMz)->title(), QString("검색된 면적측정부 (1건)"));

    // The tab's own year range: "연도범위 :" with its two year fields.
    QWidget* mzTab = w.sel()->widget(Ttotal_view2::TabMz);
    QCheckBox* yearBox = nullptr;
    for (QCheckBox* b : mzTab->findChildren<QCheckBox*>())
        if (b->text() == "연도범위 :") yearBox = b;
    QVERIFY(yearBox);
    QList<QLineEdit*> years;
    for (QLineEdit* f : mzTab->findChildren<QLineEdit*>())
        if (f->toolTip() == "연도 4자리") years << f;
    QCOMPARE(years.size(), 2);
    yearBox->setChecked(true);
    years[0]->setText("2010");
    years[1]->setText("2005");
    rec.clear();
    guardedCommand(&w, [&] { w.suiButton16Click(); });
    QCOMPARE(rec.texts, QStringList{"시작 연도가 범위 연도보다 큽니다! 확인하십시오."});
    QCOMPARE(m->dataRowCount(), 1);   // nothing searched
    years[0]->setText("2009");
    years[1]->setText("2012");
    w.suiButton16Click();
    QCOMPARE(m->dataRowCount(), 0);   // 2008 lies outside
    years[0]->setText("2008");
    years[1]->setText("2008");
    w.suiButton16Click();
    QCOMPARE(m->dataRowCount(), 1);   // both ends included
    yearBox->setChecked(false);

    e->setNumbers("", "");
    w.suiButton16Click();
    QCOMPARE(rec.last(), QString("주소를 입력하십시오!"));
    QCOMPARE(m->dataRowCount(), 1);
}

void TestTotalView::sheetTabsSearchByVillageAndRange() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    Fixture::enter(w.entry(Ttotal_view2::TabZi), "", "");
    w.suiButton33Click();
    Grid* zi = w.grid("zigrid");
    QCOMPARE(zi->dataRowCount(), 2);   // land sheets, ordered by scale and number
    QCOMPARE(zi->cell(1, 1), QString("3"));
    QCOMPARE(zi->cell(1, 2), QString("10"));
    w.ziForest()->setChecked(true);
    w.suiButton33Click();
    QCOMPARE(zi->dataRowCount(), 1);

    QCOMPARE(w.resultPanel(Ttotal_view2::TabPd)->title(), QString("검색된 폐쇄지적도"));
    Fixture::enter(w.entry(Ttotal_view2::TabPd), "", "");
    w.sheetRangeBox(Ttotal_view2::TabPd)->setChecked(true);
    w.sheetRange(Ttotal_view2::TabPd, 0)->setText("1");
    w.sheetRange(Ttotal_view2::TabPd, 1)->setText("5");
    w.suiButton30Click();
    Grid* p = w.grid("pgrid");
    QCOMPARE(p->dataRowCount(), 1);
    QCOMPARE(p->cell(2, 1), QString("1/600"));
    QCOMPARE(w.resultPanel(Ttotal_view2::TabPd)->title(), QString("검색된 지적폐도 (1건)"));
    w.sheetRange(Ttotal_view2::TabPd, 1)->setText("0");
    guardedCommand(&w, [&] { w.suiButton30Click(); });
    QVERIFY(rec.texts.contains("시작 도호가 범위 도호보다 큽니다! 확인하십시오."));
    QCOMPARE(p->dataRowCount(), 1);

    // A sheet goes to layer 1 with its scale; no village gives an empty list.
    p->selectDataRow(1);
    w.sheetDblClick(Ttotal_view2::TabPd);
    QCOMPARE(w.view(1)->imageSize(), QSize(600, 400));
    QCOMPARE(w.layer(1).scale, 600);
    QCOMPARE(w.ImageDpi(), 300);   // estimate B without EXIF
    Fixture::enter(w.entry(Ttotal_view2::TabWd), "", "");
    w.suiButton28Click();
    QCOMPARE(w.grid("wgrid")->dataRowCount(), 1);
}

void TestTotalView::overlayIsScaledByTheRatioOfTheScales() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    w.resize(1400, 900);
    w.show();
    w.openFileInLayer(1, fx.dir("ck") + "/2009/a.png");
    w.openFileInLayer(3, fx.dir("ck") + "/2011/b.png");
    w.layer(1).scale = 1200;
    w.layer(3).scale = 600;
    w.overlayLayer1(3);
    QVERIFY(w.overlayPanel()->isVisibleTo(&w));
    PanelLayer* o = w.layer(3).overlay;
    QVERIFY(o);
    QCOMPARE(o->location().size(), QSizeF(200, 100));   // 400 x 200 at 600 over 1200: half
    QCOMPARE(w.opacitySlider()->value(), 127);
    QCOMPARE(w.view(1)->PanMode(), 0);
    // The overlay never changes the picture beneath.
    QCOMPARE(w.view(1)->imageSize(), QSize(1200, 800));
    // Equal scales keep the pixel size; switching off removes the overlay and hides the panel.
    w.overlayLayer1(3);
    QVERIFY(!w.layer(3).overlay);
    QVERIFY(!w.overlayPanel()->isVisibleTo(&w));
    QCOMPARE(w.view(1)->PanMode(), 1);
    w.layer(3).scale = 1200;
    w.overlayLayer1(3);
    QCOMPARE(w.layer(3).overlay->location().size(), QSizeF(400, 200));
    // "새로 시작" acts only on layer 3's overlay.
    w.restartOverlay();
    QVERIFY(w.layer(3).overlay);
    QCOMPARE(w.view(1)->layerCount() >= 1, true);
    QCOMPARE(TotalSearch::overlayRect({0, 0}, {400, 200}, 600, 0).size(), QSizeF(400, 200));
}

void TestTotalView::layerPrintGoesToThePrinter() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    QTemporaryDir out;
    const QString pdf = out.filePath("l3.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // No picture in layer 3: nothing, even with one in layer 1.
    w.openFileInLayer(1, fx.dir("ck") + "/2009/a.png");
    w.printLayer(3, false, &printer);
    QVERIFY(!QFile::exists(pdf));
    w.openFileInLayer(3, fx.dir("card") + "/25021/01/c1.png");
    w.printLayer(3, true, &printer);
    QVERIFY(QFileInfo(pdf).size() > 1000);
    // The fit of the image box.
    QCOMPARE(TotalSearch::fitPrintBox({200, 100}, {0, 0, 400, 400}), QRect(0, 0, 400, 200));   // smaller: keeps its aspect
    QCOMPARE(TotalSearch::fitPrintBox({800, 200}, {0, 0, 400, 400}), QRect(0, 0, 400, 100));
    QCOMPARE(TotalSearch::fitPrintBox({100, 800}, {0, 0, 400, 400}), QRect(175, 0, 50, 400));
}

void TestTotalView::managerCommandsAreRefusedToUsers() {
    MessageRecorder rec(true);
    vztest::setUser(2, 9);
    Ttotal_view2 w;
    w.show();
    for (QPushButton* b : w.hiddenForUsers()) QVERIFY(!b->isVisible());
    w.openFileInLayer(1, fx.dir("ck") + "/2009/a.png");
    QTemporaryDir out;
    QVERIFY(!guardedCommand(&w, [&] { w.saveLayer1(out.filePath("x.jpg")); }));
    QVERIFY(!QFile::exists(out.filePath("x.jpg")));
    QVERIFY(!guardedCommand(&w, [&] { w.sendToCad(); }));
    vztest::setUser(1, 7);
    QVERIFY(guardedCommand(&w, [&] { w.saveLayer1(out.filePath("x.jpg")); }));
    QVERIFY(QFileInfo(out.filePath("x.jpg")).size() > 0);
    QCOMPARE(rec.last(), QString("저장이 완료되었습니다."));
}

void TestTotalView::rowPathLeavingTheStoreIsRefused() {
    MessageRecorder rec(true);
    vztest::execSql("update c_mzfile set fpath = '..\\..\\' where xbun = 1");
    Ttotal_view2 w;
    Fixture::enter(w.entry(Ttotal_view2::TabMz), "12", "3");
    w.suiButton16Click();
    w.grid("mgrid")->selectDataRow(1);
    QVERIFY(!guardedCommand(&w, [&] { w.mgridDblClick(); }));
    QVERIFY(w.layerFree(1));
    // A kind without a store folder setting opens nothing (no fallback folder).
    Ini().writeString("zi", "savedir", "");
    Ttotal_view2 w2;
    Fixture::enter(w2.entry(Ttotal_view2::TabZi), "", "");
    w2.suiButton33Click();
    w2.grid("zigrid")->selectDataRow(1);
    QVERIFY(!guardedCommand(&w2, [&] { w2.sheetDblClick(Ttotal_view2::TabZi); }));
    QVERIFY(w2.layerFree(1));
}

void TestTotalView::screenshot() {
    if (vztest::currentBackend() != "sqlite") return;
    MessageRecorder rec(true);
    QWidget* w = createTotalViewWindow(nullptr);
    auto* t = static_cast<Ttotal_view2*>(w);
    w->setWindowState(Qt::WindowNoState);
    w->resize(1600, 1000);
    w->show();
    Fixture::enter(t->entry(Ttotal_view2::TabCk), "12", "3");
    t->suiButton18Click();
    t->grid("xgrid")->selectDataRow(1);
    t->xgridDblClick();
    t->openFileInLayer(3, fx.dir("ck") + "/2011/b.png");
    t->sel()->setCurrentIndex(Ttotal_view2::TabCk);
    QApplication::processEvents();
    const QString png = QDir::temp().filePath("total_view.png");
    w->grab().save(png);
    QVERIFY(QFileInfo(png).size() > 0);
    w->close();
}

QTEST_MAIN(TestTotalView)
#include "tst_total_view.moc"
