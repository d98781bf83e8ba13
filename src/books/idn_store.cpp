/*
 * Registers, reads, searches and changes movement books, keeping their rows in the database and
 * their page scans in the document store. Commands that touch files fill a StoreTxn with staged
 * copies, moves or withdrawals. They then commit it with a prepare step that usually locks the
 * book row (lockBook) and a write step that receives the final file names. The leftovers of the
 * last such command stay in leftovers_ for leftoverMessage. Every changing command calls
 * requireUser first, and commands given a window's view compare it with the stored rows, throwing
 * pageChangedMessage when they differ.
 */
#include "books/idn_store.h"

#include "platform/db.h"
#include "platform/store_txn.h"
#include "platform/vz_error.h"
#include "shell/dispatch.h"
#include "shell/login_state.h"

#include <QFileInfo>

namespace {

// A null QString is bound as an empty string, so text columns get '' and never NULL; any other
// string passes unchanged.
QVariant text(const QString& s) { return s.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(s); }

// The four tables holding rows per page, keyed by xcode and fcode; shiftPages and deletePageRows
// walk them in this order, so a page's rows in all four keep the same number.
const char* const kPageTables[] = {"c_idnfile", "c_idnbefor", "c_idnafter", "c_idnown"};

// Reads the applicant columns only when withApplicant is set, because only searchByApplicant
// selects them; the other searches would have no such columns.
QList<IdnFound> readFound(SqlQuery& q, bool withApplicant) {
    QList<IdnFound> out;
    while (q.next()) {
        IdnFound f;
        f.xcode = q.integer(QStringLiteral("xcode"));
        f.sdate = q.str(QStringLiteral("sdate"));
        f.kname = q.str(QStringLiteral("kname"));
        f.bname = q.str(QStringLiteral("bname"));
        if (withApplicant) {
            f.oname = q.str(QStringLiteral("oname"));
            f.oreg = q.str(QStringLiteral("oreg"));
        }
        out << f;
    }
    return out;
}

// Shifts the page numbers of the four page tables: +1 for fcode >= p, -1 for fcode > p.
void shiftPages(QSqlDatabase& db, qint64 xcode, int p, bool up) {
    // Example with pages 1..5 and p = 3: up turns 3,4,5 into 4,5,6, freeing number 3 for an
    // insert. Down, after page 3's rows are gone, turns 4,5 into 3,4, closing the gap.
    for (const char* t : kPageTables) {
        SqlQuery q(db);
        q.add(QStringLiteral("update ") + QLatin1String(t)
              + (up ? QStringLiteral(" set fcode = fcode + 1 ") : QStringLiteral(" set fcode = fcode - 1 ")))
            .add(up ? QStringLiteral(" where xcode = :aa and fcode >= :bb") : QStringLiteral(" where xcode = :aa and fcode > :bb"))
            .bind(QStringLiteral("aa"), xcode).bind(QStringLiteral("bb"), p).exec();
    }
}

// With includeFile false the c_idnfile row survives and only the applicant and parcel rows go.
// That suits withdrawPage, which deletes the file row itself with a name check, and changePage,
// which keeps the page.
void deletePageRows(QSqlDatabase& db, qint64 xcode, int fcode, bool includeFile) {
    for (const char* t : kPageTables) {
        if (!includeFile && QLatin1String(t) == QLatin1String("c_idnfile")) continue;
        SqlQuery(db).add(QStringLiteral("delete from ") + QLatin1String(t))
            .add(QStringLiteral(" where xcode = :aa and fcode = :bb"))
            .bind(QStringLiteral("aa"), xcode).bind(QStringLiteral("bb"), fcode).exec();
    }
}

// The after flag picks the table and san is stored as 1 or 0. The values are positional, so each
// table's column order must match aa..ff.
void insertParcels(QSqlDatabase& db, qint64 xcode, int fcode, const QList<IdnParcel>& parcels) {
    for (const IdnParcel& p : parcels) {
        SqlQuery(db).add(p.after ? QStringLiteral("insert into c_idnafter ") : QStringLiteral("insert into c_idnbefor "))
            .add(QStringLiteral(" values (:aa, :bb, :cc, :dd, :ee, :ff)"))
            .bind(QStringLiteral("aa"), xcode).bind(QStringLiteral("bb"), fcode).bind(QStringLiteral("cc"), text(p.zipcode))
            .bind(QStringLiteral("dd"), p.san ? 1 : 0).bind(QStringLiteral("ee"), p.juso1).bind(QStringLiteral("ff"), p.juso2)
            .exec();
    }
}

// Deletes before inserting, so the page is left with exactly one applicant row. The name is
// trimmed, and an oreg of "000000" is stored as an empty string.
void replaceApplicant(QSqlDatabase& db, qint64 xcode, int fcode, const IdnApplicant& a) {
    SqlQuery(db).add(QStringLiteral("delete from c_idnown ")).add(QStringLiteral(" where xcode = :aa and fcode = :bb"))
        .bind(QStringLiteral("aa"), xcode).bind(QStringLiteral("bb"), fcode).exec();
    SqlQuery(db).add(QStringLiteral("insert into c_idnown values(:aa, :bb, :cc, :dd)"))
        .bind(QStringLiteral("aa"), xcode).bind(QStringLiteral("bb"), fcode)
        .bind(QStringLiteral("cc"), text(a.oname.trimmed()))
        .bind(QStringLiteral("dd"), text(a.oreg == QLatin1String("000000") ? QString(QLatin1String("")) : a.oreg))
        .exec();
}

// Follows updates and deletes that name a page by number and name; any count other than one means
// the page was changed or removed meanwhile, and the throw abandons the command's transaction.
void expectOneRow(const SqlQuery& q) {
    if (q.rowsAffected() != 1) throw VzError(IdnStore::pageChangedMessage());
}

// The pages of a book as (number, stored name), in order, read within the caller's transaction.
QList<std::pair<int, QString>> pageNames(const QSqlDatabase& db, qint64 xcode) {
    // lockBook compares this list whole with the one the window read, and insertPage searches it
    // by stored name.
    SqlQuery q(db);
    q.add(QStringLiteral("select fcode, fname from c_idnfile ")).add(QStringLiteral(" where xcode = :aa order by fcode"))
        .bind(QStringLiteral("aa"), xcode).exec();
    QList<std::pair<int, QString>> now;
    while (q.next()) now.append({int(q.integer(QStringLiteral("fcode"))), q.str(QStringLiteral("fname"))});
    return now;
}

// Within a command's transaction, before it writes a row: the book row, locked until the
// transaction ends (Db::lockRow), with the columns it was read with (when given), and its pages
// as they were read (when given: number and stored name, in order). Every command that changes a
// book or its pages takes this lock first, so none of them runs between another's reading and
// writing. Throws when the book is gone or changed.
StoreTxn::Prepare lockBook(qint64 xcode, const IdnBook* asRead = nullptr, const QList<IdnPage>* pages = nullptr) {
    // The window's pages reduced to number and name so they compare directly with pageNames.
    QList<std::pair<int, QString>> read;
    if (pages)
        for (const IdnPage& p : *pages) read.append({p.fcode, p.fname});
    // A given empty list is still checked and must match a book that has no pages; only a null
    // pointer skips the comparison.
    const bool checkPages = pages != nullptr;
    // With no asRead, no column values are passed to Db::lockRow.
    Db::ColumnValues columns;
    if (asRead)
        columns = {{QStringLiteral("sdate"), asRead->sdate}, {QStringLiteral("kname"), asRead->kname},
                   {QStringLiteral("bname"), asRead->bname}};
    // The lambda captures copies, so it outlives the caller's locals. It runs as the commit's
    // prepare step: lock first, then compare, so the pages are read while the book row is held.
    return [xcode, columns, read, checkPages](QSqlDatabase& db, StoreTxn&) {
        Db::lockRow(db, QStringLiteral("c_idnbook"), {{QStringLiteral("xcode"), xcode}}, columns,
                    IdnStore::pageChangedMessage());
        if (checkPages && pageNames(db, xcode) != read) throw VzError(IdnStore::pageChangedMessage());
    };
}

} // namespace

