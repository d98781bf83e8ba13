// The layer tools of the integrated search as a clerk uses them: the brightness panel, the
// thumbnail of the layer choice menu, the index maps of the survey-map tab, the turn of an
// overlay, the progress of the book search, the scale a measurement takes and the layout.
#include "search/total_view2u.h"

#include "address/address_entry.h"
#include "platform/app_paths.h"
#include "platform/message_box.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "test_support.h"
#include "viewer/image_panel.h"
#include "viewer/scale_combo.h"
#include "viewer/viewer_tools.h"

#include <QSlider>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using Tab = Ttotal_view2::Tab;

class TestTotalViewTools : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init();
    void cleanup() { vztest::closeBackend(); }

    void brightnessPanelStepsUpAndBackDown();
    void thumbnailFollowsTheParcelSearchRow();
    void magnifierPanelSetsTheLens();
    void indexMapsOfTheVillageOpenInAFreeLayer();
    void overlayTurnsByTheAngleAndDirection();
    void bookSearchStepsTheProgressBar();
    void measuringTakesTheScaleOfTheTabShown();
    void lotAndZoomKeysReachTheirFieldsAndTheSyncedLayers();
    void layerMenusFitExpandAndClear();
    void closingKeepsTheMarkerBoxAndDeletesTheLinkFiles();
    void everyTabAndListArrowIsShown_data();
    void everyTabAndListArrowIsShown();
};

