/*
 * Answers the address entry's table lookups and gives its digit and year tests. Each lookup is a
 * one-row select from Tmodule::query() whose value is bound rather than pasted into the statement.
 * GetZipCode chains two selects, district name to c_umgu code to c_zipcode row, and GetRidongName
 * goes the other way from a village code.
 */
#include "address/address_lookup.h"

#include "shell/moduleu.h"

#include <QDate>

namespace AddressLookup {

int GetUmguCode(const QString& district)
{
    SqlQuery q = Tmodule::query();
    q.add("select xcode from c_umgu ").add(" where umguname = :aa");
    q.bind(":aa", district);
    // The 64-bit column value is narrowed to int.
    return q.first() ? int(q.integer("xcode")) : 0;
}

QString GetZipCode(const QString& district, const QString& village)
{
    SqlQuery u = Tmodule::query();
    u.add("select xcode from c_umgu ").add(" where umguname = :aa");
    u.bind(":aa", district);
    if (!u.first())
        return QStringLiteral("00000");
    const qint64 umgu = u.integer("xcode");
    SqlQuery z = Tmodule::query();
    z.add("select xcode from c_zipcode ").add(" where umgucode = :aa and ridongname = :bb");
    z.bind(":aa", umgu).bind(":bb", village);
    if (!z.first())
        return QStringLiteral("00000");
    return z.str("xcode");
}

QString GetRidongName(const QString& code, int mode)
{
    // Because the result starts as "미등록", an unknown code gives it in either mode.
    QString result = QStringLiteral("미등록");
    qint64 umgu = 0;
    SqlQuery z = Tmodule::query();
    z.add("select umgucode, ridongname from c_zipcode ").add(" where xcode = :aa");
    z.bind(":aa", code.trimmed());
    if (z.first()) {
        result = z.str("ridongname");
        umgu = z.integer("umgucode");
    }
    // When the code had no row, umgu stays 0, so the district read is made for code 0.
    if (mode == 1) {
        SqlQuery u = Tmodule::query();
        u.add("select umguname from c_umgu ").add(" where xcode = :aa");
        u.bind(":aa", umgu);
        result = u.first() ? u.str("umguname") : QStringLiteral("미등록");
    }
    return result;
}

int GetCkKindCode(const QString& kind)
{
    SqlQuery q = Tmodule::query();
    q.add("select xcode from c_ckkind ").add(" where xname = :aa");
    q.bind(":aa", kind);
    return q.first() ? int(q.integer("xcode")) : 0;
}

bool NotNumber(const QString& text)
{
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return true;
    return false;
}

static bool badYearValue(const QString& year)
{
    // The empty text passes NotNumber, so it is refused here on its own.
    if (NotNumber(year) || year.isEmpty())
        return true;
    bool ok = false;
    const qint64 v = year.toLongLong(&ok);
    // A digit run too long for 64 bits fails toLongLong and is refused through ok.
    return !ok || v < 1000 || v > QDate::currentDate().year();
}

bool BadYear4(const QString& year)
{
    return year.size() != 4 || badYearValue(year);
}

// Only the length floor differs from BadYear4: "01999" has five characters and the value 1999, so
// it passes here but fails BadYear4.
bool BadYear(const QString& year)
{
    return year.size() < 4 || badYearValue(year);
}

} // namespace AddressLookup
