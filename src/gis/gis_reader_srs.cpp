#include "gis/gis_reader_internal.h"

#include <ogr_spatialref.h>

#include <QByteArray>

#include <algorithm>
#include <cstdlib>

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

} // namespace GisRead
