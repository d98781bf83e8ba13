#pragma once
// The viewer tool set of a document window: the buttons, the magnifier settings panel, the
// brightness counter, the pop-up menu and the keys that stand beside its image panel.
//
// A window declares what it carries in a ViewerToolSpec and ViewerToolSet makes the controls and
// wires them, the same way in every window:
//
//   ViewerToolSpec spec;
//   spec.buttons = {{ViewerTool::Magnifier, "돋보기", "돋보기 활성화"}, {ViewerTool::Cancel, "취소"},
//                   {ViewerTool::Smoothing, "화면보정"}, {ViewerTool::Rotate90, "90˚", "90도 회전"}};
//   spec.menu = {{ViewerTool::Magnifier, "돋보기 실행"}, {ViewerTool::Cancel, "돋보기 취소"}};
//   spec.lens = ViewerToolSpec::LensToggled;        // "돋보기 환경" shows and hides the panel
//   spec.keys = {{Qt::Key_F5, ViewerTool::Magnifier}, {Qt::Key_F6, ViewerTool::Cancel}};
//   auto* tools = new ViewerToolSet(window, view, zoom, spec);
//   layout->addWidget(tools->toolBar());
//   layout->addWidget(tools->lensPanel());
//
// Every command runs as a guarded command (an exception ends it with the standard error box) and
// does nothing while the panel shows no picture. The settings of the magnifier live in the panel
// (ImagePanel::magnifierSettings); the sliders follow them both ways.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class ImagePanel;
class ImageTools;
class QAbstractButton;
class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QSlider;
class ScaleCombo;

enum class ViewerTool {
    Smoothing,     // check box: smooth or nearest painting of the picture
    Rotate90,      // 90 degrees clockwise
    Rotate180,
    Magnifier,     // magnifier on: sliders reset, a lens at the view centre, selected; PanMode 0
    Cancel,        // frees the selected layer (lens, stamp), PanMode 1
    LensSettings,  // shows or hides the magnifier settings panel
    Stamp,         // "마커": the marker stamp of [viewer] marker
    Apply,         // "적용": flattens the layers, ticks "수정출력"
    Brightness,    // "명도:" with its counter and the up and down steps (buttons only)
    BlackWhite,    // asks, then converts to black and white
    Reopen,        // "다시 열기": the window's own open command (ViewerToolSpec::reopen)
    ZoomStore,     // "비율저장": stores the zoom list's index
    ZoomIn,        // keys only: next item of the zoom list
    ZoomOut,       // keys only: previous item
    Custom,        // a window command (ViewerItem::action)
    Separator,     // menus only
};

struct ViewerItem {
    ViewerItem() = default;
    ViewerItem(ViewerTool t, QString c = QString(), QString h = QString(), std::function<void()> a = {})
        : tool(t), caption(std::move(c)), hint(std::move(h)), action(std::move(a)) {}
    ViewerTool tool = ViewerTool::Custom;
    QString caption;
    QString hint;
    std::function<void()> action;   // Custom only
};

struct ViewerToolSpec {
    QList<ViewerItem> buttons;   // in order; Brightness makes the label, the counter and two steps
    int columns = 0;             // tool bar columns (0: one row)
    QList<ViewerItem> menu;      // the view's pop-up menu, in order
    struct Key {
        int key = 0;
        ViewerTool tool = ViewerTool::Magnifier;
    };
    QList<Key> keys;             // function keys in the window's context

    enum Lens {
        LensNone,       // no settings panel
        LensShown,      // always visible
        LensToggled,    // hidden at start; the LensSettings button shows and hides it
        LensByMagnifier,// hidden at start; magnifier on shows it, cancel hides it
        LensHidden,     // made but never shown (the magnification slider may stand in the bar)
    };
    Lens lens = LensNone;
    QString lensTitle = QStringLiteral("돋보기 조절");
    bool magnificationInBar = false;   // the magnification slider stands in the tool bar
    bool cancelHidesLens = false;      // cancel also hides the settings panel (when visible)
    bool lensButtonsInPanel = false;   // Magnifier and Cancel buttons stand in the settings panel

    QString stampFile;                 // default stamp under Tools/ ("NameMarker01.bmp", ...)
    std::function<void()> reopen;      // the window's open command for "다시 열기"

    // The buttons the view windows share: "마커", "적용", "취소", the magnifier, its settings
    // button, "명도:", "화면보정" and the two rotations, with the captions the window shows.
    static QList<ViewerItem> viewButtons(const QString& magnifier, const QString& lensSettings,
                                         const QString& rotate90, const QString& rotate180);
    // Their pop-up menu: "다시 열기", "돋보기 실행", `marker` ("마커 실행"), "기능 적용",
    // "기능 취소", "90˚ 회전", "180˚ 회전".
    static QList<ViewerItem> viewMenu(const ViewerItem& marker);
    // F5 magnifier, F6 cancel, F7 and F8 zoom.
    static QList<Key> viewKeys();
};

