/*
 * Builds a standalone image viewer window around an ImagePanel. It has two rows of command
 * buttons, a magnifier settings box, the panel and a status line, with a ScaleCombo and ImageTools
 * attached to the same panel. Most commands run inside guardedCommand with the window as parent.
 * lastPath_ holds the last file that opened; the reopen handler, the page spin box and the file
 * dialog's start folder all read it, and openPath sets it only after the panel reports success.
 * Signals run both ways between the panel and its controls; blockers on the panel-to-control side
 * keep a control's update from being sent back.
 */
#include "viewer/image_demo.h"

#include "platform/image_loader.h"
#include "platform/message_box.h"
#include "viewer/image_panel.h"
#include "viewer/image_tools.h"
#include "viewer/panel_layers.h"
#include "viewer/scale_combo.h"
#include "viewer/viewer_tools.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Creates a button in the layout; it gets a tooltip only when a hint is given.
QPushButton* button(QWidget* parent, QLayout* layout, const QString& caption, const QString& hint = QString()) {
    auto* b = new QPushButton(caption, parent);
    if (!hint.isEmpty()) b->setToolTip(hint);
    layout->addWidget(b);
    return b;
}
// Arrow keys move by 1 and page keys by 2. The caller adds the slider to a layout itself.
QSlider* slider(QWidget* parent, int lo, int hi, int value, const QString& hint) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setRange(lo, hi);
    s->setValue(value);
    s->setSingleStep(1);
    s->setPageStep(2);
    s->setToolTip(hint);
    s->setMinimumWidth(120);
    return s;
}
} // namespace

