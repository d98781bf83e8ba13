// Image panel figures on a 100-megapixel JPEG scan and a 1-bit A0 TIFF, both made here:
// time from open to first view and to the full picture, against a full decode by libjpeg-turbo's
// djpeg in the same run; repaint time while panning at 10%, 100% and 2000%; peak memory against
// the decoded size. Each measurement runs in a fresh child process so peaks do not mix.
//
//   bench_image [work-folder]      (default: a temporary folder, removed at the end)
#include "platform/image_loader.h"
#include "viewer/image_panel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

void line(const QString& name, double value, const char* unit) {
    std::printf("%s: %.3f %s\n", qPrintable(name), value, unit);
    std::fflush(stdout);
}

qint64 statusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith(key)) return l.mid(int(qstrlen(key))).simplified().split(' ').value(0).toLongLong();
    return -1;
}

// A scan-like colour picture: paper tone, grid lines, noise.
void makeJpeg(const QString& path) {
    const int w = 12000, h = 8400;
    QImage img(w, h, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < h; ++y) {
        QRgb* l = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int n = int(seed >> 27);
            const bool ink = (x % 400) < 3 || (y % 400) < 3 || ((x + 2 * y) % 997) < 2;
            const int v = ink ? 40 + n : 225 + n;
            l[x] = qRgb(std::min(255, v + 8), std::min(255, v + 4), std::min(255, v - 10));
        }
    }
    QImageWriter wr(path, "jpeg");
    wr.setQuality(85);
    wr.write(img);
}

// A 1-bit A0 sheet at 300 dpi: 9933 x 14043 pixels, white with black lines.
void makeTiff(const QString& path) {
    const int w = 9933, h = 14043;
    QImage img(w, h, QImage::Format_Mono);
    img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < h; ++y) {
        uchar* l = img.scanLine(y);
        std::fill(l, l + img.bytesPerLine(), uchar(0));
        for (int x = 0; x < w; ++x)
            if ((x % 500) < 2 || (y % 500) < 2 || ((x * 3 + y) % 1409) < 2) l[x >> 3] |= uchar(0x80 >> (x & 7));
    }
    QImageWriter wr(path, "tiff");
    wr.setCompression(1);
    wr.write(img);
}

// Child: open one file in a panel and measure.
int measureOpen(const QString& path, const QString& tag, double openZoom) {
    const qint64 baseKb = statusKb("VmRSS:");
    ImagePanel panel;
    panel.resize(1600, 1000);
    panel.show();
    panel.setScale(openZoom);
    QCoreApplication::processEvents();
    QElapsedTimer t;
    double first = -1, full = -1;
    bool done = false;
    QObject::connect(&panel, &ImagePanel::previewShown, [&] {
        if (first < 0) first = t.nsecsElapsed() / 1e6;
    });
    t.start();
    panel.openFile(path, 0, [&](bool ok, const QString&) {
        full = t.nsecsElapsed() / 1e6;
        if (first < 0) first = full;
        done = ok || true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    line(tag + "_first_view", first, "ms");
    line(tag + "_full_picture", full, "ms");
    const QImage img = panel.image();
    const double decodedMb = img.sizeInBytes() / 1048576.0;
    const double peakMb = (statusKb("VmHWM:") - baseKb) / 1024.0;
    line(tag + "_decoded_size", decodedMb, "MB");
    line(tag + "_peak_memory_over_start", peakMb, "MB");
    std::printf("%s_peak_vs_decoded: %.2fx\n", qPrintable(tag), peakMb / decodedMb);

    for (double zoom : {0.10, 1.0, 20.0}) {
        for (bool smooth : {false, true}) {
            panel.setSmoothing(smooth);
            panel.setScale(zoom);
            panel.centreOn(QPointF(img.width() / 2.0, img.height() / 2.0));
            panel.viewport()->repaint();   // first paint may build a reduced copy
            const int n = 20;
            QElapsedTimer r;
            r.start();
            for (int i = 0; i < n; ++i) {
                panel.scrollBy(i % 2 ? -7 : 7, i % 2 ? -5 : 5);
                panel.viewport()->repaint();
            }
            line(QStringLiteral("%1_repaint_%2pct%3").arg(tag).arg(int(zoom * 100)).arg(smooth ? "_smooth" : ""),
                 r.nsecsElapsed() / 1e6 / n, "ms");
        }
    }
    panel.setSmoothing(false);
    return 0;
}

QStringList runChild(const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), args);
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

double valueOf(const QStringList& lines, const QString& name) {
    for (const QString& l : lines)
        if (l.startsWith(name + ": ")) return l.mid(name.size() + 2).section(' ', 0, 0).remove('x').toDouble();
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 5 && args[1] == "--open") return measureOpen(args[2], args[3], args[4].toDouble());

    QTemporaryDir tmp;
    const QString dir = args.size() >= 2 ? args[1] : tmp.path();
    const QString jpg = dir + "/scan100mp.jpg", tif = dir + "/a0_1bit.tif";
    QElapsedTimer t;
    if (!QFile::exists(jpg)) {
        t.start();
        makeJpeg(jpg);
        line("make_jpeg", t.elapsed(), "ms");
    }
    if (!QFile::exists(tif)) {
        t.start();
        makeTiff(tif);
        line("make_tiff", t.elapsed(), "ms");
    }

    // baseline: a full decode by libjpeg-turbo, best of three
    double djpegMs = -1;
    const QString djpeg = QStandardPaths::findExecutable("djpeg");
    if (djpeg.isEmpty()) {
        std::printf("note: djpeg (libjpeg-turbo-progs) not found; the ratio against it is skipped\n");
    } else {
        for (int i = 0; i < 3; ++i) {
            QProcess p;
            t.start();
            p.start(djpeg, {"-outfile", "/dev/null", jpg});
            p.waitForFinished(-1);
            const double ms = t.nsecsElapsed() / 1e6;
            if (djpegMs < 0 || ms < djpegMs) djpegMs = ms;
        }
        line("djpeg_full_decode", djpegMs, "ms");
    }

    // opened at 100% (the windows' usual first zoom: the visible part comes first) and at 10%
    // (the whole sheet on the screen: a reduced picture comes first)
    const QStringList j = runChild({"--open", jpg, "jpeg100mp", "1.0"});
    for (const QString& l : j) std::printf("%s\n", qPrintable(l));
    const QStringList f = runChild({"--open", jpg, "jpeg100mp_at10pct", "0.1"});
    for (const QString& l : f)
        if (l.contains("first_view") || l.contains("full_picture")) std::printf("%s\n", qPrintable(l));
    const QStringList m = runChild({"--open", tif, "tiff_a0_1bit", "1.0"});
    for (const QString& l : m) std::printf("%s\n", qPrintable(l));

    if (djpegMs > 0) {
        std::printf("jpeg100mp_first_view_vs_djpeg: %.2fx\n", valueOf(j, "jpeg100mp_first_view") / djpegMs);
        std::printf("jpeg100mp_at10pct_first_view_vs_djpeg: %.2fx\n",
                    valueOf(f, "jpeg100mp_at10pct_first_view") / djpegMs);
        std::printf("jpeg100mp_full_picture_vs_djpeg: %.2fx\n", valueOf(j, "jpeg100mp_full_picture") / djpegMs);
    }
    return 0;
}
