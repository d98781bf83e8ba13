// The survey-map view window over bundles registered through CkStore: search, open with the
// resolution and the searched parcel's marker, measurement, scale change and the view tools.
#include "bundles/ck_viewu.h"
#include "platform/db.h"
#include "platform/message_box.h"
#include "shell/ini.h"
#include "output_checks.h"
#include "test_support.h"

#include <QtTest>

class TestCkView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init();
    void cleanup() { vztest::closeBackend(); }

    void oneFoundBundleOpensWithItsParcelMarked();
    void searchingAnotherParcelOfTheShownBundleKeepsTheList();
    void unmarkedBoxDrawsNoMarkerAndIsStored();
    void searchChecksAndFilters();
    void measurementOnARegisteredMapWritesTheArea();
    void colourProbeAndToolsWorkOnTheShownPicture();
    void scaleChangeNeedsLevelOneAndRebuildsTheList();
    void printsGoToThePrinter();
    void scaleChangePrintIsExactOnPaper_data();
    void scaleChangePrintIsExactOnPaper();
    void a3WhileAnAttachmentIsShown();
    void a4ToScaleCutsRoundThePressAndUnscaledPrints();
    void unscaledPrintTakesTheMapsShapeAndAsksWhenTooLarge_data();
    void unscaledPrintTakesTheMapsShapeAndAsksWhenTooLarge();
    void measuringEndsOnTheRemarkPageAndMemoHoldsExif();
    void storedCopyIsSavedWithoutAQuestion();
    void capturePrintFillsTheBox();
    void closingWhileMeasuringLeavesThePanelAlone();
    void magnifierPanelComesWithTheLensAndGoesWithCancelAndCaptures();
    void scanWithPhotoshopBlockKeepsItsResolution();
    void resultListShowsSeveralRowsAtTheNormalSize_data();
    void resultListShowsSeveralRowsAtTheNormalSize();
};

#include "address/address_entry.h"
#include "address/number_fields.h"
#include "platform/printer_choice.h"
#include "shell/grid.h"
#include "shell/report_page.h"
#include "viewer/image_panel.h"
#include "viewer/measure_tool.h"
#include "viewer/viewer_tools.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QFileDialog>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QSlider>
#include <QTemporaryDir>

namespace {

struct Fixture {
    std::unique_ptr<QTemporaryDir> tmp;
    QString storeDir, userDir;
    qint64 first = 0, second = 0;

