// Entry fields of the survey-bundle windows typed as a clerk types them. The dashed date fields
// of every window that has one: digits in typing order, blanks as zeros, open places closed when
// the field is left, a date that does not exist held in its field and refused by the window's
// command, and what the command stores. The kind and land-category lists chosen by typed position.
#include "address/address_entry.h"
#include "address/entry_fields.h"
#include "bundles/ck_insertu.h"
#include "bundles/ck_selectu.h"
#include "bundles/ck_store.h"
#include "bundles/ck_viewu.h"
#include "bundles/gdb_insertu.h"
#include "bundles/gdb_selectu.h"
#include "bundles/gdb_viewu.h"
#include "bundles/mz_insertu.h"
#include "bundles/mz_viewu.h"
#include "gdb_window_fixture.h"
#include "platform/message_box.h"
#include "platform/vz_error.h"
#include "shell/grid.h"
#include "viewer/image_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>
#include <memory>

namespace {

enum Window { CkInsert, CkSelect, GdbInsert, GdbSelect };
const char* const kWindowNames[] = {"ck_insert", "ck_select", "gdb_insert", "gdb_select"};
const QString kSurveyStored = "20110601";      // the stored dates of the bundles the edit windows open
const QString kInspectionStored = "20110701";

QPushButton* shownButton(QWidget* w, const QString& caption) {
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == caption && b->isVisible()) return b;
    return nullptr;
}

void writeScan(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    if (!img.save(path, "JPG")) qFatal("cannot write %s", qPrintable(path));
}

void chooseVillage(AddressEntry* e) {
    e->districtBox()->setCurrentIndex(e->districtBox()->findText("벨모르읍"));
    e->xjuso1Select();
    e->villageBox()->setCurrentIndex(e->villageBox()->findText("중앙리"));
}

// A click into a date field, then Ctrl+A: what is typed next replaces the date.
void clickInto(DashedDateField* field) {
    QTest::mouseClick(field, Qt::LeftButton);
    QVERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
}

void showActive(QWidget* w) {
    w->resize(1400, 900);
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// Brings the tab page that holds `w` to the front.
void bringPageToFront(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr))
            if (tabs->indexOf(p) >= 0) tabs->setCurrentWidget(p);
}

} // namespace

class TestBundleEntry : public QObject {
    Q_OBJECT
    GdbWindowFixture fx;
    QString ckStore;

    // A survey-map bundle on 벨모르읍 중앙리 12-3 with the stored dates above.
    void registerCkBundle() {
        CkRegistration r;
        r.scanPath = fx.userDir + "/stored.jpg";
        writeScan(r.scanPath);
        r.surveyDate = "2011-06-01";
        r.inspectionDate = "2011-07-01";
        CkParcel p;
        p.xcode = "25021";
        p.juso1 = 12;
        p.juso2 = 3;
        p.zimok = "01";
        p.xv = 100;
        p.yv = 120;
        r.parcels << p;
        CkStore(ckStore).registerBundle(r);
    }

    // Opens the window ready for its dates: a scan and a marked parcel, a GDB file and a parcel,
    // or the stored bundle opened by a search with one hit.
    QWidget* openWindow(int window) {
        try {
            return openWindowOf(window);
        } catch (const VzError& e) {
            qWarning("%s", qPrintable(e.text()));
            return nullptr;
        }
    }
    QWidget* openWindowOf(int window) {
        switch (window) {
        case CkInsert: {
            auto* w = new Tck_insert;
            showActive(w);
            const QString scan = fx.userDir + "/map.jpg";
            writeScan(scan);
            if (!w->chooseScan(scan)) return w;
            w->address()->setNumbers("12", "3");
            w->suiButton4Click();
            w->suiButton6Click();
            w->ImgView()->viewport()->repaint();
            QApplication::processEvents();
            w->suiButton16Click();
            return w;
        }
        case CkSelect: {
            registerCkBundle();
            auto* w = new Tck_select;
            showActive(w);
            chooseVillage(w->xjuso);
            w->xjuso->setNumbers("12", "3");
            guardedCommand(w, [&] { w->suiButton18Click(); });
            return w;
        }
        case GdbInsert: {
            auto* w = new Tgdb_insert;
            showActive(w);
            w->chooseGdb(fx.file("plan.gdb"));
            GdbWindowFixture::enter(w->address(), "12", "3");
            w->addParcelClick();
            return w;
        }
        default: {
            fx.registerBundle("stored.gdb", "2011-06-01", 1, false);
            vztest::execSql("update c_gdbfile set sdate = '20110701'");
            auto* w = new Tgdb_select;
            showActive(w);
            GdbWindowFixture::enter(w->address(), "12", "3");
            w->searchClick();
            return w;
        }
        }
    }

