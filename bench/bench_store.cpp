// Registering scans into a document store against a plain `cp` + `sync` of the same files.
//
//   bench_store [files=200] [megabytes=5]
//
// Makes its own scans in a folder under /tmp, then registers them one command at a time (one
// StoreTxn per file with its row in a SQLite database) into a store on the same file system and
// into one on another file system (/dev/shm when present), and copies (cp) and moves (mv) the
// same files followed by sync in the same run. Prints per-file times and the ratios.
// store_copy keeps the source (bytes copied, flushed, size checked, row committed);
// store_move removes it after the commit (a hard link on the same file system).
#include "platform/document_store.h"
#include "platform/file_ops.h"
#include "platform/store_txn.h"
#include "platform/vz_error.h"

#include "bench_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

using benchfiles::line;

void ratio(const QString& name, double value) {
    std::printf("%s: %.2fx\n", qPrintable(name), value);
    std::fflush(stdout);
}

// cp / mv of every source into dst, then sync; seconds. After mv the sources are gone.
double cpSync(const QStringList& sources, const QString& dst) { return benchfiles::shellSync(QStringLiteral("cp"), sources, dst); }
double mvSync(const QStringList& sources, const QString& dst) { return benchfiles::shellSync(QStringLiteral("mv"), sources, dst); }

// One StoreTxn per file, with its row; seconds.
double registerAll(const QStringList& sources, const QString& savedir, QSqlDatabase& db, int options) {
    QDir(savedir).removeRecursively();
    QDir().mkpath(savedir);
    QSqlQuery(db).exec(QStringLiteral("DELETE FROM t_file"));
    QProcess::execute(QStringLiteral("sync"), {});
    const DocumentStore store(savedir);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < sources.size(); ++i) {
        StoreTxn txn(FileOps::real(), db);
        txn.addMove(sources[i], store, DocumentStore::yearFolder(2024),
                    [i](int attempt) { return QStringLiteral("240305140709_1_7_%1_%2.jpg").arg(i).arg(attempt); }, options);
        txn.commit([](QSqlDatabase& d, const QStringList& names) {
            QSqlQuery q(d);
            q.prepare(QStringLiteral("INSERT INTO t_file (fpath, fname) VALUES (:aa, :bb) RETURNING xbun"));
            q.bindValue(QStringLiteral(":aa"), QStringLiteral("2024\\"));
            q.bindValue(QStringLiteral(":bb"), names[0]);
            if (!q.exec() || !q.next()) throw VzError(q.lastError().text());
        });
    }
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? QString(argv[1]).toInt() : 200;
    const qint64 megabytes = argc > 2 ? QString(argv[2]).toLongLong() : 5;
    const qint64 bytes = megabytes * 1024 * 1024;
    if (files <= 0 || bytes <= 0) {
        std::fprintf(stderr, "usage: bench_store [files] [megabytes]\n");
        return 2;
    }

    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/bench_store-XXXXXX"));
    const QString srcDir = work.filePath("user");
    benchfiles::makeScans(srcDir, files, bytes);
    const QStringList sources = benchfiles::scansIn(srcDir);

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    db.setDatabaseName(work.filePath("VMDB.sqlite"));
    if (!db.open()) qFatal("sqlite: %s", qPrintable(db.lastError().text()));
    QSqlQuery(db).exec(QStringLiteral("CREATE TABLE t_file (xbun INTEGER PRIMARY KEY AUTOINCREMENT, fpath TEXT, fname TEXT)"));

    std::unique_ptr<QTemporaryDir> shm;
    if (QFileInfo(QStringLiteral("/dev/shm")).isDir() && QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        shm = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/bench_store-XXXXXX"));

    struct Target { QString label; QString root; };
    QList<Target> targets{{QStringLiteral("same_fs"), work.path()}};
    targets << Target{shm ? QStringLiteral("other_fs") : QStringLiteral("other_folder"), shm ? shm->path() : work.filePath("other")};

    std::printf("files: %d\nfile_size: %lld MB\n", files, static_cast<long long>(megabytes));
    for (const Target& tg : targets) {
        const QString storeDir = tg.root + QStringLiteral("/store");
        const QString cpDir = tg.root + QStringLiteral("/cp");

        const double cp = cpSync(sources, cpDir);
        QDir(cpDir).removeRecursively();
        const double copy = registerAll(sources, storeDir, db, StoreTxn::KeepSource | StoreTxn::CopyBytes);
        const double move = registerAll(sources, storeDir, db, StoreTxn::Default);
        benchfiles::makeScans(srcDir, files, bytes); // the move took them away (not timed)
        const double mv = mvSync(sources, cpDir);
        QDir(cpDir).removeRecursively();
        benchfiles::makeScans(srcDir, files, bytes);
        QDir(storeDir).removeRecursively();

        line(QStringLiteral("cp_sync_%1_per_file").arg(tg.label), cp * 1000 / files, "ms");
        line(QStringLiteral("store_copy_%1_per_file").arg(tg.label), copy * 1000 / files, "ms");
        line(QStringLiteral("store_move_%1_per_file").arg(tg.label), move * 1000 / files, "ms");
        ratio(QStringLiteral("store_copy_%1_vs_cp_sync").arg(tg.label), copy / cp);
        line(QStringLiteral("mv_sync_%1_per_file").arg(tg.label), mv * 1000 / files, "ms");
        ratio(QStringLiteral("store_move_%1_vs_cp_sync").arg(tg.label), move / cp);
        ratio(QStringLiteral("store_move_%1_vs_mv_sync").arg(tg.label), move / mv);
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return 0;
}