// Passing empty functions installs the defaults, so clock_ and random_ are never empty.
IdnStore::IdnStore(const QString& savedir, FileOps& ops) : store_(savedir), ops_(ops) {
    setClock({});
    setRandom({});
}

// An empty clock falls back to the current time; a caller can pass a fixed clock to get repeatable
// names and dates.
void IdnStore::setClock(BookCommon::Clock clock) {
    clock_ = clock ? std::move(clock) : BookCommon::Clock([] { return QDateTime::currentDateTime(); });
}

void IdnStore::setRandom(BookCommon::Random random) {
    random_ = random ? std::move(random) : BookCommon::Random(BookCommon::defaultRandom);
}

// Relative folder with backslashes and a trailing backslash on any platform; example: xcode 57
// gives <sdate>\57\.
QString IdnStore::bookFolder(const QString& sdate, qint64 xcode) {
    return sdate + QLatin1Char('\\') + QString::number(xcode) + QLatin1Char('\\');
}

// attempt comes from the StoreTxn name callback and is passed on unchanged; random_ also shapes
// the name.
QString IdnStore::registeredPageName(qint64 xcode, int page, const QString& sourceName, int attempt) const {
    return BookCommon::registeredPageName(QString::number(xcode), page, 4, sourceName, attempt, random_);
}

// Uses the current clock_ value and random_, so two adds of the same page number get different
// names.
QString IdnStore::addedPageName(qint64 xcode, int page) const {
    return BookCommon::addedPageName(QString::number(xcode), page, clock_(), random_);
}

QString IdnStore::makeRegcode() const { return BookCommon::makeRegcode(clock_(), random_); }

// True only for these two exact kind names.
bool IdnStore::isApplicationKind(const QString& kindName) {
    return kindName == QStringLiteral("신청서") || kindName == QStringLiteral("토지이동지조서");
}

// Ends with a label left open for a code; callers that know the book append its number.
QString IdnStore::noBookMessage() {
    return QStringLiteral("데이터베이스 중복 등록/검색 오류입니다! 담당자와 상의하십오\r\n오류코드 : ");
}

QString IdnStore::pageChangedMessage() {
    return QStringLiteral("선택한 서류가 변경되었거나 존재하지 않습니다! 대장을 다시 검색하십시오.");
}

// Builds a Result only to reuse its formatting. leftovers_ holds the last insertPage,
// withdrawPage, withdrawBook or changeBook leftovers; registerBook returns its own message
// instead.
QString IdnStore::leftoverMessage() const {
    StoreTxn::Result r;
    r.leftovers = leftovers_;
    return r.leftoverMessage();
}

void IdnStore::requireUser() const {
    // The register and edit windows are offered to levels 0 and 1 only; level 2 changes nothing.
    if (!Login().canManage()) throw VzError(WindowDispatch::noRightsMessage());
}

// ---- registration ---------------------------------------------------------------------------------

