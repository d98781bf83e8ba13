/*
 * MzStore keeps area measurement sheets as c_mzfile rows, each with one stored scan file, plus the
 * sheet's parcel rows in c_mzjuso. Registration and year changes move the scan file through a
 * StoreTxn whose commit callback writes the rows, and the stored file name is read back from the
 * commit result. Every reading query starts with kSheetColumns and is mapped by readSheet. Every
 * change first calls checkRights; all but registration then call current() to confirm the opened
 * sheet still has the same key and file before working inside a transaction built from the opened
 * state.
 */
#include "bundles/mz_store.h"

#include "bundles/bundle_store_common.h"

#include "platform/db.h"
#include "platform/document_store.h"
#include "platform/store_txn.h"
#include "platform/vz_error.h"
#include "shell/c8_lib.h"
#include "shell/login_state.h"

#include <QDir>
#include <QRandomGenerator>

namespace {

using BundleStoreCommon::textValue;

// The stored year as a number for range filters; an empty year counts as none.
const QString kYearExpr = QStringLiteral("CAST(NULLIF(TRIM(c_mzfile.xdate), '') AS INTEGER)");

// The correlated subquery gives each sheet row its own parcel count. readSheet reads columns by
// name, so every query it maps must start with this select list.
const QString kSheetColumns = QStringLiteral(
    "select c_mzfile.xbun, c_mzfile.xdate, c_mzfile.xkind, c_mzfile.xscale, c_mzfile.doho, c_mzfile.remark, "
    "c_mzfile.fpath, c_mzfile.fname, "
    " (select count(*) from c_mzjuso cnt where cnt.xbun = c_mzfile.xbun) as parcels ");

// Maps one result row; xkind, xscale and the parcel count are narrowed to int.
MzSheet readSheet(const SqlQuery& q) {
    MzSheet s;
    s.xbun = q.integer(QStringLiteral("xbun"));
    s.xdate = q.str(QStringLiteral("xdate"));
    s.xkind = int(q.integer(QStringLiteral("xkind")));
    s.xscale = int(q.integer(QStringLiteral("xscale")));
    s.doho = q.str(QStringLiteral("doho"));
    s.remark = q.str(QStringLiteral("remark"));
    s.fpath = q.str(QStringLiteral("fpath"));
    s.fname = q.str(QStringLiteral("fname"));
    s.parcels = int(q.integer(QStringLiteral("parcels")));
    return s;
}

// Appends the lines that find one parcel row of a sheet by its six stored values (NULL sub lot
// numbers included). Placeholders continue from `first` ('a' + n).
void whereParcel(SqlQuery& q, char first, const MzParcel& k) {
    // Placeholder names double one letter, so first = 'g' yields gg, hh, ii, jj and kk. Callers
    // choose first so these follow the placeholders they have already bound.
    auto name = [](char c) { return QString(2, QLatin1Char(c)); };
    const QString a = name(first), b = name(char(first + 1)), c = name(char(first + 2)), z = name(char(first + 3)),
                  d = name(char(first + 4));
    // COALESCE lets a stored NULL xcode or zimok match an empty value and a NULL san match 0,
    // because plain equality with NULL never holds.
    q.add(QStringLiteral(" and COALESCE(xcode, '') = :%1 and COALESCE(san, 0) = :%2 and juso1 = :%3 ").arg(a, b, c))
        .add(QStringLiteral(" and COALESCE(zimok, '') = :%1 ").arg(z));
    q.bind(a, textValue(k.xcode)).bind(b, k.san).bind(c, k.juso1).bind(z, textValue(k.zimok));
    // A missing juso2 can only match NULL through IS NULL, because "= NULL" is never true.
    if (k.juso2)
        q.add(QStringLiteral(" and juso2 = :%1 ").arg(d)).bind(d, *k.juso2);
    else
        q.add(QStringLiteral(" and juso2 IS NULL "));
}

} // namespace

// The random draw C8_Lib::RandomPositive passed here is what makeStoreFileName later calls as
// random_.
MzStore::MzStore(const QString& savedir, const QString& redir, FileOps& ops)
    : BundleStoreBase(savedir, redir, ops, [](int n) { return C8_Lib::RandomPositive(n); }) {}

