// Spreadsheet and word-processor hand-over: the files are read back (they are zip archives of XML)
// and checked for what the user will see.
#include "platform/app_paths.h"
#include "platform/message_box.h"
#include "platform/office_export.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs unzip -p, which writes the entry's bytes to standard output, and waits up to 10 seconds.
// Whatever was printed is returned, so a missing entry gives empty bytes.
QByteArray unzipEntry(const QString& zip, const QString& entry)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, entry});
    p.waitForFinished(10000);
    return p.readAllStandardOutput();
}

// Uses unzip -Z1, which lists one entry name per line; SkipEmptyParts drops the empty piece after
// the last newline.
QStringList zipEntries(const QString& zip)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// Qt Test runs the slots in the order they are declared, and calls cleanup after each one. A test
// that replaces the opener puts the recording opener back itself, because cleanup does not reset
// it.
class TstOfficeExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void spreadsheet_keepsEveryCellAsTextWithFormatting();
    void spreadsheet_columnWidthCountsKoreanDouble();
    void toSpreadsheet_withoutProgramWarnsAndWritesNothing();
    void toSpreadsheet_opensWorkbookWithListsEmptyLastRow();
    void toSpreadsheet_emptyListDoesNothing();
    void wordDocument_holdsThePictureCentred();
    void toWordProcessor_withoutProgramWarnsAndWritesNothing();
    void toWordProcessor_unreadablePictureLeavesNoFile();
    void wordDocument_picturesGoInAsStoredUnlessLargerThanThePageNeeds_data();
    void wordDocument_picturesGoInAsStoredUnlessLargerThanThePageNeeds();
    void toWordProcessor_desktopCannotOpenSaysNotInstalled();
    void desktopOpenerThatFailsSaysWhereTheFileIs_data();
    void desktopOpenerThatFailsSaysWhereTheFileIs();

private:
    // Gives AppPaths a temporary home, so the settings the exports touch stay out of the real one.
    QTemporaryDir home_;
    QTemporaryDir exports_;   // where the save dialog puts exports
    // Paths handed to the opener, recorded in place of starting a program.
    QStringList opened_;
};

void TstOfficeExport::initTestCase()
{
    // Every read-back in these tests goes through the unzip program.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty(), "unzip is missing (scripts/deps.sh installs it)");
    AppPaths::setHome(home_.path());
    // The recording opener reports success without launching anything.
    OfficeExport::setOpener([this](const QString& path) {
        opened_.append(path);
        return true;
    });
    // Returns a path in exports_ with the suggested file name, so no dialog is shown and the tests
    // can list what was saved.
    OfficeExport::setSaveChooser([this](QWidget*, const QString& suggested) {
        return exports_.filePath(QFileInfo(suggested).fileName());
    });
}

void TstOfficeExport::cleanup()
{
    // The program finder that a test set is cleared. The opened paths and the exported files are
    // emptied, so each test's "nothing written" checks start from an empty folder.
    OfficeExport::setProgramFinder({});
    opened_.clear();
    for (const QString& f : QDir(exports_.path()).entryList(QDir::Files))
        QFile::remove(exports_.filePath(f));
}

