/*
 * Window that looks up the colour card pages of one parcel, lists them in a grid and lets a
 * manager correct or withdraw the selected page. The constructor builds the widgets, then opens
 * the store from the [card2] savedir and redir values; the first show reports a missing restore
 * folder and enables the two manager buttons by rights. A search stores its rows in shown_ in grid
 * order, and the hidden key column holds each row's xbun, so shownRow hands ChangeClick and
 * DeleteClick the page exactly as it was read. Each successful change or withdrawal runs the
 * search again.
 */
#include "cards/card_select2u.h"

#include "address/address_entry.h"
#include "address/window_keys.h"
#include "cards/card_category.h"
#include "cards/card_ui.h"
#include "viewer/viewer_tools.h"
#include "platform/document_store.h"
#include "platform/message_box.h"
#include "platform/vz_error.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "shell/window_help.h"
#include "viewer/image_panel.h"
#include "viewer/scale_combo.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {
// Background given to every result row once a search has filled the grid.
const QColor kResultRow(255, 255, 223);
}

Tcard_select2::Tcard_select2(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("컬러토지대장 수정"));
    buildUi();
    FormCreate();
}

Tcard_select2::~Tcard_select2() = default;

void Tcard_select2::buildUi() {
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left, 0);

    auto* searchBox = new QGroupBox(QStringLiteral("지번 검색"), this);
    auto* sl = new QVBoxLayout(searchBox);
    // San::CheckBox puts the forest box inside the search entry; san_ is that box and runSearch
    // reads it as the land/forest filter.
    searchEntry_ = CardUi::newLotEntry(AddressEntryOptions::San::CheckBox, 80, QStringLiteral("최대 한글 40자리"), searchBox);
    san_ = searchEntry_->sanBox();
    sl->addWidget(searchEntry_);
    searchButton_ = new QPushButton(QStringLiteral("검색"), searchBox);
    sl->addWidget(searchButton_);
    left->addWidget(searchBox);

    resultPanel_ = new QGroupBox(QStringLiteral("검색된 서류"), this);
    auto* rl = new QVBoxLayout(resultPanel_);
    ygrid_ = new Grid(resultPanel_);
    ygrid_->setColumns({QString(), QStringLiteral("구분1"), QStringLiteral("구분2"), QStringLiteral("구분3"), QStringLiteral("면"),
                        QStringLiteral("집합건물명"), QStringLiteral("path"), QStringLiteral("xbun")},
                       {30, 60, 39, 106, 35, 197});
    // The path and key columns stay hidden; ygridClick reads the stored relative path and shownRow
    // reads the xbun from them.
    ygrid_->setColumnHidden(CPath, true);
    ygrid_->setColumnHidden(CKey, true);
    rl->addWidget(ygrid_);
    left->addWidget(resultPanel_, 1);

    // The edit group that ChangeClick reads; runSearch seeds its lot numbers and ygridClick sets
    // its building and side.
    page_ = CardUi::newPageFields(this, QStringLiteral("선택한 서류 수정"), QStringLiteral("최대 한글 20자리"), 0);
    left->addWidget(page_.box);

    auto* runBox = new QGroupBox(QStringLiteral("실행"), this);
    auto* xl = new QHBoxLayout(runBox);
    delete_ = new QPushButton(QStringLiteral("삭제"), runBox);
    delete_->setToolTip(QStringLiteral("입력 폴더로 삭제"));
    change_ = new QPushButton(QStringLiteral("수정"), runBox);
    xl->addWidget(delete_);
    xl->addWidget(change_);
    left->addWidget(runBox);

    const CardUi::EditViewer viewer = CardUi::newEditViewer(this);
    view_ = viewer.view;
    zoom_ = viewer.zoom;
    viewerTools_ = viewer.tools;
    root->addWidget(viewer.frame, 1);

    // cmd wraps a handler so that every button and grid click runs it inside guardedCommand with
    // this window.
    auto cmd = [this](std::function<void()> f) { return [this, f] { guardedCommand(this, f); }; };
    connect(searchButton_, &QPushButton::clicked, this, cmd([this] { suiButton1Click(); }));
    connect(ygrid_, &QTableWidget::cellClicked, this, cmd([this] { ygridClick(); }));
    connect(change_, &QPushButton::clicked, this, cmd([this] { ChangeClick(); }));
    connect(delete_, &QPushButton::clicked, this, cmd([this] { DeleteClick(); }));
    // The search group: Enter in the sub number and in the building filter both land on "검색".
    searchEntry_->setAfterSubNumber(searchButton_);
    searchEntry_->setAfterBuilding(searchButton_);
    // Enter order through the edit group: address, category levels 1 to 3, main number, sub
    // number, building, then the front-side radio.
    page_.entry->setNextField(page_.categories->level1());
    page_.categories->setAfterLevel3(page_.entry->mainNumber());
    page_.entry->setAfterSubNumber(page_.entry->buildingEdit());
    page_.entry->setAfterBuilding(page_.front);
    // Stepping through parcels of the colour card table, forest filter included, runs the same
    // guarded search as the button.
    StepConfig step;
    step.table = StepTable::CardColor;
    step.forestFilter = true;
    step.search = [this] { guardedCommand(this, [this] { suiButton1Click(); }); };
    searchEntry_->setStepping(step);

    auto key = [this](int k, std::function<void()> f) { WindowKeys::bind(this, k, std::move(f)); };
    // F10 and F11 step the zoom combo one entry in opposite directions.
    key(Qt::Key_F10, [this] { zoom_->stepZoom(+1); });
    key(Qt::Key_F11, [this] { zoom_->stepZoom(-1); });
    WindowHelp::install(this, QStringLiteral("help.htm"));
}

