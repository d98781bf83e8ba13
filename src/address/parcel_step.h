#pragma once
// Parcel stepping: the next higher or lower registered lot number of one village in a kind's
// parcel table. ParcelStepper holds the statements and runs them without a window; StepParcel
// (address_entry.h) reads the address entry, checks it, steps and runs the window's search.
//
// Statements are fixed text; the village code is bound as text, the 산 flag, lot numbers,
// kind code and years as integers, the building-name pattern as text (a LIKE with its '%' and
// '_' escaped). They run unchanged on SQLite and PostgreSQL.
#include "address/parcel_address.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

enum class StepDirection { Up, Down };   // Up: the "전" button, to the higher lot number

// The parcel table a place steps through, and how.
enum class StepTable {
    // Parcel and document tables joined; kind and year filters are lines of the statement.
    CkJoined,     // c_ckjuso with c_ckfile (survey maps)
    GdbJoined,    // c_gdbjuso with c_gdbfile (GDB files)
    MzJoined,     // c_mzjuso with c_mzfile (area books)
    // The parcel table alone; the year range is tested on each candidate's document row.
    CkRowYear,    // c_ckjuso, documents c_ckfile (survey-map edit window)
    MzRowYear,    // c_mzjuso, documents c_mzfile (area-book edit window)
    // Book parcel tables (village code column zipcode); the down step scans.
    IdnBook,      // c_idnbefor, or c_idnafter while "이동후" is chosen
    KpBook,       // c_kpfile
    // Card tables (no 산 column); optional building-name prefix and forest filter.
    CardBw,       // c_cardfile
    CardColor,    // c_cardfile2
};

bool isCardTable(StepTable t);

// The filters of one press, read from the place's controls.
struct StepFilters {
    int san = 0;                              // not used by the card tables
    std::optional<int> kind;                  // kind code while the kind box is checked
    std::optional<std::pair<int, int>> years; // from-year, to-year while the year box is checked
    QString building;                         // building-name prefix as typed (cards); empty: none
    std::optional<bool> forest;               // colour-card edit window: true forest, false land
    bool afterSide = false;                   // IdnBook: "이동후" chosen
};

class ParcelStepper {
public:
    explicit ParcelStepper(StepTable table) : table_(table) {}

    // The nearest registered lot number above (Up) or below (Down) juso1-juso2 in village
    // `xcode` that passes the filters; nothing when there is none. Throws VzError on a
    // database error or a stored year that is not a number.
    std::optional<ParcelNumber> step(StepDirection dir, const QString& xcode, int juso1, int juso2,
                                     const StepFilters& f = {}) const;

    // One statement of the table: query 1 (same main number) or 2 (other main numbers); for
    // the scanning tables the down step has only query 1 (the scan). With its bound values.
    struct Statement {
        QStringList lines;
        QList<QPair<QString, QVariant>> binds;
        QString text() const { return lines.join(QString()); }
    };
    Statement statement(StepDirection dir, int query, const QString& xcode, int juso1, int juso2,
                        const StepFilters& f = {}) const;
    // Whether the down step is a scan (book tables and the row-year tables).
    bool downScans() const;

private:
    std::optional<ParcelNumber> firstPassing(const Statement& st, const StepFilters& f,
                                             bool scan, int juso1, int juso2) const;
    bool yearPasses(qint64 xbun, const std::pair<int, int>& years) const;
    StepTable table_;
};

// "abc%" for a LIKE ... ESCAPE '\' that matches texts beginning with `prefix` literally.
QString likePrefixPattern(const QString& prefix);
