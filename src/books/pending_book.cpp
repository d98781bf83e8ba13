/*
 * Registers, reads, classifies, changes and withdraws books of one kind, each a book row with page
 * rows and page files in the document store. Registration stages the page files first, then one
 * StoreTxn commit inserts the book row, moves the files into the folder named by the returned
 * xcode and inserts the page rows. Each change opens a DbTransaction, locks the book row (and the
 * page row for a classification) against the values the window showed, updates exactly one row and
 * only then commits. Withdrawal compares the listed pages with the current ones, queues moves into
 * the restore folder, re-checks under lock inside the commit and deletes the rows of all three
 * tables. Every command checks rights before it reads or writes anything.
 */
#include "books/pending_book.h"

#include "platform/db.h"
#include "platform/document_store.h"
#include "platform/store_txn.h"
#include "platform/vz_error.h"
#include "shell/c8_lib.h"
#include "shell/dispatch.h"
#include "shell/login_state.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Only a null string is replaced, by an empty one, so the bound value is empty text rather than a
// null; a non-null string, empty or not, passes unchanged.
QVariant textValue(const QString& s) { return s.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(s); }

// "%text%" for a LIKE ... ESCAPE '\' that finds the text literally anywhere.
QString containsPattern(const QString& text) {
    // Each backslash, % and _ gets a backslash in front, so LIKE ... ESCAPE '\' matches it
    // literally: "a_b%" becomes "%a\_b\%%". An empty text gives "%%", which matches every non-null
    // value.
    QString t;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) t += QLatin1Char('\\');
        t += c;
    }
    return QLatin1Char('%') + t + QLatin1Char('%');
}

// The search text of the clan windows: the name trimmed, the number trimmed without dashes.
QString registrationText(bool byNumber, const QString& text) {
    // For a number, DelDash runs after trimming, so the pattern has no dashes and matches the bid
    // column, which classifyBbPage also stores through DelDash.
    return byNumber ? C8_Lib::DelDash(text.trimmed()) : text.trimmed();
}

// Reads only the columns of the given kind: kp fills the parcel fields, bb the name and id, and
// the other kind's fields keep their BookPage defaults ("00000" and zeros, or empty strings).
// pageColumns follows the same split when a row is locked.
BookPage readPage(const SqlQuery& q, BookKind kind) {
    BookPage p;
    p.xcode = q.integer(QStringLiteral("xcode"));
    p.fcode = int(q.integer(QStringLiteral("fcode")));
    p.bkind = int(q.integer(QStringLiteral("bkind")));
    if (kind == BookKind::Kp) {
        p.zipcode = q.str(QStringLiteral("zipcode"));
        p.san = int(q.integer(QStringLiteral("san")));
        p.juso1 = int(q.integer(QStringLiteral("juso1")));
        p.juso2 = int(q.integer(QStringLiteral("juso2")));
    } else {
        p.bname = q.str(QStringLiteral("bname"));
        p.bid = q.str(QStringLiteral("bid"));
    }
    p.fpath = q.str(QStringLiteral("fpath"));
    p.fname = q.str(QStringLiteral("fname"));
    return p;
}

} // namespace

// Both instances are function-local statics built on the first call, so the returned reference
// stays valid for the whole run; any kind other than Kp gets the bb texts.
const BookKindInfo& BookKindInfo::of(BookKind kind) {
    static const BookKindInfo kp{BookKind::Kp, QStringLiteral("kp"), QStringLiteral("c_kpbook"),
                                 QStringLiteral("c_kpfile"), QStringLiteral("c_kpinfor"),
                                 QStringLiteral("c_kpkind"), QStringLiteral("기준점표석대장")};
    static const BookKindInfo bb{BookKind::Bb, QStringLiteral("bb"), QStringLiteral("c_bbbook"),
                                 QStringLiteral("c_bbfile"), QStringLiteral("c_bbinfor"),
                                 QStringLiteral("c_bbkind"), QStringLiteral("종중등록대장")};
    return kind == BookKind::Kp ? kp : bb;
}

PendingBookStore::PendingBookStore(BookKind kind, const QString& savedir, const QString& redir, FileOps& ops)
    : info_(BookKindInfo::of(kind)), store_(savedir), redir_(redir), ops_(ops) {
    // Installs the default clock so that clock_ is never empty when makeRegCode or registerBook
    // calls it.
    setClock({});
}

