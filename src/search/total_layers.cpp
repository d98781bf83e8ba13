// The four layers of the integrated search: building them with layer 1's tools and the pop-up
// menus, loading a row's picture into the target layer, the layer commands, the overlay on layer 1
// and the layer prints (see total_layers.h).
#include "search/total_layers.h"

#include "address/window_keys.h"
#include "bundles/ck_store.h"
#include "gis/gis_viewer.h"
#include "platform/image_loader.h"
#include "platform/message_box.h"
#include "platform/printer_choice.h"
#include "platform/vz_error.h"
#include "search/total_search.h"
#include "shell/c8_lib.h"
#include "shell/exif.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "shell/print_templates.h"
#include "viewer/cad_link.h"
#include "viewer/image_panel.h"
#include "viewer/measure_tool.h"
#include "viewer/page_output.h"
#include "viewer/panel_layers.h"
#include "viewer/scale_combo.h"
#include "viewer/viewer_tools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

// A blended copy of another layer's picture laid over layer 1 (the overlay of "레이어 1 대사").
class OverlayLayer : public PanelLayer {
public:
    // Converted to premultiplied ARGB once here, so each repaint draws the stored copy without
    // converting it again.
    explicit OverlayLayer(const QImage& picture) : picture_(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)) {}
    void setOpacity(int alpha) {
        // Out-of-range values are clamped: 300 gives 255 (fully opaque), -5 gives 0.
        alpha_ = std::clamp(alpha, 0, 255);
        update();
    }
    int opacity() const { return alpha_; }
    // Turned about its own centre, in degrees clockwise (negative: anticlockwise).
    void setAngle(double degrees) {
        angle_ = degrees;
        update();
    }
    double angle() const { return angle_; }
    const QImage& picture() const { return picture_; }
    // The layer's location is mapped into buffer coordinates, and the painter opacity is alpha /
    // 255: 127 gives about 0.498. save() and restore() keep the opacity and rotation from reaching
    // layers painted after this one.
    void paint(LayerPaintContext& ctx) override {
        const QRectF target = ctx.toBuffer(location());
        ctx.painter.save();
        ctx.painter.setOpacity(alpha_ / 255.0);
        // Turning is translate to the centre, rotate, translate back, so the picture turns about
        // its own centre and not the buffer origin. Smoothing is asked for only when turned.
        if (angle_ != 0) {
            ctx.painter.setRenderHint(QPainter::SmoothPixmapTransform);
            ctx.painter.translate(target.center());
            ctx.painter.rotate(angle_);
            ctx.painter.translate(-target.center());
        }
        ctx.painter.drawImage(target, picture_);
        ctx.painter.restore();
    }

private:
    QImage picture_;
    int alpha_ = 255;
    double angle_ = 0;
};

// Layers are built before their menus: buildLayerMenus sets the context-menu policy on each
// picture view, so those views must already exist.
TotalLayers::TotalLayers(QWidget* window, QPlainTextEdit* exifMemo, Hooks hooks)
    : QWidget(window), window_(window), memo_(exifMemo), hooks_(std::move(hooks)) {
    setMinimumWidth(400);
    buildLayers();
    buildLayerMenus();
}

TotalLayers::~TotalLayers() = default;

// ---- construction ------------------------------------------------------------------------------

void TotalLayers::buildLayers() {
    // A 2 x 2 grid: layer n sits at row (n-1)/2, column (n-1)%2, so layer 1 is at (0,0), 2 at
    // (0,1), 3 at (1,0) and 4 at (1,1).
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    for (int n = 1; n <= 4; ++n) {
        Layer& L = layers_[n - 1];
        L.number = n;
        L.frame = new QGroupBox(n == 2 ? QStringLiteral("레이어 2 (GDB 뷰어)") : QStringLiteral("레이어 %1").arg(n), this);
        // Each frame is watched for double clicks, which eventFilter turns into expandLayer.
        L.frame->installEventFilter(this);
        auto* v = new QVBoxLayout(L.frame);
        v->setContentsMargins(2, 2, 2, 2);
        // Layer 2 gets a GisViewer and no DocPicture, which is why the picture code elsewhere
        // (layerFree, the menus) skips number 2.
        if (n == 2) {
            auto* plTest = new QWidget(L.frame);
            plTest->setObjectName(QStringLiteral("plTest"));
            v->addWidget(plTest, 1);
            gis_ = new GisViewer(plTest);
            // The viewer program comes from the ini key gdbviewer in section gdb, empty when
            // absent.
            gis_->setProgram(Ini().readString(QStringLiteral("gdb"), QStringLiteral("gdbviewer"), QString()));
        } else {
            L.picture = DocPicture::create(L.frame);
            // The progress bar stays hidden until setProgress shows it.
            L.picture.bar->setVisible(false);
            v->addLayout(L.picture.top);
            // Layer 1 stacks top row, tool grid, view, overlay panel, then the measure tool added
            // by wireLayer1; the other layers have only the top row and the view.
            if (n == 1) buildLayer1Tools(L, v);
            v->addWidget(L.picture.view, 1);
            if (n == 1) {
                buildOverlayPanel(L, v);
                wireLayer1(L, v);
            }
        }
        // The frame is placed at the grid cell worked out from its number, as described above the
        // grid.
        grid->addWidget(L.frame, (n - 1) / 2, (n - 1) % 2);
    }
    grid->setRowStretch(0, 1);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
}

