/*
 * Runs the survey-map registration window. The left side holds the entry: a front tab with the
 * scan file, five sub-tabs of bundle data, the address entry and the parcel grid, and a back tab
 * with the attachment grid. The right side shows the scan. A session goes in order: choose a scan,
 * add parcels, place a marker on each and apply it into the grid, add attachments once a parcel
 * exists, then register. placing_ and attachmentShown_ decide which commands act and what the view
 * shows. Once any grid row exists, a new scan is refused until ResetCkRegisterForm clears the
 * grids.
 */
#include "bundles/ck_insertu.h"
#include "bundles/ck_factories.h"
#include "bundles/doc_window_blocks.h"


#include "address/address_entry.h"
#include "address/entry_fields.h"
#include "address/number_fields.h"
#include "address/window_keys.h"
#include "platform/app_paths.h"
#include "platform/image_loader.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"
#include "platform/vz_error.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "shell/moduleu.h"
#include "shell/window_help.h"
#include "viewer/picture_dialog.h"
#include "viewer/image_panel.h"
#include "viewer/panel_layers.h"
#include "viewer/scale_combo.h"
#include "viewer/viewer_tools.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Background of every row added to either grid in this window.
const QColor kNewRow(255, 255, 247);   // $F7FFFF
// Filter of the single file dialog used by both "도면선택" buttons: jpg, jpeg and bmp only.
const QString kFilter = QStringLiteral("All (*.jpg *.jpeg *.bmp);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;Bitmaps (*.bmp)");

// Parcel list columns (Grid column = data column + 1).
enum { PDistrict = 1, PVillage, PKind, PMain, PSub, PZimok, PXp, PYp, PXcode };
// Attachment list columns.
enum { AKind = 1, APath, ACode };


// Gives the absolute folder of path with one trailing slash, so folder text plus file name text
// rebuilds the full path, e.g. "C:/scans/a.jpg" gives "C:/scans/". A folder that already ends in
// '/' gets no second slash.
QString fileFolder(const QString& path) {
    QString dir = QFileInfo(path).absolutePath();
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

} // namespace

// buildUi must run before FormCreate, because FormCreate fills and resets the widgets that buildUi
// creates. WA_DeleteOnClose frees the window when it closes.
Tck_insert::Tck_insert(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("측량결과도 등록"));
    buildUi();
    FormCreate();
}

Tck_insert::~Tck_insert() = default;

