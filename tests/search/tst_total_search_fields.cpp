// The integrated search as a clerk drives it: typing into the year and sheet-number fields,
// Enter from field to field, the range boxes, the stepping buttons of the tabs with their year
// range, and the number of statements one parcel search costs.
#include "search/total_view2u.h"

#include "address/address_entry.h"
#include "address/number_fields.h"
#include "platform/db.h"
#include "platform/message_box.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using Tab = Ttotal_view2::Tab;
// Lets QTest::addColumn<Tab> and QFETCH carry the tab enum in the data tables below.
Q_DECLARE_METATYPE(Ttotal_view2::Tab)

class TestTotalSearchFields : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Global data: QtTest runs every test function below once for each row this macro adds.
    void initTestCase_data() { VZ_BACKENDS(); }
    void init();
    // Runs after every test function and every data row, closing the backend that init opened.
    void cleanup() { vztest::closeBackend(); }

    void numberFieldsRefuseLettersAndEnterMovesOn_data();
    void numberFieldsRefuseLettersAndEnterMovesOn();
    void reversedRangeShowsExactlyOneMessage_data();
    void reversedRangeShowsExactlyOneMessage();
    void stepButtonsHonourTheYearRange_data();
    void stepButtonsHonourTheYearRange();
    void kindListTakesNoTypingAndEnterGoesToSearch();
    void boxClicksMoveTheFocus_data();
    void boxClicksMoveTheFocus();
    void busyParcelRunsTheSameStatementsAsAQuietOne();
    void cardRowsNameTheirCategories();
};

