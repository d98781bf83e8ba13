// Store transactions: files and rows never drift apart, whatever step fails.
//
// A command here is the shape every document kind has: one scan and two attachments, a main row
// whose key comes from INSERT ... RETURNING and one row per attachment. The rows go to two
// throw-away tables; t_ext refers to t_file with a deferred key, so a bad reference fails only
// at COMMIT, which is how the tests make the commit itself fail.
#include "platform/db.h"
#include "platform/document_store.h"
#include "platform/file_ops.h"
#include "platform/store_txn.h"
#include "platform/vz_error.h"
#include "store_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

using vztest::entriesBelow;
using vztest::readAll;
using vztest::rowCount;
using vztest::writeFile;

// Where a row-writing step fails.
enum class DbFault { None, Insert1, Insert2, Insert3, Commit };

} // namespace

// The sources are the scan, attachment 1 and attachment 2.
class TestStoreTxn : public QObject, vztest::StoreFolders, vztest::SourceFiles {
    Q_OBJECT

    void makeTables() {
        const bool pg = Db::isPostgres(Db::database());
        if (!pg) vztest::execSql("PRAGMA foreign_keys = ON");
        // The CHECK on fname gives the Insert1 step a way to fail at the insert itself, by binding
        // an empty or null name.
        vztest::execSql(pg ? "CREATE TABLE t_file (xbun SERIAL PRIMARY KEY, fpath TEXT NOT NULL, fname TEXT NOT NULL CHECK (fname <> ''))"
                           : "CREATE TABLE t_file (xbun INTEGER PRIMARY KEY AUTOINCREMENT, fpath TEXT NOT NULL, fname TEXT NOT NULL CHECK (fname <> ''))");
        // kind is limited to 0..3, so binding 9 makes one attachment insert fail. The deferred
        // reference lets a row with a key that does not exist be inserted and fail only at COMMIT.
        vztest::execSql("CREATE TABLE t_ext (xbun INTEGER NOT NULL REFERENCES t_file (xbun) DEFERRABLE INITIALLY DEFERRED, "
                        "kind INTEGER NOT NULL CHECK (kind BETWEEN 0 AND 3), fname TEXT NOT NULL)");
    }

    void resetFiles() {
        // Restores the store folders and the three sources to their first state before each run.
        reset();
        write(srcDir, {"scan.bmp", "back.jpg", "plan.pdf"}, 1000);
    }

    void resetAll() {
        // t_ext goes first. Outside a transaction each statement commits on its own, and deleting
        // t_file first would leave t_ext rows pointing at missing keys.
        vztest::execSql("DELETE FROM t_ext");
        vztest::execSql("DELETE FROM t_file");
        resetFiles();
    }

    static StoreTxn::NameGenerator gen(const QString& stem, const QString& ext) {
        // Attempt n gives "stem_n.ext", so the first draw for the scan is "scan_0.jpg", the name
        // the lost-connection test reads back.
        return [stem, ext](int attempt) { return QStringLiteral("%1_%2.%3").arg(stem).arg(attempt).arg(ext); };
    }

    // Registers the scan and both attachments under "2024\"; fault picks a failing row step.
    StoreTxn::Result registerBundle(FileOps& ops, DbFault fault = DbFault::None) {
        // The scan goes first, then the two attachments. The indexes returned by addMove (0, 1, 2)
        // are the positions in names that the callback reads.
        DocumentStore store(storeDir);
        const QString fpath = DocumentStore::yearFolder(2024);
        StoreTxn txn(ops);
        const int scan = txn.addMove(sources[0], store, fpath, gen("scan", "jpg"));
        txn.addMove(sources[1], store, fpath, gen("ext1", "jpg"));
        txn.addMove(sources[2], store, fpath, gen("ext2", "pdf"));
        // commit hands the callback the final stored names. A throw from the callback undoes both
        // the rows and the file steps, as the sweep checks.
        return txn.commit([&](QSqlDatabase& db, const QStringList& names) {
            SqlQuery ins(db);
            ins.add("INSERT INTO t_file (fpath, fname) VALUES (:aa, :bb) RETURNING xbun")
                .bind("aa", fpath).bind("bb", fault == DbFault::Insert1 ? QString() : names[scan]).exec();
            // RETURNING should give the new key. If no row comes back, a VzError is thrown so that
            // the whole command is undone.
            if (!ins.next()) throw VzError("no key");
            const qint64 key = ins.integer("xbun");
            for (int i = 1; i <= 2; ++i) {
                // The bad kind 9 fails the insert after the main row, and perhaps the first
                // attachment row, has already been written, so the rollback must remove them too.
                const bool bad = (i == 1 && fault == DbFault::Insert2) || (i == 2 && fault == DbFault::Insert3);
                SqlQuery(db).add("INSERT INTO t_ext (xbun, kind, fname) VALUES (:aa, :bb, :cc)")
                    .bind("aa", key).bind("bb", bad ? 9 : i).bind("cc", names[i]).exec();
            }
            // A key of -1 passes the insert because the reference is deferred. The callback then
            // returns normally and only the COMMIT fails.
            if (fault == DbFault::Commit)
                SqlQuery(db).add("INSERT INTO t_ext (xbun, kind, fname) VALUES (:aa, :bb, :cc)")
                    .bind("aa", -1).bind("bb", 0).bind("cc", "orphan").exec();
        });
    }

