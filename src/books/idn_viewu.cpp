/*
 * Runs the resolution-book lookup window: three search tabs (year or title, a parcel before or
 * after the movement, an applicant) fill the book list, opening a book fills its page list and,
 * for parcel and applicant searches, a side list of the pages that matched, and a click on a page
 * shows it in the image panel. Data goes from IdnStore queries into xgrid_ (books), ygrid_ (pages)
 * and zgrid_ (matched pages). The three loaded flags gate the click handlers, so clicks on empty
 * or cleared grids do nothing, and ResetSearch drops all three with the grids. Print, preview and
 * export commands find the current page's file through pageFile, and the export commands also
 * demand manage rights when clicked.
 */
#include "books/idn_viewu.h"
#include "books/book_common.h"
#include "books/book_ui.h"
#include "books/idn_factories.h"
#include "books/idn_ui.h"

#include "address/address_entry.h"
#include "address/entry_fields.h"
#include "address/number_fields.h"
#include "address/window_keys.h"
#include "platform/app_paths.h"
#include "platform/image_loader.h"
#include "platform/message_box.h"
#include "platform/printer_choice.h"
#include "platform/text_codec.h"
#include "platform/vz_error.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "shell/window_fit.h"
#include "shell/window_help.h"
#include "viewer/image_panel.h"
#include "viewer/page_output.h"
#include "viewer/scale_combo.h"
#include "viewer/image_tools.h"
#include "viewer/viewer_tools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Book list columns: column 0 is the unnamed first column, and data columns follow in the order of
// the captions given in buildUi.
enum { BBook = 1, BName, BReg, BYear, BKname, BBname };   // book list
// Page list columns; PPath and PName are hidden and are read by pageFile to build the page's file
// path.
enum { PNo = 1, PKind, PGubun, PPath, PName };            // page list
} // namespace

Tidn_view::Tidn_view(QWidget* parent) : QWidget(parent) {
    // With this attribute the window frees itself when it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("이동결의서 조회"));
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);   // the title bar's minimise button
    buildUi();
    // The save folder comes from the idn section of the settings, empty when the key is absent.
    savedir_ = Ini().readString(QStringLiteral("idn"), QStringLiteral("savedir"), QString());
    // A folder the store cannot open does not stop the window from opening: store_ stays empty,
    // pageFile returns empty paths, and xgridDblClick builds the store again when a book is
    // opened.
    try {
        store_ = std::make_unique<IdnStore>(savedir_);
    } catch (const VzError&) {
        store_.reset();   // showing a page reports the folder
    }
    // ResetSearch uses view_ and the grids, so it can only run after buildUi.
    ResetSearch();
    // The year search starts at the current calendar year.
    year_->setText(QString::number(QDate::currentDate().year()));
    parcel_.entry->LoadDistrictList();
}

Tidn_view::~Tidn_view() = default;

