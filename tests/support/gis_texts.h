#pragma once
// Survey files whose texts are written as other programs write them, made at test time: Shapefile
// sets written by GDAL's own Shapefile writer (ogr2ogr's work, through its library) from a GeoJSON
// of given bytes, in the code page asked for, their .cpg and language driver byte as a test sets
// them, and ZIPs of such sets under names of given bytes, marked UTF-8 or not.
#include "gis_fixtures.h"
#include "gis_hostile.h"
#include "gis_made.h"

#include "platform/text_codec.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <functional>

namespace GisTexts {

// A GeoJSON of parcels in EPSG:5186 whose texts are the bytes given (valid UTF-8 or not: GDAL's
// reader hands them on as they stand): one 30 m square a row, from 198700 453150 and 40 m further
// east each row, with the fields `fields` and the values `rows`; the collection named `name` when
// it is not null.
inline QByteArray parcelsJson(const QList<QByteArray>& fields, const QList<QList<QByteArray>>& rows, const QByteArray& name = QByteArray()) {
    QByteArray json = R"({"type": "FeatureCollection", )";
    if (!name.isNull()) json += R"("name": ")" + name + R"(", )";
    json += R"("crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::5186"}}, "features": [)";
    for (int r = 0; r < rows.size(); ++r) {
        QByteArray properties;
        for (int i = 0; i < fields.size(); ++i) properties += (i ? ", \"" : "\"") + fields[i] + "\": \"" + rows[r].value(i) + '"';
        const QByteArray west = QByteArray::number(198700 + 40 * r), east = QByteArray::number(198730 + 40 * r);
        json += (r ? ",\n" : "\n") + QByteArray(R"({"type": "Feature", "properties": {)") + properties
                + R"(}, "geometry": {"type": "Polygon", "coordinates": [[[)" + west + ", 453150], [" + east + ", 453150], [" + east + ", 453180], ["
                + west + ", 453180], [" + west + ", 453150]]]}}";
    }
    return json + "]}";
}

// Where a click lands on the parcel of row `r` of parcelsJson().
inline QPointF parcelMiddle(int r) { return QPointF(198715 + 40 * r, 453165); }


// The Shapefile set `dir`/`name`.shp written by GDAL's Shapefile writer from the GeoJSON `json`
// (its layer "source"), with ogr2ogr's `args` ("-lco ENCODING=…" names the code page it writes
// in, and its .cpg); false when it cannot be written.
inline bool writeSet(const QString& dir, const QString& name, const QByteArray& json, const QStringList& args) {
    const QString source = QDir(dir).filePath(QStringLiteral("source.geojson"));
    return GisHostile::writeFile(source, json) && GisMade::translateFile(QDir(dir).filePath(name + QStringLiteral(".shp")), QStringLiteral("ESRI Shapefile"), source, args);
}

// The .cpg of the set `dir`/`name` made to hold `text` (null: removed).
inline bool setCpg(const QString& dir, const QString& name, const QByteArray& text) {
    const QString cpg = QDir(dir).filePath(name + QStringLiteral(".cpg"));
    QFile::remove(cpg);
    return text.isNull() || GisHostile::writeFile(cpg, text);
}

// The language driver byte (29) of the table of the set `dir`/`name`; -1 when it cannot be read.
inline int driverByte(const QString& dir, const QString& name) {
    const QByteArray dbf = GisHostile::readFile(QDir(dir).filePath(name + QStringLiteral(".dbf")));
    return dbf.size() > 29 ? quint8(dbf[29]) : -1;
}

// Sets the language driver byte of the table of the set `dir`/`name`.
inline bool setDriverByte(const QString& dir, const QString& name, quint8 byte) {
    QFile f(QDir(dir).filePath(name + QStringLiteral(".dbf")));
    return f.open(QIODevice::ReadWrite) && f.seek(29) && f.putChar(char(byte));
}

// The files of the set `dir`/`name` that are there, as members of a ZIP named `as` (bytes) and
// their extension, marked UTF-8 when `marked`.
inline QList<GisHostile::Member> setMembers(const QString& dir, const QString& name, const QByteArray& as, bool marked = false) {
    QList<GisHostile::Member> members;
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
        const QString file = QDir(dir).filePath(name + QLatin1String(ext));
        if (!QFile::exists(file)) continue;
        GisHostile::Member m;
        m.name = as + ext;
        m.head = GisHostile::readFile(file);
        m.utf8 = marked;
        members << m;
    }
    return members;
}

