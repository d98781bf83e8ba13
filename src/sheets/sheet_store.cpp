/*
 * Implements the map-sheet store shared by the three kinds: SheetKindInfo::of supplies the table,
 * the 산 flag and the per-kind options that every statement and check here branches on.
 * Registration, change and withdrawal each validate first, then stage one file operation in a
 * StoreTxn and run their SQL inside its commit callback, so a throw in the callback undoes the
 * file step as well. Change and withdrawal first re-read the opened row (current) and lock it as
 * shown (lockOpened) before writing. Searches build their SQL in searchStatement and map each row
 * through readSheet. The clock and random source can be replaced, and empty ones fall back to
 * defaults.
 */
#include "sheets/sheet_store.h"

#include "platform/db.h"
#include "platform/document_store.h"
#include "platform/store_txn.h"
#include "platform/vz_error.h"
#include "shell/dispatch.h"
#include "shell/login_state.h"

#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// A null QString is turned into an empty, non-null one, so the bound value is always a real
// (possibly empty) text.
QVariant textValue(const QString& s) {
    return s.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(s);
}

// Columns are read by name. The 산 column is only read where the kind's table has one; wd rows
// always get san 0.
MapSheet readSheet(const SqlQuery& q, bool hasSan) {
    MapSheet m;
    m.xbun = q.integer(QStringLiteral("xbun"));
    m.xcode = q.str(QStringLiteral("xcode"));
    m.san = hasSan ? int(q.integer(QStringLiteral("san"))) : 0;
    m.doho = q.str(QStringLiteral("doho"));
    m.xscale = int(q.integer(QStringLiteral("xscale")));
    m.remark = q.str(QStringLiteral("remark"));
    m.fpath = q.str(QStringLiteral("fpath"));
    m.fname = q.str(QStringLiteral("fname"));
    return m;
}

} // namespace

// Three statics built on first use. The six trailing fields are, in order, districtByCode,
// viewSearchBySan, editSearchBySan, editChangesSan, editOrdered and withdrawCaption: zi sets all
// five flags, wd only districtByCode, and pd only editSearchBySan.
const SheetKindInfo& SheetKindInfo::of(SheetKind kind) {
    static const SheetKindInfo zi{SheetKind::Zi, QStringLiteral("zi"), QStringLiteral("c_zifile"), true,
                                  QStringLiteral("지적(임야)도"), QStringLiteral("지적(임야)도"),
                                  true, true, true, true, true, QStringLiteral("복구")};
    static const SheetKindInfo wd{SheetKind::Wd, QStringLiteral("wd"), QStringLiteral("c_wdfile"), false,
                                  QStringLiteral("세부측량원도"), QStringLiteral("세부원도"),
                                  true, false, false, false, false, QStringLiteral("복구")};
    static const SheetKindInfo pd{SheetKind::Pd, QStringLiteral("pd"), QStringLiteral("c_pdfile"), true,
                                  QStringLiteral("지적폐도"), QStringLiteral("폐쇄지적도"),
                                  false, false, true, false, false, QStringLiteral("삭제")};
    switch (kind) {
    case SheetKind::Zi: return zi;
    case SheetKind::Wd: return wd;
    case SheetKind::Pd: return pd;
    }
    // Only reached for a value outside the three enumerators; zi is then the fallback.
    return zi;
}

// Case-sensitive exact match over the three codes: "wd" gives Wd, while "WD" or "" give nullopt.
std::optional<SheetKind> SheetKindInfo::fromCode(const QString& code) {
    for (SheetKind k : {SheetKind::Zi, SheetKind::Wd, SheetKind::Pd})
        if (of(k).code == code) return k;
    return std::nullopt;
}

SheetStore::SheetStore(SheetKind kind, const QString& savedir, const QString& redir, FileOps& ops)
    : info_(&SheetKindInfo::of(kind)), store_(savedir), redir_(redir), ops_(ops) {
    // Passing empty functions installs the defaults below, so a store is usable without any setter
    // call.
    setClock({});
    setRandom({});
}

void SheetStore::setClock(Clock clock) {
    // An empty clock falls back to the current local time.
    clock_ = clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); });
}

void SheetStore::setRandom(Random random) {
    // bounded(1, n) excludes n, so the default random_(100) yields 1..99.
    random_ = random ? std::move(random)
                     : Random([](int n) { return int(QRandomGenerator::global()->bounded(1, n)); });
}

// ---- texts ------------------------------------------------------------------------------------

const QStringList& SheetStore::scaleTexts() {
    // The list index is the scale code stored in xscale; code 0 is the text "0".
    static const QStringList texts = {QStringLiteral("0"),      QStringLiteral("1/500"),  QStringLiteral("1/600"),
                                      QStringLiteral("1/1000"), QStringLiteral("1/1200"), QStringLiteral("1/2400"),
                                      QStringLiteral("1/3000"), QStringLiteral("1/6000")};
    return texts;
}

