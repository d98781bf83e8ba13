// CadDrawing: DXF and HPGL reading, layers, colours, drawing into an image, hostile files.
#include "platform/cad_drawing.h"
#include "platform/cad_dxf_reader.h"
#include "platform/text_codec.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

// A DXF file written group by group.
struct Dxf {
    // The DXF text built so far: each group is two lines, its code and then its value, each ending
    // in a newline.
    QByteArray s;
    // Appends one group and returns the builder itself, so a whole entity can be written as one
    // chain of calls.
    Dxf& g(int code, const QByteArray& v) { s += QByteArray::number(code) + "\n" + v + "\n"; return *this; }
    // Writes 17 significant digits, enough for the reader to get back the very same double (0.1 is
    // written as 0.10000000000000001), so extents can be compared exactly.
    Dxf& g(int code, double v) { return g(code, QByteArray::number(v, 'g', 17)); }
    Dxf& g(int code, int v) { return g(code, QByteArray::number(v)); }
    // Opens a section with groups 0 SECTION and 2 name; every section must later be closed with
    // endsec().
    Dxf& section(const char* name) { return g(0, "SECTION").g(2, name); }
    Dxf& endsec() { return g(0, "ENDSEC"); }
    // One LAYER table entry with flags 0 and colour group 62; layerOffInFileStartsHidden passes a
    // negative colour here and expects that layer to start hidden.
    Dxf& layer(const char* name, int color) { return g(0, "LAYER").g(2, name).g(70, 0).g(62, color); }
    // A colour of 256 is DXF's "by layer": the group 62 is left out then, so the line takes its
    // layer's colour.
    Dxf& line(const char* layer, double x1, double y1, double x2, double y2, int color = 256) {
        g(0, "LINE").g(8, layer);
        if (color != 256) g(62, color);
        // Both ends are written with z 0, so drawings built from lines alone stay flat
        // (threeDimensionalDrawingDetected relies on this).
        return g(10, x1).g(20, y1).g(30, 0.0).g(11, x2).g(21, y2).g(31, 0.0);
    }
    // Adds the closing EOF pair without changing s, so textAfterTheEndIgnored can append more
    // bytes after it.
    QByteArray done() { return s + "0\nEOF\n"; }
};

// The name is passed on because its extension takes part in choosing the reader (see the DWG "by
// extension" row and the HP-GL "no extension" row); err is filled only when asked for.
std::unique_ptr<CadDrawing> load(const QByteArray& bytes, const QString& name = QStringLiteral("t.dxf"), QString* err = nullptr) {
    QString e;
    auto d = CadDrawing::fromBytes(bytes, name, &e);
    if (err) *err = e;
    return d;
}

// The image starts gray so a test can tell pixels draw() leaves alone
// (drawingBoxShowsOnlyThatPart) from the background it paints; the drawing is fitted into the
// whole image rectangle.
QImage render(const CadDrawing& d, QSize size = QSize(200, 100)) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::gray);
    QPainter p(&img);
    d.draw(p, QRectF(QPointF(0, 0), QSizeF(size)));
    return img;
}

// Counts the pixels of one colour, comparing only the low 24 bits so the alpha byte of
// Format_RGB32 plays no part.
int countColor(const QImage& img, QRgb c) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        // The comparison yields 0 or 1, so adding it counts the matches.
        for (int x = 0; x < img.width(); ++x) n += (row[x] & 0xFFFFFF) == (c & 0xFFFFFF);
    }
    return n;
}

// The four sides of a 100 x 50 rectangle: ROAD (colour 1, red) along the bottom and left, RIVER
// (colour 5, blue) along the top and right; in the 200 x 100 image of render() that is 2 pixels
// per unit.
QByteArray twoLayerDxf() {
    Dxf d;
    d.section("TABLES").g(0, "TABLE").g(2, "LAYER").layer("ROAD", 1).layer("RIVER", 5).g(0, "ENDTAB").endsec();
    d.section("ENTITIES");
    d.line("ROAD", 0, 0, 100, 0).line("ROAD", 0, 0, 0, 50);
    d.line("RIVER", 100, 50, 0, 50).line("RIVER", 100, 50, 100, 0);
    d.endsec();
    return d.done();
}

} // namespace

// One test per private slot; each slot ending in _data supplies the rows for the slot of the same
// name without it.
class TestCadDrawing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hidingLayerClearsItsPixels();
    void hpglOneInchLineGivesOneInchExtent_data();
    void hpglOneInchLineGivesOneInchExtent();
    void hpglPensBecomeLayers();
    void dwgRefusedWithAdviceToSaveAsDxf_data();
    void dwgRefusedWithAdviceToSaveAsDxf();
    void koreanTextOfCodePage949Decoded();
    void defaultColourFollowsBlackWhiteAndLayerColours();
    void layerOffInFileStartsHidden();
    void nestedInsertsPlacedAndCyclesStopped();
    void bulgeArcsAndMirroredCirclesInExtents();
    void dimensionDrawnThroughItsBlock();
    void splineSampledThroughItsControlPoints();
    void drawingBoxShowsOnlyThatPart();
    void threeDimensionalDrawingDetected();
    void emptyDrawingOpensAsEmptyView_data();
    void emptyDrawingOpensAsEmptyView();
    void hostileDxfGivesErrorOrDrawing_data();
    void hostileDxfGivesErrorOrDrawing();
    void hostileHpglGivesErrorOrDrawing_data();
    void hostileHpglGivesErrorOrDrawing();
    void textCodesStripped_data();
    void textCodesStripped();
    void missingFileGivesErrorText();
    void turnedTextDrawnInAnyBox_data();
    void turnedTextDrawnInAnyBox();
    void numbersReadExactlyAsWritten_data();
    void numbersReadExactlyAsWritten();
    void textAfterTheEndIgnored_data();
    void textAfterTheEndIgnored();
    void hatchBoundariesDrawnAndSolidFilled_data();
    void hatchBoundariesDrawnAndSolidFilled();
    void picturesAndTablesDrawnAsFrames();
    void kindsNotDrawnCountedByName();
    void multiLineTextWrappedAtItsBoxWidth();
    void lineFarOutsideTheImageClippedInsideIt();
};

