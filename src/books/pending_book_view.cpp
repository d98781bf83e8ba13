/*
 * Builds and runs the view window for both book kinds. The search panel (a parcel entry for kp, a
 * registration name or number for bb) fills xgrid with the books found. Double-clicking a book
 * fills fgrid with its pages and ogrid with the page numbers that matched the search, and clicking
 * a page shows its stored file in the image panel. bookFlag_, pageFlag_ and matchFlag_ are set
 * only after their grid is filled, and they gate the click handlers; ClearViewResults resets them
 * together with the grids. Grid data rows count from 1 with 0 meaning no selection, and hidden
 * columns carry the book code and the file location.
 */
#include "books/pending_book_view.h"

#include "address/address_entry.h"
#include "address/entry_fields.h"
#include "address/number_fields.h"
#include "address/window_keys.h"
#include "books/book_ui.h"
#include "books/pending_book_window.h"
#include "platform/image_loader.h"
#include "platform/message_box.h"
#include "platform/vz_error.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "shell/window_fit.h"
#include "shell/window_help.h"
#include "viewer/image_panel.h"
#include "viewer/image_tools.h"
#include "viewer/page_output.h"
#include "viewer/scale_combo.h"
#include "viewer/viewer_tools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace BookWindow;

namespace {
// Page list columns (Grid column = data column + 1). kp: 순번, 서류종류, path, name;
// bb: 순번, 문서종류, 등록명칭, file, name.
int pathColumn(BookKind k) { return k == BookKind::Kp ? 3 : 4; }
// The name column follows the path column: kp path 3 and name 4, bb path 4 and name 5. These are
// the hidden columns buildUi sets up and storedFile reads.
int nameColumn(BookKind k) { return pathColumn(k) + 1; }
// These two columns are the same for both kinds, because the bb-only 등록명칭 column comes after them.
constexpr int kNumber = 1, kKind = 2;
}

// false keeps the base from reading a restore folder, since this window only reads books.
TBookView::TBookView(BookKind kind, QWidget* parent) : PendingBookWindow(kind, false, parent) {
    setWindowTitle(kind == BookKind::Kp ? QStringLiteral("기준점표석대장 조회") : QStringLiteral("종증등록대장 조회"));
    buildUi();
    // The stamp image differs per kind and is looked up through the settings.
    tools_->setStampPath(ImageTools::stampPathFromSettings(
        kind == BookKind::Kp ? QStringLiteral("NameMarker06.bmp") : QStringLiteral("NameMarker07.bmp")));
    ClearViewResults();
    // Only kp has an address entry; for bb entry_ stays null, so every use of entry_ here is
    // behind a kind check.
    if (kind == BookKind::Kp) entry_->LoadDistrictList();
}

TBookView::~TBookView() = default;