// The parcels' Shapefile set of a fixture ZIP (korean_shp_nocpg.zip: six parcels in EPSG:5186, its
// table in windows-949 without a .cpg) as members named `as` (bytes), marked UTF-8 when `marked`.
inline QList<GisHostile::Member> fixtureSetMembers(const QByteArray& as, bool marked = false) {
    QList<GisHostile::Member> members;
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj"}) {
        GisHostile::Member m;
        m.name = as + ext;
        m.head = GisMade::zipMember(QStringLiteral("korean_shp_nocpg.zip"), QStringLiteral("parcels") + QLatin1String(ext));
        m.utf8 = marked;
        members << m;
    }
    return members;
}

inline QByteArray cp949(const QString& text) { return TextCodec::encodeWindows949(text); }

// What GDAL reads of the first layer of `path` (opened with `options`, "ENCODING=" for a table's
// bytes as they stand), its texts taken as UTF-8: the fields' names, and each feature's fields
// with their values ("" unset), feature after feature.
struct GdalTexts {
    QStringList fields;
    QList<QList<QPair<QString, QString>>> features;
};
inline GdalTexts gdalTexts(const QString& path, const QStringList& options = {}) {
    GDALAllRegister();
    CPLStringList open;
    for (const QString& o : options) open.AddString(o.toUtf8().constData());
    GdalTexts out;
    GDALDataset* ds = GDALDataset::Open(path.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, open.List(), nullptr);
    if (!ds) return out;
    OGRLayer* l = ds->GetLayer(0);
    const OGRFeatureDefn* defn = l->GetLayerDefn();
    for (int i = 0; i < defn->GetFieldCount(); ++i) out.fields << QString::fromUtf8(defn->GetFieldDefn(i)->GetNameRef());
    for (auto& f : *l) {
        QList<QPair<QString, QString>> fields;
        for (int i = 0; i < f->GetFieldCount(); ++i)
            fields << qMakePair(out.fields[i], f->IsFieldSetAndNotNull(i) ? QString::fromUtf8(f->GetFieldAsString(i)) : QString());
        out.features << fields;
    }
    GDALClose(ds);
    return out;
}

// The reals of realsSet(): each row's lot number, then its AREA (a real field of 24 digits, 15
// of them decimals, as GDAL's writer makes a real field without a width of its own), SMALL (10,
// 2), LARGE (40, 15) and WHOLE (20, 0).
struct RealsRow {
    const char* lot;
    double area, small, large, whole;
};
inline const QList<RealsRow>& realsRows() {
    static const QList<RealsRow> rows{{"12-1", 1234.56, 12.5, 1e20, 12345678901234567890.0},
                                      {"12-2", 0.1, 0.1, -1.5e-7, 20},
                                      {"12-3", -0.0, -3, 123456789.123, 0},
                                      {"12-4", 0.30000000000000004, 1e-2, 0.0001, -7}};
    return rows;
}

