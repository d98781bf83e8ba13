// Scans on the screen, measured the way a clerk meets them.
//
//   bench_image [work-folder] [--rounds N] [--busy N] [--busy-only]
//       (default: a temporary folder, removed at the end; 5 rounds; a busy pass with as many spinning
//       threads as the machine has cores, --busy 0 for none)
//
// Makes, in the work folder (kept and reused when given): a scan-like 100-megapixel JPEG (paper
// tone, ruled lines, lines of text, a stamp), a noisy 100-megapixel JPEG (per-pixel noise: the
// worst case for a reduced decode), a scan-like 250-megapixel JPEG and a 250-megapixel 1-bit CCITT
// Group 4 TIFF of the same page (written by libtiff). Every measurement runs in a fresh child
// process so peaks do not mix. bench/README.md tells what each figure measures.
//
// - first view through a real document window (the map-sheet viewer: a registered sheet found and
//   double-clicked) until the panel has painted the new picture, at 100 % and at a fitted zoom; the
//   full picture; the longest time the window thread did not answer; closing the window. Beside
//   them, in the same rounds and taking turns with the window, the baselines: the file decoded by
//   libjpeg-turbo as `djpeg` does (full and `-scale 1/8`), and the TIFF decoded by libtiff alone.
// - edits (turn, brightness, black-and-white) through the shared viewer tool set, right after
//   opening and after the full picture.
// - smoothed painting: the first zoom change right after a scan opened with smoothing on, and the
//   panel's smoothed painting at each zoom with its memory.
// - the busy pass: the full picture of the two scan-like JPEGs at 100 % against the full decode, and
//   the edits of the 250-megapixel scan, again while N other threads of this program keep cores
//   busy through each window run and its baseline (figures ending in _busy).
//
// Nothing here waits by spinning: the window thread runs its event loop, and a 1 ms timer on it
// tells how long it was kept from doing so.
#include "address/address_entry.h"
#include "platform/app_paths.h"
#include "platform/db.h"
#include "platform/image_loader.h"
#include "platform/image_reduce.h"
#include "platform/message_box.h"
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
#include "viewer/viewer_tools.h"
#include "bench_usage.h"
#include "bench_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <jpeglib.h>
#include <sys/mman.h>
#include <thread>
#include <tiffio.h>
#include <unistd.h>

namespace {

using namespace benchwin;

void line(const QString& name, double value, const char* unit) {
    std::printf("%s: %.3f %s\n", qPrintable(name), value, unit);
    std::fflush(stdout);
}
void ratio(const QString& name, double value, const char* note = "") {
    std::printf("%s: %.2fx%s\n", qPrintable(name), value, note);
    std::fflush(stdout);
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

// A 1-bit sheet as scanners write them: the scan-like page thresholded, CCITT Group 4 through
// libtiff (0 white, 300 dpi, 128 rows a strip), written row by row.
void makeG4Tiff(const QString& path, int w, int h) {
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!t) qFatal("cannot write %s", qPrintable(path));
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISWHITE));
    TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_CCITTFAX4));
    TIFFSetField(t, TIFFTAG_FILLORDER, uint16_t(FILLORDER_MSB2LSB));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(128));
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 300.0f);
    ScanPage page(w, h);
    std::vector<uchar> rgb(size_t(w) * 3), bits(size_t((w + 7) / 8));
    for (int y = 0; y < h; ++y) {
        page.row(y, rgb.data());
        std::fill(bits.begin(), bits.end(), uchar(0));
        for (int x = 0; x < w; ++x)
            if (rgb[3 * size_t(x)] < 150) bits[size_t(x >> 3)] |= uchar(0x80 >> (x & 7));
        if (TIFFWriteScanline(t, bits.data(), uint32_t(y), 0) < 0) qFatal("cannot write %s", qPrintable(path));
    }
    TIFFClose(t);
}

// ---- the baselines, each in a child of its own ---------------------------------------------------

// The file decoded by libjpeg-turbo as `djpeg` does: RGB rows into one row buffer, reduced by DCT
// scaling for `-scale 1/denom`.
int measureDjpeg(const QString& path, int denom) {
    QElapsedTimer t;
    t.start();
    FILE* in = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!in) return 1;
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
    line(QStringLiteral("baseline"), t.nsecsElapsed() / 1e6, "ms");
    return 0;
}

