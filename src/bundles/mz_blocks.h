#pragma once
// Pieces the three area-book windows share: the side panel "뷰어 기능" with its context menu,
// the lot-number step down and the parcel rows of the lists.
#include "bundles/mz_store.h"

#include <QString>
#include <QStringList>
#include <functional>

class Grid;
class ImagePanel;
class PageOutput;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QVBoxLayout;
class QWidget;
class ScaleCombo;
class SheetNumberField;
class YearField;

namespace MzBlocks {

// "뷰어 기능": "화면보정", "90도 회전", "180도 회전", "돋보기", "돋보기 취소" and "출력" (capture
// print) with the visible lens settings panel "돋보기", plus the view's context menu "돋보기",
// "돋보기 취소", "화면 출력".
QGroupBox* viewerFunctions(QWidget* window, ImagePanel* view, ScaleCombo* zoom, PageOutput* output,
                           QMenu** menu = nullptr);

// The picture side of the register and change windows: the row "화면비율", zoom list (list A) and
// viewerFunctions above the view. Makes the view, zoom list and page output as children of window.
QVBoxLayout* pictureSide(QWidget* window, ImagePanel** view, ScaleCombo** zoom, PageOutput** output);

// The page of a sheet's data: "연도 :", "도호 :", "축척 :" (the scale texts) and "종목 :" (empty;
// FormCreate fills it). The fields are handed out through the pointers.
QWidget* sheetInfoPage(YearField** date, SheetNumberField** doho, QComboBox** scale, QComboBox** kind,
                       bool kindByPosition);

// F2/F9: -1 ("", "0" and "1" become empty). F1/F5 step up with WindowKeys::stepLot.
void lotDown(QLineEdit* field);

// Parcel list rows: 구읍면, 동리, 구분, 본번, 부번, 지목 from the stored values.
QStringList parcelCells(const MzParcel& p);
// The searched row of a parcel list: the last whose 산, village code and lot numbers (as text)
// equal the typed ones; 1 when none does.
int searchedRow(const QList<MzParcel>& parcels, int san, const QString& xcode, const QString& mainText,
                const QString& subText);

} // namespace MzBlocks
