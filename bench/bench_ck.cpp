// Survey maps: the view window's parcel search over a large table, and registration of scans.
//
//   bench_ck [bundles=100000] [searches=400] [scans=200] [megabytes=5]
//
// Search: fills c_ckfile with `bundles` bundles and c_ckjuso with three parcels each, then runs
// `searches` parcel searches (CkStore::search, as the view window runs it) on parcels drawn
// from the table, plain and with the kind and year filters, and prints the median per search
// and the query plan lines that show the parcel index. On SQLite always, on PostgreSQL when
// VZ_TEST_PG names a server (a throw-away database is created and dropped).
// Registration: `scans` scans of `megabytes` MB, each one bundle (two parcels) through
// CkStore::registerBundle into a store on the same file system and on another one (/dev/shm),
// against cp + sync of the same files in the same run. scans=0 skips it.
#include "bundles/ck_store.h"
#include "platform/db.h"
#include "platform/vz_error.h"
#include "shell/login_state.h"
#include "shell/schema.h"

#include "bench_files.h"
#include "bench_usage.h"


#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>
#include <cstring>
#include <functional>
#include <memory>
#include <random>

namespace {

using benchfiles::line;

void text(const QString& name, const QString& value) {
    std::printf("%s: %s\n", qPrintable(name), qPrintable(value));
    std::fflush(stdout);
}

void run(QSqlDatabase db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql)) qFatal("%s: %s", qPrintable(sql.left(80)), qPrintable(q.lastError().text()));
}

const QStringList kVillages = {"25021", "25022", "25023", "25031", "25032", "25033", "25041", "25042", "25043"};

// Bundle b (1-based) carries parcels i = 0..2; all values follow from b and i.
struct Lot { QString xcode; int san; int juso1; int juso2; };
Lot lotOf(int b, int i) {
    const quint32 h = quint32(b) * 2654435761u + quint32(i) * 40503u;
    return {kVillages[int(h % kVillages.size())], int((h >> 8) % 7 == 0), int(1 + (h >> 4) % 4000), int((h >> 12) % 6)};
}

void fill(QSqlDatabase db, int bundles) {
    QElapsedTimer t;
    t.start();
    db.transaction();
    const int batch = 500;
    for (int from = 1; from <= bundles; from += batch) {
        const int to = std::min(bundles, from + batch - 1);
        // Numbers only, made here: the batch is plain text for speed.
        QString files = QStringLiteral("INSERT INTO c_ckfile(edate, ename, sdate, sname, xkind, xscale, doho, remark, fpath, fname, iuser, idate, itime) VALUES ");
        QString parcels = QStringLiteral("INSERT INTO c_ckjuso(xbun, xcode, san, juso1, juso2, zimok, xv, yv) VALUES ");
        for (int b = from; b <= to; ++b) {
            const int year = 1990 + b % 35;
            files += QStringLiteral("%1('%2%3', 'x', '00000000', '', %4, %5, '%6', '', '%2\\', '%7.jpg', 1, '20240101', '1200')")
                         .arg(b == from ? "" : ",").arg(year).arg(QStringLiteral("0101")).arg(1 + b % 6).arg(b % 10).arg(b % 300).arg(b);
            for (int i = 0; i < 3; ++i) {
                const Lot l = lotOf(b, i);
                parcels += QStringLiteral("%1(%2, '%3', %4, %5, %6, '01', 100, 100)")
                               .arg(b == from && i == 0 ? "" : ",").arg(b).arg(l.xcode).arg(l.san).arg(l.juso1).arg(l.juso2);
            }
        }
        run(db, files);
        run(db, parcels);
    }
    db.commit();
    run(db, QStringLiteral("ANALYZE"));
    line(QStringLiteral("fill_%1_bundles").arg(bundles), t.nsecsElapsed() / 1e9, "s");
}

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

