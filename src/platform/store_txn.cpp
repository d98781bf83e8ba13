#include "platform/store_txn.h"

#include "platform/document_store.h"
#include "platform/vz_error.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlQuery>

namespace {

QString joinPath(const QString& dir, const QString& name) {
    return dir.endsWith(QLatin1Char('/')) ? QString(dir + name) : QString(dir + QLatin1Char('/') + name);
}

bool databaseAnswers(const QSqlDatabase& db) {
    if (!db.isOpen()) return false;
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT 1")) && q.next();
}

} // namespace

QString StoreTxn::Result::leftoverMessage() const {
    QStringList parts;
    if (!missing.isEmpty())
        parts << QStringLiteral("다음 파일은 이미 없어 옮기지 못했습니다:\n") + missing.join(QLatin1Char('\n'));
    if (!leftovers.isEmpty())
        parts << QStringLiteral("작업은 완료되었지만 다음 원본 파일을 지우지 못했습니다. 직접 지우십시오.\n")
                     + leftovers.join(QLatin1Char('\n'));
    return parts.join(QStringLiteral("\n\n"));
}

StoreTxn::StoreTxn(FileOps& ops, QSqlDatabase db, const QString& refusal)
    : ops_(ops), db_(std::move(db)), refusal_(refusal) {}

void StoreTxn::add(Item item) {
    if (used_) throw VzError(QStringLiteral("StoreTxn: files are added before commit()"));
    if (!QFileInfo(item.source).isAbsolute())
        throw VzError(QStringLiteral("원본 파일 경로가 올바르지 않습니다: \"%1\"").arg(item.source));
    item.source = QDir::cleanPath(item.source);
    if (!(item.options & KeepSource))
        for (const Item& other : items_)
            if (!(other.options & KeepSource) && other.source == item.source)
                throw VzError(QStringLiteral("같은 파일을 두 번 옮길 수 없습니다: %1").arg(item.source));
    items_.push_back(std::move(item));
}

namespace {
// The folders from below root down to dir, outermost first.
QStringList foldersBelow(const QString& root, const QString& dir) {
    QStringList out;
    for (QString d = dir; d != root && d.size() > root.size(); d = QFileInfo(d).path()) out.prepend(d);
    return out;
}
} // namespace

int StoreTxn::addMove(const QString& source, const DocumentStore& store, const QString& fpath,
                      NameGenerator names, int options) {
    Item item;
    item.source = source;
    item.root = store.savedir();
    item.targetDir = store.folderPath(fpath); // refuses a folder outside savedir
    item.dirs = foldersBelow(item.root, item.targetDir);
    item.names = std::move(names);
    item.options = options;
    // A user's file that already lies in the store belongs to some row there: registering it
    // again would move it away from that row.
    if (!(options & (StoredSource | KeepSource))) {
        const QString src = QDir::cleanPath(source);
        if (src.startsWith(item.root + QLatin1Char('/')))
            throw VzError(QStringLiteral("문서 저장 폴더 안의 파일은 다시 등록할 수 없습니다: %1").arg(QDir::toNativeSeparators(src)));
    }
    add(std::move(item));
    return int(items_.size()) - 1;
}

int StoreTxn::addStaged(const QString& source, const DocumentStore& store) {
    // The staging name is the store's own: nobody else draws it, and the consistency check
    // leaves it alone while it is young.
    const int index = addMove(source, store, QString(), [](int) {
        return QStringLiteral("vzstage_%1.tmp").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    });
    items_.back().staged = true;
    return index;
}

void StoreTxn::settle(int i, const QString& fpath, NameGenerator names) {
    if (!preparing_ || i < 0 || i >= size() || !items_[size_t(i)].staged)
        throw VzError(QStringLiteral("StoreTxn: settle() is for a staged file, within the preparation"));
    Item& item = items_[size_t(i)];
    item.finalDir = DocumentStore(item.root).folderPath(fpath);
    item.finalDirs = foldersBelow(item.root, item.finalDir);
    item.finalNames = std::move(names);
}

int StoreTxn::addWithdraw(const QString& storePath, const QString& redir) {
    Item item;
    item.source = storePath;
    item.root = QDir::cleanPath(QString(redir).replace(QLatin1Char('\\'), QLatin1Char('/')));
    item.targetDir = item.root;
    const QString name = QFileInfo(item.source).fileName();
    item.names = [name](int attempt) { return DocumentStore::recoveryName(name, attempt); };
    item.maxDraws = kMaxRecoveryDraws;
    item.withdraw = true;
    if (redir.isEmpty() || !QDir::isAbsolutePath(item.root))
        throw VzError(DocumentStore::noRestoreFolderMessage());
    add(std::move(item));
    return int(items_.size()) - 1;
}

