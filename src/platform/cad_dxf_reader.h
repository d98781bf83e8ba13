#pragma once
// DXF drawings (ASCII) into the CadDrawing model, parsed by dxflib.
//
// Before dxflib sees a file, a first pass walks its group pairs and hands on only what the
// viewer draws, in a form dxflib reads safely: vertex counts are replaced by the counts that
// really follow (dxflib allocates by the declared count and indexes without checks), lines are
// cut to dxflib's line length (a longer one stalls its stream reader), dimensions become
// inserts of their blocks, and the tables, objects and extended data that are not drawn are
// left out. The second pass (dxflib) fills the model.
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
