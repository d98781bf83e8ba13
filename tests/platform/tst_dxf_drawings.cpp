// DXF drawings written by other programs open whole: every entity of the file is drawn or named,
// per kind, and lands where the file puts it. Small fixtures of our own (tests/fixtures/dxf) show
// each case; the public test drawings of three open-source DXF libraries (tests/fixtures/dxf-corpus,
// each folder with its licence) are checked kind by kind against the file itself. A file read a
// piece at a time gives the very drawing it gives read at once.
#include "platform/cad_drawing.h"
#include "platform/cad_dxf_reader.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>
#include <map>

namespace {

using Counts = std::map<QString, int>;

QString fixture(const QString& name) { return QStringLiteral(VZ_FIXTURES "/dxf/") + name; }

// The DXF files under `folder` and its subfolders, in the order of their names.
QStringList dxfFilesUnder(const QString& folder) {
    QDirIterator it(folder, {"*.dxf", "*.DXF"}, QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext()) files << it.next();
    files.sort();
    return files;
}

// The count of `0` records per kind in the file's ENTITIES and BLOCKS sections: every entity the
// file holds, without the records that belong to another (VERTEX, SEQEND) or frame a block.
Counts kindsInFile(const QByteArray& bytes) {
    QByteArray text = bytes;
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    const QList<QByteArray> lines = text.split('\n');
    Counts counts;
    QByteArray section;
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        if (lines[i].trimmed() != "0") continue;
        const QByteArray kind = lines[i + 1].trimmed();
        if (kind == "SECTION") {
            section = i + 3 < lines.size() ? lines[i + 3].trimmed() : QByteArray();
            continue;
        }
        if (kind == "ENDSEC") { section.clear(); continue; }
        if (kind == "EOF") break;
        if (section != "ENTITIES" && section != "BLOCKS") continue;
        if (kind == "BLOCK" || kind == "ENDBLK" || kind == "VERTEX" || kind == "SEQEND") continue;
        ++counts[QString::fromLatin1(kind)];
    }
    return counts;
}

Counts toCounts(const std::vector<std::pair<QString, int>>& list) {
    Counts c;
    for (const auto& [kind, n] : list) c[kind] += n;
    return c;
}

QString describe(const Counts& c) {
    QStringList parts;
    for (const auto& [kind, n] : c) parts << kind + QLatin1Char('=') + QString::number(n);
    return parts.join(QLatin1Char(' '));
}

std::unique_ptr<CadDrawing> open(const QString& path, QString* error = nullptr) {
    QString e;
    auto d = CadDrawing::open(path, &e);
    if (error) *error = e;
    return d;
}

// The drawing at `pxPerUnit` pixels a drawing unit, black on white, with a margin of 10 pixels;
// `at` gives the pixel of a drawing point.
struct Picture {
    QImage img;
    double scale = 1, left = 0, top = 0;
    QPoint at(double x, double y) const {
        return QPoint(int(std::floor(10 + (x - left) * scale)), int(std::floor(10 + (top - y) * scale)));
    }
    bool ink(double x, double y) const { return ink(at(x, y), 0); }
    // Any dark pixel within `r` pixels of p.
    bool ink(const QPoint& p, int r) const {
        for (int yy = p.y() - r; yy <= p.y() + r; ++yy)
            for (int xx = p.x() - r; xx <= p.x() + r; ++xx)
                if (img.rect().contains(xx, yy) && qGray(img.pixel(xx, yy)) < 128) return true;
        return false;
    }
    bool inkIn(double x0, double y0, double x1, double y1) const {
        const QPoint a = at(x0, y1), b = at(x1, y0);
        for (int yy = a.y(); yy <= b.y(); ++yy)
            for (int xx = a.x(); xx <= b.x(); ++xx)
                if (img.rect().contains(xx, yy) && qGray(img.pixel(xx, yy)) < 128) return true;
        return false;
    }
};

Picture render(const CadDrawing& d, double pxPerUnit) {
    const auto e = d.extents();
    Picture p;
    p.scale = pxPerUnit;
    p.left = e.left;
    p.top = e.top;
    const int w = int(std::ceil(e.width() * pxPerUnit)), h = int(std::ceil(e.height() * pxPerUnit));
    p.img = QImage(w + 21, h + 21, QImage::Format_RGB32);
    p.img.fill(Qt::white);
    QPainter painter(&p.img);
    // The extents go to the centres of the target's edge pixels.
    d.draw(painter, QRectF(9.5, 9.5, w + 1, h + 1));
    return p;
}

