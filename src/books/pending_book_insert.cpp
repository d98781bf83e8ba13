#include "books/pending_book_insert.h"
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
enum { CNumber = 1, CPath, CName };

QString settingPath(const QString& v) { return QString(v).replace(QLatin1Char('\\'), QLatin1Char('/')); }
}

TBookInsert::TBookInsert(BookKind kind, QWidget* parent) : QWidget(parent) {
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
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left, 0);

    auto* explorer = new QGroupBox(QStringLiteral("파일 탐색기"), this);
    auto* el = new QVBoxLayout(explorer);
    const BookUi::Explorer x = BookUi::newExplorer(this, explorer, el, QDir::rootPath(), true);
    dirs_ = x.model;
    tree_ = x.tree;
    files_ = x.files;
    pathname_ = x.pathname;
    imgname_ = x.imgname;
    left->addWidget(explorer, 3);

    auto* info = new QGroupBox(QStringLiteral("등록할 한 권의 정보"), this);
    auto* fl = new QFormLayout(info);
    kname_ = new ByteLimitedEdit(50, info);
    kname_->setToolTip(QStringLiteral("최대 한글 25자리"));
    bname_ = new ByteLimitedEdit(200, info);
    bname_->setToolTip(QStringLiteral("최대 한글 100자리"));
    fl->addRow(QStringLiteral("분류번호 :"), kname_);
    fl->addRow(QStringLiteral("대장제목 :"), bname_);
    left->addWidget(info);

    auto* pages = new QGroupBox(QStringLiteral("추가된 서류 (한 권)"), this);
    auto* pl = new QVBoxLayout(pages);
    fgrid_ = new Grid(pages);
    fgrid_->setColumns({QString(), QStringLiteral("순번"), QStringLiteral("파일경로"), QStringLiteral("파일명")},
                       {30, 50, 200, 120});
    auto* cancel = new QPushButton(QStringLiteral("취소"), pages);
    pl->addWidget(fgrid_, 1);
    pl->addWidget(cancel);
    left->addWidget(pages, 3);

    auto* run = new QHBoxLayout;
    add_ = new QPushButton(QStringLiteral("추가"), this);
    register_ = new QPushButton(QStringLiteral("등록"), this);
    register_->setToolTip(QStringLiteral("등록(대기) 실행"));
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    run->addWidget(add_);
    run->addWidget(register_);
    run->addWidget(bar_, 1);
    left->addLayout(run);

    auto* right = new QVBoxLayout;
    root->addLayout(right, 1);
    QHBoxLayout* top = BookUi::newZoomRow(this, &view_, &zoom_);
    viewerTools_ = BookUi::addRegisterViewerTools(this, view_, zoom_, top, right);
    right->addWidget(view_, 1);

    auto guarded = [this](void (TBookInsert::*cmd)()) { return [this, cmd] { guardedCommand(this, [&] { (this->*cmd)(); }); }; };
    connect(tree_, &QTreeView::clicked, this, [this](const QModelIndex& i) {
        guardedCommand(this, [&] { chooseFolder(dirs_->filePath(i)); });
    });
    connect(files_, &QListWidget::itemClicked, this, guarded(&TBookInsert::fileClick));
    connect(add_, &QPushButton::clicked, this, guarded(&TBookInsert::addPages));
    connect(cancel, &QPushButton::clicked, this, guarded(&TBookInsert::removePage));
    connect(register_, &QPushButton::clicked, this, guarded(&TBookInsert::registerBook));
    connect(fgrid_, &QTableWidget::cellClicked, this, guarded(&TBookInsert::fgridClick));
    connect(kname_, &QLineEdit::returnPressed, bname_, [this] { bname_->setFocus(); bname_->selectAll(); });
    connect(bname_, &QLineEdit::returnPressed, register_, [this] { register_->setFocus(); });

    WindowHelp::install(this, QStringLiteral("3_10_h.htm"));
}

