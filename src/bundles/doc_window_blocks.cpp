#include "bundles/doc_window_blocks.h"

#include "address/address_entry.h"
#include "platform/db.h"
#include "shell/grid.h"
#include "shell/moduleu.h"
#include "viewer/panel_layers.h"
#include "viewer/scale_combo.h"
#include "viewer/wait_picture.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

DocPicture DocPicture::create(QWidget* owner) {
    DocPicture p;
    p.view = new ImagePanel(owner);
    p.zoom = new ScaleCombo(ScaleCombo::ListA, owner);
    p.zoom->setPanel(p.view);
    p.bar = new QProgressBar(owner);
    p.bar->setRange(0, 100);
    p.top = new QHBoxLayout;
    p.top->addWidget(new QLabel(QStringLiteral("화면비율"), owner));
    p.top->addWidget(p.zoom);
    p.top->addWidget(p.bar, 1);
    return p;
}

void DocPicture::load(const QString& path, int from, int to, int zoomItem) const {
    bar->setVisible(true);
    WaitPicture::show(view, zoom, DocWindow::kFullSizeItem);
    bar->setValue(from);
    view->loadFile(path);
    bar->setValue(to);
    zoom->chooseItem(zoomItem);
    zoom->ScaleComboChange();
}

void DocPicture::clear() const {
    if (!view->isEmpty()) {
        view->ClearLayers();
        view->clearImage();
    }
    bar->setValue(0);
    bar->setVisible(false);
}

namespace DocWindow {

PositionedLayer* addMarker(ImagePanel* view, PositionedLayer::PaintHandler paint) {
    PositionedLayer* layer = view->CreateMarkerLayer();
    layer->setPaintHandler(std::move(paint));
    layer->setTag(1);
    view->SelectMarkerLayer(layer);
    return layer;
}

void stampMarker(ImagePanel* view, PositionedLayer::PaintHandler paint) {
    addMarker(view, std::move(paint));
    view->FlattenLayers();
    view->setPanMode(1);
}

QString parcelLabelOfRow(const Grid* grid, int row, int first) {
    ParcelLabel p;
    p.district = grid->cell(first, row);
    p.village = grid->cell(first + 1, row);
    p.forest = grid->cell(first + 2, row) == QStringLiteral("임야");
    p.juso1 = grid->cell(first + 3, row);
    p.juso2 = grid->cell(first + 4, row);
    p.zimok = grid->cell(first + 5, row);
    return parcelMarkerLabel(p, SubNumberRule::NonEmpty);
}

void fillNames(QComboBox* box, const QString& statement) {
    SqlQuery q = Tmodule::query();
    q.add(statement).exec();
    while (q.next()) box->addItem(q.str(QStringLiteral("xname")));
    if (box->count()) box->setCurrentIndex(0);
}

} // namespace DocWindow
