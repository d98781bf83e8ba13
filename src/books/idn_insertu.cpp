/*
 * Lists the scans of one folder and registers them as one waiting resolution book. The folder text
 * in pathname_ drives the file list; "추가" copies every page image of that list, in list order,
 * into the page grid in one go. "등록" checks the entries through IdnStore::checkRegistration and
 * C8_Lib::BadYear, asks, and hands the page paths to IdnStore::registerBook with the save folder
 * read from Ini. adding_ makes list and grid clicks do nothing while the page grid is being
 * filled, and on close the shown folder is written back to Ini as the open folder.
 */
#include "books/idn_insertu.h"
#include "books/book_register_window.h"
#include "books/book_ui.h"
#include "books/idn_factories.h"
#include "books/idn_store.h"
#include "books/idn_ui.h"

#include "address/entry_fields.h"
#include "address/number_fields.h"
#include "address/window_keys.h"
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
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// Page grid columns. Column 0 is the grid's own row number, so the data columns start at 1.
enum { GNo = 1, GPath, GName };
}

Tidn_insert::Tidn_insert(QWidget* parent) : BookRegisterWindow(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("이동결의서 등록 및 대기"));
    buildUi();
    // Both folders are read once here; savedir_ is not re-read, so an Ini change while the window
    // is open is not seen by "등록".
    ProfileFile ini = Ini();
    opendir_ = ini.readString(QStringLiteral("idn"), QStringLiteral("opendir"), QString());
    savedir_ = ini.readString(QStringLiteral("idn"), QStringLiteral("savedir"), QString());
    sdate_->setText(QString::number(QDate::currentDate().year()));
    // pathname_ is still empty here, so the refreshFiles inside only empties the file list;
    // setFolder below fills it.
    ResetRegistration();
    // No fallback to another drive: a missing remembered folder starts at the home folder.
    setFolder(!opendir_.isEmpty() && QFileInfo(opendir_).isDir() ? opendir_ : QDir::homePath());
}

void Tidn_insert::buildUi() {
    buildLayout({QString(), false, 1, QStringLiteral("서류명칭 :"), {30, 45, 200, 150}, [this](QFormLayout* form, QWidget* box) {
                     sdate_ = new EnforcementYearField(box);
                     form->addRow(QStringLiteral("시행연도 :"), sdate_);
                 }});

    // Every button and list command runs through guardedCommand; the folder tree click below is
    // not wrapped.
    auto guarded = [this](std::function<void()> f) { return [this, f] { guardedCommand(this, f); }; };
    connect(tree_, &QTreeView::clicked, this, [this](const QModelIndex& i) { setFolder(model_->filePath(i)); });
    connect(files_, &QListWidget::itemClicked, this, guarded([this] { FileListClick(); }));
    connect(add_, &QPushButton::clicked, this, guarded([this] { suiButton2Click(); }));
    connect(cancel_, &QPushButton::clicked, this, guarded([this] { suiButton3Click(); }));
    connect(register_, &QPushButton::clicked, this, guarded([this] { suiButton1Click(); }));
    connect(pages_, &QTableWidget::cellClicked, this, guarded([this] { xgridClick(); }));
    sdate_->setNext(kname_, true);
}

void Tidn_insert::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Runs once, on the first show. The waiting picture msg02.jpg of the library folder is loaded
    // only if it exists, and a VzError while loading it is dropped so the window still opens.
    if (shownOnce_) return;
    shownOnce_ = true;
    const QString wait = AppPaths::libDir() + QStringLiteral("msg02.jpg");
    if (QFileInfo::exists(wait)) {
        try {
            view_->loadFile(wait);
            zoom_->chooseItem(9);
            zoom_->ScaleComboChange();
        } catch (const VzError&) {
        }
    }
    // Selects in the tree the folder that the constructor put into pathname_.
    tree_->setCurrentIndex(model_->index(pathname_->text()));
}

void Tidn_insert::closeEvent(QCloseEvent* e) {
    try {
        // An empty folder text is not saved. A VzError from writing Ini does not stop the close.
        if (!pathname_->text().isEmpty()) Ini().writeString(QStringLiteral("idn"), QStringLiteral("opendir"), pathname_->text());
    } catch (const VzError&) {
    }
    e->accept();
}

void Tidn_insert::ResetRegistration() {
    // Only the titles and the page list are cleared; the enforcement year keeps its text.
    adding_ = false;
    add_->setEnabled(true);
    kname_->clear();
    bname_->clear();
    ClearPageList();
}

void Tidn_insert::ClearPageList() {
    imgname_->clear();
    bar_->setValue(0);
    if (!view_->isEmpty()) view_->clearImage();
    refreshFiles();
    pages_->clearRows();
}

void Tidn_insert::setFolder(const QString& path) {
    // cleanPath drops any trailing separator and one '/' is added, so "C:/scan/a" and "C:/scan/a/"
    // give the same text, and a file name can be appended to it directly.
    pathname_->setText(C8_Lib::AddBackslash(QDir::cleanPath(path) + QLatin1Char('/')));
    imgname_->clear();
    if (!view_->isEmpty()) view_->clearImage();
    refreshFiles();
}

void Tidn_insert::refreshFiles() {
    files_->clear();
    if (pathname_->text().isEmpty()) return;
    QStringList names;
    // Only files, sorted by name, and only those isListedImageFile accepts.
    for (const QFileInfo& fi : QDir(pathname_->text()).entryInfoList(QDir::Files, QDir::Name))
        if (BookCommon::isListedImageFile(fi.fileName())) names << fi.fileName();
    files_->addItems(names);
}

