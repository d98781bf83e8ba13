#pragma once
// The one database connection of the program and the statement helper every caller uses.
//
// Statements are fixed text with named placeholders (:aa, :bb, ...); values go only through
// bind(). Failures throw VzError with the driver's text, which never contains the password.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

class ProfileFile;

struct DbConfig {
    enum class Driver { Sqlite, Postgres };
    Driver driver = Driver::Sqlite;
    QString sqlitePath;   // SQLite: the database file
    QString host;         // PostgreSQL: [public] db_dir
    QString name = QStringLiteral("VMDB");
    QString user = QStringLiteral("vmuser");
    QString password;     // empty: PostgreSQL's own ~/.pgpass or trust
    int port = 5432;

    // [public] db_driver, db_dir, db_name, db_user, db_port, db_password; home is where the
    // default SQLite file VMDB.sqlite lives.
    static DbConfig fromProfile(const ProfileFile& ini, const QString& home);
    // A readable description for logs and messages: never the password.
    QString describe() const;
};

namespace Db {
inline constexpr const char* kConnection = "LumoDB";

// Opens the program's connection (closing an open one first). A SQLite file that does not exist
// is refused like an unreachable server; it is never created here. Returns false with the
// reason in *error.
bool connect(const DbConfig& cfg, QString* error, const QString& connectionName = kConnection);
void disconnect(const QString& connectionName = kConnection);
bool isOpen(const QString& connectionName = kConnection);
QSqlDatabase database(const QString& connectionName = kConnection);
bool isPostgres(const QSqlDatabase& db);
// A PostgreSQL connection that no longer answers is opened again (the next command then runs on
// a new session). Returns true when it had been lost.
bool reopenIfLost(QSqlDatabase& db, const QString& sqlState = QString());
// Statements run through SqlQuery since the program started (benchmarks and tests count them).
quint64 statementCount();
}

class SqlQuery {
public:
    explicit SqlQuery(const QSqlDatabase& db = Db::database());

    // Adds one fixed line of statement text (lines are joined as they stand).
    SqlQuery& add(const QString& line);
    SqlQuery& bind(const QString& name, const QVariant& value);
    SqlQuery& bindNull(const QString& name, QMetaType::Type type = QMetaType::QString);

    // Runs the statement; throws VzError in Korean on failure (the driver's text as detail, the
    // bound values blanked out). A lost PostgreSQL connection is opened again for the next
    // command. A text value with a NUL character is refused.
    SqlQuery& exec();
    SqlQuery& open() { return exec(); }
    bool next() { return q_.next(); }
    // Runs and tells whether at least one row came back (positions on it).
    bool first() { exec(); return q_.next(); }

    QVariant value(const QString& column) const;
    QString str(const QString& column) const;      // NULL reads as ""
    qint64 integer(const QString& column) const;   // NULL or text that is no number reads as 0
    bool isNull(const QString& column) const;
    int rowsAffected() const { return q_.numRowsAffected(); }
    QSqlQuery& raw() { return q_; }
    const QString& text() const { return text_; }

private:
    [[noreturn]] void fail();   // throws the Korean message with the driver's text as detail
    QSqlDatabase db_;
    QSqlQuery q_;
    QString text_;
    QList<QPair<QString, QVariant>> binds_;
    bool prepared_ = false;
};

// One transaction on the connection: commit() makes it stick; otherwise it rolls back when it
// goes out of scope.
class DbTransaction {
public:
    explicit DbTransaction(QSqlDatabase db = Db::database());
    ~DbTransaction();
    void commit();
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;

private:
    QSqlDatabase db_;
    bool active_ = false;
};
