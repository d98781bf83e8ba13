#pragma once
// F12 in a window opens its help page: Help/<topic> in the program's home (Help/index.html when
// the topic page is missing), shown inside the program in a help window with working links (pages
// beside it open in the same window, web addresses in the desktop's browser). Only a home without
// any help page gives "도움말 파일을 찾을 수 없습니다.".
#include <QString>

class QWidget;
class QTextBrowser;

namespace WindowHelp {
void install(QWidget* window, const QString& topic);   // binds F12 in the window's context
QString pagePath(const QString& topic);                // the file that would open ("" when none)
bool open(QWidget* parent, const QString& topic);
// The help window open now (tests), or nullptr.
QTextBrowser* shownPage();
}
