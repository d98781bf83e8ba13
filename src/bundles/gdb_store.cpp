/*
 * GdbStore keeps GDB bundles: one c_gdbfile row, its c_gdbjuso parcel rows and c_gdbextfile
 * attachment rows, and the files in a year folder under the store root. Writing methods first
 * check manage rights. Changes to an existing bundle check through current() that the row still
 * has the folder and file name the window opened. File work is queued on a StoreTxn, whose commit
 * runs the SQL callback; probe marks each step of it. Files whose name is taken get a random
 * numeric suffix, with leftover messages passed back to the window.
 */
#include "bundles/gdb_store.h"

#include "bundles/bundle_store_common.h"

#include "platform/db.h"
#include "platform/document_store.h"
#include "platform/store_txn.h"
#include "platform/vz_error.h"
#include "shell/c8_lib.h"
#include "shell/login_state.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

using BundleStoreCommon::textValue;

GdbFound readFound(const SqlQuery& q) {
    GdbFound f;
    // Fills a result from the listed columns the search statements select.
    BundleStoreCommon::readListedColumns(q, f);
    return f;
}

void checkKind(int kind) {
    // A kind is valid only as an index into gridKindTexts, so 0 to 4.
    if (GdbStore::gridKindText(kind).isEmpty())
        throw VzError(QStringLiteral("첨부 서류의 종류가 올바르지 않습니다: %1").arg(kind));
}

// The dashed form of a blank date field; registration accepts it as "no date", while changeBundle
// refuses it for the survey date.
const QString kNoDate = QStringLiteral("0000-00-00");

} // namespace

GdbStore::GdbStore(const QString& savedir, const QString& redir, FileOps& ops)
    : BundleStoreBase(savedir, redir, ops, [](int n) { return int(QRandomGenerator::global()->bounded(1, n)); }) {}

// ---- messages -----------------------------------------------------------------------------------

QString GdbStore::rightsMessage() { return BundleStoreCommon::rightsMessage(); }
QString GdbStore::goneMessage() {
    return QStringLiteral("열려 있는 GDB파일이 다른 곳에서 변경되었거나 삭제되었습니다! 다시 검색하십시오.");
}
QString GdbStore::noRestoreMessage() { return DocumentStore::noRestoreFolderMessage(); }
QString GdbStore::lastParcelMessage() {
    return QStringLiteral("한개 이상의 지번은 존재해야 합니다! 묶음삭제를 선택하여 재등록하십시오.");
}
QString GdbStore::duplicateParcelMessage() { return QStringLiteral("이미 추가된 지번입니다! 확인하십시오."); }

void GdbStore::checkRights() const {
    // Every write starts here, before any file or row is touched.
    if (!Login().canManage()) throw VzError(rightsMessage());
}

void GdbStore::checkRestoreFolder() const {
    if (!restoreFolderExists()) throw VzError(noRestoreMessage());
}

GdbBundle GdbStore::current(const GdbOpenBundle& open) const {
    // With no bundle open, the command is refused.
    if (!open.isOpen()) throw VzError(QStringLiteral("수정할 GDB파일을 먼저 선택하십시오!"));
    const std::optional<GdbBundle> b = bundle(open.xbun);
    // A moved or withdrawn bundle has another folder or name, or no row at all, and any of these
    // counts as gone.
    if (!b || b->fpath != open.fpath || b->fname != open.fname) throw VzError(goneMessage());
    return *b;
}

// ---- codes and texts ----------------------------------------------------------------------------

const QStringList& GdbStore::kindListTexts() {
    static const QStringList t = {QStringLiteral("지상경계점등록부(pdf)"), QStringLiteral("DAT파일(dat)"),
                                  QStringLiteral("CIF파일(cif)"), QStringLiteral("CAD 파일(dwg, dxf)"),
                                  QStringLiteral("GDB 파일(gdb)")};
    return t;
}

// Same order and indices as kindListTexts, with different spacing in the CAD and GDB entries: the
// combo shows kindListTexts, the grid shows these, and gridKindCode maps grid text back to the
// shared index.
const QStringList& GdbStore::gridKindTexts() {
    static const QStringList t = {QStringLiteral("지상경계점등록부(pdf)"), QStringLiteral("DAT파일(dat)"),
                                  QStringLiteral("CIF파일(cif)"), QStringLiteral("CAD파일(dwg, dxf)"),
                                  QStringLiteral("GDB파일(gdb)")};
    return t;
}

