// The main window: the dispatch table with its guards and rights, the one-child-window pattern,
// the start-up auto-open, the sibling programs and the support page.
#include "test_support.h"

#include "platform/app_paths.h"
#include "gis/work_copy.h"
#include "platform/launcher.h"
#include "platform/message_box.h"
#include "platform/profile_file.h"
#include "platform/vz_error.h"
#include "shell/dispatch.h"
#include "shell/file_server.h"
#include "shell/grad_round_btn.h"
#include "shell/login_state.h"
#include "shell/mainu.h"
#include "shell/status_memo.h"
#include "shell/window_help.h"
#include "viewer/cad_link.h"
#include "viewer/page_output.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QShortcut>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTextBrowser>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using WindowDispatch::Verdict;
using Outcome = Tmain::Outcome;
// Registering Tmain::Outcome as a metatype is what lets it serve as a QTest data column and be
// read back with QFETCH in the guard table.
Q_DECLARE_METATYPE(Tmain::Outcome)

namespace {

// Every window key gets a stand-in window, so the guard decides alone.
QStringList windowKeys() {
    // Collects, in dispatch-table order, the key of each entry whose action is OpenWindow;
    // separators and entries with any other action are left out.
    QStringList keys;
    for (const auto& e : WindowDispatch::entries())
        if (e.action == WindowDispatch::Action::OpenWindow) keys << e.key;
    return keys;
}

// Each factory builds a bare QWidget under the given parent, named "standin_" plus its key, so a
// test can tell which entry opened by the child's objectName; the key is captured by value because
// the lambda outlives the loop variable.
void registerStandIns() {
    for (const QString& key : windowKeys())
        WindowDispatch::registerFactory(key, [key](QWidget* parent) {
            auto* w = new QWidget(parent);
            w->setObjectName(QStringLiteral("standin_") + key);
            return w;
        });
}

// Sets all eleven folder flags to one value; dbok, userid and userpower are left as they were.
void allFlags(LoginState& s, bool on) {
    s.cardok = s.card2ok = s.idnok = s.ckok = s.gdbok = s.ziok = s.mzok = s.pdok = s.wdok = s.bbok = s.kpok = on;
}

// The QPointer turns null only once the widget is destroyed, so flushing DeferredDelete events and
// then checking it proves the close led to deletion; a failing QVERIFY here returns from this
// helper only, not from the calling test.
void closeChild(Tmain& m) {
    QPointer<QWidget> c = m.child();
    QVERIFY(c);
    c->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!c);
}

} // namespace

class TestMain : public QObject {
    Q_OBJECT
    QString home;

private Q_SLOTS:
    // Takes effect for every Tmain built later in the run; the start-up tests call FormShow or
    // FormActivate themselves.
    void initTestCase() { Tmain::setDeferStartUp(true); }
    // A fresh home, a default LoginState and an empty factory table for each test function and
    // row, so flags, rights level and registered windows never carry over.
    void init() {
        home = vztest::makeHome();
        Login() = LoginState{};
        WindowDispatch::resetFactories();
    }
    // The launcher hooks installed below capture test locals by reference, so they are cleared
    // here before those locals are gone.
    void cleanup() {
        Launcher::setHook({});
        WindowDispatch::resetFactories();
    }

