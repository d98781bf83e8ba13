// Start-up and login: connection failures, the login outcomes, hashing of stored passwords.
#include "test_support.h"

#include "platform/app_paths.h"
#include "platform/db.h"
#include "platform/message_box.h"
#include "platform/password_hash.h"
#include "platform/profile_file.h"
#include "shell/login.h"
#include "shell/login_state.h"
#include "shell/mainu.h"
#include "shell/moduleu.h"
#include "shell/schema.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

// Bound parameters carry the id, the stored password exactly as given (plain or hashed) and the
// level. A failing QVERIFY here returns only from this helper.
static void addMember(const QString& id, const QString& pass, int power) {
    QSqlQuery q(Db::database());
    q.prepare("INSERT INTO c_member (xname, xid, xpass, xpart, xtel, xpower) VALUES ('테스터', :aa, :bb, '', '', :cc)");
    q.bindValue(":aa", id);
    q.bindValue(":bb", pass);
    q.bindValue(":cc", power);
    QVERIFY(q.exec());
}

// initTestCase_data supplies the backends, so the whole class runs once for each; init and cleanup
// open and close a backend around every test function.
class TestLogin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() { VZ_OPEN_BACKEND(); }
    void cleanup() { vztest::closeBackend(); }

    // Each row stores a password and level for "kim", then logs in with the typed text and expects
    // an outcome.
    void loginOutcomes_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("power");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("result");
        // Hashed once, so the hash rows share the same stored value.
        const QString h = PasswordHash::hash("s3cret");
        QTest::newRow("hash, right password") << h << 1 << "s3cret" << int(LoginOutcome::Ok);
        QTest::newRow("hash, wrong password") << h << 1 << "S3cret" << int(LoginOutcome::Unknown);
        // Typing the stored hash itself must not log in.
        QTest::newRow("hash typed as password") << h << 1 << h << int(LoginOutcome::Unknown);
        QTest::newRow("plain row, right password") << "s3cret" << 2 << "s3cret" << int(LoginOutcome::Ok);
        QTest::newRow("plain row, wrong password") << "s3cret" << 2 << "x" << int(LoginOutcome::Unknown);
        // Stored values of another hash format, or longer than the field takes, are no passwords.
        const QString bcrypt = "$2y$10$abcdefghijklmnopqrstuu5Yq3CkG1Q9Vt3Hc1a5v4uW0P5QqkS2";
        QTest::newRow("other hash format typed as itself") << bcrypt << 1 << bcrypt << int(LoginOutcome::Unknown);
        QTest::newRow("braced hash typed as itself") << "{SSHA}abc" << 1 << "{SSHA}abc" << int(LoginOutcome::Unknown);
        // Eleven characters are refused while ten are accepted, so ten is the longest stored value
        // taken as a plain password.
        QTest::newRow("longer than the field takes") << "abcdefghijk" << 1 << "abcdefghijk" << int(LoginOutcome::Unknown);
        QTest::newRow("ten characters still a password") << "abcdefghij" << 1 << "abcdefghij" << int(LoginOutcome::Ok);
        QTest::newRow("empty stored password never matches") << "" << 0 << "" << int(LoginOutcome::Unknown);
        // A correct password with a level outside 0 to 2 still gives Unknown.
        QTest::newRow("level outside 0-2 grants nothing") << h << 5 << "s3cret" << int(LoginOutcome::Unknown);
        QTest::newRow("negative level grants nothing") << h << -1 << "s3cret" << int(LoginOutcome::Unknown);
    }
    void loginOutcomes() {
        QFETCH(QString, stored);
        QFETCH(int, power);
        QFETCH(QString, typed);
        QFETCH(int, result);
        // Every row uses the same id; the row data decides what is stored.
        addMember("kim", stored, power);
        const LoginOutcome out = LoginCheck::check("kim", typed);
        QCOMPARE(int(out.result), result);
        // Only Ok carries the level, the id and a positive xcode; every other outcome leaves
        // xpower at -1.
        if (result == LoginOutcome::Ok) {
            QCOMPARE(out.xpower, power);
            QCOMPARE(out.xid, QString("kim"));
            QVERIFY(out.xcode > 0);
        } else {
            QCOMPARE(out.xpower, -1);
        }
    }

    // After a plain password matches, the stored value is replaced by a hash that verifies it, and
    // the second login goes through the hash.
    void plainPasswordIsHashedAtFirstLogin() {
        addMember("lee", "pw1", 1);
        QCOMPARE(int(LoginCheck::check("lee", "pw1").result), int(LoginOutcome::Ok));
        const QString stored = vztest::scalar("SELECT xpass FROM c_member WHERE xid = 'lee'").toString();
        QVERIFY(PasswordHash::isHash(stored));
        QVERIFY(PasswordHash::verify(stored, "pw1"));
        QCOMPARE(int(LoginCheck::check("lee", "pw1").result), int(LoginOutcome::Ok));
    }

    // "p%" would match "park" as a LIKE pattern, and the quoted text would change an SQL statement
    // that pasted it in; both must give Unknown, so the id is compared exactly.
    void idWithWildcardsMatchesOnlyItself() {
        addMember("park", PasswordHash::hash("pw"), 0);
        QCOMPARE(int(LoginCheck::check("p%", "pw").result), int(LoginOutcome::Unknown));
        QCOMPARE(int(LoginCheck::check("' or '1'='1", "pw").result), int(LoginOutcome::Unknown));
    }

    void failingStatementIsAnErrorNotALogin() {
        // With the table gone the statement fails, which must give Failed with an error text, not
        // Unknown.
        vztest::execSql("DROP TABLE c_member");
        const LoginOutcome out = LoginCheck::check("kim", "x");
        QCOMPARE(int(out.result), int(LoginOutcome::Failed));
        QVERIFY(!out.error.isEmpty());
        QCOMPARE(out.xpower, -1);
    }
};