void Tcard_select2::FormCreate() {
    ProfileFile ini = Ini();
    // Missing keys read as empty; if the store cannot be built, store_ stays null, runSearch then
    // throws its own setup message and DeleteClick refuses.
    savedir_ = ini.readString(QStringLiteral("card2"), QStringLiteral("savedir"), QString());
    redir_ = ini.readString(QStringLiteral("card2"), QStringLiteral("redir"), QString());
    try {
        store_ = std::make_unique<CardStore>(CardCollection::Color, savedir_, redir_);
    } catch (const VzError&) {
        store_.reset();
    }
    // Reset runs before the district lists load, so the window starts with an empty grid and the
    // front side checked.
    Reset();
    AddressEntry::LoadDistrictList({searchEntry_, page_.entry});
    page_.categories->load();
}

void Tcard_select2::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The folder message, rights and initial selections happen on the first show only.
    if (shownOnce_) return;
    shownOnce_ = true;
    // Withdrawal stays refused while the restore folder is missing; no other folder stands in.
    if (!store_ || !store_->redirExists())
        Msg::info(this, DocumentStore::noRestoreFolderMessage());
    // Disabling is not the only guard: ChangeClick and DeleteClick check canManage again
    // themselves.
    for (QPushButton* b : managerButtons()) b->setEnabled(Login().canManage());
    // The initial district selections and the category cascade run guarded like any command; focus
    // then goes to the search district box.
    guardedCommand(this, [this] {
        searchEntry_->xjuso1Select();
        page_.entry->xjuso1Select();
        page_.categories->level1Changed();
        searchEntry_->districtBox()->setFocus();
    });
}

void Tcard_select2::Reset() {
    // searched_ false makes ygridClick ignore clicks until a search has filled the grid again.
    view_->setPanMode(1);
    searched_ = false;
    if (!view_->isEmpty()) {
        view_->ClearLayers();
        view_->clearImage();
    }
    ygrid_->clearRows();
    shown_.clear();
    page_.entry->setNumbers(QString(), QString());
    page_.entry->buildingEdit()->clear();
    page_.front->setChecked(true);
}

void Tcard_select2::suiButton1Click() { runSearch(false); }

void Tcard_select2::runSearch(bool) {
    ReadOptions ro;
    ro.refuseZeroMain = true;
    // A zero main number is refused; when no address comes back nothing is cleared, so the
    // previous results stay on screen.
    const std::optional<ParcelAddress> a = searchEntry_->ReadParcelAddress(QStringLiteral("주소를 선택하십시오!"), ro);
    if (!a) return;
    Reset();
    // The store check comes after Reset, so a missing store still leaves an empty grid behind.
    if (!store_) throw VzError(QStringLiteral("컬러토지대장 저장 폴더가 설정되지 않았습니다! 환경설정을 확인하십시오."));
    // The building column is shown only when the search filters by a building name.
    ygrid_->setColumnHidden(CBuilding, a->building.isEmpty());
    // The edit fields start with the searched lot numbers, ready for a correction.
    page_.entry->setNumbers(QString::number(a->juso1), QString::number(a->juso2));
    CardSearch s;
    s.xcode = a->xcode;
    s.juso1 = a->juso1;
    s.juso2 = a->juso2;
    s.building = a->building;
    // The checkbox always sets the filter: unchecked limits the search to land codes, excluding
    // gubun 6–9 and 15–18.
    s.forest = san_->isChecked();
    s.order = CardSearch::Order::BuildingOrGubun;
    const QList<CardRow> found = store_->search(s);
    // shown_ keeps the rows in grid order; shownRow finds a row by the xbun in the key column, not
    // by position.
    shown_ = found;
    for (const CardRow& r : found) {
        const int row = ygrid_->addRow({r.name1, r.name2, r.name3, r.sideText(), r.juso3, r.relativePath(), QString::number(r.xbun)});
        // Selecting each added row leaves the last result selected.
        ygrid_->selectDataRow(row);
    }
    ygrid_->setAllRowBackground(kResultRow);
    searched_ = true;
    // A single result is opened straight away, as if clicked.
    if (found.size() == 1) ygridClick();
    resultPanel_->setTitle(QStringLiteral("검색된 토지대장 (%1건)").arg(found.size()));
    zoom_->setFocus();
}

