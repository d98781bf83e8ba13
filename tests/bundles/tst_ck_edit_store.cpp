// Survey-map edit commands without a window: searches, the change of a bundle with its year
// move, the withdrawal of a bundle, the parcel and attachment commands, and rights.
#include "bundles/ck_edit_store.h"
#include "bundles/ck_store.h"
#include "platform/db.h"
#include "platform/file_ops.h"
#include "platform/vz_error.h"
#include "store_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

using vztest::ckParcel;
using vztest::expectError;
using vztest::readAll;
using vztest::snapshotFiles;
using vztest::writeFile;
// Every store made here reads this fixed time as its clock, so date checks such as "after today"
// give the same answer whenever the test runs.
const QDateTime kNow = vztest::kCkNow;

// Every row of the three tables as text.
QStringList snapshotRows() {
    QStringList out;
    const QStringList statements = {
        "select xbun, edate, ename, sdate, sname, xkind, xscale, doho, ltx, rby, remark, fpath, fname from c_ckfile order by xbun",
        "select xbun, xcode, san, juso1, juso2, zimok, xv, yv from c_ckjuso order by xbun, xcode, san, juso1, juso2, zimok",
        "select xbun, kind, fname from c_ckextfile order by xbun, kind, fname"};
    for (const QString& s : statements) {
        SqlQuery q;
        q.add(s).exec();
        while (q.next()) {
            QStringList cells;
            // The column count is read per row from the record, so one loop serves all three
            // statements with their different widths.
            for (int i = 0; i < q.raw().record().count(); ++i)
                cells << (q.raw().value(i).isNull() ? QString("NULL") : q.raw().value(i).toString());
            out << cells.join('|');
        }
        out << "--";
    }
    return out;
}

// The table name and key are pasted into the SQL text. This is only used with the fixed table
// names and numeric keys in this file.
int count(const QString& table, qint64 xbun) {
    return vztest::scalar(QString("SELECT COUNT(*) FROM %1 WHERE xbun = %2").arg(table).arg(xbun)).toInt();
}

} // namespace

// The folders storeDir, reDir, srcDir and tmp come from vztest::StoreFolders. Each test re-creates
// them in init() through make() and reset().
class TestCkEditStore : public QObject, vztest::StoreFolders {
    Q_OBJECT
    int draw = 100;

    // A null restore, the default, selects reDir. An empty but non-null string, as in the "not
    // set" row of the restore-folder test, is passed through unchanged, so the store really gets
    // an empty restore folder.
    std::unique_ptr<CkEditStore> makeStore(FileOps& ops = FileOps::real(), const QString& restore = QString()) {
        auto s = std::make_unique<CkEditStore>(storeDir, restore.isNull() ? reDir : restore, ops);
        // The clock and the random source are set on the base store, and every command below goes
        // through it.
        s->base().setClock([] { return kNow; });
        // The argument is ignored. draw starts at 100, so the calls give 102, 103, and so on. When
        // draw reaches 999, 999 % 999 + 1 gives 1. draw is a member, so the sequence carries on
        // across the test functions of one run.
        s->base().setRandom([this](int) { return ++draw % 999 + 1; });
        return s;
    }

    // Registers a bundle of the survey year `year` with two parcels and `attachments` attachments.
    CkOpenBundle registerBundle(const QString& surveyDate = "2011-06-01", int attachments = 2,
                                const QString& sdate = "2011-07-01") {
        // serial is static, so it keeps counting across every test function. Each scan and
        // attachment source therefore gets a new name (map1.bmp, map2.bmp, ...) and new contents,
        // and byte comparisons can tell them apart.
        static int serial = 0;
        ++serial;
        CkRegistration r;
        r.scanPath = srcDir + QString("/map%1.bmp").arg(serial);
        writeFile(r.scanPath, "scan " + QByteArray::number(serial));
        r.surveyDate = surveyDate;
        r.inspectionDate = sdate;
        r.values.ename = "김측량";
        r.values.xkind = 2;
        r.values.xscale = 4;
        // The two parcels are 12-3 (zimok 01) and mountain 7-0 (zimok 02), both in village 25021.
        // A search on 25021 with 12-3 therefore matches each registered bundle once.
        r.parcels << ckParcel("25021", 0, 12, 3, "01", 100, 200) << ckParcel("25021", 1, 7, 0, "02", 300, 400);
        for (int i = 0; i < attachments; ++i) {
            const QString p = srcDir + QString("/att%1_%2.jpg").arg(serial).arg(i);
            writeFile(p, "attachment " + QByteArray::number(serial) + "/" + QByteArray::number(i));
            // Attachment i is given kind i, so kinds 0, 1, 2 are used in turn.
            r.attachments << CkAttachmentSource{i, p};
        }
        auto s = makeStore();
        // The key, folder and file name returned here are what later commands take as the "opened"
        // bundle.
        const CkRegistered done = s->base().registerBundle(r);
        return {done.xbun, done.fpath, done.fname};
    }

