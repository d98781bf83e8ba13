#include "bundles/gdb_common.h"

#include "platform/gis_viewer.h"
#include "platform/image_loader.h"
#include "platform/message_box.h"
#include "shell/c8_lib.h"
#include "shell/ini.h"
#include "shell/moduleu.h"
#include "viewer/cad_link.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QProgressBar>
#include <QVBoxLayout>

namespace GdbUi {

DateField::DateField(QWidget* parent) : QLineEdit(parent) {
    setInputMask(QStringLiteral("9999-99-99;_"));
    setText(kNoDate);
    connect(this, &QLineEdit::textEdited, this, [this] {
        QString t = displayText();
        const int i = t.indexOf(QLatin1Char('_'));
        if (i < 0) return;
        t[i] = QLatin1Char('0');
        setText(t);
        setCursorPosition(i + 1);
    });
}

QString DateField::dashed() const { return QString(displayText()).replace(QLatin1Char('_'), QLatin1Char('0')); }

void DateField::setDashed(const QString& text) { setText(text.isEmpty() ? kNoDate : text); }

ByteField::ByteField(int bytes, QWidget* parent) : QLineEdit(parent), bytes_(bytes) {
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) {
        const QString c = cut(t, bytes_);
        if (c != t) setText(c);
    });
}

int ByteField::byteLength(const QString& s) {
    int n = 0;
    for (const QChar c : s) n += c.unicode() < 0x80 ? 1 : 2;
    return n;
}

QString ByteField::cut(QString s, int bytes) {
    while (byteLength(s) > bytes) s.chop(1);
    return s;
}

QGroupBox* viewerFrame(const QString& caption, QWidget* parent, GisViewer** viewer, QProgressBar** bar) {
    auto* frame = new QGroupBox(caption, parent);
    auto* l = new QVBoxLayout(frame);
    auto* host = new QWidget(frame);
    host->setObjectName(QStringLiteral("viewerHost"));
    host->setMinimumSize(300, 300);
    l->addWidget(host, 1);
    *viewer = new GisViewer(host);
    (*viewer)->setProgram(Ini().readString(QStringLiteral("gdb"), QStringLiteral("gdbviewer"), QString()));
    if (bar) {
        *bar = new QProgressBar(frame);
        (*bar)->setRange(0, 100);
        (*bar)->setValue(0);
        l->addWidget(*bar);
    }
    return frame;
}

bool showGdbFile(QWidget* window, GisViewer* viewer, const QString& source) {
    viewer->closeGdbFile();
    if (!GdbAttachment::prepareWorkFile(source)) {
        Msg::error(window, ImageLoader::badFileMessage());
        return false;
    }
    return viewer->importGdbFile(GdbAttachment::workFile(), source);
}

void openAttachment(QWidget* window, GisViewer* viewer, const QString& kindText, const QString& file) {
    const QString pdfurl = Ini().readString(QStringLiteral("public"), QStringLiteral("pdfurl"), QString());
    GdbAttachment::open(window, kindText, file, pdfurl, [viewer, file](const QString& work) {
        viewer->closeGdbFile();
        viewer->importGdbFile(work, file);
    });
}

QStringList ckKindNames() {
    SqlQuery q = Tmodule::query();
    q.add(QStringLiteral("select * from c_ckkind order by xcode")).exec();
    QStringList out;
    while (q.next()) out << q.str(QStringLiteral("xname"));
    return out;
}

QStringList zimokNames() {
    SqlQuery q = Tmodule::query();
    q.add(QStringLiteral("select * from c_zimok order by xcode")).exec();
    QStringList out;
    while (q.next()) out << q.str(QStringLiteral("xname"));
    return out;
}

QStringList parcelCells(const QString& xcode, int san, int juso1, int juso2, const QString& zimok, bool withCodes) {
    QStringList c = {C8_Lib::GetRidongName(xcode, 1), C8_Lib::GetRidongName(xcode, 2),
                     san ? QStringLiteral("임야") : QStringLiteral("토지"), QString::number(juso1),
                     QString::number(juso2), C8_Lib::GetZimokName(zimok)};
    if (withCodes) c << xcode << zimok;
    return c;
}

QString startFolder(const QString& folder) {
    const QString f = QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/'));
    return !f.isEmpty() && QDir(f).exists() ? f : QDir::homePath();
}

} // namespace GdbUi
