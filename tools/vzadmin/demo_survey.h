#pragma once
// The demo's GDB survey file: a File Geodatabase of the parcels of 벨모르읍 중앙리 12, 12-1, 12-3,
// 12-4, 12-5 and 13 (layer "parcels", fields JIBUN and JIMOK) and the boundary points of 12-3
// (layer "boundary_points", fields PNO, X and Y), in Korea 2000 / Central Belt 2010 (EPSG:5186),
// zipped into one file as survey offices hand them over. The ground is the first demo survey
// map's (bundles/ck_demo.h), so the map laid under the drawing at its corner coordinates puts
// every parcel on its parcel. The DAT attachment lists the same boundary points.
#include <QByteArray>
#include <QList>
#include <QString>

namespace DemoSurvey {

// A boundary point as survey records write it: X north, Y east, in metres.
struct BoundaryPoint {
    QString number;   // "1", "2", ...
    double x = 0;
    double y = 0;
};

// The boundary points of 12-3, numbered from 1 along its outline.
QList<BoundaryPoint> boundaryPoints();

// The coordinate list (DAT) of the boundary points: "number, X, Y" with two decimals, a line each.
QByteArray datText();

// The boundary-point register (PDF) of the same points, in Korean: the place (벨모르읍 중앙리
// 12-3) and each point's number, X and Y as the DAT list gives them.
QByteArray registerPdf();

// Writes the survey file to `target`, whatever its name ("survey_25021_12-3.gdb"): a ZIP holding
// the geodatabase folder "survey.gdb/". A file standing there is replaced. Throws VzError.
void writeGdbFile(const QString& target);

} // namespace DemoSurvey
