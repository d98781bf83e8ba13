// The parcel search of the integrated search window over every kind it reads, about 1,000,000
// rows in all: random parcels and one busy parcel with 60 documents (12 of each kind).
//   ./build/bench/bench_total_search [searches=400] [other processes=3]
//   VZ_BENCH_PG="host=127.0.0.1 port=5432 user=postgres" ./build/bench/bench_total_search   also PostgreSQL
// Prints per backend the median time of one search for random parcels, and for the busy parcel
// while other processes search the same database; baselines measured round by round with them:
// every statement prepared and freed per run (PostgreSQL), and names looked up row by row.
#include "bench_db.h"

#include "address/parcel_address.h"
#include "platform/db.h"
#include "books/idn_store.h"
#include "bundles/ck_store.h"
#include "bundles/gdb_store.h"
#include "bundles/mz_store.h"
#include "cards/card_store.h"
#include "search/total_search.h"
#include "shell/c8_lib.h"
#include "shell/lookup_import.h"
#include "shell/schema.h"
#include "bench_usage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// The nine village codes that both the filled rows and the searched parcels draw from;
// kVillages[0] is also the village of the busy parcel.
const QStringList kVillages{"25021", "25022", "25023", "25031", "25032", "25041", "25042", "25051", "25052"};
// Random main numbers run from 1 to 3000, because bounded's upper end is exclusive; fill and
// randomParcels use the same range, so random searches land on parcels that have rows.
constexpr int kMaxMain = 3000;
constexpr int kBusyMain = 7777;   // above every random main number
constexpr int kBusyEach = 12;     // documents of each kind on the busy parcel

using benchdb::Bulk;

// Builds one VALUES tuple without a column list, so it must match the parcel table's columns in
// order. withPoint adds the two trailing values only the ck parcel table takes. Example:
// parcelRow(5, "25021", 0, 7777, 0, true) gives "(5, '25021', 0, 7777, 0, '08', 10, 10)".
QString parcelRow(qint64 key, const QString& village, int san, int main, int sub, bool withPoint) {
    return QStringLiteral("(%1, '%2', %3, %4, %5, '08'%6)").arg(key).arg(village).arg(san).arg(main).arg(sub)
        .arg(withPoint ? QStringLiteral(", 10, 10") : QString());
}