    // One row per tab, listing the expected captions in table order with separators skipped.
    void tabsHoldEveryEntryInOrder_data() {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("조회/출력") << "조회/출력"
                               << QStringList{"지적 통합 검색", "흑백토지대장 검색", "컬러토지대장 검색", "이동결의서 검색",
                                              "면적측정부 검색", "종중등록대장 검색", "기준점표석대장 검색", "측량결과도 검색",
                                              "지적(임야)도 검색", "세부측량원도 검색", "지적폐도 검색", "GDB파일 검색"};
        QTest::newRow("응용프로그램") << "응용프로그램" << QStringList{"DUV Ozide®", "Limbrix GEO®", "GDB파일뷰어®"};
        QTest::newRow("문서 등록") << "문서 등록"
                               << QStringList{"컬러토지대장 등록", "이동결의서 등록", "면적측정부 등록", "종중등록대장 등록",
                                              "기준점표석대장 등록", "측량결과도 등록", "지적(임야)도 등록", "세부측량원도 등록",
                                              "지적폐도 등록", "GDB파일 등록"};
        QTest::newRow("문서 수정") << "문서 수정"
                               << QStringList{"컬러토지대장 수정", "이동결의서 수정", "면적측정부 수정", "종중등록대장 수정",
                                              "기준점표석대장 수정", "측량결과도 수정", "지적(임야)도 수정", "세부측량원도 수정",
                                              "지적폐도 수정", "GDB파일 수정"};
        QTest::newRow("분석/관리") << "분석/관리"
                               << QStringList{"전산화 현황 집계", "종목/구분 관리", "소관청 코드 관리", "지목 리스트 관리",
                                              "측량결과도 종목 관리", "토지대장 구분 관리", "사용자 관리"};
        QTest::newRow("시스템") << "시스템" << QStringList{"환경설정", "기술지원", "시스템 정보", "시스템 종료"};
    }
    void tabsHoldEveryEntryInOrder() {
        QFETCH(QString, tab);
        QFETCH(QStringList, captions);
        QStringList found;
        for (const auto& e : WindowDispatch::entries())
            if (e.tab == tab && e.action != WindowDispatch::Action::Separator) found << e.caption;
        QCOMPARE(found, captions);
        Tmain m;
        // Besides the table order, the tab widget must place each tab at the same index it has in
        // WindowDispatch::tabs().
        QCOMPARE(m.mainpage->tabText(WindowDispatch::tabs().indexOf(tab)), tab);
    }

