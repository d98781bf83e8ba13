#include "bundles/doc_window_blocks.h"

#include "address/address_entry.h"
#include "address/entry_fields.h"
#include "address/number_fields.h"
#include "platform/db.h"
#include "platform/message_box.h"
#include "platform/vz_error.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "shell/moduleu.h"
#include "viewer/panel_layers.h"
#include "viewer/scale_combo.h"
#include "viewer/viewer_tools.h"
#include "viewer/wait_picture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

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

void DocPicture::open(QWidget* window, const QString& path, int from, int to, int zoomItem,
                      std::function<void()> then) const {
    bar->setVisible(true);
    WaitPicture::show(view, zoom, DocWindow::kFullSizeItem);
    bar->setValue(from);
    zoom->chooseItem(zoomItem);
    zoom->ScaleComboChange();
    QProgressBar* b = bar;
    ScanOpen::open(window, view, path, [b, to, then = std::move(then)] {
        b->setValue(to);
        if (then) then();
    });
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

int rowOfKey(const Grid* grid, int first, int last, const QString& key) {
    for (int r = 1; r <= grid->dataRowCount(); ++r) {
        QString k;
        for (int c = first; c <= last; ++c) k += grid->cell(c, r);
        if (k == key) return r;
    }
    return 0;
}

QStringList parcelCells(const QString& xcode, int san, int juso1, const QString& juso2, const QString& zimok) {
    return {C8_Lib::GetRidongName(xcode, 1), C8_Lib::GetRidongName(xcode, 2),
            san ? QStringLiteral("임야") : QStringLiteral("토지"), QString::number(juso1), juso2,
            C8_Lib::GetZimokName(zimok)};
}

QStringList names(const QString& statement) {
    SqlQuery q = Tmodule::query();
    q.add(statement).exec();
    QStringList out;
    while (q.next()) out << q.str(QStringLiteral("xname"));
    return out;
}

void fillNames(QComboBox* box, const QString& statement) {
    box->addItems(names(statement));
    if (box->count()) box->setCurrentIndex(0);
}

std::optional<ViewSearchInput> readViewSearch(QWidget* window, AddressEntry* entry, YearRangeField* years) {
    if (entry->villageText().isEmpty() || entry->mainText().isEmpty()) {
        Msg::info(window, QStringLiteral("주소를 입력하십시오!"));
        entry->districtBox()->setFocus();
        return std::nullopt;
    }
    const RangeRead range = years->ReadRange();
    if (!range.ok) return std::nullopt;
    const auto a = entry->ReadParcelAddress(QStringLiteral("주소를 입력하십시오!"));
    if (!a) return std::nullopt;
    return ViewSearchInput{range, *a};
}

void wireKindSearch(QWidget* window, AddressEntry* entry, QCheckBox* kindBox, QComboBox* kinds, YearRangeField* years,
                    QPushButton* search, StepConfig step) {
    QObject::connect(kindBox, &QCheckBox::clicked, window, [years] { years->fdate()->setFocus(); });
    // The kind list takes no typed characters; Enter or a choice moves on to "검색".
    if (auto* choice = dynamic_cast<ChoiceOnlyCombo*>(kinds))
        choice->setNext(search);
    else
        QObject::connect(kinds, qOverload<int>(&QComboBox::activated), window, [search] { search->setFocus(); });
    years->setSearchButton(search);
    entry->setAfterSubNumber(search);
    step.kindBox = kindBox;
    step.kindCombo = kinds;
    step.years = years;
    entry->setStepping(step);
}

QGroupBox* searchFrame(QWidget* parent, AddressEntryOptions::Order districts, AddressEntryOptions::Order villages,
                       AddressEntry** entry, QVBoxLayout** layout) {
    auto* box = new QGroupBox(QStringLiteral("검색"), parent);
    *layout = new QVBoxLayout(box);
    AddressEntryOptions opt;
    opt.districtOrder = districts;
    opt.villageOrder = villages;
    *entry = new AddressEntry(opt, box);
    (*layout)->addWidget(*entry);
    return box;
}

YearRangeField* yearRange(const QString& caption, QWidget* parent) {
    auto* years = new YearRangeField(caption, parent);
    years->fdate()->setToolTip(QStringLiteral("연도 4자리"));
    years->rdate()->setToolTip(QStringLiteral("연도 4자리"));
    return years;
}

QHBoxLayout* kindRow(QWidget* parent, QCheckBox** check, QComboBox** kinds) {
    auto* row = new QHBoxLayout;
    *check = new QCheckBox(QStringLiteral(" 이동종목 :"), parent);
    *kinds = new ChoiceOnlyCombo(parent);
    row->addWidget(*check);
    row->addWidget(*kinds, 1);
    return row;
}

QGroupBox* gridPanel(const QString& caption, QWidget* parent, Grid** grid) {
    auto* panel = new QGroupBox(caption, parent);
    auto* l = new QVBoxLayout(panel);
    *grid = new Grid(panel);
    l->addWidget(*grid);
    return panel;
}

FileRow fileRow(const QString& caption, const QString& button, QWidget* parent, FileRow::Button at) {
    FileRow r;
    r.box = new QGroupBox(caption, parent);
    r.layout = new QHBoxLayout(r.box);
    if (at == FileRow::ButtonBefore) r.choose = new QPushButton(button, r.box);
    r.folder = new QLineEdit(r.box);
    r.name = new QLineEdit(r.box);
    r.folder->setReadOnly(true);
    r.name->setReadOnly(true);
    if (at == FileRow::ButtonAfter) r.choose = new QPushButton(button, r.box);
    if (at == FileRow::ButtonBefore) r.layout->addWidget(r.choose);
    r.layout->addWidget(r.folder, 2);
    r.layout->addWidget(r.name, 1);
    if (at == FileRow::ButtonAfter) r.layout->addWidget(r.choose);
    return r;
}

bool fileChosen(QWidget* window, const QLineEdit* folder, const QLineEdit* name, QWidget* choose) {
    if (!folder->text().isEmpty() && !name->text().isEmpty()) return true;
    Msg::info(window, QStringLiteral("도면을 선택하십시오!"));
    choose->setFocus();
    return false;
}

void rememberFolder(const QString& section, const QString& folder, QWidget* window) {
    if (folder.isEmpty()) return;
    try {
        Ini().writeString(section, QStringLiteral("opendir"), QDir::toNativeSeparators(folder));
    } catch (const VzError& e) {
        Msg::error(window, e.text());   // the window still closes
    }
}

} // namespace DocWindow
