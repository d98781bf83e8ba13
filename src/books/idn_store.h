#pragma once
// Land-movement resolution books ("이동결의서"): the tables c_idnbook, c_idnfile, c_idnown,
// c_idnbefor, c_idnafter and the book store ([idn] savedir). Everything the three book windows do
// that needs no window lives here.
//
// A book is a folder of pages below savedir: fpath = sdate + "\" + xcode + "\". Registration puts
// every page there as a waiting page (xkind 0); later the pages are classified, inserted,
// withdrawn, and the book's year, classification number and title changed.
//
// Every changing command is all-or-nothing: the files move through StoreTxn and the rows of one
// command are written in one transaction, so a book is never left half renumbered or half moved.
// A page row is named by (xcode, fcode, fname); a change that does not hit exactly that one row
// is undone and reported. Book numbers are 64-bit and come from INSERT ... RETURNING.
//
// Changing commands need rights level 0 or 1 (the windows that offer them are hidden from level 2).
#include "books/book_common.h"
#include "platform/document_store.h"
#include "platform/file_ops.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct IdnBook : BookRow {
    QString sdate;   // "YYYY"
};

struct IdnPage {
    qint64 xcode = 0;
    int fcode = 0;   // page number 1..n
    int xkind = 0;   // c_idnkind code; 0 waiting
    int gkind = 0;   // c_idngubun code; 0 none
    QString fpath, fname;
    bool entered() const { return xkind != 0; }
};

// What an edit window showed of a book when a command was given: the book row as it opened it
// and the book's pages in order. A change is checked against this, not against a read of its own.
struct IdnBookView {
    IdnBook book;
    QList<IdnPage> pages;
};

struct IdnParcel {
    QString zipcode = QStringLiteral("00000");
    int san = 0;
    int juso1 = 0;
    int juso2 = 0;
    bool after = false;   // c_idnafter ("이동후"), else c_idnbefor ("이동전")
    bool operator==(const IdnParcel&) const = default;
};

struct IdnApplicant {
    QString oname;   // trimmed
    QString oreg;    // six digits or ""
};

// A page that carries a parcel, with its book (the integrated search's rows).
struct IdnParcelPage {
    qint64 xcode = 0;
    int fcode = 0;
    QString sdate, bname;
    QString fpath, fname;
};

// One row of a book search (the applicant columns only for an applicant search).
struct IdnFound {
    qint64 xcode = 0;
    QString sdate, kname, bname;
    QString oname, oreg;
};

struct IdnRegistration {
    QString sdate;             // "YYYY" as shown
    QString kname, bname;      // trimmed by the store
    QStringList pages;         // full paths of the scans, in page order
};

struct IdnRegistered {
    qint64 xcode = 0;
    QString fpath;
    QStringList names;         // stored names in page order
    QString leftoverMessage;   // scans that could not be removed from the user's folder
};

// What a page's classification writes.
struct IdnPageEntry {
    int xkind = 0;
    int gkind = 0;                           // only for application kinds
    bool application = false;                // "신청서" / "토지이동지조서"
    std::optional<IdnApplicant> applicant;   // replaced only when given
    QList<IdnParcel> parcels;                // in list order
};

enum class IdnApplicantMode { Name, Number, Both };

class IdnStore {
public:
    explicit IdnStore(const QString& savedir, FileOps& ops = FileOps::real());

    void setClock(BookCommon::Clock clock);
    void setRandom(BookCommon::Random random);
    const DocumentStore& store() const { return store_; }
    QString filePath(const QString& fpath, const QString& fname) const { return store_.filePath(fpath, fname); }

    // ---- names and rules --------------------------------------------------------------------
    static QString bookFolder(const QString& sdate, qint64 xcode);          // "2024\57\"
    // BookPageStoreName of a registered page (attempt 0: "57_0003.jpg").
    QString registeredPageName(qint64 xcode, int page, const QString& sourceName, int attempt) const;
    // BookPageStoreName of a page added later ("57_3_<stamp><r1><r2>.jpg").
    QString addedPageName(qint64 xcode, int page) const;
    QString makeRegcode() const;
    static bool isApplicationKind(const QString& kindName);   // "신청서", "토지이동지조서"
    // Messages.
    static QString noBookMessage();     // the book vanished or its number is unknown
    static QString pageChangedMessage();

    // ---- registration -----------------------------------------------------------------------
    // "서류를 추가한 후 등록하십시오!" / "필수 정보를 입력한 후 등록하십시오!" or "" when fine.
    static QString checkRegistration(const IdnRegistration& reg);
    // Registers a waiting book: the book row, every page moved into sdate\xcode\ and its row.
    // Throws VzError when nothing was registered (no book row, no page, scans where they were).
    IdnRegistered registerBook(const IdnRegistration& reg);