namespace {

// Documents of 중앙리 (25021): survey maps, GDB files and area books of 12-3 (2011), 12-5 (2009
// only) and 12-7 (2011), so a year range of 2011 skips 12-5.
void seedSteppingParcels() {
    using vztest::execSql;
    // xbun numbers each document and is reused as its doho; sub numbers 3, 5 and 7 all lie under
    // main number 12.
    const struct {
        int xbun, sub;
        const char* year;
    } docs[] = {{1, 3, "2011"}, {2, 5, "2009"}, {3, 7, "2011"}};
    for (const auto& d : docs) {
        const QString y = QString::fromLatin1(d.year);
        // The three trailing placeholders are filled in one call: for {2, 5, "2009"}, edate is
        // '20090101', sdate is '20090201', fpath is '2009\' and fname is 'c2.png'.
        execSql(QString("insert into c_ckfile (xbun, edate, sdate, xkind, xscale, doho, remark, fpath, fname) values "
                        "(%1, '%2', '%3', 1, 4, '%1', '', '%4\\', 'c%1.png')").arg(d.xbun).arg(y + "0101", y + "0201", y));
        // Links document xbun to parcel 12-sub of code 25021, the same parcel as the GDB and
        // area-book rows below.
        execSql(QString("insert into c_ckjuso values (%1, '25021', 0, 12, %2, '08', 10, 10)").arg(d.xbun).arg(d.sub));
        execSql(QString("insert into c_gdbfile (xbun, edate, sdate, xkind, remark, fpath, fname) values "
                        "(%1, '%2', '%3', 1, '', '%4\\', 'g%1.gdb')").arg(d.xbun).arg(y + "0101", y + "0201", y));
        execSql(QString("insert into c_gdbjuso values (%1, '25021', 0, 12, %2, '08')").arg(d.xbun).arg(d.sub));
        // Area books keep only the year, which is used both as xdate and as the folder.
        execSql(QString("insert into c_mzfile (xbun, xdate, xkind, xscale, doho, remark, fpath, fname) values "
                        "(%1, '%2', 1, 4, '%1', '', '%2\\', 'm%1.png')").arg(d.xbun).arg(y));
        execSql(QString("insert into c_mzjuso values (%1, '25021', 0, 12, %2, '08')").arg(d.xbun).arg(d.sub));
    }
}

// `n` documents of every kind of the parcel search on one parcel of 중앙리, numbered from `first`.
void seedDocumentsOf(int juso1, int juso2, int first, int n) {
    using vztest::execSql;
    // xbun runs from first to first+n-1, and each i adds five documents: a survey map, a card, a
    // resolution page, an area book and a GDB file. With n=12 that makes 60, and with n=1 it makes
    // 5.
    for (int i = first; i < first + n; ++i) {
        // The kind 1+i%3 cycles through 1..3; for first=100 it gives 2, 3, 1, 2, and so on.
        execSql(QString("insert into c_ckfile (xbun, edate, sdate, xkind, xscale, doho, remark, fpath, fname) values "
                        "(%1, '20100101', '20100201', %2, 4, '1', '', 'ck\\', 'c%1.png')").arg(i).arg(1 + i % 3));
        execSql(QString("insert into c_ckjuso values (%1, '25021', 0, %2, %3, '08', 10, 10)").arg(i).arg(juso1).arg(juso2));
        // gubun cycles 1+i%5 and frck alternates 0/1, so cards differ in category and flag.
        execSql(QString("insert into c_cardfile (xbun, xcode, gubun, juso1, juso2, juso3, frck, fpath, fname) values "
                        "(%1, '25021', %2, %3, %4, '', %5, 'card\\', 'k%1.png')").arg(i).arg(1 + i % 5).arg(juso1).arg(juso2).arg(i % 2));
        execSql(QString("insert into c_idnbook (xcode, sdate, kname, bname) values (%1, '2010', '가-%1', '결의서철%1')").arg(i));
        execSql(QString("insert into c_idnfile values (%1, 1, 4, 0, 'idn\\', 'p%1.png')").arg(i));
        execSql(QString("insert into c_idnbefor values (%1, 1, '25021', 0, %2, %3)").arg(i).arg(juso1).arg(juso2));
        execSql(QString("insert into c_mzfile (xbun, xdate, xkind, xscale, doho, remark, fpath, fname) values "
                        "(%1, '2010', %2, 4, '1', '', 'mz\\', 'm%1.png')").arg(i).arg(1 + i % 3));
        execSql(QString("insert into c_mzjuso values (%1, '25021', 0, %2, %3, '08')").arg(i).arg(juso1).arg(juso2));
        execSql(QString("insert into c_gdbfile (xbun, edate, sdate, xkind, remark, fpath, fname) values "
                        "(%1, '20100101', '20100201', %2, '', 'gdb\\', 'g%1.gdb')").arg(i).arg(1 + i % 3));
        execSql(QString("insert into c_gdbjuso values (%1, '25021', 0, %2, %3, '08')").arg(i).arg(juso1).arg(juso2));
    }
}

// Chooses 벨모르읍 중앙리 in the tab's lists and types the lot numbers.
void enterParcel(AddressEntry* e, const QString& main, const QString& sub) {
    e->districtBox()->setCurrentText("벨모르읍");
    // Run after the district text is set so the village can be chosen for that district.
    e->xjuso1Select();
    e->setVillageText("중앙리");
    // Some tabs have no lot-number fields; for them only the district and village are entered.
    if (!e->mainNumber()) return;
    // keyClicks appends, so both fields are cleared first; without this a second call would type
    // 12 after 12.
    for (QLineEdit* f : {e->mainNumber(), e->subNumber()}) f->clear();
    QTest::keyClicks(e->mainNumber(), main);
    QTest::keyClicks(e->subNumber(), sub);
}

// Replaces a field's text by typing, as a clerk does after selecting it.
void retype(QLineEdit* f, const QString& text) {
    f->setFocus();
    // The selection makes the Backspace delete the whole old text; with an empty text the field is
    // simply left empty.
    f->selectAll();
    QTest::keyClick(f, Qt::Key_Backspace);
    QTest::keyClicks(f, text);
}

// Ticks a check box where a clerk clicks it: on its square.
void tick(QCheckBox* box) {
    // x=8 and half the height put the click on the indicator at the box's left edge, not on its
    // label.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

void showActive(QWidget& w) {
    // A large size lets every tab's fields be laid out and visible; waiting for activation matters
    // because keyboard focus, and so focusWidget, only follows key clicks in the active window.
    w.resize(1600, 1000);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

NumberRangeField* rangeOf(Ttotal_view2& w, Tab tab, bool sheet) {
    // Both fields share the NumberRangeField base, so one test body can drive either the sheet
    // range or the year range.
    return sheet ? static_cast<NumberRangeField*>(w.sheetRangeField(tab)) : static_cast<NumberRangeField*>(w.years(tab));
}

QStringList rowsOf(Grid* g, int column) {
    QStringList out;
    // Data rows are read from 1 to dataRowCount inclusive.
    for (int r = 1; r <= g->dataRowCount(); ++r) out << g->cell(column, r);
    return out;
}

} // namespace

void TestTotalSearchFields::init() {
    VZ_OPEN_BACKEND();
    vztest::makeHome();
    vztest::setUser(1, 7);
}

void TestTotalSearchFields::numberFieldsRefuseLettersAndEnterMovesOn_data() {
    QTest::addColumn<Tab>("tab");
    QTest::addColumn<bool>("sheet");
    // Each row types non-digits into the first field; shown is what survives, e.g. "20a09" gives
    // "2009", "1-2" gives "12" and "3 4" gives "34".
    QTest::addColumn<QString>("first");    // typed into the first field (letters are refused)
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("last");
    QTest::newRow("survey year") << Tab::TabCk << false << "20a09" << "2009" << "2011";
    QTest::newRow("gdb year") << Tab::TabGdb << false << "2x009" << "2009" << "2011";
    QTest::newRow("area book year") << Tab::TabMz << false << "2009b" << "2009" << "2011";
    QTest::newRow("survey sheet") << Tab::TabCk << true << "1-2" << "12" << "30";
    QTest::newRow("cadastral sheet") << Tab::TabZi << true << "7a" << "7" << "1200";
    QTest::newRow("detailed sheet") << Tab::TabWd << true << "a15" << "15" << "20";
    QTest::newRow("closed sheet") << Tab::TabPd << true << "3 4" << "34" << "40";
}

void TestTotalSearchFields::numberFieldsRefuseLettersAndEnterMovesOn() {
    QFETCH(Tab, tab);
    QFETCH(bool, sheet);
    QFETCH(QString, first);
    QFETCH(QString, shown);
    QFETCH(QString, last);
    MessageRecorder rec(true);
    Ttotal_view2 w;
    showActive(w);
    w.sel()->setCurrentIndex(tab);
    NumberRangeField* range = rangeOf(w, tab, sheet);
    retype(range->firstField(), first);
    QCOMPARE(range->firstField()->text(), shown);
    // Enter moves the focus from the first field to the last, and from the last to the tab's
    // search button.
    QTest::keyClick(range->firstField(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(range->lastField()));
    retype(range->lastField(), last);
    QTest::keyClick(range->lastField(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.searchButtonOf(tab)));
    // Left empty, a field shows "0".
    retype(range->firstField(), "");
    // Moving the focus away is what makes the emptied field show "0".
    range->lastField()->setFocus();
    QCOMPARE(range->firstField()->text(), QString("0"));
    if (!sheet) {
        // A year after this one keeps the focus in the field, its text selected, silently.
        retype(range->firstField(), QString::number(QDate::currentDate().year() + 1));
        QTest::keyClick(range->firstField(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(range->firstField()));
        QVERIFY(range->firstField()->hasSelectedText());
    }
    // The recorder stayed empty across all steps, so none of the above raised a message.
    QVERIFY(rec.texts.isEmpty());
}

void TestTotalSearchFields::reversedRangeShowsExactlyOneMessage_data() {
    QTest::addColumn<Tab>("tab");
    QTest::addColumn<bool>("sheet");
    QTest::addColumn<QString>("message");
    const QString years = "시작 연도가 범위 연도보다 큽니다! 확인하십시오.";
    const QString sheets = "시작 도호가 범위 도호보다 큽니다! 확인하십시오.";
    QTest::newRow("survey maps") << Tab::TabCk << false << years;
    QTest::newRow("gdb files") << Tab::TabGdb << false << years;
    QTest::newRow("area books") << Tab::TabMz << false << years;
    QTest::newRow("cadastral maps") << Tab::TabZi << true << sheets;
    QTest::newRow("detailed maps") << Tab::TabWd << true << sheets;
    QTest::newRow("closed maps") << Tab::TabPd << true << sheets;
}

void TestTotalSearchFields::reversedRangeShowsExactlyOneMessage() {
    QFETCH(Tab, tab);
    QFETCH(bool, sheet);
    QFETCH(QString, message);
    // Together with the zi, wd and pd rows, parcel 12-3 of 25021 now has exactly one document of
    // every tab's kind.
    seedSteppingParcels();
    vztest::execSql("insert into c_zifile (xbun, xcode, san, doho, xscale, remark, fpath, fname) values (1, '25021', 0, '3', 4, '', 'z\\', 'z.png')");
    vztest::execSql("insert into c_wdfile (xbun, xcode, doho, xscale, remark, fpath, fname) values (1, '25021', '3', 4, '', 'w\\', 'w.png')");
    vztest::execSql("insert into c_pdfile (xbun, xcode, san, doho, xscale, remark, fpath, fname) values (1, '25021', 0, '3', 4, '', 'p\\', 'p.png')");
    MessageRecorder rec(true);
    Ttotal_view2 w;
    showActive(w);
    w.sel()->setCurrentIndex(tab);
    enterParcel(w.entry(tab), "12", "3");
    QTest::mouseClick(w.searchButtonOf(tab), Qt::LeftButton);
    Grid* list = w.resultPanel(tab)->findChild<Grid*>();
    // A first, valid search must list one row, so the unchanged count later proves that no search
    // ran.
    QCOMPARE(list->dataRowCount(), 1);
    QVERIFY(rec.texts.isEmpty());

    NumberRangeField* range = rangeOf(w, tab, sheet);
    tick(range->box());
    QVERIFY(range->checked());
    // Reversed on purpose: first 2010, last 2005, read as sheet numbers on the sheet tabs.
    retype(range->firstField(), "2010");
    retype(range->lastField(), "2005");
    QTest::mouseClick(w.searchButtonOf(tab), Qt::LeftButton);
    // Exactly one message, and of kind Info; a second or repeated warning would fail here.
    QCOMPARE(rec.texts, QStringList({message}));
    QCOMPARE(rec.kinds, QList<Msg::Kind>({Msg::Kind::Info}));
    // The focus goes back to the first field with its text selected, ready to be retyped.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(range->firstField()));
    QCOMPARE(range->firstField()->selectedText(), QString("2010"));
    QCOMPARE(list->dataRowCount(), 1);   // nothing was searched

    // The stepping buttons read the same range and refuse it with the same one message.
    if (w.entry(tab)->upButton() && w.entry(tab)->upButton()->isVisible() && !sheet) {
        rec.clear();
        QTest::mouseClick(w.entry(tab)->upButton(), Qt::LeftButton);
        QCOMPARE(rec.texts, QStringList({message}));
        QCOMPARE(w.entry(tab)->subText(), QString("3"));
    }
}

void TestTotalSearchFields::stepButtonsHonourTheYearRange_data() {
    QTest::addColumn<Tab>("tab");
    QTest::addColumn<int>("yearColumn");
    QTest::newRow("survey maps") << Tab::TabCk << 1;
    QTest::newRow("gdb files") << Tab::TabGdb << 1;
    QTest::newRow("area books") << Tab::TabMz << 1;
}

void TestTotalSearchFields::stepButtonsHonourTheYearRange() {
    QFETCH(Tab, tab);
    QFETCH(int, yearColumn);
    // The seeded parcels are 12-3 (2011), 12-5 (2009 only) and 12-7 (2011).
    seedSteppingParcels();
    MessageRecorder rec(true);
    Ttotal_view2 w;
    showActive(w);
    w.sel()->setCurrentIndex(tab);
    AddressEntry* e = w.entry(tab);
    enterParcel(e, "12", "3");
    Grid* list = w.resultPanel(tab)->findChild<Grid*>();

    // Without the year box the up step lands on 12-5 and lists its 2009 document.
    QTest::mouseClick(e->upButton(), Qt::LeftButton);
    QCOMPARE(e->subText(), QString("5"));
    QCOMPARE(rowsOf(list, yearColumn), QStringList({"2009"}));

    // With 2011 ~ 2011 typed in and ticked, 12-5 is passed over both ways.
    enterParcel(e, "12", "3");
    YearRangeField* years = w.years(tab);
    tick(years->box());
    retype(years->firstField(), "2011");
    retype(years->lastField(), "2011");
    // With 2011 ~ 2011, up from 12-3 skips 12-5, whose only document is from 2009, and lands on
    // 12-7; down from 12-7 comes back to 12-3.
    QTest::mouseClick(e->upButton(), Qt::LeftButton);
    QCOMPARE(e->mainText(), QString("12"));
    QCOMPARE(e->subText(), QString("7"));
    QCOMPARE(rowsOf(list, yearColumn), QStringList({"2011"}));
    QTest::mouseClick(e->downButton(), Qt::LeftButton);
    QCOMPARE(e->subText(), QString("3"));
    QCOMPARE(rowsOf(list, yearColumn), QStringList({"2011"}));
    // From the highest parcel of the range the up step does nothing, silently.
    enterParcel(e, "12", "7");
    QTest::mouseClick(e->upButton(), Qt::LeftButton);
    QCOMPARE(e->subText(), QString("7"));
    QVERIFY(rec.texts.isEmpty());
}

void TestTotalSearchFields::kindListTakesNoTypingAndEnterGoesToSearch() {
    MessageRecorder rec(true);
    Ttotal_view2 w;
    showActive(w);
    for (Tab tab : {Tab::TabGdb, Tab::TabCk, Tab::TabMz}) {
        w.sel()->setCurrentIndex(tab);
        QComboBox* kinds = w.kindList(tab);
        // At least two kinds are needed so that Down can move to index 1.
        QVERIFY(kinds->count() > 1);
        kinds->setFocus();
        const QString before = kinds->currentText();
        // A typed letter must not pick an entry by its first character.
        QTest::keyClicks(kinds, "z");
        QCOMPARE(kinds->currentText(), before);
        QTest::keyClick(kinds, Qt::Key_Down);
        QCOMPARE(kinds->currentIndex(), 1);
        QTest::keyClick(kinds, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.searchButtonOf(tab)));
    }
}

void TestTotalSearchFields::boxClicksMoveTheFocus_data() {
    QTest::addColumn<Tab>("tab");
    QTest::addColumn<bool>("yearFocus");   // a click on the year box focuses the first year
    QTest::newRow("survey maps") << Tab::TabCk << true;
    QTest::newRow("gdb files") << Tab::TabGdb << true;
    // On the area-book tab the focus stays on the year box instead of moving to a field.
    QTest::newRow("area books") << Tab::TabMz << false;
}

void TestTotalSearchFields::boxClicksMoveTheFocus() {
    QFETCH(Tab, tab);
    QFETCH(bool, yearFocus);
    MessageRecorder rec(true);
    Ttotal_view2 w;
    showActive(w);
    w.sel()->setCurrentIndex(tab);
    QPushButton* search = w.searchButtonOf(tab);
    // The focus starts on the search button, so any change afterwards comes from the clicks.
    search->setFocus();
    tick(w.years(tab)->box());
    QVERIFY(w.years(tab)->checked());
    QWidget* expected = yearFocus ? static_cast<QWidget*>(w.years(tab)->firstField()) : static_cast<QWidget*>(w.years(tab)->box());
    QCOMPARE(QApplication::focusWidget(), expected);
    // "이동종목 :" sends the focus to the kind list on the survey-map and GDB tabs.
    if (tab != Tab::TabMz) {
        tick(w.kindBox(tab));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.kindList(tab)));
    }
}

void TestTotalSearchFields::busyParcelRunsTheSameStatementsAsAQuietOne() {
    seedDocumentsOf(40, 1, 1, 1);        // a quiet parcel: one document of each kind
    // Quiet parcel 40-1 gets 5 rows (one per kind); busy parcel 41-0 gets 12 × 5 = 60.
    seedDocumentsOf(41, 0, 100, 12);     // a busy one: 60 documents
    MessageRecorder rec(true);
    Ttotal_view2 w;
    showActive(w);
    AddressEntry* e = w.entry(Tab::TabTotal);
    Grid* g = w.grid("tgrid");
    auto statementsFor = [&](const QString& main, const QString& sub) {
        enterParcel(e, main, sub);
        // Only the statements run by the search click are counted, not those from entering the
        // parcel.
        const quint64 before = Db::statementCount();
        QTest::mouseClick(w.searchButtonOf(Tab::TabTotal), Qt::LeftButton);
        return Db::statementCount() - before;
    };
    const quint64 quiet = statementsFor("40", "1");
    QCOMPARE(g->dataRowCount(), 5);
    const quint64 busy = statementsFor("41", "0");
    QCOMPARE(g->dataRowCount(), 60);
    QCOMPARE(w.resultPanel(Tab::TabTotal)->title(), QString("검색된 문서 및 도면 (60건)"));
    // Equal counts, at most 8, show the number of statements does not grow with the number of rows
    // listed.
    QCOMPARE(busy, quiet);
    QVERIFY2(busy <= 8, qPrintable(QString("%1 statements").arg(busy)));
    // The rows still name their survey kinds: maps first, GDB files last.
    QStringList maps, gdbs, expectedMaps, expectedGdbs;
    for (int i = 100; i < 112; ++i) {
        const QString kind = C8_Lib::GetCkKindName(1 + i % 3);
        expectedMaps << QString("2010년_%1_1/1200_1").arg(kind);
        expectedGdbs << QString("2010년_%1").arg(kind);
        // Grid rows 1..12 hold the 12 maps and rows 49..60 (i-99+48) the 12 GDB files, the last
        // rows of the 60.
        maps << g->cell(2, i - 99);
        gdbs << g->cell(2, i - 99 + 48);
    }
    // Both sides are sorted, so only each block's contents are compared, not the order inside it.
    for (QStringList* l : {&maps, &gdbs, &expectedMaps, &expectedGdbs}) l->sort();
    QCOMPARE(maps, expectedMaps);
    QCOMPARE(gdbs, expectedGdbs);
    QVERIFY(rec.texts.isEmpty());
}

void TestTotalSearchFields::cardRowsNameTheirCategories() {
    vztest::seedCategories();
    // Documents i=1..3 on 41-0 give cards with gubun 1+i%5, that is 2, 3 and 4.
    seedDocumentsOf(41, 0, 1, 3);
    // A card whose category has no row reads as the lookup's "not found".
    vztest::execSql("insert into c_cardfile (xbun, xcode, gubun, juso1, juso2, juso3, frck, fpath, fname) values "
                    "(99, '25021', 999, 41, 0, '', 0, 'card\\', 'k99.png')");
    MessageRecorder rec(true);
    Ttotal_view2 w;
    showActive(w);
    w.sel()->setCurrentIndex(Tab::TabCard);
    AddressEntry* e = w.entry(Tab::TabCard);
    enterParcel(e, "41", "0");
    QTest::mouseClick(w.searchButtonOf(Tab::TabCard), Qt::LeftButton);
    Grid* c = w.grid("cgrid");
    // Three seeded cards plus card 99, whose gubun 999 has no category row.
    QCOMPARE(c->dataRowCount(), 4);
    for (int r = 1; r <= 3; ++r) {
        // The same formula as in the seeding with r in place of i, so row r is expected to be the
        // card with xbun r.
        const int gubun = 1 + (r % 5);
        QCOMPARE(c->cell(1, r), C8_Lib::GetGubun3Name(gubun, 1));
        QCOMPARE(c->cell(2, r), C8_Lib::GetGubun3Name(gubun, 2));
        QCOMPARE(c->cell(3, r), C8_Lib::GetGubun3Name(gubun, 3));
        QVERIFY(c->cell(1, r) != C8_Lib::kNoDataOld);
    }
    // The card without a category shows kNoDataOld in its first and third columns.
    QCOMPARE(c->cell(1, 4), C8_Lib::kNoDataOld);
    QCOMPARE(c->cell(3, 4), C8_Lib::kNoDataOld);
}

QTEST_MAIN(TestTotalSearchFields)
#include "tst_total_search_fields.moc"
