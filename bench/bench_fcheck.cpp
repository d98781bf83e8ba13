// Time of each of the fourteen statistics on filled tables, at bench size (1x: 200,000 cards,
// 50,000 survey maps with 50,000 attachments, 20,000 books with 60,000 pages, 30,000 area-book
// sheets, 50,000 map sheets) and at five times that (5x), on each backend.
//   ./build/bench/bench_fcheck [rounds=5] [sqlite|postgres]    SQLite in a temporary folder
//   VZ_BENCH_PG="host=127.0.0.1 port=5432 user=postgres" ./build/bench/bench_fcheck   also PostgreSQL
// Baseline: a second database with the same rows and the indexes the tables had before the
// statistics' own (no (xcode, gubun, frck) index on the cards, survey dates and attachments
// indexed without their file names). Each statistic runs once per round on each database, the
// two in turn (which one first alternates), and each figure is the median of the rounds.
// Prints `fcheck_<backend>_<size>_mode<N>: <ms> ms`, the baseline's and their ratio, per statistic
// the growth from 1x to 5x, the slowest statistic at 5x and the largest growth.
#include "bench_db.h"
#include "shell/fcheck_stats.h"
#include "shell/lookup_import.h"
#include "shell/schema.h"
#include "bench_usage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kModes = 14;
const QString kBase = QStringLiteral("fcheck_baseline");

// The indexes the statistics read, and what the tables had before them (nothing, or a narrower index).
const QList<QPair<QString, QString>> kStatIndexes{
    {QStringLiteral("ix_cardfile_xgubun"), QString()},
    {QStringLiteral("ix_cardfile2_xgubun"), QString()},
    {QStringLiteral("ix_ckfile_edate"), QStringLiteral("CREATE INDEX ix_ckfile_edate ON c_ckfile (edate)")},
    {QStringLiteral("ix_ckextfile_xbun"), QStringLiteral("CREATE INDEX ix_ckextfile_xbun ON c_ckextfile (xbun)")}};

void run(QSqlDatabase db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql)) qFatal("%s: %s", qPrintable(sql.left(80)), qPrintable(q.lastError().text()));
}

using benchdb::Bulk;

