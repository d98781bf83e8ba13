#include "shell/store_check.h"

#include "platform/db.h"
#include "platform/document_store.h"
#include "platform/vz_error.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>

#include <QDateTime>

#include <cstdio>
#include <sys/stat.h>

namespace StoreCheck {

namespace {

struct Source {
    QString table;
    QString select;   // gives key, fpath, fname
};

QList<Source> sources(const QString& kind) {
    auto plain = [](const QString& table, const QString& key) {
        return Source{table, QStringLiteral("select %1 as k, fpath, fname from %2").arg(key, table)};
    };
    auto withAttachments = [](const QString& main, const QString& ext) {
        return Source{ext, QStringLiteral("select %2.xbun as k, %1.fpath, %2.fname from %1, %2 where %1.xbun = %2.xbun")
                               .arg(main, ext)};
    };
    if (kind == QLatin1String("card")) return {plain(QStringLiteral("c_cardfile"), QStringLiteral("xbun"))};
    if (kind == QLatin1String("card2")) return {plain(QStringLiteral("c_cardfile2"), QStringLiteral("xbun"))};
    if (kind == QLatin1String("idn")) return {plain(QStringLiteral("c_idnfile"), QStringLiteral("xcode"))};
    if (kind == QLatin1String("ck"))
        return {plain(QStringLiteral("c_ckfile"), QStringLiteral("xbun")),
                withAttachments(QStringLiteral("c_ckfile"), QStringLiteral("c_ckextfile"))};
    if (kind == QLatin1String("gdb"))
        return {plain(QStringLiteral("c_gdbfile"), QStringLiteral("xbun")),
                withAttachments(QStringLiteral("c_gdbfile"), QStringLiteral("c_gdbextfile"))};
    if (kind == QLatin1String("mz")) return {plain(QStringLiteral("c_mzfile"), QStringLiteral("xbun"))};
    if (kind == QLatin1String("zi") || kind == QLatin1String("wd") || kind == QLatin1String("pd"))
        return {plain(QStringLiteral("c_%1file").arg(kind), QStringLiteral("xbun"))};
    if (kind == QLatin1String("bb") || kind == QLatin1String("kp"))
        return {plain(QStringLiteral("c_%1file").arg(kind), QStringLiteral("xcode"))};
    throw VzError(QStringLiteral("알 수 없는 문서 종류입니다: %1").arg(kind));
}

QString clean(const QString& dir) { return QDir::cleanPath(QString(dir).replace(QLatin1Char('\\'), QLatin1Char('/'))); }

bool inside(const QString& path, const QString& dir) {
    return path == dir || path.startsWith(dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/'));
}

struct Inode {
    bool ok = false;
    quint64 dev = 0, ino = 0, links = 0;
};

Inode inode(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {true, quint64(st.st_dev), quint64(st.st_ino), quint64(st.st_nlink)};
}

QString freeName(const QString& dir, const QString& name) {
    for (int n = 0;; ++n) {
        const QString candidate = dir + QLatin1Char('/') + DocumentStore::numberedName(name, n);
        if (!QFileInfo::exists(candidate)) return candidate;
    }
}

} // namespace

int Report::count(Finding::Type t) const {
    int n = 0;
    for (const Finding& f : findings) n += f.type == t ? 1 : 0;
    return n;
}

QStringList Report::lines() const {
    static const char* const names[] = {"missing", "orphan", "shared", "bad-row", "no-store"};
    QStringList out;
    for (const Finding& f : findings)
        out << QStringLiteral("%1\t%2\t%3\t%4").arg(QLatin1String(names[f.type]), f.kind, f.path, f.detail);
    return out;
}

QStringList kinds() {
    return {QStringLiteral("card"), QStringLiteral("card2"), QStringLiteral("idn"), QStringLiteral("ck"),
            QStringLiteral("gdb"),  QStringLiteral("mz"),    QStringLiteral("zi"),  QStringLiteral("wd"),
            QStringLiteral("pd"),   QStringLiteral("bb"),    QStringLiteral("kp")};
}

QList<NamedFile> namedFiles(const QString& kind, const QSqlDatabase& db) {
    QList<NamedFile> out;
    for (const Source& s : sources(kind)) {
        SqlQuery q(db);
        q.add(s.select).exec();
        while (q.next())
            out << NamedFile{s.table, q.str(QStringLiteral("k")), q.str(QStringLiteral("fpath")), q.str(QStringLiteral("fname"))};
    }
    return out;
}

namespace {

// Every store file of the named kinds below root, skipping the folders in skip (restore and
// quarantine folders) and never following a link to a folder.
void walk(const QString& dir, const QStringList& skip, QStringList& files) {
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                          QDir::Name);
    for (const QFileInfo& e : entries) {
        const QString path = clean(e.absoluteFilePath());
        if (e.isDir()) {
            if (e.isSymLink()) continue;
            bool skipped = false;
            for (const QString& s : skip) skipped = skipped || inside(path, s);
            if (!skipped) walk(path, skip, files);
        } else if (e.isFile()) {
            files << path;
        }
    }
}

// The paths the rows of the kinds name below store; findings for rows whose place is refused or
// whose file is missing when report is given.
QSet<QString> namedPaths(const QSqlDatabase& db, const QStringList& kinds, const DocumentStore& store, Report* report) {
    QSet<QString> named;
    for (const QString& kind : kinds) {
        for (const NamedFile& f : namedFiles(kind, db)) {
            const QString row = QStringLiteral("%1 %2 %3%4").arg(f.table, f.key, f.fpath, f.fname);
            if (report) ++report->rows;
            QString path;
            try {
                path = store.filePath(f.fpath, f.fname);
            } catch (const VzError& e) {
                if (report) report->findings << Finding{Finding::BadRow, kind, f.fpath + f.fname, row + QStringLiteral(": ") + e.text()};
                continue;
            }
            named.insert(path);
            if (!report) continue;
            if (!QFileInfo(path).isFile()) report->findings << Finding{Finding::MissingFile, kind, path, row};
        }
    }
    return named;
}

// Seconds since the file was last written or renamed (its data or its name: a file a command
// just reserved, copied or renamed is young whatever date the copy kept).
qint64 ageOf(const QFileInfo& fi, const QDateTime& now) {
    QDateTime last = fi.lastModified();
    const QDateTime changed = fi.metadataChangeTime();
    if (changed.isValid() && changed > last) last = changed;
    return last.isValid() ? last.secsTo(now) : 0;
}

bool renameInPlace(const QString& from, const QString& to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

Report check(const QSqlDatabase& db, const QList<KindStore>& stores, const Options& options) {
    Report report;
    const QString quarantine = options.quarantineDir.isEmpty() ? QString() : clean(QDir(options.quarantineDir).absolutePath());

    // Kinds grouped by their folder.
    QMap<QString, QStringList> byFolder;
    QStringList skip;   // restore folders, wherever they lie, and the quarantine
    for (const KindStore& k : stores) {
        if (!k.redir.trimmed().isEmpty() && QDir::isAbsolutePath(clean(k.redir))) skip << clean(k.redir);
        if (k.savedir.trimmed().isEmpty()) continue;
        byFolder[clean(k.savedir)] << k.kind;
    }
    if (!quarantine.isEmpty()) {
        for (auto it = byFolder.cbegin(); it != byFolder.cend(); ++it)
            if (inside(quarantine, it.key()))
                throw VzError(QStringLiteral("격리 폴더가 문서 저장 폴더 안에 있습니다: %1").arg(quarantine));
        skip << quarantine;
    }
    const QDateTime now = QDateTime::currentDateTime();

    for (auto it = byFolder.cbegin(); it != byFolder.cend(); ++it) {
        const QString root = it.key();
        const QString kindText = it.value().join(QLatin1Char(','));
        if (!QFileInfo(root).isDir()) {
            report.findings << Finding{Finding::NoStoreFolder, kindText, root, QStringLiteral("문서 저장 폴더가 없습니다")};
            continue;
        }
        const DocumentStore store(root);
        const QSet<QString> named = namedPaths(db, it.value(), store, &report);
        // Every file below the folder, with the links each data block has inside the store.
        QStringList files;
        walk(root, skip, files);
        QHash<QPair<quint64, quint64>, int> namesInside;
        for (const QString& path : std::as_const(files)) {
            const Inode n = inode(path);
            if (n.ok) ++namesInside[{n.dev, n.ino}];
        }
        files.sort();
        QStringList orphans;
        for (const QString& path : std::as_const(files)) {
            ++report.files;
            const Inode n = inode(path);
            if (n.ok && n.links > quint64(namesInside.value({n.dev, n.ino})))
                report.findings << Finding{Finding::SharedData, kindText, path,
                                           QStringLiteral("저장 폴더 밖의 파일과 내용을 공유합니다 (링크 %1개)").arg(n.links)};
            if (named.contains(path)) continue;
            // A young file no row names may be a command between its copy and its commit.
            if (ageOf(QFileInfo(path), now) < options.graceSeconds) {
                ++report.recent;
                continue;
            }
            orphans << path;
        }
        if (quarantine.isEmpty() || orphans.isEmpty()) {
            for (const QString& path : std::as_const(orphans))
                report.findings << Finding{Finding::Orphan, kindText, path, QStringLiteral("어느 행도 이 파일을 가리키지 않습니다")};
            continue;
        }

        // Under the store rows' lock, alone: the rows read again, then the files that still no
        // row names are moved. A command that wrote its rows meanwhile keeps its file; one that
        // comes after finds its file gone and names nothing. Only renames happen under the lock:
        // a file the quarantine (another file system) cannot take by a rename is first renamed
        // in its own folder to a name no row can have, and copied after the lock is released.
        QList<QPair<QString, QString>> later;   // (held name, quarantine target)
        {
            DbTransaction tx(db);
            Db::lockStoreRows(db, true);
            const QSet<QString> stillNamed = namedPaths(db, it.value(), store, nullptr);
            for (const QString& path : std::as_const(orphans)) {
                if (stillNamed.contains(path) || !QFileInfo(path).isFile()) continue;
                report.findings << Finding{Finding::Orphan, kindText, path, QStringLiteral("어느 행도 이 파일을 가리키지 않습니다")};
                const QString rel = path.mid(root.size() + 1);
                const QString targetDir = QFileInfo(quarantine + QLatin1Char('/') + it.value().first() + QLatin1Char('/') + rel).path();
                if (!QDir().mkpath(targetDir))
                    throw VzError(QStringLiteral("격리 폴더를 만들 수 없습니다: %1").arg(targetDir));
                const QString target = freeName(targetDir, QFileInfo(path).fileName());
                if (renameInPlace(path, target)) {
                    report.quarantined << path + QStringLiteral(" -> ") + target;
                    continue;
                }
                const QString held = freeName(QFileInfo(path).path(), QFileInfo(path).fileName() + QStringLiteral(".vzquarantine"));
                if (!renameInPlace(path, held))
                    throw VzError(QStringLiteral("파일을 격리 폴더로 옮기지 못했습니다: %1").arg(path));
                later.append({held, target});
                report.quarantined << path + QStringLiteral(" -> ") + target;
            }
            tx.commit();
        }
        for (const auto& [held, target] : std::as_const(later))
            if (!QFile::copy(held, target) || !QFile::remove(held))
                throw VzError(QStringLiteral("파일을 격리 폴더로 옮기지 못했습니다: %1").arg(held));
    }
    return report;
}

} // namespace StoreCheck