    // Every field differs from registerBundle's values, so each stored field shows that it was
    // written. The exception is sname, which is copied from the stored row; that read needs the
    // bundle's row to exist.
    CkBundleChange changeOf(const CkOpenBundle& open, const QString& surveyDate) {
        const auto b = CkStore(storeDir).bundle(open.xbun);
        CkBundleChange c;
        c.surveyDate = surveyDate;
        c.ename = "박변경";
        c.inspectionDate = "2012-01-02";
        c.sname = b->sname;
        c.xkind = 3;
        c.xscale = 5;
        c.doho = "77";
        c.ltx = 1234567;
        c.rby = 7654321;
        c.remark = "고침";
        return c;
    }

    QString storeFile(const QString& fpath, const QString& fname) { return CkStore(storeDir).filePath(fpath, fname); }

private Q_SLOTS:
    void initTestCase_data() { VZ_BACKENDS(); }
    // Each test starts at level 1 with freshly made folders. The rights test lowers the level
    // afterwards.
    void init() {
        VZ_OPEN_BACKEND();
        vztest::setUser(1, 7);
        make();
        reset();
    }
    void cleanup() { vztest::closeBackend(); }

    // ---- searches ------------------------------------------------------------------------------

    void searchFiltersByKindAndSurveyYearAndOrdersByInspectionDate() {
        // a is surveyed in 2011 and inspected 2012-02-01. b is surveyed in 2009 and inspected
        // 2010-02-01, and then gets kind 5. Both carry parcel 25021 12-3, so the unfiltered search
        // returns both, b first.
        const CkOpenBundle a = registerBundle("2011-06-01", 0, "2012-02-01");
        const CkOpenBundle b = registerBundle("2009-06-01", 0, "2010-02-01");
        vztest::execSql(QString("UPDATE c_ckfile SET xkind = 5 WHERE xbun = %1").arg(b.xbun));
        auto s = makeStore();
        CkEditSearch q;
        q.xcode = "25021";
        q.juso1 = 12;
        q.juso2 = 3;
        QList<CkEditRow> rows = s->search(q);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].xbun, b.xbun); // earlier inspection date first
        // parcels counts the bundle's parcel rows; registerBundle gave two.
        QCOMPARE(rows[0].parcels.value_or(-1), 2);
        q.kind = 5;
        rows = s->search(q);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].xbun, b.xbun);
        q.kind.reset();
        // The year range 2010-2011 holds a's survey year 2011 but not b's 2009.
        q.years = std::make_pair(2010, 2011);
        rows = s->search(q);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].xbun, a.xbun);
        // "전체" means no kind filter, whatever code a kind of that name would have.
        QVERIFY(!CkStore::kindFilter(true, "전체", 0).has_value());
    }

    void serialSearchTakesSixtyFourBitNumbers() {
        const CkOpenBundle a = registerBundle("2011-06-01", 0);
        // 5,000,000,000 is above the largest 32-bit int (2,147,483,647), so the key only survives
        // if the search keeps 64 bits. The row is written directly with fpath '2011\', using the
        // same backslash folder form as stored paths such as "2009\".
        const qint64 big = 5000000000LL;
        vztest::execSql(QString("INSERT INTO c_ckfile(xbun, edate, ename, sdate, sname, xkind, xscale, doho, fpath, fname) "
                                "VALUES (%1, '20110101', '', '00000000', '', 0, 0, '0', '2011\\', 'big.jpg')").arg(big));
        auto s = makeStore();
        QList<CkEditRow> rows = s->searchSerial(1, 100000);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].xbun, a.xbun);
        // With no upper bound, the range from big picks up only the inserted row. a's key is
        // smaller, and the range 1..big then returns both.
        rows = s->searchSerial(big, std::nullopt);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].xbun, big);
        QCOMPARE(s->searchSerial(1, big).size(), 2);
    }

    // ---- change ---------------------------------------------------------------------------------

    void yearChangeMovesTheScanAndEveryAttachment() {
        // The survey year moves from 2011 to 2009. The scan and both attachments must therefore
        // move into the 2009 folder.
        const CkOpenBundle open = registerBundle("2011-06-01", 2);
        const QList<CkAttachment> before = CkStore(storeDir).attachments(open.xbun);
        QCOMPARE(before.size(), 2);
        const QByteArray scanBytes = readAll(storeFile(open.fpath, open.fname));
        QList<QByteArray> attBytes;
        for (const CkAttachment& a : before) attBytes << readAll(storeFile(open.fpath, a.fname));
        auto s = makeStore();
        const CkChangeResult r = s->changeBundle(open, changeOf(open, "2009-05-01"));
        QVERIFY(r.moved);
        QCOMPARE(r.fpath, QString("2009\\"));
        QVERIFY(r.fname.endsWith(".jpg"));
        // The scan's new name carries _1_7_. The attachments carry _2_7_ and _3_7_, which is the i
        // + 2 check below.
        QVERIFY(r.fname.contains("_1_7_"));
        const auto b = CkStore(storeDir).bundle(open.xbun);
        QCOMPARE(b->fpath, QString("2009\\"));
        QCOMPARE(b->fname, r.fname);
        QCOMPARE(b->edate, QString("20090501"));
        QCOMPARE(b->ename, QString("박변경"));
        QCOMPARE(b->sdate, QString("20120102"));
        QCOMPARE(b->xkind, 3);
        QCOMPARE(b->xscale, 5);
        QCOMPARE(b->doho, QString("77"));
        QCOMPARE(b->ltx, 1234567);
        QCOMPARE(b->rby, 7654321);
        QCOMPARE(b->remark, QString("고침"));
        QCOMPARE(readAll(storeFile("2009\\", r.fname)), scanBytes);
        QVERIFY(!QFile::exists(storeFile(open.fpath, open.fname)));
        const QList<CkAttachment> after = CkStore(storeDir).attachments(open.xbun);
        QCOMPARE(after.size(), 2);
        QCOMPARE(r.attachmentNames.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QVERIFY(!QFile::exists(storeFile(open.fpath, before[i].fname)));
            QVERIFY(r.attachmentNames[i].contains(QString("_%1_7_").arg(i + 2)));
            QCOMPARE(readAll(storeFile("2009\\", r.attachmentNames[i])), attBytes[i]);
        }
        QStringList names;
        for (const CkAttachment& a : after) names << a.fname;
        // Both name lists are sorted, so the comparison does not depend on the order in which
        // attachments() lists the rows.
        names.sort();
        QStringList expected = r.attachmentNames;
        expected.sort();
        QCOMPARE(names, expected);
        // snapshotFiles uses '/' separators. After the move, nothing is left under 2011/ and
        // exactly three files (the scan and two attachments) sit under 2009/.
        QCOMPARE(snapshotFiles(storeDir).filter("2011/").size(), 0);
        QCOMPARE(snapshotFiles(storeDir).filter("2009/").size(), 3);
    }

    void sameYearChangeKeepsTheFiles() {
        const CkOpenBundle open = registerBundle("2011-06-01", 1);
        const QStringList files = snapshotFiles(storeDir);
        auto s = makeStore();
        // The new date 2011-12-24 is in the same year, so the fields change but no file is renamed
        // or moved.
        const CkChangeResult r = s->changeBundle(open, changeOf(open, "2011-12-24"));
        QVERIFY(!r.moved);
        QCOMPARE(snapshotFiles(storeDir), files);
        const auto b = CkStore(storeDir).bundle(open.xbun);
        QCOMPARE(b->edate, QString("20111224"));
        QCOMPARE(b->fname, open.fname);
        QCOMPARE(b->remark, QString("고침"));
    }

    void yearChangeFailureLeavesFilesAndRowsAsTheyWere_data() {
        // nth counts calls of that file operation, so the nth call fails. For a two-attachment
        // bundle the scan is copy 1 and the attachments are copies 2 and 3. nth = 3 therefore hits
        // the second attachment.
        QTest::addColumn<int>("failOp");    // FileOps::Op, or -1 for a row write
        QTest::addColumn<int>("nth");
        // When set, the fault-injecting file operations report links as unsupported, and the same
        // fault is run along that route.
        QTest::addColumn<bool>("noLinks");
        // When set, the write probe throws at the step with this name: the second attachment row,
        // or the commit.
        QTest::addColumn<QString>("probeStep");
        QTest::newRow("copy of the second attachment, links possible") << int(FileOps::Op::Copy) << 3 << false << QString();
        QTest::newRow("copy of the second attachment") << int(FileOps::Op::Copy) << 3 << true << QString();
        QTest::newRow("name of the second attachment") << int(FileOps::Op::Reserve) << 3 << true << QString();
        QTest::newRow("copy of the scan, links possible") << int(FileOps::Op::Copy) << 1 << false << QString();
        QTest::newRow("new year folder") << int(FileOps::Op::MakeDir) << 1 << false << QString();
        QTest::newRow("row of the second attachment") << -1 << 0 << false << QString("c_ckextfile 2");
        QTest::newRow("commit") << -1 << 0 << false << QString("commit");
    }
    void yearChangeFailureLeavesFilesAndRowsAsTheyWere() {
        QFETCH(int, failOp);
        QFETCH(int, nth);
        QFETCH(bool, noLinks);
        QFETCH(QString, probeStep);
        const CkOpenBundle open = registerBundle("2011-06-01", 2);
        // A second bundle is present so that a rollback touching anything beyond the changed
        // bundle would show in the snapshots.
        registerBundle("2008-01-01", 1); // another bundle, untouched
        const QStringList files = snapshotFiles(storeDir);
        const QStringList rows = snapshotRows();
        FaultyFileOps ops;
        ops.setLinksUnsupported(noLinks);
        if (failOp >= 0) ops.failOn(FileOps::Op(failOp), nth);
        auto s = makeStore(ops);
        if (!probeStep.isEmpty())
            s->setWriteProbe([probeStep](const QString& step) {
                if (step == probeStep) throw VzError("injected at " + step);
            });
        const QString err = expectError([&] { s->changeBundle(open, changeOf(open, "2009-05-01")); });
        QVERIFY2(!err.isEmpty(), "the change must fail");
        // The fault must actually have fired. Otherwise an unchanged snapshot would prove nothing.
        if (failOp >= 0) QVERIFY(ops.failed());
        QCOMPARE(snapshotFiles(storeDir), files);
        QCOMPARE(snapshotRows(), rows);
    }

    void changeRefusesABadSurveyDate_data() {
        QTest::addColumn<QString>("date");
        // "0000-00-00" stands for an empty date. 2012-03-06 lies after the fixed clock kNow.
        QTest::newRow("empty") << "0000-00-00";
        QTest::newRow("month 13") << "2009-13-01";
        QTest::newRow("after today") << "2012-03-06";
    }
    void changeRefusesABadSurveyDate() {
        QFETCH(QString, date);
        const CkOpenBundle open = registerBundle();
        const QStringList rows = snapshotRows();
        auto s = makeStore();
        QCOMPARE(expectError([&] { s->changeBundle(open, changeOf(open, date)); }),
                 QString("측량일자 형식이 잘못 입력되었습니다! 확인하십시오."));
        // A refused date leaves every row untouched.
        QCOMPARE(snapshotRows(), rows);
    }

    // A command acts on the bundle as it was opened; another row (or a row that moved since)
    // is never touched.
    void staleOpenBundleIsRefused() {
        const CkOpenBundle open = registerBundle("2011-06-01", 1);
        const CkOpenBundle other = registerBundle("2010-06-01", 1);
        const QStringList files = snapshotFiles(storeDir);
        const QStringList rows = snapshotRows();
        auto s = makeStore();
        // The key of open is combined with the folder and name of other. The command must see that
        // the stored row of that key is not at that place, and refuse.
        CkOpenBundle mixed{open.xbun, other.fpath, other.fname}; // key of one, place of the other
        QCOMPARE(expectError([&] { s->changeBundle(mixed, changeOf(open, "2009-05-01")); }), CkEditStore::goneMessage());
        QCOMPARE(expectError([&] { s->withdrawBundle(mixed); }), CkEditStore::goneMessage());
        // A default-constructed bundle means nothing is selected, which gives a different message
        // from a gone bundle.
        QCOMPARE(expectError([&] { s->withdrawBundle(CkOpenBundle{}); }),
                 QString("수정할 측량결과도를 먼저 선택하십시오!"));
        QCOMPARE(snapshotFiles(storeDir), files);
        QCOMPARE(snapshotRows(), rows);
        s->withdrawBundle(open);
        // open's row no longer exists here. The change is therefore built from other, because
        // changeOf reads the stored row.
        QCOMPARE(expectError([&] { s->changeBundle(open, changeOf(other, "2011-06-02")); }), CkEditStore::goneMessage());
    }

    // ---- withdrawal -----------------------------------------------------------------------------

    void withdrawalMovesScanAndAttachmentsAndEmptiesThreeTables_data() {
        // With no attachments, only the scan moves. With three, four files move.
        QTest::addColumn<int>("attachments");
        QTest::newRow("no attachment") << 0;
        QTest::newRow("three attachments") << 3;
    }
    void withdrawalMovesScanAndAttachmentsAndEmptiesThreeTables() {
        QFETCH(int, attachments);
        const CkOpenBundle open = registerBundle("2011-06-01", attachments);
        const CkOpenBundle other = registerBundle("2011-06-01", 1);
        QStringList names = {open.fname};
        QList<QByteArray> bytes = {readAll(storeFile(open.fpath, open.fname))};
        for (const CkAttachment& a : CkStore(storeDir).attachments(open.xbun)) {
            names << a.fname;
            bytes << readAll(storeFile(open.fpath, a.fname));
        }
        auto s = makeStore();
        const CkWithdrawResult r = s->withdrawBundle(open);
        // One restored path per moved file: the scan first, then each attachment.
        QCOMPARE(r.restored.size(), 1 + attachments);
        for (int i = 0; i < names.size(); ++i) {
            // With no clash, each file lands in reDir under "re_" + its store name, with its bytes
            // unchanged.
            QCOMPARE(readAll(reDir + "/re_" + names[i]), bytes[i]);
            QVERIFY(!QFile::exists(storeFile(open.fpath, names[i])));
        }
        QCOMPARE(count("c_ckfile", open.xbun), 0);
        QCOMPARE(count("c_ckjuso", open.xbun), 0);
        QCOMPARE(count("c_ckextfile", open.xbun), 0);
        // The other bundle keeps its one file row, two parcel rows and one attachment row, and its
        // scan stays in the store.
        QCOMPARE(count("c_ckfile", other.xbun), 1);
        QCOMPARE(count("c_ckjuso", other.xbun), 2);
        QCOMPARE(count("c_ckextfile", other.xbun), 1);
        QVERIFY(QFile::exists(storeFile(other.fpath, other.fname)));
    }

    void olderRestoredFileSurvivesAClash() {
        const CkOpenBundle open = registerBundle("2011-06-01", 0);
        // chopped(4) removes ".jpg" from the registered name.
        const QString stem = open.fname.chopped(4);
        // re_<name> and re_<stem>_1.jpg are both taken beforehand. The withdrawn scan must go to
        // re_<stem>_2.jpg, and the older files keep their contents.
        writeFile(reDir + "/re_" + open.fname, "older");
        writeFile(reDir + "/re_" + stem + "_1.jpg", "older too");
        const QByteArray scan = readAll(storeFile(open.fpath, open.fname));
        auto s = makeStore();
        const CkWithdrawResult r = s->withdrawBundle(open);
        QCOMPARE(readAll(reDir + "/re_" + open.fname), QByteArray("older"));
        QCOMPARE(readAll(reDir + "/re_" + stem + "_1.jpg"), QByteArray("older too"));
        QCOMPARE(r.restored.value(0), QDir::cleanPath(reDir + "/re_" + stem + "_2.jpg"));
        QCOMPARE(readAll(r.restored.value(0)), scan);
    }

    void missingRestoreFolderRefusesTheWithdrawal_data() {
        QTest::addColumn<QString>("restore");
        // The three cases are: an empty restore folder, an absolute folder under tmp that does not
        // exist, and the relative path "restore".
        QTest::newRow("not set") << "";
        QTest::newRow("missing folder") << "missing";
        QTest::newRow("relative") << "restore";
    }
    void missingRestoreFolderRefusesTheWithdrawal() {
        QFETCH(QString, restore);
        const QString folder = restore.isEmpty() ? QString("") : restore == "missing" ? tmp->filePath("missing") : restore;
        const CkOpenBundle open = registerBundle("2011-06-01", 1);
        // The snapshot covers the whole temporary tree, so a file created or removed anywhere in
        // it would show.
        const QStringList files = snapshotFiles(tmp->path());
        const QStringList rows = snapshotRows();
        auto s = makeStore(FileOps::real(), folder);
        QVERIFY(!s->restoreFolderExists());
        QCOMPARE(expectError([&] { s->withdrawBundle(open); }), CkEditStore::noRestoreMessage());
        const QString fname = CkStore(storeDir).attachments(open.xbun).value(0).fname;
        // Withdrawing one attachment is refused with the same message as withdrawing the bundle.
        QCOMPARE(expectError([&] { s->withdrawAttachment(open, 0, fname); }), CkEditStore::noRestoreMessage());
        QCOMPARE(snapshotFiles(tmp->path()), files);
        QCOMPARE(snapshotRows(), rows);
        // The refusal must not create the missing folder either.
        QVERIFY(!QDir(tmp->filePath("missing")).exists());
    }

    void withdrawalFailureLeavesEverything_data() {
        QTest::addColumn<int>("failOp");
        QTest::addColumn<int>("nth");
        QTest::addColumn<QString>("probeStep");
        // Copy 3 is the second attachment, after the scan and the first attachment. SyncDir 1 is
        // the first flush of a folder. The probe rows fail the parcel-row write or the commit.
        QTest::newRow("second attachment") << int(FileOps::Op::Copy) << 3 << QString();
        QTest::newRow("restore folder flush") << int(FileOps::Op::SyncDir) << 1 << QString();
        QTest::newRow("parcel rows") << -1 << 0 << QString("c_ckjuso");
        QTest::newRow("commit") << -1 << 0 << QString("commit");
    }
    void withdrawalFailureLeavesEverything() {
        QFETCH(int, failOp);
        QFETCH(int, nth);
        QFETCH(QString, probeStep);
        const CkOpenBundle open = registerBundle("2011-06-01", 2);
        const QStringList files = snapshotFiles(tmp->path());
        const QStringList rows = snapshotRows();
        FaultyFileOps ops;
        if (failOp >= 0) ops.failOn(FileOps::Op(failOp), nth);
        auto s = makeStore(ops);
        if (!probeStep.isEmpty())
            s->setWriteProbe([probeStep](const QString& step) {
                if (step == probeStep) throw VzError("injected at " + step);
            });
        QVERIFY(!expectError([&] { s->withdrawBundle(open); }).isEmpty());
        QCOMPARE(snapshotFiles(tmp->path()), files);
        QCOMPARE(snapshotRows(), rows);
    }

    // ---- parcels --------------------------------------------------------------------------------

    void lastParcelCannotBeWithdrawn() {
        // A bundle must keep at least one parcel. Withdrawing one of the two parcels works;
        // withdrawing the remaining one is refused and leaves it in place.
        const CkOpenBundle open = registerBundle("2011-06-01", 0);
        auto s = makeStore();
        QList<CkParcel> ps = s->base().parcels(open.xbun);
        QCOMPARE(ps.size(), 2);
        s->withdrawParcel(open, CkParcelKey::of(ps[0]));
        ps = s->base().parcels(open.xbun);
        QCOMPARE(ps.size(), 1);
        QCOMPARE(expectError([&] { s->withdrawParcel(open, CkParcelKey::of(ps[0])); }), CkEditStore::lastParcelMessage());
        QCOMPARE(s->base().parcels(open.xbun).size(), 1);
    }

    void nullSubNumberParcelCanBeCorrectedAndWithdrawn() {
        const CkOpenBundle open = registerBundle("2011-06-01", 0);
        // A NULL juso2 is written directly, together with NULL coordinates. A plain SQL '=' never
        // matches NULL, so this checks that both the correction and the withdrawal still find such
        // a row by its key.
        vztest::execSql(QString("INSERT INTO c_ckjuso(xbun, xcode, san, juso1, juso2, zimok, xv, yv) "
                                "VALUES (%1, '25022', 0, 45, NULL, '08', NULL, NULL)").arg(open.xbun));
        auto s = makeStore();
        auto findNull = [&]() -> std::optional<CkParcel> {
            for (const CkParcel& p : s->base().parcels(open.xbun))
                if (!p.juso2) return p;
            return std::nullopt;
        };
        const auto stored = findNull();
        QVERIFY(stored);
        // The correction gives the row sub-number 0, so no NULL row is left and the corrected
        // parcel can be found by its new values.
        s->correctParcel(open, CkParcelKey::of(*stored), "25022", 0, 45, 0, "09");
        QVERIFY(!findNull());
        QVERIFY(s->parcelExists(open.xbun, "25022", 0, 45, 0, "09"));
        vztest::execSql(QString("INSERT INTO c_ckjuso(xbun, xcode, san, juso1, juso2, zimok, xv, yv) "
                                "VALUES (%1, '25022', 1, 46, NULL, '08', 5, 6)").arg(open.xbun));
        const auto second = findNull();
        QVERIFY(second);
        s->withdrawParcel(open, CkParcelKey::of(*second));
        QVERIFY(!findNull());
        // Two registered parcels plus the corrected one remain after the second NULL row is
        // withdrawn.
        QCOMPARE(count("c_ckjuso", open.xbun), 3);
    }

    void correctionChangesOnlyItsRowAndKeepsTheMarker() {
        const CkOpenBundle open = registerBundle("2011-06-01", 0);
        // The second bundle holds the same parcels. A correction that matched on parcel values
        // alone would also change that bundle.
        const CkOpenBundle other = registerBundle("2011-06-01", 0); // the same parcels in another bundle
        auto s = makeStore();
        const CkParcel p = s->base().parcels(open.xbun).value(0);
        s->correctParcel(open, CkParcelKey::of(p), "25023", 1, 99, 4, "05");
        const QList<CkParcel> after = s->base().parcels(open.xbun);
        QCOMPARE(after.size(), 2);
        bool found = false;
        for (const CkParcel& q : after)
            if (q.xcode == "25023") {
                found = true;
                QCOMPARE(q.san, 1);
                QCOMPARE(q.juso1, 99);
                QCOMPARE(q.juso2.value_or(-1), 4);
                QCOMPARE(q.zimok, QString("05"));
                // The defaults -1 and -2 differ, so two absent coordinates cannot pass as equal.
                // The stored marker position must carry over unchanged.
                QCOMPARE(q.xv.value_or(-1), p.xv.value_or(-2));
                QCOMPARE(q.yv.value_or(-1), p.yv.value_or(-2));
            }
        QVERIFY(found);
        for (const CkParcel& q : s->base().parcels(other.xbun)) QCOMPARE(q.xcode, QString("25021"));
    }

    void parcelCommandThatFindsNoSingleRowChangesNothing_data() {
        QTest::addColumn<bool>("duplicate");
        QTest::newRow("row gone") << false;
        QTest::newRow("two identical rows") << true;
    }
    void parcelCommandThatFindsNoSingleRowChangesNothing() {
        QFETCH(bool, duplicate);
        const CkOpenBundle open = registerBundle("2011-06-01", 0);
        auto s = makeStore();
        CkParcel p = s->base().parcels(open.xbun).value(0);
        // Either a second identical row is added, so the key matches two rows, or juso1 is shifted
        // by 1000, so it matches none. Both commands must refuse in either case. The registered
        // parcel has juso2, xv and yv set, so the dereferences hold.
        if (duplicate)
            vztest::execSql(QString("INSERT INTO c_ckjuso(xbun, xcode, san, juso1, juso2, zimok, xv, yv) "
                                    "VALUES (%1, '%2', %3, %4, %5, '%6', %7, %8)")
                                .arg(open.xbun).arg(p.xcode).arg(p.san).arg(p.juso1).arg(*p.juso2).arg(p.zimok)
                                .arg(*p.xv).arg(*p.yv));
        else
            p.juso1 += 1000; // the row as the window last saw it no longer stands
        const QStringList rows = snapshotRows();
        QVERIFY(!expectError([&] { s->correctParcel(open, CkParcelKey::of(p), "25023", 0, 1, 1, "01"); }).isEmpty());
        QVERIFY(!expectError([&] { s->withdrawParcel(open, CkParcelKey::of(p)); }).isEmpty());
        QCOMPARE(snapshotRows(), rows);
    }

    void addParcelRefusesAStoredParcelAndBulkChangeMovesEveryParcel() {
        const CkOpenBundle open = registerBundle("2011-06-01", 0);
        auto s = makeStore();
        // Same village, mountain flag, numbers and zimok as a stored parcel means the parcel is
        // refused, even with different coordinates (1,2 against 100,200).
        QCOMPARE(expectError([&] { s->addParcel(open, ckParcel("25021", 0, 12, 3, "01", 1, 2)); }),
                 QString("이미 마킹된 지번입니다! 확인하십시오."));
        s->addParcel(open, ckParcel("25022", 0, 12, 3, "01", 11, 22)); // another village
        s->addParcel(open, ckParcel("25021", 0, 12, 3, "02", 11, 22)); // another land category
        QCOMPARE(count("c_ckjuso", open.xbun), 4);
        // The return value counts moved rows: two registered plus two added.
        QCOMPARE(s->moveParcelsToVillage(open, "25030"), 4);
        for (const CkParcel& p : s->base().parcels(open.xbun)) QCOMPARE(p.xcode, QString("25030"));
        // Only the village changes. The main and sub numbers still collapse to two values:
        // 12*1000+3 = 12003 and 7*1000+0 = 7000.
        QCOMPARE(vztest::scalar(QString("SELECT COUNT(DISTINCT juso1 * 1000 + COALESCE(juso2, 0)) FROM c_ckjuso WHERE xbun = %1")
                                    .arg(open.xbun)).toInt(), 2);
    }

    // ---- attachments ----------------------------------------------------------------------------

    void attachmentAddKindChangeAndWithdrawal() {
        const CkOpenBundle open = registerBundle("2011-06-01", 1);
        const QString src = srcDir + "/added.png";
        writeFile(src, "added attachment");
        auto s = makeStore();
        // The new file moves out of srcDir, so the source is gone afterwards. Its name carries
        // _3_7_, one more than the highest of the registered scan (_1_) and single attachment
        // (_2_).
        const QString name = s->addAttachment(open, src, 3);
        QVERIFY(name.endsWith(".jpg"));
        QVERIFY2(name.contains("_3_7_"), qPrintable(name)); // one listed attachment + 2
        QVERIFY(!QFile::exists(src));
        QCOMPARE(readAll(storeFile(open.fpath, name)), QByteArray("added attachment"));
        QCOMPARE(count("c_ckextfile", open.xbun), 2);

        // The stored kind given must match the row: it is 3, not 1, so nothing changes.
        QVERIFY(!expectError([&] { s->changeAttachmentKind(open, 1, name, 2); }).isEmpty()); // wrong stored kind
        s->changeAttachmentKind(open, 3, name, 1);
        QCOMPARE(vztest::scalar(QString("SELECT kind FROM c_ckextfile WHERE fname = '%1'").arg(name)).toInt(), 1);
        // Here the stored kind 1 is right, yet the new kind 7 is refused.
        QVERIFY(!expectError([&] { s->changeAttachmentKind(open, 1, name, 7); }).isEmpty());

        // re_<name> is already taken. The withdrawn attachment must go to another name and leave
        // "older" untouched.
        writeFile(reDir + "/re_" + name, "older");
        const QString restored = s->withdrawAttachment(open, 1, name);
        QCOMPARE(readAll(restored), QByteArray("added attachment"));
        QCOMPARE(readAll(reDir + "/re_" + name), QByteArray("older"));
        QVERIFY(!QFile::exists(storeFile(open.fpath, name)));
        QCOMPARE(count("c_ckextfile", open.xbun), 1);
        // A second withdrawal of the same row finds nothing and moves nothing.
        const QStringList files = snapshotFiles(tmp->path());
        QVERIFY(!expectError([&] { s->withdrawAttachment(open, 1, name); }).isEmpty());
        QCOMPARE(snapshotFiles(tmp->path()), files);
    }

    void attachmentWithdrawalFailureKeepsFileAndRow() {
        const CkOpenBundle open = registerBundle("2011-06-01", 1);
        const QString fname = CkStore(storeDir).attachments(open.xbun).value(0).fname;
        const QStringList files = snapshotFiles(tmp->path());
        const QStringList rows = snapshotRows();
        auto s = makeStore();
        // A failure at commit time, after the file work, must still leave the attachment's file
        // and its row in place.
        s->setWriteProbe([](const QString& step) { if (step == "commit") throw VzError("injected"); });
        QVERIFY(!expectError([&] { s->withdrawAttachment(open, 0, fname); }).isEmpty());
        QCOMPARE(snapshotFiles(tmp->path()), files);
        QCOMPARE(snapshotRows(), rows);
    }

    // ---- rights ---------------------------------------------------------------------------------

    void levelTwoUserReachesNoCommand() {
        // The source file exists, so "add attachment" can only fail on rights, not on a missing
        // source.
        const CkOpenBundle open = registerBundle("2011-06-01", 1);
        const QString src = srcDir + "/added.jpg";
        writeFile(src, "x");
        const QString fname = CkStore(storeDir).attachments(open.xbun).value(0).fname;
        const CkParcel p = CkStore(storeDir).parcels(open.xbun).value(0);
        const QStringList files = snapshotFiles(tmp->path());
        const QStringList rows = snapshotRows();
        auto s = makeStore();
        const QList<std::pair<const char*, std::function<void()>>> commands = {
            {"change", [&] { s->changeBundle(open, changeOf(open, "2009-05-01")); }},
            {"withdraw bundle", [&] { s->withdrawBundle(open); }},
            {"add parcel", [&] { s->addParcel(open, ckParcel("25029", 0, 1, 0, "01", 1, 1)); }},
            {"correct parcel", [&] { s->correctParcel(open, CkParcelKey::of(p), "25029", 0, 1, 0, "01"); }},
            {"bulk change", [&] { s->moveParcelsToVillage(open, "25029"); }},
            {"withdraw parcel", [&] { s->withdrawParcel(open, CkParcelKey::of(p)); }},
            {"add attachment", [&] { s->addAttachment(open, src, 1); }},
            {"attachment kind", [&] { s->changeAttachmentKind(open, 0, fname, 2); }},
            {"withdraw attachment", [&] { s->withdrawAttachment(open, 0, fname); }},
        };
        // Both level 2 and -1 are tried. The login is changed after makeStore, so the rights check
        // has to read the login when each command runs. Every one of the nine commands must give
        // CkStore::rightsMessage() and change nothing.
        for (int power : {2, -1}) {
            vztest::setUser(power, 7);
            for (const auto& [name, command] : commands)
                QVERIFY2(expectError(command) == CkStore::rightsMessage(), name);
        }
        QCOMPARE(snapshotFiles(tmp->path()), files);
        QCOMPARE(snapshotRows(), rows);
    }
};

QTEST_MAIN(TestCkEditStore)
#include "tst_ck_edit_store.moc"
