#pragma once
// What the two units of the GIS viewer share: gis_viewer.cpp (the imports) and
// gis_viewer_view.cpp (the view, the corner controls, the foot, the painting and the input).
#include "gis/gis_model.h"

#include <QRectF>

namespace GisViewParts {

// Whether the drawing is in longitude and latitude.
bool inDegrees(const Gis::Model& m);
// The extent a fit shows, in the file's own units: the drawing's own however small, down to a
// floor far below a millimetre and a billionth of a degree (yet far above the rounding of
// coordinates of that size); a lone point, or points all on one spot, in a view some 100 m across.
QRectF viewExtent(const QRectF& e, bool degrees);

} // namespace GisViewParts
