// DXF drawings into the CadDrawing model: the way in (see cad_dxf_reader.h). The reader works
// in stages, a unit each:
//   cad_dxf_pairs      the tagger (the file's group pairs, numbers read in place, the record
//                      being read) and the text of the drawing in its code page
//   cad_dxf_sections   the loader: the header, the layer table, blocks and entities by section,
//                      the groups every entity shares
//   cad_dxf_entities.h the records of the kinds of entity, read per family in
//                      cad_dxf_curves, cad_dxf_polylines, cad_dxf_text and cad_dxf_blocks
//   cad_dxf_model      the adapter: the records into the drawing model's containers
//   cad_dxf_parts      the whole drawing: one pass, or a large entities section in parts on
//                      several processors; the model built
#include "platform/cad_dxf_reader.h"

#include "platform/cad_dxf_parts.h"
#include "platform/cad_dxf_sections.h"

#include <QFileDevice>
#include <QIODevice>

namespace cad {

bool readDxf(const QByteArray& bytes, Model& out, QString* error, const Budget& budget, int threads) {
    auto start = [&](dxf::Reader& r) { r.start(bytes); };
    bool again = false;
    dxf::PartSource src;
    src.bytes = &bytes;
    const bool ok = dxf::readDxfFrom(size_t(bytes.size()), out, error, budget, start, true, &again, src, threads);
    return again ? dxf::readDxfFrom(size_t(bytes.size()), out, error, budget, start, false, &again) : ok;
}

bool readDxf(QIODevice& device, Model& out, QString* error, const Budget& budget, size_t piece, int threads) {
    const qint64 from = device.pos();
    const size_t size = size_t(std::max<qint64>(0, device.size() - from));
    auto start = [&](dxf::Reader& r) { r.start(device, piece); };
    dxf::PartSource src;
    if (auto* file = qobject_cast<QFileDevice*>(&device); file && !device.isSequential() && file->handle() >= 0) {
        src.fd = file->handle();
        src.base = from;
    }
    bool again = false;
    const bool ok = dxf::readDxfFrom(size, out, error, budget, start, !device.isSequential(), &again, src, threads);
    if (!again) return ok;
    if (!device.seek(from)) {
        if (error) *error = dxf::kBadFormat;
        return false;
    }
    return dxf::readDxfFrom(size, out, error, budget, start, false, &again);
}

bool looksLikeDxf(const QByteArray& head) {
    if (head.startsWith("AutoCAD Binary DXF")) return true;
    // The first group: code 0 with SECTION, or a 999 comment; lines end in LF, CR LF or CR.
    QByteArray start = head.left(512);
    start.replace('\r', '\n');
    const QList<QByteArray> lines = start.split('\n');
    int i = 0;
    while (i < lines.size() && lines[i].trimmed().isEmpty()) ++i;
    if (i + 1 >= lines.size()) return false;
    const QByteArray code = lines[i].trimmed(), value = lines[i + 1].trimmed();
    return (code == "0" && value == "SECTION") || code == "999";
}

} // namespace cad