// A field of a table GDAL's Shapefile writer writes: its name, type, width and decimals.
struct TableField {
    QByteArray name;
    OGRFieldType type;
    int width, decimals;
};
// The Shapefile set `dir`/`name`.shp written by GDAL's Shapefile writer, one parcel a row (where
// parcelsJson() lays them) of `rows`, in EPSG:5186, of the fields `fields` then `more` text fields
// (f0, f1, ... of "v"), each row's own values set by `values` (the feature, its row); false when it
// cannot be written.
inline bool writeParcelsSet(const QString& dir, const QString& name, const QList<TableField>& fields, int more, int rows,
                            const std::function<void(OGRFeature&, int)>& values) {
    GDALAllRegister();
    // (quiet: GDAL warns of digits past a double's, and of a table past 255 fields)
    CPLPushErrorHandler(CPLQuietErrorHandler);
    struct Pop {
        ~Pop() { CPLPopErrorHandler(); }
    } pop;
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    GDALDataset* ds = driver ? driver->Create(QDir(dir).filePath(name + QStringLiteral(".shp")).toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr)
                             : nullptr;
    if (!ds) return false;
    OGRSpatialReference srs;
    srs.importFromEPSG(5186);
    OGRLayer* layer = ds->CreateLayer(name.toUtf8().constData(), &srs, wkbPolygon, nullptr);
    bool ok = layer;
    QList<TableField> all = fields;
    for (int i = 0; i < more; ++i) all << TableField{"f" + QByteArray::number(i), OFTString, 1, 0};
    for (const TableField& field : all) {
        OGRFieldDefn f(field.name.constData(), field.type);
        f.SetWidth(field.width);
        f.SetPrecision(field.decimals);
        ok = ok && layer->CreateField(&f) == OGRERR_NONE;
    }
    for (int r = 0; ok && r < rows; ++r) {
        OGRFeature f(layer->GetLayerDefn());
        values(f, r);
        for (int i = 0; i < more; ++i) f.SetField(int(fields.size()) + i, "v");
        const QByteArray west = QByteArray::number(198700 + 40 * r), east = QByteArray::number(198730 + 40 * r);
        OGRGeometry* square = nullptr;
        OGRGeometryFactory::createFromWkt(QByteArray("POLYGON ((" + west + " 453150," + east + " 453150," + east + " 453180," + west + " 453180," + west
                                                     + " 453150))")
                                              .constData(),
                                          nullptr, &square);
        f.SetGeometryDirectly(square);
        ok = square && layer->CreateFeature(&f) == OGRERR_NONE;
    }
    GDALClose(ds);
    return ok;
}

// The Shapefile set `dir`/`name`.shp written by GDAL's Shapefile writer, one parcel a row of
// realsRows() (where parcelsJson() lays them), in EPSG:5186: JIBUN, AREA, SMALL, LARGE and WHOLE
// (when `areaLabels`, JIBUN named NOTE and AREA named LABEL, which labels a parcel), then `more`
// text fields (f0, f1, ... of "v"); false when it cannot be written.
inline bool writeRealsSet(const QString& dir, const QString& name, int more = 0, bool areaLabels = false) {
    const QList<TableField> fields{{areaLabels ? "NOTE" : "JIBUN", OFTString, 10, 0},
                                 {areaLabels ? "LABEL" : "AREA", OFTReal, 24, 15},
                                 {"SMALL", OFTReal, 10, 2},
                                 {"LARGE", OFTReal, 40, 15},
                                 {"WHOLE", OFTReal, 20, 0}};
    return writeParcelsSet(dir, name, fields, more, int(realsRows().size()), [](OGRFeature& f, int r) {
        const RealsRow& row = realsRows()[r];
        f.SetField(0, row.lot);
        f.SetField(1, row.area);
        f.SetField(2, row.small);
        f.SetField(3, row.large);
        f.SetField(4, row.whole);
    });
}

// How a click shows realsRows(): the digits GDAL's writer wrote into the table, each real written
// out to its decimals ("1234.559999999999945") as the shortest number that reads back the same,
// without an exponent, a zero without its sign; WHOLE, of no decimals, as written.
inline QList<QStringList> realsShown() {
    return {{"12-1", "1234.56", "12.5", "100000000000000000000", "12345678901234567168"},
            {"12-2", "0.1", "0.1", "-0.00000015", "20"},
            {"12-3", "0", "-3", "123456789.123", "0"},
            {"12-4", "0.3", "0.01", "0.0001", "-7"}};
}