QString GdbStore::gridKindText(int kind) {
    return kind >= 0 && kind < gridKindTexts().size() ? gridKindTexts().at(kind) : QString();
}

// Text not in the list gives -1.
int GdbStore::gridKindCode(const QString& text) { return int(gridKindTexts().indexOf(text)); }

QString GdbStore::gdbDialogFilter() { return QStringLiteral("All (*.gdb);;GDB File (*.gdb)"); }

QString GdbStore::attachmentDialogFilter() {
    return QStringLiteral("All (*.pdf *.dat *.cif *.dwg *.dxf *.gdb);;지상경계점등록부 (*.pdf);;DAT File (*.dat);;"
                          "CIF File (*.cif);;CAD File (*.dwg *.dxf);;GDB File (*.gdb)");
}

// ---- store names --------------------------------------------------------------------------------

QString GdbStore::storeName(const QString& name, int r, bool mainFile) {
    // The last four characters are taken as the extension. For example "map.gdb" with r 37 becomes
    // "map_37_.gdb" as the main file and "map_37.gdb" as an attachment; a name of four characters
    // or fewer keeps no stem.
    const QString stem = name.size() > 4 ? name.left(name.size() - 4) : QString();
    const QString ext = name.right(4);
    return stem + QLatin1Char('_') + QString::number(r) + (mainFile ? QStringLiteral("_") : QString()) + ext;
}

QString GdbStore::drawName(const QString& name, int attempt, bool mainFile) const {
    // The first attempt keeps the chosen name; each retry draws a new suffix.
    return attempt == 0 ? name : storeName(name, random_(1000), mainFile);
}

QString GdbStore::yearFolder(const QString& surveyDate) const {
    // The folder comes from BundleStoreCommon::yearFolder, which is handed the store clock's date.
    return BundleStoreCommon::yearFolder(surveyDate, [this] { return clock_().date(); });
}

QString GdbStore::dashDateToYmd(const QString& dashed) { return C8_Lib::DashDateToYmd(dashed); }

bool GdbStore::badDate(const QString& dashed) const {
    // The typed mask always has its dashes; anything else in their place is no date.
    if (dashed.size() != 10 || dashed.at(4) != QLatin1Char('-') || dashed.at(7) != QLatin1Char('-')) return true;
    // Dash-shaped text is then checked by C8_Lib::BadDate against today's date from the store
    // clock.
    return C8_Lib::BadDate(dashed, clock_().date());
}

// ---- registration -------------------------------------------------------------------------------

GdbCheck GdbStore::checkRegistration(const GdbRegistration& reg) const {
    // Checks run in this order, and the first failure names its field; blank dates pass here, but
    // a bundle without parcels does not.
    if (reg.gdbPath.trimmed().isEmpty()) return {GdbCheck::File, QStringLiteral("GDB파일을 선택하십시오!")};
    if (reg.surveyDate != kNoDate && badDate(reg.surveyDate))
        return {GdbCheck::SurveyDate, QStringLiteral("측량일자 형식이 잘못 입력되었습니다! 확인하십시오.")};
    if (reg.inspectionDate != kNoDate && badDate(reg.inspectionDate))
        return {GdbCheck::InspectionDate, QStringLiteral("검사일자 형식이 잘못 입력되었습니다! 확인하십시오.")};
    if (reg.parcels.isEmpty())
        return {GdbCheck::MainLot, QStringLiteral("하나 이상의 지번을 추가해야 합니다! 확인하십시오.")};
    return {};
}

