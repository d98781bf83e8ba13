#pragma once
// F12 in a window opens its help page: Help/<topic> in the program's home (Help/index.html when
// the topic page is missing), in the desktop's browser.
#include <QString>

class QWidget;

namespace WindowHelp {
void install(QWidget* window, const QString& topic);   // binds F12 in the window's context
QString pagePath(const QString& topic);                // the file that would open ("" when none)
bool open(QWidget* parent, const QString& topic);
}
