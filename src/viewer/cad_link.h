#pragma once
// Hands a survey map on to the CAD program and opens the attachments of a GDB survey file.
//
// The CAD link writes a two-line script into the link folder (AppPaths::linkDir()
// + "cadlinkscrip.scr") that attaches the map's scan as a raster image at the sheet's lower-left
// corner and scale, and starts the program of [public] cadurl with the arguments "/b" and the
// script. Coordinates and scale are checked to be numbers before they go into the script; a path
// with a line break or a quote is refused.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace CadLink {

QString question();               // "선택한 측량결과도를 AutoCAD 로 연결하겠습니까?"
QString notConfiguredMessage();   // "AutoCAD 제품군이 설치되지 않았거나 환경을 설정하지 않았습니다! 확인하십시오."
QString scriptPath();             // link folder + "cadlinkscrip.scr"

// Where the scan goes: x and y of the sheet's lower-left corner and the scale factor. All three are
// empty when the record has vanished (the program then asks for them itself).
struct Placement {
    QString x, y, factor;
};
// "select xscale, lbx, lby from c_ckfile where xbun = :aa".
Placement readPlacement(qint64 xbun);
// The scale factor of a scale code: the denominator ("1/1200" -> "1200"), "1" for code 0.
QString scaleFactor(int scaleCode);

// The two script lines: "image A <path> <x>,<y> <factor> 0" and "zoom E". A path with a blank is
// put in quotes. Throws VzError for coordinates or a factor that are not numbers and for a path
// holding a line break, a quote or another control character.
QStringList scriptLines(const QString& imagePath, const Placement& p);
// Writes (replaces) the script, lines ended by CR LF; returns its path. Throws VzError when it
// cannot be written.
QString writeScript(const QStringList& lines);

// Starts a program with an argument list, detached; no shell. False when it could not start.
bool startProgram(const QString& program, const QStringList& arguments);
// Test seam for startProgram.
using Starter = std::function<bool(const QString& program, const QStringList& arguments)>;
void setStarter(Starter starter);

// SendToAutoCad: the whole command of the survey-map viewer and the integrated search.
// yearCell: column 0 of the current row (empty: nothing happens); keyCell: column 5 (xbun);
// imagePath: the stored file of the row; cadurl: [public] cadurl as the window read it.
void SendToAutoCad(QWidget* window, bool pictureShown, const QString& yearCell, const QString& keyCell,
                   const QString& imagePath, const QString& cadurl);

} // namespace CadLink

namespace GdbAttachment {

QString pdfKind();   // "지상경계점등록부(pdf)"
QString gdbKind();   // "GDB파일(gdb)"
QString pdfViewerMessage();   // "환경설정에서 PDF 뷰어 경로를 지정하십시오!."
QString workFile();  // this program's own GDB work copy, AppPaths::gdbWorkFile() ("" when it has none)
// Shown when the PDF viewer names a file that could not be started: "PDF 뷰어를 실행할 수 없습니다!
// 환경설정을 확인하십시오." and the viewer's path on the next line.
QString pdfViewerStartMessage(const QString& viewer);
// Shown when the viewer ended in failure (the desktop's opener with no program for PDF files, or a
// viewer that could not open the file): "PDF 파일을 여는 프로그램이 없거나 파일을 열지 못했습니다!"
// and where the file is, as the office hand-over says it (OfficeExport::notOpenedMessage).
QString pdfNotOpenedMessage(const QString& file);

// The double click on the attachment list: a PDF register opens in the viewer of pdfurl (when it
// names an existing program; a viewer that cannot be started, or that ends in failure later, is
// reported with the place of the file), a GDB file is handed to `importGdb` (which gives it to the
// GIS viewer through the work file); other kinds do nothing.
void open(QWidget* window, const QString& kindText, const QString& file, const QString& pdfurl,
          const std::function<void(const QString& gdbFile)>& importGdb);

} // namespace GdbAttachment
