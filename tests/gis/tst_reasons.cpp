// Every reason a survey file is refused with, as the real code gives it, has the clerk's text of
// its own: each row makes the reader (in this process, or the reader program run by hand), the
// read process, the viewer or its work copy give one, from files other programs wrote at test time
// (GDAL's own writers, Qt's, gzip's through GDAL) or files made the way they hurt a reader, and
// from the conditions that make the rest (a missing file, a reader that cannot start or dies, a
// full disk, a program out of descriptors...). A few reasons only a fault can give (a reader taken
// over, a system out of threads, GDAL or PROJ failing where they did not a moment before): each is
// typed here, with why. Then every reason the sources can say (each text they build a reason from)
// is one of these rows, so that a new reason without a row of its own fails here.
#include "gis_confined_reader.h"
#include "gis_fixtures.h"
#include "gis_hostile.h"
#include "gis_made.h"
#include "gis/gis_model.h"
#include "gis/gis_read_process.h"
#include "gis/gis_reader.h"
#include "gis/gis_refusal.h"
#include "gis/gis_viewer.h"
#include "gis/work_copy.h"
#include "platform/image_loader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cpl_vsi.h>
#include <gdal.h>
#include <gdal_priv.h>

#include <csignal>
#include <functional>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace GisConfinedReader;

