#pragma once
// The resolution-book windows for the main window's dispatch table. Each window is created with
// the given parent, opens maximized and frees itself when it closes.
class QWidget;

QWidget* createIdnInsertWindow(QWidget* parent);   // "이동결의서 등록 및 대기" (Tidn_insert)
QWidget* createIdnSelectWindow(QWidget* parent);   // "이동결의서 입력 및 수정" (Tidn_select)
QWidget* createIdnViewWindow(QWidget* parent);     // "이동결의서 조회" (Tidn_view)
