/*
 * Provides the page display and zoom choice shared by the control-point and clan book windows, and
 * the base window that builds the kind's PendingBookStore from its settings section. showPage
 * shows a waiting picture for large files, sets the zoom, then opens the file.
 */
#include "books/pending_book_window.h"
#include "books/book_common.h"

#include "platform/image_loader.h"
#include "shell/c8_lib.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "viewer/image_panel.h"
#include "viewer/scale_combo.h"
#include "viewer/viewer_tools.h"
#include "viewer/wait_picture.h"


namespace BookWindow {

void showPage(ImagePanel* panel, ScaleCombo* zoom, const QString& path, int zoomItem, std::function<void()> then) {
    // Strictly larger: a 2 MB file shows the waiting picture, while one of exactly 1048576 bytes
    // does not.
    if (C8_Lib::GetFileSizeOf(path) > kLargeFile) WaitPicture::show(panel, zoom);
    // The zoom is applied before opening, so the page comes in at that scale.
    zoom->chooseItem(zoomItem);
    zoom->ScaleComboChange();
    ScanOpen::open(panel->window(), panel, path, std::move(then));
}

int kpKindZoomItem(const QString& kindName) {
    return BookCommon::isDrawingKind(kindName) ? Login().ckscale : Login().idnscale;
}

} // namespace BookWindow

PendingBookWindow::PendingBookWindow(BookKind kind, bool withdraws, QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    const BookKindInfo& info = BookKindInfo::of(kind);
    const ProfileFile ini = Ini();
    const QString savedir = ini.readString(info.code, QStringLiteral("savedir"), QString());
    // Only windows that withdraw books read redir; the others pass an empty one.
    const QString redir = withdraws ? ini.readString(info.code, QStringLiteral("redir"), QString()) : QString();
    store_ = std::make_unique<PendingBookStore>(kind, savedir.isEmpty() ? QStringLiteral("/nonexistent") : savedir, redir);
}

PendingBookWindow::~PendingBookWindow() = default;
