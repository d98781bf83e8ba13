// Output of the shown document: to-scale cut geometry, page prints on PDF, true-size print,
// capture, word-processor hand-over and the copy of the stored file.
#include "viewer/page_output.h"

#include "platform/app_paths.h"
#include "platform/message_box.h"
#include "platform/office_export.h"
#include "platform/profile_file.h"
#include "platform/vz_error.h"
#include "output_checks.h"
#include "shell/print_templates.h"
#include "test_support.h"
#include "viewer/image_panel.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Looks the tool up on the PATH; tests that need poppler utilities fail with a hint when it is
// missing.
bool haveTool(const char* name) { return !QStandardPaths::findExecutable(QLatin1String(name)).isEmpty(); }

// "pdfimages -list" rows of the first picture: width and height.
QSize firstPdfImage(const QString& pdf)
{
    // pdfimages -list prints two header lines, so the first picture is the third line, with width
    // and height in the fourth and fifth columns. An invalid QSize means no picture was found; the
    // run waits at most 20 s.
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    p.waitForFinished(20000);
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    if (lines.size() < 3)
        return QSize();
    const QStringList cols = lines.at(2).simplified().split(' ');
    return QSize(cols.at(3).toInt(), cols.at(4).toInt());
}

QRect darkBox(const QImage& source, int level = 100)
{
    // Returns the bounding box of every grey pixel below level. It starts from an inverted box (l
    // at the width, r at -1) so the first hit sets all four sides; with no hit the result is an
    // empty QRect.
    const QImage img = source.convertToFormat(QImage::Format_Grayscale8);
    int l = img.width(), t = img.height(), r = -1, b = -1;
    for (int y = 0; y < img.height(); ++y) {
        const uchar* line = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x)
            if (line[x] < level) {
                l = std::min(l, x); r = std::max(r, x); t = std::min(t, y); b = std::max(b, y);
            }
    }
    return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

// A solid picture; the default grey 40 is below darkBox's default level of 100, so it counts as
// dark.
QImage picture(int w, int h, QColor c = QColor(40, 40, 40))
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to
// real content.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// One PageOutput is built per test over a fresh panel. PDF printing, word-processor opening and
// the save dialog are all redirected through hooks so each command's effect can be checked on
// disk.
class TstOutput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void a4CutSize_followsResolution_data();
    void a4CutSize_followsResolution();
    void a4CutRect_roundPressedPoint_data();
    void a4CutRect_roundPressedPoint();
    void cutPicture_isOneToOneAndWhiteBeyondThePicture();
    void stretchRule_drawingKindsFollowPsize_data();
    void stretchRule_drawingKindsFollowPsize();
    void printRange_reversedIsRefused();

    void emptyPanel_noCommandWritesOrAsks();
    void printRange_printsEachRowOrRefusesReversed();
    void printPage_sendsPictureReducedToPrintQuality();
    void printPage_squarePicturePrintsPortrait();
    void printPage_rightAfterATurnPrintsTheTurnedPicture();
    void printPageA3_reducedOntoA3();
    void printPageA3_unreadableFileIsAnError();
    void a4ToScale_sendsTheCutAtScanScale();
    void a4ToScale_withoutResolutionPrintsNothing();
    void trueSize_300DpiScanMeasuresOneToOne();
    void previewPage_usesFittedTemplate();
    void noPrinter_givesPrinterMessage();

    void captureSave_writesWorkFileAndChosenFile();
    void captureToWord_asksThenWarnsWithoutWordProcessor();
    void imageToWord_wordMissingWarnsBeforeLookingForFile();
    void imageToWord_storedJpegGoesThroughUnchanged();

    void storedCopy_targetName_data();
    void storedCopy_targetName();
    void storedCopy_existingTargetIsLeftUntouched();
    void storedCopy_reportsOnlyACopyThatWorked();

