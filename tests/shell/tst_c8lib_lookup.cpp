// Code and name lookups on LumoDB, on SQLite and PostgreSQL: exact matches only (a "%" or "_"
// typed by a user is no wildcard), fixed not-found values, chained category lookups and the
// parcel counts of survey maps and area book sheets.
#include "test_support.h"

#include "platform/db.h"
#include "platform/vz_error.h"
#include "shell/c8_lib.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace C8_Lib;

namespace {

// Runs one statement on the current connection. On failure it fails the test with the statement
// and the driver's error text, but QFAIL returns only from run, so loadFixture goes on with later
// statements.
void run(const QString& sql) {
    QSqlQuery q(Db::database());
    if (!q.exec(sql)) QFAIL(qPrintable(sql + ": " + q.lastError().text()));
}

// Members, extra villages, a category tree with gaps and the parcel rows of two maps.
void loadFixture() {
    // Member ids include 'a%b', which holds a percent sign, so lookups can be shown to match it
    // literally and not as a pattern.
    run("INSERT INTO c_member (xname, xid, xpass, xpart, xtel, xpower) VALUES ('김철수', 'kim', '', '', '031-123-4567', 1)");
    run("INSERT INTO c_member (xname, xid, xpass, xpart, xtel, xpower) VALUES ('퍼센트', 'a%b', '', '', '', 2)");
    run("INSERT INTO c_member (xname, xid, xpass, xpart, xtel, xpower) VALUES ('이영희', 'lee', '', '', '', 2)");

    // Lookup rows of the test's own, apart from the sample rows.
    run("INSERT INTO c_umgu (xcode, umguname) VALUES (91, '시험읍')");
    run("INSERT INTO c_umgu (xcode, umguname) VALUES (92, '시험면')");
    // District 0 exists only so a test can show that an unknown village code does not fall back to
    // it.
    run("INSERT INTO c_umgu (xcode, umguname) VALUES (0, '영구역')");                              // district 0
    run("INSERT INTO c_zipcode (xcode, umgucode, ridongname) VALUES ('99101', 91, '가람리')");
    run("INSERT INTO c_zipcode (xcode, umgucode, ridongname) VALUES ('99102', 91, '나래리')");
    run("INSERT INTO c_zipcode (xcode, umgucode, ridongname) VALUES ('99201', 92, '다솜리')");
    // This village points at district 89, which has no row, so its own name resolves while its
    // district does not.
    run("INSERT INTO c_zipcode (xcode, umgucode, ridongname) VALUES ('99301', 89, '외딴리')");    // no district 89
    // The code "02501" keeps its leading zero so a test can show that codes are compared by value.
    run("INSERT INTO c_zipcode (xcode, umgucode, ridongname) VALUES ('02501', 92, '영리')");      // leading zero
    run("INSERT INTO c_zimok (xcode, xname) VALUES ('91', '시험지목')");
    // A one-syllable name, checked so that a very short name is still matched in full.
    run("INSERT INTO c_zimok (xcode, xname) VALUES ('92', '갑')");
    run("INSERT INTO c_ckkind (xcode, xname) VALUES (901, '시험측량')");
    run("INSERT INTO c_idnkind (xcode, xname) VALUES (901, '시험쪽')");
    run("INSERT INTO c_idngubun (xcode, xname) VALUES (901, '시험이동')");
    run("INSERT INTO c_bbkind (xcode, xname) VALUES (901, '시험종중')");
    run("INSERT INTO c_kpkind (xcode, xname) VALUES (901, '시험표석')");

    // The category tree has three levels. Level-2 code 4 hangs under a missing level-1 code 77,
    // level-3 code 3 under a missing level-2 code 99, and level-3 code 5 under level-2 code 4,
    // whose own parent is missing.
    run("INSERT INTO c_gubun1 (code1, name1) VALUES (1, '토지')");
    run("INSERT INTO c_gubun1 (code1, name1) VALUES (2, '임야')");
    // A level-1 name holding a percent sign, so it must be found by an exact match while the
    // pattern "토%" finds nothing.
    run("INSERT INTO c_gubun1 (code1, name1) VALUES (3, '토%지')");
    run("INSERT INTO c_gubun2 (code2, code1, name2) VALUES (1, 1, '카드')");
    run("INSERT INTO c_gubun2 (code2, code1, name2) VALUES (2, 1, '부책')");
    run("INSERT INTO c_gubun2 (code2, code1, name2) VALUES (3, 2, '카드')");
    run("INSERT INTO c_gubun2 (code2, code1, name2) VALUES (4, 77, '떠돌이')");   // parent missing
    run("INSERT INTO c_gubun3 (code3, code2, name3) VALUES (1, 1, '일반')");
    run("INSERT INTO c_gubun3 (code3, code2, name3) VALUES (2, 3, '일반')");
    run("INSERT INTO c_gubun3 (code3, code2, name3) VALUES (3, 99, '고아')");     // parent missing
    run("INSERT INTO c_gubun3 (code3, code2, name3) VALUES (5, 4, '미아')");      // grandparent missing

    // Parcel rows of survey maps and area book sheets.
    for (const char* row : {"(7, '25021', 0, 12, 3, '01', 10, 20)", "(7, '25021', 0, 12, 4, '01', 30, 40)",
                            "(7, '25022', 1, 5, NULL, '05', 50, 60)", "(8, '25021', 0, 1, 0, '02', 1, 1)",
                            "(70, '25021', 0, 2, 0, '02', 1, 1)",
                            "(5000000000, '25021', 0, 3, 0, '02', 1, 1)", "(5000000000, '25021', 0, 4, 0, '02', 1, 1)"})
        run(QStringLiteral("INSERT INTO c_ckjuso (xbun, xcode, san, juso1, juso2, zimok, xv, yv) VALUES ") + row);
    // Sheet 7 has two parcels with different xcode values; sheet 17 exists so a count for key 1
    // can show that keys are not matched as prefixes.
    for (const char* row : {"(7, '25021', 0, 12, 3, '01')", "(7, '25031', 0, 12, 3, '01')", "(17, '25031', 0, 1, 0, '00')"})
        run(QStringLiteral("INSERT INTO c_mzjuso (xbun, xcode, san, juso1, juso2, zimok) VALUES ") + row);
}

} // namespace

