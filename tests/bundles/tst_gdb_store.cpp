// GDB bundles without a window: store names, registration, change and withdrawal through the
// store transaction (a failure injected at each file step), the searches, parcel and attachment
// commands, and rights.
#include "bundles/gdb_store.h"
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

// The fixed clock for every store. 2012 becomes the year folder when no survey date is given, and
// the stamps read "20120305" and "1407", so seconds are dropped.
const QDateTime kNow(QDate(2012, 3, 5), QTime(14, 7, 9));

// Every file below dir with its bytes.
QMap<QString, QByteArray> snapshot(const QString& dir) {
    // The keys are paths relative to dir, and hidden files and subfolders are included. Comparing
    // two snapshots therefore checks names, places and bytes together.
    QMap<QString, QByteArray> out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        out.insert(QDir(dir).relativeFilePath(p), readAll(p));
    }
    return out;
}

const auto count = vztest::rowCount;

// Gives the row counts of the three tables, then the largest fname and fpath. One default bundle
// gives "1/2/2 abc.gdb|2011\". Empty tables give "0/0/0 |", because COALESCE turns the NULL maxima
// into empty strings.
QString rows() {
    QStringList out;
    for (const char* t : {"c_gdbfile", "c_gdbjuso", "c_gdbextfile"}) out << QString::number(count(t));
    const QVariant names = vztest::scalar("SELECT COALESCE(MAX(fname), '') || '|' || COALESCE(MAX(fpath), '') FROM c_gdbfile");
    return out.join('/') + ' ' + names.toString();
}

GdbParcel parcel(const QString& xcode, int san, int juso1, int juso2, const QString& zimok) {
    return GdbParcel{xcode, san, juso1, juso2, zimok};
}

} // namespace

class TestGdbStore : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> tmp;
    QString srcDir, storeDir, redir;

    // Deletes the child tables before c_gdbfile, recreates the three folders empty, and writes the
    // three sources with fixed bytes, so every fault step starts from the same state.
    void resetAll() {
        for (const char* t : {"c_gdbextfile", "c_gdbjuso", "c_gdbfile"}) vztest::execSql(QString("DELETE FROM ") + t);
        for (const QString& d : {srcDir, storeDir, redir}) {
            QDir(d).removeRecursively();
            QDir().mkpath(d);
        }
        writeFile(srcDir + "/abc.gdb", "gdb bytes " + QByteArray(900, 'g'));
        writeFile(srcDir + "/plan.pdf", "pdf bytes " + QByteArray(500, 'p'));
        writeFile(srcDir + "/pts.dat", "dat bytes");
    }

    // The random stub asserts it is asked for a number below 1000 and hands out the draws in
    // order. Its last value repeats once the others are used up. The defaults give 417, 88, 5, 6,
    // 7, then 7 again and again.
    std::unique_ptr<GdbStore> makeStore(FileOps& ops = FileOps::real(), QList<int> draws = {417, 88, 5, 6, 7}) {
        auto s = std::make_unique<GdbStore>(storeDir, redir, ops);
        s->setClock([] { return kNow; });
        // The list is shared so that every copy of the lambda consumes the same sequence.
        auto left = std::make_shared<QList<int>>(std::move(draws));
        s->setRandom([left](int n) {
            Q_ASSERT(n == 1000);
            const int v = left->first();
            if (left->size() > 1) left->removeFirst();
            return v;
        });
        return s;
    }

    // Two parcels on the same lot that differ only in land category, and two attachments of kinds
    // 0 and 1. The default date puts the bundle in the 2011 folder.
    GdbRegistration registration(const QString& date = "2011-06-01") const {
        GdbRegistration r;
        r.gdbPath = srcDir + "/abc.gdb";
        r.surveyDate = date;
        r.ename = "김측량";
        r.xkind = 2;
        r.remark = "비고";
        r.parcels << parcel("25021", 0, 12, 3, "01") << parcel("25021", 0, 12, 3, "02");
        r.attachments << GdbAttachmentSource{0, srcDir + "/plan.pdf"} << GdbAttachmentSource{1, srcDir + "/pts.dat"};
        return r;
    }

    // Each call builds a fresh store, so its draws start again at 417 and do not use up the
    // caller's sequence.
    GdbOpenBundle registered(const QString& date = "2011-06-01") {
        const GdbRegistered r = makeStore()->registerBundle(registration(date));
        return GdbOpenBundle{r.xbun, r.fpath, r.fname};
    }

