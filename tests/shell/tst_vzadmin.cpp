// The set-up tool, run as a program: the demo home, database creation, lookups, categories and
// the first administrator; exit codes; no secret in clear anywhere it writes or prints.
#include "test_support.h"

#include "platform/app_paths.h"
#include "platform/db.h"
#include "platform/password_hash.h"
#include "platform/profile_file.h"
#include "shell/exif.h"
#include "shell/login.h"
#include "shell/lookup_import.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

QString toolPath() { return vztest::vzadminPath(); }

// Result of one tool run. The code stays -1 when the tool was killed after the timeout or ended
// abnormally, so such a run never matches an expected exit code of 0 to 3.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

// Starts the tool with the caller's environment minus VEZIZEDER_HOME and PGPASSWORD, so a home or
// password set in the shell cannot steer the tool. Entries in env are added afterwards and so win;
// this is the only way a test hands those two values to the tool. Both streams are decoded as
// UTF-8 once the process has finished.
Run vzadmin(const QStringList& args, const QMap<QString, QString>& env = {}) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // Removed before the caller's entries go in, so homeTargetReadsTheSettingsFile is the only
    // test that runs with a home taken from the environment.
    e.remove(QStringLiteral("VEZIZEDER_HOME"));
    e.remove(QStringLiteral("PGPASSWORD"));
    for (auto it = env.cbegin(); it != env.cend(); ++it) e.insert(it.key(), it.value());
    p.setProcessEnvironment(e);
    p.start(toolPath(), args);
    Run r;
    // `demo` takes a few seconds on an idle machine and ten times that on a busy one: room enough
    // that only a tool that hangs runs out of it.
    if (!p.waitForFinished(300000)) { p.kill(); p.waitForFinished(); return r; }
    // A crash gives -1 rather than whatever exit code QProcess reports for it.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// A file that cannot be opened yields an empty array, so a contains() search on it finds nothing
// and a startsWith() check on it fails.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file under dir as bytes, for a search of secrets written in clear.
QByteArray allBytesUnder(const QString& dir) {
    // The files are joined with no separator, which is enough for a search of a byte pattern
    // across the whole home, database included.
    QByteArray all;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) all += readAll(it.next());
    return all;
}

// First column of the first row as a 64-bit integer; a value that is not numeric converts to 0.
qint64 count(const QString& sql) { return vztest::scalar(sql).toLongLong(); }

// Opens the default connection on a SQLite file only. The error text is dropped, so callers see
// just true or false.
bool connectTo(const QString& sqliteFile) {
    DbConfig cfg;
    cfg.sqlitePath = sqliteFile;
    QString err;
    return Db::connect(cfg, &err);
}

// Splits VZ_TEST_PG on spaces into key=value pairs, cutting each at its first '='. For example,
// "host=db port=5433 password=a=b" gives host "db", port "5433" and password "a=b". A part with no
// '=' or with '=' first is skipped, a later key overwrites an earlier one, and no value can hold a
// space.
QMap<QString, QString> pgParams() {
    QMap<QString, QString> m;
    for (const QString& part : qEnvironmentVariable("VZ_TEST_PG").split(' ', Qt::SkipEmptyParts)) {
        const int eq = part.indexOf('=');
        if (eq > 0) m[part.left(eq)] = part.mid(eq + 1);
    }
    return m;
}

// The two lists are disjoint and together cover every code from 1 to 22 (13 card codes plus 9 book
// codes). That is why setUpStepByStepOnSqlite expects 22 rows in c_gubun3.
const QList<int> kCardCodes{1, 2, 3, 6, 7, 10, 11, 12, 15, 16, 19, 21, 22};
const QList<int> kBookCodes{4, 5, 8, 9, 13, 14, 17, 18, 20};
// Eight codes count as forest: 6 to 9 and 15 to 18. For example, 7 and 17 are forest, while 10 and
// 19 are not.
bool isForest(int code) { return (code >= 6 && code <= 9) || (code >= 15 && code <= 18); }

} // namespace

