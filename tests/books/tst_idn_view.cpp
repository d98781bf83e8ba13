// The resolution-book view window: applicant and parcel searches open the book, list its pages
// and the pages that carry what was searched, a page click shows the scan; level 2 loses the
// export buttons and their commands.
#include "books/idn_viewu.h"
#include "idn_fixture.h"

#include "address/address_entry.h"
#include "platform/message_box.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"
#include "shell/login_state.h"
#include "output_checks.h"
#include "shell/report_page.h"
#include "test_support.h"
#include "viewer/image_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QApplication>
#include <QtTest>

class TestIdnView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        vztest::makeHome();
        vztest::setUser(1, 7);
    }

    void applicantSearchOpensTheBookAndShowsAPage() {
        IdnFixture fx;
        const qint64 book = fx.registerBook(7);
        fx.enterApplication(book, 2, QStringLiteral("홍길동"), IdnParcel{QStringLiteral("25021"), 0, 12, 0, true});
        fx.enterApplication(book, 7, QStringLiteral("홍길동"), IdnParcel{QStringLiteral("25021"), 0, 12, 0, true});
        MessageRecorder msgs;
        Tidn_view w;
        w.resize(1200, 800);
        w.show();
        w.searchTabs()->setCurrentIndex(2);
        w.nameField()->setText(QStringLiteral("홍"));   // one syllable: refused
        w.suiButton1Click();
        QCOMPARE(msgs.last(), QStringLiteral("신청인명 검색은 최소 2글자 이상입니다!"));
        w.nameField()->setText(QStringLiteral("길동"));
        w.suiButton1Click();
        QCOMPARE(w.xgrid()->dataRowCount(), 1);
        QCOMPARE(w.xgrid()->cell(2, 1), QStringLiteral("홍길동"));
        QCOMPARE(w.ygrid()->dataRowCount(), 7);   // opened at once
        QCOMPARE(w.ygrid()->cell(2, 2), QStringLiteral("신청서"));
        QCOMPARE(w.zgrid()->dataRowCount(), 2);
        QCOMPARE(w.zgrid()->cell(1, 2), QStringLiteral("7"));
        w.zgrid()->selectDataRow(2);
        w.zgridClick();
        QCOMPARE(w.ygrid()->selectedDataRow(), 7);
        QVERIFY(w.ImgView()->isEmpty());   // selected, not shown
        w.ygridClick();
        QVERIFY(!w.ImgView()->isEmpty());
        QCOMPARE(w.ImgView()->image().width(), 67);
        w.grab().save(QDir::tempPath() + QStringLiteral("/idn_view.png"));

        // Parcel search after the movement finds the book once.
        w.searchTabs()->setCurrentIndex(1);
        w.afterChoice()->setChecked(true);
        w.address()->setDistrictText(C8_Lib::GetRidongName(QStringLiteral("25021"), 1));
        w.address()->xjuso1Select();
        w.address()->setVillageText(QStringLiteral("중앙리"));
        w.address()->setNumbers(QStringLiteral("12"), QString());
        const int before = msgs.texts.size();
        w.suiButton1Click();
        QCOMPARE(msgs.texts.size(), before);
        QCOMPARE(w.xgrid()->dataRowCount(), 1);
        QCOMPARE(w.zgrid()->dataRowCount(), 2);
    }

    void levelTwoHasNoExportCommands() {
        vztest::setUser(2, 9);
        Tidn_view w;
        w.show();
        for (QPushButton* b : w.managerButtons()) QVERIFY(!b->isVisible());
        MessageRecorder msgs;
        w.managerButtons().first()->click();
        QCOMPARE(msgs.last(), QStringLiteral("사용 권한이 없는 기능입니다! 확인하십시오."));
    }

    // "출력" of the resolution book goes through the preview (the clerk prints from there), one
    // preview per page of a range; a range past the last page ends with the error box; the 한글
    // buttons ask and write nothing.
    void printsThroughThePreviewAndStopsPastTheLastPage() {
        IdnFixture fx;
        const qint64 book = fx.registerBook(3);
        fx.enterApplication(book, 1, QStringLiteral("홍길동"), IdnParcel{QStringLiteral("25021"), 0, 12, 0, true});
        QStringList previewed;
        ReportPage::setPreviewHook([&](const ReportPage& page, QPrinter&) {
            previewed << QString::number(page.item("QRImage1").picture.width());
        });
        MessageRecorder msgs(true);
        Tidn_view w;
        w.resize(1200, 800);
        w.show();
        w.searchTabs()->setCurrentIndex(2);
        w.nameField()->setText(QStringLiteral("홍길동"));
        QTest::mouseClick(vztest::buttonOf(&w, "검색"), Qt::LeftButton);
        QCOMPARE(w.ygrid()->dataRowCount(), 3);
        w.ygrid()->selectDataRow(1);
        w.ygridClick();
        QPushButton* print = vztest::buttonOf(&w, "출력");
        QTest::mouseClick(print, Qt::LeftButton);
        QCOMPARE(previewed.size(), 1);
        // Range 2 .. 4 of a three-page book.
        w.rangeBox()->setChecked(true);
        QCOMPARE(w.psu1()->text(), QString("0"));
        w.psu1()->setFocus();
        w.psu1()->selectAll();
        QTest::keyClicks(w.psu1(), "2");
        QTest::keyClick(w.psu1(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.psu2()));
        w.psu2()->selectAll();
        QTest::keyClicks(w.psu2(), "4a");
        QCOMPARE(w.psu2()->text(), QString("4"));
        QTest::keyClick(w.psu2(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(print));
        msgs.clear();
        QTest::mouseClick(print, Qt::LeftButton);
        QCOMPARE(previewed.size(), 3);
        QCOMPARE(msgs.texts, QStringList{"인쇄범위의 4번 서류가 없습니다! 인쇄범위를 확인하십시오."});
        QCOMPARE(w.ygrid()->selectedDataRow(), 1);
        msgs.clear();
        QTest::mouseClick(vztest::buttonOf(&w, "한글로 저장"), Qt::LeftButton);
        QVERIFY(msgs.texts.isEmpty());
        QTest::mouseClick(vztest::buttonOf(&w, "화면 캡쳐 한글로 저장"), Qt::LeftButton);
        QCOMPARE(msgs.texts, QStringList{"캡쳐된 이미지를 한글 문서로 저장하겠습니까?"});
        ReportPage::setPreviewHook({});
    }
};

QTEST_MAIN(TestIdnView)
#include "tst_idn_view.moc"
