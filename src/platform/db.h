#pragma once
// The one database connection of the program and the statement helper every caller uses.
//
// Statements are fixed text with named placeholders (:aa, :bb, ...); values go only through
// bind(). Failures throw VzError with the system's Korean sentence for the clerk; what the driver
// said goes to the log (qWarning), never with the password or the values bound.
#include "platform/vz_error.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <memory>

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
    // How long a statement waits for a lock another workstation holds before it gives up with
    // a message (PostgreSQL lock_timeout, SQLite's busy timeout). [public] db_lock_timeout.
    static constexpr int kDefaultLockTimeout = 5;   // seconds
    int lockTimeout = kDefaultLockTimeout;

    // [public] db_driver, db_dir, db_name, db_user, db_port, db_password, db_lock_timeout; home
    // is where the default SQLite file VMDB.sqlite lives.
    static DbConfig fromProfile(const ProfileFile& ini, const QString& home);
    // The text of [public] db_lock_timeout when it is given but is no whole number of seconds
    // from 1 to 600, so that the default is used instead; "" when it is absent, empty or usable.
    static QString refusedLockTimeout(const ProfileFile& ini);
    // A readable description for logs and messages: never the password.
    QString describe() const;
    // The connection options of the driver: connect timeout and the lock wait above.
    QString connectOptions() const;
};

// A failure the database itself reported. The text is the Korean message alone (the driver's
// words are logged); reason() tells the failures a command answers in its own words.
class DbError : public VzError {
public:
    enum class Reason {
        Other,
        Busy,              // a lock another workstation holds was not released within the lock timeout
        UniqueViolation,   // a unique index refused the row
    };
    DbError(const QString& message, Reason reason) : VzError(message), reason_(reason) {}
    Reason reason() const { return reason_; }

private:
    Reason reason_;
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
// "다른 작업이 데이터베이스를 사용 중입니다. 잠시 후 다시 실행하십시오."
QString busyMessage();
// The reason a driver error stands for (lock wait given up, unique index).
DbError::Reason reasonOf(const QSqlError& error);

// The lock of the document stores' rows as a whole, held until the transaction ends. Every
// command that writes rows naming store files holds it shared (PostgreSQL; SQLite's write
// transactions exclude each other anyway) and the consistency check holds it alone while it
// decides that no row names a file and moves that file away, so the check never takes a file
// that a command is about to name. Waits at most the lock timeout (DbError::Reason::Busy).
void lockStoreRows(const QSqlDatabase& db, bool exclusive);
// Statements prepared since the program started (on PostgreSQL a statement kept prepared on its
// connection and run again is not counted again).
quint64 prepareCount();
// Whether a PostgreSQL connection opened by connect() keeps the statements it ran prepared for
// the next run of the same text (on from connect(); off frees them). Benchmarks compare the two.
void keepStatements(bool on, const QString& connectionName = kConnection);

// " for update" on PostgreSQL, "" on SQLite, whose write transactions hold the database's write
// lock from their start (BEGIN IMMEDIATE), so a row read in one cannot change before it ends.
QString forUpdate(const QSqlDatabase& db);

using ColumnValues = QList<QPair<QString, QVariant>>;
// A cell as SqlQuery::str() and SqlQuery::integer() read it: NULL reads as "" and as 0.
QString textOf(const QVariant& cell);
qint64 integerOf(const QVariant& cell);
// The row a command is about to change, read again inside the command's transaction (before it
// touches a file or a row) and held until the transaction ends: another workstation's command on
// the same row waits for this one to commit and then reads the row as this one left it. key
// finds the row; asRead holds the values the command (or its window) read before: when no row
// has the key, or a value differs, the row changed meanwhile and VzError(changedMessage) is
// thrown. A value is compared as it was read: an integer value with the cell read as an
// integer, any other with the cell read as text (so a NULL cell the window showed as 0 or ""
// still counts as unchanged). Table and column names are the caller's fixed texts, never input.
// Returns the row.
// A row another workstation holds past the lock timeout is refused with changedMessage too
// (followed by busyMessage()).
QSqlRecord lockRow(const QSqlDatabase& db, const QString& table, const ColumnValues& key, const ColumnValues& asRead,
                   const QString& changedMessage);

// Test seams, each called once and then forgotten: the next transaction about to begin (what the
// command read before stands read, nothing is locked yet), and the next row just locked by
// lockRow (the command holds it and has written nothing).
void onNextTransaction(std::function<void()> hook);
void onNextRowLock(std::function<void()> hook);
}

class SqlQuery {
public:
    explicit SqlQuery(const QSqlDatabase& db = Db::database());
    ~SqlQuery();
    SqlQuery(const SqlQuery&) = delete;
    SqlQuery& operator=(const SqlQuery&) = delete;

    // Adds one fixed line of statement text (lines are joined as they stand).
    SqlQuery& add(const QString& line);
    SqlQuery& bind(const QString& name, const QVariant& value);
    SqlQuery& bindNull(const QString& name, QMetaType::Type type = QMetaType::QString);

    // Runs the statement; throws VzError in Korean on failure (the driver's text as detail, the
    // bound values blanked out). A lost PostgreSQL connection is opened again for the next
    // command. A text value with a NUL character is refused.
    SqlQuery& exec();
    SqlQuery& open() { return exec(); }
    bool next() { return q_->next(); }
    // Runs and tells whether at least one row came back (positions on it).
    bool first() { exec(); return q_->next(); }

    QVariant value(const QString& column) const;
    QString str(const QString& column) const;      // NULL reads as ""
    qint64 integer(const QString& column) const;   // NULL or text that is no number reads as 0
    bool isNull(const QString& column) const;
    int rowsAffected() const { return q_->numRowsAffected(); }
    QSqlQuery& raw() { return *q_; }
    const QString& text() const { return text_; }

private:
    // On a connection opened by Db::connect to PostgreSQL a statement is prepared once and kept
    // on the connection for the next SqlQuery of the same text: each run then costs one round
    // trip instead of three (prepare, execute, deallocate). Such a query is borrowed from there.
    struct Borrowed;

    [[noreturn]] void fail();   // throws the Korean message with the driver's text as detail
    bool keptStatementOutdated();   // a kept statement failed as prepared in an older state
    QSqlDatabase db_;
    QSqlQuery own_;
    std::unique_ptr<Borrowed> borrowed_;   // the kept statement in use, if any
    QSqlQuery* q_ = &own_;                 // own_ or the borrowed statement's query
    QString text_;
    QList<QPair<QString, QVariant>> binds_;
    bool prepared_ = false;
    bool reused_ = false;   // prepared by an earlier SqlQuery of the same text
};

// One transaction on the connection: commit() makes it stick; otherwise it rolls back when it
// goes out of scope. A write lock SQLite cannot take within the lock timeout, or a commit that
// fails, throws DbError; the commit's detail always says what happened.
class DbTransaction {
public:
    explicit DbTransaction(QSqlDatabase db = Db::database());
    ~DbTransaction();
    void commit();
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;

private:
    // Why a COMMIT failed in the system's words, from the connection's state ("" when only the
    // driver knows); what the driver said goes to *driverSaid.
    QString commitFailure(bool wasOpen, QString* driverSaid) const;
    QSqlDatabase db_;
    bool active_ = false;
};