// The TIFF decoded by libtiff alone: every strip into one strip buffer.
int measureLibtiff(const QString& path) {
    QElapsedTimer t;
    t.start();
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif) return 1;
    std::vector<uchar> strip(size_t(TIFFStripSize(tif)));
    const tstrip_t n = TIFFNumberOfStrips(tif);
    for (tstrip_t s = 0; s < n; ++s)
        if (TIFFReadEncodedStrip(tif, s, strip.data(), tmsize_t(strip.size())) < 0) return 1;
    TIFFClose(tif);
    line(QStringLiteral("baseline"), t.nsecsElapsed() / 1e6, "ms");
    return 0;
}

// New memory of a picture's size, written once by the cores as a turn writes its new picture: what
// the memory alone of a turn's new picture costs this machine (on a virtual machine the first write
// of memory the system has not used before can cost many times more than memory used before).
int measureNewMemory(qint64 bytes) {
    QElapsedTimer t;
    t.start();
    void* p = nullptr;
    const size_t huge = size_t(2) << 20;
    const size_t size = (size_t(bytes) + huge - 1) / huge * huge;
    if (posix_memalign(&p, huge, size) != 0 || !p) return 1;
    ::madvise(p, size, MADV_HUGEPAGE);
    const int parts = QThread::idealThreadCount();
    ImageReduce::parallelFor(parts, [&](int i) {
        const size_t a = size / size_t(parts) * size_t(i);
        const size_t b = i + 1 == parts ? size : size / size_t(parts) * size_t(i + 1);
        std::memset(static_cast<char*>(p) + a, 0x55, b - a);
    });
    line(QStringLiteral("baseline"), t.nsecsElapsed() / 1e6, "ms");
    std::free(p);
    return 0;
}

// ---- watching the window thread ---------------------------------------------------------------------

// The time of the first finished paint of `panel` that shows a picture of `size` (not the waiting
// picture); optionally only a paint that shows it smoothed. A paint runs right after the filter
// sees its event; a zero timer fires when it is done.
class PaintWatch : public QObject {
public:
    ImagePanel* panel;
    QSize size;
    Ticker* clock;
    bool wantSmooth = false;
    double firstPaint = -1;
    bool seen = false;
    QList<double> paints;   // when each paint began
    PaintWatch(ImagePanel* p, QSize s, Ticker* c) : panel(p), size(s), clock(c) {
        panel->viewport()->installEventFilter(this);
    }
    void arm(bool smooth) {
        wantSmooth = smooth;
        seen = false;
        firstPaint = -1;
        paints.clear();
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::Paint) return false;
        paints << clock->now();
        if (!seen && panel->imageSize() == size && (!wantSmooth || panel->showsSmooth())) {
            seen = true;
            QTimer::singleShot(0, this, [this] { firstPaint = clock->now(); });
        }
        return false;
    }
};

// ---- child: first view through a document window ----------------------------------------------

// A map-sheet viewer on a fresh database with `file` registered as its one sheet, found.
struct SheetWindow {
    QTemporaryDir home;
    std::unique_ptr<QWidget> win;
    Tsheet_view* w = nullptr;
    explicit SheetWindow(const QString& file) {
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
        win.reset(createSheetWindow(QStringLiteral("zi_view"), nullptr));
        w = static_cast<Tsheet_view*>(win.get());
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->resize(1400, 900);
        w->show();
        w->address()->districtBox()->setCurrentText(QStringLiteral("벨모르읍"));
        w->address()->xjuso1Select();
        w->address()->setVillageText(QStringLiteral("중앙리"));
        w->searchClick();
        w->xgrid()->selectDataRow(1);
    }
    ~SheetWindow() {
        win.reset();
        Db::disconnect();
    }
};

bool fullPictureIn(ImagePanel* v, const QSize& full) {
    return !v->isLoading() && !v->isEditing() && v->imageSize() == full;
}

