// The pictures of windows the tests take for a look are written only when asked (VZ_SHOTS names a
// folder), never into the temporary folder: a test run leaves nothing behind under fixed names
// that the next run, or another user's, would write over.
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class TestWindowShots : public QObject {
    Q_OBJECT
    QByteArray shotsBefore_, tmpBefore_;

private Q_SLOTS:
    void init() {
        shotsBefore_ = qgetenv("VZ_SHOTS");
        tmpBefore_ = qgetenv("TMPDIR");
    }
    void cleanup() {
        for (const auto& [name, value] : {std::pair{"VZ_SHOTS", shotsBefore_}, std::pair{"TMPDIR", tmpBefore_}}) {
            if (value.isNull()) qunsetenv(name);
            else qputenv(name, value);
        }
    }

    // A window's picture for a look: nowhere when no folder is named (the temporary folder and
    // the working folder stay as they were), else <name>.png in the folder named, made when
    // missing.
    void aPictureIsWrittenOnlyWhenAsked_data() {
        QTest::addColumn<QString>("shots");   // VZ_SHOTS below the case's folder ("": not set)
        QTest::newRow("not asked") << QString();
        QTest::newRow("asked, into a folder there") << "shots";
        QTest::newRow("asked, into a folder not yet made") << "new/shots";
    }
    void aPictureIsWrittenOnlyWhenAsked() {
        QFETCH(QString, shots);
        QTemporaryDir tmp, work;
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        if (shots.isEmpty()) qunsetenv("VZ_SHOTS");
        else qputenv("VZ_SHOTS", QFile::encodeName(work.filePath(shots)));
        if (shots == "shots") QVERIFY(QDir().mkpath(work.filePath(shots)));
        const QString cwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path()));
        QLabel window(QStringLiteral("GDB 파일 뷰어"));
        window.resize(200, 80);
        vztest::saveShot(&window, QStringLiteral("gdb_view"));
        QVERIFY(QDir::setCurrent(cwd));
        QCOMPARE(vztest::shotsAsked(), !shots.isEmpty());
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        const QStringList left = QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        if (shots.isEmpty()) {
            QCOMPARE(left, QStringList());
            return;
        }
        const QImage written(work.filePath(shots + "/gdb_view.png"));
        QCOMPARE(written.size(), QSize(200, 80));
    }

    // No test writes a picture of a window of its own accord: each goes through the one above.
    void noTestWritesAPictureOfItsOwnAccord() {
        static const QRegularExpression own(QStringLiteral(R"(grab\(\)(\.toImage\(\))?\.save\(|(tempPath\(\)|QDir::temp\(\)).*\.png)"));
        QStringList found;
        QDirIterator it(QStringLiteral(VZ_SOURCE_DIR "/tests"), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(QLatin1String("/fixtures/"))) continue;
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            int line = 0;
            while (!f.atEnd()) {
                ++line;
                const QString text = QString::fromUtf8(f.readLine());
                if (text.contains(own)) found << QStringLiteral("%1:%2: %3").arg(QDir(VZ_SOURCE_DIR).relativeFilePath(path)).arg(line).arg(text.trimmed());
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    }
};

QTEST_MAIN(TestWindowShots)
#include "tst_window_shots.moc"
