#pragma once
// The documents registered in a new demo home: one or more of every kind at one parcel, so that a
// clerk who types 벨모르읍 중앙리 12-3 into any search window finds something at once. The map
// sheets are found by village and sheet number: 벨모르읍 중앙리, 도호 7.
#include <QString>

namespace DemoDocuments {

// The parcel of the demo.
inline const QString kVillageCode = QStringLiteral("25021");
inline const QString kPlace = QStringLiteral("벨모르읍 중앙리");
inline constexpr int kMainLot = 12;
inline constexpr int kSubLot = 3;
inline const QString kLot = QStringLiteral("12-3");
// The map sheets' sheet number, and the clan register's registration name and number.
inline const QString kSheetNumber = QStringLiteral("7");
inline const QString kClanName = QStringLiteral("벨모르 중앙리 김씨 종중");
inline const QString kClanNumber = QStringLiteral("1234-56789");

// Registers the area-measurement sheet, the GDB bundle, the land-movement book, the control-point
// and clan registers and the three map sheets through their stores, as the home's first
// administrator (the settings and database of the home). Throws VzError on failure.
void seed(const QString& home);

} // namespace DemoDocuments
