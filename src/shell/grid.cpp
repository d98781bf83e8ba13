/*
 * Wraps QTableWidget so callers address rows by a 1-based data-row number while one empty row
 * always stays last. addRow fills that row and appends a new one, and clearRows and removeDataRow
 * restore it. Column 0 holds the row number, which addRow and removeDataRow keep in step. Double
 * click and Enter both emit rowActivated, but only for data rows.
 */
#include "shell/grid.h"

#include <QHeaderView>
#include <QKeyEvent>

Grid::Grid(QWidget* parent) : QTableWidget(parent) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(22);
    horizontalHeader()->setHighlightSections(false);
    setAlternatingRowColors(false);
    // A row count of 1 means only the empty last row and no data rows.
    setRowCount(1);
    connect(this, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        // Table row 0 is data row 1; double clicks on the empty last row emit nothing.
        if (row >= 0 && row < dataRowCount()) Q_EMIT rowActivated(row + 1);
    });
}

void Grid::setColumns(const QStringList& captions, const QList<int>& widths) {
    setColumnCount(captions.size());
    setHorizontalHeaderLabels(captions);
    // Widths beyond the caption count are ignored, and columns without a width keep the default.
    for (int i = 0; i < widths.size() && i < captions.size(); ++i) setColumnWidth(i, widths[i]);
    clearRows();
}

void Grid::clearRows() {
    // clearContents keeps the header captions, which setColumns has just set.
    clearContents();
    setRowCount(1);
}

int Grid::addRow(const QStringList& cells) {
    // New data goes into the trailing empty row: after clearRows rowCount is 1, so row 0 is
    // filled, number 1 is returned and rowCount becomes 2.
    const int row = rowCount() - 1;   // the empty last row
    const int number = row + 1;
    auto* num = new QTableWidgetItem(QString::number(number));
    num->setTextAlignment(Qt::AlignCenter);
    setItem(row, 0, num);
    // Cells shift one column right, past the number column; cells with no column left are dropped.
    for (int c = 0; c < cells.size() && c + 1 < columnCount(); ++c) setItem(row, c + 1, new QTableWidgetItem(cells[c]));
    setRowCount(rowCount() + 1);
    return number;
}

bool Grid::removeDataRow(int dataRow) {
    if (dataRow < 1 || dataRow > dataRowCount()) return false;
    removeRow(dataRow - 1);
    // Restores the empty row if the removal left no rows at all.
    if (rowCount() == 0) setRowCount(1);
    // Renumbers from the removed position: removing row 2 of 4 relabels the former rows 3 and 4 as
    // 2 and 3.
    for (int r = dataRow; r <= dataRowCount(); ++r) setCell(0, r, QString::number(r));
    return true;
}

QString Grid::cell(int column, int dataRow) const {
    const QTableWidgetItem* it = item(dataRow - 1, column);
    // A position without an item reads as an empty string.
    return it ? it->text() : QString();
}

void Grid::setCell(int column, int dataRow, const QString& text) {
    // Out-of-range rows and columns, including the empty last row, are ignored.
    if (dataRow < 1 || dataRow > dataRowCount() || column < 0 || column >= columnCount()) return;
    if (QTableWidgetItem* it = item(dataRow - 1, column)) it->setText(text);
    else setItem(dataRow - 1, column, new QTableWidgetItem(text));
}

int Grid::selectedDataRow() const {
    const int row = currentRow();
    // The empty last row counts as no selection and returns 0.
    return (row >= 0 && row < dataRowCount()) ? row + 1 : 0;
}

void Grid::selectDataRow(int dataRow) {
    if (dataRow >= 1 && dataRow <= dataRowCount()) setCurrentCell(dataRow - 1, 0);
}

void Grid::setRowColors(int dataRow, const QColor& background, const QColor& text) {
    for (int c = 0; c < columnCount(); ++c) {
        QTableWidgetItem* it = item(dataRow - 1, c);
        // Empty cells get an item so the colour shows across the whole row.
        if (!it) {
            it = new QTableWidgetItem;
            setItem(dataRow - 1, c, it);
        }
        // An invalid colour leaves that part of the cell unchanged.
        if (background.isValid()) it->setBackground(background);
        if (text.isValid()) it->setForeground(text);
    }
}

void Grid::setAllRowBackground(const QColor& background) {
    for (int r = 1; r <= dataRowCount(); ++r) setRowColors(r, background);
}

QStringList Grid::headerTexts(bool includeHidden) const {
    QStringList out;
    for (int c = 0; c < columnCount(); ++c) {
        if (!includeHidden && isColumnHidden(c)) continue;
        const QTableWidgetItem* h = horizontalHeaderItem(c);
        // Columns without a header item yield an empty caption, so positions stay aligned with
        // rowsAsText.
        out << (h ? h->text() : QString());
    }
    return out;
}

QList<QStringList> Grid::rowsAsText(bool includeHidden) const {
    QList<QStringList> rows;
    for (int r = 1; r <= dataRowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < columnCount(); ++c)
            if (includeHidden || !isColumnHidden(c)) row << cell(c, r);
        rows << row;
    }
    return rows;
}

void Grid::keyPressEvent(QKeyEvent* e) {
    // Enter on a data row emits rowActivated and is consumed; any other key, or Enter on the empty
    // row, gets the default handling.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && selectedDataRow() > 0) {
        Q_EMIT rowActivated(selectedDataRow());
        return;
    }
    QTableWidget::keyPressEvent(e);
}
