#include "sheets/sheet_ui.h"

#include "sheets/sheet_link.h"
#include "shell/grid.h"
#include "viewer/image_panel.h"
#include "viewer/scale_combo.h"
#include "viewer/wait_picture.h"

#include <QProgressBar>

namespace SheetUi {

void setupResultGrid(Grid* grid) {
    grid->setColumns({QString(), QStringLiteral("도호"), QStringLiteral("축척"), QStringLiteral("비고"),
                      QStringLiteral("xbun"), QStringLiteral("path"), QStringLiteral("name")},
                     {30, 50, 70, 200});
    for (int c : {CXbun, CPath, CName}) grid->setColumnHidden(c, true);
}

void fillResults(Grid* grid, const QList<MapSheet>& found, QProgressBar* bar) {
    grid->clearRows();
    for (int i = 0; i < found.size(); ++i) {
        const MapSheet& m = found[i];
        const int r = grid->addRow({m.doho, SheetStore::scaleText(m.xscale), m.remark, QString::number(m.xbun),
                                    m.fpath, m.fname});
        grid->item(r - 1, CDoho)->setTextAlignment(Qt::AlignCenter);
        grid->selectDataRow(r);
        if (bar) bar->setValue((i + 1) * 100 / found.size());
    }
    grid->setAllRowBackground(kResultRow);
    if (found.size() == 1) grid->selectDataRow(1);
}

OpenSheet listedSheet(const Grid* grid, int dataRow) {
    OpenSheet s;
    if (dataRow <= 0) return s;
    s.xbun = grid->cell(CXbun, dataRow).toLongLong();
    s.fpath = grid->cell(CPath, dataRow);
    s.fname = grid->cell(CName, dataRow);
    return s;
}

void loadWithPlaceholder(ImagePanel* view, ScaleCombo* zoom, const QString& path, int zoomItem) {
    WaitPicture::show(view, zoom);
    view->loadFile(path);
    zoom->chooseItem(zoomItem);
    zoom->ScaleComboChange();
}

void removeLinkFiles() { SheetLink::removeLinkFiles(); }

QString section(SheetKind kind) { return SheetKindInfo::of(kind).code; }

} // namespace SheetUi
