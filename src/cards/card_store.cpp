/*
 * Keeps the land register card pages: a row in c_cardfile, or c_cardfile2 for colour, plus its
 * scan file in a DocumentStore folder under savedir. search and page only read; registerPages,
 * changePage and withdrawPage write and first require the colour collection and manager rights.
 * Each write adds its file moves to a StoreTxn with a name generator, then commits with a callback
 * that runs the SQL against the names the moves stored. Change and withdraw also lock the row as
 * the window showed it (lockRead) and update or delete only while xbun, fpath and fname still
 * match, so a page changed elsewhere raises goneMessage. clock_ supplies timestamps; probe_, when
 * set, is called before each SQL step.
 */
#include "cards/card_store.h"

#include "address/parcel_step.h"
#include "platform/db.h"
#include "platform/document_store.h"
#include "platform/store_txn.h"
#include "platform/vz_error.h"
#include "shell/c8_lib.h"
#include "shell/login_state.h"

#include <QDir>
#include <algorithm>

namespace {

QVariant textValue(const QString& s) {
    // A null QString is bound as an empty string, so text columns never get a null value from it.
    return s.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(s);
}

// Forest pages are gubun 6–9 and 15–18, the same ranges as isForest; kLand is the negation of that
// condition.
const QString kForest = QStringLiteral(" and (((gubun >= 6) and (gubun <= 9)) or ((gubun >= 15) and (gubun <= 18))) ");
const QString kLand = QStringLiteral(" and not (((gubun >= 6) and (gubun <= 9)) or ((gubun >= 15) and (gubun <= 18))) ");

// Only the card columns are read here; the category names are filled by the caller.
CardRow readRow(const SqlQuery& q) {
    CardRow r;
    r.xbun = q.integer(QStringLiteral("xbun"));
    r.xcode = q.str(QStringLiteral("xcode"));
    r.gubun = int(q.integer(QStringLiteral("gubun")));
    r.juso1 = int(q.integer(QStringLiteral("juso1")));
    r.juso2 = int(q.integer(QStringLiteral("juso2")));
    r.juso3 = q.str(QStringLiteral("juso3"));
    r.frck = int(q.integer(QStringLiteral("frck")));
    r.fpath = q.str(QStringLiteral("fpath"));
    r.fname = q.str(QStringLiteral("fname"));
    return r;
}

// Per-row lookups, used where no join supplied the names.
void nameRow(CardRow& r) {
    r.name1 = C8_Lib::GetGubun3Name(r.gubun, 1);
    r.name2 = C8_Lib::GetGubun3Name(r.gubun, 2);
    r.name3 = C8_Lib::GetGubun3Name(r.gubun, 3);
}

} // namespace

// ---- code sets ----------------------------------------------------------------------------------

namespace GubunCodeSets {
const QList<int>& bookPages() {
    static const QList<int> s = {4, 5, 8, 9, 13, 14, 17, 18, 20};
    return s;
}
const QList<int>& cardPagesBw() {
    static const QList<int> s = {1, 2, 3, 6, 7, 10, 11, 12, 15, 16, 19};
    return s;
}
const QList<int>& cardPagesColor() {
    // The colour set is the black-and-white set plus 21 and 22.
    static const QList<int> s = {1, 2, 3, 6, 7, 10, 11, 12, 15, 16, 19, 21, 22};
    return s;
}
bool isForest(int g) { return (g >= 6 && g <= 9) || (g >= 15 && g <= 18); }
QString forestClause() { return kForest; }
QString landClause() { return kLand; }
} // namespace GubunCodeSets

// ---- store ----------------------------------------------------------------------------------------

CardStore::CardStore(CardCollection collection, const QString& savedir, const QString& redir, FileOps& ops)
    : collection_(collection), store_(savedir), redir_(redir), ops_(ops) {
    // An empty clock installs the current-time clock.
    setClock({});
}

QString CardStore::table(CardCollection c) {
    return c == CardCollection::Color ? QStringLiteral("c_cardfile2") : QStringLiteral("c_cardfile");
}

QString CardStore::section(CardCollection c) {
    return c == CardCollection::Color ? QStringLiteral("card2") : QStringLiteral("card");
}