    // The bundle as a registered one: rows and files in "2023\".
    void seedBundle() {
        // Writes the sources' contents into "2023" and rows that point at them, on the default
        // connection and outside any StoreTxn.
        const QString dir = storeDir + "/2023";
        const QStringList names = {"old_scan.jpg", "old_ext1.jpg", "old_ext2.pdf"};
        for (int i = 0; i < 3; ++i) writeFile(dir + '/' + names[i], contents[i]);
        SqlQuery ins;
        ins.add("INSERT INTO t_file (fpath, fname) VALUES (:aa, :bb) RETURNING xbun").bind("aa", "2023\\").bind("bb", names[0]).exec();
        QVERIFY(ins.next());
        const qint64 key = ins.integer("xbun");
        for (int i = 1; i <= 2; ++i)
            SqlQuery().add("INSERT INTO t_ext (xbun, kind, fname) VALUES (:aa, :bb, :cc)").bind("aa", key).bind("bb", i).bind("cc", names[i]).exec();
    }

    // fpath and the key come from the t_file row. names holds the scan first, then the attachments
    // ordered by kind.
    struct Stored { QString fpath; QStringList names; qint64 key = 0; };
    static Stored readBundle() {
        Stored s;
        SqlQuery q;
        q.add("SELECT xbun, fpath, fname FROM t_file").exec();
        // An empty table gives a Stored with no names and key 0.
        if (!q.next()) return s;
        s.key = q.integer("xbun");
        s.fpath = q.str("fpath");
        s.names << q.str("fname");
        SqlQuery e;
        // ORDER BY kind puts attachment 1 before attachment 2, matching the order used by every
        // command here.
        e.add("SELECT fname FROM t_ext WHERE xbun = :aa ORDER BY kind").bind("aa", s.key).exec();
        while (e.next()) s.names << e.str("fname");
        return s;
    }

    // The command did not happen: no row, nothing in the store, every source as it was.
    void checkNothingChanged(const QString& what) {
        // Rows, store entries and sources are each checked, so a rollback that restores only one
        // of them still fails.
        QVERIFY2(rowCount("t_file") == 0 && rowCount("t_ext") == 0, qPrintable(what + ": rows left"));
        QVERIFY2(entriesBelow(storeDir).isEmpty(), qPrintable(what + ": store holds " + entriesBelow(storeDir).join(", ")));
        checkUntouched(what);
    }

    // The command happened: the rows name files that hold the sources' bytes.
    void checkRegistered(const QString& what, const StoreTxn::Result& r) {
        const Stored s = readBundle();
        QVERIFY2(s.names.size() == 3, qPrintable(what + ": rows missing"));
        QCOMPARE(s.names, r.names);
        for (int i = 0; i < 3; ++i) {
            const QString p = DocumentStore(storeDir).filePath(s.fpath, s.names[i]);
            QCOMPARE(r.paths[i], p);
            QVERIFY2(readAll(p) == contents[i], qPrintable(what + ": stored file wrong " + p));
        }
        // Exactly four entries are allowed: the 2024 folder and three files. Any temporary or
        // half-copied file left behind fails here.
        QCOMPARE(entriesBelow(storeDir).size(), 4); // the year folder and three files
    }