    // entry x (dbok, folder flags, userpower) -> opens or not.
    void guardTable_data() {
        // Rights levels are 0, 1 and 2 as named in the row titles, with -1 meaning no user is
        // logged in.
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("db");
        QTest::addColumn<QStringList>("flags");   // folder flags that are set ("all" for every one)
        QTest::addColumn<int>("power");
        QTest::addColumn<Outcome>("outcome");
        // The "all" marker sets every folder flag through allFlags; any other list sets only the
        // named sections and clears the rest.
        const QStringList all = {"all"};
        // total_view2 needs the database plus both the card and ck folders, so the next two rows
        // each drop one of them and get GuardFailed.
        QTest::newRow("integrated search: db, card, ck") << "total_view2" << true << QStringList{"card", "ck"} << 0 << Outcome::Opened;
        QTest::newRow("integrated search: no card folder") << "total_view2" << true << QStringList{"ck", "card2"} << 0 << Outcome::GuardFailed;
        QTest::newRow("integrated search: no ck folder") << "total_view2" << true << QStringList{"card"} << 1 << Outcome::GuardFailed;
        // With every guard satisfied, level 2 still gets NoRights; ck_insert and card_select2
        // below behave the same way, while bb_insert and kp_select stay open at level 2.
        QTest::newRow("integrated search: level 2") << "total_view2" << true << all << 2 << Outcome::NoRights;
        // card_view is allowed at level 2, so the failure here comes from its guard, which card2ok
        // does not satisfy.
        QTest::newRow("b/w cards need cardok") << "card_view" << true << QStringList{"card2"} << 2 << Outcome::GuardFailed;
        QTest::newRow("colour cards with card2ok") << "card_view2" << true << QStringList{"card2"} << 2 << Outcome::Opened;
        QTest::newRow("gdb search without gdbok") << "gdb_view" << true << QStringList{"ck"} << 0 << Outcome::GuardFailed;
        QTest::newRow("ck search with ckok only") << "ck_view" << true << QStringList{"ck"} << 2 << Outcome::Opened;
        QTest::newRow("ck register: no database") << "ck_insert" << false << all << 0 << Outcome::GuardFailed;
        QTest::newRow("ck register: level 2") << "ck_insert" << true << all << 2 << Outcome::NoRights;
        QTest::newRow("clan register: level 2 allowed") << "bb_insert" << true << QStringList{"bb"} << 2 << Outcome::Opened;
        QTest::newRow("marker edit: level 2 allowed") << "kp_select" << true << QStringList{"kp"} << 2 << Outcome::Opened;
        QTest::newRow("colour card edit: level 2") << "card_select2" << true << all << 2 << Outcome::NoRights;
        // pd_select is guarded by pdok; setting the wd section, whose flag is wdok, does not
        // satisfy it.
        QTest::newRow("closed maps edit: wdok is not pdok") << "pd_select" << true << QStringList{"wd"} << 0 << Outcome::GuardFailed;
        // fcheck opens at level 0 with no folder flags at all; its guard only needs the database
        // (see the row with db false).
        QTest::newRow("statistics: level 0") << "fcheck" << true << QStringList{} << 0 << Outcome::Opened;
        QTest::newRow("statistics: level 1") << "fcheck" << true << all << 1 << Outcome::NoRights;
        QTest::newRow("statistics: no database") << "fcheck" << false << all << 0 << Outcome::GuardFailed;
        QTest::newRow("categories: level 1") << "gubun" << true << all << 1 << Outcome::NoRights;
        QTest::newRow("categories: level 0") << "gubun" << true << QStringList{} << 0 << Outcome::Opened;
        QTest::newRow("users: level 2, db") << "member" << true << QStringList{} << 2 << Outcome::Opened;
        QTest::newRow("users: no database") << "member" << false << all << 0 << Outcome::GuardFailed;
        // config and info, and cadview at level 1, open even without a database connection.
        QTest::newRow("settings: no database, level 2") << "config" << false << QStringList{} << 2 << Outcome::Opened;
        QTest::newRow("CAD viewer: no database") << "cadview" << false << QStringList{} << 1 << Outcome::Opened;
        QTest::newRow("CAD viewer: level 2") << "cadview" << true << all << 2 << Outcome::NoRights;
        QTest::newRow("information box: no database") << "info" << false << QStringList{} << 2 << Outcome::Opened;
        QTest::newRow("no user logged in") << "card_view" << true << all << -1 << Outcome::NoRights;
        // An entry with no command returns Done and leaves no child window, so the main window
        // stays enabled.
        QTest::newRow("menu item without a command") << "office_code" << true << all << 0 << Outcome::Done;
    }
    void guardTable() {
        QFETCH(QString, key);
        QFETCH(bool, db);
        QFETCH(QStringList, flags);
        QFETCH(int, power);
        QFETCH(Outcome, outcome);
        // Every window key gets a factory before Tmain exists, so the outcome depends only on the
        // guard and the rights.
        registerStandIns();
        LoginState& s = Login();
        s.dbok = db;
        s.userid = "tester";
        s.userpower = power;
        allFlags(s, flags == QStringList{"all"});
        for (const auto& k : FileServer::folderKinds())
            if (flags.contains(k.section)) s.*(k.flag) = true;
        Tmain m;
        MessageRecorder rec;
        QCOMPARE(m.runEntry(key), outcome);
        // Only Opened leaves a child; while the child is up the main window stays disabled, and
        // every other outcome leaves it enabled.
        QCOMPARE(m.child() != nullptr, outcome == Outcome::Opened);
        QCOMPARE(m.isEnabled(), outcome != Outcome::Opened);
        // NoRights shows exactly one message, while GuardFailed and Opened show none.
        if (outcome == Outcome::NoRights) QCOMPARE(rec.texts, QStringList{"사용 권한이 없습니다! 관리자에게 문의하십시오."});
        if (outcome == Outcome::GuardFailed || outcome == Outcome::Opened) QVERIFY(rec.texts.isEmpty());
        // Closing the child must enable the main window again.
        if (m.child()) {
            closeChild(m);
            QVERIFY(m.isEnabled());
        }
    }