    static DashedDateField* dateField(QWidget* w, int window, bool inspection) {
        switch (window) {
        case CkInsert: return inspection ? static_cast<Tck_insert*>(w)->msdate() : static_cast<Tck_insert*>(w)->medate();
        case CkSelect: return inspection ? static_cast<Tck_select*>(w)->msdate : static_cast<Tck_select*>(w)->medate;
        case GdbInsert: return inspection ? static_cast<Tgdb_insert*>(w)->inspectionDate() : static_cast<Tgdb_insert*>(w)->surveyDate();
        default: return inspection ? static_cast<Tgdb_select*>(w)->inspectionDate() : static_cast<Tgdb_select*>(w)->surveyDate();
        }
    }

    static QString storedDate(int window, bool inspection) {
        const QString table = window == CkInsert || window == CkSelect ? "c_ckfile" : "c_gdbfile";
        return vztest::scalar(QString("SELECT %1 FROM %2").arg(inspection ? "sdate" : "edate", table)).toString();
    }

private Q_SLOTS:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        vztest::setUser(1, 7);
        fx.setUp();
        ckStore = fx.tmp->filePath("ckstore");
        QDir().mkpath(ckStore);
        Ini().writeString("ck", "savedir", ckStore);
        Ini().writeString("ck", "redir", fx.redir);
        Ini().writeString("ck", "opendir", fx.userDir);
    }
    void cleanup() { vztest::closeBackend(); }

    void typedDateIsShownAndStored_data() {
        QTest::addColumn<int>("window");
        QTest::addColumn<bool>("inspection");
        QTest::addColumn<QString>("typed");     // "" empties the field
        QTest::addColumn<QString>("typing");    // shown before the field is left
        QTest::addColumn<QString>("shown");     // shown once it is left
        QTest::addColumn<QString>("stored");    // "" : refused, nothing new stored
        struct Case { const char* name; const char* typed; const char* typing; const char* shown; const char* stored; };
        const Case cases[] = {
            {"digits", "20240315", "2024-03-15", "2024-03-15", "20240315"},
            {"dashes typed", "2024-03-15", "2024-03-15", "2024-03-15", "20240315"},
            {"blanks are zeros", "2024 3 5", "2024-03-05", "2024-03-05", "20240305"},
            {"open place closed on leaving", "2024031", "2024-03-1_", "2024-03-10", "20240310"},
            {"no month 13", "20241345", "2024-13-45", "2024-13-45", ""},
            {"no 29 February 2023", "20230229", "2023-02-29", "2023-02-29", ""},
            {"left empty", "", "____-__-__", "0000-00-00", "00000000"},
        };
        for (int window : {CkInsert, CkSelect, GdbInsert, GdbSelect})
            for (bool inspection : {false, true})
                for (const Case& c : cases) {
                    // The inspection date shares the field class: its own message and column
                    // are what a few cases show.
                    if (inspection && QString(c.name) != "digits" && QString(c.name) != "no month 13"
                        && QString(c.name) != "left empty")
                        continue;
                    QString stored = c.stored;
                    // The edit windows refuse a change without a survey date.
                    if (QString(c.typed).isEmpty() && !inspection && (window == CkSelect || window == GdbSelect)) stored.clear();
                    QTest::addRow("%s %s %s", kWindowNames[window], inspection ? "inspection" : "survey", c.name)
                        << window << inspection << QString(c.typed) << QString(c.typing) << QString(c.shown) << stored;
                }
    }

    void typedDateIsShownAndStored() {
        QFETCH(int, window);
        QFETCH(bool, inspection);
        QFETCH(QString, typed);
        QFETCH(QString, typing);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        MessageRecorder rec(true);
        std::unique_ptr<QWidget> w(openWindow(window));
        QVERIFY(w);
        const bool edit = window == CkSelect || window == GdbSelect;
        const QString before = edit ? storedDate(window, inspection) : QString();
        if (edit) QCOMPARE(before, inspection ? kInspectionStored : kSurveyStored);
        DashedDateField* field = dateField(w.get(), window, inspection);
        QVERIFY(field->isVisible());

        // The clerk clicks into the field, selects what it holds and types.
        clickInto(field);
        if (typed.isEmpty()) QTest::keyClick(field, Qt::Key_Delete);
        else QTest::keyClicks(field, typed);
        QCOMPARE(field->displayText(), typing);

        rec.clear();
        QTest::keyClick(field, Qt::Key_Tab);
        QApplication::processEvents();
        const QString fieldMessage = inspection ? DashedDateField::inspectionDateMessage() : DashedDateField::surveyDateMessage();
        const bool refusedOnLeaving = QString(stored).isEmpty() && shown != DashedDateField::noDate();
        if (refusedOnLeaving) {
            QCOMPARE(field->displayText(), shown);
            QTRY_VERIFY(field->hasFocus());   // held in its field, with the field's message
            QCOMPARE(rec.texts, QStringList{fieldMessage});
        } else {
            QCOMPARE(field->displayText(), shown);
            QVERIFY(!field->hasFocus());
            QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.texts.join(" | ")));
        }

        // The window's own command: "등록" or "수정".
        QPushButton* command = shownButton(w.get(), edit ? "수정" : "등록");
        QVERIFY(command);
        rec.clear();
        QTest::mouseClick(command, Qt::LeftButton);
        QApplication::processEvents();
        if (stored.isEmpty()) {
            QVERIFY2(rec.texts.contains(fieldMessage) || rec.texts.contains(DashedDateField::surveyDateMessage()),
                     qPrintable(rec.texts.join(" | ")));
            QVERIFY(!rec.texts.contains("등록이 완료되었습니다."));
            QVERIFY(!rec.texts.contains("수정이 완료되었습니다."));
            if (edit) QCOMPARE(storedDate(window, inspection), before);
            else QCOMPARE(vztest::scalar(QString("SELECT COUNT(*) FROM %1").arg(window == CkInsert ? "c_ckfile" : "c_gdbfile")).toInt(), 0);
        } else {
            QVERIFY2(rec.texts.contains(edit ? "수정이 완료되었습니다." : "등록이 완료되었습니다."), qPrintable(rec.texts.join(" | ")));
            QCOMPARE(storedDate(window, inspection), stored);
        }
    }

    // Enter walks the dates and names in the window's order.
    void enterWalksTheDatesAndNames_data() {
        QTest::addColumn<int>("window");
        for (int window : {CkInsert, CkSelect, GdbInsert, GdbSelect}) QTest::addRow("%s", kWindowNames[window]) << window;
    }
    void enterWalksTheDatesAndNames() {
        QFETCH(int, window);
        MessageRecorder rec(true);
        std::unique_ptr<QWidget> w(openWindow(window));
        QVERIFY(w);
        DashedDateField* survey = dateField(w.get(), window, false);
        DashedDateField* inspection = dateField(w.get(), window, true);
        clickInto(survey);
        QTest::keyClicks(survey, "20100405");
        QTest::keyClick(survey, Qt::Key_Return);
        QApplication::processEvents();
        auto* surveyor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(surveyor && surveyor != survey && surveyor != inspection);
        vztest::typeText(surveyor, "김측량");
        QTest::keyClick(surveyor, Qt::Key_Return);
        QApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), inspection);
        QCOMPARE(inspection->selectedText(), inspection->displayText());   // selected: typing replaces it
        QTest::keyClicks(inspection, "20100406");
        QTest::keyClick(inspection, Qt::Key_Return);
        QApplication::processEvents();
        QWidget* inspector = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit*>(inspector) && inspector != surveyor);
        QTest::keyClick(inspector, Qt::Key_Return);
        QApplication::processEvents();
        QWidget* last = QApplication::focusWidget();
        switch (window) {
        case CkInsert: QCOMPARE(last, static_cast<Tck_insert*>(w.get())->address()->districtBox()); break;
        case GdbInsert: QCOMPARE(last, static_cast<QWidget*>(static_cast<Tgdb_insert*>(w.get())->kindList())); break;
        default: QCOMPARE(last, static_cast<QWidget*>(shownButton(w.get(), "수정"))); break;
        }
        QCOMPARE(survey->displayText(), QString("2010-04-05"));
        QCOMPARE(inspection->displayText(), QString("2010-04-06"));
        QVERIFY(rec.texts.isEmpty());
    }

    // The kind and land-category lists of the register windows: only digits can be typed; leaving
    // with a number chooses the item at that position (0 is the first); an empty list or a number
    // that names no item keeps the focus; Enter moves on.
    void listsTakeTypedPositions_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("index");   // -1: the focus stays in the list
        for (const char* window : {"ck_insert", "mz_insert", "gdb_insert"})
            for (const char* list : {"kind", "zimok"}) {
                if (QString(window) == "gdb_insert" && QString(list) == "kind") continue;   // chosen only
                QTest::addRow("%s %s 2", window, list) << window << list << "2" << 2;
                QTest::addRow("%s %s letters dropped", window, list) << window << list << "a1b" << 1;
                QTest::addRow("%s %s 0 is the first", window, list) << window << list << "0" << 0;
                QTest::addRow("%s %s empty", window, list) << window << list << "" << -1;
                QTest::addRow("%s %s no such item", window, list) << window << list << "99" << -1;
            }
    }
    void listsTakeTypedPositions() {
        QFETCH(QString, window);
        QFETCH(QString, list);
        QFETCH(QString, typed);
        QFETCH(int, index);
        MessageRecorder rec(true);
        std::unique_ptr<QWidget> w;
        QComboBox* box = nullptr;
        QWidget* next = nullptr;
        if (window == "ck_insert") {
            auto* c = new Tck_insert;
            w.reset(c);
            box = list == "kind" ? c->mxkind() : c->zimok();
            next = list == "kind" ? static_cast<QWidget*>(c->mdoho()) : shownButtonOf(c, "추가", box);
        } else if (window == "mz_insert") {
            auto* m = new Tmz_insert;
            w.reset(m);
            box = list == "kind" ? m->mxkind() : m->zimok();
            next = list == "kind" ? static_cast<QWidget*>(m->mdoho()) : shownButtonOf(m, "추가", box);
        } else {
            auto* g = new Tgdb_insert;
            w.reset(g);
            box = g->zimok();
            next = shownButtonOf(g, "추가", box);
        }
        showActive(w.get());
        bringPageToFront(box);
        QVERIFY(box->isVisible());
        QVERIFY(box->count() > 3);
        QVERIFY(next);

        box->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(box->hasFocus());
        box->lineEdit()->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, typed);
        QTest::keyClick(box, Qt::Key_Tab);
        QApplication::processEvents();
        if (index < 0) {
            QTRY_VERIFY(box->hasFocus());
        } else {
            QVERIFY(!box->hasFocus());
            QCOMPARE(box->currentIndex(), index);
            QCOMPARE(box->currentText(), box->itemText(index));
        }
        // Enter moves on from a chosen item.
        box->setCurrentIndex(1);
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box, Qt::Key_Return);
        QApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), next);
        QCOMPARE(box->currentIndex(), 1);
        QVERIFY(rec.texts.isEmpty());
    }

    // The lists that are chosen only (edit and view windows): no typed key changes the choice,
    // Enter (and a choice) moves on to the command the list leads to.
    void choiceListsDropTypingAndEnterMovesOn_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("next");   // caption of the button Enter moves to; "" none
        QTest::newRow("gdb_select search kind") << "gdb_select" << "kind" << "검색";
        QTest::newRow("gdb_select land category") << "gdb_select" << "zimok" << "추가(등록)";
        QTest::newRow("gdb_select attachment kind") << "gdb_select" << "attachment" << "";
        QTest::newRow("ck_view search kind") << "ck_view" << "kind" << "검색";
        QTest::newRow("mz_view search kind") << "mz_view" << "kind" << "검색";
        QTest::newRow("gdb_view search kind") << "gdb_view" << "kind" << "검색";
    }
    void choiceListsDropTypingAndEnterMovesOn() {
        QFETCH(QString, window);
        QFETCH(QString, list);
        QFETCH(QString, next);
        MessageRecorder rec(true);
        std::unique_ptr<QWidget> w;
        QComboBox* box = nullptr;
        if (window == "gdb_select") {
            auto* g = new Tgdb_select;
            w.reset(g);
            box = list == "kind" ? g->searchKind() : list == "zimok" ? g->zimok() : g->attachmentKind();
        } else if (window == "ck_view") {
            auto* c = new Tck_view;
            w.reset(c);
            box = c->xkind();
        } else if (window == "mz_view") {
            auto* m = new Tmz_view;
            w.reset(m);
            box = m->xkind();
        } else {
            auto* g = new Tgdb_view;
            w.reset(g);
            box = g->xkind();
        }
        showActive(w.get());
        bringPageToFront(box);
        QVERIFY(box->isVisible());
        QVERIFY(box->count() > 2);
        box->setCurrentIndex(1);
        box->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(box->hasFocus());
        // Letters and digits, among them the first letters of the attachment kinds (CIF, DAT, GDB).
        QTest::keyClicks(box, "cdg0 3");
        QCOMPARE(box->currentIndex(), 1);
        QTest::keyClick(box, Qt::Key_Return);
        QApplication::processEvents();
        QCOMPARE(box->currentIndex(), 1);
        if (!next.isEmpty()) {
            auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
            QVERIFY2(button, "Enter left the focus on a control that is not a button");
            QCOMPARE(button->text(), next);
        }
        QVERIFY(rec.texts.isEmpty());
    }

    // The GDB edit window refuses a change whose inspection date does not exist, and keeps
    // the stored dates. (Its date fields are the class typed above.)
    void gdbChangeRefusesAnInspectionDateThatDoesNotExist() {
        MessageRecorder rec(true);
        std::unique_ptr<QWidget> w(openWindow(GdbSelect));
        QVERIFY(w);
        auto* g = static_cast<Tgdb_select*>(w.get());
        QCOMPARE(g->surveyDate()->dashed(), QString("2011-06-01"));
        g->inspectionDate()->setDashed("2024-13-45");
        rec.clear();
        QTest::mouseClick(shownButton(g, "수정"), Qt::LeftButton);
        QCOMPARE(rec.texts, QStringList{DashedDateField::inspectionDateMessage()});
        QCOMPARE(storedDate(GdbSelect, true), kInspectionStored);
        g->inspectionDate()->setDashed("2024-03-15");
        rec.clear();
        QTest::mouseClick(shownButton(g, "수정"), Qt::LeftButton);
        QVERIFY2(rec.texts.contains("수정이 완료되었습니다."), qPrintable(rec.texts.join(" | ")));
        QCOMPARE(storedDate(GdbSelect, true), QString("20240315"));
    }

private:
    // The shown button with this caption in the same group as `near`.
    static QWidget* shownButtonOf(QWidget* w, const QString& caption, QWidget* near) {
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == caption && near && b->parentWidget() == near->parentWidget()) return b;
        return nullptr;
    }
};

QTEST_MAIN(TestBundleEntry)
#include "tst_bundle_entry.moc"