void TestCadDrawing::hidingLayerClearsItsPixels() {
    auto d = load(twoLayerDxf());
    QVERIFY(d);
    // Layers come out in the order of the LAYER table, so index 0 is ROAD and index 1 is RIVER.
    QCOMPARE(d->layerCount(), 2);
    QCOMPARE(d->layerName(0), QStringLiteral("ROAD"));
    QCOMPARE(d->layerName(1), QStringLiteral("RIVER"));
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    QImage img = render(*d);
    const int redBefore = countColor(img, red), blueBefore = countColor(img, blue);
    // Loose thresholds: the red sides are 100 and 50 units long, about 300 pixels at 2 pixels per
    // unit.
    QVERIFY(redBefore > 100);
    QVERIFY(blueBefore > 100);
    d->setLayerVisible(0, false);
    img = render(*d);
    // Hiding ROAD removes every red pixel and leaves the blue count exactly as it was, so a hidden
    // layer does not affect the drawing of the others.
    QCOMPARE(countColor(img, red), 0);
    QCOMPARE(countColor(img, blue), blueBefore);
    d->setLayerVisible(0, true);
    // Showing the layer again must give back exactly the first count: drawing is the same each
    // time.
    QCOMPARE(countColor(render(*d), red), redBefore);
}

void TestCadDrawing::hpglOneInchLineGivesOneInchExtent_data() {
    QTest::addColumn<QByteArray>("plot");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QByteArray("IN;SP1;PU0,0;PD1016,0;") << "a.plt";
    // The same plot wrapped in a PJL job and PCL escapes, with a .prn name: the reader has to find
    // the HP-GL inside and skip the rest.
    QTest::newRow("pjl and pcl wrapper")
        << QByteArray("\x1b%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE=PCL\r\n\x1b" "E\x1b*b3WABC\x1b%1BIN;SP1;PU0,0;PD1016,0;\x1b%0A\x1b" "E\x1b%-12345X")
        << "a.prn";
    // After PR the coordinates are steps: two steps of 508 add up to 1016.
    QTest::newRow("relative") << QByteArray("IN;SP1;PU0,0;PR;PD508,0,508,0;") << "a.hgl";
    // IP puts the scaling points at 0 and 1016, SC maps user 0..1 onto them, so PD1,0 ends 1016
    // plotter units away.
    QTest::newRow("user scale") << QByteArray("IN;IP0,0,1016,1016;SC0,1,0,1;SP1;PU0,0;PD1,0;") << "a.plt";
    // 1016 and 0 in base 64: 2032 = 47*64 + 48 -> '?'+48, 191+31; 0 -> 191.
    QTest::newRow("polyline encoded") << QByteArray("IN;SP1;PU0,0;PE") + QByteArray("\x6f\xde\xbf;") << "a.plt";
    // Leading blanks, PA instead of PU and a file name without an extension: the reader is chosen
    // from the content.
    QTest::newRow("no extension, found by content") << QByteArray("  IN;SP1;PA0,0;PD1016,0;") << "plotfile";
}

void TestCadDrawing::hpglOneInchLineGivesOneInchExtent() {
    QFETCH(QByteArray, plot);
    QFETCH(QString, name);
    QString err;
    auto d = load(plot, name, &err);
    QVERIFY2(d, qPrintable(err));
    const auto e = d->extents();
    // The height is zero because the line is flat, yet the drawing still loads and draws.
    QCOMPARE(e.width(), 25.4);
    QCOMPARE(e.height(), 0.0);
    QCOMPARE(d->unitsName(), QStringLiteral("mm"));
    QCOMPARE(d->layerCount(), 1);
    // The one layer is named after the pen that drew.
    QCOMPARE(d->layerName(0), QStringLiteral("PEN 1"));
    // A flat drawing still draws: the line crosses the middle of the image.
    const QImage img = render(*d);
    QVERIFY(countColor(img, qRgb(0, 0, 0)) >= 150);
}

void TestCadDrawing::hpglPensBecomeLayers() {
    // Pen 2 draws two sides of a square of 400, pen 1 a circle of radius 200 and the label AB-12
    // ended by the ETX byte; after SP0 no pen is held, so the long PD draws nothing.
    const QByteArray plot = "IN;SP2;PU0,0;PD400,0,400,400;SP1;PU0,0;CI200;PU400,400;LBAB-12\x03;SP0;PD9999,9999;";
    QString err;
    auto d = load(plot, "a.plt", &err);
    QVERIFY2(d, qPrintable(err));
    QCOMPARE(d->layerCount(), 2);
    // Layers are ordered by pen number, so PEN 1 comes first although pen 2 drew first.
    QCOMPARE(d->layerName(0), QStringLiteral("PEN 1"));
    QCOMPARE(d->layerName(1), QStringLiteral("PEN 2"));
    // The circle of radius 200 units (5 mm) around the origin; pen 0 draws nothing.
    const auto e = d->extents();
    QCOMPARE(e.left, -5.0);
    QCOMPARE(e.bottom, -5.0);
    // 400 units are 10 mm; a right edge below 200 shows the PD9999 with pen 0 added nothing to the
    // extents.
    QVERIFY(e.right < 200);
    bool label = false;
    for (const auto& b : d->model().batches)
        for (const auto& t : b.texts) label |= t.text == QLatin1String("AB-12");
    QVERIFY(label);
    // Pen 2 is red.
    const QImage img = render(*d, QSize(300, 300));
    QVERIFY(countColor(img, qRgb(255, 0, 0)) > 50);
}

void TestCadDrawing::dwgRefusedWithAdviceToSaveAsDxf_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    // A .DWG name is refused whatever its content, upper-case extension included.
    QTest::newRow("by extension") << QByteArray("anything") << "map.DWG";
    // Bytes that begin like a DWG file are refused even under a .dxf name; the explicit length
    // keeps the zero bytes.
    QTest::newRow("by content") << QByteArray("AC1015\0\0\0\x01\x02\xff", 12) << "map.dxf";
}

void TestCadDrawing::dwgRefusedWithAdviceToSaveAsDxf() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QString err;
    QVERIFY(!load(bytes, name, &err));
    // The error text must name both formats, so the user is told to save the drawing as DXF.
    QVERIFY2(err.contains(QLatin1String("DWG")) && err.contains(QLatin1String("DXF")), qPrintable(err));
}

