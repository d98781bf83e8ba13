/*
 * Builds a viewer window's tool bar, context menu and shortcut keys from a ViewerToolSpec, and
 * routes all of them to execute, which runs each command through guardedCommand on the window.
 * ViewerToolSpec supplies the stock lists of buttons, menu entries and keys. ViewerToolSet creates
 * an ImageTools when a listed item needs one, and an optional lens panel of magnifier sliders that
 * syncSliders keeps in step with the panel. It places the buttons in a grid or a wrapping row.
 * ScanOpen opens a file into an ImagePanel, shows any error in a message box and then runs a
 * success or failure callback.
 */
#include "viewer/viewer_tools.h"

#include "platform/image_loader.h"
#include "platform/message_box.h"
#include "shell/window_fit.h"
#include "viewer/image_panel.h"
#include "viewer/image_tools.h"
#include "viewer/scale_combo.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>

namespace {

// Lists exactly the tools whose case in execute calls tools_. The constructor therefore creates an
// ImageTools when any of them is listed.
bool needsImageTools(const ViewerItem& i) {
    switch (i.tool) {
    case ViewerTool::Stamp:
    case ViewerTool::Apply:
    case ViewerTool::Brightness:
    case ViewerTool::BlackWhite:
    case ViewerTool::Reopen:
    case ViewerTool::ZoomStore: return true;
    default: return false;
    }
}

// The value is set after the range, so it is clamped into the range.
QSlider* newSlider(QWidget* parent, int lo, int hi, int value, const QString& hint) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setRange(lo, hi);
    s->setSingleStep(1);
    s->setPageStep(2);
    s->setTickPosition(QSlider::NoTicks);
    s->setValue(value);
    s->setToolTip(hint);
    s->setMinimumWidth(90);
    return s;
}

} // namespace

QList<ViewerItem> ViewerToolSpec::viewButtons(const QString& magnifier, const QString& lensSettings,
                                              const QString& rotate90, const QString& rotate180) {
    // The magnifier, lens and rotation captions come from the caller; the other captions are
    // fixed. Smoothing has no hint, so makeButton gives its check box a default tooltip.
    return {{ViewerTool::Stamp, QStringLiteral("마커"), QStringLiteral("마커 활성화")},
            {ViewerTool::Apply, QStringLiteral("적용"), QStringLiteral("활성화 된 기능 적용")},
            {ViewerTool::Cancel, QStringLiteral("취소"), QStringLiteral("활성화 된 기능 취소")},
            {ViewerTool::Magnifier, magnifier, QStringLiteral("돋보기 활성화")},
            {ViewerTool::LensSettings, lensSettings, QStringLiteral("돋보기 환경")},
            {ViewerTool::Brightness, QStringLiteral("명도:")},
            {ViewerTool::Smoothing, QStringLiteral("화면보정")},
            {ViewerTool::Rotate90, rotate90, QStringLiteral("90도 회전")},
            {ViewerTool::Rotate180, rotate180, QStringLiteral("180도 회전")}};
}

QList<ViewerItem> ViewerToolSpec::viewMenu(const ViewerItem& marker) {
    // The marker entry is passed in whole, so each window chooses its own tool and caption for it.
    return {{ViewerTool::Reopen, QStringLiteral("다시 열기")},
            {ViewerTool::Magnifier, QStringLiteral("돋보기 실행")},
            marker,
            {ViewerTool::Apply, QStringLiteral("기능 적용")},
            {ViewerTool::Cancel, QStringLiteral("기능 취소")},
            {ViewerTool::Rotate90, QStringLiteral("90˚ 회전")},
            {ViewerTool::Rotate180, QStringLiteral("180˚ 회전")}};
}

QList<ViewerToolSpec::Key> ViewerToolSpec::viewKeys() {
    // F7 and F8 step the zoom list one item forward or back through stepZoom.
    return {{Qt::Key_F5, ViewerTool::Magnifier}, {Qt::Key_F6, ViewerTool::Cancel},
            {Qt::Key_F7, ViewerTool::ZoomIn}, {Qt::Key_F8, ViewerTool::ZoomOut}};
}

