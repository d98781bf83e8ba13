// Every changing command of the book, sheet and category stores, run by a user of each rights
// level: the levels the main window offers a window to may run its commands, all others are
// refused before anything changes (rows and store files as they were).
#include "books/idn_store.h"
#include "books/pending_book.h"
#include "idn_fixture.h"
#include "pending_fixture.h"
#include "platform/vz_error.h"
#include "sheets/sheet_store.h"
#include "shell/dispatch.h"
#include "shell/gubun_store.h"
#include "shell/login_state.h"
#include "store_fixture.h"
#include "test_support.h"

#include <QMap>
#include <QtTest>
#include <functional>

namespace {

constexpr int kAdmin = 1;   // the member who registered everything the commands work on
constexpr int kOther = 5;   // the member running the command (unless it is his own book)

// What one command works on, made by the administrator before the command runs.
struct World {
    // Both fixtures write their store paths into the settings: IdnFixture under [idn],
    // PendingFixture under [kp] and [bb].
    IdnFixture idn;
    PendingFixture books;
    QTemporaryDir sheetsTmp;
    // These initializers use sheetsTmp, so it must stay declared above them.
    QString sheetStore = sheetsTmp.path() + "/store", sheetRestore = sheetsTmp.path() + "/restore";
    qint64 idnBook = 0, kpBook = 0, bbBook = 0;
    // Filled by build, keyed by each sheet kind's code, so the change and withdraw commands can
    // find the sheet they work on.
    QMap<QString, MapSheet> sheets;