void TestCadDrawing::koreanTextOfCodePage949Decoded() {
    // 똠 lies outside the basic Korean set: only the extended code page decodes it.
    const QString korean = QStringLiteral("지적도 똠방각하 12-3");
    const QByteArray bytes949 = TextCodec::encodeWindows949(korean);
    // The encoded bytes are not valid UTF-8, so the reader can only get the text right through the
    // code page named in the header.
    QVERIFY(!TextCodec::isValidUtf8(bytes949));
    Dxf d;
    // The header names the code page (group 3 of $DWGCODEPAGE); the reader decodes the layer name
    // and texts with it.
    d.section("HEADER").g(9, "$ACADVER").g(1, "AC1015").g(9, "$DWGCODEPAGE").g(3, "ANSI_949").endsec();
    // The layer name is also in code page 949, and the test expects it decoded in layerName(0).
    d.section("TABLES").g(0, "TABLE").g(2, "LAYER").layer(TextCodec::encodeWindows949(QStringLiteral("지번")).constData(), 3).g(0, "ENDTAB").endsec();
    d.section("ENTITIES");
    d.g(0, "TEXT").g(8, TextCodec::encodeWindows949(QStringLiteral("지번"))).g(10, 1.0).g(20, 2.0).g(30, 0.0).g(40, 2.5).g(1, bytes949);
    // An MTEXT with a font group, a paragraph break \P and two \U+ escapes; the test expects two
    // texts, the encoded first line and the escapes decoded as the second line.
    d.g(0, "MTEXT").g(8, "0").g(10, 1.0).g(20, 10.0).g(40, 2.5).g(71, 1).g(1, "{\\fGulim|b0;" + TextCodec::encodeWindows949(QStringLiteral("첫줄")) + "\\P\\U+B458\\U+C9F8}");
    d.endsec();
    QString err;
    auto drawing = load(d.done(), "k.dxf", &err);
    QVERIFY2(drawing, qPrintable(err));
    QCOMPARE(drawing->layerName(0), QStringLiteral("지번"));
    QStringList texts;
    for (const auto& b : drawing->model().batches)
        for (const auto& t : b.texts) texts << t.text;
    // The joined list of texts is printed when the check fails.
    QVERIFY2(texts.contains(korean), qPrintable(texts.join('|')));
    QVERIFY2(texts.contains(QStringLiteral("첫줄")) && texts.contains(QStringLiteral("둘째")), qPrintable(texts.join('|')));
}

void TestCadDrawing::defaultColourFollowsBlackWhiteAndLayerColours() {
    Dxf d;
    // Colour 7 follows the default colour; layer B has colour 3, green.
    d.section("TABLES").g(0, "TABLE").g(2, "LAYER").layer("A", 7).layer("B", 3).g(0, "ENDTAB").endsec();
    // The first A line takes colour 7 from its layer, the second has it set directly; both must
    // follow the default colour.
    d.section("ENTITIES").line("A", 0, 0, 100, 0).line("A", 0, 50, 100, 50, 7).line("B", 0, 0, 0, 50).endsec();
    auto drawing = load(d.done());
    QVERIFY(drawing);
    // With a black default the background is painted white, and with a white default black: the
    // background is always the opposite of the default colour.
    drawing->setDefaultColor(Qt::black);
    QImage img = render(*drawing);
    QVERIFY(countColor(img, qRgb(255, 255, 255)) > 1000);      // background
    QVERIFY(countColor(img, qRgb(0, 0, 0)) >= 300);            // both colour-7 lines
    QVERIFY(countColor(img, qRgb(0, 255, 0)) >= 50);           // layer B green
    drawing->setDefaultColor(Qt::white);
    img = render(*drawing);
    QVERIFY(countColor(img, qRgb(0, 0, 0)) > 1000);            // background now black
    QVERIFY(countColor(img, qRgb(255, 255, 255)) >= 300);
    QVERIFY(countColor(img, qRgb(0, 255, 0)) >= 50);
}

void TestCadDrawing::layerOffInFileStartsHidden() {
    Dxf d;
    // OFF has a negative colour and FROZEN has flag 1 in group 70; either way the layer must start
    // hidden.
    d.section("TABLES").g(0, "TABLE").g(2, "LAYER").layer("ON", 1).layer("OFF", -5).g(0, "LAYER").g(2, "FROZEN").g(70, 1).g(62, 2).g(0, "ENDTAB").endsec();
    d.section("ENTITIES").line("ON", 0, 0, 10, 0).line("OFF", 0, 0, 0, 10).line("FROZEN", 0, 0, 10, 10).endsec();
    auto drawing = load(d.done());
    QVERIFY(drawing);
    QCOMPARE(drawing->layerCount(), 3);
    QVERIFY(drawing->layerVisible(0));
    QVERIFY(!drawing->layerVisible(1));
    QVERIFY(!drawing->layerVisible(2));
    const QImage img = render(*drawing);
    // OFF's colour 5 (blue) would show if it were drawn; no blue pixel shows it is not, while the
    // visible red layer is.
    QCOMPARE(countColor(img, qRgb(0, 0, 255)), 0);
    QVERIFY(countColor(img, qRgb(255, 0, 0)) > 50);
}

void TestCadDrawing::nestedInsertsPlacedAndCyclesStopped() {
    Dxf d;
    // Expected traces: OUTER puts INNER's line (1,0)-(2,0), relative to its base (1,0), scaled by
    // 10 and turned 90 degrees at (100,0), giving (100,0)-(100,10); GRID puts six unit lines at x
    // 0, 20, 40 and y 0, 20, so the extents run 0..100 by 0..20.
    d.section("BLOCKS");
    // INNER: a unit line along x, in red by block from the insert; it also inserts OUTER (a cycle).
    d.g(0, "BLOCK").g(2, "INNER").g(70, 0).g(10, 1.0).g(20, 0.0).g(30, 0.0);
    // Colour 0 is "by block": the line takes the colour of the insert that places it.
    d.g(0, "LINE").g(8, "0").g(62, 0).g(10, 1.0).g(20, 0.0).g(11, 2.0).g(21, 0.0);
    d.g(0, "INSERT").g(8, "0").g(2, "OUTER").g(10, 0.0).g(20, 0.0);
    d.g(0, "ENDBLK");
    // OUTER: INNER scaled by 10 and turned a quarter turn, at (100, 0).
    d.g(0, "BLOCK").g(2, "OUTER").g(70, 0).g(10, 0.0).g(20, 0.0).g(30, 0.0);
    d.g(0, "INSERT").g(8, "0").g(62, 1).g(2, "INNER").g(10, 100.0).g(20, 0.0).g(41, 10.0).g(42, 10.0).g(50, 90.0);
    d.g(0, "INSERT").g(8, "0").g(2, "OUTER").g(10, 5.0).g(20, 5.0);      // inserts itself
    d.g(0, "ENDBLK");
    d.endsec();
    d.section("ENTITIES");
    // PARCEL: OUTER inserts INNER once (the red line), while INNER's insert of OUTER and OUTER's
    // insert of itself are cycles and are cut off.
    d.g(0, "INSERT").g(8, "PARCEL").g(2, "OUTER").g(10, 0.0).g(20, 0.0);
    // An array of 3 x 2 copies of INNER, 20 apart.
    d.g(0, "INSERT").g(8, "GRID").g(2, "INNER").g(10, 0.0).g(20, 0.0).g(70, 3).g(71, 2).g(44, 20.0).g(45, 20.0);
    d.endsec();
    QString err;
    auto drawing = load(d.done(), "b.dxf", &err);
    QVERIFY2(drawing, qPrintable(err));
    // The turned line runs from (100, 0) to (100, 10).
    const auto e = drawing->extents();
    QCOMPARE(e.left, 0.0);
    QCOMPARE(e.right, 100.0);
    QCOMPARE(e.bottom, 0.0);
    QCOMPARE(e.top, 20.0);
    size_t lines = 0, red = 0;
    for (const auto& b : drawing->model().batches) {
        // Lines are stored as pairs of points, so half the points is the count of lines.
        lines += b.lines.size() / 2;
        // A colour marked isDefault follows the default colour and is not counted as red.
        if (!b.color.isDefault && b.color.rgb == qRgb(255, 0, 0)) red += b.lines.size() / 2;
    }
    // One line from PARCEL and six from GRID: the INNER copies of GRID insert OUTER again, but its
    // INNER would close a cycle, so those add no line.
    QCOMPARE(lines, size_t(1 + 6));
    // Only the PARCEL path passes through an insert coloured red; GRID's insert has no colour.
    QCOMPARE(red, size_t(1));    // colour by block takes the insert's red
    // Layer "0" inside a block takes the layer of the insert.
    QStringList names;
    for (int i = 0; i < drawing->layerCount(); ++i) names << drawing->layerName(i);
    QVERIFY(names.contains("PARCEL") && names.contains("GRID"));
    for (const auto& b : drawing->model().batches)
        QVERIFY(drawing->layerName(b.layer) != QLatin1String("0"));
}

