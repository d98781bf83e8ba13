/*
 * Maps a dispatch key to a new control-point or clan book window: the view, insert or select
 * window of either kind. A matched window is made top-level and opens maximized; an unknown key
 * creates nothing and gives nullptr.
 */
#include "books/kpbb_factories.h"

#include "books/bb_insertu.h"
#include "books/bb_selectu.h"
#include "books/bb_viewu.h"
#include "books/kp_insertu.h"
#include "books/kp_selectu.h"
#include "books/kp_viewu.h"

QWidget* createKpBbWindow(const QString& entryKey, QWidget* parent) {
    QWidget* w = nullptr;
    if (entryKey == QLatin1String("kp_view")) w = new Tkp_view(parent);
    else if (entryKey == QLatin1String("bb_view")) w = new Tbb_view(parent);
    else if (entryKey == QLatin1String("kp_insert")) w = new Tkp_insert(parent);
    else if (entryKey == QLatin1String("bb_insert")) w = new Tbb_insert(parent);
    else if (entryKey == QLatin1String("kp_select")) w = new Tkp_select(parent);
    else if (entryKey == QLatin1String("bb_select")) w = new Tbb_select(parent);
    // Unknown keys stop here with no window created.
    if (!w) return nullptr;
    w->setWindowFlag(Qt::Window, true);
    w->setWindowState(Qt::WindowMaximized);
    return w;
}
