// The Enter chains of the windows that end on a command button, outside the parcel address group
// (tst_address_windows types those): each chain is typed from its first field to its end, Enter
// included, and the Enter on the button runs the button's command.
#include "books/idn_insertu.h"
#include "books/idn_selectu.h"
#include "books/idn_viewu.h"
#include "books/pending_book_insert.h"
#include "books/pending_book_select.h"
#include "books/pending_book_view.h"
#include "bundles/ck_insertu.h"
#include "bundles/ck_selectu.h"
#include "bundles/ck_viewu.h"
#include "bundles/gdb_insertu.h"
#include "bundles/gdb_selectu.h"
#include "bundles/gdb_viewu.h"
#include "bundles/mz_insertu.h"
#include "bundles/mz_selectu.h"
#include "bundles/mz_viewu.h"
#include "address/address_entry.h"
#include "address/number_fields.h"
#include "platform/message_box.h"
#include "platform/window_rules.h"
#include "search/total_view2u.h"
#include "shell/gubunu.h"
#include "test_support.h"
#include "output_checks.h"
#include "window_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// One chain: the window, its first field (made ready as the clerk would), what is typed into each
// field of the chain before its Enter ("" for Enter alone), and the button it ends on.
struct Chain {
    QString window;
    std::function<QWidget*(QWidget*)> first;
    QStringList typed;
    QString button;
    bool quiet = false;   // the command does nothing in the window as the test opens it
};

template <class W, class F>
std::function<QWidget*(QWidget*)> field(F f) {
    return [f](QWidget* w) -> QWidget* { return f(static_cast<W*>(w)); };
}

QHash<QString, Chain>& chains() {
    static QHash<QString, Chain> all;
    return all;
}

void add(const char* name, Chain c) {
    chains().insert(QString::fromUtf8(name), c);
    QTest::newRow(name) << QString::fromUtf8(name);
}

} // namespace

class TestEnterChains : public QObject {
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

