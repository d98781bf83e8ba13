// Tab 3 of the integrated search: black-and-white cards (see total_tab_card.h).
#include "search/total_tab_card.h"

#include "address/address_entry.h"
#include "cards/card_store.h"
#include "shell/grid.h"
#include "shell/login_state.h"

#include <QDir>
#include <QPushButton>

namespace {

// The relative path fpath + fname of a card row split at its last folder separator.
std::pair<QString, QString> splitRelative(const QString& relative) {
    // Splits at the last backslash and keeps the separator with the folder: "a\b\c.tif" gives
    // {"a\b\", "c.tif"}. A name with no backslash gives an empty folder.
    const int at = relative.lastIndexOf(QLatin1Char('\\'));
    if (at < 0) return {QString(), relative};
    return {relative.left(at + 1), relative.mid(at + 1)};
}

AddressEntryOptions cardEntry() {
    AddressEntryOptions o;
    // No san choice, plus a building field, is the entry the card search reads.
    o.san = AddressEntryOptions::San::None;
    o.building = true;
    return o;
}

} // namespace

TotalCardTab::TotalCardTab(TotalContext& context)
    : TotalTab(context,
               {QStringLiteral("토지대장"), QStringLiteral("검색된 토지대장"), QStringLiteral("cgrid"),
                {QString(), QStringLiteral("구분1"), QStringLiteral("구분2"), QStringLiteral("구분3"), QStringLiteral("면"), QStringLiteral("집합건물명"),
                 QStringLiteral("파일경로")},
                {5, 6}, {30, 80, 80, 80, 50, 200}},
               cardEntry()) {
    // Enter after the building field goes to "검색"; activating a row shows it in the free layer.
    finish(&AddressEntry::setAfterBuilding, [this] { suiButton12Click(); }, [this] { cgridDblClick(); });
    entry_->setAfterSubNumber(searchButton());   // Enter in the sub number goes to "검색" too
    StepConfig step;
    step.table = StepTable::CardBw;
    step.search = [this] { suiButton12Click(); };
    step.upHint = QStringLiteral("전 부번");
    step.downHint = QStringLiteral("후 부번");
    entry_->setStepping(step);
}

void TotalCardTab::suiButton12Click() {
    ParcelAddress a;
    if (!readLot(QStringLiteral("주소를 선택하십시오!"), a)) return;
    WaitCursor wait;
    Grid* g = clearList(resultGrid());
    CardSearch s;
    s.xcode = a.xcode;
    s.juso1 = a.juso1;
    s.juso2 = a.juso2;
    // A building name of only spaces counts as none, so it does not narrow the search.
    s.building = a.building.trimmed().isEmpty() ? QString() : a.building;
    const QList<CardRow> rows = CardStore(CardCollection::Bw, QDir::rootPath()).search(s);
    // Each added row is selected in turn, so the last card found ends up selected.
    for (const CardRow& c : rows) g->selectDataRow(g->addRow({c.name1, c.name2, c.name3, c.sideText(), c.juso3, c.relativePath()}));
    // Column 5, the building name, is shown only when a building was searched. It is then widened
    // to 200.
    g->setColumnHidden(5, s.building.isEmpty());
    if (!s.building.isEmpty()) g->setColumnWidth(5, 200);
    showFound(g, rows.size());
}

std::optional<TotalPicture> TotalCardTab::rowPicture() const {
    const Grid* g = resultGrid();
    const int row = selectedRow(g);
    // Row 0 means no selection; data rows count from 1.
    if (!row) return std::nullopt;
    // Column 6 holds the relative path. It is split back into folder and name for roots().file.
    const auto [fpath, fname] = splitRelative(g->cell(6, row));
    return TotalPicture{roots().file(QStringLiteral("card"), fpath, fname), Login().cardscale};
}
