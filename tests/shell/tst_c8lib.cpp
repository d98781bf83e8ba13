// Helper routines without a table: dates, year checks, codes as text, text edits, random parts
// of store names, file sizes and monitor pitches.
#include "platform/vz_error.h"
#include "shell/c8_lib.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace C8_Lib;

class TestC8Lib : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Pins today to 15 March 2024 before every test function, so the date and year rows that talk
    // about "tomorrow" or "next year" have a fixed reference point.
    void init() { setClock([] { return QDate(2024, 3, 15); }); }
    // Empty functions put both seams back to their defaults, so a test that swapped the clock or
    // the random source cannot carry that into the next test function.
    void cleanup() {
        setClock({});
        setRandomSource({});
    }

    // ---- dates ----------------------------------------------------------------------------
    void dateForms_data() {
        // Each row gives an eight-character year-month-day text and the two forms expected from
        // it; dateForms feeds the same input to both converters.
        QTest::addColumn<QString>("ymd");
        QTest::addColumn<QString>("kor");
        QTest::addColumn<QString>("dashed");
        // The Korean form drops the leading zero of month and day while the dashed form keeps it:
        // 20090305 gives month 3 and day 5 in one, 03 and 05 in the other.
        QTest::newRow("single-digit month and day lose their zero") << "20090305" << "2009년 3월 5일" << "2009-03-05";
        QTest::newRow("January the 5th") << "20090105" << "2009년 1월 5일" << "2009-01-05";
        QTest::newRow("two-digit month and day") << "20091120" << "2009년 11월 20일" << "2009-11-20";
        // An all-zero date and an empty text both mean no date, and both forms come back empty
        // rather than showing zeros.
        QTest::newRow("no date (zeros)") << "00000000" << "" << "";
        QTest::newRow("no date (empty)") << "" << "" << "";
        // Parts are cut by position, and a part past the end of the text is simply empty: "2009"
        // gives the year with blank month and day, so "2009--" in dashed form.
        QTest::newRow("short text does not overrun") << "2009" << "2009년 월 일" << "2009--";
    }
    void dateForms() {
        QFETCH(QString, ymd);
        QFETCH(QString, kor);
        QFETCH(QString, dashed);
        QCOMPARE(YmdToKorDate(ymd), kor);
        QCOMPARE(YmdToDashDate(ymd), dashed);
    }

    void dashDateToYmd_data() {
        QTest::addColumn<QString>("dashed");
        QTest::addColumn<QString>("ymd");
        QTest::newRow("typed date") << "2009-03-15" << "20090315";
        // Characters are taken by position, so the separators at positions 4 and 7 are never
        // examined and "2009/03/15" converts like a dashed date.
        QTest::newRow("separators are not looked at") << "2009/03/15" << "20090315";
        // Only a ten-character input converts; nine or eleven characters give an empty result
        // instead of a shifted or padded slice.
        QTest::newRow("nine characters give nothing") << "2009-3-15" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("eleven characters give nothing") << "2009-03-150" << "";
    }
    void dashDateToYmd() {
        QFETCH(QString, dashed);
        QFETCH(QString, ymd);
        QCOMPARE(DashDateToYmd(dashed), ymd);
    }

    // Today is 15 March 2024 (clock seam).
    void badDate_data() {
        QTest::addColumn<QString>("dashed");
        QTest::addColumn<bool>("bad");
        // Today passes and the day after fails, so a date is bad exactly when it lies after the
        // clock's current day.
        QTest::newRow("today is good") << "2024-03-15" << false;
        QTest::newRow("tomorrow is bad") << "2024-03-16" << true;
        QTest::newRow("next year is bad") << "2025-01-01" << true;
        QTest::newRow("ordinary past date") << "2009-03-15" << false;
        QTest::newRow("month 13") << "2009-13-01" << true;
        QTest::newRow("month 0") << "2009-00-10" << true;
        QTest::newRow("day 0") << "2009-01-00" << true;
        QTest::newRow("day 32") << "2009-01-32" << true;
        // The day limit depends on the month, not a flat 31: February and April reject day 31.
        QTest::newRow("31 February does not exist") << "2009-02-31" << true;
        QTest::newRow("31 April does not exist") << "2009-04-31" << true;
        // Leap years follow the Gregorian rule: 2020 and 2000 allow 29 February, 2023 does not,
        // and 1900 does not because it is a century year not divisible by 400.
        QTest::newRow("29 February of a common year") << "2023-02-29" << true;
        QTest::newRow("29 February of a leap year") << "2020-02-29" << false;
        QTest::newRow("29 February 1900 (no leap year)") << "1900-02-29" << true;
        QTest::newRow("29 February 2000 (leap year)") << "2000-02-29" << false;
        QTest::newRow("empty mask") << "0000-00-00" << true;
        // Years below 1000 are rejected, matching the first good year that BadYear accepts.
        QTest::newRow("year below 1000") << "0999-12-31" << true;
        QTest::newRow("nine characters") << "2009-3-15" << true;
        QTest::newRow("empty text") << "" << true;
        QTest::newRow("separators not looked at") << "2009/03/15" << false;
        // Malformed parts make BadDate return true instead of throwing, so callers can test any
        // typed mask without catching errors.
        QTest::newRow("half-typed mask is bad, not an error") << "2009-  -15" << true;
        QTest::newRow("letters are bad, not an error") << "20a9-01-01" << true;
        // A sign inside a part counts as bad, so a number parser that accepts "+3" is not enough
        // on its own to validate a part.
        QTest::newRow("sign inside a part") << "2009-+3-15" << true;
    }
    void badDate() {
        QFETCH(QString, dashed);
        QFETCH(bool, bad);
        QCOMPARE(BadDate(dashed), bad);
    }

    // The clock is read on each call rather than cached: with today on 14 March, 2009-03-15 is in
    // the future, and moving the clock to 15 March makes the same text good.
    void badDateFollowsTheClock() {
        setClock([] { return QDate(2009, 3, 14); });
        QVERIFY(BadDate("2009-03-15"));
        setClock([] { return QDate(2009, 3, 15); });
        QVERIFY(!BadDate("2009-03-15"));
        // With no clock set, today() falls back to the system date, so the real current day passes
        // and the real next day fails.
        setClock({});
        QCOMPARE(today(), QDate::currentDate());
        QVERIFY(!BadDate(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
        QVERIFY(BadDate(QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy-MM-dd"))));
    }

    // This year is 2024 (clock seam).
    void badYear_data() {
        // bad4 is the BadYear4 answer and bad the BadYear answer; the two differ only where the
        // length of the text matters.
        QTest::addColumn<QString>("year");
        QTest::addColumn<bool>("bad4");
        QTest::addColumn<bool>("bad");
        QTest::newRow("past year") << "2009" << false << false;
        QTest::newRow("this year") << "2024" << false << false;
        QTest::newRow("next year") << "2025" << true << true;
        QTest::newRow("1000 is the first good year") << "1000" << false << false;
        QTest::newRow("below 1000") << "0999" << true << true;
        QTest::newRow("three digits") << "999" << true << true;
        // "02009" has five characters, so BadYear4 rejects it while BadYear reads it as 2009 and
        // accepts it; BadYear4 insists on exactly four characters.
        QTest::newRow("leading zero, five characters") << "02009" << true << false;
        // Five digits still fail BadYear because 20090 lies after the clock's year 2024.
        QTest::newRow("five digits beyond this year") << "20090" << true << true;
        QTest::newRow("letters are bad, not an error") << "20a9" << true << true;
        // A leading blank is rejected by both checks, so the text is not trimmed before it is
        // read.
        QTest::newRow("leading blank is bad, not an error") << " 2009" << true << true;
        QTest::newRow("empty") << "" << true << true;
        // A value too large for an integer is reported as bad, not thrown.
        QTest::newRow("huge number") << "99999999999999999999999" << true << true;
    }
    void badYear() {
        QFETCH(QString, year);
        QFETCH(bool, bad4);
        QFETCH(bool, bad);
        QCOMPARE(BadYear4(year), bad4);
        QCOMPARE(BadYear(year), bad);
    }

    // ---- codes as text --------------------------------------------------------------------
    void scaleText_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // Codes 1 to 9 map in order to these texts; the loop adds one row per code, tagged "code
        // 1" to "code 9".
        const char* texts[] = {"1/500", "1/600", "1/1000", "1/1200", "1/2400", "1/3000", "1/6000", "1/12000", "1/50000"};
        for (int i = 0; i < 9; ++i) QTest::addRow("code %d", i + 1) << i + 1 << QString::fromLatin1(texts[i]);
    }
    void scaleText() {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(ScaleToText(code), text);
        // Each row is checked in both directions, so the two functions stay inverse to each other
        // over the whole table.
        QCOMPARE(TextToScale(text), code);
    }

    void scaleOutsideTable() {
        // Any code outside 1 to 9, including 0 and negative values, gives the text "0".
        QCOMPARE(ScaleToText(0), QString("0"));
        QCOMPARE(ScaleToText(10), QString("0"));
        QCOMPARE(ScaleToText(-1), QString("0"));
        QCOMPARE(TextToScale("0"), 0);
        // Text must match a table entry exactly: a scale not in the table, or a known scale with a
        // leading blank, gives code 0.
        QCOMPARE(TextToScale("1/5000"), 0);
        QCOMPARE(TextToScale(" 1/500"), 0);
        QCOMPARE(TextToScale(""), 0);
    }

    void powerText_data() {
        QTest::addColumn<int>("power");
        QTest::addColumn<QString>("text");
        QTest::newRow("system") << 0 << "시스템 담당자";
        QTest::newRow("manager") << 1 << "일반 관리자";
        QTest::newRow("user") << 2 << "일반 사용자";
    }
    void powerText() {
        QFETCH(int, power);
        QFETCH(QString, text);
        QCOMPARE(PowerToText(power), text);
        QCOMPARE(TextToPower(text), power);
    }

    void powerOutsideList() {
        // Powers outside 0 to 2 give the not-found text, while text that matches no entry exactly,
        // even one with a trailing blank, gives 100.
        QCOMPARE(PowerToText(3), QString("자료없음"));
        QCOMPARE(PowerToText(-1), QString("자료없음"));
        QCOMPARE(PowerToText(100), QString("자료없음"));
        QCOMPARE(TextToPower("관리자"), 100);
        QCOMPARE(TextToPower("일반 사용자 "), 100);
        QCOMPARE(TextToPower(""), 100);
    }

    // ---- text edits -----------------------------------------------------------------------
    void textEdits_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("len");
        QTest::addColumn<QString>("expected");
        // The op column selects the function under test; len is used only by ZeroPad and is 0 in
        // every other row.
        QTest::newRow("DelComma thousands") << "DelComma" << "1,234,567" << 0 << "1234567";
        QTest::newRow("DelComma nothing to do") << "DelComma" << "1234" << 0 << "1234";
        QTest::newRow("DelDash registration number") << "DelDash" << "1101-12345" << 0 << "110112345";
        QTest::newRow("DelDash keeps order") << "DelDash" << "-a-b-" << 0 << "ab";
        QTest::newRow("ZeroPad to four") << "ZeroPad" << "7" << 4 << "0007";
        QTest::newRow("ZeroPad exact length") << "ZeroPad" << "1234" << 4 << "1234";
        // ZeroPad pads on the left up to len but never shortens: "12345" stays whole when len is
        // 4, and len 0 leaves the text unchanged.
        QTest::newRow("ZeroPad longer kept whole") << "ZeroPad" << "12345" << 4 << "12345";
        QTest::newRow("ZeroPad empty") << "ZeroPad" << "" << 2 << "00";
        QTest::newRow("ZeroPad zero length") << "ZeroPad" << "5" << 0 << "5";
        // AddRegNoDash places the dash by length, after four digits for nine ("1101-12345") and
        // after six for thirteen; any other length comes back unchanged.
        QTest::newRow("AddRegNoDash 9") << "AddRegNoDash" << "110112345" << 0 << "1101-12345";
        QTest::newRow("AddRegNoDash 13") << "AddRegNoDash" << "1234567890123" << 0 << "123456-7890123";
        QTest::newRow("AddRegNoDash 10 unchanged") << "AddRegNoDash" << "1234567890" << 0 << "1234567890";
        QTest::newRow("AddRegNoDash empty") << "AddRegNoDash" << "" << 0 << "";
        QTest::newRow("AddBackslash store folder") << "AddBackslash" << "2009\\01" << 0 << "2009\\01\\";
        // A folder that already ends in a separator is left as it is, whether that separator is a
        // backslash or a slash.
        QTest::newRow("AddBackslash ends in backslash") << "AddBackslash" << "C:\\scan\\" << 0 << "C:\\scan\\";
        QTest::newRow("AddBackslash local folder") << "AddBackslash" << "/home/a/scan" << 0 << "/home/a/scan/";
        QTest::newRow("AddBackslash ends in slash") << "AddBackslash" << "/home/a/" << 0 << "/home/a/";
        // The separator appended is the last one found in the text, so a path that mixes both
        // kinds and last uses a backslash gets a backslash.
        QTest::newRow("AddBackslash last separator wins") << "AddBackslash" << "/mnt/share\\2009" << 0 << "/mnt/share\\2009\\";
        // With no separator in the text, a backslash is appended.
        QTest::newRow("AddBackslash no separator") << "AddBackslash" << "scan" << 0 << "scan\\";
        // An empty folder stays empty, so "not configured" remains detectable.
        QTest::newRow("AddBackslash empty folder stays not configured") << "AddBackslash" << "" << 0 << "";
    }
    void textEdits() {
        QFETCH(QString, op);
        QFETCH(QString, input);
        QFETCH(int, len);
        QFETCH(QString, expected);
        QString got;
        if (op == "DelComma") got = DelComma(input);
        else if (op == "DelDash") got = DelDash(input);
        else if (op == "ZeroPad") got = ZeroPad(input, len);
        else if (op == "AddRegNoDash") got = AddRegNoDash(input);
        else if (op == "AddBackslash") got = AddBackslash(input);
        else QFAIL("unknown op");
        QCOMPARE(got, expected);
    }

    void notNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNot");
        QTest::newRow("digits") << "0123456789" << false;
        // The empty text counts as a number, so an empty field passes this check on its own.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("letter") << "12a" << true;
        QTest::newRow("minus") << "-12" << true;
        QTest::newRow("blank") << "1 2" << true;
        QTest::newRow("korean") << "12번" << true;
        // Full-width digits count as not a number, so only the ASCII digits 0 to 9 are accepted,
        // not every character Unicode calls a digit.
        QTest::newRow("full-width digit") << QString::fromUtf8("１２") << true;
        QTest::newRow("decimal point") << "1.5" << true;
    }
    void notNumber() {
        QFETCH(QString, text);
        QFETCH(bool, isNot);
        QCOMPARE(NotNumber(text), isNot);
    }

    // ---- random parts of store names ------------------------------------------------------
    void randomRangesAtTheirEnds_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("lowest");
        QTest::addColumn<int>("highest");
        // RandomPositive(n) yields 1 to n-1. RandomOfDigits(n, d) yields values of d digits that
        // stay below n: (100,2) gives 10 to 99, (50,2) stops at 49, (1000,2) stops at 99, and
        // (10,1) starts at 1, not 0.
        QTest::newRow("RandomPositive(100)") << "P100" << 1 << 99;
        QTest::newRow("RandomPositive(99)") << "P99" << 1 << 98;
        QTest::newRow("RandomPositive(1000)") << "P1000" << 1 << 999;
        QTest::newRow("RandomPositive(2)") << "P2" << 1 << 1;
        QTest::newRow("RandomOfDigits(100,2)") << "D100_2" << 10 << 99;
        QTest::newRow("RandomOfDigits(50,2) stays below n") << "D50_2" << 10 << 49;
        QTest::newRow("RandomOfDigits(1000,2) keeps two digits") << "D1000_2" << 10 << 99;
        QTest::newRow("RandomOfDigits(10,1) never 0") << "D10_1" << 1 << 9;
    }
    void randomRangesAtTheirEnds() {
        QFETCH(QString, call);
        QFETCH(int, lowest);
        QFETCH(int, highest);
        // The last entry catches every other call tag, so the table and the lambda must be kept in
        // step by hand.
        auto run = [&] {
            if (call == "P100") return RandomPositive(100);
            if (call == "P99") return RandomPositive(99);
            if (call == "P1000") return RandomPositive(1000);
            if (call == "P2") return RandomPositive(2);
            if (call == "D100_2") return RandomOfDigits(100, 2);
            if (call == "D50_2") return RandomOfDigits(50, 2);
            if (call == "D1000_2") return RandomOfDigits(1000, 2);
            return RandomOfDigits(10, 1);
        };
        // A source that returns its lower bound and then its upper bound pins both ends, which
        // shows that each function passes the exact inclusive range to the source.
        setRandomSource([](int lo, int) { return lo; });
        QCOMPARE(run(), lowest);
        setRandomSource([](int, int hi) { return hi; });
        QCOMPARE(run(), highest);
        // The system-seeded generator stays inside the range and reaches both ends.
        setRandomSource({});
        QSet<int> seen;
        for (int i = 0; i < 5000; ++i) {
            const int v = run();
            QVERIFY2(v >= lowest && v <= highest, qPrintable(QString::number(v)));
            seen.insert(v);
        }
        // Both ends are checked only when the range has fewer than 100 values. For 1 to 99, the
        // chance of never hitting one end in 5000 draws is about (98/99)^5000, roughly e^-50,
        // while 1 to 999 would be too wide to rely on.
        if (highest - lowest < 100) {
            QVERIFY(seen.contains(lowest));
            QVERIFY(seen.contains(highest));
        }
    }

    void randomArgumentsWithoutValueThrowInsteadOfLooping_data() {
        QTest::addColumn<int>("n");
        // Digits 0 marks a RandomPositive row; no RandomOfDigits row in this table uses 0 digits.
        QTest::addColumn<int>("digits");   // 0: RandomPositive(n)
        // Each argument leaves an empty range, such as 1 to 0 for RandomPositive(1) or 10 to 9 for
        // RandomOfDigits(10,2). The call throws VzError instead of drawing forever.
        QTest::newRow("RandomPositive(1)") << 1 << 0;
        QTest::newRow("RandomPositive(0)") << 0 << 0;
        QTest::newRow("RandomPositive(-5)") << -5 << 0;
        QTest::newRow("RandomOfDigits(10,2)") << 10 << 2;
        QTest::newRow("RandomOfDigits(1,1)") << 1 << 1;
        QTest::newRow("RandomOfDigits(100,-1)") << 100 << -1;
    }
    void randomArgumentsWithoutValueThrowInsteadOfLooping() {
        QFETCH(int, n);
        QFETCH(int, digits);
        if (digits == 0) QVERIFY_THROWS_EXCEPTION(VzError, RandomPositive(n));
        else QVERIFY_THROWS_EXCEPTION(VzError, RandomOfDigits(n, digits));
    }

    void randomSourceIsInjectable() {
        int calls = 0;
        // The source alternates between low and high answers, so the two results 1 and 99 together
        // with the count of 2 show that each call consults the source exactly once.
        setRandomSource([&](int lo, int hi) {
            ++calls;
            return calls % 2 ? lo : hi;
        });
        QCOMPARE(RandomPositive(100), 1);
        QCOMPARE(RandomPositive(100), 99);
        QCOMPARE(calls, 2);
        // A seam that answers outside the range is refused, never passed on.
        setRandomSource([](int, int hi) { return hi + 1; });
        QVERIFY_THROWS_EXCEPTION(VzError, RandomPositive(100));
    }

    // ---- files and monitors ---------------------------------------------------------------
    void fileSize() {
        // The temporary directory removes its files when it goes out of scope at the end of the
        // test.
        QTemporaryDir dir;
        const QString path = dir.filePath("page.jpg");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 1048577 is one byte over 1 MiB, so a size truncated or rounded to whole megabytes would
        // not match.
        f.write(QByteArray(1048577, 'x'));
        f.close();
        QCOMPARE(GetFileSizeOf(path), qint64(1048577));
        // A read-only stored file still has a size.
        QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        QCOMPARE(GetFileSizeOf(path), qint64(1048577));
        const QString empty = dir.filePath("empty.jpg");
        QFile e(empty);
        QVERIFY(e.open(QIODevice::WriteOnly));
        e.close();
        // An empty file has a size of 0; that is a normal result, not an error.
        QCOMPARE(GetFileSizeOf(empty), qint64(0));
    }

    void fileSizeOfMissingFileIsAnError() {
        QTemporaryDir dir;
        // A missing file, a directory and an empty path all throw VzError instead of returning a
        // size.
        QVERIFY_THROWS_EXCEPTION(VzError, GetFileSizeOf(dir.filePath("missing.jpg")));
        QVERIFY_THROWS_EXCEPTION(VzError, GetFileSizeOf(dir.path()));
        QVERIFY_THROWS_EXCEPTION(VzError, GetFileSizeOf(QString()));
    }

    void monitorPitch_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<double>("pitch");
        // The expected pitch for models 0 to 17, indexed by model number.
        const double table[] = {0.297, 0.264, 0.255, 0.294, 0.284, 0.291, 0.258, 0.255, 0.207, 0.27,
                                0.27,  0.282, 0.1245, 0.258, 0.269, 0.2865, 0.303, 0.251};
        for (int m = 0; m <= 17; ++m) QTest::addRow("model %d", m) << m << table[m];
        // Model numbers above 17 or below 0 fall back to model 0's pitch, 0.297.
        QTest::newRow("model 18") << 18 << 0.297;
        QTest::newRow("negative model") << -1 << 0.297;
    }
    void monitorPitch() {
        QFETCH(int, model);
        QFETCH(double, pitch);
        // QCOMPARE on doubles uses Qt's fuzzy comparison, so these decimal literals match despite
        // binary rounding.
        QCOMPARE(MonitorPitch(model), pitch);
    }
};

// QTEST_MAIN provides main() and runs every private slot of TestC8Lib, each _data slot feeding the
// test of the same name.
QTEST_MAIN(TestC8Lib)
#include "tst_c8lib.moc"
