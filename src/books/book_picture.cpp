/*
 * Builds the book windows' picture panel and its list-A zoom combo bound to it, and returns an
 * unplaced row labelled 화면비율 that holds the combo.
 */
#include "books/book_picture.h"

#include "viewer/image_panel.h"
#include "viewer/scale_combo.h"

#include <QHBoxLayout>
#include <QLabel>

namespace BookPicture {

QHBoxLayout* newZoomRow(QWidget* window, ImagePanel** view, ScaleCombo** zoom) {
    *view = new ImagePanel(window);
    *zoom = new ScaleCombo(ScaleCombo::ListA, window);
    (*zoom)->setPanel(*view);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("화면비율"), window));
    row->addWidget(*zoom);
    return row;
}

} // namespace BookPicture
