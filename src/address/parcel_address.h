#pragma once
// A parcel address as the document windows read it from an address entry.
#include <QString>

struct ParcelAddress {
    QString xcode = QStringLiteral("00000");   // c_zipcode.xcode, "00000" when no village matches
    int san = 0;                               // 1 forest register ("임야"), 0 land ("토지")
    int juso1 = 0;                             // main lot number (본번)
    int juso2 = 0;                             // sub lot number (부번), 0 when blank
    QString district;                          // the district text as entered (읍/면)
    QString village;                           // the village text (리/동)
    QString building;                          // building name of the card windows, as typed

    // "12-3"
    QString jibun() const { return QString::number(juso1) + QLatin1Char('-') + QString::number(juso2); }
};

// A lot number found by parcel stepping.
struct ParcelNumber {
    int juso1 = 0;
    int juso2 = 0;
    bool operator==(const ParcelNumber&) const = default;
};
