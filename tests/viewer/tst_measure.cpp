// Measurement figures: resolution, lengths on paper and on the ground, area, remark line and the
// stored scale.
#include "viewer/measure.h"

#include "platform/db.h"
#include "shell/login_state.h"
#include "test_support.h"

#include <QTest>

// Each slot is run by QTest in declaration order; a slot ending in _data fills the table for the
// slot of the same name, which then runs once per row with QFETCH reading that row's columns.
class TstMeasure : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scaleDenominator_data();
    void scaleDenominator();
    void estimateDpi_data();
    void estimateDpi();
    void exifLines_giveResolutionOrError();
    void segment_figuresAt300DpiOn1200();
    void area_usesTruncatedMillimetres_data();
    void area_usesTruncatedMillimetres();
    void finish_closingSegmentAndRemarkLine();
    void finish_withoutVertexEndsMeasuringWithError();
    void noResolution_refusesInsteadOfDividingByZero();
    void start_checksResolutionThenScale();
    void documentChanged_endsMeasuring();

    // VZ_BACKENDS fills the rows, and storedScale reads a backend column from each row, so the
    // stored-scale check runs once per row the macro adds.
    void storedScale_data() { VZ_BACKENDS(); }
    void storedScale();
};

void TstMeasure::scaleDenominator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("denominator");
    // Only the 1/N form yields a denominator; the colon form, an empty text and a slash with no
    // number all give 0, the same value as the text "0".
    QTest::newRow("1/1200") << "1/1200" << 1200;
    QTest::newRow("1/50000") << "1/50000" << 50000;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("colon") << "1:1200" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("no number") << "1/" << 0;
}

void TstMeasure::scaleDenominator()
{
    QFETCH(QString, text);
    QFETCH(int, denominator);
    QCOMPARE(Measure::ScaleDenominator(text), denominator);
}

// Each row name shows the intermediate value w for its width (3990 gives w 210). A w just above
// 200 or 300 maps to that resolution, 150 maps to 150 and 263 to 250, while 100, exactly 200 and
// 350 map to 0. So 200 itself is not taken as the 200 dpi band, and 0 means no estimate.
void TstMeasure::estimateDpi_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("dpi");
    QTest::newRow("3990 -> w 210") << 3990 << 200;
    QTest::newRow("5890 -> w 310") << 5890 << 300;
    QTest::newRow("1900 -> w 100") << 1900 << 0;
    QTest::newRow("2850 -> w 150") << 2850 << 150;
    QTest::newRow("5000 -> w 263") << 5000 << 250;
    QTest::newRow("w exactly 200") << 3800 << 0;
    QTest::newRow("w 350") << 6650 << 0;
    QTest::newRow("empty picture") << 0 << 0;
}

void TstMeasure::estimateDpi()
{
    QFETCH(int, width);
    QFETCH(int, dpi);
    QCOMPARE(Measure::estimateDpi(width), dpi);
}

void TstMeasure::exifLines_giveResolutionOrError()
{
    // The first XResolution line wins (300, not the later 72) and other keys are skipped. A
    // YResolution alone or no lines gives 0, and a rational value such as 300/1 throws instead of
    // being read.
    QCOMPARE(Measure::dpiFromExifLines({"Make=X", "XResolution=300", "XResolution=72"}), 300);
    QCOMPARE(Measure::dpiFromExifLines({"YResolution=300"}), 0);
    QCOMPARE(Measure::dpiFromExifLines({}), 0);
    QVERIFY_THROWS_EXCEPTION(std::exception, Measure::dpiFromExifLines({"XResolution=300/1"}));
}

void TstMeasure::segment_figuresAt300DpiOn1200()
{
    // Worked case: at 300 dpi, (0, 0) to (300, 400) is 500 pixels, 500 / 300 inches = 42.333 mm on
    // paper, and at 1/1200 that is 50800 mm = 50.8 m on the ground.
    Measure m;
    m.ScanDpi = 300;
    m.scaleText = "1/1200";
    QCOMPARE(m.checkStart(), Measure::StartCheck::Ok);
    m.start();
    // addVertex returns the new vertex count; the first vertex has no segment before it, so its
    // segment text is "0".
    QCOMPARE(m.addVertex(QPointF(0, 0)), 1);
    QCOMPARE(m.vertices().at(0).segment, QString("0"));
    QCOMPARE(m.addVertex(QPointF(300.7, 400.9)), 2);   // truncated to (300, 400)
    const Measure::Vertex& v = m.vertices().at(1);
    QCOMPARE(QPoint(v.x, v.y), QPoint(300, 400));
    // The paper length keeps the full double precision in text form (15 significant digits),
    // unlike the rounded label below.
    QCOMPARE(v.segment, QString("42.3333333333333"));
    // 300 px is 25.4 mm and 400 px is 33.87 mm; both are truncated, not rounded, to whole
    // millimetres.
    QCOMPARE(v.xmm, 25);
    QCOMPARE(v.ymm, 33);
    const Measure::Segment s = m.lastSegment();
    // The label puts the ground length first and the rounded paper length in brackets, separated
    // by two spaces.
    QCOMPARE(s.label, QString("50.8m  (42.333mm)"));
    QCOMPARE(s.a, QPoint(0, 0));
    QCOMPARE(s.b, QPoint(300, 400));
    // labelAt is the integer midpoint of a and b, where the label is drawn.
    QCOMPARE(s.labelAt, QPoint(150, 200));
}

