#include "shell/CADViewu.h"

#include "platform/message_box.h"
#include "platform/vz_error.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include "platform/printer_choice.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

// ---------------------------------------------------------------------------------------------
namespace CadViewMath {

namespace {
constexpr double kLimit = 1 << 28;       // pixels; keeps integer arithmetic in range
int clampPx(double v) { return int(std::clamp(std::isfinite(v) ? v : 0.0, -kLimit, kLimit)); }
}

QRect drawRect(const QSize& client, const CadDrawing::Extents& e, int zoom, const QPoint& pan, bool stretch) {
    const int W = client.width(), H = client.height();
    if (stretch) return QRect(QPoint(0, 0), QPoint(W, H));   // (0, 0, W, H) as left, top, right, bottom
    const double width = e.width(), height = e.height();
    long long bottom;
    if (width > 0 && std::isfinite(width) && std::isfinite(height)) bottom = clampPx(std::nearbyint(double(W) * height / width));
    else if (height > 0 && std::isfinite(height)) bottom = H;   // a drawing with no width fills the height
    else bottom = 0;
    const long long z = zoom;
    const long long left = 0 * z / 100 + pan.x();
    const long long top = 0 * z / 100 + pan.y();
    const long long right = pan.x() + z * W / 100;
    const long long bot = pan.y() + z * bottom / 100;
    return QRect(QPoint(clampPx(double(left)), clampPx(double(top))), QPoint(clampPx(double(right)), clampPx(double(bot))));
}

// QRect keeps right/bottom one short of the edge given to it; these read the edges back.
static double rectW(const QRect& r) { return double(r.right()) - r.left(); }
static double rectH(const QRect& r) { return double(r.bottom()) - r.top(); }

QPointF unitsPerPixel(const QRect& rect, const CadDrawing::Extents& e) {
    const double w = rectW(rect), h = rectH(rect);
    double ux = (w != 0 && e.width() > 0) ? e.width() / w : 0;
    double uy = (h != 0 && e.height() > 0) ? e.height() / h : 0;
    if (ux == 0) ux = uy;
    if (uy == 0) uy = ux;
    return QPointF(ux, uy);
}

QPointF drawingPoint(const QPoint& pos, const QRect& rect, const CadDrawing::Extents& e) {
    const QPointF upp = unitsPerPixel(rect, e);
    // Measured from the centre of the drawing rectangle, which shows the centre of the extents;
    // for a drawing with both directions this is Left + (X - left) * x, Top - (Y - top) * y.
    const double cxPix = rect.left() + rectW(rect) / 2, cyPix = rect.top() + rectH(rect) / 2;
    const double x = (e.left + e.right) / 2 + (pos.x() - cxPix) * upp.x();
    const double y = (e.top + e.bottom) / 2 - (pos.y() - cyPix) * upp.y();
    return QPointF(x, y);
}

QPointF shownPoint(const QPointF& p, const CadDrawing& drawing) {
    const CadDrawing::Extents e = drawing.extents();
    const QVector3D c((e.left + e.right) / 2, (e.top + e.bottom) / 2, (e.z1 + e.z2) / 2);
    const QVector3D a = drawing.rotatePoint(QVector3D(1, 0, 0));
    const QVector3D b = drawing.rotatePoint(QVector3D(0, 1, 0));
    const double dx = p.x() - c.x(), dy = p.y() - c.y();
    return QPointF(c.x() + dx * a.x() + dy * a.y(), c.y() + dx * b.x() + dy * b.y());
}

QString coordText(double x, double y) { return QString::asprintf("(%6.6f, %6.6f)", x, y); }

} // namespace CadViewMath

