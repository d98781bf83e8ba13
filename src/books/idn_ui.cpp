#include "books/idn_ui.h"

#include "viewer/image_panel.h"
#include "viewer/scale_combo.h"
#include "viewer/wait_picture.h"

#include <QFileInfo>

namespace IdnUi {

void showPage(ImagePanel* view, ScaleCombo* zoom, const QString& file, int zoomItem) {
    if (QFileInfo(file).size() > 1048576) WaitPicture::show(view, zoom);
    if (!view->isEmpty()) view->ClearLayers();
    view->loadFile(file);
    zoom->chooseItem(zoomItem);
    zoom->ScaleComboChange();
}

bool isDrawingKind(const QString& kindName) {
    return kindName.endsWith(QStringLiteral("도")) || kindName.endsWith(QStringLiteral("도면"));
}

} // namespace IdnUi
