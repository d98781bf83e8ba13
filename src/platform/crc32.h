#pragma once
// CRC-32 as ZIP archives use it (the polynomial 0xEDB88320, reflected), for the archives this
// program writes and the ones it reads.
#include <QByteArrayView>
#include <QtGlobal>

namespace Crc32 {

// The CRC of `bytes` following bytes whose CRC is `crc` (0 to begin with).
quint32 of(QByteArrayView bytes, quint32 crc = 0);

} // namespace Crc32
