/*
 * Implements the survey-map edit window's store commands on top of CkStore and the shared
 * BundleStoreCommon helpers. Every changing command follows the same order: it checks rights,
 * re-reads the open bundle through current(), then writes rows and moves files inside one
 * transaction (StoreTxn or OpenedBundleTransaction). The transaction is committed only after every
 * write has succeeded. Parcel rows are located by whereParcel, which matches every stored value of
 * the row. changeBundle and the withdrawals also call the optional write probe before each row
 * write, so a test can make any step fail and undo the command.
 */
#include "bundles/ck_edit_store.h"

#include "bundles/bundle_store_common.h"

#include "platform/db.h"
#include "platform/document_store.h"
#include "platform/store_txn.h"
#include "platform/vz_error.h"
#include "shell/login_state.h"

#include <QDir>
#include <QFileInfo>

namespace {

using BundleStoreCommon::textValue;
using Names = BundleStoreCommon::Placeholders;

// Appends the lines that find one parcel row by every stored value of it, NULL cells included.
void whereParcel(SqlQuery& q, Names& names, const CkParcelKey& k) {
    // All three placeholder names are drawn first. The caller's Names object may already have
    // handed out earlier names (correctParcel takes six), so each name stays unique within the
    // statement.
    const QString a = names.next(), b = names.next(), c = names.next();
    // COALESCE compares a NULL cell as '' or 0. For example, a row whose juso1 is NULL is found by
    // a key whose juso1 is 0.
    q.add(QStringLiteral(" and COALESCE(xcode, '') = :%1 and COALESCE(san, 0) = :%2 ").arg(a, b))
        .add(QStringLiteral(" and COALESCE(juso1, 0) = :%1 ").arg(c));
    q.bind(a, textValue(k.xcode)).bind(b, k.san).bind(c, k.juso1);
    // These optional key values decide the comparison. A present value is compared with "=". An
    // absent one requires IS NULL, because "= NULL" never matches a row in SQL.
    auto optional = [&](const QString& column, const std::optional<int>& v) {
        if (v) {
            const QString n = names.next();
            q.add(QStringLiteral(" and %1 = :%2 ").arg(column, n)).bind(n, *v);
        } else {
            q.add(QStringLiteral(" and %1 IS NULL ").arg(column));
        }
    };
    optional(QStringLiteral("juso2"), k.juso2);
    const QString z = names.next();
    q.add(QStringLiteral(" and COALESCE(zimok, '') = :%1 ").arg(z)).bind(z, textValue(k.zimok));
    optional(QStringLiteral("xv"), k.xv);
    optional(QStringLiteral("yv"), k.yv);
}

// withCount is true only for the parcel search, whose statement selects the parcels count column.
// The serial search leaves parcels empty.
CkEditRow readRow(const SqlQuery& q, bool withCount) {
    CkEditRow r;
    BundleStoreCommon::readListedColumns(q, r);
    r.xscale = int(q.integer(QStringLiteral("xscale")));
    r.doho = q.str(QStringLiteral("doho"));
    if (withCount) r.parcels = int(q.integer(QStringLiteral("parcels")));
    return r;
}

// The all-zero date is the typed default of an inspection date. As a survey date, changeBundle
// refuses it.
const QString kNoDate = QStringLiteral("0000-00-00");

} // namespace

CkEditStore::CkEditStore(const QString& savedir, const QString& redir, FileOps& ops)
    : base_(savedir, ops), redir_(redir), ops_(ops) {}

QString CkEditStore::goneMessage() {
    return QStringLiteral("열려 있는 측량결과도가 다른 곳에서 변경되었거나 삭제되었습니다! 다시 검색하십시오.");
}

QString CkEditStore::noRestoreMessage() { return DocumentStore::noRestoreFolderMessage(); }

QString CkEditStore::lastParcelMessage() {
    return QStringLiteral("한개 이상의 지번은 존재해야 합니다! 복구를 선택하여 다시 입력하십시오.");
}

void CkEditStore::checkRights() const {
    if (!Login().canManage()) throw VzError(CkStore::rightsMessage());
}

bool CkEditStore::restoreFolderExists() const {
    return DocumentStore::restoreFolderExists(redir_, ops_);
}

void CkEditStore::checkRestoreFolder() const {
    if (!restoreFolderExists()) throw VzError(noRestoreMessage());
}

