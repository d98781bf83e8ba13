// Opening and drawing a large DXF drawing: parcel maps of 200,000 and 1,000,000 entities (lines,
// parcel polylines, arcs, circles, lot-number texts, block inserts) made here, then opened and
// drawn into a 1600 x 1000 image as the viewer does, beside a plain scan of the same file and a
// scan that reads every number of it; then repaints of the map at 1900 x 1330, plain, stretched
// and zoomed; then drawings of long texts (stretched, printed, 20,000 of them) for time and memory.
//   bench_cad [entities] [--png file]
#include "platform/cad_drawing.h"
#include "bench_usage.h"
#include "bench_window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <QFontMetrics>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

QByteArray makeDrawing(int entities) {
    QByteArray s;
    s.reserve(entities * 120);
    auto g = [&](int code, const QByteArray& v) {
        s += QByteArray::number(code);
        s += '\n';
        s += v;
        s += '\n';
    };
    auto n = [](double v) { return QByteArray::number(v, 'f', 3); };
    QRandomGenerator rng(7);
    g(0, "SECTION"); g(2, "HEADER"); g(9, "$ACADVER"); g(1, "AC1015"); g(9, "$DWGCODEPAGE"); g(3, "ANSI_949"); g(0, "ENDSEC");
    g(0, "SECTION"); g(2, "TABLES"); g(0, "TABLE"); g(2, "LAYER");
    const char* layers[] = {"BOUNDARY", "ROAD", "LOTNO", "BUILDING", "POINT"};
    const int colors[] = {7, 1, 3, 5, 2};
    for (int i = 0; i < 5; ++i) { g(0, "LAYER"); g(2, layers[i]); g(70, "0"); g(62, QByteArray::number(colors[i])); }
    g(0, "ENDTAB"); g(0, "ENDSEC");
    g(0, "SECTION"); g(2, "BLOCKS");
    g(0, "BLOCK"); g(2, "MARK"); g(70, "0"); g(10, "0"); g(20, "0"); g(30, "0");
    g(0, "LINE"); g(8, "0"); g(10, "-1"); g(20, "0"); g(11, "1"); g(21, "0");
    g(0, "LINE"); g(8, "0"); g(10, "0"); g(20, "-1"); g(11, "0"); g(21, "1");
    g(0, "CIRCLE"); g(8, "0"); g(10, "0"); g(20, "0"); g(40, "0.5");
    g(0, "ENDBLK"); g(0, "ENDSEC");
    g(0, "SECTION"); g(2, "ENTITIES");
    // Korean plane coordinates: a map sheet of about 2 x 1.2 km.
    const double x0 = 200000, y0 = 450000, W = 2000, H = 1200;
    for (int i = 0; i < entities; ++i) {
        const double x = x0 + rng.generateDouble() * W, y = y0 + rng.generateDouble() * H;
        switch (i % 10) {
        case 0: case 1: case 2: case 3:
            g(0, "LINE"); g(8, "ROAD"); g(10, n(x)); g(20, n(y)); g(11, n(x + int(rng.bounded(40)) - 20)); g(21, n(y + int(rng.bounded(40)) - 20));
            break;
        case 4: case 5: {
            g(0, "LWPOLYLINE"); g(8, "BOUNDARY"); g(90, "5"); g(70, "1");
            const double w = 5 + rng.bounded(25), h = 5 + rng.bounded(25);
            g(10, n(x)); g(20, n(y)); g(10, n(x + w)); g(20, n(y)); g(42, "0.2"); g(10, n(x + w)); g(20, n(y + h));
            g(10, n(x + w / 2)); g(20, n(y + h * 1.2)); g(10, n(x)); g(20, n(y + h));
            break;
        }
        case 6:
            g(0, "TEXT"); g(8, "LOTNO"); g(10, n(x)); g(20, n(y)); g(40, "2.0");
            g(1, QByteArray::number(rng.bounded(2000)) + "-" + QByteArray::number(rng.bounded(30)) + "\xb4\xeb");   // "대" in code page 949
            break;
        case 7:
            g(0, "ARC"); g(8, "BUILDING"); g(10, n(x)); g(20, n(y)); g(40, n(2 + rng.bounded(10))); g(50, "0"); g(51, "120");
            break;
        case 8:
            g(0, "CIRCLE"); g(8, "BUILDING"); g(10, n(x)); g(20, n(y)); g(40, n(0.5 + rng.bounded(3)));
            break;
        default:
            g(0, "INSERT"); g(8, "POINT"); g(2, "MARK"); g(10, n(x)); g(20, n(y)); g(41, "2"); g(42, "2");
            break;
        }
    }
    g(0, "ENDSEC"); g(0, "EOF");
    return s;
}

