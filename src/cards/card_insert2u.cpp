/*
 * Runs the color land register card registration window. A folder browser lists jpg and tif files,
 * and the chosen file is shown in the viewer. "추가" records that file as a grid row with the typed
 * address, three categories and front or back side. "등록" turns every grid row into a CardPage and
 * hands the whole list to CardStore::registerPages in one call, then empties the list and relists
 * the folder. The [card2] settings supply the scan folder, the store folder and the auto-back flag
 * at start, and the folder and flag are written back on close.
 */
#include "cards/card_insert2u.h"

#include "address/address_entry.h"
#include "address/window_keys.h"
#include "cards/card_category.h"
#include "cards/card_ui.h"
#include "viewer/viewer_tools.h"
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
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {
// Background of every added grid row; it is restored when rows are rebuilt.
const QColor kUserRow(255, 255, 247);
// Side texts stored in the grid's side column. RegisterClick maps front() to frck 0 and any other
// text to 1.
QString front() { return QStringLiteral("앞면"); }
QString back() { return QStringLiteral("뒷면"); }
} // namespace

Tcard_insert2::Tcard_insert2(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("컬러토지대장 등록"));
    buildUi();
    FormCreate();
}

Tcard_insert2::~Tcard_insert2() = default;

void Tcard_insert2::buildUi() {
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left, 0);

    auto* browser = new QGroupBox(QStringLiteral("파일 탐색기"), this);
    auto* bl = new QVBoxLayout(browser);
    auto* folderRow = new QHBoxLayout;
    folderPath_ = new QLineEdit(browser);
    folderPath_->setReadOnly(true);
    auto* choose = new QPushButton(QStringLiteral("폴더"), browser);
    folderRow->addWidget(folderPath_, 1);
    folderRow->addWidget(choose);
    bl->addLayout(folderRow);
    files_ = new QListWidget(browser);
    bl->addWidget(files_, 1);
    folderEdit_ = new QLineEdit(browser);
    nameEdit_ = new QLineEdit(browser);
    folderEdit_->setReadOnly(true);
    nameEdit_->setReadOnly(true);
    bl->addWidget(folderEdit_);
    bl->addWidget(nameEdit_);
    left->addWidget(browser, 1);

    page_ = CardUi::newPageFields(this, QStringLiteral("등록할 서류 추가"), QStringLiteral("최대 한글 50자리"), 5);
    autoBack_ = new QCheckBox(QStringLiteral("뒷면자동추가"), page_.box);
    page_.sideRow->addWidget(autoBack_);
    add_ = new QPushButton(QStringLiteral("추가 =>>"), page_.box);
    page_.sideRow->addWidget(add_);
    left->addWidget(page_.box);

    auto* right = new QVBoxLayout;
    root->addLayout(right, 1);
    const CardUi::EditViewer viewer = CardUi::newEditViewer(this);
    view_ = viewer.view;
    zoom_ = viewer.zoom;
    viewerTools_ = viewer.tools;
    right->addWidget(viewer.frame, 3);

    listPanel_ = new QGroupBox(QStringLiteral("추가된 서류"), this);
    auto* ll = new QVBoxLayout(listPanel_);
    grid_ = new Grid(listPanel_);
    // Each row also carries the hidden xcode and gubun columns. RegisterClick stores these codes,
    // not the shown district, village and category names.
    grid_->setColumns({QString(), QStringLiteral("구읍면"), QStringLiteral("동리"), QStringLiteral("구분1"), QStringLiteral("구분2"),
                       QStringLiteral("구분3"), QStringLiteral("본번"), QStringLiteral("부번"), QStringLiteral("집합건물"),
                       QStringLiteral("면"), QStringLiteral("파일경로"), QStringLiteral("xcode"), QStringLiteral("gubun")},
                      {30, 70, 70, 60, 40, 110, 40, 40, 200, 35, 468});
    grid_->setColumnHidden(PXcode, true);
    grid_->setColumnHidden(PGubun, true);
    ll->addWidget(grid_, 1);
    auto* lrow = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("취소"), listPanel_);
    lrow->addWidget(cancel);
    lrow->addWidget(new QLabel(QStringLiteral("F1:본번증가  F2:부번증가  F3:부번삭제  F10:뷰어확대  F11:뷰어축소 F12:도움말"), listPanel_), 1);
    register_ = new QPushButton(QStringLiteral("등록"), listPanel_);
    register_->setToolTip(QStringLiteral("등록(대기) 실행"));
    lrow->addWidget(register_);
    ll->addLayout(lrow);
    right->addWidget(listPanel_, 2);

    // ---- wiring ----
    auto cmd = [this](std::function<void()> f) { return [this, f] { guardedCommand(this, f); }; };
    connect(choose, &QPushButton::clicked, this, cmd([this] {
        // The dialog starts in the current folder. Cancelling gives an empty string and keeps the
        // folder.
        const QString d = QFileDialog::getExistingDirectory(this, QString(), folder_);
        if (!d.isEmpty()) setFolder(d);
    }));
    connect(files_, &QListWidget::itemClicked, this, cmd([this] { FileListClick(); }));
    connect(add_, &QPushButton::clicked, this, cmd([this] { AddClick(); }));
    connect(cancel, &QPushButton::clicked, this, cmd([this] { CancelRowClick(); }));
    connect(register_, &QPushButton::clicked, this, cmd([this] { RegisterClick(); }));
    connect(grid_, &QTableWidget::cellClicked, this, cmd([this] { yjusogridClick(); }));
    // Focus chain: from the address entry to category level 1, from level 3 to the main number,
    // from the sub number to the building name, and from that to "추가".
    page_.entry->setNextField(page_.categories->level1());
    page_.categories->setAfterLevel3(page_.entry->mainNumber());
    page_.entry->setAfterSubNumber(page_.entry->buildingEdit());
    page_.entry->setAfterBuilding(add_);

    auto key = [this](int k, std::function<void()> f) { WindowKeys::bind(this, k, std::move(f)); };
    // F1 to F3 are bound by bindLotKeys in Strict mode; F10 and F11 step the zoom in and out by
    // one entry.
    WindowKeys::bindLotKeys(this, page_.entry, WindowKeys::LotStep::Strict);
    key(Qt::Key_F10, [this] { zoom_->stepZoom(+1); });
    key(Qt::Key_F11, [this] { zoom_->stepZoom(-1); });
    WindowHelp::install(this, QStringLiteral("help.htm"));
}