void TotalLayers::buildLayer1Tools(Layer& L, QVBoxLayout* v) {
    // Tool panel "메뉴" of layer 1.
    // Two rows, so the panel fits a layer at 1600 x 1000 and at 125 % scaling.
    auto* tools = new QGridLayout;
    tools->setHorizontalSpacing(3);
    tools->setVerticalSpacing(2);
    int toolCount = 0;
    // Six widgets per row: the eighth widget placed (count 7) lands at row 1, column 1.
    auto place = [tools, &toolCount](QWidget* w) {
        tools->addWidget(w, toolCount / 6, toolCount % 6);
        ++toolCount;
    };
    // Every tool button runs its action through guardedCommand, so a thrown VzError ends in the
    // error box. Buttons marked manager are also collected in managerButtons_.
    auto tool = [&](const QString& hint, const QString& text, std::function<void()> f, bool manager = false) {
        auto* b = new QPushButton(text, L.frame);
        b->setToolTip(hint);
        // The button never becomes a dialog's default button.
        b->setAutoDefault(false);
        // As narrow as its caption allows, so the row fits beside the layer.
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(text) + 14);
        b->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        place(b);
        connect(b, &QPushButton::clicked, this, [this, f] { guardedCommand(window_, f); });
        if (manager) managerButtons_ << b;
        return b;
    };
    tool(QStringLiteral("90도 회전"), QStringLiteral("90°"), [this] { view(1)->rotate90(); });
    tool(QStringLiteral("180도 회전"), QStringLiteral("180°"), [this] { view(1)->rotate180(); });
    tool(QStringLiteral("도면 출력"), QStringLiteral("도면"), [this] { printUnscaled(); });
    tool(QStringLiteral("MicroStation으로 보내기"), QStringLiteral("CAD"), [this] { hooks_.sendToCad(); }, true);
    tool(QStringLiteral("화면 캡쳐 MicroSoft Word로 보내기"), QStringLiteral("Word"), [this] { output_->CaptureToWord(); });
    tool(QStringLiteral("파일 경로 열기"), QStringLiteral("경로"), [this] { hooks_.openFilePath(); }, true);
    tool(QStringLiteral("기본 프린터 변경"), QStringLiteral("프린터"), [this] { output_->ChangeDefaultPrinter(); });
    // An empty layer 1 returns before the dialog opens. The rights check is left to saveLayer1,
    // which throws if it fails.
    tool(QStringLiteral("파일 저장"), QStringLiteral("저장"), [this] {
        if (view(1)->isEmpty()) return;
        const QString path = QFileDialog::getSaveFileName(window_, QString(), QString(), QStringLiteral("JPEG (*.jpg)"));
        if (!path.isEmpty()) saveLayer1(path);
    }, true);
    tool(QStringLiteral("화면 캡쳐 저장"), QStringLiteral("캡쳐저장"), [this] { output_->CaptureSave(); }, true);
    tool(QStringLiteral("화면 캡쳐 출력"), QStringLiteral("캡쳐출력"), [this] { output_->CapturePrint(false); });
    boejung_ = new QCheckBox(QStringLiteral("보정"), L.frame);
    place(boejung_);
    // The box cannot stay checked while layer 1 is empty: it unchecks itself at once.
    connect(boejung_, &QCheckBox::toggled, this, [this](bool on) {
        if (on && view(1)->isEmpty()) boejung_->setChecked(false);
    });
    // The magnifier panel "돋보기": its on button, the three sliders and "보정"
    // (smoothing of the lens), shown and hidden by the box "돋보기".
    ViewerToolSpec lens;
    lens.buttons = {{ViewerTool::Magnifier, QStringLiteral("돋보기 활성화"), QStringLiteral("돋보기 활성화")}};
    lens.lens = ViewerToolSpec::LensToggled;
    lens.lensTitle = QStringLiteral("돋보기");
    lens.lensButtonsInPanel = true;
    // The tool set works on layer 1's view and zoom box. Its toolbar is hidden because the
    // magnifier is reached through the lens panel, the menu and F5.
    magnifier_ = new ViewerToolSet(window_, L.picture.view, L.picture.zoom, lens);
    magnifier_->toolBar()->setVisible(false);
    magnifier_->lensSmoothBox()->setText(QStringLiteral("보정"));
    lensBox_ = new QCheckBox(QStringLiteral("돋보기"), L.frame);
    lensBox_->setToolTip(QStringLiteral("화면을 부드럽게 필터링"));
    place(lensBox_);
    // The box only shows or hides the lens panel; it does not switch the magnifier on.
    connect(lensBox_, &QCheckBox::toggled, magnifier_->lensPanel(), &QWidget::setVisible);
    // Stretching the empty seventh column keeps the six tool columns packed to the left.
    tools->setColumnStretch(6, 1);
    v->addLayout(tools);
    // Brightness panel "조정": the counter and its up and down steps.
    adjust_ = new QGroupBox(QStringLiteral("조정"), L.frame);
    auto* al = new QHBoxLayout(adjust_);
    al->setContentsMargins(4, 0, 4, 0);
    al->addWidget(new QLabel(QStringLiteral("명도 :"), adjust_));
    // The read-only counter changes only through the arrows, "명도15 + 보정" and picture loads.
    // brightnessStep reads it back as an integer.
    bright1_ = new QLineEdit(QStringLiteral("0"), adjust_);
    bright1_->setReadOnly(true);
    bright1_->setToolTip(QStringLiteral("이미지 명도 조절"));
    bright1_->setMaximumWidth(50);
    al->addWidget(bright1_);
    auto* up = new QToolButton(adjust_);
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(adjust_);
    down->setArrowType(Qt::DownArrow);
    al->addWidget(up);
    al->addWidget(down);
    al->addStretch();
    adjust_->setVisible(false);
    v->addWidget(adjust_);
    // The lens panel is moved into layer 1's frame under the brightness panel, hidden until "돋보기"
    // is checked.
    magnifier_->lensPanel()->setParent(L.frame);
    magnifier_->lensPanel()->setVisible(false);
    v->addWidget(magnifier_->lensPanel());
    connect(up, &QToolButton::clicked, this, [this] { guardedCommand(window_, [this] { brightnessStep(+1); }); });
    connect(down, &QToolButton::clicked, this, [this] { guardedCommand(window_, [this] { brightnessStep(-1); }); });
    brightUp_ = up;
    brightDown_ = down;
}

