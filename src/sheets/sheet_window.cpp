#include "sheets/sheet_window.h"

#include "sheets/sheet_ui.h"
#include "shell/ini.h"

#include "viewer/image_panel.h"
#include "viewer/scale_combo.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

SheetWindow::SheetWindow(SheetKind kind, bool withdraws, QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    const ProfileFile ini = Ini();
    const QString section = SheetUi::section(kind);
    const QString savedir = ini.readString(section, QStringLiteral("savedir"), QString());
    const QString redir = withdraws ? ini.readString(section, QStringLiteral("redir"), QString()) : QString();
    store_ = std::make_unique<SheetStore>(kind, savedir, redir);
}

SheetWindow::~SheetWindow() = default;

void SheetWindow::closing() { SheetUi::removeLinkFiles(); }

void SheetWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (shownOnce_) return;
    shownOnce_ = true;
    firstShown();
}

void SheetWindow::closeEvent(QCloseEvent* e) {
    closing();
    e->accept();
}

QHBoxLayout* SheetWindow::newZoomRow(QWidget* parent) {
    view_ = new ImagePanel(parent);
    zoom_ = new ScaleCombo(ScaleCombo::ListA, parent);
    zoom_->setPanel(view_);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("화면비율"), parent));
    row->addWidget(zoom_);
    return row;
}

QGroupBox* SheetWindow::newViewerFrame(QHBoxLayout** zoomRow, QVBoxLayout** column) {
    auto* frame = new QGroupBox(QStringLiteral("이미지 뷰어"), this);
    auto* pictureColumn = new QVBoxLayout(frame);
    *zoomRow = newZoomRow(frame);
    pictureColumn->addLayout(*zoomRow);
    pictureColumn->addWidget(view_, 1);
    if (column) *column = pictureColumn;
    return frame;
}
