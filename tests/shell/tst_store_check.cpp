// The consistency check of the stores: what it reports for each kind of drift between rows and
// files, and that the quarantine moves only files no row names.
#include "platform/db.h"
#include "shell/store_check.h"
#include "store_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <unistd.h>

class TestStoreCheck : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;
    QString store, outside;

    void row(const QString& table, const QString& fpath, const QString& fname) {
        SqlQuery().add("insert into " + table + " (xcode, doho, xscale, remark, fpath, fname) values ('12345', '1', 0, '', :aa, :bb)")
            .bind("aa", fpath).bind("bb", fname).exec();
    }
    QList<StoreCheck::KindStore> stores() const { return {{"wd", store}, {"pd", store}, {"zi", QString()}}; }

private slots:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        store = tmp.path() + "/store";
        outside = tmp.path() + "/user";
        QDir(store).removeRecursively();
        QDir(outside).removeRecursively();
        QDir(tmp.path() + "/quarantine").removeRecursively();
        QDir().mkpath(outside);
    }

    void findsEachDriftAndQuarantinesOnlyOrphans() {
        vztest::writeFile(store + "/12345/named.jpg", "named");
        vztest::writeFile(store + "/2009/older.jpg", "older form");
        vztest::writeFile(store + "/12345/orphan.jpg", "nobody");
        vztest::writeFile(store + "/12345/linked.jpg", "linked");
        QCOMPARE(::link(QFile::encodeName(store + "/12345/linked.jpg").constData(),
                        QFile::encodeName(outside + "/my copy.jpg").constData()), 0);
        row("c_wdfile", "12345\\", "named.jpg");
        row("c_wdfile", "\\2009\\", "older.jpg");   // the older form of a folder row
        row("c_pdfile", "12345\\", "linked.jpg");   // a second kind in the same folder
        row("c_wdfile", "12345\\", "gone.jpg");
        row("c_pdfile", "..\\", "escape.jpg");

        const StoreCheck::Report r = StoreCheck::check(Db::database(), stores(), {QString(), 0});
        QCOMPARE(r.rows, 5);
        QCOMPARE(r.files, 4);
        QCOMPARE(r.count(StoreCheck::Finding::MissingFile), 1);
        QCOMPARE(r.count(StoreCheck::Finding::Orphan), 1);
        QCOMPARE(r.count(StoreCheck::Finding::SharedData), 1);
        QCOMPARE(r.count(StoreCheck::Finding::BadRow), 1);
        QCOMPARE(r.findings.size(), 4);
        const QString lines = r.lines().join('\n');
        QVERIFY(lines.contains("missing\twd\t" + store + "/12345/gone.jpg"));
        QVERIFY(lines.contains("orphan\tpd,wd\t" + store + "/12345/orphan.jpg") || lines.contains("orphan\twd,pd\t" + store + "/12345/orphan.jpg"));
        QVERIFY(lines.contains("shared\t") && lines.contains(store + "/12345/linked.jpg"));
        QVERIFY(r.quarantined.isEmpty());
        QVERIFY(QFile::exists(store + "/12345/orphan.jpg"));

        const QString q = tmp.path() + "/quarantine";
        const StoreCheck::Report moved = StoreCheck::check(Db::database(), stores(), {q, 0});
        QCOMPARE(moved.quarantined.size(), 1);
        QVERIFY(!QFile::exists(store + "/12345/orphan.jpg"));
        QCOMPARE(vztest::readAll(q + "/" + moved.quarantined.first().section("/quarantine/", 1)), QByteArray("nobody"));
        // Named files, also the shared one, stay where they are.
        for (const char* f : {"/12345/named.jpg", "/2009/older.jpg", "/12345/linked.jpg"}) QVERIFY(QFile::exists(store + f));
        QCOMPARE(StoreCheck::check(Db::database(), stores(), {QString(), 0}).count(StoreCheck::Finding::Orphan), 0);
    }

    // A restore folder may lie inside a store folder (the settings allow it): the withdrawn files
    // in it are no orphans, and the quarantine leaves them where they are, whichever kind's
    // restore folder it is.
    void restoreFolderInsideAStoreIsLeftAlone() {
        vztest::writeFile(store + "/12345/named.jpg", "named");
        vztest::writeFile(store + "/restore/re_named.jpg", "withdrawn");
        vztest::writeFile(store + "/restore/2009/re_deep.jpg", "withdrawn deeper");
        vztest::writeFile(store + "/other-restore/re_x.jpg", "another kind's withdrawn file");
        vztest::writeFile(store + "/12345/orphan.jpg", "nobody");
        row("c_wdfile", "12345\\", "named.jpg");
        const QList<StoreCheck::KindStore> kinds{{"wd", store, store + "/restore"}, {"pd", store, QString()},
                                                 {"zi", QString(), store + "/other-restore/"}};
        const QString q = tmp.path() + "/quarantine";
        const StoreCheck::Report r = StoreCheck::check(Db::database(), kinds, {q, 0});
        QCOMPARE(r.files, 2);
        QCOMPARE(r.findings.size(), 1);
        QCOMPARE(r.findings.first().path, store + "/12345/orphan.jpg");
        QCOMPARE(r.quarantined.size(), 1);
        QCOMPARE(vztest::readAll(store + "/restore/re_named.jpg"), QByteArray("withdrawn"));
        QCOMPARE(vztest::readAll(store + "/restore/2009/re_deep.jpg"), QByteArray("withdrawn deeper"));
        QCOMPARE(vztest::readAll(store + "/other-restore/re_x.jpg"), QByteArray("another kind's withdrawn file"));
        QVERIFY(StoreCheck::check(Db::database(), kinds, {QString(), 0}).clean());
    }

    // A file no row names that was written (or renamed) within the grace period may be a
    // command between its copy and its commit: it is counted, not reported, and not moved; an
    // older one is an orphan. The age is that of the last write or rename, whatever date a copy
    // kept.
    void youngUnnamedFileIsLeftAloneForTheGracePeriod() {
        vztest::writeFile(store + "/12345/young.jpg", "a command at work");
        vztest::writeFile(store + "/12345/old.jpg", "left by a crash");
        QFile old(store + "/12345/old.jpg");
        QVERIFY(old.open(QIODevice::ReadWrite));
        QVERIFY(old.setFileTime(QDateTime::currentDateTime().addSecs(-7200), QFileDevice::FileModificationTime));
        old.close();
        // The ctime of old.jpg is now: only the grace period's length tells the two apart here, so
        // the check is run with one shorter than the test's own age.
        QTest::qWait(1100);
        vztest::writeFile(store + "/12345/young.jpg", "a command at work");
        const QString q = tmp.path() + "/quarantine";
        const StoreCheck::Report r = StoreCheck::check(Db::database(), stores(), {q, 1});
        QCOMPARE(r.recent, 1);
        QCOMPARE(r.count(StoreCheck::Finding::Orphan), 1);
        QCOMPARE(r.findings.first().path, store + "/12345/old.jpg");
        QVERIFY(QFile::exists(store + "/12345/young.jpg"));
        QVERIFY(!QFile::exists(store + "/12345/old.jpg"));
        // With the default grace period of an hour both files were written just now.
        vztest::writeFile(store + "/12345/old2.jpg", "x");
        QFile o2(store + "/12345/old2.jpg");
        QVERIFY(o2.open(QIODevice::ReadWrite));
        QVERIFY(o2.setFileTime(QDateTime::currentDateTime().addSecs(-7200), QFileDevice::FileModificationTime));
        o2.close();
        const StoreCheck::Report def = StoreCheck::check(Db::database(), stores(), {q});
        QCOMPARE(def.recent, 2);
        QVERIFY(def.clean());
        QVERIFY(QFile::exists(store + "/12345/old2.jpg"));
    }

    void unreachableStoreIsReportedAndQuarantineInsideAStoreRefused() {
        const StoreCheck::Report r = StoreCheck::check(Db::database(), stores());
        QCOMPARE(r.count(StoreCheck::Finding::NoStoreFolder), 1);
        QDir().mkpath(store);
        QVERIFY(!vztest::expectError([&] { StoreCheck::check(Db::database(), stores(), {store + "/q", 0}); }).isEmpty());
    }
};

QTEST_MAIN(TestStoreCheck)
#include "tst_store_check.moc"
