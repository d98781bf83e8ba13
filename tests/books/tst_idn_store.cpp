// Resolution books without a window: page store names, registration of a waiting book through
// the store transaction (with a failure at every file step), classification, insertion and
// withdrawal of pages with renumbering, the year change and the searches.
#include "books/idn_store.h"
#include "platform/db.h"
#include "platform/file_ops.h"
#include "platform/vz_error.h"
#include "shell/login_state.h"
#include "store_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

using vztest::writeFile;

// Fixed moment handed to every store as its clock, so time-stamped names are predictable:
// 2007-12-03 15:30:22 appears in them as the twelve digits 071203153022 (two-digit year, month,
// day, hour, minute, second).
const QDateTime kNow(QDate(2007, 12, 3), QTime(15, 30, 22));

// Every file under dir, at any depth, as a path relative to dir and sorted, so a failure message
// lists leftovers in a stable order; an empty list means nothing is stored there.
QStringList entriesBelow(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

// First column of the first row of a query, as an int; used for row counts.
int count(const QString& sql) { return vztest::scalar(sql).toInt(); }

// Page numbers, kinds and names of a book as one text: "1:0:57_0001.jpg ...".
QString pageText(IdnStore& s, qint64 book) {
    QStringList out;
    for (const IdnPage& p : s.pages(book)) out << QStringLiteral("%1:%2:%3").arg(p.fcode).arg(p.xkind).arg(p.fname);
    return out.join(QLatin1Char(' '));
}

} // namespace

// Exercises IdnStore on files in a per-test temporary tree and on the database opened for the
// current backend row.
class TestIdnStore : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> tmp;
    // srcDir holds the scans handed to registration, storeDir is the root the store files pages
    // under, and redir receives the files of withdrawn pages and books.
    QString srcDir, storeDir, redir;

    // Writes n small scans named prefix plus a three-digit number (scan001.jpg holding "page 1",
    // then scan002.jpg, ...) and returns their paths in that order.
    QStringList makeScans(int n, const QString& prefix = QStringLiteral("scan")) {
        QStringList out;
        for (int i = 1; i <= n; ++i) {
            const QString p = srcDir + QStringLiteral("/%1%2.jpg").arg(prefix).arg(i, 3, 10, QLatin1Char('0'));
            writeFile(p, QByteArray("page ") + QByteArray::number(i));
            out << p;
        }
        return out;
    }
    // Store bound to the given file operations, with the fixed clock and a deterministic random
    // source. The counter lives in a shared_ptr, so every copy of the lambda advances the same
    // count. Asked for 100 it yields 10 + (count % 90), so the first call gives 11; for any other
    // m it yields 1 + (count % (m - 1)).
    std::unique_ptr<IdnStore> makeStore(FileOps& ops = FileOps::real()) {
        auto s = std::make_unique<IdnStore>(storeDir, ops);
        s->setClock([] { return kNow; });
        auto n = std::make_shared<int>(0);
        s->setRandom([n](int m) { return m == 100 ? 10 + (++*n % 90) : 1 + (++*n % (m - 1)); });
        return s;
    }
    // Registers a book of fresh scans under year, with a padded kname and a fixed title, and
    // returns the new book's code. The scan prefix comes from the current millisecond count, so
    // scans of successive calls in one test seldom share names.
    qint64 registerBook(IdnStore& s, int pages, const QString& year = QStringLiteral("2007")) {
        IdnRegistration r;
        r.sdate = year;
        r.kname = QStringLiteral(" 2007-15 ");
        r.bname = QStringLiteral("토지이동결의서");
        r.pages = makeScans(pages, QStringLiteral("b%1_").arg(QDateTime::currentMSecsSinceEpoch() % 100000));
        return s.registerBook(r).xcode;
    }

