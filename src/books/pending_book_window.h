#pragma once
// Pieces shared by the windows of the control-point and clan books: row colours, the page
// display with its large-file rule, and the kind's store that the view and edit windows make
// from the settings. Function keys: address/window_keys.h; byte-limited text fields:
// address/entry_fields.h.
#include "books/pending_book.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class ImagePanel;
class ScaleCombo;
class QWidget;

namespace BookWindow {

inline const QColor kLoadedRow{255, 255, 223};   // $DFFFFF
inline const QColor kNewRow{255, 255, 247};      // $F7FFFF
constexpr qint64 kLargeFile = 1048576;

// Shows a page file: when it is larger than kLargeFile, Lib/msg01.jpg is shown first at 100%
// (item 9), so the user sees that a large file is loading; then the file itself at the zoom
// item `zoomItem`, opened preview-first off the window thread; `then` runs once the full page is
// in. An unreadable file shows its message in the standard error box; the panel then keeps what
// it showed.
void showPage(ImagePanel* panel, ScaleCombo* zoom, const QString& path, int zoomItem, std::function<void()> then = {});

// The zoom item of a page kind in the control-point view: ckscale for names ending in "도" or
// "도면", else idnscale.
int kpKindZoomItem(const QString& kindName);

} // namespace BookWindow

// A window of a book kind, deleted when closed, with the kind's store: [<kind>] savedir (an empty
// setting is a folder that does not exist, never another one), and [<kind>] redir where the window
// withdraws books.
class PendingBookWindow : public QWidget {
public:
    ~PendingBookWindow() override;

    BookKind kind() const { return store_->kind(); }
    PendingBookStore& store() { return *store_; }

protected:
    PendingBookWindow(BookKind kind, bool withdraws, QWidget* parent);

    std::unique_ptr<PendingBookStore> store_;
};
