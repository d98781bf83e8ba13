#pragma once
// Keyboard rules that hold in every window of the program, installed once on the application
// right after it is made (main(), and the tests' start-up the same way).
//
// Enter or Return on a focused push button presses it, in every window and dialog: the Enter
// chains of the entry fields end on a window's command button ("검색", "등록", "추가" ...), and
// the next Enter runs that command. Without this rule only buttons inside dialogs take Enter.
class QObject;
class QWidget;

namespace WindowRules {
// Installs the rules on the running application; a second call does nothing.
void install();
// Whether the rules are installed on the running application.
bool installed();
// Shows a window filling its screen's work area: placed there itself, so that it does so without a
// window manager too, and maximized where one is running.
void showFilling(QWidget* window);
}
