/*
 * Creates the integrated search window as a maximized top-level window under the given parent.
 */
#include "search/total_view_factory.h"

#include "search/total_view2u.h"

QWidget* createTotalViewWindow(QWidget* parent) {
    auto* w = new Ttotal_view2(parent);
    w->setWindowFlag(Qt::Window, true);
    w->setWindowState(Qt::WindowMaximized);
    return w;
}