void PendingBookStore::setClock(Clock clock) {
    // An empty Clock falls back to the current local time; a test can pass a fixed clock, which
    // makes regcode, idate and itime predictable.
    clock_ = clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); });
}

QString PendingBookStore::noRestoreMessage() { return DocumentStore::noRestoreFolderMessage(); }

QString PendingBookStore::goneMessage() {
    return QStringLiteral("대장 또는 서류가 그 사이에 변경되었거나 삭제되었습니다! 다시 검색하십시오.");
}

void PendingBookStore::checkManager() const {
    // Called first in every book change and withdrawal, so a refused user causes no reads or
    // writes.
    if (!Login().canManage()) throw VzError(WindowDispatch::noRightsMessage());
}

void PendingBookStore::checkClassifier(qint64 xcode) const {
    // The select entry must be offered even to a manager. A non-manager also needs the book to
    // exist (goneMessage otherwise) and to have been registered by him (iuser equal to his
    // usercode).
    WindowDispatch::requireOffered(info_.code + QStringLiteral("_select"));
    if (Login().canManage()) return;
    // Below level 1 a user enters the pages of the books he registered himself, nobody else's.
    const std::optional<PendingBook> b = book(xcode);
    if (!b) throw VzError(goneMessage());
    if (b->iuser != Login().usercode) throw VzError(WindowDispatch::noRightsMessage());
}

// ---- names --------------------------------------------------------------------------------------

QString PendingBookStore::makeRegCode() const {
    // The random parts are appended unpadded, so the code's length varies: a stamp followed by 7,
    // 512 and 3 ends in "75123".
    const QString stamp = clock_().toString(QStringLiteral("yyMMddHHmmss"));
    const int r1 = C8_Lib::RandomPositive(999);
    const int r2 = C8_Lib::RandomPositive(999);
    const int r3 = C8_Lib::RandomPositive(99);
    return stamp + QString::number(r1) + QString::number(r2) + QString::number(r3);
}

QString PendingBookStore::bookFolder(const QString& kname, qint64 xcode) {
    // kname is used as typed, untrimmed, with backslash separators: ("A", 42) gives "A\42\".
    return kname + QLatin1Char('\\') + QString::number(xcode) + QLatin1Char('\\');
}

QString PendingBookStore::pageStoreName(qint64 xcode, int fcode, const QString& sourceName, int attempt) {
    // ext is the last four characters of the file name, dot included for three-letter extensions:
    // "scan.jpg" gives ".jpg".
    const QString ext = QFileInfo(sourceName).fileName().right(4);
    // xcode 42, fcode 7 gives "42_007"; ZeroPad brings the page number to three characters.
    QString name = QString::number(xcode) + QLatin1Char('_') + C8_Lib::ZeroPad(QString::number(fcode), 3);
    // Attempt 0 always gives the same plain name; any later attempt appends "_" and two random
    // numbers, so a repeated call can yield a name that differs from one already taken.
    if (attempt > 0) {
        const int r1 = C8_Lib::RandomOfDigits(100, 2);
        const int r2 = C8_Lib::RandomOfDigits(100, 2);
        name += QLatin1Char('_') + QString::number(r1) + QString::number(r2);
    }
    return name + ext;
}

bool PendingBookStore::isImageFileName(const QString& name) {
    // The extension test ignores letter case; requiring more than four characters refuses a name
    // that is nothing but ".jpg".
    const QString ext = name.right(4).toLower();
    return name.size() > 4 && (ext == QLatin1String(".jpg") || ext == QLatin1String(".tif") || ext == QLatin1String(".bmp"));
}

// ---- registration -------------------------------------------------------------------------------

