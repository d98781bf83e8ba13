#pragma once
// Function keys of the document windows: a key bound in the window's context runs its action as a
// guarded command, and the lot-number keys of the address entry (F1 main number + 1, F2 sub
// number + 1, F3 sub number emptied).
#include <QtGlobal>
#include <functional>

class AddressEntry;
class QLineEdit;
class QWidget;

namespace WindowKeys {

// A function key in the window's context (Qt::WindowShortcut); `action` runs inside guardedCommand.
void bind(QWidget* window, int key, std::function<void()> action);

// How a lot number that is not a number steps: Lenient makes it "1"; Strict refuses it with
// "'<text>' is not a valid integer value" (an empty field still becomes "1").
enum class LotStep { Lenient, Strict };

// The whole number in the field plus one.
void stepLot(QLineEdit* field, LotStep rule = LotStep::Lenient);

// F1 main number + 1, F2 sub number + 1, F3 sub number emptied.
void bindLotKeys(QWidget* window, AddressEntry* entry, LotStep rule = LotStep::Lenient);

} // namespace WindowKeys
