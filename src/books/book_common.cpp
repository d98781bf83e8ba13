/*
 * Shared book helpers: reading a book row from a query, telling page images by their last four
 * characters, building page store names and registration stamps from a time and a random source,
 * and escaping text for a LIKE "contains" search. Every Random parameter may be empty;
 * defaultRandom then supplies the draws.
 */
#include "books/book_common.h"

#include "platform/db.h"
#include "shell/c8_lib.h"

#include <QStringList>

namespace BookCommon {

void readBookRow(const SqlQuery& q, BookRow& b, bool listed) {
    b.xcode = q.integer(QStringLiteral("xcode"));
    b.kname = q.str(QStringLiteral("kname"));
    b.bname = q.str(QStringLiteral("bname"));
    // With listed, only the three list columns are read; regcode, iuser, idate and itime keep
    // whatever b held.
    if (listed) return;
    b.regcode = q.str(QStringLiteral("regcode"));
    b.iuser = int(q.integer(QStringLiteral("iuser")));
    b.idate = q.str(QStringLiteral("idate"));
    b.itime = q.str(QStringLiteral("itime"));
}

bool isDrawingKind(const QString& kindName) {
    return kindName.endsWith(QStringLiteral("도")) || kindName.endsWith(QStringLiteral("도면"));
}

bool isPageImageFile(const QString& name) {
    static const QStringList ends = {QStringLiteral(".JPG"), QStringLiteral(".jpg"), QStringLiteral(".TIF"),
                                     QStringLiteral(".tif"), QStringLiteral(".BMP"), QStringLiteral(".bmp")};
    // The match is exact and case-sensitive: "a.Jpg" is not a page image, though isListedImageFile
    // accepts it because it lowercases.
    return ends.contains(name.right(4));
}

bool isListedImageFile(const QString& name) {
    const QString e = name.right(4).toLower();
    return e == QLatin1String(".jpg") || e == QLatin1String(".tif") || e == QLatin1String(".bmp");
}

int defaultRandom(int n) {
    return n == 100 ? C8_Lib::RandomOfDigits(100, 2) : C8_Lib::RandomPositive(n);
}

QString registeredPageName(const QString& key, int page, int width, const QString& sourceName, int attempt,
                           const Random& random) {
    // Example: key "K1", page 7, width 3, source "scan.tif" gives "K1_007.tif"; attempt 1 with
    // draws 42 and 17 gives "K1_007_4217.tif".
    const QString base = key + QLatin1Char('_') + C8_Lib::ZeroPad(QString::number(page), width);
    const QString ext = sourceName.right(4);
    if (attempt == 0) return base + ext;
    const Random& r = random ? random : Random(defaultRandom);
    return base + QLatin1Char('_') + QString::number(r(100)) + QString::number(r(100)) + ext;
}

QString addedPageName(const QString& key, int page, const QDateTime& now, const Random& random) {
    const Random& r = random ? random : Random(defaultRandom);
    // The page number is not padded here, unlike registeredPageName: key "K", page 3 gives "K_3_",
    // then twelve time digits, two draws and ".jpg".
    return key + QLatin1Char('_') + QString::number(page) + QLatin1Char('_') + now.toString(QStringLiteral("yyMMddHHmmss"))
           + QString::number(r(100)) + QString::number(r(100)) + QStringLiteral(".jpg");
}

QString makeRegcode(const QDateTime& now, const Random& random) {
    const Random& r = random ? random : Random(defaultRandom);
    // The draws are not padded, so the stamp's length varies: each 999 draw adds 1 to 3 digits and
    // the 99 draw 1 or 2.
    return now.toString(QStringLiteral("yyMMddHHmmss")) + QString::number(r(999)) + QString::number(r(999))
           + QString::number(r(99));
}

QString likeContainsPattern(const QString& text) {
    QString p = QStringLiteral("%");
    for (QChar c : text) {
        // Each special character gets a backslash before it: "a_b%" becomes "%a\_b\%%".
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) p += QLatin1Char('\\');
        p += c;
    }
    return p + QLatin1Char('%');
}

} // namespace BookCommon
