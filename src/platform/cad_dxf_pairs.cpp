// DXF reading, first stage: the group pairs and the text of the drawing (see cad_dxf_pairs.h).
// The walk over the pairs is the reader's inner loop: the line ends are found sixteen bytes at a
// time, group codes and the common forms of numbers read without a general parser.
#include "platform/cad_dxf_pairs.h"

#include "platform/text_codec.h"

#include <QIODevice>
#include <QStringDecoder>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cad::dxf {

namespace {

constexpr size_t kMaxGroupsPerEntity = 4'000'000;

// The run of digits at p (eight bytes readable there), up to eight: its length, and its value
// in `value`.
inline int digitRun(const char* p, uint64_t& value) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    // A byte's high bit set where it is no digit: below '0' the subtraction borrows, above
    // '9' the addition reaches 0x80 (a byte's borrow or carry only touches the bytes after it).
    const uint64_t other = ((v - 0x3030303030303030ull) | (v + 0x4646464646464646ull)) & 0x8080808080808080ull;
    const int n = other ? __builtin_ctzll(other) / 8 : 8;
    if (n == 0) { value = 0; return 0; }
    // The run's digit values in the high bytes, zeros (leading zeros) before them.
    uint64_t d = (v - 0x3030303030303030ull) << (8 * (8 - n));
    d = d * 10 + (d >> 8);
    d = (((d & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) + (((d >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >> 32;
    value = uint32_t(d);
    return n;
}

inline bool numeric(int code) {
    static const auto table = [] {
        std::array<bool, 1000> t{};
        for (int c = 0; c < 1000; ++c)
            t[size_t(c)] = (c >= 10 && c <= 99) || (c >= 110 && c <= 299) || (c >= 370 && c <= 389) ||
                           (c >= 400 && c <= 409) || (c >= 420 && c <= 429) || (c >= 440 && c <= 459);
        return t;
    }();
    return code >= 0 && code < 1000 && table[size_t(code)];
}

inline bool anyGroupCode(std::string_view c, int& code) {
    const char* p = c.data();
    const char* const e = p + c.size();
    while (p < e && (*p == ' ' || *p == '\t')) ++p;
    bool negative = false;
    if (p < e && *p == '-') { negative = true; ++p; }
    const char* const digits = p;
    int v = 0;
    while (p < e && p - digits < 9 && unsigned(*p - '0') < 10u) v = v * 10 + (*p++ - '0');
    if (p == digits) return false;
    while (p < e && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
    if (p != e) return false;          // anything else, or a tenth digit
    code = negative ? -v : v;
    return true;
}

// A group code: a whole number, blanks around it allowed.
Q_ALWAYS_INLINE bool groupCode(std::string_view c, int& code) {
    // The forms files write: up to three digits, right-aligned with blanks or not.
    if (!c.empty() && c.size() <= 3) {
        const char* const s = c.data();
        const unsigned last = unsigned(s[c.size() - 1] - '0');
        if (c.size() == 1 && last < 10) { code = int(last); return true; }
        if (c.size() == 2) {
            const unsigned a = unsigned(s[0] - '0');
            if (a < 10 && last < 10) { code = int(a * 10 + last); return true; }
        } else if (c.size() == 3 && last < 10) {
            const unsigned a = unsigned(s[0] - '0'), b = unsigned(s[1] - '0');
            if (b < 10 && a < 10) { code = int(a * 100 + b * 10 + last); return true; }
            if (b < 10 && s[0] == ' ') { code = int(b * 10 + last); return true; }
            if (s[1] == ' ' && s[0] == ' ') { code = int(last); return true; }
        }
    }
    return anyGroupCode(c, code);
}

} // namespace

Kind kindOf(std::string_view type) {
    const char* t = type.data();
    auto is = [t](const char* name, size_t n) { return std::memcmp(t, name, n) == 0; };
    switch (type.size()) {
    case 3:
        if (is("ARC", 3)) return Kind::Arc;
        break;
    case 4:
        if (is("LINE", 4)) return Kind::Line;
        if (is("TEXT", 4)) return Kind::Text;
        break;
    case 5:
        if (is("LAYER", 5)) return Kind::Layer;
        if (is("BLOCK", 5)) return Kind::Block;
        if (is("POINT", 5)) return Kind::Point;
        if (is("MTEXT", 5)) return Kind::Mtext;
        if (is("SOLID", 5)) return Kind::Solid;
        if (is("TRACE", 5)) return Kind::Trace;
        if (is("HATCH", 5)) return Kind::Hatch;
        if (is("IMAGE", 5)) return Kind::Image;
        break;
    case 6:
        if (is("ENDSEC", 6)) return Kind::Endsec;
        if (is("ENDBLK", 6)) return Kind::Endblk;
        if (is("SEQEND", 6)) return Kind::Seqend;
        if (is("VERTEX", 6)) return Kind::Vertex;
        if (is("CIRCLE", 6)) return Kind::Circle;
        if (is("SPLINE", 6)) return Kind::Spline;
        if (is("LEADER", 6)) return Kind::Leader;
        if (is("ATTRIB", 6)) return Kind::Attrib;
        if (is("ATTDEF", 6)) return Kind::Attdef;
        if (is("3DFACE", 6)) return Kind::Face3d;
        if (is("INSERT", 6)) return Kind::Insert;
        break;
    case 7:
        if (is("SECTION", 7)) return Kind::Section;
        if (is("ELLIPSE", 7)) return Kind::Ellipse;
        break;
    case 8:
        if (is("POLYLINE", 8)) return Kind::Polyline;
        if (is("VIEWPORT", 8)) return Kind::Viewport;
        break;
    case 9:
        if (is("DIMENSION", 9)) return Kind::Dimension;
        break;
    case 10:
        if (is("LWPOLYLINE", 10)) return Kind::Lwpolyline;
        if (is("ACAD_TABLE", 10)) return Kind::AcadTable;
        break;
    default:
        break;
    }
    return Kind::Other;
}

// ---------------------------------------------------------------------------------------------
// Text of the drawing.

TextDecoder::TextDecoder(const std::string& version, const std::string& codePage) {
    QString cp = QString::fromLatin1(codePage.data(), qsizetype(codePage.size())).toUpper();
    const bool unicode = version >= "AC1021";        // 2007 and later are written in UTF-8
    if (unicode) mode_ = Utf8;
    else if (cp == QLatin1String("ANSI_949")) mode_ = Korean;
    else if (cp.startsWith(QLatin1String("ANSI_125"))) {
        mode_ = Named;
        named_ = QStringLiteral("windows-") + cp.mid(5);
    } else mode_ = Guess;
}

QString TextDecoder::operator()(const std::string& raw) const {
    bool ascii = true;
    for (unsigned char ch : raw)
        if (ch >= 0x80) { ascii = false; break; }
    QString s;
    if (ascii) s = QString::fromLatin1(raw.data(), qsizetype(raw.size()));
    else {
        const QByteArray bytes(raw.data(), qsizetype(raw.size()));
        switch (mode_) {
        case Utf8: s = QString::fromUtf8(bytes); break;
        case Korean: s = inPieces(raw, kKorean); break;
        case Named: s = inPieces(raw, named_); break;
        case Guess: s = TextCodec::decodeExternal(bytes); break;
        }
    }
    if (s.contains(QLatin1Char('\\'))) s = unescape(s);
    return s;
}

// Text of a code page whose bytes below 0x80 are ASCII and never the first byte of a
// character (the Korean page, the Windows pages of one byte): cut where an ASCII byte follows
// an ASCII byte, each piece starts a character, so the pieces decode alone as in the whole.
// The ASCII runs are taken as they are; the others (a few words of Hangul, mostly the same
// ones: "대", "전", "도") are decoded once per drawing and kept.
QString TextDecoder::inPieces(const std::string& raw, const QString& name) const {
    QString out;
    out.reserve(qsizetype(raw.size()));
    const size_t n = raw.size();
    auto ascii = [&](size_t i) { return uchar(raw[i]) < 0x80; };
    size_t i = 0;
    while (i < n) {
        size_t j = i;
        if (ascii(i)) {
            while (j < n && ascii(j)) ++j;
            out += QLatin1StringView(raw.data() + i, qsizetype(j - i));
        } else {
            ++j;
            while (j < n && !(ascii(j - 1) && ascii(j))) ++j;
            const std::string_view piece(raw.data() + i, j - i);
            if (piece.size() > 32) {
                out += decodeNamed(name, QByteArray(piece.data(), qsizetype(piece.size())));
            } else {
                auto it = pieces_.find(std::string(piece));
                if (it == pieces_.end()) {
                    const QString text = decodeNamed(name, QByteArray(piece.data(), qsizetype(piece.size())));
                    if (pieces_.size() >= 4096) pieces_.clear();
                    it = pieces_.emplace(std::string(piece), text).first;
                }
                out += it->second;
            }
        }
        i = j;
    }
    return out;
}

QString TextDecoder::decodeNamed(const QString& name, const QByteArray& bytes) {
    // Opening a converter costs far more than a short text: one per code page and thread.
    thread_local QString lastName;
    thread_local QStringDecoder dec;
    if (name != lastName) {
        dec = QStringDecoder(name.toLatin1().constData(), QStringDecoder::Flag::Stateless);
        lastName = name;
    }
    if (!dec.isValid()) return TextCodec::decodeExternal(bytes);
    QString s = dec.decode(bytes);
    dec.resetState();
    return s;
}

// \U+XXXX (a Unicode character) and \M+nXXXX (a double-byte character of an Asian code page).
QString TextDecoder::unescape(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('\\') && i + 6 < s.size() + 0 && (s[i + 1] == QLatin1Char('U') || s[i + 1] == QLatin1Char('u'))
            && s[i + 2] == QLatin1Char('+')) {
            bool ok = false;
            const uint cp = s.mid(i + 3, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(cp));
                i += 6;
                continue;
            }
        }
        if (s[i] == QLatin1Char('\\') && i + 7 < s.size() + 0 && (s[i + 1] == QLatin1Char('M') || s[i + 1] == QLatin1Char('m'))
            && s[i + 2] == QLatin1Char('+')) {
            bool ok = false;
            const uint code = s.mid(i + 4, 4).toUInt(&ok, 16);
            if (ok) {
                const char bytes[2] = {char(code >> 8), char(code & 0xFF)};
                const QChar page = s[i + 3];
                if (page == QLatin1Char('3') || page == QLatin1Char('4'))
                    out += decodeNamed(QStringLiteral("windows-949"), QByteArray(bytes, 2));
                else
                    out += QLatin1Char('?');
                i += 7;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The record being read.

std::vector<QPointF> Record::points(int xCode, int yCode, size_t from, size_t to) const {
    std::vector<QPointF> pts;
    to = std::min(to, groups_.size());
    for (size_t i = from; i < to; ++i) {
        if (groups_[i].code == xCode) pts.emplace_back(groups_[i].num, 0.0);
        else if (groups_[i].code == yCode && !pts.empty()) pts.back().setY(groups_[i].num);
    }
    return pts;
}

void Record::clearGroups() {
    groups_.clear();
    if (++generation_ == 0) {                // after four billion entities: the table starts anew
        std::fill(std::begin(first_), std::end(first_), 0);
        generation_ = 1;
    }
}

// ---------------------------------------------------------------------------------------------
// The tagger.

void Tagger::start(const QByteArray& bytes) {
    p_ = memory_ = bytes.constData();
    end_ = limit_ = p_ + bytes.size();
    // Lines end in LF or CR LF; a file without any LF has its lines ended by CR alone.
    crOnly_ = !bytes.isEmpty() && !std::memchr(p_, '\n', size_t(bytes.size())) && std::memchr(p_, '\r', size_t(bytes.size()));
    eol_ = crOnly_ ? '\r' : '\n';
}

// A file read a piece at a time into a buffer of the reader's own: what has been walked is
// dropped, the entity being read is kept (the buffer grows for an entity larger than it).
void Tagger::start(QIODevice& device, size_t piece) {
    device_ = &device;
    eof_ = false;
    cap_ = std::max<size_t>(piece, 64);
    buf_.reset(new char[cap_ + kPad]);
    p_ = end_ = buf_.get();
    more();
    // A file whose lines end in CR alone has no LF anywhere: until an LF is seen, nothing is
    // dropped (so such a file is held whole, as it is read at once).
    while (!eof_ && !std::memchr(p_, '\n', size_t(end_ - p_))) more();
    crOnly_ = p_ < end_ && !std::memchr(p_, '\n', size_t(end_ - p_)) && std::memchr(p_, '\r', size_t(end_ - p_));
    eol_ = crOnly_ ? '\r' : '\n';
}

void Tagger::endAt(size_t at) {
    if (!device_) {
        end_ = limit_ = memory_ + at;
        return;
    }
    if (at < readTotal_) {
        end_ -= readTotal_ - at;
        std::memset(const_cast<char*>(end_), 0, kPad);
        limit_ = end_ + kPad;
        readTotal_ = at;
        eof_ = true;
    } else {
        stopLeft_ = at - readTotal_;
        if (stopLeft_ == 0) eof_ = true;
    }
}

bool Tagger::run(QString* error) {
    std::string_view codeLine, valueLine;
    for (;;) {
        int code = 0;
        bool codeOk;
        if (!pair(codeLine, valueLine)) {
            if (!line(codeLine)) break;
            // The code is read before its value line: reading on may move the buffer.
            codeOk = groupCode(codeLine, code);
            if (!line(valueLine)) {                  // a code without a value ends the file
                ragged_ = true;
                break;
            }
        } else {
            codeOk = groupCode(codeLine, code);
        }
        if (!codeOk) {
            if (error) *error = kBadFormat;
            return false;
        }
        if (code == 0) {
            if (haveType_ && !flush(trim(type_), error)) return false;
            type_ = valueLine;
            haveType_ = true;
            clearGroups();
            embedded_.clear();
            inEmbedded_ = false;
            broken_ = false;
            // What follows the end of the file is not read (some programs append notes).
            if (trim(valueLine) == "EOF") {
                sawEof_ = true;
                return true;
            }
            if (paused_) return true;
            continue;
        }
        if (code < 0 || code >= 1000 || code == 999) continue;   // extended data, comments
        // An embedded object (an MTEXT's columns, an attribute's multi-line text) repeats
        // groups of the entity with other meanings: they are kept apart, never read for
        // the entity's own.
        if (code == 101) {
            inEmbedded_ = true;
            continue;
        }
        double num = 0;
        if (numeric(code) && !number(valueLine, num)) {
            if (!inEmbedded_) broken_ = true;
            continue;
        }
        std::vector<Pair>& into = inEmbedded_ ? embedded_ : groups_;
        if (into.size() >= kMaxGroupsPerEntity) {
            if (error) *error = kTooLarge;
            return false;
        }
        if (!inEmbedded_ && (first_[size_t(code)] >> 32) != generation_)
            first_[size_t(code)] = (uint64_t(generation_) << 32) | uint64_t(groups_.size());
        into.push_back({code, valueLine, num});
    }
    if (haveType_ && !flush(trim(type_), error)) return false;
    return true;
}

// A decimal number as the format writes it; not finite counts as no number.
bool Tagger::number(std::string_view v, double& out) const {
    // The common form (digits, a point, at most 15 digits in all) read directly: a whole
    // number below 2^53 divided by a power of ten is rounded once, exactly as a full parse.
    // Up to seven digits before and after the point are read eight bytes at a time (the
    // line's end, or the buffer's padding, stops a run).
    {
        const char* p = v.data();
        const char* const e = p + v.size();
        while (p < e && *p == ' ') ++p;
        const bool negative = p < e && *p == '-';
        if (negative) ++p;
        if (limit_ - p >= 17) {
            uint64_t whole = 0, fraction = 0;
            const int nw = digitRun(p, whole);
            int nf = 0;
            const char* q = p + nw;
            if (nw < 8 && *q == '.') {
                nf = digitRun(q + 1, fraction);
                q += 1 + nf;
            }
            if (nw < 8 && nf < 8 && nw + nf > 0) {
                while (q < e && (*q == ' ' || *q == '\r' || *q == '\t')) ++q;
                if (q == e) {
                    static const uint64_t scale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
                    static const double pow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
                    const double m = double(whole * scale[nf] + fraction);
                    out = nf > 0 ? m / pow10[nf] : m;
                    if (negative) out = -out;
                    return true;
                }
            }
        }
    }
    {
        size_t i = 0, n = v.size();
        while (i < n && v[i] == ' ') ++i;
        while (n > i && (v[n - 1] == ' ' || v[n - 1] == '\r' || v[n - 1] == '\t')) --n;
        const bool negative = i < n && v[i] == '-';
        if (negative) ++i;
        const char* p = v.data() + i;
        const char* const e = v.data() + n;
        uint64_t mant = 0;                  // wraps harmlessly past 19 digits: such numbers go the long way
        const char* const whole = p;
        while (p < e && unsigned(*p - '0') < 10u) mant = mant * 10 + uint64_t(*p++ - '0');
        int digits = int(p - whole), decimals = 0;
        if (p < e && *p == '.') {
            const char* const fraction = ++p;
            while (p < e && unsigned(*p - '0') < 10u) mant = mant * 10 + uint64_t(*p++ - '0');
            decimals = int(p - fraction);
            digits += decimals;
        }
        if (p == e && digits > 0 && digits <= 15) {
            static const double pow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
            const double m = double(mant);
            out = decimals > 0 ? m / pow10[decimals] : m;
            if (negative) out = -out;
            return true;
        }
    }
    v = trim(v);
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty() || v.size() > 64) return false;
    const char first = v.front();
    if (!((first >= '0' && first <= '9') || first == '-' || first == '.')) return false;   // no "nan", "inf"
    const auto r = std::from_chars(v.data(), v.data() + v.size(), out);
    if (r.ec == std::errc() && r.ptr == v.data() + v.size()) return std::isfinite(out);
    return parseNumber(v.data(), v.data() + v.size(), out);     // a decimal comma
}

// Both lines of a group when they end within the next 32 bytes (as most do); false, with
// nothing taken, otherwise.
bool Tagger::pair(std::string_view& code, std::string_view& value) {
#if defined(__SSE2__)
    if (limit_ - p_ < 32) return false;
    const __m128i eol = _mm_set1_epi8(eol_);
    const __m128i* q = reinterpret_cast<const __m128i*>(p_);
    uint32_t m = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(q), eol))) |
                 uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(q + 1), eol))) << 16;
    if (!(m & (m - 1))) return false;
    const char* const a = p_ + __builtin_ctz(m);
    m &= m - 1;
    const char* const b = p_ + __builtin_ctz(m);
    if (b >= end_) return false;
    code = std::string_view(p_, size_t(a - p_));
    value = std::string_view(a + 1, size_t(b - a - 1));
    if (!code.empty() && code.back() == '\r') code.remove_suffix(1);
    if (!value.empty() && value.back() == '\r') value.remove_suffix(1);
    p_ = b + 1;
    return true;
