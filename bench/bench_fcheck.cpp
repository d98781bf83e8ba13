// Time of each of the fourteen statistics on filled tables, at bench size (1x: 200,000 cards,
// 50,000 survey maps with 50,000 attachments, 20,000 books with 60,000 pages, 30,000 area-book
// sheets, 50,000 map sheets) and at five times that (5x), on each backend.
//   ./build/bench/bench_fcheck            SQLite in a temporary folder
//   VZ_BENCH_PG="host=127.0.0.1 port=5432 user=postgres" ./build/bench/bench_fcheck   also PostgreSQL
// Prints `fcheck_<backend>_<size>_mode<N>: <ms> ms`, then per statistic the growth from 1x to 5x
// (`fcheck_<backend>_mode<N>_growth_5x_data: 4.10x`; the data grew 5x) and the slowest at 5x.
#include "platform/db.h"
#include "shell/fcheck_stats.h"
#include "shell/lookup_import.h"
#include "shell/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

static void fill(QSqlDatabase db, int factor) {
    Schema::create(db);
    LookupImport::importAll(db, QStringLiteral(VZ_DATA_DIR "/sample"));
    QSqlQuery q(db);
    db.transaction();
    for (int i = 1; i <= 3; ++i) q.exec(QStringLiteral("INSERT INTO c_gubun1 (name1) VALUES ('g%1')").arg(i));
    for (int i = 1; i <= 6; ++i) q.exec(QStringLiteral("INSERT INTO c_gubun2 (code1, name2) VALUES (%1, '%2')").arg((i + 1) / 2).arg(i % 2 ? "카드" : "부책"));
    for (int i = 1; i <= 22; ++i) q.exec(QStringLiteral("INSERT INTO c_gubun3 (code2, name3) VALUES (%1, 'c%2')").arg((i % 6) + 1).arg(i));
    const QStringList villages{"25021", "25022", "25023", "25031", "25032", "25041", "25042", "25051", "25052"};
    QRandomGenerator rnd(42);
    auto insertMany = [&](const QString& sql, int n, const std::function<void(QSqlQuery&, int)>& bind) {
        QSqlQuery ins(db);
        ins.prepare(sql);
        for (int i = 0; i < n; ++i) {
            bind(ins, i);
            if (!ins.exec()) qFatal("%s", qPrintable(ins.lastError().text()));
        }
    };
    const auto bindCard = [&](QSqlQuery& s, int i) {
        s.bindValue(":a", villages[rnd.bounded(villages.size())]);
        s.bindValue(":b", rnd.bounded(1, 23));
        s.bindValue(":c", rnd.bounded(1, 3000));
        s.bindValue(":d", rnd.bounded(2));
        s.bindValue(":e", QStringLiteral("c%1.jpg").arg(i));
    };
    insertMany(QStringLiteral("INSERT INTO c_cardfile (xcode, gubun, juso1, juso2, frck, fpath, fname) VALUES (:a, :b, :c, 0, :d, 'p', :e)"),
               100000 * factor, bindCard);
    insertMany(QStringLiteral("INSERT INTO c_cardfile2 (xcode, gubun, juso1, juso2, frck, fpath, fname, idate) VALUES (:a, :b, :c, 0, :d, 'p', :e, :f)"),
               100000 * factor, [&](QSqlQuery& s, int i) {
                   bindCard(s, i);
                   s.bindValue(":f", QStringLiteral("2024%1%2").arg(rnd.bounded(1, 13), 2, 10, QChar('0')).arg(rnd.bounded(1, 29), 2, 10, QChar('0')));
               });
    insertMany(QStringLiteral("INSERT INTO c_ckfile (edate, fpath, fname) VALUES (:a, 'p', :b)"), 50000 * factor, [&](QSqlQuery& s, int i) {
        s.bindValue(":a", QStringLiteral("%1%2").arg(1990 + rnd.bounded(35)).arg(QStringLiteral("0101")));
        s.bindValue(":b", QStringLiteral("k%1.jpg").arg(i));
    });
    insertMany(QStringLiteral("INSERT INTO c_ckextfile (xbun, fname) VALUES (:a, :b)"), 50000 * factor, [&](QSqlQuery& s, int i) {
        s.bindValue(":a", qint64(rnd.bounded(1, 50000 * factor + 1)));
        s.bindValue(":b", QStringLiteral("x%1.pdf").arg(i));
    });
    for (const char* table : {"c_zifile", "c_wdfile", "c_pdfile"})
        insertMany(QStringLiteral("INSERT INTO %1 (xcode, xscale, fpath, fname) VALUES (:a, :b, 'p', :c)").arg(QLatin1String(table)),
                   (table == QLatin1String("c_zifile") ? 20000 : 15000) * factor, [&](QSqlQuery& s, int i) {
                       s.bindValue(":a", villages[rnd.bounded(villages.size())]);
                       s.bindValue(":b", rnd.bounded(0, 10));
                       s.bindValue(":c", QStringLiteral("s%1.jpg").arg(i));
                   });
    insertMany(QStringLiteral("INSERT INTO c_idnbook (sdate, kname, bname) VALUES (:a, 'k', :b)"), 20000 * factor,
               [&](QSqlQuery& s, int i) {
                   s.bindValue(":a", QString::number(1950 + rnd.bounded(75)));
                   s.bindValue(":b", QStringLiteral("b%1").arg(i));
               });
    insertMany(QStringLiteral("INSERT INTO c_idnfile (xcode, fcode, fpath, fname) VALUES (:a, :b, 'p', :c)"), 60000 * factor,
               [&](QSqlQuery& s, int i) {
                   s.bindValue(":a", qint64(rnd.bounded(1, 20000 * factor + 1)));
                   s.bindValue(":b", i % 50 + 1);
                   s.bindValue(":c", QStringLiteral("i%1.jpg").arg(i));
               });
    insertMany(QStringLiteral("INSERT INTO c_mzfile (xdate, xkind, fpath, fname) VALUES (:a, 1, 'p', :b)"), 30000 * factor,
               [&](QSqlQuery& s, int i) {
                   s.bindValue(":a", QString::number(1960 + rnd.bounded(65)));
                   s.bindValue(":b", QStringLiteral("m%1.jpg").arg(i));
               });
    db.commit();
    q.exec(QStringLiteral("ANALYZE"));
}