void TestCadDrawing::bulgeArcsAndMirroredCirclesInExtents() {
    Dxf d;
    d.section("ENTITIES");
    // Half circle below the chord (0,0)-(10,0): bulge 1 turns counter-clockwise.
    d.g(0, "LWPOLYLINE").g(8, "0").g(90, 2).g(70, 0).g(10, 0.0).g(20, 0.0).g(42, 1.0).g(10, 10.0).g(20, 0.0);
    // A circle in a mirrored coordinate system: x runs the other way.
    d.g(0, "CIRCLE").g(8, "0").g(10, 30.0).g(20, 0.0).g(30, 0.0).g(40, 2.0).g(210, 0.0).g(220, 0.0).g(230, -1.0);
    d.endsec();
    auto drawing = load(d.done());
    QVERIFY(drawing);
    const auto e = drawing->extents();
    // Arcs are computed, so the bounds are compared within 1e-9 and not exactly.
    QVERIFY(std::abs(e.bottom - -5.0) < 1e-9);
    QVERIFY(std::abs(e.top - 2.0) < 1e-9);
    QVERIFY(std::abs(e.left - -32.0) < 1e-9);
    QVERIFY(std::abs(e.right - 10.0) < 1e-9);
}

void TestCadDrawing::dimensionDrawnThroughItsBlock() {
    Dxf d;
    // An anonymous block (flag 1) holding a line from x 10 to 60 and the dimension's text.
    d.section("BLOCKS").g(0, "BLOCK").g(2, "*D1").g(70, 1).g(10, 0.0).g(20, 0.0);
    d.line("0", 10, 10, 60, 10).g(0, "TEXT").g(8, "0").g(10, 30.0).g(20, 12.0).g(40, 2.0).g(1, "50.00");
    d.g(0, "ENDBLK").endsec();
    d.section("ENTITIES").g(0, "DIMENSION").g(8, "DIM").g(2, "*D1").g(10, 60.0).g(20, 10.0).g(70, 32).g(13, 10.0).g(23, 0.0).g(14, 60.0).g(24, 0.0).endsec();
    auto drawing = load(d.done());
    QVERIFY(drawing);
    QCOMPARE(drawing->extents().left, 10.0);
    QCOMPARE(drawing->extents().right, 60.0);
    // The block's contents are on layer 0 and are drawn on the layer of the DIMENSION, DIM.
    QCOMPARE(drawing->layerName(drawing->model().batches.front().layer), QStringLiteral("DIM"));
}

void TestCadDrawing::splineSampledThroughItsControlPoints() {
    Dxf d;
    // Flag 8 is planar, 71 the degree 2; with the clamped knots 0,0,0,1,1,1 the three control
    // points make one quadratic curve.
    d.section("ENTITIES").g(0, "SPLINE").g(8, "0").g(70, 8).g(71, 2);
    for (double k : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0}) d.g(40, k);
    d.g(10, 0.0).g(20, 0.0).g(10, 5.0).g(20, 10.0).g(10, 10.0).g(20, 0.0);
    d.endsec();
    auto drawing = load(d.done());
    QVERIFY(drawing);
    const auto e = drawing->extents();
    QCOMPARE(e.left, 0.0);
    QCOMPARE(e.right, 10.0);
    // At the middle, y = 0.25*0 + 0.5*10 + 0.25*0 = 5.
    QVERIFY(std::abs(e.top - 5.0) < 1e-6);     // a quadratic peaks halfway to its middle control point
}

void TestCadDrawing::drawingBoxShowsOnlyThatPart() {
    Dxf d;
    // A SOLID's third and fourth corners go in crossed order; with (0,50) then (100,50) it fills
    // the whole 100 x 50 rectangle in red.
    d.section("ENTITIES").g(0, "SOLID").g(8, "0").g(62, 1).g(10, 0.0).g(20, 0.0).g(11, 100.0).g(21, 0.0).g(12, 0.0).g(22, 50.0).g(13, 100.0).g(23, 50.0).endsec();
    auto drawing = load(d.done());
    QVERIFY(drawing);
    auto e = drawing->extents();
    // Only the left edge moves, to x 50; the rest of the box stays the drawing's extents.
    CadDrawing::Extents half = e;
    half.left = e.left + e.width() / 2;
    drawing->setDrawingBox(half);
    QImage img = render(*drawing);
    // Left half untouched (the gray of the image), right half red.
    QCOMPARE(QColor(img.pixel(30, 50)), QColor(Qt::gray));
    QCOMPARE(QColor(img.pixel(170, 50)), QColor(Qt::red));
    // After the reset the whole drawing shows again, so the left half is red too.
    drawing->resetDrawingBox();
    img = render(*drawing);
    QCOMPARE(QColor(img.pixel(30, 50)), QColor(Qt::red));
}

void TestCadDrawing::threeDimensionalDrawingDetected() {
    Dxf flat;
    flat.section("ENTITIES").line("0", 0, 0, 10, 10).endsec();
    auto d2 = load(flat.done());
    QVERIFY(d2 && !d2->is3d());
    Dxf solid;
    // Two corners of the 3DFACE sit at z 5, which makes the drawing three-dimensional with z from
    // 0 to 5.
    solid.section("ENTITIES").g(0, "3DFACE").g(8, "0").g(10, 0.0).g(20, 0.0).g(30, 0.0).g(11, 10.0).g(21, 0.0).g(31, 5.0)
        .g(12, 10.0).g(22, 10.0).g(32, 5.0).g(13, 0.0).g(23, 10.0).g(33, 0.0).endsec();
    auto d3 = load(solid.done());
    QVERIFY(d3 && d3->is3d());
    QCOMPARE(d3->extents().z1, 0.0);
    QCOMPARE(d3->extents().z2, 5.0);
}