// Only the serial number, folder and file name are compared here. A missing row, or one that now
// stands under another folder or name, counts as changed or withdrawn elsewhere.
CkBundle CkEditStore::current(const CkOpenBundle& open) const {
    if (!open.isOpen()) throw VzError(QStringLiteral("수정할 측량결과도를 먼저 선택하십시오!"));
    const std::optional<CkBundle> b = base_.bundle(open.xbun);
    if (!b || b->fpath != open.fpath || b->fname != open.fname) throw VzError(goneMessage());
    return *b;
}

// ---- searches ---------------------------------------------------------------------------------

QString CkEditStore::searchStatement(const CkEditSearch& s) {
    // Joins each bundle to its parcel rows by xbun and keeps bundles that have a row with this
    // exact village, 산 and lot. The group by yields a bundle once even when several of its rows
    // match, for example the same lot under two land categories. The subquery counts every parcel
    // row of the bundle, not only the matching ones: a bundle holding 12 and 13, found by 12,
    // shows 2.
    QString sql = QStringLiteral(
        "select c_ckfile.xbun, c_ckfile.edate, c_ckfile.ename, c_ckfile.sdate, c_ckfile.sname, c_ckfile.xkind, "
        "c_ckfile.xscale, c_ckfile.doho, c_ckfile.fpath, c_ckfile.fname, "
        " (select count(*) from c_ckjuso cnt where cnt.xbun = c_ckfile.xbun) as parcels "
        " from c_ckfile, c_ckjuso "
        " where c_ckjuso.xcode = :aa and c_ckjuso.san = :bb "
        " and c_ckjuso.juso1 = :cc "
        " and c_ckjuso.juso2 = :dd ");
    // The placeholders :ee, :ff and :gg exist only when these conditions are added. The binding of
    // the same search must therefore follow the same choice.
    if (s.kind) sql += QStringLiteral(" and c_ckfile.xkind = :ee ");
    // The year is read from the first four characters of edate. For example, an edate starting
    // "2023" gives 2023, which is then tested against the inclusive range.
    if (s.years) sql += QStringLiteral(" and CAST(SUBSTR(c_ckfile.edate, 1, 4) AS INTEGER) between :ff and :gg ");
    sql += QStringLiteral(
        " and c_ckfile.xbun = c_ckjuso.xbun "
        " group by c_ckfile.xbun, c_ckfile.edate, c_ckfile.ename, c_ckfile.sdate, c_ckfile.sname, c_ckfile.xkind, "
        "c_ckfile.xscale, c_ckfile.doho, c_ckfile.fpath, c_ckfile.fname "
        " order by c_ckfile.sdate, c_ckfile.xbun");
    return sql;
}

QList<CkEditRow> CkEditStore::search(const CkEditSearch& s) const {
    SqlQuery q;
    q.add(searchStatement(s));
    BundleStoreCommon::bindParcelSearch(q, s);
    q.exec();
    QList<CkEditRow> out;
    while (q.next()) out << readRow(q, true);
    return out;
}

QList<CkEditRow> CkEditStore::searchSerial(qint64 from, std::optional<qint64> to) const {
    SqlQuery q;
    BundleStoreCommon::selectSerials(q, kCkTables, from, to);
    q.exec();
    QList<CkEditRow> out;
    while (q.next()) out << readRow(q, false);
    return out;
}

qint64 CkEditStore::countParcels(qint64 xbun) { return BundleStoreCommon::countParcels(kCkTables, xbun); }

// ---- the bundle -------------------------------------------------------------------------------

CkOpenBundle CkEditStore::opened(const CkBundle& b) {
    // This is the snapshot that CkOpenBundle carries: the shared bundle columns plus scale, doho
    // and the eight corner coordinates.
    Db::ColumnValues columns = BundleStoreCommon::bundleColumns(b);
    columns += Db::ColumnValues{{QStringLiteral("xscale"), b.xscale}, {QStringLiteral("doho"), b.doho},
                                {QStringLiteral("ltx"), b.ltx}, {QStringLiteral("lty"), b.lty},
                                {QStringLiteral("rtx"), b.rtx}, {QStringLiteral("rty"), b.rty},
                                {QStringLiteral("lbx"), b.lbx}, {QStringLiteral("lby"), b.lby},
                                {QStringLiteral("rbx"), b.rbx}, {QStringLiteral("rby"), b.rby}};
    return CkOpenBundle{b.xbun, b.fpath, b.fname, columns};
}

