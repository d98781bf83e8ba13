#pragma once
// Survey files made at test time through GDAL, as other programs write them: a fixture source
// translated into a GeoPackage (ogr2ogr's work, through its library), a GeoPackage layer's
// reference system set by hand (as a file of an older program has it), GeoPackages of given
// layers, fields, texts and shapes (or of a given number of vertices), ZIPs of Shapefile sets
// under any names, a system whose name a writer lost, a Bessel set whose .prj lost its datum shift
// beside parcels in Korea 2000, a GeoPackage's header ids as an older writer leaves them, and
// parcels among rows SQLite fails to step onto (a shape past a reader's memory, damaged pages),
// and one whose last rows are still in its write-ahead log.
#include "gis_fixtures.h"
#include "gis_hostile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QPair>
#include <QScopeGuard>
#include <QString>
#include <QStringList>
#include <QtConcurrent>
#include <QTemporaryDir>

#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <gdal_utils.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include <zlib.h>

namespace GisMade {

// ogr2ogr's work, through its library: the file `source` into `to` of the GDAL format `format`.
inline bool translateFile(const QString& to, const QString& format, const QString& source, const QStringList& args = {}) {
    GDALAllRegister();
    GDALDatasetH src = GDALOpenEx(source.toUtf8().constData(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (!src) return false;
    CPLStringList argv;
    for (const QString& a : QStringList{"-f", format} + args) argv.AddString(a.toUtf8().constData());
    GDALVectorTranslateOptions* options = GDALVectorTranslateOptionsNew(argv.List(), nullptr);
    const bool update = args.contains(QStringLiteral("-update"));
    GDALDatasetH into = update ? GDALOpenEx(to.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, nullptr, nullptr) : nullptr;
    int failed = 0;
    GDALDatasetH out = GDALVectorTranslate(update ? nullptr : to.toUtf8().constData(), into, 1, &src, options, &failed);
    GDALVectorTranslateOptionsFree(options);
    if (out) GDALClose(out);
    GDALClose(src);
    return out && !failed;
}

// The same of `source`, a fixture source.
inline bool translateTo(const QString& to, const QString& format, const QString& source, const QStringList& args = {}) {
    return translateFile(to, format, gisFixture(QStringLiteral("src/") + source), args);
}

// The same into the GeoPackage `to`.
inline bool translate(const QString& to, const QString& source, const QStringList& args) { return translateTo(to, QStringLiteral("GPKG"), source, args); }

// Six parcels 0.001 degrees across from 127.000 E, 37.500 N, in a system on GRS80 whose datum
// shift names a grid that is not installed (drawn without it, and named for it over the foot);
// the collection's own "name" is `name` (none when null).
inline QByteArray gridlessParcelsGeoJson(const QString& name) {
    QStringList features;
    for (int i = 0; i < 6; ++i) {
        const double west = 127.0 + 0.001 * (i % 3), south = 37.5 + 0.001 * (i / 3);
        features << QStringLiteral(R"({"type": "Feature", "properties": {"JIBUN": "%1"}, "geometry": {"type": "Polygon", "coordinates": )"
                                   R"([[[%2, %3], [%4, %3], [%4, %5], [%2, %5], [%2, %3]]]}})")
                        .arg(i + 1)
                        .arg(west, 0, 'f', 3)
                        .arg(south, 0, 'f', 3)
                        .arg(west + 0.001, 0, 'f', 3)
                        .arg(south + 0.001, 0, 'f', 3);
    }
    return QStringLiteral(R"({"type": "FeatureCollection", %1"crs": {"type": "name", "properties": {"name": )"
                          R"("+proj=longlat +ellps=GRS80 +nadgrids=vz_not_installed.gsb +type=crs"}}, "features": [%2]})")
        .arg(name.isNull() ? QString() : QStringLiteral(R"("name": "%1", )").arg(name), features.join(QStringLiteral(",\n")))
        .toUtf8();
}

// Runs `statements` on the GeoPackage `gpkg` in turn (SQLite's own SQL), as long as each goes through.
inline bool runSql(const QString& gpkg, const QList<QByteArray>& statements) {
    GDALDataset* ds = GDALDataset::Open(gpkg.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_UPDATE);
    if (!ds) return false;
    bool ok = true;
    for (const QByteArray& statement : statements)
        if (ok) {
            CPLErrorReset();
            ds->ExecuteSQL(statement.constData(), nullptr, nullptr);
            ok = CPLGetLastErrorType() < CE_Failure;
        }
    GDALClose(ds);
    return ok;
}

// Sets the reference system of a GeoPackage's layer to `srsId` (0 and -1: GDAL's undefined ones).
inline bool setSrsId(const QString& gpkg, const char* layer, int srsId) {
    QList<QByteArray> statements;
    for (const char* table : {"gpkg_geometry_columns", "gpkg_contents"})
        statements << QStringLiteral("UPDATE %1 SET srs_id = %2 WHERE table_name = '%3'").arg(table).arg(srsId).arg(layer).toUtf8();
    return runSql(gpkg, statements);
}

// Adds the reference system `definition` (WKT, as an older program writes it into
// gpkg_spatial_ref_sys, unread by GDAL here) as `srsId` and sets it on the layer.
inline bool setSrsDefinition(const QString& gpkg, const char* layer, int srsId, const QByteArray& definition) {
    const QByteArray id = QByteArray::number(srsId);
    return runSql(gpkg, {"INSERT INTO gpkg_spatial_ref_sys (srs_name, srs_id, organization, organization_coordsys_id, definition) "
                         "VALUES ('" + QByteArray(layer) + "', " + id + ", 'NONE', " + id + ", '" + QByteArray(definition).replace('\'', "''") + "')"})
           && setSrsId(gpkg, layer, srsId);
}

// A system of EPSG:5174's projection on the Bessel ellipsoid whose datum shift was lost (as a .prj
// that kept no TOWGS84): PROJ knows no operation between its datum and another.
inline const QByteArray kBesselWithoutShift =
    R"w(PROJCS["Korean 1985 / Modified Central Belt (no shift)",GEOGCS["Bessel",DATUM["unknown",SPHEROID["Bessel 1841",6377397.155,299.1528128]],)w"
    R"w(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",38],)w"
    R"w(PARAMETER["central_meridian",127.002890277778],PARAMETER["scale_factor",1],PARAMETER["false_easting",200000],)w"
    R"w(PARAMETER["false_northing",500000],UNIT["metre",1]])w";

// A GeoPackage of the parcels ("parcels", EPSG:5186) and the boundary points ("points") in
// EPSG:5174's coordinates, their system EPSG:5174 or, when given, `pointsSystem` (WKT); "" when
// it cannot be made.
inline QString pointsBesideParcelsGpkg(const QString& path, const QByteArray& pointsSystem = QByteArray()) {
    const bool ok = translate(path, QStringLiteral("parcels.geojson"), {"-nln", "parcels"})
                    && translate(path, QStringLiteral("boundary_points.geojson"), {"-update", "-s_srs", "EPSG:5186", "-t_srs", "EPSG:5174", "-nln", "points"})
                    && (pointsSystem.isEmpty() || setSrsDefinition(path, "points", 990002, pointsSystem));
    return ok ? path : QString();
}

// A GeoPackage whose first layer "plain" (the parcels, in EPSG:5186 coordinates) has the
// reference system `srsId` (0 or -1: not defined) and whose second "points" (the boundary points)
// is in EPSG:5174; "" when it cannot be made.
inline QString undefinedFirstLayerGpkg(const QString& path, int srsId) {
    GDALAllRegister();
    const bool ok = translate(path, QStringLiteral("parcels.geojson"), {"-a_srs", "EPSG:5186", "-nln", "plain"})
                    && translate(path, QStringLiteral("boundary_points.geojson"), {"-update", "-s_srs", "EPSG:5186", "-t_srs", "EPSG:5174", "-nln", "points"})
                    && setSrsId(path, "plain", srsId);
    return ok ? path : QString();
}

// The bytes of a member of a fixture ZIP.
inline QByteArray zipMember(const QString& fixture, const QString& name) {
    const QByteArray path = ("/vsizip/" + gisFixture(fixture) + "/" + name).toUtf8();
    VSILFILE* f = VSIFOpenL(path.constData(), "rb");
    if (!f) return QByteArray();
    QByteArray out;
    char buf[4096];
    for (std::size_t n; (n = VSIFReadL(buf, 1, sizeof buf, f)) > 0;) out.append(buf, qsizetype(n));
    VSIFCloseL(f);
    return out;
}

// A ZIP of the parcels' Shapefile set (korean_shp_cpg.zip: six parcels in EPSG:5186) under each of
// `sets` (a path without its extension, named in UTF-8), with or without its .prj.
inline QString shapefileSetsZip(const QString& path, const QList<QPair<QString, bool>>& sets) {
    GDALAllRegister();
    QList<GisHostile::Member> members;
    QMap<QString, QByteArray> parts;
    for (const char* ext : {".shp", ".shx", ".dbf", ".cpg", ".prj"}) {
        parts[QLatin1String(ext)] = zipMember("korean_shp_cpg.zip", QStringLiteral("parcels") + QLatin1String(ext));
        if (parts[QLatin1String(ext)].isEmpty()) return QString();
    }
    for (const auto& [set, withPrj] : sets)
        for (const char* ext : {".shp", ".shx", ".dbf", ".cpg", ".prj"}) {
            if (!withPrj && QByteArray(ext) == ".prj") continue;
            GisHostile::Member m;
            m.name = (set + QLatin1String(ext)).toUtf8();
            m.head = parts[QLatin1String(ext)];
            m.utf8 = true;
            members << m;
        }
    return GisHostile::writeZip(path, members);
}

// A ZIP of the one file `file` (named `member` in it), deflated by GDAL's own ZIP writer, a piece
// at a time; "" when it cannot be written.
inline QString zipOf(const QString& zipPath, const QString& member, const QString& file) {
    GDALAllRegister();
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return QString();
    VSILFILE* out = VSIFOpenL(("/vsizip/" + zipPath + "/" + member).toUtf8().constData(), "wb");
    if (!out) return QString();
    bool ok = true;
    while (ok && !in.atEnd()) {
        const QByteArray piece = in.read(qint64(4) << 20);
        ok = VSIFWriteL(piece.constData(), 1, std::size_t(piece.size()), out) == std::size_t(piece.size());
    }
    ok = VSIFCloseL(out) == 0 && ok;
    return ok ? zipPath : QString();
}

// A ZIP of the one member `member` whose bytes `next` gives a piece at a time (an empty piece ends
// them), deflated by zlib at `level` (0: in deflate's stored blocks; -1: the member stored as it
// is) 5,000,000 bytes at a time on several threads, each after the 32 KB before it, into one
// deflate stream (as parallel gzip writers do); its sizes and its local header's place in ZIP64's
// field where `zip64`. "" when it cannot be written.
inline QString zlibZip(const QString& path, const QByteArray& member, const std::function<QByteArray()>& next, int level, bool zip64 = false) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
    auto le = [](QByteArray& to, quint64 v, int bytes) {
        for (int i = 0; i < bytes; ++i) to.append(char((v >> (8 * i)) & 0xFF));
    };
    QByteArray header;
    le(header, 0x04034b50, 4);
    le(header, 45, 2);
    le(header, 0, 2);
    le(header, level < 0 ? 0 : 8, 2);
    le(header, 0, 4);                  // time, date
    header += QByteArray(12, '\0');    // CRC and sizes, written once known
    le(header, quint64(member.size()), 2);
    le(header, 0, 2);
    header += member;
    if (f.write(header) != header.size()) return QString();
    struct Piece {
        QByteArray data, before, out;
        bool last = false;
    };
    constexpr qsizetype kPiece = 5000000, kWindow = 32768;
    quint32 crc = 0;
    quint64 size = 0, packed = 0;
    QByteArray pending, window;
    bool ended = false, ok = true;
    for (bool last = false; !last && ok;) {
        std::vector<Piece> batch;
        while (batch.size() < 8 && !last) {
            while (pending.size() < kPiece && !ended) {
                const QByteArray more = next();
                ended = more.isEmpty();
                pending += more;
            }
            Piece p;
            p.data = pending.left(kPiece);
            pending.remove(0, p.data.size());
            p.last = last = ended && pending.isEmpty();
            p.before = window;
            window = p.data.size() >= kWindow ? p.data.right(kWindow) : QByteArray(window + p.data).right(kWindow);
            batch.push_back(std::move(p));
        }
        QtConcurrent::blockingMap(batch, [level](Piece& p) {
            if (level < 0) {
                p.out = p.data;
                return;
            }
            z_stream z{};
            if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
            if (!p.before.isEmpty()) deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(p.before.constData()), uInt(p.before.size()));
            p.out.resize(qsizetype(deflateBound(&z, uLong(p.data.size()))) + 64);
            z.next_in = reinterpret_cast<Bytef*>(p.data.data());
            z.avail_in = uInt(p.data.size());
            z.next_out = reinterpret_cast<Bytef*>(p.out.data());
            z.avail_out = uInt(p.out.size());
            const int rc = deflate(&z, p.last ? Z_FINISH : Z_SYNC_FLUSH);
            p.out.resize(rc == (p.last ? Z_STREAM_END : Z_OK) && z.avail_in == 0 && z.avail_out > 0 ? p.out.size() - qsizetype(z.avail_out) : 0);
            deflateEnd(&z);
        });
        for (const Piece& p : batch) {
            ok = ok && (!p.out.isEmpty() || p.data.isEmpty() || level < 0) && f.write(p.out) == p.out.size();
            crc = quint32(crc32(crc, reinterpret_cast<const Bytef*>(p.data.constData()), uInt(p.data.size())));
            size += quint64(p.data.size());
            packed += quint64(p.out.size());
        }
    }
    if (!ok) return QString();
    const quint64 directoryAt = quint64(f.pos());
    QByteArray sizes;
    le(sizes, crc, 4);
    le(sizes, zip64 ? 0xFFFFFFFFu : packed, 4);
    le(sizes, zip64 ? 0xFFFFFFFFu : size, 4);
    QByteArray extra;
    if (zip64) {
        le(extra, 1, 2);
        le(extra, 24, 2);
        le(extra, size, 8);
        le(extra, packed, 8);
        le(extra, 0, 8);   // (the local header's place)
    }
    QByteArray directory;
    le(directory, 0x02014b50, 4);
    le(directory, 45, 2);
    directory += header.mid(4, 10) + sizes + header.mid(26, 2);
    le(directory, quint64(extra.size()), 2);
    le(directory, 0, 2);   // comment
    le(directory, 0, 2);   // disk
    le(directory, 0, 2);   // internal attributes
    le(directory, 0, 4);   // external attributes
    le(directory, zip64 ? 0xFFFFFFFFu : 0, 4);
    directory += member + extra;
    QByteArray end;
    le(end, 0x06054b50, 4);
    le(end, 0, 4);
    le(end, 1, 2);
    le(end, 1, 2);
    le(end, quint64(directory.size()), 4);
    le(end, directoryAt, 4);
    le(end, 0, 2);
    QByteArray local;
    le(local, crc, 4);
    le(local, packed, 4);
    le(local, size, 4);
    if (f.write(directory) != directory.size() || f.write(end) != end.size() || !f.seek(14) || f.write(local) != local.size()) return QString();
    f.close();
    return f.error() == QFile::NoError ? path : QString();
}
// The same of the file `file`, read 4 MB at a time.
inline QString zlibZipOf(const QString& path, const QByteArray& member, const QString& file, int level) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return QString();
    return zlibZip(path, member, [&in] { return in.read(qint64(4) << 20); }, level);
}

