#pragma once
// The main window: start-up sequence, login, activation checks and shut-down; the tool bar tabs
// built from the dispatch table (dispatch.h), the rights button, the status memo, and the one
// child window that may be open at a time.
#include "shell/dispatch.h"
#include "shell/login.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>

class QAction;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class TGradRoundBtn;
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
    void FormShow();       // applies the rights level: rights button and hidden entries
    void FormActivate();   // the activation check; closes the window when there is no valid login
    void FormCloseQuery(); // the clean-up at shut-down
    // Re-reads the settings of the run, looks at the share (only while it is not connected), sets
    // the folder flags and rebuilds the status memo. A zoom key that is no number throws VzError.
    void ConnectFileServer();
    void ShowStatus();     // rebuilds the status memo
    void userbtnClick() { ShowStatus(); }

    // What a tool bar command did.
    enum class Outcome { Opened, Started, Done, GuardFailed, NoRights, NotReady, Busy, Failed };
    // Runs the entry's command as a press of its button. autoStart: the start-up auto-open
    // (silent when refused). Guard and rights are checked here, whatever called it.
    Outcome runEntry(const QString& key, bool autoStart = false);

    QWidget* child() const { return child_; }        // the open child window, if any
    QAction* entryAction(const QString& key) const { return actions_.value(key); }
    bool entryVisible(const QString& key) const;     // after FormShow

    QTabWidget* mainpage = nullptr;
    QPlainTextEdit* todaymemo = nullptr;
    TGradRoundBtn* userbtn = nullptr;
    QToolButton* suiImageButton1 = nullptr;

    bool closing() const { return closing_; }
    QString lastStartUpError() const { return startUpError_; }

    static void setDeferStartUp(bool defer);   // tests: construct without running FormCreate
    static Tmain* instance();

protected:
    void showEvent(QShowEvent*) override;
    void changeEvent(QEvent*) override;
    void closeEvent(QCloseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;   // Enter on a tool button
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildWindow();
    void fitToolBars();   // buttons share a bar that is narrower than their design widths
    void status(const QString& text);
    void requestClose();
    Outcome openChild(const std::function<QWidget*()>& make);
    void childClosed();
    Outcome startProgram(const WindowDispatch::Entry& e);
    Outcome openSupportPage();

    QPointer<Tstart> splash_;
    LoginPrompt prompt_;
    QPointer<QWidget> child_;
    QHash<QString, QAction*> actions_;
    bool closing_ = false;
    bool cleanedUp_ = false;
    bool firstShowDone_ = false;
    QString startUpError_;
};