ViewerToolSet::ViewerToolSet(QWidget* window, ImagePanel* view, ScaleCombo* zoom, const ViewerToolSpec& spec,
                             ImageTools* tools)
    : QObject(window), window_(window), view_(view), zoom_(zoom), spec_(spec), tools_(tools) {
    bool wantTools = false;
    // Both the button list and the menu list are scanned, so a stamp listed only in the menu still
    // gets an ImageTools.
    for (const auto* list : {&spec_.buttons, &spec_.menu})
        for (const ViewerItem& i : *list) wantTools = wantTools || needsImageTools(i);
    // An ImageTools passed in is kept as it is; otherwise one is made only when needed, and tools_
    // stays null for windows without such items.
    if (!tools_ && wantTools) tools_ = new ImageTools(view, window);
    if (tools_) {
        // The stamp path and the reopen handler are set only when the spec provides them.
        if (!spec_.stampFile.isEmpty()) tools_->setStampPath(ImageTools::stampPathFromSettings(spec_.stampFile));
        if (spec_.reopen) tools_->setReopenHandler(spec_.reopen);
        tools_->setZoomList(zoom);
    }

    bar_ = new QWidget(window);
    // A tool bar of a given number of columns is a grid; a single row wraps onto a second line
    // where the window is too narrow for it.
    QGridLayout* grid = nullptr;
    WindowFit::WrappingRow* row = nullptr;
    // Columns above 0 select the grid; 0 or less selects the wrapping row.
    if (spec_.columns > 0) {
        grid = new QGridLayout(bar_);
        grid->setContentsMargins(0, 0, 0, 0);
    } else {
        row = new WindowFit::WrappingRow(bar_);
    }
    int n = 0;
    auto place = [&](QWidget* w) {
        if (row) {
            row->addWidget(w);
            return;
        }
        // Cells fill row by row; with 4 columns the sixth widget (n = 5) goes to row 1, column 1.
        grid->addWidget(w, n / spec_.columns, n % spec_.columns);
        ++n;
    };
    // The lens panel is made before the buttons, so the Magnifier and Cancel buttons can move into
    // it and magnification_ exists when it is placed in the bar.
    if (spec_.lens != ViewerToolSpec::LensNone) makeLensPanel(window);
    for (const ViewerItem& item : spec_.buttons) {
        const bool inLens = spec_.lensButtonsInPanel && lensPanel_
                            && (item.tool == ViewerTool::Magnifier || item.tool == ViewerTool::Cancel);
        QWidget* parent = inLens ? static_cast<QWidget*>(lensPanel_) : bar_;
        // Brightness becomes a read-only value field with + and - buttons instead of a single
        // button. Its handlers call tools_, which is not null because needsImageTools lists
        // Brightness.
        if (item.tool == ViewerTool::Brightness) {
            auto* box = new QWidget(bar_);
            auto* h = new QHBoxLayout(box);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(2);
            h->addWidget(new QLabel(item.caption.isEmpty() ? QStringLiteral("명도:") : item.caption, box));
            bright_ = new QLineEdit(QStringLiteral("0"), box);
            bright_->setObjectName(QStringLiteral("bright"));
            bright_->setReadOnly(true);
            bright_->setMaximumWidth(40);
            bright_->setToolTip(QStringLiteral("이미지 명도 조절"));
            h->addWidget(bright_);
            auto step = [&](const QString& text, const QString& name, bool up) {
                auto* b = new QPushButton(text, box);
                b->setAccessibleName(name);
                b->setToolTip(QStringLiteral("이미지 명도 조절"));
                b->setMaximumWidth(28);
                h->addWidget(b);
                connect(b, &QPushButton::clicked, this, [this, up] {
                    guardedCommand(window_, [this, up] { up ? tools_->brightnessUp() : tools_->brightnessDown(); });
                });
                return b;
            };
            brightUp_ = step(QStringLiteral("+"), QStringLiteral("명도 +"), true);
            brightDown_ = step(QStringLiteral("-"), QStringLiteral("명도 -"), false);
            connect(tools_, &ImageTools::brightnessChanged, bright_,
                    [this](int v) { bright_->setText(QString::number(v)); });
            // Only the + button is registered, so button(ViewerTool::Brightness) returns it.
            buttons_.append({ViewerTool::Brightness, brightUp_});
            place(box);
            continue;
        }
        QAbstractButton* b = makeButton(item, parent);
        if (inLens) {
            // Lens buttons go into row 4 of the panel grid, below the slider rows and the check
            // box. The column alternates with the number of items already in the layout.
            static_cast<QGridLayout*>(lensPanel_->layout())->addWidget(b, 4, lensPanel_->layout()->count() % 2);
        } else {
            place(b);
        }
    }
    // With magnificationInBar, the slider that makeLensPanel detached from the panel is placed in
    // the bar here.
    if (spec_.magnificationInBar && magnification_) place(magnification_);
    // A row of many short commands: it must not push the window past a small screen.
    WindowFit::letButtonsShrink(bar_);

    if (!spec_.menu.isEmpty()) {
        menu_ = new QMenu(window);
        for (const ViewerItem& item : spec_.menu) {
            if (item.tool == ViewerTool::Separator) {
                menu_->addSeparator();
                continue;
            }
            QAction* a = menu_->addAction(item.caption);
            actions_.append({item.tool, a});
            connect(a, &QAction::triggered, this, [this, item] { execute(item); });
        }
        // The menu replaces the panel's own context menu and pops up at the click position, mapped
        // from the viewport to the screen.
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, menu_,
                [this](const QPoint& p) { menu_->popup(view_->viewport()->mapToGlobal(p)); });
    }

    for (const ViewerToolSpec::Key& k : spec_.keys) {
        auto* sc = new QShortcut(QKeySequence(k.key), window);
        // With WindowShortcut the keys work anywhere in the window, not only in the focused
        // widget.
        sc->setContext(Qt::WindowShortcut);
        const ViewerTool tool = k.tool;
        connect(sc, &QShortcut::activated, this, [this, tool] { run(tool); });
    }

    // The sliders follow magnifier changes made elsewhere, such as the reset in magnifierOn.
    connect(view, &ImagePanel::magnifierSettingsChanged, this, [this] { syncSliders(); });
    syncSliders();
}