void searchBench(const QString& backend, int bundles, int searches) {
    QSqlDatabase db = Db::database();
    fill(db, bundles);
    CkStore store(QDir::tempPath());
    std::mt19937 rng(7);
    QList<double> plain, filtered;
    int rows = 0;
    CkSearch last;
    for (int k = 0; k < searches; ++k) {
        const int b = 1 + int(rng() % quint32(bundles));
        const Lot l = lotOf(b, int(rng() % 3));
        CkSearch s;
        s.xcode = l.xcode;
        s.san = l.san;
        s.juso1 = l.juso1;
        s.juso2 = l.juso2;
        QElapsedTimer t;
        t.start();
        rows += int(store.search(s).size());
        plain << t.nsecsElapsed() / 1e6;
        s.kind = 1 + b % 6;
        s.years = std::make_pair(1990, 2024);
        t.restart();
        rows += int(store.search(s).size());
        filtered << t.nsecsElapsed() / 1e6;
        last = s;
    }
    line(QStringLiteral("search_%1_median").arg(backend), median(plain), "ms");
    line(QStringLiteral("search_filtered_%1_median").arg(backend), median(filtered), "ms");
    line(QStringLiteral("search_%1_rows_per_search").arg(backend), double(rows) / (2 * searches), "rows");

    // The plan of the filtered statement with the values of the last search.
    const bool pg = Db::isPostgres(db);
    QSqlQuery q(db);
    if (pg) {
        // The PostgreSQL driver cannot prepare an EXPLAIN: put the bench's own values in.
        QString sql = CkStore::searchStatement(last);
        for (const auto& [name, value] : CkStore::searchValues(last))
            sql.replace(QLatin1Char(':') + name, value.typeId() == QMetaType::QString ? QLatin1Char('\'') + value.toString() + QLatin1Char('\'')
                                                                                     : value.toString());
        if (!q.exec(QStringLiteral("EXPLAIN ") + sql)) qFatal("explain: %s", qPrintable(q.lastError().text()));
    } else {
        q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + CkStore::searchStatement(last));
        for (const auto& [name, value] : CkStore::searchValues(last)) q.bindValue(QLatin1Char(':') + name, value);
        if (!q.exec()) qFatal("explain: %s", qPrintable(q.lastError().text()));
    }
    while (q.next()) {
        const QString detail = q.value(pg ? 0 : 3).toString().trimmed();
        if (detail.contains(QStringLiteral("ckjuso"), Qt::CaseInsensitive) || detail.contains(QStringLiteral("ckfile"), Qt::CaseInsensitive))
            text(QStringLiteral("plan_%1").arg(backend), detail);
    }
}

bool openSqlite(const QString& dir) {
    const QString path = dir + QStringLiteral("/VMDB.sqlite");
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_raw"));
        raw.setDatabaseName(path);
        raw.open();
        Schema::create(raw);
        raw.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_raw"));
    DbConfig cfg;
    cfg.sqlitePath = path;
    QString err;
    if (!Db::connect(cfg, &err)) qFatal("sqlite: %s", qPrintable(err));
    return true;
}

QMap<QString, QString> pgParams() {
    QMap<QString, QString> m;
    for (const QString& part : qEnvironmentVariable("VZ_TEST_PG").split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq > 0) m[part.left(eq)] = part.mid(eq + 1);
    }
    return m;
}

QSqlDatabase pgConnection(const QString& name, const QString& database) {
    const auto p = pgParams();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(p.value(QStringLiteral("host"), QStringLiteral("127.0.0.1")));
    db.setPort(p.value(QStringLiteral("port"), QStringLiteral("5432")).toInt());
    db.setUserName(p.value(QStringLiteral("user"), QStringLiteral("postgres")));
    db.setPassword(p.value(QStringLiteral("password")));
    db.setDatabaseName(database);
    if (!db.open()) qFatal("postgres: %s", qPrintable(db.lastError().text()));
    return db;
}

// ---- registration ---------------------------------------------------------------------------

double cpSync(const QStringList& sources, const QString& dst) { return benchfiles::shellSync(QStringLiteral("cp"), sources, dst); }

void registerOne(CkStore& store, const QString& scan);

double registerScans(const QStringList& sources, const QString& savedir) {
    QDir(savedir).removeRecursively();
    QDir().mkpath(savedir);
    QProcess::execute(QStringLiteral("sync"), {});
    CkStore store(savedir);
    QElapsedTimer t;
    t.start();
    for (const QString& src : sources) registerOne(store, src);
    return t.nsecsElapsed() / 1e9;
}

