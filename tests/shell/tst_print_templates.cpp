// Page templates and the page painter: layouts in millimetres, the image box fit, and what a page
// printed to PDF really carries (text, picture size in mm, picture resolution).
#include "shell/print_templates.h"
#include "output_checks.h"

#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

using vztest::darkBox;

// Checks the report page templates at three levels. These are the FitImageBox arithmetic in design
// pixels, each template's paper, band and image-box layout in millimetres, and the output of real
// prints read back with the poppler tools pdftotext, pdftoppm and pdfimages. Printed pages go
// through printToPdf, which lets the page configure the printer before the resolution is forced.
// They are then rasterised or listed and measured with darkBox. Cases that need a tool fail with a
// message when it is absent, and renderImage is used where only the painting matters.
bool haveTool(const char* name) { return !QStandardPaths::findExecutable(QLatin1String(name)).isEmpty(); }

// Waits at most 20 seconds and returns only standard output; stderr is discarded.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Prints the page to a PDF at `dpi` and returns the file.
QString printToPdf(const ReportPage& page, const QString& path, int dpi = 300)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    page.configure(printer);
    // The resolution is set after configure, so the dpi argument is what the printer ends up with.
    printer.setResolution(dpi);
    page.print(printer);
    return path;
}

// The PDF's first page as a grey image at dpi (poppler).
QImage rasterise(const QString& pdf, int dpi)
{
    // With -singlefile, pdftoppm writes exactly base.pgm for the first page, in grey because of
    // -gray.
    const QString base = pdf + QStringLiteral(".r");
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                       QStringLiteral("-singlefile"), pdf, base});
    return QImage(base + QStringLiteral(".pgm"));
}

QImage solid(int w, int h, QColor c = Qt::black)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

} // namespace

class TstPrintTemplates : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fitImageBox_keepsAspect_data();
    void fitImageBox_keepsAspect();
    void templates_haveLayoutOfTheirPaper_data();
    void templates_haveLayoutOfTheirPaper();
    void certifiedCopy_switchesLeaveOutFramesAndLabels();
    void pdf_carriesKoreanTextOfCertifiedCopies();
    void pdf_fittedPictureBoxHasPictureAspectInMm();
    void pdf_hugePictureIsReducedToPrinterResolution();
    void pdf_trueSizePageMeasuresOneToOne();
    void monochromePage_sendsGreyPicture();
    void unstretchedPicture_isClippedToItsBox();
    void lookAtPages();
};

void TstPrintTemplates::fitImageBox_keepsAspect_data()
{
    QTest::addColumn<QRect>("box");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("expected");
    // Design-pixel boxes of A4 in landscape and portrait.
    const QRect a4w(0, 0, 1115, 786);
    const QRect a4h(0, 0, 786, 1115);
    // Larger pictures: the two-step rule, exact figures of the layout.
    QTest::newRow("4000x3000 on A4 landscape") << a4w << QSize(4000, 3000) << QRect(33, 0, 1048, 786);
    // Bound by width: 1115 * 1000 / 5000 = 223 high, left at 0.
    QTest::newRow("wide 5000x1000") << a4w << QSize(5000, 1000) << QRect(0, 0, 1115, 223);
    // 1115 / 3 = 371.67 gives 371 wide, with left at (786 - 371) / 2 = 207.
    QTest::newRow("tall 1000x3000 on portrait") << a4h << QSize(1000, 3000) << QRect(207, 0, 371, 1115);
    // Bound by width: 1579 * 2 / 3 = 1052.67 gives 1052 high, kept at the top rather than centred
    // vertically.
    QTest::newRow("A3 landscape 6000x4000") << QRect(0, 0, 1579, 1123) << QSize(6000, 4000)
                                            << QRect(0, 0, 1579, 1052);
    // Smaller both ways: the box keeps the picture's aspect instead of the design size.
    QTest::newRow("small 400x300 widens to the box") << a4w << QSize(400, 300) << QRect(33, 0, 1048, 786);
    QTest::newRow("small 500x100 stays flat") << a4w << QSize(500, 100) << QRect(0, 0, 1115, 223);
    // A 786 square, with left at (1115 - 786) / 2 = 164.
    QTest::newRow("small square on landscape") << a4w << QSize(100, 100) << QRect(164, 0, 786, 786);
    // Exactly as wide as the box but higher: not left at the design size.
    QTest::newRow("as wide, higher") << a4w << QSize(1115, 1500) << QRect(265, 0, 584, 786);
    // The box offset is added: 10 + 33 = 43, and the top stays at 20.
    QTest::newRow("box offset moves with it") << QRect(10, 20, 1115, 786) << QSize(4000, 3000)
                                              << QRect(43, 20, 1048, 786);
}

