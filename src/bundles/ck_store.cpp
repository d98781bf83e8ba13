/*
 * Keeps the survey-map bundles of the c_ckfile table, their parcels in c_ckjuso and their
 * attachment rows. It also maps attachment kinds and scale codes to their texts and builds the
 * names of stored files. registerBundle checks a registration, then adds the scan and each
 * attachment to a StoreTxn. Inside that StoreTxn's commit it inserts the bundle row, then its
 * parcel rows, then its attachment rows, all keyed by the xbun the first insert returns. search,
 * bundle, parcels and attachments read those tables back; search finds bundles by one parcel, with
 * an optional kind and survey-year range.
 */
#include "bundles/ck_store.h"

#include "bundles/bundle_store_common.h"

#include "platform/db.h"
#include "platform/store_txn.h"
#include "platform/vz_error.h"
#include "shell/c8_lib.h"
#include "shell/login_state.h"
#include "viewer/measure.h"

#include <QDate>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

using BundleStoreCommon::textValue;

// A NULL column reads back as nullopt rather than zero, so a parcel stored without coordinates
// keeps them unset.
std::optional<int> readOptionalInt(const SqlQuery& q, const QString& column) {
    if (q.isNull(column)) return std::nullopt;
    return int(q.integer(column));
}

} // namespace

// The random source calls QRandomGenerator::bounded(1, n), which excludes n, so random_(1000)
// yields 1 to 999.
CkStore::CkStore(const QString& savedir, FileOps& ops)
    : BundleStoreBase(savedir, QString(), ops, [](int n) { return int(QRandomGenerator::global()->bounded(1, n)); }) {}

// ---- codes and texts --------------------------------------------------------------------------

const QStringList& CkStore::attachmentKindTexts() {
    // A kind code is the position in this list: code 0 is "신축도(뒷면)" and code 3 is "첨부문서".
    static const QStringList texts = {QStringLiteral("신축도(뒷면)"), QStringLiteral("첨부도면"),
                                      QStringLiteral("면적측정부"), QStringLiteral("첨부문서")};
    return texts;
}

QString CkStore::attachmentKindText(int kind) {
    // A code outside 0 to 3 gives an empty text, and registerBundle rejects an attachment on
    // exactly that.
    return kind >= 0 && kind < attachmentKindTexts().size() ? attachmentKindTexts().at(kind) : QString();
}

// A text not in the list gives -1 from indexOf.
int CkStore::attachmentKindCode(const QString& text) { return int(attachmentKindTexts().indexOf(text)); }

const QStringList& CkStore::scaleTexts() {
    // Built once from C8_Lib's nine scale texts and shared by every call.
    static const QStringList texts = C8_Lib::ScaleTexts(9);
    return texts;
}

// The code goes to its scale text first, and Measure reads the denominator from that text.
int CkStore::scaleDenominator(int code) { return Measure::ScaleDenominator(C8_Lib::ScaleToText(code)); }

bool CkStore::isVectorName(const QString& fname) {
    const QString ext = fname.mid(fname.lastIndexOf(QLatin1Char('.')) + 1);
    static const QStringList vector = {QStringLiteral("DWG"), QStringLiteral("dwg"), QStringLiteral("DXF"),
                                       QStringLiteral("dxf"), QStringLiteral("VCF"), QStringLiteral("vcf")};
    return fname.contains(QLatin1Char('.')) && vector.contains(ext);
}

QString CkStore::rightsMessage() {
    return BundleStoreCommon::rightsMessage();
}

// ---- store names ------------------------------------------------------------------------------

QString CkStore::yearFolder(const QString& surveyDate) const {
    // The store clock's date is passed as a callable, so the common helper reads it only if it
    // asks for it.
    return BundleStoreCommon::yearFolder(surveyDate, [this] { return clock_().date(); });
}

// Example: sequence 1, member 7 and random 42 give "yyMMddHHmmss_1_7_42.jpg", with the clock's
// digits filled in. The random part separates files named in the same second by the same member.
QString CkStore::makeStoreFileName(int sequence, int member, const QString& extension) const {
    const QDateTime t = clock_();
    const int r = random_(1000);
    return t.toString(QStringLiteral("yyMMddHHmmss")) + QLatin1Char('_') + QString::number(sequence)
           + QLatin1Char('_') + QString::number(member) + QLatin1Char('_') + QString::number(r)
           + QLatin1Char('.') + extension;
}

