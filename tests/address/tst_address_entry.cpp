// The address entry: lists, code typing, the district check on leaving, the Enter chain,
// reading the group, and stepping from the arrow buttons.
#include "address/address_entry.h"
#include "address/number_fields.h"
#include "parcel_fixture.h"
#include "platform/message_box.h"
#include "test_support.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace parcelfx;

namespace {
// A bare window around one address entry, a years field and search and close buttons; the
// constructor shows and activates it and then runs xjuso1Select, so each test starts from a loaded
// entry with the focus where the form would put it (the village box in the first test).
struct Window {
    QWidget w;
    AddressEntry* entry;
    // Made without a parent; adding them to the layout gives them w as parent, so w deletes them
    // with the entry.
    QPushButton* search = new QPushButton("검색");
    QPushButton* close = new QPushButton("닫기");
    YearRangeField* years = new YearRangeField(" 측량연도 :");
    // Counts clicks on the search button, so a test can tell how often stepping ran the search.
    int searches = 0;
    explicit Window(const AddressEntryOptions& o = {})
        : entry(new AddressEntry(o))
    {
        auto* lay = new QVBoxLayout(&w);
        lay->addWidget(entry);
        lay->addWidget(years);
        lay->addWidget(search);
        lay->addWidget(close);
        QObject::connect(search, &QPushButton::clicked, &w, [this] { ++searches; });
        QObject::connect(close, &QPushButton::clicked, &w, &QWidget::close);
        // Ends the Enter chain at the search button: Enter in the sub number moves the focus
        // there.
        entry->setAfterSubNumber(search);
        entry->LoadDistrictList();
        w.show();
        // Focus checks compare against QApplication::focusWidget, which only reports a widget of
        // the active window, so the window must be active first.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        entry->xjuso1Select();
    }
    QWidget* focus() const { return QApplication::focusWidget(); }
    // Clears the district first so earlier text is not kept; ASCII text goes through key clicks
    // and so through the box's key handling, while other text is inserted straight into the line
    // edit, standing for an input-method commit and sending no key events.
    void typeDistrict(const QString& text)
    {
        entry->districtBox()->setFocus();
        entry->districtBox()->lineEdit()->clear();
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 128;
        if (ascii)
            QTest::keyClicks(entry->districtBox(), text);
        else
            entry->districtBox()->lineEdit()->insert(text);   // typed through the input method
    }
};
// All item texts in list order, so a test can compare both the contents and the order of a combo
// box.
QStringList items(QComboBox* c)
{
    QStringList l;
    for (int i = 0; i < c->count(); ++i)
        l << c->itemText(i);
    return l;
}
}

