/*
 * Tmz_select finds registered sheets, shows one, and changes its data or parcels or withdraws it,
 * all through one MzStore. A search with suiButton18Click fills xgrid_ and listed_. Clicking a
 * result with xgridClick resets the detail, opens the scan, records the sheet in open_ and loads
 * its parcels into zgrid_, whose hidden columns keep the stored values. The parcel commands act on
 * open_ and reload zgrid_ afterwards. Changing the sheet or withdrawing a listed one runs the
 * search again, which also closes the shown sheet. resultsListed_ and parcelsListed_ make grid
 * clicks do nothing until their grids are filled.
 */
#include "bundles/mz_selectu.h"
#include "bundles/mz_factories.h"

#include "address/address_entry.h"
#include "address/entry_fields.h"
#include "address/number_fields.h"
#include "address/window_keys.h"
#include "bundles/doc_window_blocks.h"
#include "bundles/mz_blocks.h"
#include "platform/message_box.h"
#include "platform/vz_error.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "shell/moduleu.h"
#include "shell/window_help.h"
#include "viewer/image_panel.h"
#include "viewer/page_output.h"
#include "viewer/scale_combo.h"
#include "viewer/viewer_tools.h"
#include "viewer/wait_picture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QColor kResultRow(255, 255, 223);
const QColor kDetailRow(255, 255, 247);

// Result-grid columns start at 1. xbun, path and name are hidden and carry the stored sheet's key
// and file.
enum { RYear = 1, RKind, RScale, RDoho, RCount, RXbun, RPath, RName };
// Parcel grid: shown columns, then the stored values that find the row again (hidden).
enum { ZDistrict = 1, ZVillage, ZKind, ZMain, ZSub, ZZimok, KXcode, KSan, KMain, KSub, KZimok };

} // namespace

// FormCreate fills widgets that buildUi creates, so buildUi runs first. The window deletes itself
// when closed.
Tmz_select::Tmz_select(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("면적측정부 수정"));
    buildUi();
    FormCreate();
}

Tmz_select::~Tmz_select() = default;

MzStore& Tmz_select::store() {
    // The store is created on first use with the save and restore folders that FormCreate read.
    // showEvent is the first caller.
    if (!store_) store_ = std::make_unique<MzStore>(savedir_, redir_);
    return *store_;
}

