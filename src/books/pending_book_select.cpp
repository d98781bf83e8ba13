/*
 * Search-and-edit window for pending books of one kind. search looks up the code typed or picked
 * in regcode_ and lists the single book found in xgrid_. Clicking that row loads the book and its
 * pages from the store into shownBook_ and shownPages_ and fills fgrid_. Clicking a page row
 * previews its scan and copies its stored kind and parcel or name fields into the editors.
 * enterPage writes the editor values back through the store and moves to the next row; changeBook
 * and withdrawBook act on the cached book and then re-run search. fgrid_ columns differ by kind,
 * so they are looked up by name through col.
 */
#include "books/pending_book_select.h"
#include "books/book_ui.h"

#include "address/address_entry.h"
#include "address/entry_fields.h"
#include "address/window_keys.h"
#include "books/pending_book_window.h"
#include "platform/message_box.h"
#include "platform/vz_error.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "viewer/image_panel.h"
#include "viewer/scale_combo.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace BookWindow;

namespace {
// Cell texts compared in fgridClick. A kind equal to kNoData leaves the kind combo unchanged, and
// a district equal to kUnregistered leaves the address entry unchanged. enterPage writes
// kUnregistered for pages without a parcel.
const QString kNoData = QStringLiteral("자료없음");
const QString kUnregistered = QStringLiteral("미등록");
}

// The store comes from PendingBookWindow. Its kinds fill both kind combos in the same order, which
// chooseKind relies on when it picks an item by index. Only control-point books have an address
// entry, so only they load the district list. The missing-restore-folder message is posted with a
// zero timer so it appears after construction.
TBookSelect::TBookSelect(BookKind kind, QWidget* parent) : PendingBookWindow(kind, true, parent) {
    setWindowTitle(BookKindInfo::of(kind).title + QStringLiteral(" 입력 및 수정"));
    buildUi();
    ClearBookSearch();
    for (const auto& [code, name] : store_->kinds()) {
        bkind_->addItem(name);
        addKind_->addItem(name);
    }
    if (kind == BookKind::Kp) entry_->LoadDistrictList();
    LoadPendingCodes();
    if (!store_->restoreFolderExists()) {
        // Withdrawing stays refused until the restore folder exists; no other folder stands in.
        QTimer::singleShot(0, this, [this] { Msg::info(this, PendingBookStore::noRestoreMessage()); });
    }
}

TBookSelect::~TBookSelect() = default;

// Maps a column name to its index in fgrid_ for the current kind. Index 0 is the unnamed first
// column, so "path" is 9 for Kp and 6 otherwise. indexOf gives -1 for a name not in the list.
int TBookSelect::col(const char* name) const {
    const QString n = QString::fromLatin1(name);
    if (kind() == BookKind::Kp) {
        static const QStringList kp = {"", "number", "kind", "input", "district", "village", "san", "main", "sub", "path", "name"};
        return int(kp.indexOf(n));
    }
    static const QStringList bb = {"", "number", "kind", "bname", "bid", "input", "path", "name"};
    return int(bb.indexOf(n));
}

