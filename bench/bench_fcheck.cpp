// Time of each of the fourteen statistics over 200,000 cards, 50,000 survey maps and 50,000 sheets.
//   ./build/bench/bench_fcheck            SQLite in a temporary folder
//   VZ_BENCH_PG="host=127.0.0.1 port=5432 user=postgres" ./build/bench/bench_fcheck   also PostgreSQL
// Prints `fcheck_<backend>_mode<N>: <ms> ms` per statistic.
#include "bench_db.h"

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

static qint64 fill(QSqlDatabase db) {
    Schema::create(db);
    LookupImport::importAll(db, QStringLiteral(VZ_DATA_DIR "/sample"));
    QSqlQuery q(db);
    db.transaction();
    for (int i = 1; i <= 3; ++i) q.exec(QStringLiteral("INSERT INTO c_gubun1 (name1) VALUES ('g%1')").arg(i));
    for (int i = 1; i <= 6; ++i) q.exec(QStringLiteral("INSERT INTO c_gubun2 (code1, name2) VALUES (%1, '%2')").arg((i + 1) / 2).arg(i % 2 ? "카드" : "부책"));
    for (int i = 1; i <= 22; ++i) q.exec(QStringLiteral("INSERT INTO c_gubun3 (code2, name3) VALUES (%1, 'c%2')").arg((i % 6) + 1).arg(i));
    const QStringList villages{"25021", "25022", "25023", "25031", "25032", "25041", "25042", "25051", "25052"};
    QRandomGenerator rnd(42);
    qint64 rows = 0;
    auto insertMany = [&](const QString& sql, int n, const std::function<void(QSqlQuery&, int)>& bind) {
        rows += n;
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
               100000, bindCard);
    insertMany(QStringLiteral("INSERT INTO c_cardfile2 (xcode, gubun, juso1, juso2, frck, fpath, fname, idate) VALUES (:a, :b, :c, 0, :d, 'p', :e, :f)"),
               100000, [&](QSqlQuery& s, int i) {
                   bindCard(s, i);
                   s.bindValue(":f", QStringLiteral("2024%1%2").arg(rnd.bounded(1, 13), 2, 10, QChar('0')).arg(rnd.bounded(1, 29), 2, 10, QChar('0')));
               });
    insertMany(QStringLiteral("INSERT INTO c_ckfile (edate, fpath, fname) VALUES (:a, 'p', :b)"), 50000, [&](QSqlQuery& s, int i) {
        s.bindValue(":a", QStringLiteral("%1%2").arg(1990 + rnd.bounded(35)).arg(QStringLiteral("0101")));
        s.bindValue(":b", QStringLiteral("k%1.jpg").arg(i));
    });
    insertMany(QStringLiteral("INSERT INTO c_ckextfile (xbun, fname) VALUES (:a, :b)"), 50000, [&](QSqlQuery& s, int i) {
        s.bindValue(":a", qint64(rnd.bounded(1, 50001)));
        s.bindValue(":b", QStringLiteral("x%1.pdf").arg(i));
    });
    for (const char* table : {"c_zifile", "c_wdfile", "c_pdfile"})
        insertMany(QStringLiteral("INSERT INTO %1 (xcode, xscale, fpath, fname) VALUES (:a, :b, 'p', :c)").arg(QLatin1String(table)),
                   table == QLatin1String("c_zifile") ? 20000 : 15000, [&](QSqlQuery& s, int i) {
                       s.bindValue(":a", villages[rnd.bounded(villages.size())]);
                       s.bindValue(":b", rnd.bounded(0, 10));
                       s.bindValue(":c", QStringLiteral("s%1.jpg").arg(i));
                   });
    db.commit();
    q.exec(QStringLiteral("ANALYZE"));
    return rows;
}

static void runAll(const char* backend) {
    for (int mode = 1; mode <= 14; ++mode) {
        QElapsedTimer t;
        t.start();
        const StatTable table = FcheckStats::run(mode);
        std::printf("fcheck_%s_mode%d: %lld ms (%lld rows)\n", backend, mode, static_cast<long long>(t.elapsed()),
                    static_cast<long long>(table.rows.size()));
        std::fflush(stdout);
    }
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    benchdb::useSqlite(dir.filePath(QStringLiteral("VMDB.sqlite")), fill);
    runAll("sqlite");
    Db::disconnect();
    if (benchdb::usePostgres(QStringLiteral("vz_bench_fcheck"), fill)) runAll("postgres");
    return 0;
}