// Creates the schema, imports the lookup data and small code tables, then bulk-inserts every
// document in one transaction. The return value counts only the Bulk rows: 60,012 + 150,012 (ck),
// 140,024 each for mz and gdb, 200,012 cards and 305,732 book rows, 995,816 in all.
qint64 fill(QSqlDatabase db) {
    Schema::create(db);
    LookupImport::importAll(db, QStringLiteral(VZ_DATA_DIR "/sample"));
    QSqlQuery q(db);
    for (int i = 1; i <= 3; ++i) q.exec(QStringLiteral("INSERT INTO c_gubun1 (name1, code1) VALUES ('g%1', %1)").arg(i));
    // Each level-2 code points to level 1 through (i + 1) / 2, so codes 1 to 6 map to 1,1,2,2,3,3.
    for (int i = 1; i <= 6; ++i) q.exec(QStringLiteral("INSERT INTO c_gubun2 (code1, name2, code2) VALUES (%1, 'n%2', %2)").arg((i + 1) / 2).arg(i));
    // Level-3 codes 1 to 22 point to level 2 through (i % 6) + 1, for example 6 to 1. Cards draw
    // gubun from 1 to 22, so every card has a level-3 row.
    for (int i = 1; i <= 22; ++i) q.exec(QStringLiteral("INSERT INTO c_gubun3 (code2, name3, code3) VALUES (%1, 'c%2', %2)").arg((i % 6) + 1).arg(i));
    db.transaction();
    // A fixed seed and one shared generator give the same rows on every run and on both backends,
    // as long as the draws happen in this order.
    QRandomGenerator rnd(42);
    auto village = [&] { return kVillages[rnd.bounded(kVillages.size())]; };
    auto main = [&] { return rnd.bounded(1, kMaxMain + 1); };
    auto sub = [&] { return rnd.bounded(0, 6); };
    qint64 rows = 0;
    // Bundles (survey maps, area books, GDB files): n documents, 2 or 3 parcels each; the busy
    // parcel gets the last kBusyEach documents.
    auto bundles = [&](const QString& file, const QString& fileColumns, const QString& parcels, bool withPoint, int n,
                       const std::function<QString(qint64)>& fileRow) {
        Bulk f(db, QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(file, fileColumns));
        Bulk p(db, QStringLiteral("INSERT INTO %1 VALUES ").arg(parcels));
        // Documents n+1 to n+kBusyEach are the busy ones.
        for (qint64 x = 1; x <= n + kBusyEach; ++x) {
            f.add(fileRow(x));
            // A busy document gets exactly one parcel row, the busy parcel. Random main numbers
            // never reach 7777, so only these rows match it.
            if (x > n) {
                p.add(parcelRow(x, kVillages[0], 0, kBusyMain, 0, withPoint));
                continue;
            }
            // Odd keys get 3 parcels and even keys 2: for n = 60,000 that is 90,000 + 60,000 =
            // 150,000 parcel rows.
            const int count = 2 + int(x % 2);
            // About one parcel in ten gets san 1.
            for (int k = 0; k < count; ++k) p.add(parcelRow(x, village(), rnd.bounded(10) == 0 ? 1 : 0, main(), sub(), withPoint));
        }
        f.flush();
        p.flush();
        rows += f.total() + p.total();
    };
    // Years 1990 to 2024, since bounded(35) yields 0 to 34.
    auto year = [&] { return QString::number(1990 + rnd.bounded(35)); };
    bundles(QStringLiteral("c_ckfile"), QStringLiteral("xbun, edate, sdate, xkind, xscale, doho, fpath, fname"), QStringLiteral("c_ckjuso"), true, 60000,
            [&](qint64 x) {
                const QString y = year();
                // The first arg fills both %1 places (key and file name k<x>.jpg). The
                // two-argument arg fills %2 and %3 with the edate and sdate of one drawn year. The
                // last two args give xkind 1 to 7 and doho 1 to 199.
                return QStringLiteral("(%1, '%2', '%3', %4, 4, '%5', 'ck\\', 'k%1.jpg')").arg(x).arg(y + "0101", y + "0201").arg(rnd.bounded(1, 8)).arg(rnd.bounded(1, 200));
            });
    bundles(QStringLiteral("c_mzfile"), QStringLiteral("xbun, xdate, xkind, xscale, doho, fpath, fname"), QStringLiteral("c_mzjuso"), false, 40000,
            [&](qint64 x) { return QStringLiteral("(%1, '%2', %3, 4, '1', 'mz\\', 'm%1.jpg')").arg(x).arg(year()).arg(rnd.bounded(1, 8)); });
    bundles(QStringLiteral("c_gdbfile"), QStringLiteral("xbun, edate, sdate, xkind, fpath, fname"), QStringLiteral("c_gdbjuso"), false, 40000,
            [&](qint64 x) {
                const QString y = year();
                return QStringLiteral("(%1, '%2', '%3', %4, 'gdb\\', 'g%1.gdb')").arg(x).arg(y + "0101", y + "0201").arg(rnd.bounded(1, 8));
            });
    {
        // 200,000 random cards plus 12 on the busy parcel; frck alternates with the key's parity.
        Bulk cards(db, QStringLiteral("INSERT INTO c_cardfile (xbun, xcode, gubun, juso1, juso2, juso3, frck, fpath, fname) VALUES "));
        for (qint64 x = 1; x <= 200000 + kBusyEach; ++x) {
            // Busy cards skip the village, main and sub draws.
            const bool busy = x > 200000;
            cards.add(QStringLiteral("(%1, '%2', %3, %4, %5, '', %6, 'card\\', 'c%1.jpg')")
                          .arg(x).arg(busy ? kVillages[0] : village()).arg(rnd.bounded(1, 23)).arg(busy ? kBusyMain : main())
                          .arg(busy ? 0 : sub()).arg(x % 2));
        }
        cards.flush();
        rows += cards.total();
    }
    {
        // 5,000 books of 20 pages; each page names one parcel before and one after the movement.
        // The busy parcel is named before the movement on page 1 of the last kBusyEach books.
        Bulk books(db, QStringLiteral("INSERT INTO c_idnbook (xcode, sdate, kname, bname) VALUES "));
        Bulk pages(db, QStringLiteral("INSERT INTO c_idnfile (xcode, fcode, xkind, gkind, fpath, fname) VALUES "));
        Bulk before(db, QStringLiteral("INSERT INTO c_idnbefor (xcode, fcode, zipcode, san, juso1, juso2) VALUES "));
        Bulk after(db, QStringLiteral("INSERT INTO c_idnafter (xcode, fcode, zipcode, san, juso1, juso2) VALUES "));
        const int nBooks = 5000;
        for (qint64 b = 1; b <= nBooks + kBusyEach; ++b) {
            // The book key b also names the book, as '가-b' and '결의서철b'.
            books.add(QStringLiteral("(%1, '%2', '가-%1', '결의서철%1')").arg(b).arg(year()));
            for (int p = 1; p <= 20; ++p) {
                pages.add(QStringLiteral("(%1, %2, 4, 0, 'idn\\', 'p%1_%2.jpg')").arg(b).arg(p));
                // Only page 1 of books 5,001 to 5,012 names the busy parcel. Their after-rows stay
                // random, so the busy parcel has 12 documents of each of the five kinds, 60 in
                // all.
                const bool busy = b > nBooks && p == 1;
                before.add(QStringLiteral("(%1, %2, '%3', 0, %4, %5)").arg(b).arg(p).arg(busy ? kVillages[0] : village()).arg(busy ? kBusyMain : main())
                               .arg(busy ? 0 : sub()));
                after.add(QStringLiteral("(%1, %2, '%3', 0, %4, %5)").arg(b).arg(p).arg(village()).arg(main()).arg(sub()));
            }
        }
        // The four tables are flushed only after the loop, each adding its rows to the total.
        for (Bulk* t : {&books, &pages, &before, &after}) {
            t->flush();
            rows += t->total();
        }
    }
    // ANALYZE runs after the commit, so the planner has statistics for the full tables before any
    // search is timed.
    db.commit();
    q.exec(QStringLiteral("ANALYZE"));
    return rows;
}

