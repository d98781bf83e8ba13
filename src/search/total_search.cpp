#include "search/total_search.h"
#include "shell/report_page.h"

#include "books/idn_store.h"
#include "bundles/ck_store.h"
#include "bundles/gdb_store.h"
#include "bundles/mz_store.h"
#include "cards/card_store.h"
#include "platform/db.h"
#include "platform/document_store.h"
#include "platform/vz_error.h"
#include "shell/c8_lib.h"
#include "shell/ini.h"

#include <QDir>
#include <algorithm>

namespace {
// The searches read rows only; the stores want a root folder all the same. The real roots are
// used (and checked) when a file is opened.
QString listingRoot() { return QDir::rootPath(); }

// "2009년_<kind>" of a bundle row, then "_<scale>_<sheet>" for the drawings.
QString yearAndKind(const QString& date, const QString& kind) { return date.left(4) + QStringLiteral("년_") + kind; }
QString drawingDescription(const QString& date, const QString& kind, int xscale, const QString& doho) {
    const QString sep = QStringLiteral("_");
    return yearAndKind(date, kind) + sep + C8_Lib::ScaleToText(xscale) + sep + doho;
}
} // namespace

TotalRoots TotalRoots::fromSettings() {
    const ProfileFile ini = Ini();
    auto r = [&](const char* section) { return ini.readString(QLatin1String(section), QStringLiteral("savedir"), QString()); };
    TotalRoots t;
    t.card = r("card");
    t.ck = r("ck");
    t.idn = r("idn");
    t.mz = r("mz");
    t.zi = r("zi");
    t.wd = r("wd");
    t.pd = r("pd");
    t.gdb = r("gdb");
    return t;
}

QString TotalRoots::of(const QString& section) const {
    if (section == QLatin1String("card")) return card;
    if (section == QLatin1String("ck")) return ck;
    if (section == QLatin1String("idn")) return idn;
    if (section == QLatin1String("mz")) return mz;
    if (section == QLatin1String("zi")) return zi;
    if (section == QLatin1String("wd")) return wd;
    if (section == QLatin1String("pd")) return pd;
    if (section == QLatin1String("gdb")) return gdb;
    return QString();
}

QString TotalRoots::file(const QString& section, const QString& fpath, const QString& fname) const {
    return DocumentStore(of(section)).filePath(fpath, fname);   // a bad root or an escaping row throws
}

QString TotalKind::sectionOf(const QString& kind) {
    if (kind == Ck) return QStringLiteral("ck");
    if (kind == Card) return QStringLiteral("card");
    if (kind == Idn) return QStringLiteral("idn");
    if (kind == Mz) return QStringLiteral("mz");
    return QString();
}

KindNames KindNames::read() {
    KindNames k;
    SqlQuery q;
    q.add(QStringLiteral("select * from c_ckkind order by xcode")).exec();
    while (q.next()) {
        const int code = int(q.integer(QStringLiteral("xcode")));
        if (!k.names_.contains(code)) k.names_.insert(code, q.str(QStringLiteral("xname")));
    }
    return k;
}

QString KindNames::name(int code) const { return names_.value(code, C8_Lib::kNoData); }