// Builds the search box, the found-book grid, the three-tab editor, the page grid and the preview,
// then wires the commands. Kp gets an address entry on the page tab, and the other kind gets name
// and number edits. Later code tests entry_ or fBname_ before using them.
void TBookSelect::buildUi() {
    const BookKind k = kind();
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left, 0);

    auto* find = new QGroupBox(QStringLiteral("대기중인 대장 검색"), this);
    auto* fl = new QVBoxLayout(find);
    searchTabs_ = new QTabWidget(find);
    auto* attr = new QWidget;
    auto* al = new QFormLayout(attr);
    auto* attrKname = new QLineEdit(attr);
    // The attribute-search tab holds only a disabled field, and search refuses that tab with a
    // message, so lookups go by code.
    attrKname->setEnabled(false);
    al->addRow(QStringLiteral("분류번호 :"), attrKname);
    searchTabs_->addTab(attr, QStringLiteral("속성검색"));
    auto* codeTab = new QWidget;
    auto* cl = new QHBoxLayout(codeTab);
    regcode_ = new QComboBox(codeTab);
    regcode_->setEditable(true);
    // Typed codes are not added to the list, which holds only the codes loaded by
    // LoadPendingCodes.
    regcode_->setInsertPolicy(QComboBox::NoInsert);
    auto* reload = new QPushButton(codeTab);
    reload->setToolTip(QStringLiteral("대기 대장 다시 읽기"));
    reload->setFixedWidth(24);
    cl->addWidget(new QLabel(QStringLiteral("등록코드 :"), codeTab));
    cl->addWidget(regcode_, 1);
    cl->addWidget(reload);
    searchTabs_->addTab(codeTab, QStringLiteral("코드검색"));
    fl->addWidget(searchTabs_);
    auto* searchButton = new QPushButton(QStringLiteral("검색"), find);
    bar_ = new QProgressBar(find);
    bar_->setRange(0, 100);
    auto* sr = new QHBoxLayout;
    sr->addWidget(searchButton);
    sr->addWidget(bar_, 1);
    fl->addLayout(sr);
    left->addWidget(find);

    bookPanel_ = new QGroupBox(QStringLiteral("검색된 대장"), this);
    auto* bl = new QVBoxLayout(bookPanel_);
    xgrid_ = new Grid(bookPanel_);
    // The hidden fourth column holds the xcode that currentBook reads from row 1.
    xgrid_->setColumns({QString(), QStringLiteral("분류번호"), QStringLiteral("대장명칭"), QStringLiteral("xcode")}, {30, 90, 200, 0});
    xgrid_->setColumnHidden(3, true);
    xgrid_->setMaximumHeight(90);
    bl->addWidget(xgrid_);
    left->addWidget(bookPanel_);

    sel_ = new QTabWidget(this);
    {   // page 0: the book
        auto* w = new QWidget;
        auto* v = new QVBoxLayout(w);
        auto* book = new QGroupBox(QStringLiteral("수정할 한 권의 정보"), w);
        auto* f = new QFormLayout(book);
        sKname_ = new ByteLimitedEdit(50, book);
        sBname_ = new ByteLimitedEdit(200, book);
        change_ = new QPushButton(QStringLiteral("수정"), book);
        f->addRow(QStringLiteral("분류번호 :"), sKname_);
        f->addRow(QStringLiteral("서류명칭 :"), sBname_);
        f->addRow(QString(), change_);
        v->addWidget(book);
        auto* add = new QGroupBox(QStringLiteral("서류 추가"), w);
        auto* af = new QFormLayout(add);
        auto* addNumber = new QLineEdit(add);
        addKind_ = new QComboBox(add);
        auto* choose = new QPushButton(QStringLiteral("서류선택"), add);
        auto* addButton = new QPushButton(QStringLiteral("추가"), add);
        choose->setEnabled(false);   // this window adds no single pages
        addButton->setEnabled(false);
        af->addRow(QStringLiteral("문서순번 :"), addNumber);
        af->addRow(QStringLiteral("서류종류 :"), addKind_);
        auto* ab = new QHBoxLayout;
        ab->addWidget(choose);
        ab->addWidget(addButton);
        af->addRow(ab);
        v->addWidget(add);
        deletePanel_ = new QGroupBox(QStringLiteral("한 권 삭제"), w);
        // Ticking the box shows the delete button and unticking hides it. ClearBookSearch unticks
        // it on every search.
        deletePanel_->setCheckable(true);
        auto* dl = new QVBoxLayout(deletePanel_);
        auto* del = new QPushButton(QStringLiteral("삭제"), deletePanel_);
        del->setToolTip(QStringLiteral("복구 폴더로 한 권 복구"));
        dl->addWidget(del);
        connect(deletePanel_, &QGroupBox::toggled, del, &QWidget::setVisible);
        connect(del, &QPushButton::clicked, this, [this] { guardedCommand(this, [this] { withdrawBook(); }); });
        v->addWidget(deletePanel_);
        v->addStretch(1);
        sel_->addTab(w, QStringLiteral("대장속성수정 및 서류추가"));
    }
    {   // page 1: the page
        auto* w = new QWidget;
        auto* v = new QVBoxLayout(w);
        auto* box = new QGroupBox(QStringLiteral("서류 종류 입력/수정"), w);
        auto* f = new QFormLayout(box);
        bkind_ = new QComboBox(box);
        f->addRow(QStringLiteral("서류종류 :"), bkind_);
        enter_ = new QPushButton(QStringLiteral("입력/수정"), box);
        // Kp pages take a parcel: districts and villages ordered by name, main and sub numbers of
        // at most four characters, and a label that shows the village code.
        if (k == BookKind::Kp) {
            AddressEntryOptions opt;
            opt.districtOrder = AddressEntryOptions::Order::ByName;
            opt.villageOrder = AddressEntryOptions::Order::ByName;
            opt.numbers = AddressEntryOptions::Numbers::NumberFields;
            entry_ = new AddressEntry(opt, box);
            entry_->mainNumber()->setMaxLength(4);
            entry_->subNumber()->setMaxLength(4);
            mjuso_ = new QLabel(QStringLiteral("00000"), box);
            entry_->setVillageCodeLabel(mjuso_);
            entry_->setAfterSubNumber(enter_);
            f->addRow(entry_);
            f->addRow(QStringLiteral("지역코드 :"), mjuso_);
            auto* clear = new QPushButton(QStringLiteral("지번 제거"), box);
            connect(clear, &QPushButton::clicked, this, [this] { guardedCommand(this, [this] { clearParcel(); }); });
            f->addRow(QString(), clear);
        } else {
            fBname_ = new ByteLimitedEdit(200, box);
            fBid_ = new ByteLimitedEdit(200, box);
            for (QLineEdit* e : {fBname_, fBid_}) e->setToolTip(QStringLiteral("최대 한글 100자리"));
            f->addRow(QStringLiteral("등록명칭 :"), fBname_);
            f->addRow(QStringLiteral("등록번호 :"), fBid_);
            // Enter walks from the name to the number, then to the enter button.
            connect(fBname_, &QLineEdit::returnPressed, this, [this] { fBid_->setFocus(); fBid_->selectAll(); });
            connect(fBid_, &QLineEdit::returnPressed, this, [this] { enter_->setFocus(); });
            f->addRow(new QLabel(QStringLiteral("F5 : 등록대장정리결의서\nF6 : 등록번호부여신청서\nF7 : 마을회규약\n"
                                                "F8 : 대표자선정결의서\nF9 : 입력 실행"), box));
        }
        f->addRow(QString(), enter_);
        v->addWidget(box);
        v->addStretch(1);
        sel_->addTab(w, QStringLiteral("서류속성입력 및 수정"));
    }
    // page 2: image changes are not offered by this window
    sel_->addTab(BookUi::newImageEditPage(), QStringLiteral("이미지 수정"));
    sel_->setMaximumHeight(280);
    left->addWidget(sel_);

    pagePanel_ = new QGroupBox(QStringLiteral("검색된 서류"), this);
    auto* pl = new QVBoxLayout(pagePanel_);
    fgrid_ = new Grid(pagePanel_);
    if (k == BookKind::Kp)
        fgrid_->setColumns({QString(), QStringLiteral("순번"), QStringLiteral("서류종류"), QStringLiteral("입력"),
                            QStringLiteral("구읍면"), QStringLiteral("동리"), QStringLiteral("구분"), QStringLiteral("본번"),
                            QStringLiteral("부번"), QStringLiteral("xfile"), QStringLiteral("xname")},
                           {30, 40, 100, 30, 70, 70, 40, 40, 40, 0, 0});
    else
        fgrid_->setColumns({QString(), QStringLiteral("순번"), QStringLiteral("서류종류"), QStringLiteral("등록명칭"),
                            QStringLiteral("등록번호"), QStringLiteral("입력"), QStringLiteral("xfile"), QStringLiteral("xname")},
                           {30, 40, 120, 120, 100, 30, 0, 0});
    // The path and name columns are only used to locate the scan, so they are hidden for both
    // kinds.
    fgrid_->setColumnHidden(col("path"), true);
    fgrid_->setColumnHidden(col("name"), true);
    auto* pageDelete = new QPushButton(QStringLiteral("서류삭제"), pagePanel_);
    pageDelete->setToolTip(QStringLiteral("복구 폴더로 서류 복구"));
    pageDelete->setEnabled(false);
    pl->addWidget(fgrid_, 1);
    pl->addWidget(pageDelete);
    left->addWidget(pagePanel_, 1);

    auto* right = new QVBoxLayout;
    root->addLayout(right, 1);
    // newZoomRow creates view_ and zoom_ through the out-pointers, so neither exists before this
    // line.
    QHBoxLayout* top = BookUi::newZoomRow(this, &view_, &zoom_);
    top->addStretch(1);
    right->addLayout(top);
    right->addWidget(view_, 1);

    // ---- commands ----
    auto guarded = [this](void (TBookSelect::*cmd)()) { return [this, cmd] { guardedCommand(this, [&] { (this->*cmd)(); }); }; };
    connect(searchButton, &QPushButton::clicked, this, guarded(&TBookSelect::search));
    connect(reload, &QPushButton::clicked, this, guarded(&TBookSelect::LoadPendingCodes));
    connect(xgrid_, &QTableWidget::cellClicked, this, guarded(&TBookSelect::xgridClick));
    connect(fgrid_, &QTableWidget::cellClicked, this, guarded(&TBookSelect::fgridClick));
    connect(enter_, &QPushButton::clicked, this, guarded(&TBookSelect::enterPage));
    connect(change_, &QPushButton::clicked, this, guarded(&TBookSelect::changeBook));
    connect(sKname_, &QLineEdit::returnPressed, this, [this] { sBname_->setFocus(); });
    connect(sBname_, &QLineEdit::returnPressed, this, [this] { change_->setFocus(); });
    // Enter in the code box rejects non-numeric text. A positive code runs search; anything else,
    // such as "0", only reselects the text.
    connect(regcode_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        guardedCommand(this, [this] {
            const QString t = regcode_->currentText().trimmed();
            if (C8_Lib::NotNumber(t)) {
                Msg::info(this, QStringLiteral("숫자가 아닙니다! 확인하십시오."));
                regcode_->lineEdit()->selectAll();
                return;
            }
            if (t.toLongLong() > 0) search();
            else regcode_->lineEdit()->selectAll();
        });
    });
    // textEdited fires only on user edits; erasing the whole code puts "0" back in the box.
    connect(regcode_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t.isEmpty()) regcode_->setEditText(QStringLiteral("0"));
    });
    // activated fires only on a user choice, not on setCurrentIndex from fgridClick, so loading a
    // row does not move focus.
    connect(bkind_, qOverload<int>(&QComboBox::activated), this, [this] { chooseKind(bkind_->currentIndex()); });
    // The page's kind is chosen, not typed; Enter goes to "입력/수정" (control-point books) or to
    // "등록명칭 :" (clan books).
    BookUi::choiceKeys(bkind_, [this] {
        if (kind() == BookKind::Kp) {
            enter_->setFocus();
        } else {
            fBname_->setFocus();
            fBname_->selectAll();
        }
    });

    // Function keys pick a page kind by combo position: F6 to F8 select items 1 to 3, and the
    // other keys here select item 0. F9 and F12 switch to the page tab and enter the selected
    // page.
    WindowKeys::bind(this, Qt::Key_F2, [this] { chooseKind(0); });
    WindowKeys::bind(this, Qt::Key_F3, [this] { chooseKind(0); });
    WindowKeys::bind(this, Qt::Key_F5, [this] { chooseKind(0); });
    WindowKeys::bind(this, Qt::Key_F10, [this] { chooseKind(0); });
    WindowKeys::bind(this, Qt::Key_F11, [this] { chooseKind(0); });
    WindowKeys::bind(this, Qt::Key_F6, [this] { chooseKind(1); });
    WindowKeys::bind(this, Qt::Key_F7, [this] { chooseKind(2); });
    WindowKeys::bind(this, Qt::Key_F8, [this] { chooseKind(3); });
    WindowKeys::bind(this, Qt::Key_F9, [this] { sel_->setCurrentIndex(1); enterPage(); });
    WindowKeys::bind(this, Qt::Key_F12, [this] { sel_->setCurrentIndex(1); enterPage(); });
}