BookRegistered PendingBookStore::registerBook(const QString& kname, const QString& bname,
                                              const QList<BookPageSource>& pages) {
    // Rights first, then all input checks, all before any file is staged or row written.
    WindowDispatch::requireOffered(info_.code + QStringLiteral("_insert"));
    if (pages.isEmpty()) throw VzError(QStringLiteral("서류를 추가한 후 등록하십시오!"));
    if (kname.trimmed().isEmpty() || bname.trimmed().isEmpty())
        throw VzError(QStringLiteral("필수 정보를 입력한 후 등록하십시오!"));
    for (const BookPageSource& p : pages) {
        // Each page number must be positive and each path must end in an accepted image extension;
        // the first bad page stops the whole registration.
        if (p.fcode <= 0) throw VzError(QStringLiteral("서류 순번이 올바르지 않습니다: %1").arg(p.fcode));
        if (!isImageFileName(p.path)) throw VzError(QStringLiteral("이미지 파일이 아닙니다: %1").arg(p.path));
    }
    // The folder name must be one the store accepts, before any row is written.
    DocumentStore::checkFolder(bookFolder(kname, 1));

    BookRegistered out;
    // The code is made before the transaction so the duplicate-key error message can quote it.
    out.regcode = makeRegCode();
    // One clock reading feeds both idate ("yyyyMMdd") and itime ("HHmm"), so date and time cannot
    // straddle a change of minute.
    const QDateTime stamp = clock_();

    // The page scans are copied first, under staging names in the store, without any lock; then
    // one short transaction writes the book row (its number names the folder), gives the copies
    // their folder and names, and writes the page rows. A failure anywhere, or a command killed
    // anywhere, leaves no book without pages.
    StoreTxn txn(ops_, Db::database());
    // Pages are staged in list order; the index i given to settle below refers to the same entry
    // pages[i].
    for (const BookPageSource& p : pages) txn.addStaged(p.path, store_);
    // The first callback writes the book row and settles the files; the second gets the stored
    // names, where names[i] belongs to pages[i], and writes the page rows.
    const StoreTxn::Result done = txn.commit(
        [&](QSqlDatabase& db, StoreTxn& files) {
            // The probe runs before each write, so a test throwing at "book", "page N" or "commit"
            // exercises the rollback at that point.
            probe(QStringLiteral("book"));
            SqlQuery ins(db);
            ins.add(QStringLiteral("insert into ") + info_.bookTable + QStringLiteral("(kname, bname, regcode, iuser, idate, itime) "))
                .add(QStringLiteral("values (:aa, :bb, :cc, :dd, :ee, :ff) RETURNING xcode"))
                .bind(QStringLiteral("aa"), kname.trimmed()).bind(QStringLiteral("bb"), bname.trimmed())
                .bind(QStringLiteral("cc"), out.regcode).bind(QStringLiteral("dd"), Login().usercode)
                .bind(QStringLiteral("ee"), stamp.toString(QStringLiteral("yyyyMMdd")))
                .bind(QStringLiteral("ff"), stamp.toString(QStringLiteral("HHmm")))
                .exec();
            // No returned row or a non-positive key throws inside the commit, so no files are
            // settled and no page rows are written.
            if (!ins.next() || ins.integer(QStringLiteral("xcode")) <= 0)
                throw VzError(QStringLiteral("데이터베이스 중복 등록/검색 오류입니다! 담당자와 상의하십오\r\n오류코드 : ") + out.regcode);
            out.xcode = ins.integer(QStringLiteral("xcode"));
            // Releases the result of the RETURNING query before further statements run on the same
            // connection.
            ins.raw().finish();
            out.fpath = bookFolder(kname, out.xcode);
            for (int i = 0; i < pages.size(); ++i) {
                // Copied by value because settle may call the name function again with higher
                // attempt numbers after this loop iteration ends.
                const qint64 code = out.xcode;
                const int fcode = pages[i].fcode;
                const QString src = pages[i].path;
                files.settle(i, out.fpath,
                             [code, fcode, src](int attempt) { return pageStoreName(code, fcode, src, attempt); });
            }
        },
        [&](QSqlDatabase& db, const QStringList& names) {
            // Every page row starts with bkind 0, which pendingCodes treats as unclassified; kp
            // rows get zipcode "00000" and zero parcel numbers, bb rows an empty name and id.
            for (int i = 0; i < pages.size(); ++i) {
                probe(QStringLiteral("page %1").arg(i + 1));
                SqlQuery q(db);
                if (info_.kind == BookKind::Kp) {
                    q.add(QStringLiteral("insert into c_kpfile(xcode, fcode, bkind, zipcode, san, juso1, juso2, fpath, fname) "))
                        .add(QStringLiteral("values (:aa, :bb, :cc, :dd, :ee, :ff, :gg, :hh, :ii)"))
                        .bind(QStringLiteral("aa"), out.xcode).bind(QStringLiteral("bb"), pages[i].fcode)
                        .bind(QStringLiteral("cc"), 0).bind(QStringLiteral("dd"), QStringLiteral("00000"))
                        .bind(QStringLiteral("ee"), 0).bind(QStringLiteral("ff"), 0).bind(QStringLiteral("gg"), 0)
                        .bind(QStringLiteral("hh"), out.fpath).bind(QStringLiteral("ii"), names[i]);
                } else {
                    q.add(QStringLiteral("insert into c_bbfile(xcode, fcode, bkind, bname, bid, fpath, fname) "))
                        .add(QStringLiteral("values (:aa, :bb, :cc, :dd, :ee, :ff, :gg)"))
                        .bind(QStringLiteral("aa"), out.xcode).bind(QStringLiteral("bb"), pages[i].fcode)
                        .bind(QStringLiteral("cc"), 0).bind(QStringLiteral("dd"), textValue(QString()))
                        .bind(QStringLiteral("ee"), textValue(QString()))
                        .bind(QStringLiteral("ff"), out.fpath).bind(QStringLiteral("gg"), names[i]);
                }
                q.exec();
            }
            // The last probe runs after all rows are written, so throwing there undoes a
            // registration that is otherwise complete.
            probe(QStringLiteral("commit"));
        });
    // names come from the commit result, the stored file names in page order.
    out.names = done.names;
    out.leftoverMessage = done.leftoverMessage();
    return out;
}

