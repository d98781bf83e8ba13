/*
 * Decides whether a focus-out counts as leaving a field, and defers a correcting action until
 * after the current event. The action runs only if the field's window is still shown, active and
 * not covered by another dialog.
 */
#include "address/focus_guard.h"

#include <QApplication>
#include <QTimer>

namespace FocusGuard {

bool isLeaving(const QFocusEvent* event, bool programmatic)
{
    switch (event->reason()) {
    case Qt::OtherFocusReason:
        return programmatic;
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::MouseFocusReason:
    case Qt::ShortcutFocusReason:
        return true;
    default:
        return false;   // popups, window changes, menu bar: not a leave
    }
}

void later(QWidget* field, std::function<void()> act)
{
    QPointer<QWidget> f(field);
    // A zero-delay single shot with the field as context runs once the current event is done, and
    // Qt drops it if the field is deleted first. The QPointer copy covers a deletion seen inside
    // the lambda.
    QTimer::singleShot(0, field, [f, act = std::move(act)] {
        if (!f || !f->isVisible() || !f->isEnabled())
            return;
        QWidget* win = f->window();
        if (!win || !win->isVisible())
            return;
        // Each check returns silently, so act runs at most once, and only when no other modal
        // dialog, active window or focus in another window would be pulled away.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != win)
            return;
        if (QWidget* active = QApplication::activeWindow(); active && active != win)
            return;
        if (QWidget* now = QApplication::focusWidget(); now && now->window() != win)
            return;
        act();
    });
}

} // namespace FocusGuard
