/*
 * Implements the land register card view window for one collection, colour or black-and-white,
 * fixed at construction. buildUi lays out the lot search, the result grid, the output buttons and
 * the image viewer and wires them; FormCreate then reads the collection's savedir and opens a
 * CardStore, leaving it null when that throws. A search fills the grid from store_->search,
 * activating a row loads its stored file into the panel, and the print, preview and half-print
 * commands take the selected row with either the panel's rendered picture or the file reloaded
 * from disk. searched_ is false from each Reset until a search finishes, and opening a row is
 * refused meanwhile.
 */
#include "cards/card_viewu.h"

#include "address/address_entry.h"
#include "address/window_keys.h"
#include "cards/card_print.h"
#include "cards/card_ui.h"
#include "platform/message_box.h"
#include "platform/printer_choice.h"
#include "platform/vz_error.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "shell/window_help.h"
#include "viewer/image_panel.h"
#include "viewer/image_tools.h"
#include "viewer/page_output.h"
#include "viewer/scale_combo.h"
#include "viewer/viewer_tools.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// Background given to every result row once a search completes.
const QColor kResultRow(255, 255, 223);

// The destructor restores the cursor even when a command throws, such as the missing-store error
// in suiButton1Click.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// With WA_DeleteOnClose the window is deleted when closed, so 닫기 ends its life. buildUi must run
// before FormCreate, which uses tools_, zoom_ and entry_ created there.
Tcard_view::Tcard_view(CardCollection collection, QWidget* parent) : QWidget(parent), collection_(collection) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(collection == CardCollection::Color ? QStringLiteral("컬러 토지대장 조회")
                                                      : QStringLiteral("흑백 토지대장 조회"));
    buildUi();
    FormCreate();
}

Tcard_view::~Tcard_view() = default;

