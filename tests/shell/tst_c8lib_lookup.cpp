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

void run(const QString& sql) {
    QSqlQuery q(Db::database());
    if (!q.exec(sql)) QFAIL(qPrintable(sql + ": " + q.lastError().text()));
}

bool tableExists(const QString& table) {
    QSqlQuery q(Db::database());
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
}

// Members, extra villages, a category tree with gaps and the parcel rows of two maps.
void loadFixture() {
    run("INSERT INTO c_member (xname, xid, xpass, xpart, xtel, xpower) VALUES ('김철수', 'kim', '', '', '031-123-4567', 1)");
    run("INSERT INTO c_member (xname, xid, xpass, xpart, xtel, xpower) VALUES ('퍼센트', 'a%b', '', '', '', 2)");
    run("INSERT INTO c_member (xname, xid, xpass, xpart, xtel, xpower) VALUES ('이영희', 'lee', '', '', '', 2)");

    run("INSERT INTO c_zipcode (xcode, umgucode, ridongname) VALUES ('30011', 9, '외딴리')");    // no district 9
    run("INSERT INTO c_zipcode (xcode, umgucode, ridongname) VALUES ('02501', 2, '영리')");      // leading zero
    run("INSERT INTO c_umgu (xcode, umguname) VALUES (0, '영구역')");                            // district 0

    run("INSERT INTO c_gubun1 (code1, name1) VALUES (1, '토지')");
    run("INSERT INTO c_gubun1 (code1, name1) VALUES (2, '임야')");
    run("INSERT INTO c_gubun1 (code1, name1) VALUES (3, '토%지')");
    run("INSERT INTO c_gubun2 (code2, code1, name2) VALUES (1, 1, '카드')");
    run("INSERT INTO c_gubun2 (code2, code1, name2) VALUES (2, 1, '부책')");
    run("INSERT INTO c_gubun2 (code2, code1, name2) VALUES (3, 2, '카드')");
    run("INSERT INTO c_gubun2 (code2, code1, name2) VALUES (4, 77, '떠돌이')");   // parent missing
    run("INSERT INTO c_gubun3 (code3, code2, name3) VALUES (1, 1, '일반')");
    run("INSERT INTO c_gubun3 (code3, code2, name3) VALUES (2, 3, '일반')");
    run("INSERT INTO c_gubun3 (code3, code2, name3) VALUES (3, 99, '고아')");     // parent missing
    run("INSERT INTO c_gubun3 (code3, code2, name3) VALUES (5, 4, '미아')");      // grandparent missing

    // The parcel tables of survey maps and area book sheets.
    if (!tableExists("c_ckjuso"))
        run("CREATE TABLE c_ckjuso (xbun BIGINT NOT NULL, xcode VARCHAR(5) NOT NULL, san INTEGER NOT NULL,"
            " juso1 INTEGER NOT NULL, juso2 INTEGER, zimok VARCHAR(2) NOT NULL, xv INTEGER NOT NULL, yv INTEGER NOT NULL)");
    if (!tableExists("c_mzjuso"))
        run("CREATE TABLE c_mzjuso (xbun BIGINT NOT NULL, xcode VARCHAR(5) NOT NULL, san INTEGER NOT NULL,"
            " juso1 INTEGER NOT NULL, juso2 INTEGER, zimok VARCHAR(2) NOT NULL)");
    for (const char* row : {"(7, '25021', 0, 12, 3, '01', 10, 20)", "(7, '25021', 0, 12, 4, '01', 30, 40)",
                            "(7, '25022', 1, 5, NULL, '05', 50, 60)", "(8, '25021', 0, 1, 0, '02', 1, 1)",
                            "(70, '25021', 0, 2, 0, '02', 1, 1)",
                            "(5000000000, '25021', 0, 3, 0, '02', 1, 1)", "(5000000000, '25021', 0, 4, 0, '02', 1, 1)"})
        run(QStringLiteral("INSERT INTO c_ckjuso (xbun, xcode, san, juso1, juso2, zimok, xv, yv) VALUES ") + row);
    for (const char* row : {"(7, '25021', 0, 12, 3, '01')", "(7, '25031', 0, 12, 3, '01')", "(17, '25031', 0, 1, 0, '00')"})
        run(QStringLiteral("INSERT INTO c_mzjuso (xbun, xcode, san, juso1, juso2, zimok) VALUES ") + row);
}

} // namespace

