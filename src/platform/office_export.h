#pragma once
// Hands pictures and lists on to the desktop's office programs: a picture becomes a word-processor
// document (ODT, the picture centred on the first page), a list becomes a spreadsheet (.xlsx, every
// cell text). The user chooses where the file is saved (the save dialog starts in the documents
// folder; nothing is kept in the program's folders), then the desktop opens it with the program it
// has for its kind; when it cannot, the user gets the "not installed" message.
//
// Callers that ask a question first check wordProcessorAvailable() before they capture or copy
// anything, so a workstation without a word processor only shows the warning.
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace OfficeExport {

QString wordMissingMessage();         // "MicroSoft Word가 설치되어 있지 않습니다!"
QString spreadsheetMissingMessage();  // "MicroSoft Exel이 설치되어 있지 않습니다!"

QString odtMimeType();    // application/vnd.oasis.opendocument.text
QString xlsxMimeType();   // application/vnd.openxmlformats-officedocument.spreadsheetml.sheet

// ---- files -------------------------------------------------------------------------------------
// An ODT holding the picture, centred, sized to its own resolution and at most the text area of
// an A4 page. A JPEG file goes in as it is stored (the same bytes); a picture with more pixels than
// the page can use is reduced first. Throws VzError when the picture cannot be read or the file
// cannot be written.
void writeWordDocument(const QString& picturePath, const QString& odtPath);
void writeWordDocument(const QImage& picture, const QString& odtPath, const QString& pictureSuffix = {});

// A one-sheet workbook: the header row and the rows, every cell a text cell (format "@"), hair
// borders round every cell, rows 20 points high, column widths from the longest text, the header
// row filled light yellow (#FFFF99). A row with fewer cells than the header gets empty cells.
// Throws VzError when the file cannot be written.
void writeSpreadsheet(const QStringList& header, const QList<QStringList>& rows, const QString& xlsxPath);
// The width (in character units) a column gets for its longest text (wide letters count twice).
double columnWidth(const QStringList& texts);

// ---- hand-over ---------------------------------------------------------------------------------
// The folder the save dialog of an export starts in: the user's documents folder (home without one).
QString defaultExportFolder();
// Asks where to save an export (a save dialog, or the test seam); "" when cancelled. `stem` names
// the file ("그림", "사용자목록"), a time stamp and the suffix follow.
QString chooseExportPath(QWidget* parent, const QString& stem, const QString& suffix);

bool wordProcessorAvailable();
bool spreadsheetAvailable();

// The message when the desktop could not open a written file: the "not installed" message and
// where the file was saved.
QString notOpenedMessage(const QString& missing, const QString& path);

// Writes the picture as a document where the user chooses (off the window thread) and opens it.
// Without a word processor shows the message and returns false (nothing written); a cancelled
// save dialog returns false. Errors of the write throw VzError and leave no partial file. When no
// program opens the written file (the desktop's opener fails, also later), the user is told where
// it was saved (notOpenedMessage).
bool toWordProcessor(QWidget* parent, const QString& picturePath);
// The same for a picture in memory (the picture as edited on screen).
bool toWordProcessor(QWidget* parent, const QImage& picture);
// Writes the list as a workbook and opens it. Without a spreadsheet program shows the message and
// returns false. A list with no data row does nothing (returns false, no message).
bool toSpreadsheet(QWidget* parent, const QStringList& header, const QList<QStringList>& rows,
                   const QString& name = QString());

// Test seams: which MIME types have a program, the opening itself and the save dialog.
using ProgramFinder = std::function<bool(const QString& mimeType)>;
using Opener = std::function<bool(const QString& path)>;
using SaveChooser = std::function<QString(QWidget* parent, const QString& suggestedPath)>;
void setProgramFinder(ProgramFinder finder);   // empty: the desktop's opener (xdg-open)
void setOpener(Opener opener);                 // empty: the desktop's opener (xdg-open)
void setSaveChooser(SaveChooser chooser);      // empty: the save dialog
QString lastExportPath();                      // the file the last hand-over wrote

} // namespace OfficeExport
