/*
 * Builds and runs the area measurement book view window, which writes nothing. The left side holds
 * a kind and year-range parcel search, the list of found sheets and the grid of the open sheet's
 * parcels. Activating a listed sheet loads its scan into the image panel and its parcels into the
 * lower grid. The right side carries the viewer tools and the print and capture commands. An
 * MzStore made from the [mz] savedir setting answers every search and parcel read; it is made in
 * FormCreate and, if that failed, again before each search or open. resultsListed_ and
 * parcelsListed_ record whether the two grids hold real listings, and the open and repeat-search
 * paths check them.
 */
#include "bundles/mz_viewu.h"
#include "bundles/mz_factories.h"

#include "address/address_entry.h"
#include "address/number_fields.h"
#include "address/window_keys.h"
#include "bundles/doc_window_blocks.h"
#include "bundles/mz_blocks.h"
#include "platform/message_box.h"
#include "platform/printer_choice.h"
#include "platform/vz_error.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "shell/moduleu.h"
#include "shell/window_help.h"
#include "viewer/image_panel.h"
#include "viewer/image_tools.h"
#include "viewer/page_output.h"
#include "viewer/scale_combo.h"
#include "viewer/viewer_tools.h"
#include "viewer/wait_picture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Background given to every parcel row once a sheet's parcels are listed.
const QColor kDetailRow(255, 255, 247);

using namespace DocWindow::SheetList;
// Parcel grid columns, numbered from 1. ZDistrict through ZSub is the span whose texts
// SelectSearchedParcel matches against its key; ZKind and ZZimok are centred when rows are added.
enum { ZDistrict = 1, ZVillage, ZKind, ZMain, ZSub, ZZimok };

// Holds the wait cursor for one scope, so it is restored even when the store throws during the
// search.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// buildUi must run before FormCreate, because FormCreate uses tools_, zoom_ and the grids that
// buildUi creates.
Tmz_view::Tmz_view(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("면적측정부 조회"));
    buildUi();
    FormCreate();
}

Tmz_view::~Tmz_view() = default;