private slots:
    // QtTest runs every test function once for each global data row added here.
    void initTestCase_data() { VZ_BACKENDS(); }
    // A fresh temporary tree per test, so files left by earlier tests never clash. The store and
    // withdrawal folders exist before any store is made. User 7 set here is the iuser that
    // registration records.
    void init() {
        VZ_OPEN_BACKEND();
        tmp = std::make_unique<QTemporaryDir>();
        srcDir = tmp->path() + QStringLiteral("/scans");
        storeDir = tmp->path() + QStringLiteral("/store");
        redir = tmp->path() + QStringLiteral("/restore");
        QDir().mkpath(srcDir);
        QDir().mkpath(storeDir);
        QDir().mkpath(redir);
        vztest::setUser(1, 7);
    }

    void bookPageStoreNamesFollowTheRule() {
        auto s = makeStore();
        // Registered names are the book code, an underscore, the four-digit page number and the
        // scan's extension as given. A nonzero last argument adds an underscore and four more
        // digits, the form a page takes when its plain name is taken.
        QCOMPARE(s->registeredPageName(57, 3, QStringLiteral("scan003.jpg"), 0), QStringLiteral("57_0003.jpg"));
        QVERIFY(QRegularExpression(QStringLiteral("^57_0003_\\d{4}\\.TIF$")).match(s->registeredPageName(57, 3, QStringLiteral("x.TIF"), 1)).hasMatch());
        // Added pages use the unpadded page number and the clock's twelve digits, followed by four
        // more digits.
        QVERIFY(QRegularExpression(QStringLiteral("^57_3_071203153022\\d{4}\\.jpg$")).match(s->addedPageName(57, 3)).hasMatch());
        const QString reg = s->makeRegcode();
        // A regcode is the same twelve-digit stamp followed by three to eight further characters.
        QVERIFY(reg.startsWith(QStringLiteral("071203153022")) && reg.size() >= 15 && reg.size() <= 20);
        QCOMPARE(IdnStore::bookFolder(QStringLiteral("2007"), 57), QStringLiteral("2007\\57\\"));
        QVERIFY(BookCommon::isPageImageFile(QStringLiteral("a.jpg")) && BookCommon::isPageImageFile(QStringLiteral("b.TIF")));
        QVERIFY(!BookCommon::isPageImageFile(QStringLiteral("c.Jpg")) && BookCommon::isListedImageFile(QStringLiteral("c.Jpg")));
        QCOMPARE(IdnStore::insertPosition(0, 3, 5), 3);
        QCOMPARE(IdnStore::insertPosition(0, 0, 5), 6);
        QCOMPARE(IdnStore::insertPosition(9, 3, 5), 6);
        QCOMPARE(IdnStore::insertPosition(2, 0, 5), 2);
    }

    void registrationStoresEveryPageAsWaiting() {
        auto s = makeStore();
        IdnRegistration r;
        r.sdate = QStringLiteral("2007");
        r.kname = QStringLiteral(" 2007-15 ");
        r.bname = QStringLiteral(" 이동결의서 ");
        r.pages = makeScans(3);
        // This is the path page 2 gets if the new book's code is 1, and in that case it forces the
        // suffixed name checked below. With any other code the file is never touched.
        writeFile(storeDir + QStringLiteral("/2007/1/1_0002.jpg"), "occupied");   // a clash on page 2
        IdnRegistered done;
        // Turns a refusal into a test failure that carries the store's own message.
        try { done = s->registerBook(r); } catch (const VzError& e) { QFAIL(qPrintable(e.text())); }
        QVERIFY(done.xcode > 0);
        const auto b = s->book(done.xcode);
        QVERIFY(b);
        QCOMPARE(b->kname, QStringLiteral("2007-15"));
        QCOMPARE(b->iuser, 7);
        // The returned folder is the year and then the book code, following the folder rule
        // checked above.
        QCOMPARE(done.fpath, QStringLiteral("2007\\%1\\").arg(done.xcode));
        const QList<IdnPage> pages = s->pages(done.xcode);
        QCOMPARE(pages.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(pages[i].fcode, i + 1);
            QCOMPARE(pages[i].xkind, 0);
            QVERIFY(QFile::exists(s->filePath(pages[i].fpath, pages[i].fname)));
        }
        QCOMPARE(pages[0].fname, QStringLiteral("%1_0001.jpg").arg(done.xcode));
        // Only meaningful when the book got code 1, where the occupied file forces the suffixed
        // name.
        if (done.xcode == 1) QVERIFY(pages[1].fname.startsWith(QStringLiteral("1_0002_")));
        // Registration removes each scan from srcDir once it is stored.
        QVERIFY(QDir(srcDir).entryList(QDir::Files).isEmpty());
        QCOMPARE(IdnStore::waitingBookCodes(2, 7), QList<qint64>{done.xcode});
        QCOMPARE(IdnStore::waitingBookCodes(1, 8), QList<qint64>{});
        QCOMPARE(IdnStore::waitingBookCodes(0, 8), QList<qint64>{done.xcode});
    }

    // Each row leaves out one required part and gives the exact message the refusal must carry. A
    // year of 0000 counts as no year, and a title of blanks as no title.
    void registrationRefusesMissingFields_data() {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("message");
        QTest::newRow("no pages") << "2007" << "t" << 0 << "서류를 추가한 후 등록하십시오!";
        QTest::newRow("year 0000") << "0000" << "t" << 1 << "필수 정보를 입력한 후 등록하십시오!";
        QTest::newRow("blank title") << "2007" << "  " << 1 << "필수 정보를 입력한 후 등록하십시오!";
    }
    void registrationRefusesMissingFields() {
        QFETCH(QString, year);
        QFETCH(QString, title);
        QFETCH(int, pages);
        QFETCH(QString, message);
        IdnRegistration r;
        r.sdate = year;
        r.bname = title;
        // Zero pages gives an empty list without writing anything to srcDir.
        r.pages = makeScans(pages);
        auto s = makeStore();
        try {
            s->registerBook(r);
            QFAIL("registered");
        } catch (const VzError& e) {
            QCOMPARE(e.text(), message);
        }
        // A refused registration writes no book row.
        QCOMPARE(count("select count(*) from c_idnbook"), 0);
    }

    // A failure at any file step leaves no book row, no page row, no stored file, and every scan
    // where it was.
    void failedRegistrationLeavesNothing() {
        // Counting pass: a registration with no injected failure records how many file steps a
        // three-page book takes. The block destroys that store before the count is read.
        FaultyFileOps probe;
        {
            auto s = makeStore(probe);
            registerBook(*s, 3);
        }
        const int steps = probe.steps();
        QVERIFY(steps > 5);
        // Each pass starts from empty tables and folders, fails the registration at one step, and
        // checks that the outcome is all or nothing.
        for (int step = 1; step <= steps; ++step) {
            vztest::execSql("delete from c_idnbook");
            vztest::execSql("delete from c_idnfile");
            QDir(storeDir).removeRecursively();
            // Scans of the previous pass may have been moved or left behind, so srcDir is rebuilt
            // by makeScans below.
            QDir(srcDir).removeRecursively();
            QDir().mkpath(storeDir);
            FaultyFileOps ops;
            ops.failAtStep(step);
            auto s = makeStore(ops);
            IdnRegistration r;
            r.sdate = QStringLiteral("2007");
            r.bname = QStringLiteral("t");
            r.pages = makeScans(3);
            bool threw = false;
            try {
                s->registerBook(r);
            } catch (const VzError&) {
                threw = true;
            }
            const int books = count("select count(*) from c_idnbook");
            const int pages = count("select count(*) from c_idnfile");
            const QStringList stored = entriesBelow(storeDir);
            // A thrown failure must roll back the rows and every stored file, and must leave the
            // three scans where they were.
            if (threw) {
                QVERIFY2(books == 0 && pages == 0 && stored.isEmpty(), qPrintable(QStringLiteral("step %1: %2").arg(step).arg(stored.join(','))));
                QCOMPARE(QDir(srcDir).entryList(QDir::Files).size(), 3);
            } else {
                // A failure while removing a scan after the commit: everything is registered.
                QVERIFY2(books == 1 && pages == 3 && stored.size() == 3, qPrintable(QString::number(step)));
            }
        }
    }

    void classificationWritesKindApplicantAndParcels() {
        auto s = makeStore();
        const qint64 b = registerBook(*s, 3);
        const QList<IdnPage> pages = s->pages(b);
        IdnPageEntry app;
        app.xkind = 5;
        app.gkind = 4;
        app.application = true;
        // The padded name is stored trimmed, as the applicant check below shows.
        app.applicant = IdnApplicant{QStringLiteral(" 홍길동 "), QStringLiteral("650101")};
        // Two parcels on the same lot that differ only in the fourth field and the flag; they come
        // back equal and in this order.
        app.parcels = {IdnParcel{QStringLiteral("41001"), 0, 12, 3, false}, IdnParcel{QStringLiteral("41001"), 0, 12, 5, true}};
        s->enterPage(b, 2, pages[1].fname, app);
        QCOMPARE(s->pages(b)[1].xkind, 5);
        QCOMPARE(s->pages(b)[1].gkind, 4);
        QCOMPARE(s->applicant(b, 2)->oname, QStringLiteral("홍길동"));
        QCOMPARE(s->parcels(b, 2), app.parcels);
        // The registration number of a stored applicant can be looked up by the trimmed name.
        QCOMPARE(IdnStore::knownApplicantReg(QStringLiteral("홍길동")), QStringLiteral("650101"));
        // Entering it again, or with a stale name, is refused.
        QVERIFY_THROWS_EXCEPTION(VzError, s->enterPage(b, 2, pages[1].fname, app));
        QVERIFY_THROWS_EXCEPTION(VzError, s->enterPage(b, 1, QStringLiteral("other.jpg"), app));
        // A waiting page cannot be changed.
        QVERIFY_THROWS_EXCEPTION(VzError, s->changePage(b, 1, pages[0].fname, app));
        // Leaving the application kinds drops applicant and parcels.
        IdnPageEntry plain;
        // An entry with only kind 4. Its gkind falls back to 0, and page 2 loses its applicant and
        // parcels.
        plain.xkind = 4;
        s->changePage(b, 2, pages[1].fname, plain);
        QCOMPARE(s->pages(b)[1].gkind, 0);
        QVERIFY(!s->applicant(b, 2));
        QVERIFY(s->parcels(b, 2).isEmpty());
        // Pages 1 and 3 are still kind 0 from registration, and the book still appears in the
        // waiting list.
        QCOMPARE(IdnStore::waitingBookCodes(0, 0), QList<qint64>{b});
    }

    // Inserting at 2 and withdrawing page 3 keep 1..n and keep applicants with their scans.
    void insertAndWithdrawRenumberWithoutGaps() {
        auto s = makeStore();
        const qint64 b = registerBook(*s, 3);
        // A second book, whose page numbers must stay untouched by the insert in b.
        const qint64 other = registerBook(*s, 2);
        QList<IdnPage> pages = s->pages(b);
        IdnPageEntry app;
        app.xkind = 5;
        app.gkind = 1;
        app.application = true;
        app.applicant = IdnApplicant{QStringLiteral("김철수"), QString()};
        s->enterPage(b, 2, pages[1].fname, app);
        // Name of the classified scan, followed through both renumberings.
        const QString scan2 = pages[1].fname;

        const QString added = srcDir + QStringLiteral("/new.bmp");
        writeFile(added, "added page");
        // The new page goes in at position 2. Old pages 2 and 3 move to 3 and 4, and page 2's
        // applicant moves with its scan. The bmp source is stored under a .jpg name and removed
        // from srcDir.
        s->insertPage(b, 2, added, 0);
        pages = s->pages(b);
        QCOMPARE(pages.size(), 4);
        QVERIFY(pages[1].fname.endsWith(QStringLiteral(".jpg")));
        QCOMPARE(pages[2].fname, scan2);
        QCOMPARE(s->applicant(b, 3)->oname, QStringLiteral("김철수"));
        QVERIFY(!QFile::exists(added));
        QCOMPARE(s->pages(other).size(), 2);   // the other book keeps its numbers

        // Withdrawing the inserted page closes the gap. The classified scan is page 2 again, with
        // its applicant, and the withdrawn file lands in redir.
        s->withdrawPage(b, 2, pages[1].fname, redir);
        pages = s->pages(b);
        QCOMPARE(pages.size(), 3);
        for (int i = 0; i < 3; ++i) QCOMPARE(pages[i].fcode, i + 1);
        QCOMPARE(pages[1].fname, scan2);
        QCOMPARE(s->applicant(b, 2)->oname, QStringLiteral("김철수"));
        QCOMPARE(QDir(redir).entryList(QDir::Files).size(), 1);
        QVERIFY(QDir(redir).entryList(QDir::Files).first().startsWith(QStringLiteral("re_")));

        // A failing withdrawal changes nothing.
        FaultyFileOps ops;
        // The Reserve step fails and links are reported unsupported, so the withdrawal fails. The
        // faulty store works on the same folder and tables, so s can check that nothing moved.
        ops.failOn(FileOps::Op::Reserve);
        ops.setLinksUnsupported(true);
        auto faulty = makeStore(ops);
        // Page listing taken before the attempt and compared after it.
        const QString before = pageText(*s, b);
        QVERIFY_THROWS_EXCEPTION(VzError, faulty->withdrawPage(b, 1, pages[0].fname, redir));
        QCOMPARE(pageText(*s, b), before);
        QVERIFY(QFile::exists(s->filePath(pages[0].fpath, pages[0].fname)));

        // The only page of a book stays.
        const qint64 single = registerBook(*s, 1);
        QVERIFY_THROWS_EXCEPTION(VzError, s->withdrawPage(single, 1, s->pages(single)[0].fname, redir));
    }

    void yearChangeMovesEveryPageAndWithdrawalEmptiesTheBook() {
        auto s = makeStore();
        const qint64 b = registerBook(*s, 2);
        const QList<IdnPage> pages = s->pages(b);
        // A file of page 1's name already stands in the new folder: it is not overwritten.
        const QString clash = storeDir + QStringLiteral("/2008/%1/%2").arg(b).arg(pages[0].fname);
        writeFile(clash, "someone else");
        // Year, kname and title change in one call. Every page file moves to the 2008 folder, and
        // the page rows follow.
        s->changeBook(b, QStringLiteral("2008"), QStringLiteral("k"), QStringLiteral("새 제목"));
        QCOMPARE(s->book(b)->sdate, QStringLiteral("2008"));
        for (const IdnPage& p : s->pages(b)) {
            QCOMPARE(p.fpath, QStringLiteral("2008\\%1\\").arg(b));
            QVERIFY(QFile::exists(s->filePath(p.fpath, p.fname)));
        }
        // Page 1 had to take another name because of the clash.
        QVERIFY(s->pages(b)[0].fname != pages[0].fname);
        QFile f(clash);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("someone else"));

        // Withdrawing the book removes its row and every page row, and both page files land in
        // redir.
        s->withdrawBook(b, redir);
        QVERIFY(!s->book(b));
        QCOMPARE(count("select count(*) from c_idnfile"), 0);
        QCOMPARE(QDir(redir).entryList(QDir::Files).size(), 2);
    }

    void searchesFindBooksByAttributesParcelsAndApplicants() {
        auto s = makeStore();
        // Seven pages. Pages 2 and 7 get the same applicant and parcel, so the page searches must
        // return both in page order.
        const qint64 b = registerBook(*s, 7);
        const QList<IdnPage> pages = s->pages(b);
        IdnPageEntry app;
        app.xkind = 5;
        app.gkind = 1;
        app.application = true;
        app.applicant = IdnApplicant{QStringLiteral("홍길동"), QStringLiteral("650101")};
        // The true flag stored here is what the first argument of searchByParcel must match;
        // searching with false finds nothing.
        app.parcels = {IdnParcel{QStringLiteral("41001"), 1, 12, 0, true}};
        s->enterPage(b, 2, pages[1].fname, app);
        s->enterPage(b, 7, pages[6].fname, app);
        QCOMPARE(IdnStore::searchByYear(QStringLiteral("2007")).size(), 1);
        // kname was stored as 2007-15, so the fragment 07-1 matches inside it.
        QCOMPARE(IdnStore::searchByKname(QStringLiteral("07-1")).size(), 1);
        QCOMPARE(IdnStore::searchByKname(QStringLiteral("%")).size(), 0);   // literal, not a wildcard
        // A fragment of the fixed title that registerBook gives every book.
        QCOMPARE(IdnStore::searchByTitle(QStringLiteral("이동")).size(), 1);
        QCOMPARE(IdnStore::searchByCode(b).size(), 1);
        QCOMPARE(IdnStore::searchByParcel(true, QStringLiteral("41001"), 1, 12, 0).size(), 1);
        QCOMPARE(IdnStore::searchByParcel(false, QStringLiteral("41001"), 1, 12, 0).size(), 0);
        QCOMPARE(IdnStore::pagesWithParcel(b, true, QStringLiteral("41001"), 1, 12, 0), (QList<int>{2, 7}));
        // A two-syllable fragment of the name finds the applicant.
        QCOMPARE(IdnStore::searchByApplicant(IdnApplicantMode::Name, QStringLiteral("길동"), QString()).size(), 1);
        QCOMPARE(IdnStore::searchByApplicant(IdnApplicantMode::Number, QString(), QStringLiteral("650101")).first().oname,
                 QStringLiteral("홍길동"));
        // Both mode needs the name and the number to match. The name fragment fits but the number
        // differs by one, so nothing is found.
        QCOMPARE(IdnStore::searchByApplicant(IdnApplicantMode::Both, QStringLiteral("홍"), QStringLiteral("650102")).size(), 0);
        QCOMPARE(IdnStore::pagesWithApplicant(b, QStringLiteral("홍길동"), QStringLiteral("650101")), (QList<int>{2, 7}));
        QVERIFY(b > 0);
    }
};

QTEST_MAIN(TestIdnStore)
#include "tst_idn_store.moc"
