#include "platform/text_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <limits>

namespace TextCodec {

bool isValidUtf8(const QByteArray& bytes) { return QByteArrayView(bytes).isValidUtf8(); }

QString decodeExternal(const QByteArray& raw) { return decodeExternalHead(raw, std::numeric_limits<qint64>::max()); }

QString decodeExternalHead(QByteArrayView bytes, qint64 most, qint64* whole) {
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
    const bool utf8 = bytes.isValidUtf8();
    // Characters counted as the code page makes them: in UTF-8 every byte that does not continue
    // a sequence begins one; in windows-949 a byte from 0x81 up begins a character of two bytes.
    // (Counted to the end only when the whole length is asked for; not at all when every byte
    // could be a character and still be kept.)
    const char* b = bytes.data();
    const qsizetype n = bytes.size();
    const bool count = whole || qint64(n) > most;
    qint64 chars = 0;
    qsizetype cut = n;
    for (qsizetype i = 0; count && i < n && (whole || cut == n);) {
        if (chars == most) cut = i;
        ++chars;
        if (utf8) {
            ++i;
            while (i < n && (quint8(b[i]) & 0xC0) == 0x80) ++i;
        } else {
            i += quint8(b[i]) >= 0x81 && i + 1 < n ? 2 : 1;
        }
    }
    if (whole) *whole = chars;
    const QByteArrayView head = bytes.first(cut);
    if (utf8) return QString::fromUtf8(head);
    // Asked for by its Windows name: other names map to plain EUC-KR in ICU, which decodes the
    // UHC-only syllables wrongly without reporting an error.
    QStringDecoder cp949("windows-949");
    return cp949.isValid() ? cp949.decode(head) : QString::fromLatin1(head);
}

QByteArray encodeWindows949(const QString& text) {
    QStringEncoder enc("windows-949");
    if (!enc.isValid()) return text.toUtf8();
    return enc.encode(text);
}

int legacyByteLength(const QString& text) {
    int n = 0;
    for (const QChar c : text) n += c.unicode() < 0x80 ? 1 : 2;
    return n;
}

QString cutToLegacyBytes(QString text, int bytes) {
    while (legacyByteLength(text) > bytes) text.chop(1);
    return text;
}

} // namespace TextCodec
