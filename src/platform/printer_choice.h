#pragma once
// The printer every print of the program goes to. The user's choice is kept in the settings file
// ([print] printer, the printer's name); an empty or no longer installed name means the system's
// default printer. Each print asks for a printer here, so a change holds for all later prints.
//
// The print options of the settings file ([print] color, psize, prnqrt) are read here as well, at
// the moment of printing.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QPrinter;
class QWidget;

namespace PrinterChoice {

QString printerName();                        // [print] printer ("" when none was chosen)
void setPrinterName(const QString& name);     // writes [print] printer

// A printer for one print job: high resolution, set to the chosen printer (or the PDF folder below).
// When the choice is "PDF file", or the workstation has no printer at all, the user is asked for
// the PDF file to print to; cancelling that question throws CommandCancelled. `what` names the
// job where one command prints several ("토지대장 앞면"): the question's title says it and the name
// it proposes carries it. The question starts in the folder of the last PDF file of this session
// (else the documents folder) and never proposes the name of a file that is there already.
std::unique_ptr<QPrinter> makePrinter(QWidget* parent = nullptr, const QString& what = QString());
// Points an existing printer at the chosen printer (or the PDF folder, or a PDF file asked for).
void apply(QPrinter& printer, QWidget* parent = nullptr, const QString& what = QString());
// The same without any question: a print into a PDF file the user will name is set to PDF output
// (no file yet). For measuring the page before a question of the command.
void select(QPrinter& printer);
// After a print job ended well: when it went into a PDF file (one the user named), says where the
// file is ("PDF 파일 저장이 완료되었습니다." and the path). Nothing for a printer or the PDF folder.
void printed(const QPrinter& printer, QWidget* parent = nullptr);
QString pdfSavedMessage(const QString& path);
// The name the PDF file question proposes for a job ("출력.pdf", "토지대장_앞면.pdf").
QString proposedPdfName(const QString& what);
// A printer for a print preview: never asks for a file (the preview's own print button does,
// where the print goes to a PDF file).
std::unique_ptr<QPrinter> makePreviewPrinter();

// True when the user chose printing to PDF files ([print] tofile).
bool printsToFile();
// The workstation has at least one printer of its own (the system's list is not empty).
bool systemHasPrinter();
// "출력할 프린터 상태가 올바르지 않습니다!" followed by what the user can do about it.
QString faultMessage();
// The question for the PDF file's name: a save dialog that starts in the user's documents folder.
// Tests may replace it (an empty seam restores the dialog); it returns "" when cancelled.
using PdfFileAsker = std::function<QString(QWidget* parent)>;
void setPdfFileAsker(PdfFileAsker asker);
// Tests: pretend the system's printer list is this one (nullopt: ask the system).
void setSystemPrintersForTest(std::optional<QStringList> names);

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
    int quality = 300;       // prnqrt: dots per inch ("300" when the value is no positive number)
    static PrintSettings read();
};
