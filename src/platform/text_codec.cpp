#include "platform/text_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <limits>

namespace TextCodec {

namespace {

// Characters are grapheme clusters as ICU's break iterator finds them, by the rules of the Unicode
// version it follows. Between two code points of the kinds below a character always ends, whatever
// comes before or after them (no rule joins them: CR is not among them, as it joins LF): a text is
// counted a code point at a time through runs of them, printable ASCII and Hangul syllables (the
// most of a survey file's texts) without a look-up, and only the stretches between are handed to
// the iterator, each beginning where a character is known to begin.
inline bool alwaysApart(char32_t c) {
    if (c < 0x80) return c != u'\r';   // (ASCII: letters, digits, signs, controls and LF)
    if (c >= 0xAC00 && c <= 0xD7A3) return true;   // (Hangul syllables: LV and LVT)
    switch (u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK)) {
    case U_GCB_OTHER:
    case U_GCB_CONTROL:
    case U_GCB_LF:
    case U_GCB_LV:
    case U_GCB_LVT:
        return true;
    default:
        return false;
    }
}

// The iterator of this thread (opening one takes far longer than handing it a text).
UBreakIterator* breakIterator() {
    struct Held {
        UBreakIterator* it = nullptr;
        Held() {
            UErrorCode status = U_ZERO_ERROR;
            it = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
            if (U_FAILURE(status)) it = nullptr;
        }
        ~Held() {
            if (it) ubrk_close(it);
        }
    };
    thread_local Held held;
    if (!held.it) qFatal("ICU's character break iterator cannot be opened");
    return held.it;
}

// A text as UTF-16 units or as valid UTF-8 bytes: its code points one after another, and a stretch
// of it (in the same units) as a text for the iterator.
struct Utf16 {
    const char16_t* s;
    qsizetype n;
    char32_t next(qsizetype& i) const {
        const char16_t u = s[i++];
        if (QChar::isHighSurrogate(u) && i < n && QChar::isLowSurrogate(s[i])) return QChar::surrogateToUcs4(u, s[i++]);
        return u;
    }
    void open(UText* t, qsizetype from, qsizetype to, UErrorCode* status) const { utext_openUChars(t, s + from, to - from, status); }
};
struct Utf8 {
    const char* s;
    qsizetype n;
    char32_t next(qsizetype& i) const {
        const auto at = [&](qsizetype k) { return char32_t(quint8(s[i + k]) & 0x3F); };
        const quint8 lead = quint8(s[i]);
        char32_t c;
        if (lead < 0x80) {
            c = lead;
            i += 1;
        } else if (lead < 0xE0) {
            c = (char32_t(lead & 0x1F) << 6) | at(1);
            i += 2;
        } else if (lead < 0xF0) {
            c = (char32_t(lead & 0x0F) << 12) | (at(1) << 6) | at(2);
            i += 3;
        } else {
            c = (char32_t(lead & 0x07) << 18) | (at(1) << 12) | (at(2) << 6) | at(3);
            i += 4;
        }
        return c;
    }
    void open(UText* t, qsizetype from, qsizetype to, UErrorCode* status) const { utext_openUTF8(t, s + from, to - from, status); }
};

// Calls `end(at)` at the end of each character of `text`, in order (in its units), while it
// returns true.
template <typename Text, typename End>
void characterEnds(const Text& text, End&& end) {
    UBreakIterator* it = nullptr;
    UText stretchText = UTEXT_INITIALIZER;
    // The characters of the stretch [from, to), which begins and ends where characters do.
    auto stretch = [&](qsizetype from, qsizetype to, qsizetype codePoints) {
        if (codePoints == 1) return end(to);
        if (!it) it = breakIterator();
        UErrorCode status = U_ZERO_ERROR;
        text.open(&stretchText, from, to, &status);
        ubrk_setUText(it, &stretchText, &status);
        if (U_FAILURE(status)) qFatal("ICU's character break iterator takes no text: %s", u_errorName(status));
        bool going = true;
        for (int32_t b = ubrk_next(it); going && b != UBRK_DONE; b = ubrk_next(it)) going = end(from + b);
        return going;
    };
    qsizetype from = 0, codePoints = 0;
    bool lastApart = false;
    for (qsizetype i = 0; i < text.n;) {
        const qsizetype at = i;
        const bool apart = alwaysApart(text.next(i));
        if (apart && lastApart && !stretch(from, at, codePoints)) {
            from = -1;
            break;
        }
        if (apart && lastApart) {
            from = at;
            codePoints = 0;
        }
        ++codePoints;
        lastApart = apart;
    }
    if (from >= 0 && codePoints > 0) stretch(from, text.n, codePoints);
    if (it) {
        UErrorCode status = U_ZERO_ERROR;
        static const UChar nothing[] = {0};
        ubrk_setText(it, nothing, 0, &status);   // (the iterator keeps no view of a text that goes away)
    }
    utext_close(&stretchText);
}

template <typename Text>
qint64 countCharacters(const Text& text) {
    qint64 n = 0;
    characterEnds(text, [&](qsizetype) {
        ++n;
        return true;
    });
    return n;
}

// The characters of valid UTF-8.
qint64 countUtf8(const char* b, qsizetype n) { return countCharacters(Utf8{b, n}); }

// The bytes of the windows-949 character at `b` (of `left` bytes), as the decoder takes them: a
// lead byte with a byte that may follow it is one character, any other byte one of its own (a
// lead byte at the very end none).
inline qsizetype cp949Length(const char* b, qsizetype left) {
    const quint8 lead = quint8(b[0]);
    if (lead < 0x81 || lead == 0xFF || left < 2) return 1;
    const quint8 trail = quint8(b[1]);
    return trail >= 0x41 && trail != 0x7F && trail != 0xFF ? 2 : 1;
}

// The characters of windows-949 bytes. Every character of the code page is one of its own (none
// is a mark, a joiner or a conjoining jamo), save CR LF, which is one.
qint64 countCp949(const char* b, qsizetype n) {
    qint64 chars = 0;
    for (qsizetype i = 0; i < n;) {
        if (quint8(b[i]) >= 0x81 && quint8(b[i]) != 0xFF && i + 1 == n) break;   // (decoded as nothing)
        const qsizetype k = b[i] == '\r' && i + 1 < n && b[i + 1] == '\n' ? 2 : cp949Length(b + i, n - i);
        i += k;
        ++chars;
    }
    return chars;
}

QString decodeCp949(QByteArrayView bytes) {
    // Asked for by its Windows name: other names map to plain EUC-KR in ICU, which decodes the
    // UHC-only syllables wrongly without reporting an error.
    QStringDecoder cp949("windows-949");
    return cp949.isValid() ? QString(cp949.decode(bytes)) : QString::fromLatin1(bytes);
}

} // namespace

