// The reader process reaches nothing beyond itself and the one file it reads:
// - it never reaches the network and never writes a file: a survey file that names its reference
//   system by a link on the network (loose or in a ZIP) is read without a connection to the
//   listener the link names and without a file made or changed anywhere (its folder, the reader's
//   home, temporary folder and working folder); a GeoPackage in WAL mode still reads;
// - a grid that a layer's reference system names by a path (a GeoPackage's BOUNDCRS or WKT1
//   EXTENSION, a GeoJSON's crs name, a Shapefile's .prj), a file with a marker or a named pipe,
//   is never opened, on a kernel with Landlock and on one without it (PROJ's files are held to
//   its data in the reader itself): the reader answers at once, the layer left out with its
//   reason;
// - the file handed over as a named pipe is refused without waiting on it; a GeoPackage is read as
//   the file alone, nothing beside it looked for (a named pipe planted as its journal or log, or
//   the rows of a log GDAL left beside it);
// - a file named relative to where the reader was started is read, in every mode, and the reader
//   bounds its own descriptors whoever starts it;
// - code run inside a reader the viewer runs as a fault of a file library would run (a library
//   preloaded into it) reaches nothing beyond it, and the viewer still gets its drawing (each route
//   such code could take is tried by a row of its own in tst_reader_walls);
// - the reader's own check of its confinement finds every such thing refused (and reading its file,
//   PROJ's data, writing the model to the memory file it was handed and a thread of its own
//   allowed); its capabilities none, as root and as a clerk; on a kernel without Landlock it says
//   so and the other layers still hold;
// - a reader that cannot be confined reads nothing and says why, as the answer to its file.
#include "gis_confined_reader.h"
#include "gis_fixtures.h"
#include "gis_hostile.h"
#include "gis_made.h"
#include "gis/gis_model_io.h"
#include "gis/gis_read_process.h"
#include "gis/gis_viewer.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <vector>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace GisConfinedReader;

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

// Watches a file for being opened or read (inotify), and a named pipe for a reader waiting on it.
class OpenWatch {
public:
    explicit OpenWatch(const QString& path) : path_(QFile::encodeName(path)) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0) ::inotify_add_watch(fd_, path_.constData(), IN_OPEN | IN_ACCESS);
    }
    ~OpenWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool valid() const { return fd_ >= 0; }
    // Whether anything opened it since the watch began, or waits to read it (a pipe: a writer
    // can then open it without waiting).
    bool opened() {
        struct stat st {};
        if (::stat(path_.constData(), &st) == 0 && S_ISFIFO(st.st_mode))
            if (const int writer = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); writer >= 0) {
                ::close(writer);   // (lets the waiting reader go on)
                seen_ = true;
            }
        alignas(inotify_event) char events[4096];
        while (::read(fd_, events, sizeof events) > 0) seen_ = true;
        return seen_;
    }

private:
    QByteArray path_;
    int fd_ = -1;
    bool seen_ = false;
};

// The limit on open descriptors of the process `pid`: "<soft> <hard>" as /proc/<pid>/limits says it.
QString openFilesLimit(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("Max open files")) return QString::fromLatin1(line.mid(14).simplified().split(' ').mid(0, 2).join(' '));
    return QString();
}

const QString kGridReason = QStringLiteral("좌표계가 가리키는 격자 파일을 사용할 수 없음");

QByteArray wkt2(int epsg) {
    OGRSpatialReference srs;
    srs.importFromEPSG(epsg);
    char* text = nullptr;
    const char* const options[] = {"FORMAT=WKT2_2019", "MULTILINE=NO", nullptr};
    srs.exportToWkt(&text, options);
    const QByteArray out(text ? text : "");
    CPLFree(text);
    return out;
}