QString IdnStore::checkRegistration(const IdnRegistration& reg) {
    // Checks run in order, so an empty page list is reported before missing fields; a year of
    // "0000" counts as not entered.
    if (reg.pages.isEmpty()) return QStringLiteral("서류를 추가한 후 등록하십시오!");
    if (reg.sdate == QLatin1String("0000") || reg.sdate.trimmed().isEmpty() || reg.bname.trimmed().isEmpty())
        return QStringLiteral("필수 정보를 입력한 후 등록하십시오!");
    return QString();
}

// Returns the new book number, its folder, the stored page names in page order and the leftover
// message. Throws before any copy on a bad year or an unregistrable file.
IdnRegistered IdnStore::registerBook(const IdnRegistration& reg) {
    requireUser();
    const QString bad = checkRegistration(reg);
    if (!bad.isEmpty()) throw VzError(bad);
    bool yearOk = false;
    // The year must parse as an integer and have exactly four characters: "12a4" fails the parse,
    // "123" fails the size.
    reg.sdate.toInt(&yearOk);
    if (!yearOk || reg.sdate.size() != 4) throw VzError(QStringLiteral("잘못된 연도 형식입니다! 확인하십시오."));
    // Every file name is checked before anything is staged, so one bad file rejects the whole
    // registration.
    for (const QString& p : reg.pages)
        if (!BookCommon::isPageImageFile(QFileInfo(p).fileName()))
            throw VzError(QStringLiteral("등록할 수 없는 파일입니다: %1").arg(p));

    // Read once so idate and itime describe the same moment.
    const QDateTime now = clock_();
    // The page scans are copied first, under staging names in the store, without any lock; then
    // one short transaction writes the book row (its number names the folder), gives the copies
    // their folder and names, and writes the page rows. A failure anywhere, or a command killed
    // anywhere, leaves no book without pages.
    qint64 xcode = 0;
    QString fpath;
    StoreTxn txn(ops_, Db::database());
    // Staging order is reg.pages order; settle(i) and the page number i + 1 below rely on it.
    for (const QString& page : reg.pages) txn.addStaged(page, store_);
    // The first step runs in the transaction before the copies get their final names; the second
    // receives those names in staging order.
    const StoreTxn::Result done = txn.commit(
        [&](QSqlDatabase& db, StoreTxn& files) {
            SqlQuery ins(db);
            ins.add(QStringLiteral("insert into c_idnbook(sdate, kname, bname, regcode, iuser, idate, itime) values (:aa, :bb, :cc, :dd, :ee, :ff, :gg)"))
                .add(QStringLiteral(" RETURNING xcode"))
                .bind(QStringLiteral("aa"), text(reg.sdate)).bind(QStringLiteral("bb"), text(reg.kname.trimmed()))
                .bind(QStringLiteral("cc"), text(reg.bname.trimmed())).bind(QStringLiteral("dd"), makeRegcode())
                .bind(QStringLiteral("ee"), Login().usercode)
                .bind(QStringLiteral("ff"), now.toString(QStringLiteral("yyyyMMdd")))
                .bind(QStringLiteral("gg"), now.toString(QStringLiteral("HHmm")))
                .exec();
            // A missing or non-positive number aborts before any folder is named.
            if (!ins.next() || ins.integer(QStringLiteral("xcode")) <= 0) throw VzError(noBookMessage());
            xcode = ins.integer(QStringLiteral("xcode"));
            // Releases the insert's result so the following statements can run on the same
            // connection.
            ins.raw().finish();
            // The folder needs the new xcode, which is why the book row is written before the
            // files are settled.
            fpath = bookFolder(reg.sdate, xcode);
            for (int i = 0; i < reg.pages.size(); ++i) {
                const QString name = QFileInfo(reg.pages[i]).fileName();
                // Page numbers start at 1, and the source file's name is passed in to build the
                // stored name.
                files.settle(i, fpath, [this, xcode, i, name](int attempt) {
                    return registeredPageName(xcode, i + 1, name, attempt);
                });
            }
        },
        [&](QSqlDatabase& db, const QStringList& names) {
            // Each page starts with xkind 0 and gkind 0: the state enterPage's update requires and
            // waitingBookCodes lists.
            for (int i = 0; i < names.size(); ++i)
                SqlQuery(db).add(QStringLiteral("insert into c_idnfile values (:aa, :bb, :cc, :dd, :ee, :ff)"))
                    .bind(QStringLiteral("aa"), xcode).bind(QStringLiteral("bb"), i + 1)
                    .bind(QStringLiteral("cc"), 0).bind(QStringLiteral("dd"), 0)
                    .bind(QStringLiteral("ee"), fpath).bind(QStringLiteral("ff"), names[i]).exec();
        });
    IdnRegistered r;
    r.xcode = xcode;
    r.fpath = fpath;
    r.names = done.names;
    r.leftoverMessage = done.leftoverMessage();
    return r;
}

// ---- reading --------------------------------------------------------------------------------------

std::optional<IdnBook> IdnStore::book(qint64 xcode) const {
    // nullopt when the row is missing; the shared columns come from readBookRow, sdate is read
    // here.
    SqlQuery q;
    q.add(QStringLiteral("select * from c_idnbook ")).add(QStringLiteral(" where xcode = :aa")).bind(QStringLiteral("aa"), xcode);
    if (!q.first()) return std::nullopt;
    IdnBook b;
    BookCommon::readBookRow(q, b);
    b.sdate = q.str(QStringLiteral("sdate"));
    return b;
}

