// The survey-map registration window, driven as a user would: choose the scan, list parcels,
// place their markers, add attachments and register.
#include "bundles/ck_insertu.h"
#include "platform/db.h"
#include "platform/message_box.h"
#include "shell/ini.h"
#include "output_checks.h"
#include "test_support.h"
#include "viewer/picture_dialog.h"

#include "address/address_entry.h"
#include "address/number_fields.h"
#include "shell/grid.h"
#include "viewer/image_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

// Each test function is declared here and defined below. init gives every test a fresh backend,
// user and folders.
class TestCkInsert : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init();
    void cleanup() { vztest::closeBackend(); }

    void registersTheBundleWithMarkersAndAttachments();
    void checksStopAtTheFirstFault();
    void sameParcelTwiceIsRefusedButAnotherCategoryIsNot();
    void unreadableScanGivesTheFormatMessage();
    void userOfLevelTwoIsRefused();
    void viewSettingChoosesThePictureDialog_data();
    void viewSettingChoosesThePictureDialog();
};


namespace {
// One global fx is shared by all tests. init replaces tmp each time, which deletes the previous
// temporary folders with their contents.
struct Fixture {
    std::unique_ptr<QTemporaryDir> tmp;
    QString storeDir, userDir;

    // Draws a white image with a black vertical line every 50 pixels, starting at x = 0, so an
    // 800-wide scan has 16 lines. The image is saved in the given format into userDir, and the
    // function returns the full path. A failed write stops the run through qFatal.
    QString makeScan(const QString& name, QSize size = QSize(800, 600), const char* format = "BMP") {
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::white);
        for (int x = 0; x < size.width(); x += 50)
            for (int y = 0; y < size.height(); ++y) img.setPixel(x, y, qRgb(0, 0, 0));
        const QString path = userDir + '/' + name;
        if (!img.save(path, format)) qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Counts every row of the table, not one bundle's rows. Tests that expect 0 rely on each test
    // starting with empty tables.
    static int count(const QString& table) { return vztest::scalar("SELECT COUNT(*) FROM " + table).toInt(); }

    // Shows the window and lets it paint once.
    static void paint(Tck_insert& w) {
        // addMarkedParcel relies on this repaint and the processed events before it reads vx.
        w.ImgView()->viewport()->repaint();
        QApplication::processEvents();
    }

    // Lists a parcel of the first district's first village and places its marker at the view centre.
    void addMarkedParcel(Tck_insert& w, const QString& main, const QString& sub, int zimok = 0) {
        w.address()->setNumbers(main, sub);
        w.zimok()->setCurrentIndex(zimok);
        w.suiButton4Click();
        w.suiButton6Click();
        QVERIFY(w.placing());
        paint(w);
        QVERIFY(!w.vx()->text().isEmpty());
        w.suiButton16Click();
        QVERIFY(!w.placing());
    }

};
Fixture fx;
}

void TestCkInsert::init() {
    VZ_OPEN_BACKEND();
    vztest::setUser(1, 7);
    vztest::makeHome();
    fx.tmp = std::make_unique<QTemporaryDir>();
    fx.storeDir = fx.tmp->filePath("store");
    fx.userDir = fx.tmp->filePath("user");
    QDir().mkpath(fx.storeDir);
    QDir().mkpath(fx.userDir);
    // The folders are written through Ini. ck/opendir points at userDir, where makeScan writes its
    // scans.
    Ini().writeString("ck", "savedir", fx.storeDir);
    Ini().writeString("ck", "opendir", fx.userDir);
}