// ---- messages ---------------------------------------------------------------------------------

QString MzStore::rightsMessage() { return BundleStoreCommon::rightsMessage(); }
QString MzStore::goneMessage() {
    return QStringLiteral("열려 있는 면적측정부가 다른 곳에서 변경되었거나 삭제되었습니다! 다시 검색하십시오.");
}
QString MzStore::noRestoreMessage() { return DocumentStore::noRestoreFolderMessage(); }
QString MzStore::lastParcelMessage() {
    return QStringLiteral("한개 이상의 지번은 존재해야 합니다! 복구를 선택하여 다시 입력하십시오.");
}
QString MzStore::duplicateMessage() { return QStringLiteral("이미 추가된 지번입니다! 확인하십시오."); }

// Throws rightsMessage() when the current login cannot manage; this runs before any validation or
// database access.
void MzStore::checkRights() const {
    if (!Login().canManage()) throw VzError(rightsMessage());
}

// Re-reads the sheet by key and compares its file location with what was captured at open. A
// deleted row, or a scan re-filed elsewhere (for example by a year change), throws goneMessage()
// so the caller searches again.
MzSheet MzStore::current(const MzOpenSheet& open) const {
    if (!open.isOpen()) throw VzError(QStringLiteral("수정할 면적측정부를 먼저 선택하십시오!"));
    const std::optional<MzSheet> s = sheet(open.xbun);
    if (!s || s->fpath != open.fpath || s->fname != open.fname) throw VzError(goneMessage());
    return *s;
}

// ---- codes, names and checks ------------------------------------------------------------------

const QStringList& MzStore::scaleTexts() {
    // A scale code is an index into this list, so the only valid codes are 0 to 7, and code 0
    // shows as "0".
    static const QStringList texts = {QStringLiteral("0"),      QStringLiteral("1/500"),  QStringLiteral("1/600"),
                                      QStringLiteral("1/1000"), QStringLiteral("1/1200"), QStringLiteral("1/2400"),
                                      QStringLiteral("1/3000"), QStringLiteral("1/6000")};
    return texts;
}

// Builds a relative folder: xcode "12345" with year "1998" gives "12345\1998\", an empty xcode
// gives "1998\", and a blank year falls back to the clock's current year.
QString MzStore::storeFolder(const QString& xcode, const QString& year) const {
    const QString y = year.trimmed().isEmpty() ? clock_().toString(QStringLiteral("yyyy")) : year.trimmed();
    const QString folder = xcode.isEmpty() ? QString(y + QLatin1Char('\\')) : QString(xcode + QLatin1Char('\\') + y + QLatin1Char('\\'));
    DocumentStore::checkFolder(folder);
    return folder;
}

// The name is the clock as yyMMddHHmmss, '_', the member code, '_', then two random_(100) draws
// joined with no separator, so the length of the random part varies.
QString MzStore::makeStoreFileName(int member) const {
    const QDateTime t = clock_();
    const int r1 = random_(100);
    const int r2 = random_(100);
    return t.toString(QStringLiteral("yyMMddHHmmss")) + QLatin1Char('_') + QString::number(member) + QLatin1Char('_')
           + QString::number(r1) + QString::number(r2) + QStringLiteral(".jpg");
}

// A year is rejected when it is not an integer, is below 1000, or is later than the clock's year.
// For example " 1985 " passes and "19a5" fails.
bool MzStore::badRegistrationYear(const QString& year) const {
    bool ok = false;
    const int y = year.trimmed().toInt(&ok);
    return !ok || y < 1000 || y > clock_().date().year();
}

// ---- registration -----------------------------------------------------------------------------

