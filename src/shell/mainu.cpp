/*
 * Builds and runs the main window. The constructor lays out one tool bar per dispatch tab, with a
 * button or drop-down item for each entry, the read-only status memo, and a bottom row holding the
 * rights button and the support button; it then runs the start-up sequence unless that was
 * deferred. FormCreate connects to the database, refuses a database whose schema is behind, asks
 * for the login and records the outcome in the shared LoginState. FormShow and FormActivate then
 * apply that state: they hide entries by level and close the window when there is no valid login.
 * runEntry checks an entry's verdict and carries out its action; at most one child window is open,
 * tracked by child_, and the main window stays disabled while it is. A close is refused while a
 * child is open, and FormCloseQuery cleans up only once.
 */
#include "shell/mainu.h"

#include "platform/app_paths.h"
#include "platform/launcher.h"
#include "platform/message_box.h"
#include "platform/window_rules.h"
#include "platform/vz_error.h"
#include "shell/cleanup.h"
#include "shell/file_server.h"
#include "shell/grad_round_btn.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "shell/moduleu.h"
#include "shell/passmsg.h"
#include "shell/schema.h"
#include "shell/startu.h"
#include "shell/status_memo.h"
#include "shell/window_help.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace WindowDispatch;

namespace {
// Function-local static, so it exists before any Tmain is built. The constructor reads it once, so
// setDeferStartUp must be called before construction to have any effect.
bool& deferFlag() {
    static bool d = false;
    return d;
}
// Holds the most recently constructed Tmain. The destructor clears it only while it still points
// at that window, so a later window is not lost.
Tmain*& current() {
    static Tmain* m = nullptr;
    return m;
}

// Shared by the tile signs, the button captions, the rights button and the memo.
const QString kFont = QStringLiteral("Noto Sans CJK KR");

// Tool bar pictures: a tile in the colour of the tab with the entry's sign.
QColor tabColour(const QString& tab) {
    // Colours go by the tab's position in tabs(). A name that is not among the tabs gets dark
    // grey.
    const QStringList& t = tabs();
    static const QList<QColor> colours = {QColor(0x2f, 0x6d, 0xb5), QColor(0x6a, 0x4c, 0x9c), QColor(0x2e, 0x8b, 0x57),
                                          QColor(0xc0, 0x6c, 0x1e), QColor(0x8b, 0x3a, 0x3a), QColor(0x55, 0x5f, 0x6b)};
    const int i = t.indexOf(tab);
    return i >= 0 ? colours[i] : QColor(Qt::darkGray);
}

QString entrySign(const Entry& e) {
    static const QHash<QString, QString> signs = {
        {QStringLiteral("total_view2"), QStringLiteral("통합")}, {QStringLiteral("cadview"), QStringLiteral("CAD")},
        {QStringLiteral("limbrix_geo"), QStringLiteral("GEO")}, {QStringLiteral("gdb_viewer"), QStringLiteral("GDB")},
        {QStringLiteral("fcheck"), QStringLiteral("집계")},     {QStringLiteral("gubun_menu"), QStringLiteral("구분")},
        {QStringLiteral("member"), QStringLiteral("사용자")},   {QStringLiteral("config"), QStringLiteral("설정")},
        {QStringLiteral("support"), QStringLiteral("지원")},    {QStringLiteral("info"), QStringLiteral("정보")},
        {QStringLiteral("quit"), QStringLiteral("종료")},
    };
    static const QHash<QString, QString> kinds = {
        {QStringLiteral("card"), QStringLiteral("흑백")}, {QStringLiteral("card2"), QStringLiteral("컬러")},
        {QStringLiteral("idn"), QStringLiteral("이동")},  {QStringLiteral("mz"), QStringLiteral("면적")},
        {QStringLiteral("bb"), QStringLiteral("종중")},   {QStringLiteral("kp"), QStringLiteral("기준")},
        {QStringLiteral("ck"), QStringLiteral("측량")},   {QStringLiteral("zi"), QStringLiteral("지적")},
        {QStringLiteral("wd"), QStringLiteral("세부")},   {QStringLiteral("pd"), QStringLiteral("폐도")},
        {QStringLiteral("gdb"), QStringLiteral("GDB")},
    };
    // Special keys have a fixed sign. Every other key takes the sign of its kind, which is the
    // text before the first underscore.
    if (signs.contains(e.key)) return signs.value(e.key);
    // Window keys are kind + role: "card_insert2" is the colour cards' register window.
    QString kind = e.key.section(QLatin1Char('_'), 0, 0);
    // For example, "card_insert2" gives "card", and its trailing 2 makes "card2", which has its
    // own sign. A kind that is not in the table falls back to the first two characters of the
    // caption.
    if (e.key.endsWith(QLatin1Char('2'))) kind += QLatin1Char('2');
    return kinds.value(kind, e.caption.left(2));
}

// Draws a 48×48 rounded tile. Its gradient runs from a lighter shade at the top to the tab colour
// at the bottom, with a darker outline and the sign in white in the centre.
QIcon entryIcon(const Entry& e) {
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = tabColour(e.tab);
    QLinearGradient g(0, 0, 0, 48);
    g.setColorAt(0, c.lighter(135));
    g.setColorAt(1, c);
    QPainterPath path;
    path.addRoundedRect(QRectF(2, 2, 44, 44), 9, 9);
    p.fillPath(path, g);
    p.setPen(c.darker(140));
    p.drawPath(path);
    QFont f(kFont);
    const QString sign = entrySign(e);
    // Signs of three or more characters, such as "CAD" or "사용자", drop from 16 to 13 pixels so that
    // they fit inside the 44-pixel tile.
    f.setPixelSize(sign.size() > 2 ? 13 : 16);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(2, 2, 44, 44), Qt::AlignCenter, sign);
    return QIcon(pm);
}

