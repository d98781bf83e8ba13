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

// The folder with its symbolic links resolved as far as it exists (the rest as written): two
// spellings of one folder, through a link or not, give the same text.
QString canonicalFolder(const QString& path) {
    const QString start = clean(path);
    QString part = start;
    QStringList rest;
    for (;;) {
        const QString real = QFileInfo(part).canonicalFilePath();
        if (!real.isEmpty()) return rest.isEmpty() ? real : clean(real + QLatin1Char('/') + rest.join(QLatin1Char('/')));
        const QString parent = QFileInfo(part).path();
        if (parent == part || parent.isEmpty()) return start;
        rest.prepend(QFileInfo(part).fileName());
        part = parent;
    }
}

// The folders of one run: what a store file's path is compared by.
class Places {
public:
    // The canonical path of a file: its folder resolved (once per folder), its own name kept (a
    // stored file that is itself a link is judged by its own name).
    QString file(const QString& path) {
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        const QString dir = path.left(slash);
        auto it = folders_.constFind(dir);
        if (it == folders_.cend()) it = folders_.insert(dir, canonicalFolder(dir.isEmpty() ? QStringLiteral("/") : dir));
        return it.value().endsWith(QLatin1Char('/')) ? it.value() + path.mid(slash + 1) : it.value() + path.mid(slash);
    }

private:
    QHash<QString, QString> folders_;
};

// Every file below root, not entering the folders in stops (other stores, restore folders, the
// quarantine: each is judged by itself or never looked into) and never following a link to a
// folder. root is canonical, so are the paths found.
void walk(const QString& dir, const QSet<QString>& stops, QStringList& files) {
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                          QDir::Name);
    for (const QFileInfo& e : entries) {
        const QString path = clean(e.absoluteFilePath());
        if (e.isDir()) {
            if (e.isSymLink() || stops.contains(path)) continue;
            walk(path, stops, files);
        } else if (e.isFile()) {
            files << path;
        }
    }
}

// One store folder and the kinds that keep their files in it.
struct Store {
    QString root;        // as the settings of its first kind name it, cleaned
    QString canonical;   // with links resolved
    QStringList kinds;
    bool restore = false;   // also a restore folder: withdrawn files stand in it
};

// Who names a file: the canonical path of every file the rows name, with the kinds naming it.
struct Named {
    QHash<QString, QStringList> kinds;
    bool byAnyOf(const QString& path, const QStringList& of) const {
        for (const QString& k : kinds.value(path))
            if (of.contains(k)) return true;
        return false;
    }
};

// The rows of the stores' kinds; findings for rows whose place is refused or whose file is
// missing when report is given.
Named readNamed(const QSqlDatabase& db, const QList<Store>& stores, const QHash<QString, QString>& rootOf,
               Places& places, Report* report) {
    Named named;
    for (const Store& st : stores) {
        for (const QString& kind : st.kinds) {
            const DocumentStore store(rootOf.value(kind));
            for (const NamedFile& f : namedFiles(kind, db)) {
                const QString row = QStringLiteral("%1 %2 %3%4").arg(f.table, f.key, f.fpath, f.fname);
                if (report) ++report->rows;
                QString path;
                try {
                    path = store.filePath(f.fpath, f.fname);
                } catch (const VzError& e) {
                    if (report)
                        report->findings << Finding{Finding::BadRow, kind, f.fpath + f.fname, row + QStringLiteral(": ") + e.text()};
                    continue;
                }
                QStringList& by = named.kinds[places.file(path)];
                if (!by.contains(kind)) by << kind;
                if (report && !QFileInfo(path).isFile()) report->findings << Finding{Finding::MissingFile, kind, path, row};
            }
        }
    }
    return named;
}

// A file that a withdrawal wrote: "re_" + name, or "re_" + stem + "_N" + suffix, or a card's
// "re_" + time + digits + extension; all begin with "re_".
bool withdrawnName(const QString& name) { return name.size() > 3 && name.startsWith(QLatin1String("re_")); }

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