// The same rows read the way the search read them before: the names looked up one row at a
// time, and the pages of each book read book by book. The baseline of the ratios.
QList<TotalRow> perRowLookups(const ParcelAddress& a) {
    QList<TotalRow> out;
    const QString sep = QStringLiteral("_");
    // Makes a row's label: the date's first four characters, "년_" and the kind's name. For
    // example, edate "19970101" with xkind 3 gives "1997년_" followed by the name of kind 3.
    auto kind = [](const QString& date, int xkind) -> QString { return date.left(4) + QStringLiteral("년_") + C8_Lib::GetCkKindName(xkind); };
    for (const CkFound& f : CkStore(QDir::rootPath()).search(TotalSearch::bundleSearch<CkSearch>(a)))
        out << TotalRow{TotalKind::Ck, kind(f.edate, f.xkind) + sep + C8_Lib::ScaleToText(f.xscale) + sep + f.doho, f.fpath, f.fname};
    CardSearch card;
    card.xcode = a.xcode;
    card.juso1 = a.juso1;
    card.juso2 = a.juso2;
    // Each card costs three GetGubun3Name calls, one per level of its gubun code.
    for (const CardRow& c : CardStore(CardCollection::Bw, QDir::rootPath()).search(card))
        out << TotalRow{TotalKind::Card, C8_Lib::GetGubun3Name(c.gubun, 1) + sep + C8_Lib::GetGubun3Name(c.gubun, 2) + sep + C8_Lib::GetGubun3Name(c.gubun, 3),
                        c.fpath, c.fname};
    IdnStore books(QDir::rootPath());
    // Searches the books naming the parcel before the movement, then after it. For each book it
    // reads all its pages once and then scans them for every page number that names the parcel,
    // keeping the first page with that number.
    for (const bool after : {false, true})
        for (const IdnFound& b : IdnStore::searchByParcel(after, a.xcode, a.san, a.juso1, a.juso2)) {
            const QList<IdnPage> pages = books.pages(b.xcode);
            for (const int fcode : IdnStore::pagesWithParcel(b.xcode, after, a.xcode, a.san, a.juso1, a.juso2))
                for (const IdnPage& p : pages)
                    if (p.fcode == fcode) {
                        out << TotalRow{TotalKind::Idn, b.sdate + sep + b.bname, p.fpath, p.fname};
                        break;
                    }
        }
    for (const MzSheet& m : MzStore(QDir::rootPath()).search(TotalSearch::bundleSearch<MzSearch>(a)))
        out << TotalRow{TotalKind::Mz, kind(m.xdate, m.xkind) + sep + C8_Lib::ScaleToText(m.xscale) + sep + m.doho, m.fpath, m.fname};
    // The GDB rows come back in date order.
    for (const GdbFound& g : GdbStore(QDir::rootPath()).search(TotalSearch::bundleSearch<GdbSearch>(a), GdbStore::Order::ByDate))
        out << TotalRow{TotalKind::Gdb, kind(g.edate, g.xkind), g.fpath, g.fname};
    return out;
}

