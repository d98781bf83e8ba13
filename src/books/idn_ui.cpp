/*
 * Builds the widgets the resolution-book windows share and runs the small steps they repeat:
 * showing a page, the year-or-text search tab, the before/after side row, the search row, the
 * duplicate and list panels, and the parcel search tab. Each builder creates its widgets under the
 * given parent and hands the pointers back through out-parameters, so the caller keeps them as
 * members. The duplicate helpers share the caller's loaded flag: listDuplicates sets it, and
 * selectDuplicate does nothing until it is set. A ParcelTab must come from create before wire,
 * findBooks or pagesOf are used, since they all read its entry and side buttons.
 */
#include "books/idn_ui.h"
#include "books/pending_book_window.h"

#include "address/number_fields.h"
#include "platform/message_box.h"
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
    // Layers are cleared only when the panel holds an image; the page itself is loaded by the book
    // window's showPage, which receives the zoom item and the callback unchanged.
    if (!view->isEmpty()) view->ClearLayers();
    BookWindow::showPage(view, zoom, file, zoomItem, std::move(then));
}

QWidget* newYearOrTextTab(const QString& textCaption, QRadioButton** byYear, EnforcementYearField** year,
                          QRadioButton** byText, QLineEdit** text) {
    auto* tab = new QWidget;
    auto* g = new QGridLayout(tab);
    auto* yearButton = new QRadioButton(QStringLiteral("시행연도 :"), tab);
    auto* textButton = new QRadioButton(textCaption, tab);
    // The year search is the initial choice, so the text field below starts disabled to match it.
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
    // Shared by both buttons: enabling the chosen field and disabling the other keeps exactly one
    // search input active; the year field is passed here as a QLineEdit.
    auto choose = [](QLineEdit* field, QLineEdit* other) {
        field->setEnabled(true);
        other->setEnabled(false);
        field->setFocus();
        field->selectAll();
    };
    // The tab is the context object, so both connections end when the tab is deleted.
    QObject::connect(yearButton, &QRadioButton::clicked, tab, [=] { choose(yearField, textField); });
    QObject::connect(textButton, &QRadioButton::clicked, tab, [=] { choose(textField, yearField); });
    *byYear = yearButton;
    *year = yearField;
    *byText = textButton;
    *text = textField;
    return tab;
}

QHBoxLayout* newSideRow(QWidget* parent, QRadioButton** before, QRadioButton** after) {
    // The row has no parent; it belongs to whatever layout the caller adds it to.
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
    // Stretch 1 gives the spare width to the bar while the button keeps its natural size.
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
    // The panel stays hidden until listDuplicates receives two or more pages.
    panel->hide();
    return panel;
}

void listDuplicates(Grid* grid, QGroupBox* panel, const QList<int>& pages, bool* loaded) {
    // An empty list returns before anything changes: the old rows, the panel's visibility and the
    // loaded flag stay as they were.
    if (pages.isEmpty()) return;
    grid->clearRows();
    for (int p : pages) grid->addRow({QString::number(p)});
    grid->setAllRowBackground(kLoadedRow);
    *loaded = true;
    // One matched page needs no choosing: pages {4} leave the panel hidden, pages {4, 9} show it.
    panel->setVisible(pages.size() >= 2);
    // Data rows count from 1, so this makes the first listed page current.
    grid->selectDataRow(1);
}

void selectDuplicate(const Grid* grid, bool loaded, Grid* pages, int column) {
    const int row = grid->selectedDataRow();
    // Row 0 means nothing is selected; before listDuplicates has run, a click changes nothing.
    if (!loaded || row == 0) return;
    // Column 1 of the duplicate grid holds the page number as text, compared as text with the
    // cells of `column` in the page list.
    const QString page = grid->cell(1, row);
    // The loop does not stop at the first match; each row whose page text matches is selected in
    // turn.
    for (int r = 1; r <= pages->dataRowCount(); ++r)
        if (pages->cell(column, r) == page) pages->selectDataRow(r);
}

QGroupBox* newListPanel(const QString& caption, QWidget* parent, Grid** grid, const QStringList& captions,
                        const QList<int>& widths, const QList<int>& hidden) {
    auto* panel = new QGroupBox(caption, parent);
    auto* l = new QVBoxLayout(panel);
    *grid = new Grid(panel);
    (*grid)->setColumns(captions, widths);
    // Hidden columns still hold their cells, so callers can keep values such as ids and file paths
    // there and read them back.
    for (int c : hidden) (*grid)->setColumnHidden(c, true);
    l->addWidget(*grid);
    return panel;
}

bool searchTextGiven(QWidget* window, QLineEdit* text) {
    // Whitespace alone counts as empty; the field's text itself is left as typed.
    if (!text->text().trimmed().isEmpty()) return true;
    Msg::info(window, QStringLiteral("검색할 분류번호를 입력하십시오!"));
    text->setFocus();
    return false;
}

ParcelTab ParcelTab::create(const AddressEntryOptions& opt) {
    ParcelTab p;
    p.tab = new QWidget;
    auto* column = new QVBoxLayout(p.tab);
    // The side row sits above the address entry, both parented to the tab.
    column->addLayout(newSideRow(p.tab, &p.before, &p.after));
    p.entry = new AddressEntry(opt, p.tab);
    column->addWidget(p.entry);
    return p;
}

void ParcelTab::wire(QWidget* window, QPushButton* search, std::function<void()> run) const {
    entry->setAfterSubNumber(search);
    StepConfig step;
    step.table = StepTable::IdnBook;
    step.trimmed = false;
    // The button is copied into a local so the lambda captures the pointer, not this struct, which
    // create returns by value and callers copy.
    QRadioButton* afterButton = after;
    step.afterSide = [afterButton] { return afterButton->isChecked(); };
    // run is moved into the search callback, which runs it through guardedCommand for window.
    step.search = [window, run = std::move(run)] { guardedCommand(window, run); };
    step.upHint = QStringLiteral("전 부번");
    step.downHint = QStringLiteral("후 부번");
    entry->setStepping(step);
}

std::optional<QList<IdnFound>> ParcelTab::findBooks(QWidget* window) const {
    // The quick check: an empty village, or a main number whose trimmed text reads as 0 (blank or
    // non-numeric text gives 0 from toInt), stops before the address is read.
    if (entry->villageText().isEmpty() || entry->mainText().trimmed().toInt() == 0) {
        Msg::info(window, QStringLiteral("검색할 주소를 입력하십시오!"));
        entry->districtBox()->setFocus();
        return std::nullopt;
    }
    // ReadParcelAddress receives the message itself; an empty result means the parcel could not be
    // read, and nothing is searched.
    const auto a = entry->ReadParcelAddress(QStringLiteral("검색할 주소를 입력하십시오!"));
    if (!a) return std::nullopt;
    // The after button chooses which side of the movement is matched.
    return IdnStore::searchByParcel(after->isChecked(), a->xcode, a->san, a->juso1, a->juso2);
}

QList<int> ParcelTab::pagesOf(qint64 book) const {
    const auto a = entry->ReadParcelAddress(QStringLiteral("검색할 주소를 입력하십시오!"));
    // An unreadable parcel gives no pages, which listDuplicates then ignores.
    if (!a) return {};
    return IdnStore::pagesWithParcel(book, after->isChecked(), a->xcode, a->san, a->juso1, a->juso2);
}

} // namespace IdnUi