#else
    (void)code;
    (void)value;
    return false;
#endif
}

// The next line without its end; false when the input is used up.
bool Tagger::line(std::string_view& s) {
    const char* q = p_;
    for (;;) {
        q = findEol(q);
        if (q < end_ || eof_) break;
        const size_t at = size_t(q - p_);
        more();
        q = p_ + at;
    }
    if (p_ >= end_) return false;
    s = std::string_view(p_, size_t(q - p_));
    if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
    p_ = q < end_ ? q + 1 : end_;
    return true;
}

// The first line end at or after q, or end_. Lines are mostly short: sixteen bytes are
// looked at in one step.
const char* Tagger::findEol(const char* q) const {
#if defined(__SSE2__)
    const __m128i eol = _mm_set1_epi8(eol_);
    while (limit_ - q >= 16) {
        const unsigned m = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), eol)));
        if (m) return std::min(q + __builtin_ctz(m), end_);
        q += 16;
        if (q >= end_) return end_;
    }
#endif
    while (q < end_ && *q != eol_) ++q;
    return q;
}

// More of the file: the bytes still held (the entity being read from its type on, the line
// being read) moved to the front of the buffer, or into a larger one when they fill most
// of it, and as much read after them as fits. Every view into the buffer moves with them.
void Tagger::more() {
    if (eof_) return;
    const char* keep = p_;
    if (haveType_) keep = std::min(keep, type_.data());
    if (!groups_.empty()) keep = std::min(keep, groups_.front().value.data());
    if (!embedded_.empty()) keep = std::min(keep, embedded_.front().value.data());
    const size_t held = size_t(end_ - keep);
    char* to = buf_.get();
    if (held > cap_ - cap_ / 4) {
        cap_ *= 2;
        std::unique_ptr<char[]> bigger(new char[cap_ + kPad]);
        std::memcpy(bigger.get(), keep, held);
        to = bigger.get();
        moveViews(keep, to);
        buf_ = std::move(bigger);
    } else if (keep != to) {
        std::memmove(to, keep, held);
        moveViews(keep, to);
    }
    end_ = to + held;
    size_t room = std::min(cap_ - held, stopLeft_);
    while (room > 0) {
        const qint64 n = device_->read(const_cast<char*>(end_), qint64(room));
        if (n <= 0) { eof_ = true; break; }
        end_ += n;
        room -= size_t(n);
        readTotal_ += size_t(n);
        if (stopLeft_ != SIZE_MAX && (stopLeft_ -= size_t(n)) == 0) eof_ = true;
    }
    std::memset(const_cast<char*>(end_), 0, kPad);     // what a word-wide read past the end sees
    limit_ = end_ + kPad;
}

// Views from `from` on now start at `to`.
void Tagger::moveViews(const char* from, const char* to) {
    auto moved = [&](std::string_view v) { return std::string_view(to + (v.data() - from), v.size()); };
    p_ = to + (p_ - from);
    if (haveType_) type_ = moved(type_);
    for (Pair& g : groups_) g.value = moved(g.value);
    for (Pair& g : embedded_) g.value = moved(g.value);
}

} // namespace cad::dxf
