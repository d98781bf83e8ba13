#pragma once
// The one table of the main window's tool bar entries: caption, tab, guard, the rights levels
// that may use it and what it does. The main window builds its tool bars from this table and
// every command goes through check() before anything opens, so a hidden button, a menu or the
// start-up auto-open all meet the same guard and the same rights.
//
// Document windows are not known to the shell: the program registers a factory per entry key
// (src/app). An entry whose factory is not registered opens nothing and says so.
#include "shell/login_state.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

namespace WindowDispatch {

// What an entry needs before it does anything: the database and folder flags (all must hold).
enum Need : unsigned {
    NeedNothing = 0,
    NeedDb = 1u << 0,
    NeedCard = 1u << 1,
    NeedCard2 = 1u << 2,
    NeedIdn = 1u << 3,
    NeedCk = 1u << 4,
    NeedGdb = 1u << 5,
    NeedZi = 1u << 6,
    NeedMz = 1u << 7,
    NeedPd = 1u << 8,
    NeedWd = 1u << 9,
    NeedBb = 1u << 10,
    NeedKp = 1u << 11,
};

enum class Action {
    OpenWindow,     // a window through its registered factory
    StartProgram,   // a sibling program under Lib/
    SupportPage,    // the support web page
    InfoBox,        // the information box
    Quit,           // closes the main window
    Nothing,        // a menu item without a command
    Separator       // a tool bar separator (hidden with the entries beside it)
};

struct Entry {
    QString key;            // stable id, used by registerFactory() and the tests
    QString caption;        // the button's text
    QString tab;            // the tool bar tab
    unsigned needs = NeedNothing;
    QList<int> hiddenAt;    // rights levels that neither see nor may use the entry
    Action action = Action::OpenWindow;
    QString program;        // StartProgram: path below the home folder
    QString menu;           // entries of a drop-down button: the key of that button
};

// The tabs in order, and every entry in tab order, left to right.
const QStringList& tabs();
const QList<Entry>& entries();
const Entry* find(const QString& key);

bool guardHolds(const Entry& e, const LoginState& s);
bool rightsAllow(const Entry& e, const LoginState& s);
bool hiddenFor(const Entry& e, int userpower);
// Whether the main window offers the entry `key` to a logged-in user of that rights level. The
// commands of a window check this themselves, so an entry that is offered works and one that is
// not refuses however it is reached.
bool offeredTo(const QString& key, int userpower);
// Throws VzError("사용 권한이 없는 기능입니다! 확인하십시오.") unless offeredTo(key, Login().userpower).
void requireOffered(const QString& key);
// The text of a refused right.
QString noRightsMessage();

enum class Verdict {
    Go,            // guard and rights hold, and there is something to do
    GuardFailed,   // database or a folder missing: nothing happens, the memo tells why
    NoRights,      // the user's level may not use the entry
    NotReady,      // a window whose factory is not registered
    NoSuchEntry
};
Verdict check(const QString& key, const LoginState& s);

// Window factories. The argument is the parent to use (the main window passes nullptr: the
// window is a top-level window of the application).
using Factory = std::function<QWidget*(QWidget* parent)>;
void registerFactory(const QString& entryKey, Factory factory);
Factory factory(const QString& entryKey);
bool hasFactory(const QString& entryKey);
// Back to the built-in factories only (the shell's own windows); for tests.
void resetFactories();

} // namespace WindowDispatch