namespace {

std::unique_ptr<QTemporaryDir> tmp;

QString dir(const QString& kind) { return tmp->path() + '/' + kind; }

void picture(const QString& kind, const QString& rel, int w, int h, QColor colour) {
    const QString path = dir(kind) + '/' + rel;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    if (!img.save(path, "PNG")) qFatal("cannot write %s", qPrintable(path));
}

void enterParcel(AddressEntry* e, const QString& main, const QString& sub) {
    e->districtBox()->setCurrentText("벨모르읍");
    e->xjuso1Select();
    e->setVillageText("중앙리");
    for (QLineEdit* f : {e->mainNumber(), e->subNumber()}) f->clear();
    QTest::keyClicks(e->mainNumber(), main);
    QTest::keyClicks(e->subNumber(), sub);
}

QAction* item(QMenu* m, const QString& text) {
    for (QAction* a : m->actions())
        if (a->text() == text) return a;
    qFatal("no menu item %s", qPrintable(text));
}

void showActive(QWidget& w, QSize size = QSize(1600, 1000)) {
    w.resize(size);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// Opens a list's layer choice menu on its selected row, as a right click does, and closes it.
void openChoiceMenu(Grid* g) {
    const QRect cell = g->visualItemRect(g->item(g->selectedDataRow() - 1, 1));
    QContextMenuEvent ev(QContextMenuEvent::Mouse, cell.center(), g->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(g->viewport(), &ev);
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

void doubleClickRow(Grid* g, int row) {
    const QRect cell = g->visualItemRect(g->item(row - 1, 1));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

void TestTotalViewTools::init() {
    VZ_OPEN_BACKEND();
    vztest::makeHome();
    vztest::setUser(1, 7);
    tmp = std::make_unique<QTemporaryDir>();
    for (const char* k : {"card", "ck", "idn", "mz", "zi", "wd", "pd", "gdb"}) {
        QDir().mkpath(dir(k));
        Ini().writeString(k, "savedir", dir(k));
    }
    using vztest::execSql;
    execSql("insert into c_ckfile (xbun, edate, sdate, xkind, xscale, doho, remark, fpath, fname) values "
            "(1, '20090501', '20090601', 1, 4, '3', '', '2009\\', 'a.png')");
    execSql("insert into c_ckjuso values (1, '25021', 0, 12, 3, '08', 300, 200)");
    picture("ck", "2009/a.png", 1200, 800, Qt::white);
    execSql("insert into c_cardfile (xbun, xcode, gubun, juso1, juso2, juso3, frck, fpath, fname) values "
            "(1, '25021', 1, 12, 3, '', 0, '25021\\01\\', 'c1.png')");
    picture("card", "25021/01/c1.png", 300, 500, Qt::green);
    for (int b = 1; b <= 4; ++b) {
        execSql(QString("insert into c_idnbook (xcode, sdate, kname, bname) values (%1, '2010', '가-%1', '철%1')").arg(b));
        execSql(QString("insert into c_idnfile values (%1, 1, 4, 0, '2010\\%1\\', 'p.png')").arg(b));
        execSql(QString("insert into c_idnbefor values (%1, 1, '25021', 0, 12, 3)").arg(b));
        picture("idn", QString("2010/%1/p.png").arg(b), 200, 300, Qt::gray);
    }
}

void TestTotalViewTools::brightnessPanelStepsUpAndBackDown() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    showActive(w);
    w.openFileInLayer(1, dir("ck") + "/2009/a.png");
    QVERIFY(!w.adjustPanel()->isVisible());
    item(w.layerMenu(1), "이미지 조정")->trigger();
    QVERIFY(w.adjustPanel()->isVisible());
    QCOMPARE(w.brightnessCounter()->text(), QString("0"));
    // Down at "0" does nothing; up twice lightens by 5 each; down three times goes back to the
    // picture as it was and stops there.
    const QRgb before = w.view(1)->image().pixel(10, 10);
    QTest::mouseClick(w.brightnessButton(-1), Qt::LeftButton);
    QCOMPARE(w.brightnessCounter()->text(), QString("0"));
    QCOMPARE(w.view(1)->image().pixel(10, 10), before);
    QImage grey(40, 40, QImage::Format_RGB32);
    grey.fill(qRgb(100, 100, 100));
    w.view(1)->setImage(grey);
    QTest::mouseClick(w.brightnessButton(+1), Qt::LeftButton);
    QTest::mouseClick(w.brightnessButton(+1), Qt::LeftButton);
    QCOMPARE(w.brightnessCounter()->text(), QString("2"));
    QCOMPARE(qRed(w.view(1)->image().pixel(5, 5)), 110);
    for (int i = 0; i < 3; ++i) QTest::mouseClick(w.brightnessButton(-1), Qt::LeftButton);
    QCOMPARE(w.brightnessCounter()->text(), QString("0"));
    QCOMPARE(qRed(w.view(1)->image().pixel(5, 5)), 100);
    item(w.layerMenu(1), "이미지 조정")->trigger();
    QVERIFY(!w.adjustPanel()->isVisible());
    QVERIFY(rec.texts.isEmpty());
}

void TestTotalViewTools::magnifierPanelSetsTheLens() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    showActive(w);
    ViewerToolSet* m = w.magnifierTools();
    QVERIFY(!m->lensPanel()->isVisible());
    QTest::mouseClick(w.magnifierBox(), Qt::LeftButton, {}, QPoint(8, w.magnifierBox()->height() / 2));
    QVERIFY(m->lensPanel()->isVisible());
    QCOMPARE(m->lensSmoothBox()->text(), QString("보정"));
    // F5 with an empty layer 1 does nothing; with a picture it lays a selected lens over it.
    QTest::keyClick(&w, Qt::Key_F5);
    QCOMPARE(w.view(1)->layerCount(), 0);
    w.openFileInLayer(1, dir("ck") + "/2009/a.png");
    QTest::keyClick(&w, Qt::Key_F5);
    QVERIFY(w.view(1)->SelectedLayer());
    // The sliders set the lens.
    m->magnificationSlider()->setFocus();
    QTest::keyClick(m->magnificationSlider(), Qt::Key_End);
    QCOMPARE(w.view(1)->magnifierSettings().magnification, 50);
    QTest::keyClick(m->opacitySlider(), Qt::Key_Home);
    QCOMPARE(w.view(1)->magnifierSettings().opacity, 0);
    QTest::mouseClick(m->lensSmoothBox(), Qt::LeftButton, {}, QPoint(8, m->lensSmoothBox()->height() / 2));
    QVERIFY(w.view(1)->magnifierSettings().smooth);
    // F6 takes the lens away; the box hides the panel again.
    QTest::keyClick(&w, Qt::Key_F6);
    QVERIFY(!w.view(1)->SelectedLayer());
    QTest::mouseClick(w.magnifierBox(), Qt::LeftButton, {}, QPoint(8, w.magnifierBox()->height() / 2));
    QVERIFY(!m->lensPanel()->isVisible());
    QVERIFY(rec.texts.isEmpty());
}

void TestTotalViewTools::thumbnailFollowsTheParcelSearchRow() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    showActive(w);
    enterParcel(w.entry(Tab::TabTotal), "12", "3");
    QTest::mouseClick(w.searchButtonOf(Tab::TabTotal), Qt::LeftButton);
    Grid* t = w.grid("tgrid");
    QCOMPARE(t->cell(1, 2), QString("토지대장"));
    t->selectDataRow(2);
    // [viewer] sumck missing ("0"): no thumbnail.
    openChoiceMenu(t);
    QVERIFY(!w.thumbnail()->isVisible());
    Ini().writeString("viewer", "sumck", "1");
    openChoiceMenu(t);
    QVERIFY(w.thumbnail()->isVisible());
    QVERIFY(w.rect().contains(w.thumbnail()->geometry()));
    const QImage shown = w.thumbnail()->pixmap().toImage();
    QVERIFY(shown.height() > shown.width());   // the upright card, not the wide map
    QCOMPARE(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)), QColor(Qt::green));
    // A click on it hides it.
    QTest::mouseClick(w.thumbnail(), Qt::LeftButton);
    QVERIFY(!w.thumbnail()->isVisible());
    // A file that cannot be read gives the standard error box and no thumbnail.
    QFile::remove(dir("card") + "/25021/01/c1.png");
    openChoiceMenu(t);
    QVERIFY(!w.thumbnail()->isVisible());
    QCOMPARE(rec.kinds.last(), Msg::Kind::Error);
}