// Start-up against a home folder with a SQLite database (no backend rows needed).
class TestStartUp : public QObject {
    Q_OBJECT
    QString home;

    // The admin row has the hashed password "pw". The connection is closed before the copy so the
    // file is complete, and the copy becomes the database the program opens from home.
    QString makeDatabase() {
        vztest::openSqlite();
        addMember("admin", PasswordHash::hash("pw"), 0);
        // Copy the database into the home folder the program will read.
        const QString src = Db::database().databaseName();
        Db::disconnect();
        QFile::copy(src, home + "VMDB.sqlite");
        return home + "VMDB.sqlite";
    }

    // Tmain does its whole start-up, prompt included, while it is built, and the tests read the
    // global Login() state right after. Resetting it first keeps one test's state out of the next;
    // the caller owns the window.
    Tmain* start(std::function<bool(QString&, QString&)> prompt) {
        Login() = LoginState{};
        auto* m = new Tmain(nullptr, std::move(prompt));
        return m;
    }

private Q_SLOTS:
    void init() {
        // A fresh home folder for each test, and no connection left open by the previous one.
        home = vztest::makeHome();
        Db::disconnect();
    }
    void cleanup() { Db::disconnect(); }

    void missingDatabaseFileFailsAndIsNotCreated() {
        MessageRecorder rec;
        bool asked = false;
        // With no database file, the prompt must never be called and no file may be created. The
        // message comes only at FormActivate, which then closes the window.
        std::unique_ptr<Tmain> m(start([&](QString&, QString&) { asked = true; return true; }));
        QVERIFY(!Login().dbok);
        QVERIFY(!asked);
        QVERIFY(!QFile::exists(home + "VMDB.sqlite"));
        m->FormActivate();
        QCOMPARE(rec.last(), QStringLiteral("데이터 베이스와 연결되지 않았습니다. 네트워크 연결 상태를 확인하십시오!"));
        QVERIFY(m->closing());
    }

    void garbageDatabaseFileFails() {
        QFile f(home + "VMDB.sqlite");
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A file of plain text in place of the database must leave dbok false.
        f.write("this is not a database at all, just some bytes that fill a page....");
        f.close();
        MessageRecorder rec;
        std::unique_ptr<Tmain> m(start([](QString&, QString&) { return true; }));
        QVERIFY(!Login().dbok);
    }

    void postgresServerDownFailsWithoutShowingThePassword() {
        ProfileFile ini(home + "limbrix.ini");
        ini.writeString("public", "db_driver", "postgres");
        ini.writeString("public", "db_dir", "127.0.0.1");
        ini.writeString("public", "db_port", "1");
        ini.writeString("public", "db_password", "Kw580917");
        const DbConfig cfg = DbConfig::fromProfile(ini, home);
        // The password is read back from the profile, but describe() must leave it out. Port 1
        // makes the connection fail.
        QCOMPARE(cfg.password, QString("Kw580917"));
        QVERIFY(!cfg.describe().contains("Kw580917"));
        MessageRecorder rec;
        std::unique_ptr<Tmain> m(start([](QString&, QString&) { return true; }));
        QVERIFY(!Login().dbok);
    }