QList<TotalRow> TotalSearch::parcel(const ParcelAddress& a, const KindNames& kinds, const std::function<void(int)>& progress) {
    QList<TotalRow> out;
    const QString sep = QStringLiteral("_");
    auto done = [&](int percent) {
        if (progress) progress(percent);
    };

    // 1. Survey result maps.
    CkSearch ck = bundleSearch<CkSearch>(a);
    ck.order = CkSearch::Order::SurveyDate;
    for (const CkFound& f : CkStore(listingRoot()).search(ck))
        out << TotalRow{TotalKind::Ck, drawingDescription(f.edate, kinds.name(f.xkind), f.xscale, f.doho), f.fpath, f.fname};

    done(20);

    // 2. Black-and-white cards: the mountain flag is not a column of the cards.
    CardSearch card;
    card.xcode = a.xcode;
    card.juso1 = a.juso1;
    card.juso2 = a.juso2;
    for (const CardRow& c : CardStore(CardCollection::Bw, listingRoot()).search(card))
        out << TotalRow{TotalKind::Card, c.name1 + sep + c.name2 + sep + c.name3 + sep + c.sideText(), c.fpath, c.fname};

    done(40);

    // 3. Resolution book pages, before the movement, then after it.
    for (const bool after : {false, true})
        for (const IdnParcelPage& p : IdnStore::parcelPages(after, a.xcode, a.san, a.juso1, a.juso2))
            out << TotalRow{TotalKind::Idn, p.sdate + sep + p.bname, p.fpath, p.fname};

    done(60);
    // 4. Area measurement books.
    for (const MzSheet& m : MzStore(listingRoot()).search(bundleSearch<MzSearch>(a)))
        out << TotalRow{TotalKind::Mz, drawingDescription(m.xdate, kinds.name(m.xkind), m.xscale, m.doho), m.fpath, m.fname};

    done(80);

    // 5. GDB files.
    for (const GdbFound& g : GdbStore(listingRoot()).search(bundleSearch<GdbSearch>(a), GdbStore::Order::ByDate))
        out << TotalRow{TotalKind::Gdb, yearAndKind(g.edate, kinds.name(g.xkind)), g.fpath, g.fname};
    done(100);
    return out;
}

QList<int> TotalSearch::pagesWithParcel(qint64 book, bool after, const QString& zipcode, int san, int juso1, int juso2) {
    QList<int> pages = IdnStore::pagesWithParcel(book, after, zipcode, san, juso1, juso2);
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());   // ordered by page: one row per page
    return pages;
}

TotalSearch::Check TotalSearch::checkLot(const QString& village, const QString& main, QString& sub,
                                         const QString& emptyMessage, bool trimSub) {
    if (village.isEmpty() || main.isEmpty()) return {Field::District, emptyMessage};
    if ((trimSub ? sub.trimmed() : sub).isEmpty()) sub = QStringLiteral("0");
    if (C8_Lib::NotNumber(main)) return {Field::Main, QStringLiteral("본번이 숫자가 아닙니다! 확인하십시오.")};
    if (sub != QLatin1String("0") && C8_Lib::NotNumber(sub))
        return {Field::Sub, QStringLiteral("부번이 숫자가 아닙니다! 확인하십시오.")};
    return {};
}

// The resolution both estimates share, from n = width / 19; 0 when n is in none of its bands.
static int sharedEstimate(int n) {
    if (n > 100 && n < 200) return 150;
    if (n > 200 && n < 250) return 200;
    if (n > 250 && n < 300) return 250;
    return 0;
}

int TotalSearch::estimateA(int width) {
    const int n = width / 19;
    if (const int dpi = sharedEstimate(n)) return dpi;
    if (n > 300 && n < 350) return 300;
    return 0;
}

int TotalSearch::estimateB(int width) {
    const int dpi = sharedEstimate(width / 19);
    return dpi ? dpi : 300;
}

QRectF TotalSearch::overlayRect(const QPointF& centre, const QSize& source, int sourceScale, int layer1Scale) {
    qint64 hw = source.width() / 2;
    qint64 hh = source.height() / 2;
    // Layer 1 without a scale: the overlay keeps the source's pixel size (nothing to compare with).
    if (sourceScale != 0 && layer1Scale != 0 && sourceScale != layer1Scale) {
        hw = hw * sourceScale / layer1Scale;
        hh = hh * sourceScale / layer1Scale;
    }
    return QRectF(QPointF(centre.x() - hw, centre.y() - hh), QPointF(centre.x() + hw, centre.y() + hh));
}

QRect TotalSearch::fitPrintBox(const QSize& picture, const QRect& box) {
    // The same fit as the card copies: a picture smaller than the box keeps its aspect too.
    return FitImageBox(box, picture.width(), picture.height());
}

bool TotalSearch::dohoInRange(const QString& doho, int from, int to) {
    bool ok = false;
    int n = doho.trimmed().toInt(&ok);
    if (!ok) n = 0;
    return n >= from && n <= to;
}
