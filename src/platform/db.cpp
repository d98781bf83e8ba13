#include "platform/db.h"
#include "platform/db_fault.h"

#include "platform/profile_file.h"
#include "platform/vz_error.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <atomic>
#include <vector>

DbConfig DbConfig::fromProfile(const ProfileFile& ini, const QString& home) {
    DbConfig c;
    const QString drv = ini.readString(QStringLiteral("public"), QStringLiteral("db_driver"), QStringLiteral("sqlite")).toLower();
    c.driver = (drv == QLatin1String("postgres") || drv == QLatin1String("postgresql") || drv == QLatin1String("pg"))
                   ? Driver::Postgres : Driver::Sqlite;
    const QString dir = ini.readString(QStringLiteral("public"), QStringLiteral("db_dir"), QStringLiteral("0.0.0.0"));
    if (c.driver == Driver::Sqlite) {
        const bool named = !dir.isEmpty() && dir != QLatin1String("0.0.0.0");
        c.sqlitePath = named ? (QFileInfo(dir).isRelative() ? home + dir : dir) : home + QStringLiteral("VMDB.sqlite");
    } else {
        c.host = dir;
    }
    c.name = ini.readString(QStringLiteral("public"), QStringLiteral("db_name"), c.name);
    c.user = ini.readString(QStringLiteral("public"), QStringLiteral("db_user"), c.user);
    c.password = ini.readString(QStringLiteral("public"), QStringLiteral("db_password"), QString());
    bool ok = false;
    const int port = ini.readString(QStringLiteral("public"), QStringLiteral("db_port"), QStringLiteral("5432")).toInt(&ok);
    if (ok && port > 0 && port < 65536) c.port = port;
    const int wait = ini.readString(QStringLiteral("public"), QStringLiteral("db_lock_timeout"),
                                    QString::number(kDefaultLockTimeout)).toInt(&ok);
    if (ok && wait > 0 && wait <= 600) c.lockTimeout = wait;
    return c;
}

QString DbConfig::refusedLockTimeout(const ProfileFile& ini) {
    const QString text = ini.readString(QStringLiteral("public"), QStringLiteral("db_lock_timeout"), QString());
    if (text.isEmpty()) return QString();
    bool ok = false;
    const int wait = text.toInt(&ok);
    return ok && wait > 0 && wait <= 600 ? QString() : text;
}

QString DbConfig::connectOptions() const {
    const int ms = qBound(1, lockTimeout, 600) * 1000;
    if (driver == Driver::Sqlite) return QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(ms);
    // Every session of the connection, also one opened again after a lost connection, gives up
    // a lock wait after lockTimeout seconds instead of waiting for ever.
    return QStringLiteral("connect_timeout=5;options='-c lock_timeout=%1'").arg(ms);
}

QString DbConfig::describe() const {
    if (driver == Driver::Sqlite) return QStringLiteral("SQLite %1").arg(sqlitePath);
    return QStringLiteral("PostgreSQL %1@%2:%3/%4").arg(user, host).arg(port).arg(name);
}

namespace {

// A failure as the clerk reads it: the system's own sentence. What the driver said (in the
// driver's language, with the statement's words) goes to the log for the administrator.
QString toClerk(const QString& sentence, const QString& driverSaid) {
    if (!driverSaid.trimmed().isEmpty())
        qWarning("%s [%s]", qPrintable(sentence.section(QLatin1Char('\n'), 0, 0)), qPrintable(driverSaid.simplified()));
    return sentence;
}

// ---- statements kept prepared on a connection ----------------------------------------------
// The PostgreSQL driver prepares every statement on the server (PREPARE), runs it (EXECUTE) and
// frees it (DEALLOCATE) when its query object goes: three round trips. The program's own
// connections keep the statements they ran, by text, so that a statement run again costs only
// the EXECUTE. The server still plans a kept statement for the values of each run, unless after
// five runs a plan for any values costs it no more.

// One statement prepared on the server.
struct Kept {
    explicit Kept(const QSqlDatabase& db, QString t) : text(std::move(t)), query(db) {}
    QString text;
    QSqlQuery query;
    quint64 lastUse = 0;
    quint64 session = 0;   // the connection's session it was prepared in
    bool inUse = false;
};

// The statements of one connection: at most kKeep; the one idle longest makes room for a new one.
// A result of more than kKeepRows rows is not kept with its statement (it would hold the rows).
class KeptStatements {
public:
    static constexpr int kKeep = 100;
    static constexpr int kKeepRows = 1000;

