// Opening and drawing a large DXF drawing: parcel maps of 200,000 and 1,000,000 entities (lines,
// parcel polylines, arcs, circles, lot-number texts, block inserts) made here, then opened and
// drawn into a 1600 x 1000 image as the viewer does, beside a plain scan of the same file; then
// repaints of stretched drawings with text.
//   bench_cad [entities] [--png file]
#include "platform/cad_drawing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <QFontMetrics>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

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

// The baseline of reading: the file read from disk and walked line by line, each group's
// code and value found, nothing made of them.
double plainScan(const QString& path, size_t* pairs) {
    QElapsedTimer t;
    t.start();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray bytes = f.readAll();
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

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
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

    if (!png.isEmpty()) {
        QPainter p(&img);
        img.fill(Qt::black);
        drawing->draw(p, target);
        p.end();
        img.save(png);
    }
    return 0;
}
