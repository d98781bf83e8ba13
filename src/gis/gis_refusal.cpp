#include "gis/gis_refusal.h"

#include "gis/gis_model.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace GisRefusal {

namespace {

QString number(const QString& digits) { return QLocale(QLocale::English).toString(digits.toLongLong()); }

// A size in bytes as the clerk reads it: "2 GB", "16 MB" (of digits written with or without
// thousands' commas).
QString size(QString digits) {
    // (no honest reason says more than an exabyte: digits past it are taken as that)
    const double bytes = std::min(digits.remove(QLatin1Char(',')).toDouble(), 1e18);
    const QLocale l(QLocale::English);
    auto unit = [&](double per, const char* name) -> QString {
        const double v = bytes / per;
        return l.toString(v, 'f', v == std::floor(v) ? 0 : 1) + QLatin1Char(' ') + QLatin1String(name);
    };
    if (bytes >= double(qint64(1) << 30)) return unit(double(qint64(1) << 30), "GB");
    if (bytes >= double(1 << 20)) return unit(double(1 << 20), "MB");
    if (bytes >= 1024) return unit(1024, "KB");
    return l.toString(qint64(bytes)) + QStringLiteral(" bytes");
}

const QString kDamaged = QStringLiteral("파일이 손상되었을 수 있습니다.");
const QString kShapefileSet = QStringLiteral("셰이프파일은 같은 이름의 .shp, .shx, .dbf, .prj, .cpg 파일을 (있는 것 모두) 함께 ZIP으로 묶어 여십시오.");
const QString kRepack = QStringLiteral("ZIP으로 다시 묶어 여십시오.");

// A name the reason quotes (a ZIP member, a Shapefile set's file), as the reader cuts a name: the
// clerk's text stays short whatever the reason holds.
QString quoted(const QString& name) { return Gis::boundText(name, Gis::kMaxNameChars); }

// The kinds the reader names a file of another kind by (GisRead::otherKind, zipHoldingNone,
// whyUnopened): what the clerk is told it is, and what to do where that helps.
struct Kind {
    const char* reason;
    QString noun;
    QString advice;
    bool kindsRead = true;   // what the viewer reads is said after it
};
const std::vector<Kind>& kinds() {
    static const std::vector<Kind> k{
        {"a KML document", QStringLiteral("KML 파일"), {}},
        {"a GPX document", QStringLiteral("GPX(GPS 기록) 파일"), {}},
        {"a GML document", QStringLiteral("GML 파일"), {}},
        {"a web page", QStringLiteral("웹 페이지(HTML)"), {}},
        {"an XML document", QStringLiteral("XML 문서"), {}},
        {"a FlatGeobuf file", QStringLiteral("FlatGeobuf 파일"), {}},
        {"a GeoJSON sequence", QStringLiteral("한 줄에 객체 하나씩 쓴 GeoJSON 시퀀스 파일"), {}},
        {"an ESRI JSON file", QStringLiteral("ESRI JSON 파일"), {}},
        {"a TopoJSON file", QStringLiteral("TopoJSON 파일"), {}},
        {"a JSON text that is no GeoJSON", QStringLiteral("GeoJSON이 아닌 JSON 파일"), {}},
        {"a MapInfo file", QStringLiteral("MapInfo 파일"), {}},
        {"a DXF drawing", QStringLiteral("DXF 도면 파일"), {}},
        {"a DWG drawing", QStringLiteral("DWG 도면 파일"), {}},
        {"a PDF document", QStringLiteral("PDF 문서"), {}},
        {"a picture", QStringLiteral("그림(이미지) 파일"), {}},
        {"an SQLite database that is no GeoPackage", QStringLiteral("GeoPackage가 아닌 SQLite 데이터베이스"), {}},
        {"the shapes of a Shapefile set alone", QStringLiteral("셰이프파일의 도형 파일(.shp) 하나"), kShapefileSet},
        {"Shapefile tables without their shapes", QStringLiteral("도형 파일(.shp)이 없는 셰이프파일의 표"), kShapefileSet},
        {"a Shapefile set without its index (.shx)", QStringLiteral("색인 파일(.shx)이 빠진 셰이프파일을 담은 ZIP 파일"), kShapefileSet, false},
        {"a RAR archive", QStringLiteral("RAR 압축 파일"), kRepack},
        {"a 7-Zip archive", QStringLiteral("7-Zip 압축 파일"), kRepack},
        {"a gzip archive", QStringLiteral("gzip 압축 파일"), kRepack},
        {"an office document", QStringLiteral("문서(오피스, 한글) 파일"), {}},
        {"a CSV table", QStringLiteral("CSV 표 파일"), {}},
        {"a GeoPackage without a layer to open, or damaged", QStringLiteral("열 수 있는 레이어가 없거나 손상된 GeoPackage 파일"), {}, false},
    };
    return k;
}
const Kind* kindOf(const QString& reason) {
    for (const Kind& k : kinds())
        if (reason == QLatin1String(k.reason)) return &k;
    return nullptr;
}

// A file none of the readers taken opens: what it is (or what its ZIP holds), and what is read.
QString notAKind(const QString& what) {
    static const QRegularExpression zip(QStringLiteral(R"(^a ZIP holding none of them(?:; it holds (.+))?$)"));
    QStringList lines;
    const Kind* kind = nullptr;
    if (what == QLatin1String("an empty ZIP")) {
        lines << QStringLiteral("빈 ZIP 파일입니다.");
    } else if (what == QLatin1String("a ZIP whose directory cannot be read")) {
        return QStringLiteral("ZIP 파일이 잘렸거나 손상되어 그 안의 파일 목록을 읽을 수 없습니다. 파일을 다시 받아 여십시오.");
    } else if (const QRegularExpressionMatch m = zip.match(what); m.hasMatch()) {
        kind = kindOf(m.captured(1));
        lines << (kind ? QStringLiteral("ZIP 안에 이 뷰어가 읽는 파일이 없습니다. 들어 있는 파일: %1.").arg(kind->noun)
                       : QStringLiteral("ZIP 안에 이 뷰어가 읽는 파일이 없습니다."));
    } else if ((kind = kindOf(what))) {
        lines << QStringLiteral("이 파일은 %1입니다.").arg(kind->noun);
    } else {   // (GDAL's message, or none: one of the kinds read, damaged, or a kind not told)
        lines << QStringLiteral("이 뷰어가 읽는 종류의 파일이 아니거나, 그 종류이지만 손상된 파일입니다.");
    }
    if (kind && !kind->advice.isEmpty()) lines << kind->advice;
    if (!kind || kind->kindsRead) lines << kindsRead();
    return lines.join(QLatin1Char(' '));
}

QString nothingToDraw(const QRegularExpressionMatch& m) {
    if (!m.captured(1).isEmpty())
        return QStringLiteral("앞의 레이어 %1개에 그릴 도형이 없습니다. 이 뷰어는 한 파일에서 레이어를 %1개까지만 살펴봅니다.").arg(number(m.captured(1)));
    if (m.captured(2).isEmpty()) return QStringLiteral("파일에 그릴 도형이 없습니다.");
    QString text = QStringLiteral("파일에 그릴 도형이 없습니다 (레이어 %1개, 객체 %2개").arg(number(m.captured(3)), number(m.captured(2)));
    if (m.captured(4).toLongLong() > 0) text += QStringLiteral(", 좌표가 잘못된 객체 %1개").arg(number(m.captured(4)));
    if (m.captured(5).toLongLong() > 0) text += QStringLiteral(", 도형이 손상된 객체 %1개").arg(number(m.captured(5)));
    text += QStringLiteral(").");
    if (!m.captured(6).isEmpty()) text += QStringLiteral(" 읽지 못한 레이어도 있습니다.");
    return text;
}

// Each reason by its form (the first that matches says it): the reader's checks before reading,
// its read, its confinement, the read process, the work copy.
struct Rule {
    QRegularExpression form;
    std::function<QString(const QRegularExpressionMatch&)> text;
};
std::vector<Rule> makeRules() {
    using M = QRegularExpressionMatch;
    auto fixed = [](const QString& text) { return [text](const M&) { return text; }; };
    const QString cannotReadWell = QStringLiteral("파일을 읽는 중에 오류가 났습니다. ") + kDamaged;
    const QString resources = QStringLiteral("컴퓨터의 자원(메모리, 스레드)이 모자라 파일을 읽을 수 없습니다. 다른 프로그램을 닫고 다시 여십시오.");
    const QString workCopy = QStringLiteral("작업 파일(Lib 폴더)에 쓸 수 없습니다. 디스크의 빈 공간과 Lib 폴더에 쓸 수 있는지 확인하십시오.");
    return {
        // the file itself
        {QRegularExpression(QStringLiteral(R"(^missing: )")), fixed(QStringLiteral("선택한 파일이 없습니다. 지워졌거나 다른 곳으로 옮겨졌을 수 있습니다."))},
        {QRegularExpression(QStringLiteral(R"(^empty file$)")), fixed(QStringLiteral("빈 파일(0바이트)입니다."))},
        {QRegularExpression(QStringLiteral(R"(^a file of \d+ bytes \(at most (\d+)\))")),
         [](const M& m) { return QStringLiteral("파일이 너무 큽니다. 이 뷰어는 %1까지의 파일을 읽습니다.").arg(size(m.captured(1))); }},
        {QRegularExpression(QStringLiteral(R"(^not a regular file|is not a regular file but |^not a file: )")),
         fixed(QStringLiteral("일반 파일이 아닙니다(폴더, 장치, 파이프 등)."))},
        {QRegularExpression(QStringLiteral(R"(^cannot open )")), fixed(QStringLiteral("파일을 열 수 없습니다. 파일을 읽을 권한이 있는지 확인하십시오."))},
        {QRegularExpression(QStringLiteral(R"(^no reader of the kinds taken \(.*?\) opens it(?:: (.*))?$)")),
         [](const M& m) { return notAKind(m.captured(1).trimmed()); }},
        // a ZIP's directory and members, checked before anything in it is read
        {QRegularExpression(QStringLiteral(R"(^a ZIP of more than (\d+) members)")),
         [](const M& m) {
             return QStringLiteral("ZIP 안의 파일이 너무 많습니다. 이 뷰어는 ZIP 안의 파일을 %1개까지 읽습니다(폴더는 세지 않습니다).").arg(number(m.captured(1)));
         }},
        {QRegularExpression(QStringLiteral(R"(^a ZIP of more than (\d+) entries)")),
         [](const M& m) {
             return QStringLiteral("ZIP 안의 항목이 너무 많습니다. 이 뷰어는 ZIP 안의 파일과 폴더를 모두 합쳐 %1개까지 읽습니다.").arg(number(m.captured(1)));
         }},
        {QRegularExpression(QStringLiteral(R"(^a ZIP directory of more than)")),
         fixed(QStringLiteral("ZIP의 파일 목록이 비정상적으로 큽니다. ") + kDamaged)},
        {QRegularExpression(QStringLiteral(R"(^ZIP member (.*) declares \d+ bytes \(at most (\d+)\))")),
         [](const M& m) { return QStringLiteral("ZIP 안의 파일 하나가 너무 큽니다: %1 (한 파일 최대 %2).").arg(quoted(m.captured(1)), size(m.captured(2))); }},
        {QRegularExpression(QStringLiteral(R"(^ZIP member (.*) expands (\d+) times)")),
         [](const M& m) {
             return QStringLiteral("ZIP 안의 파일 하나가 비정상적으로 크게 압축되어 있습니다(%1배): %2. 압축 폭탄일 수 있어 열지 않았습니다.")
                 .arg(number(m.captured(2)), quoted(m.captured(1)));
         }},
        {QRegularExpression(QStringLiteral(R"(^the ZIP's members declare more than (\d+) bytes together)")),
         [](const M& m) { return QStringLiteral("ZIP 안의 파일을 모두 합친 크기가 너무 큽니다. 이 뷰어는 모두 합쳐 %1까지 읽습니다.").arg(size(m.captured(1))); }},
        {QRegularExpression(QStringLiteral(R"(^the ZIP expands (\d+) times)")),
         [](const M& m) { return QStringLiteral("ZIP이 비정상적으로 크게 압축되어 있습니다(%1배). 압축 폭탄일 수 있어 열지 않았습니다.").arg(number(m.captured(1))); }},
        {QRegularExpression(QStringLiteral(R"(^a ZIP path with '\}')")), fixed(QStringLiteral("파일이 있는 폴더의 경로에 '}' 문자가 있어 ZIP을 읽을 수 없습니다."))},
        {QRegularExpression(QStringLiteral(R"(^the path of (.*) inside the ZIP is \d+ bytes)")),
         [](const M& m) { return QStringLiteral("ZIP 안의 경로가 너무 깁니다: %1.").arg(quoted(m.captured(1))); }},
        {QRegularExpression(QStringLiteral(R"(^the index of (.*) (?:says it has|claims) )")),
         [](const M& m) { return QStringLiteral("셰이프파일의 색인 파일(.shx)이 손상되었습니다: %1.").arg(quoted(m.captured(1))); }},
        {QRegularExpression(QStringLiteral(R"(^the table of (.*) claims )")),
         [](const M& m) { return QStringLiteral("셰이프파일의 속성 표(.dbf)가 손상되었습니다: %1.").arg(quoted(m.captured(1))); }},
        // the read
        {QRegularExpression(QStringLiteral(R"(^nothing to draw(?: in the first (\d+) layers looked at)?(?:: (\d+) features in (\d+) layers, (\d+) with coordinates out of range, (\d+) with broken geometry(; left out: )?)?)")),
         nothingToDraw},
        {QRegularExpression(QStringLiteral(R"(^the file holds no layer)")), fixed(QStringLiteral("파일에 도형을 담은 레이어가 없습니다."))},
        {QRegularExpression(QStringLiteral(R"(^the file holds a feature too large to read)")),
         fixed(QStringLiteral("파일에 너무 커서 읽을 수 없는 객체가 있습니다(점이 백만 개가 넘는 도형이나 수백 MB에 이르는 값). "
                              "그 객체를 나누거나 줄여 다시 저장한 파일로 여십시오."))},
        {QRegularExpression(QStringLiteral(R"(^more than (\d+) vertices)")),
         [](const M& m) { return QStringLiteral("도형의 점이 너무 많습니다. 이 뷰어는 한 파일에서 점을 %1개까지 읽습니다.").arg(number(m.captured(1))); }},
        {QRegularExpression(QStringLiteral(R"(^layer .* cannot be transformed)")), fixed(QStringLiteral("레이어의 좌표계를 도면의 좌표계로 바꿀 수 없습니다."))},
        {QRegularExpression(QStringLiteral(R"(^layer \d+ cannot be read|^the file cannot be opened again)")),
         fixed(QStringLiteral("파일의 레이어를 읽을 수 없습니다. ") + kDamaged)},
        {QRegularExpression(QStringLiteral(R"(^not enough memory)")), fixed(QStringLiteral("파일을 읽기에 메모리가 모자랍니다."))},
        // (the file is whole: what it draws is more than the reader may hand over)
        {QRegularExpression(QStringLiteral(R"(^the drawing's model is larger than the ([\d,]+) bytes)")),
         [](const M& m) { return QStringLiteral("도면이 너무 큽니다. 이 뷰어는 한 파일에서 %1까지의 도면 자료를 그립니다.").arg(size(m.captured(1))); }},
        {QRegularExpression(QStringLiteral(R"(^the read took longer than ([\d.]+) s)")),
         [](const M& m) { return QStringLiteral("파일을 읽는 데 %1초가 넘게 걸려 읽기를 멈추었습니다.").arg(QLocale(QLocale::English).toString(m.captured(1).toDouble())); }},
        // the reader program
        {QRegularExpression(QStringLiteral(R"(^the reader ended abnormally)")),
         fixed(QStringLiteral("파일을 읽다가 메모리가 모자라거나 파일이 손상되어 읽기가 중단되었습니다."))},
        {QRegularExpression(QStringLiteral(R"(^the reader ended with code)")), fixed(QStringLiteral("파일을 읽는 프로그램이 도중에 끝났습니다. ") + kDamaged)},
        {QRegularExpression(QStringLiteral(R"(^the reader program vzgisread is missing)")),
         fixed(QStringLiteral("GDB파일을 읽는 프로그램(vzgisread)이 설치되어 있지 않습니다. 관리자에게 알리십시오."))},
        {QRegularExpression(QStringLiteral(R"(^the reader program cannot start)")),
         fixed(QStringLiteral("GDB파일을 읽는 프로그램(vzgisread)을 시작할 수 없습니다. 관리자에게 알리십시오."))},
        {QRegularExpression(QStringLiteral(R"(^the reader cannot be confined)")),
         fixed(QStringLiteral("이 컴퓨터에서는 GDB파일을 안전하게 읽을 수 없어 열지 않았습니다. 관리자에게 알리십시오."))},
        {QRegularExpression(QStringLiteral(R"(^no memory file for the model|^no thread )")), fixed(resources)},
        {QRegularExpression(QStringLiteral(R"(^the model cannot be read back|^the reader's model is damaged or cut|^the reader wrote an answer of more than|^the reader said something else|^cannot write the model)")),
         fixed(cannotReadWell)},
        {QRegularExpression(QStringLiteral(R"(^another file was put in the place of )")),
         fixed(QStringLiteral("읽는 사이에 작업 파일이 다른 파일로 바뀌었습니다. 파일을 다시 여십시오."))},
        // the work copy
        {QRegularExpression(QStringLiteral(R"(^cannot (?:make|write|replace) the work copy)")), fixed(workCopy)},
        {QRegularExpression(QStringLiteral(R"(^cannot copy: )")), fixed(QStringLiteral("파일을 복사하는 중에 읽기 오류가 났습니다. 파일이 있는 디스크나 네트워크를 확인하십시오."))},
        {QRegularExpression(QStringLiteral(R"(^the work copy is not whole)")),
         fixed(QStringLiteral("파일을 복사하는 사이에 파일이 바뀌었거나 디스크가 가득 찼습니다. 다시 여십시오."))},
    };
}
const std::vector<Rule>& rules() {
    static const std::vector<Rule> r = makeRules();
    return r;
}

} // namespace

QString kindsRead() {
    return QStringLiteral("이 뷰어는 파일 지오데이터베이스(.gdb 폴더)나 셰이프파일을 담은 ZIP, GeoPackage(.gpkg), GeoJSON 파일을 읽습니다.");
}

QString clerkText(const QString& reason) {
    if (reason.trimmed().isEmpty()) return QString();
    for (const Rule& r : rules())
        if (const QRegularExpressionMatch m = r.form.match(reason); m.hasMatch()) return r.text(m);
    return QStringLiteral("파일을 읽을 수 없습니다. ") + kDamaged;
}

} // namespace GisRefusal
