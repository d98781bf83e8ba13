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
#include "test_support.h"
#include "viewer/image_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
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

    // The two-syllable rule belongs to "성명 :" alone; the number field takes typed blanks as
    // zeros; a page shown after another keeps "수정출력" as the clerk left it.
    void applicantChoicesAndTheEditedSwitch_data() {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("number");    // typed into the masked number field
        QTest::addColumn<QString>("refusal");   // "" : the book is found
        QTest::newRow("name of one syllable") << 0 << "홍" << "" << "신청인명 검색은 최소 2글자 이상입니다!";
        QTest::newRow("name and number, one syllable") << 2 << "홍" << "650101" << "";
        QTest::newRow("number with a typed blank") << 1 << "" << "65 101" << "";
        QTest::newRow("number alone") << 1 << "" << "650101" << "";
    }
    void applicantChoicesAndTheEditedSwitch() {
        QFETCH(int, choice);
        QFETCH(QString, name);
        QFETCH(QString, number);
        QFETCH(QString, refusal);
        IdnFixture fx;
        const qint64 book = fx.registerBook(3);
        fx.enterApplication(book, 2, QStringLiteral("홍길동"), IdnParcel{QStringLiteral("25021"), 0, 12, 0, true});
        MessageRecorder msgs;
        Tidn_view w;
        w.resize(1200, 800);
        w.show();
        QTabWidget* tabs = w.searchTabs();
        tabs->setCurrentIndex(2);
        w.applicantChoice()->setCurrentIndex(choice);
        vztest::typeText(w.nameField(), name);
        if (!number.isEmpty()) {
            w.regField()->setFocus();
            w.regField()->setCursorPosition(0);
            QTest::keyClicks(w.regField(), number);
            QCOMPARE(w.regField()->text(), QString(number).replace(' ', '0'));
        }
        QPushButton* search = nullptr;
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->text() == "검색") search = b;
        QVERIFY(search);
        msgs.clear();
        QTest::mouseClick(search, Qt::LeftButton);
        if (!refusal.isEmpty()) {
            QCOMPARE(msgs.texts, QStringList{refusal});
            QCOMPARE(w.xgrid()->dataRowCount(), 0);
            return;
        }
        QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.texts.join(" | ")));
        QCOMPARE(w.xgrid()->dataRowCount(), 1);
        QCOMPARE(w.ygrid()->dataRowCount(), 3);
        QCheckBox* edited = nullptr;
        for (QCheckBox* b : w.findChildren<QCheckBox*>())
            if (b->text() == "수정출력") edited = b;
        QVERIFY(edited);
        w.ygrid()->selectDataRow(1);
        w.ygridClick();
        edited->setChecked(true);
        w.ygrid()->selectDataRow(2);
        w.ygridClick();
        QVERIFY(!w.ImgView()->isEmpty());
        QVERIFY(edited->isChecked());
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
};

QTEST_MAIN(TestIdnView)
#include "tst_idn_view.moc"