void Tcard_view::buildUi() {
    const bool colour = collection_ == CardCollection::Color;
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left, 0);

    auto* searchBox = new QGroupBox(QStringLiteral("지번 검색"), this);
    auto* sl = new QVBoxLayout(searchBox);
    entry_ = CardUi::newLotEntry(AddressEntryOptions::San::None, 80, QStringLiteral("최대 한글 40자리"), searchBox);
    sl->addWidget(entry_);
    search_ = new QPushButton(QStringLiteral("검색"), searchBox);
    search_->setObjectName(QStringLiteral("suiButton1"));
    sl->addWidget(search_);
    bar_ = new QProgressBar(searchBox);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    // The bar is visible only for the colour collection, although the search loop updates it for
    // both.
    bar_->setVisible(colour);
    sl->addWidget(bar_);
    left->addWidget(searchBox);

    resultPanel_ = new QGroupBox(QStringLiteral("검색된 토지대장"), this);
    auto* rl = new QVBoxLayout(resultPanel_);
    ygrid_ = new Grid(resultPanel_);
    ygrid_->setColumns({QString(), QStringLiteral("구분1"), QStringLiteral("구분2"), QStringLiteral("구분3"),
                        QStringLiteral("면"), QStringLiteral("집합건물명"), QStringLiteral("파일경로")},
                       {30, 60, 39, 106, 35, 200, 0});
    // The file path column stays hidden; storedFile joins its text with savedir through the store.
    ygrid_->setColumnHidden(CPath, true);
    rl->addWidget(ygrid_);
    left->addWidget(resultPanel_, 1);

    // ---- output bar ----
    auto* outBox = new QGroupBox(QStringLiteral("출력"), this);
    auto* ol = new QGridLayout(outBox);
    // Each button's action is run through guardedCommand with this window; the returned pointer
    // lets the caller collect the button or set its tooltip.
    auto button = [&](const QString& caption, std::function<void()> f, int r, int c) {
        auto* b = new QPushButton(caption, outBox);
        ol->addWidget(b, r, c);
        connect(b, &QPushButton::clicked, this, [this, f] { guardedCommand(this, f); });
        return b;
    };
    // These four buttons go into managerButtons_ so showEvent can hide them without manage rights;
    // each one still checks requireManager when clicked.
    managerButtons_ << button(QStringLiteral("화면 캡쳐 출력"), [this] { if (requireManager()) output_->CapturePrint(false); }, 0, 0);
    managerButtons_ << button(QStringLiteral("MicroSoft Word로 보내기"), [this] {
        if (requireManager()) output_->ImageToWord(storedFile(ygrid_->selectedDataRow()), edited_->isChecked(), PagePrint::cardMissingMessage());
    }, 0, 1);
    managerButtons_ << button(QStringLiteral("화면 캡쳐 저장"), [this] { if (requireManager()) output_->CaptureSave(); }, 1, 0);
    managerButtons_ << button(QStringLiteral("화면 캡쳐 MicroSoft Word로 보내기"), [this] { if (requireManager()) output_->CaptureToWord(); }, 1, 1);
    button(QStringLiteral("프린터변경"), [this] { PrinterChoice::choose(this); }, 2, 0)->setToolTip(QStringLiteral("기본 프린터 변경"));
    button(QStringLiteral("닫기"), [this] { close(); }, 2, 1);
    edited_ = new QCheckBox(QStringLiteral("수정출력"), outBox);
    edited_->setToolTip(QStringLiteral("수정된 이미지 출력"));
    single_ = new QCheckBox(QStringLiteral("낱장 출력"), outBox);
    single_->setToolTip(QStringLiteral("낱장으로 출력"));
    ol->addWidget(edited_, 3, 0);
    ol->addWidget(single_, 3, 1);
    auto* print = button(QStringLiteral("출력"), [this] { PrintClick(); }, 4, 0);
    print->setObjectName(QStringLiteral("print"));
    left->addWidget(outBox);

    // ---- image viewer ----
    auto* viewerBox = new QGroupBox(QStringLiteral("이미지 뷰어"), this);
    auto* right = new QVBoxLayout(viewerBox);
    root->addWidget(viewerBox, 1);
    view_ = new ImagePanel(viewerBox);
    zoom_ = new ScaleCombo(ScaleCombo::ListB, viewerBox);
    zoom_->setPanel(view_);
    output_ = new PageOutput(view_, this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("화면비율"), viewerBox));
    bar->addWidget(zoom_);

    ViewerToolSpec spec;
    spec.buttons = ViewerToolSpec::viewButtons(QStringLiteral("돋보기"), QStringLiteral("환경"), QStringLiteral("90˚"),
                                               QStringLiteral("180˚"));
    spec.buttons.prepend({ViewerTool::ZoomStore, QStringLiteral("비율저장")});
    spec.buttons.append({ViewerTool::BlackWhite, QStringLiteral("흑/백"), QStringLiteral("흑/백 (그레이스케일) 이미지로 변환")});
    spec.menu = ViewerToolSpec::viewMenu({ViewerTool::Stamp, QStringLiteral("마커 실행")});
    spec.menu.insert(1, {ViewerTool::BlackWhite, QStringLiteral("흑/백 이미지 변환")});
    spec.menu.append(ViewerItem(ViewerTool::Separator));
    // The two collections word and order the half-print captions differently; the loop derives the
    // sides from the words, so the order does not matter.
    const bool colourCollection = collection_ == CardCollection::Color;
    const QStringList halves = colourCollection
        ? QStringList{QStringLiteral("양측 분할출력"), QStringLiteral("좌측 분할출력"), QStringLiteral("우측 분할출력")}
        : QStringList{QStringLiteral("양쪽 분할 출력"), QStringLiteral("우측 분할 출력"), QStringLiteral("좌측 분할 출력")};
    for (const QString& caption : halves) {
        // A caption without 우측 prints the left half and one without 좌측 the right half: 양측 or 양쪽
        // gives both, 좌측 left only, 우측 right only.
        const bool left = !caption.contains(QStringLiteral("우측"));
        const bool right = !caption.contains(QStringLiteral("좌측"));
        spec.menu.append({ViewerTool::Custom, caption, QString(), [this, left, right] { HalfPrint(left, right); }});
    }
    spec.menu.append({ViewerTool::Custom, QStringLiteral("인쇄 미리보기"), QString(), [this] { PreviewClick(); }});
    spec.keys = ViewerToolSpec::viewKeys();
    spec.lens = ViewerToolSpec::LensToggled;
    // reopen re-runs ygridDblClick, which loads the selected row's file into the panel again.
    spec.reopen = [this] { ygridDblClick(); };
    viewerTools_ = new ViewerToolSet(this, view_, zoom_, spec);
    tools_ = viewerTools_->tools();
    menu_ = viewerTools_->menu();
    bar->addWidget(viewerTools_->toolBar());
    bar->addStretch(1);
    right->addLayout(bar);
    right->addWidget(viewerTools_->lensPanel());
    right->addWidget(view_, 1);
    right->addWidget(new QLabel(QStringLiteral("F1:본번증가  F2:부번증가  F3:부번삭제  F5:돋보기  F6:취소  F7:확대  F8:축소  F9:출력  F12:도움말"), viewerBox));

    // ---- wiring ----
    connect(search_, &QPushButton::clicked, this, [this] { guardedCommand(this, [this] { suiButton1Click(); }); });
    connect(ygrid_, &Grid::rowActivated, this, [this] { guardedCommand(this, [this] { ygridDblClick(); }); });
    viewerTools_->bindEditedOutput(edited_);
    // Enter in the sub number and in the building filter both land on "검색": the filter is
    // optional, so the clerk reaches the search without walking through it.
    entry_->setAfterSubNumber(search_);
    entry_->setAfterBuilding(search_);
    // The entry steps to the previous or next sub number in the collection's table, untrimmed, and
    // then runs the search guarded like the button.
    StepConfig step;
    step.table = colour ? StepTable::CardColor : StepTable::CardBw;
    step.trimmed = false;
    step.upHint = QStringLiteral("전 부번");
    step.downHint = QStringLiteral("후 부번");
    step.search = [this] { guardedCommand(this, [this] { suiButton1Click(); }); };
    entry_->setStepping(step);

    auto key = [this](int k, std::function<void()> f) { WindowKeys::bind(this, k, std::move(f)); };
    WindowKeys::bindLotKeys(this, entry_, WindowKeys::LotStep::Strict);
    key(Qt::Key_F9, [this] { PrintClick(); });
    WindowHelp::install(this, QStringLiteral("3_7_h.htm"));
}