void StoreTxn::place(Item& item) {
    // The user's file is copied, never linked: a second name for the stored data would let an
    // edit of the user's copy (or a command killed before it removes the source) change the
    // registered scan behind the store's back.
    for (int attempt = 0; attempt < item.maxDraws; ++attempt) {
        const QString name = item.names(attempt);
        DocumentStore::checkName(name);
        const QString path = joinPath(item.targetDir, name);
        if (!ops_.reserve(path)) continue;
        created_ << path;
        item.target = path;
        try {
            ops_.copyInto(item.source, path);
        } catch (const VzError&) {
            if (!storedSourceWentAway(item)) throw;
            // The stored file stood in step 1 and is gone now: another workstation's command
            // moved or withdrew it meanwhile (files are copied before any lock). It is taken as
            // one that was missing from the start: the name reserved for it is given up, and
            // the transaction decides, where the command's rows are read again: changed
            // elsewhere, the command is refused with the kind's message; as shown, it goes on
            // without the file and lists it (Result::missing).
            if (!ops_.remove(path) && ops_.exists(path)) throw;
            created_.removeOne(path);
            item.target.clear();
            item.missing = true;
        }
        return;
    }
    throw VzError(QStringLiteral("저장할 파일 이름을 정하지 못했습니다 (%1번 모두 이미 있는 이름): %2")
                      .arg(item.maxDraws).arg(QDir::toNativeSeparators(item.targetDir)));
}

bool StoreTxn::storedSourceWentAway(const Item& item) const {
    const bool stored = item.withdraw || (item.options & StoredSource);
    return stored && !ops_.exists(item.source) && ops_.exists(QFileInfo(item.source).path(), true);
}

void StoreTxn::checkSources() {
    for (Item& item : items_) {
        if (!ops_.exists(item.source)) {
            const bool stored = item.withdraw || (item.options & StoredSource);
            const QString folder = QFileInfo(item.source).path();
            if (!stored)
                throw VzError(QStringLiteral("파일을 찾을 수 없습니다: %1").arg(QDir::toNativeSeparators(item.source)));
            if (!ops_.exists(folder, true))
                throw VzError(QStringLiteral("문서 저장 폴더에 접근할 수 없습니다: %1").arg(QDir::toNativeSeparators(folder)));
            item.missing = true;
        }
        if (!ops_.exists(item.root, true)) {
            if (item.withdraw) throw VzError(DocumentStore::noRestoreFolderMessage());
            throw VzError(QStringLiteral("문서 저장 폴더가 없습니다: %1").arg(QDir::toNativeSeparators(item.root)));
        }
        for (const QString& dir : item.dirs) {
            if (madeDirs_.contains(dir) || ops_.exists(dir, true)) continue;
            ops_.makeDir(dir);
            madeDirs_ << dir;
        }
    }
}

void StoreTxn::syncFolders(const QStringList& folders, const QStringList& made, QStringList& synced) {
    for (const QString& dir : folders) {
        if (synced.contains(dir)) continue;
        ops_.syncDir(dir);
        synced << dir;
    }
    // A folder made here is found again after a power loss only once its parent is flushed.
    for (const QString& dir : made) {
        const QString parent = QFileInfo(dir).path();
        if (synced.contains(parent)) continue;
        ops_.syncDir(parent);
        synced << parent;
    }
}

void StoreTxn::settleStaged() {
    QStringList folders, made;
    for (Item& item : items_) {
        if (!item.staged || item.missing) continue;
        if (!item.finalNames) throw VzError(QStringLiteral("StoreTxn: a staged file was not settled"));
        for (const QString& dir : std::as_const(item.finalDirs)) {
            if (madeDirs_.contains(dir) || ops_.exists(dir, true)) continue;
            ops_.makeDir(dir);
            madeDirs_ << dir;
            made << dir;
        }
        bool placed = false;
        for (int attempt = 0; attempt < item.maxDraws && !placed; ++attempt) {
            const QString name = item.finalNames(attempt);
            DocumentStore::checkName(name);
            const QString path = joinPath(item.finalDir, name);
            if (!ops_.reserve(path)) continue;
            created_ << path;
            // Onto the name just reserved: only our own empty file is replaced.
            ops_.rename(item.target, path);
            created_.removeOne(item.target);
            item.target = path;
            item.targetDir = item.finalDir;
            placed = true;
        }
        if (!placed)
            throw VzError(QStringLiteral("저장할 파일 이름을 정하지 못했습니다 (%1번 모두 이미 있는 이름): %2")
                              .arg(item.maxDraws).arg(QDir::toNativeSeparators(item.finalDir)));
        if (!folders.contains(item.finalDir)) folders << item.finalDir;
    }
    QStringList synced;
    syncFolders(folders, made, synced);
}