    void goodLoginReachesTheMainWindow() {
        makeDatabase();
        MessageRecorder rec;
        QString offered;
        std::unique_ptr<Tmain> m(start([&](QString& id, QString& pw) {
            offered = id;
            id = "admin";
            pw = "pw";
            return true;
        }));
        // With no systemid saved, the prompt is offered "User". It writes the id and password back
        // through its references.
        QCOMPARE(offered, QString("User"));
        QVERIFY(Login().dbok);
        QCOMPARE(Login().userid, QString("admin"));
        QCOMPARE(Login().userpower, 0);
        // A good login creates the Tools folder, saves the id as systemid and shows no message.
        QVERIFY(QDir(home + "Tools").exists());
        QCOMPARE(m->windowTitle(), QStringLiteral("Velmor군청 vezizeder - Limbrix® v3.1.4"));
        QCOMPARE(ProfileFile(home + "limbrix.ini").readString("public", "systemid", ""), QString("admin"));
        m->FormActivate();
        QVERIFY(!m->closing());
        QVERIFY(rec.texts.isEmpty());
    }

    void wrongPasswordKeepsTypedIdAndEndsWithOneMessage() {
        makeDatabase();
        MessageRecorder rec;
        std::unique_ptr<Tmain> m(start([](QString& id, QString& pw) { id = "admin"; pw = "nope"; return true; }));
        // The user becomes "unKnown", but the typed id is still saved, because the password was
        // checked. The single message appears at FormActivate.
        QCOMPARE(Login().userid, QString("unKnown"));
        QCOMPARE(ProfileFile(home + "limbrix.ini").readString("public", "systemid", ""), QString("admin"));
        m->FormActivate();
        QCOMPARE(rec.texts, QStringList{QStringLiteral("올바른 사용자가 아닙니다. 프로그램을 사용 할 수 없습니다.!")});
        QVERIFY(m->closing());
    }

    // An installation whose settings file cannot be written (owned by another user; here the
    // file's name is taken by a folder): the login goes on, the failed write is said once.
    void unwritableSettingsDoNotStopTheLogin() {
        makeDatabase();
        QFile::remove(home + "limbrix.ini");
        // A folder takes the settings file's name, so every write to it fails.
        QVERIFY(QDir().mkpath(home + "limbrix.ini"));
        MessageRecorder rec;
        std::unique_ptr<Tmain> m(start([](QString& id, QString& pw) { id = "admin"; pw = "pw"; return true; }));
        QVERIFY(Login().dbok);
        QCOMPARE(Login().userid, QString("admin"));
        // Exactly one message about the failed write comes during start-up, and FormActivate adds
        // none.
        QCOMPARE(rec.texts.size(), 1);
        QVERIFY2(rec.texts.first().startsWith("Unable to write to"), qPrintable(rec.texts.first()));
        m->FormActivate();
        QVERIFY(!m->closing());
        QCOMPARE(rec.texts.size(), 1);
    }

