#pragma once
// DXF reading, the whole drawing: the tagger, the loader and the adapter set to work on one
// drawing, and a large drawing's entities section read in parts on several processors (all but
// one), each part by a reader and an adapter of its own, taken in in the file's order: the
// drawing is the one a single pass reads. The model is built from what was read.
#include "platform/cad_drawing_model.h"

#include <QByteArray>

#include <functional>

namespace cad::dxf {

class Reader;

// Where the parts of a drawing come from: the bytes held whole, or the file (read by position,
// so that each part reads its own range).
struct PartSource {
    const QByteArray* bytes = nullptr;
    int fd = -1;
    qint64 base = 0;                // the file's position the drawing starts at

    bool usable() const { return bytes || fd >= 0; }
    QByteArray peek(size_t at, size_t n) const;
};

// Reads a drawing of about `size` bytes from what `start` hands the reader. The model space is
// placed as it is read (`direct`); when a layer's colour comes after shapes took it, `again`
// is set and nothing is read into `out`: the caller reads once more without placing. With
// `threads` other than 1 and `src` usable, a large entities section (any, with `threads` above 1)
// is read in parts; a drawing whose parts cannot stand alone sets `again` too.
bool readDxfFrom(size_t size, Model& out, QString* error, const Budget& budget, const std::function<void(Reader&)>& start,
                 bool direct, bool* again, const PartSource& src = {}, int threads = 1);

} // namespace cad::dxf
