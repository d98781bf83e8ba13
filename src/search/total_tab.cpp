// The frame every search tab of the integrated search is built on, and the checks, list helpers
// and rows the tabs share (see total_tab.h).
#include "search/total_tab.h"

#include "address/address_entry.h"
#include "address/number_fields.h"
#include "platform/message_box.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Builds only the "검색" box with the address entry; the subclass adds its rows to rows_ and must
// then call finish, because the box only joins the page layout there.
TotalTab::TotalTab(TotalContext& context, TotalListSpec spec, const AddressEntryOptions& options)
    : QWidget(context.window), window_(context.window), ctx_(context), spec_(std::move(spec)) {
    layout_ = new QVBoxLayout(this);
    box_ = new QGroupBox(QStringLiteral("검색"), this);
    rows_ = new QVBoxLayout(box_);
    entry_ = new AddressEntry(options, box_);
    rows_->addWidget(entry_);
}

TotalTab::~TotalTab() = default;

// Order matters: the "검색" button lands below every row the subclass added, then the box and the
// result panel go onto the page, the panel taking the stretch.
void TotalTab::finish(void (AddressEntry::*focusAfter)(QWidget*), std::function<void()> search, std::function<void()> open) {
    search_ = new QPushButton(QStringLiteral("검색"), box_);
    search_->setAutoDefault(false);
    rows_->addWidget(search_);
    if (focusAfter) (entry_->*focusAfter)(search_);
    layout_->addWidget(box_);
    // firstPanel titles the panel until the first search; showFound then writes spec_.panel with
    // the count.
    panel_ = new QGroupBox(spec_.firstPanel.isEmpty() ? spec_.panel : spec_.firstPanel, this);
    auto* pl = new QVBoxLayout(panel_);
    result_ = addGrid(spec_.grid, makeGrid(panel_, spec_.columns, spec_.hidden, spec_.widths));
    pl->addWidget(result_);
    layout_->addWidget(panel_, 1);
    // search and open are copied into the lambdas; both run through guardedCommand with the window
    // as parent of any error box.
    connect(search_, &QPushButton::clicked, this, [this, search] { guardedCommand(window_, search); });
    connect(result_, &Grid::rowActivated, this, [this, open] { guardedCommand(window_, open); });
}

Grid* TotalTab::addGrid(const QString& name, Grid* g) {
    // QHash insert replaces an earlier grid of the same name.
    grids_.insert(name, g);
    return g;
}

Grid* TotalTab::makeGrid(QWidget* parent, const QStringList& captions, const QList<int>& hidden, const QList<int>& widths) {
    auto* g = new Grid(parent);
    g->setColumns(captions, widths);
    for (int c : hidden) g->setColumnHidden(c, true);
    return g;
}

SheetRangeField* TotalTab::addSheetRow(const QString& caption, const QString& hint) {
    auto* range = new SheetRangeField(box_, 4, caption);
    for (NumberField* f : {range->firstField(), range->lastField()}) f->setToolTip(hint);
    rows_->addWidget(range);
    return range;
}

QRadioButton* TotalTab::addChoiceRow(const QString& first, const QString& second) {
    auto* row = new QHBoxLayout;
    auto* one = new QRadioButton(first, box_);
    auto* other = new QRadioButton(second, box_);
    // Both buttons share box_ as parent, so they are auto-exclusive; the caller reads the choice
    // from the returned second button alone.
    one->setChecked(true);
    row->addWidget(one);
    row->addWidget(other);
    row->addStretch();
    rows_->addLayout(row);
    return other;
}

// ---- checks ----------------------------------------------------------------------------------------

bool TotalTab::addressGiven() {
    // Only checks that the texts are present; number checks come from readLot.
    if (!entry_->villageText().isEmpty() && !entry_->mainText().isEmpty()) return true;
    Msg::info(window_, QStringLiteral("주소를 입력하십시오!"));
    entry_->districtBox()->setFocus();
    return false;
}