void TotalLayers::buildOverlayPanel(Layer& L, QVBoxLayout* v) {
    overpan_ = new QWidget(L.frame);
    auto* ol = new QHBoxLayout(overpan_);
    ol->setContentsMargins(0, 0, 0, 0);
    ol->addWidget(new QLabel(QStringLiteral("투영 :"), overpan_));
    opacity_ = new QSlider(Qt::Horizontal, overpan_);
    // 0..255 matches the alpha range that OverlayLayer::setOpacity clamps to.
    opacity_->setRange(0, 255);
    opacity_->setToolTip(QStringLiteral("돋보기 배율 조절"));
    ol->addWidget(opacity_, 1);
    auto* again = new QPushButton(QStringLiteral("새로 시작"), overpan_);
    ol->addWidget(again);
    // Turning the overlay to match a scan that lies askew: the angle, its direction and
    // " 보정" that applies them.
    overlayFix_ = new QCheckBox(QStringLiteral(" 보정"), overpan_);
    overlayFix_->setToolTip(QStringLiteral("오버랩 도면 회전 적용"));
    overlayDir_ = new QComboBox(overpan_);
    overlayDir_->addItems({QStringLiteral("right"), QStringLiteral("left")});
    overlayDir_->setToolTip(QStringLiteral("right: 시계 방향, left: 반시계 방향"));
    overlayAngle_ = new QDoubleSpinBox(overpan_);
    // The angle is always entered as 0..180 in tenths of a degree; the direction box supplies the
    // sign, with index 1 ("left") making it negative.
    overlayAngle_->setRange(0, 180);
    overlayAngle_->setDecimals(1);
    overlayAngle_->setSingleStep(0.1);
    overlayAngle_->setToolTip(QStringLiteral("회전 각도 (도)"));
    ol->addWidget(overlayFix_);
    ol->addWidget(new QLabel(QStringLiteral("회전 :"), overpan_));
    ol->addWidget(overlayAngle_);
    ol->addWidget(overlayDir_);
    // Any of the three controls re-applies the turn to the active overlay at once.
    connect(overlayFix_, &QCheckBox::toggled, this, [this] { turnOverlay(); });
    connect(overlayDir_, &QComboBox::currentIndexChanged, this, [this] { turnOverlay(); });
    connect(overlayAngle_, &QDoubleSpinBox::valueChanged, this, [this] { turnOverlay(); });
    overpan_->setVisible(false);
    v->addWidget(overpan_);
    // The slider acts only on the overlay selected in layer 1, through setOverlayOpacity.
    connect(opacity_, &QSlider::valueChanged, this, [this](int value) { setOverlayOpacity(value); });
    connect(again, &QPushButton::clicked, this, [this] { guardedCommand(window_, [this] { restartOverlay(); }); });
}

