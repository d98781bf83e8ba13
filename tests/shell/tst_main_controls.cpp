// The two small controls of the main window and the administration windows: the gradient round
// button and the image label.
#include "shell/grad_round_btn.h"
#include "shell/image_label.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Tests the rounded gradient button and the image label by rendering them offscreen into images
// and checking single pixels, and checks the button's static helpers (row span, rounded
// multiply-divide, row colour) that its painting is compared against. The render helper and the
// squares image list feed every pixel check. The button cases trace a 50 x 25 button, whose
// default round degree is 3. The label cases cover auto-size, text placement, disabled drawing and
// accelerator focus. Each slot builds its own widget, so no state carries from one case to the
// next.
QImage render(QWidget& w) {
    // Starting from transparent ARGB32 means a cut corner that the widget never paints reads back
    // with alpha 0, which the round-degree case relies on.
    QImage img(w.size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    // Only DrawChildren is passed, without DrawWindowBackground, so the pixels come from the
    // widget's own paint code and not from a palette fill.
    w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

// Builds n solid green pixmaps of side x side and sets the list size to match; that green is what
// the label case looks for to tell a drawn picture from background.
ImageListPtr squares(int n, int side) {
    auto list = std::make_shared<ImageList>();
    list->size = QSize(side, side);
    for (int i = 0; i < n; ++i) {
        QPixmap pm(side, side);
        pm.fill(QColor(0, 160, 0));
        list->images << pm;
    }
    return list;
}

} // namespace

class TestControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // For a 50 x 25 button at degree 3 the cut shrinks from 3 on the top row to none by row 3, and
    // rows up to 22 (height minus degree) stay full. The bottom rows then cut 1 and 2. Right is
    // always 50 minus left, and degree 0 cuts nothing.
    void gradientRowsAreCutAtTheCorners_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("round");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::newRow("top row, degree 3") << 0 << 3 << 3 << 47;
        QTest::newRow("second row") << 1 << 3 << 2 << 48;
        QTest::newRow("first full row") << 3 << 3 << 0 << 50;
        QTest::newRow("last full row (H - r)") << 22 << 3 << 0 << 50;
        QTest::newRow("bottom cut") << 23 << 3 << 1 << 49;
        QTest::newRow("bottom row") << 24 << 3 << 2 << 48;
        QTest::newRow("degree 0 is square") << 0 << 0 << 0 << 50;
    }
    void gradientRowsAreCutAtTheCorners() {
        QFETCH(int, row);
        QFETCH(int, round);
        QFETCH(int, left);
        QFETCH(int, right);
        // The arguments are row, width 50, height 25 and the degree; first and second are the two
        // ends of the painted part of that row.
        const auto span = TGradRoundBtn::rowSpan(row, 50, 25, round);
        QCOMPARE(span.first, left);
        QCOMPARE(span.second, right);
    }

    // Halves round away from zero: 1*1/2 = 0.5 gives 1, -0.5 gives -1, 5/4 = 1.25 gives 1, and
    // -58*12/25 = -27.84 gives -28.
    void gradientColoursRoundLikeMulDiv() {
        QCOMPARE(TGradRoundBtn::mulDiv(1, 1, 2), 1);
        QCOMPARE(TGradRoundBtn::mulDiv(-1, 1, 2), -1);
        QCOMPARE(TGradRoundBtn::mulDiv(5, 1, 4), 1);
        QCOMPARE(TGradRoundBtn::mulDiv(-58, 12, 25), -28);
        const QColor white(255, 255, 255), grey = colorFromBgr(12961221);
        QCOMPARE(grey, QColor(0xC5, 0xC5, 0xC5));
        // The expected colours agree with begin + mulDiv(end - begin, row, height) per channel:
        // from 255 to 197 the difference is -58, so row 12 gives 255 - 28 = 227 and row 24 gives
        // 255 - 56 (from -55.68) = 199.
        QCOMPARE(TGradRoundBtn::rowColor(white, grey, 0, 25), white);
        QCOMPARE(TGradRoundBtn::rowColor(white, grey, 12, 25), QColor(227, 227, 227));
        QCOMPARE(TGradRoundBtn::rowColor(white, grey, 24, 25), QColor(199, 199, 199));
    }

    // When up, the button draws a white highlight on row 1 and shades toward the end colour. When
    // down, every sampled pixel is the begin colour, so the pressed face is flat and has neither
    // highlight nor right-hand shadow line.
    void pressedButtonIsFlatWithoutEdgeLines() {
        TGradRoundBtn b;
        b.resize(50, 25);
        b.setBeginColor(QColor(200, 220, 255));
        b.setEndColor(QColor(20, 40, 80));
        const QImage up = render(b);
        QCOMPARE(QColor(up.pixel(25, 1)), QColor(Qt::white));   // highlight line on the upper edge
        QVERIFY(QColor(up.pixel(25, 20)) != QColor(200, 220, 255));
        b.setDown(true);
        const QImage down = render(b);
        QCOMPARE(QColor(down.pixel(25, 1)), QColor(200, 220, 255));
        QCOMPARE(QColor(down.pixel(25, 20)), QColor(200, 220, 255));
        QCOMPARE(QColor(down.pixel(48, 12)), QColor(200, 220, 255));   // no shadow line on the right
    }

    void mouseOverUsesItsOwnGradient() {
        TGradRoundBtn b;
        b.resize(50, 25);
        b.setMouseInBeginColor(QColor(255, 0, 0));
        b.setMouseInEndColor(QColor(0, 0, 255));
        QSignalSpy entered(&b, &TGradRoundBtn::mouseEntered);
        // A synthetic enter event is enough to set mouseIn and emit mouseEntered once, with no
        // real cursor movement.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&b, &enter);
        QVERIFY(b.mouseIn());
        QCOMPARE(entered.count(), 1);
        const QImage img = render(b);
        // Rows 3 and 21 lie in the full-width band of a degree-3 button, so the sampled pixels are
        // plain gradient colours from the mouse-in pair.
        QCOMPARE(QColor(img.pixel(25, 3)), TGradRoundBtn::rowColor(QColor(255, 0, 0), QColor(0, 0, 255), 3, 25));
        QCOMPARE(QColor(img.pixel(25, 21)), TGradRoundBtn::rowColor(QColor(255, 0, 0), QColor(0, 0, 255), 21, 25));
        // A plain Leave event clears mouseIn again.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&b, &leave);
        QVERIFY(!b.mouseIn());
    }

    void roundDegreeOutsideRangeIsIgnoredAndEveryTypeIsVertical() {
        TGradRoundBtn b;
        b.resize(50, 25);
        // 11 is out of the accepted range, so the degree stays at its previous value, 3.
        b.setRoundDegree(11);
        QCOMPARE(b.roundDegree(), 3);
        QCOMPARE(qAlpha(render(b).pixel(0, 0)), 0);   // the corner is cut
        b.setRoundDegree(0);
        QCOMPARE(b.roundDegree(), 0);
        QVERIFY(qAlpha(render(b).pixel(0, 0)) > 0);   // square
        // Only the vertical type is kept; asking for horizontal leaves gtVert.
        b.setGradType(TGradRoundBtn::gtHorz);
        QCOMPARE(b.gradType(), TGradRoundBtn::gtVert);
        // An empty caption keeps text pixels out of the row comparison below.
        b.setText(QString());
        const QImage img = render(b);
        QCOMPARE(img.pixel(8, 12), img.pixel(40, 12));   // same colour along a row
        QVERIFY(img.pixel(25, 4) != img.pixel(25, 20));
    }

    void labelAutoSizeMakesRoomForThePicture() {
        TImageLabel l;
        QFont f = l.font();
        f.setPixelSize(10);
        l.setFont(f);
        l.setCaption("Owner name");
        const QFontMetrics fm(f);
        const QRect text = fm.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs, "Owner name");
        QCOMPARE(l.size(), text.size());
        l.setImageList(squares(2, 16));
        // With a 16 px picture, the width grows by the picture plus a 4 px gap, and the height
        // becomes at least the picture height plus 2, which is 18.
        QCOMPARE(l.size(), QSize(16 + 4 + text.width(), qMax(text.height(), 18)));
        // Index -1 draws no picture but keeps its place.
        l.setImageIndex(-1);
        // With no picture drawn, the text still starts at 16 + 4 = 20.
        QCOMPARE(l.textRect().left(), 20);
        // x = 8 is the middle of the 16 px picture slot, so this samples where the picture would
        // be.
        QCOMPARE(qAlpha(render(l).pixel(8, l.height() / 2)), 255);   // background, no green
        QVERIFY(QColor(render(l).pixel(8, l.height() / 2)) != QColor(0, 160, 0));
        // Index 1 is the second green square, which now fills the slot.
        l.setImageIndex(1);
        QCOMPARE(QColor(render(l).pixel(8, l.height() / 2)), QColor(0, 160, 0));
    }

    void disabledLabelDrawsItsCaptionTwice() {
        TImageLabel l("가나다라마바");
        QPalette pal = l.palette();
        pal.setColor(QPalette::Light, QColor(255, 0, 0));
        pal.setColor(QPalette::Dark, QColor(0, 0, 255));
        l.setPalette(pal);
        l.setColor(Qt::white);
        // A disabled label draws its caption once in the palette's Light colour and once in its
        // Dark colour. Setting these to pure red and pure blue lets the scan below find both
        // copies despite the white text colour.
        l.setEnabled(false);
        const QImage img = render(l);
        bool red = false, blue = false;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c(img.pixel(x, y));
                red |= c.red() > 200 && c.green() < 80 && c.blue() < 80;
                blue |= c.blue() > 200 && c.red() < 80 && c.green() < 80;
            }
        QVERIFY(red);
        QVERIFY(blue);
    }

    void centreLayoutCentresOneLine() {
        TImageLabel l("센터");
        // With auto-size off, the 80 x 60 box is kept and the text can move inside it.
        l.setAutoSize(false);
        l.resize(80, 60);
        l.setTextLayout(TImageLabel::tlCenter);
        const int th = QFontMetrics(l.font()).boundingRect(QRect(0, 0, 1000, 1000), Qt::AlignTop, "센터").height();
        // Centre puts the top at half the leftover height, so a 20 px line gives (60 - 20) / 2 =
        // 20. Bottom puts it at 60 - 20 = 40.
        QCOMPARE(l.textRect().top(), (60 - th) / 2);
        l.setTextLayout(TImageLabel::tlBottom);
        QCOMPARE(l.textRect().top(), 60 - th);
    }

    void acceleratorFocusesTheFocusControl() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* other = new QLineEdit(&window);
        // The ampersand makes N the accelerator; Alt+N is expected to move focus to the focus
        // control, not to the label.
        auto* label = new TImageLabel("&Name", &window);
        auto* edit = new QLineEdit(&window);
        layout->addWidget(other);
        layout->addWidget(label);
        layout->addWidget(edit);
        label->setFocusControl(edit);
        window.show();
        window.activateWindow();
        // Shortcuts reach only an active window, so activation is awaited before the key is sent.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        other->setFocus();
        QTest::keyClick(&window, Qt::Key_N, Qt::AltModifier);
        QTRY_VERIFY(edit->hasFocus());
        // Deleting the edit must leave the label with no focus control, not one pointing at a
        // destroyed widget.
        delete edit;
        QVERIFY(!label->focusControl());
    }
};

QTEST_MAIN(TestControls)
#include "tst_main_controls.moc"