// A caption too wide for its button goes on two lines, broken at the last blank that fits.
QString wrapCaption(const QString& caption, const QFont& font, int width) {
    const QFontMetrics fm(font);
    if (fm.horizontalAdvance(caption) <= width) return caption;
    // Tries blanks from the last one backwards and takes the longest prefix that fits. For "A B
    // C", if "A B" fits, the result is "A B\nC". A blank at position 0 is never tried. When no
    // prefix fits, the caption stays on one line, wider than the width asked for.
    for (int i = caption.lastIndexOf(QLatin1Char(' ')); i > 0; i = caption.lastIndexOf(QLatin1Char(' '), i - 1)) {
        if (fm.horizontalAdvance(caption.left(i)) <= width) return caption.left(i) + QLatin1Char('\n') + caption.mid(i + 1);
    }
    return caption;
}

// Pictures of the rights button: one per level.
ImageListPtr rightsImages() {
    // Three 16×16 person figures, indexed by image number. The button starts at image 0, and
    // FormShow moves it to the login level.
    auto list = std::make_shared<ImageList>();
    list->size = QSize(16, 16);
    for (const QColor& c : {QColor(0xd4, 0xa0, 0x17), QColor(0x2f, 0x6d, 0xb5), QColor(0x2e, 0x8b, 0x57)}) {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(c);
        p.setPen(c.darker(150));
        p.drawEllipse(QRectF(3, 1, 9, 7));           // head
        p.drawRoundedRect(QRectF(1, 9, 14, 6), 3, 3); // shoulders
        list->images << pm;
    }
    return list;
}

const QString kNoRights = QStringLiteral("사용 권한이 없습니다! 관리자에게 문의하십시오.");
const QString kNotReady = QStringLiteral("준비 중인 기능입니다.");
} // namespace

void Tmain::setDeferStartUp(bool defer) { deferFlag() = defer; }
Tmain* Tmain::instance() { return current(); }

