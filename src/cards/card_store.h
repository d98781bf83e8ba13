#pragma once
// Land register cards: the colour cards (c_cardfile2, [card2] savedir), which this program
// registers, changes and withdraws, and the black-and-white cards (c_cardfile, [card] savedir),
// which it only reads. Everything the card windows do that needs no window lives here.
//
// Every scanned side of a card is one file and one row. A colour page lies in
// savedir + ZeroPad(village, 5) + "\" + ZeroPad(category, 2) + "\" under CardStoreName:
// local code (5) + village (5) + "01" + category (2) + main lot (4) + sub lot (4) + side
// ("01" front, "02" back) + the last four characters of the source path; a name that is taken
// gets two random digits before the extension, drawn anew for every try.
//
// Registration, change and withdrawal go through StoreTxn: names are reserved exclusively, the
// files are linked or copied and checked, the rows are written in one transaction and the old
// files go only after the commit. A command either happens whole or leaves rows and files as
// they were. A change or withdrawal acts only when exactly one row has the page's key.
//
// Keys (xbun) are 64-bit throughout.
#include "platform/document_store.h"
#include "platform/file_ops.h"
#include "platform/store_txn.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

enum class CardCollection { Color, Bw };

// The fixed category code sets of the card windows and the statistics.
namespace GubunCodeSets {
const QList<int>& bookPages();      // 부책: 4, 5, 8, 9, 13, 14, 17, 18, 20
const QList<int>& cardPagesBw();    // 카드 (black-and-white)
const QList<int>& cardPagesColor(); // 카드 (colour): the black-and-white set and 21, 22
bool isForest(int gubun);           // 6..9, 15..18
// The forest set as statement lines (fixed text, no values).
QString forestClause();             // " and (((gubun >= 6) and (gubun <= 9)) or ((gubun >= 15) and (gubun <= 18))) "
QString landClause();               // " and not (...) "
} // namespace GubunCodeSets

// A page to register (one row of the pending list) or the new values of a change.
struct CardPage {
    QString xcode = QStringLiteral("00000"); // village code
    int gubun = 0;                           // level-3 category code
    int juso1 = 0;
    int juso2 = 0;
    QString juso3;                           // building name
    int frck = 0;                            // 0 front, anything else back
    QString source;                          // registration: the scanned file
};

// One stored page with its category names.
struct CardRow {
    qint64 xbun = 0;
    QString xcode;
    int gubun = 0;
    int juso1 = 0, juso2 = 0;
    QString juso3;
    int frck = 0;
    QString fpath, fname;
    QString name1, name2, name3;   // GetGubun3Name modes 1, 2, 3

    QString sideText() const { return frck == 0 ? QStringLiteral("앞면") : QStringLiteral("뒷면"); }
    QString relativePath() const { return fpath + fname; }
};

// A parcel search of the card windows.
struct CardSearch {
    enum class Order {
        GubunBuildingSide,   // colour view: " order by gubun, juso3, frck" always
        BuildingOrGubun,     // black-and-white view and edit: juso3, frck with a filter, else gubun, frck
    };
    QString xcode;
    int juso1 = 0;
    int juso2 = 0;
    QString building;              // prefix filter; empty: none
    std::optional<bool> forest;    // edit window: true forest cards, false land cards
    Order order = Order::BuildingOrGubun;
};

class CardStore {
public:
    using Clock = std::function<QDateTime()>;
    // Test seam: called before each row write ("c_cardfile2 1", ..., "update", "delete") and
    // last with "commit"; throwing there undoes the command like a failed write.
    using WriteProbe = std::function<void(const QString& step)>;

    // savedir: the collection's savedir; redir: [card2] redir (withdrawal only).
    CardStore(CardCollection collection, const QString& savedir, const QString& redir = QString(),
              FileOps& ops = FileOps::real());

    CardCollection collection() const { return collection_; }
    static QString table(CardCollection c);     // c_cardfile2 / c_cardfile
    static QString section(CardCollection c);   // card2 / card
    const DocumentStore& store() const { return store_; }
    QString filePath(const QString& relativePath) const;   // savedir + fpath + fname
    void setClock(Clock clock);
    void setWriteProbe(WriteProbe probe) { probe_ = std::move(probe); }

    // ---- names ------------------------------------------------------------------------------
    // "25021\03\" of a village code and a category code.
    static QString folderOf(const QString& xcode, int gubun);
    // The 24-character base of CardStoreName (longer when a value is wider than its field).
    static QString storeBase(const QString& localcode, const QString& xcode, int gubun, int juso1,
                             int juso2, int frck);
    // The last four characters of a path (".jpg"; "jpeg" for ".jpeg").
    static QString extensionOf(const QString& path);
    // Candidate `attempt` of CardStoreName: base + extension, then base + two random digits
    // (RandomOfDigits(100, 2)) + extension for kTwoDigitDraws draws, then one digit more per
    // draw up to nine, so a much-registered page side still finds a free name.
    static constexpr int kTwoDigitDraws = 10;
    static QString CardStoreName(const QString& base, const QString& extension, int attempt);
    // A restore name: "re_" + YYMMDDHHMMSS + RandomPositive(100) + RandomPositive(100) + extension.
    QString RecoveryName(const QString& extension) const;

    // ---- reading ----------------------------------------------------------------------------
    QList<CardRow> search(const CardSearch& s) const;
    std::optional<CardRow> page(qint64 xbun) const;

    // ---- changes (colour cards, rights level 0 or 1) ------------------------------------------
    // Registers every page of the list in one command; returns the new keys in list order.
    QList<qint64> registerPages(const QList<CardPage>& pages);
    // Moves the page as the window showed it (shown: its row of the search) to the folder and
    // name of its new values and writes them. Returns the row. A page changed elsewhere since the
    // window showed it is refused (goneMessage()). *note gets the notice for a page file that was
    // already gone ("" when none).
    CardRow changePage(const CardRow& shown, const CardPage& values, QString* note = nullptr);
    CardRow changePage(qint64 xbun, const CardPage& values, QString* note = nullptr);   // the page as it stands now
    // Moves the page's file (as the window showed it) into the restore folder and deletes its
    // row; refused like a change. Returns the full path of the set-aside file ("" when the file
    // was already gone; *note then names it).
    QString withdrawPage(const CardRow& shown, QString* note = nullptr);
    QString withdrawPage(qint64 xbun, QString* note = nullptr);   // the page as it stands now
    // The restore folder exists.
    bool redirExists() const;

    static QString rightsMessage();   // "사용 권한이 없는 기능입니다! 확인하십시오."
    static QString goneMessage();     // the page is no longer there

private:
    void requireColourManager() const;
    StoreTxn::Prepare lockRead(const CardRow& row) const;
    CardCollection collection_;
    DocumentStore store_;
    QString redir_;
    FileOps& ops_;
    Clock clock_;
    WriteProbe probe_;
};
