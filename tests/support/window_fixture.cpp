/*
 * Opens the program's windows by entry key for the window tests and drives them as a clerk does.
 * makeWindow maps a key to its kind's factory; openActive shows and activates the window and
 * records it in a list of guarded pointers that closeOpened empties at cleanup. shownState
 * flattens everything visible into one text, which enterOnButton compares before and after a press
 * to tell whether a command did anything. The row helpers click grid cells by one-based data row,
 * and setKindFolders writes each kind's folders into the settings before windows read them.
 */
#include "window_fixture.h"

#include "books/idn_factories.h"
#include "books/kpbb_factories.h"
#include "bundles/ck_factories.h"
#include "bundles/ck_select_factory.h"
#include "bundles/gdb_factories.h"
#include "bundles/mz_factories.h"
#include "cards/card_factories.h"
#include "search/total_view_factory.h"
#include "sheets/sheet_factories.h"
#include "shell/grid.h"
#include "shell/gubunu.h"
#include "shell/ini.h"
#include "shell/memberu.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTableWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

#include <utility>

namespace vztest {

void setKindFolders(const QString& root) {
    // For each of the eleven kinds three keys are written; root /tmp/h gives [ck] savedir =
    // /tmp/h/ck/savedir/, with the trailing slash, and the folder is made.
    ProfileFile ini = Ini();
    for (const char* kind : {"card", "card2", "ck", "gdb", "mz", "wd", "pd", "zi", "idn", "kp", "bb"}) {
        for (const char* key : {"savedir", "redir", "opendir"}) {
            const QString dir = root + QStringLiteral("/%1/%2").arg(QLatin1String(kind), QLatin1String(key));
            QDir().mkpath(dir);
            ini.writeString(QLatin1String(kind), QLatin1String(key), dir + QLatin1Char('/'));
        }
    }
}

QWidget* makeWindow(const QString& key) {
    // Exact keys are tested before the prefix tests, and the first match wins: every key starting
    // with "card" goes to the card factory, keys starting with "kp" or "bb" to the KP/BB factory.
    if (key == QLatin1String("gubun")) return new Tgubun;
    if (key == QLatin1String("member")) return new Tmember;
    if (key == QLatin1String("total_view2")) return createTotalViewWindow(nullptr);
    if (key == QLatin1String("idn_insert")) return createIdnInsertWindow(nullptr);
    if (key == QLatin1String("idn_select")) return createIdnSelectWindow(nullptr);
    if (key == QLatin1String("idn_view")) return createIdnViewWindow(nullptr);
    if (key.startsWith(QLatin1String("card"))) return createCardWindow(key, nullptr);
    if (key == QLatin1String("ck_insert")) return createCkInsertWindow(nullptr);
    if (key == QLatin1String("ck_select")) return createCkSelectWindow(nullptr);
    if (key == QLatin1String("ck_view")) return createCkViewWindow(nullptr);
    if (key == QLatin1String("gdb_insert")) return createGdbInsertWindow(nullptr);
    if (key == QLatin1String("gdb_select")) return createGdbSelectWindow(nullptr);
    if (key == QLatin1String("gdb_view")) return createGdbViewWindow(nullptr);
    if (key == QLatin1String("mz_insert")) return createMzInsertWindow(nullptr);
    if (key == QLatin1String("mz_select")) return createMzSelectWindow(nullptr);
    if (key == QLatin1String("mz_view")) return createMzViewWindow(nullptr);
    if (key.startsWith(QLatin1String("kp")) || key.startsWith(QLatin1String("bb"))) return createKpBbWindow(key, nullptr);
    if (key.startsWith(QLatin1String("zi")) || key.startsWith(QLatin1String("wd")) || key.startsWith(QLatin1String("pd")))
        return createSheetWindow(key, nullptr);
    return nullptr;
}

namespace {
QList<QPointer<QWidget>>& opened() {
    static QList<QPointer<QWidget>> windows;
    return windows;
}
} // namespace

QWidget* openActive(const QString& key) {
    QWidget* w = makeWindow(key);
    if (!w) return nullptr;
    // Without delete-on-close the window survives close(), so a test can still read it afterwards.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // Recorded before activation; the QPointer turns null once the window is deleted, so
    // closeOpened skips windows already gone.
    opened() << w;
    w->resize(1400, 900);
    w->show();
    w->activateWindow();
    // A window that never becomes active is deleted here, and its entry in the list turns null.
    if (!QTest::qWaitForWindowActive(w)) {
        delete w;
        return nullptr;
    }
    return w;
}

void closeOpened() {
    // std::exchange takes the list and leaves it empty, so a second call finds nothing; each
    // window is closed first so its close handling runs, then deleted.
    for (const QPointer<QWidget>& w : std::exchange(opened(), {}))
        if (w) {
            w->close();
            delete w;
        }
}

void bringForward(QWidget* w) {
    // Walks up from w; child is always the ancestor directly under p. A tab page sits in the tab
    // widget's inner stack, so the tab is also selected on the stack's parent.
    for (QWidget *child = w, *p = w->parentWidget(); p; child = p, p = p->parentWidget()) {
        if (auto* stack = qobject_cast<QStackedWidget*>(p)) {
            stack->setCurrentWidget(child);
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) tabs->setCurrentWidget(child);
        }
    }
}