void Tmz_view::buildUi() {
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left, 0);

    find_ = DocWindow::KindSearch::create(this, QStringLiteral(" 연도범위 :"), DocWindow::KindSearch::AfterYears);
    find_.search = new QPushButton(QStringLiteral("검색"), find_.box);
    find_.kindRow->addWidget(find_.search);
    left->addWidget(find_.box);

    resultPanel_ = DocWindow::sheetListPanel(QStringLiteral("검색된 면적측정부"), this, &xgrid_, 110);
    left->addWidget(resultPanel_, 1);

    parcelPanel_ = DocWindow::parcelPanel(this, &zgrid_, QStringLiteral("지목"), 60);
    left->addWidget(parcelPanel_, 1);

    // ---- picture and tools ----
    auto* right = new QVBoxLayout;
    root->addLayout(right, 1);
    view_ = new ImagePanel(this);
    zoom_ = new ScaleCombo(ScaleCombo::ListB, this);
    zoom_->setPanel(view_);
    output_ = new PageOutput(view_, this);


    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("화면비율"), this));
    bar->addWidget(zoom_);
    auto* toolBox = new QGridLayout;
    // Every tool-box button goes through DocWindow::gridButton at row r and column c of toolBox.
    // Only the output commands keep the returned button, in managerButtons_.
    auto button = [&](const QString& caption, const QString& hint, std::function<void()> f, int r, int c) {
        return DocWindow::gridButton(this, toolBox, this, caption, hint, std::move(f), r, c);
    };
    ViewerToolSpec spec;
    spec.buttons = ViewerToolSpec::viewButtons(QStringLiteral("돋보기"), QStringLiteral("환경"), QStringLiteral("90도 회전"),
                                               QStringLiteral("180도 회전"));
    spec.menu = {{ViewerTool::Reopen, QStringLiteral("다시 열기")},
                 {ViewerTool::Magnifier, QStringLiteral("돋보기")},
                 {ViewerTool::Cancel, QStringLiteral("돋보기 취소")}};
    spec.keys = ViewerToolSpec::viewKeys();
    spec.lens = ViewerToolSpec::LensToggled;
    spec.cancelHidesLens = true;
    spec.stampFile = QStringLiteral("NameMarker01.bmp");
    // "다시 열기" in the tool menu goes through N7Click, which does nothing while no picture is shown.
    spec.reopen = [this] { N7Click(); };
    viewerTools_ = new ViewerToolSet(this, view_, zoom_, spec);
    // tools_ and menu_ are taken from the tool set once. FormCreate and the output commands use
    // tools_ later.
    tools_ = viewerTools_->tools();
    menu_ = viewerTools_->menu();
    // The tool row above two rows of output commands, their columns shared so that the window
    // fits a small screen.
    toolBox->addWidget(viewerTools_->toolBar(), 0, 0, 1, 8);
    managerButtons_ << button(QStringLiteral("화면 캡쳐 출력"), QString(), [this] { output_->CapturePrint(false); }, 1, 0);
    managerButtons_ << button(QStringLiteral("화면 캡쳐 MicroSoft Word로 보내기"), QString(), [this] { output_->CaptureToWord(); }, 1, 1);
    managerButtons_ << button(QStringLiteral("화면 캡쳐 저장"), QString(), [this] { output_->CaptureSave(); }, 1, 2);
    // Word export takes the stored file of the selected sheet and the tools' edited-output flag,
    // not the capture.
    managerButtons_ << button(QStringLiteral("MicroSoft Word로 보내기"), QString(), [this] {
        output_->ImageToWord(storedFileOfCurrentRow(), tools_->editedOutput(), PagePrint::areaBookMissingMessage());
    }, 1, 3);
    edited_ = new QCheckBox(QStringLiteral("수정출력"), this);
    edited_->setToolTip(QStringLiteral("수정된 이미지 출력"));
    single_ = new QCheckBox(QStringLiteral("낱장 출력"), this);
    toolBox->addWidget(edited_, 2, 0);
    toolBox->addWidget(single_, 2, 1);
    button(QStringLiteral("설정"), QStringLiteral("기본 프린터 변경"), [this] { output_->ChangeDefaultPrinter(); }, 2, 2);
    button(QStringLiteral("출력"), QStringLiteral("프린터 출력"), [this] { printSheet(); }, 2, 3);
    button(QStringLiteral("닫기"), QString(), [this] { close(); }, 2, 4);
    bar->addLayout(toolBox, 1);
    right->addLayout(bar);
    right->addWidget(view_, 1);

    right->addWidget(viewerTools_->lensPanel());

    // ---- wiring ----
    viewerTools_->bindEditedOutput(edited_);
    // Search and open run through guardedCommand with this window, so a VzError from making the
    // store or from a query is handed to it rather than leaving the handler.
    connect(find_.search, &QPushButton::clicked, this, [this] { guardedCommand(this, [this] { suiButton18Click(); }); });
    connect(xgrid_, &Grid::rowActivated, this, [this] { guardedCommand(this, [this] { xgridDblClick(); }); });
    StepConfig step;
    step.table = StepTable::MzJoined;
    step.trimmed = false;
    // The step keys of the search entry run the same guarded search.
    step.search = [this] { guardedCommand(this, [this] { suiButton18Click(); }); };
    find_.wire(this, step);

    using namespace MzBlocks;
    // F1 and F2 step the main and sub lot numbers of the search entry; F3 clears the sub number.
    WindowKeys::bind(this, Qt::Key_F1, [this] { WindowKeys::stepLot(find_.entry->mainNumber()); });
    WindowKeys::bind(this, Qt::Key_F2, [this] { WindowKeys::stepLot(find_.entry->subNumber()); });
    WindowKeys::bind(this, Qt::Key_F3, [this] { find_.entry->subNumber()->clear(); });
    WindowKeys::bind(this, Qt::Key_F9, [this] { printSheet(); });
    WindowHelp::install(this, QStringLiteral("3_16_h.htm"));
    DocWindow::onFirstShow(this, [this] { DocWindow::showForUser(managerButtons_, find_.entry); });
}

