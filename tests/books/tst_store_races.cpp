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
// A third way runs B (a second process) at each file step of A in turn, while A copies: B may
// take away the very stored file A is about to copy. The messages A's clerk reads are counted;
// every refusal must be the kind's message, never a file error.
#include "books/idn_store.h"
#include "books/pending_book.h"
#include "bundles/ck_edit_store.h"
#include "bundles/ck_store.h"
#include "bundles/gdb_store.h"
#include "bundles/mz_store.h"
#include "cards/card_store.h"
#include "platform/db.h"
#include "platform/file_ops.h"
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

const QStringList kKinds = {"ck", "gdb", "idn", "kp", "zi", "mz", "card2"};

// What one race works on: the folders below home and the key of the row both commands target.
struct Ctx {
    QString home;   // ends with "/"
    qint64 key = 0;
    // The file operations of the commands (the clerk's own may run the other workstation at one
    // of its file steps); none: the real ones.
    FileOps* ops = nullptr;

    FileOps& files() const { return ops ? *ops : FileOps::real(); }

    QString store(const QString& kind) const { return home + "store/" + kind + "/"; }
    QString restore(const QString& kind) const { return home + "restore/" + kind + "/"; }
    // A scan in the user's folder (a real JPEG: book pages are looked at as pictures); one that
    // stands there already (written by the other workstation) is taken as it is.
    QString scan(const QString& name) const {
        QDir().mkpath(home + "user");
        const QString path = home + "user/" + name;
        if (QFile::exists(path)) return path;
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(QColor(qHash(name) % 255, 90, 160));
        img.save(path, "JPEG");
        return path;
    }

