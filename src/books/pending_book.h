#pragma once
// Control-point marker registers ("기준점표석대장", kind kp) and clan registration registers
// ("종중등록대장", kind bb): one book row (c_kpbook / c_bbbook), its page rows (c_kpfile /
// c_bbfile) and per-page information rows (c_kpinfor / c_bbinfor). Both kinds share this store;
// what differs between them stands in BookKindInfo and in the two classify commands.
//
// A book is registered with all its pages in one command; every page starts unclassified
// (bkind 0), so a new book is a pending book ("대기"). The pages of a book lie in
// savedir + kname (as typed) + "\" + book code + "\", named by BookPageStoreName.
//
// Registration is one StoreTxn in one transaction: the book row first (its key from INSERT ...
// RETURNING names the folder), then the page files, then the page rows; either the book with
// all its pages and files exists or nothing of it does, even when the program is killed.
//
// Withdrawal moves every page file into the restore folder as "re_" + name and deletes the rows
// of the three tables in one transaction; a page or book changed elsewhere meanwhile stops it.
//
// Changes are checked against what the window showed: the book row as it read it (every column)
// for a book change and a withdrawal, the page row as it read it for a classification. A row
// changed elsewhere since is refused with goneMessage(), never overwritten.
//
// Rights: registering and entering pages need the entries the main window offers to the user's
// level ("..._insert", "..._select"); below level 1 only the pages of one's own books are entered.
// Changing a book and withdrawing it need level 0 or 1.
//
// Book codes are 64-bit throughout.
#include "books/book_common.h"
#include "platform/document_store.h"
#include "platform/file_ops.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class SqlQuery;

enum class BookKind { Kp, Bb };

// The fixed texts and names of one kind.
struct BookKindInfo {
    BookKind kind;
    QString code;          // "kp", "bb": the settings section
    QString bookTable;     // c_kpbook
    QString pageTable;     // c_kpfile
    QString inforTable;    // c_kpinfor
    QString kindTable;     // c_kpkind
    QString title;         // "기준점표석대장", "종중등록대장"
    static const BookKindInfo& of(BookKind kind);
};

// One book row.
using PendingBook = BookRow;

// One page row of either kind (kp fills the parcel, bb the registration name and number).
struct BookPage {
    qint64 xcode = 0;
    int fcode = 0;
    int bkind = 0;
    QString zipcode = QStringLiteral("00000");
    int san = 0;
    int juso1 = 0;
    int juso2 = 0;
    QString bname;   // bb: "등록명칭"
    QString bid;     // bb: "등록번호" without dashes
    QString fpath;
    QString fname;
};

// A page file handed to the registration: the page number and the user's file.
struct BookPageSource {
    int fcode = 0;
    QString path;
};

struct BookRegistered {
    qint64 xcode = 0;
    QString regcode;
    QString fpath;
    QStringList names;        // stored names in page order
    QString leftoverMessage;  // user files that could not be removed ("" when none)
};

class PendingBookStore {
public:
    using Clock = std::function<QDateTime()>;
    // Test seam: called before each row write ("book", "page 1", ..., "commit"); throwing there
    // undoes the command like a failed write.
    using WriteProbe = std::function<void(const QString& step)>;

    // savedir and redir: the kind's settings. A restore folder that is missing is never replaced
    // by another one: withdrawing is then refused.
    PendingBookStore(BookKind kind, const QString& savedir, const QString& redir = QString(),
                     FileOps& ops = FileOps::real());

    const BookKindInfo& info() const { return info_; }
    BookKind kind() const { return info_.kind; }
    const DocumentStore& store() const { return store_; }
    QString filePath(const QString& fpath, const QString& fname) const { return store_.filePath(fpath, fname); }
    void setClock(Clock clock);
    void setWriteProbe(WriteProbe probe) { probe_ = std::move(probe); }

    // ---- names ------------------------------------------------------------------------------
    // "YYMMDDHHMMSS" + RandomPositive(999) + RandomPositive(999) + RandomPositive(99).
    QString makeRegCode() const;
    // kname as typed + "\" + code + "\".
    static QString bookFolder(const QString& kname, qint64 xcode);
    // BookPageStoreName: attempt 0 gives code_NNN + ext, later attempts code_NNN_r1r2 + ext
    // (r1, r2 from RandomOfDigits(100, 2)); ext = the last four characters of the source name.
    static QString pageStoreName(qint64 xcode, int fcode, const QString& sourceName, int attempt);
    // The page files a folder offers: .jpg, .tif and .bmp in any letter case.
    static bool isImageFileName(const QString& name);