// One survey map bundle of `scan` (two parcels) registered into the store at `savedir`: the
// whole command, with its rows and the removal of the user's file.
void registerOne(CkStore& store, const QString& scan) {
    CkRegistration reg;
    reg.scanPath = scan;
    reg.surveyDate = QStringLiteral("2012-03-05");
    CkParcel p;
    p.xcode = QStringLiteral("25021");
    p.juso1 = 12;
    p.xv = 10;
    p.yv = 20;
    reg.parcels << p << p;
    reg.parcels[1].juso1 = 13;
    store.registerBundle(reg);
}

double seconds(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e9;
}

// The floor of any copy that is on the disk when it returns: the bytes read and written in this
// process (1 MB at a time) and the new file flushed, nothing else (no folder flush, no row).
void copyAndFlush(const QString& from, const QString& to) {
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0) qFatal("cannot copy %s", qPrintable(from));
    std::vector<char> buf(1 << 20);
    for (ssize_t n; (n = ::read(in, buf.data(), buf.size())) > 0;)
        if (::write(out, buf.data(), size_t(n)) != n) qFatal("cannot write %s", qPrintable(to));
    if (::fsync(out) != 0) qFatal("cannot flush %s", qPrintable(to));
    ::close(in);
    ::close(out);
}

// Per round a new scan of `megabytes` MB and a twin of it (the same bytes; a registration takes
// the user's file away): the twin registered into the store at `root`, and the scan copied into
// a folder beside the store with `cp` and flushed with `sync <copied file>`, the two in turn
// (which one first alternates); after them the floor above. Prints the medians and the ratios
// under `name`.
void sameFileBench(const QString& name, const QString& userDir, const QString& root, int rounds, qint64 megabytes) {
    QDir(root).removeRecursively();
    QDir().mkpath(root + QStringLiteral("/store"));
    QDir().mkpath(root + QStringLiteral("/cp"));
    CkStore store(root + QStringLiteral("/store"));
    QList<double> reg, cp, copy;
    for (int r = 0; r < rounds; ++r) {
        benchfiles::makeScans(userDir, 2, megabytes * 1024 * 1024, quint32(r + 1), true);
        const QStringList twins = benchfiles::scansIn(userDir);
        const QString copied = root + QStringLiteral("/cp/") + QFileInfo(twins[1]).fileName();
        auto doCp = [&] {
            cp << seconds([&] {
                if (QProcess::execute(QStringLiteral("cp"), {twins[1], copied}) != 0) qFatal("cp failed");
                if (QProcess::execute(QStringLiteral("sync"), {copied}) != 0) qFatal("sync failed");
            });
        };
        auto doCopy = [&] { copy << seconds([&] { copyAndFlush(twins[1], copied); }); };
        auto doRegister = [&] { reg << seconds([&] { registerOne(store, twins[0]); }); };
        if (r % 2 == 0) { doRegister(); doCp(); } else { doCp(); doRegister(); }
        QFile::remove(copied);
        doCopy();
        QFile::remove(copied);
    }
    const double mReg = median(reg), mCp = median(cp), mCopy = median(copy);
    line(name + QStringLiteral("_register_median"), mReg * 1000, "ms");
    line(name + QStringLiteral("_cp_sync_median"), mCp * 1000, "ms");
    line(name + QStringLiteral("_copy_fsync_median"), mCopy * 1000, "ms");
    std::printf("%s_vs_cp_sync_same_file: %.2fx\n", qPrintable(name), mReg / mCp);
    std::printf("%s_vs_copy_fsync_same_file: %.2fx\n", qPrintable(name), mReg / mCopy);
    std::fflush(stdout);
    QDir(root).removeRecursively();
}

