#include "gis/gis_reader_internal.h"

#include <cpl_conv.h>
#include <ogr_spatialref.h>
#include <proj.h>

#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <strings.h>

namespace GisRead {

Srs gisOrder(const OGRSpatialReference* srs) {
    Srs out(srs->Clone(), [](OGRSpatialReference* s) { s->Release(); });
    out->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return out;
}

namespace {

// A system as WKT2 on one line (what PROJ is asked of, and what tells two systems apart); "" when
// it cannot be written.
QByteArray wkt2(const OGRSpatialReference* srs) {
    char* wkt = nullptr;
    const char* const options[] = {"FORMAT=WKT2_2019", "MULTILINE=NO", nullptr};
    const OGRErr exported = srs->exportToWkt(&wkt, options);
    const QByteArray text(exported == OGRERR_NONE && wkt ? wkt : "");
    CPLFree(wkt);
    return text;
}

// Whether a system's name is none, or blanks only (a writer's PROJCS["", ...]).
bool blankName(const char* name) {
    if (!name) return true;
    while (*name == ' ' || *name == '\t') ++name;
    return !*name;
}

} // namespace

bool definedSrs(const OGRSpatialReference* srs) {
    if (!srs || srs->IsEmpty()) return false;
    const char* name = srs->GetName();
    if (name && ::strncasecmp(name, "Undefined", 9) == 0) return false;
    // A system left without a name (a GeoPackage's or a .prj's PROJCS["", ...], a GeoJSON's crs) is
    // a system all the same when it is whole, on a datum: geographic, projected or geocentric. A
    // local one without a name says no more than none.
    return !blankName(name) || srs->IsGeographic() || srs->IsProjected() || srs->IsGeocentric();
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

QString systemName(const OGRSpatialReference* srs) {
    const QString name = fileName(srs->GetName(), TextCodec::Encoding::Guess);
    if (name.trimmed().isEmpty()) return QStringLiteral("이름 없는 좌표계");
    for (const char* placeholder : {"unknown", "unnamed"})
        if (name.trimmed().compare(QLatin1String(placeholder), Qt::CaseInsensitive) == 0) return QStringLiteral("이름 없는 좌표계");
    return name;
}

namespace {

// What PROJ makes of a system whose datum shift may need a grid (unshiftedSystem).
struct Shift {
    QString grid;       // the grid PROJ cannot use, "" when none
    QByteArray base;    // the system without that shift (WKT2), when there is such a grid
};

// The grid the system `text` (WKT2) needs and PROJ cannot use, and the system without it.
Shift unusableShift(const QByteArray& text) {
    using Context = std::unique_ptr<PJ_CONTEXT, void (*)(PJ_CONTEXT*)>;
    using Object = std::unique_ptr<PJ, void (*)(PJ*)>;
    const Context ctx(proj_context_create(), [](PJ_CONTEXT* c) { proj_context_destroy(c); });
    if (!ctx) return {};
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
    auto wkt = [&](const PJ* crs) {
        const char* const options[] = {"MULTILINE=NO", nullptr};
        const char* w = crs ? proj_as_wkt(ctx.get(), crs, PJ_WKT2_2019, options) : nullptr;
        return QByteArray(w ? w : "");
    };
    // A horizontal system's grid and the system without its shift: a bound system's source, or
    // for a system carrying a PROJ string of its own (WKT1's EXTENSION["PROJ4", ...]) the source of
    // the bound system that string makes.
    auto horizontal = [&](const PJ* crs) -> Shift {
        if (proj_get_type(crs) == PJ_TYPE_BOUND_CRS) {
            const QString grid = missingIn(crs);
            if (grid.isEmpty()) return {};
            return {grid, wkt(own(proj_get_source_crs(ctx.get(), crs)).get())};
        }
        const char* projString = proj_as_proj_string(ctx.get(), crs, PJ_PROJ_5, nullptr);
        if (!projString || !QByteArray(projString).toLower().contains("grids=")) return {};
        const Object bound = own(proj_create(ctx.get(), projString));
        if (!bound || proj_get_type(bound.get()) != PJ_TYPE_BOUND_CRS) return {};
        const QString grid = missingIn(bound.get());
        if (grid.isEmpty()) return {};
        return {grid, wkt(own(proj_get_source_crs(ctx.get(), bound.get())).get())};
    };
    const Object crs = own(proj_create(ctx.get(), text.constData()));
    if (!crs) return {};
    if (proj_get_type(crs.get()) != PJ_TYPE_COMPOUND_CRS) return horizontal(crs.get());
    // A compound system is drawn by its horizontal part: a vertical part's grid (a geoid) is of
    // no use to a drawing in two dimensions, so only the horizontal part's counts.
    const Object part = own(proj_crs_get_sub_crs(ctx.get(), crs.get(), 0));
    if (!part) return {};
    const Shift h = horizontal(part.get());
    if (!h.grid.isEmpty()) return h;
    const Object vertical = own(proj_crs_get_sub_crs(ctx.get(), crs.get(), 1));
    if (!vertical || proj_get_type(vertical.get()) != PJ_TYPE_BOUND_CRS) return {};
    const QString grid = missingIn(vertical.get());
    return grid.isEmpty() ? Shift{} : Shift{grid, wkt(part.get())};
}

} // namespace

std::unique_ptr<OGRCoordinateTransformation> transformation(const Srs& from, const Srs& to, bool exact) {
    OGRCoordinateTransformationOptions options;
    if (exact) options.SetBallparkAllowed(false);
    return std::unique_ptr<OGRCoordinateTransformation>(OGRCreateCoordinateTransformation(from.get(), to.get(), options));
}

bool datumKnown(const Srs& srs) {
    const QByteArray text = wkt2(srs.get());
    if (text.isEmpty()) return false;
    // (PROJ is asked once a system: the layers of a file mostly share a few; the systems asked of
    // are kept up to a bound, and forgotten together past it)
    thread_local std::vector<std::pair<QByteArray, bool>> asked;
    for (const auto& [system, known] : asked)
        if (system == text) return known;
    thread_local const Srs wgs84 = [] {
        OGRSpatialReference s;
        s.importFromEPSG(4326);
        return gisOrder(&s);
    }();
    const bool known = bool(transformation(srs, wgs84, true));
    if (asked.size() >= 32) asked.clear();
    asked.emplace_back(text, known);
    return known;
}

Srs unshiftedSystem(const OGRSpatialReference* srs, QString* grid) {
    const QByteArray text = wkt2(srs);
    // (PROJ is asked only of a system that names a file: most name none)
    if (!text.contains("PARAMETERFILE") && !text.toLower().contains("grids=")) return nullptr;
    // (the layers of a file mostly share one system: PROJ is asked once for it)
    thread_local QByteArray lastText;
    thread_local Shift lastShift;
    if (text != lastText) {
        lastShift = unusableShift(text);
        lastText = text;
    }
    if (lastShift.grid.isEmpty()) return nullptr;
    if (grid) *grid = lastShift.grid;
    auto base = std::make_shared<OGRSpatialReference>();
    if (lastShift.base.isEmpty() || base->importFromWkt(lastShift.base.constData()) != OGRERR_NONE) return nullptr;
    return gisOrder(base.get());
}

} // namespace GisRead
