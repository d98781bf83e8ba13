#pragma once
// Benchmark databases (included by bench_*.cpp): a fresh SQLite file or a fresh PostgreSQL
// database of the server named by VZ_BENCH_PG, filled by the benchmark and opened as the
// program's connection.
#include "platform/db.h"

#include <QElapsedTimer>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <cstdio>
#include <functional>

namespace benchdb {

// Fills the database it is given; returns the rows written.
using Fill = std::function<qint64(QSqlDatabase)>;

// Rows of a benchmark table go in as multi-row inserts of literal numbers and generated names, 500 at a time.
class Bulk {
public:
    Bulk(QSqlDatabase db, QString head) : db_(std::move(db)), head_(std::move(head)) {}
    ~Bulk() { flush(); }
    void add(const QString& row) {
        rows_ << row;
        ++total_;
        if (rows_.size() == 500) flush();
    }
    qint64 total() const { return total_; }
    void flush() {
        if (rows_.isEmpty()) return;
        QSqlQuery q(db_);
        if (!q.exec(head_ + rows_.join(QLatin1Char(',')))) qFatal("%s", qPrintable(q.lastError().text()));
        rows_.clear();
    }

private:
    QSqlDatabase db_;
    QString head_;
    QStringList rows_;
    qint64 total_ = 0;
};

namespace detail {
inline void fillAndConnect(const char* backend, const QString& driver, const DbConfig& cfg, const Fill& fill) {
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(driver, QStringLiteral("bench_fill"));
        if (driver == QLatin1String("QSQLITE")) {
            raw.setDatabaseName(cfg.sqlitePath);
        } else {
            raw.setHostName(cfg.host);
            raw.setPort(cfg.port);
            raw.setUserName(cfg.user);
            raw.setDatabaseName(cfg.name);
        }
        if (!raw.open()) qFatal("%s", qPrintable(raw.lastError().text()));
        QElapsedTimer t;
        t.start();
        const qint64 rows = fill(raw);
        std::printf("# %s: %lld rows in %.1f s\n", backend, static_cast<long long>(rows), t.elapsed() / 1000.0);
        raw.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_fill"));
    QString err;
    if (!Db::connect(cfg, &err)) qFatal("%s", qPrintable(err));
}
} // namespace detail

// The database `name` on the server of VZ_BENCH_PG ("host=... port=... user=...").
inline DbConfig postgresConfig(const QString& name) {
    QMap<QString, QString> p;
    for (const QString& part : qEnvironmentVariable("VZ_BENCH_PG").split(QLatin1Char(' '), Qt::SkipEmptyParts))
        p[part.section(QLatin1Char('='), 0, 0)] = part.section(QLatin1Char('='), 1);
    DbConfig cfg;
    cfg.driver = DbConfig::Driver::Postgres;
    cfg.host = p.value(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    cfg.port = p.value(QStringLiteral("port"), QStringLiteral("5432")).toInt();
    cfg.user = p.value(QStringLiteral("user"), QStringLiteral("postgres"));
    cfg.name = name;
    return cfg;
}

// Statements of the server of VZ_BENCH_PG on its database "postgres" (making and dropping databases).
inline void adminPostgres(const QStringList& statements) {
    const DbConfig cfg = postgresConfig(QStringLiteral("postgres"));
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench_admin"));
        admin.setHostName(cfg.host);
        admin.setPort(cfg.port);
        admin.setUserName(cfg.user);
        admin.setDatabaseName(cfg.name);
        if (!admin.open()) qFatal("%s", qPrintable(admin.lastError().text()));
        for (const QString& sql : statements) {
            QSqlQuery q(admin);
            if (!q.exec(sql) && !sql.contains(QLatin1String("IF EXISTS"))) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        }
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_admin"));
}

// A new SQLite file `path`, filled, then the program's connection.
inline void useSqlite(const QString& path, const Fill& fill) {
    DbConfig cfg;
    cfg.sqlitePath = path;
    detail::fillAndConnect("sqlite", QStringLiteral("QSQLITE"), cfg, fill);
}

// The database `name` on the server of VZ_BENCH_PG ("host=... port=... user=..."), dropped and
// made again, filled, then the program's connection. False (with a note) without VZ_BENCH_PG.
inline bool usePostgres(const QString& name, const Fill& fill) {
    const QString pg = qEnvironmentVariable("VZ_BENCH_PG");
    if (pg.isEmpty()) {
        std::printf("# PostgreSQL skipped (set VZ_BENCH_PG)\n");
        return false;
    }
    const DbConfig cfg = postgresConfig(name);
    adminPostgres({QStringLiteral("DROP DATABASE IF EXISTS ") + name,
                   QStringLiteral("CREATE DATABASE ") + name + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0")});
    detail::fillAndConnect("postgres", QStringLiteral("QPSQL"), cfg, fill);
    return true;
}

} // namespace benchdb