// Takes a copy and sorts it. For an even count it takes the upper middle value: sorted [1, 2, 3,
// 4] gives 3. An empty list gives 0.
double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

using Search = std::function<QList<TotalRow>(const ParcelAddress&)>;

// Times of single searches, with the statements they ran and the documents they found.
struct Times {
    QList<double> ms;
    quint64 statements = 0, prepares = 0;
    qint64 documents = 0;
    // Reads Db's statement and prepare counters before and after the search, so each search adds
    // only the statements run during its own call.
    void add(const ParcelAddress& a, const Search& search) {
        const quint64 s0 = Db::statementCount(), p0 = Db::prepareCount();
        QElapsedTimer t;
        t.start();
        documents += search(a).size();
        ms << t.nsecsElapsed() / 1e6;
        statements += Db::statementCount() - s0;
        prepares += Db::prepareCount() - p0;
    }
    // Divides a summed counter by the number of timed searches, and gives 0 when nothing was
    // timed.
    double perSearch(quint64 n) const { return ms.isEmpty() ? 0 : double(n) / ms.size(); }
};

// Draws parcels from the same ranges as fill, with san always 0. runAll uses seed 7 and each
// loading process seed 100 + i, so their lists are fixed and differ from one another.
QList<ParcelAddress> randomParcels(int n, quint32 seed) {
    QRandomGenerator rnd(seed);
    QList<ParcelAddress> out;
    for (int i = 0; i < n; ++i) {
        ParcelAddress a;
        a.xcode = kVillages[rnd.bounded(kVillages.size())];
        a.san = 0;
        a.juso1 = rnd.bounded(1, kMaxMain + 1);
        a.juso2 = rnd.bounded(0, 6);
        out << a;
    }
    return out;
}

ParcelAddress busyParcel() {
    ParcelAddress a;
    a.xcode = kVillages[0];
    a.juso1 = kBusyMain;
    a.juso2 = 0;
    return a;
}

// Other workstations: `loaders` processes of this program, each on its own connection to the same
// database, running searches for random parcels without pause until they are stopped (or after
// five minutes).
class Load {
public:
    // Only stderr is forwarded; stdout stays captured so stop can read the count. Each child
    // prints "ready" once connected, so waiting for readable output means every loader is
    // searching before any timed search starts. Without it within two minutes the run ends with
    // qFatal.
    Load(int loaders, const QStringList& target) {
        for (int i = 0; i < loaders; ++i) {
            auto* p = new QProcess;
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--load"), QString::number(100 + i)} + target);
            procs_ << p;
        }
        for (QProcess* p : procs_)
            if (!p->waitForReadyRead(120000)) qFatal("a loading process did not start");
    }
    // Stops them; returns the searches they ran.
    qint64 stop() {
        qint64 searches = 0;
        // A child that does not end within ten seconds is killed; it then prints no count and adds
        // 0.
        for (QProcess* p : procs_) {
            p->closeWriteChannel();   // it stops after its current search and prints its count
            if (!p->waitForFinished(10000)) {
                p->kill();
                p->waitForFinished();
            }
            // The output is "ready\n<count>\n". Its last section is empty, so section -2 is the
            // count: "ready\n5123\n" gives 5123.
            searches += QString::fromLatin1(p->readAll()).section(QLatin1Char('\n'), -2, -2).toLongLong();
            delete p;
        }
        // Clearing the list makes the destructor's second call to stop do nothing after an
        // explicit stop.
        procs_.clear();
        return searches;
    }
    ~Load() { stop(); }

private:
    // Owned here; each process is deleted in stop.
    QList<QProcess*> procs_;
};

