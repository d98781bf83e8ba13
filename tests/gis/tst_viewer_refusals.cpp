// What the clerk learns of a survey file the viewer refuses: under the standard file message, why,
// in the program's words — what kind of file it is (written by GDAL's own writers where GDAL writes
// that kind), or what is wrong with it, and what the viewer reads — for files chosen through the
// work copy as the windows hand them over; and every reason the reader, the read process and the
// work copy give has a text of its own, an unknown one a general line.
#include "gis_fixtures.h"
#include "gis_hostile.h"
#include "gis_made.h"
#include "gis/gis_model.h"
#include "gis/gis_reader.h"
#include "gis/gis_refusal.h"
#include "gis/gis_viewer.h"
#include "platform/image_loader.h"

#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using GisHostile::readFile;
using GisHostile::writeFile;
using GisHostile::zipOf;

const QString kReads = QStringLiteral("이 뷰어는 파일 지오데이터베이스(.gdb 폴더)나 셰이프파일을 담은 ZIP, GeoPackage(.gpkg), GeoJSON 파일을 읽습니다.");
const QString kNotAKind = QStringLiteral("이 뷰어가 읽는 종류의 파일이 아니거나, 그 종류이지만 손상된 파일입니다. ") + kReads;
const QString kShapefileSet = QStringLiteral("셰이프파일은 같은 이름의 .shp, .shx, .dbf, .prj, .cpg 파일을 (있는 것 모두) 함께 ZIP으로 묶어 여십시오.");
const QString kUnknown = QStringLiteral("파일을 읽을 수 없습니다. 파일이 손상되었을 수 있습니다.");

// The file of the row `kind`, made in `dir`; "" when it cannot be made.
QString madeFile(const QString& kind, const QTemporaryDir& dir) {
    const QString d = dir.path();
    if (kind == "kml") {
        const QString kml = dir.filePath("parcels.kml");
        return GisMade::translateTo(kml, "KML", "parcels.geojson", {"-t_srs", "EPSG:4326"}) ? kml : QString();
    }
    if (kind == "gpx in a zip") {
        const QString gpx = dir.filePath("points.gpx");
        if (!GisMade::translateTo(gpx, "GPX", "boundary_points.geojson", {"-t_srs", "EPSG:4326"})) return QString();
        return zipOf(dir.filePath("points.zip"), {gpx});
    }
    if (kind == "geojson sequence") {
        const QString seq = dir.filePath("parcels.json");
        return GisMade::translateTo(seq, "GeoJSONSeq", "parcels.geojson", {"-t_srs", "EPSG:4326"}) ? seq : QString();
    }
    if (kind == "shp alone") {
        const QString shp = dir.filePath("parcels.shp");
        return GisMade::translateTo(shp, "ESRI Shapefile", "parcels.geojson") ? shp : QString();
    }
    if (kind == "scan") {
        QImage scan(64, 48, QImage::Format_RGB32);
        scan.fill(Qt::gray);
        const QString jpg = dir.filePath("scan.jpg");
        return scan.save(jpg, "JPEG") ? jpg : QString();
    }
    if (kind == "random") return gisFixtureCopy(dir, "random.gdb");
    if (kind == "empty") return writeFile(dir.filePath("empty.gdb"), {}) ? dir.filePath("empty.gdb") : QString();
    if (kind == "empty layer") return gisFixtureCopy(dir, "empty_layer.gpkg");
    if (kind == "no layers") return gisFixtureCopy(dir, "no_layers.gpkg");
    if (kind == "beyond the look") {   // sets whose index holds no record, then the one that draws
        QList<GisHostile::Member> members;
        for (int i = 0; i < Gis::kMaxLayersLooked; ++i)
            for (const char* ext : {".shp", ".shx"})
                members << GisHostile::Member{"empty" + QByteArray::number(i) + ext, GisHostile::shapefileHeader(100), 0, '\0', {}};
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj"})
            members << GisHostile::Member{"parcels" + QByteArray(ext), GisMade::zipMember("korean_shp_cpg.zip", QStringLiteral("parcels") + QLatin1String(ext)),
                                          0, '\0', {}};
        return GisHostile::writeZip(dir.filePath("sets.zip"), members);
    }
    if (kind == "zip bomb") return GisHostile::hostileBlankGeoJsonZip(d);
    if (kind == "empty zip") return GisHostile::writeZip(dir.filePath("empty.zip"), {});
    if (kind == "too large") {   // (sparse)
        QFile f(dir.filePath("huge.gdb"));
        return f.open(QIODevice::WriteOnly) && f.resize(GisReader::kMaxFileBytes + 1) ? f.fileName() : QString();
    }
    if (kind == "gone") return dir.filePath("gone.gdb");
    return QString();
}

