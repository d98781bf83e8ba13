#pragma once
// The survey-map windows for the main window's dispatch table. Each window is created with the
// given parent, opens maximized and frees itself when it closes.
class QWidget;

QWidget* createCkInsertWindow(QWidget* parent);   // "측량결과도 등록" (Tck_insert)
QWidget* createCkViewWindow(QWidget* parent);     // "측량결과도 조회" (Tck_view)
