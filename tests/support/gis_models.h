#pragma once
// Models as the reader process hands them over (Gis::writeModel), and as one taken over by a fault
// in a file library could: written to memory or to a file by the tests of what the viewer takes.
#include "gis/gis_model_io.h"

#include <QByteArray>
#include <QIODevice>

#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace GisModels {

// `m` as the reader writes it.
inline QByteArray written(const Gis::Model& m) {
    const int fd = memfd_create("test-model", MFD_CLOEXEC);
    if (fd < 0 || !Gis::writeModel(m, fd)) qFatal("cannot write the model");
    const off_t size = lseek(fd, 0, SEEK_END);
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (pread(fd, out.data(), std::size_t(size), 0) != size) qFatal("cannot read it back");
    ::close(fd);
    return out;
}

// `model` (written, of one layer whose only coordinate block is its last, of `points` points) with
// `blocks` more blocks of no points after it (each only its count: 4 bytes), written to `to`.
inline bool writeWithEmptyBlocks(const QByteArray& model, std::uint32_t points, std::uint32_t blocks, QIODevice& to) {
    // (the end: the layer's start, the number of layers and the mark)
    const qsizetype footer = model.size() - 24;
    const qsizetype count = footer - 16 * qsizetype(points) - 8;
    std::uint32_t had = 0;
    std::memcpy(&had, model.constData() + count, 4);
    if (had != 1) return false;
    QByteArray head = model.left(footer);
    const std::uint32_t now = 1 + blocks;
    std::memcpy(head.data() + count, &now, 4);
    if (to.write(head) != head.size()) return false;
    const QByteArray none(4 << 20, '\0');
    for (qint64 left = 4 * qint64(blocks); left > 0; left -= none.size())
        if (to.write(none.constData(), std::min<qint64>(left, none.size())) != std::min<qint64>(left, none.size())) return false;
    return to.write(model.mid(footer)) == 24;
}

} // namespace GisModels