const cad::Text* findText(const CadDrawing& d, const QString& text) {
    for (const auto& b : d.model().batches)
        for (const auto& t : b.texts)
            if (t.text.trimmed() == text) return &t;
    return nullptr;
}

QStringList texts(const CadDrawing& d) {
    QStringList out;
    for (const auto& b : d.model().batches)
        for (const auto& t : b.texts) out << t.text.trimmed();
    return out;
}

// Everything a drawing holds, as bytes: layers, batches in their order with every point, arc and
// text, extents, kinds drawn and skipped.
QByteArray contents(const cad::Model& m) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setFloatingPointPrecision(QDataStream::DoublePrecision);
    for (const cad::LayerInfo& l : m.layers) s << l.name << l.color.aci << l.color.rgb24 << l.visible;
    for (const cad::Batch& b : m.batches) {
        s << b.layer << b.color.isDefault << b.color.rgb << quint64(b.lines.size());
        for (const QPointF& p : b.lines) s << p;
        for (const cad::Arc& a : b.arcs) s << a.c << a.u << a.v << a.t0 << a.sweep << a.cos0 << a.sin0;
        for (const QPolygonF& f : b.fills) s << f;
        for (const QPointF& p : b.points) s << p;
        for (const cad::Text& t : b.texts) s << t.origin << t.xAxis << t.yAxis << t.halign << t.text << t.advance;
    }
    s << m.extents.left << m.extents.top << m.extents.right << m.extents.bottom << m.extents.z1 << m.extents.z2 << m.empty << m.is3d;
    for (const auto& [kind, n] : m.drawn) s << kind << n;
    for (const auto& [kind, n] : m.skipped) s << kind << n;
    s << m.cutShort;
    return out;
}

// A parcel map of `n` entities of every common kind on a few layers, with a block of its own:
// large enough that its lists outgrow the heap and its file many small pieces.
QByteArray parcelMap(int n) {
    QByteArray s = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n";
    for (const char* layer : {"ROAD\n62\n1", "LOT\n62\n7", "MARK\n62\n3"}) s += QByteArray("0\nLAYER\n2\n") + layer + "\n";
    s += "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nPIN\n10\n0\n20\n0\n"
         "0\nLINE\n8\n0\n10\n-1\n20\n0\n11\n1\n21\n0\n0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n0.5\n0\nENDBLK\n0\nENDSEC\n"
         "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < n; ++i) {
        const QByteArray x = QByteArray::number(1000 + (i * 37) % 900, 'f', 3), y = QByteArray::number(2000 + (i * 53) % 700 + i % 7 * 0.125, 'f', 3);
        switch (i % 6) {
        case 0: s += "0\nLINE\n8\nROAD\n10\n" + x + "\n20\n" + y + "\n11\n" + y + "\n21\n" + x + "\n"; break;
        case 1: s += "0\nLWPOLYLINE\n8\nLOT\n90\n4\n70\n1\n10\n" + x + "\n20\n" + y + "\n42\n0.25\n10\n" + y +
                     "\n20\n" + y + "\n10\n" + y + "\n20\n" + x + "\n10\n" + x + "\n20\n" + x + "\n"; break;
        case 2: s += "0\nCIRCLE\n8\nMARK\n62\n5\n10\n" + x + "\n20\n" + y + "\n40\n" + QByteArray::number(1 + i % 9) + "\n"; break;
        case 3: s += "0\nARC\n8\nROAD\n10\n" + x + "\n20\n" + y + "\n40\n4\n50\n" + QByteArray::number(i % 360) + "\n51\n90\n"; break;
        case 4: s += "0\nTEXT\n8\nLOT\n10\n" + x + "\n20\n" + y + "\n40\n2\n1\n" + QByteArray::number(i) + "-1\n"; break;
        default: s += "0\nINSERT\n8\nMARK\n2\nPIN\n10\n" + x + "\n20\n" + y + "\n41\n2\n42\n2\n50\n30\n"; break;
        }
    }
    return s + "0\nENDSEC\n0\nEOF\n";
}

