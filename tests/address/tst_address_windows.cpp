// The parcel address group as the clerk meets it in every document window: a village code typed
// into the district box and Enter fill district and village and move on to the window's next
// field; Enter in the lot numbers walks to the control the window names after the sub number, and
// where that is a command button, the next Enter runs its command.
#include "address/address_entry.h"
#include "address/number_fields.h"
#include "platform/message_box.h"
#include "test_support.h"
#include "window_fixture.h"
#include "viewer/image_panel.h"
#include "viewer/scale_combo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

const QString kCode = QStringLiteral("25021");   // 벨모르읍 중앙리 in data/sample

bool insideAnyGroup(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget())
        if (qobject_cast<AddressEntry*>(p)) return true;
    return false;
}

QString describe(QWidget* w) {
    if (!w) return QStringLiteral("nothing");
    QString d = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) d += QStringLiteral(" \"") + b->text() + QLatin1Char('"');
    return d;
}

// What the focus must be on: a button by caption, the group's own field by name, a list of the
// window outside the group, or a number field outside the group with its text selected.
struct Target {
    enum Kind { None, Button, Own, List, SelectedField, Building } kind = None;
    QString text;
    bool quiet = false;   // a button whose command does nothing in the window as the test opens it
};
Target button(const QString& caption) { return {Target::Button, caption}; }
Target quietButton(const QString& caption) { return {Target::Button, caption, true}; }
Target own(const QString& name) { return {Target::Own, name}; }
Target list() { return {Target::List, QString()}; }
Target selectedField() { return {Target::SelectedField, QString()}; }
Target building() { return {Target::Building, QString()}; }

