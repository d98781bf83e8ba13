// Scans on the screen, measured the way a clerk meets them.
//
//   bench_image [work-folder]      (default: a temporary folder, removed at the end)
//
// Makes, in the work folder (kept and reused when given): a scan-like 100-megapixel JPEG (paper
// tone, ruled lines, lines of text, a stamp), a noisy 100-megapixel JPEG (per-pixel noise: the
// worst case for a reduced decode), a scan-like 250-megapixel JPEG and a 250-megapixel 1-bit TIFF
// (lines and text). Every measurement runs in a fresh child process so peaks do not mix.
//
// - first view through a real document window (the map-sheet viewer: a registered sheet found
//   and double-clicked) until the panel has painted the new picture's pixels, at 100 % and at a
//   fitted zoom; the full picture; the longest time the window thread did not answer; the peak
//   memory. Beside them the same file decoded by libjpeg-turbo in this process as `djpeg` does
//   (full, and `-scale 1/8`), and by the `djpeg` program when it is installed.
// - smoothed painting on the 100 MP scan and the 250 MP 1-bit page: building the reduced levels,
//   the first smooth paint after each zoom change, a repaint while panning.
#include "address/address_entry.h"
#include "platform/app_paths.h"
#include "platform/db.h"
#include "platform/image_loader.h"
#include "sheets/sheet_factories.h"
#include "sheets/sheet_store.h"
#include "sheets/sheet_viewu.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "shell/lookup_import.h"
#include "shell/schema.h"
#include "viewer/image_panel.h"
#include "viewer/scale_combo.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <jpeglib.h>
#include <unistd.h>

namespace {

void line(const QString& name, double value, const char* unit) {
    std::printf("%s: %.3f %s\n", qPrintable(name), value, unit);
    std::fflush(stdout);
}
void ratio(const QString& name, double value, const char* note = "") {
    std::printf("%s: %.2fx%s\n", qPrintable(name), value, note);
    std::fflush(stdout);
}

// Processor time of the calling thread: on a busy machine a thread also waits for a core, and
// this tells its own work apart from the wait.
double threadCpuMs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

qint64 statusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith(key)) return l.mid(int(qstrlen(key))).simplified().split(' ').value(0).toLongLong();
    return -1;
}

// ---- test pictures ---------------------------------------------------------------------------

// Lines of text as a clerk's scan carries them, one strip per line, black on white.
QList<QImage> textStrips(int width) {
    QList<QImage> out;
    const QStringList texts{
        QStringLiteral("토지이동결의서 제 1234 호  소재지 벨모르읍 중앙리 산 12-3 번지  지목 대  면적 1,234.5 ㎡  소유자 홍길동"),
        QStringLiteral("1984. 3. 15 분할  1984. 7. 2 합병  1991. 11. 30 지목변경  측량자 김철수  검사자 이영희  축척 1/1200"),
        QStringLiteral("AREA 2345.67 m2  PARCEL 25021-0123-0004  SCALE 1:600  SHEET 17/42  DATE 1978-05-21  SURVEYOR NO. 88")};
    for (const QString& t : texts) {
        QImage strip(width, 44, QImage::Format_Grayscale8);
        strip.fill(255);
        QPainter p(&strip);
        QFont f;
        f.setPixelSize(30);
        p.setFont(f);
        p.setPen(Qt::black);
        QString whole;
        while (p.fontMetrics().horizontalAdvance(whole) < width) whole += t + QStringLiteral("     ");
        p.drawText(QPointF(8, 34), whole);
        p.end();
        out << strip;
    }
    return out;
}

// One row of a scan-like page: paper tone with a slow shade and a little grain, a frame, ruled
// lines, text lines in the ruled bands, a round red stamp. `ink` 0..255 per pixel is returned in
// `grey` (255 paper), the colour is made by the caller.
struct ScanPage {
    int w, h;
    QList<QImage> strips;
    quint32 seed = 12345;
    ScanPage(int width, int height) : w(width), h(height), strips(textStrips(width)) {}
    void row(int y, uchar* rgb) {
        const int band = y % 160;
        const bool ruled = band < 3 || (y % 1600) < 6;
        const int stampX = w * 3 / 4, stampY = h / 3, r = std::min(w, h) / 14;
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 29) - 4;
            int paper = 232 + (x * 11 / w) - (y * 9 / h) + grain;
            int v = paper;
            if (ruled || x % 2400 < 4 || x < 60 || x > w - 60 || y < 60 || y > h - 60) v = 70 + grain * 2;
            const int ty = band - 60;
            if (!ruled && ty >= 0 && ty < 44 && x > 200 && x < w * 7 / 10) {
                const uchar s = strips[(y / 160) % strips.size()].constScanLine(ty)[x];
                v = std::min(v, 30 + s * (paper - 30) / 255);
            }
            int red = v, green = v - 4, blue = v - 16;
            const int dx = x - stampX, dy = y - stampY, d2 = dx * dx + dy * dy;
            if (d2 < r * r && d2 > (r - 14) * (r - 14)) {
                red = std::min(red, 200);
                green = std::min(green, 50);
                blue = std::min(blue, 60);
            }
            rgb[3 * x] = uchar(std::clamp(red, 0, 255));
            rgb[3 * x + 1] = uchar(std::clamp(green, 0, 255));
            rgb[3 * x + 2] = uchar(std::clamp(blue, 0, 255));
        }
    }
};

