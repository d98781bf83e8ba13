#include "books/idn_ui.h"

#include "address/number_fields.h"
#include "shell/grid.h"
#include "viewer/image_panel.h"
#include "viewer/scale_combo.h"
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

void showPage(ImagePanel* view, ScaleCombo* zoom, const QString& file, int zoomItem) {
    if (QFileInfo(file).size() > 1048576) WaitPicture::show(view, zoom);
    if (!view->isEmpty()) view->ClearLayers();
    view->loadFile(file);
    zoom->chooseItem(zoomItem);
    zoom->ScaleComboChange();
}

YearOrTextTab newYearOrTextTab(const QString& textCaption) {
    YearOrTextTab t;
    t.tab = new QWidget;
    auto* g = new QGridLayout(t.tab);
    t.byYear = new QRadioButton(QStringLiteral("시행연도 :"), t.tab);
    t.byText = new QRadioButton(textCaption, t.tab);
    t.byYear->setChecked(true);
    t.year = new EnforcementYearField(t.tab);
    t.text = new QLineEdit(t.tab);
    t.text->setMaxLength(50);
    t.text->setToolTip(QStringLiteral("최대 한글 25자리"));
    t.text->setEnabled(false);
    g->addWidget(t.byYear, 0, 0);
    g->addWidget(t.year, 0, 1);
    g->addWidget(t.byText, 1, 0);
    g->addWidget(t.text, 1, 1);
    auto choose = [](QLineEdit* field, QLineEdit* other) {
        field->setEnabled(true);
        other->setEnabled(false);
        field->setFocus();
        field->selectAll();
    };
    QLineEdit* year = t.year;
    QLineEdit* text = t.text;
    QObject::connect(t.byYear, &QRadioButton::clicked, t.tab, [=] { choose(year, text); });
    QObject::connect(t.byText, &QRadioButton::clicked, t.tab, [=] { choose(text, year); });
    return t;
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