// Korea 2000 / West Belt 2010 (EPSG:5185) whole as GDAL writes it (WKT1), but for its name and its
// code, lost as a writer that could not name a system leaves it: PROJCS["", ...].
inline QByteArray namelessWestBelt() {
    GDALAllRegister();
    OGRSpatialReference srs;
    char* wkt = nullptr;
    if (srs.importFromEPSG(5185) != OGRERR_NONE || srs.exportToWkt(&wkt) != OGRERR_NONE) return QByteArray();
    QByteArray text(wkt);
    CPLFree(wkt);
    const QByteArray name = "PROJCS[\"Korea 2000 / West Belt 2010\"", code = ",AUTHORITY[\"EPSG\",\"5185\"]]";
    if (!text.startsWith(name) || !text.endsWith(code)) return QByteArray();
    return "PROJCS[\"\"" + text.mid(name.size(), text.size() - name.size() - code.size()) + "]";
}

// Boundary points beside parcels, in a system named "" (namelessWestBelt): the points ("points")
// written by ogr2ogr's library from EPSG:5186 into EPSG:5185's coordinates, their system then set to
// the nameless one; the parcels, when `beside`, first, in EPSG:5186. Where the points lie in
// EPSG:5186 is where boundary_points.geojson says; their coordinates are some 178 km east of it.
// `kind`: "gpkg" (a GeoPackage) or "geojson" (the points alone, its crs the nameless WKT). "" when
// it cannot be made. (A Shapefile set's .prj is no such case: GDAL names a system it finds in EPSG's
// register by its parameters.)
inline QString namelessSystemFile(const QString& path, const QString& kind, bool beside) {
    const QByteArray nameless = namelessWestBelt();
    if (nameless.isEmpty()) return QString();
    const QStringList toWest{"-s_srs", "EPSG:5186", "-t_srs", "EPSG:5185", "-nln", "points"};
    if (kind == QLatin1String("gpkg")) {
        const bool ok = (!beside || translate(path, QStringLiteral("parcels.geojson"), {"-nln", "parcels"}))
                        && translate(path, QStringLiteral("boundary_points.geojson"), (beside ? QStringList{"-update"} : QStringList()) + toWest)
                        && setSrsDefinition(path, "points", 990005, nameless);
        return ok ? path : QString();
    }
    if (kind == QLatin1String("geojson")) {
        if (beside || !translateTo(path, QStringLiteral("GeoJSON"), QStringLiteral("boundary_points.geojson"), toWest)) return QString();
        QByteArray json = GisHostile::readFile(path);
        const QByteArray code = "\"urn:ogc:def:crs:EPSG::5185\"";
        if (!json.contains(code)) return QString();
        json.replace(code, QByteArray("\"" + QByteArray(nameless).replace('"', "\\\"") + "\""));
        return GisHostile::writeFile(path, json) ? path : QString();
    }
    return QString();
}

