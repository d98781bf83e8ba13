#pragma once
// Text of files that come from outside: UTF-8 when the bytes are valid UTF-8 (a BOM is dropped),
// otherwise the Korean Windows code page (windows-949, with the UHC extension).
#include <QByteArray>
#include <QString>

namespace TextCodec {
QString decodeExternal(const QByteArray& bytes);
// The first `most` characters of such a text, decoded by the code page the whole text is in,
// without decoding the rest; `whole` (when given) gets the number of characters of the whole.
// For texts of any length from a file: only what is shown is decoded.
QString decodeExternalHead(QByteArrayView bytes, qint64 most, qint64* whole = nullptr);
bool isValidUtf8(const QByteArray& bytes);
QByteArray encodeWindows949(const QString& text); // for tests and for files the old program reads
// Length of a text as the data format counts it (the old code page): one byte for ASCII, two for
// anything else. Column limits of the tables are in these bytes.
int legacyByteLength(const QString& text);
// The text without its last characters until it fits in `bytes` such bytes.
QString cutToLegacyBytes(QString text, int bytes);
}