double ms(QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Processor time of the process in ms: on a busy machine the wall time also holds the waits for
// a processor, this only the work.
double cpuMs() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The whole file as bytes; empty when it cannot be read.
QByteArray readWhole(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The floor of reading: the file read from disk and walked line by line, each group's code and
// value found, nothing made of them.
double plainScan(const QString& path, size_t* pairs) {
    QElapsedTimer t;
    t.start();
    const QByteArray bytes = readWhole(path);
    if (bytes.isEmpty()) return -1;
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    size_t lines = 0;
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        ++lines;
        p = nl ? nl + 1 : end;
    }
    *pairs = lines / 2;
    return ms(t);
}

// The baseline of reading: the file read from disk and every group parsed, its code as a whole
// number and, where the code says the value is a number, the value as a decimal number (what any
// reader must do at least); the numbers are summed so that none is skipped. The file is read
// in pieces of 256 KB through one buffer, or with `whole` at once into memory of its own (on a
// machine where fresh memory is dear, mostly the cost of that memory: see bench/README.md).
double numberScan(const QString& path, double* checksum, bool whole = false) {
    QElapsedTimer t;
    t.start();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return -1;
    QByteArray bytes;
    std::vector<char> piece;
    const char* p = nullptr;
    const char* end = nullptr;
    bool eof = false;
    // More of the file after what is left from p on.
    auto more = [&] {
        if (whole) {
            bytes = f.readAll();
            p = bytes.constData();
            end = p + bytes.size();
            eof = true;
            return;
        }
        const size_t rest = size_t(end - p);
        if (piece.size() < rest + 256 * 1024) {
            std::vector<char> larger(rest + 256 * 1024);
            std::memcpy(larger.data(), p, rest);
            piece.swap(larger);
        } else {
            std::memmove(piece.data(), p, rest);
        }
        const qint64 n = f.read(piece.data() + rest, qint64(piece.size() - rest));
        if (n <= 0) eof = true;
        p = piece.data();
        end = p + rest + std::max<qint64>(n, 0);
    };
    // The line from `from` on (false when its end is not read yet, or nothing is left).
    auto line = [&](const char* from, const char*& b, const char*& e, const char*& next) {
        if (from >= end) return false;
        const char* nl = static_cast<const char*>(std::memchr(from, '\n', size_t(end - from)));
        if (!nl && !eof) return false;
        b = from;
        e = nl ? nl : end;
        if (e > b && e[-1] == '\r') --e;
        next = nl ? nl + 1 : end;
        return true;
    };
    auto skipBlanks = [](const char*& b, const char* e) {
        while (b < e && *b == ' ') ++b;
    };
    double sum = 0;
    more();
    for (;;) {
        const char *cb, *ce, *vb, *ve, *afterCode, *afterValue;
        if (!line(p, cb, ce, afterCode) || !line(afterCode, vb, ve, afterValue)) {
            if (eof) break;
            more();
            continue;
        }
        p = afterValue;
        skipBlanks(cb, ce);
        int code = 0;
        std::from_chars(cb, ce, code);
        const bool numeric = (code >= 10 && code <= 99) || (code >= 110 && code <= 299) || (code >= 370 && code <= 389) ||
                             (code >= 400 && code <= 409) || (code >= 420 && code <= 429) || (code >= 440 && code <= 459);
        if (!numeric) continue;
        skipBlanks(vb, ve);
        double v = 0;
        std::from_chars(vb, ve, v);
        sum += v;
    }
    *checksum = sum;
    return ms(t);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Resident memory of this process in MB now, and its peak since the last reset (the kernel's
// high-water mark).
double residentMb() { return benchwin::statusKb("VmRSS:") / 1024.0; }
double peakMemoryMb() { return benchwin::statusKb("VmHWM:") / 1024.0; }

// Open and first draw against the number scan, round by round in turn (the order turned every
// round), the median of each; the scan that reads the whole file at once beside them.
void openAgainstNumberScan(const QString& path, const char* tag, QImage& img, int rounds) {
    std::vector<double> project, baseline, wholeFile;
    double checksum = 0, wholeChecksum = 0;
    numberScan(path, &checksum);                  // the file cache warmed, as for the open
    for (int r = 0; r < rounds; ++r) {
        auto runProject = [&] {
            QElapsedTimer t;
            t.start();
            QString err;
            auto d = CadDrawing::open(path, &err);
            if (!d) return;
            const auto e = d->extents();
            QPainter p(&img);
            img.fill(Qt::black);
            d->draw(p, QRectF(0, 0, img.width(), std::round(img.width() * e.height() / e.width())));
            p.end();
            project.push_back(ms(t));
        };
        auto runBaseline = [&] { baseline.push_back(numberScan(path, &checksum)); };
        auto runWhole = [&] { wholeFile.push_back(numberScan(path, &wholeChecksum, true)); };
        switch (r % 3) {
        case 0: runBaseline(); runProject(); runWhole(); break;
        case 1: runProject(); runWhole(); runBaseline(); break;
        default: runWhole(); runBaseline(); runProject(); break;
        }
    }
    const double mp = median(project), mb = median(baseline);
    std::printf("%s_number_scan_median: %.1f ms\n", tag, mb);
    std::printf("%s_number_scan_whole_file_median: %.1f ms\n", tag, median(wholeFile));
    std::printf("%s_open_and_first_draw_median: %.1f ms\n", tag, mp);
    std::printf("%s_open_and_first_draw_vs_number_scan: %.2fx\n", tag, mb > 0 ? mp / mb : 0.0);
    if (checksum != wholeChecksum) std::printf("%s_number_scan_sums_differ: %.17g %.17g\n", tag, checksum, wholeChecksum);
}

// Draws of a drawing into an image of `size` as the viewer makes them: the drawing's aspect from
// the width at a zoom (percent, about the top-left corner, panned by `pan`), or stretched over
// the whole box. The first draw and the slowest of five after it.
struct Draws { double first = 0, worstAfter = 0; };
Draws timedDraws(const CadDrawing& d, QSize size, bool stretch, int zoom = 100, QPointF pan = {}) {
    QImage img(size, QImage::Format_RGB32);
    const auto e = d.extents();
    QRectF box(0, 0, size.width(), size.height());
    if (!stretch) box = QRectF(pan.x(), pan.y(), size.width() * zoom / 100.0, std::round(size.width() * e.height() / e.width()) * zoom / 100.0);
    img.fill(Qt::white);                          // the picture's memory is the viewer's already
    Draws out;
    for (int i = 0; i < 6; ++i) {
        QElapsedTimer t;
        t.start();
        QPainter p(&img);
        img.fill(Qt::white);
        d.draw(p, box);
        p.end();
        if (i == 0) out.first = ms(t);
        else out.worstAfter = std::max(out.worstAfter, ms(t));
    }
    return out;
}

// `count` text lines of `chars` Korean characters each, 2.7 high, one under the other.
QByteArray longTextDrawing(int count, int chars) {
    QString text;
    while (text.size() < chars) text += QStringLiteral("경계점좌표등록부열람신청서지적측량결과도");
    text.truncate(chars);
    const QByteArray utf8 = text.toUtf8();
    QByteArray s = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1021\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    s.reserve(s.size() + count * (utf8.size() + 60));
    for (int i = 0; i < count; ++i)
        s += "0\nTEXT\n8\n0\n10\n0\n20\n" + QByteArray::number(-5.0 * i) + "\n40\n2.7\n1\n" + utf8 + "\n";
    return s + "0\nENDSEC\n0\nEOF\n";
}

// One text line of 174 characters, 2.7 high and turned upright, among a few lines: the drawing
// that a stretched view squeezes along its text.
QByteArray uprightTextDrawing() {
    QByteArray s = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1021\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    QString text;
    while (text.size() < 174) text += QStringLiteral("경계점좌표등록부");
    text.truncate(174);
    s += "0\nTEXT\n8\n0\n10\n5\n20\n5\n40\n2.7\n50\n90\n1\n" + text.toUtf8() + "\n";
    s += "0\nLINE\n8\n0\n10\n-5\n20\n0\n11\n10\n21\n600\n";
    return s + "0\nENDSEC\n0\nEOF\n";
}

// Open and first draw of a map of `entities`, printed with the plain scan of its file beside.
struct Run {
    std::unique_ptr<CadDrawing> drawing;
    QRectF target;
};
Run openAndDraw(int entities, QImage& img, const QTemporaryDir& dir, const char* tag) {
    const QByteArray bytes = makeDrawing(entities);
    const QString path = dir.filePath(QStringLiteral("map_%1.dxf").arg(entities));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return {};
        f.write(bytes);
    }
    std::printf("%s_entities: %d\n", tag, entities);
    std::printf("%s_file_size: %.1f MB\n", tag, bytes.size() / 1e6);
    size_t pairs = 0;
    plainScan(path, &pairs);                      // once to warm the file cache, as the open below finds it
    const double scanMs = plainScan(path, &pairs);
    std::printf("%s_plain_scan: %.1f ms\n", tag, scanMs);

    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuMs();
    QString err;
    Run run;
    run.drawing = CadDrawing::open(path, &err);
    const double openMs = ms(t);
    if (!run.drawing) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(err));
        return {};
    }
    std::printf("%s_open: %.1f ms\n", tag, openMs);
    std::printf("%s_drawn_items: %zu\n", tag, run.drawing->itemCount());
    // The viewer's rectangle at 100 %: the drawing's aspect from the width.
    const auto e = run.drawing->extents();
    run.target = QRectF(0, 0, img.width(), std::round(img.width() * e.height() / e.width()));
    t.restart();
    {
        QPainter p(&img);
        img.fill(Qt::black);
        run.drawing->draw(p, run.target);
    }
    const double firstDraw = ms(t);
    const double cpu = cpuMs() - cpu0;
    std::printf("%s_first_draw: %.1f ms\n", tag, firstDraw);
    std::printf("%s_open_and_first_draw: %.1f ms\n", tag, openMs + firstDraw);
    std::printf("%s_open_and_first_draw_processor_time: %.1f ms\n", tag, cpu);
    std::printf("%s_open_and_first_draw_vs_plain_scan: %.2fx\n", tag, (openMs + firstDraw) / scanMs);
    return run;
}