void TstOfficeExport::spreadsheet_keepsEveryCellAsTextWithFormatting()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("list.xlsx");
    // The second row is short and the third is empty. Values such as "00123" and "1.50" would lose
    // digits if they were stored as numbers.
    OfficeExport::writeSpreadsheet({QStringLiteral("번호"), QStringLiteral("코드"), QStringLiteral("이름")},
                                   {{QStringLiteral("1"), QStringLiteral("00123"), QStringLiteral("김철수")},
                                    {QStringLiteral("2"), QStringLiteral("1.50")},
                                    {}},
                                   path);
    // A shared string appears as element text, so each value is looked for between ">" and "<".
    const QString shared = QString::fromUtf8(unzipEntry(path, QStringLiteral("xl/sharedStrings.xml")));
    for (const QString& s : {QStringLiteral("00123"), QStringLiteral("김철수"), QStringLiteral("번호"), QStringLiteral("1.50")})
        QVERIFY2(shared.contains(QStringLiteral(">") + s + QStringLiteral("<")), qPrintable(s));

    const QString sheet = QString::fromUtf8(unzipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    // Four rows (header, two data rows, the empty row), each 20 points high.
    QCOMPARE(sheet.count(QRegularExpression(QStringLiteral("<row [^>]*ht=\"20\""))), 4);
    // Every filled cell is a string cell: no number cell anywhere.
    const int cells = sheet.count(QRegularExpression(QStringLiteral("<c r=")));
    // Twelve cells make 4 rows of 3 columns: the short row and the empty row still get cells in
    // every column. Only 3 + 3 + 2 = 8 of them hold text.
    QCOMPARE(cells, 12);
    QCOMPARE(sheet.count(QStringLiteral("t=\"s\"")), 8);
    QCOMPARE(sheet.count(QStringLiteral("<v>")), 8);   // every value is a shared string
    QCOMPARE(sheet.count(QStringLiteral("<col ")), 3);

    const QString styles = QString::fromUtf8(unzipEntry(path, QStringLiteral("xl/styles.xml")));
    // The style checks look for the fill colour, the hair border and number format 49 by their
    // literal text.
    QVERIFY(styles.contains(QStringLiteral("FFFFFF99")));
    QVERIFY(styles.contains(QStringLiteral("style=\"hair\"")));
    QVERIFY(styles.contains(QStringLiteral("numFmtId=\"49\"")));   // "@": text
}

void TstOfficeExport::spreadsheet_columnWidthCountsKoreanDouble()
{
    // Three Hangul letters, counted as two each, come to 6, which is wider than five Latin
    // letters. The width follows the longest value in the column, so adding the shorter "ab"
    // changes nothing.
    QVERIFY(OfficeExport::columnWidth({QStringLiteral("김철수")}) > OfficeExport::columnWidth({QStringLiteral("abcde")}));
    QCOMPARE(OfficeExport::columnWidth({QStringLiteral("ab"), QStringLiteral("abcd")}),
             OfficeExport::columnWidth({QStringLiteral("abcd")}));
}

void TstOfficeExport::toSpreadsheet_withoutProgramWarnsAndWritesNothing()
{
    OfficeExport::setProgramFinder([](const QString&) { return false; });
    MessageRecorder rec;
    // The call fails with only the spreadsheet warning; nothing is opened and nothing is saved.
    QVERIFY(!OfficeExport::toSpreadsheet(nullptr, {QStringLiteral("a")}, {{QStringLiteral("1")}}));
    QCOMPARE(rec.texts, QStringList{QStringLiteral("MicroSoft Exel이 설치되어 있지 않습니다!")});
    QVERIFY(opened_.isEmpty());
    QVERIFY(QDir(exports_.path()).entryList(QDir::Files).isEmpty());
}

void TstOfficeExport::toSpreadsheet_opensWorkbookWithListsEmptyLastRow()
{
    // Only the xlsx MIME type counts as having a program, so the check is made with that type.
    OfficeExport::setProgramFinder([](const QString& mime) { return mime == OfficeExport::xlsxMimeType(); });
    MessageRecorder rec;
    QVERIFY(OfficeExport::toSpreadsheet(nullptr, {QStringLiteral("번호"), QStringLiteral("코드")},
                                        {{QStringLiteral("1"), QStringLiteral("007")}}));
    QVERIFY(rec.texts.isEmpty());
    QCOMPARE(opened_.size(), 1);
    QVERIFY(opened_.first().endsWith(QLatin1String(".xlsx")));
    const QString sheet = QString::fromUtf8(unzipEntry(opened_.first(), QStringLiteral("xl/worksheets/sheet1.xml")));
    // Header, the data row and the empty row with borders: three rows.
    QCOMPARE(sheet.count(QStringLiteral("<row ")), 3);
    // Row 1 is the header and row 2 the data row; cells A3 and B3 exist although the third row
    // holds no data.
    QCOMPARE(sheet.count(QRegularExpression(QStringLiteral("<c r=\"[AB]3\""))), 2);
}

void TstOfficeExport::toSpreadsheet_emptyListDoesNothing()
{
    MessageRecorder rec;
    // With no data rows the call returns false without any message or opener call.
    QVERIFY(!OfficeExport::toSpreadsheet(nullptr, {QStringLiteral("a")}, {}));
    QVERIFY(rec.texts.isEmpty());
    QVERIFY(opened_.isEmpty());
}

