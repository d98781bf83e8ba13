#pragma once
// What the integrated search ("지적 통합 검색") does without a window: the store roots of the
// kinds it shows, the parcel search across five collections, the tab searches of the kinds, the
// resolution estimates of the drawings, the overlay rectangle and the fit of a layer print.
//
// The rows are read through the stores of the kinds (CkStore, CardStore, IdnStore, MzStore,
// GdbStore, SheetStore); nothing here writes to the database.
#include "address/parcel_address.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

// The store roots ([card], [ck], [idn], [mz], [zi], [wd], [pd], [gdb] savedir). A setting that
// is missing stays empty: a file of that kind then cannot be opened (there is no fallback folder).
struct TotalRoots {
    QString card, ck, idn, mz, zi, wd, pd, gdb;
    static TotalRoots fromSettings();
    // The root of a section name ("card", "ck", ...); "" for any other.
    QString of(const QString& section) const;
    // root + fpath + fname of a stored document. A root that is not a usable folder, or a row
    // whose path would leave the root, throws VzError.
    QString file(const QString& section, const QString& fpath, const QString& fname) const;
};

// Document kinds of the parcel search (column 0 of its list).
namespace TotalKind {
inline const QString Ck = QStringLiteral("측량결과도");
inline const QString Card = QStringLiteral("토지대장");
inline const QString Idn = QStringLiteral("이동결의서");
inline const QString Mz = QStringLiteral("면적측정부");
inline const QString Gdb = QStringLiteral("GDB파일");
// The settings section of a kind's store root ("" for a kind that loads nothing into a layer).
QString sectionOf(const QString& kind);
}

// One row of the parcel search.
struct TotalRow {
    QString kind;          // TotalKind
    QString description;   // "2012년_분할_1/1200_3", "대지_..._앞면", "2009_결의서" ...
    QString fpath, fname;
};

// The rows of the tab searches.
struct TotalIdnPage {
    int fcode = 0;
    QString kindName;      // page kind name, "" for a waiting page
    QString fpath, fname;
};

// The survey kind names (c_ckkind), read in one statement and kept by the window, so that a list
// of rows costs no lookup per row. A code without a row reads "자료없음", as the single lookup.
class KindNames {
public:
    static KindNames read();
    QString name(int code) const;

private:
    QHash<int, QString> names_;
};

class TotalSearch {
public:
    // Tab 0: the survey maps, black-and-white cards, resolution book pages (before, then after
    // the movement), area books and GDB files of one parcel, in that order. Six statements,
    // however many documents the parcel has.
    // `progress` hears the percentage done after each kind.
    static QList<TotalRow> parcel(const ParcelAddress& a, const KindNames& kinds, const std::function<void(int)>& progress = {});

    // The parcel part of a bundle search (CkSearch, MzSearch, GdbSearch); its other filters stay off.
    template <class Search>
    static Search bundleSearch(const ParcelAddress& a) {
        Search s;
        s.xcode = a.xcode;
        s.san = a.san;
        s.juso1 = a.juso1;
        s.juso2 = a.juso2;
        return s;
    }

    // The field checks of the tab searches, in their order. `emptyMessage` is the tab's text for
    // an empty village or main number. Returns the message of the first check that fails and
    // which field it concerns ("" when all pass); the sub number is set to "0" when blank.
    enum class Field { None, District, Main, Sub };
    struct Check {
        Field field = Field::None;
        QString message;
        bool ok() const { return field == Field::None; }
    };
    static Check checkLot(const QString& village, const QString& main, QString& sub,
                          const QString& emptyMessage, bool trimSub = true);

    // Pages of a book with the parcel (the "중복 서류" list), each page once.
    static QList<int> pagesWithParcel(qint64 book, bool after, const QString& zipcode, int san, int juso1, int juso2);

    // ---- numbers ---------------------------------------------------------------------------
    // Resolution from the width when the file names none (n = width / 19): estimate A gives 0
    // where no band matches, estimate B 300.
    static int estimateA(int width);
    static int estimateB(int width);
    // The place of an overlay of a picture of `source` size laid over layer 1 around `centre`
    // (layer-1 picture pixels): half sizes source / 2, scaled by sourceScale / layer1Scale when
    // the source has a scale that differs from layer 1's (and layer 1 has one).
    static QRectF overlayRect(const QPointF& centre, const QSize& source, int sourceScale, int layer1Scale);
    // The image box of a layer print: the picture w x h fitted into the box (see the print).
    static QRect fitPrintBox(const QSize& picture, const QRect& box);
    // The sheet number range of the survey-map tab applied to a doho text (read as a number;
    // text that is no number counts as 0).
    static bool dohoInRange(const QString& doho, int from, int to);
};