void Tcard_view::FormCreate() {
    const QString section = CardStore::section(collection_);
    // No fallback root: a missing setting leaves the store closed and opening a page says so.
    savedir_ = Ini().readString(section, QStringLiteral("savedir"), QString());
    try {
        // If the constructor throws VzError, store_ stays null: a search then throws its own
        // message and storedFile returns an empty path.
        store_ = std::make_unique<CardStore>(collection_, savedir_);
    } catch (const VzError&) {
        store_.reset();
    }
    tools_->setStampPath(ImageTools::stampPathFromSettings(
        collection_ == CardCollection::Color ? QStringLiteral("NameMarker01.bmp") : QStringLiteral("NameMarker07.bmp")));
    zoom_->chooseItem(Login().cardscale);
    Reset();
    entry_->LoadDistrictList();
}

void Tcard_view::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Button visibility by rights and the first focus are applied on the first show only; later
    // shows leave them as they are.
    if (shownOnce_) return;
    shownOnce_ = true;
    for (QPushButton* b : managerButtons_) b->setVisible(Login().canManage());
    entry_->xjuso1Select();
    entry_->districtBox()->setFocus();
}

bool Tcard_view::requireManager() {
    if (Login().canManage()) return true;
    Msg::info(this, CardStore::rightsMessage());
    return false;
}

