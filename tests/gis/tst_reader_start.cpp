// How the viewer starts its survey-file reader (GisReadProcess) and what bounds it, seen from
// outside the reader and from code run inside it (tests/gis/reader_fault.cpp, preloaded):
// - one bound on memory covers what the reader writes to (its data) and the model it hands over
//   (its memory file) together; a model past its own part is refused in words, never ends the
//   reader by the signal of a file grown past its limit (also the one it makes ready while it
//   waits);
// - a file of GisReader::kMaxVertices vertices, as long lines or as parcels, reads within that
//   bound, and one vertex more is refused for its count;
// - its descriptors are bounded by a small limit, soft and hard, set before it starts: code
//   inside cannot raise it to the system's hard limit, nor open past it;
// - the model's memory file reaches the reader also when it is the viewer's own descriptor 3.
#include "descriptor_limits.h"
#include "gis_confined_reader.h"
#include "gis_fixtures.h"
#include "gis_made.h"
#include "gis_models.h"
#include "gis/gis_read_process.h"
#include "gis/gis_reader.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace GisConfinedReader;

namespace {

// The descriptor this test holds from its start, before the application takes any of its own, so
// that one test can give it up to the viewer's next memory file.
constexpr int kHeldDescriptor = 3;

// The limits of the process `pid` as the kernel holds them: "<soft> <hard>" of the limit named
// `name` in /proc/<pid>/limits ("Max data size", "Max open files", ...).
QString limitOf(qint64 pid, const QString& name) {
    QFile f(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(name.toLatin1())) {
            const QList<QByteArray> words = line.mid(name.size()).simplified().split(' ');
            return words.size() >= 2 ? QString::fromLatin1(words[0] + ' ' + words[1]) : QString();
        }
    return QString();
}

// The names of the threads of the process `pid`.
QStringList threadNames(qint64 pid) {
    QStringList names;
    for (const QString& task : QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/%1/task/%2/comm").arg(pid).arg(task));
        if (comm.open(QIODevice::ReadOnly)) names << QString::fromUtf8(comm.readAll().trimmed());
    }
    return names;
}

} // namespace

