// Settings file: private-profile rules, encodings, atomic writes that keep foreign lines.
#include "platform/profile_file.h"
#include "platform/text_codec.h"
#include "platform/vz_error.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestProfile : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString path;

    void writeRaw(const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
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
        const QByteArray base = "; comment\n[Public]\n DB_DIR = 10.0.0.5 \nstdck=1\nstdck=0\nquoted=\"  a b  \"\n[ck]\nsavedir=C:\\store\\ck\\\n[public]\nlate=x\n";
        QTest::newRow("section and key ignore case, value trimmed") << base << "public" << "db_dir" << "10.0.0.5";
        QTest::newRow("first key wins") << base << "public" << "stdck" << "1";
        QTest::newRow("quotes dropped") << base << "public" << "quoted" << "  a b  ";
        QTest::newRow("backslash folders kept") << base << "ck" << "savedir" << "C:\\store\\ck\\";
        QTest::newRow("first section wins") << base << "public" << "late" << "DEF";
        QTest::newRow("missing key gives default") << base << "ck" << "redir" << "DEF";
        QTest::newRow("missing section gives default") << base << "print" << "color" << "DEF";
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
        QCOMPARE(ini.readInteger("viewer", "cardscale", 4), 4);
        QVERIFY(!QFile::exists(path));
    }

    void oldProgramsCodePageReadsRight() {
        // 갂 exists only in the UHC extension of the Korean Windows code page.
        const QString text = QStringLiteral("갂산면 벨모르읍");
        QByteArray bytes = "[public]\nnotice=" + TextCodec::encodeWindows949(text) + "\n";
        QVERIFY(!TextCodec::isValidUtf8(bytes));
        writeRaw(bytes);
        QCOMPARE(ProfileFile(path).readString("public", "notice", ""), text);
    }

    void writeKeepsCommentsAndUnknownLinesAndStoresUtf8() {
        const QString korean = QStringLiteral("갂골리");
        writeRaw("; site settings\n[public]\ndb_dir=srv\nfoo bar baz\n\n[other]\nx=1\n");
        ProfileFile ini(path);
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
        ini.writeString("public", "x", "1");
        QCOMPARE(ini.readString("public", "name", ""), QStringLiteral("갂산면"));
        QVERIFY(TextCodec::isValidUtf8(readRaw()));
    }

    void switchRules_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("common");
        QTest::addColumn<bool>("strict");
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
        ProfileFile ini(dir.filePath("no-such-folder/limbrix.ini"));
        try {
            ini.writeString("a", "k", "w");
            QFAIL("write into a missing folder succeeded");
        } catch (const VzError& e) {
            QVERIFY(e.text().startsWith("Unable to write to "));
        }
        QCOMPARE(ProfileFile(path).readString("a", "k", ""), QString("v"));
    }
};

QTEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"
