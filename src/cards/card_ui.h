#pragma once
// Pieces the card windows share: the lot entry with its building name and the category rows.
#include "address/address_entry.h"

#include <QString>

class ImagePanel;
class QBoxLayout;
class QComboBox;
class ScaleCombo;
class ViewerToolSet;
class QFormLayout;
class QWidget;

namespace CardUi {

// A lot entry with the building-name field (`buildingMaxLength` bytes, hint `buildingHint`) whose
// main and sub numbers take at most four digits; `districtTyping` limits what can be typed into the
// district box (0: no limit); `buildingCaption`, when given, stands before the building name.
AddressEntry* newLotEntry(AddressEntryOptions::San san, int buildingMaxLength, const QString& buildingHint,
                          QWidget* parent, int districtTyping = 5, const QString& buildingCaption = QString());

// The three category lists, added to `form` as "구분1 :" .. "구분3 :".
struct CategoryBoxes {
    QComboBox* g1 = nullptr;
    QComboBox* g2 = nullptr;
    QComboBox* g3 = nullptr;
};
CategoryBoxes addCategoryRows(QFormLayout* form, QWidget* parent);

// The viewer tools of the register and change windows: "90˚", "180˚", "돋보기" (with its
// magnification slider beside it), "취소", "화면보정" in `bar`, the hidden settings panel
// "돋보기" and the pop-up menu "돋보기 실행", "돋보기 취소", "90˚ 회전", "180˚ 회전".
ViewerToolSet* addEditViewerTools(QWidget* window, ImagePanel* view, ScaleCombo* zoom, QBoxLayout* bar);

} // namespace CardUi
