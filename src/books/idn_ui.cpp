#include "books/idn_ui.h"
#include "books/pending_book_window.h"

#include "address/number_fields.h"
#include "shell/grid.h"
#include "viewer/image_panel.h"
#include "viewer/scale_combo.h"
#include "viewer/viewer_tools.h"
#include "viewer/wait_picture.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace IdnUi {

void showPage(ImagePanel* view, ScaleCombo* zoom, const QString& file, int zoomItem,
              std::function<void()> then) {
    if (!view->isEmpty()) view->ClearLayers();
    BookWindow::showPage(view, zoom, file, zoomItem, std::move(then));
}

QWidget* newYearOrTextTab(const QString& textCaption, QRadioButton** byYear, EnforcementYearField** year,
                          QRadioButton** byText, QLineEdit** text) {
    auto* tab = new QWidget;
    auto* g = new QGridLayout(tab);
    auto* yearButton = new QRadioButton(QStringLiteral("시행연도 :"), tab);
    auto* textButton = new QRadioButton(textCaption, tab);
    yearButton->setChecked(true);
    auto* yearField = new EnforcementYearField(tab);
    auto* textField = new QLineEdit(tab);
    textField->setMaxLength(50);
    textField->setToolTip(QStringLiteral("최대 한글 25자리"));
    textField->setEnabled(false);
    g->addWidget(yearButton, 0, 0);
    g->addWidget(yearField, 0, 1);
    g->addWidget(textButton, 1, 0);
    g->addWidget(textField, 1, 1);
    auto choose = [](QLineEdit* field, QLineEdit* other) {
        field->setEnabled(true);
        other->setEnabled(false);
        field->setFocus();
        field->selectAll();
    };
    QObject::connect(yearButton, &QRadioButton::clicked, tab, [=] { choose(yearField, textField); });
    QObject::connect(textButton, &QRadioButton::clicked, tab, [=] { choose(textField, yearField); });
    *byYear = yearButton;
    *year = yearField;
    *byText = textButton;
    *text = textField;
    return tab;
}

QHBoxLayout* newSideRow(QWidget* parent, QRadioButton** before, QRadioButton** after) {
    auto* row = new QHBoxLayout;
    *before = new QRadioButton(QStringLiteral("이동전"), parent);
    *after = new QRadioButton(QStringLiteral("이동후"), parent);
    (*before)->setChecked(true);
    row->addWidget(*before);
    row->addWidget(*after);
    row->addStretch();
    return row;
}

QHBoxLayout* newSearchRow(QWidget* parent, QProgressBar** bar, QPushButton** search) {
    auto* row = new QHBoxLayout;
    *bar = new QProgressBar(parent);
    *search = new QPushButton(QStringLiteral("검색"), parent);
    row->addWidget(*bar, 1);
    row->addWidget(*search);
    return row;
}

QGroupBox* newDuplicatePanel(const QString& caption, int width, QWidget* parent, Grid** grid) {
    auto* panel = new QGroupBox(caption, parent);
    auto* l = new QVBoxLayout(panel);
    *grid = new Grid(panel);
    (*grid)->setColumns({QString(), QStringLiteral("순번")}, {30, 50});
    l->addWidget(*grid);
    panel->setFixedWidth(width);
    panel->hide();
    return panel;
}

} // namespace IdnUi