void Tck_insert::buildUi() {
    auto* root = new QHBoxLayout(this);

    // ---- left: entry ----
    auto* left = new QVBoxLayout;
    // Stretch 0 here against stretch 1 for the right column gives all spare width to the scan.
    root->addLayout(left, 0);
    auto* run = new QGroupBox(QStringLiteral("실행"), this);
    auto* runLay = new QHBoxLayout(run);
    runLay->addWidget(new QLabel(QStringLiteral("F1:본번증가  F2:부번증가\nF3:부번삭제  F5:지번추가\nF6:마커표기  F7:마커적용"), run));
    register_ = new QPushButton(QStringLiteral("등록"), run);
    register_->setObjectName(QStringLiteral("suiButton1"));
    runLay->addWidget(register_);
    left->addWidget(run);

    // Index 0 is the front tab and 1 the attachment tab; focusFrontTab and refuseAttachment rely
    // on these indices.
    sel_ = new QTabWidget(this);
    left->addWidget(sel_, 1);

    // Tab "앞면"
    auto* front = new QWidget;
    auto* fl = new QVBoxLayout(front);
    // Only the folder and name fields and the button are kept; the full path is always rebuilt as
    // folder text plus name text.
    const DocWindow::FileRow frontFile = DocWindow::fileRow(QStringLiteral("등록할 앞면 파일"), QStringLiteral("도면선택"), front);
    pathname_ = frontFile.folder;
    imgname_ = frontFile.name;
    choose_ = frontFile.choose;
    choose_->setObjectName(QStringLiteral("suiButton7"));
    fl->addWidget(frontFile.box);

    auto* info = new QGroupBox(QStringLiteral("측량결과도 정보 입력"), front);
    auto* il = new QVBoxLayout(info);
    // Sub-tab indices 0 to 4 matter: index 4 puts focus on the remark, and a failed date check
    // switches back to 0.
    xsel_ = new QTabWidget(info);
    il->addWidget(xsel_);
    {   // 0 "일자"
        auto* w = new QWidget;
        auto* f = new QFormLayout(w);
        medate_ = new DashedDateField(w);
        medate_->setObjectName(QStringLiteral("medate"));
        // The limit is counted in bytes: 50 bytes, which the tooltip gives as 25 Hangul
        // characters.
        mename_ = new ByteLimitedEdit(50, w);
        mename_->setToolTip(QStringLiteral("최대 한글 25자리"));
        msdate_ = new DashedDateField(w);
        msdate_->setObjectName(QStringLiteral("msdate"));
        msname_ = new ByteLimitedEdit(50, w);
        msname_->setToolTip(QStringLiteral("최대 한글 25자리"));
        medate_->setBadDateMessage(DashedDateField::surveyDateMessage());
        msdate_->setBadDateMessage(DashedDateField::inspectionDateMessage());
        // store_ is tested on each call, not at connect time, because the store may have failed to
        // build in FormCreate; without it the check falls back to C8_Lib::BadDate.
        for (DashedDateField* d : {medate_, msdate_})
            d->setJudge([this](const QString& t) { return store_ ? store_->badDate(t) : C8_Lib::BadDate(t); });
        f->addRow(QStringLiteral("측량일자 :"), medate_);
        f->addRow(QStringLiteral("측량인 :"), mename_);
        f->addRow(QStringLiteral("검사일자 :"), msdate_);
        f->addRow(QStringLiteral("검사인 :"), msname_);
        xsel_->addTab(w, QStringLiteral("일자"));
    }
    {   // 1 "도면정보"
        auto* w = new QWidget;
        auto* f = new QFormLayout(w);
        mdoho_ = new SheetNumberField(w);
        mscale_ = new ChoiceOnlyCombo(w);
        mscale_->addItems(CkStore::scaleTexts());
        mxkind_ = new PositionCombo(w);
        f->addRow(QStringLiteral("도호 :"), mdoho_);
        f->addRow(QStringLiteral("축척 :"), mscale_);
        f->addRow(QStringLiteral("종목 :"), mxkind_);
        xsel_->addTab(w, QStringLiteral("도면정보"));
    }
    // Object names of the eight corner fields in corners_ order. Index i = tab*4 + k, so the top
    // tab holds 0–3 and the bottom tab 4–7. Example: tab 1, k 2 gives i 6, "mrbx".
    static const char* names[8] = {"mltx", "mlty", "mrtx", "mrty", "mlbx", "mlby", "mrbx", "mrby"};
    for (int tab = 0; tab < 2; ++tab) {   // 2 "상단", 3 "하단"
        auto* w = new QWidget;
        auto* g = new QFormLayout(w);
        for (int k = 0; k < 4; ++k) {
            const int i = tab * 4 + k;
            // Each corner takes at most 7 digits. It starts at "0", and ResetCkRegisterForm puts
            // it back to "0".
            corners_[i] = new NumberField(w, 7);
            corners_[i]->setObjectName(QString::fromLatin1(names[i]));
            corners_[i]->setToolTip(QStringLiteral("최대 숫자7자리"));
            corners_[i]->setText(QStringLiteral("0"));
        }
        auto* row1 = new QHBoxLayout;
        row1->addWidget(corners_[tab * 4]);
        row1->addWidget(new QLabel(QStringLiteral("Y:")));
        row1->addWidget(corners_[tab * 4 + 1]);
        auto* row2 = new QHBoxLayout;
        row2->addWidget(corners_[tab * 4 + 2]);
        row2->addWidget(new QLabel(QStringLiteral("Y:")));
        row2->addWidget(corners_[tab * 4 + 3]);
        // The mark and apply buttons of the corners are shown disabled; nothing enables them.
        for (auto* row : {row1, row2}) {
            for (const QString& cap : {QStringLiteral("표기"), QStringLiteral("적용")}) {
                auto* b = new QPushButton(cap);
                b->setToolTip(QStringLiteral("표기점 시작"));
                b->setEnabled(false);
                row->addWidget(b);
            }
        }
        g->addRow(QStringLiteral("좌 X:"), row1);
        g->addRow(QStringLiteral("우 X:"), row2);
        xsel_->addTab(w, tab == 0 ? QStringLiteral("상단") : QStringLiteral("하단"));
    }
    corners_[4]->setNext(corners_[5]);
    {   // 4 "비고"
        auto* w = new QWidget;
        auto* v = new QVBoxLayout(w);
        remark_ = new QPlainTextEdit(w);
        remark_->setToolTip(QStringLiteral("최대 한글 50자리"));
        // Typing is capped at 100 bytes; suiButton1Click cuts the text to 100 legacy bytes again
        // before registering.
        limitBytes(remark_, 100);
        v->addWidget(remark_);
        xsel_->addTab(w, QStringLiteral("비고"));
    }
    fl->addWidget(info);

    auto* addr = new QGroupBox(QStringLiteral("주소 입력"), front);
    auto* al = new QVBoxLayout(addr);
    // Districts and villages are listed by name, and district text is limited to 10 characters.
    AddressEntryOptions opt;
    opt.districtOrder = AddressEntryOptions::Order::ByName;
    opt.villageOrder = AddressEntryOptions::Order::ByName;
    opt.districtMaxLength = 10;
    entry_ = new AddressEntry(opt, addr);
    al->addWidget(entry_);
    auto* addRow = new QHBoxLayout;
    zimok_ = new PositionCombo(addr);
    addParcel_ = new QPushButton(QStringLiteral("추가"), addr);
    addParcel_->setObjectName(QStringLiteral("suiButton4"));
    auto* cancelParcel = new QPushButton(QStringLiteral("취소"), addr);
    auto* marker = new QPushButton(QStringLiteral("마커"), addr);
    auto* apply = new QPushButton(QStringLiteral("적용"), addr);
    addRow->addWidget(new QLabel(QStringLiteral("지목 :"), addr));
    addRow->addWidget(zimok_);
    for (QPushButton* b : {addParcel_, cancelParcel, marker, apply}) addRow->addWidget(b);
    al->addLayout(addRow);
    jusogrid_ = new Grid(addr);
    jusogrid_->setColumns({QString(), QStringLiteral("시읍면"), QStringLiteral("동리"), QStringLiteral("구분"),
                           QStringLiteral("본번"), QStringLiteral("부번"), QStringLiteral("목"), QStringLiteral("xp"),
                           QStringLiteral("yp"), QStringLiteral("xcode")},
                          {30, 80, 80, 40, 50, 40, 60, 50, 50, 0});
    // xcode stays in the row, hidden with width 0, because registration reads it into each parcel.
    // xp and yp stay empty until a marker is applied.
    jusogrid_->setColumnHidden(PXcode, true);
    al->addWidget(jusogrid_, 1);
    fl->addWidget(addr, 1);
    sel_->addTab(front, QStringLiteral("앞면"));

    // Tab "뒷면, 첨부서류"
    auto* back = new QWidget;
    auto* bl = new QVBoxLayout(back);
    const DocWindow::FileRow backFile = DocWindow::fileRow(QStringLiteral("등록할 뒷면, 첨부 서류"), QStringLiteral("도면선택"), back);
    pathname2_ = backFile.folder;
    imgname2_ = backFile.name;
    choose2_ = backFile.choose;
    choose2_->setObjectName(QStringLiteral("suiButton11"));
    auto* vector = new QPushButton(QStringLiteral("벡터선택"), backFile.box);
    vector->setEnabled(false);
    backFile.layout->addWidget(vector);
    bl->addWidget(backFile.box);
    auto* addAtt = new QGroupBox(QStringLiteral("뒷면, 첨부서류 추가"), back);
    auto* aa = new QVBoxLayout(addAtt);
    auto* ar = new QHBoxLayout;
    kindbox_ = new QComboBox(addAtt);
    kindbox_->addItems(CkStore::attachmentKindTexts());
    addAttachment_ = new QPushButton(QStringLiteral("추가"), addAtt);
    addAttachment_->setObjectName(QStringLiteral("suiButton15"));
    auto* cancelAtt = new QPushButton(QStringLiteral("취소"), addAtt);
    ar->addWidget(new QLabel(QStringLiteral("종류 :"), addAtt));
    ar->addWidget(kindbox_, 1);
    ar->addWidget(addAttachment_);
    ar->addWidget(cancelAtt);
    aa->addLayout(ar);
    xgrid_ = new Grid(addAtt);
    xgrid_->setColumns({QString(), QStringLiteral("서류 종류"), QStringLiteral("파일 경로"), QStringLiteral("ckdoc")},
                       {30, 100, 300, 0});
    // The hidden ckdoc column holds the kind combo's index as text. xgridClick and registration
    // read it as the attachment code.
    xgrid_->setColumnHidden(ACode, true);
    aa->addWidget(xgrid_, 1);
    bl->addWidget(addAtt, 1);
    sel_->addTab(back, QStringLiteral("뒷면, 첨부서류"));

    // ---- right: the scan ----
    auto* right = new QVBoxLayout;
    root->addLayout(right, 1);
    // picture_ bundles the view, the zoom combo, the progress bar and the top row; loadIntoView
    // and registration use these parts.
    picture_ = DocPicture::create(this);
    picture_.view->setBackgroundColor(Qt::black);   // the scan stands on black
    auto* top = picture_.top;
    auto* markerBox = new QGroupBox(QStringLiteral("마커 좌표"), this);
    auto* mb = new QHBoxLayout(markerBox);
    vx_ = new QLineEdit(markerBox);
    vx_->setReadOnly(true);
    vy_ = new QLineEdit(markerBox);
    vy_->setReadOnly(true);
    mb->addWidget(new QLabel(QStringLiteral("X좌표 :")));
    mb->addWidget(vx_);
    mb->addWidget(new QLabel(QStringLiteral("Y좌표 :")));
    mb->addWidget(vy_);
    // The box stays hidden, yet vx_ and vy_ still carry the marker centre from the marker paint to
    // suiButton16Click, which reads them.
    markerBox->setVisible(false);
    top->addWidget(markerBox);
    right->addLayout(top);
    right->addWidget(picture_.view, 1);

    // ---- commands ----
    auto guarded = [this](void (Tck_insert::*cmd)()) { return [this, cmd] { guardedCommand(this, [&] { (this->*cmd)(); }); }; };
    connect(register_, &QPushButton::clicked, this, guarded(&Tck_insert::suiButton1Click));
    connect(choose_, &QPushButton::clicked, this, guarded(&Tck_insert::suiButton7Click));
    connect(addParcel_, &QPushButton::clicked, this, guarded(&Tck_insert::suiButton4Click));
    connect(cancelParcel, &QPushButton::clicked, this, guarded(&Tck_insert::suiButton5Click));
    connect(marker, &QPushButton::clicked, this, guarded(&Tck_insert::suiButton6Click));
    connect(apply, &QPushButton::clicked, this, guarded(&Tck_insert::suiButton16Click));
    connect(choose2_, &QPushButton::clicked, this, guarded(&Tck_insert::suiButton11Click));
    connect(addAttachment_, &QPushButton::clicked, this, guarded(&Tck_insert::suiButton15Click));
    connect(cancelAtt, &QPushButton::clicked, this, guarded(&Tck_insert::suiButton10Click));
    connect(jusogrid_, &QTableWidget::cellClicked, this, guarded(&Tck_insert::jusogridClick));
    connect(xgrid_, &QTableWidget::cellClicked, this, guarded(&Tck_insert::xgridClick));
    // Showing the "비고" sub-tab (index 4) moves focus into the remark.
    connect(xsel_, &QTabWidget::currentChanged, this, [this](int i) { if (i == 4) remark_->setFocus(); });
    // mxkind_ and zimok_ were created as PositionCombo, so these casts hold.
    static_cast<PositionCombo*>(mxkind_)->setNext(mdoho_, true);
    static_cast<PositionCombo*>(zimok_)->setNext(addParcel_);
    mdoho_->setNext(mscale_);
    // Enter order: survey date, surveyor, inspection date, inspector, then the district box. After
    // the sub number comes the land-category combo.
    chainOnEnter({medate_, mename_, msdate_, msname_, entry_->districtBox()});
    entry_->setAfterSubNumber(zimok_);

    WindowKeys::bindLotKeys(this, entry_);
    // F5, F6 and F7 run parcel add, marker and apply, as the label in the run group lists.
    WindowKeys::bind(this, Qt::Key_F5, [this] { suiButton4Click(); });
    WindowKeys::bind(this, Qt::Key_F6, [this] { suiButton6Click(); });
    WindowKeys::bind(this, Qt::Key_F7, [this] { suiButton16Click(); });
    WindowHelp::install(this, QStringLiteral("3_14_h.htm"));
}