bool isValidUtf8(const QByteArray& bytes) { return QByteArrayView(bytes).isValidUtf8(); }

QString decodeExternal(const QByteArray& raw) {
    bool complete = false;
    return decodeExternalHead(raw, std::numeric_limits<qsizetype>::max(), &complete);
}

QString decodeExternalHead(QByteArrayView bytes, qsizetype units, bool* complete, qint64* whole) {
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
    const bool utf8 = bytes.isValidUtf8();
    const char* b = bytes.data();
    const qsizetype n = bytes.size();
    // The head: whole code points up to `units` UTF-16 units (a code point beyond the Basic
    // Multilingual Plane takes two).
    qsizetype cut = 0;
    if (utf8) {
        for (qsizetype u = 0; cut < n && u < units;) {
            const quint8 lead = quint8(b[cut]);
            u += lead >= 0xF0 ? 2 : 1;
            cut += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        }
    } else {
        for (qsizetype u = 0; cut < n && u < units; ++u) cut += cp949Length(b + cut, n - cut);
    }
    cut = std::min(cut, n);
    const QString head = utf8 ? QString::fromUtf8(b, cut) : decodeCp949(bytes.first(cut));
    *complete = cut == n;
    if (whole) *whole = cut == n ? characterCount(head) : utf8 ? countUtf8(b, n) : countCp949(b, n);
    return head;
}

qint64 characterCount(QStringView text) { return countCharacters(Utf16{text.utf16(), text.size()}); }

qsizetype characterEnd(QStringView text, qint64 most, qsizetype units, bool complete, qint64* kept) {
    // (only what can be kept is looked at, and what follows it as far as whether a character
    // ends there depends on it; a text cut short is never looked at to its end, where a character
    // may go on, nor in half a surrogate pair)
    qsizetype look = std::min(text.size(), units + kCharacterLookAhead);
    const bool all = complete && look == text.size();
    if (!all && look > 0 && text[look - 1].isHighSurrogate()) --look;
    qsizetype end = 0;
    qint64 n = 0;
    if (most > 0)
        characterEnds(Utf16{text.utf16(), look}, [&](qsizetype b) {
            if (b > units || (b == look && !all)) return false;
            end = b;
            return ++n < most;
        });
    if (kept) *kept = n;
    return end;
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
