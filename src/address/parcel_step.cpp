/*
 * Finds the neighbouring lot number above or below a given one in a village, for several families
 * of tables. step picks the plan, statement builds the parameterised SQL, and firstPassing runs it
 * and returns the first row that survives the checks done in code. For row-year tables
 * firstPassing calls yearPasses once per row. Upward, and downward outside the row-year and book
 * tables, query 1 looks on the same main number and query 2 on the other main numbers. Downward in
 * those two families, a single descending scan does both.
 */
#include "address/parcel_step.h"

#include "platform/vz_error.h"
#include "shell/moduleu.h"

bool isCardTable(StepTable t)
{
    return t == StepTable::CardBw || t == StepTable::CardColor;
}

QString likePrefixPattern(const QString& prefix)
{
    QString p;
    p.reserve(prefix.size() + 2);
    // Backslash, % and _ are escaped so the prefix matches literally under ESCAPE '\': "A_1"
    // becomes "A\_1%".
    for (QChar c : prefix) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            p += QLatin1Char('\\');
        p += c;
    }
    return p + QLatin1Char('%');
}

namespace {

enum class Family { Joined, RowYear, Book, Card };

Family familyOf(StepTable t)
{
    switch (t) {
    case StepTable::CkJoined:
    case StepTable::GdbJoined:
    case StepTable::MzJoined:
        return Family::Joined;
    case StepTable::CkRowYear:
    case StepTable::MzRowYear:
        return Family::RowYear;
    case StepTable::IdnBook:
    case StepTable::KpBook:
        return Family::Book;
    case StepTable::CardBw:
    // The card tables fall out of the switch to the final return, which also takes any value
    // outside the listed cases.
    case StepTable::CardColor:
        break;
    }
    return Family::Card;
}

// Placeholders are named in the order they appear: :aa, :bb, :cc ...
struct Builder {
    ParcelStepper::Statement st;
    int next = 0;
    Builder& line(const QString& l) { st.lines << l; return *this; }
    // Each call binds the next name in sequence, ":aa" first and ":bb" second, so names follow the
    // order in which statement asks for them.
    QString param(const QVariant& v)
    {
        const QChar c(QLatin1Char(char('a' + next++)));
        const QString name = QStringLiteral(":") + c + c;
        st.binds.append({name, v});
        return name;
    }
};

// A NULL gubun makes both conditions unknown, so such a row passes neither the forest filter nor
// the land filter.
const QString kForest = QStringLiteral(" and (((gubun >= 6) and (gubun <= 9)) or ((gubun >= 15) and (gubun <= 18))) ");
const QString kLand = QStringLiteral(" and not (((gubun >= 6) and (gubun <= 9)) or ((gubun >= 15) and (gubun <= 18))) ");

} // namespace

bool ParcelStepper::downScans() const
{
    const Family f = familyOf(table_);
    return f == Family::RowYear || f == Family::Book;
}

