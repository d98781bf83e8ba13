#pragma once
// DXF reading, second stage: the kinds of entity. What each kind's own groups say, read from the
// record (cad_dxf_pairs.h) into the structures below and handed to the model's adapter
// (cad_dxf_model.h). The loader (cad_dxf_sections.cpp) reads the groups every entity shares
// (layer, colour, paper space, extrusion) and hands the rest to the loader of its family:
//   cad_dxf_curves.cpp      lines and curves: LINE, POINT, CIRCLE, ARC, ELLIPSE, SPLINE, LEADER, HATCH
//   cad_dxf_polylines.cpp   polylines and meshes: POLYLINE with its VERTEX records, LWPOLYLINE,
//                           SOLID, TRACE, 3DFACE
//   cad_dxf_text.cpp        TEXT, ATTRIB, ATTDEF, MTEXT, DIMENSION
//   cad_dxf_blocks.cpp      the layer table, BLOCK, INSERT, ACAD_TABLE, IMAGE, VIEWPORT
// Each family's unit also holds the adapter's functions that turn its records into shapes.
#include "platform/cad_dxf_pairs.h"

#include <QPointF>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace cad::dxf {

class Adapter;

// What every entity says, read by the loader.
struct Attributes {
    std::string_view layer;     // into the file's bytes, read while they are held
    int color = 256;
    int color24 = -1;
    bool paper = false;
    std::string_view getLayer() const { return layer; }
    int getColor() const { return color; }
    int getColor24() const { return color24; }
    bool isInPaperSpace() const { return paper; }
};
struct Extrusion {
    double dir[3] = {0, 0, 1};
    const double* getDirection() const { return dir; }
};

// Lines and curves.
struct PointData { double x = 0, y = 0, z = 0; };
struct LineData { double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0; };
struct ArcData { double cx = 0, cy = 0, cz = 0, radius = 0, angle1 = 0, angle2 = 0; };
struct CircleData { double cx = 0, cy = 0, cz = 0, radius = 0; };
struct EllipseData { double cx = 0, cy = 0, cz = 0, mx = 0, my = 0, mz = 0, ratio = 1, angle1 = 0, angle2 = 2 * M_PI; };
struct SplineData { unsigned degree = 3; int flags = 0; };
struct ControlPointData { double x = 0, y = 0, z = 0, w = 1; };
struct FitPointData { double x = 0, y = 0, z = 0; };
struct KnotData { double k = 0; };
struct LeaderVertexData { double x = 0, y = 0, z = 0; };

// Polylines and meshes.
struct PolylineData { int flags = 0; unsigned m = 0, n = 0; double elevation = 0, width0 = 0, width1 = 0; };
struct VertexData {
    double x = 0, y = 0, z = 0, bulge = 0;
    double width0 = -1, width1 = -1;    // start and end width; negative: the polyline's own
    int flags = 0;
    int face[4] = {0, 0, 0, 0};         // a polyface mesh's face: vertex numbers from 1, negative for a hidden edge
};
struct TraceData { double x[4] = {}, y[4] = {}, z[4] = {}; };

// Text and dimensions.
struct TextData {
    double ipx = 0, ipy = 0, ipz = 0, apx = NAN, apy = NAN, apz = 0, height = 0, xScaleFactor = 1;
    int textGenerationFlags = 0, hJustification = 0, vJustification = 0;
    std::string text;
    double angle = 0;       // radians
};
struct MTextData {
    double ipx = 0, ipy = 0, ipz = 0, dirx = 0, diry = 0, dirz = 0, height = 0, width = 0;
    int attachmentPoint = 1;
    double lineSpacingFactor = 1;
    std::string text;
    double angle = 0;       // radians
    // Columns: 1 static (the text says where each column ends), 2 dynamic (the text flows from
    // one column into the next at the column's height); 0 none.
    int columnType = 0;
    double columnWidth = 0, gutter = 0, definedHeight = 0;
    bool autoHeight = true;
    std::vector<double> columnHeights;
};
// What a dimension's own groups say, for a drawing that leaves out the dimension's block.
struct DimensionData {
    std::string block;
    int kind = 0;                       // 70 & 7: 0 linear, 1 aligned, 2 angular, 3 diameter, 4 radius, 5 angular by 3 points, 6 ordinate
    bool ordinateX = false;             // 70 & 64
    QPointF p10, p11, p13, p14, p15;
    bool hasText = false;               // a text middle point (11) was given
    double angle = 0;                   // degrees, the dimension line of a linear dimension
    double measurement = -1;            // 42 when given
    std::string text;                   // 1: "" or "<>" for the measurement
};

// Layers, blocks and inserts.
struct LayerData { std::string name; int flags = 0; bool off = false; };
struct BlockData { std::string name; int flags = 0; double bpx = 0, bpy = 0; };
struct InsertData {
    std::string name;
    double ipx = 0, ipy = 0, ipz = 0, sx = 1, sy = 1, sz = 1, angle = 0;   // angle in degrees
    int cols = 1, rows = 1;
    double colSp = 0, rowSp = 0;
};

// What became of an entity: drawn, not drawn, or counted once the whole file is read (an insert
// waits for its block, a dimension for its block or its points).
enum class Taken { Drawn, Skipped, Later };

// The loaders of the families: the entity of `kind` from the record's groups into the adapter.
// The groups every entity shares are in the adapter's attributes and extrusion by then.
Taken loadLinesAndCurves(Kind kind, const Record& rec, Adapter& a);
Taken loadPolylinesAndMeshes(Kind kind, const Record& rec, Adapter& a);
void loadVertex(const Record& rec, Adapter& a);
Taken loadTextAndDimensions(Kind kind, const Record& rec, Adapter& a);
Taken loadInsertsAndTables(Kind kind, const Record& rec, Adapter& a);
void loadLayer(const Record& rec, Adapter& a);
void loadBlock(const Record& rec, Adapter& a);

} // namespace cad::dxf