// ---------------------------------------------------------------------------------------------
namespace {

class CadPaintBox : public QWidget {
public:
    explicit CadPaintBox(TCADView* view) : QWidget(view), view_(view) {
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        view_->PaintBox1Paint(p);
    }
    void mousePressEvent(QMouseEvent* e) override { view_->PaintBox1MouseDown(e->position().toPoint(), e->button()); }
    void mouseMoveEvent(QMouseEvent* e) override { view_->PaintBox1MouseMove(e->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent* e) override { view_->PaintBox1MouseUp(e->button()); }

private:
    TCADView* view_;
};

TCADView::PrinterProvider& printerProvider() {
    static TCADView::PrinterProvider provider = []() -> std::unique_ptr<QPrinter> {
        // The program's printer choice ([print] printer); with no printer at all a PDF file the
        // user names.
        return PrinterChoice::makePrinter(QApplication::activeWindow());
    };
    return provider;
}

} // namespace

void TCADView::setPrinterProvider(PrinterProvider provider) {
    if (provider) printerProvider() = std::move(provider);
}

// ---------------------------------------------------------------------------------------------
TfmLayers::TfmLayers(TCADView* viewer) : QDialog(viewer, Qt::Tool), viewer_(viewer) {
    setWindowTitle(QStringLiteral("Layers"));
    setSizeGripEnabled(true);
    auto* lay = new QVBoxLayout(this);
    clbLayers = new QListWidget(this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    lay->addWidget(clbLayers);
    lay->addWidget(btnOK);
    resize(260, 360);
    clbLayers->installEventFilter(this);
    connect(clbLayers, &QListWidget::itemChanged, this, [this](QListWidgetItem*) {
        if (!filling_) guardedCommand(this, [&] { clbLayersClickCheck(); });
    });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
}

void TfmLayers::fill(const CadDrawing* drawing) {
    filling_ = true;
    clbLayers->clear();
    if (drawing) {
        for (int i = 0; i < drawing->layerCount(); ++i) {
            auto* item = new QListWidgetItem(drawing->layerName(i), clbLayers);
            item->setData(Qt::UserRole, i);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(drawing->layerVisible(i) ? Qt::Checked : Qt::Unchecked);
        }
    }
    filling_ = false;
}

void TfmLayers::clbLayersClickCheck() {
    CadDrawing* d = viewer_->drawing();
    if (!d) return;
    for (int i = 0; i < clbLayers->count(); ++i) {
        const QListWidgetItem* item = clbLayers->item(i);
        d->setLayerVisible(item->data(Qt::UserRole).toInt(), item->checkState() == Qt::Checked);
    }
    viewer_->layersChanged();
}

void TfmLayers::btnOKClick() { hide(); }

void TfmLayers::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) { close(); return; }
    QDialog::keyPressEvent(e);
}