int measureWindow(const QString& file, const QString& tag, int zoomIndex) {
    const QSize full = ImageLoader::probe(file).size;
    SheetWindow sw(file);
    Tsheet_view& w = *sw.w;
    w.scaleCombo()->setCurrentIndex(zoomIndex);
    QCoreApplication::processEvents();
    const QString zoomText = w.scaleCombo()->currentText();
    ImagePanel* view = w.ImgView();

    const qint64 baseKb = statusKb("VmRSS:");
    Ticker ticker;
    PaintWatch watch(view, full, &ticker);
    double fullAt = -1;
    QObject::connect(view, &ImagePanel::imageChanged, [&] {
        if (fullAt < 0 && fullPictureIn(view, full)) fullAt = ticker.now();
    });
    ticker.restart();
    const double start = ticker.now();
    w.xgridDblClick();
    ticker.runUntil([&] { return watch.firstPaint >= 0 && fullAt >= 0; }, 120000);
    ticker.timer.stop();
    line(tag + QStringLiteral("_window_first_view"), watch.firstPaint - start, "ms");
    line(tag + QStringLiteral("_window_full_picture"), fullAt - start, "ms");
    line(tag + QStringLiteral("_window_thread_longest_block"), ticker.longest, "ms");
    line(tag + QStringLiteral("_window_thread_longest_block_working"), ticker.longestCpu, "ms");
    line(tag + QStringLiteral("_window_peak_memory_over_start"), (statusKb("VmHWM:") - baseKb) / 1024.0, "MB");
    std::printf("%s_window_zoom: %s\n", qPrintable(tag), qPrintable(zoomText));

    // closing the window: the window thread must not be held up by letting go of the picture
    ticker.restart();
    ticker.runUntil([] { return false; }, 200);
    ticker.restart();
    const double c0 = ticker.now();
    w.close();
    sw.win.reset();
    const double closing = ticker.now() - c0;
    ticker.runUntil([] { return false; }, 300);
    line(tag + QStringLiteral("_window_close_block"), std::max(closing, ticker.longest), "ms");
    return 0;
}

// ---- child: edits through the shared viewer tool set -------------------------------------------------

// A bare viewer window: the panel, its zoom list and the shared tool set with the edit commands,
// the scan opened through the preview-first path every document window uses. `moment` "opening":
// "90˚" is pressed as soon as the first view is up; "full": "90˚", then "명도 +", then
// black-and-white, each when the full picture is in (the turn is the first edit of the picture).
int measureEdits(const QString& file, const QString& tag, const QString& moment) {
    MessageRecorder yes(true);   // the black-and-white question is answered Yes
    QWidget win;
    auto* view = new ImagePanel(&win);
    auto* zoom = new ScaleCombo(ScaleCombo::ListA, &win);
    zoom->setPanel(view);
    ViewerToolSpec spec;
    spec.buttons = {{ViewerTool::Rotate90, QStringLiteral("90˚"), QStringLiteral("90도 회전")},
                    {ViewerTool::Brightness, QStringLiteral("명도:")},
                    {ViewerTool::BlackWhite, QStringLiteral("흑백"), QStringLiteral("흑/백 (그레이스케일) 이미지로 변환")}};
    auto* tools = new ViewerToolSet(&win, view, zoom, spec);
    auto* lay = new QVBoxLayout(&win);
    lay->addWidget(zoom);
    lay->addWidget(tools->toolBar());
    lay->addWidget(view, 1);
    win.resize(1400, 900);
    win.show();
    zoom->chooseItem(9);   // 100 %
    zoom->ScaleComboChange();
    QCoreApplication::processEvents();

    const QSize full = ImageLoader::probe(file).size;
    const qint64 baseKb = statusKb("VmRSS:");
    Ticker ticker;
    PaintWatch watch(view, full, &ticker);
    ticker.restart();
    ScanOpen::open(&win, view, file);
    ticker.runUntil([&] { return watch.firstPaint >= 0; }, 60000);

    double pictureMb = 0;
    // One command: its block (the click itself and the longest gap of the event loop after it)
    // until the full picture holds the edit, its time to that, and the peak memory meanwhile.
    auto edit = [&](QAbstractButton* button, const QString& name, const QSize& after) {
        resetPeakMemory();
        ticker.restart();
        const double c0 = ticker.now(), cpu0 = threadCpuMs();
        button->click();
        const double call = ticker.now() - c0, callCpu = threadCpuMs() - cpu0;
        ticker.runUntil([&] { return fullPictureIn(view, after); }, 120000);
        const double done = ticker.now() - c0;
        if (pictureMb <= 0) pictureMb = view->image().sizeInBytes() / 1048576.0;
        const double peak = (statusKb("VmHWM:") - baseKb) / 1024.0;
        line(tag + QStringLiteral("_%1_window_block_ms").arg(name), std::max(call, ticker.longest), "ms");
        // the window thread's own processor time in that block (the rest is waiting)
        line(tag + QStringLiteral("_%1_window_block_working_ms").arg(name), call >= ticker.longest ? callCpu : ticker.longestCpu, "ms");
        line(tag + QStringLiteral("_%1_done_ms").arg(name), done, "ms");
        line(tag + QStringLiteral("_%1_peak_memory_vs_picture").arg(name), peak / pictureMb, "x");
    };
    QAbstractButton* turn = tools->button(ViewerTool::Rotate90);
    if (moment == QLatin1String("opening")) {
        // right after opening: the first view is up, the full picture not yet
        edit(turn, QStringLiteral("rotate90_right_after_opening"), full.transposed());
    } else {
        ticker.restart();
        ticker.runUntil([&] { return fullPictureIn(view, full); }, 120000);
        ticker.runUntil([] { return false; }, 300);
        edit(turn, QStringLiteral("rotate90_after_full_picture"), full.transposed());
        edit(tools->brightnessUp(), QStringLiteral("brightness"), full.transposed());
        edit(tools->button(ViewerTool::BlackWhite), QStringLiteral("blackwhite"), full.transposed());
    }
    line(tag + QStringLiteral("_picture_in_memory"), pictureMb, "MB");
    return 0;
}

