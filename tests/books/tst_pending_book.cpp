// Control-point and clan books without a window: store names, registration of a pending book
// through the store transaction (all or nothing), pending codes by user, the view searches, the
// page classification and the withdrawal into the restore folder.
#include "books/pending_book.h"
#include "platform/db.h"
#include "platform/file_ops.h"
#include "platform/vz_error.h"
#include "shell/c8_lib.h"
#include "store_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

using vztest::readAll;
using vztest::writeFile;
using vztest::entriesBelow;

// Row count of a table, shortened for the many checks below.
const auto count = vztest::rowCount;

} // namespace

// init opens fresh rows for every test, and resetFiles rebuilds the scans, store and restore
// folders under one temporary directory that is kept for the whole run.
class TestPendingBook : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> tmp;
    QString srcDir, storeDir, reDir;
    // Three pages numbered 1 to 3, pointing at the scans that resetFiles writes.
    QList<BookPageSource> sources;

    // Source files a.jpg, b.TIF and c.bmp hold "page1" to "page3". checkNothingChanged and the
    // registration test read these contents back.
    void resetFiles() {
        for (const QString& d : {srcDir, storeDir, reDir}) {
            QDir(d).removeRecursively();
            QDir().mkpath(d);
        }
        sources.clear();
        const QStringList names = {"a.jpg", "b.TIF", "c.bmp"};
        for (int i = 0; i < names.size(); ++i) {
            writeFile(srcDir + "/" + names[i], QByteArray("page") + QByteArray::number(i + 1));
            sources << BookPageSource{i + 1, srcDir + "/" + names[i]};
        }
    }
    // Uses real file operations by default. The fault tests pass a FaultyFileOps to record or fail
    // each step.
    std::unique_ptr<PendingBookStore> store(BookKind kind, FileOps& ops = FileOps::real()) {
        return std::make_unique<PendingBookStore>(kind, storeDir, reDir, ops);
    }
    // A failed registration must leave no kp rows, an empty store folder, and every source file
    // with its original contents.
    void checkNothingChanged(const QString& what) {
        QVERIFY2(count("c_kpbook") == 0 && count("c_kpfile") == 0, qPrintable(what + ": rows left"));
        QVERIFY2(entriesBelow(storeDir).isEmpty(), qPrintable(what + ": store holds " + entriesBelow(storeDir).join(',')));
        for (int i = 0; i < sources.size(); ++i)
            QVERIFY2(readAll(sources[i].path) == QByteArray("page") + QByteArray::number(i + 1),
                     qPrintable(what + ": source changed"));
    }