// Separators become backslashes and the path splits at the last one: "00012/03/a.jpg" gives folder
// "00012\03\" and name "a.jpg"; with no separator cut is -1, the folder is empty and the whole
// text is the name.
QString CardStore::filePath(const QString& relativePath) const {
    QString rel = relativePath;
    rel.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const int cut = rel.lastIndexOf(QLatin1Char('\\'));
    return store_.filePath(rel.left(cut + 1), rel.mid(cut + 1));
}

void CardStore::setClock(Clock clock) {
    clock_ = clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); });
}

QString CardStore::rightsMessage() { return QStringLiteral("사용 권한이 없는 기능입니다! 확인하십시오."); }

QString CardStore::goneMessage() {
    return QStringLiteral("선택한 서류가 다른 곳에서 수정되었거나 삭제되었습니다! 다시 검색하십시오.");
}

void CardStore::requireColourManager() const {
    // Black-and-white pages are refused before rights are checked.
    if (collection_ != CardCollection::Color)
        throw VzError(QStringLiteral("흑백 토지대장은 수정할 수 없습니다."));
    if (!Login().canManage()) throw VzError(rightsMessage());
}

// ---- names ----------------------------------------------------------------------------------------

QString CardStore::folderOf(const QString& xcode, int gubun) {
    // Folder of a page: the parcel code padded to 5, then the category padded to 2, each followed
    // by a backslash.
    return C8_Lib::ZeroPad(xcode, 5) + QLatin1Char('\\') + C8_Lib::ZeroPad(QString::number(gubun), 2) + QLatin1Char('\\');
}

QString CardStore::storeBase(const QString& localcode, const QString& xcode, int gubun, int juso1, int juso2, int frck) {
    using C8_Lib::ZeroPad;
    // Stored base name: local code (5), parcel code (5), "01", category (2), main number (4), sub
    // number (4), then "01" for the front or "02" for any other frck.
    return ZeroPad(localcode, 5) + ZeroPad(xcode, 5) + QStringLiteral("01") + ZeroPad(QString::number(gubun), 2)
           + ZeroPad(QString::number(juso1), 4) + ZeroPad(QString::number(juso2), 4)
           + (frck == 0 ? QStringLiteral("01") : QStringLiteral("02"));
}

// The extension is the last four characters, ".tif" for "page.tif".
QString CardStore::extensionOf(const QString& path) { return path.right(4); }

QString CardStore::CardStoreName(const QString& base, const QString& extension, int attempt) {
    // The first attempt is the bare base name; kTwoDigitDraws attempts after it add a two-digit
    // random number.
    if (attempt == 0) return base + extension;
    // The first draws take two digits; a page side registered so often that those draws keep
    // meeting taken names goes on with a wider number, one digit more per draw, so the names
    // never run out. Older two-digit names stay what they are.
    if (attempt <= kTwoDigitDraws)
        return base + C8_Lib::ZeroPad(QString::number(C8_Lib::RandomOfDigits(100, 2)), 2) + extension;
    // Each later draw adds one digit: the first after the two-digit draws uses 3 digits (limit
    // 1000), and the cap at 9 keeps limit at 10^9, inside int.
    const int digits = std::min(9, 2 + attempt - kTwoDigitDraws);
    int limit = 1;
    for (int i = 0; i < digits; ++i) limit *= 10;
    return base + QString::number(C8_Lib::RandomOfDigits(limit, digits)) + extension;
}

QString CardStore::RecoveryName(const QString& extension) const {
    // Restore names are "re_", the clock as yyMMddHHmmss, two random numbers below 100 and the
    // extension; withdrawPage ignores the attempt, so each try simply redraws.
    return QStringLiteral("re_") + clock_().toString(QStringLiteral("yyMMddHHmmss"))
           + QString::number(C8_Lib::RandomPositive(100)) + QString::number(C8_Lib::RandomPositive(100)) + extension;
}

// ---- reading ----------------------------------------------------------------------------------------