void Tmz_select::buildUi() {
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left, 0);
    pages_ = new QTabWidget(this);
    left->addWidget(pages_, 1);

    // ---- page "조회/정보수정" ----
    auto* first = new QWidget;
    auto* fl = new QVBoxLayout(first);
    auto* searchBox = new QGroupBox(QStringLiteral("검색"), first);
    auto* sl = new QVBoxLayout(searchBox);
    searchPages_ = new QTabWidget(searchBox);
    AddressEntryOptions opt;
    opt.districtOrder = AddressEntryOptions::Order::ByCode;
    opt.villageOrder = AddressEntryOptions::Order::ByCode;
    // The search entry has no parent until addTab reparents it to the search tab widget.
    entry_ = new AddressEntry(opt);
    searchPages_->addTab(entry_, QStringLiteral("지번검색"));
    auto* kindPage = new QWidget;
    auto* kl = new QHBoxLayout(kindPage);
    xkind_ = new ChoiceOnlyCombo(kindPage);
    kl->addWidget(new QLabel(QStringLiteral("등록종목 :"), kindPage));
    kl->addWidget(xkind_, 1);
    searchPages_->addTab(kindPage, QStringLiteral("등록종목검색"));
    sl->addWidget(searchPages_);
    auto* yl = new QHBoxLayout;
    // years_ belongs to both search modes. suiButton18Click applies it to a parcel search only
    // when the range is active, and requires it to be checked for a kind search.
    years_ = DocWindow::yearRange(QStringLiteral(" 연도 범위 :"), searchBox);
    years_->setClickFocusesFirst(false);   // the box takes no action of its own
    search_ = new QPushButton(QStringLiteral("검색"), searchBox);
    yl->addWidget(years_, 1);
    yl->addWidget(search_);
    sl->addLayout(yl);
    fl->addWidget(searchBox);

    resultPanel_ = DocWindow::gridPanel(QStringLiteral("검색된 면적측정부"), first, &xgrid_);
    xgrid_->setColumns({QString(), QStringLiteral("연도"), QStringLiteral("종목"), QStringLiteral("축척"), QStringLiteral("도호"),
                        QStringLiteral("지번수"), QStringLiteral("xbun"), QStringLiteral("path"), QStringLiteral("name")},
                       {30, 50, 110, 70, 45, 50});
    for (int c : {RXbun, RPath, RName}) xgrid_->setColumnHidden(c, true);
    fl->addWidget(resultPanel_, 1);

    auto* infoBox = new QGroupBox(QStringLiteral("면적측정부 정보 수정"), first);
    auto* il = new QVBoxLayout(infoBox);
    infoPages_ = new QTabWidget(infoBox);
    // Passing false makes the kind list a plain choice list here; typed digits do not choose by
    // position.
    QWidget* info = MzBlocks::sheetInfoPage(&mdate_, &mdoho_, &mscale_, &mxkind_, false);
    infoPages_->addTab(info, QStringLiteral("도면정보"));
    remark_ = new QPlainTextEdit;
    limitCharacters(remark_, 100);
    infoPages_->addTab(remark_, QStringLiteral("비고"));
    il->addWidget(infoPages_);
    auto* change = new QPushButton(QStringLiteral("수정"), infoBox);
    il->addWidget(change);
    fl->addWidget(infoBox);
    pages_->addTab(first, QStringLiteral("조회/정보수정"));

    // ---- page "지번수정" ----
    auto* second = new QWidget;
    auto* pl = new QVBoxLayout(second);
    parcelPanel_ = new QGroupBox(QStringLiteral("등록된 지번"), second);
    auto* gl = new QVBoxLayout(parcelPanel_);
    auto* del = new QPushButton(QStringLiteral("삭제"), parcelPanel_);
    gl->addWidget(del, 0, Qt::AlignRight);
    zgrid_ = new Grid(parcelPanel_);
    zgrid_->setColumns({QString(), QStringLiteral("구읍면"), QStringLiteral("동리"), QStringLiteral("구분"), QStringLiteral("본번"),
                        QStringLiteral("부번"), QStringLiteral("지목"), QStringLiteral("xcode"), QStringLiteral("san"),
                        QStringLiteral("juso1"), QStringLiteral("juso2"), QStringLiteral("zimok")},
                       {30, 70, 70, 40, 45, 40, 60});
    // The hidden columns keep the parcel as stored, with no sub number left empty rather than "0",
    // so rowKey can rebuild the exact parcel the store must find.
    for (int c = KXcode; c <= KZimok; ++c) zgrid_->setColumnHidden(c, true);
    gl->addWidget(zgrid_);
    pl->addWidget(parcelPanel_, 1);
    auto* addBox = new QGroupBox(QStringLiteral("지번 추가"), second);
    auto* al = new QVBoxLayout(addBox);
    // A second address entry, on the parcel page, reads the parcel to add or correct. It is
    // independent of the search entry.
    reentry_ = new AddressEntry(opt, addBox);
    al->addWidget(reentry_);
    auto* bl = new QHBoxLayout;
    zimok2_ = new ChoiceOnlyCombo(addBox);
    auto* changeParcel = new QPushButton(QStringLiteral("수정"), addBox);
    auto* revillage = new QPushButton(QStringLiteral("일괄수정"), addBox);
    addParcel_ = new QPushButton(QStringLiteral("추가"), addBox);
    bl->addWidget(new QLabel(QStringLiteral("지목 :"), addBox));
    bl->addWidget(zimok2_, 1);
    bl->addWidget(changeParcel);
    bl->addWidget(revillage);
    bl->addWidget(addParcel_);
    al->addLayout(bl);
    pl->addWidget(addBox);
    pages_->addTab(second, QStringLiteral("지번수정"));

    auto* runBox = new QGroupBox(QStringLiteral("실행"), this);
    auto* xl = new QHBoxLayout(runBox);
    restore_ = new QPushButton(QStringLiteral("복구"), runBox);
    restore_->setToolTip(QStringLiteral("입력 폴더로 복구"));
    xl->addWidget(restore_);
    xl->addWidget(new QLabel(QStringLiteral("F1:본번증가  F2:부번증가  F3:부번삭제\nF5:마커시작  F6:지번추가\nF7:화면확대  F7:화면축소"), runBox), 1);
    left->addWidget(runBox);

    // ---- picture ----
    root->addLayout(MzBlocks::pictureSide(this, &view_, &zoom_, &output_), 1);

    // ---- wiring ----
    auto command = [this](QPushButton* b, std::function<void()> f) {
        connect(b, &QPushButton::clicked, this, [this, f] { guardedCommand(this, f); });
    };
    command(search_, [this] { suiButton18Click(); });
    command(change, [this] { suiButton15Click(); });
    command(restore_, [this] { suiButton26Click(); });
    command(addParcel_, [this] { suiButton4Click(); });
    command(changeParcel, [this] { suiButton5Click(); });
    command(revillage, [this] { suiButton6Click(); });
    command(del, [this] { suiButton10Click(); });
    // Grid clicks run through the same guardedCommand as the buttons, so the throws inside
    // xgridClick are handled the same way.
    connect(xgrid_, &QTableWidget::cellClicked, this, [this] { guardedCommand(this, [this] { xgridClick(); }); });
    connect(zgrid_, &QTableWidget::cellClicked, this, [this] { guardedCommand(this, [this] { zgridClick(); }); });
    // The search tabs are, in order, by parcel and by kind. Focus follows the tab chosen.
    connect(searchPages_, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 1) xkind_->setFocus();
        else entry_->districtBox()->setFocus();
    });
    connect(infoPages_, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 0) focusField(mdate_, true);
        else remark_->setFocus();
    });
    // Choosing a kind moves on to "검색", and choosing a zimok moves on to "추가", so each can be used
    // from the keyboard.
    static_cast<ChoiceOnlyCombo*>(xkind_)->setNext(search_);
    static_cast<ChoiceOnlyCombo*>(zimok2_)->setNext(addParcel_);
    // Any text past 100 characters, for example from a paste, is cut back to the first 100.
    connect(remark_, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = remark_->toPlainText();
        if (t.size() > 100) remark_->setPlainText(t.left(100));
    });
    years_->setSearchButton(search_);
    entry_->setAfterSubNumber(search_);
    reentry_->setAfterSubNumber(zimok2_);
    // Stepping lot numbers in the search entry runs the search again through guardedCommand, using
    // years_ for the year range.
    StepConfig step;
    step.table = StepTable::MzRowYear;
    step.trimmed = false;
    step.years = years_;
    step.search = [this] { guardedCommand(this, [this] { suiButton18Click(); }); };
    entry_->setStepping(step);

    using namespace MzBlocks;
    // The F-keys edit the parcel page's entry, reentry_, not the search entry. F8 adds a parcel,
    // and F6 and F7 are bound to empty actions.
    WindowKeys::bind(this, Qt::Key_F1, [this] { WindowKeys::stepLot(reentry_->mainNumber()); });
    WindowKeys::bind(this, Qt::Key_F2, [this] { lotDown(reentry_->mainNumber()); });
    WindowKeys::bind(this, Qt::Key_F3, [this] { reentry_->subNumber()->clear(); });
    WindowKeys::bind(this, Qt::Key_F5, [this] { WindowKeys::stepLot(reentry_->subNumber()); });
    WindowKeys::bind(this, Qt::Key_F6, [] {});
    WindowKeys::bind(this, Qt::Key_F7, [] {});
    WindowKeys::bind(this, Qt::Key_F8, [this] { suiButton4Click(); });
    WindowKeys::bind(this, Qt::Key_F9, [this] { lotDown(reentry_->subNumber()); });
    WindowKeys::bind(this, Qt::Key_F10, [this] { zoom_->stepZoom(+1); });
    WindowKeys::bind(this, Qt::Key_F11, [this] { zoom_->stepZoom(-1); });
    WindowHelp::install(this, QStringLiteral("3_15_h.htm"));
}