void Tidn_view::buildUi() {
    // Two columns: the search controls and lists on the left at their natural width, the picture
    // and its tools on the right taking the remaining width.
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left, 0);

    auto* searchBox = new QGroupBox(QStringLiteral("지번 검색"), this);
    auto* sl = new QVBoxLayout(searchBox);
    tabs_ = new QTabWidget(searchBox);
    // 대장검색
    tabs_->addTab(IdnUi::newYearOrTextTab(QStringLiteral("서류명칭 :"), &byYear_, &year_, &byTitle_, &title_),
                  QStringLiteral("대장검색"));
    // 지번검색
    AddressEntryOptions opt;
    opt.selectNumbersOnEntry = true;
    opt.numbers = AddressEntryOptions::Numbers::NumberFields;
    parcel_ = IdnUi::ParcelTab::create(opt);
    tabs_->addTab(parcel_.tab, QStringLiteral("지번검색"));
    // 신청인검색
    auto* t2 = new QWidget;
    auto* g2 = new QGridLayout(t2);
    ownChoice_ = new QComboBox(t2);
    ownChoice_->addItems({QStringLiteral("성명 :"), QStringLiteral("등록번호(앞6자리) :"), QStringLiteral("성명+등록번호 :")});
    oname_ = new ByteLimitedEdit(50, t2);
    oreg_ = new QLineEdit(t2);
    // The mask admits six digits only; the field starts at 000000, which suiButton1Click treats as
    // no number typed.
    oreg_->setInputMask(QStringLiteral("000000"));
    oreg_->setText(QStringLiteral("000000"));
    oreg_->setToolTip(QStringLiteral("주민등록번호 앞 6자리"));
    typedBlankIsZero(oreg_);
    g2->addWidget(ownChoice_, 0, 0, 1, 2);
    g2->addWidget(new QLabel(QStringLiteral("성명 :"), t2), 1, 0);
    g2->addWidget(oname_, 1, 1);
    g2->addWidget(new QLabel(QStringLiteral("등록번호 :"), t2), 2, 0);
    g2->addWidget(oreg_, 2, 1);
    tabs_->addTab(t2, QStringLiteral("신청인검색"));
    sl->addWidget(tabs_);
    sl->addLayout(IdnUi::newSearchRow(searchBox, &bar_, &search_));
    left->addWidget(searchBox);

    // The book list: the book code column is hidden, and the name and number columns are shown
    // only after an applicant search.
    bookPanel_ = IdnUi::newListPanel(QStringLiteral("검색된 대장"), this, &xgrid_,
                                     {QString(), QStringLiteral("book"), QStringLiteral("성명"), QStringLiteral("등록번호"),
                                      QStringLiteral("연도"), QStringLiteral("분류번호"), QStringLiteral("서류명칭")},
                                     {30, 0, 150, 60, 50, 100, 200}, {BBook});
    left->addWidget(bookPanel_, 1);

    pagePanel_ = IdnUi::newListPanel(QStringLiteral("검색된 서류"), this, &ygrid_,
                                     {QString(), QStringLiteral("순번"), QStringLiteral("문서종류"), QStringLiteral("이동종목"),
                                      QStringLiteral("path"), QStringLiteral("name")},
                                     {30, 45, 120, 100}, {PPath, PName});
    // pageBar_ sits under the page list in the panel's own layout and tracks the loading of a
    // book's pages.
    pageBar_ = new QProgressBar(pagePanel_);
    pagePanel_->layout()->addWidget(pageBar_);
    left->addWidget(pagePanel_, 1);

    // ---- picture and tools ----
    auto* right = new QVBoxLayout;
    root->addLayout(right, 1);
    auto* tools = new QGridLayout;
    view_ = new ImagePanel(this);
    view_->setBackgroundColor(Qt::black);   // the page stands on black
    zoom_ = new ScaleCombo(ScaleCombo::ListA, this);
    zoom_->setPanel(view_);
    output_ = new PageOutput(view_, this);
    // Each tool button runs its command through guardedCommand with this window.
    auto button = [&](const QString& caption, std::function<void()> f, int r, int c) {
        auto* b = new QPushButton(caption, this);
        tools->addWidget(b, r, c);
        connect(b, &QPushButton::clicked, this, [this, f] { guardedCommand(this, f); });
        return b;
    };
    tools->addWidget(new QLabel(QStringLiteral("화면비율"), this), 0, 0);
    tools->addWidget(zoom_, 0, 1);
    auto* print = button(QStringLiteral("출력"), [this] { printPages(); }, 2, 0);
    print->setToolTip(QStringLiteral("프린터 출력"));
    edited_ = new QCheckBox(QStringLiteral("수정출력"), this);
    edited_->setToolTip(QStringLiteral("수정된 이미지 출력"));
    rangeOn_ = new QCheckBox(QStringLiteral("인쇄범위"), this);
    // Creates from_ and to_, which printPages passes as the bounds of a page range when 인쇄범위 is
    // checked.
    BookUi::newPrintRange(this, print, &from_, &to_);
    tools->addWidget(edited_, 2, 1);
    tools->addWidget(rangeOn_, 2, 2);
    tools->addWidget(from_, 2, 3);
    tools->addWidget(to_, 2, 4);
    button(QStringLiteral("프린터 변경"), [] { PrinterChoice::choose(nullptr); }, 2, 5)->setToolTip(QStringLiteral("기본 프린터 변경"));
    tools->addWidget(BookUi::newTimestampButton(this), 2, 6);
    // Wraps a command so that, without manage rights, it throws a VzError with the rights message
    // instead of running; the throw goes to the guardedCommand that called it.
    auto manager = [this](std::function<void()> f) {
        return [this, f] {
            if (!Login().canManage()) throw VzError(QStringLiteral("사용 권한이 없는 기능입니다! 확인하십시오."));
            f();
        };
    };
    // The export commands in a row of their own that goes on in a second line where the window
    // is narrow.
    auto* exports = new WindowFit::WrappingRow;
    auto exportButton = [&](const QString& caption, std::function<void()> f) {
        auto* b = new QPushButton(caption, this);
        exports->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, f = manager(std::move(f))] { guardedCommand(this, f); });
        return b;
    };
    // Collected in managerButtons_ so showEvent can hide them for users whose userpower is above
    // 1.
    managerButtons_ << exportButton(QStringLiteral("화면 캡쳐 출력"), [this] { output_->CapturePrint(false); });
    managerButtons_ << exportButton(QStringLiteral("MicroSoft Word로 보내기"), [this] {
        // The Word export takes the current page's file; with no page selected, pageFile gives an
        // empty path.
        output_->ImageToWord(pageFile(ygrid_->selectedDataRow()), edited_->isChecked(), PagePrint::cardMissingMessage());
    });
    managerButtons_ << exportButton(QStringLiteral("화면 캡쳐 저장"), [this] { output_->CaptureSave(); });
    managerButtons_ << exportButton(QStringLiteral("화면 캡쳐 MicroSoft Word로 보내기"), [this] { output_->CaptureToWord(); });
    // The 한글 buttons write no document.
    managerButtons_ << exportButton(QStringLiteral("한글로 저장"), [this] { output_->HwpSave(false, false); });
    managerButtons_ << exportButton(QStringLiteral("화면 캡쳐 한글로 저장"), [this] { output_->HwpSave(true, false); });
    right->addLayout(tools);
    right->addLayout(exports);

    ViewerToolSpec spec;
    spec.buttons = ViewerToolSpec::viewButtons(QStringLiteral("돋보기 활성화"), QStringLiteral("돋보기 환경"),
                                               QStringLiteral("90도 회전"), QStringLiteral("180도 회전"));
    spec.menu = ViewerToolSpec::viewMenu({ViewerTool::Stamp, QStringLiteral("마커 실행")});
    // With 수정출력 checked the preview receives an empty file name instead of the stored page file,
    // the same choice printPages makes.
    spec.menu.append({ViewerTool::Custom, QStringLiteral("인쇄 미리보기"), QString(), [this] {
                          output_->PreviewPage(edited_->isChecked() ? QString() : pageFile(ygrid_->selectedDataRow()));
                      }});
    spec.keys = ViewerToolSpec::viewKeys();
    spec.lens = ViewerToolSpec::LensToggled;
    spec.stampFile = QStringLiteral("NameMarker06.bmp");
    // 다시 열기 reloads through reopenPage, which also resets the brightness.
    spec.reopen = [this] { reopenPage(); };
    viewerTools_ = new ViewerToolSet(this, view_, zoom_, spec);
    viewerTools_->bindEditedOutput(edited_);
    right->addWidget(viewerTools_->toolBar());
    right->addWidget(viewerTools_->lensPanel());
    auto* viewRow = new QHBoxLayout;
    viewRow->addWidget(view_, 1);
    // The duplicate page panel, 120 pixels wide, stands to the right of the picture.
    sidePanel_ = IdnUi::newDuplicatePanel(QStringLiteral("중복 서류"), 120, this, &zgrid_);
    viewRow->addWidget(sidePanel_);
    right->addLayout(viewRow, 1);

    // ---- wiring ----
    connect(ownChoice_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        // Index 1 is the number-only choice; the name and the name-plus-number choices start at
        // the name field.
        QLineEdit* f = i == 1 ? oreg_ : oname_;
        f->setFocus();
        f->selectAll();
    });
    year_->setNext(search_);   // the year field takes Enter itself
    // Enter in these fields only moves the focus to the search button; a second Enter there starts
    // the search.
    for (QLineEdit* f : {title_, oname_, oreg_})
        connect(f, &QLineEdit::returnPressed, search_, [this] { search_->setFocus(); });
    // The parcel tab's own search step runs the same search as the button.
    parcel_.wire(this, search_, [this] { suiButton1Click(); });
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) {
        // The duplicate panel belongs to parcel and applicant results: hidden on the year/title
        // tab, and elsewhere shown only with two or more matched pages.
        sidePanel_->setVisible(i != 0 && zgrid_->dataRowCount() >= 2);
        if (i == 0) (byTitle_->isChecked() ? static_cast<QWidget*>(title_) : year_)->setFocus();
        else if (i == 1) parcel_.entry->districtBox()->setFocus();
        else (ownChoice_->currentIndex() == 1 ? oreg_ : oname_)->setFocus();
    });
    connect(search_, &QPushButton::clicked, this, [this] { guardedCommand(this, [this] { suiButton1Click(); }); });
    connect(xgrid_, &Grid::rowActivated, this, [this] { guardedCommand(this, [this] { xgridDblClick(); }); });
    // Pages respond to a single click, books to row activation; cellClicked is a mouse signal, so
    // selecting a row from code shows nothing.
    connect(ygrid_, &QTableWidget::cellClicked, this, [this] { guardedCommand(this, [this] { ygridClick(); }); });
    connect(zgrid_, &QTableWidget::cellClicked, this, [this] { guardedCommand(this, [this] { zgridClick(); }); });

    auto key = [this](int k, std::function<void()> f) { WindowKeys::bind(this, k, std::move(f)); };
    WindowKeys::bindLotKeys(this, parcel_.entry);
    key(Qt::Key_F9, [this] { printPages(); });
    WindowHelp::install(this, QStringLiteral("3_11_h.htm"));
}

