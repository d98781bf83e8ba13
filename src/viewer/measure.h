#pragma once
// Distance and area measurement on a scanned map, without any window: the scan resolution, the
// vertex list, segment lengths on paper and on the ground, the area and the remark line.
//
// Units: vertices are picture pixels (whole numbers, truncated); millimetres on paper are
// pixels x 25.4 / ScanDpi; ground metres are millimetres x scale denominator / 1000.
// The map's scale comes from the window (the scale text of the document shown, such as "1/1200").
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QList>

class Measure {
public:
    struct Vertex {
        int x = 0, y = 0;        // picture pixels
        QString segment;         // length on paper (mm) of the segment ending here, as text
        int xmm = 0, ymm = 0;    // position on paper in whole mm (truncated)
    };
    // A segment to draw: its end points (picture pixels) and its label.
    struct Segment {
        QPoint a, b;
        QString label;           // "<m>m  (<mm>mm)"
        QPoint labelAt;          // top-left corner of the label
    };

    // ---- state of the window ---------------------------------------------------------------
    int ScanDpi = 0;             // resolution of the shown scan; 0 when none is known
    bool Measuring = false;
    QPoint LastPressPoint;       // picture pixel of the last press that did not start a pan
    QString scaleText;           // scale text of the shown document ("1/1200"; "0" none)

    // ---- messages ----------------------------------------------------------------------------
    static QString noResolutionMessage();   // "이미지의 해상도(dpi) 추출이 실패하였습니다!. 다시 실행하십시오."
    static QString noScaleQuestion();       // "축척이 설정되지 않았습니다. 변경하겠습니까?"
    static QString noScaleMessage();        // "축척이 설정되지 않았습니다!." (integrated search)

    // ---- numbers ------------------------------------------------------------------------------
    // The whole number after the first "/" ("1/1200" -> 1200); 0 without "/" or a number after it.
    static int ScaleDenominator(const QString& scaleText);
    // Trunc(value x 10^k + 0.5) / 10^k.
    static double RoundToDecimals(double value, int k);
    // General float text: up to 15 significant digits, no trailing zeros, "." as the point.
    static QString floatText(double value);
    // The resolution in the tag lines of the EXIF reader: the whole number after the first line
    // beginning "XResolution="; 0 without one. A value that is not a whole number throws VzError.
    static int dpiFromExifLines(const QStringList& lines);
    // The resolution estimated from a picture's width when the file names none (w = width / 19:
    // 101..199 -> 150, 201..249 -> 200, 251..299 -> 250, 301..349 -> 300, else 0).
    static int estimateDpi(int pictureWidth);

    // ---- measuring ----------------------------------------------------------------------------
    enum class StartCheck { Ok, NoResolution, NoScale };
    // What stops a start: no resolution first, then no scale ("0" or empty).
    StartCheck checkStart() const;
    // Starts measuring (after checkStart() gave Ok): drops any earlier vertices.
    void start();
    // Adds a vertex at the picture point (unrounded picture coordinates). Returns its number (1..).
    int addVertex(const QPointF& imagePoint);
    // The segment to draw while measuring: the last two vertices. Needs two vertices.
    Segment lastSegment() const;
    // Finishes: Measuring ends, the closing segment's length goes to vertex 1, the area is computed.
    // Returns the closing segment to draw. Throws VzError with no vertex (Measuring ends first).
    Segment finish();
    // "새로 시작": empties the vertex list and the area; Measuring stays.
    void reset();
    // Another document is shown: measuring ends and the list is emptied.
    void documentChanged();

    const QList<Vertex>& vertices() const { return vertices_; }
    QString aval() const { return aval_; }                 // the last area in ㎡, as text
    // "산출면적 : " + aval + "㎡"
    QString remarkLine() const { return QStringLiteral("산출면적 : ") + aval_ + QStringLiteral("㎡"); }
    // Area of the polygon of the mm columns at the scale (shoelace, absolute), not yet rounded.
    double areaSquareMetres() const;

    // The label of a segment of L mm on paper: while measuring metres to 2 decimals and mm to 3,
    // after finishing metres to 3 and mm to 2.
    QString segmentLabel(double lengthMm, bool finished) const;

private:
    Segment makeSegment(const Vertex& a, const Vertex& b, const QString& length, bool finished) const;
    double mmOf(double pixels) const { return pixels * 25.4 / ScanDpi; }

    QList<Vertex> vertices_;
    QString aval_;
};

// Writing a new scale code into a map record ("변경" of the scale panel). Needs rights level 1 or
// better; the code must be one of the window's list (0 .. maxCode).
enum class ScaleTable { Survey, Detailed, Closed, Cadastral };   // c_ckfile, c_wdfile, c_pdfile, c_zifile
namespace StoredScale {
QString noRightMessage();   // "축척을 변경할 권한이 없습니다."
int maxCode(ScaleTable t);  // 9 for survey maps (to "1/50000"), 7 for the map sheets
// Runs the window's update statement; throws VzError without the right, for a code outside the list
// or for a database error. Returns false when no record has that key (it was removed meanwhile).
bool store(ScaleTable table, int scaleCode, qint64 key);
}