// ---- child: the first zoom change with smoothing on ---------------------------------------------------

// The map-sheet viewer with " 화면보정" ticked opens the scan at 100 %; when the full picture is in
// the clerk picks "25%". While the reduced levels build the view is panned a little every 10 ms
// (as a drag does): the first paint that shows the picture smoothed, and the longest time between
// two paints from the zoom change until half a second after it.
int measureSmoothZoom(const QString& file, const QString& tag) {
    const QSize full = ImageLoader::probe(file).size;
    SheetWindow sw(file);
    Tsheet_view& w = *sw.w;
    w.filterTools()->smoothingBox()->click();
    if (!w.ImgView()->smoothing()) qFatal("smoothing not on");
    w.scaleCombo()->chooseItem(9);
    w.scaleCombo()->ScaleComboChange();
    ImagePanel* view = w.ImgView();
    Ticker ticker;
    ticker.restart();
    w.xgridDblClick();
    ticker.runUntil([&] { return fullPictureIn(view, full); }, 120000);
    ticker.runUntil([] { return false; }, 300);

    PaintWatch watch(view, full, &ticker);
    watch.arm(true);
    QTimer pan;
    pan.setInterval(10);
    int step = 0;
    QObject::connect(&pan, &QTimer::timeout, [&] {
        ++step;
        view->scrollBy(step % 2 ? 3 : -3, step % 2 ? 2 : -2);
    });
    ticker.restart();
    const double z0 = ticker.now();
    w.scaleCombo()->chooseItem(w.scaleCombo()->findText(QStringLiteral("25%")));
    w.scaleCombo()->ScaleComboChange();
    pan.start();
    ticker.runUntil([&] { return watch.firstPaint >= 0; }, 20000);
    const double smoothAt = watch.firstPaint - z0;
    ticker.runUntil([] { return false; }, 500);
    pan.stop();
    double gap = watch.paints.isEmpty() ? ticker.now() - z0 : watch.paints.first() - z0;
    for (int i = 1; i < watch.paints.size(); ++i) gap = std::max(gap, watch.paints[i] - watch.paints[i - 1]);
    line(tag + QStringLiteral("_first_smooth_paint_after_first_zoom_ms"), smoothAt, "ms");
    line(tag + QStringLiteral("_longest_paint_gap_while_levels_build_ms"), gap, "ms");
    line(tag + QStringLiteral("_window_thread_longest_block_while_levels_build"), ticker.longest, "ms");
    return 0;
}

// ---- child: smoothed painting in the panel ------------------------------------------------------

