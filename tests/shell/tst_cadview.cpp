// The CAD drawing viewer: zoom rectangle, coordinates under the mouse, layers, half box, print.
#include "platform/message_box.h"
#include "platform/printer_choice.h"
#include "shell/CADViewu.h"
#include "output_checks.h"
#include "test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

namespace {

// Builds extents from left, bottom, right and top in drawing units; in every call here top is
// never below bottom, because drawing y grows upward.
CadDrawing::Extents ext(double l, double b, double r, double t) {
    CadDrawing::Extents e;
    e.left = l; e.bottom = b; e.right = r; e.top = t;
    return e;
}

// Assembles the smallest DXF text the viewer is given here: an optional TABLES section wrapping
// the given LAYER records, then an ENTITIES section holding each entity unchanged, then ENDSEC and
// EOF. Each group is a code line followed by a value line, so callers must pass entities and layer
// records that already end in a newline.
QByteArray dxf(const QList<QByteArray>& entities, const QByteArray& layers = {}) {
    QByteArray s;
    if (!layers.isEmpty()) s += "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n" + layers + "0\nENDTAB\n0\nENDSEC\n";
    s += "0\nSECTION\n2\nENTITIES\n";
    for (const QByteArray& e : entities) s += e;
    return s + "0\nENDSEC\n0\nEOF\n";
}

// A LINE entity on the named layer: group 8 is the layer, 10/20 the start point and 11/21 the end
// point, each number written as text on its own line.
QByteArray line(const char* layer, double x1, double y1, double x2, double y2) {
    return "0\nLINE\n8\n" + QByteArray(layer) + "\n10\n" + QByteArray::number(x1) + "\n20\n" + QByteArray::number(y1) +
           "\n11\n" + QByteArray::number(x2) + "\n21\n" + QByteArray::number(y2) + "\n";
}

// Counts pixels whose RGB equals the colour's RGB; masking with 0xFFFFFF drops the alpha byte, so
// grabbed images match qRgb values whatever their alpha.
int countColor(const QImage& img, QRgb c) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF);
    return n;
}

} // namespace

// Pure geometry rows check CadViewMath::drawRect and drawingPoint by number, while the widget
// tests open generated files in a TCADView and inspect its status panels, layer lists and grabbed
// paint box pixels.
class TestCadView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void drawRectFollowsZoomPanAndStretch_data();
    void drawRectFollowsZoomPanAndStretch();
    void pointUnderMouseAtSeveralZooms_data();
    void pointUnderMouseAtSeveralZooms();
    void readOutInTheWindowRightWhileStretchedAndPanned();
    void threeDimensionalDrawingShowsNoCoordinates();
    void layersListedCheckedAndHiddenFromTheDialog();
    void dwgRefusedWithMessageAndEmptyView();
    void halfBoxShowsRightHalfAndTogglesBack();
    void printTurnsPageToTheDrawingsShape();
    void printWithoutPrinterGivesMessage();
    void turnedTextStretchedInNarrowBoxes_data();
    void turnedTextStretchedInNarrowBoxes();
    void kindsNotDrawnNamedOnceWhenOpened();
    void fileCutShortSaysSoWhenOpened();
    void openingADrawingTicksBlackWhiteAgain();
    void opensFillingTheScreensWorkArea();

private:
    QString write(const QString& name, const QByteArray& bytes);
    // Holds every file the tests write; initTestCase fails the whole case when it could not be
    // created.
    QTemporaryDir dir_;
};

void TestCadView::initTestCase() { QVERIFY(dir_.isValid()); }

// Returns the written file's full path, or an empty string when the file could not be opened for
// writing.
QString TestCadView::write(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(bytes);
    return path;
}