void TstPrintTemplates::fitImageBox_keepsAspect()
{
    QFETCH(QRect, box);
    QFETCH(QSize, picture);
    QFETCH(QRect, expected);
    const QRect got = FitImageBox(box, picture.width(), picture.height());
    QCOMPARE(got, expected);
    QCOMPARE(got.top(), box.top());
    QVERIFY(got.width() <= box.width() && got.height() <= box.height());
    // Aspect within one design pixel of truncation.
    const double want = double(picture.width()) / picture.height();
    // The tolerance is one design pixel of truncation, scaled by the aspect when the picture is
    // wider than high.
    QVERIFY(qAbs(got.width() - got.height() * want) <= std::max(1.0, want) + 0.5);
}

void TstPrintTemplates::templates_haveLayoutOfTheirPaper_data()
{
    // Paper and band in mm, the image box in mm inside the band, and whether the picture is
    // stretched to that box.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSizeF>("paper");
    QTest::addColumn<QSizeF>("band");
    QTest::addColumn<QRectF>("image");
    QTest::addColumn<bool>("stretch");
    QTest::newRow("Tprint_w") << 0 << QSizeF(297, 210) << QSizeF(295.01, 207.96) << QRectF(0, 0, 295.01, 207.96) << false;
    QTest::newRow("Tprint_h") << 1 << QSizeF(210, 297) << QSizeF(207.96, 295.01) << QRectF(0, 0, 207.96, 295.01) << true;
    QTest::newRow("Tprint_wA3") << 2 << QSizeF(420, 297) << QSizeF(417.78, 297.13) << QRectF(0, 0, 417.78, 297.13) << false;
    QTest::newRow("Tprint_hA3") << 3 << QSizeF(297, 420) << QSizeF(295.01, 419.89) << QRectF(0, 0, 295.01, 419.89) << true;
    // The framed templates inset the image box by 6.61 mm at the left and at least that at the
    // top.
    QTest::newRow("Tprint_lw") << 4 << QSizeF(297, 210) << QSizeF(295.01, 207.96) << QRectF(6.61, 6.61, 281.78, 174.36) << true;
    QTest::newRow("Tprint_lh") << 5 << QSizeF(210, 297) << QSizeF(207.96, 295.01) << QRectF(6.61, 6.61, 194.73, 260.88) << true;
    QTest::newRow("Tprint_ldh") << 6 << QSizeF(210, 297) << QSizeF(207.96, 295.01) << QRectF(6.61, 38.63, 194.73, 217.75) << true;
    // Tprint_dm uses an 841 mm square sheet.
    QTest::newRow("Tprint_dm") << 7 << QSizeF(841, 841) << QSizeF(841.0, 841.4) << QRectF(70.56, 42.33, 692.33, 551.22) << false;
}

static std::unique_ptr<ReportPage> makeTemplate(int kind)
{
    // Kind 7 and any other value give Tprint_dm.
    switch (kind) {
    case 0: return std::make_unique<Tprint_w>();
    case 1: return std::make_unique<Tprint_h>();
    case 2: return std::make_unique<Tprint_wA3>();
    case 3: return std::make_unique<Tprint_hA3>();
    case 4: return std::make_unique<Tprint_lw>();
    case 5: return std::make_unique<Tprint_lh>();
    case 6: return std::make_unique<Tprint_ldh>();
    default: return std::make_unique<Tprint_dm>();
    }
}

