// The colour card register and edit windows offscreen: add pages with their automatic back
// side and register the list; search, change the side and withdraw a page.
#include "address/address_entry.h"
#include "cards/card_category.h"
#include "cards/card_factories.h"
#include "cards/card_insert2u.h"
#include "cards/card_select2u.h"
#include "platform/message_box.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "test_support.h"
#include "viewer/image_panel.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <memory>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

// Each test runs once per backend row from initTestCase_data, and init gives it a fresh home,
// settings and three scans, so no test depends on another's files or rows.
class TestCardWindows : public QObject {
    Q_OBJECT
    QString home, scans, store, restore;

    // Writes a solid 240x320 JPEG into the scans folder; a failed save fails the test through
    // QVERIFY, which returns from this helper only.
    void scan(const QString& name, QColor c) {
        QImage img(240, 320, QImage::Format_RGB32);
        img.fill(c);
        QVERIFY(img.save(scans + '/' + name, "JPG"));
    }
    // Counts every row of c_cardfile2, with no filter, so it measures what the whole test has
    // registered or withdrawn.
    int rows() { return vztest::scalar("SELECT COUNT(*) FROM c_cardfile2").toInt(); }
    // Both parcel entries of the edit window on 벨모르읍 중앙리.
    static void chooseVillage(Tcard_select2* win) {
        // Both the search entry and the edit entry take the same three steps in the same order:
        // district text, xjuso1Select, then village text.
        for (AddressEntry* a : {win->search(), win->edit()}) {
            a->setDistrictText("벨모르읍");
            a->xjuso1Select();
            a->setVillageText("중앙리");
        }
    }

private Q_SLOTS:
    void initTestCase_data() { VZ_BACKENDS(); }
    // Runs before every test, so the backend, user, local code, settings and scan files are new
    // for each one.
    void init() {
        VZ_OPEN_BACKEND();
        vztest::seedCategories();
        home = vztest::makeHome();
        vztest::setUser(1, 5, "tester");
        // The stored file names the tests expect begin with these same digits.
        Login().localcode = "99930";
        scans = home + "/scans";
        store = home + "/store2";
        restore = home + "/restore2";
        // The folders exist before the settings below point the windows at them.
        for (const QString& d : {scans, store, restore}) QDir().mkpath(d);
        Ini().writeString("card2", "savedir", store);
        Ini().writeString("card2", "redir", restore);
        Ini().writeString("card2", "opendir", scans);
        // The register test relies on this: the back-side box starts checked, and the value still
        // reads "1" after the window closes.
        Ini().writeString("card2", "atck", "1");
        // Three scans, so the register window's file list starts with a count of 3.
        scan("p1.jpg", Qt::white);
        scan("p2.jpg", Qt::gray);
        scan("p3.jpg", Qt::yellow);
    }
    void cleanup() { vztest::closeBackend(); }

