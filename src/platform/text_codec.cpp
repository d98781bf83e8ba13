#include "platform/text_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <array>
#include <cstring>
#include <limits>
#include <vector>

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

// The length of the UTF-8 sequence a byte begins (1: ASCII, 0: none) and the range of the byte
// after it (the shortest form only, no surrogate, nothing past U+10FFFF).
struct Utf8Lead {
    int length;
    quint8 low, high;
};
inline Utf8Lead utf8Lead(quint8 b) {
    if (b < 0x80) return {1, 0, 0};
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// How many of the `n` bytes at `b`, which begin with a lead byte, are the sequence it begins, as
// far as they go right (all of it when it is whole).
inline qsizetype utf8Begun(const char* b, qsizetype n, Utf8Lead lead) {
    qsizetype k = 1;
    for (; k < lead.length && k < n; ++k) {
        const quint8 c = quint8(b[k]);
        if (k == 1 ? c < lead.low || c > lead.high : (c & 0xC0) != 0x80) break;
    }
    return k;
}

// UTF-8 bytes with each broken sequence as U+FFFD: a sequence begun right and not ended is one,
// a byte that begins none is one.
QByteArray repairedUtf8(QByteArrayView bytes) {
    QByteArray out;
    out.reserve(bytes.size() + 8);
    const char* b = bytes.data();
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const Utf8Lead lead = utf8Lead(quint8(b[i]));
        const qsizetype k = lead.length > 0 ? utf8Begun(b + i, n - i, lead) : 1;
        if (k == lead.length) out.append(b + i, k);
        else out.append("\xEF\xBF\xBD");
        i += k;
    }
    return out;
}

// Whether a lead byte and the byte after it are a character of windows-949 (a syllable, a
// letter, a sign or a Hanja of KS X 1001 or of the UHC extension, or a cell for users' own
// characters), as ICU's table of the code page has them.
// (a bit for each lead byte and byte after it: looked at for every byte of every text a file's
// texts are decided by)
inline bool cp949Pair(quint8 lead, quint8 trail) {
    static const std::array<quint64, 256 * 4> pairs = [] {
        std::array<quint64, 256 * 4> bits{};
        QStringDecoder cp949("windows-949", QStringConverter::Flag::Stateless);
        if (!cp949.isValid()) return bits;
        for (int l = 0x81; l <= 0xFE; ++l)
            for (int t = 0x41; t <= 0xFE; ++t) {
                const char pair[2] = {char(l), char(t)};
                const QString c = cp949.decode(QByteArrayView(pair, 2));
                if (c.size() == 1 && c[0] != QChar(QChar::ReplacementCharacter)) bits[std::size_t(l * 4 + t / 64)] |= quint64(1) << (t % 64);
            }
        return bits;
    }();
    return (pairs[std::size_t(lead * 4 + trail / 64)] >> (trail % 64)) & 1;
}

inline bool cp949Lead(quint8 b) { return b >= 0x81 && b <= 0xFE; }

// Korean text: ASCII, and the characters of KS X 1001's first four rows (punctuation and signs,
// the full-width forms, the Hangul letters) and of its 2,350 syllables (the common set), as
// windows-949 writes them: the lead bytes 0xA1-0xA4 and 0xB0-0xC8 with a second byte 0xA1-0xFE.
// Not Korean text: other letters (accented Latin ones, Greek, Cyrillic...), the other syllables,
// hanja, and whatever else.
inline bool cp949Korean(quint8 lead, quint8 trail) { return trail >= 0xA1 && ((lead >= 0xA1 && lead <= 0xA4) || (lead >= 0xB0 && lead <= 0xC8)); }

// The same of a code point, from the code page's own table.
bool koreanCodePoint(char32_t c) {
    static const std::array<quint64, 0x10000 / 64> korean = [] {
        std::array<quint64, 0x10000 / 64> bits{};
        bits[0] = bits[1] = ~quint64(0);   // (ASCII)
        QStringDecoder cp949("windows-949", QStringConverter::Flag::Stateless);
        if (!cp949.isValid()) return bits;
        for (int l = 0xA1; l <= 0xC8; ++l)
            for (int t = 0xA1; t <= 0xFE; ++t) {
                if (!cp949Korean(quint8(l), quint8(t))) continue;
                const char pair[2] = {char(l), char(t)};
                const QString c = cp949.decode(QByteArrayView(pair, 2));
                if (c.size() == 1 && c[0] != QChar(QChar::ReplacementCharacter)) bits[c[0].unicode() / 64] |= quint64(1) << (c[0].unicode() % 64);
            }
        return bits;
    }();
    return c < 0x10000 && (korean[c / 64] >> (c % 64)) & 1;
}

