// Parcel stepping queries of every parcel table, on SQLite and PostgreSQL.
#include "address/parcel_step.h"
#include "parcel_fixture.h"
#include "platform/vz_error.h"
#include "test_support.h"

#include <QtTest>

using namespace parcelfx;
using Dir = StepDirection;
Q_DECLARE_METATYPE(StepTable)

namespace {
QString show(const std::optional<ParcelNumber>& n)
{
    return n ? QString::number(n->juso1) + "-" + QString::number(n->juso2) : QStringLiteral("none");
}
}

class TestParcelStep : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() { VZ_OPEN_BACKEND(); }
    void cleanup() { vztest::closeBackend(); }

    // Every table: the lot numbers 12-3, 12-7 (twice), 12-10, 13-1 in both directions and at
    // both ends; integer order (12-10 above 12-7); the other village and 산 flag never match.
    void stepsInIntegerOrderWithinOneVillageAndClass_data()
    {
        QTest::addColumn<StepTable>("table");
        QTest::addColumn<bool>("after");
        QTest::newRow("survey maps joined") << StepTable::CkJoined << false;
        QTest::newRow("gdb joined") << StepTable::GdbJoined << false;
        QTest::newRow("area books joined") << StepTable::MzJoined << false;
        QTest::newRow("survey maps row year") << StepTable::CkRowYear << false;
        QTest::newRow("area books row year") << StepTable::MzRowYear << false;
        QTest::newRow("movement books before") << StepTable::IdnBook << false;
        QTest::newRow("movement books after") << StepTable::IdnBook << true;
        QTest::newRow("control-point books") << StepTable::KpBook << false;
        QTest::newRow("black-and-white cards") << StepTable::CardBw << false;
        QTest::newRow("colour cards") << StepTable::CardColor << false;
    }
    void stepsInIntegerOrderWithinOneVillageAndClass()
    {
        QFETCH(StepTable, table);
        QFETCH(bool, after);
        addStandardLots(table, after);
        // The other side of the movement books holds a lot that the chosen side must not see.
        if (table == StepTable::IdnBook)
            addLot(table, Lot{12, 5}, !after);
        StepFilters f;
        f.afterSide = after;
        const ParcelStepper s(table);
        struct Case { int a, b; Dir dir; const char* want; };
        const Case cases[] = {
            {12, 5, Dir::Up, "12-7"},     {12, 5, Dir::Down, "12-3"},   {12, 7, Dir::Up, "12-10"},
            {12, 10, Dir::Up, "13-1"},    {13, 1, Dir::Down, "12-10"},  {12, 7, Dir::Down, "12-3"},
            {12, 3, Dir::Up, "12-7"},     {12, 10, Dir::Down, "12-7"},  {12, 0, Dir::Up, "12-3"},
            {11, 99, Dir::Up, "12-3"},    {14, 0, Dir::Down, "13-1"},   {13, 0, Dir::Down, "12-10"},
            // the ends: nothing above the highest, nothing below the lowest
            {13, 1, Dir::Up, "none"},     {12, 3, Dir::Down, "none"},   {12, 0, Dir::Down, "none"},
            {99, 0, Dir::Up, "none"},
        };
        for (const Case& c : cases) {
            const QString got = show(s.step(c.dir, kVillage, c.a, c.b, f));
            QVERIFY2(got == QLatin1String(c.want),
                     qPrintable(QString("%1-%2 %3: got %4, want %5").arg(c.a).arg(c.b)
                                    .arg(c.dir == Dir::Up ? "up" : "down", got, c.want)));
        }
        // The forest class steps only through forest rows.
        if (!isCardTable(table)) {
            f.san = 1;
            QCOMPARE(show(s.step(Dir::Up, kVillage, 12, 3, f)), QString("12-8"));
            QCOMPARE(show(s.step(Dir::Up, kVillage, 12, 8, f)), QString("14-2"));
            QCOMPARE(show(s.step(Dir::Down, kVillage, 14, 2, f)), QString("12-8"));
        }
    }

    // A user's quote or percent sign reaches no statement text: a village code or building
    // name with them finds nothing and raises no error.
    void quotesAndPercentInInputChangeNoQuery_data()
    {
        QTest::addColumn<StepTable>("table");
        QTest::newRow("joined") << StepTable::CkJoined;
        QTest::newRow("row year") << StepTable::MzRowYear;
        QTest::newRow("book") << StepTable::KpBook;
        QTest::newRow("card") << StepTable::CardColor;
    }
    void quotesAndPercentInInputChangeNoQuery()
    {
        QFETCH(StepTable, table);
        addStandardLots(table);
        const ParcelStepper s(table);
        for (const QString& code : {QStringLiteral("25021' OR '1'='1"), QStringLiteral("%"), QStringLiteral("2502_")}) {
            QCOMPARE(show(s.step(Dir::Up, code, 12, 3)), QString("none"));
            const auto st = s.statement(Dir::Up, 1, code, 12, 3);
            QVERIFY(!st.text().contains(code));
        }
    }

    // Survey maps and GDB files joined with their documents: the kind and survey-year lines.
    void joinedStepFollowsKindAndYearOfTheDocument_data()
    {
        QTest::addColumn<StepTable>("table");
        QTest::newRow("survey maps") << StepTable::CkJoined;
        QTest::newRow("gdb") << StepTable::GdbJoined;
        QTest::newRow("area books") << StepTable::MzJoined;
    }
    void joinedStepFollowsKindAndYearOfTheDocument()
    {
        QFETCH(StepTable, table);
        addLot(table, Lot{12, 3});
        Lot k2{12, 7};
        k2.kind = 2;
        addLot(table, k2);
        Lot y2005{12, 10};
        y2005.year = "2005";
        addLot(table, y2005);
        addLot(table, Lot{13, 1});
        const ParcelStepper s(table);
        StepFilters kind1;
        kind1.kind = 1;
        QCOMPARE(show(s.step(Dir::Up, kVillage, 12, 3, kind1)), QString("12-10"));
        QCOMPARE(show(s.step(Dir::Down, kVillage, 12, 10, kind1)), QString("12-3"));
        kind1.kind = 0;   // a kind name without a row: only documents of kind 0
        QCOMPARE(show(s.step(Dir::Up, kVillage, 12, 3, kind1)), QString("none"));
        StepFilters y;
        y.years = std::make_pair(2008, 2012);
        QCOMPARE(show(s.step(Dir::Up, kVillage, 12, 7, y)), QString("13-1"));
        QCOMPARE(show(s.step(Dir::Down, kVillage, 13, 1, y)), QString("12-7"));
        y.years = std::make_pair(2005, 2005);   // both ends included
        QCOMPARE(show(s.step(Dir::Up, kVillage, 12, 3, y)), QString("12-10"));
        QCOMPARE(show(s.step(Dir::Down, kVillage, 13, 1, y)), QString("12-10"));
    }

    // The edit windows test the year of each candidate's document. When the entered main
    // number has higher sub numbers outside the range, the up step goes on to the higher main
    // numbers (it used to stop there and miss 13-1); the down step scans on likewise.
    void rowYearTestFallsThroughToHigherMainNumbers_data()
    {
        QTest::addColumn<StepTable>("table");
        QTest::newRow("survey maps") << StepTable::CkRowYear;
        QTest::newRow("area books") << StepTable::MzRowYear;
    }
    void rowYearTestFallsThroughToHigherMainNumbers()
    {
        QFETCH(StepTable, table);
        for (auto [a, b] : {std::pair{12, 3}, {12, 7}, {12, 10}}) {
            Lot l{a, b};
            l.year = "2005";
            addLot(table, l);
        }
        addLot(table, Lot{13, 1});   // 2010
        Lot early{11, 4};
        early.year = "2010";
        addLot(table, early);
        // A parcel row whose document row is missing never passes.
        vztest::execSql("INSERT INTO " + QString(table == StepTable::CkRowYear ? "c_ckjuso" : "c_mzjuso")
                        + " (xbun, xcode, san, juso1, juso2) VALUES (999999, '25021', 0, 12, 12)");
        const ParcelStepper s(table);
        StepFilters y;
        y.years = std::make_pair(2010, 2010);
        QCOMPARE(show(s.step(Dir::Up, kVillage, 12, 3, y)), QString("13-1"));
        QCOMPARE(show(s.step(Dir::Down, kVillage, 13, 1, y)), QString("11-4"));
        QCOMPARE(show(s.step(Dir::Up, kVillage, 13, 1, y)), QString("none"));
        y.years = std::make_pair(2005, 2005);
        QCOMPARE(show(s.step(Dir::Up, kVillage, 12, 3, y)), QString("12-7"));
        QCOMPARE(show(s.step(Dir::Down, kVillage, 13, 1, y)), QString("12-10"));
        // Without the year box the row outside every document still counts.
        QCOMPARE(show(s.step(Dir::Up, kVillage, 12, 10, {})), QString("12-12"));
    }

    void rowYearTestRefusesAStoredYearThatIsNoNumber()
    {
        Lot l{12, 7};
        l.year = "ab";
        addLot(StepTable::CkRowYear, l);
        StepFilters y;
        y.years = std::make_pair(2000, 2020);
        QVERIFY_THROWS_EXCEPTION(VzError, ParcelStepper(StepTable::CkRowYear).step(Dir::Up, kVillage, 12, 3, y));
    }

    // Cards: the building name is a bound prefix pattern with % and _ taken literally; the
    // colour-card edit window's 산 box picks forest or land categories.
    void cardStepFollowsBuildingPrefixAndForestClass()
    {
        for (const StepTable t : {StepTable::CardBw, StepTable::CardColor}) {
            Lot a{12, 3};
            a.building = "다동";
            Lot b{12, 7};
            b.building = "가나빌라";
            b.gubun = 6;   // forest register
            Lot c{12, 10};
            c.building = "가%";
            c.gubun = 16;
            Lot d{13, 1};
            addLot(t, a), addLot(t, b), addLot(t, c), addLot(t, d);
        }
        for (const StepTable t : {StepTable::CardBw, StepTable::CardColor}) {
            const ParcelStepper s(t);
            StepFilters f;
            f.building = "가";
            QCOMPARE(show(s.step(Dir::Up, kVillage, 12, 3, f)), QString("12-7"));
            QCOMPARE(show(s.step(Dir::Up, kVillage, 12, 7, f)), QString("12-10"));
            QCOMPARE(show(s.step(Dir::Up, kVillage, 12, 10, f)), QString("none"));
            f.building = "가%";   // literal percent: only the card named "가%"
            QCOMPARE(show(s.step(Dir::Up, kVillage, 0, 0, f)), QString("12-10"));
            QCOMPARE(show(s.step(Dir::Down, kVillage, 99, 0, f)), QString("12-10"));
            f.building = "_";
            QCOMPARE(show(s.step(Dir::Up, kVillage, 0, 0, f)), QString("none"));
            f.building = "없는건물";
            QCOMPARE(show(s.step(Dir::Up, kVillage, 0, 0, f)), QString("none"));
            QCOMPARE(show(s.step(Dir::Down, kVillage, 99, 0, f)), QString("none"));
            f.building.clear();
            f.forest = true;
            QCOMPARE(show(s.step(Dir::Up, kVillage, 12, 3, f)), QString("12-7"));
            QCOMPARE(show(s.step(Dir::Down, kVillage, 13, 1, f)), QString("12-10"));
            f.forest = false;
            QCOMPARE(show(s.step(Dir::Up, kVillage, 12, 3, f)), QString("13-1"));
            QCOMPARE(show(s.step(Dir::Down, kVillage, 13, 1, f)), QString("12-3"));
        }
    }

    // Rows written outside the system may hold no sub number: they read as sub number 0 on
    // both backends (SQLite and PostgreSQL sort NULL at opposite ends).
    void missingSubNumberReadsAsZeroOnEveryBackend()
    {
        addLot(StepTable::CkJoined, Lot{12, 5});
        vztest::execSql("UPDATE c_ckjuso SET juso2 = NULL");
        addLot(StepTable::CkJoined, Lot{12, 3});
        const ParcelStepper s(StepTable::CkJoined);
        QCOMPARE(show(s.step(Dir::Up, kVillage, 11, 0)), QString("12-0"));
        QCOMPARE(show(s.step(Dir::Up, kVillage, 12, 0)), QString("12-3"));
        QCOMPARE(show(s.step(Dir::Down, kVillage, 13, 0)), QString("12-3"));
        QCOMPARE(show(s.step(Dir::Down, kVillage, 12, 3)), QString("12-0"));
    }

    // Statements: portable functions only, placeholders named in order of appearance.
    void statementsArePortableAndNamedInOrder()
    {
        StepFilters f;
        f.kind = 3;
        f.years = std::make_pair(2000, 2010);
        f.building = "가";
        f.forest = true;
        for (int t = int(StepTable::CkJoined); t <= int(StepTable::CardColor); ++t) {
            const ParcelStepper s{StepTable(t)};
            for (Dir d : {Dir::Up, Dir::Down})
                for (int q : {1, 2}) {
                    const auto st = s.statement(d, q, kVillage, 12, 3, f);
                    const QString sql = st.text().toLower();
                    for (const char* bad : {"convert(", "left(", "isnull(", " top ", "getdate"})
                        QVERIFY2(!sql.contains(QLatin1String(bad)), qPrintable(sql));
                    int from = 0;
                    for (int i = 0; i < st.binds.size(); ++i) {
                        const QString name = st.binds.at(i).first;
                        QCOMPARE(name, QString(":") + QChar('a' + i) + QChar('a' + i));
                        const int at = sql.indexOf(name, from);
                        QVERIFY2(at >= from, qPrintable(sql));
                        from = at;
                    }
                }
        }
    }
};

QTEST_MAIN(TestParcelStep)
#include "tst_parcel_step.moc"