    CkEditStore ck() const { return CkEditStore(store("ck"), restore("ck"), files()); }
    CkOpenBundle ckOpen() const {
        const auto b = CkStore(store("ck")).bundle(key);
        return b ? CkOpenBundle{key, b->fpath, b->fname} : CkOpenBundle{key, "", ""};
    }
    GdbStore gdb() const { return GdbStore(store("gdb"), restore("gdb"), files()); }
    GdbOpenBundle gdbOpen() const {
        const auto b = gdb().bundle(key);
        return b ? GdbOpenBundle{key, b->fpath, b->fname} : GdbOpenBundle{key, "", ""};
    }
    IdnStore idn() const { return IdnStore(store("idn"), files()); }
    PendingBookStore kp() const { return PendingBookStore(BookKind::Kp, store("kp"), restore("kp"), files()); }
    SheetStore zi() const { return SheetStore(SheetKind::Zi, store("zi"), restore("zi"), files()); }
    OpenSheet ziOpen() const {
        const auto m = zi().sheet(key);
        return m ? OpenSheet{key, m->fpath, m->fname} : OpenSheet{key, "", ""};
    }
    MzStore mz() const { return MzStore(store("mz"), restore("mz"), files()); }
    MzOpenSheet mzOpen() const {
        const auto m = mz().sheet(key);
        return m ? MzStore::opened(*m) : MzOpenSheet{key, "", ""};
    }
    CardStore card() const { return CardStore(CardCollection::Color, store("card2"), restore("card2"), files()); }
    CardRow cardShown() const {
        const auto p = card().page(key);
        return p ? *p : CardRow{};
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

        // Two commands that both take the stored files away: the second finds them moved or
        // withdrawn, whether before its copies, between two of them or after.
        auto ckYearTo = [](const QString& date) {
            return [date](const Ctx& c) {
                CkBundleChange ch;
                ch.surveyDate = date;
                ch.inspectionDate = "0000-00-00";
                ch.xkind = 2;
                c.ck().changeBundle(c.ckOpen(), ch);
            };
        };
        r << Race{"two year moves of one bundle", ckBundle, ckYearTo("2012-06-01"), ckYearTo("2013-06-01"),
                  CkEditStore::goneMessage(), {}, {}};
        r << Race{"bundle withdrawn while it moves to another year", ckBundle, ckWithdraw, ckYear,
                  CkEditStore::goneMessage(), {}, {}};
        auto ckWithdrawAttachment = [](const Ctx& c) {
            const CkAttachment a = CkStore(c.store("ck")).attachments(c.key).value(0);
            c.ck().withdrawAttachment(c.ckOpen(), a.kind, a.fname);
        };
        r << Race{"attachment withdrawn twice", ckBundle, ckWithdrawAttachment, ckWithdrawAttachment,
                  CkEditStore::goneMessage(), {}, {}};
        auto gdbYear = [](const Ctx& c) {
            GdbBundleChange ch;
            ch.surveyDate = "2012-06-01";
            c.gdb().changeBundle(c.gdbOpen(), ch);
        };
        r << Race{"GDB bundle moved to another year while it is withdrawn", gdbBundle, gdbYear, gdbWithdraw,
                  GdbStore::goneMessage(), {}, {}};

        auto mzSheet = [](const Ctx& c) {
            MzRegistration reg;
            reg.scanPath = c.scan("area.jpg");
            reg.year = "2004";
            reg.xkind = 1;
            MzParcel p;
            p.xcode = "25021";
            p.juso1 = 12;
            reg.parcels << p;
            return c.mz().registerSheet(reg).xbun;
        };
        auto mzYear = [](const Ctx& c) {
            MzSheetChange ch;
            ch.year = "2005";
            ch.xkind = 1;
            c.mz().changeSheet(c.mzOpen(), ch);
        };
        auto mzWithdraw = [](const Ctx& c) { c.mz().withdrawSheet(c.mzOpen()); };
        r << Race{"area book moved to another year while it is withdrawn", mzSheet, mzYear, mzWithdraw,
                  MzStore::goneMessage(), {}, {}};

        auto ziMoveTo = [](const QString& xcode) {
            return [xcode](const Ctx& c) {
                SheetChange ch;
                ch.xcode = xcode;
                ch.doho = "7";
                c.zi().changeSheet(c.ziOpen(), ch);
            };
        };
        r << Race{"two village moves of one sheet", ziSheet, ziMoveTo("25023"), ziMove, SheetStore::goneMessage(), {}, {}};
        r << Race{"sheet withdrawn twice", ziSheet, ziWithdraw, ziWithdraw, SheetStore::goneMessage(), {}, {}};

        auto cardPage = [](const Ctx& c) {
            CardPage p;
            p.xcode = "25021";
            p.gubun = 3;
            p.juso1 = 123;
            p.source = c.scan("card.jpg");
            return c.card().registerPages({p}).value(0);
        };
        auto cardMoveTo = [](int lot) {
            return [lot](const Ctx& c) {
                const CardRow shown = c.cardShown();
                CardPage p;
                p.xcode = shown.xcode;
                p.gubun = shown.gubun;
                p.juso1 = lot;
                c.card().changePage(shown, p);
            };
        };
        auto cardWithdraw = [](const Ctx& c) { c.card().withdrawPage(c.cardShown()); };
        r << Race{"two changes of one card page", cardPage, cardMoveTo(124), cardMoveTo(125), CardStore::goneMessage(), {}, {}};
        r << Race{"card page withdrawn twice", cardPage, cardWithdraw, cardWithdraw, CardStore::goneMessage(), {}, {}};

        r << Race{"page withdrawn twice", idnBook, idnWithdrawPage, idnWithdrawPage, IdnStore::pageChangedMessage(), {}, {}};
        r << Race{"book withdrawn while it moves to another year", idnBook, idnWithdrawBook, idnYear("2002"),
                  IdnStore::pageChangedMessage(), {}, {}};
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

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Waits (at most 30 s) until the other workstation puts a file there: it says "go on".
void waitForGo(const QString& path) {
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(path) && t.elapsed() < 30000) QThread::msleep(10);
}

CkBundleChange yearChange(const QString& surveyDate) {
    CkBundleChange ch;
    ch.surveyDate = surveyDate;
    ch.inspectionDate = "0000-00-00";
    ch.xkind = 2;
    return ch;
}

// The slow workstation: moves the survey map to another year with a copy that takes as long as
// the test wants ("copying" ... until home/go-copy), then holds its locked row ("locked" ...
// until home/go-commit).
void slowChange(const Ctx& c) {
    FaultyFileOps ops;
    bool copying = false;
    ops.setHook([&](FileOps::Op op, const QString&) {
        if (op != FileOps::Op::Copy || copying) return;
        copying = true;
        say("copying");
        waitForGo(c.home + "go-copy");
    });
    Db::onNextRowLock([&] {
        say("locked");
        waitForGo(c.home + "go-commit");
    });
    CkEditStore(c.store("ck"), c.restore("ck"), ops).changeBundle(c.ckOpen(), yearChange("2012-06-01"));
}

// The second workstation: runs B of the race on its own connection and says what happened.
// "slow change": slowChange(); "insert N": a page inserted at N into the book as it reads it.
int raceChild(const QString& raceName, const QString& home, qint64 key) {
    const ProfileFile ini(home + "limbrix.ini");
    QString err;
    if (!Db::connect(DbConfig::fromProfile(ini, home), &err)) {
        std::printf("error\t%s\n", qPrintable(err));
        return 2;
    }
    loginAsManager();
    if (raceName == QLatin1String("slow change")) {
        try {
            slowChange(Ctx{home, key});
            say("done");
        } catch (const VzError& e) {
            say("refused\t" + e.text());
        }
        return 0;
    }
    const Race* race = raceNamed(raceName);
    Race insertion;
    if (raceName.startsWith(QLatin1String("insert "))) {
        const int at = raceName.section(' ', 1).toInt();
        insertion.b = [at](const Ctx& c) { c.idn().insertPage(c.key, at, c.scan("b.jpg"), 0); };
        race = &insertion;
    }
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

    void writeIni(int lockTimeout = DbConfig::kDefaultLockTimeout) {
        QSqlDatabase db = Db::database();
        QStringList l{"[public]", "db_lock_timeout=" + QString::number(lockTimeout)};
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

    void startChild(QProcess& child, const QString& mode) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VZ_RACE_CHILD", mode);
        env.insert("VZ_RACE_HOME", ctx.home);
        env.insert("VZ_RACE_KEY", QString::number(ctx.key));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
    }

    // The next line the child writes (waits at most 20 s).
    static QString nextLine(QProcess& child) {
        QElapsedTimer t;
        t.start();
        while (!child.canReadLine() && t.elapsed() < 20000) child.waitForReadyRead(100);
        return QString::fromUtf8(child.readLine()).trimmed();
    }

    // Another process (a workstation, the check) comes to wait for a lock this one holds.
    static void waitUntilItWaits(QProcess& other) {
        if (Db::isPostgres(Db::database())) {
            // Its lock request stands not granted while this one holds the row.
            bool waiting = false;
            QElapsedTimer t;
            for (t.start(); !waiting && t.elapsed() < 20000; QThread::msleep(20))
                waiting = vztest::scalar("select count(*) from pg_locks where not granted").toInt() > 0;
            QVERIFY2(waiting, "the other process never waited for the lock");
        } else {
            // Its BEGIN IMMEDIATE waits for the write lock this one holds (busy timeout).
            QThread::msleep(300);
            QVERIFY2(other.state() == QProcess::Running, "the other process did not wait for the write lock");
        }
    }

    // A's row is locked: B starts in a second process and must come to wait for it.
    void startBlockedChild(QProcess& child, const QString& raceName) {
        startChild(child, raceName);
        QCOMPARE(nextLine(child), QString("reading done"));
        waitUntilItWaits(child);
    }

    // This process's connection as a workstation opens it with the settings file of the home.
    void connectWithIni() {
        QString err;
        QVERIFY2(Db::connect(DbConfig::fromProfile(ProfileFile(ctx.home + "limbrix.ini"), ctx.home), &err), qPrintable(err));
    }

    static qint64 registerCk(const Ctx& c, const QString& scan, const QString& date) {
        CkRegistration reg;
        reg.scanPath = c.scan(scan);
        reg.surveyDate = date;
        reg.values.xkind = 2;
        reg.parcels << vztest::ckParcel("25021", 0, 12, 3, "01", 10, 20);
        reg.attachments << CkAttachmentSource{1, c.scan("plan_" + scan)};
        return CkStore(c.store("ck")).registerBundle(reg).xbun;
    }

    // The pages of the book in order: "p1".."p3" for the registered ones, "A" and "B" for the
    // pages whose bytes are those of the two inserted scans, "?" otherwise.
    QString pageOrder(const IdnBookView& before, const QByteArray& a, const QByteArray& b) const {
        QStringList out;
        const IdnStore s = ctx.idn();
        int n = 0;
        for (const IdnPage& p : s.pages(ctx.key)) {
            if (p.fcode != ++n) return "pages not numbered 1..n";
            QString name = "?";
            for (int i = 0; i < before.pages.size(); ++i)
                if (before.pages[i].fname == p.fname) name = "p" + QString::number(i + 1);
            const QByteArray bytes = vztest::readAll(s.filePath(p.fpath, p.fname));
            if (bytes == a) name = "A";
            if (bytes == b) name = "B";
            out << name;
        }
        return out.join(' ');
    }

    // Runs the set-up tool's check on the home; returns its exit code and output.
    QPair<int, QString> runCheck(QProcess& p, const QStringList& extra, bool wait = true) {
        p.start(vztest::vzadminPath(), QStringList{"check", "--home", ctx.home} + extra);
        if (!p.waitForStarted()) return {-1, "not started"};
        if (!wait) return {0, QString()};
        return finishCheck(p);
    }
    static QPair<int, QString> finishCheck(QProcess& p) {
        if (!p.waitForFinished(60000)) return {-1, "did not end"};
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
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

    // The clerk's command A has read its document and is copying its files (no lock held yet)
    // when the other workstation's command B, a second process, runs to its end: before A's
    // first file step, before any name A reserves or any copy, after its copies. B may have moved
    // or withdrawn the very stored file A is about to copy. Whatever step B comes at, the clerk
    // must read the kind's message, never a file error, and nothing may be left behind. The
    // messages the clerk sees are counted.
    void otherCommandAtEachFileStepGivesTheKindsMessage() {
        int runs = 0, wentThrough = 0, refusals = 0, kindsMessages = 0, fileErrors = 0;
        QStringList wrong;
        // One office for every race: each run registers a document of its own.
        for (const Race& r : races()) {
            int racesRun = 0;
            for (int at = 1;; ++at) {
                ctx.key = r.setup(ctx);
                QVERIFY(ctx.key > 0);
                FaultyFileOps ops;
                bool transaction = false;
                // The moments where what stands in the folders can differ for A: before its
                // first file step, before each name it reserves, each copy, each flush of a
                // folder (after its copies); checks of the folders in between see the same.
                int steps = 0, moments = 0;
                bool bFirst = false;    // B came before A's first file step
                QString where, bSaid;
                Db::onNextTransaction([&] { transaction = true; });
                ops.setHook([&](FileOps::Op op, const QString& path) {
                    const bool first = ++steps == 1;
                    const bool moment = first || op == FileOps::Op::Reserve || op == FileOps::Op::Copy
                                        || op == FileOps::Op::SyncDir;
                    if (transaction || !moment || ++moments != at) return;
                    bFirst = first;
                    where = FileOps::opName(op) + ' ' + QDir(ctx.home).relativeFilePath(path);
                    QProcess child;
                    startChild(child, r.name);
                    if (!child.waitForFinished(30000)) child.kill();
                    bSaid = QString::fromUtf8(child.readAllStandardOutput()).trimmed().section('\n', -1);
                });
                Ctx a = ctx;
                a.ops = &ops;
                const QString said = vztest::expectError([&] { r.a(a); });
                Db::onNextTransaction(nullptr);
                if (where.isEmpty()) break;   // A has no file step left before its transaction
                ++runs;
                ++racesRun;
                const QString run = QStringLiteral("%1, B at moment %2 (%3)").arg(r.name).arg(at).arg(where);
                if (bSaid != QLatin1String("done")) wrong << run + ": B " + bSaid;
                if (said.isEmpty()) {
                    // At A's first file step B may come before A's own reads (a withdrawal
                    // checks its restore folder first): A then works on the document as B left it.
                    if (bFirst) ++wentThrough;
                    else wrong << run + ": A went through";
                    continue;
                }
                ++refusals;
                if (said == r.refusal) ++kindsMessages;
                else wrong << run + ": " + said;
                if (said.contains(ctx.home) || said.contains(QStringLiteral("파일을"))) ++fileErrors;
                for (const QString& s : r.aSources)
                    if (!QFile::exists(ctx.home + "user/" + s)) wrong << run + ": " + s + " left the user's folder";
            }
            if (racesRun > 0) checkNothingLeftBehind({}, r.name + " at every step");
        }
        qInfo("%s: the other workstation at each file step: %d runs, %d went through, %d refusals, "
              "%d with the kind's message, %d file errors",
              qPrintable(vztest::currentBackend()), runs, wentThrough, refusals, kindsMessages, fileErrors);
        // Every run that did not end in the kind's message (or went through where it may) is listed.
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
        QVERIFY2(runs > 2 * races().size(), "the other workstation came at too few steps");
    }

    // One workstation moves a survey map to another year with a slow copy. While it copies it
    // holds no lock: another workstation registers an unrelated map at once. While it holds its
    // row (the short transaction at the end), a change of the same map elsewhere waits at most
    // the lock timeout and then gets the kind's message, not an endless wait or the database's
    // words.
    void slowCopyHoldsNoLockAndALockWaitEndsWithTheKindsMessage() {
        writeIni(1);
        connectWithIni();
        ctx.key = registerCk(ctx, "map.jpg", "2011-06-01");
        QProcess child;
        startChild(child, "slow change");
        QCOMPARE(nextLine(child), QString("copying"));   // copying, no row locked yet

        const QString registered = vztest::expectError([&] { registerCk(ctx, "other.jpg", "2011-07-01"); });
        QVERIFY2(registered.isEmpty(), qPrintable(registered));
        QVERIFY2(!child.canReadLine() && child.state() == QProcess::Running, "the slow copy ended before the registration");
        QCOMPARE(vztest::scalar("select count(*) from c_ckfile").toInt(), 2);

        vztest::writeFile(ctx.home + "go-copy", "");
        QCOMPARE(nextLine(child), QString("locked"));
        const QString refused = vztest::expectError([&] { ctx.ck().changeBundle(ctx.ckOpen(), yearChange("2013-06-01")); });
        QVERIFY2(refused.startsWith(CkEditStore::goneMessage()) && refused.contains(Db::busyMessage()), qPrintable(refused));
        QVERIFY2(!child.canReadLine() && child.state() == QProcess::Running, "the refusal came only after the other command ended");

        vztest::writeFile(ctx.home + "go-commit", "");
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), QString("done"));
        QCOMPARE(CkStore(ctx.store("ck")).bundle(ctx.key)->fpath, QString("2012\\"));
        checkNothingLeftBehind({}, "the change here");
    }