// A Bessel system's .prj as it is often found: EPSG:5174's projection, its datum named but its
// shift (TOWGS84) lost, so that PROJ knows no operation between its datum and another.
inline const QByteArray kBesselTmCentralPrj =
    R"w(PROJCS["Bessel_TM_Central",GEOGCS["GCS_Bessel_1841",DATUM["D_Bessel_1841",SPHEROID["Bessel_1841",6377397.155,299.1528128]],)w"
    R"w(PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",200000.0],)w"
    R"w(PARAMETER["False_Northing",500000.0],PARAMETER["Central_Meridian",127.0028902777778],PARAMETER["Scale_Factor",1.0],)w"
    R"w(PARAMETER["Latitude_Of_Origin",38.0],UNIT["Meter",1.0]])w";

// A ZIP of two Shapefile sets written by ogr2ogr's library (in UTF-8): "parcels" in EPSG:5186 and
// "bessel", the boundary points in EPSG:5174's coordinates with kBesselTmCentralPrj for their .prj
// (or, when `other` is given, the parcels in EPSG:5186's coordinates with `other` for theirs, in
// place of EPSG:5186's); the Bessel set first in the ZIP when `besselFirst`. "" when it cannot be
// made.
inline QString besselBesideParcelsZip(const QString& path, bool besselFirst, const QByteArray& other = QByteArray()) {
    const QString folder = path + QStringLiteral(".sets");
    if (!QDir().mkpath(folder)) return QString();
    const bool ok = translateTo(folder + QStringLiteral("/bessel.shp"), QStringLiteral("ESRI Shapefile"), QStringLiteral("boundary_points.geojson"),
                                {"-s_srs", "EPSG:5186", "-t_srs", "EPSG:5174", "-nln", "bessel", "-lco", "ENCODING=UTF-8"})
                    && GisHostile::writeFile(folder + QStringLiteral("/bessel.prj"), kBesselTmCentralPrj)
                    && translateTo(folder + QStringLiteral("/parcels.shp"), QStringLiteral("ESRI Shapefile"), QStringLiteral("parcels.geojson"),
                                   {"-lco", "ENCODING=UTF-8"})
                    && (other.isEmpty() || GisHostile::writeFile(folder + QStringLiteral("/parcels.prj"), other));
    if (!ok) return QString();
    QList<GisHostile::Member> members;
    const QStringList sets = besselFirst ? QStringList{"bessel", "parcels"} : QStringList{"parcels", "bessel"};
    for (const QString& set : sets)
        for (const char* ext : {".shp", ".shx", ".dbf", ".cpg", ".prj"}) {
            GisHostile::Member m;
            m.name = set.toUtf8() + ext;
            m.head = GisHostile::readFile(folder + QLatin1Char('/') + set + QLatin1String(ext));
            if (m.head.isEmpty()) return QString();
            members << m;
        }
    return GisHostile::writeZip(path, members);
}

