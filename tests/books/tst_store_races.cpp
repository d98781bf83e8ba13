// Two workstations on one row: command A has read what it works on, command B runs to its end,
// then A goes on. Each race runs two ways:
//  - between: B runs after A's reads and copies and before A's transaction begins
//    (Db::onNextTransaction); A must then find the row changed when it reads it again, locked,
//    and refuse, taking its copies away again.
//  - blocking: A has locked its row (Db::onNextRowLock) when B starts in a second process, on its
//    own connection. B copies its files, then must wait for A (PostgreSQL: its row lock shows as
//    not granted; SQLite: its BEGIN IMMEDIATE waits), then find the row changed and refuse.
// Either way exactly the one command is refused with its kind's message, and afterwards the
// consistency check of the set-up tool finds nothing: no row without its file, no store file that
// no row names, no attachment or page row without its bundle or book, and the refused command's
// own file still in the user's folder.
#include "books/idn_store.h"
#include "books/pending_book.h"
#include "bundles/ck_edit_store.h"
#include "bundles/ck_store.h"
#include "bundles/gdb_store.h"
#include "platform/db.h"
#include "platform/profile_file.h"
#include "platform/vz_error.h"
#include "sheets/sheet_store.h"
#include "shell/login_state.h"
#include "shell/store_check.h"
#include "store_fixture.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <QtTest>
#include <cstdio>
#include <functional>

namespace {

const QStringList kKinds = {"ck", "gdb", "idn", "kp", "zi"};

// What one race works on: the folders below home and the key of the row both commands target.
struct Ctx {
    QString home;   // ends with "/"
    qint64 key = 0;

    QString store(const QString& kind) const { return home + "store/" + kind + "/"; }
    QString restore(const QString& kind) const { return home + "restore/" + kind + "/"; }
    // A scan in the user's folder (a real JPEG: book pages are looked at as pictures).
    QString scan(const QString& name) const {
        QDir().mkpath(home + "user");
        const QString path = home + "user/" + name;
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(QColor(qHash(name) % 255, 90, 160));
        img.save(path, "JPEG");
        return path;
    }