// ---- reading ------------------------------------------------------------------------------------

QList<qint64> PendingBookStore::pendingCodes() const {
    // Joins pages to books and keeps books having at least one page with bkind 0; group by xcode
    // lists each such book once, in ascending code order.
    SqlQuery q;
    q.add(QStringLiteral("select ") + info_.pageTable + QStringLiteral(".xcode from ") + info_.pageTable
          + QStringLiteral(", ") + info_.bookTable)
        .add(QStringLiteral(" where ") + info_.pageTable + QStringLiteral(".bkind = :aa "));
    q.bind(QStringLiteral("aa"), 0);
    // Only PowerSystem users see every book; anyone else is limited to books whose iuser is his
    // usercode.
    if (Login().userpower != PowerSystem) {
        q.add(QStringLiteral(" and ") + info_.bookTable + QStringLiteral(".iuser = :bb "));
        q.bind(QStringLiteral("bb"), Login().usercode);
    }
    q.add(QStringLiteral(" and ") + info_.bookTable + QStringLiteral(".xcode = ") + info_.pageTable + QStringLiteral(".xcode "))
        .add(QStringLiteral(" group by ") + info_.pageTable + QStringLiteral(".xcode order by ") + info_.pageTable
             + QStringLiteral(".xcode"));
    q.exec();
    QList<qint64> out;
    while (q.next()) out << q.integer(QStringLiteral("xcode"));
    return out;
}

// Used by the search queries, which select only xcode, kname and bname; readBookRow is called with
// true for these partial rows.
QList<PendingBook> PendingBookStore::readBooks(SqlQuery& q) const {
    QList<PendingBook> out;
    while (q.next()) {
        PendingBook b;
        BookCommon::readBookRow(q, b, true);
        out << b;
    }
    return out;
}

std::optional<PendingBook> PendingBookStore::book(qint64 xcode) const {
    SqlQuery q;
    q.add(QStringLiteral("select * from ") + info_.bookTable).add(QStringLiteral(" where xcode = :aa"))
        .bind(QStringLiteral("aa"), xcode);
    // No row gives nullopt; bookNow and checkClassifier turn that into goneMessage.
    if (!q.first()) return std::nullopt;
    PendingBook b;
    BookCommon::readBookRow(q, b);
    return b;
}

QList<BookPage> PendingBookStore::pages(qint64 xcode) const {
    SqlQuery q;
    q.add(QStringLiteral("select * from ") + info_.pageTable).add(QStringLiteral(" where xcode = :aa "))
        .add(QStringLiteral(" order by fcode")).bind(QStringLiteral("aa"), xcode).exec();
    QList<BookPage> out;
    while (q.next()) out << readPage(q, info_.kind);
    return out;
}

