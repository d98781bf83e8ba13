// A bounded fuzz run over the DXF and HPGL readers: mutated copies of rich drawings (fixed seed)
// must each open or give an error text, and draw without a crash.
#include "platform/cad_drawing.h"
#include "platform/cad_dxf_reader.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// Builds one DXF text that covers many entity kinds, with blocks, layers and a header, for the
// fuzz run to mutate. The unmutated copy must open (see fixturesOpen).
QByteArray richDxf() {
    QByteArray s;
    // Each group is two lines: the code, then the value. For example, g(0, "LINE") appends
    // "0\nLINE\n".
    auto g = [&](int code, const QByteArray& v) { s += QByteArray::number(code) + "\n" + v + "\n"; };
    g(0, "SECTION"); g(2, "HEADER"); g(9, "$ACADVER"); g(1, "AC1015"); g(9, "$DWGCODEPAGE"); g(3, "ANSI_949"); g(0, "ENDSEC");
    g(0, "SECTION"); g(2, "TABLES"); g(0, "TABLE"); g(2, "LAYER");
    // Layer B gets a negative colour number, which DXF reads as a layer that is switched off.
    g(0, "LAYER"); g(2, "A"); g(70, "0"); g(62, "1"); g(0, "LAYER"); g(2, "B"); g(70, "0"); g(62, "-3");
    g(0, "ENDTAB"); g(0, "ENDSEC");
    g(0, "SECTION"); g(2, "BLOCKS");
    g(0, "BLOCK"); g(2, "BLK"); g(70, "0"); g(10, "1"); g(20, "1"); g(30, "0");
    g(0, "LINE"); g(8, "0"); g(62, "0"); g(10, "0"); g(20, "0"); g(11, "3"); g(21, "4");
    // BLK inserts itself, so block expansion meets a block that refers to its own name.
    g(0, "INSERT"); g(8, "0"); g(2, "BLK"); g(10, "2"); g(20, "2");
    g(0, "ARC"); g(8, "A"); g(10, "1"); g(20, "1"); g(40, "2"); g(50, "10"); g(51, "200");
    g(0, "ENDBLK");
    // The anonymous block *D1 is the one that the DIMENSION in the entities section names.
    g(0, "BLOCK"); g(2, "*D1"); g(70, "1"); g(10, "0"); g(20, "0");
    g(0, "LINE"); g(8, "0"); g(10, "0"); g(20, "-5"); g(11, "50"); g(21, "-5");
    g(0, "ENDBLK");
    g(0, "ENDSEC");
    g(0, "SECTION"); g(2, "ENTITIES");
    g(0, "LINE"); g(8, "A"); g(10, "0"); g(20, "0"); g(30, "0"); g(11, "100"); g(21, "50"); g(31, "0");
    g(0, "LWPOLYLINE"); g(8, "B"); g(90, "3"); g(70, "1"); g(10, "0"); g(20, "0"); g(42, "0.5"); g(10, "10"); g(20, "0"); g(10, "10"); g(20, "10");
    g(0, "POLYLINE"); g(8, "A"); g(66, "1"); g(70, "0"); g(10, "0"); g(20, "0"); g(30, "0");
    g(0, "VERTEX"); g(8, "A"); g(10, "5"); g(20, "5"); g(42, "-1");
    g(0, "VERTEX"); g(8, "A"); g(10, "15"); g(20, "5");
    g(0, "SEQEND");
    // An extrusion of (0,0,-1) in groups 210/220/230 places the circle in a mirrored object
    // coordinate system.
    g(0, "CIRCLE"); g(8, "A"); g(10, "50"); g(20, "25"); g(40, "7"); g(210, "0"); g(220, "0"); g(230, "-1");
    g(0, "ELLIPSE"); g(8, "A"); g(10, "60"); g(20, "30"); g(11, "10"); g(21, "0"); g(40, "0.5"); g(41, "0"); g(42, "3.14");
    // A degree-3 spline with 8 knots and 4 control points; 8 = 4 + 3 + 1.
    g(0, "SPLINE"); g(8, "A"); g(70, "8"); g(71, "3"); g(72, "8"); g(73, "4"); g(74, "0");
    for (const char* k : {"0", "0", "0", "0", "1", "1", "1", "1"}) g(40, k);
    // This gives the control points (0,0), (10,10), (20,0) and (30,10), since i % 2 * 10
    // alternates 0 and 10.
    for (int i = 0; i < 4; ++i) { g(10, QByteArray::number(i * 10)); g(20, QByteArray::number(i % 2 * 10)); }
    g(0, "TEXT"); g(8, "A"); g(10, "5"); g(20, "40"); g(40, "2.5"); g(50, "30"); g(72, "1"); g(11, "5"); g(21, "40");
    g(1, QByteArray("\xc1\xf6\xb9\xf8 %%d12"));
    g(0, "MTEXT"); g(8, "B"); g(10, "20"); g(20, "40"); g(40, "2"); g(71, "5"); g(3, "{\\fArial;first}\\P"); g(1, "second\\S1/2;");
    g(0, "SOLID"); g(8, "A"); g(10, "70"); g(20, "0"); g(11, "80"); g(21, "0"); g(12, "70"); g(22, "10");
    g(0, "3DFACE"); g(8, "A"); g(10, "0"); g(20, "0"); g(30, "0"); g(11, "1"); g(21, "0"); g(31, "0"); g(12, "1"); g(22, "1"); g(32, "0");
    g(0, "POINT"); g(8, "A"); g(10, "90"); g(20, "45");
    // An insert scaled 2 by -1 and turned 45 degrees, repeated in 2 columns by 2 rows spaced 5
    // apart.
    g(0, "INSERT"); g(8, "A"); g(2, "BLK"); g(10, "30"); g(20, "10"); g(41, "2"); g(42, "-1"); g(50, "45"); g(70, "2"); g(71, "2"); g(44, "5"); g(45, "5");
    g(0, "ATTRIB"); g(8, "A"); g(10, "30"); g(20, "10"); g(40, "1"); g(1, "VALUE"); g(2, "TAG");
    g(0, "SEQEND");
    g(0, "DIMENSION"); g(8, "A"); g(2, "*D1"); g(70, "32");
    g(0, "LEADER"); g(8, "A"); g(76, "2"); g(10, "0"); g(20, "0"); g(10, "5"); g(20, "5");
    // A solid hatch of one edge path (line, arc, elliptic arc, spline) and one polyline path.
    g(0, "HATCH"); g(8, "A"); g(10, "0"); g(20, "0"); g(30, "0"); g(2, "SOLID"); g(70, "1"); g(71, "0"); g(91, "2");
    // The first path has boundary flag 1 and four edges. Each edge starts with its type in group
    // 72: 1 line, 2 circular arc, 3 elliptic arc, 4 spline.
    g(92, "1"); g(93, "4");
    g(72, "1"); g(10, "0"); g(20, "0"); g(11, "10"); g(21, "0");
    g(72, "2"); g(10, "10"); g(20, "5"); g(40, "5"); g(50, "270"); g(51, "90"); g(73, "1");
    g(72, "3"); g(10, "5"); g(20, "10"); g(11, "5"); g(21, "0"); g(40, "0.5"); g(50, "0"); g(51, "180"); g(73, "0");
    g(72, "4"); g(94, "3"); g(73, "0"); g(74, "0"); g(95, "8"); g(96, "4");
    for (const char* k : {"0", "0", "0", "0", "1", "1", "1", "1"}) g(40, k);
    g(10, "0"); g(20, "10"); g(10, "-2"); g(20, "7"); g(10, "-2"); g(20, "3"); g(10, "0"); g(20, "0");
    g(97, "0");
    // Path flag 2 marks a polyline path. Here 72=1 says the vertices carry bulges, 73=1 closes it,
    // and 93 gives three vertices.
    g(92, "2"); g(72, "1"); g(73, "1"); g(93, "3"); g(10, "2"); g(20, "2"); g(42, "0.5"); g(10, "4"); g(20, "2"); g(10, "3"); g(20, "4"); g(97, "0");
    // One seed point, at (3,3).
    g(75, "0"); g(76, "1"); g(98, "1"); g(10, "3"); g(20, "3");
    g(0, "IMAGE"); g(8, "A"); g(10, "0"); g(20, "0"); g(11, "0.1"); g(21, "0"); g(12, "0"); g(22, "0.1"); g(13, "640"); g(23, "480");
    // A table of two rows and two columns, with its sizes given in groups 141 and 142.
    g(0, "ACAD_TABLE"); g(8, "A"); g(2, "*T1"); g(10, "0"); g(20, "100"); g(11, "1"); g(21, "0"); g(91, "2"); g(92, "2");
    g(141, "8"); g(141, "8"); g(142, "30"); g(142, "30");
    g(0, "MTEXT"); g(8, "A"); g(10, "0"); g(20, "60"); g(40, "2"); g(41, "15"); g(71, "1"); g(1, QByteArray("\xc1\xf6\xb9\xf8 \xb0\xe6\xb0\xe8 \xc3\xf8\xb7\xae \xb0\xe1\xb0\xfa"));
    // Old-style polylines with widths, a polyface mesh with hidden edges, a polygon mesh.
    g(0, "POLYLINE"); g(8, "A"); g(66, "1"); g(70, "1"); g(40, "0.5"); g(41, "1.5");
    // Closed (70=1), with default widths of 0.5 to 1.5. This vertex overrides its start width with
    // 2 and bulges by 0.4.
    g(0, "VERTEX"); g(8, "A"); g(10, "0"); g(20, "70"); g(42, "0.4"); g(40, "2");
    g(0, "VERTEX"); g(8, "A"); g(10, "20"); g(20, "70");
    g(0, "VERTEX"); g(8, "A"); g(10, "20"); g(20, "90"); g(41, "0");
    g(0, "SEQEND");
    // Flag 64 marks a polyface mesh of 4 vertices (71) and 2 faces (72).
    g(0, "POLYLINE"); g(8, "A"); g(66, "1"); g(70, "64"); g(71, "4"); g(72, "2");
    // The nested loops give the vertices (0,0), (0,10), (10,0) and (10,10). Flag 192 is 128 + 64,
    // a position vertex of a polyface mesh.
    for (const char* xy : {"0", "10"}) for (const char* y : {"0", "10"}) { g(0, "VERTEX"); g(8, "A"); g(10, xy); g(20, y); g(30, "3"); g(70, "192"); }
    // A face record (flag 128 alone) with its corner indexes. The negative -4 marks the edge from
    // that corner as hidden.
    g(0, "VERTEX"); g(8, "A"); g(70, "128"); g(71, "1"); g(72, "2"); g(73, "-4"); g(74, "3");
    // This face names vertex 9 of a mesh that has four vertices.
    g(0, "VERTEX"); g(8, "A"); g(70, "128"); g(71, "9"); g(72, "-2");
    g(0, "SEQEND");
    // Flag 16 marks a polygon mesh of 2 by 2 vertices, each with vertex flag 64.
    g(0, "POLYLINE"); g(8, "A"); g(66, "1"); g(70, "16"); g(71, "2"); g(72, "2");
    for (const char* v : {"0", "1", "2", "3"}) { g(0, "VERTEX"); g(8, "A"); g(10, v); g(20, v); g(70, "64"); }
    g(0, "SEQEND");
    // Text aligned and fitted between two points, an attribute definition, multi-line text with
    // columns in an embedded object, a dimension without its block.
    g(0, "TEXT"); g(8, "A"); g(10, "0"); g(20, "50"); g(40, "2"); g(72, "3"); g(11, "30"); g(21, "55"); g(1, "LOT");
    g(0, "TEXT"); g(8, "A"); g(10, "0"); g(20, "60"); g(40, "2"); g(72, "5"); g(11, "30"); g(21, "60"); g(1, "LOT 2");
    g(0, "ATTDEF"); g(8, "A"); g(10, "0"); g(20, "65"); g(40, "1"); g(1, "V"); g(2, "TAG"); g(70, "0");
    g(0, "MTEXT"); g(8, "A"); g(10, "0"); g(20, "80"); g(40, "1"); g(41, "10"); g(71, "1"); g(1, "ONE\\NTWO words here\\NTHREE");
    g(101, "Embedded Object"); g(70, "1"); g(10, "1"); g(20, "0"); g(11, "0"); g(21, "80"); g(40, "10"); g(41, "5");
    g(71, "2"); g(72, "3"); g(44, "10"); g(45, "2"); g(73, "0"); g(74, "0"); g(46, "3"); g(46, "4"); g(46, "0");
    g(0, "DIMENSION"); g(8, "A"); g(2, "*D9"); g(70, "1"); g(10, "0"); g(20, "5"); g(11, "5"); g(21, "6"); g(13, "0"); g(23, "0"); g(14, "10"); g(24, "0");
    g(0, "REGION"); g(8, "A"); g(1, "data");
    g(0, "ENDSEC");
    g(0, "EOF");
    return s;
}

