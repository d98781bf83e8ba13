#pragma once
// GDB survey files ("GDB파일"): the bundle tables c_gdbfile, c_gdbjuso, c_gdbextfile and the GDB
// document store ([gdb] savedir, restore folder [gdb] redir). Everything the register, edit and
// view windows do that needs no window lives here.
//
// A bundle is one GDB file (one c_gdbfile row), the parcels it covers (c_gdbjuso) and its
// attachments (c_gdbextfile). The GDB file and its attachments lie in the year folder
// savedir + fpath ("2012\").
//
// Store names (GdbStoreName): a file keeps its own name while that is free in the folder; a taken
// name is drawn again from the file's own name (never from the previous candidate): stem = the
// name without its last four characters, extension = the last four, r from 1 to 999. The main file
// at registration takes stem + "_" + r + "_" + extension ("abc_417_.gdb"), every other file stem +
// "_" + r + extension ("plan_88.pdf").
//
// Every command that moves files and writes rows goes through one StoreTxn: either the rows and
// the files all stand, or nothing changed and every source is where it was. Commands name the
// bundle as the window showed it (GdbOpenBundle: its 64-bit serial number, place and columns as
// read) and read what they move from the database, never from a list on the screen; a bundle row
// changed in any shown column since the window read it refuses the command (goneMessage()). Changing commands need rights level 0 or 1 and throw VzError(rightsMessage())
// for any other user before they touch a row or a file.
#include "bundles/bundle_store_base.h"
#include "platform/store_txn.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

// One parcel of a bundle (c_gdbjuso); all six columns with xbun identify the row.
struct GdbParcel {
    QString xcode = QStringLiteral("00000"); // village code
    int san = 0;                             // 1 "임야", 0 "토지"
    int juso1 = 0;
    int juso2 = 0;
    QString zimok = QStringLiteral("00");    // land category code
    bool operator==(const GdbParcel&) const = default;
};

// An attachment of a registration (kind 0..4) and a stored attachment (c_gdbextfile).
using GdbAttachmentSource = BundleAttachmentSource;
using GdbStoredAttachment = BundleAttachment;

// One c_gdbfile row.
struct GdbBundle {
    qint64 xbun = 0;
    QString edate = QStringLiteral("00000000");
    QString ename;
    QString sdate = QStringLiteral("00000000");
    QString sname;
    int xkind = 0;
    QString remark;
    QString fpath;
    QString fname;
    int iuser = 0;
    QString idate;
    QString itime;
};

// What the registration window hands over. Dates as typed ("0000-00-00" when left empty).
struct GdbRegistration {
    QString gdbPath;                                  // folder edit + name edit
    QString surveyDate = QStringLiteral("0000-00-00");
    QString inspectionDate = QStringLiteral("0000-00-00");
    QString ename, sname;
    int xkind = 0;
    QString remark;
    QList<GdbParcel> parcels;                         // in list order
    QList<GdbAttachmentSource> attachments;           // in list order
};

using GdbRegistered = BundleRegistered;

// A registration check that failed: which field gets the focus and the message.
struct GdbCheck {
    enum Field { None, File, SurveyDate, InspectionDate, MainLot };
    Field field = None;
    QString message;
    bool ok() const { return field == None; }
};

using GdbSearch = BundleSearch;

// One result row.
struct GdbFound {
    qint64 xbun = 0;
    QString edate, ename, sdate, sname;
    int xkind = 0;
    QString fpath, fname;
};

// The bundle open in a window as it read it (GdbStore::opened). Commands refuse to act when the
// row no longer stands so (changed or withdrawn elsewhere meanwhile).
using GdbOpenBundle = ShownRow;

// The fields of "GDB파일 정보 수정". Dates as typed.
struct GdbBundleChange {
    QString surveyDate;
    QString ename;
    QString inspectionDate = QStringLiteral("0000-00-00");
    QString sname;
    int xkind = 0;
    QString remark;
};

struct GdbChangeResult {
    bool moved = false;          // the year folder changed: the files went there
    QString fpath, fname;        // where the GDB file stands now
    GdbOpenBundle opened;        // the bundle as this change left it
    QStringList attachmentNames; // new names, in the order of the moved rows
    QString leftoverMessage;
};

struct GdbWithdrawResult {
    QStringList restored;        // full paths in the restore folder: the GDB file first
    QString leftoverMessage;
};

class GdbStore : public BundleStoreBase {
public:
    enum class Order { ByYear, ByDate };        // view window: survey year; edit window: survey date