// Pages in fcode order; an unknown book gives an empty list.
QList<IdnPage> IdnStore::pages(qint64 xcode) const {
    SqlQuery q;
    q.add(QStringLiteral("select * from c_idnfile ")).add(QStringLiteral(" where xcode = :aa "))
        .add(QStringLiteral(" order by fcode")).bind(QStringLiteral("aa"), xcode).exec();
    QList<IdnPage> out;
    while (q.next()) {
        IdnPage p;
        p.xcode = q.integer(QStringLiteral("xcode"));
        p.fcode = int(q.integer(QStringLiteral("fcode")));
        p.xkind = int(q.integer(QStringLiteral("xkind")));
        p.gkind = int(q.integer(QStringLiteral("gkind")));
        p.fpath = q.str(QStringLiteral("fpath"));
        p.fname = q.str(QStringLiteral("fname"));
        out << p;
    }
    return out;
}

// Books with at least one page whose xkind is 0. userpower 0 sees every book, any other level only
// books whose iuser is usercode. The group by lists a book with several such pages once.
QList<qint64> IdnStore::waitingBookCodes(int userpower, int usercode) {
    SqlQuery q;
    q.add(QStringLiteral("select c_idnfile.xcode from c_idnfile, c_idnbook "))
        .add(QStringLiteral(" where c_idnfile.xkind = :aa "))
        .add(QStringLiteral(" and c_idnbook.xcode = c_idnfile.xcode "));
    if (userpower != 0) q.add(QStringLiteral(" and c_idnbook.iuser = :bb "));
    q.add(QStringLiteral(" group by c_idnfile.xcode order by c_idnfile.xcode")).bind(QStringLiteral("aa"), 0);
    if (userpower != 0) q.bind(QStringLiteral("bb"), usercode);
    q.exec();
    QList<qint64> out;
    while (q.next()) out << q.integer(QStringLiteral("xcode"));
    return out;
}

// Exact match on the year.
QList<IdnFound> IdnStore::searchByYear(const QString& sdate) {
    SqlQuery q;
    q.add(QStringLiteral("select * from c_idnbook ")).add(QStringLiteral(" where sdate = :aa")).add(QStringLiteral(" order by xcode"))
        .bind(QStringLiteral("aa"), text(sdate)).exec();
    return readFound(q, false);
}

// Contains match on the trimmed kname, with backslash declared as the LIKE escape character for
// the pattern from likeContainsPattern.
QList<IdnFound> IdnStore::searchByKname(const QString& s) {
    SqlQuery q;
    q.add(QStringLiteral("select * from c_idnbook ")).add(QStringLiteral(" where kname LIKE :aa ESCAPE '\\'"))
        .add(QStringLiteral(" order by xcode")).bind(QStringLiteral("aa"), BookCommon::likeContainsPattern(s.trimmed())).exec();
    return readFound(q, false);
}

// Same as searchByKname, on bname.
QList<IdnFound> IdnStore::searchByTitle(const QString& s) {
    SqlQuery q;
    q.add(QStringLiteral("select * from c_idnbook ")).add(QStringLiteral(" where bname LIKE :aa ESCAPE '\\'"))
        .add(QStringLiteral(" order by xcode")).bind(QStringLiteral("aa"), BookCommon::likeContainsPattern(s.trimmed())).exec();
    return readFound(q, false);
}

// Zero or one row, since xcode picks a single book.
QList<IdnFound> IdnStore::searchByCode(qint64 xcode) {
    SqlQuery q;
    q.add(QStringLiteral("select * from c_idnbook ")).add(QStringLiteral(" where xcode = :aa")).bind(QStringLiteral("aa"), xcode).exec();
    return readFound(q, false);
}

// Books with a page naming this parcel before (after false) or after the movement. Any nonzero san
// is bound as 1. The group by lists each book once, however many parcel rows match.
QList<IdnFound> IdnStore::searchByParcel(bool after, const QString& zipcode, int san, int juso1, int juso2) {
    const QString t = after ? QStringLiteral("c_idnafter") : QStringLiteral("c_idnbefor");
    SqlQuery q;
    q.add(QStringLiteral("select c_idnbook.xcode, c_idnbook.sdate, c_idnbook.kname, c_idnbook.bname "))
        .add(QStringLiteral(" from c_idnbook, ") + t + QLatin1Char(' '))
        .add(QStringLiteral(" where c_idnbook.xcode = ") + t + QStringLiteral(".xcode and "))
        .add(QLatin1Char(' ') + t + QStringLiteral(".zipcode = :aa and ") + t + QStringLiteral(".san = :bb and "))
        .add(QLatin1Char(' ') + t + QStringLiteral(".juso1 = :cc and ") + t + QStringLiteral(".juso2 = :dd "))
        .add(QStringLiteral(" group by c_idnbook.xcode, c_idnbook.sdate, c_idnbook.kname, c_idnbook.bname "))
        .add(QStringLiteral(" order by c_idnbook.xcode"))
        .bind(QStringLiteral("aa"), text(zipcode)).bind(QStringLiteral("bb"), san ? 1 : 0)
        .bind(QStringLiteral("cc"), juso1).bind(QStringLiteral("dd"), juso2).exec();
    return readFound(q, false);
}

