#include "shell/grid_export.h"

#include "platform/office_export.h"
#include "shell/grid.h"

namespace GridExport {

// Column 0 of a list is its row number, which the sheet numbers by itself: the export starts at
// the list's first own column (the member number of the user list lands in column A).
QStringList header(const Grid* grid) { return grid->headerTexts(true).mid(1); }

QList<QStringList> rows(const Grid* grid) {
    QList<QStringList> out = grid->rowsAsText(true);
    for (QStringList& r : out) r = r.mid(1);
    return out;
}

void toSpreadsheet(QWidget* parent, const Grid* grid, const QString& name) {
    if (grid->dataRowCount() == 0) return;
    OfficeExport::toSpreadsheet(parent, header(grid), rows(grid), name);
}

} // namespace GridExport