bool hits(const Target& t, AddressEntry* group, QWidget* focus) {
    if (!focus) return false;
    switch (t.kind) {
    case Target::None: return false;
    case Target::Button: {
        auto* b = qobject_cast<QAbstractButton*>(focus);
        return b && b->text() == t.text;
    }
    case Target::Own: return group && focus->objectName().endsWith(t.text) && group->isAncestorOf(focus);
    case Target::Building: return focus->objectName() == QStringLiteral("xjuso5") || (!insideAnyGroup(focus) && qobject_cast<QLineEdit*>(focus));
    case Target::List: {
        QWidget* box = focus;
        if (qobject_cast<QLineEdit*>(focus) && qobject_cast<QComboBox*>(focus->parentWidget())) box = focus->parentWidget();
        return qobject_cast<QComboBox*>(box) && !qobject_cast<ScaleCombo*>(box) && !insideAnyGroup(box);
    }
    case Target::SelectedField: {
        auto* e = qobject_cast<QLineEdit*>(focus);
        return e && !insideAnyGroup(e) && !e->text().isEmpty() && e->selectedText() == e->text();
    }
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Target)

class TestAddressWindows : public QObject {
    Q_OBJECT
    QTemporaryDir folders_;
private Q_SLOTS:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        vztest::makeHome();
        vztest::setUser(0, 3);
        vztest::setKindFolders(folders_.path());
    }

    void enterWalksTheGroupIntoTheWindow_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("group");         // the window's n-th address group, in the order of its children
        QTest::addColumn<bool>("codeTyping");
        QTest::addColumn<Target>("next");       // after a village code (or a village chosen)
        QTest::addColumn<bool>("numbers");
        QTest::addColumn<Target>("afterSub");   // after Enter in the sub number
        QTest::addColumn<Target>("afterBuilding");   // card windows: after Enter in the building name
        const Target main = own(QStringLiteral("juso3"));   // xjuso3, rexjuso3, ...
        const Target search = button(QStringLiteral("검색"));
        QTest::newRow("Tck_insert") << "ck_insert" << 0 << true << main << true << list() << Target{};
        QTest::newRow("Tck_select search") << "ck_select" << 1 << true << main << true << search << Target{};
        QTest::newRow("Tck_select edit") << "ck_select" << 0 << false << main << true << list() << Target{};
        QTest::newRow("Tck_view") << "ck_view" << 0 << true << main << true << search << Target{};
        QTest::newRow("Tgdb_insert") << "gdb_insert" << 0 << true << main << true << list() << Target{};
        QTest::newRow("Tgdb_select search") << "gdb_select" << 1 << true << main << true << search << Target{};
        QTest::newRow("Tgdb_select edit") << "gdb_select" << 0 << false << main << true << list() << Target{};
        QTest::newRow("Tgdb_view") << "gdb_view" << 0 << true << main << true << search << Target{};
        QTest::newRow("Tmz_insert") << "mz_insert" << 0 << true << main << true << list() << Target{};
        QTest::newRow("Tmz_select search") << "mz_select" << 1 << true << main << true << search << Target{};
        QTest::newRow("Tmz_select edit") << "mz_select" << 0 << true << main << true << list() << Target{};
        QTest::newRow("Tmz_view") << "mz_view" << 0 << true << main << true << search << Target{};
        QTest::newRow("Tidn_view") << "idn_view" << 0 << true << main << true << search << Target{};
        QTest::newRow("Tidn_select search") << "idn_select" << 0 << true << main << true << search << Target{};
        QTest::newRow("Tkp_view") << "kp_view" << 0 << true << main << true << search << Target{};
        // "추가" of the page parcels is usable only while an application page is shown
        QTest::newRow("Tidn_select page parcels") << "idn_select" << 1 << true << main << false << Target{} << Target{};
        // "입력/수정" does nothing while no page is listed.
        QTest::newRow("Tkp_select") << "kp_select" << 0 << true << main << true << quietButton(QStringLiteral("입력/수정")) << Target{};
        QTest::newRow("Tcard_insert2") << "card_insert2" << 0 << true << list() << true << building() << button(QStringLiteral("추가 =>>"));
        // The card searches: Enter in the sub number goes straight to "검색", and so does Enter in
        // the (optional) building filter.
        QTest::newRow("Tcard_select2 search") << "card_select2" << 0 << true << main << true << search << search;
        QTest::newRow("Tcard_select2 edit") << "card_select2" << 1 << true << list() << true << building() << Target{};
        QTest::newRow("Tcard_view") << "card_view" << 0 << true << main << true << search << search;
        QTest::newRow("Tcard_view2") << "card_view2" << 0 << true << main << true << search << search;
        for (const char* k : {"wd_insert", "pd_insert", "zi_insert"})
            QTest::newRow(k) << QString::fromLatin1(k) << 0 << true << selectedField() << false << Target{} << Target{};
        for (const char* k : {"wd_select", "pd_select", "zi_select"}) {
            QTest::newRow(qPrintable(QString::fromLatin1(k) + " search")) << QString::fromLatin1(k) << 0 << true << selectedField() << false << Target{} << Target{};
            QTest::newRow(qPrintable(QString::fromLatin1(k) + " edit")) << QString::fromLatin1(k) << 1 << true << selectedField() << false << Target{} << Target{};
        }
        for (const char* k : {"wd_view", "pd_view"})
            QTest::newRow(k) << QString::fromLatin1(k) << 0 << true << selectedField() << false << Target{} << Target{};
    }
    void enterWalksTheGroupIntoTheWindow() {
        QFETCH(QString, window);
        QFETCH(int, group);
        QFETCH(bool, codeTyping);
        QFETCH(Target, next);
        QFETCH(bool, numbers);
        QFETCH(Target, afterSub);
        QFETCH(Target, afterBuilding);
        MessageRecorder msgs(true);
        std::unique_ptr<QWidget> w(vztest::openActive(window));
        QVERIFY(w);
        const QList<AddressEntry*> groups = w->findChildren<AddressEntry*>();
        QVERIFY2(group < groups.size(), "the window has fewer address groups");
        AddressEntry* g = groups[group];
        vztest::bringForward(g);
        QTRY_VERIFY(g->isVisible());

        if (codeTyping) {
            g->districtBox()->setFocus();
            g->districtBox()->lineEdit()->selectAll();
            QTest::keyClicks(g->districtBox()->lineEdit(), kCode);
            QTest::keyClick(g->districtBox()->lineEdit(), Qt::Key_Return);
            QCOMPARE(g->villageText(), QStringLiteral("중앙리"));
        } else {
            QTest::keyClick(g->districtBox(), Qt::Key_Return);   // typed keys dropped, Enter goes to the village
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(g->villageBox()));
            QTest::keyClick(g->villageBox(), Qt::Key_Return);
        }
        QVERIFY2(hits(next, g, QApplication::focusWidget()),
                 qPrintable(QStringLiteral("next field: focus on ") + describe(QApplication::focusWidget())));
        if (!numbers) return;

        QWidget* mainField = g->mainNumber();
        QWidget* subField = g->subNumber();
        QVERIFY(mainField && subField);
        mainField->setFocus();
        QTest::keyClicks(mainField, QStringLiteral("12"));
        QTest::keyClick(mainField, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), subField);
        QTest::keyClicks(subField, QStringLiteral("3"));
        QTest::keyClick(subField, Qt::Key_Return);
        QVERIFY2(hits(afterSub, g, QApplication::focusWidget()),
                 qPrintable(QStringLiteral("after the sub number: focus on ") + describe(QApplication::focusWidget())));
        // The chain ends on a command button: Enter there runs the command.
        if (afterSub.kind == Target::Button) {
            const QString fault = vztest::enterOnButton(w.get(), afterSub.text, msgs.texts, afterSub.quiet);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        if (afterBuilding.kind == Target::None) return;
        // The building name: reached by the chain, or clicked into where the chain passes it by.
        QLineEdit* buildingName = g->buildingEdit();
        QVERIFY(buildingName);
        if (QApplication::focusWidget() != buildingName) QTest::mouseClick(buildingName, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(buildingName));
        QTest::keyClicks(buildingName, QStringLiteral("A"));
        QTest::keyClick(buildingName, Qt::Key_Return);
        QVERIFY2(hits(afterBuilding, g, QApplication::focusWidget()),
                 qPrintable(QStringLiteral("after the building name: focus on ") + describe(QApplication::focusWidget())));
        if (afterBuilding.kind == Target::Button && afterSub.kind != Target::Button) {
            const QString fault = vztest::enterOnButton(w.get(), afterBuilding.text, msgs.texts, afterBuilding.quiet);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
    }

    // A main lot number of blanks and a stepping arrow: where the place takes the lot numbers as
    // typed the blanks are no number and say so; where it trims them they are empty and step from 0.
    void blankLotNumberSteps_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("group");
        QTest::addColumn<bool>("asTyped");
        QTest::newRow("Tcard_view") << "card_view" << 0 << true;
        QTest::newRow("Tcard_view2") << "card_view2" << 0 << true;
        QTest::newRow("Tmz_view") << "mz_view" << 0 << true;
        QTest::newRow("Tmz_select") << "mz_select" << 1 << true;
        QTest::newRow("Tck_select") << "ck_select" << 1 << true;
        QTest::newRow("Tcard_select2 (trimmed)") << "card_select2" << 0 << false;
        QTest::newRow("Tck_view (trimmed)") << "ck_view" << 0 << false;
        QTest::newRow("Tgdb_view (trimmed)") << "gdb_view" << 0 << false;
    }
    void blankLotNumberSteps() {
        QFETCH(QString, window);
        QFETCH(int, group);
        QFETCH(bool, asTyped);
        MessageRecorder msgs(true);
        std::unique_ptr<QWidget> w(vztest::openActive(window));
        QVERIFY(w);
        AddressEntry* g = w->findChildren<AddressEntry*>().value(group);
        QVERIFY(g);
        vztest::bringForward(g);
        QTRY_VERIFY(g->isVisible());
        g->districtBox()->setFocus();
        g->districtBox()->lineEdit()->selectAll();
        QTest::keyClicks(g->districtBox()->lineEdit(), kCode);
        QTest::keyClick(g->districtBox()->lineEdit(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(g->mainNumber()));
        QTest::keyClicks(g->mainNumber(), QStringLiteral("  "));
        QVERIFY(g->upButton() && g->upButton()->isVisible());
        QTest::mouseClick(g->upButton(), Qt::LeftButton);
        if (asTyped) {
            QCOMPARE(msgs.texts, QStringList{QStringLiteral("본번이 숫자가 아닙니다! 확인하십시오.")});
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(g->mainNumber()));
            QCOMPARE(g->mainText(), QStringLiteral("  "));
        } else {
            QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.texts.join('|')));
            QCOMPARE(g->mainText(), QStringLiteral("0"));
        }
    }

    // The year and sheet-number ranges beside the group: caption, start value, what a click on the
    // box does, and Enter from the first value to the last and on to "검색".
    void rangesWalkToTheSearch_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("sheets");        // a sheet-number range, else a year range
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("start");      // "year": the current year
        QTest::addColumn<bool>("clickFocuses");  // a click on the box puts the focus into the first value
        QTest::newRow("Tck_view") << "ck_view" << false << " 측량연도 :" << "year" << true;
        QTest::newRow("Tgdb_view") << "gdb_view" << false << " 측량연도 :" << "year" << true;
        QTest::newRow("Tmz_view") << "mz_view" << false << " 연도범위 :" << "year" << true;
        QTest::newRow("Tmz_select") << "mz_select" << false << " 연도 범위 :" << "0" << false;
        QTest::newRow("Tck_select") << "ck_select" << false << " 측량연도 :" << "year" << false;
        QTest::newRow("Tgdb_select") << "gdb_select" << false << " 측량연도 :" << "year" << false;
        for (const char* k : {"wd_select", "pd_select", "zi_select", "wd_view", "pd_view", "zi_view"})
            QTest::newRow(k) << QString::fromLatin1(k) << true << " 도호범위 :" << "0" << false;
    }
    void rangesWalkToTheSearch() {
        QFETCH(QString, window);
        QFETCH(bool, sheets);
        QFETCH(QString, caption);
        QFETCH(QString, start);
        QFETCH(bool, clickFocuses);
        MessageRecorder msgs(true);
        std::unique_ptr<QWidget> w(vztest::openActive(window));
        QVERIFY(w);
        NumberRangeField* range = sheets ? static_cast<NumberRangeField*>(w->findChild<SheetRangeField*>())
                                         : static_cast<NumberRangeField*>(w->findChild<YearRangeField*>());
        QVERIFY(range);
        vztest::bringForward(range);
        QTRY_VERIFY(range->isVisible());
        QCOMPARE(range->box()->text(), caption);
        const QString year = QString::number(QDate::currentDate().year());
        const QString startText = start == QStringLiteral("year") ? year : start;
        QCOMPARE(range->firstField()->text(), startText);
        QCOMPARE(range->lastField()->text(), startText);

        w->findChildren<AddressEntry*>().first()->districtBox()->setFocus();
        QTest::mouseClick(range->box(), Qt::LeftButton, {}, QPoint(6, range->box()->height() / 2));
        QVERIFY(range->box()->isChecked());
        QCOMPARE(QApplication::focusWidget() == range->firstField(), clickFocuses);

        const QString first = sheets ? QStringLiteral("5") : QString::number(QDate::currentDate().year() - 3);
        range->firstField()->setFocus();
        range->firstField()->selectAll();
        QTest::keyClicks(range->firstField(), first);
        QTest::keyClick(range->firstField(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(range->lastField()));
        if (sheets) QCOMPARE(range->lastField()->selectedText(), range->lastField()->text());
        range->lastField()->selectAll();
        QTest::keyClicks(range->lastField(), sheets ? QStringLiteral("9") : year);
        QTest::keyClick(range->lastField(), Qt::Key_Return);
        QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.last()));
        const QString fault = vztest::enterOnButton(w.get(), QStringLiteral("검색"), msgs.texts);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The single fields beside the group: the sheet number goes on to the scale list, the year of
    // an area sheet to its kind list, the enforcement year of a book to its name or to "검색".
    void singleFieldsMoveOn_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("field");   // "sheet", "year" or "enforcement"
        QTest::addColumn<Target>("next");
        for (const char* k : {"ck_insert", "mz_insert", "mz_select", "wd_insert", "pd_insert", "zi_insert", "wd_select", "pd_select",
                              "zi_select"})
            QTest::newRow(qPrintable(QString::fromLatin1(k) + " 도호")) << QString::fromLatin1(k) << "sheet" << list();
        QTest::newRow("mz_insert 연도") << "mz_insert" << "year" << list();
        QTest::newRow("mz_select 연도") << "mz_select" << "year" << list();
        QTest::newRow("idn_insert 시행연도") << "idn_insert" << "enforcement" << Target{Target::Building, QString()};
        QTest::newRow("idn_view 시행연도") << "idn_view" << "enforcement" << button(QStringLiteral("검색"));
    }
    void singleFieldsMoveOn() {
        QFETCH(QString, window);
        QFETCH(QString, field);
        QFETCH(Target, next);
        MessageRecorder msgs(true);
        std::unique_ptr<QWidget> w(vztest::openActive(window));
        QVERIFY(w);
        QLineEdit* f = nullptr;
        QString typed;
        if (field == QStringLiteral("sheet")) {
            for (SheetNumberField* s : w->findChildren<SheetNumberField*>())
                if (!qobject_cast<NumberRangeField*>(s->parentWidget()) && !f) f = s;
            typed = QStringLiteral("12");
        } else if (field == QStringLiteral("year")) {
            for (YearField* y : w->findChildren<YearField*>())
                if (!qobject_cast<NumberRangeField*>(y->parentWidget()) && !f) f = y;
            typed = QString::number(QDate::currentDate().year() - 1);
        } else {
            f = w->findChild<EnforcementYearField*>();
            typed = QString::number(QDate::currentDate().year() - 1);
        }
        QVERIFY(f);
        vztest::bringForward(f);
        QTRY_VERIFY(f->isVisible());
        f->setFocus();
        f->selectAll();
        QTest::keyClicks(f, typed);
        QTest::keyClick(f, Qt::Key_Return);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus != f && hits(next, nullptr, focus), qPrintable(QStringLiteral("focus on ") + describe(focus)));
        QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.last()));
        if (next.kind == Target::Button) {
            const QString fault = vztest::enterOnButton(w.get(), next.text, msgs.texts);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
    }
};

QTEST_MAIN(TestAddressWindows)
#include "tst_address_windows.moc"