void Tcard_select2::ygridClick() {
    const int row = ygrid_->selectedDataRow();
    // Rows are 1-based; an empty 구분1 cell marks the grid's blank row, which has no page.
    if (!searched_ || row < 1 || ygrid_->cell(C1, row).isEmpty()) return;
    view_->ClearLayers();
    // Every opened page starts at the user's card scale.
    zoom_->chooseItem(Login().cardscale);
    zoom_->ScaleComboChange();
    ScanOpen::open(this, view_, store_->filePath(ygrid_->cell(CPath, row)));
    page_.entry->buildingEdit()->setText(ygrid_->cell(CBuilding, row));
    (ygrid_->cell(CSide, row) == QStringLiteral("앞면") ? page_.front : page_.back)->setChecked(true);
}

// A row whose key is not among the search results raises the same "changed elsewhere" message the
// store uses.
const CardRow& Tcard_select2::shownRow(int row) const {
    const qint64 key = ygrid_->cell(CKey, row).toLongLong();
    for (const CardRow& r : shown_)
        if (r.xbun == key) return r;
    throw VzError(CardStore::goneMessage());
}

void Tcard_select2::ChangeClick() {
    view_->waitForLoad();   // the shown scan is read before any file moves
    const int row = ygrid_->selectedDataRow();
    if (row < 1) return;   // the empty last row has no page
    // Rights are checked again, since the handler can run without its button.
    if (!Login().canManage()) throw VzError(CardStore::rightsMessage());
    // refuse shows the message, focuses the field, selects a line edit's text when asked, and ends
    // ChangeClick without writing.
    auto refuse = [this](const QString& msg, QWidget* field, bool select = false) {
        Msg::info(this, msg);
        field->setFocus();
        if (auto* e = qobject_cast<QLineEdit*>(field); e && select) e->selectAll();
    };
    const QString n3 = page_.categories->name3();
    const QString building = page_.entry->buildingText();
    if (page_.entry->villageText().isEmpty() || n3.isEmpty() || page_.entry->mainText().isEmpty())
        return refuse(QStringLiteral("수정할 항목을 입력하십시오!"), page_.entry->districtBox());
    // A building name belongs only to 집합건물 and the two co-owner list categories, and 집합건물 requires
    // one.
    if (n3 != QStringLiteral("집합건물") && n3 != QStringLiteral("공유지연명부") && n3 != QStringLiteral("임야공유지연명부") && !building.isEmpty())
        return refuse(QStringLiteral("집합건물 수정이 아닙니다! 확인하십시오."), page_.entry->buildingEdit());
    if (n3 == QStringLiteral("집합건물") && building.isEmpty())
        return refuse(QStringLiteral("집합건물 수정입니다! 건물명을 입력하십시오."), page_.entry->buildingEdit());
    if (C8_Lib::NotNumber(page_.entry->mainText()))
        return refuse(QStringLiteral("본번이 숫자가 아닙니다! 확인하십시오."), page_.entry->mainNumber(), true);
    if (C8_Lib::NotNumber(page_.entry->subText()))
        return refuse(QStringLiteral("부번이 숫자가 아닙니다! 확인하십시오."), page_.entry->subNumber(), true);
    // An empty sub number is written back as "0" so the form shows the value that toInt stores.
    if (page_.entry->subText().trimmed().isEmpty()) page_.entry->subNumber()->setText(QStringLiteral("0"));
    if (!Msg::ask(this, QStringLiteral("선택한 서류를 수정하겠습니까?"))) return;
    CardPage v;
    // The parcel code comes from the district and village names of the edit group.
    v.xcode = C8_Lib::GetZipCode(page_.entry->districtText(), page_.entry->villageText());
    v.gubun = page_.categories->code();
    v.juso1 = page_.entry->mainText().toInt();
    v.juso2 = page_.entry->subText().toInt();
    v.juso3 = building;
    // frck is 0 for the front and 1 for the back.
    v.frck = page_.front->isChecked() ? 0 : 1;
    QString note;
    // The store works from the row as shown; note receives any leftover-file message, shown before
    // the completion message.
    store_->changePage(shownRow(row), v, &note);
    if (!note.isEmpty()) Msg::info(this, note);
    Msg::info(this, QStringLiteral("수정이 완료되었습니다."));
    // The search repeats with the search group's address, so a page moved to another parcel drops
    // out of the list.
    runSearch(true);
}

void Tcard_select2::DeleteClick() {
    view_->waitForLoad();   // the shown scan is read before any file moves
    const int row = ygrid_->selectedDataRow();
    if (row < 1) return;
    if (!Login().canManage()) throw VzError(CardStore::rightsMessage());
    // A missing restore folder is reported before asking, so nothing is moved.
    if (!store_ || !store_->redirExists()) {
        Msg::info(this, QStringLiteral("삭제할 디렉토리가 존재하지 않습니다! 환경설정을 확인하십시오."));
        return;
    }
    if (!Msg::ask(this, QStringLiteral("선택한 서류를 삭제하겠습니까?"))) return;
    QString note;
    const QString aside = store_->withdrawPage(shownRow(row), &note);
    if (!note.isEmpty()) Msg::info(this, note);
    // When the store returns no path, the configured restore folder is named instead.
    Msg::info(this, (aside.isEmpty() ? redir_ : aside) + QStringLiteral(" 로 삭제가 완료되었습니다."));
    runSearch(true);
}