// An HPGL/2 plot wrapped in PJL job lines and ending in PCL escapes. It uses label terminators,
// relative and absolute arcs, encoded polylines and pen changes.
QByteArray richHpgl() {
    // Adjacent literals split an escape from a following hex digit. "\x03" "DT*" keeps D out of
    // the \x escape, and "\x1b" "E" does the same for E.
    return QByteArray("\x1b%-12345X@PJL JOB NAME=\"map\"\r\n@PJL ENTER LANGUAGE=HPGL2\r\n"
                      "BP;IN;PS40000,30000;IP0,0,4000,4000;SC0,100,0,100;SP1;PU0,0;PD100,0,100,100,0,100,0,0;"
                      "SP2;PU50,50;CI10;PA;PU20,20;PD;AA50,50,90;PR;PD5,5,-5,5;AR-5,-5,-180;"
                      "SP3;SI0.3,0.4;DI0,1;PU60,60;LBLOT 12-3\x03" "DT*;LBSECOND*SP4;PE<=\x7f\xc0\xbf\xcf;"
                      "SC;PU100,100;PD2000,2000;SP0;PG;\x1b%0A\x1b" "E\x1b*b4WXXXX\x1b%-12345X");
}

// Takes the seed by value, so each case edits a fresh copy of the original, not the previous
// case's result.
QByteArray mutate(QByteArray s, QRandomGenerator& rng) {
    // The first eight tokens are numeric extremes (zero, negative, overflow, nan, inf, 32-bit
    // bounds); case 4 draws only from these.
    static const QByteArray tokens[] = {"0", "-1", "1e308", "nan", "inf", "2147483647", "-2147483648", "99999999999",
                                        "\n", "\n0\n", "LINE", "INSERT", "BLK", ";", ",", "\x1b", "\x03", "PE", "1e-320", "SECTION"};
    // bounded(8) yields 0..7, so there are 1 to 8 edits.
    const int edits = 1 + int(rng.bounded(8));
    // Stops once the copy is empty, since there is no position left to pick.
    for (int k = 0; k < edits && !s.isEmpty(); ++k) {
        const int at = int(rng.bounded(s.size()));
        switch (rng.bounded(6)) {
        case 0: s[at] = char(rng.bounded(256)); break;
        // QByteArray::remove clamps a length that runs past the end, so this may just truncate.
        case 1: s.remove(at, 1 + int(rng.bounded(40))); break;
        // Copies a slice of up to 200 bytes from anywhere in the current text to `at`. mid clamps
        // the slice at the end.
        case 2: { const int len = 1 + int(rng.bounded(200)); s.insert(at, s.mid(int(rng.bounded(s.size())), len)); break; }
        case 3: s.insert(at, tokens[rng.bounded(int(std::size(tokens)))]); break;
        case 4: {                                   // a number line replaced
            const int nl = s.indexOf('\n', at);
            if (nl < 0 || nl + 1 >= s.size()) break;
            const int end = s.indexOf('\n', nl + 1);
            // Replaces the whole line after the next newline. For example, with s = "0\nLINE\n8\n"
            // and at = 0: nl = 1 and end = 6, so the 4 bytes "LINE" become the token. With no
            // later newline, the line runs to the end.
            s.replace(nl + 1, (end < 0 ? s.size() : end) - nl - 1, tokens[rng.bounded(8)]);
            break;
        }
        default: s = s.left(at); break;             // cut short
        }
    }
    return s;
}

} // namespace

