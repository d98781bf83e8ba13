#pragma once
// "엑셀": hands a list to the spreadsheet program as a new workbook (every visible column; the
// number column and hidden key columns included as the list shows them... see grid_export.cpp).
class Grid;
class QWidget;

namespace GridExport {
void toSpreadsheet(QWidget* parent, const Grid* grid);
}