void TestCadDrawing::emptyDrawingOpensAsEmptyView_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    // Every row must open as a drawing with nothing in it, not as an error.
    QTest::newRow("dxf without entities") << QByteArray("0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n") << "e.dxf";
    QTest::newRow("empty dxf file") << QByteArray() << "e.dxf";
    QTest::newRow("plot without drawing") << QByteArray("IN;SP1;PU100,100;") << "e.plt";
    // NaN and infinite coordinates are dropped, so a line made only of them leaves the drawing
    // empty.
    QTest::newRow("only nan coordinates") << QByteArray("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\nnan\n20\ninf\n11\n1e999\n21\n-1e999\n0\nENDSEC\n0\nEOF\n") << "e.dxf";
}

void TestCadDrawing::emptyDrawingOpensAsEmptyView() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QString err;
    auto d = load(bytes, name, &err);
    QVERIFY2(d, qPrintable(err));
    QVERIFY(d->isEmpty());
    QCOMPARE(d->extents().width(), 0.0);
    const QImage img = render(*d);
    // No black pixel: nothing is drawn in the default colour.
    QCOMPARE(countColor(img, qRgb(0, 0, 0)), 0);
}

void TestCadDrawing::hostileDxfGivesErrorOrDrawing_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("opens");
    // Puts the entities, and blocks when given, into a minimal DXF file; the BLOCKS section comes
    // first, so inserts find their blocks.
    auto wrap = [](const QByteArray& ents, const QByteArray& blocks = {}) -> QByteArray {
        QByteArray s;
        if (!blocks.isEmpty()) s += "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n";
        return s + "0\nSECTION\n2\nENTITIES\n" + ents + "0\nENDSEC\n0\nEOF\n";
    };
    // The "opens" column tells whether the file must load (true) or be refused with an error text
    // (false).
    QTest::newRow("vertex count far beyond the vertices") << wrap("0\nLWPOLYLINE\n8\n0\n90\n2147483647\n10\n0\n20\n0\n10\n5\n20\n5\n") << true;
    QTest::newRow("negative vertex count") << wrap("0\nLWPOLYLINE\n8\n0\n90\n-7\n10\n0\n20\n0\n10\n5\n20\n5\n") << true;
    QTest::newRow("bulge before the first vertex") << wrap("0\nLWPOLYLINE\n8\n0\n90\n1\n42\n1\n42\n1\n10\n0\n20\n0\n") << true;
    QTest::newRow("spline counts of a billion") << wrap("0\nSPLINE\n8\n0\n71\n3\n72\n1000000000\n73\n1000000000\n74\n1000000000\n40\n0\n10\n1\n20\n1\n41\n2\n") << true;
    QTest::newRow("leader count without vertices") << wrap("0\nLEADER\n8\n0\n76\n999999999\n") << true;
    QTest::newRow("line longer than the parser's buffer") << wrap("0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n1\n" + QByteArray(5000, 'x') + "\n0\nLINE\n8\n0\n11\n3\n21\n3\n") << true;
    QTest::newRow("broken numbers") << wrap("0\nLINE\n8\n0\n10\n1.2.3\n20\n--4\n11\nabc\n21\n1e400\n0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\nnan\n") << true;
    QTest::newRow("huge radius and scale") << wrap("0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n1e300\n0\nINSERT\n2\nB\n41\n1e300\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n") << true;
    QTest::newRow("vertex without polyline and stray end") << wrap("0\nVERTEX\n10\n1\n20\n1\n0\nSEQEND\n0\nENDBLK\n0\nLINE\n11\n1\n21\n1\n") << true;
    QTest::newRow("insert of a missing block") << wrap("0\nINSERT\n2\nNOWHERE\n10\n0\n20\n0\n0\nLINE\n11\n1\n21\n1\n") << true;
    // 32767 by 32767 copies, over a billion, must be refused.
    QTest::newRow("array of a billion copies")
        << wrap("0\nINSERT\n2\nB\n70\n32767\n71\n32767\n44\n1\n45\n1\n", "0\nBLOCK\n2\nB\n0\nENDBLK\n") << false;
    // Ten levels of ten inserts each: ten billion copies of one line.
    QByteArray blocks;
    for (int level = 0; level < 10; ++level) {
        blocks += "0\nBLOCK\n2\nL" + QByteArray::number(level) + "\n";
        if (level == 0) blocks += "0\nLINE\n8\n0\n11\n1\n21\n1\n";
        else for (int k = 0; k < 10; ++k) blocks += "0\nINSERT\n2\nL" + QByteArray::number(level - 1) + "\n10\n" + QByteArray::number(k) + "\n";
        blocks += "0\nENDBLK\n";
    }
    QTest::newRow("exponential nesting") << wrap("0\nINSERT\n2\nL9\n", blocks) << false;
    QByteArray chain;
    // Each block draws a line and inserts the next; C200 does not exist. The chain must be cut at
    // the nesting limit and the drawing still open.
    for (int level = 0; level < 200; ++level)
        chain += "0\nBLOCK\n2\nC" + QByteArray::number(level) + "\n0\nLINE\n8\n0\n11\n1\n21\n1\n0\nINSERT\n2\nC" + QByteArray::number(level + 1) + "\n0\nENDBLK\n";
    QTest::newRow("nesting deeper than the limit") << wrap("0\nINSERT\n2\nC0\n", chain) << true;
    // A group code line that is not a number, and binary DXF, are refused.
    QTest::newRow("group code that is no number") << QByteArray("0\nSECTION\nabc\nENTITIES\n") << false;
    QTest::newRow("binary dxf") << QByteArray("AutoCAD Binary DXF\r\n\x1a\0", 22) << false;
    // chopped(5) takes "\nEOF\n" off the end, leaving a final group code without its value; the
    // file must still open.
    QTest::newRow("odd number of lines") << QByteArray(wrap("0\nLINE\n8\n0\n11\n1\n21\n1\n")).chopped(5) << true;
}

void TestCadDrawing::hostileDxfGivesErrorOrDrawing() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, opens);
    QString err;
    auto d = load(bytes, "h.dxf", &err);
    QCOMPARE(bool(d), opens);
    // A drawing that opens is also rendered, so drawing must hold up too; a refusal must come with
    // error text.
    if (d) render(*d);
    else QVERIFY(!err.isEmpty());
}

