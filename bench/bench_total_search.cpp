// The parcel search of the integrated search window over every kind it reads, about 1,000,000
// rows in all: random parcels and one busy parcel with 60 documents (12 of each kind).
//   ./build/bench/bench_total_search [searches=400]
//   VZ_BENCH_PG="host=127.0.0.1 port=5432 user=postgres" ./build/bench/bench_total_search   also PostgreSQL
// Prints per backend the median time of one search, the statements one search runs, and the busy
// parcel against the random ones.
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

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

const QStringList kVillages{"25021", "25022", "25023", "25031", "25032", "25041", "25042", "25051", "25052"};
constexpr int kMaxMain = 3000;
constexpr int kBusyMain = 7777;   // above every random main number
constexpr int kBusyEach = 12;     // documents of each kind on the busy parcel

// Rows go in as multi-row inserts of literal numbers and generated names, 500 at a time.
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

QString parcelRow(qint64 key, const QString& village, int san, int main, int sub, bool withPoint) {
    return QStringLiteral("(%1, '%2', %3, %4, %5, '08'%6)").arg(key).arg(village).arg(san).arg(main).arg(sub)
        .arg(withPoint ? QStringLiteral(", 10, 10") : QString());
}

qint64 fill(QSqlDatabase db) {
    Schema::create(db);
    LookupImport::importAll(db, QStringLiteral(VZ_DATA_DIR "/sample"));
    QSqlQuery q(db);
    for (int i = 1; i <= 3; ++i) q.exec(QStringLiteral("INSERT INTO c_gubun1 (name1, code1) VALUES ('g%1', %1)").arg(i));
    for (int i = 1; i <= 6; ++i) q.exec(QStringLiteral("INSERT INTO c_gubun2 (code1, name2, code2) VALUES (%1, 'n%2', %2)").arg((i + 1) / 2).arg(i));
    for (int i = 1; i <= 22; ++i) q.exec(QStringLiteral("INSERT INTO c_gubun3 (code2, name3, code3) VALUES (%1, 'c%2', %2)").arg((i % 6) + 1).arg(i));
    db.transaction();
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
        for (qint64 x = 1; x <= n + kBusyEach; ++x) {
            f.add(fileRow(x));
            if (x > n) {
                p.add(parcelRow(x, kVillages[0], 0, kBusyMain, 0, withPoint));
                continue;
            }
            const int count = 2 + int(x % 2);
            for (int k = 0; k < count; ++k) p.add(parcelRow(x, village(), rnd.bounded(10) == 0 ? 1 : 0, main(), sub(), withPoint));
        }
        f.flush();
        p.flush();
        rows += f.total() + p.total();
    };
    auto year = [&] { return QString::number(1990 + rnd.bounded(35)); };
    bundles(QStringLiteral("c_ckfile"), QStringLiteral("xbun, edate, sdate, xkind, xscale, doho, fpath, fname"), QStringLiteral("c_ckjuso"), true, 60000,
            [&](qint64 x) {
                const QString y = year();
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
        Bulk cards(db, QStringLiteral("INSERT INTO c_cardfile (xbun, xcode, gubun, juso1, juso2, juso3, frck, fpath, fname) VALUES "));
        for (qint64 x = 1; x <= 200000 + kBusyEach; ++x) {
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
            books.add(QStringLiteral("(%1, '%2', '가-%1', '결의서철%1')").arg(b).arg(year()));
            for (int p = 1; p <= 20; ++p) {
                pages.add(QStringLiteral("(%1, %2, 4, 0, 'idn\\', 'p%1_%2.jpg')").arg(b).arg(p));
                const bool busy = b > nBooks && p == 1;
                before.add(QStringLiteral("(%1, %2, '%3', 0, %4, %5)").arg(b).arg(p).arg(busy ? kVillages[0] : village()).arg(busy ? kBusyMain : main())
                               .arg(busy ? 0 : sub()));
                after.add(QStringLiteral("(%1, %2, '%3', 0, %4, %5)").arg(b).arg(p).arg(village()).arg(main()).arg(sub()));
            }
        }
        for (Bulk* t : {&books, &pages, &before, &after}) {
            t->flush();
            rows += t->total();
        }
    }
    db.commit();
    q.exec(QStringLiteral("ANALYZE"));
    return rows;
}

