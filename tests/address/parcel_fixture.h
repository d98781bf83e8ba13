#pragma once
// Parcel rows for the stepping tests: one village with the lot numbers 12-3, 12-7, 12-10 and
// 13-1 in every parcel table, and rows that must never be stepped onto (another village, the
// other 산 flag, a document of another kind or year).
#include "address/parcel_step.h"
#include "test_support.h"

#include <QString>

#include <utility>

namespace parcelfx {

inline const QString kVillage = QStringLiteral("25021");   // 벨모르읍 중앙리 in data/sample
inline const QString kOther = QStringLiteral("25022");     // 벨모르읍 동문리

struct Lot {
    Lot(int j1, int j2, QString code = kVillage) : juso1(j1), juso2(j2), xcode(std::move(code)) {}
    int juso1, juso2;
    QString xcode;
    int san = 0;
    int kind = 1;           // document kind (joined tables)
    QString year = QStringLiteral("2010");
    int gubun = 1;          // cards
    QString building;       // cards
};

// Inserts one parcel (and, for the document tables, its own document row).
inline void addLot(StepTable t, const Lot& l, bool afterSide = false)
{
    static int xbun = 1000;
    ++xbun;
    const QString n1 = QString::number(l.juso1), n2 = QString::number(l.juso2), code = "'" + l.xcode + "'",
                  san = QString::number(l.san), kind = QString::number(l.kind), bun = QString::number(xbun);
    auto docAndParcel = [&](const QString& file, const QString& juso, const QString& dateCol, const QString& date) {
        vztest::execSql("INSERT INTO " + file + " (xbun, " + dateCol + ", xkind, fpath, fname) VALUES (" + bun + ", '" + date + "', " + kind
                        + ", '', 'f" + bun + "')");
        vztest::execSql("INSERT INTO " + juso + " (xbun, xcode, san, juso1, juso2) VALUES (" + bun + ", " + code + ", " + san + ", " + n1 + ", " + n2 + ")");
    };
    switch (t) {
    case StepTable::CkJoined:
    case StepTable::CkRowYear:
        docAndParcel("c_ckfile", "c_ckjuso", "edate", l.year + "0615");
        break;
    case StepTable::GdbJoined:
        docAndParcel("c_gdbfile", "c_gdbjuso", "edate", l.year + "0615");
        break;
    case StepTable::MzJoined:
    case StepTable::MzRowYear:
        docAndParcel("c_mzfile", "c_mzjuso", "xdate", l.year);
        break;
    case StepTable::IdnBook:
        vztest::execSql(QString("INSERT INTO ") + (afterSide ? "c_idnafter" : "c_idnbefor")
                        + " (xcode, fcode, zipcode, san, juso1, juso2) VALUES (" + bun + ", 1, " + code + ", " + san + ", " + n1 + ", " + n2 + ")");
        break;
    case StepTable::KpBook:
        vztest::execSql("INSERT INTO c_kpfile (xcode, fcode, bkind, zipcode, san, juso1, juso2, fpath, fname) VALUES (" + bun
                        + ", 1, 0, " + code + ", " + san + ", " + n1 + ", " + n2 + ", '', 'f" + bun + "')");
        break;
    case StepTable::CardBw:
    case StepTable::CardColor:
        vztest::execSql(QString("INSERT INTO ") + (t == StepTable::CardBw ? "c_cardfile" : "c_cardfile2")
                        + " (xbun, xcode, gubun, juso1, juso2, juso3, frck, fpath, fname) VALUES (" + bun + ", " + code + ", "
                        + QString::number(l.gubun) + ", " + n1 + ", " + n2 + ", '" + l.building + "', 0, '', 'f" + bun + "')");
        break;
    }
}

// The four lot numbers of the village, 12-7 registered by two documents, and the decoys.
inline void addStandardLots(StepTable t, bool afterSide = false)
{
    for (auto [a, b] : {std::pair{12, 3}, {12, 7}, {12, 7}, {12, 10}, {13, 1}})
        addLot(t, Lot{a, b}, afterSide);
    // Other village, and (where the table has one) the other 산 flag: never stepped onto.
    addLot(t, Lot{12, 5, kOther}, afterSide);
    addLot(t, Lot{11, 9, kOther}, afterSide);
    if (!isCardTable(t)) {
        Lot forest{12, 8};
        forest.san = 1;
        addLot(t, forest, afterSide);
        Lot high{14, 2};
        high.san = 1;
        addLot(t, high, afterSide);
    }
}

} // namespace parcelfx
