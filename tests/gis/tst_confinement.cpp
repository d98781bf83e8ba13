// The reader process never reaches the network and never writes a file: a survey file that names
// its reference system by a link on the network (loose or in a ZIP) is read without a connection
// to the listener the link names and without a file made or changed anywhere (its folder, the
// reader's home, temporary folder and working folder); a GeoPackage in WAL mode still reads; the
// reader's own check of its confinement finds connecting, making and changing files, starting a
// program and tracing a process refused (and reading, and writing to a memory file, allowed); a
// reader that cannot be confined reads nothing and says why, as the answer to its file.
#include "gis_fixtures.h"
#include "gis_hostile.h"
#include "gis/gis_read_process.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstddef>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

namespace {

// What a folder holds, below it too: each entry's path, size, permissions and time of change.
QStringList listing(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(QDir(dir).relativeFilePath(fi.filePath()))
                   .arg(fi.size())
                   .arg(int(fi.permissions()), 0, 16)
                   .arg(fi.lastModified().toMSecsSinceEpoch());
    }
    out.sort();
    return out;
}

// A FeatureCollection of one sound point whose reference system is a link to `href`.
QByteArray crsLinkGeoJson(const QString& href) {
    return R"({"type":"FeatureCollection","crs":{"type":"link","properties":{"href":")" + href.toUtf8()
           + R"(","type":"ogcwkt"}},"features":[{"type":"Feature","properties":{"PNO":"1"},)"
             R"("geometry":{"type":"Point","coordinates":[198750,453200]}}]})";
}

// Counts the connections made to it on 127.0.0.1 (each closed at once).
class Listener : public QObject {
public:
    Listener() {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                ++connections;
                s->abort();
                s->deleteLater();
            }
        });
        server_.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return server_.serverPort(); }
    // The connections seen, once whatever was under way has had a moment to arrive.
    int seen() {
        QTest::qWait(300);
        return connections;
    }

private:
    QTcpServer server_;
    int connections = 0;
};

} // namespace

class TestGisConfinement : public QObject {
    Q_OBJECT
    QTemporaryDir root;
    QString home, temp, work;
    int folders = 0;

    QString newFolder() {
        const QString path = root.filePath(QStringLiteral("files/%1").arg(++folders));
        return QDir().mkpath(path) ? path : QString();
    }
    // The folders a reader could leave a file in besides the file's own.
    QStringList readersFolders() const { return listing(home) + listing(temp) + listing(work); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(!GisReadProcess::programPath().isEmpty(), "vzgisread is not built");
        QVERIFY(root.isValid());
        home = root.filePath(QStringLiteral("home"));
        temp = root.filePath(QStringLiteral("tmp"));
        work = root.filePath(QStringLiteral("work"));
        for (const QString& d : {home, temp, work}) QVERIFY(QDir().mkpath(d));
        // Every reader started from here on has them (the environment is read when it is spawned).
        qputenv("HOME", QFile::encodeName(home));
        qputenv("TMPDIR", QFile::encodeName(temp));
        QVERIFY(QDir::setCurrent(work));
    }