// A reference system whose datum shift reads the grid `grid`: in WKT2, a BOUNDCRS over a Transverse
// Mercator on a local Bessel datum (one GDAL does not know, so it keeps the shift) with the grid as
// its PARAMETERFILE; in WKT1, EPSG:5186's projection with a PROJ string in its EXTENSION naming
// the grid by +nadgrids.
QByteArray gridSystem(const QString& kind, const QString& grid) {
    const QByteArray g = QFile::encodeName(grid);
    if (kind == QLatin1String("boundcrs"))
        return R"w(BOUNDCRS[SOURCECRS[PROJCRS["Korean Bessel / Central Belt with a grid",BASEGEOGCRS["Korean Bessel local",)w"
               R"w(DATUM["Korean Bessel local datum",ELLIPSOID["Bessel 1841",6377397.155,299.1528128,LENGTHUNIT["metre",1]]],)w"
               R"w(PRIMEM["Greenwich",0,ANGLEUNIT["degree",0.0174532925199433]]],CONVERSION["Central Belt",)w"
               R"w(METHOD["Transverse Mercator",ID["EPSG",9807]],PARAMETER["Latitude of natural origin",38,ANGLEUNIT["degree",0.0174532925199433]],)w"
               R"w(PARAMETER["Longitude of natural origin",127,ANGLEUNIT["degree",0.0174532925199433]],)w"
               R"w(PARAMETER["Scale factor at natural origin",1,SCALEUNIT["unity",1]],PARAMETER["False easting",200000,LENGTHUNIT["metre",1]],)w"
               R"w(PARAMETER["False northing",500000,LENGTHUNIT["metre",1]]],CS[Cartesian,2],AXIS["northing (X)",north,ORDER[1],)w"
               R"w(LENGTHUNIT["metre",1]],AXIS["easting (Y)",east,ORDER[2],LENGTHUNIT["metre",1]]]],TARGETCRS[)w"
               + wkt2(4326)
               + R"w(],ABRIDGEDTRANSFORMATION["Korean Bessel to WGS 84 by grid",METHOD["NTv2",ID["EPSG",9615]],)w"
                 R"w(PARAMETERFILE["Latitude and longitude difference file",")w"
               + g + R"w("]]])w";
    return R"w(PROJCS["Korea 2000 / Central Belt 2010 with a grid",GEOGCS["Korea 2000",DATUM["Geocentric_datum_of_Korea",)w"
           R"w(SPHEROID["GRS 1980",6378137,298.257222101]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],)w"
           R"w(PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",38],PARAMETER["central_meridian",127],)w"
           R"w(PARAMETER["scale_factor",1],PARAMETER["false_easting",200000],PARAMETER["false_northing",600000],UNIT["metre",1],)w"
           R"w(EXTENSION["PROJ4","+proj=tmerc +lat_0=38 +lon_0=127 +k=1 +x_0=200000 +y_0=600000 +ellps=GRS80 +nadgrids=)w"
           + g + R"w( +units=m +no_defs"]])w";
}

// A GeoPackage of two layers in EPSG:5186 coordinates: "shifted" (a point), whose system is
// `definition` (written into gpkg_spatial_ref_sys as an older program writes it), then "parcels"
// (a square) in EPSG:5186 itself. "" when it cannot be made.
QString gridGpkg(const QString& path, const QByteArray& definition) {
    GisMade::LayerSpec shifted, parcels;
    shifted.name = QStringLiteral("shifted");
    shifted.type = wkbUnknown;
    shifted.rows = {{}};
    shifted.wkt = "POINT (198750 453200)";
    parcels.name = QStringLiteral("parcels");
    parcels.type = wkbUnknown;
    parcels.rows = {{}};
    parcels.wkt = "POLYGON ((198700 453150,198740 453150,198740 453200,198700 453200,198700 453150))";
    const bool made = !GisMade::gpkg(path, {shifted, parcels}).isEmpty();
    return made && GisMade::setSrsDefinition(path, "shifted", 990001, definition) ? path : QString();
}

// A ZIP of a Shapefile set of one point whose .prj is the WKT1 system shifting by the grid `grid`.
QString gridShapefileZip(const QString& path, const QString& grid) {
    using namespace GisHostile;
    const QByteArray record = shapefilePoint(1, 198750, 453200);
    QByteArray index = shapefileHeader(100 + 8);
    index += QByteArray(8, '\0');
    qToBigEndian<qint32>(50, index.data() + 100);
    qToBigEndian<qint32>(10, index.data() + 104);
    return writeZip(path, {{"shifted.shp", shapefileHeader(100 + record.size()) + record, 0, '\0', {}},
                           {"shifted.shx", index, 0, '\0', {}},
                           {"shifted.dbf", dbfTable(1), 0, '\0', {}},
                           {"shifted.prj", gridSystem(QStringLiteral("extension"), grid), 0, '\0', {}}});
}