QAbstractButton* ViewerToolSet::makeButton(const ViewerItem& item, QWidget* parent) {
    QAbstractButton* b = nullptr;
    // Smoothing becomes a check box that mirrors and drives the panel's smoothing. Every other
    // tool becomes a push button that runs execute.
    if (item.tool == ViewerTool::Smoothing) {
        smoothing_ = new QCheckBox(item.caption, parent);
        smoothing_->setToolTip(item.hint.isEmpty() ? QStringLiteral("화면을 부드럽게 필터링") : item.hint);
        smoothing_->setChecked(view_->smoothing());
        connect(smoothing_, &QCheckBox::toggled, this, [this](bool on) { view_->setSmoothing(on); });
        b = smoothing_;
    } else {
        b = new QPushButton(item.caption, parent);
        if (!item.hint.isEmpty()) b->setToolTip(item.hint);
        // A button without a caption takes its hint as its accessible name.
        if (item.caption.isEmpty()) b->setAccessibleName(item.hint);
        connect(b, &QAbstractButton::clicked, this, [this, item] { execute(item); });
    }
    // button() returns the first registered button for a tool, so only the first of duplicates is
    // found.
    buttons_.append({item.tool, b});
    return b;
}

void ViewerToolSet::makeLensPanel(QWidget* window) {
    lensPanel_ = new QGroupBox(spec_.lensTitle, window);
    auto* g = new QGridLayout(lensPanel_);
    // The sliders start from the panel's current magnifier settings.
    const MagnifierSettings s = view_->magnifierSettings();
    magnification_ = newSlider(lensPanel_, 0, 50, s.magnification, QStringLiteral("돋보기 배율 조절"));
    rotation_ = newSlider(lensPanel_, -180, 180, s.rotation, QStringLiteral("돋보기 영역 회전"));
    opacity_ = newSlider(lensPanel_, 0, 255, s.opacity, QStringLiteral("돋보기 투명도 조절"));
    lensSmooth_ = new QCheckBox(QStringLiteral(" 부드럽게"), lensPanel_);
    lensSmooth_->setToolTip(QStringLiteral("돋보기 영역을 부드럽게 필터링"));
    lensSmooth_->setChecked(s.smooth);
    int row = 0;
    for (auto [caption, slider] : {std::pair{QStringLiteral("배율 :"), magnification_},
                                   std::pair{QStringLiteral("회전 :"), rotation_},
                                   std::pair{QStringLiteral("투명 :"), opacity_}}) {
        // With magnificationInBar, the magnification slider leaves the panel and gets no label
        // row; the constructor places it in the bar instead.
        if (slider == magnification_ && spec_.magnificationInBar) {
            slider->setParent(nullptr);
            continue;
        }
        g->addWidget(new QLabel(caption, lensPanel_), row, 0);
        g->addWidget(slider, row, 1);
        ++row;
    }
    // The check box spans both columns of row 3, beneath the three slider rows.
    g->addWidget(lensSmooth_, 3, 0, 1, 2);
    // Every change sends all four values together, so the panel always receives a complete
    // settings set.
    auto push = [this] {
        MagnifierSettings m;
        m.magnification = magnification_->value();
        m.rotation = rotation_->value();
        m.opacity = opacity_->value();
        m.smooth = lensSmooth_->isChecked();
        view_->setMagnifierSettings(m);
    };
    for (QSlider* sl : {magnification_, rotation_, opacity_}) connect(sl, &QSlider::valueChanged, this, push);
    connect(lensSmooth_, &QCheckBox::toggled, this, push);
    // LensShown starts the panel visible; the other modes start it hidden until Magnifier or
    // LensSettings shows it.
    lensPanel_->setVisible(spec_.lens == ViewerToolSpec::LensShown);
}