    void aCrsLinkReachesNoHostAndWritesNothing_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("zipped");
        QTest::newRow("http, loose") << "http" << false;
        QTest::newRow("https, loose") << "https" << false;
        QTest::newRow("http, in a ZIP") << "http" << true;
        QTest::newRow("https, in a ZIP") << "https" << true;
    }
    void aCrsLinkReachesNoHostAndWritesNothing() {
        QFETCH(QString, scheme);
        QFETCH(bool, zipped);
        Listener listener;
        QVERIFY(listener.port() > 0);
        const QString folder = newFolder();
        const QString path = QDir(folder).filePath(QStringLiteral("GDBTEMP.gdb"));
        const QByteArray json = crsLinkGeoJson(QStringLiteral("%1://127.0.0.1:%2/x").arg(scheme).arg(listener.port()));
        if (zipped) {
            QCOMPARE(GisHostile::writeZip(path, {{"survey.geojson", json, 0, '\0', {}}}), path);
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(json), json.size());
        }
        const QStringList folderBefore = listing(folder), readersBefore = readersFolders();

        GisReadProcess r;
        QSignalSpy done(&r, &GisReadProcess::finished);
        r.start(path);
        QVERIFY(done.wait(GisReadProcess::kTimeLimitMs + 5000));
        QVERIFY2(done.takeFirst().at(0).toBool(), qPrintable(r.error()));   // the sound point is drawn
        QCOMPARE(r.model()->vertices, 1);
        QCOMPARE(listener.seen(), 0);
        r.stop();
        QCOMPARE(listing(folder), folderBefore);
        QCOMPARE(readersFolders(), readersBefore);
    }

    // A GeoPackage whose header says WAL: reading it needs the -shm beside it, which the reader
    // may not make. It is read all the same, and nothing is left beside it.
    void aGeoPackageInWalModeReads_data() {
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("in a folder open for writing") << false;
        QTest::newRow("in a read-only folder") << true;
    }
    void aGeoPackageInWalModeReads() {
        QFETCH(bool, readOnlyFolder);
        const QString folder = newFolder();
        const QString path = QDir(folder).filePath(QStringLiteral("GDBTEMP.gdb"));
        QVERIFY(QFile::copy(gisFixture(QStringLiteral("survey.gpkg")), path));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(18));   // the write and read versions of the file format: 2 is WAL
            QCOMPARE(f.write("\x02\x02", 2), qint64(2));
        }
        const auto writable = qScopeGuard([&] { QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
        if (readOnlyFolder) QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        const QStringList folderBefore = listing(folder);
        GisReadProcess r;
        QSignalSpy done(&r, &GisReadProcess::finished);
        r.start(path);
        QVERIFY(done.wait(GisReadProcess::kTimeLimitMs + 5000));
        QVERIFY2(done.takeFirst().at(0).toBool(), qPrintable(r.error()));
        QVERIFY(r.model()->vertices > 0);
        r.stop();   // (killed: a reader that left a -wal or -shm would not remove it)
        QCOMPARE(listing(folder), folderBefore);
    }

    // The reader's own check: it confines itself as always, then tries each thing once and says
    // how it went ("refused" is the confinement's answer, not a failure of another kind).
    void theReadersOwnCheck_data() {
        QTest::addColumn<QString>("attempt");
        QTest::addColumn<QStringList>("answers");
        const QStringList refused{"refused"};
        QTest::newRow("connect to the listener") << "connect" << refused;
        QTest::newRow("a local socket") << "unix-socket" << refused;
        QTest::newRow("a socket pair") << "socketpair" << refused;
        QTest::newRow("make a file") << "create" << refused;
        QTest::newRow("open a file for writing") << "open-write" << refused;
        QTest::newRow("open a file for reading, truncated") << "open-truncate" << refused;
        QTest::newRow("make a file by openat2") << "openat2-create" << refused;
        QTest::newRow("an io_uring") << "io_uring" << refused;
        QTest::newRow("make a folder") << "mkdir" << refused;
        QTest::newRow("rename a file") << "rename" << refused;
        QTest::newRow("remove a file") << "unlink" << refused;
        QTest::newRow("link a file") << "link" << refused;
        QTest::newRow("make a symbolic link") << "symlink" << refused;
        QTest::newRow("truncate a file") << "truncate" << refused;
        QTest::newRow("change a file's mode") << "chmod" << refused;
        QTest::newRow("change the mode of a file opened for reading") << "fchmod" << refused;
        QTest::newRow("change a file's times") << "utimes" << refused;
        QTest::newRow("start a program") << "exec" << refused;
        QTest::newRow("trace a process") << "ptrace" << refused;
        QTest::newRow("a 32-bit system call") << "ia32-socket" << QStringList{"killed", "unavailable"};
        QTest::newRow("an x32 system call") << "x32-socket" << QStringList{"killed", "unavailable"};
        QTest::newRow("read a file (allowed)") << "read" << QStringList{"allowed"};
        QTest::newRow("write to a memory file (allowed)") << "memfd-write" << QStringList{"allowed"};
    }
    void theReadersOwnCheck() {
        QFETCH(QString, attempt);
        QFETCH(QStringList, answers);
        Listener listener;
        QVERIFY(listener.port() > 0);
        const QString folder = newFolder();
        QFile present(QDir(folder).filePath(QStringLiteral("present")));
        QVERIFY(present.open(QIODevice::WriteOnly));
        QCOMPARE(present.write("survey"), qint64(6));
        present.close();
        const QStringList before = listing(folder);

        QProcess p;
        p.start(GisReadProcess::programPath(), {QStringLiteral("--check-confinement"), folder, QString::number(listener.port())});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
        QString said;
        for (const QByteArray& line : lines)
            if (line.startsWith(QByteArray(attempt.toUtf8() + ' '))) said = QString::fromUtf8(line.mid(attempt.size() + 1));
        QVERIFY2(answers.contains(said), qPrintable(QStringLiteral("%1: %2").arg(attempt, said.isEmpty() ? "not tried" : said)));
        QCOMPARE(listener.seen(), 0);
        QCOMPARE(listing(folder), before);
    }

    // A reader whose confinement cannot be set up (here: the kernel refuses it a filter) opens no
    // file: it answers the file with the reason, in either mode, and says nothing before.
    void aReaderThatCannotBeConfinedReadsNothing_data() {
        QTest::addColumn<bool>("waiting");
        QTest::newRow("--read") << false;
        QTest::newRow("--wait") << true;
    }
    void aReaderThatCannotBeConfinedReadsNothing() {
        QFETCH(bool, waiting);
        const QString folder = newFolder();
        const QString path = QDir(folder).filePath(QStringLiteral("GDBTEMP.gdb"));
        QVERIFY(QFile::copy(gisFixture(QStringLiteral("survey.gpkg")), path));
        QProcess p;
        p.setProgram(GisReadProcess::programPath());
        p.setArguments(waiting ? QStringList{QStringLiteral("--wait")} : QStringList{QStringLiteral("--read"), path});
        p.setChildProcessModifier([] {
            // seccomp() answers "no such call", prctl(PR_SET_SECCOMP) "invalid": no filter can be
            // installed (this filter only has to hold the reader, not to confine it)
            static sock_filter code[] = {
                BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_seccomp, 0, 1),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_prctl, 0, 3),
                BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, PR_SET_SECCOMP, 0, 1),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            };
            static sock_fprog program{sizeof code / sizeof code[0], code};
            if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
                ::_exit(99);
        });
        p.start();
        QVERIFY(p.waitForStarted(10000));
        if (waiting) {
            QVERIFY(!p.waitForReadyRead(500));   // nothing said before it is handed a file
            p.write("R " + path.toUtf8().toHex() + '\n');
        }
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        const QByteArray out = p.readAllStandardOutput();
        QVERIFY2(out.startsWith("ERR the reader cannot be confined: ") && out.count('\n') == 1, out.constData());
        QCOMPARE(p.exitCode(), 1);
    }
};

QTEST_GUILESS_MAIN(TestGisConfinement)
#include "tst_confinement.moc"