QList<std::pair<int, QString>> PendingBookStore::kinds() const {
    SqlQuery q;
    // Rows come back ordered by xcode and pair each code with its xname.
    q.add(QStringLiteral("select * from ") + info_.kindTable + QStringLiteral(" order by xcode")).exec();
    QList<std::pair<int, QString>> out;
    while (q.next()) out.append({int(q.integer(QStringLiteral("xcode"))), q.str(QStringLiteral("xname"))});
    return out;
}

QString PendingBookStore::kindName(int code) const {
    // Each lookup goes to the C8_Lib function of this store's kind.
    return info_.kind == BookKind::Kp ? C8_Lib::GetKpKindName(code) : C8_Lib::GetBbKindName(code);
}

int PendingBookStore::kindCode(const QString& name) const {
    return info_.kind == BookKind::Kp ? C8_Lib::GetKpKindCode(name) : C8_Lib::GetBbKindCode(name);
}

QList<PendingBook> PendingBookStore::searchParcel(const QString& zipcode, int san, int juso1, int juso2) const {
    SqlQuery q;
    // Matches the four parcel columns exactly; group by collapses a book with several pages at the
    // same parcel into one row, ordered by kname then xcode.
    q.add(QStringLiteral("select c_kpbook.xcode, c_kpbook.kname, c_kpbook.bname "))
        .add(QStringLiteral(" from c_kpbook, c_kpfile "))
        .add(QStringLiteral(" where c_kpbook.xcode = c_kpfile.xcode and "))
        .add(QStringLiteral(" c_kpfile.zipcode = :aa and c_kpfile.san = :bb and "))
        .add(QStringLiteral(" c_kpfile.juso1 = :cc and c_kpfile.juso2 = :dd "))
        .add(QStringLiteral(" group by c_kpbook.xcode, c_kpbook.kname, c_kpbook.bname "))
        .add(QStringLiteral(" order by c_kpbook.kname, c_kpbook.xcode"))
        .bind(QStringLiteral("aa"), zipcode).bind(QStringLiteral("bb"), san ? 1 : 0)
        .bind(QStringLiteral("cc"), juso1).bind(QStringLiteral("dd"), juso2).exec();
    return readBooks(q);
}

// Same parcel match as searchParcel, limited to one book, returning its matching page numbers in
// fcode order.
QList<int> PendingBookStore::parcelPages(qint64 xcode, const QString& zipcode, int san, int juso1, int juso2) const {
    SqlQuery q;
    q.add(QStringLiteral("select * from c_kpfile "))
        .add(QStringLiteral(" where xcode = :aa and zipcode = :bb and "))
        .add(QStringLiteral(" san = :cc and juso1 = :dd and juso2 = :ee "))
        .add(QStringLiteral(" order by fcode"))
        .bind(QStringLiteral("aa"), xcode).bind(QStringLiteral("bb"), zipcode).bind(QStringLiteral("cc"), san ? 1 : 0)
        .bind(QStringLiteral("dd"), juso1).bind(QStringLiteral("ee"), juso2).exec();
    QList<int> out;
    while (q.next()) out << int(q.integer(QStringLiteral("fcode")));
    return out;
}

QList<PendingBook> PendingBookStore::searchRegistration(bool byNumber, const QString& text) const {
    SqlQuery q;
    // byNumber picks the bid column, otherwise bname; both use the escaped contains-pattern, and
    // group by lists each book once.
    q.add(QStringLiteral("select c_bbbook.xcode, c_bbbook.kname, c_bbbook.bname from c_bbbook, c_bbfile "))
        .add(byNumber ? QStringLiteral(" where c_bbfile.bid like :aa ESCAPE '\\' ")
                      : QStringLiteral(" where c_bbfile.bname like :aa ESCAPE '\\' "))
        .add(QStringLiteral(" and c_bbbook.xcode = c_bbfile.xcode "))
        .add(QStringLiteral(" group by c_bbbook.xcode, c_bbbook.kname, c_bbbook.bname "))
        .add(QStringLiteral(" order by c_bbbook.kname, c_bbbook.xcode"))
        .bind(QStringLiteral("aa"), containsPattern(registrationText(byNumber, text))).exec();
    return readBooks(q);
}