void TBookView::buildUi() {
    const BookKind k = kind();
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left, 0);

    auto* searchBox = new QGroupBox(QStringLiteral("지번 검색"), this);
    auto* sl = new QVBoxLayout(searchBox);
    // Created before the entry because the entry's stepping and its after-sub-number focus both
    // refer to this button.
    searchButton_ = new QPushButton(QStringLiteral("검색"), searchBox);
    if (k == BookKind::Kp) {
        AddressEntryOptions opt;
        opt.selectNumbersOnEntry = true;
        opt.numbers = AddressEntryOptions::Numbers::NumberFields;
        entry_ = new AddressEntry(opt, searchBox);
        // Main and sub lot numbers are each limited to four characters.
        entry_->mainNumber()->setMaxLength(4);
        entry_->subNumber()->setMaxLength(4);
        StepConfig step;
        step.table = StepTable::KpBook;
        step.trimmed = false;
        step.upHint = QStringLiteral("전 부번");
        step.downHint = QStringLiteral("후 부번");
        // Stepping to the previous or next sub number runs the same search() as the button.
        step.search = [this] { search(); };
        entry_->setStepping(step);
        entry_->setAfterSubNumber(searchButton_);
        sl->addWidget(entry_);
    } else {
        auto* f = new QGridLayout;
        bkck_ = new QComboBox(searchBox);
        bkck_->addItems({QStringLiteral("등록명칭 :"), QStringLiteral("등록번호 :")});
        // The fields are limited to 200 bytes, which the tooltip gives as 100 Hangul characters.
        fBname_ = new ByteLimitedEdit(200, searchBox);
        fBid_ = new ByteLimitedEdit(200, searchBox);
        for (QLineEdit* e : {fBname_, fBid_}) {
            e->setToolTip(QStringLiteral("최대 한글 100자리"));
            // Return only moves focus to the search button; it does not search by itself.
            connect(e, &QLineEdit::returnPressed, searchButton_, [this] { searchButton_->setFocus(); });
        }
        f->addWidget(bkck_, 0, 0, 1, 2);
        f->addWidget(new QLabel(QStringLiteral("등록명칭"), searchBox), 1, 0);
        f->addWidget(fBname_, 1, 1);
        f->addWidget(new QLabel(QStringLiteral("등록번호"), searchBox), 2, 0);
        f->addWidget(fBid_, 2, 1);
        sl->addLayout(f);
        // activated fires only on a user's choice, not on setCurrentIndex, so bkckChange setting
        // the index itself does not call back into it.
        connect(bkck_, qOverload<int>(&QComboBox::activated), this, [this](int i) { bkckChange(i); });
    }
    bar_ = new QProgressBar(searchBox);
    // The bar shows percent done of the book and page listings.
    bar_->setRange(0, 100);
    auto* run = new QHBoxLayout;
    run->addWidget(searchButton_);
    run->addWidget(bar_, 1);
    sl->addLayout(run);
    left->addWidget(searchBox);

    bookPanel_ = new QGroupBox(QStringLiteral("검색된 대장"), this);
    auto* bl = new QVBoxLayout(bookPanel_);
    xgrid_ = new Grid(bookPanel_);
    xgrid_->setColumns({QString(), QStringLiteral("분류번호"), QStringLiteral("대장명칭"),
                        k == BookKind::Kp ? QStringLiteral("xcode") : QStringLiteral("book")},
                       {30, 90, 200, 0});
    // Hidden column 3 holds the book code that xgridDblClick reads.
    xgrid_->setColumnHidden(3, true);
    bl->addWidget(xgrid_);
    left->addWidget(bookPanel_, 1);

    pagePanel_ = new QGroupBox(QStringLiteral("검색된 서류"), this);
    auto* pl = new QVBoxLayout(pagePanel_);
    fgrid_ = new Grid(pagePanel_);
    if (k == BookKind::Kp)
        fgrid_->setColumns({QString(), QStringLiteral("순번"), QStringLiteral("서류종류"), QStringLiteral("path"),
                            QStringLiteral("name")}, {30, 50, 200, 0, 0});
    else
        fgrid_->setColumns({QString(), QStringLiteral("순번"), QStringLiteral("문서종류"), QStringLiteral("등록명칭"),
                            QStringLiteral("file"), QStringLiteral("name")}, {30, 50, 150, 150, 0, 0});
    // The hidden path and name columns feed storedFile; the user never sees them.
    fgrid_->setColumnHidden(pathColumn(k), true);
    fgrid_->setColumnHidden(nameColumn(k), true);
    pl->addWidget(fgrid_);
    left->addWidget(pagePanel_, 2);

    // ---- tools ----
    auto* right = new QVBoxLayout;
    root->addLayout(right, 1);
    view_ = new ImagePanel(this);
    view_->setBackgroundColor(Qt::black);   // the page stands on black
    zoom_ = new ScaleCombo(ScaleCombo::ListA, this);
    zoom_->setPanel(view_);
    tools_ = new ImageTools(view_, this);
    output_ = std::make_unique<PageOutput>(view_, this);

    auto* bar1 = new QHBoxLayout;
    // The output commands go on in a second line where the window is narrow.
    auto* bar2 = new WindowFit::WrappingRow;
    // Every button made here runs its action through guardedCommand. An empty hint leaves no
    // tooltip. The button is returned so the print button can be tied to the print range and the
    // export buttons can be collected.
    auto button = [this](QLayout* lay, const QString& caption, const QString& hint, std::function<void()> f) {
        auto* b = new QPushButton(caption, this);
        if (!hint.isEmpty()) b->setToolTip(hint);
        connect(b, &QPushButton::clicked, this, [this, f] { guardedCommand(this, f); });
        lay->addWidget(b);
        return b;
    };
    bar1->addWidget(new QLabel(QStringLiteral("화면비율"), this));
    bar1->addWidget(zoom_);
    ViewerToolSpec spec;
    spec.buttons = ViewerToolSpec::viewButtons(QStringLiteral("돋보기"), QStringLiteral("환경"), QStringLiteral("90도 회전"),
                                               QStringLiteral("180도 회전"));
    // The marker entry goes through exportCommand, so it needs the manage level like the export
    // buttons.
    spec.menu = ViewerToolSpec::viewMenu({ViewerTool::Custom, QStringLiteral("마커 실행"), QString(),
                                          [this] { exportCommand([this] { output_->CapturePrint(false); }); }});
    if (k == BookKind::Kp) {
        // With edited output on, an empty path is passed in place of the selected row's stored
        // file.
        spec.menu.append({ViewerTool::Custom, QStringLiteral("인쇄 미리보기"), QString(), [this] {
            output_->PreviewPage(tools_->editedOutput() ? QString() : storedFile(fgrid_->selectedDataRow()));
        }});
        spec.keys = ViewerToolSpec::viewKeys();
    }
    spec.lens = ViewerToolSpec::LensToggled;
    // Reopening reloads the current page through fgridClick and then resets the brightness.
    spec.reopen = [this] {
        fgridClick();
        tools_->resetBrightness();
    };
    viewerTools_ = new ViewerToolSet(this, view_, zoom_, spec, tools_);
    // Kept so that fgridClick can untick smoothing for each bb page.
    smooth_ = viewerTools_->smoothingBox();
    bar1->addWidget(viewerTools_->toolBar());
    bar1->addStretch(1);

    auto* print = button(bar2, QStringLiteral("출력"), QStringLiteral("프린터 출력"), [this] { printPages(); });
    edited_ = new QCheckBox(QStringLiteral("수정출력"), this);
    edited_->setToolTip(QStringLiteral("수정된 이미지 출력"));
    viewerTools_->bindEditedOutput(edited_);
    bar2->addWidget(edited_);
    if (k == BookKind::Kp) {
        // The range stays on one line: "인쇄범위 [first] ~ [last]".
        auto* rangeRow = new QWidget(this);
        auto* rl = new QHBoxLayout(rangeRow);
        rl->setContentsMargins(0, 0, 0, 0);
        range_ = new QCheckBox(QStringLiteral("인쇄범위"), rangeRow);
        // newPrintRange creates psu1_ and psu2_ tied to the print button; they must exist before
        // the addWidget calls below.
        BookUi::newPrintRange(rangeRow, print, &psu1_, &psu2_);
        rl->addWidget(range_);
        rl->addWidget(psu1_);
        rl->addWidget(new QLabel(QStringLiteral("~"), rangeRow));
        rl->addWidget(psu2_);
        bar2->addWidget(rangeRow);
    }
    button(bar2, QStringLiteral("프린터 변경"), QStringLiteral("기본 프린터 변경"), [this] { output_->ChangeDefaultPrinter(); });
    exportButtons_ << button(bar2, QStringLiteral("Word"), QStringLiteral("MicroSoft Word로 보내기"), [this] {
        exportCommand([this] {
            output_->ImageToWord(storedFile(fgrid_->selectedDataRow()), tools_->editedOutput(), PagePrint::cardMissingMessage());
        });
    });
    exportButtons_ << button(bar2, QStringLiteral("캡쳐 Word"), QStringLiteral("화면 캡쳐 MicroSoft Word로 보내기"),
                             [this] { exportCommand([this] { output_->CaptureToWord(); }); });
    exportButtons_ << button(bar2, QStringLiteral("캡쳐 저장"), QStringLiteral("화면 캡쳐 저장"),
                             [this] { exportCommand([this] { output_->CaptureSave(); }); });
    exportButtons_ << button(bar2, QStringLiteral("캡쳐 출력"), QStringLiteral("화면 캡쳐 출력"),
                             [this] { exportCommand([this] { output_->CapturePrint(false); }); });
    // No 한글 document is ever written: the clan registers say the format is not offered.
    const bool hwpUnsupported = k == BookKind::Bb;
    exportButtons_ << button(bar2, QStringLiteral("한글"), QStringLiteral("한글로 저장"),
                             [this, hwpUnsupported] { exportCommand([this, hwpUnsupported] { output_->HwpSave(false, hwpUnsupported); }); });
    exportButtons_ << button(bar2, QStringLiteral("캡쳐 한글"), QStringLiteral("화면 캡쳐 한글로 저장"),
                             [this, hwpUnsupported] { exportCommand([this, hwpUnsupported] { output_->HwpSave(true, hwpUnsupported); }); });
    if (k == BookKind::Kp) bar2->addWidget(BookUi::newTimestampButton(this));
    right->addLayout(bar1);
    right->addLayout(bar2);
    right->addWidget(viewerTools_->lensPanel());

    auto* viewRow = new QHBoxLayout;
    viewRow->addWidget(view_, 1);
    // Hidden until xgridDblClick finds at least two matching pages.
    ownPanel_ = new QGroupBox(QStringLiteral("중복 서류"), this);
    auto* ol = new QVBoxLayout(ownPanel_);
    ogrid_ = new Grid(ownPanel_);
    ogrid_->setColumns({QString(), QStringLiteral("순번")}, {30, 50});
    ol->addWidget(ogrid_);
    ownPanel_->setFixedWidth(120);
    ownPanel_->setVisible(false);
    viewRow->addWidget(ownPanel_);
    right->addLayout(viewRow, 1);


    // ---- commands ----
    connect(searchButton_, &QPushButton::clicked, this, [this] { guardedCommand(this, [this] { search(); }); });
    // Books open on double click, while matching pages and pages react to a single click.
    connect(xgrid_, &QTableWidget::cellDoubleClicked, this, [this] { guardedCommand(this, [this] { xgridDblClick(); }); });
    connect(ogrid_, &QTableWidget::cellClicked, this, [this] { guardedCommand(this, [this] { ogridClick(); }); });
    connect(fgrid_, &QTableWidget::cellClicked, this, [this] { guardedCommand(this, [this] { fgridClick(); }); });

    if (k == BookKind::Kp) {
        // Only kp gets the lot keys, F9 printing and the help page; bb binds no keys.
        WindowKeys::bindLotKeys(this, entry_);
        WindowKeys::bind(this, Qt::Key_F9, [this] { printPages(); });
        WindowHelp::install(this, QStringLiteral("3_11_h.htm"));
    }
}