void Tidn_view::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Only the first show sets these up; later shows, such as after restoring from the minimised
    // state, change nothing.
    if (shownOnce_) return;
    shownOnce_ = true;
    // The export buttons are visible only for userpower 0 or 1; the manager wrapper still checks
    // canManage when one is clicked.
    for (QPushButton* b : managerButtons_) b->setVisible(Login().userpower <= 1);
    // The window opens on the parcel tab with the focus in the district list.
    tabs_->setCurrentIndex(1);
    parcel_.entry->xjuso1Select();
    parcel_.entry->districtBox()->setFocus();
}

void Tidn_view::ResetSearch() {
    // Layers and image are cleared only when the panel holds an image.
    if (!view_->isEmpty()) {
        view_->ClearLayers();
        view_->clearImage();
    }
    view_->setPanMode(1);
    // The flags drop with the grids, so clicks on old rows are ignored until new ones are loaded.
    booksLoaded_ = pagesLoaded_ = sideLoaded_ = false;
    xgrid_->clearRows();
    ygrid_->clearRows();
    zgrid_->clearRows();
}

void Tidn_view::suiButton1Click() {
    QList<IdnFound> found;
    bool applicant = false;
    // Puts the focus on the field the current tab searches with: title or year, the district list,
    // or the number or name field by the applicant choice.
    auto focusEmpty = [this] {
        const int t = tabs_->currentIndex();
        QWidget* w = t == 0 ? (byTitle_->isChecked() ? static_cast<QWidget*>(title_) : year_)
                            : t == 1 ? static_cast<QWidget*>(parcel_.entry->districtBox()) : (ownChoice_->currentIndex() == 1 ? oreg_ : oname_);
        w->setFocus();
    };
    const QString reg = oreg_->text().trimmed();
    switch (tabs_->currentIndex()) {
    case 0:
        if (byTitle_->isChecked()) {
            if (!IdnUi::searchTextGiven(this, title_)) return;
            // The title is searched as typed; only the check in searchTextGiven trims it.
            found = IdnStore::searchByTitle(title_->text());
        } else {
            found = IdnStore::searchByYear(year_->year());
        }
        break;
    case 1: {
        // findBooks shows its own message and moves the focus when the address is missing, so an
        // empty result here only returns.
        const std::optional<QList<IdnFound>> books = parcel_.findBooks(this);
        if (!books) return;
        found = *books;
        break;
    }
    default: {
        const QString name = oname_->text().trimmed();
        // The masked field reads 000000 when nothing was typed, so both that and empty count as no
        // number.
        const bool noReg = reg.isEmpty() || reg == QLatin1String("000000");
        if (name.isEmpty() && noReg) {
            Msg::info(this, QStringLiteral("검색할 신청인 정보를 입력하십시오!"));
            focusEmpty();
            return;
        }
        const int mode = ownChoice_->currentIndex();
        // A name-only search needs a name whose legacyByteLength is at least 3; shorter names get
        // the two-character message and the focus.
        if (mode == 0 && TextCodec::legacyByteLength(name) < 3) {   // "성명 :" only
            Msg::info(this, QStringLiteral("신청인명 검색은 최소 2글자 이상입니다!"));
            oname_->setFocus();
            return;
        }
        // Choice 0 maps to Name, 1 to Number, 2 to Both; name and number are passed whatever the
        // mode.
        found = IdnStore::searchByApplicant(mode == 0 ? IdnApplicantMode::Name : mode == 1 ? IdnApplicantMode::Number : IdnApplicantMode::Both,
                                            name, reg);
        applicant = true;
    }
    }
    // An empty result keeps the previous lists, since ResetSearch runs only once something was
    // found.
    if (found.isEmpty()) {
        Msg::info(this, QStringLiteral("검색한 대장이 존재하지 않습니다."));
        focusEmpty();
        return;
    }
    ResetSearch();
    // Remembered so that opening a book later knows whether the name and number cells hold
    // applicant values.
    lastApplicant_ = applicant;
    xgrid_->setColumnHidden(BName, !applicant);
    xgrid_->setColumnHidden(BReg, !applicant);
    for (int i = 0; i < found.size(); ++i) {
        const IdnFound& f = found[i];
        const int r = xgrid_->addRow({QString::number(f.xcode), f.oname, f.oreg, f.sdate, f.kname, f.bname});
        // addRow returns the 1-based data row while item() counts table rows from 0, hence r - 1.
        xgrid_->item(r - 1, BYear)->setTextAlignment(Qt::AlignCenter);
        // Each new row is selected in turn, so the last book ends up current.
        xgrid_->selectDataRow(r);
        // Progress in whole percent: 3 books give 33, 66 and 100.
        bar_->setValue((i + 1) * 100 / found.size());
    }
    xgrid_->setAllRowBackground(IdnUi::kLoadedRow);
    booksLoaded_ = true;
    // A single book is opened at once, as if its row had been activated.
    if (found.size() == 1) {
        xgrid_->selectDataRow(1);
        xgridDblClick();
    }
    bookPanel_->setTitle(QStringLiteral("검색된 대장 : %1건").arg(found.size()));
    zoom_->setFocus();
}