// A large drawing (66,000 entities, over 5 MB) of every kind a part boundary must respect:
// bulged lightweight polylines, old-style polylines with their vertices, inserts followed by
// their attributes, texts, layers met first among the entities, inserts of blocks the file does
// not define, kinds not drawn, heights.
QByteArray manyKinds(int n) {
    QByteArray s = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\nANSI_949\n0\nENDSEC\n"
                   "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n";
    for (const char* layer : {"ROAD\n62\n1", "LOT\n62\n7", "MARK\n62\n3"}) s += QByteArray("0\nLAYER\n2\n") + layer + "\n";
    s += "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nPIN\n10\n0\n20\n0\n"
         "0\nLINE\n8\n0\n10\n-1\n20\n0\n11\n1\n21\n0\n0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n0.5\n0\nENDBLK\n"
         "0\nBLOCK\n2\nTAG\n10\n0\n20\n0\n0\nATTDEF\n8\n0\n10\n0\n20\n0\n40\n1\n1\n\n2\nNO\n0\nENDBLK\n0\nENDSEC\n"
         "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < n; ++i) {
        const QByteArray x = QByteArray::number(1000 + (i * 37) % 900, 'f', 3), y = QByteArray::number(2000 + (i * 53) % 700 + i % 7 * 0.125, 'f', 3);
        const QByteArray k = QByteArray::number(i);
        switch (i % 12) {
        case 0: s += "0\nLINE\n8\nROAD\n10\n" + x + "\n20\n" + y + "\n30\n" + QByteArray::number(i % 5) + "\n11\n" + y + "\n21\n" + x + "\n"; break;
        case 1: s += "0\nLWPOLYLINE\n8\nLOT\n90\n3\n70\n1\n10\n" + x + "\n20\n" + y + "\n42\n0.25\n10\n" + y + "\n20\n" + y +
                     "\n42\n-0.5\n10\n" + x + "\n20\n" + x + "\n"; break;
        case 2: s += "0\nPOLYLINE\n8\nLOT\n66\n1\n70\n" + QByteArray::number(i % 2) + "\n0\nVERTEX\n8\nLOT\n10\n" + x + "\n20\n" + y +
                     "\n42\n0.5\n0\nVERTEX\n8\nLOT\n10\n" + y + "\n20\n" + x + "\n0\nVERTEX\n8\nLOT\n10\n" + x + "\n20\n" + x +
                     "\n0\nSEQEND\n8\nLOT\n"; break;
        case 3: s += "0\nINSERT\n8\nMARK\n66\n1\n2\nTAG\n10\n" + x + "\n20\n" + y + "\n0\nATTRIB\n8\nMARK\n10\n" + x + "\n20\n" + y +
                     "\n40\n1.5\n1\nA-" + k + "\n2\nNO\n0\nATTRIB\n8\nMARK\n10\n" + y + "\n20\n" + x + "\n40\n1\n1\n\xb4\xeb" + k +
                     "\n2\nNO\n70\n" + QByteArray::number(i % 2) + "\n0\nSEQEND\n8\nMARK\n"; break;
        case 4: s += "0\nTEXT\n8\nLOT\n10\n" + x + "\n20\n" + y + "\n40\n2\n1\n" + k + "-1\n"; break;
        case 5: s += "0\nCIRCLE\n8\nMARK\n62\n5\n10\n" + x + "\n20\n" + y + "\n40\n" + QByteArray::number(1 + i % 9) + "\n"; break;
        case 6: s += "0\nARC\n8\nROAD\n10\n" + x + "\n20\n" + y + "\n40\n4\n50\n" + QByteArray::number(i % 360) + "\n51\n90\n"; break;
        case 7: s += "0\nPOINT\n8\nNEW" + QByteArray::number(i / 12 % 50) + "\n10\n" + x + "\n20\n" + y + "\n"; break;
        case 8: s += "0\nINSERT\n8\nMARK\n2\nGHOST" + QByteArray::number(i % 7) + "\n10\n" + x + "\n20\n" + y + "\n"; break;
        case 9: s += "0\nWIPEOUT" + QByteArray::number(i % 3) + "\n8\nLOT\n10\n" + x + "\n"; break;
        case 10: s += "0\nMTEXT\n8\nLOT\n10\n" + x + "\n20\n" + y + "\n40\n1\n1\n{\\fArial;" + k + "}\\P" + k + "\n"; break;
        default: s += "0\nINSERT\n8\nMARK\n2\nPIN\n10\n" + x + "\n20\n" + y + "\n41\n2\n42\n2\n50\n30\n"; break;
        }
    }
    return s + "0\nENDSEC\n0\nEOF\n";
}

