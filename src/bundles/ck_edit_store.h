#pragma once
// Everything the survey-map edit window does that needs no window: the searches of its result
// list, the change of a bundle (moving the scan and every attachment when the survey year
// changes), the withdrawal of a whole bundle, and the parcel and attachment commands.
//
// Every command names the bundle as the window showed it (CkOpenBundle: its serial number, place
// and columns as read) and reads what it moves from the database, never from a list on the
// screen: the scan and the attachments of a year change or a withdrawal are the rows that stand
// at that moment. A bundle row that changed in any shown column since the window read it refuses
// the command (goneMessage()), so another workstation's change is never overwritten. The files
// and the rows of one command go through one StoreTxn, so either everything happened or nothing
// changed.
//
// Parcel rows have no key of their own. A parcel is named by every value stored in its row
// (village code, 산, main and sub lot number, land category, marker centre; NULL cells
// included), and a correction or withdrawal succeeds only when exactly one row changed:
// anything else is undone and reported.
//
// Changing commands need rights level 0 or 1; they throw VzError(CkStore::rightsMessage())
// for any other user before they touch a row or a file.
#include "bundles/ck_store.h"
#include "platform/document_store.h"
#include "platform/file_ops.h"
#include "platform/store_txn.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

// The search of the edit window by parcel.
using CkEditSearch = BundleSearch;

// One row of the edit window's result list.
struct CkEditRow {
    qint64 xbun = 0;
    QString edate, ename, sdate, sname;
    int xkind = 0;
    int xscale = 0;
    QString doho;
    QString fpath, fname;
    std::optional<int> parcels;               // count of parcel rows (parcel searches only)
};

// The bundle open in the window as it read it (CkEditStore::opened). Commands refuse to act when
// the row no longer stands so (changed or withdrawn elsewhere meanwhile).
using CkOpenBundle = ShownRow;

// The information fields of "측량결과도 정보 수정". Dates as typed ("YYYY-MM-DD").
struct CkBundleChange {
    QString surveyDate;
    QString ename;
    QString inspectionDate = QStringLiteral("0000-00-00");
    QString sname;
    int xkind = 0;
    int xscale = 0;
    QString doho = QStringLiteral("0");
    int ltx = 0, lty = 0, rtx = 0, rty = 0;
    int lbx = 0, lby = 0, rbx = 0, rby = 0;
    QString remark;
};

struct CkChangeResult {
    bool moved = false;            // the survey year changed: the files went to a new year folder
    QString fpath, fname;          // where the scan stands now
    CkOpenBundle opened;           // the bundle as this change left it
    QStringList attachmentNames;   // new stored names, in the order of the moved rows
    QString leftoverMessage;       // old files that could not be removed ("" when none)
};

struct CkWithdrawResult {
    QStringList restored;          // full paths in the restore folder: the scan first
    QString leftoverMessage;
};

// A parcel row as stored: the values that find it again.
struct CkParcelKey {
    QString xcode;
    int san = 0;
    int juso1 = 0;
    std::optional<int> juso2;      // NULL in rows written outside the system
    QString zimok;
    std::optional<int> xv, yv;

    static CkParcelKey of(const CkParcel& p) { return {p.xcode, p.san, p.juso1, p.juso2, p.zimok, p.xv, p.yv}; }
};

class CkEditStore {
public:
    // savedir and redir: the [ck] settings. The restore folder is never replaced by another one:
    // a withdrawal into a missing restore folder is refused.
    CkEditStore(const QString& savedir, const QString& redir, FileOps& ops = FileOps::real());

    // Test seam: called before each row write of a change or withdrawal ("c_ckfile",
    // "c_ckextfile 1", ...) and last with "commit"; throwing there undoes the command.
    using WriteProbe = std::function<void(const QString& step)>;
    void setWriteProbe(WriteProbe probe) { probe_ = std::move(probe); }

    CkStore& base() { return base_; }
    const CkStore& base() const { return base_; }
    const QString& redir() const { return redir_; }
    // The restore folder exists (an empty setting never does).
    bool restoreFolderExists() const;