// Returns the page panel title, which xgridClick sets to include the page count.
QString TBookSelect::pageCaption() const { return pagePanel_->title(); }

// Runs on the first show only. It sets the management controls by login, opens the page tab and
// the code-search tab, and puts focus in the code box; entry_ exists only for Kp.
void TBookSelect::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (shown_) return;
    shown_ = true;
    // Changing a book and withdrawing it are for levels 0 and 1; others enter pages only.
    change_->setVisible(Login().canManage());
    deletePanel_->setVisible(Login().canManage());
    sel_->setCurrentIndex(1);
    if (entry_) entry_->xjuso1Select();
    searchTabs_->setCurrentIndex(1);
    regcode_->setFocus();
}

// Resets everything tied to a found book, including the cached shownBook_ and shownPages_, so
// later commands cannot act on a stale book. The flags stay false until search and xgridClick fill
// the grids again.
void TBookSelect::ClearBookSearch() {
    view_->setPanMode(1);
    bookFlag_ = pageFlag_ = false;
    view_->clearImage();
    xgrid_->clearRows();
    fgrid_->clearRows();
    shownBook_.reset();
    shownPages_.clear();
    bar_->setValue(0);
    deletePanel_->setChecked(false);
    if (fBname_) {
        fBname_->clear();
        fBid_->clear();
    }
}