QImage rendered(cad::Model m) {
    auto d = CadDrawing::fromModel(std::move(m));
    QImage img(800, 500, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    d->draw(p, QRectF(0, 0, 800, 500));
    return img;
}

bool near(double a, double b, double tol = 1e-6) { return std::abs(a - b) <= tol; }
bool nearPoint(const QPointF& a, const QPointF& b, double tol = 1e-6) { return near(a.x(), b.x(), tol) && near(a.y(), b.y(), tol); }

} // namespace

class TestDxfDrawings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fixturesDrawnWholeByKind_data();
    void fixturesDrawnWholeByKind();
    void oldStylePolylinesDrawnWithBulgesAndWidths_data();
    void oldStylePolylinesDrawnWithBulgesAndWidths();
    void polyfaceMeshDrawnByItsVisibleEdges();
    void namesMatchedWhateverTheirLetterCase();
    void alignedAndFittedTextRunBetweenTheirPoints();
    void dimensionWithoutItsBlockDrawnFromItsPoints();
    void multiLineTextReadByItsOwnGroups();
    void multiLineTextWrappedAtBlanksAndMeasured();
    void corpusDrawingsOpenWithEveryEntity_data();
    void corpusDrawingsOpenWithEveryEntity();
    void drawingsReadInPiecesEqualThemReadAtOnce_data();
    void drawingsReadInPiecesEqualThemReadAtOnce();
    void layerColouredAfterItsEntitiesStillColoursThem();
    void drawingsReadInPartsEqualThemReadInOnePass_data();
    void drawingsReadInPartsEqualThemReadInOnePass();
};

// One row per version and case: every entity drawn or named per kind, where the file puts it.
void TestDxfDrawings::fixturesDrawnWholeByKind_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("drawn");      // kind=count ...
    QTest::addColumn<QString>("skipped");
    QTest::addColumn<QRectF>("extents");     // left, bottom, width, height
    QTest::addColumn<bool>("cutShort");
    const QRectF r12(0, -10, 104, 63);
    QTest::newRow("R12 polylines, LF") << "r12_polylines.dxf" << "INSERT=1 POLYLINE=5" << "" << r12 << false;
    QTest::newRow("R12 polylines, CR only") << "r12_polylines_cr.dxf" << "INSERT=1 POLYLINE=5" << "" << r12 << false;
    QTest::newRow("R12 polylines, cut short") << "r12_cut_short.dxf" << "POLYLINE=4" << "" << QRectF(0, -10, 50, 50) << true;
    QTest::newRow("R2000 polyface mesh") << "r2000_polyface.dxf" << "POLYLINE=1" << "" << QRectF(0, 0, 10, 10) << false;
    QTest::newRow("R2000 names, texts, dimension")
        << "r2000_names_texts_dimension.dxf" << "DIMENSION=1 INSERT=1 LINE=3 LWPOLYLINE=1 TEXT=2" << "" << QRectF(0, 0, 110, 100) << false;
    QTest::newRow("R2018 multi-line text") << "r2018_mtext.dxf" << "MTEXT=4" << "" << QRectF() << false;
}

void TestDxfDrawings::fixturesDrawnWholeByKind() {
    QFETCH(QString, file);
    QFETCH(QString, drawn);
    QFETCH(QString, skipped);
    QFETCH(QRectF, extents);
    QFETCH(bool, cutShort);
    QString err;
    auto d = open(fixture(file), &err);
    QVERIFY2(d, qPrintable(err));
    QCOMPARE(describe(toCounts(d->model().drawn)), drawn);
    QCOMPARE(describe(toCounts(d->model().skipped)), skipped);
    QFile f(fixture(file));
    QVERIFY(f.open(QIODevice::ReadOnly));
    Counts all = toCounts(d->model().drawn);
    for (const auto& [kind, n] : toCounts(d->model().skipped)) all[kind] += n;
    QCOMPARE(describe(all), describe(kindsInFile(f.readAll())));
    QCOMPARE(d->model().cutShort, cutShort);
    if (!extents.isNull()) {
        const auto e = d->extents();
        QVERIFY2(near(e.left, extents.left()) && near(e.bottom, extents.top()) && near(e.right, extents.right()) &&
                     near(e.top, extents.bottom()),
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(e.left).arg(e.bottom).arg(e.right).arg(e.top)));
    }
}

void TestDxfDrawings::oldStylePolylinesDrawnWithBulgesAndWidths_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("LF") << "r12_polylines.dxf";
    QTest::newRow("CR only") << "r12_polylines_cr.dxf";
}