QString TBookView::bookCaption() const { return bookPanel_->title(); }
QString TBookView::pageCaption() const { return pagePanel_->title(); }

void TBookView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Focus and export visibility are set on the first show only; later shows leave the user's
    // focus alone.
    if (shown_) return;
    shown_ = true;
    // Export buttons show only for users who can manage. exportCommand checks again because the
    // marker menu entry is not in this list.
    for (QPushButton* b : exportButtons_) b->setVisible(Login().canManage());
    if (kind() == BookKind::Kp) {
        entry_->xjuso1Select();
        entry_->districtBox()->setFocus();
    } else {
        fBname_->setFocus();
        fBname_->selectAll();
    }
}

void TBookView::exportCommand(const std::function<void()>& command) {
    // Export is hidden above level 1; the command checks it as well.
    if (!Login().canManage()) throw VzError(QStringLiteral("사용 권한이 없는 기능입니다! 확인하십시오."));
    command();
}

void TBookView::ClearViewResults() {
    view_->setPanMode(1);
    bookFlag_ = pageFlag_ = matchFlag_ = false;
    // Layers and image are cleared only when an image is loaded.
    if (!view_->isEmpty()) {
        view_->ClearLayers();
        view_->clearImage();
    }
    // Only the grids are emptied; the panel titles keep their last counts until the next listing.
    xgrid_->clearRows();
    fgrid_->clearRows();
    ogrid_->clearRows();
}