ParcelStepper::Statement ParcelStepper::statement(StepDirection dir, int query, const QString& xcode, int juso1,
                                                  int juso2, const StepFilters& f) const
{
    const bool up = dir == StepDirection::Up;
    // scan marks the single downward query of the row-year and book families; sameMain marks query
    // 1 of the two-query plan.
    const bool scan = !up && downScans();
    const bool sameMain = query == 1 && !scan;
    Builder b;
    const Family fam = familyOf(table_);

    if (fam == Family::Joined) {
        QString p, d, yearExpr;
        switch (table_) {
        case StepTable::GdbJoined:
            p = QStringLiteral("c_gdbjuso"), d = QStringLiteral("c_gdbfile");
            // NULLIF turns blank dates into NULL, so under a year filter a document without a date
            // never matches.
            yearExpr = QStringLiteral("CAST(NULLIF(TRIM(SUBSTR(c_gdbfile.edate, 1, 4)), '') AS INTEGER)");
            break;
        case StepTable::MzJoined:
            p = QStringLiteral("c_mzjuso"), d = QStringLiteral("c_mzfile");
            yearExpr = QStringLiteral("CAST(NULLIF(TRIM(c_mzfile.xdate), '') AS INTEGER)");
            break;
        default:
            p = QStringLiteral("c_ckjuso"), d = QStringLiteral("c_ckfile");
            yearExpr = QStringLiteral("CAST(NULLIF(TRIM(SUBSTR(c_ckfile.edate, 1, 4)), '') AS INTEGER)");
            break;
        }
        const QString j1 = p + QStringLiteral(".juso1");
        // A NULL sub number compares as 0, so 12 and 12-0 are the same lot.
        const QString j2 = QStringLiteral("COALESCE(") + p + QStringLiteral(".juso2, 0)");
        b.line(QStringLiteral("select ") + j1 + QStringLiteral(", ") + j2 + QStringLiteral(" as juso2 "));
        b.line(QStringLiteral(" from ") + d + QStringLiteral(", ") + p + QStringLiteral(" "));
        {
            const QString aa = b.param(xcode);
            const QString bb = b.param(f.san);
            b.line(QStringLiteral(" where ") + p + QStringLiteral(".xcode = ") + aa + QStringLiteral(" and ") + p
                   + QStringLiteral(".san = ") + bb + QStringLiteral(" "));
        }
        if (sameMain) {
            const QString cc = b.param(juso1);
            const QString dd = b.param(juso2);
            b.line(QStringLiteral(" and ") + j1 + QStringLiteral(" = ") + cc + QStringLiteral(" and ") + j2
                   + (up ? QStringLiteral(" > ") : QStringLiteral(" < ")) + dd + QStringLiteral(" "));
        } else {
            const QString cc = b.param(juso1);
            b.line(QStringLiteral(" and ") + j1 + (up ? QStringLiteral(" > ") : QStringLiteral(" < ")) + cc
                   + QStringLiteral(" "));
        }
        if (f.kind)
            b.line(QStringLiteral(" and ") + d + QStringLiteral(".xkind = ") + b.param(*f.kind) + QStringLiteral(" "));
        if (f.years) {
            const QString ff = b.param(f.years->first);
            const QString gg = b.param(f.years->second);
            b.line(QStringLiteral(" and ") + yearExpr + QStringLiteral(" >= ") + ff + QStringLiteral(" and ") + yearExpr
                   + QStringLiteral(" <= ") + gg + QStringLiteral(" "));
        }
        b.line(QStringLiteral(" and ") + d + QStringLiteral(".xbun = ") + p + QStringLiteral(".xbun "));
        // Upward, both parts ascend and limit 1 gives the nearest higher lot: from 12-3, query 1
        // finds 12-4; failing that, query 2 finds the lowest sub number of the next main number,
        // say 13-0. Downward, query 2 sorts both parts descending to reach the highest lot of the
        // nearest lower main number.
        if (up)
            b.line(QStringLiteral(" order by ") + j1 + QStringLiteral(", ") + j2);
        else if (sameMain)
            b.line(QStringLiteral(" order by ") + j1 + QStringLiteral(", ") + j2 + QStringLiteral(" desc"));
        else
            b.line(QStringLiteral(" order by ") + j1 + QStringLiteral(" desc, ") + j2 + QStringLiteral(" desc"));
        b.line(QStringLiteral(" limit 1"));
        return b.st;
    }

    if (fam == Family::Card) {
        // The card tables are not filtered on san; the forest/land split uses gubun instead, when
        // that filter is set.
        const QString t = table_ == StepTable::CardColor ? QStringLiteral("c_cardfile2") : QStringLiteral("c_cardfile");
        const QString j2 = QStringLiteral("COALESCE(juso2, 0)");
        b.line(QStringLiteral("select juso1, ") + j2 + QStringLiteral(" as juso2 from ") + t + QStringLiteral(" "));
        b.line(QStringLiteral(" where xcode = ") + b.param(xcode) + QStringLiteral(" "));
        if (f.forest)
            b.line(*f.forest ? kForest : kLand);
        if (sameMain) {
            const QString bb = b.param(juso1);
            const QString cc = b.param(juso2);
            b.line(QStringLiteral(" and juso1 = ") + bb + QStringLiteral(" and ") + j2
                   + (up ? QStringLiteral(" > ") : QStringLiteral(" < ")) + cc + QStringLiteral(" "));
        } else {
            b.line(QStringLiteral(" and juso1 ") + (up ? QStringLiteral("> ") : QStringLiteral("< ")) + b.param(juso1)
                   + QStringLiteral(" "));
        }
        if (!f.building.isEmpty())
            b.line(QStringLiteral(" and juso3 LIKE ") + b.param(likePrefixPattern(f.building))
                   + QStringLiteral(" ESCAPE '\\' "));
        // With juso1 fixed in query 1, ordering by the sub number alone is enough.
        if (up)
            b.line(sameMain ? QStringLiteral(" order by ") + j2 : QStringLiteral(" order by juso1, ") + j2);
        else
            b.line(sameMain ? QStringLiteral(" order by ") + j2 + QStringLiteral(" desc")
                            : QStringLiteral(" order by juso1 desc, ") + j2 + QStringLiteral(" desc"));
        b.line(QStringLiteral(" limit 1"));
        return b.st;
    }

    // The parcel table alone: books, and the row-year tables of the edit windows.
    QString t, codeCol = QStringLiteral("xcode"), j1 = QStringLiteral("juso1"), j2 = QStringLiteral("COALESCE(juso2, 0)");
    switch (table_) {
    case StepTable::CkRowYear: t = QStringLiteral("c_ckjuso"); break;
    case StepTable::MzRowYear:
        t = QStringLiteral("c_mzjuso");
        // The casts make comparisons and ordering numeric, so 9 sorts below 10.
        j1 = QStringLiteral("CAST(juso1 AS INTEGER)");
        j2 = QStringLiteral("COALESCE(CAST(juso2 AS INTEGER), 0)");
        break;
    case StepTable::KpBook: t = QStringLiteral("c_kpfile"); codeCol = QStringLiteral("zipcode"); break;
    default:
        // Only IdnBook reaches this case; afterSide chooses between its two tables.
        t = f.afterSide ? QStringLiteral("c_idnafter") : QStringLiteral("c_idnbefor");
        codeCol = QStringLiteral("zipcode");
        break;
    }
    // Row-year tables also return xbun, which firstPassing needs for the year check.
    const bool withXbun = fam == Family::RowYear;
    b.line(QStringLiteral("select ") + (withXbun ? QStringLiteral("xbun, ") : QString()) + j1
           + QStringLiteral(" as juso1, ") + j2 + QStringLiteral(" as juso2 from ") + t + QStringLiteral(" "));
    {
        const QString aa = b.param(xcode);
        const QString bb = b.param(f.san);
        b.line(QStringLiteral(" where ") + codeCol + QStringLiteral(" = ") + aa + QStringLiteral(" and san = ") + bb
               + QStringLiteral(" "));
    }
    // No limit here, because rows are filtered in code. Both families of this branch scan
    // downward, so outside a scan the branch only runs upward and needs no direction.
    if (scan) {
        // From 12-3 over rows 12-5, 12-3, 12-1, 11-7, firstPassing skips the first two and returns
        // 12-1.
        b.line(QStringLiteral(" and ") + j1 + QStringLiteral(" <= ") + b.param(juso1) + QStringLiteral(" "));
        b.line(QStringLiteral(" order by ") + j1 + QStringLiteral(" desc, ") + j2 + QStringLiteral(" desc"));
    } else if (sameMain) {
        const QString cc = b.param(juso1);
        const QString dd = b.param(juso2);
        b.line(QStringLiteral(" and ") + j1 + QStringLiteral(" = ") + cc + QStringLiteral(" and ") + j2
               + QStringLiteral(" > ") + dd + QStringLiteral(" "));
        b.line(QStringLiteral(" order by ") + j2);
    } else {
        b.line(QStringLiteral(" and ") + j1 + QStringLiteral(" > ") + b.param(juso1) + QStringLiteral(" "));
        b.line(QStringLiteral(" order by ") + j1 + QStringLiteral(", ") + j2);
    }
    return b.st;
}