    // An idle statement of this text (fresh = false), or a new one to prepare (fresh = true).
    std::shared_ptr<Kept> borrow(const QSqlDatabase& db, const QString& text, bool* fresh) {
        ++clock_;
        for (const std::shared_ptr<Kept>& k : byText_.value(text))
            if (!k->inUse) {
                k->inUse = true;
                k->lastUse = clock_;
                *fresh = false;
                return k;
            }
        auto k = std::make_shared<Kept>(db, text);
        k->inUse = true;
        k->lastUse = clock_;
        k->session = session_;
        *fresh = true;
        byText_[text].append(k);
        ++count_;
        return k;
    }

    // Back from its SqlQuery. Returns what must be freed (after the lock is let go: freeing a
    // statement is a round trip).
    std::vector<std::shared_ptr<Kept>> giveBack(const std::shared_ptr<Kept>& k, bool keep) {
        std::vector<std::shared_ptr<Kept>> gone;
        k->inUse = false;
        if (!keep || k->session != session_ || (k->query.isSelect() && k->query.size() > kKeepRows)) {
            forget(k);
            gone.push_back(k);
            return gone;
        }
        k->query.finish();
        while (count_ > kKeep) {
            std::shared_ptr<Kept> oldest;
            for (const auto& list : std::as_const(byText_))
                for (const std::shared_ptr<Kept>& c : list)
                    if (!c->inUse && (!oldest || c->lastUse < oldest->lastUse)) oldest = c;
            if (!oldest) break;
            forget(oldest);
            gone.push_back(oldest);
        }
        return gone;
    }

    // Every statement is let go: idle ones at once, those in use when their query is done with
    // them. A new session (the connection opened again) starts with none.
    std::vector<std::shared_ptr<Kept>> clear() {
        std::vector<std::shared_ptr<Kept>> gone;
        for (const auto& list : std::as_const(byText_))
            for (const std::shared_ptr<Kept>& k : list)
                if (!k->inUse) gone.push_back(k);
        byText_.clear();
        count_ = 0;
        session_ = newSession();
        return gone;
    }

private:
    void forget(const std::shared_ptr<Kept>& k) {
        auto it = byText_.find(k->text);
        if (it == byText_.end() || !it->removeOne(k)) return;
        --count_;
        if (it->isEmpty()) byText_.erase(it);
    }

    static quint64 newSession() {
        static std::atomic<quint64> sessions{0};
        return ++sessions;
    }

    QHash<QString, QList<std::shared_ptr<Kept>>> byText_;
    int count_ = 0;
    quint64 clock_ = 0;
    quint64 session_ = newSession();
};

// The kept statements of each connection opened by Db::connect to PostgreSQL, by connection
// name. A connection is used on one thread only; the lock guards the table of connections.
QMutex keptLock;
QHash<QString, KeptStatements>& keptByConnection() {
    static auto* table = new QHash<QString, KeptStatements>();   // outlives every connection
    return *table;
}

// Lets the connection's statements go (see KeptStatements::clear); `forget` also drops the
// connection from the table. Frees them while the connection is as the caller left it: open,
// each one a DEALLOCATE; closed or lost, nothing reaches the server.
void letKeptGo(const QString& connectionName, bool forget) {
    std::vector<std::shared_ptr<Kept>> gone;
    {
        QMutexLocker lock(&keptLock);
        auto it = keptByConnection().find(connectionName);
        if (it == keptByConnection().end()) return;
        gone = it->clear();
        if (forget) keptByConnection().erase(it);
    }
}

} // namespace

struct SqlQuery::Borrowed {
    QString connection;
    std::shared_ptr<Kept> kept;
    bool keep = true;   // false after a failure: the statement is freed, not kept
    ~Borrowed() {
        std::vector<std::shared_ptr<Kept>> gone;
        QMutexLocker lock(&keptLock);
        auto it = keptByConnection().find(connection);
        if (it != keptByConnection().end()) {
            gone = it->giveBack(kept, keep);
        } else {
            kept->inUse = false;
        }
        lock.unlock();
    }
};

