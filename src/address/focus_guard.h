#pragma once
// Sending the focus back into a field that was left with a bad value, without ever holding a
// window open: the return is decided after the event that moved the focus has run (so a click
// on a close button still closes), and only while the field's window is shown and active, the
// focus went to another control of the same window, and no other dialog is up.
#include <QFocusEvent>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace FocusGuard {
// Whether a focus-out of this reason is the user leaving the field for another control
// (Tab, Backtab, a click, a shortcut), not a popup, a message box or another window.
// Programmatic moves (OtherFocusReason) count only when `programmatic` is set.
bool isLeaving(const QFocusEvent* event, bool programmatic = true);
// Runs `act` once the current event is done, when `field` still stands in a shown window,
// that window is the active one and the focus is in it (or nowhere).
void later(QWidget* field, std::function<void()> act);
}
