#include "gis/gis_reader_internal.h"

#include <QRegularExpression>

#include <algorithm>

// What a file that none of the readers taken opens is, told by its first bytes (never parsed: a
// few fixed marks looked for, and of a text whether its first lines are records of delimited
// values), so that the reason it is refused with says it: a KML, a CSV table or a picture is not a
// damaged survey file, and the clerk who chose it is told so.
namespace GisRead {

namespace {

// The head without a UTF-8 mark and the blanks before the text.
QByteArrayView textStart(QByteArrayView head) {
    if (head.startsWith("\xEF\xBB\xBF")) head = head.sliced(3);
    qsizetype i = 0;
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n')) ++i;
    return head.sliced(i);
}

// What a table of delimited values has between its fields, in the order looked for on its first line.
constexpr char kSeparators[] = {',', ';', '\t'};

bool containsNoCase(QByteArrayView head, const char* what) {
    return QByteArray::fromRawData(head.data(), head.size()).toLower().contains(what);
}

// Where the JSON value that begins `text` ends (just past its closing brace or bracket), -1 when
// it does not end within `text`. Strings are skipped whole, escapes in them too.
qsizetype jsonValueEnd(QByteArrayView text) {
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '{' || c == '[') ++depth;
        else if ((c == '}' || c == ']') && --depth == 0) return i + 1;
    }
    return -1;
}

QString jsonKind(QByteArrayView text) {
    const QString head = QString::fromUtf8(text.data(), text.size());
    static const QRegularExpression topology(QStringLiteral(R"("type"\s*:\s*"Topology")"));
    static const QRegularExpression esri(QStringLiteral(R"("geometryType"\s*:\s*"esriGeometry)"));
    static const QRegularExpression geoJson(QStringLiteral(R"re("type"\s*:\s*"(FeatureCollection|Feature|Point|LineString|Polygon|Multi\w+|GeometryCollection)")re"));
    if (head.contains(topology)) return QStringLiteral("a TopoJSON file");
    if (head.contains(esri)) return QStringLiteral("an ESRI JSON file");
    // One GeoJSON object after another (a line each): a sequence, which the GeoJSON reader takes
    // for a text that ends too early.
    if (const qsizetype end = jsonValueEnd(text); end > 0 && textStart(text.sliced(end)).startsWith('{'))
        return QStringLiteral("a GeoJSON sequence");
    // (a GeoJSON the reader could not take: GDAL's own message says why)
    if (head.contains(geoJson)) return QString();
    return QStringLiteral("a JSON text that is no GeoJSON");
}

QString xmlKind(QByteArrayView text) {
    if (containsNoCase(text, "<kml")) return QStringLiteral("a KML document");
    if (containsNoCase(text, "<gpx")) return QStringLiteral("a GPX document");
    if (containsNoCase(text, "<gml:") || containsNoCase(text, "xmlns:gml")) return QStringLiteral("a GML document");
    if (containsNoCase(text, "<html") || containsNoCase(text, "<!doctype html")) return QStringLiteral("a web page");
    return QStringLiteral("an XML document");
}

// Whether the text `text` (`whole`: all of the file) is a table of delimited values (CSV, or ';'
// or tabs between them): no control bytes, and two records or more, each of as many fields as the
// first, two or more, split by the first line's separator (a quoted field may hold it, and line
// breaks). A last record without its line break counts only where the text is the file's end. Its
// first 20 records are looked at.
bool delimitedTable(QByteArrayView text, bool whole) {
    if (std::any_of(text.begin(), text.end(), [](char c) { return quint8(c) < 0x20 && c != '\t' && c != '\r' && c != '\n'; })) return false;
    const qsizetype lineEnd = text.indexOf('\n');
    const QByteArrayView firstLine = lineEnd < 0 ? text : text.first(lineEnd);
    const auto separator = std::find_if(std::begin(kSeparators), std::end(kSeparators), [&](char c) { return firstLine.contains(c); });
    if (separator == std::end(kSeparators)) return false;
    int fields = 0, records = 0, count = 1;
    bool quoted = false, open = false;
    // (the field count of a record ended: false when it is not the first one's)
    auto endRecord = [&] {
        if (records++ == 0) fields = count;
        const bool same = count == fields;
        count = 1;
        open = false;
        return same;
    };
    for (qsizetype i = 0; i < text.size() && records < 20; ++i) {
        const char c = text[i];
        open = true;
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') ++i;   // (a quote written twice)
            else if (c == '"') quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == *separator) {
            ++count;
        } else if (c == '\n' && !endRecord()) {
            return false;
        }
    }
    if (whole && open && !quoted && records < 20 && !endRecord()) return false;
    return fields >= 2 && records >= 2;
}

} // namespace

