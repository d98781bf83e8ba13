#pragma once
// Opening the program's windows in the window tests as the main window opens them: by the key of
// the main window's entry ("ck_view", "kp_select", "gubun" ...), shown and active, so the focus
// moves as it does for the clerk.
#include <QString>
#include <QStringList>

class QWidget;
class QPushButton;
class Grid;

namespace vztest {

// Every kind's store, restore and scan folders ([kind] savedir, redir, opendir) below `root`.
void setKindFolders(const QString& root);
// The window of that entry key, made by its kind's factory (null for an unknown key).
QWidget* makeWindow(const QString& key);
// The window made, shown at 1400 x 900 and active; null when it could not be made or activated.
// It stays when it is closed (a test reads it after its close) until closeOpened() or its owner
// deletes it.
QWidget* openActive(const QString& key);
// Closes and deletes every window openActive() made that is still there, and with it what it
// holds (a GDB window's survey-file readers): a test's cleanup, so that no test leaves its windows
// to the next.
void closeOpened();
// Brings every tab or stacked page that holds `w` to the front.
void bringForward(QWidget* w);
// The shown push button of `window` with that caption (null if none).
QPushButton* shownButton(QWidget* window, const QString& caption);
// What the window shows, as one text: its shown labels, group titles, edits, lists, buttons, tabs
// and list rows. Two calls differ when a command changed anything the clerk sees.
QString shownState(QWidget* window);
// Enter on the focused push button: "" when the focus is on the shown button `caption`, Enter
// pressed it once and its command ran (it said something, the messages in `said` grew, or the
// window shows something else); otherwise what went wrong. A command that by design does nothing
// in the state the test left the window in is checked for the press alone (`quiet`).
QString enterOnButton(QWidget* window, const QString& caption, const QStringList& said, bool quiet = false);
// A click on the data row's first cell, then a double click, as a clerk opens a row.
void doubleClickRow(Grid* grid, int dataRow);
// A click on the data row's first cell.
void clickRow(Grid* grid, int dataRow);

} // namespace vztest
