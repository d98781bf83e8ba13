#include "books/book_ui.h"

#include "address/number_fields.h"
#include "viewer/image_panel.h"
#include "viewer/scale_combo.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace BookUi {

Explorer newExplorer(QWidget* window, QWidget* box, QVBoxLayout* layout, const QString& rootPath, bool rootDecorated) {
    Explorer x;
    x.model = new QFileSystemModel(window);
    x.model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    x.model->setRootPath(rootPath);
    x.tree = new QTreeView(box);
    x.tree->setModel(x.model);
    for (int c = 1; c < x.model->columnCount(); ++c) x.tree->hideColumn(c);
    x.tree->setHeaderHidden(true);
    if (!rootDecorated) x.tree->setRootIsDecorated(false);
    x.files = new QListWidget(box);
    x.files->setSelectionMode(QAbstractItemView::ExtendedSelection);
    x.pathname = new QLineEdit(box);
    x.imgname = new QLineEdit(box);
    x.pathname->setReadOnly(true);
    x.imgname->setReadOnly(true);
    layout->addWidget(x.tree, 2);
    layout->addWidget(x.files, 2);
    layout->addWidget(x.pathname);
    layout->addWidget(x.imgname);
    return x;
}

QHBoxLayout* newZoomRow(QWidget* window, ImagePanel** view, ScaleCombo** zoom) {
    *view = new ImagePanel(window);
    *zoom = new ScaleCombo(ScaleCombo::ListA, window);
    (*zoom)->setPanel(*view);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("화면비율"), window));
    row->addWidget(*zoom);
    return row;
}

void newPrintRange(QWidget* window, QWidget* printButton, NumberField** first, NumberField** last) {
    *first = new NumberField(window, 4);
    *last = new NumberField(window, 4);
    for (NumberField* f : {*first, *last}) {
        f->setText(QStringLiteral("0"));
        f->setMaximumWidth(50);
    }
    (*first)->setNext(*last, true);
    (*last)->setNext(printButton);
}

} // namespace BookUi
