// What storing a scan by copying costs against moving it, and against a plain `cp` + `sync`.
//
//   bench_store [files=200] [megabytes=5]
//
// Registration copies every scan into the store (the user's file never shares its data with a
// stored scan), flushes the copy and its folder, commits the row and then removes the user's
// file. This program makes its own scans and measures, file by file, on each file system it can
// write (the one of /tmp, and a second real one when the machine has one, else /dev/shm named
// `tmpfs`), with the scans and the store on that same file system:
// - store_register: the whole registration command (one StoreTxn per file, its row in SQLite);
// - store_copy: its file steps alone (name taken, bytes copied and flushed, size checked, folder
//   flushed, user's file removed), without the row;
// - rename_flush: the move it could have been: rename within the file system, flush of the file
//   and of both folders;
// - cp_sync: `cp` of the same files, then `sync`;
// and, when there is a second file system, the copy from /tmp into a store there against `cp` +
// `sync` across the same two (a move between file systems is a copy as well).
#include "platform/document_store.h"
#include "platform/file_ops.h"
#include "platform/store_txn.h"
#include "platform/vz_error.h"

#include "bench_files.h"
#include "bench_usage.h"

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
#include <cerrno>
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

// The file steps of a registration through FileOps, in the order StoreTxn runs them, without the
// row: reserve the name, copy and flush, flush the folder, remove the source; seconds.
double copySteps(const QStringList& sources, const QString& dst) {
    QDir(dst).removeRecursively();
    QDir().mkpath(dst);
    QProcess::execute(QStringLiteral("sync"), {});
    FileOps& ops = FileOps::real();
    QElapsedTimer t;
    t.start();
    for (const QString& s : sources) {
        const QString target = dst + QLatin1Char('/') + QFileInfo(s).fileName();
        if (!ops.reserve(target)) qFatal("name taken");
        ops.copyInto(s, target);
        ops.syncDir(dst);
        if (!ops.remove(s)) qFatal("cannot remove %s", qPrintable(s));
    }
    return t.nsecsElapsed() / 1e9;
}

// A move within one file system: rename, flush the file, flush the new and the old folder; seconds.
double renameFlush(const QStringList& sources, const QString& dst) {
    QDir(dst).removeRecursively();
    QDir().mkpath(dst);
    QProcess::execute(QStringLiteral("sync"), {});
    QElapsedTimer t;
    t.start();
    for (const QString& s : sources) {
        const QString target = dst + QLatin1Char('/') + QFileInfo(s).fileName();
        if (::rename(QFile::encodeName(s).constData(), QFile::encodeName(target).constData()) != 0)
            qFatal("rename failed: %s", std::strerror(errno));
        flushPath(target);
        flushPath(dst);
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
    if (benchusage::askedForHelp(argc, argv,
                                 "usage: bench_store [files=200] [megabytes=5]\n"
                                 "  Copies `files` scans of `megabytes` each into a store in a temporary folder against a move.\n"))
        return 0;
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? QString(argv[1]).toInt() : 200;
    const qint64 megabytes = argc > 2 ? QString(argv[2]).toLongLong() : 5;
    const qint64 bytes = megabytes * 1024 * 1024;
    if (files <= 0 || bytes <= 0) {
        std::fprintf(stderr, "usage: bench_store [files] [megabytes]\n");
        return 2;
    }

    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/bench_store-XXXXXX"));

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
    const auto perFile = [files](double seconds) { return seconds * 1000 / files; };
    for (const Target& tg : targets) {
        // Scans and store on this one file system; fresh scans before every measurement that
        // takes them away (made and flushed outside the timing).
        const QString userDir = tg.root + QStringLiteral("/user_here");
        const QString storeDir = tg.root + QStringLiteral("/store");
        const QString moveDir = tg.root + QStringLiteral("/moved");
        const QString cpDir = tg.root + QStringLiteral("/cp");

        benchfiles::makeScans(userDir, files, bytes);
        const double reg = registerAll(benchfiles::scansIn(userDir), storeDir, db, StoreTxn::Default);
        QDir(storeDir).removeRecursively();
        benchfiles::makeScans(userDir, files, bytes);
        const double copy = copySteps(benchfiles::scansIn(userDir), storeDir);
        QDir(storeDir).removeRecursively();
        benchfiles::makeScans(userDir, files, bytes);
        const double move = renameFlush(benchfiles::scansIn(userDir), moveDir);
        QDir(moveDir).removeRecursively();
        benchfiles::makeScans(userDir, files, bytes);
        const double cp = cpSync(benchfiles::scansIn(userDir), cpDir);
        QDir(cpDir).removeRecursively();
        QDir(userDir).removeRecursively();

        line(QStringLiteral("store_register_%1_per_file").arg(tg.label), perFile(reg), "ms");
        line(QStringLiteral("store_copy_%1_per_file").arg(tg.label), perFile(copy), "ms");
        line(QStringLiteral("rename_flush_%1_per_file").arg(tg.label), perFile(move), "ms");
        line(QStringLiteral("cp_sync_%1_per_file").arg(tg.label), perFile(cp), "ms");
        line(QStringLiteral("store_copy_%1_throughput").arg(tg.label), double(bytes) * files / (1024.0 * 1024.0) / copy, "MB/s");
        ratio(QStringLiteral("store_copy_%1_vs_rename_flush").arg(tg.label), copy / move);
        ratio(QStringLiteral("store_register_%1_vs_rename_flush").arg(tg.label), reg / move);
        ratio(QStringLiteral("store_copy_%1_vs_cp_sync").arg(tg.label), copy / cp);
    }
    if (other) {
        // The clerk's scans on this machine, the store on the second file system.
        const QString srcDir = work.filePath("user");
        benchfiles::makeScans(srcDir, files, bytes);
        const QStringList sources = benchfiles::scansIn(srcDir);
        const QString storeDir = other->path() + QStringLiteral("/store");
        const QString cpDir = other->path() + QStringLiteral("/cp");
        const double cp = cpSync(sources, cpDir);
        QDir(cpDir).removeRecursively();
        const double copy = registerAll(sources, storeDir, db, StoreTxn::KeepSource);
        QDir(storeDir).removeRecursively();
        line(QStringLiteral("store_register_same_fs_to_%1_per_file").arg(otherLabel), perFile(copy), "ms");
        line(QStringLiteral("cp_sync_same_fs_to_%1_per_file").arg(otherLabel), perFile(cp), "ms");
        ratio(QStringLiteral("store_register_same_fs_to_%1_vs_cp_sync").arg(otherLabel), copy / cp);
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return 0;
}
