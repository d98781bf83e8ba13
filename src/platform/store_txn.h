#pragma once
// The transaction of one command that puts files into a document store (or takes them out into
// the restore folder) and writes the rows that name them.
//
//   StoreTxn txn;                                   // real file operations, LumoDB
//   const int scan = txn.addMove(userFile, store, DocumentStore::yearFolder(2024), drawName);
//   txn.addMove(attachment, store, "2024\\", drawAttachmentName);
//   StoreTxn::Result r = txn.commit([&](QSqlDatabase& db, const QStringList& names) {
//       // INSERT ... RETURNING with names[scan] ...; throw to undo everything
//   });
//   if (!r.clean()) Msg::info(r.leftoverMessage());
//
// commit() runs these steps, in this order, for every file added:
//  1. Check every source file and every target root (the store's savedir, the restore folder);
//     create missing folders below savedir (never savedir itself, never the restore folder).
//  2. Take a target name exclusively: an empty file made with O_EXCL. A name that is taken is
//     drawn again from the caller's generator, at most kMaxNameDraws times. Nothing that stands
//     in a target folder is ever overwritten.
//  3. Copy the bytes into the reserved file, flush it to the disk and check its size against the
//     source. Then flush the target folders, and the parent of every folder made in step 1.
//     (Never a hard link: the user's file and the stored scan never share their data, even when
//     the command is killed before step 5.)
//  4. Only now, in one short DbTransaction: take the store rows' lock (Db::lockStoreRows), run
//     the caller's preparation (it locks the rows it changes and compares them with what the
//     window showed: Db::lockRow), give staged files their final names, check that every new
//     file still stands, run the caller's row writes and commit. No lock is held while bytes
//     move: another workstation's command waits at most for this step, never for a copy.
//  5. Only now remove the sources (unless KeepSource).
//
// A file whose folder depends on a key the transaction makes (a new book's number names its
// folder) is added with addStaged(): steps 2 and 3 copy it under a staging name into savedir,
// and the preparation calls settle() once the key is known; step 4 then reserves the final name
// and renames the staged file onto it (the same file system, so no bytes move under the lock).
//
// Guarantees:
//  - A failure in steps 1 to 4 (or an exception from the preparation or the row writer) rolls
//    the transaction back, removes exactly the files this transaction created in steps 2 and 4
//    (and folders it created, when empty), leaves every source untouched and throws VzError with
//    the reason. So either all rows and all files exist, or no row was written and the store
//    holds nothing new.
//  - A lock another workstation holds past the lock timeout ends the command the same way, with
//    the refusal given to the constructor (the kind's "changed elsewhere" message) when there is
//    one, else with Db::busyMessage().
//  - The one exception: when the commit itself fails AND the database no longer answers, nobody
//    can tell whether the rows were written. Then the new files are kept (a file without a row is
//    harmless, a row without its file is lost data), the sources stay too, and the VzError
//    says so.
//  - A failure in step 5 does not undo the command: the rows and the store files stand and the
//    source names that could not be removed are listed in Result::leftovers.
//  - A command killed between steps 2 and 4 leaves store files that no row names; a command
//    killed after step 4 leaves the user's file beside its stored copy. `vzadmin check` finds the
//    first and, once they are older than its grace period, moves them to a quarantine folder.
#include "platform/db.h"
#include "platform/document_store.h"
#include "platform/file_ops.h"

#include <QSqlDatabase>
#include <QStringList>
#include <functional>
#include <vector>

class StoreTxn {
public:
    // Gives the candidate name for attempt 0, 1, 2, ... (a plain file name, no folder).
    using NameGenerator = std::function<QString(int attempt)>;
    // Writes the rows of the command; names[i] is the final name of the file added i-th.
    using RowWriter = std::function<void(QSqlDatabase& db, const QStringList& names)>;

    enum Option {
        Default = 0,
        KeepSource = 0x1, // copy only: the source stays where it is
        CopyBytes = 0x2,  // never link, always copy (for sources whose inode must not be shared)
        StoredSource = 0x4, // the source is a file of the store that a row names (a change moving it)
    };
    static constexpr int kMaxNameDraws = 20;
    static constexpr int kMaxRecoveryDraws = 1000;

    struct Result {
        QStringList names;     // final stored names, in the order the files were added
        QStringList paths;     // their full paths
        QStringList leftovers; // "path (reason)" of sources that could not be removed
        QStringList missing;   // stored files the rows named but that were already gone
        bool clean() const { return leftovers.isEmpty() && missing.isEmpty(); }
        // Whether file i was really moved (false for a missing stored file).
        bool moved(int i) const { return !paths.value(i).isEmpty(); }
        QString leftoverMessage() const;
    };