void Tmz_select::FormCreate() {
    ProfileFile ini = Ini();
    savedir_ = ini.readString(QStringLiteral("mz"), QStringLiteral("savedir"), QString());
    redir_ = ini.readString(QStringLiteral("mz"), QStringLiteral("redir"), QString());
    // The starting zoom item comes from the logged-in user's setting rather than a fixed item.
    zoom_->chooseItem(Login().idnscale);
    entry_->setNumbers(QString(), QString());
    ResetSearch();
    // Both address entries get their district lists in one call.
    AddressEntry::LoadDistrictList({entry_, reentry_});
    const QStringList kinds = DocWindow::names(QStringLiteral("select * from c_ckkind order by xcode"));
    // One query fills both the search kind list and the detail kind list, so their positions
    // match.
    xkind_->addItems(kinds);
    mxkind_->addItems(kinds);
    zimok2_->addItems(DocWindow::names(QStringLiteral("select * from c_zimok order by xcode")));
    years_->setYears(QStringLiteral("0"), QStringLiteral("0"));
}

// The setup runs on the first show only. reentry_ is set up before entry_, so focus ends on the
// search district.
void Tmz_select::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (shownOnce_) return;
    shownOnce_ = true;
    reentry_->xjuso1Select();
    pages_->setCurrentIndex(0);
    searchPages_->setCurrentIndex(0);
    entry_->xjuso1Select();
    entry_->districtBox()->setFocus();
    // A missing restore folder is only reported here; a withdrawal into it is refused.
    if (!store().restoreFolderExists()) Msg::info(this, MzStore::noRestoreMessage());
}