    // savedir, redir: the [gdb] settings. The restore folder is never replaced by another one: a
    // withdrawal into a missing restore folder is refused. The random source is RandomPositive(n);
    // the write probe sees "c_gdbfile", "c_gdbjuso 1", ..., "c_gdbextfile 1", ... and last
    // "commit".
    explicit GdbStore(const QString& savedir, const QString& redir = QString(), FileOps& ops = FileOps::real());

    // ---- codes and texts ----------------------------------------------------------------------
    static const QStringList& kindListTexts();   // the kind lists: "지상경계점등록부(pdf)" .. "GDB 파일(gdb)"
    static const QStringList& gridKindTexts();   // the attachment grids: .. "CAD파일(dwg, dxf)", "GDB파일(gdb)"
    static QString gridKindText(int kind);       // "" outside 0..4
    static int gridKindCode(const QString& text); // exact; -1 for any other text
    static QString gdbDialogFilter();
    static QString attachmentDialogFilter();

    // ---- store names --------------------------------------------------------------------------
    // GdbStoreName: attempt 0 gives the name itself; attempt n > 0 a drawn candidate.
    static QString storeName(const QString& name, int r, bool mainFile);
    QString drawName(const QString& name, int attempt, bool mainFile) const;
    // "2012\" from a typed survey date; the current year when its year is "0000".
    QString yearFolder(const QString& surveyDate) const;
    static QString dashDateToYmd(const QString& dashed);   // "0000-00-00" -> "00000000"
    bool badDate(const QString& dashed) const;

    // ---- registration -------------------------------------------------------------------------
    GdbCheck checkRegistration(const GdbRegistration& reg) const;
    // Registers a bundle for the logged-in user. Throws VzError when nothing was registered.
    GdbRegistered registerBundle(const GdbRegistration& reg);

    // ---- reading ------------------------------------------------------------------------------
    QList<GdbFound> search(const GdbSearch& s, Order order) const;
    static QString searchStatement(const GdbSearch& s, Order order);
    // Serial mode: from .. to (both included), or the one serial number when to is empty.
    QList<GdbFound> searchSerial(qint64 from, std::optional<qint64> to) const;

    std::optional<GdbBundle> bundle(qint64 xbun) const;
    QList<GdbParcel> parcels(qint64 xbun) const;              // by xcode, san, juso1, juso2, zimok
    QList<GdbStoredAttachment> attachments(qint64 xbun) const; // by kind
    static qint64 countParcels(qint64 xbun);

    // ---- the bundle ---------------------------------------------------------------------------
    // The bundle b as a window that read it shows it.
    static GdbOpenBundle opened(const GdbBundle& b);
    // "수정": survey date required. When the year folder changes, the GDB file and every
    // attachment row move there (year-change names) in the same transaction.
    GdbChangeResult changeBundle(const GdbOpenBundle& open, const GdbBundleChange& change);
    // "묶음삭제": every file into the restore folder as "re_" + name (a clash there draws
    // "re_" + stem + "_N" + suffix) and the rows of the three tables deleted, together.
    GdbWithdrawResult withdrawBundle(const GdbOpenBundle& open);

    // ---- parcels ------------------------------------------------------------------------------
    bool parcelExists(qint64 xbun, const GdbParcel& p) const;
    // "추가(등록)": refused with "이미 추가된 지번입니다! 확인하십시오." when stored already.
    void addParcel(const GdbOpenBundle& open, const GdbParcel& p);
    // "삭제": exactly the one row; the last parcel of a bundle is never withdrawn.
    void withdrawParcel(const GdbOpenBundle& open, const GdbParcel& p);

    // ---- attachments --------------------------------------------------------------------------
    // "추가": moves the file into the bundle's folder under its attachment store name and inserts
    // its row. Returns the stored name.
    QString addAttachment(const GdbOpenBundle& open, const QString& sourcePath, int kind,
                          QString* leftoverMessage = nullptr);
    // "수정": the kind of the one attachment (kind, fname).
    void changeAttachmentKind(const GdbOpenBundle& open, int oldKind, const QString& fname, int newKind);
    // "삭제": the file into the restore folder and its row deleted, together. Returns the
    // restore path.
    QString withdrawAttachment(const GdbOpenBundle& open, int kind, const QString& fname,
                               QString* leftoverMessage = nullptr);

    static QString rightsMessage();
    static QString goneMessage();
    static QString noRestoreMessage();   // "복구할 디렉토리가 존재하지 않습니다! 환경설정을 확인하십시오."
    static QString lastParcelMessage();  // "한개 이상의 지번은 존재해야 합니다! 묶음삭제를 선택하여 재등록하십시오."
    static QString duplicateParcelMessage(); // "이미 추가된 지번입니다! 확인하십시오."

private:
    void checkRights() const;
    void checkRestoreFolder() const;
    GdbBundle current(const GdbOpenBundle& open) const;
};