// The same rows read the way the search read them before: the names looked up one row at a
// time, and the pages of each book read book by book. The baseline of the ratios.
QList<TotalRow> perRowLookups(const ParcelAddress& a) {
    QList<TotalRow> out;
    const QString sep = QStringLiteral("_");
    auto kind = [](const QString& date, int xkind) -> QString { return date.left(4) + QStringLiteral("년_") + C8_Lib::GetCkKindName(xkind); };
    for (const CkFound& f : CkStore(QDir::rootPath()).search(TotalSearch::bundleSearch<CkSearch>(a)))
        out << TotalRow{TotalKind::Ck, kind(f.edate, f.xkind) + sep + C8_Lib::ScaleToText(f.xscale) + sep + f.doho, f.fpath, f.fname};
    CardSearch card;
    card.xcode = a.xcode;
    card.juso1 = a.juso1;
    card.juso2 = a.juso2;
    for (const CardRow& c : CardStore(CardCollection::Bw, QDir::rootPath()).search(card))
        out << TotalRow{TotalKind::Card, C8_Lib::GetGubun3Name(c.gubun, 1) + sep + C8_Lib::GetGubun3Name(c.gubun, 2) + sep + C8_Lib::GetGubun3Name(c.gubun, 3),
                        c.fpath, c.fname};
    IdnStore books(QDir::rootPath());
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
    for (const GdbFound& g : GdbStore(QDir::rootPath()).search(TotalSearch::bundleSearch<GdbSearch>(a), GdbStore::Order::ByDate))
        out << TotalRow{TotalKind::Gdb, kind(g.edate, g.xkind), g.fpath, g.fname};
    return out;
}

struct Run {
    double medianMs = 0;
    double statements = 0;
    qint64 documents = 0;
};

Run measure(const QList<ParcelAddress>& parcels, const std::function<QList<TotalRow>(const ParcelAddress&)>& search) {
    QList<double> times;
    const quint64 before = Db::statementCount();
    Run r;
    for (const ParcelAddress& a : parcels) {
        QElapsedTimer t;
        t.start();
        r.documents += search(a).size();
        times << t.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    r.medianMs = times[times.size() / 2];
    r.statements = double(Db::statementCount() - before) / parcels.size();
    return r;
}

void runAll(const char* backend, int searches) {
    const KindNames kinds = KindNames::read();
    QRandomGenerator rnd(7);
    QList<ParcelAddress> random;
    for (int i = 0; i < searches; ++i) {
        ParcelAddress a;
        a.xcode = kVillages[rnd.bounded(kVillages.size())];
        a.san = 0;
        a.juso1 = rnd.bounded(1, kMaxMain + 1);
        a.juso2 = rnd.bounded(0, 6);
        random << a;
    }
    ParcelAddress busyParcel;
    busyParcel.xcode = kVillages[0];
    busyParcel.juso1 = kBusyMain;
    busyParcel.juso2 = 0;
    const QList<ParcelAddress> busy(qMax(20, searches / 4), busyParcel);
    auto joined = [&kinds](const ParcelAddress& a) { return TotalSearch::parcel(a, kinds); };
    measure(random.mid(0, 20), joined);   // warm the caches and the connection
    const Run r = measure(random, joined);
    const Run b = measure(busy, joined);
    const Run rOld = measure(random, perRowLookups);
    const Run bOld = measure(busy, perRowLookups);
    std::printf("total_search_%s_random_median: %.3f ms\n", backend, r.medianMs);
    std::printf("total_search_%s_random_statements: %.1f per search\n", backend, r.statements);
    std::printf("total_search_%s_random_documents: %.2f per search\n", backend, double(r.documents) / random.size());
    std::printf("total_search_%s_busy_median: %.3f ms\n", backend, b.medianMs);
    std::printf("total_search_%s_busy_statements: %.1f per search\n", backend, b.statements);
    std::printf("total_search_%s_busy_documents: %lld per search\n", backend, static_cast<long long>(b.documents / busy.size()));
    std::printf("total_search_%s_busy_vs_random: %.2fx\n", backend, b.medianMs / r.medianMs);
    std::printf("total_search_%s_per_row_lookups_random_median: %.3f ms\n", backend, rOld.medianMs);
    std::printf("total_search_%s_per_row_lookups_busy_median: %.3f ms\n", backend, bOld.medianMs);
    std::printf("total_search_%s_per_row_lookups_busy_statements: %.1f per search\n", backend, bOld.statements);
    std::printf("total_search_%s_random_vs_per_row_lookups: %.2fx\n", backend, r.medianMs / rOld.medianMs);
    std::printf("total_search_%s_busy_vs_per_row_lookups: %.2fx\n", backend, b.medianMs / bOld.medianMs);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int searches = argc > 1 ? QString(argv[1]).toInt() : 400;
    if (searches <= 0) {
        std::fprintf(stderr, "usage: bench_total_search [searches]\n");
        return 2;
    }
    QTemporaryDir dir;
    benchdb::useSqlite(dir.filePath(QStringLiteral("VMDB.sqlite")), fill);
    runAll("sqlite", searches);
    Db::disconnect();
    if (benchdb::usePostgres(QStringLiteral("vz_bench_total"), fill)) runAll("postgres", searches);
    return 0;
}