// Reads [ck] opendir, savedir and view from the ini file, with view defaulting to "0". Builds the
// store on savedir, then fills the combos from the kind and land-category tables ordered by xcode.
void Tck_insert::FormCreate() {
    ProfileFile ini = Ini();
    opendir_ = ini.readString(QStringLiteral("ck"), QStringLiteral("opendir"), QString());
    savedir_ = ini.readString(QStringLiteral("ck"), QStringLiteral("savedir"), QString());
    view_setting_ = ini.readString(QStringLiteral("ck"), QStringLiteral("view"), QStringLiteral("0"));
    try {
        store_ = std::make_unique<CkStore>(savedir_);
    } catch (const VzError&) {
        // A failed store leaves store_ empty; store() tries again when it is first needed and
        // throws the reason then.
        store_.reset();   // reported when registering
    }
    // The scan starts at full size; loadIntoView keeps this zoom or restores it, depending on
    // restoreZoom.
    picture_.zoom->chooseItem(DocWindow::kFullSizeItem);
    mscale_->setCurrentIndex(0);
    ResetCkRegisterForm();

    entry_->LoadDistrictList();
    DocWindow::fillNames(mxkind_, QStringLiteral("select * from c_ckkind order by xcode"));
    DocWindow::fillNames(zimok_, QStringLiteral("select * from c_zimok order by xcode"));
}

