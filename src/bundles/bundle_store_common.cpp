/*
 * Shared row and file commands of the bundle stores, each working on the tables a BundleTables
 * names. Commands that move or withdraw files build a StoreTxn, queue the file steps, then commit
 * with lockFirst as the prepare step. That way lockBundle re-reads and locks the bundle as the
 * window showed it before the row writer lambda runs, and a VzError thrown in that writer fails
 * the commit. Row-only commands get the same lock from OpenedBundleTransaction. BundleMove carries
 * file indices from queueing to the row writer and on to the result.
 */
#include "bundles/bundle_store_common.h"

#include "platform/vz_error.h"

#include <QFileInfo>

namespace BundleStoreCommon {

namespace {

// Turns a BundleTables name into text for arg() into statement text, since a table name cannot be
// a bound placeholder.
QString table(const char* name) { return QString::fromLatin1(name); }

// Calls the probe only when it is set, so callers outside tests can pass an empty Probe.
void step(const Probe& probe, const QString& name) {
    if (probe) probe(name);
}

} // namespace

// A null QString becomes an empty text, so the column gets '' rather than NULL and equality
// conditions such as xcode = :bb can still match the row.
QVariant textValue(const QString& s) {
    return s.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(s);
}

// Each call doubles the next letter and advances the counter: Placeholders(3) first gives "dd",
// then "ee".
QString Placeholders::next() {
    const QChar c(QLatin1Char(char('a' + n_++)));
    return QString(c) + c;
}

// Only the first four characters are read: "2009-05-12" gives 2009. "0000-…" or a date shorter
// than four characters falls back to today(), which is called only in that case. "20x9-…" fails
// toInt and throws.
QString yearFolder(const QString& surveyDate, const std::function<QDate()>& today) {
    const QString year = surveyDate.left(4);
    if (year == QLatin1String("0000") || year.size() < 4) return DocumentStore::yearFolder(today().year());
    bool ok = false;
    const int y = year.toInt(&ok);
    if (!ok) throw VzError(QStringLiteral("측량일자 형식이 잘못 입력되었습니다! 확인하십시오."));
    return DocumentStore::yearFolder(y);
}

QString rightsMessage() { return QStringLiteral("사용 권한이 없는 기능입니다! 확인하십시오."); }

// Reads the first returned row; a missing row or an xbun of zero or below throws, so a caller
// never gets a key that names no row.
qint64 returnedKey(SqlQuery& ins) {
    if (!ins.next() || ins.integer(QStringLiteral("xbun")) <= 0)
        throw VzError(QStringLiteral("데이터 베이스 오류입니다! 당담자와 상의하십시오."));
    return ins.integer(QStringLiteral("xbun"));
}

QString parcelNotFoundMessage() { return QStringLiteral("선택한 지번을 찾을 수 없습니다! 다시 검색하십시오."); }

QString attachmentNotFoundMessage() {
    return QStringLiteral("선택한 첨부 서류를 찾을 수 없습니다! 다시 검색하십시오.");
}

// ---- the opened bundle, locked ----------------------------------------------------------------

void lockBundle(const QSqlDatabase& db, const BundleTables& t, const ShownRow& open, const QString& goneMessage,
                const QStringList* attachments) {
    lockShownRow(db, table(t.file), open, goneMessage);
    // Without a list to compare, or for a kind with no attachment table, the locked bundle row is
    // the whole check.
    if (!attachments || !t.attachment) return;
    SqlQuery q(db);
    q.add(QStringLiteral("select fname from %1 ").arg(table(t.attachment))).add(QStringLiteral(" where xbun = :aa"))
        .bind(QStringLiteral("aa"), open.xbun).exec();
    QStringList now;
    while (q.next()) now << q.str(QStringLiteral("fname"));
    // Both lists are sorted copies, so order does not matter but duplicates do: read ["b.pdf",
    // "a.pdf"] matches rows a.pdf and b.pdf, while an extra or a missing row throws goneMessage.
    QStringList read = *attachments;
    now.sort();
    read.sort();
    if (now != read) throw VzError(goneMessage);
}

StoreTxn::Prepare lockFirst(const BundleTables& t, const ShownRow& open, const QString& goneMessage,
                            std::optional<QStringList> attachments) {
    // The lambda keeps its own copies, including the optional list, so the pointer handed to
    // lockBundle stays valid when commit runs this step later.
    return [t, open, goneMessage, attachments](QSqlDatabase& db, StoreTxn&) {
        lockBundle(db, t, open, goneMessage, attachments ? &*attachments : nullptr);
    };
}

OpenedBundleTransaction::OpenedBundleTransaction(const BundleTables& t, const ShownRow& open,
                                                 const QString& goneMessage) {
    // tx_ is constructed before this body runs, so the lock is taken inside that transaction; a
    // throw here destroys tx_ uncommitted.
    lockBundle(Db::database(), t, open, goneMessage);
}

// ---- reading ----------------------------------------------------------------------------------

void selectSerials(SqlQuery& q, const BundleTables& t, qint64 from, std::optional<qint64> to) {
    q.add(QStringLiteral("select * from %1 ").arg(table(t.file)));
    // Example: from 5 and to 7 select xbun 5, 6 and 7; without to, only xbun 5. The statement is
    // built here but not run.
    if (to)
        q.add(QStringLiteral(" where xbun >= :aa and xbun <= :bb "))
            .bind(QStringLiteral("aa"), from).bind(QStringLiteral("bb"), *to);
    else
        q.add(QStringLiteral(" where xbun = :aa ")).bind(QStringLiteral("aa"), from);
    q.add(QStringLiteral(" order by xbun"));
}

// ---- parcels ----------------------------------------------------------------------------------

void readParcelAddress(const SqlQuery& q, BundleParcelAddress& p) {
    p.xcode = q.str(QStringLiteral("xcode"));
    p.san = int(q.integer(QStringLiteral("san")));
    p.juso1 = int(q.integer(QStringLiteral("juso1")));
    // A NULL sub lot number leaves juso2 empty, which callers can tell apart from a stored zero.
    if (q.isNull(QStringLiteral("juso2"))) p.juso2.reset();
    else p.juso2 = int(q.integer(QStringLiteral("juso2")));
    p.zimok = q.str(QStringLiteral("zimok"));
}

qint64 countParcels(const BundleTables& t, qint64 xbun) {
    SqlQuery q;
    q.add(QStringLiteral("select count(*) as n from %1 ").arg(table(t.parcel))).add(QStringLiteral(" where xbun = :aa"))
        .bind(QStringLiteral("aa"), xbun);
    // No result row counts as zero.
    return q.first() ? q.integer(QStringLiteral("n")) : 0;
}

void insertParcelRow(const QSqlDatabase& db, const BundleTables& t, qint64 xbun, const QString& xcode, int san,
                     int juso1, int juso2, const QString& zimok) {
    // san is stored as 0 or 1 whatever nonzero value comes in, and the texts go through textValue
    // so they are never NULL.
    SqlQuery(db)
        .add(QStringLiteral("INSERT INTO %1(xbun, xcode, san, juso1, juso2, zimok) VALUES ").arg(table(t.parcel)))
        .add(QStringLiteral(" (:aa, :bb, :cc, :dd, :ee, :ff)"))
        .bind(QStringLiteral("aa"), xbun).bind(QStringLiteral("bb"), textValue(xcode))
        .bind(QStringLiteral("cc"), san ? 1 : 0).bind(QStringLiteral("dd"), juso1)
        .bind(QStringLiteral("ee"), juso2).bind(QStringLiteral("ff"), textValue(zimok))
        .exec();
}

bool parcelExists(const BundleTables& t, qint64 xbun, const QString& xcode, int san, int juso1, int juso2,
                  const QString& zimok) {
    SqlQuery q;
    // Every column must be equal, with san and the texts bound as in insertParcelRow, so a row
    // written there is found here with the same arguments.
    q.add(QStringLiteral("select * from %1 ").arg(table(t.parcel)))
        .add(QStringLiteral(" where xbun = :aa and xcode = :bb and san = :cc "))
        .add(QStringLiteral(" and juso1 = :dd and juso2 = :ee and zimok = :ff"))
        .bind(QStringLiteral("aa"), xbun).bind(QStringLiteral("bb"), textValue(xcode))
        .bind(QStringLiteral("cc"), san ? 1 : 0).bind(QStringLiteral("dd"), juso1)
        .bind(QStringLiteral("ee"), juso2).bind(QStringLiteral("ff"), textValue(zimok));
    // True as soon as one row matches; how many match is not checked.
    return q.first();
}

int moveParcelsToVillage(const BundleTables& t, qint64 xbun, const QString& xcode) {
    SqlQuery q;
    q.add(QStringLiteral("update %1 ").arg(table(t.parcel))).add(QStringLiteral(" set xcode = :aa "))
        .add(QStringLiteral(" where xbun = :bb"))
        .bind(QStringLiteral("aa"), textValue(xcode)).bind(QStringLiteral("bb"), xbun).exec();
    // Updating zero rows throws; otherwise the count of updated rows is returned.
    if (q.rowsAffected() <= 0) throw VzError(QStringLiteral("수정할 지번이 없습니다! 다시 검색하십시오."));
    return q.rowsAffected();
}

void execOneParcel(SqlQuery& q, ParcelCommand command) {
    q.exec();
    // Zero rows means the parcel is gone. More than one means duplicate parcel rows, and the
    // message then depends on whether the command corrects or deletes.
    if (q.rowsAffected() == 0) throw VzError(parcelNotFoundMessage());
    if (q.rowsAffected() != 1)
        throw VzError(command == ParcelCommand::Correct
                          ? QStringLiteral("같은 값의 지번이 여러 개 있어 수정하지 않았습니다! 확인하십시오.")
                          : QStringLiteral("같은 값의 지번이 여러 개 있어 삭제하지 않았습니다! 확인하십시오."));
}

// ---- attachments ------------------------------------------------------------------------------

void insertAttachmentRow(QSqlDatabase& db, const BundleTables& t, qint64 xbun, int kind, const QString& fname) {
    // fname is bound as given, not through textValue.
    SqlQuery(db)
        .add(QStringLiteral("INSERT INTO %1(xbun, kind, fname) VALUES ").arg(table(t.attachment)))
        .add(QStringLiteral(" (:aa, :bb, :cc)"))
        .bind(QStringLiteral("aa"), xbun).bind(QStringLiteral("bb"), kind)
        .bind(QStringLiteral("cc"), fname)
        .exec();
}

QString addAttachment(FileOps& ops, const BundleTables& t, const ShownRow& open, int kind, const QString& sourcePath,
                      const DocumentStore& store, StoreTxn::NameGenerator names, const Probe& probe,
                      const QString& goneMessage, QString* leftoverMessage) {
    const QString attachment = table(t.attachment);
    StoreTxn txn(ops, Db::database(), goneMessage);
    // i is this move's index in the StoreTxn. stored[i] in the row writer and done.names.value(i)
    // afterwards both give the name the store generated for this file.
    const int i = txn.addMove(sourcePath, store, open.fpath, std::move(names));
    // The bundle is locked before the row names the file: a bundle withdrawn or moved meanwhile
    // refuses the attachment, and a withdrawal started meanwhile waits for it.
    const StoreTxn::Result done = txn.commit(lockFirst(t, open, goneMessage),
                                             [&](QSqlDatabase& db, const QStringList& stored) {
        // The probe steps let a test fail the command before the row insert or before the commit.
        step(probe, attachment);
        insertAttachmentRow(db, t, open.xbun, kind, stored[i]);
        step(probe, QStringLiteral("commit"));
    });
    // The leftover message is copied only when the caller passes somewhere to put it.
    if (leftoverMessage) *leftoverMessage = done.leftoverMessage();
    // value(i) gives an empty text instead of failing when the result holds no name at index i.
    return done.names.value(i);
}

void changeAttachmentKind(const BundleTables& t, const ShownRow& open, const QString& goneMessage, int oldKind,
                          const QString& fname, int newKind) {
    const qint64 xbun = open.xbun;
    // The bundle is locked before the update. Because the old kind is part of the condition, a row
    // whose kind changed elsewhere counts as missing.
    OpenedBundleTransaction tx(t, open, goneMessage);
    SqlQuery q;
    q.add(QStringLiteral("update %1 set kind = :aa ").arg(table(t.attachment)))
        .add(QStringLiteral(" where xbun = :bb and kind = :cc and fname = :dd"))
        .bind(QStringLiteral("aa"), newKind).bind(QStringLiteral("bb"), xbun)
        .bind(QStringLiteral("cc"), oldKind).bind(QStringLiteral("dd"), textValue(fname))
        .exec();
    // Any count but one throws before commit, so the update is rolled back with tx.
    if (q.rowsAffected() != 1) throw VzError(attachmentNotFoundMessage());
    tx.commit();
}

QString withdrawAttachment(FileOps& ops, const BundleTables& t, const ShownRow& open, int kind, const QString& fname,
                           const QString& storePath, const QString& redir, const Probe& probe,
                           const QString& goneMessage, QString* leftoverMessage) {
    const QString attachment = table(t.attachment);
    const qint64 xbun = open.xbun;
    StoreTxn txn(ops, Db::database(), goneMessage);
    // Queues moving storePath to redir; its index i later picks the restored path out of
    // done.paths.
    const int i = txn.addWithdraw(storePath, redir);
    const StoreTxn::Result done = txn.commit(lockFirst(t, open, goneMessage),
                                             [&](QSqlDatabase& db, const QStringList&) {
        step(probe, attachment);
        SqlQuery q(db);
        q.add(QStringLiteral("delete from %1 ").arg(attachment))
            .add(QStringLiteral(" where xbun = :aa and kind = :bb and fname = :cc"))
            .bind(QStringLiteral("aa"), xbun).bind(QStringLiteral("bb"), kind).bind(QStringLiteral("cc"), fname)
            .exec();
        // The attachment the window showed was withdrawn (or its kind changed) elsewhere: its
        // file may be gone already, and the clerk reads the kind's message, as for its bundle.
        if (q.rowsAffected() != 1) throw VzError(goneMessage);
        step(probe, QStringLiteral("commit"));
    });
    if (leftoverMessage) *leftoverMessage = done.leftoverMessage();
    // As in addAttachment, value(i) gives an empty text when no path is held at i.
    return done.paths.value(i);
}

// ---- the bundle -------------------------------------------------------------------------------

void BundleMove::addMain(StoreTxn& txn, const DocumentStore& store, const QString& from, const QString& folder,
                         StoreTxn::NameGenerator names) {
    // Setting main_ to the queued index is what makes moves() true; a bundle that never gets
    // addMain counts as staying.
    main_ = txn.addMove(from, store, folder, std::move(names), StoreTxn::StoredSource);
}

void BundleMove::addAttachment(StoreTxn& txn, const DocumentStore& store, const QString& from,
                               const QString& folder, const QString& storedName, StoreTxn::NameGenerator names) {
    // oldNames_ and index_ grow together, so position k pairs a row's present name with its move's
    // index in the StoreTxn.
    oldNames_ << storedName;
    index_ << txn.addMove(from, store, folder, std::move(names), StoreTxn::StoredSource);
}

void BundleMove::renameAttachments(QSqlDatabase& db, const QStringList& stored, const Probe& probe,
                                   const QString& goneMessage) const {
    // A bundle that stays in its folder has no rows to rename.
    if (!moves()) return;
    const QString attachment = table(t_.attachment);
    // Two passes: one attachment's new name may be another's old name ("x.pdf", "x_5.pdf"), so
    // every row first gets a name no stored file can have (a "/" is never part of a name), then
    // its new name.
    auto rename = [&](const QString& from, const QString& to) {
        SqlQuery a(db);
        a.add(QStringLiteral("update %1 set fname = :aa ").arg(attachment))
            .add(QStringLiteral(" where xbun = :bb and fname = :cc"))
            .bind(QStringLiteral("aa"), to).bind(QStringLiteral("bb"), xbun_).bind(QStringLiteral("cc"), from)
            .exec();
        // Each rename must hit exactly one row of this bundle; otherwise that attachment was
        // renamed or withdrawn elsewhere.
        if (a.rowsAffected() != 1) throw VzError(goneMessage);
    };
    // Parked names carry the position, so "/moving/0" and "/moving/1" cannot collide with each
    // other.
    auto parked = [](int i) { return QStringLiteral("/moving/%1").arg(i); };
    for (int i = 0; i < oldNames_.size(); ++i) {
        step(probe, QStringLiteral("%1 %2").arg(attachment).arg(i + 1));
        rename(oldNames_[i], parked(i));
    }
    // Example: old names x.pdf and x_5.pdf with new names x_5.pdf and x_6.pdf. The first pass
    // gives /moving/0 and /moving/1, the second x_5.pdf and x_6.pdf, and at no point do two rows
    // share a name.
    for (int i = 0; i < oldNames_.size(); ++i) rename(parked(i), stored[index_[i]]);
    SqlQuery n(db);
    n.add(QStringLiteral("select count(*) as n from %1 ").arg(attachment)).add(QStringLiteral(" where xbun = :aa"))
        .bind(QStringLiteral("aa"), xbun_);
    // The count must equal the moved names exactly, and a missing count row throws as well.
    if (!n.first() || n.integer(QStringLiteral("n")) != oldNames_.size()) throw VzError(goneMessage);
}

void BundleMove::takeNames(const StoreTxn::Result& done, QString& fname, QStringList& attachmentNames) const {
    if (!moves()) return;
    fname = done.names.value(main_);
    // Names are appended in index_ order, so attachmentNames lines up with attachmentNames() only
    // when it starts empty.
    for (int i : index_) attachmentNames << done.names.value(i);
}

void setPlaceAndFindOpen(SqlQuery& u, Placeholders& names, bool move, const QString& newFolder,
                         const QString& newName, qint64 xbun, const QString& fpath, const QString& fname) {
    // Example: an update that already used aa to cc passes Placeholders(3). Moving adds ", fpath =
    // :dd, fname = :ee" and the condition takes ff, gg and hh; without the move the condition
    // takes dd, ee and ff.
    if (move) {
        const QString a = names.next(), b = names.next();
        u.add(QStringLiteral(", fpath = :%1, fname = :%2 ").arg(a, b)).bind(a, newFolder).bind(b, newName);
    }
    const QString a = names.next(), b = names.next(), c = names.next();
    // The condition matches the place as opened, so a bundle moved or renamed elsewhere updates
    // zero rows.
    u.add(QStringLiteral(" where xbun = :%1 and fpath = :%2 and fname = :%3").arg(a, b, c))
        .bind(a, xbun).bind(b, fpath).bind(c, fname);
}

StoreTxn::Result withdrawBundle(FileOps& ops, const BundleTables& t, const ShownRow& open,
                                const QStringList& storePaths, int attachmentRows, const QString& redir,
                                const Probe& probe, const QString& goneMessage) {
    const qint64 xbun = open.xbun;
    const QString& fpath = open.fpath;
    const QString& fname = open.fname;
    StoreTxn txn(ops, Db::database(), goneMessage);
    // storePaths[0] is the main file and the rest are its attachments, queued in that order.
    for (const QString& path : storePaths) txn.addWithdraw(path, redir);
    // The bundle and its attachments as read, locked before any file moves: an attachment added
    // meanwhile refuses the withdrawal, and one being added waits for it and then finds no bundle.
    QStringList attached;
    // Only file names are compared, starting at index 1 to skip the main file.
    for (int i = 1; i < storePaths.size(); ++i) attached << QFileInfo(storePaths[i]).fileName();
    return txn.commit(lockFirst(t, open, goneMessage,
                                t.attachment ? std::optional<QStringList>(attached) : std::nullopt),
                      [&](QSqlDatabase& db, const QStringList&) {
        step(probe, table(t.file));
        SqlQuery f(db);
        f.add(QStringLiteral("delete from %1 ").arg(table(t.file)))
            .add(QStringLiteral(" where xbun = :aa and fpath = :bb and fname = :cc"))
            .bind(QStringLiteral("aa"), xbun).bind(QStringLiteral("bb"), fpath).bind(QStringLiteral("cc"), fname)
            .exec();
        // The delete must hit exactly one row at the opened place; zero means the bundle was
        // withdrawn or moved elsewhere.
        if (f.rowsAffected() != 1) throw VzError(goneMessage);
        step(probe, table(t.parcel));
        // Parcel rows are deleted without a count check, so a bundle with no parcels withdraws
        // too.
        SqlQuery(db).add(QStringLiteral("delete from %1 ").arg(table(t.parcel))).add(QStringLiteral(" where xbun = :aa"))
            .bind(QStringLiteral("aa"), xbun).exec();
        if (t.attachment) {
            step(probe, table(t.attachment));
            SqlQuery e(db);
            e.add(QStringLiteral("delete from %1 ").arg(table(t.attachment))).add(QStringLiteral(" where xbun = :aa"))
                .bind(QStringLiteral("aa"), xbun).exec();
            // An attachment added elsewhere meanwhile would lose its row but keep its file.
            if (e.rowsAffected() != attachmentRows) throw VzError(goneMessage);
        }
        step(probe, QStringLiteral("commit"));
    });
}

} // namespace BundleStoreCommon