// Runs on whatever connection Db currently holds; loadTarget only tells the loading processes
// which database to open.
void runAll(const char* backend, int searches, int loaders, const QStringList& loadTarget) {
    const KindNames kinds = KindNames::read();
    const QList<ParcelAddress> random = randomParcels(searches, 7);
    const ParcelAddress busy = busyParcel();
    const bool pg = Db::isPostgres(Db::database());
    Search joined = [&kinds](const ParcelAddress& a) { return TotalSearch::parcel(a, kinds); };
    for (const ParcelAddress& a : random.mid(0, 20)) joined(a);   // warm the caches and the connection

    // Round by round, in blocks of 20 parcels (and the busy parcel 5 times): the search, the
    // per-row baseline and, on PostgreSQL, the search with every statement prepared, run and
    // freed (the connection keeps none).
    Times kept, perRow, prepareEach, busyKept, busyPerRow, busyPrepareEach;
    constexpr int kBlock = 20;
    // Running each method on the same block in turn spreads any drift over time across all of them
    // alike. The last block may hold fewer than 20 parcels, but it is never empty.
    for (int from = 0; from < random.size(); from += kBlock) {
        const QList<ParcelAddress> block = random.mid(from, kBlock);
        for (const ParcelAddress& a : block) kept.add(a, joined);
        for (int i = 0; i < 5; ++i) busyKept.add(busy, joined);
        for (const ParcelAddress& a : block) perRow.add(a, perRowLookups);
        for (int i = 0; i < 5; ++i) busyPerRow.add(busy, perRowLookups);
        if (pg) {
            // Preparation per run is switched off only for these timings and switched back on
            // right after.
            Db::keepStatements(false);
            for (const ParcelAddress& a : block) prepareEach.add(a, joined);
            for (int i = 0; i < 5; ++i) busyPrepareEach.add(busy, joined);
            Db::keepStatements(true);
            // Without this untimed search, the next round's first kept searches would include
            // preparing the statements again.
            joined(block.first());   // prepares the statements again, untimed
        }
    }
    // The same searches while other processes search the same database.
    Times randomLoaded, busyLoaded;
    qint64 loadSearches = 0;
    if (loaders > 0) {
        Load load(loaders, loadTarget);
        for (int from = 0; from < random.size(); from += kBlock) {
            for (const ParcelAddress& a : random.mid(from, kBlock)) randomLoaded.add(a, joined);
            for (int i = 0; i < 5; ++i) busyLoaded.add(busy, joined);
        }
        loadSearches = load.stop();
    }

    auto ms = [&](const QString& name, double v) { std::printf("total_search_%s_%s: %.3f ms\n", backend, qPrintable(name), v); };
    // A zero baseline prints 0 rather than dividing by it.
    auto ratio = [&](const QString& name, double a, double b) { std::printf("total_search_%s_%s: %.2fx\n", backend, qPrintable(name), b > 0 ? a / b : 0.0); };
    ms(QStringLiteral("random_median"), median(kept.ms));
    // busy_median is the busy parcel under load; its quiet time is printed as
    // busy_parcel_quiet_median.
    if (loaders > 0) ms(QStringLiteral("busy_median"), median(busyLoaded.ms));
    std::printf("total_search_%s_random_statements: %.1f per search\n", backend, kept.perSearch(kept.statements));
    std::printf("total_search_%s_random_prepared: %.2f per search\n", backend, kept.perSearch(kept.prepares));
    // kept always holds one time per requested search, and main requires at least 20.
    std::printf("total_search_%s_random_documents: %.2f per search\n", backend, double(kept.documents) / kept.ms.size());
    // Integer division of the busy documents, which is 60 per search when the busy parcel's data
    // is found.
    std::printf("total_search_%s_busy_documents: %lld per search\n", backend, static_cast<long long>(busyKept.documents / busyKept.ms.size()));
    ms(QStringLiteral("busy_parcel_quiet_median"), median(busyKept.ms));
    if (loaders > 0) {
        ms(QStringLiteral("random_under_load_median"), median(randomLoaded.ms));
        std::printf("total_search_%s_load: %d other processes, %lld searches\n", backend, loaders, static_cast<long long>(loadSearches));
        ratio(QStringLiteral("busy_vs_busy_parcel_quiet"), median(busyLoaded.ms), median(busyKept.ms));
    }
    ratio(QStringLiteral("busy_parcel_quiet_vs_random"), median(busyKept.ms), median(kept.ms));
    if (pg) {
        ms(QStringLiteral("prepare_each_random_median"), median(prepareEach.ms));
        ms(QStringLiteral("prepare_each_busy_parcel_quiet_median"), median(busyPrepareEach.ms));
        std::printf("total_search_%s_prepare_each_statements: %.1f per search\n", backend, prepareEach.perSearch(prepareEach.statements));
        ratio(QStringLiteral("random_vs_prepare_each"), median(kept.ms), median(prepareEach.ms));
        ratio(QStringLiteral("busy_parcel_quiet_vs_prepare_each"), median(busyKept.ms), median(busyPrepareEach.ms));
    }
    ms(QStringLiteral("per_row_lookups_random_median"), median(perRow.ms));
    ms(QStringLiteral("per_row_lookups_busy_parcel_quiet_median"), median(busyPerRow.ms));
    std::printf("total_search_%s_per_row_lookups_busy_statements: %.1f per search\n", backend, busyPerRow.perSearch(busyPerRow.statements));
    ratio(QStringLiteral("random_vs_per_row_lookups"), median(kept.ms), median(perRow.ms));
    ratio(QStringLiteral("busy_parcel_quiet_vs_per_row_lookups"), median(busyKept.ms), median(busyPerRow.ms));
    std::fflush(stdout);
}

