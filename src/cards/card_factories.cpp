/*
 * Maps a main-window entry key to a newly created card window, set as a top-level, maximized
 * window; any other key gives nullptr.
 */
#include "cards/card_factories.h"

#include "cards/card_insert2u.h"
#include "cards/card_select2u.h"
#include "cards/card_view2u.h"
#include "cards/card_viewu.h"

#include <QString>

QWidget* createCardWindow(const QString& entryKey, QWidget* parent) {
    QWidget* w = nullptr;
    if (entryKey == QLatin1String("card_insert2")) w = new Tcard_insert2(parent);
    else if (entryKey == QLatin1String("card_select2")) w = new Tcard_select2(parent);
    else if (entryKey == QLatin1String("card_view2")) w = new Tcard_view2(parent);
    else if (entryKey == QLatin1String("card_view")) w = new Tcard_view(parent);
    // Only a created window gets the window flag and maximized state.
    if (w) {
        w->setWindowFlag(Qt::Window, true);
        w->setWindowState(Qt::WindowMaximized);
    }
    return w;
}