// A number field of a table: its name, width and decimals.
struct NumberColumn {
    const char* name;
    int width, decimals;
};
// The numbers of numbersRows(), after each row's lot number (JIBUN, a text of 10): a parcel's
// number of 19 digits, reals of 11, 2 and 16 decimals, a whole number of 18 digits.
inline const QList<NumberColumn>& numberColumns() {
    static const QList<NumberColumn> columns{{"PNU", 19, 0}, {"AREA", 19, 11}, {"PRICE", 20, 2}, {"TINY", 19, 16}, {"CODE", 18, 0}};
    return columns;
}
// Rows of numberColumns() as a program that keeps its numbers as the digits it was given writes
// them into a table: numbers past a double's digits, zeros before and after them, signs on zeros
// and a '+', a point without a digit before it; one row of cells that are no plain number (letters
// after digits, an exponent, '*'s and blanks, which GDAL reads as null).
inline const QList<QList<QByteArray>>& numberRows() {
    static const QList<QList<QByteArray>> rows{
        {"12-1", "4211025021100010000", "1234567.12345678901", "99999999999999999.99", "0.0000000001000000", "421102502110001000"},
        {"12-2", "0000000000000000001", "0.00001000000", "-0.00", "-0.0000000000000001", "-42"},
        {"12-3", "12abc", "1.5E+03", "****", "", "*"},
        {"12-4", "+421102502110001001", "-1234567.1234567890", "123456789012345.67", ".5000000000000000", "0"}};
    return rows;
}
// How numberRows() are shown from their table: the digits it holds, without their blanks, the
// zeros before them and after the point, a '+' and the sign of a zero; the cells that are no
// plain number as GDAL reads them.
inline QList<QStringList> numbersShown() {
    return {{"12-1", "4211025021100010000", "1234567.12345678901", "99999999999999999.99", "0.0000000001", "421102502110001000"},
            {"12-2", "1", "0.00001", "0", "-0.0000000000000001", "-42"},
            {"12-3", "12", "1500", "", "", ""},
            {"12-4", "421102502110001001", "-1234567.123456789", "123456789012345.67", "0.5", "0"}};
}
// How numberRows() are shown from a file another program wrote of their table through GDAL (which
// holds them as doubles): each real as the shortest digits that read back as its double, without
// an exponent, a zero without its sign.
inline QList<QStringList> numbersConvertedShown() {
    return {{"12-1", "4211025021100010000", "1234567.123456789", "100000000000000000", "0.0000000001", "421102502110001000"},
            {"12-2", "1", "0.00001", "0", "-0.0000000000000001", "-42"},
            {"12-3", "12", "1500", "", "", ""},
            {"12-4", "421102502110001000", "-1234567.123456789", "123456789012345.67", "0.5", "0"}};
}

// The Shapefile set `dir`/`name`.shp of one parcel a row of `rows` (where parcelsJson() lays
// them, in EPSG:5186), its table written by GDAL's Shapefile writer and its number fields then
// holding the cells of `rows` as they stand, right-aligned: JIBUN (a text of 10, or NOTE where
// `labels`), the fields `columns` (the first named LABEL where `labels`, which labels a parcel),
// then `more` text fields (f0, f1, ... of "v"); false when it cannot be written.
inline bool writeNumbersSet(const QString& dir, const QString& name, const QList<NumberColumn>& columns, const QList<QList<QByteArray>>& rows,
                            int more = 0, bool labels = false) {
    for (const QList<QByteArray>& row : rows)   // (each cell within its field)
        for (int c = 0; c < columns.size(); ++c)
            if (row.value(1 + c).size() > columns[c].width) return false;
    QList<TableField> fields{{labels ? "NOTE" : "JIBUN", OFTString, 10, 0}};
    for (const NumberColumn& c : columns) fields << TableField{labels && fields.size() == 1 ? "LABEL" : c.name, OFTString, c.width, 0};
    bool ok = writeParcelsSet(dir, name, fields, more, int(rows.size()), [&](OGRFeature& f, int r) {
        f.SetField(0, rows[r].value(0).constData());
        for (int c = 0; c < columns.size(); ++c) f.SetField(1 + c, rows[r].value(1 + c).rightJustified(columns[c].width).constData());
    });
    // (the number fields' descriptors: 'N' and their decimals)
    QFile dbf(QDir(dir).filePath(name + QStringLiteral(".dbf")));
    ok = ok && dbf.open(QIODevice::ReadWrite);
    for (int c = 0; ok && c < columns.size(); ++c) {
        const qint64 at = 32 + 32 * qint64(1 + c);
        ok = dbf.seek(at + 11) && dbf.putChar('N') && dbf.seek(at + 17) && dbf.putChar(char(columns[c].decimals));
    }
    return ok;
}