// Name is a contains match, Number an exact oreg match, and any other mode requires both. One row
// per applicant name, number and book.
QList<IdnFound> IdnStore::searchByApplicant(IdnApplicantMode mode, const QString& name, const QString& reg) {
    SqlQuery q;
    q.add(QStringLiteral("select c_idnown.oname, c_idnown.oreg, c_idnbook.xcode, c_idnbook.sdate, c_idnbook.kname, c_idnbook.bname "))
        .add(QStringLiteral(" from c_idnbook, c_idnown "))
        .add(QStringLiteral(" where c_idnbook.xcode = c_idnown.xcode and "));
    if (mode == IdnApplicantMode::Name) q.add(QStringLiteral(" c_idnown.oname like :aa ESCAPE '\\' "));
    else if (mode == IdnApplicantMode::Number) q.add(QStringLiteral(" c_idnown.oreg = :aa "));
    else q.add(QStringLiteral(" c_idnown.oname like :aa ESCAPE '\\' and c_idnown.oreg = :bb "));
    q.add(QStringLiteral(" group by c_idnown.oname, c_idnown.oreg, c_idnbook.xcode, c_idnbook.sdate, c_idnbook.kname, c_idnbook.bname "))
        .add(QStringLiteral(" order by c_idnown.oname, c_idnown.oreg, c_idnbook.xcode"));
    // :aa is the reg in Number mode and the name pattern otherwise; :bb exists only in the
    // combined clause.
    if (mode == IdnApplicantMode::Number) q.bind(QStringLiteral("aa"), text(reg));
    else q.bind(QStringLiteral("aa"), BookCommon::likeContainsPattern(name.trimmed()));
    if (mode == IdnApplicantMode::Both) q.bind(QStringLiteral("bb"), text(reg));
    q.exec();
    return readFound(q, true);
}

// Page numbers in one book naming the parcel; with no grouping, a page holding the parcel in two
// rows appears twice.
QList<int> IdnStore::pagesWithParcel(qint64 xcode, bool after, const QString& zipcode, int san, int juso1, int juso2) {
    SqlQuery q;
    q.add(after ? QStringLiteral("select * from c_idnafter ") : QStringLiteral("select * from c_idnbefor "))
        .add(QStringLiteral(" where xcode = :aa and zipcode = :bb and "))
        .add(QStringLiteral(" san = :cc and juso1 = :dd and juso2 = :ee ")).add(QStringLiteral(" order by fcode"))
        .bind(QStringLiteral("aa"), xcode).bind(QStringLiteral("bb"), text(zipcode)).bind(QStringLiteral("cc"), san ? 1 : 0)
        .bind(QStringLiteral("dd"), juso1).bind(QStringLiteral("ee"), juso2).exec();
    QList<int> out;
    while (q.next()) out << int(q.integer(QStringLiteral("fcode")));
    return out;
}

QList<IdnParcelPage> IdnStore::parcelPages(bool after, const QString& zipcode, int san, int juso1, int juso2) {
    const QString t = after ? QStringLiteral("c_idnafter") : QStringLiteral("c_idnbefor");
    SqlQuery q;
    // Each row joins a parcel row to its book and page file. Ordering by xcode then fcode puts one
    // page's rows next to each other, which the skip below relies on.
    q.add(QStringLiteral("select ") + t + QStringLiteral(".xcode, ") + t + QStringLiteral(".fcode, c_idnbook.sdate, c_idnbook.bname, c_idnfile.fpath, c_idnfile.fname "))
        .add(QStringLiteral(" from ") + t + QStringLiteral(", c_idnbook, c_idnfile "))
        .add(QStringLiteral(" where ") + t + QStringLiteral(".zipcode = :aa and ") + t + QStringLiteral(".san = :bb "))
        .add(QStringLiteral(" and ") + t + QStringLiteral(".juso1 = :cc and ") + t + QStringLiteral(".juso2 = :dd "))
        .add(QStringLiteral(" and c_idnbook.xcode = ") + t + QStringLiteral(".xcode "))
        .add(QStringLiteral(" and c_idnfile.xcode = ") + t + QStringLiteral(".xcode and c_idnfile.fcode = ") + t + QStringLiteral(".fcode "))
        .add(QStringLiteral(" order by ") + t + QStringLiteral(".xcode, ") + t + QStringLiteral(".fcode"))
        .bind(QStringLiteral("aa"), text(zipcode)).bind(QStringLiteral("bb"), san ? 1 : 0)
        .bind(QStringLiteral("cc"), juso1).bind(QStringLiteral("dd"), juso2).exec();
    QList<IdnParcelPage> out;
    while (q.next()) {
        IdnParcelPage p;
        p.xcode = q.integer(QStringLiteral("xcode"));
        p.fcode = int(q.integer(QStringLiteral("fcode")));
        // A page named by several parcel rows (or stored twice) is listed once.
        if (!out.isEmpty() && out.last().xcode == p.xcode && out.last().fcode == p.fcode) continue;
        p.sdate = q.str(QStringLiteral("sdate"));
        p.bname = q.str(QStringLiteral("bname"));
        p.fpath = q.str(QStringLiteral("fpath"));
        p.fname = q.str(QStringLiteral("fname"));
        out << p;
    }
    return out;
}

// Exact match on name and reg, unlike the contains match of searchByApplicant.
QList<int> IdnStore::pagesWithApplicant(qint64 xcode, const QString& name, const QString& reg) {
    SqlQuery q;
    q.add(QStringLiteral("select * from c_idnown ")).add(QStringLiteral(" where xcode = :aa and oname = :bb and oreg = :cc "))
        .add(QStringLiteral(" order by fcode"))
        .bind(QStringLiteral("aa"), xcode).bind(QStringLiteral("bb"), text(name)).bind(QStringLiteral("cc"), text(reg)).exec();
    QList<int> out;
    while (q.next()) out << int(q.integer(QStringLiteral("fcode")));
    return out;
}