// Refills the code box from the store. With no pending codes it shows 0, which Enter does not
// search for.
void TBookSelect::LoadPendingCodes() {
    regcode_->clear();
    for (qint64 code : store_->pendingCodes()) regcode_->addItem(QString::number(code));
    if (regcode_->count()) regcode_->setCurrentIndex(0);
    else regcode_->setEditText(QStringLiteral("0"));
}

// Reads the found book's code from the hidden xcode cell of row 1. search lists at most one row,
// and 0 means no book is listed.
qint64 TBookSelect::currentBook() const {
    return xgrid_->dataRowCount() > 0 ? xgrid_->cell(3, 1).toLongLong() : 0;
}

// Returns the cached book only while it is the one listed in xgrid_. Otherwise it throws the
// store's gone message, for example after a new search listed a code that xgridClick has not
// loaded yet.
const PendingBook& TBookSelect::shownBook() const {
    if (!shownBook_ || shownBook_->xcode != currentBook()) throw VzError(PendingBookStore::goneMessage());
    return *shownBook_;
}

// Finds the cached page for a grid row by matching both the number and the file name; a row with
// no match throws the gone message. The result is a reference into shownPages_, so reloading
// shownPages_ invalidates it.
BookPage& TBookSelect::shownPage(int row) {
    const int fcode = fgrid_->cell(col("number"), row).toInt();
    const QString fname = fgrid_->cell(col("name"), row);
    for (BookPage& p : shownPages_)
        if (p.fcode == fcode && p.fname == fname) return p;
    throw VzError(PendingBookStore::goneMessage());
}