void TotalLayers::wireLayer1(Layer& L, QVBoxLayout* v) {
    // The measure tool takes its scale text from the hook rather than asking the user, and writes
    // result lines into the remark through appendRemark.
    measure_ = new MeasureTool(L.picture.view, window_, L.frame);
    measure_->askForScale = false;
    measure_->scaleText = [this] { return hooks_.measureScale(); };
    measure_->appendRemark = [this](const QString& line) { hooks_.appendRemark(line); };
    measure_->setVisible(false);
    v->addWidget(measure_);
    // output_ is created here, after the tool buttons; their lambdas read it only when clicked, so
    // the order holds.
    output_ = new PageOutput(L.picture.view, window_);
    // Panning layer 1 moves the synchronised layers 3 and 4 by the same amount.
    auto panSynced = [this](int dx, int dy) {
        for (int k : {3, 4})
            if (layers_[k - 1].sync && !view(k)->isEmpty()) view(k)->scrollBy(dx, dy);
    };
    // Each scroll value is turned into a change from the last one seen: 100 then 130 gives dx =
    // 30. lastH_ and lastV_ must follow every change for this to hold.
    connect(L.picture.view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this, panSynced](int value) {
        const int d = value - lastH_;
        lastH_ = value;
        panSynced(d, 0);
    });
    connect(L.picture.view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, panSynced](int value) {
        const int d = value - lastV_;
        lastV_ = value;
        panSynced(0, d);
    });
    // Choosing a zoom item, or pressing Enter in an editable zoom box, passes layer 1's scale to
    // the synchronised layers.
    connect(L.picture.zoom, &QComboBox::activated, this, [this] { syncFromLayer1(); });
    if (L.picture.zoom->lineEdit())
        connect(L.picture.zoom->lineEdit(), &QLineEdit::returnPressed, this, [this] { syncFromLayer1(); });
}

// Context menus exist for layers 1, 3 and 4 only; layer 2 is the GIS viewer and has none.
void TotalLayers::buildLayerMenus() {
    for (int n : {1, 3, 4}) {
        Layer& L = layers_[n - 1];
        auto* m = new QMenu(window_);
        L.menu = m;
        auto add = [&](const QString& text, std::function<void()> f) {
            QAction* a = m->addAction(text);
            connect(a, &QAction::triggered, this, [this, f] { guardedCommand(window_, f); });
            return a;
        };
        add(QStringLiteral("전체화면"), [this, n] { fitLayer(n); });
        add(QStringLiteral("90도 회전"), [this, n] { view(n)->rotate90(); });
        add(QStringLiteral("180도 회전"), [this, n] { view(n)->rotate180(); });
        if (n == 1) {
            // For a checkable action, Qt toggles the check before emitting triggered, so
            // isChecked() already holds the new state.
            adjustItem_ = add(QStringLiteral("이미지 조정"), [this] { adjust_->setVisible(adjustItem_->isChecked()); });
            adjustItem_->setCheckable(true);
            bright15_ = add(QStringLiteral("명도15 + 보정"), [this] { brightness15(bright15_->isChecked()); });
            bright15_->setCheckable(true);
            add(QStringLiteral("돋보기"), [this] { magnifier_->run(ViewerTool::Magnifier); });
            add(QStringLiteral("기능 취소"), [this] { view(1)->CancelActiveLayer(); });
            add(QStringLiteral("거리, 면적 측정"), [this] {
                measure_->setVisible(true);
                measure_->documentShown(dpi_);
                measure_->start();
            });
            add(QStringLiteral("종료 (계산)"), [this] { measure_->finish(); });
            add(QStringLiteral("GDB 뷰어 오버랩"), [this] { hooks_.gdbViewerOverlay(); });
            // Switches the turn of the overlay (" 보정") on or off.
            add(QStringLiteral("오버랩 회전"), [this] {
                if (overpan_->isVisible()) overlayFix_->setChecked(!overlayFix_->isChecked());
            });
        } else {
            // The overlay item's check follows overlayLayer1, which sets it on success and clears
            // it when either picture is missing.
            L.overlayItem = add(QStringLiteral("레이어 1 대사"), [this, n] { overlayLayer1(n); });
            L.overlayItem->setCheckable(true);
            // This action is connected to nothing; on layer 3 it is checkable, so clicking it only
            // flips its mark.
            QAction* second = m->addAction(n == 3 ? QStringLiteral("레이어 2 대사") : QStringLiteral("레이어2 대사"));
            second->setCheckable(n == 3);   // it only toggles its own mark
        }
        L.expandItem = add(QStringLiteral("레이어 확장"), [this, n] { expandLayer(n); });
        L.expandItem->setCheckable(true);
        add(QStringLiteral("레이어 삭제"), [this, n] { clearLayer(n); });
        if (n != 1) {
            L.syncItem = add(QStringLiteral("동기화"), [this, n] { toggleSync(n); });
            L.syncItem->setCheckable(true);
        } else {
            add(QStringLiteral("캐드 내보내기"), [this] { hooks_.sendToCad(); });
        }
        // The picture goes into this same layer n; openFileInLayer turns load errors into the
        // bad-file message.
        add(n == 4 ? QStringLiteral("파일 열기") : QStringLiteral("파일열기"), [this, n] {
            const QString path = QFileDialog::getOpenFileName(
                window_, QStringLiteral("도면 이미지 선택"), QString(),
                QStringLiteral("All (*.jpg *.jpeg *.bmp);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;Bitmaps (*.bmp)"));
            if (!path.isEmpty()) openFileInLayer(n, path);
        });
        // A4 scaled printing uses the current dpi_ and the measure tool's last press point.
        if (n == 1) add(QStringLiteral("축척출력(A4분할출력)"), [this] { output_->PrintA4ToScale(dpi_, measure_->model().LastPressPoint); });
        add(n == 1 ? QStringLiteral("라벨출력") : QStringLiteral("라벨 출력"), [this, n] { printLayer(n, true); });
        add(QStringLiteral("출력"), [this, n] { printLayer(n, false); });
        L.picture.view->setContextMenuPolicy(Qt::CustomContextMenu);
        // The menu pops up at the click point mapped from the view to screen coordinates.
        connect(L.picture.view, &QWidget::customContextMenuRequested, this,
                [this, n](const QPoint& at) { layers_[n - 1].menu->popup(view(n)->mapToGlobal(at)); });
    }
}

