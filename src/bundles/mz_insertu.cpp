/*
 * Tmz_insert gathers one scanned sheet and its parcel list in the window, then writes them through
 * MzStore in one call. The user chooses a scan with suiButton7Click, which calls chooseScan, and
 * fills the year, sheet number, scale, kind and remark. Parcels go into jusogrid_ through
 * suiButton4Click or F6. suiButton1Click rebuilds those rows as MzParcel values, registers them
 * and resets the window. The grid is the only holder of pending parcels, so a new scan is refused
 * while it has rows. The store is created on first use from the save folder that FormCreate reads.
 */
#include "bundles/mz_insertu.h"
#include "bundles/mz_factories.h"

#include "address/address_entry.h"
#include "address/entry_fields.h"
#include "address/number_fields.h"
#include "address/window_keys.h"
#include "bundles/doc_window_blocks.h"
#include "bundles/mz_blocks.h"
#include "platform/image_loader.h"
#include "platform/message_box.h"
#include "platform/vz_error.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "shell/moduleu.h"
#include "shell/window_help.h"
#include "viewer/picture_dialog.h"
#include "viewer/image_panel.h"
#include "viewer/page_output.h"
#include "viewer/scale_combo.h"
#include "viewer/viewer_tools.h"
#include "viewer/wait_picture.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QColor kParcelRow(255, 255, 247);
const QString kFilter = QStringLiteral("All (*.jpg *.jpeg *.bmp);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;Bitmaps (*.bmp)");
// Grid columns count from 1, after the unnamed first column. JXcode is the hidden column that
// keeps the village code read with the address.
enum { JDistrict = 1, JVillage, JKind, JMain, JSub, JZimok, JXcode };

// Returns the folder with a trailing separator, so the folder field plus the file-name field
// rebuild the path. For example, "C:/a/b.jpg" gives "C:\a\" on Windows, and suiButton1Click turns
// the separators back before joining.
QString fileFolder(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absolutePath() + QLatin1Char('/'));
}

} // namespace

// FormCreate fills widgets that buildUi creates, so buildUi must run first. The window deletes
// itself when closed.
Tmz_insert::Tmz_insert(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("면적측정부 등록"));
    buildUi();
    FormCreate();
}

Tmz_insert::~Tmz_insert() = default;

MzStore& Tmz_insert::store() {
    // The store is created once, on the first call, with savedir_ as FormCreate read it. Changing
    // savedir_ later would not reach an existing store.
    if (!store_) store_ = std::make_unique<MzStore>(savedir_);
    return *store_;
}

