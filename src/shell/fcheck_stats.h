#pragma once
// The computerization statistics: fourteen counts over the document tables, each gathered with
// grouped statements in memory (nothing is written, so two workstations running statistics at
// the same time never see each other's counts).
#include "platform/db.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <functional>

struct StatTotalRow {
    QStringList cells;
    QColor text;   // red for "합계", blue for "소계"
};

struct StatTable {
    int listWidth = 200;
    QStringList headers;
    QList<int> widths;
    QList<QStringList> rows;
    QList<StatTotalRow> totals;
};

namespace FcheckStats {
QStringList modeNames();   // the fourteen items of the mode list, in order
// mode 1..14 on the program's connection (or `db`); progress gets 0..100.
StatTable run(int mode, const std::function<void(int)>& progress = {}, const QSqlDatabase& db = Db::database());
// Registrations of colour cards per day.
StatTable registrationsPerDay();
}