// Keys are bound on the window: F5 the magnifier, F6 cancels layer 1's active layer, F7 and F8
// step the zoom up and down (synced layers follow), F9 prints unscaled.
void TotalLayers::bindKeys() {
    WindowKeys::bind(window_, Qt::Key_F5, [this] { magnifier_->run(ViewerTool::Magnifier); });
    WindowKeys::bind(window_, Qt::Key_F6, [this] { guardedCommand(window_, [this] { view(1)->CancelActiveLayer(); }); });
    WindowKeys::bind(window_, Qt::Key_F7, [this] { guardedCommand(window_, [this] { stepZoom(+1); }); });
    WindowKeys::bind(window_, Qt::Key_F8, [this] { guardedCommand(window_, [this] { stepZoom(-1); }); });
    WindowKeys::bind(window_, Qt::Key_F9, [this] { guardedCommand(window_, [this] { printUnscaled(); }); });
}

// A double click on a layer's panel enlarges it, or puts it back.
bool TotalLayers::eventFilter(QObject* watched, QEvent* event) {
    // A double click on a frame is consumed so the frame sees nothing more of it. Every other
    // event and watched object goes on to the base class.
    if (event->type() == QEvent::MouseButtonDblClick)
        for (int n = 1; n <= 4; ++n)
            if (watched == layers_[n - 1].frame) {
                guardedCommand(window_, [this, n] { expandLayer(n); });
                return true;
            }
    return QWidget::eventFilter(watched, event);
}

// ---- pictures ----------------------------------------------------------------------------------

bool TotalLayers::layerFree(int n) const { return n != 2 && layers_[n - 1].picture.view->isEmpty(); }

// Layers are tried in the order 1, 3, 4: with layer 1 taken and layer 3 empty the answer is 3.
// With all three taken, whenAllTaken is returned as given.
int TotalLayers::firstFreeLayer(int whenAllTaken) const {
    for (int n : {1, 3, 4})
        if (layerFree(n)) return n;
    return whenAllTaken;
}

// The bar runs from progressFrom to 100 while loading and is hidden once the load returns.
void TotalLayers::loadPicture(int n, const QString& file, int progressFrom, int zoomItem) {
    DocPicture& p = layers_[n - 1].picture;
    p.load(file, progressFrom, 100, zoomItem);
    p.bar->setVisible(false);
}

// A new picture in layer 1 is unadjusted, so the brightness counter and the "명도15 + 보정" mark are
// reset. The measure tool is told the current dpi_, and synchronised layers take layer 1's new
// zoom.
void TotalLayers::loadIntoLayer(int n, const QString& file, int zoomItem) {
    loadPicture(n, file, 30, zoomItem);
    if (n == 1) {
        bright1_->setText(QStringLiteral("0"));
        if (bright15_) bright15_->setChecked(false);
        measure_->documentShown(dpi_);
        syncFromLayer1();
    }
}

// The memo is cleared first, then filled with the reader's tags. A positive EXIF X resolution
// wins; VzError from the reader counts as none. Otherwise the DPI is estimated from layer n's
// image width, rule B or A as asked, so the picture must already be loaded.
int TotalLayers::readDpi(const QString& file, int n, bool estimateB) {
    memo_->clear();
    int exif = 0;
    try {
        const TExif reader(file);
        memo_->setPlainText(reader.Tags().join(QLatin1Char('\n')));
        exif = TExif::xResolution(reader.Tags());
    } catch (const VzError&) {
        exif = 0;   // errors of the reader are ignored
    }
    if (exif > 0) return exif;
    const int width = view(n)->imageSize().width();
    return estimateB ? TotalSearch::estimateB(width) : TotalSearch::estimateA(width);
}

