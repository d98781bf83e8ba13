#pragma once
// "사용자 관리": the users of the system.
#include "shell/member_store.h"

#include <QWidget>

class Grid;
class QComboBox;
class QLineEdit;
class QPushButton;

class Tmember : public QWidget {
    Q_OBJECT
public:
    explicit Tmember(QWidget* parent = nullptr);

    void LoadList();
    void xgridDblClick();       // the selected row into the form
    void RegisterClick();       // "등록"
    void ChangeClick();         // "수정"
    void DeleteClick();         // "삭제"
    void ExcelClick();          // "엑셀"
    void CloseClick();          // "닫기": rebuilds the status memo, then closes

    Grid* sgrid = nullptr;
    QLineEdit *mname = nullptr, *mid = nullptr, *mpass = nullptr, *mpart = nullptr, *mtel = nullptr;
    QComboBox* mpower = nullptr;
    QPushButton *btnRegister = nullptr, *btnChange = nullptr, *btnDelete = nullptr, *btnExcel = nullptr, *btnClose = nullptr;

Q_SIGNALS:
    void closedWithButton();   // the main window rebuilds the status memo

private:
    MemberActor actor() const;
    MemberForm form() const;
    int selectedXcode() const;
    void apply(const MemberResult& r);
    void loadOwnRow();
};