// A full draw stretched over a paint box of `size`, after one draw at that size (the viewer's
// repaint of a drawing whose picture must be made again: layers, colours).
double stretchedRepaint(const CadDrawing& d, QSize size) {
    QImage img(size, QImage::Format_RGB32);
    const QRectF box(0, 0, size.width(), size.height());
    {
        QPainter p(&img);
        d.draw(p, box);
    }
    QElapsedTimer t;
    t.start();
    QPainter p(&img);
    d.draw(p, box);
    p.end();
    return ms(t);
}

} // namespace

// 20,000 lines of 999 characters opened from `path` and drawn fitted, stretched and at 1000 %
// at 1900 x 1330; the peak of resident memory over what the process held before, against the
// file's size (goal: open and draw without running out of memory).
int manyLongTexts(const QString& path) {
    QFontMetrics(QFont()).horizontalAdvance(QStringLiteral("파일열기 도면"));
    const double before = residentMb();
    benchwin::resetPeakMemory();
    QElapsedTimer t;
    t.start();
    QString err;
    auto d = CadDrawing::open(path, &err);
    if (!d) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(err));
        return 1;
    }
    const double openMs = ms(t);
    const Draws fitted = timedDraws(*d, QSize(1900, 1330), false);
    const Draws stretched = timedDraws(*d, QSize(1900, 1330), true);
    const Draws zoomed = timedDraws(*d, QSize(1900, 1330), false, 1000, QPointF(-1900 * 3, 0));
    const double peak = peakMemoryMb() - before;
    const double fileMb = QFileInfo(path).size() / 1048576.0;
    std::printf("texts_20000_of_999_chars_file_size: %.1f MB\n", fileMb);
    std::printf("texts_20000_of_999_chars_open: %.1f ms\n", openMs);
    std::printf("texts_20000_of_999_chars_first_draw: %.1f ms\n", fitted.first);
    std::printf("texts_20000_of_999_chars_redraw_worst: %.1f ms\n", std::max({fitted.worstAfter, stretched.worstAfter, zoomed.worstAfter}));
    std::printf("texts_20000_of_999_chars_zoom_1000_first_draw: %.1f ms\n", zoomed.first);
    std::printf("texts_20000_of_999_chars_peak_memory_over_start: %.0f MB\n", peak);
    std::printf("texts_20000_of_999_chars_peak_memory_vs_file: %.2fx\n", peak / fileMb);
    std::fflush(stdout);
    return 0;
}