void Tcard_insert2::FormCreate() {
    ProfileFile ini = Ini();
    // No "C:\" fallbacks: an unset store stays closed and "등록" says so; an unset scan folder
    // starts in the user's home.
    const QString opendir = ini.readString(QStringLiteral("card2"), QStringLiteral("opendir"), QString());
    savedir_ = ini.readString(QStringLiteral("card2"), QStringLiteral("savedir"), QString());
    autoBack_->setChecked(ini.readString(QStringLiteral("card2"), QStringLiteral("atck"), QStringLiteral("0")) != QLatin1String("0"));
    // A store that cannot be made leaves store_ null. RegisterClick then throws the missing-folder
    // message instead of writing.
    try {
        store_ = std::make_unique<CardStore>(CardCollection::Color, savedir_);
    } catch (const VzError&) {
        store_.reset();
    }
    // Backslashes in the stored opendir become '/'. An empty or missing folder falls back to the
    // home folder.
    const QString start = QString(opendir).replace(QLatin1Char('\\'), QLatin1Char('/'));
    folder_ = !start.isEmpty() && QDir(start).exists() ? start : QDir::homePath();
    page_.entry->setNumbers(QString(), QString());
    page_.entry->buildingEdit()->clear();
    // clearPages calls setFolder(folder_), so folder_ must be settled first.
    clearPages();
    page_.entry->LoadDistrictList();
    // Only level 1 is filled here; level1Changed in showEvent fills levels 2 and 3.
    page_.categories->load();
}

void Tcard_insert2::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // On the first show only, this loads the current file if any, fills the address list and
    // category levels 2 and 3, and focuses the district box last, because level1Changed has moved
    // the focus.
    if (shownOnce_) return;
    shownOnce_ = true;
    guardedCommand(this, [this] {
        if (files_->count()) FileListClick();
        page_.entry->xjuso1Select();
        page_.categories->level1Changed();
        page_.entry->districtBox()->setFocus();
    });
}

void Tcard_insert2::closeEvent(QCloseEvent* e) {
    try {
        QString dir = QDir::toNativeSeparators(folder_);
        // A trailing separator is added to any folder longer than 3 characters. For example,
        // "D:\scans" is written as "D:\scans\", while a drive root "C:\" is written as it is.
        if (dir.size() > 3 && !dir.endsWith(QDir::separator())) dir += QDir::separator();
        Ini().writeString(QStringLiteral("card2"), QStringLiteral("opendir"), dir);
        Ini().writeString(QStringLiteral("card2"), QStringLiteral("atck"), autoBack_->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    } catch (const VzError& e) {
        // An ini write failure is shown, and the close still goes through.
        Msg::error(this, e.text());   // the window still closes
    }
    e->accept();
}

void Tcard_insert2::setFolder(const QString& folder) {
    folder_ = folder;
    folderPath_->setText(folder);
    files_->clear();
    // Only names ending in .jpg, .tif, .JPG or .TIF, sorted by name. setCurrentRow selects the
    // first without loading it; FileListClick does the loading.
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.jpg"), QStringLiteral("*.tif"), QStringLiteral("*.JPG"),
                                                      QStringLiteral("*.TIF")},
                                                     QDir::Files, QDir::Name);
    files_->addItems(names);
    if (files_->count()) files_->setCurrentRow(0);
}

