/*
 * Finds waiting resolution books, opens one, and keeps its pages and their attributes. A search
 * tab (year or title, registration code, or parcel) fills xgrid_ with books. A click on a book
 * calls openBook, which reads the book and its pages through store() into ygrid_, and a click on a
 * page shows its scan and its stored attributes on the second edit tab. Entering, changing, adding
 * and withdrawing go to store(), which is built on first use from savedir_ and ops_; each then
 * reloads the lists through openBook or a new search. booksLoaded_, pagesLoaded_ and
 * parcelsLoaded_ make clicks on lists being filled do nothing, and opened_ holds the open book's
 * code, 0 when none.
 */
#include "books/idn_selectu.h"
#include "books/book_ui.h"
#include "books/idn_factories.h"
#include "books/idn_ui.h"

#include "address/address_entry.h"
#include "address/entry_fields.h"
#include "address/number_fields.h"
#include "address/window_keys.h"
#include "platform/document_store.h"
#include "platform/file_ops.h"
#include "platform/image_loader.h"
#include "platform/message_box.h"
#include "platform/vz_error.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "shell/moduleu.h"
#include "viewer/picture_dialog.h"
#include "viewer/image_panel.h"
#include "viewer/scale_combo.h"
#include "viewer/viewer_tools.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Grid columns start at 1 because column 0 is each grid's row number. BBook is the hidden book
// code.
enum { BYear = 1, BKname, BBname, BBook };
// PEntered holds "v" once a page is entered; PFile and PName, hidden, are the folder and file of
// its scan.
enum { PNo = 1, PKind, PGubun, PEntered, PFile, PName };
enum { VDistrict = 1, VVillage, VSan, VMain, VSub, VSide, VCode };
// These texts are shown in vgrid_ and read back by vgridClick and readEntry, which compare cells
// with kBefore and kLand, so a cell must hold exactly one of them.
const QString kBefore = QStringLiteral("이동전");
const QString kAfter = QStringLiteral("이동후");
const QString kLand = QStringLiteral("토지");
const QString kForest = QStringLiteral("임야");
} // namespace

Tidn_select::Tidn_select(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("이동결의서 입력 및 수정"));
    buildUi();
    ProfileFile ini = Ini();
    savedir_ = ini.readString(QStringLiteral("idn"), QStringLiteral("savedir"), QString());
    redir_ = ini.readString(QStringLiteral("idn"), QStringLiteral("redir"), QString());
    // Checked here with FileOps::real(); each withdrawal checks again through ops_ and refuses
    // while the folder is absent.
    if (!DocumentStore::restoreFolderExists(redir_, FileOps::real())) {
        // No fallback to another drive: withdrawals stay refused until the folder exists.
        Msg::info(this, DocumentStore::noRestoreFolderMessage());
    }
    syear_->setText(QString::number(QDate::currentDate().year()));
    ResetSearch();
    AddressEntry::LoadDistrictList({parcel_.entry, reEntry_});
    SqlQuery k = Tmodule::query();
    // kind_ and addKind_ are filled in the same xcode order, so one index is the same kind in
    // both. showAttributes selects index code - 1, which relies on the codes running 1, 2, 3… in
    // that order.
    k.add(QStringLiteral("select * from c_idnkind order by xcode")).exec();
    while (k.next()) {
        kind_->addItem(k.str(QStringLiteral("xname")));
        addKind_->addItem(k.str(QStringLiteral("xname")));
    }
    SqlQuery g = Tmodule::query();
    g.add(QStringLiteral("select * from c_idngubun order by xcode")).exec();
    while (g.next()) gubun_->addItem(g.str(QStringLiteral("xname")));
    // No kind is chosen at first; kindChanged then sets the application controls for that empty
    // choice.
    kind_->setCurrentIndex(-1);
    kindChanged();
    LoadWaitingBookCodes();
}

Tidn_select::~Tidn_select() = default;

IdnStore& Tidn_select::store() {
    // Built on first use and kept, so leftoverMessage() after an operation reads the same store
    // that ran it.
    if (!store_) store_ = std::make_unique<IdnStore>(savedir_, *ops_);
    return *store_;
}

void Tidn_select::setFileOps(FileOps& ops) {
    // Only the address is kept: the caller's FileOps must outlive this window. The store is
    // dropped so the next store() uses the new ops.
    ops_ = &ops;
    store_.reset();
}

