#pragma once
// What the sheet viewers hand on: the sheet to the outside CAD program of [public] msurl
// (SendToMicroStation) and the certified copy of a cut of a cadastral or forest map on the
// Tprint_ldh page (IssueMapCopy). Plain functions, so tests drive them without a window.
//
// The link files lie in the program's private link folder (AppPaths::linkDir()):
//   LumoLink01.txt   the key-in file: "VBA LOAD <folder>LumoLink01.mvba" CR LF
//                    "VBA RUN LumoLink01_Module.Main"
//   LumoLink01.mvba  a copy of the macro project Lib/LumoLink01.mvba of the installation
//   LumoLink01.jpg   a copy of the sheet's stored file
//   LumoLink01.jgw   never written here; removed with the others
// The program is started with the argument list {"-s<folder>LumoLink01.txt"}, never through a
// shell.
#include "sheets/sheet_store.h"
#include "shell/print_templates.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

namespace SheetLink {
QString keyinFile();
QString projectFile();
QString imageFile();
QString worldFile();
QString projectSource();              // home + "Lib/LumoLink01.mvba"
QStringList keyinLines();             // the two lines of the key-in file
void removeLinkFiles();               // every window that may leave them, when it closes

QString question(const SheetKindInfo& info);        // "선택한 세부원도를 MicroStation으로 연결하겠습니까?"
QString missingMessage(const SheetKindInfo& info);  // "세부원도를 찾을 수 없습니다! 담당자에게 문의하십시오."
QString noProgramMessage();                         // "MicroStation 실행파일이 설정되지 않았습니다! ..."
QString noProjectMessage();
QString startFailedMessage(const QString& why);

// "2D 내보내기". Nothing happens for the empty row or without a picture; otherwise asks, checks
// the right (level 0 or 1), the setting, the project and the stored file, writes the link files
// and starts the program. Returns true when the program was started.
bool SendToMicroStation(QWidget* window, const SheetKindInfo& info, const QString& dohoCell, bool imageShown,
                        const QString& storedFile, const QString& msurl);
}

namespace MapCopy {
// 2300 x 2572 pixels at 300 dpi, scaled to the sheet's resolution (fraction dropped). A
// resolution of 0 throws VzError with the measurement's message.
QSize cutSize(int dpi);
QString noResolutionMessage();   // "이미지의 해상도(dpi) 추출이 실패하였습니다!. 다시 실행하십시오."
// The cut round the pressed point (near the left or top edge from pixel 1); what lies beyond the
// picture stays white.
QImage cut(const QImage& picture, const QPoint& press, int dpi);
// The page fields: "hh시 nn분 ss초", "YYYY년 MM월 DD일", the location line and the rest as given.
CertifiedMapFields fields(const QString& issueNumber, const QString& parcelNumber, const QString& district,
                          const QString& village, const QString& scale, const QString& officerName,
                          const QDateTime& now);
// Builds the page with the cut (also saved as the work file Tools/imgtemp.bmp).
void fillPage(Tprint_ldh& page, const QImage& cutPicture, const CertifiedMapFields& f);
}