// Text that toLongLong rejects is treated as not found without asking the store. A found book
// replaces all earlier results and becomes the only row, selected but not yet loaded; its pages
// come in xgridClick.
void TBookSelect::search() {
    if (searchTabs_->currentIndex() == 0) {
        Msg::info(this, QStringLiteral("검색할 분류번호를 입력하십시오!"));
        return;
    }
    const QString t = regcode_->currentText().trimmed();
    if (t.isEmpty()) return;
    bool ok = false;
    const qint64 code = t.toLongLong(&ok);
    const std::optional<PendingBook> b = ok ? store_->book(code) : std::nullopt;
    if (!b) {
        Msg::info(this, QStringLiteral("검색한 대장이 존재하지 않습니다."));
        regcode_->setFocus();
        regcode_->lineEdit()->selectAll();
        return;
    }
    ClearBookSearch();
    const int r = xgrid_->addRow({b->kname, b->bname, QString::number(b->xcode)});
    xgrid_->setRowColors(r, kLoadedRow);
    bookFlag_ = true;
    xgrid_->selectDataRow(r);
    bookPanel_->setTitle(QStringLiteral("검색된 대장 : 1건"));
}

// Loads the listed book and its pages into the cache and the page grid. pageFlag_ stays false
// while rows are added, so page clicks are ignored until filling ends. The first page with kind 0
// is selected; kinds 3, 0, 0 select row 2. If the book is gone from the store, the edit fields
// keep their old text, but its pages are still read.
void TBookSelect::xgridClick() {
    if (!bookFlag_ || currentBook() == 0) return;
    const qint64 code = currentBook();
    pageFlag_ = false;
    fgrid_->clearRows();
    shownBook_ = store_->book(code);
    if (shownBook_) {
        regcode_->setEditText(QString::number(code));
        sKname_->setText(shownBook_->kname);
        sBname_->setText(shownBook_->bname);
    }
    shownPages_ = store_->pages(code);
    const QList<BookPage>& pages = shownPages_;
    int firstWaiting = 0;
    for (int i = 0; i < pages.size(); ++i) {
        const BookPage& p = pages[i];
        const QString kindName = store_->kindName(p.bkind);
        // Kind 0 marks a page not yet entered; any other kind gets a v in the input column.
        const QString input = p.bkind != 0 ? QStringLiteral("v") : QString();
        QStringList cells = {QString::number(p.fcode), kindName};
        if (kind() == BookKind::Kp)
            cells << input << C8_Lib::GetRidongName(p.zipcode, 1) << C8_Lib::GetRidongName(p.zipcode, 2)
                  << (p.san == 1 ? QStringLiteral("임야") : QStringLiteral("토지")) << QString::number(p.juso1)
                  << QString::number(p.juso2);
        else
            cells << p.bname << p.bid << input;
        cells << p.fpath << p.fname;
        const int r = fgrid_->addRow(cells);
        fgrid_->setRowColors(r, kLoadedRow);
        // item takes a zero-based row while addRow returns a one-based data row, hence r - 1.
        fgrid_->item(r - 1, col("number"))->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        fgrid_->item(r - 1, col("input"))->setTextAlignment(Qt::AlignCenter);
        if (p.bkind == 0 && firstWaiting == 0) firstWaiting = r;
        // With 3 pages, the integer division makes progress read 33, 66, 100.
        bar_->setValue((i + 1) * 100 / pages.size());
    }
    pageFlag_ = true;
    if (firstWaiting) fgrid_->selectDataRow(firstWaiting);
    pagePanel_->setTitle(QStringLiteral("검색된 서류 : %1건").arg(pages.size()));
    zoom_->setFocus();
}