void Tidn_select::buildUi() {
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left, 0);
    auto guarded = [this](std::function<void()> f) { return [this, f] { guardedCommand(this, f); }; };

    // ---- search ----
    auto* searchBox = new QGroupBox(QStringLiteral("대기중인 대장 검색"), this);
    auto* sl = new QVBoxLayout(searchBox);
    // The tab order is used by index elsewhere: 0 is the attribute search, 1 the code search and 2
    // the parcel search, as in suiButton1Click, openBook, showEvent and the side panel test.
    searchTabs_ = new QTabWidget(searchBox);
    searchTabs_->addTab(IdnUi::newYearOrTextTab(QStringLiteral("분류번호 :"), &byYear_, &syear_, &byKname_, &skname_),
                        QStringLiteral("속성검색"));
    auto* t1 = new QWidget;
    auto* g1 = new QHBoxLayout(t1);
    codes_ = new QComboBox(t1);
    // Codes are typed as well as chosen, up to 50 characters; the "..." button reads the list of
    // waiting codes again.
    codes_->setEditable(true);
    codes_->lineEdit()->setMaxLength(50);
    auto* reload = new QPushButton(QStringLiteral("..."), t1);
    reload->setFixedWidth(30);
    g1->addWidget(new QLabel(QStringLiteral("등록코드 :"), t1));
    g1->addWidget(codes_, 1);
    g1->addWidget(reload);
    searchTabs_->addTab(t1, QStringLiteral("코드검색"));
    AddressEntryOptions searchOpt;   // districts and villages by name, number fields
    searchOpt.districtOrder = AddressEntryOptions::Order::ByName;
    searchOpt.villageOrder = AddressEntryOptions::Order::ByName;
    searchOpt.numbers = AddressEntryOptions::Numbers::NumberFields;
    parcel_ = IdnUi::ParcelTab::create(searchOpt);
    searchTabs_->addTab(parcel_.tab, QStringLiteral("지번검색"));
    sl->addWidget(searchTabs_);
    sl->addLayout(IdnUi::newSearchRow(searchBox, &bar_, &search_));
    left->addWidget(searchBox);

    bookPanel_ = IdnUi::newListPanel(QStringLiteral("검색된 대장"), this, &xgrid_,
                                     {QString(), QStringLiteral("연도"), QStringLiteral("분류번호"), QStringLiteral("서류명칭"),
                                      QStringLiteral("book")},
                                     {30, 50, 100, 200}, {BBook});
    left->addWidget(bookPanel_, 1);

    pagePanel_ = IdnUi::newListPanel(QStringLiteral("검색된 서류"), this, &ygrid_,
                                     {QString(), QStringLiteral("순번"), QStringLiteral("문서종류"), QStringLiteral("이동종목"),
                                      QStringLiteral("입력"), QStringLiteral("file"), QStringLiteral("name")},
                                     {30, 45, 110, 90, 40}, {PFile, PName});
    auto* withdrawPageButton = new QPushButton(QStringLiteral("서류삭제"), pagePanel_);
    withdrawPageButton->setToolTip(QStringLiteral("복구 폴더로 서류 복구"));
    pagePanel_->layout()->addWidget(withdrawPageButton);
    left->addWidget(pagePanel_, 1);

    // ---- edit tabs ----
    auto* middle = new QVBoxLayout;
    root->addLayout(middle, 0);
    editTabs_ = new QTabWidget(this);
    // tab 0: book and page maintenance
    auto* e0 = new QWidget;
    auto* e0l = new QVBoxLayout(e0);
    auto* addBox = new QGroupBox(QStringLiteral("서류 추가"), e0);
    auto* al = new QFormLayout(addBox);
    position_ = new QLineEdit(QStringLiteral("0"), addBox);
    // 0 to 99999. The typed number goes to IdnStore::insertPosition together with the selected and
    // the last page number.
    position_->setValidator(new QIntValidator(0, 99999, position_));
    addKind_ = new QComboBox(addBox);
    auto* choose = new QPushButton(QStringLiteral("서류선택"), addBox);
    pathname_ = new QLineEdit(addBox);
    imgname_ = new QLineEdit(addBox);
    pathname_->setReadOnly(true);
    imgname_->setReadOnly(true);
    auto* addButton = new QPushButton(QStringLiteral("추가"), addBox);
    al->addRow(QStringLiteral("문서순번 :"), position_);
    al->addRow(QStringLiteral("서류종류 :"), addKind_);
    al->addRow(choose);
    al->addRow(pathname_);
    al->addRow(imgname_);
    al->addRow(addButton);
    e0l->addWidget(addBox);
    auto* bookBox = new QGroupBox(QStringLiteral("수정할 한 권의 정보"), e0);
    auto* bfl = new QFormLayout(bookBox);
    byear_ = new EnforcementYearField(bookBox);
    bkname_ = new ByteLimitedEdit(50, bookBox);
    bbname_ = new ByteLimitedEdit(200, bookBox);
    auto* changeBookButton = new QPushButton(QStringLiteral("수정"), bookBox);
    bfl->addRow(QStringLiteral("시행연도 :"), byear_);
    bfl->addRow(QStringLiteral("분류번호 :"), bkname_);
    bfl->addRow(QStringLiteral("서류명칭 :"), bbname_);
    bfl->addRow(changeBookButton);
    e0l->addWidget(bookBox);
    deletePanel_ = new QGroupBox(QStringLiteral("한 권 삭제"), e0);
    // The delete button is shown only while the panel is checked; ResetSearch unchecks it after
    // each search.
    deletePanel_->setCheckable(true);
    auto* dl = new QVBoxLayout(deletePanel_);
    auto* deleteBookButton = new QPushButton(QStringLiteral("삭제"), deletePanel_);
    deleteBookButton->setToolTip(QStringLiteral("복구 폴더로 한 권 복구"));
    dl->addWidget(deleteBookButton);
    connect(deletePanel_, &QGroupBox::toggled, deleteBookButton, &QWidget::setVisible);
    e0l->addWidget(deletePanel_);
    e0l->addStretch();
    editTabs_->addTab(e0, QStringLiteral("대장속성수정 및 서류추가"));
    // tab 1: attribute entry
    auto* e1 = new QWidget;
    auto* e1l = new QVBoxLayout(e1);
    auto* kindBox = new QGroupBox(QStringLiteral("서류 종류 입력/수정"), e1);
    auto* kl = new QFormLayout(kindBox);
    kind_ = new QComboBox(kindBox);
    gubun_ = new QComboBox(kindBox);
    oname_ = new QLineEdit(kindBox);
    oname_->setMaxLength(50);
    oname_->setToolTip(QStringLiteral("최대 한글 25자리"));
    oreg_ = new QLineEdit(kindBox);
    // Six digits; ClearParcelInput sets "000000", which readEntry takes as no number.
    oreg_->setInputMask(QStringLiteral("000000"));
    oreg_->setToolTip(QStringLiteral("주민등록번호 앞 6자리"));
    auto* enterButton = new QPushButton(QStringLiteral("입력"), kindBox);
    kl->addRow(QStringLiteral("서류종류 :"), kind_);
    kl->addRow(QStringLiteral("이동종목 :"), gubun_);
    kl->addRow(QStringLiteral("성명 :"), oname_);
    kl->addRow(QStringLiteral("주민등록번호 :"), oreg_);
    kl->addRow(enterButton);
    e1l->addWidget(kindBox);
    auto* parcelBox = new QGroupBox(QStringLiteral("환지계획서 정보 입력/수정"), e1);
    auto* pbl = new QVBoxLayout(parcelBox);
    side_ = new QComboBox(parcelBox);
    // Index 0 is "이동전" and 1 is "이동후"; F1 swaps them, and entering or changing a page with parcels
    // sets 0 again.
    side_->addItems({kBefore, kAfter});
    auto* sr = new QHBoxLayout;
    sr->addWidget(new QLabel(QStringLiteral("구분 :"), parcelBox));
    sr->addWidget(side_, 1);
    pbl->addLayout(sr);
    // Same options as the parcel search, plus the sub number selected on Enter.
    AddressEntryOptions pageOpt = searchOpt;   // the page parcels: the sub number selected on Enter
    pageOpt.selectSubOnEnter = true;
    reEntry_ = new AddressEntry(pageOpt, parcelBox);
    reEntry_->setNextField(reEntry_->mainNumber(), true);
    pbl->addWidget(reEntry_);
    auto* codeRow = new QHBoxLayout;
    auto* mjuso = new QLabel(QStringLiteral("00000"), parcelBox);   // the village code, shown when the village is left
    mjuso->setObjectName(QStringLiteral("mjuso"));
    reEntry_->setVillageCodeLabel(mjuso);
    codeRow->addWidget(new QLabel(QStringLiteral("지역코드 :"), parcelBox));
    codeRow->addWidget(mjuso, 1);
    pbl->addLayout(codeRow);
    auto* pr = new QHBoxLayout;
    auto* pAdd = new QPushButton(QStringLiteral("추가"), parcelBox);
    auto* pCancel = new QPushButton(QStringLiteral("취소"), parcelBox);
    auto* pChange = new QPushButton(QStringLiteral("수정"), parcelBox);
    pr->addWidget(pAdd);
    reEntry_->setAfterSubNumber(pAdd);
    pr->addWidget(pCancel);
    pr->addWidget(pChange);
    pbl->addLayout(pr);
    vgrid_ = new Grid(parcelBox);
    vgrid_->setColumns({QString(), QStringLiteral("구읍면"), QStringLiteral("동리"), QStringLiteral("구분"), QStringLiteral("본번"),
                        QStringLiteral("부번"), QStringLiteral("구분"), QStringLiteral("xcode")},
                       {30, 70, 70, 40, 45, 40, 50});
    // VCode, hidden, holds the village code from GetZipCode.
    vgrid_->setColumnHidden(VCode, true);
    pbl->addWidget(vgrid_);
    e1l->addWidget(parcelBox, 1);
    auto* changeBox = new QGroupBox(QStringLiteral("서류 정보 수정"), e1);
    auto* cl = new QVBoxLayout(changeBox);
    auto* changePageButton = new QPushButton(QStringLiteral("수정"), changeBox);
    cl->addWidget(changePageButton);
    e1l->addWidget(changeBox);
    editTabs_->addTab(e1, QStringLiteral("서류속성입력 및 수정"));
    // kindChanged enables these only for an application kind.
    applicationControls_ = {gubun_, oname_, oreg_, pAdd, pCancel, pChange};
    // tab 2: image edit (its buttons carry no command)
    editTabs_->addTab(BookUi::newImageEditPage(), QStringLiteral("이미지 수정"));
    middle->addWidget(editTabs_, 1);

    // ---- picture ----
    auto* right = new QVBoxLayout;
    root->addLayout(right, 1);
    QHBoxLayout* top = BookUi::newZoomRow(this, &view_, &zoom_);
    top->addStretch();
    right->addLayout(top);
    auto* viewRow = new QHBoxLayout;
    viewRow->addWidget(view_, 1);
    sidePanel_ = IdnUi::newDuplicatePanel(QStringLiteral("중복 지번"), 110, this, &zgrid_);
    viewRow->addWidget(sidePanel_);
    auto* legend = new QLabel(QStringLiteral("F1:이동전후\n\nF2:신청서\n\nF3:토지이동지조서\n\nF5:결의서\n\nF6:기타\n\nF7:공문\n\nF8:표지\n\n"
                                             "F9:측량성과도\n\nF10:지적도\n\nF11:기타도면\n\nF12:입력실행"), this);
    auto* legendBox = new QGroupBox(QStringLiteral("바로실행키"), this);
    auto* lbl = new QVBoxLayout(legendBox);
    lbl->addWidget(legend);
    lbl->addStretch();
    viewRow->addWidget(legendBox);
    right->addLayout(viewRow, 1);

    // ---- wiring ----
    connect(skname_, &QLineEdit::returnPressed, search_, [this] { search_->setFocus(); });
    syear_->setNext(search_);
    // Enter searches only for a number above 0; "0", as set when no code is waiting, just selects
    // the text.
    connect(codes_->lineEdit(), &QLineEdit::returnPressed, this, guarded([this] {
        const QString t = codes_->currentText().trimmed();
        if (t.isEmpty() || C8_Lib::NotNumber(t)) {
            Msg::info(this, QStringLiteral("숫자가 아닙니다! 확인하십시오."));
            codes_->setFocus();
            codes_->lineEdit()->selectAll();
        } else if (t.toLongLong() > 0) {
            suiButton1Click();
        } else {
            codes_->lineEdit()->selectAll();
        }
    }));
    connect(reload, &QPushButton::clicked, this, guarded([this] { LoadWaitingBookCodes(); }));
    parcel_.wire(this, search_, [this] { suiButton1Click(); });
    // The duplicate panel is shown only on the parcel tab and only with at least two duplicate
    // rows.
    connect(searchTabs_, &QTabWidget::currentChanged, this, [this](int i) { sidePanel_->setVisible(i == 2 && zgrid_->dataRowCount() >= 2); });
    connect(search_, &QPushButton::clicked, this, guarded([this] { suiButton1Click(); }));
    connect(xgrid_, &QTableWidget::cellClicked, this, guarded([this] { xgridClick(); }));
    connect(ygrid_, &QTableWidget::cellClicked, this, guarded([this] { ygridClick(); }));
    connect(zgrid_, &QTableWidget::cellClicked, this, guarded([this] { zgridClick(); }));
    connect(vgrid_, &QTableWidget::cellClicked, this, guarded([this] { vgridClick(); }));
    connect(withdrawPageButton, &QPushButton::clicked, this, guarded([this] { withdrawPage(); }));
    connect(choose, &QPushButton::clicked, this, guarded([this] {
        // A page file can be chosen only with an open book that has pages. Preview follows the
        // "view" entry of Ini.
        if (!opened_ || ygrid_->dataRowCount() == 0) return;
        const QString f = PictureFileDialog::choose(
            this, QStringLiteral("등록할 서류 선택"), QDir::homePath(), PictureFileDialog::scanFilter(),
            PictureFileDialog::previewWanted(Ini().readString(QStringLiteral("idn"), QStringLiteral("view"), QStringLiteral("0"))));
        if (!f.isEmpty()) choosePageFile(f);
    }));
    connect(addButton, &QPushButton::clicked, this, guarded([this] { addPage(); }));
    connect(changeBookButton, &QPushButton::clicked, this, guarded([this] { changeBook(); }));
    connect(deleteBookButton, &QPushButton::clicked, this, guarded([this] { withdrawBook(); }));
    connect(kind_, qOverload<int>(&QComboBox::activated), this, guarded([this] { kindChanged(); }));
    connect(gubun_, qOverload<int>(&QComboBox::activated), this, [this] { oname_->setFocus(); oname_->selectAll(); });
    // The kind lists are chosen, not typed: Enter in the page's kind goes to the movement type of an
    // application page, else to "입력"; Enter in the movement type goes to the applicant's name.
    BookUi::choiceKeys(kind_, [this, enterButton] {
        if (gubun_->isEnabled()) gubun_->setFocus();
        else enterButton->setFocus();
    });
    BookUi::choiceKeys(gubun_, [this] { oname_->setFocus(); oname_->selectAll(); });
    // The kind of a page to add: Enter or a choice moves on to "추가".
    BookUi::choiceKeys(addKind_, [addButton] { addButton->setFocus(); });
    connect(addKind_, qOverload<int>(&QComboBox::activated), addButton, [addButton] { addButton->setFocus(); });
    // The book's fields: year, classification number, title, "수정".
    byear_->setNext(bkname_, true);
    chainOnEnter({bkname_, bbname_, changeBookButton});
    // A click on "구분 :" or on "산" goes on to the main lot number.
    connect(side_, qOverload<int>(&QComboBox::activated), this, [this] { reEntry_->mainNumber()->setFocus(); });
    connect(reEntry_->sanBox(), &QCheckBox::clicked, this, [this] { reEntry_->mainNumber()->setFocus(); });
    connect(oname_, &QLineEdit::returnPressed, this, guarded([this] {
        // A known name fills in the first six characters of its stored number; the focus moves to
        // the number either way.
        const QString reg = IdnStore::knownApplicantReg(oname_->text());
        if (!reg.isEmpty()) oreg_->setText(reg.left(6));
        oreg_->setFocus();
    }));
    connect(oreg_, &QLineEdit::returnPressed, this, [this] { reEntry_->mainNumber()->setFocus(); });
    connect(pAdd, &QPushButton::clicked, this, guarded([this] { addParcel(); }));
    connect(pCancel, &QPushButton::clicked, this, guarded([this] { removeParcel(); }));
    connect(pChange, &QPushButton::clicked, this, guarded([this] { changeParcel(); }));
    connect(enterButton, &QPushButton::clicked, this, guarded([this] { enterPage(); }));
    connect(changePageButton, &QPushButton::clicked, this, guarded([this] { changePage(); }));
    for (int k = Qt::Key_F1; k <= Qt::Key_F12; ++k) {
        // F4 is left unbound.
        if (k == Qt::Key_F4) continue;
        WindowKeys::bind(this, k, [this, k] { functionKey(k); });
    }
}

