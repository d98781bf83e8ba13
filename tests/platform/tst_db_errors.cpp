// Database failures as the user meets them: Korean messages that never repeat the values given
// (a password hash, a phone number), NUL characters refused, a lost PostgreSQL session opened
// again for the next command, and SQLite write transactions that hold the write lock from their
// first statement.
#include "platform/db.h"
#include "platform/vz_error.h"
#include "test_support.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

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
        try {
            // The first one may well succeed; the second cannot.
            SqlQuery().add(statement).bind("aa", value).exec();
            SqlQuery().add(statement).bind("aa", value).exec();
        } catch (const VzError& e) {
            error = e.text();
        }
        QVERIFY2(!error.isEmpty(), "the statement must fail");
        QVERIFY2(error.startsWith("데이터베이스"), qPrintable(error));
        QVERIFY2(!error.contains(value), qPrintable(error));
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
        SqlQuery q;
        q.add("select count(*) as n from c_umgu");
        QVERIFY(q.first());
        QVERIFY(vztest::scalar("select pg_backend_pid()").toLongLong() != pid);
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