void Tcard_view::Reset() {
    view_->setPanMode(1);
    searched_ = false;
    // Layers and image are cleared only when a picture is loaded.
    if (!view_->isEmpty()) {
        view_->ClearLayers();
        view_->clearImage();
    }
    tools_->setEditedOutput(false);
    ygrid_->clearRows();
}

void Tcard_view::suiButton1Click() {
    // Without an address the method returns before Reset, so the previous results stay in the
    // grid.
    const std::optional<ParcelAddress> a = entry_->ReadParcelAddress(QStringLiteral("주소를 선택하십시오!"));
    if (!a) return;
    Reset();
    WaitCursor wait;
    // Reset has already run, so with no store the grid is left empty and the error goes to the
    // caller.
    if (!store_) throw VzError(QStringLiteral("토지대장 저장 폴더가 설정되지 않았습니다! 환경설정을 확인하십시오."));
    CardSearch s;
    s.xcode = a->xcode;
    s.juso1 = a->juso1;
    s.juso2 = a->juso2;
    s.building = a->building;
    s.order = collection_ == CardCollection::Color ? CardSearch::Order::GubunBuildingSide
                                                    : CardSearch::Order::BuildingOrGubun;
    // Only in black-and-white is the building column hidden when no building filter was typed.
    if (collection_ == CardCollection::Bw) ygrid_->setColumnHidden(CBuilding, s.building.isEmpty());
    bar_->setValue(0);
    const QList<CardRow> found = store_->search(s);
    for (int i = 0; i < found.size(); ++i) {
        const CardRow& r = found[i];
        const int row = ygrid_->addRow({r.name1, r.name2, r.name3, r.sideText(), r.juso3, r.relativePath()});
        // In black-and-white each added row is selected in turn, so the last row ends up selected.
        if (collection_ == CardCollection::Bw) ygrid_->selectDataRow(row);
        // Progress is (i+1)*100/size: with 3 rows it reads 33, 66, 100; with no rows the loop is
        // skipped and the bar is set to 100 afterwards.
        bar_->setValue(int((i + 1) * 100 / found.size()));
    }
    bar_->setValue(100);
    ygrid_->setAllRowBackground(kResultRow);
    searched_ = true;
    resultPanel_->setTitle(QStringLiteral("검색된 토지대장 (%1건)").arg(found.size()));
    zoom_->setFocus();
}

// Grid rows are 1-based; an empty string comes back when no store is open or the row lies outside
// 1..dataRowCount.
QString Tcard_view::storedFile(int row) const {
    if (!store_ || row < 1 || row > ygrid_->dataRowCount()) return QString();
    return store_->filePath(ygrid_->cell(CPath, row));
}

void Tcard_view::ygridDblClick() {
    const int row = ygrid_->selectedDataRow();
    // Nothing happens before a search, without a selected row or on a row whose first column is
    // empty.
    if (!searched_ || row < 1 || ygrid_->cell(C1, row).isEmpty()) return;
    view_->ClearLayers();
    tools_->setEditedOutput(false);
    const QString kind = ygrid_->cell(C2, row);
    // Zoom item: cardscale for 카드 rows; otherwise cardscale / 2 in colour (integer division, so 7
    // gives 3) and item 4 in black-and-white.
    int item = Login().cardscale;
    if (kind != QStringLiteral("카드")) item = collection_ == CardCollection::Color ? Login().cardscale / 2 : 4;
    zoom_->chooseItem(item);
    zoom_->ScaleComboChange();
    // For 부책 pages the load callback centres the view on the top middle of the picture, x = width
    // / 2, y = 1.
    ScanOpen::open(this, view_, storedFile(row), [this, kind] {
        if (kind == QStringLiteral("부책")) view_->centreOn(QPointF(view_->imageSize().width() / 2, 1));
    });
    tools_->resetBrightness();
}

