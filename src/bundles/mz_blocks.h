#pragma once
// Pieces the three area-book windows share: the side panel "뷰어 기능" with its context menu,
// the lot-number steps of the function keys, window shortcuts, the waiting picture and the
// parcel rows of the lists.
#include "bundles/mz_store.h"

#include <QString>
#include <QStringList>
#include <functional>

class Grid;
class ImagePanel;
class PageOutput;
class QGroupBox;
class QLineEdit;
class QMenu;
class QWidget;
class ScaleCombo;

namespace MzBlocks {

// "뷰어 기능": "화면보정", "90도 회전", "180도 회전", "돋보기", "돋보기 취소" and "출력" (capture
// print), plus the view's context menu "돋보기", "돋보기 취소", "화면 출력". `extraMenu` runs first
// (the view window puts "다시 열기" there).
QGroupBox* viewerFunctions(QWidget* window, ImagePanel* view, ScaleCombo* zoom, PageOutput* output,
                           QMenu** menu = nullptr);

// F1/F5: +1 (empty becomes "1"); F2/F9: -1 ("", "0" and "1" become empty).
void lotUp(QLineEdit* field);
void lotDown(QLineEdit* field);

// A function key in the window's context; the action runs inside guardedCommand.
void shortcut(QWidget* window, int key, std::function<void()> action);

// Shows Lib/msg01.jpg (when present) at zoom item `item` while a sheet loads.
void showWaitPicture(ImagePanel* view, ScaleCombo* zoom, int item);

// Parcel list rows: 구읍면, 동리, 구분, 본번, 부번, 지목 from the stored values.
QStringList parcelCells(const MzParcel& p);
// The searched row of a parcel list: the last whose 산, village code and lot numbers (as text)
// equal the typed ones; 1 when none does.
int searchedRow(const QList<MzParcel>& parcels, int san, const QString& xcode, const QString& mainText,
                const QString& subText);

} // namespace MzBlocks