CkChangeResult CkEditStore::changeBundle(const CkOpenBundle& open, const CkBundleChange& c) {
    checkRights();
    // The all-zero date is refused here on top of badDate's check. Both checks run before any row
    // is read.
    if (c.surveyDate == kNoDate || base_.badDate(c.surveyDate))
        throw VzError(QStringLiteral("측량일자 형식이 잘못 입력되었습니다! 확인하십시오."));
    // The scale is a code from 0 to 9. Any other value is refused before the bundle is read.
    if (c.xscale < 0 || c.xscale > 9) throw VzError(QStringLiteral("축척이 올바르지 않습니다: %1").arg(c.xscale));
    const CkBundle old = current(open);
    // Moving is decided by comparing the new survey date's year folder with the stored folder. If
    // the survey year stays the same, no file is touched.
    const QString newFolder = base_.yearFolder(c.surveyDate);
    const bool move = newFolder != old.fpath;

    CkChangeResult result;
    result.moved = move;
    result.fpath = move ? newFolder : old.fpath;
    result.fname = old.fname;

    StoreTxn txn(ops_, Db::database(), goneMessage());
    const int member = Login().usercode;
    // Builds one naming callback per file. Sequence 1 is the scan and i + 2 each attachment, in
    // the order attachments() returns them. The scan always gets extension "jpg", while an
    // attachment keeps the last three characters of its old name ("x.pdf" gives "pdf"). The
    // callback ignores its int argument.
    auto names = [this, member](int sequence, const QString& ext) {
        return [this, member, sequence, ext](int) { return base_.makeStoreFileName(sequence, member, ext); };
    };
    BundleStoreCommon::BundleMove files(kCkTables, open.xbun);
    if (move) {
        files.addMain(txn, base_.store(), base_.filePath(old.fpath, old.fname), newFolder,
                      names(1, QStringLiteral("jpg")));
        // The attachments are read from the database at this moment, not from the window's list.
        const QList<CkAttachment> moved = base_.attachments(open.xbun);
        for (int i = 0; i < moved.size(); ++i)
            files.addAttachment(txn, base_.store(), base_.filePath(old.fpath, moved[i].fname), newFolder,
                                moved[i].fname, names(i + 2, moved[i].fname.right(3)));
    }

    // lockFirst receives the attachment names only when files move. The lambda runs inside the
    // transaction, and stored holds the names the moved files received.
    const StoreTxn::Result done = txn.commit(
        BundleStoreCommon::lockFirst(kCkTables, open, goneMessage(),
                                     move ? std::optional<QStringList>(files.attachmentNames()) : std::nullopt),
        [&](QSqlDatabase& db, const QStringList& stored) {
        probe(QStringLiteral("c_ckfile"));
        SqlQuery u(db);
        u.add(QStringLiteral("update c_ckfile set edate = :aa, ename = :bb, sdate = :cc, sname = :dd, "))
            .add(QStringLiteral(" xkind = :ee, xscale = :ff, doho = :gg, "))
            .add(QStringLiteral(" ltx = :hh, lty = :ii, rtx = :jj, rty = :kk, lbx = :ll, "))
            .add(QStringLiteral(" lby = :mm, rbx = :nn, rby = :oo, remark = :pp"));
        // Placeholder names start after the 16 fixed ones (aa .. pp). This keeps the place and
        // find clauses added by setPlaceAndFindOpen from colliding with them.
        Names after(16);
        BundleStoreCommon::setPlaceAndFindOpen(u, after, move, newFolder, files.mainName(stored), open.xbun,
                                               old.fpath, old.fname);
        // The survey date goes into edate and the inspection date into sdate, both converted by
        // dashDateToYmd.
        u.bind(QStringLiteral("aa"), CkStore::dashDateToYmd(c.surveyDate))
            .bind(QStringLiteral("bb"), textValue(c.ename))
            .bind(QStringLiteral("cc"), CkStore::dashDateToYmd(c.inspectionDate))
            .bind(QStringLiteral("dd"), textValue(c.sname))
            .bind(QStringLiteral("ee"), c.xkind).bind(QStringLiteral("ff"), c.xscale)
            .bind(QStringLiteral("gg"), textValue(c.doho))
            .bind(QStringLiteral("hh"), c.ltx).bind(QStringLiteral("ii"), c.lty)
            .bind(QStringLiteral("jj"), c.rtx).bind(QStringLiteral("kk"), c.rty)
            .bind(QStringLiteral("ll"), c.lbx).bind(QStringLiteral("mm"), c.lby)
            .bind(QStringLiteral("nn"), c.rbx).bind(QStringLiteral("oo"), c.rby)
            .bind(QStringLiteral("pp"), textValue(c.remark));
        u.exec();
        // Zero affected rows means the open row no longer matched. Throwing here undoes the files
        // and rows of the whole command.
        if (u.rowsAffected() != 1) throw VzError(goneMessage());
        files.renameAttachments(db, stored, probe_, goneMessage());
        // The row is re-read inside the transaction, so result.opened shows what this change
        // wrote. If the row is missing, opened stays default.
        if (const std::optional<CkBundle> now = base_.bundle(open.xbun)) result.opened = opened(*now);
        probe(QStringLiteral("commit"));
    });
    // Without a move, fname keeps the old name set above.
    files.takeNames(done, result.fname, result.attachmentNames);
    result.leftoverMessage = done.leftoverMessage();
    return result;
}