private:
    QString home_;
    // All PDF output of the run goes into this temporary folder, which is removed when the fixture
    // is destroyed.
    QTemporaryDir pdfDir_;
    std::unique_ptr<QWidget> window_;
    ImagePanel* panel_ = nullptr;
    std::unique_ptr<PageOutput> out_;
    // What the save chooser returns; empty stands for a cancelled dialog.
    QString chosen_;
    // Paths handed to the word-processor opener, recorded instead of starting a program.
    QStringList opened_;
};

void TstOutput::initTestCase()
{
    home_ = vztest::makeHome();
    // The opener records the path and reports success, so no external program is started.
    OfficeExport::setOpener([this](const QString& p) { opened_ << p; return true; });
    // The preview hook prints the page straight to the printer, so a preview also yields a PDF.
    // Tests that replace the hook put this one back at the end.
    ReportPage::setPreviewHook([](const ReportPage& page, QPrinter& printer) { page.print(printer); });
}

void TstOutput::init()
{
    PrinterChoice::setPdfOutputDir(pdfDir_.path());
    window_ = std::make_unique<QWidget>();
    window_->resize(500, 400);
    panel_ = new ImagePanel(window_.get());
    panel_->resize(400, 300);
    window_->show();
    out_ = std::make_unique<PageOutput>(panel_, window_.get());
    out_->setSaveChooser([this](const QString&) { return chosen_; });
    chosen_.clear();
    opened_.clear();
    // By default a word processor counts as installed; the tests that need it missing replace the
    // finder.
    OfficeExport::setProgramFinder([](const QString&) { return true; });
    // The ini file and the work file are removed so no setting and no capture from an earlier test
    // carries over.
    QFile::remove(AppPaths::iniPath());
    QFile::remove(PageOutput::workFile());
}

void TstOutput::cleanup()
{
    // out_ holds the panel pointer and goes first, before the window deletes the panel.
    out_.reset();
    window_.reset();
    OfficeExport::setProgramFinder({});
}

void TstOutput::a4CutSize_followsResolution_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("cut");
    // 3484 px at 300 dpi is 294.98 mm and 2457 px is 208.02 mm; 200 and 150 dpi give the same
    // paper size within 0.2 mm.
    QTest::newRow("300") << 300 << QSize(3484, 2457);
    QTest::newRow("200") << 200 << QSize(2322, 1638);
    QTest::newRow("150") << 150 << QSize(1742, 1228);
}

void TstOutput::a4CutSize_followsResolution()
{
    QFETCH(int, dpi);
    QFETCH(QSize, cut);
    QCOMPARE(ToScale::A4CutSize(dpi), cut);
    // At the scan's resolution the cut is the image box of Tprint_w within 0.1 mm.
    QVERIFY(qAbs(cut.width() * 25.4 / dpi - 295.01) < 0.2);
    QVERIFY(qAbs(cut.height() * 25.4 / dpi - 207.96) < 0.2);
    // A zero resolution cannot size a cut, so it throws.
    QVERIFY_THROWS_EXCEPTION(VzError, ToScale::A4CutSize(0));
}

void TstOutput::a4CutRect_roundPressedPoint_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QList<int>>("rect");
    // Near the corner the rect does not go negative; it is pushed to start at 1 and keeps the full
    // cut size.
    QTest::newRow("near the corner") << QPoint(100, 100) << 300 << QList<int>{1, 1, 3484, 2457};
    // The cut is centred on the press: 5000 ± 1742 gives 3258 to 6742. For the odd height 2457 the
    // top is 1229 above 4000 and the bottom 1228 below it.
    QTest::newRow("inside") << QPoint(5000, 4000) << 300 << QList<int>{3258, 2771, 6742, 5228};
    QTest::newRow("200 dpi") << QPoint(3000, 3000) << 200 << QList<int>{1839, 2181, 4161, 3819};
}

