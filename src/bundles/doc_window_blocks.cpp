/*
 * Builds and drives the blocks shared by the document windows: a picture area with zoom combo and
 * progress bar, a search group of address, kind and year range, and the sheet, parcel and
 * attachment grids, file rows and command buttons. DocPicture loads a map either synchronously
 * (load) or through ScanOpen with a completion callback (open), moving its bar from one given
 * percent to another, and clear empties it again. KindSearch is made by create, connected by wire
 * once its search button exists, reset by start, and read turns its fields into a BundleSearch or
 * nothing. The grid helpers agree on column order: parcelCells writes the six parcel cells that
 * parcelLabelOfRow reads, and sheetListPanel's hidden path and name columns are what
 * storedFileOfCurrentRow reads.
 */
#include "bundles/doc_window_blocks.h"

#include "address/address_entry.h"
#include "address/entry_fields.h"
#include "address/number_fields.h"
#include "platform/db.h"
#include "platform/message_box.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "shell/moduleu.h"
#include "viewer/panel_layers.h"
#include "viewer/scale_combo.h"
#include "viewer/viewer_tools.h"
#include "viewer/wait_picture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// Every widget is parented to owner, but the top layout is returned unattached and the caller must
// place it; the zoom combo is bound to the view so a chosen item rescales the panel.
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

// The wait picture goes up at full size before the file is read, and the zoom item is applied only
// after loadFile, so the fit is worked out on the new image; e.g. from 20 and to 60 leave the bar
// at 60.
void DocPicture::load(const QString& path, int from, int to, int zoomItem) const {
    bar->setVisible(true);
    WaitPicture::show(view, zoom, DocWindow::kFullSizeItem);
    bar->setValue(from);
    view->loadFile(path);
    bar->setValue(to);
    zoom->chooseItem(zoomItem);
    zoom->ScaleComboChange();
}

// Unlike load, the zoom item is applied before the file is opened, and the bar reaches to only
// inside ScanOpen's callback. The lambda copies the bar pointer rather than this, so it does not
// rely on this DocPicture value staying alive; then runs only when it was given.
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
    // Layers and image are cleared only when there is an image; the bar is reset and hidden either
    // way.
    if (!view->isEmpty()) {
        view->ClearLayers();
        view->clearImage();
    }
    bar->setValue(0);
    bar->setVisible(false);
}