    QString makeScan(const QString& name, int width, int height) {
        QImage img(width, height, QImage::Format_RGB32);
        img.fill(Qt::white);
        for (int y = 0; y < height; y += 40)
            for (int x = 0; x < width; ++x) img.setPixel(x, y, qRgb(0, 0, 255));
        const QString path = userDir + '/' + name;
        if (!img.save(path, "PNG")) qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // A JPEG scan as image editors save it: an EXIF block with XResolution `dpi` and a Photoshop
    // block whose resolution resource holds a 0x1C byte among its numbers but no IPTC records.
    QString makeEditedJpeg(const QString& name, int width, int height, int dpi) {
        QImage img(width, height, QImage::Format_RGB32);
        img.fill(Qt::white);
        QByteArray jpeg;
        QBuffer buf(&jpeg);
        buf.open(QIODevice::WriteOnly);
        if (!img.save(&buf, "JPG")) qFatal("cannot make a JPEG");
        auto le = [](quint32 v, int n) -> QByteArray { QByteArray b; for (int i = 0; i < n; ++i) b += char((v >> (8 * i)) & 0xFF); return b; };
        auto segment = [](int marker, const QByteArray& data) -> QByteArray {
            QByteArray s("\xFF", 1);
            s += char(marker);
            s += char((data.size() + 2) >> 8);
            s += char((data.size() + 2) & 0xFF);
            return s + data;
        };
        // TIFF header, one directory of one entry (XResolution, rational at offset 26), no next.
        const QByteArray tiff = QByteArray("II*\0", 4) + le(8, 4) + le(1, 2) + le(0x011A, 2) + le(5, 2) + le(1, 4) + le(26, 4) +
                                le(0, 4) + le(quint32(dpi), 4) + le(1, 4);
        // 300.1 dpi in 16.16 fixed point: 01 2C 1C 00, then the unit words, for both directions.
        const QByteArray resolution("8BIM\x03\xED\0\0\0\0\0\x10"
                                    "\x01\x2C\x1C\x00\x00\x01\x00\x01\x01\x2C\x1C\x00\x00\x01\x00\x01", 28);
        jpeg.insert(2, segment(0xE1, QByteArray("Exif\0\0", 6) + tiff) + segment(0xED, QByteArray("Photoshop 3.0\0", 14) + resolution));
        const QString path = userDir + '/' + name;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(jpeg) != jpeg.size()) qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    qint64 registerMap(const QString& scan, const QString& date, int kind, int scale, QList<CkParcel> parcels,
                       QList<CkAttachmentSource> attachments = {}) {
        CkStore store(storeDir);
        CkRegistration r;
        r.scanPath = scan;
        r.surveyDate = date;
        r.values.xkind = kind;
        r.values.xscale = scale;
        r.values.remark = QStringLiteral("비고 ") + date;
        r.parcels = parcels;
        r.attachments = attachments;
        return store.registerBundle(r).xbun;
    }

    static CkParcel parcel(int san, int juso1, int juso2, int xv, int yv, const QString& xcode = "25021") {
        CkParcel p;
        p.xcode = xcode;
        p.san = san;
        p.juso1 = juso1;
        p.juso2 = juso2;
        p.zimok = "01";
        p.xv = xv;
        p.yv = yv;
        return p;
    }

    static void enter(Tck_view& w, const QString& main, const QString& sub, bool san = false) {
        w.address()->districtBox()->setCurrentText("벨모르읍");
        w.address()->xjuso1Select();
        w.address()->setVillageText("중앙리");
        w.address()->setSan(san ? 1 : 0);
        w.address()->setNumbers(main, sub);
    }
};
Fixture fx;

bool isMarkerRed(const QImage& img, int x, int y) {
    const QRgb c = img.pixel(x, y);
    return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80;
}

} // namespace

void TestCkView::init() {
    VZ_OPEN_BACKEND();
    vztest::setUser(1, 7);
    vztest::makeHome();
    fx.tmp = std::make_unique<QTemporaryDir>();
    fx.storeDir = fx.tmp->filePath("store");
    fx.userDir = fx.tmp->filePath("user");
    QDir().mkpath(fx.storeDir);
    QDir().mkpath(fx.userDir);
    Ini().writeString("ck", "savedir", fx.storeDir);
    // Map 1 (2009, kind 1, 1/1200): parcels 12, 12-3 and forest 7; 3990 pixels wide gives 200 dpi.
    fx.first = fx.registerMap(fx.makeScan("a.png", 3990, 600), "2009-05-01", 1, 4,
                              {Fixture::parcel(0, 12, 0, 300, 200), Fixture::parcel(0, 12, 3, 900, 400), Fixture::parcel(1, 7, 0, 1500, 300)},
                              {CkAttachmentSource{0, fx.makeScan("back.png", 400, 300)}});
    // Map 2 (2011, kind 2, 1/600): parcel 12 too, and 40.
    fx.second = fx.registerMap(fx.makeScan("b.png", 1000, 500), "2011-01-02", 2, 2,
                               {Fixture::parcel(0, 12, 0, 100, 100), Fixture::parcel(0, 40, 0, 50, 60)});
}

void TestCkView::oneFoundBundleOpensWithItsParcelMarked() {
    MessageRecorder rec(true);
    Tck_view w;
    w.resize(1400, 900);
    w.show();
    Fixture::enter(w, "12", "3");
    w.suiButton18Click();
    w.ImgView()->waitForLoad();   // the map opens off the window thread
    QCOMPARE(w.xgrid()->dataRowCount(), 1);
    QCOMPARE(w.resultPanel()->title(), QString("검색된 측량결과도 (1건)"));
    QCOMPARE(w.xgrid()->cell(1, 1), QString("2009"));
    QCOMPARE(w.xgrid()->cell(3, 1), QString("1/1200"));
    QCOMPARE(w.xgrid()->cell(5, 1), QString("3"));
    // Opened at once: picture, resolution from the width, parcels, attachment, remark.
    QCOMPARE(w.ImgView()->imageSize(), QSize(3990, 600));
    QCOMPARE(w.resolution(), 200);
    QCOMPARE(w.zgrid()->dataRowCount(), 3);
    QCOMPARE(w.ygrid()->dataRowCount(), 1);
    QCOMPARE(w.ygrid()->cell(1, 1), QString("신축도(뒷면)"));
    QCOMPARE(w.remark()->toPlainText(), QString("비고 2009-05-01"));
    const int row = w.zgrid()->selectedDataRow();
    QCOMPARE(w.zgrid()->cell(4, row) + "-" + w.zgrid()->cell(5, row), QString("12-3"));
    QVERIFY(isMarkerRed(w.ImgView()->image(), 900, 400));
    QVERIFY(!isMarkerRed(w.ImgView()->image(), 300, 200));
    // The attachment and back: a parcel click reopens the map.
    w.ygrid()->selectDataRow(1);
    w.ygridDblClick();
    w.ImgView()->waitForLoad();
    QVERIFY(w.attachmentShown());
    QCOMPARE(w.ImgView()->imageSize(), QSize(400, 300));
    w.zgrid()->selectDataRow(1);
    w.zgridClick();
    QVERIFY(!w.attachmentShown());
    QCOMPARE(w.ImgView()->imageSize(), QSize(3990, 600));
    QVERIFY(rec.texts.isEmpty());
    vztest::saveShot(&w, "ck_view");
}

void TestCkView::searchingAnotherParcelOfTheShownBundleKeepsTheList() {
    Tck_view w;
    w.show();
    Fixture::enter(w, "12", "3");
    w.suiButton18Click();
    Fixture::enter(w, "7", "", true);
    w.suiButton18Click();
    QCOMPARE(w.xgrid()->dataRowCount(), 1);
    // Both markers stand in the shown picture; the list was not rebuilt.
    QVERIFY(isMarkerRed(w.ImgView()->image(), 900, 400));
    QVERIFY(isMarkerRed(w.ImgView()->image(), 1500, 300));
    // Parcel 12 is on both maps: the list is rebuilt, ordered by year, and nothing opens.
    Fixture::enter(w, "12", "");
    w.suiButton18Click();
    QCOMPARE(w.xgrid()->dataRowCount(), 2);
    QCOMPARE(w.xgrid()->cell(1, 1), QString("2009"));
    QCOMPARE(w.xgrid()->cell(1, 2), QString("2011"));
    QVERIFY(w.ImgView()->isEmpty());
    w.xgrid()->selectDataRow(2);
    w.xgridDblClick();
    w.ImgView()->waitForLoad();
    QCOMPARE(w.ImgView()->imageSize(), QSize(1000, 500));
    QCOMPARE(w.resolution(), 0);   // 1000 / 19 = 52: no estimate
}

void TestCkView::unmarkedBoxDrawsNoMarkerAndIsStored() {
    {
        Tck_view w;
        w.show();
        w.marked()->setChecked(false);
        Fixture::enter(w, "12", "3");
        w.suiButton18Click();
        QVERIFY(!isMarkerRed(w.ImgView()->image(), 900, 400));
        w.close();
    }
    QCOMPARE(Ini().readString("ck", "marked", "1"), QString("0"));
}

void TestCkView::searchChecksAndFilters() {
    MessageRecorder rec(true);
    Tck_view w;
    w.show();
    Fixture::enter(w, "", "");
    w.suiButton18Click();
    QCOMPARE(rec.last(), QString("주소를 입력하십시오!"));
    Fixture::enter(w, "12", "");
    w.years()->setChecked(true);
    w.years()->setYears("2012", "2010");
    w.suiButton18Click();
    QCOMPARE(rec.last(), QString("시작 연도가 범위 연도보다 큽니다! 확인하십시오."));
    w.years()->setYears("2010", "2012");
    w.suiButton18Click();
    QCOMPARE(w.xgrid()->dataRowCount(), 1);
    QCOMPARE(w.xgrid()->cell(1, 1), QString("2011"));
    w.years()->setChecked(false);
    w.kindBox()->setChecked(true);
    w.xkind()->setCurrentIndex(0);   // kind 1
    w.suiButton18Click();
    QCOMPARE(w.xgrid()->dataRowCount(), 1);
    QCOMPARE(w.xgrid()->cell(1, 1), QString("2009"));
    Fixture::enter(w, "12", "x");
    w.suiButton18Click();
    QCOMPARE(rec.last(), QString("부번이 숫자가 아닙니다! 확인하십시오."));
}

void TestCkView::measurementOnARegisteredMapWritesTheArea() {
    MessageRecorder rec(true);
    Tck_view w;
    w.resize(1400, 900);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    Fixture::enter(w, "12", "3");
    w.suiButton18Click();
    w.ImgView()->waitForLoad();   // the map opens off the window thread
    QCOMPARE(w.resolution(), 200);
    ImagePanel* v = w.ImgView();
    v->setScale(1.0);
    v->centreOn(QPointF(300, 300));
    w.startMeasure();
    QVERIFY(rec.texts.isEmpty());
    QVERIFY(w.measure()->model().Measuring);
    // A right triangle of 200 x 200 pixels: 25.4 mm sides on paper, taken as whole millimetres
    // (25 mm), 30 m on the ground at 1/1200: 450 square metres.
    for (const QPointF& p : {QPointF(200, 200), QPointF(400, 200), QPointF(400, 400)}) {
        const QPoint at = v->imageToView(p + QPointF(0.5, 0.5)).toPoint();
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);
    }
    QCOMPARE(w.measure()->model().vertices().size(), 3);
    w.finishMeasure();
    const double area = w.measure()->model().aval().toDouble();
    QVERIFY2(qAbs(area - 450) < 0.01, qPrintable(w.measure()->model().aval()));
    QVERIFY(w.remark()->toPlainText().endsWith("산출면적 : " + w.measure()->model().aval() + "㎡"));

