#include "platform/printer_choice.h"

#include "platform/app_paths.h"
#include "platform/profile_file.h"

#include "platform/command_cancelled.h"
#include "platform/message_box.h"
#include "platform/vz_error.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPrintDialog>
#include <QStandardPaths>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>

namespace PrinterChoice {

namespace {
QString& pdfDir()
{
    static QString d;
    return d;
}
QString& lastPdf()
{
    static QString p;
    return p;
}
int& pdfCount()
{
    static int n = 0;
    return n;
}
ProfileFile settings() { return ProfileFile(AppPaths::iniPath()); }
PdfFileAsker& askerHook()
{
    static PdfFileAsker a;
    return a;
}
std::optional<QStringList>& fakePrinters()
{
    static std::optional<QStringList> p;
    return p;
}
QStringList installedPrinters()
{
    return fakePrinters() ? *fakePrinters() : QPrinterInfo::availablePrinterNames();
}

// The folder of the last PDF file the user named in this session.
QString& lastAskedFolder()
{
    static QString d;
    return d;
}

QString askPdfFile(QWidget* parent, const QString& what)
{
    if (askerHook())
        return askerHook()(parent);
    QString start = lastAskedFolder();
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QDir::homePath();
    // A name that is not there yet: the next page of a command is not offered the file just written.
    const QString proposed = proposedPdfName(what);
    const QString stem = QFileInfo(proposed).completeBaseName();
    QString name = proposed;
    for (int n = 2; QFileInfo::exists(QDir(start).filePath(name)); ++n)
        name = QStringLiteral("%1-%2.pdf").arg(stem).arg(n);
    if (!parent)
        parent = QApplication::activeWindow();
    const QString title = what.isEmpty() ? QStringLiteral("PDF 파일로 출력")
                                         : QStringLiteral("PDF 파일로 출력 - %1").arg(what);
    QFileDialog dlg(parent, title, start, QStringLiteral("PDF (*.pdf)"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("pdf"));
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.selectFile(name);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().constFirst();
}
}

QString proposedPdfName(const QString& what)
{
    QString stem = what.simplified();
    stem.replace(QLatin1Char(' '), QLatin1Char('_'));
    // Characters a folder name cannot hold stay out of the proposal.
    static const QRegularExpression bad(QStringLiteral("[/\\\\:*?\"<>|]"));
    stem.remove(bad);
    return (stem.isEmpty() ? QStringLiteral("출력") : stem) + QStringLiteral(".pdf");
}

QString pdfSavedMessage(const QString& path)
{
    return QStringLiteral("PDF 파일 저장이 완료되었습니다.\n%1").arg(QDir::toNativeSeparators(path));
}

void printed(const QPrinter& printer, QWidget* parent)
{
    // The PDF folder of unattended printing (and of tests) says nothing.
    if (!pdfDir().isEmpty() || printer.outputFormat() != QPrinter::PdfFormat)
        return;
    const QString path = printer.outputFileName();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    lastAskedFolder() = QFileInfo(path).absolutePath();
    Msg::info(parent ? parent : QApplication::activeWindow(), pdfSavedMessage(path));
}

bool printsToFile()
{
    return settings().readString(QStringLiteral("print"), QStringLiteral("tofile"), QStringLiteral("0"))
        == QLatin1String("1");
}

bool systemHasPrinter() { return !installedPrinters().isEmpty(); }

QString faultMessage()
{
    return QStringLiteral("출력할 프린터 상태가 올바르지 않습니다!\n"
                          "프린터의 전원과 연결을 확인하거나, '프린터 변경'에서 '파일로 인쇄(PDF)'를 고른 뒤 "
                          "다시 출력하십시오.");
}

void setPdfFileAsker(PdfFileAsker asker) { askerHook() = std::move(asker); }
void setSystemPrintersForTest(std::optional<QStringList> names) { fakePrinters() = std::move(names); }

QString printerName()
{
    return settings().readString(QStringLiteral("print"), QStringLiteral("printer"), QString());
}

void setPrinterName(const QString& name)
{
    settings().writeString(QStringLiteral("print"), QStringLiteral("printer"), name);
}

void select(QPrinter& printer)
{
    if (!pdfDir().isEmpty() || printsToFile() || !systemHasPrinter()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        return;
    }
    const QString name = printerName();
    if (!name.isEmpty() && installedPrinters().contains(name))
        printer.setPrinterName(name);
}

void apply(QPrinter& printer, QWidget* parent, const QString& what)
{
    if (!pdfDir().isEmpty()) {
        QDir().mkpath(pdfDir());
        QString path;
        do {
            path = QDir(pdfDir()).filePath(QStringLiteral("print-%1.pdf").arg(++pdfCount(), 4, 10, QLatin1Char('0')));
        } while (QFileInfo::exists(path));
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        lastPdf() = path;
        return;
    }
    // The choice "PDF file", or no printer on this workstation at all: print into a PDF file
    // the user names, rather than failing.
    if (printsToFile() || !systemHasPrinter()) {
        QString path = askPdfFile(parent, what);
        if (path.isEmpty())
            throw CommandCancelled();
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".pdf");
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        lastPdf() = path;
        lastAskedFolder() = QFileInfo(path).absolutePath();
        return;
    }
    select(printer);
}

std::unique_ptr<QPrinter> makePrinter(QWidget* parent, const QString& what)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    apply(*printer, parent, what);
    return printer;
}

std::unique_ptr<QPrinter> makePreviewPrinter()
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!pdfDir().isEmpty()) {
        apply(*printer);
        return printer;
    }
    // A print into a PDF file: the preview's own print button asks for its name.
    select(*printer);
    return printer;
}

bool choose(QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    const QString name = printerName();
    if (printsToFile() || !systemHasPrinter()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
    } else if (!name.isEmpty() && installedPrinters().contains(name)) {
        printer.setPrinterName(name);
    }
    QPrintDialog dlg(&printer, parent);
    dlg.setWindowTitle(QStringLiteral("기본 프린터 변경"));
    // Printing to a PDF file is always one of the choices, also with no printer installed.
    dlg.setOptions(QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintToFile);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // A printer of the system is kept by name; the PDF choice asks for a file at each print.
    const bool toFile = printer.outputFormat() != QPrinter::NativeFormat;
    ProfileFile ini = settings();
    ini.writeString(QStringLiteral("print"), QStringLiteral("printer"), toFile ? QString() : printer.printerName());
    ini.writeSwitch(QStringLiteral("print"), QStringLiteral("tofile"), toFile);
    return true;
}

void setPdfOutputDir(const QString& dir)
{
    pdfDir() = dir;
    lastPdf().clear();
}

QString pdfOutputDir() { return pdfDir(); }
QString lastPdfFile() { return lastPdf(); }

} // namespace PrinterChoice

PrintSettings PrintSettings::read()
{
    const ProfileFile ini(AppPaths::iniPath());
    PrintSettings s;
    s.colour = ini.readSwitch(QStringLiteral("print"), QStringLiteral("color"), QStringLiteral("0"));
    s.fitDrawings = ini.readSwitch(QStringLiteral("print"), QStringLiteral("psize"), QStringLiteral("0"));
    // A quality that is no decimal number ("300dpi", empty) prints at the default instead of
    // stopping every print.
    bool ok = false;
    const int q = ini.readString(QStringLiteral("print"), QStringLiteral("prnqrt"), QStringLiteral("300")).trimmed().toInt(&ok);
    s.quality = ok && q > 0 ? q : 300;
    return s;
}
