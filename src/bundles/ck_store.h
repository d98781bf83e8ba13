#pragma once
// Survey result maps ("측량결과도"): the bundle tables c_ckfile, c_ckjuso, c_ckextfile and the
// survey-map document store ([ck] savedir). Everything the registration and view windows do
// that needs no window lives here, so it runs the same from a window, the demo set-up and tests.
//
// A bundle is one scanned map (one c_ckfile row), its parcels (c_ckjuso rows with the marker
// centre in image pixels) and its attachments (c_ckextfile rows). The map and its attachments lie
// in the year folder savedir + fpath ("2012\").
//
// Registration goes through StoreTxn: names are taken exclusively, the files are linked or copied
// and checked, the rows are written in one transaction with the key from INSERT ... RETURNING,
// and the user's files are removed only after the commit. Any failure before that leaves no row,
// no new store file and every source where it was.
//
// Store names (MakeStoreFileName): "YYMMDDHHMMSS_<sequence>_<member>_<r>.<extension>", r from 1
// to 999; a name that stands already is drawn again with a new time stamp and a new r. The main
// scan always gets the extension "jpg" (the loader reads scans by content), an attachment the
// last three characters of its file name ("plan.jpeg" -> "peg").
//
// Serial numbers (xbun) are 64-bit throughout.
#include "bundles/bundle_store_base.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

// One parcel of a bundle (c_ckjuso) with its marker.
struct CkParcel : BundleParcelAddress {
    std::optional<int> xv, yv;               // marker centre in image pixels; none until placed

    bool marked() const { return xv.has_value() && yv.has_value(); }
};

// An attachment of a registration (kind 0..3) and a stored attachment (c_ckextfile).
using CkAttachmentSource = BundleAttachmentSource;
using CkAttachment = BundleAttachment;

// One c_ckfile row.
struct CkBundle {
    qint64 xbun = 0;
    QString edate = QStringLiteral("00000000"); // survey date YYYYMMDD
    QString ename;                              // surveyor
    QString sdate = QStringLiteral("00000000"); // inspection date
    QString sname;                              // inspector
    int xkind = 0;                              // survey kind code
    int xscale = 0;                             // scale code 0..9
    QString doho = QStringLiteral("0");         // sheet number
    int ltx = 0, lty = 0, rtx = 0, rty = 0;     // upper corners
    int lbx = 0, lby = 0, rbx = 0, rby = 0;     // lower corners
    QString remark;
    QString fpath;                              // year folder "2012\"
    QString fname;                              // stored name of the map
    int iuser = 0;
    QString idate;                              // YYYYMMDD
    QString itime;                              // HHMM
};

// What the registration window hands over. Dates are the typed "YYYY-MM-DD" texts ("0000-00-00"
// when left empty); edate, sdate, fpath, fname, iuser, idate and itime of `values` are filled by
// the store.
struct CkRegistration {
    QString scanPath;                                 // pathname + imgname
    QString surveyDate = QStringLiteral("0000-00-00");
    QString inspectionDate = QStringLiteral("0000-00-00");
    CkBundle values;
    QList<CkParcel> parcels;                          // in list order
    QList<CkAttachmentSource> attachments;            // in list order
};

// The outcome of a registration, with the user files that could not be removed after the
// commit.
struct CkRegistered : BundleRegistered {
    QStringList leftovers;
};

// A registration check that failed: which field gets the focus and the message.
struct CkCheck {
    enum Field { None, Scan, SurveyDate, InspectionDate, MainLot, Confirm };
    Field field = None;
    QString message;
    bool ok() const { return field == None; }
};

// A parcel search of the view window.
struct CkSearch : BundleSearch {
    // The order of the rows: by survey year (the view window), by survey date (the parcel
    // tab of the integrated search) or by inspection date (its survey-map tab).
    enum class Order { SurveyYear, SurveyDate, InspectionDate };
    Order order = Order::SurveyYear;
};

// One row of the view window's result list.
struct CkFound {
    qint64 xbun = 0;
    QString edate;
    int xkind = 0;
    int xscale = 0;
    QString doho;
    QString fpath;
    QString fname;
    int parcels = 0; // number of c_ckjuso rows of the bundle
};

class CkStore : public BundleStoreBase {
public:
    // savedir: the [ck] savedir setting. ops: the file operations (FaultyFileOps in tests). The
    // random source is RandomPositive(n); the write probe sees "c_ckfile", "c_ckjuso 1", ...,
    // "c_ckextfile 1", ... and last "commit".
    explicit CkStore(const QString& savedir, FileOps& ops = FileOps::real());

    // ---- codes and texts ------------------------------------------------------------------
    static const QStringList& attachmentKindTexts();   // "신축도(뒷면)", "첨부도면", "면적측정부", "첨부문서"
    static QString attachmentKindText(int kind);       // "" for codes other than 0..3
    static int attachmentKindCode(const QString& text); // exact; -1 for any other text
    static const QStringList& scaleTexts();            // C8_Lib::ScaleTexts(9): "0", "1/500" .. "1/50000"
    static int scaleDenominator(int code);             // 0, 500, ..., 50000 (of ScaleToText); 0 outside 1..9
    static bool isVectorName(const QString& fname);    // DWG, dwg, DXF, dxf, VCF, vcf

    // ---- store names ------------------------------------------------------------------------
    // "2012\" from the typed survey date: its first four characters, the current year when they
    // are "0000".
    QString yearFolder(const QString& surveyDate) const;
    // One candidate of MakeStoreFileName, drawn now (each call reads the clock and draws r).
    QString makeStoreFileName(int sequence, int member, const QString& extension) const;
    // The last three characters of a file's name: "peg" for "plan.jpeg".
    static QString attachmentExtension(const QString& sourcePath);
    // "2009-03-15" -> "20090315"; any other length gives "" (so "0000-00-00" gives "00000000").
    static QString dashDateToYmd(const QString& dashed);
    // True when a typed date is not a real date from year 1000 up to today (C8_Lib::BadDate
    // against this store's clock, and the dashes in their places).
    bool badDate(const QString& dashed) const;

    // ---- registration -------------------------------------------------------------------------
    // The checks of "등록" in their order; the first that fails. Does not touch the database.
    CkCheck checkRegistration(const CkRegistration& reg) const;
    // Registers a bundle for the logged-in user (Login()): rights level 0 or 1 only, then the
    // checks above, then the store transaction. Throws VzError when nothing was registered.
    CkRegistered registerBundle(const CkRegistration& reg);

    // ---- reading ----------------------------------------------------------------------------
    // The result rows of a parcel search, ordered by survey year (then serial number).
    QList<CkFound> search(const CkSearch& s) const;
    // The statement of a search and its values, for the query plan of the benchmark.
    static QString searchStatement(const CkSearch& s);
    static QList<std::pair<QString, QVariant>> searchValues(const CkSearch& s);

    std::optional<CkBundle> bundle(qint64 xbun) const;
    // Ordered by xcode, san, juso1, juso2, zimok.
    QList<CkParcel> parcels(qint64 xbun) const;
    // Ordered by kind.
    QList<CkAttachment> attachments(qint64 xbun) const;
    // Rows found per bundle.
    static int countParcels(qint64 xbun);

    // The stored scale of a bundle is changed by StoredScale::store(ScaleTable::Survey, ...)
    // (viewer/measure.h), the scale panel's action.

    // ---- resolution ---------------------------------------------------------------------------
    // Dots per inch of a shown map: the EXIF resolution when there is one (> 0), else the
    // estimate from the width (Measure::estimateDpi).
    static int resolution(int exifDpi, int imageWidth);

    // Messages.
    static QString rightsMessage();
};