class ViewerToolSet : public QObject {
    Q_OBJECT
public:
    // Makes the controls as children of `window` and wires them to `view` and `zoom`. The image
    // tools (stamp, apply, brightness, black-and-white, reopen, zoom store) are made when `tools`
    // is null and the spec needs them.
    ViewerToolSet(QWidget* window, ImagePanel* view, ScaleCombo* zoom, const ViewerToolSpec& spec,
                  ImageTools* tools = nullptr);

    QWidget* toolBar() const { return bar_; }          // the buttons of spec.buttons
    QGroupBox* lensPanel() const { return lensPanel_; } // null with LensNone
    QMenu* menu() const { return menu_; }              // null without menu items
    ImageTools* tools() const { return tools_; }

    // The first button / menu action made for `tool` (null when none).
    QAbstractButton* button(ViewerTool tool) const;
    QAction* action(ViewerTool tool) const;
    QCheckBox* smoothingBox() const { return smoothing_; }
    QLineEdit* brightnessField() const { return bright_; }   // "명도:" counter
    QAbstractButton* brightnessUp() const { return brightUp_; }
    QAbstractButton* brightnessDown() const { return brightDown_; }
    QSlider* magnificationSlider() const { return magnification_; }
    QSlider* rotationSlider() const { return rotation_; }
    QSlider* opacitySlider() const { return opacity_; }
    QCheckBox* lensSmoothBox() const { return lensSmooth_; }

    // Runs a tool as its button would (the keys and the windows' own commands use it).
    void run(ViewerTool tool);
    // Magnifier on: nothing while the panel is empty; otherwise opacity 255, magnification 10 and
    // turn 0 (the smoothing box keeps its state; the sliders follow), then a selected lens at the
    // view centre sized by the zoom list. The zoom text is read after the reset, so a zoom that is
    // no number leaves the sliders reset and makes no lens.
    static void magnifierOn(ImagePanel* view, const ScaleCombo* zoom);
    // The window's "수정출력" box follows the image tools, and the user's tick goes back to them.
    void bindEditedOutput(QCheckBox* box);

private:
    QAbstractButton* makeButton(const ViewerItem& item, QWidget* parent);
    void execute(const ViewerItem& item);
    void makeLensPanel(QWidget* window);
    void syncSliders();

    QPointer<QWidget> window_;
    QPointer<ImagePanel> view_;
    QPointer<ScaleCombo> zoom_;
    ViewerToolSpec spec_;
    ImageTools* tools_ = nullptr;
    QWidget* bar_ = nullptr;
    QGroupBox* lensPanel_ = nullptr;
    QMenu* menu_ = nullptr;
    QCheckBox* smoothing_ = nullptr;
    QLineEdit* bright_ = nullptr;
    QAbstractButton* brightUp_ = nullptr;
    QAbstractButton* brightDown_ = nullptr;
    QSlider* magnification_ = nullptr;
    QSlider* rotation_ = nullptr;
    QSlider* opacity_ = nullptr;
    QCheckBox* lensSmooth_ = nullptr;
    QList<QPair<ViewerTool, QAbstractButton*>> buttons_;
    QList<QPair<ViewerTool, QAction*>> actions_;
};

namespace ScanOpen {
// Opens a scan in the panel through the preview-first path: the visible part or a reduced picture
// comes first, the full picture after, decoded off the window thread; a newer open supersedes an
// older one (whose `then` never runs). `then` runs on the window thread once the full picture is
// in. A file that cannot be read shows its message in the standard error box (parent `window`)
// and runs `failed` when given; the panel keeps what it showed. Tests wait with
// ImagePanel::waitForLoad().
void open(QWidget* window, ImagePanel* view, const QString& path, std::function<void()> then = {},
          int page = 0, std::function<void()> failed = {});
// Drawings wider than this are shown at half their size (the book viewers' drawing pages).
inline constexpr int kWideDrawing = 10000;
// As open, for a drawing page: one wider than kWideDrawing pixels is shown halved (width and
// height / 2, truncated), averaged down off the window thread.
void openDrawing(QWidget* window, ImagePanel* view, const QString& path, std::function<void()> then = {});
// As open, but the file's header is read first on this thread: a missing file or one that is no
// picture throws VzError(ImageLoader::badFileMessage()) at once and nothing is opened.
void openProbed(QWidget* window, ImagePanel* view, const QString& path, std::function<void()> then = {});
}
