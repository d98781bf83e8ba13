#pragma once
// Creates the tables of the system on an empty database (SQLite or PostgreSQL) from the one
// definition in data/schema.sql, compiled into the program, and brings a database made by an
// earlier version of the definition up to it.
#include <QSqlDatabase>
#include <QStringList>

namespace Schema {
QStringList statements(bool postgres);   // the definition turned into the backend's dialect
void create(const QSqlDatabase& db);      // runs them in one transaction; throws VzError
QStringList tableNames();                 // every table the definition declares

// An index of the definition: name, table, columns in order, unique or not.
struct Index {
    QString name, table;
    QStringList columns;
    bool unique = false;
    QString statement;   // its CREATE INDEX statement
};
QList<Index> indexes();

struct UpgradeReport {
    QStringList created;   // "table c_x", "index ix_y", "index ix_y (columns changed)"
    // Unique indexes that rows of the database keep from being made, each with the values that
    // stand more than once and the keys of the rows holding them ("name1='토지' (2건: code1=3,
    // code1=4)"; nothing is deleted: the administrator decides which row goes).
    QStringList blocked;
    QStringList blockedIndexes;   // the names of those indexes
    QStringList notes;     // what the upgrade does not change (a column missing from a table)
    bool changed() const { return !created.isEmpty(); }
};
// Adds what the definition has and the database lacks: tables, indexes (also the unique ones
// the program relies on), and indexes of the same name over other columns are made again. Each
// step commits on its own; running it again changes nothing. Throws VzError when the database
// fails otherwise.
UpgradeReport upgrade(const QSqlDatabase& db);
// What upgrade() would add or make again ("table c_x", "index ix_y", "index ix_y (columns
// changed)"), read without writing anything: empty when the database is of this version.
QStringList pending(const QSqlDatabase& db);
// What the program says at start when pending() is not empty: the database is not used until an
// administrator has run "vzadmin upgrade".
QString upgradeNeededMessage();
}
