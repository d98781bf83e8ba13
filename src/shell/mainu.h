#pragma once
// The main window: start-up sequence, login, activation checks and shut-down.
#include "shell/login.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>

class QPlainTextEdit;
class Tstart;

class Tmain : public QMainWindow {
    Q_OBJECT
public:
    // Asks for id and password; false when the user cancels. Tests pass their own.
    using LoginPrompt = std::function<bool(QString& id, QString& password)>;

    explicit Tmain(Tstart* splash = nullptr, LoginPrompt prompt = {}, QWidget* parent = nullptr);
    ~Tmain() override;

    // The start-up sequence (run by the constructor unless deferStartUp() is set first).
    void FormCreate();
    void FormShow();       // applies the rights level
    void FormActivate();   // the activation check; closes the window when there is no valid login
    void FormCloseQuery(); // the clean-up at shut-down
    void ConnectFileServer();

    QPlainTextEdit* todaymemo = nullptr;
    bool closing() const { return closing_; }
    QString lastStartUpError() const { return startUpError_; }

    static void setDeferStartUp(bool defer);   // tests: construct without running FormCreate
    static Tmain* instance();

protected:
    void showEvent(QShowEvent*) override;
    void changeEvent(QEvent*) override;
    void closeEvent(QCloseEvent*) override;

private:
    void status(const QString& text);
    void requestClose();

    QPointer<Tstart> splash_;
    LoginPrompt prompt_;
    bool closing_ = false;
    bool cleanedUp_ = false;
    QString startUpError_;
};