QList<CardRow> CardStore::search(const CardSearch& s) const {
    // The category names come in the same statement: level 3, then its level 2 and level 1.
    const QString t = table(collection_);
    SqlQuery q = SqlQuery(Db::database());
    q.add(QStringLiteral("select ") + t + QStringLiteral(".*, c_gubun3.name3 as gname3, c_gubun2.name2 as gname2, c_gubun1.name1 as gname1 "));
    q.add(QStringLiteral(" from ") + t + QStringLiteral(" left join c_gubun3 on c_gubun3.code3 = ") + t + QStringLiteral(".gubun "));
    q.add(QStringLiteral(" left join c_gubun2 on c_gubun2.code2 = c_gubun3.code2 "));
    q.add(QStringLiteral(" left join c_gubun1 on c_gubun1.code1 = c_gubun2.code1 "));
    q.add(QStringLiteral(" where xcode = :aa "));
    // An unset forest value adds no filter; true keeps forest codes, false keeps land codes.
    if (s.forest) q.add(*s.forest ? kForest : kLand);
    q.add(QStringLiteral(" and juso1 = :bb "));
    q.add(QStringLiteral(" and juso2 = :cc "));
    const bool filter = !s.building.isEmpty();
    // The building filter is a prefix match; the pattern escapes with a backslash.
    if (filter) q.add(QStringLiteral(" and juso3 LIKE :dd ESCAPE '\\' "));
    // GubunBuildingSide sorts by category, building, side; otherwise a building filter sorts by
    // building first and no filter sorts by category; xbun settles ties each way.
    if (s.order == CardSearch::Order::GubunBuildingSide)
        q.add(QStringLiteral(" order by gubun, juso3, frck, xbun"));
    else if (filter)
        q.add(QStringLiteral(" order by juso3, frck, xbun"));
    else
        q.add(QStringLiteral(" order by gubun, frck, xbun"));
    q.bind(QStringLiteral("aa"), textValue(s.xcode)).bind(QStringLiteral("bb"), s.juso1).bind(QStringLiteral("cc"), s.juso2);
    if (filter) q.bind(QStringLiteral("dd"), likePrefixPattern(s.building));
    q.exec();
    QList<CardRow> out;
    // A category without its row reads as the lookups' "not found" name.
    auto name = [&q](const char* column) {
        // A left join that found no category row leaves a null name, read as kNoDataOld.
        return q.isNull(QLatin1String(column)) ? C8_Lib::kNoDataOld : q.str(QLatin1String(column));
    };
    while (q.next()) {
        CardRow r = readRow(q);
        r.name1 = name("gname1");
        r.name2 = name("gname2");
        r.name3 = name("gname3");
        out << r;
    }
    return out;
}

std::optional<CardRow> CardStore::page(qint64 xbun) const {
    SqlQuery q = SqlQuery(Db::database());
    q.add(QStringLiteral("select * from ") + table(collection_) + QStringLiteral(" where xbun = :aa"))
        .bind(QStringLiteral("aa"), xbun);
    // A key with no row gives nullopt, which the callers turn into goneMessage.
    if (!q.first()) return std::nullopt;
    CardRow r = readRow(q);
    nameRow(r);
    return r;
}

bool CardStore::redirExists() const {
    return DocumentStore::restoreFolderExists(redir_, ops_);
}

// ---- changes ----------------------------------------------------------------------------------------