// Builds the store on demand while store_ is empty, so a savedir fault at start surfaces at the
// first check or registration. On success the store is kept for later calls.
CkStore& Tck_insert::store() {
    if (!store_) store_ = std::make_unique<CkStore>(savedir_);   // throws with the reason
    return *store_;
}

void Tck_insert::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // refused_ keeps the rights check and refusal from running again when the window is shown
    // again.
    if (refused_) return;
    if (!Login().canManage()) {
        // Registering is for rights levels 0 and 1; the window refuses everybody else.
        refused_ = true;
        // The message and close are queued until after the show event returns. close() then frees
        // the window through WA_DeleteOnClose.
        QTimer::singleShot(0, this, [this] {
            Msg::info(this, CkStore::rightsMessage());
            close();
        });
        return;
    }
    entry_->xjuso1Select();
    jusogrid_->selectDataRow(1);
    choose_->setFocus();
}

// Saves the folder of the last file picked in either dialog under "ck" before the window goes.
void Tck_insert::closeEvent(QCloseEvent* e) {
    DocWindow::rememberFolder(QStringLiteral("ck"), lastDialogFolder_, this);
    e->accept();
}

// Clears only the scan, sheet number, corners, remark, lot numbers, grids and attachment fields.
// The dates, the two names and the scale, kind and land-category combos keep their values for the
// next bundle. Pan mode 1 is the mode used outside marker placement.
void Tck_insert::ResetCkRegisterForm() {
    picture_.view->setPanMode(1);
    placing_ = false;
    placingLayer_ = nullptr;
    attachmentShown_ = false;
    sel_->setCurrentIndex(0);
    xsel_->setCurrentIndex(0);
    vx_->clear();
    vy_->clear();
    pathname_->clear();
    imgname_->clear();
    picture_.clear();
    mdoho_->setText(QStringLiteral("0"));
    for (NumberField* c : corners_) c->setText(QStringLiteral("0"));
    remark_->clear();
    entry_->setNumbers(QString(), QString());
    jusogrid_->clearRows();
    pathname2_->clear();
    imgname2_->clear();
    kindbox_->setCurrentIndex(0);
    xgrid_->clearRows();
    addAttachment_->setEnabled(false);
}