// How many characters of bytes that are valid UTF-8 (but for a sequence cut at their end, which
// counts as one) are not Korean text read as UTF-8; a BOM before them is none.
qsizetype utf8Foreign(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
    const Utf8 text{bytes.data(), bytes.size()};
    qsizetype foreign = 0;
    for (qsizetype i = 0; i < text.n;) {
        if (quint8(text.s[i]) < 0x80) {
            ++i;
            continue;
        }
        if (utf8Lead(quint8(text.s[i])).length > text.n - i) return foreign + 1;
        foreign += !koreanCodePoint(text.next(i));
    }
    return foreign;
}

// The same read as windows-949 (a lead byte at their end counts as one); -1 when they are not
// whole windows-949 characters (but for that lead byte), told at the first that is none.
qsizetype cp949Foreign(QByteArrayView bytes) {
    const char* b = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype foreign = 0;
    for (qsizetype i = 0; i < n;) {
        const quint8 c = quint8(b[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (!cp949Lead(c)) return -1;
        if (i + 1 == n) return foreign + 1;
        const quint8 trail = quint8(b[i + 1]);
        if (!cp949Pair(c, trail)) return -1;
        foreign += !cp949Korean(c, trail);
        i += 2;
    }
    return foreign;
}

// The bytes of the windows-949 character at `b` (of `left` bytes), one UTF-16 unit decoded:
// `*whole` says whether it is a character of the code page or shows as U+FFFD. An ASCII byte is
// one of its own; so are 0x80 and 0xFF, which are no character (ICU gives them U+0080 and a
// private-use U+F8F7); a lead byte is one with a byte that forms a character with it; a lead byte
// at the end or before a byte that is no lead byte's second (an ASCII byte, which then stands on
// its own) is one by itself; a lead byte and another byte past ASCII that form no character are
// one.
inline qsizetype cp949Length(const char* b, qsizetype left, bool* whole = nullptr) {
    const quint8 lead = quint8(b[0]);
    bool ok = lead < 0x80;
    qsizetype k = 1;
    if (cp949Lead(lead)) {
        const quint8 trail = left >= 2 ? quint8(b[1]) : 0;
        ok = left >= 2 && cp949Pair(lead, trail);
        k = ok || cp949Lead(trail) ? 2 : 1;
    }
    if (whole) *whole = ok;
    return k;
}

// The characters of windows-949 bytes. Every character of the code page is one of its own (none
// is a mark, a joiner or a conjoining jamo), and so is each U+FFFD, save CR LF, which is one.
qint64 countCp949(const char* b, qsizetype n) {
    qint64 chars = 0;
    for (qsizetype i = 0; i < n;) {
        const qsizetype k = b[i] == '\r' && i + 1 < n && b[i + 1] == '\n' ? 2 : cp949Length(b + i, n - i);
        i += k;
        ++chars;
    }
    return chars;
}

QString decodeCp949(QByteArrayView bytes) {
    // Asked for by its Windows name: other names map to plain EUC-KR in ICU, which decodes the
    // UHC-only syllables wrongly without reporting an error. Runs of whole characters are handed
    // to it, each broken one is U+FFFD here (ICU drops a lead byte at the end, and takes an ASCII
    // byte after a lead byte into the U+FFFD of the two).
    QStringDecoder cp949("windows-949", QStringConverter::Flag::Stateless);
    if (!cp949.isValid()) return QString::fromLatin1(bytes);
    QString out;
    out.reserve(bytes.size());
    const char* b = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype run = 0;
    for (qsizetype i = 0; i < n;) {
        bool whole = true;
        const qsizetype k = cp949Length(b + i, n - i, &whole);
        if (!whole) {
            out += QString(cp949.decode(bytes.sliced(run, i - run)));
            out += QChar(QChar::ReplacementCharacter);
            run = i + k;
        }
        i += k;
    }
    out += QString(cp949.decode(bytes.sliced(run)));
    return out;
}

} // namespace

bool isValidUtf8(const QByteArray& bytes) { return QByteArrayView(bytes).isValidUtf8(); }

bool isAscii(QByteArrayView bytes) {
    // (eight bytes at a time, to the first past ASCII)
    const char* b = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, b + i, sizeof word);
        if (word & 0x8080808080808080ull) return false;
    }
    for (; i < n; ++i)
        if (quint8(b[i]) >= 0x80) return false;
    return true;
}

bool isUtf8OrCut(QByteArrayView bytes) { return bytes.isValidUtf8() || TextKind(bytes).utf8(); }