void TestCkInsert::registersTheBundleWithMarkersAndAttachments() {
    MessageRecorder rec(true);
    const QString scan = fx.makeScan("map.bmp");
    // The attachment is a 300 x 200 JPEG, while the scan is a BMP.
    const QString back = fx.makeScan("back.jpg", QSize(300, 200), "JPEG");
    Tck_insert w;
    w.resize(1400, 900);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.chooseScan(scan));
    QCOMPARE(w.imgname()->text(), QString("map.bmp"));
    w.medate()->setText("2011-06-01");
    w.mename()->setText("김측량");
    w.mscale()->setCurrentIndex(4);
    w.corner(0)->setText("1234567");
    fx.addMarkedParcel(w, "12", "", 0);
    fx.addMarkedParcel(w, "12", "3", 1);
    QCOMPARE(w.jusogrid()->dataRowCount(), 2);
    // The first parcel was listed with an empty sub lot, so column 5 of row 1 reads 0.
    QCOMPARE(w.jusogrid()->cell(5, 1), QString("0"));   // an empty sub lot is listed as 0
    const QPoint centre = w.ImgView()->viewCentreImagePixel();
    QVERIFY(qAbs(w.jusogrid()->cell(7, 1).toInt() - centre.x()) <= 1);
    QVERIFY(qAbs(w.jusogrid()->cell(8, 1).toInt() - centre.y()) <= 1);

    QVERIFY(w.chooseAttachment(back));
    QVERIFY(w.attachmentShown());
    w.kindbox()->setCurrentIndex(2);
    w.suiButton15Click();
    QCOMPARE(w.xgrid()->dataRowCount(), 1);
    QCOMPARE(w.xgrid()->cell(1, 1), QString("면적측정부"));

    rec.clear();
    w.suiButton1Click();
    // The recorder was created with true. Both the confirmation question and the completion
    // message are recorded, in that order.
    QCOMPARE(rec.texts, QStringList({"측량결과도 한 묶음을 등록합니다. 등록하겠습니까?", "등록이 완료되었습니다."}));
    QCOMPARE(Fixture::count("c_ckfile"), 1);
    QCOMPARE(Fixture::count("c_ckjuso"), 2);
    QCOMPARE(Fixture::count("c_ckextfile"), 1);
    // The date typed as 2011-06-01 is stored as 20110601. The files go to the year folder 2011, so
    // fpath is "2011\\" and store/2011 ends up with two files.
    QCOMPARE(vztest::scalar("SELECT edate FROM c_ckfile").toString(), QString("20110601"));
    QCOMPARE(vztest::scalar("SELECT xscale FROM c_ckfile").toInt(), 4);
    QCOMPARE(vztest::scalar("SELECT ltx FROM c_ckfile").toInt(), 1234567);
    QCOMPARE(vztest::scalar("SELECT fpath FROM c_ckfile").toString(), QString("2011\\"));
    QCOMPARE(vztest::scalar("SELECT kind FROM c_ckextfile").toInt(), 2);
    QCOMPARE(vztest::scalar("SELECT COUNT(*) FROM c_ckjuso WHERE xv IS NULL OR yv IS NULL").toInt(), 0);
    QCOMPARE(vztest::scalar("SELECT MIN(juso2) FROM c_ckjuso").toInt(), 0);
    // Both source files are gone from userDir after registration.
    QVERIFY(!QFile::exists(scan));
    QVERIFY(!QFile::exists(back));
    QCOMPARE(QDir(fx.storeDir + "/2011").entryList(QDir::Files).size(), 2);
    // The window is empty again; dates and kind stay for the next map.
    QVERIFY(w.imgname()->text().isEmpty());
    QCOMPARE(w.jusogrid()->dataRowCount(), 0);
    QCOMPARE(w.medate()->text(), QString("2011-06-01"));
    vztest::saveShot(&w, "ck_insert");
}

void TestCkInsert::checksStopAtTheFirstFault() {
    MessageRecorder rec(true);
    Tck_insert w;
    w.show();
    w.suiButton1Click();
    QCOMPARE(rec.last(), QString("도면을 선택하십시오!"));
    w.suiButton4Click();
    QCOMPARE(rec.last(), QString("도면을 선택하십시오!"));
    QVERIFY(w.chooseScan(fx.makeScan("map.bmp")));
    w.suiButton1Click();
    QCOMPARE(rec.last(), QString("하나 이상의 지번이 마킹되어야 합니다! 확인하십시오."));
    w.address()->setNumbers("7", "");
    w.suiButton4Click();
    w.suiButton1Click();
    QCOMPARE(rec.last(), QString("마킹되지 않은 지번이 존재합니다! 확인하십시오."));
    // The unmarked parcel is still listed, yet the date message wins. The inspection date is
    // therefore checked before the unmarked-parcel check, and 2011-02-30 is refused as a day that
    // does not exist.
    w.msdate()->setText("2011-02-30");
    w.suiButton1Click();
    QCOMPARE(rec.last(), QString("검사일자 형식이 잘못 입력되었습니다! 확인하십시오."));
    QCOMPARE(Fixture::count("c_ckfile"), 0);
}

void TestCkInsert::sameParcelTwiceIsRefusedButAnotherCategoryIsNot() {
    MessageRecorder rec(true);
    Tck_insert w;
    w.show();
    QVERIFY(w.chooseScan(fx.makeScan("map.bmp")));
    w.address()->setNumbers("12", "");
    w.suiButton4Click();
    // An empty sub number and "0" count as the same parcel, so 12 followed by 12-0 is refused.
    w.address()->setNumbers("12", "0");
    w.suiButton4Click();
    QCOMPARE(rec.last(), QString("이미 추가된 지번입니다! 확인하십시오."));
    w.address()->setNumbers("12", " ");
    w.suiButton4Click();
    QCOMPARE(rec.last(), QString("부번이 숫자가 아닙니다! 확인하십시오."));
    // The same lot with category index 1 is accepted as a second row.
    w.address()->setNumbers("12", "0");
    w.zimok()->setCurrentIndex(1);
    w.suiButton4Click();
    QCOMPARE(w.jusogrid()->dataRowCount(), 2);
    // Another scan is refused while parcels are listed; the scan is no attachment of itself.
    QVERIFY(!w.chooseScan(fx.makeScan("other.bmp")));
    // pathname and imgname are joined with nothing between them, which gives the path of the scan
    // chosen earlier.
    QVERIFY(w.chooseAttachment(w.pathname()->text() + w.imgname()->text()));
    w.suiButton15Click();
    QCOMPARE(rec.last(), QString("이미 추가한 도면입니다! 확인하십시오."));
    QCOMPARE(w.xgrid()->dataRowCount(), 0);
}

