#pragma once
// The lookups and checks the address entry needs: district and village codes and names, survey
// kind codes, digit and year tests. Every read is a fixed single-row statement with bound values;
// names are matched exactly, so a '%' or '_' typed by the user stays an ordinary character.
#include <QString>

namespace AddressLookup {
// c_umgu.xcode of a district name; 0 when the name has no row.
int GetUmguCode(const QString& district);
// c_zipcode.xcode (five characters) of a district and village name; "00000" when either is unknown.
QString GetZipCode(const QString& district, const QString& village);
// Mode 1: the district name of a village code; any other mode: the village name.
// "미등록" when the code (or, in mode 1, its district) has no row.
QString GetRidongName(const QString& code, int mode);
// c_ckkind.xcode of a survey kind name; 0 when the name has no row.
int GetCkKindCode(const QString& kind);

// True as soon as one character is not a digit 0-9; false for the empty text.
bool NotNumber(const QString& text);
// False only for exactly four digits, at least 1000 and not after the current year.
bool BadYear4(const QString& year);
// As BadYear4, but any text of four or more characters is judged by its value.
bool BadYear(const QString& year);
}