void TestDxfDrawings::oldStylePolylinesDrawnWithBulgesAndWidths() {
    QFETCH(QString, file);
    auto d = open(fixture(file));
    QVERIFY(d);
    QVERIFY(d->is3d());                                  // the 3D polyline climbs to 7, the others lie at 0
    QCOMPARE(d->extents().z1, 0.0);
    QCOMPARE(d->extents().z2, 7.0);
    const Picture p = render(*d, 4);
    QVERIFY(p.ink(p.at(10, -10), 1));                    // the bulge: a half circle below its chord
    QVERIFY(!p.ink(p.at(10, -5), 2));                    // inside that half circle
    QVERIFY(p.ink(p.at(20, 15), 1));                     // the sides of the closed boundary
    QVERIFY(p.ink(p.at(0, 15), 1));                      // its closing side
    QVERIFY(!p.ink(p.at(10, 15), 3));                    // nothing inside the parcel
    QVERIFY(p.ink(30.8, 20) && p.ink(29.2, 20));         // the band 2 wide, filled
    QVERIFY(!p.ink(p.at(32, 20), 2));
    QVERIFY(p.ink(p.at(45, 5), 1));                      // the 3D polyline seen from above
    QVERIFY(p.ink(p.at(65, 2.5), 1) && p.ink(p.at(62.5, 5), 1));   // the mesh: a column and a row
    QVERIFY(p.ink(p.at(102, 50), 1) && p.ink(p.at(104, 51.5), 1)); // the polyline of the block, inserted
}

void TestDxfDrawings::polyfaceMeshDrawnByItsVisibleEdges() {
    auto d = open(fixture("r2000_polyface.dxf"));
    QVERIFY(d);
    const Picture p = render(*d, 10);
    QVERIFY(p.ink(p.at(5, 0), 0));                       // base edge 1-2
    QVERIFY(p.ink(p.at(10, 5), 0));                      // base edge 2-3
    QVERIFY(p.ink(p.at(2.5, 2.5), 1) && p.ink(p.at(7.5, 7.5), 1));   // the sides to the apex
    QVERIFY(!p.ink(p.at(5, 10), 2));                     // edge 3-4, hidden in both faces that hold it
}

void TestDxfDrawings::namesMatchedWhateverTheirLetterCase() {
    auto d = open(fixture("r2000_names_texts_dimension.dxf"));
    QVERIFY(d);
    QStringList names;
    for (int i = 0; i < d->layerCount(); ++i) names << d->layerName(i);
    names.sort();
    QCOMPARE(names, (QStringList{"0", "Hidden", "Road"}));          // the table's spelling
    const Picture p = render(*d, 2);
    QVERIFY(!p.ink(p.at(50, 100), 2));                   // a line on "HIDDEN": the layer "Hidden" is off
    QVERIFY(p.ink(p.at(50, 0), 1));                      // a line on "road" of the layer "Road"
    QVERIFY(p.ink(p.at(105, 85), 1));                    // an insert of "PARCEL" draws the block "Parcel"
    QCOMPARE(d->extents().right, 110.0);
}

void TestDxfDrawings::alignedAndFittedTextRunBetweenTheirPoints() {
    auto d = open(fixture("r2000_names_texts_dimension.dxf"));
    QVERIFY(d);
    const cad::Text* aligned = findText(*d, "LOT 12");
    const cad::Text* fitted = findText(*d, "LOT 13");
    QVERIFY(aligned && fitted);
    // Both end at their second point; the aligned text grows in height, the fitted one keeps 2.
    QVERIFY(nearPoint(aligned->origin + aligned->xAxis * aligned->advance, QPointF(50, 20), 1e-6));
    QVERIFY(nearPoint(fitted->origin + fitted->xAxis * fitted->advance, QPointF(50, 40), 1e-6));
    QVERIFY(nearPoint(fitted->origin, QPointF(10, 40)));
    QVERIFY(near(std::hypot(fitted->yAxis.x(), fitted->yAxis.y()), 2.0));
    const double ratio = std::hypot(aligned->xAxis.x(), aligned->xAxis.y()) / std::hypot(aligned->yAxis.x(), aligned->yAxis.y());
    QVERIFY(near(ratio, 1.0));                           // aligned: no stretch, a taller text
    const Picture p = render(*d, 4);
    QVERIFY(p.inkIn(46, 20, 50, 24));                    // ink reaches the end points
    QVERIFY(p.inkIn(46, 40, 50, 42));
}