bool TotalTab::readLot(const QString& emptyMessage, ParcelAddress& a, bool trimSub) {
    AddressEntry* e = entry_;
    // Copied so checkLot can turn a blank sub number into "0"; it is written back to the entry
    // only when every check passes.
    QString sub = e->subText();
    const TotalSearch::Check c = TotalSearch::checkLot(e->villageText(), e->mainText(), sub, emptyMessage, trimSub);
    if (!c.ok()) {
        Msg::info(window_, c.message);
        // A District failure, or any field without its own line edit, falls back to the district
        // box.
        QLineEdit* field = c.field == TotalSearch::Field::Main ? e->mainNumber() : c.field == TotalSearch::Field::Sub ? e->subNumber() : nullptr;
        if (field) {
            field->setFocus();
            field->selectAll();
        } else {
            e->districtBox()->setFocus();
        }
        return false;
    }
    e->subNumber()->setText(sub);
    a.district = e->districtText();
    a.village = e->villageText();
    a.xcode = C8_Lib::GetZipCode(a.district, a.village);
    a.san = e->san();
    // Safe to convert here: checkLot has already rejected a non-numeric main number, and a blank
    // sub number is now "0", giving 0.
    a.juso1 = e->mainText().trimmed().toInt();
    a.juso2 = sub.trimmed().toInt();
    a.building = e->buildingText();
    return true;
}

// ---- lists -----------------------------------------------------------------------------------------

void TotalTab::setListed(Grid* g, bool on) {
    if (on)
        listed_.insert(g);
    else
        listed_.remove(g);
}

Grid* TotalTab::clearList(Grid* g) {
    // Taking the list out of use makes listedRow give 0 until showFound puts it back.
    g->clearRows();
    setListed(g, false);
    return g;
}

void TotalTab::showFound(Grid* g, qsizetype count) {
    g->setAllRowBackground(kResultRow);
    setListed(g, true);
    // With spec_.panel "결과" and 12 rows the title reads "결과 (12건)".
    panel_->setTitle(spec_.panel + QStringLiteral(" (%1건)").arg(count));
}

int TotalTab::listedRow(Grid* g, int keyColumn) const {
    const int row = g->selectedDataRow();
    // Row 0 means no selection; a selected row of a list that was cleared and not yet refilled
    // also gives 0.
    if (row == 0 || g->cell(keyColumn, row).isEmpty() || !listed(g)) return 0;
    return row;
}

int TotalTab::selectedRow(const Grid* g) {
    const int row = g->selectedDataRow();
    // Only column 1 is checked here; unlike listedRow, whether the list is in use is not
    // considered.
    return row && !g->cell(1, row).isEmpty() ? row : 0;
}

void TotalTab::showRow() {
    // Layer 2 is the GIS viewer, which takes no picture; a row without a picture does nothing.
    if (layers()->target() == 2) return;
    if (const std::optional<TotalPicture> p = rowPicture()) layers()->showPicture(*p);
}

void TotalTab::showInFreeLayer() {
    if (listedRow(result_) == 0) return;
    // The argument is the layer taken when all are busy, so a full set of layers falls back to
    // layer 4.
    layers()->setTarget(layers()->firstFreeLayer(4));
    showRow();
}

QString TotalTab::selectedScale(int column) const {
    const int row = result_->selectedDataRow();
    const QString text = row ? result_->cell(column, row) : QString();
    // "0" is the same text measureScale uses for no scale.
    return text.isEmpty() ? QStringLiteral("0") : text;
}

// ---- helpers ---------------------------------------------------------------------------------------

std::optional<std::pair<int, int>> TotalTab::rangeValues(const RangeRead& r) {
    // An unchecked range gives no filter at all, not (0, 0).
    if (!r.active) return std::nullopt;
    return std::make_pair(int(r.first), int(r.last));
}

int TotalTab::toInt(const QString& text) {
    bool ok = false;
    // Blank or non-numeric text gives 0: " 12 " reads 12, "1a" reads 0.
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// Held for a scope, the override cursor is restored on exceptions too; Qt stacks override cursors,
// so nested instances pair up.
TotalTab::WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
TotalTab::WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }
