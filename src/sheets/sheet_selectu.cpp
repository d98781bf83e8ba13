/*
 * Searches the sheets of one kind, shows a chosen sheet and lets a manager change its row or
 * withdraw it. searchClick reads the range, asks the store and keeps the found rows in listedRows_
 * beside the grid. xgridClick finds the clicked row's sheet by its xbun, loads its scan, keeps the
 * store's opened state in open_ and fills the edit fields, remembering the village as it was
 * shown. modifyClick and withdrawClick work from that state, hand the change to the store and then
 * search again so the list shows the result. Managers alone see the modify and withdraw buttons,
 * and both commands check the right again before acting.
 */
#include "sheets/sheet_selectu.h"

#include "address/address_entry.h"
#include "address/number_fields.h"
#include "address/window_keys.h"
#include "platform/message_box.h"
#include "platform/vz_error.h"
#include "sheets/sheet_ui.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "shell/window_help.h"
#include "viewer/image_panel.h"
#include "viewer/page_output.h"
#include "viewer/scale_combo.h"
#include "viewer/viewer_tools.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

using namespace SheetUi;

// buildUi must run before FormCreate, because FormCreate clears and fills controls that buildUi
// creates.
Tsheet_select::Tsheet_select(SheetKind kind, QWidget* parent) : SheetWindow(kind, true, parent) {
    setWindowTitle(info().document + QStringLiteral(" 수정"));
    buildUi();
    FormCreate();
}

Tsheet_select::~Tsheet_select() = default;

void Tsheet_select::buildUi() {
    const SheetKindInfo& k = info();
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left, 0);

    auto* searchBox = new QGroupBox(QStringLiteral("검색"), this);
    auto* sl = new QVBoxLayout(searchBox);
    // The search entry's options are copied for the edit entry below, with only the san choice
    // removed.
    AddressEntryOptions opt = lotEntryOptions(k.districtByCode, k.editSearchBySan);
    entry_ = new AddressEntry(opt, searchBox);
    sl->addWidget(entry_);
    sl->addLayout(newRangeRow(searchBox, &range_, &search_));
    left->addWidget(searchBox);

    resultPanel_ = newResultPanel(k.document, this, &xgrid_, &bar_);
    left->addWidget(resultPanel_, 1);

    auto* editBox = new QGroupBox(k.document + QStringLiteral(" 정보 수정"), this);
    auto* el = new QFormLayout(editBox);
    // The edit san radio exists only for kinds that change san; otherwise resanck_ stays null and
    // modifyClick leaves c.san untouched.
    if (k.editChangesSan) {
        resanck_ = new SanRadio(editBox);
        resanck_->setObjectName(QStringLiteral("resanck"));
        el->addRow(QStringLiteral("구분 :"), resanck_);
    }
    AddressEntryOptions ropt = opt;
    ropt.san = AddressEntryOptions::San::None;
    reentry_ = new AddressEntry(ropt, editBox);
    el->addRow(reentry_);
    addSheetFields(el, editBox, 70, &mdoho_, &mscale_, &remark_);
    modify_ = new QPushButton(QStringLiteral("수정"), editBox);
    el->addRow(modify_);
    left->addWidget(editBox);

    auto* runBox = new QGroupBox(QStringLiteral("실행"), this);
    auto* rb = new QHBoxLayout(runBox);
    // The withdraw caption comes from the kind and is reused in the question and the completion
    // message.
    withdraw_ = new QPushButton(k.withdrawCaption, runBox);
    withdraw_->setToolTip(QStringLiteral("입력 폴더로 복구"));
    rb->addWidget(withdraw_);
    auto* legend = new QLabel(QStringLiteral("F5 : 돋보기   F6 : 취소   F7 : 화면확대   F8 : 화면축소"), runBox);
    legend->setStyleSheet(QStringLiteral("color: grey"));
    rb->addWidget(legend, 1);
    left->addWidget(runBox);

    QHBoxLayout* top = nullptr;
    QVBoxLayout* vl = nullptr;
    // newViewerFrame returns the frame's top row and its vertical layout; the tool bar is inserted
    // at index 1 of that layout.
    QGroupBox* right = newViewerFrame(&top, &vl);
    top->addStretch(1);
    root->addWidget(right, 1);

    // the viewer's tools: lens on and cancel, smoothing, rotations and the capture print; the
    // lens settings stand in their own visible panel under the tools
    ViewerToolSpec spec;
    spec.buttons = {{ViewerTool::Magnifier, QStringLiteral("돋보기"), QStringLiteral("돋보기 활성화")},
                    {ViewerTool::Cancel, QStringLiteral("취소"), QStringLiteral("활성화 된 기능 취소")},
                    {ViewerTool::Smoothing, QStringLiteral(" 화면보정")},
                    {ViewerTool::Rotate90, QStringLiteral("90˚"), QStringLiteral("90도 회전")},
                    {ViewerTool::Rotate180, QStringLiteral("180˚"), QStringLiteral("180도 회전")},
                    {ViewerTool::Custom, QStringLiteral("출력"), QStringLiteral("화면 캡쳐 출력"),
                     [this] { PageOutput(view_, this).CapturePrint(false); }}};
    spec.columns = 3;
    // "다시 열기" reruns xgridClick for the selected row, putting the stored values back into the edit
    // fields.
    spec.menu = {{ViewerTool::Custom, QStringLiteral("다시 열기"), QString(), [this] { reopen(); }},
                 {ViewerTool::Magnifier, QStringLiteral("돋보기")},
                 {ViewerTool::Cancel, QStringLiteral("돋보기 취소")}};
    spec.keys = ViewerToolSpec::viewKeys();
    spec.lens = ViewerToolSpec::LensShown;
    spec.lensTitle = QStringLiteral("돋보기");
    viewerTools_ = new ViewerToolSet(this, view_, zoom_, spec);
    vl->insertWidget(1, viewerTools_->toolBar());
    // The lens panel goes into the left column just above the run box.
    left->insertWidget(left->indexOf(runBox), viewerTools_->lensPanel());
    menu_ = viewerTools_->menu();

    connect(search_, &QPushButton::clicked, this, [this] { guardedCommand(this, [this] { searchClick(); }); });
    // A click on a cell opens that row's sheet, and any error is handled by guardedCommand like
    // the buttons.
    connect(xgrid_, &QTableWidget::cellClicked, this, [this] { guardedCommand(this, [this] { xgridClick(); }); });
    connect(modify_, &QPushButton::clicked, this, [this] { guardedCommand(this, [this] { modifyClick(); }); });
    connect(withdraw_, &QPushButton::clicked, this, [this] { guardedCommand(this, [this] { withdrawClick(); }); });
    // Enter moves from the search entry to the range's first field, and the range presses search_
    // itself.
    entry_->setNextField(range_->firstField(), true);
    range_->setSearchButton(search_);
    reentry_->setNextField(mdoho_, true);
    mdoho_->setNext(mscale_);
    // A san choice made on the search entry is copied into the edit radio, but only when both
    // exist.
    if (resanck_ && entry_->sanRadio())
        connect(entry_->sanRadio(), &SanRadio::chosen, resanck_, &SanRadio::setIndex);

    WindowHelp::install(this, QStringLiteral("3_16_h.htm"));
}

void Tsheet_select::FormCreate() {
    zoom_->chooseItem(9);
    ClearSheetSearch();
    // Both entries get their district lists in one call.
    AddressEntry::LoadDistrictList({entry_, reentry_});
}

void Tsheet_select::firstShown() {
    // A missing restore folder only brings a message; the window stays open and usable.
    if (!store_->restoreFolderExists()) Msg::info(this, SheetStore::noRestoreMessage());
    modify_->setVisible(Login().canManage());
    withdraw_->setVisible(Login().canManage());
    entry_->xjuso1Select();
    reentry_->xjuso1Select();
    entry_->districtBox()->setFocus();
}

// Also resets open_, so modify does nothing until a row is opened again.
void Tsheet_select::ClearSheetSearch() {
    clearPicture(view_);
    bar_->setValue(0);
    xgrid_->clearRows();
    listedRows_.clear();
    open_ = {};
    ClearSheetEdit();
}

void Tsheet_select::ClearSheetEdit() {
    mdoho_->setText(QStringLiteral("0"));
    remark_->clear();
}

void Tsheet_select::searchClick() {
    // The search stops without touching the list when the range cannot be read.
    const RangeRead r = range_->ReadRange();
    if (!r.ok) return;
    WaitCursor wait;
    SheetSearch s = lotSearch(entry_, info().editSearchBySan, r);
    s.ordered = info().editOrdered;
    // The store is asked before anything is cleared, so if search throws the old list and picture
    // stay.
    const QList<MapSheet> found = store_->search(s);
    ClearSheetSearch();
    // Kept beside the grid so that listedRow can map a grid row back to its full MapSheet.
    listedRows_ = found;
    // listResults fills the grid, bar and panel and sets listed_, which xgridClick requires before
    // it opens a row.
    listResults(xgrid_, bar_, resultPanel_, info().document, found, &listed_);
    zoom_->setFocus();
}

const MapSheet* Tsheet_select::listedRow(int row) const {
    // The grid row's xbun is matched against the kept rows; a key of 0 or below matches nothing,
    // so a blank row gives nullptr.
    const qint64 key = listedSheet(xgrid_, row).xbun;
    for (const MapSheet& m : listedRows_)
        if (key > 0 && m.xbun == key) return &m;
    return nullptr;
}

