// Tabs 6 to 8 of the integrated search: the three kinds of map sheets (see total_tab_sheets.h).
#include "search/total_tab_sheets.h"

#include "address/address_entry.h"
#include "address/number_fields.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"
#include "shell/login_state.h"
#include "viewer/measure.h"

#include <QDir>
#include <QPushButton>
#include <QRadioButton>

namespace {

// All three lists share one set of columns, with xbun, path and name (columns 4 to 6) hidden; the
// widths cover the first four. Only Zi and Wd return inside the switch, so Pd and any other value
// get the closed-map list.
TotalListSpec sheetList(SheetKind kind) {
    static const QStringList columns = {QString(), QStringLiteral("도호"), QStringLiteral("축척"), QStringLiteral("비고"), QStringLiteral("xbun"),
                                        QStringLiteral("path"), QStringLiteral("name")};
    static const QList<int> hidden = {4, 5, 6}, widths = {30, 60, 70, 200};
    switch (kind) {
    case SheetKind::Zi:
        return {QStringLiteral("지적(임야)도"), QStringLiteral("검색된 지적(임야)도"), QStringLiteral("zigrid"), columns, hidden, widths};
    case SheetKind::Wd:
        return {QStringLiteral("세부측량원도"), QStringLiteral("검색된 세부측량원도"), QStringLiteral("wgrid"), columns, hidden, widths};
    case SheetKind::Pd:
        break;
    }
    // The closed-map list is titled by its full name until a search gives it its count.
    return {QStringLiteral("지적폐도"), QStringLiteral("검색된 지적폐도"), QStringLiteral("pgrid"), columns, hidden, widths, QStringLiteral("검색된 폐쇄지적도")};
}

// The sheet tabs ask only for district and village: there is no san choice and there are no lot
// numbers.
AddressEntryOptions villageOnly() {
    AddressEntryOptions o;
    o.san = AddressEntryOptions::San::None;
    o.numbers = AddressEntryOptions::Numbers::None;
    return o;
}

} // namespace

TotalSheetTab::TotalSheetTab(TotalContext& context, SheetKind kind) : TotalTab(context, sheetList(kind), villageOnly()), kind_(kind) {
    // Only the cadastral-map tab has the land/forest choice. On the other tabs ziForest_ stays
    // null, and searchSheets reads it only for Zi.
    if (kind == SheetKind::Zi) ziForest_ = addChoiceRow(QStringLiteral("토지"), QStringLiteral("임야"));
    range_ = addSheetRow(QStringLiteral(" 도호범위 :"), QStringLiteral("연도 4자리"));
    finish(nullptr, [this] { searchSheets(); }, [this] { sheetDblClick(); });
    range_->setSearchButton(searchButton());
    entry_->setNextField(searchButton());   // a village chosen or typed by its code goes on to "검색"
}

void TotalSheetTab::searchSheets() {
    // A range that does not read stops the search before the wait cursor appears and before the
    // list is cleared.
    const RangeRead range = range_->ReadRange();
    if (!range.ok) return;
    AddressEntry* e = entry_;
    WaitCursor wait;
    SheetSearch s;
    s.xcode = C8_Lib::GetZipCode(e->districtText(), e->villageText());
    // s.san is 1 for forest and 0 for land; for Wd and Pd it keeps SheetSearch's own value.
    if (kind_ == SheetKind::Zi) s.san = ziForest_->isChecked() ? 1 : 0;
    s.range = rangeValues(range);
    s.ordered = kind_ != SheetKind::Wd;
    s.byRemark = kind_ == SheetKind::Zi;
    const QList<MapSheet> found = SheetStore(kind_, QDir::rootPath()).search(s);
    Grid* g = clearList(resultGrid());
    for (const MapSheet& m : found) {
        // Zi sheet numbers go through toInt and back to text, so they show in integer form; the
        // other kinds show doho as stored.
        const QString doho = kind_ == SheetKind::Zi ? QString::number(toInt(m.doho)) : m.doho;
        g->selectDataRow(g->addRow({doho, SheetStore::scaleText(m.xscale), m.remark, QString::number(m.xbun), m.fpath, m.fname}));
    }
    showFound(g, found.size());
}

void TotalSheetTab::sheetDblClick() {
    Grid* g = resultGrid();
    const int row = listedRow(g);
    if (row == 0) return;
    TotalLayers* L = layers();
    // The scale of layer n is taken from the scale text in column 2 and set before showRow, so the
    // picture opens with it.
    const int n = L->firstFreeLayer(1);
    L->setTarget(n);
    L->layer(n).scale = Measure::ScaleDenominator(g->cell(2, row));
    showRow();
}

std::optional<TotalPicture> TotalSheetTab::rowPicture() const {
    const Grid* g = resultGrid();
    const int row = selectedRow(g);
    if (!row) return std::nullopt;
    const QString section = kind_ == SheetKind::Zi ? QStringLiteral("zi") : kind_ == SheetKind::Wd ? QStringLiteral("wd") : QStringLiteral("pd");
    // Each kind has its own root section and dpi handling: EstimateA for Zi, EstimateB for Pd and
    // KeepDpi for Wd. All three use ckscale.
    const TotalPicture::Dpi dpi = kind_ == SheetKind::Zi ? TotalPicture::EstimateA : kind_ == SheetKind::Pd ? TotalPicture::EstimateB : TotalPicture::KeepDpi;
    return TotalPicture{roots().file(section, g->cell(5, row), g->cell(6, row)), Login().ckscale, dpi};
}