// Loading comes before readDpi because the estimate needs the loaded width. loadIntoLayer has told
// the measure tool the old dpi_, so layer 1 is told again after the new one is read. KeepDpi
// leaves dpi_ unchanged.
void TotalLayers::showPicture(const TotalPicture& p) {
    loadIntoLayer(target_, p.file, p.zoom);
    if (p.dpi != TotalPicture::KeepDpi) {
        dpi_ = readDpi(p.file, target_, p.dpi == TotalPicture::EstimateB);
        if (target_ == 1) measure_->documentShown(dpi_);
    }
}

// A stored GDB file goes to the GIS viewer through the work file, copied, read and drawn off the
// window thread. A missing file (or one larger than the reader reads) shows the file message at
// once; a copy that fails, or a file no reader takes, shows it in the viewer, which is left empty
// (it would otherwise show the previous file as if it were this one).
bool TotalLayers::showGdbFile(const QString& storedFile) {
    // On refusal, importGdbCopy fills why, and it is shown together with the viewer's refusal
    // text.
    QString why;
    if (gis_->importGdbCopy(storedFile, GdbAttachment::workFile(), &why)) return true;
    Msg::error(window_, why, gis_->refusalText());
    return false;
}

// repaint() paints the bar immediately instead of waiting for the event loop.
void TotalLayers::setProgress(int percent) {
    QProgressBar* bar = layers_[0].picture.bar;
    bar->setVisible(true);
    bar->setValue(percent);
    bar->repaint();
}

// The value goes back to 0 so the next load starts its bar from empty.
void TotalLayers::hideProgress() {
    QProgressBar* bar = layers_[0].picture.bar;
    bar->setVisible(false);
    bar->setValue(0);
}

// New survey maps go to layer 1 with the counter at "0". The measure tool is reset only when it
// holds vertices, and layers 3 and 4 are unsynchronised, menu checks included.
void TotalLayers::resetForSurveyMaps() {
    target_ = 1;
    bright1_->setText(QStringLiteral("0"));
    if (measure_ && !measure_->model().vertices().isEmpty()) measure_->reset();
    for (int k : {3, 4}) {
        layers_[k - 1].sync = false;
        if (layers_[k - 1].syncItem) layers_[k - 1].syncItem->setChecked(false);
    }
}

// ---- layer commands ----------------------------------------------------------------------------

void TotalLayers::fitLayer(int n) {
    ImagePanel* v = view(n);
    if (v->isEmpty()) return;   // no picture: nothing to fit to
    // The zoom is the visible width over the image width, in percent, done in 64 bits so a large
    // width times 100 cannot overflow. A view 800 wide on an image 3200 wide gives 25, entered as
    // "25%" and applied by ScaleComboChange.
    const int zoom = int(qint64(v->viewRect().width()) * 100 / v->imageSize().width());
    ScaleCombo* z = layers_[n - 1].picture.zoom;
    z->setEditText(QStringLiteral("%1%").arg(zoom));
    z->ScaleComboChange();
    if (n == 1) syncFromLayer1();
}

void TotalLayers::syncFromLayer1() {
    if (view(1)->isEmpty()) return;
    // Layer 1's scale is rounded to a whole percent: 0.333 gives 33. It is written into each
    // synchronised, non-empty layer's zoom box and applied there.
    const int percent = int(std::lround(view(1)->scale() * 100));
    for (int k : {3, 4}) {
        Layer& L = layers_[k - 1];
        if (!L.sync || L.picture.view->isEmpty()) continue;
        L.picture.zoom->setEditText(QStringLiteral("%1%").arg(percent));
        L.picture.zoom->ScaleComboChange();
    }
}

void TotalLayers::stepZoom(int direction) {
    // Only layer 1's zoom box steps; synchronised layers then take its new scale.
    layers_[0].picture.zoom->stepZoom(direction);
    syncFromLayer1();
}

void TotalLayers::printUnscaled() { output_->PrintUnscaled(dpi_); }

// Each call toggles: expanding hides the other three frames and makes this one span both rows and
// columns; the next call restores its own cell and shows the others again.
void TotalLayers::expandLayer(int n) {
    Layer& L = layers_[n - 1];
    L.expanded = !L.expanded;
    if (L.expandItem) L.expandItem->setChecked(L.expanded);
    // buildLayers set a QGridLayout on this widget, which this cast relies on.
    auto* grid = static_cast<QGridLayout*>(layout());
    for (int k = 1; k <= 4; ++k)
        if (k != n) layers_[k - 1].frame->setVisible(!L.expanded);
    grid->removeWidget(L.frame);
    if (L.expanded)
        grid->addWidget(L.frame, 0, 0, 2, 2);
    else
        grid->addWidget(L.frame, (n - 1) / 2, (n - 1) % 2);
}

