#pragma once
// DXF reading, first stage: the group pairs. The tagger cuts the file's lines (ended by LF,
// CR LF or CR alone) into group pairs, reads each number in place and collects the pairs of the
// record being read (a record runs from one "0" group to the next) until the record is whole;
// then the loader (cad_dxf_sections.h) takes it. The text of the drawing is decoded here too,
// from the drawing's code page. Internal to the DXF reader: the way in is cad_dxf_reader.h.
#include "platform/cad_drawing_model.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QIODevice;

namespace cad::dxf {

constexpr size_t kMaxValueLength = 8000;        // bytes of one text group (over 2,600 Korean characters in UTF-8)

inline const QString kTooLarge = QStringLiteral("도면이 너무 커서 열 수 없습니다.");
inline const QString kBadFormat = QStringLiteral("DXF 파일의 형식이 올바르지 않습니다.");

inline std::string_view trim(std::string_view s) {
    if (!s.empty() && s.front() > ' ' && s.back() > ' ') return s;       // nothing to take off
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The record types the reader knows, told apart once per record.
enum class Kind {
    Other, Section, Endsec, Layer, Block, Endblk, Seqend, Vertex, Line, Point, Circle, Arc, Ellipse, Polyline, Lwpolyline,
    Spline, Leader, Text, Attrib, Attdef, Mtext, Solid, Trace, Face3d, Insert, Dimension, Hatch, Image, AcadTable, Viewport,
    Count
};

Kind kindOf(std::string_view type);

struct Pair {
    int code;
    std::string_view value;
    double num;            // the value of a numeric group
};

// ---------------------------------------------------------------------------------------------
// Text of the drawing.

class TextDecoder {
public:
    TextDecoder(const std::string& version, const std::string& codePage);
    QString operator()(const std::string& raw) const;

private:
    QString inPieces(const std::string& raw, const QString& name) const;
    static QString decodeNamed(const QString& name, const QByteArray& bytes);
    static QString unescape(const QString& s);

    enum Mode { Utf8, Korean, Named, Guess } mode_ = Guess;
    QString named_;
    inline static const QString kKorean = QStringLiteral("windows-949");
    mutable std::unordered_map<std::string, QString> pieces_;   // decoded pieces of text
};

// ---------------------------------------------------------------------------------------------
// The record being read: its type, its groups in the file's order (numbers read), where the
// first group of each code lies, and apart from them the groups after an embedded object.
// The loaders of the kinds of entity read their groups from here.

class Record {
public:
    // The first group of the record with this code.
    const Pair* find(int code) const {
        if (code <= 0 || code >= 1000) return nullptr;
        const uint64_t at = first_[size_t(code)];
        return (at >> 32) == generation_ ? &groups_[size_t(uint32_t(at))] : nullptr;
    }
    double real(int code, double def = 0) const {
        const Pair* g = find(code);
        return g ? g->num : def;
    }
    static int toInt(double v) { return int(std::clamp(v, -1e9, 1e9)); }      // no overflow when negated or added
    int integer(int code, int def = 0) const {
        const Pair* g = find(code);
        return g ? toInt(g->num) : def;
    }
    static std::string text(std::string_view v) {
        std::string s(v.substr(0, kMaxValueLength));
        for (char& ch : s)
            if (ch == '\0') ch = ' ';
        return s;
    }
    std::string text(int code) const {
        const Pair* g = find(code);
        return g ? text(g->value) : std::string();
    }
    // The number of the first group of this code among groups `from` to `to`.
    double realIn(int code, size_t from, size_t to, double def = 0) const {
        for (size_t i = from; i < to; ++i)
            if (groups_[i].code == code) return groups_[i].num;
        return def;
    }
    // Points of repeated x and y groups in their order (a new point at each x).
    std::vector<QPointF> points(int xCode, int yCode, size_t from = 0, size_t to = SIZE_MAX) const;

    const std::vector<Pair>& groups() const { return groups_; }
    const std::vector<Pair>& embedded() const { return embedded_; }   // the groups after "101 Embedded Object"

protected:
    void clearGroups();

    std::string_view type_;            // the record being read
    bool haveType_ = false;
    std::vector<Pair> groups_;
    // Where each code's first group lies in groups_: the record's generation in the high half.
    uint64_t first_[1000] = {};
    uint32_t generation_ = 1;
    std::vector<Pair> embedded_;
    bool inEmbedded_ = false;
    bool broken_ = false;              // a number of the record's own could not be read
};

// ---------------------------------------------------------------------------------------------
// The tagger: walks the group pairs once and hands each whole record to flush(). The input is
// the file held whole, or a device read a piece at a time into a buffer of the tagger's own
// (what has been walked is dropped, the record being read is kept).

class Tagger : public Record {
public:
    virtual ~Tagger() = default;

    // The whole file in memory.
    void start(const QByteArray& bytes);
    // A file read `piece` bytes at a time.
    void start(QIODevice& device, size_t piece);

    // The first bytes of the input, for telling its kind.
    std::string_view head(size_t n) const { return std::string_view(p_, std::min(n, size_t(end_ - p_))); }

    // Reads on until the input ends, the end of file record, an error (false), or a record after
    // which flush() paused the reading: a later run() goes on from there.
    bool run(QString* error);

    bool sawEof() const { return sawEof_; }
    // The input ended in the middle of a group (a code without its value).
    bool ragged() const { return ragged_; }
    bool lfLines() const { return !crOnly_; }
    // Where the tagger stands, in bytes from where it started.
    size_t offset() const { return device_ ? readTotal_ - size_t(end_ - p_) : size_t(p_ - memory_); }
    // The input ends `at` bytes from the start (at or after offset()).
    void endAt(size_t at);

protected:
    // A whole record of this type, its groups in Record; false (with `error` set) stops reading.
    virtual bool flush(std::string_view type, QString* error) = 0;

    bool paused_ = false;              // set by flush(): run() returns once the next record has begun

private:
    // The inner loop's steps, defined beside run() and made part of it.
    Q_ALWAYS_INLINE bool number(std::string_view v, double& out) const;
    Q_ALWAYS_INLINE bool pair(std::string_view& code, std::string_view& value);
    Q_ALWAYS_INLINE bool line(std::string_view& s);
    Q_ALWAYS_INLINE const char* findEol(const char* q) const;
    void more();
    void moveViews(const char* from, const char* to);

    static constexpr size_t kPad = 64;
    QIODevice* device_ = nullptr;      // the file read a piece at a time, or none: all in memory
    std::unique_ptr<char[]> buf_;      // its buffer, kPad bytes longer than cap_
    size_t cap_ = 0;
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    const char* limit_ = nullptr;      // how far a word-wide read may go: end_, or the buffer's padding
    bool eof_ = true;
    char eol_ = '\n';
    bool crOnly_ = false;
    bool sawEof_ = false;
    bool ragged_ = false;
    const char* memory_ = nullptr;     // the input held whole: its start
    size_t readTotal_ = 0;             // bytes read from device_
    size_t stopLeft_ = SIZE_MAX;       // bytes still to read from it before the input ends
};

} // namespace cad::dxf