// Creates the schema, imports the sample lookups, then writes every benchmark table in one
// transaction from a generator seeded with 42, so each run at the same factor writes the same
// rows.
qint64 fill(QSqlDatabase db, int factor) {
    Schema::create(db);
    LookupImport::importAll(db, QStringLiteral(VZ_DATA_DIR "/sample"));
    db.transaction();
    for (int i = 1; i <= 3; ++i) run(db, QStringLiteral("INSERT INTO c_gubun1 (name1) VALUES ('g%1')").arg(i));
    // Two rows per c_gubun1 code: i = 1..6 gives code1 1, 1, 2, 2, 3, 3, with odd i taking one
    // name and even i the other.
    for (int i = 1; i <= 6; ++i) run(db, QStringLiteral("INSERT INTO c_gubun2 (code1, name2) VALUES (%1, '%2')").arg((i + 1) / 2).arg(i % 2 ? "카드" : "부책"));
    // (i % 6) + 1 spreads the 22 rows over codes 1..6: i = 5 gives 6, i = 6 gives 1.
    for (int i = 1; i <= 22; ++i) run(db, QStringLiteral("INSERT INTO c_gubun3 (code2, name3) VALUES (%1, 'c%2')").arg((i % 6) + 1).arg(i));
    const QStringList villages{"25021", "25022", "25023", "25031", "25032", "25041", "25042", "25051", "25052"};
    QRandomGenerator rnd(42);
    auto village = [&] { return villages[rnd.bounded(villages.size())]; };
    // One card row's values: a village, gubun 1..22 (bounded's upper end is exclusive), juso1
    // 1..2999, juso2 0, frck 0 or 1, and a file name unique by i.
    auto card = [&](int i) {
        return QStringLiteral("'%1', %2, %3, 0, %4, 'p', 'c%5.jpg'").arg(village()).arg(rnd.bounded(1, 23)).arg(rnd.bounded(1, 3000)).arg(rnd.bounded(2)).arg(i);
    };
    {
        // Each Bulk lives in its own block, so its destructor flushes any rows short of a full
        // batch before the next table and before the commit.
        Bulk b(db, QStringLiteral("INSERT INTO c_cardfile (xcode, gubun, juso1, juso2, frck, fpath, fname) VALUES "));
        for (int i = 0; i < 100000 * factor; ++i) b.add(QLatin1Char('(') + card(i) + QLatin1Char(')'));
    }
    {
        Bulk b(db, QStringLiteral("INSERT INTO c_cardfile2 (xcode, gubun, juso1, juso2, frck, fpath, fname, idate) VALUES "));
        // idate is '2024' plus a zero-padded month 01..12 and day 01..28; month 3 and day 7 give
        // '20240307'.
        for (int i = 0; i < 100000 * factor; ++i)
            b.add(QStringLiteral("(%1, '2024%2%3')").arg(card(i)).arg(rnd.bounded(1, 13), 2, 10, QChar('0')).arg(rnd.bounded(1, 29), 2, 10, QChar('0')));
    }
    {
        Bulk b(db, QStringLiteral("INSERT INTO c_ckfile (edate, fpath, fname) VALUES "));
        // edate is a year from 1990 to 2024 followed by "0101".
        for (int i = 0; i < 50000 * factor; ++i) b.add(QStringLiteral("('%1', 'p', 'k%2.jpg')").arg(QString::number(1990 + rnd.bounded(35)) + QStringLiteral("0101")).arg(i));
    }
    {
        Bulk b(db, QStringLiteral("INSERT INTO c_ckextfile (xbun, fname) VALUES "));
        // xbun is drawn from 1..50,000 × factor, so numbers repeat and some never occur.
        for (int i = 0; i < 50000 * factor; ++i) b.add(QStringLiteral("(%1, 'x%2.pdf')").arg(rnd.bounded(1, 50000 * factor + 1)).arg(i));
    }
    for (const char* table : {"c_zifile", "c_wdfile", "c_pdfile"}) {
        Bulk b(db, QStringLiteral("INSERT INTO %1 (xcode, xscale, fpath, fname) VALUES ").arg(QLatin1String(table)));
        // c_zifile gets 20,000 × factor rows, c_wdfile and c_pdfile 15,000 × factor each; xscale
        // is 0..9.
        const int n = (table == QLatin1String("c_zifile") ? 20000 : 15000) * factor;
        for (int i = 0; i < n; ++i) b.add(QStringLiteral("('%1', %2, 'p', 's%3.jpg')").arg(village()).arg(rnd.bounded(0, 10)).arg(i));
    }
    {
        Bulk b(db, QStringLiteral("INSERT INTO c_idnbook (sdate, kname, bname) VALUES "));
        for (int i = 0; i < 20000 * factor; ++i) b.add(QStringLiteral("('%1', 'k', 'b%2')").arg(1950 + rnd.bounded(75)).arg(i));
    }
    {
        Bulk b(db, QStringLiteral("INSERT INTO c_idnfile (xcode, fcode, fpath, fname) VALUES "));
        // xcode is 1..20,000 × factor; fcode cycles 1..50 with i.
        for (int i = 0; i < 60000 * factor; ++i) b.add(QStringLiteral("(%1, %2, 'p', 'i%3.jpg')").arg(rnd.bounded(1, 20000 * factor + 1)).arg(i % 50 + 1).arg(i));
    }
    {
        Bulk b(db, QStringLiteral("INSERT INTO c_mzfile (xdate, xkind, fpath, fname) VALUES "));
        for (int i = 0; i < 30000 * factor; ++i) b.add(QStringLiteral("('%1', 1, 'p', 'm%2.jpg')").arg(1960 + rnd.bounded(65)).arg(i));
    }
    // The commit comes after every Bulk block has ended, so all flushed batches land in this one
    // transaction.
    db.commit();
    // As after the server's own vacuum of a table in use: planner statistics and, on PostgreSQL,
    // the visibility map that lets counts read an index alone.
    run(db, db.driverName() == QLatin1String("QPSQL") ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
    // Counts only the generated table rows, not the 31 gubun rows: 460,000 at factor 1 and
    // 2,300,000 at factor 5.
    return qint64(factor) * (100000 * 2 + 50000 * 2 + 20000 + 15000 * 2 + 20000 + 60000 + 30000);
}

// The baseline's indexes on an open database.
void useBaselineIndexes(QSqlDatabase db) {
    // DROP INDEX has no IF EXISTS, so each listed index must already exist; run ends the program
    // otherwise. Where a narrower index is given, it is created in place of the dropped one.
    for (const auto& [ix, before] : kStatIndexes) {
        run(db, QStringLiteral("DROP INDEX ") + ix);
        if (!before.isEmpty()) run(db, before);
    }
    // Re-analyzes so the planner's statistics match the changed indexes.
    run(db, QStringLiteral("ANALYZE"));
}

// Takes its own copy to sort. For an even count it picks the upper middle: [1, 2, 3, 4] gives 3.
// An empty list gives 0.
double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// Each list holds one entry per statistic, at index mode - 1.
struct Times {
    QList<double> project, baseline;         // median ms per mode
    QList<double> projectCpu, baselineCpu;   // median processor ms per mode
};

// Processor time of this thread and of the connection's server process (PostgreSQL on this
// machine: its /proc entry; parallel workers not counted), in ms.
class Cpu {
public:
    // Only on QPSQL, and only if the backend pid query succeeds, is the server's schedstat path
    // set; otherwise now() counts this thread alone.
    explicit Cpu(const QSqlDatabase& db) {
        if (db.driverName() != QLatin1String("QPSQL")) return;
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("select pg_backend_pid()")) && q.next())
            server_ = QStringLiteral("/proc/%1/schedstat").arg(q.value(0).toLongLong());
    }
    // The sum of two clocks has no meaning by itself; callers only subtract two readings.
    double now() const {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        double ms = ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
        if (!server_.isEmpty()) {
            QFile f(server_);
            // The first field of schedstat is nanoseconds on the processor, so dividing by 1e6
            // turns "2500000000" into 2500 ms. An unreadable file adds nothing.
            if (f.open(QIODevice::ReadOnly)) ms += f.readAll().split(' ').value(0).toDouble() / 1e6;
        }
        return ms;
    }

