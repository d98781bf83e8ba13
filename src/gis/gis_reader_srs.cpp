#include "gis/gis_reader_internal.h"

#include <cpl_conv.h>
#include <ogr_spatialref.h>
#include <proj.h>

#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace GisRead {

Srs gisOrder(const OGRSpatialReference* srs) {
    Srs out(srs->Clone(), [](OGRSpatialReference* s) { s->Release(); });
    out->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return out;
}

// Whether a layer's reference system says where its coordinates lie: not a layer without one (a
// Shapefile set without .prj), nor one of GDAL's stand-ins for "not known" (a GeoPackage's srs_id 0
// or -1: "Undefined geographic SRS", "Undefined Cartesian SRS").
bool definedSrs(const OGRSpatialReference* srs) {
    if (!srs || srs->IsEmpty()) return false;
    const char* name = srs->GetName();
    return name && *name && !QString::fromUtf8(name).startsWith(QLatin1String("Undefined"), Qt::CaseInsensitive);
}

// The EPSG code of a reference system, 0 when it has none and none is recognised.
int epsgCode(const OGRSpatialReference* srs) {
    auto code = [](const OGRSpatialReference* s) {
        const char* authority = s->GetAuthorityName(nullptr);
        const char* value = s->GetAuthorityCode(nullptr);
        return authority && value && QByteArray(authority).compare("EPSG", Qt::CaseInsensitive) == 0 ? std::atoi(value) : 0;
    };
    if (const int c = code(srs); c > 0) return c;
    std::unique_ptr<OGRSpatialReference, void (*)(OGRSpatialReference*)> guess(srs->Clone(), [](OGRSpatialReference* s) { s->Release(); });
    return guess->AutoIdentifyEPSG() == OGRERR_NONE ? std::max(0, code(guess.get())) : 0;
}

namespace {

// The grid the system `text` (WKT2) needs and PROJ cannot use (unusableGrid).
QString missingGrid(const QByteArray& text) {
    using Context = std::unique_ptr<PJ_CONTEXT, void (*)(PJ_CONTEXT*)>;
    using Object = std::unique_ptr<PJ, void (*)(PJ*)>;
    const Context ctx(proj_context_create(), [](PJ_CONTEXT* c) { proj_context_destroy(c); });
    if (!ctx) return QString();
    proj_log_level(ctx.get(), PJ_LOG_NONE);   // (a grid not found is the answer, not a message)
    auto own = [](PJ* p) { return Object(p, [](PJ* o) { proj_destroy(o); }); };
    // A bound system's grids, each asked of PROJ (through the file API PROJ has in the reader).
    auto missingIn = [&](const PJ* bound) {
        const Object op = own(proj_crs_get_coordoperation(ctx.get(), bound));
        const int grids = op ? proj_coordoperation_get_grid_used_count(ctx.get(), op.get()) : 0;
        for (int i = 0; i < grids; ++i) {
            const char *name = nullptr, *full = nullptr, *package = nullptr, *url = nullptr;
            int direct = 0, open = 0, available = 0;
            if (proj_coordoperation_get_grid_used(ctx.get(), op.get(), i, &name, &full, &package, &url, &direct, &open, &available) && !available
                && name && name[0] != '@')
                return QString::fromUtf8(name);
        }
        return QString();
    };
    const Object crs = own(proj_create(ctx.get(), text.constData()));
    if (!crs) return QString();
    std::vector<Object> parts;
    if (proj_get_type(crs.get()) == PJ_TYPE_COMPOUND_CRS) {
        for (int i = 0; i < 2; ++i)
            if (PJ* part = proj_crs_get_sub_crs(ctx.get(), crs.get(), i)) parts.push_back(own(part));
    } else {
        parts.push_back(own(proj_clone(ctx.get(), crs.get())));
    }
    for (const Object& part : parts) {
        if (!part) continue;
        if (proj_get_type(part.get()) == PJ_TYPE_BOUND_CRS) {
            if (const QString grid = missingIn(part.get()); !grid.isEmpty()) return grid;
            continue;
        }
        // A system carrying a PROJ string of its own (WKT1's EXTENSION["PROJ4", ...]): its grids
        // are those of the bound system that string makes.
        const char* projString = proj_as_proj_string(ctx.get(), part.get(), PJ_PROJ_5, nullptr);
        if (!projString || !QByteArray(projString).toLower().contains("grids=")) continue;
        const Object bound = own(proj_create(ctx.get(), projString));
        if (bound && proj_get_type(bound.get()) == PJ_TYPE_BOUND_CRS)
            if (const QString grid = missingIn(bound.get()); !grid.isEmpty()) return grid;
    }
    return QString();
}

} // namespace

// The grid a reference system's datum shift reads (its BOUNDCRS's PARAMETERFILE, a PROJ string's
// +nadgrids or +geoidgrids) when PROJ cannot use it: a path outside PROJ's data (which the reader
// never opens), a grid not installed. Optional grids ("@name", skipped by PROJ when missing) do
// not count. "" when the system needs none or PROJ has them all.
QString unusableGrid(const OGRSpatialReference* srs) {
    char* wkt = nullptr;
    const char* const options[] = {"FORMAT=WKT2_2019", "MULTILINE=NO", nullptr};
    const OGRErr exported = srs->exportToWkt(&wkt, options);
    const QByteArray text(exported == OGRERR_NONE && wkt ? wkt : "");
    CPLFree(wkt);
    // (PROJ is asked only of a system that names a file: most name none)
    if (!text.contains("PARAMETERFILE") && !text.toLower().contains("grids=")) return QString();
    // (the layers of a file mostly share one system: PROJ is asked once for it)
    thread_local QByteArray lastText;
    thread_local QString lastAnswer;
    if (text == lastText) return lastAnswer;
    lastAnswer = missingGrid(text);
    lastText = text;
    return lastAnswer;
}

} // namespace GisRead