GdbRegistered GdbStore::registerBundle(const GdbRegistration& reg) {
    // Rights, form checks and attachment kinds are all checked before any file is queued.
    checkRights();
    const GdbCheck check = checkRegistration(reg);
    if (!check.ok()) throw VzError(check.message);
    for (const GdbAttachmentSource& a : reg.attachments) checkKind(a.kind);

    const int member = Login().usercode;
    const QString fpath = yearFolder(reg.surveyDate);
    // One stamp gives both the insert date and the insert time, so they cannot disagree.
    const QDateTime stamp = clock_();

    StoreTxn txn(ops_, Db::database());
    auto names = [this](const QString& path, bool mainFile) {
        const QString name = QFileInfo(path).fileName();
        return [this, name, mainFile](int attempt) { return drawName(name, attempt, mainFile); };
    };
    // addMove returns an index into the stored names; main and attached keep these indices to find
    // each file's final name inside and after the commit.
    const int main = txn.addMove(reg.gdbPath, store_, fpath, names(reg.gdbPath, true));
    QList<int> attached;
    for (const GdbAttachmentSource& a : reg.attachments)
        attached << txn.addMove(a.path, store_, fpath, names(a.path, false));

    qint64 key = 0;
    const StoreTxn::Result done = txn.commit([&](QSqlDatabase& db, const QStringList& stored) {
        probe(QStringLiteral("c_gdbfile"));
        SqlQuery ins(db);
        // RETURNING gives the new xbun, which the parcel and attachment rows need as their key.
        ins.add(QStringLiteral("INSERT INTO c_gdbfile(edate, ename, sdate, sname, xkind, remark, fpath, fname, iuser, idate, itime) VALUES "))
            .add(QStringLiteral(" (:aa, :bb, :cc, :dd, :ee, :ff, :gg, :hh, :ii, :jj, :kk)"))
            .add(QStringLiteral(" RETURNING xbun"))
            .bind(QStringLiteral("aa"), dashDateToYmd(reg.surveyDate)).bind(QStringLiteral("bb"), textValue(reg.ename))
            .bind(QStringLiteral("cc"), dashDateToYmd(reg.inspectionDate)).bind(QStringLiteral("dd"), textValue(reg.sname))
            .bind(QStringLiteral("ee"), reg.xkind).bind(QStringLiteral("ff"), textValue(reg.remark))
            .bind(QStringLiteral("gg"), fpath).bind(QStringLiteral("hh"), stored[main])
            .bind(QStringLiteral("ii"), member)
            .bind(QStringLiteral("jj"), stamp.toString(QStringLiteral("yyyyMMdd")))
            .bind(QStringLiteral("kk"), stamp.toString(QStringLiteral("HHmm")))
            .exec();
        key = BundleStoreCommon::returnedKey(ins);
        for (int i = 0; i < reg.parcels.size(); ++i) {
            const GdbParcel& p = reg.parcels[i];
            probe(QStringLiteral("c_gdbjuso %1").arg(i + 1));
            BundleStoreCommon::insertParcelRow(db, kGdbTables, key, p.xcode, p.san, p.juso1, p.juso2, p.zimok);
        }
        for (int i = 0; i < reg.attachments.size(); ++i) {
            probe(QStringLiteral("c_gdbextfile %1").arg(i + 1));
            SqlQuery(db)
                .add(QStringLiteral("INSERT INTO c_gdbextfile(xbun, kind, fname) VALUES "))
                .add(QStringLiteral(" (:aa, :bb, :cc)"))
                .bind(QStringLiteral("aa"), key).bind(QStringLiteral("bb"), reg.attachments[i].kind)
                .bind(QStringLiteral("cc"), stored[attached[i]])
                .exec();
        }
        probe(QStringLiteral("commit"));
    });

    GdbRegistered out;
    out.xbun = key;
    out.fpath = fpath;
    // The result reports the final names from the commit, not the chosen ones.
    out.fname = done.names.value(main);
    for (int i : attached) out.attachmentNames << done.names.value(i);
    out.leftoverMessage = done.leftoverMessage();
    return out;
}

// ---- reading ------------------------------------------------------------------------------------

