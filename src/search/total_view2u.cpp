// The integrated search window: the tab control with the search tabs and the picture properties
// page, the four layers beside it, the layer choice menus of the lists with their thumbnail, the
// window's keys, and the handlers that hand on to the tabs and the layers.
#include "search/total_view2u.h"

#include "address/address_entry.h"
#include "address/number_fields.h"
#include "address/window_keys.h"
#include "platform/app_paths.h"
#include "gis/gis_viewer.h"
#include "platform/message_box.h"
#include "platform/vz_error.h"
#include "search/total_tab_card.h"
#include "search/total_tab_ck.h"
#include "search/total_tab_gdb.h"
#include "search/total_tab_idn.h"
#include "search/total_tab_mz.h"
#include "search/total_tab_parcel.h"
#include "search/total_tab_sheets.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "shell/window_help.h"
#include "viewer/scale_combo.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

// buildUi must run before FormCreate, which reads the tabs, the layers and the context that
// buildUi creates. The window deletes itself when closed.
Ttotal_view2::Ttotal_view2(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("지적 통합 검색"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildUi();
    FormCreate();
    WindowHelp::install(this, QStringLiteral("3_16_h.htm"));
}

Ttotal_view2::~Ttotal_view2() = default;

// A name that no tab registered gives a null grid.
Grid* Ttotal_view2::grid(const QString& name) const { return grids_.value(name); }

// ---- construction ------------------------------------------------------------------------------

void Ttotal_view2::buildUi() {
    // The context holds the window before any tab is built. Its layers pointer is filled only
    // after the tabs exist, so the tab constructors run before it is set.
    ctx_.window = this;
    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    sel_ = new QTabWidget(this);
    // Every tab caption shown (no scroll arrows), with compact tabs.
    sel_->tabBar()->setUsesScrollButtons(false);
    sel_->tabBar()->setExpanding(false);
    sel_->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 5px; }"));
    // The search tabs in the order of `sel`; the settings page last.
    auto add = [this](Tab at, auto* t) {
        tabs_[at] = t;
        sel_->addTab(t, t->caption());
        grids_.insert(t->grids());
        return t;
    };
    parcel_ = add(TabTotal, new TotalParcelTab(ctx_));
    gdb_ = add(TabGdb, new TotalGdbTab(ctx_));
    ck_ = add(TabCk, new TotalCkTab(ctx_));
    card_ = add(TabCard, new TotalCardTab(ctx_));
    idn_ = add(TabIdn, new TotalIdnTab(ctx_));
    mz_ = add(TabMz, new TotalMzTab(ctx_));
    sheets_ = {add(TabZi, new TotalSheetTab(ctx_, SheetKind::Zi)), add(TabWd, new TotalSheetTab(ctx_, SheetKind::Wd)),
               add(TabPd, new TotalSheetTab(ctx_, SheetKind::Pd))};
    // The settings page is added last and is not stored in tabs_; memo_ is handed to the layers
    // for the picture properties.
    auto* settings = new QWidget(this);
    auto* sl = new QVBoxLayout(settings);
    sl->addWidget(new QLabel(QStringLiteral("이미지 상세 속성 :"), settings));
    memo_ = new QPlainTextEdit(settings);
    memo_->setReadOnly(true);
    sl->addWidget(memo_);
    sel_->addTab(settings, QStringLiteral("환경설정"));
    // As wide as the widest search form and the row of tab captions need.
    int width = 470;
    for (int t = 0; t < sel_->count(); ++t) width = qMax(width, sel_->widget(t)->minimumSizeHint().width() + 12);
    width = qMax(width, sel_->tabBar()->sizeHint().width() + 6);
    sel_->setFixedWidth(width);
    top->addWidget(sel_);

    // The hooks let the layers call back into the window, which forwards to the ck tab. They are
    // filled before the layers are built.
    TotalLayers::Hooks hooks;
    hooks.sendToCad = [this] { sendToCad(); };
    hooks.openFilePath = [this] { openFilePath(); };
    hooks.gdbViewerOverlay = [this] { gdbViewerOverlay(); };
    hooks.measureScale = [this] { return measureScaleText(); };
    hooks.appendRemark = [this](const QString& line) { ckRemark()->appendPlainText(line); };
    layers_ = new TotalLayers(this, memo_, std::move(hooks));
    ctx_.layers = layers_;
    top->addWidget(layers_, 1);
    // This runs after layers_ exists because the menu actions reach the layers through
    // chooseLayer.
    for (Grid* g : grids_) attachLayerMenu(g);
    // The thumbnail belongs to no layout: showThumbnail moves it over the window, and a click on
    // it hides it through eventFilter.
    thumb_ = new QLabel(this);
    thumb_->setFixedSize(200, 200);
    thumb_->setFrameShape(QFrame::Box);
    thumb_->setAlignment(Qt::AlignCenter);
    thumb_->setStyleSheet(QStringLiteral("background: white"));
    thumb_->installEventFilter(this);
    thumb_->setVisible(false);

    // The window's lot keys work on the ck tab's address entry.
    WindowKeys::bindLotKeys(this, ck_->entry());
    layers_->bindKeys();
}