void TstOutput::a4CutRect_roundPressedPoint()
{
    QFETCH(QPoint, press);
    QFETCH(int, dpi);
    QFETCH(QList<int>, rect);
    const ToScale::CutRect r = ToScale::A4CutRect(press, ToScale::A4CutSize(dpi));
    QCOMPARE((QList<int>{r.left, r.top, r.right, r.bottom}), rect);
}

void TstOutput::cutPicture_isOneToOneAndWhiteBeyondThePicture()
{
    QImage pic = picture(100, 80, Qt::black);
    pic.setPixelColor(60, 50, Qt::red);
    // The output size 60 x 40 exceeds the rect's 40 x 30 span. Pixels past right and bottom still
    // come from the picture (49, 39 reads picture 99, 79), and only the picture's own edge turns
    // white.
    const ToScale::CutRect r{50, 40, 90, 70};
    const QImage cut = ToScale::cutPicture(pic, r, QSize(60, 40));
    QCOMPARE(cut.size(), QSize(60, 40));
    QCOMPARE(cut.pixelColor(10, 10), QColor(Qt::red));        // (60, 50) of the picture
    QCOMPARE(cut.pixelColor(49, 39), QColor(Qt::black));
    QCOMPARE(cut.pixelColor(50, 10), QColor(Qt::white));      // x 100: beyond the picture
    QCOMPARE(cut.pixelColor(10, 39), QColor(Qt::black));
}

void TstOutput::stretchRule_drawingKindsFollowPsize_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("psize");
    QTest::addColumn<bool>("stretch");
    // Drawing kinds stretch only when psize is set; a kind outside that group stretches with psize
    // off.
    QTest::newRow("도면, psize 0") << "지적도면" << false << false;
    QTest::newRow("도면, psize 1") << "지적도면" << true << true;
    QTest::newRow("도, psize 0") << "위치도" << false << false;
    QTest::newRow("other kind") << "토지이동결의서" << false << true;
}

void TstOutput::stretchRule_drawingKindsFollowPsize()
{
    QFETCH(QString, kind);
    QFETCH(bool, psize);
    QFETCH(bool, stretch);
    QCOMPARE(PagePrint::kindStretches(kind, psize), stretch);
}

void TstOutput::printRange_reversedIsRefused()
{
    // A single-page range is accepted and last is read as typed; a reversed range gives no value,
    // and an empty first field throws instead.
    QVERIFY(PagePrint::parseRange("3", "3").has_value());
    QCOMPARE(PagePrint::parseRange("2", "5")->last, 5);
    QVERIFY(!PagePrint::parseRange("4", "3").has_value());
    QVERIFY_THROWS_EXCEPTION(VzError, PagePrint::parseRange("", "3"));
}

void TstOutput::emptyPanel_noCommandWritesOrAsks()
{
    // With no picture in the panel every command returns quietly: no message, no PDF, no chosen
    // file and no work file.
    MessageRecorder rec;
    chosen_ = QDir(home_).filePath("never.bmp");
    out_->PrintPage({});
    out_->PreviewPage(QString());
    out_->PrintA4ToScale(300, QPoint(1, 1));
    out_->PrintUnscaled(300);
    out_->CaptureSave();
    out_->CapturePrint(true);
    out_->CaptureToWord();
    out_->ImageToWord(QStringLiteral("/x.jpg"), false, QStringLiteral("missing"));
    out_->SaveStoredCopy(QStringLiteral("/x.jpg"), true);
    QVERIFY(rec.texts.isEmpty());
    QVERIFY(PrinterChoice::lastPdfFile().isEmpty());
    QVERIFY(!QFile::exists(chosen_));
    QVERIFY(!QFile::exists(PageOutput::workFile()));
}

