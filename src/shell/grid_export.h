#pragma once
// "엑셀": a list handed to the spreadsheet program as a new workbook: the header row, every data
// row and the empty last row, every column the list has (hidden key columns included, the row-number
// column left out), all as text.
// Lists never hold a password, so none can reach the workbook.
#include <QList>
#include <QStringList>

class Grid;
class QWidget;

namespace GridExport {
QStringList header(const Grid* grid);
QList<QStringList> rows(const Grid* grid);   // the data rows (the export adds the empty last row)
void toSpreadsheet(QWidget* parent, const Grid* grid, const QString& name = QString());   // name: file stem
}