// Sets what the header of the SQLite database `path` says its application_id and user_version are
// (big-endian, at bytes 68 and 60), as an older GeoPackage writer leaves them (0 and 0) or another
// kind of SQLite database has them.
inline bool setHeaderIds(const QString& path, quint32 applicationId, quint32 userVersion) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) return false;
    auto put = [&f](qint64 at, quint32 v) {
        const char be[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return f.seek(at) && f.write(be, 4) == 4;
    };
    return f.size() >= 100 && put(60, userVersion) && put(68, applicationId);
}

// One layer of a GeoPackage made by gpkg(): its name, reference system (EPSG, 0: none), fields
// (OFTString unless their index is in `numbers`), and its rows (none: a layer without rows), each
// with its values and, when `shapes`, a shape: a 30 m square (or its middle) at `x`, 453150 in
// EPSG:5186 coordinates, 40 m further east each row.
struct LayerSpec {
    QString name;
    int epsg = 5186;
    QStringList fields;
    QList<int> numbers;                // fields of integers
    QList<QStringList> rows;
    bool shapes = true;
    double x = 198770;
    OGRwkbGeometryType type = wkbPolygon;
    QByteArray wkt;                    // each row's shape as given (WKT) in place of the square
};

// A GeoPackage of the given layers (in one transaction); "" when it cannot be written.
inline QString gpkg(const QString& path, const QList<LayerSpec>& layers) {
    GDALAllRegister();
    QFile::remove(path);
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
    GDALDataset* ds = driver ? driver->Create(path.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr) : nullptr;
    if (!ds) return QString();
    bool ok = ds->StartTransaction() == OGRERR_NONE;
    for (const LayerSpec& spec : layers) {
        OGRSpatialReference srs;
        if (spec.epsg > 0) srs.importFromEPSG(spec.epsg);
        const char* const options[] = {"SPATIAL_INDEX=NO", nullptr};
        OGRLayer* layer = ds->CreateLayer(spec.name.toUtf8().constData(), spec.epsg > 0 ? &srs : nullptr, spec.type, const_cast<char**>(options));
        if (!layer) {
            ok = false;
            break;
        }
        for (int i = 0; i < spec.fields.size(); ++i) {
            OGRFieldDefn field(spec.fields[i].toUtf8().constData(), spec.numbers.contains(i) ? OFTInteger : OFTString);
            ok = ok && layer->CreateField(&field) == OGRERR_NONE;
        }
        layer->SyncToDisk();   // (its table made now: the layers lie in the file in the order given)
        for (int r = 0; r < spec.rows.size(); ++r) {
            OGRFeature f(layer->GetLayerDefn());
            for (int i = 0; i < spec.rows[r].size(); ++i) f.SetField(i, spec.rows[r][i].toUtf8().constData());
            if (spec.shapes) {
                const double x = spec.x + 40 * r;
                OGRGeometry* g = nullptr;
                const QByteArray wkt = !spec.wkt.isEmpty()    ? spec.wkt
                                       : spec.type == wkbPoint ? QStringLiteral("POINT (%1 453165)").arg(x + 15).toUtf8()
                                                               : QStringLiteral("POLYGON ((%1 453150,%2 453150,%2 453180,%1 453180,%1 453150))").arg(x).arg(x + 30).toUtf8();
                OGRGeometryFactory::createFromWkt(wkt.constData(), nullptr, &g);
                f.SetGeometryDirectly(g);
            }
            ok = ok && layer->CreateFeature(&f) == OGRERR_NONE;
        }
    }
    ok = ok && ds->CommitTransaction() == OGRERR_NONE;
    GDALClose(ds);
    return ok ? path : QString();
}

