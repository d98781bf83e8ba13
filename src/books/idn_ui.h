#pragma once
// Small pieces the resolution-book windows share.
#include <QColor>
#include <QString>
#include <functional>

class EnforcementYearField;
class Grid;
class ImagePanel;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QWidget;
class ScaleCombo;

namespace IdnUi {
inline const QColor kLoadedRow(255, 255, 223);   // rows read from the database
inline const QColor kEnteredRow(255, 255, 247);  // rows the user entered
// Shows a stored page: files above 1 MB get the wait picture (Lib/msg01.jpg at 100%) first; the
// zoom list is set to `zoomItem` and the page opened preview-first in whatever raster format it
// has (TIFF pages too); `then` runs once the full page is in. A missing or broken file shows the
// file message in the standard error box.
void showPage(ImagePanel* view, ScaleCombo* zoom, const QString& file, int zoomItem,
              std::function<void()> then = {});

// The book search tab: "시행연도 :" with the year (chosen at first) or `textCaption` with a text of
// at most 50 characters (disabled until chosen). Choosing a button enables its field, disables the
// other and selects the field's text.
QWidget* newYearOrTextTab(const QString& textCaption, QRadioButton** byYear, EnforcementYearField** year,
                          QRadioButton** byText, QLineEdit** text);

// "이동전" (chosen) and "이동후" side by side, left-aligned.
QHBoxLayout* newSideRow(QWidget* parent, QRadioButton** before, QRadioButton** after);

// The progress bar with the "검색" button at its right.
QHBoxLayout* newSearchRow(QWidget* parent, QProgressBar** bar, QPushButton** search);

// The hidden panel `caption` of duplicate rows ("순번"), `width` pixels wide.
QGroupBox* newDuplicatePanel(const QString& caption, int width, QWidget* parent, Grid** grid);
}