// The first row the query returns, or nullopt when the page has no applicant row.
std::optional<IdnApplicant> IdnStore::applicant(qint64 xcode, int fcode) {
    SqlQuery q;
    q.add(QStringLiteral("select * from c_idnown ")).add(QStringLiteral(" where xcode = :aa and fcode = :bb"))
        .bind(QStringLiteral("aa"), xcode).bind(QStringLiteral("bb"), fcode);
    if (!q.first()) return std::nullopt;
    return IdnApplicant{q.str(QStringLiteral("oname")), q.str(QStringLiteral("oreg"))};
}

// Before parcels come first, then after, each tagged with its table, so the list can go back
// through insertParcels unchanged.
QList<IdnParcel> IdnStore::parcels(qint64 xcode, int fcode) {
    QList<IdnParcel> out;
    for (bool after : {false, true}) {
        SqlQuery q;
        q.add(after ? QStringLiteral("select * from c_idnafter ") : QStringLiteral("select * from c_idnbefor "))
            .add(QStringLiteral(" where xcode = :aa and fcode = :bb"))
            .bind(QStringLiteral("aa"), xcode).bind(QStringLiteral("bb"), fcode).exec();
        while (q.next()) {
            IdnParcel p;
            p.zipcode = q.str(QStringLiteral("zipcode"));
            p.san = q.integer(QStringLiteral("san")) ? 1 : 0;
            p.juso1 = int(q.integer(QStringLiteral("juso1")));
            p.juso2 = int(q.integer(QStringLiteral("juso2")));
            p.after = after;
            out << p;
        }
    }
    return out;
}

// The reg of the first row with exactly this trimmed name; a null QString when the name is
// unknown.
QString IdnStore::knownApplicantReg(const QString& name) {
    SqlQuery q;
    q.add(QStringLiteral("select * from c_idnown ")).add(QStringLiteral(" where oname = :aa")).bind(QStringLiteral("aa"), text(name.trimmed()));
    return q.first() ? q.str(QStringLiteral("oreg")) : QString();
}

// ---- changes --------------------------------------------------------------------------------------

int IdnStore::insertPosition(int requested, int selectedPage, int lastPage) {
    // Example with lastPage 5: requested 0 and selected 3 give 3; requested 0 with nothing
    // selected gives 6; requested 2 gives 2; requested 9 gives 6.
    if (requested <= 0) return selectedPage > 0 ? selectedPage : lastPage + 1;
    return requested <= lastPage ? requested : lastPage + 1;
}

// nullopt only when the book row is missing; the pages are read after it.
std::optional<IdnBookView> IdnStore::view(qint64 xcode) const {
    const auto b = book(xcode);
    if (!b) return std::nullopt;
    return IdnBookView{*b, pages(xcode)};
}

// Reads the current rows and passes them on as the view, so the position is taken against what is
// stored now.
int IdnStore::insertPage(qint64 xcode, int p, const QString& sourcePath, int xkind) {
    requireUser();
    const auto v = view(xcode);
    if (!v) throw VzError(noBookMessage() + QString::number(xcode));
    return insertPage(*v, p, sourcePath, xkind);
}

int IdnStore::insertPage(const IdnBookView& shown, int p, const QString& sourcePath, int xkind) {
    requireUser();
    const qint64 xcode = shown.book.xcode;
    if (!book(xcode)) throw VzError(noBookMessage() + QString::number(xcode));
    // p runs from 1 to the shown page count plus one; the last value appends.
    if (p < 1 || p > shown.pages.size() + 1) throw VzError(pageChangedMessage());
    // The page the new one goes before, as the window showed it; none: after the last page.
    const QString before = p <= shown.pages.size() ? shown.pages[p - 1].fname : QString();
    // Folder from the shown year; the lock below requires the stored year to still equal it.
    const QString fpath = bookFolder(shown.book.sdate, xcode);
    // Stays 0 until the prepare step finds the position.
    int at = 0;
    StoreTxn txn(ops_, Db::database(), pageChangedMessage());
    // Moves the scan into the book's folder, naming it from xcode and the shown position p.
    txn.addMove(sourcePath, store_, fpath, [this, xcode, p](int) { return addedPageName(xcode, p); });
    txn.commit(
        [&](QSqlDatabase& db, StoreTxn&) {
            // The same year: the file went into the book's folder.
            Db::lockRow(db, QStringLiteral("c_idnbook"), {{QStringLiteral("xcode"), xcode}},
                        {{QStringLiteral("sdate"), shown.book.sdate}}, pageChangedMessage());
            // Where the page goes now: before the chosen page, wherever others moved it.
            const QList<std::pair<int, QString>> now = pageNames(db, xcode);
            if (before.isNull()) {
                // Appends one past the current last number, or at 1 for an empty book; example:
                // numbers 1..4 give 5.
                at = now.isEmpty() ? 1 : now.last().first + 1;
                return;
            }
            // The chosen page's current number: shown at 2 but now 3 after another insert gives at
            // = 3. Not found means it was withdrawn, and the command throws.
            for (const auto& [fcode, fname] : now)
                if (fname == before) at = fcode;
            if (at == 0) throw VzError(pageChangedMessage());
        },
        [&](QSqlDatabase& db, const QStringList& names) {
            // Shifting first frees number at for the new row; appending needs no shift.
            if (!before.isNull()) shiftPages(db, xcode, at, true);
            SqlQuery(db).add(QStringLiteral("insert into c_idnfile values (:aa, :bb, :cc, :dd, :ee, :ff)"))
                .bind(QStringLiteral("aa"), xcode).bind(QStringLiteral("bb"), at).bind(QStringLiteral("cc"), xkind)
                .bind(QStringLiteral("dd"), 0).bind(QStringLiteral("ee"), fpath).bind(QStringLiteral("ff"), names[0]).exec();
        });
    // Returns the number the page actually got, which can differ from p.
    leftovers_ = txn.result().leftovers;
    return at;
}

