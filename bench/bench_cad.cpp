// Opening and drawing a large DXF drawing: a parcel map of 200,000 entities (lines, parcel
// polylines, arcs, circles, lot-number texts, block inserts) made here, then opened and drawn
// into a 1600 x 1000 image as the viewer does.
//   bench_cad [entities] [--png file]
#include "platform/cad_drawing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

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

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int entities = 200000;
    QString png;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--png") && i + 1 < args.size()) png = args[++i];
        else if (args[i].toInt() > 0) entities = args[i].toInt();
    }

    const QByteArray bytes = makeDrawing(entities);
    QTemporaryDir dir;
    const QString path = dir.filePath("map.dxf");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(bytes);
    }
    std::printf("entities: %d\n", entities);
    std::printf("file_size: %.1f MB\n", bytes.size() / 1e6);

    QElapsedTimer t;
    t.start();
    QString err;
    auto drawing = CadDrawing::open(path, &err);
    const double openMs = ms(t);
    if (!drawing) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(err));
        return 1;
    }
    std::printf("open: %.1f ms\n", openMs);
    std::printf("drawn_items: %zu\n", drawing->itemCount());

    QImage img(1600, 1000, QImage::Format_RGB32);
    // The viewer's rectangle at 100 %: the drawing's aspect from the width.
    const auto e = drawing->extents();
    const QRectF target(0, 0, 1600, std::round(1600 * e.height() / e.width()));
    t.restart();
    {
        QPainter p(&img);
        img.fill(Qt::black);
        drawing->draw(p, target);
    }
    const double firstDraw = ms(t);
    std::printf("first_draw: %.1f ms\n", firstDraw);
    std::printf("open_and_first_draw: %.1f ms\n", openMs + firstDraw);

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

    if (!png.isEmpty()) {
        QPainter p(&img);
        img.fill(Qt::black);
        drawing->draw(p, target);
        p.end();
        img.save(png);
    }
    return 0;
}