QList<qint64> CardStore::registerPages(const QList<CardPage>& pages) {
    requireColourManager();
    // Rights come before the empty-list check, so a clerk without rights never sees the empty-list
    // message.
    if (pages.isEmpty()) throw VzError(QStringLiteral("서류를 추가한 후 등록하십시오!"));
    // One file listed twice (a back page taken automatically that was also added by hand)
    // cannot be moved twice: the clerk is told which rows to look at, nothing is moved.
    for (int i = 0; i < pages.size(); ++i)
        for (int j = 0; j < i; ++j)
            if (QDir::cleanPath(pages[i].source) == QDir::cleanPath(pages[j].source))
                throw VzError(QStringLiteral("추가된 서류 %1번째 줄과 %2번째 줄은 같은 파일입니다! 한 줄을 취소한 후 등록하십시오.")
                                  .arg(j + 1).arg(i + 1));
    // Every page of one registration shares the login's local code, member and one timestamp.
    const QString local = Login().localcode;
    const int member = Login().usercode;
    const QDateTime stamp = clock_();
    StoreTxn txn(ops_, Db::database());
    QList<int> index;
    QStringList folders;
    for (const CardPage& p : pages) {
        const QString fpath = folderOf(p.xcode, p.gubun);
        const QString base = storeBase(local, p.xcode, p.gubun, p.juso1, p.juso2, p.frck);
        const QString ext = extensionOf(p.source);
        folders << fpath;
        // index[i] is the move number of page i, used in the callback to find its stored name.
        index << txn.addMove(p.source, store_, fpath, [base, ext](int attempt) { return CardStoreName(base, ext, attempt); });
    }
    QList<qint64> keys;
    auto probe = [this](const QString& step) { if (probe_) probe_(step); };
    txn.commit([&](QSqlDatabase& db, const QStringList& stored) {
        // keys is emptied at the start, so it holds only the keys inserted by the callback's
        // latest run.
        keys.clear();
        for (int i = 0; i < pages.size(); ++i) {
            const CardPage& p = pages[i];
            probe(QStringLiteral("c_cardfile2 %1").arg(i + 1));
            SqlQuery ins(db);
            // The table is fixed at c_cardfile2; requireColourManager has already refused other
            // collections.
            ins.add(QStringLiteral("insert into c_cardfile2(xcode, gubun, juso1, juso2, juso3, frck, fpath, fname, iuser, idate, itime) "))
                .add(QStringLiteral(" values (:aa, :bb, :cc, :dd, :ee, :ff, :gg, :hh, :ii, :jj, :kk)"))
                .add(QStringLiteral(" RETURNING xbun"))
                .bind(QStringLiteral("aa"), textValue(p.xcode)).bind(QStringLiteral("bb"), p.gubun)
                .bind(QStringLiteral("cc"), p.juso1).bind(QStringLiteral("dd"), p.juso2)
                .bind(QStringLiteral("ee"), textValue(p.juso3)).bind(QStringLiteral("ff"), p.frck == 0 ? 0 : 1)
                .bind(QStringLiteral("gg"), textValue(folders[i])).bind(QStringLiteral("hh"), textValue(stored[index[i]]))
                .bind(QStringLiteral("ii"), member)
                .bind(QStringLiteral("jj"), stamp.toString(QStringLiteral("yyyyMMdd")))
                .bind(QStringLiteral("kk"), stamp.toString(QStringLiteral("HHmm")))
                .exec();
            // Each insert must return a positive xbun, else the callback throws with the database
            // message.
            if (!ins.next() || ins.integer(QStringLiteral("xbun")) <= 0)
                throw VzError(QStringLiteral("데이터 베이스 오류입니다! 당담자와 상의하십시오."));
            keys << ins.integer(QStringLiteral("xbun"));
        }
        probe(QStringLiteral("commit"));
    });
    return keys;
}

StoreTxn::Prepare CardStore::lockRead(const CardRow& row) const {
    // The page as the window showed it, every column it read, locked before any row is written
    // (lockShownRow).
    const ShownRow shown{row.xbun, row.fpath, row.fname,
                         {{QStringLiteral("xcode"), row.xcode}, {QStringLiteral("gubun"), row.gubun},
                          {QStringLiteral("juso1"), row.juso1}, {QStringLiteral("juso2"), row.juso2},
                          {QStringLiteral("juso3"), row.juso3}, {QStringLiteral("frck"), row.frck}}};
    // The lock compares the stored row against every column listed here, with goneMessage when
    // they differ.
    return [shown](QSqlDatabase& db, StoreTxn&) { lockShownRow(db, QStringLiteral("c_cardfile2"), shown, goneMessage()); };
}

CardRow CardStore::changePage(qint64 xbun, const CardPage& v, QString* note) {
    requireColourManager();
    // This overload rereads the row, so it checks against the current values rather than what a
    // window showed earlier.
    const std::optional<CardRow> now = page(xbun);
    if (!now) throw VzError(goneMessage());
    return changePage(*now, v, note);
}