QString CkStore::attachmentExtension(const QString& sourcePath) {
    // Takes the last three characters of the file name without looking for a dot, so "scan.pdf"
    // gives "pdf".
    return QFileInfo(sourcePath).fileName().right(3);
}

QString CkStore::dashDateToYmd(const QString& dashed) { return C8_Lib::DashDateToYmd(dashed); }

bool CkStore::badDate(const QString& dashed) const {
    // The typed mask always has its dashes; anything else in their place is no date.
    if (dashed.size() != 10 || dashed.at(4) != QLatin1Char('-') || dashed.at(7) != QLatin1Char('-')) return true;
    // The shape check has passed, so C8_Lib judges the date itself against the store clock's
    // today.
    return C8_Lib::BadDate(dashed, clock_().date());
}

// ---- registration -----------------------------------------------------------------------------

CkCheck CkStore::checkRegistration(const CkRegistration& reg) const {
    // "0000-00-00" stands for a date left empty, and such a date skips the format check. Checks
    // run in a fixed order (scan, survey date, inspection date, parcels), and the first failure is
    // returned with the field it concerns.
    static const QString noDate = QStringLiteral("0000-00-00");
    if (reg.scanPath.trimmed().isEmpty())
        return {CkCheck::Scan, QStringLiteral("도면을 선택하십시오!")};
    if (reg.surveyDate != noDate && badDate(reg.surveyDate))
        return {CkCheck::SurveyDate, QStringLiteral("측량일자 형식이 잘못 입력되었습니다! 확인하십시오.")};
    if (reg.inspectionDate != noDate && badDate(reg.inspectionDate))
        return {CkCheck::InspectionDate, QStringLiteral("검사일자 형식이 잘못 입력되었습니다! 확인하십시오.")};
    if (reg.parcels.isEmpty())
        return {CkCheck::MainLot, QStringLiteral("하나 이상의 지번이 마킹되어야 합니다! 확인하십시오.")};
    for (const CkParcel& p : reg.parcels)
        if (!p.marked()) return {CkCheck::MainLot, QStringLiteral("마킹되지 않은 지번이 존재합니다! 확인하십시오.")};
    // A default CkCheck is the passing result that check.ok() accepts.
    return {};
}

