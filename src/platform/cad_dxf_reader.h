#pragma once
// DXF drawings (ASCII) into the CadDrawing model, read by our own reader.
//
// One pass walks the file's group pairs (lines ended by LF, CR LF or CR alone), reads the
// numbers in place and hands each entity to an adapter that fills the model's containers. An
// entity that continues over several records (an old-style POLYLINE with its VERTEX records)
// ends at the record that ends it. Groups after an embedded object ("101") are kept apart from
// the entity's own. Layer and block names ignore letter case. Vertex, knot and edge counts are
// never trusted (what really follows is read), text after the end of the file is ignored, and
// tables, objects and extended data are skipped. Hatches are drawn by their boundaries (filled
// when solid), pictures and tables by their frames, dimensions without their block from their
// definition points. Every entity is counted by kind: in Model::drawn when taken into the
// drawing, in Model::skipped when not drawn (a kind not drawn, a number that cannot be read, an
// insert of a block the file does not define). A file without its end record is read as far as
// it goes and marked Model::cutShort.
#include "platform/cad_drawing_model.h"

#include <QByteArray>

class QIODevice;

namespace cad {

// A large drawing's entities are read in parts on several processors (all but one) and taken in
// in the file's order: the drawing is the one a single pass reads. `threads` 1 reads in one pass;
// above 1 the entities are read in that many parts whatever the drawing's size (for tests).
bool readDxf(const QByteArray& bytes, Model& out, QString* error, const Budget& budget = {}, int threads = 0);
// The same from a device (a file), from its position on, read `piece` bytes at a time: the
// file's text is never held whole, only the entity being read (each part reads its own range of
// a file; other devices are read in one pass).
bool readDxf(QIODevice& device, Model& out, QString* error, const Budget& budget = {}, size_t piece = 256 * 1024, int threads = 0);

// How many parts the last drawing read on this thread was read in (1: one pass). For tests.
int lastDxfParts();

// Text of a drawing as shown: %%-codes of single-line text, and the formatting codes of
// multi-line text taken out (paragraph breaks become new lines). Exposed for tests.
QString plainDxfText(const QString& raw, bool multiLine);

// True when the bytes look like a DXF file (ASCII or binary).
bool looksLikeDxf(const QByteArray& head);

} // namespace cad
