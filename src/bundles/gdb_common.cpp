/*
 * Builds the pieces the GDB windows share. viewerFrame makes a captioned frame whose host widget
 * carries a new GIS viewer, pointed at the [gdb] gdbviewer program, with an optional progress bar
 * at its foot. showGdbFile and openAttachment pass a GDB file to that viewer through the work
 * copy; the lookup lists and parcel rows come from the DocWindow helpers. SurveyFields makes the
 * date and name fields, and addRows puts them into a window's form.
 */
#include "bundles/gdb_common.h"

#include "bundles/doc_window_blocks.h"

#include "gis/gis_viewer.h"
#include "platform/image_loader.h"
#include "platform/message_box.h"
#include "shell/c8_lib.h"
#include "shell/ini.h"
#include "shell/moduleu.h"
#include "viewer/cad_link.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QProgressBar>
#include <QVBoxLayout>

namespace GdbUi {

QGroupBox* viewerFrame(const QString& caption, QWidget* parent, GisViewer** viewer, QProgressBar** bar) {
    auto* frame = new QGroupBox(caption, parent);
    auto* l = new QVBoxLayout(frame);
    auto* host = new QWidget(frame);
    host->setObjectName(QStringLiteral("viewerHost"));
    host->setMinimumSize(300, 300);
    // Stretch 1 gives the viewer host all spare height, so the bar below keeps only its own
    // height.
    l->addWidget(host, 1);
    *viewer = new GisViewer(host);
    (*viewer)->setProgram(Ini().readString(QStringLiteral("gdb"), QStringLiteral("gdbviewer"), QString()));
    // The bar is optional: with a null `bar` none is made, and the caller's pointer is left as it
    // was.
    if (bar) {
        *bar = new QProgressBar(frame);
        (*bar)->setRange(0, 100);
        (*bar)->setValue(0);
        l->addWidget(*bar);
    }
    return frame;
}

bool showGdbFile(QWidget* window, GisViewer* viewer, const QString& source) {
    QString why;
    // True only means the viewer took the file; a read that fails later is reported by the viewer
    // through importFailed, not here.
    if (viewer->importGdbCopy(source, GdbAttachment::workFile(), &why)) return true;
    // The reason importGdbCopy filled into `why` is shown together with the viewer's refusal text.
    Msg::error(window, why, viewer->refusalText());
    return false;
}

void openAttachment(QWidget* window, GisViewer* viewer, const QString& kindText, const QString& file) {
    // pdfurl is read on every call, so a changed setting applies from the next double click on.
    const QString pdfurl = Ini().readString(QStringLiteral("public"), QStringLiteral("pdfurl"), QString());
    GdbAttachment::open(window, kindText, file, pdfurl, [window, viewer](const QString& gdb) { showGdbFile(window, viewer, gdb); });
}

QStringList ckKindNames() { return DocWindow::names(QStringLiteral("select * from c_ckkind order by xcode")); }

QStringList zimokNames() { return DocWindow::names(QStringLiteral("select * from c_zimok order by xcode")); }

// With withCodes the raw xcode and zimok follow the six display cells as hidden columns; juso2
// becomes its decimal text, so 0 gives "0".
QStringList parcelCells(const QString& xcode, int san, int juso1, int juso2, const QString& zimok, bool withCodes) {
    QStringList c = DocWindow::parcelCells(xcode, san, juso1, QString::number(juso2), zimok);
    if (withCodes) c << xcode << zimok;
    return c;
}

QString startFolder(const QString& folder) {
    // Backslashes become slashes, so a settings value such as C:\maps works with QDir; an empty or
    // missing folder falls back to the home folder.
    const QString f = QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/'));
    return !f.isEmpty() && QDir(f).exists() ? f : QDir::homePath();
}

SurveyFields SurveyFields::create(QWidget* parent, std::function<bool(const QString&)> badDate) {
    SurveyFields f;
    f.edate = new DashedDateField(parent);
    f.sdate = new DashedDateField(parent);
    f.ename = new ByteLimitedEdit(50, parent);
    f.sname = new ByteLimitedEdit(50, parent);
    f.ename->setToolTip(QStringLiteral("최대 한글 25자리"));
    f.sname->setToolTip(QStringLiteral("최대 한글 25자리"));
    f.edate->setBadDateMessage(DashedDateField::surveyDateMessage());
    f.sdate->setBadDateMessage(DashedDateField::inspectionDateMessage());
    // Both dates share one judge, so the window decides which dates count as bad.
    for (DashedDateField* d : {f.edate, f.sdate}) d->setJudge(badDate);
    return f;
}

void SurveyFields::addRows(QFormLayout* form, const QString& surveyorCaption, const QString& inspectorCaption) const {
    // The rows go in the same order the insert window chains with Enter: survey date, surveyor,
    // inspection date, inspector.
    form->addRow(QStringLiteral("측량일자 :"), edate);
    form->addRow(surveyorCaption, ename);
    form->addRow(QStringLiteral("검사일자 :"), sdate);
    form->addRow(inspectorCaption, sname);
}

} // namespace GdbUi