void TstOfficeExport::wordDocument_holdsThePictureCentred()
{
    QTemporaryDir dir;
    QImage pic(640, 480, QImage::Format_RGB32);
    pic.fill(QColor(10, 120, 200));
    const QString png = dir.filePath("cap.png");
    QVERIFY(pic.save(png));
    OfficeExport::setProgramFinder([](const QString&) { return true; });
    MessageRecorder rec;
    QVERIFY(OfficeExport::toWordProcessor(nullptr, png));
    QCOMPARE(opened_.size(), 1);
    const QString odt = opened_.first();
    QVERIFY(odt.endsWith(QLatin1String(".odt")));
    QString pictureEntry;
    // The last entry under Pictures/ is the one kept.
    for (const QString& e : zipEntries(odt))
        if (e.startsWith(QLatin1String("Pictures/")))
            pictureEntry = e;
    // On failure the whole entry list is printed.
    QVERIFY2(!pictureEntry.isEmpty(), qPrintable(zipEntries(odt).join(' ')));
    const QImage inside = QImage::fromData(unzipEntry(odt, pictureEntry));
    QCOMPARE(inside.size(), QSize(640, 480));
    QCOMPARE(inside.pixelColor(5, 5), QColor(10, 120, 200));
    const QString content = QString::fromUtf8(unzipEntry(odt, QStringLiteral("content.xml")));
    QVERIFY(content.contains(QStringLiteral("draw:image")));
    QVERIFY(content.contains(pictureEntry));
    QVERIFY(content.contains(QStringLiteral("fo:text-align=\"center\"")));
}

void TstOfficeExport::toWordProcessor_withoutProgramWarnsAndWritesNothing()
{
    OfficeExport::setProgramFinder([](const QString&) { return false; });
    MessageRecorder rec;
    // The picture path does not exist. The expected outcome is still only the word-processor
    // warning and an empty export folder.
    QVERIFY(!OfficeExport::toWordProcessor(nullptr, QStringLiteral("/nonexistent.png")));
    QCOMPARE(rec.texts, QStringList{QStringLiteral("MicroSoft Word가 설치되어 있지 않습니다!")});
    QVERIFY(QDir(exports_.path()).entryList(QDir::Files).isEmpty());
}