void Tmz_view::FormCreate() {
    ProfileFile ini = Ini();
    savedir_ = ini.readString(QStringLiteral("mz"), QStringLiteral("savedir"), QString());
    tools_->setStampPath(ImageTools::stampPathFromSettings(QStringLiteral("NameMarker01.bmp")));
    try {
        // The store is made from the savedir as read. savedir_ is kept so that suiButton18Click
        // and xgridDblClick can try again.
        store_ = std::make_unique<MzStore>(savedir_);
    } catch (const VzError&) {
        store_.reset();   // the search then reports the folder
    }
    zoom_->chooseItem(9);   // "200%"
    // ResetSearch runs before find_.start, so the window opens with empty grids and no picture.
    ResetSearch();
    find_.start();
}

void Tmz_view::ResetSearch() {
    xgrid_->clearRows();
    ResetDetail();
}

void Tmz_view::ResetDetail() {
    view_->setPanMode(1);
    // Layers and image are cleared only when a picture is shown.
    if (!view_->isEmpty()) {
        view_->ClearLayers();
        view_->clearImage();
    }
    zgrid_->clearRows();
    // Cleared here so that the repeat-search shortcut in suiButton18Click never relies on a parcel
    // list that is no longer shown.
    parcelsListed_ = false;
}

QString Tmz_view::storedFileOfCurrentRow() const { return DocWindow::storedFileOfCurrentRow(xgrid_, store_.get()); }

void Tmz_view::suiButton18Click() {
    // find_.read gives nothing when the entry refuses its input; the grids and picture then stay
    // as they are.
    const std::optional<MzSearch> s = find_.read(this);
    if (!s) return;
    // If FormCreate failed, the store is made again here. A VzError thrown now ends the command
    // before anything is cleared.
    if (!store_) store_ = std::make_unique<MzStore>(savedir_);

    WaitCursor wait;
    // Only a single listed sheet is remembered, by its serial number from the RXbun column. With
    // zero or several rows, remembered stays 0 and the lists are always rebuilt.
    qint64 remembered = 0;
    if (xgrid_->dataRowCount() == 1) remembered = xgrid_->cell(RXbun, 1).toLongLong();
    const QList<MzSheet> found = store_->search(*s);

    // The same single sheet found again, with its parcels listed, keeps the picture and the parcel
    // grid and only selects the searched parcel. Example: the one row holds xbun 42 and the search
    // finds only 42, so nothing is reloaded.
    if (remembered != 0 && found.size() == 1 && found.first().xbun == remembered && parcelsListed_) {
        SelectSearchedParcel();
        return;
    }
    ResetSearch();
    QList<DocWindow::ListedSheet> sheets;
    // Each found sheet becomes a listed row of year, kind, scale, sheet number, parcel count,
    // serial number, folder and name. listSheets receives resultsListed_ by address and
    // xgridDblClick as its callback.
    for (const MzSheet& f : found)
        sheets << DocWindow::ListedSheet{f.xdate, f.xkind, f.xscale, f.doho, f.parcels, f.xbun, f.fpath, f.fname};
    DocWindow::listSheets(xgrid_, resultPanel_, QStringLiteral("검색된 면적측정부"), sheets, &resultsListed_, [this] { xgridDblClick(); });
    zoom_->setFocus();
}

