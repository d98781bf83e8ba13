// The survey file read in the reader process: the model and the attributes as GisReader reads
// them here; a read that never ends (a view over an endless query) let go of at once and its
// process gone, or ended by the time limit; a named pipe refused at once; a reader that
// crashes or outgrows its memory ends in a failure, and this program goes on; a reader that stops
// answering an attribute request gives an empty answer after its limit, and a request whose
// reader died under it is asked once more of a new one; files made to hurt a reader (views that
// never end, ZIP bombs, indexes that claim too much) end in a failure.
#include "gis_fixtures.h"
#include "gis_hostile.h"
#include "gis_made.h"
#include "gis_reader_waits.h"
#include "gis/gis_read_process.h"
#include "gis/gis_reader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

using namespace GisHostile;

// Waits, without running the event loop (so that this side has not yet heard of it), until the
// process has ended: a zombie, or gone. False when it has not within 10 s.
bool waitEnded(qint64 pid) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) return true;
        const QByteArray line = stat.readAll();
        const QByteArray state = line.mid(line.lastIndexOf(')') + 2, 1);
        if (state == "Z" || state == "X") return true;
        QThread::msleep(2);
    }
    return false;
}

} // namespace

class TestGisReadProcess : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;

    // A file whose read never ends: a GeoPackage with a view over an endless query.
    QString stuckFile() {
        static const QString path = GisHostile::hostileRecursiveViewGpkg(tmp.path());
        if (path.isEmpty()) qFatal("cannot write the endless view");
        return path;
    }

    // `path` read by `r`: false when the read failed or took too long.
    static bool readOf(GisReadProcess& r, const QString& path) {
        QSignalSpy done(&r, &GisReadProcess::finished);
        r.start(path);
        return done.wait(30000) && done.first().at(0).toBool();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(!GisReadProcess::programPath().isEmpty(), "vzgisread is not built"); }

    void readsWhatTheReaderReadsHere() {
        const QString file = gisFixtureCopy(tmp, "survey_fgdb.zip");
        GisReader here;
        QVERIFY(here.read(file));
        GisReadProcess r;
        QSignalSpy done(&r, &GisReadProcess::finished);
        r.start(file);
        QVERIFY(r.reading());
        QVERIFY(done.wait(30000));
        QCOMPARE(done.takeFirst().at(0).toBool(), true);
        QVERIFY(!r.reading());
        const auto m = r.model();
        QVERIFY(m);
        QCOMPARE(m->driver, here.model()->driver);
        QCOMPARE(m->vertices, here.model()->vertices);
        QCOMPARE(m->layers.size(), here.model()->layers.size());
        int parcels = -1;
        for (std::size_t i = 0; i < m->layers.size(); ++i) {
            QCOMPARE(m->layers[i].name, here.model()->layers[i].name);
            QCOMPARE(m->layers[i].fid, here.model()->layers[i].fid);
            if (m->layers[i].name == QLatin1String("parcels")) parcels = int(i);
        }
        QVERIFY(parcels >= 0);
        const Gis::Layer& l = m->layers[std::size_t(parcels)];
        QCOMPARE(l.label(2), QString("12-3"));

        // The reader stays for the attributes of a clicked feature; its answers come in the order
        // asked (a feature the model has not, at once).
        QSignalSpy answers(&r, &GisReadProcess::attributesReady);
        const int first = r.requestAttributes(parcels, 2);
        const int second = r.requestAttributes(parcels, 0);
        const int none = r.requestAttributes(parcels, 999999);
        QVERIFY(first >= 0 && second > first && none > second);
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 3, 10000);
        using Attributes = QList<QPair<QString, QString>>;
        const QList<QVariant> noSuchFeature = answers.takeFirst();
        QCOMPARE(noSuchFeature.at(0).toInt(), none);
        QVERIFY(noSuchFeature.at(1).value<Attributes>().isEmpty());
        QVERIFY(!noSuchFeature.at(3).toBool());   // (not read, as a reader that cannot give them)
        QCOMPARE(answers[0].at(0).toInt(), first);
        QCOMPARE(answers[1].at(0).toInt(), second);
        QCOMPARE(answers[0].at(1).value<Attributes>(), here.featureAttributes(parcels, 2));
        QCOMPARE(answers[0].at(1).value<Attributes>().at(1), qMakePair(QString("JIMOK"), QString("답")));
        QCOMPARE(answers[1].at(1).value<Attributes>().at(0), qMakePair(QString("JIBUN"), QString("12")));
        QVERIFY(answers[0].at(3).toBool() && answers[1].at(3).toBool());

        // Let go: the process goes.
        const qint64 pid = r.processId();
        QVERIFY(processExists(pid));
        r.stop();
        QVERIFY(waitGone(pid));
        QCOMPARE(r.requestAttributes(parcels, 2), -1);
    }

    // A GeoJSON's feature is found again by its place among the layer's rows, as a reader that
    // opens the file for attributes alone is asked for one whose values the read did not keep: its
    // ids repeat (every parcel's is 7), so the feature asked for by its id is the first of them.
    void aGeoJsonFeatureIsFoundAgainByItsPlace() {
        QTemporaryDir dir;
        const QString path = GisMade::parcelsGeoJson(dir.filePath("GDBTEMP.gdb"), 30, 2, 7);
        QVERIFY(!path.isEmpty());
        GisReader read;
        QVERIFY2(read.read(path), qPrintable(read.error()));
        const Gis::Layer& l = read.model()->layers.at(0);
        QCOMPARE(l.place.size(), std::size_t(30));
        QCOMPARE(l.place[15], std::int64_t(15));
        QVERIFY(l.keptAnswer(15));
        QCOMPARE(read.featureAttributes(0, 15).value(0).second, QString("lot15"));
        // here, and by the reader program serving the file (as the viewer asks it)
        GisReader serving;
        QVERIFY(serving.openForAttributes(path));
        for (const int place : {0, 15, 29}) QCOMPARE(serving.attributesAt(0, 0, place).fields.value(0).second, GisMade::parcelValue(place, 0));
        QVERIFY(!serving.attributesAt(0, 0, 30).found);
        QCOMPARE(serving.attributes(0, 0, 7).fields.value(0).second, QString("lot0"));
        QProcess reader;
        reader.start(GisReadProcess::programPath(), {QStringLiteral("--serve"), path});
        QVERIFY(reader.waitForStarted());
        reader.write("P 0 0 15\nP 0 0 29\nP 0 0 30\n");
        reader.closeWriteChannel();
        QVERIFY(reader.waitForFinished(20000));
        const QList<QByteArray> lines = reader.readAllStandardOutput().split('\n');
        QCOMPARE(lines.value(0), QByteArray("OK"));
        QVERIFY2(lines.value(1).contains(R"(["JIBUN","lot15","F2","v2_15"])"), lines.value(1).constData());
        QVERIFY2(lines.value(2).contains(R"(["JIBUN","lot29","F2","v2_29"])"), lines.value(2).constData());
        QVERIFY2(lines.value(3).contains(R"("ok":false)"), lines.value(3).constData());
    }

    // The reader that read a file lets go of its model once it has handed it over: it stays to
    // answer clicks for as long as the drawing is shown, beside the program's own copy of the
    // model, holding what the answers need and no more (its resident memory well below the model's
    // size, of a model of 90 MB).
    void aServingReaderLetsGoOfItsModel() {
        QTemporaryDir dir;
        const QString path = GisMade::parcelsGeoJson(dir.filePath("GDBTEMP.gdb"), 100000, 30, -1, true);
        QVERIFY(!path.isEmpty());
        GisReadProcess r;
        r.setTimeLimitMs(120000);   // (a machine slower than any office's, busy with other tests)
        QSignalSpy done(&r, &GisReadProcess::finished);
        r.start(path);
        QVERIFY(done.wait(130000));
        QVERIFY2(done.first().at(0).toBool(), qPrintable(r.error()));
        const qint64 model = r.model()->bytes();
        QVERIFY2(model > (qint64(80) << 20), qPrintable(QString::number(model)));   // (the row is what it says)
        const qint64 pid = r.processId();
        QVERIFY(pid > 0);
        // (its status read once it has had the moment it takes to let go): it has given back at
        // least half of the model from its peak (what its libraries hold stays)
        auto status = [pid](const char* field) {
            QFile status(QStringLiteral("/proc/%1/status").arg(pid));
            if (!status.open(QIODevice::ReadOnly)) return qint64(-1);
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith(field)) return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLongLong() * 1024;
            return qint64(-1);
        };
        const qint64 peak = status("VmHWM:");
        QVERIFY2(peak > model, qPrintable(QStringLiteral("a peak of %1 bytes, of a model of %2").arg(peak).arg(model)));
        qint64 rss = status("VmRSS:");
        for (int i = 0; i < 50 && peak - rss < model / 2; ++i) {
            QTest::qWait(100);
            rss = status("VmRSS:");
        }
        QVERIFY2(rss > 0 && peak - rss >= model / 2,
                 qPrintable(QStringLiteral("%1 bytes resident after a peak of %2, of a model of %3").arg(rss).arg(peak).arg(model)));
        // and it answers clicks
        QSignalSpy answers(&r, &GisReadProcess::attributesReady);
        QVERIFY(r.requestAttributes(0, 99999) >= 0);
        QVERIFY(answers.wait(10000));
        using Attributes = QList<QPair<QString, QString>>;
        QCOMPARE(answers.first().at(1).value<Attributes>().value(0).second, QStringLiteral("lot99999"));
        QCOMPARE(r.processId(), pid);
    }

    // The read's time limit is not reached before its time: a reader stuck in a file is let go of
    // no sooner than the limit (2 s here) after the read was started.
    void theTimeLimitIsNeverReachedEarly() {
        GisReadProcess r;
        r.setTimeLimitMs(2000);
        QSignalSpy done(&r, &GisReadProcess::finished);
        QElapsedTimer t;
        t.start();
        r.start(stuckFile());
        QVERIFY(done.wait(15000));
        const qint64 elapsed = t.elapsed();
        QCOMPARE(done.takeFirst().at(0).toBool(), false);
        QVERIFY2(r.error().contains("longer than"), qPrintable(r.error()));
        QVERIFY2(elapsed >= 2000, qPrintable(QString::number(elapsed)));
    }

    // The reader program asked for a GeoJSON's feature by its bytes reads them alone: nothing else
    // of the file is parsed (a file whose end is cut, "]}" gone, which GDAL's reader cannot open, still
    // answers the feature from its bytes, where the same feature asked for by its place is not
    // found); a request whose bytes are not the feature's, or cut short, is answered by its place.
    void aServingReaderReadsAFeatureFromItsBytesAlone() {
        QTemporaryDir dir;
        const QString path = GisMade::parcelsGeoJson(dir.filePath("GDBTEMP.gdb"), 30, 2);
        QVERIFY(!path.isEmpty());
        GisReader read;
        read.setKeptAnswerBytes(0);   // (every feature placed)
        QVERIFY2(read.read(path), qPrintable(read.error()));
        const Gis::Layer& l = read.model()->layers.at(0);
        std::vector<std::int64_t> begin(30), end(30);
        for (int f = 0; f < 30; ++f) QVERIFY(l.featureRange(f, &begin[std::size_t(f)], &end[std::size_t(f)]));
        const QString cut = dir.filePath("cut.geojson");
        QVERIFY(GisHostile::writeFile(cut, GisHostile::readFile(path).chopped(3)));
        auto ask = [&](int feature, qint64 begin, qint64 end) -> QByteArray {
            return "B 0 0 " + QByteArray::number(feature) + ' ' + QByteArray::number(begin) + ' ' + QByteArray::number(end) + ' '
                   + QByteArray::number(l.rangeText) + ' ' + l.rangeSchema.toHex() + '\n';
        };
        for (const QString& file : {cut, path}) {
            QProcess reader;
            reader.start(GisReadProcess::programPath(), {QStringLiteral("--serve"), file});
            QVERIFY(reader.waitForStarted());
            reader.write(ask(29, begin[29], end[29]) + "P 0 0 29\n" + ask(28, begin[29], end[29] - 1) + ask(7, begin[6], end[7]));
            reader.closeWriteChannel();
            QVERIFY(reader.waitForFinished(20000));
            const QList<QByteArray> lines = reader.readAllStandardOutput().split('\n');
            QCOMPARE(lines.value(0), QByteArray("OK"));
            QVERIFY2(lines.value(1).contains(R"(["JIBUN","lot29","F2","v2_29"])"), lines.value(1).constData());
            const bool whole = file == path;   // (GDAL's reader opens the whole file only)
            QVERIFY2(lines.value(2).contains(whole ? R"(["JIBUN","lot29","F2","v2_29"])" : R"("ok":false)"), lines.value(2).constData());
            QVERIFY2(lines.value(3).contains(whole ? R"(["JIBUN","lot28","F2","v2_28"])" : R"("ok":false)"), lines.value(3).constData());
            QVERIFY2(lines.value(4).contains(whole ? R"(["JIBUN","lot7","F2","v2_7"])" : R"("ok":false)"), lines.value(4).constData());
        }
    }

    void aFileNoReaderTakesFails() {
        QFile f(tmp.filePath("GDBTEMP.gdb"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("this is no survey file");
        f.close();
        GisReadProcess r;
        QSignalSpy done(&r, &GisReadProcess::finished);
        r.start(f.fileName());
        QVERIFY(done.wait(30000));
        QCOMPARE(done.takeFirst().at(0).toBool(), false);
        QVERIFY(!r.model());
        QVERIFY(!r.error().isEmpty());
    }

    // Whatever it is stuck in, the reader is let go of without waiting; no answer follows.
    void aStuckReadIsLetGoOfAndItsProcessEnds() {
        GisReadProcess r;
        QSignalSpy done(&r, &GisReadProcess::finished);
        r.start(stuckFile());
        const qint64 pid = waitStarted(r);
        QVERIFY(pid > 0);
        QTest::qWait(300);
        QVERIFY(processExists(pid));   // still stuck
        QVERIFY(r.reading());
        r.stop();                      // (a stop that waited for it would never return)
        QVERIFY(!r.reading());
        QVERIFY(waitGone(pid));
        QCOMPARE(done.size(), 0);
        // and the same object reads the next file
        r.start(gisFixtureCopy(tmp, "survey.gpkg"));
        QVERIFY(done.wait(30000));
        QCOMPARE(done.takeFirst().at(0).toBool(), true);
    }

    // A named pipe (whose open for reading would wait for a writer that never comes) is no file
    // to read: refused at once, its reader gone.
    void aNamedPipeFailsAtOnce() {
        const QString pipe = tmp.filePath(QStringLiteral("pipe.gdb"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        GisReadProcess r;
        QSignalSpy done(&r, &GisReadProcess::finished);
        QElapsedTimer t;
        t.start();
        r.start(pipe);
        QVERIFY(done.wait(10000));
        QCOMPARE(done.takeFirst().at(0).toBool(), false);
        QVERIFY2(r.error().contains("not a regular file"), qPrintable(r.error()));
        QVERIFY(t.elapsed() < 5000);
    }

    // A stuck reader ends in a failure: by the time limit, or when it crashes.
    void aStuckReaderEndsInAFailure_data() {
        QTest::addColumn<bool>("crash");
        QTest::addColumn<QString>("why");
        QTest::newRow("over the time limit") << false << "longer than";
        QTest::newRow("crashed") << true << "abnormally";
    }
    void aStuckReaderEndsInAFailure() {
        QFETCH(bool, crash);
        QFETCH(QString, why);
        GisReadProcess r;
        r.setTimeLimitMs(crash ? 0 : 500);
        QSignalSpy done(&r, &GisReadProcess::finished);
        r.start(stuckFile());
        const qint64 pid = waitStarted(r);
        QVERIFY(pid > 0);
        if (crash) {
            QTest::qWait(100);
            ::kill(pid_t(pid), SIGSEGV);
        }
        QVERIFY(done.wait(10000));
        QCOMPARE(done.takeFirst().at(0).toBool(), false);
        QVERIFY2(r.error().contains(why), qPrintable(r.error()));
        QVERIFY(waitGone(pid));
    }

    // Files made the way they hurt a reader, as a clerk may be handed them: each read ends within
    // the limits (the time limit shortened here for the ones that never end) — in a failure, or,
    // where the file's sound layers can be drawn, with the bad features counted as broken —, its
    // process is gone, and this program goes on to read the next file.
    void hostileFilesEndWithinTheLimits_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("timeLimitMs");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("a view over an endless query") << "recursive" << 3000 << false;
        QTest::newRow("a view whose one row comes after four billion") << "counting" << 3000 << false;
        QTest::newRow("a view handing out 500 MB blobs") << "blobs" << 0 << true;
        QTest::newRow("an index of zeros claiming 134 million records") << "shx" << 0 << false;
        QTest::newRow("4 GB of blanks zipped into 4 MB") << "blanks" << 0 << false;
        QTest::newRow("an index pointing past the shapes") << "pastEnd" << 0 << false;
        QTest::newRow("one point at NaN") << "nan" << 0 << false;
    }
    void hostileFilesEndWithinTheLimits() {
        QFETCH(QString, kind);
        QFETCH(int, timeLimitMs);
        QFETCH(bool, drawn);
        QTemporaryDir dir;
        const QString d = dir.path();
        const QString file = kind == "recursive" ? hostileRecursiveViewGpkg(d)
                             : kind == "counting" ? hostileCountingViewGpkg(d)
                             : kind == "blobs"    ? hostileBlobViewGpkg(d)
                             : kind == "shx"      ? hostileShxClaimZip(d)
                             : kind == "blanks"   ? hostileBlankGeoJsonZip(d)
                             : kind == "pastEnd"  ? pastEndShxZip(d)
                                                  : nanPointGeoJson(d);
        QVERIFY(!file.isEmpty());
        GisReadProcess r;
        r.setTimeLimitMs(timeLimitMs);
        QSignalSpy done(&r, &GisReadProcess::finished);
        r.start(file);
        const qint64 pid = waitStarted(r);
        QVERIFY(done.wait(GisReadProcess::kTimeLimitMs + 10000));
        QCOMPARE(done.takeFirst().at(0).toBool(), drawn);
        if (drawn) {
            QVERIFY(r.model()->vertices > 0);
            QVERIFY2(r.model()->featuresBroken > 0, qPrintable(QString::number(r.model()->featuresBroken)));
            r.stop();
        } else {
            QVERIFY(!r.model());
            QVERIFY(!r.error().isEmpty());
        }
        QVERIFY(waitGone(pid));
        r.start(gisFixtureCopy(tmp, "survey.gpkg"));
        QVERIFY(done.wait(30000));
        QCOMPARE(done.takeFirst().at(0).toBool(), true);
    }

    // The memory limit holds the reader, whatever it reads: a file that reads in the usual limit
    // fails (and this program goes on) when the limit is below what GDAL needs to read it.
    void aReaderOverItsMemoryLimitFails() {
        const QString file = gisFixtureCopy(tmp, "survey_fgdb.zip");
        GisReadProcess r;
        r.setMemoryLimitBytes(qint64(24) << 20);
        QSignalSpy done(&r, &GisReadProcess::finished);
        r.start(file);
        QVERIFY(done.wait(30000));
        QCOMPARE(done.takeFirst().at(0).toBool(), false);
        r.setMemoryLimitBytes(0);   // the usual limit
        r.start(file);
        QVERIFY(done.wait(30000));
        QCOMPARE(done.takeFirst().at(0).toBool(), true);
    }

    // A reader that stops answering an attribute request is given up on after its limit (the
    // answer is empty, the drawing stays); once a reader has gone, however it went, the next
    // request is served by a new reader that opens the same file again, and only where none can
    // (the file gone too, or another file in its place, even one of the same bytes) is the answer
    // empty.
    void attributesOutliveTheirReader_data() {
        QTest::addColumn<int>("signal");
        // what became of the file read: "" nothing, "gone", "replaced" (before the next request),
        // "replaced while opened" (while the new reader, handed the path, waits to open it)
        QTest::addColumn<QString>("file");
        QTest::newRow("stopped answering") << int(SIGSTOP) << "";
        QTest::newRow("killed") << int(SIGKILL) << "";
        QTest::newRow("crashed") << int(SIGSEGV) << "";
        QTest::newRow("killed, and the file gone") << int(SIGKILL) << "gone";
        QTest::newRow("killed, and a copy of it put in its place") << int(SIGKILL) << "replaced";
        QTest::newRow("still there, and a copy of the file put in its place") << 0 << "replaced";
        QTest::newRow("killed, and a copy put in its place while the new reader opens it") << int(SIGKILL) << "replaced while opened";
    }
    void attributesOutliveTheirReader() {
        QFETCH(int, signal);
        QFETCH(QString, file);
        const bool notThatFile = !file.isEmpty();   // (gone, or another in its place)
        QTemporaryDir dir;
        const QString path = gisFixtureCopy(dir, "survey.gpkg");
        GisReadProcess r;
        QVERIFY(readOf(r, path));
        const qint64 pid = r.processId();
        QSignalSpy answers(&r, &GisReadProcess::attributesReady);
        using Attributes = QList<QPair<QString, QString>>;
        if (signal != 0) ::kill(pid_t(pid), signal);
        if (signal == SIGSTOP) {   // a reader that no longer answers
            const int serial = r.requestAttributes(0, 0);
            QVERIFY(serial >= 0);
            QVERIFY(r.attributesPending());
            QVERIFY(answers.wait(GisReadProcess::kAttributeTimeLimitMs + 5000));
            QCOMPARE(answers.takeFirst().at(0).toInt(), serial);
        }
        if (signal != 0) QVERIFY(waitGone(pid));
        QVERIFY(r.model());   // the drawing stays
        if (file == "gone") QVERIFY(QFile::remove(path));
        // a new file renamed over it, as a copy takes the work copy's place
        auto replace = [&] {
            QVERIFY(QFile::copy(path, path + ".new"));
            QCOMPARE(::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()), 0);
        };
        if (file == "replaced") replace();
        qint64 spare = 0;
        if (file == "replaced while opened") {   // the reader that will be handed the path, held before it opens it
            QTRY_VERIFY(r.spareProcessId() > 0);
            spare = r.spareProcessId();
            QCOMPARE(::kill(pid_t(spare), SIGSTOP), 0);
        }
        const int serial = r.requestAttributes(0, 2);
        QVERIFY(serial >= 0);
        if (spare > 0) {
            QCOMPARE(r.processId(), spare);
            replace();
            QCOMPARE(::kill(pid_t(spare), SIGCONT), 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, GisReadProcess::kAttributeTimeLimitMs + 5000);
        QCOMPARE(answers[0].at(0).toInt(), serial);
        const Attributes fields = answers[0].at(1).value<Attributes>();
        if (notThatFile) {
            QVERIFY(fields.isEmpty());
            QVERIFY(!answers[0].at(3).toBool());
        } else {
            QCOMPARE(fields.value(0), qMakePair(QString("JIBUN"), QString("12-3")));
            QVERIFY(r.processId() > 0 && r.processId() != pid);   // a reader of its own, which stays
            const qint64 second = r.processId();
            QVERIFY(r.requestAttributes(0, 0) >= 0);
            QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 2, 10000);
            QCOMPARE(answers[1].at(1).value<Attributes>().value(0), qMakePair(QString("JIBUN"), QString("12")));
            QCOMPARE(r.processId(), second);
        }
    }

    // A request the instant its reader dies (the reader held here between the request and its
    // answer, then ended): it is asked once more of a new reader, which answers. Where that one dies
    // under it too, or another file stands in the file's place by then, the answer is empty, and no
    // further reader is asked.
    void aRequestWhoseReaderDiesIsAskedOnceMore_data() {
        QTest::addColumn<int>("signal");      // how the reader ends
        QTest::addColumn<QString>("then");    // "again": the reader asked once more dies too; "replaced": another file in the file's place
        QTest::addColumn<bool>("answered");
        QTest::newRow("killed") << int(SIGKILL) << "" << true;
        QTest::newRow("crashed") << int(SIGSEGV) << "" << true;
        QTest::newRow("killed, and the reader asked once more killed too") << int(SIGKILL) << "again" << false;
        // (both ended before this side has heard of either: the dead one waiting is not asked)
        QTest::newRow("killed just after the reader waiting for the next file") << int(SIGKILL) << "spare dead" << true;
        QTest::newRow("killed, another file in the file's place meanwhile") << int(SIGKILL) << "replaced" << false;
        // (the click's bound is the click's: the one asked once more has what is left of it)
        QTest::newRow("killed a second before the click's bound, the reader asked once more stuck") << int(SIGKILL) << "late" << false;
    }
    void aRequestWhoseReaderDiesIsAskedOnceMore() {
        QFETCH(int, signal);
        QFETCH(QString, then);
        QFETCH(bool, answered);
        QTemporaryDir dir;
        const QString path = gisFixtureCopy(dir, "survey.gpkg");
        GisReadProcess r;
        QVERIFY(readOf(r, path));
        const qint64 serving = r.processId();
        QVERIFY(serving > 0);
        QTRY_VERIFY(r.spareProcessId() > 0);
        const qint64 spare = r.spareProcessId();
        QCOMPARE(::kill(pid_t(serving), SIGSTOP), 0);
        if (then == "again" || then == "late") QCOMPARE(::kill(pid_t(spare), SIGSTOP), 0);
        QSignalSpy answers(&r, &GisReadProcess::attributesReady);
        QElapsedTimer click;
        click.start();
        const int serial = r.requestAttributes(0, 2);
        QVERIFY(serial >= 0);
        QTest::qWait(50);   // (the request is on its way to the reader)
        QVERIFY(r.attributesPending());
        if (then == "replaced") {   // a new file renamed over it, as a copy takes the work copy's place
            QVERIFY(QFile::copy(path, path + ".new"));
            QCOMPARE(::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()), 0);
        }
        if (then == "spare dead") {
            QCOMPARE(::kill(pid_t(spare), SIGKILL), 0);
            QVERIFY(waitEnded(spare));
            QCOMPARE(::kill(pid_t(serving), signal), 0);
            QCOMPARE(::kill(pid_t(serving), SIGCONT), 0);
            QVERIFY(waitEnded(serving));
        }
        if (then == "late") QTest::qWait(int(GisReadProcess::kAttributeTimeLimitMs - 1000 - click.elapsed()));
        QCOMPARE(::kill(pid_t(serving), signal), 0);
        QCOMPARE(::kill(pid_t(serving), SIGCONT), 0);
        QVERIFY(waitGone(serving));
        if (then == "late") {   // (answered at the click's bound, as stuck, its reader stopped)
            QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 10000);
            QVERIFY2(click.elapsed() < GisReadProcess::kAttributeTimeLimitMs + 1500, qPrintable(QString::number(click.elapsed())));
            QCOMPARE(answers[0].at(4).value<GisReadProcess::Missing>(), GisReadProcess::Missing::TimedOut);
            QVERIFY(waitGone(spare));
        }
        if (then == "again") {
            QTRY_COMPARE(r.processId(), spare);   // (asked once more, of the reader that was waiting)
            QVERIFY(r.attributesPending());
            QCOMPARE(::kill(pid_t(spare), SIGKILL), 0);
            QVERIFY(waitGone(spare));
        }
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 10000);
        QCOMPARE(answers[0].at(0).toInt(), serial);
        const auto fields = answers[0].at(1).value<QList<QPair<QString, QString>>>();
        QCOMPARE(answers[0].at(3).toBool(), answered);
        if (answered) {
            QCOMPARE(fields.value(0), qMakePair(QString("JIBUN"), QString("12-3")));
            QVERIFY(r.processId() > 0 && r.processId() != serving);
            if (then == "spare dead") QVERIFY(r.processId() != spare);
        } else {
            QVERIFY(fields.isEmpty());
            QCOMPARE(r.processId(), 0);   // no reader asked a third time
        }
        QTest::qWait(100);
        QCOMPARE(answers.size(), 1);   // (answered once)
    }

    // The reader serving the drawing and the one waiting for the next file both end (killed, or
    // still dying) an instant before a click, before this side has heard of either: neither is
    // handed the request (each would only take it with it, the second as its one retry); a new
    // reader answers it, and stays for the next click. (A few rounds: which of the two ends this
    // side hears of first is the kernel's and the event loop's choice.)
    void aClickRightAfterBothReadersEndedIsAnswered_data() {
        QTest::addColumn<bool>("ended");   // false: the click comes while they are still dying
        QTest::addColumn<int>("round");
        for (int round = 1; round <= 3; ++round) {
            QTest::addRow("both ended, round %d", round) << true << round;
            QTest::addRow("both killed, the click at once, round %d", round) << false << round;
        }
    }
    void aClickRightAfterBothReadersEndedIsAnswered() {
        QFETCH(bool, ended);
        QTemporaryDir dir;
        const QString path = gisFixtureCopy(dir, "survey.gpkg");
        GisReadProcess r;
        QVERIFY(readOf(r, path));
        const qint64 serving = r.processId();
        QTRY_VERIFY(r.spareProcessId() > 0);
        const qint64 spare = r.spareProcessId();
        QSignalSpy answers(&r, &GisReadProcess::attributesReady);
        QCOMPARE(::kill(pid_t(serving), SIGKILL), 0);
        QCOMPARE(::kill(pid_t(spare), SIGKILL), 0);
        if (ended) QVERIFY(waitEnded(serving) && waitEnded(spare));
        const int serial = r.requestAttributes(0, 2);
        QVERIFY(serial >= 0);
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 10000);
        QCOMPARE(answers[0].at(0).toInt(), serial);
        QVERIFY(answers[0].at(3).toBool());
        using Attributes = QList<QPair<QString, QString>>;
        QCOMPARE(answers[0].at(1).value<Attributes>().value(0), qMakePair(QString("JIBUN"), QString("12-3")));
        const qint64 answering = r.processId();
        QVERIFY(answering > 0 && answering != serving && answering != spare);
        QVERIFY(r.requestAttributes(0, 0) >= 0);
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 2, 10000);
        QCOMPARE(answers[1].at(1).value<Attributes>().value(0), qMakePair(QString("JIBUN"), QString("12")));
        QCOMPARE(r.processId(), answering);
    }

    // The bounds agree through the reader process: a file within every bound is drawn (never
    // refused as damaged) and its attributes come as the reader reads them here, whole: the label
    // field beyond the 60 fields sent, a layer without fields (read, none), 60 fields whose names
    // and values are as long as the reader lets them be in characters of eight UTF-16 units each
    // (the longest answer it makes), a value one emoji past its bound (cut once, with its whole
    // length), and a ZIP under a folder with '}'.
    void boundsAgreeThroughTheReaderProcess_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("label");
        QTest::newRow("JIBUN the 61st of 75 fields") << "label" << "12-3";
        QTest::newRow("a layer without fields") << "no fields" << "";
        QTest::newRow("60 fields at every bound in characters of eight units") << "longest" << "";
        QTest::newRow("a value of 301 emoji") << "emoji" << "";
        QTest::newRow("Shapefile sets under a folder with '}'") << "brace" << "";
    }
    void boundsAgreeThroughTheReaderProcess() {
        QFETCH(QString, kind);
        QFETCH(QString, label);
        QTemporaryDir dir;
        GisMade::LayerSpec spec;
        spec.name = QStringLiteral("parcels");
        spec.rows = {{}};
        // (a syllable under seven enclosing marks: one character of eight units)
        const QString eight = QString(QChar(u'가') + QString(7, QChar(0x20DD)));
        if (kind == "label") {
            for (int i = 0; i < 75; ++i) spec.fields << (i == 60 ? QStringLiteral("JIBUN") : QStringLiteral("f%1").arg(i));
            spec.rows = {QStringList(75, QStringLiteral("x"))};
            spec.rows[0][60] = label;
        } else if (kind == "longest") {
            for (int i = 0; i < Gis::kMaxAttributeFields; ++i)
                spec.fields << QChar(char16_t(0xAC01 + i)) + QString(7, QChar(0x20DD)) + eight.repeated(Gis::kMaxNameChars - 1);
            spec.rows = {QStringList(Gis::kMaxAttributeFields, eight.repeated(Gis::kMaxValueChars))};
        } else if (kind == "emoji") {
            spec.fields = {"JIBUN", "remark"};
            spec.rows = {{"1", QString::fromUtf8("\U0001F44D\U0001F3FD").repeated(Gis::kMaxValueChars + 1)}};
        }
        QString file;
        if (kind == "brace") {
            QVERIFY(QDir(dir.path()).mkpath("pro}gram/Lib"));
            file = dir.filePath("pro}gram/Lib/GDBTEMP.gdb");
            QVERIFY(QFile::copy(gisFixture("two_shp_sets.zip"), file));
        } else {
            file = GisMade::gpkg(dir.filePath("GDBTEMP.gdb"), {spec});
        }
        QVERIFY(!file.isEmpty());
        GisReader here;
        QVERIFY2(here.read(file), qPrintable(here.error()));
        GisReadProcess r;
        QSignalSpy done(&r, &GisReadProcess::finished);
        r.start(file);
        QVERIFY(done.wait(30000));
        QVERIFY2(done.takeFirst().at(0).toBool(), qPrintable(r.error()));
        QCOMPARE(r.model()->layers.size(), here.model()->layers.size());
        const Gis::Layer& l = r.model()->layers[0];
        QCOMPARE(l.fields, here.model()->layers[0].fields);
        QCOMPARE(l.label(0), here.model()->layers[0].label(0));
        if (!label.isEmpty()) QCOMPARE(l.label(0), label);
        QSignalSpy answers(&r, &GisReadProcess::attributesReady);
        QVERIFY(r.requestAttributes(0, 0) >= 0);
        QVERIFY(answers.wait(10000));
        const GisReader::Attributes expected = here.attributes(l.source, l.index, l.fid[0]);
        using Attributes = QList<QPair<QString, QString>>;
        QCOMPARE(answers[0].at(1).value<Attributes>(), expected.fields);
        QCOMPARE(answers[0].at(2).toInt(), expected.more);
        QVERIFY(answers[0].at(3).toBool());
        if (kind == "no fields") QVERIFY(expected.fields.isEmpty());
        if (kind == "longest") {
            QCOMPARE(expected.fields.size(), Gis::kMaxAttributeFields);
            QCOMPARE(expected.fields[7].second, eight.repeated(Gis::kMaxValueChars));   // whole: at both bounds
            QCOMPARE(expected.fields[7].first.size(), Gis::cutUnits(Gis::kMaxNameChars));
        }
        if (kind == "emoji")
            QCOMPARE(expected.fields[1].second, QString::fromUtf8("\U0001F44D\U0001F3FD").repeated(Gis::kMaxValueChars) + "… (전체 301자)");
    }
};

QTEST_GUILESS_MAIN(TestGisReadProcess)
#include "tst_read_process.moc"
