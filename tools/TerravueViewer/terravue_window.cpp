/*
 * Builds the viewer's main window: a tool bar that cannot be moved, whose action, bound to the
 * standard Open shortcut, runs a file chooser, and a GisViewer in a host widget that fills the
 * window. openFile is the one path for both the command line and the chooser. It records the
 * file's folder for the next chooser, asks the viewer to import the file, and sets the title from
 * the viewer's file name, or back to the bare program title when the import fails.
 */
#include "terravue_window.h"

#include "gis/gis_viewer.h"
#include "platform/message_box.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QToolBar>

TerravueWindow::TerravueWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(programTitle());
    tools_ = addToolBar(QStringLiteral("도구"));
    tools_->setObjectName(QStringLiteral("tools"));
    tools_->setMovable(false);
    open_ = tools_->addAction(QStringLiteral("열기"));
    open_->setShortcut(QKeySequence::Open);
    connect(open_, &QAction::triggered, this, &TerravueWindow::chooseFile);

    auto* host = new QWidget(this);
    host->setObjectName(QStringLiteral("viewerHost"));
    setCentralWidget(host);
    viewer_ = new GisViewer(host);
    viewer_->setOfferProgram(false);   // this program is the one that opens the files
    viewer_->setFocus();
    connect(viewer_, &GisViewer::importFailed, this, [this](const QString& message, const QString& reason) { Msg::error(this, message, reason); });
    resize(1024, 768);
}

bool TerravueWindow::openFile(const QString& path) {
    // The folder is taken before the import, so even a file that fails moves the chooser's next
    // start to its folder.
    folder_ = QFileInfo(path).absolutePath();
    QString why;
    const bool ok = viewer_->importGdbFile(path, QString(), &why);
    setWindowTitle(ok ? viewer_->fileName() + QStringLiteral(" - ") + programTitle() : programTitle());
    if (!ok) Msg::error(this, why, viewer_->refusalText());
    return ok;
}

void TerravueWindow::openArguments(const QStringList& arguments) {
    // Element 0 is the program itself; an empty first argument opens nothing, and arguments after
    // the first are ignored.
    if (arguments.size() > 1 && !arguments.at(1).isEmpty()) openFile(arguments.at(1));
}

QString TerravueWindow::programTitle() { return QStringLiteral("GDB파일뷰어"); }
QString TerravueWindow::chooserTitle() { return QStringLiteral("GDB파일 선택"); }
QString TerravueWindow::chooserFilter() { return QStringLiteral("GDB File (*.gdb);;All (*)"); }

void TerravueWindow::chooseFile() {
    // Until a file has been opened, the chooser starts in the home folder.
    const QString start = folder_.isEmpty() ? QDir::homePath() : folder_;
    const QString file = QFileDialog::getOpenFileName(this, chooserTitle(), start, chooserFilter());
    // A cancelled chooser returns an empty name and changes nothing.
    if (!file.isEmpty()) openFile(file);
}