void TestCadDrawing::hostileHpglGivesErrorOrDrawing_data() {
    QTest::addColumn<QByteArray>("bytes");
    // For HP-GL either outcome is accepted, but one of the two must come: a drawing or an error
    // text.
    QTest::newRow("huge numbers") << QByteArray("IN;SP1;PD1e308,1e308,-99999999999999999999999,5;CI1e300;");
    QTest::newRow("tiny chord and big sweep") << QByteArray("IN;SP1;PU0,0;PD;AA100,100,99999999,0.00001;AR5,5,-720;");
    QTest::newRow("unterminated label") << QByteArray("IN;SP1;LB") + QByteArray(100000, 'A');
    QTest::newRow("binary data count beyond the end") << QByteArray("\x1b*b999999999WIN;SP1;PD10,10;");
    QTest::newRow("encoded polyline garbage") << QByteArray("IN;SP1;PE:\xff\xfe>\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\xbf=7\x3f\x3f;PE");
    // Scaling points with zero span would divide by zero if taken as they stand.
    QTest::newRow("scale with zero span") << QByteArray("IN;SC0,0,0,0;SC5,5,5,5,1;SC0,0,0,0,2;SP1;PD10,10;");
    QTest::newRow("escape at the end") << QByteArray("IN;SP1;PD10,10;\x1b");
}

void TestCadDrawing::hostileHpglGivesErrorOrDrawing() {
    QFETCH(QByteArray, bytes);
    QString err;
    auto d = load(bytes, "h.plt", &err);
    QVERIFY2(d || !err.isEmpty(), "neither a drawing nor an error text");
    if (d) render(*d);
}

void TestCadDrawing::textCodesStripped_data() {
    QTest::addColumn<QString>("raw");
    QTest::addColumn<bool>("multi");
    QTest::addColumn<QString>("shown");
    // %%d, %%p and %%c become the degree, plus-minus and diameter signs and %%% a percent sign, in
    // single-line text.
    QTest::newRow("degree and plus-minus") << "45%%d %%p0.5 %%c10 100%%%" << false << QString::fromUtf8("45° ±0.5 ⌀10 100%");
    QTest::newRow("underline toggles") << "%%uA%%u" << false << "A";
    // In multi-line text the font group's braces and code go, \P becomes a line break and the
    // height code \H is dropped.
    QTest::newRow("paragraphs and fonts") << "{\\fArial|b1;Lot}\\P\\H2.5x;12-3" << true << "Lot\n12-3";
    // The stacked fraction \S1/2; is flattened to 1/2, right after the 1 before it.
    QTest::newRow("stacked fraction") << "1\\S1/2;" << true << "11/2";
    // \{ and \} give literal braces and \~ a space.
    QTest::newRow("escaped braces") << "\\{a\\}\\~b" << true << "{a} b";
    QTest::newRow("degree in multi-line text") << "90%%d\\P" << true << QString::fromUtf8("90°\n");
}

void TestCadDrawing::textCodesStripped() {
    QFETCH(QString, raw);
    QFETCH(bool, multi);
    QFETCH(QString, shown);
    QCOMPARE(cad::plainDxfText(raw, multi), shown);
}

void TestCadDrawing::missingFileGivesErrorText() {
    QTemporaryDir dir;
    QString err;
    QVERIFY(!CadDrawing::open(dir.filePath("none.dxf"), &err));
    // The error text names the file that could not be opened.
    QVERIFY(err.contains("none.dxf"));
}

namespace {

// A drawing of one text line of 174 Korean characters, 2.7 high, turned by `angle` degrees.
QByteArray turnedText(double angle) {
    QString text;
    const QString word = QStringLiteral("지적도면경계점표시");
    while (text.size() < 174) text += word;
    text.truncate(174);
    Dxf d;
    // From AC1021 on, DXF text is UTF-8, so the text is written with toUtf8 and no code page.
    d.section("HEADER").g(9, "$ACADVER").g(1, "AC1021").endsec();
    d.section("ENTITIES");
    d.g(0, "TEXT").g(8, "0").g(10, 100.0).g(20, 200.0).g(30, 0.0).g(40, 2.7).g(50, angle).g(1, text.toUtf8());
    d.endsec();
    return d.done();
}

// A square of 100 with a square island of 20 in its middle, as a hatch of two polyline paths.
QByteArray hatchedSquare(bool solid, bool island) {
    Dxf d;
    d.section("ENTITIES");
    // Colour 1 (red) and a normal along +z, so the hatch lies in the plane as written.
    d.g(0, "HATCH").g(8, "0").g(62, 1).g(10, 0.0).g(20, 0.0).g(30, 0.0).g(210, 0.0).g(220, 0.0).g(230, 1.0);
    // The pattern name and group 70 choose solid fill or the ANSI31 lines; group 91 is the number
    // of boundary paths.
    d.g(2, solid ? "SOLID" : "ANSI31").g(70, solid ? 1 : 0).g(71, 0).g(91, island ? 2 : 1);
    auto square = [&](double lo, double hi) {
        // Flags 2|1 make a polyline boundary marked external; 72 says no bulges, 73 closed, 93
        // four vertices, and 97 after the vertices no source objects.
        d.g(92, 2 | 1).g(72, 0).g(73, 1).g(93, 4);
        d.g(10, lo).g(20, lo).g(10, hi).g(20, lo).g(10, hi).g(20, hi).g(10, lo).g(20, hi);
        d.g(97, 0);
    };
    square(0, 100);
    if (island) square(40, 60);
    d.g(75, 0).g(76, 1);
    // For a pattern hatch: its angle and scale and one pattern line at 45 degrees.
    if (!solid) d.g(52, 0.0).g(41, 1.0).g(77, 0).g(78, 1).g(53, 45.0).g(43, 0.0).g(44, 0.0).g(45, -2.0).g(46, 2.0).g(79, 0);
    // One seed point, at the middle of the square.
    d.g(98, 1).g(10, 50.0).g(20, 50.0);
    d.endsec();
    return d.done();
}

} // namespace

void TestCadDrawing::turnedTextDrawnInAnyBox_data() {
    QTest::addColumn<double>("angle");
    QTest::addColumn<QSize>("box");
    // Wide, tall and very thin boxes, and a 3 x 3 box too small to show anything.
    const QList<QSize> boxes = {{864, 300}, {1900, 400}, {760, 400}, {1200, 120}, {300, 864}, {1900, 1330}, {4000, 40}, {40, 4000}, {3, 3}};
    for (double angle : {90.0, 0.0, 33.0, 270.0})
        for (const QSize& b : boxes)
            QTest::addRow("%g degrees in %dx%d", angle, b.width(), b.height()) << angle << b;
}