class TestGisReaderStart : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;

    // `path` read by `r`; the reason when the read failed ("" when it read).
    static QString readOf(GisReadProcess& r, const QString& path) {
        QSignalSpy done(&r, &GisReadProcess::finished);
        r.start(path);
        if (!done.wait(GisReadProcess::kTimeLimitMs + 10000)) return QStringLiteral("no answer");
        return done.first().at(0).toBool() ? QString() : r.error();
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(!GisReadProcess::programPath().isEmpty(), "vzgisread is not built");
        QVERIFY(tmp.isValid());
    }

    // The limits the reader starts with, whether it waits for its file (started beforehand, with
    // the usual bound) or is started for one (a bound set for a test): its data and the model's
    // memory file share the one bound on memory, both have some of it, and its descriptors are
    // bounded, soft and hard alike; no core is written.
    void theReaderStartsWithinItsBounds_data() {
        QTest::addColumn<qint64>("memory");
        QTest::newRow("waiting for its file, the usual bound") << qint64(0);
        QTest::newRow("started for its file, a bound of 600 MB") << (qint64(600) << 20);
    }
    void theReaderStartsWithinItsBounds() {
        QFETCH(qint64, memory);
        // The reader's limit on descriptors is set in the started process, which may raise the
        // hard limit it was given only where this one may: under a lower hard limit this account
        // cannot raise, it keeps the limits it was given, no higher than that.
        rlimit before{};
        const bool settable = vztest::descriptorLimitAtLeast(rlim_t(GisReadProcess::kDescriptorLimit), &before);
        const auto putBack = qScopeGuard([&before] { ::setrlimit(RLIMIT_NOFILE, &before); });
        GisReadProcess r;
        qint64 pid = 0;
        if (memory == 0) {
            QTRY_VERIFY_WITH_TIMEOUT((pid = r.spareProcessId()) > 0, 10000);
        } else {
            r.setMemoryLimitBytes(memory);
            QVERIFY2(readOf(r, gisFixtureCopy(tmp, QStringLiteral("survey.gpkg"))).isEmpty(), qPrintable(r.error()));
            pid = r.processId();
            QVERIFY(pid > 0);
        }
        const qint64 bound = memory ? memory : GisReadProcess::kMemoryLimitBytes;
        const QStringList data = limitOf(pid, QStringLiteral("Max data size")).split(QLatin1Char(' '));
        const QStringList model = limitOf(pid, QStringLiteral("Max file size")).split(QLatin1Char(' '));
        QCOMPARE(data.size(), 2);
        QCOMPARE(model.size(), 2);
        QCOMPARE(data[0], data[1]);
        QCOMPARE(model[0], model[1]);
        QVERIFY2(data[0].toLongLong() > 0 && model[0].toLongLong() > 0, qPrintable(data[0] + QLatin1Char(' ') + model[0]));
        QCOMPARE(data[0].toLongLong() + model[0].toLongLong(), bound);
        const QString files = QString::number(GisReadProcess::kDescriptorLimit);
        if (settable) {
            QCOMPARE(limitOf(pid, QStringLiteral("Max open files")), files + QLatin1Char(' ') + files);
        } else {
            const QStringList open = limitOf(pid, QStringLiteral("Max open files")).split(QLatin1Char(' '));
            QCOMPARE(open.size(), 2);
            QVERIFY2(open[0].toULongLong() <= open[1].toULongLong() && open[1].toULongLong() <= before.rlim_max, qPrintable(open.join(' ')));
        }
        QCOMPARE(limitOf(pid, QStringLiteral("Max core file size")), QStringLiteral("0 0"));
    }

    // A model past the bound on the model's memory file (here set by hand, as the viewer sets it):
    // the reader says so in its answer and ends, whether it read the file at once or waited for it
    // (and made the file's first pages ready meanwhile, which a small bound refuses too); a model
    // of the bound exactly is read as ever. A GeoJSON whose values are all kept (parcels of five
    // short fields, as a county's export) hands over a model as large as one without its features'
    // places in the file: no byte of them.
    void aModelPastItsBoundIsRefusedInWords_data() {
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<qint64>("spare");   // the bound past the model (negative: short of it)
        QTest::addColumn<bool>("geoJson");
        QTest::newRow("--read, the bound the model's size") << false << qint64(0) << false;
        QTest::newRow("--read, one byte short") << false << qint64(-1) << false;
        QTest::newRow("--read, half the model") << false << qint64(-2) << false;
        QTest::newRow("--wait, the bound the model's size") << true << qint64(0) << false;
        QTest::newRow("--wait, one byte short") << true << qint64(-1) << false;
        QTest::newRow("a GeoJSON whose values are all kept, the bound its model's size") << false << qint64(0) << true;
        QTest::newRow("the same, one byte short") << false << qint64(-1) << true;
    }
    void aModelPastItsBoundIsRefusedInWords() {
        QFETCH(bool, waiting);
        QFETCH(qint64, spare);
        QFETCH(bool, geoJson);
        const QString path = geoJson ? GisMade::parcelsGeoJson(tmp.filePath("parcels.geojson"), 20000, 5)
                                     : gisFixtureCopy(tmp, QStringLiteral("survey_fgdb.zip"));
        QVERIFY(!path.isEmpty());
        auto start = [&](qint64 bound) {
            ReaderStart s(waiting ? QStringList{QStringLiteral("--wait")} : QStringList{QStringLiteral("--read"), path},
                          waiting ? "R " + path.toUtf8().toHex() + '\n' : QByteArray());
            s.modelBound = bound;
            return runReader(s);
        };
        const ReaderRun whole = start(0);
        QVERIFY2(whole.model, qPrintable(whole.out + whole.modelWhy));
        const qint64 size = whole.modelSize;
        QVERIFY(size > 0);
        if (geoJson) {
            Gis::Layer& l = whole.model->layers.at(0);
            QVERIFY(l.keptAnswer(l.features() - 1));   // (the row is what it says)
            l.ranges.clear();
            l.rangeSchema.clear();
            QCOMPARE(qint64(GisModels::written(*whole.model).size()), size);
        }
        const qint64 bound = spare == -2 ? size / 2 : size + spare;
        const ReaderRun run = start(bound);
        QVERIFY2(!run.crashed, qPrintable(QStringLiteral("the reader ended by signal %1").arg(run.exitCode)));
        if (bound >= size) {
            QVERIFY2(run.model, qPrintable(run.out + run.modelWhy));
            QCOMPARE(run.model->vertices, whole.model->vertices);
            return;
        }
        QCOMPARE(run.out, QByteArray("ERR the drawing's model is larger than the ") + QLocale(QLocale::English).toString(bound).toLatin1()
                              + " bytes the reader may hand over\n");
        QCOMPARE(run.exitCode, 1);
    }

    // A file of the bound on vertices reads in the viewer's reader within its bound on memory, as
    // long lines (the model's coordinates at their largest) and as parcels (the reader's data at
    // its largest, a feature's lists beside its coordinates); one vertex more is refused for its
    // count, never for memory.
    void theBoundOnVerticesFitsTheBoundOnMemory_data() {
        QTest::addColumn<bool>("parcels");
        QTest::addColumn<bool>("oneMore");
        QTest::newRow("long lines") << false << false;
        QTest::newRow("long lines, one vertex more") << false << true;
        QTest::newRow("parcels") << true << false;
        QTest::newRow("parcels, one vertex more") << true << true;
    }
    void theBoundOnVerticesFitsTheBoundOnMemory() {
        QFETCH(bool, parcels);
        QFETCH(bool, oneMore);
        const QString path = GisMade::verticesGpkg(tmp.filePath(QStringLiteral("vertices.gpkg")), parcels, GisReader::kMaxVertices, oneMore);
        const auto remove = qScopeGuard([&path] { QFile::remove(path); });
        QVERIFY(!path.isEmpty());
        GisReadProcess r;
        const QString failed = readOf(r, path);
        if (oneMore) {
            QCOMPARE(failed, QStringLiteral("more than %1 vertices").arg(GisReader::kMaxVertices));
            return;
        }
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QCOMPARE(r.model()->vertices, GisReader::kMaxVertices);
    }

    // Code in the viewer's reader raises its descriptor limit to the program's hard limit (the
    // system's), then opens its file again and again until that is refused: the limit stays as the
    // viewer set it, and it opens fewer than that. The file is drawn all the same.
    void aFaultInTheReaderStaysWithinItsDescriptorLimit() {
        rlimit own{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &own), 0);
        if (own.rlim_max <= rlim_t(GisReadProcess::kDescriptorLimit)) {   // (a machine of few: root may raise its own)
            own.rlim_max = rlim_t(8 * GisReadProcess::kDescriptorLimit);
            ::setrlimit(RLIMIT_NOFILE, &own);
            QCOMPARE(::getrlimit(RLIMIT_NOFILE, &own), 0);
        }
        // (under a hard limit no higher than the reader's, the reader has nothing higher to reach for)
        if (own.rlim_max <= rlim_t(GisReadProcess::kDescriptorLimit))
            VZ_SKIP_FOR_THIS_MACHINE(QStringLiteral("the hard limit of %1 descriptors, which this account cannot raise, is no higher than the reader's %2")
                                         .arg(qulonglong(own.rlim_max))
                                         .arg(GisReadProcess::kDescriptorLimit));
        const QStringList environment = faultEnvironment(QStringLiteral("descriptors"), 0, "vzfault-start", QString())
                                        << QStringLiteral("VZ_FAULT_FILES=%1").arg(qulonglong(std::min<rlim_t>(own.rlim_max, 1 << 20)));
        for (const QString& e : environment) qputenv(e.section(QLatin1Char('='), 0, 0).toUtf8().constData(), e.section(QLatin1Char('='), 1).toUtf8());
        const auto unset = qScopeGuard([&environment] {
            for (const QString& e : environment) qunsetenv(e.section(QLatin1Char('='), 0, 0).toUtf8().constData());
        });
        GisReadProcess r;   // (its reader, waiting for the file, started with the fault in it)
        QTRY_VERIFY_WITH_TIMEOUT(r.spareProcessId() > 0, 10000);
        const QString failed = readOf(r, gisFixtureCopy(tmp, QStringLiteral("survey.gpkg")));
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        const qint64 pid = r.processId();
        QVERIFY(pid > 0);
        qint64 opened = -1;
        for (const QString& name : threadNames(pid))
            if (name.startsWith(QLatin1String("vzfds "))) opened = name.mid(6).toLongLong();
        QVERIFY2(opened > 0, qPrintable(threadNames(pid).join(QLatin1String(", "))));
        QVERIFY2(opened < GisReadProcess::kDescriptorLimit, qPrintable(QString::number(opened)));
        const QString files = QString::number(GisReadProcess::kDescriptorLimit);
        QCOMPARE(limitOf(pid, QStringLiteral("Max open files")), files + QLatin1Char(' ') + files);
    }

    // The viewer's descriptors 0 to 2 open and 3 free, as in a program started with nothing more:
    // the memory file made for the model is descriptor 3, the one the reader writes the model to.
    // The reader has it all the same, and the file is drawn.
    void aModelFileOnDescriptorThreeReachesTheReader() {
        const QString path = gisFixtureCopy(tmp, QStringLiteral("survey.gpkg"));
        QVERIFY(!path.isEmpty());
        QCOMPARE(::fcntl(kHeldDescriptor, F_GETFD), FD_CLOEXEC);   // (held since the start: nothing else has it)
        GisReadProcess r;
        QSignalSpy done(&r, &GisReadProcess::finished);
        QCOMPARE(::close(kHeldDescriptor), 0);
        r.start(path);
        const QString three = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(kHeldDescriptor));
        QVERIFY2(three.contains(QLatin1String("memfd:vz-gis-model")), qPrintable(three));
        QVERIFY(done.wait(GisReadProcess::kTimeLimitMs + 10000));
        QVERIFY2(done.first().at(0).toBool(), qPrintable(r.error()));
        QVERIFY(r.model()->vertices > 0);
    }
};

int main(int argc, char** argv) {
    // Descriptor 3 held before the application takes descriptors of its own (0 to 2 are the
    // test's standard ones).
    const int held = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (held != kHeldDescriptor && held >= 0) {
        ::dup3(held, kHeldDescriptor, O_CLOEXEC);
        ::close(held);
    }
    QCoreApplication app(argc, argv);
    TestGisReaderStart test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reader_start.moc"