// Clearing layer 1 first takes off the overlays of layers 3 and 4: with an overlay present,
// overlayLayer1 takes its off path.
void TotalLayers::clearLayer(int n) {
    Layer& L = layers_[n - 1];
    if (n == 1) {
        for (int k : {3, 4})
            if (layers_[k - 1].overlay) overlayLayer1(k);   // its overlay goes with the picture beneath
    }
    L.picture.clear();
}

void TotalLayers::toggleSync(int n) {
    Layer& L = layers_[n - 1];
    L.sync = !L.sync;
    if (L.syncItem) L.syncItem->setChecked(L.sync);
}

void TotalLayers::openFileInLayer(int n, const QString& path) {
    Layer& L = layers_[n - 1];
    try {
        // Opened files always load at the full-size zoom item.
        loadPicture(n, path, 30, DocWindow::kFullSizeItem);
    } catch (const VzError&) {
        L.picture.bar->setVisible(false);
        Msg::error(window_, ImageLoader::badFileMessage());
        return;
    }
    // For layers 3 and 4 the stored scale goes back to 0, the value placeOverlay later passes to
    // overlayRect.
    if (n != 1) L.scale = 0;
    if (n == 1) bright1_->setText(QStringLiteral("0"));
}

// Each step moves the counter by one and the picture by 5. From "2", down gives "1" and -5. At
// "0", down is refused, and a negative counter refuses both directions.
void TotalLayers::brightnessStep(int direction) {
    if (view(1)->isEmpty()) return;
    const int n = bright1_->text().toInt();
    // Darkening goes back only as far as the picture was lightened since the counter was "0".
    if (n < 0 || (direction < 0 && n <= 0)) return;
    bright1_->setText(QString::number(n + direction));
    view(1)->adjustBrightness(5 * direction);
}

// The menu mark follows on even when layer 1 is empty. Otherwise the picture goes up or down by
// 70, the counter reads "15" or "0", and the "보정" box follows.
void TotalLayers::brightness15(bool on) {
    if (bright15_) bright15_->setChecked(on);
    if (view(1)->isEmpty()) return;
    view(1)->adjustBrightness(on ? 70 : -70);
    bright1_->setText(on ? QStringLiteral("15") : QStringLiteral("0"));
    boejung_->setChecked(on);
}

// ---- overlay ------------------------------------------------------------------------------------

void TotalLayers::placeOverlay(int source) {
    // The overlay is centred on the middle of layer 1's visible area, in image coordinates.
    // overlayRect sizes it from the source picture and the scales of both layers.
    Layer& S = layers_[source - 1];
    ImagePanel* v1 = view(1);
    const QImage picture = S.picture.view->image();
    const QPointF centre = v1->viewToImageF(QPointF(v1->viewRect().center()));
    auto layer = std::make_unique<OverlayLayer>(picture);
    layer->setLocation(TotalSearch::overlayRect(centre, picture.size(), S.scale, layers_[0].scale));
    // add() takes ownership of the layer; S.overlay keeps the pointer that removeLayer and
    // hasLayer are later given.
    S.overlay = v1->add(std::move(layer));
    // Selecting the new overlay makes it the one the turn and opacity controls act on.
    v1->SelectMarkerLayer(S.overlay);
    turnOverlay();
    // The opacity is also set directly because valueChanged does not fire when the slider already
    // stands at 127.
    opacity_->setValue(127);
    setOverlayOpacity(127);
}

void TotalLayers::overlayLayer1(int source) {
    Layer& S = layers_[source - 1];
    ImagePanel* v1 = view(1);
    // The item toggles: with no overlay of this source in layer 1 it places one, otherwise it
    // removes it.
    if (!S.overlay || !v1->hasLayer(S.overlay)) {
        // Both pictures are needed: an empty source or an empty layer 1 has nothing to compare.
        if (S.picture.view->isEmpty() || v1->isEmpty()) {
            S.overlayItem->setChecked(false);
            return;
        }
        S.overlayItem->setChecked(true);
        overpan_->setVisible(true);
        // Pan mode 0 while an overlay is laid on, 1 once it is taken off.
        v1->setPanMode(0);
        placeOverlay(source);
        return;
    }
    // Off: this overlay goes (not whatever layer happens to be selected).
    v1->removeLayer(S.overlay);
    S.overlay = nullptr;
    v1->setPanMode(1);
    S.overlayItem->setChecked(false);
    // The panel stays visible while the other layer's overlay is still on.
    overpan_->setVisible(layers_[2].overlay || layers_[3].overlay);
}

// Restarting applies to layer 3's overlay only: it is removed and placed again at the current
// centre with default opacity.
void TotalLayers::restartOverlay() {
    Layer& S = layers_[2];
    if (!S.overlay || !view(1)->hasLayer(S.overlay)) return;
    view(1)->removeLayer(S.overlay);
    S.overlay = nullptr;
    view(1)->setPanMode(0);
    placeOverlay(3);
}

