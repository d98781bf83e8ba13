#include "platform/db.h"

#include "platform/profile_file.h"
#include "platform/vz_error.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <atomic>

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
    return c;
}

QString DbConfig::describe() const {
    if (driver == Driver::Sqlite) return QStringLiteral("SQLite %1").arg(sqlitePath);
    return QStringLiteral("PostgreSQL %1@%2:%3/%4").arg(user, host).arg(port).arg(name);
}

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
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.setHostName(cfg.host);
        db.setPort(cfg.port);
        db.setDatabaseName(cfg.name);
        db.setUserName(cfg.user);
        if (!cfg.password.isEmpty()) db.setPassword(cfg.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=5"));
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
    return true;
}

void disconnect(const QString& connectionName) {
    if (!QSqlDatabase::contains(connectionName)) return;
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

} // namespace Db

SqlQuery::SqlQuery(const QSqlDatabase& db) : db_(db), q_(db) {}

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
}

quint64 Db::statementCount() { return statementsRun.load(); }

SqlQuery& SqlQuery::exec() {
    if (!db_.isOpen()) throw VzError(QStringLiteral("데이터 베이스와 연결되지 않았습니다."));
    ++statementsRun;
    q_.finish();
    if (!prepared_) {
        if (!q_.prepare(text_)) throw VzError(q_.lastError().text());
        prepared_ = true;
    }
    for (const auto& b : binds_) q_.bindValue(b.first, b.second);
    if (!q_.exec()) throw VzError(q_.lastError().text());
    return *this;
}

QVariant SqlQuery::value(const QString& column) const {
    const int i = q_.record().indexOf(column);
    if (i < 0) throw VzError(QStringLiteral("Field '%1' not found").arg(column));
    return q_.value(i);
}

QString SqlQuery::str(const QString& column) const {
    const QVariant v = value(column);
    return v.isNull() ? QString() : v.toString();
}

qint64 SqlQuery::integer(const QString& column) const {
    const QVariant v = value(column);
    if (v.isNull()) return 0;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok) return n;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? static_cast<qint64>(d) : 0;
}

bool SqlQuery::isNull(const QString& column) const { return value(column).isNull(); }

DbTransaction::DbTransaction(QSqlDatabase db) : db_(std::move(db)) {
    if (!db_.transaction()) throw VzError(db_.lastError().text());
    active_ = true;
}

DbTransaction::~DbTransaction() {
    if (active_) db_.rollback();
}

void DbTransaction::commit() {
    if (!active_) return;
    if (!db_.commit()) {
        const QString err = db_.lastError().text();
        db_.rollback();
        active_ = false;
        throw VzError(err);
    }
    active_ = false;
}