void TstOutput::printRange_printsEachRowOrRefusesReversed()
{
    panel_->setImage(picture(300, 200));
    QLineEdit a, b;
    QList<int> shown;
    // Each row opens its page in the panel, as the book viewers do.
    const auto show = [&](int row) {
        shown << row;
        const QString file = QStringLiteral("page%1.jpg").arg(row);
        panel_->setImage(picture(300, 200), file);
        return file;
    };
    const auto request = [](int) { return PageOutput::PageRequest{}; };
    a.setText("2");
    b.setText("2");
    // Range 2 to 2 shows only row 2 and produces one PDF.
    out_->PrintRange(true, &a, &b, 1, 3, show, request);
    QCOMPARE(shown, QList<int>{2});
    const QString one = PrinterChoice::lastPdfFile();
    QVERIFY(QFile::exists(one));

    MessageRecorder rec;
    a.setText("3");
    // 3 to 2 is reversed: the range message appears, no row is shown and no new PDF is written.
    out_->PrintRange(true, &a, &b, 1, 3, show, request);
    QCOMPARE(rec.texts, QStringList{PagePrint::rangeErrorMessage()});
    QCOMPARE(shown, QList<int>{2});
    QCOMPARE(PrinterChoice::lastPdfFile(), one);

    a.setText("1");
    b.setText("3");
    const qsizetype filesBefore = QDir(pdfDir_.path()).entryList({"*.pdf"}, QDir::Files).size();
    // Rows 1 to 3 are shown in order and appended after the earlier 2.
    out_->PrintRange(true, &a, &b, 1, 3, show, request);
    QCOMPARE(shown, (QList<int>{2, 1, 2, 3}));
    // The three pages are one print job: one new file holding all of them.
    const QString three = PrinterChoice::lastPdfFile();
    QVERIFY(three != one);
    QCOMPARE(QDir(pdfDir_.path()).entryList({"*.pdf"}, QDir::Files).size(), filesBefore + 1);
    if (haveTool("pdfinfo"))
        QCOMPARE(vztest::pdfPageCount(three), 3);

    // Past the last row: the rows that exist print, then the command ends with an error.
    b.setText("5");
    a.setText("3");
    try {
        // Rows 3 to 5 with 3 rows: row 3 is shown and printed, then row 4 raises the error naming
        // 4.
        out_->PrintRange(true, &a, &b, 1, 3, show, request);
        QFAIL("printed past the last row");
    } catch (const VzError& e) {
        QCOMPARE(e.text(), PagePrint::noPageInRangeMessage(4));
    }
    QCOMPARE(shown, (QList<int>{2, 1, 2, 3, 3}));

    // A page that could not be opened (the panel kept the page before it) ends the range without
    // printing the page before it again.
    const QString last = PrinterChoice::lastPdfFile();
    a.setText("1");
    b.setText("2");
    // Each returned name differs from the file the panel holds, and the range stops after row 1
    // with no new PDF.
    out_->PrintRange(true, &a, &b, 1, 3, [&](int row) {
        shown << row;
        return QStringLiteral("unreadable%1.jpg").arg(row);
    }, request);
    QCOMPARE(shown.last(), 1);
    QCOMPARE(PrinterChoice::lastPdfFile(), last);
}

void TstOutput::printPage_sendsPictureReducedToPrintQuality()
{
    QVERIFY2(haveTool("pdfimages"), "pdfimages is missing (scripts/deps.sh installs poppler-utils)");
    // A 8000 x 6000 scan on A4 landscape at [print] prnqrt 150: about 1650 pixels wide is enough.
    ProfileFile(AppPaths::iniPath()).writeString("print", "prnqrt", "150");
    const QString file = QDir(home_).filePath("scan.png");
    QVERIFY(picture(8000, 6000).save(file));
    panel_->setImage(picture(8000, 6000), file);
    PageOutput::PageRequest r;
    r.file = file;
    out_->PrintPage(r);
    QVERIFY(QFile::exists(PrinterChoice::lastPdfFile()));
    const QSize sent = firstPdfImage(PrinterChoice::lastPdfFile());
    QVERIFY2(sent.width() <= 1660 && sent.width() >= 1500, qPrintable(QString::number(sent.width())));
    // Width times 3 over height rounds to 4: the reduction keeps the 4:3 shape.
    QCOMPARE(qRound(sent.width() * 3.0 / sent.height()), 4);

    // The picture as shown (edited) is reduced as well.
    r.file.clear();
    out_->PrintPage(r);
    const QSize edited = firstPdfImage(PrinterChoice::lastPdfFile());
    QVERIFY2(edited.width() <= 1700 && edited.width() >= 1500, qPrintable(QString::number(edited.width())));
}