    // init reset the factory table and registerStandIns is not called here, so zi_view has no
    // window to build: it returns NotReady and shows one message that names the entry's caption.
    void entryWithoutItsWindowSaysSoAndOpensNothing() {
        vztest::setUser(0);
        allFlags(Login(), true);
        Tmain m;
        MessageRecorder rec;
        QCOMPARE(m.runEntry("zi_view"), Outcome::NotReady);
        QVERIFY(!m.child());
        QVERIFY(m.isEnabled());
        QCOMPARE(rec.texts.size(), 1);
        QVERIFY(rec.last().startsWith("준비 중인 기능입니다."));
        QVERIFY(rec.last().contains("지적(임야)도 검색"));
    }

    // The hidden column lists top-level keys, separators among them; at level 2 twenty-six keys
    // are hidden, at level 1 only fcheck and gubun_menu.
    void rightsLevelHidesEntries_data() {
        QTest::addColumn<int>("power");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("hidden");
        const QStringList level2 = {"total_view2", "sep_search", "gdb_view", "fcheck", "gubun_menu", "card_insert2",
                                    "idn_insert", "ck_insert", "mz_insert", "zi_insert", "gdb_insert", "card_select2",
                                    "idn_select", "ck_select", "mz_select", "zi_select", "gdb_select", "cadview",
                                    "limbrix_geo", "gdb_viewer", "sep_programs1", "sep_programs2", "sep_register",
                                    "sep_edit", "sep_admin1", "sep_admin2"};
        // Level 0 and the unassigned level 5 both hide nothing.
        QTest::newRow("system") << 0 << "시스템 담당자" << QStringList{};
        QTest::newRow("manager") << 1 << "일반 관리자" << QStringList{"fcheck", "gubun_menu"};
        QTest::newRow("user") << 2 << "일반 사용자" << level2;
        QTest::newRow("no level yet") << 5 << "권한 부여 대기" << QStringList{};
    }
    void rightsLevelHidesEntries() {
        QFETCH(int, power);
        QFETCH(QString, caption);
        QFETCH(QStringList, hidden);
        vztest::setUser(power);
        Tmain m;
        m.FormShow();
        QCOMPARE(m.userbtn->text(), caption);
        QStringList found;
        for (const auto& e : WindowDispatch::entries())
            if (e.menu.isEmpty() && !m.entryVisible(e.key)) found << e.key;
        found.sort();
        hidden.sort();
        QCOMPARE(found, hidden);
        // The button's image index follows the level only for 1 and 2; level 0 and level 5 both
        // use image 0.
        QCOMPARE(m.userbtn->imageIndex(), power == 1 || power == 2 ? power : 0);
    }

    // The start-up auto-open runs the entry's command with its guard and its rights.
    void autoOpenAtStartUp_data() {
        // Level 2 never opens the integrated search because total_view2 yields NoRights at that
        // level, as in the guard table.
        QTest::addColumn<int>("power");
        QTest::addColumn<bool>("flags");
        QTest::addColumn<bool>("opens");
        QTest::newRow("level 0 with folders") << 0 << true << true;
        QTest::newRow("level 1 with folders") << 1 << true << true;
        QTest::newRow("level 2 never gets the search") << 2 << true << false;
        QTest::newRow("folders missing") << 0 << false << false;
    }
    void autoOpenAtStartUp() {
        QFETCH(int, power);
        QFETCH(bool, flags);
        QFETCH(bool, opens);
        registerStandIns();
        vztest::setUser(power);
        allFlags(Login(), flags);
        // stdstart is raised before activation; FormActivate must clear it on every row, whether
        // or not the window opened.
        Login().stdstart = true;
        Tmain m;
        MessageRecorder rec;
        m.FormActivate();
        QVERIFY(!Login().stdstart);
        // Unlike a run from the menu, the start-up open shows no message even when rights or
        // folders are lacking.
        QVERIFY(rec.texts.isEmpty());
        QCOMPARE(m.child() ? m.child()->objectName() : QString(), opens ? QString("standin_total_view2") : QString());
        if (opens) {
            closeChild(m);   // the return re-runs the activation check: it must not open it again
            QVERIFY(!m.child());
            QVERIFY(m.isEnabled());
        }
    }