// Ignored while pages load, or when the row lacks a number or file name. The scan path comes from
// store_->filePath using the hidden path and name cells, and Kp scans are scrolled to the
// top-left. The row's kind and, for Kp, its district, village, land type and numbers are copied
// into the editors. A row marked kNoData or kUnregistered leaves the matching editor with its
// previous value.
void TBookSelect::fgridClick() {
    const int row = fgrid_->selectedDataRow();
    if (!pageFlag_ || row == 0 || fgrid_->cell(col("number"), row).isEmpty() || fgrid_->cell(col("name"), row).isEmpty())
        return;
    if (fBname_) {
        fBname_->clear();
        fBid_->clear();
    }
    showPage(view_, zoom_, store_->filePath(fgrid_->cell(col("path"), row), fgrid_->cell(col("name"), row)),
             Login().idnscale);
    if (kind() == BookKind::Kp) {
        view_->horizontalScrollBar()->setValue(0);
        view_->verticalScrollBar()->setValue(0);
    }
    sel_->setCurrentIndex(1);
    const QString kindName = fgrid_->cell(col("kind"), row);
    if (kindName != kNoData) bkind_->setCurrentIndex(bkind_->findText(kindName));
    if (kind() == BookKind::Kp) {
        if (fgrid_->cell(col("district"), row) != kUnregistered) {
            entry_->setDistrictText(fgrid_->cell(col("district"), row));
            entry_->xjuso1Select();
            entry_->setVillageText(fgrid_->cell(col("village"), row));
            // The land text maps back to san 0 and the other text to 1, the reverse of what
            // enterPage writes.
            entry_->setSan(fgrid_->cell(col("san"), row) == QStringLiteral("토지") ? 0 : 1);
            entry_->setNumbers(fgrid_->cell(col("main"), row), fgrid_->cell(col("sub"), row));
        }
    } else {
        fBname_->setText(fgrid_->cell(col("bname"), row));
        fBid_->setText(fgrid_->cell(col("bid"), row));
    }
}

