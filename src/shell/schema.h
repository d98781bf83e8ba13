#pragma once
// Creates the tables of the system on an empty database (SQLite or PostgreSQL) from the one
// definition in data/schema.sql, compiled into the program.
#include <QSqlDatabase>
#include <QStringList>

namespace Schema {
QStringList statements(bool postgres);   // the definition turned into the backend's dialect
void create(const QSqlDatabase& db);      // runs them in one transaction; throws VzError
QStringList tableNames();                 // every table the definition declares
}