// Probes the file first, so a non-picture fails before anything changes: the bar is hidden, a
// message is shown and false is returned. true only means the probe passed; picture_.open shows
// the file, and its callback hides the bar when done. restoreZoom keeps the current zoom item,
// otherwise full size is used.
bool Tck_insert::loadIntoView(const QString& path, int from, int to, bool restoreZoom) {
    try {
        ImageLoader::probe(path);   // a file that is no picture is refused at once
    } catch (const VzError&) {
        picture_.bar->setVisible(false);
        Msg::info(this, ImageLoader::badFileMessage());
        return false;
    }
    QProgressBar* bar = picture_.bar;
    picture_.open(this, path, from, to, restoreZoom ? picture_.zoom->currentIndex() : DocWindow::kFullSizeItem,
                  [bar] { bar->setVisible(false); });
    return true;
}

// A new scan is allowed only while both grids are empty. Otherwise this returns true after the
// message, with focus on the main number.
bool Tck_insert::refuseNewScan() {
    if (jusogrid_->dataRowCount() > 0 || xgrid_->dataRowCount() > 0) {
        Msg::info(this, QStringLiteral("이미 등록 중입니다! 신규 버튼을 누르고 이미지를 선택하십시오."));
        entry_->mainNumber()->setFocus();
        return true;
    }
    return false;
}

// Attachments need at least one parcel row; otherwise the front tab is shown again and true is
// returned.
bool Tck_insert::refuseAttachment() {
    if (jusogrid_->dataRowCount() == 0) {
        Msg::info(this, QStringLiteral("지번 마킹을 종료 후 추가하십시오!"));
        sel_->setCurrentIndex(0);
        entry_->mainNumber()->setFocus();
        return true;
    }
    return false;
}

// Backslashes become slashes, e.g. "C:\scans" gives "C:/scans". A missing or empty folder opens
// the dialog at the home folder. The view setting decides whether the dialog shows a preview.
QString Tck_insert::askForFile() {
    const QString folder = QString(opendir_).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString start = !folder.isEmpty() && QDir(folder).exists() ? folder : QDir::homePath();
    const QString file = PictureFileDialog::choose(this, QStringLiteral("등록할 측량 결과도 선택"), start, kFilter,
                                                   PictureFileDialog::previewWanted(view_setting_));
    // Only a picked file updates the folder that closeEvent saves; a cancel keeps the previous
    // one.
    if (!file.isEmpty()) lastDialogFolder_ = QFileInfo(file).absolutePath();
    return file;
}

void Tck_insert::suiButton7Click() {
    if (refuseNewScan()) return;
    const QString file = askForFile();
    if (!file.isEmpty()) chooseScan(file);
}

bool Tck_insert::chooseScan(const QString& path) {
    // Checked again because chooseScan is public and can run without suiButton7Click.
    if (refuseNewScan()) return false;
    pathname_->setText(fileFolder(path));
    imgname_->setText(QFileInfo(path).fileName());
    if (!loadIntoView(path, 50, 100, true)) return false;   // the chosen file's names stay
    // A new scan replaces any attachment in the view, so the front state and the first sub-tab
    // come back and the survey date is selected for typing.
    attachmentShown_ = false;
    sel_->setCurrentIndex(0);
    xsel_->setCurrentIndex(0);
    medate_->setFocus();
    medate_->selectAll();
    return true;
}

// The key joins district, village, kind and main number with no separator, then ';' before sub
// number and land category. Example: "가","나","토지","12","3","대" gives "가나토지12;3;대". Rows that
// differ only in land category are not duplicates.
bool Tck_insert::ParcelListed(const QStringList& row) const {
    auto key = [](const QStringList& r) -> QString {
        return r[0] + r[1] + r[2] + r[3] + QLatin1Char(';') + r[4] + QLatin1Char(';') + r[5];
    };
    const QString k = key(row);
    for (int r = 1; r <= jusogrid_->dataRowCount(); ++r) {
        QStringList cells;
        for (int c = PDistrict; c <= PZimok; ++c) cells << jusogrid_->cell(c, r);
        if (key(cells) == k) return true;
    }
    return false;
}