void Tmz_insert::buildUi() {
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left, 0);

    // The row's folder field, name field and button are kept as members because every command
    // reads or focuses them.
    const DocWindow::FileRow file = DocWindow::fileRow(QStringLiteral("등록할 앞면 파일"), QStringLiteral("문서선택"), this);
    pathname_ = file.folder;
    imgname_ = file.name;
    choose_ = file.choose;
    left->addWidget(file.box);

    auto* infoBox = new QGroupBox(QStringLiteral("면적측정부 정보 입력"), this);
    auto* il = new QVBoxLayout(infoBox);
    pages_ = new QTabWidget(infoBox);
    // Passing true makes the kind list a PositionCombo, so typed digits choose a kind by its
    // position.
    QWidget* info = MzBlocks::sheetInfoPage(&mdate_, &mdoho_, &mscale_, &mxkind_, true);
    mdate_->setToolTip(QStringLiteral("연도 4자리"));
    pages_->addTab(info, QStringLiteral("문서정보"));
    remark_ = new QPlainTextEdit;
    pages_->addTab(remark_, QStringLiteral("비고"));
    il->addWidget(pages_);
    register_ = new QPushButton(QStringLiteral("등록"), infoBox);
    il->addWidget(register_);
    left->addWidget(infoBox);

    auto* addrBox = new QGroupBox(QStringLiteral("주소 입력"), this);
    auto* al = new QVBoxLayout(addrBox);
    AddressEntryOptions opt;
    opt.districtOrder = AddressEntryOptions::Order::ByCode;
    opt.villageOrder = AddressEntryOptions::Order::ByCode;
    entry_ = new AddressEntry(opt, addrBox);
    al->addWidget(entry_);
    auto* zl = new QHBoxLayout;
    auto* zimok = new PositionCombo(addrBox);   // typed digits choose by position
    zimok_ = zimok;
    add_ = new QPushButton(QStringLiteral("추가"), addrBox);
    auto* cancel = new QPushButton(QStringLiteral("취소"), addrBox);
    zl->addWidget(new QLabel(QStringLiteral("지목 :"), addrBox));
    zl->addWidget(zimok_, 1);
    zl->addWidget(add_);
    zl->addWidget(cancel);
    al->addLayout(zl);
    jusogrid_ = new Grid(addrBox);
    // Seven widths cover the shown columns; the eighth column, xcode, is hidden just below.
    jusogrid_->setColumns({QString(), QStringLiteral("구읍면"), QStringLiteral("동리"), QStringLiteral("구분"), QStringLiteral("본번"),
                           QStringLiteral("부번"), QStringLiteral("지목"), QStringLiteral("xcode")},
                          {30, 70, 70, 40, 45, 40, 60});
    jusogrid_->setColumnHidden(JXcode, true);
    al->addWidget(jusogrid_, 1);
    left->addWidget(addrBox, 1);
    auto* legend = new QPlainTextEdit(this);
    legend->setReadOnly(true);
    legend->setMaximumHeight(90);
    legend->setPlainText(QStringLiteral(" F1 : 본번 증가\n F2 : 본번 감소\n F3 : 부번 삭제\n F5 : 부번 증가\n F6 : 지번 추가\n"
                                        " F7 : 마커 시작\n F8 : 마커 적용\n F9 : 부번 감소\n F10 : 뷰어 확대\n F11 : 뷰어 축소\n F12 : 도움말"));
    left->addWidget(new QLabel(QStringLiteral("빠른실행 :"), this));
    left->addWidget(legend);

    root->addLayout(MzBlocks::pictureSide(this, &view_, &zoom_, &output_), 1);

    // ---- wiring ----
    auto command = [this](QPushButton* b, std::function<void()> f) {
        connect(b, &QPushButton::clicked, this, [this, f] { guardedCommand(this, f); });
    };
    command(choose_, [this] { suiButton7Click(); });
    command(add_, [this] { suiButton4Click(); });
    command(cancel, [this] { suiButton5Click(); });
    command(register_, [this] { suiButton1Click(); });
    // Keyboard entry runs sub number → zimok list → "추가", so a parcel can be entered without the
    // mouse.
    static_cast<PositionCombo*>(zimok_)->setNext(add_);
    entry_->setAfterSubNumber(zimok_);
    // Switching tabs moves focus into the page just shown: the year field on the first tab, the
    // remark on the other.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 0) focusField(mdate_, true);
        else remark_->setFocus();
    });
    limitCharacters(remark_, 100);

    using namespace MzBlocks;
    // F1–F11 act on the address entry's main and sub numbers, the add command and the zoom list.
    // F7 and F8 are bound to empty actions.
    WindowKeys::bind(this, Qt::Key_F1, [this] { WindowKeys::stepLot(entry_->mainNumber()); });
    WindowKeys::bind(this, Qt::Key_F2, [this] { lotDown(entry_->mainNumber()); });
    WindowKeys::bind(this, Qt::Key_F3, [this] { entry_->subNumber()->clear(); });
    WindowKeys::bind(this, Qt::Key_F5, [this] { WindowKeys::stepLot(entry_->subNumber()); });
    WindowKeys::bind(this, Qt::Key_F6, [this] { suiButton4Click(); });
    WindowKeys::bind(this, Qt::Key_F7, [] {});
    WindowKeys::bind(this, Qt::Key_F8, [] {});
    WindowKeys::bind(this, Qt::Key_F9, [this] { lotDown(entry_->subNumber()); });
    WindowKeys::bind(this, Qt::Key_F10, [this] { zoom_->stepZoom(+1); });
    WindowKeys::bind(this, Qt::Key_F11, [this] { zoom_->stepZoom(-1); });
    WindowHelp::install(this, QStringLiteral("3_14_h.htm"));
    // These steps wait for the first show, because the district list is loaded only in FormCreate
    // and focus needs a visible window.
    DocWindow::onFirstShow(this, [this] {
        entry_->xjuso1Select();
        jusogrid_->selectDataRow(1);
        choose_->setFocus();
    });
}

void Tmz_insert::FormCreate() {
    ProfileFile ini = Ini();
    opendir_ = ini.readString(QStringLiteral("mz"), QStringLiteral("opendir"), QString());
    savedir_ = ini.readString(QStringLiteral("mz"), QStringLiteral("savedir"), QString());
    // Any value other than "0", even an empty one, turns the picture dialog on. A missing key
    // reads as "0".
    pictureDialog_ = ini.readString(QStringLiteral("mz"), QStringLiteral("view"), QStringLiteral("0")) != QLatin1String("0");
    // Zoom item 9 is also the item WaitPicture::show is given while a scan loads.
    zoom_->chooseItem(9);
    mdate_->setText(QString::number(C8_Lib::today().year()));
    mscale_->setCurrentIndex(0);
    // The reset runs before the address and kind lists are filled, so the district list that
    // LoadDistrictList fills is not cleared afterwards.
    ResetRegistration();
    entry_->LoadDistrictList();
    DocWindow::fillNames(mxkind_, QStringLiteral("select * from c_ckkind order by xcode"));
    DocWindow::fillNames(zimok_, QStringLiteral("select * from c_zimok order by xcode"));
}

