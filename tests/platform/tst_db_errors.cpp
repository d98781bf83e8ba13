// Database failures as the user meets them: Korean messages that never repeat the values given
// (a password hash, a phone number), NUL characters refused, a lost PostgreSQL session opened
// again for the next command, statements kept prepared on a PostgreSQL connection that outlive
// their session or their table's columns, SQLite write transactions that hold the write lock
// from their first statement, the failures a command answers in its own words (a unique index, a
// lock held past the lock timeout), and a failed COMMIT that says what happened.
#include "platform/db.h"
#include "platform/db_fault.h"
#include "platform/vz_error.h"
#include "store_fixture.h"
#include "test_support.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <QRegularExpression>
#include <functional>

// The warnings written to the log while `f` runs.
static QStringList* captured = nullptr;
static void captureWarnings(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    if (captured && type == QtWarningMsg) captured->append(msg);
}
static QStringList logOf(const std::function<void()>& f) {
    QStringList lines;
    captured = &lines;
    const QtMessageHandler before = qInstallMessageHandler(captureWarnings);
    f();
    qInstallMessageHandler(before);
    captured = nullptr;
    return lines;
}

class TestDbErrors : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() { VZ_OPEN_BACKEND(); }

    void failuresAreKoreanAndHideTheValues_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("value");
        QTest::newRow("duplicate stored name") << "insert into c_wdfile (fpath, fname) values ('1\\', :aa)" << "secret-hash-$argon2id$v=19";
        QTest::newRow("text into a number") << "insert into c_umgu (xcode, umguname) values (:aa, 'x')" << "not-a-number-0101234567";
    }
    void failuresAreKoreanAndHideTheValues() {
        QFETCH(QString, statement);
        QFETCH(QString, value);
        QString error;
        const QStringList logged = logOf([&] {
            try {
                // The first one may well succeed; the second cannot.
                SqlQuery().add(statement).bind("aa", value).exec();
                SqlQuery().add(statement).bind("aa", value).exec();
            } catch (const VzError& e) {
                error = e.text();
            }
        });
        QVERIFY2(!error.isEmpty(), "the statement must fail");
        // The clerk reads the system's one sentence; what the driver said is in the log (still
        // without the values given).
        QCOMPARE(error, QString("데이터베이스 작업 중 오류가 발생했습니다."));
        const QStringList said = logged.filter(QRegularExpression("^" + QRegularExpression::escape(error) + " \\[.+\\]$"));
        QVERIFY2(said.size() == 1, qPrintable(logged.join(" | ")));
        QVERIFY2(!said.first().contains(value), qPrintable(said.first()));
    }

    void textSearchIgnoresLetterCase_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("found");
        QTest::newRow("prefix in other case") << "v like :aa" << "ab%" << 1;
        QTest::newRow("upper-case keyword") << "v LIKE :aa" << "ABC" << 1;
        QTest::newRow("negated") << "v not like :aa" << "a%" << 1;
        QTest::newRow("quoted text left as it is") << "v = 'like it' or v = :aa" << "-" << 1;
        QTest::newRow("no match") << "v like :aa" << "abd%" << 0;
    }
    void textSearchIgnoresLetterCase() {
        QFETCH(QString, where);
        QFETCH(QString, pattern);
        QFETCH(int, found);
        vztest::execSql("create temporary table t_case(v text)");
        vztest::execSql("insert into t_case(v) values ('Abc'), ('like it')");
        qint64 n = -1;
        {
            SqlQuery q(Db::database());
            q.add("select count(*) as n from t_case where " + where).bind("aa", pattern);
            if (q.first()) n = q.integer("n");
        }
        vztest::execSql("drop table t_case");
        QCOMPARE(n, qint64(found));
    }

    void nulIsRefusedBeforeTheServerSeesIt() {
        QString error;
        try {
            SqlQuery().add("insert into c_member (xname, xid, xpass, xpart, xtel, xpower) values ('a', 'b', 'c', 'd', :aa, 2)")
                .bind("aa", QString(QString("010") + QChar(0) + "1234")).exec();
        } catch (const VzError& e) {
            error = e.text();
        }
        QVERIFY(error.contains("NUL"));
        QCOMPARE(vztest::scalar("select count(*) from c_member where xid = 'b'").toInt(), 0);
    }

    void lostSessionIsOpenedAgainForTheNextCommand() {
        if (!Db::isPostgres(Db::database())) QSKIP("a PostgreSQL session only");
        // Kept prepared in the session that will be lost.
        QVERIFY(SqlQuery().add("select count(*) as n from c_umgu").first());
        const qint64 pid = vztest::scalar("select pg_backend_pid()").toLongLong();
        {
            QSqlDatabase other = QSqlDatabase::cloneDatabase(Db::database(), "killer");
            QVERIFY(other.open());
            QSqlQuery q(other);
            QVERIFY(q.exec(QString("select pg_terminate_backend(%1)").arg(pid)));
            other.close();
        }
        QSqlDatabase::removeDatabase("killer");
        QString error;
        try {
            SqlQuery().add("select count(*) as n from c_umgu").exec();
        } catch (const VzError& e) {
            error = e.text();
        }
        QVERIFY2(error.contains("다시 연결되었습니다"), qPrintable(error));
        for (int run = 0; run < 2; ++run) {   // prepared in the new session, then kept there
            SqlQuery q;
            q.add("select count(*) as n from c_umgu");
            QVERIFY(q.first());
        }
        QVERIFY(vztest::scalar("select pg_backend_pid()").toLongLong() != pid);
    }

    // The failures a command answers in its own words are told apart: a unique index that
    // refuses the row, and a lock another connection holds past the lock timeout (SQLite's busy
    // wait, PostgreSQL's lock_timeout), which reads as another work using the database.
    void failureReasonsAreTold_data() {
        QTest::addColumn<bool>("lockHeld");
        QTest::newRow("unique index") << false;
        QTest::newRow("lock held elsewhere") << true;
    }
    void failureReasonsAreTold() {
        QFETCH(bool, lockHeld);
        const bool pg = Db::isPostgres(Db::database());
        vztest::execSql("insert into c_wdfile (xcode, doho, xscale, remark, fpath, fname) values ('12345', '1', 0, '', '1\\', 'a.jpg')");
        QSqlDatabase other = QSqlDatabase::cloneDatabase(Db::database(), "other_station");
        QVERIFY(other.open());
        QSqlQuery hold(other);
        if (lockHeld) {
            QVERIFY(hold.exec(pg ? "BEGIN" : "BEGIN IMMEDIATE"));
            if (pg) QVERIFY(hold.exec("select * from c_wdfile for update"));
        }
        QSqlQuery(Db::database()).exec(pg ? "SET lock_timeout = 200" : "PRAGMA busy_timeout = 200");
        DbError::Reason reason = DbError::Reason::Other;
        QString text;
        try {
            if (lockHeld) SqlQuery().add("update c_wdfile set remark = :aa").bind("aa", "x").exec();
            else SqlQuery().add("insert into c_wdfile (xcode, doho, xscale, remark, fpath, fname) values ('1', '1', 0, '', :aa, 'a.jpg')")
                     .bind("aa", "1\\").exec();
        } catch (const DbError& e) {
            reason = e.reason();
            text = e.text();
        }
        if (lockHeld) {
            QCOMPARE(int(reason), int(DbError::Reason::Busy));
            QCOMPARE(text, Db::busyMessage());   // the driver's words stay out of the clerk's box
            hold.exec("ROLLBACK");
        } else {
            QCOMPARE(int(reason), int(DbError::Reason::UniqueViolation));
        }
        hold = QSqlQuery();
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase("other_station");
    }

    // A COMMIT that fails says what happened, also when the driver says nothing: the connection
    // closed before it, or the server session ended at it (the server stopped).
    void failedCommitSaysWhatHappened_data() {
        QTest::addColumn<bool>("serverGone");
        QTest::newRow("connection closed before COMMIT") << false;
        QTest::newRow("server session ended at COMMIT") << true;
    }
    void failedCommitSaysWhatHappened() {
        QFETCH(bool, serverGone);
        if (serverGone && !Db::isPostgres(Db::database())) QSKIP("a server session: PostgreSQL");
        QString error;
        {
            DbTransaction tx;
            SqlQuery().add("insert into c_umgu (xcode, umguname) values (:aa, :bb)").bind("aa", 901).bind("bb", "x").exec();
            if (serverGone) {
                const qint64 pid = vztest::scalar("select pg_backend_pid()").toLongLong();
                Db::setStatementFault([pid](const QString& sql) {
                    if (sql != QLatin1String("COMMIT")) return false;
                    QSqlDatabase killer = QSqlDatabase::cloneDatabase(Db::database(), "killer");
                    if (killer.open()) QSqlQuery(killer).exec(QString("select pg_terminate_backend(%1)").arg(pid));
                    killer.close();
                    return false;
                });
            } else {
                Db::database().close();
            }
            error = vztest::expectError([&] { tx.commit(); });
            Db::setStatementFault({});
        }
        QSqlDatabase::removeDatabase("killer");
        QVERIFY2(error.startsWith("데이터베이스에 기록하지 못했습니다.\n"), qPrintable(error));
        const QString detail = error.section('\n', 1).trimmed();
        QVERIFY2(detail.contains(serverGone ? "응답하지 않게" : "연결이 닫혀"), qPrintable(detail));
        QVERIFY2(!error.contains("자세한 내용"), qPrintable(error));
    }

    // One text run with other values, also while a query of the same text is still being read:
    // on PostgreSQL each text is prepared once per reader, not once per run.
    void keptStatementsRunAgainWithNewValues() {
        vztest::execSql("insert into c_umgu (xcode, umguname) values (9001, 'a'), (9002, 'b'), (9003, 'c')");
        const QString text = "select umguname from c_umgu where xcode = :aa";
        auto nameOf = [&](int code) {
            SqlQuery q;
            q.add(text).bind("aa", code);
            return q.first() ? q.str("umguname") : QString("-");
        };
        const quint64 before = Db::prepareCount();
        QCOMPARE(nameOf(9001), QString("a"));
        QStringList pairs;
        {
            SqlQuery outer;
            outer.add("select xcode from c_umgu where xcode > 9000 order by xcode").exec();
            SqlQuery reader;   // holds the statement while nameOf runs it again
            reader.add(text);
            while (outer.next()) {
                const int code = int(outer.integer("xcode"));
                reader.bind("aa", code).exec();
                const QString name = nameOf(code);
                QVERIFY(reader.next());
                pairs << reader.str("umguname") + name;
            }
        }
        QCOMPARE(pairs, QStringList({"aa", "bb", "cc"}));
        QCOMPARE(nameOf(9004), QString("-"));
        // PostgreSQL: the statement, the outer one and a second copy of the statement while the
        // reader holds the first; SQLite prepares every new query (1 + 1 + 1 + 3 + 1).
        QCOMPARE(Db::prepareCount() - before, Db::isPostgres(Db::database()) ? quint64(3) : quint64(7));
    }

    // A kept statement that the session no longer knows, or whose table changed its columns, is
    // prepared anew and the command runs; inside a transaction the command fails as any failed
    // statement does, and the next one runs.
    void outdatedKeptStatementIsPreparedAgain_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("statements freed under the connection") << "DEALLOCATE ALL" << false;
        QTest::newRow("table changed its columns") << "alter table c_umgu add column extra integer" << false;
        QTest::newRow("columns changed in a transaction") << "alter table c_umgu add column extra integer" << true;
    }
    void outdatedKeptStatementIsPreparedAgain() {
        if (!Db::isPostgres(Db::database())) QSKIP("statements are kept on PostgreSQL connections");
        QFETCH(QString, change);
        QFETCH(bool, inTransaction);
        vztest::execSql("insert into c_umgu (xcode, umguname) values (9001, 'a')");
        auto columns = [] {
            SqlQuery q;
            q.add("select * from c_umgu where xcode = :aa").bind("aa", 9001);
            return q.first() ? q.raw().record().count() : -1;
        };
        const int before = columns();
        QVERIFY(before > 0);
        vztest::execSql(change);
        const int after = change.startsWith("alter") ? before + 1 : before;
        if (inTransaction) {
            QString error;
            try {
                DbTransaction t;
                columns();
            } catch (const VzError& e) {
                error = e.text();
            }
            QVERIFY2(error.startsWith("데이터베이스"), qPrintable(error));
        }
        QCOMPARE(columns(), after);
        QCOMPARE(columns(), after);
        DbTransaction t;   // the session is usable for a command
        SqlQuery().add("update c_umgu set umguname = :aa where xcode = 9001").bind("aa", "b").exec();
        t.commit();
        QCOMPARE(vztest::scalar("select umguname from c_umgu where xcode = 9001").toString(), QString("b"));
    }

    void sqliteWriterHoldsTheLockFromItsStart() {
        if (Db::isPostgres(Db::database())) QSKIP("SQLite locking only");
        QSqlDatabase second = QSqlDatabase::cloneDatabase(Db::database(), "second_station");
        second.setConnectOptions("QSQLITE_BUSY_TIMEOUT=50");
        QVERIFY(second.open());
        {
            DbTransaction first;   // reads nothing, writes nothing yet
            QString error;
            try {
                DbTransaction other(second);
            } catch (const VzError& e) {
                error = e.text();
            }
            QVERIFY2(error.contains("다른 작업"), qPrintable(error));
        }
        { DbTransaction now(second); }   // free again once the first ended
        second.close();
        second = QSqlDatabase();
        QSqlDatabase::removeDatabase("second_station");
    }
};

QTEST_MAIN(TestDbErrors)
#include "tst_db_errors.moc"
