/*
 * Loads the waiting picture from the library folder into a panel, applies the given zoom item and
 * repaints at once; a missing or unreadable file only yields false.
 */
#include "viewer/wait_picture.h"

#include "platform/app_paths.h"
#include "platform/vz_error.h"
#include "viewer/image_panel.h"
#include "viewer/scale_combo.h"

#include <QFileInfo>

namespace WaitPicture {

QString path() { return AppPaths::libDir() + QStringLiteral("msg01.jpg"); }

bool show(ImagePanel* view, ScaleCombo* zoom, int zoomItem) {
    const QString wait = path();
    if (!QFileInfo::exists(wait)) return false;
    try {
        view->loadFile(wait);
        zoom->chooseItem(zoomItem);
        zoom->ScaleComboChange();
        view->viewport()->repaint();
        return true;
    } catch (const VzError&) {
        return false;
    }
}

} // namespace WaitPicture