void TestCkInsert::unreadableScanGivesTheFormatMessage() {
    MessageRecorder rec(true);
    QFile f(fx.userDir + "/broken.jpg");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    Tck_insert w;
    // The file holds plain text under a .jpg name. chooseScan fails, yet imgname still shows the
    // chosen name.
    QVERIFY(!w.chooseScan(f.fileName()));
    QCOMPARE(rec.last(), QString("올바른 파일포맷이 아니거나 파일을 찾을 수 없습니다!"));
    QCOMPARE(w.imgname()->text(), QString("broken.jpg"));
}

void TestCkInsert::userOfLevelTwoIsRefused() {
    MessageRecorder rec(true);
    vztest::setUser(2, 9);
    // A QPointer is used because the window may close or delete itself after show. QTRY_VERIFY
    // waits for either outcome, and delete on a null pointer does nothing.
    QPointer<Tck_insert> w = new Tck_insert;
    w->show();
    QTRY_VERIFY(w.isNull() || !w->isVisible());
    QCOMPARE(rec.texts, QStringList({CkStore::rightsMessage()}));
    delete w.data();
    // The command refuses too, whatever the window shows.
    rec.clear();
    // w2 is never shown. The register command itself must still refuse, and nothing is stored.
    Tck_insert w2;
    QVERIFY(w2.chooseScan(fx.makeScan("map.bmp")));
    w2.suiButton1Click();
    QCOMPARE(rec.last(), CkStore::rightsMessage());
    QCOMPARE(Fixture::count("c_ckfile"), 0);
}

// "도면선택" with [ck] view other than "0" opens the picture dialog, whose preview shows the
// highlighted scan and its size; with "0" the plain dialog. Either way the chosen scan is shown.
void TestCkInsert::viewSettingChoosesThePictureDialog_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<bool>("preview");
    QTest::newRow("view 1") << "1" << true;
    QTest::newRow("view 0") << "0" << false;
}

void TestCkInsert::viewSettingChoosesThePictureDialog() {
    QFETCH(QString, view);
    QFETCH(bool, preview);
    Ini().writeString("ck", "view", view);
    const QString scan = fx.makeScan("seen.bmp", QSize(640, 480));
    MessageRecorder rec(true);
    Tck_insert w;
    w.resize(1400, 900);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    bool answered = false, wasPicture = false;
    QString sizeText;
    bool hadPixmap = false;
    // The callback handles the next modal dialog. A PictureFileDialog is also a QFileDialog, so
    // the cast to PictureFileDialog decides which kind opened. Its preview is waited for before
    // Return accepts the typed name.
    vztest::onNextModal([&](QWidget* dialog) {
        auto* fd = qobject_cast<QFileDialog*>(dialog);
        QVERIFY(fd);
        QCOMPARE(fd->windowTitle(), QString("등록할 측량 결과도 선택"));
        auto* pd = qobject_cast<PictureFileDialog*>(dialog);
        wasPicture = pd != nullptr;
        QVERIFY(vztest::typeFileName(dialog, scan, false));
        if (pd) {
            QTRY_VERIFY(!pd->pictureSize()->text().isEmpty());
            sizeText = pd->pictureSize()->text();
            hadPixmap = !pd->preview()->pixmap().isNull();
        }
        QTest::keyClick(fd->findChild<QLineEdit*>("fileNameEdit"), Qt::Key_Return);
        answered = !fd->isVisible();
    });
    // The button is found by its object name and clicked with the mouse, so the dialog opens
    // through the window's own signal path. waitForLoad lets the chosen scan finish loading before
    // the sizes are compared.
    QTest::mouseClick(w.findChild<QPushButton*>("suiButton7"), Qt::LeftButton);
    w.ImgView()->waitForLoad();
    QVERIFY(answered);
    QCOMPARE(wasPicture, preview);
    if (preview) {
        QCOMPARE(sizeText, QString("640 x 480"));
        QVERIFY(hadPixmap);
    }
    QCOMPARE(w.imgname()->text(), QString("seen.bmp"));
    QCOMPARE(w.ImgView()->imageSize(), QSize(640, 480));
    QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last()));
}

QTEST_MAIN(TestCkInsert)
#include "tst_ck_insert.moc"