bool ParcelStepper::yearPasses(qint64 xbun, const std::pair<int, int>& years) const
{
    SqlQuery q = Tmodule::query();
    // yearPasses is only called for row-year tables, so anything but CkRowYear reads the xdate of
    // c_mzfile.
    const bool ck = table_ == StepTable::CkRowYear;
    q.add(ck ? QStringLiteral("select edate from c_ckfile ") : QStringLiteral("select xdate from c_mzfile "));
    q.add(QStringLiteral(" where xbun = :aa"));
    q.bind(QStringLiteral(":aa"), xbun);
    if (!q.first())
        return false;   // a parcel row without its document never passes
    const QString text = ck ? q.str(QStringLiteral("edate")).left(4) : q.str(QStringLiteral("xdate")).trimmed();
    bool ok = false;
    const int year = text.trimmed().toInt(&ok);
    // A year that does not read as a number, a blank one included, throws rather than failing the
    // row: with years 2010-2020, "2019" passes and "20x9" throws.
    if (!ok)
        throw VzError(QStringLiteral("'") + text + QStringLiteral("'은(는) 올바른 연도가 아닙니다."));
    return years.first <= year && year <= years.second;
}

std::optional<ParcelNumber> ParcelStepper::firstPassing(const Statement& st, const StepFilters& f, bool scan,
                                                        int juso1, int juso2) const
{
    SqlQuery q = Tmodule::query();
    for (const QString& l : st.lines)
        q.add(l);
    for (const auto& bv : st.binds)
        q.bind(bv.first, bv.second);
    q.exec();
    // Joined tables filter years in SQL, so only row-year tables with a year range look up each
    // row's document.
    const bool rowYear = familyOf(table_) == Family::RowYear && f.years.has_value();
    while (q.next()) {
        const ParcelNumber n{int(q.integer(QStringLiteral("juso1"))), int(q.integer(QStringLiteral("juso2")))};
        if (scan && n.juso1 == juso1 && n.juso2 >= juso2)
            continue;   // the entered lot number and those above it on the same main number
        if (rowYear && !yearPasses(q.integer(QStringLiteral("xbun")), *f.years))
            continue;
        return n;
    }
    return std::nullopt;
}

std::optional<ParcelNumber> ParcelStepper::step(StepDirection dir, const QString& xcode, int juso1, int juso2,
                                                const StepFilters& f) const
{
    // Down on the row-year and book tables, one scan covers the same main number and the lower
    // ones.
    if (dir == StepDirection::Down && downScans())
        return firstPassing(statement(dir, 1, xcode, juso1, juso2, f), f, true, juso1, juso2);
    // Query 1 on the same main number; when no row of it passes, the other main numbers.
    if (auto n = firstPassing(statement(dir, 1, xcode, juso1, juso2, f), f, false, juso1, juso2))
        return n;
    // Gives nullopt when neither query yields a passing row.
    return firstPassing(statement(dir, 2, xcode, juso1, juso2, f), f, false, juso1, juso2);
}
