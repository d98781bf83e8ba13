// One rule for stored files that are gone, in every kind: when the store folder can be reached
// and only a row's file is missing, the command goes on for that row and names the file; when
// the folder itself cannot be reached (share not mounted, year folder gone), the command is
// refused and changes nothing.
#include "books/idn_store.h"
#include "books/pending_book.h"
#include "idn_fixture.h"
#include "pending_fixture.h"
#include "platform/vz_error.h"
#include "sheets/sheet_store.h"
#include "shell/login_state.h"
#include "store_fixture.h"
#include "test_support.h"

#include <QtTest>
#include <functional>

namespace {

// Each test row builds its own World, so stores, folders and rows start fresh: one idn book, one
// kp book filed under folder "12" and one wd sheet with xcode 12345, all registered as the admin
// user set in the constructor.
struct World {
    IdnFixture idn;
    PendingFixture books;
    QTemporaryDir sheetsTmp;
    // The sheet store and restore folders sit under the World's temporary directory, so they are
    // removed along with it.
    QString sheetStore = sheetsTmp.path() + "/store", sheetRestore = sheetsTmp.path() + "/restore";
    qint64 idnBook = 0, kpBook = 0;
    MapSheet sheet;

    World() {
        QDir().mkpath(sheetStore);
        QDir().mkpath(sheetRestore);
        vztest::setUser(PowerSystem, 1, "admin");
        idnBook = idn.registerBook(3);
        kpBook = kp().registerBook("12", "표석", books.scans(2)).xcode;
        // registerSheet is given the path of a real scan image, so a small 40 by 30 JPEG is
        // written first.
        const QString scan = sheetsTmp.path() + "/scan.jpg";
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::darkRed);
        img.save(scan, "JPEG");
        SheetRegistration r;
        r.xcode = "12345";
        r.doho = "3";
        r.scanPath = scan;
        sheet = wd().registerSheet(r);
    }
    IdnStore idnStore() { return IdnStore(idn.storeDir); }
    PendingBookStore kp() { return PendingBookStore(BookKind::Kp, books.storeDir, books.reDir); }
    SheetStore wd() { return SheetStore(SheetKind::Wd, sheetStore, sheetRestore); }

    // Compares row counts in five tables, where the idn and wd files are recorded, and the files
    // under all six folders; any change a command makes shows up here.
    QStringList snapshot() const {
        QStringList s;
        for (const char* t : {"c_idnbook", "c_idnfile", "c_kpbook", "c_kpfile", "c_wdfile"})
            s << QString("%1=%2").arg(t).arg(vztest::rowCount(t));
        // MIN and MAX of fpath are joined, so a command that moves even one idn page to another
        // folder changes the snapshot, not only one that adds or deletes rows.
        s << "idn places=" + vztest::scalar("SELECT MIN(fpath) || MAX(fpath) FROM c_idnfile").toString();
        s << "wd place=" + vztest::scalar("SELECT fpath || fname FROM c_wdfile").toString();
        for (const QString& d : {idn.storeDir, idn.redir, books.storeDir, books.reDir, sheetStore, sheetRestore})
            s << vztest::snapshotFiles(d);
        return s;
    }
};

struct Case {
    QString name;
    // The stored file the command needs (full path) and the folder that holds it.
    std::function<QString(World&)> file;
    // Runs the command; returns the notice it gives for missing files.
    std::function<QString(World&)> run;
};

// n is 1-based: page 2 reads pages()[1], the same entry whose fname the withdraw page case passes.
QString idnPage(World& w, int n) {
    const IdnPage p = w.idnStore().pages(w.idnBook)[n - 1];
    return w.idnStore().filePath(p.fpath, p.fname);
}

// Newline-joined, so the test can look for one path with contains().
QString joinNotice(const QStringList& missing) { return missing.join('\n'); }