    // A map without a resolution refuses to measure.
    Fixture::enter(w, "40", "");
    w.suiButton18Click();
    QCOMPARE(w.resolution(), 0);
    w.startMeasure();
    QCOMPARE(rec.last(), QString("이미지의 해상도(dpi) 추출이 실패하였습니다!. 다시 실행하십시오."));
}

void TestCkView::colourProbeAndToolsWorkOnTheShownPicture() {
    Tck_view w;
    w.resize(1200, 800);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    Fixture::enter(w, "40", "");
    w.suiButton18Click();
    ImagePanel* v = w.ImgView();
    v->setScale(1.0);
    // A blue line runs along every 40th row; pick it.
    w.N10Click();
    QVERIFY(w.pickMode());
    const QPointF vp = v->imageToView(QPointF(10.5, 40.5));
    const QPoint at(int(vp.x()), int(vp.y()));
    const QPoint px = v->viewToImage(at);
    QCOMPARE(px.y(), 40);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(!w.pickMode());
    QCOMPARE(w.infoField("xpt")->text(), QString::number(px.x()));
    QCOMPARE(w.infoField("ypt")->text(), QString("40"));
    QCOMPARE(w.infoField("hcv")->text(), QString("$000000FF"));
    QCOMPARE(w.infoField("cval")->text() + w.infoField("mval")->text() + w.infoField("yval")->text() + w.infoField("kval")->text(),
             QString("2552550" "0"));
    // Red replacement of the picked blue; the file on disk keeps its blue.
    w.toval()->setText("0");
    w.N12Click();
    QCOMPARE(v->image().pixel(500, 40), qRgb(255, 0, 0));
    QCOMPARE(v->image().pixel(500, 41), qRgb(255, 255, 255));
    // Black and white at 220: red (255, 0, 0) turns white.
    w.N9Click();
    QCOMPARE(v->image().pixel(500, 40), qRgb(255, 255, 255));
    w.N7Click();   // reopen: the stored picture is back
    QCOMPARE(v->image().pixel(500, 40), qRgb(0, 0, 255));
    // A value that is no number ends the command before the picture changes.
    MessageRecorder rec(true);
    w.CutValue()->setText("");
    QVERIFY(!guardedCommand(&w, [&] { w.N9Click(); }));
    QCOMPARE(v->image().pixel(500, 40), qRgb(0, 0, 255));
}