// current() is set before buildWindow, so instance() already answers while the window is being
// built.
Tmain::Tmain(Tstart* splash, LoginPrompt prompt, QWidget* parent)
    : QMainWindow(parent), splash_(splash), prompt_(std::move(prompt)) {
    current() = this;
    setWindowTitle(QStringLiteral("지적 통합 관리 시스템 - Limbrix® V3"));
    buildWindow();
    if (!prompt_) {
        // Default prompt: a Tpassmsg dialog prefilled with the id. A cancelled dialog leaves id
        // and password untouched and reports false.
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
    // Child windows are made without a parent, so Tmain deletes the open one itself. The QPointer
    // is null if the child has already gone.
    if (child_) delete child_.data();
    if (current() == this) current() = nullptr;
}

void Tmain::buildWindow() {
    auto* central = new QWidget(this);
    auto* col = new QVBoxLayout(central);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    mainpage = new QTabWidget(central);
    mainpage->setObjectName(QStringLiteral("mainpage"));
    mainpage->setDocumentMode(true);
    QHash<QString, QToolBar*> bars;
    for (const QString& tab : tabs()) {
        auto* bar = new QToolBar(mainpage);
        // Bars are named by tab position (bar_0, bar_1, …), not by tab caption.
        bar->setObjectName(QStringLiteral("bar_") + QString::number(tabs().indexOf(tab)));
        bar->setIconSize(QSize(48, 48));
        bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        bar->setMovable(false);
        bar->setFloatable(false);
        bars.insert(tab, bar);
        mainpage->addTab(bar, tab);
    }
    // Buttons on the first, third and fourth tabs are 110 pixels wide; buttons on all other tabs
    // are 107. tabs() must therefore have at least four tabs.
    const QStringList wideTabs = {tabs()[0], tabs()[2], tabs()[3]};
    QFont buttonFont(kFont);
    buttonFont.setPointSize(9);
    QHash<QString, QMenu*> menus;
    // Entries are handled in table order. A menu item finds its menu only if its drop-down button
    // entry came earlier in entries().
    for (const Entry& e : entries()) {
        QToolBar* bar = bars.value(e.tab);
        if (e.action == Action::Separator) {
            QAction* a = bar->addSeparator();
            a->setObjectName(e.key);
            // Separators are registered like other entries, so FormShow can hide them and
            // fitToolBars can count the visible ones.
            actions_.insert(e.key, a);
            continue;
        }
        const QString key = e.key;
        auto* a = new QAction(e.caption, this);
        a->setObjectName(QStringLiteral("act_") + key);
        actions_.insert(key, a);
        if (!e.menu.isEmpty()) {   // an item of a drop-down button
            QMenu* m = menus.value(e.menu);
            m->addAction(a);
            if (e.action == Action::Nothing) a->setEnabled(false);   // these items have no command
            else connect(a, &QAction::triggered, this, [this, key] { runEntry(key); });
            continue;
        }
        a->setIcon(entryIcon(e));
        const int buttonWidth = wideTabs.contains(e.tab) ? 110 : 107;
        // 8 pixels of the button width are kept as a margin around the wrapped caption.
        a->setIconText(wrapCaption(e.caption, buttonFont, buttonWidth - 8));
        bar->addAction(a);
        // The bar may have no tool button for the action; then only the action's own settings
        // apply.
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
        a->setToolTip(e.caption);   // the whole caption, also where the button wraps it
        if (button) {
            button->setFixedSize(buttonWidth, 102);
            button->setProperty("designWidth", buttonWidth);
            button->setProperty("caption", e.caption);
            button->setFont(buttonFont);
            button->setObjectName(QStringLiteral("btn_") + key);
            // Reachable from the keyboard: Tab moves along the bar, Enter starts the entry.
            button->setFocusPolicy(Qt::StrongFocus);
            button->installEventFilter(this);
        }
        // This drop-down button gets no triggered connection, so pressing it only opens its menu.
        // Later entries whose menu names this key are added to it.
        if (e.action == Action::Nothing && key == QLatin1String("gubun_menu")) {
            auto* m = new QMenu(this);
            menus.insert(key, m);
            a->setMenu(m);
            if (button) button->setPopupMode(QToolButton::InstantPopup);
            continue;
        }
        connect(a, &QAction::triggered, this, [this, key] { runEntry(key); });
    }
    // The bar height is the button height of 102 plus 8 pixels.
    const int barHeight = 102 + 8;
    for (QToolBar* bar : bars) bar->setFixedHeight(barHeight);
    col->addWidget(mainpage);

    todaymemo = new QPlainTextEdit(central);
    todaymemo->setReadOnly(true);
    todaymemo->setObjectName(QStringLiteral("todaymemo"));
    todaymemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont memoFont(kFont);
    memoFont.setPixelSize(12);
    todaymemo->setFont(memoFont);
    QPalette pal = todaymemo->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    todaymemo->setPalette(pal);
    col->addWidget(todaymemo, 1);

    auto* Panel1 = new QWidget(central);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(38);
    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(3, 4, 6, 4);
    userbtn = new TGradRoundBtn(Panel1);
    userbtn->setObjectName(QStringLiteral("userbtn"));
    userbtn->setFixedSize(118, 30);
    userbtn->setText(QStringLiteral("권한 부여 대기"));
    userbtn->setShadowLineColor(Qt::black);
    QFont bf(kFont);
    bf.setPointSize(9);
    userbtn->setFont(bf);
    userbtn->setImageList(rightsImages());
    userbtn->setImageIndex(0);
    connect(userbtn, &QAbstractButton::clicked, this, [this] { guardedCommand(this, [this] { userbtnClick(); }); });
    row->addWidget(userbtn);
    row->addStretch(1);
    suiImageButton1 = new QToolButton(Panel1);
    suiImageButton1->setObjectName(QStringLiteral("suiImageButton1"));
    suiImageButton1->setText(QStringLiteral("기술지원"));
    suiImageButton1->setToolTip(QStringLiteral("기술지원"));
    suiImageButton1->setAutoRaise(true);
    suiImageButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    suiImageButton1->setIconSize(QSize(24, 24));
    // find("support") is dereferenced unchecked, so the dispatch table must contain a "support"
    // entry.
    suiImageButton1->setIcon(entryIcon(*WindowDispatch::find(QStringLiteral("support"))));
    suiImageButton1->setCursor(Qt::PointingHandCursor);
    // Goes through runEntry, so the same busy, rights and guard checks apply as for a tool bar
    // press.
    connect(suiImageButton1, &QToolButton::clicked, this, [this] { runEntry(QStringLiteral("support")); });
    row->addWidget(suiImageButton1);
    col->addWidget(Panel1);

    setCentralWidget(central);
    WindowHelp::install(this, QString());   // the help file opens at its start
}

// The splash is a QPointer; once it has been closed and deleted, status text is dropped.
void Tmain::status(const QString& text) {
    if (splash_) splash_->setStatus(text);
}

void Tmain::FormCreate() {
    LoginState& s = Login();
    status(QStringLiteral("시스템을 시작하는 중..."));
    // Folder flags are cleared before anything else, so a failed start leaves no flags set from an
    // earlier run.
    s.clearFolderFlags();
    s.exedir = AppPaths::home();
    s.inipath = AppPaths::iniPath();

    status(QStringLiteral("데이터베이스 서버와 연결 중..."));
    QString where;   // the database as the log names it (never the password)
    try {
        // fromProfile may throw VzError; the catch below then treats it like a failed connection.
        const DbConfig cfg = DbConfig::fromProfile(Ini(), s.exedir);
        where = cfg.describe();
        QString err;
        s.dbok = module().connect(cfg, &err);
        if (!s.dbok) {
            // The reason goes to the log for the administrator (never the password); the user
            // sees the fixed message of the activation check.
            qWarning("database connection failed (%s): %s", qPrintable(where), qPrintable(err));
        }
    } catch (const VzError& e) {
        s.dbok = false;
        qWarning("database settings: %s", qPrintable(e.text()));
    }
    // Returns without asking for a login. FormActivate later sees dbok false, shows the connection
    // message and closes the window.
    if (!s.dbok) return;

    // A database of an earlier version is neither used nor written (not even by the login, which
    // may re-hash a password) until an administrator has run "vzadmin upgrade": the program says
    // so and ends as a cancelled login does.
    QStringList behind;
    try {
        // pending lists what the database lacks. A check that throws counts as behind, through the
        // placeholder entry.
        behind = Schema::pending(module().LumoDB());
    } catch (const VzError& e) {
        qWarning("database version check (%s): %s", qPrintable(where), qPrintable(e.text()));
        behind << QStringLiteral("(unreadable)");
    }
    if (!behind.isEmpty()) {
        qWarning("database of an earlier version (%s), lacking: %s", qPrintable(where),
                 qPrintable(behind.join(QStringLiteral(", "))));
        if (splash_) splash_->close();
        Msg::error(this, Schema::upgradeNeededMessage());
        // "mrCancel" makes FormActivate close the window without a second message.
        s.userid = QStringLiteral("mrCancel");   // the box was the message
        s.userpower = -1;
        return;
    }

    try {
        const ProfileFile ini = Ini();
        // Any stdck value other than "0" makes FormActivate open total_view2 once at the first
        // activation.
        s.stdstart = ini.readString(QStringLiteral("public"), QStringLiteral("stdck"), QStringLiteral("0")) != QLatin1String("0");
        QString id = ini.readString(QStringLiteral("public"), QStringLiteral("systemid"), QStringLiteral("User"));
        QString pw;

        status(QStringLiteral("사용자 권한 확인..."));
        // The prompt may change id, and the changed id is the one that gets checked and saved.
        if (!prompt_(id, pw)) {
            s.userid = QStringLiteral("mrCancel");
        } else {
            const LoginOutcome out = LoginCheck::check(id, pw);
            // The password text is overwritten with zero characters as soon as the check is done.
            pw.fill(QChar(0));
            // The id typed last is offered next time. It is written once the password has been
            // checked, and a settings file that cannot be written (an installation owned by
            // another user) is said once and does not stop the login.
            if (out.result != LoginOutcome::Failed) {
                try {
                    Ini().writeString(QStringLiteral("public"), QStringLiteral("systemid"), id);
                } catch (const VzError& e) {
                    Msg::error(this, e.text());
                }
            }
            // Only an Ok outcome fills the login fields and connects the file server, which also
            // fills the status memo.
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
                // Any other outcome becomes "unKnown"; FormActivate then tells the user the
                // account is not valid and closes the window.
                s.userid = QStringLiteral("unKnown");
                s.userpower = -1;
            }
        }

        status(QStringLiteral("시스템 시작"));
        if (splash_) splash_->close();
        // Failures from here are caught below. The login state already set stays, and only the
        // error text is kept.
        if (!AppPaths::ensureDir(AppPaths::toolsDir()))
            throw VzError(QStringLiteral("Unable to create directory %1").arg(AppPaths::toolsDir()));
        // (left by GDB programs that ended after this home's last clean-up, and by programs killed)
        Cleanup::removeLeftWorkFiles();
        // The title changes only on a start-up that got this far without an exception.
        setWindowTitle(QStringLiteral("Velmor군청 vezizeder - Limbrix® v3.1.4"));
    } catch (const VzError& e) {
        // Kept for lastStartUpError().
        startUpError_ = e.text();
        if (splash_) splash_->close();
        Msg::error(this, e.text());
    }
}