MzRegistered MzStore::registerSheet(const MzRegistration& reg) {
    checkRights();
    if (reg.scanPath.trimmed().isEmpty()) throw VzError(QStringLiteral("도면을 선택하십시오!"));
    if (badRegistrationYear(reg.year))
        throw VzError(QStringLiteral("도면 연도의 형식이 잘못 입력되었습니다! 확인하십시오."));
    if (reg.xscale < 0 || reg.xscale >= scaleTexts().size())
        throw VzError(QStringLiteral("축척이 올바르지 않습니다: %1").arg(reg.xscale));

    const int member = Login().usercode;
    // Normalising through toInt removes leading zeros, so "01985" is stored as "1985".
    const QString year = QString::number(reg.year.trimmed().toInt());
    // The folder takes the first listed parcel's xcode; with no parcels the folder holds only the
    // year.
    const QString fpath = storeFolder(reg.parcels.isEmpty() ? QString() : reg.parcels.first().xcode, year);

    StoreTxn txn(ops_, Db::database());
    // addMove queues the scan for moving into store_ under fpath with a generated name. The
    // returned index picks that file's stored name, both in the commit callback and in the result.
    const int scan = txn.addMove(reg.scanPath, store_, fpath, [this, member](int) { return makeStoreFileName(member); });
    qint64 key = 0;
    // The callback gets the database and the stored names. probe labels each step before it runs.
    const StoreTxn::Result done = txn.commit([&](QSqlDatabase& db, const QStringList& stored) {
        probe(QStringLiteral("c_mzfile"));
        SqlQuery ins(db);
        ins.add(QStringLiteral("insert into c_mzfile(xdate, xkind, xscale, doho, remark, fpath, fname) "))
            .add(QStringLiteral(" values (:aa, :bb, :cc, :dd, :ee, :ff, :gg) RETURNING xbun"))
            .bind(QStringLiteral("aa"), year).bind(QStringLiteral("bb"), reg.xkind)
            .bind(QStringLiteral("cc"), reg.xscale).bind(QStringLiteral("dd"), textValue(reg.doho))
            .bind(QStringLiteral("ee"), textValue(reg.remark)).bind(QStringLiteral("ff"), fpath)
            .bind(QStringLiteral("gg"), stored[scan])
            .exec();
        // The new sheet key comes from RETURNING xbun and is used for every parcel row.
        key = BundleStoreCommon::returnedKey(ins);
        for (int i = 0; i < reg.parcels.size(); ++i) {
            const MzParcel& p = reg.parcels[i];
            probe(QStringLiteral("c_mzjuso %1").arg(i + 1));
            // A missing sub lot number is written as 0, so parcels added through this path never
            // hold NULL juso2.
            BundleStoreCommon::insertParcelRow(db, kMzTables, key, p.xcode, p.san, p.juso1, p.juso2.value_or(0),
                                               p.zimok);
        }
        probe(QStringLiteral("commit"));
    });
    MzRegistered out;
    out.xbun = key;
    out.fpath = fpath;
    // done.names.value(scan) yields an empty string if no name is recorded at that index.
    out.fname = done.names.value(scan);
    out.leftoverMessage = done.leftoverMessage();
    return out;
}

// ---- reading ----------------------------------------------------------------------------------

namespace {

// The IN subquery keeps each sheet once even when several of its parcel rows match. Unlike
// whereParcel there is no COALESCE here, so stored NULL xcode or san never match.
void addParcelFilter(SqlQuery& q, const MzSearch& s) {
    q.add(QStringLiteral(" where c_mzfile.xbun in (select c_mzjuso.xbun from c_mzjuso "))
        .add(QStringLiteral(" where c_mzjuso.xcode = :aa and c_mzjuso.san = :bb "))
        .add(QStringLiteral(" and c_mzjuso.juso1 = :cc and c_mzjuso.juso2 = :dd) "))
        .bind(QStringLiteral("aa"), textValue(s.xcode)).bind(QStringLiteral("bb"), s.san ? 1 : 0)
        .bind(QStringLiteral("cc"), s.juso1).bind(QStringLiteral("dd"), s.juso2);
    if (s.kind) q.add(QStringLiteral(" and c_mzfile.xkind = :ee ")).bind(QStringLiteral("ee"), *s.kind);
    // The range is inclusive on the integer year. Blank years become NULL and drop out, so with
    // {1990, 1995} a stored " 1995 " is kept and "" is not.
    if (s.years)
        q.add(QStringLiteral(" and ") + kYearExpr + QStringLiteral(" >= :ff and ") + kYearExpr + QStringLiteral(" <= :gg "))
            .bind(QStringLiteral("ff"), s.years->first).bind(QStringLiteral("gg"), s.years->second);
}

QList<MzSheet> readSheets(SqlQuery& q) {
    q.exec();
    QList<MzSheet> out;
    while (q.next()) out << readSheet(q);
    return out;
}

// The sheets carrying the parcel of s, each once, in the order given (fixed program text).
QList<MzSheet> parcelSheets(const MzSearch& s, const QString& order) {
    SqlQuery q;
    q.add(kSheetColumns).add(QStringLiteral(" from c_mzfile "));
    addParcelFilter(q, s);
    q.add(QStringLiteral(" order by ") + order);
    return readSheets(q);
}

} // namespace