void TestCkView::scaleChangeNeedsLevelOneAndRebuildsTheList() {
    MessageRecorder rec(true);
    vztest::setUser(2, 9);
    {
        Tck_view w;
        w.show();
        for (QPushButton* b : w.managerButtons()) QVERIFY(!b->isVisible());
        Fixture::enter(w, "40", "");
        w.suiButton18Click();
        w.scalePanel()->mscale()->setCurrentIndex(7);
        QVERIFY(!guardedCommand(&w, [&] { w.scalePanel()->store(); }));
        QCOMPARE(vztest::scalar(QStringLiteral("SELECT xscale FROM c_ckfile WHERE xbun = %1").arg(fx.second)).toInt(), 2);
        QVERIFY(!guardedCommand(&w, [&] { w.sendToCad(); }));
    }
    vztest::setUser(1, 7);
    Tck_view w;
    w.show();
    Fixture::enter(w, "40", "");
    w.suiButton18Click();
    QCOMPARE(w.xgrid()->cell(3, 1), QString("1/600"));
    w.scalePanel()->mscale()->setCurrentIndex(4);
    QVERIFY(guardedCommand(&w, [&] { w.scalePanel()->store(); }));
    QCOMPARE(vztest::scalar(QStringLiteral("SELECT xscale FROM c_ckfile WHERE xbun = %1").arg(fx.second)).toInt(), 4);
    QCOMPARE(w.xgrid()->cell(3, 1), QString("1/1200"));
    QVERIFY(!w.ImgView()->isEmpty());
}

void TestCkView::printsGoToThePrinter() {
    MessageRecorder rec(true);
    QTemporaryDir pdf;
    PrinterChoice::setPdfOutputDir(pdf.path());
    Tck_view w;
    w.show();
    Fixture::enter(w, "40", "");
    w.suiButton18Click();
    w.N16Click();
    QVERIFY(w.prtpanel()->isVisibleTo(&w));
    QCOMPARE(w.pscale()->currentIndex(), 2);
    w.pscale()->setCurrentIndex(0);   // "0" cannot be printed: the panel stays
    QVERIFY(!guardedCommand(&w, [&] { w.suiButton15Click(); }));
    QVERIFY(w.prtpanel()->isVisibleTo(&w));
    w.pscale()->setCurrentIndex(4);
    QVERIFY(guardedCommand(&w, [&] { w.suiButton15Click(); }));
    QVERIFY(!w.prtpanel()->isVisibleTo(&w));
    QCOMPARE(QDir(pdf.path()).entryList(QDir::Files).size(), 1);
    QVERIFY(guardedCommand(&w, [&] { w.A32Click(); }));
    QCOMPARE(QDir(pdf.path()).entryList(QDir::Files).size(), 3);   // two A3 pages, one job each
    PrinterChoice::setPdfOutputDir(QString());
}


// "축척변경출력": the map at the chosen scale measures pixels / dpi x (old / new) on paper, on a
// printer of 1200 dots per inch as on any other.
void TestCkView::scaleChangePrintIsExactOnPaper_data() {
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QSizeF>("mm");
    QTest::addColumn<bool>("asks");
    // 3990 x 1000 pixels at 200 dpi (from the width), stored at 1/1200, on a landscape page.
    QTest::newRow("1/1200 -> 1/6000") << 7 << QSizeF(3990 / 5 * 25.4 / 200, 1000 / 5 * 25.4 / 200) << false;
    QTest::newRow("1/1200 -> 1/2400") << 5 << QSizeF(1995 * 25.4 / 200, 1000 / 2 * 25.4 / 200) << false;
    QTest::newRow("1/1200 -> 1/1200") << 4 << QSizeF(0, 1000 * 25.4 / 200) << true;   // wider than the page
}

void TestCkView::scaleChangePrintIsExactOnPaper() {
    QVERIFY2(vztest::havePdfTools(), "poppler-utils is missing (scripts/deps.sh installs it)");
    QFETCH(int, chosen);
    QFETCH(QSizeF, mm);
    QFETCH(bool, asks);
    QImage dark(3990, 1000, QImage::Format_RGB32);
    dark.fill(QColor(30, 30, 30));
    const QString scan = fx.userDir + "/dark.png";
    QVERIFY(dark.save(scan));
    fx.registerMap(scan, "2012-03-04", 1, 4, {Fixture::parcel(0, 55, 0, 10, 10)});
    QTemporaryDir pdf;
    PrinterChoice::setPdfOutputDir(pdf.path());
    MessageRecorder rec(true);
    Tck_view w;
    w.show();
    Fixture::enter(w, "55", "");
    QTest::mouseClick(vztest::buttonOf(&w, "검색"), Qt::LeftButton);
    w.ImgView()->waitForLoad();   // the map opens off the window thread
    QCOMPARE(w.resolution(), 200);
    vztest::menuItem(w.contextMenu(), "축척변경출력")->trigger();
    QVERIFY(w.prtpanel()->isVisibleTo(&w));
    w.pscale()->setCurrentIndex(chosen);
    QTest::mouseClick(vztest::buttonOf(w.prtpanel(), "출력"), Qt::LeftButton);
    // A map still larger than the page is printed only after the clerk said yes.
    QCOMPARE(rec.texts.size(), asks ? 1 : 0);
    if (asks) QVERIFY2(rec.last().startsWith("도면이 용지보다 큽니다. 도면의 오른쪽 "), qPrintable(rec.last()));
    QVERIFY(!w.prtpanel()->isVisibleTo(&w));
    QVERIFY(vztest::pdfPageIsMm(PrinterChoice::lastPdfFile(), 297, 210));
    const QImage page = vztest::renderPdf(PrinterChoice::lastPdfFile(), 254);   // 10 pixels per mm
    const QRect box = vztest::darkBox(page);
    QVERIFY(!box.isNull());
    if (mm.width() > 0)
        QVERIFY2(qAbs(box.width() / 10.0 - mm.width()) <= 0.3, qPrintable(QString::number(box.width() / 10.0)));
    if (box.height() < page.height() - 300)   // not cut at the page's foot
        QVERIFY2(qAbs(box.height() / 10.0 - mm.height()) <= 0.3, qPrintable(QString::number(box.height() / 10.0)));
    else
        QVERIFY(mm.height() * 10 > page.height() - 300);
    // One inch from the corner of the printable area.
    QVERIFY(box.left() >= 254 && box.top() >= 254);
    PrinterChoice::setPdfOutputDir(QString());
}