ImageDemoWindow::ImageDemoWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("이미지 뷰어"));
    // With the Qt::Window flag the widget is a top-level window even with a parent, and it deletes
    // itself when closed.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* root = new QVBoxLayout(this);
    auto* row1 = new QHBoxLayout;
    auto* row2 = new QHBoxLayout;
    root->addLayout(row1);
    root->addLayout(row2);

    panel_ = new ImagePanel(this);
    zoom_ = new ScaleCombo(ScaleCombo::ListA, this);
    // The combo is linked to the panel before ImageTools is given the combo.
    zoom_->setPanel(panel_);
    zoom_->setToolTip(QStringLiteral("화면비율"));
    tools_ = new ImageTools(panel_, this);
    tools_->setZoomList(zoom_);
    tools_->setStampPath(ImageTools::stampPathFromSettings(QStringLiteral("NameMarker01.bmp")));
    // Reopening does nothing until a file has opened once.
    tools_->setReopenHandler([this] {
        if (!lastPath_.isEmpty()) openPath(lastPath_);
    });

    // row 1: file, page, zoom, view settings, rotation
    QPushButton* open = button(this, row1, QStringLiteral("파일 열기"));
    auto* page = new QSpinBox(this);
    page->setPrefix(QStringLiteral("쪽 "));
    // The range starts at 1..1 and is widened by the imageChanged handler once a file is shown.
    page->setRange(1, 1);
    page->setToolTip(QStringLiteral("TIFF 쪽"));
    row1->addWidget(page);
    row1->addWidget(new QLabel(QStringLiteral("화면비율"), this));
    row1->addWidget(zoom_);
    auto* smooth = new QCheckBox(QStringLiteral(" 화면보정"), this);
    smooth->setToolTip(QStringLiteral("화면을 부드럽게 필터링"));
    row1->addWidget(smooth);
    QPushButton* r90 = button(this, row1, QStringLiteral("90˚"), QStringLiteral("90도 회전"));
    QPushButton* r180 = button(this, row1, QStringLiteral("180˚"), QStringLiteral("180도 회전"));
    QPushButton* cancel = button(this, row1, QStringLiteral("취소"), QStringLiteral("활성화 된 기능 취소"));
    QPushButton* clear = button(this, row1, QStringLiteral("레이어 지우기"));
    QPushButton* reopen = button(this, row1, QStringLiteral("다시 열기"));
    QPushButton* store = button(this, row1, QStringLiteral("비율저장"));
    auto* edited = new QCheckBox(QStringLiteral("수정출력"), this);
    edited->setToolTip(QStringLiteral("수정된 이미지 출력"));
    row1->addWidget(edited);
    row1->addStretch();

    // row 2: tools
    QPushButton* magn = button(this, row2, QStringLiteral("돋보기"), QStringLiteral("돋보기 활성화"));
    QPushButton* stamp = button(this, row2, QStringLiteral("마커"), QStringLiteral("마커 활성화"));
    QPushButton* stampFile = button(this, row2, QStringLiteral("마커 파일..."));
    QPushButton* apply = button(this, row2, QStringLiteral("적용"), QStringLiteral("활성화 된 기능 적용"));
    row2->addWidget(new QLabel(QStringLiteral("명도:"), this));
    auto* bright = new QLabel(QStringLiteral("0"), this);
    bright->setMinimumWidth(24);
    bright->setToolTip(QStringLiteral("이미지 명도 조절"));
    row2->addWidget(bright);
    QPushButton* up = button(this, row2, QStringLiteral("▲"));
    QPushButton* down = button(this, row2, QStringLiteral("▼"));
    QPushButton* bw = button(this, row2, QStringLiteral("흑/백"), QStringLiteral("흑/백 (그레이스케일) 이미지로 변환"));
    QPushButton* parcel = button(this, row2, QStringLiteral("지번 마커"));
    QPushButton* flatten = button(this, row2, QStringLiteral("마커 확정"));
    row2->addStretch();

    // magnifier settings (PnlMagn)
    auto* magnBox = new QGroupBox(QStringLiteral("돋보기"), this);
    auto* ml = new QHBoxLayout(magnBox);
    QSlider* magnification = slider(magnBox, 0, 50, 10, QStringLiteral("돋보기 배율 조절"));
    QSlider* rotation = slider(magnBox, -180, 180, 0, QStringLiteral("돋보기 영역 회전"));
    QSlider* opacity = slider(magnBox, 0, 255, 255, QStringLiteral("돋보기 투명도 조절"));
    auto* magnSmooth = new QCheckBox(QStringLiteral(" 부드럽게"), magnBox);
    magnSmooth->setToolTip(QStringLiteral("돋보기 영역을 부드럽게 필터링"));
    ml->addWidget(new QLabel(QStringLiteral("배율"), magnBox));
    ml->addWidget(magnification);
    ml->addWidget(new QLabel(QStringLiteral("회전"), magnBox));
    ml->addWidget(rotation);
    ml->addWidget(new QLabel(QStringLiteral("투명도"), magnBox));
    ml->addWidget(opacity);
    ml->addWidget(magnSmooth);
    ml->addStretch();
    root->addWidget(magnBox);

    root->addWidget(panel_, 1);
    status_ = new QLabel(this);
    root->addWidget(status_);

    // wiring
    connect(open, &QPushButton::clicked, this, [this] { guardedCommand(this, [&] { chooseFile(); }); });
    connect(page, &QSpinBox::valueChanged, this, [this](int p) {
        // The spin box counts from 1 and the panel from 0, so a value of 3 asks for page 2.
        // Nothing happens before a file has opened or when the panel already shows that page.
        if (lastPath_.isEmpty() || p - 1 == panel_->page()) return;
        guardedCommand(this, [&] {
            // The page is read again from lastPath_; an error is shown and the panel's callback
            // decides what stays on screen.
            panel_->openFile(lastPath_, p - 1, [this](bool ok, const QString& error) {
                if (!ok) Msg::error(this, error);
            });
        });
    });
    connect(panel_, &ImagePanel::imageChanged, this, [this, page] {
        if (panel_->filePath().isEmpty()) return;
        int pages = 1;
        try {
            // A file whose page count cannot be read is treated as having one page.
            pages = ImageLoader::pageCount(panel_->filePath());
        } catch (...) {
        }
        // Blocks valueChanged so that setting the range and value here does not reopen the page
        // through the handler above.
        const QSignalBlocker b(page);
        page->setRange(1, std::max(1, pages));
        page->setValue(panel_->page() + 1);
    });
    connect(smooth, &QCheckBox::toggled, panel_, &ImagePanel::setSmoothing);
    connect(r90, &QPushButton::clicked, this, [this] { guardedCommand(this, [&] { panel_->rotate90(); }); });
    connect(r180, &QPushButton::clicked, this, [this] { guardedCommand(this, [&] { panel_->rotate180(); }); });
    // Kept as a named lambda so that the button and F6 run the same command.
    auto cancelCmd = [this] { guardedCommand(this, [&] { panel_->CancelActiveLayer(); }); };
    connect(cancel, &QPushButton::clicked, this, cancelCmd);
    connect(clear, &QPushButton::clicked, this, [this] {
        guardedCommand(this, [&] {
            panel_->ClearLayers();
            // After clearing, the panel goes back to pan mode 1, as it does after flattening
            // below.
            panel_->setPanMode(1);
        });
    });
    connect(reopen, &QPushButton::clicked, this, [this] { guardedCommand(this, [&] { tools_->reopen(); }); });
    connect(store, &QPushButton::clicked, this,
            [this] { guardedCommand(this, [&] { tools_->storeZoom(zoom_->currentIndex()); }); });
    // The checkbox and the tools are linked both ways, so either side can change the edited-output
    // state.
    connect(tools_, &ImageTools::editedOutputChanged, edited, &QCheckBox::setChecked);
    connect(edited, &QCheckBox::toggled, tools_, &ImageTools::setEditedOutput);
    auto magnCmd = [this] {
        guardedCommand(this, [&] {
            ViewerToolSet::magnifierOn(panel_, zoom_);
        });
    };
    connect(magn, &QPushButton::clicked, this, magnCmd);
    connect(stamp, &QPushButton::clicked, this, [this] { guardedCommand(this, [&] { tools_->addStamp(); }); });
    connect(stampFile, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("마커 파일"), tools_->stampPath());
        if (!f.isEmpty()) tools_->setStampPath(f);
    });
    connect(apply, &QPushButton::clicked, this, [this] { guardedCommand(this, [&] { tools_->apply(); }); });
    connect(up, &QPushButton::clicked, this, [this] { guardedCommand(this, [&] { tools_->brightnessUp(); }); });
    connect(down, &QPushButton::clicked, this, [this] { guardedCommand(this, [&] { tools_->brightnessDown(); }); });
    connect(tools_, &ImageTools::brightnessChanged, bright, [bright](int v) { bright->setNum(v); });
    connect(bw, &QPushButton::clicked, this, [this] { guardedCommand(this, [&] { tools_->convertBlackWhite(); }); });
    connect(parcel, &QPushButton::clicked, this, [this] {
        guardedCommand(this, [&] {
            // With no image this does nothing. Otherwise it switches to pan mode 0 and adds a
            // marker layer labelled from fixed sample values, not from a record.
            if (panel_->isEmpty()) return;
            panel_->setPanMode(0);
            PositionedLayer* m = panel_->CreateMarkerLayer();
            ParcelLabel lbl{QStringLiteral("시읍면"), QStringLiteral("동리"), false, QStringLiteral("12"),
                            QStringLiteral("3"), QStringLiteral("대")};
            const QString text = parcelMarkerLabel(lbl, SubNumberRule::NonEmpty);
            m->setPaintHandler([this, text](PositionedLayer& l, LayerPaintContext& ctx) {
                // While the marker is drawn, its coordinates are shown in the status line.
                PaintNewParcelMarker(l, ctx, text, [this](int x, int y) {
                    status_->setText(QStringLiteral("마커 좌표 vx=%1 vy=%2").arg(x).arg(y));
                });
            });
            panel_->SelectMarkerLayer(m);
        });
    });
    connect(flatten, &QPushButton::clicked, this, [this] {
        guardedCommand(this, [&] {
            panel_->FlattenLayers();
            panel_->setPanMode(1);
        });
    });
    // Every change reads all four controls, so the panel always gets complete settings.
    auto pushSettings = [this, magnification, rotation, opacity, magnSmooth] {
        MagnifierSettings s;
        s.magnification = magnification->value();
        s.rotation = rotation->value();
        s.opacity = opacity->value();
        s.smooth = magnSmooth->isChecked();
        panel_->setMagnifierSettings(s);
    };
    connect(magnification, &QSlider::valueChanged, this, pushSettings);
    connect(rotation, &QSlider::valueChanged, this, pushSettings);
    connect(opacity, &QSlider::valueChanged, this, pushSettings);
    connect(magnSmooth, &QCheckBox::toggled, this, pushSettings);
    connect(panel_, &ImagePanel::magnifierSettingsChanged, this,
            [magnification, rotation, opacity, magnSmooth](const MagnifierSettings& s) {
                // Blocks the controls while they follow the panel, so pushSettings does not send
                // the same settings back.
                const QSignalBlocker b1(magnification), b2(rotation), b3(opacity), b4(magnSmooth);
                magnification->setValue(s.magnification);
                rotation->setValue(s.rotation);
                opacity->setValue(s.opacity);
                magnSmooth->setChecked(s.smooth);
            });
    connect(panel_, &ImagePanel::viewMoved, this, [this](const QPoint& p) {
        if (panel_->isEmpty()) return;
        // Shows the image size and the point reported by viewMoved, only while an image is loaded.
        status_->setText(QStringLiteral("%1 x %2   (%3, %4)")
                             .arg(panel_->imageSize().width())
                             .arg(panel_->imageSize().height())
                             .arg(p.x())
                             .arg(p.y()));
    });

    // function keys
    auto key = [this](int k, std::function<void()> f) {
        auto* s = new QShortcut(QKeySequence(k), this);
        // Window context: the keys work wherever focus is inside this window.
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, std::move(f));
    };
    key(Qt::Key_F5, magnCmd);
    key(Qt::Key_F6, cancelCmd);
    // F7 and F8 step the zoom list one item forward and back.
    key(Qt::Key_F7, [this] { guardedCommand(this, [&] { zoom_->stepZoom(+1); }); });
    key(Qt::Key_F8, [this] { guardedCommand(this, [&] { zoom_->stepZoom(-1); }); });

    zoom_->chooseItem(9);
    // The starting item is chosen and then applied to the panel through ScaleComboChange.
    zoom_->ScaleComboChange();
    resize(1200, 800);
}

