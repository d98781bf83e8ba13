#include "shell/grid_export.h"

#include "platform/office_export.h"
#include "shell/grid.h"

namespace GridExport {

QStringList header(const Grid* grid) { return grid->headerTexts(true); }

QList<QStringList> rows(const Grid* grid) { return grid->rowsAsText(true); }

void toSpreadsheet(QWidget* parent, const Grid* grid) {
    if (grid->dataRowCount() == 0) return;
    OfficeExport::toSpreadsheet(parent, header(grid), rows(grid));
}

} // namespace GridExport
