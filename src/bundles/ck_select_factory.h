#pragma once
// The survey-map edit window "측량결과도 수정" for the main window's dispatch table: a top-level
// window that frees itself when closed.
class QWidget;

QWidget* createCkSelectWindow(QWidget* parent);