// Needs a chosen scan and a readable address; read.numbersFirst is passed to ReadParcelAddress.
// The kind is "임야" when the entry is san, otherwise "토지".
void Tck_insert::suiButton4Click() {
    if (!DocWindow::fileChosen(this, pathname_, imgname_, choose_)) return;
    ReadOptions read;
    read.numbersFirst = true;
    const auto a = entry_->ReadParcelAddress(QStringLiteral("주소를 입력하십시오!"), read);
    if (!a) return;
    const QStringList row = {entry_->districtText(), entry_->villageText(),
                             entry_->san() ? QStringLiteral("임야") : QStringLiteral("토지"),
                             entry_->mainText(), entry_->subText(), zimok_->currentText()};
    if (ParcelListed(row)) {
        Msg::info(this, QStringLiteral("이미 추가된 지번입니다! 확인하십시오."));
        entry_->mainNumber()->setFocus();
        return;
    }
    // xp and yp start empty, so the new row counts as unmarked for the marker commands and
    // AllParcelsMarked.
    const int r = jusogrid_->addRow(QStringList(row) << QString() << QString() << a->xcode);
    jusogrid_->setRowColors(r, kNewRow);
    jusogrid_->selectDataRow(r);
    entry_->mainNumber()->setFocus();
    entry_->mainNumber()->selectAll();
}

// Starts a marker only for a scan shown, no placement running, no attachment shown, and a selected
// row that has a district but no xp yet. Pan mode 0 holds while placing. On every paint the marker
// layer reports its centre into vx_ and vy_.
void Tck_insert::suiButton6Click() {
    const int row = jusogrid_->selectedDataRow();
    if (picture_.view->isEmpty() || placing_ || attachmentShown_ || row == 0) return;
    if (jusogrid_->cell(PDistrict, row).isEmpty() || !jusogrid_->cell(PXp, row).isEmpty()) return;
    picture_.view->setPanMode(0);
    placing_ = true;
    const QString label = DocWindow::parcelLabelOfRow(jusogrid_, row, PDistrict);
    placingLayer_ = DocWindow::addMarker(picture_.view, [this, label](PositionedLayer& l, LayerPaintContext& ctx) {
        PaintNewParcelMarker(l, ctx, label, [this](int x, int y) {
            vx_->setText(QString::number(x));
            vy_->setText(QString::number(y));
        });
    });
    picture_.view->viewport()->update();
}

void Tck_insert::suiButton16Click() {
    const int row = jusogrid_->selectedDataRow();
    // The same row checks as suiButton6Click apply, plus a reported centre and a placement in
    // progress.
    if (vx_->text().isEmpty() || vy_->text().isEmpty() || !placing_ || row == 0) return;
    if (jusogrid_->cell(PDistrict, row).isEmpty() || !jusogrid_->cell(PXp, row).isEmpty()) return;
    picture_.view->FlattenLayers();   // the last paint reports the centre in picture pixels
    picture_.view->setPanMode(1);
    placingLayer_ = nullptr;
    jusogrid_->setCell(PXp, row, vx_->text());
    jusogrid_->setCell(PYp, row, vy_->text());
    vx_->clear();
    vy_->clear();
    placing_ = false;
    // Moves to the next row. Example: applying row 2 of 3 selects row 3. After the last row, row +
    // 1 passes the count, so the current cell also goes to the grid's last row.
    jusogrid_->selectDataRow(std::min(row + 1, jusogrid_->dataRowCount() + 1));
    if (row + 1 > jusogrid_->dataRowCount()) jusogrid_->setCurrentCell(jusogrid_->rowCount() - 1, 0);
}

// During a placement this only drops the marker layer and coordinates; the row stays and no
// question is asked. Otherwise it asks, strikes a placed marker, removes the row and selects the
// new last row.
void Tck_insert::suiButton5Click() {
    const int row = jusogrid_->selectedDataRow();
    if (row == 0 || jusogrid_->cell(PDistrict, row).isEmpty()) return;
    if (placing_) {
        picture_.view->CancelActiveLayer();
        placingLayer_ = nullptr;
        vx_->clear();
        vy_->clear();
        placing_ = false;
        return;
    }
    if (!Msg::ask(this, QStringLiteral("지번을 취소하겠습니까?"))) return;
    if (!jusogrid_->cell(PXp, row).isEmpty() && !picture_.view->isEmpty()) {
        // PaintStrikeOut: one red line through the label printed right of the marker centre.
        const int xv = jusogrid_->cell(PXp, row).toInt();
        const int yv = jusogrid_->cell(PYp, row).toInt();
        // The strike starts at the marker centre and runs right 130 pixels for "토지" and 150 for
        // other kinds. Example: xp 400, yp 200, "토지" draws from (400,200) to (530,200). toBuffer
        // maps these picture points for painting.
        const int length = jusogrid_->cell(PKind, row) == QStringLiteral("토지") ? 130 : 150;
        DocWindow::stampMarker(picture_.view, [xv, yv, length](PositionedLayer&, LayerPaintContext& ctx) {
            ctx.painter.save();
            ctx.painter.setPen(QPen(QColor(255, 0, 0), 1));
            ctx.painter.drawLine(ctx.toBuffer(QPointF(xv, yv)), ctx.toBuffer(QPointF(xv + length, yv)));
            ctx.painter.restore();
        });
    }
    jusogrid_->removeDataRow(row);
    jusogrid_->selectDataRow(jusogrid_->dataRowCount());
}