private:
    QString server_;
};

// The statistics on the program's connection and on the baseline's, in turn, round by round.
Times measure(const char* backend, int factor, int rounds) {
    // Samples per statistic, one per round. rows keeps the row count of the program's last run of
    // each statistic.
    QList<QList<double>> proj(kModes), base(kModes), projCpu(kModes), baseCpu(kModes);
    QList<qint64> rows(kModes);
    const QSqlDatabase projDb = Db::database(), baseDb = Db::database(kBase);
    const Cpu projClock(projDb), baseClock(baseDb);
    for (int r = 0; r < rounds; ++r)
        for (int mode = 1; mode <= kModes; ++mode)
            for (int k = 0; k < 2; ++k) {
                // In even rounds k = 0 is the program's database and k = 1 the baseline; in odd
                // rounds the order flips, so neither side always runs on a cache the other warmed.
                const bool baseline = (k == 0) == (r % 2 == 1);
                const Cpu& clock = baseline ? baseClock : projClock;
                const double cpu0 = clock.now();
                QElapsedTimer t;
                t.start();
                const StatTable table = FcheckStats::run(mode, {}, baseline ? baseDb : projDb);
                (baseline ? base : proj)[mode - 1] << t.nsecsElapsed() / 1e6;
                (baseline ? baseCpu : projCpu)[mode - 1] << clock.now() - cpu0;
                // Only the program's run sets the printed row count.
                if (!baseline) rows[mode - 1] = table.rows.size();
            }
    Times t;
    for (int i = 0; i < kModes; ++i) {
        t.project << median(proj[i]);
        t.baseline << median(base[i]);
        t.projectCpu << median(projCpu[i]);
        t.baselineCpu << median(baseCpu[i]);
        std::printf("fcheck_%s_%dx_mode%d: %.1f ms (%lld rows)\n", backend, factor, i + 1, t.project[i], static_cast<long long>(rows[i]));
        std::printf("fcheck_%s_%dx_mode%d_processor: %.1f ms\n", backend, factor, i + 1, t.projectCpu[i]);
        std::printf("fcheck_%s_%dx_without_index_mode%d: %.1f ms\n", backend, factor, i + 1, t.baseline[i]);
        // Below 1.00x the program's indexes are faster than the baseline's.
        std::printf("fcheck_%s_%dx_mode%d_vs_without_index: %.2fx\n", backend, factor, i + 1, t.project[i] / t.baseline[i]);
    }
    std::fflush(stdout);
    return t;
}

// For every statistic, divides its 5x time by its 1x time. It then picks the statistic with the
// largest 5x time and the one with the largest growth; for the baseline only the maxima are kept.
void growth(const char* backend, const Times& one, const Times& five) {
    double slowest = 0, slowestWithout = 0, worst = 0, worstWithout = 0;
    int slowestMode = 0, worstMode = 0;
    for (int i = 0; i < kModes; ++i) {
        const double g = five.project[i] / one.project[i], gw = five.baseline[i] / one.baseline[i];
        std::printf("fcheck_%s_mode%d_growth_5x_data: %.2fx (without index %.2fx, processor %.2fx)\n", backend, i + 1, g, gw,
                    five.projectCpu[i] / std::max(0.01, one.projectCpu[i]));
        if (five.project[i] > slowest) { slowest = five.project[i]; slowestMode = i + 1; }
        if (g > worst) { worst = g; worstMode = i + 1; }
        slowestWithout = std::max(slowestWithout, five.baseline[i]);
        worstWithout = std::max(worstWithout, gw);
    }
    double worstCpu = 0;
    int worstCpuMode = 0;
    // Recomputes the processor growth from the loop above to find the statistic where it is
    // largest.
    for (int i = 0; i < kModes; ++i) {
        const double g = five.projectCpu[i] / std::max(0.01, one.projectCpu[i]);
        if (g > worstCpu) { worstCpu = g; worstCpuMode = i + 1; }
    }
    std::printf("fcheck_%s_5x_slowest: %.1f ms (mode %d; goal < 300 ms)\n", backend, slowest, slowestMode);
    std::printf("fcheck_%s_growth_1x_to_5x_worst: %.2fx (mode %d; goal <= 6x)\n", backend, worst, worstMode);
    std::printf("fcheck_%s_5x_slowest_without_index: %.1f ms\n", backend, slowestWithout);
    std::printf("fcheck_%s_growth_1x_to_5x_worst_without_index: %.2fx\n", backend, worstWithout);
    std::printf("fcheck_%s_growth_1x_to_5x_worst_processor: %.2fx (mode %d)\n", backend, worstCpu, worstCpuMode);
    std::fflush(stdout);
}