// Clearing the results also clears the detail, so any new search closes the shown sheet.
void Tmz_select::ResetSearch() {
    xgrid_->clearRows();
    listed_.clear();
    resultsListed_ = false;
    ResetDetail();
}

// open_ is emptied, so the sheet and parcel commands do nothing until a result is clicked again.
// The fields return to the current year, sheet number "0" and the first scale.
void Tmz_select::ResetDetail() {
    view_->setPanMode(1);
    if (!view_->isEmpty()) {
        view_->ClearLayers();
        view_->clearImage();
    }
    open_ = {};
    mdate_->setText(QString::number(C8_Lib::today().year()));
    mdoho_->setText(QStringLiteral("0"));
    mscale_->setCurrentIndex(0);
    remark_->clear();
    zgrid_->clearRows();
    parcelsListed_ = false;
    reentry_->setNumbers(QString(), QString());
}

// A sheet counts as shown only when a picture is loaded and open_ records a sheet.
bool Tmz_select::sheetShown() const { return !view_->isEmpty() && open_.isOpen(); }

// The search tab chooses the mode: tab 0 searches by parcel address, tab 1 by registered kind
// within a year range.
void Tmz_select::suiButton18Click() {
    const bool byParcel = searchPages_->currentIndex() == 0;
    // This quick check on the village and main number comes before the full address read.
    if (byParcel && (entry_->villageText().isEmpty() || entry_->mainText().isEmpty())) {
        Msg::info(this, QStringLiteral("주소를 입력하십시오!"));
        entry_->districtBox()->setFocus();
        return;
    }
    if (!byParcel && !years_->checked()) {
        Msg::info(this, QStringLiteral("대량의 정보 검색입니다. 연도 범위를 지정하십시오."));
        focusField(years_->fdate(), true);
        return;
    }
    // The range is read before anything is cleared, so an invalid range leaves the current results
    // and the shown sheet as they were.
    const RangeRead years = years_->ReadRange();
    if (!years.ok) return;
    std::optional<ParcelAddress> a;
    if (byParcel) {
        a = entry_->ReadParcelAddress(QStringLiteral("주소를 입력하십시오!"));
        if (!a) return;
    }
    // Results and detail are cleared only after every input has passed.
    ResetSearch();
    QList<MzSheet> found;
    if (byParcel) {
        MzSearch s = DocWindow::parcelSearch(*a);
        // The year range narrows a parcel search only when it is active.
        if (years.active) s.years = std::make_pair(int(years.first), int(years.last));
        found = store().searchBySerial(s);
    } else {
        found = store().searchByKind(MzStore::kindFilter(true, xkind_->currentText(), C8_Lib::GetCkKindCode(xkind_->currentText())),
                                     {int(years.first), int(years.last)});
    }
    listed_ = found;
    // Each row is selected as it is added, so the last one ends selected. No sheet opens until a
    // result is clicked.
    for (const MzSheet& f : found) {
        const int r = xgrid_->addRow({f.xdate, C8_Lib::GetCkKindName(f.xkind), C8_Lib::ScaleToText(f.xscale), f.doho,
                                      QString::number(f.parcels), QString::number(f.xbun), f.fpath, f.fname});
        // addRow returns a 1-based data row, while the QTableWidget item index is r - 1.
        xgrid_->item(r - 1, RYear)->setTextAlignment(Qt::AlignCenter);
        xgrid_->item(r - 1, RCount)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        xgrid_->selectDataRow(r);
    }
    xgrid_->setAllRowBackground(kResultRow);
    resultsListed_ = true;
    if (found.size() == 1) xgrid_->selectDataRow(1);
    resultPanel_->setTitle(QStringLiteral("검색된 면적측정부 (%1건)").arg(found.size()));
    zoom_->setFocus();
}

