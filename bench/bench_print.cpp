// Page print of a large scan: how long a fitted A4 print of a 100-megapixel JPEG takes and how much
// picture the PDF carries, against printing the whole decoded picture.
#include "platform/app_paths.h"
#include "platform/image_loader.h"
#include "platform/printer_choice.h"
#include "viewer/page_output.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <cstdio>

static void figure(const char* name, double value, const char* unit)
{
    std::printf("%s: %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
    return 0;
}
