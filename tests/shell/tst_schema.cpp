// The schema on both backends: every table with its columns, the column order of tables that
// are filled by position, 64-bit document keys, the uniqueness the program relies on, and an
// index under every search path.
#include "test_support.h"

#include "platform/db.h"
#include "shell/schema.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {

// Expected shape of one table, as tableHasExactlyItsColumns and positionalInsertLandsInOrder read
// it: the table name, its data columns, the key column the database draws if any, and whether
// column order counts.
struct TableSpec {
    const char* table;
    QStringList columns;   // data columns; in insert order where the table is filled by position
    // An empty string means the table draws no key; otherwise tableHasExactlyItsColumns requires
    // this column to appear exactly once and takes it out before comparing the data columns.
    const char* identity;  // the key the database draws, or ""
    // When true, the table's columns minus the identity must match `columns` in order; when false,
    // only the same names are required, in any order.
    bool positional;       // filled by position: the data columns in exactly this order
};

// Splits a space-separated list into names, dropping empty parts, so "xcode xname" gives {"xcode",
// "xname"} and doubled spaces add nothing.
QStringList words(const char* s) { return QString::fromLatin1(s).split(' ', Qt::SkipEmptyParts); }

// The table specifications, built once on first call as a function-local static and shared by
// every caller; c_azcard, c_kpinfor and c_bbinfor have no entry here and are checked on their own.
const QList<TableSpec>& tables() {
    static const QList<TableSpec> t{
        {"c_member", words("xname xid xpass xpart xtel xpower"), "xcode", false},
        {"c_gubun1", words("name1"), "code1", true},
        {"c_gubun2", words("code1 name2"), "code2", true},
        {"c_gubun3", words("code2 name3"), "code3", true},
        {"c_azck", words("xdate xcount"), "", true},
        {"c_umgu", words("xcode umguname"), "", false},
        {"c_zipcode", words("xcode umgucode ridongname"), "", false},
        {"c_zimok", words("xcode xname"), "", false},
        {"c_ckkind", words("xcode xname"), "", false},
        {"c_idnkind", words("xcode xname"), "", false},
        {"c_idngubun", words("xcode xname"), "", false},
        {"c_bbkind", words("xcode xname"), "", false},
        {"c_kpkind", words("xcode xname"), "", false},
        {"c_cardfile2", words("xcode gubun juso1 juso2 juso3 frck fpath fname iuser idate itime"), "xbun", false},
        {"c_cardfile", words("xcode gubun juso1 juso2 juso3 frck fpath fname"), "xbun", false},
        {"c_ckfile", words("edate ename sdate sname xkind xscale doho ltx lty rtx rty lbx lby rbx rby remark fpath fname iuser idate itime"), "xbun", false},
        {"c_ckjuso", words("xbun xcode san juso1 juso2 zimok xv yv"), "", false},
        {"c_ckextfile", words("xbun kind fname"), "", false},
        {"c_mzfile", words("xdate xkind xscale doho remark fpath fname"), "xbun", true},
        {"c_mzjuso", words("xbun xcode san juso1 juso2 zimok"), "", true},
        {"c_gdbfile", words("edate ename sdate sname xkind remark fpath fname iuser idate itime"), "xbun", false},
        {"c_gdbjuso", words("xbun xcode san juso1 juso2 zimok"), "", false},
        {"c_gdbextfile", words("xbun kind fname"), "", false},
        {"c_zifile", words("xcode san doho xscale remark fpath fname"), "xbun", false},
        {"c_wdfile", words("xcode doho xscale remark fpath fname"), "xbun", false},
        {"c_pdfile", words("xcode san doho xscale remark fpath fname"), "xbun", false},
        {"c_idnbook", words("sdate kname bname regcode iuser idate itime"), "xcode", false},
        {"c_idnfile", words("xcode fcode xkind gkind fpath fname"), "", true},
        {"c_idnown", words("xcode fcode oname oreg"), "", true},
        {"c_idnbefor", words("xcode fcode zipcode san juso1 juso2"), "", true},
        {"c_idnafter", words("xcode fcode zipcode san juso1 juso2"), "", true},
        {"c_kpbook", words("kname bname regcode iuser idate itime"), "xcode", false},
        {"c_kpfile", words("xcode fcode bkind zipcode san juso1 juso2 fpath fname"), "", true},
        {"c_bbbook", words("kname bname regcode iuser idate itime"), "xcode", false},
        {"c_bbfile", words("xcode fcode bkind bname bid fpath fname"), "", true},
    };
    return t;
}

// Column names of a table as the driver's record reports them, lower-cased so both backends
// compare alike; a table that does not exist gives an empty record and so an empty list.
QStringList columnsOf(const QString& table) {
    const QSqlRecord rec = Db::database().record(table);
    QStringList names;
    for (int i = 0; i < rec.count(); ++i) names << rec.fieldName(i).toLower();
    return names;
}

// Named placeholders with the letter doubled, in the form run() binds: n = 3 gives ":aa, :bb,
// :cc". Names come from 'a' + i, so the scheme covers at most 26 values; the rows here use at most
// 9.
QString placeholders(int n) {
    QStringList p;
    for (int i = 0; i < n; ++i) p << QStringLiteral(":%1%1").arg(QChar('a' + i));
    return p.join(QStringLiteral(", "));
}

