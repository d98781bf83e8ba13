// Area measurement book sheets without a window: store names and folders, registration and
// withdrawal as all-or-nothing commands, the searches, the sheet change and the parcel commands.
#include "bundles/mz_store.h"
#include "platform/db.h"
#include "platform/file_ops.h"
#include "platform/vz_error.h"
#include "store_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

using vztest::readAll;
using vztest::writeFile;
using vztest::entriesBelow;

// Every store built by makeStore reads this fixed time, so each stored name starts with
// "120305140709", the year, month, day, hour, minute and second of 2012-03-05 14:07:09 at two
// digits each.
const QDateTime kNow(QDate(2012, 3, 5), QTime(14, 7, 9));

// Counts the rows of one table; the checks below use it on c_mzfile (sheets) and c_mzjuso
// (parcels).
const auto count = vztest::rowCount;

// Gives the listed values in turn, then the last one again.
MzStore::Random sequence(QList<int> values) {
    // The list sits behind a shared pointer so the lambda, which is not mutable, can still use it
    // up, and every copy of the returned callable draws from the same remaining values.
    auto left = std::make_shared<QList<int>>(std::move(values));
    return [left](int n) {
        // Each draw the store makes must ask for the bound 100; another bound trips the assert in
        // debug builds.
        Q_ASSERT(n == 100);
        // The list must not be empty, since first() is read before any size check.
        const int v = left->first();
        // The last value is never removed, so {3, 45} gives 3, then 45, 45, 45 and so on.
        if (left->size() > 1) left->removeFirst();
        return v;
    };
}

// The land category defaults to "01"; the tests pass "02" or "77" to make the same lot a different
// row.
MzParcel parcel(const QString& xcode, int san, int juso1, int juso2, const QString& zimok = "01") {
    MzParcel p;
    p.xcode = xcode;
    p.san = san;
    p.juso1 = juso1;
    p.juso2 = juso2;
    p.zimok = zimok;
    return p;
}

} // namespace