CkWithdrawResult CkEditStore::withdrawBundle(const CkOpenBundle& open) {
    checkRights();
    // The restore folder is checked before the bundle is read, so a missing folder refuses the
    // command before any file is touched.
    checkRestoreFolder();
    const CkBundle b = current(open);
    const QList<CkAttachment> attached = base_.attachments(open.xbun);

    // The scan comes first and then the attachments in row order. The attachment count is passed
    // along with the list.
    QStringList paths = {base_.filePath(b.fpath, b.fname)};
    for (const CkAttachment& a : attached) paths << base_.filePath(b.fpath, a.fname);
    const StoreTxn::Result done = BundleStoreCommon::withdrawBundle(ops_, kCkTables, open, paths, int(attached.size()),
                                                                    redir_, probe_, goneMessage());
    CkWithdrawResult r;
    r.restored = done.paths;
    r.leftoverMessage = done.leftoverMessage();
    return r;
}

// ---- parcels ----------------------------------------------------------------------------------

bool CkEditStore::parcelExists(qint64 xbun, const QString& xcode, int san, int juso1, int juso2,
                               const QString& zimok) const {
    return BundleStoreCommon::parcelExists(kCkTables, xbun, xcode, san, juso1, juso2, zimok);
}

void CkEditStore::addParcel(const CkOpenBundle& open, const CkParcel& p) {
    checkRights();
    // This call is made only for its refusal; the returned row is not used.
    current(open);
    if (!p.marked()) throw VzError(QStringLiteral("마킹되지 않은 지번입니다! 확인하십시오."));
    // A missing sub lot number is taken as 0, both for the duplicate check and for the inserted
    // row.
    const int juso2 = p.juso2.value_or(0);
    BundleStoreCommon::OpenedBundleTransaction tx(kCkTables, open, goneMessage());
    // The duplicate check runs inside the open transaction, so the check and the insert share it.
    if (parcelExists(open.xbun, p.xcode, p.san, p.juso1, juso2, p.zimok))
        throw VzError(QStringLiteral("이미 마킹된 지번입니다! 확인하십시오."));
    SqlQuery q;
    q.add(QStringLiteral("insert into c_ckjuso(xbun, xcode, san, juso1, juso2, zimok, xv, yv) VALUES "))
        .add(QStringLiteral(" (:aa, :bb, :cc, :dd, :ee, :ff, :gg, :hh)"))
        .bind(QStringLiteral("aa"), open.xbun).bind(QStringLiteral("bb"), textValue(p.xcode))
        .bind(QStringLiteral("cc"), p.san ? 1 : 0).bind(QStringLiteral("dd"), p.juso1)
        .bind(QStringLiteral("ee"), juso2).bind(QStringLiteral("ff"), textValue(p.zimok))
        .bind(QStringLiteral("gg"), *p.xv).bind(QStringLiteral("hh"), *p.yv)
        .exec();
    tx.commit();
}