// "A4 원본(축척)출력" from the view's popup: the cut at the scan's own scale (a 100 dpi scan:
// 1161 x 819 pixels) on a landscape A4 page, the window enabled again afterwards; "원본(축척)
// 출력" of that 9 x 15 inch drawing asks first, as it is larger than the page.
void TestCkView::a4ToScaleCutsRoundThePressAndUnscaledPrints() {
    QVERIFY2(vztest::havePdfTools(), "poppler-utils is missing (scripts/deps.sh installs it)");
    fx.registerMap(fx.makeEditedJpeg("m100.jpg", 900, 1500, 100), "2013-01-01", 1, 4, {Fixture::parcel(0, 67, 0, 10, 10)});
    QTemporaryDir pdf;
    PrinterChoice::setPdfOutputDir(pdf.path());
    MessageRecorder rec(true);
    Tck_view w;
    w.resize(1200, 800);
    w.show();
    Fixture::enter(w, "67", "");
    QTest::mouseClick(vztest::buttonOf(&w, "검색"), Qt::LeftButton);
    w.ImgView()->waitForLoad();
    QCOMPARE(w.ImgView()->imageSize(), QSize(900, 1500));
    // The clerk right-clicks the drawing (the press is recorded) and takes the popup item.
    QTest::mousePress(w.ImgView()->viewport(), Qt::RightButton, {}, QPoint(40, 40));
    QTest::mouseRelease(w.ImgView()->viewport(), Qt::RightButton, {}, QPoint(40, 40));
    w.contextMenu()->hide();
    QAction* a4 = vztest::menuItem(w.contextMenu(), "A4 원본(축척)출력");
    QVERIFY(a4);
    a4->trigger();
    QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.texts.join('|')));
    const QString cut = PrinterChoice::lastPdfFile();
    QVERIFY(QFile::exists(cut));
    QVERIFY(vztest::pdfPageIsMm(cut, 297, 210));
    QCOMPARE(vztest::pdfFirstImageSize(cut), QSize(1161, 819));
    QVERIFY(w.isEnabled());

    QTest::mouseClick(vztest::buttonOf(&w, "원본(축척) 출력"), Qt::LeftButton);
    QCOMPARE(rec.texts.size(), 1);
    QVERIFY(PrinterChoice::lastPdfFile() != cut);
    QVERIFY(vztest::pdfPageIsMm(PrinterChoice::lastPdfFile(), 210, 297));
    QVERIFY(QFile::exists(PrinterChoice::lastPdfFile()));
    QCOMPARE(QDir(pdf.path()).entryList(QDir::Files).size(), 2);
    PrinterChoice::setPdfOutputDir(QString());
}

// "원본(축척) 출력": the page takes the drawing's shape and the drawing prints at its true size
// (pixels / dpi); a drawing still larger than the page is printed only after the clerk said yes,
// with what would fall off named.
void TestCkView::unscaledPrintTakesTheMapsShapeAndAsksWhenTooLarge_data() {
    QTest::addColumn<QSize>("pixels");   // at 200 dpi
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QSizeF>("paper");   // mm; empty: nothing printed
    QTest::newRow("landscape that fits") << QSize(1500, 1000) << true << "" << QSizeF(297, 210);
    QTest::newRow("portrait that fits") << QSize(1000, 1500) << true << "" << QSizeF(210, 297);
    QTest::newRow("too large, yes") << QSize(3990, 2820) << true << "오른쪽" << QSizeF(297, 210);
    QTest::newRow("too large, no") << QSize(3990, 2820) << false << "오른쪽" << QSizeF();
}