class TestC8LibLookup : public QObject {
    Q_OBJECT
    QString shared_;
    static bool readOnly() {
        const QByteArray f = QTest::currentTestFunction();
        return f == "lookups" || f == "memberLookups";
    }

private Q_SLOTS:
    void initTestCase_data() { VZ_BACKENDS(); }
    // The read-only tables share one database per backend; the others get a fresh one per row.
    void init() {
        QFETCH_GLOBAL(QString, backend);
        const QString key = backend + '/' + QTest::currentTestFunction();
        if (readOnly() && Db::isOpen() && shared_ == key) return;
        vztest::openBackend(backend);
        loadFixture();
        shared_ = readOnly() ? key : QString();
    }
    void cleanup() {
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
        QTest::newRow("percent is no wildcard") << "%" << "자료없음" << "000-0000" << false;
        QTest::newRow("prefix with percent is no wildcard") << "ki%" << "자료없음" << "000-0000" << false;
        QTest::newRow("underscore is no wildcard") << "k_m" << "자료없음" << "000-0000" << false;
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
        auto row = [](const char* tag, const char* op, const QString& a, const QString& b, const QString& c,
                      const QString& expected) { QTest::newRow(tag) << QString(op) << a << b << c << expected; };
        // Districts and villages.
        row("district code", "GetUmguCode", "하늘면", "", "", "2");
        row("district code of an unknown name", "GetUmguCode", "없는면", "", "", "0");
        row("district name with percent is no pattern", "GetUmguCode", "하늘%", "", "", "0");
        row("district name with underscore is no pattern", "GetUmguCode", "하늘_", "", "", "0");
        row("empty district name", "GetUmguCode", "", "", "", "0");
        row("village code", "GetZipCode", "벨모르읍", "중앙리", "", "25021");
        row("village code, second district", "GetZipCode", "하늘면", "바람리", "", "25032");
        row("village of another district", "GetZipCode", "벨모르읍", "구름리", "", "00000");
        row("unknown district", "GetZipCode", "없는읍", "중앙리", "", "00000");
        row("district pattern matches nothing", "GetZipCode", "벨모르%", "중앙리", "", "00000");
        row("village pattern matches nothing", "GetZipCode", "벨모르읍", "중앙%", "", "00000");
        row("empty village", "GetZipCode", "벨모르읍", "", "", "00000");
        row("district of a village code", "GetRidongName", "25021", "1", "", "벨모르읍");
        row("village of a village code", "GetRidongName", "25021", "2", "", "중앙리");
        row("unknown code, district", "GetRidongName", "99999", "1", "", "미등록");
        row("unknown code, village", "GetRidongName", "99999", "2", "", "미등록");
        row("unknown code does not fall back to district 0", "GetRidongName", "88888", "1", "", "미등록");
        row("village whose district is missing, village", "GetRidongName", "30011", "2", "", "외딴리");
        row("village whose district is missing, district", "GetRidongName", "30011", "1", "", "미등록");
        row("code with leading zero", "GetRidongName", "02501", "2", "", "영리");
        row("code compared by value", "GetRidongName", "2501", "1", "", "하늘면");
        row("code with a leading blank", "GetRidongName", " 25021", "2", "", "중앙리");
        row("empty code is unregistered, not an error", "GetRidongName", "", "2", "", "미등록");
        row("letters are unregistered, not an error", "GetRidongName", "abc", "1", "", "미등록");
        row("pattern code is unregistered", "GetRidongName", "2502%", "2", "", "미등록");
        // Land categories.
        row("land-category code", "GetZimokCode", "과수원", "", "", "03");
        row("land-category code of one syllable", "GetZimokCode", "대", "", "", "08");
        row("land-category pattern", "GetZimokCode", "과수%", "", "", "00");
        row("empty land category", "GetZimokCode", "", "", "", "00");
        row("land-category name", "GetZimokName", "03", "", "", "과수원");
        row("no land category", "GetZimokName", "00", "", "", "자료없슴");
        row("land-category code pattern", "GetZimokName", "0%", "", "", "자료없슴");
        row("land-category code without its zero", "GetZimokName", "3", "", "", "자료없슴");
        // Kinds.
        row("survey kind name", "GetCkKindName", "1", "", "", "분할측량");
        row("unknown survey kind", "GetCkKindName", "99", "", "", "자료없음");
        row("survey kind code", "GetCkKindCode", "경계복원측량", "", "", "2");
        row("survey kind pattern", "GetCkKindCode", "분할%", "", "", "0");
        row("'전체' is no kind", "GetCkKindCode", "전체", "", "", "0");
        row("page kind name", "GetIdnKindName", "2", "", "", "결의서");
        row("page kind 0", "GetIdnKindName", "0", "", "", "자료없음");
        row("page kind code", "GetIdnKindCode", "도면", "", "", "4");
        row("movement kind name", "GetIdnGubunName", "3", "", "", "지목변경");
        row("movement kind code", "GetIdnGubunCode", "합병", "", "", "2");
        row("movement kind pattern", "GetIdnGubunCode", "합%", "", "", "0");
        row("clan page kind name", "GetBbKindName", "2", "", "", "등록대장");
        row("clan page kind code", "GetBbKindCode", "첨부서류", "", "", "3");
        row("unknown clan page kind", "GetBbKindCode", "없음", "", "", "0");
        row("marker page kind name", "GetKpKindName", "3", "", "", "약도");
        row("unknown marker page kind", "GetKpKindName", "4", "", "", "자료없음");
        row("marker page kind code", "GetKpKindCode", "점의조서", "", "", "2");
        // Category tree.
        row("level-1 name", "GetGubun1Name", "1", "", "", "토지");
        row("unknown level-1 code", "GetGubun1Name", "9", "", "", "자료없슴");
        row("level-2 own name", "GetGubun2Name", "2", "1", "", "부책");
        row("level-2 parent name", "GetGubun2Name", "2", "2", "", "토지");
        row("level-2 with missing parent, own name", "GetGubun2Name", "4", "1", "", "떠돌이");
        row("level-2 with missing parent, parent", "GetGubun2Name", "4", "2", "", "자료없슴");
        row("unknown level-2 code", "GetGubun2Name", "99", "1", "", "자료없슴");
        row("level-3 own name", "GetGubun3Name", "2", "3", "", "일반");
        row("level-3 parent name", "GetGubun3Name", "2", "2", "", "카드");
        row("level-3 grandparent name", "GetGubun3Name", "2", "1", "", "임야");
        row("level-3 first branch grandparent", "GetGubun3Name", "1", "1", "", "토지");
        row("level-3 with missing parent, own name", "GetGubun3Name", "3", "3", "", "고아");
        row("level-3 with missing parent, parent", "GetGubun3Name", "3", "2", "", "자료없슴");
        row("level-3 with missing parent, grandparent", "GetGubun3Name", "3", "1", "", "자료없슴");
        row("level-3 with missing grandparent, parent", "GetGubun3Name", "5", "2", "", "떠돌이");
        row("level-3 with missing grandparent, grandparent", "GetGubun3Name", "5", "1", "", "자료없슴");
        row("unknown level-3 code", "GetGubun3Name", "42", "3", "", "자료없슴");
        row("level-1 code", "GetGubun1Code", "토지", "", "", "1");
        row("level-1 pattern matches nothing", "GetGubun1Code", "토%", "", "", "0");
        row("level-1 name holding a percent", "GetGubun1Code", "토%지", "", "", "3");
        row("level-2 code", "GetGubun2Code", "토지", "카드", "", "1");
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
        row("key 1 is not a prefix of 17", "CountMzJuso", "1", "", "", "0");
        row("64-bit map key", "CountCkJuso", "5000000000", "", "", "2");
    }
    void lookups() {
        QFETCH(QString, op);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, c);
        QFETCH(QString, expected);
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
        QVERIFY(q.exec("SELECT c_zipcode.xcode, c_zipcode.ridongname, c_umgu.umguname FROM c_zipcode, c_umgu "
                       "WHERE c_zipcode.umgucode = c_umgu.xcode AND c_zipcode.umgucode > 0"));
        int n = 0;
        while (q.next()) {
            const QString code = q.value(0).toString();
            QCOMPARE(GetRidongName(code, 1), q.value(2).toString());
            QCOMPARE(GetRidongName(code, 2), q.value(1).toString());
            QCOMPARE(GetZipCode(q.value(2).toString(), q.value(1).toString()), code);
            ++n;
        }
        QVERIFY(n >= 9);
    }

    void lookupOnLostConnectionIsAnError() {
        Db::disconnect();
        QVERIFY_THROWS_EXCEPTION(VzError, GetUmguCode("하늘면"));
        QVERIFY_THROWS_EXCEPTION(VzError, GetZipCode("벨모르읍", "중앙리"));
        QVERIFY_THROWS_EXCEPTION(VzError, GetMemberName("kim"));
    }
};

QTEST_MAIN(TestC8LibLookup)
#include "tst_c8lib_lookup.moc"
