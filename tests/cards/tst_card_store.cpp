// Land register cards without a window: store names and folders, registration, change and
// withdrawal of colour pages through the store transaction, and the parcel searches of both
// collections with the forest filter and the building-name prefix.
#include "cards/card_store.h"
#include "platform/db.h"
#include "platform/file_ops.h"
#include "platform/vz_error.h"
#include "shell/c8_lib.h"
#include "shell/login_state.h"
#include "store_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

using vztest::readAll;
using vztest::writeFile;
using vztest::entriesBelow;

// Pinned instant that colour() hands to every store as its clock, so the row stamps and recovery
// file names checked below come out the same on every run; its seconds appear in recovery names
// but not in the stored row time.
const QDateTime kNow(QDate(2024, 12, 6), QTime(15, 30, 7));

// Counts the rows of the named table in the open backend; used to prove that a refused or failed
// command wrote no row.
const auto rows = vztest::rowCount;

// Builds one page for registerPages or changePage, always in village "25021": gubun picks the
// category folder, juso1 and juso2 enter the store name as four digits each, frck is the side (0
// ends the name in 01, 1 in 02), juso3 is the building and source the scan to move in; changes
// pass an empty source.
CardPage page(const QString& source, int gubun, int juso1, int juso2, int frck, const QString& building = {}) {
    CardPage p;
    p.xcode = "25021";
    p.gubun = gubun;
    p.juso1 = juso1;
    p.juso2 = juso2;
    p.frck = frck;
    p.juso3 = building;
    p.source = source;
    return p;
}

} // namespace

// Drives CardStore directly against a temporary folder tree and the backend opened in init();
// every test starts from three fresh scan files and an empty store and restore folder.
class TestCardStore : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> tmp;
    // srcDir holds the scans to register, storeDir is the store root that rows point into, and
    // redir receives files set aside by withdrawal; all three sit inside tmp and are rebuilt by
    // resetFiles().
    QString srcDir, storeDir, redir;
    // Parallel lists: sources[i] is a scan's path and contents[i] its bytes, so a moved file can
    // be compared byte for byte with what was written.
    QStringList sources;
    QList<QByteArray> contents;

    // Empties and recreates the three folders, then writes a.jpg, b.jpg and c.tif with different
    // lengths and fill bytes ("scan a.jpg" plus 500 'a', then 1000 'b', then 1500 'c'), so a file
    // moved under the wrong name fails the content checks.
    void resetFiles() {
        for (const QString& d : {storeDir, srcDir, redir}) {
            QDir(d).removeRecursively();
            QDir().mkpath(d);
        }
        sources.clear();
        contents.clear();
        const QStringList names = {"a.jpg", "b.jpg", "c.tif"};
        for (int i = 0; i < names.size(); ++i) {
            const QString p = srcDir + '/' + names[i];
            const QByteArray data = QByteArray("scan ") + names[i].toUtf8() + QByteArray(500 * (i + 1), char('a' + i));
            writeFile(p, data);
            sources << p;
            contents << data;
        }
    }

    // Makes a colour-collection store on the test folders; ops defaults to the real file
    // operations and is replaced by FaultyFileOps where a file step must fail. The pinned clock
    // keeps names and stamps independent of when the test runs.
    std::unique_ptr<CardStore> colour(FileOps& ops = FileOps::real()) {
        auto s = std::make_unique<CardStore>(CardCollection::Color, storeDir, redir, ops);
        s->setClock([] { return kNow; });
        return s;
    }

    // Front and back of number 123 in category 3 with a building name, plus a category 6 page at
    // 7-2; the first two share a folder and differ only in side.
    QList<CardPage> threePages() const {
        return {page(sources[0], 3, 123, 0, 0, "가나빌딩"), page(sources[1], 3, 123, 0, 1, "가나빌딩"),
                page(sources[2], 6, 7, 2, 0)};
    }

    // Two pages in different category folders (03 and 06), so a half-done registration could leave
    // a file in either folder.
    QList<CardPage> twoPages() const { return {page(sources[0], 3, 123, 0, 0), page(sources[2], 6, 7, 2, 0)}; }

    // Asserts that a refused or failed command left no trace: the row count, the exact listing
    // below the store, an empty restore folder and every source file with its original bytes.
    void checkUntouched(const QString& what, int expectedRows, const QStringList& storeEntries) {
        QVERIFY2(rows("c_cardfile2") == expectedRows, qPrintable(what + ": rows changed"));
        QVERIFY2(entriesBelow(storeDir) == storeEntries,
                 qPrintable(what + ": store holds " + entriesBelow(storeDir).join(", ")));
        QVERIFY2(entriesBelow(redir).isEmpty(), qPrintable(what + ": restore folder holds files"));
        for (int i = 0; i < sources.size(); ++i)
            QVERIFY2(readAll(sources[i]) == contents[i], qPrintable(what + ": source changed"));
    }