    // ---- searches --------------------------------------------------------------------------
    // Bundles carrying the parcel, ordered by inspection date (then serial number).
    QList<CkEditRow> search(const CkEditSearch& s) const;
    // Serial mode: from .. to (both included), or the one serial number when to is empty.
    QList<CkEditRow> searchSerial(qint64 from, std::optional<qint64> to) const;
    static QString searchStatement(const CkEditSearch& s);
    static qint64 countParcels(qint64 xbun);

    // ---- the bundle --------------------------------------------------------------------------
    // The bundle b as a window that read it shows it.
    static CkOpenBundle opened(const CkBundle& b);
    // "수정": checks the survey date ("측량일자 형식이 잘못 입력되었습니다! 확인하십시오."), then
    // updates the row. When the year folder of the new survey date differs from the stored
    // folder, the scan and every attachment row of the bundle move there under new names in the
    // same transaction.
    CkChangeResult changeBundle(const CkOpenBundle& open, const CkBundleChange& change);
    // "묶음삭제": the scan and every attachment into the restore folder as "re_" + name (an
    // older file of that name stays; the new one gets "_1", "_2", ...), and the rows of the
    // three tables deleted, in one transaction.
    CkWithdrawResult withdrawBundle(const CkOpenBundle& open);

    // ---- parcels -------------------------------------------------------------------------------
    // ParcelExistsInBundle: a row with this village, 산, lot numbers and land category.
    bool parcelExists(qint64 xbun, const QString& xcode, int san, int juso1, int juso2, const QString& zimok) const;
    // "등록": a new parcel with its marker centre. Refused with "이미 마킹된 지번입니다! 확인하십시오."
    // when the parcel is stored already.
    void addParcel(const CkOpenBundle& open, const CkParcel& parcel);
    // "수정": new address and land category for the one row `row`; its marker stays. Refused
    // with "이미 추가된 지번입니다! 확인하십시오." when the new parcel is stored already.
    void correctParcel(const CkOpenBundle& open, const CkParcelKey& row, const QString& xcode, int san,
                       int juso1, int juso2, const QString& zimok);
    // "일괄수정": every parcel of the bundle to village xcode. Returns the rows changed (> 0).
    int moveParcelsToVillage(const CkOpenBundle& open, const QString& xcode);
    // "삭제": the one row `row`; the last parcel of a bundle is never withdrawn.
    void withdrawParcel(const CkOpenBundle& open, const CkParcelKey& row);

    // ---- attachments -------------------------------------------------------------------------
    // "추가": moves the chosen file into the bundle's folder (extension "jpg", sequence = the
    // number of attachments + 2) and inserts its row. Returns the stored name.
    // A source that could not be removed afterwards is named in *leftoverMessage.
    QString addAttachment(const CkOpenBundle& open, const QString& sourcePath, int kind,
                          QString* leftoverMessage = nullptr);
    // "수정": the kind of the one attachment (xbun, kind, fname).
    void changeAttachmentKind(const CkOpenBundle& open, int oldKind, const QString& fname, int newKind);
    // "삭제": the attachment's file into the restore folder and its row deleted, together.
    // Returns the restore path.
    QString withdrawAttachment(const CkOpenBundle& open, int kind, const QString& fname,
                               QString* leftoverMessage = nullptr);

    // Messages of the refusals.
    static QString goneMessage();       // the open bundle no longer stands as it was opened
    static QString noRestoreMessage();  // "복구할 디렉토리가 존재하지 않습니다! 환경설정을 확인하십시오."
    static QString lastParcelMessage(); // "한개 이상의 지번은 존재해야 합니다! ..."

private:
    void checkRights() const;
    // The stored row of the open bundle; throws goneMessage() when it no longer matches.
    CkBundle current(const CkOpenBundle& open) const;
    void checkRestoreFolder() const;

    void probe(const QString& step) const { if (probe_) probe_(step); }

    CkStore base_;
    QString redir_;
    FileOps& ops_;
    WriteProbe probe_;
};