void Tidn_select::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Runs once, on the first show: both address entries get their first selection, the code
    // search and the first edit tab are shown, and the focus goes to the code list.
    if (shownOnce_) return;
    shownOnce_ = true;
    parcel_.entry->xjuso1Select();
    reEntry_->xjuso1Select();
    searchTabs_->setCurrentIndex(1);
    editTabs_->setCurrentIndex(0);
    codes_->setFocus();
}

void Tidn_select::ResetSearch() {
    // Layers and picture are cleared only when a picture is shown. The book's fields byear_,
    // bkname_ and bbname_ are not cleared.
    if (!view_->isEmpty()) {
        view_->ClearLayers();
        view_->clearImage();
    }
    view_->setPanMode(1);
    xgrid_->clearRows();
    ygrid_->clearRows();
    bar_->setValue(0);
    booksLoaded_ = pagesLoaded_ = parcelsLoaded_ = false;
    opened_ = 0;
    deletePanel_->setChecked(false);
    ClearParcelInput();
}

void Tidn_select::LoadWaitingBookCodes() {
    // The codes depend on the login's power and user code. With none, the text "0" is set, which
    // the code's Enter does not search.
    const QList<qint64> codes = IdnStore::waitingBookCodes(Login().userpower, Login().usercode);
    codes_->clear();
    for (qint64 c : codes) codes_->addItem(QString::number(c));
    if (codes_->count()) codes_->setCurrentIndex(0);
    else codes_->setEditText(QStringLiteral("0"));
}

