// The measuring tool on a real image panel: presses add vertices and draw segments into the
// picture, the double click finishes, the area goes to the remark, another document ends it.
#include "viewer/measure_tool.h"

#include "platform/message_box.h"
#include "platform/vz_error.h"
#include "test_support.h"
#include "viewer/image_panel.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QMouseEvent>
#include <cmath>

// Each test runs on a fresh window built by init and destroyed by cleanup, so one test's vertices,
// drawings and remarks never reach the next.
class TstMeasureTool : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void presses_addVerticesAndDrawSegments();
    void doubleClick_finishesWithoutAnotherVertex();
    void otherPresses_onlyMoveLastPressPoint();
    void start_withoutResolutionOrScale_refuses();
    void anotherDocument_endsMeasuring();
    void finish_withoutVertex_isAnErrorAndDrawsNothing();

private:
    // Pixel (x, y) is mapped through its centre and floored, so the press lands inside that pixel
    // rather than on an edge whose mapping back could round to a neighbour.
    QPoint viewOf(int x, int y) const
    {
        const QPointF v = panel_->imageToView(QPointF(x + 0.5, y + 0.5));
        return QPoint(int(std::floor(v.x())), int(std::floor(v.y())));
    }
    // Sent directly: QTest would move a press at view (0, 0) to the widget's centre.
    void send(QEvent::Type type, const QPoint& at, Qt::MouseButton b)
    {
        // The press and the double click carry the button in the buttons state, while a release
        // carries no button, matching what a real mouse sends.
        QMouseEvent e(type, QPointF(at), panel_->viewport()->mapToGlobal(QPointF(at)), b,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(b), Qt::NoModifier);
        QCoreApplication::sendEvent(panel_->viewport(), &e);
    }
    // A full click: press and release at the same view point of image pixel (x, y).
    void press(int x, int y, Qt::MouseButton b = Qt::LeftButton)
    {
        send(QEvent::MouseButtonPress, viewOf(x, y), b);
        send(QEvent::MouseButtonRelease, viewOf(x, y), b);
    }

    // The window owns the panel and the tool, so resetting it deletes both; panel_ and tool_ are
    // non-owning.
    std::unique_ptr<QWidget> window_;
    ImagePanel* panel_ = nullptr;
    MeasureTool* tool_ = nullptr;
    // Collects each line the tool passes to appendRemark, in order.
    QStringList remark_;
    // Returned by the tool's scaleText callback, so a test changes the scale by assigning this.
    QString scale_ = "1/1200";
    // Set by onChangeScale, showing the tool asked for a new scale.
    bool changeScale_ = false;
};

void TstMeasureTool::init()
{
    window_ = std::make_unique<QWidget>();
    window_->resize(900, 700);
    panel_ = new ImagePanel(window_.get());
    // The panel takes the left 700 px; the 200 px to its right are free for the tool when a
    // screenshot is saved.
    panel_->setGeometry(0, 0, 700, 700);
    QImage img(600, 500, QImage::Format_RGB32);
    img.fill(Qt::white);
    panel_->setImage(img, "/store/map1.jpg");
    // The three callbacks wire the tool to this fixture instead of a real document window.
    tool_ = new MeasureTool(panel_, window_.get(), window_.get());
    tool_->scaleText = [this] { return scale_; };
    tool_->appendRemark = [this](const QString& line) { remark_ << line; };
    tool_->onChangeScale = [this] { changeScale_ = true; };
    window_->show();
    // The panel's view mapping is only meaningful once the window is shown, so viewOf is used only
    // after this wait.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // The image is given 300 dpi; the members are reset afterwards because the fixture object is
    // reused by every test function.
    tool_->documentShown(300);
    remark_.clear();
    changeScale_ = false;
    scale_ = "1/1200";
}

void TstMeasureTool::cleanup() { window_.reset(); }

void TstMeasureTool::presses_addVerticesAndDrawSegments()
{
    MessageRecorder rec;
    tool_->start();
    QVERIFY(tool_->model().Measuring);
    QVERIFY(tool_->isVisible());
    press(0, 0);
    press(300, 400);
    // The grid shows one row per vertex plus a trailing empty row. Columns 3, 4 and 5 hold the
    // paper length and the truncated x and y millimetres.
    QCOMPARE(tool_->arrgrid()->rowCount(), 3);   // two vertices and the empty row
    QCOMPARE(tool_->arrgrid()->item(1, 3)->text(), QString("42.3333333333333"));
    QCOMPARE(tool_->arrgrid()->item(1, 4)->text(), QString("25"));
    QCOMPARE(tool_->arrgrid()->item(1, 5)->text(), QString("33"));
    // The segment is in the picture: blue on its middle, no layer left over.
    const QColor mid = panel_->image().pixelColor(150, 200);
    // (150, 200) is the midpoint of the segment from (0, 0) to (300, 400), so a blue pixel there
    // shows the line was painted into the image.
    QVERIFY2(mid.blue() > 200 && mid.red() < 80, qPrintable(mid.name()));
    // Leaving the rubber band aside, no layer remains, so the segment is part of the picture and
    // not an overlay.
    QCOMPARE(panel_->layerCount() - (panel_->RubberBand() ? 1 : 0), 0);
    // Measuring puts the panel in pan mode 1, the mode in which left presses add vertices.
    QCOMPARE(panel_->PanMode(), 1);
    press(0, 400);
    tool_->finish();
    QVERIFY(!tool_->model().Measuring);
    // mm corners (0,0), (25,33), (0,33): 412.5 mm² at 1/1200.
    QCOMPARE(tool_->aval()->text(), QString("594"));
    QCOMPARE(remark_, QStringList{"산출면적 : 594㎡"});
    // No message box came up during the whole measurement.
    QVERIFY(rec.texts.isEmpty());
    // The screenshot is only taken when the test run asks for shots; the tool is moved beside the
    // panel first.
    if (vztest::shotsAsked()) {
        tool_->setGeometry(700, 0, 200, 400);
        vztest::saveShot(window_.get(), "measure");
    }
    // Closing segment (0,400) -> (0,0) drawn as well.
    const QColor left = panel_->image().pixelColor(0, 200);
    QVERIFY2(left.blue() > 200 && left.red() < 80, qPrintable(left.name()));
}

