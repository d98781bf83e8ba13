#pragma once
// Map sheets ("도면"): cadastral and forest maps (zi, c_zifile), detailed survey maps (wd,
// c_wdfile) and closed cadastral maps (pd, c_pdfile). One scanned sheet per row, found by village
// and sheet number (도호). The three kinds share the table shape (wd has no 산 column), the
// windows and this store; SheetKindInfo holds every text and statement that differs.
//
// A sheet's file lies in the village folder savedir + "<xcode>\" under a SheetStoreName:
//   wd:      "YYMMDDHHMMSS_<member>_<r1><r2>.jpg"
//   pd, zi:  "<xcode>_<sheet number>_<r1><r2>.jpg"
// r1 and r2 from RandomPositive(100) (1..99). A taken name is drawn again.
//
// Registration, change and withdrawal each go through one StoreTxn: either the row and its file
// both changed or nothing did. Registering needs the level the main window offers the register window to; changing and withdrawing need rights level 0 or 1. Keys are 64-bit and
// come from INSERT ... RETURNING; an update or delete must touch exactly the one row that was
// opened as the window showed it (key, folder, name and every column it read); anything else is
// undone and reported (goneMessage()).
#include "platform/document_store.h"
#include "platform/file_ops.h"
#include "platform/store_txn.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

enum class SheetKind { Zi, Wd, Pd };

// Everything that differs between the three kinds.
struct SheetKindInfo {
    SheetKind kind;
    QString code;            // "zi", "wd", "pd": settings section and window names
    QString table;           // "c_zifile", ...
    bool hasSan;             // the table has the 산 column
    QString document;        // "지적(임야)도", "세부측량원도", "지적폐도"
    QString viewDocument;    // "지적(임야)도", "세부원도", "폐쇄지적도" (view windows, link messages)
    bool districtByCode;     // district list ordered by xcode (else by name)
    bool viewSearchBySan;    // the view searches by 산 (zi only)
    bool editSearchBySan;    // the edit searches by 산 (pd, zi)
    bool editChangesSan;     // the edit changes 산 (zi only)
    bool editOrdered;        // the edit lists by scale and sheet number (zi); else by key
    QString withdrawCaption; // "복구" or "삭제"

    static const SheetKindInfo& of(SheetKind kind);
    static std::optional<SheetKind> fromCode(const QString& code);
};

// One row of c_zifile / c_wdfile / c_pdfile.
struct MapSheet {
    qint64 xbun = 0;
    QString xcode = QStringLiteral("00000");
    int san = 0;                        // 0 "토지", 1 "임야"; always 0 for wd
    QString doho = QStringLiteral("0"); // sheet number text, 0..999
    int xscale = 0;                     // 0..7
    QString remark;
    QString fpath;                      // "<xcode>\"
    QString fname;
};

// What the registration window hands over.
struct SheetRegistration {
    QString scanPath;
    QString xcode = QStringLiteral("00000");
    int san = 0;
    QString doho = QStringLiteral("0");
    int xscale = 0;
    QString remark;
};

// The search of the edit and view windows.
struct SheetSearch {
    QString xcode;
    std::optional<int> san;                   // only where the window searches by 산
    std::optional<std::pair<int, int>> range; // " 도호범위 :" ticked: from, to (both included)
    bool ordered = true;                      // by scale and sheet number; else by key
    bool byRemark = false;                    // ordered: the remark decides between equal sheet numbers
};

// The sheet open in the edit window, as it was listed (SheetStore::opened).
using OpenSheet = ShownRow;

// The fields of "정보 수정".
struct SheetChange {
    QString xcode = QStringLiteral("00000");
    std::optional<int> san;                   // zi only
    QString doho = QStringLiteral("0");
    int xscale = 0;
    QString remark;
};

struct SheetChangeResult {
    bool moved = false;      // the village changed: the file went to the new village's folder
    QString fpath, fname;
    OpenSheet opened;        // the sheet as this change left it
    QString leftoverMessage; // the old file could not be removed ("" when none)
};

class SheetStore {
public:
    using Clock = std::function<QDateTime()>;
    using Random = std::function<int(int n)>;   // RandomPositive(n): 1 .. n-1
    using WriteProbe = std::function<void(const QString& step)>;   // throwing undoes the command

    // savedir, redir: the kind's settings. redir may be empty where nothing is withdrawn.
    SheetStore(SheetKind kind, const QString& savedir, const QString& redir = QString(),
               FileOps& ops = FileOps::real());

    const SheetKindInfo& info() const { return *info_; }
    const DocumentStore& store() const { return store_; }
    const QString& redir() const { return redir_; }
    QString filePath(const QString& fpath, const QString& fname) const { return store_.filePath(fpath, fname); }

    void setClock(Clock clock);
    void setRandom(Random random);
    void setWriteProbe(WriteProbe probe) { probe_ = std::move(probe); }

    // ---- texts ------------------------------------------------------------------------------
    static const QStringList& scaleTexts();        // "0", "1/500" .. "1/6000" (codes 0..7)
    static QString scaleText(int code);            // "0" outside 0..7
    static int scaleCode(const QString& text);     // -1 for any other text
    static QString rightsMessage();
    static QString goneMessage();
    static QString noRestoreMessage();             // "복구할 디렉토리가 존재하지 않습니다! 환경설정을 확인하십시오."
    static QString rangeMessage();                 // "시작 도호가 범위 도호보다 큽니다! 확인하십시오."

    // ---- names --------------------------------------------------------------------------------
    static QString folderOf(const QString& xcode) { return xcode + QLatin1Char('\\'); }
    // One candidate of SheetStoreName, drawn now (r1 first, then r2).
    QString storeName(const QString& xcode, const QString& doho, int member) const;
    // The restore folder exists (an empty setting never does).
    bool restoreFolderExists() const;

    // ---- commands ---------------------------------------------------------------------------
    // The sheet m as a window that listed it shows it.
    OpenSheet opened(const MapSheet& m) const;
    // "등록": rights, then the scan into the village folder and the row, together. The new row
    // (with its key) is returned.
    MapSheet registerSheet(const SheetRegistration& reg);
    // "수정": the row's columns; when the village changes the file moves to the new village's
    // folder under a new name in the same transaction.
    SheetChangeResult changeSheet(const OpenSheet& open, const SheetChange& change);
    // "복구" / "삭제": the file into redir as "re_" + name (never over an older one) and the row
    // deleted, together. Returns the restore path.
    QString withdrawSheet(const OpenSheet& open, QString* leftoverMessage = nullptr);

    // ---- reading ----------------------------------------------------------------------------
    QList<MapSheet> search(const SheetSearch& s) const;
    QString searchStatement(const SheetSearch& s) const;
    std::optional<MapSheet> sheet(qint64 xbun) const;

private:
    void checkRights() const;
    void checkFields(const QString& xcode, const QString& doho, int xscale) const;
    MapSheet current(const OpenSheet& open) const;
    StoreTxn::Prepare lockOpened(const OpenSheet& open) const;
    void probe(const QString& step) const { if (probe_) probe_(step); }

    const SheetKindInfo* info_;
    DocumentStore store_;
    QString redir_;
    FileOps& ops_;
    Clock clock_;
    Random random_;
    WriteProbe probe_;
};