void TestTotalViewTools::indexMapsOfTheVillageOpenInAFreeLayer() {
    picture("ck", "색인표/25021_1.png", 640, 480, Qt::blue);
    picture("ck", "색인표/25021_2.png", 640, 480, Qt::blue);
    picture("ck", "색인표/25022_1.png", 640, 480, Qt::blue);
    MessageRecorder rec(true);
    Ttotal_view2 w;
    showActive(w);
    w.sel()->setCurrentIndex(Tab::TabCk);
    enterParcel(w.entry(Tab::TabCk), "12", "3");
    QTest::mouseClick(w.searchButtonOf(Tab::TabCk), Qt::LeftButton);
    Grid* ig = w.grid("igrid");
    QCOMPARE(ig->dataRowCount(), 2);   // only the maps of 중앙리
    QCOMPARE(ig->cell(2, 1), QString("25021_1.png"));
    QCOMPARE(ig->cell(1, 1), QString("색인표"));
    // Layer 1 taken by the map: the index map goes to layer 3.
    doubleClickRow(w.grid("xgrid"), 1);
    QCOMPARE(w.view(1)->imageSize(), QSize(1200, 800));
    doubleClickRow(ig, 2);
    QCOMPARE(w.view(3)->imageSize(), QSize(640, 480));
    QVERIFY(rec.texts.isEmpty());
}

void TestTotalViewTools::overlayTurnsByTheAngleAndDirection() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    showActive(w);
    w.openFileInLayer(1, dir("ck") + "/2009/a.png");
    picture("ck", "red.png", 400, 100, Qt::red);
    w.openFileInLayer(3, dir("ck") + "/red.png");
    item(w.layerMenu(3), "레이어 1 대사")->trigger();
    QVERIFY(w.overlayPanel()->isVisible());
    QCOMPARE(w.overlayAngle(3), 0.0);
    // Type the angle, tick " 보정": the overlay turns clockwise ("right"), then anticlockwise.
    QDoubleSpinBox* angle = w.overlayAngleField();
    angle->setFocus();
    angle->selectAll();
    QTest::keyClicks(angle, "90");
    QTest::keyClick(angle, Qt::Key_Return);
    QCOMPARE(angle->value(), 90.0);
    QCOMPARE(w.overlayAngle(3), 0.0);   // not applied until ticked
    QTest::mouseClick(w.overlayTurnBox(), Qt::LeftButton);
    QCOMPARE(w.overlayAngle(3), 90.0);
    w.overlayDirection()->setCurrentIndex(1);
    QCOMPARE(w.overlayAngle(3), -90.0);
    // "오버랩 회전" on layer 1's menu switches the turn off and on.
    item(w.layerMenu(1), "오버랩 회전")->trigger();
    QCOMPARE(w.overlayAngle(3), 0.0);
    item(w.layerMenu(1), "오버랩 회전")->trigger();
    QCOMPARE(w.overlayAngle(3), -90.0);
    // Turned a quarter, the 400 x 100 overlay stands upright: above and below its centre it covers
    // the picture, left and right of it no longer.
    const QRectF place = w.layer(3).overlay->location();
    const QPoint c = place.center().toPoint();
    w.opacitySlider()->setValue(255);
    w.view(1)->FlattenLayers();
    const QImage flat = w.view(1)->image().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(QColor(flat.pixel(c.x(), c.y() - 150)), QColor(Qt::red));
    QCOMPARE(QColor(flat.pixel(c.x() - 150, c.y())), QColor(Qt::white));
}