void TestCkView::unscaledPrintTakesTheMapsShapeAndAsksWhenTooLarge() {
    QVERIFY2(vztest::havePdfTools(), "poppler-utils is missing (scripts/deps.sh installs it)");
    QFETCH(QSize, pixels);
    QFETCH(bool, yes);
    QFETCH(QString, question);
    QFETCH(QSizeF, paper);
    QImage dark(pixels, QImage::Format_RGB32);
    dark.fill(QColor(30, 30, 30));
    const QString scan = fx.userDir + "/true_size.jpg";
    QVERIFY(vztest::saveJpegWithDpi(dark, scan, 200));
    fx.registerMap(scan, "2013-01-01", 1, 4, {Fixture::parcel(0, 68, 0, 10, 10)});
    QTemporaryDir pdf;
    PrinterChoice::setPdfOutputDir(pdf.path());
    MessageRecorder rec(yes);
    Tck_view w;
    w.resize(1200, 800);
    w.show();
    Fixture::enter(w, "68", "");
    QTest::mouseClick(vztest::buttonOf(&w, "검색"), Qt::LeftButton);
    w.ImgView()->waitForLoad();
    QCOMPARE(w.resolution(), 200);
    rec.clear();
    QTest::mouseClick(vztest::buttonOf(&w, "원본(축척) 출력"), Qt::LeftButton);
    if (question.isEmpty()) {
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.texts.join('|')));
    } else {
        QCOMPARE(rec.kinds, QList<Msg::Kind>{Msg::Kind::Question});
        QVERIFY2(rec.last().contains(question) && rec.last().endsWith("출력하겠습니까?"), qPrintable(rec.last()));
    }
    if (paper.isEmpty()) {
        QCOMPARE(QDir(pdf.path()).entryList(QDir::Files).size(), 0);
        PrinterChoice::setPdfOutputDir(QString());
        return;
    }
    const QString file = PrinterChoice::lastPdfFile();
    QVERIFY(vztest::pdfPageIsMm(file, paper.width(), paper.height()));
    // One inch from the corner of the printable area, at its true size where it fits.
    const QImage page = vztest::renderPdf(file, 254);   // 10 pixels per mm
    const QRect box = vztest::darkBox(page);
    QVERIFY(box.left() >= 254 && box.top() >= 254);
    if (question.isEmpty()) {
        QVERIFY2(qAbs(box.width() / 10.0 - pixels.width() * 25.4 / 200) <= 0.3, qPrintable(QString::number(box.width())));
        QVERIFY2(qAbs(box.height() / 10.0 - pixels.height() * 25.4 / 200) <= 0.3, qPrintable(QString::number(box.height())));
    }
    PrinterChoice::setPdfOutputDir(QString());
}

// "A3 축소 출력" while an attachment is shown: the back page prints itself; any other
// attachment prints nothing and says the file cannot be read.
void TestCkView::a3WhileAnAttachmentIsShown() {
    QVERIFY2(vztest::havePdfTools(), "poppler-utils is missing (scripts/deps.sh installs it)");
    fx.registerMap(fx.makeScan("m.png", 1200, 900), "2013-01-01", 1, 4, {Fixture::parcel(0, 66, 0, 10, 10)},
                   {CkAttachmentSource{0, fx.makeScan("back2.png", 300, 500)},
                    CkAttachmentSource{1, fx.makeScan("plan.png", 700, 200)}});
    QTemporaryDir pdf;
    PrinterChoice::setPdfOutputDir(pdf.path());
    MessageRecorder rec(true);
    Tck_view w;
    w.show();
    Fixture::enter(w, "66", "");
    QTest::mouseClick(vztest::buttonOf(&w, "검색"), Qt::LeftButton);
    w.ImgView()->waitForLoad();   // the map opens off the window thread
    QCOMPARE(w.ygrid()->dataRowCount(), 2);
    const int back = w.ygrid()->cell(1, 1) == "신축도(뒷면)" ? 1 : 2;
    const int other = 3 - back;
    // The map itself.
    QTest::mouseClick(vztest::buttonOf(&w, "A3 축소 출력"), Qt::LeftButton);
    QCOMPARE(vztest::pdfFirstImageSize(PrinterChoice::lastPdfFile()), QSize(1200, 900));
    // The back page: itself, portrait.
    w.ygrid()->selectDataRow(back);
    Q_EMIT w.ygrid()->rowActivated(back);
    w.ImgView()->waitForLoad();
    QVERIFY(w.attachmentShown());
    QTest::mouseClick(vztest::buttonOf(&w, "A3 축소 출력"), Qt::LeftButton);
    QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last()));
    const QString backPdf = PrinterChoice::lastPdfFile();
    QCOMPARE(vztest::pdfFirstImageSize(backPdf), QSize(300, 500));
    const QSizeF paper = vztest::pdfPageSizeMm(backPdf);
    QVERIFY(qAbs(paper.width() - 297) < 1 && qAbs(paper.height() - 420) < 1);
    // Another attachment: nothing printed, the file message.
    w.ygrid()->selectDataRow(other);
    Q_EMIT w.ygrid()->rowActivated(other);
    w.ImgView()->waitForLoad();
    vztest::menuItem(w.contextMenu(), "A3 축소 출력")->trigger();
    QCOMPARE(rec.texts, QStringList{"올바른 파일포맷이 아니거나 파일을 찾을 수 없습니다!"});
    QCOMPARE(PrinterChoice::lastPdfFile(), backPdf);
    QCOMPARE(QDir(pdf.path()).entryList(QDir::Files).size(), 2);
    PrinterChoice::setPdfOutputDir(QString());
}