namespace Db {

bool connect(const DbConfig& cfg, QString* error, const QString& connectionName) {
    disconnect(connectionName);
    QSqlDatabase db;
    if (cfg.driver == DbConfig::Driver::Sqlite) {
        const QFileInfo fi(cfg.sqlitePath);
        if (!fi.exists() || !fi.isFile()) {
            if (error) *error = QStringLiteral("database file not found: %1").arg(cfg.sqlitePath);
            return false;
        }
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(cfg.sqlitePath);
        db.setConnectOptions(cfg.connectOptions());
    } else {
        // No server named: the address 0.0.0.0 (the default) would reach this machine's own
        // server, which is not the office's shared database.
        if (cfg.host.trimmed().isEmpty() || cfg.host.trimmed() == QLatin1String("0.0.0.0")) {
            if (error) *error = QStringLiteral("no database server named in [public] db_dir");
            return false;
        }
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.setHostName(cfg.host);
        db.setPort(cfg.port);
        db.setDatabaseName(cfg.name);
        db.setUserName(cfg.user);
        if (!cfg.password.isEmpty()) db.setPassword(cfg.password);
        db.setConnectOptions(cfg.connectOptions());
    }
    if (!db.open()) {
        if (error) *error = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        return false;
    }
    // SQLite opens any file lazily: make sure this one is a database we can read.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM c_member"))) {
        if (error) *error = probe.lastError().text();
        probe = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        return false;
    }
    if (!isPostgres(db)) {
        // SQLite keeps 2 MB of the file in memory by default: counts over tables larger than that
        // (the statistics, a search over a large table) read every page from the system again on
        // every run, and the slower the larger the table. 64 MB holds the indexes they read.
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA cache_size = -65536"));
    }
    keepStatements(true, connectionName);
    return true;
}

void keepStatements(bool on, const QString& connectionName) {
    if (!on) {
        letKeptGo(connectionName, true);
        return;
    }
    if (!isPostgres(database(connectionName))) return;
    QMutexLocker lock(&keptLock);
    if (!keptByConnection().contains(connectionName)) keptByConnection().insert(connectionName, KeptStatements());
}

void disconnect(const QString& connectionName) {
    if (!QSqlDatabase::contains(connectionName)) return;
    letKeptGo(connectionName, true);
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

bool isOpen(const QString& connectionName) {
    return QSqlDatabase::contains(connectionName) && QSqlDatabase::database(connectionName, false).isOpen();
}

QSqlDatabase database(const QString& connectionName) { return QSqlDatabase::database(connectionName, false); }

bool isPostgres(const QSqlDatabase& db) { return db.driverName() == QLatin1String("QPSQL"); }

bool reopenIfLost(QSqlDatabase& db, const QString& sqlState) {
    if (!isPostgres(db)) return false;
    // A statement the server answered with its own error code lost no connection (an aborted
    // transaction would fail the probe below as well).
    if (!sqlState.isEmpty() && !sqlState.startsWith(QLatin1String("08")) && !sqlState.startsWith(QLatin1String("57P0")))
        return false;
    {
        QSqlQuery probe(db);
        if (db.isOpen() && probe.exec(QStringLiteral("SELECT 1")) && probe.next()) return false;
    }
    // The server went away (restart, network): a new session for the next command, without the
    // statements prepared in the old one.
    db.close();
    letKeptGo(db.connectionName(), false);
    return db.open();
}

namespace {
std::function<void()>& transactionHook() {
    static std::function<void()> hook;
    return hook;
}
std::function<void()>& rowLockHook() {
    static std::function<void()> hook;
    return hook;
}
// Runs a one-shot hook: it is forgotten before it runs, so commands it runs itself do not call it.
void fire(std::function<void()>& hook) {
    if (!hook) return;
    const std::function<void()> run = std::move(hook);
    hook = nullptr;
    run();
}
} // namespace

void onNextTransaction(std::function<void()> hook) { transactionHook() = std::move(hook); }
void onNextRowLock(std::function<void()> hook) { rowLockHook() = std::move(hook); }

QString busyMessage() { return QStringLiteral("다른 작업이 데이터베이스를 사용 중입니다. 잠시 후 다시 실행하십시오."); }

DbError::Reason reasonOf(const QSqlError& error) {
    const QString code = error.nativeErrorCode();
    // PostgreSQL's SQLSTATE (five characters): lock_not_available (lock_timeout), deadlock
    // detected, unique_violation.
    if (code == QLatin1String("55P03") || code == QLatin1String("40P01")) return DbError::Reason::Busy;
    if (code == QLatin1String("23505")) return DbError::Reason::UniqueViolation;
    if (code.size() == 5) return DbError::Reason::Other;
    // SQLite's result codes; the low byte is the primary code of an extended one.
    bool number = false;
    const int n = code.toInt(&number);
    if (!number) return DbError::Reason::Other;
    if ((n & 0xff) == 5 || (n & 0xff) == 6) return DbError::Reason::Busy;        // BUSY, LOCKED
    if ((n & 0xff) == 19 && error.databaseText().contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive))
        return DbError::Reason::UniqueViolation;                                   // CONSTRAINT
    return DbError::Reason::Other;
}

