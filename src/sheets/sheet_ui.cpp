#include "sheets/sheet_ui.h"

#include "address/number_fields.h"
#include "address/window_keys.h"
#include "sheets/sheet_link.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"
#include "viewer/image_panel.h"
#include "viewer/scale_combo.h"
#include "viewer/viewer_tools.h"
#include "viewer/wait_picture.h"

#include "address/entry_fields.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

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

void loadWithPlaceholder(ImagePanel* view, ScaleCombo* zoom, const QString& path, int zoomItem, std::function<void()> then) {
    WaitPicture::show(view, zoom);
    zoom->chooseItem(zoomItem);
    zoom->ScaleComboChange();
    ScanOpen::open(view->window(), view, path, std::move(then));
}

void clearPicture(ImagePanel* view) {
    view->setPanMode(1);
    if (!view->isEmpty()) {
        view->ClearLayers();
        view->clearImage();
    }
}

AddressEntryOptions lotEntryOptions(bool districtByCode, bool withSan) {
    AddressEntryOptions opt;
    opt.districtOrder = districtByCode ? AddressEntryOptions::Order::ByCode : AddressEntryOptions::Order::ByName;
    opt.villageOrder = opt.districtOrder;   // the sheet windows order villages as their districts
    opt.san = withSan ? AddressEntryOptions::San::Radio : AddressEntryOptions::San::None;   // "구분 :" as two radio buttons
    opt.numbers = AddressEntryOptions::Numbers::None;
    return opt;
}

QHBoxLayout* newRangeRow(QWidget* parent, SheetRangeField** range, QPushButton** search) {
    auto* row = new QHBoxLayout;
    *range = new SheetRangeField(parent);
    *search = new QPushButton(QStringLiteral("검색"), parent);
    row->addWidget(*range, 1);
    row->addWidget(*search);
    return row;
}

QGroupBox* newResultPanel(const QString& document, QWidget* parent, Grid** grid, QProgressBar** bar) {
    auto* panel = new QGroupBox(QStringLiteral("검색된 ") + document, parent);
    auto* rl = new QVBoxLayout(panel);
    *grid = new Grid(panel);
    setupResultGrid(*grid);
    rl->addWidget(*grid);
    *bar = new QProgressBar(panel);
    (*bar)->setRange(0, 100);
    rl->addWidget(*bar);
    return panel;
}

void addSheetFields(QFormLayout* form, QWidget* parent, int remarkHeight, SheetNumberField** doho, QComboBox** scale,
                    QPlainTextEdit** remark) {
    *doho = new SheetNumberField(parent);
    form->addRow(QStringLiteral("도호 :"), *doho);
    auto* scales = new ChoiceOnlyCombo(parent);   // chosen only; a choice moves to the remark
    *scale = scales;
    (*scale)->addItems(SheetStore::scaleTexts());
    form->addRow(QStringLiteral("축척 :"), *scale);
    *remark = new QPlainTextEdit(parent);
    (*remark)->setMaximumHeight(remarkHeight);
    limitBytes(*remark, 100);
    scales->setNext(*remark);
    (*doho)->setNext(*scale);
    form->addRow(QStringLiteral("비고 :"), *remark);
}

SheetSearch lotSearch(const AddressEntry* entry, bool bySan, const RangeRead& range) {
    SheetSearch s;
    s.xcode = C8_Lib::GetZipCode(entry->districtText(), entry->villageText());
    if (bySan) s.san = entry->san();
    if (range.active) s.range = std::make_pair(int(range.first), int(range.last));
    return s;
}

void listResults(Grid* grid, QProgressBar* bar, QGroupBox* panel, const QString& document,
                 const QList<MapSheet>& found, bool* listed) {
    *listed = false;
    fillResults(grid, found, bar);
    *listed = true;
    panel->setTitle(QStringLiteral("검색된 %1 (%2건)").arg(document).arg(found.size()));
}

void bindViewerKeys(QWidget* window, ImagePanel* view, ScaleCombo* zoom) {
    WindowKeys::bind(window, Qt::Key_F5, [view, zoom] { ViewerToolSet::magnifierOn(view, zoom); });
    WindowKeys::bind(window, Qt::Key_F6, [view] { view->CancelActiveLayer(); });
    WindowKeys::bind(window, Qt::Key_F7, [zoom] { zoom->stepZoom(+1); });
    WindowKeys::bind(window, Qt::Key_F8, [zoom] { zoom->stepZoom(-1); });
}

void removeLinkFiles() { SheetLink::removeLinkFiles(); }

QString section(SheetKind kind) { return SheetKindInfo::of(kind).code; }

} // namespace SheetUi