// Setting the index keeps the combo in step when this is called directly. search() picks its field
// by that index, so the enabled field and the searched field always agree.
void TBookView::bkckChange(int item) {
    bkck_->setCurrentIndex(item);
    QLineEdit* on = item == 0 ? fBname_ : fBid_;
    QLineEdit* off = item == 0 ? fBid_ : fBname_;
    on->setEnabled(true);
    off->setEnabled(false);
    on->setFocus();
    on->selectAll();
}

void TBookView::addBook(const PendingBook& b) {
    // The cells go to columns 1 to 3, with the code in hidden column 3. Each new row is selected,
    // so after a listing the last book is selected.
    const int r = xgrid_->addRow({b.kname, b.bname, QString::number(b.xcode)});
    xgrid_->setRowColors(r, kLoadedRow);
    xgrid_->selectDataRow(r);
}

void TBookView::search() {
    QList<PendingBook> found;
    if (kind() == BookKind::Kp) {
        bool ok = false;
        const int main = entry_->mainText().trimmed().toInt(&ok);
        // A missing village or a main number that is empty, not numeric or 0 stops the search. For
        // example "0" and "12a" are both refused.
        if (entry_->villageText().isEmpty() || !ok || main == 0) {
            Msg::info(this, QStringLiteral("검색할 주소를 입력하십시오!"));
            entry_->districtBox()->setFocus();
            return;
        }
        // An empty sub number searches 0 and leaves ok true from the main number. "3" gives 3, and
        // "3a" sets ok false and is refused.
        const int sub = entry_->subText().trimmed().isEmpty() ? 0 : entry_->subText().trimmed().toInt(&ok);
        if (!ok) {
            Msg::info(this, QStringLiteral("부번이 숫자가 아닙니다! 확인하십시오."));
            entry_->subNumber()->setFocus();
            return;
        }
        // The zip code comes from the district and village names.
        found = store_->searchParcel(C8_Lib::GetZipCode(entry_->districtText(), entry_->villageText()),
                                     entry_->san(), main, sub);
    } else {
        const bool byNumber = bkck_->currentIndex() == 1;
        QLineEdit* field = byNumber ? fBid_ : fBname_;
        if (field->text().trimmed().isEmpty()) {
            Msg::info(this, byNumber ? QStringLiteral("검색할 등록번호를 입력하십시오!")
                                     : QStringLiteral("검색할 등록명칭을 입력하십시오!"));
            field->setFocus();
            return;
        }
        // The number is normalised with dashes and written back to the field, so the search and
        // the later page matching use the same text.
        if (byNumber) fBid_->setText(C8_Lib::AddRegNoDash(fBid_->text()));
        found = store_->searchRegistration(byNumber, field->text());
        // Remembered only when books were found, so xgridDblClick matches pages against the last
        // search that found any.
        if (!found.isEmpty()) {
            searchByNumber_ = byNumber;
            searchText_ = field->text();
        }
    }
    // On no result the earlier listing stays, because ClearViewResults runs only after this check.
    if (found.isEmpty()) {
        Msg::info(this, QStringLiteral("검색한 대장이 존재하지 않습니다."));
        if (kind() == BookKind::Kp) entry_->districtBox()->setFocus();
        return;
    }
    ClearViewResults();
    for (int i = 0; i < found.size(); ++i) {
        addBook(found[i]);
        // Integer percent: with 3 books the bar reads 33, 66 and 100.
        bar_->setValue((i + 1) * 100 / found.size());
    }
    bookFlag_ = true;
    // A single book opens its pages at once, as if double-clicked.
    if (found.size() == 1) {
        xgrid_->selectDataRow(1);
        xgridDblClick();
    }
    bookPanel_->setTitle(QStringLiteral("검색된 대장 : %1건").arg(found.size()));
    zoom_->setFocus();
}