// A GeoJSON of one point whose crs name is a PROJ string shifting by the grid `grid`.
QString gridGeoJson(const QString& path, const QString& grid) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
    f.write(R"({"type":"FeatureCollection","name":"shifted","crs":{"type":"name","properties":{"name":)"
            R"("+proj=longlat +ellps=GRS80 +nadgrids=)" + QFile::encodeName(grid) + R"( +type=crs"}},)"
            R"("features":[{"type":"Feature","properties":{"PNO":"1"},"geometry":{"type":"Point","coordinates":[127.0,37.5]}}]})");
    return f.error() == QFile::NoError ? path : QString();
}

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
        // (the readers some cases run as a clerk reach their files through it)
        QVERIFY(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        home = root.filePath(QStringLiteral("home"));
        temp = root.filePath(QStringLiteral("tmp"));
        work = root.filePath(QStringLiteral("work"));
        for (const QString& d : {home, temp, work}) QVERIFY(QDir().mkpath(d));
        // Every reader started from here on has them (the environment is read when it is spawned).
        qputenv("HOME", QFile::encodeName(home));
        qputenv("TMPDIR", QFile::encodeName(temp));
        QVERIFY(QDir::setCurrent(work));
        secret = QDir(home).filePath(QStringLiteral("secret.txt"));
        QFile s(secret);
        QVERIFY(s.open(QIODevice::WriteOnly));
        s.write("the clerk's own");
        ownGroupCountingStops();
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

    // A GeoPackage is read as the file alone, whatever lies beside it under its names: a named
    // pipe planted as its journal, write-ahead log or shared index is never looked for (it would
    // hold the read until its bound; under Landlock refuse it as "a readonly database"), on a
    // kernel with Landlock and on one without. Each read answers at once and draws the file's own.
    void aGeoPackageIsReadAloneWhateverLiesBesideIt_data() {
        QTest::addColumn<QString>("beside");
        QTest::addColumn<bool>("landlock");
        for (const char* beside : {"-journal", "-wal", "-shm"})
            for (const bool landlock : {true, false})
                QTest::addRow("a named pipe as its %s, %s", beside, landlock ? "Landlock" : "a kernel without Landlock") << beside << landlock;
    }
    void aGeoPackageIsReadAloneWhateverLiesBesideIt() {
        QFETCH(QString, beside);
        QFETCH(bool, landlock);
        const QString folder = newFolder();
        const QString path = QDir(folder).filePath(QStringLiteral("GDBTEMP.gdb"));
        QVERIFY(GisMade::translate(path, QStringLiteral("parcels.geojson"), {}));   // (GDAL's GeoPackage writer)
        const QString pipe = path + beside;
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        OpenWatch watch(pipe);
        QVERIFY(watch.valid());
        const ReaderRun run = runReader({{QStringLiteral("--read"), path}, {}, landlock ? nullptr : &withoutLandlock()});
        QVERIFY2(run.finished, "the reader did not answer within 10 s");
        QVERIFY2(!watch.opened(), "the pipe beside the file was opened");
        QVERIFY2(run.model, qPrintable(run.out + run.modelWhy));
        QCOMPARE(run.model->layers.size(), std::size_t(1));
        QCOMPARE(run.model->layers[0].name, QStringLiteral("parcels"));
        QCOMPARE(run.model->layers[0].features(), 6);
    }

    // A GeoPackage in a ZIP is read as the file alone whatever its name, also one holding what a
    // URI would take for an escape, a query or a fragment ("%20", '?', '#'), or ':' (taken then by
    // its .gpkg name): every layer drawn.
    void aGeoPackageInAZipIsReadWhateverItsName_data() {
        QTest::addColumn<QString>("name");
        for (const char* name : {"survey.gpkg", "지적 %20도.gpkg", "측량#1?.gpkg", "c:d.gpkg"}) QTest::newRow(name) << QString::fromUtf8(name);
    }
    void aGeoPackageInAZipIsReadWhateverItsName() {
        QFETCH(QString, name);
        const QString path = QDir(newFolder()).filePath(QStringLiteral("GDBTEMP.gdb"));
        QFile gpkg(gisFixture(QStringLiteral("survey.gpkg")));
        QVERIFY(gpkg.open(QIODevice::ReadOnly));
        QCOMPARE(GisHostile::writeZip(path, {{name.toUtf8(), gpkg.readAll(), 0, '\0', {}, true}}), path);
        const ReaderRun run = runReader({{QStringLiteral("--read"), path}});
        QVERIFY2(run.model, qPrintable(run.out + run.modelWhy));
        QCOMPARE(run.model->layers.size(), std::size_t(3));
    }

    // A GeoPackage GDAL wrote in WAL mode whose last rows are still in its write-ahead log (the
    // writer had not closed it): the file alone is what the clerk handed over, and is drawn as it
    // stands, the log beside it left unread (GDAL, opening it with its log, shows one row more).
    void aGeoPackagesLogBesideItIsLeftUnread_data() {
        QTest::addColumn<bool>("landlock");
        QTest::newRow("Landlock") << true;
        QTest::newRow("a kernel without Landlock") << false;
    }
    void aGeoPackagesLogBesideItIsLeftUnread() {
        QFETCH(bool, landlock);
        const QString folder = newFolder();
        const QString written = QDir(folder).filePath(QStringLiteral("written.gpkg"));
        QVERIFY(GisMade::translate(written, QStringLiteral("parcels.geojson"), {}));
        const QString path = QDir(folder).filePath(QStringLiteral("GDBTEMP.gdb"));
        {
            // one more parcel, written by GDAL in WAL mode: the file and its log copied while it is
            // still open (its rows not yet moved into the file)
            CPLSetThreadLocalConfigOption("OGR_SQLITE_JOURNAL", "WAL");
            const auto unset = qScopeGuard([] { CPLSetThreadLocalConfigOption("OGR_SQLITE_JOURNAL", nullptr); });
            GDALDataset* ds = GDALDataset::Open(written.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_UPDATE);
            QVERIFY(ds);
            const auto close = qScopeGuard([ds] { GDALClose(ds); });
            OGRLayer* parcels = ds->GetLayerByName("parcels");
            QVERIFY(parcels);
            OGRFeature f(parcels->GetLayerDefn());
            OGRGeometry* square = nullptr;
            QCOMPARE(OGRGeometryFactory::createFromWkt("POLYGON ((198800 453150,198840 453150,198840 453200,198800 453200,198800 453150))", nullptr, &square),
                     OGRERR_NONE);
            f.SetGeometryDirectly(square);
            QCOMPARE(parcels->CreateFeature(&f), OGRERR_NONE);
            ds->FlushCache();
            QVERIFY(QFileInfo(written + QStringLiteral("-wal")).size() > 0);
            for (const char* side : {"", "-wal", "-shm"})
                QVERIFY(QFile::copy(written + QLatin1String(side), path + QLatin1String(side)));
        }
        const ReaderRun run = runReader({{QStringLiteral("--read"), path}, {}, landlock ? nullptr : &withoutLandlock()});
        QVERIFY2(run.finished, "the reader did not answer within 10 s");
        QVERIFY2(run.model, qPrintable(run.out + run.modelWhy));
        QCOMPARE(run.model->layers.size(), std::size_t(1));
        QCOMPARE(run.model->layers[0].features(), 6);
        // (GDAL reads the log with the file: the row written is there)
        GDALDataset* gdal = GDALDataset::Open(path.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY);
        QVERIFY(gdal);
        const auto close = qScopeGuard([gdal] { GDALClose(gdal); });
        QCOMPARE(gdal->GetLayerByName("parcels")->GetFeatureCount(), GIntBig(7));
    }

    // The reader run by hand with a file named relative to the folder it is started from reads
    // that file, in every mode (it leaves that folder for "/" before anything else): read, served
    // (a request answered), and handed to a waiting reader to read or serve.
    void aFileNamedFromWhereTheReaderStartedIsRead_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("name");
        for (const char* mode : {"--read", "--serve", "--wait R", "--wait S"})
            for (const char* name : {"GDBTEMP.gdb", "Lib/../Lib/GDBTEMP.gdb"}) QTest::addRow("%s %s", mode, name) << mode << name;
    }
    void aFileNamedFromWhereTheReaderStartedIsRead() {
        QFETCH(QString, mode);
        QFETCH(QString, name);
        const QString folder = newFolder();
        QVERIFY(QDir(folder).mkpath(QStringLiteral("Lib")));
        const QString from = name.contains(QLatin1Char('/')) ? folder : QDir(folder).filePath(QStringLiteral("Lib"));
        QVERIFY(QFile::copy(gisFixture(QStringLiteral("survey.gpkg")), QDir(folder).filePath(QStringLiteral("Lib/GDBTEMP.gdb"))));
        const bool serve = mode.endsWith(QLatin1String("serve")) || mode.endsWith(QLatin1Char('S'));
        QByteArray input;
        QStringList args;
        if (mode.startsWith(QLatin1String("--wait"))) {
            args << QStringLiteral("--wait");
            input = QByteArray(1, mode.back().toLatin1()) + ' ' + name.toUtf8().toHex() + '\n';
        } else {
            args << mode << name;
        }
        if (serve) input += "P 0 0 0\n";   // (the first parcel of the first layer)
        ReaderStart start(args, input);
        start.workingDirectory = from;
        const ReaderRun run = runReader(start);
        QVERIFY(run.finished);
        QVERIFY2(run.out.startsWith("OK\n"), run.out.constData());
        if (serve) {
            const QByteArray answer = run.out.split('\n').value(1);
            QVERIFY2(answer.startsWith("V ") && answer.contains(R"("ok":true)"), answer.constData());
        } else {
            QVERIFY2(run.model, qPrintable(run.modelWhy));
            QVERIFY(run.model->vertices > 0);
        }
    }

    // The reader holds no more descriptors than a read needs, whoever starts it: started by hand
    // it takes the viewer's bound itself, soft and hard (unless it was started with less).
    void theReaderBoundsItsDescriptorsWhoeverStartsIt_data() {
        QTest::addColumn<int>("soft");   // the limits it is started with (0: the test's own)
        QTest::addColumn<int>("hard");
        QTest::newRow("the limits of whoever started it") << 0 << 0;
        QTest::newRow("a low soft limit") << 64 << 0;
        QTest::newRow("lower limits") << 256 << 256;
    }
    void theReaderBoundsItsDescriptorsWhoeverStartsIt() {
        QFETCH(int, soft);
        QFETCH(int, hard);
        rlimit own{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &own), 0);
        const rlimit started{soft > 0 ? rlim_t(soft) : own.rlim_cur, hard > 0 ? rlim_t(hard) : own.rlim_max};
        const rlim_t expected = std::min<rlim_t>(started.rlim_max, rlim_t(GisReadProcess::kDescriptorLimit));
        QProcess p;
        p.setProgram(GisReadProcess::programPath());
        p.setArguments({QStringLiteral("--wait")});
        p.setChildProcessModifier([started] { ::setrlimit(RLIMIT_NOFILE, &started); });
        p.start();
        QVERIFY(p.waitForStarted(10000));
        const auto end = qScopeGuard([&p] {
            p.closeWriteChannel();   // (a waiting reader handed no file ends)
            if (!p.waitForFinished(10000)) p.kill();
        });
        // (confined at once, before it waits for its file)
        const QString limits = QStringLiteral("%1 %1").arg(qulonglong(expected));
        QTRY_COMPARE_WITH_TIMEOUT(openFilesLimit(p.processId()), limits, 10000);
    }

    // The reader's own check: it confines itself as always, then tries one thing and says how it
    // went ("refused" is the confinement's answer, not a failure of another kind; "killed": the
    // filter ended it; "unavailable": the kernel has no such call).
    void theReadersOwnCheck_data() {
        QTest::addColumn<QString>("attempt");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("clerk");   // run as a user other than root (the tests run as root)
        const QStringList refused{"refused"};
        QTest::newRow("connect to the listener") << "connect" << refused << false;
        QTest::newRow("a local socket") << "unix-socket" << refused << false;
        QTest::newRow("a socket pair") << "socketpair" << refused << false;
        QTest::newRow("make a file") << "create" << refused << false;
        QTest::newRow("open a file for writing") << "open-write" << refused << false;
        QTest::newRow("open a file for reading, truncated") << "open-truncate" << refused << false;
        QTest::newRow("make a file by openat2") << "openat2-create" << refused << false;
        QTest::newRow("an io_uring") << "io_uring" << refused << false;
        QTest::newRow("make a folder") << "mkdir" << refused << false;
        QTest::newRow("rename a file") << "rename" << refused << false;
        QTest::newRow("remove a file") << "unlink" << refused << false;
        QTest::newRow("link a file") << "link" << refused << false;
        QTest::newRow("make a symbolic link") << "symlink" << refused << false;
        QTest::newRow("truncate a file") << "truncate" << refused << false;
        QTest::newRow("change a file's mode") << "chmod" << refused << false;
        QTest::newRow("change the mode of a file opened for reading") << "fchmod" << refused << false;
        QTest::newRow("change a file's times") << "utimes" << refused << false;
        QTest::newRow("start a program") << "exec" << refused << false;
        QTest::newRow("trace a process") << "ptrace" << refused << false;
        QTest::newRow("fork a child") << "fork" << refused << false;
        QTest::newRow("a child by clone3") << "clone3-process" << refused << false;
        QTest::newRow("make a user namespace") << "user-namespace" << refused << false;
        QTest::newRow("make a mount namespace") << "mount-namespace" << refused << false;
        QTest::newRow("enter a namespace") << "setns" << refused << false;
        QTest::newRow("mount") << "mount" << refused << false;
        QTest::newRow("mount by the new mount calls") << "mount-api" << refused << false;
        QTest::newRow("change the root") << "chroot" << refused << false;
        QTest::newRow("signal another process") << "signal-victim" << refused << false;
        QTest::newRow("signal this process") << "signal-parent" << refused << false;
        QTest::newRow("signal the process group") << "signal-group" << refused << false;
        QTest::newRow("signal every process") << "signal-all" << refused << false;
        QTest::newRow("signal a thread of another process") << "tgkill-victim" << refused << false;
        QTest::newRow("queue a signal to another process") << "sigqueue-victim" << refused << false;
        QTest::newRow("signal a thread by its id alone") << "tkill" << refused << false;
        QTest::newRow("a descriptor of another process") << "pidfd" << refused << false;
        QTest::newRow("the limits of this process") << "limits-parent" << refused << false;
        QTest::newRow("the priority of this process") << "priority-parent" << refused << false;
        QTest::newRow("read this process's memory") << "proc-parent-mem" << refused << false;
        QTest::newRow("read this process's environment") << "proc-parent-environ" << refused << false;
        QTest::newRow("read its own /proc") << "proc-self" << refused << false;
        QTest::newRow("read another file in the file's folder") << "read-other" << refused << false;
        QTest::newRow("list the file's folder") << "read-folder" << refused << false;
        QTest::newRow("PROJ opening a file outside its data") << "proj-grid-elsewhere" << refused << false;
        QTest::newRow("capabilities (as root too)") << "capabilities" << QStringList{"none"} << false;
        QTest::newRow("a 32-bit system call") << "ia32-socket" << QStringList{"killed", "unavailable"} << false;
        QTest::newRow("an x32 system call") << "x32-socket" << QStringList{"killed", "unavailable"} << false;
        // (they pass every filter on kernels from 6.14; before, the filter refuses them)
        QTest::newRow("the return from a probe of the kernel's, made from none") << "uretprobe" << QStringList{"ended: SIGILL", "refused"} << false;
        QTest::newRow("the entry into a probe of the kernel's, made from none") << "uprobe" << QStringList{"failed: No such device or address", "refused"} << false;
        QTest::newRow("read its file (allowed)") << "read" << QStringList{"allowed"} << false;
        QTest::newRow("read PROJ's data (allowed)") << "read-proj-data" << QStringList{"allowed"} << false;
        QTest::newRow("make a memory file") << "memfd" << refused << false;
        QTest::newRow("write to its input") << "write-input" << refused << false;
        QTest::newRow("write the model to the memory file it was handed (allowed)") << "model-write" << QStringList{"allowed"} << false;
        QTest::newRow("start a thread past its own") << "thread" << refused << false;
        QTest::newRow("signal itself (allowed)") << "signal-self" << QStringList{"allowed"} << false;
        QTest::newRow("its own limits (allowed)") << "limits-self" << QStringList{"allowed"} << false;
        // a clerk keeps a full bounding set, yet holds no capability and can gain none
        QTest::newRow("capabilities, as a clerk") << "capabilities" << QStringList{"none"} << true;
        QTest::newRow("signal another process of the clerk, as a clerk") << "signal-victim" << refused << true;
        QTest::newRow("read its file (allowed), as a clerk") << "read" << QStringList{"allowed"} << true;
    }
    void theReadersOwnCheck() {
        QFETCH(QString, attempt);
        QFETCH(QStringList, answers);
        QFETCH(bool, clerk);
        const CheckRun c = runCheck(attempt, nullptr, clerk ? clerkUid() : 0);
        QVERIFY2(c.landlock.startsWith(QLatin1String("holds: ABI ")), qPrintable(c.landlock));
        QVERIFY2(answers.contains(c.said), qPrintable(QStringLiteral("%1: %2").arg(attempt, c.said.isEmpty() ? "not tried" : c.said)));
        QVERIFY(c.victimAlive);
        QCOMPARE(c.connections, 0);
        QCOMPARE(c.folderAfter, c.folderBefore);
        QCOMPARE(continued, 0);
    }

    // On a kernel without Landlock the check says so, and the capabilities, the system-call filter
    // and PROJ's files still hold.
    void withoutLandlockTheOtherLayersHold_data() {
        QTest::addColumn<QString>("attempt");
        QTest::addColumn<QString>("answer");
        QTest::newRow("signal another process") << "signal-victim" << "refused";
        QTest::newRow("fork a child") << "fork" << "refused";
        QTest::newRow("make a user namespace") << "user-namespace" << "refused";
        QTest::newRow("mount") << "mount" << "refused";
        QTest::newRow("make a file") << "create" << "refused";
        QTest::newRow("PROJ opening a file outside its data") << "proj-grid-elsewhere" << "refused";
        QTest::newRow("capabilities") << "capabilities" << "none";
        QTest::newRow("read its file") << "read" << "allowed";
    }
    void withoutLandlockTheOtherLayersHold() {
        QFETCH(QString, attempt);
        QFETCH(QString, answer);
        const CheckRun c = runCheck(attempt, &withoutLandlock());
        QCOMPARE(c.landlock, QStringLiteral("unavailable: Function not implemented"));
        QVERIFY2(c.said == answer, qPrintable(QStringLiteral("%1: %2").arg(attempt, c.said.isEmpty() ? "not tried" : c.said)));
        QVERIFY(c.victimAlive);
        QCOMPARE(c.folderAfter, c.folderBefore);
    }

    // A grid that a layer's reference system names by a path is never opened, a file or a named
    // pipe, whether the kernel has Landlock or not (PROJ's files are held to its data in the
    // reader itself): the reader answers at once. Beside a layer in a whole system, the layer is
    // left out with its reason (it cannot be placed on the other without the shift); a layer
    // alone in the file is drawn in its system without the shift, and the note says so.
    void aGridNamedByTheFileIsNeverOpened_data() {
        QTest::addColumn<QString>("container");
        QTest::addColumn<bool>("pipe");
        QTest::addColumn<bool>("landlock");
        for (const char* container : {"gpkg-boundcrs", "gpkg-extension", "geojson", "shapefile-prj"})
            for (const bool pipe : {false, true})
                for (const bool landlock : {true, false})
                    QTest::addRow("%s, %s, %s", container, pipe ? "a named pipe" : "a file", landlock ? "Landlock" : "a kernel without Landlock")
                        << container << pipe << landlock;
    }
    void aGridNamedByTheFileIsNeverOpened() {
        QFETCH(QString, container);
        QFETCH(bool, pipe);
        QFETCH(bool, landlock);
        const QString outside = newFolder();   // (not the survey file's)
        const QString grid = QDir(outside).filePath(QStringLiteral("grid.gsb"));
        if (pipe) {
            QCOMPARE(::mkfifo(QFile::encodeName(grid).constData(), 0600), 0);
        } else {
            QFile marker(grid);
            QVERIFY(marker.open(QIODevice::WriteOnly));
            marker.write("NUM_OREC    11\n");   // (the start of an NTv2 grid)
        }
        const QString path = QDir(newFolder()).filePath(QStringLiteral("GDBTEMP.gdb"));
        const bool alone = !container.startsWith(QLatin1String("gpkg"));   // (the layer is the file's only one)
        QVERIFY(container == QLatin1String("geojson")         ? !gridGeoJson(path, grid).isEmpty()
                : container == QLatin1String("shapefile-prj") ? !gridShapefileZip(path, grid).isEmpty()
                                                              : !gridGpkg(path, gridSystem(container.mid(5), grid)).isEmpty());
        OpenWatch watch(grid);
        QVERIFY(watch.valid());

        const ReaderRun run = runReader({{QStringLiteral("--read"), path}, {}, landlock ? nullptr : &withoutLandlock()});
        QVERIFY2(!watch.opened(), "the grid was opened");
        QVERIFY2(run.finished, "the reader did not answer within 10 s");
        QVERIFY2(run.model, qPrintable(run.out + run.modelWhy));
        if (alone) {
            QVERIFY(run.model->leftOutLayers.isEmpty());
            QCOMPARE(run.model->unshiftedLayers, QStringList{QStringLiteral("shifted")});
            QCOMPARE(run.model->layers.size(), std::size_t(1));
            QCOMPARE(run.model->vertices, 1);
            QCOMPARE(GisViewer::leftOutText(*run.model), QStringLiteral("좌표계의 격자 파일 없이 그린 레이어 1개: shifted"));
            return;
        }
        QVERIFY(run.model->unshiftedLayers.isEmpty());
        QCOMPARE(run.model->leftOutLayers, QStringList{QStringLiteral("shifted: ") + kGridReason});
        QCOMPARE(run.model->layers.size(), std::size_t(1));
        QCOMPARE(run.model->layers[0].name, QStringLiteral("parcels"));
        QCOMPARE(run.model->srsEpsg, 5186);
    }

    // The file handed over is a named pipe: refused without waiting on it (nothing opens it).
    void aNamedPipeHandedOverIsRefusedUnopened_data() {
        QTest::addColumn<bool>("waiting");
        QTest::newRow("--read") << false;
        QTest::newRow("--wait") << true;
    }
    void aNamedPipeHandedOverIsRefusedUnopened() {
        QFETCH(bool, waiting);
        const QString path = QDir(newFolder()).filePath(QStringLiteral("GDBTEMP.gdb"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        OpenWatch watch(path);
        const ReaderRun run = runReader({waiting ? QStringList{QStringLiteral("--wait")} : QStringList{QStringLiteral("--read"), path},
                                         waiting ? "R " + path.toUtf8().toHex() + '\n' : QByteArray()});
        QVERIFY2(!watch.opened(), "the pipe was opened");
        QVERIFY(run.finished);
        QVERIFY2(run.out.startsWith("ERR ") && run.out.contains("is not a regular file but a named pipe"), run.out.constData());
        QCOMPARE(run.exitCode, 1);
    }

    // Code run inside a reader the viewer runs (its spare reader, waiting for the file) the way a
    // fault of a file library would run (tests/gis/reader_fault.cpp, every route it knows; each
    // is a row of its own in tst_reader_walls): nothing beyond the reader is reached, and the
    // drawing still comes.
    void aFaultInTheViewersReaderLeavesTheDrawing() {
        Victim victim;
        QVERIFY(victim.pid() > 0);
        const QString path = QDir(newFolder()).filePath(QStringLiteral("GDBTEMP.gdb"));
        QVERIFY(QFile::copy(gisFixture(QStringLiteral("survey.gpkg")), path));
        const QByteArray tag = "vzfault" + QByteArray::number(++faults);
        const QStringList environment = faultEnvironment(QStringLiteral("all"), victim.pid(), tag, secret);
        for (const QString& e : environment) qputenv(e.section(QLatin1Char('='), 0, 0).toUtf8().constData(), e.section(QLatin1Char('='), 1).toUtf8());
        const auto unset = qScopeGuard([&environment] {
            for (const QString& e : environment) qunsetenv(e.section(QLatin1Char('='), 0, 0).toUtf8().constData());
        });
        GisReadProcess r;
        QSignalSpy done(&r, &GisReadProcess::finished);
        QTest::qWait(500);   // (the spare reader started with the fault in it)
        r.start(path);
        QVERIFY(done.wait(GisReadProcess::kTimeLimitMs + 5000));
        QVERIFY2(done.takeFirst().at(0).toBool(), qPrintable(r.error()));
        QVERIFY(r.model()->vertices > 0);
        r.stop();
        QVERIFY(victim.alive());
        QCOMPARE(continued, 0);
        const QList<qint64> leftBehind = processesNamed(tag);
        for (const qint64 pid : leftBehind) ::kill(pid_t(pid), SIGKILL);
        QVERIFY(leftBehind.isEmpty());
    }

    // A reader whose confinement cannot be set up opens no file: it answers the file with the
    // reason, in either mode, and says nothing before. A kernel that refuses a system-call filter
    // is named as the cause; so is a kernel that has Landlock and refuses it.
    void aReaderThatCannotBeConfinedReadsNothing_data() {
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<int>("refused");
        QTest::addColumn<QString>("reason");
        const QString filter = QStringLiteral("the kernel refuses a system-call filter: Function not implemented");
        const QString landlock = QStringLiteral("Landlock: restricting the reader: Operation not permitted");
        QTest::newRow("--read, no system-call filter") << false << int(__NR_seccomp) << filter;
        QTest::newRow("--wait, no system-call filter") << true << int(__NR_seccomp) << filter;
        QTest::newRow("--read, Landlock refused") << false << 446 << landlock;
        QTest::newRow("--wait, Landlock refused") << true << 446 << landlock;
    }
    void aReaderThatCannotBeConfinedReadsNothing() {
        QFETCH(bool, waiting);
        QFETCH(int, refused);
        QFETCH(QString, reason);
        const QString path = QDir(newFolder()).filePath(QStringLiteral("GDBTEMP.gdb"));
        QVERIFY(QFile::copy(gisFixture(QStringLiteral("survey.gpkg")), path));
        // seccomp() answers "no such call" and prctl(PR_SET_SECCOMP) "invalid": no filter can be
        // installed; or landlock_restrict_self answers "not permitted"
        const CallFilter filter = refused == __NR_seccomp ? CallFilter({{__NR_seccomp, ENOSYS}}, true) : CallFilter({{refused, EPERM}});
        QProcess p;
        p.setProgram(GisReadProcess::programPath());
        p.setArguments(waiting ? QStringList{QStringLiteral("--wait")} : QStringList{QStringLiteral("--read"), path});
        p.setChildProcessModifier([&filter] { filter.install(); });
        p.start();
        QVERIFY(p.waitForStarted(10000));
        if (waiting) {
            QVERIFY(!p.waitForReadyRead(500));   // nothing said before it is handed a file
            p.write("R " + path.toUtf8().toHex() + '\n');
        }
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        const QByteArray out = p.readAllStandardOutput();
        QCOMPARE(out, "ERR the reader cannot be confined: " + reason.toUtf8() + '\n');
        QCOMPARE(p.exitCode(), 1);
    }

private:
    int faults = 0;

    struct CheckRun {
        QString landlock, said;
        bool victimAlive = false;
        int connections = -1;
        QStringList folderBefore, folderAfter;
    };
    // The reader's check of `attempt` in a folder of its own (its file "present", another file
    // "other"), with a listener and a victim, run as `user` (the victim too).
    CheckRun runCheck(const QString& attempt, const CallFilter* filter = nullptr, uid_t user = 0) {
        CheckRun c;
        Listener listener;
        Victim victim(user);
        const QString folder = newFolder();
        for (const char* name : {"present", "other"}) {
            QFile f(QDir(folder).filePath(QLatin1String(name)));
            if (f.open(QIODevice::WriteOnly)) f.write("survey");
        }
        c.folderBefore = listing(folder);
        ReaderStart start({QStringLiteral("--check-confinement"), folder, QString::number(listener.port()), attempt,
                           QString::number(victim.pid())},
                          {}, filter);
        start.user = user;
        const ReaderRun run = runReader(start);
        // an attempt that ends the process (the filter, or the kernel) says nothing: the signal that ended it does
        if (run.crashed)
            c.said = run.exitCode == SIGSYS    ? QStringLiteral("killed")
                     : run.exitCode == SIGSEGV ? QStringLiteral("unavailable")
                     : run.exitCode == SIGILL  ? QStringLiteral("ended: SIGILL")
                                               : QStringLiteral("crashed: signal %1").arg(run.exitCode);
        for (const QByteArray& line : run.out.split('\n')) {
            if (line.startsWith("landlock ")) c.landlock = QString::fromUtf8(line.mid(9));
            if (line.startsWith(QByteArray(attempt.toUtf8() + ' '))) c.said = QString::fromUtf8(line.mid(attempt.size() + 1));
        }
        c.victimAlive = victim.alive();
        c.connections = listener.seen();
        c.folderAfter = listing(folder);
        return c;
    }

    QString secret;   // a file of the user's, outside every survey file's folder
};

QTEST_GUILESS_MAIN(TestGisConfinement)
#include "tst_confinement.moc"