    // The rule itself, on a plain button in a plain window: Enter and the keypad's Enter press it
    // once; a held key (auto-repeat) and Enter with Ctrl or Alt press nothing.
    void enterPressesAFocusedButtonOnce() {
        QVERIFY(WindowRules::installed());
        QWidget w;
        auto* b = new QPushButton(QStringLiteral("등록"), &w);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        b->setFocus();
        QSignalSpy pressed(b, &QAbstractButton::clicked);
        QTest::keyClick(b, Qt::Key_Return);
        QTest::keyClick(b, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(pressed.count(), 2);
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(b, &held);
        QTest::keyClick(b, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(b, Qt::Key_Return, Qt::AltModifier);
        QCOMPARE(pressed.count(), 2);
    }

    void chainEndsOnItsButtonAndEnterRunsIt_data() {
        QTest::addColumn<QString>("chain");
        const QString search = QStringLiteral("검색");
        // Category codes: the name, then "등록" of its tab.
        add("Tgubun 구분3", {"gubun", field<Tgubun>([](Tgubun* w) { return w->gname3; }), {"A1"}, "등록"});
        add("Tgubun 구분2", {"gubun", field<Tgubun>([](Tgubun* w) { return w->gname2; }), {"A2"}, "등록"});
        add("Tgubun 구분1", {"gubun", field<Tgubun>([](Tgubun* w) { return w->gname1; }), {"A3"}, "등록"});
        // The kind lists of the searches: Enter goes to "검색".
        add("Tck_select kind", {"ck_select", field<Tck_select>([](Tck_select* w) { return w->xkind; }), {""}, search});
        add("Tck_view kind", {"ck_view", field<Tck_view>([](Tck_view* w) { return w->xkind(); }), {""}, search});
        add("Tgdb_view kind", {"gdb_view", field<Tgdb_view>([](Tgdb_view* w) { return w->xkind(); }), {""}, search});
        add("Tgdb_select kind", {"gdb_select", field<Tgdb_select>([](Tgdb_select* w) { return w->searchKind(); }), {""}, search});
        add("Tmz_view kind", {"mz_view", field<Tmz_view>([](Tmz_view* w) { return w->xkind(); }), {""}, search});
        add("Tmz_select kind", {"mz_select", field<Tmz_select>([](Tmz_select* w) { return w->xkind(); }), {""}, search});
        for (auto tab : {Ttotal_view2::TabGdb, Ttotal_view2::TabCk, Ttotal_view2::TabMz})
            add(qPrintable(QStringLiteral("Ttotal_view2 kind %1").arg(int(tab))),
                {"total_view2", field<Ttotal_view2>([tab](Ttotal_view2* w) { return w->kindList(tab); }), {""}, search});
        // The integrated search: the parcel of each tab (a village code, the lot numbers) down to
        // "검색", the card tab's building name, the sheet tabs' village, and every range.
        using T = Ttotal_view2;
        const QStringList parcel = {"25021", "12", "3"};
        for (auto tab : {T::TabTotal, T::TabGdb, T::TabCk, T::TabCard, T::TabIdn, T::TabMz})
            add(qPrintable(QStringLiteral("Ttotal_view2 parcel %1").arg(int(tab))),
                {"total_view2", field<T>([tab](T* w) { return w->entry(tab)->districtBox(); }), parcel, search});
        add("Ttotal_view2 building", {"total_view2", field<T>([](T* w) { return w->entry(T::TabCard)->buildingEdit(); }), {"A"}, search});
        for (auto tab : {T::TabZi, T::TabWd, T::TabPd})
            add(qPrintable(QStringLiteral("Ttotal_view2 village %1").arg(int(tab))),
                {"total_view2", field<T>([tab](T* w) { return w->entry(tab)->districtBox(); }), {"25021"}, search});
        auto range = [](NumberRangeField* r) {
            vztest::tick(r->box());
            return static_cast<QWidget*>(r->firstField());
        };
        for (auto tab : {T::TabGdb, T::TabCk, T::TabMz})
            add(qPrintable(QStringLiteral("Ttotal_view2 years %1").arg(int(tab))),
                {"total_view2", field<T>([tab, range](T* w) { return range(w->years(tab)); }), {"2001", "2002"}, search});
        for (auto tab : {T::TabCk, T::TabZi, T::TabWd, T::TabPd})
            add(qPrintable(QStringLiteral("Ttotal_view2 sheets %1").arg(int(tab))),
                {"total_view2", field<T>([tab, range](T* w) { return range(w->sheetRangeField(tab)); }), {"1", "9"}, search});
        // The survey and inspection fields of the edit windows, then "수정". Marked quiet: the command
        // does nothing while no bundle, book or picture is open, as the window opens.
        add("Tck_select dates", {"ck_select", field<Tck_select>([](Tck_select* w) { return w->medate; }),
                                 {"20200101", "kim", "20200102", "lee"}, "수정", true});
        add("Tgdb_select dates", {"gdb_select", field<Tgdb_select>([](Tgdb_select* w) { return w->surveyDate(); }),
                                  {"20200101", "kim", "20200102", "lee"}, "수정", true});
        // The land-category lists: Enter goes to the parcel's button.
        add("Tck_insert land category", {"ck_insert", field<Tck_insert>([](Tck_insert* w) { return w->zimok(); }), {""}, "추가"});
        add("Tck_select land category", {"ck_select", field<Tck_select>([](Tck_select* w) { return w->zimok2; }), {""}, "마커", true});
        add("Tgdb_insert land category", {"gdb_insert", field<Tgdb_insert>([](Tgdb_insert* w) { return w->zimok(); }), {""}, "추가"});
        add("Tgdb_select land category", {"gdb_select", field<Tgdb_select>([](Tgdb_select* w) { return w->zimok(); }), {""}, "추가(등록)", true});
        add("Tmz_insert land category", {"mz_insert", field<Tmz_insert>([](Tmz_insert* w) { return w->zimok(); }), {""}, "추가"});
        add("Tmz_select land category", {"mz_select", field<Tmz_select>([](Tmz_select* w) { return w->zimok2(); }), {""}, "추가"});
        // Book registration: year, classification number, title, "등록".
        add("Tidn_insert", {"idn_insert", field<Tidn_insert>([](Tidn_insert* w) { return w->f_sdate(); }), {"", "A-1", "B"}, "등록"});
        add("Tkp_insert", {"kp_insert", field<TBookInsert>([](TBookInsert* w) { return w->f_kname(); }), {"A-1", "B"}, "등록"});
        add("Tbb_insert", {"bb_insert", field<TBookInsert>([](TBookInsert* w) { return w->f_kname(); }), {"A-1", "B"}, "등록"});
        // The resolution-book edit window: its searches and the book's fields.
        add("Tidn_select year", {"idn_select", field<Tidn_select>([](Tidn_select* w) { return w->yearField(); }), {""}, search});
        add("Tidn_select classification", {"idn_select", field<Tidn_select>([](Tidn_select* w) {
                                               QTest::mouseClick(w->knameChoice(), Qt::LeftButton, {}, QPoint(4, w->knameChoice()->height() / 2));
                                               return w->knameField();
                                           }),
                                           {"A"}, search});
        add("Tidn_select book", {"idn_select", field<Tidn_select>([](Tidn_select* w) { return w->bookYear(); }), {"2010", "A-1", "B"}, "수정", true});
        add("Tidn_select page kind", {"idn_select", field<Tidn_select>([](Tidn_select* w) { return w->kindList(); }), {""}, "입력", true});
        add("Tidn_select added page kind", {"idn_select", field<Tidn_select>([](Tidn_select* w) { return w->addKindList(); }), {""}, "추가", true});
        // The resolution-book view: title, applicant name and number go to "검색"; the print range to "출력".
        add("Tidn_view title", {"idn_view", field<Tidn_view>([](Tidn_view* w) {
                                    QTest::mouseClick(w->titleChoice(), Qt::LeftButton, {}, QPoint(4, w->titleChoice()->height() / 2));
                                    return w->titleField();
                                }),
                                {"B"}, search});
        add("Tidn_view applicant", {"idn_view", field<Tidn_view>([](Tidn_view* w) { return w->nameField(); }), {"AB"}, search});
        add("Tidn_view applicant number", {"idn_view", field<Tidn_view>([](Tidn_view* w) { return w->regField(); }), {"123456"}, search});
        add("Tidn_view print range", {"idn_view", field<Tidn_view>([](Tidn_view* w) { return w->psu1(); }), {"1", "2"}, "출력", true});
        // The control-point and clan books.
        add("Tkp_select book", {"kp_select", field<TBookSelect>([](TBookSelect* w) { return w->s_kname(); }), {"A-1", "B"}, "수정", true});
        add("Tkp_select page kind", {"kp_select", field<TBookSelect>([](TBookSelect* w) { return w->f_bkind(); }), {""}, "입력/수정", true});
        add("Tbb_select page", {"bb_select", field<TBookSelect>([](TBookSelect* w) { return w->f_bkind(); }), {"", "A", "B"}, "입력/수정", true});
        add("Tbb_view name", {"bb_view", field<TBookView>([](TBookView* w) { return w->f_bname(); }), {"AB"}, search});
        add("Tbb_view number", {"bb_view", field<TBookView>([](TBookView* w) { return w->f_bid(); }), {"12"}, search});
        add("Tkp_view print range", {"kp_view", field<TBookView>([](TBookView* w) { return w->psu1(); }), {"1", "2"}, "출력", true});
    }
    void chainEndsOnItsButtonAndEnterRunsIt() {
        QFETCH(QString, chain);
        const Chain c = chains().value(chain);
        MessageRecorder msgs(true);
        std::unique_ptr<QWidget> w(vztest::openActive(c.window));
        QVERIFY(w);
        QWidget* first = c.first(w.get());
        QVERIFY(first);
        vztest::bringForward(first);
        QTRY_VERIFY(first->isVisible());
        if (QApplication::focusWidget() != first && !first->isAncestorOf(QApplication::focusWidget())) first->setFocus();
        for (int i = 0; i < c.typed.size(); ++i) {
            QWidget* at = QApplication::focusWidget();
            QVERIFY(at);
            if (!c.typed[i].isEmpty()) {
                if (auto* e = qobject_cast<QLineEdit*>(at)) e->selectAll();
                if (auto* list = qobject_cast<QComboBox*>(at); list && list->lineEdit()) list->lineEdit()->selectAll();
                QTest::keyClicks(at, c.typed[i]);
            }
            QTest::keyClick(at, Qt::Key_Return);
            QVERIFY2(QApplication::focusWidget() != at,
                     qPrintable(QStringLiteral("Enter %1 kept the focus on %2").arg(i + 1).arg(QLatin1String(at->metaObject()->className()))));
        }
        QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.texts.join('|')));
        const QString fault = vztest::enterOnButton(w.get(), c.button, msgs.texts, c.quiet);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
};

QTEST_MAIN(TestEnterChains)
#include "tst_enter_chains.moc"