void lockStoreRows(const QSqlDatabase& db, bool exclusive) {
    if (!isPostgres(db)) return;   // SQLite: the write transaction itself
    // One fixed key for the whole program ("vzSTORE" in ASCII).
    SqlQuery(db)
        .add(exclusive ? QStringLiteral("select pg_advisory_xact_lock(:aa)") : QStringLiteral("select pg_advisory_xact_lock_shared(:aa)"))
        .bind(QStringLiteral("aa"), Q_INT64_C(0x767A53544F5245))
        .exec();
}

QString textOf(const QVariant& cell) { return cell.isNull() ? QString() : cell.toString(); }

qint64 integerOf(const QVariant& cell) {
    if (cell.isNull()) return 0;
    bool ok = false;
    const qint64 n = cell.toLongLong(&ok);
    if (ok) return n;
    const double d = cell.toString().trimmed().toDouble(&ok);
    return ok ? static_cast<qint64>(d) : 0;
}

QString forUpdate(const QSqlDatabase& db) { return isPostgres(db) ? QStringLiteral(" for update") : QString(); }

QSqlRecord lockRow(const QSqlDatabase& db, const QString& table, const ColumnValues& key, const ColumnValues& asRead,
                   const QString& changedMessage) {
    SqlQuery q(db);
    q.add(QStringLiteral("select * from ") + table);
    for (int i = 0; i < key.size(); ++i) {
        const QString name = QStringLiteral("k%1").arg(i);
        q.add((i == 0 ? QStringLiteral(" where ") : QStringLiteral(" and ")) + key[i].first + QStringLiteral(" = :") + name)
            .bind(name, key[i].second);
    }
    q.add(forUpdate(db));
    try {
        q.exec();
    } catch (const DbError& e) {
        // Another workstation holds the row past the lock timeout: what it does will change
        // the row this window shows.
        if (e.reason() == DbError::Reason::Busy) throw VzError(changedMessage + QLatin1Char('\n') + busyMessage());
        throw;
    }
    if (!q.next()) throw VzError(changedMessage);
    const QSqlRecord row = q.raw().record();
    if (q.next()) throw VzError(changedMessage);   // the key no longer names one row
    // Each value as it was read (SqlQuery::integer or SqlQuery::str).
    auto isInteger = [](const QVariant& v) {
        switch (v.typeId()) {
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
            return true;
        default:
            return false;
        }
    };
    for (const auto& [column, value] : asRead) {
        const int i = row.indexOf(column);
        if (i < 0) throw VzError(changedMessage);
        const bool same = isInteger(value) ? integerOf(row.value(i)) == value.toLongLong()
                                           : textOf(row.value(i)) == textOf(value);
        if (!same) throw VzError(changedMessage);
    }
    q.raw().finish();
    fire(rowLockHook());
    return row;
}

} // namespace Db

SqlQuery::SqlQuery(const QSqlDatabase& db) : db_(db), own_(db) {}

SqlQuery::~SqlQuery() = default;

SqlQuery& SqlQuery::add(const QString& line) {
    text_ += line;
    prepared_ = false;
    return *this;
}

SqlQuery& SqlQuery::bind(const QString& name, const QVariant& value) {
    binds_.append({name.startsWith(':') ? name : ':' + name, value});
    return *this;
}

SqlQuery& SqlQuery::bindNull(const QString& name, QMetaType::Type type) {
    return bind(name, QVariant(QMetaType(type)));
}

namespace {
std::atomic<quint64> statementsRun{0};
std::atomic<quint64> statementsPrepared{0};

// A kept statement of this text on the connection, when the connection keeps statements.
std::shared_ptr<Kept> borrowKept(const QSqlDatabase& db, const QString& text, bool* fresh) {
    QMutexLocker lock(&keptLock);
    auto it = keptByConnection().find(db.connectionName());
    if (it == keptByConnection().end()) return nullptr;
    return it->borrow(db, text, fresh);
}
} // namespace

