// The area-book registration window: choose a scan, list parcels (duplicates refused), the year
// check, and a registration that files the scan and writes the rows.
#include "bundles/mz_insertu.h"
#include "address/address_entry.h"
#include "address/number_fields.h"
#include "platform/message_box.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "test_support.h"
#include "viewer/image_panel.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

// Each test gets a new temporary directory, a store folder configured as the savedir, and a
// 640x480 BMP scan to register.
class TestMzInsert : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> tmp;
    QString storeDir, scan;

    // Fills the address in the order a user would: district, then the village list refresh, then
    // the village, a non-san lot, the numbers and the land category index.
    void enter(Tmz_insert& w, const QString& main, const QString& sub, int zimok = 0) {
        w.address()->districtBox()->setCurrentText("벨모르읍");
        w.address()->xjuso1Select();
        w.address()->setVillageText("중앙리");
        w.address()->setSan(0);
        w.address()->setNumbers(main, sub);
        w.zimok()->setCurrentIndex(zimok);
    }

private Q_SLOTS:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        vztest::setUser(1, 12);
        vztest::makeHome();
        tmp = std::make_unique<QTemporaryDir>();
        storeDir = tmp->filePath("store");
        QDir().mkpath(storeDir);
        // Pointing savedir at the temporary store lets the test find the filed scan on disk
        // afterwards.
        Ini().writeString("mz", "savedir", storeDir);
        QImage img(640, 480, QImage::Format_RGB32);
        img.fill(Qt::yellow);
        scan = tmp->filePath("sheet.bmp");
        img.save(scan, "BMP");
    }
    void cleanup() { vztest::closeBackend(); }

    void registersTheSheetWithItsListedParcels() {
        MessageRecorder rec(true);
        Tmz_insert w;
        w.resize(1400, 900);
        w.show();
        // Adding a parcel before any scan is chosen is refused with a message.
        w.suiButton4Click();
        QCOMPARE(rec.last(), QString("도면을 선택하십시오!"));
        QVERIFY(w.chooseScan(scan));
        w.ImgView()->waitForLoad();   // the scan opens off the window thread
        QCOMPARE(w.ImgView()->imageSize(), QSize(640, 480));
        enter(w, "12", "");
        w.suiButton4Click();
        QCOMPARE(w.jusogrid()->dataRowCount(), 1);
        // An empty sub number is listed as 0. Column 7 holds the place code 25021 that follows
        // from the district and village chosen in enter.
        QCOMPARE(w.jusogrid()->cell(5, 1), QString("0"));
        QCOMPARE(w.jusogrid()->cell(7, 1), QString("25021"));
        enter(w, "12", "0", 1);   // same lot, other land category: another row
        w.suiButton4Click();
        // The same lot with the same category a second time is refused, so the list keeps two
        // rows.
        enter(w, "12", "0", 1);
        w.suiButton4Click();
        QCOMPARE(rec.last(), QString("이미 추가된 지번입니다! 확인하십시오."));
        QCOMPARE(w.jusogrid()->dataRowCount(), 2);
        // A new scan cannot be chosen while parcels are listed.
        QVERIFY(!w.chooseScan(scan));
        QCOMPARE(rec.last(), QString("이미 등록 중입니다! 신규 버튼을 누르고 이미지를 선택하십시오."));

        w.mdate()->setText(QString::number(QDate::currentDate().year() + 1));   // next year
        w.suiButton1Click();
        // A year later than the current one is rejected before anything is written, so c_mzfile
        // stays empty.
        QCOMPARE(rec.last(), QString("도면 연도의 형식이 잘못 입력되었습니다! 확인하십시오."));
        QCOMPARE(vztest::scalar("SELECT COUNT(*) FROM c_mzfile").toInt(), 0);
        w.mdate()->setText("2009");
        w.mdoho()->setText("5");
        w.mscale()->setCurrentIndex(3);
        w.remark()->setPlainText("비고");
        vztest::saveShot(&w, "mz_insert");
        // Registration first asks for confirmation and then reports completion, so the last two
        // recorded texts are the question and the answer.
        w.suiButton1Click();
        QCOMPARE(rec.texts.mid(rec.texts.size() - 2),
                 (QStringList{"입력한 면적측정부를 등록합니다. 등록하겠습니까?", "등록이 완료되었습니다."}));
        QCOMPARE(vztest::scalar("SELECT COUNT(*) FROM c_mzfile WHERE xdate = '2009' AND xscale = 3 AND doho = '5'").toInt(), 1);
        QCOMPARE(vztest::scalar("SELECT COUNT(*) FROM c_mzjuso").toInt(), 2);
        const QString fpath = vztest::scalar("SELECT fpath FROM c_mzfile").toString();
        const QString fname = vztest::scalar("SELECT fname FROM c_mzfile").toString();
        // The stored path joins place code and year with backslashes, while the file itself sits
        // under the matching slash-separated folders. The file name ends in .jpg even though the
        // chosen scan was a BMP.
        QCOMPARE(fpath, QString("25021\\2009\\"));
        QVERIFY(fname.endsWith(".jpg"));
        QVERIFY(QFile::exists(storeDir + "/25021/2009/" + fname));
        // The chosen scan is removed from its original place once it has been filed.
        QVERIFY(!QFile::exists(scan));
        // The window is ready for the next sheet.
        QVERIFY(w.ImgView()->isEmpty());
        QCOMPARE(w.jusogrid()->dataRowCount(), 0);
        QVERIFY(w.pathname()->text().isEmpty());
    }

    void cancellingTheQuestionWritesNothing() {
        // With false, the recorder declines questions. The chosen scan must therefore stay where
        // it is and no sheet row may appear.
        MessageRecorder rec(false);
        Tmz_insert w;
        w.show();
        QVERIFY(w.chooseScan(scan));
        w.suiButton1Click();
        QCOMPARE(vztest::scalar("SELECT COUNT(*) FROM c_mzfile").toInt(), 0);
        QVERIFY(QFile::exists(scan));
    }
};

QTEST_MAIN(TestMzInsert)
#include "tst_mz_insert.moc"