void TstOutput::printPage_squarePicturePrintsPortrait()
{
    int pages = 0;
    QSizeF paper;
    // The hook counts pages and records the paper size instead of printing.
    ReportPage::setPreviewHook([&](const ReportPage& page, QPrinter&) { ++pages; paper = page.paperSize(); });
    panel_->setImage(picture(500, 500));
    PageOutput::PageRequest r;
    r.preview = true;
    out_->PrintPage(r);
    QCOMPARE(pages, 1);
    // A square picture gets A4 portrait, 210 x 297 mm, and one page.
    QCOMPARE(paper, QSizeF(210, 297));
    // The window is enabled again once the print has finished.
    QVERIFY(window_->isEnabled());
    ReportPage::setPreviewHook([](const ReportPage& page, QPrinter& printer) { page.print(printer); });
}

// A scan turned while it is still loading, printed as shown at once: the print waits for the turn
// and the page shows the turned picture (a portrait page, the mark of the top-left corner now at
// the top right).
void TstOutput::printPage_rightAfterATurnPrintsTheTurnedPicture()
{
    QVERIFY2(vztest::havePdfTools(), "poppler-utils is missing (scripts/deps.sh installs it)");
    QImage scan = picture(3000, 2000, QColor(190, 190, 190));
    QPainter(&scan).fillRect(QRect(100, 100, 600, 300), Qt::black);
    const QString file = QDir(home_).filePath("turned.jpg");
    QVERIFY(scan.save(file, "JPEG"));
    panel_->openFile(file);
    panel_->rotate90();
    // The turn is requested while loading is still in progress, which is the case this test
    // exercises.
    QVERIFY(panel_->isLoading());
    PageOutput::PageRequest r;   // no stored file: the picture as shown
    out_->PrintPage(r);
    const QString pdf = PrinterChoice::lastPdfFile();
    QVERIFY(vztest::pdfPageIsMm(pdf, 210, 297));
    const QSize sent = vztest::pdfFirstImageSize(pdf);
    QVERIFY2(sent.width() < sent.height(), qPrintable(QStringLiteral("%1 x %2").arg(sent.width()).arg(sent.height())));
    const QImage page = vztest::renderPdf(pdf, 60);
    // Threshold 230 catches the whole grey picture (190) for the page box, and threshold 80
    // catches only the black mark.
    const QRect box = vztest::darkBox(page, 230), mark = vztest::darkBox(page, 80);
    QVERIFY(box.isValid() && mark.isValid());
    const QPointF c = QRectF(mark).center() - QRectF(box).topLeft();
    // the mark's centre (400, 250) of 3000 x 2000 turned clockwise: (1 - 250 / 2000, 400 / 3000)
    QVERIFY2(qAbs(c.x() / box.width() - 0.875) < 0.03 && qAbs(c.y() / box.height() - 0.133) < 0.03,
             qPrintable(QStringLiteral("%1 %2").arg(c.x() / box.width()).arg(c.y() / box.height())));
}