void StoreTxn::rollback(QString* problems) {
    for (const QString& path : std::as_const(created_)) {
        QString err;
        // A file already gone (the consistency check took it) needs no removing.
        if (!ops_.remove(path, &err) && ops_.exists(path))
            *problems += QStringLiteral("\n지우지 못한 파일: %1 (%2)").arg(path, err);
    }
    created_.clear();
    for (auto it = madeDirs_.crbegin(); it != madeDirs_.crend(); ++it) ops_.removeDir(*it);
    madeDirs_.clear();
}

StoreTxn::Result StoreTxn::commit(const RowWriter& rows) { return run(nullptr, rows); }

StoreTxn::Result StoreTxn::commit(const Prepare& prepare, const RowWriter& rows) { return run(&prepare, rows); }

StoreTxn::Result StoreTxn::run(const Prepare* prepare, const RowWriter& rows) {
    if (used_) throw VzError(QStringLiteral("StoreTxn: commit() already ran"));
    used_ = true;

    QString failure;
    bool keepFiles = false;
    try {
        // 1. sources and target folders
        checkSources();
        // 2, 3. names and contents, before any lock
        for (Item& item : items_)
            if (!item.missing) place(item);
        {
            QStringList folders, synced;
            for (const Item& item : items_)
                if (!item.missing && !folders.contains(item.targetDir)) folders << item.targetDir;
            syncFolders(folders, madeDirs_, synced);
        }
        // 4. the short transaction: locks, staged names, rows
        QStringList names;
        {
            DbTransaction tx(db_);
            Db::lockStoreRows(db_, false);
            if (prepare) {
                preparing_ = true;
                (*prepare)(db_, *this);
                preparing_ = false;
            }
            settleStaged();
            // The consistency check moves a store file that no row names once it is older than
            // its grace period; under the lock taken above it cannot do so any more: a file
            // already gone ends the command before a row names it.
            for (const Item& item : items_)
                if (!item.missing && !item.withdraw && !ops_.exists(item.target))
                    throw VzError(QStringLiteral("저장한 파일이 없어졌습니다 (다른 곳에서 옮기거나 지웠습니다): %1")
                                      .arg(QDir::toNativeSeparators(item.target)));
            for (const Item& item : items_) names << QFileInfo(item.missing ? item.source : item.target).fileName();
            rows(db_, names);
            try {
                tx.commit();
            } catch (const VzError& e) {
                if (!databaseAnswers(db_)) {
                    keepFiles = true;
                    throw VzError(e.text() + QStringLiteral(
                        "\n데이터베이스가 응답하지 않아 기록 여부를 알 수 없습니다. 새 파일과 원본 파일을 모두 그대로 두었습니다:\n")
                        + created_.join(QLatin1Char('\n')));
                }
                throw;
            }
        }
        // 5. sources
        Result result;
        result.names = names;
        for (const Item& item : items_) {
            result.paths << (item.missing ? QString() : item.target);
            if (item.missing) result.missing << QDir::toNativeSeparators(item.source);
        }
        for (const Item& item : items_) {
            if ((item.options & KeepSource) || item.missing) continue;
            QString err;
            // A source that is already gone (another hand removed it) is what this step wants.
            if (!ops_.remove(item.source, &err) && ops_.exists(item.source))
                result.leftovers << QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(item.source), err);
        }
        created_.clear();
        madeDirs_.clear();
        result_ = result;
        return result;
    } catch (const DbError& e) {
        preparing_ = false;
        failure = e.reason() == DbError::Reason::Busy && !refusal_.isEmpty()
                      ? refusal_ + QLatin1Char('\n') + Db::busyMessage()
                      : e.text();
    } catch (const VzError& e) {
        preparing_ = false;
        failure = e.text();
    } catch (const std::exception& e) {
        preparing_ = false;
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        preparing_ = false;
        failure = QStringLiteral("알 수 없는 오류");
    }
    if (!keepFiles) rollback(&failure);
    throw VzError(failure);
}

void lockShownRow(const QSqlDatabase& db, const QString& table, const ShownRow& shown, const QString& changedMessage) {
    Db::ColumnValues asRead{{QStringLiteral("fpath"), shown.fpath}, {QStringLiteral("fname"), shown.fname}};
    asRead += shown.columns;
    Db::lockRow(db, table, {{QStringLiteral("xbun"), shown.xbun}}, asRead, changedMessage);
}