// Clicking a parcel while an attachment is shown clears the attachment names and reloads the front
// scan at full size. If that load fails, attachmentShown_ stays true. A marked row is then centred
// in the view.
void Tck_insert::jusogridClick() {
    const int row = jusogrid_->selectedDataRow();
    if (row == 0 || jusogrid_->cell(PDistrict, row).isEmpty()) return;
    if (attachmentShown_) {
        pathname2_->clear();
        imgname2_->clear();
        if (!loadIntoView(pathname_->text() + imgname_->text(), 50, 100, false)) return;
        attachmentShown_ = false;
    }
    if (!jusogrid_->cell(PXp, row).isEmpty())
        picture_.view->centreOn(QPointF(jusogrid_->cell(PXp, row).toInt(), jusogrid_->cell(PYp, row).toInt()));
}

void Tck_insert::suiButton11Click() {
    if (refuseAttachment()) return;
    const QString file = askForFile();
    if (!file.isEmpty()) chooseAttachment(file);
}

bool Tck_insert::chooseAttachment(const QString& path) {
    // Checked again because chooseAttachment is public and can run without suiButton11Click.
    if (refuseAttachment()) return false;
    // Each newly chosen file starts at the first kind.
    kindbox_->setCurrentIndex(0);
    pathname2_->setText(fileFolder(path));
    imgname2_->setText(QFileInfo(path).fileName());
    const bool ok = loadIntoView(path, 50, 100, true);
    addAttachment_->setEnabled(true);
    attachmentShown_ = true;
    return ok;
}

// The front scan's own path counts as listed, so it can never also be an attachment. Paths are
// compared as exact strings.
bool Tck_insert::AttachmentListed(const QString& path) const {
    if (path == pathname_->text() + imgname_->text()) return true;
    for (int r = 1; r <= xgrid_->dataRowCount(); ++r)
        if (xgrid_->cell(APath, r) == path) return true;
    return false;
}

void Tck_insert::suiButton15Click() {
    if (pathname2_->text().isEmpty() || imgname2_->text().isEmpty()) return;
    const QString path = pathname2_->text() + imgname2_->text();
    if (AttachmentListed(path)) {
        Msg::info(this, QStringLiteral("이미 추가한 도면입니다! 확인하십시오."));
        pathname2_->clear();
        imgname2_->clear();
        choose2_->setFocus();
        return;
    }
    // The code column stores the kind's index in attachmentKindTexts, which registration sends as
    // the attachment code.
    const int r = xgrid_->addRow({kindbox_->currentText(), path, QString::number(kindbox_->currentIndex())});
    xgrid_->setRowColors(r, kNewRow);
    xgrid_->setCurrentCell(xgrid_->rowCount() - 1, 0);
    // Add stays off until chooseAttachment picks the next file, so one choice gives at most one
    // row.
    addAttachment_->setEnabled(false);
    pathname2_->clear();
    imgname2_->clear();
}

void Tck_insert::suiButton10Click() {
    const int row = xgrid_->selectedDataRow();
    if (xgrid_->dataRowCount() == 0 || row == 0 || xgrid_->cell(AKind, row).isEmpty()) return;
    if (!Msg::ask(this, QStringLiteral("추가한 첨부 서류를 취소하겠습니까?"))) return;
    xgrid_->removeDataRow(row);
    xgrid_->selectDataRow(xgrid_->dataRowCount());
}

void Tck_insert::xgridClick() {
    const int row = xgrid_->selectedDataRow();
    if (row == 0 || xgrid_->cell(AKind, row).isEmpty()) return;
    // Codes below 3 load the listed file itself. Other codes show the fixed msg03.jpg from the
    // library folder at full size, and clear the view if that fails.
    if (xgrid_->cell(ACode, row).toInt() < 3) {
        if (!loadIntoView(xgrid_->cell(APath, row), 60, 100, false)) return;
    } else {
        const QString doc = AppPaths::libDir() + QStringLiteral("msg03.jpg");
        try {
            picture_.view->loadFile(doc);
            picture_.zoom->chooseItem(DocWindow::kFullSizeItem);
            picture_.zoom->ScaleComboChange();
        } catch (const VzError&) {
            picture_.view->clearImage();
        }
    }
    attachmentShown_ = true;
}

