// Tab 1 of the integrated search: GDB files (see total_tab_gdb.h).
#include "search/total_tab_gdb.h"

#include "bundles/gdb_store.h"
#include "gis/gis_viewer.h"
#include "platform/message_box.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "viewer/cad_link.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

TotalGdbTab::TotalGdbTab(TotalContext& context)
    : TotalBundleTab(context,
                     {QStringLiteral("GDB파일"), QStringLiteral("검색된 GDB파일"), QStringLiteral("ggrid"),
                      {QString(), QStringLiteral("연도"), QStringLiteral("종목"), QStringLiteral("xbun"), QStringLiteral("path"), QStringLiteral("name")},
                      {3, 4, 5}, {30, 60, 120}},
                     QStringLiteral("측량연도 :"), QStringLiteral("0000")) {
    // Lot stepping runs through the GDB joined table.
    finishBundle({.table = StepTable::GdbJoined}, [this] { suiButton11Click(); }, [this] { ggridDblClick(); });
    auto* details = new QTabWidget(this);
    // The GDB parcel list has no marker point, so it has seven columns.
    gj_ = addGrid(QStringLiteral("gjgrid"), makeParcelGrid(details, false));
    gf_ = addGrid(QStringLiteral("gfgrid"), makeFileGrid(details));
    gremark_ = new QPlainTextEdit(details);
    // The remark is only shown here, never edited.
    gremark_->setReadOnly(true);
    details->addTab(gj_, QStringLiteral("등록지번"));
    details->addTab(gf_, QStringLiteral("첨부파일"));
    details->addTab(gremark_, QStringLiteral("비고"));
    layout_->addWidget(details, 1);
    // Only the attached files act on activation; the parcel list has no handler.
    connect(gf_, &Grid::rowActivated, this, [this] { guardedCommand(window_, [this] { gfgridDblClick(); }); });
}

void TotalGdbTab::ResetGdbTab() {
    // The GDB tab works on layer 2.
    layers()->setTarget(2);
    resultGrid()->clearRows();
    gremark_->clear();
    gj_->clearRows();
    gf_->clearRows();
}

void TotalGdbTab::suiButton11Click() {
    // true is passed on as readLot's trimSub; none means readSearch has already shown its message.
    const std::optional<GdbSearch> s = readSearch<GdbSearch, GdbStore>(true);
    if (!s) return;
    Grid* g = resultGrid();
    // Marked not listed before the refill; listedRow in ggridDblClick reads this state.
    setListed(g, false);
    const QList<GdbFound> found = GdbStore(QDir::rootPath()).search(*s, GdbStore::Order::ByDate);
    // The reset follows the search, so even an empty result clears the list and details.
    ResetGdbTab();
    for (const GdbFound& f : found) {
        // The year is the first four characters of edate; xbun, path and name fill the hidden
        // columns 3 to 5.
        const int r = g->addRow({f.edate.left(4), kinds().name(f.xkind), QString::number(f.xbun), f.fpath, f.fname});
        g->item(r - 1, 1)->setTextAlignment(Qt::AlignCenter);
        g->selectDataRow(r);
    }
    showFound(g, found.size());
    // A single result is explicitly selected again.
    if (found.size() == 1) g->selectDataRow(1);
}

void TotalGdbTab::ggridDblClick() {
    Grid* g = resultGrid();
    const int row = listedRow(g);
    if (row == 0) return;
    Grid* gj = gj_;
    Grid* gf = gf_;
    gremark_->clear();
    gj->clearRows();
    gf->clearRows();
    // Until setListed below, gfgridDblClick ignores the attachment list while it is being rebuilt.
    setListed(gf, false);
    // Column 3 holds the bundle number used for the remark, parcels and attachments.
    const qint64 xbun = g->cell(3, row).toLongLong();
    GdbStore store(QDir::rootPath());
    if (const auto b = store.bundle(xbun)) gremark_->setPlainText(b->remark);
    // The GDB file (folder in column 4, name in column 5) is shown before the details are filled.
    layers()->showGdbFile(roots().file(QStringLiteral("gdb"), g->cell(4, row), g->cell(5, row)));
    for (const GdbParcel& p : store.parcels(xbun)) {
        const int r = gj->addRow({C8_Lib::GetRidongName(p.xcode, 1), C8_Lib::GetRidongName(p.xcode, 2), sanText(p.san), QString::number(p.juso1),
                                  QString::number(p.juso2), C8_Lib::GetZimokName(p.zimok)});
        gj->item(r - 1, 3)->setTextAlignment(Qt::AlignCenter);
        gj->item(r - 1, 6)->setTextAlignment(Qt::AlignCenter);
    }
    gj->setAllRowBackground(kDetailRow);
    for (const GdbStoredAttachment& at : store.attachments(xbun)) gf->addRow({GdbStore::gridKindText(at.kind), at.fname});
    gf->setAllRowBackground(kDetailRow);
    setListed(gf, true);
}

void TotalGdbTab::gfgridDblClick() {
    Grid* g = resultGrid();
    Grid* gf = gf_;
    const int row = gf->selectedDataRow(), result = g->selectedDataRow();
    // Needs a selected attachment, a selected GDB row and a fully listed attachment grid.
    if (row == 0 || result == 0 || !listed(gf)) return;
    // Attachments are looked up in the folder of the selected GDB file (its column 4).
    const QString file = roots().file(QStringLiteral("gdb"), g->cell(4, result), gf->cell(2, row));
    // The PDF program path is read from the settings on each open.
    const QString pdfurl = Ini().readString(QStringLiteral("public"), QStringLiteral("pdfurl"), QString());
    TotalLayers* shown = layers();
    // The callback captures the layers pointer, so an attachment that is itself a GDB file is
    // shown in the layers.
    GdbAttachment::open(window_, gf->cell(1, row), file, pdfurl, [shown](const QString& gdb) { shown->showGdbFile(gdb); });
}