// Each test runs once per database backend listed by VZ_BACKENDS, on fresh tables and fresh
// temporary folders.
class TestMzStore : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> tmp;
    // srcDir holds the scan to register, storeDir is the store root that sheets are filed under,
    // and reDir is the restore folder that withdrawn files are copied into.
    QString srcDir, storeDir, reDir, scan;
    QByteArray scanBytes;

    // Gives each test, or each round of a step loop, a clean start: no rows, empty folders and a
    // new scan, because a successful registration moves the scan away.
    void resetAll() {
        vztest::execSql("DELETE FROM c_mzjuso");
        vztest::execSql("DELETE FROM c_mzfile");
        for (const QString& d : {storeDir, srcDir, reDir}) {
            QDir(d).removeRecursively();
            QDir().mkpath(d);
        }
        scan = srcDir + "/sheet.bmp";
        // These 908 bytes are not a real image; later checks compare stored and restored files
        // with them byte for byte, so the content must come through unchanged even when the name
        // ends in .jpg.
        scanBytes = QByteArray("BM scan ") + QByteArray(900, 'x');
        writeFile(scan, scanBytes);
    }

    // The clock and the random draws are injected so names can be predicted: the default draws 3
    // and 45 give "120305140709_12_345.jpg", and 7, 8, 9, 10 are left over for name clashes.
    std::unique_ptr<MzStore> makeStore(FileOps& ops = FileOps::real(), QList<int> draws = {3, 45, 7, 8, 9, 10}) {
        auto s = std::make_unique<MzStore>(storeDir, reDir, ops);
        s->setClock([] { return kNow; });
        s->setRandom(sequence(draws));
        return s;
    }

    // The standard registration: year 2009 and two parcels in village "25021", the second one with
    // san 1 and land category "02". The checks expect it filed under "25021\2009\", the first
    // parcel's village code and then the year.
    MzRegistration twoParcels() const {
        MzRegistration r;
        r.scanPath = scan;
        r.year = "2009";
        r.xkind = 2;
        r.xscale = 4;
        r.doho = "12";
        r.remark = "비고";
        r.parcels << parcel("25021", 0, 12, 3) << parcel("25021", 1, 7, 0, "02");
        return r;
    }

    // The failure side of all-or-nothing: no sheet or parcel rows, an empty store folder, and the
    // source scan still there, byte for byte.
    void checkNothingChanged(const QString& what) {
        QVERIFY2(count("c_mzfile") == 0 && count("c_mzjuso") == 0, qPrintable(what + ": rows left"));
        QVERIFY2(entriesBelow(storeDir).isEmpty(), qPrintable(what + ": store holds " + entriesBelow(storeDir).join(", ")));
        QVERIFY2(readAll(scan) == scanBytes, qPrintable(what + ": source changed"));
    }

    // The success side. A separate MzStore reads the key back, so the result does not depend on
    // state kept inside the store that registered the sheet; three entries means exactly the
    // village folder, the year folder and one file.
    void checkRegistered(const QString& what, const MzRegistered& r) {
        QVERIFY2(count("c_mzfile") == 1 && count("c_mzjuso") == 2, qPrintable(what + ": rows"));
        MzStore store(storeDir);
        const auto s = store.sheet(r.xbun);
        QVERIFY2(s.has_value(), qPrintable(what + ": key"));
        QCOMPARE(s->fpath, QString("25021\\2009\\"));
        QCOMPARE(readAll(store.filePath(s->fpath, s->fname)), scanBytes);
        QCOMPARE(entriesBelow(storeDir).size(), 3); // two folder levels and the file
    }

    // Builds what a window holds after opening a sheet. With no stored row the result is
    // default-constructed, which the commands below must then refuse.
    MzOpenSheet openOf(qint64 xbun) {
        const auto s = MzStore(storeDir).sheet(xbun);
        return s ? MzOpenSheet{xbun, s->fpath, s->fname} : MzOpenSheet{};
    }