// Parcels as an export writes a county's into a GeoJSON: `parcels` squares 18 m across on a 20 m
// grid in rows of 500 (EPSG:5186, from 190000 E, 440000 N), each with `fields` text fields, the
// first "JIBUN" (parcel i's "lot<i>"), the others "F2", "F3", ... (parcelValue). Each feature's
// "id" is its number, or `sharedId` for all of them when it is not negative (exports that write a
// code that is not unique, or 0, as the id). `longValues`: each value a few words long;
// `valueChars`, when not 0: each value but the first that many characters long (a register's long
// remarks). Written a piece at a time; "" when it cannot be.
inline QString parcelValue(int parcel, int field, bool longValues = false, int valueChars = 0) {
    if (field == 0) return QStringLiteral("lot%1").arg(parcel);
    if (valueChars > 0) {
        const QString head = QStringLiteral("%1번 필지 %2 ").arg(parcel).arg(field + 1);
        return head + QString(std::max<qsizetype>(0, valueChars - head.size()), QChar(u'a' + (parcel + field) % 26));
    }
    return longValues ? QStringLiteral("값%1-%2 필지의 속성 %3").arg(field + 1).arg(parcel).arg(parcel % 97)
                      : QStringLiteral("v%1_%2").arg(field + 1).arg(parcel % 977);
}
inline QPointF parcelMiddle(int parcel) { return QPointF(190009 + 20 * (parcel % 500), 440009 + 20 * (parcel / 500)); }
// How the collection lays its parcels out, as other writers do: `padding` bytes of a
// "description" before the features; from parcel `secondArrayFrom` on, in a second "features"
// array (its key in escapes); a null after every `nullEvery`-th parcel (0: none).
struct GeoJsonLayout {
    int padding = 0;
    int secondArrayFrom = -1;
    int nullEvery = 0;
};
// The same of fields named `names`, parcel i's value of field k `value(i, k)` (no quote or
// backslash in it).
inline QString parcelsGeoJson(const QString& path, int parcels, const QStringList& names, const std::function<QString(int, int)>& value,
                              qint64 sharedId = -1, const GeoJsonLayout& layout = {}) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
    QByteArray out = R"({"type": "FeatureCollection", "name": "parcels", )"
                     R"("crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::5186"}}, )";
    if (layout.padding > 0) out += R"("description": ")" + QByteArray(layout.padding, '-') + R"(", )";
    out += "\"features\": [\n";
    QList<QByteArray> keys;
    for (const QString& name : names) keys << '"' + name.toUtf8() + "\": \"";
    for (int i = 0; i < parcels; ++i) {
        const int x = 190000 + 20 * (i % 500), y = 440000 + 20 * (i / 500);
        if (i > 0 && i == layout.secondArrayFrom) out += "\n], \"\\u0066eatures\": [\n";
        else out += i ? ",\n" : "";
        if (layout.nullEvery > 0 && i % layout.nullEvery == layout.nullEvery - 1) out += "null,\n";
        out += R"({"type": "Feature", "id": )" + QByteArray::number(sharedId >= 0 ? sharedId : i) + R"(, "properties": {)";
        for (int k = 0; k < keys.size(); ++k) out += (k ? ", " : "") + keys[k] + value(i, k).toUtf8() + '"';
        out += QStringLiteral(R"(}, "geometry": {"type": "Polygon", "coordinates": [[[%1, %2], [%3, %2], [%3, %4], [%1, %4], [%1, %2]]]}})")
                   .arg(x).arg(y).arg(x + 18).arg(y + 18).toUtf8();
        if (out.size() > (4 << 20)) {
            if (f.write(out) != out.size()) return QString();
            out.clear();
        }
    }
    out += "\n]}\n";
    return f.write(out) == out.size() && f.flush() ? path : QString();
}
inline QString parcelsGeoJson(const QString& path, int parcels, int fields, qint64 sharedId = -1, bool longValues = false, int valueChars = 0,
                              const GeoJsonLayout& layout = {}) {
    QStringList names;
    for (int k = 0; k < fields; ++k) names << (k == 0 ? QStringLiteral("JIBUN") : QStringLiteral("F%1").arg(k + 1));
    return parcelsGeoJson(path, parcels, names, [longValues, valueChars](int i, int k) { return parcelValue(i, k, longValues, valueChars); }, sharedId,
                          layout);
}