void ImageDemoWindow::chooseFile() {
    // The dialog starts in the folder of the last file that opened.
    const QString f = QFileDialog::getOpenFileName(
        this, QStringLiteral("도면선택"), QFileInfo(lastPath_).absolutePath(),
        QStringLiteral("이미지 (*.jpg *.jpeg *.tif *.tiff *.bmp *.png *.gif *.webp *.jp2 *.j2k);;모든 파일 (*)"));
    if (!f.isEmpty()) openPath(f);
}

void ImageDemoWindow::openPath(const QString& path) {
    status_->setText(QStringLiteral("읽는 중... ") + path);
    // Opening finishes in the callback; meanwhile the status line shows the path being read. A
    // failure clears the status and keeps the previous lastPath_, so reopening still uses the
    // earlier file.
    panel_->openFile(path, 0, [this, path](bool ok, const QString& error) {
        if (!ok) {
            status_->clear();
            Msg::error(this, error);
            return;
        }
        lastPath_ = path;
        // Brightness starts again from its reset value for each file that opens.
        tools_->resetBrightness();
        status_->setText(QStringLiteral("%1  %2 x %3").arg(path).arg(panel_->imageSize().width()).arg(panel_->imageSize().height()));
    });
}

// The caller gets a top-level window that deletes itself when it is closed.
QWidget* createImageDemoWindow(QWidget* parent) { return new ImageDemoWindow(parent); }