CkRegistered CkStore::registerBundle(const CkRegistration& reg) {
    // Rights are checked before anything else, and every failure here is thrown as a VzError
    // carrying the user-facing message.
    if (!Login().canManage()) throw VzError(rightsMessage());
    const CkCheck check = checkRegistration(reg);
    if (!check.ok()) throw VzError(check.message);
    for (const CkAttachmentSource& a : reg.attachments)
        if (attachmentKindText(a.kind).isEmpty())
            throw VzError(QStringLiteral("첨부 서류의 종류가 올바르지 않습니다: %1").arg(a.kind));
    // Scale codes 0 to 9 are accepted.
    if (reg.values.xscale < 0 || reg.values.xscale > 9)
        throw VzError(QStringLiteral("축척이 올바르지 않습니다: %1").arg(reg.values.xscale));

    const int member = Login().usercode;
    const QString fpath = yearFolder(reg.surveyDate);
    // The stamp is read once, so idate and itime come from the same instant.
    const QDateTime stamp = clock_();

    StoreTxn txn(ops_, Db::database());
    // Builds one naming callable per file; it ignores its int argument. The scan gets sequence 1
    // and attachment i gets i + 2.
    auto names = [this, member](int sequence, const QString& ext) {
        return [this, member, sequence, ext](int) { return makeStoreFileName(sequence, member, ext); };
    };
    // The scan is always stored with the "jpg" extension, whatever its source name. The returned
    // index later picks its stored name out of the transaction's list.
    const int scan = txn.addMove(reg.scanPath, store_, fpath, names(1, QStringLiteral("jpg")));
    // Holds the transaction indices of the attachments, parallel to reg.attachments.
    QList<int> attached;
    for (int i = 0; i < reg.attachments.size(); ++i)
        attached << txn.addMove(reg.attachments[i].path, store_, fpath,
                                names(i + 2, attachmentExtension(reg.attachments[i].path)));

    // Works on a copy: the dashed dates become yyyymmdd, and folder, user and stamp come from this
    // call, not from the caller.
    CkBundle v = reg.values;
    v.edate = dashDateToYmd(reg.surveyDate);
    v.sdate = dashDateToYmd(reg.inspectionDate);
    v.fpath = fpath;
    v.iuser = member;
    v.idate = stamp.toString(QStringLiteral("yyyyMMdd"));
    v.itime = stamp.toString(QStringLiteral("HHmm"));

    // Set inside the commit callback from the inserted row, and read afterwards for the result.
    qint64 key = 0;
    // probe_ is an optional hook told each step name before its insert; an unset hook is skipped.
    auto probe = [this](const QString& step) { if (probe_) probe_(step); };
    // The callback receives the stored names indexed by addMove's results. For that reason fname
    // can only be filled in here.
    const StoreTxn::Result done = txn.commit([&](QSqlDatabase& db, const QStringList& stored) {
        v.fname = stored[scan];
        probe(QStringLiteral("c_ckfile"));
        SqlQuery ins(db);
        ins.add(QStringLiteral("INSERT INTO c_ckfile(edate, ename, sdate, sname, xkind, xscale, doho, ltx, lty, rtx, rty, lbx, lby, rbx, rby, remark, fpath, fname, iuser, idate, itime) VALUES "))
            .add(QStringLiteral(" (:aa, :bb, :cc, :dd, :ee, :ff, :gg, :hh, :ii, :jj, :kk, :ll, :mm, :nn, :oo, :pp, :qq, :rr, :ss, :tt, :uu)"))
            .add(QStringLiteral(" RETURNING xbun"))
            .bind(QStringLiteral("aa"), textValue(v.edate)).bind(QStringLiteral("bb"), textValue(v.ename))
            .bind(QStringLiteral("cc"), textValue(v.sdate)).bind(QStringLiteral("dd"), textValue(v.sname))
            .bind(QStringLiteral("ee"), v.xkind).bind(QStringLiteral("ff"), v.xscale)
            .bind(QStringLiteral("gg"), textValue(v.doho))
            .bind(QStringLiteral("hh"), v.ltx).bind(QStringLiteral("ii"), v.lty)
            .bind(QStringLiteral("jj"), v.rtx).bind(QStringLiteral("kk"), v.rty)
            .bind(QStringLiteral("ll"), v.lbx).bind(QStringLiteral("mm"), v.lby)
            .bind(QStringLiteral("nn"), v.rbx).bind(QStringLiteral("oo"), v.rby)
            .bind(QStringLiteral("pp"), textValue(v.remark)).bind(QStringLiteral("qq"), textValue(v.fpath))
            .bind(QStringLiteral("rr"), textValue(v.fname)).bind(QStringLiteral("ss"), v.iuser)
            .bind(QStringLiteral("tt"), textValue(v.idate)).bind(QStringLiteral("uu"), textValue(v.itime))
            .exec();
        // The new bundle's xbun comes from the RETURNING clause; every later insert in this
        // callback uses it.
        key = BundleStoreCommon::returnedKey(ins);

        // san is stored as 1 or 0 and a missing juso2 as 0. xv and yv are dereferenced here;
        // checkRegistration has already rejected any parcel whose marked() is false.
        for (int i = 0; i < reg.parcels.size(); ++i) {
            const CkParcel& p = reg.parcels[i];
            probe(QStringLiteral("c_ckjuso %1").arg(i + 1));
            SqlQuery(db)
                .add(QStringLiteral("INSERT INTO c_ckjuso(xbun, xcode, san, juso1, juso2, zimok, xv, yv) VALUES "))
                .add(QStringLiteral(" (:aa, :bb, :cc, :dd, :ee, :ff, :gg, :hh)"))
                .bind(QStringLiteral("aa"), key).bind(QStringLiteral("bb"), textValue(p.xcode))
                .bind(QStringLiteral("cc"), p.san ? 1 : 0).bind(QStringLiteral("dd"), p.juso1)
                .bind(QStringLiteral("ee"), p.juso2.value_or(0)).bind(QStringLiteral("ff"), textValue(p.zimok))
                .bind(QStringLiteral("gg"), *p.xv).bind(QStringLiteral("hh"), *p.yv)
                .exec();
        }
        // Each attachment row gets its kind and the stored name that its own transaction index
        // points to.
        for (int i = 0; i < reg.attachments.size(); ++i) {
            probe(QStringLiteral("c_ckextfile %1").arg(i + 1));
            BundleStoreCommon::insertAttachmentRow(db, kCkTables, key, reg.attachments[i].kind, stored[attached[i]]);
        }
        probe(QStringLiteral("commit"));
    });

    // Names come from the transaction result; leftovers and their message are passed on unchanged
    // for the caller to report.
    CkRegistered out;
    out.xbun = key;
    out.fpath = fpath;
    out.fname = done.names.value(scan);
    for (int i : attached) out.attachmentNames << done.names.value(i);
    out.leftovers = done.leftovers;
    out.leftoverMessage = done.leftoverMessage();
    return out;
}