    World() {
        QDir().mkpath(sheetStore);
        QDir().mkpath(sheetRestore);
    }
    // Each call makes a fresh store object on the fixture's folders; no store object is kept
    // between commands.
    IdnStore idnStore() { return IdnStore(idn.storeDir); }
    PendingBookStore bookStore(BookKind k) { return PendingBookStore(k, books.storeDir, books.reDir); }
    SheetStore sheetStoreOf(SheetKind k) { return SheetStore(k, sheetStore, sheetRestore); }
    // Writes a small green JPEG under scans/, creating any subfolder the name needs, and returns
    // its path.
    QString sheetScan(const QString& name) {
        const QString p = sheetsTmp.path() + "/scans/" + name;
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        QDir().mkpath(QFileInfo(p).path());
        img.save(p, "JPEG");
        return p;
    }
    // The resolution book and the map sheets are always registered by kAdmin. The control-point
    // and clan books are registered by bookOwner, so passing kOther makes the clerk, who later
    // runs the command as kOther, their owner. The resolution book gets three pages, with page 2
    // made an application. The kp and bb books get two scans each, in separate subfolders so their
    // files do not clash.
    void build(int bookOwner) {
        vztest::setUser(PowerSystem, kAdmin, "admin");
        idnBook = idn.registerBook(3);
        idn.enterApplication(idnBook, 2, "홍길동", IdnParcel{});
        vztest::setUser(PowerSystem, bookOwner, "owner");
        kpBook = bookStore(BookKind::Kp).registerBook("12", "표석", books.scans(2, "jpg", "kp")).xcode;
        bbBook = bookStore(BookKind::Bb).registerBook("13", "종중", books.scans(2, "jpg", "bb")).xcode;
        vztest::setUser(PowerSystem, kAdmin, "admin");
        // Each sheet kind gets one sheet at xcode 12345, doho 3.
        for (SheetKind k : {SheetKind::Zi, SheetKind::Wd, SheetKind::Pd}) {
            SheetRegistration r;
            r.xcode = "12345";
            r.doho = "3";
            r.scanPath = sheetScan(SheetKindInfo::of(k).code + ".jpg");
            sheets[SheetKindInfo::of(k).code] = sheetStoreOf(k).registerSheet(r);
        }
    }
    // Rows of every table the commands touch and every file of the three stores.
    QStringList snapshot() const {
        // Row counts alone would miss edits made in place. The kind sums, the titles and the doho
        // values catch those, and the file listings of the three stores catch file moves. An
        // allowed command must change this list; a refused one must leave it equal.
        QStringList s;
        for (const char* t : {"c_idnbook", "c_idnfile", "c_idnown", "c_idnbefor", "c_idnafter", "c_kpbook", "c_kpfile",
                              "c_bbbook", "c_bbfile", "c_zifile", "c_wdfile", "c_pdfile", "c_gubun1", "c_gubun2"})
            s << QString("%1=%2").arg(t).arg(vztest::rowCount(t));
        // COALESCE turns the sum over an empty table into 0 instead of NULL, keeping the text
        // stable when rows disappear.
        s << "kp kinds=" + vztest::scalar("SELECT COALESCE(SUM(bkind), 0) FROM c_kpfile").toString();
        s << "bb kinds=" + vztest::scalar("SELECT COALESCE(SUM(bkind), 0) FROM c_bbfile").toString();
        s << "idn kinds=" + vztest::scalar("SELECT COALESCE(SUM(xkind), 0) FROM c_idnfile").toString();
        s << "titles=" + vztest::scalar("SELECT bname FROM c_kpbook").toString()
                 + vztest::scalar("SELECT bname FROM c_bbbook").toString()
                 + vztest::scalar("SELECT bname FROM c_idnbook").toString();
        s << "sheets=" + vztest::scalar("SELECT doho FROM c_zifile").toString()
                 + vztest::scalar("SELECT doho FROM c_wdfile").toString()
                 + vztest::scalar("SELECT doho FROM c_pdfile").toString();
        s << vztest::snapshotFiles(idn.storeDir) << vztest::snapshotFiles(books.storeDir)
          << vztest::snapshotFiles(sheetStore);
        return s;
    }
};

using Command = std::function<void(World&)>;

// One command together with the levels that may run it; each case becomes one data row per level.
struct CommandCase {
    QString name;
    Command run;
    QList<int> allowed;   // the rights levels that may run it
    bool ownBook = false; // the book the command works on was registered by the user himself
};

// Page 2 was entered with xkind 5, so changing it to this entry alters the idn kinds sum in the
// snapshot.
IdnPageEntry plainKind() {
    IdnPageEntry e;
    e.xkind = 1;
    return e;
}

// Data rows refer to cases by their index here, and the test rebuilds this list on every run. The
// order of cases must therefore stay the same from call to call.
QList<CommandCase> commands() {
    const QList<int> managers{PowerSystem, PowerManager};
    const QList<int> everybody{PowerSystem, PowerManager, PowerUser};
    QList<CommandCase> c;
    // Resolution books: the register and edit windows are offered to levels 0 and 1.
    c << CommandCase{"idn register", [](World& w) {
             IdnRegistration r;
             r.sdate = "2008";
             r.kname = "1";
             r.bname = "새 대장";
             r.pages = w.idn.makeScans(1, "new");
             w.idnStore().registerBook(r);
         }, managers};
    c << CommandCase{"idn insert page", [](World& w) {
             w.idnStore().insertPage(w.idnBook, 1, w.idn.makeScans(1, "ins").first(), 0);
         }, managers};
    c << CommandCase{"idn enter page", [](World& w) {
             IdnStore s = w.idnStore();
             s.enterPage(w.idnBook, 1, s.pages(w.idnBook)[0].fname, plainKind());
         }, managers};
    c << CommandCase{"idn change page", [](World& w) {
             IdnStore s = w.idnStore();
             s.changePage(w.idnBook, 2, s.pages(w.idnBook)[1].fname, plainKind());
         }, managers};
    c << CommandCase{"idn withdraw page", [](World& w) {
             IdnStore s = w.idnStore();
             // Withdraws the last of the three pages into the restore folder.
             s.withdrawPage(w.idnBook, 3, s.pages(w.idnBook)[2].fname, w.idn.redir);
         }, managers};
    c << CommandCase{"idn change book year", [](World& w) {
             w.idnStore().changeBook(w.idnBook, "2009", "2007-15", "바뀐 제목");
         }, managers};
    c << CommandCase{"idn withdraw book", [](World& w) { w.idnStore().withdrawBook(w.idnBook, w.idn.redir); }, managers};
    // Control-point and clan books: register and edit windows are offered to every level; level 2
    // enters the pages of his own books only and never changes or withdraws a book.
    for (BookKind k : {BookKind::Kp, BookKind::Bb}) {
        const QString code = BookKindInfo::of(k).code;
        // The book code is read when the command runs, because World is built only after the cases
        // are made.
        auto bookOf = [k](World& w) { return k == BookKind::Kp ? w.kpBook : w.bbBook; };
        auto classify = [k, bookOf](World& w) {
            PendingBookStore s = w.bookStore(k);
            const BookPage p = s.pages(bookOf(w)).first();
            if (k == BookKind::Kp) s.classifyKpPage(p.xcode, p.fcode, p.fname, 1, "00000", 0, 0, 0);
            else s.classifyBbPage(p.xcode, p.fcode, p.fname, 1, "김씨 종중", "123-45");
        };
        c << CommandCase{code + " register", [k](World& w) {
                 w.bookStore(k).registerBook("20", "새 대장", w.books.scans(1, "jpg", "new"));
             }, everybody};
        // Both cases run the same command and differ only in who built the book. Level 2 may enter
        // pages of its own book but is refused on another's.
        c << CommandCase{code + " enter page of own book", classify, everybody, true};
        c << CommandCase{code + " enter page of another's book", classify, managers};
        // Marked as its own book, so the refusal at level 2 is shown not to depend on ownership.
        c << CommandCase{code + " change book", [k, bookOf](World& w) {
                 w.bookStore(k).changeBook(bookOf(w), "21", "바뀐 제목");
             }, managers, true};
        c << CommandCase{code + " withdraw book", [k, bookOf](World& w) {
                 PendingBookStore s = w.bookStore(k);
                 s.withdrawBook(bookOf(w), s.pages(bookOf(w)));
             }, managers, true};
    }
    // Map sheets: the detailed and closed map registers are offered to level 2; changes and
    // withdrawals need level 0 or 1.
    for (SheetKind k : {SheetKind::Zi, SheetKind::Wd, SheetKind::Pd}) {
        const QString code = SheetKindInfo::of(k).code;
        // A second sheet, doho 4, at the same xcode; the new scan name keeps it from overwriting
        // the scan made by build.
        c << CommandCase{code + " register", [k, code](World& w) {
                 SheetRegistration r;
                 r.xcode = "12345";
                 r.doho = "4";
                 r.scanPath = w.sheetScan("new_" + code + ".jpg");
                 w.sheetStoreOf(k).registerSheet(r);
             }, k == SheetKind::Zi ? managers : everybody};
        c << CommandCase{code + " change", [k, code](World& w) {
                 // The sheet from build is looked up by code, and its xbun, fpath and fname
                 // identify it to the store.
                 const MapSheet m = w.sheets[code];
                 SheetChange ch;
                 ch.xcode = m.xcode;
                 ch.doho = "9";
                 w.sheetStoreOf(k).changeSheet({m.xbun, m.fpath, m.fname}, ch);
             }, managers};
        c << CommandCase{code + " withdraw", [k, code](World& w) {
                 const MapSheet m = w.sheets[code];
                 w.sheetStoreOf(k).withdrawSheet({m.xbun, m.fpath, m.fname});
             }, managers};
    }
    // Category codes: the code window is offered to level 0 only.
    c << CommandCase{"category code", [](World&) {
             // save reports failure through its result rather than by throwing. Any result other
             // than Done is rethrown as VzError so that its message can be compared like every
             // other command's. The callback always answers true.
             const GubunResult r = GubunStore::save(1, 0, {}, "새 구분", [] { return true; });
             if (r.kind != GubunResult::Done) throw VzError(r.message);
         }, {PowerSystem}};
    return c;
}

} // namespace

