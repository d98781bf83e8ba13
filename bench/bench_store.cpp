// Registering scans into a document store against a plain `cp` + `sync` of the same files.
//
//   bench_store [files=200] [megabytes=5]
//
// Makes its own scans in a folder under /tmp, then registers them one command at a time (one
// StoreTxn per file with its row in a SQLite database) into a store on the same file system and
// into one on a second file system, against like work in the same run:
// - store_move (a hard link on the same file system, the source removed after the commit) against
//   link_flush: link, flush of the new file and of both folders, unlink, per file;
// - store_copy (bytes copied, flushed, size checked, row committed) against cp + sync of the same
//   files. The second file system is a real one (another device, not tmpfs) when the machine has
//   one writable; else /dev/shm, and the figures say `tmpfs` (sync does nothing there).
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
#include <QStorageInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <unistd.h>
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

void flushPath(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) qFatal("cannot open %s", qPrintable(path));
    ::fsync(fd);
    ::close(fd);
}

// The like work of a move by hard link: link, flush the new file and its folder, unlink the
// source, flush its folder; seconds.
double linkFlush(const QStringList& sources, const QString& dst) {
    QDir(dst).removeRecursively();
    QDir().mkpath(dst);
    QProcess::execute(QStringLiteral("sync"), {});
    QElapsedTimer t;
    t.start();
    for (const QString& s : sources) {
        const QString target = dst + QLatin1Char('/') + QFileInfo(s).fileName();
        if (::link(QFile::encodeName(s).constData(), QFile::encodeName(target).constData()) != 0) qFatal("link failed");
        flushPath(target);
        flushPath(dst);
        ::unlink(QFile::encodeName(s).constData());
        flushPath(QFileInfo(s).absolutePath());
    }
    return t.nsecsElapsed() / 1e9;
}

// A writable folder on another real file system than `here` (not tmpfs), or empty.
QString otherRealFileSystem(const QString& here) {
    const QByteArray dev = QStorageInfo(here).device();
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        const QByteArray type = v.fileSystemType();
        if (!v.isValid() || !v.isReady() || v.isReadOnly() || v.device() == dev) continue;
        if (type.contains("tmpfs") || type == "proc" || type == "sysfs" || type == "overlay" || type == "squashfs") continue;
        if (!v.device().startsWith("/dev/")) continue;
        const QString probe = v.rootPath() + QStringLiteral("/tmp");
        if (QFileInfo(probe).isDir() && QFileInfo(probe).isWritable()) return probe;
        if (QFileInfo(v.rootPath()).isWritable()) return v.rootPath();
    }
    return QString();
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

    std::unique_ptr<QTemporaryDir> other;
    QString otherLabel;
    const QString real = otherRealFileSystem(work.path());
    if (!real.isEmpty()) {
        other = std::make_unique<QTemporaryDir>(real + QStringLiteral("/bench_store-XXXXXX"));
        otherLabel = QStringLiteral("other_fs");
    } else if (QFileInfo(QStringLiteral("/dev/shm")).isDir() && QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
        other = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/bench_store-XXXXXX"));
        otherLabel = QStringLiteral("other_fs_tmpfs");
        std::printf("note: no second real file system is writable here; the other one is tmpfs (/dev/shm)\n");
    }

    struct Target { QString label; QString root; };
    QList<Target> targets{{QStringLiteral("same_fs"), work.path()}};
    if (other) targets << Target{otherLabel, other->path()};

    std::printf("files: %d\nfile_size: %lld MB\n", files, static_cast<long long>(megabytes));
    for (const Target& tg : targets) {
        const QString storeDir = tg.root + QStringLiteral("/store");
        const QString cpDir = tg.root + QStringLiteral("/cp");
        const bool sameFs = tg.label == QLatin1String("same_fs");

        const double cp = cpSync(sources, cpDir);
        QDir(cpDir).removeRecursively();
        const double copy = registerAll(sources, storeDir, db, StoreTxn::KeepSource | StoreTxn::CopyBytes);
        line(QStringLiteral("cp_sync_%1_per_file").arg(tg.label), cp * 1000 / files, "ms");
        line(QStringLiteral("store_copy_%1_per_file").arg(tg.label), copy * 1000 / files, "ms");
        ratio(QStringLiteral("store_copy_%1_vs_cp_sync").arg(tg.label), copy / cp);
        if (sameFs) {
            const double move = registerAll(sources, storeDir, db, StoreTxn::Default);
            benchfiles::makeScans(srcDir, files, bytes); // the move took them away (not timed)
            const double link = linkFlush(benchfiles::scansIn(srcDir), cpDir);
            QDir(cpDir).removeRecursively();
            benchfiles::makeScans(srcDir, files, bytes);
            line(QStringLiteral("store_move_%1_per_file").arg(tg.label), move * 1000 / files, "ms");
            line(QStringLiteral("link_flush_%1_per_file").arg(tg.label), link * 1000 / files, "ms");
            ratio(QStringLiteral("store_move_%1_vs_link_flush").arg(tg.label), move / link);
        }
        QDir(storeDir).removeRecursively();
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return 0;
}
