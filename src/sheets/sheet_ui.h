#pragma once
// Pieces the three sheet windows share: the placeholder load, the result list and its fill.
#include "sheets/sheet_store.h"

#include <QApplication>
#include <QColor>
#include <QStringList>

class Grid;
class ImagePanel;
class QProgressBar;
class ScaleCombo;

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

// Shows Lib/msg01.jpg at 100% while the file loads, then the file at the zoom item `zoomItem`.
// A file that cannot be read throws VzError (the placeholder stays).
void loadWithPlaceholder(ImagePanel* view, ScaleCombo* zoom, const QString& path, int zoomItem);

// Removes the link files of the CAD hand-over (windows that may leave them, when they close).
void removeLinkFiles();

// Where a kind's settings section and the district order of its windows come from.
QString section(SheetKind kind);

} // namespace SheetUi