// Withdraws one page's file to redir and removes its rows, closing the gap in the numbering.
// Returns the paths that were missing.
QStringList IdnStore::withdrawPage(qint64 xcode, int fcode, const QString& fname, const QString& redir) {
    requireUser();
    const QList<IdnPage> all = pages(xcode);
    // Only a single-page book is refused here; an empty book reaches pageRow, which throws
    // pageChangedMessage.
    if (all.size() == 1)
        throw VzError(QStringLiteral("최소 한 장의 서류는 존재해야합니다! 우측의 한 권 복구를 실행하십시오"));
    // Finds the row by number and name, throwing when either no longer matches.
    const IdnPage page = pageRow(xcode, fcode, fname);
    const QString path = filePath(page.fpath, page.fname);
    StoreTxn txn(ops_, Db::database(), pageChangedMessage());
    txn.addWithdraw(path, redir);
    // The lock compares against the pages just read, so a page added or moved between that read
    // and the lock aborts the command.
    const StoreTxn::Result done = txn.commit(lockBook(xcode, nullptr, &all), [&](QSqlDatabase& db, const QStringList&) {
        SqlQuery del(db);
        del.add(QStringLiteral("delete from c_idnfile ")).add(QStringLiteral(" where xcode = :aa and fcode = :bb and fname = :cc"))
            .bind(QStringLiteral("aa"), xcode).bind(QStringLiteral("bb"), fcode).bind(QStringLiteral("cc"), text(fname)).exec();
        expectOneRow(del);
        // The file row is gone already, so only the applicant and parcel rows remain to delete.
        deletePageRows(db, xcode, fcode, false);
        // Shifts down only after every row of the withdrawn number is gone, so no other page's
        // rows are deleted.
        shiftPages(db, xcode, fcode, false);
    });
    leftovers_ = done.leftovers;
    return done.missing;
}

// Withdraws against the stored rows read now rather than a window's view.
QStringList IdnStore::withdrawBook(qint64 xcode, const QString& redir) {
    requireUser();
    const auto v = view(xcode);
    if (!v) throw VzError(noBookMessage() + QString::number(xcode));
    return withdrawBook(*v, redir);
}

// Each shown page's file goes to redir, and the book and page rows of all five tables are deleted.
// The lock checks the book's columns and pages as shown.
QStringList IdnStore::withdrawBook(const IdnBookView& shown, const QString& redir) {
    requireUser();
    const qint64 xcode = shown.book.xcode;
    StoreTxn txn(ops_, Db::database(), pageChangedMessage());
    for (const IdnPage& p : shown.pages) txn.addWithdraw(filePath(p.fpath, p.fname), redir);
    const StoreTxn::Result done = txn.commit(lockBook(xcode, &shown.book, &shown.pages), [&](QSqlDatabase& db, const QStringList&) {
        // One delete per table by xcode, all inside the locked transaction.
        for (const char* t : {"c_idnbook", "c_idnfile", "c_idnown", "c_idnbefor", "c_idnafter"})
            SqlQuery(db).add(QStringLiteral("delete from ") + QLatin1String(t)).add(QStringLiteral(" where xcode = :aa"))
                .bind(QStringLiteral("aa"), xcode).exec();
    });
    leftovers_ = done.leftovers;
    return done.missing;
}

// A null openedYear skips the year comparison.
QStringList IdnStore::changeBook(qint64 xcode, const QString& sdate, const QString& kname, const QString& bname,
                                 const QString& openedYear) {
    requireUser();
    const auto v = view(xcode);
    if (!v) throw VzError(noBookMessage() + QString::number(xcode));
    // Another workstation changed the year since the window opened the book: the window's fields
    // would undo that change.
    if (!openedYear.isNull() && openedYear != v->book.sdate) throw VzError(pageChangedMessage());
    return changeBook(*v, sdate, kname, bname);
}

QStringList IdnStore::changeBook(const IdnBookView& shown, const QString& sdate, const QString& kname,
                                 const QString& bname) {
    requireUser();
    // The same required-field and year rules as registration: "0000", a blank year or a blank
    // title is refused.
    if (sdate == QLatin1String("0000") || sdate.trimmed().isEmpty() || bname.trimmed().isEmpty())
        throw VzError(QStringLiteral("필수 정보를 입력한 후 수정하십시오!"));
    bool ok = false;
    sdate.toInt(&ok);
    if (!ok || sdate.size() != 4) throw VzError(QStringLiteral("잘못된 연도 형식입니다! 확인하십시오."));
    const qint64 xcode = shown.book.xcode;
    const QList<IdnPage>& all = shown.pages;
    // A new year means a new folder, so every page file must move.
    const bool move = sdate != shown.book.sdate;
    // A year change for a book shown without pages is refused with noBookMessage.
    if (move && all.isEmpty()) throw VzError(noBookMessage() + QString::number(xcode));
    const QString folder = bookFolder(sdate, xcode);

    StoreTxn txn(ops_, Db::database(), pageChangedMessage());
    if (move) {
        for (const IdnPage& p : all) {
            const QString name = p.fname;
            // Each file keeps its stored name in the new folder, numbered by attempt when taken;
            // StoredSource marks a source already inside the store.
            txn.addMove(filePath(p.fpath, p.fname), store_, folder,
                        [name](int attempt) { return DocumentStore::numberedName(name, attempt); },
                        StoreTxn::StoredSource);
        }
    }
    // The book row and its pages as the window showed them: the window's fields would undo
    // another workstation's change, and a page added meanwhile would stay in the old folder.
    const StoreTxn::Result done = txn.commit(lockBook(xcode, &shown.book, &all), [&](QSqlDatabase& db, const QStringList& names) {
        if (move) {
            for (int i = 0; i < all.size(); ++i) {
                // names[i] belongs to all[i] because files were added in the same order.
                const QString newName = names[i];
                SqlQuery u(db);
                u.add(QStringLiteral("update c_idnfile set fpath = :aa, fname = :bb "))
                    .add(QStringLiteral(" where xcode = :cc and fcode = :dd and fname = :ee"))
                    .bind(QStringLiteral("aa"), folder).bind(QStringLiteral("bb"), newName).bind(QStringLiteral("cc"), xcode)
                    .bind(QStringLiteral("dd"), all[i].fcode).bind(QStringLiteral("ee"), text(all[i].fname)).exec();
                // The update also names the old fname, so a page renamed meanwhile aborts
                // everything, files included.
                expectOneRow(u);
            }
        }
        SqlQuery u(db);
        u.add(QStringLiteral("update c_idnbook set sdate = :aa, kname = :bb, bname = :cc "))
            .add(QStringLiteral(" where xcode = :dd"))
            .bind(QStringLiteral("aa"), text(sdate)).bind(QStringLiteral("bb"), text(kname.trimmed()))
            .bind(QStringLiteral("cc"), text(bname.trimmed())).bind(QStringLiteral("dd"), xcode).exec();
        // The book row vanished between lock and update.
        if (u.rowsAffected() != 1) throw VzError(noBookMessage() + QString::number(xcode));
    });
    leftovers_ = done.leftovers;
    return done.missing;
}