void ViewerToolSet::magnifierOn(ImagePanel* view, const ScaleCombo* zoom) {
    // Does nothing without a panel or picture. Opacity, magnification and rotation are reset to
    // 255, 10 and 0 on each call, and only the smooth flag is kept. zoomNumber throws VzError when
    // the zoom text is not a whole number.
    if (!view || view->isEmpty()) return;
    MagnifierSettings s = view->magnifierSettings();
    s.opacity = 255;
    s.magnification = 10;
    s.rotation = 0;
    view->setMagnifierSettings(s);
    view->addMagnifier(zoom->zoomNumber());
}

void ViewerToolSet::syncSliders() {
    if (!magnification_) return;
    const MagnifierSettings s = view_->magnifierSettings();
    // Signals are blocked so setting the values does not run push and send the same settings
    // straight back.
    const QSignalBlocker b1(magnification_), b2(rotation_), b3(opacity_), b4(lensSmooth_);
    magnification_->setValue(s.magnification);
    rotation_->setValue(s.rotation);
    opacity_->setValue(s.opacity);
    lensSmooth_->setChecked(s.smooth);
}

QAbstractButton* ViewerToolSet::button(ViewerTool tool) const {
    for (const auto& [t, b] : buttons_)
        if (t == tool) return b;
    return nullptr;
}

QAction* ViewerToolSet::action(ViewerTool tool) const {
    for (const auto& [t, a] : actions_)
        if (t == tool) return a;
    return nullptr;
}

void ViewerToolSet::run(ViewerTool tool) {
    // Keys carry only a tool, so a Custom item run from a key has no action and does nothing.
    ViewerItem item;
    item.tool = tool;
    execute(item);
}