    // The id is kept only once the password has been checked: a failing login statement does
    // not replace the id offered next time.
    void failingLoginStatementKeepsTheOfferedId() {
        const QString db = makeDatabase();
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "raw");
            raw.setDatabaseName(db);
            // A separate connection named "raw" renames the password column, so the program's
            // login statement fails.
            QVERIFY(raw.open());
            QSqlQuery(raw).exec("ALTER TABLE c_member RENAME COLUMN xpass TO gone");
            raw.close();
        }
        // removeDatabase runs after the scope ends, so no QSqlDatabase handle to "raw" is still
        // alive.
        QSqlDatabase::removeDatabase("raw");
        ProfileFile(home + "limbrix.ini").writeString("public", "systemid", "kim");
        MessageRecorder rec;
        std::unique_ptr<Tmain> m(start([](QString& id, QString& pw) { id = "admin"; pw = "pw"; return true; }));
        QVERIFY(Login().userid != "admin");
        // The failed statement leaves the systemid written before start-up untouched.
        QCOMPARE(ProfileFile(home + "limbrix.ini").readString("public", "systemid", ""), QString("kim"));
    }

    // PostgreSQL with no server named in db_dir does not quietly use this machine's own server.
    void postgresWithoutServerNameFails() {
        // Skipped unless a PostgreSQL server is set up for tests.
        if (!vztest::postgresAvailable()) QSKIP("VZ_TEST_PG not set");
        vztest::openBackend("postgres");
        // The test backend gives the database name and port that the profile then names, but
        // without db_dir.
        const QString name = Db::database().databaseName();
        const QString port = QString::number(Db::database().port());
        vztest::execSql("INSERT INTO c_member (xname, xid, xpass, xpower) VALUES ('관리자', 'admin', 'pw', 0)");
        ProfileFile ini(home + "limbrix.ini");
        ini.writeString("public", "db_driver", "postgres");
        ini.writeString("public", "db_name", name);
        ini.writeString("public", "db_user", "postgres");
        ini.writeString("public", "db_port", port);
        MessageRecorder rec;
        {
            // The inner scope destroys this window before the second start-up.
            std::unique_ptr<Tmain> m(start([](QString& id, QString& pw) { id = "admin"; pw = "pw"; return true; }));
            QVERIFY(!Login().dbok);
            m->FormActivate();
            QCOMPARE(rec.last(), QStringLiteral("데이터 베이스와 연결되지 않았습니다. 네트워크 연결 상태를 확인하십시오!"));
        }
        // Named, the same database is reached.
        ini.writeString("public", "db_dir", "127.0.0.1");
        std::unique_ptr<Tmain> m(start([](QString& id, QString& pw) { id = "admin"; pw = "pw"; return true; }));
        QVERIFY(Login().dbok);
        // The window is destroyed before its backend is closed.
        m.reset();
        vztest::closeBackend();
    }

    // A database made by an earlier version (an index and a table missing, a password not yet
    // hashed): the program says it needs "vzadmin upgrade", run by an administrator from the
    // command line, asks for no login and writes nothing into it, then ends. Once upgraded, the
    // same database logs in.
    void olderDatabaseIsRefusedUntilUpgraded() {
        const QString db = makeDatabase();
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "raw");
            raw.setDatabaseName(db);
            QVERIFY(raw.open());
            // An index and a table are dropped and a plain-password row is added through a
            // separate connection.
            for (const char* sql : {"DROP INDEX ux_gubun1_name", "DROP TABLE c_azck",
                                    "INSERT INTO c_member (xname, xid, xpass, xpower) VALUES ('김', 'kim', 'plain', 2)"})
                QVERIFY2(QSqlQuery(raw).exec(QString::fromUtf8(sql)), sql);
            raw.close();
        }
        QSqlDatabase::removeDatabase("raw");
        auto bytes = [&] {
            QFile f(db);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // A snapshot of the file, compared after start-up to show that nothing was written.
        const QByteArray before = bytes();
        QVERIFY(!before.isEmpty());
        MessageRecorder rec;
        bool asked = false;
        {
            std::unique_ptr<Tmain> m(start([&](QString& id, QString& pw) { asked = true; id = "kim"; pw = "plain"; return true; }));
            QVERIFY(!asked);
            // Exactly one message, of Error kind, naming the upgrade command and the command line,
            // and no prompt.
            QCOMPARE(rec.texts, QStringList{Schema::upgradeNeededMessage()});
            QVERIFY(rec.texts.first().contains("vzadmin upgrade"));
            QVERIFY(rec.texts.first().contains("명령줄"));
            QVERIFY(rec.kinds == QList<Msg::Kind>{Msg::Kind::Error});
            QVERIFY(!Login().loggedIn());
            m->FormActivate();   // ends without a further word
            QVERIFY(m->closing());
            QCOMPARE(rec.texts.size(), 1);
        }
        // The connection is closed before the file is read back and compared.
        Db::disconnect();
        QVERIFY2(bytes() == before, "the program wrote into a database of an earlier version");

        // The administrator's upgrade, then the program starts as usual.
        {
            QString error;
            // Connects with the same profile, upgrades the schema and disconnects before the
            // program starts again.
            QVERIFY(Db::connect(DbConfig::fromProfile(ProfileFile(home + "limbrix.ini"), home), &error));
            Schema::upgrade(Db::database());
            Db::disconnect();
        }
        // Cleared so that the second start-up must add no message.
        rec.clear();
        std::unique_ptr<Tmain> m(start([&](QString& id, QString& pw) { asked = true; id = "kim"; pw = "plain"; return true; }));
        QVERIFY(asked);
        // The plain password stored before the upgrade still logs in.
        QCOMPARE(Login().userid, QString("kim"));
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.texts.join('|')));
    }

    void cancelEndsSilentlyAndLeavesSystemId() {
        makeDatabase();
        ProfileFile(home + "limbrix.ini").writeString("public", "systemid", "kim");
        MessageRecorder rec;
        // A prompt that returns false sets the user to "mrCancel" and shows no message; the window
        // closes and the saved systemid is kept.
        std::unique_ptr<Tmain> m(start([](QString&, QString&) { return false; }));
        QCOMPARE(Login().userid, QString("mrCancel"));
        m->FormActivate();
        QVERIFY(rec.texts.isEmpty());
        QVERIFY(m->closing());
        QCOMPARE(ProfileFile(home + "limbrix.ini").readString("public", "systemid", ""), QString("kim"));
    }
};

int main(int argc, char** argv) {
    // Both test classes run in one program under a QApplication, because Tmain is a window.
    QApplication app(argc, argv);
    int status = 0;
    {
        TestLogin t;
        // The results are ORed, so the exit status is nonzero if either class fails.
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestStartUp t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
#include "tst_login.moc"