void TstPrintTemplates::templates_haveLayoutOfTheirPaper()
{
    QFETCH(int, kind);
    QFETCH(QSizeF, paper);
    QFETCH(QSizeF, band);
    QFETCH(QRectF, image);
    QFETCH(bool, stretch);
    auto page = makeTemplate(kind);
    QCOMPARE(page->paperSize(), paper);
    QCOMPARE(page->bandSize(), band);
    QCOMPARE(page->QRImage1().rect, image);
    QCOMPARE(page->QRImage1().stretch, stretch);

    // The printer gets the paper the page asks for.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    page->configure(printer);
    const QSizeF got = printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
    QVERIFY2(qAbs(got.width() - paper.width()) < 0.6 && qAbs(got.height() - paper.height()) < 0.6,
             qPrintable(QStringLiteral("%1 x %2").arg(got.width()).arg(got.height())));
    // The design box of the A4 and A3 plain templates in design pixels.
    if (kind == 0)
        QCOMPARE(qRound(ReportPage::mmToDesign(image.width())), 1115);
    // The sizes agree with 96 design pixels per inch: 295.01 / 25.4 * 96 = 1115.0, and 417.78 x
    // 297.13 mm give 1579 x 1123.
    if (kind == 2)
        QCOMPARE(QSize(qRound(ReportPage::mmToDesign(image.width())), qRound(ReportPage::mmToDesign(image.height()))),
                 QSize(1579, 1123));
}

void TstPrintTemplates::certifiedCopy_switchesLeaveOutFramesAndLabels()
{
    // With frames off, the frame shapes and the officer name and phone labels are disabled, while
    // the certification text stays and the image box keeps its inset.
    Tprint_lw page;
    CertifiedCardFields f;
    f.registerName = QStringLiteral("토지");
    f.issuer = QStringLiteral("Velmor군수");
    f.frame = false;
    page.fill(f);
    QCOMPARE(page.item("Label1").text, QStringLiteral("토지대장에 의하여 작성한 등본입니다."));
    QVERIFY(page.item("Label1").enabled && page.item("DTLabel").enabled && page.item("Label2").enabled);
    for (const char* n : {"QRShape1", "QRShape6", "QRLabel1", "QRLabel2", "q_name", "q_tel"})
        QVERIFY2(!page.item(QLatin1String(n)).enabled, n);
    QCOMPARE(page.QRImage1().rect, QRectF(6.61, 6.61, 281.78, 174.36));

    // Turning labels off as well disables the remaining text, and the image box grows to the whole
    // band.
    f.labels = false;
    page.fill(f);
    for (const char* n : {"Label1", "DTLabel", "Label2", "QRShape1"})
        QVERIFY2(!page.item(QLatin1String(n)).enabled, n);
    QCOMPARE(page.QRImage1().rect, QRectF(QPointF(0, 0), page.bandSize()));
}