class TestC8LibLookup : public QObject {
    Q_OBJECT
    QString shared_;
    // Names the test functions that never change the fixture, so all their data rows can share one
    // loaded database.
    static bool readOnly() {
        const QByteArray f = QTest::currentTestFunction();
        return f == "lookups" || f == "memberLookups";
    }

private Q_SLOTS:
    // Supplies the global backend column that init fetches, so every test function runs once per
    // backend.
    void initTestCase_data() { VZ_BACKENDS(); }
    // The read-only tables share one database per backend; the others get a fresh one per row.
    void init() {
        QFETCH_GLOBAL(QString, backend);
        // The key joins backend and function name, so moving to another function or backend always
        // reloads even when both functions are read-only.
        const QString key = backend + '/' + QTest::currentTestFunction();
        if (readOnly() && Db::isOpen() && shared_ == key) return;
        // Opening the backend gives a fresh database, and the fixture is loaded on top of it
        // before shared_ records whether it may be reused.
        vztest::openBackend(backend);
        loadFixture();
        shared_ = readOnly() ? key : QString();
    }
    void cleanup() {
        // Read-only functions keep the database open for their next row; cleanupTestCase closes
        // whatever is left at the end.
        if (readOnly()) return;
        vztest::closeBackend();
    }
    void cleanupTestCase() { vztest::closeBackend(); }