void TstOutput::printPageA3_reducedOntoA3()
{
    QVERIFY2(haveTool("pdfinfo"), "pdfinfo is missing (scripts/deps.sh installs poppler-utils)");
    const QString file = QDir(home_).filePath("map.png");
    QVERIFY(picture(3000, 2000).save(file));
    panel_->setImage(picture(3000, 2000), file);
    out_->PrintPageA3(file);
    QProcess p;
    p.start("pdfinfo", {PrinterChoice::lastPdfFile()});
    p.waitForFinished();
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    // 1190.55 x 841.89 points is A3 landscape (420 x 297 mm). Both forms are accepted because
    // pdfinfo may print the size rounded.
    QVERIFY2(info.contains("1190.55 x 841.89") || info.contains("1191 x 842"), qPrintable(info));
}

void TstOutput::printPageA3_unreadableFileIsAnError()
{
    panel_->setImage(picture(300, 200));
    // A missing file for A3 printing throws, and no PDF is written.
    QVERIFY_THROWS_EXCEPTION(VzError, out_->PrintPageA3(QDir(home_).filePath("missing.jpg")));
    QVERIFY(PrinterChoice::lastPdfFile().isEmpty());
}

void TstOutput::a4ToScale_sendsTheCutAtScanScale()
{
    QVERIFY2(haveTool("pdfimages"), "pdfimages is missing (scripts/deps.sh installs poppler-utils)");
    panel_->setImage(picture(7000, 5000));
    out_->PrintA4ToScale(300, QPoint(5000, 4000));
    // The picture in the PDF is exactly the cut size for 300 dpi, so the cut is sent without
    // scaling.
    QCOMPARE(firstPdfImage(PrinterChoice::lastPdfFile()), QSize(3484, 2457));
    QVERIFY(window_->isEnabled());
}

void TstOutput::a4ToScale_withoutResolutionPrintsNothing()
{
    panel_->setImage(picture(700, 500));
    // Without a resolution the cut cannot be sized, so the command throws before printing.
    QVERIFY_THROWS_EXCEPTION(VzError, out_->PrintA4ToScale(0, QPoint(10, 10)));
    QVERIFY(PrinterChoice::lastPdfFile().isEmpty());
}

void TstOutput::trueSize_300DpiScanMeasuresOneToOne()
{
    QVERIFY2(haveTool("pdftoppm"), "pdftoppm is missing (scripts/deps.sh installs poppler-utils)");
    // 1200 x 600 pixels at 300 dpi: 101.6 x 50.8 mm on paper.
    panel_->setImage(picture(1200, 600, Qt::black));
    out_->PrintUnscaled(300);
    const QString pdf = PrinterChoice::lastPdfFile();
    // 254 dpi renders 10 px per mm, so 101.6 x 50.8 mm becomes about 1016 x 508 px and one inch is
    // 254 px.
    QProcess::execute("pdftoppm", {"-r", "254", "-gray", "-singlefile", pdf, pdf + ".r"});   // 10 px per mm
    const QImage r(pdf + ".r.pgm");
    QVERIFY(!r.isNull());
    const QRect box = darkBox(r);
    QVERIFY2(qAbs(box.width() - 1016) <= 2 && qAbs(box.height() - 508) <= 2,
             qPrintable(QStringLiteral("%1 x %2").arg(box.width()).arg(box.height())));
    // One inch from the printable area's corner.
    QVERIFY(box.left() >= 254 && box.top() >= 254);
}

void TstOutput::previewPage_usesFittedTemplate()
{
    QRectF box;
    bool stretch = false;
    // The hook reads the picture item of the template instead of printing.
    ReportPage::setPreviewHook([&](const ReportPage& page, QPrinter&) {
        box = page.item("QRImage1").rect;
        stretch = page.item("QRImage1").stretch;
    });
    panel_->setImage(picture(4000, 3000));
    out_->PreviewPage(QString());
    // 1048 x 786 design pixels, 33 to the right.
    QCOMPARE(qRound(ReportPage::mmToDesign(box.width())), 1048);
    QCOMPARE(qRound(ReportPage::mmToDesign(box.left())), 33);
    // The fitted template marks the picture item to stretch.
    QVERIFY(stretch);
    ReportPage::setPreviewHook([](const ReportPage& page, QPrinter& printer) { page.print(printer); });
}