void Tmz_insert::closeEvent(QCloseEvent* e) {
    // lastDialogFolder_ is set only when a file comes from the dialog, so it stays empty if none
    // was picked in this window.
    DocWindow::rememberFolder(QStringLiteral("mz"), lastDialogFolder_, this);
    e->accept();
}

// The year, scale and kind are left as they are, so several sheets in a row can share them. The
// sheet number returns to "0" and the parcel list empties.
void Tmz_insert::ResetRegistration() {
    view_->setPanMode(1);
    pathname_->clear();
    imgname_->clear();
    if (!view_->isEmpty()) {
        view_->ClearLayers();
        view_->clearImage();
    }
    mdoho_->setText(QStringLiteral("0"));
    remark_->clear();
    entry_->setNumbers(QString(), QString());
    jusogrid_->clearRows();
}

void Tmz_insert::suiButton7Click() {
    // The check runs before the file dialog opens. chooseScan repeats it for callers that skip the
    // dialog.
    if (jusogrid_->dataRowCount() > 0) {
        Msg::info(this, QStringLiteral("이미 등록 중입니다! 신규 버튼을 누르고 이미지를 선택하십시오."));
        entry_->mainNumber()->setFocus();
        return;
    }
    // Backslashes in the stored folder become slashes. An unset or missing folder falls back to
    // the home folder.
    const QString open = QString(opendir_).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString start = !open.isEmpty() && QDir(open).exists() ? open : QDir::homePath();
    const QString file = PictureFileDialog::choose(this, QStringLiteral("등록할 측량 결과도 선택"), start, kFilter, pictureDialog_);
    if (file.isEmpty()) return;
    // The folder is remembered even when chooseScan then refuses the file.
    lastDialogFolder_ = QFileInfo(file).absolutePath();
    chooseScan(file);
}

bool Tmz_insert::chooseScan(const QString& path) {
    if (jusogrid_->dataRowCount() > 0) {
        Msg::info(this, QStringLiteral("이미 등록 중입니다! 신규 버튼을 누르고 이미지를 선택하십시오."));
        entry_->mainNumber()->setFocus();
        return false;
    }
    // WaitPicture::show switches the zoom list while the scan loads, so the user's item is saved
    // here and restored before the scan opens.
    const int item = zoom_->currentIndex();
    WaitPicture::show(view_, zoom_, 9);
    pathname_->setText(fileFolder(path));
    imgname_->setText(QFileInfo(path).fileName());
    try {
        ImageLoader::probe(path);   // a file that is no picture is refused at once
    } catch (const VzError&) {
        Msg::info(this, ImageLoader::badFileMessage());
        return false;
    }
    zoom_->chooseItem(item);
    zoom_->ScaleComboChange();
    ScanOpen::open(this, view_, path);
    // After a scan opens, focus moves to the year, the first sheet field.
    focusField(mdate_, true);
    return true;
}

// The key is built exactly as in suiButton4Click: district + village + kind + main;sub;zimok, for
// example "AB토지12;0;X". The ';' between the numbers keeps main 1 with sub 23 apart from main 12
// with sub 3.
bool Tmz_insert::ParcelAlreadyListed(const QString& key) const {
    for (int r = 1; r <= jusogrid_->dataRowCount(); ++r) {
        const QString row = jusogrid_->cell(JDistrict, r) + jusogrid_->cell(JVillage, r) + jusogrid_->cell(JKind, r) +
                            jusogrid_->cell(JMain, r) + QLatin1Char(';') + jusogrid_->cell(JSub, r) + QLatin1Char(';') +
                            jusogrid_->cell(JZimok, r);
        if (row == key) return true;
    }
    return false;
}

void Tmz_insert::suiButton4Click() {
    view_->waitForLoad();   // the shown scan is read before any file moves
    // fileChosen stops adding when no scan has been chosen, so parcels never collect without a
    // sheet.
    if (!DocWindow::fileChosen(this, pathname_, imgname_, choose_)) return;
    ReadOptions read;
    read.numbersFirst = true;
    const auto a = entry_->ReadParcelAddress(QStringLiteral("주소를 입력하십시오!"), read);
    if (!a) return;
    // A 산 address is stored in the row as "임야" and any other as "토지". suiButton1Click maps the
    // text back by comparing it with "토지".
    const QString kind = a->san ? QStringLiteral("임야") : QStringLiteral("토지");
    const QString main = entry_->mainText().trimmed();
    // An empty sub number becomes "0". This makes "12" and "12-0" the same parcel for the
    // duplicate check, and lets registration parse the sub number as the integer 0.
    const QString sub = entry_->subText().trimmed().isEmpty() ? QStringLiteral("0") : entry_->subText().trimmed();
    const QString key = entry_->districtText() + entry_->villageText() + kind + main + QLatin1Char(';') + sub +
                        QLatin1Char(';') + zimok_->currentText();
    if (ParcelAlreadyListed(key)) {
        Msg::info(this, MzStore::duplicateMessage());
        entry_->mainNumber()->setFocus();
        return;
    }
    // The village code from the address read goes into the hidden column, and registration uses it
    // instead of the shown names.
    const int r = jusogrid_->addRow({entry_->districtText(), entry_->villageText(), kind, main, sub, zimok_->currentText(), a->xcode});
    // All rows are recoloured, the new one included, since the grid colours per row.
    jusogrid_->setAllRowBackground(kParcelRow);
    jusogrid_->selectDataRow(r);
    focusField(entry_->mainNumber(), true);
}