// A loading process: random parcel searches on the database of `target` until its input closes.
int loadMain(quint32 seed, const QStringList& target) {
    DbConfig cfg;
    // "sqlite" takes a file path as the second value; anything else is read as a PostgreSQL
    // database name.
    if (target.value(0) == QLatin1String("sqlite")) {
        cfg.sqlitePath = target.value(1);
    } else {
        cfg = benchdb::postgresConfig(target.value(1));
    }
    QString err;
    if (!Db::connect(cfg, &err)) qFatal("%s", qPrintable(err));
    const KindNames kinds = KindNames::read();
    const QList<ParcelAddress> parcels = randomParcels(1000, seed);
    // Atomic because the watch thread sets it while the search loop reads it.
    std::atomic<bool> stop{false};
    std::thread watch([&stop] {
        char c;
        // Reading to end of input blocks until the parent closes this process's stdin in
        // Load::stop.
        while (std::fread(&c, 1, 1, stdin) == 1) {}
        stop = true;
    });
    watch.detach();
    // The parent's constructor waits for this line, so it must come only after the connection is
    // made.
    std::printf("ready\n");
    std::fflush(stdout);
    QElapsedTimer t;
    t.start();
    qint64 n = 0;
    while (!stop && t.elapsed() < 300000) TotalSearch::parcel(parcels[n++ % parcels.size()], kinds);
    // The count is the last line, which Load::stop parses.
    std::printf("%lld\n", static_cast<long long>(n));
    std::fflush(stdout);
    Db::disconnect();
    // Ends the process at once without destructors. After the time limit, the detached watch
    // thread may still be blocked reading stdin.
    std::_Exit(0);
}

} // namespace

int main(int argc, char** argv) {
    if (benchusage::askedForHelp(argc, argv,
                                 "usage: bench_total_search [searches=400] [other processes=3]\n"
                                 "  The integrated search's statements on a database in a temporary folder, with other processes\n"
                                 "  loading it (and on PostgreSQL when VZ_TEST_PG names a server).\n"))
        return 0;
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // The loading mode is checked before the normal arguments, since its second argument is a
    // seed, not a search count.
    if (args.value(0) == QLatin1String("--load")) return loadMain(args.value(1).toUInt(), args.mid(2));
    const int searches = args.size() > 0 ? args[0].toInt() : 400;
    const int loaders = args.size() > 1 ? args[1].toInt() : 3;
    // At least 20 searches are needed so the warm-up and the first block have parcels, and
    // block.first() always exists.
    if (searches < 20 || loaders < 0) {
        std::fprintf(stderr, "usage: bench_total_search [searches>=20] [other processes=3]\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString sqlite = dir.filePath(QStringLiteral("VMDB.sqlite"));
    // Fills a fresh SQLite file in the temporary folder through fill, and searches it first.
    benchdb::useSqlite(sqlite, fill);
    runAll("sqlite", searches, loaders, {QStringLiteral("sqlite"), sqlite});
    // The SQLite connection is closed before the PostgreSQL one is opened.
    Db::disconnect();
    // The PostgreSQL round runs only when usePostgres returns true; its loading processes reach
    // the database by name.
    if (benchdb::usePostgres(QStringLiteral("vz_bench_total"), fill))
        runAll("postgres", searches, loaders, {QStringLiteral("postgres"), QStringLiteral("vz_bench_total")});
    return 0;
}