void TstPrintTemplates::pdf_carriesKoreanTextOfCertifiedCopies()
{
    // pdftotext can find the strings only if the PDF carries them as text.
    QVERIFY2(haveTool("pdftotext"), "pdftotext is missing (scripts/deps.sh installs poppler-utils)");
    QTemporaryDir dir;
    Tprint_ldh map;
    CertifiedMapFields mf;
    mf.issueNumber = QStringLiteral("2024-0007");
    // The check below expects the two place parts joined by one space.
    mf.location = Tprint_ldh::locationText(QStringLiteral("벨모르읍"), QStringLiteral("상리"));
    mf.parcelNumber = QStringLiteral("12-3");
    mf.scale = QStringLiteral("1/1200");
    mf.date = QStringLiteral("2024년 05월 06일");
    map.fill(mf);
    map.QRImage1().picture = solid(230, 257, Qt::gray);
    const QString text = run(QStringLiteral("pdftotext"),
                             {QStringLiteral("-layout"), printToPdf(map, dir.filePath("ldh.pdf")), QStringLiteral("-")});
    for (const QString& want : {QStringLiteral("지적도 등본"), QStringLiteral("발급번호"), QStringLiteral("2024-0007"),
                                QStringLiteral("벨모르읍 상리"), QStringLiteral("12-3"), QStringLiteral("1/1200"),
                                QStringLiteral("지적도에 따라 작성한 등본입니다."),
                                QStringLiteral("이 도면등본으로는 지적측량을 할 수 없습니다.")})
        QVERIFY2(text.contains(want), qPrintable(want + QStringLiteral(" not in:\n") + text));

    Tprint_lh card;
    CertifiedCardFields cf;
    cf.registerName = QStringLiteral("토지");
    cf.officerName = QStringLiteral("김담당");
    cf.issuer = QStringLiteral("Velmor군수");
    card.fill(cf);
    const QString t2 = run(QStringLiteral("pdftotext"), {printToPdf(card, dir.filePath("lh.pdf")), QStringLiteral("-")});
    for (const QString& want : {QStringLiteral("토지대장에 의하여 작성한 등본입니다."), QStringLiteral("담당자"),
                                QStringLiteral("김담당"), QStringLiteral("Velmor군수")})
        QVERIFY2(t2.contains(want), qPrintable(want + QStringLiteral(" not in:\n") + t2));
}

void TstPrintTemplates::pdf_fittedPictureBoxHasPictureAspectInMm()
{
    QVERIFY2(haveTool("pdftoppm"), "pdftoppm is missing (scripts/deps.sh installs poppler-utils)");
    QTemporaryDir dir;
    Tprint_w page;
    ReportItem& img = page.QRImage1();
    img.picture = solid(4000, 3000);
    img.stretch = true;
    // fitImageBox sets the item's box to the 1048 x 786 design-pixel fit of a 4:3 picture.
    page.fitImageBox(img, 4000, 3000);
    const QImage r = rasterise(printToPdf(page, dir.filePath("w.pdf")), 254);   // 10 px per mm
    // 297 x 210 mm at 10 px per mm is 2970 x 2100 pixels.
    QVERIFY(qAbs(r.width() - 2970) <= 1 && qAbs(r.height() - 2100) <= 1);
    const QRect box = darkBox(r);
    // 1048 x 786 design pixels = 277.28 x 207.96 mm, 33 design pixels (8.73 mm) right of the margin.
    QVERIFY2(qAbs(box.width() - 2772.8) <= 3 && qAbs(box.height() - 2079.6) <= 3,
             qPrintable(QStringLiteral("%1 x %2").arg(box.width()).arg(box.height())));
    // The left edge is the roughly 1 mm band inset, (297 - 295.01) / 2 mm or 10 px, plus the 87.3
    // px offset; the top is just the inset.
    QVERIFY2(qAbs(box.left() - 10 - 87.3) <= 3 && qAbs(box.top() - 10) <= 2,
             qPrintable(QStringLiteral("at %1, %2").arg(box.left()).arg(box.top())));
}