class TestAddressEntry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() { VZ_OPEN_BACKEND(); }
    void cleanup() { vztest::closeBackend(); }

    // Ordered by code, 벨모르읍 leads the districts and the villages follow their codes (중앙리 25021
    // before 동문리 25022); ordered by name, 갂산면 leads.
    void listsLoadInTheGroupsOrder()
    {
        Window byCode;
        QCOMPARE(items(byCode.entry->districtBox()).first(), QString("벨모르읍"));
        QCOMPARE(items(byCode.entry->villageBox()), (QStringList{"중앙리", "동문리", "서문리"}));
        QCOMPARE(byCode.entry->villageText(), QString("중앙리"));
        QCOMPARE(byCode.focus(), byCode.entry->villageBox());
        AddressEntryOptions o;
        o.districtOrder = o.villageOrder = AddressEntryOptions::Order::ByName;
        Window byName(o);
        QCOMPARE(items(byName.entry->districtBox()).first(), QString("갂산면"));
        // one pass fills several groups of a window
        AddressEntry a, b(o);
        // One call fills several entries, each in its own order: a gets all four districts, and b,
        // ordered by name, shows 갂산면 as its current district.
        AddressEntry::LoadDistrictList({&a, &b});
        QCOMPARE(a.districtBox()->count(), 4);
        QCOMPARE(b.districtText(), QString("갂산면"));
    }

    void typedVillageCodeFillsDistrictAndVillage()
    {
        Window win;
        // A five-digit text is taken as a village code: Enter looks it up, fills both district and
        // village, and moves on to the main number.
        win.typeDistrict("25031");
        QTest::keyClick(win.entry->districtBox(), Qt::Key_Return);
        QCOMPARE(win.entry->districtText(), QString("하늘면"));
        QCOMPARE(win.entry->villageText(), QString("구름리"));
        QVERIFY(items(win.entry->villageBox()).contains("구름리"));
        QCOMPARE(win.focus(), win.entry->mainNumber());
        QCOMPARE(win.entry->districtBox()->count(), 4);   // Enter added no item
    }

    void typedCodeWithoutVillageGivesUnregistered()
    {
        Window win;
        // A code with no village behind it shows 미등록 selected in the district box, so the next
        // typing replaces it, and the focus stays there.
        win.typeDistrict("99999");
        QTest::keyClick(win.entry->districtBox(), Qt::Key_Return);
        QCOMPARE(win.entry->districtText(), QString("미등록"));
        QCOMPARE(win.entry->villageText(), QString());
        QCOMPARE(win.focus(), win.entry->districtBox());
        QCOMPARE(win.entry->districtBox()->lineEdit()->selectedText(), QString("미등록"));
    }

    void typedCodeOfVillageWithoutDistrictMovesOn()
    {
        // The inserted village refers to district 77, for which the test expects no district name:
        // the district reads 미등록 while the village still fills.
        vztest::execSql("INSERT INTO c_zipcode (xcode, umgucode, ridongname) VALUES ('77001', 77, '외딴리')");
        Window win;
        win.typeDistrict("77001");
        QTest::keyClick(win.entry->districtBox(), Qt::Key_Return);
        QCOMPARE(win.entry->districtText(), QString("미등록"));
        QCOMPARE(win.entry->villageText(), QString("외딴리"));
        QCOMPARE(win.focus(), win.entry->mainNumber());
        // Flushes any queued focus change, such as a deferred return from the district check; the
        // second compare proves none fires.
        QCoreApplication::processEvents();
        QCOMPARE(win.focus(), win.entry->mainNumber());   // not pulled back into the district
    }

    void enterWithNameOrShortTextEmptiesVillages_data()
    {
        QTest::addColumn<QString>("typed");
        // None of these rows is a five-digit code ("2503" is one digit short), so Enter empties
        // the villages instead of looking one up.
        QTest::newRow("name") << "하늘면";
        QTest::newRow("four digits") << "2503";
        QTest::newRow("percent") << "%";
    }
    void enterWithNameOrShortTextEmptiesVillages()
    {
        QFETCH(QString, typed);
        Window win;
        win.typeDistrict(typed);
        QTest::keyClick(win.entry->districtBox(), Qt::Key_Return);
        QCOMPARE(win.entry->villageBox()->count(), 0);
        QCOMPARE(win.entry->villageText(), QString());
        QCOMPARE(win.focus(), win.entry->districtBox());
    }

    // Tab out of a district that is no district returns the focus; a known name keeps the
    // villages of the district chosen before. A '%' is no wildcard.
    void leavingAnUnknownDistrictReturnsTheFocus_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("returns");
        QTest::newRow("unknown") << "없는면" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("percent") << "%" << true;
        QTest::newRow("known") << "하늘면" << false;
    }
    void leavingAnUnknownDistrictReturnsTheFocus()
    {
        QFETCH(QString, typed);
        QFETCH(bool, returns);
        Window win;
        win.typeDistrict(typed);
        QTest::keyClick(win.entry->districtBox(), Qt::Key_Tab);
        // Lets a deferred return of the focus run before the check.
        QCoreApplication::processEvents();
        QCOMPARE(win.focus() == win.entry->districtBox(), returns);
        // Holds for every row, the known district too: leaving with Tab does not reload the
        // villages.
        QCOMPARE(win.entry->villageText(), QString("중앙리"));
    }

    // The district check never keeps the window from closing.
    void unknownDistrictDoesNotTrapTheFocusOnClose()
    {
        Window win;
        win.typeDistrict("없는면");
        // Clicking close moves the focus out of the bad district, so the leave check runs while
        // the window is closing; the window must still hide.
        QTest::mouseClick(win.close, Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(!win.w.isVisible());
        Window win2;
        win2.typeDistrict("없는면");
        // QWidget::close returns true only when the close was accepted.
        QVERIFY(win2.w.close());
    }

    void villageTakesNoTypedCharactersAndEnterMovesOn()
    {
        Window win;
        win.entry->villageBox()->setFocus();
        // The village box drops typed characters: the chosen village stays.
        QTest::keyClicks(win.entry->villageBox(), "abc");
        QCOMPARE(win.entry->villageText(), QString("중앙리"));
        QTest::keyClick(win.entry->villageBox(), Qt::Key_Return);
        QCOMPARE(win.focus(), win.entry->mainNumber());
        QTest::keyClick(win.entry->mainNumber(), Qt::Key_Return);
        QCOMPARE(win.focus(), win.entry->subNumber());
        QTest::keyClick(win.entry->subNumber(), Qt::Key_Return);
        QCOMPARE(win.focus(), win.search);
    }

    void readParcelAddressChecksAndReads()
    {
        MessageRecorder rec;
        Window win;
        // The leading zero reads as 12, and the blank sub number reads as 0 and is written back to
        // the field; a ticked 산 box gives san 1.
        win.entry->setNumbers("012", " ");
        win.entry->sanBox()->setChecked(true);
        auto a = win.entry->ReadParcelAddress("주소를 입력하십시오!");
        QVERIFY(a);
        QCOMPARE(a->xcode, QString("25021"));
        QCOMPARE(a->san, 1);
        QCOMPARE(a->jibun(), QString("12-0"));
        QCOMPARE(win.entry->subText(), QString("0"));
        QVERIFY(rec.texts.isEmpty());

        win.entry->setNumbers("1a", "3");
        QVERIFY(!win.entry->ReadParcelAddress("주소를 입력하십시오!"));
        QCOMPARE(rec.last(), QString("본번이 숫자가 아닙니다! 확인하십시오."));
        // On a bad main number the focus returns to that field with its text selected, so the
        // clerk can retype it at once.
        QCOMPARE(win.focus(), win.entry->mainNumber());
        QCOMPARE(win.entry->mainNumber()->selectedText(), QString("1a"));

        win.entry->setNumbers("12", "3'");
        QVERIFY(!win.entry->ReadParcelAddress("주소를 입력하십시오!"));
        QCOMPARE(rec.last(), QString("부번이 숫자가 아닙니다! 확인하십시오."));

        win.entry->setNumbers("12", "  ");   // the add-parcel order refuses blanks
        ReadOptions first;
        first.numbersFirst = true;
        // With numbersFirst a blank-only sub number is refused, whereas the default order above
        // read " " as 0; an empty one still reads as 0.
        QVERIFY(!win.entry->ReadParcelAddress("주소를 입력하십시오!", first));
        QCOMPARE(rec.last(), QString("부번이 숫자가 아닙니다! 확인하십시오."));
        win.entry->setNumbers("12", "");
        QVERIFY(win.entry->ReadParcelAddress("주소를 입력하십시오!", first));
        QCOMPARE(win.entry->subText(), QString("0"));

        win.entry->setNumbers("", "");
        // With both numbers empty, the caller's own message is shown and the focus goes to the
        // district.
        QVERIFY(!win.entry->ReadParcelAddress("주소를 선택하십시오!"));
        QCOMPARE(rec.last(), QString("주소를 선택하십시오!"));
        QCOMPARE(win.focus(), win.entry->districtBox());

        // a district typed by name with the villages of another district
        win.entry->setNumbers("1", "");
        // The village list still belongs to 벨모르읍 while the district text names another district or
        // is '%'; both read as the code 00000.
        win.entry->setDistrictText("하늘면");
        QCOMPARE(win.entry->ReadParcelAddress("x")->xcode, QString("00000"));
        win.entry->setDistrictText("%");
        QCOMPARE(win.entry->ReadParcelAddress("x")->xcode, QString("00000"));
    }

    // The arrow buttons: checks and messages, the lot numbers filled, the search run once.
    void stepButtonsFillTheLotNumbersAndRunTheSearch()
    {
        addStandardLots(StepTable::CkJoined);
        MessageRecorder rec;
        Window win;
        StepConfig cfg;
        cfg.table = StepTable::CkJoined;
        cfg.years = win.years;
        cfg.search = [&] { win.search->click(); };
        win.entry->setStepping(cfg);
        // setStepping shows the arrow buttons and gives them their tooltips.
        QVERIFY(win.entry->upButton()->isVisible());
        QCOMPARE(win.entry->upButton()->toolTip(), QString("전 지번 빠른 검색"));

        win.entry->setNumbers("12", "");
        // From 12 with an empty sub number the step goes to 12-3, the lowest lot above 12-0.
        win.entry->upButton()->click();
        QCOMPARE(win.entry->mainText() + "-" + win.entry->subText(), QString("12-3"));
        QCOMPARE(win.searches, 1);
        win.entry->upButton()->click();
        win.entry->upButton()->click();
        // The two 12-7 documents count as one lot, and 12-10 follows 12-7 in numeric order, not
        // text order.
        QCOMPARE(win.entry->mainText() + "-" + win.entry->subText(), QString("12-10"));
        win.entry->downButton()->click();
        QCOMPARE(win.entry->mainText() + "-" + win.entry->subText(), QString("12-7"));
        // Four steps so far, one search each.
        QCOMPARE(win.searches, 4);
        win.entry->setNumbers("13", "1");
        win.entry->upButton()->click();   // the highest: nothing, no message, no search
        QCOMPARE(win.entry->mainText() + "-" + win.entry->subText(), QString("13-1"));
        QCOMPARE(win.searches, 4);
        QVERIFY(rec.texts.isEmpty());

        win.years->setChecked(true);
        // A start year after the end year stops the step with a message and puts the focus on the
        // start field; nothing is searched.
        win.years->setYears("2010", "2005");
        win.entry->downButton()->click();
        QCOMPARE(rec.last(), QString("시작 연도가 범위 연도보다 큽니다! 확인하십시오."));
        QCOMPARE(win.focus(), win.years->fdate());
        win.years->setYears("2010", "2010");
        // With the range 2010 to 2010 every lot, dated 2010, qualifies, so stepping down from 13-1
        // reaches 12-10 and runs the fifth search.
        win.entry->downButton()->click();
        QCOMPARE(win.entry->mainText() + "-" + win.entry->subText(), QString("12-10"));

        win.entry->setNumbers("1x", "");
        win.entry->upButton()->click();
        QCOMPARE(rec.last(), QString("본번이 숫자가 아닙니다! 확인하십시오."));
        QCOMPARE(win.entry->subText(), QString("0"));   // written before the check
        // The bad main number stops the step before a search, so the count stays 5.
        QCOMPARE(win.searches, 5);

        win.entry->villageBox()->clear();
        win.entry->setVillageText("");
        win.entry->setNumbers("12", "3");
        win.entry->upButton()->click();
        // With no village, the joined table asks for the area ("지역을 선택하십시오!"); the card table
        // below asks for the address instead.
        QCOMPARE(rec.last(), QString("지역을 선택하십시오!"));
        QCOMPARE(win.focus(), win.entry->districtBox());
    }

    void blankLotNumbersAreEmptyOnlyWhereTheyAreTrimmed()
    {
        addStandardLots(StepTable::KpBook);
        MessageRecorder rec;
        Window win;
        StepConfig cfg;
        cfg.table = StepTable::KpBook;
        // Untrimmed, a single blank is not empty and fails the number check; trimmed, it reads as
        // empty, and the step goes from 12 to 12-3.
        cfg.trimmed = false;
        win.entry->setNumbers("12", " ");
        QVERIFY(!StepParcel(*win.entry, cfg, StepDirection::Up));
        QCOMPARE(rec.last(), QString("부번이 숫자가 아닙니다! 확인하십시오."));
        cfg.trimmed = true;
        QVERIFY(StepParcel(*win.entry, cfg, StepDirection::Up));
        QCOMPARE(win.entry->subText(), QString("3"));
    }

    void cardPlacesUseTheirMessageAndBuildingName()
    {
        Lot b{12, 7};
        b.building = "가나";
        addLot(StepTable::CardColor, Lot{12, 3});
        addLot(StepTable::CardColor, b);
        addLot(StepTable::CardColor, Lot{12, 10});
        MessageRecorder rec;
        AddressEntryOptions o;
        o.san = AddressEntryOptions::San::None;
        o.building = true;
        Window win(o);
        StepConfig cfg;
        cfg.table = StepTable::CardColor;
        // The typed building 가 matches the 가나 of 12-7 only; 12-10 has no building, so the second
        // step finds nothing.
        win.entry->buildingEdit()->setText("가");
        win.entry->setNumbers("12", "3");
        QVERIFY(StepParcel(*win.entry, cfg, StepDirection::Up));
        QCOMPARE(win.entry->subText(), QString("7"));
        QVERIFY(!StepParcel(*win.entry, cfg, StepDirection::Up));
        // The hourglass cursor is taken down again when a step finds nothing.
        QVERIFY(!QApplication::overrideCursor());   // the hourglass is gone again
        win.entry->villageBox()->clear();
        win.entry->setVillageText("");
        StepParcel(*win.entry, cfg, StepDirection::Up);
        QCOMPARE(rec.last(), QString("주소를 선택하십시오!"));
    }

    // Edit groups without code typing: the district comes from the list only.
    void groupWithoutCodeTypingDropsKeysAndEnterGoesToVillage()
    {
        AddressEntryOptions o;
        o.codeTyping = false;
        Window win(o);
        win.entry->districtBox()->setFocus();
        // With code typing off, the digits are dropped and the district keeps the first list item;
        // Enter then goes to the village, not to the main number.
        QTest::keyClicks(win.entry->districtBox(), "25031");
        QCOMPARE(win.entry->districtText(), QString("벨모르읍"));
        QTest::keyClick(win.entry->districtBox(), Qt::Key_Return);
        QCOMPARE(win.focus(), win.entry->villageBox());
        QCOMPARE(win.entry->villageText(), QString("중앙리"));
    }

    void leavingTheVillageShowsItsCodeWhereTheWindowHasTheLabel()
    {
        Window win;
        QLabel mjuso("00000", &win.w);
        win.entry->setVillageCodeLabel(&mjuso);
        win.entry->villageBox()->setFocus();
        // Item 1 in code order is 동문리, so leaving the box writes its code 25022 to the label.
        win.entry->villageBox()->setCurrentIndex(1);
        QTest::keyClick(win.entry->villageBox(), Qt::Key_Tab);
        QCOMPARE(mjuso.text(), QString("25022"));
    }

    // A village the window fills in (from a list row) is the chosen item: when the clerk then
    // leaves the village box with a click into another field, the click's field keeps the focus.
    void villageFilledByTheWindowIsChosenAndLeavingKeepsTheClick()
    {
        Window win;
        QComboBox* village = win.entry->villageBox();
        QVERIFY(village->count() >= 2);
        const QString second = village->itemText(1);
        // Puts the focus into the village box first, so leaving it later runs its leave handling.
        QTest::mouseClick(village->lineEdit(), Qt::LeftButton);
        QVERIFY(village->hasFocus());
        // setVillageText picks the matching list item (index 1) rather than only setting the text.
        win.entry->setVillageText(second);
        QCOMPARE(village->currentIndex(), 1);
        QCOMPARE(win.entry->villageText(), second);
        QLineEdit* from = win.years->fdate();
        // The click into another field must win over any focus the village box's leave handling
        // might take back.
        QTest::mouseClick(from, Qt::LeftButton);
        QApplication::processEvents();
        QCOMPARE(win.focus(), static_cast<QWidget*>(from));
        // A name the list does not hold is shown as it is.
        win.entry->setVillageText(QStringLiteral("없는리"));
        QCOMPARE(win.entry->villageText(), QStringLiteral("없는리"));
    }

    void numberFieldGroupsStartAtZeroAndSelectOnEntry()
    {
        AddressEntryOptions o;
        o.numbers = AddressEntryOptions::Numbers::NumberFields;
        o.selectNumbersOnEntry = true;
        o.districtOrder = o.villageOrder = AddressEntryOptions::Order::ByName;
        Window win(o);
        // Number fields start at 0 rather than empty.
        QCOMPARE(win.entry->mainText(), QString("0"));
        win.entry->villageBox()->setFocus();
        win.entry->mainNumber()->setText("12");
        QTest::keyClick(win.entry->villageBox(), Qt::Key_Return);
        QCOMPARE(win.focus(), win.entry->mainNumber());
        QCOMPARE(win.entry->mainNumber()->selectedText(), QString("12"));
        // 12 is selected, so an accepted letter would replace it; the unchanged text shows that
        // the field refused the letter.
        QTest::keyClicks(win.entry->mainNumber(), "a");
        QCOMPARE(win.entry->mainText(), QString("12"));
    }

    // The typing limit of the district box holds for typing only: a longer district chosen from
    // the list stays whole and finds its villages.
    void districtTypingLimitKeepsAChosenLongerName_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("typedCut");   // the Korean text typed, as the box keeps it
        QTest::newRow("5 characters") << 5 << QString("가나다라마");
        QTest::newRow("10 characters") << 10 << QString("가나다라마바사아자차");
    }
    void districtTypingLimitKeepsAChosenLongerName()
    {
        QFETCH(int, limit);
        QFETCH(QString, typedCut);
        vztest::execSql("insert into c_umgu (xcode, umguname) values (97, '가나다라마바사')");
        vztest::execSql("insert into c_zipcode (xcode, umgucode, ridongname) values ('97001', 97, '긴이름리')");
        AddressEntryOptions o;
        o.districtMaxLength = limit;
        Window win(o);
        QComboBox* d = win.entry->districtBox();
        const int i = d->findText("가나다라마바사");
        QVERIFY(i >= 0);
        d->setFocus();
        d->setCurrentIndex(i);
        // setCurrentIndex does not emit activated, which QComboBox sends only for a user's choice,
        // so the signal is emitted by hand to stand for picking from the list.
        Q_EMIT d->activated(i);   // chosen from the list
        QCOMPARE(win.entry->districtText(), QString("가나다라마바사"));
        QCOMPARE(items(win.entry->villageBox()), QStringList{"긴이름리"});

        // Typed text stops at the limit, key by key and through the input method.
        d->setFocus();
        d->lineEdit()->clear();
        // Twelve digits typed key by key stop at the limit: 12345 for 5, 1234567890 for 10.
        QTest::keyClicks(d, "123456789012");
        QCOMPARE(d->currentText(), QString("123456789012").left(limit));
        d->lineEdit()->clear();
        QInputMethodEvent ime;
        // A twelve-character input-method commit is cut to the limit in the same way, leaving
        // typedCut.
        ime.setCommitString("가나다라마바사아자차카타");
        QApplication::sendEvent(d, &ime);
        QCOMPARE(d->currentText(), typedCut);
    }
};

QTEST_MAIN(TestAddressEntry)
#include "tst_address_entry.moc"