    CkEditStore ck() const { return CkEditStore(store("ck"), restore("ck")); }
    CkOpenBundle ckOpen() const {
        const auto b = CkStore(store("ck")).bundle(key);
        return b ? CkOpenBundle{key, b->fpath, b->fname} : CkOpenBundle{key, "", ""};
    }
    GdbStore gdb() const { return GdbStore(store("gdb"), restore("gdb")); }
    GdbOpenBundle gdbOpen() const {
        const auto b = gdb().bundle(key);
        return b ? GdbOpenBundle{key, b->fpath, b->fname} : GdbOpenBundle{key, "", ""};
    }
    IdnStore idn() const { return IdnStore(store("idn")); }
    PendingBookStore kp() const { return PendingBookStore(BookKind::Kp, store("kp"), restore("kp")); }
    SheetStore zi() const { return SheetStore(SheetKind::Zi, store("zi"), restore("zi")); }
    OpenSheet ziOpen() const {
        const auto m = zi().sheet(key);
        return m ? OpenSheet{key, m->fpath, m->fname} : OpenSheet{key, "", ""};
    }
};

struct Race {
    QString name;
    std::function<qint64(const Ctx&)> setup;   // registers the row, returns its key
    std::function<void(const Ctx&)> a, b;
    QString refusal;                           // the kind's "changed elsewhere" message
    QStringList aSources, bSources;            // user files A and B take (they stay when refused)
    // Blocking: B, having waited, still finds the row as it read it and may go on.
    bool bGoesOnAfterWaiting = false;
};

const QList<Race>& races() {
    static const QList<Race> all = [] {
        QList<Race> r;
        auto ckBundle = [](const Ctx& c) {
            CkRegistration reg;
            reg.scanPath = c.scan("map.jpg");
            reg.surveyDate = "2011-06-01";
            reg.values.xkind = 2;
            reg.parcels << vztest::ckParcel("25021", 0, 12, 3, "01", 10, 20);
            reg.attachments << CkAttachmentSource{1, c.scan("plan.jpg")};
            return CkStore(c.store("ck")).registerBundle(reg).xbun;
        };
        auto ckAttach = [](const Ctx& c) { c.ck().addAttachment(c.ckOpen(), c.scan("late.jpg"), 3); };
        auto ckWithdraw = [](const Ctx& c) { c.ck().withdrawBundle(c.ckOpen()); };
        r << Race{"attachment added while its bundle is withdrawn", ckBundle, ckAttach, ckWithdraw,
                  CkEditStore::goneMessage(), {"late.jpg"}, {}};
        r << Race{"bundle withdrawn while an attachment is added", ckBundle, ckWithdraw, ckAttach,
                  CkEditStore::goneMessage(), {}, {"late.jpg"}};
        auto ckYear = [](const Ctx& c) {
            CkBundleChange ch;
            ch.surveyDate = "2012-06-01";
            ch.inspectionDate = "0000-00-00";
            ch.xkind = 2;
            c.ck().changeBundle(c.ckOpen(), ch);
        };
        r << Race{"bundle moved to another year while an attachment is added", ckBundle, ckYear, ckAttach,
                  CkEditStore::goneMessage(), {}, {"late.jpg"}};

        auto gdbBundle = [](const Ctx& c) {
            GdbRegistration reg;
            reg.gdbPath = c.home + "user/survey.gdb";
            vztest::writeFile(reg.gdbPath, "gdb data");
            reg.surveyDate = "2011-06-01";
            reg.parcels << GdbParcel{"25021", 0, 12, 3, "01"};
            reg.attachments << GdbAttachmentSource{0, c.scan("points.jpg")};
            return c.gdb().registerBundle(reg).xbun;
        };
        auto gdbAttach = [](const Ctx& c) { c.gdb().addAttachment(c.gdbOpen(), c.scan("late.jpg"), 1); };
        auto gdbWithdraw = [](const Ctx& c) { c.gdb().withdrawBundle(c.gdbOpen()); };
        r << Race{"GDB attachment added while its bundle is withdrawn", gdbBundle, gdbAttach, gdbWithdraw,
                  GdbStore::goneMessage(), {"late.jpg"}, {}};
        r << Race{"GDB bundle withdrawn while an attachment is added", gdbBundle, gdbWithdraw, gdbAttach,
                  GdbStore::goneMessage(), {}, {"late.jpg"}};

        auto idnBook = [](const Ctx& c) {
            IdnRegistration reg;
            reg.sdate = "2001";
            reg.kname = "1";
            reg.bname = "결의서";
            reg.pages = {c.scan("p1.jpg"), c.scan("p2.jpg"), c.scan("p3.jpg")};
            return c.idn().registerBook(reg).xcode;
        };
        auto idnInsert = [](const Ctx& c) { c.idn().insertPage(c.key, 1, c.scan("added.jpg"), 0); };
        auto idnWithdrawBook = [](const Ctx& c) { c.idn().withdrawBook(c.key, c.restore("idn")); };
        auto idnYear = [](const QString& year) {
            return [year](const Ctx& c) { c.idn().changeBook(c.key, year, "1", "결의서"); };
        };
        auto idnWithdrawPage = [](const Ctx& c) {
            c.idn().withdrawPage(c.key, 2, c.idn().pages(c.key).value(1).fname, c.restore("idn"));
        };
        r << Race{"page inserted while its book is withdrawn", idnBook, idnInsert, idnWithdrawBook,
                  IdnStore::pageChangedMessage(), {"added.jpg"}, {}};
        r << Race{"book withdrawn while a page is inserted", idnBook, idnWithdrawBook, idnInsert,
                  IdnStore::pageChangedMessage(), {}, {"added.jpg"}};
        r << Race{"two year changes of one book", idnBook, idnYear("2003"), idnYear("2002"),
                  IdnStore::pageChangedMessage(), {}, {}};
        // Between: the withdrawal finds its page renumbered and is refused. Blocking: the
        // insertion goes before page 1 as its window showed; that page still stands after the
        // withdrawal of page 2, so it waits and goes on.
        r << Race{"page withdrawn while a page is inserted before it", idnBook, idnWithdrawPage, idnInsert,
                  IdnStore::pageChangedMessage(), {}, {"added.jpg"}, true};

        auto kpBook = [](const Ctx& c) {
            QList<BookPageSource> pages{{1, c.scan("k1.jpg")}, {2, c.scan("k2.jpg")}};
            return c.kp().registerBook("7", "표석", pages).xcode;
        };
        auto kpWithdraw = [](const Ctx& c) { c.kp().withdrawBook(c.key, c.kp().pages(c.key)); };
        auto kpClassify = [](const Ctx& c) {
            c.kp().classifyKpPage(c.key, 1, c.kp().pages(c.key).value(0).fname, 1, "25021", 0, 12, 3);
        };
        // The classification changes no page's place: the withdrawal waits for it, then goes on.
        r << Race{"page classified while its book is withdrawn", kpBook, kpClassify, kpWithdraw,
                  PendingBookStore::goneMessage(), {}, {}, true};
        r << Race{"book withdrawn twice", kpBook, kpWithdraw, kpWithdraw, PendingBookStore::goneMessage(), {}, {}};

        auto ziSheet = [](const Ctx& c) {
            SheetRegistration reg;
            reg.scanPath = c.scan("sheet.jpg");
            reg.xcode = "25021";
            reg.doho = "7";
            return c.zi().registerSheet(reg).xbun;
        };
        auto ziMove = [](const Ctx& c) {
            SheetChange ch;
            ch.xcode = "25022";
            ch.doho = "7";
            c.zi().changeSheet(c.ziOpen(), ch);
        };
        auto ziWithdraw = [](const Ctx& c) { c.zi().withdrawSheet(c.ziOpen()); };
        r << Race{"sheet moved to another village while it is withdrawn", ziSheet, ziMove, ziWithdraw,
                  SheetStore::goneMessage(), {}, {}};
        return r;
    }();
    return all;
}

const Race* raceNamed(const QString& name) {
    for (const Race& r : races())
        if (r.name == name) return &r;
    return nullptr;
}

void loginAsManager() {
    Login().dbok = true;
    Login().userpower = PowerSystem;
    Login().usercode = 1;
    Login().userid = "tester";
    Login().localcode = "99930";
}

// The second workstation: runs B of the race on its own connection and says what happened.
int raceChild(const QString& raceName, const QString& home, qint64 key) {
    const ProfileFile ini(home + "limbrix.ini");
    QString err;
    if (!Db::connect(DbConfig::fromProfile(ini, home), &err)) {
        std::printf("error\t%s\n", qPrintable(err));
        return 2;
    }
    loginAsManager();
    const Race* race = raceNamed(raceName);
    if (!race) return 2;
    // Its reads are done when its transaction is about to begin: from here on it waits.
    Db::onNextTransaction([] {
        std::printf("reading done\n");
        std::fflush(stdout);
    });
    try {
        race->b(Ctx{home, key});
        std::printf("done\n");
    } catch (const VzError& e) {
        std::printf("refused\t%s\n", e.text().toUtf8().constData());
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

class TestStoreRaces : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;
    Ctx ctx;

    void writeIni() {
        QSqlDatabase db = Db::database();
        QStringList l{"[public]"};
        if (Db::isPostgres(db))
            l << "db_driver=postgres" << "db_dir=" + db.hostName() << "db_port=" + QString::number(db.port())
              << "db_name=" + db.databaseName() << "db_user=" + db.userName();
        else
            l << "db_driver=sqlite" << "db_dir=" + db.databaseName();
        for (const QString& k : kKinds) {
            l << QString("[%1]").arg(k) << "savedir=" + ctx.store(k) << "redir=" + ctx.restore(k);
            QDir().mkpath(ctx.store(k));
            QDir().mkpath(ctx.restore(k));
        }
        QFile f(ctx.home + "limbrix.ini");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write((l.join('\n') + '\n').toUtf8());
    }

    // A's row is locked: B starts in a second process and must come to wait for it.
    void startBlockedChild(QProcess& child, const QString& raceName) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VZ_RACE_CHILD", raceName);
        env.insert("VZ_RACE_HOME", ctx.home);
        env.insert("VZ_RACE_KEY", QString::number(ctx.key));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QElapsedTimer t;
        t.start();
        while (!child.canReadLine() && t.elapsed() < 20000) child.waitForReadyRead(100);
        const QString first = QString::fromUtf8(child.readLine()).trimmed();
        QCOMPARE(first, QString("reading done"));
        if (Db::isPostgres(Db::database())) {
            // Its lock request stands not granted while A holds the row.
            bool waiting = false;
            for (t.restart(); !waiting && t.elapsed() < 20000; QThread::msleep(20))
                waiting = vztest::scalar("select count(*) from pg_locks where not granted").toInt() > 0;
            QVERIFY2(waiting, "the second command never waited for the locked row");
        } else {
            // Its BEGIN IMMEDIATE waits for the write lock A holds (busy timeout).
            QThread::msleep(300);
            QVERIFY2(child.state() == QProcess::Running, "the second command did not wait for the write lock");
        }
    }

    void checkNothingLeftBehind(const QStringList& refusedSources, const QString& refusedOne) {
        // No attachment, parcel or page row without its bundle or book, no book without pages.
        QCOMPARE(vztest::scalar("select count(*) from c_ckextfile where xbun not in (select xbun from c_ckfile)").toInt(), 0);
        QCOMPARE(vztest::scalar("select count(*) from c_ckjuso where xbun not in (select xbun from c_ckfile)").toInt(), 0);
        QCOMPARE(vztest::scalar("select count(*) from c_gdbextfile where xbun not in (select xbun from c_gdbfile)").toInt(), 0);
        QCOMPARE(vztest::scalar("select count(*) from c_idnfile where xcode not in (select xcode from c_idnbook)").toInt(), 0);
        QCOMPARE(vztest::scalar("select count(*) from c_idnbook where xcode not in (select xcode from c_idnfile)").toInt(), 0);
        QCOMPARE(vztest::scalar("select count(*) from c_kpfile where xcode not in (select xcode from c_kpbook)").toInt(), 0);
        // Every row names a file that exists, every store file is named by a row.
        QList<StoreCheck::KindStore> stores;
        for (const QString& k : kKinds) stores << StoreCheck::KindStore{k, ctx.store(k)};
        // Every file counts, however young: a refused command's copy must be gone.
        const StoreCheck::Report report = StoreCheck::check(Db::database(), stores, {QString(), 0});
        QVERIFY2(report.clean(), qPrintable(refusedOne + " refused, yet: " + report.lines().join('\n')));
        // The refused command took nothing from the user.
        for (const QString& s : refusedSources)
            QVERIFY2(QFile::exists(ctx.home + "user/" + s), qPrintable(s + " left the user's folder"));
    }

private slots:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        loginAsManager();
        QDir(tmp.path() + "/race").removeRecursively();
        ctx = Ctx{tmp.path() + "/race/", 0};
        writeIni();
    }
    void cleanup() {
        Db::onNextTransaction(nullptr);
        Db::onNextRowLock(nullptr);
        vztest::closeBackend();
    }