// Finishing a measurement turns the detail tabs to "비고", where the area line goes; the EXIF
// lines of the shown map stand in the window's memo.
void TestCkView::measuringEndsOnTheRemarkPageAndMemoHoldsExif() {
    QImage img(1000, 800, QImage::Format_RGB32);
    img.fill(Qt::white);
    const QString jpg = fx.userDir + "/exif.jpg";
    QVERIFY(vztest::saveJpegWithDpi(img, jpg, 300));
    fx.registerMap(jpg, "2014-02-02", 1, 4, {Fixture::parcel(0, 77, 0, 10, 10)});
    MessageRecorder rec(true);
    Tck_view w;
    w.resize(1400, 900);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    Fixture::enter(w, "77", "");
    QTest::mouseClick(vztest::buttonOf(&w, "검색"), Qt::LeftButton);
    w.ImgView()->waitForLoad();   // the map opens off the window thread
    QCOMPARE(w.resolution(), 300);
    QVERIFY(w.exifMemo()->toPlainText().split('\n').contains("XResolution=300"));
    QCOMPARE(w.extsel()->currentIndex(), 0);
    ImagePanel* v = w.ImgView();
    v->setScale(1.0);
    v->centreOn(QPointF(300, 300));
    QTest::mouseClick(vztest::buttonOf(&w, "거리, 면적 측정"), Qt::LeftButton);
    for (const QPointF& p : {QPointF(200, 200), QPointF(500, 200), QPointF(500, 500)}) {
        const QPoint at = v->imageToView(p + QPointF(0.5, 0.5)).toPoint();
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);
    }
    // The segment column shows its length rounded as the labels are: 300 px at 300 dpi is
    // 25.4 mm; the diagonal 424.26 px is 35.921 mm, kept whole in the cell.
    QTableWidget* grid = w.measure()->arrgrid();
    QCOMPARE(grid->item(1, 3)->text(), QString("25.4"));
    QTest::mouseClick(vztest::buttonOf(&w, "종료 (계산)"), Qt::LeftButton);
    QCOMPARE(grid->item(0, 3)->text(), QString("35.9210244842766"));
    const QString shown = static_cast<QStyledItemDelegate*>(grid->itemDelegateForColumn(3))->displayText(grid->item(0, 3)->data(Qt::DisplayRole), QLocale());
    QCOMPARE(shown, QString("35.921"));
    QCOMPARE(w.extsel()->currentIndex(), 2);
    QCOMPARE(w.extsel()->tabText(2), QString("비고"));
    QVERIFY(w.remark()->toPlainText().endsWith("산출면적 : " + w.measure()->aval()->text() + "㎡"));
    QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last()));
}

// "원본파일 저장" of the survey-map viewer goes straight to the save dialog and copies the stored
// file byte for byte; the completion message follows.
void TestCkView::storedCopyIsSavedWithoutAQuestion() {
    MessageRecorder rec(true);
    Tck_view w;
    w.show();
    Fixture::enter(w, "40", "");
    QTest::mouseClick(vztest::buttonOf(&w, "검색"), Qt::LeftButton);
    w.ImgView()->waitForLoad();   // the map opens off the window thread
    // The copy keeps the stored file's own suffix.
    const QString stored = w.store().filePath(w.xgrid()->cell(7, 1), w.xgrid()->cell(8, 1));
    const QString target = fx.userDir + "/copy." + QFileInfo(stored).suffix();
    bool dialogShown = false;
    vztest::onNextModal([&](QWidget* dialog) {
        dialogShown = true;
        QVERIFY(rec.texts.isEmpty());   // no question before the dialog
        QVERIFY(vztest::typeFileName(dialog, target));
    });
    vztest::menuItem(w.contextMenu(), "원본파일 저장")->trigger();
    QVERIFY(dialogShown);
    QCOMPARE(rec.texts, QStringList{"저장이 완료되었습니다."});
    QFile a(target), b(stored);
    QVERIFY2(a.open(QIODevice::ReadOnly), qPrintable(target + " " + QDir(fx.userDir).entryList().join(',')));
    QVERIFY2(b.open(QIODevice::ReadOnly), qPrintable(b.fileName()));
    QCOMPARE(a.readAll(), b.readAll());
}

void TestCkView::capturePrintFillsTheBox() {
    bool stretch = false;
    int previews = 0;
    ReportPage::setPreviewHook([&](const ReportPage& page, QPrinter&) {
        ++previews;
        stretch = page.item("QRImage1").stretch;
    });
    Tck_view w;
    w.show();
    Fixture::enter(w, "40", "");
    QTest::mouseClick(vztest::buttonOf(&w, "검색"), Qt::LeftButton);
    w.ImgView()->waitForLoad();   // the map opens off the window thread
    QTest::mouseClick(vztest::buttonOf(&w, "화면 캡쳐 출력"), Qt::LeftButton);
    QCOMPARE(previews, 1);
    QVERIFY(stretch);
    ReportPage::setPreviewHook({});
}

// Closing the window while measuring: the panel goes first, and nothing of its destruction
// reaches the measuring tool (no finishing on a panel half torn down).
void TestCkView::closingWhileMeasuringLeavesThePanelAlone() {
    MessageRecorder rec(true);
    auto* w = new Tck_view;
    w->show();
    Fixture::enter(*w, "12", "3");
    QTest::mouseClick(vztest::buttonOf(w, "검색"), Qt::LeftButton);
    w->ImgView()->waitForLoad();
    QTest::mouseClick(vztest::buttonOf(w, "거리, 면적 측정"), Qt::LeftButton);
    QVERIFY(w->measure()->model().Measuring);
    QVERIFY(rec.texts.isEmpty());
    QPointer<QWidget> viewport = w->ImgView()->viewport();
    bool viewportAlive = false;
    // While the panel is being destroyed, a double click on its view would run the finish
    // command (which, with no point measured, reports "측정한 점이 없습니다."): nobody may answer.
    QObject::connect(w->ImgView(), &QObject::destroyed, this, [&] {
        viewportAlive = !viewport.isNull();
        if (!viewportAlive) return;
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport, &dbl);
    });
    QPointer<Tck_view> alive(w);
    w->close();   // deletes itself
    QTRY_VERIFY(alive.isNull());
    QVERIFY(viewportAlive);
    QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last()));
}