QList<MzSheet> MzStore::search(const MzSearch& s) const {
    // xdate is sorted as stored text, and the key breaks ties.
    return parcelSheets(s, QStringLiteral("c_mzfile.xdate, c_mzfile.xbun"));
}

QList<MzSheet> MzStore::searchBySerial(const MzSearch& s) const { return parcelSheets(s, QStringLiteral("c_mzfile.xbun")); }

// The year range always applies here; only the kind is optional.
QList<MzSheet> MzStore::searchByKind(std::optional<int> kind, std::pair<int, int> years) const {
    SqlQuery q;
    q.add(kSheetColumns).add(QStringLiteral(" from c_mzfile "))
        .add(QStringLiteral(" where ") + kYearExpr + QStringLiteral(" >= :aa and ") + kYearExpr + QStringLiteral(" <= :bb "))
        .bind(QStringLiteral("aa"), years.first).bind(QStringLiteral("bb"), years.second);
    if (kind) q.add(QStringLiteral(" and c_mzfile.xkind = :cc ")).bind(QStringLiteral("cc"), *kind);
    q.add(QStringLiteral(" order by c_mzfile.xdate, c_mzfile.xbun"));
    return readSheets(q);
}

std::optional<MzSheet> MzStore::sheet(qint64 xbun) const {
    SqlQuery q;
    q.add(kSheetColumns).add(QStringLiteral(" from c_mzfile ")).add(QStringLiteral(" where c_mzfile.xbun = :aa"))
        .bind(QStringLiteral("aa"), xbun);
    // first() fails when no row has this key, which gives nullopt.
    if (!q.first()) return std::nullopt;
    return readSheet(q);
}

// Parcels come back sorted by address then zimok. The first entry of this order is what
// changeSheet uses to choose the new folder.
QList<MzParcel> MzStore::parcels(qint64 xbun) const {
    SqlQuery q;
    q.add(QStringLiteral("select * from c_mzjuso "))
        .add(QStringLiteral(" where xbun = :aa order by xcode, san, juso1, juso2, zimok"))
        .bind(QStringLiteral("aa"), xbun).exec();
    QList<MzParcel> out;
    while (q.next()) {
        MzParcel p;
        BundleStoreCommon::readParcelAddress(q, p);
        out << p;
    }
    return out;
}

qint64 MzStore::countParcels(qint64 xbun) { return BundleStoreCommon::countParcels(kMzTables, xbun); }

// ---- changes ----------------------------------------------------------------------------------

MzOpenSheet MzStore::opened(const MzSheet& s) {
    // Snapshots the key, file location and five column values of s. This open state is what
    // current(), lockFirst and OpenedBundleTransaction later receive.
    return MzOpenSheet{s.xbun, s.fpath, s.fname,
                       {{QStringLiteral("xdate"), s.xdate}, {QStringLiteral("xkind"), s.xkind},
                        {QStringLiteral("xscale"), s.xscale}, {QStringLiteral("doho"), s.doho},
                        {QStringLiteral("remark"), s.remark}}};
}