void Tmz_view::SelectSearchedParcel() {
    // The key joins district, village, "임야" when san() is set or else "토지", the main number and
    // the sub number ("0" when empty), with no separators. Example: district "중구", village "A동",
    // not san, main "12" and an empty sub give "중구A동토지120".
    const QString key = find_.entry->districtText() + find_.entry->villageText() +
                        (find_.entry->san() ? QStringLiteral("임야") : QStringLiteral("토지")) + find_.entry->mainText() +
                        (find_.entry->subText().trimmed().isEmpty() ? QStringLiteral("0") : find_.entry->subText());
    // A result of 0 selects nothing and leaves the selection as it was.
    if (const int r = DocWindow::rowOfKey(zgrid_, ZDistrict, ZSub, key)) zgrid_->selectDataRow(r);
}

void Tmz_view::xgridDblClick() {
    const int row = xgrid_->selectedDataRow();
    // Nothing opens without a selected row, on a row whose year cell is empty, or while
    // resultsListed_ is false.
    if (row == 0 || xgrid_->cell(RYear, row).isEmpty() || !resultsListed_) return;
    ResetDetail();
    if (!store_) store_ = std::make_unique<MzStore>(savedir_);
    WaitPicture::show(view_, zoom_, 8);
    tools_->resetBrightness();
    tools_->setEditedOutput(false);
    // Each opened sheet starts at the login's idnscale zoom, replacing the 200% set at start.
    zoom_->chooseItem(Login().idnscale);
    zoom_->ScaleComboChange();
    // The scan path is the store's filePath of the row's folder and name columns.
    ScanOpen::open(this, view_, store_->filePath(xgrid_->cell(RPath, row), xgrid_->cell(RName, row)));

    // Stays false while rows are added, so a failing parcel read leaves the repeat-search shortcut
    // off.
    parcelsListed_ = false;
    const QList<MzParcel> parcels = store_->parcels(xgrid_->cell(RXbun, row).toLongLong());
    for (const MzParcel& p : parcels) {
        // addRow returns the 1-based data row, while item takes a 0-based row, hence r - 1.
        const int r = zgrid_->addRow(MzBlocks::parcelCells(p));
        zgrid_->item(r - 1, ZKind)->setTextAlignment(Qt::AlignCenter);
        zgrid_->item(r - 1, ZZimok)->setTextAlignment(Qt::AlignCenter);
    }
    zgrid_->setAllRowBackground(kDetailRow);
    parcelsListed_ = true;
    // The searched parcel is located among the sheet's parcels by san(), the village code from
    // GetZipCode, the main number and the sub number, with an empty sub taken as "0".
    const QString sub = find_.entry->subText().trimmed().isEmpty() ? QStringLiteral("0") : find_.entry->subText();
    const int searched = MzBlocks::searchedRow(parcels, find_.entry->san(), C8_Lib::GetZipCode(find_.entry->districtText(), find_.entry->villageText()),
                                               find_.entry->mainText(), sub);
    // Selection happens only when the sheet has parcels: the last row first, then the searched
    // one.
    if (zgrid_->dataRowCount() > 0) {
        zgrid_->selectDataRow(zgrid_->dataRowCount());
        zgrid_->selectDataRow(searched);
    }
    parcelPanel_->setTitle(QStringLiteral("등록된 지번 (%1건)").arg(zgrid_->dataRowCount()));
    zoom_->setFocus();
}

void Tmz_view::N7Click() {
    // Reopening needs a shown picture.
    if (view_->isEmpty()) return;
    tools_->reopen();
}

void Tmz_view::printSheet() {
    // Printing needs both a shown picture and a selected result row.
    if (view_->isEmpty() || xgrid_->selectedDataRow() == 0) return;
    PageOutput::PageRequest r;
    r.file = storedFileOfCurrentRow();   // the area book prints its stored sheet, never the edited picture
    r.rule = PageOutput::PageRequest::Always;
    r.withQuality = true;
    r.preview = false;
    output_->PrintPage(r);
}

QWidget* createMzViewWindow(QWidget* parent) {
    auto* w = new Tmz_view(parent);
    // The view opens as its own maximized top-level window, whatever the parent.
    w->setWindowFlag(Qt::Window, true);
    w->setWindowState(Qt::WindowMaximized);
    return w;
}