// The extents start at (100, 50) and are w by h units. Without stretch the expected rect is the
// client width times zoom/100 wide and that width times h/w high, moved by the pan: in the first
// row 1000 × 200/100 = 2000 wide and 2000 × 1/2 = 1000 high.
void TestCadView::drawRectFollowsZoomPanAndStretch_data() {
    QTest::addColumn<QSize>("client");
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("h");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("pan");
    QTest::addColumn<bool>("stretch");
    QTest::addColumn<QList<int>>("ltrb");
    QTest::newRow("zoom 200 of a drawing twice as wide") << QSize(1000, 700) << 2.0 << 1.0 << 200 << QPoint(0, 0) << false << QList<int>{0, 0, 2000, 1000};
    QTest::newRow("zoom 200 panned") << QSize(1000, 700) << 2.0 << 1.0 << 200 << QPoint(-30, 45) << false << QList<int>{-30, 45, 1970, 1045};
    QTest::newRow("zoom 100 aspect from the width") << QSize(1000, 700) << 400.0 << 300.0 << 100 << QPoint(0, 0) << false << QList<int>{0, 0, 1000, 750};
    // 1001 × 25/100 = 250.25 becomes 250, and 250 × 1/3 = 83.3 becomes 83: both sides truncate
    // rather than round.
    QTest::newRow("zoom 25 truncates") << QSize(1001, 700) << 3.0 << 1.0 << 25 << QPoint(0, 0) << false << QList<int>{0, 0, 250, 83};
    QTest::newRow("stretch ignores zoom and pan") << QSize(1000, 700) << 2.0 << 1.0 << 400 << QPoint(7, 7) << true << QList<int>{0, 0, 1000, 700};
    // With no height the rect is a zero-high strip the full client width.
    QTest::newRow("flat drawing") << QSize(1000, 700) << 25.4 << 0.0 << 100 << QPoint(0, 0) << false << QList<int>{0, 0, 1000, 0};
    // With no width the aspect cannot come from the width, so the rect fills the client, 1000 by
    // 700.
    QTest::newRow("drawing without width") << QSize(1000, 700) << 0.0 << 5.0 << 100 << QPoint(0, 0) << false << QList<int>{0, 0, 1000, 700};
    // With both sides zero the row follows the flat case, not the client-filling one: the bottom
    // stays 0.
    QTest::newRow("empty drawing") << QSize(1000, 700) << 0.0 << 0.0 << 100 << QPoint(0, 0) << false << QList<int>{0, 0, 1000, 0};
    // Here h/w is 1e18, so the height is capped at 1 << 28 rather than overflowing int, while the
    // width is still 1000 × 1000/100 = 10000.
    QTest::newRow("needle-thin drawing stays in range") << QSize(1000, 700) << 1e-12 << 1e6 << 1000 << QPoint(0, 0) << false << QList<int>{0, 0, 10000, 1 << 28};
}

void TestCadView::drawRectFollowsZoomPanAndStretch() {
    QFETCH(QSize, client);
    QFETCH(double, w);
    QFETCH(double, h);
    QFETCH(int, zoom);
    QFETCH(QPoint, pan);
    QFETCH(bool, stretch);
    QFETCH(QList<int>, ltrb);
    const QRect r = CadViewMath::drawRect(client, ext(100, 50, 100 + w, 50 + h), zoom, pan, stretch);
    QCOMPARE((QList<int>{r.left(), r.top(), r.right(), r.bottom()}), ltrb);
}

void TestCadView::pointUnderMouseAtSeveralZooms_data() {
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("pan");
    QTest::addColumn<bool>("stretch");
    QTest::addColumn<QPoint>("mouse");
    QTest::addColumn<QPointF>("expected");
    // Extents 100..300 by 50..150 in a paint box of 1000 x 700.
    QTest::newRow("100% top left") << 100 << QPoint() << false << QPoint(0, 0) << QPointF(100, 150);
    // At 100% the rect is 1000 wide and 1000 × 100/200 = 500 high, so mouse (500, 250) is its
    // middle, (200, 100); screen y grows downward and drawing y upward, so pixel row 0 is the top,
    // y = 150.
    QTest::newRow("100% middle") << 100 << QPoint() << false << QPoint(500, 250) << QPointF(200, 100);
    // At 50% the rect is 500 by 250, so the same mouse point is its bottom-right corner, (300,
    // 50).
    QTest::newRow("50% bottom right") << 50 << QPoint() << false << QPoint(500, 250) << QPointF(300, 50);
    // At 200% the rect is 2000 by 1000; the pan of (-500, -250) puts its centre under (500, 250).
    QTest::newRow("200% panned to the middle") << 200 << QPoint(-500, -250) << false << QPoint(500, 250) << QPointF(200, 100);
    // At 1000% the rect is 10000 by 5000, so one pixel is 200/10000 = 0.02 units across and
    // 100/5000 = 0.02 down: (100.02, 149.98).
    QTest::newRow("1000% one pixel") << 1000 << QPoint() << false << QPoint(1, 1) << QPointF(100.02, 149.98);
    // Stretched, zoom 400 and the pan play no part and the rect is the whole 1000 by 700 box, so
    // its far corner is the extents' bottom-right.
    QTest::newRow("stretched corner") << 400 << QPoint(33, 44) << true << QPoint(1000, 700) << QPointF(300, 50);
    QTest::newRow("stretched middle") << 400 << QPoint(33, 44) << true << QPoint(500, 350) << QPointF(200, 100);
}