QString SheetStore::scaleText(int code) {
    // Any code outside 0..7, such as -1 or 8, shows as "0", the same as code 0.
    return code >= 0 && code < scaleTexts().size() ? scaleTexts().at(code) : QStringLiteral("0");
}

// Exact text match only: "1/1000" gives 3, while "1/1000 " or "" give -1.
int SheetStore::scaleCode(const QString& text) { return int(scaleTexts().indexOf(text)); }

QString SheetStore::rightsMessage() { return QStringLiteral("사용 권한이 없는 기능입니다! 확인하십시오."); }

QString SheetStore::goneMessage() {
    return QStringLiteral("선택한 도면이 다른 곳에서 변경되었거나 삭제되었습니다! 다시 검색하십시오.");
}

QString SheetStore::noRestoreMessage() { return DocumentStore::noRestoreFolderMessage(); }

QString SheetStore::rangeMessage() { return QStringLiteral("시작 도호가 범위 도호보다 큽니다! 확인하십시오."); }

// ---- names ------------------------------------------------------------------------------------

QString SheetStore::storeName(const QString& xcode, const QString& doho, int member) const {
    // r1 and r2 are drawn before the head is built, r1 first. For example, zi with xcode "12345",
    // doho "7", r1 5 and r2 42 gives "12345_7_542.jpg"; the numbers are not padded.
    const int r1 = random_(100);
    const int r2 = random_(100);
    const QString head = info_->kind == SheetKind::Wd
                             ? clock_().toString(QStringLiteral("yyMMddHHmmss")) + QLatin1Char('_') + QString::number(member)
                             : xcode + QLatin1Char('_') + doho;
    return head + QLatin1Char('_') + QString::number(r1) + QString::number(r2) + QStringLiteral(".jpg");
}

bool SheetStore::restoreFolderExists() const {
    return DocumentStore::restoreFolderExists(redir_, ops_);
}

void SheetStore::checkRights() const {
    // canManage decides the rights; a failure throws before anything is read or staged.
    if (!Login().canManage()) throw VzError(rightsMessage());
}

void SheetStore::checkFields(const QString& xcode, const QString& doho, int xscale) const {
    // xcode must be exactly five digits and doho one to three digits, so "007" passes but "1234"
    // and "" fail. xscale must be a valid index into scaleTexts, 0..7.
    static const QRegularExpression code(QStringLiteral("^[0-9]{5}$"));
    static const QRegularExpression sheet(QStringLiteral("^[0-9]{1,3}$"));
    if (!code.match(xcode).hasMatch()) throw VzError(QStringLiteral("지역 코드가 올바르지 않습니다: %1").arg(xcode));
    if (!sheet.match(doho).hasMatch()) throw VzError(QStringLiteral("도호가 올바르지 않습니다: %1").arg(doho));
    if (xscale < 0 || xscale >= scaleTexts().size()) throw VzError(QStringLiteral("축척이 올바르지 않습니다: %1").arg(xscale));
}

OpenSheet SheetStore::opened(const MapSheet& m) const {
    // Records the columns as listed so that lockShownRow can compare the stored row with what the
    // window showed.
    OpenSheet open{m.xbun, m.fpath, m.fname,
                   {{QStringLiteral("xcode"), m.xcode}, {QStringLiteral("doho"), m.doho},
                    {QStringLiteral("xscale"), m.xscale}, {QStringLiteral("remark"), m.remark}}};
    // 산 is only part of the comparison where the table has that column.
    if (info_->hasSan) open.columns.append({QStringLiteral("san"), m.san});
    return open;
}

StoreTxn::Prepare SheetStore::lockOpened(const OpenSheet& open) const {
    // The sheet as the window showed it, locked before any row is written (lockShownRow).
    return [this, open](QSqlDatabase& db, StoreTxn&) { lockShownRow(db, info_->table, open, goneMessage()); };
}

MapSheet SheetStore::current(const OpenSheet& open) const {
    // The row is found again by key. A missing row, or one whose folder or name no longer match
    // the opened values, is reported as gone.
    if (!open.isOpen()) throw VzError(QStringLiteral("도면을 먼저 선택하십시오!"));
    const std::optional<MapSheet> m = sheet(open.xbun);
    if (!m || m->fpath != open.fpath || m->fname != open.fname) throw VzError(goneMessage());
    return *m;
}

// ---- commands ---------------------------------------------------------------------------------