// Reasons as the reader, the read process and the work copy word them, and the clerk's text of each.
QList<QPair<QString, QString>> typedReasons() {
    const QString taken = QStringLiteral("no reader of the kinds taken (a File Geodatabase or Shapefile sets in a ZIP, a GeoPackage, GeoJSON) opens it");
    const QString damaged = QStringLiteral("파일이 손상되었을 수 있습니다.");
    const QString readError = QStringLiteral("파일을 읽는 중에 오류가 났습니다. ") + damaged;
    const QString resources = QStringLiteral("컴퓨터의 자원(메모리, 스레드)이 모자라 파일을 읽을 수 없습니다. 다른 프로그램을 닫고 다시 여십시오.");
    const QString workCopy = QStringLiteral("작업 파일(Lib 폴더)에 쓸 수 없습니다. 디스크의 빈 공간과 Lib 폴더에 쓸 수 있는지 확인하십시오.");
    return {
        // another kind, or none the reader knows
        {taken, kNotAKind},
        {taken + ": GeoJSON parsing error at line 1", kNotAKind},
        {taken + ": a KML document", "이 파일은 KML 파일입니다. " + kReads},
        {taken + ": a GML document", "이 파일은 GML 파일입니다. " + kReads},
        {taken + ": a web page", "이 파일은 웹 페이지(HTML)입니다. " + kReads},
        {taken + ": an XML document", "이 파일은 XML 문서입니다. " + kReads},
        {taken + ": a FlatGeobuf file", "이 파일은 FlatGeobuf 파일입니다. " + kReads},
        {taken + ": an ESRI JSON file", "이 파일은 ESRI JSON 파일입니다. " + kReads},
        {taken + ": a TopoJSON file", "이 파일은 TopoJSON 파일입니다. " + kReads},
        {taken + ": a JSON text that is no GeoJSON", "이 파일은 GeoJSON이 아닌 JSON 파일입니다. " + kReads},
        {taken + ": a MapInfo file", "이 파일은 MapInfo 파일입니다. " + kReads},
        {taken + ": a DXF drawing", "이 파일은 DXF 도면 파일입니다. " + kReads},
        {taken + ": a DWG drawing", "이 파일은 DWG 도면 파일입니다. " + kReads},
        {taken + ": a PDF document", "이 파일은 PDF 문서입니다. " + kReads},
        {taken + ": an SQLite database that is no GeoPackage", "이 파일은 GeoPackage가 아닌 SQLite 데이터베이스입니다. " + kReads},
        {taken + ": a RAR archive", "이 파일은 RAR 압축 파일입니다. ZIP으로 다시 묶어 여십시오. " + kReads},
        {taken + ": a 7-Zip archive", "이 파일은 7-Zip 압축 파일입니다. ZIP으로 다시 묶어 여십시오. " + kReads},
        {taken + ": a gzip archive", "이 파일은 gzip 압축 파일입니다. ZIP으로 다시 묶어 여십시오. " + kReads},
        {taken + ": an office document", "이 파일은 문서(오피스, 한글) 파일입니다. " + kReads},
        {taken + ": a ZIP holding none of them", "ZIP 안에 이 뷰어가 읽는 파일이 없습니다. " + kReads},
        {taken + ": a ZIP whose directory cannot be read", "ZIP 파일이 잘렸거나 손상되어 그 안의 파일 목록을 읽을 수 없습니다. 파일을 다시 받아 여십시오."},
        {taken + ": a ZIP holding none of them; it holds Shapefile tables without their shapes",
         "ZIP 안에 이 뷰어가 읽는 파일이 없습니다. 들어 있는 파일: 도형 파일(.shp)이 없는 셰이프파일의 표. " + kShapefileSet + " " + kReads},
        {taken + ": a ZIP holding none of them; it holds a CSV table", "ZIP 안에 이 뷰어가 읽는 파일이 없습니다. 들어 있는 파일: CSV 표 파일. " + kReads},
        {taken + ": a CSV table", "이 파일은 CSV 표 파일입니다. " + kReads},
        {taken + ": a Shapefile set without its index (.shx)", "이 파일은 색인 파일(.shx)이 빠진 셰이프파일을 담은 ZIP 파일입니다. " + kShapefileSet},
        // the file, and a ZIP's declarations, before anything of it is read
        {"the file holds no layer", "파일에 도형을 담은 레이어가 없습니다."},
        {"missing: /home/clerk/측량.gdb", "선택한 파일이 없습니다. 지워졌거나 다른 곳으로 옮겨졌을 수 있습니다."},
        {"cannot open /proc/self/fd/5", "파일을 열 수 없습니다. 파일을 읽을 권한이 있는지 확인하십시오."},
        {"cannot open /home/clerk/측량.gdb: Permission denied", "파일을 열 수 없습니다. 파일을 읽을 권한이 있는지 확인하십시오."},
        {"not a regular file: /tmp/fifo", "일반 파일이 아닙니다(폴더, 장치, 파이프 등)."},
        {"/tmp/GDBTEMP.gdb is not a regular file but a named pipe", "일반 파일이 아닙니다(폴더, 장치, 파이프 등)."},
        {"not a file: /home/clerk/folder.gdb", "일반 파일이 아닙니다(폴더, 장치, 파이프 등)."},
        {"a ZIP of more than 20000 members", "ZIP 안의 파일이 너무 많습니다. 이 뷰어는 ZIP 안의 파일을 20,000개까지 읽습니다(폴더는 세지 않습니다)."},
        {"a ZIP of more than 40000 entries", "ZIP 안의 항목이 너무 많습니다. 이 뷰어는 ZIP 안의 파일과 폴더를 모두 합쳐 40,000개까지 읽습니다."},
        {"a ZIP directory of more than 16777216 bytes", "ZIP의 파일 목록이 비정상적으로 큽니다. " + damaged},
        {"ZIP member 지적/parcels.dbf expands 1000 times (1048576000 bytes from 1048576; at most 200 times)",
         "ZIP 안의 파일 하나가 비정상적으로 크게 압축되어 있습니다(1,000배): 지적/parcels.dbf. 압축 폭탄일 수 있어 열지 않았습니다."},
        {"the ZIP's members declare more than 2147483648 bytes together", "ZIP 안의 파일을 모두 합친 크기가 너무 큽니다. 이 뷰어는 모두 합쳐 2 GB까지 읽습니다."},
        {"the ZIP expands 4096 times", "ZIP이 비정상적으로 크게 압축되어 있습니다(4,096배). 압축 폭탄일 수 있어 열지 않았습니다."},
        {"a ZIP path with '}'", "파일이 있는 폴더의 경로에 '}' 문자가 있어 ZIP을 읽을 수 없습니다."},
        {"the path of 가가가/parcels.gpkg inside the ZIP is 2100 bytes (GDAL holds at most 2015)", "ZIP 안의 경로가 너무 깁니다: 가가가/parcels.gpkg."},
        {"the index of parcels.shx says it has 800 bytes; it has 108", "셰이프파일의 색인 파일(.shx)이 손상되었습니다: parcels.shx."},
        {"the index of parcels.shx claims 134217728 records; the shapes have room for at most 1", "셰이프파일의 색인 파일(.shx)이 손상되었습니다: parcels.shx."},
        {"the table of parcels.dbf claims 4000000000 records; its size holds at most 2", "셰이프파일의 속성 표(.dbf)가 손상되었습니다: parcels.dbf."},
        // the read
        {"nothing to draw: 3 features in 2 layers, 1 with coordinates out of range, 2 with broken geometry",
         "파일에 그릴 도형이 없습니다 (레이어 2개, 객체 3개, 좌표가 잘못된 객체 1개, 도형이 손상된 객체 2개)."},
        {"nothing to draw: 1200 features in 1 layers, 0 with coordinates out of range, 0 with broken geometry; left out: roads: 파일을 읽을 수 없음",
         "파일에 그릴 도형이 없습니다 (레이어 1개, 객체 1,200개). 읽지 못한 레이어도 있습니다."},
        {"nothing to draw", "파일에 그릴 도형이 없습니다."},
        {"more than 64000000 vertices", "도형의 점이 너무 많습니다. 이 뷰어는 한 파일에서 점을 64,000,000개까지 읽습니다."},
        {"layer parcels cannot be transformed", "레이어의 좌표계를 도면의 좌표계로 바꿀 수 없습니다."},
        {"layer 3 cannot be read", "파일의 레이어를 읽을 수 없습니다. " + damaged},
        {"the file cannot be opened again: ", "파일의 레이어를 읽을 수 없습니다. " + damaged},
        {"not enough memory", "파일을 읽기에 메모리가 모자랍니다."},
        {"not enough memory for the model", "파일을 읽기에 메모리가 모자랍니다."},
        {"the drawing's model is larger than the 536,870,912 bytes the reader may hand over", "도면이 너무 큽니다. 이 뷰어는 한 파일에서 512 MB까지의 도면 자료를 그립니다."},
        {"the read took longer than 30 s", "파일을 읽는 데 30초가 넘게 걸려 읽기를 멈추었습니다."},
        {"the read took longer than 0.5 s", "파일을 읽는 데 0.5초가 넘게 걸려 읽기를 멈추었습니다."},
        // the reader program, the model it hands over
        {"the reader ended abnormally (out of memory or crashed)", "파일을 읽다가 메모리가 모자라거나 파일이 손상되어 읽기가 중단되었습니다."},
        {"the reader ended with code 1", "파일을 읽는 프로그램이 도중에 끝났습니다. " + damaged},
        {"the reader program vzgisread is missing", "GDB파일을 읽는 프로그램(vzgisread)이 설치되어 있지 않습니다. 관리자에게 알리십시오."},
        {"the reader program cannot start", "GDB파일을 읽는 프로그램(vzgisread)을 시작할 수 없습니다. 관리자에게 알리십시오."},
        {"the reader cannot be confined: Landlock: a ruleset: Function not implemented",
         "이 컴퓨터에서는 GDB파일을 안전하게 읽을 수 없어 열지 않았습니다. 관리자에게 알리십시오."},
        {"no memory file for the model", resources},
        {"no thread to read the model", resources},
        {"no thread for the work copy", resources},
        {"the model cannot be read back", readError},
        {"the reader's model is damaged or cut", readError},
        {"the reader wrote an answer of more than 5000000 bytes", readError},
        {"the reader said something else: hello", readError},
        {"cannot write the model: No space left on device", readError},
        {"another file was put in the place of /home/Lib/GDBTEMP.gdb while it was read", "읽는 사이에 작업 파일이 다른 파일로 바뀌었습니다. 파일을 다시 여십시오."},
        // the work copy
        {"cannot make the work copy: Permission denied", workCopy},
        {"cannot write the work copy: No space left on device", workCopy},
        {"cannot replace the work copy: Permission denied", workCopy},
        {"cannot copy: Input/output error", "파일을 복사하는 중에 읽기 오류가 났습니다. 파일이 있는 디스크나 네트워크를 확인하십시오."},
        {"the work copy is not whole (10 of 20 bytes)", "파일을 복사하는 사이에 파일이 바뀌었거나 디스크가 가득 찼습니다. 다시 여십시오."},
        // none of these
        {"ids out of order", kUnknown},
        {"something the reader has never said", kUnknown},
    };
}

} // namespace

