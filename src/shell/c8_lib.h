#pragma once
// Shared helper routines of every window: text, dates, numbers, random parts of store names,
// and the code/name lookups on the users, category and lookup tables.
//
// Texts are counted in characters (the values these routines work on are digits, dashes and
// folder paths). Nothing here depends on the machine's locale. The lookups read LumoDB through
// Tmodule::query(); a database error throws VzError, a missing row gives the routine's fixed
// not-found value.
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace C8_Lib {

// Fixed results of a lookup that finds nothing.
inline const QString kNoData = QStringLiteral("자료없음");       // member, kind names; PowerToText
inline const QString kNoDataOld = QStringLiteral("자료없슴");    // land-category and category names
inline const QString kUnregistered = QStringLiteral("미등록");   // village / district names
inline const QString kNoTel = QStringLiteral("000-0000");
inline const QString kNoZipCode = QStringLiteral("00000");
inline const QString kNoZimok = QStringLiteral("00");
inline constexpr int kNoPower = 100;

// ---- test seams -------------------------------------------------------------------------
// Source of random draws: a value from lowest to highest, both included. An empty function
// restores the default generator (seeded from the system at first use).
using RandomSource = std::function<int(int lowest, int highest)>;
void setRandomSource(RandomSource source);
// Today's date for the year and date checks. An empty function restores the system clock.
using Clock = std::function<QDate()>;
void setClock(Clock clock);
QDate today();

// ---- files, random numbers, monitors ----------------------------------------------------
// Size in bytes; a missing or unreadable file throws VzError.
qint64 GetFileSizeOf(const QString& fileName);
// 1 .. n-1 (n >= 2, else VzError).
int RandomPositive(int n);
// A value below n of exactly `digits` decimal digits and at least 1: (100, 2) gives 10 .. 99.
// Arguments that leave no such value throw VzError.
int RandomOfDigits(int n, int digits);
// Millimetres per screen pixel of monitor model [viewer] cellval; 0.297 for unknown models.
double MonitorPitch(int model);

// ---- dates ------------------------------------------------------------------------------
// "20090305" -> "2009년 3월 5일"; "" and "00000000" give "".
QString YmdToKorDate(const QString& ymd);
// "2009-03-15" -> "20090315"; any length other than 10 gives "".
QString DashDateToYmd(const QString& dashed);
// "20090315" -> "2009-03-15"; "" and "00000000" give "".
QString YmdToDashDate(const QString& ymd);
// True when a typed "YYYY-MM-DD" date is not acceptable: not 10 characters, a part that is not
// digits, year below 1000, after today, month outside 1-12, or a day the month does not have.
bool BadDate(const QString& dashed);
// The same check against a given today (windows that keep their own clock).
bool BadDate(const QString& dashed, const QDate& today);
// True unless exactly 4 digits, at least 1000 and not after this year.
bool BadYear4(const QString& year);
// As BadYear4, but any text of 4 or more digits is judged by its value ("02009" is good).
bool BadYear(const QString& year);

// ---- codes as text ----------------------------------------------------------------------
QString ScaleToText(int code);          // 1 "1/500" .. 9 "1/50000"; anything else "0"
int TextToScale(const QString& text);   // exact inverse; anything else 0
// The scale list of a window, index = code: "0", "1/500" .. ScaleToText(maxCode) (maxCode 0..9).
QStringList ScaleTexts(int maxCode = 9);
QString PowerToText(int power);         // 0 "시스템 담당자", 1 "일반 관리자", 2 "일반 사용자"; else "자료없음"
int TextToPower(const QString& text);   // exact inverse; anything else 100

// ---- small text edits -------------------------------------------------------------------
QString DelComma(const QString& text);
QString DelDash(const QString& text);
// Appends the folder separator unless the path ends in one ("\" or "/"). The separator is the
// last one the path already uses, "\" when it has none. An empty path (not configured) stays
// empty.
QString AddBackslash(const QString& path);
// "0" in front up to len characters; a longer text is returned whole.
QString ZeroPad(const QString& text, int len);
// True as soon as one character is not 0-9; false for the empty text.
bool NotNumber(const QString& text);
// 9 characters -> 4 + "-" + 5; 13 characters -> 6 + "-" + 7; other lengths unchanged.
QString AddRegNoDash(const QString& regNo);

// ---- lookups (LumoDB) -------------------------------------------------------------------
QString GetMemberName(const QString& id);   // c_member.xname; "자료없음"
QString GetMemberTel(const QString& id);    // c_member.xtel; "000-0000"
int GetMemberCode(const QString& id);       // c_member.xcode; 0
bool MemberIdExists(const QString& id);     // exact id; false

int GetUmguCode(const QString& umguName);                               // 0
QString GetZipCode(const QString& umguName, const QString& ridongName); // "00000"
// mode 1: the district name of the village code; any other mode: the village name. A code
// that is not a whole number, an unknown village or (mode 1) a missing district gives "미등록".
QString GetRidongName(const QString& code, int mode);
QString GetZimokCode(const QString& name);  // "00"
QString GetZimokName(const QString& code);  // "자료없슴"

QString GetCkKindName(int code);            // "자료없음"
int GetCkKindCode(const QString& name);     // 0
QString GetIdnKindName(int code);
int GetIdnKindCode(const QString& name);
QString GetIdnGubunName(int code);
int GetIdnGubunCode(const QString& name);
QString GetBbKindName(int code);
int GetBbKindCode(const QString& name);
QString GetKpKindName(int code);
int GetKpKindCode(const QString& name);

// Parcel rows of a survey map (c_ckjuso) / an area book sheet (c_mzjuso) by its 64-bit key;
// 0 when none.
int CountCkJuso(qint64 xbun);
int CountMzJuso(qint64 xbun);

// Category tree; names "자료없슴", codes 0 when a row is missing.
QString GetGubun1Name(int code1);
QString GetGubun2Name(int code2, int mode);   // 1 own name, 2 level-1 parent
QString GetGubun3Name(int code3, int mode);   // 3 own name, 2 level-2 parent, 1 level-1 grandparent
int GetGubun1Code(const QString& name1);
int GetGubun2Code(const QString& name1, const QString& name2);
int GetGubun3Code(const QString& name1, const QString& name2, const QString& name3);

} // namespace C8_Lib
