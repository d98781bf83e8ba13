#pragma once
// Area measurement book sheets ("면적측정부"): the tables c_mzfile and c_mzjuso and the area-book
// document store ([mz] savedir, restore folder [mz] redir). Everything the registration, edit and
// view windows do that needs no window lives here, so tests drive it directly.
//
// A sheet is one scanned page (one c_mzfile row) with the parcels it records (c_mzjuso rows).
// Its file lies in savedir + fpath, fpath being the village code of its first parcel and the
// sheet's year ("25021\2009\"); a sheet without parcels lies in the year folder ("2009\").
//
// Store names (AreaSheetStoreName): "YYMMDDHHMMSS_<member>_<r1><r2>.jpg", r1 and r2 from 1 to 99
// without leading zeros; a name that stands already is drawn again with a new time stamp and new
// random parts. The extension is always "jpg" (the loader reads scans by content).
//
// Registration, a change of year (which re-files the scan) and withdrawal go through StoreTxn:
// the file and the rows change together or not at all, the key comes from INSERT ... RETURNING,
// and a source is removed only after the commit. Parcel rows have no key of their own: a parcel
// is named by its six stored values, and a change or deletion succeeds only when exactly one row
// changed. Every changing command needs rights level 0 or 1.
//
// Serial numbers (xbun) are 64-bit throughout.
#include "bundles/bundle_store_base.h"
#include "platform/store_txn.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

// One parcel of a sheet (c_mzjuso), also the key that finds its row again.
struct MzParcel : BundleParcelAddress {
    bool operator==(const MzParcel& o) const {
        return xcode == o.xcode && san == o.san && juso1 == o.juso1 && juso2 == o.juso2 && zimok == o.zimok;
    }
};

// One c_mzfile row.
struct MzSheet {
    qint64 xbun = 0;
    QString xdate;                           // year "2009"
    int xkind = 0;                           // kind code (c_ckkind)
    int xscale = 0;                          // scale code 0..7
    QString doho = QStringLiteral("0");      // sheet number
    QString remark;
    QString fpath;                           // "25021\2009\"
    QString fname;
    int parcels = 0;                         // number of c_mzjuso rows (searches fill it)
};

// What the registration window hands over.
struct MzRegistration {
    QString scanPath;                        // pathname + imgname
    QString year;                            // as typed
    int xkind = 0;
    int xscale = 0;
    QString doho = QStringLiteral("0");
    QString remark;
    QList<MzParcel> parcels;                 // in list order; may be empty
};

using MzRegistered = BundleRegistered;

// The sheet open or listed in the edit window as it read it (MzStore::opened). Commands refuse
// to act when the row no longer stands so (changed or withdrawn elsewhere meanwhile).
using MzOpenSheet = ShownRow;

// The fields of "면적측정부 정보 수정".
struct MzSheetChange {
    QString year;
    int xkind = 0;
    int xscale = 0;
    QString doho = QStringLiteral("0");
    QString remark;
};

struct MzChangeResult {
    bool moved = false;                      // the year changed: the scan went to a new folder
    QString fpath, fname;                    // where the scan stands now
    MzOpenSheet opened;                      // the sheet as this change left it
    QString leftoverMessage;
};

// A parcel search (view window and the edit window's "지번검색").
using MzSearch = BundleSearch;

class MzStore : public BundleStoreBase {
public:
    // savedir, redir: the [mz] settings (redir only matters to withdrawals). The random source is
    // RandomPositive(n); the write probe sees "c_mzfile", "c_mzjuso 1", ... and last "commit".
    explicit MzStore(const QString& savedir, const QString& redir = QString(), FileOps& ops = FileOps::real());

    // ---- codes, names and checks ------------------------------------------------------------
    static const QStringList& scaleTexts();            // "0", "1/500" .. "1/6000" (codes 0..7)
    // The folder of a sheet: village part + "\" + year + "\"; no village gives the year folder.
    // An empty year takes the current year.
    QString storeFolder(const QString& xcode, const QString& year) const;
    // One candidate name, drawn now (reads the clock, draws r1 and r2).
    QString makeStoreFileName(int member) const;
    // The registration's year check: a number from 1000 to the current year.
    bool badRegistrationYear(const QString& year) const;

    // ---- registration ---------------------------------------------------------------------------
    // "등록": rights, the year check, then the store transaction (folder, scan, c_mzfile row with
    // its key, one c_mzjuso row per parcel in list order). Throws VzError when nothing happened.
    MzRegistered registerSheet(const MzRegistration& reg);

    // ---- reading ----------------------------------------------------------------------------------
    // View window: sheets carrying the parcel, each once, ordered by year (then serial number).
    QList<MzSheet> search(const MzSearch& s) const;
    // Edit window, "지번검색", and the area-book tab of the integrated search: the same sheets
    // ordered by serial number.
    QList<MzSheet> searchBySerial(const MzSearch& s) const;
    // Edit window, "등록종목검색": sheets of a kind (none: every kind) in a year range, by year.
    QList<MzSheet> searchByKind(std::optional<int> kind, std::pair<int, int> years) const;
    std::optional<MzSheet> sheet(qint64 xbun) const;
    // Ordered by xcode, san, juso1, juso2, zimok.
    QList<MzParcel> parcels(qint64 xbun) const;
    static qint64 countParcels(qint64 xbun);

    // ---- changes (edit window) ---------------------------------------------------------------------
    // The sheet s as a window that read it shows it (its parcel count is no column of the row).
    static MzOpenSheet opened(const MzSheet& s);
    // "수정": a year other than the stored one re-files the scan (new folder from the sheet's first
    // parcel, "00000" without parcels; new name) in the same transaction as the row update.
    MzChangeResult changeSheet(const MzOpenSheet& open, const MzSheetChange& change);
    // "복구": the scan into the restore folder as "re_" + name (never over an older file) and the
    // rows of both tables deleted, together. Returns the restore path.
    QString withdrawSheet(const MzOpenSheet& open, QString* leftoverMessage = nullptr);

    // ParcelExistsInBundle.
    bool parcelExists(qint64 xbun, const MzParcel& p) const;
    // "추가": refused with "이미 추가된 지번입니다! 확인하십시오." when the sheet has the parcel.
    void addParcel(const MzOpenSheet& open, const MzParcel& p);
    // "수정": the one row `row` gets the values of `to`.
    void correctParcel(const MzOpenSheet& open, const MzParcel& row, const MzParcel& to);
    // "일괄수정": every parcel of the sheet to village xcode. Returns the rows changed (> 0).
    int moveParcelsToVillage(const MzOpenSheet& open, const QString& xcode);
    // "삭제": the one row `row`; the last parcel of a sheet is never deleted.
    void deleteParcel(const MzOpenSheet& open, const MzParcel& row);

    // ---- messages -------------------------------------------------------------------------------------
    static QString rightsMessage();      // level 2 trying a change
    static QString goneMessage();        // the open sheet no longer stands as it was opened
    static QString noRestoreMessage();   // "복구할 디렉토리가 존재하지 않습니다! 환경설정을 확인하십시오."
    static QString lastParcelMessage();  // "한개 이상의 지번은 존재해야 합니다! ..."
    static QString duplicateMessage();   // "이미 추가된 지번입니다! 확인하십시오."

private:
    void checkRights() const;
    MzSheet current(const MzOpenSheet& open) const;
};