// Ordinary Korean text, as a register's remarks read: words of one to four syllables (of a thousand
// syllables), the n-th most common of 50,000 words drawn about 1/n as often as the first, blanks
// between them; it deflates about 2.5 to 1, as such text does. The same words in the same order
// for the same seed.
class KoreanWords {
public:
    explicit KoreanWords(quint32 seed = 1) : rng_(seed) {
        std::vector<QString> syllables(1000);
        for (QString& s : syllables) s = QChar(char16_t(0xAC00 + rng_() % 11172));
        for (int w = 0; w < kWords; ++w) {
            const int n = std::array{1, 2, 2, 2, 3, 3, 4}[rng_() % 7];
            QString word;
            for (int k = 0; k < n; ++k) word += syllables[rng_() % syllables.size()];
            words_.push_back(word);
        }
        // (ranks drawn evenly on a log scale: the n-th about 1/n as often)
        for (std::size_t j = 0; j < byDraw_.size(); ++j)
            byDraw_[j] = std::min(kWords - 1, int(std::exp((double(j) + 0.5) / double(byDraw_.size()) * std::log(double(kWords)))) - 1);
    }
    // Words of at most `chars` characters in all (at least `chars` - 4), blanks between.
    QString text(int chars) {
        QString out;
        for (;;) {
            const QString& w = words_[std::size_t(byDraw_[rng_() % byDraw_.size()])];
            if (out.size() + (out.isEmpty() ? 0 : 1) + w.size() > chars) {
                if (out.size() + 4 >= chars) return out;
                continue;
            }
            if (!out.isEmpty()) out += QLatin1Char(' ');
            out += w;
        }
    }

private:
    static constexpr int kWords = 50000;
    std::mt19937 rng_;
    std::vector<QString> words_;
    std::vector<int> byDraw_ = std::vector<int>(65536);
};

