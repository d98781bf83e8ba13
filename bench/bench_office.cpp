// The word-processor hand-over of a black-and-white A0 sheet (19866 x 14043 pixels, 600 dpi, a
// 1-bit TIFF): time and peak memory of writing its document, against Qt's smooth scaling of the
// same page to the same size (which widens it to 32 bits first), each in a child process of its
// own so that the peaks are their own.
//   bench_office [work-folder]
#include "platform/office_export.h"
#include "bench_usage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

const QSize kSheet(19866, 14043);

double statusMb(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::strlen(key))) / 1024.0;
    return -1;
}

// Resident memory now, with the kernel's high-water mark set back to it.
double resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
    return statusMb("VmRSS:");
}

double pictureMb() { return double(kSheet.width()) * kSheet.height() / 8 / 1048576.0; }

// A drawing-like sheet: ruled lines and boxes, black on white, written LZW-packed.
bool makeSheet(const QString& path) {
    QImage img(kSheet, QImage::Format_Mono);
    img.setColor(0, qRgb(255, 255, 255));
    img.setColor(1, qRgb(0, 0, 0));
    img.fill(0);
    for (int y = 0; y < img.height(); y += 60) std::memset(img.scanLine(y), 0xFF, size_t(img.bytesPerLine()));
    for (int y = 0; y < img.height(); ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < img.width(); x += 240) row[x >> 3] |= uchar(0x80 >> (x & 7));
    }
    img.setDotsPerMeterX(int(600 / 0.0254 + 0.5));
    img.setDotsPerMeterY(int(600 / 0.0254 + 0.5));
    QImageWriter w(path, "tiff");
    w.setCompression(1);
    return w.write(img);
}

// The child's part: one hand-over, or the baseline.
int child(const QString& mode, const QString& sheet, const QString& out) {
    const double base = resetPeak();
    QElapsedTimer t;
    t.start();
    if (mode == QLatin1String("--word")) {
        OfficeExport::writeWordDocument(sheet, out);
        const double peak = statusMb("VmHWM:") - base;
        std::printf("word_export_a0_1bit: %.0f ms\n", t.nsecsElapsed() / 1e6);
        std::printf("word_export_a0_1bit_peak_memory: %.0f MB\n", peak);
        std::printf("word_export_a0_1bit_peak_vs_1bit_picture: %.2fx\n", peak / pictureMb());
    } else {
        // What the hand-over did before: the page read and smooth-scaled by Qt to the size the
        // document takes it at (300 dpi on the text area of an A4 page: 1890 pixels wide).
        QImageReader::setAllocationLimit(0);
        const QImage page = QImageReader(sheet).read();
        const QImage small = page.scaled(QSize(1890, 2917), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const double peak = statusMb("VmHWM:") - base;
        std::printf("qt_smooth_scaled_a0_1bit: %.0f ms (%dx%d)\n", t.nsecsElapsed() / 1e6, small.width(), small.height());
        std::printf("qt_smooth_scaled_a0_1bit_peak_memory: %.0f MB\n", peak);
        std::printf("qt_smooth_scaled_a0_1bit_peak_vs_1bit_picture: %.2fx\n", peak / pictureMb());
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (benchusage::askedForHelp(argc, argv,
                                 "usage: bench_office [work-folder]\n"
                                 "  Writes an A0 1-bit sheet into the work folder (a temporary folder by default) and times its\n"
                                 "  hand-over to the word processor.\n"))
        return 0;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4) return child(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QTemporaryDir tmp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    QDir().mkpath(folder);
    const QString sheet = QDir(folder).filePath(QStringLiteral("sheet_a0_1bit.tif"));
    if (!QFileInfo::exists(sheet) && !makeSheet(sheet)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(sheet));
        return 1;
    }
    std::printf("a0_1bit_picture: %.1f MB\n", pictureMb());
    std::fflush(stdout);
    for (const char* mode : {"--word", "--qt-smooth"}) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode), sheet, QDir(folder).filePath(QStringLiteral("sheet.odt"))});
        p.waitForFinished(-1);
    }
    return 0;
}
