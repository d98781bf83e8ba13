#pragma once
// The integrated search for the main window's dispatch table (entry total_view2, also run once
// after login when [public] stdck is set). The window is created with the given parent, opens
// maximized and frees itself when it closes.
class QWidget;
QWidget* createTotalViewWindow(QWidget* parent);   // "지적 통합 검색" (Ttotal_view2)