namespace DocWindow {

// The new layer is tagged 1 and made the selected marker layer, and is returned so the caller can
// keep moving it.
PositionedLayer* addMarker(ImagePanel* view, PositionedLayer::PaintHandler paint) {
    PositionedLayer* layer = view->CreateMarkerLayer();
    layer->setPaintHandler(std::move(paint));
    layer->setTag(1);
    view->SelectMarkerLayer(layer);
    return layer;
}

// Unlike addMarker, the marker is flattened into the image itself and cannot be moved afterwards;
// the view then goes to pan mode 1.
void stampMarker(ImagePanel* view, PositionedLayer::PaintHandler paint) {
    addMarker(view, std::move(paint));
    view->FlattenLayers();
    view->setPanMode(1);
}

// Reads six consecutive cells starting at column first, in the order parcelCells writes them; the
// parcel counts as forest only when the third cell reads "임야".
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

// Joins the cells of columns first to last for each data row (numbered from 1) and returns the
// first row whose text equals key, or 0 when none does; e.g. cells "11" and "5" give "115".
int rowOfKey(const Grid* grid, int first, int last, const QString& key) {
    for (int r = 1; r <= grid->dataRowCount(); ++r) {
        QString k;
        for (int c = first; c <= last; ++c) k += grid->cell(c, r);
        if (k == key) return r;
    }
    return 0;
}

// A nonzero san gives "임야", zero gives "토지"; the main number becomes decimal text.
QStringList parcelCells(const QString& xcode, int san, int juso1, const QString& juso2, const QString& zimok) {
    return {C8_Lib::GetRidongName(xcode, 1), C8_Lib::GetRidongName(xcode, 2),
            san ? QStringLiteral("임야") : QStringLiteral("토지"), QString::number(juso1), juso2,
            C8_Lib::GetZimokName(zimok)};
}

// Collects the xname column of every row the statement returns; no rows give an empty list.
QStringList names(const QString& statement) {
    SqlQuery q = Tmodule::query();
    q.add(statement).exec();
    QStringList out;
    while (q.next()) out << q.str(QStringLiteral("xname"));
    return out;
}

// Items are added after any already in the box; the first is chosen only when the box has any.
void fillNames(QComboBox* box, const QString& statement) {
    box->addItems(names(statement));
    if (box->count()) box->setCurrentIndex(0);
}

// Only the address is copied; kind and years stay at their defaults for the caller to fill.
BundleSearch parcelSearch(const ParcelAddress& a) {
    BundleSearch s;
    s.xcode = a.xcode;
    s.san = a.san;
    s.juso1 = a.juso1;
    s.juso2 = a.juso2;
    return s;
}

// Both parts are made, kindsAt choosing which comes first: the part equal to kindsAt is the kind
// row, the other the year range. The search button is not made here.
KindSearch KindSearch::create(QWidget* parent, const QString& yearsCaption, KindsAt kindsAt,
                              AddressEntryOptions::Order order) {
    KindSearch k;
    k.box = new QGroupBox(QStringLiteral("검색"), parent);
    k.layout = new QVBoxLayout(k.box);
    AddressEntryOptions opt;
    opt.districtOrder = order;
    opt.villageOrder = order;
    k.entry = new AddressEntry(opt, k.box);
    k.layout->addWidget(k.entry);
    // made in the order they stand, which is the order the focus takes
    for (const KindsAt part : {BeforeYears, AfterYears}) {
        if (part == kindsAt) {
            k.kindRow = DocWindow::kindRow(k.box, &k.kindBox, &k.kinds);
            k.layout->addLayout(k.kindRow);
        } else {
            k.years = yearRange(yearsCaption, k.box);
            k.layout->addWidget(k.years);
        }
    }
    return k;
}

// Needs search already set. Ticking the kind box moves the focus to the first year field, and the
// step settings are given the kind box, kind list and years so the address entry steps through
// them.
void KindSearch::wire(QWidget* window, StepConfig step) const {
    YearRangeField* y = years;
    QObject::connect(kindBox, &QCheckBox::clicked, window, [y] { y->fdate()->setFocus(); });
    // The kind list takes no typed characters; Enter or a choice moves on to "검색".
    if (auto* choice = dynamic_cast<ChoiceOnlyCombo*>(kinds))
        choice->setNext(search);
    else
        QObject::connect(kinds, qOverload<int>(&QComboBox::activated), window, [b = search] { b->setFocus(); });
    years->setSearchButton(search);
    entry->setAfterSubNumber(search);
    step.kindBox = kindBox;
    step.kindCombo = kinds;
    step.years = years;
    entry->setStepping(step);
}

// Clears the lot numbers, reloads the districts, fills the kinds from c_ckkind ordered by xcode
// and sets the current year.
void KindSearch::start() const {
    entry->setNumbers(QString(), QString());
    entry->LoadDistrictList();
    fillNames(kinds, QStringLiteral("select * from c_ckkind order by xcode"));
    years->setCurrentYear();
}

// Village and main number are both required, and on a miss the focus returns to the district. The
// year range is read before the address; a range that is not active leaves s.years unset, so the
// search has no year limit.
std::optional<BundleSearch> KindSearch::read(QWidget* window) const {
    if (entry->villageText().isEmpty() || entry->mainText().isEmpty()) {
        Msg::info(window, QStringLiteral("주소를 입력하십시오!"));
        entry->districtBox()->setFocus();
        return std::nullopt;
    }
    const RangeRead range = years->ReadRange();
    if (!range.ok) return std::nullopt;
    const auto a = entry->ReadParcelAddress(QStringLiteral("주소를 입력하십시오!"));
    if (!a) return std::nullopt;
    BundleSearch s = parcelSearch(*a);
    s.kind = BundleStoreBase::kindFilter(kindBox->isChecked(), kinds->currentText(),
                                         C8_Lib::GetCkKindCode(kinds->currentText()));
    if (range.active) s.years = std::make_pair(int(range.first), int(range.last));
    return s;
}

namespace {
// Runs its function at the first show of the widget it watches, then stops watching.
class FirstShow : public QObject {
public:
    // Parented to the watched window, so it is deleted with it.
    FirstShow(QWidget* window, std::function<void()> f) : QObject(window), f_(std::move(f)) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        // The function is moved out and cleared before it runs, so a show raised inside it cannot
        // run it again; false lets the show go on as usual.
        if (watched == parent() && e->type() == QEvent::Show && f_) {
            watched->removeEventFilter(this);
            const std::function<void()> f = std::move(f_);
            f_ = nullptr;
            f();
        }
        return false;
    }

private:
    std::function<void()> f_;
};
} // namespace