private Q_SLOTS:
    // Every test below runs once for each backend listed by VZ_BACKENDS.
    void initTestCase_data() { VZ_BACKENDS(); }
    // Each test gets a fresh backend, seeded categories and user 1 with id 7, which is the iuser
    // checked after registration. Local code "99930" leads every store name. The random source
    // answers 47 to a draw whose lowest value is 10, the clash suffix the name tests expect. It
    // answers 17 to any other draw, which shows up twice in the recovery name.
    void init() {
        VZ_OPEN_BACKEND();
        vztest::seedCategories();
        vztest::setUser(1, 7);
        Login().localcode = "99930";
        tmp = std::make_unique<QTemporaryDir>();
        srcDir = tmp->filePath("scans");
        storeDir = tmp->filePath("store");
        redir = tmp->filePath("restore");
        resetFiles();
        C8_Lib::setRandomSource([](int lowest, int) { return lowest == 10 ? 47 : 17; });
    }
    void cleanup() {
        // Restores the normal random source so a pinned answer never carries into the next test.
        C8_Lib::setRandomSource({});
        vztest::closeBackend();
    }

    // Checks the name rule part by part: local code padded with zeros to five digits but never
    // cut, village code, a fixed "01", two-digit category, four-digit juso1, four-digit juso2 (0
    // here) and side 01 or 02. For "930", category 12, juso1 5, front:
    // "00930"+"25021"+"01"+"12"+"0005"+"0000"+"01".
    void storeNameAndFolderFollowTheRule() {
        struct Case { const char* what; const char* local; int gubun, juso1, frck; const char* source, *folder, *name; };
        const Case cases[] = {
            {"front page", "99930", 3, 123, 0, "/s/x.jpg", "25021\\03\\", "999302502101030123000001.jpg"},
            {"back page", "99930", 3, 123, 1, "/s/x.jpg", "25021\\03\\", "999302502101030123000002.jpg"},
            {"short local code padded", "930", 12, 5, 0, "/s/x.tif", "25021\\12\\", "009302502101120005000001.tif"},
            {"long local code lengthens", "1234567", 3, 1, 0, "/s/x.jpg", "25021\\03\\", "12345672502101030001000001.jpg"},
            {"extension cut by position", "99930", 3, 1, 0, "/s/x.jpeg", "25021\\03\\", "999302502101030001000001jpeg"},
        };
        for (const Case& c : cases) {
            QCOMPARE(CardStore::folderOf("25021", c.gubun), QString(c.folder));
            const QString base = CardStore::storeBase(c.local, "25021", c.gubun, c.juso1, 0, c.frck);
            // The expected names fit the extension being the source's last four characters: ".jpg"
            // and ".tif" keep their dot, ".jpeg" gives "jpeg" without one.
            const QString ext = CardStore::extensionOf(c.source);
            // Attempt 0 is the plain name; later attempts add a drawn suffix.
            QVERIFY2(CardStore::CardStoreName(base, ext, 0) == c.name, c.what);
            // A clash draws two digits before the extension, never more.
            QCOMPARE(CardStore::CardStoreName(base, ext, 3), base + "47" + ext);
        }
    }

    void oneSideRegisteredManyTimesNeverRunsOutOfNames() {
        // Ninety two-digit suffixes exist; a page side registered well beyond that still gets a
        // name of its own, the first one plain and the early ones with two digits.
        C8_Lib::setRandomSource({});
        const int times = 150;
        auto s = colour();
        const QString base = CardStore::storeBase("99930", "25021", 3, 123, 0, 0);
        QStringList names;
        for (int i = 0; i < times; ++i) {
            const QString src = srcDir + QStringLiteral("/many%1.jpg").arg(i);
            writeFile(src, QByteArray("scan ") + QByteArray::number(i));
            // Each round moves a new small scan into the same side of the same parcel, so every
            // name after the first clashes with the ones before it.
            const qint64 key = s->registerPages({page(src, 3, 123, 0, 0)}).first();
            names << s->page(key)->fname;
        }
        QCOMPARE(rows("c_cardfile2"), times);
        QCOMPARE(names.first(), base + ".jpg");
        // A set of the 150 names has 150 members only if no two registrations share a stored file.
        QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), times);
        // Captures whatever stands between the base and ".jpg"; empty only for the plain first
        // name.
        const QRegularExpression form("^" + base + "(\\d*)\\.jpg$");
        int twoDigit = 0, wider = 0;
        for (int i = 0; i < times; ++i) {
            const QRegularExpressionMatch m = form.match(names[i]);
            QVERIFY2(m.hasMatch(), qPrintable(names[i]));
            const QString suffix = m.captured(1);
            if (suffix.size() == 2) ++twoDigit;
            if (suffix.size() > 2) ++wider;
            QVERIFY2(i == 0 || !suffix.isEmpty(), qPrintable(names[i]));
            // On disk the folders use '/', while the row's fpath keeps backslashes; each name
            // still holds exactly the scan registered under it.
            QCOMPARE(readAll(storeDir + "/25021/03/" + names[i]), QByteArray("scan ") + QByteArray::number(i));
        }
        // With real draws at least 40 of the 149 suffixed names kept two digits, and no more can
        // than the 90 two-digit values (10 to 99).
        QVERIFY2(twoDigit >= 40, qPrintable(QString::number(twoDigit)));
        QVERIFY(twoDigit <= 90);
        // Every suffix but the first has two digits or more; a one-digit suffix would leave this
        // count short.
        QCOMPARE(wider, times - 1 - twoDigit);
    }

    // A file that no row points to already holds the front page's plain name; registration must go
    // round it, not overwrite it.
    void registrationStoresEveryPageWithItsRow() {
        // The first page's plain name is taken already: it gets the two-digit suffix.
        writeFile(storeDir + "/25021/03/999302502101030123000001.jpg", "someone else's");
        auto s = colour();
        // Keys come back in the order of the pages given.
        const QList<qint64> keys = s->registerPages(threePages());
        QCOMPARE(keys.size(), 3);
        QCOMPARE(rows("c_cardfile2"), 3);
        const auto first = s->page(keys[0]);
        QVERIFY(first);
        // fpath is stored with backslashes and a trailing one; filePath() of relativePath()
        // resolves it below storeDir.
        QCOMPARE(first->fpath, QString("25021\\03\\"));
        QCOMPARE(first->fname, QString("99930250210103012300000147.jpg"));
        QCOMPARE(first->juso3, QString("가나빌딩"));
        QCOMPARE(readAll(s->filePath(first->relativePath())), contents[0]);
        const auto back = s->page(keys[1]);
        // The back page's plain name ending in 02 is free, so it takes no suffix.
        QCOMPARE(back->fname, QString("999302502101030123000002.jpg"));
        QCOMPARE(back->frck, 1);
        const auto forest = s->page(keys[2]);
        QCOMPARE(forest->fpath, QString("25021\\06\\"));
        // page() never sets name3; the store fills it in from category 6.
        QCOMPARE(forest->name3, QString("임야대장"));
        QCOMPARE(vztest::scalar("SELECT iuser FROM c_cardfile2 WHERE xbun = " + QString::number(keys[2])).toInt(), 7);
        // The SQL joins date and time; the pinned clock's seconds are not part of the stored time.
        QCOMPARE(vztest::scalar("SELECT idate || itime FROM c_cardfile2 WHERE xbun = " + QString::number(keys[2])).toString(),
                 QString("202412061530"));
        // Registration moves the scans, so no source file is left after the commit.
        for (const QString& src : sources) QVERIFY(!QFile::exists(src));
        QCOMPARE(readAll(storeDir + "/25021/03/999302502101030123000001.jpg"), QByteArray("someone else's"));
    }

    // A failure at any file step before the commit must leave no row, no stored file and every
    // source intact; only a failure while removing sources after the commit may leave both pages
    // registered.
    void registrationFailingAtAnyStepLeavesNothing() {
        // Count the steps of a clean run, then fail each one in turn.
        int steps = 0;
        {
            FaultyFileOps ops;
            colour(ops)->registerPages(twoPages());
            steps = ops.steps();
            // With two pages a clean run takes more than four file steps, so the loop below covers
            // copies, moves and removals alike.
            QVERIFY(steps > 4);
        }
        for (int k = 1; k <= steps; ++k) {
            // Each round starts from an empty table and fresh sources and folders.
            vztest::execSql("DELETE FROM c_cardfile2");
            resetFiles();
            FaultyFileOps ops;
            ops.failAtStep(k);
            auto s = colour(ops);
            try {
                s->registerPages(twoPages());
            } catch (const VzError&) {
            }
            // A step number past the end of this run never fires; such a round proves nothing and
            // is skipped.
            if (!ops.failed()) continue;
            // ops.log() lists the file operations in order, so entry k-1 names the one that
            // failed.
            const QString what = QString("file step %1 (%2)").arg(k).arg(ops.log().value(k - 1));
            if (rows("c_cardfile2") == 2) {
                // A failure while removing the sources after the commit: everything stands.
                QCOMPARE(entriesBelow(storeDir).filter(QRegularExpression("\\.(jpg|tif)$")).size(), 2);
                continue;
            }
            checkUntouched(what, 0, {});
        }
        // The write probe is called at named points of the transaction: writing the first row, the
        // second row and the commit. A throw at any of them must also undo the files already moved
        // into the store.
        for (const QString step : {"c_cardfile2 1", "c_cardfile2 2", "commit"}) {
            vztest::execSql("DELETE FROM c_cardfile2");
            resetFiles();
            auto s = colour();
            s->setWriteProbe([step](const QString& at) { if (at == step) throw VzError("injected"); });
            QVERIFY_THROWS_EXCEPTION(VzError, s->registerPages(twoPages()));
            checkUntouched(QString("row write ") + step, 0, {});
        }
    }

    // One file listed twice (the automatic back page of a front page added by hand as well) is
    // refused with the two rows named; nothing is moved or written.
    void sameFileListedTwiceNamesTheRows() {
        auto s = colour();
        QString message;
        try {
            // Rows 1 and 3 share sources[0] though they differ in number and side; the message
            // counts rows from 1.
            s->registerPages({page(sources[0], 3, 1, 0, 0), page(sources[1], 3, 1, 0, 1), page(sources[0], 3, 2, 0, 1)});
        } catch (const VzError& e) {
            message = e.text();
        }
        QCOMPARE(message, QString("추가된 서류 1번째 줄과 3번째 줄은 같은 파일입니다! 한 줄을 취소한 후 등록하십시오."));
        checkUntouched("same file twice", 0, {});
    }

    void changeMovesFileAndRowTogether() {
        auto s = colour();
        const qint64 key = s->registerPages({page(sources[0], 3, 123, 0, 0, "가나빌딩")}).first();
        // Only the side changes: same folder, side "02".
        CardPage v = page(QString(), 3, 123, 0, 1, "가나빌딩");
        // changePage returns the row as stored after the change, with its new fpath and fname.
        CardRow r = s->changePage(key, v);
        QCOMPARE(r.fname, QString("999302502101030123000002.jpg"));
        QCOMPARE(readAll(s->filePath(r.relativePath())), contents[0]);
        // The old name is gone and only the new file stands in the folder that already existed.
        QCOMPARE(entriesBelow(storeDir), QStringList({"25021", "25021/03", "25021/03/999302502101030123000002.jpg"}));
        // Nothing changes: the page's own file holds the name, so it moves to a suffixed one.
        r = s->changePage(key, v);
        // The clash draws 47, so the new name is the side 02 base plus "47".
        QCOMPARE(r.fname, QString("99930250210103012300000247.jpg"));
        // A new village and category: new folders.
        v.xcode = "25022";
        v.gubun = 12;
        r = s->changePage(key, v);
        QCOMPARE(r.fpath, QString("25022\\12\\"));
        QCOMPARE(s->page(key)->fname, r.fname);
        QCOMPARE(readAll(s->filePath(r.relativePath())), contents[0]);
        // Exactly one scan remains anywhere in the store after three moves.
        QCOMPARE(entriesBelow(storeDir).filter(".jpg").size(), 1);
    }

    // For change (mode 0) and withdrawal (mode 1), fail file step k for k = 1, 2, ... until a run
    // ends without reaching step k; a failure before the commit must leave row, file, folders and
    // restore folder as they were.
    void changeOrWithdrawalFailingLeavesPageAsItWas() {
        for (int mode = 0; mode < 2; ++mode) {
            for (int k = 1; k < 60; ++k) {
                vztest::execSql("DELETE FROM c_cardfile2");
                resetFiles();
                // The page is registered with the real file operations through a separate store,
                // so only the command under test meets the failing step.
                const qint64 key = colour()->registerPages({page(sources[0], 3, 123, 0, 0)}).first();
                const QStringList before = entriesBelow(storeDir);
                const QString stored = colour()->filePath(colour()->page(key)->relativePath());
                FaultyFileOps ops;
                ops.failAtStep(k);
                auto f = colour(ops);
                try {
                    if (mode == 0) f->changePage(key, page(QString(), 12, 9, 9, 1));
                    else f->withdrawPage(key);
                } catch (const VzError&) {
                }
                if (!ops.failed()) break;   // every step has failed once
                const QString what = QString("mode %1 step %2 (%3)").arg(mode).arg(k).arg(ops.log().value(k - 1));
                const auto now = colour()->page(key);
                // A failed Remove when the row already shows the command is the cleanup of the old
                // file after the commit. For withdrawal that means the row is gone, and for change
                // a different name. The command stands, so the round is skipped.
                if (ops.ops().value(k - 1) == FileOps::Op::Remove && (mode == 1 ? !now : now->fname != QFileInfo(stored).fileName()))
                    continue;   // removing the old file after the commit failed: the command stands
                QVERIFY2(now && now->fname == QFileInfo(stored).fileName(), qPrintable(what + ": row changed"));
                QVERIFY2(entriesBelow(storeDir) == before, qPrintable(what + ": store " + entriesBelow(storeDir).join(", ")));
                QCOMPARE(readAll(stored), contents[0]);
                QVERIFY2(entriesBelow(redir).isEmpty(), qPrintable(what + ": restore folder"));
            }
        }
        vztest::execSql("DELETE FROM c_cardfile2");
        resetFiles();
        auto s = colour();
        const qint64 key = s->registerPages({page(sources[0], 3, 123, 0, 0)}).first();
        const QStringList before = entriesBelow(storeDir);
        // Then the row writes. Change is tried at "update" and "commit", withdrawal at "delete"
        // and "commit", each only at the steps it reaches. The probe stays set on s for both calls
        // of a round.
        for (const QString step : {"update", "delete", "commit"}) {
            s->setWriteProbe([step](const QString& at) { if (at == step) throw VzError("injected"); });
            if (QString(step) != "delete")
                QVERIFY_THROWS_EXCEPTION(VzError, s->changePage(key, page(QString(), 12, 9, 9, 1)));
            if (QString(step) != "update") QVERIFY_THROWS_EXCEPTION(VzError, s->withdrawPage(key));
            // The refused commands leave the one row, the store listing and an empty restore
            // folder.
            QCOMPARE(rows("c_cardfile2"), 1);
            QCOMPARE(entriesBelow(storeDir), before);
            QVERIFY(entriesBelow(redir).isEmpty());
        }
    }

    void withdrawalSetsFileAsideUnderRecoveryName() {
        auto s = colour();
        const QList<qint64> keys = s->registerPages({page(sources[0], 3, 1, 0, 0), page(sources[1], 3, 2, 0, 0)});
        // withdrawPage returns the path of the file set aside in the restore folder.
        const QString first = s->withdrawPage(keys[0]);
        // The name is "re_", the pinned clock to the second, two draws of 17 and the original
        // extension.
        QCOMPARE(QFileInfo(first).fileName(), QString("re_2412061530071717.jpg"));
        QCOMPARE(readAll(first), contents[0]);
        // Same second, same numbers: the name is drawn again until it is free.
        int call = 0;
        // The first two draws give 17 again, so the name would equal the first set-aside file's;
        // the store draws twice more (42 and 42) and takes the free name.
        C8_Lib::setRandomSource([&call](int, int) { return ++call <= 2 ? 17 : 42; });
        const QString second = s->withdrawPage(keys[1]);
        QCOMPARE(QFileInfo(second).fileName(), QString("re_2412061530074242.jpg"));
        // The earlier set-aside file keeps its bytes; the second withdrawal did not overwrite it.
        QCOMPARE(readAll(first), contents[0]);
        QCOMPARE(rows("c_cardfile2"), 0);
        QCOMPARE(entriesBelow(storeDir).filter(".jpg").size(), 0);
    }

    void commandsRefusedWithoutRightsOrRestoreFolder() {
        auto s = colour();
        const qint64 key = s->registerPages({page(sources[0], 3, 1, 0, 0)}).first();
        const QStringList before = entriesBelow(storeDir);
        QDir(redir).removeRecursively();
        // redirExists() reports the missing restore folder, and withdrawal is refused while it is
        // missing.
        QVERIFY(!s->redirExists());
        QVERIFY_THROWS_EXCEPTION(VzError, s->withdrawPage(key));
        QDir().mkpath(redir);
        // User 2 with id 9 is refused registration, change and withdrawal alike.
        vztest::setUser(2, 9);
        QVERIFY_THROWS_EXCEPTION(VzError, s->registerPages({page(sources[1], 3, 1, 0, 0)}));
        QVERIFY_THROWS_EXCEPTION(VzError, s->changePage(key, page(QString(), 3, 2, 0, 0)));
        QVERIFY_THROWS_EXCEPTION(VzError, s->withdrawPage(key));
        vztest::setUser(1, 7);
        // A black-and-white store on the real file operations refuses withdrawal of the same key
        // under user 1 as well.
        CardStore bw(CardCollection::Bw, storeDir, redir);
        QVERIFY_THROWS_EXCEPTION(VzError, bw.withdrawPage(key));
        // None of the refused commands touched the row or the store.
        QCOMPARE(rows("c_cardfile2"), 1);
        QCOMPARE(entriesBelow(storeDir), before);
        // A page withdrawn elsewhere meanwhile: refused, nothing moves.
        vztest::execSql("DELETE FROM c_cardfile2");
        QVERIFY_THROWS_EXCEPTION(VzError, s->changePage(key, page(QString(), 3, 2, 0, 0)));
        QCOMPARE(entriesBelow(storeDir), before);
    }

    void searchesFilterForestAndBuildingPrefix() {
        struct R { const char* table; int gubun; const char* juso3; int frck; int juso1; };
        // Rows go straight in by SQL, all in parcel 5-0 except one in 6-0 that no case may return.
        // The names "AxB" and "A_B" show whether '_' and '%' in the building prefix are taken
        // literally. Two rows go to the black-and-white table.
        const R seed[] = {
            {"c_cardfile2", 6, "", 1, 5},  {"c_cardfile2", 3, "AxB", 1, 5}, {"c_cardfile2", 1, "", 0, 5},
            {"c_cardfile2", 6, "", 0, 5},  {"c_cardfile2", 3, "A_B", 0, 5}, {"c_cardfile2", 1, "", 0, 6},
            {"c_cardfile", 2, "", 1, 5},   {"c_cardfile", 2, "", 0, 5},
        };
        // n gives every seeded row a distinct fname.
        int n = 0;
        for (const R& r : seed) {
            SqlQuery(Db::database())
                .add(QString("insert into %1(xcode, gubun, juso1, juso2, juso3, frck, fpath, fname) ").arg(r.table))
                .add(" values (:aa, :bb, :cc, :dd, :ee, :ff, :gg, :hh)")
                .bind("aa", "25021").bind("bb", r.gubun).bind("cc", r.juso1).bind("dd", 0)
                .bind("ee", QString::fromLatin1(r.juso3)).bind("ff", r.frck)
                .bind("gg", "25021\\01\\").bind("hh", QString("f%1.jpg").arg(++n))
                .exec();
        }
        // The orders are kept as ints so they fit the plain Case table.
        const int gbs = int(CardSearch::Order::GubunBuildingSide), bog = int(CardSearch::Order::BuildingOrGubun);
        struct Case { const char* what; int collection; const char* building; int forest; int order; const char* expected; };
        // expected lists rows as gubun/building/side in result order. Forest 0 keeps all but
        // category 6, forest 1 only category 6, and -1 leaves the filter unset. The building is a
        // prefix with case ignored: "a" finds both A rows, "aX" only AxB.
        const Case cases[] = {
            {"colour view order", 0, "", -1, gbs, "1//0 3/A_B/0 3/AxB/1 6//0 6//1"},
            {"edit land cards", 0, "", 0, bog, "1//0 3/A_B/0 3/AxB/1"},
            {"edit forest cards", 0, "", 1, bog, "6//0 6//1"},
            {"underscore is literal", 0, "A_", -1, bog, "3/A_B/0"},
            {"building order", 0, "A", -1, bog, "3/A_B/0 3/AxB/1"},
            {"percent is literal", 0, "%", -1, bog, ""},
            {"letter case ignored", 0, "a", -1, bog, "3/A_B/0 3/AxB/1"},
            {"letter case ignored inside", 0, "aX", -1, bog, "3/AxB/1"},
            {"black-and-white", 1, "", -1, bog, "2//0 2//1"},
        };
        for (const Case& c : cases) {
            // A search needs only the collection and the store root.
            CardStore s(c.collection == 0 ? CardCollection::Color : CardCollection::Bw, storeDir);
            CardSearch q;
            q.xcode = "25021";
            q.juso1 = 5;
            q.juso2 = 0;
            q.building = QString::fromUtf8(c.building);
            if (c.forest >= 0) q.forest = c.forest == 1;
            q.order = CardSearch::Order(c.order);
            QStringList got;
            for (const CardRow& r : s.search(q)) got << QString("%1/%2/%3").arg(r.gubun).arg(r.juso3).arg(r.frck);
            QVERIFY2(got.join(' ') == QString(c.expected), qPrintable(QString(c.what) + ": " + got.join(' ')));
        }
    }
};

QTEST_MAIN(TestCardStore)
#include "tst_card_store.moc"