void TBookView::xgridDblClick() {
    const int row = xgrid_->selectedDataRow();
    // Needs books listed, a selected row and a book code in hidden column 3.
    if (!bookFlag_ || row == 0 || xgrid_->cell(3, row).isEmpty()) return;
    const qint64 code = xgrid_->cell(3, row).toLongLong();
    // Cleared while the list is refilled, so fgridClick ignores a half-filled list.
    pageFlag_ = false;
    fgrid_->clearRows();
    const QList<BookPage> pages = store_->pages(code);
    for (int i = 0; i < pages.size(); ++i) {
        const BookPage& p = pages[i];
        // The cells are 순번, kind name, the bb registration name, then path and name, matching the
        // columns set in buildUi.
        QStringList cells = {QString::number(p.fcode), store_->kindName(p.bkind)};
        if (kind() == BookKind::Bb) cells << p.bname;
        cells << p.fpath << p.fname;
        const int r = fgrid_->addRow(cells);
        fgrid_->setRowColors(r, kLoadedRow);
        // item() takes 0-based table rows, while addRow returns the 1-based data row.
        fgrid_->item(r - 1, kNumber)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        bar_->setValue((i + 1) * 100 / pages.size());
    }
    pageFlag_ = true;

    // kp matches pages by the parcel in the entry now, which may have been edited since the
    // search. bb matches by the remembered search text and mode.
    QList<int> matches;
    if (kind() == BookKind::Kp) {
        bool ok = false;
        const int main = entry_->mainText().trimmed().toInt(&ok);
        const int sub = entry_->subText().trimmed().toInt();
        // A main number that does not parse is passed as 0.
        matches = store_->parcelPages(code, C8_Lib::GetZipCode(entry_->districtText(), entry_->villageText()),
                                      entry_->san(), ok ? main : 0, sub);
        if (!matches.isEmpty()) ogrid_->clearRows();   // none found: the list stays as it was
    } else {
        ogrid_->clearRows();
        matches = store_->registrationPages(code, searchByNumber_, searchText_);
    }
    for (int m : matches) {
        const int r = ogrid_->addRow({QString::number(m)});
        ogrid_->item(r - 1, 1)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    matchFlag_ = ogrid_->dataRowCount() > 0;
    // The match panel shows only for two or more matches; a single match is selected directly.
    ownPanel_->setVisible(ogrid_->dataRowCount() >= 2);
    // kp always selects the first match row, bb only when there is exactly one. Only bb then moves
    // the page list to it through ogridClick.
    if (kind() == BookKind::Kp || ogrid_->dataRowCount() == 1) ogrid_->selectDataRow(1);
    if (kind() == BookKind::Bb) {
        ogridClick();
        zoom_->setFocus();
    }
    pagePanel_->setTitle(QStringLiteral("검색된 서류 : %1건").arg(pages.size()));
}

void TBookView::ogridClick() {
    const int row = ogrid_->selectedDataRow();
    if (!matchFlag_ || row == 0 || ogrid_->cell(1, row).isEmpty()) return;
    const int page = ogrid_->cell(1, row).toInt();
    // Every row with that 순번 is selected in turn without stopping, so with duplicate numbers the
    // last one stays selected.
    for (int r = 1; r <= fgrid_->dataRowCount(); ++r)
        if (fgrid_->cell(kNumber, r).toInt() == page) fgrid_->selectDataRow(r);
}

QString TBookView::storedFile(int row) const {
    // Returns an empty path for no selection or a row without a file name; otherwise the store
    // joins the path and name columns.
    if (row == 0 || fgrid_->cell(nameColumn(kind()), row).isEmpty()) return QString();
    return store_->filePath(fgrid_->cell(pathColumn(kind()), row), fgrid_->cell(nameColumn(kind()), row));
}

void TBookView::showPageRow(int row) {
    if (!view_->isEmpty()) view_->ClearLayers();
    // The zoom item depends on the page kind, so drawings and documents open at their own scales.
    showPage(view_, zoom_, storedFile(row), kpKindZoomItem(fgrid_->cell(kKind, row)));
}

void TBookView::fgridClick() {
    const int row = fgrid_->selectedDataRow();
    if (!pageFlag_ || row == 0 || fgrid_->cell(kNumber, row).isEmpty()) return;
    const QString file = storedFile(row);
    const QString kindName = fgrid_->cell(kKind, row);
    // kp shows the page and hands focus back to the page list.
    if (kind() == BookKind::Kp) {
        showPageRow(row);
        fgrid_->setFocus();
        return;
    }
    // Each bb page starts with default brightness, no smoothing and unedited output.
    tools_->resetBrightness();
    smooth_->setChecked(false);
    tools_->setEditedOutput(false);
    if (kindName != QStringLiteral("기타도면")) {
        // All bb kinds other than 기타도면 open through showPage at the login's idnscale.
        showPage(view_, zoom_, file, Login().idnscale);
        return;
    }
    // "기타도면" pages (large TIFF drawings) are read off the window thread and halved above
    // 10000 pixels.
    zoom_->chooseItem(9);
    zoom_->ScaleComboChange();
    // Drawings skip showPage, so no waiting picture is shown; the zoom is set just above instead.
    ScanOpen::openDrawing(this, view_, file);
}

void TBookView::printPages() {
    // Nothing prints while no page is shown.
    if (view_->isEmpty()) return;
    // With edited output on, the file is left empty in place of the row's stored file. The kind
    // name goes with the request for the KindAndPsize rule.
    auto request = [this](int row) {
        PageOutput::PageRequest r;
        r.file = tools_->editedOutput() ? QString() : storedFile(row);
        r.kindName = fgrid_->cell(kKind, row);
        r.rule = PageOutput::PageRequest::KindAndPsize;
        return r;
    };
    if (kind() == BookKind::Bb) {
        // bb prints only the selected page, with no range.
        output_->PrintPage(request(fgrid_->selectedDataRow()));
        return;
    }
    // Each page of a range is shown while it prints; the selected row of the list stays.
    output_->PrintRange(range_->isChecked(), psu1_, psu2_, fgrid_->selectedDataRow(), fgrid_->dataRowCount(),
                        [this](int row) {
                            // Returns the row's file after showing it, for PrintRange to print.
                            showPageRow(row);
                            return storedFile(row);
                        },
                        request);
}