void Ttotal_view2::attachLayerMenu(Grid* g) {
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* m = new QMenu(g);
    // Actions for layers 1 to 4, each routed through guardedCommand to chooseLayer.
    for (int n = 1; n <= 4; ++n) {
        QAction* a = m->addAction(QStringLiteral("레이어 %1").arg(n));
        connect(a, &QAction::triggered, this, [this, n] { guardedCommand(this, [this, n] { chooseLayer(n); }); });
    }
    connect(g, &QWidget::customContextMenuRequested, this, [this, g, m](const QPoint& at) {
        // The grid's viewport point is made global for the popup, then mapped back to window
        // coordinates for the thumbnail, which is placed before the menu shows.
        const QPoint global = g->viewport()->mapToGlobal(at);
        guardedCommand(this, [&] { showThumbnail(mapFromGlobal(global)); });
        m->popup(global);
    });
}

void Ttotal_view2::FormCreate() {
    const ProfileFile ini = Ini();
    // Roots and kind names go into the shared context first, ahead of the bundle tabs' kind lists
    // filled at the end.
    ctx_.roots = TotalRoots::fromSettings();
    ctx_.kinds = KindNames::read();
    ck_->readSettings(ini);
    // Layers 1, 3 and 4 start at full size; layer 2 is not set here.
    for (int n : {1, 3, 4}) layers_->layer(n).picture.zoom->chooseItem(DocWindow::kFullSizeItem);
    ResetCkTab();
    QList<AddressEntry*> all;
    for (TotalTab* t : tabs_) all << t->entry();
    // District lists load once for the entries of all tabs, and then each entry's numbers are
    // cleared.
    AddressEntry::LoadDistrictList(all);
    for (AddressEntry* e : all) e->setNumbers(QString(), QString());
    for (Tab t : {TabGdb, TabCk, TabMz}) bundleTab(t)->fillKinds();
}

void Ttotal_view2::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Everything below runs on the first show only.
    if (shownOnce_) return;
    shownOnce_ = true;
    // The manager buttons show only for a logged-in user whose userpower is at most 1.
    for (QPushButton* b : layers_->managerButtons()) b->setVisible(Login().userpower <= 1 && Login().loggedIn());
    // Each tab is made current from the last down to the first so that its entry selects xjuso1.
    // The loop ends with the parcel tab current, and its main number then takes focus.
    for (int t = TabPd; t >= TabTotal; --t) {
        sel_->setCurrentIndex(t);
        tabs_[t]->entry()->xjuso1Select();
    }
    parcel_->entry()->mainNumber()->setFocus();
}

void Ttotal_view2::closeEvent(QCloseEvent* e) {
    // A failure to write the setting is swallowed so the window still closes.
    try {
        Ini().writeSwitch(QStringLiteral("ck"), QStringLiteral("marked"), marked()->isChecked());
    } catch (const VzError&) {
    }
    // The link files and temp.jpg are removed only if present, and the GIS viewer is closed before
    // the close is accepted.
    for (const char* name : {"LumoLink01.jpg", "LumoLink01.jgw", "LumoLink01.txt", "LumoLink01.mvba"}) {
        const QString f = AppPaths::linkDir() + QString::fromLatin1(name);
        if (QFile::exists(f)) QFile::remove(f);
    }
    const QString temp = AppPaths::libDir() + QStringLiteral("temp.jpg");
    if (QFile::exists(temp)) QFile::remove(temp);
    gisViewer()->closeViewer();
    e->accept();
}