void Tidn_select::suiButton1Click() {
    QList<IdnFound> found;
    // Where the focus goes when nothing is found; each tab sets its own field.
    QWidget* focusOnEmpty = nullptr;
    switch (searchTabs_->currentIndex()) {
    case 0:
        if (byKname_->isChecked()) {
            if (!IdnUi::searchTextGiven(this, skname_)) return;
            found = IdnStore::searchByKname(skname_->text());
            focusOnEmpty = skname_;
        } else {
            found = IdnStore::searchByYear(syear_->year());
            focusOnEmpty = syear_;
        }
        break;
    case 1: {
        const QString t = codes_->currentText().trimmed();
        if (t.isEmpty() || C8_Lib::NotNumber(t)) {
            Msg::info(this, QStringLiteral("숫자가 아닙니다! 확인하십시오."));
            codes_->setFocus();
            return;
        }
        found = IdnStore::searchByCode(t.toLongLong());
        focusOnEmpty = codes_;
        break;
    }
    default: {
        // No value ends the search with the lists unchanged.
        const std::optional<QList<IdnFound>> books = parcel_.findBooks(this);
        if (!books) return;
        found = *books;
        focusOnEmpty = parcel_.entry->districtBox();
    }
    }
    // An empty result keeps the current lists and open book: ResetSearch runs only once something
    // was found.
    if (found.isEmpty()) {
        Msg::info(this, QStringLiteral("검색한 대장이 존재하지 않습니다."));
        focusOnEmpty->setFocus();
        return;
    }
    ResetSearch();
    for (int i = 0; i < found.size(); ++i) {
        xgrid_->addRow({found[i].sdate, found[i].kname, found[i].bname, QString::number(found[i].xcode)});
        // Progress: with 4 books it reads 25, 50, 75, 100.
        bar_->setValue((i + 1) * 100 / found.size());
    }
    xgrid_->setAllRowBackground(IdnUi::kLoadedRow);
    booksLoaded_ = true;
    // A single book found is selected.
    if (found.size() == 1) xgrid_->selectDataRow(1);
    bookPanel_->setTitle(QStringLiteral("검색된 대장 : %1건").arg(found.size()));
}