int measureSmooth(const QString& file, const QString& tag) {
    ImagePanel panel;
    panel.resize(1600, 1000);
    panel.show();
    QCoreApplication::processEvents();
    const qint64 baseKb = statusKb("VmRSS:");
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
    line(tag + QStringLiteral("_smoothing_peak_memory_vs_picture"), (statusKb("VmHWM:") - baseKb) / 1024.0 / picMb,
         tag.startsWith(QLatin1String("scan")) ? "x (goal <= 1.25x)" : "x");
    panel.setSmoothing(false);
    panel.setScale(0.5);
    const double nearest = pan(20);
    line(tag + QStringLiteral("_nearest_pan_repaint_50pct"), nearest, "ms");
    line(tag + QStringLiteral("_smooth_pan_repaint_worst"), worstPan, "ms (goal < 16 ms)");
    line(tag + QStringLiteral("_first_smooth_paint_after_zoom_worst"), worstFirst, "ms (goal < 100 ms)");
    return 0;
}

// ---- the parent ---------------------------------------------------------------------------------

// Runs this program as a child with `args`; its output lines.
QStringList runChild(const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), args);
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

double valueOf(const QStringList& lines, const QString& name) {
    for (const QString& l : lines)
        if (l.startsWith(name + QStringLiteral(": "))) return l.mid(name.size() + 2).section(' ', 0, 0).remove('x').toDouble();
    return -1;
}

// Figures of several runs of a child, by name, in the order they first came.
struct Runs {
    QStringList names;
    QHash<QString, QList<double>> values;
    QHash<QString, QString> units;
    void add(const QStringList& lines) {
        for (const QString& l : lines) {
            const QString name = l.section(QStringLiteral(": "), 0, 0);
            const QString rest = l.section(QStringLiteral(": "), 1);
            bool numeric = false;
            const double v = rest.section(' ', 0, 0).remove('x').toDouble(&numeric);
            if (!numeric) {
                if (!names.contains(name)) {
                    names << name;
                    units[name] = rest;
                }
                continue;
            }
            if (!names.contains(name)) names << name;
            values[name] << v;
            units[name] = rest.section(' ', 0, 0).endsWith('x') ? QStringLiteral("x") : rest.section(' ', 1);
        }
    }
    double med(const QString& name) const { return median(values.value(name)); }
    // every figure as the median of its runs
    void print() const {
        for (const QString& n : names) {
            if (!values.contains(n)) {
                std::printf("%s: %s\n", qPrintable(n), qPrintable(units.value(n)));
                continue;
            }
            if (units.value(n) == QLatin1String("x")) ratio(n, med(n));
            else line(n, med(n), qPrintable(units.value(n)));
        }
    }
};

// Other work on the machine, as a clerk's machine has it (a virus scan, a second program, other
// sessions of a terminal server): `n` threads of this process that keep a core busy each, started
// before a measured pair (the window and its baseline) and stopped after it, so both meet the same
// competition. They run at the ordinary priority, in the same scheduling group as the children.
class Spinners {
public:
    explicit Spinners(int n) {
        for (int i = 0; i < n; ++i)
            threads_.emplace_back([this, i] {
                quint64 x = 0x9E3779B97F4A7C15ull + quint64(i);
                while (!stop_.load(std::memory_order_relaxed))
                    for (int k = 0; k < 4096; ++k) x = x * 6364136223846793005ull + 1442695040888963407ull;
                sink_.fetch_add(x, std::memory_order_relaxed);
            });
    }
    ~Spinners() {
        stop_ = true;
        for (std::thread& t : threads_) t.join();
    }

private:
    std::atomic_bool stop_{false};
    std::atomic<quint64> sink_{0};
    std::vector<std::thread> threads_;
};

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