    // refusal: the kind's message for a row that changed elsewhere, also given when another
    // workstation holds the database past the lock timeout ("" for Db::busyMessage() alone).
    explicit StoreTxn(FileOps& ops = FileOps::real(), QSqlDatabase db = Db::database(),
                      const QString& refusal = QString());

    // A file into the store folder savedir + fpath under a name from names. Returns its index.
    int addMove(const QString& source, const DocumentStore& store, const QString& fpath,
                NameGenerator names, int options = Default);
    // A stored file into the restore folder redir as "re_" + its name (DocumentStore::recoveryName
    // on a clash); the stored file is removed after the commit. redir must exist.
    //
    // Missing stored files (withdrawals, and moves with StoredSource): when the file's own folder
    // is there but the file is not, the command goes on without it: its name is kept in names,
    // its path is "" and it is listed in Result::missing (and in leftoverMessage()). When the
    // folder itself cannot be reached (share gone, year folder missing) the command is refused.
    // A stored file that goes away while the command copies (another workstation's command
    // moved or withdrew it since step 1) is taken the same way: the command's preparation,
    // reading its rows again, then refuses it with the kind's message, never a file error.
    int addWithdraw(const QString& storePath, const QString& redir);
    // A file whose folder below the store is known only inside the transaction: copied first
    // under a staging name into savedir; the preparation gives it its folder with settle().
    int addStaged(const QString& source, const DocumentStore& store);
    // Within the preparation: the folder (fpath below the store) and names of staged file i.
    void settle(int i, const QString& fpath, NameGenerator names);

    // Runs the steps above. Throws VzError when the command did not happen. Call once.
    Result commit(const RowWriter& rows);
    // The same with a preparation that runs first in the transaction of step 4: it locks and
    // compares the rows the command changes, or writes the rows the files depend on (a new book
    // row, for its key, then settle()). Files are added before commit(), never in it.
    using Prepare = std::function<void(QSqlDatabase& db, StoreTxn& txn)>;
    Result commit(const Prepare& prepare, const RowWriter& rows);

    int size() const { return int(items_.size()); }
    // What the commit that went through returned (empty before).
    const Result& result() const { return result_; }

private:
    struct Item {
        QString source;
        QString root;      // must exist already
        QStringList dirs;  // folders from below root down to the target folder (created if missing)
        QString targetDir;
        NameGenerator names;
        int maxDraws = kMaxNameDraws;
        int options = Default;
        bool withdraw = false;
        bool missing = false; // a stored source that was already gone
        bool staged = false;  // addStaged: placed under a staging name, then settled
        QString finalDir;     // staged: the folder settle() gave
        QStringList finalDirs;
        NameGenerator finalNames;
        QString target;    // the name taken in step 2 (after step 4, the final one)
    };

    void add(Item item);
    Result run(const Prepare* prepare, const RowWriter& rows);
    void checkSources();
    void place(Item& item);
    // A stored source (withdrawal, StoredSource) whose folder stands but which is gone.
    bool storedSourceWentAway(const Item& item) const;
    void syncFolders(const QStringList& folders, const QStringList& made, QStringList& synced);
    void settleStaged();
    void rollback(QString* problems);

    FileOps& ops_;
    QSqlDatabase db_;
    QString refusal_;
    std::vector<Item> items_;
    QStringList created_;  // files made by step 2
    QStringList madeDirs_; // folders made by step 1
    bool used_ = false;
    bool preparing_ = false;
    Result result_;
};

// A stored document's row as a window showed it: its key, the place of its file and the other
// columns the window read, each as it read it. A command given in that window re-reads the row
// locked inside its transaction (lockShownRow) and is refused when anything of it changed
// meanwhile: another workstation's change is never overwritten with what this window showed.
struct ShownRow {
    qint64 xbun = 0;
    QString fpath;
    QString fname;
    Db::ColumnValues columns{};   // the other columns as read; none: only the place is compared
    bool isOpen() const { return xbun > 0; }
};

// Within a command's transaction: the row of table (key column xbun) as shown, read again and
// locked until the transaction ends (Db::lockRow). Throws VzError(changedMessage) when the row
// is gone or its place or any shown column differs.
void lockShownRow(const QSqlDatabase& db, const QString& table, const ShownRow& shown, const QString& changedMessage);
