#pragma once
// The control-point and clan book windows for the main window's dispatch table. entryKey is one
// of "kp_insert", "bb_insert", "kp_select", "bb_select", "kp_view", "bb_view"; the window is a
// top-level window that opens maximized and frees itself when it closes. nullptr for any other key.
#include <QString>

class QWidget;

QWidget* createKpBbWindow(const QString& entryKey, QWidget* parent);