void TBookInsert::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (shown_) return;
    shown_ = true;
    const QString start = settingPath(opendir_);
    // A remembered folder that no longer exists: the home folder (never a drive root by guess).
    const QString folder = !start.isEmpty() && QDir(start).exists() ? start : QDir::homePath();
    tree_->setCurrentIndex(dirs_->index(folder));
    tree_->scrollTo(dirs_->index(folder));
    chooseFolder(folder);
}

void TBookInsert::closeEvent(QCloseEvent* e) {
    if (!folder_.isEmpty()) {
        try {
            Ini().writeString(store_->info().code, QStringLiteral("opendir"), C8_Lib::AddBackslash(QDir::toNativeSeparators(folder_)));
        } catch (const VzError&) {
        }
    }
    e->accept();
}

void TBookInsert::ResetRegisterForm() {
    view_->setPanMode(1);
    adding_ = false;
    kname_->clear();
    bname_->clear();
    ClearPageList();
}

void TBookInsert::ClearPageList() {
    pathname_->clear();
    imgname_->clear();
    bar_->setValue(0);
    view_->clearImage();
    files_->clearSelection();
    if (!folder_.isEmpty()) chooseFolder(folder_);
    fgrid_->clearRows();
}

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

void TBookInsert::addPages() {
    if (!BookUi::fileChosen(this, files_)) return;
    if (fgrid_->dataRowCount() > 0) {
        Msg::info(this, QStringLiteral("등록이 이미 준비중입니다! 신규로 시작하십시오."));
        return;
    }
    bar_->setValue(0);
    adding_ = true;
    const int n = files_->count();
    for (int i = 0; i < n; ++i) {
        const QString name = files_->item(i)->text();
        if (PendingBookStore::isImageFileName(name)) fgrid_->addRow({QStringLiteral("0"), pathname_->text(), name});
        bar_->setValue((i + 1) * 100 / n);
    }
    renumber();
    fgrid_->setAllRowBackground(kNewRow);
    adding_ = false;
    fgrid_->selectDataRow(fgrid_->dataRowCount());
    fgrid_->selectDataRow(1);
    kname_->setFocus();
    kname_->selectAll();
}

void TBookInsert::renumber() {
    for (int r = 1; r <= fgrid_->dataRowCount(); ++r) fgrid_->setCell(CNumber, r, QString::number(r));
}

void TBookInsert::removePage() {
    const int row = fgrid_->selectedDataRow();
    if (row > 0 && !fgrid_->cell(CNumber, row).isEmpty()) fgrid_->removeDataRow(row);
    renumber();
}

void TBookInsert::fgridClick() {
    const int row = fgrid_->selectedDataRow();
    if (adding_ || row == 0 || fgrid_->cell(CNumber, row).isEmpty()) return;
    files_->clearSelection();
    pathname_->setText(C8_Lib::AddBackslash(folder_));
    imgname_->clear();
    showPage(view_, zoom_, fgrid_->cell(CPath, row) + fgrid_->cell(CName, row), Login().idnscale);
}

void TBookInsert::registerBook() {
    view_->waitForLoad();   // the shown scan is read before any file moves
    if (fgrid_->dataRowCount() == 0) {
        Msg::info(this, QStringLiteral("서류를 추가한 후 등록하십시오!"));
        fgrid_->setFocus();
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
    for (int r = 1; r <= fgrid_->dataRowCount(); ++r)
        pages << BookPageSource{fgrid_->cell(CNumber, r).toInt(), fgrid_->cell(CPath, r) + fgrid_->cell(CName, r)};
    view_->clearImage();   // the shown page is about to move
    const BookRegistered done = store_->registerBook(kname_->text(), bname_->text(), pages);
    bar_->setValue(100);
    if (!done.leftoverMessage.isEmpty()) Msg::info(this, done.leftoverMessage);
    Msg::info(this, QStringLiteral("한권의 등록(대기)이 완료되었습니다.\r\n등록코드 : %1").arg(done.xcode));
    ClearPageList();
}