QString otherKind(QByteArrayView head, bool whole) {
    // Marks at the very start.
    struct Mark {
        QByteArrayView bytes;
        const char* kind;
    };
    static const Mark marks[] = {
        {"fgb\x03", "a FlatGeobuf file"},
        {"%PDF", "a PDF document"},
        {"\xFF\xD8\xFF", "a picture"},
        {"\x89PNG\r\n\x1A\n", "a picture"},
        {QByteArrayView("II*\0", 4), "a picture"},
        {QByteArrayView("MM\0*", 4), "a picture"},
        {"GIF8", "a picture"},
        {"AC10", "a DWG drawing"},
        {QByteArrayView("\0\0\x27\x0A", 4), "the shapes of a Shapefile set alone"},
        {"Rar!\x1A\x07", "a RAR archive"},
        {"7z\xBC\xAF\x27\x1C", "a 7-Zip archive"},
        {"\x1F\x8B", "a gzip archive"},
        {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "an office document"},
        {"\x1E", "a GeoJSON sequence"},   // (RFC 8142: each text after a record separator)
    };
    for (const Mark& m : marks)
        if (head.startsWith(m.bytes)) return QString::fromLatin1(m.kind);
    // An SQLite database whose application id (at byte 68) does not say GeoPackage ("GPKG", or
    // "GP10", "GP11" of the first versions); one that says it is a GeoPackage the reader could not
    // take, and GDAL says why.
    if (head.startsWith(QByteArrayView(kSqliteMagic, sizeof kSqliteMagic))) {
        const QByteArrayView id = head.size() >= 72 ? head.sliced(68, 4) : QByteArrayView();
        return id == "GPKG" || id == "GP10" || id == "GP11" ? QString() : QStringLiteral("an SQLite database that is no GeoPackage");
    }
    const QByteArrayView text = textStart(head);
    if (text.startsWith('{') || text.startsWith('[')) return jsonKind(text);
    if (text.startsWith('<')) return xmlKind(text);
    static const QRegularExpression dxf(QStringLiteral(R"(^0\s*\r?\n\s*SECTION\b)"));
    const QString start = QString::fromLatin1(text.first(std::min<qsizetype>(text.size(), 4096)));
    if (start.contains(dxf)) return QStringLiteral("a DXF drawing");
    if (start.startsWith(QLatin1String("!table"), Qt::CaseInsensitive)
        || (start.startsWith(QLatin1String("version"), Qt::CaseInsensitive) && start.contains(QLatin1String("columns"), Qt::CaseInsensitive)))
        return QStringLiteral("a MapInfo file");
    if (delimitedTable(text, whole)) return QStringLiteral("a CSV table");
    return QString();
}

QString whyUnopened(const QByteArray& path, bool shapefile, const QString& gdalMessage) {
    // (GDAL's Shapefile reader opens no set without its index)
    if (shapefile) return shapefileSibling(path, "shx").isEmpty() ? kShapefileWithoutIndex : gdalMessage;
    constexpr qsizetype kHead = 64 * 1024;
    QByteArray head(kHead, '\0');
    // (a GeoPackage is handed to GDAL's reader under its prefix: its bytes lie at the path after it)
    const QByteArray file = path.startsWith("GPKG:") ? path.mid(5) : path;
    head.resize(qsizetype(vsiHead(file, head.data(), std::size_t(head.size()))));
    if (const QString kind = otherKind(head, head.size() < kHead); !kind.isEmpty()) return kind;
    // (GDAL's reader opens a GeoPackage only with a table it reads, and says nothing of one without)
    if (gdalMessage.trimmed().isEmpty() && head.startsWith(QByteArrayView(kSqliteMagic, sizeof kSqliteMagic)))
        return QStringLiteral("a GeoPackage without a layer to open, or damaged");
    return gdalMessage;
}

QString zipHoldingNone(const QList<QByteArray>& paths, bool listed) {
    static const QList<QPair<QList<QByteArray>, const char*>> byName{
        {{".kml"}, "a KML document"},
        {{".gpx"}, "a GPX document"},
        {{".gml"}, "a GML document"},
        {{".fgb"}, "a FlatGeobuf file"},
        {{".tab", ".mif"}, "a MapInfo file"},
        {{".dxf"}, "a DXF drawing"},
        {{".dwg"}, "a DWG drawing"},
        {{".dbf", ".shx", ".prj"}, "Shapefile tables without their shapes"},
        {{".pdf"}, "a PDF document"},
        {{".jpg", ".jpeg", ".png", ".tif", ".tiff", ".bmp", ".gif"}, "a picture"},
        {{".csv"}, "a CSV table"},
        {{".hwp", ".doc", ".docx", ".xls", ".xlsx"}, "an office document"},
    };
    bool any = false;
    for (const QByteArray& p : paths) {
        if (p.endsWith('/')) continue;   // (a folder)
        any = true;
        const QByteArray lower = p.toLower();
        for (const auto& [endings, kind] : byName)
            for (const QByteArray& e : endings)
                if (lower.endsWith(e)) return QStringLiteral("a ZIP holding none of them; it holds %1").arg(QLatin1String(kind));
    }
    if (any) return QStringLiteral("a ZIP holding none of them");
    return listed ? QStringLiteral("an empty ZIP") : QStringLiteral("a ZIP whose directory cannot be read");
}

} // namespace GisRead
