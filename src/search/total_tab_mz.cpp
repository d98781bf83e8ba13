// Tab 5 of the integrated search: area books (see total_tab_mz.h).
#include "search/total_tab_mz.h"

#include "bundles/mz_store.h"
#include "shell/grid.h"
#include "shell/login_state.h"

#include <QDir>

TotalMzTab::TotalMzTab(TotalContext& context)
    : TotalBundleTab(context,
                     {QStringLiteral("면적측정부"), QStringLiteral("검색된 면적측정부"), QStringLiteral("mgrid"), bundleColumns(), {6, 7, 8},
                      {30, 50, 90, 60, 50, 40}},
                     QStringLiteral("연도범위 :"), QStringLiteral("0")) {
    years()->setClickFocusesFirst(false);
    // The search button and the list's double-click are wired to suiButton16Click and
    // mgridDblClick; stepping uses the MzJoined table untrimmed.
    finishBundle({.table = StepTable::MzJoined, .trimmed = false, .boxFocusesKinds = false}, [this] { suiButton16Click(); },
                 [this] { mgridDblClick(); });
}

void TotalMzTab::suiButton16Click() {
    // When readSearch gives no search the tab stops before touching the list.
    const std::optional<MzSearch> s = readSearch<MzSearch, MzStore>(false);
    if (!s) return;
    Grid* g = resultGrid();
    setListed(g, false);
    const QList<MzSheet> found = MzStore(QDir::rootPath()).searchBySerial(*s);   // in key order
    g->clearRows();
    // Each added row is selected in turn, so the last one ends selected; showFound then reports
    // the count.
    for (const MzSheet& m : found)
        g->selectDataRow(g->addRow({m.xdate, kinds().name(m.xkind), C8_Lib::ScaleToText(m.xscale), m.doho, QString::number(m.parcels),
                                    QString::number(m.xbun), m.fpath, m.fname}));
    showFound(g, found.size());
}

std::optional<TotalPicture> TotalMzTab::rowPicture() const {
    const Grid* g = resultGrid();
    const int row = selectedRow(g);
    if (!row) return std::nullopt;
    // Columns 7 and 8 hold fpath and fname under the "mz" root; the scale comes from idnscale.
    return TotalPicture{roots().file(QStringLiteral("mz"), g->cell(7, row), g->cell(8, row)), Login().idnscale};
}