    // show() is needed so that the visibility checks below mean something.
    void oneChildWindowAtATime() {
        registerStandIns();
        vztest::setUser(0);
        allFlags(Login(), true);
        Tmain m;
        m.show();
        MessageRecorder rec;
        QCOMPARE(m.runEntry("ck_view"), Outcome::Opened);
        QPointer<QWidget> first = m.child();
        // The factory builds the child with the main window as its parent, yet it must come out as
        // a separate visible window.
        QVERIFY(first->isWindow());
        QVERIFY(first->isVisible());
        QVERIFY(!m.isEnabled());
        // A second entry while one child is open returns Busy and leaves the first child in place.
        QCOMPARE(m.runEntry("card_view"), Outcome::Busy);
        QCOMPARE(m.child(), first.data());

        // No way out while the child is open: neither the close box nor "시스템 종료".
        QVERIFY(!m.close());
        // The refused close leaves both the main window and the child alive.
        QVERIFY(m.isVisible());
        QVERIFY(first);

        // The child's return re-checks the login: a lost connection ends the program.
        Login().dbok = false;
        // Closing the child re-checks the login; with dbok false it shows exactly one connection
        // message and puts the main window into its closing state.
        closeChild(m);
        QVERIFY(m.isEnabled());
        QCOMPARE(rec.texts, QStringList{"데이터 베이스와 연결되지 않았습니다. 네트워크 연결 상태를 확인하십시오!"});
        QVERIFY(m.closing());
    }

    // With no child open, the quit entry returns Done and hides the main window.
    void quitClosesWhenNoChildIsOpen() {
        vztest::setUser(2);
        Tmain m;
        m.show();
        QCOMPARE(m.runEntry("quit"), Outcome::Done);
        QVERIFY(!m.isVisible());
    }

    void failingFactoryLeavesTheMainWindowUsable() {
        vztest::setUser(0);
        allFlags(Login(), true);
        // The factory throws VzError; runEntry must catch it, show its text as the only message
        // and leave the main window enabled rather than stuck disabled.
        WindowDispatch::registerFactory("ck_view", [](QWidget*) -> QWidget* { throw VzError("broken window"); });
        Tmain m;
        MessageRecorder rec;
        QCOMPARE(m.runEntry("ck_view"), Outcome::Failed);
        QVERIFY(m.isEnabled());
        QCOMPARE(rec.texts, QStringList{"broken window"});
    }