void Tidn_select::xgridClick() {
    const int row = xgrid_->selectedDataRow();
    if (!booksLoaded_ || row == 0 || xgrid_->cell(BBook, row).isEmpty()) return;
    openBook(xgrid_->cell(BBook, row).toLongLong(), -1);
}

// Opens a book: its fields, its pages, the side list on the parcel tab. selectPage: the page
// row to select afterwards (-1: the first waiting page or the parcel tab's rule).
void Tidn_select::openBook(qint64 bookNo, int selectPage) {
    // The page list is emptied and opened_ set to 0 before reading, so a missing book, which
    // throws below, leaves no book open.
    pagesLoaded_ = false;
    ygrid_->clearRows();
    opened_ = 0;
    const auto b = store().book(bookNo);
    if (!b) throw VzError(IdnStore::noBookMessage() + QString::number(bookNo));
    opened_ = bookNo;
    // A snapshot of the book and its pages as shown; insertPage, changeBook and withdrawBook work
    // from it.
    shown_ = IdnBookView{*b, {}};
    codes_->setEditText(QString::number(bookNo));
    byear_->setText(b->sdate);
    bkname_->setText(b->kname);
    bbname_->setText(b->bname);
    const QList<IdnPage> pages = store().pages(bookNo);
    shown_.pages = pages;
    int firstWaiting = 0;
    for (const IdnPage& p : pages) {
        const int r = ygrid_->addRow({QString::number(p.fcode), C8_Lib::GetIdnKindName(p.xkind),
                                      p.gkind ? C8_Lib::GetIdnGubunName(p.gkind) : QString(),
                                      p.entered() ? QStringLiteral("v") : QString(), p.fpath, p.fname});
        ygrid_->item(r - 1, PNo)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ygrid_->item(r - 1, PEntered)->setTextAlignment(Qt::AlignCenter);
        // firstWaiting is the 1-based row of the first page not yet entered, 0 when every page is
        // entered.
        if (!p.entered() && !firstWaiting) firstWaiting = r;
    }
    ygrid_->setAllRowBackground(IdnUi::kLoadedRow);
    pagesLoaded_ = true;
    if (searchTabs_->currentIndex() == 2) {
        IdnUi::listDuplicates(zgrid_, sidePanel_, parcel_.pagesOf(bookNo), &sideLoaded_);
    }
    // selectPage above 0 and within the list selects that row; 0 selects nothing; -1 selects the
    // first waiting page or clears the selection, except on the parcel tab. withdrawPage passes
    // the old row, so the page after the withdrawn one is selected, and nothing when the last row
    // was withdrawn.
    if (selectPage > 0 && selectPage <= ygrid_->dataRowCount()) ygrid_->selectDataRow(selectPage);
    else if (selectPage < 0 && searchTabs_->currentIndex() != 2) {
        if (firstWaiting) ygrid_->selectDataRow(firstWaiting);
        else ygrid_->clearSelection();
    }
    pagePanel_->setTitle(QStringLiteral("검색된 서류 : %1건").arg(pages.size()));
    zoom_->setFocus();
}

void Tidn_select::ygridClick() {
    const int row = ygrid_->selectedDataRow();
    if (!pagesLoaded_ || row == 0 || ygrid_->cell(PFile, row).isEmpty() || ygrid_->cell(PName, row).isEmpty()) return;
    ClearParcelInput();
    const QString file = store().filePath(ygrid_->cell(PFile, row), ygrid_->cell(PName, row));
    const QString kindName = ygrid_->cell(PKind, row);
    // Survey results and other drawings go through ScanOpen::openDrawing with the login's zoom set
    // first; other kinds go through showPage.
    if (kindName == QStringLiteral("측량성과도") || kindName == QStringLiteral("기타도면")) {
        // The first page of the scan, halved when it is wider than 10000 pixels (off the window
        // thread, as every scan opens).
        if (!view_->isEmpty()) view_->ClearLayers();
        zoom_->chooseItem(Login().idnscale);
        zoom_->ScaleComboChange();
        ScanOpen::openDrawing(this, view_, file,
                              [this] { view_->centreOn(QPointF(view_->imageSize().width() / 2.0, 1)); });
    } else {
        IdnUi::showPage(view_, zoom_, file, Login().idnscale,
                        [this] { view_->centreOn(QPointF(view_->imageSize().width() / 2.0, 1)); });
    }
    // Centres on the top middle (x = width / 2, y = 1). When the load has already finished no
    // callback centres it, so it is done here.
    if (!view_->isLoading()) view_->centreOn(QPointF(view_->imageSize().width() / 2.0, 1));
    editTabs_->setCurrentIndex(1);
    showAttributes(row);
}

void Tidn_select::showAttributes(int row) {
    const QString kindName = ygrid_->cell(PKind, row);
    // A "미등록" page leaves the kind list as it was.
    if (kindName != QStringLiteral("미등록")) {
        kind_->setCurrentIndex(C8_Lib::GetIdnKindCode(kindName) - 1);
        kindChanged();
    }
    // Only an entered application page loads its type, applicant and parcels; other pages keep the
    // empty parcel list set by ClearParcelInput.
    if (IdnStore::isApplicationKind(kindName) && ygrid_->cell(PEntered, row) == QLatin1String("v")) {
        // Index code - 1, like the kind list.
        gubun_->setCurrentIndex(C8_Lib::GetIdnGubunCode(ygrid_->cell(PGubun, row)) - 1);
        const int page = ygrid_->cell(PNo, row).toInt();
        if (const auto a = IdnStore::applicant(opened_, page)) {
            oname_->setText(a->oname);
            oreg_->setText(a->oreg);
        }
        // parcelsLoaded_ stays false while the list is refilled, so vgridClick ignores it.
        parcelsLoaded_ = false;
        vgrid_->clearRows();
        for (const IdnParcel& p : IdnStore::parcels(opened_, page))
            vgrid_->addRow({C8_Lib::GetRidongName(p.zipcode, 1), C8_Lib::GetRidongName(p.zipcode, 2), p.san ? kForest : kLand,
                            p.juso1 ? QString::number(p.juso1) : QString(), p.juso2 ? QString::number(p.juso2) : QString(),
                            p.after ? kAfter : kBefore, p.zipcode});
        vgrid_->setAllRowBackground(IdnUi::kLoadedRow);
        parcelsLoaded_ = true;
    }
}

