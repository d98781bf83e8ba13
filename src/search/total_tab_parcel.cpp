// Tab 0 of the integrated search: the parcel search across the kinds (see total_tab_parcel.h).
#include "search/total_tab_parcel.h"

#include "address/address_entry.h"
#include "platform/image_loader.h"
#include "platform/vz_error.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "shell/login_state.h"

#include <QLabel>

TotalParcelTab::TotalParcelTab(TotalContext& context)
    : TotalTab(context,
               {QStringLiteral("지적통합검색"), QStringLiteral("검색된 문서 및 도면"), QStringLiteral("tgrid"),
                {QString(), QStringLiteral("서류종류"), QStringLiteral("구분"), QStringLiteral("fpath"), QStringLiteral("fname")}, {3, 4}, {30, 90, 260}},
               AddressEntryOptions{}) {
    finish(&AddressEntry::setAfterSubNumber, [this] { suiButton22Click(); }, [this] { tgridDblClick(); });
}

void TotalParcelTab::suiButton22Click() {
    ParcelAddress a;
    if (!readLot(QStringLiteral("주소를 선택하십시오!"), a)) return;
    WaitCursor wait;
    Grid* g = clearList(resultGrid());
    // TotalSearch::parcel reports percent through the callback into the layers' progress bar,
    // which is hidden once the list is filled.
    const QList<TotalRow> rows = TotalSearch::parcel(a, kinds(), [this](int percent) { layers()->setProgress(percent); });
    for (const TotalRow& r : rows) g->selectDataRow(g->addRow({r.kind, r.description, r.fpath, r.fname}));
    showFound(g, rows.size());
    layers()->hideProgress();
}

void TotalParcelTab::tgridDblClick() {
    Grid* g = resultGrid();
    const int row = listedRow(g);
    if (row == 0) return;
    // A GDB row opens its file from the "gdb" root in the GIS viewer and never takes an image
    // layer.
    if (g->cell(1, row) == TotalKind::Gdb) {
        layers()->showGdbFile(roots().file(QStringLiteral("gdb"), g->cell(3, row), g->cell(4, row)));
        return;
    }
    layers()->setTarget(layers()->firstFreeLayer(4));
    showRow();
}

std::optional<TotalPicture> TotalParcelTab::rowPicture() const {
    const Grid* g = resultGrid();
    const int row = selectedRow(g);
    if (!row) return std::nullopt;
    // sectionOf maps the kind in column 1 to the settings section of its file root; an empty
    // section means there is no picture to give.
    const QString section = TotalKind::sectionOf(g->cell(1, row));
    if (section.isEmpty()) return std::nullopt;   // GDB rows go to the viewer
    return TotalPicture{roots().file(section, g->cell(3, row), g->cell(4, row)), Login().cardscale};
}

bool TotalParcelTab::fillThumbnail(QLabel* thumb) const {
    const Grid* t = resultGrid();
    const int row = t->selectedDataRow();
    // No thumbnail is shown without a selected row that has a path. The [viewer] sumck key
    // defaults to "0", so a missing key also turns thumbnails off.
    if (row == 0 || t->cell(3, row).isEmpty()) return false;
    if (Ini().readString(QStringLiteral("viewer"), QStringLiteral("sumck"), QStringLiteral("0")) == QLatin1String("0")) return false;
    const QString kind = t->cell(1, row);
    if (kind == TotalKind::Ck || kind == TotalKind::Card || kind == TotalKind::Idn) {
        const QString file = roots().file(TotalKind::sectionOf(kind), t->cell(3, row), t->cell(4, row));
        // A file that gives no preview throws VzError with the loader's bad-file message instead
        // of returning false.
        const QImage small = ImageLoader::loadPreview(file, thumb->size());
        if (small.isNull()) throw VzError(ImageLoader::badFileMessage());
        // The picture is scaled 2 pixels inside the label's size, 198 by 198 for the 200-pixel
        // thumbnail, keeping its aspect ratio.
        thumb->setPixmap(QPixmap::fromImage(small.scaled(thumb->size() - QSize(2, 2), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    // Other kinds return true with the label left as it was, so the previous picture still shows.
    return true;
}