void onFirstShow(QWidget* window, std::function<void()> f) { new FirstShow(window, std::move(f)); }

// Manager buttons are shown only when the login may manage, then the address entry is selected and
// the district takes the focus.
void showForUser(const QList<QPushButton*>& managerButtons, AddressEntry* entry) {
    for (QPushButton* b : managerButtons) b->setVisible(Login().canManage());
    entry->xjuso1Select();
    entry->districtBox()->setFocus();
}

// Nine columns with widths for the first six; xbun, path and name are hidden yet still read by the
// open and file helpers.
QGroupBox* sheetListPanel(const QString& caption, QWidget* parent, Grid** grid, int kindWidth) {
    using namespace SheetList;
    QGroupBox* panel = gridPanel(caption, parent, grid);
    (*grid)->setColumns({QString(), QStringLiteral("연도"), QStringLiteral("종목"), QStringLiteral("축척"), QStringLiteral("도호"),
                         QStringLiteral("지번"), QStringLiteral("xbun"), QStringLiteral("path"), QStringLiteral("name")},
                        {30, 50, kindWidth, 70, 45, 40});
    for (int c : {RXbun, RPath, RName}) (*grid)->setColumnHidden(c, true);
    return panel;
}

// listed stays false while rows are added, so handlers fired by selectDataRow can tell the list is
// still filling. addRow gives a data row from 1 while item takes a row from 0, hence r - 1. The
// grid is not emptied here. A single sheet is selected and opened at once; the title shows the
// count, e.g. "결과 (3건)".
void listSheets(Grid* grid, QGroupBox* panel, const QString& caption, const QList<ListedSheet>& sheets, bool* listed,
                const std::function<void()>& open) {
    using namespace SheetList;
    *listed = false;
    for (const ListedSheet& f : sheets) {
        const int r = grid->addRow({f.year, C8_Lib::GetCkKindName(f.xkind), C8_Lib::ScaleToText(f.xscale), f.doho,
                                    QString::number(f.parcels), QString::number(f.xbun), f.fpath, f.fname});
        grid->item(r - 1, RYear)->setTextAlignment(Qt::AlignCenter);
        grid->item(r - 1, RDoho)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->item(r - 1, RCount)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->selectDataRow(r);
    }
    grid->setAllRowBackground(QColor(255, 255, 223));   // $DFFFFF
    *listed = true;
    if (sheets.size() == 1) {
        grid->selectDataRow(1);
        open();
    }
    panel->setTitle(QStringLiteral("%1 (%2건)").arg(caption).arg(sheets.size()));
}