MzChangeResult MzStore::changeSheet(const MzOpenSheet& open, const MzSheetChange& c) {
    checkRights();
    // Year and scale are checked before the database is read, so bad input fails without touching
    // stored data.
    if (C8_Lib::BadYear4(c.year))
        throw VzError(QStringLiteral("수정할 연도의 형식이 잘못 입력되었습니다! 확인하십시오."));
    if (c.xscale < 0 || c.xscale >= scaleTexts().size())
        throw VzError(QStringLiteral("축척이 올바르지 않습니다: %1").arg(c.xscale));
    const MzSheet old = current(open);
    // The year is compared as exact text against stored xdate. Only a differing year moves the
    // scan file and rewrites fpath and fname.
    const bool move = c.year != old.xdate;

    MzChangeResult result;
    result.moved = move;
    result.fpath = old.fpath;
    result.fname = old.fname;

    StoreTxn txn(ops_, Db::database(), goneMessage());
    int scan = -1;
    if (move) {
        const QList<MzParcel> ps = parcels(open.xbun);
        // A sheet with no parcels is filed under C8_Lib::kNoZipCode, unlike registration, which
        // uses a year-only folder.
        result.fpath = storeFolder(ps.isEmpty() ? QString(C8_Lib::kNoZipCode) : ps.first().xcode, c.year);
        const int member = Login().usercode;
        // The source is the sheet's current stored file, which is moved into the new folder under
        // a newly generated name.
        scan = txn.addMove(filePath(old.fpath, old.fname), store_, result.fpath,
                           [this, member](int) { return makeStoreFileName(member); }, StoreTxn::StoredSource);
    }
    const StoreTxn::Result done = txn.commit(
        BundleStoreCommon::lockFirst(kMzTables, open, goneMessage()),
        [&](QSqlDatabase& db, const QStringList& stored) {
        probe(QStringLiteral("c_mzfile"));
        SqlQuery u(db);
        // Both updates also match the old fpath and fname, so a sheet re-filed since opening
        // updates no row.
        if (move)
            u.add(QStringLiteral("update c_mzfile set xdate = :aa, xkind = :bb, xscale = :cc, doho = :dd, "))
                .add(QStringLiteral(" remark = :ee, fpath = :ff, fname = :gg "))
                .add(QStringLiteral(" where xbun = :hh and fpath = :ii and fname = :jj"))
                .bind(QStringLiteral("aa"), c.year).bind(QStringLiteral("bb"), c.xkind)
                .bind(QStringLiteral("cc"), c.xscale).bind(QStringLiteral("dd"), textValue(c.doho))
                .bind(QStringLiteral("ee"), textValue(c.remark)).bind(QStringLiteral("ff"), result.fpath)
                .bind(QStringLiteral("gg"), stored[scan]).bind(QStringLiteral("hh"), open.xbun)
                .bind(QStringLiteral("ii"), old.fpath).bind(QStringLiteral("jj"), old.fname);
        else
            u.add(QStringLiteral("update c_mzfile set xkind = :aa, xscale = :bb, doho = :cc, remark = :dd "))
                .add(QStringLiteral(" where xbun = :ee and fpath = :ff and fname = :gg"))
                .bind(QStringLiteral("aa"), c.xkind).bind(QStringLiteral("bb"), c.xscale)
                .bind(QStringLiteral("cc"), textValue(c.doho)).bind(QStringLiteral("dd"), textValue(c.remark))
                .bind(QStringLiteral("ee"), open.xbun).bind(QStringLiteral("ff"), old.fpath)
                .bind(QStringLiteral("gg"), old.fname);
        u.exec();
        // Any count other than exactly one row throws goneMessage() inside the commit callback.
        if (u.rowsAffected() != 1) throw VzError(goneMessage());
        // The row is re-read inside the callback, so result.opened carries the new values and
        // file. If no row is found, result.opened stays default.
        if (const std::optional<MzSheet> now = sheet(open.xbun)) result.opened = opened(*now);
        probe(QStringLiteral("commit"));
    });
    // The new stored name is known only after commit; without a move the old fname stays in the
    // result.
    if (move) result.fname = done.names.value(scan);
    result.leftoverMessage = done.leftoverMessage();
    return result;
}