void TestCkView::magnifierPanelComesWithTheLensAndGoesWithCancelAndCaptures() {
    MessageRecorder rec(false);   // the capture's questions are answered No
    Tck_view w;
    w.resize(1400, 900);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    Fixture::enter(w, "12", "3");
    w.suiButton18Click();
    w.ImgView()->waitForLoad();
    ViewerToolSet* tools = w.viewerTools();
    QGroupBox* panel = tools->lensPanel();
    QCOMPARE(panel->title(), QString("돋보기"));
    QVERIFY(!panel->isVisible());   // hidden until a lens is made
    QTest::keyClick(&w, Qt::Key_F5);
    QVERIFY(panel->isVisible());
    QVERIFY(w.ImgView()->SelectedLayer());
    QTest::keyClick(tools->magnificationSlider(), Qt::Key_End);
    QCOMPARE(w.ImgView()->magnifierSettings().magnification, 50);
    QTest::keyClick(&w, Qt::Key_F6);   // cancel: the lens and the panel go
    QVERIFY(!panel->isVisible());
    QVERIFY(!w.ImgView()->SelectedLayer());
    QTest::mouseClick(tools->button(ViewerTool::Magnifier), Qt::LeftButton);
    QVERIFY(panel->isVisible());
    QCOMPARE(w.ImgView()->magnifierSettings().magnification, 10);   // magnifier on puts the sliders back
    QCOMPARE(tools->magnificationSlider()->value(), 10);
    QPushButton* capture = nullptr;
    for (QPushButton* b : w.managerButtons())
        if (b->text() == QString("화면 캡쳐 저장")) capture = b;
    QVERIFY(capture);
    w.scalePanel()->show();
    QTest::mousePress(capture, Qt::LeftButton);
    QVERIFY(!panel->isVisible());   // the capture takes the view without the settings over it
    QVERIFY(!w.scalePanel()->isVisible());   // nor the scale panel
    QTest::mouseRelease(capture, Qt::LeftButton, {}, QPoint(-20, -20));   // let go beside it: no capture
    QVERIFY(rec.texts.isEmpty());
}

QTEST_MAIN(TestCkView)
void TestCkView::scanWithPhotoshopBlockKeepsItsResolution() {
    // 1000 pixels wide gives no estimate from the width: the resolution comes from the EXIF block
    // or nowhere, whatever the Photoshop block after it holds.
    fx.registerMap(fx.makeEditedJpeg("edited.jpg", 1000, 500, 300), "2012-03-04", 1, 4, {Fixture::parcel(0, 55, 0, 10, 10)});
    MessageRecorder rec(true);
    Tck_view w;
    w.resize(1400, 900);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    Fixture::enter(w, "55", "");
    w.suiButton18Click();
    QCOMPARE(w.xgrid()->dataRowCount(), 1);
    w.ImgView()->waitForLoad();   // the map opens off the window thread
    QCOMPARE(w.ImgView()->imageSize(), QSize(1000, 500));
    QCOMPARE(w.resolution(), 300);
    w.startMeasure();
    QVERIFY(rec.texts.isEmpty());
    QVERIFY(w.measure()->model().Measuring);
}

#include "tst_ck_view.moc"

// The window not maximized, on a 1600 x 1000 screen at 100 % and at 125 % (1280 x 800 in the
// window's own pixels): the found maps take the free height of the left column, so several
// rows show at once, and the parcel list under them still shows a few.
void TestCkView::resultListShowsSeveralRowsAtTheNormalSize_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("1600x1000") << QSize(1600, 1000);
    QTest::newRow("1600x1000 at 125 %") << QSize(1280, 800);
}

void TestCkView::resultListShowsSeveralRowsAtTheNormalSize() {
    QFETCH(QSize, size);
    for (int i = 0; i < 6; ++i)
        fx.registerMap(fx.makeScan(QString("more%1.png").arg(i), 200, 100), QString("201%1-03-01").arg(i + 2), 1, 4,
                       {Fixture::parcel(0, 12, 0, 10, 10), Fixture::parcel(0, 50 + i, 0, 20, 20)});
    MessageRecorder rec(true);
    Tck_view w;
    w.setWindowState(Qt::WindowNoState);
    w.resize(size);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.size(), size);   // the whole window fits that screen
    Fixture::enter(w, "12", "");
    QTest::mouseClick(w.findChild<QPushButton*>("suiButton18"), Qt::LeftButton);
    QCOMPARE(w.xgrid()->dataRowCount(), 8);
    auto shownRows = [](Grid* g) {
        int n = 0;
        for (int r = 0; r < g->rowCount(); ++r)
            if (g->viewport()->rect().contains(g->visualRect(g->model()->index(r, 1)))) ++n;
        return n;
    };
    const int found = shownRows(w.xgrid());
    vztest::saveShot(&w, QString("ck_view_%1x%2").arg(size.width()).arg(size.height()));
    QVERIFY2(found >= 6, qPrintable(QString("%1 rows of found maps shown").arg(found)));
    w.xgrid()->selectDataRow(1);
    w.xgridDblClick();
    w.ImgView()->waitForLoad();
    QCOMPARE(w.zgrid()->dataRowCount(), 3);
    QVERIFY2(shownRows(w.zgrid()) >= 3, qPrintable(QString("%1 parcel rows shown").arg(shownRows(w.zgrid()))));
}
