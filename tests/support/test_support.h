#pragma once
// Shared pieces of the tests.
//
// Database tests run on SQLite always and on PostgreSQL when VZ_TEST_PG names a server
// ("host=127.0.0.1 port=5433 user=postgres"). Put VZ_BACKENDS() in initTestCase_data() and call
// vztest::openBackend() in init(): every test then runs once per backend on a fresh database
// with the whole schema, connected as the program's LumoDB.
//   void initTestCase_data() { VZ_BACKENDS(); }
//   void init() { VZ_OPEN_BACKEND(); }
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

class QImage;
class QWidget;

namespace vztest {

void addBackendRows();              // QTest rows "sqlite" and, with VZ_TEST_PG, "postgres"
bool postgresAvailable();
// A fresh empty database with the schema, connected as LumoDB, on "sqlite" or "postgres".
// Lookup rows of data/sample are imported when withLookups. In init(): VZ_OPEN_BACKEND().
void openBackend(const QString& backend, bool withLookups = true);
void openSqlite(bool withLookups = true);
void closeBackend();
QString currentBackend();

// A temporary home folder for the program (AppPaths::setHome), removed at exit.
QString makeHome();

// Runs a statement and returns the first column of the first row (or an empty variant).
QVariant scalar(const QString& sql);
// Runs a statement. After an INSERT the PostgreSQL sequences of the table's keys go on after its
// largest key (rows a fixture inserts with their keys never collide with the program's own).
void execSql(const QString& sql);

// Logs a user in for window tests: sets Login() with the given level.
void setUser(int power, int usercode = 1, const QString& id = QStringLiteral("tester"));

// Writes the land-register category tree of data/sample/categories.csv into c_gubun1..3 with
// fixed codes: code3 as in the file, code1 and code2 numbered from 1 in order of first appearance
// (the card windows rely on code3: forest 6..9 and 15..18).
void seedCategories();

// Types `text` into `w` as a clerk does: ASCII characters as key clicks, Korean text as what an
// input method commits, one character at a time.
void typeText(QWidget* w, const QString& text);

// Pictures of windows, for a look at them: written only when asked, as <name>.png into the folder
// VZ_SHOTS names (made when missing); without it nothing is written anywhere. shotsAsked() for a
// look that needs more than the picture of the window as the test has it.
bool shotsAsked();
void saveShot(QWidget* w, const QString& name);
void saveShot(const QImage& image, const QString& name);

// The built set-up tool (build/tools/vzadmin/vzadmin); "" when it is not built.
QString vzadminPath();

// After rows were written with explicit keys: the PostgreSQL sequences of those key columns go on
// after the largest key, so the program's own inserts do not collide with them. (table, column)
void resetSequences(const QList<QPair<QString, QString>>& columns);

} // namespace vztest

#define VZ_BACKENDS()                                                                              \
    do {                                                                                           \
        QTest::addColumn<QString>("backend");                                                      \
        vztest::addBackendRows();                                                                  \
    } while (0)

#define VZ_OPEN_BACKEND()                                                                          \
    do {                                                                                           \
        QFETCH_GLOBAL(QString, backend);                                                           \
        vztest::openBackend(backend);                                                              \
    } while (0)