// Written row by row with libjpeg (quality 85), so no whole picture is ever held.
void writeJpeg(const QString& path, int w, int h, const std::function<void(int, uchar*)>& rowOf) {
    FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!out) qFatal("cannot write %s", qPrintable(path));
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, out);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uchar> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        rowOf(y, row.data());
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(out);
}

void makeScanJpeg(const QString& path, int w, int h) {
    ScanPage page(w, h);
    writeJpeg(path, w, h, [&](int y, uchar* rgb) { page.row(y, rgb); });
}

void makeNoiseJpeg(const QString& path, int w, int h) {
    quint32 seed = 777;
    writeJpeg(path, w, h, [&](int, uchar* rgb) {
        for (int i = 0; i < 3 * w; ++i) {
            seed = seed * 1664525u + 1013904223u;
            rgb[i] = uchar(seed >> 24);
        }
    });
}

// A 1-bit sheet: the scan-like page thresholded (lines, text, frame).
void makeOneBitTiff(const QString& path, int w, int h) {
    QImage img(w, h, QImage::Format_Mono);
    img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    img.setDotsPerMeterX(11811);
    img.setDotsPerMeterY(11811);
    ScanPage page(w, h);
    std::vector<uchar> rgb(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        page.row(y, rgb.data());
        uchar* l = img.scanLine(y);
        std::fill(l, l + img.bytesPerLine(), uchar(0));
        for (int x = 0; x < w; ++x)
            if (rgb[3 * size_t(x)] < 150) l[x >> 3] |= uchar(0x80 >> (x & 7));
    }
    QImageWriter wr(path, "tiff");
    wr.setCompression(1);
    if (!wr.write(img)) qFatal("cannot write %s", qPrintable(path));
}

// ---- the decode baselines (what djpeg does, in this process) ---------------------------------

double median(QList<double> v) {
    if (v.isEmpty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Median of three decodes (the first view through the window is the median of three runs too).
double libjpegDecodeMs(const QString& path, int denom) {
    QList<double> times;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        FILE* in = std::fopen(QFile::encodeName(path).constData(), "rb");
        if (!in) return -1;
        jpeg_decompress_struct d;
        jpeg_error_mgr err;
        d.err = jpeg_std_error(&err);
        jpeg_create_decompress(&d);
        jpeg_stdio_src(&d, in);
        jpeg_read_header(&d, TRUE);
        d.scale_num = 1;
        d.scale_denom = unsigned(denom);
        jpeg_start_decompress(&d);
        std::vector<uchar> row(size_t(d.output_width) * size_t(d.output_components));
        while (d.output_scanline < d.output_height) {
            JSAMPROW p = row.data();
            jpeg_read_scanlines(&d, &p, 1);
        }
        jpeg_finish_decompress(&d);
        jpeg_destroy_decompress(&d);
        std::fclose(in);
        times << t.nsecsElapsed() / 1e6;
    }
    return median(times);
}

double djpegProgramMs(const QString& path, const QStringList& extra) {
    const QString djpeg = QStandardPaths::findExecutable(QStringLiteral("djpeg"));
    if (djpeg.isEmpty()) return -1;
    QList<double> times;
    for (int i = 0; i < 3; ++i) {
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(djpeg, extra + QStringList{QStringLiteral("-outfile"), QStringLiteral("/dev/null"), path});
        p.waitForFinished(-1);
        times << t.nsecsElapsed() / 1e6;
    }
    return median(times);
}

// ---- child: first view through a document window ----------------------------------------------

// Records when the first paint of the panel that shows a picture of `size` (not the waiting
// picture) has been done: the paint runs right after the filter; a zero timer fires after it.
class PaintWatch : public QObject {
public:
    ImagePanel* panel;
    QSize size;
    QElapsedTimer* clock;
    double firstPaint = -1;
    bool seen = false;
    PaintWatch(ImagePanel* p, QSize s, QElapsedTimer* c) : panel(p), size(s), clock(c) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && !seen && panel->imageSize() == size) {
            seen = true;
            QTimer::singleShot(0, this, [this] { firstPaint = clock->nsecsElapsed() / 1e6; });
        }
        return false;
    }
};

