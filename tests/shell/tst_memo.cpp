// The status memo and ConnectFileServer: folder flags, the share check, the statistics block and
// the notice file.
#include "test_support.h"

#include "platform/app_paths.h"
#include "platform/db.h"
#include "platform/message_box.h"
#include "platform/profile_file.h"
#include "platform/share_mount.h"
#include "platform/text_codec.h"
#include "platform/vz_error.h"
#include "shell/file_server.h"
#include "shell/login_state.h"
#include "shell/mainu.h"
#include "shell/status_memo.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QtTest>

namespace {

// Drives the status memo builder and the file-server connect step against each database backend,
// with the share probe routed through a hook so each case sets the mount state. A case writes
// settings into a fresh home's ini file and fills the global login state. It then calls
// FileServer::connect and StatusMemo, or the main window that runs both, and compares the produced
// lines. init resets the login state and the probe counter before every case, and cleanup removes
// the hook, so flags do not leak between cases. A second class checks the real probe against the
// file system, and main runs both classes in one application.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The document tables the statistics count, made here with only the columns the counts read,
// so the test shows the statements' effect whatever else those tables hold.
void makeCountedTables() {
    // PostgreSQL needs CASCADE to drop a table that other objects depend on; the other backend
    // gets the plain form.
    const bool pg = vztest::currentBackend() == QLatin1String("postgres");
    const QString drop = pg ? QStringLiteral("DROP TABLE IF EXISTS %1 CASCADE") : QStringLiteral("DROP TABLE IF EXISTS %1");
    const QStringList withSides = {"c_cardfile", "c_cardfile2"};
    const QStringList plain = {"c_mzfile", "c_ckfile", "c_ckextfile", "c_zifile", "c_wdfile", "c_pdfile", "c_gdbfile", "c_gdbextfile"};
    const QStringList books = {"c_idnbook", "c_idnfile", "c_bbbook", "c_kpbook"};
    const QStringList pages = {"c_bbfile", "c_kpfile"};
    // Dropping first makes repeated calls within one backend session start from empty tables.
    for (const QString& t : withSides + plain + books + pages) vztest::execSql(drop.arg(t));
    for (const QString& t : withSides) vztest::execSql(QStringLiteral("CREATE TABLE %1 (xbun INTEGER, gubun INTEGER, frck INTEGER)").arg(t));
    for (const QString& t : plain) vztest::execSql(QStringLiteral("CREATE TABLE %1 (xbun INTEGER)").arg(t));
    for (const QString& t : books) vztest::execSql(QStringLiteral("CREATE TABLE %1 (xcode INTEGER)").arg(t));
    for (const QString& t : pages) vztest::execSql(QStringLiteral("CREATE TABLE %1 (xcode INTEGER, bkind INTEGER)").arg(t));
}

void insertRows(const QString& table, const QString& columns, const QList<QList<int>>& rows) {
    for (const auto& r : rows) {
        QStringList v;
        for (int x : r) v << QString::number(x);
        vztest::execSql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns, v.join(',')));
    }
}

void insertMany(const QString& table, int n) {
    // The recursive CTE yields 1..n, so n rows go in with a single statement; the memo case uses
    // it for 1,234 rows to show digit grouping.
    vztest::execSql(QStringLiteral("INSERT INTO %1 (xbun) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                   "WHERE i < %2) SELECT i FROM n").arg(table).arg(n));
}

void addMember(const QString& id, const QString& name) {
    // Only the name and the id vary; the other required columns get fixed values and power 0.
    SqlQuery q;
    q.add("INSERT INTO c_member (xname, xid, xpass, xpart, xtel, xpower) VALUES (:aa, :bb, 'x', '', '', 0)")
        .bind(":aa", name).bind(":bb", id).exec();
}

} // namespace

// Per-backend fixture: every slot runs once for each backend listed by initTestCase_data.
class TestMemo : public QObject {
    Q_OBJECT
    QString home;
    // Counts calls to the share probe, so a case can tell whether connect looked at the share at
    // all.
    int probes = 0;
    // The answer the probe hook returns; cases change it between connect calls.
    ShareMount::State shareState = ShareMount::State::Mounted;