void TstMeasure::area_usesTruncatedMillimetres_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QString>("area");
    // The same square is listed in both winding orders: the area must come out positive either
    // way.
    const QList<QPointF> ccw{{0, 0}, {300, 0}, {300, 300}, {0, 300}};
    const QList<QPointF> cw{{0, 0}, {0, 300}, {300, 300}, {300, 0}};
    // Each side is 300 px = 25.4 mm, truncated to 25 mm, so 625 mm² on paper times 1200² = 900 000
    // 000 mm² = 900 m². Untruncated 25.4 mm would give about 929 m².
    QTest::newRow("square ccw") << ccw << "1/1200" << "900";
    QTest::newRow("square cw") << cw << "1/1200" << "900";
    // 100 mm on paper at 300 dpi is 1181.1 pixels; at 1/1200 that is 14400 square metres.
    QTest::newRow("100 mm square") << QList<QPointF>{{0, 0}, {1181.2, 0}, {1181.2, 1181.2}, {0, 1181.2}}
                                   << "1/1200" << "14400";
    // Two vertices enclose nothing, so the area is "0" rather than empty.
    QTest::newRow("two vertices") << QList<QPointF>{{0, 0}, {300, 400}} << "1/1200" << "0";
    // Without a scale denominator the ground area is "0" even though the vertices enclose 625 mm²
    // on paper.
    QTest::newRow("no scale") << ccw << "0" << "0";
}

void TstMeasure::area_usesTruncatedMillimetres()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(QString, scale);
    QFETCH(QString, area);
    Measure m;
    m.ScanDpi = 300;
    m.scaleText = scale;
    // start is called without checkStart here; the "no scale" row shows that a zero denominator
    // still lets vertices be added and only zeroes the area.
    m.start();
    for (const QPointF& p : points)
        m.addVertex(p);
    // finish closes the polygon and computes aval; the remark line is built from that same text.
    m.finish();
    QCOMPARE(m.aval(), area);
    // The remark line is a fixed prefix, the area text and the square-metre sign, with no rounding
    // beyond aval's.
    QCOMPARE(m.remarkLine(), QString("산출면적 : ") + area + QString("㎡"));
}

void TstMeasure::finish_closingSegmentAndRemarkLine()
{
    Measure m;
    m.ScanDpi = 300;
    m.scaleText = "1/1200";
    m.start();
    m.addVertex(QPointF(0, 0));
    m.addVertex(QPointF(300, 400));
    m.addVertex(QPointF(0, 400));
    // Three vertices make a triangle; finish ends measuring and returns the closing segment from
    // the last vertex back to the first.
    const Measure::Segment closing = m.finish();
    QVERIFY(!m.Measuring);
    // Vertex 1 takes the closing segment: (0, 400) back to (0, 0), 33.8666... mm.
    QCOMPARE(m.vertices().at(0).segment, QString("33.8666666666667"));
    // a is the first vertex and b the last one, so the segment runs the other way from how it was
    // measured.
    QCOMPARE(closing.a, QPoint(0, 0));
    QCOMPARE(closing.b, QPoint(0, 400));
    // 400 px at 300 dpi = 33.867 mm on paper, times 1200 = 40640 mm = 40.64 m.
    QCOMPARE(closing.label, QString("40.64m  (33.87mm)"));
    // Finishing again draws and reports again (the window appends another line).
    QCOMPARE(m.finish().label, closing.label);
}