// Parcels as parcelsGeoJson writes them (the lot "JIBUN" first, then "F2", "F3", ...), each value
// but the lot ordinary Korean text (KoreanWords) of up to `valueChars` characters.
inline QString koreanParcelsGeoJson(const QString& path, int parcels, int fields, int valueChars) {
    QStringList names{QStringLiteral("JIBUN")};
    for (int k = 1; k < fields; ++k) names << QStringLiteral("F%1").arg(k + 1);
    KoreanWords words;
    return parcelsGeoJson(path, parcels, names, [&](int i, int k) { return k == 0 ? parcelValue(i, 0) : words.text(valueChars); });
}

// A GeoPackage in EPSG:5186 of `vertices` vertices in all: as lines of 100,000 vertices, or as
// parcels whose rings have 10 (their closing point counted, as the reader counts it); with
// `oneMore`, a layer of one point besides. "" when it cannot be written.
inline QString verticesGpkg(const QString& path, bool parcels, std::int64_t vertices, bool oneMore) {
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
    GDALDataset* ds = driver ? driver->Create(path.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr) : nullptr;
    if (!ds) return QString();
    const auto close = qScopeGuard([ds] { GDALClose(ds); });
    OGRSpatialReference srs;
    srs.importFromEPSG(5186);
    const char* const options[] = {"SPATIAL_INDEX=NO", nullptr};
    OGRLayer* layer = ds->CreateLayer(parcels ? "parcels" : "lines", &srs, parcels ? wkbPolygon : wkbLineString, const_cast<char**>(options));
    if (!layer) return QString();
    const int per = parcels ? 10 : 100000;
    const std::size_t points = std::size_t(per);
    std::vector<double> x(points), y(points);
    bool ok = ds->StartTransaction() == OGRERR_NONE;
    for (std::int64_t n = 0; ok && n < vertices / per; ++n) {
        const double west = 190000 + double(n % 1000) * 10, south = 440000 + double(n / 1000) * 10;
        for (int i = 0; i < per; ++i) {
            // a parcel: a square of 9 m walked round, closed; a line: 1 mm steps eastwards
            const int side = i * 4 / (per - 1), along = i * 4 % (per - 1);
            const double step = 9.0 * along / (per - 1);
            x[std::size_t(i)] = parcels ? west + (side == 0 ? step : side == 1 ? 9 : side == 2 ? 9 - step : 0) : west + 0.001 * i;
            y[std::size_t(i)] = parcels ? south + (side == 0 ? 0 : side == 1 ? step : side == 2 ? 9 : 9 - step) : south;
        }
        if (parcels) {
            x.back() = x.front();
            y.back() = y.front();
        }
        OGRFeature f(layer->GetLayerDefn());
        if (parcels) {
            auto* ring = new OGRLinearRing;
            ring->setPoints(per, x.data(), y.data());
            auto* polygon = new OGRPolygon;
            polygon->addRingDirectly(ring);
            f.SetGeometryDirectly(polygon);
        } else {
            auto* line = new OGRLineString;
            line->setPoints(per, x.data(), y.data());
            f.SetGeometryDirectly(line);
        }
        ok = layer->CreateFeature(&f) == OGRERR_NONE;
    }
    ok = ok && ds->CommitTransaction() == OGRERR_NONE;
    if (ok && oneMore) {
        OGRLayer* point = ds->CreateLayer("one more", &srs, wkbPoint, const_cast<char**>(options));
        OGRFeature f(point ? point->GetLayerDefn() : layer->GetLayerDefn());
        f.SetGeometryDirectly(new OGRPoint(195000, 445000));
        ok = point && point->CreateFeature(&f) == OGRERR_NONE;
    }
    return ok ? path : QString();
}

