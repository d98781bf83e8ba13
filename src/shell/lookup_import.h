#pragma once
// Imports the lookup tables (c_umgu, c_zipcode, c_zimok and the kind tables) from CSV files
// named <table>.csv with a header row naming the columns. Used by the set-up tool and tests.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace LookupImport {
QStringList lookupTables();
// Imports every <table>.csv found in dir; returns the number of rows written. Throws VzError.
int importAll(const QSqlDatabase& db, const QString& dir);
int importFile(const QSqlDatabase& db, const QString& table, const QString& csvPath);
QList<QStringList> parseCsv(const QString& text);
}