// The same match as searchRegistration for one book, giving its page numbers in fcode order.
QList<int> PendingBookStore::registrationPages(qint64 xcode, bool byNumber, const QString& text) const {
    SqlQuery q;
    q.add(QStringLiteral("select fcode from c_bbfile "))
        .add(byNumber ? QStringLiteral(" where bid like :aa ESCAPE '\\' ") : QStringLiteral(" where bname like :aa ESCAPE '\\' "))
        .add(QStringLiteral(" and xcode = :bb ")).add(QStringLiteral(" order by fcode"))
        .bind(QStringLiteral("aa"), containsPattern(registrationText(byNumber, text)))
        .bind(QStringLiteral("bb"), xcode).exec();
    QList<int> out;
    while (q.next()) out << int(q.integer(QStringLiteral("fcode")));
    return out;
}

// ---- changes ------------------------------------------------------------------------------------

namespace {

// The columns of a book row as a window read it (PendingBookStore::book).
Db::ColumnValues bookColumns(const PendingBook& b) {
    // Every column except the key xcode, which lockRow gets separately; all of them must still
    // equal what the window read.
    return {{QStringLiteral("kname"), b.kname}, {QStringLiteral("bname"), b.bname},
            {QStringLiteral("regcode"), b.regcode}, {QStringLiteral("iuser"), b.iuser},
            {QStringLiteral("idate"), b.idate}, {QStringLiteral("itime"), b.itime}};
}

// The columns of a page row as a window read it (readPage), besides its key.
Db::ColumnValues pageColumns(const BookPage& p, BookKind kind) {
    // xcode, fcode and fname are excluded because lockPage passes them to lockRow as the key.
    Db::ColumnValues c{{QStringLiteral("bkind"), p.bkind}, {QStringLiteral("fpath"), p.fpath}};
    if (kind == BookKind::Kp)
        c += Db::ColumnValues{{QStringLiteral("zipcode"), p.zipcode}, {QStringLiteral("san"), p.san},
                              {QStringLiteral("juso1"), p.juso1}, {QStringLiteral("juso2"), p.juso2}};
    else
        c += Db::ColumnValues{{QStringLiteral("bname"), p.bname}, {QStringLiteral("bid"), p.bid}};
    return c;
}

} // namespace

// Meant to run inside an open transaction, since the lock lasts until it ends. With pages given,
// the current pages must equal them in count and, index by index, in fcode, fpath and fname;
// classification fields are not compared.
void PendingBookStore::lockBook(qint64 xcode, const PendingBook* shown, const QList<BookPage>* pages) const {
    // The book row (as the window showed it, when given), locked until the transaction ends
    // (Db::lockRow), and its pages as read.
    Db::lockRow(Db::database(), info_.bookTable, {{QStringLiteral("xcode"), xcode}},
                shown ? bookColumns(*shown) : Db::ColumnValues{}, goneMessage());
    if (!pages) return;
    // this-> is needed because the parameter named pages hides the member function.
    const QList<BookPage> now = this->pages(xcode);
    bool same = now.size() == pages->size();
    for (int i = 0; same && i < now.size(); ++i)
        same = now[i].fcode == (*pages)[i].fcode && now[i].fpath == (*pages)[i].fpath && now[i].fname == (*pages)[i].fname;
    if (!same) throw VzError(goneMessage());
}

// Reads the current row, so the overloads taking a bare xcode lock against the book as it stands
// now rather than as a window showed it.
PendingBook PendingBookStore::bookNow(qint64 xcode) const {
    const std::optional<PendingBook> b = book(xcode);
    if (!b) throw VzError(goneMessage());
    return *b;
}

// A page is found by fcode and fname together; fpath is not compared here.
BookPage PendingBookStore::pageNow(qint64 xcode, int fcode, const QString& fname) const {
    for (const BookPage& p : pages(xcode))
        if (p.fcode == fcode && p.fname == fname) return p;
    throw VzError(goneMessage());
}

// Rights are checked here before the read and again in the overload it calls.
void PendingBookStore::changeBook(qint64 xcode, const QString& kname, const QString& bname) {
    checkManager();
    changeBook(bookNow(xcode), kname, bname);
}