void CkEditStore::correctParcel(const CkOpenBundle& open, const CkParcelKey& row, const QString& xcode, int san,
                                int juso1, int juso2, const QString& zimok) {
    checkRights();
    current(open);
    BundleStoreCommon::OpenedBundleTransaction tx(kCkTables, open, goneMessage());
    // The duplicate check uses the new values. Correcting a row to its own address is therefore
    // refused as well.
    if (parcelExists(open.xbun, xcode, san, juso1, juso2, zimok))
        throw VzError(QStringLiteral("이미 추가된 지번입니다! 확인하십시오."));
    SqlQuery q;
    Names names;
    const QString a = names.next(), b = names.next(), c = names.next(), d = names.next(), e = names.next(),
                  f = names.next();
    q.add(QStringLiteral("update c_ckjuso "))
        .add(QStringLiteral(" set xcode = :%1, san = :%2, juso1 = :%3, juso2 = :%4, zimok = :%5 ").arg(a, b, c, d, e))
        .add(QStringLiteral(" where xbun = :%1 ").arg(f))
        .bind(a, textValue(xcode)).bind(b, san ? 1 : 0).bind(c, juso1).bind(d, juso2).bind(e, textValue(zimok))
        .bind(f, open.xbun);
    // The key clauses continue the same Names object after the six names a .. f.
    whereParcel(q, names, row);
    // Correct mode needs exactly one affected row. Any other count is undone and reported, as the
    // header describes.
    BundleStoreCommon::execOneParcel(q, BundleStoreCommon::ParcelCommand::Correct);
    tx.commit();
}

int CkEditStore::moveParcelsToVillage(const CkOpenBundle& open, const QString& xcode) {
    checkRights();
    current(open);
    BundleStoreCommon::OpenedBundleTransaction tx(kCkTables, open, goneMessage());
    const int n = BundleStoreCommon::moveParcelsToVillage(kCkTables, open.xbun, xcode);
    tx.commit();
    return n;
}

void CkEditStore::withdrawParcel(const CkOpenBundle& open, const CkParcelKey& row) {
    checkRights();
    current(open);
    BundleStoreCommon::OpenedBundleTransaction tx(kCkTables, open, goneMessage());
    // The count is taken inside the transaction. With two rows the withdrawal is allowed and
    // leaves one; with one row it is refused.
    if (countParcels(open.xbun) <= 1) throw VzError(lastParcelMessage());
    SqlQuery q;
    Names names;
    const QString a = names.next();
    q.add(QStringLiteral("delete from c_ckjuso ")).add(QStringLiteral(" where xbun = :%1 ").arg(a)).bind(a, open.xbun);
    // The xbun condition comes first and takes name a; the parcel key's names follow it.
    whereParcel(q, names, row);
    BundleStoreCommon::execOneParcel(q, BundleStoreCommon::ParcelCommand::Delete);
    tx.commit();
}

// ---- attachments ------------------------------------------------------------------------------

QString CkEditStore::addAttachment(const CkOpenBundle& open, const QString& sourcePath, int kind,
                                   QString* leftoverMessage) {
    checkRights();
    // A kind counts as valid exactly when CkStore has a text for it.
    if (CkStore::attachmentKindText(kind).isEmpty())
        throw VzError(QStringLiteral("첨부 서류의 종류가 올바르지 않습니다: %1").arg(kind));
    current(open);
    // Sequence 1 belongs to the scan, so attachments start at 2. For example, two existing
    // attachments give sequence 4. The sequence is fixed from the count read before the
    // transaction starts.
    const int sequence = int(base_.attachments(open.xbun).size()) + 2;
    const int member = Login().usercode;
    return BundleStoreCommon::addAttachment(ops_, kCkTables, open, kind, sourcePath, base_.store(),
                                            [this, member, sequence](int) {
                                                return base_.makeStoreFileName(sequence, member,
                                                                               QStringLiteral("jpg"));
                                            },
                                            probe_, goneMessage(), leftoverMessage);
}

void CkEditStore::changeAttachmentKind(const CkOpenBundle& open, int oldKind, const QString& fname, int newKind) {
    checkRights();
    if (CkStore::attachmentKindText(newKind).isEmpty())
        throw VzError(QStringLiteral("첨부 서류의 종류가 올바르지 않습니다: %1").arg(newKind));
    current(open);
    BundleStoreCommon::changeAttachmentKind(kCkTables, open, goneMessage(), oldKind, fname, newKind);
}

QString CkEditStore::withdrawAttachment(const CkOpenBundle& open, int kind, const QString& fname,
                                        QString* leftoverMessage) {
    checkRights();
    checkRestoreFolder();
    const CkBundle b = current(open);
    // The name is checked before a file path is built from it.
    DocumentStore::checkName(fname);
    return BundleStoreCommon::withdrawAttachment(ops_, kCkTables, open, kind, fname, base_.filePath(b.fpath, fname),
                                                 redir_, probe_, goneMessage(), leftoverMessage);
}