    void secondCommandIsRefusedAndLeavesNothingBehind_data() {
        QTest::addColumn<QString>("race");
        QTest::addColumn<bool>("blocking");
        for (const Race& r : races()) {
            QTest::newRow(qPrintable("between: " + r.name)) << r.name << false;
            QTest::newRow(qPrintable("blocking: " + r.name)) << r.name << true;
        }
    }
    void secondCommandIsRefusedAndLeavesNothingBehind() {
        QFETCH(QString, race);
        QFETCH(bool, blocking);
        const Race& r = *raceNamed(race);
        ctx.key = r.setup(ctx);
        QVERIFY(ctx.key > 0);
        if (!blocking) {
            bool bRan = false;
            Db::onNextTransaction([&] {
                r.b(ctx);
                bRan = true;
            });
            const QString refused = vztest::expectError([&] { r.a(ctx); });
            QVERIFY2(bRan, "B did not run between A's reading and A's transaction");
            QCOMPARE(refused, r.refusal);
            checkNothingLeftBehind(r.aSources, "A");
            return;
        }
        QProcess child;
        bool started = false;
        Db::onNextRowLock([&] {
            startBlockedChild(child, race);
            started = true;
        });
        const QString aError = vztest::expectError([&] { r.a(ctx); });
        QVERIFY2(started, "A never locked its row");
        QCOMPARE(aError, QString());
        QVERIFY(child.waitForFinished(30000));
        const QString said = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        if (r.bGoesOnAfterWaiting) {
            QCOMPARE(said, QString("done"));
            checkNothingLeftBehind({}, "nothing");
            return;
        }
        QCOMPARE(said, "refused\t" + r.refusal);
        checkNothingLeftBehind(r.bSources, "B");
    }
};

int main(int argc, char** argv) {
    const QString race = qEnvironmentVariable("VZ_RACE_CHILD");
    if (!race.isEmpty()) {
        QCoreApplication app(argc, argv);
        return raceChild(race, qEnvironmentVariable("VZ_RACE_HOME"), qEnvironmentVariable("VZ_RACE_KEY").toLongLong());
    }
    QApplication app(argc, argv);
    TestStoreRaces t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_store_races.moc"
