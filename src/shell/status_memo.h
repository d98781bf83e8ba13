#pragma once
// The lines of the main window's status memo: the user, the database and share connections,
// each kind's store folder, the statistics block and the notice file.
#include "shell/login_state.h"

#include <QStringList>

namespace StatusMemo {

// The administrator id for whom the statistics block is shown (with [public] memock = "1").
inline constexpr const char* kStatisticsUser = "chiefadmin";

// Appends the memo's lines to out. A failing statement of the statistics block throws VzError;
// the lines added before it stay in out and the notice lines are not added.
void build(const LoginState& s, QStringList& out);

// The parts, for the window and the tests.
void addConnectionLines(const LoginState& s, const QString& memberName, QStringList& out);
void addStatistics(QStringList& out);      // runs the counts on the database; may throw
void addNotice(QStringList& out);          // nothing when notice.txt is missing

// Counts as the memo shows them: grouped with the Korean locale ("1,234"), whatever the machine's.
QString formatCount(qint64 n);

// c_member.xname of id, or "자료없음".
QString memberName(const QString& id);

} // namespace StatusMemo