void Tidn_select::zgridClick() { IdnUi::selectDuplicate(zgrid_, sideLoaded_, ygrid_, PNo); }

// ---- maintenance -----------------------------------------------------------------------------------

void Tidn_select::choosePageFile(const QString& path) {
    if (!opened_ || ygrid_->dataRowCount() == 0) return;
    const QFileInfo fi(path);
    // The folder always ends in '/', so addPage joins it with the file name directly.
    pathname_->setText(fi.absolutePath() + QLatin1Char('/'));
    imgname_->setText(fi.fileName());
    IdnUi::showPage(view_, zoom_, fi.absoluteFilePath(), Login().idnscale);
}

void Tidn_select::addPage() {
    if (!opened_ || ygrid_->dataRowCount() == 0) return;
    if (pathname_->text().trimmed().isEmpty() || imgname_->text().trimmed().isEmpty()) {
        Msg::info(this, QStringLiteral("추가할 서류를 선택하십시오!"));
        return;
    }
    // last is the number in the last page row, selected the number of the selected row or 0;
    // insertPosition makes the position p from these and the typed number.
    const int last = ygrid_->cell(PNo, ygrid_->dataRowCount()).toInt();
    const int selected = ygrid_->selectedDataRow() ? ygrid_->cell(PNo, ygrid_->selectedDataRow()).toInt() : 0;
    const int p = IdnStore::insertPosition(position_->text().toInt(), selected, last);
    if (!Msg::ask(this, QStringLiteral("선택한 서류를") + QString::number(p) + QStringLiteral(" 번으로 추가하겠습니까?"))) return;
    const QString kindName = addKind_->currentText();
    // Cleared before the store takes the file, so the picture no longer holds it.
    if (!view_->isEmpty()) view_->clearImage();   // the shown file is about to move
    // Before the page this window shows as p, wherever other workstations' pages put it now.
    const int at = store().insertPage(shown_, p, pathname_->text() + imgname_->text(), C8_Lib::GetIdnKindCode(kindName));
    pathname_->clear();
    imgname_->clear();
    if (IdnStore::isApplicationKind(kindName))
        Msg::info(this, QStringLiteral("서류가 추가되었습니다. 서류속성입력 및 수정을 선택하여 서류 정보를 입력하십시오."));
    if (!store().leftoverMessage().isEmpty()) Msg::info(this, store().leftoverMessage());
    // Reopens the book with the new page selected.
    openBook(opened_, at);
}

void Tidn_select::withdrawPage() {
    view_->waitForLoad();   // the shown scan is read before any file moves
    // The last page cannot be withdrawn alone; the whole book must be withdrawn then.
    if (!opened_ || ygrid_->dataRowCount() == 0) return;
    if (ygrid_->dataRowCount() == 1) {
        Msg::info(this, QStringLiteral("최소 한 장의 서류는 존재해야합니다! 우측의 한 권 복구를 실행하십시오"));
        return;
    }
    const int row = ygrid_->selectedDataRow();
    if (row == 0 || ygrid_->cell(PFile, row).isEmpty() || ygrid_->cell(PName, row).isEmpty()) {
        Msg::info(this, QStringLiteral("복구할 서류를 선택하십시오!"));
        return;
    }
    // Checked through ops_, the same file operations the store uses.
    if (!DocumentStore::restoreFolderExists(redir_, *ops_)) {
        Msg::info(this, DocumentStore::noRestoreFolderMessage());
        return;
    }
    if (!Msg::ask(this, QStringLiteral("선택한 서류룰 복구하겠습니까?"))) return;
    if (!view_->isEmpty()) view_->clearImage();
    const QStringList missing = store().withdrawPage(opened_, ygrid_->cell(PNo, row).toInt(), ygrid_->cell(PName, row), redir_);
    Msg::info(this, redir_ + QStringLiteral(" 으로 복구가 완료되었습니다."));
    // The files listed were already gone; the withdrawal still completes.
    if (!missing.isEmpty()) Msg::info(this, QStringLiteral("다음 파일은 이미 없어 옮기지 못했습니다:\n") + missing.join(QLatin1Char('\n')));
    if (!store().leftoverMessage().isEmpty()) Msg::info(this, store().leftoverMessage());
    openBook(opened_, row);
}

void Tidn_select::changeBook() {
    if (!opened_ || ygrid_->dataRowCount() == 0) return;
    // A blank year becomes "0000" and is refused like a blank title; the classification number may
    // be empty.
    const QString year = byear_->year().trimmed().isEmpty() ? QStringLiteral("0000") : byear_->year();
    if (year == QLatin1String("0000") || bbname_->text().trimmed().isEmpty()) {
        Msg::info(this, QStringLiteral("필수 정보를 입력한 후 수정하십시오!"));
        byear_->setFocus();
        return;
    }
    if (C8_Lib::BadYear(year)) {
        Msg::info(this, EnforcementYearField::badYearMessage());
        byear_->setFocus();
        return;
    }
    if (!Msg::ask(this, QStringLiteral("선택한 한 권의 정보를 수정하겠습니까?"))) return;
    if (!view_->isEmpty()) view_->clearImage();
    const QStringList missing = store().changeBook(shown_, year, bkname_->text(), bbname_->text());
    Msg::info(this, QStringLiteral("수정이 완료되었습니다."));
    if (!missing.isEmpty()) Msg::info(this, QStringLiteral("다음 파일은 이미 없어 옮기지 못했습니다:\n") + missing.join(QLatin1Char('\n')));
    if (!store().leftoverMessage().isEmpty()) Msg::info(this, store().leftoverMessage());
    // Kept before the search, because ResetSearch in suiButton1Click sets opened_ to 0. The search
    // runs with the current tab's criteria, and only when the book list is then empty is the book
    // reopened directly, with no page selected.
    const qint64 book = opened_;
    suiButton1Click();
    if (xgrid_->dataRowCount() == 0) openBook(book, 0);
}

