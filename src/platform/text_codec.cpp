#include "platform/text_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBoundaryFinder>

#include <limits>

namespace TextCodec {

namespace {

// How the finder sees a code point, as far as counting needs it.
struct Kind {
    // Between two plain code points a character ends (where no script's own rules say otherwise,
    // below): printable ASCII, Hangul syllables, and by their category cased letters, digits and
    // numbers, punctuation, mathematical and currency signs, spaces, and of the other letters the
    // ideographs, kana and the Hangul compatibility jamo. Never a mark, a joiner, a control or
    // format character, a modifier, an emoji or regional indicator, a conjoining jamo, nor
    // another letter (some prefix or extend the next one).
    bool plain = false;
    // A mark that joins the character before it (a nonspacing or enclosing one).
    bool mark = false;
    // A letter every such mark after it joins, however many (a run of them counts as one).
    bool holdsMarks = false;
    // Its script, as the finder divides a text into runs of one script: 0 one of the common ones
    // (which go with the run they are in), -1 one whose characters the finder forms by rules of
    // its own (Thai cells, Indic, Tibetan, Myanmar or Khmer syllables, and any other it might), 1
    // another. A combining mark (of any kind) begins no run, save at the very beginning.
    signed char script = 0;
    bool combining = false;
};

inline bool plainCategory(char32_t c, QChar::Category k) {
    switch (k) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Separator_Space:
        return true;
    case QChar::Letter_Other:
        return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA)
               || (c >= 0x3131 && c <= 0x318E);
    default:
        return false;
    }
}

inline Kind kind(char32_t c) {
    if (c < 0x80) {
        const bool letter = (c | 0x20) >= U'a' && (c | 0x20) <= U'z';
        return {c >= 0x20 && c < 0x7F, false, letter, static_cast<signed char>(letter ? 1 : 0), false};
    }
    if (c >= 0xAC00 && c <= 0xD7A3) return {true, false, true, 1, false};
    const QChar::Category k = QChar::category(c);
    const bool mark = k == QChar::Mark_NonSpacing || k == QChar::Mark_Enclosing;
    const QChar::Script script = QChar::script(c);
    signed char run = 0;
    if (script > QChar::Script_Common) {
        switch (script) {
        case QChar::Script_Latin:
        case QChar::Script_Greek:
        case QChar::Script_Cyrillic:
        case QChar::Script_Hangul:
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
            run = 1;
            break;
        default:
            run = -1;
        }
    }
    const bool holds = (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3041 && c <= 0x30FA);
    return {plainCategory(c, k), mark, holds, run, mark || k == QChar::Mark_SpacingCombining};
}

// The characters of `text` as the finder sees them that end after its first `skip` units, never
// where a surrogate pair would be split (which the rules of some scripts do to a character of
// another in their run).
qint64 finderCount(QStringView text, qsizetype skip = 0) {
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qint64 n = 0;
    for (qsizetype b; (b = f.toNextBoundary()) > 0;)
        if (b > skip && !(b < text.size() && text[b].isLowSurrogate() && text[b - 1].isHighSurrogate())) ++n;
    return n;
}

// A letter that puts what follows it in a run of `script` as the finder divides a text: of the
// scripts whose characters it forms by rules of its own, one of theirs; of any other, a Latin one
// (their characters are formed alike); none for the common ones.
char16_t runLetter(QChar::Script script) {
    switch (script) {
    case QChar::Script_Devanagari: return 0x0915;
    case QChar::Script_Bengali: return 0x0995;
    case QChar::Script_Gurmukhi: return 0x0A15;
    case QChar::Script_Gujarati: return 0x0A95;
    case QChar::Script_Oriya: return 0x0B15;
    case QChar::Script_Tamil: return 0x0B95;
    case QChar::Script_Telugu: return 0x0C15;
    case QChar::Script_Kannada: return 0x0C95;
    case QChar::Script_Malayalam: return 0x0D15;
    case QChar::Script_Sinhala: return 0x0D9A;
    case QChar::Script_Thai: return 0x0E01;
    case QChar::Script_Lao: return 0x0E81;
    case QChar::Script_Tibetan: return 0x0F40;
    case QChar::Script_Myanmar: return 0x1000;
    case QChar::Script_Khmer: return 0x1780;
    default: return script > QChar::Script_Common ? u'a' : 0;
    }
}