// Marks record `record` of the table of the set `dir`/`name` deleted.
inline bool deleteRecord(const QString& dir, const QString& name, int record) {
    QFile f(QDir(dir).filePath(name + QStringLiteral(".dbf")));
    if (!f.open(QIODevice::ReadWrite)) return false;
    const QByteArray header = f.read(12);
    if (header.size() < 12) return false;
    const qint64 headerBytes = quint8(header[8]) | quint8(header[9]) << 8, recordBytes = quint8(header[10]) | quint8(header[11]) << 8;
    return f.seek(headerBytes + record * recordBytes) && f.putChar('*');
}

// A ZIP of the files `files` (each a member's name and the file), deflated by GDAL's ZIP writer
// as most archivers deflate; "" when it cannot be written.
inline QString deflatedZip(const QString& path, const QList<QPair<QByteArray, QString>>& files) {
    GDALAllRegister();
    void* z = CPLCreateZip(path.toUtf8().constData(), nullptr);
    bool ok = z;
    for (const auto& [member, file] : files) {
        const QByteArray bytes = GisHostile::readFile(file);
        ok = ok && CPLCreateFileInZip(z, member.constData(), nullptr) == CE_None;
        ok = ok && CPLWriteFileInZip(z, bytes.constData(), int(bytes.size())) == CE_None && CPLCloseFileInZip(z) == CE_None;
    }
    return z && CPLCloseZip(z) == CE_None && ok ? path : QString();
}

// A survey table of `count` parcels as a county keeps it, in UTF-8: its owner, land category,
// address and lot number under Korean field names of four and five syllables (longer than the
// 10 bytes a Shapefile's field name holds), owners, categories and places from the office's
// everyday lists (some of them, as "구거", also valid windows-949); with `towns`, a fifth field
// "읍면" of towns' names, half of which in windows-949 are also valid UTF-8 ("화천" is "ȭõ").
inline QByteArray surveyTableJson(int count, const QByteArray& name = "필지", bool towns = false) {
    static const char* const owners[] = {"김철수", "이영희", "박민수", "최지우", "홍길동", "정수진", "강동원", "윤서연", "국토교통부", "대한민국",
                                         "안동시", "한국농어촌공사", "조은비", "장민호", "임하늘", "오세훈", "서지혜", "권상우", "황보민", "남궁연"};
    static const char* const categories[] = {"대", "전", "답", "임야", "구거", "도로", "하천", "잡종지", "공장용지", "학교용지", "과수원", "묘지", "유지"};
    static const char* const places[] = {"경상북도 안동시 풍산읍 하리", "경상북도 안동시 도산면 토계리", "경상북도 예천군 호명면 산합리",
                                         "경상북도 영주시 문수면 수도리", "경상북도 봉화군 명호면 도천리"};
    static const char* const townNames[] = {"화천", "춘천", "홍천", "양구", "탄천", "인제", "호천", "철원"};
    QList<QList<QByteArray>> rows;
    for (int i = 0; i < count; ++i) {
        rows << QList<QByteArray>{owners[i % std::size(owners)], categories[(i * 7) % std::size(categories)],
                                  QByteArray(places[i % std::size(places)]) + ' ' + QByteArray::number(100 + i),
                                  (i % 3 ? "" : "산") + QByteArray::number(12 + i / 5) + '-' + QByteArray::number(i % 5 + 1)};
        if (towns) rows.back() << townNames[i % std::size(townNames)];
    }
    QList<QByteArray> fields{"토지소유자", "지목명칭", "소재지주소", "지번"};
    if (towns) fields << "읍면";
    return parcelsJson(fields, rows, name);
}

} // namespace GisTexts