void Tmain::ConnectFileServer() {
    FileServer::connect(Login());
    // The memo is rebuilt after each connection attempt.
    ShowStatus();
}

void Tmain::ShowStatus() {
    QStringList lines;
    try {
        // build appends lines as it goes. If it throws, the lines already built are still shown
        // before the error box.
        StatusMemo::build(Login(), lines);
    } catch (const VzError& e) {
        // The lines so far stay; the notice is left out.
        todaymemo->setPlainText(lines.join(QLatin1Char('\n')));
        Msg::error(this, e.text());
        return;
    }
    todaymemo->setPlainText(lines.join(QLatin1Char('\n')));
}

void Tmain::FormShow() {
    const int level = Login().userpower;
    static const QStringList captions = {QStringLiteral("시스템 담당자"), QStringLiteral("일반 관리자"), QStringLiteral("일반 사용자")};
    // A level outside PowerSystem..PowerUser leaves the rights button as it was built.
    if (level >= PowerSystem && level <= PowerUser) {
        userbtn->setText(captions[level]);
        // The system level keeps image 0.
        if (level != PowerSystem) userbtn->setImageIndex(level);
    }
    for (const Entry& e : entries())
        if (QAction* a = actions_.value(e.key)) a->setVisible(!hiddenFor(e, level));
    // A tab left with no entry for this level is not shown at all.
    for (int t = 0; t < tabs().size(); ++t) {
        bool any = false;
        for (const Entry& e : entries())
            if (e.tab == tabs()[t] && e.menu.isEmpty() && e.action != Action::Separator && entryVisible(e.key)) any = true;
        mainpage->setTabVisible(t, any);
    }
}

