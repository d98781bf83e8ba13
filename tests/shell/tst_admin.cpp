// Administration: users (rights, hashes, duplicate ids), category codes, statistics.
#include "test_support.h"

#include "platform/db.h"
#include "platform/db_fault.h"
#include "platform/message_box.h"
#include "platform/password_hash.h"
#include "platform/vz_error.h"
#include "shell/c8_lib.h"
#include "shell/fcheck_stats.h"
#include "shell/gubun_store.h"
#include "shell/member_store.h"
#include "store_fixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {
// Inserts a member straight into c_member, with the id also used as the name and the password
// stored as PasswordHash::hash of it. It then reads back the key the database assigned by looking
// the row up by id, so it relies on each id appearing in only one row.
int addMember(const QString& id, int power, const QString& pass = "pw") {
    vztest::execSql(QStringLiteral("INSERT INTO c_member (xname, xid, xpass, xpart, xtel, xpower) VALUES ('%1', '%1', '%2', '', '', %3)")
                        .arg(id, PasswordHash::hash(pass)).arg(power));
    return vztest::scalar(QStringLiteral("SELECT xcode FROM c_member WHERE xid = '%1'").arg(id)).toInt();
}
// Builds the acting user from the stored row with two lookups by id, filling MemberActor in the
// order power, code, id. The fields go through aggregate initialisation, so that order must match
// the struct.
MemberActor actorOf(const QString& id) {
    return MemberActor{vztest::scalar(QStringLiteral("SELECT xpower FROM c_member WHERE xid = '%1'").arg(id)).toInt(),
                       vztest::scalar(QStringLiteral("SELECT xcode FROM c_member WHERE xid = '%1'").arg(id)).toInt(), id};
}
// Confirmation callback that always agrees; it is passed wherever the stores ask the user. Tests
// that must see whether the question was reached use their own lambda instead.
const auto yes = [] { return true; };
} // namespace

// Each slot runs once per backend listed by VZ_BACKENDS. init opens a fresh store and cleanup
// closes it, so no rows carry over between slots or data rows.
class TestAdmin : public QObject {
    Q_OBJECT
    void statisticsBody() {
        QFETCH(int, mode);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QList<QStringList>, totals);
        // Categories: 1 토지/카드/일반; 2 under a missing level-2 parent ("부책" by rule).
        vztest::execSql("INSERT INTO c_gubun1 (name1) VALUES ('토지')");
        vztest::execSql("INSERT INTO c_gubun2 (code1, name2) VALUES (1, '카드')");
        vztest::execSql("INSERT INTO c_gubun3 (code2, name3) VALUES (1, '일반')");
        vztest::execSql("INSERT INTO c_gubun3 (code2, name3) VALUES (7, '고아')");
        // Rows are (xcode, gubun, frck). In mode 1, the two rows under gubun 1 have the level-2
        // name 카드 and count as 카드 2. The row under gubun 2 points at level-2 code 7, which has no
        // name, and counts as 부책 1. The 99999 row, moved to gubun 5, has no c_gubun3 row and drops
        // out, giving a total of 3. Mode 3 joins with left joins and keeps it, giving 4.
        for (const char* row : {"('25021', 1, 0)", "('25021', 1, 1)", "('25021', 2, 1)", "('99999', 2, 0)"})
            vztest::execSql(QStringLiteral("INSERT INTO c_cardfile (xcode, gubun, frck) VALUES %1").arg(QLatin1String(row)));
        vztest::execSql("UPDATE c_cardfile SET gubun = 5 WHERE xcode = '99999'");   // no category row at all
        // Two maps in 2020 and one in 2019, so mode 9 lists 2019 with 1 and 2020 with 2.
        for (const char* d : {"20200105", "20201231", "20190301"})
            vztest::execSql(QStringLiteral("INSERT INTO c_ckfile (edate, fname) VALUES ('%1', 'a.jpg')").arg(QLatin1String(d)));
        // Attachments 0 and 1 go to the lowest key (20200105) and attachment 2 to the next one
        // (20201231). This relies on keys being given one apart in insert order. All three then
        // count for 2020, and 2019 has 0.
        const qint64 first = vztest::scalar("SELECT min(xbun) FROM c_ckfile").toLongLong();
        for (int i = 0; i < 3; ++i)
            vztest::execSql(QStringLiteral("INSERT INTO c_ckextfile (xbun, fname) VALUES (%1, 'x.pdf')").arg(first + (i < 2 ? 0 : 1)));
        // One book of 2001 with two files gives the mode 10 row 2001, 1, 2.
        vztest::execSql("INSERT INTO c_idnbook (sdate) VALUES ('2001')");
        const qint64 book = vztest::scalar("SELECT max(xcode) FROM c_idnbook").toLongLong();
        for (int i = 1; i <= 2; ++i)
            vztest::execSql(QStringLiteral("INSERT INTO c_idnfile (xcode, fcode) VALUES (%1, %2)").arg(book).arg(i));
        vztest::execSql("INSERT INTO c_mzfile (xdate, fname) VALUES ('1999', 'm.jpg')");
        // Two sheets in one village make a single mode 12 row counting 2.
        vztest::execSql("INSERT INTO c_zifile (xcode, xscale, fname) VALUES ('25022', 3, 'z1.jpg')");
        vztest::execSql("INSERT INTO c_zifile (xcode, xscale, fname) VALUES ('25022', 3, 'z2.jpg')");
        // Scales 0 and 4 make two mode 14 rows, shown as "0" and "1/1200".
        vztest::execSql("INSERT INTO c_pdfile (xcode, xscale, fname) VALUES ('25031', 0, 'p1.jpg')");
        vztest::execSql("INSERT INTO c_pdfile (xcode, xscale, fname) VALUES ('25031', 4, 'p2.jpg')");