MapSheet SheetStore::registerSheet(const SheetRegistration& reg) {
    // Registration is open to every level the main window offers the register window to.
    WindowDispatch::requireOffered(info_->code + QStringLiteral("_insert"));
    // An empty or whitespace-only scan path is rejected before the fields are checked.
    if (reg.scanPath.trimmed().isEmpty()) throw VzError(QStringLiteral("도면을 선택하십시오!"));
    checkFields(reg.xcode, reg.doho, reg.xscale);
    const int member = Login().usercode;
    MapSheet m;
    m.xcode = reg.xcode;
    // 산 is stored as 1 only when the kind has the column and reg.san is nonzero.
    m.san = info_->hasSan && reg.san ? 1 : 0;
    m.doho = reg.doho;
    m.xscale = reg.xscale;
    m.remark = reg.remark;
    m.fpath = folderOf(reg.xcode);

    StoreTxn txn(ops_, Db::database());
    // The name callback ignores its argument and draws a fresh storeName on each call. The
    // returned index selects this file's final name in the stored list.
    const int scan = txn.addMove(reg.scanPath, store_, m.fpath,
                                 [this, m, member](int) { return storeName(m.xcode, m.doho, member); });
    // m is captured by reference, so the fname and xbun set here are what the method returns.
    txn.commit([&](QSqlDatabase& db, const QStringList& stored) {
        m.fname = stored[scan];
        // The probe runs before the insert and again before the commit; a probe that throws undoes
        // both the file and the row.
        probe(info_->table);
        SqlQuery ins(db);
        // Two statements are needed because the wd table has no 산 column, which also shifts the
        // placeholder letters.
        if (info_->hasSan)
            ins.add(QStringLiteral("insert into ") + info_->table
                    + QStringLiteral("(xcode, san, doho, xscale, remark, fpath, fname) values (:aa, :bb, :cc, :dd, :ee, :ff, :gg)"))
                .bind(QStringLiteral("aa"), m.xcode).bind(QStringLiteral("bb"), m.san)
                .bind(QStringLiteral("cc"), m.doho).bind(QStringLiteral("dd"), m.xscale)
                .bind(QStringLiteral("ee"), textValue(m.remark)).bind(QStringLiteral("ff"), m.fpath)
                .bind(QStringLiteral("gg"), m.fname);
        else
            ins.add(QStringLiteral("insert into ") + info_->table
                    + QStringLiteral("(xcode, doho, xscale, remark, fpath, fname) values (:aa, :bb, :cc, :dd, :ee, :ff)"))
                .bind(QStringLiteral("aa"), m.xcode).bind(QStringLiteral("bb"), m.doho)
                .bind(QStringLiteral("cc"), m.xscale).bind(QStringLiteral("dd"), textValue(m.remark))
                .bind(QStringLiteral("ee"), m.fpath).bind(QStringLiteral("ff"), m.fname);
        ins.add(QStringLiteral(" RETURNING xbun")).exec();
        // A missing or non-positive key throws inside the callback, which undoes the move.
        if (!ins.next() || ins.integer(QStringLiteral("xbun")) <= 0)
            throw VzError(QStringLiteral("데이터 베이스 오류입니다! 당담자와 상의하십시오."));
        m.xbun = ins.integer(QStringLiteral("xbun"));
        probe(QStringLiteral("commit"));
    });
    return m;
}

SheetChangeResult SheetStore::changeSheet(const OpenSheet& open, const SheetChange& c) {
    checkRights();
    checkFields(c.xcode, c.doho, c.xscale);
    // Read before the transaction so a vanished sheet fails without staging anything.
    const MapSheet old = current(open);
    // Only a change of village moves the file; a changed sheet number keeps the old file name.
    const bool move = c.xcode != old.xcode;
    // 산 is written only for a kind that edits it and when the caller supplied a value; otherwise
    // the column is left as it is.
    const bool withSan = info_->hasSan && info_->editChangesSan && c.san.has_value();
    const int member = Login().usercode;

    SheetChangeResult result;
    result.moved = move;
    result.fpath = move ? folderOf(c.xcode) : old.fpath;
    result.fname = old.fname;

    StoreTxn txn(ops_, Db::database(), goneMessage());
    int scan = -1;
    // The file is staged only on a move; scan stays -1 and stored is not indexed otherwise.
    if (move)
        scan = txn.addMove(filePath(old.fpath, old.fname), store_, result.fpath,
                           [this, c, member](int) { return storeName(c.xcode, c.doho, member); },
                           StoreTxn::StoredSource);
    const StoreTxn::Result done = txn.commit(lockOpened(open), [&](QSqlDatabase& db, const QStringList& stored) {
        probe(info_->table);
        SqlQuery u(db);
        // The SET list is assembled in pieces, and each optional part keeps its own separator.
        u.add(QStringLiteral("update ") + info_->table + QStringLiteral(" set xcode = :aa, "));
        if (withSan) u.add(QStringLiteral("san = :bb, "));
        u.add(QStringLiteral("doho = :cc, xscale = :dd, remark = :ee"));
        if (move) {
            result.fname = stored[scan];
            u.add(QStringLiteral(", fpath = :ff, fname = :gg "))
                .bind(QStringLiteral("ff"), result.fpath).bind(QStringLiteral("gg"), result.fname);
        }
        // Matching the old folder and name as well as the key makes a concurrently moved row touch
        // zero rows.
        u.add(QStringLiteral(" where xbun = :hh and fpath = :ii and fname = :jj"));
        u.bind(QStringLiteral("aa"), c.xcode);
        if (withSan) u.bind(QStringLiteral("bb"), *c.san ? 1 : 0);
        u.bind(QStringLiteral("cc"), c.doho).bind(QStringLiteral("dd"), c.xscale)
            .bind(QStringLiteral("ee"), textValue(c.remark))
            .bind(QStringLiteral("hh"), open.xbun).bind(QStringLiteral("ii"), old.fpath)
            .bind(QStringLiteral("jj"), old.fname)
            .exec();
        // Anything other than exactly one row throws, undoing the staged move.
        if (u.rowsAffected() != 1) throw VzError(goneMessage());
        // The row is re-read inside the same transaction; if it cannot be read, result.opened
        // stays default.
        if (const std::optional<MapSheet> now = sheet(open.xbun)) result.opened = opened(*now);
        probe(QStringLiteral("commit"));
    });
    result.leftoverMessage = done.leftoverMessage();
    return result;
}

