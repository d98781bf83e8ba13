#include "platform/printer_choice.h"

#include "platform/app_paths.h"
#include "platform/profile_file.h"

#include <QDir>
#include <QPrintDialog>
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
}

QString printerName()
{
    return settings().readString(QStringLiteral("print"), QStringLiteral("printer"), QString());
}

void setPrinterName(const QString& name)
{
    settings().writeString(QStringLiteral("print"), QStringLiteral("printer"), name);
}

void apply(QPrinter& printer)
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
    const QString name = printerName();
    if (!name.isEmpty() && QPrinterInfo::availablePrinterNames().contains(name))
        printer.setPrinterName(name);
}

std::unique_ptr<QPrinter> makePrinter()
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    apply(*printer);
    return printer;
}

bool choose(QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    const QString name = printerName();
    if (!name.isEmpty() && QPrinterInfo::availablePrinterNames().contains(name))
        printer.setPrinterName(name);
    QPrintDialog dlg(&printer, parent);
    dlg.setWindowTitle(QStringLiteral("기본 프린터 변경"));
    dlg.setOptions(QAbstractPrintDialog::PrintShowPageSize);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // A printer of the system is kept by name; "print to file" means no printer of our own.
    setPrinterName(printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName() : QString());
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
    s.quality = ini.readInteger(QStringLiteral("print"), QStringLiteral("prnqrt"), 300);
    return s;
}