// Six parcels 12-1 .. 12-6 in a GeoPackage (layer "parcels", EPSG:5186, as gpkg() lays them), the
// shapes of the rows `failing` (their ids, from 1) replaced so that SQLite fails to step onto
// those rows: each a blob of `bytes` (a shape larger than the memory a reader may take for it,
// written as SQLite writes one), or, where `bytes` is 0, a shape of 12 KB whose chain of pages is
// damaged (a page of it pointing past the file's end, as a torn write leaves one). "" when it
// cannot be made.
inline QString parcelsWithFailingRows(const QString& path, const QList<int>& failing, qint64 bytes) {
    LayerSpec spec;
    spec.name = QStringLiteral("parcels");
    spec.fields = QStringList{QStringLiteral("JIBUN")};
    for (int r = 0; r < 6; ++r) spec.rows << QStringList{QStringLiteral("12-%1").arg(r + 1)};
    if (gpkg(path, {spec}).isEmpty()) return QString();
    constexpr int kMarked = 12 * 1024;
    QList<QByteArray> statements;
    for (const int id : failing) {
        // (damaged: a blob of one letter a row, whose pages are found by it below)
        const QByteArray blob = bytes > 0 ? QByteArray("zeroblob(" + QByteArray::number(bytes) + ")")
                                          : QByteArray("CAST(replace(hex(zeroblob(" + QByteArray::number(kMarked) + ")), '00', '" + char('A' + id) + "') AS BLOB)");
        statements << "UPDATE parcels SET geom = " + blob + " WHERE fid = " + QByteArray::number(id);
    }
    if (!runSql(path, statements)) return QString();
    if (bytes > 0) return path;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) return QString();
    const QByteArray head = f.read(100);
    const int pageSize = head.size() == 100 ? (quint8(head[16]) << 8 | quint8(head[17])) : 0;
    const qint64 size = pageSize == 1 ? 65536 : pageSize;
    if (size < 512) return QString();
    QList<int> damaged;
    for (qint64 at = size; at + size <= f.size(); at += size) {
        if (!f.seek(at)) return QString();
        const QByteArray page = f.read(size);
        // an overflow page of a marked blob with another after it: its first four bytes name the next
        const char letter = page.at(4);
        const int id = letter - 'A';
        if (!failing.contains(id) || damaged.contains(id) || page.mid(4) != QByteArray(size - 4, letter) || page.left(4) == QByteArray(4, '\0')) continue;
        if (!f.seek(at) || f.write(QByteArray(4, '\x7f')) != 4) return QString();
        damaged << id;
    }
    return damaged.size() == failing.size() ? path : QString();
}

// A GeoPackage of parcels 12-1 and 12-2 as a program that writes it in write-ahead mode leaves it
// while it has it open with two more parcels written since (12-3, 12-4): the file, without them,
// copied to `path`; its log, which holds them, copied to `logPath` (none when empty). False when
// it cannot be made.
inline bool parcelsWithRowsInTheLog(const QString& path, const QString& logPath) {
    QTemporaryDir dir;
    LayerSpec spec;
    spec.name = QStringLiteral("parcels");
    spec.fields = QStringList{QStringLiteral("JIBUN")};
    spec.rows = {{QStringLiteral("12-1")}, {QStringLiteral("12-2")}};
    const QString live = dir.filePath(QStringLiteral("live.gpkg"));
    if (gpkg(live, {spec}).isEmpty()) return false;
    CPLSetConfigOption("OGR_SQLITE_JOURNAL", "WAL");
    GDALDataset* ds = GDALDataset::Open(live.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_UPDATE);
    CPLSetConfigOption("OGR_SQLITE_JOURNAL", nullptr);
    if (!ds) return false;
    OGRLayer* layer = ds->GetLayerByName("parcels");
    bool ok = layer != nullptr;
    for (int r = 2; ok && r < 4; ++r) {
        OGRFeature f(layer->GetLayerDefn());
        f.SetField(0, QStringLiteral("12-%1").arg(r + 1).toUtf8().constData());
        const double x = spec.x + 40 * r;
        auto* ring = new OGRLinearRing;
        for (const auto& [px, py] : {std::pair{x, 453150.0}, {x + 30, 453150.0}, {x + 30, 453180.0}, {x, 453180.0}, {x, 453150.0}}) ring->addPoint(px, py);
        auto* polygon = new OGRPolygon;
        polygon->addRingDirectly(ring);
        f.SetGeometryDirectly(polygon);
        ok = layer->CreateFeature(&f) == OGRERR_NONE;
    }
    ok = ok && layer->SyncToDisk() == OGRERR_NONE;
    // (copied while it is open: the rows are in the log alone)
    ok = ok && QFileInfo(live + QStringLiteral("-wal")).size() > 0 && QFile::copy(live, path)
         && (logPath.isEmpty() || QFile::copy(live + QStringLiteral("-wal"), logPath));
    GDALClose(ds);
    return ok;
}

} // namespace GisMade
