// Map sheets without a window: store names, registration, change and withdrawal through the
// store transaction (with a failing file operation at every step), and the searches by village
// and sheet number on both databases.
#include "platform/db.h"
#include "platform/file_ops.h"
#include "platform/vz_error.h"
#include "sheets/sheet_store.h"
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

// All stores made by make use this fixed clock, so the time-based part of store names is
// predictable.
const QDateTime kNow(QDate(2012, 3, 5), QTime(14, 7, 9));

// Lists every file below dir, recursively, as sorted relative paths. Comparing its size with the
// row count shows there is no orphan file and no missing file.
QStringList entriesBelow(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Hands the given values to the store's random source, one per call; once a single value is left
// it repeats. Each draw must ask for range 100. The list is held by a shared_ptr so that copies of
// the function share one queue.
SheetStore::Random sequence(QList<int> values) {
    auto left = std::make_shared<QList<int>>(std::move(values));
    return [left](int n) {
        Q_ASSERT(n == 100);
        const int v = left->first();
        if (left->size() > 1) left->removeFirst();
        return v;
    };
}

// count(table) returns the number of rows in that table.
const auto count = vztest::rowCount;

} // namespace

// Registering SheetKind lets it be a QTest data column.
Q_DECLARE_METATYPE(SheetKind)

class TestSheetStore : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp;
    QString savedir, redir, scans;

    // The store gets both folders, the given file operations (real ones by default) and the fixed
    // clock.
    SheetStore make(SheetKind kind, FileOps& ops = FileOps::real()) {
        SheetStore s(kind, savedir, redir, ops);
        s.setClock([] { return kNow; });
        return s;
    }
    // Writes plain bytes rather than an image; the store copies them unchanged, so readAll can
    // compare contents.
    QString scan(const QString& name, const QByteArray& data = "scan-bytes") {
        const QString p = scans + "/" + name;
        writeFile(p, data);
        return p;
    }
    // The defaults give village 12345, sheet 7, 토지, scale 3 and a remark.
    SheetRegistration reg(const QString& path, const QString& xcode = "12345", const QString& doho = "7", int san = 0) {
        SheetRegistration r;
        r.scanPath = path;
        r.xcode = xcode;
        r.doho = doho;
        r.san = san;
        r.xscale = 3;
        r.remark = "비고";
        return r;
    }