        // Collects every progress value the run reports; the last one must be 100.
        QList<int> seen;
        const bool pg = Db::isPostgres(Db::database());
        // The parallel-worker setting is read before the run so the check below can prove the run
        // puts it back. On SQLite it stays empty and is not checked.
        const QString parallel = pg ? vztest::scalar("SHOW max_parallel_workers_per_gather").toString() : QString();
        const StatTable t = FcheckStats::run(mode, [&](int p) { seen << p; });
        // The session counts without parallel workers only while it makes the statistic.
        if (pg) QCOMPARE(vztest::scalar("SHOW max_parallel_workers_per_gather").toString(), parallel);
        QCOMPARE(t.rows, rows);
        QList<QStringList> gotTotals;
        for (const StatTotalRow& r : t.totals) gotTotals << r.cells;
        QCOMPARE(gotTotals, totals);
        // Each header must have a width of its own.
        QCOMPARE(t.headers.size(), t.widths.size());
        QCOMPARE(seen.last(), 100);
        // Nothing is written by a run.
        QCOMPARE(vztest::scalar("SELECT count(*) FROM c_azck").toInt() + vztest::scalar("SELECT count(*) FROM c_azcard").toInt(), 0);
    }
private Q_SLOTS:
    // Every slot is repeated for each backend row this adds.
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() { VZ_OPEN_BACKEND(); }
    // Closing here lets the next init start from an empty store.
    void cleanup() { vztest::closeBackend(); }

    // Who may do what to whose row.
    void memberRights_data() {
        // Each row gives the actor's level, the command, whether it targets the actor's own row,
        // and the MemberResult::Kind expected, stored as an int.
        QTest::addColumn<int>("power");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("ownRow");
        QTest::addColumn<int>("expected");   // MemberResult::Kind
        // Four rows per level, twelve in all. Only level 0 may register, delete or change another
        // user, giving Done; levels 1 and 2 get Nothing. Every level may change its own row.
        for (int p : {0, 1, 2}) {
            const QByteArray lv = QByteArray::number(p);
            QTest::newRow(QByteArray("level " + lv + " register").constData()) << p << "register" << false << int(p == 0 ? MemberResult::Done : MemberResult::Nothing);
            QTest::newRow(QByteArray("level " + lv + " delete other").constData()) << p << "delete" << false << int(p == 0 ? MemberResult::Done : MemberResult::Nothing);
            QTest::newRow(QByteArray("level " + lv + " change other").constData()) << p << "change" << false << int(p == 0 ? MemberResult::Done : MemberResult::Nothing);
            QTest::newRow(QByteArray("level " + lv + " change own").constData()) << p << "change" << true << int(MemberResult::Done);
        }
        // The one case that yields Refused rather than Nothing.
        QTest::newRow("level 0 cannot delete own system row") << 0 << "delete" << true << int(MemberResult::Refused);
    }
    // boss (level 0) is always present and "other" is a level-2 target. For power 0 the actor is
    // boss itself, otherwise a separate "me" row of that level.
    void memberRights() {
        QFETCH(int, power);
        QFETCH(QString, command);
        QFETCH(bool, ownRow);
        QFETCH(int, expected);
        addMember("boss", 0);
        if (power != 0) addMember("me", power);
        const int other = addMember("other", 2);
        const MemberActor me = actorOf(power == 0 ? "boss" : "me");
        const int target = ownRow ? me.usercode : other;
        MemberResult r;
        if (command == "register")
            r = MemberStore::registerMember(me, {"새사람", "newbie", "pw", "", "", 2}, yes);
        else if (command == "delete")
            r = MemberStore::remove(me, target, yes);
        else
            r = MemberStore::change(me, target, {"바뀐이름", ownRow ? me.userid : "other", "", "", "", ownRow ? me.power : 2}, yes);
        QCOMPARE(int(r.kind), expected);
    }

    // Asking for level 1 reports Done yet the stored level stays 2, so the raise is dropped
    // without a message. Level 0 and an id change are refused with messages, and no second "me"
    // row appears.
    void levelTwoCannotRaiseOwnRights() {
        addMember("boss", 0);
        addMember("me", 2);
        const MemberActor me = actorOf("me");
        QCOMPARE(int(MemberStore::change(me, me.usercode, {"나", "me", "", "", "", 1}, yes).kind), int(MemberResult::Done));
        QCOMPARE(vztest::scalar("SELECT xpower FROM c_member WHERE xid = 'me'").toInt(), 2);
        const MemberResult r = MemberStore::change(me, me.usercode, {"나", "me", "", "", "", 0}, yes);
        QCOMPARE(r.message, QStringLiteral("시스템 담당자로 수정할 수 없습니다! 담당자와 상의하십시오."));
        const MemberResult r2 = MemberStore::change(me, me.usercode, {"나", "me2", "", "", "", 2}, yes);
        QCOMPARE(r2.message, QStringLiteral("사용자의 ID는 수정할 수 없습니다! 담당자와 상의하십시오."));
        QCOMPARE(vztest::scalar("SELECT count(*) FROM c_member WHERE xid = 'me'").toInt(), 1);
    }

    // Level 0 may neither demote itself nor create a second level-0 user, whether by changing
    // another row or by registering.
    void systemManagerRulesOnChange() {
        addMember("boss", 0);
        const int other = addMember("other", 2);
        const MemberActor boss = actorOf("boss");
        QCOMPARE(MemberStore::change(boss, boss.usercode, {"사장", "boss", "", "", "", 2}, yes).message,
                 QStringLiteral("시스템 담당자는 일반 사용자로 수정할 수 없습니다! 담당자와 상의하십시오."));
        QCOMPARE(MemberStore::change(boss, other, {"x", "other", "", "", "", 0}, yes).message,
                 QStringLiteral("시스템 담당자는 한명 이상 등록할 수 없습니다! 확인하십시오."));
        QCOMPARE(MemberStore::registerMember(boss, {"x", "y", "pw", "", "", 0}, yes).message,
                 QStringLiteral("시스템 담당자는 한명 이상 등록할 수 없습니다! 확인하십시오."));
    }

    // A duplicate id is refused before the confirmation callback is reached, which the asked flag
    // proves. If the lookup used LIKE, "k_m" would match "kim", so the id k_m being accepted shows
    // the comparison is literal.
    void duplicateIdRefusedOnRegisterAndChange() {
        addMember("boss", 0);
        addMember("kim", 2);
        const int lee = addMember("lee", 2);
        const MemberActor boss = actorOf("boss");
        bool asked = false;
        const auto ask = [&] { asked = true; return true; };
        QCOMPARE(MemberStore::registerMember(boss, {"x", "kim", "pw", "", "", 2}, ask).message, QStringLiteral("이미 등록된 아이디입니다! 확인하십시오."));
        QVERIFY(!asked);
        QCOMPARE(MemberStore::change(boss, lee, {"x", "kim", "", "", "", 2}, ask).message, QStringLiteral("이미 등록된 아이디입니다! 확인하십시오."));
        QVERIFY(!asked);
        // Wildcards in a new id are plain characters.
        QCOMPARE(int(MemberStore::registerMember(boss, {"x", "k_m", "pw", "", "", 2}, yes).kind), int(MemberResult::Done));
        // Saving a row under its own id is no duplicate.
        QCOMPARE(int(MemberStore::change(boss, lee, {"이", "lee", "", "", "", 1}, yes).kind), int(MemberResult::Done));
    }

    // The stored password must verify against the hash. A change with an empty password leaves the
    // stored hash byte for byte, and a non-empty one replaces it.
    void passwordsStoredHashedAndKeptWhenLeftEmpty() {
        addMember("boss", 0);
        const MemberActor boss = actorOf("boss");
        QCOMPARE(int(MemberStore::registerMember(boss, {"새사람", "new", "secret1", "", "", 2}, yes).kind), int(MemberResult::Done));
        const QString stored = vztest::scalar("SELECT xpass FROM c_member WHERE xid = 'new'").toString();
        QVERIFY(PasswordHash::verify(stored, "secret1"));
        const int code = vztest::scalar("SELECT xcode FROM c_member WHERE xid = 'new'").toInt();
        QCOMPARE(int(MemberStore::change(boss, code, {"새사람2", "new", "", "", "", 2}, yes).kind), int(MemberResult::Done));
        QCOMPARE(vztest::scalar("SELECT xpass FROM c_member WHERE xid = 'new'").toString(), stored);
        QCOMPARE(int(MemberStore::change(boss, code, {"새사람2", "new", "other2", "", "", 2}, yes).kind), int(MemberResult::Done));
        QVERIFY(PasswordHash::verify(vztest::scalar("SELECT xpass FROM c_member WHERE xid = 'new'").toString(), "other2"));
        // No listed field may carry a hash prefix or the plain password.
        for (const MemberRow& r : MemberStore::list(boss))
            for (const QString& f : {r.xname, r.xid, r.xpart, r.xtel}) QVERIFY(!f.contains("$argon2") && !f.contains("secret"));
    }

    // Level 0 sees all three rows; level 1 sees only its own.
    void listShowsOthersOnlyToTheSystemManager() {
        addMember("boss", 0);
        addMember("me", 1);
        addMember("other", 2);
        QCOMPARE(MemberStore::list(actorOf("boss")).size(), 3);
        const auto mine = MemberStore::list(actorOf("me"));
        QCOMPARE(mine.size(), 1);
        QCOMPARE(mine.first().xid, QString("me"));
    }

    // The sample tree is written with fixed codes; the next code the window adds must still get
    // a key of its own on both backends.
    void codeAddedAfterTheSampleTreeGetsANewKey() {
        vztest::setUser(0);
        vztest::seedCategories();
        const int before = vztest::scalar("SELECT MAX(code1) FROM c_gubun1").toInt();
        // The arguments are level, code (0 adds a new code), parent names and the new name; level
        // 1 takes no parents. The new code must be one above the largest seeded code.
        const GubunResult r = GubunStore::save(1, 0, {}, "새 구분", [] { return true; });
        QCOMPARE(int(r.kind), int(GubunResult::Done));
        QCOMPARE(vztest::scalar("SELECT code1 FROM c_gubun1 WHERE name1 = '새 구분'").toInt(), before + 1);
    }

    void categoryTree() {
        vztest::setUser(0);
        auto refused = [](const GubunResult& r) { return r.kind == GubunResult::Refused; };
        // level1Names returns names in the order they were added.
        QCOMPARE(int(GubunStore::save(1, 0, {}, "토지", yes).kind), int(GubunResult::Done));
        QCOMPARE(int(GubunStore::save(1, 0, {}, "임야", yes).kind), int(GubunResult::Done));
        QVERIFY(refused(GubunStore::save(1, 0, {}, "토지", yes)));
        QCOMPARE(GubunStore::level1Names(), (QStringList{"토지", "임야"}));
        // No parent, no child.
        QVERIFY(refused(GubunStore::save(2, 0, {"없는구분"}, "카드", yes)));
        QVERIFY(refused(GubunStore::save(3, 0, {"토지", "없는구분"}, "일반", yes)));
        QCOMPARE(vztest::scalar("SELECT count(*) FROM c_gubun3").toInt(), 0);
        // The same name is allowed under different parents: 카드 under both level-1 names, and 일반
        // under both paths. Only the same name under the same path is refused.
        QCOMPARE(int(GubunStore::save(2, 0, {"토지"}, "카드", yes).kind), int(GubunResult::Done));
        QCOMPARE(int(GubunStore::save(2, 0, {"임야"}, "카드", yes).kind), int(GubunResult::Done));
        QCOMPARE(int(GubunStore::save(3, 0, {"토지", "카드"}, "일반", yes).kind), int(GubunResult::Done));
        QCOMPARE(int(GubunStore::save(3, 0, {"임야", "카드"}, "일반", yes).kind), int(GubunResult::Done));
        QVERIFY(refused(GubunStore::save(3, 0, {"토지", "카드"}, "일반", yes)));
        // A rename that keeps its own name and parent is not its own duplicate.
        const int code3 = GubunStore::list3().first().code;
        QCOMPARE(int(GubunStore::save(3, code3, {"토지", "카드"}, "일반", yes).kind), int(GubunResult::Done));
        // Moving a code under another parent.
        QVERIFY(refused(GubunStore::save(3, code3, {"임야", "카드"}, "일반", yes)));
        QCOMPARE(int(GubunStore::save(3, code3, {"임야", "카드"}, "집합건물", yes).kind), int(GubunResult::Done));
        QCOMPARE(GubunStore::list3().first().cells, (QStringList{"임야", "카드", "집합건물"}));
        // Wildcards are plain characters.
        QCOMPARE(GubunStore::level2Names("%"), QStringList());
    }

    // Two administrators register the same name at one moment: the other's row is committed
    // after this one's checks and before its insert. The unique index keeps the second row out,
    // and the code window says so in its own words, not the database driver's.
    void nameSavedElsewhereAtTheSameMomentGetsTheDuplicateMessage_data() {
        // Each row gives the level, the parent names, the insert the second connection commits,
        // and the message the store must return. The second insert finds its parent code by name.
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("parents");
        QTest::addColumn<QString>("otherInsert");
        QTest::addColumn<QString>("message");
        QTest::newRow("구분1") << 1 << QStringList{} << "INSERT INTO c_gubun1 (name1) VALUES ('같은 이름')"
                               << "이미 등록된 구분1명입니다! 확인하십시오.";
        QTest::newRow("구분2") << 2 << QStringList{"토지"}
                               << "INSERT INTO c_gubun2 (code1, name2) SELECT code1, '같은 이름' FROM c_gubun1 WHERE name1 = '토지'"
                               << "이미 등록된 구분2명입니다! 확인하십시오.";
        QTest::newRow("구분3") << 3 << QStringList{"토지", "카드"}
                               << "INSERT INTO c_gubun3 (code2, name3) SELECT code2, '같은 이름' FROM c_gubun2 WHERE name2 = '카드'"
                               << "이미 등록된 구분3명입니다! 확인하십시오.";
    }
    void nameSavedElsewhereAtTheSameMomentGetsTheDuplicateMessage() {
        // SQLite's writers exclude each other and the name is checked again within the
        // transaction: there the moment cannot happen.
        if (!Db::isPostgres(Db::database())) QSKIP("concurrent writers: PostgreSQL");
        QFETCH(int, level);
        QFETCH(QStringList, parents);
        QFETCH(QString, otherInsert);
        QFETCH(QString, message);
        vztest::setUser(0);
        // Creates the parents that the level 2 and level 3 rows need.
        QCOMPARE(int(GubunStore::save(1, 0, {}, "토지", yes).kind), int(GubunResult::Done));
        QCOMPARE(int(GubunStore::save(2, 0, {"토지"}, "카드", yes).kind), int(GubunResult::Done));
        const QString table = QStringLiteral("c_gubun%1").arg(level);
        const QString name = QStringLiteral("name%1").arg(level);
        {
            // A clone is a separate connection with its own session, so its insert commits on its
            // own while the store's save is under way.
            QSqlDatabase other = QSqlDatabase::cloneDatabase(Db::database(), "other_admin");
            QVERIFY(other.open());
            bool done = false;
            // Called with the text of each statement. The check for "insert into" matches the
            // store's lowercase statements only, and done limits it to the first one. The other
            // connection's uppercase insert runs elsewhere and is never seen here. The hook
            // returns false in every case; it only uses the moment to commit the rival row.
            Db::setStatementFault([&](const QString& sql) {
                if (done || !sql.startsWith("insert into " + table)) return false;
                done = true;
                QSqlQuery q(other);
                if (!q.exec(otherInsert)) qWarning("%s", qPrintable(q.lastError().text()));
                return false;
            });
            GubunResult r;
            // Any error text thrown by the save is returned here; it must be empty, since the
            // unique-index failure has to come back as a Refused result with the store's own
            // message.
            const QString thrown = vztest::expectError([&] { r = GubunStore::save(level, 0, parents, "같은 이름", yes); });
            Db::setStatementFault({});
            QVERIFY2(thrown.isEmpty(), qPrintable(QString(thrown).replace(QLatin1Char('\n'), QLatin1Char(' '))));
            QVERIFY(done);
            QCOMPARE(int(r.kind), int(GubunResult::Refused));
            QCOMPARE(r.message, message);
            // The connection is closed and its QSqlDatabase goes out of scope at the brace before
            // removeDatabase, as Qt requires for a connection that is removed.
            other.close();
        }
        QSqlDatabase::removeDatabase("other_admin");
        // Only the other administrator's row exists.
        QCOMPARE(vztest::scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = '같은 이름'").arg(table, name)).toInt(), 1);
    }

    // The fourteen statistics over a small fixture.
    void statistics_data() {
        // Each row gives the mode, the expected data rows, and the total rows. Values follow the
        // fixture traced in statisticsBody.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QList<QStringList>>("totals");
        using L = QList<QStringList>;
        QTest::newRow("1 b/w cards by kind") << 1 << L{{"카드", "2"}, {"부책", "1"}} << L{{"합계", "3"}};
        QTest::newRow("2 b/w by village and kind")
            << 2 << L{{"25021", "벨모르읍", "중앙리", "카드", "2"}, {"25021", "벨모르읍", "중앙리", "부책", "1"}}
            << L{{"합계", "", "", "", "3"}};
        QTest::newRow("3 b/w by village and category")
            << 3 << L{{"25021", "벨모르읍", "중앙리", "토지", "카드", "일반", "2"}, {"25021", "벨모르읍", "중앙리", "자료없슴", "자료없슴", "고아", "1"},
                      {"99999", "미등록", "미등록", "자료없슴", "자료없슴", "자료없슴", "1"}}
            << L{{"합계", "", "", "", "", "", "4"}};
        QTest::newRow("4 b/w by side")
            << 4 << L{{"25021", "벨모르읍", "중앙리", "토지", "카드", "일반", "앞면", "1"}, {"25021", "벨모르읍", "중앙리", "토지", "카드", "일반", "뒷면", "1"},
                      {"25021", "벨모르읍", "중앙리", "자료없슴", "자료없슴", "고아", "뒷면", "1"},
                      {"99999", "미등록", "미등록", "자료없슴", "자료없슴", "자료없슴", "앞면", "1"}}
            << L{{"합계", "", "", "", "", "", "", "4"}};
        // Mode 5 is the first mode over c_cardfile2, which the fixture leaves empty.
        QTest::newRow("5 no colour cards") << 5 << L{} << L{{"합계", "0"}};
        QTest::newRow("9 maps by year, one without attachments") << 9 << L{{"2019", "1", "0"}, {"2020", "2", "3"}} << L{{"합계", "3", "3"}};
        QTest::newRow("10 books by year") << 10 << L{{"2001", "1", "2"}} << L{{"합계", "1", "2"}};
        QTest::newRow("11 area books") << 11 << L{{"1999", "1"}} << L{{"소계", "1"}, {"합계", "1"}};
        // Modes 12 to 14 close with a 소계 row; mode 11 has both 소계 and 합계.
        QTest::newRow("12 map sheets") << 12 << L{{"25022", "벨모르읍", "동문리", "2"}} << L{{"소계", "", "", "2"}};
        QTest::newRow("13 no detailed maps") << 13 << L{} << L{{"소계", "", "", "0"}};
        QTest::newRow("14 closed maps by scale, scale 0")
            << 14 << L{{"25031", "하늘면", "구름리", "0", "1"}, {"25031", "하늘면", "구름리", "1/1200", "1"}} << L{{"소계", "", "", "", "2"}};
    }
    void statistics() {
        try {
            statisticsBody();
        } catch (const VzError& e) {
            QFAIL(qPrintable(e.text()));
        }
    }

    // Counting first and naming afterwards gives the rows of naming every page first, on a
    // fixture with unknown villages, missing and orphaned categories, NULL codes and sides.
    void statisticsMatchNamingEveryRow_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("reference");
        const QString place = " left join c_zipcode z on z.xcode = t.xcode left join c_umgu u on u.xcode = z.umgucode ";
        const QString gubun = " left join c_gubun3 g3 on g3.code3 = t.gubun left join c_gubun2 g2 on g2.code2 = g3.code2"
                              " left join c_gubun1 g1 on g1.code1 = g2.code1 ";
        for (int colour : {0, 1}) {
            const QString table = colour ? "c_cardfile2" : "c_cardfile";
            // The inner join on c_gubun3 drops cards whose gubun is NULL or has no row. Kind is 1
            // only when the level-2 name is 카드, and 2 otherwise, including when the level-2 row is
            // missing.
            const QString kinds = " from (select t.xcode, case when g2.name2 = '카드' then 1 else 2 end as kind from " + table +
                                  " t join c_gubun3 g3 on g3.code3 = t.gubun left join c_gubun2 g2 on g2.code2 = g3.code2) t ";
            const int m = colour * 4;
            QTest::newRow(qPrintable(table + " kinds")) << m + 1 << "select t.kind, count(*) as n" + kinds + " group by t.kind order by t.kind";
            QTest::newRow(qPrintable(table + " kinds by village"))
                << m + 2 << "select t.xcode, u.umguname, z.ridongname, t.kind, count(*) as n" + kinds + place +
                                " group by t.xcode, u.umguname, z.ridongname, t.kind order by t.xcode, t.kind";
            const QString cols = "select t.xcode, u.umguname, z.ridongname, g1.name1, g2.name2, g3.name3";
            // count(t.gubun) skips NULL, so a group of cards with NULL gubun counts 0.
            QTest::newRow(qPrintable(table + " categories"))
                << m + 3 << cols + ", count(t.gubun) as n from " + table + " t " + place + gubun +
                                " group by t.xcode, t.gubun, u.umguname, z.ridongname, g1.name1, g2.name2, g3.name3 order by t.xcode, t.gubun";
            // A NULL frck makes the comparison NULL, so the case falls to 0 and the card counts as
            // front.
            const QString side = "case when t.frck <> 0 then 1 else 0 end";
            QTest::newRow(qPrintable(table + " categories by side"))
                << m + 4 << cols + ", " + side + " as back, count(t.gubun) as n from " + table + " t " + place + gubun +
                                " group by t.xcode, t.gubun, u.umguname, z.ridongname, g1.name1, g2.name2, g3.name3, " + side +
                                " order by t.xcode, t.gubun, " + side;
        }
        // Survey maps by year with their attachments, as one grouping per year and one per year of the joined maps.
        QTest::newRow("c_ckfile by year")
            << 9 << QString("select y.xdate, y.n, coalesce(a.m, 0) as m from "
                            "(select SUBSTR(edate, 1, 4) as xdate, count(fname) as n from c_ckfile group by SUBSTR(edate, 1, 4)) y "
                            "left join (select SUBSTR(f.edate, 1, 4) as xdate, count(e.fname) as m from c_ckfile f "
                            "join c_ckextfile e on e.xbun = f.xbun group by SUBSTR(f.edate, 1, 4)) a on a.xdate = y.xdate "
                            "order by y.xdate");
        const QStringList sheets{"c_zifile", "c_wdfile", "c_pdfile"};
        for (int i = 0; i < 3; ++i) {
            // Only the closed-map sheets (i = 2) group and order by scale, matching the scale
            // column of mode 14.
            const QString scale = i == 2 ? ", t.xscale" : "";
            QTest::newRow(qPrintable(sheets[i])) << 12 + i
                << "select t.xcode" + scale + ", u.umguname, z.ridongname, count(t.xbun) as n from " + sheets[i] + " t " + place +
                       " group by t.xcode" + scale + ", u.umguname, z.ridongname order by t.xcode" + scale;
        }
    }
    // Fills a larger fixture with gaps of every kind, runs the reference query, names its records
    // as the statistic does, and compares the result with FcheckStats::run.
    void statisticsMatchNamingEveryRow() {
        QFETCH(int, mode);
        QFETCH(QString, reference);
        vztest::execSql("INSERT INTO c_gubun1 (name1) VALUES ('토지')");
        vztest::execSql("INSERT INTO c_gubun1 (name1) VALUES ('임야')");
        // Level-2 parent code 9 does not exist, so 고아2 is orphaned.
        for (const char* g2 : {"(1, '카드')", "(1, '부책')", "(2, '카드')", "(9, '고아2')"})
            vztest::execSql(QStringLiteral("INSERT INTO c_gubun2 (code1, name2) VALUES %1").arg(QString::fromUtf8(g2)));
        // i % 5 + 1 spans 1 to 5; for example i = 4 and i = 9 both give 5, which has no level-2
        // row.
        for (int i = 1; i <= 9; ++i)   // code2 5 does not exist
            vztest::execSql(QStringLiteral("INSERT INTO c_gubun3 (code2, name3) VALUES (%1, 'c%2')").arg(i % 5 + 1).arg(i));
        const QStringList villages{"'25021'", "'25022'", "'25031'", "'99999'", "NULL"};
        quint32 seed = 2024;
        // A fixed seed gives the same fixture on every run and on both backends. It takes bits
        // above the 16th, reduced modulo n.
        auto next = [&](int n) { seed = seed * 1664525u + 1013904223u; return int((seed >> 16) % quint32(n)); };
        for (const char* table : {"c_cardfile", "c_cardfile2"}) {
            QStringList rows;
            for (int i = 0; i < 300; ++i) {
                const int g = next(12);   // 10, 11: no category row; 0: NULL
                // Side 2 is written as NULL frck.
                const int side = next(3);
                rows << QStringLiteral("(%1, %2, %3, 'f%4.jpg')")
                            .arg(villages[next(5)], g ? QString::number(g) : "NULL", side == 2 ? "NULL" : QString::number(side))
                            .arg(i);
            }
            vztest::execSql(QStringLiteral("INSERT INTO %1 (xcode, gubun, frck, fname) VALUES %2").arg(QLatin1String(table), rows.join(',')));
        }
        for (const char* table : {"c_zifile", "c_wdfile", "c_pdfile"}) {
            QStringList rows;
            for (int i = 0; i < 120; ++i) {
                const int sc = next(12);
                // Values 0 to 10 are scales; 11 becomes NULL.
                rows << QStringLiteral("(%1, %2, 's%3.jpg')").arg(villages[next(5)], sc == 11 ? "NULL" : QString::number(sc)).arg(i);
            }
            vztest::execSql(QStringLiteral("INSERT INTO %1 (xcode, xscale, fname) VALUES %2").arg(QLatin1String(table), rows.join(',')));
        }
        // Survey maps on several dates of a year, some without a file name, and attachments, some
        // without a file name and some of no map.
        QStringList maps;
        // Years 1990 to 1995, on 0101 or 1231. The fname is NULL when next(9) is 0, about one map
        // in nine.
        for (int i = 0; i < 200; ++i)
            maps << QStringLiteral("('%1%2', %3)").arg(1990 + next(6)).arg(next(2) ? "0101" : "1231", next(9) ? QStringLiteral("'k%1.jpg'").arg(i) : "NULL");
        vztest::execSql(QStringLiteral("INSERT INTO c_ckfile (edate, fname) VALUES %1").arg(maps.join(',')));
        const qint64 firstMap = vztest::scalar("SELECT min(xbun) FROM c_ckfile").toLongLong();
        QStringList attachments;
        // Offsets reach 229 while there are only 200 maps, so about thirty attachments point at no
        // map, given keys one apart. About one in seven has a NULL file name.
        for (int i = 0; i < 300; ++i)
            attachments << QStringLiteral("(%1, %2)").arg(firstMap + next(230)).arg(next(7) ? QStringLiteral("'a%1.pdf'").arg(i) : "NULL");
        vztest::execSql(QStringLiteral("INSERT INTO c_ckextfile (xbun, fname) VALUES %1").arg(attachments.join(',')));
        QSqlQuery q(Db::database());
        QVERIFY2(q.exec(reference), qPrintable(q.lastError().text()));
        QList<QStringList> expected;
        const QString none = "자료없슴", unknown = "미등록";
        // Cells are built in the statistic's column order: place, category names, side, kind,
        // scale, year, count, attachments. NULL place names read 미등록, NULL category names read
        // 자료없슴, and a NULL xcode reads as empty.
        while (q.next()) {
            QStringList row;
            const QSqlRecord r = q.record();
            auto text = [&](const char* c, const QString& null) {
                return r.isNull(QLatin1String(c)) ? null : r.value(QLatin1String(c)).toString();
            };
            if (r.indexOf("xcode") >= 0) row << text("xcode", "") << text("umguname", unknown) << text("ridongname", unknown);
            if (r.indexOf("name1") >= 0) row << text("name1", none) << text("name2", none) << text("name3", none);
            if (r.indexOf("back") >= 0) row << (r.value("back").toInt() ? "뒷면" : "앞면");
            if (r.indexOf("kind") >= 0) row << (r.value("kind").toInt() == 1 ? "카드" : "부책");
            // A NULL scale converts to 0 before it is turned into text.
            if (r.indexOf("xscale") >= 0) row << C8_Lib::ScaleToText(r.value("xscale").toInt());
            if (r.indexOf("xdate") >= 0) row << text("xdate", "");
            row << r.value("n").toString();
            if (r.indexOf("m") >= 0) row << r.value("m").toString();
            expected << row;
        }
        // Requires at least two rows, so the comparison cannot pass on an empty reference.
        QVERIFY2(expected.size() >= 2, qPrintable(reference));
        StatTable t;
        try {
            // Runs without a progress callback.
            t = FcheckStats::run(mode);
        } catch (const VzError& e) {
            QFAIL(qPrintable(e.text()));
        }
        QCOMPARE(t.rows, expected);
    }
};

// Provides main, creating the application the SQL drivers and QtTest need.
QTEST_MAIN(TestAdmin)
#include "tst_admin.moc"