void Tmz_insert::suiButton5Click() {
    // selectedDataRow gives 0 when no row is selected. A row with an empty district cell holds no
    // parcel, so both cases are ignored.
    const int row = jusogrid_->selectedDataRow();
    if (row == 0 || jusogrid_->cell(JDistrict, row).isEmpty()) return;
    if (!Msg::ask(this, QStringLiteral("지번을 취소하겠습니까?"))) return;
    jusogrid_->removeDataRow(row);
    // After a removal, the last remaining row becomes the selection.
    if (jusogrid_->dataRowCount() > 0) jusogrid_->selectDataRow(jusogrid_->dataRowCount());
}

void Tmz_insert::suiButton1Click() {
    view_->waitForLoad();   // the shown scan is read before any file moves
    if (!DocWindow::fileChosen(this, pathname_, imgname_, choose_)) return;
    // The year is checked before the confirmation, and a bad one takes the user back to the first
    // tab.
    if (store().badRegistrationYear(mdate_->text())) {
        Msg::info(this, QStringLiteral("도면 연도의 형식이 잘못 입력되었습니다! 확인하십시오."));
        pages_->setCurrentIndex(0);
        focusField(mdate_, true);
        return;
    }
    if (!Msg::ask(this, QStringLiteral("입력한 면적측정부를 등록합니다. 등록하겠습니까?"))) return;

    MzRegistration reg;
    // The folder field holds native separators with a trailing one, so turning them back and
    // appending the name rebuilds the chosen path.
    reg.scanPath = QDir::fromNativeSeparators(pathname_->text()) + imgname_->text();
    reg.year = mdate_->text();
    reg.xkind = C8_Lib::GetCkKindCode(mxkind_->currentText());
    // The scale is stored as its index in MzStore::scaleTexts(), the list this combo was filled
    // from.
    reg.xscale = mscale_->currentIndex();
    reg.doho = mdoho_->text().isEmpty() ? QStringLiteral("0") : mdoho_->text();
    reg.remark = remark_->toPlainText();
    // Grid rows become parcels in the order they were added.
    for (int r = 1; r <= jusogrid_->dataRowCount(); ++r) {
        MzParcel p;
        bool ok1 = false, ok2 = false;
        p.xcode = jusogrid_->cell(JXcode, r);
        // Any kind text other than "토지" counts as 산.
        p.san = jusogrid_->cell(JKind, r) != QStringLiteral("토지") ? 1 : 0;
        p.juso1 = jusogrid_->cell(JMain, r).toInt(&ok1);
        // Sub cells always hold digits, "0" when none was typed, so juso2 is set to a value and is
        // never left empty here.
        p.juso2 = jusogrid_->cell(JSub, r).toInt(&ok2);
        // A cell that is not an integer stops the registration before the store is called, so
        // nothing is written.
        if (!ok1 || !ok2) throw VzError(QStringLiteral("'%1-%2' is not a valid integer value").arg(jusogrid_->cell(JMain, r), jusogrid_->cell(JSub, r)));
        p.zimok = C8_Lib::GetZimokCode(jusogrid_->cell(JZimok, r));
        reg.parcels << p;
    }
    // Success is reported first, and any leftover message from the store follows as a second
    // notice.
    const MzRegistered done = store().registerSheet(reg);
    Msg::info(this, QStringLiteral("등록이 완료되었습니다."));
    if (!done.leftoverMessage.isEmpty()) Msg::info(this, done.leftoverMessage);
    // The reset keeps the year, scale and kind for the next sheet and puts focus back on "문서선택".
    ResetRegistration();
    choose_->setFocus();
}

// Qt::Window makes the widget a top-level window while parent still owns it. It opens maximized
// and, as set in the constructor, deletes itself on close.
QWidget* createMzInsertWindow(QWidget* parent) {
    auto* w = new Tmz_insert(parent);
    w->setWindowFlag(Qt::Window, true);
    w->setWindowState(Qt::WindowMaximized);
    return w;
}