// ---- reading ----------------------------------------------------------------------------------

QString CkStore::searchStatement(const CkSearch& s) {
    // Joins each bundle to its parcel rows and keeps bundles having the searched parcel. The
    // subquery counts all parcels of the bundle, not just the matching one. The group by gives one
    // row per bundle even when several of its parcels match.
    QString sql = QStringLiteral(
        "select c_ckfile.xbun, c_ckfile.edate, c_ckfile.xkind, c_ckfile.xscale, c_ckfile.doho, c_ckfile.fpath, c_ckfile.fname, "
        " (select count(*) from c_ckjuso cnt where cnt.xbun = c_ckfile.xbun) as parcels "
        " from c_ckfile, c_ckjuso "
        " where c_ckjuso.xcode = :aa and c_ckjuso.san = :bb "
        " and c_ckjuso.juso1 = :cc and c_ckjuso.juso2 = :dd ");
    // Optional filters are appended only when set, and searchValues binds their placeholders under
    // the same condition.
    if (s.kind) sql += QStringLiteral(" and c_ckfile.xkind = :ee ");
    // The survey year is the first four characters of edate (yyyymmdd) as an integer, and the
    // range includes both ends.
    if (s.years) sql += QStringLiteral(" and CAST(SUBSTR(c_ckfile.edate, 1, 4) AS INTEGER) between :ff and :gg ");
    sql += QStringLiteral(
        " and c_ckfile.xbun = c_ckjuso.xbun "
        " group by c_ckfile.xbun, c_ckfile.edate, c_ckfile.sdate, c_ckfile.xkind, c_ckfile.xscale, c_ckfile.doho, c_ckfile.fpath, c_ckfile.fname ");
    // Each order breaks ties by xbun, so bundles of the same year or date keep a stable order.
    switch (s.order) {
    case CkSearch::Order::SurveyYear: sql += QStringLiteral(" order by SUBSTR(c_ckfile.edate, 1, 4), c_ckfile.xbun"); break;
    case CkSearch::Order::SurveyDate: sql += QStringLiteral(" order by c_ckfile.edate, c_ckfile.xbun"); break;
    case CkSearch::Order::InspectionDate: sql += QStringLiteral(" order by c_ckfile.sdate, c_ckfile.xbun"); break;
    }
    return sql;
}

// Example: with no kind and a year range, the names bound are aa, bb, cc, dd, ff and gg; ee stays
// unbound, matching the statement without its kind clause.
QList<std::pair<QString, QVariant>> CkStore::searchValues(const CkSearch& s) {
    QList<std::pair<QString, QVariant>> v = {{QStringLiteral("aa"), s.xcode},
                                             {QStringLiteral("bb"), s.san ? 1 : 0},
                                             {QStringLiteral("cc"), s.juso1},
                                             {QStringLiteral("dd"), s.juso2}};
    if (s.kind) v.append({QStringLiteral("ee"), *s.kind});
    if (s.years) {
        v.append({QStringLiteral("ff"), s.years->first});
        v.append({QStringLiteral("gg"), s.years->second});
    }
    return v;
}

