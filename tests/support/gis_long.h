#pragma once
// Survey files of shapes given one by one, of long features and of long values, as other programs
// write them: a GeoPackage (GDAL's writer) of shapes given as WKT in layers of their own, among
// them a parcel whose boundary has as many vertices as a digitised river bank or a coast line
// has; a GeoJSON of parcels whose values are each hundreds of characters long. The tests of the
// viewer and bench_gis make them.
#include "gis_made.h"

#include <QFile>
#include <QMap>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace GisLong {

// A new GeoPackage at `path` (GDAL's writer; a file there before is removed), with `srs` set to
// EPSG:5186 for its layers; null when it cannot be made.
inline GDALDataset* newGpkg(const QString& path, OGRSpatialReference& srs) {
    GDALAllRegister();
    QFile::remove(path);
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
    GDALDataset* ds = driver ? driver->Create(path.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr) : nullptr;
    if (ds) srs.importFromEPSG(5186);
    return ds;
}

// A GeoPackage (GDAL's writer) of the given layers in EPSG:5186, each with a field JIBUN and shapes
// of any kind; `features` are "layer<TAB>lot<TAB>WKT", the layers in the file in the order they
// first come. With `numbered` the field is a number CODE in place of JIBUN (a file without a text
// field: nothing is written on the drawing). "" when it cannot be written.
inline QString shapesGpkg(const QString& path, const QStringList& features, bool numbered = false) {
    OGRSpatialReference srs;
    GDALDataset* ds = newGpkg(path, srs);
    if (!ds) return QString();
    bool ok = ds->StartTransaction() == OGRERR_NONE;
    QMap<QString, OGRLayer*> layers;
    for (const QString& feature : features) {
        const QStringList parts = feature.split(QLatin1Char('\t'));
        OGRLayer*& layer = layers[parts.value(0)];
        if (!layer) {
            layer = ds->CreateLayer(parts.value(0).toUtf8().constData(), &srs, wkbUnknown, nullptr);
            OGRFieldDefn jibun(numbered ? "CODE" : "JIBUN", numbered ? OFTInteger : OFTString);
            ok = ok && layer && layer->CreateField(&jibun) == OGRERR_NONE;
            if (!ok) break;
            layer->SyncToDisk();   // (its table made now: the layers lie in the file in their order)
        }
        OGRFeature f(layer->GetLayerDefn());
        f.SetField(0, parts.value(1).toUtf8().constData());
        OGRGeometry* g = nullptr;
        ok = ok && OGRGeometryFactory::createFromWkt(parts.value(2).toUtf8().constData(), nullptr, &g) == OGRERR_NONE;
        f.SetGeometryDirectly(g);
        ok = ok && layer->CreateFeature(&f) == OGRERR_NONE;
    }
    ok = ok && ds->CommitTransaction() == OGRERR_NONE;
    GDALClose(ds);
    return ok ? path : QString();
}

// A square of the given corners as WKT, with a square hole of the side `hole` around its middle
// when it is more than 0.
inline QString squareWkt(double west, double south, double east, double north, double hole = 0) {
    auto ring = [](double w, double s, double e, double n) { return QStringLiteral("(%1 %2, %3 %2, %3 %4, %1 %4, %1 %2)").arg(w).arg(s).arg(e).arg(n); };
    const double cx = (west + east) / 2, cy = (south + north) / 2;
    return QStringLiteral("POLYGON (%1%2)").arg(ring(west, south, east, north), hole > 0 ? ", " + ring(cx - hole / 2, cy - hole / 2, cx + hole / 2, cy + hole / 2) : QString());
}

// The long parcel: a ring of `vertices` points around kMiddle, kRadius metres across, its edge
// waving 2 m in and out a thousand times, so that no vertex lies on the line of its neighbours.
inline const QPointF kMiddle(195000, 450000);
constexpr double kRadius = 400;
inline QPointF boundaryPoint(qint64 i, qint64 vertices) {
    const double a = 2 * M_PI * double(i) / double(vertices);
    const double r = kRadius + 2 * std::sin(1000 * a);
    return QPointF(kMiddle.x() + r * std::cos(a), kMiddle.y() + r * std::sin(a));
}
// The two ordinary parcels east of it, 30 m squares: their middles.
inline QPointF smallParcelMiddle(int k) { return QPointF(kMiddle.x() + kRadius + 40 + 40 * k, kMiddle.y()); }

// A GeoPackage of one layer "parcels": the long parcel "1-1" of `vertices` vertices (the ring
// closed on its first point), then "2-1" and "2-2"; "" when it cannot be written.
inline QString longParcelGpkg(const QString& path, qint64 vertices) {
    QString ring;
    ring.reserve(vertices * 24);
    for (qint64 i = 0; i <= vertices; ++i) {
        const QPointF p = boundaryPoint(i % vertices, vertices);
        ring += (i ? QStringLiteral(", ") : QString()) + QString::number(p.x(), 'f', 3) + QLatin1Char(' ') + QString::number(p.y(), 'f', 3);
    }
    QStringList features{QStringLiteral("parcels\t1-1\tPOLYGON ((%1))").arg(ring)};
    for (int k = 0; k < 2; ++k) {
        const QPointF c = smallParcelMiddle(k);
        features << QStringLiteral("parcels\t2-%1\t").arg(k + 1) + squareWkt(c.x() - 15, c.y() - 15, c.x() + 15, c.y() + 15);
    }
    return shapesGpkg(path, features);
}

// ---- lines of long segments ----------------------------------------------------------------------

