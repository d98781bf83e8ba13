#pragma once
// The card windows for the main window's dispatch table, by entry key: "card_insert2",
// "card_select2", "card_view2", "card_view". Each window is created with the given parent,
// frees itself when it closes and opens maximized. Unknown keys give nullptr.
class QString;
class QWidget;

QWidget* createCardWindow(const QString& entryKey, QWidget* parent);
