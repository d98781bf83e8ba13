#pragma once
// The picture of the book windows (resolution, control-point and clan books) with its zoom row.

class ImagePanel;
class QHBoxLayout;
class QWidget;
class ScaleCombo;

namespace BookPicture {

// Makes the picture and its zoom list (list A, bound to the picture), both owned by `window`, and
// returns the row "화면비율" [zoom list] for the caller to finish and place.
QHBoxLayout* newZoomRow(QWidget* window, ImagePanel** view, ScaleCombo** zoom);

} // namespace BookPicture
