#pragma once
// Demo survey maps: a few bundles registered from generated scans, so that a new user of the demo
// home finds real results in the survey-map windows at once.
//
// The first demo map and the demo GDB survey file (written by vzadmin) show the same ground at
// 벨모르읍 중앙리: the map's corner coordinates lay its picture on the survey file's reference
// system so that every parcel drawn in the file lies on its parcel of the map. Both are made from
// the numbers below, so they cannot drift apart.
#include <QList>
#include <QPointF>
#include <QPolygon>
#include <QString>

// Registers the demo survey maps into the store of the home's settings ([ck] savedir) and the
// database of its settings. Uses the open program connection when there is one, else connects
// with the home's settings and disconnects again. The scans are drawn into a work folder of the
// home and moved into the store; nothing is left behind there. Throws VzError on failure.
// Returns the number of bundles registered.
int seedDemoSurveyMaps(const QString& home);

namespace DemoSurveyGround {

// The survey maps' picture: 3990 pixels wide, which the width estimate takes for 200 dpi.
inline constexpr int kMapWidth = 3990;
inline constexpr int kMapHeight = 2820;

// The first map's corner coordinates (c_ckfile ltx .. rby) in Korea 2000 / Central Belt 2010
// (EPSG:5186), whole metres as the table keeps them: X north, Y east, as survey records write
// them; lt upper left, rt upper right, lb lower left, rb lower right, at the picture's edges.
// 608 x 430 m over 3990 x 2820 pixels is 0.1524 m a pixel within 0.1 %: 1/1200 at 200 dpi, the
// map's scale, so lengths measured on the map agree with the survey file.
inline constexpr int kLtx = 453600, kLty = 198500;
inline constexpr int kRtx = 453600, kRty = 199108;
inline constexpr int kLbx = 453170, kLby = 198500;
inline constexpr int kRbx = 453170, kRby = 199108;

// A parcel of the ground: its lot, land category (code and name) and outline in map pixels.
struct Lot {
    int juso1 = 0;
    int juso2 = 0;
    QString zimok;        // land category code ("08")
    QString jimokName;    // its name ("대")
    QPolygon outline;     // in map pixels (x right, y down)
    bool onMap = false;   // drawn on the first demo map too (12-4 and 12-5 are in the survey file only)

    QString lotText() const;   // "12", "12-3"
};

// 12, 12-1, 12-3, 12-4, 12-5 and 13, in that order.
QList<Lot> lots();

// The boundary points of 12-3 in map pixels, numbered 1.. in this order; its outline runs
// through them in the same order.
QPolygon boundaryPixels();

// The world point of a map pixel through the corner coordinates: x east, y north, in metres,
// rounded to centimetres (the precision of survey coordinates).
QPointF toWorld(const QPointF& pixel);

} // namespace DemoSurveyGround