void TstOfficeExport::toWordProcessor_unreadablePictureLeavesNoFile()
{
    QTemporaryDir dir;
    // A file with a picture's extension but text inside; the export must raise an exception
    // derived from std::exception and leave nothing opened or saved.
    QFile bad(dir.filePath("bad.jpg"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    OfficeExport::setProgramFinder([](const QString&) { return true; });
    QVERIFY_THROWS_EXCEPTION(std::exception, OfficeExport::toWordProcessor(nullptr, bad.fileName()));
    QVERIFY(opened_.isEmpty());
    QVERIFY(QDir(exports_.path()).entryList(QDir::Files).isEmpty());
}

// A scan file of that size and resolution: JPEG, PNG or TIFF, greyscale (or black and white).
static QString scanFile(const QTemporaryDir& dir, const QSize& size, int dpi, const char* format, bool oneBit = false)
{
    // A light grey page with a dark line every 37 rows; for oneBit it is thresholded to 1-bit
    // black and white.
    QImage img(size, QImage::Format_Grayscale8);
    img.fill(200);
    for (int y = 0; y < size.height(); y += 37)
        std::fill_n(img.scanLine(y), size.width(), uchar(20));
    if (oneBit)
        img = img.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    // Resolution is stored in dots per metre: one inch is 0.0254 m, so 200 dpi gives 7874.0157,
    // which the + 0.5 rounds to 7874.
    img.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    img.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    const QString path = dir.filePath(QStringLiteral("scan.") + QString::fromLatin1(format));
    // An empty string means there is no image writer for the format; the test turns that into a
    // failure with a hint.
    if (!img.save(path, format))
        return QString();
    return path;
}

void TstOfficeExport::wordDocument_picturesGoInAsStoredUnlessLargerThanThePageNeeds_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("sameBytes");
    QTest::addColumn<int>("maxWidth");   // of the embedded picture
    QTest::addColumn<bool>("oneBit");    // a black-and-white scan
    QTest::addColumn<bool>("grey");      // the embedded picture is 8-bit grey (reduced without 32 bits)
    // An A4 page scanned at 200 dpi: the stored bytes, no second compression.
    QTest::newRow("jpeg scan as stored") << QSize(1654, 2339) << 200 << QByteArray("jpeg") << true << 1654 << false << false;
    // A small JPEG at screen resolution.
    QTest::newRow("small jpeg") << QSize(400, 300) << 96 << QByteArray("jpeg") << true << 400 << false << false;
    // Far more pixels than a page can show (16 cm at 600 dpi is 3780): reduced to 300 dpi.
    QTest::newRow("huge jpeg reduced") << QSize(6000, 2000) << 96 << QByteArray("jpeg") << false << 1890 << false << false;
    // The reduced width is 16 cm at 300 dpi: 16 / 2.54 * 300 = 1889.8, so about 1890. Rows with
    // grey true require an 8-bit grey result.
    QTest::newRow("huge png reduced") << QSize(6000, 2000) << 96 << QByteArray("png") << false << 1890 << false << true;
    // Other formats are decoded and stored as PNG at their own size.
    QTest::newRow("tiff at own size") << QSize(800, 600) << 200 << QByteArray("tiff") << false << 800 << false << false;
    // A black-and-white sheet far larger than the page: averaged into grey straight from its
    // bits, never widened to 32 bits.
    QTest::newRow("huge 1-bit tiff reduced to grey") << QSize(8000, 5600) << 400 << QByteArray("tiff") << false << 1890 << true << true;
}

void TstOfficeExport::wordDocument_picturesGoInAsStoredUnlessLargerThanThePageNeeds()
{
    QFETCH(QSize, size);
    QFETCH(int, dpi);
    QFETCH(QByteArray, format);
    QFETCH(bool, sameBytes);
    QFETCH(int, maxWidth);
    QFETCH(bool, oneBit);
    QFETCH(bool, grey);
    QTemporaryDir dir;
    const QString scan = scanFile(dir, size, dpi, format.constData(), oneBit);
    QVERIFY2(!scan.isEmpty(), "no writer for this format (scripts/deps.sh installs qt6-image-formats-plugins)");
    OfficeExport::setProgramFinder([](const QString&) { return true; });
    MessageRecorder rec;
    QVERIFY(OfficeExport::toWordProcessor(nullptr, scan));
    QCOMPARE(opened_.size(), 1);
    QString entry;
    for (const QString& e : zipEntries(opened_.first()))
        if (e.startsWith(QLatin1String("Pictures/")))
            entry = e;
    QVERIFY(!entry.isEmpty());
    const QByteArray inside = unzipEntry(opened_.first(), entry);
    QFile f(scan);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Checks whether the embedded entry is byte for byte the scan file, as the row expects.
    QCOMPARE(inside == f.readAll(), sameBytes);
    const QImage pic = QImage::fromData(inside);
    QVERIFY(!pic.isNull());
    // The embedded width may be up to 2 pixels under or 1 pixel over maxWidth, to allow for
    // rounding.
    QVERIFY2(pic.width() <= maxWidth + 1 && pic.width() >= maxWidth - 2, qPrintable(QString::number(pic.width())));
    if (grey)
        QCOMPARE(pic.format(), QImage::Format_Grayscale8);
    // The size on paper follows the scan's own resolution, no wider than the text (16 cm).
    const QString content = QString::fromUtf8(unzipEntry(opened_.first(), QStringLiteral("content.xml")));
    // Reads the first svg:width with its unit and converts it to centimetres: inches times 2.54,
    // points times 2.54 / 72, millimetres divided by 10.
    const QRegularExpression width(QStringLiteral("svg:width=\"([0-9.]+)(cm|in|pt|mm)\""));
    const auto m = width.match(content);
    QVERIFY2(m.hasMatch(), qPrintable(content.left(2000)));
    double cm = m.captured(1).toDouble();
    if (m.captured(2) == QLatin1String("in")) cm *= 2.54;
    if (m.captured(2) == QLatin1String("pt")) cm *= 2.54 / 72;
    if (m.captured(2) == QLatin1String("mm")) cm /= 10;
    // The paper width is the scan's own width at its dpi, capped at 16 cm. 800 px at 200 dpi gives
    // 10.16 cm; 1654 px at 200 dpi gives 21.0 cm, so 16 cm, even though those bytes go in
    // unchanged.
    const double expected = std::min(16.0, size.width() * 2.54 / dpi);
    // The paper width must come within 0.2 cm of that.
    QVERIFY2(std::abs(cm - expected) < 0.2, qPrintable(QStringLiteral("%1 cm, expected %2").arg(cm).arg(expected)));
}

void TstOfficeExport::toWordProcessor_desktopCannotOpenSaysNotInstalled()
{
    QTemporaryDir dir;
    const QString scan = scanFile(dir, QSize(100, 80), 96, "jpeg");
    OfficeExport::setProgramFinder([](const QString&) { return true; });
    // An opener that reports failure makes toWordProcessor return false, although the document has
    // already been saved.
    OfficeExport::setOpener([](const QString&) { return false; });
    MessageRecorder rec;
    QVERIFY(!OfficeExport::toWordProcessor(nullptr, scan));
    // Puts the recording opener back for the later tests, because cleanup leaves the opener as it
    // is.
    OfficeExport::setOpener([this](const QString& path) {
        opened_.append(path);
        return true;
    });
    // The document is where the user saved it, for another program, and the message says where.
    const QStringList saved = QDir(exports_.path()).entryList({QStringLiteral("*.odt")}, QDir::Files);
    // Exactly one .odt must be in the export folder; the message names its full path.
    QCOMPARE(saved.size(), 1);
    QCOMPARE(rec.texts, QStringList{OfficeExport::notOpenedMessage(OfficeExport::wordMissingMessage(),
                                                                   exports_.filePath(saved.first()))});
    QVERIFY(rec.kinds == QList<Msg::Kind>{Msg::Kind::Warning});   // the file is saved: a warning, not an error
}

// The desktop's own opener (xdg-open, here a stand-in on PATH) runs on after the hand-over; when it
// ends in failure, because no program opens the kind, the clerk is told where the file was saved.
void TstOfficeExport::desktopOpenerThatFailsSaysWhereTheFileIs_data()
{
    // The exit code the script ends with: 3 for no program, 0 for success.
    QTest::addColumn<int>("exitCode");
    QTest::newRow("no program for the kind") << 3;
    QTest::newRow("the program opened it") << 0;
}

void TstOfficeExport::desktopOpenerThatFailsSaysWhereTheFileIs()
{
    QFETCH(int, exitCode);
    QTemporaryDir bin;
    const QString marker = bin.filePath(QStringLiteral("opened"));
    QFile script(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script writes its first argument, the file it was asked to open, into the marker file
    // and exits with the row's code.
    script.write(QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\nexit %2\n").arg(marker).arg(exitCode).toUtf8());
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // Putting the script's folder first on PATH makes it the xdg-open that is found.
    qputenv("PATH", bin.path().toUtf8() + ':' + path);
    // Clearing the opener leaves toSpreadsheet to the desktop's opener, so the script on PATH is
    // the program that runs.
    OfficeExport::setOpener({});
    MessageRecorder rec;
    const bool handed = OfficeExport::toSpreadsheet(nullptr, {QStringLiteral("a")}, {{QStringLiteral("1")}},
                                                    QStringLiteral("목록"));
    // PATH is restored as soon as the call returns, and the recording opener is set again, because
    // cleanup does not reset it.
    qputenv("PATH", path);
    OfficeExport::setOpener([this](const QString& p) {
        opened_.append(p);
        return true;
    });
    QVERIFY(handed);
    const QStringList saved = QDir(exports_.path()).entryList({QStringLiteral("*.xlsx")}, QDir::Files);
    QCOMPARE(saved.size(), 1);
    // The shell makes the marker before its echo writes into it: wait for the name itself.
    const auto marked = [&] {
        QFile f(marker);
        return f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).contains(saved.first());
    };
    // Polls with the event loop running until the marker holds the saved file's name.
    QTRY_VERIFY(marked());
    if (exitCode == 0) {
        QTest::qWait(300);   // the opener's end is handled, with nothing to say
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.texts.join('|')));
        return;
    }
    // The message only appears once the opener process has ended, so it is waited for rather than
    // checked at once.
    QTRY_COMPARE(rec.texts, QStringList{OfficeExport::notOpenedMessage(OfficeExport::spreadsheetMissingMessage(),
                                                                       exports_.filePath(saved.first()))});
    QVERIFY(rec.kinds == QList<Msg::Kind>{Msg::Kind::Warning});
}

QTEST_MAIN(TstOfficeExport)
#include "tst_office_export.moc"