CardRow CardStore::changePage(const CardRow& shown, const CardPage& v, QString* note) {
    requireColourManager();
    const CardRow* old = &shown;
    const qint64 xbun = shown.xbun;
    const QString fpath = folderOf(v.xcode, v.gubun);
    const QString base = storeBase(Login().localcode, v.xcode, v.gubun, v.juso1, v.juso2, v.frck);
    // The stored file keeps its extension; only folder and base name follow the new values.
    const QString ext = extensionOf(old->fname);
    StoreTxn txn(ops_, Db::database(), goneMessage());
    // The file currently stored for the row moves to the folder of the new parcel and category,
    // named like a new registration.
    const int i = txn.addMove(store_.filePath(old->fpath, old->fname), store_, fpath,
                              [base, ext](int attempt) { return CardStoreName(base, ext, attempt); },
                              StoreTxn::StoredSource);
    // now takes the new fpath and fname only inside the callback, after the update touched exactly
    // one row.
    CardRow now = *old;
    const StoreTxn::Result done = txn.commit(lockRead(*old), [&](QSqlDatabase& db, const QStringList& stored) {
        if (probe_) probe_(QStringLiteral("update"));
        SqlQuery u(db);
        u.add(QStringLiteral("update c_cardfile2 set xcode = :aa, gubun = :bb, "))
            .add(QStringLiteral(" juso1 = :cc, juso2 = :dd, juso3 = :ee, frck = :ff, fpath = :gg, fname = :hh "))
            .add(QStringLiteral(" where xbun = :ii and fpath = :jj and fname = :kk"))
            .bind(QStringLiteral("aa"), textValue(v.xcode)).bind(QStringLiteral("bb"), v.gubun)
            .bind(QStringLiteral("cc"), v.juso1).bind(QStringLiteral("dd"), v.juso2)
            .bind(QStringLiteral("ee"), textValue(v.juso3)).bind(QStringLiteral("ff"), v.frck == 0 ? 0 : 1)
            .bind(QStringLiteral("gg"), textValue(fpath)).bind(QStringLiteral("hh"), textValue(stored[i]))
            .bind(QStringLiteral("ii"), xbun)
            .bind(QStringLiteral("jj"), textValue(old->fpath)).bind(QStringLiteral("kk"), textValue(old->fname))
            .exec();
        // The where clause also matches the old fpath and fname, so any other count means the row
        // changed since it was read.
        if (u.rowsAffected() != 1) throw VzError(goneMessage());
        if (probe_) probe_(QStringLiteral("commit"));
        now.fpath = fpath;
        now.fname = stored[i];
    });
    // note receives the transaction's leftover message, which may be empty.
    if (note) *note = done.leftoverMessage();
    now.xcode = v.xcode;
    now.gubun = v.gubun;
    now.juso1 = v.juso1;
    now.juso2 = v.juso2;
    now.juso3 = v.juso3;
    // frck is stored as 0 or 1, matching the value bound in the update.
    now.frck = v.frck == 0 ? 0 : 1;
    nameRow(now);
    return now;
}

QString CardStore::withdrawPage(qint64 xbun, QString* note) {
    requireColourManager();
    const std::optional<CardRow> now = page(xbun);
    if (!now) throw VzError(goneMessage());
    return withdrawPage(*now, note);
}

QString CardStore::withdrawPage(const CardRow& shown, QString* note) {
    requireColourManager();
    // The restore folder is checked before any file moves.
    if (!redirExists())
        throw VzError(QStringLiteral("삭제할 디렉토리가 존재하지 않습니다! 환경설정을 확인하십시오."));
    const CardRow* old = &shown;
    const qint64 xbun = shown.xbun;
    const DocumentStore restore(redir_);
    const QString ext = extensionOf(old->fname);
    StoreTxn txn(ops_, Db::database(), goneMessage());
    // The file goes to the restore folder's root under a recovery name.
    const int i = txn.addMove(store_.filePath(old->fpath, old->fname), restore, QString(),
                              [this, ext](int) { return RecoveryName(ext); }, StoreTxn::StoredSource);
    const StoreTxn::Result done = txn.commit(lockRead(*old), [&](QSqlDatabase& db, const QStringList&) {
        if (probe_) probe_(QStringLiteral("delete"));
        SqlQuery d(db);
        d.add(QStringLiteral("delete from c_cardfile2 "))
            .add(QStringLiteral(" where xbun = :aa and fpath = :bb and fname = :cc"))
            .bind(QStringLiteral("aa"), xbun)
            .bind(QStringLiteral("bb"), textValue(old->fpath)).bind(QStringLiteral("cc"), textValue(old->fname))
            .exec();
        // The delete matches the old fpath and fname too, so a row changed elsewhere is left alone
        // and raises goneMessage.
        if (d.rowsAffected() != 1) throw VzError(goneMessage());
        if (probe_) probe_(QStringLiteral("commit"));
    });
    if (note) *note = done.leftoverMessage();
    // value(i) gives an empty string when the result holds no path for this move.
    return done.paths.value(i);
}