void TestDxfDrawings::dimensionWithoutItsBlockDrawnFromItsPoints() {
    auto d = open(fixture("r2000_names_texts_dimension.dxf"));
    QVERIFY(d);
    const Picture p = render(*d, 4);
    QVERIFY(p.ink(p.at(10, 65), 1) && p.ink(p.at(70, 65), 1));   // extension lines
    QVERIFY(p.ink(p.at(40, 70), 1));                     // dimension line
    const cad::Text* value = findText(*d, "60.00");      // the measurement, two decimals ($DIMDEC)
    QVERIFY(value);
    QVERIFY(near(std::hypot(value->yAxis.x(), value->yAxis.y()), 2.5));   // $DIMTXT
    // A dimension kind that cannot be drawn without its block is named.
    const QByteArray angular = "0\nSECTION\n2\nENTITIES\n0\nDIMENSION\n8\n0\n2\n*D9\n70\n2\n10\n0\n20\n0\n13\n1\n23\n1\n"
                               "14\n2\n24\n2\n15\n3\n25\n0\n16\n1\n26\n0\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n5\n21\n5\n0\nENDSEC\n0\nEOF\n";
    QString err;
    auto a = CadDrawing::fromBytes(angular, "a.dxf", &err);
    QVERIFY2(a, qPrintable(err));
    QCOMPARE(describe(toCounts(a->model().skipped)), QStringLiteral("DIMENSION=1"));
}

void TestDxfDrawings::multiLineTextReadByItsOwnGroups() {
    auto d = open(fixture("r2018_mtext.dxf"));
    QVERIFY(d);
    // Static columns side by side, 20 wide with a gutter of 5.
    const cad::Text* first = findText(*d, "FIRST");
    const cad::Text* second = findText(*d, "SECOND");
    const cad::Text* third = findText(*d, "THIRD");
    QVERIFY(first && second && third);
    QCOMPARE(first->origin.x(), 0.0);
    QCOMPARE(second->origin.x(), 25.0);
    QCOMPARE(third->origin.x(), 50.0);
    QCOMPARE(second->origin.y(), first->origin.y());
    // The embedded object's point (30, 60) is no direction: the text runs along x.
    const cad::Text* korean = findText(*d, QStringLiteral("지적도 경계"));
    QVERIFY(korean);
    QVERIFY(near(korean->xAxis.y(), 0.0) && korean->xAxis.x() > 0);
}

void TestDxfDrawings::multiLineTextWrappedAtBlanksAndMeasured() {
    auto d = open(fixture("r2018_mtext.dxf"));
    QVERIFY(d);
    const QStringList lines = texts(*d);
    QVERIFY2(lines.contains("Boundarymarkers"), qPrintable(lines.join('|')));     // a word wider than the box stays whole
    // Korean without blanks breaks anywhere, into lines no wider than the box (10 wide, 2 high).
    QString korean;
    int pieces = 0;
    for (const auto& b : d->model().batches)
        for (const auto& t : b.texts)
            if (t.text.front().unicode() >= 0xAC00 && t.origin.y() < 30) {
                korean += t.text;
                ++pieces;
                QVERIFY2(t.advance * 2.0 <= 10.0 + 1e-9, qPrintable(t.text));
            }
    QVERIFY(pieces >= 3);
    QCOMPARE(korean, QStringLiteral("경계점좌표등록부열람신청서"));
    // The extents follow the glyphs: the Korean box stays within its 10 units.
    {
        const QByteArray one = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1021\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nMTEXT\n8\n0\n"
                               "10\n0\n20\n0\n40\n2\n41\n10\n71\n1\n1\n" + QStringLiteral("경계점좌표등록부열람신청서").toUtf8() +
                               "\n0\nENDSEC\n0\nEOF\n";
        auto m = CadDrawing::fromBytes(one, "m.dxf", nullptr);
        QVERIFY(m);
        QVERIFY2(m->extents().right <= 10.0 + 1e-9, qPrintable(QString::number(m->extents().right)));
        QVERIFY(m->extents().right > 5.0);
    }
}

// The public test drawings: each opens, and every entity of the file is drawn or named, kind by
// kind; drawing it into a picture does not fail.
void TestDxfDrawings::corpusDrawingsOpenWithEveryEntity_data() {
    QTest::addColumn<QString>("path");
    const QStringList files = dxfFilesUnder(QStringLiteral(VZ_FIXTURES "/dxf-corpus"));
    QVERIFY(files.size() >= 30);
    for (const QString& f : files) QTest::newRow(qPrintable(QDir(VZ_FIXTURES "/dxf-corpus").relativeFilePath(f))) << f;
}