void TstMeasureTool::doubleClick_finishesWithoutAnotherVertex()
{
    tool_->start();
    press(0, 0);
    press(300, 0);
    press(300, 300);
    press(0, 300);
    // The double click and its release come after four single clicks, with no press of their own.
    send(QEvent::MouseButtonDblClick, viewOf(0, 300), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, viewOf(0, 300), Qt::LeftButton);
    // The double click ends the measurement without adding a fifth vertex, so the square stays
    // (0,0)-(300,0)-(300,300)-(0,300): 25 mm per side, 900 m² at 1/1200.
    QCOMPARE(tool_->model().vertices().size(), 4);
    QVERIFY(!tool_->model().Measuring);
    QCOMPARE(tool_->aval()->text(), QString("900"));
    QCOMPARE(remark_, QStringList{"산출면적 : 900㎡"});
}

void TstMeasureTool::otherPresses_onlyMoveLastPressPoint()
{
    tool_->start();
    // A right press only records LastPressPoint and adds no vertex.
    press(120, 80, Qt::RightButton);
    QCOMPARE(tool_->model().LastPressPoint, QPoint(120, 80));
    QVERIFY(tool_->model().vertices().isEmpty());
    // In pan mode 0 a left press is also treated as an ordinary press.
    panel_->setPanMode(0);   // a layer tool in use
    press(50, 60);
    QCOMPARE(tool_->model().LastPressPoint, QPoint(50, 60));
    QVERIFY(tool_->model().vertices().isEmpty());
    panel_->setPanMode(1);
    // In pan mode 1 the left press becomes a vertex instead, and LastPressPoint keeps the earlier
    // (50, 60).
    press(10, 10);   // a left press in pan mode keeps the point
    QCOMPARE(tool_->model().LastPressPoint, QPoint(50, 60));
    QCOMPARE(tool_->model().vertices().size(), 1);
}

void TstMeasureTool::start_withoutResolutionOrScale_refuses()
{
    // Resolution 0 means no resolution: start shows the message, and measuring never begins.
    tool_->documentShown(0);
    {
        MessageRecorder rec;
        tool_->start();
        QCOMPARE(rec.texts, QStringList{Measure::noResolutionMessage()});
        QVERIFY(!tool_->model().Measuring);
    }
    tool_->documentShown(300);
    scale_ = "0";
    {
        // The recorder answers yes to the question, so the tool calls onChangeScale but still does
        // not start measuring.
        MessageRecorder yes(true);
        tool_->start();
        QCOMPARE(yes.texts, QStringList{Measure::noScaleQuestion()});
        QVERIFY(changeScale_);
        QVERIFY(!tool_->model().Measuring);
    }
    // With askForScale off, a missing scale gives a plain message instead of the question.
    tool_->askForScale = false;
    MessageRecorder rec;
    tool_->start();
    QCOMPARE(rec.texts, QStringList{Measure::noScaleMessage()});
}

void TstMeasureTool::anotherDocument_endsMeasuring()
{
    tool_->start();
    press(1, 1);
    QImage other(400, 300, QImage::Format_RGB32);
    other.fill(Qt::gray);
    // Loading another file into the panel ends the measurement by itself, with no call on the
    // tool.
    panel_->setImage(other, "/store/map2.jpg");
    QVERIFY(!tool_->model().Measuring);
    QVERIFY(tool_->model().vertices().isEmpty());
    // The resolution is also dropped, so later presses cannot be measured against the old 300 dpi.
    QCOMPARE(tool_->model().ScanDpi, 0);   // until the window reads the new one
    // After the document change a press adds nothing, since measuring has ended.
    press(5, 5);
    QVERIFY(tool_->model().vertices().isEmpty());
}

void TstMeasureTool::finish_withoutVertex_isAnErrorAndDrawsNothing()
{
    tool_->start();
    // The image is copied first so the test can show that the failed finish painted no closing
    // line.
    const QImage before = panel_->image();
    // The error is thrown as VzError, and it still ends measuring and writes no remark.
    QVERIFY_THROWS_EXCEPTION(VzError, tool_->finish());
    QVERIFY(!tool_->model().Measuring);
    QVERIFY(remark_.isEmpty());
    QCOMPARE(panel_->image(), before);
}

QTEST_MAIN(TstMeasureTool)
#include "tst_measure_tool.moc"