    void siblingPrograms_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("program");
        // Program paths are relative to the test home.
        QTest::newRow("Limbrix GEO") << "limbrix_geo" << "Lib/LimbrixGEO";
        QTest::newRow("GDB viewer") << "gdb_viewer" << "Lib/TerravueViewer/TerravueViewer";
    }
    void siblingPrograms() {
        QFETCH(QString, key);
        QFETCH(QString, program);
        vztest::setUser(1);
        QList<Launcher::Request> started;
        // The hook records each request and returns true, so no real process is started.
        Launcher::setHook([&](const Launcher::Request& r) { started << r; return true; });
        Tmain m;
        MessageRecorder rec;
        // Not installed: the user is told which program is missing.
        QCOMPARE(m.runEntry(key), Outcome::Failed);
        // With the file absent, runEntry returns Failed without any launch request and shows one
        // message containing the full expected path.
        QVERIFY(started.isEmpty());
        QCOMPARE(rec.texts.size(), 1);
        QVERIFY(rec.last().contains(home + program));
        // Installed: started by its path with no arguments, nothing through a shell.
        const QString path = home + program;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        // Owner-only read, write and execute permission is set before the second call.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(m.runEntry(key), Outcome::Started);
        QCOMPARE(started.size(), 1);
        // A sibling program is launched as a Program-kind request, never as a page, and leaves the
        // main window enabled because no child window is involved.
        QCOMPARE(int(started[0].kind), int(Launcher::Kind::Program));
        QCOMPARE(started[0].target, path);
        QVERIFY(started[0].args.isEmpty());
        QVERIFY(m.isEnabled());
    }

    void supportPageOnlyForWebAddresses_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        // Only the http and https rows open a page; the empty, file and javascript values are
        // refused, each with one message.
        QTest::newRow("https") << "https://support.vezizeder.kr/help" << true;
        QTest::newRow("http") << "http://10.0.0.5/support" << true;
        QTest::newRow("not configured") << "" << false;
        QTest::newRow("local file refused") << "file:///etc/passwd" << false;
        QTest::newRow("script refused") << "javascript:alert(1)" << false;
    }
    void supportPageOnlyForWebAddresses() {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        vztest::setUser(2);
        // The address is written to the public section's supporturl key before the window is
        // built.
        ProfileFile(AppPaths::iniPath()).writeString("public", "supporturl", url);
        QStringList pages;
        Launcher::setHook([&](const Launcher::Request& r) { pages << r.target; return true; });
        Tmain m;
        MessageRecorder rec;
        // Clicking the support button either yields one launch request and no message, or no
        // request and one message.
        m.suiImageButton1->click();
        QCOMPARE(pages.size(), opens ? 1 : 0);
        QCOMPARE(rec.texts.size(), opens ? 0 : 1);
    }

    // The clerk without a mouse: Tab walks the tool buttons of a bar in order, Enter starts the
    // one with the focus, and each button tells its whole caption.
    void toolButtonsWorkFromTheKeyboard() {
        vztest::setUser(0);
        Login().dbok = true;
        allFlags(Login(), true);
        registerStandIns();
        Tmain m;
        m.FormShow();
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        // Tab focus only reaches visible widgets, so the first tab, which holds these three
        // buttons, is made current.
        m.mainpage->setCurrentIndex(0);
        auto* first = m.findChild<QToolButton*>("btn_total_view2");
        auto* second = m.findChild<QToolButton*>("btn_card_view");
        auto* third = m.findChild<QToolButton*>("btn_card_view2");
        QVERIFY(first && second && third);
        first->setFocus();
        QTRY_VERIFY(first->hasFocus());
        QTest::keyClick(first, Qt::Key_Tab);
        QTRY_VERIFY(second->hasFocus());
        QTest::keyClick(second, Qt::Key_Tab);
        QTRY_VERIFY(third->hasFocus());
        // Return on the focused third button opens card_view2; all flags and level 0 let its guard
        // and rights pass.
        QTest::keyClick(third, Qt::Key_Return);
        QVERIFY(m.child());
        QCOMPARE(m.child()->objectName(), QString("standin_card_view2"));
        closeChild(m);
        // Button object names are "btn_" plus the entry key, so mid(4) recovers the key for the
        // caption lookup.
        for (QToolButton* b : m.findChildren<QToolButton*>())
            if (b->objectName().startsWith("btn_") && b->defaultAction())
                QCOMPARE(b->toolTip(), WindowDispatch::find(b->objectName().mid(4))->caption);
    }

    // A tab with nothing left for the user's level is not shown ("응용프로그램" at level 2).
    void tabWithoutEntriesForTheLevelIsHidden_data() {
        QTest::addColumn<int>("power");
        QTest::addColumn<QStringList>("shownTabs");
        QTest::newRow("system") << 0 << WindowDispatch::tabs();
        QTest::newRow("manager") << 1 << WindowDispatch::tabs();
        QTest::newRow("user") << 2 << QStringList{"조회/출력", "문서 등록", "문서 수정", "분석/관리", "시스템"};
    }
    void tabWithoutEntriesForTheLevelIsHidden() {
        QFETCH(int, power);
        QFETCH(QStringList, shownTabs);
        vztest::setUser(power);
        Tmain m;
        m.FormShow();
        QStringList shown;
        // Tabs are collected in widget order, so the comparison also checks their order.
        for (int t = 0; t < m.mainpage->count(); ++t)
            if (m.mainpage->isTabVisible(t)) shown << m.mainpage->tabText(t);
        QCOMPARE(shown, shownTabs);
    }

    // F12 shows the help page inside the program; only a home without help says it is missing.
    void f12ShowsHelpInsideTheProgram_data() {
        QTest::addColumn<bool>("withPage");
        QTest::newRow("help page present") << true;
        QTest::newRow("no help at all") << false;
    }
    void f12ShowsHelpInsideTheProgram() {
        QFETCH(bool, withPage);
        // The help page is index.html in the help directory; in the other row nothing is written,
        // so the home has no help page at all.
        if (withPage) {
            QDir().mkpath(AppPaths::helpDir());
            QFile f(AppPaths::helpDir() + "index.html");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<html><body><h1>도움말 첫 쪽</h1></body></html>");
        }
        vztest::setUser(0);
        Login().dbok = true;
        MessageRecorder rec;
        Tmain m;
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        // The key goes to the main window itself, so the F12 binding must belong to it and not to
        // some child.
        QTest::keyClick(&m, Qt::Key_F12);
        if (withPage) {
            QVERIFY(rec.texts.isEmpty());
            QTextBrowser* page = WindowHelp::shownPage();
            QVERIFY(page);
            QVERIFY(page->window()->isVisible());
            QVERIFY(page->toPlainText().contains(QStringLiteral("도움말 첫 쪽")));
            // The page's window is closed so it does not stay open after this row.
            page->window()->close();
        } else {
            QCOMPARE(rec.texts, QStringList{QStringLiteral("도움말 파일을 찾을 수 없습니다.")});
            QVERIFY(!WindowHelp::shownPage());
        }
    }

    // The F12 binding must be a QShortcut among the main window's children.
    void f12IsBoundInTheMainWindow() {
        Tmain m;
        bool found = false;
        for (QShortcut* sc : m.findChildren<QShortcut*>())
            if (sc->key() == QKeySequence(Qt::Key_F12)) found = true;
        QVERIFY(found);
    }

    // The window as the user sees it: captions fit their buttons and nothing overlaps.
    // Closing the main window deletes the work files the program wrote (the picture of captures
    // and Word hand-overs, the GDB file and drawing handed to the GIS viewer) and every link file,
    // and those a program killed left (its pair no program holds); the pictures the program ships
    // with and files of others stay, those of another program started from the same home (which
    // holds its pair) among them.
    void shutDownRemovesTheWorkAndLinkFiles() {
        // Creates the parent directories and writes one byte; a failing QVERIFY inside the lambda
        // returns from the lambda only.
        auto write = [](const QString& path) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        };
        const QString gdb = home + "scan.gdb";
        write(gdb);
        // The GDB work file is made through WorkCopy::copy, and the copy must succeed, so that
        // file exists before the window closes.
        QVERIFY(WorkCopy::copy(gdb, GdbAttachment::workFile(), std::atomic_bool(false)));
        // Each of these must be gone after the close: the work files, a leftover .part copy, the
        // link files, and the GDBTEMP-3 set, whose lock nobody holds.
        const QStringList made = {PageOutput::workFile(), GdbAttachment::workFile(), AppPaths::gisPictureWorkFile(),
                                  GdbAttachment::workFile() + ".part-a1B2c3",   // a copy given up while its source hung
                                  AppPaths::linkDir() + "cadlinkscrip.scr", AppPaths::linkDir() + "LumoLink01.txt",
                                  AppPaths::linkDir() + "LumoLink01.jgw",
                                  // (of a program killed: its pair is no program's)
                                  AppPaths::libDir() + "GDBTEMP-3.gdb", AppPaths::libDir() + "GDBTEMP-3.jpg",
                                  AppPaths::libDir() + "GDBTEMP-3.gdb.part-q1W2e3"};
        // (a program started from the same home beside this one has work files of its own name,
        // and a copy of its own under way)
        const QStringList kept = {AppPaths::libDir() + "msg01.jpg", AppPaths::libDir() + "63_56.jpg", AppPaths::libDir() + "LumoLink01.mvba",
                                  AppPaths::toolsDir() + "NameMarker06.bmp", gdb, AppPaths::noticePath(),
                                  AppPaths::libDir() + "GDBTEMP-2.gdb", AppPaths::libDir() + "GDBTEMP-2.jpg",
                                  AppPaths::libDir() + "GDBTEMP-2.gdb.part-x9Y8z7"};
        // The source and the GDB work file already exist from above, so only the remaining files
        // are created.
        for (const QString& f : made + kept)
            if (!QFile::exists(f)) write(f);
        // The program beside this one holds its pair by its lock file (a lock of its own open file).
        const int beside = ::open(QFile::encodeName(AppPaths::libDir() + "GDBTEMP-2.lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(beside >= 0);
        // The scope guard closes the descriptor, and with it releases the lock, even when a check
        // returns early.
        const auto letGo = qScopeGuard([beside] { ::close(beside); });
        QCOMPARE(::flock(beside, LOCK_EX | LOCK_NB), 0);
        {
            Tmain m;
            m.show();
            QVERIFY(m.close());
        }
        for (const QString& f : made) QVERIFY2(!QFile::exists(f), qPrintable(f));
        for (const QString& f : kept) QVERIFY2(QFile::exists(f), qPrintable(f));
    }

    // A fixed 1600 by 900 size keeps the layout the same from run to run.
    void toolBarsLayOutWithoutOverlap() {
        vztest::setUser(0);
        Login().cardok = Login().ckok = true;
        Tmain m;
        m.resize(1600, 900);
        m.FormShow();
        QStringList lines;
        // The memo is filled with real connection lines so its height matches what a user sees.
        StatusMemo::addConnectionLines(Login(), "관리자", lines);
        m.todaymemo->setPlainText(lines.join('\n'));
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        for (int t = 0; t < m.mainpage->count(); ++t) {
            m.mainpage->setCurrentIndex(t);
            // Processing events after switching tabs lets the page lay itself out before geometry
            // is read.
            QCoreApplication::processEvents();
            auto* bar = qobject_cast<QToolBar*>(m.mainpage->widget(t));
            QVERIFY(bar);
            QList<QToolButton*> buttons;
            for (QAction* a : bar->actions())
                if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a)); b && b->isVisible()) buttons << b;
            QVERIFY(!buttons.isEmpty());
            for (QToolButton* b : buttons) {
                const QFontMetrics fm(b->font());
                for (const QString& line : b->defaultAction()->iconText().split('\n'))
                    QVERIFY2(fm.horizontalAdvance(line) <= b->width() - 4, qPrintable(line));
                for (QToolButton* o : buttons)
                    if (o != b) QVERIFY2(!b->geometry().intersects(o->geometry()), qPrintable(b->text()));
            }
            vztest::saveShot(&m, QStringLiteral("main_tab%1").arg(t));
        }
        // The memo must begin at or below the bottom edge of the tab widget.
        QVERIFY(m.todaymemo->geometry().top() >= m.mainpage->geometry().bottom());
    }
};

// The Q_OBJECT class is declared in this .cpp, so the moc output is included right after
// QTEST_MAIN.
QTEST_MAIN(TestMain)
#include "tst_main.moc"
