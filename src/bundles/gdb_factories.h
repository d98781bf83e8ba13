#pragma once
// The GDB windows for the main window's dispatch table (entries gdb_insert, gdb_select,
// gdb_view). Each window is created with the given parent, opens maximized and frees itself when
// it closes.
class QWidget;

QWidget* createGdbInsertWindow(QWidget* parent);   // "GDB파일 등록" (Tgdb_insert)
QWidget* createGdbSelectWindow(QWidget* parent);   // "GDB파일 수정" (Tgdb_select)
QWidget* createGdbViewWindow(QWidget* parent);     // "GDB파일 조회" (Tgdb_view)
