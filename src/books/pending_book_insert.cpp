/*
 * Registration window for a pending book. The user picks a folder in the tree, and its image files
 * fill the file list. Clicking a file previews it. addPages copies every image name in that list
 * into the page grid as numbered rows. registerBook hands those rows, with the typed
 * classification number and title, to PendingBookStore. The start folder comes from the ini
 * section of the book kind in the constructor and is applied on the first show; the folder last
 * chosen is written back on close. adding_ blocks previews while rows are being filled.
 */
#include "books/pending_book_insert.h"
#include "books/book_register_window.h"
#include "books/book_ui.h"

#include "address/entry_fields.h"
#include "address/window_keys.h"
#include "books/pending_book_window.h"
#include "platform/app_paths.h"
#include "platform/message_box.h"
#include "platform/vz_error.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "shell/window_help.h"
#include "viewer/image_panel.h"
#include "viewer/scale_combo.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace BookWindow;

namespace {
// Cell columns of the page grid as used with cell and setCell; numbering starts at 1, in the order
// addPages passes the three row cells.
enum { CNumber = 1, CPath, CName };

QString settingPath(const QString& v) { return QString(v).replace(QLatin1Char('\\'), QLatin1Char('/')); }
}

// Reads the remembered open folder and the store folder from the ini section named by the kind's
// code. The store exists before buildUi and ResetRegisterForm, and ResetRegisterForm needs the
// controls that buildUi creates.
TBookInsert::TBookInsert(BookKind kind, QWidget* parent) : BookRegisterWindow(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    const BookKindInfo& info = BookKindInfo::of(kind);
    setWindowTitle(info.title + QStringLiteral(" 등록 및 대기"));
    ProfileFile ini = Ini();
    opendir_ = ini.readString(info.code, QStringLiteral("opendir"), QString());
    const QString savedir = ini.readString(info.code, QStringLiteral("savedir"), QString());
    // A missing store folder is reported when registering (never another folder in its place).
    store_ = std::make_unique<PendingBookStore>(kind, savedir.isEmpty() ? QStringLiteral("/nonexistent") : savedir);
    buildUi();
    ResetRegisterForm();
}

TBookInsert::~TBookInsert() = default;

void TBookInsert::buildUi() {
    // The controls connected below (tree_, files_, pages_, add_, cancel_, register_) are created
    // by buildLayout, so it must run before any connect.
    buildLayout({QDir::rootPath(), true, 3, QStringLiteral("대장제목 :"), {30, 50, 200, 120}, {}});

    // Wraps a member command so that it runs through guardedCommand, like the folder click just
    // below.
    auto guarded = [this](void (TBookInsert::*cmd)()) { return [this, cmd] { guardedCommand(this, [&] { (this->*cmd)(); }); }; };
    connect(tree_, &QTreeView::clicked, this, [this](const QModelIndex& i) {
        guardedCommand(this, [&] { chooseFolder(model_->filePath(i)); });
    });
    connect(files_, &QListWidget::itemClicked, this, guarded(&TBookInsert::fileClick));
    connect(add_, &QPushButton::clicked, this, guarded(&TBookInsert::addPages));
    connect(cancel_, &QPushButton::clicked, this, guarded(&TBookInsert::removePage));
    connect(register_, &QPushButton::clicked, this, guarded(&TBookInsert::registerBook));
    connect(pages_, &QTableWidget::cellClicked, this, guarded(&TBookInsert::fgridClick));
}

// Folder setup runs on the first show only; a later show would otherwise reload the file list and
// drop the user's selection.
void TBookInsert::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (shown_) return;
    shown_ = true;
    const QString start = settingPath(opendir_);
    // A remembered folder that no longer exists: the home folder (never a drive root by guess).
    const QString folder = !start.isEmpty() && QDir(start).exists() ? start : QDir::homePath();
    // Selecting and scrolling to the folder keeps the tree in step with the file list that
    // chooseFolder fills.
    tree_->setCurrentIndex(model_->index(folder));
    tree_->scrollTo(model_->index(folder));
    chooseFolder(folder);
}

// Saves the folder last chosen, in native form with a trailing separator, so the next window of
// this kind opens there. A VzError from writing the ini is swallowed, so the close is still
// accepted.
void TBookInsert::closeEvent(QCloseEvent* e) {
    if (!folder_.isEmpty()) {
        try {
            Ini().writeString(store_->info().code, QStringLiteral("opendir"), C8_Lib::AddBackslash(QDir::toNativeSeparators(folder_)));
        } catch (const VzError&) {
        }
    }
    e->accept();
}

// Starts a new registration: clears both typed fields, then the page list; adding_ is reset in
// case an earlier add was interrupted.
void TBookInsert::ResetRegisterForm() {
    view_->setPanMode(1);
    adding_ = false;
    kname_->clear();
    bname_->clear();
    ClearPageList();
}

// Empties the page grid and the preview. Re-running chooseFolder on the current folder reloads the
// file list, so files moved away by registerBook no longer appear.
void TBookInsert::ClearPageList() {
    pathname_->clear();
    imgname_->clear();
    bar_->setValue(0);
    view_->clearImage();
    files_->clearSelection();
    if (!folder_.isEmpty()) chooseFolder(folder_);
    pages_->clearRows();
}

