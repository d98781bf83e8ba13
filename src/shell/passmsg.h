#pragma once
// The login dialog: id in clear, password masked, "확인" and "취소".
#include <QDialog>

class QLineEdit;

class Tpassmsg : public QDialog {
    Q_OBJECT
public:
    explicit Tpassmsg(QWidget* parent = nullptr);
    void setId(const QString& id);
    QString id() const;
    QString password() const;
    QLineEdit* idEdit = nullptr;
    QLineEdit* passEdit = nullptr;

protected:
    // Centred on the screen: the main window behind it is not shown yet at login.
    void showEvent(QShowEvent* e) override;
};
