// Survey-map bundles without a window: store names, registration through the store transaction,
// the view window's searches, the stored-scale change and the resolution rule.
#include "bundles/ck_store.h"
#include "viewer/measure.h"
#include "platform/db.h"
#include "platform/document_store.h"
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

using vztest::entriesBelow;
using vztest::readAll;
using vztest::writeFile;
using vztest::ckParcel;
using vztest::rowCount;
// Fixed instant for every store made here; the expectations below read it as the name prefix
// 120305140709, the date 20120305 and the time 1407, so every stored name and date in these tests
// follows from it.
const QDateTime kNow = vztest::kCkNow;

// A random source that gives the listed values in turn, then the last one again.
CkStore::Random sequence(QList<int> values) {
    // The queue sits behind a shared pointer, so every copy of the returned function draws from
    // the same list and advances it.
    auto left = std::make_shared<QList<int>>(std::move(values));
    return [left](int n) {
        // Each draw is expected with the bound 1000; a store asking with another bound trips this
        // assert in debug builds.
        Q_ASSERT(n == 1000);
        const int v = left->first();
        // The last value is kept rather than removed, so sequence({417}) answers 417 on every
        // draw, which is how two stores below are made to draw the same name.
        if (left->size() > 1) left->removeFirst();
        return v;
    };
}

} // namespace

// The sources are the scan, attachment 1 and attachment 2.
class TestCkStore : public QObject, vztest::StoreFolders, vztest::SourceFiles {
    Q_OBJECT

    void resetFiles() {
        // Restores the three sources that registrations consume: index 0 is the scan, 1 and 2 the
        // attachments, matching sources[] and contents[] read in the checks below.
        reset();
        write(srcDir, {"map.bmp", "back.jpg", "plan.jpeg"}, 700);
    }

    // The parcel and attachment rows, which carry the main row's xbun, are emptied before
    // c_ckfile; then the store folder and sources are restored.
    void resetAll() {
        vztest::execSql("DELETE FROM c_ckextfile");
        vztest::execSql("DELETE FROM c_ckjuso");
        vztest::execSql("DELETE FROM c_ckfile");
        resetFiles();
    }

    // Survey date 2011-06-01 puts the files under 2011\; the empty inspection date must still pass
    // the checks. Parcels are lot 25021 12-3 and 25021 forest 7-0, each with coordinates, and the
    // attachments are of kinds 0 and 2.
    CkRegistration twoParcelsTwoAttachments() const {
        CkRegistration r;
        r.scanPath = sources[0];
        r.surveyDate = "2011-06-01";
        // The all-zero dash form is the empty date: checkRegistration accepts it and dashDateToYmd
        // turns it into 00000000.
        r.inspectionDate = "0000-00-00";
        r.values.ename = "김측량";
        r.values.xkind = 2;
        r.values.xscale = 4;
        r.values.doho = "12";
        r.values.ltx = 1234567;
        r.values.rby = 7654321;
        r.values.remark = "비고";
        r.parcels << ckParcel("25021", 0, 12, 3, "01", 100, 200) << ckParcel("25021", 1, 7, 0, "02", 300, 400);
        r.attachments << CkAttachmentSource{0, sources[1]} << CkAttachmentSource{2, sources[2]};
        return r;
    }

    // With the default draws the scan gets 417 and the attachments 418 and 419, as
    // emptyDatesStoreZerosUnderTheCurrentYear asserts; tests that need clashes pass their own
    // draws.
    std::unique_ptr<CkStore> makeStore(FileOps& ops = FileOps::real(), QList<int> draws = {417, 418, 419, 420, 421}) {
        auto s = std::make_unique<CkStore>(storeDir, ops);
        s->setClock([] { return kNow; });
        s->setRandom(sequence(draws));
        return s;
    }

    // Nothing changed means no rows in any of the three tables, no entry at all below the store
    // (not even a year folder) and, through checkUntouched, sources as they were.
    void checkNothingChanged(const QString& what) {
        QVERIFY2(rowCount("c_ckfile") == 0 && rowCount("c_ckjuso") == 0 && rowCount("c_ckextfile") == 0,
                 qPrintable(what + ": rows left"));
        QVERIFY2(entriesBelow(storeDir).isEmpty(), qPrintable(what + ": store holds " + entriesBelow(storeDir).join(", ")));
        checkUntouched(what);
    }

