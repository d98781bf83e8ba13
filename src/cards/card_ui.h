#pragma once
// Pieces the card windows share: the lot entry with its building name, the fields of a colour card
// page and the picture frame of the register and change windows.
#include "address/address_entry.h"

#include <QString>

class CardCategoryPicker;
class ImagePanel;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class QRadioButton;
class QWidget;
class ScaleCombo;
class ViewerToolSet;

namespace CardUi {

// A lot entry with the building-name field (`buildingMaxLength` bytes, hint `buildingHint`) whose
// main and sub numbers take at most four digits; `districtTyping` limits what can be typed into the
// district box (0: no limit); `buildingCaption`, when given, stands before the building name.
AddressEntry* newLotEntry(AddressEntryOptions::San san, int buildingMaxLength, const QString& buildingHint,
                          QWidget* parent, int districtTyping = 5, const QString& buildingCaption = QString());

// The frame `caption` (child of window) with the fields of a colour card page: the lot entry with
// its building name ("건물 :", 100 bytes, hint `buildingHint`; `districtTyping` as newLotEntry),
// the rows "구분1 :" .. "구분3 :" with their picker (owned by window), and the side row "앞면"
// (chosen) / "뒷면", which the window may extend.
struct PageFields {
    QGroupBox* box = nullptr;
    AddressEntry* entry = nullptr;
    CardCategoryPicker* categories = nullptr;
    QHBoxLayout* sideRow = nullptr;
    QRadioButton *front = nullptr, *back = nullptr;
};
PageFields newPageFields(QWidget* window, const QString& caption, const QString& buildingHint, int districtTyping);

// The frame "이미지 뷰어" of the register and change windows: the row "화면비율" [zoom list B] with
// the viewer tools ("90˚", "180˚", "돋보기" and its magnification slider, "취소", "화면보정"; the
// hidden settings panel "돋보기"; the pop-up menu "돋보기 실행", "돋보기 취소", "90˚ 회전",
// "180˚ 회전") over the picture.
struct EditViewer {
    QGroupBox* frame = nullptr;
    ImagePanel* view = nullptr;
    ScaleCombo* zoom = nullptr;
    ViewerToolSet* tools = nullptr;
};
EditViewer newEditViewer(QWidget* window);

} // namespace CardUi