// cleanPath normalizes the path (e.g. /a/b/../c becomes /a/c) before it is stored and shown with a
// trailing separator. Only names accepted by PendingBookStore::isImageFileName are listed, sorted
// by name. The image name and preview are cleared because they belonged to the previous folder.
void TBookInsert::chooseFolder(const QString& folder) {
    folder_ = QDir::cleanPath(folder);
    pathname_->setText(C8_Lib::AddBackslash(folder_));
    imgname_->clear();
    view_->clearImage();
    files_->clear();
    const QStringList names = QDir(folder_).entryList(QDir::Files, QDir::Name);
    for (const QString& n : names)
        if (PendingBookStore::isImageFileName(n)) files_->addItem(n);
}

// Ignored while addPages fills the grid. pathname_ already ends in a separator, so the file name
// is appended directly to build the preview path.
void TBookInsert::fileClick() {
    if (adding_ || !files_->currentItem()) return;
    const QString name = files_->currentItem()->text();
    if (!PendingBookStore::isImageFileName(name)) {
        imgname_->clear();
        view_->clearImage();
        return;
    }
    imgname_->setText(name);
    showPage(view_, zoom_, pathname_->text() + name, Login().idnscale);
    zoom_->setFocus();
}

// Every image in the file list is taken as a page, not just the selected one. A second add onto a
// non-empty grid is refused, so one book is prepared at a time. Rows start with number 0, and
// renumber gives them 1..n afterwards.
void TBookInsert::addPages() {
    if (!BookUi::fileChosen(this, files_)) return;
    if (pages_->dataRowCount() > 0) {
        Msg::info(this, QStringLiteral("등록이 이미 준비중입니다! 신규로 시작하십시오."));
        return;
    }
    bar_->setValue(0);
    adding_ = true;
    const int n = files_->count();
    for (int i = 0; i < n; ++i) {
        const QString name = files_->item(i)->text();
        if (PendingBookStore::isImageFileName(name)) pages_->addRow({QStringLiteral("0"), pathname_->text(), name});
        // Progress follows list position, so entries that are not images count too: with n = 4 it
        // reads 25, 50, 75, 100.
        bar_->setValue((i + 1) * 100 / n);
    }
    renumber();
    pages_->setAllRowBackground(kNewRow);
    adding_ = false;
    // Selecting the last row and then the first leaves row 1 selected.
    pages_->selectDataRow(pages_->dataRowCount());
    pages_->selectDataRow(1);
    kname_->setFocus();
    kname_->selectAll();
}

// Writes 1..count into the number column; after row 2 of 4 is removed, the rows read 1, 2, 3
// again.
void TBookInsert::renumber() {
    for (int r = 1; r <= pages_->dataRowCount(); ++r) pages_->setCell(CNumber, r, QString::number(r));
}

// Removes the selected row only if it has a number; row 0 means nothing is selected. Numbers are
// then rewritten so they stay consecutive.
void TBookInsert::removePage() {
    const int row = pages_->selectedDataRow();
    if (row > 0 && !pages_->cell(CNumber, row).isEmpty()) pages_->removeDataRow(row);
    renumber();
}

// Previews a page row from its own stored path and name, which may differ from the folder now
// shown. The file list selection and image name are cleared so they do not point at another file.
void TBookInsert::fgridClick() {
    const int row = pages_->selectedDataRow();
    if (adding_ || row == 0 || pages_->cell(CNumber, row).isEmpty()) return;
    files_->clearSelection();
    pathname_->setText(C8_Lib::AddBackslash(folder_));
    imgname_->clear();
    showPage(view_, zoom_, pages_->cell(CPath, row) + pages_->cell(CName, row), Login().idnscale);
}

// Validation comes before the confirmation. An empty grid, or an empty number or title after
// trimming, stops with a message. Each row becomes a BookPageSource of its number and full path,
// in grid order.
void TBookInsert::registerBook() {
    view_->waitForLoad();   // the shown scan is read before any file moves
    if (pages_->dataRowCount() == 0) {
        Msg::info(this, QStringLiteral("서류를 추가한 후 등록하십시오!"));
        pages_->setFocus();
        return;
    }
    if (kname_->text().trimmed().isEmpty() || bname_->text().trimmed().isEmpty()) {
        Msg::info(this, QStringLiteral("필수 정보를 입력한 후 등록하십시오!"));
        kname_->setFocus();
        kname_->selectAll();
        return;
    }
    if (!Msg::ask(this, QStringLiteral("추가된 한 권을 등록(대기)하겠습니까?"))) return;
    bar_->setValue(0);
    QList<BookPageSource> pages;
    for (int r = 1; r <= pages_->dataRowCount(); ++r)
        pages << BookPageSource{pages_->cell(CNumber, r).toInt(), pages_->cell(CPath, r) + pages_->cell(CName, r)};
    view_->clearImage();   // the shown page is about to move
    // The result carries the new code and any message about files left behind. ClearPageList then
    // reloads the folder listing.
    const BookRegistered done = store_->registerBook(kname_->text(), bname_->text(), pages);
    bar_->setValue(100);
    if (!done.leftoverMessage.isEmpty()) Msg::info(this, done.leftoverMessage);
    Msg::info(this, QStringLiteral("한권의 등록(대기)이 완료되었습니다.\r\n등록코드 : %1").arg(done.xcode));
    ClearPageList();
}
