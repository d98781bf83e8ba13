#pragma once
// Pieces the three sheet windows share: the placeholder load, the result list and its fill.
#include "address/address_entry.h"
#include "sheets/sheet_store.h"

#include <QApplication>
#include <QColor>
#include <QStringList>
#include <functional>

class Grid;
class ImagePanel;
class AddressEntry;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QWidget;
class ScaleCombo;
class SheetNumberField;
class SheetRangeField;
struct RangeRead;

namespace SheetUi {

inline const QColor kResultRow(255, 255, 223);   // $DFFFFF

// Result grid columns (Grid column = data column + 1).
enum Column { CDoho = 1, CScale, CRemark, CXbun, CPath, CName };

struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The columns "도호", "축척", "비고" and the hidden "xbun", "path", "name".
void setupResultGrid(Grid* grid);
// Replaces the rows with the found sheets, each made current in turn; tints them; with exactly
// one row, row 1 is current. The progress bar follows.
void fillResults(Grid* grid, const QList<MapSheet>& found, QProgressBar* bar);
// The row's sheet as listed.
OpenSheet listedSheet(const Grid* grid, int dataRow);

// Shows Lib/msg01.jpg at 100% while the file loads, then opens the file preview-first at the zoom
// item `zoomItem`; `then` runs once the full picture is in. A file that cannot be read shows its
// message in the standard error box (the placeholder stays).
void loadWithPlaceholder(ImagePanel* view, ScaleCombo* zoom, const QString& path, int zoomItem,
                         std::function<void()> then = {});

// Empties the picture (layers and image) and sets it back to panning.
void clearPicture(ImagePanel* view);

// The lot entry of the sheet windows: no lot numbers, villages by name, districts by code or by
// name, "토지"/"임야" only with `withSan`.
AddressEntryOptions lotEntryOptions(bool districtByCode, bool withSan);

// The sheet-number range with its "검색" button beside it, as one row.
QHBoxLayout* newRangeRow(QWidget* parent, SheetRangeField** range, QPushButton** search);

// The "검색된 <document>" panel: the result list (setupResultGrid) over a 0..100 progress bar.
QGroupBox* newResultPanel(const QString& document, QWidget* parent, Grid** grid, QProgressBar** bar);

// The sheet's own fields on a form: "도호 :", "축척 :" (the scale list) and "비고 :" (at most
// `remarkHeight` pixels high).
void addSheetFields(QFormLayout* form, QWidget* parent, int remarkHeight, SheetNumberField** doho, QComboBox** scale,
                    QPlainTextEdit** remark);

// The search of a lot entry: its village, its "토지"/"임야" with `bySan`, the range where ticked.
SheetSearch lotSearch(const AddressEntry* entry, bool bySan, const RangeRead& range);

// Lists `found` (fillResults) with `listed` false while the rows go in, and titles the panel
// "검색된 <document> (<n>건)".
void listResults(Grid* grid, QProgressBar* bar, QGroupBox* panel, const QString& document,
                 const QList<MapSheet>& found, bool* listed);

// F5 magnifier, F6 cancels the active layer, F7/F8 zoom in/out, bound in `window`.
void bindViewerKeys(QWidget* window, ImagePanel* view, ScaleCombo* zoom);

// Removes the link files of the CAD hand-over (windows that may leave them, when they close).
void removeLinkFiles();

// Where a kind's settings section and the district order of its windows come from.
QString section(SheetKind kind);

} // namespace SheetUi