// Prepares, binds and executes one statement on the test database and returns whether it ran. A
// prepare failure returns false without executing. The error text is written only when `error` is
// given, and the executed query is handed back through `out` so the caller can step through its
// result.
bool run(const QString& sql, const QVariantList& values = {}, QString* error = nullptr, QSqlQuery* out = nullptr) {
    QSqlQuery q(Db::database());
    if (!q.prepare(sql)) { if (error) *error = q.lastError().text(); return false; }
    // values[i] is bound to the name placeholders() gives position i, so values[0] goes to :aa
    // wherever :aa stands in the text; the list must follow the placeholder letters, not the order
    // they appear in.
    for (int i = 0; i < values.size(); ++i) q.bindValue(QStringLiteral(":%1%1").arg(QChar('a' + i)), values[i]);
    const bool ok = q.exec();
    if (!ok && error) *error = q.lastError().text();
    // The query is moved out after exec so its result set, such as the row a `returning` clause
    // yields, stays readable by the caller.
    if (out) *out = std::move(q);
    return ok;
}

bool isPg() { return vztest::currentBackend() == QLatin1String("postgres"); }

// Shared data for the three key tests: each row gives a document table, its drawn key column, a
// second column the inserts fill, and the detail tables whose rows refer to that key.
void documentKeys() {
    QTest::addColumn<QString>("master");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("fill");     // a column the insert names besides the key
    QTest::addColumn<QStringList>("details");
    QTest::newRow("colour cards") << "c_cardfile2" << "xbun" << "fname" << QStringList{};
    QTest::newRow("black-and-white cards") << "c_cardfile" << "xbun" << "fname" << QStringList{};
    QTest::newRow("survey maps") << "c_ckfile" << "xbun" << "fname" << QStringList{"c_ckjuso", "c_ckextfile"};
    QTest::newRow("area books") << "c_mzfile" << "xbun" << "fname" << QStringList{"c_mzjuso"};
    QTest::newRow("gdb files") << "c_gdbfile" << "xbun" << "fname" << QStringList{"c_gdbjuso", "c_gdbextfile"};
    QTest::newRow("cadastral maps") << "c_zifile" << "xbun" << "fname" << QStringList{};
    QTest::newRow("detailed maps") << "c_wdfile" << "xbun" << "fname" << QStringList{};
    QTest::newRow("closed maps") << "c_pdfile" << "xbun" << "fname" << QStringList{};
    QTest::newRow("resolution books") << "c_idnbook" << "xcode" << "regcode"
                                      << QStringList{"c_idnfile", "c_idnown", "c_idnbefor", "c_idnafter"};
    // c_kpinfor and c_bbinfor have no TableSpec, so their columns are known here only through
    // columnsOf in documentKeyHoldsBeyond32Bits.
    QTest::newRow("control-point books") << "c_kpbook" << "xcode" << "regcode" << QStringList{"c_kpfile", "c_kpinfor"};
    QTest::newRow("clan books") << "c_bbbook" << "xcode" << "regcode" << QStringList{"c_bbfile", "c_bbinfor"};
}

} // namespace