void noteLoad() {
    // other work on the machine slows the parallel parts: say how busy it was
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        std::printf("note: load average %s on %d cores\n", load.readAll().simplified().constData(), QThread::idealThreadCount());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (benchusage::askedForHelp(argc, argv,
                                 "usage: bench_image [work-folder] [--rounds N] [--busy N] [--busy-only]\n"
                                 "  Writes scan-like 100- and 250-megapixel JPEGs and a 250-megapixel G4 TIFF into the work folder\n"
                                 "  (a temporary folder by default; a given one is kept and its files reused) and measures the first\n"
                                 "  view, full picture, edits and smoothing of the document windows; N rounds (5), medians.\n"
                                 "  After that plain pass, a busy pass measures the full picture of the scans and the turn of the\n"
                                 "  250-megapixel scan again while N other threads keep cores busy through each window run and its\n"
                                 "  baseline (figures ending in _busy). --busy N: that many threads (default: the number of cores;\n"
                                 "  0 leaves the busy pass out). --busy-only: the busy pass alone.\n"))
        return 0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() >= 5 && args[1] == QLatin1String("--window")) return measureWindow(args[2], args[3], args[4].toInt());
    if (args.size() >= 4 && args[1] == QLatin1String("--djpeg")) return measureDjpeg(args[2], args[3].toInt());
    if (args.size() >= 3 && args[1] == QLatin1String("--libtiff")) return measureLibtiff(args[2]);
    if (args.size() >= 5 && args[1] == QLatin1String("--edits")) return measureEdits(args[2], args[3], args[4]);
    if (args.size() >= 3 && args[1] == QLatin1String("--newmemory")) return measureNewMemory(args[2].toLongLong());
    if (args.size() >= 4 && args[1] == QLatin1String("--smoothzoom")) return measureSmoothZoom(args[2], args[3]);
    if (args.size() >= 4 && args[1] == QLatin1String("--smooth")) return measureSmooth(args[2], args[3]);

    int rounds = 5;
    const int r = int(args.indexOf(QStringLiteral("--rounds")));
    if (r > 0 && r + 1 < args.size()) {
        rounds = std::max(1, args[r + 1].toInt());
        args.remove(r, 2);
    }
    int busy = QThread::idealThreadCount();
    const int b = int(args.indexOf(QStringLiteral("--busy")));
    if (b > 0) {
        bool number = false;
        const int n = b + 1 < args.size() ? args[b + 1].toInt(&number) : 0;
        if (number) busy = std::max(0, n);
        args.remove(b, number ? 2 : 1);
    }
    const bool busyOnly = args.removeAll(QStringLiteral("--busy-only")) > 0;
    QTemporaryDir tmp;
    const QString dir = args.size() >= 2 ? args[1] : tmp.path();
    QDir().mkpath(dir);
    struct Scan {
        QString tag, path;
        int w, h;
        enum Kind { Jpeg, Noise, G4 } kind;
    };
    const QList<Scan> scans{{QStringLiteral("scan100mp"), dir + QStringLiteral("/scan100mp.jpg"), 12000, 8400, Scan::Jpeg},
                            {QStringLiteral("noise100mp"), dir + QStringLiteral("/noise100mp.jpg"), 12000, 8400, Scan::Noise},
                            {QStringLiteral("scan250mp"), dir + QStringLiteral("/scan250mp.jpg"), 19000, 13200, Scan::Jpeg},
                            {QStringLiteral("tiff250mp_g4"), dir + QStringLiteral("/sheet250mp_g4.tif"), 19000, 13200, Scan::G4}};
    QElapsedTimer t;
    for (const Scan& s : scans)
        if (!QFile::exists(s.path)) {
            t.start();
            if (s.kind == Scan::Noise) makeNoiseJpeg(s.path, s.w, s.h);
            else if (s.kind == Scan::G4) makeG4Tiff(s.path, s.w, s.h);
            else makeScanJpeg(s.path, s.w, s.h);
            line(QStringLiteral("make_") + s.tag, t.elapsed(), "ms");
        }
    noteLoad();

    // First view and full picture, the window and its baseline taking turns round by round.
    for (const Scan& s : busyOnly ? QList<Scan>{} : scans) {
        const bool jpeg = s.kind != Scan::G4;
        const int fit = fittedItem(QSize(s.w, s.h));
        Runs at100, atFit;
        QList<double> full, fitted, first100, full100;   // the baseline of each run, and ratios
        QList<double> fullRatio, fittedRatio, first100Ratio;
        for (int round = 0; round < rounds; ++round) {
            const QStringList a = runChild({QStringLiteral("--window"), s.path, s.tag + QStringLiteral("_at100pct"), QStringLiteral("9")});
            const double baseFull = valueOf(runChild(jpeg ? QStringList{QStringLiteral("--djpeg"), s.path, QStringLiteral("1")}
                                                          : QStringList{QStringLiteral("--libtiff"), s.path}),
                                            QStringLiteral("baseline"));
            const QStringList f = runChild({QStringLiteral("--window"), s.path, s.tag + QStringLiteral("_fitted"), QString::number(fit)});
            const double baseFit = valueOf(runChild(jpeg ? QStringList{QStringLiteral("--djpeg"), s.path, QStringLiteral("8")}
                                                         : QStringList{QStringLiteral("--libtiff"), s.path}),
                                           QStringLiteral("baseline"));
            at100.add(a);
            atFit.add(f);
            full << baseFull;
            fitted << baseFit;
            first100Ratio << valueOf(a, s.tag + QStringLiteral("_at100pct_window_first_view")) / baseFull;
            fullRatio << valueOf(a, s.tag + QStringLiteral("_at100pct_window_full_picture")) / baseFull;
            fittedRatio << valueOf(f, s.tag + QStringLiteral("_fitted_window_first_view")) / baseFit;
        }
        at100.print();
        atFit.print();
        const QString base = jpeg ? QStringLiteral("djpeg") : QStringLiteral("libtiff");
        line(s.tag + (jpeg ? QStringLiteral("_djpeg_full") : QStringLiteral("_libtiff")), median(full), "ms");
        if (jpeg) {
            line(s.tag + QStringLiteral("_djpeg_scale_1_8"), median(fitted), "ms");
            ratio(s.tag + QStringLiteral("_at100pct_first_view_vs_djpeg_full"), median(first100Ratio), " (goal <= 0.2x)");
            ratio(s.tag + QStringLiteral("_fitted_first_view_vs_djpeg_scale_1_8_interleaved"), median(fittedRatio), " (goal <= 1.3x)");
            ratio(s.tag + QStringLiteral("_full_picture_vs_djpeg_full_interleaved"), median(fullRatio), " (goal <= 1.2x)");
        } else {
            ratio(s.tag + QStringLiteral("_at100pct_first_view_vs_libtiff"), median(first100Ratio), " (goal <= 1.5x)");
            ratio(s.tag + QStringLiteral("_fitted_first_view_vs_libtiff"), median(fittedRatio), " (goal <= 1.5x)");
        }
        line(s.tag + QStringLiteral("_window_thread_longest_block_worst"),
             std::max(at100.med(s.tag + QStringLiteral("_at100pct_window_thread_longest_block")),
                      atFit.med(s.tag + QStringLiteral("_fitted_window_thread_longest_block"))),
             "ms (goal < 50 ms)");
        if (s.tag == QLatin1String("scan250mp"))
            line(QStringLiteral("scan250mp_window_close_block_ms"),
                 std::max(at100.med(QStringLiteral("scan250mp_at100pct_window_close_block")),
                          atFit.med(QStringLiteral("scan250mp_fitted_window_close_block"))),
                 "ms (goal < 50 ms)");
    }
    if (!busyOnly) noteLoad();

    // Edits: the 250 MP colour scan and the 1-bit sheet.
    using FileTag = std::pair<QString, QString>;
    for (const auto& [file, tag] : busyOnly ? QList<FileTag>{}
                                            : QList<FileTag>{{scans[2].path, QStringLiteral("scan250mp")},
                                                             {scans[3].path, QStringLiteral("sheet250mp_1bit")}}) {
        Runs e;
        QList<double> newMemory;   // the baseline of the turn: new memory of the picture's size
        const QSize size = ImageLoader::probe(file).size;
        const qint64 bytes = tag.contains(QLatin1String("1bit")) ? qint64((size.height() + 31) / 32 * 4) * size.width()
                                                                 : qint64(size.height()) * size.width() * 4;
        for (int round = 0; round < rounds; ++round) {
            for (const char* moment : {"opening", "full"})
                e.add(runChild({QStringLiteral("--edits"), file, tag, QLatin1String(moment)}));
            newMemory << valueOf(runChild({QStringLiteral("--newmemory"), QString::number(bytes)}), QStringLiteral("baseline"));
        }
        e.print();
        line(tag + QStringLiteral("_new_picture_memory_written_ms"), median(newMemory), "ms");
        const QString r = tag + QStringLiteral("_rotate90");
        line(r + QStringLiteral("_window_block_ms"),
             std::max(e.med(r + QStringLiteral("_right_after_opening_window_block_ms")),
                      e.med(r + QStringLiteral("_after_full_picture_window_block_ms"))),
             "ms (goal < 50 ms)");
        line(r + QStringLiteral("_done_ms"), e.med(r + QStringLiteral("_after_full_picture_done_ms")),
             tag.contains(QLatin1String("1bit")) ? "ms (goal <= 100 ms)" : "ms (goal <= 400 ms)");
        if (!tag.contains(QLatin1String("1bit"))) {
            ratio(r + QStringLiteral("_peak_memory_vs_picture"),
                  std::max(e.med(r + QStringLiteral("_right_after_opening_peak_memory_vs_picture")),
                           e.med(r + QStringLiteral("_after_full_picture_peak_memory_vs_picture"))),
                  " (goal <= 2x)");
            line(tag + QStringLiteral("_brightness_done_ms"), e.med(tag + QStringLiteral("_brightness_done_ms")), "ms (goal <= 300 ms)");
            line(tag + QStringLiteral("_blackwhite_done_ms"), e.med(tag + QStringLiteral("_blackwhite_done_ms")), "ms (goal <= 300 ms)");
        }
    }
    if (!busyOnly) noteLoad();

    // Smoothing: the first zoom change after opening, and the panel at each zoom.
    if (!busyOnly) {
        Runs z;
        for (int round = 0; round < rounds; ++round)
            z.add(runChild({QStringLiteral("--smoothzoom"), scans[0].path, QStringLiteral("scan100mp")}));
        z.print();
    }
    for (const Scan& s : busyOnly ? QList<Scan>{} : QList<Scan>{scans[0], scans[3]}) {
        Runs m;
        const QString tag = s.kind == Scan::G4 ? QStringLiteral("sheet250mp_1bit") : s.tag;
        for (int round = 0; round < std::min(rounds, 3); ++round) m.add(runChild({QStringLiteral("--smooth"), s.path, tag}));
        m.print();
    }
    if (!busyOnly) noteLoad();
    if (busy <= 0) return 0;

    // The busy pass: the same window runs while `busy` other threads keep cores busy, started
    // before each pair (the window and its baseline) and stopped after it.
    std::printf("note: busy pass, %d other threads spinning through each window run and its baseline\n", busy);
    std::fflush(stdout);
    for (const Scan& s : {scans[0], scans[2]}) {
        const QString tag = s.tag + QStringLiteral("_at100pct_busy");
        Runs at100;
        QList<double> full, firstRatio, fullRatio;
        for (int round = 0; round < rounds; ++round) {
            QStringList a;
            double baseFull = -1;
            {
                Spinners others(busy);
                a = runChild({QStringLiteral("--window"), s.path, tag, QStringLiteral("9")});
                baseFull = valueOf(runChild({QStringLiteral("--djpeg"), s.path, QStringLiteral("1")}), QStringLiteral("baseline"));
            }
            at100.add(a);
            full << baseFull;
            firstRatio << valueOf(a, tag + QStringLiteral("_window_first_view")) / baseFull;
            fullRatio << valueOf(a, tag + QStringLiteral("_window_full_picture")) / baseFull;
        }
        at100.print();
        line(s.tag + QStringLiteral("_djpeg_full_busy"), median(full), "ms");
        ratio(s.tag + QStringLiteral("_at100pct_first_view_vs_djpeg_full_busy"), median(firstRatio));
        ratio(s.tag + QStringLiteral("_full_picture_vs_djpeg_full_busy"), median(fullRatio), " (goal <= 1.5x)");
        line(s.tag + QStringLiteral("_window_thread_longest_block_busy"), at100.med(tag + QStringLiteral("_window_thread_longest_block")),
             "ms (goal < 50 ms)");
    }
    {
        const QString tag = QStringLiteral("scan250mp_busy");
        Runs e;
        for (int round = 0; round < rounds; ++round) {
            Spinners others(busy);
            for (const char* moment : {"opening", "full"})
                e.add(runChild({QStringLiteral("--edits"), scans[2].path, tag, QLatin1String(moment)}));
        }
        e.print();
        const QString r = tag + QStringLiteral("_rotate90");
        line(QStringLiteral("scan250mp_rotate90_window_block_busy_ms"),
             std::max(e.med(r + QStringLiteral("_right_after_opening_window_block_ms")),
                      e.med(r + QStringLiteral("_after_full_picture_window_block_ms"))),
             "ms (goal < 50 ms)");
        line(QStringLiteral("scan250mp_rotate90_done_busy_ms"), e.med(r + QStringLiteral("_after_full_picture_done_ms")), "ms");
    }
    noteLoad();
    return 0;
}