QString SheetStore::withdrawSheet(const OpenSheet& open, QString* leftoverMessage) {
    checkRights();
    // Checked before the row is read; an empty redir never exists.
    if (!restoreFolderExists()) throw VzError(noRestoreMessage());
    const MapSheet m = current(open);
    StoreTxn txn(ops_, Db::database(), goneMessage());
    txn.addWithdraw(filePath(m.fpath, m.fname), redir_);
    const StoreTxn::Result done = txn.commit(lockOpened(open), [&](QSqlDatabase& db, const QStringList&) {
        probe(info_->table);
        SqlQuery d(db);
        d.add(QStringLiteral("delete from ") + info_->table)
            .add(QStringLiteral(" where xbun = :aa and fpath = :bb and fname = :cc"))
            .bind(QStringLiteral("aa"), open.xbun).bind(QStringLiteral("bb"), m.fpath)
            .bind(QStringLiteral("cc"), m.fname)
            .exec();
        // Zero rows means the sheet changed elsewhere; throwing restores the withdrawn file.
        if (d.rowsAffected() != 1) throw VzError(goneMessage());
        probe(QStringLiteral("commit"));
    });
    if (leftoverMessage) *leftoverMessage = done.leftoverMessage();
    // The restore path of the only staged file; value() gives an empty string if there is none.
    return done.paths.value(0);
}

// ---- reading ----------------------------------------------------------------------------------

QString SheetStore::searchStatement(const SheetSearch& s) const {
    QString sql = QStringLiteral("select * from ") + info_->table + QStringLiteral(" where xcode = :aa ");
    // A san filter is ignored for a kind without the column, and searchStatement and search apply
    // the same condition so the placeholders match.
    if (s.san && info_->hasSan) sql += QStringLiteral(" and san = :bb ");
    if (s.range)
        sql += QStringLiteral(" and CAST(doho AS INTEGER) >= :cc and CAST(doho AS INTEGER) <= :dd ");
    // Unordered lists by key. Ordered lists by scale, then numeric sheet number, then remark when
    // requested, and xbun always breaks the remaining ties.
    if (!s.ordered) sql += QStringLiteral(" order by xbun");
    else sql += s.byRemark ? QStringLiteral(" order by xscale, CAST(doho AS INTEGER), remark, xbun")
                           : QStringLiteral(" order by xscale, CAST(doho AS INTEGER), xbun");
    return sql;
}

QList<MapSheet> SheetStore::search(const SheetSearch& s) const {
    SqlQuery q;
    q.add(searchStatement(s)).bind(QStringLiteral("aa"), textValue(s.xcode));
    if (s.san && info_->hasSan) q.bind(QStringLiteral("bb"), *s.san ? 1 : 0);
    if (s.range) q.bind(QStringLiteral("cc"), s.range->first).bind(QStringLiteral("dd"), s.range->second);
    q.exec();
    QList<MapSheet> out;
    while (q.next()) out << readSheet(q, info_->hasSan);
    return out;
}

std::optional<MapSheet> SheetStore::sheet(qint64 xbun) const {
    SqlQuery q;
    q.add(QStringLiteral("select * from ") + info_->table + QStringLiteral(" where xbun = :aa"))
        .bind(QStringLiteral("aa"), xbun);
    // No row with that key gives nullopt rather than an error.
    if (!q.first()) return std::nullopt;
    return readSheet(q, info_->hasSan);
}