class TestVzadmin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Fails the whole run at once when the tool cannot be found, instead of failing every test on
    // a process that never starts.
    void initTestCase() { QVERIFY2(!toolPath().isEmpty(), "build the set-up tool first (build/tools/vzadmin/vzadmin)"); }
    // Runs after each test, so the next test's connection starts fresh; tests also disconnect
    // part-way through before reading the database file again.
    void cleanup() { Db::disconnect(); }

    // One row passes the password in; the other leaves it to the tool, which must then print it.
    void demoHomeIsReadyToLogIn_data() {
        QTest::addColumn<QString>("given");   // empty: the tool draws the password
        QTest::newRow("password given") << "Adm1n-pw";
        QTest::newRow("password drawn") << "";
    }
    void demoHomeIsReadyToLogIn() {
        QFETCH(QString, given);
        QTemporaryDir tmp;
        // The home is a subfolder that does not exist yet, so the tool has to create it. The
        // trailing slash matches how the home is used when paths are joined below.
        const QString home = tmp.filePath("demo-home") + '/';
        QStringList args{"demo", home};
        if (!given.isEmpty()) args << "--admin-password" << given;
        const Run r = vzadmin(args);
        QVERIFY2(r.code == 0, qPrintable(r.err));

        QString pw = given;
        // Captures the single token without spaces that follows the marker printed for a drawn
        // password.
        const QRegularExpression shown(QStringLiteral("password \\(shown once\\): (\\S+)"));
        const auto m = shown.match(r.out);
        if (given.isEmpty()) {
            QVERIFY2(m.hasMatch(), qPrintable(r.out));
            pw = m.captured(1);
            QVERIFY(pw.size() >= 10);
            // The drawn password, at least ten characters long, must appear exactly once in
            // standard output.
            QCOMPARE(r.out.count(pw), 1);
        } else {
            QVERIFY(!m.hasMatch());
            // A password the caller supplied is never echoed, on either stream.
            QVERIFY(!r.out.contains(given) && !r.err.contains(given));
        }

        // The program's own way in: settings file, connection, login.
        const ProfileFile ini(home + "limbrix.ini");
        // The same path the program takes: the settings file gives the connection, and the
        // connection serves the login check.
        const DbConfig cfg = DbConfig::fromProfile(ini, home);
        QVERIFY(cfg.driver == DbConfig::Driver::Sqlite);
        QString err;
        QVERIFY2(Db::connect(cfg, &err), qPrintable(err));
        // The home is set the way the program sets it before the login check.
        AppPaths::setHome(home);
        const LoginOutcome login = LoginCheck::check("admin", pw);
        // A correct password logs in with xpower 0. A wrong one, even a single extra character,
        // gives Unknown rather than a separate wrong-password result.
        QCOMPARE(int(login.result), int(LoginOutcome::Ok));
        QCOMPARE(login.xpower, 0);
        QCOMPARE(int(LoginCheck::check("admin", pw + "x").result), int(LoginOutcome::Unknown));
        // The stored xpass must pass PasswordHash::isHash.
        QVERIFY(PasswordHash::isHash(vztest::scalar("select xpass from c_member where xid = 'admin'").toString()));

        for (const QString& t : LookupImport::lookupTables())
            QVERIFY2(count("select count(*) from " + t) > 0, qPrintable(t));
        // The join count must equal the table count, checked over the zipcode and umgu rows
        // together.
        QCOMPARE(count("select count(*) from c_zipcode z, c_umgu u where z.umgucode = u.xcode"), count("select count(*) from c_zipcode"));

        // Settings: the sample values, every store folder absolute, ending in '/', and present.
        QCOMPARE(ini.readString("public", "db_password", ""), QString("Kw580917"));
        QCOMPARE(ini.readString("public", "systemid", ""), QString("admin"));
        QCOMPARE(ini.readString("public", "local_code", ""), QString("25020"));
        // absolutePath() drops the trailing slash, so "/store/" is appended to match the stored
        // form.
        QCOMPARE(ini.readString("public", "net_drive", ""), QDir(home).absolutePath() + "/store/");
        QCOMPARE(ini.readString("viewer", "cardscale", ""), QString("4"));
        QCOMPARE(ini.readString("print", "prnqrt", ""), QString("300"));
        // Eleven kinds times three keys gives 33 folders. Each must start with '/', end with '/',
        // and already exist.
        for (const char* kind : {"card", "card2", "idn", "ck", "gdb", "mz", "zi", "wd", "pd", "bb", "kp"}) {
            for (const char* key : {"savedir", "redir", "opendir"}) {
                const QString dir = ini.readString(kind, key, "");
                QVERIFY2(dir.startsWith('/') && dir.endsWith('/') && QFileInfo(dir).isDir(), qPrintable(QString("[%1] %2 = %3").arg(kind, key, dir)));
            }
            // Each kind stores in its own folder under store. For example, [ck] savedir must end
            // in /store/ck/.
            QVERIFY(ini.readString(kind, "savedir", "").endsWith(QStringLiteral("/store/%1/").arg(kind)));
        }

        // Secrets: the administrator's password nowhere in clear; db_password only in its line.
        const QByteArray everything = allBytesUnder(home);
        // The password is searched for as UTF-8 bytes, so a copy inside the SQLite file would also
        // be found.
        QVERIFY(!everything.contains(pw.toUtf8()));
        const QByteArray iniText = readAll(home + "limbrix.ini");
        // One occurrence in the settings file, on its own db_password line with its newline, and
        // one occurrence in the whole home: so the database and the other files hold no copy.
        QCOMPARE(iniText.count("Kw580917"), 1);
        QVERIFY(iniText.contains("db_password=Kw580917\n"));
        QCOMPARE(everything.count("Kw580917"), 1);

        // The rest of the home.
        for (const char* d : {"Tools", "Lib", "Help", "scans"}) QVERIFY2(QFileInfo(home + d).isDir(), d);
        QVERIFY(readAll(home + "Help/index.html").contains("<html"));
        // Empty lines are dropped before counting, so the notice must have exactly four lines of
        // text. The first must contain at least one Hangul syllable from the range given.
        const QStringList notice = QString::fromUtf8(readAll(home + "notice.txt")).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(notice.size(), 4);
        QVERIFY(notice[0].contains(QRegularExpression("[가-힣]")));
    }

    // What a clerk needs to try every window: both card collections with a card, the overlay
    // picture, a GDB file with attachments to register, samples that come back after a
    // registration took them, a memo that explains the local store, a Korean issuer line.
    void demoHomeLetsAClerkTryEveryWindow() {
        QTemporaryDir tmp;
        const QString home = tmp.filePath("h") + '/';
        QVERIFY(vzadmin({"demo", home, "--admin-password", "pw123456"}).code == 0);
        const ProfileFile ini(home + "limbrix.ini");
        QString err;
        QVERIFY2(Db::connect(DbConfig::fromProfile(ini, home), &err), qPrintable(err));
        for (const char* table : {"c_cardfile", "c_cardfile2"}) {
            // Both card tables hold two rows for xcode 25021, juso1 12 and juso2 3. On disk, juso1
            // is zero-padded to four digits, so 12 becomes the folder 0012.
            QCOMPARE(count(QString("select count(*) from %1 where xcode = '25021' and juso1 = 12 and juso2 = 3").arg(table)), 2);
            const QString kind = QString(table) == "c_cardfile" ? "card" : "card2";
            const QString folder = ini.readString(kind, "savedir", "") + "25021/0012/";
            QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
        }
        // The black-and-white card is a 1-bit scan.
        const QString bw = ini.readString("card", "savedir", "") + "25021/0012/25021_0012_0003_f.tif";
        // A depth of 1 bit per pixel is what marks a black-and-white scan.
        QCOMPARE(QImage(bw).depth(), 1);
        // Closed before the tool runs on the same home again further down.
        Db::disconnect();
        QVERIFY(!QImage(home + "Lib/63_56.jpg").isNull());
        for (const char* f : {"gdb/survey_25021_12-3.gdb", "gdb/survey_25021_12-3.pdf", "gdb/survey_25021_12-3.dat"})
            QVERIFY2(QFileInfo(home + "scans/" + f).size() > 0, f);
        QVERIFY(readAll(home + "scans/gdb/survey_25021_12-3.pdf").startsWith("%PDF"));
        // The issuer line is compared with the literal exactly as written.
        QCOMPARE(ini.readString("print", "prtlabel", ""), QStringLiteral("벨모르군수"));
        QCOMPARE(ini.readString("public", "local_store", ""), QString("1"));

        // A registration moved two samples away; the next start brings them back, untouched
        // samples stay as they are.
        const QString scan = home + "scans/survey_map_25021.jpg";
        const QString kept = home + "scans/area_sheet_25022.jpg";
        // The modification time of a sample that stays in place, taken before demo-scans runs.
        const QDateTime keptTime = QFileInfo(kept).lastModified();
        QVERIFY(QFile::remove(scan));
        QVERIFY(QFile::remove(home + "scans/gdb/survey_25021_12-3.gdb"));
        // Waits more than a second, so that a rewrite of the kept sample would show a different
        // modification time even on a file system that records whole seconds.
        QTest::qWait(1100);
        // demo-scans restores only what is missing: the photo and the GDB file removed above.
        const Run r = vzadmin({"demo-scans", home});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(!QImage(scan).isNull());
        QVERIFY(QFileInfo::exists(home + "scans/gdb/survey_25021_12-3.gdb"));
        // An unchanged time shows the untouched sample was not rewritten.
        QCOMPARE(QFileInfo(kept).lastModified(), keptTime);
    }

    // 300 dpi is 300 / 0.0254 = 11811.02 dots per metre. The tolerance of ±1 absorbs rounding in
    // the stored value.
    void demoScansAre300DpiJpegs() {
        QTemporaryDir tmp;
        const QString home = tmp.filePath("h") + '/';
        QVERIFY(vzadmin({"demo", home, "--admin-password", "pw123456"}).code == 0);
        QDirIterator it(home + "scans", {"*.jpg"}, QDir::Files, QDirIterator::Subdirectories);
        int n = 0;
        while (it.hasNext()) {
            const QString f = it.next();
            QImageReader r(f);
            // The format is decided from the content, so a file that merely ends in .jpg but holds
            // another format fails the comparison.
            r.setDecideFormatFromContent(true);
            QCOMPARE(r.format(), QByteArray("jpeg"));
            const QImage img = r.read();
            QVERIFY2(!img.isNull(), qPrintable(f));
            QVERIFY2(qAbs(img.dotsPerMeterX() - 11811) <= 1 && qAbs(img.dotsPerMeterY() - 11811) <= 1, qPrintable(f));
            QVERIFY(img.width() > 1000 && img.height() > 1000);
            // The viewers take the resolution from the EXIF block.
            QCOMPARE(TExif::xResolution(TExif(f).Tags()), 300);
            ++n;
        }
        // At least three samples, so an empty scans folder cannot pass the loop above.
        QVERIFY(n >= 3);
    }

    // The fixed code sets read the level-3 codes by number: cards, bound books, forest.
    void demoCategoriesGiveTheFixedCodesTheirMeaning() {
        QTemporaryDir tmp;
        const QString home = tmp.filePath("h") + '/';
        QVERIFY(vzadmin({"demo", home, "--admin-password", "pw123456"}).code == 0);
        // The demo home keeps its database in VMDB.sqlite.
        QVERIFY(connectTo(home + "VMDB.sqlite"));
        QSqlQuery q(Db::database());
        // Joins each level-3 code to its level-2 and level-1 names, following code2 and then
        // code1.
        QVERIFY(q.exec("select c_gubun3.code3, c_gubun3.name3, c_gubun2.name2, c_gubun1.name1 "
                       "from c_gubun3, c_gubun2, c_gubun1 "
                       "where c_gubun3.code2 = c_gubun2.code2 and c_gubun2.code1 = c_gubun1.code1 order by c_gubun3.code3"));
        QSet<int> seen;
        QSet<QString> names3;
        while (q.next()) {
            const int code = q.value(0).toInt();
            const QString name2 = q.value(2).toString(), name1 = q.value(3).toString();
            seen << code;
            names3 << q.value(1).toString();
            // Each card code must sit under the card group name and each book code under the book
            // group name; the failure message names the code.
            if (kCardCodes.contains(code)) QVERIFY2(name2 == "카드", qPrintable(QString::number(code)));
            if (kBookCodes.contains(code)) QVERIFY2(name2 == "부책", qPrintable(QString::number(code)));
            // Tested in both directions: a forest code needs the forest word in its level-1 name,
            // and any other code must not have it.
            QVERIFY2(name1.contains("임야") == isForest(code), qPrintable(QString::number(code) + " " + name1));
        }
        // Every one of codes 1 to 22 must be present.
        for (int c : kCardCodes + kBookCodes) QVERIFY2(seen.contains(c), qPrintable(QString::number(c)));
        for (const char* n : {"집합건물", "공유지연명부", "임야공유지연명부"}) QVERIFY2(names3.contains(QString::fromUtf8(n)), n);
    }

    // A second demo on a home that already exists exits 2, writes one line to stderr, and leaves
    // the database file byte for byte as it was.
    void demoLeavesAnExistingHomeAlone() {
        QTemporaryDir tmp;
        const QString home = tmp.filePath("h") + '/';
        QVERIFY(vzadmin({"demo", home, "--admin-password", "first-pw1"}).code == 0);
        const QByteArray before = readAll(home + "VMDB.sqlite");
        const Run again = vzadmin({"demo", home, "--admin-password", "second-pw"});
        QCOMPARE(again.code, 2);
        // After trimming, stderr holds no newline, so the message is a single line.
        QCOMPARE(again.err.trimmed().count('\n'), 0);
        QVERIFY(readAll(home + "VMDB.sqlite") == before);
    }

    // The check over a demo home whose settings put the survey maps' folder inside the cards'
    // folder and make it its own restore folder, as an office may set them: the maps' files and
    // the withdrawn ones are no orphans of the cards (exit 0), a quarantine moves none of them,
    // and a stray file in a year folder is still reported (exit 3) and moved.
    void checkOverNestedStoreAndRestoreFolders() {
        QTemporaryDir tmp;
        const QString home = tmp.filePath("h") + '/';
        QVERIFY(vzadmin({"demo", home, "--admin-password", "pw123456"}).code == 0);
        ProfileFile ini(home + "limbrix.ini");
        // maps is a ck folder inside the cards' store folder. The rename moves the existing
        // survey-map files there, year folders included.
        const QString maps = ini.readString("card", "savedir", "") + "ck/";
        QVERIFY(QDir().rename(ini.readString("ck", "savedir", ""), maps));
        // Both savedir and redir of ck now point at the same nested folder.
        ini.writeString("ck", "savedir", maps);
        ini.writeString("ck", "redir", maps);
        // Two files are written straight into maps, which is now also the restore folder; the
        // check must not report them.
        for (const char* name : {"re_261213111824_1_1_224.jpg", "re_261213111824_1_1_224_1.jpg"}) {
            QFile f(maps + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("withdrawn");
        }
        // Snapshot of every file under store, path mapped to content. Two snapshots are equal only
        // if no file was added, moved or changed.
        auto storeFiles = [&] {
            QMap<QString, QByteArray> files;
            for (QDirIterator it(home + "store", QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
                const QString path = it.next();
                files.insert(path, readAll(path));
            }
            return files;
        };
        const QMap<QString, QByteArray> before = storeFiles();
        // More than ten files, and the 2011 year folder under maps is not empty, so the nested
        // layout is really being exercised.
        QVERIFY(before.size() > 10);
        QVERIFY(!QDir(maps + "2011").entryList(QDir::Files).isEmpty());
        // The quarantine folder does not exist yet; it is left to the tool.
        const QString quarantine = tmp.filePath("q");

        Run r = vzadmin({"check", "--home", home, "--grace", "0"});
        // Exit 0 with zero findings: the nested maps and the withdrawn files are not taken for
        // orphans of the cards.
        QVERIFY2(r.code == 0 && r.out.contains(" 0 findings"), qPrintable(r.out + r.err));
        r = vzadmin({"check", "--home", home, "--quarantine", quarantine, "--grace", "0"});
        // With nothing found, a quarantine run moves nothing, prints no quarantined line, and
        // leaves the snapshot unchanged.
        QVERIFY2(r.code == 0 && !r.out.contains("quarantined"), qPrintable(r.out + r.err));
        QVERIFY(storeFiles() == before);

        // A file that no row refers to, placed in a year folder.
        const QString stray = maps + "2011/stray.jpg";
        QFile f(stray);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("nobody's");
        f.close();
        r = vzadmin({"check", "--home", home, "--grace", "0"});
        // The finding is a tab-separated line that starts with orphan, then the kind ck, then the
        // full path. The run exits 3.
        QVERIFY2(r.code == 3 && r.out.contains("orphan\tck\t" + stray + "\t") && r.out.contains(" 1 findings"),
                 qPrintable(r.out + r.err));
        r = vzadmin({"check", "--home", home, "--quarantine", quarantine, "--grace", "0"});
        // The quarantine keeps kind and relative path: maps/2011/stray.jpg goes to
        // q/ck/2011/stray.jpg with its content unchanged.
        QVERIFY2(r.code == 3 && r.out.contains("quarantined\t" + stray + " -> "), qPrintable(r.out + r.err));
        QCOMPARE(readAll(quarantine + "/ck/2011/stray.jpg"), QByteArray("nobody's"));
        // The stray file was added after the snapshot, so moving it out leaves the store exactly
        // as the snapshot recorded it.
        QVERIFY(storeFiles() == before);
        // With the stray file gone, the check is clean again.
        QCOMPARE(vzadmin({"check", "--home", home, "--grace", "0"}).code, 0);
    }

    // Each row must end with exit 1 and a usage text on stderr.
    void usageErrorsExitWithOne_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no command") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"frobnicate"};
        QTest::newRow("init-sqlite without file") << QStringList{"init-sqlite"};
        QTest::newRow("unknown option") << QStringList{"init-sqlite", "x.sqlite", "--force", "1"};
        QTest::newRow("option without value") << QStringList{"demo", "home", "--admin-password"};
        QTest::newRow("add-admin without id") << QStringList{"add-admin", "--sqlite", "x.sqlite"};
        QTest::newRow("add-admin without target") << QStringList{"add-admin", "boss"};
        QTest::newRow("two targets") << QStringList{"add-admin", "boss", "--sqlite", "x", "--home", "y"};
        QTest::newRow("postgres without user") << QStringList{"init-postgres", "--host", "h", "--db", "d"};
        QTest::newRow("bad port") << QStringList{"init-postgres", "--host", "h", "--db", "d", "--user", "u", "--port", "x"};
        QTest::newRow("negative grace period") << QStringList{"check", "--home", "h", "--grace", "-1"};
        QTest::newRow("upgrade with an argument") << QStringList{"upgrade", "x.sqlite"};
    }
    void usageErrorsExitWithOne() {
        QFETCH(QStringList, args);
        const Run r = vzadmin(args);
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains("usage:"));
    }

    void setUpStepByStepOnSqlite() {
        QTemporaryDir tmp;
        const QString db = tmp.filePath("VMDB.sqlite");
        const QStringList target{"--sqlite", db};

        // A command on a database that is not there creates nothing.
        Run r = vzadmin(QStringList{"add-admin", "boss"} + target);
        QCOMPARE(r.code, 2);
        QVERIFY(!QFile::exists(db));

        QCOMPARE(vzadmin({"init-sqlite", db}).code, 0);
        const QByteArray fresh = readAll(db);
        // A second init on an existing file exits 2 and leaves its bytes unchanged.
        r = vzadmin({"init-sqlite", db});
        QCOMPARE(r.code, 2);
        QVERIFY(readAll(db) == fresh);

        r = vzadmin(QStringList{"add-admin", "boss", "--name", "김관리"} + target);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const auto m = QRegularExpression("password \\(shown once\\): (\\S+)").match(r.out);
        QVERIFY(m.hasMatch());
        const QString pw = m.captured(1);
        // Only one system manager is accepted, and an id containing a space or '!' is refused.
        // Both exit 2.
        QCOMPARE(vzadmin(QStringList{"add-admin", "boss2"} + target).code, 2);          // one system manager only
        QCOMPARE(vzadmin(QStringList{"add-admin", "bad id!"} + target).code, 2);

        // VZ_SOURCE_DIR is a string literal, so it joins the path at compile time.
        QCOMPARE(vzadmin(QStringList{"import-lookups", QString(VZ_SOURCE_DIR "/data/sample")} + target).code, 0);
        r = vzadmin(QStringList{"import-lookups", QString(VZ_SOURCE_DIR "/data/sample")} + target);
        QCOMPARE(r.code, 2);
        // Lookups are imported once only. A second import, or an import from a folder that does
        // not exist, exits 2.
        QVERIFY(r.err.contains("already holds rows"));
        QCOMPARE(vzadmin(QStringList{"import-lookups", tmp.filePath("nothing-here")} + target).code, 2);

        QCOMPARE(vzadmin(QStringList{"seed-categories"} + target).code, 0);
        QCOMPARE(vzadmin(QStringList{"seed-categories"} + target).code, 2);             // codes would shift

        QVERIFY(connectTo(db));
        // The home is set to the database's folder before the login check, as the demo test does.
        AppPaths::setHome(tmp.path());
        const LoginOutcome login = LoginCheck::check("boss", pw);
        QCOMPARE(int(login.result), int(LoginOutcome::Ok));
        QCOMPARE(login.xpower, 0);
        QCOMPARE(vztest::scalar("select xname from c_member where xid = 'boss'").toString(), QString("김관리"));
        QCOMPARE(count("select count(*) from c_member"), qint64(1));
        // 22 level-3 rows, one for each fixed code in kCardCodes and kBookCodes.
        QCOMPARE(count("select count(*) from c_gubun3"), qint64(22));
        // The drawn password must not appear in clear anywhere in the database file.
        QVERIFY(!readAll(db).contains(pw.toUtf8()));
    }

    // "upgrade" on a database of an earlier version: what is missing is added, duplicates that
    // keep a unique index out are listed (exit 3) and kept, and once they are gone a second run
    // adds the index; a third finds nothing to do.
    void upgradeAddsWhatAnEarlierDatabaseLacks() {
        QTemporaryDir tmp;
        const QString db = tmp.filePath("VMDB.sqlite");
        QCOMPARE(vzadmin({"init-sqlite", db}).code, 0);
        QVERIFY(connectTo(db));
        // The fresh database has no categories, so the two identical level-1 rows get code1 1 and
        // 2, which are the keys the blocked line must list. Dropping ux_gubun1_name and then
        // inserting the duplicates keeps that unique index out.
        for (const char* sql : {"DROP INDEX ix_cardfile2_xgubun", "DROP INDEX ux_gubun1_name",
                                "INSERT INTO c_gubun1 (name1) VALUES ('토지대장')", "INSERT INTO c_gubun1 (name1) VALUES ('토지대장')"})
            vztest::execSql(QString::fromUtf8(sql));
        Db::disconnect();

        Run r = vzadmin({"upgrade", "--sqlite", db});
        QVERIFY2(r.code == 3, qPrintable(r.out + r.err));
        // The index that is not blocked is still created in the same run.
        QVERIFY(r.out.contains("created\tindex ix_cardfile2_xgubun\n"));
        // The blocked index, with the keys of the rows that hold the same name; and no word of an
        // upgraded database while it stays blocked.
        QVERIFY2(r.out.contains(QRegularExpression("blocked\tux_gubun1_name .*name1='토지대장' \\(2건: code1=1, code1=2\\)")),
                 qPrintable(r.out));
        // The output ends with a newline, and its last non-empty line reports the database as not
        // upgraded and names the blocked index.
        QVERIFY2(r.out.endsWith("\n") && r.out.split('\n', Qt::SkipEmptyParts).last().startsWith(
                     "database not upgraded: still blocked: ux_gubun1_name "), qPrintable(r.out));
        QVERIFY2(!r.out.contains("database upgraded"), qPrintable(r.out));
        QVERIFY(connectTo(db));
        // Both duplicates are kept; upgrade deletes no rows.
        QCOMPARE(count("select count(*) from c_gubun1"), qint64(2));
        // Deletes the row with the higher code1, 2 here, leaving one row with that name.
        vztest::execSql("DELETE FROM c_gubun1 WHERE code1 = (SELECT MAX(code1) FROM c_gubun1)");
        Db::disconnect();

        r = vzadmin({"upgrade", "--sqlite", db});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        // The second run prints exactly two lines: the index it created, then the success line.
        QCOMPARE(r.out, QString("created\tindex ux_gubun1_name\ndatabase upgraded\n"));
        r = vzadmin({"upgrade", "--sqlite", db});
        QCOMPARE(r.code, 0);
        // A third run finds nothing to add and still exits 0.
        QCOMPARE(r.out, QString("database already up to date\n"));
    }

    void categoriesFromAFileOutOfOrderAreRefusedWhole() {
        QTemporaryDir tmp;
        const QString db = tmp.filePath("VMDB.sqlite");
        QCOMPARE(vzadmin({"init-sqlite", db}).code, 0);
        QFile f(tmp.filePath("cat.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A header, then codes 1 and 3 with no 2. That gap makes the file out of order.
        f.write("code3,name1,name2,name3\n1,토지대장,카드,토지대장\n3,토지대장,부책,토지대장\n");
        f.close();
        const Run r = vzadmin({"seed-categories", "--file", f.fileName(), "--sqlite", db});
        QCOMPARE(r.code, 2);
        QVERIFY(connectTo(db));
        // Refused whole: no row reaches either level, not even code 1, which came before the gap.
        QCOMPARE(count("select count(*) from c_gubun1"), qint64(0));
        QCOMPARE(count("select count(*) from c_gubun3"), qint64(0));
    }

    void homeTargetReadsTheSettingsFile() {
        QTemporaryDir tmp;
        const QString home = tmp.filePath("h") + '/';
        QVERIFY(vzadmin({"demo", home, "--admin-password", "pw123456"}).code == 0);
        // The demo home has its administrator; a second one is refused through the home's settings.
        Run r = vzadmin({"add-admin", "other", "--home", home});
        QCOMPARE(r.code, 2);
        QVERIFY(r.err.contains("exists already"));
        // The same home given through VEZIZEDER_HOME instead of --home yields the same refusal.
        r = vzadmin({"add-admin", "other"}, {{"VEZIZEDER_HOME", home}});
        QCOMPARE(r.code, 2);
        QVERIFY(r.err.contains("exists already"));
    }

    void initPostgresFillsOnlyAnEmptyDatabase() {
        if (!vztest::postgresAvailable()) QSKIP("VZ_TEST_PG names no PostgreSQL server");
        const auto p = pgParams();
        // The process id in the name keeps two test runs on one server from sharing a database.
        const QString name = QStringLiteral("vzadmin_%1").arg(QCoreApplication::applicationPid());
        // A named connection, so Db's default connection stays untouched.
        QSqlDatabase admin = QSqlDatabase::addDatabase("QPSQL", "vzadmin_test_admin");
        admin.setHostName(p.value("host", "127.0.0.1"));
        admin.setPort(p.value("port", "5432").toInt());
        admin.setUserName(p.value("user", "postgres"));
        admin.setPassword(p.value("password"));
        // The server's maintenance database, from which the test database can be created and
        // dropped.
        admin.setDatabaseName("postgres");
        QVERIFY2(admin.open(), qPrintable(admin.lastError().text()));
        QSqlQuery q(admin);
        // Clears a leftover with the same name; the result is not checked.
        q.exec("DROP DATABASE IF EXISTS " + name);
        // template0 with UTF8 gives a database that is empty and UTF8-encoded whatever template1
        // holds.
        QVERIFY2(q.exec("CREATE DATABASE " + name + " ENCODING 'UTF8' TEMPLATE template0"), qPrintable(q.lastError().text()));

        QMap<QString, QString> env;
        // The password reaches the tool only through PGPASSWORD, never as an argument.
        if (p.contains("password")) env["PGPASSWORD"] = p.value("password");
        const QStringList conn{"--host", p.value("host", "127.0.0.1"), "--port", p.value("port", "5432"),
                               "--db", name, "--user", p.value("user", "postgres")};
        Run r = vzadmin(QStringList{"init-postgres"} + conn, env);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = vzadmin(QStringList{"init-postgres"} + conn, env);
        QCOMPARE(r.code, 2);
        // A second init-postgres on the now filled database is refused as not empty.
        QVERIFY(r.err.contains("not empty"));
        r = vzadmin(QStringList{"import-lookups", QString(VZ_SOURCE_DIR "/data/sample")} + conn, env);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = vzadmin(QStringList{"seed-categories"} + conn, env);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = vzadmin(QStringList{"add-admin", "boss", "--password", "pg-admin-1"} + conn, env);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The password given on the command line is not printed back.
        QVERIFY(!r.out.contains("pg-admin-1"));

        // A failing connection names no password.
        env["PGPASSWORD"] = "Sekr3t-never-shown";
        r = vzadmin({"init-postgres", "--host", p.value("host", "127.0.0.1"), "--port", p.value("port", "5432"),
                     "--db", name + "_missing", "--user", p.value("user", "postgres")}, env);
        QCOMPARE(r.code, 2);
        // The error is one line that names neither the password, nor the database, nor the port.
        QCOMPARE(r.err.trimmed().count('\n'), 0);
        QVERIFY(!r.err.contains("Sekr3t"));
        QVERIFY2(!r.err.contains(name) && !r.err.contains(p.value("port", "5432")), qPrintable(r.err));

        // The query bound to the admin connection is released first, so removeDatabase below finds
        // no query still using it.
        q = QSqlQuery();
        QSqlQuery drop(admin);
        // WITH (FORCE) ends sessions still attached to the test database so the drop can go
        // through; the result is not checked.
        drop.exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
        admin.close();
        // The last handle is dropped before the connection name is removed, so Qt finds it unused.
        admin = QSqlDatabase();
        QSqlDatabase::removeDatabase("vzadmin_test_admin");
    }
};

// QTEST_MAIN supplies main() and the application object; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestVzadmin)
#include "tst_vzadmin.moc"
