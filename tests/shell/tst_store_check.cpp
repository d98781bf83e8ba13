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

    // Store layouts an office's settings really give: the survey maps' folder inside the cards'
    // folder (a walk through the cards must stop at it), a restore folder that is its store
    // folder (the default gives every kind "C:\" for both), named as it is or through a link, a
    // store folder named through a link, and one folder for every kind and its withdrawals. A
    // check and a quarantine over each: every live and withdrawn file stays where it is, the
    // stray file in a year folder is reported and moved, and the store is clean afterwards.
    void officeLayoutsKeepEveryLiveAndWithdrawnFile_data() {
        QTest::addColumn<QString>("cardSave");
        QTest::addColumn<QString>("cardRedir");
        QTest::addColumn<QString>("ckSave");
        QTest::addColumn<QString>("ckRedir");
        QTest::addColumn<QStringList>("links");   // "name=target", made first
        QTest::addColumn<int>("withdrawnInAStore");
        QTest::newRow("survey maps inside the cards' folder")
            << "card" << "restore/card" << "card/ck" << "restore/ck" << QStringList{} << 0;
        QTest::newRow("restore folder is the store folder")
            << "card" << "restore/card" << "ck" << "ck/" << QStringList{} << 2;
        QTest::newRow("restore folder is the store folder through a link")
            << "card" << "restore/card" << "ck" << "ck-link" << QStringList{"ck-link=ck"} << 2;
        QTest::newRow("store folder through a link, restore folder as it is")
            << "card" << "restore/card" << "ck-link/" << "ck" << QStringList{"ck-link=ck"} << 2;
        QTest::newRow("one folder for every kind and its withdrawals")
            << "all" << "all/" << "all" << "all" << QStringList{} << 3;
        QTest::newRow("maps inside the cards' linked folder, each its own restore folder")
            << "card-link" << "card" << "card/ck" << "card-link/ck/" << QStringList{"card-link=card"} << 3;
    }
    void officeLayoutsKeepEveryLiveAndWithdrawnFile() {
        QFETCH(QString, cardSave);
        QFETCH(QString, cardRedir);
        QFETCH(QString, ckSave);
        QFETCH(QString, ckRedir);
        QFETCH(QStringList, links);
        QFETCH(int, withdrawnInAStore);
        const QString office = tmp.path() + "/office/";
        QDir(office).removeRecursively();
        for (const QString& l : links) {
            QDir().mkpath(office + l.section('=', 1));
            QVERIFY(QFile::link(office + l.section('=', 1), office + l.section('=', 0, 0)));
        }
        for (const QString& d : {cardSave, cardRedir, ckSave, ckRedir}) QDir().mkpath(office + d);
        // What the rows name, what withdrawals left, and one stray file.
        const QMap<QString, QByteArray> live{{office + cardSave + "/25021/03/card.jpg", "card page"},
                                             {office + ckSave + "/2011/map.jpg", "survey map"},
                                             {office + ckSave + "/2011/plan.jpg", "attachment"}};
        const QMap<QString, QByteArray> withdrawn{{office + cardRedir + "/re_2612131108427733.jpg", "withdrawn card"},
                                                  {office + ckRedir + "/re_map.jpg", "withdrawn map"},
                                                  {office + ckRedir + "/re_map_1.jpg", "withdrawn again"}};
        const QString stray = office + ckSave + "/2011/stray.jpg";
        for (auto it = live.cbegin(); it != live.cend(); ++it) vztest::writeFile(it.key(), it.value());
        for (auto it = withdrawn.cbegin(); it != withdrawn.cend(); ++it) vztest::writeFile(it.key(), it.value());
        vztest::writeFile(stray, "nobody's");
        vztest::execSql("insert into c_cardfile (xbun, xcode, gubun, juso1, juso2, frck, fpath, fname) "
                        "values (1, '25021', 3, 12, 0, 0, '25021\\03\\', 'card.jpg')");
        vztest::execSql("insert into c_ckfile (xbun, fpath, fname) values (7, '2011\\', 'map.jpg')");
        vztest::execSql("insert into c_ckextfile (xbun, kind, fname) values (7, 1, 'plan.jpg')");
        const QList<StoreCheck::KindStore> kinds{{"card", office + cardSave, office + cardRedir},
                                                 {"ck", office + ckSave, office + ckRedir}};
        auto sameFile = [](const QString& a, const QString& b) {
            return QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath();
        };
        auto allInPlace = [&](const QString& what) {
            for (const auto* files : {&live, &withdrawn})
                for (auto it = files->cbegin(); it != files->cend(); ++it)
                    QVERIFY2(vztest::readAll(it.key()) == it.value(), qPrintable(what + ": " + it.key()));
        };

        const StoreCheck::Report r = StoreCheck::check(Db::database(), kinds, {QString(), 0});
        QCOMPARE(r.rows, 3);
        QCOMPARE(r.files, 4);
        QCOMPARE(r.withdrawn, withdrawnInAStore);
        QVERIFY2(r.findings.size() == 1, qPrintable(r.lines().join('\n')));
        QCOMPARE(int(r.findings.first().type), int(StoreCheck::Finding::Orphan));
        QVERIFY(r.findings.first().kind.split(',').contains("ck"));
        QVERIFY2(sameFile(r.findings.first().path, stray), qPrintable(r.findings.first().path));
        allInPlace("check");

        const QString q = tmp.path() + "/quarantine";
        QDir(q).removeRecursively();
        const StoreCheck::Report moved = StoreCheck::check(Db::database(), kinds, {q, 0});
        QVERIFY2(moved.quarantined.size() == 1, qPrintable(moved.quarantined.join('\n')));
        QVERIFY(!QFileInfo::exists(stray));
        const QStringList inQuarantine = vztest::entriesBelow(q);
        QVERIFY2(inQuarantine.filter("stray.jpg").size() == 1, qPrintable(inQuarantine.join(", ")));
        allInPlace("quarantine");
        const StoreCheck::Report after = StoreCheck::check(Db::database(), kinds, {q, 0});
        QVERIFY2(after.clean() && after.quarantined.isEmpty(), qPrintable(after.lines().join('\n')));
        QCOMPARE(after.files, 3);
        allInPlace("after");
    }

    // A row that names a file in another kind's store folder (the cards' row pointing into the
    // survey maps' folder inside it) keeps that file: reported, never moved.
    void fileAnotherKindsRowNamesIsNeverMoved() {
        const QString office = tmp.path() + "/office/";
        QDir(office).removeRecursively();
        vztest::writeFile(office + "card/ck/2011/map.jpg", "named by a card row");
        vztest::execSql("insert into c_cardfile (xbun, fpath, fname) values (1, 'ck\\2011\\', 'map.jpg')");
        const QList<StoreCheck::KindStore> kinds{{"card", office + "card"}, {"ck", office + "card/ck"}};
        const StoreCheck::Report r = StoreCheck::check(Db::database(), kinds, {tmp.path() + "/quarantine", 0});
        QVERIFY2(r.findings.size() == 1 && r.findings.first().kind == "ck" && r.findings.first().detail.contains("card"),
                 qPrintable(r.lines().join('\n')));
        QVERIFY(r.quarantined.isEmpty());
        QCOMPARE(vztest::readAll(office + "card/ck/2011/map.jpg"), QByteArray("named by a card row"));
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
        // Nor may the quarantine hold a store folder: its kinds' folders would mix with the store.
        QVERIFY(!vztest::expectError([&] { StoreCheck::check(Db::database(), stores(), {tmp.path(), 0}); }).isEmpty());
    }
};

QTEST_MAIN(TestStoreCheck)
#include "tst_store_check.moc"
