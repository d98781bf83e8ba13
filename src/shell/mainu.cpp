#include "shell/mainu.h"

#include "platform/app_paths.h"
#include "platform/message_box.h"
#include "platform/vz_error.h"
#include "shell/cleanup.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "shell/moduleu.h"
#include "shell/passmsg.h"
#include "shell/startu.h"

#include <QCloseEvent>
#include <QDir>
#include <QPlainTextEdit>
#include <QTimer>

namespace {
bool& deferFlag() {
    static bool d = false;
    return d;
}
Tmain*& current() {
    static Tmain* m = nullptr;
    return m;
}
} // namespace

void Tmain::setDeferStartUp(bool defer) { deferFlag() = defer; }
Tmain* Tmain::instance() { return current(); }

Tmain::Tmain(Tstart* splash, LoginPrompt prompt, QWidget* parent)
    : QMainWindow(parent), splash_(splash), prompt_(std::move(prompt)) {
    current() = this;
    setWindowTitle(QStringLiteral("지적 통합 관리 시스템 - Limbrix® V3"));
    todaymemo = new QPlainTextEdit(this);
    todaymemo->setReadOnly(true);
    todaymemo->setObjectName(QStringLiteral("todaymemo"));
    setCentralWidget(todaymemo);
    if (!prompt_) {
        prompt_ = [this](QString& id, QString& pw) {
            Tpassmsg dlg(this);
            dlg.setId(id);
            if (dlg.exec() != QDialog::Accepted) return false;
            id = dlg.id();
            pw = dlg.password();
            return true;
        };
    }
    if (!deferFlag()) FormCreate();
}

Tmain::~Tmain() {
    if (current() == this) current() = nullptr;
}

void Tmain::status(const QString& text) {
    if (splash_) splash_->setStatus(text);
}

void Tmain::FormCreate() {
    LoginState& s = Login();
    status(QStringLiteral("시스템을 시작하는 중..."));
    s.clearFolderFlags();
    s.exedir = AppPaths::home();
    s.inipath = AppPaths::iniPath();

    status(QStringLiteral("데이터베이스 서버와 연결 중..."));
    try {
        const DbConfig cfg = DbConfig::fromProfile(Ini(), s.exedir);
        QString err;
        s.dbok = module().connect(cfg, &err);
        if (!s.dbok) {
            // The reason goes to the log for the administrator (never the password); the user
            // sees the fixed message of the activation check.
            qWarning("database connection failed (%s): %s", qPrintable(cfg.describe()), qPrintable(err));
        }
    } catch (const VzError& e) {
        s.dbok = false;
        qWarning("database settings: %s", qPrintable(e.text()));
    }
    if (!s.dbok) return;

    try {
        const ProfileFile ini = Ini();
        s.stdstart = ini.readString(QStringLiteral("public"), QStringLiteral("stdck"), QStringLiteral("0")) != QLatin1String("0");
        QString id = ini.readString(QStringLiteral("public"), QStringLiteral("systemid"), QStringLiteral("User"));
        QString pw;

        status(QStringLiteral("사용자 권한 확인..."));
        if (!prompt_(id, pw)) {
            s.userid = QStringLiteral("mrCancel");
        } else {
            Ini().writeString(QStringLiteral("public"), QStringLiteral("systemid"), id);
            const LoginOutcome out = LoginCheck::check(id, pw);
            pw.fill(QChar(0));
            if (out.result == LoginOutcome::Ok) {
                s.userid = out.xid;
                s.userpower = out.xpower;
                s.usercode = out.xcode;
                ConnectFileServer();
            } else if (out.result == LoginOutcome::Failed) {
                Msg::error(this, out.error);
                s.userid = QStringLiteral("mrCancel");   // the error box was the message
                s.userpower = -1;
            } else {
                s.userid = QStringLiteral("unKnown");
                s.userpower = -1;
            }
        }

        status(QStringLiteral("시스템 시작"));
        if (splash_) splash_->close();
        if (!AppPaths::ensureDir(AppPaths::toolsDir()))
            throw VzError(QStringLiteral("Unable to create directory %1").arg(AppPaths::toolsDir()));
        setWindowTitle(QStringLiteral("Velmor군청 vezizeder - Limbrix® v3.1.4"));
    } catch (const VzError& e) {
        startUpError_ = e.text();
        if (splash_) splash_->close();
        Msg::error(this, e.text());
    }
}

void Tmain::ConnectFileServer() {
    // The share, the folder flags and the status memo come with the main window's own unit.
    LoginState& s = Login();
    const ProfileFile ini = Ini();
    s.localcode = ini.readString(QStringLiteral("public"), QStringLiteral("local_code"), QStringLiteral("99930"));
    s.netdrive = ini.readString(QStringLiteral("public"), QStringLiteral("net_drive"), QStringLiteral("?:"));
    s.cardscale = ini.readInteger(QStringLiteral("viewer"), QStringLiteral("cardscale"), 4);
    s.idnscale = ini.readInteger(QStringLiteral("viewer"), QStringLiteral("idnscale"), 4);
    s.ckscale = ini.readInteger(QStringLiteral("viewer"), QStringLiteral("ckscale"), 4);
}

void Tmain::FormShow() {}

void Tmain::requestClose() {
    if (closing_) return;
    closing_ = true;
    QTimer::singleShot(0, this, &QWidget::close);
}

void Tmain::FormActivate() {
    const LoginState& s = Login();
    if (closing_) return;
    if (!s.dbok) {
        Msg::info(this, QStringLiteral("데이터 베이스와 연결되지 않았습니다. 네트워크 연결 상태를 확인하십시오!"));
        requestClose();
        return;
    }
    if (s.userid == QLatin1String("unKnown")) {
        Msg::info(this, QStringLiteral("올바른 사용자가 아닙니다. 프로그램을 사용 할 수 없습니다.!"));
        requestClose();
        return;
    }
    if (s.userid == QLatin1String("mrCancel") || !s.loggedIn()) {
        requestClose();
        return;
    }
    todaymemo->setFocus();
}

void Tmain::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    FormShow();
}

void Tmain::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void Tmain::FormCloseQuery() {
    if (cleanedUp_) return;
    cleanedUp_ = true;
    Cleanup::ClearTempFolder(QDir::tempPath());
    Cleanup::removeLinkAndWorkFiles();
    module().disconnect();
}

void Tmain::closeEvent(QCloseEvent* e) {
    FormCloseQuery();
    e->accept();
}