// One feature through `points` (world points in EPSG:5186) in a GeoPackage (GDAL's writer, the points
// handed to it whole): a line of the layer "lines", or with `ring` a parcel of the layer "parcels"
// whose ring goes through them and closes on the first. "" when it cannot be written.
inline QString pathGpkg(const QString& path, const std::vector<QPointF>& points, bool ring = false) {
    OGRSpatialReference srs;
    GDALDataset* ds = newGpkg(path, srs);
    if (!ds) return QString();
    OGRLayer* layer = ds->CreateLayer(ring ? "parcels" : "lines", &srs, ring ? wkbPolygon : wkbLineString, nullptr);
    std::vector<double> x, y;
    for (const QPointF& p : points) {
        x.push_back(p.x());
        y.push_back(p.y());
    }
    if (ring && !points.empty()) {
        x.push_back(x.front());
        y.push_back(y.front());
    }
    OGRFeature f(layer ? layer->GetLayerDefn() : nullptr);
    if (ring) {
        auto* r = new OGRLinearRing;
        r->setPoints(int(x.size()), x.data(), y.data());
        auto* polygon = new OGRPolygon;
        polygon->addRingDirectly(r);
        f.SetGeometryDirectly(polygon);
    } else {
        auto* line = new OGRLineString;
        line->setPoints(int(x.size()), x.data(), y.data());
        f.SetGeometryDirectly(line);
    }
    const bool ok = layer && layer->CreateFeature(&f) == OGRERR_NONE;
    GDALClose(ds);
    return ok ? path : QString();
}

// `n` points scattered over a square `side` metres across around kMiddle, in the order a traverse
// or a GPS log with jumps gives them (the same points on every run); with `sortedByX` in the order
// of their eastings (long segments that do not cross).
inline std::vector<QPointF> scatteredPoints(int n, double side, bool sortedByX = false) {
    std::vector<QPointF> out;
    quint64 state = 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return double(state >> 11) / double(1ull << 53);
    };
    for (int i = 0; i < n; ++i) {
        const double x = next(), y = next();
        out.emplace_back(kMiddle.x() + (x - 0.5) * side, kMiddle.y() + (y - 0.5) * side);
    }
    if (sortedByX) std::sort(out.begin(), out.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    return out;
}

// A zigzag of `n` vertices around kMiddle, `width` metres east to west and `height` metres from
// its low vertices to its high ones: each vertex a step further east, up and down in turn.
inline std::vector<QPointF> zigzagPoints(qint64 n, double width, double height) {
    std::vector<QPointF> out;
    out.reserve(std::size_t(n));
    for (qint64 i = 0; i < n; ++i)
        out.emplace_back(kMiddle.x() - width / 2 + width * double(i) / double(std::max<qint64>(1, n - 1)), kMiddle.y() + (i % 2 ? height / 2 : -height / 2));
    return out;
}

// A value of `chars` characters (UTF-16 units: Latin letters, or Hangul syllables when `hangul`),
// words and spaces, different for each parcel and field.
inline QString longValue(int parcel, int field, int chars, bool hangul) {
    static const char* const latin[] = {"boundary", "survey", "fixed", "parcel", "north", "stone", "marker", "river", "bank", "road"};
    static const char16_t* const korean[] = {u"경계", u"확정", u"측량", u"결과", u"필지", u"표석", u"하천", u"도로", u"구거", u"임야"};
    QString out = QStringLiteral("%1-%2 ").arg(parcel).arg(field + 1);
    for (int k = 0; out.size() < chars; ++k) {
        const int w = (parcel * 7 + field * 3 + k) % 10;
        out += (hangul ? QString::fromUtf16(korean[w]) : QString::fromLatin1(latin[w])) + QLatin1Char(' ');
    }
    out.truncate(chars);
    return out;
}

// A value of `chars` characters as a person counts them, each a Latin letter under up to 7
// combining marks (a space between words of five): within a value's cut (Gis::kMaxValueChars
// characters of at most 8 UTF-16 units) as long as `chars` is.
inline QString markedValue(int parcel, int field, int chars) {
    QString out;
    for (int k = 0; k < chars; ++k) {
        const int n = parcel * 7 + field * 3 + k;
        if (k % 6 == 5) {
            out += QLatin1Char(' ');
            continue;
        }
        out += QChar(char16_t(u'a' + n % 26));
        for (int m = 0; m < n % 8; ++m) out += QChar(char16_t(0x0300 + (n * 5 + m * 11) % 0x70));
    }
    return out;
}

// The county of GisMade::parcelsGeoJson with `fields` text fields "F1", "F2", ... of
// value(parcel, field).
inline QString valuesGeoJson(const QString& path, int parcels, int fields, const std::function<QString(int, int)>& value) {
    QStringList names;
    for (int k = 0; k < fields; ++k) names << QStringLiteral("F%1").arg(k + 1);
    return GisMade::parcelsGeoJson(path, parcels, names, value);
}
// Of longValue(parcel, field, chars, hangul).
inline QString longValuesGeoJson(const QString& path, int parcels, int fields, int chars, bool hangul) {
    return valuesGeoJson(path, parcels, fields, [=](int i, int k) { return longValue(i, k, chars, hangul); });
}
// Of markedValue(parcel, field, chars).
inline QString markedValuesGeoJson(const QString& path, int parcels, int fields, int chars) {
    return valuesGeoJson(path, parcels, fields, [=](int i, int k) { return markedValue(i, k, chars); });
}

} // namespace GisLong