int measureWindow(const QString& file, const QString& tag, int zoomIndex) {
    QTemporaryDir home;
    AppPaths::setHome(home.path());
    const QString dbPath = home.filePath(QStringLiteral("VMDB.sqlite"));
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        raw.setDatabaseName(dbPath);
        raw.open();
        Schema::create(raw);
        LookupImport::importAll(raw, QStringLiteral(VZ_DATA_DIR "/sample"));
        raw.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    DbConfig cfg;
    cfg.sqlitePath = dbPath;
    QString err;
    if (!Db::connect(cfg, &err)) qFatal("%s", qPrintable(err));
    LoginState& login = Login();
    login.dbok = true;
    login.userpower = 1;
    login.usercode = 7;
    login.userid = QStringLiteral("bench");
    const QString store = home.filePath(QStringLiteral("store"));
    QDir().mkpath(store);
    Ini().writeString(QStringLiteral("zi"), QStringLiteral("savedir"), store);
    {
        SheetStore s(SheetKind::Zi, store);
        // registration moves its scan into the store: hand it a second name of the file
        const QString own = home.filePath(QStringLiteral("scan") + QFileInfo(file).fileName());
        if (::link(QFile::encodeName(file).constData(), QFile::encodeName(own).constData()) != 0) QFile::copy(file, own);
        SheetRegistration r;
        r.scanPath = own;
        r.xcode = QStringLiteral("25021");
        r.doho = QStringLiteral("1");
        r.xscale = 4;
        s.registerSheet(r);
    }
    const QSize full = ImageLoader::probe(file).size;
    std::unique_ptr<QWidget> win(createSheetWindow(QStringLiteral("zi_view"), nullptr));
    auto& w = *static_cast<Tsheet_view*>(win.get());
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(1400, 900);
    w.show();
    w.address()->districtBox()->setCurrentText(QStringLiteral("벨모르읍"));
    w.address()->xjuso1Select();
    w.address()->setVillageText(QStringLiteral("중앙리"));
    w.searchClick();
    w.xgrid()->selectDataRow(1);
    w.scaleCombo()->setCurrentIndex(zoomIndex);
    QCoreApplication::processEvents();
    const QString zoomText = w.scaleCombo()->currentText();

    const qint64 baseKb = statusKb("VmRSS:");
    QElapsedTimer clock;
    PaintWatch watch(w.ImgView(), full, &clock);
    w.ImgView()->viewport()->installEventFilter(&watch);
    // the window thread's own processor time over each gap tells working from waiting for a core
    double longestBlock = 0, longestBlockCpu = 0, lastTick = 0, lastCpu = threadCpuMs(), fullAt = -1;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double now = clock.nsecsElapsed() / 1e6, cpu = threadCpuMs();
        if (now - lastTick > longestBlock) {
            longestBlock = now - lastTick;
            longestBlockCpu = cpu - lastCpu;
        }
        lastTick = now;
        lastCpu = cpu;
    });
    clock.start();
    ticker.start();
    w.xgridDblClick();
    while (watch.firstPaint < 0 || fullAt < 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (fullAt < 0 && !w.ImgView()->isLoading() && w.ImgView()->imageSize() == full
            && !w.ImgView()->image().isNull())
            fullAt = clock.nsecsElapsed() / 1e6;
        if (clock.elapsed() > 120000) break;
    }
    ticker.stop();
    longestBlock = std::max(longestBlock, clock.nsecsElapsed() / 1e6 - lastTick);
    line(tag + QStringLiteral("_window_first_view"), watch.firstPaint, "ms");
    line(tag + QStringLiteral("_window_full_picture"), fullAt, "ms");
    line(tag + QStringLiteral("_window_thread_longest_block"), longestBlock, "ms");
    line(tag + QStringLiteral("_window_thread_longest_block_working"), longestBlockCpu, "ms");
    line(tag + QStringLiteral("_window_peak_memory_over_start"), (statusKb("VmHWM:") - baseKb) / 1024.0, "MB");
    std::printf("%s_window_zoom: %s\n", qPrintable(tag), qPrintable(zoomText));
    win.reset();
    Db::disconnect();
    return 0;
}

// ---- child: smoothed painting ------------------------------------------------------------------

