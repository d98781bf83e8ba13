#pragma once
// Small pieces the resolution-book windows share.
#include "address/address_entry.h"
#include "books/idn_store.h"

#include <QColor>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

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
// Lists the page numbers of the pages that matched (nothing when there are none) in the duplicate
// rows `grid` of `panel`: tinted, the panel shown with two or more, the first row current, and
// *loaded set.
void listDuplicates(Grid* grid, QGroupBox* panel, const QList<int>& pages, bool* loaded);
// A click on the duplicate rows: the page of the current row is made current in `pages`, whose
// column `column` holds the page numbers.
void selectDuplicate(const Grid* grid, bool loaded, Grid* pages, int column);

// A frame `caption` with a new list of the columns `captions` (widths `widths`), the columns
// `hidden` hidden.
QGroupBox* newListPanel(const QString& caption, QWidget* parent, Grid** grid, const QStringList& captions,
                        const QList<int>& widths, const QList<int>& hidden);

// A text search needs its text: otherwise "검색할 분류번호를 입력하십시오!", the focus on the field
// and false.
bool searchTextGiven(QWidget* window, QLineEdit* text);

// The tab "지번검색" of the book searches: "이동전" (chosen) / "이동후" over a new address entry.
struct ParcelTab {
    QWidget* tab = nullptr;
    QRadioButton* before = nullptr;
    QRadioButton* after = nullptr;
    AddressEntry* entry = nullptr;

    static ParcelTab create(const AddressEntryOptions& opt);
    // Enter after the sub number moves to `search`; the lot keys step through the parcels of the
    // books ("전 부번", "후 부번") on the chosen side and `run` searches as a command of window.
    void wire(QWidget* window, QPushButton* search, std::function<void()> run) const;
    // The books with the typed parcel on the chosen side. Without a village or a main number
    // "검색할 주소를 입력하십시오!" is shown and the focus goes to the district list; empty then, and
    // when the parcel cannot be read.
    std::optional<QList<IdnFound>> findBooks(QWidget* window) const;
    // The pages of book with the typed parcel on the chosen side (none when it cannot be read).
    QList<int> pagesOf(qint64 book) const;
};
}