void Tmz_select::xgridClick() {
    const int row = xgrid_->selectedDataRow();
    // Clicks on a blank row, or before a search has filled the grid, are ignored.
    if (row == 0 || xgrid_->cell(RXbun, row).isEmpty() || !resultsListed_) return;
    ResetDetail();
    // WaitPicture::show switches the zoom list while the scan loads, so the user's item is saved
    // here and restored afterwards.
    const int item = zoom_->currentIndex();
    WaitPicture::show(view_, zoom_, 9);
    const qint64 xbun = xgrid_->cell(RXbun, row).toLongLong();
    // The sheet is read again by its xbun rather than taken from the list. One removed since the
    // search throws the store's gone message.
    const auto sheet = store().sheet(xbun);
    if (!sheet) throw VzError(MzStore::goneMessage());
    zoom_->chooseItem(item);
    zoom_->ScaleComboChange();
    ScanOpen::openProbed(this, view_, store().filePath(sheet->fpath, sheet->fname));
    open_ = MzStore::opened(*sheet);   // what the fields below show, as one read
    mdate_->setText(sheet->xdate);
    // The stored kind is shown even when the kind list has no row for it; "수정" then keeps it.
    openKind_ = sheet->xkind;
    // findText gives -1 for a kind that is not in the list, which leaves no selection. The
    // placeholder then shows the stored name, and suiButton15Click falls back to openKind_.
    mxkind_->setCurrentIndex(mxkind_->findText(C8_Lib::GetCkKindName(sheet->xkind)));
    mxkind_->setPlaceholderText(C8_Lib::GetCkKindName(sheet->xkind));
    // A stored scale outside the list falls back to the first scale. For example, with 5 scales, 7
    // shows item 0.
    mscale_->setCurrentIndex(sheet->xscale >= 0 && sheet->xscale < mscale_->count() ? sheet->xscale : 0);
    mdoho_->setText(sheet->doho);
    remark_->setPlainText(sheet->remark);
    LoadBundleParcels();
    ShowParcelCount();
    zoom_->setFocus();
}

