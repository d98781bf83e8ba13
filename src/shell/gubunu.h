#pragma once
// "토지대장 구분 관리": the three-level category codes of land-register cards.
#include "shell/gubun_store.h"

#include <QList>
#include <QWidget>

class Grid;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

class Tgubun : public QWidget {
    Q_OBJECT
public:
    explicit Tgubun(QWidget* parent = nullptr);

    void selChange();                    // runs the action of the active tab
    void FillLevel1();                   // skind1 and xkind1
    void FillLevel2();                   // skind2 from skind1
    void LoadGrid(int level);
    void RowClick(int level);            // the selected row into the entry
    void Save(int level, bool change);   // "등록" / "수정" of a tab
    void ExcelClick();

    QTabWidget* sel = nullptr;
    Grid *sgrid = nullptr, *xgrid = nullptr, *ygrid = nullptr;
    QComboBox *skind1 = nullptr, *skind2 = nullptr, *xkind1 = nullptr;
    QLineEdit *gname3 = nullptr, *gname2 = nullptr, *gname1 = nullptr;

private:
    Grid* gridOf(int level) const;
    QLineEdit* nameOf(int level) const;

    QList<GubunRow> listed_[4];   // each level's rows as its list read them (index: level)
};