class TestCadFuzz : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fixturesOpen();
    void mutatedDrawingsNeverCrash_data();
    void mutatedDrawingsNeverCrash();
};

// The unmutated fixtures must open. The DXF must give more than 20 items with exactly one kind
// counted as skipped, and the plot must give at least three layers.
void TestCadFuzz::fixturesOpen() {
    QString err;
    auto dxf = CadDrawing::fromBytes(richDxf(), "rich.dxf", &err);
    QVERIFY2(dxf, qPrintable(err));
    QVERIFY(dxf->itemCount() > 20);
    QCOMPARE(dxf->model().skipped.size(), size_t(1));
    auto plt = CadDrawing::fromBytes(richHpgl(), "rich.plt", &err);
    QVERIFY2(plt, qPrintable(err));
    QVERIFY(plt->layerCount() >= 3);
}

void TestCadFuzz::mutatedDrawingsNeverCrash_data() {
    QTest::addColumn<QByteArray>("seed");
    QTest::addColumn<QString>("name");
    QTest::newRow("dxf") << richDxf() << "f.dxf";
    QByteArray cr = richDxf();
    // Turns every LF into CR, so the CR-only line ends are fuzzed too. Case 4 of mutate then only
    // finds newlines that came from inserted tokens.
    cr.replace('\n', '\r');
    QTest::newRow("dxf with CR line ends") << cr << "f.dxf";
    QTest::newRow("hpgl") << richHpgl() << "f.plt";
}