// Runs every test once per backend row that initTestCase_data supplies, reopening the database
// between tests only when the previous test may have written to it.
class TestSchema : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Supplies the global data rows; init reads a `backend` string from each one.
    void initTestCase_data() { VZ_BACKENDS(); }
    // A fresh database for every test that writes; the tests that only read the schema share
    // one (a new PostgreSQL database per row would make the run slow).
    void init() {
        // The backend of the current global row, compared with the one already open to decide
        // whether to switch.
        QFETCH_GLOBAL(QString, backend);
        // Reopens when the previous test wrote (dirty_) or the backend changes; dirty_ starts
        // true, so the first test always opens one.
        if (dirty_ || backend != vztest::currentBackend()) vztest::openBackend(backend, false);
        // Cleared here and set again in cleanup, so one test's writes can only force a reopen for
        // the next test.
        dirty_ = false;
    }
    void cleanup() {
        // Test functions that leave the database unchanged. Any name not listed, including any
        // test added later, marks the database dirty; listing a test here that writes would let
        // its rows leak into the next test.
        static const QStringList readOnly{"everyDeclaredTableIsCreated", "tableHasExactlyItsColumns",
                                          "scratchAndInformationTablesHaveTheirFixedColumns", "searchPathUsesAnIndex"};
        // currentTestFunction gives the bare function name, which is compared with the list; each
        // data row of a writing test sets dirty_, so every row starts on a fresh database.
        dirty_ = !readOnly.contains(QLatin1String(QTest::currentTestFunction()));
    }
    void cleanupTestCase() { vztest::closeBackend(); }

    // Checks three ways: every table Schema declares exists in the database (matched
    // case-insensitively, since backends may report names in another case), every TableSpec table
    // is declared, and the three tables without a spec are declared too.
    void everyDeclaredTableIsCreated() {
        const QStringList have = Db::database().tables();
        for (const QString& t : Schema::tableNames()) QVERIFY2(have.contains(t, Qt::CaseInsensitive), qPrintable(t));
        for (const TableSpec& s : tables())
            QVERIFY2(Schema::tableNames().contains(QLatin1String(s.table)), s.table);
        for (const char* t : {"c_azcard", "c_kpinfor", "c_bbinfor"})
            QVERIFY2(Schema::tableNames().contains(QLatin1String(t)), t);
    }

    // One data row per TableSpec, named after its table, so a failure names the table at fault.
    void tableHasExactlyItsColumns_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QString>("identity");
        QTest::addColumn<bool>("positional");
        for (const TableSpec& s : tables())
            QTest::newRow(s.table) << QString::fromLatin1(s.table) << s.columns << QString::fromLatin1(s.identity) << s.positional;
    }
    // Worked case: if c_gubun2 reports (code2, code1, name2), removing the identity code2 leaves
    // (code1, name2), which is compared in order because the table is positional.
    void tableHasExactlyItsColumns() {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        QFETCH(QString, identity);
        QFETCH(bool, positional);
        QStringList have = columnsOf(table);
        // An empty column list means the table is missing, which is reported as such instead of as
        // a column mismatch.
        QVERIFY2(!have.isEmpty(), qPrintable(table + " missing"));
        if (!identity.isEmpty()) {
            // removeAll returns how many entries it dropped, so 1 proves the identity is present
            // exactly once and also removes it before the comparison.
            QVERIFY2(have.removeAll(identity) == 1, qPrintable(identity));
        }
        if (positional) {
            // A positional insert fills the data columns in this order, nothing else.
            QCOMPARE(have, columns);
        } else {
            // For tables filled by column name, sorting both lists reduces the check to the same
            // names; a duplicated or extra column still makes the lists differ.
            std::sort(have.begin(), have.end());
            std::sort(columns.begin(), columns.end());
            QCOMPARE(have, columns);
        }
    }

    // c_azcard and the two information tables have no TableSpec; only the columns statements rely
    // on are pinned here, so other columns of the information tables may vary.
    void scratchAndInformationTablesHaveTheirFixedColumns() {
        // The third column of c_azcard is never named by a statement; only the order matters.
        const QStringList az = columnsOf("c_azcard");
        // Four columns with the third left unchecked: the name at index 2 may differ as long as
        // the others keep their positions.
        QCOMPARE(az.size(), 4);
        QCOMPARE(az[0], QString("xcode"));
        QCOMPARE(az[1], QString("gubun"));
        QCOMPARE(az[3], QString("xcount"));
        // The information tables only need the book key and the page number; any other columns are
        // free.
        for (const char* t : {"c_kpinfor", "c_bbinfor"}) {
            const QStringList c = columnsOf(t);
            QVERIFY2(c.contains("xcode") && c.contains("fcode"), t);
        }
    }

    // The statements that fill a table by position land every value in its column; a table with
    // an identity draws its key. SQLite counts the identity in a positional insert, so there the
    // same statement names the data columns in the same order.
    void positionalInsertLandsInOrder_data() {
        // Each values list follows the table's data columns in order; positionalInsertLandsInOrder
        // checks that the counts agree before inserting.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QVariantList>("values");
        QTest::newRow("c_gubun1") << "c_gubun1" << QVariantList{"토지대장"};
        QTest::newRow("c_gubun2") << "c_gubun2" << QVariantList{1, "카드"};
        QTest::newRow("c_gubun3") << "c_gubun3" << QVariantList{1, "집합건물"};
        // c_azcard has four values because the test takes its column list from the database,
        // identity-free, including the unnamed third column.
        QTest::newRow("c_azcard") << "c_azcard" << QVariantList{"25021", 1, 0, 7};
        QTest::newRow("c_azck") << "c_azck" << QVariantList{"2012", 40};
        QTest::newRow("c_mzfile") << "c_mzfile" << QVariantList{"2009", 2, 3, "12", "비고", "25021\\2009\\", "120305140709_12_345.jpg"};
        QTest::newRow("c_mzjuso") << "c_mzjuso" << QVariantList{qint64(1), "25021", 1, 123, 4, "08"};
        QTest::newRow("c_idnfile") << "c_idnfile" << QVariantList{qint64(57), 3, 0, 0, "2012\\57\\", "57_0003.jpg"};
        QTest::newRow("c_idnown") << "c_idnown" << QVariantList{qint64(57), 3, "김하늘", "750302"};
        QTest::newRow("c_idnbefor") << "c_idnbefor" << QVariantList{qint64(57), 3, "25021", 0, 123, 0};
        QTest::newRow("c_idnafter") << "c_idnafter" << QVariantList{qint64(57), 3, "25021", 0, 123, 1};
        QTest::newRow("c_kpfile") << "c_kpfile" << QVariantList{qint64(418), 7, 0, "00000", 0, 0, 0, "12\\418\\", "418_007.jpg"};
        QTest::newRow("c_bbfile") << "c_bbfile" << QVariantList{qint64(52), 3, 0, "", "", "7\\52\\", "52_003.tif"};
    }
    // Inserts one row by position, reads it back and checks each value landed in the column of the
    // same index. Each data row starts on a fresh database, since cleanup marks this test dirty,
    // so the first row read is the one just inserted.
    void positionalInsertLandsInOrder() {
        QFETCH(QString, table);
        QFETCH(QVariantList, values);
        QString identity;
        QStringList data;
        // Picks up the identity and data columns of the table under test; a table without a
        // TableSpec leaves both empty.
        for (const TableSpec& s : tables())
            if (table == QLatin1String(s.table)) { identity = s.identity; data = s.columns; }
        // c_azcard has no spec, so its data columns are taken as the database reports them, in
        // order.
        if (table == QLatin1String("c_azcard")) data = columnsOf(table);
        // Guards the data rows: a values list of the wrong length would otherwise compare against
        // the wrong columns.
        QCOMPARE(data.size(), values.size());

        // With no column list, PostgreSQL fills the leading columns and gives the rest their
        // defaults, so this passes there only if the data columns come first in spec order and the
        // identity after them.
        QString sql = QStringLiteral("insert into %1 values (%2)").arg(table, placeholders(values.size()));
        // SQLite expects a value for every column in a positional insert, identity included, so
        // for tables with an identity the same values are sent with the data columns named in spec
        // order.
        if (!identity.isEmpty() && !isPg())
            sql = QStringLiteral("insert into %1 (%2) values (%3)").arg(table, data.join(", "), placeholders(values.size()));
        QString err;
        QVERIFY2(run(sql, values, &err), qPrintable(err));

        QSqlQuery q(Db::database());
        QVERIFY(q.exec(QStringLiteral("select * from %1").arg(table)));
        QVERIFY(q.next());
        // Compares by column name as strings, so an integer 1 read back as "1" matches a bound 1;
        // a value in the wrong column fails at that column's name.
        for (int i = 0; i < data.size(); ++i)
            QCOMPARE(q.value(data[i]).toString(), values[i].toString());
        // The database drew a key for the row, and that key is positive.
        if (!identity.isEmpty()) QVERIFY(q.value(identity).toLongLong() > 0);
    }

    void newKeyComesBackFromInsertReturning_data() { documentKeys(); }
    void keyAfterFixtureRowsWithTheirOwnKeys_data() { documentKeys(); }
    // Rows a test fixture inserts with their keys given: the program's next insert takes a new key
    // after them (PostgreSQL's sequence follows; SQLite numbers on from the largest key itself).
    void keyAfterFixtureRowsWithTheirOwnKeys() {
        QFETCH(QString, master);
        QFETCH(QString, key);
        QFETCH(QString, fill);
        for (int k : {1, 2, 7})
            vztest::execSql(QStringLiteral("insert into %1 (%2, %3) values (%4, 'fixture%4')").arg(master, key, fill).arg(k));
        QSqlQuery q;
        QString err;
        // `returning` yields the drawn key as a one-column row, read back through the query run()
        // hands out.
        QVERIFY2(run(QStringLiteral("insert into %1 (%2) values (:aa) returning %3").arg(master, fill, key), {QString("own")}, &err, &q),
                 qPrintable(err));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toLongLong(), qint64(8));
    }
    void documentKeyHoldsBeyond32Bits_data() { documentKeys(); }
    // Two inserts that name only the fill column must each return a drawn key, the first positive
    // and the second larger than the first.
    void newKeyComesBackFromInsertReturning() {
        QFETCH(QString, master);
        QFETCH(QString, key);
        QFETCH(QString, fill);
        QList<qint64> keys;
        for (const char* v : {"a.jpg", "b.jpg"}) {
            QSqlQuery q;
            QString err;
            QVERIFY2(run(QStringLiteral("insert into %1 (%2) values (:aa) returning %3").arg(master, fill, key), {QString(v)}, &err, &q),
                     qPrintable(err));
            QVERIFY(q.next());
            keys << q.value(0).toLongLong();
        }
        QVERIFY(keys[0] > 0);
        QVERIFY(keys[1] > keys[0]);
    }
    // Stores a key beyond 32 bits in the master table and the same key in each detail table, then
    // finds it again by equality; a column narrower than 64 bits would fail the insert or the
    // lookup.
    void documentKeyHoldsBeyond32Bits() {
        QFETCH(QString, master);
        QFETCH(QString, key);
        QFETCH(QString, fill);
        QFETCH(QStringList, details);
        // 5000000123 exceeds 4294967296 (2^32), so it fits neither a signed nor an unsigned 32-bit
        // column.
        const qint64 big = Q_INT64_C(5000000123);
        QString err;
        QVERIFY2(run(QStringLiteral("insert into %1 (%2, %3) values (:aa, :bb)").arg(master, key, fill), {big, QString("x")}, &err),
                 qPrintable(err));
        QCOMPARE(vztest::scalar(QStringLiteral("select %1 from %2").arg(key, master)).toLongLong(), big);
        for (const QString& d : details) {
            // Detail tables with a page number (fcode) get page 1 as well; for example c_idnfile
            // gets (xcode, fcode) = (5000000123, 1).
            const bool paged = columnsOf(d).contains("fcode");
            // The reference column is xbun where the detail table has one, such as c_ckjuso, and
            // xcode otherwise, as in the book page tables.
            const QString col = columnsOf(d).contains("xbun") ? QStringLiteral("xbun") : QStringLiteral("xcode");
            const QString sql = paged ? QStringLiteral("insert into %1 (%2, fcode) values (:aa, :bb)").arg(d, col)
                                      : QStringLiteral("insert into %1 (%2) values (:aa)").arg(d, col);
            QVERIFY2(run(sql, paged ? QVariantList{big, 1} : QVariantList{big}, &err), qPrintable(d + ": " + err));
            QSqlQuery q;
            QVERIFY(run(QStringLiteral("select count(*) from %1 where %2 = :aa").arg(d, col), {big}, &err, &q));
            QVERIFY(q.next());
            // Exactly one row must match the 64-bit key; a truncated stored value would give a
            // count of 0.
            QCOMPARE(q.value(0).toInt(), 1);
        }
    }

    void twoRowsCannotShareOneStoredFile_data() {
        QTest::addColumn<QString>("table");
        for (const char* t : {"c_cardfile2", "c_ckfile", "c_mzfile", "c_gdbfile", "c_zifile", "c_wdfile", "c_pdfile"})
            QTest::newRow(t) << t;
    }
    // The same file name is accepted in another folder, but the same folder and name pair is
    // refused, so the uniqueness covers both columns together.
    void twoRowsCannotShareOneStoredFile() {
        QFETCH(QString, table);
        const QString sql = QStringLiteral("insert into %1 (fpath, fname) values (:aa, :bb)").arg(table);
        QString err;
        QVERIFY2(run(sql, {"2012\\", "120305140709_1_7_417.jpg"}, &err), qPrintable(err));
        QVERIFY2(run(sql, {"2013\\", "120305140709_1_7_417.jpg"}, &err), qPrintable(err));   // same name, other folder
        // Repeats the first row exactly; the insert must fail. The error text is not needed here.
        QVERIFY(!run(sql, {"2012\\", "120305140709_1_7_417.jpg"}));
    }

    void bookPageCannotShareStoredFile_data() {
        QTest::addColumn<QString>("table");
        for (const char* t : {"c_idnfile", "c_kpfile", "c_bbfile"}) QTest::newRow(t) << t;
    }
    // Two pages of one book that differ only in page number may not point at the same stored file.
    void bookPageCannotShareStoredFile() {
        QFETCH(QString, table);
        const QString sql = QStringLiteral("insert into %1 (xcode, fcode, fpath, fname) values (:aa, :bb, :cc, :dd)").arg(table);
        QVERIFY(run(sql, {1, 1, "2012\\1\\", "1_0001.jpg"}));
        QVERIFY(!run(sql, {1, 2, "2012\\1\\", "1_0001.jpg"}));
    }

    // Inserting or withdrawing a page shifts the page numbers after it by one with one update;
    // an index that made (xcode, fcode) unique would refuse the shift half-way.
    void pageNumbersShiftInOneUpdate_data() {
        QTest::addColumn<QString>("table");
        for (const char* t : {"c_idnfile", "c_idnbefor", "c_idnafter", "c_idnown", "c_kpfile", "c_bbfile"}) QTest::newRow(t) << t;
    }
    // Worked trace for xcode 7 with pages 1 to 4: shifting up from 2 gives 1, 3, 4, 5; inserting 2
    // gives 1 to 5; deleting 3 gives 1, 2, 4, 5; shifting down above 3 gives 1, 2, 3, 4.
    void pageNumbersShiftInOneUpdate() {
        QFETCH(QString, table);
        // Tables that carry a file name get a distinct one per row (7_1.jpg, 7_2.jpg, ...), so no
        // stored-file uniqueness interferes with the shifts.
        const bool hasFile = columnsOf(table).contains("fname");
        for (int p = 1; p <= 4; ++p) {
            const QString sql = hasFile ? QStringLiteral("insert into %1 (xcode, fcode, fname) values (:aa, :bb, :cc)").arg(table)
                                        : QStringLiteral("insert into %1 (xcode, fcode) values (:aa, :bb)").arg(table);
            QVERIFY(run(sql, hasFile ? QVariantList{7, p, QStringLiteral("7_%1.jpg").arg(p)} : QVariantList{7, p}));
        }
        const QString insert = hasFile ? QStringLiteral("insert into %1 (xcode, fcode, fname) values (:aa, :bb, :cc)").arg(table)
                                       : QStringLiteral("insert into %1 (xcode, fcode) values (:aa, :bb)").arg(table);
        QString err;
        // A page inserted at 2, then page 3 withdrawn.
        QVERIFY2(run(QStringLiteral("update %1 set fcode = fcode + 1 where xcode = :aa and fcode >= :bb").arg(table), {7, 2}, &err),
                 qPrintable(err));
        QVERIFY2(run(insert, hasFile ? QVariantList{7, 2, QStringLiteral("7_new.jpg")} : QVariantList{7, 2}, &err), qPrintable(err));
        QVERIFY2(run(QStringLiteral("delete from %1 where xcode = :aa and fcode = :bb").arg(table), {7, 3}, &err), qPrintable(err));
        QVERIFY2(run(QStringLiteral("update %1 set fcode = fcode - 1 where xcode = :aa and fcode > :bb").arg(table), {7, 3}, &err),
                 qPrintable(err));
        QSqlQuery q;
        QVERIFY(run(QStringLiteral("select fcode from %1 where xcode = :aa order by fcode").arg(table), {7}, &err, &q));
        QList<int> pages;
        while (q.next()) pages << q.value(0).toInt();
        // Pages must come back dense and in order after the insert-and-withdraw sequence.
        QCOMPARE(pages, (QList<int>{1, 2, 3, 4}));
    }

    void namesAreUniqueWhereTheyAreLookedUp_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("first");
        QTest::addColumn<QVariantList>("clash");
        // Each row gives a first insert, a clashing one that must be refused, and one that shares
        // the name but differs in scope and must be accepted.
        QTest::addColumn<QVariantList>("elsewhere");   // the same name where it may stand again
        // xid alone is unique: "kim" is refused even with another xpower, while "lee" with the
        // same xpower is accepted.
        QTest::newRow("login id") << "insert into c_member (xid, xpower) values (:aa, :bb)" << QVariantList{"kim", 2}
                                  << QVariantList{"kim", 1} << QVariantList{"lee", 2};
        QTest::newRow("level-1 name") << "insert into c_gubun1 (name1) values (:aa)" << QVariantList{"토지대장"}
                                      << QVariantList{"토지대장"} << QVariantList{"임야대장"};
        // Uniqueness is per parent: "카드" is refused a second time under code1 = 1 and accepted
        // under code1 = 2.
        QTest::newRow("level-2 name under one parent") << "insert into c_gubun2 (code1, name2) values (:aa, :bb)"
                                                       << QVariantList{1, "카드"} << QVariantList{1, "카드"} << QVariantList{2, "카드"};
        QTest::newRow("level-3 name under one parent") << "insert into c_gubun3 (code2, name3) values (:aa, :bb)"
                                                       << QVariantList{1, "토지대장"} << QVariantList{1, "토지대장"}
                                                       << QVariantList{2, "토지대장"};
        // The district name alone is unique: a new xcode does not let "하늘면" in again.
        QTest::newRow("district name") << "insert into c_umgu (xcode, umguname) values (:aa, :bb)" << QVariantList{1, "하늘면"}
                                       << QVariantList{2, "하늘면"} << QVariantList{3, "바람면"};
        // The village name is unique within umgucode: a new xcode under district 1 is refused, the
        // same name under district 2 is accepted.
        QTest::newRow("village name within a district") << "insert into c_zipcode (xcode, umgucode, ridongname) values (:aa, :bb, :cc)"
                                                        << QVariantList{"25021", 1, "중앙리"} << QVariantList{"25022", 1, "중앙리"}
                                                        << QVariantList{"25031", 2, "중앙리"};
        QTest::newRow("survey kind") << "insert into c_ckkind (xcode, xname) values (:aa, :bb)" << QVariantList{1, "분할측량"}
                                     << QVariantList{2, "분할측량"} << QVariantList{3, "현황측량"};
    }
    // The third insert shows the statement itself is valid and that the refusal of the clash comes
    // from the narrow uniqueness, not from something else.
    void namesAreUniqueWhereTheyAreLookedUp() {
        QFETCH(QString, sql);
        QFETCH(QVariantList, first);
        QFETCH(QVariantList, clash);
        QFETCH(QVariantList, elsewhere);
        QString err;
        QVERIFY2(run(sql, first, &err), qPrintable(err));
        QVERIFY(!run(sql, clash));
        QVERIFY2(run(sql, elsewhere, &err), qPrintable(err));
    }

    // Every search path of the windows finds its rows through an index, not by reading the table.
    void searchPathUsesAnIndex_data() {
        QTest::addColumn<QString>("sql");
        // Each row holds one statement as the program would send it, with :aa-style placeholders.
        auto row = [](const char* name, const char* sql) { QTest::newRow(name) << QString::fromUtf8(sql); };
        row("card parcel", "select * from c_cardfile2 where xcode = :aa and juso1 = :bb and juso2 > :cc");
        row("b/w card parcel", "select * from c_cardfile where xcode = :aa and juso1 = :bb");
        row("card category", "select count(xbun) from c_cardfile2 where gubun = :aa and frck = :bb");
        row("b/w card category", "select count(xbun) from c_cardfile where gubun = :aa and frck = :bb");
        row("card registration date", "select * from c_cardfile2 where idate >= :aa and idate <= :bb");
        row("survey map parcel", "select * from c_ckjuso where xcode = :aa and san = :bb and juso1 = :cc and juso2 > :dd");
        row("survey map parcels of a bundle", "select * from c_ckjuso where xbun = :aa");
        row("survey map attachments", "select * from c_ckextfile where xbun = :aa");
        row("survey date", "select * from c_ckfile where edate >= :aa and edate <= :bb");
        row("inspection date", "select * from c_ckfile where sdate >= :aa and sdate <= :bb");
        row("survey map registration date", "select * from c_ckfile where idate = :aa");
        row("area book parcel", "select * from c_mzjuso where xcode = :aa and san = :bb and juso1 > :cc");
        row("area book parcels of a sheet", "select * from c_mzjuso where xbun = :aa");
        row("area book year", "select * from c_mzfile where xdate = :aa");
        row("gdb parcel", "select * from c_gdbjuso where xcode = :aa and san = :bb and juso1 = :cc");
        row("gdb parcels of a bundle", "select * from c_gdbjuso where xbun = :aa");
        row("gdb attachments", "select * from c_gdbextfile where xbun = :aa");
        row("gdb survey date", "select * from c_gdbfile where edate >= :aa and edate <= :bb");
        row("cadastral map sheet", "select * from c_zifile where xcode = :aa and doho = :bb");
        row("detailed map sheet", "select * from c_wdfile where xcode = :aa");
        row("closed map sheet", "select * from c_pdfile where xcode = :aa and doho = :bb");
        row("resolution book year", "select * from c_idnbook where sdate = :aa");
        row("resolution book number", "select * from c_idnbook where kname = :aa");
        row("resolution book read-back", "select xcode from c_idnbook where regcode = :aa");
        row("resolution pages", "select * from c_idnfile where xcode = :aa order by fcode");
        row("waiting resolution pages", "select xcode from c_idnfile where xkind = :aa");
        row("applicant of a page", "select * from c_idnown where xcode = :aa and fcode = :bb");
        row("applicant name", "select * from c_idnown where oname = :aa");
        row("parcel before movement", "select * from c_idnbefor where zipcode = :aa and san = :bb and juso1 = :cc");
        row("parcel after movement", "select * from c_idnafter where zipcode = :aa and san = :bb and juso1 = :cc");
        row("parcels before of a page", "select * from c_idnbefor where xcode = :aa and fcode = :bb");
        row("parcels after of a page", "select * from c_idnafter where xcode = :aa and fcode = :bb");
        row("control-point parcel", "select * from c_kpfile where zipcode = :aa and san = :bb and juso1 = :cc");
        row("control-point pages", "select * from c_kpfile where xcode = :aa");
        row("pending control-point books", "select xcode from c_kpfile where bkind = :aa");
        row("control-point read-back", "select xcode from c_kpbook where regcode = :aa");
        row("control-point book number", "select * from c_kpbook where kname = :aa");
        row("control-point information", "select * from c_kpinfor where xcode = :aa");
        row("clan pages", "select * from c_bbfile where xcode = :aa");
        row("pending clan books", "select xcode from c_bbfile where bkind = :aa");
        row("clan registration name", "select * from c_bbfile where bname = :aa");
        row("clan registration number", "select * from c_bbfile where bid = :aa");
        row("clan read-back", "select xcode from c_bbbook where regcode = :aa");
        row("clan information", "select * from c_bbinfor where xcode = :aa");
        row("villages of a district", "select * from c_zipcode where umgucode = :aa order by ridongname");
        row("district by name", "select * from c_umgu where umguname = :aa");
        row("login", "select * from c_member where xid = :aa");
        row("level-2 codes of a level-1 code", "select * from c_gubun2 where code1 = :aa order by code2");
        row("level-3 codes of a level-2 code", "select * from c_gubun3 where code2 = :aa order by code3");
    }
    // Replaces each two-letter placeholder with a literal, for example "xcode = :aa and doho =
    // :bb" becomes "xcode = '1' and doho = '1'", so the plan can be explained without binding.
    void searchPathUsesAnIndex() {
        QFETCH(QString, sql);
        // The plan of the statement with a sample value in every place (test text only).
        sql.replace(QRegularExpression(QStringLiteral(":[a-z]{2}")), QStringLiteral("'1'"));
        QSqlQuery q(Db::database());
        QStringList plan;
        if (isPg()) {
            // On tiny tables PostgreSQL reads the table anyway; forbid that to see whether an
            // index could serve.
            QVERIFY(q.exec(QStringLiteral("SET enable_seqscan = off")));
            QVERIFY2(q.exec(QStringLiteral("EXPLAIN ") + sql), qPrintable(q.lastError().text()));
            while (q.next()) plan << q.value(0).toString();
            // The setting is reset before the plan check, so a failed check still leaves the
            // shared connection as it was.
            QVERIFY(q.exec(QStringLiteral("RESET enable_seqscan")));
            QVERIFY2(!plan.join(' ').contains(QLatin1String("Seq Scan")), qPrintable(plan.join(" | ")));
        } else {
            // SQLite's plan rows carry their text in a `detail` column; a first step starting with
            // "SEARCH " is an index lookup, while "SCAN " would read the whole table. Later steps,
            // such as a sort, are not checked.
            QVERIFY2(q.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql), qPrintable(q.lastError().text()));
            while (q.next()) plan << q.value(QStringLiteral("detail")).toString();
            QVERIFY2(!plan.isEmpty() && plan.first().startsWith(QLatin1String("SEARCH ")), qPrintable(plan.join(" | ")));
        }
    }

    // A database made by an earlier version: the statistics indexes and the unique category
    // names missing, two indexes of today's names over fewer columns, a scratch table missing,
    // and two administrators' copies of one category name. The upgrade adds what is missing,
    // makes the narrower indexes again, lists the duplicates that keep a unique index out and
    // deletes nothing; once the administrator removed one copy, the next run adds that index;
    // then a run changes nothing.
    void upgradeBringsAnEarlierDatabaseUpToDate() {
        QString error;
        // Drops ux_gubun1_name before inserting the two '토지' rows, so the duplicates can exist;
        // ix_ckfile_edate and ix_ckextfile_xbun are recreated over one column each.
        for (const char* sql : {"DROP INDEX ix_cardfile2_xgubun", "DROP INDEX ix_cardfile_xgubun", "DROP INDEX ux_gubun1_name",
                                "DROP INDEX ux_gubun3_name", "DROP INDEX ix_ckfile_edate", "CREATE INDEX ix_ckfile_edate ON c_ckfile (edate)",
                                "DROP INDEX ix_ckextfile_xbun", "CREATE INDEX ix_ckextfile_xbun ON c_ckextfile (xbun)", "DROP TABLE c_azck",
                                "INSERT INTO c_gubun1 (name1) VALUES ('토지')", "INSERT INTO c_gubun1 (name1) VALUES ('토지')",
                                "INSERT INTO c_gubun1 (name1) VALUES ('임야')"})
        {
            // Each statement is executed directly rather than through run().
            QSqlQuery q(Db::database());   // unprepared: PostgreSQL prepares no DDL
            QVERIFY2(q.exec(QString::fromUtf8(sql)), qPrintable(q.lastError().text()));
        }
        // Confirms the narrower index stands before the upgrade, so a later change to its columns
        // is the upgrade's doing.
        QCOMPARE(indexColumns("ix_ckfile_edate"), QStringList{"edate"});
        // What the program checks at start: everything the upgrade is to do, read without a write.
        QStringList behind = Schema::pending(Db::database());
        behind.sort();
        QCOMPARE(behind, (QStringList{"index ix_cardfile2_xgubun", "index ix_cardfile_xgubun",
                                      "index ix_ckextfile_xbun (columns changed)", "index ix_ckfile_edate (columns changed)",
                                      "index ux_gubun1_name", "index ux_gubun3_name", "table c_azck"}));
        // A second call still reports the same number of pending items, so the first one created
        // nothing.
        QCOMPARE(Schema::pending(Db::database()).size(), behind.size());   // nothing was made by looking
        QStringList twins;   // the keys of the two rows named '토지'
        {
            QSqlQuery q(Db::database());
            // Ordered by key so the text matches the order in which the upgrade is expected to
            // list the duplicates.
            QVERIFY(q.exec("select code1 from c_gubun1 where name1 = '토지' order by code1"));
            while (q.next()) twins << QStringLiteral("code1=%1").arg(q.value(0).toString());
        }
        QCOMPARE(twins.size(), 2);

        // Everything pending is created except ux_gubun1_name, which the duplicate names hold
        // back.
        const Schema::UpgradeReport first = Schema::upgrade(Db::database());
        QStringList created = first.created;
        created.sort();
        QCOMPARE(created, (QStringList{"index ix_cardfile2_xgubun", "index ix_cardfile_xgubun",
                                       "index ix_ckextfile_xbun (columns changed)", "index ix_ckfile_edate (columns changed)",
                                       "index ux_gubun3_name", "table c_azck"}));
        QCOMPARE(first.blocked.size(), 1);
        // The blocked index names the rows that hold the same name by their keys.
        QVERIFY2(first.blocked.first().startsWith("ux_gubun1_name")
                     && first.blocked.first().contains("name1='토지' (2건: " + twins.join(", ") + ")"),
                 qPrintable(first.blocked.first()));
        QCOMPARE(first.blockedIndexes, QStringList{"ux_gubun1_name"});
        QCOMPARE(Schema::pending(Db::database()), QStringList{"index ux_gubun1_name"});
        QVERIFY2(first.notes.isEmpty(), qPrintable(first.notes.join('\n')));
        // All three rows remain: the upgrade reports duplicates and deletes none of them.
        QCOMPARE(vztest::scalar("select count(*) from c_gubun1").toInt(), 3);
        // The recreated indexes carry their current definitions in order, not the single columns
        // set up above.
        QCOMPARE(indexColumns("ix_ckfile_edate"), (QStringList{"edate", "fname"}));
        QCOMPARE(indexColumns("ix_cardfile2_xgubun"), (QStringList{"xcode", "gubun", "frck"}));
        QVERIFY(columnsOf("c_azck") == (QStringList{"xdate", "xcount"}));

        // Keeps the lower key of the two '토지' rows and removes the other, which clears the way for
        // the unique index.
        QVERIFY(run("DELETE FROM c_gubun1 WHERE code1 = (SELECT MAX(code1) FROM c_gubun1 WHERE name1 = '토지')", {}, &error));
        const Schema::UpgradeReport second = Schema::upgrade(Db::database());
        QCOMPARE(second.created, QStringList{"index ux_gubun1_name"});
        QVERIFY(second.blocked.isEmpty());
        // A second '임야' is now refused, so ux_gubun1_name is in force and not only listed.
        QVERIFY(!run("INSERT INTO c_gubun1 (name1) VALUES ('임야')"));

        // A third run must report no change and nothing blocked, and pending must then be empty.
        const Schema::UpgradeReport third = Schema::upgrade(Db::database());
        QVERIFY2(!third.changed() && third.blocked.isEmpty(), qPrintable(third.created.join(", ")));
        QVERIFY(Schema::pending(Db::database()).isEmpty());
        // Every index of the definition stands as defined.
        for (const Schema::Index& ix : Schema::indexes()) QCOMPARE(indexColumns(ix.name), ix.columns);
    }

private:
    // The columns of an index of the database, in order ([] when there is none).
    static QStringList indexColumns(const QString& name) {
        QSqlQuery q(Db::database());
        if (isPg())
            q.exec(QStringLiteral("select a.attname from pg_index x join pg_class c on c.oid = x.indexrelid "
                                  "cross join lateral unnest(x.indkey::int2[]) with ordinality as k(attnum, n) "
                                  "join pg_attribute a on a.attrelid = x.indrelid and a.attnum = k.attnum "
                                  "where c.relname = '%1' order by k.n").arg(name));
        else
            q.exec(QStringLiteral("PRAGMA index_info(%1)").arg(name));
        QStringList out;
        while (q.next()) out << q.value(isPg() ? 0 : 2).toString().toLower();
        return out;
    }

    // Starts true so the first init opens a backend.
    bool dirty_ = true;
};

// Builds the test executable's main, which creates the application object and runs TestSchema's
// slots.
QTEST_MAIN(TestSchema)
#include "tst_schema.moc"