bool Ttotal_view2::eventFilter(QObject* watched, QEvent* event) {
    // The press is consumed so nothing under the thumbnail receives it.
    if (watched == thumb_ && event->type() == QEvent::MouseButtonPress) {
        thumb_->hide();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The thumbnail of the parcel search's selected row, shown when a layer choice menu opens at `at`
// (window coordinates), 100 pixels below the menu's point and kept inside the window so that all
// of it shows.
void Ttotal_view2::showThumbnail(const QPoint& at) {
    if (!parcel_->fillThumbnail(thumb_)) return;
    // Example: with an 800 by 600 window and the menu at (700, 550), x is bounded to 800 - 200 =
    // 600, and y, 650, is bounded to 600 - 200 = 400.
    thumb_->move(qBound(0, at.x(), qMax(0, width() - thumb_->width())), qBound(0, at.y() + 100, qMax(0, height() - thumb_->height())));
    thumb_->raise();
    thumb_->show();
}

// ---- the tabs and their controls ----------------------------------------------------------------

AddressEntry* Ttotal_view2::entry(Tab t) const { return tab(t) ? tab(t)->entry() : nullptr; }
QGroupBox* Ttotal_view2::resultPanel(Tab t) const { return tab(t) ? tab(t)->resultPanel() : nullptr; }
QPushButton* Ttotal_view2::searchButtonOf(Tab t) const { return tab(t) ? tab(t)->searchButton() : nullptr; }

TotalBundleTab* Ttotal_view2::bundleTab(Tab t) const {
    // Only Ck, Gdb and Mz are bundle tabs, and every other tab gives null. The casts give the
    // conditional expression one type.
    return t == TabCk ? static_cast<TotalBundleTab*>(ck_) : t == TabGdb ? static_cast<TotalBundleTab*>(gdb_) : t == TabMz ? mz_ : nullptr;
}

// Zi, Wd and Pd map to sheets_[0] to sheets_[2] by their offset from TabZi; other tabs give null.
// sheetRangeBox, sheetRange and sheetDblClick therefore need a sheet tab.
TotalSheetTab* Ttotal_view2::sheetTab(Tab t) const { return t >= TabZi && t <= TabPd ? sheets_[t - TabZi] : nullptr; }

QCheckBox* Ttotal_view2::marked() const { return ck_->marked(); }
QCheckBox* Ttotal_view2::ckYearBox() const { return years(TabCk)->box(); }
QLineEdit* Ttotal_view2::ckYear(int i) const { return i == 0 ? years(TabCk)->firstField() : years(TabCk)->lastField(); }
QCheckBox* Ttotal_view2::ckDohoBox() const { return ck_->doho()->box(); }
QLineEdit* Ttotal_view2::ckDoho(int i) const { return i == 0 ? ck_->doho()->firstField() : ck_->doho()->lastField(); }
QRadioButton* Ttotal_view2::idnAfter() const { return idn_->afterChoice(); }
QCheckBox* Ttotal_view2::sheetRangeBox(Tab t) const { return sheetTab(t)->range()->box(); }
QLineEdit* Ttotal_view2::sheetRange(Tab t, int i) const { return i == 0 ? sheetTab(t)->range()->firstField() : sheetTab(t)->range()->lastField(); }
QRadioButton* Ttotal_view2::ziForest() const { return sheets_[0]->forestChoice(); }
QPlainTextEdit* Ttotal_view2::ckRemark() const { return ck_->remark(); }
QPlainTextEdit* Ttotal_view2::gdbRemark() const { return gdb_->remark(); }

YearRangeField* Ttotal_view2::years(Tab t) const { return bundleTab(t) ? bundleTab(t)->years() : nullptr; }

// The ck tab's sheet-number range also counts as a sheet range field.
SheetRangeField* Ttotal_view2::sheetRangeField(Tab t) const {
    if (t == TabCk) return ck_->doho();
    return sheetTab(t) ? sheetTab(t)->range() : nullptr;
}

QComboBox* Ttotal_view2::kindList(Tab t) const { return bundleTab(t) ? bundleTab(t)->kindList() : nullptr; }
QCheckBox* Ttotal_view2::kindBox(Tab t) const { return bundleTab(t) ? bundleTab(t)->kindBox() : nullptr; }

// ---- the tabs' handlers ------------------------------------------------------------------------

void Ttotal_view2::suiButton22Click() { parcel_->suiButton22Click(); }
void Ttotal_view2::suiButton11Click() { gdb_->suiButton11Click(); }
void Ttotal_view2::suiButton18Click() { ck_->suiButton18Click(); }
void Ttotal_view2::suiButton12Click() { card_->suiButton12Click(); }
void Ttotal_view2::suiButton19Click() { idn_->suiButton19Click(); }
void Ttotal_view2::suiButton16Click() { mz_->suiButton16Click(); }
// sheets_ holds Zi, Wd and Pd in that order.
void Ttotal_view2::suiButton33Click() { sheets_[0]->searchSheets(); }
void Ttotal_view2::suiButton28Click() { sheets_[1]->searchSheets(); }
void Ttotal_view2::suiButton30Click() { sheets_[2]->searchSheets(); }

void Ttotal_view2::tgridDblClick() { parcel_->tgridDblClick(); }
void Ttotal_view2::ggridDblClick() { gdb_->ggridDblClick(); }
void Ttotal_view2::gfgridDblClick() { gdb_->gfgridDblClick(); }
void Ttotal_view2::xgridDblClick() { ck_->xgridDblClick(); }
void Ttotal_view2::ygridDblClick() { ck_->ygridDblClick(); }
void Ttotal_view2::zgridClick() { ck_->zgridClick(); }
void Ttotal_view2::igridDblClick() { ck_->igridDblClick(); }
void Ttotal_view2::cgridDblClick() { card_->cgridDblClick(); }
void Ttotal_view2::ngridDblClick() { idn_->ngridDblClick(); }
void Ttotal_view2::njgridDblClick() { idn_->njgridDblClick(); }
void Ttotal_view2::owngridClick() { idn_->owngridClick(); }
void Ttotal_view2::mgridDblClick() { mz_->mgridDblClick(); }
void Ttotal_view2::sheetDblClick(Tab t) { sheetTab(t)->sheetDblClick(); }

void Ttotal_view2::ResetCkTab() { ck_->ResetCkTab(); }
void Ttotal_view2::ResetGdbTab() { gdb_->ResetGdbTab(); }
void Ttotal_view2::openFilePath() { ck_->openFilePath(); }
void Ttotal_view2::sendToCad() { ck_->sendToCad(); }
void Ttotal_view2::gdbViewerOverlay() { ck_->gdbViewerOverlay(); }

// ---- rows into layers ---------------------------------------------------------------------------

void Ttotal_view2::chooseLayer(int n) {
    // Layer 2 only becomes the target: it gets no map layer, no scale and no picture.
    if (n == 2) {
        layers_->setTarget(2);
        return;
    }
    layers_->setTarget(n);
    layers_->setMapLayer(n);
    // A tab with a fixed scale, such as the resolution books' 1200, overrides the chosen layer's
    // scale before the row is shown.
    if (TotalTab* t = tab(sel_->currentIndex()))
        if (const std::optional<int> scale = t->chosenLayerScale()) layers_->layer(n).scale = *scale;
    ShowRowInLayer();
}

void Ttotal_view2::ShowRowInLayer() { showRow(sel_->currentIndex()); }

void Ttotal_view2::showRow(int t) {
    // The settings page, or any index without a tab, shows nothing.
    if (TotalTab* shown = tab(t)) shown->showRow();
}

// The scale a measurement on layer 1 uses: the selected survey map's on "측량결과도", 1/1200 on
// "이동결의서", the selected sheet's on the map-sheet tabs; "0" (no scale) on the others.
QString Ttotal_view2::measureScaleText() const {
    const TotalTab* t = tab(sel_->currentIndex());
    return t ? t->measureScale() : QStringLiteral("0");
}
