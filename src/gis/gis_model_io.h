#pragma once
// The flat model of a survey file written to a file descriptor and read back: how the reader
// process hands what it read to the viewer. The layout is this program's own, written and read
// on the same machine (native byte order): a header, then per layer its lists and coordinate
// blocks as they lie in memory (so both sides copy arrays whole), then where each layer starts.
//
// The reading side trusts nothing of what it reads: every count is checked against the bytes
// left before memory is taken for it, and every part, label and feature index against the lists
// it points into, so a damaged or cut stream is refused, never drawn out of bounds. Nor is a model
// the reader could not have written of any file (a reader taken over by a fault in a file library
// writes what it likes): each structure is checked against what the reader writes before anything
// is built of it — every coordinate, box and extent finite and within GisReader::kAbsurd, no more
// vertices than the reader reads of a file (GisReader::kMaxVertices), no more coordinate blocks
// than parts and none empty, each feature's kept values as many as its fields
// shown and each label and value within its cut, the counts of what was left out within what the
// reader counts — so that what the viewer takes for a model stays in proportion to an honest model
// of its size.
#include "gis/gis_model.h"

#include <QString>

#include <limits>
#include <memory>

namespace Gis {

// Writes `m` to `fd` from its present position. False, with the reason, when a write fails.
bool writeModel(const Model& m, int fd, QString* why = nullptr);

// Reads a model written by writeModel from the file `fd`, whose size is `size` (its layers side by
// side, on several threads). Null, with the reason, when the file is damaged, cut, longer than
// the model or not a model. `dataBytes`: the most a dataset of the file read may hold (its size, or
// of a ZIP, what a member may hold), which no feature's place in it (Layer::featureRange) passes;
// `fileBytes`: the size of the file read, within which a ZIP member's restart points lie
// (Layer::restarts).
std::shared_ptr<Model> readModel(int fd, qint64 size, QString* why = nullptr, qint64 dataBytes = std::numeric_limits<qint64>::max(),
                                 qint64 fileBytes = std::numeric_limits<qint64>::max());

} // namespace Gis