namespace {

using GisHostile::readFile;
using GisHostile::writeFile;
using GisHostile::zipOf;

// The English reason the reader gives when none of the kinds it takes opens a file. Rows for files
// of another kind expect it followed by ": " and the kind it found, as in kTaken + ": a KML
// document".
const QString kTaken = QStringLiteral("no reader of the kinds taken (a File Geodatabase or Shapefile sets in a ZIP, a GeoPackage, GeoJSON) opens it");
// The closing sentence on the kinds the viewer reads. isKind and zipHolds append it, and so do
// several rows directly, so a change here changes the expected text of every one of those rows.
const QString kReads = QStringLiteral("이 뷰어는 파일 지오데이터베이스(.gdb 폴더)나 셰이프파일을 담은 ZIP, GeoPackage(.gpkg), GeoJSON 파일을 읽습니다.");
const QString kShapefileSet = QStringLiteral("셰이프파일은 같은 이름의 .shp, .shx, .dbf, .prj, .cpg 파일을 (있는 것 모두) 함께 ZIP으로 묶어 여십시오.");
// Appended to kGeneral, kReadError and kWhole, so each of those ends with the same sentence about
// a possibly damaged file.
const QString kDamaged = QStringLiteral("파일이 손상되었을 수 있습니다.");
// The general line. The tests require that no row and no typed reason maps to it, because a reason
// that falls through to it has no text of its own.
const QString kGeneral = QStringLiteral("파일을 읽을 수 없습니다. ") + kDamaged;
const QString kReadError = QStringLiteral("파일을 읽는 중에 오류가 났습니다. ") + kDamaged;
const QString kResources = QStringLiteral("컴퓨터의 자원(메모리, 스레드)이 모자라 파일을 읽을 수 없습니다. 다른 프로그램을 닫고 다시 여십시오.");
const QString kWorkCopy = QStringLiteral("작업 파일(Lib 폴더)에 쓸 수 없습니다. 디스크의 빈 공간과 Lib 폴더에 쓸 수 있는지 확인하십시오.");
const QString kCannotOpen = QStringLiteral("파일을 열 수 없습니다. 파일을 읽을 권한이 있는지 확인하십시오.");
const QString kNotRegular = QStringLiteral("일반 파일이 아닙니다(폴더, 장치, 파이프 등).");
// The text for a reader program that ended partway through. The library-load row expects it for
// "the reader ended with code 127".
const QString kWhole = QStringLiteral("파일을 읽는 프로그램이 도중에 끝났습니다. ") + kDamaged;

// Builds the clerk text for a file of a known other kind: the noun set into the sentence, then
// kReads. For example, isKind("KML 파일") is what the KML row expects.
QString isKind(const QString& noun) { return QStringLiteral("이 파일은 %1입니다. ").arg(noun) + kReads; }
// The same idea for a ZIP whose members include a recognised other kind. The noun names what was
// found inside, and kReads follows.
QString zipHolds(const QString& noun) { return QStringLiteral("ZIP 안에 이 뷰어가 읽는 파일이 없습니다. 들어 있는 파일: %1. ").arg(noun) + kReads; }

// `bytes` written as `name` in `dir`; "" when it cannot be.
QString written(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    // An empty result lets the row's reason come out as "(not made)" through readerSays. That
    // shows a fixture that could not be written rather than a reason.
    return writeFile(dir.filePath(name), bytes) ? dir.filePath(name) : QString();
}

// A fixture source written by GDAL's writer `format` as `name` in `dir` (the path; "" when not).
QString gdalWrote(const QTemporaryDir& dir, const QString& name, const char* format, const char* source, const QStringList& args = {}) {
    // GDAL's translation writes the named fixture source into `path` in `format`. `args` carries
    // options such as "-t_srs EPSG:4326" for writers that need a particular coordinate system.
    const QString path = dir.filePath(name);
    // On failure the path is empty, which readerSays turns into "(not made)" and the row check
    // rejects.
    return GisMade::translateTo(path, QLatin1String(format), QLatin1String(source), args) ? path : QString();
}

// ---- the routes to the real code ---------------------------------------------------------------

// The reason the reader gives `path` in this process ("" when it draws it).
QString readerSays(const QString& path) {
    // A parenthesised answer starts with '(', which eachReasonGivenHasTheClerksOwnText rejects.
    // This keeps "the fixture could not be made" apart from "the file was drawn" (an empty
    // string).
    if (path.isEmpty()) return QStringLiteral("(not made)");
    // A fresh reader for each call, so no state from one row's read carries into the next.
    GisReader r;
    return r.read(path) ? QString() : r.error();
}

// The reason the reader program run by hand gives (its "ERR" line, "" when it says none).
QString handSays(const ReaderStart& start) {
    // Runs the real reader program with the given start: arguments, input, optional call filter,
    // and any bounds set on the ReaderStart.
    const ReaderRun run = runReader(start);
    // Only the first line of its output is looked at. A reader that refuses says so there; any
    // other first line yields "", which fails the row.
    const QByteArray line = run.out.split('\n').value(0);
    // "ERR " is four bytes, so mid(4) leaves just the reason. sourceTexts strips the same prefix
    // from literals so the two compare alike.
    return line.startsWith("ERR ") ? QString::fromUtf8(line.mid(4)) : QString();
}

// The reason the read process gives `path` (after `during`, run once the read has started).
QString processSays(GisReadProcess& r, const QString& path, const std::function<void(GisReadProcess&)>& during = {}) {
    // The spy exists before start() so a finished signal emitted during start itself is not
    // missed. The isEmpty check below then skips waiting altogether.
    QSignalSpy done(&r, &GisReadProcess::finished);
    r.start(path);
    // `during` runs after the read has begun, for rows that kill the reader or swap the work copy
    // mid-read.
    if (during) during(r);
    // The wait allows the process's own time limit plus ten seconds. A process that never answers
    // gives "(no answer)", which the row check rejects as not a reason.
    if (done.isEmpty() && !done.wait(GisReadProcess::kTimeLimitMs + 10000)) return QStringLiteral("(no answer)");
    // The first argument of the first finished signal tells success. On success there is no reason
    // to report, so "" comes back and the row fails as not refused.
    return done.first().at(0).toBool() ? QString() : r.error();
}

// The reason the viewer gives the file `source` chosen as a window hands it over (copied over
// `workCopy`, read there): the panel says the standard message, with that reason's own text.
QString viewerSays(const QString& source, const QString& workCopy) {
    // The viewer needs a shown parent widget to run its import and drawing path as it does in a
    // window.
    QWidget host;
    host.resize(640, 480);
    GisViewer v(&host);
    host.show();
    // The source is copied over `workCopy` and read from there, so the failures of the copy step
    // (missing file, unreadable source, full disk) surface here too.
    v.importGdbCopy(source, workCopy);
    if (!v.waitForDrawing(60000)) return QStringLiteral("(no answer)");
    // A refusal counts only if no model was made, the status is the standard bad-file message, and
    // the panel shows exactly the clerk text of the detail. Anything else comes back parenthesised
    // so the row fails with what was shown.
    if (v.model() || v.statusText() != ImageLoader::badFileMessage() || v.refusalText() != GisRefusal::clerkText(v.detail()))
        return QStringLiteral("(not refused as a file: %1 / %2)").arg(v.statusText(), v.refusalText());
    // The detail is the English reason the row's begins and text are checked against.
    return v.detail();
}

// One condition restored when it goes.
using Restore = QScopeGuard<std::function<void()>>;

// The test's own environment variables `vars` set, unset again when it goes.
std::function<void()> setEnvironment(const QList<QPair<QByteArray, QByteArray>>& vars) {
    // Each variable is set in this process; a read process started afterwards inherits them.
    for (const auto& [name, value] : vars) qputenv(name.constData(), value);
    // `vars` is captured by value so the list outlives the caller's temporary. On restore each
    // name is unset, not set back to an earlier value.
    return [vars] {
        for (const auto& [name, value] : vars) qunsetenv(name.constData());
    };
}

// ---- the rows ----------------------------------------------------------------------------------

struct Row {
    // The test row's name, and the key under which given() caches the row's reason.
    const char* name;
    // Builds the file or condition in the row's own temporary folder and returns what the real
    // code said. An empty or parenthesised string means no reason was given.
    std::function<QString(const QTemporaryDir&)> reason;   // the real code's reason
    // Reasons carry paths and counts, so only their fixed beginning is compared.
    QString begins;                                         // how it begins
    // The exact string GisRefusal::clerkText must map the reason to.
    QString text;                                           // the clerk's text of it
};

// Builds the whole table on each call. The lambdas run only through reasonOf, so calling rows()
// repeatedly costs no reads.
QList<Row> rows() {
    using D = const QTemporaryDir&;
    // Shared wording for the first ZIP row's expected beginning.
    const QString members = QStringLiteral("a ZIP of more than 20000 members");
    QList<Row> r{
        // ---- the file, read by the reader in this process
        {"a path that names nothing", [](D d) { return readerSays(d.filePath("gone.gpkg")); }, "cannot open ", kCannotOpen},
        {"a named pipe",
         [](D d) {
             // If mkfifo fails the row yields "", which fails as no reason given, rather than
             // reading some other file.
             const QString fifo = d.filePath("pipe.gpkg");
             // The reader must notice a pipe before trying to open it as a dataset; the reason
             // begins "not a regular file: ".
             return ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0 ? readerSays(fifo) : QString();
         },
         "not a regular file: ", kNotRegular},
        {"an empty file", [](D d) { return readerSays(written(d, "empty.gdb", {})); }, "empty file", QStringLiteral("빈 파일(0바이트)입니다.")},
        {"a file past 2 GB",
         [](D d) {
             // resize makes a sparse file, so the size passes the bound without using disk. The
             // expected reason gives the bound as 2147483648 bytes, so the file is 2147483649.
             QFile f(d.filePath("huge.gdb"));   // (sparse)
             // Both the open and the resize must succeed; otherwise the row gets "" and fails as
             // not made.
             return f.open(QIODevice::WriteOnly) && f.resize(GisReader::kMaxFileBytes + 1) ? readerSays(f.fileName()) : QString();
         },
         "a file of 2147483649 bytes (at most 2147483648)", QStringLiteral("파일이 너무 큽니다. 이 뷰어는 2 GB까지의 파일을 읽습니다.")},
        // ---- a ZIP's directory and what its members declare
        {"a ZIP of 20,001 files",
         [](D d) {
             // i runs from 0 through 20000 inclusive, giving 20,001 files: one past the 20,000 the
             // clerk text names.
             QList<GisHostile::Member> m;
             for (int i = 0; i <= 20000; ++i) m << GisHostile::Member{"f" + QByteArray::number(i) + ".txt", "x", 0, '\0', {}};
             // The reason reports the bound as "more than 20000 members", the text the row's
             // begins holds.
             return readerSays(GisHostile::writeZip(d.filePath("files.zip"), m));
         },
         members, QStringLiteral("ZIP 안의 파일이 너무 많습니다. 이 뷰어는 ZIP 안의 파일을 20,000개까지 읽습니다(폴더는 세지 않습니다).")},
        {"a ZIP of 20,000 files in 20,001 folders",
         [](D d) {
             // k runs 0 through 20000: 20,001 folder entries. With the 20,000 files that makes
             // 40,001 entries, one past the 40,000 bound.
             QList<GisHostile::Member> m;
             for (int k = 0; k <= 20000; ++k) m << GisHostile::Member{"d" + QByteArray::number(k) + "/", {}, 0, '\0', {}};
             // Exactly 20,000 files stay within the file bound, and folders are not counted there,
             // so the entry bound is the one that trips.
             for (int i = 0; i < 20000; ++i) m << GisHostile::Member{"d" + QByteArray::number(i) + "/f.txt", "x", 0, '\0', {}};
             return readerSays(GisHostile::writeZip(d.filePath("entries.zip"), m));
         },
         "a ZIP of more than 40000 entries", QStringLiteral("ZIP 안의 항목이 너무 많습니다. 이 뷰어는 ZIP 안의 파일과 폴더를 모두 합쳐 40,000개까지 읽습니다.")},
        {"a ZIP whose directory passes 16 MB",
         [](D d) {
             // Each name is 60,000 'a's plus the number and ".txt", about 60,005 bytes. 300 of
             // them in the central directory pass 18,000,000 bytes, over the 16,777,216 in the
             // expected reason.
             QList<GisHostile::Member> m;
             for (int i = 0; i < 300; ++i) m << GisHostile::Member{QByteArray(60000, 'a') + QByteArray::number(i) + ".txt", "x", 0, '\0', {}};
             return readerSays(GisHostile::writeZip(d.filePath("directory.zip"), m));
         },
         "a ZIP directory of more than 16777216 bytes", QStringLiteral("ZIP의 파일 목록이 비정상적으로 큽니다. ") + kDamaged},
        {"a ZIP member declaring 4 GB", [](D d) { return readerSays(GisHostile::hostileBlankGeoJsonZip(d.path())); },
         "ZIP member survey.geojson declares 4000000000 bytes (at most 1073741824)",
         QStringLiteral("ZIP 안의 파일 하나가 너무 큽니다: survey.geojson (한 파일 최대 1 GB).")},
        {"a ZIP member of 10 MB of blanks",
         [](D d) {
             // A GeoJSON member padded with 10 << 20 = 10,485,760 blanks between "{" and "}". The
             // member name, in Korean and inside a folder, is expected back unchanged in both
             // reason and text.
             const QString zip = GisHostile::writeZip(d.filePath("blanks.zip"), {{"지적/parcels.geojson", "{", 10 << 20, ' ', "}", true}});
             return readerSays(zip);
         },
         "ZIP member 지적/parcels.geojson expands ",
         QStringLiteral("ZIP 안의 파일 하나가 비정상적으로 크게 압축되어 있습니다(1,017배): 지적/parcels.geojson. 압축 폭탄일 수 있어 열지 않았습니다.")},
        {"a ZIP of 257 members of 8 MB each",
         [](D d) {
             QList<GisHostile::Member> m;
             // 257 members × 8 << 20 (8,388,608) = 2,155,872,256 bytes, past 2,147,483,648. 256
             // members would total exactly 2^31 and would not be "more than".
             for (int i = 0; i < 257; ++i) m << GisHostile::Member{"part" + QByteArray::number(i) + ".txt", {}, 8 << 20, ' ', {}};
             return readerSays(GisHostile::writeZip(d.filePath("together.zip"), m));
         },
         "the ZIP's members declare more than 2147483648 bytes together",
         QStringLiteral("ZIP 안의 파일을 모두 합친 크기가 너무 큽니다. 이 뷰어는 모두 합쳐 2 GB까지 읽습니다.")},
        {"a ZIP whose last entry runs past its directory, of 100 members of 7 MB of blanks",
         [](D d) {
             // (GDAL lists its members, the reader's own reading of the directory stops there: the
             // ZIP as a whole is weighed against what GDAL says of each member)
             QList<GisHostile::Member> m;
             // 100 members of 7 << 20 blanks total 734,003,200 bytes, under the 2 GB sum. No size
             // bound trips, and only the expansion ratio of the whole ZIP can refuse it.
             for (int i = 0; i < 100; ++i) m << GisHostile::Member{"part" + QByteArray::number(i) + ".geojson", {}, 7 << 20, ' ', {}};
             const QString zip = GisHostile::writeZip(d.filePath("parts.zip"), m);
             QByteArray bytes = readFile(zip);
             // The last end-of-central-directory record, found by its ZIP signature. Its offset 16
             // holds where the central directory starts.
             const qsizetype end = bytes.lastIndexOf("PK\x05\x06");
             // Checked before any offset is read from `bytes`, so a failed write or a missing
             // record yields "" instead of reading out of range.
             if (zip.isEmpty() || end < 0) return QString();
             const auto le16 = [&bytes](qsizetype at) { return qsizetype(qFromLittleEndian<quint16>(bytes.constData() + at)); };
             // A central directory entry is 46 fixed bytes, then its name, extra field and
             // comment. Their lengths are the 16-bit values at offsets 28, 30 and 32.
             qsizetype last = qFromLittleEndian<quint32>(bytes.constData() + end + 16);   // (the directory's first entry)
             // Starting at the first entry, 99 steps land on the 100th and last entry.
             for (int i = 1; i < 100; ++i) last += 46 + le16(last + 28) + le16(last + 30) + le16(last + 32);
             // The last entry's comment length set to 5000 makes that entry claim bytes past the
             // directory's end. The reader's own walk of the directory stops there, while GDAL
             // still lists the members.
             qToLittleEndian<quint16>(5000, bytes.data() + last + 32);   // (the last entry's comment: past the directory's end)
             // Written under the same name, replacing the ZIP made above.
             return readerSays(written(d, "parts.zip", bytes));
         },
         "the ZIP expands ", QStringLiteral("ZIP이 비정상적으로 크게 압축되어 있습니다(988배). 압축 폭탄일 수 있어 열지 않았습니다.")},
        {"a Shapefile index that says it is longer than it is",
         [](D d) {
             // One point record. The .shp header gives the file's length as 100 header bytes plus
             // that record.
             const QByteArray record = GisHostile::shapefilePoint(1, 198750, 453200);
             // The .shx is a 100-byte header plus 8 bytes, 108 in all, while its header claims
             // 800. The expected reason gives exactly those two numbers.
             return readerSays(GisHostile::writeZip(d.filePath("shx_length.zip"),
                                                    {{"parcels.shp", GisHostile::shapefileHeader(100 + record.size()) + record, 0, '\0', {}},
                                                     {"parcels.shx", GisHostile::shapefileHeader(800) + QByteArray(8, '\0'), 0, '\0', {}},
                                                     {"parcels.dbf", GisHostile::dbfTable(1), 0, '\0', {}}}));
         },
         "the index of parcels.shp says it has 800 bytes; it has 108", QStringLiteral("셰이프파일의 색인 파일(.shx)이 손상되었습니다: parcels.shp.")},
        {"a Shapefile index claiming more records than the shapes hold",
         [](D d) { return readerSays(GisHostile::hostileShxClaimZip(d.path(), 100 + 8 * 1000)); },
         "the index of parcels.shp claims 1000 records; the shapes have room for at most 2",
         QStringLiteral("셰이프파일의 색인 파일(.shx)이 손상되었습니다: parcels.shp.")},
        {"a Shapefile table claiming four billion records", [](D d) { return readerSays(GisHostile::hostileDbfClaimZip(d.path())); },
         "the table of parcels.shp claims 4000000000 records", QStringLiteral("셰이프파일의 속성 표(.dbf)가 손상되었습니다: parcels.shp.")},
        {"a ZIP whose only dataset's path is 2,100 bytes",
         [](D d) {
             // 2,080 'a's with the 101st made a '/', then "/parcels.geojson": a path of 2,096
             // bytes in two folders. The clerk text expects the same path cut by Gis::cutText to
             // kMaxNameChars.
             const QByteArray path = QByteArray(2080, 'a').replace(100, 1, "/") + "/parcels.geojson";
             return readerSays(GisHostile::writeZip(d.filePath("long.zip"), {{path, readFile(gisFixture("src/parcels.geojson")), 0, '\0', {}}}));
         },
         "the path of ",
         QStringLiteral("ZIP 안의 경로가 너무 깁니다: %1.").arg(Gis::cutText(QString(QByteArray(2080, 'a').replace(100, 1, "/") + "/parcels.geojson"), Gis::kMaxNameChars))},
        // ---- a file of another kind, or none the reader knows
        {"bytes of no kind", [](D d) { return readerSays(gisFixtureCopy(d, "random.gdb")); }, kTaken,
         QStringLiteral("이 뷰어가 읽는 종류의 파일이 아니거나, 그 종류이지만 손상된 파일입니다. ") + kReads},
        {"a KML written by GDAL", [](D d) { return readerSays(gdalWrote(d, "parcels.kml", "KML", "parcels.geojson", {"-t_srs", "EPSG:4326"})); },
         kTaken + ": a KML document", isKind("KML 파일")},
        {"a GPX written by GDAL",
         [](D d) { return readerSays(gdalWrote(d, "points.gpx", "GPX", "boundary_points.geojson", {"-t_srs", "EPSG:4326"})); },
         kTaken + ": a GPX document", isKind("GPX(GPS 기록) 파일")},
        {"a GML written by GDAL", [](D d) { return readerSays(gdalWrote(d, "parcels.gml", "GML", "parcels.geojson")); }, kTaken + ": a GML document",
         isKind("GML 파일")},
        {"a web page",
         [](D d) { return readerSays(written(d, "page.html", "<!DOCTYPE html>\n<html><head><title>지적</title></head><body></body></html>\n")); },
         kTaken + ": a web page", isKind("웹 페이지(HTML)")},
        {"an XML document", [](D d) { return readerSays(written(d, "survey.xml", "<?xml version=\"1.0\"?>\n<survey><parcel/></survey>\n")); },
         kTaken + ": an XML document", isKind("XML 문서")},
        {"a FlatGeobuf written by GDAL", [](D d) { return readerSays(gdalWrote(d, "parcels.fgb", "FlatGeobuf", "parcels.geojson")); },
         kTaken + ": a FlatGeobuf file", isKind("FlatGeobuf 파일")},
        {"a GeoJSON sequence written by GDAL",
         [](D d) { return readerSays(gdalWrote(d, "parcels.geojsonl", "GeoJSONSeq", "parcels.geojson", {"-t_srs", "EPSG:4326"})); },
         kTaken + ": a GeoJSON sequence", isKind("한 줄에 객체 하나씩 쓴 GeoJSON 시퀀스 파일")},
        {"a GeoJSON sequence of record separators written by GDAL",
         [](D d) { return readerSays(gdalWrote(d, "parcels.geojsons", "GeoJSONSeq", "parcels.geojson", {"-t_srs", "EPSG:4326", "-lco", "RS=YES"})); },
         kTaken + ": a GeoJSON sequence", isKind("한 줄에 객체 하나씩 쓴 GeoJSON 시퀀스 파일")},
        {"an ESRI JSON",
         [](D d) {
             // Written as text rather than by GDAL, so the reader must recognise the ESRI JSON
             // layout (geometryType, spatialReference, rings) from the bytes alone.
             return readerSays(written(d, "parcels.json",
                                       R"({"geometryType":"esriGeometryPolygon","spatialReference":{"wkid":5186},"features":[)"
                                       R"({"attributes":{"PNO":"1"},"geometry":{"rings":[[[0,0],[1,0],[1,1],[0,0]]]}}]})"));
         },
         kTaken + ": an ESRI JSON file", isKind("ESRI JSON 파일")},
        {"a TopoJSON",
         [](D d) { return readerSays(written(d, "parcels.topojson", R"({"type":"Topology","objects":{"parcels":{"type":"GeometryCollection","geometries":[]}},"arcs":[]})")); },
         kTaken + ": a TopoJSON file", isKind("TopoJSON 파일")},
        {"a JSON that is no GeoJSON", [](D d) { return readerSays(written(d, "settings.json", R"({"owner":"홍길동","parcels":[1,2,3]})")); },
         kTaken + ": a JSON text that is no GeoJSON", isKind("GeoJSON이 아닌 JSON 파일")},
        {"a MapInfo table written by GDAL", [](D d) { return readerSays(gdalWrote(d, "parcels.tab", "MapInfo File", "parcels.geojson")); },
         kTaken + ": a MapInfo file", isKind("MapInfo 파일")},
        {"a MapInfo interchange file written by GDAL",
         [](D d) { return readerSays(gdalWrote(d, "parcels.mif", "MapInfo File", "parcels.geojson", {"-dsco", "FORMAT=MIF"})); },
         kTaken + ": a MapInfo file", isKind("MapInfo 파일")},
        {"a DXF written by GDAL", [](D d) { return readerSays(gdalWrote(d, "lines.dxf", "DXF", "lines.geojson")); }, kTaken + ": a DXF drawing",
         isKind("DXF 도면 파일")},
        {"a DWG drawing (its first bytes)", [](D d) { return readerSays(written(d, "sheet.dwg", "AC1027" + QByteArray(200, '\0'))); },
         kTaken + ": a DWG drawing", isKind("DWG 도면 파일")},
        {"a PDF written by Qt",
         [](D d) {
             // The writer and painter live in the inner block. Their destruction finishes the PDF
             // before the reader opens it.
             const QString pdf = d.filePath("map.pdf");
             {
                 QPdfWriter writer(pdf);
                 QPainter p(&writer);
                 p.drawText(100, 100, QStringLiteral("지적도"));
             }
             return readerSays(pdf);
         },
         kTaken + ": a PDF document", isKind("PDF 문서")},
        {"a JPEG scan written by Qt",
         [](D d) {
             // A plain 64×48 gray picture is enough. Only the JPEG's bytes matter to the reader's
             // recognition.
             QImage scan(64, 48, QImage::Format_RGB32);
             scan.fill(Qt::gray);
             // If saving fails the row gets "" instead of reading a file that is not there.
             return scan.save(d.filePath("scan.jpg"), "JPEG") ? readerSays(d.filePath("scan.jpg")) : QString();
         },
         kTaken + ": a picture", isKind("그림(이미지) 파일")},
        {"a TIFF written by GDAL",
         [](D d) {
             // The driver manager is empty until GDAL's drivers are registered, and this lambda
             // may run before anything else has done so.
             GDALAllRegister();
             GDALDriver* tiff = GetGDALDriverManager()->GetDriverByName("GTiff");
             // A 16×16 single-band byte raster is the smallest real TIFF GDAL writes. No pixels
             // are set.
             GDALDataset* ds = tiff ? tiff->Create(d.filePath("ortho.tif").toUtf8().constData(), 16, 16, 1, GDT_Byte, nullptr) : nullptr;
             if (!ds) return QString();
             // Closing flushes the dataset to disk before the reader looks at it.
             GDALClose(ds);
             return readerSays(d.filePath("ortho.tif"));
         },
         kTaken + ": a picture", isKind("그림(이미지) 파일")},
        {"an SQLite database written by GDAL", [](D d) { return readerSays(gdalWrote(d, "parcels.sqlite", "SQLite", "parcels.geojson")); },
         kTaken + ": an SQLite database that is no GeoPackage", isKind("GeoPackage가 아닌 SQLite 데이터베이스")},
        {"the .shp of a set written by GDAL, alone", [](D d) { return readerSays(gdalWrote(d, "parcels.shp", "ESRI Shapefile", "parcels.geojson")); },
         kTaken + ": the shapes of a Shapefile set alone", QStringLiteral("이 파일은 셰이프파일의 도형 파일(.shp) 하나입니다. ") + kShapefileSet + " " + kReads},
        {"a RAR archive (its first bytes)", [](D d) { return readerSays(written(d, "sets.rar", QByteArray("Rar!\x1A\x07\x01\x00", 8) + QByteArray(100, 'x'))); },
         kTaken + ": a RAR archive", QStringLiteral("이 파일은 RAR 압축 파일입니다. ZIP으로 다시 묶어 여십시오. ") + kReads},
        {"a 7-Zip archive (its first bytes)", [](D d) { return readerSays(written(d, "sets.7z", QByteArray("7z\xBC\xAF\x27\x1C\x00\x04", 8) + QByteArray(100, 'x'))); },
         kTaken + ": a 7-Zip archive", QStringLiteral("이 파일은 7-Zip 압축 파일입니다. ZIP으로 다시 묶어 여십시오. ") + kReads},
        {"a GeoJSON gzipped through GDAL",
         [](D d) {
             // The GeoJSON fixture source becomes the content, so only the gzip wrapping stops the
             // reader.
             const QByteArray json = readFile(gisFixture("src/parcels.geojson"));
             // Opening through "/vsigzip/" makes GDAL's virtual file layer compress what is
             // written.
             const QByteArray gz = "/vsigzip/" + QFile::encodeName(d.filePath("parcels.geojson.gz"));
             VSILFILE* f = VSIFOpenL(gz.constData(), "wb");
             if (!f) return QString();
             // A short write leaves a cut gzip file. The row then yields "" instead of testing a
             // partly written archive.
             const bool whole = VSIFWriteL(json.constData(), 1, std::size_t(json.size()), f) == std::size_t(json.size());
             // The file is closed before reading so the gzip trailer is on disk.
             VSIFCloseL(f);
             return whole ? readerSays(d.filePath("parcels.geojson.gz")) : QString();
         },
         kTaken + ": a gzip archive", QStringLiteral("이 파일은 gzip 압축 파일입니다. ZIP으로 다시 묶어 여십시오. ") + kReads},
        {"an office document (its first bytes)",
         [](D d) { return readerSays(written(d, "대장.hwp", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'))); },
         kTaken + ": an office document", isKind("문서(오피스, 한글) 파일")},
        {"a CSV written by GDAL",
         [](D d) { return readerSays(gdalWrote(d, "points.csv", "CSV", "boundary_points.geojson", {"-lco", "GEOMETRY=AS_XY"})); },
         kTaken + ": a CSV table", isKind("CSV 표 파일")},
        {"a CSV of Korean Windows, quoted fields holding commas",
         [](D d) {
             // Written as raw bytes in the legacy Korean Windows encoding, with semicolon
             // separators, CRLF line ends and quoted fields. The reader must still name it a CSV
             // table.
             return readerSays(written(d, "owners.csv", QByteArray("\xC1\xF6\xB9\xF8;\xBC\xD2\xC0\xAF\xC0\xDA;\xB8\xE9\xC0\xFB\r\n"   // 지번;소유자;면적
                                                                   "\"\xBB\xEA 12-3\";\"\xC8\xAB, \xB1\xE6\xB5\xBF\";120,5\r\n"
                                                                   "\"\xBB\xEA 12-4\";\"\xB1\xE8\xC3\xB6\xBC\xF6\";98,0\r\n")));
         },
         kTaken + ": a CSV table", isKind("CSV 표 파일")},
        {"a GeoPackage without a layer", [](D d) { return readerSays(gisFixtureCopy(d, "no_layers.gpkg")); },
         kTaken + ": a GeoPackage without a layer to open, or damaged", QStringLiteral("이 파일은 열 수 있는 레이어가 없거나 손상된 GeoPackage 파일입니다.")},
        {"a Shapefile set written by GDAL, zipped without its index",
         [](D d) {
             // GDAL writes the whole set beside parcels.shp. The ZIP below takes only the shapes,
             // table and projection, leaving the .shx out.
             if (gdalWrote(d, "parcels.shp", "ESRI Shapefile", "parcels.geojson").isEmpty()) return QString();
             // Without the .shx the reader must recognise a Shapefile set that lacks its index,
             // not simply "none of them".
             return readerSays(zipOf(d.filePath("set.zip"), {d.filePath("parcels.shp"), d.filePath("parcels.dbf"), d.filePath("parcels.prj")}));
         },
         kTaken + ": a Shapefile set without its index (.shx)", QStringLiteral("이 파일은 색인 파일(.shx)이 빠진 셰이프파일을 담은 ZIP 파일입니다. ") + kShapefileSet},
        {"two Shapefile sets written by GDAL, zipped without their indexes",
         [](D d) {
             // Two sets, each zipped with only its .shp and .dbf. The expected reason is the same
             // one-set wording, so the reader reports the missing index once for the whole ZIP.
             QStringList files;
             for (const char* set : {"parcels", "lines"}) {
                 const QByteArray source = QByteArray(set) + ".geojson";
                 // If either set fails to be written the row yields "" instead of zipping files
                 // that are not there.
                 if (gdalWrote(d, QLatin1String(set) + ".shp", "ESRI Shapefile", source.constData()).isEmpty()) return QString();
                 files << d.filePath(QLatin1String(set) + ".shp") << d.filePath(QLatin1String(set) + ".dbf");
             }
             return readerSays(zipOf(d.filePath("sets.zip"), files));
         },
         kTaken + ": a Shapefile set without its index (.shx)", QStringLiteral("이 파일은 색인 파일(.shx)이 빠진 셰이프파일을 담은 ZIP 파일입니다. ") + kShapefileSet},
        {"a ZIP of a text", [](D d) { return readerSays(zipOf(d.filePath("note.zip"), {written(d, "note.txt", "측량 메모\n")})); },
         kTaken + ": a ZIP holding none of them", QStringLiteral("ZIP 안에 이 뷰어가 읽는 파일이 없습니다. ") + kReads},
        {"a ZIP of a GPX written by GDAL",
         [](D d) {
             return readerSays(zipOf(d.filePath("points.zip"), {gdalWrote(d, "points.gpx", "GPX", "boundary_points.geojson", {"-t_srs", "EPSG:4326"})}));
         },
         kTaken + ": a ZIP holding none of them; it holds a GPX document", zipHolds("GPX(GPS 기록) 파일")},
        {"a ZIP of a Shapefile table written by GDAL",
         [](D d) {
             // The set is written whole, but only the table and projection go into the ZIP, with
             // no .shp.
             if (gdalWrote(d, "parcels.shp", "ESRI Shapefile", "parcels.geojson").isEmpty()) return QString();
             // The reason lists what the ZIP holds: Shapefile tables without their shapes.
             return readerSays(zipOf(d.filePath("table.zip"), {d.filePath("parcels.dbf"), d.filePath("parcels.prj")}));
         },
         kTaken + ": a ZIP holding none of them; it holds Shapefile tables without their shapes",
         QStringLiteral("ZIP 안에 이 뷰어가 읽는 파일이 없습니다. 들어 있는 파일: 도형 파일(.shp)이 없는 셰이프파일의 표. ") + kShapefileSet + " " + kReads},
        {"a ZIP of a CSV written by GDAL",
         [](D d) {
             return readerSays(zipOf(d.filePath("points.zip"), {gdalWrote(d, "points.csv", "CSV", "boundary_points.geojson", {"-lco", "GEOMETRY=AS_XY"})}));
         },
         kTaken + ": a ZIP holding none of them; it holds a CSV table", zipHolds("CSV 표 파일")},
        {"an empty ZIP", [](D d) { return readerSays(GisHostile::writeZip(d.filePath("empty.zip"), {})); }, kTaken + ": an empty ZIP",
         QStringLiteral("빈 ZIP 파일입니다. ") + kReads},
        {"a ZIP cut before its directory",
         [](D d) {
             // A whole ZIP of the GeoJSON source is made first, then only its first 200 bytes are
             // kept as cut.zip. The directory at its end is gone.
             const QString whole = zipOf(d.filePath("whole.zip"), {gisFixture("src/parcels.geojson")});
             return whole.isEmpty() ? QString() : readerSays(written(d, "cut.zip", readFile(whole).left(200)));
         },
         kTaken + ": a ZIP whose directory cannot be read",
         QStringLiteral("ZIP 파일이 잘렸거나 손상되어 그 안의 파일 목록을 읽을 수 없습니다. 파일을 다시 받아 여십시오.")},
        // ---- the read
        {"a GeoPackage of a table written by GDAL",
         [](D d) { return readerSays(gdalWrote(d, "curves.gpkg", "GPKG", "curves.csv", {"-nlt", "NONE"})); }, "the file holds no layer",
         QStringLiteral("파일에 도형을 담은 레이어가 없습니다.")},
        {"a GeoPackage whose layer has no rows", [](D d) { return readerSays(gisFixtureCopy(d, "empty_layer.gpkg")); },
         "nothing to draw: 0 features in 1 layers, 0 with coordinates out of range, 0 with broken geometry",
         QStringLiteral("파일에 그릴 도형이 없습니다 (레이어 1개, 객체 0개).")},
        {"a ZIP whose only set that draws lies beyond the layers looked at",
         [](D d) {
             // Gis::kMaxLayersLooked pairs of .shp and .shx that are only a 100-byte header, sets
             // with nothing to draw. The expected reason gives the bound as 1024.
             QList<GisHostile::Member> m;
             for (int i = 0; i < Gis::kMaxLayersLooked; ++i)
                 for (const char* ext : {".shp", ".shx"})
                     m << GisHostile::Member{"empty" + QByteArray::number(i) + ext, GisHostile::shapefileHeader(100), 0, '\0', {}};
             // A real set taken from the korean_shp_cpg.zip fixture, the only one that draws,
             // added after all the empty ones.
             for (const char* ext : {".shp", ".shx", ".dbf", ".prj"})
                 m << GisHostile::Member{"parcels" + QByteArray(ext), GisMade::zipMember("korean_shp_cpg.zip", QStringLiteral("parcels") + QLatin1String(ext)), 0,
                                         '\0', {}};
             // The reason must say nothing was drawn in the layers looked at, not that the file
             // has nothing to draw.
             return readerSays(GisHostile::writeZip(d.filePath("sets.zip"), m));
         },
         "nothing to draw in the first 1024 layers looked at: ",
         QStringLiteral("앞의 레이어 1,024개에 그릴 도형이 없습니다. 이 뷰어는 한 파일에서 레이어를 1,024개까지만 살펴봅니다.")},
        {"a GeoPackage of one vertex more than a file may have",
         [](D d) {
             // The row's name gives one vertex more than GisReader::kMaxVertices. The file can be
             // large, which the scope guard below removes once the read is done.
             const QString path = GisMade::verticesGpkg(d.filePath("vertices.gpkg"), false, GisReader::kMaxVertices, true);
             const auto remove = qScopeGuard([&path] { QFile::remove(path); });
             GisReadProcess r;
             // Read through the read process, where the vertex bound refuses it. An empty path
             // yields "".
             return path.isEmpty() ? QString() : processSays(r, path);
         },
         QStringLiteral("more than %1 vertices").arg(GisReader::kMaxVertices),
         QStringLiteral("도형의 점이 너무 많습니다. 이 뷰어는 한 파일에서 점을 16,000,000개까지 읽습니다.")},
        {"a GeoJSON of a parcel of 1,500,000 vertices, too large for GDAL's reader",
         [](D d) {
             // One feature whose polygon ring gets 1,500,000 positions in the loop below, to pass
             // what GDAL's GeoJSON reader takes.
             QByteArray json = R"({"type": "FeatureCollection", "features": [{"type": "Feature", "properties": {"JIBUN": "1"}, )"
                               R"("geometry": {"type": "Polygon", "coordinates": [[)";
             // Each position is six bytes, so reserving eight each leaves room without regrowing
             // the buffer.
             json.reserve(json.size() + 1'500'000 * 8 + 100);
             // i = 0 gives "[0,1]," and odd i gives "[1,0],", alternating the two points.
             for (int i = 0; i < 1'500'000; ++i) json += i % 2 ? "[1,0]," : "[0,1],";
             // The closing "[0,1]" repeats the first position so the ring is closed: 1,500,001
             // positions in all.
             json += "[0,1]]]}}]}\n";
             GisReadProcess r;
             // Run through the read process, which reports GDAL's too-large object as the reader's
             // own reason.
             return processSays(r, written(d, "parcel.geojson", json));
         },
         "the file holds a feature too large to read",
         QStringLiteral("파일에 너무 커서 읽을 수 없는 객체가 있습니다(점이 백만 개가 넘는 도형이나 수백 MB에 이르는 값). 그 객체를 나누거나 줄여 다시 "
                        "저장한 파일로 여십시오.")},
        // ---- the reader program, run by hand
        {"a path that names nothing, to the reader program",
         [](D d) { return handSays({{QStringLiteral("--read"), d.filePath("gone.gpkg")}}); }, "cannot open ", kCannotOpen},
        {"a named pipe, to the reader program",
         [](D d) {
             // The pipe is named as a work copy is. The reader program's reason starts with the
             // absolute path, hence the "/" in begins.
             const QString fifo = d.filePath("GDBTEMP.gdb");
             // If mkfifo fails the row yields "", so it fails rather than passes on some other
             // reason.
             return ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0 ? handSays({{QStringLiteral("--read"), fifo}}) : QString();
         },
         "/", kNotRegular},
        {"a folder, to the reader program", [](D d) { return handSays({{QStringLiteral("--read"), d.path()}}); }, "/", kNotRegular},
        {"a device, to the reader program", [](D) { return handSays({{QStringLiteral("--read"), QStringLiteral("/dev/null")}}); },
         "/dev/null is not a regular file but a device", kNotRegular},
        {"a socket, to the reader program",
         [](D d) {
             // A Unix socket bound at a path in the row's folder gives a file-system object that
             // is neither file nor folder.
             const QByteArray path = QFile::encodeName(d.filePath("s.gdb"));
             const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             // The guard closes the descriptor once the reader has answered.
             const auto close = qScopeGuard([s] { ::close(s); });
             sockaddr_un at{};
             at.sun_family = AF_UNIX;
             // At most sizeof sun_path − 1 bytes are copied, so the zeroed struct keeps a
             // terminating NUL.
             std::memcpy(at.sun_path, path.constData(), std::min<std::size_t>(std::size_t(path.size()), sizeof at.sun_path - 1));
             // A failed bind yields "", so the row fails instead of handing the reader a missing
             // path.
             if (::bind(s, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) return QString();
             return handSays({{QStringLiteral("--read"), QFile::decodeName(path)}});
         },
         "/", kNotRegular},
        {"a kernel that refuses the reader's system-call filter",
         [](D d) {
             // A call filter under which the seccomp call fails with ENOSYS, so the reader cannot
             // install its own system-call filter. It must refuse to read rather than read
             // unconfined.
             const CallFilter noFilter({{__NR_seccomp, ENOSYS}}, true);
             return handSays({{QStringLiteral("--read"), gisFixtureCopy(d, "survey.gpkg")}, {}, &noFilter});
         },
         "the reader cannot be confined: the kernel refuses a system-call filter",
         QStringLiteral("이 컴퓨터에서는 GDB파일을 안전하게 읽을 수 없어 열지 않았습니다. 관리자에게 알리십시오.")},
        {"a drawing past what the reader may hand over",
         [](D d) {
             // The survey fixture is read normally. Only the bound below makes its model too large
             // to hand over.
             ReaderStart start({QStringLiteral("--read"), gisFixtureCopy(d, "survey.gpkg")});
             // modelBound caps the model's size at 1024 bytes, the figure the expected reason and
             // the clerk text both give.
             start.modelBound = 1024;
             return handSays(start);
         },
         "the drawing's model is larger than the 1,024 bytes the reader may hand over",
         QStringLiteral("도면이 너무 큽니다. 이 뷰어는 한 파일에서 1 KB까지의 도면 자료를 그립니다.")},
        // ---- the read process
        {"a read past its time",
         [](D d) {
             // A read process with a one-second limit, given a file whose row comes only after a
             // long count, so the read always outlasts the limit.
             GisReadProcess r;
             r.setTimeLimitMs(1000);
             return processSays(r, GisHostile::hostileCountingViewGpkg(d.path()));
         },
         "the read took longer than 1 s", QStringLiteral("파일을 읽는 데 1초가 넘게 걸려 읽기를 멈추었습니다.")},
        {"a reader killed during its read",
         [](D d) {
             // The same counting file, now with no shortened time limit, so it is still being read
             // when killed below.
             GisReadProcess r;
             return processSays(r, GisHostile::hostileCountingViewGpkg(d.path()), [](GisReadProcess& p) {
                 // Waits up to ten seconds for the reader to exist. Its process id is 0 until
                 // then.
                 QTRY_VERIFY_WITH_TIMEOUT(p.processId() > 0, 10000);
                 // A short pause so the kill lands during the read, not during start-up.
                 QTest::qWait(300);
                 ::kill(pid_t(p.processId()), SIGKILL);
             });
         },
         "the reader ended abnormally (out of memory or crashed)",
         QStringLiteral("파일을 읽다가 메모리가 모자라거나 파일이 손상되어 읽기가 중단되었습니다.")},
        {"a reader out of memory",
         [](D d) {
             // Twelve million vertices, under the file's vertex bound, so only memory can stop the
             // read.
             const QString path = GisMade::verticesGpkg(d.filePath("lines.gpkg"), false, 12'000'000, false);
             const auto remove = qScopeGuard([&path] { QFile::remove(path); });
             GisReadProcess r;
             // (of 320 MB, 213 MB for what it writes to: 12 million vertices take 192 MB, and their
             // reading more; its threads are still started)
             r.setMemoryLimitBytes(qint64(320) << 20);
             return path.isEmpty() ? QString() : processSays(r, path);
         },
         "not enough memory", QStringLiteral("파일을 읽기에 메모리가 모자랍니다.")},
        {"a reader whose library cannot be loaded",
         [](D d) {
             // (an empty file in the place of GDAL's library, found first: the loader ends the reader)
             Dl_info gdal{};
             // dladdr on one of GDAL's functions gives the path of the GDAL library this process
             // loaded. The reader program's library has the same file name.
             if (::dladdr(reinterpret_cast<void*>(&GDALVersionInfo), &gdal) == 0 || !gdal.dli_fname) return QString();
             QDir(d.path()).mkdir("lib");
             // An empty file under that name in lib/. The dynamic loader cannot load it and ends
             // the reader, which the read process reports as code 127.
             if (!writeFile(d.filePath(QStringLiteral("lib/") + QFileInfo(QFile::decodeName(gdal.dli_fname)).fileName()), {})) return QString();
             // LD_LIBRARY_PATH makes the loader try lib/ before the system's folders. The variable
             // is unset again when the lambda returns, after the read.
             const Restore restore(setEnvironment({{"LD_LIBRARY_PATH", QFile::encodeName(d.filePath("lib"))}}));
             GisReadProcess r;
             return processSays(r, gisFixtureCopy(d, "survey.gpkg"));
         },
         "the reader ended with code 127", kWhole},
        {"a program that cannot start its reader",
         [](D d) {
             // (an environment larger than the kernel hands a new program: it is not started)
             QList<QPair<QByteArray, QByteArray>> vars;
             // 64 variables of 120,000 bytes each, about 7.7 MB of environment in all, more than
             // the kernel hands a new program. Starting the reader fails before it runs.
             for (int i = 0; i < 64; ++i) vars << qMakePair("VZ_TEST_BULK" + QByteArray::number(i), QByteArray(120000, 'x'));
             // Restore unsets every variable once processSays has returned, so later rows start
             // normally.
             const Restore restore(setEnvironment(vars));
             GisReadProcess r;
             return processSays(r, gisFixtureCopy(d, "survey.gpkg"));
         },
         "the reader program cannot start", QStringLiteral("GDB파일을 읽는 프로그램(vzgisread)을 시작할 수 없습니다. 관리자에게 알리십시오.")},
        {"a program out of descriptors",
         [](D d) {
             // The fixture is copied before the limit is lowered, since copying needs descriptors
             // of its own.
             const QString path = gisFixtureCopy(d, "survey.gpkg");
             rlimit own{};
             ::getrlimit(RLIMIT_NOFILE, &own);
             // Counting up from 0 until fcntl fails finds the lowest descriptor number not in use.
             int free = 0;   // (the lowest descriptor number not in use: none below it is free)
             while (::fcntl(free, F_GETFD) >= 0) ++free;
             // With the soft limit at that number, any new descriptor would be numbered at or
             // above it and is refused. The hard limit is kept, so the soft limit can be restored.
             const rlimit none{rlim_t(free), own.rlim_max};
             if (::setrlimit(RLIMIT_NOFILE, &none) != 0) return QString();
             // Restores the process's descriptor limit once the read process has answered.
             const Restore restore([own] { ::setrlimit(RLIMIT_NOFILE, &own); });
             GisReadProcess r;   // (its waiting reader cannot be made either)
             // The expected reason is the memory file for the model, which the clerk text reports
             // as the computer's resources running short.
             return processSays(r, path);
         },
         "no memory file for the model", kResources},
        {"a work copy replaced while it is read",
         [](D d) {
             // The work copy being read and a different GeoPackage beside it.
             const QString path = gisFixtureCopy(d, "survey.gpkg");
             const QString other = gisFixtureCopy(d, "two_srs.gpkg", "other.gpkg");
             GisReadProcess r;
             // The rename runs right after start and replaces the file at `path`. The read process
             // must notice that the file it reads is no longer the one it was given.
             return processSays(r, path, [&](GisReadProcess&) { ::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()); });
         },
         "another file was put in the place of ", QStringLiteral("읽는 사이에 작업 파일이 다른 파일로 바뀌었습니다. 파일을 다시 여십시오.")},
        // ---- the viewer and its work copy
        {"a file gone before it was chosen", [](D d) { return viewerSays(d.filePath("gone.gdb"), d.filePath("Lib/GDBTEMP.gdb")); }, "missing: ",
         QStringLiteral("선택한 파일이 없습니다. 지워졌거나 다른 곳으로 옮겨졌을 수 있습니다.")},
        {"a file past 2 GB chosen",
         [](D d) {
             // The same sparse file past the bound as the reader row. Through the viewer it is
             // refused before any copy is made.
             QFile f(d.filePath("huge.gdb"));
             return f.open(QIODevice::WriteOnly) && f.resize(GisReader::kMaxFileBytes + 1) ? viewerSays(f.fileName(), d.filePath("Lib/GDBTEMP.gdb")) : QString();
         },
         "a file of 2147483649 bytes (at most 2147483648)", QStringLiteral("파일이 너무 큽니다. 이 뷰어는 2 GB까지의 파일을 읽습니다.")},
        {"a file the clerk may not read chosen",
         [](D d) {
             // (a file of no permissions; root reads any, but not a file the kernel lets only be written)
             const QString closed = ::geteuid() == 0 ? QStringLiteral("/proc/sys/vm/drop_caches") : written(d, "closed.gdb", "survey");
             // For a non-root user the file is stripped of every permission. A failure here yields
             // "" rather than a file the user can still read.
             if (::geteuid() != 0 && !QFile::setPermissions(closed, {})) return QString();
             // For root, /proc/sys/vm/drop_caches is used instead, a file the kernel lets only be
             // written, which even root cannot open for reading.
             return viewerSays(closed, d.filePath("Lib/GDBTEMP.gdb"));
         },
         "cannot open /", kCannotOpen},
        {"a file whose reading fails chosen", [](D d) { return viewerSays(QStringLiteral("/proc/self/mem"), d.filePath("Lib/GDBTEMP.gdb")); },
         "cannot copy: ", QStringLiteral("파일을 복사하는 중에 읽기 오류가 났습니다. 파일이 있는 디스크나 네트워크를 확인하십시오.")},
        {"a file longer than it says chosen", [](D d) { return viewerSays(QStringLiteral("/proc/self/status"), d.filePath("Lib/GDBTEMP.gdb")); },
         "the work copy is not whole (", QStringLiteral("파일을 복사하는 사이에 파일이 바뀌었거나 디스크가 가득 찼습니다. 다시 여십시오.")},
        {"a work copy in a folder that is a file",
         [](D d) { return viewerSays(gisFixture("survey.gpkg"), written(d, "Lib", "not a folder") + "/GDBTEMP.gdb"); }, "cannot make the work copy: ",
         kWorkCopy},
        {"a work copy whose place a folder holds",
         [](D d) {
             // A folder with a folder inside sits where the work copy goes, so the copy cannot
             // replace it.
             QDir(d.path()).mkpath("Lib/GDBTEMP.gdb/inside");
             return viewerSays(gisFixture("survey.gpkg"), d.filePath("Lib/GDBTEMP.gdb"));
         },
         "cannot replace the work copy: ", kWorkCopy},
        {"a work copy on a disk that takes no more",
         [](D d) {
             // (a bound on the size of a file written: as a full disk, the copy is refused past it)
             QDir(d.path()).mkpath("Lib");
             // Past the file-size bound the kernel sends SIGXFSZ, which by default ends the
             // process. Ignoring it makes the write fail instead, as on a full disk.
             const auto before = ::signal(SIGXFSZ, SIG_IGN);
             rlimit own{};
             ::getrlimit(RLIMIT_FSIZE, &own);
             // A 4096-byte bound on any file this process writes, kept under the hard limit so it
             // can be raised again.
             const rlimit small{4096, own.rlim_max};
             if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return QString();
             // Restores the bound first, then the signal's former handling, once the viewer has
             // answered.
             const Restore restore([own, before] {
                 ::setrlimit(RLIMIT_FSIZE, &own);
                 ::signal(SIGXFSZ, before);
             });
             return viewerSays(gisFixture("survey.gpkg"), d.filePath("Lib/GDBTEMP.gdb"));
         },
         "cannot write the work copy: ", kWorkCopy},
        {"a folder copied as a work copy",
         [](D d) {
             // The copy's atomic flag is held false for the whole call.
             const std::atomic_bool never{false};
             QString why;
             // WorkCopy::copy is called directly on a folder. On failure its reason comes back
             // through `why`.
             return WorkCopy::copy(d.path(), d.filePath("Lib/GDBTEMP.gdb"), never, &why) ? QString() : why;
         },
         "not a file: ", kNotRegular},
    };
    // Rows run in the order listed; each test row picks its entry by index.
    return r;
}

// The reasons only a fault gives, typed: each with the text it has and why no row makes it.
struct Typed {
    // `reason` is the English reason as the code would say it; `text` is the clerk text it must
    // map to.
    QString reason, text;
    // Only read here as documentation; the test does not use it.
    const char* why;
};
// Each reason here is passed straight to GisRefusal::clerkText and also counts as a given reason
// when sources are checked.
QList<Typed> typed() {
    return {
        {"a ZIP path with '}'", QStringLiteral("파일이 있는 폴더의 경로에 '}' 문자가 있어 ZIP을 읽을 수 없습니다."),
         "a ZIP is read through /proc/self/fd/N: only a system without /proc reads one by a path of its folders"},
        {"layer 3 cannot be read", QStringLiteral("파일의 레이어를 읽을 수 없습니다. ") + kDamaged, "GDAL giving no layer for an index it counted"},
        {"layer parcels cannot be transformed", QStringLiteral("레이어의 좌표계를 도면의 좌표계로 바꿀 수 없습니다."),
         "PROJ refusing a transformation it made for the same layer a moment before"},
        {"the file cannot be opened again: ", QStringLiteral("파일의 레이어를 읽을 수 없습니다. ") + kDamaged,
         "a reading thread's own handle refused (the system out of descriptors mid-read)"},
        {"the reader cannot be confined: Landlock: a thread was started before the reads were confined",
         QStringLiteral("이 컴퓨터에서는 GDB파일을 안전하게 읽을 수 없어 열지 않았습니다. 관리자에게 알리십시오."),
         "a library that starts a thread before the reader confines its reads, on a kernel with Landlock"},
        {"the reader program vzgisread is missing", QStringLiteral("GDB파일을 읽는 프로그램(vzgisread)이 설치되어 있지 않습니다. 관리자에게 알리십시오."),
         "a program installed without its reader"},
        {"the reader wrote an answer of more than 5000000 bytes", kReadError, "a reader taken over by a fault"},
        {"the reader said something else: hello", kReadError, "a reader taken over by a fault"},
        {"the model cannot be read back", kReadError, "a reader taken over by a fault (its memory file sealed by it)"},
        {"the reader's model is damaged or cut", kReadError, "a reader taken over by a fault"},
        {"nothing to draw", QStringLiteral("파일에 그릴 도형이 없습니다."), "a reader taken over by a fault (the honest one refuses such a file itself)"},
        {"cannot write the model: No space left on device", kReadError, "the system's memory full"},
        {"not enough memory for the model", QStringLiteral("파일을 읽기에 메모리가 모자랍니다."), "the program's memory full"},
        {"no thread to read the model", kResources, "the system out of threads"},
        {"no thread for the work copy", kResources, "the system out of threads"},
    };
}

// Texts in the sources that build no reason a file is refused with (each with why).
const QHash<QString, const char*>& noReasons() {
    // Each key is a literal as written in the sources, with C escapes kept, hence "\\n" in the
    // usage text. The last test also checks that every key is still found in the sources.
    static const QHash<QString, const char*> none{
        {"no work copy", "the program has no work copy of its own: said by the work slot's own message, no file refused"},
        {"usage: vzgisread --read FILE | --serve FILE | --wait (started by the GIS viewer)\\n", "the reader's usage, on its error output"},
        {"a cut name and its reason fit in a model text", "a check of the build"},
        {"ids out of order", "said between the reader's own threads: the layer is read again in one pass"},
        {"SQLite format 3", "the first bytes of every SQLite database, looked for"},
        {"<!doctype html", "a web page's first words, looked for"},
        {"GeoJSON object too complex/large", "GDAL's message, looked for: the reader's own reason says it"},
    };
    return none;
}

// ---- the texts the sources build reasons from --------------------------------------------------

// The string literals of the C++ text `code` (comments and raw strings left out; C escapes kept as
// they are written).
QStringList literals(const QString& code) {
    // Collects double-quoted literals in order of appearance. Character literals are stepped over
    // but not collected.
    QStringList out;
    const qsizetype n = code.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = code[i];
        // A line comment is skipped up to its newline, so quoted text in comments is never taken
        // as a literal.
        if (code.mid(i, 2) == QLatin1String("//")) {
            const qsizetype end = code.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end;
        } else if (code.mid(i, 2) == QLatin1String("/*")) {
            // An unclosed block comment skips to the end of the text.
            const qsizetype end = code.indexOf(QLatin1String("*/"), i);
            i = end < 0 ? n : end + 2;
        } else if (code.mid(i, 2) == QLatin1String("R\"") && (i == 0 || !code[i - 1].isLetterOrNumber())) {
            const qsizetype open = code.indexOf(QLatin1Char('('), i);
            // For R"x(...)x" the delimiter is "x", so the scan looks for )x". Raw strings are
            // skipped, not collected.
            const QString close = QLatin1Char(')') + code.mid(i + 2, open - i - 2) + QLatin1Char('"');
            const qsizetype end = code.indexOf(close, open);
            i = end < 0 ? n : end + close.size();
        } else if (c == QLatin1Char('\'') && i > 0 && code[i - 1].isLetterOrNumber() && i + 1 < n && code[i + 1].isLetterOrNumber()) {
            ++i;   // (a digit separator)
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            while (j < n && code[j] != c) j += code[j] == QLatin1Char('\\') ? 2 : 1;
            // The literal is kept as written: "a \"b\"" yields a \"b\" with its backslashes.
            if (c == QLatin1Char('"')) out << code.mid(i + 1, j - i - 1);
            i = j + 1;
        } else {
            // Any other character is passed over one at a time.
            ++i;
        }
    }
    return out;
}

// Whether a literal of the sources is (a part of) an English reason: words of it (not a format's
// "%lld"), a space between, and nothing in Korean (the program's own words: notes, the clerk's texts).
bool reasonLike(const QString& literal) {
    // Two or more lowercase letters not preceded by a letter or '%' and not followed by a letter.
    // In "%lld" neither "lld" nor "ld" qualifies.
    static const QRegularExpression word(QStringLiteral(R"((?<![A-Za-z%])[a-z]{2,}(?![A-Za-z]))"));
    // The range of Hangul syllables, for telling Korean text apart.
    static const QRegularExpression korean(QStringLiteral(R"([\x{AC00}-\x{D7A3}])"));
    // Example: "cannot open " has a space and a word, so it counts. "%lld %s" has a space but no
    // word of two letters, so it does not.
    return literal.contains(QLatin1Char(' ')) && literal.contains(word) && !literal.contains(korean);
}

// The texts the sources build refusal reasons from, each with where it stands: the reader's units,
// the read process, the model's hand-over, the work copy, the viewer, the reader program (its
// checks of the file it is handed; each other text of its confinement is said after "the reader
// cannot be confined: ", one row).
QList<QPair<QString, QString>> sourceTexts() {
    QStringList files;
    // All of the reader's own sources in src/gis, whatever units it is split into, are taken by
    // pattern.
    for (QDirIterator it(QStringLiteral(VZ_SOURCE_DIR "/src/gis"), {QStringLiteral("gis_reader*.cpp"), QStringLiteral("gis_reader*.h")}, QDir::Files); it.hasNext();)
        files << it.next();
    // The other places that build reasons are named one by one, relative to the source tree.
    for (const char* f : {"src/gis/gis_read_process.cpp", "src/gis/gis_model_io.cpp", "src/gis/work_copy.cpp", "src/gis/gis_viewer.cpp", "tools/vzgisread/main.cpp"})
        files << QStringLiteral(VZ_SOURCE_DIR "/") + QLatin1String(f);
    QList<QPair<QString, QString>> out;
    for (const QString& f : std::as_const(files))
        for (const QString& l : literals(QString::fromUtf8(readFile(f))))
            if (reasonLike(l)) out << qMakePair(l.startsWith(QLatin1String("ERR ")) ? l.mid(4) : l, QFileInfo(f).fileName());
    const QString confine = QString::fromUtf8(readFile(QStringLiteral(VZ_SOURCE_DIR "/tools/vzgisread/gis_confine.cpp")));
    // Only the body of confineReads is scanned: from its definition to the first line that is just
    // "}". Other texts in that file are not refusal reasons on their own.
    const qsizetype from = confine.indexOf(QLatin1String("\nbool confineReads(")), to = confine.indexOf(QLatin1String("\n}\n"), from);
    // If the function is not found no texts are added, and the count check in the test still
    // guards against an empty scan.
    if (from >= 0 && to > from)
        for (const QString& l : literals(confine.mid(from, to - from)))
            if (reasonLike(l)) out << qMakePair(l, QStringLiteral("gis_confine.cpp (confineReads)"));
    return out;
}

// A literal as a pattern of the reasons built from it: its placeholders anything; one that begins
// with a word, where a word begins.
QRegularExpression pattern(const QString& literal) {
    QStringList pieces;
    // The literal is split at Qt's %1, %2 placeholders. Escaped quotes and backslashes are turned
    // back into what the string holds before each piece is regex-escaped.
    for (const QString& piece : literal.split(QRegularExpression(QStringLiteral(R"(%\d+)"))))
        pieces << QRegularExpression::escape(QString(piece).replace(QLatin1String("\\\""), QLatin1String("\"")).replace(QLatin1String("\\\\"), QLatin1String("\\")));
    // A literal that begins with a letter must match where a word begins, so "open " does not
    // match inside "reopen ".
    const bool word = !literal.isEmpty() && literal[0].isLetter();
    // Pieces are joined with ".*" and the pattern is not anchored. "the index of %1 says it has %2
    // bytes; it has %3" matches the Shapefile row's reason.
    return QRegularExpression((word ? QStringLiteral("(?<![A-Za-z])") : QString()) + pieces.join(QLatin1String(".*")));
}

// The reasons the rows gave, by their names (each made once, by whichever test function asks first).
QHash<QString, QString>& given() {
    // One cache for the whole run, so a row's file or condition is made once even though two test
    // functions ask for its reason.
    static QHash<QString, QString> g;
    return g;
}
// Looked up by row name, so row names must be unique.
QString reasonOf(const Row& row) {
    if (!given().contains(QLatin1String(row.name))) {
        // Each row gets its own temporary folder, removed when this block ends. The reason is
        // stored before that.
        QTemporaryDir dir;
        given().insert(QLatin1String(row.name), row.reason(dir));
    }
    return given().value(QLatin1String(row.name));
}

} // namespace

class TestGisReasons : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every route through the read process or the reader program needs the built vzgisread.
    void initTestCase() { QVERIFY2(!GisReadProcess::programPath().isEmpty(), "vzgisread is not built"); }

    // Each reason as the real code gives it, from a file or a condition: as its row says it
    // begins, with the clerk's text of its own (never the general line), and short whatever the
    // reason holds.
    void eachReasonGivenHasTheClerksOwnText_data() {
        // The data column holds the row's index into rows(), since a Row with its lambda is not a
        // test data type.
        QTest::addColumn<int>("row");
        const QList<Row> all = rows();
        for (qsizetype i = 0; i < all.size(); ++i) QTest::newRow(all[i].name) << int(i);
    }
    void eachReasonGivenHasTheClerksOwnText() {
        QFETCH(int, row);
        // rows() is rebuilt here and indexed. The reason itself comes from the cache if an earlier
        // test made it.
        const Row r = rows().at(row);
        const QString reason = reasonOf(r);
        // Empty means drawn or not made. A leading '(' marks the helpers' own notes such as "(no
        // answer)".
        QVERIFY2(!reason.isEmpty() && !reason.startsWith(QLatin1Char('(')), qPrintable(QStringLiteral("no reason given: ") + reason));
        QVERIFY2(reason.startsWith(r.begins), qPrintable(reason));
        const QString text = GisRefusal::clerkText(reason);
        // Checked before the exact comparison, so a reason that falls back to the general line is
        // reported as such.
        QVERIFY2(text != kGeneral, qPrintable(reason));
        QCOMPARE(text, r.text);
    }

    // The reasons only a fault gives have their own texts too.
    void eachReasonOnlyAFaultGivesHasItsOwnText_data() {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("text");
        // Reasons can be long, so row names keep their first 80 characters.
        for (const Typed& t : typed()) QTest::newRow(qPrintable(t.reason.left(80))) << t.reason << t.text;
    }
    void eachReasonOnlyAFaultGivesHasItsOwnText() {
        QFETCH(QString, reason);
        QFETCH(QString, text);
        // A typed reason that clerkText does not know falls to the general line and fails here.
        QVERIFY(GisRefusal::clerkText(reason) != kGeneral);
        QCOMPARE(GisRefusal::clerkText(reason), text);
    }

    // Every text the sources build a reason from is one the rows above gave (or typed): a reason
    // added without a row of its own fails here, and with it one that has no text of its own.
    // (A reason of a single word, as "cancelled", which the viewer never shows, is not told.)
    void everyReasonTheSourcesSayIsARow() {
        QStringList reasons;
        // Makes every row's reason that eachReasonGivenHasTheClerksOwnText has not already made.
        for (const Row& r : rows()) reasons << reasonOf(r);
        for (const Typed& t : typed()) reasons << t.reason;
        const QList<QPair<QString, QString>> texts = sourceTexts();
        // A changed source layout or a broken scan would find no texts and pass vacuously without
        // this floor.
        QVERIFY2(texts.size() > 50, "the sources' reasons were not found");
        QStringList missing;
        for (const auto& [text, file] : texts) {
            // Literals known to build no reason are skipped, as listed with why in noReasons.
            if (noReasons().contains(text)) continue;
            const QRegularExpression p = pattern(text);
            // A source text is covered if its pattern matches any given or typed reason. Uncovered
            // ones are collected with the file they stand in.
            if (std::none_of(reasons.begin(), reasons.end(), [&p](const QString& r) { return p.match(r).hasMatch(); }))
                missing << QStringLiteral("%1: \"%2\"").arg(file, text);
        }
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("reasons without a row: ") + missing.join(QStringLiteral("; "))));
        // (and no text is kept aside that the sources no longer say)
        for (auto it = noReasons().begin(); it != noReasons().end(); ++it)
            QVERIFY2(std::any_of(texts.begin(), texts.end(), [&it](const auto& t) { return t.first == it.key(); }), qPrintable(it.key()));
    }
};

// The viewer rows need widgets, so the test runs with a full application object.
QTEST_MAIN(TestGisReasons)
#include "tst_reasons.moc"