// item indexes the kind combo; an index past its end keeps the current kind. Focus still moves to
// the first field of the page editor.
void TBookSelect::chooseKind(int item) {
    sel_->setCurrentIndex(1);
    if (item < bkind_->count()) bkind_->setCurrentIndex(item);
    if (kind() == BookKind::Kp) {
        entry_->mainNumber()->setFocus();
        entry_->mainNumber()->selectAll();
    } else {
        fBname_->setFocus();
        fBname_->selectAll();
    }
}

// Sets land with main and sub numbers 0; enterPage treats main 0 as no parcel.
void TBookSelect::clearParcel() {
    entry_->setSan(0);
    entry_->setNumbers(QStringLiteral("0"), QStringLiteral("0"));
}

// Needs a selected row with a number and file name, and a loaded image. The cached page found by
// shownPage is replaced by what the store returns, so the cache matches what was written.
void TBookSelect::enterPage() {
    if (fgrid_->dataRowCount() == 0) return;
    const int row = fgrid_->selectedDataRow();
    if (row == 0 || fgrid_->cell(col("number"), row).isEmpty() || fgrid_->cell(col("name"), row).isEmpty()
        || view_->isEmpty()) {
        Msg::info(this, QStringLiteral("입력할 서류를 선택하십시오!"));
        fgrid_->setFocus();
        return;
    }
    BookPage& page = shownPage(row);
    const QString kindText = bkind_->currentText();
    if (kind() == BookKind::Kp) {
        const QString mainText = entry_->mainText().trimmed();
        const QString subText = entry_->subText().trimmed();
        // An empty or "0" main number means no parcel: main and sub become 0, the zip becomes
        // 00000, and the row is shown as unregistered. Otherwise an empty sub counts as 0, so main
        // 123 with an empty sub stores 123 and 0.
        const bool parcel = mainText != QStringLiteral("0") && !mainText.isEmpty();
        bool ok1 = true, ok2 = true;
        const int main = parcel ? mainText.toInt(&ok1) : 0;
        const int sub = parcel && !subText.isEmpty() ? subText.toInt(&ok2) : 0;
        if (!ok1 || !ok2) {   // checked before the question: a typed text never reaches the row
            Msg::info(this, !ok1 ? QStringLiteral("본번이 숫자가 아닙니다! 확인하십시오.") : QStringLiteral("부번이 숫자가 아닙니다! 확인하십시오."));
            (!ok1 ? entry_->mainNumber() : entry_->subNumber())->setFocus();
            return;
        }
        if (!Msg::ask(this, QStringLiteral("선택한 서류를 입력/수정하겠습니까?"))) return;
        const QString zip = parcel ? C8_Lib::GetZipCode(entry_->districtText(), entry_->villageText()) : QStringLiteral("00000");
        page = store_->classifyKpPage(page, store_->kindCode(kindText), zip, entry_->san(), main, sub);
        fgrid_->setCell(col("kind"), row, kindText);
        fgrid_->setCell(col("input"), row, QStringLiteral("v"));
        if (parcel) {
            fgrid_->setCell(col("district"), row, entry_->districtText());
            fgrid_->setCell(col("village"), row, entry_->villageText());
            fgrid_->setCell(col("san"), row, entry_->san() ? QStringLiteral("임야") : QStringLiteral("토지"));
            fgrid_->setCell(col("main"), row, QString::number(main));
            fgrid_->setCell(col("sub"), row, QString::number(sub));
        } else {
            fgrid_->setCell(col("district"), row, kUnregistered);
            fgrid_->setCell(col("village"), row, kUnregistered);
            fgrid_->setCell(col("san"), row, QStringLiteral("토지"));
            fgrid_->setCell(col("main"), row, QStringLiteral("0"));
            fgrid_->setCell(col("sub"), row, QStringLiteral("0"));
        }
    } else {
        if (!Msg::ask(this, QStringLiteral("선택한 서류를 입력/수정하겠습니까?"))) return;
        page = store_->classifyBbPage(page, store_->kindCode(kindText), fBname_->text(), fBid_->text());
        fgrid_->setCell(col("kind"), row, kindText);
        fgrid_->setCell(col("bname"), row, fBname_->text());
        // The grid shows the number with dashes removed by DelDash, while classifyBbPage receives
        // the field text as typed.
        fgrid_->setCell(col("bid"), row, C8_Lib::DelDash(fBid_->text()));
        fgrid_->setCell(col("input"), row, QStringLiteral("v"));
    }
    // After an entry the next row is selected and previewed, so pages can be entered in sequence;
    // after the last row, the selection stays where it is.
    if (row < fgrid_->dataRowCount()) {
        fgrid_->selectDataRow(row + 1);
        fgridClick();   // the selected page is the one shown
    }
}