// The parcels are reloaded from the store for open_, and the shown cells are followed by the
// hidden stored values.
void Tmz_select::LoadBundleParcels() {
    zgrid_->clearRows();
    reentry_->setNumbers(QString(), QString());
    parcelsListed_ = false;
    const QList<MzParcel> parcels = store().parcels(open_.xbun);
    for (const MzParcel& p : parcels) {
        QStringList cells = MzBlocks::parcelCells(p);
        cells << p.xcode << QString::number(p.san) << QString::number(p.juso1)
              << (p.juso2 ? QString::number(*p.juso2) : QString()) << p.zimok;
        zgrid_->addRow(cells);
    }
    zgrid_->setAllRowBackground(kDetailRow);
    // Row 1 is kept unless the search was by parcel, in which case the row matching the typed
    // address is chosen. An empty typed sub number is compared as "0".
    int searched = 1;
    if (searchPages_->currentIndex() == 0) {
        const QString sub = entry_->subText().trimmed().isEmpty() ? QStringLiteral("0") : entry_->subText();
        searched = MzBlocks::searchedRow(parcels, entry_->san(), C8_Lib::GetZipCode(entry_->districtText(), entry_->villageText()),
                                         entry_->mainText(), sub);
    }
    parcelsListed_ = true;
    if (zgrid_->dataRowCount() > 0) {
        // The last row is selected first and the searched row last, so the searched row is the
        // final selection.
        zgrid_->selectDataRow(zgrid_->dataRowCount());
        zgrid_->selectDataRow(searched);
    }
}

void Tmz_select::ShowParcelCount() {
    parcelPanel_->setTitle(QStringLiteral("등록된 지번 (%1건)").arg(zgrid_->dataRowCount()));
}

// The parcel is rebuilt from the hidden columns. An empty sub cell means no sub number, which is
// different from 0, and a non-numeric cell reads as 0.
MzParcel Tmz_select::rowKey(int row) const {
    MzParcel p;
    p.xcode = zgrid_->cell(KXcode, row);
    p.san = zgrid_->cell(KSan, row).toInt();
    p.juso1 = zgrid_->cell(KMain, row).toInt();
    if (zgrid_->cell(KSub, row).isEmpty()) p.juso2.reset();
    else p.juso2 = zgrid_->cell(KSub, row).toInt();
    p.zimok = zgrid_->cell(KZimok, row);
    return p;
}

// The clicked parcel is copied into reentry_ for correcting. The district is set and its villages
// loaded with xjuso1Select before the village is chosen.
void Tmz_select::zgridClick() {
    const int row = zgrid_->selectedDataRow();
    if (row == 0 || zgrid_->cell(ZDistrict, row).isEmpty() || !parcelsListed_) return;
    reentry_->districtBox()->setCurrentText(zgrid_->cell(ZDistrict, row));
    reentry_->xjuso1Select();
    reentry_->setVillageText(zgrid_->cell(ZVillage, row));
    reentry_->setSan(zgrid_->cell(ZKind, row) != QStringLiteral("토지") ? 1 : 0);
    reentry_->setNumbers(zgrid_->cell(ZMain, row), zgrid_->cell(ZSub, row));
    zimok2_->setCurrentText(zgrid_->cell(ZZimok, row));
}