    // Runs cmd once cleanly to learn its file steps, then again failing at each step in turn.
    // A failing removal after the commit leaves the command done with one leftover source.
    void sweep(bool links, const std::function<void()>& setup, const std::function<StoreTxn::Result(FileOps&)>& cmd,
               const std::function<void(const QString&, const StoreTxn::Result&)>& checkDone,
               const std::function<void(const QString&)>& checkUndone) {
        setup();
        FaultyFileOps dry;
        dry.setLinksUnsupported(!links);
        // The clean run records each file operation and its log text in order. Its count sets how
        // many failing runs follow.
        const StoreTxn::Result clean = cmd(dry);
        QVERIFY(clean.clean());
        checkDone("clean run", clean);
        const QList<FileOps::Op> ops = dry.ops();
        const QStringList log = dry.log();
        // Copied even where a link would be possible: the user's file never shares the stored data.
        QVERIFY(ops.contains(FileOps::Op::Copy));
        QVERIFY(!ops.contains(FileOps::Op::Link));

        // Steps are 1-based. failAtStep(k) makes the k-th operation throw an error that mentions
        // "injected".
        for (int k = 1; k <= ops.size(); ++k) {
            setup();
            FaultyFileOps faulty;
            faulty.setLinksUnsupported(!links);
            faulty.failAtStep(k);
            const QString what = QStringLiteral("step %1 (%2)").arg(k).arg(log[k - 1]);
            // A failing Remove is treated as coming after the commit: the command must then stand
            // as done, with that one source kept and reported.
            const bool afterCommit = ops[k - 1] == FileOps::Op::Remove;
            try {
                const StoreTxn::Result r = cmd(faulty);
                QVERIFY2(afterCommit, qPrintable(what + ": reported success"));
                QVERIFY2(r.leftovers.size() == 1, qPrintable(what + ": leftover not reported"));
                // Each log entry is an operation followed by its path. The leftover message must
                // name that path in native separators.
                QVERIFY(r.leftoverMessage().contains(QDir::toNativeSeparators(log[k - 1].section(' ', 1))));
                checkDone(what, r);
            } catch (const VzError& e) {
                QVERIFY2(!afterCommit, qPrintable(what + ": failed after the commit: " + e.text()));
                QVERIFY2(e.text().contains("injected"), qPrintable(e.text()));
                checkUndone(what);
            }
            // Stops at the first failing step, so a single broken case does not report over and
            // over.
            if (QTest::currentTestFailed()) return;
        }
    }

private Q_SLOTS:
    // Every test runs once per backend given by VZ_BACKENDS.
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        // The order matters: the backend must be open before the tables are made, and the folders
        // must exist before the sources are written into them.
        VZ_OPEN_BACKEND();
        makeTables();
        make();
        resetFiles();
    }
    void cleanup() { vztest::closeBackend(); }

    void failureAtAnyStepLeavesAllOrNothing_data() {
        QTest::addColumn<bool>("links");
        QTest::newRow("same file system (link)") << true;
        QTest::newRow("other file system (copy)") << false;
    }
    void failureAtAnyStepLeavesAllOrNothing() {
        QFETCH(bool, links);
        sweep(links, [&] { resetAll(); }, [&](FileOps& ops) { return registerBundle(ops); },
              [&](const QString& what, const StoreTxn::Result& r) {
                  checkRegistered(what, r);
                  int gone = 0;
                  // On success every source is gone except those reported as leftovers, that is,
                  // where removing it after the commit failed.
                  for (const QString& s : std::as_const(sources)) gone += QFile::exists(s) ? 0 : 1;
                  QCOMPARE(gone, 3 - int(r.leftovers.size()));
              },
              [&](const QString& what) { checkNothingChanged(what); });
    }

    void failingRowWriteOrCommitLeavesNothing_data() {
        QTest::addColumn<bool>("links");
        QTest::addColumn<int>("fault");
        // Each of the four failing row steps runs with links both allowed and unsupported, giving
        // eight rows.
        for (bool links : {true, false}) {
            const char* fs = links ? "link" : "copy";
            QTest::addRow("%s, main row insert", fs) << links << int(DbFault::Insert1);
            QTest::addRow("%s, first attachment insert", fs) << links << int(DbFault::Insert2);
            QTest::addRow("%s, second attachment insert", fs) << links << int(DbFault::Insert3);
            QTest::addRow("%s, commit", fs) << links << int(DbFault::Commit);
        }
    }
    void failingRowWriteOrCommitLeavesNothing() {
        QFETCH(bool, links);
        QFETCH(int, fault);
        FaultyFileOps ops;
        ops.setLinksUnsupported(!links);
        // The file steps all succeed here and only a row step fails, yet the files already placed
        // must still be taken out of the store.
        QVERIFY_THROWS_EXCEPTION(VzError, registerBundle(ops, DbFault(fault)));
        checkNothingChanged(QTest::currentDataTag());
        // The connection is usable afterwards and the same command then goes through.
        const StoreTxn::Result r = registerBundle(ops);
        checkRegistered("retry", r);
    }

    void exceptionOfAnotherTypeIsUndoneToo() {
        StoreTxn txn;
        txn.addMove(sources[0], DocumentStore(storeDir), "2024\\", gen("scan", "jpg"));
        try {
            // A plain std::runtime_error from the callback comes out as a VzError with the same
            // text, and the insert before it is rolled back.
            txn.commit([](QSqlDatabase& db, const QStringList&) {
                SqlQuery(db).add("INSERT INTO t_file (fpath, fname) VALUES (:aa, :bb)").bind("aa", "2024\\").bind("bb", "x").exec();
                throw std::runtime_error("window closed");
            });
            QFAIL("no error");
        } catch (const VzError& e) {
            QCOMPARE(e.text(), QString("window closed"));
        }
        checkNothingChanged("runtime_error");
    }

    void lostConnectionAtCommitKeepsEveryFile() {
        StoreTxn txn;
        txn.addMove(sources[0], DocumentStore(storeDir), "2024\\", gen("scan", "jpg"));
        try {
            // Closing the connection after the insert leaves commit unable to learn whether the
            // row was written, which must give the unknown-outcome message.
            txn.commit([](QSqlDatabase& db, const QStringList&) {
                SqlQuery(db).add("INSERT INTO t_file (fpath, fname) VALUES (:aa, :bb)").bind("aa", "2024\\").bind("bb", "x").exec();
                db.close();
            });
            QFAIL("no error");
        } catch (const VzError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("기록 여부를 알 수 없습니다")), qPrintable(e.text()));
        }
        // Unknown outcome: the new file stays so that a row, if written, never lacks its file.
        QCOMPARE(readAll(storeDir + "/2024/scan_0.jpg"), contents[0]);
        // The source is kept as well, so after an unknown outcome the scan exists both at its
        // source and in the store.
        checkUntouched("lost connection");
    }

    void missingSourceOrStoreIsRefusedBeforeAnyChange() {
        {
            StoreTxn txn;
            txn.addMove(sources[0], DocumentStore(storeDir), "2024\\", gen("scan", "jpg"));
            txn.addMove(srcDir + "/missing.jpg", DocumentStore(storeDir), "2024\\", gen("ext", "jpg"));
            // The second source is missing, so commit must throw before the first source is
            // copied. checkNothingChanged confirms the store is still empty.
            QVERIFY_THROWS_EXCEPTION(VzError, txn.commit([](QSqlDatabase&, const QStringList&) {}));
            checkNothingChanged("missing source");
        }
        {
            // An unmounted share: savedir is missing and must not be created.
            const QString gone = tmp->filePath("unmounted/ck");
            StoreTxn txn;
            txn.addMove(sources[0], DocumentStore(gone), "2024\\", gen("scan", "jpg"));
            try {
                txn.commit([](QSqlDatabase&, const QStringList&) {});
                QFAIL("no error");
            } catch (const VzError& e) {
                QVERIFY(e.text().contains(QStringLiteral("문서 저장 폴더가 없습니다")));
            }
            QVERIFY(!QFileInfo::exists(tmp->filePath("unmounted")));
            checkUntouched("missing savedir");
        }
    }

    void rowPathLeavingSavedirIsRefused() {
        StoreTxn txn;
        // The folder is checked when the move is added. A generated name can only be checked once
        // it is drawn at commit, but still before any file is made.
        QVERIFY_THROWS_EXCEPTION(VzError, txn.addMove(sources[0], DocumentStore(storeDir), "..\\..\\", gen("scan", "jpg")));
        // A generator that makes a name with a folder in it is refused before anything is made.
        txn.addMove(sources[0], DocumentStore(storeDir), "2024\\", [](int) { return QString("../x.jpg"); });
        QVERIFY_THROWS_EXCEPTION(VzError, txn.commit([](QSqlDatabase&, const QStringList&) {}));
        checkNothingChanged("bad generated name");
        QVERIFY_THROWS_EXCEPTION(VzError, DocumentStore(storeDir).filePath("C:\\2024\\", "a.jpg"));
    }

    void keepSourceCopiesAndLeavesTheSource() {
        StoreTxn txn;
        // KeepSource copies into the store and leaves the source in place.
        txn.addMove(sources[0], DocumentStore(storeDir), "2024\\", gen("scan", "jpg"), StoreTxn::KeepSource);
        const StoreTxn::Result r = txn.commit([](QSqlDatabase&, const QStringList&) {});
        QCOMPARE(readAll(r.paths[0]), contents[0]);
        checkUntouched("keep source");
        // Not the same file: changing one leaves the other.
        writeFile(sources[0], "changed");
        // After the source is rewritten, the stored bytes stay as they were, so the stored file is
        // a separate copy and not a link.
        QCOMPARE(readAll(r.paths[0]), contents[0]);
    }

    // Two workstations draw the same name: each lands under its own name, neither is overwritten.
    void sameNameDrawnTwiceLandsTwice_data() {
        QTest::addColumn<bool>("links");
        QTest::newRow("link") << true;
        QTest::newRow("copy") << false;
    }
    void sameNameDrawnTwiceLandsTwice() {
        QFETCH(bool, links);
        // A second named connection lets two transactions be open at once, as two workstations
        // would.
        QSqlDatabase second = QSqlDatabase::cloneDatabase(Db::database(), "second_station");
        QVERIFY(second.open());
        // Attempt 0 draws "..._417.jpg" and attempt n draws "..._(417+n).jpg", so a clash on the
        // first name moves on to 418.
        const auto same = [](int attempt) { return attempt == 0 ? QString("120305140709_1_7_417.jpg") : QStringLiteral("120305140709_1_7_%1.jpg").arg(417 + attempt); };
        const auto insertRow = [](QSqlDatabase& db, const QStringList& names) {
            SqlQuery(db).add("INSERT INTO t_file (fpath, fname) VALUES (:aa, :bb)").bind("aa", "2024\\").bind("bb", names[0]).exec();
        };
        FaultyFileOps ops1, ops2;
        ops1.setLinksUnsupported(!links);
        ops2.setLinksUnsupported(!links);
        StoreTxn::Result r2;
        {
            StoreTxn first(ops1);
            first.addMove(sources[0], DocumentStore(storeDir), "2024\\", same);
            // The second station runs its whole command while the first holds its name but has
            // not written its rows yet (the first step after the name is taken).
            bool otherRan = false;
            // The hook fires on the first station's first Copy or Link, after its name is already
            // reserved, and runs the whole other command once.
            ops1.setHook([&](FileOps::Op op, const QString&) {
                if (otherRan || (op != FileOps::Op::Copy && op != FileOps::Op::Link)) return;
                otherRan = true;
                StoreTxn other(ops2, second);
                other.addMove(sources[1], DocumentStore(storeDir), "2024\\", same);
                r2 = other.commit(insertRow);
            });
            const StoreTxn::Result r1 = first.commit(insertRow);
            QVERIFY(otherRan);
            // The second station sees the first one's reservation, draws again and lands under a
            // different name.
            QVERIFY(r1.names[0] != r2.names[0]);
            QCOMPARE(readAll(r1.paths[0]), contents[0]);
            QCOMPARE(readAll(r2.paths[0]), contents[1]);
        }
        QCOMPARE(rowCount("t_file"), 2);
        // The handle is closed and released before removeDatabase, because Qt's removeDatabase
        // expects no QSqlDatabase object still to refer to the connection.
        second.close();
        second = QSqlDatabase();
        QSqlDatabase::removeDatabase("second_station");

        // A file that already stands under the drawn name (written by anyone) is not touched.
        writeFile(storeDir + "/2024/120305140709_1_7_419.jpg", "someone else's");
        writeFile(storeDir + "/2024/120305140709_1_7_420.jpg", "and another");
        StoreTxn third;
        // Draws start at 419. Both 419 and 420 are taken, so attempt 2 gives 421, as checked
        // below.
        third.addMove(sources[2], DocumentStore(storeDir), "2024\\", [](int a) { return QStringLiteral("120305140709_1_7_%1.jpg").arg(419 + a); });
        const StoreTxn::Result r3 = third.commit(insertRow);
        QCOMPARE(r3.names[0], QString("120305140709_1_7_421.jpg"));
        QCOMPARE(readAll(storeDir + "/2024/120305140709_1_7_419.jpg"), QByteArray("someone else's"));
        QCOMPARE(readAll(storeDir + "/2024/120305140709_1_7_420.jpg"), QByteArray("and another"));
        QCOMPARE(readAll(r3.paths[0]), contents[2]);
    }

    void nameDrawsAreBounded() {
        writeFile(storeDir + "/2024/taken.jpg", "old");
        StoreTxn txn;
        // The generator always returns the same taken name, so every draw clashes until commit
        // gives up after kMaxNameDraws attempts, and the error text contains that limit.
        txn.addMove(sources[0], DocumentStore(storeDir), "2024\\", [](int) { return QString("taken.jpg"); });
        try {
            txn.commit([](QSqlDatabase&, const QStringList&) {});
            QFAIL("no error");
        } catch (const VzError& e) {
            QVERIFY(e.text().contains(QString::number(StoreTxn::kMaxNameDraws)));
        }
        QCOMPARE(readAll(storeDir + "/2024/taken.jpg"), QByteArray("old"));
        // Only the existing folder and file remain: no reserved name is left behind by the failed
        // draws.
        QCOMPARE(entriesBelow(storeDir), QStringList({"2024", "2024/taken.jpg"}));
        checkUntouched("bounded draws");
    }

    // A change of year moves the scan and every attachment to the new year folder in one command.
    void yearChangeMovesAllOrNothing_data() {
        QTest::addColumn<bool>("links");
        QTest::newRow("link") << true;
        QTest::newRow("copy") << false;
    }
    void yearChangeMovesAllOrNothing() {
        QFETCH(bool, links);
        const QStringList oldNames = {"old_scan.jpg", "old_ext1.jpg", "old_ext2.pdf"};
        const auto setup = [&] {
            resetAll();
            seedBundle();
        };
        const auto cmd = [&](FileOps& ops) {
            DocumentStore store(storeDir);
            const Stored s = readBundle();
            StoreTxn txn(ops);
            // The sources are the stored files themselves, read from the current rows.
            // StoredSource marks them as lying in the store, which the inside-the-store check
            // would otherwise refuse.
            txn.addMove(store.filePath(s.fpath, s.names[0]), store, "2024\\", gen("new_scan", "jpg"), StoreTxn::StoredSource);
            // right(3) keeps the old file's three-letter suffix, for example "pdf" from
            // "old_ext2.pdf".
            txn.addMove(store.filePath(s.fpath, s.names[1]), store, "2024\\", gen("new_ext1", s.names[1].right(3)), StoreTxn::StoredSource);
            txn.addMove(store.filePath(s.fpath, s.names[2]), store, "2024\\", gen("new_ext2", s.names[2].right(3)), StoreTxn::StoredSource);
            return txn.commit([&](QSqlDatabase& db, const QStringList& names) {
                SqlQuery(db).add("UPDATE t_file SET fpath = :aa, fname = :bb WHERE xbun = :cc")
                    .bind("aa", "2024\\").bind("bb", names[0]).bind("cc", s.key).exec();
                for (int i = 1; i <= 2; ++i)
                    SqlQuery(db).add("UPDATE t_ext SET fname = :aa WHERE xbun = :bb AND fname = :cc")
                        .bind("aa", names[i]).bind("bb", s.key).bind("cc", s.names[i]).exec();
            });
        };
        const auto done = [&](const QString& what, const StoreTxn::Result& r) {
            const Stored s = readBundle();
            QCOMPARE(s.fpath, QString("2024\\"));
            QCOMPARE(s.names, r.names);
            for (int i = 0; i < 3; ++i) QVERIFY2(readAll(r.paths[i]) == contents[i], qPrintable(what));
            int left = 0;
            for (const QString& n : oldNames) left += QFile::exists(storeDir + "/2023/" + n) ? 1 : 0;
            // Every old file still in 2023 must be one that is reported as a leftover.
            QCOMPARE(left, int(r.leftovers.size()));
        };
        const auto undone = [&](const QString& what) {
            const Stored s = readBundle();
            QVERIFY2(s.fpath == "2023\\" && s.names == oldNames, qPrintable(what + ": rows changed"));
            for (int i = 0; i < 3; ++i)
                QVERIFY2(readAll(storeDir + "/2023/" + oldNames[i]) == contents[i], qPrintable(what + ": old file changed"));
            // The 2024 folder made by the command must be gone again after an undo.
            QVERIFY2(!QFileInfo::exists(storeDir + "/2024"), qPrintable(what + ": new folder left: " + entriesBelow(storeDir).join(", ")));
        };
        sweep(links, setup, cmd, done, undone);

        // The case named by the edit window: the second attachment fails.
        setup();
        FaultyFileOps ops;
        ops.setLinksUnsupported(!links);
        // The third Copy fails, which in add order is the second attachment's copy.
        ops.failOn(FileOps::Op::Copy, 3);
        QVERIFY_THROWS_EXCEPTION(VzError, cmd(ops));
        undone("second attachment");
    }

    // A withdrawal copies 1 + N files to the restore folder, deletes the rows, then removes the
    // stored files; an older "re_" file is never overwritten.
    void withdrawalMovesEveryFileAndKeepsOlderRestores_data() {
        QTest::addColumn<bool>("links");
        QTest::newRow("link") << true;
        QTest::newRow("copy") << false;
    }
    void withdrawalMovesEveryFileAndKeepsOlderRestores() {
        QFETCH(bool, links);
        const QStringList oldNames = {"old_scan.jpg", "old_ext1.jpg", "old_ext2.pdf"};
        const auto setup = [&] {
            resetAll();
            seedBundle();
            // re_old_scan.jpg and re_old_scan_1.jpg are already taken, so the scan's withdrawal
            // draws attempt 2, "re_old_scan_2.jpg". re_old_ext1_1.jpg does not block attempt 0,
            // "re_old_ext1.jpg".
            writeFile(reDir + "/re_old_scan.jpg", "older restore");
            writeFile(reDir + "/re_old_scan_1.jpg", "older restore 1");
            writeFile(reDir + "/re_old_ext1_1.jpg", "unrelated older restore");
        };
        const auto cmd = [&](FileOps& ops) {
            DocumentStore store(storeDir);
            const Stored s = readBundle();
            StoreTxn txn(ops);
            // Each stored file gets its own withdrawal. The restore names are drawn at commit.
            for (const QString& n : s.names) txn.addWithdraw(store.filePath(s.fpath, n), reDir);
            return txn.commit([&](QSqlDatabase& db, const QStringList&) {
                SqlQuery(db).add("DELETE FROM t_ext WHERE xbun = :aa").bind("aa", s.key).exec();
                SqlQuery(db).add("DELETE FROM t_file WHERE xbun = :aa").bind("aa", s.key).exec();
            });
        };
        const auto olderRestoresKept = [&](const QString& what) {
            QVERIFY2(readAll(reDir + "/re_old_scan.jpg") == "older restore", qPrintable(what));
            QVERIFY2(readAll(reDir + "/re_old_scan_1.jpg") == "older restore 1", qPrintable(what));
            QVERIFY2(readAll(reDir + "/re_old_ext1_1.jpg") == "unrelated older restore", qPrintable(what));
        };
        const auto done = [&](const QString& what, const StoreTxn::Result& r) {
            QCOMPARE(r.names, QStringList({"re_old_scan_2.jpg", "re_old_ext1.jpg", "re_old_ext2.pdf"}));
            QVERIFY2(rowCount("t_file") == 0 && rowCount("t_ext") == 0, qPrintable(what + ": rows left"));
            for (int i = 0; i < 3; ++i) QVERIFY2(readAll(reDir + '/' + r.names[i]) == contents[i], qPrintable(what));
            olderRestoresKept(what);
            // Six entries: the three older restores and the three new ones.
            QCOMPARE(entriesBelow(reDir).size(), 6);
            int left = 0;
            for (const QString& n : oldNames) left += QFile::exists(storeDir + "/2023/" + n) ? 1 : 0;
            QCOMPARE(left, int(r.leftovers.size()));
        };
        const auto undone = [&](const QString& what) {
            const Stored s = readBundle();
            QVERIFY2(s.names == oldNames, qPrintable(what + ": rows changed"));
            for (int i = 0; i < 3; ++i)
                QVERIFY2(readAll(storeDir + "/2023/" + oldNames[i]) == contents[i], qPrintable(what + ": stored file changed"));
            olderRestoresKept(what);
            // Only the three older restores may remain after an undo.
            QVERIFY2(entriesBelow(reDir).size() == 3, qPrintable(what + ": restore folder holds " + entriesBelow(reDir).join(", ")));
        };
        sweep(links, setup, cmd, done, undone);
    }

    // Files are copied before the lock, so the stored file a change or withdrawal is about to
    // copy may have been taken away since step 1 by another workstation's command. The command
    // then reaches its preparation, which finds the row changed and refuses with the kind's
    // message (never a file error), giving back every name it reserved. When the row still stands
    // as shown (the file went by other hands), it goes on without the file and lists it, as for a
    // file missing from the start.
    void storedFileTakenAwayWhileCopying_data() {
        QTest::addColumn<bool>("withdrawal");
        QTest::addColumn<int>("copy");   // the copy before which the file goes (1: the scan)
        QTest::addColumn<bool>("rowChanged");
        QTest::newRow("year change, scan moved elsewhere") << false << 1 << true;
        QTest::newRow("year change, second attachment moved elsewhere") << false << 3 << true;
        QTest::newRow("withdrawal, scan moved elsewhere") << true << 1 << true;
        QTest::newRow("withdrawal, first attachment moved elsewhere") << true << 2 << true;
        QTest::newRow("year change, attachment gone, row as shown") << false << 2 << false;
        QTest::newRow("withdrawal, attachment gone, row as shown") << true << 3 << false;
    }
    void storedFileTakenAwayWhileCopying() {
        QFETCH(bool, withdrawal);
        QFETCH(int, copy);
        QFETCH(bool, rowChanged);
        const QStringList oldNames = {"old_scan.jpg", "old_ext1.jpg", "old_ext2.pdf"};
        seedBundle();
        const Stored s = readBundle();
        const DocumentStore store(storeDir);
        // copy is 1-based, so copy 1 takes the scan, old_scan.jpg.
        const QString taken = storeDir + "/2023/" + oldNames[copy - 1];
        FaultyFileOps ops;
        int copies = 0;
        bool tookIt = false;
        // The hook counts Copy operations and acts only on the chosen one, playing the other
        // workstation's command at that moment.
        ops.setHook([&](FileOps::Op op, const QString&) {
            if (op != FileOps::Op::Copy || ++copies != copy) return;
            if (rowChanged) {
                // The other workstation moved the bundle to 2025 and committed.
                QDir().mkpath(storeDir + "/2025");
                // The other command moves every file of the bundle and commits its row, so the row
                // no longer matches what this command saw.
                for (const QString& n : oldNames) QFile::rename(storeDir + "/2023/" + n, storeDir + "/2025/" + n);
                vztest::execSql("UPDATE t_file SET fpath = '2025\\'");
            } else {
                QFile::remove(taken);
            }
            // Confirms that the hook ran and that the file really is gone before the copy.
            tookIt = !QFile::exists(taken);
        });
        // The message given here is the one the test expects as the command's error when the row
        // is found changed.
        StoreTxn txn(ops, Db::database(), "changed elsewhere");
        for (int i = 0; i < 3; ++i) {
            const QString from = store.filePath(s.fpath, s.names[i]);
            if (withdrawal) txn.addWithdraw(from, reDir);
            else txn.addMove(from, store, "2024\\", gen(QStringLiteral("new%1").arg(i), "jpg"), StoreTxn::StoredSource);
        }
        // The key, folder and scan name as this command read them. lockShownRow compares the
        // locked row with them and throws the given message if they differ.
        const ShownRow shown{s.key, s.fpath, s.names[0]};
        StoreTxn::Result r;
        const QString error = vztest::expectError([&] {
            // The first callback runs before the row writes and can refuse the command; the second
            // writes the rows with the drawn names.
            r = txn.commit([&](QSqlDatabase& db, StoreTxn&) { lockShownRow(db, "t_file", shown, "changed elsewhere"); },
                           [&](QSqlDatabase& db, const QStringList& names) {
                if (withdrawal) {
                    SqlQuery(db).add("DELETE FROM t_ext WHERE xbun = :aa").bind("aa", s.key).exec();
                    SqlQuery(db).add("DELETE FROM t_file WHERE xbun = :aa").bind("aa", s.key).exec();
                    return;
                }
                SqlQuery(db).add("UPDATE t_file SET fpath = :aa, fname = :bb WHERE xbun = :cc")
                    .bind("aa", "2024\\").bind("bb", names[0]).bind("cc", s.key).exec();
                for (int i = 1; i <= 2; ++i)
                    SqlQuery(db).add("UPDATE t_ext SET fname = :aa WHERE xbun = :bb AND fname = :cc")
                        .bind("aa", names[i]).bind("bb", s.key).bind("cc", s.names[i]).exec();
            });
        });
        QVERIFY2(tookIt, "the file was not taken away during the copies");
        if (rowChanged) {
            // The error is the kind's message alone, never a file error, even though a copy found
            // its source gone.
            QCOMPARE(error, QString("changed elsewhere"));
            // Nothing of this command is left; the other command's files stand where it put them.
            QVERIFY2(!QFileInfo::exists(storeDir + "/2024"), qPrintable(entriesBelow(storeDir).join(", ")));
            QVERIFY2(entriesBelow(reDir).isEmpty(), qPrintable(entriesBelow(reDir).join(", ")));
            QCOMPARE(readBundle().fpath, QString("2025\\"));
            for (int i = 0; i < 3; ++i) QCOMPARE(readAll(storeDir + "/2025/" + oldNames[i]), contents[i]);
            return;
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The vanished file is listed in native separators as missing and is not counted as moved.
        QCOMPARE(r.missing, QStringList{QDir::toNativeSeparators(taken)});
        QVERIFY(!r.moved(copy - 1));
        // The other two files moved, and nothing stands under the name given up.
        const QString target = withdrawal ? reDir : storeDir + "/2024";
        // Only the two copied files stand in the target. The name drawn for the missing one was
        // given back.
        QCOMPARE(entriesBelow(target).size(), 2);
        for (int i = 0; i < 3; ++i)
            if (i != copy - 1) QCOMPARE(readAll(r.paths[i]), contents[i]);
        if (withdrawal) QCOMPARE(rowCount("t_file") + rowCount("t_ext"), 0);
        else QCOMPARE(readBundle().fpath, QString("2024\\"));
    }

    void withdrawalWithoutRestoreFolderIsRefused() {
        seedBundle();
        const Stored s = readBundle();
        const QString missing = tmp->filePath("no_such_restore");
        StoreTxn txn;
        txn.addWithdraw(DocumentStore(storeDir).filePath(s.fpath, s.names[0]), missing);
        try {
            txn.commit([](QSqlDatabase& db, const QStringList&) { SqlQuery(db).add("DELETE FROM t_ext").exec(); });
            QFAIL("no error");
        } catch (const VzError& e) {
            QCOMPARE(e.text(), QStringLiteral("복구할 디렉토리가 존재하지 않습니다! 환경설정을 확인하십시오."));
        }
        // The restore folder is not created on demand.
        QVERIFY(!QFileInfo::exists(missing));
        // Both t_ext rows remain, so the row callback's delete was rolled back or never ran.
        QCOMPARE(rowCount("t_ext"), 2);
        QVERIFY(QFile::exists(storeDir + "/2023/old_scan.jpg"));
        // An empty restore folder is refused as soon as the withdrawal is added.
        QVERIFY_THROWS_EXCEPTION(VzError, StoreTxn().addWithdraw(storeDir + "/2023/old_scan.jpg", QString()));
    }
};

QTEST_MAIN(TestStoreTxn)
#include "tst_store_txn.moc"