void TstOutput::noPrinter_givesPrinterMessage()
{
    // A PDF folder that cannot be written stands in for a printer that fails.
    PrinterChoice::setPdfOutputDir(QStringLiteral("/proc/vz-no-such-dir"));
    panel_->setImage(picture(400, 300));
    try {
        out_->PrintPage({});
        QFAIL("printed");
    } catch (const VzError& e) {
        QCOMPARE(e.text(), PagePrint::printerErrorMessage());
    }
}

void TstOutput::captureSave_writesWorkFileAndChosenFile()
{
    panel_->setImage(picture(1000, 800, Qt::darkGreen));
    // Even with the dialog cancelled, the capture is written to the work file at the viewport's
    // size.
    chosen_.clear();   // cancelled
    out_->CaptureSave();
    QVERIFY(QFile::exists(PageOutput::workFile()));
    const QImage work(PageOutput::workFile());
    QCOMPARE(work.size(), panel_->viewport()->size());
    QCOMPARE(work.pixelColor(5, 5), QColor(Qt::darkGreen));

    chosen_ = QDir(home_).filePath("shot");
    // "shot" has no suffix, so the capture goes to shot.bmp, overwriting the existing file.
    writeFile(chosen_ + ".bmp", "old");
    out_->CaptureSave();
    QCOMPARE(QImage(chosen_ + ".bmp").size(), work.size());   // replaced without a question
}

void TstOutput::captureToWord_asksThenWarnsWithoutWordProcessor()
{
    panel_->setImage(picture(300, 200));
    {
        // Answering no to the question stops before anything is written.
        MessageRecorder no(false);
        out_->CaptureToWord();
        QCOMPARE(no.texts.size(), 1);
        QVERIFY(!QFile::exists(PageOutput::workFile()));
    }
    OfficeExport::setProgramFinder([](const QString&) { return false; });
    MessageRecorder yes(true);
    // After yes, a missing word processor gives a warning as the second message and no work file.
    out_->CaptureToWord();
    QCOMPARE(yes.texts.size(), 2);
    QCOMPARE(yes.texts.at(1), OfficeExport::wordMissingMessage());
    QCOMPARE(yes.kinds.at(1), Msg::Kind::Warning);
    QVERIFY(!QFile::exists(PageOutput::workFile()));
    OfficeExport::setProgramFinder([](const QString&) { return true; });
    // With a word processor present the capture is handed to the opener once.
    out_->CaptureToWord();
    QCOMPARE(opened_.size(), 1);
}

void TstOutput::imageToWord_wordMissingWarnsBeforeLookingForFile()
{
    panel_->setImage(picture(300, 200));
    OfficeExport::setProgramFinder([](const QString&) { return false; });
    MessageRecorder rec(true);
    // The word processor is checked first: even though the file is missing, the second message is
    // the warning, not the caller's text.
    out_->ImageToWord(QDir(home_).filePath("gone.jpg"), false, QStringLiteral("토지대장을 찾을 수 없습니다! 담당자에게 문의하십시오."));
    QCOMPARE(rec.texts.size(), 2);
    QCOMPARE(rec.texts.at(1), OfficeExport::wordMissingMessage());
    QCOMPARE(rec.kinds.at(1), Msg::Kind::Warning);

    OfficeExport::setProgramFinder([](const QString&) { return true; });
    rec.clear();
    // With a word processor present, the missing file gives exactly the caller's message, and
    // nothing is opened or written.
    out_->ImageToWord(QDir(home_).filePath("gone.jpg"), false, QStringLiteral("토지대장을 찾을 수 없습니다! 담당자에게 문의하십시오."));
    QCOMPARE(rec.last(), QStringLiteral("토지대장을 찾을 수 없습니다! 담당자에게 문의하십시오."));
    QVERIFY(opened_.isEmpty());
    QVERIFY(!QFile::exists(PageOutput::workFile()));
}

