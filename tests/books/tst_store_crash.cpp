// Commands killed at random moments: a child process runs one command family in a loop (book
// registration, year change, withdrawal, page insertion) and is killed with SIGKILL after a
// random time, a bounded number of times. Afterwards the consistency check of the set-up tool
// finds no row without its file, no book without pages and no stored file sharing its data with
// a file outside the store; the only leftovers are stored files no row names, which the check
// moves to its quarantine folder, after which it finds nothing. A child killed leaves no folder of
// its own behind in the temporary folder: it keeps Qt's settings in the one its test handed it.
#include "books/idn_store.h"
#include "books/pending_book.h"
#include "platform/db.h"
#include "platform/profile_file.h"
#include "platform/vz_error.h"
#include "shell/login_state.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <signal.h>

namespace {

QString toolPath() { return vztest::vzadminPath(); }

QStringList scans(const QString& dir, int n) {
    static int serial = 0;
    QDir().mkpath(dir);
    QStringList out;
    for (int i = 0; i < n; ++i) {
        QImage img(120, 80, QImage::Format_RGB32);
        img.fill(QColor::fromRgb(QRandomGenerator::global()->generate()));
        const QString p = dir + QStringLiteral("/s%1_%2_%3.jpg").arg(QCoreApplication::applicationPid()).arg(++serial).arg(i);
        img.save(p, "JPEG");
        out << p;
    }
    return out;
}

qint64 latestIdnBook() {
    SqlQuery q;
    q.add(QStringLiteral("select max(xcode) as m from c_idnbook"));
    return q.first() ? q.integer(QStringLiteral("m")) : 0;
}

qint64 registerIdn(IdnStore& s, const QString& scanDir, int pages) {
    IdnRegistration r;
    r.sdate = QStringLiteral("2001");
    r.kname = QStringLiteral("1");
    r.bname = QStringLiteral("결의서");
    r.pages = scans(scanDir, pages);
    return s.registerBook(r).xcode;
}

// The child: runs one family of commands until it is killed.
int crashChild(const QString& family, const QString& home) {
    const ProfileFile ini(home + QStringLiteral("limbrix.ini"));
    QString err;
    if (!Db::connect(DbConfig::fromProfile(ini, home), &err)) return 2;
    Login().dbok = true;
    Login().userpower = PowerSystem;
    Login().usercode = 1;
    const QString scanDir = home + QStringLiteral("scans");
    IdnStore idn(ini.readString(QStringLiteral("idn"), QStringLiteral("savedir"), QString()));
    const QString redir = ini.readString(QStringLiteral("idn"), QStringLiteral("redir"), QString());
    PendingBookStore kp(BookKind::Kp, ini.readString(QStringLiteral("kp"), QStringLiteral("savedir"), QString()),
                        ini.readString(QStringLiteral("kp"), QStringLiteral("redir"), QString()));
    for (int round = 0;; ++round) {
        try {
            if (family == QLatin1String("register")) {
                QList<BookPageSource> pages;
                int n = 0;
                for (const QString& p : scans(scanDir, 3)) pages << BookPageSource{++n, p};
                kp.registerBook(QStringLiteral("7"), QStringLiteral("표석"), pages);
                registerIdn(idn, scanDir, 3);
            } else if (family == QLatin1String("change")) {
                qint64 book = latestIdnBook();
                if (book == 0) book = registerIdn(idn, scanDir, 3);
                idn.changeBook(book, round % 2 ? QStringLiteral("2001") : QStringLiteral("2002"), QStringLiteral("1"),
                               QStringLiteral("결의서"));
            } else if (family == QLatin1String("withdraw")) {
                const qint64 book = registerIdn(idn, scanDir, 3);
                idn.withdrawPage(book, 1, idn.pages(book).first().fname, redir);
                idn.withdrawBook(book, redir);
                QList<BookPageSource> pages;
                for (const QString& p : scans(scanDir, 2)) pages << BookPageSource{int(pages.size()) + 1, p};
                const qint64 k = kp.registerBook(QStringLiteral("8"), QStringLiteral("표석"), pages).xcode;
                kp.withdrawBook(k, kp.pages(k));
            } else {
                qint64 book = latestIdnBook();
                if (book == 0) book = registerIdn(idn, scanDir, 1);
                idn.insertPage(book, 1, scans(scanDir, 1).first(), 0);
            }
        } catch (const VzError&) {
            // A refused command changes nothing; go on with the next.
        }
    }
}

} // namespace

