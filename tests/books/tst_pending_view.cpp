// The book view windows offscreen: a parcel search (kp) and a registration-number search (bb)
// list the book, its pages and the matching pages, and a page click shows the page.
#include "books/bb_viewu.h"
#include "books/kp_viewu.h"
#include "pending_fixture.h"
#include "platform/message_box.h"
#include "shell/grid.h"
#include "shell/login_state.h"
#include "viewer/image_panel.h"
#include "viewer/scale_combo.h"
#include "address/address_entry.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QtTest>

class TestPendingView : public QObject {
    Q_OBJECT
private slots:
    void init() {
        vztest::openSqlite();
        vztest::setUser(1, 7);
        Login().idnscale = Login().ckscale = 9;   // 100%
    }

    void kpParcelSearchListsBookPagesAndMatchesThenShowsPage() {
        PendingFixture fx;
        PendingBookStore s(BookKind::Kp, fx.storeDir);
        const BookRegistered r = s.registerBook("12", "기준점 1권", fx.scans(4));
        const QStringList v = PendingFixture::firstVillage();
        for (int page : {2, 4}) s.classifyKpPage(r.xcode, page, r.names[page - 1], 1, v[2], 0, 12, 3);

        MessageRecorder msgs;
        Tkp_view w;
        w.resize(1200, 800);
        w.show();
        w.address()->setNumbers("12", "3");
        w.search();   // no village yet? the sample district's first village is selected on show
        QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.texts.join('|')));
        QCOMPARE(w.xgrid()->dataRowCount(), 1);
        QCOMPARE(w.bookCaption(), QString("검색된 대장 : 1건"));
        QCOMPARE(w.fgrid()->dataRowCount(), 4);   // one book: pages listed at once
        QCOMPARE(w.fgrid()->cell(2, 1), QString("자료없음"));
        QCOMPARE(w.ogrid()->dataRowCount(), 2);
        QCOMPARE(w.ogrid()->cell(1, 2), QString("4"));
        QVERIFY(w.ownPanel()->isVisible());       // two matches: the side panel stays out
        w.ogrid()->selectDataRow(2);
        w.ogridClick();
        QCOMPARE(w.fgrid()->selectedDataRow(), 4);
        w.fgridClick();
        w.ImgView()->waitForLoad();   // the scan opens off the window thread
        QCOMPARE(w.ImgView()->imageSize(), QSize(300, 200));
        w.grab().save(QDir::tempPath() + "/kp_view.png");

        // A search without results keeps the earlier results.
        w.address()->setNumbers("99", "0");
        w.search();
        QCOMPARE(msgs.last(), QString("검색한 대장이 존재하지 않습니다."));
        QCOMPARE(w.fgrid()->dataRowCount(), 4);
        // A reversed print range prints nothing.
        msgs.clear();
        w.rangeBox()->setChecked(true);
        w.psu1()->setText("3");
        w.psu2()->setText("1");
        w.printPages();
        QCOMPARE(msgs.last(), QString("잘못된 인쇄범위 지정입니다!"));
    }

    void bbNumberSearchAddsDashesAndShowsTheOneMatchingPage() {
        PendingFixture fx;
        PendingBookStore s(BookKind::Bb, fx.storeDir);
        const BookRegistered r = s.registerBook("3", "종중 1권", fx.scans(3));
        s.classifyBbPage(r.xcode, 2, r.names[1], 1, "김씨 종중", "1234-56789");

        MessageRecorder msgs;
        Tbb_view w;
        w.resize(1200, 800);
        w.show();
        w.search();
        QCOMPARE(msgs.last(), QString("검색할 등록명칭을 입력하십시오!"));
        w.bkckChange(1);
        QVERIFY(!w.f_bname()->isEnabled());
        w.f_bid()->setText("123456789");
        w.search();
        QCOMPARE(w.f_bid()->text(), QString("1234-56789"));
        QCOMPARE(w.xgrid()->dataRowCount(), 1);
        QCOMPARE(w.ogrid()->dataRowCount(), 1);
        QVERIFY(!w.ownPanel()->isVisible());
        QCOMPARE(w.fgrid()->selectedDataRow(), 2);
        QCOMPARE(w.fgrid()->cell(3, 2), QString("김씨 종중"));
        w.fgridClick();
        w.ImgView()->waitForLoad();   // the scan opens off the window thread
        QCOMPARE(w.ImgView()->imageSize(), QSize(300, 200));
        w.grab().save(QDir::tempPath() + "/bb_view.png");
    }

    void bbDrawingPageIsReadOffTheWindowThreadAndHalvedWhenWide() {
        PendingFixture fx;
        vztest::execSql("INSERT INTO c_bbkind (xcode, xname) VALUES (8, '기타도면')");
        QList<BookPageSource> pages = fx.scans(2);
        QImage wide(10002, 20, QImage::Format_RGB32);   // wider than 10000: shown halved
        wide.fill(Qt::white);
        QVERIFY(wide.save(pages[1].path, "JPEG"));
        PendingBookStore s(BookKind::Bb, fx.storeDir);
        const BookRegistered r = s.registerBook("3", "종중 2권", pages);
        s.classifyBbPage(r.xcode, 1, r.names[0], 8, "이씨 종중", "1234-56789");
        s.classifyBbPage(r.xcode, 2, r.names[1], 8, "이씨 종중", "1234-56789");

        MessageRecorder msgs;
        Tbb_view w;
        w.resize(1200, 800);
        w.show();
        w.f_bname()->setText("이씨");
        w.search();
        QCOMPARE(w.fgrid()->dataRowCount(), 2);
        QCOMPARE(w.fgrid()->cell(2, 2), QString("기타도면"));
        w.fgrid()->selectDataRow(2);
        w.fgridClick();
        QVERIFY(w.ImgView()->isLoading());   // the click came back before the drawing was read
        w.ImgView()->waitForLoad();
        QCOMPARE(w.ImgView()->imageSize(), QSize(5001, 10));
        QCOMPARE(w.scaleCombo()->currentText(), QString("100%"));
        w.fgrid()->selectDataRow(1);   // a narrow drawing stays as it is
        w.fgridClick();
        w.ImgView()->waitForLoad();
        QCOMPARE(w.ImgView()->imageSize(), QSize(300, 200));
        QVERIFY(msgs.texts.isEmpty());
    }

    void exportHiddenAndRefusedForLevelTwo() {
        PendingFixture fx;
        vztest::setUser(2, 9);
        MessageRecorder msgs;
        Tbb_view w;
        w.show();
        for (QPushButton* b : w.exportButtons()) QVERIFY(!b->isVisible());
        w.exportButtons().first()->click();
        QCOMPARE(msgs.last(), QString("사용 권한이 없는 기능입니다! 확인하십시오."));
    }
};

QTEST_MAIN(TestPendingView)
#include "tst_pending_view.moc"