// Locks only the book row, with no column check, so page classification waits for commands holding
// lockBook.
void IdnStore::lockPageBook(qint64 xcode) const {
    // The page's own row is found by its number and name in the update that follows.
    Db::lockRow(Db::database(), QStringLiteral("c_idnbook"), {{QStringLiteral("xcode"), xcode}}, {}, pageChangedMessage());
}

// Linear search of the stored pages by number and stored name; throws when none matches.
IdnPage IdnStore::pageRow(qint64 xcode, int fcode, const QString& fname) const {
    for (const IdnPage& p : pages(xcode))
        if (p.fcode == fcode && p.fname == fname) return p;
    throw VzError(pageChangedMessage());
}

// Classifies a page not yet entered. The update's xkind = 0 condition lets only one of two
// concurrent entries succeed; the other gets zero rows and throws. gkind is kept only for
// application pages, which alone get applicant and parcel rows.
void IdnStore::enterPage(qint64 xcode, int fcode, const QString& fname, const IdnPageEntry& e) {
    requireUser();
    const IdnPage page = pageRow(xcode, fcode, fname);
    if (page.entered()) throw VzError(QStringLiteral("이미 입력된 서류입니다! 확인하십시오."));
    DbTransaction tx;
    lockPageBook(xcode);
    SqlQuery u;
    u.add(QStringLiteral("update c_idnfile set xkind = :aa, gkind = :bb "))
        .add(QStringLiteral(" where xcode = :cc and fcode = :dd and fname = :ee and xkind = 0"))
        .bind(QStringLiteral("aa"), e.xkind).bind(QStringLiteral("bb"), e.application ? e.gkind : 0)
        .bind(QStringLiteral("cc"), xcode).bind(QStringLiteral("dd"), fcode).bind(QStringLiteral("ee"), text(fname)).exec();
    expectOneRow(u);
    if (e.application) {
        QSqlDatabase db = Db::database();
        if (e.applicant) replaceApplicant(db, xcode, fcode, *e.applicant);
        insertParcels(db, xcode, fcode, e.parcels);
    }
    tx.commit();
}

// Reclassifies an entered page. A page that is no longer an application loses its applicant and
// parcel rows. An application page has its parcels replaced, but its applicant only when one is
// given, so without one the old applicant row stays.
void IdnStore::changePage(qint64 xcode, int fcode, const QString& fname, const IdnPageEntry& e) {
    requireUser();
    const IdnPage page = pageRow(xcode, fcode, fname);
    if (!page.entered()) throw VzError(QStringLiteral("입력되지 않은 서류입니다! 확인하십시오."));
    DbTransaction tx;
    lockPageBook(xcode);
    QSqlDatabase db = Db::database();
    SqlQuery u(db);
    u.add(QStringLiteral("update c_idnfile set xkind = :aa, gkind = :bb "))
        .add(QStringLiteral(" where xcode = :cc and fcode = :dd and fname = :ee"))
        .bind(QStringLiteral("aa"), e.xkind).bind(QStringLiteral("bb"), e.application ? e.gkind : 0)
        .bind(QStringLiteral("cc"), xcode).bind(QStringLiteral("dd"), fcode).bind(QStringLiteral("ee"), text(fname)).exec();
    expectOneRow(u);
    if (!e.application) {
        deletePageRows(db, xcode, fcode, false);
    } else {
        // Deletes both parcel tables before inserting, so the page ends with exactly the given
        // parcels.
        for (const char* t : {"c_idnbefor", "c_idnafter"})
            SqlQuery(db).add(QStringLiteral("delete from ") + QLatin1String(t)).add(QStringLiteral(" where xcode = :aa and fcode = :bb"))
                .bind(QStringLiteral("aa"), xcode).bind(QStringLiteral("bb"), fcode).exec();
        if (e.applicant) replaceApplicant(db, xcode, fcode, *e.applicant);
        insertParcels(db, xcode, fcode, e.parcels);
    }
    tx.commit();
}