void TstPrintTemplates::pdf_hugePictureIsReducedToPrinterResolution()
{
    QVERIFY2(haveTool("pdfimages"), "pdfimages is missing (scripts/deps.sh installs poppler-utils)");
    QTemporaryDir dir;
    Tprint_h page;
    ReportItem& img = page.QRImage1();
    img.picture = QImage(9000, 12000, QImage::Format_Grayscale8);   // 108 megapixels
    img.picture.fill(80);
    page.fitImageBox(img, 9000, 12000);
    const QString pdf = printToPdf(page, dir.filePath("h.pdf"), 300);
    // pdfimages -list: "page num type width height ..."
    const QStringList lines = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.size() >= 3);
    const QStringList cols = lines.at(2).simplified().split(QLatin1Char(' '));
    // Line index 2 is the first image after the two header lines, and its columns 3 and 4 are
    // width and height. A box of 295.01 mm at 300 dpi is 295.01 / 25.4 * 300 = 3484 pixels, and a
    // 3:4 picture in that height is about 2613 wide. So the embedded image is far below its 12000
    // source rows.
    const int w = cols.at(3).toInt(), h = cols.at(4).toInt();
    // The box is at most 295 mm high: at 300 dpi no more than about 3485 pixels.
    QVERIFY2(h <= 3490 && w <= 2620 && h > 3000, qPrintable(lines.at(2)));
}

void TstPrintTemplates::pdf_trueSizePageMeasuresOneToOne()
{
    QVERIFY2(haveTool("pdftoppm"), "pdftoppm is missing (scripts/deps.sh installs poppler-utils)");
    QTemporaryDir dir;
    Tprint_dm page;
    // 3000 x 1500 pixels at 300 dpi: 254 x 127 mm on paper.
    QImage pic = solid(3000, 1500, Qt::white);
    QPainter(&pic).fillRect(QRect(300, 300, 1200, 600), Qt::black);   // 101.6 x 50.8 mm
    // At 300 dpi one picture pixel is 25.4 / 300 mm, so the page prints the picture at that
    // physical size instead of fitting it.
    page.setTrueSizePicture(pic, 300);
    // setTrueSizePicture throws for this picture and for a dpi of 0.
    QVERIFY_THROWS_EXCEPTION(std::exception, Tprint_dm().setTrueSizePicture(solid(100, 200), 300));
    QVERIFY_THROWS_EXCEPTION(std::exception, Tprint_dm().setTrueSizePicture(pic, 0));
    const QImage r = rasterise(printToPdf(page, dir.filePath("dm.pdf")), 127);   // 5 px per mm
    // 841 mm at 5 px per mm is 4205 pixels.
    QVERIFY(qAbs(r.width() - 4205) <= 1 && qAbs(r.height() - 4205) <= 1);
    // darkBox with threshold 60 first finds the thin frame round the picture, 1270 x 635 pixels.
    const QRect black = darkBox(r, 60);
    // The frame is a thin line round 254 x 127 mm; the black block is 101.6 x 50.8 mm.
    QVERIFY2(qAbs(black.width() - 1270) <= 3 && qAbs(black.height() - 635) <= 3,
             qPrintable(QStringLiteral("frame %1 x %2").arg(black.width()).arg(black.height())));
    // Shrinking by 5 px on each side cuts off the frame line, so the second search finds only the
    // black block; the translation puts its coordinates back on the page.
    const QImage inner = r.copy(black.adjusted(5, 5, -5, -5));
    const QRect block = darkBox(inner, 60).translated(black.topLeft() + QPoint(5, 5));
    QVERIFY2(qAbs(block.width() - 508) <= 2 && qAbs(block.height() - 254) <= 2,
             qPrintable(QStringLiteral("block %1 x %2").arg(block.width()).arg(block.height())));
    // The block starts 300 picture pixels (25.4 mm) inside the image's left edge at 70.56 mm, so
    // (70.56 + 25.4) * 5 = 479.8 px.
    QVERIFY(qAbs(block.left() - (70.56 + 25.4) * 5) <= 3);
}

void TstPrintTemplates::monochromePage_sendsGreyPicture()
{
    Tprint_w page;
    page.colorOption = ReportPage::Monochrome;
    page.QRImage1().picture = solid(200, 100, Qt::red);
    page.QRImage1().stretch = true;
    // renderImage takes a dots-per-inch value; 50 keeps the image small.
    const QImage r = page.renderImage(50);
    const QRgb mid = r.pixel(r.width() / 2, r.height() / 2);
    // Monochrome turns pure red into a grey with equal red and green, and with red well below 200.
    QCOMPARE(qRed(mid), qGreen(mid));
    QVERIFY(qRed(mid) < 200);
    page.colorOption = ReportPage::Colour;
    // Sampled at the same point as the monochrome render.
    const QRgb col = page.renderImage(50).pixel(r.width() / 2, r.height() / 2);
    QVERIFY(qRed(col) > 200 && qGreen(col) < 50);
}

