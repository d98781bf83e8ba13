/*
 * Builds the login dialog, a form with an id field and a masked password field above the "확인" and
 * "취소" buttons, which are wired to accept and reject. Callers prefill the dialog with setId and
 * read id() and password() after it closes.
 */
#include "shell/passmsg.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QScreen>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

Tpassmsg::Tpassmsg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral(" 사용자 로그인"));
    auto* form = new QFormLayout(this);
    idEdit = new QLineEdit(this);
    passEdit = new QLineEdit(this);
    passEdit->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("아이디:"), idEdit);
    form->addRow(QStringLiteral("비밀번호:"), passEdit);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("확인"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("취소"), QDialogButtonBox::RejectRole);
    ok->setCursor(Qt::PointingHandCursor);
    cancel->setCursor(Qt::PointingHandCursor);
    // As the default button, "확인" is triggered by Enter in the password field.
    ok->setDefault(true);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Enter in the id field moves the focus to the password field instead of accepting the dialog.
    connect(idEdit, &QLineEdit::returnPressed, passEdit, qOverload<>(&QWidget::setFocus));
    setMinimumWidth(320);
}

// Always clears the password. Focus goes to the id field when the given id is empty, otherwise to
// the password field.
void Tpassmsg::setId(const QString& id) {
    idEdit->setText(id);
    passEdit->clear();
    (id.isEmpty() ? idEdit : passEdit)->setFocus();
}
QString Tpassmsg::id() const { return idEdit->text(); }
QString Tpassmsg::password() const { return passEdit->text(); }

void Tpassmsg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Falls back to the primary screen, and leaves the position alone when no screen is found.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // Centred after the base showEvent so that the frame geometry, border included, is used for
    // the centring.
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    move(frame.topLeft());
}