// The position of a case in this list is the command number stored in the data rows. cases() is
// called again in the test, so both calls must build the list in the same order.
QList<Case> cases() {
    QList<Case> c;
    c << Case{"idn withdraw page", [](World& w) { return idnPage(w, 2); }, [](World& w) {
                  IdnStore s = w.idnStore();
                  return joinNotice(s.withdrawPage(w.idnBook, 2, s.pages(w.idnBook)[1].fname, w.idn.redir));
              }};
    c << Case{"idn withdraw book", [](World& w) { return idnPage(w, 1); },
              [](World& w) { return joinNotice(w.idnStore().withdrawBook(w.idnBook, w.idn.redir)); }};
    c << Case{"idn change year", [](World& w) { return idnPage(w, 3); }, [](World& w) {
                  return joinNotice(w.idnStore().changeBook(w.idnBook, "2010", "2007-15", "토지이동결의서"));
              }};
    c << Case{"kp withdraw book", [](World& w) {
                  const BookPage p = w.kp().pages(w.kpBook).first();
                  return w.kp().filePath(p.fpath, p.fname);
              }, [](World& w) {
                  QString notice;
                  PendingBookStore s = w.kp();
                  s.withdrawBook(w.kpBook, s.pages(w.kpBook), &notice);
                  return notice;
              }};
    // The sheet's xcode goes from 12345 to 54321 with the same doho. The notice comes back in
    // leftoverMessage rather than through a pointer.
    c << Case{"wd change village", [](World& w) { return w.wd().filePath(w.sheet.fpath, w.sheet.fname); }, [](World& w) {
                  SheetChange ch;
                  ch.xcode = "54321";
                  ch.doho = "3";
                  return w.wd().changeSheet({w.sheet.xbun, w.sheet.fpath, w.sheet.fname}, ch).leftoverMessage;
              }};
    c << Case{"wd withdraw", [](World& w) { return w.wd().filePath(w.sheet.fpath, w.sheet.fname); }, [](World& w) {
                  QString notice;
                  w.wd().withdrawSheet({w.sheet.xbun, w.sheet.fpath, w.sheet.fname}, &notice);
                  return notice;
              }};
    return c;
}

} // namespace

class TestMissingStoreFiles : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs every test once for each global row added here.
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        vztest::makeHome();
    }
    // Clears the logged-in user, so the admin set by World does not carry into the next test.
    void cleanup() { vztest::setUser(-1, 0, QString()); }

    // Two rows per case, e.g. "wd withdraw, file missing" and "wd withdraw, folder unreachable",
    // so six cases give twelve rows.
    void missingFileOrUnreachableFolder_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("folderGone");
        const QList<Case> all = cases();
        for (int i = 0; i < all.size(); ++i) {
            QTest::addRow("%s, file missing", qPrintable(all[i].name)) << i << false;
            QTest::addRow("%s, folder unreachable", qPrintable(all[i].name)) << i << true;
        }
    }
    void missingFileOrUnreachableFolder() {
        QFETCH(int, command);
        QFETCH(bool, folderGone);
        const Case c = cases().at(command);
        World w;
        const QString file = c.file(w);
        // The file must exist first, so the removal below is what makes it missing, not a fixture
        // mistake.
        QVERIFY(QFile::exists(file));
        const QString folder = QFileInfo(file).path();
        // Removes either the whole folder that holds the file or only the file itself.
        QVERIFY(folderGone ? QDir(folder).removeRecursively() : QFile::remove(file));
        // The snapshot is taken after the removal, so only what the command does is compared.
        const QStringList before = w.snapshot();
        QString notice, error;
        // A refusal is a thrown VzError. Its text is kept and notice stays empty.
        try {
            notice = c.run(w);
        } catch (const VzError& e) {
            error = e.text();
        }
        // Refused means an error and an unchanged snapshot. Going on means no error, a notice that
        // names the file in native form (backslashes on Windows), and at least one changed row or
        // file.
        if (folderGone) {
            QVERIFY2(!error.isEmpty(), "a command on an unreachable folder must be refused");
            QCOMPARE(w.snapshot(), before);
        } else {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QVERIFY2(notice.contains(QDir::toNativeSeparators(file)), qPrintable(notice));
            QVERIFY(w.snapshot() != before);
        }
    }
};

QTEST_MAIN(TestMissingStoreFiles)
#include "tst_missing_store_files.moc"