void Tidn_select::withdrawBook() {
    view_->waitForLoad();   // the shown scan is read before any file moves
    // Needs a search result and an open book.
    if (!booksLoaded_ || !opened_) return;
    if (!DocumentStore::restoreFolderExists(redir_, *ops_)) {
        Msg::info(this, DocumentStore::noRestoreFolderMessage());
        return;
    }
    if (!Msg::ask(this, QStringLiteral("선택한 이동결의서 한 권을 복구하겠습니까?"))) return;
    if (!view_->isEmpty()) view_->clearImage();
    const QStringList missing = store().withdrawBook(shown_, redir_);
    Msg::info(this, redir_ + QStringLiteral(" 으로 복구가 완료되었습니다."));
    if (!missing.isEmpty()) Msg::info(this, QStringLiteral("다음 파일은 이미 없어 옮기지 못했습니다:\n") + missing.join(QLatin1Char('\n')));
    if (!store().leftoverMessage().isEmpty()) Msg::info(this, store().leftoverMessage());
    // After the withdrawal no book is open and the list of waiting codes is read again.
    ResetSearch();
    LoadWaitingBookCodes();
}

// ---- attribute entry -------------------------------------------------------------------------------

void Tidn_select::ClearParcelInput() {
    // Leaves the kind lists and the before/after choice as they are.
    vgrid_->clearRows();
    reEntry_->setNumbers(QStringLiteral("0"), QStringLiteral("0"));
    oname_->clear();
    oreg_->setText(QStringLiteral("000000"));
}

void Tidn_select::kindChanged() {
    // Application kinds enable the applicant and parcel controls; other kinds disable them. For an
    // application kind the type list moves to index 3 when it has more than three entries, and the
    // focus goes to it.
    const bool app = IdnStore::isApplicationKind(kind_->currentText());
    for (QWidget* w : applicationControls_) w->setEnabled(app);
    if (app) {
        if (gubun_->count() > 3) gubun_->setCurrentIndex(3);
        gubun_->setFocus();
    }
}

// The same fields as parcelListed joins from the grid. The ';' between main and sub number keeps
// main 12 sub 3 ("12;3;") apart from main 1 sub 23 ("1;23;").
QString Tidn_select::parcelKey() const {
    return reEntry_->districtText() + reEntry_->villageText() + (reEntry_->san() ? kForest : kLand) + reEntry_->mainText().trimmed()
           + QLatin1Char(';') + reEntry_->subText().trimmed() + QLatin1Char(';') + side_->currentText();
}

// except skips that row. addParcel passes 0 and changeParcel -1, so neither skips a row, and for
// changeParcel the selected row's own key counts too.
bool Tidn_select::parcelListed(const QString& key, int except) const {
    for (int r = 1; r <= vgrid_->dataRowCount(); ++r) {
        if (r == except) continue;
        const QString k = vgrid_->cell(VDistrict, r) + vgrid_->cell(VVillage, r) + vgrid_->cell(VSan, r) + vgrid_->cell(VMain, r)
                          + QLatin1Char(';') + vgrid_->cell(VSub, r) + QLatin1Char(';') + vgrid_->cell(VSide, r);
        if (k == key) return true;
    }
    return false;
}

void Tidn_select::writeParcelRow(int row) {
    // Written to columns 1 to 7, VDistrict to VCode; the village code comes from the district and
    // village names.
    const QStringList cells = {reEntry_->districtText(), reEntry_->villageText(), reEntry_->san() ? kForest : kLand,
                               reEntry_->mainText().trimmed(), reEntry_->subText().trimmed(), side_->currentText(),
                               C8_Lib::GetZipCode(reEntry_->districtText(), reEntry_->villageText())};
    for (int c = 0; c < cells.size(); ++c) vgrid_->setCell(c + 1, row, cells[c]);
}

void Tidn_select::addParcel() {
    // A village and a main number are needed; the sub number may be blank.
    if (reEntry_->villageText().isEmpty() || reEntry_->mainText().trimmed().isEmpty()) {
        Msg::info(this, QStringLiteral("등록할 주소를 입력하십시오!"));
        reEntry_->districtBox()->setFocus();
        return;
    }
    if (parcelListed(parcelKey(), 0)) {
        Msg::info(this, QStringLiteral("이미 추가된 주소 중복입니다! 확인하십시오."));
        reEntry_->districtBox()->setFocus();
        return;
    }
    // An empty row of seven cells first, then filled from the entry.
    const int r = vgrid_->addRow(QStringList(7, QString()));
    writeParcelRow(r);
    vgrid_->setRowColors(r, IdnUi::kEnteredRow);
    vgrid_->selectDataRow(r);
    reEntry_->mainNumber()->setFocus();
}

void Tidn_select::removeParcel() {
    const int r = vgrid_->selectedDataRow();
    if (r == 0 || vgrid_->cell(VDistrict, r).isEmpty()) return;
    vgrid_->removeDataRow(r);
    // After a removal the last remaining row is selected.
    if (vgrid_->dataRowCount()) vgrid_->selectDataRow(vgrid_->dataRowCount());
}

void Tidn_select::changeParcel() {
    const int r = vgrid_->selectedDataRow();
    if (r == 0 || vgrid_->cell(VDistrict, r).isEmpty()) return;
    if (reEntry_->villageText().isEmpty() || reEntry_->mainText().trimmed().isEmpty()) {
        Msg::info(this, QStringLiteral("등록할 주소를 입력하십시오!"));
        reEntry_->districtBox()->setFocus();
        return;
    }
    if (parcelListed(parcelKey(), -1)) {
        Msg::info(this, QStringLiteral("이미 추가된 주소 중복입니다! 확인하십시오."));
        reEntry_->districtBox()->setFocus();
        return;
    }
    writeParcelRow(r);
    reEntry_->mainNumber()->setFocus();
}

void Tidn_select::vgridClick() {
    const int r = vgrid_->selectedDataRow();
    if (!parcelsLoaded_ || r == 0 || vgrid_->cell(VDistrict, r).isEmpty()) return;
    reEntry_->setDistrictText(vgrid_->cell(VDistrict, r));
    reEntry_->xjuso1Select();
    reEntry_->setVillageText(vgrid_->cell(VVillage, r));
    // Any text but kLand counts as forest (1), and any text but kBefore as "이동후".
    reEntry_->setSan(vgrid_->cell(VSan, r) == kLand ? 0 : 1);
    reEntry_->setNumbers(vgrid_->cell(VMain, r), vgrid_->cell(VSub, r));
    side_->setCurrentIndex(vgrid_->cell(VSide, r) == kBefore ? 0 : 1);
    reEntry_->mainNumber()->setFocus();
    reEntry_->mainNumber()->selectAll();
}