void TstMeasure::finish_withoutVertexEndsMeasuringWithError()
{
    Measure m;
    m.ScanDpi = 300;
    m.scaleText = "1/1200";
    m.start();
    // With no vertex there is nothing to close: finish throws, but it still ends measuring and
    // leaves aval empty.
    QVERIFY_THROWS_EXCEPTION(std::exception, m.finish());
    QVERIFY(!m.Measuring);
    QVERIFY(m.aval().isEmpty());

    // One vertex: the closing segment is 0 long, the area 0.
    m.start();
    m.addVertex(QPointF(10, 10));
    // With a single vertex the closing segment runs from that point back to itself.
    QCOMPARE(m.finish().label, QString("0m  (0mm)"));
    QCOMPARE(m.aval(), QString("0"));
}

void TstMeasure::noResolution_refusesInsteadOfDividingByZero()
{
    Measure m;
    m.scaleText = "1/1200";
    // A valid scale does not help: with ScanDpi left at its default, checkStart reports
    // NoResolution first.
    QCOMPARE(m.checkStart(), Measure::StartCheck::NoResolution);
    // Pixel-to-millimetre conversion divides by the resolution, so addVertex throws and keeps the
    // list unchanged.
    QVERIFY_THROWS_EXCEPTION(std::exception, m.addVertex(QPointF(1, 1)));
    QVERIFY(m.vertices().isEmpty());
}

void TstMeasure::start_checksResolutionThenScale()
{
    Measure m;
    m.ScanDpi = 200;
    m.scaleText = "0";
    // Both "0" and an empty text count as no scale once a resolution is present.
    QCOMPARE(m.checkStart(), Measure::StartCheck::NoScale);
    m.scaleText = "";
    QCOMPARE(m.checkStart(), Measure::StartCheck::NoScale);
    m.scaleText = "1/600";
    QCOMPARE(m.checkStart(), Measure::StartCheck::Ok);
    // A start with vertices from before begins a fresh list.
    m.start();
    m.addVertex(QPointF(1, 1));
    m.finish();
    // A second start after a finished measurement discards both the old vertices and the old area.
    m.start();
    QVERIFY(m.vertices().isEmpty());
    QVERIFY(m.aval().isEmpty());
}

void TstMeasure::documentChanged_endsMeasuring()
{
    Measure m;
    m.ScanDpi = 300;
    m.scaleText = "1/1200";
    m.start();
    m.addVertex(QPointF(5, 5));
    // Showing another document ends measuring and drops the vertices, so points from one picture
    // are never joined to another.
    m.documentChanged();
    QVERIFY(!m.Measuring);
    QVERIFY(m.vertices().isEmpty());
}

void TstMeasure::storedScale()
{
    QFETCH(QString, backend);
    // The backend named by the current data row is opened for this test and closed at the end.
    vztest::openBackend(backend);
    // The tables are created only if missing, so a backend that already has them keeps its schema;
    // row 7 is what store writes to.
    vztest::execSql("CREATE TABLE IF NOT EXISTS c_ckfile (xbun BIGINT PRIMARY KEY, xscale INTEGER, "
                    "lbx INTEGER, lby INTEGER, fpath VARCHAR(255), fname VARCHAR(255))");
    vztest::execSql("CREATE TABLE IF NOT EXISTS c_wdfile (xbun BIGINT PRIMARY KEY, xscale INTEGER)");
    // Both tables start with xscale 0 so every later value read back shows that store wrote it.
    vztest::execSql("INSERT INTO c_ckfile (xbun, xscale) VALUES (7, 0)");
    vztest::execSql("INSERT INTO c_wdfile (xbun, xscale) VALUES (7, 0)");

    vztest::setUser(PowerUser);
    // PowerUser is refused with an exception and the stored code stays 0.
    QVERIFY_THROWS_EXCEPTION(std::exception, StoredScale::store(ScaleTable::Survey, 4, 7));
    QCOMPARE(vztest::scalar("SELECT xscale FROM c_ckfile WHERE xbun = 7").toInt(), 0);

    vztest::setUser(PowerManager);
    // Survey writes to c_ckfile and accepts code 9, outside the map-sheet range.
    StoredScale::store(ScaleTable::Survey, 9, 7);
    QCOMPARE(vztest::scalar("SELECT xscale FROM c_ckfile WHERE xbun = 7").toInt(), 9);
    // Map sheets take the codes 0 to 7 only.
    QVERIFY_THROWS_EXCEPTION(std::exception, StoredScale::store(ScaleTable::Detailed, 8, 7));
    QVERIFY_THROWS_EXCEPTION(std::exception, StoredScale::store(ScaleTable::Detailed, -1, 7));
    StoredScale::store(ScaleTable::Detailed, 4, 7);
    QCOMPARE(vztest::scalar("SELECT xscale FROM c_wdfile WHERE xbun = 7").toInt(), 4);
    vztest::closeBackend();
}

QTEST_MAIN(TstMeasure)
#include "tst_measure.moc"
