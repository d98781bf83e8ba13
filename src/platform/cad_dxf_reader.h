#pragma once
// DXF drawings (ASCII) into the CadDrawing model, read by our own reader.
//
// One pass walks the file's group pairs, reads the numbers in place and hands each entity to
// an adapter that fills the model's containers. Vertex, knot and edge counts are never trusted
// (what really follows is read), a number that cannot be read drops its entity, text after the
// end of the file is ignored, and tables, objects and extended data are skipped. Hatches are
// drawn by their boundaries (filled when solid), pictures and tables by their frames; every
// other kind of entity that is not drawn is counted by name in Model::skipped.
#include "platform/cad_drawing_model.h"

#include <QByteArray>

namespace cad {

bool readDxf(const QByteArray& bytes, Model& out, QString* error, const Budget& budget = {});

// Text of a drawing as shown: %%-codes of single-line text, and the formatting codes of
// multi-line text taken out (paragraph breaks become new lines). Exposed for tests.
QString plainDxfText(const QString& raw, bool multiLine);

// True when the bytes look like a DXF file (ASCII or binary).
bool looksLikeDxf(const QByteArray& head);

} // namespace cad
