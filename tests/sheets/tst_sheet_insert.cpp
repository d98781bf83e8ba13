// The sheet registration window, driven offscreen: choose a scan, register it, the reset keeps
// the village and scale; a broken scan is reported; level 2 is refused.
#include "address/address_entry.h"
#include "address/number_fields.h"
#include "platform/message_box.h"
#include "sheets/sheet_insertu.h"
#include "shell/ini.h"
#include "test_support.h"
#include "viewer/image_panel.h"

#include <QRadioButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

class TestSheetInsert : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> tmp;
    QString storeDir;

    QString scan(const QString& name) {
        QImage img(500, 300, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        const QString p = tmp->filePath(name);
        img.save(p, "BMP");
        return p;
    }

private slots:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        vztest::setUser(1, 7);
        vztest::makeHome();
        tmp = std::make_unique<QTemporaryDir>();
        storeDir = tmp->filePath("store");
        QDir().mkpath(storeDir);
        for (const char* k : {"zi", "wd", "pd"}) Ini().writeString(k, "savedir", storeDir);
    }

    void registersScanAndKeepsVillageForTheNext() {
        MessageRecorder rec(true);
        Tzi_insert w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        QCOMPARE(w.windowTitle(), QString("지적(임야)도 등록"));
        w.resize(1300, 850);
        w.show();
        w.registerClick();
        QCOMPARE(rec.last(), QString("도면을 선택하십시오!"));
        const QString src = scan("a.bmp");
        QVERIFY(w.chooseScan(src));
        w.ImgView()->waitForLoad();   // the scan opens off the window thread
        QCOMPARE(w.ImgView()->imageSize(), QSize(500, 300));
        w.address()->districtBox()->setCurrentText("벨모르읍");
        w.address()->xjuso1Select();
        w.address()->setVillageText("중앙리");
        QVERIFY(w.address()->sanRadio());   // "구분 :" is a pair of radio buttons
        QCOMPARE(w.address()->san(), 0);    // "토지" at start
        QTest::mouseClick(w.address()->sanRadio()->button(1), Qt::LeftButton);
        w.mdoho()->setText("12");
        w.mscale()->setCurrentIndex(5);
        w.remark()->setPlainText("메모");
        w.grab().save(QDir::tempPath() + "/sheet_insert.png");
        rec.clear();
        w.registerClick();
        QCOMPARE(rec.texts, QStringList({"지적(임야)도를 등록하겠습니까?", "등록이 완료되었습니다."}));
        QCOMPARE(vztest::scalar("SELECT COUNT(*) FROM c_zifile WHERE xcode = '25021' AND san = 1 AND doho = '12' AND xscale = 5").toInt(), 1);
        const QString fname = vztest::scalar("SELECT fname FROM c_zifile").toString();
        QVERIFY(fname.startsWith("25021_12_") && fname.endsWith(".jpg"));
        QVERIFY(QFile::exists(storeDir + "/25021/" + fname));
        QVERIFY(!QFile::exists(src));
        // Reset: file and sheet number emptied, village, flag and scale kept.
        QVERIFY(w.imgname()->text().isEmpty());
        QCOMPARE(w.mdoho()->text(), QString("0"));
        QCOMPARE(w.address()->villageText(), QString("중앙리"));
        QCOMPARE(w.address()->san(), 1);
        QCOMPARE(w.mscale()->currentIndex(), 5);
    }

    void brokenScanIsReportedAndNotRegisteredAsPicture() {
        MessageRecorder rec(true);
        Twd_insert w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        const QString bad = tmp->filePath("bad.jpg");
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
        f.close();
        QVERIFY(!w.chooseScan(bad));
        QCOMPARE(rec.last(), QString("올바른 파일포맷이 아니거나 파일을 찾을 수 없습니다!"));
        QCOMPARE(w.imgname()->text(), QString("bad.jpg"));
    }

    // The main window offers the detailed and closed map registers to level 2, not the cadastral
    // map register: what is offered registers, the other refuses and leaves the scan alone.
    void levelTwoRegistersWhatTheMainWindowOffers_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("offered");
        QTest::newRow("closed map") << "pd" << true;
        QTest::newRow("detailed survey map") << "wd" << true;
        QTest::newRow("cadastral map") << "zi" << false;
    }
    void levelTwoRegistersWhatTheMainWindowOffers() {
        QFETCH(QString, kind);
        QFETCH(bool, offered);
        vztest::setUser(2, 9);
        MessageRecorder rec(true);
        std::unique_ptr<Tsheet_insert> w;
        if (kind == "pd") w = std::make_unique<Tpd_insert>();
        else if (kind == "wd") w = std::make_unique<Twd_insert>();
        else w = std::make_unique<Tzi_insert>();
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        const QString src = scan("b.bmp");
        QVERIFY(w->chooseScan(src));
        w->mdoho()->setFocus();
        w->mdoho()->selectAll();
        QTest::keyClicks(w->mdoho(), "7");
        rec.clear();
        const bool done = guardedCommand(w.get(), [&] { w->registerClick(); });
        const QString table = "c_" + kind + "file";
        QCOMPARE(vztest::scalar("SELECT COUNT(*) FROM " + table).toInt(), offered ? 1 : 0);
        QCOMPARE(QFile::exists(src), !offered);
        if (offered) {
            QVERIFY(done);
            QCOMPARE(rec.texts.last(), QString("등록이 완료되었습니다."));
        } else {
            QVERIFY(!done);
        }
    }
};

QTEST_MAIN(TestSheetInsert)
#include "tst_sheet_insert.moc"