private slots:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        vztest::setUser(1, 7);
        tmp = std::make_unique<QTemporaryDir>();
        savedir = tmp->path() + "/store";
        redir = tmp->path() + "/restore";
        scans = tmp->path() + "/scans";
        QDir().mkpath(savedir);
        QDir().mkpath(redir);
        QDir().mkpath(scans);
    }

    // wd names are the clock's time as twelve digits (year down to second), then the sheet number,
    // then the two draws joined: 4 and 17 give "417".
    void storeNamesFollowTheKindRule() {
        SheetStore wd = make(SheetKind::Wd);
        wd.setRandom(sequence({4, 17}));
        QCOMPARE(wd.storeName("12345", "7", 7), QStringLiteral("120305140709_7_417.jpg"));
        SheetStore pd = make(SheetKind::Pd);
        pd.setRandom(sequence({45, 3}));
        // pd names are village code, sheet number, then the draws joined: 45 and 3 give "453".
        QCOMPARE(pd.storeName("12345", "7", 7), QStringLiteral("12345_7_453.jpg"));
    }

    // A taken name is drawn again; the older file is never replaced.
    void takenNameIsDrawnAgain() {
        writeFile(savedir + "/12345/12345_7_111.jpg", "older");
        SheetStore s = make(SheetKind::Zi);
        // Draws 1 and 11 give "111", which is taken. 11 and 1 give "111" again, also taken. 2 and
        // 2 give the free "22".
        s.setRandom(sequence({1, 11, 11, 1, 2, 2}));
        const MapSheet m = s.registerSheet(reg(scan("a.bmp", "BMP!")));
        QCOMPARE(m.fname, QStringLiteral("12345_7_22.jpg"));
        QCOMPARE(readAll(savedir + "/12345/12345_7_111.jpg"), QByteArray("older"));
        // The new sheet's file holds the scan bytes unchanged, even though the name ends in .jpg.
        QCOMPARE(readAll(savedir + "/12345/12345_7_22.jpg"), QByteArray("BMP!"));
    }

    void registrationWritesRowAndFileTogether_data() {
        QTest::addColumn<SheetKind>("kind");
        QTest::addColumn<QString>("table");
        QTest::newRow("zi") << SheetKind::Zi << "c_zifile";
        QTest::newRow("wd") << SheetKind::Wd << "c_wdfile";
        QTest::newRow("pd") << SheetKind::Pd << "c_pdfile";
    }
    void registrationWritesRowAndFileTogether() {
        QFETCH(SheetKind, kind);
        QFETCH(QString, table);
        SheetStore s = make(kind);
        const QString src = scan("a.jpg");
        // The registration asks for san 1, with village 00000 and sheet 12.
        const MapSheet m = s.registerSheet(reg(src, "00000", "12", 1));
        QVERIFY(m.xbun > 0);
        QVERIFY(!QFile::exists(src));
        // fpath is the village code with a trailing backslash.
        QCOMPARE(m.fpath, QStringLiteral("00000\\"));
        QVERIFY(m.fname.endsWith(".jpg"));
        QCOMPARE(readAll(savedir + "/00000/" + m.fname), QByteArray("scan-bytes"));
        const auto row = s.sheet(m.xbun);
        QVERIFY(row);
        QCOMPARE(row->doho, QStringLiteral("12"));
        QCOMPARE(row->xscale, 3);
        QCOMPARE(row->remark, QStringLiteral("비고"));
        // wd rows keep san 0 even when 1 is asked for.
        QCOMPARE(row->san, kind == SheetKind::Wd ? 0 : 1);
        QCOMPARE(count(table), 1);
    }

    // Whatever file operation fails, either the row and its file both exist or nothing changed
    // and the user's scan is where it was.
    void registrationFailingAtAnyStepLeavesNothing() {
        // The failure moves one file operation later on each pass. The loop ends on the first pass
        // where no operation failed; step > 3 then proves that registration makes at least three
        // file operations.
        for (int step = 1;; ++step) {
            FaultyFileOps ops;
            ops.failAtStep(step);
            SheetStore s = make(SheetKind::Pd, ops);
            const QString src = scan(QString("s%1.jpg").arg(step));
            const int before = count("c_pdfile");
            bool threw = false;
            try {
                s.registerSheet(reg(src));
            } catch (const VzError&) {
                threw = true;
            }
            if (!ops.failed()) {
                QVERIFY(!threw);
                QVERIFY(step > 3);
                break;
            }
            // A throw means full rollback: no new row, and the scan keeps its original bytes.
            if (threw) {
                QCOMPARE(count("c_pdfile"), before);
                QCOMPARE(readAll(src), QByteArray("scan-bytes"));
            } else {
                // Without a throw the registration stands, because only the removal of the source
                // failed.
                QCOMPARE(count("c_pdfile"), before + 1);   // only the removal of the source failed
            }
            // On every pass the files below savedir match the rows one for one.
            QCOMPARE(entriesBelow(savedir).size(), count("c_pdfile"));
        }
    }

    void writeFailureUndoesRegistration() {
        SheetStore s = make(SheetKind::Zi);
        // Throws at the commit step, after the file is in place, so the copied file must be
        // removed and the scan left where it was.
        s.setWriteProbe([](const QString& step) { if (step == "commit") throw VzError("probe"); });
        const QString src = scan("a.jpg");
        QVERIFY_THROWS_EXCEPTION(VzError, s.registerSheet(reg(src)));
        QCOMPARE(count("c_zifile"), 0);
        QVERIFY(entriesBelow(savedir).isEmpty());
        QVERIFY(QFile::exists(src));
    }

    // Level 2 registers the kinds whose register window it is offered (wd, pd), never a
    // cadastral map, and changes or withdraws nothing.
    void userLevelTwoRegistersOnlyWhatIsOffered() {
        // setUser(2) comes before the stores are made, so every call below runs as level 2.
        vztest::setUser(2);
        SheetStore zi = make(SheetKind::Zi);
        const QString ziSrc = scan("z.jpg");
        QVERIFY_THROWS_EXCEPTION(VzError, zi.registerSheet(reg(ziSrc)));
        QVERIFY(QFile::exists(ziSrc));
        QCOMPARE(count("c_zifile"), 0);
        SheetStore s = make(SheetKind::Wd);
        const QString src = scan("a.jpg");
        const MapSheet m = s.registerSheet(reg(src));
        QVERIFY(!QFile::exists(src));
        // Changing and withdrawing are refused for level 2 even on a sheet it registered itself.
        QVERIFY_THROWS_EXCEPTION(VzError, s.changeSheet({m.xbun, m.fpath, m.fname}, SheetChange{}));
        QVERIFY_THROWS_EXCEPTION(VzError, s.withdrawSheet({m.xbun, m.fpath, m.fname}));
        QCOMPARE(count("c_wdfile"), 1);
    }

    // Searches by village and sheet number: numeric order (10 after 9), both bounds included,
    // the 산 filter only where asked for.
    void searchByVillageAndSheetNumber() {
        SheetStore s = make(SheetKind::Zi);
        // The sheets are registered out of order; the search must return them in numeric order.
        for (const QString d : {"10", "9", "100", "2"}) s.registerSheet(reg(scan(d + ".jpg"), "12345", d, 0));
        s.registerSheet(reg(scan("f.jpg"), "12345", "9", 1));
        // The same sheet number as 임야 and in another village, to check that the san and village
        // filters each cut.
        s.registerSheet(reg(scan("o.jpg"), "54321", "9", 0));
        auto dohos = [&](const SheetSearch& q) {
            QStringList out;
            for (const MapSheet& m : s.search(q)) out << m.doho;
            return out;
        };
        SheetSearch q;
        q.xcode = "12345";
        q.san = 0;
        QCOMPARE(dohos(q), QStringList({"2", "9", "10", "100"}));
        // Both bounds are included: 9 to 10 keeps 9 and 10.
        q.range = std::make_pair(9, 10);
        QCOMPARE(dohos(q), QStringList({"9", "10"}));
        q.range = std::make_pair(9, 9);
        QCOMPARE(dohos(q), QStringList({"9"}));
        // Without a san filter, the 임야 sheet 9 joins the 토지 one.
        q.san.reset();
        QCOMPARE(dohos(q), QStringList({"9", "9"}));
        q.xcode = "99999";
        QVERIFY(dohos(q).isEmpty());
    }

    // Same village: the file and its name stay. New village: the file moves under a new name.
    void changeMovesFileOnlyWithVillage() {
        SheetStore s = make(SheetKind::Zi);
        // Draws 5 and 6 name the registered file 12345_7_56.jpg; later draws repeat 6.
        s.setRandom(sequence({5, 6}));
        const MapSheet m = s.registerSheet(reg(scan("a.jpg")));
        SheetChange c;
        c.xcode = "12345";
        c.san = 1;
        c.doho = "8";
        c.xscale = 7;
        c.remark = "new";
        // Same village: san, doho, scale and remark change, but the file and its name stay.
        SheetChangeResult r = s.changeSheet({m.xbun, m.fpath, m.fname}, c);
        QVERIFY(!r.moved);
        QCOMPARE(r.fname, m.fname);
        auto row = s.sheet(m.xbun);
        QCOMPARE(row->doho, QStringLiteral("8"));
        QCOMPARE(row->san, 1);
        QCOMPARE(row->fname, m.fname);
        c.xcode = "54321";
        // New village 54321: the file moves under a fresh name built from the new code and sheet
        // 8.
        r = s.changeSheet({m.xbun, m.fpath, m.fname}, c);
        QVERIFY(r.moved);
        QCOMPARE(r.fpath, QStringLiteral("54321\\"));
        QVERIFY(r.fname.startsWith("54321_8_"));
        QVERIFY(!QFile::exists(savedir + "/12345/" + m.fname));
        QCOMPARE(readAll(savedir + "/54321/" + r.fname), QByteArray("scan-bytes"));
        row = s.sheet(m.xbun);
        QCOMPARE(row->fname, r.fname);
        // The listed place is gone now: a second change of the old row is refused.
        QVERIFY_THROWS_EXCEPTION(VzError, s.changeSheet({m.xbun, m.fpath, m.fname}, c));
    }

    void changeFailingAtAnyStepKeepsRowAndFileTogether() {
        // Each pass registers a fresh sheet with real file operations, then changes it into
        // village 54321 with a failure at the next step. Whether or not the change threw, the
        // row's listed file must exist. step < 40 bounds the loop.
        for (int step = 1;; ++step) {
            SheetStore plain = make(SheetKind::Wd);
            const MapSheet m = plain.registerSheet(reg(scan(QString("c%1.jpg").arg(step))));
            FaultyFileOps ops;
            ops.failAtStep(step);
            SheetStore s = make(SheetKind::Wd, ops);
            SheetChange c;
            c.xcode = "54321";
            try {
                s.changeSheet({m.xbun, m.fpath, m.fname}, c);
            } catch (const VzError&) {
            }
            const auto row = s.sheet(m.xbun);
            QVERIFY(row);
            QVERIFY2(QFile::exists(s.filePath(row->fpath, row->fname)), qPrintable(QString("step %1").arg(step)));
            if (!ops.failed()) break;
            QVERIFY(step < 40);
        }
    }

    void withdrawalMovesFileToRestoreFolder() {
        SheetStore s = make(SheetKind::Pd);
        const MapSheet a = s.registerSheet(reg(scan("a.jpg", "first")));
        // The plain re_ name is taken, so the withdrawn file must go elsewhere without replacing
        // it.
        writeFile(redir + "/re_" + a.fname, "older");
        QString leftover;
        const QString restored = s.withdrawSheet({a.xbun, a.fpath, a.fname}, &leftover);
        // The taken name gets "_1" after its base name, before the extension.
        QCOMPARE(QFileInfo(restored).fileName(), "re_" + QFileInfo(a.fname).completeBaseName() + "_1.jpg");
        QCOMPARE(readAll(restored), QByteArray("first"));
        QCOMPARE(readAll(redir + "/re_" + a.fname), QByteArray("older"));
        QCOMPARE(count("c_pdfile"), 0);
        // leftover stays empty here.
        QVERIFY(leftover.isEmpty());
        // A row withdrawn elsewhere is not withdrawn twice.
        QVERIFY_THROWS_EXCEPTION(VzError, s.withdrawSheet({a.xbun, a.fpath, a.fname}));
    }

    void withdrawalIntoMissingRestoreFolderIsRefused() {
        SheetStore ok = make(SheetKind::Zi);
        const MapSheet m = ok.registerSheet(reg(scan("a.jpg")));
        // This store's restore folder was never created; it uses the default file operations and
        // no fixed clock.
        SheetStore s(SheetKind::Zi, savedir, tmp->path() + "/nowhere");
        QVERIFY(!s.restoreFolderExists());
        try {
            s.withdrawSheet({m.xbun, m.fpath, m.fname});
            QFAIL("withdrawn into a missing folder");
        } catch (const VzError& e) {
            // The refusal carries exactly the store's missing-folder message.
            QCOMPARE(e.text(), SheetStore::noRestoreMessage());
        }
        // The refusal leaves both the row and its file in place.
        QCOMPARE(count("c_zifile"), 1);
        QVERIFY(QFile::exists(s.filePath(m.fpath, m.fname)));
    }

    void withdrawalFailingAtAnyStepKeepsRowAndFileTogether() {
        // A throw keeps the row with its file at the stored place. Without a throw, the row is
        // gone and the file sits in the restore folder under its re_ name.
        for (int step = 1;; ++step) {
            SheetStore plain = make(SheetKind::Zi);
            const MapSheet m = plain.registerSheet(reg(scan(QString("w%1.jpg").arg(step))));
            FaultyFileOps ops;
            ops.failAtStep(step);
            SheetStore s = make(SheetKind::Zi, ops);
            bool threw = false;
            try {
                s.withdrawSheet({m.xbun, m.fpath, m.fname});
            } catch (const VzError&) {
                threw = true;
            }
            const auto row = s.sheet(m.xbun);
            if (threw) {
                QVERIFY(row);
                QVERIFY(QFile::exists(s.filePath(m.fpath, m.fname)));
            } else {
                QVERIFY(!row);
                QVERIFY(QFile::exists(redir + "/re_" + m.fname));
            }
            if (!ops.failed()) break;
            QVERIFY(step < 40);
        }
    }
};

QTEST_MAIN(TestSheetStore)
#include "tst_sheet_store.moc"