void connectOrDie(const DbConfig& cfg, const QString& name) {
    QString err;
    if (!Db::connect(cfg, &err, name)) qFatal("%s", qPrintable(err));
}

} // namespace

int main(int argc, char** argv) {
    if (benchusage::askedForHelp(argc, argv,
                                 "usage: bench_fcheck [rounds=5] [sqlite|postgres]\n"
                                 "  The computerization statistics on databases of two sizes, in a temporary folder (PostgreSQL\n"
                                 "  when VZ_TEST_PG names a server).\n"))
        return 0;
    QCoreApplication app(argc, argv);
    // A non-numeric rounds argument becomes 0 and is rejected below.
    const int rounds = argc > 1 ? QString(argv[1]).toInt() : 5;
    const QString only = argc > 2 ? QString(argv[2]) : QString();
    if (rounds < 1 || (!only.isEmpty() && only != QLatin1String("sqlite") && only != QLatin1String("postgres"))) {
        std::fprintf(stderr, "usage: bench_fcheck [rounds] [sqlite|postgres]\n");
        return 2;
    }
    QTemporaryDir dir;
    QMap<int, Times> sqlite;
    for (int factor : {1, 5}) {
        if (only == QLatin1String("postgres")) break;
        const QString path = dir.filePath(QStringLiteral("VMDB%1.sqlite").arg(factor));
        const QString basePath = dir.filePath(QStringLiteral("base%1.sqlite").arg(factor));
        // Fills the file and connects it as the program's connection; the disconnect after it
        // closes the file before it is copied.
        benchdb::useSqlite(path, [factor](QSqlDatabase db) { return fill(db, factor); });
        Db::disconnect();
        // The copy gives the baseline exactly the same rows.
        if (!QFile::copy(path, basePath)) qFatal("cannot copy %s", qPrintable(path));
        DbConfig cfg, base;
        cfg.sqlitePath = path;
        base.sqlitePath = basePath;
        connectOrDie(base, kBase);
        // The index swap happens on the baseline's connection only, so the program's file keeps
        // its statistics indexes.
        useBaselineIndexes(Db::database(kBase));
        connectOrDie(cfg, QString::fromLatin1(Db::kConnection));
        sqlite[factor] = measure("sqlite", factor, rounds);
        Db::disconnect();
        Db::disconnect(kBase);
        // Both files are removed before the 5x pass.
        QFile::remove(path);
        QFile::remove(basePath);
    }
    // Reached only after both factors ran, which holds unless the argument is "postgres".
    if (only != QLatin1String("postgres")) growth("sqlite", sqlite[1], sqlite[5]);
    if (only == QLatin1String("sqlite")) return 0;

    QMap<int, Times> postgres;
    const QString name = QStringLiteral("vz_bench_fcheck"), baseName = QStringLiteral("vz_bench_fcheck_base");
    for (int factor : {1, 5}) {
        // Without VZ_BENCH_PG this returns after the SQLite figures. At factor 5 the same database
        // name is dropped and made again.
        if (!benchdb::usePostgres(name, [factor](QSqlDatabase db) { return fill(db, factor); })) return 0;
        // PostgreSQL copies a template database only when no other session is connected to it, so
        // the program's connection is closed before the CREATE below.
        Db::disconnect();
        benchdb::adminPostgres({QStringLiteral("DROP DATABASE IF EXISTS ") + baseName,
                                QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(baseName, name)});
        connectOrDie(benchdb::postgresConfig(baseName), kBase);
        useBaselineIndexes(Db::database(kBase));
        connectOrDie(benchdb::postgresConfig(name), QString::fromLatin1(Db::kConnection));
        postgres[factor] = measure("postgres", factor, rounds);
        Db::disconnect();
        Db::disconnect(kBase);
    }
    // Both databases are dropped after the 5x pass; the 1x ones were already replaced by
    // usePostgres and the CREATE above.
    benchdb::adminPostgres({QStringLiteral("DROP DATABASE IF EXISTS ") + baseName, QStringLiteral("DROP DATABASE IF EXISTS ") + name});
    growth("postgres", postgres[1], postgres[5]);
    return 0;
}
