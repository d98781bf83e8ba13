#pragma once
// The map-sheet windows for the main window's dispatch table. Entry keys: zi_insert, wd_insert,
// pd_insert, zi_select, wd_select, pd_select, zi_view, wd_view, pd_view. Each window is created
// with the given parent as a top-level window, opens maximized and frees itself when it closes.
// An unknown key gives nullptr.
#include <QString>

class QWidget;

QWidget* createSheetWindow(const QString& entryKey, QWidget* parent);
