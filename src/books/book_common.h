#pragma once
// Helpers shared by the book kinds (resolution books, control-point and clan books): which files
// of a scan folder are pages, the store names of book pages, the registration stamp, the LIKE
// pattern of a "contains" search and the book row every kind keeps.
#include <QDateTime>
#include <QString>
#include <functional>

class SqlQuery;

// A book row as every book kind keeps it (c_idnbook, c_kpbook, c_bbbook): its key, classification
// number and title, and the registration stamp with who registered it when.
struct BookRow {
    qint64 xcode = 0;
    QString kname;   // "분류번호"
    QString bname;   // the title: "대장제목" / "서류명칭"
    QString regcode;
    int iuser = 0;
    QString idate, itime;
};

namespace BookCommon {

// Reads a book row of q into b; with `listed` only what a list of books shows (key,
// classification number, title).
void readBookRow(const SqlQuery& q, BookRow& b, bool listed = false);

// Page image files of a registration: the name ends exactly in ".JPG", ".jpg", ".TIF", ".tif",
// ".BMP" or ".bmp".
bool isPageImageFile(const QString& name);
// The file list of the registration window shows .jpg, .tif and .bmp in any letter case.
bool isListedImageFile(const QString& name);

// Random source of store names: RandomPositive(n) gives 1 .. n-1, RandomOfDigits(100, 2) 10 .. 99.
using Random = std::function<int(int n)>;   // n = 100 asks for two digits, other n a draw 1 .. n-1
using Clock = std::function<QDateTime()>;

// Name of a registered page: key + "_" + n zero-padded to `width` + the last four characters of
// the scanned name; attempt > 0 adds "_" + two two-digit randoms before the extension.
QString registeredPageName(const QString& key, int page, int width, const QString& sourceName, int attempt,
                           const Random& random);
// Name of a page added later: key + "_" + page + "_" + "yyMMddHHmmss" + two two-digit randoms + ".jpg".
QString addedPageName(const QString& key, int page, const QDateTime& now, const Random& random);
// The registration stamp: "yyMMddHHmmss" + RandomPositive(999) + RandomPositive(999) + RandomPositive(99).
QString makeRegcode(const QDateTime& now, const Random& random);

// "%text%" with '\', '%' and '_' escaped, for "LIKE :aa ESCAPE '\'".
QString likeContainsPattern(const QString& text);

// The page kinds shown at the survey-map zoom: names ending in "도" or "도면".
bool isDrawingKind(const QString& kindName);

// Default random source (RandomPositive / RandomOfDigits of C8_Lib).
int defaultRandom(int n);

} // namespace BookCommon
