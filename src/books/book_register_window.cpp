/*
 * Builds the shared layout of the book registration windows. The left column holds the folder
 * explorer, the classification number and title fields, the page list with its cancel button, and
 * the add, register and progress row. The right column holds the zoom row, the viewer tools and
 * the picture. A subclass passes a Layout for what differs and calls buildLayout once; until then
 * every control member is null.
 */
#include "books/book_register_window.h"

#include "address/entry_fields.h"
#include "books/book_ui.h"
#include "shell/grid.h"
#include "shell/window_help.h"
#include "viewer/image_panel.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

BookRegisterWindow::BookRegisterWindow(QWidget* parent) : QWidget(parent) {}

BookRegisterWindow::~BookRegisterWindow() = default;

void BookRegisterWindow::buildLayout(const Layout& l) {
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left, 0);

    auto* explorer = new QGroupBox(QStringLiteral("파일 탐색기"), this);
    auto* el = new QVBoxLayout(explorer);
    // BookUi makes the explorer widgets; they are kept here in members, the only handle later code
    // has on them.
    const BookUi::Explorer x = BookUi::newExplorer(this, explorer, el, l.rootPath, l.rootDecorated);
    model_ = x.model;
    tree_ = x.tree;
    files_ = x.files;
    pathname_ = x.pathname;
    imgname_ = x.imgname;
    left->addWidget(explorer, l.stretch);

    auto* info = new QGroupBox(QStringLiteral("등록할 한 권의 정보"), this);
    auto* fl = new QFormLayout(info);
    // firstFields runs before the classification number row is added, so the window's own rows
    // appear above it.
    if (l.firstFields) l.firstFields(fl, info);
    // Limits are in bytes: 50 bytes match the tooltip's 25 Hangul characters, two bytes per
    // character as stored.
    kname_ = new ByteLimitedEdit(50, info);   // bytes, as stored
    kname_->setToolTip(QStringLiteral("최대 한글 25자리"));
    bname_ = new ByteLimitedEdit(200, info);
    bname_->setToolTip(QStringLiteral("최대 한글 100자리"));
    fl->addRow(QStringLiteral("분류번호 :"), kname_);
    fl->addRow(l.titleCaption, bname_);
    left->addWidget(info);

    auto* pages = new QGroupBox(QStringLiteral("추가된 서류 (한 권)"), this);
    auto* pl = new QVBoxLayout(pages);
    pages_ = new Grid(pages);
    pages_->setColumns({QString(), QStringLiteral("순번"), QStringLiteral("파일경로"), QStringLiteral("파일명")}, l.pageWidths);
    cancel_ = new QPushButton(QStringLiteral("취소"), pages);
    pl->addWidget(pages_, 1);
    pl->addWidget(cancel_);
    left->addWidget(pages, l.stretch);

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
    // newZoomRow creates view_ and zoom_. They must exist before addRegisterViewerTools binds the
    // tools to them and before view_ is placed.
    QHBoxLayout* top = BookUi::newZoomRow(this, &view_, &zoom_);
    viewerTools_ = BookUi::addRegisterViewerTools(this, view_, zoom_, top, right);
    // The picture goes below the tool row and lens panel; stretch 1 gives it the rest of the
    // height.
    right->addWidget(view_, 1);

    connect(kname_, &QLineEdit::returnPressed, bname_, [this] { bname_->setFocus(); bname_->selectAll(); });
    connect(bname_, &QLineEdit::returnPressed, register_, [this] { register_->setFocus(); });
    WindowHelp::install(this, QStringLiteral("3_10_h.htm"));
}