    // ---- registration -----------------------------------------------------------------------
    // The book and its pages for the logged-in user. kname is the field text as typed (the
    // folder name); the row keeps it trimmed. Throws VzError when nothing was registered.
    BookRegistered registerBook(const QString& kname, const QString& bname, const QList<BookPageSource>& pages);

    // ---- reading ----------------------------------------------------------------------------
    // Codes of books with an unclassified page; a user below level 0 sees only his own books.
    QList<qint64> pendingCodes() const;
    std::optional<PendingBook> book(qint64 xcode) const;
    QList<BookPage> pages(qint64 xcode) const;
    // (xcode, name) of the page kinds ordered by code.
    QList<std::pair<int, QString>> kinds() const;
    // The kind name of a code; "자료없음" when no row has it.
    QString kindName(int code) const;
    int kindCode(const QString& name) const;

    // Books with a page at a parcel (kp), ordered by classification number.
    QList<PendingBook> searchParcel(const QString& zipcode, int san, int juso1, int juso2) const;
    // Page numbers of one book at that parcel (kp).
    QList<int> parcelPages(qint64 xcode, const QString& zipcode, int san, int juso1, int juso2) const;
    // Books with a page whose registration name (byNumber false) or number (true) contains the
    // text (bb). The number is compared without dashes; % and _ match themselves.
    QList<PendingBook> searchRegistration(bool byNumber, const QString& text) const;
    QList<int> registrationPages(qint64 xcode, bool byNumber, const QString& text) const;

    // ---- changes ----------------------------------------------------------------------------
    // "수정": classification number and title (trimmed; both required) of the book as the window
    // showed it. Returns the book as changed.
    PendingBook changeBook(const PendingBook& shown, const QString& kname, const QString& bname);
    void changeBook(qint64 xcode, const QString& kname, const QString& bname);   // the book as it stands now
    // "입력/수정" of a control-point page as the window showed it: a main lot number of 0 stores
    // no parcel. Returns the page as classified.
    BookPage classifyKpPage(const BookPage& shown, int bkind, const QString& zipcode, int san, int juso1, int juso2);
    // "입력/수정" of a clan page as the window showed it: the number is stored without dashes.
    BookPage classifyBbPage(const BookPage& shown, int bkind, const QString& name, const QString& number);
    // The same for the page (xcode, fcode, fname) as it stands now.
    void classifyKpPage(qint64 xcode, int fcode, const QString& fname, int bkind,
                        const QString& zipcode, int san, int juso1, int juso2);
    void classifyBbPage(qint64 xcode, int fcode, const QString& fname, int bkind,
                        const QString& name, const QString& number);
    // "삭제": the book as the window showed it with its pages (as listed) into the restore folder,
    // then the rows. Returns the restored paths; *leftovers gets the notice for store files that
    // could not be removed.
    QStringList withdrawBook(const PendingBook& shown, const QList<BookPage>& listed, QString* leftovers = nullptr);
    QStringList withdrawBook(qint64 xcode, const QList<BookPage>& listed, QString* leftovers = nullptr);   // the book as it stands now
    bool restoreFolderExists() const;
    const QString& redir() const { return redir_; }

    // ---- messages ---------------------------------------------------------------------------
    static QString noRestoreMessage();   // "복구할 디렉토리가 존재하지 않습니다! 환경설정을 확인하십시오."
    static QString goneMessage();        // the row changed or vanished meanwhile

private:
    void probe(const QString& step) const { if (probe_) probe_(step); }
    void checkManager() const;
    void checkClassifier(qint64 xcode) const;
    void lockBook(qint64 xcode, const PendingBook* shown = nullptr, const QList<BookPage>* pages = nullptr) const;
    PendingBook bookNow(qint64 xcode) const;   // throws goneMessage() when there is none
    BookPage pageNow(qint64 xcode, int fcode, const QString& fname) const;   // the same for a page
    // Within a transaction: the page's book locked, then the page as the window showed it.
    void lockPage(const BookPage& shown) const;
    QList<PendingBook> readBooks(SqlQuery& q) const;

    BookKindInfo info_;
    DocumentStore store_;
    QString redir_;
    FileOps& ops_;
    Clock clock_;
    WriteProbe probe_;
};