PendingBook PendingBookStore::changeBook(const PendingBook& shown, const QString& kname, const QString& bname) {
    checkManager();
    if (kname.trimmed().isEmpty() || bname.trimmed().isEmpty())
        throw VzError(QStringLiteral("필수 정보를 입력한 후 수정하십시오!"));
    // Everything after this line runs within one transaction; a throw before tx.commit() leaves
    // the commit unreached.
    DbTransaction tx;
    // The lock compares every book column with shown, so a book changed elsewhere since it was
    // shown is refused, not overwritten.
    lockBook(shown.xcode, &shown);
    SqlQuery q;
    q.add(QStringLiteral("update ") + info_.bookTable + QStringLiteral(" set kname = :aa, bname = :bb "))
        .add(QStringLiteral(" where xcode = :cc"))
        .bind(QStringLiteral("aa"), kname.trimmed()).bind(QStringLiteral("bb"), bname.trimmed())
        .bind(QStringLiteral("cc"), shown.xcode).exec();
    // Exactly one row must change; any other count throws before the commit.
    if (q.rowsAffected() != 1) throw VzError(goneMessage());
    tx.commit();
    // The returned book is shown with only the two trimmed names replaced.
    PendingBook changed = shown;
    changed.kname = kname.trimmed();
    changed.bname = bname.trimmed();
    return changed;
}

void PendingBookStore::classifyKpPage(qint64 xcode, int fcode, const QString& fname, int bkind,
                                      const QString& zipcode, int san, int juso1, int juso2) {
    // Rights are checked before pageNow reads the page, and again in the overload it calls.
    checkClassifier(xcode);
    classifyKpPage(pageNow(xcode, fcode, fname), bkind, zipcode, san, juso1, juso2);
}

void PendingBookStore::classifyBbPage(qint64 xcode, int fcode, const QString& fname, int bkind,
                                      const QString& name, const QString& number) {
    checkClassifier(xcode);
    classifyBbPage(pageNow(xcode, fcode, fname), bkind, name, number);
}

void PendingBookStore::lockPage(const BookPage& shown) const {
    // The book row is locked before the page row, so a classification waits for a withdrawal of
    // the same book that holds the book lock.
    lockBook(shown.xcode);
    Db::lockRow(Db::database(), info_.pageTable,
                {{QStringLiteral("xcode"), shown.xcode}, {QStringLiteral("fcode"), shown.fcode},
                 {QStringLiteral("fname"), shown.fname}},
                pageColumns(shown, info_.kind), goneMessage());
}

BookPage PendingBookStore::classifyKpPage(const BookPage& shown, int bkind, const QString& zipcode, int san,
                                          int juso1, int juso2) {
    checkClassifier(shown.xcode);
    // Refuses a store of the other kind before anything is locked or written.
    if (info_.kind != BookKind::Kp) throw VzError(QStringLiteral("기준점표석대장이 아닙니다."));
    // A main lot number of 0 means no parcel: juso1 0 stores "00000", san 0 and juso2 0 whatever
    // else was passed; juso1 5 with san 2 stores san 1.
    const bool parcel = juso1 != 0;
    BookPage done = shown;
    done.bkind = bkind;
    done.zipcode = parcel ? zipcode : QStringLiteral("00000");
    done.san = parcel && san ? 1 : 0;
    done.juso1 = parcel ? juso1 : 0;
    done.juso2 = parcel ? juso2 : 0;
    // done is fully computed before the transaction, so only the lock and the update run inside
    // it.
    DbTransaction tx;
    lockPage(shown);
    SqlQuery q;
    q.add(QStringLiteral("update c_kpfile set bkind = :aa, zipcode = :bb, san = :cc, juso1 = :dd, juso2 = :ee "))
        .add(QStringLiteral(" where xcode = :ff and fcode = :gg and fname = :hh"))
        .bind(QStringLiteral("aa"), done.bkind).bind(QStringLiteral("bb"), done.zipcode)
        .bind(QStringLiteral("cc"), done.san).bind(QStringLiteral("dd"), done.juso1).bind(QStringLiteral("ee"), done.juso2)
        .bind(QStringLiteral("ff"), shown.xcode).bind(QStringLiteral("gg"), shown.fcode)
        .bind(QStringLiteral("hh"), shown.fname).exec();
    // The key includes fname, so a page whose file was replaced since it was shown affects no row
    // and is refused.
    if (q.rowsAffected() != 1) throw VzError(goneMessage());
    tx.commit();
    return done;
}