quint64 Db::statementCount() { return statementsRun.load(); }
quint64 Db::prepareCount() { return statementsPrepared.load(); }

namespace {
Db::StatementFault statementFault;
}

void Db::setStatementFault(StatementFault fault) { statementFault = std::move(fault); }

namespace {
// Text searches find letters regardless of case on both backends, as SQLite's LIKE does for
// Latin letters: on PostgreSQL every LIKE outside a quoted literal becomes ILIKE.
QString caseRuleOf(const QString& text, const QSqlDatabase& db) {
    if (!Db::isPostgres(db) || !text.contains(QLatin1String("like"), Qt::CaseInsensitive)) return text;
    QString out;
    out.reserve(text.size() + 8);
    bool quoted = false;
    auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'')) quoted = !quoted;
        if (!quoted && text.mid(i, 4).compare(QLatin1String("like"), Qt::CaseInsensitive) == 0
            && (i == 0 || !wordChar(text[i - 1])) && (i + 4 >= text.size() || !wordChar(text[i + 4]))) {
            out += QLatin1Char('I');
        }
        out += c;
    }
    return out;
}
} // namespace

SqlQuery& SqlQuery::exec() {
    if (!db_.isOpen()) throw VzError(QStringLiteral("데이터 베이스와 연결되지 않았습니다."));
    // A NUL character ends a C string: the server would cut the value or refuse it with its own
    // words. No field of the program takes one.
    for (const auto& b : binds_)
        if (b.second.typeId() == QMetaType::QString && b.second.toString().contains(QChar(0)))
            throw VzError(QStringLiteral("입력한 값에 사용할 수 없는 문자(NUL)가 있습니다! 확인하십시오."));
    ++statementsRun;
    if (!prepared_) {
        // A statement of another text: the one borrowed before goes back to its connection.
        q_ = &own_;
        borrowed_.reset();
        bool fresh = true;
        if (std::shared_ptr<Kept> kept = borrowKept(db_, text_, &fresh)) {
            borrowed_.reset(new Borrowed{db_.connectionName(), std::move(kept)});
            q_ = &borrowed_->kept->query;
        }
        reused_ = !fresh;
        q_->finish();
        if (fresh) {
            ++statementsPrepared;
            if (!q_->prepare(caseRuleOf(text_, db_))) fail();
        }
        prepared_ = true;
    } else {
        q_->finish();
    }
    for (const auto& b : binds_) q_->bindValue(b.first, b.second);
    if (statementFault && statementFault(text_)) {
        // A statement the server refuses: it names a table that does not exist.
        q_->exec(QStringLiteral("SELECT * FROM vz_injected_statement_failure"));
        fail();
    }
    if (!q_->exec()) {
        if (reused_ && keptStatementOutdated()) {
            // Prepared anew and run once more: the server refused the kept statement before
            // running it, and no transaction was open (nothing of the command was lost).
            borrowed_->keep = false;
            prepared_ = false;
            --statementsRun;
            return exec();
        }
        fail();
    }
    return *this;
}

bool SqlQuery::keptStatementOutdated() {
    const QString code = q_->lastError().nativeErrorCode();
    // 26000: the session no longer knows the statement (it was freed under the connection);
    // 0A000: a table it reads changed its columns since it was prepared ("cached plan must not
    // change result type").
    if (code == QLatin1String("26000")) letKeptGo(db_.connectionName(), false);
    else if (code != QLatin1String("0A000")) return false;
    // Outside a transaction the failed statement left nothing behind; inside one, the server has
    // aborted the transaction and the command fails as it is.
    QSqlQuery probe(db_);
    return probe.exec(QStringLiteral("SELECT 1"));
}

