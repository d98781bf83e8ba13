// Settings file: private-profile rules, encodings, atomic writes that keep foreign lines; writes
// handed to a thread of their own, read at once, landing in order, waited for at the program's end.
#include "platform/profile_file.h"
#include "platform/text_codec.h"
#include "platform/vz_error.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

// All tests share one temporary folder; init deletes the settings file before each test, so no
// test sees another's file.
class TestProfile : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString path;

    // Writes exact bytes past ProfileFile, so tests can set up old encodings, CRLF endings or a
    // BOM. A failed QVERIFY here returns only from this helper.
    void writeRaw(const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Returns the bytes as they are on disk; if the file is missing the open fails and the result
    // is empty.
    QByteArray readRaw() {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private Q_SLOTS:
    void init() {
        path = dir.filePath("limbrix.ini");
        QFile::remove(path);
    }

    void readFollowsProfileRules_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // The [Public] section has blanks around the key and value, stdck twice and a quoted
        // value, [ck] has a path ending in a backslash, and a second [public] section holds late.
        const QByteArray base = "; comment\n[Public]\n DB_DIR = 10.0.0.5 \nstdck=1\nstdck=0\nquoted=\"  a b  \"\n[ck]\nsavedir=C:\\store\\ck\\\n[public]\nlate=x\n";
        QTest::newRow("section and key ignore case, value trimmed") << base << "public" << "db_dir" << "10.0.0.5";
        QTest::newRow("first key wins") << base << "public" << "stdck" << "1";
        QTest::newRow("quotes dropped") << base << "public" << "quoted" << "  a b  ";
        QTest::newRow("backslash folders kept") << base << "ck" << "savedir" << "C:\\store\\ck\\";
        // Only the first [public] section is read, so late, which sits only in the second one,
        // gives the default.
        QTest::newRow("first section wins") << base << "public" << "late" << "DEF";
        QTest::newRow("missing key gives default") << base << "ck" << "redir" << "DEF";
        QTest::newRow("missing section gives default") << base << "print" << "color" << "DEF";
        // A line starting with ";" is a comment, so asking for the key ";k" finds nothing.
        QTest::newRow("comment is not a key") << QByteArray("[a]\n;k=v\n") << "a" << ";k" << "DEF";
        QTest::newRow("CRLF file") << QByteArray("[a]\r\nk=v\r\n") << "a" << "k" << "v";
        QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF[a]\nk=v\n") << "a" << "k" << "v";
    }
    void readFollowsProfileRules() {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        writeRaw(file);
        QCOMPARE(ProfileFile(path).readString(section, key, "DEF"), expected);
    }

    void missingFileGivesDefaults() {
        ProfileFile ini(path);
        QCOMPARE(ini.readString("public", "db_dir", "0.0.0.0"), QString("0.0.0.0"));
        // Reading a missing file gives the defaults and does not create it.
        QCOMPARE(ini.readInteger("viewer", "cardscale", 4), 4);
        QVERIFY(!QFile::exists(path));
    }

    void oldProgramsCodePageReadsRight() {
        // 갂 exists only in the UHC extension of the Korean Windows code page.
        const QString text = QStringLiteral("갂산면 벨모르읍");
        QByteArray bytes = "[public]\nnotice=" + TextCodec::encodeWindows949(text) + "\n";
        // The bytes are not valid UTF-8, so the value only reads back right if the reader
        // recognises the Windows code page.
        QVERIFY(!TextCodec::isValidUtf8(bytes));
        writeRaw(bytes);
        QCOMPARE(ProfileFile(path).readString("public", "notice", ""), text);
    }

    void writeKeepsCommentsAndUnknownLinesAndStoresUtf8() {
        const QString korean = QStringLiteral("갂골리");
        writeRaw("; site settings\n[public]\ndb_dir=srv\nfoo bar baz\n\n[other]\nx=1\n");
        ProfileFile ini(path);
        // "PUBLIC" and "DB_DIR" match the existing section and key ignoring case. The existing
        // line keeps its spelling, the new key goes at the end of its section after the foreign
        // line, and the new [print] section goes at the end of the file.
        ini.writeString("PUBLIC", "systemid", korean);
        ini.writeString("public", "DB_DIR", "srv2");
        ini.writeString("print", "color", "1");
        const QByteArray raw = readRaw();
        QVERIFY(TextCodec::isValidUtf8(raw));
        const QString text = QString::fromUtf8(raw);
        QVERIFY(text.startsWith("; site settings\n[public]\ndb_dir=srv2\nfoo bar baz\nsystemid=" + korean + "\n"));
        QVERIFY(text.contains("[other]\nx=1\n"));
        QVERIFY(text.endsWith("[print]\ncolor=1\n"));
        QCOMPARE(ini.readString("public", "systemid", ""), korean);
    }

    void rewritingAnOldCodePageFileKeepsItsText() {
        writeRaw("[public]\nname=" + TextCodec::encodeWindows949(QStringLiteral("갂산면")) + "\n");
        ProfileFile ini(path);
        // Writing converts the whole file to UTF-8, and the old code-page value still reads back
        // the same.
        ini.writeString("public", "x", "1");
        QCOMPARE(ini.readString("public", "name", ""), QStringLiteral("갂산면"));
        QVERIFY(TextCodec::isValidUtf8(readRaw()));
    }

    void switchRules_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("common");
        QTest::addColumn<bool>("strict");
        // In these rows readSwitch is true for every value except "0", and readStrictSwitch is
        // true only for "1".
        QTest::newRow("1") << "1" << true << true;
        QTest::newRow("0") << "0" << false << false;
        QTest::newRow("2") << "2" << true << false;
        QTest::newRow("yes") << "yes" << true << false;
    }
    void switchRules() {
        QFETCH(QString, value);
        QFETCH(bool, common);
        QFETCH(bool, strict);
        ProfileFile ini(path);
        ini.writeString("public", "memock", value);
        QCOMPARE(ini.readSwitch("public", "memock", "0"), common);
        QCOMPARE(ini.readStrictSwitch("public", "memock", "0"), strict);
    }

    void strictIntegers_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("expected");
        QTest::newRow("plain") << "4" << true << 4;
        QTest::newRow("negative") << "-3" << true << -3;
        QTest::newRow("letters") << "x" << false << 0;
        QTest::newRow("trailing garbage") << "4x" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("fraction") << "4.0" << false << 0;
        QTest::newRow("overflow") << "99999999999" << false << 0;
    }
    void strictIntegers() {
        QFETCH(QString, value);
        QFETCH(bool, ok);
        QFETCH(int, expected);
        ProfileFile ini(path);
        ini.writeString("viewer", "cardscale", value);
        // A read either gives the expected number for a valid row, or raises VzError naming the
        // value for an invalid one.
        try {
            QCOMPARE(ini.readInteger("viewer", "cardscale", 4), expected);
            QVERIFY(ok);
        } catch (const VzError& e) {
            QVERIFY(!ok);
            QCOMPARE(e.text(), QStringLiteral("'%1' is not a valid integer value").arg(value));
        }
    }

    void refusedWriteRaisesAndLeavesFile() {
        writeRaw("[a]\nk=v\n");
        // Writing into a missing folder must raise "Unable to write to …" and leave the real file
        // at path untouched.
        ProfileFile ini(dir.filePath("no-such-folder/limbrix.ini"));
        try {
            ini.writeString("a", "k", "w");
            QFAIL("write into a missing folder succeeded");
        } catch (const VzError& e) {
            QVERIFY(e.text().startsWith("Unable to write to "));
        }
        QCOMPARE(ProfileFile(path).readString("a", "k", ""), QString("v"));
    }

    // A write handed to the writing thread (held back here, as a busy disk holds it) is read at
    // once by every user of the file while the file on the disk is as it was; a second one builds
    // on it; a write that waits for the disk, made meanwhile on another thread, lands after them,
    // so that the file ends with all three.
    void aLaterWriteIsReadAtOnceAndLandsBeforeTheNext() {
        writeRaw("[gdb]\nopendir=/old\n");
        QSemaphore held;
        std::atomic<int> written{0};
        // The hook blocks the writing thread until the semaphore is released, and counts each
        // write that gets past it.
        ProfileFile::setWriteHook([&] {
            held.acquire();
            ++written;
        });
        // The guard releases the writing thread and waits for it even when a check fails early, so
        // no write is left blocked once the test has ended.
        const auto release = qScopeGuard([&] {
            held.release(100);
            ProfileFile::waitForWrites();
            ProfileFile::setWriteHook({});
        });
        // The write is handed over and returns at once; the read sees the new value while the disk
        // still holds /old.
        ProfileFile(path).writeStringLater("gdb", "opendir", "/new");
        QCOMPARE(ProfileFile(path).readString("gdb", "opendir", ""), QString("/new"));
        QCOMPARE(readRaw(), QByteArray("[gdb]\nopendir=/old\n"));   // (not written yet)
        ProfileFile(path).writeStringLater("gdb", "savedir", "/store");
        QCOMPARE(ProfileFile(path).readString("gdb", "opendir", ""), QString("/new"));
        QCOMPARE(ProfileFile(path).readString("gdb", "savedir", ""), QString("/store"));

        std::atomic_bool waitedWrite{false};
        std::thread other([&] {
            ProfileFile(path).writeString("gdb", "redir", "/restore");
            waitedWrite = true;
        });
        QTest::qWait(200);
        // After 200 ms the other thread's plain write must still be waiting behind the two writes
        // that are held back.
        QVERIFY(!waitedWrite);   // (it waits for the writes before it)
        // 100 permits are more than the writes in this test need, so none of them stays blocked.
        held.release(100);
        other.join();
        ProfileFile::waitForWrites();
        const QByteArray raw = readRaw();
        for (const char* line : {"opendir=/new\n", "savedir=/store\n", "redir=/restore\n"}) QVERIFY2(raw.contains(line), raw.constData());
        // At least one hook call is required; the exact number of calls for the three values is
        // not checked.
        QVERIFY(written >= 1);
    }

    // A later write that cannot be made says so once it has failed, and leaves nothing behind: the
    // value is read as the file holds it.
    void aLaterWriteThatFailsSaysSo() {
        ProfileFile ini(dir.filePath("no-such-folder/limbrix.ini"));
        QString said;
        // The callback receives the reason once the writing thread has failed, which is why the
        // check polls.
        ini.writeStringLater("gdb", "opendir", "/new", [&](const QString& why) { said = why; });
        QTRY_VERIFY(!said.isEmpty());
        QCOMPARE(said, "Unable to write to " + ini.path());
        // The failed value is dropped, so the read gives the default, as the missing file does.
        QCOMPARE(ini.readString("gdb", "opendir", "none"), QString("none"));
    }

    // A program that hands a write over and ends at once, its writing thread held back 300 ms (as a
    // busy disk holds it), with and without an application object: the file holds the value after
    // it has ended.
    void theProgramsEndWaitsForALaterWrite_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("with an application object") << "--write-and-end";
        QTest::newRow("without one") << "--write-and-end-bare";
    }
    void theProgramsEndWaitsForALaterWrite() {
        QFETCH(QString, how);
        writeRaw("[gdb]\nopendir=/old\n");
        QProcess program;
        // Runs this same test program in one of the modes that main handles, with the settings
        // path as its second argument.
        program.start(QCoreApplication::applicationFilePath(), {how, path});
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(ProfileFile(path).readString("gdb", "opendir", ""), QString("/written/late"));
    }
};

// When run with a write-and-end flag and a path, the program hands over one write, with the
// writing thread slowed by 300 ms, and returns at once. The parent test expects the value on disk
// after that, so the write must finish while the program ends.
int main(int argc, char** argv) {
    // (the program of theProgramsEndWaitsForALaterWrite)
    if (argc == 3 && (qstrcmp(argv[1], "--write-and-end") == 0 || qstrcmp(argv[1], "--write-and-end-bare") == 0)) {
        std::unique_ptr<QCoreApplication> app;
        // The application object is created only in the --write-and-end mode, so both ways of
        // ending are covered.
        if (qstrcmp(argv[1], "--write-and-end") == 0) app = std::make_unique<QCoreApplication>(argc, argv);
        ProfileFile::setWriteHook([] { QThread::msleep(300); });
        ProfileFile(QString::fromLocal8Bit(argv[2])).writeStringLater("gdb", "opendir", "/written/late");
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestProfile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_profile.moc"