private Q_SLOTS:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        vztest::setUser(1, 7);
        // A new temporary directory per run keeps each backend row's files apart.
        tmp = std::make_unique<QTemporaryDir>();
        srcDir = tmp->filePath("user");
        storeDir = tmp->filePath("store");
        redir = tmp->filePath("restore");
        resetAll();
    }
    void cleanup() { vztest::closeBackend(); }

    // ---- store names ---------------------------------------------------------------------------

    void gdbStoreNameSplitsFourCharactersFromTheEnd_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("mainFile");
        QTest::addColumn<QString>("expected");
        // The draw is inserted four characters before the end. A main file gets "_r_" and an
        // attachment gets "_r". For "map.jpeg" the last four characters are "jpeg", which gives
        // "map." + "_417" + "jpeg".
        QTest::newRow("main file") << "abc.gdb" << true << "abc_417_.gdb";
        QTest::newRow("attachment") << "plan.pdf" << false << "plan_417.pdf";
        QTest::newRow("four-letter extension") << "map.jpeg" << false << "map._417jpeg";
        QTest::newRow("korean name") << "지적.gdb" << true << "지적_417_.gdb";
    }
    void gdbStoreNameSplitsFourCharactersFromTheEnd() {
        QFETCH(QString, name);
        QFETCH(bool, mainFile);
        QFETCH(QString, expected);
        QCOMPARE(GdbStore::storeName(name, 417, mainFile), expected);
        // With 0 as the second argument, drawName returns the name unchanged, whatever the kind of
        // file.
        QCOMPARE(makeStore()->drawName(name, 0, mainFile), name);
    }

    // ---- registration --------------------------------------------------------------------------

    void registrationKeepsNamesAndClashesDrawNewOnes() {
        // One store serves both registrations, so the second one consumes the draws in order: 417
        // for the main file, 88 for plan.pdf, 5 for pts.dat.
        auto s = makeStore();
        GdbRegistration first = registration("0000-00-00");
        const GdbRegistered a = s->registerBundle(first);
        // "0000-00-00" stands for no survey date. The folder comes from the clock's year, and
        // edate is stored as eight zeros.
        QCOMPARE(a.fpath, QString("2012\\"));   // no survey date: the current year
        QCOMPARE(a.fname, QString("abc.gdb"));
        QCOMPARE(a.attachmentNames, QStringList({"plan.pdf", "pts.dat"}));
        QVERIFY(a.leftoverMessage.isEmpty());
        const auto b = s->bundle(a.xbun);
        QVERIFY(b);
        QCOMPARE(b->edate, QString("00000000"));
        QCOMPARE(b->idate, QString("20120305"));
        QCOMPARE(b->itime, QString("1407"));
        QCOMPARE(b->iuser, 7);
        QCOMPARE(s->parcels(a.xbun).size(), 2);   // same lot, two land categories
        // The source is moved away, not copied, which is why the same names can be written again
        // below.
        QVERIFY(!QFile::exists(srcDir + "/abc.gdb"));

        // The same names again in the same year folder.
        writeFile(srcDir + "/abc.gdb", "second gdb");
        writeFile(srcDir + "/plan.pdf", "second pdf");
        writeFile(srcDir + "/pts.dat", "second dat");
        const GdbRegistered c = s->registerBundle(registration("2012-01-10"));
        QCOMPARE(c.fname, QString("abc_417_.gdb"));
        QCOMPARE(c.attachmentNames, QStringList({"plan_88.pdf", "pts_5.dat"}));
        // The first bundle's file stays byte for byte; the clashing second file takes the drawn
        // name beside it.
        QCOMPARE(readAll(storeDir + "/2012/abc.gdb"), "gdb bytes " + QByteArray(900, 'g'));
        QCOMPARE(readAll(storeDir + "/2012/abc_417_.gdb"), QByteArray("second gdb"));
        QVERIFY(a.xbun != c.xbun);
    }

    void registrationChecksRunInOrder_data() {
        QTest::addColumn<int>("breakFrom");
        QTest::addColumn<int>("field");
        QTest::newRow("no file") << 1 << int(GdbCheck::File);
        QTest::newRow("bad survey date") << 2 << int(GdbCheck::SurveyDate);
        QTest::newRow("bad inspection date") << 3 << int(GdbCheck::InspectionDate);
        QTest::newRow("no parcel") << 4 << int(GdbCheck::MainLot);
    }
    // Breaking every check from breakFrom onwards leaves the earlier ones valid. Each row
    // therefore expects the first check in order to be the one reported, and registerBundle must
    // throw without writing a row.
    void registrationChecksRunInOrder() {
        QFETCH(int, breakFrom);
        QFETCH(int, field);
        GdbRegistration reg = registration();
        if (breakFrom <= 1) reg.gdbPath.clear();
        if (breakFrom <= 2) reg.surveyDate = "2011-02-30";
        // A date after kNow (2012-03-05) counts as invalid.
        if (breakFrom <= 3) reg.inspectionDate = "2013-01-01";   // after "today"
        if (breakFrom <= 4) reg.parcels.clear();
        auto s = makeStore();
        QCOMPARE(int(s->checkRegistration(reg).field), field);
        QVERIFY_THROWS_EXCEPTION(VzError, s->registerBundle(reg));
        QCOMPARE(count("c_gdbfile"), 0);
    }

    // A dry run records the file operations. Each step k is then failed in turn. A throw must
    // leave no stored files, the sources unchanged and no rows. Success is allowed only when the
    // failed step was a Remove, which must then be reported as a leftover with everything else
    // stored.
    void registrationFailingAtAnyFileStepLeavesAllOrNothing() {
        const QMap<QString, QByteArray> sources = snapshot(srcDir);
        FaultyFileOps dry;
        makeStore(dry)->registerBundle(registration());
        const QList<FileOps::Op> ops = dry.ops();
        const QStringList log = dry.log();
        const QMap<QString, QByteArray> stored = snapshot(storeDir);
        // Three stored files: the main file and both attachments.
        QCOMPARE(stored.size(), 3);
        for (int k = 1; k <= ops.size(); ++k) {
            resetAll();
            FaultyFileOps faulty;
            faulty.failAtStep(k);
            const QString what = QStringLiteral("step %1 (%2)").arg(k).arg(log[k - 1]);
            try {
                const GdbRegistered r = makeStore(faulty)->registerBundle(registration());
                QVERIFY2(ops[k - 1] == FileOps::Op::Remove, qPrintable(what + ": reported success"));
                QVERIFY2(!r.leftoverMessage.isEmpty(), qPrintable(what + ": leftover not reported"));
                QVERIFY2(snapshot(storeDir) == stored, qPrintable(what + ": store"));
                QCOMPARE(rows(), QString("1/2/2 abc.gdb|2011\\"));
            } catch (const VzError&) {
                QVERIFY2(ops[k - 1] != FileOps::Op::Remove, qPrintable(what + ": failed after the commit"));
                QVERIFY2(snapshot(storeDir).isEmpty(), qPrintable(what + ": store holds files"));
                QVERIFY2(snapshot(srcDir) == sources, qPrintable(what + ": sources changed"));
                QCOMPARE(rows(), QString("0/0/0 |"));
            }
            // Stops at the first failing step so that later steps do not repeat the same report.
            if (QTest::currentTestFailed()) return;
        }
    }

    void registrationFailingAtAnyRowWriteLeavesNothing() {
        // The probe receives these labels as the rows and the commit are written. A throw at any
        // of them must leave neither files nor rows.
        for (const char* step : {"c_gdbfile", "c_gdbjuso 2", "c_gdbextfile 2", "commit"}) {
            resetAll();
            auto s = makeStore();
            s->setWriteProbe([step](const QString& at) { if (at == step) throw VzError("injected"); });
            QVERIFY_THROWS_EXCEPTION(VzError, s->registerBundle(registration()));
            QVERIFY2(snapshot(storeDir).isEmpty(), step);
            QCOMPARE(rows(), QString("0/0/0 |"));
        }
    }

    // ---- withdrawal and change -----------------------------------------------------------------

    void withdrawalFailingAtAnyFileStepLeavesAllOrNothing() {
        // The dry run also fixes the expected result: three "re_" files in the restore folder and
        // empty tables.
        const GdbOpenBundle first = registered();
        FaultyFileOps dry;
        makeStore(dry)->withdrawBundle(first);
        const QList<FileOps::Op> ops = dry.ops();
        const QStringList log = dry.log();
        QCOMPARE(snapshot(redir).keys(), QStringList({"re_abc.gdb", "re_plan.pdf", "re_pts.dat"}));
        QCOMPARE(rows(), QString("0/0/0 |"));
        for (int k = 1; k <= ops.size(); ++k) {
            resetAll();
            // Every step needs its own freshly registered bundle, because resetAll cleared the
            // previous one.
            const GdbOpenBundle open = registered();
            const QMap<QString, QByteArray> before = snapshot(storeDir);
            const QString rowsBefore = rows();
            FaultyFileOps faulty;
            faulty.failAtStep(k);
            const QString what = QStringLiteral("step %1 (%2)").arg(k).arg(log[k - 1]);
            try {
                makeStore(faulty)->withdrawBundle(open);
                // As in registration, only a failed Remove may still end in success, with the rows
                // gone and all three files restored.
                QVERIFY2(ops[k - 1] == FileOps::Op::Remove, qPrintable(what + ": reported success"));
                QCOMPARE(rows(), QString("0/0/0 |"));
                QCOMPARE(snapshot(redir).size(), 3);
            } catch (const VzError&) {
                QVERIFY2(ops[k - 1] != FileOps::Op::Remove, qPrintable(what + ": failed after the commit"));
                QVERIFY2(snapshot(storeDir) == before, qPrintable(what + ": store changed"));
                QVERIFY2(snapshot(redir).isEmpty(), qPrintable(what + ": restore folder holds files"));
                QCOMPARE(rows(), rowsBefore);
            }
            if (QTest::currentTestFailed()) return;
        }
    }

    // re_abc.gdb already exists, so the restore draws a new name, re_abc_1.gdb, and the older file
    // keeps its bytes. A restore folder that does not exist is refused before anything is
    // withdrawn.
    void withdrawalNeverOverwritesAndRefusesAMissingRestoreFolder() {
        writeFile(redir + "/re_abc.gdb", "older");
        const GdbOpenBundle open = registered();
        GdbStore noRestore(storeDir, tmp->filePath("missing"));
        try {
            noRestore.withdrawBundle(open);
            QFAIL("withdrew into a missing folder");
        } catch (const VzError& e) {
            QCOMPARE(e.text(), GdbStore::noRestoreMessage());
        }
        const GdbWithdrawResult r = makeStore()->withdrawBundle(open);
        QCOMPARE(QFileInfo(r.restored.first()).fileName(), QString("re_abc_1.gdb"));
        QCOMPARE(readAll(redir + "/re_abc.gdb"), QByteArray("older"));
    }

    void changingTheSurveyYearMovesEveryFileTogether() {
        const GdbOpenBundle open = registered("2011-06-01");
        // plan.pdf is already taken in 2010, so moving the bundle there draws 417 and it becomes
        // plan_417.pdf. pts.dat is free and keeps its name.
        writeFile(storeDir + "/2010/plan.pdf", "someone else's");
        auto s = makeStore();
        GdbBundleChange c{"2010-02-03", "이측량", "0000-00-00", "박검사", 3, "새 비고"};
        const GdbChangeResult r = s->changeBundle(open, c);
        QVERIFY(r.moved);
        QCOMPARE(r.fpath, QString("2010\\"));
        QCOMPARE(r.fname, QString("abc.gdb"));
        QCOMPARE(r.attachmentNames, QStringList({"plan_417.pdf", "pts.dat"}));
        QVERIFY(!QFile::exists(storeDir + "/2011/abc.gdb"));
        QCOMPARE(readAll(storeDir + "/2010/plan.pdf"), QByteArray("someone else's"));
        const auto b = s->bundle(open.xbun);
        QCOMPARE(b->edate, QString("20100203"));
        QCOMPARE(b->remark, QString("새 비고"));
        QCOMPARE(b->fpath, QString("2010\\"));
        QCOMPARE(s->attachments(open.xbun).first().fname, QString("plan_417.pdf"));

        // Only names change: nothing moves; an empty survey date is refused; the old place is gone.
        const GdbOpenBundle moved{open.xbun, r.fpath, r.fname};
        // Staying within 2010 moves nothing. Unlike registration, a change refuses "0000-00-00".
        // And a bundle addressed by its old 2011 place is reported as gone.
        c.ename = "최측량";
        c.surveyDate = "2010-12-31";
        QVERIFY(!s->changeBundle(moved, c).moved);
        c.surveyDate = "0000-00-00";
        QVERIFY_THROWS_EXCEPTION(VzError, s->changeBundle(moved, c));
        c.surveyDate = "2010-12-31";
        try {
            s->changeBundle(open, c);
            QFAIL("changed a bundle at its old place");
        } catch (const VzError& e) {
            QCOMPARE(e.text(), GdbStore::goneMessage());
        }
    }

    void yearChangeRenamesAttachmentsWithoutCollision_data() {
        QTest::addColumn<int>("plainKind");  // kind of "x.pdf"; "x_5.pdf" gets the other one
        QTest::addColumn<QString>("plainTo");
        QTest::addColumn<QString>("suffixedTo");
        // "x.pdf" is taken in the new year folder: it draws 5, which is the other attachment's
        // old name; whichever row is renamed first, no two rows ever share a name.
        QTest::newRow("x.pdf renamed first") << 0 << "x_5.pdf" << "x_5_6.pdf";
        QTest::newRow("x_5.pdf renamed first") << 1 << "x_6.pdf" << "x_5.pdf";
    }
    void yearChangeRenamesAttachmentsWithoutCollision() {
        QFETCH(int, plainKind);
        QFETCH(QString, plainTo);
        QFETCH(QString, suffixedTo);
        writeFile(srcDir + "/x.pdf", "plain attachment");
        writeFile(srcDir + "/x_5.pdf", "suffixed attachment");
        GdbRegistration reg = registration();
        reg.attachments = {GdbAttachmentSource{plainKind, srcDir + "/x.pdf"},
                           GdbAttachmentSource{1 - plainKind, srcDir + "/x_5.pdf"}};
        const GdbRegistered in = makeStore()->registerBundle(reg);
        const GdbOpenBundle open{in.xbun, in.fpath, in.fname};
        writeFile(storeDir + "/2010/x.pdf", "someone else's");
        // Draws 5, 6, 7. If x.pdf moves first, it clashes and draws 5 (x_5.pdf); x_5.pdf then
        // clashes with it and draws 6 (x_5_6.pdf). If x_5.pdf moves first, it keeps its name;
        // x.pdf then draws 5, finds it taken, and draws 6 (x_6.pdf).
        auto s = makeStore(FileOps::real(), {5, 6, 7});
        const GdbChangeResult r = s->changeBundle(open, GdbBundleChange{"2010-02-03", "이측량", "0000-00-00", "박검사", 3, "비고"});
        QVERIFY(r.moved);
        QMap<int, QString> names;
        for (const GdbStoredAttachment& a : s->attachments(open.xbun)) names[a.kind] = a.fname;
        QCOMPARE(names.size(), 2);
        QCOMPARE(names.value(plainKind), plainTo);
        QCOMPARE(names.value(1 - plainKind), suffixedTo);
        QCOMPARE(readAll(storeDir + "/2010/" + plainTo), QByteArray("plain attachment"));
        QCOMPARE(readAll(storeDir + "/2010/" + suffixedTo), QByteArray("suffixed attachment"));
        QCOMPARE(readAll(storeDir + "/2010/x.pdf"), QByteArray("someone else's"));
        QVERIFY(!QFile::exists(storeDir + "/2011/x.pdf"));
        QVERIFY(!QFile::exists(storeDir + "/2011/x_5.pdf"));
    }

    void changeFailingAtARowWriteMovesNothing() {
        const GdbOpenBundle open = registered("2011-06-01");
        const QMap<QString, QByteArray> before = snapshot(storeDir);
        auto s = makeStore();
        // Failing at the second attachment row must leave every file in 2011 and the stored fpath
        // unchanged.
        s->setWriteProbe([](const QString& at) { if (at == "c_gdbextfile 2") throw VzError("injected"); });
        QVERIFY_THROWS_EXCEPTION(VzError, s->changeBundle(open, GdbBundleChange{"2010-02-03", "", "0000-00-00", "", 0, ""}));
        QCOMPARE(snapshot(storeDir), before);
        QCOMPARE(s->bundle(open.xbun)->fpath, QString("2011\\"));
    }

    // ---- searches ------------------------------------------------------------------------------

    void searchesFilterByParcelKindAndYear_data() {
        QTest::addColumn<bool>("kindTicked");
        QTest::addColumn<QString>("kindText");
        QTest::addColumn<int>("kindCode");
        // Because of std::max, -1 turns into a lower bound of 0, so undated bundles, which count
        // as year 0, fall inside the range.
        QTest::addColumn<int>("from");   // 0: no year filter, -1: from year 0
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("dates");
        QTest::newRow("no filter, listed once") << false << "" << 0 << 0 << 0
                                               << QStringList({"00000000", "20090101", "20110601"});
        QTest::newRow("kind 2") << true << "경계" << 2 << 0 << 0 << QStringList({"00000000", "20110601"});
        QTest::newRow("전체 means no kind filter") << true << "전체" << 0 << 0 << 0
                                               << QStringList({"00000000", "20090101", "20110601"});
        QTest::newRow("years, both ends included") << false << "" << 0 << 2009 << 2011
                                                   << QStringList({"20090101", "20110601"});
        QTest::newRow("undated counts as year 0") << false << "" << 0 << -1 << 2009 << QStringList({"00000000", "20090101"});
    }
    void searchesFilterByParcelKindAndYear() {
        QFETCH(bool, kindTicked);
        QFETCH(QString, kindText);
        QFETCH(int, kindCode);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, dates);
        auto s = makeStore();
        // Each registration moves the sources away, so they are rewritten before every
        // registration. The 2010 bundle carries san 1, and the search never matches it.
        for (const auto& [date, kind] : QList<std::pair<QString, int>>{{"2011-06-01", 2}, {"2009-01-01", 5}, {"0000-00-00", 2}}) {
            resetFilesOnly();
            GdbRegistration r = registration(date);
            r.xkind = kind;
            s->registerBundle(r);
        }
        GdbRegistration other = registration("2010-01-01");   // another parcel
        resetFilesOnly();
        other.parcels = {parcel("25021", 1, 12, 3, "01")};
        s->registerBundle(other);

        // kindFilter turns the tick, the text and the code into the filter. An unticked box, or
        // "전체", gives no kind filter.
        GdbSearch q{"25021", 0, 12, 3, GdbStore::kindFilter(kindTicked, kindText, kindCode), std::nullopt};
        if (from) q.years = std::make_pair(std::max(from, 0), to);
        // Both orders must give the same dates, and each bundle is listed once even though it
        // holds two matching parcels.
        for (GdbStore::Order order : {GdbStore::Order::ByYear, GdbStore::Order::ByDate}) {
            QStringList got;
            for (const GdbFound& f : s->search(q, order)) got << f.edate;
            QCOMPARE(got, dates);
        }
        // The serial range covers all four bundles. With no end serial, exactly the one asked for
        // is returned.
        const QList<GdbFound> all = s->searchSerial(1, 1000000);
        QCOMPARE(all.size(), 4);
        QCOMPARE(s->searchSerial(all[1].xbun, std::nullopt).size(), 1);
        QCOMPARE(s->searchSerial(all[1].xbun, std::nullopt).first().xbun, all[1].xbun);
    }

    // ---- parcels and attachments ---------------------------------------------------------------

    void parcelAndAttachmentCommandsChangeExactlyTheirRows() {
        const GdbOpenBundle open = registered();
        auto s = makeStore();
        // The same lot with a third land category is a new parcel. Adding it again is refused, and
        // the bundle's last parcel can never be withdrawn.
        s->addParcel(open, parcel("25021", 0, 12, 3, "03"));   // same lot, another category
        try {
            s->addParcel(open, parcel("25021", 0, 12, 3, "03"));
            QFAIL("added twice");
        } catch (const VzError& e) {
            QCOMPARE(e.text(), GdbStore::duplicateParcelMessage());
        }
        s->withdrawParcel(open, parcel("25021", 0, 12, 3, "01"));
        s->withdrawParcel(open, parcel("25021", 0, 12, 3, "02"));
        QCOMPARE(s->parcels(open.xbun), QList<GdbParcel>({parcel("25021", 0, 12, 3, "03")}));
        try {
            s->withdrawParcel(open, parcel("25021", 0, 12, 3, "03"));
            QFAIL("withdrew the last parcel");
        } catch (const VzError& e) {
            QCOMPARE(e.text(), GdbStore::lastParcelMessage());
        }

        writeFile(srcDir + "/second/plan.pdf", "another pdf");
        QString leftover;
        // plan.pdf already lies in 2011, so the new file draws 417. The empty leftover shows that
        // the source was removed without trouble.
        const QString name = s->addAttachment(open, srcDir + "/second/plan.pdf", 0, &leftover);
        QCOMPARE(name, QString("plan_417.pdf"));
        QVERIFY(leftover.isEmpty());
        s->changeAttachmentKind(open, 0, name, 0);   // the same kind runs
        s->changeAttachmentKind(open, 0, name, 4);
        // The original plan.pdf of kind 0 goes to the restore folder as re_plan.pdf. What is left
        // is pts.dat and the re-kinded plan_417.pdf; withdrawing plan.pdf a second time throws.
        const QString restored = s->withdrawAttachment(open, 0, "plan.pdf");
        QCOMPARE(QFileInfo(restored).fileName(), QString("re_plan.pdf"));
        QVERIFY(!QFile::exists(storeDir + "/2011/plan.pdf"));
        QStringList left;
        for (const GdbStoredAttachment& a : s->attachments(open.xbun)) left << QString::number(a.kind) + a.fname;
        QCOMPARE(left, QStringList({"1pts.dat", "4plan_417.pdf"}));
        QVERIFY_THROWS_EXCEPTION(VzError, s->withdrawAttachment(open, 0, "plan.pdf"));
    }

    void levelTwoIsRefusedEveryChange() {
        const GdbOpenBundle open = registered();
        // The sources are rewritten so that the registration and attachment commands have files to
        // work on. Each of the eight commands must throw the rights message, leaving the rows and
        // the source file untouched.
        resetFilesOnly();
        vztest::setUser(2, 9);
        auto s = makeStore();
        const QString before = rows();
        const QList<std::function<void()>> commands = {
            [&] { s->registerBundle(registration()); },
            [&] { s->changeBundle(open, GdbBundleChange{"2010-01-01", "", "0000-00-00", "", 0, ""}); },
            [&] { s->withdrawBundle(open); },
            [&] { s->addParcel(open, parcel("25021", 0, 1, 0, "01")); },
            [&] { s->withdrawParcel(open, parcel("25021", 0, 12, 3, "01")); },
            [&] { s->addAttachment(open, srcDir + "/plan.pdf", 0); },
            [&] { s->changeAttachmentKind(open, 0, "plan.pdf", 2); },
            [&] { s->withdrawAttachment(open, 0, "plan.pdf"); },
        };
        for (const auto& c : commands) {
            try {
                c();
                QFAIL("a level-2 user changed a bundle");
            } catch (const VzError& e) {
                QCOMPARE(e.text(), GdbStore::rightsMessage());
            }
        }
        QCOMPARE(rows(), before);
        QVERIFY(QFile::exists(srcDir + "/plan.pdf"));
    }

private:
    // Rewrites only the three source files; unlike resetAll, it leaves the tables and the folders
    // alone.
    void resetFilesOnly() {
        writeFile(srcDir + "/abc.gdb", "gdb bytes " + QByteArray(900, 'g'));
        writeFile(srcDir + "/plan.pdf", "pdf bytes " + QByteArray(500, 'p'));
        writeFile(srcDir + "/pts.dat", "dat bytes");
    }
};

QTEST_MAIN(TestGdbStore)
#include "tst_gdb_store.moc"
