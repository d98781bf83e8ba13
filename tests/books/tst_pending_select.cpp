// The book edit windows offscreen: a pending code calls up the book, the first waiting page is
// current, "입력/수정" classifies it and moves on, "삭제" withdraws the whole book.
#include "address/address_entry.h"
#include "books/bb_selectu.h"
#include "books/kp_selectu.h"
#include "pending_fixture.h"
#include "platform/message_box.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "viewer/image_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <QLineEdit>
#include <QTabWidget>
#include <QFileInfo>
#include <QtTest>

// Each slot runs once for every global data row that VZ_BACKENDS adds; init opens that backend and
// logs in before each slot, and cleanup closes it again.
class TestPendingSelect : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        vztest::setUser(1, 7);
        // Set in init, before any window of the slot is built, so each window starts from this
        // value.
        Login().idnscale = 9;
    }
    void cleanup() { vztest::closeBackend(); }

    // The book has three pages and only page 1 is classified, so page 2 is the first waiting page
    // the window should select.
    void kpPendingBookClassifiedPageByPageThenWithdrawn() {
        PendingFixture fx;
        // The second folder is the restore folder; withdrawing the book moves the page files
        // there, which is why three files are counted in it at the end.
        PendingBookStore s(BookKind::Kp, fx.storeDir, fx.reDir);
        const BookRegistered r = s.registerBook("12", "기준점", fx.scans(3));
        // Page 1 is classified with the empty zipcode "00000", so the list still shows it as
        // "미등록", while it no longer counts as waiting.
        s.classifyKpPage(r.xcode, 1, r.names[0], 1, "00000", 0, 0, 0);

        MessageRecorder msgs;
        Tkp_select w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.resize(1200, 800);
        w.show();
        // The pending code is already current when the window is shown, so the search that follows
        // needs no typed code.
        QCOMPARE(w.f_regcode()->currentText(), QString::number(r.xcode));
        w.search();
        // The search fills xgrid, and the xgrid click loads that book's pages into fgrid; without
        // it fgrid would be empty.
        w.xgridClick();
        QCOMPARE(w.fgrid()->dataRowCount(), 3);
        QCOMPARE(w.fgrid()->selectedDataRow(), 2);            // the first waiting page
        // cell takes the column first, then the row: column 4 of row 1 is the parcel column, and
        // it reads "미등록" for page 1.
        QCOMPARE(w.fgrid()->cell(4, 1), QString("미등록"));
        w.fgridClick();
        QVERIFY(!w.ImgView()->isEmpty());
        // Kind index 1 is expected to be stored as bkind 2, and lot 12-3 as juso1 12.
        w.chooseKind(1);
        w.address()->setNumbers("12", "3");
        w.enterPage();
        QVERIFY2(msgs.texts.contains("선택한 서류를 입력/수정하겠습니까?"), qPrintable(msgs.texts.join('|')));
        QCOMPARE(w.fgrid()->cell(3, 2), QString("v"));
        // Entering a page marks its row with "v" in column 3 and moves the selection one row on,
        // here from row 2 to row 3. The picture follows that selection and loads off the window
        // thread, so the check polls until page 3's file is the one shown.
        QCOMPARE(w.fgrid()->selectedDataRow(), 3);
        // The page of the selected row is the one shown, not the page just entered.
        QTRY_COMPARE(QFileInfo(w.ImgView()->filePath()).fileName(), r.names[2]);
        const BookPage p = s.pages(r.xcode)[1];
        QCOMPARE(p.bkind, 2);
        QCOMPARE(p.juso1, 12);
        // The stored zipcode must equal what C8_Lib::GetZipCode returns for the district and
        // village the address entry shows.
        QCOMPARE(p.zipcode, C8_Lib::GetZipCode(w.address()->districtText(), w.address()->villageText()));
        vztest::saveShot(&w, "kp_select");

        // Main lot 0 stores no parcel.
        w.fgridClick();
        // Row 3 is entered with its parcel cleared, so the page gets "00000" and its list cell
        // keeps "미등록", the same as page 1.
        w.clearParcel();
        w.enterPage();
        QCOMPARE(s.pages(r.xcode)[2].zipcode, QString("00000"));
        QCOMPARE(w.fgrid()->cell(4, 3), QString("미등록"));

        msgs.clear();
        // After the confirmation, the book's page rows leave c_kpfile and all three files go to
        // the restore folder. The refreshed search then finds no book and reports it.
        w.withdrawBook();
        QCOMPARE(msgs.texts.first(), QString("선택한 기준점표석대장 한 권을 복구하겠습니까?"));
        QCOMPARE(vztest::scalar("SELECT COUNT(*) FROM c_kpfile").toInt(), 0);
        QCOMPARE(QDir(fx.reDir).entryList(QDir::Files).size(), 3);
        QCOMPARE(msgs.last(), QString("검색한 대장이 존재하지 않습니다."));
    }

    // Registered as a clan book, so the page fields are a name and a registration number, not a
    // parcel.
    void bbNumberStoredWithoutDashesAndFieldsClearedPerPage() {
        PendingFixture fx;
        PendingBookStore s(BookKind::Bb, fx.storeDir, fx.reDir);
        const BookRegistered r = s.registerBook("3", "종중", fx.scans(2));
        MessageRecorder msgs;
        Tbb_select w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        w.search();
        w.xgridClick();
        w.fgridClick();
        w.chooseKind(1);
        w.f_bname()->setText("김씨 종중");
        w.f_bid()->setText("1234-56789");
        w.enterPage();
        // Typed as "1234-56789", stored and listed as "123456789".
        QCOMPARE(s.pages(r.xcode)[0].bid, QString("123456789"));
        QCOMPARE(w.fgrid()->cell(4, 1), QString("123456789"));
        // As in the control-point window, entering row 1 moves the selection to row 2.
        QCOMPARE(w.fgrid()->selectedDataRow(), 2);
        w.fgridClick();
        QVERIFY(w.f_bname()->text().isEmpty());   // not carried over from the previous page
        vztest::saveShot(&w, "bb_select");
    }

    // The edit windows classify pages and neither add, delete nor re-save single pages: the page
    // buttons stand disabled, and a press on "서류선택" opens no file dialog, also when the
    // kind's picture-dialog switch is on; the page shown stays.
    void pageButtonsStayDisabled_data() {
        // The kind travels as an int and is cast back to BookKind in the test.
        QTest::addColumn<int>("kind");
        QTest::newRow("kp") << int(BookKind::Kp);
        QTest::newRow("bb") << int(BookKind::Bb);
    }
    void pageButtonsStayDisabled() {
        QFETCH(int, kind);
        const BookKind k = BookKind(kind);
        PendingFixture fx;
        PendingBookStore s(k, fx.storeDir, fx.reDir);
        const BookRegistered r = s.registerBook("5", "한 권", fx.scans(2));
        // Written before the window is created, so the switch is already on whenever the window
        // reads it.
        Ini().writeString(k == BookKind::Kp ? "kp" : "bb", "view", "1");
        MessageRecorder msgs;
        // The unique_ptr is the only owner; with WA_DeleteOnClose off, a close cannot delete the
        // window underneath it. Both window classes derive from TBookSelect, which the static_cast
        // relies on.
        std::unique_ptr<QWidget> win(k == BookKind::Kp ? static_cast<QWidget*>(new Tkp_select) : new Tbb_select);
        win->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* w = static_cast<TBookSelect*>(win.get());
        w->resize(1200, 800);
        w->show();
        w->search();
        w->xgridClick();
        w->fgridClick();
        w->ImgView()->waitForLoad();
        // Remembered so that the picture can be compared again after every button has been
        // pressed.
        const QString shown = w->ImgView()->filePath();
        QVERIFY(!shown.isEmpty());
        for (const QString& caption : {QStringLiteral("서류삭제"), QStringLiteral("서류선택"), QStringLiteral("추가"),
                                      QStringLiteral("저장"), QStringLiteral("90도 회전"), QStringLiteral("180도 회전")}) {
            QPushButton* b = nullptr;
            for (QPushButton* p : w->findChildren<QPushButton*>())
                if (p->text() == caption) b = p;
            QVERIFY2(b, qPrintable(caption));
            QVERIFY2(!b->isEnabled(), qPrintable(caption + QStringLiteral(" is enabled")));
            // isVisible is false for a widget on a tab that is not current, so the tab holding the
            // button is made current before the check and the click.
            for (QTabWidget* tabs : w->findChildren<QTabWidget*>())   // the page that holds it shown
                for (int i = 0; i < tabs->count(); ++i)
                    if (tabs->widget(i)->isAncestorOf(b)) tabs->setCurrentIndex(i);
            QVERIFY2(b->isVisible(), qPrintable(caption));
            bool dialog = false;
            // The zero timer is queued before the click. If the click runs a modal dialog, its own
            // event loop fires the timer, which records the dialog and closes it so the test does
            // not hang. Otherwise the processEvents call fires it and it finds no dialog.
            QTimer::singleShot(0, [&] {
                if (QWidget* m = QApplication::activeModalWidget()) {
                    dialog = true;
                    m->close();
                }
            });
            QTest::mouseClick(b, Qt::LeftButton);
            QApplication::processEvents();
            QVERIFY2(!dialog, qPrintable(caption + QStringLiteral(" opened a dialog")));
        }
        QCOMPARE(w->ImgView()->filePath(), shown);
        // Still two pages: none of the clicks added or removed a page.
        QCOMPARE(s.pages(r.xcode).size(), 2);
        QVERIFY(msgs.texts.isEmpty());
    }

    // The page's kind is chosen, not typed: Enter goes to "입력/수정" (control-point books) or to
    // "등록명칭 :" (clan books); the page "이미지 수정" shows its two panels disabled.
    void kindListTakesNoTypingAndEnterMovesOn_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("control-point book") << int(BookKind::Kp);
        QTest::newRow("clan book") << int(BookKind::Bb);
    }
    void kindListTakesNoTypingAndEnterMovesOn() {
        QFETCH(int, kind);
        PendingFixture fx;
        PendingBookStore s(BookKind(kind), fx.storeDir, fx.reDir);
        s.registerBook("5", "대장", fx.scans(2));
        // Unlike the recorders in the other slots, this one is built with true.
        MessageRecorder msgs(true);
        std::unique_ptr<TBookSelect> w;
        if (BookKind(kind) == BookKind::Kp) w = std::make_unique<Tkp_select>();
        else w = std::make_unique<Tbb_select>();
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->resize(1200, 800);
        w->show();
        w->activateWindow();
        // focusWidget is only meaningful in the active window, so the keys and the Return checks
        // below wait until the window is active.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->search();
        w->xgridClick();
        w->fgridClick();
        QComboBox* kinds = w->f_bkind();
        QVERIFY(kinds->count() >= 2);
        kinds->setFocus();
        // Typed letters and a digit must leave the chosen kind where it was; the index before
        // typing is the reference.
        const int before = kinds->currentIndex();
        QTest::keyClicks(kinds, "zq1");
        QCOMPARE(kinds->currentIndex(), before);
        QTest::keyClick(kinds, Qt::Key_Return);
        if (BookKind(kind) == BookKind::Kp) {
            auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
            QVERIFY(focused);
            QCOMPARE(focused->text(), QString("입력/수정"));
        } else {
            QCOMPARE(QApplication::focusWidget(), w->f_bname());
        }
        QTabWidget* tabs = nullptr;
        for (QTabWidget* t : w->findChildren<QTabWidget*>())
            for (int i = 0; i < t->count(); ++i)
                if (t->tabText(i) == QString("이미지 수정")) tabs = t;
        QVERIFY(tabs);
        QWidget* image = tabs->widget(tabs->count() - 1);
        QStringList panels;
        for (QGroupBox* g : image->findChildren<QGroupBox*>()) panels << g->title();
        // An exact list, so both the two titles and their order are checked.
        QCOMPARE(panels, QStringList({"이미지 회전", "이미지 저장"}));
        // Every button on the image page, not just those in the two group boxes, must be disabled.
        for (QPushButton* b : image->findChildren<QPushButton*>()) QVERIFY(!b->isEnabled());
        QVERIFY(msgs.texts.isEmpty());
    }
};

QTEST_MAIN(TestPendingSelect)
#include "tst_pending_select.moc"
