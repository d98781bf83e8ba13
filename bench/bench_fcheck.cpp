// Time of each of the fourteen statistics on filled tables, at bench size (1x: 200,000 cards,
// 50,000 survey maps with 50,000 attachments, 20,000 books with 60,000 pages, 30,000 area-book
// sheets, 50,000 map sheets) and at five times that (5x), on each backend.
//   ./build/bench/bench_fcheck            SQLite in a temporary folder
//   VZ_BENCH_PG="host=127.0.0.1 port=5432 user=postgres" ./build/bench/bench_fcheck   also PostgreSQL
// Prints `fcheck_<backend>_<size>_mode<N>: <ms> ms`, then per statistic the growth from 1x to 5x
// (`fcheck_<backend>_mode<N>_growth_5x_data: 4.10x`; the data grew 5x) and the slowest at 5x.
// Baseline in the same run: each statistic again on the same tables with the indexes they had
// before the statistics' own (`..._without_index`: no (xcode, gubun, frck) index on the cards,
// survey dates and attachments indexed without their file names), and the ratio against it.
#include "bench_db.h"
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

// The indexes the statistics read, and what the tables had before them (nothing, or a narrower index).
static const QList<QPair<QString, QString>> kStatIndexes{
    {QStringLiteral("ix_cardfile_xgubun"), QString()},
    {QStringLiteral("ix_cardfile2_xgubun"), QString()},
    {QStringLiteral("ix_ckfile_edate"), QStringLiteral("CREATE INDEX ix_ckfile_edate ON c_ckfile (edate)")},
    {QStringLiteral("ix_ckextfile_xbun"), QStringLiteral("CREATE INDEX ix_ckextfile_xbun ON c_ckextfile (xbun)")}};

static qint64 fill(QSqlDatabase db, int factor) {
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
    return qint64(factor) * (100000 * 2 + 50000 * 2 + 20000 + 15000 * 2 + 20000 + 60000 + 30000);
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

static double ratio(qint64 a, qint64 b) { return double(std::max<qint64>(1, a)) / double(std::max<qint64>(1, b)); }

struct Times {
    QList<qint64> indexed, without;   // per mode
};

// The statistics on the open database, then again without the cards' statistics indexes.
static Times measure(const char* backend, int factor) {
    Times t;
    t.indexed = runAll(QStringLiteral("%1_%2x").arg(QLatin1String(backend)).arg(factor));
    for (const auto& [ix, before] : kStatIndexes) {
        QSqlQuery q(Db::database());
        if (!q.exec(QStringLiteral("DROP INDEX ") + ix) || (!before.isEmpty() && !q.exec(before)))
            qFatal("%s", qPrintable(q.lastError().text()));
    }
    QSqlQuery(Db::database()).exec(QStringLiteral("ANALYZE"));
    t.without = runAll(QStringLiteral("%1_%2x_without_index").arg(QLatin1String(backend)).arg(factor));
    for (int i = 0; i < t.indexed.size(); ++i)
        std::printf("fcheck_%s_%dx_mode%d_vs_without_index: %.2fx\n", backend, factor, i + 1, ratio(t.indexed[i], t.without[i]));
    return t;
}

static void growth(const char* backend, const Times& one, const Times& five) {
    qint64 worst = 0, worstWithout = 0;
    for (int i = 0; i < one.indexed.size(); ++i) {
        std::printf("fcheck_%s_mode%d_growth_5x_data: %.2fx (without index %.2fx)\n", backend, i + 1,
                    ratio(five.indexed[i], one.indexed[i]), ratio(five.without[i], one.without[i]));
        worst = std::max(worst, five.indexed[i]);
        worstWithout = std::max(worstWithout, five.without[i]);
    }
    std::printf("fcheck_%s_5x_slowest: %lld ms (goal < 1000 ms)\n", backend, static_cast<long long>(worst));
    std::printf("fcheck_%s_5x_slowest_without_index: %lld ms\n", backend, static_cast<long long>(worstWithout));
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QMap<int, Times> sqlite;
    for (int factor : {1, 5}) {
        benchdb::useSqlite(dir.filePath(QStringLiteral("VMDB%1.sqlite").arg(factor)), [factor](QSqlDatabase db) { return fill(db, factor); });
        sqlite[factor] = measure("sqlite", factor);
        Db::disconnect();
    }
    growth("sqlite", sqlite[1], sqlite[5]);

    QMap<int, Times> postgres;
    for (int factor : {1, 5}) {
        if (!benchdb::usePostgres(QStringLiteral("vz_bench_fcheck"), [factor](QSqlDatabase db) { return fill(db, factor); })) return 0;
        postgres[factor] = measure("postgres", factor);
        Db::disconnect();
    }
    growth("postgres", postgres[1], postgres[5]);
    return 0;
}
