/*
 * Gathers shared helpers: file sizes, bounded random numbers, a monitor pitch table, conversion
 * and checking of date texts, code-to-text maps for scales and user powers, small text edits, and
 * single-row database lookups of names and codes. Random draws and today's date go through two
 * replaceable sources, so setRandomSource and setClock let tests fix them; an empty source falls
 * back to a securely seeded generator and the system date. Bad arguments and unusable files throw
 * VzError, while lookups that find no row return a fixed sentinel instead. Each lookup builds its
 * statement on a fresh Tmodule::query and binds every value by name.
 */
#include "shell/c8_lib.h"

#include "platform/vz_error.h"
#include "shell/moduleu.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <limits>

namespace C8_Lib {

namespace {

// A function-local static exists on first use whatever the order of static initialisation; an
// empty source makes draw use its own generator.
RandomSource& randomSource() {
    static RandomSource s;
    return s;
}

Clock& clockSource() {
    static Clock c;
    return c;
}

// One draw from lowest to highest, both included.
int draw(int lowest, int highest) {
    // A replaced source is checked against the range, so a test source that returns a value
    // outside it fails with VzError instead of passing the value on.
    if (const RandomSource& s = randomSource()) {
        const int v = s(lowest, highest);
        if (v < lowest || v > highest)
            throw VzError(QStringLiteral("random source gave %1 outside %2..%3").arg(v).arg(lowest).arg(highest));
        return v;
    }
    // Seeded once on first use and then kept. bounded takes an exclusive upper limit, hence
    // highest + 1, done in qint64 so that a highest equal to the int maximum does not overflow.
    static QRandomGenerator gen = QRandomGenerator::securelySeeded();
    return static_cast<int>(gen.bounded(static_cast<qint64>(lowest), static_cast<qint64>(highest) + 1));
}

// The value of a text made only of ASCII digits; false for anything else (blanks, signs,
// letters, the empty text). Values beyond the range saturate, which every check here treats
// as too large.
bool digitsValue(const QString& s, qint64* value) {
    // The empty text is not a number; on every false return the caller's value is left as it was.
    if (s.isEmpty()) return false;
    qint64 v = 0;
    for (const QChar c : s) {
        if (c < u'0' || c > u'9') return false;
        // Growth stops once another digit could pass the maximum; from then on the value stays at
        // the maximum, so a twenty-digit text reads as the qint64 maximum.
        if (v < std::numeric_limits<qint64>::max() / 10 - 10) v = v * 10 + (c.unicode() - u'0');
        else v = std::numeric_limits<qint64>::max();
    }
    *value = v;
    return true;
}

// Characters pos .. pos+len-1 (from 0); characters beyond the end are empty.
QString part(const QString& s, int pos, int len) {
    // A start past the end gives the empty text; mid already shortens a length that runs past the
    // end, so "2024" with pos 2 and len 5 gives "24".
    if (pos >= s.size()) return QString();
    return s.mid(pos, len);
}

// True means the year is bad: not all digits, below 1000, or after the year of today(), so an
// injected clock decides the upper bound.
bool judgeYear(const QString& year) {
    qint64 v = 0;
    if (!digitsValue(year, &v)) return true;
    return v < 1000 || v > today().year();
}

struct Scale { int code; const char16_t* text; };
// Codes 1 to 9; ScaleToText, TextToScale and ScaleTexts all scan this table, and code 0 has no
// entry.
constexpr Scale kScales[] = {
    {1, u"1/500"},  {2, u"1/600"},  {3, u"1/1000"}, {4, u"1/1200"},  {5, u"1/2400"},
    {6, u"1/3000"}, {7, u"1/6000"}, {8, u"1/12000"}, {9, u"1/50000"},
};

// Only indexes 0 to 2 exist; PowerToText and TextToPower keep their indexes in that range.
const QString& powerText(int i) {
    static const QString texts[] = {QStringLiteral("시스템 담당자"), QStringLiteral("일반 관리자"),
                                    QStringLiteral("일반 사용자")};
    return texts[i];
}


} // namespace

// Both setters replace shared state for every later call; passing an empty function restores the
// built-in generator or the system date.
void setRandomSource(RandomSource source) { randomSource() = std::move(source); }
void setClock(Clock clock) { clockSource() = std::move(clock); }
QDate today() {
    if (const Clock& c = clockSource()) return c();
    return QDate::currentDate();
}

// ---- files, random numbers, monitors ----------------------------------------------------

qint64 GetFileSizeOf(const QString& fileName) {
    // Read-only: a stored file on a read-only share still has a size.
    const QFileInfo fi(fileName);
    // A missing path or a directory is refused with VzError, so a size is returned only for an
    // existing plain file.
    if (!fi.exists() || !fi.isFile())
        throw VzError(QStringLiteral("파일을 찾을 수 없습니다: %1").arg(fileName));
    if (!fi.isReadable())
        throw VzError(QStringLiteral("파일을 읽을 수 없습니다: %1").arg(fileName));
    return fi.size();
}

// Draws from 1 to n - 1: n = 2 always gives 1, and n below 2 throws because that range is empty.
int RandomPositive(int n) {
    if (n < 2) throw VzError(QStringLiteral("RandomPositive: %1 leaves no value above 0").arg(n));
    return draw(1, n - 1);
}

int RandomOfDigits(int n, int digits) {
    if (digits < 1 || digits > 9)
        throw VzError(QStringLiteral("RandomOfDigits: %1 digits").arg(digits));
    int smallest = 1;
    for (int i = 1; i < digits; ++i) smallest *= 10;
    const int largest = digits == 9 ? 999999999 : smallest * 10 - 1;
    // A one-digit draw starts at 1, so the result is never 0. For n = 500 and 3 digits the range
    // is 100 to 499; for n = 50 and 3 digits lo 100 is above hi 49 and the call throws.
    const int lo = digits == 1 ? 1 : smallest;
    const int hi = std::min(n - 1, largest);
    if (lo > hi)
        throw VzError(QStringLiteral("RandomOfDigits: no value below %1 has %2 digits").arg(n).arg(digits));
    return draw(lo, hi);
}

// A fixed table by model number; any model outside 1 to 17, including 0 and negatives, gets the
// default value.
double MonitorPitch(int model) {
    switch (model) {
    case 1: return 0.264;
    case 2: return 0.255;
    case 3: return 0.294;
    case 4: return 0.284;
    case 5: return 0.291;
    case 6: return 0.258;
    case 7: return 0.255;
    case 8: return 0.207;
    case 9: return 0.27;
    case 10: return 0.27;
    case 11: return 0.282;
    case 12: return 0.1245;
    case 13: return 0.258;
    case 14: return 0.269;
    case 15: return 0.2865;
    case 16: return 0.303;
    case 17: return 0.251;
    default: return 0.297;
    }
}

// ---- dates ------------------------------------------------------------------------------

QString YmdToKorDate(const QString& ymd) {
    // Empty text and all zeros give the empty text. A leading zero of month and day is dropped:
    // characters 4 to 7 reading 0305 give month 3 and day 5, while 1230 gives 12 and 30.
    if (ymd.isEmpty() || ymd == QLatin1String("00000000")) return QString();
    const QString month = part(ymd, 4, 1) == QLatin1String("0") ? part(ymd, 5, 1) : part(ymd, 4, 2);
    const QString day = part(ymd, 6, 1) == QLatin1String("0") ? part(ymd, 7, 1) : part(ymd, 6, 2);
    return part(ymd, 0, 4) + QStringLiteral("년 ") + month + QStringLiteral("월 ") + day + QStringLiteral("일");
}

QString DashDateToYmd(const QString& dashed) {
    // Only the length is checked: characters 0-3, 5-6 and 8-9 are joined and the two separators
    // are dropped unread, so any separator character converts the same way.
    if (dashed.size() != 10) return QString();
    return dashed.mid(0, 4) + dashed.mid(5, 2) + dashed.mid(8, 2);
}

QString YmdToDashDate(const QString& ymd) {
    // A text shorter than eight characters gives short or empty parts but still both dashes, so
    // "2024" becomes "2024--".
    if (ymd.isEmpty() || ymd == QLatin1String("00000000")) return QString();
    return part(ymd, 0, 4) + '-' + part(ymd, 4, 2) + '-' + part(ymd, 6, 2);
}

// Goes through today(), so a clock set with setClock decides what counts as the future.
bool BadDate(const QString& dashed) { return BadDate(dashed, today()); }

bool BadDate(const QString& dashed, const QDate& now) {
    if (dashed.size() != 10) return true;
    qint64 y = 0, m = 0, d = 0;
    // A part that is not digits (a half-typed mask) is a bad date, not an error.
    if (!digitsValue(dashed.mid(0, 4), &y) || !digitsValue(dashed.mid(5, 2), &m) ||
        !digitsValue(dashed.mid(8, 2), &d))
        return true;
    if (y < 1000) return true;
    const qint64 todayNumber = qint64(now.year()) * 10000 + now.month() * 100 + now.day();
    // The date as one yyyymmdd number is compared with today's: with today at year*10000 + 510,
    // the same year with month 5 and day 11 is one larger and is bad. This runs before the month
    // and day range checks.
    if (y * 10000 + m * 100 + d > todayNumber) return true;
    if (m < 1 || m > 12) return true;
    if (d < 1 || d > 31) return true;
    // The day must exist in its month: no 31 February, no 29 February outside leap years.
    return !QDate::isValid(int(y), int(m), int(d));
}

bool BadYear4(const QString& year) {
    if (year.size() != 4) return true;
    return judgeYear(year);
}

// Four or more characters; a longer all-digit text is a number above the current year, so
// judgeYear calls it bad as well.
bool BadYear(const QString& year) {
    if (year.size() < 4) return true;
    return judgeYear(year);
}

// ---- codes as text ----------------------------------------------------------------------

QString ScaleToText(int code) {
    // Unknown codes, including 0, give "0"; TextToScale maps "0" back to 0 because it finds no
    // table entry, so 0 round-trips.
    for (const Scale& s : kScales)
        if (s.code == code) return QString::fromUtf16(s.text);
    return QStringLiteral("0");
}

int TextToScale(const QString& text) {
    for (const Scale& s : kScales)
        if (text == QString::fromUtf16(s.text)) return s.code;
    return 0;
}

QStringList ScaleTexts(int maxCode) {
    // The list starts with "0", so each text's position equals its code: maxCode 3 gives "0",
    // "1/500", "1/600", "1/1000". Codes past 9 add further "0" entries.
    QStringList texts{QStringLiteral("0")};
    for (int code = 1; code <= maxCode; ++code) texts << ScaleToText(code);
    return texts;
}

QString PowerToText(int power) {
    // Powers outside 0 to 2 give kNoData; TextToPower gives kNoPower for a text matching none of
    // the three.
    if (power >= 0 && power <= 2) return powerText(power);
    return kNoData;
}

int TextToPower(const QString& text) {
    for (int i = 0; i <= 2; ++i)
        if (text == powerText(i)) return i;
    return kNoPower;
}

// ---- small text edits -------------------------------------------------------------------

QString DelComma(const QString& text) {
    QString s = text;
    return s.remove(u',');
}

QString DelDash(const QString& text) {
    QString s = text;
    return s.remove(u'-');
}

QString AddBackslash(const QString& path) {
    if (path.isEmpty()) return path;
    // A path already ending in either separator is left alone; otherwise the separator that
    // appears last is added, and a path with neither gets a backslash: "a/b" becomes "a/b/".
    if (path.endsWith(u'\\') || path.endsWith(u'/')) return path;
    const qsizetype back = path.lastIndexOf(u'\\');
    const qsizetype slash = path.lastIndexOf(u'/');
    return path + (slash > back ? u'/' : u'\\');
}

QString ZeroPad(const QString& text, int len) {
    // Pads on the left only; a text already long enough comes back whole, never cut: "2501" with 5
    // gives "02501".
    if (text.size() >= len) return text;
    return QString(len - text.size(), u'0') + text;
}

bool NotNumber(const QString& text) {
    // The empty text holds no non-digit, so it counts as a number here.
    for (const QChar c : text)
        if (c < u'0' || c > u'9') return true;
    return false;
}

QString AddRegNoDash(const QString& regNo) {
    // A 9-character number splits 4 + 5 and a 13-character one 6 + 7; any other length comes back
    // unchanged.
    if (regNo.size() == 9) return regNo.left(4) + '-' + regNo.mid(4);
    if (regNo.size() == 13) return regNo.left(6) + '-' + regNo.mid(6);
    return regNo;
}

// ---- lookups ----------------------------------------------------------------------------
// Every statement compares with "=": integer columns are never matched with LIKE, and a name
// typed by a user matches only itself ("%" and "_" are plain characters).

namespace {

// Runs a single-row read with one or two bound values; true when a row came back.
template <typename... Binds>
bool readRow(SqlQuery& q, const QString& line1, const QString& line2, Binds&&... values) {
    // The two parts are joined as given, so line1 needs its trailing space. Values bind in order
    // to :aa, :bb and :cc, so a call can carry at most three values.
    q.add(line1).add(line2);
    const QVariant vs[] = {QVariant(values)...};
    static const char* names[] = {":aa", ":bb", ":cc"};
    for (size_t i = 0; i < sizeof...(Binds); ++i) q.bind(QLatin1String(names[i]), vs[i]);
    return q.first();
}

QString nameByCode(const QString& table, int code) {
    SqlQuery q = Tmodule::query();
    // Table names come from this file only.
    if (!readRow(q, QStringLiteral("select * from ") + table + ' ', QStringLiteral(" where xcode = :aa"), code))
        return kNoData;
    return q.str(QStringLiteral("xname"));
}

int codeByName(const QString& table, const QString& name) {
    SqlQuery q = Tmodule::query();
    if (!readRow(q, QStringLiteral("select * from ") + table + ' ', QStringLiteral(" where xname = :aa"), name))
        return 0;
    return int(q.integer(QStringLiteral("xcode")));
}

int countParcels(const QString& table, qint64 xbun) {
    SqlQuery q = Tmodule::query();
    // Counts the rows whose xbun equals the value; grouping by xbun yields one row or none, and
    // none gives 0.
    q.add(QStringLiteral("select xbun, count(xbun) as xtotal from ") + table + ' ')
        .add(QStringLiteral(" where xbun = :aa "))
        .add(QStringLiteral(" group by xbun"))
        .bind(QStringLiteral(":aa"), xbun);
    if (!q.first()) return 0;
    return int(q.integer(QStringLiteral("xtotal")));
}

} // namespace

QString GetMemberName(const QString& id) {
    SqlQuery q = Tmodule::query();
    // An id with no c_member row gives kNoData; GetMemberTel gives kNoTel in the same case.
    if (!readRow(q, QStringLiteral("select xname from c_member "), QStringLiteral(" where xid = :aa"), id))
        return kNoData;
    return q.str(QStringLiteral("xname"));
}

QString GetMemberTel(const QString& id) {
    SqlQuery q = Tmodule::query();
    if (!readRow(q, QStringLiteral("select xtel from c_member "), QStringLiteral(" where xid = :aa"), id))
        return kNoTel;
    return q.str(QStringLiteral("xtel"));
}

int GetMemberCode(const QString& id) {
    SqlQuery q = Tmodule::query();
    if (!readRow(q, QStringLiteral("select * from c_member "), QStringLiteral(" where xid = :aa"), id)) return 0;
    return int(q.integer(QStringLiteral("xcode")));
}

bool MemberIdExists(const QString& id) {
    SqlQuery q = Tmodule::query();
    return readRow(q, QStringLiteral("select xcode from c_member "), QStringLiteral(" where xid = :aa"), id);
}

int GetUmguCode(const QString& umguName) {
    SqlQuery q = Tmodule::query();
    if (!readRow(q, QStringLiteral("select * from c_umgu "), QStringLiteral(" where umguname = :aa"), umguName))
        return 0;
    return int(q.integer(QStringLiteral("xcode")));
}

QString GetZipCode(const QString& umguName, const QString& ridongName) {
    SqlQuery u = Tmodule::query();
    // Two lookups: the district name gives its xcode, then that code with the village name finds
    // the zip row; a miss at either step gives kNoZipCode.
    if (!readRow(u, QStringLiteral("select * from c_umgu "), QStringLiteral(" where umguname = :aa"), umguName))
        return kNoZipCode;
    const int umgu = int(u.integer(QStringLiteral("xcode")));
    SqlQuery z = Tmodule::query();
    if (!readRow(z, QStringLiteral("select * from c_zipcode "),
                 QStringLiteral(" where umgucode = :aa and ridongname = :bb"), umgu, ridongName))
        return kNoZipCode;
    return z.str(QStringLiteral("xcode"));
}

QString GetRidongName(const QString& code, int mode) {
    // The village code is compared by its value: "2501", "02501" and " 02501" name the same
    // village whether the table writes it with its leading zero or without.
    qint64 value = 0;
    // A value past the int range is treated as unregistered and never reaches the query.
    if (!digitsValue(code.trimmed(), &value) || value > std::numeric_limits<int>::max())
        return kUnregistered;
    const QString plain = QString::number(value);
    SqlQuery z = Tmodule::query();
    // The padded five-character form binds to :aa and the plain form to :bb; a value of five or
    // more digits binds the same text twice.
    if (!readRow(z, QStringLiteral("select * from c_zipcode "), QStringLiteral(" where xcode = :aa or xcode = :bb"),
                 ZeroPad(plain, 5), plain))
        return kUnregistered;
    // Any mode other than 1 returns the village name; mode 1 follows umgucode to c_umgu and
    // returns the district name, or kUnregistered if that row is missing.
    if (mode != 1) return z.str(QStringLiteral("ridongname"));
    const int umgu = int(z.integer(QStringLiteral("umgucode")));
    SqlQuery u = Tmodule::query();
    if (!readRow(u, QStringLiteral("select * from c_umgu "), QStringLiteral(" where xcode = :aa"), umgu))
        return kUnregistered;
    return u.str(QStringLiteral("umguname"));
}

QString GetZimokCode(const QString& name) {
    SqlQuery q = Tmodule::query();
    if (!readRow(q, QStringLiteral("select * from c_zimok "), QStringLiteral(" where xname = :aa"), name))
        return kNoZimok;
    return q.str(QStringLiteral("xcode"));
}

QString GetZimokName(const QString& code) {
    SqlQuery q = Tmodule::query();
    // An unknown code gives kNoDataOld, while GetZimokCode gives kNoZimok for an unknown name.
    if (!readRow(q, QStringLiteral("select * from c_zimok "), QStringLiteral(" where xcode = :aa"), code))
        return kNoDataOld;
    return q.str(QStringLiteral("xname"));
}

// Each pair goes through nameByCode and codeByName with its own table, so a missing row gives
// kNoData or 0.
QString GetCkKindName(int code) { return nameByCode(QStringLiteral("c_ckkind"), code); }
int GetCkKindCode(const QString& name) { return codeByName(QStringLiteral("c_ckkind"), name); }
QString GetIdnKindName(int code) { return nameByCode(QStringLiteral("c_idnkind"), code); }
int GetIdnKindCode(const QString& name) { return codeByName(QStringLiteral("c_idnkind"), name); }
QString GetIdnGubunName(int code) { return nameByCode(QStringLiteral("c_idngubun"), code); }
int GetIdnGubunCode(const QString& name) { return codeByName(QStringLiteral("c_idngubun"), name); }
QString GetBbKindName(int code) { return nameByCode(QStringLiteral("c_bbkind"), code); }
int GetBbKindCode(const QString& name) { return codeByName(QStringLiteral("c_bbkind"), name); }
QString GetKpKindName(int code) { return nameByCode(QStringLiteral("c_kpkind"), code); }
int GetKpKindCode(const QString& name) { return codeByName(QStringLiteral("c_kpkind"), name); }

int CountCkJuso(qint64 xbun) { return countParcels(QStringLiteral("c_ckjuso"), xbun); }
int CountMzJuso(qint64 xbun) { return countParcels(QStringLiteral("c_mzjuso"), xbun); }

QString GetGubun1Name(int code1) {
    SqlQuery q = Tmodule::query();
    if (!readRow(q, QStringLiteral("select * from c_gubun1 "), QStringLiteral(" where code1 = :aa"), code1))
        return kNoDataOld;
    return q.str(QStringLiteral("name1"));
}

QString GetGubun2Name(int code2, int mode) {
    // Only modes 1 and 2: mode 1 returns this row's name2, mode 2 follows code1 to the c_gubun1
    // name.
    if (mode != 1 && mode != 2) return kNoDataOld;
    SqlQuery q = Tmodule::query();
    if (!readRow(q, QStringLiteral("select * from c_gubun2 "), QStringLiteral(" where code2 = :aa"), code2))
        return kNoDataOld;
    if (mode == 1) return q.str(QStringLiteral("name2"));
    return GetGubun1Name(int(q.integer(QStringLiteral("code1"))));
}

QString GetGubun3Name(int code3, int mode) {
    if (mode < 1 || mode > 3) return kNoDataOld;
    SqlQuery q = Tmodule::query();
    if (!readRow(q, QStringLiteral("select * from c_gubun3 "), QStringLiteral(" where code3 = :aa"), code3))
        return kNoDataOld;
    if (mode == 3) return q.str(QStringLiteral("name3"));
    // Mode 2 asks GetGubun2Name for mode 1 (name2) and mode 1 asks for mode 2 (name1), so mode 1
    // gives the c_gubun1 name, 2 the c_gubun2 name and 3 this row's own name3.
    return GetGubun2Name(int(q.integer(QStringLiteral("code2"))), mode == 2 ? 1 : 2);
}

int GetGubun1Code(const QString& name1) {
    SqlQuery q = Tmodule::query();
    if (!readRow(q, QStringLiteral("select * from c_gubun1 "), QStringLiteral(" where name1 = :aa"), name1)) return 0;
    return int(q.integer(QStringLiteral("code1")));
}

int GetGubun2Code(const QString& name1, const QString& name2) {
    const int code1 = GetGubun1Code(name1);
    // Code 0 means the name above had no match and stops the chain; GetGubun3Code treats a 0 from
    // here the same way.
    if (code1 == 0) return 0;
    SqlQuery q = Tmodule::query();
    if (!readRow(q, QStringLiteral("select * from c_gubun2 "), QStringLiteral(" where code1 = :aa and name2 = :bb"),
                 code1, name2))
        return 0;
    return int(q.integer(QStringLiteral("code2")));
}

int GetGubun3Code(const QString& name1, const QString& name2, const QString& name3) {
    const int code2 = GetGubun2Code(name1, name2);
    if (code2 == 0) return 0;
    SqlQuery q = Tmodule::query();
    if (!readRow(q, QStringLiteral("select * from c_gubun3 "), QStringLiteral(" where code2 = :aa and name3 = :bb"),
                 code2, name3))
        return 0;
    return int(q.integer(QStringLiteral("code3")));
}

} // namespace C8_Lib