bool Tmain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        // Return or Enter on a tool button opens a drop-down's menu at once, or clicks any other
        // button, and is consumed. All other events pass on unchanged.
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            if (auto* b = qobject_cast<QToolButton*>(watched)) {
                if (b->popupMode() == QToolButton::InstantPopup) b->showMenu();
                else b->click();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool Tmain::entryVisible(const QString& key) const {
    const QAction* a = actions_.value(key);
    // False for an unknown key as well as for a hidden entry.
    return a && a->isVisible();
}

Tmain::Outcome Tmain::runEntry(const QString& key, bool autoStart) {
    // Checked first, so nothing else is looked at while a child window is open.
    if (child_) return Outcome::Busy;   // one child window at a time
    // e is null only for an unknown key, and that case returns before e is dereferenced.
    const Entry* e = WindowDispatch::find(key);
    const Verdict v = WindowDispatch::check(key, Login());
    switch (v) {
    case Verdict::NoSuchEntry:
        return Outcome::Failed;
    case Verdict::NoRights:
        // With autoStart, refusals return silently, with no message box.
        if (!autoStart) Msg::info(this, kNoRights);
        return Outcome::NoRights;
    case Verdict::GuardFailed:
        return Outcome::GuardFailed;   // the status memo shows which connection or folder is missing
    case Verdict::NotReady:
        if (!autoStart) Msg::info(this, kNotReady + QStringLiteral("\n(") + e->caption + QStringLiteral(")"));
        return Outcome::NotReady;
    case Verdict::Go:
        break;
    }
    // Stays Failed if the command does not reach its own assignment of result.
    Outcome result = Outcome::Failed;
    guardedCommand(this, [&] {
        switch (e->action) {
        case Action::OpenWindow: {
            const Factory make = factory(key);
            // The factory is called with a null parent, so the child is a top-level window.
            result = openChild([&make] { return make(nullptr); });
            break;
        }
        case Action::InfoBox:
            result = openChild([] {
                auto* box = new Tstart;
                // vzNormalWindow makes openChild show the box at its own size instead of filling
                // the screen.
                box->setProperty("vzNormalWindow", true);
                box->setStatus(QStringLiteral("vezizeder v3.1.4"));
                return static_cast<QWidget*>(box);
            });
            break;
        case Action::StartProgram:
            result = startProgram(*e);
            break;
        case Action::SupportPage:
            result = openSupportPage();
            break;
        case Action::Quit:
            // close() goes through closeEvent and therefore through FormCloseQuery.
            close();
            result = Outcome::Done;
            break;
        case Action::Nothing:
        case Action::Separator:
            result = Outcome::Done;
            break;
        }
    });
    return result;
}

Tmain::Outcome Tmain::openChild(const std::function<QWidget*()>& make) {
    // Disabled before the window is made, so no second command can start while it is being
    // created. Re-enabled if make yields nothing.
    setEnabled(false);
    QWidget* w = nullptr;
    guardedCommand(this, [&] { w = make(); });
    if (!w) {
        setEnabled(true);
        return Outcome::Failed;
    }
    child_ = w;
    // Closing the child deletes it, and its destroyed signal runs childClosed, which clears child_
    // and re-enables the main window.
    w->setAttribute(Qt::WA_DeleteOnClose);
    // A widget made without window flags would otherwise be shown embedded; this turns it into a
    // separate window.
    if (!w->isWindow()) w->setWindowFlag(Qt::Window);
    connect(w, &QObject::destroyed, this, [this] { childClosed(); });
    if (w->property("vzNormalWindow").toBool()) w->show();
    else WindowRules::showFilling(w);
    return Outcome::Opened;
}

void Tmain::childClosed() {
    child_ = nullptr;
    setEnabled(true);
    // While shutting down, the login is not checked again and the window is not activated.
    if (closing_) return;
    activateWindow();
    FormActivate();   // the login is checked again whenever a child window returns
}

Tmain::Outcome Tmain::startProgram(const Entry& e) {
    // Home and program are joined as plain strings, so the entry's program must carry its own
    // leading separator unless home ends with one.
    const QString program = AppPaths::home() + e.program;
    QString why;
    if (Launcher::startProgram(program, {}, &why)) return Outcome::Started;
    Msg::info(this, QStringLiteral("프로그램을 찾을 수 없습니다! 설치 상태를 확인하십시오.\n") + program);
    return Outcome::Failed;
}

Tmain::Outcome Tmain::openSupportPage() {
    // The address is read fresh on every press and trimmed. An empty or non-web value gives the
    // settings message and no browser.
    const QUrl url(Ini().readString(QStringLiteral("public"), QStringLiteral("supporturl"), QString()).trimmed());
    if (!Launcher::isWebAddress(url)) {
        Msg::info(this, QStringLiteral("기술지원 페이지 주소가 설정되지 않았습니다! [public] supporturl을 확인하십시오."));
        return Outcome::Failed;
    }
    return Launcher::openWebPage(url) ? Outcome::Started : Outcome::Failed;
}

void Tmain::requestClose() {
    // closing_ stops repeated requests and makes FormActivate return at once from then on.
    if (closing_) return;
    closing_ = true;
    // Deferred to the event loop, so the close happens after the current activation handler or
    // message box has returned.
    QTimer::singleShot(0, this, &QWidget::close);
}

void Tmain::FormActivate() {
    LoginState& s = Login();
    // Nothing is checked while closing or while a child is open; childClosed runs the check again
    // once the child has gone.
    if (closing_ || child_) return;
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
    // A cancelled login closes the window silently, because its message, if any, was already
    // shown.
    if (s.userid == QLatin1String("mrCancel") || !s.loggedIn()) {
        requestClose();
        return;
    }
    if (s.stdstart) {
        // Once, as if "지적 통합 검색" had been pressed: with its guard and its rights.
        s.stdstart = false;
        runEntry(QStringLiteral("total_view2"), true);
        return;
    }
    todaymemo->setFocus();
}

// The buttons keep their design width while a bar has room for them; on a narrower screen (a
// 1600-pixel screen at 125 % gives 1280) they share the bar's width, with their captions wrapped
// anew, so no entry moves into the bar's overflow menu.
void Tmain::fitToolBars() {
    // Before the first layout the tab widget may have zero width, so the window width is used
    // instead.
    const int room = mainpage->width() > 0 ? mainpage->width() : width();
    for (int t = 0; t < mainpage->count(); ++t) {
        auto* bar = qobject_cast<QToolBar*>(mainpage->widget(t));
        if (!bar) continue;
        QList<QToolButton*> buttons;
        int separators = 0;
        for (QAction* a : bar->actions()) {
            // Entries hidden by FormShow take no room, and buttons on a bar share its width only
            // among the visible ones.
            if (!a->isVisible()) continue;
            if (a->isSeparator()) { ++separators; continue; }
            if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a))) buttons << b;
        }
        if (buttons.isEmpty()) continue;
        const int spacing = bar->layout() ? bar->layout()->spacing() : 0;
        const int margins = bar->contentsMargins().left() + bar->contentsMargins().right()
                          + (bar->layout() ? bar->layout()->contentsMargins().left() + bar->layout()->contentsMargins().right() : 0);
        const int separatorWidth = bar->style()->pixelMetric(QStyle::PM_ToolBarSeparatorExtent, nullptr, bar) + spacing;
        const int extension = bar->style()->pixelMetric(QStyle::PM_ToolBarExtensionExtent, nullptr, bar);
        // Subtracts margins, visible separators, the overflow extension and 4 pixels of slack.
        // Example: 1280 of room with about 1180 left for 12 buttons at spacing 0 gives a share of
        // 98, so 110-wide buttons shrink to 98.
        const int available = room - margins - separators * separatorWidth - extension - 4;
        const int share = available / int(buttons.size()) - spacing;
        for (QToolButton* b : buttons) {
            const int design = b->property("designWidth").toInt();
            // Never wider than the design width and never narrower than 64 pixels.
            const int w = std::max(64, std::min(design, share));
            // Unchanged buttons are skipped, so a resize does not re-wrap every caption.
            if (b->width() == w && b->property("fittedWidth").toInt() == w) continue;
            b->setProperty("fittedWidth", w);
            b->setFixedWidth(w);
            if (QAction* a = b->defaultAction())
                a->setIconText(wrapCaption(b->property("caption").toString(), b->font(), w - 8));
        }
    }
}