void TstPrintTemplates::unstretchedPicture_isClippedToItsBox()
{
    // A picture larger than its box, unstretched and centred: nothing outside the box is painted.
    Tprint_w page;
    ReportItem& img = page.QRImage1();
    img.rect = QRectF(100, 50, 50, 40);
    img.picture = solid(2000, 2000);
    img.stretch = false;
    const QImage r = page.renderImage(25.4);   // 1 px per mm
    const QRect box = darkBox(r);
    // The allowed area is the 50 x 40 box plus 2 px for edge pixels; a width of at least 49 shows
    // that the picture really fills the box.
    QVERIFY2(QRect(100, 50, 52, 42).contains(box), qPrintable(QStringLiteral("%1,%2 %3x%4")
             .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
    QVERIFY(box.width() >= 49);
}

void TstPrintTemplates::lookAtPages()
{
    // Renders the certified copies whole, into VZ_LOOK_DIR for a person to look at when it is set.
    QTemporaryDir scratch;
    // Without VZ_LOOK_DIR the pages go to a throwaway folder, so the rendering and saving are
    // still checked.
    const QString out = qEnvironmentVariableIsEmpty("VZ_LOOK_DIR") ? scratch.path() : qEnvironmentVariable("VZ_LOOK_DIR");
    QImage pic(1800, 1300, QImage::Format_RGB32);
    pic.fill(QColor(230, 230, 210));
    {
        QPainter p(&pic);
        p.setPen(QPen(Qt::darkBlue, 8));
        // The diagonal lines make stretching or cropping visible to the eye.
        for (int i = 0; i < 1800; i += 150) p.drawLine(i, 0, 1800 - i, 1300);
    }
    Tprint_lw lw;
    CertifiedCardFields f;
    f.registerName = QStringLiteral("토지");
    f.date = QStringLiteral("2024년 5월 6일");
    f.issuer = QStringLiteral("Velmor군수");
    f.officerName = QStringLiteral("김담당");
    f.officerTel = QStringLiteral("031-123-4567");
    lw.fill(f);
    lw.QRImage1().picture = pic;
    // Only the card copy fits its box to the picture; the map copy keeps its template box.
    lw.fitImageBox(lw.QRImage1(), pic.width(), pic.height());
    QVERIFY(lw.renderImage(100).save(out + QStringLiteral("/lw.png")));
    Tprint_ldh ldh;
    CertifiedMapFields mf;
    mf.issueNumber = QStringLiteral("2024-0007");
    mf.time = QStringLiteral("10시 05분 00초");
    mf.officerName = QStringLiteral("김담당");
    mf.location = Tprint_ldh::locationText(QStringLiteral("벨모르읍"), QStringLiteral("상리"));
    mf.parcelNumber = QStringLiteral("12-3");
    mf.scale = QStringLiteral("1/1200");
    mf.date = QStringLiteral("2024년 05월 06일");
    ldh.fill(mf);
    ldh.QRImage1().picture = pic;
    QVERIFY(ldh.renderImage(100).save(out + QStringLiteral("/ldh.png")));
    printToPdf(ldh, out + QStringLiteral("/ldh.pdf"));
    // A size over 1000 bytes shows that each output holds drawn content, not just an empty file.
    for (const char* page : {"/lw.png", "/ldh.png", "/ldh.pdf"})
        QVERIFY2(QFileInfo(out + QLatin1String(page)).size() > 1000, page);
}

QTEST_MAIN(TstPrintTemplates)
#include "tst_print_templates.moc"