void TestCadDrawing::turnedTextDrawnInAnyBox() {
    // The drawing is stretched to the box on each axis on its own, so a turned text in a box of
    // another shape is squeezed along its line: it must be drawn, never crash the font engine.
    QFETCH(double, angle);
    QFETCH(QSize, box);
    QString err;
    auto d = load(turnedText(angle), "t.dxf", &err);
    QVERIFY2(d, qPrintable(err));
    const QImage img = render(*d, box);
    // In boxes narrower than 10 pixels only drawing without a crash is checked.
    if (box.width() >= 10) QVERIFY(countColor(img, qRgb(0, 0, 0)) > 0);
}

// Coordinates as drawing programs write them, each read to the double a full decimal parse
// gives (the short forms are read directly, the others the long way), and group codes with blanks.
void TestCadDrawing::numbersReadExactlyAsWritten_data() {
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("plain") << QByteArray("10") << QByteArray("201234.567") << 201234.567;
    QTest::newRow("negative fraction") << QByteArray("10") << QByteArray("-0.125") << -0.125;
    QTest::newRow("point last") << QByteArray("10") << QByteArray("12.") << 12.0;
    QTest::newRow("point first") << QByteArray("10") << QByteArray("-.5") << -0.5;
    QTest::newRow("blanks and carriage return") << QByteArray("10") << QByteArray("  7.25 \r") << 7.25;
    QTest::newRow("fifteen digits") << QByteArray("10") << QByteArray("123456789.012345") << 123456789.012345;
    QTest::newRow("sixteen digits") << QByteArray("10") << QByteArray("1234567890.123457") << 1234567890.123457;
    // More digits than a double holds: the result must be the same rounding as the compiler's
    // parse of the literal.
    QTest::newRow("twenty-two digits") << QByteArray("10") << QByteArray("0.1234567890123456789012") << 0.1234567890123456789012;
    QTest::newRow("past 2^64 in digits") << QByteArray("10") << QByteArray("123456789012.34567890123") << 123456789012.34567890123;
    QTest::newRow("exponent") << QByteArray("10") << QByteArray("1.5E3") << 1500.0;
    QTest::newRow("plus sign") << QByteArray("10") << QByteArray("+42.5") << 42.5;
    // A decimal comma is read as a decimal point.
    QTest::newRow("decimal comma") << QByteArray("10") << QByteArray("3,75") << 3.75;
    // The group code may carry blanks before or after it.
    QTest::newRow("code right-aligned") << QByteArray(" 10") << QByteArray("8.5") << 8.5;
    QTest::newRow("code with blanks after") << QByteArray("10  ") << QByteArray("9.5") << 9.5;
}

void TestCadDrawing::numbersReadExactlyAsWritten() {
    QFETCH(QByteArray, code);
    QFETCH(QByteArray, text);
    QFETCH(double, expected);
    // The same text is written as x of both ends, so left and right must both equal it.
    const QByteArray bytes = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n" + code + "\n" + text + "\n20\n0\n11\n" + text +
                             "\n21\n1\n0\nENDSEC\n0\nEOF\n";
    QString err;
    auto drawing = load(bytes, "t.dxf", &err);
    QVERIFY2(drawing, qPrintable(err));
    const double left = drawing->extents().left, right = drawing->extents().right;
    // Compared with == and not QCOMPARE's fuzzy comparison of doubles, so the last bit counts; on
    // failure all three values print with 17 digits.
    QVERIFY2(left == expected && right == expected,
             qPrintable(QStringLiteral("%1 read as %2, %3").arg(QString::number(expected, 'g', 17), QString::number(left, 'g', 17),
                                                                QString::number(right, 'g', 17))));
}

void TestCadDrawing::textAfterTheEndIgnored_data() {
    QTest::addColumn<QByteArray>("tail");
    QTest::newRow("notes") << QByteArray("Saved by the survey office\nmap 12\n");
    QTest::newRow("binary junk") << QByteArray("\x00\xff\x1a\x00junk", 8);
    // A whole second drawing after EOF: its two layers must not be added.
    QTest::newRow("a second drawing") << twoLayerDxf();
}

void TestCadDrawing::textAfterTheEndIgnored() {
    QFETCH(QByteArray, tail);
    Dxf d;
    // One red line on layer 0, 100 by 50.
    d.section("ENTITIES").line("0", 0, 0, 100, 50, 1).endsec();
    QString err;
    auto drawing = load(d.done() + tail, "t.dxf", &err);
    QVERIFY2(drawing, qPrintable(err));
    QCOMPARE(drawing->extents().right, 100.0);
    QCOMPARE(drawing->layerCount(), 1);
    QVERIFY(countColor(render(*drawing), qRgb(255, 0, 0)) > 100);
}

void TestCadDrawing::hatchBoundariesDrawnAndSolidFilled_data() {
    QTest::addColumn<bool>("solid");
    QTest::addColumn<bool>("island");
    QTest::newRow("solid") << true << false;
    QTest::newRow("pattern") << false << false;
    QTest::newRow("solid with an island") << true << true;
}

void TestCadDrawing::hatchBoundariesDrawnAndSolidFilled() {
    QFETCH(bool, solid);
    QFETCH(bool, island);
    QString err;
    auto d = load(hatchedSquare(solid, island), "h.dxf", &err);
    QVERIFY2(d, qPrintable(err));
    QVERIFY(!d->isEmpty());
    QCOMPARE(d->extents().width(), 100.0);
    QVERIFY(d->model().skipped.empty());
    // 201 pixels for 100 units give 2 pixels per unit, with pixel 0 and 200 on the square's edges
    // and y running downward.
    const QImage img = render(*d, QSize(201, 201));      // 2 pixels per unit
    const QRgb red = qRgb(255, 0, 0);
    QCOMPARE(QColor(img.pixel(0, 100)), QColor(red));      // the left edge
    QCOMPARE(QColor(img.pixel(100, 200)), QColor(red));    // the bottom edge
    // Pixel (40,40) is the point (20,80): inside the square and outside the island.
    QCOMPARE(QColor(img.pixel(40, 40)), QColor(solid ? red : qRgb(255, 255, 255)));     // the white background
    // The centre (50,50) lies in the island, so it is filled only by a solid hatch without one.
    QCOMPARE(QColor(img.pixel(100, 100)), QColor(solid && !island ? red : qRgb(255, 255, 255)));
}