QString GdbStore::searchStatement(const GdbSearch& s, Order order) {
    // Bundles are joined to their parcel rows on xbun and filtered by code, san and both lot
    // numbers.
    QString sql = QStringLiteral(
        "select c_gdbfile.xbun, c_gdbfile.edate, c_gdbfile.ename, c_gdbfile.sdate, c_gdbfile.sname, "
        "c_gdbfile.xkind, c_gdbfile.fpath, c_gdbfile.fname "
        " from c_gdbfile, c_gdbjuso "
        " where c_gdbjuso.xcode = :aa and c_gdbjuso.san = :bb "
        " and c_gdbjuso.juso1 = :cc and c_gdbjuso.juso2 = :dd ");
    if (s.kind) sql += QStringLiteral(" and c_gdbfile.xkind = :ee ");
    // The year is the first four characters of edate, cast to an integer, so :ff and :gg are plain
    // years.
    if (s.years) sql += QStringLiteral(" and CAST(SUBSTR(c_gdbfile.edate, 1, 4) AS INTEGER) between :ff and :gg ");
    // Grouping by every selected column lists a bundle once even when several of its parcel rows
    // match.
    sql += QStringLiteral(
        " and c_gdbfile.xbun = c_gdbjuso.xbun "
        " group by c_gdbfile.xbun, c_gdbfile.edate, c_gdbfile.ename, c_gdbfile.sdate, c_gdbfile.sname, "
        "c_gdbfile.xkind, c_gdbfile.fpath, c_gdbfile.fname ");
    // xbun is the tie-break, so bundles with the same date or year keep a fixed order.
    sql += order == Order::ByYear ? QStringLiteral(" order by SUBSTR(c_gdbfile.edate, 1, 4), c_gdbfile.xbun")
                                  : QStringLiteral(" order by c_gdbfile.edate, c_gdbfile.xbun");
    return sql;
}

QList<GdbFound> GdbStore::search(const GdbSearch& s, Order order) const {
    SqlQuery q;
    q.add(searchStatement(s, order));
    // Binds :aa to :dd, and :ee to :gg only when the kind and year filters were added.
    BundleStoreCommon::bindParcelSearch(q, s);
    q.exec();
    QList<GdbFound> out;
    while (q.next()) out << readFound(q);
    return out;
}

QList<GdbFound> GdbStore::searchSerial(qint64 from, std::optional<qint64> to) const {
    SqlQuery q;
    BundleStoreCommon::selectSerials(q, kGdbTables, from, to);
    q.exec();
    QList<GdbFound> out;
    while (q.next()) out << readFound(q);
    return out;
}

std::optional<GdbBundle> GdbStore::bundle(qint64 xbun) const {
    SqlQuery q;
    q.add(QStringLiteral("select * from c_gdbfile ")).add(QStringLiteral(" where xbun = :aa"))
        .bind(QStringLiteral("aa"), xbun);
    // No row gives std::nullopt, which the window turns into the gone message.
    if (!q.first()) return std::nullopt;
    GdbBundle b;
    BundleStoreCommon::readBundleColumns(q, b);
    return b;
}

QList<GdbParcel> GdbStore::parcels(qint64 xbun) const {
    SqlQuery q;
    q.add(QStringLiteral("select * from c_gdbjuso "))
        .add(QStringLiteral(" where xbun = :aa order by xcode, san, juso1, juso2, zimok"))
        .bind(QStringLiteral("aa"), xbun).exec();
    QList<GdbParcel> out;
    while (q.next()) {
        GdbParcel p;
        p.xcode = q.str(QStringLiteral("xcode"));
        p.san = int(q.integer(QStringLiteral("san")));
        p.juso1 = int(q.integer(QStringLiteral("juso1")));
        p.juso2 = int(q.integer(QStringLiteral("juso2")));
        p.zimok = q.str(QStringLiteral("zimok"));
        out << p;
    }
    return out;
}

QList<GdbStoredAttachment> GdbStore::attachments(qint64 xbun) const {
    SqlQuery q;
    q.add(QStringLiteral("select * from c_gdbextfile ")).add(QStringLiteral(" where xbun = :aa order by kind"))
        .bind(QStringLiteral("aa"), xbun).exec();
    QList<GdbStoredAttachment> out;
    while (q.next())
        out << GdbStoredAttachment{q.integer(QStringLiteral("xbun")), int(q.integer(QStringLiteral("kind"))),
                                   q.str(QStringLiteral("fname"))};
    return out;
}

qint64 GdbStore::countParcels(qint64 xbun) { return BundleStoreCommon::countParcels(kGdbTables, xbun); }

// ---- the bundle ---------------------------------------------------------------------------------