void TestTotalViewTools::bookSearchStepsTheProgressBar() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    showActive(w);
    w.sel()->setCurrentIndex(Tab::TabIdn);
    enterParcel(w.entry(Tab::TabIdn), "12", "3");
    QList<int> steps;
    connect(w.progressBar(), &QProgressBar::valueChanged, &w, [&](int v) {
        if (v > 0) steps << v;
    });
    QTest::mouseClick(w.searchButtonOf(Tab::TabIdn), Qt::LeftButton);
    QCOMPARE(w.grid("ngrid")->dataRowCount(), 4);
    QCOMPARE(steps, QList<int>({25, 50, 75, 100}));
    QVERIFY(!w.progressBar()->isVisible());
}

void TestTotalViewTools::measuringTakesTheScaleOfTheTabShown() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    showActive(w);
    w.sel()->setCurrentIndex(Tab::TabIdn);
    enterParcel(w.entry(Tab::TabIdn), "12", "3");
    QTest::mouseClick(w.searchButtonOf(Tab::TabIdn), Qt::LeftButton);
    doubleClickRow(w.grid("ngrid"), 1);
    doubleClickRow(w.grid("njgrid"), 1);
    QCOMPARE(w.view(1)->imageSize(), QSize(200, 300));
    QCOMPARE(w.ImageDpi(), 300);
    // On "이동결의서" the page is measured at 1/1200.
    item(w.layerMenu(1), "거리, 면적 측정")->trigger();
    QVERIFY(rec.texts.isEmpty());
    QVERIFY(w.view(1)->viewport()->cursor().shape() == Qt::CrossCursor);
    // The same picture with the parcel search's tab shown has no scale.
    w.sel()->setCurrentIndex(Tab::TabTotal);
    item(w.layerMenu(1), "거리, 면적 측정")->trigger();
    QCOMPARE(rec.texts, QStringList({"축척이 설정되지 않았습니다!."}));
}

