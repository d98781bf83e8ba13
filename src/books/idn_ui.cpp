#include "books/idn_ui.h"

#include "platform/app_paths.h"
#include "platform/vz_error.h"
#include "shell/c8_lib.h"
#include "viewer/image_panel.h"
#include "viewer/scale_combo.h"

#include <QFileInfo>

namespace IdnUi {

void showPage(ImagePanel* view, ScaleCombo* zoom, const QString& file, int zoomItem) {
    if (QFileInfo(file).size() > 1048576) {
        const QString wait = AppPaths::libDir() + QStringLiteral("msg01.jpg");
        if (QFileInfo::exists(wait)) {
            try {
                view->loadFile(wait);
                zoom->chooseItem(9);
                zoom->ScaleComboChange();
                view->viewport()->repaint();
            } catch (const VzError&) {
            }
        }
    }
    if (!view->isEmpty()) view->ClearLayers();
    view->loadFile(file);
    zoom->chooseItem(zoomItem);
    zoom->ScaleComboChange();
}

bool isDrawingKind(const QString& kindName) {
    return kindName.endsWith(QStringLiteral("도")) || kindName.endsWith(QStringLiteral("도면"));
}

} // namespace IdnUi