GdbOpenBundle GdbStore::opened(const GdbBundle& b) {
    // Keeps the columns as read, to be compared when a change is written.
    return GdbOpenBundle{b.xbun, b.fpath, b.fname, BundleStoreCommon::bundleColumns(b)};
}

GdbChangeResult GdbStore::changeBundle(const GdbOpenBundle& open, const GdbBundleChange& c) {
    checkRights();
    // The survey date decides the target folder, so a blank or bad one is refused before anything
    // is read.
    if (c.surveyDate == kNoDate || badDate(c.surveyDate))
        throw VzError(QStringLiteral("측량일자 형식이 잘못 입력되었습니다! 확인하십시오."));
    const GdbBundle old = current(open);
    const QString newFolder = yearFolder(c.surveyDate);
    // Files move only when the new survey year gives another folder; otherwise the update touches
    // rows alone.
    const bool move = newFolder != old.fpath;

    GdbChangeResult result;
    result.moved = move;
    result.fpath = move ? newFolder : old.fpath;
    result.fname = old.fname;

    // This transaction reports the gone message on failure.
    StoreTxn txn(ops_, Db::database(), goneMessage());
    auto names = [this](const QString& name) {
        return [this, name](int attempt) { return drawName(name, attempt, false); };
    };
    BundleStoreCommon::BundleMove files(kGdbTables, open.xbun);
    if (move) {
        // On a move, the main file and every attachment are queued from the old folder to the new
        // one, each allowed a suffixed name if taken.
        files.addMain(txn, store_, filePath(old.fpath, old.fname), newFolder, names(old.fname));
        for (const GdbStoredAttachment& a : attachments(open.xbun))
            files.addAttachment(txn, store_, filePath(old.fpath, a.fname), newFolder, a.fname, names(a.fname));
    }

    const StoreTxn::Result done = txn.commit(
        BundleStoreCommon::lockFirst(kGdbTables, open, goneMessage(),
                                     move ? std::optional<QStringList>(files.attachmentNames()) : std::nullopt),
        [&](QSqlDatabase& db, const QStringList& stored) {
        probe(QStringLiteral("c_gdbfile"));
        SqlQuery u(db);
        u.add(QStringLiteral("update c_gdbfile set edate = :aa, ename = :bb, sdate = :cc, sname = :dd, "))
            .add(QStringLiteral(" xkind = :ee, remark = :ff "));
        // The update already uses :aa to :ff, so the helper numbers its own placeholders after
        // those six.
        BundleStoreCommon::Placeholders after(6);
        // Adds the new folder and main name on a move, and a where clause on xbun plus the old
        // folder and name as opened.
        BundleStoreCommon::setPlaceAndFindOpen(u, after, move, newFolder, files.mainName(stored), open.xbun,
                                               old.fpath, old.fname);
        u.bind(QStringLiteral("aa"), dashDateToYmd(c.surveyDate))
            .bind(QStringLiteral("bb"), textValue(c.ename))
            .bind(QStringLiteral("cc"), dashDateToYmd(c.inspectionDate))
            .bind(QStringLiteral("dd"), textValue(c.sname))
            .bind(QStringLiteral("ee"), c.xkind)
            .bind(QStringLiteral("ff"), textValue(c.remark));
        u.exec();
        // Anything but one row means the bundle changed or vanished after it was opened.
        if (u.rowsAffected() != 1) throw VzError(goneMessage());
        files.renameAttachments(db, stored, probe_, goneMessage());
        // The bundle is read back inside the transaction, so result.opened holds the new folder
        // and name for the window's next command.
        if (const std::optional<GdbBundle> now = bundle(open.xbun)) result.opened = opened(*now);
        probe(QStringLiteral("commit"));
    });
    // Names are taken from the finished commit and replace the old name only where a file was
    // actually moved.
    files.takeNames(done, result.fname, result.attachmentNames);
    result.leftoverMessage = done.leftoverMessage();
    return result;
}