void Tidn_insert::showFile(const QString& file) {
    IdnUi::showPage(view_, zoom_, file, Login().idnscale);
}

void Tidn_insert::FileListClick() {
    // A listed name that is not a page image clears the picture instead of showing it; the focus
    // then goes to the zoom list.
    if (adding_ || !files_->currentItem()) return;
    const QString name = files_->currentItem()->text();
    if (!BookCommon::isPageImageFile(name)) {
        imgname_->clear();
        if (!view_->isEmpty()) view_->clearImage();
        return;
    }
    imgname_->setText(name);
    showFile(pathname_->text() + name);
    zoom_->setFocus();
}

void Tidn_insert::suiButton2Click() {
    // fileChosen only asks for a chosen file: all page images of the list are taken, not just that
    // one.
    if (!BookUi::fileChosen(this, files_)) return;
    if (pages_->dataRowCount() > 0) {
        Msg::info(this, QStringLiteral("등록이 이미 준비중입니다! 신규로 시작하십시오."));
        return;
    }
    add_->setEnabled(false);
    bar_->setValue(0);
    adding_ = true;
    for (int i = 0; i < files_->count(); ++i) {
        const QString name = files_->item(i)->text();
        if (BookCommon::isPageImageFile(name)) pages_->addRow({QStringLiteral("0"), pathname_->text(), name});
        // Progress counts every listed file, page image or not: with 3 files it reads 33, 66, 100.
        bar_->setValue((i + 1) * 100 / files_->count());
    }
    RenumberPages();
    pages_->setAllRowBackground(IdnUi::kEnteredRow);
    adding_ = false;
    // Choosing the last row and then the first leaves row 1 selected. With no page image in the
    // list, "추가" is enabled again.
    if (pages_->dataRowCount() > 0) {
        pages_->selectDataRow(pages_->dataRowCount());
        pages_->selectDataRow(1);
    } else {
        add_->setEnabled(true);
    }
    sdate_->setFocus();
    sdate_->selectAll();
}

void Tidn_insert::RenumberPages() {
    // Pages are numbered 1..n in grid order: after row 2 of 4 is removed, the rows read 1, 2, 3.
    for (int r = 1; r <= pages_->dataRowCount(); ++r) {
        pages_->setCell(0, r, QString::number(r));   // the list's own row number
        pages_->setCell(GNo, r, QString::number(r));
    }
}

void Tidn_insert::suiButton3Click() {
    const int row = pages_->selectedDataRow();
    // Once the last row is gone, "추가" works again.
    if (row > 0 && !pages_->cell(GNo, row).isEmpty()) pages_->removeDataRow(row);
    RenumberPages();
    if (pages_->dataRowCount() == 0) add_->setEnabled(true);
}

void Tidn_insert::xgridClick() {
    const int row = pages_->selectedDataRow();
    if (adding_ || row == 0 || pages_->cell(GNo, row).isEmpty()) return;
    files_->clearSelection();
    imgname_->clear();
    showFile(pages_->cell(GPath, row) + pages_->cell(GName, row));
}

void Tidn_insert::suiButton1Click() {
    view_->waitForLoad();   // the shown scan is read before any file moves
    IdnRegistration reg;
    // A blank year becomes "0000", which checkRegistration judges like any other year.
    reg.sdate = sdate_->year().trimmed().isEmpty() ? QStringLiteral("0000") : sdate_->year();
    reg.kname = kname_->text();
    reg.bname = bname_->text();
    for (int r = 1; r <= pages_->dataRowCount(); ++r)
        reg.pages << QDir::cleanPath(pages_->cell(GPath, r).replace(QLatin1Char('\\'), QLatin1Char('/')) + pages_->cell(GName, r));
    const QString bad = IdnStore::checkRegistration(reg);
    if (!bad.isEmpty()) {
        Msg::info(this, bad);
        if (reg.pages.isEmpty()) pages_->setFocus();
        else sdate_->setFocus();
        return;
    }
    if (C8_Lib::BadYear(reg.sdate)) {
        Msg::info(this, EnforcementYearField::badYearMessage());
        sdate_->setFocus();
        return;
    }
    if (!Msg::ask(this, QStringLiteral("추가된 한 권을 등록(대기)하겠습니까?"))) return;
    bar_->setValue(0);
    if (!view_->isEmpty()) view_->clearImage();   // the shown scan is about to move
    IdnStore store(savedir_);
    const IdnRegistered done = store.registerBook(reg);
    bar_->setValue(100);
    Msg::info(this, QStringLiteral("한권의 등록(대기)이 완료되었습니다.\r\n등록코드 : ") + QString::number(done.xcode));
    if (!done.leftoverMessage.isEmpty()) Msg::info(this, done.leftoverMessage);
    // Only the pages are cleared: year and titles stay for the next book, and the file list is
    // read again from the folder.
    ClearPageList();
    add_->setEnabled(true);
}

QWidget* createIdnInsertWindow(QWidget* parent) {
    auto* w = new Tidn_insert(parent);
    // The Window flag makes it a top-level window even though it has a parent.
    w->setWindowFlag(Qt::Window, true);
    w->setWindowState(Qt::WindowMaximized);
    return w;
}