    // The whole bundle stands: one main row, its parcels and attachments, and the stored files
    // hold the sources' bytes.
    void checkRegistered(const QString& what, const CkRegistered& r) {
        QVERIFY2(rowCount("c_ckfile") == 1, qPrintable(what + ": main row"));
        QVERIFY2(rowCount("c_ckjuso") == 2, qPrintable(what + ": parcel rows"));
        QVERIFY2(rowCount("c_ckextfile") == 2, qPrintable(what + ": attachment rows"));
        // A fresh store reads the result back, so the checks rest on the database and the files on
        // disk, not on state kept by the registering object.
        CkStore store(storeDir);
        const auto b = store.bundle(r.xbun);
        QVERIFY2(b.has_value(), qPrintable(what + ": key"));
        // Stored folders use a backslash separator; filePath turns it into a path below the store.
        QCOMPARE(b->fpath, QString("2011\\"));
        QCOMPARE(readAll(store.filePath(b->fpath, b->fname)), contents[0]);
        const QList<CkAttachment> att = store.attachments(r.xbun);
        QCOMPARE(att.size(), 2);
        QCOMPARE(readAll(store.filePath(b->fpath, att[0].fname)), contents[1]);
        QCOMPARE(readAll(store.filePath(b->fpath, att[1].fname)), contents[2]);
        // Exactly four entries also proves no reserved or half-written file was left beside the
        // three stored ones.
        QCOMPARE(entriesBelow(storeDir).size(), 4); // the year folder and three files
    }

private Q_SLOTS:
    // Every test runs once per database backend listed by VZ_BACKENDS.
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        // Level 1 user 7: the 7 appears as the member part of every stored name and as iuser;
        // level 2 is refused in the rights test.
        vztest::setUser(1, 7);
        make();
        resetFiles();
    }
    void cleanup() { vztest::closeBackend(); }

    // ---- store names -------------------------------------------------------------------------

    void storeNameFollowsTheRule_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("sequence");
        QTest::addColumn<int>("member");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("expected");
        // The name is yyMMddhhmmss, the sequence, the member and the draw r, joined by
        // underscores, followed by the extension exactly as given.
        QTest::newRow("main scan") << kNow << 417 << 1 << 7 << "jpg" << "120305140709_1_7_417.jpg";
        QTest::newRow("first attachment") << kNow << 5 << 2 << 7 << "peg" << "120305140709_2_7_5.peg";
        // Neither r nor member is padded: r 1 gives _1 and member 120 stays 120, while the year
        // 2009 is cut to two digits, 09.
        QTest::newRow("no leading zeros") << QDateTime(QDate(2009, 1, 2), QTime(3, 4, 5)) << 1 << 3 << 120 << "BMP"
                                          << "090102030405_3_120_1.BMP";
        QTest::newRow("largest r") << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)) << 999 << 1 << 1 << "jpg"
                                   << "991231235959_1_1_999.jpg";
    }
    void storeNameFollowsTheRule() {
        QFETCH(QDateTime, now);
        QFETCH(int, r);
        QFETCH(int, sequence);
        QFETCH(int, member);
        QFETCH(QString, extension);
        QFETCH(QString, expected);
        CkStore s(storeDir);
        s.setClock([now] { return now; });
        // The draw ignores its bound here, so the assert in sequence() is not involved.
        s.setRandom([r](int) { return r; });
        QCOMPARE(s.makeStoreFileName(sequence, member, extension), expected);
    }

    void yearFolderAndExtensions_data() {
        QTest::addColumn<QString>("surveyDate");
        QTest::addColumn<QString>("folder");
        QTest::newRow("survey year") << "2009-03-15" << "2009\\";
        // The empty survey date takes its year from the clock, 2012, not from the zeros.
        QTest::newRow("empty date takes the current year") << "0000-00-00" << "2012\\";
    }
    void yearFolderAndExtensions() {
        QFETCH(QString, surveyDate);
        QFETCH(QString, folder);
        auto s = makeStore();
        QCOMPARE(s->yearFolder(surveyDate), folder);
        // Both cases fit the last three characters with case kept: plan.jpeg gives peg, not jpeg,
        // and BMP stays upper case.
        QCOMPARE(CkStore::attachmentExtension("/home/u/plan.jpeg"), QString("peg"));
        QCOMPARE(CkStore::attachmentExtension("/home/u/back.BMP"), QString("BMP"));
        QCOMPARE(CkStore::dashDateToYmd("0000-00-00"), QString("00000000"));
        QCOMPARE(CkStore::dashDateToYmd("2009-03-15"), QString("20090315"));
    }

    void emptyDatesStoreZerosUnderTheCurrentYear() {
        CkRegistration reg = twoParcelsTwoAttachments();
        reg.surveyDate = "0000-00-00";
        reg.inspectionDate = "0000-00-00";
        auto s = makeStore();
        const CkRegistered r = s->registerBundle(reg);
        QCOMPARE(r.fpath, QString("2012\\"));
        QCOMPARE(r.fname, QString("120305140709_1_7_417.jpg")); // a BMP scan is stored as jpg
        // Attachments take sequences 2 and 3 in list order with draws 418 and 419; back.jpg keeps
        // jpg and plan.jpeg becomes peg.
        QCOMPARE(r.attachmentNames, QStringList({"120305140709_2_7_418.jpg", "120305140709_3_7_419.peg"}));
        const auto b = s->bundle(r.xbun);
        QVERIFY(b);
        // edate holds the survey date and sdate the inspection date, both zeros here; idate and
        // itime come from the clock and iuser from the user set in init.
        QCOMPARE(b->edate, QString("00000000"));
        QCOMPARE(b->sdate, QString("00000000"));
        QCOMPARE(b->idate, QString("20120305"));
        QCOMPARE(b->itime, QString("1407"));
        QCOMPARE(b->iuser, 7);
        QVERIFY(QFile::exists(storeDir + "/2012/120305140709_1_7_417.jpg"));
    }

    // The order of a parcel search: by survey year (then key) in the view window, by survey date
    // on the parcel tab of the integrated search, by inspection date on its survey-map tab.
    void searchOrders_data() {
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("surveyDates");
        // Survey year then key: 2010 first, then the two 2011 bundles in registration order,
        // 2011-09-01 before 2011-01-01.
        QTest::newRow("survey year") << int(CkSearch::Order::SurveyYear) << QStringList{"20100601", "20110901", "20110101"};
        QTest::newRow("survey date") << int(CkSearch::Order::SurveyDate) << QStringList{"20100601", "20110101", "20110901"};
        // Inspection dates 2009-01-01, 2010-01-01 and 2011-12-01 belong to survey dates 20110101,
        // 20100601 and 20110901, giving this order.
        QTest::newRow("inspection date") << int(CkSearch::Order::InspectionDate) << QStringList{"20110101", "20100601", "20110901"};
    }
    void searchOrders() {
        QFETCH(int, order);
        QFETCH(QStringList, surveyDates);
        // Registered in this order: survey dates and inspection dates apart.
        const QList<std::pair<QString, QString>> dates = {
            {"2011-09-01", "2011-12-01"}, {"2011-01-01", "2009-01-01"}, {"2010-06-01", "2010-01-01"}};
        int n = 0;
        for (const auto& [survey, inspection] : dates) {
            CkRegistration r = twoParcelsTwoAttachments();
            // Registration takes its sources away, so each bundle gets its own new scan and no
            // attachments.
            r.attachments.clear();
            r.scanPath = srcDir + QString("/order%1.jpg").arg(++n);
            writeFile(r.scanPath, "scan");
            r.surveyDate = survey;
            r.inspectionDate = inspection;
            // Each bundle gets its own draws, 501, 502 and 503 for the scans, so the three names
            // never clash.
            makeStore(FileOps::real(), {500 + n, 600 + n, 700 + n})->registerBundle(r);
        }
        CkSearch q;
        // Lot 25021 12-3 is the first parcel of every bundle, so all three are found and only the
        // order is tested.
        q.xcode = "25021";
        q.juso1 = 12;
        q.juso2 = 3;
        q.order = CkSearch::Order(order);
        QStringList got;
        for (const CkFound& f : makeStore()->search(q)) got << f.edate;
        QCOMPARE(got, surveyDates);
    }

    void takenNameIsDrawnAgain() {
        // Occupies exactly the name the first draw would give in the 2011 folder.
        writeFile(storeDir + "/2011/120305140709_1_7_417.jpg", "older map");
        auto s = makeStore(FileOps::real(), {417, 417, 500, 501, 502});
        const CkRegistered r = s->registerBundle(twoParcelsTwoAttachments());
        // Draws 417 twice (both taken), then 500; the attachments follow with 501 and 502.
        QCOMPARE(r.fname, QString("120305140709_1_7_500.jpg"));
        // The existing file keeps its bytes; the clash is never overwritten.
        QCOMPARE(readAll(storeDir + "/2011/120305140709_1_7_417.jpg"), QByteArray("older map"));
        QCOMPARE(readAll(storeDir + "/2011/" + r.fname), contents[0]);
    }

    void twoRegistrationsDrawingTheSameNameBothLand() {
        // Both stores answer 417 on every draw; a registers first and takes _1_7_417, _2_7_417 and
        // _3_7_417.
        auto a = makeStore(FileOps::real(), {417});
        auto b = makeStore(FileOps::real(), {417});
        const CkRegistered first = a->registerBundle(twoParcelsTwoAttachments());
        // The second one draws exactly the same names, every time but the fifth draw.
        const QByteArray second0 = "second map";
        writeFile(srcDir + "/second/map.jpg", second0);
        writeFile(srcDir + "/second/back.jpg", "second back");
        CkRegistration reg = twoParcelsTwoAttachments();
        reg.scanPath = srcDir + "/second/map.jpg";
        reg.attachments = {CkAttachmentSource{0, srcDir + "/second/back.jpg"}};
        b->setRandom(sequence({417, 417, 417, 417, 600, 417, 417, 601}));
        const CkRegistered second = b->registerBundle(reg);
        // Sequence 1 clashes with a's scan until the draw of 600.
        QCOMPARE(second.fname, QString("120305140709_1_7_600.jpg"));
        // Sequence 2 clashes with a's first attachment, _2_7_417, twice, then lands on 601.
        QCOMPARE(second.attachmentNames, QStringList({"120305140709_2_7_601.jpg"}));
        QCOMPARE(readAll(storeDir + "/2011/" + first.fname), contents[0]);
        QCOMPARE(readAll(storeDir + "/2011/" + first.attachmentNames[0]), contents[1]);
        QCOMPARE(readAll(storeDir + "/2011/" + second.fname), second0);
        QCOMPARE(rowCount("c_ckfile"), 2);
        // Each registration gets its own key although their names were drawn alike.
        QVERIFY(first.xbun != second.xbun);
    }

    // ---- registration: all or nothing --------------------------------------------------------

    void failureAtAnyFileStepLeavesAllOrNothing_data() {
        QTest::addColumn<bool>("links");
        QTest::newRow("same file system (link)") << true;
        QTest::newRow("other file system (copy)") << false;
    }
    // A clean run records every file operation; the loop then fails each recorded step in turn and
    // demands either a full bundle or no change at all.
    void failureAtAnyFileStepLeavesAllOrNothing() {
        QFETCH(bool, links);
        resetAll();
        FaultyFileOps dry;
        dry.setLinksUnsupported(!links);
        const CkRegistered clean = makeStore(dry)->registerBundle(twoParcelsTwoAttachments());
        checkRegistered("clean run", clean);
        const QList<FileOps::Op> ops = dry.ops();
        const QStringList log = dry.log();
        // Copied under a reserved name even where a link would do: the user's file never shares
        // its data with the stored scan.
        QVERIFY(ops.contains(FileOps::Op::Copy));
        // Even with links supported no link is made, so the stored scan never shares data with the
        // user's file.
        QVERIFY(!ops.contains(FileOps::Op::Link));
        QVERIFY(ops.contains(FileOps::Op::Reserve));

        // failAtStep counts from 1, so step k is log[k - 1] of the clean run.
        for (int k = 1; k <= ops.size(); ++k) {
            resetAll();
            FaultyFileOps faulty;
            faulty.setLinksUnsupported(!links);
            faulty.failAtStep(k);
            const QString what = QStringLiteral("step %1 (%2)").arg(k).arg(log[k - 1]);
            // Only a failed removal may still end in success: the test expects removals to come
            // after the rows are committed.
            const bool afterCommit = ops[k - 1] == FileOps::Op::Remove;
            try {
                const CkRegistered r = makeStore(faulty)->registerBundle(twoParcelsTwoAttachments());
                QVERIFY2(afterCommit, qPrintable(what + ": reported success"));
                // A failed removal leaves exactly one leftover, which must be reported with a
                // message while the bundle stays complete.
                QVERIFY2(r.leftovers.size() == 1 && !r.leftoverMessage.isEmpty(), qPrintable(what + ": leftover not reported"));
                checkRegistered(what, r);
            } catch (const VzError& e) {
                QVERIFY2(!afterCommit, qPrintable(what + ": failed after the commit: " + e.text()));
                checkNothingChanged(what);
            }
            // Stops at the first failing step, so one fault is not reported again for every later
            // step.
            if (QTest::currentTestFailed()) return;
        }
    }

    void failureAtAnyRowWriteLeavesNothing_data() {
        QTest::addColumn<bool>("links");
        QTest::addColumn<QString>("step");
        // Six write points, for the main row, two parcel rows, two attachment rows and the commit,
        // each tried with links and with copies.
        for (bool links : {true, false})
            for (const char* step : {"c_ckfile", "c_ckjuso 1", "c_ckjuso 2", "c_ckextfile 1", "c_ckextfile 2", "commit"})
                QTest::addRow("%s, %s", links ? "link" : "copy", step) << links << QString(step);
    }
    void failureAtAnyRowWriteLeavesNothing() {
        QFETCH(bool, links);
        QFETCH(QString, step);
        FaultyFileOps ops;
        ops.setLinksUnsupported(!links);
        auto s = makeStore(ops);
        QStringList seen;
        // The probe is called with a tag at each write point; throwing on the tag under test
        // simulates a failed write there.
        s->setWriteProbe([&](const QString& at) {
            seen << at;
            if (at == step) throw VzError("injected at " + at);
        });
        QVERIFY_THROWS_EXCEPTION(VzError, s->registerBundle(twoParcelsTwoAttachments()));
        // The last tag seen is the failing one, proving nothing was written past it.
        QCOMPARE(seen.last(), step);
        checkNothingChanged(QTest::currentDataTag());
        // The connection stays usable: the same registration then goes through.
        s->setWriteProbe({});
        checkRegistered("retry", s->registerBundle(twoParcelsTwoAttachments()));
    }

    void registeredRowsHoldTheEnteredValues() {
        auto s = makeStore();
        const CkRegistered r = s->registerBundle(twoParcelsTwoAttachments());
        // The key comes from the database, so a registered bundle never has key 0.
        QVERIFY(r.xbun > 0);
        const auto b = s->bundle(r.xbun);
        QVERIFY(b);
        QCOMPARE(b->edate, QString("20110601"));
        QCOMPARE(b->ename, QString("김측량"));
        QCOMPARE(b->xkind, 2);
        QCOMPARE(b->xscale, 4);
        QCOMPARE(b->doho, QString("12"));
        QCOMPARE(b->ltx, 1234567);
        QCOMPARE(b->rby, 7654321);
        QCOMPARE(b->remark, QString("비고"));
        const QList<CkParcel> p = s->parcels(r.xbun);
        QCOMPARE(p.size(), 2);
        QCOMPARE(p[0].san, 0);
        QCOMPARE(p[0].juso1, 12);
        // juso2 and the coordinates are optional and are unwrapped here.
        QCOMPARE(*p[0].juso2, 3);
        QCOMPARE(*p[0].xv, 100);
        QCOMPARE(*p[1].yv, 400);
        QCOMPARE(p[1].zimok, QString("02"));
        const QList<CkAttachment> a = s->attachments(r.xbun);
        QCOMPARE(a[0].kind, 0);
        QCOMPARE(a[1].kind, 2);
        // After registering, none of the three sources remains at its path.
        for (const QString& src : std::as_const(sources)) QVERIFY2(!QFile::exists(src), qPrintable(src));
    }

    // ---- registration: checks in order ---------------------------------------------------------

    void registrationChecksRunInOrder_data() {
        // Every check from breakFrom on is broken, so the reported field can only be the first
        // failing check, which proves the order.
        QTest::addColumn<int>("breakFrom");   // breaks checks 1..5 from this one on
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("message");
        QTest::newRow("1 no scan") << 1 << int(CkCheck::Scan) << "도면을 선택하십시오!";
        QTest::newRow("2 bad survey date") << 2 << int(CkCheck::SurveyDate) << "측량일자 형식이 잘못 입력되었습니다! 확인하십시오.";
        QTest::newRow("3 bad inspection date") << 3 << int(CkCheck::InspectionDate) << "검사일자 형식이 잘못 입력되었습니다! 확인하십시오.";
        QTest::newRow("4 no parcel") << 4 << int(CkCheck::MainLot) << "하나 이상의 지번이 마킹되어야 합니다! 확인하십시오.";
        QTest::newRow("5 unmarked parcel") << 5 << int(CkCheck::MainLot) << "마킹되지 않은 지번이 존재합니다! 확인하십시오.";
        QTest::newRow("all pass") << 6 << int(CkCheck::None) << "";
    }
    void registrationChecksRunInOrder() {
        QFETCH(int, breakFrom);
        QFETCH(int, field);
        QFETCH(QString, message);
        CkRegistration reg = twoParcelsTwoAttachments();
        if (breakFrom <= 1) reg.scanPath.clear();
        if (breakFrom <= 2) reg.surveyDate = "2011-02-30";
        if (breakFrom <= 3) reg.inspectionDate = "2011-13-01";
        // Runs before the clear on the next line: with breakFrom 4 or lower the list is emptied,
        // and parcels[1] must not be reached after that.
        if (breakFrom <= 5) reg.parcels[1].xv.reset();
        if (breakFrom <= 4) reg.parcels.clear();
        auto s = makeStore();
        const CkCheck c = s->checkRegistration(reg);
        QCOMPARE(int(c.field), field);
        QCOMPARE(c.message, message);
        // A failing check also makes registerBundle throw before any row or stored file exists.
        if (!c.ok()) {
            QVERIFY_THROWS_EXCEPTION(VzError, s->registerBundle(reg));
            QCOMPARE(rowCount("c_ckfile"), 0);
            checkUntouched(QTest::currentDataTag());
        }
    }

    void typedDatesAreJudged_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("bad");
        // Measured against the clock: today, 2012-03-05, passes and the next day fails.
        QTest::newRow("empty passes") << "0000-00-00" << false;
        QTest::newRow("real date") << "2012-02-29" << false;
        QTest::newRow("today") << "2012-03-05" << false;
        QTest::newRow("after today") << "2012-03-06" << true;
        QTest::newRow("next year") << "2013-01-01" << true;
        // 2011 has no 29 February while 2012 does, so only the leap-year date passes.
        QTest::newRow("no such day") << "2011-02-29" << true;
        QTest::newRow("year below 1000") << "0999-01-01" << true;
        // An underscore left in the field fails like a wrong date.
        QTest::newRow("blank left") << "2012-0_-01" << true;
    }
    void typedDatesAreJudged() {
        QFETCH(QString, date);
        QFETCH(bool, bad);
        CkRegistration reg = twoParcelsTwoAttachments();
        reg.surveyDate = date;
        const bool refused = makeStore()->checkRegistration(reg).field == CkCheck::SurveyDate;
        QCOMPARE(refused, bad);
    }

    // ---- rights -------------------------------------------------------------------------------

    void userOfLevelTwoCannotRegisterOrChangeTheScale() {
        auto s = makeStore();
        const CkRegistered r = s->registerBundle(twoParcelsTwoAttachments());
        // The first registration took the sources away, so they are written again for the refused
        // attempt.
        resetFiles();
        vztest::setUser(2, 9);
        try {
            s->registerBundle(twoParcelsTwoAttachments());
            QFAIL("registered at level 2");
        } catch (const VzError& e) {
            // The level-2 refusal carries exactly the store's rights message.
            QCOMPARE(e.text(), CkStore::rightsMessage());
        }
        checkUntouched("level 2");
        QCOMPARE(rowCount("c_ckfile"), 1);
        // StoredScale::store changes the scale code of a survey bundle and returns whether a row
        // was found.
        auto changeScale = [](qint64 xbun, int code) { return StoredScale::store(ScaleTable::Survey, code, xbun); };
        QVERIFY_THROWS_EXCEPTION(VzError, changeScale(r.xbun, 7));
        QCOMPARE(s->bundle(r.xbun)->xscale, 4);
        // A user of level -1 is refused like level 2.
        vztest::setUser(-1);
        QVERIFY_THROWS_EXCEPTION(VzError, changeScale(r.xbun, 7));
        vztest::setUser(1);
        QVERIFY(changeScale(r.xbun, 7));
        QCOMPARE(s->bundle(r.xbun)->xscale, 7);
        // Code 10 is refused even for a level-1 user.
        QVERIFY_THROWS_EXCEPTION(VzError, changeScale(r.xbun, 10));
        QVERIFY(!changeScale(r.xbun + 1000, 3)); // gone bundle: reported, nothing written
        QCOMPARE(s->bundle(r.xbun)->xscale, 7);
    }

    // ---- searches -----------------------------------------------------------------------------

    void parcelSearchFilters_data() {
        QTest::addColumn<int>("san");
        QTest::addColumn<int>("juso2");
        QTest::addColumn<int>("kind");     // -1: no kind filter
        QTest::addColumn<int>("from");     // 0: no year filter
        QTest::addColumn<int>("to");
        QTest::addColumn<QList<int>>("years");   // survey years of the rows, in order
        QTest::newRow("no filter, ordered by year") << 0 << 0 << -1 << 0 << 0 << QList<int>{2005, 2009, 2011};
        QTest::newRow("kind 2") << 0 << 0 << 2 << 0 << 0 << QList<int>{2009, 2011};
        QTest::newRow("years both included") << 0 << 0 << -1 << 2005 << 2009 << QList<int>{2005, 2009};
        QTest::newRow("kind and years") << 0 << 0 << 2 << 2010 << 2012 << QList<int>{2011};
        QTest::newRow("forest lot") << 1 << 0 << -1 << 0 << 0 << QList<int>{2009};
        QTest::newRow("sub lot differs") << 0 << 1 << -1 << 0 << 0 << QList<int>{};
    }
    void parcelSearchFilters() {
        QFETCH(int, san);
        QFETCH(int, juso2);
        QFETCH(int, kind);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QList<int>, years);
        // Three bundles with lot 25021 12-0; the 2009 one lists it twice (two land categories).
        auto insert = [](const QString& edate, int xkind, const QString& name) {
            SqlQuery q;
            q.add("INSERT INTO c_ckfile(edate, xkind, xscale, fpath, fname) VALUES (:aa, :bb, :cc, :dd, :ee) RETURNING xbun")
                .bind("aa", edate).bind("bb", xkind).bind("cc", 4).bind("dd", QString(edate.left(4) + "\\")).bind("ee", name).exec();
            q.next();
            return q.integer("xbun");
        };
        auto addParcel = [](qint64 xbun, int san, int j1, int j2, const QString& zimok) {
            SqlQuery().add("INSERT INTO c_ckjuso(xbun, xcode, san, juso1, juso2, zimok, xv, yv) VALUES (:aa, :bb, :cc, :dd, :ee, :ff, :gg, :hh)")
                .bind("aa", xbun).bind("bb", "25021").bind("cc", san).bind("dd", j1).bind("ee", j2).bind("ff", zimok)
                .bind("gg", 1).bind("hh", 2).exec();
        };
        const qint64 b2011 = insert("20110601", 2, "c.jpg");
        const qint64 b2005 = insert("20050101", 1, "a.jpg");
        const qint64 b2009 = insert("20091231", 2, "b.jpg");
        addParcel(b2011, 0, 12, 0, "01");
        addParcel(b2005, 0, 12, 0, "01");
        // Lot 120 in the 2005 bundle must not match a search for 12.
        addParcel(b2005, 0, 120, 0, "01");
        addParcel(b2009, 0, 12, 0, "01");
        addParcel(b2009, 0, 12, 0, "02");
        addParcel(b2009, 1, 12, 0, "05");

        CkSearch s;
        s.xcode = "25021";
        s.san = san;
        s.juso1 = 12;
        s.juso2 = juso2;
        if (kind >= 0) s.kind = kind;
        // A from of 0 leaves the year range unset; both ends count when set.
        if (from) s.years = std::make_pair(from, to);
        const QList<CkFound> found = CkStore(storeDir).search(s);
        QList<int> got;
        for (const CkFound& f : found) got << f.edate.left(4).toInt();
        QCOMPARE(got, years);
        for (const CkFound& f : found) {
            // parcels counts every row of the bundle, not only the matching ones: the 2009 bundle
            // shows 3, its forest row included, yet appears once.
            QCOMPARE(f.parcels, CkStore::countParcels(f.xbun));
            if (f.xbun == b2009) QCOMPARE(f.parcels, 3);
            if (f.xbun == b2005) QCOMPARE(f.fname, QString("a.jpg"));
        }
    }

    void allKindsMeansNoKindFilter() {
        // A kind filter exists only when the first argument is true and the text is not "전체"; the
        // index is then returned as the kind.
        QCOMPARE(CkStore::kindFilter(true, "전체", 0), std::optional<int>());
        QCOMPARE(CkStore::kindFilter(false, "분할측량", 1), std::optional<int>());
        QCOMPARE(CkStore::kindFilter(true, "분할측량", 1), std::optional<int>(1));
    }

    void outsideRowsWithNullSubLotAndOddKindsRead() {
        // Written without xkind, xscale or dates, like rows made outside this store.
        vztest::execSql("INSERT INTO c_ckfile(edate, fpath, fname) VALUES ('20100101', '2010\\', 'x.jpg')");
        const qint64 xbun = vztest::scalar("SELECT MAX(xbun) FROM c_ckfile").toLongLong();
        vztest::execSql(QStringLiteral("INSERT INTO c_ckjuso(xbun, xcode, san, juso1, juso2, zimok) VALUES (%1, '25021', 0, 5, NULL, '01')").arg(xbun));
        vztest::execSql(QStringLiteral("INSERT INTO c_ckextfile(xbun, kind, fname) VALUES (%1, 7, 'odd.jpg')").arg(xbun));
        vztest::execSql(QStringLiteral("INSERT INTO c_ckextfile(xbun, kind, fname) VALUES (%1, 1, 'plan.dxf')").arg(xbun));
        CkStore s(storeDir);
        const QList<CkParcel> p = s.parcels(xbun);
        QCOMPARE(p.size(), 1);
        // A NULL sub-lot reads as no value, and a parcel without coordinates counts as unmarked.
        QVERIFY(!p[0].juso2.has_value());
        QVERIFY(!p[0].marked());
        const QList<CkAttachment> a = s.attachments(xbun);
        QCOMPARE(a.size(), 2);
        // The kind-1 row, plan.dxf, comes back ahead of the kind-7 row inserted before it, so the
        // list is not in insertion order; kind 7 has no text.
        QCOMPARE(CkStore::attachmentKindText(a[0].kind), QString("첨부도면"));
        QCOMPARE(CkStore::attachmentKindText(a[1].kind), QString());
        QVERIFY(CkStore::isVectorName(a[0].fname));
        // The final extension decides: plan.dxf.jpg is not a vector name.
        QVERIFY(!CkStore::isVectorName("plan.dxf.jpg"));
    }

    void storedPathLeavingTheStoreIsRefused() {
        CkStore s(storeDir);
        // A .. in the folder or in the name is refused, so no stored value reaches outside the
        // store.
        QVERIFY_THROWS_EXCEPTION(VzError, s.filePath("..\\..\\etc\\", "passwd"));
        QVERIFY_THROWS_EXCEPTION(VzError, s.filePath("2012\\", "..\\x.jpg"));
        // A valid pair joins the cleaned store folder, the folder with its backslash turned into a
        // slash, and the name.
        QCOMPARE(s.filePath("2012\\", "a.jpg"), QDir::cleanPath(storeDir) + "/2012/a.jpg");
    }

    // ---- resolution ---------------------------------------------------------------------------

    void resolutionTakesExifFirstThenTheWidth_data() {
        QTest::addColumn<int>("exif");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("dpi");
        // A non-zero EXIF value is returned as it is, whatever the width.
        QTest::newRow("exif wins") << 400 << 3800 << 400;
        // The rows put b at the width over 19, truncated: 1919/19 = 101, 1918/19 gives 100.
        QTest::newRow("b = 101 gives 150") << 0 << 1919 << 150;
        QTest::newRow("b = 100 gives 0") << 0 << 1918 << 0;
        QTest::newRow("b = 199 gives 150") << 0 << 3799 << 150;
        // At b values of exactly 100, 200, 250, 300 and 350 the result is 0, while 101, 199, 201,
        // 251 and 349 give 150, 150, 200, 250 and 300.
        QTest::newRow("b = 200 (3800 wide) gives 0") << 0 << 3800 << 0;
        QTest::newRow("b = 201 gives 200") << 0 << 3819 << 200;
        QTest::newRow("b = 250 gives 0") << 0 << 4750 << 0;
        QTest::newRow("b = 251 gives 250") << 0 << 4769 << 250;
        QTest::newRow("b = 300 gives 0") << 0 << 5700 << 0;
        QTest::newRow("b = 349 gives 300") << 0 << 6649 << 300;
        QTest::newRow("b = 350 gives 0") << 0 << 6650 << 0;
        QTest::newRow("no picture") << 0 << 0 << 0;
    }
    void resolutionTakesExifFirstThenTheWidth() {
        QFETCH(int, exif);
        QFETCH(int, width);
        QFETCH(int, dpi);
        QCOMPARE(CkStore::resolution(exif, width), dpi);
    }
};

QTEST_MAIN(TestCkStore)
#include "tst_ck_store.moc"
