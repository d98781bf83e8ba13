#pragma once
// The area-book windows for the main window's dispatch table. Each window is created with the
// given parent, opens maximized and frees itself when it closes.
class QWidget;

QWidget* createMzInsertWindow(QWidget* parent);   // "면적측정부 등록" (Tmz_insert)
QWidget* createMzSelectWindow(QWidget* parent);   // "면적측정부 수정" (Tmz_select)
QWidget* createMzViewWindow(QWidget* parent);     // "면적측정부 조회" (Tmz_view)
