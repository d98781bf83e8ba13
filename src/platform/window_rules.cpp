/*
 * Installs one application-wide key filter that makes Enter or Return press a focused push button,
 * and shows windows filling their screen's work area. The filter is parented to the application
 * and kept in a function-local QPointer. When the application is destroyed it takes the filter
 * with it and the pointer goes null, so install() and installed() compare against whichever
 * application is running now.
 */
#include "platform/window_rules.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

namespace {

// Presses a focused push button on Enter or Return. A held key presses it once: repeats are
// swallowed, so a long press never runs a command twice.
class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || !button->hasFocus()) return false;
        // Keypad Enter carries KeypadModifier; masking it lets that key count as plain, while
        // Shift or Ctrl with Enter passes through untouched.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods != Qt::NoModifier) return false;
        if (!key->isAutoRepeat() && button->isEnabled() && button->isVisible()) button->click();
        // The event is consumed even for a repeat or a disabled button, so a held key never
        // reaches the button a second time.
        return true;
    }
};

QPointer<EnterPressesButton>& rule() {
    static QPointer<EnterPressesButton> r;
    return r;
}

} // namespace

namespace WindowRules {

void install() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || (rule() && rule()->parent() == app)) return;
    rule() = new EnterPressesButton(app);
    app->installEventFilter(rule());
}

bool installed() {
    return rule() && rule()->parent() == QCoreApplication::instance();
}

void showFilling(QWidget* window) {
    if (const QScreen* s = window->screen()) window->setGeometry(s->availableGeometry());
    window->showMaximized();
}

} // namespace WindowRules