QPushButton* shownButton(QWidget* window, const QString& caption) {
    // The first visible match in findChildren order is returned.
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->isVisible() && b->text() == caption) return b;
    return nullptr;
}

QString shownState(QWidget* window) {
    QStringList out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        // Only visible widgets count. A checked button gets "+", a tab widget its current index, a
        // table its row count followed by every cell's text.
        if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w)) out << g->title();
        else if (auto* e = qobject_cast<QLineEdit*>(w)) out << e->text();
        else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) out << m->toPlainText();
        else if (auto* c = qobject_cast<QComboBox*>(w)) out << c->currentText();
        else if (auto* b = qobject_cast<QAbstractButton*>(w)) out << b->text() + (b->isChecked() ? QStringLiteral("+") : QString());
        else if (auto* t = qobject_cast<QTabWidget*>(w)) out << QString::number(t->currentIndex());
        else if (auto* list = qobject_cast<QTableWidget*>(w)) {
            out << QString::number(list->rowCount());
            for (int r = 0; r < list->rowCount(); ++r)
                for (int c = 0; c < list->columnCount(); ++c)
                    if (const QTableWidgetItem* it = list->item(r, c)) out << it->text();
        }
    }
    // Other visible top-level windows, such as a message box, add their titles, so a dialog that
    // opens changes the state.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top != window) out << QStringLiteral("window ") + top->windowTitle();
    return out.join(QLatin1Char('\n'));
}

QString enterOnButton(QWidget* window, const QString& caption, const QStringList& said, bool quiet) {
    // The focus must already be on the visible button with that caption; otherwise the result
    // names the focused widget's class and its text or object name.
    auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
    if (!button || !button->isVisible() || button->text() != caption) {
        QWidget* f = QApplication::focusWidget();
        return QStringLiteral("the focus is on %1 '%2', not on \"%3\"")
            .arg(f ? QLatin1String(f->metaObject()->className()) : QLatin1String("nothing"),
                 f ? (qobject_cast<QAbstractButton*>(f) ? static_cast<QAbstractButton*>(f)->text() : f->objectName()) : QString(), caption);
    }
    QSignalSpy pressed(button, &QAbstractButton::clicked);
    const QString before = shownState(window);
    const qsizetype saidBefore = said.size();
    QTest::keyClick(button, Qt::Key_Return);
    if (pressed.count() != 1) return QStringLiteral("Enter pressed \"%1\" %2 times").arg(caption).arg(pressed.count());
    // `said` is the list the test's message hook fills, read by reference, so a message shown
    // during the press makes it longer than saidBefore.
    if (!quiet && said.size() == saidBefore && shownState(window) == before)
        return QStringLiteral("\"%1\" was pressed, but its command said and showed nothing").arg(caption);
    return QString();
}

namespace {
// The centre of the row's first shown cell, scrolled into view.
QPoint rowPoint(Grid* grid, int dataRow) {
    int column = 0;
    while (column < grid->columnCount() && (grid->isColumnHidden(column) || grid->columnWidth(column) <= 0)) ++column;
    // Data rows count from 1: data row 1 is model row 0.
    const QModelIndex cell = grid->model()->index(dataRow - 1, column);
    // Scrolled first, so the rectangle lies inside the viewport and the click reaches the cell.
    grid->scrollTo(cell);
    return grid->visualRect(cell).center();
}
} // namespace

void clickRow(Grid* grid, int dataRow) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowPoint(grid, dataRow));
}

void doubleClickRow(Grid* grid, int dataRow) {
    const QPoint at = rowPoint(grid, dataRow);
    // A single click precedes the double click, matching the clerk's sequence that selects the row
    // before opening it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

} // namespace vztest
