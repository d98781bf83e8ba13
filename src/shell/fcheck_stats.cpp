#include "shell/fcheck_stats.h"

#include "platform/vz_error.h"
#include "shell/c8_lib.h"

#include <QMap>
#include <QSqlQuery>

namespace {
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QString kCard = QStringLiteral("카드");
const QString kBook = QStringLiteral("부책");
const QString kNone = QStringLiteral("자료없슴");
const QString kUnregistered = QStringLiteral("미등록");

// District and village name columns for a village code column `t.xcode`.
const QString kPlaceJoin = QStringLiteral(
    " left join c_zipcode z on z.xcode = t.xcode "
    " left join c_umgu u on u.xcode = z.umgucode ");
const QString kGubunJoin = QStringLiteral(
    " left join c_gubun3 g3 on g3.code3 = t.gubun "
    " left join c_gubun2 g2 on g2.code2 = g3.code2 "
    " left join c_gubun1 g1 on g1.code1 = g2.code1 ");

QString orText(const SqlQuery& q, const char* col, const QString& none) {
    return q.isNull(QLatin1String(col)) ? none : q.str(QLatin1String(col));
}

void step(const std::function<void(int)>& progress, int done, int all) {
    if (progress && all > 0) progress(static_cast<int>(100LL * done / all));
}

// Counts are made on the page table alone (grouped by its own codes); the few grouped rows are
// named afterwards. Lookup codes are unique, so the counts are those of naming every page first.
StatTable cardKinds(const QSqlDatabase& db, const QString& table, bool byVillage) {
    StatTable t;
    SqlQuery q(db);
    // The card kind of each (village,) category: its level-3 code's parent named "카드", or a bound book.
    const QString counts = byVillage
        ? QStringLiteral("select xcode, gubun, count(*) as n from ") + table + QStringLiteral(" group by xcode, gubun")
        : QStringLiteral("select gubun, count(*) as n from ") + table + QStringLiteral(" group by gubun");
    const QString kinds = QStringLiteral(" from (select ") + (byVillage ? QStringLiteral("c.xcode, ") : QString()) +
        QStringLiteral("case when g2.name2 = :aa then 1 else 2 end as kind, c.n from (") + counts +
        QStringLiteral(") c join c_gubun3 g3 on g3.code3 = c.gubun left join c_gubun2 g2 on g2.code2 = g3.code2) k ");
    if (!byVillage) {
        t.listWidth = 200;
        t.headers = {QStringLiteral("구분"), QStringLiteral("갯수")};
        t.widths = {80, 70};
        q.add(QStringLiteral("select k.kind, cast(sum(k.n) as bigint) as cttotal ") + kinds +
              QStringLiteral(" group by k.kind order by k.kind"));
    } else {
        t.listWidth = 400;
        t.headers = {QStringLiteral("코드"), QStringLiteral("구읍면"), QStringLiteral("동리"), QStringLiteral("구분"), QStringLiteral("갯수")};
        t.widths = {60, 60, 60, 80, 70};
        q.add(QStringLiteral("select t.xcode, u.umguname, z.ridongname, t.kind, t.cttotal from ("))
         .add(QStringLiteral("select k.xcode, k.kind, cast(sum(k.n) as bigint) as cttotal ") + kinds +
              QStringLiteral(" group by k.xcode, k.kind) t ") + kPlaceJoin)
         .add(QStringLiteral(" order by t.xcode, t.kind"));
    }
    q.bind(QStringLiteral(":aa"), kCard).exec();
    qint64 total = 0;
    while (q.next()) {
        const qint64 n = q.integer(QStringLiteral("cttotal"));
        const QString kind = q.integer(QStringLiteral("kind")) == 1 ? kCard : kBook;
        if (byVillage)
            t.rows << QStringList{q.str(QStringLiteral("xcode")), orText(q, "umguname", kUnregistered),
                                  orText(q, "ridongname", kUnregistered), kind, QString::number(n)};
        else
            t.rows << QStringList{kind, QString::number(n)};
        total += n;
    }
    QStringList sum(t.headers.size());
    sum[0] = QStringLiteral("합계");
    sum.last() = QString::number(total);
    t.totals << StatTotalRow{sum, kRed};
    return t;
}

StatTable cardCategories(const QSqlDatabase& db, const QString& table, bool bySide) {
    StatTable t;
    t.listWidth = bySide ? 600 : 500;
    t.headers = {QStringLiteral("코드"), QStringLiteral("구읍면"), QStringLiteral("동리"), QStringLiteral("구분1"),
                 QStringLiteral("구분2"), QStringLiteral("구분3")};
    t.widths = {60, 60, 60, 60, 39, 106};
    if (bySide) { t.headers << QStringLiteral("면"); t.widths << 60; }
    t.headers << QStringLiteral("갯수");
    t.widths << 70;
    SqlQuery q(db);
    // Grouped by the columns of the table's (xcode, gubun, frck) index, read in its order; the
    // sides are then folded into front and back on the few grouped rows.
    const QString counts = bySide
        ? QStringLiteral("select xcode, gubun, case when frck <> 0 then 1 else 0 end as back, cast(sum(n) as bigint) as cttotal "
                         "from (select xcode, gubun, frck, count(gubun) as n from ") + table +
              QStringLiteral(" group by xcode, gubun, frck) s group by xcode, gubun, case when frck <> 0 then 1 else 0 end")
        : QStringLiteral("select xcode, gubun, count(gubun) as cttotal from ") + table + QStringLiteral(" group by xcode, gubun");
    q.add(QStringLiteral("select t.xcode, t.gubun, u.umguname, z.ridongname, g1.name1, g2.name2, g3.name3"))
     .add(bySide ? QStringLiteral(", t.back") : QString())
     .add(QStringLiteral(", t.cttotal from (") + counts)
     .add(QStringLiteral(") t ") + kPlaceJoin + kGubunJoin)
     .add(QStringLiteral(" order by t.xcode, t.gubun") + (bySide ? QStringLiteral(", t.back") : QString()))
     .exec();
    qint64 total = 0;
    while (q.next()) {
        const qint64 n = q.integer(QStringLiteral("cttotal"));
        QStringList row{q.str(QStringLiteral("xcode")), orText(q, "umguname", kUnregistered), orText(q, "ridongname", kUnregistered),
                        orText(q, "name1", kNone), orText(q, "name2", kNone), orText(q, "name3", kNone)};
        if (bySide) row << (q.integer(QStringLiteral("back")) != 0 ? QStringLiteral("뒷면") : QStringLiteral("앞면"));
        row << QString::number(n);
        t.rows << row;
        total += n;
    }
    QStringList sum(t.headers.size());
    sum[0] = QStringLiteral("합계");
    sum.last() = QString::number(total);
    t.totals << StatTotalRow{sum, kRed};
    return t;
}

// Counts by year with a second count (attachments, pages) per year.
StatTable byYear(const QSqlDatabase& db, const QString& mainSql, const QString& detailSql, const QStringList& headers) {
    StatTable t;
    t.listWidth = 340;
    t.headers = headers;
    t.widths = {80, 80, 110};
    QMap<QString, qint64> detail;
    {
        SqlQuery d(db);
        d.add(detailSql).exec();
        while (d.next()) detail[d.str(QStringLiteral("xdate"))] = d.integer(QStringLiteral("cttotal"));
    }
    SqlQuery q(db);
    q.add(mainSql).exec();
    qint64 mains = 0, details = 0;
    while (q.next()) {
        const QString year = q.str(QStringLiteral("xdate"));
        const qint64 n = q.integer(QStringLiteral("cttotal"));
        const qint64 m = detail.value(year, 0);
        t.rows << QStringList{year, QString::number(n), QString::number(m)};
        mains += n;
        details += m;
    }
    t.totals << StatTotalRow{{QStringLiteral("합계"), QString::number(mains), QString::number(details)}, kRed};
    return t;
}

StatTable sheetsByVillage(const QSqlDatabase& db, const QString& table, const QString& caption, bool byScale) {
    StatTable t;
    t.listWidth = byScale ? 600 : 500;
    t.headers = {QStringLiteral("코드"), QStringLiteral("구읍면"), QStringLiteral("동리")};
    t.widths = {60, 60, 60};
    if (byScale) { t.headers << QStringLiteral("축척"); t.widths << 110; }
    t.headers << caption;
    t.widths << 110;
    SqlQuery q(db);
    const QString scale = byScale ? QStringLiteral(", t.xscale") : QString();
    q.add(QStringLiteral("select t.xcode") + scale + QStringLiteral(", u.umguname, z.ridongname, t.cttotal from ("))
     // By village alone the sheets are read in the order of the (xcode, doho) index and counted as
     // they come (every sheet has its key, so the count of keys is that of rows): hashing every
     // sheet's village grew faster than the sheets did. By village and scale the index has not the
     // order, and the few scales keep that count small.
     .add(byScale ? QStringLiteral("select t.xcode, t.xscale, count(t.xbun) as cttotal from ") + table + QStringLiteral(" t ")
                  : QStringLiteral("select t.xcode, count(*) as cttotal from (select xcode from ") + table +
                        QStringLiteral(" order by xcode) t "))
     .add(QStringLiteral(" group by t.xcode") + scale + QStringLiteral(") t ") + kPlaceJoin)
     .add(QStringLiteral(" order by t.xcode") + scale)
     .exec();
    qint64 total = 0;
    while (q.next()) {
        const qint64 n = q.integer(QStringLiteral("cttotal"));
        QStringList row{q.str(QStringLiteral("xcode")), orText(q, "umguname", kUnregistered), orText(q, "ridongname", kUnregistered)};
        if (byScale) row << C8_Lib::ScaleToText(static_cast<int>(q.integer(QStringLiteral("xscale"))));
        row << QString::number(n);
        t.rows << row;
        total += n;
    }
    QStringList sum(t.headers.size());
    sum[0] = QStringLiteral("소계");
    sum.last() = QString::number(total);
    t.totals << StatTotalRow{sum, kBlue};
    return t;
}
} // namespace