private slots:
    void initTestCase_data() { VZ_BACKENDS(); }
    // Paths are fixed once here. The folders themselves are recreated before each test by
    // resetFiles.
    void initTestCase() {
        tmp = std::make_unique<QTemporaryDir>();
        srcDir = tmp->path() + "/scans";
        storeDir = tmp->path() + "/store";
        reDir = tmp->path() + "/restore";
    }
    void init() {
        VZ_OPEN_BACKEND();
        // The second value becomes the iuser of books registered afterwards; the registration test
        // checks it as 7.
        vztest::setUser(1, 7);
        resetFiles();
    }

    // A store name is the book code, an underscore, the page padded to three digits and the source
    // suffix as typed. A clash attempt adds random digits.
    void pageStoreNamePadsToThreeDigitsAndRedrawsWithRandoms_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("attempt");
        QTest::addColumn<QString>("expected");
        QTest::newRow("page 7") << 7 << "scan.jpg" << 0 << "418_007.jpg";
        QTest::newRow("four digits kept") << 1234 << "x.tif" << 0 << "418_1234.tif";
        QTest::newRow("suffix as typed") << 3 << "scan.TIF" << 0 << "418_003.TIF";
        // Attempt 1 draws two randoms, 35 and 81, which are appended as "_3581".
        QTest::newRow("clash") << 7 << "scan.jpg" << 1 << "418_007_3581.jpg";
    }
    void pageStoreNamePadsToThreeDigitsAndRedrawsWithRandoms() {
        QFETCH(int, page);
        QFETCH(QString, source);
        QFETCH(int, attempt);
        QFETCH(QString, expected);
        // The draw list is shared with the lambda, so each call takes the next value; once the
        // list is empty, each call yields 10.
        auto draws = std::make_shared<QList<int>>(QList<int>{35, 81});
        C8_Lib::setRandomSource([draws](int, int) { return draws->isEmpty() ? 10 : draws->takeFirst(); });
        const QString name = PendingBookStore::pageStoreName(418, page, source, attempt);
        // The source is cleared right after the call, so no other test gets these draws.
        C8_Lib::setRandomSource({});
        QCOMPARE(name, expected);
    }

    void registerStoresBookPagesAndFilesUnderTypedFolder_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("kp") << int(BookKind::Kp);
        QTest::newRow("bb") << int(BookKind::Bb);
    }
    void registerStoresBookPagesAndFilesUnderTypedFolder() {
        QFETCH(int, kind);
        auto s = store(BookKind(kind));
        // Folder "12 " and title "  제목 " carry spaces to show which of them is trimmed.
        const BookRegistered r = s->registerBook("12 ", "  제목 ", sources);
        QVERIFY(r.xcode > 0);
        // The folder keeps its trailing space in fpath, with the book code below it and backslash
        // separators.
        QCOMPARE(r.fpath, QString("12 \\%1\\").arg(r.xcode));
        const auto b = s->book(r.xcode);
        QVERIFY(b);
        QCOMPARE(b->kname, QString("12"));       // the row trimmed, the folder as typed
        QCOMPARE(b->bname, QString("제목"));
        QCOMPARE(b->iuser, 7);
        QCOMPARE(b->regcode, r.regcode);
        const QList<BookPage> pages = s->pages(r.xcode);
        QCOMPARE(pages.size(), 3);
        const QStringList ext = {".jpg", ".TIF", ".bmp"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(pages[i].fcode, i + 1);
            QCOMPARE(pages[i].bkind, 0);
            // Page i+1 of book X is named X_00(i+1) plus the source suffix, e.g. X_002.TIF for
            // b.TIF.
            QCOMPARE(pages[i].fname, QString("%1_%2%3").arg(r.xcode).arg(i + 1, 3, 10, QChar('0')).arg(ext[i]));
            QCOMPARE(readAll(s->filePath(pages[i].fpath, pages[i].fname)), QByteArray("page") + QByteArray::number(i + 1));
            QVERIFY(!QFile::exists(sources[i].path));   // moved, not copied
        }
        QVERIFY(QDir(storeDir + "/12 /" + QString::number(r.xcode)).exists());
        QCOMPARE(s->pendingCodes(), QList<qint64>{r.xcode});
    }

    // A dry run first records the sequence of file operations. Then each step k in turn is made to
    // fail, starting each time from fresh rows and files.
    void failureAtAnyFileStepLeavesNoBookNoFile() {
        FaultyFileOps dry;
        store(BookKind::Kp, dry)->registerBook("7", "t", sources);
        const QList<FileOps::Op> ops = dry.ops();
        const QStringList log = dry.log();
        QVERIFY(ops.size() > 3);
        for (int k = 1; k <= ops.size(); ++k) {
            // The dry run and each earlier round can leave rows, so both tables are emptied and
            // the folders rebuilt before every round.
            vztest::execSql("DELETE FROM c_kpfile");
            vztest::execSql("DELETE FROM c_kpbook");
            resetFiles();
            FaultyFileOps faulty;
            faulty.failAtStep(k);
            const QString what = QStringLiteral("step %1 (%2)").arg(k).arg(log[k - 1]);
            // A failed Remove counts as after the commit: the book must be kept with its three
            // page rows and the leftover must be reported. A failure at any other step must throw
            // and undo everything.
            const bool afterCommit = ops[k - 1] == FileOps::Op::Remove;
            try {
                const BookRegistered r = store(BookKind::Kp, faulty)->registerBook("7", "t", sources);
                QVERIFY2(afterCommit, qPrintable(what + ": reported success"));
                QVERIFY2(!r.leftoverMessage.isEmpty(), qPrintable(what + ": leftover not reported"));
                QCOMPARE(count("c_kpfile"), 3);
            } catch (const VzError& e) {
                QVERIFY2(!afterCommit, qPrintable(what + ": failed after the commit: " + e.text()));
                checkNothingChanged(what);
            }
            // Stops at the first failing step instead of repeating the report for every later one.
            if (QTest::currentTestFailed()) return;
        }
    }

    // The probe throws at one of these row-write points: the book row, the first and last page
    // rows, or the commit.
    void failureAtAnyRowWriteLeavesNoBookNoFile_data() {
        QTest::addColumn<QString>("step");
        for (const char* step : {"book", "page 1", "page 3", "commit"}) QTest::newRow(step) << QString(step);
    }
    void failureAtAnyRowWriteLeavesNoBookNoFile() {
        QFETCH(QString, step);
        auto s = store(BookKind::Kp);
        // The probe throws VzError when registration reaches the named point.
        s->setWriteProbe([&](const QString& at) { if (at == step) throw VzError("injected at " + at); });
        QVERIFY_THROWS_EXCEPTION(VzError, s->registerBook("7", "t", sources));
        checkNothingChanged(step);
    }

    void badClassificationFolderIsRefusedBeforeAnyRow() {
        // ".." and a name with a tab are both refused before any row or file is written.
        QVERIFY_THROWS_EXCEPTION(VzError, store(BookKind::Kp)->registerBook("..", "t", sources));
        QVERIFY_THROWS_EXCEPTION(VzError, store(BookKind::Kp)->registerBook("a\tb", "t", sources));
        checkNothingChanged("bad folder");
    }

    // Book mine is registered as user 7, and books other and done as user 8. done stops being
    // pending once its only page is classified. A page row for code 999 is inserted without
    // registering a book.
    void pendingCodesShowOnlyOwnBooksBelowLevelZeroAndOnlyUnclassified() {
        auto s = store(BookKind::Kp);
        const qint64 mine = s->registerBook("1", "mine", {sources[0]}).xcode;
        vztest::setUser(1, 8);
        const qint64 other = s->registerBook("1", "other", {sources[1]}).xcode;
        const qint64 done = s->registerBook("1", "done", {sources[2]}).xcode;
        const BookPage p = s->pages(done).first();
        s->classifyKpPage(done, p.fcode, p.fname, 1, "00000", 0, 0, 0);
        vztest::execSql("INSERT INTO c_kpfile(xcode, fcode, bkind, zipcode, san, juso1, juso2, fpath, fname) "
                        "VALUES (999, 1, 0, '00000', 0, 0, 0, 'x\\', 'orphan.jpg')");
        // With first value 1, user 8 sees only its own unclassified book.
        QCOMPARE(s->pendingCodes(), QList<qint64>{other});
        // With first value 0, the books of both users appear.
        vztest::setUser(0, 1);
        QCOMPARE(s->pendingCodes(), (QList<qint64>{mine, other}));   // no orphan page, no classified book
    }

    void kpParcelSearchFindsBookOnceWithItsMatchingPages() {
        auto s = store(BookKind::Kp);
        const BookRegistered r = s->registerBook("9", "기준점", sources);
        const QList<BookPage> pages = s->pages(r.xcode);
        // Pages 1 and 3 get the same parcel: zipcode 11111 with values 1, 12 and 3.
        for (int i : {0, 2}) s->classifyKpPage(r.xcode, pages[i].fcode, pages[i].fname, 2, "11111", 1, 12, 3);
        s->classifyKpPage(r.xcode, pages[1].fcode, pages[1].fname, 2, "11111", 1, 0, 5);   // main lot 0: no parcel
        const QList<BookPage> now = s->pages(r.xcode);
        // A page saved with main lot 0 keeps no parcel: zipcode falls back to 00000, and the juso2
        // of 5 is stored as 0.
        QCOMPARE(now[1].zipcode, QString("00000"));
        QCOMPARE(now[1].juso2, 0);
        const QList<PendingBook> found = s->searchParcel("11111", 1, 12, 3);
        // Two matching pages still yield the book only once. parcelPages gives their page codes, 1
        // and 3.
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].bname, QString("기준점"));
        QCOMPARE(s->parcelPages(r.xcode, "11111", 1, 12, 3), (QList<int>{1, 3}));
        // Only san differs (0 instead of 1), and that is enough to find nothing.
        QVERIFY(s->searchParcel("11111", 0, 12, 3).isEmpty());
        // A page changed elsewhere (other name) is not overwritten.
        QVERIFY_THROWS_EXCEPTION(VzError, s->classifyKpPage(r.xcode, 1, "other.jpg", 1, "11111", 0, 1, 0));
    }

    // Book kind Bb stores a name and a registration number for each page, through classifyBbPage.
    void bbRegistrationSearchIgnoresDashesAndTakesWildcardsLiterally() {
        auto s = store(BookKind::Bb);
        const BookRegistered r = s->registerBook("3", "종중", sources);
        const QList<BookPage> p = s->pages(r.xcode);
        s->classifyBbPage(r.xcode, p[0].fcode, p[0].fname, 1, "김씨 종중", "1234-56789");
        s->classifyBbPage(r.xcode, p[2].fcode, p[2].fname, 2, "100% 종중", "9999");
        // Dashes are removed when stored: 1234-56789 becomes 123456789.
        QCOMPARE(s->pages(r.xcode)[0].bid, QString("123456789"));
        QCOMPARE(s->searchRegistration(true, "1234-56789").size(), 1);
        // Part of the number, 5678, also finds the book.
        QCOMPARE(s->searchRegistration(true, "5678").size(), 1);
        QCOMPARE(s->registrationPages(r.xcode, false, "종중"), (QList<int>{1, 3}));
        // % matches only page 3, whose name holds a literal percent sign, and _씨 does not match
        // 김씨.
        QCOMPARE(s->registrationPages(r.xcode, false, "%"), QList<int>{3});
        QVERIFY(s->searchRegistration(false, "_씨").isEmpty());
    }

    void withdrawMovesPagesToRestoreFolderAndDeletesAllRows() {
        auto s = store(BookKind::Kp);
        const BookRegistered r = s->registerBook("5", "t", sources);
        // An extra c_kpinfor row checks that withdrawal deletes info rows too.
        vztest::execSql(QString("INSERT INTO c_kpinfor(xcode, fcode, infor) VALUES (%1, 1, 'x')").arg(r.xcode));
        writeFile(reDir + "/re_" + r.names[0], "older");   // never overwritten
        const QList<BookPage> listed = s->pages(r.xcode);
        // restored lists the paths written in the restore folder.
        const QStringList restored = s->withdrawBook(r.xcode, listed);
        QCOMPARE(restored.size(), 3);
        // The existing re_ file is untouched, so page 1 was written under another name with the
        // same contents.
        QCOMPARE(readAll(reDir + "/re_" + r.names[0]), QByteArray("older"));
        QCOMPARE(readAll(restored[0]), QByteArray("page1"));
        QCOMPARE(count("c_kpbook") + count("c_kpfile") + count("c_kpinfor"), 0);
        QVERIFY(!QFile::exists(s->filePath(listed[1].fpath, listed[1].fname)));
    }

    void withdrawRefusedWithoutRestoreFolderOrWhenPagesChanged() {
        auto s = store(BookKind::Bb);
        const BookRegistered r = s->registerBook("5", "t", sources);
        QList<BookPage> listed = s->pages(r.xcode);
        // A restore folder that does not exist makes the store refuse the withdrawal.
        PendingBookStore noRedir(BookKind::Bb, storeDir, tmp->path() + "/missing");
        QVERIFY_THROWS_EXCEPTION(VzError, noRedir.withdrawBook(r.xcode, listed));
        // A listing one page short no longer matches the stored pages, so it is refused too.
        listed.removeLast();
        QVERIFY_THROWS_EXCEPTION(VzError, s->withdrawBook(r.xcode, listed));
        // Both refusals leave all three page rows and an empty restore folder.
        QCOMPARE(count("c_bbfile"), 3);
        QCOMPARE(entriesBelow(reDir).size(), 0);
    }

    void changeBookNeedsBothFieldsAndAnExistingBook() {
        auto s = store(BookKind::Kp);
        const BookRegistered r = s->registerBook("5", "t", {sources[0]});
        // Both values are trimmed. Only the row changes, so the page fpath stays the one from
        // registration.
        s->changeBook(r.xcode, " 6 ", " 새 제목 ");
        QCOMPARE(s->book(r.xcode)->kname, QString("6"));
        QCOMPARE(s->pages(r.xcode)[0].fpath, r.fpath);   // files stay where they are
        // A kname that is blank after trimming is refused, and so is a code with no book.
        QVERIFY_THROWS_EXCEPTION(VzError, s->changeBook(r.xcode, " ", "x"));
        QVERIFY_THROWS_EXCEPTION(VzError, s->changeBook(r.xcode + 100, "1", "x"));
    }
};

QTEST_MAIN(TestPendingBook)
#include "tst_pending_book.moc"