// Counts the characters of a text given one code point after another, as the finder would over
// the whole, without decoding the whole: a character ends between two plain code points (when the
// run of script they are in is not one whose characters the finder forms by rules of its own, or
// the second begins a run of another), so only the stretches around the other code points are
// handed to the finder, each after a letter that puts it in a run as the whole text does; a run
// of marks on a letter that holds them is handed as one mark. (The common code points at the
// beginning go with the first script that comes, whatever it is: until then, nothing is taken
// for certain but before a letter of a script of the plain kind.) A long stretch is handed in
// pieces of some thousand units (the finder takes far longer over a long run of Thai than over
// its pieces): the characters counted up to where the finder, with what follows in view, sees
// one end; what goes on handed again after a letter of the run it is in and some of what came
// before it, whose characters are not counted again.
class Counter {
public:
    void add(char32_t c) {
        const Kind k = kind(c);
        if (k.plain && lastPlain_ && (plainRun_ || k.script > 0)) {
            end();
        } else if (held_) {   // the held code point begins a stretch that goes on
            append(last_);
            held_ = false;
        }
        if (k.plain && chunk_.isEmpty()) held_ = true;
        else if (!(k.mark && lastMark_ && onHolder_)) append(c);
        if (!k.mark) onHolder_ = k.holdsMarks;
        if (k.script != 0 && (!k.combining || !scriptKnown_)) {
            plainRun_ = k.script > 0;
            scriptKnown_ = true;
        }
        lastPlain_ = k.plain;
        lastMark_ = k.mark;
        last_ = c;
    }
    qint64 finish() {
        end();
        return count_;
    }
    // Whether the next plain code points are each a character of their own (one is held, in a
    // run of a plain script).
    bool inPlainRun() const { return held_ && plainRun_; }
    // What add() does for `n` characters of printable ASCII or Hangul syllables, the last `c`;
    // also of line ends and tabs (a character always ends before and after a control, but between
    // CR and LF), which are held then as a plain code point is.
    void addPlainRun(qint64 n, char32_t c) {
        count_ += n;
        started_ = true;
        last_ = c;
        onHolder_ = kind(c).holdsMarks;
        lastMark_ = false;
    }

private:
    static constexpr qsizetype kPiece = 4096;
    void append(char32_t c) {
        if (chunk_.isEmpty() && started_) {   // (a run as the one it goes on: one of a plain script)
            chunk_ += QLatin1Char('a');
            skip_ = 1;
        }
        if (QChar::requiresSurrogates(c)) {
            chunk_ += QChar(QChar::highSurrogate(c));
            chunk_ += QChar(QChar::lowSurrogate(c));
        } else {
            chunk_ += QChar(char16_t(c));
        }
        if (chunk_.size() >= nextPiece_) piece();
    }
    void end() {
        if (held_) ++count_;
        else if (!chunk_.isEmpty()) count_ += finderCount(chunk_, skip_);
        held_ = false;
        started_ = true;
        chunk_.clear();
        skip_ = 0;
        nextPiece_ = kPiece;
    }
    void piece() {
        QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, chunk_.constData(), chunk_.size());
        qint64 n = 0, counted = 0;
        qsizetype cut = 0;
        for (qsizetype b; (b = f.toNextBoundary()) > 0 && b <= chunk_.size() - kCharacterLookAhead;) {
            if (b <= skip_ || (chunk_[b].isLowSurrogate() && chunk_[b - 1].isHighSurrogate())) continue;
            ++n;
            if (b >= skip_ + kCharacterLookAhead) {
                cut = b;
                counted = n;
            }
        }
        // The run the cut is in, as the finder divides the text: the script of the last letter
        // before it that is no mark (the first script at all, at the beginning).
        QChar::Script run = QChar::Script_Common;
        for (qsizetype i = 0; i < cut; ++i) {
            char32_t c = chunk_[i].unicode();
            if (chunk_[i].isHighSurrogate() && i + 1 < cut && chunk_[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(chunk_[i], chunk_[i + 1]);
                ++i;
            }
            const QChar::Script script = QChar::script(c);
            if (script <= QChar::Script_Common || script == run) continue;
            const QChar::Category k = QChar::category(c);
            if (run <= QChar::Script_Common || (k != QChar::Mark_NonSpacing && k != QChar::Mark_SpacingCombining && k != QChar::Mark_Enclosing))
                run = script;
        }
        const char16_t letter = runLetter(run);
        if (cut == 0 || letter == 0) {   // (none to be had yet: looked at again when it is twice as long)
            nextPiece_ = 2 * chunk_.size();
            return;
        }
        count_ += counted;
        qsizetype from = cut - kCharacterLookAhead;
        if (chunk_[from].isLowSurrogate()) --from;
        chunk_ = QChar(letter) + chunk_.sliced(from);
        skip_ = 1 + cut - from;
        nextPiece_ = chunk_.size() + kPiece;
    }

    QString chunk_;
    qsizetype skip_ = 0;   // units at its beginning that were counted, or put there for the run
    qsizetype nextPiece_ = kPiece;
    qint64 count_ = 0;
    char32_t last_ = 0;
    bool held_ = false, started_ = false, lastPlain_ = false, lastMark_ = false, onHolder_ = false;
    bool plainRun_ = false, scriptKnown_ = false;
};

// The characters of valid UTF-8.
qint64 countUtf8(const char* b, qsizetype n) {
    Counter counter;
    for (qsizetype i = 0; i < n;) {
        const auto at = [&](qsizetype k) { return char32_t(quint8(b[i + k]) & 0x3F); };
        const quint8 lead = quint8(b[i]);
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
        counter.add(c);
    }
    return counter.finish();
}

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

qint64 characterCount(QStringView text) {
    Counter counter;
    const QChar* u = text.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = u[i].unicode();
        if (u[i].isHighSurrogate() && i + 1 < n && u[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(u[i], u[i + 1]);
            ++i;
        }
        counter.add(c);
    }
    return counter.finish();
}

qsizetype characterEnd(QStringView text, qint64 most, qsizetype units, bool complete, qint64* kept) {
    // (only what can be kept is looked at, and what follows it as far as whether a character
    // ends there depends on it)
    const qsizetype look = std::min(text.size(), units + kCharacterLookAhead);
    const bool all = complete && look == text.size();
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text.data(), look);
    qsizetype end = 0;
    qint64 n = 0;
    for (qsizetype b; n < most && (b = f.toNextBoundary()) > 0;) {
        if (b > units || (b == look && !all)) break;
        if (b < look && text[b].isLowSurrogate() && text[b - 1].isHighSurrogate()) continue;   // (never half a pair)
        end = b;
        ++n;
    }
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
