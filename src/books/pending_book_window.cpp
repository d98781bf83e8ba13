#include "books/pending_book_window.h"

#include "platform/app_paths.h"
#include "platform/image_loader.h"
#include "platform/message_box.h"
#include "platform/vz_error.h"
#include "shell/c8_lib.h"
#include "shell/login_state.h"
#include "viewer/image_panel.h"
#include "viewer/scale_combo.h"

#include <QFileInfo>
#include <QShortcut>

namespace BookWindow {

void bindKey(QWidget* window, int key, const std::function<void()>& command) {
    auto* s = new QShortcut(QKeySequence(key), window);
    s->setContext(Qt::WindowShortcut);
    QObject::connect(s, &QShortcut::activated, window, [window, command] { guardedCommand(window, command); });
}

void showPage(ImagePanel* panel, ScaleCombo* zoom, const QString& path, int zoomItem) {
    if (C8_Lib::GetFileSizeOf(path) > kLargeFile) {
        const QString wait = AppPaths::libDir() + QStringLiteral("msg01.jpg");
        if (QFileInfo::exists(wait)) {
            try {
                panel->loadFile(wait);
                zoom->chooseItem(9);
                zoom->ScaleComboChange();
                panel->viewport()->repaint();
            } catch (const VzError&) {
                // only a sign of waiting
            }
        }
    }
    panel->loadFile(path);
    zoom->chooseItem(zoomItem);
    zoom->ScaleComboChange();
}

QImage otherDrawingPicture(const QString& path) {
    const QImage full = ImageLoader::load(path, 0);
    if (full.width() <= 10000) return full;
    return full.scaled(full.width() / 2, full.height() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

int kpKindZoomItem(const QString& kindName) {
    return kindName.endsWith(QStringLiteral("도")) || kindName.endsWith(QStringLiteral("도면")) ? Login().ckscale
                                                                                            : Login().idnscale;
}

ByteLimitedEdit::ByteLimitedEdit(int bytes, QWidget* parent) : QLineEdit(parent), bytes_(bytes) {
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) {
        QString cut = t;
        while (byteLength(cut) > bytes_) cut.chop(1);
        if (cut != t) setText(cut);
    });
}

int ByteLimitedEdit::byteLength(const QString& s) {
    int n = 0;
    for (const QChar c : s) n += c.unicode() < 0x80 ? 1 : 2;
    return n;
}

} // namespace BookWindow