void Tidn_view::xgridDblClick() {
    const int row = xgrid_->selectedDataRow();
    // No selection or an empty book cell leaves the page list as it is.
    if (!booksLoaded_ || row == 0 || xgrid_->cell(BBook, row).isEmpty()) return;
    const qint64 book = xgrid_->cell(BBook, row).toLongLong();
    // The flag drops before the rows are cleared, so page clicks in between do nothing.
    pagesLoaded_ = false;
    ygrid_->clearRows();
    // Retries the store the constructor could not open; if it fails again, the throw leaves this
    // handler.
    if (!store_) store_ = std::make_unique<IdnStore>(savedir_);
    const QList<IdnPage> pages = store_->pages(book);
    for (int i = 0; i < pages.size(); ++i) {
        const IdnPage& p = pages[i];
        // Kind codes of 0 show as empty cells instead of a looked-up name.
        const int r = ygrid_->addRow({QString::number(p.fcode), p.xkind ? C8_Lib::GetIdnKindName(p.xkind) : QString(),
                                      p.gkind ? C8_Lib::GetIdnGubunName(p.gkind) : QString(), p.fpath, p.fname});
        ygrid_->item(r - 1, PNo)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        pageBar_->setValue((i + 1) * 100 / pages.size());
    }
    ygrid_->setAllRowBackground(IdnUi::kLoadedRow);
    pagesLoaded_ = true;
    QList<int> side;
    // Matched pages are sought for the tab that is current now: the parcel as typed on the parcel
    // tab, or the listed applicant's name and number after an applicant search; any other case
    // leaves the list empty.
    if (tabs_->currentIndex() == 1) {
        side = parcel_.pagesOf(book);
    } else if (tabs_->currentIndex() == 2 && lastApplicant_) {
        side = IdnStore::pagesWithApplicant(book, xgrid_->cell(BName, row), xgrid_->cell(BReg, row));
    }
    // For an empty list listDuplicates returns at once, leaving the side grid and sideLoaded_
    // untouched.
    IdnUi::listDuplicates(zgrid_, sidePanel_, side, &sideLoaded_);
    // Only on the year/title tab is the first page made current here, and selecting it does not
    // show it.
    if (tabs_->currentIndex() == 0 && ygrid_->dataRowCount() > 0) ygrid_->selectDataRow(1);
    pagePanel_->setTitle(QStringLiteral("검색된 서류 : %1건").arg(pages.size()));
}

