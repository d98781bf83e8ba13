#pragma once
// The printer every print of the program goes to. The user's choice is kept in the settings file
// ([print] printer, the printer's name); an empty or no longer installed name means the system's
// default printer. Each print asks for a printer here, so a change holds for all later prints.
//
// The print options of the settings file ([print] color, psize, prnqrt) are read here as well, at
// the moment of printing.
#include <QString>
#include <memory>

class QPrinter;
class QWidget;

namespace PrinterChoice {

QString printerName();                        // [print] printer ("" when none was chosen)
void setPrinterName(const QString& name);     // writes [print] printer

// A printer for one print job: high resolution, set to the chosen printer (or the PDF folder below).
std::unique_ptr<QPrinter> makePrinter();
// Points an existing printer at the chosen printer (or the PDF folder).
void apply(QPrinter& printer);

// "기본 프린터 변경": the printer dialog; the printer picked becomes the choice. False when cancelled.
bool choose(QWidget* parent);

// Print to files instead of a printer: while a folder is set, every print job writes a new PDF
// file there (tests, and workstations that keep prints as files). Empty turns it off.
void setPdfOutputDir(const QString& dir);
QString pdfOutputDir();
QString lastPdfFile();          // the file the last print job wrote to ("" without a PDF folder)

} // namespace PrinterChoice

// [print] options as the print commands read them.
struct PrintSettings {
    bool colour = false;     // color: "0" monochrome, anything else colour
    bool fitDrawings = false;// psize: not "0" stretches drawings to the paper
    int quality = 300;       // prnqrt: dots per inch (strict integer; a bad value throws VzError)
    static PrintSettings read();
};