void TestTotalViewTools::lotAndZoomKeysReachTheirFieldsAndTheSyncedLayers() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    showActive(w);
    // F1, F2 and F3 step the lot numbers of the survey-map tab, whatever tab is shown.
    AddressEntry* ck = w.entry(Tab::TabCk);
    QCOMPARE(w.sel()->currentIndex(), int(Tab::TabTotal));
    QTest::keyClick(&w, Qt::Key_F1);
    QTest::keyClick(&w, Qt::Key_F1);
    QTest::keyClick(&w, Qt::Key_F2);
    QCOMPARE(ck->mainText(), QString("2"));
    QCOMPARE(ck->subText(), QString("1"));
    QVERIFY(w.entry(Tab::TabTotal)->mainText().isEmpty());
    QTest::keyClick(&w, Qt::Key_F3);
    QCOMPARE(ck->subText(), QString());

    // F7 and F8 step layer 1's zoom list; a synchronised layer 3 follows, an unsynchronised
    // layer 4 does not.
    w.openFileInLayer(1, dir("ck") + "/2009/a.png");
    w.openFileInLayer(3, dir("card") + "/25021/01/c1.png");
    w.openFileInLayer(4, dir("card") + "/25021/01/c1.png");
    item(w.layerMenu(3), "동기화")->trigger();
    QVERIFY(w.layer(3).sync && item(w.layerMenu(3), "동기화")->isChecked());
    ScaleCombo* zoom1 = w.layer(1).picture.zoom;
    QCOMPARE(zoom1->currentText(), QString("100%"));
    QTest::keyClick(&w, Qt::Key_F7);
    QCOMPARE(zoom1->currentText(), QString("200%"));
    QCOMPARE(w.view(1)->scale(), 2.0);
    QCOMPARE(w.view(3)->scale(), 2.0);
    QCOMPARE(w.layer(3).picture.zoom->currentText(), QString("200%"));
    QCOMPARE(w.view(4)->scale(), 1.0);
    QTest::keyClick(&w, Qt::Key_F8);
    QTest::keyClick(&w, Qt::Key_F8);
    QCOMPARE(zoom1->currentText(), QString("80%"));
    QCOMPARE(w.view(3)->scale(), 0.8);
    // F8 on the first item and F7 on the last leave the zoom as it is.
    zoom1->chooseItem(0);
    zoom1->ScaleComboChange();
    QTest::keyClick(&w, Qt::Key_F8);
    QCOMPARE(zoom1->currentText(), QString("5%"));
    QCOMPARE(w.view(1)->scale(), 0.05);
    zoom1->chooseItem(zoom1->count() - 1);
    zoom1->ScaleComboChange();
    QTest::keyClick(&w, Qt::Key_F7);
    QCOMPARE(zoom1->currentText(), QString("2000%"));
    QCOMPARE(w.view(1)->scale(), 20.0);

    // The zoom follows the typing; a text out of range or not a number gives back the current
    // zoom: typing 3000 stops at 300 %, and then 0 or letters leave it there.
    zoom1->lineEdit()->selectAll();
    QTest::keyClicks(zoom1->lineEdit(), "3000");
    QTest::keyClick(zoom1->lineEdit(), Qt::Key_Return);
    QCOMPARE(w.view(1)->scale(), 3.0);
    QCOMPARE(zoom1->currentText(), QString("300%"));
    for (const char* typed : {"0", "ab"}) {
        zoom1->lineEdit()->selectAll();
        QTest::keyClicks(zoom1->lineEdit(), typed);
        QTest::keyClick(zoom1->lineEdit(), Qt::Key_Return);
        QCOMPARE(w.view(1)->scale(), 3.0);
        QCOMPARE(zoom1->currentText(), QString("300%"));
    }
    zoom1->lineEdit()->selectAll();
    QTest::keyClicks(zoom1->lineEdit(), "150");
    QTest::keyClick(zoom1->lineEdit(), Qt::Key_Return);
    QCOMPARE(w.view(1)->scale(), 1.5);
    QCOMPARE(zoom1->currentText(), QString("150%"));
    QCOMPARE(w.view(3)->scale(), 1.5);
    // Switching the sync off again leaves layer 3 where it is.
    item(w.layerMenu(3), "동기화")->trigger();
    QVERIFY(!w.layer(3).sync);
    QTest::keyClick(&w, Qt::Key_F8);
    QCOMPARE(w.view(3)->scale(), 1.5);
    QVERIFY(rec.texts.isEmpty());
}

void TestTotalViewTools::layerMenusFitExpandAndClear() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    showActive(w);
    w.openFileInLayer(1, dir("ck") + "/2009/a.png");
    w.openFileInLayer(3, dir("card") + "/25021/01/c1.png");
    // "전체화면": the picture's width fills the view; the zoom list shows the whole percent.
    item(w.layerMenu(1), "전체화면")->trigger();
    const int fitted = int(qint64(w.view(1)->viewRect().width()) * 100 / 1200);
    QCOMPARE(w.layer(1).picture.zoom->currentText(), QString("%1%").arg(fitted));
    QCOMPARE(w.view(1)->scale(), fitted / 100.0);
    // Fitting an empty layer does nothing and says nothing.
    item(w.layerMenu(4), "전체화면")->trigger();
    QCOMPARE(w.layer(4).picture.zoom->currentText(), QString("100%"));

    // "레이어 확장" on layer 3 hides the other three and gives layer 3 their room; again restores.
    const QRect home3 = w.layer(3).frame->geometry();
    item(w.layerMenu(3), "레이어 확장")->trigger();
    QApplication::processEvents();
    for (int n : {1, 2, 4}) QVERIFY2(!w.layer(n).frame->isVisible(), qPrintable(QString::number(n)));
    QVERIFY(item(w.layerMenu(3), "레이어 확장")->isChecked());
    QVERIFY(w.layer(3).frame->width() > home3.width() * 2 - 10);
    QVERIFY(w.layer(3).frame->height() > home3.height() * 2 - 10);
    item(w.layerMenu(3), "레이어 확장")->trigger();
    QApplication::processEvents();
    for (int n : {1, 2, 4}) QVERIFY(w.layer(n).frame->isVisible());
    QCOMPARE(w.layer(3).frame->geometry(), home3);
    // A double click on a layer's panel (layer 2 has no menu) does the same.
    QGroupBox* frame2 = w.layer(2).frame;
    QTest::mouseDClick(frame2, Qt::LeftButton, {}, QPoint(frame2->width() / 2, 8));
    QApplication::processEvents();
    QVERIFY(!w.layer(1).frame->isVisible());
    QTest::mouseDClick(frame2, Qt::LeftButton, {}, QPoint(frame2->width() / 2, 8));
    QApplication::processEvents();
    QVERIFY(w.layer(1).frame->isVisible());

    // "레이어 삭제" frees the layer: the next double-clicked card goes to it.
    item(w.layerMenu(3), "레이어 삭제")->trigger();
    QVERIFY(w.view(3)->isEmpty());
    QVERIFY(!w.view(1)->isEmpty());
    QCOMPARE(w.firstFreeLayer(4), 3);
    QVERIFY(rec.texts.isEmpty());
}