void ViewerToolSet::execute(const ViewerItem& item) {
    guardedCommand(window_, [this, &item] {
        ImagePanel* v = view_;
        if (!v) return;
        switch (item.tool) {
        case ViewerTool::Smoothing:
            // Toggling the check box, when there is one, lets its handler change the panel, so the
            // box and the panel stay in step.
            if (smoothing_) smoothing_->toggle();
            else v->setSmoothing(!v->smoothing());
            break;
        case ViewerTool::Rotate90:
            if (!v->isEmpty()) v->rotate90();
            break;
        case ViewerTool::Rotate180:
            if (!v->isEmpty()) v->rotate180();
            break;
        case ViewerTool::Magnifier:
            if (v->isEmpty()) return;
            magnifierOn(v, zoom_);
            // Magnifier shows the lens panel only in LensByMagnifier mode.
            if (spec_.lens == ViewerToolSpec::LensByMagnifier && lensPanel_) lensPanel_->setVisible(true);
            break;
        case ViewerTool::Cancel:
            v->CancelActiveLayer();
            // Cancel hides the panel when the spec asks for it, or when Magnifier is what shows
            // it.
            if (lensPanel_ && (spec_.cancelHidesLens || spec_.lens == ViewerToolSpec::LensByMagnifier))
                lensPanel_->setVisible(false);
            break;
        case ViewerTool::LensSettings:
            if (lensPanel_) lensPanel_->setVisible(!lensPanel_->isVisible());
            break;
        case ViewerTool::Stamp: tools_->addStamp(); break;
        case ViewerTool::Apply: tools_->apply(); break;
        case ViewerTool::Brightness: tools_->brightnessUp(); break;
        case ViewerTool::BlackWhite: tools_->convertBlackWhite(); break;
        case ViewerTool::Reopen: tools_->reopen(); break;
        // Stores the zoom list's current item index, not its text.
        case ViewerTool::ZoomStore: tools_->storeZoom(zoom_->currentIndex()); break;
        case ViewerTool::ZoomIn: zoom_->stepZoom(+1); break;
        case ViewerTool::ZoomOut: zoom_->stepZoom(-1); break;
        case ViewerTool::Custom:
            if (item.action) item.action();
            break;
        case ViewerTool::Separator: break;
        }
    });
}

void ViewerToolSet::bindEditedOutput(QCheckBox* box) {
    if (!tools_ || !box) return;
    // The box starts at the current value and each side then follows the other.
    // QCheckBox::setChecked with an unchanged value emits no toggled, which ends the round trip.
    box->setChecked(tools_->editedOutput());
    connect(tools_, &ImageTools::editedOutputChanged, box, &QCheckBox::setChecked);
    connect(box, &QCheckBox::toggled, tools_, &ImageTools::setEditedOutput);
}

namespace ScanOpen {

namespace {
void openWith(QWidget* window, ImagePanel* view, const QString& path, std::function<void()> then, int page,
              std::function<void()> failed, int halveWiderThan) {
    // The window is held through a QPointer, so a window closed before loading finishes is seen as
    // null in the callback.
    QPointer<QWidget> w(window);
    view->openFile(path, page, [w, then = std::move(then), failed = std::move(failed)](bool ok, const QString& error) {
        // On failure the error is shown first and then failed runs; then is skipped.
        if (!ok) {
            Msg::error(w, error);
            if (failed) guardedCommand(w, failed);
            return;
        }
        if (then) guardedCommand(w, then);
    }, halveWiderThan);
}
} // namespace

void open(QWidget* window, ImagePanel* view, const QString& path, std::function<void()> then, int page,
          std::function<void()> failed) {
    // A plain open passes 0 as halveWiderThan.
    openWith(window, view, path, std::move(then), page, std::move(failed), 0);
}

void openDrawing(QWidget* window, ImagePanel* view, const QString& path, std::function<void()> then) {
    // Drawings pass kWideDrawing as halveWiderThan, open page 0 and have no failure callback.
    openWith(window, view, path, std::move(then), 0, {}, kWideDrawing);
}

void openProbed(QWidget* window, ImagePanel* view, const QString& path, std::function<void()> then) {
    // The probe's result is unused; any VzError it throws reaches the caller before the file is
    // opened.
    ImageLoader::probe(path);
    open(window, view, path, std::move(then));
}

} // namespace ScanOpen