    void memberLookups_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tel");
        QTest::addColumn<bool>("registered");
        QTest::newRow("registered id") << "kim" << "김철수" << "031-123-4567" << true;
        QTest::newRow("unregistered id") << "park" << "자료없음" << "000-0000" << false;
        QTest::newRow("empty id") << "" << "자료없음" << "000-0000" << false;
        // "%", "ki%" and "k_m" are compared as plain text, so none of them finds "kim".
        QTest::newRow("percent is no wildcard") << "%" << "자료없음" << "000-0000" << false;
        QTest::newRow("prefix with percent is no wildcard") << "ki%" << "자료없음" << "000-0000" << false;
        QTest::newRow("underscore is no wildcard") << "k_m" << "자료없음" << "000-0000" << false;
        // The tel column is expected empty because the fixture stored '' for this member, which
        // differs from the not-found text "000-0000".
        QTest::newRow("id holding a percent is found as typed") << "a%b" << "퍼센트" << "" << true;
        QTest::newRow("part of an id holding a percent") << "a%" << "자료없음" << "000-0000" << false;
    }
    void memberLookups() {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, tel);
        QFETCH(bool, registered);
        QCOMPARE(GetMemberName(id), name);
        QCOMPARE(GetMemberTel(id), tel);
        QCOMPARE(MemberIdExists(id), registered);
        // Reads the member code directly with a bound parameter, which compares exactly, and uses
        // 0 when no row exists. GetMemberCode must give the same value, and a registered id must
        // have a nonzero code.
        QSqlQuery q(Db::database());
        q.prepare("SELECT xcode FROM c_member WHERE xid = :aa");
        q.bindValue(":aa", id);
        QVERIFY(q.exec());
        const int code = q.next() ? q.value(0).toInt() : 0;
        QCOMPARE(registered, code != 0);
        QCOMPARE(GetMemberCode(id), code);
    }

    void lookups_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("c");
        QTest::addColumn<QString>("expected");
        // Adds one row; a, b and c are the arguments, read as text or as numbers depending on the
        // op, and expected is the result rendered as text.
        auto row = [](const char* tag, const char* op, const QString& a, const QString& b, const QString& c,
                      const QString& expected) { QTest::newRow(tag) << QString(op) << a << b << c << expected; };
        // Districts and villages.
        row("district code", "GetUmguCode", "시험면", "", "", "92");
        // Code lookups by name return 0 when nothing matches, including an empty name or one
        // holding "%" or "_".
        row("district code of an unknown name", "GetUmguCode", "없는면", "", "", "0");
        row("district name with percent is no pattern", "GetUmguCode", "시험%", "", "", "0");
        row("district name with underscore is no pattern", "GetUmguCode", "시험_", "", "", "0");
        row("empty district name", "GetUmguCode", "", "", "", "0");
        row("village code", "GetZipCode", "시험읍", "가람리", "", "99101");
        row("village code, second district", "GetZipCode", "시험면", "다솜리", "", "99201");
        // A village is looked up within its district only, and any miss gives the fixed code
        // "00000".
        row("village of another district", "GetZipCode", "시험읍", "다솜리", "", "00000");
        row("unknown district", "GetZipCode", "없는읍", "가람리", "", "00000");
        row("district pattern matches nothing", "GetZipCode", "시험%", "가람리", "", "00000");
        row("village pattern matches nothing", "GetZipCode", "시험읍", "가람%", "", "00000");
        row("village underscore matches nothing", "GetZipCode", "시험읍", "가람_", "", "00000");
        row("empty village", "GetZipCode", "시험읍", "", "", "00000");
        // The second argument chooses the part returned: 1 gives the district name, 2 the village
        // name.
        row("district of a village code", "GetRidongName", "99102", "1", "", "시험읍");
        row("village of a village code", "GetRidongName", "99102", "2", "", "나래리");
        // Any code that is not registered gives the fixed text "미등록", never an error.
        row("unknown code, district", "GetRidongName", "99999", "1", "", "미등록");
        row("unknown code, village", "GetRidongName", "99999", "2", "", "미등록");
        row("unknown code does not fall back to district 0", "GetRidongName", "88888", "1", "", "미등록");
        // A village whose district row is missing still returns its own name, while asking for its
        // district gives the unregistered text.
        row("village whose district is missing, village", "GetRidongName", "99301", "2", "", "외딴리");
        row("village whose district is missing, district", "GetRidongName", "99301", "1", "", "미등록");
        row("code with leading zero", "GetRidongName", "02501", "2", "", "영리");
        // "2501" and " 99101" find rows stored as "02501" and "99101", so the code is read as a
        // number before comparing.
        row("code compared by value", "GetRidongName", "2501", "1", "", "시험면");
        row("code with a leading blank", "GetRidongName", " 99101", "2", "", "가람리");
        // Empty, non-numeric or pattern-like codes give the unregistered text rather than
        // throwing.
        row("empty code is unregistered, not an error", "GetRidongName", "", "2", "", "미등록");
        row("letters are unregistered, not an error", "GetRidongName", "abc", "1", "", "미등록");
        row("pattern code is unregistered", "GetRidongName", "9910%", "2", "", "미등록");
        // Land categories.
        row("land-category code", "GetZimokCode", "시험지목", "", "", "91");
        row("land-category code of one syllable", "GetZimokCode", "갑", "", "", "92");
        // Land-category lookups use "00" as the not-found code and "자료없슴" as the not-found name, a
        // different text from the one the kind lookups return.
        row("land-category pattern", "GetZimokCode", "시험%", "", "", "00");
        row("empty land category", "GetZimokCode", "", "", "", "00");
        row("land-category name", "GetZimokName", "91", "", "", "시험지목");
        row("no land category", "GetZimokName", "00", "", "", "자료없슴");
        row("land-category code pattern", "GetZimokName", "9%", "", "", "자료없슴");
        row("land-category code underscore", "GetZimokName", "9_", "", "", "자료없슴");
        // Kinds.
        row("survey kind name", "GetCkKindName", "901", "", "", "시험측량");
        row("unknown survey kind", "GetCkKindName", "999", "", "", "자료없음");
        row("survey kind code", "GetCkKindCode", "시험측량", "", "", "901");
        row("survey kind pattern", "GetCkKindCode", "시험%", "", "", "0");
        // A name that stands for all kinds has no row, so its code is 0 like any other miss.
        row("'전체' is no kind", "GetCkKindCode", "전체", "", "", "0");
        row("page kind name", "GetIdnKindName", "901", "", "", "시험쪽");
        row("unknown page kind", "GetIdnKindName", "999", "", "", "자료없음");
        row("page kind code", "GetIdnKindCode", "시험쪽", "", "", "901");
        row("page kind pattern", "GetIdnKindCode", "시험_", "", "", "0");
        row("movement kind name", "GetIdnGubunName", "901", "", "", "시험이동");
        row("unknown movement kind", "GetIdnGubunName", "999", "", "", "자료없음");
        row("movement kind code", "GetIdnGubunCode", "시험이동", "", "", "901");
        row("movement kind pattern", "GetIdnGubunCode", "시험%", "", "", "0");
        row("clan page kind name", "GetBbKindName", "901", "", "", "시험종중");
        row("unknown clan page kind", "GetBbKindName", "999", "", "", "자료없음");
        row("clan page kind code", "GetBbKindCode", "시험종중", "", "", "901");
        row("clan page kind pattern", "GetBbKindCode", "%", "", "", "0");
        row("marker page kind name", "GetKpKindName", "901", "", "", "시험표석");
        row("unknown marker page kind", "GetKpKindName", "999", "", "", "자료없음");
        row("marker page kind code", "GetKpKindCode", "시험표석", "", "", "901");
        row("marker page kind pattern", "GetKpKindCode", "시험%", "", "", "0");
        // Category tree.
        row("level-1 name", "GetGubun1Name", "1", "", "", "토지");
        row("unknown level-1 code", "GetGubun1Name", "9", "", "", "자료없슴");
        // For level 2, the second argument 1 gives the row's own name and 2 gives its parent's
        // name.
        row("level-2 own name", "GetGubun2Name", "2", "1", "", "부책");
        row("level-2 parent name", "GetGubun2Name", "2", "2", "", "토지");
        row("level-2 with missing parent, own name", "GetGubun2Name", "4", "1", "", "떠돌이");
        // A missing parent gives the not-found text only for the level that is missing; the row's
        // own name still resolves.
        row("level-2 with missing parent, parent", "GetGubun2Name", "4", "2", "", "자료없슴");
        row("unknown level-2 code", "GetGubun2Name", "99", "1", "", "자료없슴");
        // For level 3, the second argument 3 gives the own name, 2 the parent and 1 the
        // grandparent.
        row("level-3 own name", "GetGubun3Name", "2", "3", "", "일반");
        row("level-3 parent name", "GetGubun3Name", "2", "2", "", "카드");
        row("level-3 grandparent name", "GetGubun3Name", "2", "1", "", "임야");
        row("level-3 first branch grandparent", "GetGubun3Name", "1", "1", "", "토지");
        row("level-3 with missing parent, own name", "GetGubun3Name", "3", "3", "", "고아");
        row("level-3 with missing parent, parent", "GetGubun3Name", "3", "2", "", "자료없슴");
        row("level-3 with missing parent, grandparent", "GetGubun3Name", "3", "1", "", "자료없슴");
        // Level-3 code 5 finds its parent, level-2 code 4, even though that parent's own parent is
        // missing.
        row("level-3 with missing grandparent, parent", "GetGubun3Name", "5", "2", "", "떠돌이");
        row("level-3 with missing grandparent, grandparent", "GetGubun3Name", "5", "1", "", "자료없슴");
        row("unknown level-3 code", "GetGubun3Name", "42", "3", "", "자료없슴");
        row("level-1 code", "GetGubun1Code", "토지", "", "", "1");
        row("level-1 pattern matches nothing", "GetGubun1Code", "토%", "", "", "0");
        row("level-1 name holding a percent", "GetGubun1Code", "토%지", "", "", "3");
        row("level-2 code", "GetGubun2Code", "토지", "카드", "", "1");
        // The same level-2 name exists under two parents, and the level-1 name decides which code
        // comes back: 1 under the first branch, 3 under the second.
        row("same level-2 name under another parent", "GetGubun2Code", "임야", "카드", "", "3");
        row("level-2 name only under another parent", "GetGubun2Code", "임야", "부책", "", "0");
        row("level-2 code, level-1 pattern", "GetGubun2Code", "토%", "카드", "", "0");
        row("level-3 code", "GetGubun3Code", "임야", "카드", "일반", "2");
        row("level-3 code, first branch", "GetGubun3Code", "토지", "카드", "일반", "1");
        row("level-3 name only under another parent", "GetGubun3Code", "토지", "부책", "일반", "0");
        row("level-3 of an unknown level 1", "GetGubun3Code", "없음", "카드", "일반", "0");
        // Parcel counts.
        row("parcels of a survey map", "CountCkJuso", "7", "", "", "3");
        row("one parcel", "CountCkJuso", "8", "", "", "1");
        row("survey map without parcels", "CountCkJuso", "9", "", "", "0");
        row("parcels of an area book sheet", "CountMzJuso", "7", "", "", "2");
        row("area book sheet without parcels", "CountMzJuso", "8", "", "", "0");
        // Key 1 counts 0 even though sheet 17 exists, so keys are compared whole and not as
        // prefixes.
        row("key 1 is not a prefix of 17", "CountMzJuso", "1", "", "", "0");
        // The key is parsed with toLongLong, so 5000000000 reaches CountCkJuso without being cut
        // to 32 bits.
        row("64-bit map key", "CountCkJuso", "5000000000", "", "", "2");
    }
    void lookups() {
        QFETCH(QString, op);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, c);
        QFETCH(QString, expected);
        // Empty arguments convert to 0, which no op that reads a number relies on as a real code.
        const int ia = a.toInt();
        const int ib = b.toInt();
        QString got;
        if (op == "GetUmguCode") got = QString::number(GetUmguCode(a));
        else if (op == "GetZipCode") got = GetZipCode(a, b);
        else if (op == "GetRidongName") got = GetRidongName(a, ib);
        else if (op == "GetZimokCode") got = GetZimokCode(a);
        else if (op == "GetZimokName") got = GetZimokName(a);
        else if (op == "GetCkKindName") got = GetCkKindName(ia);
        else if (op == "GetCkKindCode") got = QString::number(GetCkKindCode(a));
        else if (op == "GetIdnKindName") got = GetIdnKindName(ia);
        else if (op == "GetIdnKindCode") got = QString::number(GetIdnKindCode(a));
        else if (op == "GetIdnGubunName") got = GetIdnGubunName(ia);
        else if (op == "GetIdnGubunCode") got = QString::number(GetIdnGubunCode(a));
        else if (op == "GetBbKindName") got = GetBbKindName(ia);
        else if (op == "GetBbKindCode") got = QString::number(GetBbKindCode(a));
        else if (op == "GetKpKindName") got = GetKpKindName(ia);
        else if (op == "GetKpKindCode") got = QString::number(GetKpKindCode(a));
        else if (op == "GetGubun1Name") got = GetGubun1Name(ia);
        else if (op == "GetGubun2Name") got = GetGubun2Name(ia, ib);
        else if (op == "GetGubun3Name") got = GetGubun3Name(ia, ib);
        else if (op == "GetGubun1Code") got = QString::number(GetGubun1Code(a));
        else if (op == "GetGubun2Code") got = QString::number(GetGubun2Code(a, b));
        else if (op == "GetGubun3Code") got = QString::number(GetGubun3Code(a, b, c));
        else if (op == "CountCkJuso") got = QString::number(CountCkJuso(a.toLongLong()));
        else if (op == "CountMzJuso") got = QString::number(CountMzJuso(a.toLongLong()));
        else QFAIL(qPrintable("unknown op " + op));
        QCOMPARE(got, expected);
    }

    // Each registered village resolves to its own district and name, and back to its code.
    void everySampleVillageRoundTrips() {
        QSqlQuery q(Db::database());
        // The inner join leaves out villages whose district has no row, such as district 89, and
        // the filter leaves out district 0.
        QVERIFY(q.exec("SELECT c_zipcode.xcode, c_zipcode.ridongname, c_umgu.umguname FROM c_zipcode, c_umgu "
                       "WHERE c_zipcode.umgucode = c_umgu.xcode AND c_zipcode.umgucode > 0"));
        int n = 0;
        while (q.next()) {
            const QString code = q.value(0).toString();
            QCOMPARE(GetRidongName(code, 1), q.value(2).toString());
            QCOMPARE(GetRidongName(code, 2), q.value(1).toString());
            // Going back from district and village names to the code must give the stored text
            // exactly, including a leading zero as in "02501".
            QCOMPARE(GetZipCode(q.value(2).toString(), q.value(1).toString()), code);
            ++n;
        }
        // The fixture adds four villages that join, so at least five more must come from the
        // sample data the backend opens with.
        QVERIFY(n >= 9);
    }

    void lookupOnLostConnectionIsAnError() {
        // After the connection is dropped, each lookup throws VzError rather than returning a
        // not-found value. This function is not read-only, so cleanup closes the backend and the
        // next init opens a fresh one.
        Db::disconnect();
        QVERIFY_THROWS_EXCEPTION(VzError, GetUmguCode("시험면"));
        QVERIFY_THROWS_EXCEPTION(VzError, GetZipCode("시험읍", "가람리"));
        QVERIFY_THROWS_EXCEPTION(VzError, GetMemberName("kim"));
    }
};

QTEST_MAIN(TestC8LibLookup)
#include "tst_c8lib_lookup.moc"