void TestTotalViewTools::closingKeepsTheMarkerBoxAndDeletesTheLinkFiles() {
    MessageRecorder rec(true);
    const QStringList linkFiles = {AppPaths::linkDir() + "LumoLink01.jpg", AppPaths::linkDir() + "LumoLink01.jgw",
                                   AppPaths::linkDir() + "LumoLink01.txt", AppPaths::linkDir() + "LumoLink01.mvba",
                                   AppPaths::libDir() + "temp.jpg"};
    Ini().writeString("ck", "marked", "1");
    {
        // Nothing to delete: closing raises nothing.
        auto* w = new Ttotal_view2;
        showActive(*w);
        QVERIFY(w->marked()->isChecked());
        QVERIFY(w->close());
    }
    QCOMPARE(Ini().readString("ck", "marked", ""), QString("1"));
    QDir().mkpath(AppPaths::libDir());
    for (const QString& f : linkFiles) {
        QFile file(f);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    auto* w = new Ttotal_view2;
    showActive(*w);
    QTest::mouseClick(w->marked(), Qt::LeftButton, {}, QPoint(6, w->marked()->height() / 2));
    QVERIFY(!w->marked()->isChecked());
    QVERIFY(w->close());
    QCOMPARE(Ini().readString("ck", "marked", ""), QString("0"));
    for (const QString& f : linkFiles) QVERIFY2(!QFile::exists(f), qPrintable(f));
    auto* again = new Ttotal_view2;
    QVERIFY(!again->marked()->isChecked());
    delete again;
    QVERIFY(rec.texts.isEmpty());
}

void TestTotalViewTools::everyTabAndListArrowIsShown_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("1600x1000") << QSize(1600, 1000);
    QTest::newRow("1600x1000 at 125%") << QSize(1280, 800);
}

void TestTotalViewTools::everyTabAndListArrowIsShown() {
    QFETCH(QSize, size);
    MessageRecorder rec(true);
    Ttotal_view2 w;
    showActive(w, size);
    QVERIFY(w.width() <= size.width());
    QTabBar* bar = w.sel()->tabBar();
    QCOMPARE(bar->count(), 10);
    for (int t = 0; t < bar->count(); ++t) QVERIFY2(bar->rect().contains(bar->tabRect(t)), qPrintable(bar->tabText(t)));
    // No scroll arrows on the tab bar.
    for (QToolButton* b : bar->findChildren<QToolButton*>()) QVERIFY(!b->isVisible());
    for (int t = Tab::TabTotal; t <= Tab::TabPd; ++t) {
        w.sel()->setCurrentIndex(t);
        AddressEntry* e = w.entry(Tab(t));
        QComboBox* d = e->districtBox();
        QComboBox* v = e->villageBox();
        // Both lists at least as wide as they ask, and nothing laid over their arrows.
        QVERIFY2(d->width() >= d->minimumSizeHint().width(), qPrintable(QString::number(t)));
        QVERIFY2(v->width() >= v->minimumSizeHint().width(), qPrintable(QString::number(t)));
        QVERIFY(d->geometry().right() < v->geometry().left());
        for (QWidget* next : e->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (next == v || next == d || !next->isVisible()) continue;
            if (next->geometry().left() > v->geometry().left()) QVERIFY(next->geometry().left() > v->geometry().right());
        }
    }
}

QTEST_MAIN(TestTotalViewTools)
#include "tst_total_view_tools.moc"