namespace FcheckStats {

QStringList modeNames() {
    return {QStringLiteral("흑백토지대장 : 카드/부책 검색"),       QStringLiteral("흑백토지대장 : 동리별-카드/부책 검색"),
            QStringLiteral("흑백토지대장 : 동리별-구분 검색"),     QStringLiteral("흑백토지대장 : 동리별-구분-면 검색"),
            QStringLiteral("컬러토지대장 : 카드/부책 검색"),       QStringLiteral("컬러토지대장 : 동리별-카드/부책 검색"),
            QStringLiteral("컬러토지대장 : 동리별-구분 검색"),     QStringLiteral("컬러토지대장 : 동리별-구분-면 검색"),
            QStringLiteral("측량결과도 : 연도별 검색"),            QStringLiteral("이동결의서 : 연도별 검색"),
            QStringLiteral("면적측정부 : 연도별 검색"),            QStringLiteral("지적(임야)도 : 지역별 검색"),
            QStringLiteral("세부측량원도 : 지역별 검색"),          QStringLiteral("지적폐도 : 지역-축척별 검색")};
}

StatTable run(int mode, const std::function<void(int)>& progress, const QSqlDatabase& db) {
    step(progress, 0, 100);
    // Every statistic reads one index from end to end and groups it into a few rows. Parallel
    // workers start a process each on the server for that, which takes longer than the read
    // (a million cards: 72 ms with two workers, 24 ms without), so this session counts alone
    // while it makes a statistic and goes back to the server's setting afterwards.
    struct Serial {
        QSqlDatabase db;
        explicit Serial(const QSqlDatabase& d) : db(d) {
            // A setting is no statement to prepare: sent as it stands. Where the server refuses
            // it, the statistic is only made the slower way.
            if (Db::isPostgres(db)) QSqlQuery(db).exec(QStringLiteral("set max_parallel_workers_per_gather = 0"));
        }
        ~Serial() {
            // Where the connection is gone, the next one starts with the server's setting anyway.
            if (Db::isPostgres(db)) QSqlQuery(db).exec(QStringLiteral("reset max_parallel_workers_per_gather"));
        }
    } serial(db);
    const QString bw = QStringLiteral("c_cardfile");
    const QString colour = QStringLiteral("c_cardfile2");
    StatTable t;
    switch (mode) {
    case 1: t = cardKinds(db, bw, false); break;
    case 2: t = cardKinds(db, bw, true); break;
    case 3: t = cardCategories(db, bw, false); break;
    case 4: t = cardCategories(db, bw, true); break;
    case 5: t = cardKinds(db, colour, false); break;
    case 6: t = cardKinds(db, colour, true); break;
    case 7: t = cardCategories(db, colour, false); break;
    case 8: t = cardCategories(db, colour, true); break;
    case 9:
        // Counted per survey date first (read in the order of the date index), then by year.
        t = byYear(db, QStringLiteral("select SUBSTR(d.edate, 1, 4) as xdate, cast(sum(d.n) as bigint) as cttotal from "
                                      "(select edate, count(fname) as n from c_ckfile group by edate) d "
                                      " group by SUBSTR(d.edate, 1, 4) order by xdate"),
                   Db::isPostgres(db)
                       // Maps and attachments both read in map order and merged: a hash of every map
                       // outgrows the processor's caches as the tables grow, and its time grows faster.
                       ? QStringLiteral("select SUBSTR(f.edate, 1, 4) as xdate, count(e.fname) as cttotal from "
                                        "(select xbun, edate from c_ckfile order by xbun) f "
                                        " join (select xbun, fname from c_ckextfile order by xbun) e on e.xbun = f.xbun "
                                        " group by SUBSTR(f.edate, 1, 4)")
                       // Attachments counted per survey date (the maps read in the order of their date index,
                       // their attachments from the (xbun, fname) index), then by year.
                       : QStringLiteral("select SUBSTR(d.edate, 1, 4) as xdate, cast(sum(d.n) as bigint) as cttotal from "
                                        "(select f.edate, count(e.fname) as n from c_ckfile f join c_ckextfile e on e.xbun = f.xbun "
                                        " group by f.edate) d group by SUBSTR(d.edate, 1, 4)"),
                   {QStringLiteral("연도"), QStringLiteral("측량결과도"), QStringLiteral("첨부도면/서류")});
        break;
    case 10:
        t = byYear(db, QStringLiteral("select sdate as xdate, count(xcode) as cttotal from c_idnbook "
                                      " group by sdate order by sdate"),
                   Db::isPostgres(db)
                       // Books and pages merged in book order, as the maps above.
                       ? QStringLiteral("select b.sdate as xdate, count(f.xcode) as cttotal from "
                                        "(select xcode, sdate from c_idnbook order by xcode) b "
                                        " join (select xcode from c_idnfile order by xcode) f on f.xcode = b.xcode group by b.sdate")
                       : QStringLiteral("select b.sdate as xdate, count(f.xcode) as cttotal from c_idnbook b "
                                        " join c_idnfile f on f.xcode = b.xcode group by b.sdate"),
                   {QStringLiteral("연도"), QStringLiteral("권"), QStringLiteral("첨부서류/도면")});
        break;
    case 11: {
        t.listWidth = 340;
        t.headers = {QStringLiteral("연도"), QStringLiteral("면적측정부")};
        t.widths = {80, 110};
        SqlQuery q(db);
        // Read in the order of the year index and counted as it goes: hashing every sheet's year
        // grew faster than the sheets did (7-8x for five times the sheets) and took longer.
        q.add(QStringLiteral("select xdate, count(xdate) as mztotal from (select xdate from c_mzfile order by xdate) m "))
         .add(QStringLiteral(" group by xdate order by xdate"))
         .exec();
        qint64 total = 0;
        while (q.next()) {
            const qint64 n = q.integer(QStringLiteral("mztotal"));
            t.rows << QStringList{q.str(QStringLiteral("xdate")), QString::number(n)};
            total += n;
        }
        t.totals << StatTotalRow{{QStringLiteral("소계"), QString::number(total)}, kBlue}
                 << StatTotalRow{{QStringLiteral("합계"), QString::number(total)}, kRed};
        break;
    }
    case 12: t = sheetsByVillage(db, QStringLiteral("c_zifile"), QStringLiteral("지적(임야)도"), false); break;
    case 13: t = sheetsByVillage(db, QStringLiteral("c_wdfile"), QStringLiteral("세부측량원도"), false); break;
    case 14: t = sheetsByVillage(db, QStringLiteral("c_pdfile"), QStringLiteral("지적폐도"), true); break;
    default: throw VzError(QStringLiteral("unknown statistics mode %1").arg(mode));
    }
    step(progress, 100, 100);
    return t;
}

StatTable registrationsPerDay() {
    StatTable t;
    t.headers = {QStringLiteral("구분"), QStringLiteral("갯수")};
    t.widths = {77, 70};
    SqlQuery q(Db::database());
    q.add(QStringLiteral("select idate, count(idate) as xcount from c_cardfile2 group by idate order by idate")).exec();
    qint64 total = 0;
    while (q.next()) {
        const qint64 n = q.integer(QStringLiteral("xcount"));
        t.rows << QStringList{q.str(QStringLiteral("idate")), QString::number(n)};
        total += n;
    }
    t.totals << StatTotalRow{{QStringLiteral("합계"), QString::number(total)}, kRed};
    return t;
}

} // namespace FcheckStats