void Tsheet_select::xgridClick() {
    const int row = xgrid_->selectedDataRow();
    const MapSheet* m = listedRow(row);
    if (!m || !listed_) return;
    // The scan path is built by the store from the row's folder and file name and loaded at the
    // current zoom.
    loadWithPlaceholder(view_, zoom_, store_->filePath(m->fpath, m->fname), zoom_->currentIndex());
    // What the fields below show, as the search read it: a change is checked against it.
    open_ = store_->opened(*m);
    ClearSheetEdit();
    // The edit village is the sheet's own, read with its row: the search panel may show another
    // village by now.
    openXcode_ = m->xcode;
    reentry_->setDistrictText(C8_Lib::GetRidongName(openXcode_, 1));
    reentry_->xjuso1Select();
    reentry_->setVillageText(C8_Lib::GetRidongName(openXcode_, 2));
    // Taken after the entry is set, so it holds exactly what the entry shows; modifyClick compares
    // against it to see whether the village was changed.
    shownVillage_ = {reentry_->districtText(), reentry_->villageText()};
    if (resanck_) resanck_->setIndex(m->san ? 1 : 0);
    mdoho_->setText(xgrid_->cell(CDoho, row));
    // The scale text of the grid cell is turned back into the combo index.
    const int scale = SheetStore::scaleCode(xgrid_->cell(CScale, row));
    mscale_->setCurrentIndex(scale);
    remark_->setPlainText(xgrid_->cell(CRemark, row));
    zoom_->setFocus();
}

// Only when a picture is shown; reloading the selected row drops unsaved edits because xgridClick
// clears and refills the fields.
void Tsheet_select::reopen() {
    if (view_->isEmpty()) return;
    xgridClick();
    zoom_->setFocus();
}

void Tsheet_select::modifyClick() {
    view_->waitForLoad();   // the shown scan is read before any file moves
    // Nothing happens without a shown picture and an opened sheet, which exists only after
    // xgridClick.
    if (view_->isEmpty() || !open_.isOpen()) return;
    if (!Login().canManage()) throw VzError(SheetStore::rightsMessage());
    if (!Msg::ask(this, QStringLiteral("선택한 %1를 수정하겠습니까?").arg(info().document))) return;
    // Checked after the question, so the user is asked first and then sent to the scale field.
    if (mscale_->currentIndex() < 0) {
        Msg::info(this, QStringLiteral("축척을 선택하십시오!"));
        mscale_->setFocus();
        return;
    }
    SheetChange c;
    // A village left as it was opened keeps the sheet's stored code.
    const std::pair<QString, QString> village{reentry_->districtText(), reentry_->villageText()};
    // Example: with the district and village unchanged, the sheet's stored code is kept even if a
    // name lookup would give another code; any change looks the code up by name.
    c.xcode = village == shownVillage_ ? openXcode_ : C8_Lib::GetZipCode(village.first, village.second);
    if (resanck_) c.san = resanck_->index();
    mdoho_->normalize();
    c.doho = mdoho_->text();
    c.xscale = mscale_->currentIndex();
    c.remark = remark_->toPlainText();
    // For the Zi kind only, a code change is announced because the file moves.
    if (info().kind == SheetKind::Zi && openXcode_ != c.xcode)
        Msg::info(this, QStringLiteral("파일을 이동하는 수정입니다."));
    SheetChangeResult r;
    {
        WaitCursor wait;
        // changeSheet returns the new opened state and an optional message about anything left
        // behind.
        r = store_->changeSheet(open_, c);
    }
    // open_ takes the new state, which still holds if the following search stops at its range
    // check.
    open_ = r.opened;
    if (!r.leftoverMessage.isEmpty()) Msg::info(this, r.leftoverMessage);
    Msg::info(this, QStringLiteral("수정이 완료되었습니다."));
    // The search runs again so the list shows the changed row; a successful search clears open_
    // and the picture.
    searchClick();
}

void Tsheet_select::withdrawClick() {
    view_->waitForLoad();   // the shown scan is read before any file moves
    const int row = xgrid_->selectedDataRow();
    const MapSheet* listed = listedRow(row);
    // Nothing happens on an empty list or a row without a matching kept sheet.
    if (xgrid_->dataRowCount() == 0 || !listed) return;
    // The state comes from the selected listed row itself, not from open_, so withdrawing does not
    // require the row to be opened first.
    const OpenSheet s = store_->opened(*listed);
    if (!Login().canManage()) throw VzError(SheetStore::rightsMessage());
    if (!Msg::ask(this, QStringLiteral("선택한 %1를 %2하겠습니까?").arg(info().document, info().withdrawCaption))) return;
    QString leftover;
    {
        WaitCursor wait;
        // leftover receives a message when something stays behind, and it is shown before the
        // completion message.
        store_->withdrawSheet(s, &leftover);
    }
    if (!leftover.isEmpty()) Msg::info(this, leftover);
    Msg::info(this, info().withdrawCaption + QStringLiteral("가 완료되었습니다."));
    searchClick();
}
