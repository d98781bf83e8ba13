// Image panel: the coordinate rule on screen and under the mouse, zoom list texts, pan, rotation,
// clearing and cancelling, layer selection with the rubber band, the magnifier and flattening.
#include "platform/image_loader.h"
#include "platform/image_memory.h"
#include "platform/vz_error.h"
#include "viewer/image_panel.h"
#include "viewer/image_tools.h"
#include "viewer/panel_layers.h"
#include "viewer/scale_combo.h"

#include <QImageWriter>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every pixel tells where it is: red = x & 255, green = y & 255, blue = (x >> 8) + 16 * (y >> 8).
QImage coordImage(int w, int h) {
    // Scanlines are written directly. Coordinates up to 4095 fit, since each half of blue holds a
    // value from 0 to 15. For example, (1000, 800) gets red 232, green 32 and blue 3 + 16 * 3 =
    // 51.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) line[x] = qRgb(x & 255, y & 255, (x >> 8) + 16 * (y >> 8));
    }
    return img;
}
// Inverts coordImage: blue's low four bits add multiples of 256 to x and its high four bits to y.
// Blue 51 with red 232 and green 32 gives back (1000, 800).
QPoint coordOf(QRgb c) { return QPoint(qRed(c) + 256 * (qBlue(c) & 15), qGreen(c) + 256 * (qBlue(c) >> 4)); }

// Turns the scroll bars off so the viewport keeps the whole view size. The panel is shown before
// the picture is set.
struct Panel {
    ImagePanel panel;
    explicit Panel(const QImage& img, QSize view = QSize(400, 300)) {
        panel.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        panel.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        panel.resize(view);
        panel.show();
        panel.setImage(img);
    }
    // Truncates each coordinate toward zero.
    QPoint view(double x, double y) const { return QPoint(int(x), int(y)); }
};

// Mouse events go to the viewport, where a scroll area receives them.
void press(ImagePanel& p, Qt::MouseButton b, QPoint at, Qt::KeyboardModifiers k = Qt::NoModifier) {
    QTest::mousePress(p.viewport(), b, k, at);
}
// The move event is built by hand so the held buttons travel with it, and it is sent
// synchronously.
void move(ImagePanel& p, QPoint at, Qt::MouseButtons held) {
    QMouseEvent e(QEvent::MouseMove, at, p.viewport()->mapToGlobal(at), Qt::NoButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(p.viewport(), &e);
}
void release(ImagePanel& p, Qt::MouseButton b, QPoint at) { QTest::mouseRelease(p.viewport(), b, Qt::NoModifier, at); }

// A sequence of edits as the tools ask for them: "90", "180", "+5", "-5", "bw".
void askEdits(ImagePanel& p, const QStringList& edits) {
    // Any text other than 90, 180 or bw is taken as a brightness step through toInt, so "+5" gives
    // 5 and "-5" gives -5.
    for (const QString& e : edits) {
        if (e == "90") p.rotate90();
        else if (e == "180") p.rotate180();
        else if (e == "bw") p.convertToBlackWhite();
        else p.adjustBrightness(e.toInt());
    }
}

// The same edits done at once on a bare picture.
QImage editedAtOnce(QImage img, const QStringList& edits) {
    // rotated90 and blackAndWhite return a new picture, which is assigned. rotate180 and
    // adjustBrightness change img itself, since their results are not used.
    for (const QString& e : edits) {
        if (e == "90") img = ImageOps::rotated90(img);
        else if (e == "180") ImageOps::rotate180(img);
        else if (e == "bw") img = ImageOps::blackAndWhite(img);
        else ImageOps::adjustBrightness(img, e.toInt());
    }
    return img;
}

} // namespace

class TstImagePanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- coordinates ------------------------------------------------------------------------
    void coordinateRuleUnderMouseAndOnScreen_data() {
        // The rule these rows encode is pixel = (view - offset) / scale, truncated. For example,
        // at 50 % (10 + 100) / 0.5 = 220 and (21 + 50) / 0.5 = 142. At 2000 %, (399 + 1000) / 20 =
        // 69.95 gives 69.
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<QPoint>("viewPos");
        QTest::addColumn<QPoint>("pixel");
        QTest::newRow("100% at origin") << 1.0 << QPointF(0, 0) << QPoint(10, 20) << QPoint(10, 20);
        QTest::newRow("100% scrolled") << 1.0 << QPointF(-300, -200) << QPoint(5, 7) << QPoint(305, 207);
        QTest::newRow("50% scrolled") << 0.5 << QPointF(-100, -50) << QPoint(10, 21) << QPoint(220, 142);
        QTest::newRow("300% truncates") << 3.0 << QPointF(-7, -4) << QPoint(5, 5) << QPoint(4, 3);
        QTest::newRow("150% truncates, not rounds") << 1.5 << QPointF(0, 0) << QPoint(1, 2) << QPoint(0, 1);
        QTest::newRow("2000%") << 20.0 << QPointF(-1000, -2000) << QPoint(399, 299) << QPoint(69, 114);
        QTest::newRow("5%") << 0.05 << QPointF(0, 0) << QPoint(49, 33) << QPoint(980, 660);
    }
    void coordinateRuleUnderMouseAndOnScreen() {
        QFETCH(double, scale);
        QFETCH(QPointF, offset);
        QFETCH(QPoint, viewPos);
        QFETCH(QPoint, pixel);
        Panel t(coordImage(1200, 900));
        t.panel.setScale(scale);
        t.panel.setOffset(offset);
        QCOMPARE(t.panel.offset(), offset);
        // viewToImage, the painted view and a mouse press must all give the same pixel for one
        // view position.
        QCOMPARE(t.panel.viewToImage(viewPos), pixel);
        // the view shows that very pixel there
        const QImage shown = t.panel.captureView();
        QCOMPARE(coordOf(shown.pixel(viewPos)), pixel);
        // and a press there reports it
        QSignalSpy pressed(&t.panel, &ImagePanel::viewPressed);
        // Pan mode 0 keeps the press from panning, so it is reported through viewPressed with the
        // picture pixel.
        t.panel.setPanMode(0);
        press(t.panel, Qt::RightButton, viewPos);
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(pressed.at(0).at(0).toPoint(), pixel);
    }

    // Centring on (1000, 800) and then zooming to 400 % must leave the same picture pixel at the
    // view centre.
    void zoomKeepsTheViewCentre() {
        Panel t(coordImage(2000, 2000));
        t.panel.centreOn(QPointF(1000, 800));
        t.panel.setScale(4.0);
        QCOMPARE(t.panel.viewCentreImagePixel(), QPoint(1000, 800));
    }

    // ---- zoom list --------------------------------------------------------------------------
    void zoomTexts_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("scaleBefore");
        QTest::addColumn<QString>("textAfter");
        QTest::addColumn<double>("scaleAfter");
        // Input outside 1 % to 2000 %, or with letters in it, restores the current zoom's text and
        // leaves the scale unchanged. Blanks are dropped, and a number with no sign still counts
        // as a percentage.
        QTest::newRow("0% gives back the zoom") << "0%" << 1.0 << "100%" << 1.0;
        QTest::newRow("-5% gives back the zoom") << "-5%" << 0.5 << "50%" << 0.5;
        QTest::newRow("2000% is 20 times") << "2000%" << 1.0 << "2000%" << 20.0;
        QTest::newRow("2001% gives back the zoom") << "2001%" << 0.25 << "25%" << 0.25;
        QTest::newRow("blanks between digits") << "1 5 0 %" << 1.0 << "150%" << 1.5;
        QTest::newRow("letters give back the zoom") << "10a0%" << 1.0 << "100%" << 1.0;
        QTest::newRow("1%") << "1" << 1.0 << "1%" << 0.01;
        // Both rows zoom to a value that is exactly half a percent away from two neighbours: 12.5
        // rounds down to the even 12 and 13.5 up to the even 14.
        QTest::newRow("halves to even, down") << "x" << 0.125 << "12%" << 0.125;
        QTest::newRow("halves to even, up") << "x" << 0.135 << "14%" << 0.135;
    }
    void zoomTexts() {
        QFETCH(QString, typed);
        QFETCH(double, scaleBefore);
        QFETCH(QString, textAfter);
        QFETCH(double, scaleAfter);
        Panel t(coordImage(100, 100));
        ScaleCombo combo(ScaleCombo::ListA);
        combo.setPanel(&t.panel);
        t.panel.setScale(scaleBefore);
        combo.setEditText(typed);
        // ScaleComboChange applies the edited text. Afterwards, the cursor must sit just before
        // the trailing percent sign, at the text length minus one.
        combo.ScaleComboChange();
        QCOMPARE(combo.currentText(), textAfter);
        QCOMPARE(t.panel.scale(), scaleAfter);
        QCOMPARE(combo.lineEdit()->cursorPosition(), int(textAfter.size()) - 1);
    }

    void emptyZoomTextChangesNothing() {
        double s = 0;
        QString text;
        // Blanks and a sign with no digits make parseZoomText return false, meaning no change.
        QVERIFY(!ScaleCombo::parseZoomText(QStringLiteral(" % "), 1.0, &s, &text));
    }

    // Each typed digit zooms at once and shows the percent sign after the digits: 1 % is 0.01, 15
    // % is 0.15, 150 % is 1.5. A letter is ignored and the text stays.
    void typedDigitsGoBeforeThePercentSign() {
        Panel t(coordImage(100, 100));
        ScaleCombo combo(ScaleCombo::ListA);
        combo.setPanel(&t.panel);
        combo.lineEdit()->clear();
        QStringList seen;
        for (const char* k : {"1", "5", "0"}) {
            QTest::keyClicks(combo.lineEdit(), QString::fromLatin1(k));
            seen << combo.currentText();
        }
        QCOMPARE(seen, QStringList({"1%", "15%", "150%"}));
        QCOMPARE(t.panel.scale(), 1.5);
        QTest::keyClicks(combo.lineEdit(), QStringLiteral("q"));
        QCOMPARE(combo.currentText(), QStringLiteral("150%"));
    }

    void zoomListsAndSteps() {
        // ListA has 16 entries with 100 % at index 9; ListB has 15 with 50 % at index 4.
        QCOMPARE(ScaleCombo::items(ScaleCombo::ListA).size(), 16);
        QCOMPARE(ScaleCombo::items(ScaleCombo::ListA).at(9), QStringLiteral("100%"));
        QCOMPARE(ScaleCombo::items(ScaleCombo::ListB).size(), 15);
        QCOMPARE(ScaleCombo::items(ScaleCombo::ListB).at(4), QStringLiteral("50%"));
        Panel t(coordImage(100, 100));
        ScaleCombo combo(ScaleCombo::ListA);
        combo.setPanel(&t.panel);
        combo.chooseItem(9);
        QCOMPARE(t.panel.scale(), 1.0);   // choosing in code does not zoom
        // One step up from 100 % in ListA goes to the next entry, 200 %, and zooms to it.
        combo.stepZoom(+1);
        QCOMPARE(combo.currentText(), QStringLiteral("200%"));
        QCOMPARE(t.panel.scale(), 2.0);
        combo.setEditText(QStringLiteral("150%"));
        combo.stepZoom(+1);   // no item has that text: nothing
        QCOMPARE(t.panel.scale(), 2.0);
        combo.setEditText(QStringLiteral("abc"));
        // zoomNumber throws VzError when the text holds no number.
        QVERIFY_THROWS_EXCEPTION(VzError, combo.zoomNumber());
    }

    // ---- pan --------------------------------------------------------------------------------
    void panOnlyWithLeftButtonInPanMode() {
        // Only a left press in pan mode starts a drag. A right press or release neither starts nor
        // ends it.
        Panel t(coordImage(2000, 2000));
        t.panel.setOffset(QPointF(-500, -500));
        // right press never pans
        press(t.panel, Qt::RightButton, QPoint(100, 100));
        QVERIFY(!t.panel.PanDragging());
        release(t.panel, Qt::RightButton, QPoint(100, 100));
        // a layer tool in use: no pan
        t.panel.setPanMode(0);
        press(t.panel, Qt::LeftButton, QPoint(100, 100));
        QVERIFY(!t.panel.PanDragging());
        release(t.panel, Qt::LeftButton, QPoint(100, 100));
        // pan mode: the picture follows the mouse
        t.panel.setPanMode(1);
        press(t.panel, Qt::LeftButton, QPoint(100, 100));
        QVERIFY(t.panel.PanDragging());
        move(t.panel, QPoint(130, 90), Qt::LeftButton);
        // The mouse moved by (30, -10), so the offset goes from (-500, -500) to (-470, -510).
        QCOMPARE(t.panel.offset(), QPointF(-470, -510));
        // a right release does not end the drag
        release(t.panel, Qt::RightButton, QPoint(130, 90));
        QVERIFY(t.panel.PanDragging());
        release(t.panel, Qt::LeftButton, QPoint(130, 90));
        QVERIFY(!t.panel.PanDragging());
    }

    // ---- rotation ---------------------------------------------------------------------------
    void rotation_data() {
        QTest::addColumn<int>("format");
        QTest::newRow("32-bit") << int(QImage::Format_RGB32);
        QTest::newRow("greyscale") << int(QImage::Format_Grayscale8);
        QTest::newRow("1-bit") << int(QImage::Format_Mono);
    }
    void rotation() {
        QFETCH(int, format);
        // 3 x 2, all pixels different (1-bit: a pattern)
        QImage src(3, 2, QImage::Format_RGB32);
        const QRgb values[6] = {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF000000};
        const QRgb grey[6] = {qRgb(10, 10, 10), qRgb(20, 20, 20), qRgb(30, 30, 30),
                              qRgb(40, 40, 40), qRgb(50, 50, 50), qRgb(60, 60, 60)};
        for (int i = 0; i < 6; ++i)
            src.setPixel(i % 3, i / 3, format == QImage::Format_Mono ? values[i] : grey[i]);
        if (format == QImage::Format_RGB32) src.setPixel(2, 1, qRgb(1, 2, 3));
        src = src.convertToFormat(QImage::Format(format));
        Panel t(src);
        t.panel.setScale(2.0);
        // A clockwise turn takes pixel (x, y) of a picture 2 rows high to (2 - 1 - y, x), so (0,
        // 0) lands at (1, 0).
        t.panel.rotate90();
        const QImage r = t.panel.image();
        QCOMPARE(r.size(), QSize(2, 3));
        QCOMPARE(int(r.format()), format);   // the native format stays
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) QCOMPARE(r.pixel(2 - 1 - y, x), src.pixel(x, y));
        QCOMPARE(r.pixel(1, 0), src.pixel(0, 0));   // top-right was top-left
        // Turning keeps the zoom.
        QCOMPARE(t.panel.scale(), 2.0);
        t.panel.rotate180();
        const QImage h = t.panel.image();
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 2; ++x) QCOMPARE(h.pixel(1 - x, 2 - y), r.pixel(x, y));
    }

    // Edits asked for while the file is still loading (with a reduced preview on the screen, or
    // with nothing of the file yet) do not wait for it, and give the picture that the same edits
    // asked for after the loading give, which is the picture the edits make at once.
    void editWhileLoadingEqualsEditAfterwards_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("edits");
        // Three files crossed with four edit sequences make 12 rows.
        const QStringList files{"colour.jpg", "sheet.tif", "grey.png"};
        const QList<QStringList> sequences{{"90"}, {"180", "+5"}, {"+5", "90", "90", "90", "-5"}, {"bw", "90"}};
        for (const QString& f : files)
            for (const QStringList& e : sequences)
                QTest::newRow(qPrintable(f + QLatin1Char(' ') + e.join(QLatin1Char(' ')))) << f << e;
    }
    void editWhileLoadingEqualsEditAfterwards() {
        QFETCH(QString, file);
        QFETCH(QStringList, edits);
        // The directory is static, so each file is written once and reused by later rows.
        static QTemporaryDir dir;
        const QString path = dir.filePath(file);
        if (!QFile::exists(path)) {
            if (file.endsWith("jpg")) {
                QVERIFY(coordImage(3001, 2003).save(path, "jpeg"));   // large enough for a preview
            } else if (file.endsWith("tif")) {
                QImage mono = coordImage(1203, 907).convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
                QImageWriter w(path, "tiff");
                w.setCompression(1);
                QVERIFY(w.write(mono));
            } else {
                QVERIFY(coordImage(301, 207).convertToFormat(QImage::Format_Grayscale8).save(path, "png"));
            }
        }
        // The expected picture applies the same edits, at once, to what the loader returns.
        const QImage expected = editedAtOnce(ImageLoader::load(path), edits);
        const QSize shown = expected.size();

        ImagePanel during;
        during.resize(400, 300);
        during.show();
        during.openFile(path);
        askEdits(during, edits);
        // Right after the edits are asked for, the panel must still be loading with edits pending,
        // which shows the calls did not block on the load.
        QVERIFY2(during.isLoading(), "an edit waited for the loading");
        QVERIFY(during.isEditing());

        ImagePanel after;
        after.resize(400, 300);
        after.show();
        after.openFile(path);
        after.waitForLoad();
        askEdits(after, edits);
        // The edited size is known before the edits finish; one 90 turn, for example, swaps width
        // and height.
        QCOMPARE(after.imageSize(), shown);   // the edited size is known at once

        for (ImagePanel* p : {&during, &after}) {
            const QImage got = p->image();
            // image() has waited for the edits, so none remain pending, and both panels must hold
            // the same picture, format and path.
            QVERIFY(!p->isEditing());
            QCOMPARE(got.format(), expected.format());
            QCOMPARE(got, expected);
            QCOMPARE(p->imageSize(), shown);
            QCOMPARE(p->filePath(), path);
        }
    }

    // At 100 % the screen shows the edited picture from the first paint after the command, while
    // the edit itself still runs: the same pixels as once it is done. On a large picture a further
    // turn asked for while the first runs shows the whole view at once too, at half the resolution
    // (a quarter when the machine has no core free) until the edits are done. Zoom and scroll stay.
    void screenShowsTheEditAtOnce_data() {
        // exact means the quick view must match the final one pixel for pixel. Otherwise each view
        // pixel may show a picture pixel up to near away in x and in y.
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("exact");
        QTest::newRow("turn") << QStringList{"90"} << false << true;
        QTest::newRow("half turn and lighter") << QStringList{"180", "+5"} << false << true;
        QTest::newRow("turned, then black and white") << QStringList{"90", "bw"} << false << true;
        QTest::newRow("turned twice") << QStringList{"90", "90"} << false << false;
        QTest::newRow("turned three times") << QStringList{"90", "90", "90"} << false << false;
        QTest::newRow("half turn and a turn") << QStringList{"180", "90"} << false << false;
        QTest::newRow("busy: turn") << QStringList{"90"} << true << true;
        QTest::newRow("busy: turned, then black and white") << QStringList{"90", "bw"} << true << true;
        QTest::newRow("busy: turned twice") << QStringList{"90", "90"} << true << false;
        QTest::newRow("busy: turned three times") << QStringList{"90", "90", "90"} << true << false;
        QTest::newRow("busy: half turn and a turn") << QStringList{"180", "90"} << true << false;
    }
    void screenShowsTheEditAtOnce() {
        QFETCH(QStringList, edits);
        QFETCH(bool, busy);
        QFETCH(bool, exact);
        // Zero idle cores stands for a busy machine. The guard resets the count to -1 however the
        // function is left, including a failed check's early return.
        ImageMemory::setIdleCores(busy ? 0 : QThread::idealThreadCount());
        const auto askSystem = qScopeGuard([] { ImageMemory::setIdleCores(-1); });
        const QImage picture = coordImage(4000, 3200);   // 50 MB
        Panel t(picture);
        t.panel.setOffset(QPointF(-120, -90));
        askEdits(t.panel, edits);
        QVERIFY(t.panel.isEditing());
        // The view is grabbed right after the command, while the edits still run.
        const QImage quick = t.panel.viewport()->grab().toImage();
        const QImage full = t.panel.image();   // waits for the edits
        QVERIFY(!t.panel.isEditing());
        // The finished picture must equal the edits done at once on a bare picture.
        QCOMPARE(full, editedAtOnce(picture, edits));
        const QImage done = t.panel.viewport()->grab().toImage();
        if (exact) {
            QCOMPARE(done, quick);
        } else {
            const int near = busy ? 3 : 1;   // pixels of the full picture a quick pixel stands for
            for (int y = 0; y < done.height(); ++y)
                for (int x = 0; x < done.width(); ++x) {
                    const QPoint d = coordOf(done.pixel(x, y)) - coordOf(quick.pixel(x, y));
                    if (std::abs(d.x()) > near || std::abs(d.y()) > near)
                        QFAIL(qPrintable(QStringLiteral("view (%1, %2) shows (%3, %4), then (%5, %6)")
                                             .arg(x).arg(y).arg(coordOf(quick.pixel(x, y)).x()).arg(coordOf(quick.pixel(x, y)).y())
                                             .arg(coordOf(done.pixel(x, y)).x()).arg(coordOf(done.pixel(x, y)).y())));
                }
        }
        // The edits leave the zoom at 100 %.
        QCOMPARE(t.panel.scale(), 1.0);
    }

    // A new picture (or an emptied panel) drops the edits still queued for the old one; a print
    // or flattening in between waits for them.
    void newPictureDropsQueuedEdits() {
        Panel t(coordImage(300, 200));
        t.panel.rotate90();
        t.panel.adjustBrightness(5);
        // Setting a new picture drops the pending turn and brightness step, so the new picture
        // comes back unedited.
        t.panel.setImage(coordImage(30, 20));
        QVERIFY(!t.panel.isEditing());
        QCOMPARE(t.panel.image(), coordImage(30, 20));
        t.panel.rotate90();
        t.panel.clearImage();
        QVERIFY(t.panel.isEmpty());
        QVERIFY(t.panel.image().isNull());
        t.panel.setImage(coordImage(30, 20));
        t.panel.rotate90();
        // renderImage waits for the queued turn. The 20 x 30 rectangle covers the whole turned 30
        // x 20 picture, which comes back in RGB32.
        const QImage printed = t.panel.renderImage(QRectF(0, 0, 20, 30), 1.0, RenderPurpose::Output, false);
        QCOMPARE(printed, ImageOps::rotated90(coordImage(30, 20)).convertToFormat(QImage::Format_RGB32));
        // a panel closed while its edits run and wait: they go with it, and nothing comes back to it
        auto* gone = new ImagePanel;
        gone->setImage(coordImage(3000, 2000));
        gone->rotate90();
        gone->adjustBrightness(5);
        QVERIFY(gone->isEditing());
        delete gone;
        // The wait processes events for 300 ms, so any result still queued for the deleted panel
        // would be delivered within it.
        QTest::qWait(300);
    }

    void rotatingAnEmptyPanelDoesNothing() {
        ImagePanel p;
        // Turning an empty panel must neither emit imageChanged nor give it a picture.
        QSignalSpy changed(&p, &ImagePanel::imageChanged);
        p.rotate90();
        p.rotate180();
        QCOMPARE(changed.count(), 0);
        QVERIFY(p.isEmpty());
    }

    // ---- clear and cancel -------------------------------------------------------------------
    void clearLayersLeavesABlackPictureAtScaleOne() {
        // ClearLayers must remove every layer, the band and the selection, reset the zoom to 1 and
        // leave a black picture of the same size.
        Panel t(coordImage(40, 30));
        t.panel.setScale(4.0);
        t.panel.addMagnifier(400);
        t.panel.ClearLayers();
        QCOMPARE(t.panel.layerCount(), 0);
        QVERIFY(!t.panel.RubberBand());
        QVERIFY(!t.panel.SelectedLayer());
        QCOMPARE(t.panel.scale(), 1.0);
        const QImage img = t.panel.image().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(img.size(), QSize(40, 30));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) QCOMPARE(img.pixel(x, y), 0xFF000000u);
        // the next selection makes a fresh band
        PositionedLayer* m = t.panel.CreateMarkerLayer();
        t.panel.SelectMarkerLayer(m);
        QVERIFY(t.panel.RubberBand());
        // The new band is the last entry of the layer list.
        QCOMPARE(t.panel.layers().last(), static_cast<PanelLayer*>(t.panel.RubberBand()));
    }

    void cancelFreesOnlyTheSelectedLayer() {
        Panel t(coordImage(400, 300));
        t.panel.setPanMode(1);
        // Cancelling with nothing selected returns false and leaves pan mode as it was.
        QVERIFY(!t.panel.CancelActiveLayer());   // nothing selected: nothing happens
        QCOMPARE(t.panel.PanMode(), 1);
        PositionedLayer* first = t.panel.addMagnifier(100);
        PositionedLayer* second = t.panel.addMagnifier(100);
        // Adding a magnifier leaves pan mode and selects the new layer. Cancel removes only that
        // layer, restores pan mode 1 and hides the band.
        QCOMPARE(t.panel.PanMode(), 0);
        QCOMPARE(t.panel.SelectedLayer(), static_cast<PanelLayer*>(second));
        QVERIFY(t.panel.CancelActiveLayer());
        QCOMPARE(t.panel.PanMode(), 1);
        QVERIFY(t.panel.hasLayer(first));
        QVERIFY(!t.panel.hasLayer(second));
        QVERIFY(!t.panel.SelectedLayer());
        QVERIFY(!t.panel.RubberBand()->isVisible());
    }

    // ---- selection and rubber band ----------------------------------------------------------
    void selectingTwiceDoesNothing() {
        Panel t(coordImage(100, 100));
        PositionedLayer* m = t.panel.CreateMarkerLayer();
        QSignalSpy sel(&t.panel, &ImagePanel::selectionChanged);
        t.panel.SelectMarkerLayer(m);
        t.panel.SelectMarkerLayer(m);
        t.panel.SelectMarkerLayer(nullptr);
        t.panel.SelectMarkerLayer(nullptr);
        // Selecting the same layer again, or nothing twice, emits nothing more, so only two
        // signals arrive. The band stays, hidden.
        QCOMPARE(sel.count(), 2);
        QVERIFY(t.panel.RubberBand());   // stays, hidden
        QVERIFY(!t.panel.RubberBand()->isVisible());
    }

    void ctrlResizeKeepsTheCentre_data() {
        QTest::addColumn<int>("drag");
        QTest::addColumn<int>("keys");
        QTest::addColumn<QRectF>("proposed");
        QTest::addColumn<QRectF>("result");
        // All rows start from (0, 0, 100, 60), whose centre is (50, 30).
        const QRectF o(0, 0, 100, 60);
        // With Ctrl held, an edge moved by 20 moves the opposite edge by 20 the other way: right
        // to 120 and left to -20, width 140. Move, plain drags and Shift pass the proposed
        // rectangle through.
        QTest::newRow("ctrl right edge +20") << int(BandDrag::Right) << int(Qt::ControlModifier)
                                             << QRectF(0, 0, 120, 60) << QRectF(-20, 0, 140, 60);
        // A left edge dragged past the centre gives a narrow rectangle still centred at 50, not a
        // flipped one.
        QTest::newRow("ctrl left edge past the centre") << int(BandDrag::Left) << int(Qt::ControlModifier)
                                                        << QRectF(70, 0, 30, 60) << QRectF(48, 0, 4, 60);
        QTest::newRow("plain edge drag") << int(BandDrag::Right) << 0 << QRectF(0, 0, 120, 60)
                                         << QRectF(0, 0, 120, 60);
        QTest::newRow("shift is not ctrl") << int(BandDrag::Bottom) << int(Qt::ShiftModifier)
                                           << QRectF(0, 0, 100, 80) << QRectF(0, 0, 100, 80);
        QTest::newRow("ctrl move moves") << int(BandDrag::Move) << int(Qt::ControlModifier)
                                         << QRectF(10, 10, 100, 60) << QRectF(10, 10, 100, 60);
        // A corner moved by (10, 10) grows all four sides by 10 around the centre (50, 30).
        QTest::newRow("ctrl corner") << int(BandDrag::BottomRight) << int(Qt::ControlModifier)
                                     << QRectF(0, 0, 110, 70) << QRectF(-10, -10, 120, 80);
    }
    void ctrlResizeKeepsTheCentre() {
        QFETCH(int, drag);
        QFETCH(int, keys);
        QFETCH(QRectF, proposed);
        QFETCH(QRectF, result);
        QCOMPARE(MarkerRubberBandResizing(QRectF(0, 0, 100, 60), proposed, BandDrag(drag),
                                          Qt::KeyboardModifiers(keys)),
                 result);
    }

    void bandDragMovesAndResizesTheLayer() {
        Panel t(coordImage(1000, 1000));
        // 200 - 32 = 168 and 150 - 32 = 118.
        PositionedLayer* m = t.panel.CreateMarkerLayer();   // 64 x 64 at the view centre (200, 150)
        QCOMPARE(m->location(), QRectF(168, 118, 64, 64));
        t.panel.SelectMarkerLayer(m);
        // move from inside
        press(t.panel, Qt::LeftButton, QPoint(200, 150));
        move(t.panel, QPoint(210, 160), Qt::LeftButton);
        release(t.panel, Qt::LeftButton, QPoint(210, 160));
        // Dragging from inside moves by (10, 10), so the corner goes from (168, 118) to (178,
        // 128).
        QCOMPARE(m->location(), QRectF(178, 128, 64, 64));
        // the right-edge handle, dragged far left: never below 1 x 1
        press(t.panel, Qt::LeftButton, QPoint(242, 160));
        move(t.panel, QPoint(0, 160), Qt::LeftButton);
        release(t.panel, Qt::LeftButton, QPoint(0, 160));
        QCOMPARE(m->location().width(), 1.0);
        // a press on an unselected layer selects it
        t.panel.SelectMarkerLayer(nullptr);
        // A right press at the layer's left edge, x = 178, selects it.
        press(t.panel, Qt::RightButton, QPoint(178, 150));
        QCOMPARE(t.panel.SelectedLayer(), static_cast<PanelLayer*>(m));
    }

    // ---- magnifier --------------------------------------------------------------------------
    void lensSize_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<double>("side");
        // The lens side is 320 view pixels divided by the zoom: 320 at 100 %, 640 at 50 %, 160 at
        // 200 %.
        QTest::newRow("100%") << 100 << 320.0;
        QTest::newRow("50%") << 50 << 640.0;
        QTest::newRow("200%") << 200 << 160.0;
    }
    void lensSize() {
        QFETCH(int, zoom);
        QFETCH(double, side);
        Panel t(coordImage(2000, 2000));
        t.panel.setScale(zoom / 100.0);
        PositionedLayer* lens = t.panel.addMagnifier(zoom);
        QCOMPARE(lens->location().width(), side);
        QCOMPARE(lens->location().height(), side);
        QCOMPARE(lens->location().center(), QPointF(t.panel.viewCentreImagePixel()));
        // 320 view pixels on the screen at the zoom it was made at
        QCOMPARE(lens->location().width() * t.panel.scale(), 320.0);
    }

    void lensReadsWhatLiesBeneath() {
        // left half black, right half white; a lens at the centre
        QImage img(400, 300, QImage::Format_RGB32);
        img.fill(Qt::black);
        for (int y = 0; y < 300; ++y)
            for (int x = 200; x < 400; ++x) img.setPixel(x, y, qRgb(255, 255, 255));
        Panel t(img);
        t.panel.addMagnifier(100);
        MagnifierSettings s = t.panel.magnifierSettings();
        // A new lens starts at magnification 10 and opacity 255.
        QCOMPARE(s.magnification, 10);
        QCOMPARE(s.opacity, 255);
        // turn 90: what lies right of the centre shows below it
        s.magnification = 0;
        s.rotation = 90;
        t.panel.setMagnifierSettings(s);
        QImage v = t.panel.captureView();
        QCOMPARE(v.pixel(200, 200), qRgb(255, 255, 255));
        QCOMPARE(v.pixel(200, 100), qRgb(0, 0, 0));
        QCOMPARE(v.pixel(100, 10), qRgb(0, 0, 0));   // outside the lens: the view as it is
        s.rotation = -90;
        t.panel.setMagnifierSettings(s);
        v = t.panel.captureView();
        QCOMPARE(v.pixel(200, 100), qRgb(255, 255, 255));
        // magnification 10: a white pixel 3 right of the centre spreads over 30 pixels
        QImage dot(400, 300, QImage::Format_RGB32);
        dot.fill(Qt::black);
        // The dot is 3 pixels right of the centre (200, 150). Under the lens it must show at (235,
        // 155) and no longer at its own place.
        dot.setPixel(203, 150, qRgb(255, 255, 255));
        t.panel.setImage(dot);
        s.rotation = 0;
        s.magnification = 50;
        t.panel.setMagnifierSettings(s);
        v = t.panel.captureView();
        QCOMPARE(v.pixel(235, 155), qRgb(255, 255, 255));
        QCOMPARE(v.pixel(203, 150), qRgb(0, 0, 0));
        // opacity 0: the frame only
        s.opacity = 0;
        t.panel.setMagnifierSettings(s);
        v = t.panel.captureView();
        // With opacity 0, the lens contents are not drawn, so the dot shows where it lies.
        QCOMPARE(v.pixel(203, 150), qRgb(255, 255, 255));
    }

    void lensMadeAtLowZoomStaysCheapAtHighZoom() {
        Panel t(coordImage(4000, 4000));
        t.panel.setScale(0.05);
        // The lens is made at 5 %, then the view zooms to 2000 %. The view must still capture at
        // its 400 x 300 size.
        t.panel.addMagnifier(5);   // 6400 picture pixels wide
        t.panel.setScale(20.0);    // 128000 view pixels wide: only the visible part is worked
        const QImage v = t.panel.captureView();
        QCOMPARE(v.size(), QSize(400, 300));
    }

    void flattenPaintsTheLensInPicturePixels() {
        QImage img(400, 300, QImage::Format_RGB32);
        img.fill(Qt::black);
        img.setPixel(201, 150, qRgb(255, 255, 255));
        Panel t(img);
        t.panel.setScale(0.5);
        // At 50 %, the lens is placed at 100 x 100 picture pixels around the centre with
        // magnification 50. Flattening must remove all layers, paint the lens in picture pixels
        // and keep the zoom.
        t.panel.centreOn(QPointF(200, 150));
        PositionedLayer* lens = t.panel.addMagnifier(50);
        lens->setLocation(QRectF(150, 100, 100, 100));
        MagnifierSettings s = t.panel.magnifierSettings();
        s.magnification = 50;
        t.panel.setMagnifierSettings(s);
        t.panel.FlattenLayers();
        QCOMPARE(t.panel.layerCount(), 0);
        const QImage f = t.panel.image();
        QCOMPARE(f.size(), QSize(400, 300));
        // picture pixel 201 (1 right of the centre 200) spans 10 pixels from 210
        QCOMPARE(f.pixel(212, 152), qRgb(255, 255, 255));
        QCOMPARE(f.pixel(201, 150), qRgb(0, 0, 0));
        QCOMPARE(t.panel.scale(), 0.5);
    }

    // ---- stamps and flattening --------------------------------------------------------------
    void stampCentredOnTheVisibleArea() {
        Panel t(coordImage(2000, 2000));
        t.panel.setScale(2.0);
        // At 200 %, the stamp is centred on the view centre (500, 300): 500 - 50.5 = 449.5 and 300
        // - 20 = 280, through 550.5 and 320.
        t.panel.centreOn(QPointF(500, 300));
        QCOMPARE(t.panel.viewCentreImagePixel(), QPoint(500, 300));
        QImage stamp(101, 40, QImage::Format_ARGB32);
        stamp.fill(qRgba(255, 0, 0, 255));
        PanelLayer* l = t.panel.addStamp(stamp);
        QCOMPARE(l->location(), QRectF(QPointF(449.5, 280), QPointF(550.5, 320)));
        // A new stamp leaves pan mode and is selected.
        QCOMPARE(t.panel.PanMode(), 0);
        QCOMPARE(t.panel.SelectedLayer(), l);
        t.panel.FlattenLayers();
        QCOMPARE(t.panel.layerCount(), 0);
        QCOMPARE(t.panel.image().pixel(500, 300), qRgb(255, 0, 0));
        // Row 330 lies below the stamp's bottom at 320, so flattening leaves it as it was.
        QCOMPARE(t.panel.image().pixel(500, 330), coordImage(2000, 2000).pixel(500, 330));
    }

    void flattenWithoutLayersKeepsThePicture() {
        QImage mono(64, 32, QImage::Format_Mono);
        mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        mono.fill(1);
        Panel t(mono);
        // With no layers, flattening keeps the 1-bit format instead of converting.
        t.panel.FlattenLayers();
        QCOMPARE(t.panel.image().format(), QImage::Format_Mono);
    }

    void outputAndScreenShareOnePaint() {
        Panel t(coordImage(800, 600));
        t.panel.setScale(1.0);
        QImage stamp(10, 10, QImage::Format_ARGB32);
        stamp.fill(qRgb(0, 255, 0));
        t.panel.addStamp(stamp);   // at (195, 145)-(205, 155)
        // The output rectangle starts at (190, 140), so output pixel (10, 10) is picture pixel
        // (200, 150), inside the stamp.
        const QImage out = t.panel.renderImage(QRectF(190, 140, 20, 20), 1.0);
        QCOMPARE(out.pixel(10, 10), qRgb(0, 255, 0));
        // (191, 141) lies under a handle of the selection's band, which is not printed
        QCOMPARE(out.pixel(1, 1), coordImage(800, 600).pixel(191, 141));
        // while the screen shows it
        const QImage screen = t.panel.viewport()->grab().toImage();
        // The on-screen view must differ from the picture at (191, 141), unlike the output.
        QVERIFY(screen.pixel(191, 141) != coordImage(800, 600).pixel(191, 141));
    }
};

// Generates main and runs the slots. The moc include serves the Q_OBJECT class declared in this
// .cpp file.
QTEST_MAIN(TstImagePanel)
#include "tst_image_panel.moc"