    // ---- reading ----------------------------------------------------------------------------
    std::optional<IdnBook> book(qint64 xcode) const;
    QList<IdnPage> pages(qint64 xcode) const;                   // by page number
    // The book and its pages as they stand now (what a window opening it shows).
    std::optional<IdnBookView> view(qint64 xcode) const;
    // Books with a waiting page: all for level 0, else those the user registered.
    static QList<qint64> waitingBookCodes(int userpower, int usercode);
    static QList<IdnFound> searchByYear(const QString& sdate);
    static QList<IdnFound> searchByKname(const QString& text);   // contains, literally
    static QList<IdnFound> searchByTitle(const QString& text);   // contains, literally
    static QList<IdnFound> searchByCode(qint64 xcode);
    static QList<IdnFound> searchByParcel(bool after, const QString& zipcode, int san, int juso1, int juso2);
    static QList<IdnFound> searchByApplicant(IdnApplicantMode mode, const QString& name, const QString& reg);
    // Page numbers of a book that carry the parcel / the applicant.
    static QList<int> pagesWithParcel(qint64 xcode, bool after, const QString& zipcode, int san, int juso1, int juso2);
    static QList<int> pagesWithApplicant(qint64 xcode, const QString& name, const QString& reg);
    // Every page of every book that carries the parcel before (or after) the movement, with its
    // book's year and name, ordered by book and page; each page once. One statement.
    static QList<IdnParcelPage> parcelPages(bool after, const QString& zipcode, int san, int juso1, int juso2);
    static std::optional<IdnApplicant> applicant(qint64 xcode, int fcode);
    static QList<IdnParcel> parcels(qint64 xcode, int fcode);    // before first, then after
    // The stored number of the first applicant of that exact name ("" when none).
    static QString knownApplicantReg(const QString& name);

    // ---- changes ----------------------------------------------------------------------------
    // The position of a page to add: requested 0 -> before the selected page (selected > 0) or
    // after the last; n > 0 -> n when n <= last, else last + 1.
    static int insertPosition(int requested, int selectedPage, int lastPage);
    // Inserts a page at position p of the book as the window showed it: before the page shown as
    // number p (p <= its page count) or after the last page; the later pages shift up. Pages
    // other workstations added or withdrew meanwhile are no reason to refuse: the new page still
    // goes before the page the clerk chose (or after the last one). Refused (pageChangedMessage())
    // when the book's year changed or the chosen page is gone. Returns the page number it got.
    int insertPage(const IdnBookView& shown, int p, const QString& sourcePath, int xkind);
    // The same for a window that opened the book just now.
    int insertPage(qint64 xcode, int p, const QString& sourcePath, int xkind);
    // Withdraws page fcode into redir ("re_" + name), deletes its rows and shifts the later pages
    // down. Refused for the last page of a book. Returns the files that were already missing.
    QStringList withdrawPage(qint64 xcode, int fcode, const QString& fname, const QString& redir);
    // Withdraws the whole book as the window showed it into redir and deletes its rows from all
    // five tables; refused when the book row or its pages changed since.
    QStringList withdrawBook(const IdnBookView& shown, const QString& redir);
    QStringList withdrawBook(qint64 xcode, const QString& redir);   // the book as it stands now
    // Changes year, classification number and title of the book as the window showed it (refused
    // with pageChangedMessage() when its row or pages changed since); a new year moves every page
    // file into the new book folder (a clash gets a new name) and rewrites fpath (and fname) of
    // every page.
    QStringList changeBook(const IdnBookView& shown, const QString& sdate, const QString& kname, const QString& bname);
    // The same for the book as it stands now; openedYear, when given, is the year the window
    // showed: a book whose year changed since is refused.
    QStringList changeBook(qint64 xcode, const QString& sdate, const QString& kname, const QString& bname,
                           const QString& openedYear = QString());
    // "입력": a waiting page gets its kind (and for application kinds type, applicant, parcels).
    void enterPage(qint64 xcode, int fcode, const QString& fname, const IdnPageEntry& entry);
    // "수정": an entered page gets a new kind; leaving the application kinds drops applicant and
    // parcels, staying or becoming one replaces the parcels (and the applicant when given).
    void changePage(qint64 xcode, int fcode, const QString& fname, const IdnPageEntry& entry);
    // After a command that moved files went through: the old files (the user's scan, a stored
    // page) that could not be removed, as a message for the user; "" when there were none.
    QString leftoverMessage() const;

private:
    void requireUser() const;
    IdnPage pageRow(qint64 xcode, int fcode, const QString& fname) const;
    void lockPageBook(qint64 xcode) const;

    DocumentStore store_;
    FileOps& ops_;
    BookCommon::Clock clock_;
    BookCommon::Random random_;
    QStringList leftovers_;
};