// The shown scan is read first, then the command needs an open sheet and manage rights. A missing
// right throws instead of asking.
void Tmz_select::suiButton15Click() {
    view_->waitForLoad();   // the shown scan is read before any file moves
    if (view_->isEmpty() || !open_.isOpen()) return;
    if (!Login().canManage()) throw VzError(MzStore::rightsMessage());
    if (C8_Lib::BadYear4(mdate_->text())) {
        Msg::info(this, QStringLiteral("수정할 연도의 형식이 잘못 입력되었습니다! 확인하십시오."));
        infoPages_->setCurrentIndex(0);
        focusField(mdate_, true);
        return;
    }
    if (!Msg::ask(this, QStringLiteral("면적측정부 정보를 수정합니다. 수정하겠습니까?"))) return;
    MzSheetChange c;
    c.year = mdate_->text();
    // With no kind selected (index -1), the kind the sheet was opened with is kept.
    c.xkind = mxkind_->currentIndex() < 0 ? openKind_ : C8_Lib::GetCkKindCode(mxkind_->currentText());
    c.xscale = mscale_->currentIndex();
    c.doho = mdoho_->text().isEmpty() ? QStringLiteral("0") : mdoho_->text();
    c.remark = remark_->toPlainText();
    const MzChangeResult r = store().changeSheet(open_, c);
    // open_ takes the store's result, since the change can alter the opened sheet's record.
    open_ = r.opened;
    Msg::info(this, QStringLiteral("수정이 완료되었습니다."));
    if (!r.leftoverMessage.isEmpty()) Msg::info(this, r.leftoverMessage);
    // Running the search again refreshes the list and, through ResetSearch, closes the shown
    // sheet.
    suiButton18Click();
}

void Tmz_select::suiButton26Click() {
    const int row = xgrid_->selectedDataRow();
    // The restore acts on the selected result row, which need not be the sheet currently shown.
    if (xgrid_->dataRowCount() == 0 || row == 0 || xgrid_->cell(RXbun, row).isEmpty()) return;
    if (!Login().canManage()) throw VzError(MzStore::rightsMessage());
    if (!Msg::ask(this, QStringLiteral("선택한 면적측정부 한 묶음을 복구하겠습니까?"))) return;
    // The sheet as the list shows it.
    MzOpenSheet target;
    // The target is taken from listed_, the sheets exactly as the search returned them, matched by
    // xbun.
    for (const MzSheet& s : listed_)
        if (s.xbun == xgrid_->cell(RXbun, row).toLongLong()) target = MzStore::opened(s);
    // The picture is cleared before the store withdraws the sheet's files.
    view_->clearImage();
    QString leftover;
    store().withdrawSheet(target, &leftover);
    Msg::info(this, QStringLiteral("한 묶음의 복구가 완료되었습니다."));
    if (!leftover.isEmpty()) Msg::info(this, leftover);
    pages_->setCurrentIndex(0);
    // Back on the first page, the search runs again so the withdrawn sheet leaves the list.
    suiButton18Click();
}

// The parcel comes from reentry_ and zimok2_. juso2 stays empty when no sub number was typed.
std::optional<MzParcel> Tmz_select::readReParcel(const QString& emptyMessage) {
    ReadOptions read;
    read.numbersFirst = true;
    const auto a = reentry_->ReadParcelAddress(emptyMessage, read);
    if (!a) return std::nullopt;
    MzParcel p;
    p.xcode = a->xcode;
    p.san = a->san;
    p.juso1 = a->juso1;
    p.juso2 = a->juso2;
    p.zimok = C8_Lib::GetZimokCode(zimok2_->currentText());
    return p;
}