void SqlQuery::fail() {
    // A statement that failed is not kept: the next run prepares it again.
    if (borrowed_) borrowed_->keep = false;
    // A text longer than its column (SQLSTATE 22001) is told in the clerk's words.
    if (q_->lastError().nativeErrorCode() == QLatin1String("22001")) {
        prepared_ = false;
        throw VzError(QStringLiteral("입력한 내용이 너무 깁니다! 글자 수를 줄인 후 다시 입력하십시오."));
    }
    QString detail = q_->lastError().text();
    // The driver may quote the values it was given (a password hash, a phone number): never
    // show them.
    for (const auto& b : binds_) {
        const QString v = b.second.toString();
        if (v.size() >= 4) detail.replace(v, QStringLiteral("***"));
    }
    prepared_ = false;
    const DbError::Reason reason = Db::reasonOf(q_->lastError());
    if (reason == DbError::Reason::Busy) throw DbError(toClerk(Db::busyMessage(), detail), reason);
    if (Db::reopenIfLost(db_, q_->lastError().nativeErrorCode()))
        throw VzError(toClerk(QStringLiteral("데이터베이스 서버와의 연결이 끊어졌다가 다시 연결되었습니다. 작업은 저장되지 않았습니다. 다시 실행하십시오."),
                              detail));
    throw DbError(toClerk(QStringLiteral("데이터베이스 작업 중 오류가 발생했습니다."), detail), reason);
}

QVariant SqlQuery::value(const QString& column) const {
    const int i = q_->record().indexOf(column);
    if (i < 0) throw VzError(QStringLiteral("Field '%1' not found").arg(column));
    return q_->value(i);
}

QString SqlQuery::str(const QString& column) const { return Db::textOf(value(column)); }

qint64 SqlQuery::integer(const QString& column) const { return Db::integerOf(value(column)); }

bool SqlQuery::isNull(const QString& column) const { return value(column).isNull(); }

DbTransaction::DbTransaction(QSqlDatabase db) : db_(std::move(db)) {
    Db::fire(Db::transactionHook());
    bool ok = false;
    if (db_.driverName() == QLatin1String("QSQLITE")) {
        // The write lock from the start: a transaction that reads first and writes later would
        // otherwise fail at once with "database is locked" instead of waiting its busy timeout.
        QSqlQuery begin(db_);
        ok = begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
        if (!ok) throw DbError(toClerk(Db::busyMessage(), begin.lastError().text()), DbError::Reason::Busy);
    } else {
        ok = db_.transaction();
        if (!ok && Db::reopenIfLost(db_, db_.lastError().nativeErrorCode())) ok = db_.transaction();
        if (!ok) throw VzError(toClerk(QStringLiteral("데이터베이스 트랜잭션을 시작하지 못했습니다."), db_.lastError().text()));
    }
    active_ = true;
}

DbTransaction::~DbTransaction() {
    if (active_) db_.rollback();
}

void DbTransaction::commit() {
    if (!active_) return;
    if (statementFault && statementFault(QStringLiteral("COMMIT"))) {
        db_.rollback();
        active_ = false;
        throw VzError(toClerk(QStringLiteral("데이터베이스에 기록하지 못했습니다."), QStringLiteral("injected commit failure")));
    }
    const bool open = db_.isOpen();
    if (!open || !db_.commit()) {
        const DbError::Reason reason = Db::reasonOf(db_.lastError());
        QString said;
        const QString state = commitFailure(open, &said);
        // What the connection's state tells is said in the system's words; the driver's text
        // goes to the log.
        const QString err = toClerk(QStringLiteral("데이터베이스에 기록하지 못했습니다.")
                                        + (state.isEmpty() ? QString() : QStringLiteral("\n") + state),
                                    said);
        if (db_.isOpen()) db_.rollback();
        active_ = false;
        throw DbError(err, reason);
    }
    active_ = false;
}

QString DbTransaction::commitFailure(bool wasOpen, QString* driverSaid) const {
    // What the driver said (for the log); when it said nothing (the connection was already
    // closed, or the server went away without an answer), what the connection's state tells.
    const QSqlError e = db_.lastError();
    QString said = e.text().trimmed();
    if (!e.nativeErrorCode().isEmpty() && !said.contains(e.nativeErrorCode()))
        said += QStringLiteral(" (%1)").arg(e.nativeErrorCode());
    if (driverSaid) *driverSaid = said;
    if (!wasOpen) return QStringLiteral("데이터베이스 연결이 닫혀 저장 요청(COMMIT)을 보내지 못했습니다.");
    QSqlQuery probe(db_);
    if (!db_.isOpen() || !probe.exec(QStringLiteral("SELECT 1")) || !probe.next())
        return QStringLiteral("저장 중에 데이터베이스 서버가 응답하지 않게 되었습니다 (서버가 멈췄거나 연결이 끊어졌습니다).");
    return said.isEmpty() ? QStringLiteral("서버가 저장 요청(COMMIT)을 거부했습니다 (이유를 알리지 않았습니다).") : QString();
}