// Acts only when both the book and its pages are loaded, and shownBook() throws if the listed book
// is no longer the cached one. search then clears the grids and the cache, so the pages must be
// loaded again.
void TBookSelect::changeBook() {
    view_->waitForLoad();   // the shown scan is read before any file moves
    if (!bookFlag_ || !pageFlag_ || currentBook() == 0) return;
    if (sKname_->text().trimmed().isEmpty() || sBname_->text().trimmed().isEmpty()) {
        Msg::info(this, QStringLiteral("필수 정보를 입력한 후 수정하십시오!"));
        sKname_->setFocus();
        sKname_->selectAll();
        return;
    }
    if (!Msg::ask(this, QStringLiteral("선택한 한 권의 정보를 수정하겠습니까?"))) return;
    shownBook_ = store_->changeBook(shownBook(), sKname_->text(), sBname_->text());
    Msg::info(this, QStringLiteral("수정이 완료되었습니다."));
    search();
}

// The restore folder is checked again here, because the constructor only reports it. The preview
// is cleared before the store moves the files. Any leftover-file message is shown, and search then
// runs again on the same code.
void TBookSelect::withdrawBook() {
    view_->waitForLoad();   // the shown scan is read before any file moves
    if (currentBook() == 0) return;
    if (!store_->restoreFolderExists()) {
        Msg::info(this, PendingBookStore::noRestoreMessage());
        return;
    }
    if (!Msg::ask(this, QStringLiteral("선택한 %1 한 권을 복구하겠습니까?").arg(store_->info().title))) return;
    const PendingBook& book = shownBook();
    view_->clearImage();
    QString leftovers;
    store_->withdrawBook(book, shownPages_, &leftovers);
    bar_->setValue(100);
    if (!leftovers.isEmpty()) Msg::info(this, leftovers);
    Msg::info(this, store_->redir() + QStringLiteral(" 으로 복구가 완료되었습니다."));
    search();
}