// shown true prints the panel's rendered picture at scale 1, false reloads the stored file bounded
// to 5000 x 5000; the row is selected first so storedFile and the cells refer to the page being
// printed.
void Tcard_view::printJob(int row, bool shown, const CardCopySettings& s) {
    ygrid_->selectDataRow(row);
    const QImage picture = shown ? view_->renderImage(QRectF(QPointF(0, 0), QSizeF(view_->imageSize())), 1.0)
                                 : PagePrint::loadForPage(storedFile(row), QSize(5000, 5000));
    auto page = CardCopy::makePage(picture, view_->imageSize(), ygrid_->cell(C1, row), s);
    PrintSettings ps = PrintSettings::read();
    ps.colour = s.colour;
    // Front and back go into two files when printed to PDF: each question says its side.
    PagePrint::print(*page, ps, false, QStringLiteral("토지대장 %1").arg(ygrid_->cell(CSide, row)).trimmed(), this);
}

void Tcard_view::PrintClick() {
    if (view_->isEmpty()) return;
    const int selected = ygrid_->selectedDataRow();
    if (selected < 1) return;
    const CardCopySettings s = CardCopySettings::read(false);
    QList<CardCopy::Row> rows;
    for (int r = 1; r <= ygrid_->dataRowCount(); ++r)
        rows << CardCopy::Row{ygrid_->cell(C1, r), ygrid_->cell(C2, r), ygrid_->cell(C3, r), ygrid_->cell(CSide, r)};
    // The question is passed to plan as a callback; whether it is asked is up to plan.
    const QList<CardCopy::Job> jobs = CardCopy::plan(rows, selected, single_->isChecked(), edited_->isChecked(),
                                                     [this] { return Msg::ask(this, CardCopy::bundleQuestion()); });
    WaitCursor wait;
    for (int i = 0; i < jobs.size(); ++i) {
        // From the second job on, a job for a row other than the selected one unticks 수정출력, and it
        // stays unticked for the jobs after it.
        if (i > 0 && jobs[i].row != selected) edited_->setChecked(false);
        printJob(jobs[i].row, jobs[i].shown, s);
    }
}

void Tcard_view::PreviewClick() {
    if (view_->isEmpty()) return;
    const int row = ygrid_->selectedDataRow();
    if (row < 1) return;
    const CardCopySettings s = CardCopySettings::read(false);
    const QImage picture = edited_->isChecked()
                               ? view_->renderImage(QRectF(QPointF(0, 0), QSizeF(view_->imageSize())), 1.0)
                               : PagePrint::loadForPage(storedFile(row), QSize(5000, 5000));
    auto page = CardCopy::makePage(picture, view_->imageSize(), ygrid_->cell(C1, row), s);
    PrintSettings ps = PrintSettings::read();
    ps.colour = s.colour;
    // The window stays disabled while the preview runs; the Enable guard re-enables it on every
    // exit, including an exception from preview.
    setEnabled(false);
    struct Enable { QWidget* w; ~Enable() { w->setEnabled(true); } } enable{this};
    PagePrint::preview(*page, ps, false, this);
}

void Tcard_view::HalfPrint(bool left, bool right) {
    if (view_->isEmpty()) return;
    const int row = ygrid_->selectedDataRow();
    // Half prints read the copy settings with true and always take the rendered panel, whatever
    // 수정출력 says.
    const CardCopySettings s = CardCopySettings::read(true);
    const QImage shown = view_->renderImage(QRectF(QPointF(0, 0), QSizeF(view_->imageSize())), 1.0);
    PrintSettings ps = PrintSettings::read();
    ps.colour = s.colour;
    // r false is the left half and true the right; each wanted half opens its own preview.
    for (bool r : {false, true}) {
        if ((r && !right) || (!r && !left)) continue;
        const QImage half = CardCopy::half(shown, r);
        auto page = CardCopy::makePage(half, half.size(), ygrid_->cell(C1, row), s, true);
        PagePrint::preview(*page, ps, false, this);
    }
}
