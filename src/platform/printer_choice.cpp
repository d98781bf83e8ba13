#include "platform/printer_choice.h"

#include "platform/app_paths.h"
#include "platform/profile_file.h"

#include "platform/command_cancelled.h"
#include "platform/vz_error.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPrintDialog>
#include <QStandardPaths>
#include <QPrinter>
#include <QPrinterInfo>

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

QString askPdfFile(QWidget* parent)
{
    if (askerHook())
        return askerHook()(parent);
    QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QDir::homePath();
    if (!parent)
        parent = QApplication::activeWindow();
    QFileDialog dlg(parent, QStringLiteral("PDF 파일로 출력"), start, QStringLiteral("PDF (*.pdf)"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("pdf"));
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.selectFile(QStringLiteral("출력.pdf"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().constFirst();
}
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
                          "프린터의 전원과 연결을 확인하거나, '프린터 변경'에서 'PDF 파일로 출력'을 고른 뒤 "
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

void apply(QPrinter& printer, QWidget* parent)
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
        QString path = askPdfFile(parent);
        if (path.isEmpty())
            throw CommandCancelled();
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".pdf");
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        lastPdf() = path;
        return;
    }
    const QString name = printerName();
    if (!name.isEmpty() && installedPrinters().contains(name))
        printer.setPrinterName(name);
}

std::unique_ptr<QPrinter> makePrinter(QWidget* parent)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    apply(*printer, parent);
    return printer;
}

std::unique_ptr<QPrinter> makePreviewPrinter()
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!pdfDir().isEmpty()) {
        apply(*printer);
        return printer;
    }
    const QString name = printerName();
    if (!printsToFile() && !name.isEmpty() && installedPrinters().contains(name))
        printer->setPrinterName(name);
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
