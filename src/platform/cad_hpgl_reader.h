#pragma once
// HPGL and HPGL/2 plot files into the CadDrawing model: one layer per pen, drawing units in
// millimetres (1016 plotter units to the inch, 40 to the millimetre). PJL job lines and PCL
// escape sequences around the plot (and PCL raster data between its parts) are skipped.
#include "platform/cad_drawing_model.h"

#include <QByteArray>

namespace cad {

constexpr double kPlotterUnitsPerMm = 40.0;

bool readHpgl(const QByteArray& bytes, Model& out, QString* error, const Budget& budget = {});

// True when the bytes start like a plot file (PJL, PCL escape or an HPGL instruction).
bool looksLikeHpgl(const QByteArray& head);

} // namespace cad