void TestCadFuzz::mutatedDrawingsNeverCrash() {
    QFETCH(QByteArray, seed);
    QFETCH(QString, name);
    // A fixed seed per row makes every run produce the same inputs. The generator advances across
    // cases, so each case differs.
    QRandomGenerator rng(20240611u);
    QImage img(64, 48, QImage::Format_RGB32);
    QElapsedTimer timer;
    timer.start();
    int opened = 0, refused = 0;
    // A fixed number of cases, cut short on a slow machine so the suite stays quick
    // (VZ_FUZZ_MS and VZ_FUZZ_CASES widen the run by hand, under valgrind for example).
    const int budgetMs = qEnvironmentVariableIsSet("VZ_FUZZ_MS") ? qEnvironmentVariableIntValue("VZ_FUZZ_MS") : 4000;
    const int cases = qEnvironmentVariableIsSet("VZ_FUZZ_CASES") ? qEnvironmentVariableIntValue("VZ_FUZZ_CASES") : 20000;
    // The loop ends at whichever comes first: the case count or the time budget.
    for (int i = 0; i < cases && timer.elapsed() < budgetMs; ++i) {
        const QByteArray input = mutate(seed, rng);
        QString err;
        auto d = CadDrawing::fromBytes(input, name, &err);
        if (name.endsWith(QLatin1String(".dxf"))) {
            // Read in parts, the same drawing or the same message as in one pass.
            cad::Model one, parts;
            QString e1, e2;
            // The same input is read in one part and in three. Both must agree on success,
            // message, batch count, kinds drawn and skipped, and cutShort.
            const bool ok = cad::readDxf(input, one, &e1, {}, 1);
            QCOMPARE(cad::readDxf(input, parts, &e2, {}, 3), ok);
            QCOMPARE(e2, e1);
            QCOMPARE(parts.batches.size(), one.batches.size());
            QCOMPARE(parts.drawn, one.drawn);
            QCOMPARE(parts.skipped, one.skipped);
            QCOMPARE(parts.cutShort, one.cutShort);
        }
        // A refusal is only acceptable with an error text.
        if (!d) {
            QVERIFY2(!err.isEmpty(), "refused without an error text");
            ++refused;
            continue;
        }
        ++opened;
        // Hides and then shows layer 0, so the visibility path runs before drawing with the layer
        // visible again.
        d->setLayerVisible(0, false);
        d->setLayerVisible(0, true);
        QPainter p(&img);
        d->draw(p, QRectF(0, 0, 64, 48));
        const auto e = d->extents();
        // Extents must stay finite even after tokens like nan, inf or 1e308 land in coordinates.
        QVERIFY(std::isfinite(e.width()) && std::isfinite(e.height()));
    }
    qInfo("%s: %d opened, %d refused", qPrintable(name), opened, refused);
    // At least one mutated input must open, or the drawing path would never have been exercised.
    QVERIFY(opened > 0);
}

QTEST_MAIN(TestCadFuzz)
#include "tst_cad_fuzz.moc"
