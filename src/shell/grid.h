#pragma once
// The list control of every window: a header row, numbered data rows (column 0 holds the number,
// from 1), one empty row kept at the end, hidden key and path columns, row colours.
// Cells are read-only text; rows are addressed by their data-row number (1 = first data row).
#include <QColor>
#include <QStringList>
#include <QTableWidget>

class Grid : public QTableWidget {
    Q_OBJECT
public:
    explicit Grid(QWidget* parent = nullptr);

    // Column captions (column 0 is the number column) and optional widths in pixels.
    void setColumns(const QStringList& captions, const QList<int>& widths = {});
    // Empties the list down to the one empty row.
    void clearRows();
    // Fills the empty last row with cells (for columns 1..n), numbers it and adds a new empty row.
    // Returns its data-row number.
    int addRow(const QStringList& cells);
    int dataRowCount() const { return rowCount() > 0 ? rowCount() - 1 : 0; }
    // Removes one data row, renumbers the rows after it and keeps the one empty last row.
    // Returns false (and changes nothing) when dataRow is not a data row.
    bool removeDataRow(int dataRow);

    QString cell(int column, int dataRow) const;
    void setCell(int column, int dataRow, const QString& text);
    // The selected data row, or 0 when nothing or the empty row is selected.
    int selectedDataRow() const;
    void selectDataRow(int dataRow);

    void setRowColors(int dataRow, const QColor& background, const QColor& text = QColor());
    void setAllRowBackground(const QColor& background);   // every data row

    QStringList headerTexts(bool includeHidden = false) const;
    // Data rows as text, visible columns only unless includeHidden; for export.
    QList<QStringList> rowsAsText(bool includeHidden = false) const;

Q_SIGNALS:
    void rowActivated(int dataRow);   // double click or Enter on a data row

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