// Each result row is copied into a CkFound in the order the statement sorts them.
QList<CkFound> CkStore::search(const CkSearch& s) const {
    SqlQuery q;
    q.add(searchStatement(s));
    for (const auto& [name, value] : searchValues(s)) q.bind(name, value);
    q.exec();
    QList<CkFound> out;
    while (q.next()) {
        CkFound f;
        f.xbun = q.integer(QStringLiteral("xbun"));
        f.edate = q.str(QStringLiteral("edate"));
        f.xkind = int(q.integer(QStringLiteral("xkind")));
        f.xscale = int(q.integer(QStringLiteral("xscale")));
        f.doho = q.str(QStringLiteral("doho"));
        f.fpath = q.str(QStringLiteral("fpath"));
        f.fname = q.str(QStringLiteral("fname"));
        f.parcels = int(q.integer(QStringLiteral("parcels")));
        out << f;
    }
    return out;
}

// Gives nullopt when no row has this xbun. The columns shared with other bundle stores are read by
// the common helper, and the scale, doho and eight corner coordinates here.
std::optional<CkBundle> CkStore::bundle(qint64 xbun) const {
    SqlQuery q;
    q.add(QStringLiteral("select * from c_ckfile ")).add(QStringLiteral(" where xbun = :aa"))
        .bind(QStringLiteral("aa"), xbun);
    if (!q.first()) return std::nullopt;
    CkBundle b;
    BundleStoreCommon::readBundleColumns(q, b);
    b.xscale = int(q.integer(QStringLiteral("xscale")));
    b.doho = q.str(QStringLiteral("doho"));
    b.ltx = int(q.integer(QStringLiteral("ltx")));
    b.lty = int(q.integer(QStringLiteral("lty")));
    b.rtx = int(q.integer(QStringLiteral("rtx")));
    b.rty = int(q.integer(QStringLiteral("rty")));
    b.lbx = int(q.integer(QStringLiteral("lbx")));
    b.lby = int(q.integer(QStringLiteral("lby")));
    b.rbx = int(q.integer(QStringLiteral("rbx")));
    b.rby = int(q.integer(QStringLiteral("rby")));
    return b;
}

// Rows come sorted by address and then zimok, so two reads of one bundle list its parcels in the
// same order.
QList<CkParcel> CkStore::parcels(qint64 xbun) const {
    SqlQuery q;
    q.add(QStringLiteral("select * from c_ckjuso ")).add(QStringLiteral(" where xbun = :aa order by xcode, san, juso1, juso2, zimok"))
        .bind(QStringLiteral("aa"), xbun).exec();
    QList<CkParcel> out;
    while (q.next()) {
        CkParcel p;
        BundleStoreCommon::readParcelAddress(q, p);
        p.xv = readOptionalInt(q, QStringLiteral("xv"));
        p.yv = readOptionalInt(q, QStringLiteral("yv"));
        out << p;
    }
    return out;
}

// Ordered by kind only, so the order among attachments of one kind is left to the database.
QList<CkAttachment> CkStore::attachments(qint64 xbun) const {
    SqlQuery q;
    q.add(QStringLiteral("select * from c_ckextfile ")).add(QStringLiteral(" where xbun = :aa order by kind"))
        .bind(QStringLiteral("aa"), xbun).exec();
    QList<CkAttachment> out;
    while (q.next()) {
        CkAttachment a;
        a.xbun = q.integer(QStringLiteral("xbun"));
        a.kind = int(q.integer(QStringLiteral("kind")));
        a.fname = q.str(QStringLiteral("fname"));
        out << a;
    }
    return out;
}

// Counted by the shared helper over this store's tables.
int CkStore::countParcels(qint64 xbun) { return int(BundleStoreCommon::countParcels(kCkTables, xbun)); }

// ---- resolution -------------------------------------------------------------------------------

int CkStore::resolution(int exifDpi, int imageWidth) {
    // A positive EXIF dpi is used as is; otherwise the dpi is estimated from the image width.
    return exifDpi > 0 ? exifDpi : Measure::estimateDpi(imageWidth);
}