const QString kOrphanText = QStringLiteral("어느 행도 이 파일을 가리키지 않습니다");

QString below(const QString& dir, const QString& rel) {
    return dir.endsWith(QLatin1Char('/')) ? QString(dir + rel) : QString(dir + QLatin1Char('/') + rel);
}

struct Candidate {
    const Store* store;
    QString path;   // canonical
    QString rel;    // below the store folder
    QString shown() const { return below(store->root, rel); }
};

} // namespace

Report check(const QSqlDatabase& db, const QList<KindStore>& stores, const Options& options) {
    Report report;
    const QString quarantine = options.quarantineDir.isEmpty() ? QString() : clean(QDir(options.quarantineDir).absolutePath());

    // The store folders by their canonical paths: kinds whose folders are one folder (also
    // through a link) share it. The restore folders likewise.
    QMap<QString, Store> byFolder;
    QMap<QString, Store> unreachable;         // folders that are no folder, with their kinds
    QHash<QString, QString> rootOf;           // kind -> its savedir as set, cleaned
    QSet<QString> restores;
    for (const KindStore& k : stores) {
        if (!k.redir.trimmed().isEmpty() && QDir::isAbsolutePath(clean(k.redir))) restores.insert(canonicalFolder(k.redir));
        if (k.savedir.trimmed().isEmpty()) continue;
        const QString root = clean(k.savedir);
        const QString canonical = canonicalFolder(root);
        const bool reachable = QDir::isAbsolutePath(root) && QFileInfo(canonical).isDir();
        Store& st = reachable ? byFolder[canonical] : unreachable[QDir::isAbsolutePath(root) ? canonical : root];
        if (st.kinds.isEmpty()) {
            st.root = root;
            st.canonical = canonical;
        }
        st.kinds << k.kind;
        if (reachable) rootOf.insert(k.kind, root);
    }
    for (const Store& st : std::as_const(unreachable))
        report.findings << Finding{Finding::NoStoreFolder, st.kinds.join(QLatin1Char(',')), st.root,
                                   QStringLiteral("문서 저장 폴더가 없습니다")};
    QSet<QString> stops = restores;   // a walk enters none of these, nor another store folder
    for (Store& st : byFolder) {
        st.restore = restores.contains(st.canonical);
        stops.insert(st.canonical);
    }
    if (!quarantine.isEmpty()) {
        const QString q = canonicalFolder(quarantine);
        for (const Store& st : std::as_const(byFolder)) {
            if (inside(q, st.canonical))
                throw VzError(QStringLiteral("격리 폴더가 문서 저장 폴더 안에 있습니다: %1").arg(quarantine));
            if (inside(st.canonical, q))
                throw VzError(QStringLiteral("격리 폴더 안에 문서 저장 폴더가 있습니다: %1").arg(st.root));
        }
        stops.insert(q);
    }
    const QList<Store> all = byFolder.values();
    Places places;
    const Named named = readNamed(db, all, rootOf, places, &report);
    const QDateTime now = QDateTime::currentDateTime();

    // Every file below each store folder, down to the next store or restore folder: a file
    // belongs to the store that holds it most closely. Links of one data block are counted over
    // all stores.
    QList<QStringList> filesOf;
    QHash<QPair<quint64, quint64>, int> namesInside;
    for (const Store& st : all) {
        QStringList files;
        walk(st.canonical, stops - QSet<QString>{st.canonical}, files);
        files.sort();
        for (const QString& path : std::as_const(files)) {
            const Inode n = inode(path);
            if (n.ok) ++namesInside[{n.dev, n.ino}];
        }
        filesOf << files;
    }

    QList<Candidate> orphans;
    for (int i = 0; i < all.size(); ++i) {
        const Store& st = all[i];
        const QString kindText = st.kinds.join(QLatin1Char(','));
        for (const QString& path : std::as_const(filesOf[i])) {
            const QString rel = path.mid(st.canonical.size() + (st.canonical.endsWith(QLatin1Char('/')) ? 0 : 1));
            const QString shown = below(st.root, rel);
            const bool ours = named.byAnyOf(path, st.kinds);
            // A withdrawn file of a restore folder that is this store folder: never judged.
            if (!ours && st.restore && !rel.contains(QLatin1Char('/')) && withdrawnName(rel)) {
                ++report.withdrawn;
                continue;
            }
            ++report.files;
            const Inode n = inode(path);
            if (n.ok && n.links > quint64(namesInside.value({n.dev, n.ino})))
                report.findings << Finding{Finding::SharedData, kindText, shown,
                                           QStringLiteral("저장 폴더 밖의 파일과 내용을 공유합니다 (링크 %1개)").arg(n.links)};
            if (ours) continue;
            // Named by a row of a kind whose store is another folder: that row and this store
            // disagree, but the file is never moved away from the row.
            if (const QStringList others = named.kinds.value(path); !others.isEmpty()) {
                report.findings << Finding{Finding::Orphan, kindText, shown,
                                           QStringLiteral("이 저장 폴더의 행은 이 파일을 가리키지 않습니다 (%1 종류의 행이 가리킵니다; 옮기지 않습니다)")
                                               .arg(others.join(QLatin1Char(',')))};
                continue;
            }
            // A young file no row names may be a command between its copy and its commit.
            if (ageOf(QFileInfo(path), now) < options.graceSeconds) {
                ++report.recent;
                continue;
            }
            orphans << Candidate{&st, path, rel};
        }
    }
    if (quarantine.isEmpty() || orphans.isEmpty()) {
        for (const Candidate& c : std::as_const(orphans))
            report.findings << Finding{Finding::Orphan, c.store->kinds.join(QLatin1Char(',')), c.shown(), kOrphanText};
        return report;
    }

    // Under the store rows' lock, alone: the rows of every kind read again, then the files that
    // still no row names are moved. A command that wrote its rows meanwhile keeps its file; one
    // that comes after finds its file gone and names nothing. Only renames happen under the lock:
    // a file the quarantine (another file system) cannot take by a rename is first renamed in its
    // own folder to a name no row can have, and copied after the lock is released.
    QList<QPair<QString, QString>> later;   // (held name, quarantine target)
    {
        DbTransaction tx(db);
        Db::lockStoreRows(db, true);
        const Named stillNamed = readNamed(db, all, rootOf, places, nullptr);
        for (const Candidate& c : std::as_const(orphans)) {
            if (stillNamed.kinds.contains(c.path) || !QFileInfo(c.path).isFile()) continue;
            report.findings << Finding{Finding::Orphan, c.store->kinds.join(QLatin1Char(',')), c.shown(), kOrphanText};
            const QString targetDir = QFileInfo(quarantine + QLatin1Char('/') + c.store->kinds.first() + QLatin1Char('/') + c.rel).path();
            if (!QDir().mkpath(targetDir))
                throw VzError(QStringLiteral("격리 폴더를 만들 수 없습니다: %1").arg(targetDir));
            const QString target = freeName(targetDir, QFileInfo(c.path).fileName());
            if (renameInPlace(c.path, target)) {
                report.quarantined << c.shown() + QStringLiteral(" -> ") + target;
                continue;
            }
            const QString held = freeName(QFileInfo(c.path).path(), QFileInfo(c.path).fileName() + QStringLiteral(".vzquarantine"));
            if (!renameInPlace(c.path, held))
                throw VzError(QStringLiteral("파일을 격리 폴더로 옮기지 못했습니다: %1").arg(c.shown()));
            later.append({held, target});
            report.quarantined << c.shown() + QStringLiteral(" -> ") + target;
        }
        tx.commit();
    }
    for (const auto& [held, target] : std::as_const(later))
        if (!QFile::copy(held, target) || !QFile::remove(held))
            throw VzError(QStringLiteral("파일을 격리 폴더로 옮기지 못했습니다: %1").arg(held));
    return report;
}

} // namespace StoreCheck
