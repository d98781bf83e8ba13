#pragma once
// Paints one view of a survey drawing (gis_model.h), and the picture laid under it, into an image.
// Runs on a worker thread: it touches no widget, and reads only the model, which nothing changes
// once it is read.
//
// Simplified by zoom: a feature smaller than a pixel and a half is one dot, and the points of a
// line or ring closer than half a pixel to the last one drawn are skipped; features outside the
// view are not looked at past their box. Lines and polygons' edges are clipped to the view and
// reduced to the pixels they cover, polygons filled from their edges laid on the pixels
// (GisRaster): the work follows the pixels a feature covers, not the length of its segments, and
// the painting stops within a feature once it is cancelled.
#include "gis/gis_model.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QTransform>

#include <atomic>
#include <memory>
#include <vector>

namespace GisRender {

struct Job {
    std::shared_ptr<const Gis::Model> model;   // may be null: the picture alone
    std::vector<bool> visible;                 // per layer
    QImage image;                              // laid under the drawing; may be null
    QTransform imageToWorld;                   // pixels of `image` -> world
    QSize size;                                // of the view, in widget pixels
    qreal dpr = 1.0;
    QPointF center;                            // world point at the middle of the view
    double scale = 1.0;                        // widget pixels per world unit
    QFont font;                                // made on the window thread
    std::shared_ptr<std::atomic_bool> cancel;  // set: stop soon, the picture is not wanted
};

// World -> widget pixels of a view (north up).
QTransform worldToScreen(const QPointF& center, double scale, const QSize& size);

// Paints the view; false when it was cancelled (the image is then incomplete).
bool draw(const Job& job, QImage* out);
// Paints the outline of the clicked feature `hit` of the job's model, for the job's view, into a
// transparent picture of the view's size (the job's picture, layers and font are not used): its
// lines and rings inked as the drawing's are, so that the work follows the pixels the outline
// covers rather than its vertices; its points as small rings. False when cancelled.
bool drawOutline(const Job& job, const Gis::Hit& hit, QImage* out);

QColor layerColor(int layer);
QColor fillColor(int layer);   // a layer's light polygon fill, as it shows over white
QColor fillColorTranslucent(int layer);
QColor outlineColor();   // of a clicked feature's outline

// Points closer than this on screen to the last one kept are skipped.
constexpr double kMinStep = 0.5;
// A point layer's numbers are written when no more of its points than this are in view.
constexpr int kMaxPointLabels = 400;

} // namespace GisRender
