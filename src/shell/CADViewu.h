#pragma once
// TCADView: the stand-alone CAD drawing viewer (DXF, HPGL; DWG is refused with a message),
// with zoom list, stretch, pan, black/white default colour, the layer dialog TfmLayers, the
// coordinate read-out under the mouse, the right-half box and printing.
//
// The arithmetic of the view (the drawing rectangle for a zoom and pan, drawing units per
// pixel, the point under the mouse) lives in CadViewMath so tests drive it without a window.
#include "platform/cad_drawing.h"

#include <QDialog>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPrinter;
class QPushButton;
class QStatusBar;
class QToolButton;
class TCADView;

namespace CadViewMath {

// The rectangle the drawing is drawn into, in paint-box pixels. Without stretch: the drawing's
// aspect taken from the paint box width, scaled by `zoom` percent and moved by `pan`; with
// stretch: the whole paint box.
QRect drawRect(const QSize& client, const CadDrawing::Extents& e, int zoom, const QPoint& pan, bool stretch);

// Drawing units per pixel in x and y for a drawing drawn into `rect`. A drawing flat in one
// direction takes the other direction's figure for both.
QPointF unitsPerPixel(const QRect& rect, const CadDrawing::Extents& e);

// The drawing point under paint-box pixel `pos` for a drawing drawn into `rect`, before the
// view rotation.
QPointF drawingPoint(const QPoint& pos, const QRect& rect, const CadDrawing::Extents& e);

// The point as shown: turned by the drawing's view rotation about the centre of the extents.
QPointF shownPoint(const QPointF& p, const CadDrawing& drawing);

// "(%6.6f, %6.6f)"
QString coordText(double x, double y);

} // namespace CadViewMath

// The layer dialog: a check list of the drawing's layers.
class TfmLayers : public QDialog {
    Q_OBJECT
public:
    explicit TfmLayers(TCADView* viewer);

    QListWidget* clbLayers = nullptr;
    QPushButton* btnOK = nullptr;

    void fill(const CadDrawing* drawing);
    void clbLayersClickCheck();
    void btnOKClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;   // FormKeyDown: Esc closes
    bool eventFilter(QObject* o, QEvent* e) override;   // clbLayersKeyDown: Enter sets OK

private:
    TCADView* viewer_;
    bool filling_ = false;
};

class TCADView : public QWidget {
    Q_OBJECT
public:
    explicit TCADView(QWidget* parent = nullptr);
    ~TCADView() override;

    // Controls
    QPushButton* Button1 = nullptr;        // "파일열기"
    QComboBox* cbScale = nullptr;
    QCheckBox* cbStretch = nullptr;
    QToolButton* BitBtn1 = nullptr;        // layer dialog
    QComboBox* cbLayers = nullptr;
    QToolButton* BitBtn2 = nullptr;        // half box
    QCheckBox* cbBlackWhite = nullptr;
    QPushButton* BitBtn3 = nullptr;        // "출력"
    QWidget* PaintBox1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* panel0 = nullptr;
    QLabel* panel1 = nullptr;
    TfmLayers* fmLayers = nullptr;

    // Handlers
    void Button1Click();                   // file dialog, then openFile
    bool openFile(const QString& path);    // the open command for a chosen path
    void cbScaleChange();
    void cbStretchClick();
    void cbBlackWhiteClick();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();                   // print on the chosen printer
    void printTo(QPrinter& printer);       // the print itself
    void PaintBox1Paint(QPainter& p);
    void PaintBox1MouseDown(const QPoint& pos, Qt::MouseButton button);
    void PaintBox1MouseMove(const QPoint& pos);
    void PaintBox1MouseUp(Qt::MouseButton button);

    // State
    CadDrawing* drawing() const { return drawing_.get(); }
    int zoom() const { return zoom_; }
    QPoint pan() const { return pan_; }
    bool halfBox() const { return halfBox_; }
    QPointF unitsPerPixel() const { return upp_; }
    QRect lastDrawRect() const { return drawRect_; }
    void layersChanged();                  // the layer dialog changed visibility

    // The printer a print goes to; tests and the program's printer choice replace it. An
    // empty result means no printer is ready.
    using PrinterProvider = std::function<std::unique_ptr<QPrinter>()>;
    static void setPrinterProvider(PrinterProvider provider);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void closeDrawing();
    void repaintBox();
    QRect currentRect() const;

    std::unique_ptr<CadDrawing> drawing_;
    int zoom_ = 100;
    QPoint pan_;
    QPoint pressPoint_, panAtPress_;
    bool dragging_ = false;
    QPointF upp_;
    QRect drawRect_;
    bool halfBox_ = false;
    // Rendered picture of the drawing for the paint box; redrawn only when something changed.
    QImage cache_;
    QRect cacheRect_;
    quint64 cacheGeneration_ = ~0ull;
    quint64 generation_ = 0;
};

// Factory for the main window's applications tab.
QWidget* createCadViewWindow(QWidget* parent);