void TstOutput::imageToWord_storedJpegGoesThroughUnchanged()
{
    const QString jpg = QDir(home_).filePath("page.jpg");
    QVERIFY(picture(320, 240, Qt::blue).save(jpg, "JPEG"));
    panel_->setImage(picture(320, 240), jpg);
    MessageRecorder rec(true);
    // The stored JPEG is copied byte for byte to the work file, even though the panel shows a
    // different picture.
    out_->ImageToWord(jpg, false, QStringLiteral("missing"));
    QCOMPARE(readAll(PageOutput::workFile()), readAll(jpg));
    QCOMPARE(opened_.size(), 1);
    // The opened document is an .odt file.
    QVERIFY(opened_.first().endsWith(".odt"));
}

void TstOutput::storedCopy_targetName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("target");
    QTest::newRow("no suffix takes the stored one") << "/d/copy" << "/s/a.tif" << "/d/copy.tif";
    // A .jpg name given for a tiff is changed to .tif; a suffix that matches except for case stays
    // as typed.
    QTest::newRow("jpg name of a tiff") << "/d/copy.jpg" << "/s/a.tif" << "/d/copy.tif";
    QTest::newRow("same suffix") << "/d/copy.JPG" << "/s/a.jpg" << "/d/copy.JPG";
    QTest::newRow("stored without suffix") << "/d/copy" << "/s/a" << "/d/copy.jpg";
    // An unrelated suffix such as .v2 is kept and the stored one is appended. A stored file
    // without a suffix gets .jpg.
    QTest::newRow("dotted name") << "/d/map.v2" << "/s/a.jpg" << "/d/map.v2.jpg";
}

void TstOutput::storedCopy_targetName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, stored);
    QFETCH(QString, target);
    QCOMPARE(StoredCopy::targetName(chosen, stored), target);
}

void TstOutput::storedCopy_existingTargetIsLeftUntouched()
{
    const QString stored = QDir(home_).filePath("stored.tif");
    writeFile(stored, "TIFF-BYTES");
    const QString target = QDir(home_).filePath("mine.tif");
    writeFile(target, "precious");
    panel_->setImage(picture(10, 10));
    chosen_ = target;
    MessageRecorder rec(true);
    // The recorder answers yes; the existing target still keeps its content, and only the question
    // is shown.
    out_->SaveStoredCopy(stored, true);
    QCOMPARE(readAll(target), QByteArray("precious"));
    QCOMPARE(rec.texts, QStringList{StoredCopy::question()});   // no completion message
    // copy refuses an existing target and reports that by returning false.
    QVERIFY(!StoredCopy::copy(stored, target));
}

void TstOutput::storedCopy_reportsOnlyACopyThatWorked()
{
    const QString stored = QDir(home_).filePath("stored2.tif");
    writeFile(stored, "TIFF-BYTES");
    panel_->setImage(picture(10, 10));
    MessageRecorder rec(true);
    chosen_ = QDir(home_).filePath("copy2.jpg");   // the dialog's suffix; the copy keeps .tif
    // The copy keeps the stored file's .tif suffix in place of the chosen .jpg, and the done
    // message appears once.
    out_->SaveStoredCopy(stored, false);
    QCOMPARE(readAll(QDir(home_).filePath("copy2.tif")), QByteArray("TIFF-BYTES"));
    QCOMPARE(rec.texts, QStringList{StoredCopy::doneMessage()});
    rec.clear();
    // Missing stored file or unwritable folder: no message.
    out_->SaveStoredCopy(QDir(home_).filePath("nothing.tif"), false);
    chosen_ = QStringLiteral("/proc/vz-no/copy.tif");
    out_->SaveStoredCopy(stored, false);
    QVERIFY(rec.texts.isEmpty());
}

QTEST_MAIN(TstOutput)
#include "tst_output.moc"