IdnPageEntry Tidn_select::readEntry() const {
    IdnPageEntry e;
    e.xkind = C8_Lib::GetIdnKindCode(kind_->currentText());
    e.application = IdnStore::isApplicationKind(kind_->currentText());
    // A page that is not an application carries only its kind.
    if (!e.application) return e;
    e.gkind = C8_Lib::GetIdnGubunCode(gubun_->currentText());
    const QString reg = oreg_->text().trimmed();
    // An applicant is stored when a name is given or the number is neither blank nor "000000".
    if (!oname_->text().trimmed().isEmpty() || (reg != QLatin1String("000000") && !reg.isEmpty()))
        e.applicant = IdnApplicant{oname_->text().trimmed(), reg};
    for (int r = 1; r <= vgrid_->dataRowCount(); ++r) {
        IdnParcel p;
        p.zipcode = C8_Lib::GetZipCode(vgrid_->cell(VDistrict, r), vgrid_->cell(VVillage, r));
        p.san = vgrid_->cell(VSan, r) == kLand ? 0 : 1;
        // Blank numbers become 0 through toInt.
        p.juso1 = vgrid_->cell(VMain, r).toInt();
        p.juso2 = vgrid_->cell(VSub, r).toInt();
        p.after = vgrid_->cell(VSide, r) != kBefore;
        e.parcels << p;
    }
    return e;
}

void Tidn_select::enterPage() {
    if (ygrid_->dataRowCount() == 0) return;
    const int row = ygrid_->selectedDataRow();
    // A page counts as chosen only with its file known, a picture shown and a real kind, not
    // C8_Lib::kNoData, in the list.
    if (row == 0 || ygrid_->cell(PFile, row).isEmpty() || ygrid_->cell(PName, row).isEmpty() || view_->isEmpty() ||
        kind_->currentIndex() < 0 || kind_->currentText() == C8_Lib::kNoData) {
        Msg::info(this, QStringLiteral("입력할 서류를 선택하십시오!"));
        ygrid_->setFocus();
        return;
    }
    if (ygrid_->cell(PEntered, row) == QLatin1String("v")) {
        Msg::info(this, QStringLiteral("이미 입력된 서류입니다! 확인하십시오."));
        ygrid_->setFocus();
        return;
    }
    if (!Msg::ask(this, QStringLiteral("선택한 서류를 입력하겠습니까?"))) return;
    const IdnPageEntry e = readEntry();
    // An application page without parcels is entered only after a second yes.
    if (e.application && e.parcels.isEmpty() && !Msg::ask(this, QStringLiteral("주소가 입력되지 않았습니다! 입력하겠습니까?"))) return;
    store().enterPage(opened_, ygrid_->cell(PNo, row).toInt(), ygrid_->cell(PName, row), e);
    if (!e.parcels.isEmpty()) side_->setCurrentIndex(0);
    // With -1 the first waiting page is selected again, outside the parcel tab.
    openBook(opened_, -1);
    // The next waiting page is selected: show it, not the page just entered.
    if (ygrid_->selectedDataRow() > 0) ygridClick();
}

void Tidn_select::changePage() {
    if (ygrid_->dataRowCount() == 0) return;
    const int row = ygrid_->selectedDataRow();
    // Only a page already marked "v" can be changed.
    if (row == 0 || ygrid_->cell(PEntered, row) != QLatin1String("v") || ygrid_->cell(PFile, row).isEmpty() ||
        ygrid_->cell(PName, row).isEmpty() || view_->isEmpty()) {
        Msg::info(this, QStringLiteral("입력되지 않은 서류입니다! 확인하십시오."));
        ygrid_->setFocus();
        return;
    }
    if (!Msg::ask(this, QStringLiteral("선택한 서류를 수정하겠습니까?"))) return;
    const IdnPageEntry e = readEntry();
    // Kind code 0 stops the change with a VzError, after the question was answered.
    if (e.xkind == 0) throw VzError(QStringLiteral("입력할 서류를 선택하십시오!"));
    if (e.application && e.parcels.isEmpty() && !Msg::ask(this, QStringLiteral("주소가 입력되지 않았습니다! 입력하겠습니까?"))) return;
    store().changePage(opened_, ygrid_->cell(PNo, row).toInt(), ygrid_->cell(PName, row), e);
    if (!e.parcels.isEmpty()) side_->setCurrentIndex(0);
    Msg::info(this, QStringLiteral("수정이 완료되었습니다."));
    // Reopens the book on the same row, so the changed page stays selected.
    openBook(opened_, row);
}

void Tidn_select::functionKey(int key) {
    if (key == Qt::Key_F1) {
        // F1 only swaps before/after and stays on the current tab.
        side_->setCurrentIndex(side_->currentIndex() == 0 ? 1 : 0);
        return;
    }
    // The other keys switch to the attribute tab first; F12 enters the selected page.
    if (editTabs_->currentIndex() != 1) editTabs_->setCurrentIndex(1);
    if (key == Qt::Key_F12) {
        enterPage();
        return;
    }
    static const QHash<int, int> positions = {{Qt::Key_F2, 4}, {Qt::Key_F3, 14}, {Qt::Key_F5, 3}, {Qt::Key_F6, 9}, {Qt::Key_F7, 6},
                                              {Qt::Key_F8, 1}, {Qt::Key_F9, 5},  {Qt::Key_F10, 8}, {Qt::Key_F11, 15}};
    // Each key picks a kind_ index, and kind_ holds the kinds in xcode order. A key not in the
    // table, or an index past the list, does nothing: F3 (14) needs at least 15 kinds.
    const int pos = positions.value(key, -1);
    if (pos < 0 || pos >= kind_->count()) return;
    kind_->setCurrentIndex(pos);
    kindChanged();
}

QWidget* createIdnSelectWindow(QWidget* parent) {
    auto* w = new Tidn_select(parent);
    // The Window flag makes it a top-level window even though it has a parent.
    w->setWindowFlag(Qt::Window, true);
    w->setWindowState(Qt::WindowMaximized);
    return w;
}