void TestDxfDrawings::corpusDrawingsOpenWithEveryEntity() {
    QFETCH(QString, path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const Counts inFile = kindsInFile(f.readAll());
    QString err;
    auto d = open(path, &err);
    QVERIFY2(d, qPrintable(err));
    Counts read = toCounts(d->model().drawn);
    for (const auto& [kind, n] : toCounts(d->model().skipped)) read[kind] += n;
    QCOMPARE(describe(read), describe(inFile));
    QVERIFY(!d->model().cutShort);
    QImage img(300, 200, QImage::Format_RGB32);
    QPainter p(&img);
    d->draw(p, QRectF(0, 0, 300, 200));
}

// The reader keeps only the entity being read of a file read a piece at a time: any size of
// piece (a byte, a few, the size it uses) gives the drawing the whole file gives, line ends of
// every kind included; so does opening the file.
void TestDxfDrawings::drawingsReadInPiecesEqualThemReadAtOnce_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QStringList files = dxfFilesUnder(QStringLiteral(VZ_FIXTURES));
    QVERIFY(files.size() >= 36);
    for (const QString& f : files) {
        QFile in(f);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QTest::newRow(qPrintable(QDir(VZ_FIXTURES).relativeFilePath(f))) << in.readAll();
    }
    QByteArray map = parcelMap(40000);
    QTest::newRow("parcel map of 40,000 entities") << map;
    QTest::newRow("parcel map, CR LF") << map.replace("\n", "\r\n");
}