// An empty grid counts as fully marked, since the loop finds no unmarked row.
bool Tck_insert::AllParcelsMarked() const {
    for (int r = 1; r <= jusogrid_->dataRowCount(); ++r)
        if (jusogrid_->cell(PXp, r).isEmpty()) return false;
    return true;
}

// Leaves the front tab as it is; only the attachment tab is switched back.
void Tck_insert::focusFrontTab() {
    if (sel_->currentIndex() == 1) sel_->setCurrentIndex(0);
}

void Tck_insert::suiButton1Click() {
    picture_.view->waitForLoad();   // the shown scan is read before any file moves
    // Rights are checked again at register time, besides the check when the window is shown.
    if (!Login().canManage()) {
        Msg::info(this, CkStore::rightsMessage());
        return;
    }
    CkRegistration reg;
    // An empty folder or name gives an empty scan path, which checkRegistration reports as a Scan
    // fault.
    reg.scanPath = pathname_->text().isEmpty() || imgname_->text().isEmpty() ? QString() : pathname_->text() + imgname_->text();
    reg.surveyDate = medate_->dashed();
    reg.inspectionDate = msdate_->dashed();
    for (int r = 1; r <= jusogrid_->dataRowCount(); ++r) {
        CkParcel p;
        p.xcode = jusogrid_->cell(PXcode, r);
        // san is 0 for "토지" and 1 for any other kind. Number text goes through toInt, so an empty
        // sub number becomes 0.
        p.san = jusogrid_->cell(PKind, r) == QStringLiteral("토지") ? 0 : 1;
        p.juso1 = jusogrid_->cell(PMain, r).toInt();
        p.juso2 = jusogrid_->cell(PSub, r).toInt();
        p.zimok = C8_Lib::GetZimokCode(jusogrid_->cell(PZimok, r));
        // Unmarked rows leave xv and yv at CkParcel's defaults.
        if (!jusogrid_->cell(PXp, r).isEmpty()) {
            p.xv = jusogrid_->cell(PXp, r).toInt();
            p.yv = jusogrid_->cell(PYp, r).toInt();
        }
        reg.parcels << p;
    }
    for (int r = 1; r <= xgrid_->dataRowCount(); ++r)
        reg.attachments << CkAttachmentSource{xgrid_->cell(ACode, r).toInt(), xgrid_->cell(APath, r)};

    // store() may throw here when the store still cannot be built. The check runs before
    // reg.values is filled below, so it sees only the scan, dates, parcels and attachments.
    const CkCheck check = store().checkRegistration(reg);
    if (!check.ok()) {
        Msg::info(this, check.message);
        focusFrontTab();
        // Focus goes to the faulty field: the choose button, a date on the first sub-tab, or the
        // main number for any other fault.
        switch (check.field) {
        case CkCheck::Scan: choose_->setFocus(); break;
        case CkCheck::SurveyDate: xsel_->setCurrentIndex(0); medate_->setFocus(); medate_->selectAll(); break;
        case CkCheck::InspectionDate: xsel_->setCurrentIndex(0); msdate_->setFocus(); msdate_->selectAll(); break;
        default: entry_->mainNumber()->setFocus(); break;
        }
        return;
    }
    if (!Msg::ask(this, QStringLiteral("측량결과도 한 묶음을 등록합니다. 등록하겠습니까?"))) return;

    CkBundle& v = reg.values;
    v.ename = mename_->text();
    v.sname = msname_->text();
    v.xkind = C8_Lib::GetCkKindCode(mxkind_->currentText());
    // max keeps the scale at 0 when the combo has no current item (index -1).
    v.xscale = std::max(0, mscale_->currentIndex());
    v.doho = mdoho_->text().isEmpty() ? QStringLiteral("0") : mdoho_->text();
    // Same order as corners_ and the names table, so field i fills the i-th member; empty or
    // invalid text becomes 0 through toInt.
    int* corners[8] = {&v.ltx, &v.lty, &v.rtx, &v.rty, &v.lbx, &v.lby, &v.rbx, &v.rby};
    for (int i = 0; i < 8; ++i) *corners[i] = corners_[i]->text().toInt();
    v.remark = remark_->toPlainText();
    v.remark = TextCodec::cutToLegacyBytes(v.remark, 100);

    const CkRegistered done = store().registerBundle(reg);
    // A leftover message is shown before the completion notice, and the form is reset either way.
    if (!done.leftoverMessage.isEmpty()) Msg::info(this, done.leftoverMessage);
    Msg::info(this, QStringLiteral("등록이 완료되었습니다."));
    ResetCkRegisterForm();
    choose_->setFocus();
}

// Qt::Window makes the widget a top-level window although it has a parent. It opens maximized, as
// ck_factories.h declares.
QWidget* createCkInsertWindow(QWidget* parent) {
    auto* w = new Tck_insert(parent);
    w->setWindowFlag(Qt::Window, true);
    w->setWindowState(Qt::WindowMaximized);
    return w;
}