void Tcard_insert2::clearPages() {
    // Resets the side to front, empties the picture, relists the folder and empties the grid and
    // the chosen-file fields.
    page_.front->setChecked(true);
    view_->setPanMode(1);
    adding_ = false;
    if (!view_->isEmpty()) {
        view_->ClearLayers();
        view_->clearImage();
    }
    setFolder(folder_);
    grid_->clearRows();
    folderEdit_->clear();
    nameEdit_->clear();
}

void Tcard_insert2::loadFile(const QString& path) {
    view_->ClearLayers();
    // Each loaded file starts at the login's cardscale zoom.
    zoom_->chooseItem(Login().cardscale);
    zoom_->ScaleComboChange();
    ScanOpen::open(this, view_, path);
}

void Tcard_insert2::FileListClick() {
    QListWidgetItem* it = files_->currentItem();
    if (!it) return;
    // folderEdit_ always ends in '/', so folderEdit_ plus nameEdit_ is the full path that AddClick
    // records.
    folderEdit_->setText(folder_.endsWith(QLatin1Char('/')) ? folder_ : folder_ + QLatin1Char('/'));
    nameEdit_->setText(it->text());
    loadFile(folderEdit_->text() + nameEdit_->text());
    files_->setFocus();
}

bool Tcard_insert2::nextFile() {
    const int row = files_->currentRow();
    // Returns false with no current row or at the last file; the current file then stays shown.
    if (row < 0 || row + 1 >= files_->count()) return false;
    files_->setCurrentRow(row + 1);
    FileListClick();
    return true;
}

void Tcard_insert2::addRow(const QString& path, const QString& side, const QString& xcode, int gubun) {
    // adding_ stays set while the row is added and selected, and yjusogridClick ignores clicks
    // meanwhile.
    adding_ = true;
    // Main and sub numbers pass through toInt: "007" is stored as "7" and an empty sub as "0".
    // AddClick has already refused non-numbers.
    const int row = grid_->addRow({page_.entry->districtText(), page_.entry->villageText(), page_.categories->name1(), page_.categories->name2(), page_.categories->name3(),
                                   QString::number(page_.entry->mainText().trimmed().toInt()),
                                   QString::number(page_.entry->subText().trimmed().toInt()), page_.entry->buildingText(), side, path,
                                   xcode, QString::number(gubun)});
    grid_->setRowColors(row, kUserRow);
    grid_->selectDataRow(row);
    adding_ = false;
}

void Tcard_insert2::AddClick() {
    // Checks run in this order: a chosen file, village and main number, a building name for
    // "집합건물", a path not yet in the grid, then numeric main and sub. Each failure shows its
    // message and focuses the field to correct.
    if (folderEdit_->text().isEmpty() || nameEdit_->text().isEmpty()) {
        Msg::info(this, QStringLiteral("등록할 서류를 선택하십시오!"));
        files_->setFocus();
        return;
    }
    if (page_.entry->villageText().isEmpty() || page_.entry->mainText().isEmpty()) {
        Msg::info(this, QStringLiteral("등록할 주소를 입력하십시오!"));
        page_.entry->districtBox()->setFocus();
        return;
    }
    if (page_.categories->name3() == QStringLiteral("집합건물") && page_.entry->buildingText().isEmpty()) {
        Msg::info(this, QStringLiteral("집합건물 등록입니다! 건물명을 입력하십시오."));
        page_.entry->buildingEdit()->setFocus();
        return;
    }
    const QString path = folderEdit_->text() + nameEdit_->text();
    // A file may appear in the grid only once, compared by full path.
    for (int r = 1; r <= grid_->dataRowCount(); ++r)
        if (grid_->cell(PPath, r) == path) {
            Msg::info(this, QStringLiteral("이미 추가된 파일 중복입니다! 확인하십시오."));
            page_.entry->mainNumber()->setFocus();
            page_.entry->mainNumber()->selectAll();
            return;
        }
    if (C8_Lib::NotNumber(page_.entry->mainText())) {
        Msg::info(this, QStringLiteral("본번이 숫자가 아닙니다! 확인하십시오."));
        page_.entry->mainNumber()->setFocus();
        page_.entry->mainNumber()->selectAll();
        return;
    }
    if (C8_Lib::NotNumber(page_.entry->subText())) {
        Msg::info(this, QStringLiteral("부번이 숫자가 아닙니다! 확인하십시오."));
        page_.entry->subNumber()->setFocus();
        page_.entry->subNumber()->selectAll();
        return;
    }
    if (page_.entry->subText().trimmed().isEmpty()) page_.entry->subNumber()->setText(QStringLiteral("0"));
    const QString xcode = C8_Lib::GetZipCode(page_.entry->districtText(), page_.entry->villageText());
    const int gubun = page_.categories->code();
    const bool wasFront = page_.front->isChecked();
    // Example: files a, b and c, with a shown, front chosen and "뒷면자동추가" checked. a is added as
    // front, b becomes current and is added as back with the same address and categories, and c is
    // then shown for the next entry.
    addRow(path, wasFront ? front() : back(), xcode, gubun);
    if (wasFront) {
        page_.back->setChecked(true);
        if (autoBack_->isChecked() && nextFile())
            addRow(folderEdit_->text() + nameEdit_->text(), back(), xcode, gubun);
    }
    page_.front->setChecked(true);
    // With another file left, the title gets the row count and the main number is selected for the
    // next entry. At the last file the user is asked whether to register at once.
    if (nextFile()) {
        listPanel_->setTitle(QStringLiteral("추가된 서류 : %1개").arg(grid_->dataRowCount()));
        page_.entry->mainNumber()->setFocus();
        page_.entry->mainNumber()->selectAll();
    } else if (Msg::ask(this, QStringLiteral("마지막 추가 파일입니다. 추가된 서류를 등록하겠습니까?"))) {
        RegisterClick();
    }
}

