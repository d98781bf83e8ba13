#pragma once
// Pieces the card windows share: the lot entry with its building name and the category rows.
#include "address/address_entry.h"

#include <QString>

class QComboBox;
class QFormLayout;
class QWidget;

namespace CardUi {

// A lot entry with the building-name field (`buildingMaxLength` bytes, hint `buildingHint`) whose
// main and sub numbers take at most four digits; `districtTyping` limits what can be typed into the
// district box (0: no limit).
AddressEntry* newLotEntry(AddressEntryOptions::San san, int buildingMaxLength, const QString& buildingHint,
                          QWidget* parent, int districtTyping = 5);

// The three category lists, added to `form` as "구분1 :" .. "구분3 :".
struct CategoryBoxes {
    QComboBox* g1 = nullptr;
    QComboBox* g2 = nullptr;
    QComboBox* g3 = nullptr;
};
CategoryBoxes addCategoryRows(QFormLayout* form, QWidget* parent);

} // namespace CardUi
