/*
 * Binds window-scoped function keys whose actions run through guardedCommand, and the keys that
 * raise the address entry's lot numbers or clear its sub number.
 */
#include "address/window_keys.h"

#include "address/address_entry.h"
#include "platform/message_box.h"
#include "platform/vz_error.h"

#include <QLineEdit>
#include <QShortcut>

namespace WindowKeys {

void bind(QWidget* window, int key, std::function<void()> action) {
    auto* s = new QShortcut(QKeySequence(key), window);
    s->setContext(Qt::WindowShortcut);
    // The window is the connection's context, so the connection ends when the window is destroyed.
    QObject::connect(s, &QShortcut::activated, window, [window, action] { guardedCommand(window, action); });
}

void stepLot(QLineEdit* field, LotStep rule) {
    const QString t = field->text().trimmed();
    bool ok = false;
    const int v = t.toInt(&ok);
    // Only non-empty text that is not an integer throws, and only under Strict. " 7 " is trimmed,
    // becomes 8; empty text becomes 1 under either rule.
    if (!ok && !t.isEmpty() && rule == LotStep::Strict)
        throw VzError(QStringLiteral("'%1' is not a valid integer value").arg(t));
    field->setText(QString::number(ok ? v + 1 : 1));
}

void bindLotKeys(QWidget* window, AddressEntry* entry, LotStep rule) {
    bind(window, Qt::Key_F1, [entry, rule] { stepLot(entry->mainNumber(), rule); });
    bind(window, Qt::Key_F2, [entry, rule] { stepLot(entry->subNumber(), rule); });
    bind(window, Qt::Key_F3, [entry] { entry->subNumber()->clear(); });
}

} // namespace WindowKeys