QString Tidn_view::pageFile(int row) const {
    // Row 0 or a store that never opened gives an empty path; otherwise the store joins the hidden
    // path and name cells.
    if (row == 0 || !store_) return QString();
    return store_->filePath(ygrid_->cell(PPath, row), ygrid_->cell(PName, row));
}

void Tidn_view::showPage(int row) {
    const QString kind = ygrid_->cell(PKind, row);
    // Drawing kinds open at the login's ckscale zoom item, all other kinds at idnscale.
    IdnUi::showPage(view_, zoom_, pageFile(row), BookCommon::isDrawingKind(kind) ? Login().ckscale : Login().idnscale);
}

void Tidn_view::reopenPage() {
    const int row = ygrid_->selectedDataRow();
    // A page is shown only for a loaded list with a selected row whose number cell is filled;
    // otherwise the panel is emptied.
    if (pagesLoaded_ && row > 0 && !ygrid_->cell(PNo, row).isEmpty()) {
        showPage(row);
    } else {
        view_->ClearLayers();
        view_->clearImage();
    }
    // Brightness is reset in both cases.
    viewerTools_->tools()->resetBrightness();
}

void Tidn_view::ygridClick() {
    const int row = ygrid_->selectedDataRow();
    if (!pagesLoaded_ || row == 0 || ygrid_->cell(PNo, row).isEmpty()) return;
    showPage(row);
    ygrid_->setFocus();
}

