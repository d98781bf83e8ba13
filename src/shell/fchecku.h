#pragma once
// "파일 분석": the computerization statistics.
#include "shell/fcheck_stats.h"

#include <QWidget>

class Grid;
class QComboBox;
class QProgressBar;

class Tfcheck : public QWidget {
    Q_OBJECT
public:
    explicit Tfcheck(QWidget* parent = nullptr);

    void SearchClick();         // "검색": runs the mode of the list
    void PanelDblClick();       // registrations per day
    void ExcelClick();
    void showTable(const StatTable& t);

    QComboBox* gubun = nullptr;
    QProgressBar* progress = nullptr;
    Grid* ygrid = nullptr;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* blank_ = nullptr;
};
