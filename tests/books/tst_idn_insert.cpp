// The resolution-book registration window as the clerk uses it: a folder's scans become the page
// list (only exact .jpg/.tif/.bmp endings), a removed row renumbers the rest, and "등록" moves
// every scan into the book store as a waiting page.
#include "books/idn_insertu.h"
#include "idn_fixture.h"

#include "address/entry_fields.h"
#include "address/number_fields.h"
#include "platform/message_box.h"
#include "shell/grid.h"
#include "test_support.h"
#include "window_fixture.h"
#include "viewer/image_panel.h"

#include <QApplication>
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

    // The window opens at the remembered scan folder ([idn] opendir); the clerk clicks the files
    // and pages, presses "추가", "취소" and "등록" and types the book's fields.
    void folderBecomesAWaitingBook() {
        IdnFixture fx;
        fx.makeScans(3);
        QFile::copy(fx.scanDir + "/scan003.jpg", fx.scanDir + "/odd.Jpg");
        QFile::copy(fx.scanDir + "/scan002.jpg", fx.scanDir + "/page.TIF");
        MessageRecorder msgs;
        Tidn_insert w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.resize(1200, 800);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto clickFile = [&](int row) {
            QListWidget* files = w.fileList();
            QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(files->item(row)).center());
            w.ImgView()->waitForLoad();
        };
        QPushButton* cancel = vztest::shownButton(&w, QStringLiteral("취소"));
        QPushButton* registerButton = vztest::shownButton(&w, QStringLiteral("등록"));
        QVERIFY(cancel && registerButton);
        QCOMPARE(w.pathname()->text(), fx.scanDir + '/');
        QCOMPARE(w.fileList()->count(), 5);   // odd.Jpg is listed ...
        QCOMPARE(w.fileList()->item(0)->text(), QStringLiteral("odd.Jpg"));
        clickFile(0);                          // odd.Jpg shows nothing
        QCOMPARE(w.imgname()->text(), QString());
        QVERIFY(w.ImgView()->isEmpty());
        clickFile(1);
        QCOMPARE(w.imgname()->text(), QStringLiteral("page.TIF"));
        QVERIFY(!w.ImgView()->isEmpty());
        QTest::mouseClick(w.addButton(), Qt::LeftButton);
        QCOMPARE(w.xgrid()->dataRowCount(), 4);   // ... but is no page
        QVERIFY(!w.addButton()->isEnabled());   // one book at a time
        vztest::clickRow(w.xgrid(), 2);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(w.xgrid()->dataRowCount(), 3);
        QCOMPARE(w.xgrid()->cell(1, 3), QStringLiteral("3"));
        QCOMPARE(w.xgrid()->cell(0, 3), QStringLiteral("3"));
        vztest::clickRow(w.xgrid(), 3);
        w.ImgView()->waitForLoad();
        QVERIFY(!w.ImgView()->isEmpty());
        QTest::mouseClick(registerButton, Qt::LeftButton);
        QCOMPARE(msgs.last(), QStringLiteral("필수 정보를 입력한 후 등록하십시오!"));
        // The classification number and the title hold as many bytes as their columns.
        for (const auto& [field, bytes] : {std::pair{w.f_kname(), 50}, std::pair{w.f_bname(), 200}}) {
            auto* limited = dynamic_cast<ByteLimitedEdit*>(field);
            QVERIFY(limited);
            QCOMPARE(limited->bytes(), bytes);
        }
        // The title typed and Enter: on to "등록", and Enter there registers.
        w.f_bname()->setFocus();
        vztest::typeText(w.f_bname(), QStringLiteral("이동결의서 제1권"));
        QTest::keyClick(w.f_bname(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(registerButton));
        QTest::keyClick(registerButton, Qt::Key_Return);
        QVERIFY2(msgs.last().startsWith(QStringLiteral("한권의 등록(대기)이 완료되었습니다.")), qPrintable(msgs.texts.join('|')));
        QCOMPARE(vztest::scalar("select count(*) from c_idnfile where xkind = 0").toInt(), 3);
        QCOMPARE(w.xgrid()->dataRowCount(), 0);
        QCOMPARE(w.fileList()->count(), 2);   // the moved scans are gone from the folder
        QVERIFY(w.addButton()->isEnabled());
    }
};

QTEST_MAIN(TestIdnInsert)
#include "tst_idn_insert.moc"