int main(int argc, char** argv) {
    if (benchusage::askedForHelp(argc, argv,
                                 "usage: bench_cad [entities] [--png file]\n"
                                 "  Makes DXF parcel maps of 200,000 and 1,000,000 entities (one size when `entities` is given) in a\n"
                                 "  temporary folder and times opening and drawing them; --png saves the picture.\n"))
        return 0;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--many-long-texts") return manyLongTexts(QString::fromLocal8Bit(argv[2]));
    QList<int> sizes = {200000, 1000000};
    QString png;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--png") && i + 1 < args.size()) png = args[++i];
        else if (args[i].toInt() > 0) sizes = {args[i].toInt()};
    }
    QTemporaryDir dir;
    QImage img(1600, 1000, QImage::Format_RGB32);
    // The viewer's window has its fonts (Korean captions) when it opens a drawing: the font
    // database is loaded here before anything is timed.
    QFontMetrics(QFont()).horizontalAdvance(QStringLiteral("파일열기 도면"));

    // Goals: open and first draw under 0.3 s for 200,000 entities, under 1.5 s for 1,000,000.
    Run big;
    for (int n : sizes) {
        const QByteArray tag = n % 1000000 == 0 ? QByteArray::number(n / 1000000) + "M" : QByteArray::number(n / 1000) + "k";
        Run r = openAndDraw(n, img, dir, tag.constData());
        if (!r.drawing) return 1;
        if (!big.drawing) big = std::move(r);
    }
    // Open and first draw against a scan that reads every number of the same file (goal: 2x).
    {
        const int n = sizes.first();
        const QByteArray tag = n % 1000000 == 0 ? QByteArray::number(n / 1000000) + "M" : QByteArray::number(n / 1000) + "k";
        openAgainstNumberScan(dir.filePath(QStringLiteral("map_%1.dxf").arg(n)), tag.constData(), img, 7);
    }
    CadDrawing* drawing = big.drawing.get();
    const QRectF target = big.target;
    {
        QPainter p(&img);
        img.fill(Qt::black);
        drawing->draw(p, target);
    }

    QElapsedTimer t;
    t.restart();
    {
        QPainter p(&img);
        img.fill(Qt::black);
        drawing->draw(p, target);
    }
    const double redrawMs = ms(t);
    std::printf("redraw: %.1f ms\n", redrawMs);   // same scale: the arcs' segments are reused, as when panning

    // Baseline: the same draw through Qt's own line stroker (a clip of the painter's own keeps
    // the drawing off its direct path).
    t.restart();
    {
        QPainter p(&img);
        p.setClipRect(img.rect());
        img.fill(Qt::black);
        drawing->draw(p, target);
    }
    const double qtMs = ms(t);
    std::printf("redraw_qt_stroker: %.1f ms\n", qtMs);
    std::printf("redraw_vs_qt_stroker: %.2fx\n", redrawMs / qtMs);

    // Zoomed in (1000 %): most of the drawing lies outside the paint box.
    const QRectF zoomed(-4000, -2500, 16000, target.height() * 10);
    t.restart();
    {
        QPainter p(&img);
        img.fill(Qt::black);
        drawing->draw(p, zoomed);
    }
    std::printf("redraw_zoom_1000: %.1f ms\n", ms(t));

    // What the viewer shows between changes: the cached picture put on the screen.
    QImage screen(img.size(), QImage::Format_RGB32);
    t.restart();
    {
        QPainter p(&screen);
        p.drawImage(0, 0, img);
    }
    std::printf("repaint_from_cache: %.2f ms\n", ms(t));

    // Stretched over 1900 x 1330 (goal: under 100 ms a repaint): the map with its lot-number
    // texts, and an upright text line squeezed along its line, there and in an 864 x 300 box.
    std::printf("stretched_repaint_map_1900x1330: %.1f ms\n", stretchedRepaint(*drawing, QSize(1900, 1330)));
    QString err;
    auto upright = CadDrawing::fromBytes(uprightTextDrawing(), QStringLiteral("upright.dxf"), &err);
    if (!upright) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(err));
        return 1;
    }
    std::printf("stretched_repaint_upright_text_1900x1330: %.1f ms\n", stretchedRepaint(*upright, QSize(1900, 1330)));
    std::printf("stretched_repaint_upright_text_864x300: %.1f ms\n", stretchedRepaint(*upright, QSize(864, 300)));

    // Any redraw of the map at 1900 x 1330 after the first (goal: under 100 ms each): fitted,
    // stretched, and at 1000 % about the middle, plain and stretched.
    {
        const QSize screenBox(1900, 1330);
        const auto e = drawing->extents();
        const double h = std::round(1900.0 * e.height() / e.width());
        const QPointF middle(-1900 * 4.5, -h * 4.5);
        const Draws fitted = timedDraws(*drawing, screenBox, false);
        const Draws stretched = timedDraws(*drawing, screenBox, true);
        const Draws zoomed = timedDraws(*drawing, screenBox, false, 1000, middle);
        std::printf("map_1900x1330_first_draw: %.1f ms\n", fitted.first);
        std::printf("map_1900x1330_redraw_worst: %.1f ms\n", fitted.worstAfter);
        std::printf("map_1900x1330_stretched_redraw_worst: %.1f ms\n", stretched.worstAfter);
        std::printf("map_1900x1330_zoom_1000_first_draw: %.1f ms\n", zoomed.first);
        std::printf("map_1900x1330_zoom_1000_redraw_worst: %.1f ms\n", zoomed.worstAfter);
        std::printf("map_1900x1330_any_redraw_worst: %.1f ms\n", std::max({fitted.worstAfter, stretched.worstAfter, zoomed.worstAfter}));
    }

    if (!png.isEmpty()) {
        QPainter p(&img);
        img.fill(Qt::black);
        drawing->draw(p, target);
        p.end();
        img.save(png);
    }

    // Long texts. One line of 400 and one of 1,000 Korean characters alone in a drawing, with
    // "Stretch" ticked at 1900 x 1330 (each glyph as high as the box) and printed stretched on A4
    // at 300 dpi; the line of 1,000 read at 1000 % (most of it beyond the box); twenty lines of
    // 999 stretched (goal: one 1,000-character text under 20 ms a draw).
    for (int chars : {400, 1000}) {
        auto d = CadDrawing::fromBytes(longTextDrawing(1, chars), QStringLiteral("long.dxf"), &err);
        if (!d) return 1;
        const Draws screenDraws = timedDraws(*d, QSize(1900, 1330), true);
        const Draws page = timedDraws(*d, QSize(3508, 2480), true);
        std::printf("text_%d_chars_stretched_1900x1330_first_draw: %.1f ms\n", chars, screenDraws.first);
        std::printf("text_%d_chars_stretched_1900x1330_redraw_worst: %.1f ms\n", chars, screenDraws.worstAfter);
        std::printf("text_%d_chars_stretched_a4_300dpi_first_draw: %.1f ms\n", chars, page.first);
        std::printf("text_%d_chars_stretched_a4_300dpi_redraw_worst: %.1f ms\n", chars, page.worstAfter);
        if (chars == 1000) {
            const Draws zoomed = timedDraws(*d, QSize(1900, 1330), false, 1000, QPointF(-1900 * 3, 0));
            std::printf("text_1000_chars_zoom_1000_first_draw: %.1f ms\n", zoomed.first);
            std::printf("text_1000_chars_zoom_1000_redraw_worst: %.1f ms\n", zoomed.worstAfter);
        }
    }
    {
        auto d = CadDrawing::fromBytes(longTextDrawing(20, 999), QStringLiteral("long20.dxf"), &err);
        if (!d) return 1;
        const Draws draws = timedDraws(*d, QSize(1900, 1330), true);
        std::printf("texts_20_of_999_chars_stretched_1900x1330_first_draw: %.1f ms\n", draws.first);
        std::printf("texts_20_of_999_chars_stretched_1900x1330_redraw_worst: %.1f ms\n", draws.worstAfter);
    }
    // 20,000 lines of 999 characters, in a process of their own so that their memory is theirs.
    {
        big = Run();
        const QString path = dir.filePath(QStringLiteral("long20000.dxf"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(longTextDrawing(20000, 999)) < 0) return 1;
        f.close();
        std::fflush(stdout);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--many-long-texts"), path});
        child.waitForFinished(-1);
        if (child.exitCode() != 0) std::printf("texts_20000_of_999_chars_failed: %d\n", child.exitCode());
    }

    return 0;
}