// Runs every changing command at each rights level, and checks the main window's offered entries
// against the same rights.
class TestCommandRights : public QObject {
    Q_OBJECT

private slots:
    // Every test runs once for each backend listed by VZ_BACKENDS.
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        vztest::makeHome();
    }
    // Resets the user to level -1 so the next test does not inherit the clerk.
    void cleanup() { vztest::setUser(-1, 0, QString()); }

    // Makes one row per command and level, with the expected outcome taken from the case's allowed
    // list. For example, "zi register, level 2" expects a refusal.
    void everyChangingCommandByLevel_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("allowed");
        const QList<CommandCase> all = commands();
        for (int i = 0; i < all.size(); ++i)
            for (int level : {PowerSystem, PowerManager, PowerUser})
                QTest::addRow("%s, level %d", qPrintable(all[i].name), level) << i << level << all[i].allowed.contains(level);
    }
    void everyChangingCommandByLevel() {
        QFETCH(int, command);
        QFETCH(int, level);
        QFETCH(bool, allowed);
        const CommandCase c = commands().at(command);
        World w;
        // A case on the clerk's own book builds its books as kOther, the same member who runs the
        // command.
        w.build(c.ownBook ? kOther : kAdmin);
        const QStringList before = w.snapshot();
        // The clerk's level is set only after build, so setting up the world is never refused.
        vztest::setUser(level, kOther, "clerk");
        QString error;
        // Only VzError is caught; any other exception fails the test.
        try {
            c.run(w);
        } catch (const VzError& e) {
            error = e.text();
        }
        if (allowed) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            // An allowed command must also change something, so a command that silently does
            // nothing fails here.
            QVERIFY(w.snapshot() != before);
        } else {
            // A refusal must give exactly the no-rights message and leave every row and file as it
            // was.
            QCOMPARE(error, WindowDispatch::noRightsMessage());
            QCOMPARE(w.snapshot(), before);
        }
    }

    // A register or edit entry the main window shows a level is one whose commands that level
    // may run; an entry hidden from a level refuses it.
    void offeredEntriesMatchTheCommandRights_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("offered");
        // Levels -1 and 3 appear in no list, so no entry is ever offered to them.
        const QMap<QString, QList<int>> expected{
            {"idn_insert", {0, 1}}, {"idn_select", {0, 1}}, {"kp_insert", {0, 1, 2}}, {"kp_select", {0, 1, 2}},
            {"bb_insert", {0, 1, 2}}, {"bb_select", {0, 1, 2}}, {"zi_insert", {0, 1}}, {"wd_insert", {0, 1, 2}},
            {"pd_insert", {0, 1, 2}}, {"gubun", {0}}};
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            for (int level : {-1, 0, 1, 2, 3})
                QTest::addRow("%s, level %d", qPrintable(it.key()), level) << it.key() << level << it.value().contains(level);
    }
    void offeredEntriesMatchTheCommandRights() {
        QFETCH(QString, entry);
        QFETCH(int, level);
        QFETCH(bool, offered);
        // offeredTo and rightsAllow must agree with the table for the same level; the LoginState
        // has only userpower set.
        QCOMPARE(WindowDispatch::offeredTo(entry, level), offered);
        LoginState s;
        s.userpower = level;
        const WindowDispatch::Entry* e = WindowDispatch::find(entry);
        QVERIFY(e);
        QCOMPARE(WindowDispatch::rightsAllow(*e, s), offered);
    }
};

QTEST_MAIN(TestCommandRights)
#include "tst_command_rights.moc"