BookPage PendingBookStore::classifyBbPage(const BookPage& shown, int bkind, const QString& name,
                                          const QString& number) {
    checkClassifier(shown.xcode);
    if (info_.kind != BookKind::Bb) throw VzError(QStringLiteral("종중등록대장이 아닙니다."));
    BookPage done = shown;
    done.bkind = bkind;
    done.bname = name;
    // The number loses its dashes but is not trimmed; the name is stored exactly as given.
    done.bid = C8_Lib::DelDash(number);
    DbTransaction tx;
    lockPage(shown);
    SqlQuery q;
    q.add(QStringLiteral("update c_bbfile set bkind = :aa, bname = :bb, bid = :cc "))
        .add(QStringLiteral(" where xcode = :dd and fcode = :ee and fname = :ff"))
        .bind(QStringLiteral("aa"), done.bkind).bind(QStringLiteral("bb"), textValue(done.bname))
        .bind(QStringLiteral("cc"), textValue(done.bid))
        .bind(QStringLiteral("dd"), shown.xcode).bind(QStringLiteral("ee"), shown.fcode)
        .bind(QStringLiteral("ff"), shown.fname).exec();
    if (q.rowsAffected() != 1) throw VzError(goneMessage());
    tx.commit();
    return done;
}

bool PendingBookStore::restoreFolderExists() const {
    return DocumentStore::restoreFolderExists(redir_, ops_);
}

QStringList PendingBookStore::withdrawBook(qint64 xcode, const QList<BookPage>& listed, QString* leftovers) {
    checkManager();
    return withdrawBook(bookNow(xcode), listed, leftovers);
}

QStringList PendingBookStore::withdrawBook(const PendingBook& shown, const QList<BookPage>& listed, QString* leftovers) {
    checkManager();
    // A missing restore folder stops the withdrawal before any page is read or file touched.
    if (!restoreFolderExists()) throw VzError(noRestoreMessage());
    const qint64 xcode = shown.xcode;
    // The pages as they stand now must be the pages the user saw.
    const QList<BookPage> now = pages(xcode);
    // An early check outside the lock: the book must still exist and its pages must match the
    // listed ones index by index in fcode, fpath and fname.
    bool same = now.size() == listed.size() && book(xcode).has_value();
    for (int i = 0; same && i < now.size(); ++i)
        same = now[i].fcode == listed[i].fcode && now[i].fpath == listed[i].fpath && now[i].fname == listed[i].fname;
    if (!same) throw VzError(goneMessage());

    StoreTxn txn(ops_, Db::database(), goneMessage());
    // Each current page file is queued to move from its store path into redir_.
    for (const BookPage& p : now) txn.addWithdraw(store_.filePath(p.fpath, p.fname), redir_);
    // Locked and read again before any file moves: a page changed or a book withdrawn meanwhile
    // stops the command, and a command started meanwhile waits for it.
    const StoreTxn::Result done = txn.commit([&](QSqlDatabase&, StoreTxn&) { lockBook(xcode, &shown, &now); },
                                             [&](QSqlDatabase& db, const QStringList&) {
        probe(QStringLiteral("book"));
        SqlQuery b(db);
        b.add(QStringLiteral("delete from ") + info_.bookTable).add(QStringLiteral(" where xcode = :aa"))
            .bind(QStringLiteral("aa"), xcode).exec();
        // The book delete must remove exactly one row and the page delete exactly as many rows as
        // were listed, or the whole command is undone.
        if (b.rowsAffected() != 1) throw VzError(goneMessage());
        probe(QStringLiteral("pages"));
        SqlQuery f(db);
        f.add(QStringLiteral("delete from ") + info_.pageTable).add(QStringLiteral(" where xcode = :aa"))
            .bind(QStringLiteral("aa"), xcode).exec();
        if (f.rowsAffected() != now.size()) throw VzError(goneMessage());
        probe(QStringLiteral("infor"));
        // Information rows are deleted without a count check, so a book with none of them
        // withdraws normally.
        SqlQuery(db).add(QStringLiteral("delete from ") + info_.inforTable).add(QStringLiteral(" where xcode = :aa"))
            .bind(QStringLiteral("aa"), xcode).exec();
        probe(QStringLiteral("commit"));
    });
    // The leftover notice is written only when the caller passed a pointer.
    if (leftovers) *leftovers = done.leftoverMessage();
    // The returned paths come from the commit result: where the page files were restored.
    return done.paths;
}
