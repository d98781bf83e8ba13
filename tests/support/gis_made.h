#pragma once
// Survey files made at test time through GDAL, as other programs write them: a fixture source
// translated into a GeoPackage (ogr2ogr's work, through its library), a GeoPackage of a few given
// features, and a GeoPackage layer's reference system set by hand (as a file of an older program
// has it).
#include "gis_fixtures.h"

#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_priv.h>
#include <gdal_utils.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

namespace GisMade {

// ogr2ogr's work, through its library: `source` (a fixture source) into the GeoPackage `to`.
inline bool translate(const QString& to, const QString& source, const QStringList& args) {
    GDALDatasetH src = GDALOpenEx(gisFixture(QStringLiteral("src/") + source).toUtf8().constData(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (!src) return false;
    CPLStringList argv;
    for (const QString& a : QStringList{"-f", "GPKG"} + args) argv.AddString(a.toUtf8().constData());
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

// A new GeoPackage at `path` of layers in EPSG:`epsg`, in this order, each named and holding one
// feature of its geometry in WKT. "" when it cannot be made.
inline QString gpkgOfFeatures(const QString& path, int epsg, const QList<QPair<QByteArray, QByteArray>>& layers) {
    QFile::remove(path);
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
    GDALDataset* ds = driver ? driver->Create(path.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr) : nullptr;
    if (!ds) return QString();
    OGRSpatialReference srs;
    bool ok = srs.importFromEPSG(epsg) == OGRERR_NONE;
    for (const auto& [name, wkt] : layers) {
        OGRLayer* layer = ok ? ds->CreateLayer(name.constData(), &srs, wkbUnknown, nullptr) : nullptr;
        OGRGeometry* g = nullptr;
        ok = layer && OGRGeometryFactory::createFromWkt(wkt.constData(), nullptr, &g) == OGRERR_NONE;
        if (!ok) break;
        OGRFeature f(layer->GetLayerDefn());
        f.SetGeometryDirectly(g);
        ok = layer->CreateFeature(&f) == OGRERR_NONE;
    }
    GDALClose(ds);
    return ok ? path : QString();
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

} // namespace GisMade