void Tmain::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    fitToolBars();
}

void Tmain::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Applied on every show, so entry visibility and button widths match the current login level.
    FormShow();
    fitToolBars();
    if (!firstShowDone_) {
        // Without a window manager the window may never become active; the activation check
        // must run all the same (running it twice is harmless).
        firstShowDone_ = true;
        // Runs after the show has been processed. If the window did not become active,
        // FormActivate is run here, since changeEvent will not call it.
        QTimer::singleShot(0, this, [this] {
            if (!isActiveWindow()) FormActivate();
        });
    }
}

void Tmain::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    // Every activation re-runs the login check, including after message boxes close.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void Tmain::FormCloseQuery() {
    // Runs only once, even if closeEvent is reached again.
    if (cleanedUp_) return;
    cleanedUp_ = true;
    Cleanup::removeLinkAndWorkFiles();
    module().disconnect();
    // The share stays mounted: the program mounted nothing, so it unmounts nothing.
}

void Tmain::closeEvent(QCloseEvent* e) {
    if (child_) {
        // Only with no child window open; bring that window forward instead.
        e->ignore();
        // Resets closing_, so a later requestClose works again and FormActivate resumes its
        // checks.
        closing_ = false;
        child_->raise();
        child_->activateWindow();
        return;
    }
    FormCloseQuery();
    e->accept();
}