int measureSmooth(const QString& file, const QString& tag) {
    ImagePanel panel;
    panel.resize(1600, 1000);
    panel.show();
    panel.loadFile(file);
    const QSize full = panel.imageSize();
    QCoreApplication::processEvents();
    const double picMb = panel.image().sizeInBytes() / 1048576.0;
    line(tag + QStringLiteral("_picture_in_memory"), picMb, "MB");
    const qint64 beforeKb = statusKb("VmRSS:");
    panel.setSmoothing(true);
    panel.setScale(0.25);
    QElapsedTimer t;
    t.start();
    // an output waits for the levels: the time they take on other threads
    panel.renderImage(QRectF(0, 0, 8, 8), 0.25);
    line(tag + QStringLiteral("_smooth_levels_build"), t.nsecsElapsed() / 1e6, "ms");
    line(tag + QStringLiteral("_smooth_levels_memory"), (statusKb("VmRSS:") - beforeKb) / 1024.0, "MB");
    double panWorking = 0;   // the window thread's own processor time per repaint of the last pan
    auto pan = [&](int n) {
        QElapsedTimer r;
        const double cpu0 = threadCpuMs();
        r.start();
        for (int i = 0; i < n; ++i) {
            panel.scrollBy(i % 2 ? -7 : 7, i % 2 ? -5 : 5);
            panel.viewport()->repaint();
        }
        panWorking = (threadCpuMs() - cpu0) / n;
        return r.nsecsElapsed() / 1e6 / n;
    };
    double worstPan = 0, worstFirst = 0;
    for (double zoom : {0.75, 0.5, 0.3, 0.25, 0.15, 0.1, 0.05}) {
        const QString z = QString::number(int(zoom * 100));
        QElapsedTimer f;
        f.start();
        panel.setScale(zoom);
        panel.centreOn(QPointF(full.width() / 3.0, full.height() / 3.0));
        panel.viewport()->repaint();
        const double first = f.nsecsElapsed() / 1e6;
        const double p = pan(20);
        line(tag + QStringLiteral("_first_smooth_paint_after_zoom_to_%1pct").arg(z), first, "ms");
        line(tag + QStringLiteral("_smooth_pan_repaint_%1pct").arg(z), p, "ms");
        line(tag + QStringLiteral("_smooth_pan_repaint_%1pct_working").arg(z), panWorking, "ms");
        worstPan = std::max(worstPan, p);
        worstFirst = std::max(worstFirst, first);
    }
    panel.setSmoothing(false);
    panel.setScale(0.5);
    const double nearest = pan(20);
    line(tag + QStringLiteral("_nearest_pan_repaint_50pct"), nearest, "ms");
    line(tag + QStringLiteral("_smooth_pan_repaint_worst"), worstPan, "ms (goal < 16 ms)");
    line(tag + QStringLiteral("_first_smooth_paint_after_zoom_worst"), worstFirst, "ms (goal < 100 ms)");
    return 0;
}

QStringList runChild(const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), args);
    p.waitForFinished(-1);
    const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    for (const QString& l : out) std::printf("%s\n", qPrintable(l));
    std::fflush(stdout);
    return out;
}

// Runs a child three times and prints, for each figure, the median of the three runs (lines
// without a number as the first run gave them).
QStringList runChildMedian(const QStringList& args, int runs = 3) {
    QList<QStringList> all;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), args);
        p.waitForFinished(-1);
        all << QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    QStringList out;
    for (const QString& l : all.value(0)) {
        const QString name = l.section(QStringLiteral(": "), 0, 0);
        const QString rest = l.section(QStringLiteral(": "), 1);
        bool numeric = false;
        rest.section(' ', 0, 0).toDouble(&numeric);
        if (!numeric) {
            out << l;
            continue;
        }
        QList<double> values;
        for (const QStringList& run : all)
            for (const QString& m : run)
                if (m.startsWith(name + QStringLiteral(": "))) values << m.section(QStringLiteral(": "), 1).section(' ', 0, 0).toDouble();
        out << QStringLiteral("%1: %2 %3").arg(name).arg(median(values), 0, 'f', 3).arg(rest.section(' ', 1));
    }
    for (const QString& l : out) std::printf("%s\n", qPrintable(l));
    std::fflush(stdout);
    return out;
}

double valueOf(const QStringList& lines, const QString& name) {
    for (const QString& l : lines)
        if (l.startsWith(name + QStringLiteral(": "))) return l.mid(name.size() + 2).section(' ', 0, 0).remove('x').toDouble();
    return -1;
}