void TestCadView::pointUnderMouseAtSeveralZooms() {
    QFETCH(int, zoom);
    QFETCH(QPoint, pan);
    QFETCH(bool, stretch);
    QFETCH(QPoint, mouse);
    QFETCH(QPointF, expected);
    const auto e = ext(100, 50, 300, 150);
    const QRect r = CadViewMath::drawRect(QSize(1000, 700), e, zoom, pan, stretch);
    const QPointF p = CadViewMath::drawingPoint(mouse, r, e);
    // On failure the message shows the point actually computed, formatted by coordText.
    QVERIFY2(std::abs(p.x() - expected.x()) < 1e-9 && std::abs(p.y() - expected.y()) < 1e-9,
             qPrintable(CadViewMath::coordText(p.x(), p.y())));
}

void TestCadView::readOutInTheWindowRightWhileStretchedAndPanned() {
    TCADView view;
    view.resize(900, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Before any drawing is open the read-out shows the origin in coordText's six-decimal form.
    QCOMPARE(view.panel1->text(), QStringLiteral("(0.000000, 0.000000)"));
    // The line spans 1000..1400 across and 2000..2200 up, so those are the extents.
    QVERIFY(view.openFile(write("read.dxf", dxf({line("0", 1000, 2000, 1400, 2200)}))));
    const QSize box = view.PaintBox1->size();
    // Stretched: the corners of the paint box are the corners of the extents.
    view.cbStretch->setChecked(true);
    // After ticking the box the test calls its click handler itself, so the view takes up the
    // stretch state here.
    view.cbStretchClick();
    view.PaintBox1MouseMove(QPoint(0, 0));
    QCOMPARE(view.panel1->text(), QStringLiteral("(1000.000000, 2200.000000)"));
    view.PaintBox1MouseMove(QPoint(box.width(), box.height()));
    QCOMPARE(view.panel1->text(), QStringLiteral("(1400.000000, 2000.000000)"));
    // Not stretched, dragged by (50, 20): the drawing's top-left corner moved with it.
    view.cbStretch->setChecked(false);
    view.cbStretchClick();
    // Dragging with the left button from (10, 10) to (60, 30) moves the pan by the difference,
    // (50, 20); the release ends the drag before the next move is sent.
    view.PaintBox1MouseDown(QPoint(10, 10), Qt::LeftButton);
    view.PaintBox1MouseMove(QPoint(60, 30));
    view.PaintBox1MouseUp(Qt::LeftButton);
    QCOMPARE(view.pan(), QPoint(50, 20));
    // The drawing's top-left corner now sits at pixel (50, 20), so the read-out there is the
    // extents' left and top.
    view.PaintBox1MouseMove(QPoint(50, 20));
    QCOMPARE(view.panel1->text(), QStringLiteral("(1000.000000, 2200.000000)"));
    // The read-out matches what was painted: the units per pixel of the last paint.
    view.cbScale->setCurrentText("200");
    view.repaint();
    QCOMPARE(view.zoom(), 200);
    const QPointF upp = view.unitsPerPixel();
    // At 200% the 400 units of width span twice the box width in pixels, so one pixel is 400 / (2
    // × width) units.
    QVERIFY(std::abs(upp.x() - 400.0 / (box.width() * 2)) < 1e-9);
    // One box width right of the corner is half the drawing: 1000 + width × 400 / (2 × width) =
    // 1200, with y still the top row, 2200.
    view.PaintBox1MouseMove(QPoint(50 + box.width(), 20));
    QCOMPARE(view.panel1->text(), CadViewMath::coordText(1000 + box.width() * upp.x(), 2200));
    vztest::saveShot(&view, "cadview");
}

void TestCadView::threeDimensionalDrawingShowsNoCoordinates() {
    TCADView view;
    view.resize(400, 300);
    // The face's corners carry z values (groups 30, 31, 32) of 0, 4 and 4, so the drawing is not
    // flat and the read-out shows a fixed text in place of coordinates.
    const QByteArray face = "0\n3DFACE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n4\n12\n1\n22\n1\n32\n4\n";
    QVERIFY(view.openFile(write("solid.dxf", dxf({face}))));
    // The view is never shown; the mouse handler is called directly.
    view.PaintBox1MouseMove(QPoint(10, 10));
    QCOMPARE(view.panel1->text(), QStringLiteral("3D drawing"));
}

void TestCadView::layersListedCheckedAndHiddenFromTheDialog() {
    TCADView view;
    view.resize(500, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Two layer records: ROAD with colour 1 and RIVER with colour 5 (group 62), flags 0; the red
    // and blue pixel counts below rest on these colours.
    const QByteArray layers = "0\nLAYER\n2\nROAD\n70\n0\n62\n1\n0\nLAYER\n2\nRIVER\n70\n0\n62\n5\n";
    // ROAD holds two lines and RIVER one; both lists get two rows, with ROAD in row 0.
    QVERIFY(view.openFile(write("two.dxf", dxf({line("ROAD", 0, 0, 100, 0), line("ROAD", 0, 0, 0, 50), line("RIVER", 100, 50, 0, 50)}, layers))));
    QCOMPARE(view.cbLayers->count(), 2);
    QCOMPARE(view.fmLayers->clbLayers->count(), 2);
    for (int i = 0; i < 2; ++i) QCOMPARE(view.fmLayers->clbLayers->item(i)->checkState(), Qt::Checked);
    // BitBtn1 shows the layer dialog, whose list the open has already filled.
    view.BitBtn1Click();
    QVERIFY(view.fmLayers->isVisible());
    // More than 50 red pixels show ROAD is painted before any change.
    QVERIFY(countColor(view.PaintBox1->grab().toImage(), qRgb(255, 0, 0)) > 50);
    view.fmLayers->clbLayers->item(0)->setCheckState(Qt::Unchecked);      // hides at once
    // Row 0 of the dialog's list is layer 0 of the drawing.
    QVERIFY(!view.drawing()->layerVisible(0));
    const QImage after = view.PaintBox1->grab().toImage();
    // All red is gone while the blue RIVER line still paints.
    QCOMPARE(countColor(after, qRgb(255, 0, 0)), 0);
    QVERIFY(countColor(after, qRgb(0, 0, 255)) > 50);
    // OK only closes the dialog; the layer was hidden when it was unchecked.
    view.fmLayers->btnOKClick();
    QVERIFY(!view.fmLayers->isVisible());
    // Another drawing: its own layers, all visible.
    QVERIFY(view.openFile(write("pens.plt", "IN;SP1;PD100,0;SP3;PD100,100;SP4;PD0,0;")));
    QCOMPARE(view.cbLayers->count(), 3);
    QCOMPARE(view.cbLayers->itemText(2), QStringLiteral("PEN 4"));
    // Every layer of the new drawing starts checked, though a layer was unchecked in the drawing
    // before.
    for (int i = 0; i < 3; ++i) QCOMPARE(view.fmLayers->clbLayers->item(i)->checkState(), Qt::Checked);
    // Black/White off: colour 7 draws white on black.
    view.cbBlackWhite->setChecked(false);
    view.cbBlackWhiteClick();
    // defaultColor is what colour 7 resolves to: white with the box cleared, black with it ticked.
    QCOMPARE(view.drawing()->defaultColor(), QColor(Qt::white));
}

void TestCadView::dwgRefusedWithMessageAndEmptyView() {
    MessageRecorder rec;
    TCADView view;
    view.resize(400, 300);
    QVERIFY(view.openFile(write("first.dxf", dxf({line("0", 0, 0, 1, 1)}))));
    // The length 9 is given explicitly so the embedded zero bytes are kept in the file.
    const QString dwg = write("survey.dwg", QByteArray("AC1018\0\0\x01", 9));
    // The open runs through guardedCommand, which must report false; rec captures the message it
    // raises.
    QVERIFY(!guardedCommand(&view, [&] { view.openFile(dwg); }));
    QCOMPARE(rec.texts.size(), 1);
    QVERIFY(rec.last().contains(QLatin1String("DXF")));
    // Refusing the file also drops the drawing opened before, so the view is empty rather than
    // still showing first.dxf.
    QVERIFY(!view.drawing());
    // The status panel still names the refused file.
    QCOMPARE(view.panel0->text(), dwg);
    QCOMPARE(view.cbLayers->count(), 0);
    QCOMPARE(view.fmLayers->clbLayers->count(), 0);
}

void TestCadView::halfBoxShowsRightHalfAndTogglesBack() {
    TCADView view;
    view.resize(600, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // A SOLID with colour 1 whose four corners span 0..100 by 0..10: a red band ten times wider
    // than high.
    const QByteArray solid = "0\nSOLID\n8\n0\n62\n1\n10\n0\n20\n0\n11\n100\n21\n0\n12\n0\n22\n10\n13\n100\n23\n10\n";
    QVERIFY(view.openFile(write("band.dxf", dxf({solid}))));
    // The rect the view paints at zoom 100 without pan or stretch, recomputed so sample points
    // fall inside the band.
    const QRect r = CadViewMath::drawRect(view.PaintBox1->size(), view.drawing()->extents(), 100, QPoint(), false);
    // The middle pixel row of the band.
    const int y = (r.top() + r.bottom()) / 2;
    QImage img = view.PaintBox1->grab().toImage();
    // A quarter of the way across lies in the left half of the band.
    QCOMPARE(QColor(img.pixel(r.width() / 4, y)), QColor(Qt::red));
    view.BitBtn2Click();
    QVERIFY(view.halfBox());
    // The drawing's extents still start at 0 across, so the half box changes only what is painted.
    QCOMPARE(view.drawing()->extents().left + 50, 50.0);
    img = view.PaintBox1->grab().toImage();
    QCOMPARE(QColor(img.pixel(r.width() / 4, y)), QColor(Qt::black));        // left half: the black window
    QCOMPARE(QColor(img.pixel(r.width() * 3 / 4, y)), QColor(Qt::red));
    // A second press turns the half box off and the left half paints red again.
    view.BitBtn2Click();
    QVERIFY(!view.halfBox());
    img = view.PaintBox1->grab().toImage();
    QCOMPARE(QColor(img.pixel(r.width() / 4, y)), QColor(Qt::red));
}

void TestCadView::printTurnsPageToTheDrawingsShape() {
    // One pass for a tall line (10 by 100) and one for a wide line (100 by 10), expecting a
    // portrait page and then a landscape one.
    for (const bool tall : {true, false}) {
        TCADView view;
        view.resize(400, 300);
        const QByteArray l = tall ? line("0", 0, 0, 10, 100) : line("0", 0, 0, 100, 10);
        QVERIFY(view.openFile(write(tall ? "tall.dxf" : "wide.dxf", dxf({l}))));
        // The screen shows white on black; paper still gets black lines.
        view.cbBlackWhite->setChecked(false);
        view.cbBlackWhiteClick();
        const QString pdf = dir_.filePath(tall ? "tall.pdf" : "wide.pdf");
        // The provider is set on the class, not on this view; the print command uses it later in
        // this pass, and it writes to the same PDF file.
        TCADView::setPrinterProvider([pdf]() {
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(pdf);
            return p;
        });
        // printTo takes this printer directly and turns its page to the drawing's shape, which the
        // next check reads back.
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        view.printTo(printer);
        QCOMPARE(printer.pageLayout().orientation(), tall ? QPageLayout::Portrait : QPageLayout::Landscape);
        QVERIFY(QFileInfo(pdf).size() > 500);
        // Printing leaves the screen colours as they were: still white on black.
        QCOMPARE(view.drawing()->defaultColor(), QColor(Qt::white));
        // The same through the print command and its printer, a PDF file: the clerk is told where
        // it went.
        QFile::remove(pdf);
        // The PDF was removed just before, so the size check below shows the print command wrote
        // it anew; the only message names where it was saved.
        MessageRecorder rec;
        view.BitBtn3Click();
        QCOMPARE(rec.texts, QStringList{PrinterChoice::pdfSavedMessage(pdf)});
        QVERIFY(QFileInfo(pdf).size() > 500);
    }
}

void TestCadView::printWithoutPrinterGivesMessage() {
    // A provider that returns no printer; set on the class, it also replaces the PDF provider the
    // print test left.
    TCADView::setPrinterProvider([] { return std::unique_ptr<QPrinter>(); });
    MessageRecorder rec;
    TCADView view;
    view.BitBtn3Click();                     // nothing open: nothing happens
    QVERIFY(rec.texts.isEmpty());
    // With a drawing open the command asks for a printer, gets none and reports it.
    QVERIFY(view.openFile(write("p.dxf", dxf({line("0", 0, 0, 1, 1)}))));
    view.BitBtn3Click();
    // Only the first line and the quoted choice are checked, so the rest of the text may vary.
    QVERIFY(rec.last().startsWith(QStringLiteral("출력할 프린터 상태가 올바르지 않습니다!\n")));
    QVERIFY(rec.last().contains(QStringLiteral("'파일로 인쇄(PDF)'")));   // the choice as the printer dialog names it
}

void TestCadView::turnedTextStretchedInNarrowBoxes_data() {
    QTest::addColumn<QSize>("box");
    // Six paint box sizes, each wider than high, named width x height; the upright text is
    // squeezed along its line in each.
    for (const QSize& b : {QSize(864, 300), QSize(1200, 200), QSize(1900, 400), QSize(760, 400), QSize(900, 120), QSize(1900, 1330)})
        QTest::addRow("%dx%d", b.width(), b.height()) << b;
}

void TestCadView::turnedTextStretchedInNarrowBoxes() {
    // One ordinary text line, 2.7 high and turned upright, with "Stretch" ticked: the view
    // squeezes it along its line in a box wider than high, and must still paint it.
    QFETCH(QSize, box);
    QString text;
    while (text.size() < 174) text += QStringLiteral("경계점좌표등록부");
    text.truncate(174);
    // A HEADER with $ACADVER precedes the entities; the TEXT has its insertion point at (5, 5),
    // height 2.7 (group 40), angle 90 (group 50) and the string (group 1) in UTF-8.
    const QByteArray file = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1021\n0\nENDSEC\n" +
                            dxf({"0\nTEXT\n8\n0\n10\n5\n20\n5\n40\n2.7\n50\n90\n1\n" + text.toUtf8() + "\n"});
    TCADView view;
    // The window starts larger than the box by a margin, then is resized by the paint box's
    // difference from box so it ends exactly at box; QTRY waits for the window system to apply
    // that.
    view.resize(box + QSize(40, 120));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.resize(view.size() + box - view.PaintBox1->size());
    QTRY_COMPARE(view.PaintBox1->size(), box);
    QVERIFY(view.openFile(write("upright.dxf", file)));
    // A real click at x = 8, on the check indicator, so the box's own click path runs.
    QTest::mouseClick(view.cbStretch, Qt::LeftButton, {}, QPoint(8, view.cbStretch->height() / 2));
    QVERIFY(view.cbStretch->isChecked());
    const QImage img = view.PaintBox1->grab().toImage();
    QCOMPARE(img.size(), box);
    // The view painted with the stretched rect for this box, where zoom and pan play no part.
    QCOMPARE(view.lastDrawRect(), CadViewMath::drawRect(box, view.drawing()->extents(), 100, QPoint(), true));
    QVERIFY(countColor(img, qRgb(0, 0, 0)) > 0);                  // the text, black on white
    // White must cover over a quarter of the box, so the text did not blacken it all.
    QVERIFY(countColor(img, qRgb(255, 255, 255)) > box.width() * box.height() / 4);
}

void TestCadView::kindsNotDrawnNamedOnceWhenOpened() {
    MessageRecorder rec;
    TCADView view;
    view.resize(500, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Neither 3DSOLID nor REGION is painted; REGION appears twice in the file.
    const QByteArray solid = "0\n3DSOLID\n8\n0\n1\nABC\n";
    const QByteArray region = "0\nREGION\n8\n0\n";
    QVERIFY(view.openFile(write("mixed.dxf", dxf({line("0", 0, 0, 10, 10), region, solid, region}))));
    // A single message names each kind not drawn with its count: REGION 2, 3DSOLID 1.
    QCOMPARE(rec.texts, QStringList{QStringLiteral("그리지 않은 개체: REGION 2개, 3DSOLID 1개")});
    // It is sent as information, not as a warning.
    QCOMPARE(rec.kinds, QList<Msg::Kind>{Msg::Kind::Info});
    // Repaints, and a change to stretch with its repaint, must not repeat the message.
    view.repaint();
    view.cbStretch->setChecked(true);
    view.cbStretchClick();
    view.repaint();
    QCOMPARE(rec.texts.size(), 1);                                  // said once, not at each paint
    // A drawing that holds only what is drawn opens without a word.
    rec.clear();
    QVERIFY(view.openFile(write("plain.dxf", dxf({line("0", 0, 0, 10, 10)}))));
    QVERIFY(rec.texts.isEmpty());
}

// A drawing whose file ends before its end record opens with what was read, and says so; beside
// the kinds not drawn when there are such.
void TestCadView::fileCutShortSaysSoWhenOpened() {
    MessageRecorder rec;
    TCADView view;
    view.resize(500, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The exact note given for a file that ends before its end record.
    const QString cut = QStringLiteral("도면 파일이 중간에 끝납니다. 읽은 곳까지만 그렸습니다.");
    // VZ_FIXTURES is a macro giving the fixture folder.
    QVERIFY(view.openFile(QStringLiteral(VZ_FIXTURES "/dxf/r12_cut_short.dxf")));
    QCOMPARE(rec.texts, QStringList{cut});
    // What was read before the cut is kept: the drawing exists and is not empty.
    QVERIFY(view.drawing() && !view.drawing()->isEmpty());
    const QImage img = view.PaintBox1->grab().toImage();
    QVERIFY(countColor(img, qRgb(255, 0, 0)) > 50);                 // the red polylines read before the cut
    rec.clear();
    // A LINE and an unpainted REGION, with the closing ENDSEC and EOF cut off, so the file ends
    // inside its entities section.
    QByteArray both = dxf({line("0", 0, 0, 10, 10), "0\nREGION\n8\n0\n"});
    both.chop(QByteArray("0\nENDSEC\n0\nEOF\n").size());
    QVERIFY(view.openFile(write("both.dxf", both)));
    // Both notes come as one message: the cut note first, then the kinds line after a newline.
    QCOMPARE(rec.texts, QStringList{cut + QStringLiteral("\n그리지 않은 개체: REGION 1개")});
}

// The viewer covers the screen's work area when it opens, whether or not a window manager
// maximizes it.
void TestCadView::opensFillingTheScreensWorkArea() {
    TCADView view;
    // Checked before show: the view already sets its geometry to the work area when it is built.
    QVERIFY(view.screen());
    const QRect area = view.screen()->availableGeometry();
    QCOMPARE(view.geometry(), area);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // After showing, either the frame covers the work area, as when a window manager maximises it,
    // or the client geometry still equals it.
    QVERIFY(view.frameGeometry().contains(area) || view.geometry() == area);
    // The paint box takes nearly the full width and at least half the height of the work area.
    QVERIFY(view.PaintBox1->width() >= area.width() - 20);
    QVERIFY(view.PaintBox1->height() >= area.height() / 2);
}

// The clerk clears "Black/White", then opens another drawing through "파일열기": it opens black
// on white with the box ticked again.
void TestCadView::openingADrawingTicksBlackWhiteAgain() {
    TCADView view;
    view.resize(500, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(view.openFile(write("first.dxf", dxf({line("0", 0, 0, 100, 100)}))));
    // A real click at x = 8 clears the box through its own click path, and the default colour
    // turns white.
    QTest::mouseClick(view.cbBlackWhite, Qt::LeftButton, {}, QPoint(8, view.cbBlackWhite->height() / 2));
    QVERIFY(!view.cbBlackWhite->isChecked());
    QCOMPARE(view.drawing()->defaultColor(), QColor(Qt::white));
    const QString second = write("second.dxf", dxf({line("0", 0, 0, 50, 80)}));
    bool answered = false;
    // The next modal dialog, the file dialog the button opens, gets the second file's name typed
    // in; answered records that this succeeded.
    vztest::onNextModal([&](QWidget* dialog) {
        answered = vztest::typeFileName(dialog, second);
    });
    // Button1 opens the drawing chosen in that dialog.
    QTest::mouseClick(view.Button1, Qt::LeftButton);
    QVERIFY(answered);
    QCOMPARE(view.panel0->text(), second);
    // Opening ticks Black/White again and turns the default colour back to black.
    QVERIFY(view.cbBlackWhite->isChecked());
    QCOMPARE(view.drawing()->defaultColor(), QColor(Qt::black));
}

QTEST_MAIN(TestCadView)
#include "tst_cadview.moc"