void registrationBench(const QString& work, int scans, qint64 megabytes) {
    const qint64 bytes = megabytes * 1024 * 1024;
    const QString srcDir = work + QStringLiteral("/user");
    std::unique_ptr<QTemporaryDir> shm;
    if (QFileInfo(QStringLiteral("/dev/shm")).isDir() && QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        shm = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/bench_ck-XXXXXX"));
    struct Target { QString label; QString root; };
    QList<Target> targets{{QStringLiteral("same_fs"), work}};
    targets << Target{shm ? QStringLiteral("other_fs") : QStringLiteral("other_folder"), shm ? shm->path() : work + QStringLiteral("/other")};
    text(QStringLiteral("scans"), QStringLiteral("%1 of %2 MB").arg(scans).arg(megabytes));
    // One scan at a time, against cp + sync of that file: the store on the file system of the
    // scans, and on another one.
    const int rounds = 15;
    sameFileBench(QStringLiteral("register_5mb"), srcDir, work + QStringLiteral("/same"), rounds, 5);
    if (!shm) text(QStringLiteral("note"), QStringLiteral("/dev/shm is not writable: the other file system is measured in another folder of the same one"));
    else text(QStringLiteral("note"), QStringLiteral("the other file system is tmpfs (/dev/shm): its flushes write nothing"));
    sameFileBench(QStringLiteral("register_5mb_other_fs"), srcDir, targets[1].root + QStringLiteral("/same"), rounds, 5);
    for (const Target& tg : targets) {
        benchfiles::makeScans(srcDir, scans, bytes);
        const double cp = cpSync(benchfiles::scansIn(srcDir), tg.root + QStringLiteral("/cp"));
        QDir(tg.root + QStringLiteral("/cp")).removeRecursively();
        const double reg = registerScans(benchfiles::scansIn(srcDir), tg.root + QStringLiteral("/store"));
        QDir(tg.root + QStringLiteral("/store")).removeRecursively();
        line(QStringLiteral("cp_sync_%1_per_scan").arg(tg.label), cp * 1000 / scans, "ms");
        line(QStringLiteral("register_%1_per_scan").arg(tg.label), reg * 1000 / scans, "ms");
        std::printf("register_%s_vs_cp_sync: %.2fx\n", qPrintable(tg.label), reg / cp);
        std::fflush(stdout);
    }
    QDir(srcDir).removeRecursively();
}

} // namespace

int main(int argc, char** argv) {
    if (benchusage::askedForHelp(argc, argv,
                                 "usage: bench_ck [bundles=100000] [searches=400] [scans=200] [megabytes=5]\n"
                                 "  Survey-map searches and registrations on a database of `bundles` bundles, in a temporary\n"
                                 "  folder (and on PostgreSQL when VZ_TEST_PG names a server).\n"))
        return 0;
    QCoreApplication app(argc, argv);
    const int bundles = argc > 1 ? QString(argv[1]).toInt() : 100000;
    const int searches = argc > 2 ? QString(argv[2]).toInt() : 400;
    const int scans = argc > 3 ? QString(argv[3]).toInt() : 200;
    const qint64 megabytes = argc > 4 ? QString(argv[4]).toLongLong() : 5;
    if (bundles <= 0 || searches <= 0 || scans < 0 || megabytes <= 0) {
        std::fprintf(stderr, "usage: bench_ck [bundles] [searches] [scans] [megabytes]\n");
        return 2;
    }
    Login().userpower = PowerManager;
    Login().usercode = 7;

    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/bench_ck-XXXXXX"));
    text(QStringLiteral("bundles"), QStringLiteral("%1 with %2 parcels").arg(bundles).arg(3 * bundles));
    try {
        openSqlite(work.path());
        searchBench(QStringLiteral("sqlite"), bundles, searches);
        if (scans > 0) registrationBench(work.path(), scans, megabytes);
        Db::disconnect();

        if (!qEnvironmentVariable("VZ_TEST_PG").isEmpty()) {
            const QString name = QStringLiteral("vzbench_ck_%1").arg(QCoreApplication::applicationPid());
            {
                QSqlDatabase admin = pgConnection(QStringLiteral("bench_admin"), QStringLiteral("postgres"));
                run(admin, QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(name));
                {
                    QSqlDatabase raw = pgConnection(QStringLiteral("bench_raw"), name);
                    Schema::create(raw);
                    raw.close();
                }
                QSqlDatabase::removeDatabase(QStringLiteral("bench_raw"));
                const auto p = pgParams();
                DbConfig cfg;
                cfg.driver = DbConfig::Driver::Postgres;
                cfg.host = p.value(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
                cfg.port = p.value(QStringLiteral("port"), QStringLiteral("5432")).toInt();
                cfg.user = p.value(QStringLiteral("user"), QStringLiteral("postgres"));
                cfg.password = p.value(QStringLiteral("password"));
                cfg.name = name;
                QString err;
                if (!Db::connect(cfg, &err)) qFatal("postgres: %s", qPrintable(err));
                searchBench(QStringLiteral("postgres"), bundles, searches);
                Db::disconnect();
                run(admin, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
                admin.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("bench_admin"));
        }
    } catch (const VzError& e) {
        std::fprintf(stderr, "bench_ck: %s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