    void registerAddsFrontWithAutomaticBackThenRegistersAll() {
        QWidget* w = createCardWindow("card_insert2", nullptr);
        auto* win = qobject_cast<Tcard_insert2*>(w);
        QVERIFY(win);
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win));
        // Created before the first click so that rec.last() and rec.texts see every message the
        // window raises.
        MessageRecorder rec(true);
        QVERIFY(win->autoBack()->isChecked());
        QCOMPARE(win->fileList()->count(), 3);
        QVERIFY(!win->ImgView()->isEmpty());
        // Registering with nothing added yet is refused with a message instead of writing rows.
        win->RegisterClick();
        QCOMPARE(rec.last(), QString("서류를 추가한 후 등록하십시오!"));
        AddressEntry* a = win->address();
        a->setDistrictText("벨모르읍");
        a->xjuso1Select();
        a->setVillageText("중앙리");
        win->categories()->choose("토지대장", "카드", "집합건물");
        // The main number "007" is later shown as "7", and the empty sub number as "0", in the
        // grid's first row.
        a->setNumbers("007", "");
        // The first add is refused because the chosen category is 집합건물 and the building name is
        // still empty.
        win->AddClick();
        QCOMPARE(rec.last(), QString("집합건물 등록입니다! 건물명을 입력하십시오."));
        a->buildingEdit()->setText("가나빌딩");
        // Cleared so the next comparison proves the second add raised no message at all.
        rec.clear();
        win->AddClick();   // p1 front and p2 as its back; p3 is next
        QCOMPARE(rec.texts, QStringList());
        // One add gives two rows with the back-side box on: row 1 is p1 as front, and row 2 is p2
        // marked 뒷면 with gubun "3".
        QCOMPARE(win->yjusogrid()->dataRowCount(), 2);
        QCOMPARE(win->yjusogrid()->cell(Tcard_insert2::PMain, 1), QString("7"));
        QCOMPARE(win->yjusogrid()->cell(Tcard_insert2::PSub, 1), QString("0"));
        QCOMPARE(win->yjusogrid()->cell(Tcard_insert2::PSide, 2), QString("뒷면"));
        QCOMPARE(win->yjusogrid()->cell(Tcard_insert2::PGubun, 2), QString("3"));
        QCOMPARE(win->nameEdit()->text(), QString("p3.jpg"));
        QTest::qWait(20);
        vztest::saveShot(win, "card_insert2");
        // The last file: the question is answered Yes and the list is registered.
        win->AddClick();
        // The last add asks, confirms, registers and reports in that order, so the three pages
        // become three table rows.
        QCOMPARE(rec.texts.mid(0, 3), QStringList({"마지막 추가 파일입니다. 추가된 서류를 등록하겠습니까?",
                                                    "추가된 서류를 등록하겠습니까?", "등록이 완료되었습니다."}));
        QCOMPARE(rows(), 3);
        // A successful registration empties both the grid and the file list.
        QCOMPARE(win->yjusogrid()->dataRowCount(), 0);
        QCOMPARE(win->fileList()->count(), 0);
        QVERIFY(QFile::exists(store + "/25021/03/999302502101030007000001.jpg"));
        QVERIFY(QFile::exists(store + "/25021/03/999302502101030007000002.jpg"));
        w->close();
        QCOMPARE(Ini().readString("card2", "atck", ""), QString("1"));
    }

    // The building name of the register window and of the edit group stands behind "건물 :",
    // is limited in bytes as stored and carries its hint; the search's building filter has none.
    void buildingFieldsCarryTheirCaption() {
        // Created before the windows, so messages raised while they are built or shown are also
        // caught; the last check expects none.
        MessageRecorder rec(true);
        // The unique_ptrs delete both windows when the test ends.
        std::unique_ptr<QWidget> insert(createCardWindow("card_insert2", nullptr));
        std::unique_ptr<QWidget> select(createCardWindow("card_select2", nullptr));
        auto* in = qobject_cast<Tcard_insert2*>(insert.get());
        auto* sel = qobject_cast<Tcard_select2*>(select.get());
        QVERIFY(in && sel);
        // Among the labels that end at or left of the building edit's left edge, picks the one
        // ending furthest right; it returns an empty string when there is none.
        auto captionBefore = [](AddressEntry* e) {
            QLineEdit* b = e->buildingEdit();
            QLabel* before = nullptr;
            for (QLabel* l : e->findChildren<QLabel*>())
                if (l->geometry().right() <= b->geometry().left() && (!before || l->geometry().right() > before->geometry().right()))
                    before = l;
            return before ? before->text() : QString();
        };
        struct Case { AddressEntry* entry; QString caption; QString hint; };
        // Each entry has its own byte limit in its hint (50, 20 and 40 Hangul characters), and
        // only the two edit entries expect the "건물 :" caption.
        for (const Case& c : {Case{in->address(), "건물 :", "최대 한글 50자리"}, Case{sel->edit(), "건물 :", "최대 한글 20자리"},
                              Case{sel->search(), "", "최대 한글 40자리"}}) {
            // Each entry's top-level window is sized and shown, so its labels and edit have real
            // geometry to compare.
            c.entry->window()->resize(1400, 900);
            c.entry->window()->show();
            QVERIFY(QTest::qWaitForWindowExposed(c.entry->window()));
            QCOMPARE(c.entry->buildingEdit()->toolTip(), c.hint);
            const QString before = captionBefore(c.entry);
            // An entry with no caption only has to show something other than "건물 :" before its
            // building edit.
            if (c.caption.isEmpty()) QVERIFY2(before != "건물 :", qPrintable(before));
            else QCOMPARE(before, c.caption);
        }
        QVERIFY(rec.texts.isEmpty());
    }

    void editChangesSideAndWithdrawsPage() {
        // Two pages registered through the register window's store.
        {
            // The store lives in its own block, so it is gone before the select window opens on
            // the same folders.
            CardStore s(CardCollection::Color, store, restore);
            CardPage p;
            p.xcode = "25021";
            p.gubun = 1;
            p.juso1 = 12;
            p.juso2 = 0;
            p.source = scans + "/p1.jpg";
            // q shares p's address and differs only in gubun 6 and its source scan, so the same
            // lot holds one land page and one forest page.
            CardPage q = p;
            q.gubun = 6;
            q.source = scans + "/p2.jpg";
            s.registerPages({p, q});
        }
        Tcard_select2* win = qobject_cast<Tcard_select2*>(createCardWindow("card_select2", nullptr));
        MessageRecorder rec(true);
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win));
        // Opening the select window raises no message.
        QCOMPARE(rec.texts, QStringList());
        chooseVillage(win);
        // Main number "0" is refused as no address chosen.
        win->search()->setNumbers("0", "");
        win->suiButton1Click();
        QCOMPARE(rec.last(), QString("주소를 선택하십시오!"));
        win->search()->setNumbers("12", "");
        win->suiButton1Click();   // land cards only: the one page is selected and shown
        QCOMPARE(win->ygrid()->dataRowCount(), 1);
        // Gubun 1 is listed as 토지대장; the forest page (gubun 6) shows as 임야대장 further down.
        QCOMPARE(win->ygrid()->cell(Tcard_select2::C3, 1), QString("토지대장"));
        QVERIFY(!win->ImgView()->isEmpty());
        QTest::qWait(20);
        vztest::saveShot(win, "card_select2");
        win->categories()->choose("토지대장", "카드", "토지대장");
        win->backSide()->setChecked(true);
        rec.clear();
        // Changing the side renames the stored file, and the new name is checked below.
        win->ChangeClick();
        QCOMPARE(rec.texts, QStringList({"선택한 서류를 수정하겠습니까?", "수정이 완료되었습니다."}));
        QCOMPARE(win->ygrid()->cell(Tcard_select2::CSide, 1), QString("뒷면"));
        QVERIFY(QFile::exists(store + "/25021/01/999302502101010012000002.jpg"));
        // Forest cards are listed with the box only.
        win->forestBox()->setChecked(true);
        win->suiButton1Click();
        QCOMPARE(win->ygrid()->cell(Tcard_select2::C3, 1), QString("임야대장"));
        rec.clear();
        // Withdrawing gives two messages; the second names the file moved into the restore folder
        // under a "re_" prefix.
        win->DeleteClick();
        QCOMPARE(rec.texts.size(), 2);
        QVERIFY2(rec.texts[1].startsWith(QDir::cleanPath(restore) + "/re_"), qPrintable(rec.texts.join(" / ")));
        QVERIFY(rec.texts[1].endsWith(".jpg 로 삭제가 완료되었습니다."));
        QCOMPARE(win->ygrid()->dataRowCount(), 0);
        // Only the land page's row remains, and exactly one file has moved into the restore
        // folder.
        QCOMPARE(rows(), 1);
        QCOMPARE(QDir(restore).entryList(QDir::Files).size(), 1);
        // Level 2: the commands refuse even when called.
        vztest::setUser(2, 9, "viewer");
        win->forestBox()->setChecked(false);
        win->suiButton1Click();
        rec.clear();
        QVERIFY(!guardedCommand(win, [&] { win->DeleteClick(); }));
        QCOMPARE(rows(), 1);
        win->close();
    }

    // Another workstation changed or withdrew the page after this window listed it: "수정" and
    // "삭제" pressed on the stale row are refused with the window's words and change nothing,
    // instead of overwriting the other change (or withdrawing a page the clerk did not see).
    void staleRowIsRefused_data() {
        // Six rows: three kinds of outside change, each tried with "수정" and with "삭제".
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<bool>("withdraw");
        for (bool withdraw : {false, true}) {
            const char* cmd = withdraw ? "withdraw" : "change";
            QTest::addRow("%s after the building name changed", cmd) << "building" << withdraw;
            QTest::addRow("%s after the page moved to another lot", cmd) << "lot" << withdraw;
            QTest::addRow("%s after the page was withdrawn", cmd) << "withdrawn" << withdraw;
        }
    }
    void staleRowIsRefused() {
        QFETCH(QString, elsewhere);
        QFETCH(bool, withdraw);
        // A second store on the same folders stands for the other workstation, working beside the
        // window.
        CardStore other(CardCollection::Color, store, restore);
        CardPage p;
        p.xcode = "25021";
        p.gubun = 1;
        p.juso1 = 12;
        p.source = scans + "/p1.jpg";
        // The key of the single registered page is what the other workstation changes or
        // withdraws.
        const qint64 key = other.registerPages({p}).first();

        std::unique_ptr<Tcard_select2> win(qobject_cast<Tcard_select2*>(createCardWindow("card_select2", nullptr)));
        MessageRecorder rec(true);
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.get()));
        chooseVillage(win.get());
        win->search()->setNumbers("12", "");
        win->suiButton1Click();
        QCOMPARE(win->ygrid()->dataRowCount(), 1);
        // Waits until the image has finished loading, so the outside change happens on a settled
        // window.
        win->ImgView()->waitForLoad();

        // The other workstation, through the same store commands.
        CardPage moved = p;
        if (elsewhere == "building") moved.juso3 = "다른 건물";
        if (elsewhere == "lot") moved.juso1 = 13;
        if (elsewhere == "withdrawn") other.withdrawPage(key);
        else other.changePage(key, moved);
        // Snapshots the row and the store listing, so the refused command can be shown to change
        // neither.
        const QString rowsBefore = vztest::scalar("SELECT juso1 || '/' || juso3 || '/' || fname FROM c_cardfile2").toString();
        const QStringList storeBefore = QDir(store).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);

        win->categories()->choose("토지대장", "카드", "토지대장");
        win->backSide()->setChecked(true);
        rec.clear();
        // Either command on the stale row is expected to fail.
        QVERIFY(!guardedCommand(win.get(), [&] { withdraw ? win->DeleteClick() : win->ChangeClick(); }));
        QVERIFY2(rec.last().startsWith(CardStore::goneMessage()), qPrintable(rec.texts.join(" / ")));
        QVERIFY(!rec.texts.join('\n').contains("완료"));
        QCOMPARE(vztest::scalar("SELECT juso1 || '/' || juso3 || '/' || fname FROM c_cardfile2").toString(), rowsBefore);
        QCOMPARE(QDir(store).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name), storeBefore);
        // The restore folder holds a file only when the other workstation withdrew the page
        // itself.
        QCOMPARE(QDir(restore).entryList(QDir::Files).size(), elsewhere == "withdrawn" ? 1 : 0);
        win->close();
    }
};

// Builds main for the test object with a Qt application object, as the windows need.
QTEST_MAIN(TestCardWindows)
#include "tst_card_windows.moc"