void TextKind::add(QByteArrayView bytes) {
    const char* b = bytes.data();
    const qsizetype n = bytes.size();
    if (!nonAscii_) {
        // (ASCII after whole characters changes nothing)
        const bool ascii = isAscii(bytes);
        if (ascii && carried_ == 0 && lead_ == 0) return;
        nonAscii_ = !ascii;
    }
    if (!utf8Broken_) addUtf8(b, n);
    if (!cp949Broken_) addCp949(b, n);
}

void TextKind::addUtf8(const char* b, qsizetype n) {
    // (a sequence the bytes so far ended inside goes on, as far as these bytes go)
    if (carried_ > 0) {
        const Utf8Lead lead = utf8Lead(quint8(carry_[0]));
        while (carried_ < lead.length && n > 0) {
            carry_[carried_++] = *b++;
            --n;
        }
        if (utf8Begun(carry_, carried_, lead) != carried_) {
            utf8Broken_ = true;
            return;
        }
        if (carried_ < lead.length) return;
        carried_ = 0;
    }
    // (a sequence these bytes end inside is carried: it may end in the next, or be cut there)
    qsizetype end = n;
    for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
        const quint8 c = quint8(b[n - back]);
        if ((c & 0xC0) == 0x80) continue;   // (its lead lies further back)
        if (utf8Lead(c).length > back) end = n - back;
        break;
    }
    if (!QByteArrayView(b, end).isValidUtf8()) {
        utf8Broken_ = true;
        return;
    }
    carried_ = int(n - end);
    if (carried_ == 0) return;
    std::memcpy(carry_, b + end, std::size_t(carried_));
    if (utf8Begun(carry_, carried_, utf8Lead(quint8(carry_[0]))) != carried_) utf8Broken_ = true;
}

void TextKind::addCp949(const char* b, qsizetype n) {
    qsizetype i = 0;
    if (lead_ != 0 && n > 0) {
        if (!cp949Pair(lead_, quint8(b[0]))) {
            cp949Broken_ = true;
            return;
        }
        lead_ = 0;
        i = 1;
    }
    while (i < n) {
        const quint8 c = quint8(b[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (!cp949Lead(c)) {
            cp949Broken_ = true;
            return;
        }
        if (i + 1 == n) {   // (its second byte, if any, comes with the next bytes)
            lead_ = c;
            return;
        }
        if (!cp949Pair(c, quint8(b[i + 1]))) {
            cp949Broken_ = true;
            return;
        }
        i += 2;
    }
}

void EncodingVote::add(const TextKind& text) {
    if (!text.nonAscii() || text.utf8() == text.windows949()) return;
    ++(text.utf8() ? utf8_ : windows949_);
}

Encoding EncodingVote::decided(Encoding declared) const {
    if (declared == Encoding::Utf8) return windows949_ > utf8_ ? Encoding::Windows949 : Encoding::Utf8;
    if (declared == Encoding::Windows949) return utf8_ > windows949_ ? Encoding::Utf8 : Encoding::Windows949;
    return decided();
}

Encoding textEncoding(QByteArrayView bytes, Encoding file) {
    if (file == Encoding::Utf8Only) return Encoding::Utf8;
    const Encoding tie = file == Encoding::Windows949 ? Encoding::Windows949 : Encoding::Utf8;
    if (isAscii(bytes)) return tie;
    // (most texts are not windows-949, told within their first characters past ASCII)
    const qsizetype cp949 = cp949Foreign(bytes);
    if (cp949 < 0) return file == Encoding::Utf8 || isUtf8OrCut(bytes) ? Encoding::Utf8 : Encoding::Windows949;
    if (!isUtf8OrCut(bytes)) return Encoding::Windows949;
    const qsizetype utf8 = utf8Foreign(bytes);
    return utf8 < cp949 ? Encoding::Utf8 : cp949 < utf8 ? Encoding::Windows949 : tie;
}

QString decodeExternal(const QByteArray& raw) { return decodeExternal(raw, Encoding::Guess); }

QString decodeExternal(QByteArrayView raw, Encoding encoding) {
    bool complete = false;
    return decodeExternalHead(raw, std::numeric_limits<qsizetype>::max(), &complete, nullptr, encoding);
}

QString decodeExternalHead(QByteArrayView bytes, qsizetype units, bool* complete, qint64* whole, Encoding encoding) {
    const bool utf8 = textEncoding(bytes, encoding) == Encoding::Utf8;
    // (UTF-8 that is not valid is decoded as its bytes repaired: a copy, of a text that is broken)
    QByteArray repaired;
    if (utf8) {
        if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
        if (!bytes.isValidUtf8()) {
            repaired = repairedUtf8(bytes);
            bytes = repaired;
        }
    }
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
