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

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The Shapefile set `dir`/`name`.shp written by GDAL's Shapefile writer from the GeoJSON `json`
// (its layer "source"), with ogr2ogr's `args` ("-lco ENCODING=…" names the code page it writes
// in, and its .cpg); false when it cannot be written.
inline bool writeSet(const QString& dir, const QString& name, const QByteArray& json, const QStringList& args) {
    const QString source = QDir(dir).filePath(QStringLiteral("source.geojson"));
    return writeFile(source, json) && GisMade::translateFile(QDir(dir).filePath(name + QStringLiteral(".shp")), QStringLiteral("ESRI Shapefile"), source, args);
}

// The .cpg of the set `dir`/`name` made to hold `text` (null: removed).
inline bool setCpg(const QString& dir, const QString& name, const QByteArray& text) {
    const QString cpg = QDir(dir).filePath(name + QStringLiteral(".cpg"));
    QFile::remove(cpg);
    return text.isNull() || writeFile(cpg, text);
}

// The language driver byte (29) of the table of the set `dir`/`name`; -1 when it cannot be read.
inline int driverByte(const QString& dir, const QString& name) {
    const QByteArray dbf = readFile(QDir(dir).filePath(name + QStringLiteral(".dbf")));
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
        m.head = readFile(file);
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

} // namespace GisTexts
