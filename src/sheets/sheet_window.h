#pragma once
// What the three sheet windows of a kind (register, edit, view) share: the kind's store made from
// its settings, the picture with its zoom list and progress bar, the lot entry, the remark, the
// viewer tools, what the window does when first shown and when it closes; and the window classes
// of one kind.
#include "sheets/sheet_store.h"

#include <QWidget>
#include <memory>

class AddressEntry;
class QGroupBox;
class QHBoxLayout;
class QVBoxLayout;
class ImagePanel;
class QPlainTextEdit;
class QProgressBar;
class ScaleCombo;
class ViewerToolSet;

class SheetWindow : public QWidget {
public:
    ~SheetWindow() override;

    const SheetKindInfo& info() const { return store_->info(); }
    SheetStore& store() { return *store_; }

    // ---- controls (tests) ---------------------------------------------------------------------
    ImagePanel* ImgView() const { return view_; }
    ScaleCombo* scaleCombo() const { return zoom_; }
    AddressEntry* address() const { return entry_; }
    QPlainTextEdit* remark() const { return remark_; }
    ViewerToolSet* viewerTools() const { return viewerTools_; }

protected:
    // A window of the kind, deleted when closed, with the kind's store: [<kind>] savedir, and
    // [<kind>] redir where the window withdraws sheets.
    SheetWindow(SheetKind kind, bool withdraws, QWidget* parent);

    // At the first show, once.
    virtual void firstShown() = 0;
    // When the window closes (it always does): the link files of the CAD hand-over go.
    virtual void closing();

    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

    // Makes the picture and its zoom list (list A, bound to it) as children of `parent`, and the
    // row "화면비율" [zoom list] for the window to finish and place.
    QHBoxLayout* newZoomRow(QWidget* parent);
    // The frame "이미지 뷰어": that row over the picture in the frame's `column`.
    QGroupBox* newViewerFrame(QHBoxLayout** zoomRow, QVBoxLayout** column = nullptr);

    std::unique_ptr<SheetStore> store_;
    ImagePanel* view_ = nullptr;
    ScaleCombo* zoom_ = nullptr;
    QProgressBar* bar_ = nullptr;
    AddressEntry* entry_ = nullptr;
    QPlainTextEdit* remark_ = nullptr;
    ViewerToolSet* viewerTools_ = nullptr;

private:
    bool shownOnce_ = false;
};

// The window `Window` of one kind.
template <class Window, SheetKind Kind>
class SheetKindWindow : public Window {
public:
    explicit SheetKindWindow(QWidget* parent = nullptr) : Window(Kind, parent) {}
};
