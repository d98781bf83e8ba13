// The resolution-book registration window: a folder's scans become the page list (only exact
// .jpg/.tif/.bmp endings), a removed row renumbers the rest, and "등록" moves every scan into the
// book store as a waiting page.
#include "books/idn_insertu.h"
#include "idn_fixture.h"

#include "address/entry_fields.h"
#include "address/number_fields.h"
#include "platform/message_box.h"
#include "shell/grid.h"
#include "test_support.h"
#include "viewer/image_panel.h"

#include <QListWidget>
#include <QPushButton>
#include <QtTest>

class TestIdnInsert : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        vztest::makeHome();
        vztest::setUser(1, 7);
    }

    void folderBecomesAWaitingBook() {
        IdnFixture fx;
        fx.makeScans(3);
        QFile::copy(fx.scanDir + "/scan003.jpg", fx.scanDir + "/odd.Jpg");
        QFile::copy(fx.scanDir + "/scan002.jpg", fx.scanDir + "/page.TIF");
        MessageRecorder msgs;
        Tidn_insert w;
        w.resize(1200, 800);
        w.show();
        w.setFolder(fx.scanDir);
        QCOMPARE(w.fileList()->count(), 5);   // odd.Jpg is listed ...
        QCOMPARE(w.fileList()->item(0)->text(), QStringLiteral("odd.Jpg"));
        w.fileList()->setCurrentRow(0);
        w.FileListClick();                     // odd.Jpg shows nothing
        QCOMPARE(w.imgname()->text(), QString());
        QVERIFY(w.ImgView()->isEmpty());
        w.fileList()->setCurrentRow(1);
        w.FileListClick();
        QCOMPARE(w.imgname()->text(), QStringLiteral("page.TIF"));
        QVERIFY(!w.ImgView()->isEmpty());
        w.suiButton2Click();
        QCOMPARE(w.xgrid()->dataRowCount(), 4);   // ... but is no page
        w.suiButton2Click();
        QCOMPARE(msgs.last(), QStringLiteral("등록이 이미 준비중입니다! 신규로 시작하십시오."));
        w.xgrid()->selectDataRow(2);
        w.suiButton3Click();
        QCOMPARE(w.xgrid()->dataRowCount(), 3);
        QCOMPARE(w.xgrid()->cell(1, 3), QStringLiteral("3"));
        QCOMPARE(w.xgrid()->cell(0, 3), QStringLiteral("3"));
        w.xgridClick();
        w.suiButton1Click();
        QCOMPARE(msgs.last(), QStringLiteral("필수 정보를 입력한 후 등록하십시오!"));
        // The classification number and the title hold as many bytes as their columns.
        for (const auto& [field, bytes] : {std::pair{w.f_kname(), 50}, std::pair{w.f_bname(), 200}}) {
            auto* limited = dynamic_cast<ByteLimitedEdit*>(field);
            QVERIFY(limited);
            QCOMPARE(limited->bytes(), bytes);
        }
        w.f_bname()->setText(QStringLiteral("이동결의서 제1권"));
        w.grab().save(QDir::tempPath() + QStringLiteral("/idn_insert.png"));
        w.suiButton1Click();
        QVERIFY2(msgs.last().startsWith(QStringLiteral("한권의 등록(대기)이 완료되었습니다.")), qPrintable(msgs.texts.join('|')));
        QCOMPARE(vztest::scalar("select count(*) from c_idnfile where xkind = 0").toInt(), 3);
        QCOMPARE(w.xgrid()->dataRowCount(), 0);
        QCOMPARE(w.fileList()->count(), 2);   // the moved scans are gone from the folder
        QVERIFY(w.addButton()->isEnabled());
    }
};

QTEST_MAIN(TestIdnInsert)
#include "tst_idn_insert.moc"