// The side grid's page number is matched against the PNo column of the page list.
void Tidn_view::zgridClick() { IdnUi::selectDuplicate(zgrid_, sideLoaded_, ygrid_, PNo); }

// The range fields built by BookUi::newPrintRange, exposed under these names.
QLineEdit* Tidn_view::psu1() const { return from_; }
QLineEdit* Tidn_view::psu2() const { return to_; }

void Tidn_view::printPages() {
    // The current row is passed so PrintRange can print it alone when no range is chosen and keep
    // it selected afterwards.
    const int current = ygrid_->selectedDataRow();
    // Printed from the preview window; each page of a range is shown while it prints and the
    // selected row of the list stays.
    output_->PrintRange(rangeOn_->isChecked(), from_, to_, current, ygrid_->dataRowCount(),
        [this](int row) {
            // For each printed row the page is shown first, then its file is returned.
            showPage(row);
            return pageFile(row);
        },
        [this](int row) {
            PageOutput::PageRequest r;
            // With 수정출력 checked the request carries no file name, matching the preview menu item.
            r.file = edited_->isChecked() ? QString() : pageFile(row);
            r.kindName = ygrid_->cell(PKind, row);
            r.rule = PageOutput::PageRequest::KindAndPsize;
            r.preview = true;
            return r;
        });
}

// Opens as a top-level, maximized window; the constructor's WA_DeleteOnClose frees it when closed.
QWidget* createIdnViewWindow(QWidget* parent) {
    auto* w = new Tidn_view(parent);
    w->setWindowFlag(Qt::Window, true);
    w->setWindowState(Qt::WindowMaximized);
    return w;
}