void Tcard_insert2::CancelRowClick() {
    const int sel = grid_->selectedDataRow();
    if (sel < 1) return;
    // The grid is rebuilt from the kept rows in their order. Columns PDistrict through PGubun,
    // hidden ones included, are copied and the row colour restored.
    QList<QStringList> keep;
    for (int r = 1; r <= grid_->dataRowCount(); ++r) {
        if (r == sel) continue;
        QStringList cells;
        for (int c = PDistrict; c <= PGubun; ++c) cells << grid_->cell(c, r);
        keep << cells;
    }
    grid_->clearRows();
    for (const QStringList& cells : keep) grid_->setRowColors(grid_->addRow(cells), kUserRow);
}

void Tcard_insert2::yjusogridClick() {
    const int row = grid_->selectedDataRow();
    // Ignored while addRow runs or when no row is selected.
    if (adding_ || row < 1) return;
    // Clearing the browser choice and the path fields makes "추가" refuse until a file is chosen
    // from the list again.
    files_->clearSelection();
    files_->setCurrentItem(nullptr);
    folderEdit_->clear();
    nameEdit_->clear();
    loadFile(grid_->cell(PPath, row));
}

void Tcard_insert2::RegisterClick() {
    view_->waitForLoad();   // the shown scan is read before any file moves
    // The checks come before the question, so nothing is asked when the list is empty, the user
    // lacks management rights or no store exists.
    if (grid_->dataRowCount() == 0) {
        Msg::info(this, QStringLiteral("서류를 추가한 후 등록하십시오!"));
        page_.entry->districtBox()->setFocus();
        return;
    }
    if (!Login().canManage()) throw VzError(CardStore::rightsMessage());
    if (!store_) throw VzError(QStringLiteral("컬러토지대장 저장 폴더가 설정되지 않았습니다! 환경설정을 확인하십시오."));
    if (!Msg::ask(this, QStringLiteral("추가된 서류를 등록하겠습니까?"))) return;
    QList<CardPage> pages;
    // Rows become pages in grid order, with xcode and gubun taken from the hidden columns.
    for (int r = 1; r <= grid_->dataRowCount(); ++r) {
        CardPage p;
        p.xcode = grid_->cell(PXcode, r);
        p.gubun = grid_->cell(PGubun, r).toInt();
        p.juso1 = grid_->cell(PMain, r).toInt();
        p.juso2 = grid_->cell(PSub, r).toInt();
        p.juso3 = grid_->cell(PBuilding, r);
        p.frck = grid_->cell(PSide, r) == front() ? 0 : 1;
        p.source = grid_->cell(PPath, r);
        pages << p;
    }
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Restore resets the cursor when the block ends, also when registerPages throws.
        struct Restore { ~Restore() { QApplication::restoreOverrideCursor(); } } restore;
        // All pages or none: on a failure the list stays as it is and no file has moved.
        store_->registerPages(pages);
    }
    Msg::info(this, QStringLiteral("등록이 완료되었습니다."));
    // After success the list is emptied, the folder relisted and the first listed file, if any,
    // shown.
    clearPages();
    if (files_->count()) FileListClick();
    page_.entry->districtBox()->setFocus();
}
