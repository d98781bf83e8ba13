#pragma once
// The layers of the image panel: the rubber band that frames the selected layer, marker stamps,
// magnifier lenses and parcel markers.
#include "viewer/image_panel.h"

#include <QImage>
#include <QString>
#include <functional>

// The window's one rubber band: frames the selected layer (its child); moving or resizing the band
// moves or resizes the child. Hidden and deaf to the mouse while it has no child.
class RubberBandLayer : public PanelLayer {
public:
    RubberBandLayer();
    PanelLayer* child() const { return child_; }
    void setChild(PanelLayer* layer);   // takes the child's rectangle
    void setLocation(const QRectF& r) override;   // at least 1 x 1; passed on to the child
    void paint(LayerPaintContext& ctx) override;
    // The drag a press at view position `viewPos` starts: a handle, the inside (Move) or None.
    BandDrag dragAt(const QPointF& viewPos, const QPointF& origin, double scale) const;
    static constexpr double kMinSize = 1.0;
    static constexpr int kHandle = 4;   // half the size of a handle, view pixels

private:
    PanelLayer* child_ = nullptr;
};

// A stamp picture drawn blended over the picture, one stamp pixel per picture pixel when the
// location has the stamp's size.
class StampLayer : public PanelLayer {
public:
    explicit StampLayer(const QImage& stamp);
    const QImage& stamp() const { return stamp_; }
    void paint(LayerPaintContext& ctx) override;

private:
    QImage stamp_;   // ARGB32 premultiplied
};

// PaintMagnifier: enlarges what lies beneath the lens in the buffer, turned and blended, inside a
// raised five-line frame. The work bitmap covers only the part of the lens inside the buffer.
void PaintMagnifier(PanelLayer& layer, LayerPaintContext& ctx, const MagnifierSettings& s);
// The lens' half-size in picture pixels at a zoom of `zoomPercent` (16000 / z).
double magnifierHalfSize(int zoomPercent);

// ---- parcel markers ------------------------------------------------------------------------

// The texts a parcel marker's label is made of (cells of the window's parcel row or its entry fields).
struct ParcelLabel {
    QString district;     // 시읍면
    QString village;      // 동리
    bool forest = false;  // "임야" or the 산 box
    QString juso1;        // main number
    QString juso2;        // sub number as typed
    QString zimok;        // land category name; "무" means none
};
// Whether the sub number is shown: the survey-map windows show any non-empty cell ("12-0"); the
// integrated search leaves out "0" as well.
enum class SubNumberRule { NonEmpty, NonEmptyNonZero };
QString parcelMarkerLabel(const ParcelLabel& p, SubNumberRule rule);

// The red spiral of 201 points around a centre, scaled by the layer's half sizes hw and hh.
void drawParcelSpiral(QPainter& painter, const QPointF& centre, double hw, double hh);
// The blue 9-point label with its top-left corner at `topLeft`.
void drawParcelLabel(QPainter& painter, const QPoint& topLeft, const QString& label);

// PaintNewParcelMarker: spiral and label at the layer's centre; reports the centre (truncated, in
// the buffer's coordinates: view pixels on the screen, picture pixels while flattening) through
// `report`. Prints and captures (RenderPurpose::Output) report nothing.
void PaintNewParcelMarker(PanelLayer& layer, LayerPaintContext& ctx, const QString& label,
                          const std::function<void(int vx, int vy)>& report);
// PaintParcelMarker: spiral and label at the stored point (xv, yv), taken as buffer coordinates
// (the windows paint stored markers only while flattening, where they are picture pixels).
void PaintParcelMarker(PanelLayer& layer, LayerPaintContext& ctx, const QPoint& stored,
                       const QString& label);
// The stored point of a marker centre: truncated toward zero ((100.9, 50.9) -> (100, 50)).
QPoint parcelMarkerPoint(const QPointF& centre);