void TestDxfDrawings::drawingsReadInPiecesEqualThemReadAtOnce() {
    QFETCH(QByteArray, bytes);
    cad::Model whole;
    QString error;
    const bool ok = cad::readDxf(bytes, whole, &error);
    const QByteArray expected = ok ? contents(whole) : error.toUtf8();
    for (const size_t piece : {size_t(1), size_t(7), size_t(100), size_t(256 * 1024)}) {
        if (bytes.size() > 1000000 && piece < 100) continue;       // a byte at a time: the small files show it
        QBuffer device(&bytes);
        QVERIFY(device.open(QIODevice::ReadOnly));
        cad::Model m;
        QString e;
        const bool ok2 = cad::readDxf(device, m, &e, {}, piece);
        QCOMPARE(ok2, ok);
        QVERIFY2((ok2 ? contents(m) : e.toUtf8()) == expected, qPrintable(QStringLiteral("piece of %1 bytes").arg(piece)));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("drawing.dxf"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    out.close();
    auto opened = open(path, &error);
    QCOMPARE(bool(opened), ok);
    if (ok) QVERIFY(contents(opened->model()) == expected);
}

// Shapes of the model space go to their batches as they are read, coloured by the layer table as
// it stands; a table given after the entities (or a layer given twice) still colours them as the
// final table says, batch for batch the same as with the table first.
void TestDxfDrawings::layerColouredAfterItsEntitiesStillColoursThem() {
    const QByteArray tables = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nA\n70\n0\n62\n1\n"
                              "0\nLAYER\n2\nB\n70\n0\n62\n5\n0\nENDTAB\n0\nENDSEC\n";
    const QByteArray entities = "0\nSECTION\n2\nENTITIES\n"
                                "0\nLINE\n8\nA\n10\n0\n20\n0\n11\n10\n21\n0\n"          // red by its layer
                                "0\nPOINT\n8\nA\n10\n3\n20\n4\n"
                                "0\nLINE\n8\nA\n62\n1\n10\n0\n20\n5\n11\n10\n21\n5\n"  // red of its own
                                "0\nLWPOLYLINE\n8\nA\n90\n1\n10\n7\n20\n7\n"
                                "0\nCIRCLE\n8\nB\n10\n5\n20\n5\n40\n2\n"                  // blue by its layer
                                "0\nTEXT\n8\nB\n10\n1\n20\n1\n40\n1\n1\nAB\n"
                                "0\nENDSEC\n";
    QString error;
    auto first = CadDrawing::fromBytes(tables + entities + "0\nEOF\n", "first.dxf", &error);
    QVERIFY2(first, qPrintable(error));
    for (const QByteArray& late : {QByteArray(entities + tables), QByteArray(tables + entities + tables)}) {
        auto d = CadDrawing::fromBytes(late + "0\nEOF\n", "late.dxf", &error);
        QVERIFY2(d, qPrintable(error));
        QVERIFY(contents(d->model()) == contents(first->model()));
    }
    // Both red lines in one batch, in the order read; the blue circle in a batch of its own.
    const auto& batches = first->model().batches;
    QCOMPARE(batches.size(), size_t(2));
    QCOMPARE(batches[0].color.rgb, qRgb(255, 0, 0));
    QCOMPARE(batches[0].lines.size(), size_t(4));
    QCOMPARE(batches[0].lines[2], QPointF(0, 5));
    QCOMPARE(batches[0].points.size(), size_t(2));
    QCOMPARE(batches[0].points[1], QPointF(7, 7));              // a one-vertex polyline: a point
    QCOMPARE(batches[1].color.rgb, qRgb(0, 0, 255));
    QCOMPARE(batches[1].arcs.size(), size_t(1));
}

// A large drawing's entities are read in parts on several processors and joined in the file's
// order: read in any number of parts, from bytes or from the file, every drawing gives what one
// pass gives (batch for batch, extents, kinds drawn and not, the picture), or the same message.
// A drawing whose parts cannot stand alone is read in one pass.
void TestDxfDrawings::drawingsReadInPartsEqualThemReadInOnePass_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("inParts");         // read in parts indeed (a large drawing)
    const QStringList files = dxfFilesUnder(QStringLiteral(VZ_FIXTURES "/dxf-corpus"));
    QVERIFY(files.size() >= 30);
    for (const QString& f : files) {
        QFile in(f);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QTest::newRow(qPrintable(QDir(VZ_FIXTURES).relativeFilePath(f))) << in.readAll() << false;
    }
    const QByteArray big = manyKinds(66000);
    QVERIFY(big.size() > 5000000);        // over the size read in parts of itself
    QTest::newRow("many kinds") << big << true;
    QByteArray crlf = big;
    QTest::newRow("many kinds, CR LF") << crlf.replace("\n", "\r\n") << true;
    QTest::newRow("many kinds, cut short") << big.left(big.size() - 4000) << true;
    QTest::newRow("many kinds, text after the end") << big + manyKinds(3000) << true;
    const qsizetype middle = big.indexOf("\n0\nLINE\n", big.size() / 2) + 1;
    QTest::newRow("many kinds, end in the middle") << big.left(middle) + "0\nEOF\n" + big.mid(middle) << true;
    const qsizetype tables = big.indexOf("0\nSECTION\n2\nTABLES"), blocks = big.indexOf("0\nSECTION\n2\nBLOCKS");
    QTest::newRow("many kinds, a block left open") << QByteArray(big).replace("0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES", "0\nENDSEC\n0\nSECTION\n2\nENTITIES") << false;
    QTest::newRow("many kinds, tables after the entities") << big.left(big.size() - 6) + big.mid(tables, blocks - tables) + "0\nEOF\n" << false;
    const QByteArray unreadable = QByteArray(big).replace("\n10\n1033.000\n", "\n10\n1O33\n");
    QVERIFY(unreadable != big);
    QTest::newRow("many kinds, a number that cannot be read") << unreadable << true;
    QTest::newRow("many kinds, a bad group code") << QByteArray(big).replace(big.size() * 3 / 4, 0, "x\n") << false;
}

void TestDxfDrawings::drawingsReadInPartsEqualThemReadInOnePass() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, inParts);
    cad::Model one;
    QString error;
    const bool ok = cad::readDxf(bytes, one, &error, {}, 1);
    QCOMPARE(cad::lastDxfParts(), 1);
    const QByteArray expected = ok ? contents(one) : error.toUtf8();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("drawing.dxf"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    out.close();
    for (const int threads : {2, 3, 7}) {
        for (const bool fromFile : {false, true}) {
            const QString what = QStringLiteral("%1 parts%2").arg(threads).arg(fromFile ? " from the file" : "");
            cad::Model m;
            QString e;
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const bool ok2 = fromFile ? cad::readDxf(f, m, &e, {}, 256 * 1024, threads) : cad::readDxf(bytes, m, &e, {}, threads);
            QVERIFY2(ok2 == ok, qPrintable(what));
            if (inParts) QVERIFY2(cad::lastDxfParts() == threads, qPrintable(what));
            QVERIFY2((ok2 ? contents(m) : e.toUtf8()) == expected, qPrintable(what));
            if (ok && threads == 7 && fromFile) QVERIFY(rendered(std::move(m)) == rendered(one));
        }
    }
}

QTEST_MAIN(TestDxfDrawings)
#include "tst_dxf_drawings.moc"