QString MzStore::withdrawSheet(const MzOpenSheet& open, QString* leftoverMessage) {
    checkRights();
    // The restore folder is checked before the sheet is read or anything is moved.
    if (!restoreFolderExists()) throw VzError(noRestoreMessage());
    const MzSheet s = current(open);
    const StoreTxn::Result done = BundleStoreCommon::withdrawBundle(ops_, kMzTables, open, {filePath(s.fpath, s.fname)},
                                                                    0, redir_, probe_, goneMessage());
    if (leftoverMessage) *leftoverMessage = done.leftoverMessage();
    // Returns the first moved path, or an empty string when done.paths is empty.
    return done.paths.value(0);
}

bool MzStore::parcelExists(qint64 xbun, const MzParcel& p) const {
    // A missing juso2 is checked as 0, the same way it is inserted.
    return BundleStoreCommon::parcelExists(kMzTables, xbun, p.xcode, p.san, p.juso1, p.juso2.value_or(0), p.zimok);
}

void MzStore::addParcel(const MzOpenSheet& open, const MzParcel& p) {
    checkRights();
    // current() runs before the transaction. Its result is unused, so it serves only to reject a
    // stale open sheet early.
    current(open);
    BundleStoreCommon::OpenedBundleTransaction tx(kMzTables, open, goneMessage());
    // The duplicate check runs inside the transaction just before the insert. A throw leaves tx
    // uncommitted.
    if (parcelExists(open.xbun, p)) throw VzError(duplicateMessage());
    BundleStoreCommon::insertParcelRow(Db::database(), kMzTables, open.xbun, p.xcode, p.san, p.juso1,
                                       p.juso2.value_or(0), p.zimok);
    tx.commit();
}

void MzStore::correctParcel(const MzOpenSheet& open, const MzParcel& row, const MzParcel& to) {
    checkRights();
    current(open);
    BundleStoreCommon::OpenedBundleTransaction tx(kMzTables, open, goneMessage());
    // The target is checked against every parcel of the sheet, including the row being corrected.
    // A correction that changes nothing therefore reports duplicateMessage().
    if (parcelExists(open.xbun, to)) throw VzError(duplicateMessage());
    SqlQuery q;
    q.add(QStringLiteral("update c_mzjuso "))
        .add(QStringLiteral(" set xcode = :aa, san = :bb, juso1 = :cc, juso2 = :dd, zimok = :ee "))
        .add(QStringLiteral(" where xbun = :ff "))
        .bind(QStringLiteral("aa"), textValue(to.xcode)).bind(QStringLiteral("bb"), to.san ? 1 : 0)
        .bind(QStringLiteral("cc"), to.juso1).bind(QStringLiteral("dd"), to.juso2.value_or(0))
        .bind(QStringLiteral("ee"), textValue(to.zimok)).bind(QStringLiteral("ff"), open.xbun);
    // 'g' continues after the aa to ff placeholders bound above, giving gg to kk.
    whereParcel(q, 'g', row);
    BundleStoreCommon::execOneParcel(q, BundleStoreCommon::ParcelCommand::Correct);
    tx.commit();
}

int MzStore::moveParcelsToVillage(const MzOpenSheet& open, const QString& xcode) {
    checkRights();
    current(open);
    BundleStoreCommon::OpenedBundleTransaction tx(kMzTables, open, goneMessage());
    // Returns the count reported by the shared helper for re-villaging the sheet's parcels.
    const int n = BundleStoreCommon::moveParcelsToVillage(kMzTables, open.xbun, xcode);
    tx.commit();
    return n;
}

void MzStore::deleteParcel(const MzOpenSheet& open, const MzParcel& row) {
    checkRights();
    current(open);
    BundleStoreCommon::OpenedBundleTransaction tx(kMzTables, open, goneMessage());
    // The count is taken inside the transaction, so a sheet always keeps at least one parcel, and
    // a one-parcel sheet must be withdrawn instead.
    if (countParcels(open.xbun) <= 1) throw VzError(lastParcelMessage());
    SqlQuery q;
    q.add(QStringLiteral("delete from c_mzjuso ")).add(QStringLiteral(" where xbun = :aa "))
        .bind(QStringLiteral("aa"), open.xbun);
    // 'b' continues after aa, giving bb to ff for the six parcel values.
    whereParcel(q, 'b', row);
    BundleStoreCommon::execOneParcel(q, BundleStoreCommon::ParcelCommand::Delete);
    tx.commit();
}