void Tmz_select::suiButton4Click() {
    view_->waitForLoad();   // the shown scan is read before any file moves
    // Rights are checked before the address is read. The missing-sheet check comes after it, so
    // address messages show first.
    if (!Login().canManage()) throw VzError(MzStore::rightsMessage());
    const auto p = readReParcel(QStringLiteral("주소를 입력하십시오!"));
    if (!p) return;
    if (!open_.isOpen()) throw VzError(QStringLiteral("지번을 추가할 면적측정부를 먼저 선택하십시오!"));
    // The duplicate check asks the store about the open sheet's parcels, not the grid.
    if (store().parcelExists(open_.xbun, *p)) {
        Msg::info(this, MzStore::duplicateMessage());
        reentry_->mainNumber()->setFocus();
        return;
    }
    if (!Msg::ask(this, QStringLiteral("선택한 지번을 추가하겠습니까?"))) return;
    store().addParcel(open_, *p);
    Msg::info(this, QStringLiteral("추가되었습니다."));
    LoadBundleParcels();
    ShowParcelCount();
    reentry_->districtBox()->setFocus();
}

// Corrects the selected row, identified by its hidden stored values, to the values in reentry_. If
// the new values equal an existing parcel, including the row itself, the correction is refused as
// a duplicate.
void Tmz_select::suiButton5Click() {
    const int row = zgrid_->selectedDataRow();
    if (!sheetShown() || zgrid_->dataRowCount() == 0 || row == 0) return;
    if (!Login().canManage()) throw VzError(MzStore::rightsMessage());
    const auto p = readReParcel(QStringLiteral("주소를 선택하십시오!"));
    if (!p) return;
    if (store().parcelExists(open_.xbun, *p)) {
        Msg::info(this, MzStore::duplicateMessage());
        return;
    }
    if (!Msg::ask(this, QStringLiteral("선택한 지번을 수정하겠습니까?"))) return;
    store().correctParcel(open_, rowKey(row), *p);
    Msg::info(this, QStringLiteral("수정되었습니다."));
    LoadBundleParcels();
    reentry_->districtBox()->setFocus();
}

// Moves every parcel of the open sheet to the village chosen in reentry_; only the district and
// village are needed.
void Tmz_select::suiButton6Click() {
    if (!sheetShown() || zgrid_->dataRowCount() == 0) return;
    if (!Login().canManage()) throw VzError(MzStore::rightsMessage());
    if (reentry_->villageText().isEmpty()) {
        Msg::info(this, QStringLiteral("지역을 선택하십시오!"));
        reentry_->districtBox()->setFocus();
        return;
    }
    if (!Msg::ask(this, QStringLiteral("입력한 지역으로 일괄 수정하겠습니까?"))) return;
    store().moveParcelsToVillage(open_, C8_Lib::GetZipCode(reentry_->districtText(), reentry_->villageText()));
    Msg::info(this, QStringLiteral("일괄 수정되었습니다."));
    LoadBundleParcels();
    reentry_->districtBox()->setFocus();
}

// A row with an empty zimok cell counts as unselected.
void Tmz_select::suiButton10Click() {
    const int row = zgrid_->selectedDataRow();
    if (row == 0 || zgrid_->cell(ZZimok, row).isEmpty() || zgrid_->dataRowCount() == 0) return;
    if (!Login().canManage()) throw VzError(MzStore::rightsMessage());
    // The last parcel of a sheet cannot be deleted. Focus moves to "복구", which withdraws the whole
    // sheet instead.
    if (zgrid_->dataRowCount() == 1) {
        Msg::info(this, MzStore::lastParcelMessage());
        restore_->setFocus();
        return;
    }
    if (!Msg::ask(this, QStringLiteral("선택한 지번을 삭제하겠습니까?"))) return;
    store().deleteParcel(open_, rowKey(row));
    Msg::info(this, QStringLiteral("삭제 되었습니다."));
    LoadBundleParcels();
    ShowParcelCount();
    reentry_->districtBox()->setFocus();
}

// Qt::Window makes the widget a top-level window while parent owns it. It opens maximized and
// deletes itself on close.
QWidget* createMzSelectWindow(QWidget* parent) {
    auto* w = new Tmz_select(parent);
    w->setWindowFlag(Qt::Window, true);
    w->setWindowState(Qt::WindowMaximized);
    return w;
}