// ms per mode, in mode order
static QList<qint64> runAll(const QString& label) {
    QList<qint64> out;
    for (int mode = 1; mode <= 14; ++mode) {
        QElapsedTimer t;
        t.start();
        const StatTable table = FcheckStats::run(mode);
        out << t.elapsed();
        std::printf("fcheck_%s_mode%d: %lld ms (%lld rows)\n", qPrintable(label), mode, static_cast<long long>(out.last()),
                    static_cast<long long>(table.rows.size()));
        std::fflush(stdout);
    }
    return out;
}

static void growth(const char* backend, const QList<qint64>& one, const QList<qint64>& five) {
    qint64 worst = 0;
    for (int i = 0; i < one.size(); ++i) {
        std::printf("fcheck_%s_mode%d_growth_5x_data: %.2fx\n", backend, i + 1,
                    double(std::max<qint64>(1, five[i])) / double(std::max<qint64>(1, one[i])));
        worst = std::max(worst, five[i]);
    }
    std::printf("fcheck_%s_5x_slowest: %lld ms (goal < 1000 ms)\n", backend, static_cast<long long>(worst));
}

static QString sqliteAt(const QTemporaryDir& dir, int factor) {
    const QString path = dir.filePath(QStringLiteral("VMDB%1.sqlite").arg(factor));
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        raw.setDatabaseName(path);
        raw.open();
        fill(raw, factor);
        raw.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    return path;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QMap<int, QList<qint64>> sqlite;
    for (int factor : {1, 5}) {
        DbConfig cfg;
        cfg.sqlitePath = sqliteAt(dir, factor);
        QString err;
        if (!Db::connect(cfg, &err)) qFatal("%s", qPrintable(err));
        sqlite[factor] = runAll(QStringLiteral("sqlite_%1x").arg(factor));
        Db::disconnect();
    }
    growth("sqlite", sqlite[1], sqlite[5]);

    const QString pg = qEnvironmentVariable("VZ_BENCH_PG");
    if (pg.isEmpty()) {
        std::printf("# PostgreSQL skipped (set VZ_BENCH_PG)\n");
        return 0;
    }
    QMap<QString, QString> p;
    for (const QString& part : pg.split(' ', Qt::SkipEmptyParts)) p[part.section('=', 0, 0)] = part.section('=', 1);
    QMap<int, QList<qint64>> postgres;
    for (int factor : {1, 5}) {
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("admin"));
            admin.setHostName(p.value("host", "127.0.0.1"));
            admin.setPort(p.value("port", "5432").toInt());
            admin.setUserName(p.value("user", "postgres"));
            admin.setDatabaseName(QStringLiteral("postgres"));
            if (!admin.open()) qFatal("%s", qPrintable(admin.lastError().text()));
            QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS vz_bench_fcheck"));
            QSqlQuery(admin).exec(QStringLiteral("CREATE DATABASE vz_bench_fcheck ENCODING 'UTF8' TEMPLATE template0"));
            admin.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("admin"));
        DbConfig cfg;
        cfg.driver = DbConfig::Driver::Postgres;
        cfg.host = p.value("host", "127.0.0.1");
        cfg.port = p.value("port", "5432").toInt();
        cfg.user = p.value("user", "postgres");
        cfg.name = QStringLiteral("vz_bench_fcheck");
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("fill"));
            raw.setHostName(cfg.host);
            raw.setPort(cfg.port);
            raw.setUserName(cfg.user);
            raw.setDatabaseName(cfg.name);
            if (!raw.open()) qFatal("%s", qPrintable(raw.lastError().text()));
            fill(raw, factor);
            raw.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fill"));
        QString err;
        if (!Db::connect(cfg, &err)) qFatal("%s", qPrintable(err));
        postgres[factor] = runAll(QStringLiteral("postgres_%1x").arg(factor));
        Db::disconnect();
    }
    growth("postgres", postgres[1], postgres[5]);
    return 0;
}