GdbWithdrawResult GdbStore::withdrawBundle(const GdbOpenBundle& open) {
    checkRights();
    // Withdrawal moves files into the restore folder, so the folder must exist first.
    checkRestoreFolder();
    const GdbBundle b = current(open);
    const QList<GdbStoredAttachment> attached = attachments(open.xbun);

    // The main file comes first, then the attachments in order, and the count tells the helper how
    // many of the paths are attachments.
    QStringList paths = {filePath(b.fpath, b.fname)};
    for (const GdbStoredAttachment& a : attached) paths << filePath(b.fpath, a.fname);
    const StoreTxn::Result done = BundleStoreCommon::withdrawBundle(ops_, kGdbTables, open, paths, int(attached.size()),
                                                                    redir_, probe_, goneMessage());
    GdbWithdrawResult r;
    r.restored = done.paths;
    r.leftoverMessage = done.leftoverMessage();
    return r;
}

// ---- parcels ------------------------------------------------------------------------------------

bool GdbStore::parcelExists(qint64 xbun, const GdbParcel& p) const {
    return BundleStoreCommon::parcelExists(kGdbTables, xbun, p.xcode, p.san, p.juso1, p.juso2, p.zimok);
}

void GdbStore::addParcel(const GdbOpenBundle& open, const GdbParcel& p) {
    checkRights();
    // Only the check matters here; the transaction then holds the opened bundle.
    current(open);
    BundleStoreCommon::OpenedBundleTransaction tx(kGdbTables, open, goneMessage());
    // The duplicate test runs inside the transaction and compares all five parcel fields, zimok
    // included.
    if (parcelExists(open.xbun, p)) throw VzError(duplicateParcelMessage());
    BundleStoreCommon::insertParcelRow(Db::database(), kGdbTables, open.xbun, p.xcode, p.san, p.juso1, p.juso2,
                                       p.zimok);
    tx.commit();
}

void GdbStore::withdrawParcel(const GdbOpenBundle& open, const GdbParcel& p) {
    checkRights();
    current(open);
    BundleStoreCommon::OpenedBundleTransaction tx(kGdbTables, open, goneMessage());
    // Counted inside the transaction, so the last parcel is never deleted.
    if (countParcels(open.xbun) <= 1) throw VzError(lastParcelMessage());
    SqlQuery q;
    q.add(QStringLiteral("delete from c_gdbjuso "))
        .add(QStringLiteral(" where xbun = :aa and xcode = :bb and san = :cc "))
        .add(QStringLiteral(" and juso1 = :dd and juso2 = :ee and zimok = :ff"))
        .bind(QStringLiteral("aa"), open.xbun).bind(QStringLiteral("bb"), textValue(p.xcode))
        .bind(QStringLiteral("cc"), p.san ? 1 : 0).bind(QStringLiteral("dd"), p.juso1)
        .bind(QStringLiteral("ee"), p.juso2).bind(QStringLiteral("ff"), textValue(p.zimok));
    BundleStoreCommon::execOneParcel(q, BundleStoreCommon::ParcelCommand::Delete);
    tx.commit();
}

// ---- attachments --------------------------------------------------------------------------------

QString GdbStore::addAttachment(const GdbOpenBundle& open, const QString& sourcePath, int kind,
                                QString* leftoverMessage) {
    checkRights();
    // The kind is checked before the file is touched.
    checkKind(kind);
    current(open);
    const QString name = QFileInfo(sourcePath).fileName();
    return BundleStoreCommon::addAttachment(
        ops_, kGdbTables, open, kind, sourcePath, store_,
        [this, name](int attempt) { return drawName(name, attempt, false); }, probe_, goneMessage(), leftoverMessage);
}

void GdbStore::changeAttachmentKind(const GdbOpenBundle& open, int oldKind, const QString& fname, int newKind) {
    checkRights();
    checkKind(newKind);
    current(open);
    // The record is found by old kind and file name, and the new kind was checked above.
    BundleStoreCommon::changeAttachmentKind(kGdbTables, open, goneMessage(), oldKind, fname, newKind);
}

QString GdbStore::withdrawAttachment(const GdbOpenBundle& open, int kind, const QString& fname,
                                     QString* leftoverMessage) {
    checkRights();
    checkRestoreFolder();
    const GdbBundle b = current(open);
    // The name is checked before it is joined to the bundle's folder into a path.
    DocumentStore::checkName(fname);
    return BundleStoreCommon::withdrawAttachment(ops_, kGdbTables, open, kind, fname, filePath(b.fpath, fname),
                                                 redir_, probe_, goneMessage(), leftoverMessage);
}
