// The sheet registration window as the clerk uses it: the scan chosen through "도면선택" and its
// file dialog, the fields typed, "등록" pressed; the reset keeps the village and scale; a broken
// scan is reported; level 2 is refused.
#include "address/address_entry.h"
#include "address/number_fields.h"
#include "platform/message_box.h"
#include "sheets/sheet_insertu.h"
#include "shell/ini.h"
#include "output_checks.h"
#include "test_support.h"
#include "window_fixture.h"
#include "viewer/image_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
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

    // "도면선택" pressed and the scan's name typed into the file dialog; whether it was answered.
    bool chooseThroughTheDialog(Tsheet_insert& w, const QString& path) {
        bool answered = false;
        vztest::onNextModal([&](QWidget* dialog) { answered = vztest::typeFileName(dialog, path); });
        QTest::mouseClick(w.chooseButton(), Qt::LeftButton);
        w.ImgView()->waitForLoad();   // the scan opens off the window thread
        w.activateWindow();           // back from the dialog
        return answered && QTest::qWaitForWindowActive(&w);
    }

    // 중앙리 by its code typed into the district box, and Enter.
    void typeVillage(Tsheet_insert& w) {
        QLineEdit* d = w.address()->districtBox()->lineEdit();
        w.address()->districtBox()->setFocus();
        d->selectAll();
        QTest::keyClicks(d, "25021");
        QTest::keyClick(d, Qt::Key_Return);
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
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QPushButton* registerButton = vztest::shownButton(&w, "등록");
        QVERIFY(registerButton);
        QTest::mouseClick(registerButton, Qt::LeftButton);
        QCOMPARE(rec.last(), QString("도면을 선택하십시오!"));
        const QString src = scan("a.bmp");
        QVERIFY(chooseThroughTheDialog(w, src));
        QCOMPARE(w.ImgView()->imageSize(), QSize(500, 300));
        typeVillage(w);
        QCOMPARE(w.address()->villageText(), QString("중앙리"));
        QVERIFY(w.address()->sanRadio());   // "구분 :" is a pair of radio buttons
        QCOMPARE(w.address()->san(), 0);    // "토지" at start
        QTest::mouseClick(w.address()->sanRadio()->button(1), Qt::LeftButton);
        w.mdoho()->setFocus();
        w.mdoho()->selectAll();
        QTest::keyClicks(w.mdoho(), "12");
        QTest::keyClick(w.mdoho(), Qt::Key_Return);   // on to the scale list
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.mscale()));
        while (w.mscale()->currentIndex() < 5) QTest::keyClick(w.mscale(), Qt::Key_Down);
        w.remark()->setFocus();
        vztest::typeText(w.remark(), "메모");
        rec.clear();
        QTest::mouseClick(registerButton, Qt::LeftButton);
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
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString bad = tmp->filePath("bad.jpg");
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
        f.close();
        QVERIFY(chooseThroughTheDialog(w, bad));
        QCOMPARE(rec.last(), QString("올바른 파일포맷이 아니거나 파일을 찾을 수 없습니다!"));
        QCOMPARE(w.imgname()->text(), QString("bad.jpg"));
        QVERIFY(w.ImgView()->isEmpty());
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
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QString src = scan("b.bmp");
        QVERIFY(chooseThroughTheDialog(*w, src));
        w->mdoho()->setFocus();
        w->mdoho()->selectAll();
        QTest::keyClicks(w->mdoho(), "7");
        rec.clear();
        QTest::mouseClick(vztest::shownButton(w.get(), "등록"), Qt::LeftButton);
        const QString table = "c_" + kind + "file";
        QCOMPARE(vztest::scalar("SELECT COUNT(*) FROM " + table).toInt(), offered ? 1 : 0);
        QCOMPARE(QFile::exists(src), !offered);
        if (offered) {
            QCOMPARE(rec.texts.last(), QString("등록이 완료되었습니다."));
        } else {
            QVERIFY2(rec.kinds.contains(Msg::Kind::Error), qPrintable(rec.texts.join('|')));   // the rights refusal
        }
    }
};

QTEST_MAIN(TestSheetInsert)
#include "tst_sheet_insert.moc"