    // Two clerks add a page to one book, both windows showing pages 1..3. Whoever commits first,
    // both pages land, each before the page its clerk chose (or after the last page), and the
    // book is numbered 1..5. between: B goes through after A copied its scan and before A's
    // transaction; blocking: B (a second process) waits for A's locked book.
    void concurrentInsertionsBothGoWhereChosen_data() {
        QTest::addColumn<int>("aAt");
        QTest::addColumn<int>("bAt");
        QTest::addColumn<bool>("blocking");
        QTest::addColumn<QString>("order");
        QTest::newRow("A before 2, B at the end; B first") << 2 << 4 << false << "p1 A p2 p3 B";
        QTest::newRow("A before 2, B at the end; A first") << 2 << 4 << true << "p1 A p2 p3 B";
        QTest::newRow("both at the end; B first") << 4 << 4 << false << "p1 p2 p3 B A";
        QTest::newRow("both at the end; A first") << 4 << 4 << true << "p1 p2 p3 A B";
        QTest::newRow("both before 2; B first") << 2 << 2 << false << "p1 B A p2 p3";
        QTest::newRow("both before 2; A first") << 2 << 2 << true << "p1 A B p2 p3";
        QTest::newRow("A before 3, B before 1; B first") << 3 << 1 << false << "B p1 p2 A p3";
        QTest::newRow("A before 3, B before 1; A first") << 3 << 1 << true << "B p1 p2 A p3";
    }
    void concurrentInsertionsBothGoWhereChosen() {
        QFETCH(int, aAt);
        QFETCH(int, bAt);
        QFETCH(bool, blocking);
        QFETCH(QString, order);
        ctx.key = raceNamed("two year changes of one book")->setup(ctx);
        const IdnBookView shown = *ctx.idn().view(ctx.key);   // what A's window shows
        const QString a = ctx.scan("a.jpg");
        const QByteArray aBytes = vztest::readAll(a);
        const QByteArray bBytes = vztest::readAll(ctx.scan("b.jpg"));
        const QString mode = QStringLiteral("insert %1").arg(bAt);
        QProcess child;
        bool bRan = false;
        if (blocking) {
            Db::onNextRowLock([&] {
                startBlockedChild(child, mode);
                bRan = true;
            });
        } else {
            Db::onNextTransaction([&] {
                ctx.idn().insertPage(ctx.key, bAt, ctx.scan("b.jpg"), 0);
                bRan = true;
            });
        }
        const QString aError = vztest::expectError([&] { ctx.idn().insertPage(shown, aAt, a, 0); });
        QVERIFY(bRan);
        QCOMPARE(aError, QString());
        if (blocking) {
            QVERIFY(child.waitForFinished(30000));
            QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), QString("done"));
        }
        QCOMPARE(pageOrder(shown, aBytes, bBytes), order);
        checkNothingLeftBehind({}, "nothing");
    }

    // The check with --quarantine run while a page insertion stands between its copy and its
    // commit. Within the grace period the new file is left alone. Without one, while the command
    // holds its row the check waits for the store rows' lock and then finds the file named; run
    // before the command's transaction it takes the file, and the command then stops without
    // naming it. Either way no row is left without its file and the check afterwards is clean.
    void checkBesideACommandBetweenCopyAndCommit_data() {
        QTest::addColumn<bool>("holdingRow");
        QTest::addColumn<bool>("grace");
        QTest::addColumn<bool>("commandGoesThrough");
        QTest::newRow("before its transaction, within the grace period") << false << true << true;
        QTest::newRow("holding its row, no grace period") << true << false << true;
        QTest::newRow("before its transaction, no grace period") << false << false << false;
    }
    void checkBesideACommandBetweenCopyAndCommit() {
        QFETCH(bool, holdingRow);
        QFETCH(bool, grace);
        QFETCH(bool, commandGoesThrough);
        QVERIFY2(!vztest::vzadminPath().isEmpty(), "build the set-up tool first");
        ctx.key = raceNamed("two year changes of one book")->setup(ctx);
        const QString quarantine = ctx.home + "quarantine";
        QStringList flags{"--quarantine", quarantine};
        if (!grace) flags << "--grace" << "0";
        QProcess check;
        QPair<int, QString> checked{-1, QString()};
        if (holdingRow) {
            Db::onNextRowLock([&] {
                runCheck(check, flags, false);
                waitUntilItWaits(check);
            });
        } else {
            Db::onNextTransaction([&] { checked = runCheck(check, flags); });
        }
        const QString error = vztest::expectError([&] { ctx.idn().insertPage(ctx.key, 1, ctx.scan("added.jpg"), 0); });
        if (holdingRow) checked = finishCheck(check);
        const int pages = int(ctx.idn().pages(ctx.key).size());
        if (commandGoesThrough) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QVERIFY2(checked.first == 0 && !checked.second.contains("quarantined"), qPrintable(checked.second));
            QCOMPARE(pages, 4);
            QVERIFY(vztest::entriesBelow(quarantine).isEmpty());
        } else {
            QVERIFY2(error.contains(QStringLiteral("저장한 파일이 없어졌습니다")), qPrintable(error));
            QVERIFY2(checked.first == 3 && checked.second.contains("quarantined"), qPrintable(checked.second));
            QCOMPARE(pages, 3);
            QVERIFY(QFile::exists(ctx.home + "user/added.jpg"));
        }
        checkNothingLeftBehind({}, "nothing");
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