void TestCadDrawing::picturesAndTablesDrawnAsFrames() {
    Dxf d;
    d.section("ENTITIES");
    // A picture of 50 x 20 pixels of 2 units from (0, 0).
    d.g(0, "IMAGE").g(8, "0").g(62, 1).g(10, 0.0).g(20, 0.0).g(30, 0.0).g(11, 2.0).g(21, 0.0).g(31, 0.0)
        .g(12, 0.0).g(22, 2.0).g(32, 0.0).g(13, 50.0).g(23, 20.0).g(340, "2A");
    // A table of two rows of 10 and three columns of 20, its top-left corner at (0, 100).
    d.g(0, "ACAD_TABLE").g(8, "0").g(62, 3).g(2, "*T1").g(10, 0.0).g(20, 100.0).g(30, 0.0).g(11, 1.0).g(21, 0.0).g(31, 0.0)
        .g(91, 2).g(92, 3).g(141, 10.0).g(141, 10.0).g(142, 20.0).g(142, 20.0).g(142, 20.0);
    d.endsec();
    QString err;
    auto drawing = load(d.done(), "f.dxf", &err);
    QVERIFY2(drawing, qPrintable(err));
    QVERIFY(drawing->model().skipped.empty());
    const auto e = drawing->extents();
    QCOMPARE(e.left, 0.0);
    QCOMPARE(e.right, 100.0);
    QCOMPARE(e.bottom, 0.0);
    QCOMPARE(e.top, 100.0);
    const QImage img = render(*drawing, QSize(201, 201));
    // At 2 pixels per unit: (100,180) is the point (50,10) inside the picture, (100,120) its top
    // edge y 40, (80,10) the column line x 40, (20,20) the row line y 90, and (130,10) the point x
    // 65 past the table.
    QCOMPARE(QColor(img.pixel(100, 180)), QColor(Qt::white));          // inside the picture: only its frame
    QCOMPARE(QColor(img.pixel(100, 120)), QColor(Qt::red));            // its top edge
    QCOMPARE(QColor(img.pixel(80, 10)), QColor(Qt::green));            // the table's middle column line
    QCOMPARE(QColor(img.pixel(20, 20)), QColor(Qt::green));            // the line between its rows
    QCOMPARE(QColor(img.pixel(130, 10)), QColor(Qt::white));           // right of the table
}

void TestCadDrawing::kindsNotDrawnCountedByName() {
    Dxf d;
    d.section("ENTITIES").line("0", 0, 0, 10, 10);
    // Two REGIONs and one 3DSOLID are not drawn; VIEWPORT is not listed in skipped at all.
    d.g(0, "REGION").g(8, "0").g(1, "ABC").g(0, "3DSOLID").g(8, "0").g(0, "REGION").g(8, "0");
    d.g(0, "VIEWPORT").g(8, "0").g(10, 5.0).g(20, 5.0);
    d.endsec();
    auto drawing = load(d.done());
    QVERIFY(drawing);
    const std::vector<std::pair<QString, int>> expected = {{"REGION", 2}, {"3DSOLID", 1}};
    // Kinds are counted by name in the order they first appear.
    QCOMPARE(drawing->model().skipped, expected);
    // A drawing of plain lines has nothing skipped.
    QVERIFY(load(twoLayerDxf())->model().skipped.empty());
}

void TestCadDrawing::multiLineTextWrappedAtItsBoxWidth() {
    const QString text = QStringLiteral("지적 경계 측량 결과도 번호 12-3 부속 도면 목록");
    auto lines = [&](double width) {
        Dxf d;
        d.section("HEADER").g(9, "$ACADVER").g(1, "AC1021").endsec();
        d.section("ENTITIES");
        // Group 41 is the box width used for wrapping; the version AC1021 makes the text UTF-8.
        d.g(0, "MTEXT").g(8, "0").g(10, 0.0).g(20, 0.0).g(40, 2.0).g(41, width).g(71, 1).g(1, text.toUtf8());
        d.endsec();
        auto drawing = load(d.done());
        QStringList out;
        if (drawing)
            for (const auto& b : drawing->model().batches)
                for (const auto& t : b.texts) out << t.text;
        return out;
    };
    // A width of 0 means no wrapping, and a box wide enough keeps the text on one line.
    QCOMPARE(lines(0), QStringList{text});                  // no box width: one line
    QCOMPARE(lines(1000), QStringList{text});
    const QStringList narrow = lines(20);
    QVERIFY2(narrow.size() >= 3, qPrintable(narrow.join('|')));
    // Wrapping only breaks at or drops spaces: with spaces taken out, the lines put back together
    // give the text.
    QCOMPARE(narrow.join(QString()).remove(' '), QString(text).remove(' '));     // nothing lost
    // cad::textAdvance is scaled by the text height 2.0, and every line must fit the width of 20.
    for (const QString& l : narrow) QVERIFY2(cad::textAdvance(l.trimmed()) * 2.0 <= 20.0 + 1e-9, qPrintable(l));
    // A word wider than the box is broken inside.
    const QStringList tiny = lines(3);
    QVERIFY(tiny.size() > narrow.size());
}

// A drawing of great extents fitted by its width puts a line's far end a billion pixels away:
// the line is clipped to the image and no pixel is written beyond it (the rows after the
// image's memory stay as they were).
void TestCadDrawing::lineFarOutsideTheImageClippedInsideIt() {
    // The first line starts at y -2147483648, so the extents are about 2.1e9 high and 100 wide;
    // the second line lies along the x axis.
    const QByteArray bytes = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nA\n10\n0\n20\n-2147483648\n11\n100\n21\n50\n"
                             "0\nLINE\n8\nA\n10\n0\n20\n0\n11\n100\n21\n0\n0\nENDSEC\n0\nEOF\n";
    auto d = load(bytes);
    QVERIFY(d);
    const auto e = d->extents();
    for (const QSize size : {QSize(64, 48), QSize(400, 300)}) {
        const int guardRows = 16;
        // The image's rows plus 16 guard rows, all filled with 0xAB; the QImage below draws
        // straight into this buffer.
        std::vector<uchar> memory(size_t(size.width()) * 4 * size_t(size.height() + guardRows), 0xAB);
        QImage img(memory.data(), size.width(), size.height(), size.width() * 4, QImage::Format_RGB32);
        // Only the image's own rows turn white, so the guard rows keep 0xAB unless something is
        // written past the image.
        img.fill(Qt::white);
        {
            QPainter p(&img);
            // The target is as tall as the drawing's shape asks, about 2.1e9 times the width over
            // 100 pixels; the painter ends with this block, before the checks.
            d->draw(p, QRectF(0, 0, size.width(), std::round(size.width() * e.height() / e.width())));
        }
        // Some pixel is no longer white, so the clipped line was drawn.
        QVERIFY(countColor(img, qRgb(255, 255, 255)) < size.width() * size.height());    // the line is there
        // The guard rows start right after the image's last row.
        const uchar* guard = memory.data() + size_t(size.width()) * 4 * size_t(size.height());
        QVERIFY2(std::all_of(guard, static_cast<const uchar*>(memory.data() + memory.size()), [](uchar b) { return b == 0xAB; }),
                 qPrintable(QStringLiteral("written past a %1 x %2 image").arg(size.width()).arg(size.height())));
    }
}

// QTEST_MAIN builds the application and runs every slot; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestCadDrawing)
#include "tst_cad_drawing.moc"