bool TfmLayers::eventFilter(QObject* o, QEvent* e) {
    if (o == clbLayers && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            setResult(QDialog::Accepted);
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// ---------------------------------------------------------------------------------------------
TCADView::TCADView(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("CAD 도면 보기"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* top = new QWidget(this);
    auto* bar = new QHBoxLayout(top);
    bar->setContentsMargins(6, 4, 6, 4);
    Button1 = new QPushButton(QStringLiteral("파일열기"), top);
    cbScale = new QComboBox(top);
    cbScale->addItems({"10", "25", "50", "100", "200", "400", "1000"});
    cbScale->setCurrentIndex(3);
    cbStretch = new QCheckBox(QStringLiteral("Stretch"), top);
    BitBtn1 = new QToolButton(top);
    BitBtn1->setText(QStringLiteral("레이어"));
    BitBtn1->setToolTip(QStringLiteral("레이어 보이기/숨기기"));
    cbLayers = new QComboBox(top);
    cbLayers->setMinimumWidth(160);
    BitBtn2 = new QToolButton(top);
    BitBtn2->setText(QStringLiteral("1/2"));
    BitBtn2->setToolTip(QStringLiteral("도면의 오른쪽 절반만 보기"));
    cbBlackWhite = new QCheckBox(QStringLiteral("Black/White"), top);
    cbBlackWhite->setChecked(true);
    BitBtn3 = new QPushButton(QStringLiteral("출력"), top);
    for (QWidget* w : std::initializer_list<QWidget*>{Button1, cbScale, cbStretch, BitBtn1, cbLayers, BitBtn2, cbBlackWhite, BitBtn3})
        bar->addWidget(w);
    bar->addStretch(1);

    PaintBox1 = new CadPaintBox(this);
    StatusBar1 = new QStatusBar(this);
    panel0 = new QLabel(StatusBar1);
    panel1 = new QLabel(StatusBar1);
    StatusBar1->addWidget(panel0);
    StatusBar1->addWidget(panel1, 1);
    panel1->setText(CadViewMath::coordText(0, 0));

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(top);
    lay->addWidget(PaintBox1, 1);
    lay->addWidget(StatusBar1);

    fmLayers = new TfmLayers(this);

    connect(Button1, &QPushButton::clicked, this, [this] { guardedCommand(this, [&] { Button1Click(); }); });
    connect(cbScale, &QComboBox::currentIndexChanged, this, [this] { guardedCommand(this, [&] { cbScaleChange(); }); });
    connect(cbStretch, &QCheckBox::clicked, this, [this] { guardedCommand(this, [&] { cbStretchClick(); }); });
    connect(cbBlackWhite, &QCheckBox::clicked, this, [this] { guardedCommand(this, [&] { cbBlackWhiteClick(); }); });
    connect(BitBtn1, &QToolButton::clicked, this, [this] { guardedCommand(this, [&] { BitBtn1Click(); }); });
    connect(BitBtn2, &QToolButton::clicked, this, [this] { guardedCommand(this, [&] { BitBtn2Click(); }); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { guardedCommand(this, [&] { BitBtn3Click(); }); });

    // The viewer fills the screen's work area: placed there itself, so that it does without a
    // window manager too, and maximized where one is running.
    if (const QScreen* s = screen()) setGeometry(s->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
}

TCADView::~TCADView() = default;

void TCADView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    panel0->setFixedWidth(StatusBar1->width() / 2);
}

void TCADView::closeEvent(QCloseEvent* e) {
    closeDrawing();
    if (fmLayers) fmLayers->hide();
    QWidget::closeEvent(e);
}

void TCADView::closeDrawing() {
    drawing_.reset();
    halfBox_ = false;
    ++generation_;
}

void TCADView::repaintBox() {
    ++generation_;
    PaintBox1->update();
}

void TCADView::layersChanged() { repaintBox(); }

void TCADView::Button1Click() {
    const QString filter = QStringLiteral(
        "AutoCAD (*.dwg;*.dxf)|*.dwg;*.dxf|HPGL/2Image(*.plt;*.hgl;*.hg;*.hpg;*.plo;*.hp;*.hp1)|*.plt;*.hgl;*.hg;*.hpg;*.plo;*.hp;*.hp1|"
        "HPGL-2(*.hp;*.hpgl2;*.gl2;*.prn;*.spl)|*.hp;*.hpgl2;*.gl2;*.prn;*.spl");
    // The same three filters in the file dialog's form.
    QStringList filters;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        name = name.left(name.indexOf(QLatin1Char('('))).trimmed();
        QString pattern = parts[i + 1];
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << name + QStringLiteral(" (") + pattern + QStringLiteral(")");
    }
    QFileDialog dlg(this);
    dlg.setNameFilters(filters);
    dlg.setDefaultSuffix(QStringLiteral("dxf"));
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    openFile(dlg.selectedFiles().first());
}

bool TCADView::openFile(const QString& path) {
    if (drawing_) closeDrawing();
    QString error;
    drawing_ = CadDrawing::open(path, &error);
    panel0->setText(path);
    cbLayers->clear();
    fmLayers->fill(nullptr);
    repaintBox();
    if (!drawing_) throw VzError(error.isEmpty() ? QStringLiteral("도면 파일을 열 수 없습니다.") : error);
    cbBlackWhite->setChecked(true);   // every drawing opens black on white
    cbBlackWhiteClick();
    for (int i = 0; i < drawing_->layerCount(); ++i) cbLayers->addItem(drawing_->layerName(i), i);
    fmLayers->fill(drawing_.get());
    repaintBox();
    // A file that ends early, and what the drawing holds but is not drawn, are said once, when
    // the drawing opens.
    QStringList notes;
    if (drawing_->model().cutShort) notes << QStringLiteral("도면 파일이 중간에 끝납니다. 읽은 곳까지만 그렸습니다.");
    if (!drawing_->model().skipped.empty()) {
        QStringList kinds;
        for (const auto& [kind, count] : drawing_->model().skipped) kinds << kind + QLatin1Char(' ') + QString::number(count) + QStringLiteral("개");
        notes << QStringLiteral("그리지 않은 개체: ") + kinds.join(QStringLiteral(", "));
    }
    if (!notes.isEmpty()) Msg::info(this, notes.join(QLatin1Char('\n')));
    return true;
}

void TCADView::cbScaleChange() {
    bool ok = false;
    const int z = cbScale->currentText().toInt(&ok);
    if (ok && z > 0) zoom_ = z;
    repaintBox();
}

void TCADView::cbStretchClick() { repaintBox(); }

void TCADView::cbBlackWhiteClick() {
    if (!drawing_) return;
    drawing_->setDefaultColor(cbBlackWhite->isChecked() ? QColor(0, 0, 0) : QColor(255, 255, 255));
    repaintBox();
}

void TCADView::BitBtn1Click() {
    fmLayers->show();
    fmLayers->raise();
}

void TCADView::BitBtn2Click() {
    if (!drawing_) return;
    if (halfBox_) drawing_->resetDrawingBox();
    else {
        const CadDrawing::Extents e = drawing_->extents();
        CadDrawing::Extents box;
        box.left = e.left + e.width() / 2;
        box.top = e.top;
        box.right = e.right;
        box.bottom = e.bottom;
        drawing_->setDrawingBox(box);
    }
    halfBox_ = !halfBox_;
    repaintBox();
}

QRect TCADView::currentRect() const {
    if (!drawing_) return {};
    return CadViewMath::drawRect(PaintBox1->size(), drawing_->extents(), zoom_, pan_, cbStretch->isChecked());
}

void TCADView::PaintBox1Paint(QPainter& p) {
    p.fillRect(PaintBox1->rect(), Qt::black);
    if (!drawing_) return;
    drawRect_ = currentRect();
    upp_ = CadViewMath::unitsPerPixel(drawRect_, drawing_->extents());
    const qreal dpr = PaintBox1->devicePixelRatioF();
    const QSize px = PaintBox1->size() * dpr;
    if (cache_.size() != px || cacheGeneration_ != generation_ || cacheRect_ != drawRect_) {
        cache_ = QImage(px, QImage::Format_RGB32);
        cache_.setDevicePixelRatio(dpr);
        cache_.fill(Qt::black);
        QPainter ip(&cache_);
        const QRectF target(drawRect_.left(), drawRect_.top(), double(drawRect_.right()) - drawRect_.left(),
                            double(drawRect_.bottom()) - drawRect_.top());
        drawing_->draw(ip, target);
        cacheGeneration_ = generation_;
        cacheRect_ = drawRect_;
    }
    p.drawImage(QPoint(0, 0), cache_);
}

void TCADView::PaintBox1MouseDown(const QPoint& pos, Qt::MouseButton button) {
    if (button != Qt::LeftButton) return;
    pressPoint_ = pos;
    panAtPress_ = pan_;
    dragging_ = true;
    PaintBox1->setCursor(Qt::ClosedHandCursor);
}

void TCADView::PaintBox1MouseMove(const QPoint& pos) {
    if (dragging_) {
        pan_ = panAtPress_ + (pos - pressPoint_);
        PaintBox1->update();
        return;
    }
    if (!drawing_) return;
    if (drawing_->is3d()) {
        panel1->setText(QStringLiteral("3D drawing"));
        return;
    }
    const QRect rect = currentRect();
    const QPointF p = CadViewMath::shownPoint(CadViewMath::drawingPoint(pos, rect, drawing_->extents()), *drawing_);
    panel1->setText(CadViewMath::coordText(p.x(), p.y()));
}

void TCADView::PaintBox1MouseUp(Qt::MouseButton button) {
    if (button != Qt::LeftButton) return;
    dragging_ = false;
    PaintBox1->unsetCursor();
}

void TCADView::BitBtn3Click() {
    if (!drawing_) return;
    std::unique_ptr<QPrinter> printer = printerProvider()();
    if (!printer) {
        Msg::error(this, PrinterChoice::faultMessage());
        return;
    }
    printTo(*printer);
    PrinterChoice::printed(*printer, this);
}

void TCADView::printTo(QPrinter& printer) {
    if (!drawing_) return;
    const CadDrawing::Extents e = drawing_->extents();
    printer.setPageOrientation(e.height() > e.width() ? QPageLayout::Portrait : QPageLayout::Landscape);
    QPainter p;
    if (!p.begin(&printer)) {
        Msg::error(this, PrinterChoice::faultMessage());
        return;
    }
    const QSize page(printer.width(), printer.height());
    QRect rect = CadViewMath::drawRect(page, e, zoom_, pan_, cbStretch->isChecked());
    const QRectF target(rect.left(), rect.top(), double(rect.right()) - rect.left(), double(rect.bottom()) - rect.top());
    // Paper is white: colour 7 prints black whatever the screen shows.
    const QColor screenColor = drawing_->defaultColor();
    drawing_->setDefaultColor(Qt::black);
    try {
        drawing_->draw(p, target, false);
    } catch (...) {
        drawing_->setDefaultColor(screenColor);
        p.end();
        throw;
    }
    drawing_->setDefaultColor(screenColor);
    p.end();
}

QWidget* createCadViewWindow(QWidget* parent) { return new TCADView(parent); }