class TestStoreCrash : public QObject {
    Q_OBJECT

    QString home;

    void writeIni(const QString& dir) {
        QSqlDatabase db = Db::database();
        QStringList l;
        l << "[public]";
        if (Db::isPostgres(db))
            l << "db_driver=postgres" << "db_dir=" + db.hostName() << "db_port=" + QString::number(db.port())
              << "db_name=" + db.databaseName() << "db_user=" + db.userName();
        else
            l << "db_driver=sqlite" << "db_dir=" + db.databaseName();
        for (const char* k : {"idn", "kp"}) {
            l << QString("[%1]").arg(k) << QString("savedir=%1store/%2/").arg(dir, k)
              << QString("redir=%1restore/%2/").arg(dir, k);
            QDir().mkpath(dir + "store/" + k);
            QDir().mkpath(dir + "restore/" + k);
        }
        QFile f(dir + "limbrix.ini");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write((l.join('\n') + '\n').toUtf8());
    }

    struct Run {
        int code = -1;
        QString out;
    };
    Run check(const QStringList& extra = {}) {
        QProcess p;
        // The commands ran just now: every file counts, however young.
        p.start(toolPath(), QStringList{"check", "--home", home, "--grace", "0"} + extra);
        Run r;
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
        return r;
    }

private slots:
    void initTestCase() { QVERIFY2(!toolPath().isEmpty(), "build the set-up tool first"); }
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() { VZ_OPEN_BACKEND(); }

    void killedCommandsLeaveNothingTheCheckCannotClear_data() {
        QTest::addColumn<QString>("family");
        for (const char* f : {"register", "change", "withdraw", "insert"}) QTest::newRow(f) << QString(f);
    }
    void killedCommandsLeaveNothingTheCheckCannotClear() {
        QFETCH(QString, family);
        QTemporaryDir tmp;
        home = tmp.path() + "/";
        writeIni(home);
        // Release SQLite's file for the children between kills; the checks below reopen it.
        const int kills = 5;
        int ranLong = 0;
        QTemporaryDir childTemp;   // the children's temporary folder
        for (int k = 0; k < kills; ++k) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("VZ_CRASH_CHILD", family);
            env.insert("VZ_CRASH_HOME", home);
            env.insert("TMPDIR", childTemp.path());
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(child.waitForStarted());
            const int ms = 150 + int(QRandomGenerator::global()->bounded(500));
            if (!child.waitForFinished(ms)) ++ranLong;
            ::kill(pid_t(child.processId()), SIGKILL);
            child.waitForFinished();
        }
        QVERIFY2(ranLong > 0, "the child must be killed while it runs, not end by itself");
        QCOMPARE(QDir(childTemp.path()).entryList({"vz-test-settings-*"}, QDir::Dirs | QDir::Hidden), QStringList());

        // Books without pages, rows without files, data shared with the user's folder: never.
        QCOMPARE(vztest::scalar("select count(*) from c_idnbook where xcode not in (select xcode from c_idnfile)").toInt(), 0);
        QCOMPARE(vztest::scalar("select count(*) from c_kpbook where xcode not in (select xcode from c_kpfile)").toInt(), 0);
        const Run first = check();
        QVERIFY2(first.code == 0 || first.code == 3, qPrintable(first.out));
        for (const QString& line : first.out.split('\n', Qt::SkipEmptyParts))
            QVERIFY2(line.startsWith("orphan\t") || line.contains(" rows, "), qPrintable(line));
        const Run cleared = check({"--quarantine", tmp.path() + "/quarantine"});
        QCOMPARE(cleared.code, first.code);
        const Run again = check();
        QVERIFY2(again.code == 0, qPrintable(again.out));
        QVERIFY(again.out.contains(" 0 findings"));
    }
};

int main(int argc, char** argv) {
    const QString family = qEnvironmentVariable("VZ_CRASH_CHILD");
    if (!family.isEmpty()) {
        QCoreApplication app(argc, argv);
        QString home = qEnvironmentVariable("VZ_CRASH_HOME");
        return crashChild(family, home);
    }
    QApplication app(argc, argv);
    TestStoreCrash t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_store_crash.moc"