// The selected overlay, else the one placed last that is still there.
OverlayLayer* TotalLayers::activeOverlay() const {
    // A selected layer counts only if it really is an OverlayLayer. After that, layer 4's overlay
    // is preferred to layer 3's, provided layer 1 still holds it.
    if (auto* o = dynamic_cast<OverlayLayer*>(layers_[0].picture.view->SelectedLayer())) return o;
    for (int k : {4, 3})
        if (layers_[k - 1].overlay && layers_[0].picture.view->hasLayer(layers_[k - 1].overlay)) return static_cast<OverlayLayer*>(layers_[k - 1].overlay);
    return nullptr;
}

void TotalLayers::turnOverlay() {
    OverlayLayer* o = activeOverlay();
    if (!o) return;
    // 2.5 with "left" gives -2.5 (anticlockwise). With the box unchecked the overlay is drawn at
    // 0, and the spin box keeps its value.
    const double angle = overlayAngle_->value() * (overlayDir_->currentIndex() == 1 ? -1 : 1);
    o->setAngle(overlayFix_->isChecked() ? angle : 0);
}

double TotalLayers::overlayAngle(int source) const {
    auto* o = static_cast<OverlayLayer*>(layers_[source - 1].overlay);
    // 0 when this source has no overlay, or layer 1 no longer holds it.
    return o && layers_[0].picture.view->hasLayer(o) ? o->angle() : 0;
}

void TotalLayers::setOverlayOpacity(int value) {
    if (auto* o = dynamic_cast<OverlayLayer*>(view(1)->SelectedLayer())) o->setOpacity(value);
}

// ---- output -------------------------------------------------------------------------------------

void TotalLayers::printLayer(int n, bool labels, QPrinter* printer) {
    ImagePanel* v = view(n);
    if (v->isEmpty()) return;
    // The picture as shown: brightness and flattened markers are in it, layers are not.
    const QImage picture = v->image().convertToFormat(QImage::Format_RGB32);
    if (picture.isNull()) return;
    const ProfileFile ini = Ini();
    const QString prtlabel = ini.readString(QStringLiteral("print"), QStringLiteral("prtlabel"), QString());
    const bool colour = ini.readString(QStringLiteral("print"), QStringLiteral("color"), QStringLiteral("0")) != QLatin1String("0");
    std::unique_ptr<CertifiedCardPage> page;
    // Pictures wider than tall use the Tprint_lw page; square and taller ones use Tprint_lh.
    if (picture.width() > picture.height())
        page = std::make_unique<Tprint_lw>();
    else
        page = std::make_unique<Tprint_lh>();
    CertifiedCardFields f;
    f.labels = labels;
    f.frame = labels;
    // Only label prints carry the date, the issuer from ini print/prtlabel, and the logged-in
    // user's name and telephone.
    if (labels) {
        f.date = C8_Lib::YmdToKorDate(C8_Lib::today().toString(QStringLiteral("yyyyMMdd")));
        f.issuer = prtlabel;
        f.officerName = C8_Lib::GetMemberName(Login().userid);
        f.officerTel = C8_Lib::GetMemberTel(Login().userid);
    }
    page->fill(f);
    ReportItem& box = page->QRImage1();
    box.picture = picture;
    box.stretch = true;
    // Fit in design pixels, then back to millimetres.
    const double k = ReportPage::kDesignDpi / 25.4;
    const QRect design(int(box.rect.left() * k), int(box.rect.top() * k), int(box.rect.width() * k), int(box.rect.height() * k));
    const QRect fitted = TotalSearch::fitPrintBox(picture.size(), design);
    box.rect = QRectF(box.rect.left() + (fitted.left() - design.left()) / k, box.rect.top(), fitted.width() / k, fitted.height() / k);
    page->colorOption = colour ? ReportPage::Colour : ReportPage::Monochrome;
    // A printer is made here only when the caller passed none, and printed() is reported only for
    // that one.
    std::unique_ptr<QPrinter> own;
    if (!printer) {
        own = PrinterChoice::makePrinter(window_);
        printer = own.get();
    }
    page->configure(*printer);
    // Any VzError from printing is replaced by the printer error message.
    try {
        page->print(*printer);
    } catch (const VzError&) {
        throw VzError(PagePrint::printerErrorMessage());
    }
    if (own) PrinterChoice::printed(*printer, window_);
}

void TotalLayers::saveLayer1(const QString& path) {
    // The rights check comes first, so users without manage rights get the rights message even
    // when layer 1 is empty.
    if (!Login().canManage()) throw VzError(CkStore::rightsMessage());
    if (view(1)->isEmpty()) return;
    const QImage picture = view(1)->image().convertToFormat(QImage::Format_RGB32);
    // A failed save throws with the path, which the guarded command shows; only success shows the
    // done message.
    if (!picture.save(path, "JPG")) throw VzError(QStringLiteral("파일을 저장할 수 없습니다: %1").arg(path));
    Msg::info(window_, StoredCopy::doneMessage());
}
