// Page print of a large scan: how long a fitted A4 print of a 100-megapixel JPEG takes and how much
// picture the PDF carries, against printing the whole decoded picture; and the fitted A4 print of a
// 250-megapixel 1-bit TIFF shown in a window (time, peak memory against the 1-bit picture), beside
// a smooth scaling of the same page by Qt (which widens it to 32 bits), each in a child process.
#include "platform/app_paths.h"
#include "platform/image_loader.h"
#include "platform/printer_choice.h"
#include "viewer/image_panel.h"
#include "viewer/page_output.h"
#include "bench_usage.h"
#include "bench_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageWriter>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

static void figure(const char* name, double value, const char* unit)
{
    std::printf("%s: %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

// Peak resident memory from here on (Linux: clearing the peak of /proc/self/status).
static qint64 resetPeak()
{
    benchwin::resetPeakMemory();
    return benchwin::statusKb("VmRSS:");
}

// Child: the page shown in a window's panel, printed fitted on A4 from its stored file.
static int printOneBit(const QString& tif, bool qtScaled)
{
    QTemporaryDir dir;
    AppPaths::setHome(dir.path());
    PrinterChoice::setPdfOutputDir(dir.filePath("pdf"));
    QWidget window;
    auto* panel = new ImagePanel(&window);
    panel->loadFile(tif);
    const double pictureMb = panel->image().sizeInBytes() / 1048576.0;
    const qint64 base = resetPeak();
    QElapsedTimer t;
    t.start();
    if (qtScaled) {
        // baseline: Qt's smooth scaling of the page to the same box
        const QImage small = panel->image().scaled(PagePrint::boxPixels(QSizeF(277, 190), 300), Qt::KeepAspectRatio,
                                                   Qt::SmoothTransformation);
        figure("qt_smooth_scaled_250mp_1bit", t.elapsed(), "ms");
        figure("qt_smooth_scaled_250mp_1bit_peak_memory", (benchwin::statusKb("VmHWM:") - base) / 1024.0, "MB");
        std::printf("qt_smooth_scaled_250mp_1bit_peak_vs_1bit_picture: %.2fx\n", (benchwin::statusKb("VmHWM:") - base) / 1024.0 / pictureMb);
        return small.isNull() ? 1 : 0;
    }
    PageOutput out(panel, &window);
    PageOutput::PageRequest r;
    r.file = tif;
    out.PrintPage(r);
    const double peak = (benchwin::statusKb("VmHWM:") - base) / 1024.0;
    figure("print_250mp_1bit_picture", pictureMb, "MB");
    figure("print_250mp_1bit_fitted_a4", t.elapsed(), "ms");
    figure("print_250mp_1bit_fitted_a4_peak_memory", peak, "MB");
    std::printf("print_250mp_1bit_fitted_a4_peak_vs_1bit_picture: %.2fx (goal <= 3x)\n", peak / pictureMb);
    return 0;
}

static void makeOneBit(const QString& path)
{
    const int w = 19000, h = 13200;
    QImage img(w, h, QImage::Format_Mono);
    img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    img.fill(0);
    QPainter p(&img);
    p.setPen(QPen(Qt::color1, 3));
    for (int i = 0; i < w; i += 151)
        p.drawLine(i, 0, w - i, h);
    QFont f;
    f.setPixelSize(40);
    p.setFont(f);
    for (int y = 200; y < h; y += 160)
        p.drawText(100, y, QStringLiteral("지적도 1/1200 벨모르읍 중앙리 산 12-3 대 1,234.5 ㎡ 1984. 3. 15 분할").repeated(8));
    p.end();
    QImageWriter wr(path, "tiff");
    wr.setCompression(1);
    wr.write(img);
}

int main(int argc, char** argv)
{
    if (benchusage::askedForHelp(argc, argv,
                                 "usage: bench_print\n"
                                 "  Prints a 100-megapixel scan and a 1-bit sheet into PDF files in a temporary folder and times it.\n"))
        return 0;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && (args[1] == "--print-1bit" || args[1] == "--scale-1bit"))
        return printOneBit(args[2], args[1] == "--scale-1bit");
    QTemporaryDir dir;
    AppPaths::setHome(dir.path());
    const QString scan = dir.filePath("scan.jpg");
    {
        QImage img(12000, 8400, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setPen(QPen(Qt::black, 4));
        for (int i = 0; i < 12000; i += 97)
            p.drawLine(i, 0, 12000 - i, 8400);
        p.end();
        img.save(scan, "JPEG", 85);
    }
    PrinterChoice::setPdfOutputDir(dir.filePath("pdf"));

    QElapsedTimer t;
    t.start();
    auto page = PagePrint::fittedPage(QImage(), QSize(12000, 8400), true);
    ReportItem& box = page->QRImage1();
    box.picture = PagePrint::loadForPage(scan, PagePrint::boxPixels(box.rect.size(), 300));
    PrintSettings s;
    s.colour = true;
    s.quality = 300;
    PagePrint::print(*page, s, true);
    const double reduced = t.elapsed();
    const double reducedSize = QFileInfo(PrinterChoice::lastPdfFile()).size() / 1048576.0;
    figure("print_100mp_fitted_a4", reduced, "ms");
    figure("print_100mp_fitted_a4_pdf", reducedSize, "MiB");

    // Baseline: the whole decoded scan painted into the box.
    t.restart();
    const QImage full = ImageLoader::load(scan);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("full.pdf"));
    printer.setResolution(300);
    QPainter p(&printer);
    p.drawImage(QRectF(0, 0, 3484, 2439), full);
    p.end();
    const double whole = t.elapsed();
    figure("print_100mp_whole_picture", whole, "ms");
    figure("print_100mp_whole_picture_pdf", QFileInfo(dir.filePath("full.pdf")).size() / 1048576.0, "MiB");
    std::printf("print_100mp_fitted_vs_whole: %.2fx\n", reduced / whole);
    std::fflush(stdout);

    const QString tif = dir.filePath("sheet_1bit.tif");
    makeOneBit(tif);
    for (const char* mode : {"--print-1bit", "--scale-1bit"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode), tif});
        child.waitForFinished(-1);
    }
    return 0;
}