    // Creates the folder under the test home and returns it with a trailing slash, the form the
    // savedir keys are written in.
    QString folder(const QString& name) {
        QDir().mkpath(home + name);
        return home + name + "/";
    }

private Q_SLOTS:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        home = vztest::makeHome();
        // Login() is shared global state; replacing it with a default LoginState drops the flags
        // left by the previous case.
        Login() = LoginState{};
        probes = 0;
        shareState = ShareMount::State::Mounted;
        // Every probe call goes to this lambda, which counts it and returns shareState whatever
        // the path.
        ShareMount::setProbe([this](const QString&) { ++probes; return shareState; });
    }
    void cleanup() {
        // An empty function removes the hook before the backend closes.
        ShareMount::setProbe({});
        vztest::closeBackend();
    }

    void countsUseKoreanGroupingWhateverTheLocale() {
        // The German default locale groups with dots; formatCount must still use commas, so 1234
        // gives 1,234.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(StatusMemo::formatCount(1234), QString("1,234"));
        QCOMPARE(StatusMemo::formatCount(0), QString("0"));
        QCOMPARE(StatusMemo::formatCount(1234567), QString("1,234,567"));
        // Restores the C locale so the German setting does not reach later cases.
        QLocale::setDefault(QLocale::c());
    }

    // Folder keys missing or empty mean "not configured": never a made-up default that exists.
    void folderFlagsFollowConfiguredFoldersOnly() {
        ProfileFile ini(AppPaths::iniPath());
        ini.writeString("ck", "savedir", folder("ck"));
        ini.writeString("card", "savedir", folder("card"));
        ini.writeString("gdb", "savedir", home + "missing/");
        ini.writeString("idn", "savedir", "");
        // The missing folder, the empty key and the drive path all fail the check, so gdb, idn and
        // zi stay off.
        ini.writeString("zi", "savedir", "C:\\");
        LoginState& s = Login();
        s.kpok = true;   // stale flag of an earlier run
        // connect recomputes the folder flags from the ini, so the stale kpok is cleared because
        // kp has no savedir.
        FileServer::connect(s);
        QVERIFY(s.ckok);
        QVERIFY(s.cardok);
        QVERIFY(!s.gdbok);
        QVERIFY(!s.idnok);
        QVERIFY(!s.ziok);
        QVERIFY(!s.kpok);
        QVERIFY(!s.card2ok);
        // No local_code or scale keys were written, so these are the values connect fills in by
        // itself.
        QCOMPARE(s.localcode, QString("99930"));
        QCOMPARE(s.cardscale, 4);
        QCOMPARE(s.idnscale, 4);
        QCOMPARE(s.ckscale, 4);
    }

    void connectedShareIsLeftAloneByTheNextRun() {
        ProfileFile(AppPaths::iniPath()).writeString("public", "net_drive", folder("share"));
        LoginState& s = Login();
        FileServer::connect(s);
        QVERIFY(s.netok);
        // On the first run netok is false, so the probe is asked once and its Mounted answer sets
        // netok.
        QCOMPARE(probes, 1);
        shareState = ShareMount::State::NotMounted;   // would drop netok if it were looked at
        // With netok already true, connect skips the probe, so the changed answer has no effect.
        FileServer::connect(s);
        QVERIFY(s.netok);
        QCOMPARE(probes, 1);
        s.netok = false;   // what the settings window's mount-point change does
        // Once netok is cleared, connect probes again and the NotMounted answer keeps it false.
        FileServer::connect(s);
        QCOMPARE(probes, 2);
        QVERIFY(!s.netok);
    }

    void flagsAreSetWhenTheShareIsMissing() {
        ProfileFile(AppPaths::iniPath()).writeString("ck", "savedir", folder("ck"));
        // An unconfigured share makes netok false but does not stop connect from setting the
        // folder flags.
        shareState = ShareMount::State::NotConfigured;
        FileServer::connect(Login());
        QVERIFY(!Login().netok);
        QVERIFY(Login().ckok);
    }

    // A workstation that keeps its store in its own folders (the demo home) says so in the memo
    // instead of reporting a failed server; a mounted share is reported as usual.
    void localStoreIsExplainedNotReportedAsFailed_data() {
        // localStore is the ini text, share the probe state as an int, and line the expected
        // server line.
        QTest::addColumn<QString>("localStore");
        QTest::addColumn<int>("share");
        QTest::addColumn<QString>("line");
        const QString fail = " 지적문서전산파일 서버 연결 : 실패 - 환경설정 및 네트워크 연결 상태를 확인하십시오.";
        QTest::newRow("local store") << "1" << int(ShareMount::State::NotMounted)
                                     << " 지적문서전산파일 서버 연결 : 사용 안 함 - 문서를 이 컴퓨터의 저장 폴더에 둡니다.";
        QTest::newRow("server expected") << "0" << int(ShareMount::State::NotMounted) << fail;
        QTest::newRow("local store but mounted") << "1" << int(ShareMount::State::Mounted) << " 지적문서전산파일 서버 연결 : 정상";
    }
    void localStoreIsExplainedNotReportedAsFailed() {
        QFETCH(QString, localStore);
        QFETCH(int, share);
        QFETCH(QString, line);
        ProfileFile(AppPaths::iniPath()).writeString("public", "local_store", localStore);
        // The int from the data row converts back to the probe state.
        shareState = ShareMount::State(share);
        Login().dbok = true;
        FileServer::connect(Login());
        QStringList lines;
        StatusMemo::addConnectionLines(Login(), "관리자", lines);
        // The connection lines start with a blank, the user line, a blank and the database line,
        // so index 4 is the server line.
        QCOMPARE(lines.value(4), line);
    }

    void brokenZoomKeyChangesNothing() {
        ProfileFile ini(AppPaths::iniPath());
        ini.writeString("ck", "savedir", folder("ck"));
        // A non-numeric scale value makes connect throw VzError.
        ini.writeString("viewer", "cardscale", "x");
        ini.writeString("public", "local_code", "41110");
        LoginState& s = Login();
        s.localcode = "old";
        // The throw comes before any state is written: there is no probe call, ckok stays false
        // although ck's folder exists, and localcode keeps its old value.
        QVERIFY_THROWS_EXCEPTION(VzError, FileServer::connect(s));
        QCOMPARE(probes, 0);
        QVERIFY(!s.ckok);
        QCOMPARE(s.localcode, QString("old"));
    }

    // The whole memo for one state, line by line.
    void memoGoldenText() {
        makeCountedTables();
        addMember("chiefadmin", "김관리");
        // Black-and-white cards: book pages 4 front x2, 5 back x1; card pages 1 front x3, 19 back x1;
        // code 21 is a colour-card code only and not counted here.
        insertRows("c_cardfile", "xbun, gubun, frck", {{1, 4, 0}, {2, 4, 0}, {3, 5, 1}, {4, 1, 0}, {5, 1, 0}, {6, 1, 0}, {7, 19, 1}, {8, 21, 0}});
        insertRows("c_cardfile2", "xbun, gubun, frck", {{1, 21, 1}, {2, 2, 0}, {3, 20, 0}});
        // 2 book rows and 5 page rows give the c_idn line of 2 books (5 pages).
        insertRows("c_idnbook", "xcode", {{1}, {2}});
        insertRows("c_idnfile", "xcode", {{1}, {1}, {2}, {2}, {2}});
        insertRows("c_bbbook", "xcode", {{1}, {2}});
        // Three page rows over two books make 3 pages. The two bkind 0 rows of code 1 form the
        // waiting part, 1 book (2 pages), which gets its own line.
        insertRows("c_bbfile", "xcode, bkind", {{1, 0}, {1, 0}, {2, 3}});
        insertRows("c_kpbook", "xcode", {{1}});
        insertRows("c_kpfile", "xcode, bkind", {{1, 2}});
        // 1,234 rows here plus the 2 c_ckextfile rows give the total of 1,236, which checks comma
        // grouping inside the memo.
        insertMany("c_ckfile", 1234);
        insertRows("c_ckextfile", "xbun", {{1}, {1}});
        insertRows("c_zifile", "xbun", {{1}});
        insertRows("c_gdbfile", "xbun", {{1}});

        ProfileFile ini(AppPaths::iniPath());
        // memock 1 together with the chiefadmin user id set below turns on the statistics block.
        ini.writeString("public", "memock", "1");
        ini.writeString("card", "savedir", folder("card"));
        ini.writeString("ck", "savedir", folder("ck"));
        // The notice as an old workstation saved it: windows-949, CR LF.
        writeFile(AppPaths::noticePath(), TextCodec::encodeWindows949(QString::fromUtf8("공지: 서버 점검\r\n 12월 1일\r\n")));
        // NotMounted makes the server line a failure. Only the card and ck folders are configured,
        // so only their two folder lines read normal.
        shareState = ShareMount::State::NotMounted;

        LoginState& s = Login();
        s.dbok = true;
        s.userid = "chiefadmin";
        s.userpower = 0;
        FileServer::connect(s);
        QStringList lines;
        // The expected text shows the order: connection lines, folder lines, statistics with the
        // member total, then three blanks and the notice. The notice is decoded from windows-949
        // and its CR LF endings are split into plain lines.
        StatusMemo::build(s, lines);

        const QString fail = " - 환경설정 및 네트워크 연결 상태를 확인하십시오.";
        const QStringList expected = {
            "",
            " 접속 사용자 : 김관리",
            "",
            " 데이터베이스 서버 연결 : 정상",
            " 지적문서전산파일 서버 연결 : 실패" + fail,
            "",
            " 흑백토지대장 폴더 연결 : 정상",
            " 컬러토지대장 폴더 연결 : 실패" + fail,
            " 이동결의서 폴더 연결 : 실패" + fail,
            " 면적측정부 폴더 연결 : 실패" + fail,
            " 종중등록대장 폴더 연결 : 실패" + fail,
            " 기준점표석대장 폴더 연결 : 실패" + fail,
            " 측량결과도 폴더 연결 : 정상",
            " 지적(임야)도 폴더 연결 : 실패" + fail,
            " 세부측량원도 폴더 연결 : 실패" + fail,
            " 지적폐도 폴더 연결 : 실패" + fail,
            " GDB파일 폴더 연결 : 실패" + fail,
            "",
            "",
            " 문서별 전산화 구축 현황 (통계)",
            "",
            " 흑백토지대장 등록 합계 : 부책 : 3 면 (앞 : 2 면 + 뒤 : 1 면) / 카드 : 4 면 (앞 : 3 면 + 뒤 : 1 면) / 합계 : 7 면",
            " 컬러토지대장 등록 합계 : 부책 : 1 면 (앞 : 1 면 + 뒤 : 0 면) / 카드 : 2 면 (앞 : 1 면 + 뒤 : 1 면) / 합계 : 3 면",
            " 이동결의서 등록 합계 : 2 권 (5 면)",
            " 면적측정부 등록 합계 : 0 면",
            " 종중등록대장 등록 합계 : 2 권 (3 면)",
            " - 종중등록대장 등록 대기 합계 : 1 권 (2 면)",
            " 기준점표석대장 등록 합계 : 1 권 (1 면)",
            " 측량결과도 등록 합계 : 1,236 면 (앞 : 1,234 면 + 뒤/첨부 : 2 면)",
            " 지적(임야)도 등록 합계 : 1 면",
            " 세부측량원도 등록 합계 : 0 면",
            " 지적폐도 등록 합계 : 0 면",
            " GDB파일 등록 합계 : 1 면 (앞 : 1 면 + 뒤/첨부 : 0 면)",
            "",
            " 사용자 등록 총 : 1 명",
            "",
            "",
            "",
            "공지: 서버 점검",
            " 12월 1일",
        };
        // Comparing the joined text puts the whole differing memo into one failure message.
        QCOMPARE(lines.join('\n'), expected.join('\n'));

        // Only when screenshots are requested is the main window shown with this same login state
        // and saved per backend.
        if (vztest::shotsAsked()) {   // the main window with this state, for a look
            Tmain::setDeferStartUp(true);
            Tmain m;
            m.resize(1600, 900);
            m.FormShow();
            m.ShowStatus();
            m.show();
            QVERIFY(QTest::qWaitForWindowExposed(&m));
            vztest::saveShot(&m, "main_memo_" + vztest::currentBackend());
        }
    }

    // Statistics appear only when memock is exactly "1" and the user id is "chiefadmin", matched
    // with case.
    void statisticsOnlyForTheAdministratorWithMemockExactlyOne_data() {
        QTest::addColumn<QString>("memock");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("shown");
        QTest::newRow("1, administrator") << "1" << "chiefadmin" << true;
        QTest::newRow("2 is not on here") << "2" << "chiefadmin" << false;
        QTest::newRow("another user") << "1" << "kim" << false;
        QTest::newRow("case matters") << "1" << "ChiefAdmin" << false;
    }
    void statisticsOnlyForTheAdministratorWithMemockExactlyOne() {
        QFETCH(QString, memock);
        QFETCH(QString, user);
        QFETCH(bool, shown);
        makeCountedTables();
        ProfileFile(AppPaths::iniPath()).writeString("public", "memock", memock);
        LoginState& s = Login();
        s.dbok = true;
        s.userid = user;
        QStringList lines;
        StatusMemo::build(s, lines);
        QCOMPARE(lines.contains(" 문서별 전산화 구축 현황 (통계)"), shown);
        // No member row was added, so the user line shows the no-data text whether or not
        // statistics appear.
        QCOMPARE(lines.value(1), QString(" 접속 사용자 : 자료없음"));
    }

    // The counts against the program's own tables (empty after set-up).
    void statisticsRunOnTheSchemaTables() {
        QStringList lines;
        StatusMemo::addStatistics(lines);
        // With empty tables there is no waiting line, which leaves 17 lines. These are two blanks,
        // the heading and a blank, then eleven document lines (index 4 is the black-and-white card
        // line and index 10 the ck line), then a blank and the member total.
        QCOMPARE(lines.size(), 17);
        QCOMPARE(lines.value(4), QString(" 흑백토지대장 등록 합계 : 부책 : 0 면 (앞 : 0 면 + 뒤 : 0 면) / 카드 : 0 면 (앞 : 0 면 + 뒤 : 0 면) / 합계 : 0 면"));
        QCOMPARE(lines.value(10), QString(" 측량결과도 등록 합계 : 0 면 (앞 : 0 면 + 뒤/첨부 : 0 면)"));
        // The member total follows whatever c_member holds after set-up.
        QCOMPARE(lines.last(), QString(" 사용자 등록 총 : %1 명").arg(vztest::scalar("SELECT COUNT(*) FROM c_member").toInt()));
    }

    void noWaitingPagesNoWaitingLine() {
        makeCountedTables();
        // bkind 2 rows are not counted as waiting, so the waiting line is left out entirely rather
        // than shown with zeros.
        insertRows("c_bbfile", "xcode, bkind", {{1, 2}});
        QStringList lines;
        StatusMemo::addStatistics(lines);
        QVERIFY(!lines.join('\n').contains("대기"));
    }

    // A failing count keeps the lines so far, shows the error and leaves the notice out.
    void failingCountKeepsEarlierLinesAndDropsTheNotice() {
        makeCountedTables();
        // Dropping c_mzfile makes the count that follows c_idn fail.
        vztest::execSql("DROP TABLE c_mzfile");
        addMember("chiefadmin", "김관리");
        ProfileFile(AppPaths::iniPath()).writeString("public", "memock", "1");
        writeFile(AppPaths::noticePath(), "notice line\n");
        LoginState& s = Login();
        s.dbok = true;
        s.userid = "chiefadmin";
        s.userpower = 0;
        Tmain::setDeferStartUp(true);
        Tmain main;
        // Collects the messages raised during ShowStatus; exactly one, of kind Error, is expected.
        MessageRecorder rec;
        main.ShowStatus();
        const QString memo = main.todaymemo->toPlainText();
        QVERIFY(memo.contains(" 이동결의서 등록 합계 : 0 권 (0 면)"));
        // Lines before the failing count stay in the memo. The failing line and everything after
        // it, the notice included, are missing.
        QVERIFY(!memo.contains("면적측정부 등록 합계"));
        QVERIFY(!memo.contains("notice line"));
        QCOMPARE(rec.texts.size(), 1);
        QCOMPARE(int(rec.kinds.value(0)), int(Msg::Kind::Error));
    }

    void notice_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("tail");
        // Every notice is preceded by three blank lines.
        const QStringList blank3 = {"", "", ""};
        QTest::newRow("utf-8") << QString("첫 줄\n둘째 줄").toUtf8() << blank3 + QStringList{"첫 줄", "둘째 줄"};
        // The BOM is dropped rather than shown as text.
        QTest::newRow("utf-8 with BOM") << QByteArray("\xEF\xBB\xBF") + QString("안내").toUtf8() << blank3 + QStringList{"안내"};
        // These bytes are not valid UTF-8, and the expected text shows they are read as
        // windows-949.
        QTest::newRow("windows-949 UHC syllable") << TextCodec::encodeWindows949("똠방각하\n") << blank3 + QStringList{"똠방각하"};
        QTest::newRow("empty file: three empty lines") << QByteArray() << blank3;
        // The trailing newline adds no line, but the empty line between a and b stays.
        QTest::newRow("inner empty lines kept") << QByteArray("a\n\nb\n") << blank3 + QStringList{"a", "", "b"};
    }
    void notice() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, tail);
        writeFile(AppPaths::noticePath(), bytes);
        QStringList lines;
        StatusMemo::addNotice(lines);
        QCOMPARE(lines, tail);
    }

    void noNoticeFileNoLines() {
        QStringList lines;
        StatusMemo::addNotice(lines);
        // With no file, not even the three blank lines are added.
        QVERIFY(lines.isEmpty());
    }

    // [public] db_lock_timeout given in a form the program cannot use: the connection waits the
    // default 5 seconds and the main window's memo says so under the database line; a usable or
    // empty value says nothing.
    void unusableLockTimeoutIsToldInTheMemo_data() {
        // Anything other than a whole number from 1 to 600 falls back to 5 seconds and is
        // reported. An empty value falls back silently.
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("told");
        QTest::newRow("words") << "5초" << 5 << true;
        QTest::newRow("fraction") << "2.5" << 5 << true;
        QTest::newRow("zero") << "0" << 5 << true;
        QTest::newRow("past the limit") << "601" << 5 << true;
        QTest::newRow("usable") << "12" << 12 << false;
        QTest::newRow("empty") << "" << 5 << false;
    }
    void unusableLockTimeoutIsToldInTheMemo() {
        QFETCH(QString, value);
        QFETCH(int, seconds);
        QFETCH(bool, told);
        ProfileFile ini(AppPaths::iniPath());
        ini.writeString("public", "db_lock_timeout", value);
        // The parsed timeout is checked directly on the profile, apart from the memo.
        QCOMPARE(DbConfig::fromProfile(ini, home).lockTimeout, seconds);
        addMember("kim", "김철수");
        LoginState& s = Login();
        s.dbok = true;
        s.userid = "kim";
        s.userpower = 2;
        Tmain::setDeferStartUp(true);
        Tmain main;
        // ConnectFileServer fills the login state and then writes the memo widget.
        main.ConnectFileServer();
        const QStringList memo = main.todaymemo->toPlainText().split('\n');
        const int db = memo.indexOf(" 데이터베이스 서버 연결 : 정상");
        QVERIFY(db >= 0);
        // The warning is expected right after the database line and quotes the value as written.
        const QString notice = QString(" 데이터베이스 잠금 대기 시간 : [public] db_lock_timeout 값 \"%1\"은(는) 1~600 사이의 초 단위 "
                                       "숫자가 아니므로 기본값 5초를 사용합니다. 환경설정을 확인하십시오.").arg(value);
        if (told) QCOMPARE(memo.value(db + 1), notice);
        else QVERIFY2(!main.todaymemo->toPlainText().contains("db_lock_timeout"), qPrintable(main.todaymemo->toPlainText()));
    }

    // The main window's run: settings into the login state, then the memo.
    void mainWindowRunFillsTheMemo() {
        ProfileFile ini(AppPaths::iniPath());
        ini.writeString("public", "local_code", "41110");
        ini.writeString("viewer", "ckscale", "7");
        ini.writeString("gdb", "savedir", folder("gdb"));
        addMember("kim", "김철수");
        LoginState& s = Login();
        s.dbok = true;
        s.userid = "kim";
        s.userpower = 2;
        Tmain::setDeferStartUp(true);
        Tmain main;
        main.ConnectFileServer();
        // Each setting written before the run must reach the login state: the local code, the ck
        // scale and the gdb folder flag.
        QCOMPARE(s.localcode, QString("41110"));
        QCOMPARE(s.ckscale, 7);
        QVERIFY(s.gdbok);
        const QString memo = main.todaymemo->toPlainText();
        QVERIFY(memo.contains(" 접속 사용자 : 김철수"));
        QVERIFY(memo.contains(" 지적문서전산파일 서버 연결 : 정상"));
        QVERIFY(memo.contains(" GDB파일 폴더 연결 : 정상"));
    }
};

// The share check against the system, without the test hook.
class TestShareMount : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The real probe gives NotConfigured for an empty path and Missing for a nonexistent one. The
    // root is a mount point, so it reads Mounted.
    void states() {
        QTemporaryDir dir;
        QCOMPARE(ShareMount::probe(""), ShareMount::State::NotConfigured);
        QCOMPARE(ShareMount::probe(dir.path() + "/nothing"), ShareMount::State::Missing);
        // A plain folder is not a mounted share, however readable it is.
        QCOMPARE(ShareMount::probe(dir.path()), ShareMount::State::NotMounted);
        QVERIFY(!ShareMount::isMountPoint(dir.path()));
        QVERIFY(ShareMount::isMountPoint("/"));
        QCOMPARE(ShareMount::probe("/"), ShareMount::State::Mounted);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Both test objects share one QApplication; OR-ing their return codes makes the exit code
    // non-zero if either had failures.
    int rc = 0;
    {
        TestMemo t;
        rc |= QTest::qExec(&t, argc, argv);
    }
    {
        TestShareMount t;
        rc |= QTest::qExec(&t, argc, argv);
    }
    return rc;
}

#include "tst_memo.moc"