// The zoom item of list A that fits the picture into the window's view (about 1150 x 760).
int fittedItem(const QSize& size) {
    const QStringList items = ScaleCombo::items(ScaleCombo::ListA);
    int best = 0;
    for (int i = 0; i < items.size(); ++i) {
        const double z = QString(items[i]).remove('%').toDouble() / 100;
        if (size.width() * z <= 1150 && size.height() * z <= 760) best = i;
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 5 && args[1] == QLatin1String("--window")) return measureWindow(args[2], args[3], args[4].toInt());
    if (args.size() >= 4 && args[1] == QLatin1String("--smooth")) return measureSmooth(args[2], args[3]);

    QTemporaryDir tmp;
    const QString dir = args.size() >= 2 ? args[1] : tmp.path();
    QDir().mkpath(dir);
    struct Jpeg {
        QString tag, path;
        int w, h;
        bool noise;
    };
    const QList<Jpeg> jpegs{{QStringLiteral("scan100mp"), dir + QStringLiteral("/scan100mp.jpg"), 12000, 8400, false},
                            {QStringLiteral("noise100mp"), dir + QStringLiteral("/noise100mp.jpg"), 12000, 8400, true},
                            {QStringLiteral("scan250mp"), dir + QStringLiteral("/scan250mp.jpg"), 19000, 13200, false}};
    const QString tif = dir + QStringLiteral("/sheet250mp_1bit.tif");
    QElapsedTimer t;
    for (const Jpeg& j : jpegs)
        if (!QFile::exists(j.path)) {
            t.start();
            if (j.noise) makeNoiseJpeg(j.path, j.w, j.h);
            else makeScanJpeg(j.path, j.w, j.h);
            line(QStringLiteral("make_") + j.tag, t.elapsed(), "ms");
        }
    if (!QFile::exists(tif)) {
        t.start();
        makeOneBitTiff(tif, 19000, 13200);
        line(QStringLiteral("make_1bit_tiff"), t.elapsed(), "ms");
    }

    for (const Jpeg& j : jpegs) {
        const double full = libjpegDecodeMs(j.path, 1), eighth = libjpegDecodeMs(j.path, 8);
        line(j.tag + QStringLiteral("_djpeg_full_in_process"), full, "ms");
        line(j.tag + QStringLiteral("_djpeg_scale_1_8_in_process"), eighth, "ms");
        const double prog = djpegProgramMs(j.path, {}), prog8 = djpegProgramMs(j.path, {QStringLiteral("-scale"), QStringLiteral("1/8")});
        if (prog > 0) {
            line(j.tag + QStringLiteral("_djpeg_program_full"), prog, "ms");
            line(j.tag + QStringLiteral("_djpeg_program_scale_1_8"), prog8, "ms");
        }
        const QStringList at100 = runChildMedian({QStringLiteral("--window"), j.path, j.tag + QStringLiteral("_at100pct"), QStringLiteral("9")});
        const int fit = fittedItem(QSize(j.w, j.h));
        const QStringList atFit = runChildMedian({QStringLiteral("--window"), j.path, j.tag + QStringLiteral("_fitted"), QString::number(fit)});
        ratio(j.tag + QStringLiteral("_at100pct_first_view_vs_djpeg_full"),
              valueOf(at100, j.tag + QStringLiteral("_at100pct_window_first_view")) / full, " (goal <= 0.2x)");
        ratio(j.tag + QStringLiteral("_fitted_first_view_vs_djpeg_scale_1_8"),
              valueOf(atFit, j.tag + QStringLiteral("_fitted_window_first_view")) / eighth, " (goal <= 1.3x)");
        ratio(j.tag + QStringLiteral("_at100pct_full_picture_vs_djpeg_full"),
              valueOf(at100, j.tag + QStringLiteral("_at100pct_window_full_picture")) / full);
        line(j.tag + QStringLiteral("_window_thread_longest_block_worst"),
             std::max(valueOf(at100, j.tag + QStringLiteral("_at100pct_window_thread_longest_block")),
                      valueOf(atFit, j.tag + QStringLiteral("_fitted_window_thread_longest_block"))),
             "ms (goal < 50 ms)");
    }
    {
        // other work on the machine slows the parallel parts: say how busy it was
        QFile load(QStringLiteral("/proc/loadavg"));
        if (load.open(QIODevice::ReadOnly))
            std::printf("note: load average %s on %d cores\n", load.readAll().simplified().constData(), QThread::idealThreadCount());
    }
    runChild({QStringLiteral("--smooth"), jpegs[0].path, QStringLiteral("scan100mp")});
    runChild({QStringLiteral("--smooth"), tif, QStringLiteral("sheet250mp_1bit")});
    return 0;
}