class TestGisViewerRefusals : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each file chosen as a window hands it over (copied over the work copy, read there): the
    // standard message, and under it why, as the window's box has it too (importFailed). The
    // reader's own reason stays as it is; none ends in a bare colon.
    void aRefusedFileSaysWhyInTheClerksWords_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("atOnce");   // refused before a byte is copied
        QTest::addColumn<QString>("detail");   // how the reader's reason begins
        QTest::addColumn<QString>("refusal");
        const QString notTaken = QStringLiteral("no reader of the kinds taken (a File Geodatabase or Shapefile sets in a ZIP, a GeoPackage, GeoJSON) opens it");
        QTest::newRow("a KML written by GDAL") << "kml" << false << notTaken + ": a KML document" << "이 파일은 KML 파일입니다. " + kReads;
        QTest::newRow("a GPX written by GDAL, in a ZIP")
            << "gpx in a zip" << false << notTaken + ": a ZIP holding none of them; it holds a GPX document"
            << "ZIP 안에 이 뷰어가 읽는 파일이 없습니다. 들어 있는 파일: GPX(GPS 기록) 파일. " + kReads;
        QTest::newRow("a GeoJSON sequence written by GDAL")
            << "geojson sequence" << false << notTaken + ": a GeoJSON sequence" << "이 파일은 한 줄에 객체 하나씩 쓴 GeoJSON 시퀀스 파일입니다. " + kReads;
        QTest::newRow("the .shp of a set written by GDAL, alone")
            << "shp alone" << false << notTaken + ": the shapes of a Shapefile set alone"
            << "이 파일은 셰이프파일의 도형 파일(.shp) 하나입니다. " + kShapefileSet + " " + kReads;
        QTest::newRow("a scan") << "scan" << false << notTaken + ": a picture" << "이 파일은 그림(이미지) 파일입니다. " + kReads;
        QTest::newRow("bytes of no kind") << "random" << false << notTaken << kNotAKind;
        QTest::newRow("an empty file") << "empty" << false << "empty file" << "빈 파일(0바이트)입니다.";
        QTest::newRow("a GeoPackage whose layer has no rows")
            << "empty layer" << false << "nothing to draw: 0 features in 1 layers" << "파일에 그릴 도형이 없습니다 (레이어 1개, 객체 0개).";
        QTest::newRow("a GeoPackage without a layer") << "no layers" << false << notTaken + ": a GeoPackage without a layer to open, or damaged"
                                                      << "이 파일은 열 수 있는 레이어가 없거나 손상된 GeoPackage 파일입니다.";
        QTest::newRow("a ZIP whose only set that draws lies beyond the layers looked at")
            << "beyond the look" << false << "nothing to draw in the first 1024 layers looked at: "
            << "앞의 레이어 1,024개에 그릴 도형이 없습니다. 이 뷰어는 한 파일에서 레이어를 1,024개까지만 살펴봅니다.";
        QTest::newRow("a ZIP of 4 GB of blanks") << "zip bomb" << false << "ZIP member survey.geojson declares 4000000000 bytes"
                                                 << "ZIP 안의 파일 하나가 너무 큽니다: survey.geojson (한 파일 최대 1 GB).";
        QTest::newRow("an empty ZIP") << "empty zip" << false << notTaken + ": an empty ZIP" << "빈 ZIP 파일입니다. " + kReads;
        QTest::newRow("a file larger than the reader reads") << "too large" << true << "a file of 2147483649 bytes"
                                                              << "파일이 너무 큽니다. 이 뷰어는 2 GB까지의 파일을 읽습니다.";
        QTest::newRow("a file gone before it was copied") << "gone" << true << "missing: " << "선택한 파일이 없습니다. 지워졌거나 다른 곳으로 옮겨졌을 수 있습니다.";
    }
    void aRefusedFileSaysWhyInTheClerksWords() {
        QFETCH(QString, kind);
        QFETCH(bool, atOnce);
        QFETCH(QString, detail);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        const QString file = madeFile(kind, dir);
        QVERIFY2(!file.isEmpty(), qPrintable(kind));
        QWidget host;
        host.resize(640, 480);
        GisViewer v(&host);
        host.show();
        QSignalSpy failed(&v, &GisViewer::importFailed);
        QString why;
        QCOMPARE(v.importGdbCopy(file, dir.filePath("Lib/GDBTEMP.gdb"), &why), !atOnce);
        if (atOnce) QCOMPARE(why, ImageLoader::badFileMessage());
        QVERIFY(v.waitForDrawing(60000));
        QVERIFY(!v.model());
        QCOMPARE(v.statusText(), ImageLoader::badFileMessage());
        QVERIFY2(v.detail().startsWith(detail), qPrintable(v.detail()));
        QVERIFY2(!v.detail().endsWith(':'), qPrintable(v.detail()));
        QCOMPARE(v.refusalText(), refusal);
        if (!atOnce) {
            QCOMPARE(failed.count(), 1);
            QCOMPARE(failed.at(0).at(0).toString(), ImageLoader::badFileMessage());
            QCOMPARE(failed.at(0).at(1).toString(), refusal);
        }
        // The next file shown takes the text away with the message.
        QVERIFY(v.importGdbCopy(gisFixture("survey.gpkg"), dir.filePath("Lib/GDBTEMP.gdb")));
        QVERIFY(v.waitForDrawing());
        QVERIFY(v.model());
        QCOMPARE(v.statusText(), QString());
        QCOMPARE(v.refusalText(), QString());
    }

    // Every reason the reader (its checks, its read, its confinement), the read process and the
    // work copy give, as they word it, has its own text; one not known gets the general line.
    void everyReasonHasTheClerksText_data() {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("text");
        for (const auto& [reason, text] : typedReasons()) QTest::newRow(qPrintable(reason.left(90))) << reason << text;
        QTest::newRow("none") << QString() << QString();
    }
    void everyReasonHasTheClerksText() {
        QFETCH(QString, reason);
        QFETCH(QString, text);
        QCOMPARE(GisRefusal::clerkText(reason), text);
    }

    // No clerk's text grows with its reason: a reason of any length (a run of 3,000 letters or
    // digits put at each word of it: a ZIP member's name, a path, a count) makes a text at most
    // one elided name longer than the reason's own. A reason of a megabyte, as the program could
    // once be handed, makes a short text.
    void noClerksTextGrowsWithItsReason_data() {
        QTest::addColumn<QString>("reason");
        for (const auto& [reason, text] : typedReasons()) QTest::newRow(qPrintable(reason.left(90))) << reason;
    }
    void noClerksTextGrowsWithItsReason() {
        QFETCH(QString, reason);
        const qsizetype own = GisRefusal::clerkText(reason).size();
        for (qsizetype at = 0; at <= reason.size(); ++at) {
            const bool edge = at == 0 || at == reason.size() || reason[at - 1] == QLatin1Char(' ') || reason[at] == QLatin1Char(' ')
                              || reason[at - 1].isDigit() != reason[at].isDigit();
            if (!edge) continue;
            const bool digits = (at > 0 && reason[at - 1].isDigit()) || (at < reason.size() && reason[at].isDigit());
            const QString longer = QString(reason).insert(at, QString(3000, digits ? QLatin1Char('9') : QLatin1Char('W')));
            const QString text = GisRefusal::clerkText(longer);
            QVERIFY2(text.size() <= own + Gis::cutTextUnits(Gis::kMaxNameChars), qPrintable(QStringLiteral("at %1: %2").arg(at).arg(text.left(200))));
        }
    }
    void aReasonOfAMegabyteMakesAShortText() {
        const QString name(1 << 20, QLatin1Char('W'));
        const QString text = GisRefusal::clerkText(QStringLiteral("the path of %1 inside the ZIP is 1048600 bytes (GDAL holds at most 2015)").arg(name));
        QCOMPARE(text, QStringLiteral("ZIP 안의 경로가 너무 깁니다: %1.").arg(Gis::cutText(name, Gis::kMaxNameChars)));
    }
};

QTEST_MAIN(TestGisViewerRefusals)
#include "tst_viewer_refusals.moc"