QString storedFileOfCurrentRow(const Grid* grid, const BundleStoreBase* store) {
    // Empty when no row is selected or there is no store.
    const int row = grid->selectedDataRow();
    if (!row || !store) return QString();
    return store->filePath(grid->cell(SheetList::RPath, row), grid->cell(SheetList::RName, row));
}

YearRangeField* yearRange(const QString& caption, QWidget* parent) {
    auto* years = new YearRangeField(caption, parent);
    years->fdate()->setToolTip(QStringLiteral("연도 4자리"));
    years->rdate()->setToolTip(QStringLiteral("연도 4자리"));
    return years;
}

// The check box and list are parented to parent, but the returned row belongs to nothing until it
// is added to a layout.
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

// The hidden columns follow the seven shown ones; with two hidden names, columns 7 and 8 are
// hidden.
QGroupBox* parcelPanel(QWidget* parent, Grid** grid, const QString& zimokCaption, int zimokWidth,
                       const QStringList& hidden) {
    QGroupBox* panel = gridPanel(QStringLiteral("등록된 지번"), parent, grid);
    const QStringList shown = {QString(), QStringLiteral("구읍면"), QStringLiteral("동리"), QStringLiteral("구분"),
                               QStringLiteral("본번"), QStringLiteral("부번"), zimokCaption};
    (*grid)->setColumns(shown + hidden, {30, 70, 70, 40, 45, 40, zimokWidth});
    for (int c = int(shown.size()); c < int(shown.size() + hidden.size()); ++c) (*grid)->setColumnHidden(c, true);
    return panel;
}

QGroupBox* attachmentTab(QTabWidget* tabs, const QString& tab, const QString& caption, int kindWidth, Grid** grid) {
    // Made without a parent; addTab gives the panel to the tab widget.
    QGroupBox* panel = gridPanel(caption, nullptr, grid);
    (*grid)->setColumns({QString(), QStringLiteral("서류종류"), QStringLiteral("name")}, {30, kindWidth});
    (*grid)->setColumnHidden(2, true);
    tabs->addTab(panel, tab);
    return panel;
}

// A click runs f through guardedCommand for window rather than calling it directly.
QPushButton* gridButton(QWidget* window, QGridLayout* grid, QWidget* parent, const QString& caption, const QString& hint,
                        std::function<void()> f, int row, int column) {
    auto* b = new QPushButton(caption, parent);
    b->setToolTip(hint);
    grid->addWidget(b, row, column);
    QObject::connect(b, &QPushButton::clicked, window, [window, f = std::move(f)] { guardedCommand(window, f); });
    return b;
}

// The button stands before or after the two read-only fields, as at says; the folder field gets
// twice the stretch of the name field.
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

// Both folder and name must be filled; otherwise the user is told and the choose button takes the
// focus.
bool fileChosen(QWidget* window, const QLineEdit* folder, const QLineEdit* name, QWidget* choose) {
    if (!folder->text().isEmpty() && !name->text().isEmpty()) return true;
    Msg::info(window, QStringLiteral("도면을 선택하십시오!"));
    choose->setFocus();
    return false;
}

void rememberFolder(const QString& section, const QString& folder, QWidget* window) {
    if (folder.isEmpty()) return;
    // Written only when it changed, and without waiting for the disk: each write replaces the
    // settings file and waits until it is on the disk, and a disk busy with other writes held the
    // window's close for tens of milliseconds (the program reads the new folder at once, and its
    // end waits for the write). A write that fails says so once it has; the window has closed.
    ProfileFile ini = Ini();
    // Compared in native form, so the same folder written with other separators counts as
    // unchanged.
    const QString native = QDir::toNativeSeparators(folder);
    if (ini.readString(section, QStringLiteral("opendir"), QString()) == native) return;
    // Held as a QPointer, so an error after the window is gone is shown without a parent.
    const QPointer<QWidget> from(window);
    ini.writeStringLater(section, QStringLiteral("opendir"), native, [from](const QString& why) { Msg::error(from, why); });
}

} // namespace DocWindow