private Q_SLOTS:
    void initTestCase_data() { VZ_BACKENDS(); }
    // User power 1 is the level that may register and change; several tests switch to power 2 to
    // check refusal. The second setUser argument, 12, is the middle part of every stored name.
    void init() {
        VZ_OPEN_BACKEND();
        vztest::setUser(1, 12);
        tmp = std::make_unique<QTemporaryDir>();
        srcDir = tmp->filePath("user");
        storeDir = tmp->filePath("store");
        reDir = tmp->filePath("restore");
        resetAll();
    }
    void cleanup() { vztest::closeBackend(); }

    // ---- names and folders ---------------------------------------------------------------------

    void storeNameFollowsTheRule_data() {
        // Worked names: the two draws are joined without padding after the time and the member, so
        // 3 and 45 give "345", 99 and 99 give "9999", and 1 and 1 give "11".
        QTest::addColumn<int>("r1");
        QTest::addColumn<int>("r2");
        QTest::addColumn<QString>("expected");
        QTest::newRow("example") << 3 << 45 << "120305140709_12_345.jpg";
        QTest::newRow("largest parts") << 99 << 99 << "120305140709_12_9999.jpg";
        QTest::newRow("smallest parts") << 1 << 1 << "120305140709_12_11.jpg";
    }
    void storeNameFollowsTheRule() {
        QFETCH(int, r1);
        QFETCH(int, r2);
        QFETCH(QString, expected);
        auto s = makeStore(FileOps::real(), {r1, r2});
        // Only two draws are supplied; sequence would repeat the last one if the name needed more.
        QCOMPARE(s->makeStoreFileName(12), expected);
    }

    void registrationFilesTheSheetAndItsParcels() {
        auto s = makeStore();
        const MzRegistered r = s->registerSheet(twoParcels());
        checkRegistered("registered", r);
        QCOMPARE(r.fname, QString("120305140709_12_345.jpg"));   // a BMP scan is stored as .jpg
        // Registration moves the scan: the source is gone afterwards, so each further registration
        // in a test writes the scan again first.
        QVERIFY(!QFile::exists(scan));
        const auto sheet = s->sheet(r.xbun);
        QCOMPARE(sheet->xdate, QString("2009"));
        QCOMPARE(sheet->xkind, 2);
        QCOMPARE(sheet->xscale, 4);
        QCOMPARE(sheet->doho, QString("12"));
        QCOMPARE(sheet->remark, QString("비고"));
        QCOMPARE(sheet->parcels, 2);
        // The comparison is by list, so parcels come back in the order they were registered,
        // category included.
        QCOMPARE(s->parcels(r.xbun), (QList<MzParcel>{parcel("25021", 0, 12, 3), parcel("25021", 1, 7, 0, "02")}));

        // Same second, same member: the taken name is drawn again; no parcels: the year folder.
        writeFile(scan, scanBytes);
        // Trace: the bare sheet draws 3 and 45, and "345" is free in "2009\". The next full sheet
        // draws 3 and 45 again, "345" is taken in "25021\2009\", so it draws 6 and 7 and gets
        // "67".
        auto again = makeStore(FileOps::real(), {3, 45, 3, 45, 6, 7});
        MzRegistration bare = twoParcels();
        bare.parcels.clear();
        bare.year = "2009";
        const MzRegistered r2 = again->registerSheet(bare);
        QCOMPARE(r2.fpath, QString("2009\\"));
        QCOMPARE(r2.fname, QString("120305140709_12_345.jpg"));   // other folder: no clash
        writeFile(scan, scanBytes);
        const MzRegistered r3 = again->registerSheet(twoParcels());
        QCOMPARE(r3.fname, QString("120305140709_12_67.jpg"));
        // Four parcel rows: two from each full registration, none from the bare one.
        QCOMPARE(count("c_mzjuso"), 4);
    }

    // The year is checked against the fixed clock: 2012 is accepted, while 2013, the three-digit
    // 999 and an empty year are refused. Power 2 is refused even with a valid year.
    void registrationChecksYearAndRights_data() {
        QTest::addColumn<int>("power");
        QTest::addColumn<QString>("year");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("current year") << 1 << "2012" << true;
        QTest::newRow("year 999") << 1 << "999" << false;
        QTest::newRow("next year") << 1 << "2013" << false;
        QTest::newRow("empty year") << 1 << "" << false;
        QTest::newRow("rights level 2") << 2 << "2009" << false;
    }
    void registrationChecksYearAndRights() {
        QFETCH(int, power);
        QFETCH(QString, year);
        QFETCH(bool, accepted);
        vztest::setUser(power, 12);
        MzRegistration r = twoParcels();
        r.year = year;
        bool ok = true;
        try {
            makeStore()->registerSheet(r);
        } catch (const VzError&) {
            ok = false;
        }
        QCOMPARE(ok, accepted);
        // On refusal the data tag labels the checks, which confirm that nothing was written, moved
        // or created.
        if (!accepted) checkNothingChanged(QTest::currentDataTag());
    }

    // ---- all or nothing ------------------------------------------------------------------------

    void registrationFailingAtAnyFileStepLeavesAllOrNothing() {
        // A dry run with no fault records the order of file operations. Each later round fails
        // exactly one of them, by its 1-based step number.
        FaultyFileOps dry;
        makeStore(dry)->registerSheet(twoParcels());
        const QList<FileOps::Op> ops = dry.ops();
        const QStringList log = dry.log();
        for (int k = 1; k <= ops.size(); ++k) {
            // Every round starts clean, because a round that succeeds has filed the sheet and
            // moved the scan.
            resetAll();
            FaultyFileOps faulty;
            faulty.failAtStep(k);
            const QString what = QStringLiteral("step %1 (%2)").arg(k).arg(log[k - 1]);
            // A failing Remove counts as after the commit: the call must still succeed and report
            // a leftover. A failure at any other step must throw and leave nothing behind.
            const bool afterCommit = ops[k - 1] == FileOps::Op::Remove;
            try {
                const MzRegistered r = makeStore(faulty)->registerSheet(twoParcels());
                QVERIFY2(afterCommit, qPrintable(what + ": reported success"));
                QVERIFY2(!r.leftoverMessage.isEmpty(), qPrintable(what + ": leftover not reported"));
                checkRegistered(what, r);
            } catch (const VzError& e) {
                QVERIFY2(!afterCommit, qPrintable(what + ": failed after the commit: " + e.text()));
                checkNothingChanged(what);
            }
            // The loop stops at the first failing round so one fault does not bury the rest of the
            // output.
            if (QTest::currentTestFailed()) return;
        }
    }

    // Each row is a label that the store passes to its write probe at that point; throwing there
    // aborts the registration.
    void registrationFailingAtAnyRowWriteLeavesNothing_data() {
        QTest::addColumn<QString>("step");
        for (const char* step : {"c_mzfile", "c_mzjuso 1", "c_mzjuso 2", "commit"}) QTest::newRow(step) << QString(step);
    }
    void registrationFailingAtAnyRowWriteLeavesNothing() {
        QFETCH(QString, step);
        auto s = makeStore();
        s->setWriteProbe([&](const QString& at) { if (at == step) throw VzError("injected at " + at); });
        QVERIFY_THROWS_EXCEPTION(VzError, s->registerSheet(twoParcels()));
        checkNothingChanged(step);
        // With the probe cleared, the same store must register normally, so a failed attempt
        // leaves nothing that blocks a retry.
        s->setWriteProbe({});
        checkRegistered("retry", s->registerSheet(twoParcels()));
    }

    void withdrawalFailingAtAnyStepLeavesAllOrNothing() {
        // A registered sheet, and an older withdrawn file of the same name in the restore folder.
        auto setUp = [this] {
            resetAll();
            const MzOpenSheet o = openOf(makeStore()->registerSheet(twoParcels()).xbun);
            // An older file named "re_<fname>" already sits in the restore folder, so the
            // withdrawn copy must take a new name rather than overwrite it.
            writeFile(reDir + "/re_" + o.fname, "older withdrawn file");
            return o;
        };
        FaultyFileOps dry;
        makeStore(dry)->withdrawSheet(setUp());
        const QList<FileOps::Op> ops = dry.ops();
        const QStringList log = dry.log();
        QVERIFY(!ops.isEmpty());
        // Rounds run to ops.size() + 1. The extra round's step number matches no operation, so it
        // must withdraw cleanly and remove the stored file.
        for (int k = 1; k <= ops.size() + 1; ++k) {   // the last round fails nothing
            const MzOpenSheet o = setUp();
            const QString stored = MzStore(storeDir).filePath(o.fpath, o.fname);
            FaultyFileOps faulty;
            faulty.failAtStep(k);
            const QString what = k <= ops.size() ? QStringLiteral("step %1 (%2)").arg(k).arg(log[k - 1]) : QString("clean");
            const bool afterCommit = k > ops.size() || ops[k - 1] == FileOps::Op::Remove;
            try {
                QString leftover;
                const QString restored = makeStore(faulty)->withdrawSheet(o, &leftover);
                QVERIFY2(afterCommit, qPrintable(what + ": reported success"));
                // With "re_<fname>" taken, the copy is named "re_<base>_1.jpg", and the older file
                // keeps its content.
                QCOMPARE(QFileInfo(restored).fileName(), "re_" + QFileInfo(o.fname).completeBaseName() + "_1.jpg");
                QCOMPARE(readAll(restored), scanBytes);
                QCOMPARE(readAll(reDir + "/re_" + o.fname), QByteArray("older withdrawn file"));
                QVERIFY2(count("c_mzfile") == 0 && count("c_mzjuso") == 0, qPrintable(what + ": rows left"));
                // The clean round must delete the stored file; a round whose Remove failed must
                // report a leftover instead.
                QVERIFY(k > ops.size() ? !QFile::exists(stored) : !leftover.isEmpty());
            } catch (const VzError& e) {
                QVERIFY2(!afterCommit, qPrintable(what + ": failed after the commit: " + e.text()));
                // On a thrown failure the sheet and its two parcels remain, the stored file is
                // intact, and the restore folder holds only the planted file.
                QVERIFY2(count("c_mzfile") == 1 && count("c_mzjuso") == 2, qPrintable(what + ": rows gone"));
                QCOMPARE(readAll(stored), scanBytes);
                QCOMPARE(entriesBelow(reDir), QStringList{"re_" + o.fname});
            }
            if (QTest::currentTestFailed()) return;
        }
    }

    void withdrawalNeedsTheRestoreFolderAndRights() {
        const qint64 xbun = makeStore()->registerSheet(twoParcels()).xbun;
        const MzOpenSheet open = openOf(xbun);
        // The restore folder does not exist; the withdrawal must stop with noRestoreMessage before
        // touching anything.
        MzStore missing(storeDir, tmp->filePath("nowhere"));
        QVERIFY(!missing.restoreFolderExists());
        try {
            missing.withdrawSheet(open);
            QFAIL("withdrawn into a missing folder");
        } catch (const VzError& e) {
            QCOMPARE(e.text(), MzStore::noRestoreMessage());
        }
        vztest::setUser(2, 12);
        // Power 2 is refused even with a valid restore folder. The row stays and no file appears.
        QVERIFY_THROWS_EXCEPTION(VzError, makeStore()->withdrawSheet(open));
        QCOMPARE(count("c_mzfile"), 1);
        QVERIFY(entriesBelow(reDir).isEmpty());
    }

    // ---- searches ------------------------------------------------------------------------------

    void searchesFindEachSheetOnceAndFilter() {
        // Fourteen distinct draws give each of the three registrations its own name, so no clash
        // redraws happen here.
        auto s = makeStore(FileOps::real(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
        auto reg = [&](const QString& year, int kind, QList<MzParcel> ps) {
            writeFile(scan, scanBytes);
            MzRegistration r = twoParcels();
            r.year = year;
            r.xkind = kind;
            r.parcels = ps;
            return s->registerSheet(r).xbun;
        };
        // The same lot under two land categories in one sheet.
        const qint64 a = reg("2004", 1, {parcel("25021", 0, 12, 3, "01"), parcel("25021", 0, 12, 3, "02")});
        const qint64 b = reg("2006", 2, {parcel("25021", 0, 12, 3)});
        const qint64 c = reg("2003", 1, {parcel("25021", 0, 40, 0)});
        MzSearch q;
        q.xcode = "25021";
        q.juso1 = 12;
        q.juso2 = 3;
        QList<MzSheet> found = s->search(q);
        // c (lot 40) is not found. a comes before b, and sheet years run 2004, 2006, 2003 for a,
        // b, c.
        QCOMPARE(found.size(), 2);
        QCOMPARE(found[0].xbun, a);
        QCOMPARE(found[0].parcels, 2);
        QCOMPARE(found[1].xbun, b);
        // Years 2003 to 2005 keep a (2004) and drop b (2006).
        q.years = std::make_pair(2003, 2005);
        found = s->search(q);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].xbun, a);
        q.years.reset();
        q.kind = 2;
        QCOMPARE(s->searchBySerial(q).size(), 1);
        // This filter places no kind restriction, so both sheets with lot 12-3 come back.
        q.kind = MzStore::kindFilter(true, "전체", 0);
        QCOMPARE(s->searchBySerial(q).size(), 2);
        // All three sheets have san 0, so san 1 matches nothing.
        q.san = 1;
        QVERIFY(s->search(q).isEmpty());

        // Kind 1 within 2003 to 2005 gives c (2003) and a (2004), ordered by year. No kind within
        // 2000 to 2010 gives all three sheets, and kind 1 within 2005 to 2010 gives none.
        const QList<MzSheet> byKind = s->searchByKind(1, {2003, 2005});
        QCOMPARE(byKind.size(), 2);
        QCOMPARE(byKind[0].xbun, c);   // by year
        QCOMPARE(s->searchByKind(std::nullopt, {2000, 2010}).size(), 3);
        QCOMPARE(s->searchByKind(1, {2005, 2010}).size(), 0);
    }

    // ---- changes -------------------------------------------------------------------------------

    void changingTheYearRefilesTheScanOtherFieldsDoNot() {
        auto s = makeStore();
        const qint64 xbun = s->registerSheet(twoParcels()).xbun;
        MzOpenSheet open = openOf(xbun);
        // Same year 2009, so only fields change: no move, the same file name, the new kind and
        // remark stored.
        MzSheetChange c{"2009", 3, 5, "7", "새 비고"};
        MzChangeResult r = s->changeSheet(open, c);
        QVERIFY(!r.moved);
        QCOMPARE(openOf(xbun).fname, open.fname);
        QCOMPARE(s->sheet(xbun)->xkind, 3);
        QCOMPARE(s->sheet(xbun)->remark, QString("새 비고"));

        // A new year moves the file to "25021\2010\" under a newly drawn name; the old file is
        // gone, and the row's year follows.
        c.year = "2010";
        r = s->changeSheet(open, c);
        QVERIFY(r.moved);
        QCOMPARE(r.fpath, QString("25021\\2010\\"));
        QVERIFY(r.fname != open.fname);
        QCOMPARE(readAll(s->filePath(r.fpath, r.fname)), scanBytes);
        QVERIFY(!QFile::exists(s->filePath(open.fpath, open.fname)));
        QCOMPARE(s->sheet(xbun)->xdate, QString("2010"));
        // The old place is gone: the window must search again.
        try {
            s->changeSheet(open, c);
            QFAIL("changed a sheet that was opened from another place");
        } catch (const VzError& e) {
            QCOMPARE(e.text(), MzStore::goneMessage());
        }
        // A year that is not a number is refused.
        c.year = "20x1";
        QVERIFY_THROWS_EXCEPTION(VzError, s->changeSheet(openOf(xbun), c));

        // A failing row write leaves the file where it was.
        c.year = "2011";
        open = openOf(xbun);
        // A failure at commit must undo the move: the file stays in the 2010 folder, no 2011
        // folder appears, and the row keeps 2010.
        s->setWriteProbe([](const QString& at) { if (at == "commit") throw VzError("injected"); });
        QVERIFY_THROWS_EXCEPTION(VzError, s->changeSheet(open, c));
        QCOMPARE(readAll(s->filePath(open.fpath, open.fname)), scanBytes);
        QCOMPARE(entriesBelow(storeDir).filter("2011").size(), 0);
        QCOMPARE(s->sheet(xbun)->xdate, QString("2010"));
    }

    void sheetWithoutParcelsMovesUnderTheNoVillageCode() {
        auto s = makeStore();
        MzRegistration r = twoParcels();
        r.parcels.clear();
        const qint64 xbun = s->registerSheet(r).xbun;
        const MzChangeResult c = s->changeSheet(openOf(xbun), MzSheetChange{"2010", 1, 0, "0", ""});
        // A sheet with no parcels registers under the bare year folder, but a change refiles it
        // under village code "00000".
        QCOMPARE(c.fpath, QString("00000\\2010\\"));
    }

    void parcelCommandsActOnExactlyOneStoredRow() {
        auto s = makeStore();
        const qint64 xbun = s->registerSheet(twoParcels()).xbun;
        const MzOpenSheet open = openOf(xbun);
        // Add: the same lot with another land category is another row; the same one is refused.
        s->addParcel(open, parcel("25021", 0, 12, 3, "02"));
        QVERIFY_THROWS_EXCEPTION(VzError, s->addParcel(open, parcel("25021", 0, 12, 3, "02")));
        QCOMPARE(MzStore::countParcels(xbun), 3);
        // A row with a land category that has no lookup row is still found by its stored code.
        vztest::execSql(QString("INSERT INTO c_mzjuso(xbun, xcode, san, juso1, juso2, zimok) VALUES (%1, '25021', 0, 50, 0, '77')").arg(xbun));
        s->correctParcel(open, parcel("25021", 0, 50, 0, "77"), parcel("25021", 0, 51, 0, "01"));
        QVERIFY(s->parcelExists(xbun, parcel("25021", 0, 51, 0, "01")));
        // The 50-0 row was already corrected to 51, so correcting it again finds no row and fails.
        QVERIFY_THROWS_EXCEPTION(VzError, s->correctParcel(open, parcel("25021", 0, 50, 0, "77"), parcel("25021", 0, 52, 0)));
        // Correcting onto a stored parcel is refused.
        QVERIFY_THROWS_EXCEPTION(VzError, s->correctParcel(open, parcel("25021", 0, 51, 0), parcel("25021", 0, 12, 3)));
        // Two identical rows (written outside the system): neither is changed nor deleted.
        vztest::execSql(QString("INSERT INTO c_mzjuso(xbun, xcode, san, juso1, juso2, zimok) VALUES (%1, '25021', 0, 60, 0, '01')").arg(xbun));
        vztest::execSql(QString("INSERT INTO c_mzjuso(xbun, xcode, san, juso1, juso2, zimok) VALUES (%1, '25021', 0, 60, 0, '01')").arg(xbun));
        // Two identical rows match 60-0, so the delete would hit more than one row and is refused.
        // The count stays 6: three rows from before, the corrected row and the two duplicates.
        QVERIFY_THROWS_EXCEPTION(VzError, s->deleteParcel(open, parcel("25021", 0, 60, 0)));
        QCOMPARE(MzStore::countParcels(xbun), 6);
        s->deleteParcel(open, parcel("25021", 0, 51, 0));
        QCOMPARE(MzStore::countParcels(xbun), 5);
        // Every remaining parcel row moves to village "25022", and the call returns how many rows
        // it moved.
        QCOMPARE(s->moveParcelsToVillage(open, "25022"), 5);
        QCOMPARE(vztest::scalar("SELECT COUNT(*) FROM c_mzjuso WHERE xcode = '25022'").toInt(), 5);
        // Level 2 changes nothing.
        vztest::setUser(2, 12);
        QVERIFY_THROWS_EXCEPTION(VzError, s->addParcel(open, parcel("25022", 0, 1, 0)));
        QVERIFY_THROWS_EXCEPTION(VzError, s->moveParcelsToVillage(open, "25021"));
        QVERIFY_THROWS_EXCEPTION(VzError, s->changeSheet(open, MzSheetChange{"2009", 1, 0, "0", ""}));
        QCOMPARE(MzStore::countParcels(xbun), 5);
    }

    void lastParcelIsNeverDeleted() {
        auto s = makeStore();
        MzRegistration r = twoParcels();
        r.parcels.removeLast();
        const qint64 xbun = s->registerSheet(r).xbun;
        try {
            // The sheet holds a single parcel, and deleting it must fail with lastParcelMessage,
            // leaving the count at 1.
            s->deleteParcel(openOf(xbun), parcel("25021", 0, 12, 3));
            QFAIL("deleted the last parcel");
        } catch (const VzError& e) {
            QCOMPARE(e.text(), MzStore::lastParcelMessage());
        }
        QCOMPARE(MzStore::countParcels(xbun), 1);
    }
};

QTEST_MAIN(TestMzStore)
#include "tst_mz_store.moc"
