#include "platform/cad_dxf_reader.h"

#include "platform/text_codec.h"

#include <QFileDevice>
#include <QIODevice>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cad {

namespace {

constexpr size_t kMaxValueLength = 8000;        // bytes of one text group (over 2,600 Korean characters in UTF-8)
constexpr size_t kMaxMTextLength = 64000;
constexpr size_t kMaxGroupsPerEntity = 4'000'000;
constexpr size_t kMaxEntities = 5'000'000;

const QString kTooLarge = QStringLiteral("도면이 너무 커서 열 수 없습니다.");
const QString kBadFormat = QStringLiteral("DXF 파일의 형식이 올바르지 않습니다.");

std::string_view trim(std::string_view s) {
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

struct Pair {
    int code;
    std::string_view value;
    double num;            // the value of a numeric group
};

// ---------------------------------------------------------------------------------------------
// What one entity gives the adapter, read from its groups.

struct Attributes {
    std::string_view layer;     // into the file's bytes, read while they are held
    int color = 256;
    int color24 = -1;
    bool paper = false;
    std::string_view getLayer() const { return layer; }
    int getColor() const { return color; }
    int getColor24() const { return color24; }
    bool isInPaperSpace() const { return paper; }
};
struct Extrusion {
    double dir[3] = {0, 0, 1};
    const double* getDirection() const { return dir; }
};
struct LayerData { std::string name; int flags = 0; bool off = false; };
struct BlockData { std::string name; int flags = 0; double bpx = 0, bpy = 0; };
struct PointData { double x = 0, y = 0, z = 0; };
struct LineData { double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0; };
struct ArcData { double cx = 0, cy = 0, cz = 0, radius = 0, angle1 = 0, angle2 = 0; };
struct CircleData { double cx = 0, cy = 0, cz = 0, radius = 0; };
struct EllipseData { double cx = 0, cy = 0, cz = 0, mx = 0, my = 0, mz = 0, ratio = 1, angle1 = 0, angle2 = 2 * M_PI; };
struct PolylineData { int flags = 0; unsigned m = 0, n = 0; double elevation = 0, width0 = 0, width1 = 0; };
struct VertexData {
    double x = 0, y = 0, z = 0, bulge = 0;
    double width0 = -1, width1 = -1;    // start and end width; negative: the polyline's own
    int flags = 0;
    int face[4] = {0, 0, 0, 0};         // a polyface mesh's face: vertex numbers from 1, negative for a hidden edge
};
struct SplineData { unsigned degree = 3; int flags = 0; };
struct ControlPointData { double x = 0, y = 0, z = 0, w = 1; };
struct FitPointData { double x = 0, y = 0, z = 0; };
struct KnotData { double k = 0; };
struct LeaderVertexData { double x = 0, y = 0, z = 0; };
struct TextData {
    double ipx = 0, ipy = 0, ipz = 0, apx = NAN, apy = NAN, apz = 0, height = 0, xScaleFactor = 1;
    int textGenerationFlags = 0, hJustification = 0, vJustification = 0;
    std::string text;
    double angle = 0;       // radians
};
struct MTextData {
    double ipx = 0, ipy = 0, ipz = 0, dirx = 0, diry = 0, dirz = 0, height = 0, width = 0;
    int attachmentPoint = 1;
    double lineSpacingFactor = 1;
    std::string text;
    double angle = 0;       // radians
    // Columns: 1 static (the text says where each column ends), 2 dynamic (the text flows from
    // one column into the next at the column's height); 0 none.
    int columnType = 0;
    double columnWidth = 0, gutter = 0, definedHeight = 0;
    bool autoHeight = true;
    std::vector<double> columnHeights;
};
struct TraceData { double x[4] = {}, y[4] = {}, z[4] = {}; };
// What a dimension's own groups say, for a drawing that leaves out the dimension's block.
struct DimensionData {
    std::string block;
    int kind = 0;                       // 70 & 7: 0 linear, 1 aligned, 2 angular, 3 diameter, 4 radius, 5 angular by 3 points, 6 ordinate
    bool ordinateX = false;             // 70 & 64
    QPointF p10, p11, p13, p14, p15;
    bool hasText = false;               // a text middle point (11) was given
    double angle = 0;                   // degrees, the dimension line of a linear dimension
    double measurement = -1;            // 42 when given
    std::string text;                   // 1: "" or "<>" for the measurement
};
struct InsertData {
    std::string name;
    double ipx = 0, ipy = 0, ipz = 0, sx = 1, sy = 1, sz = 1, angle = 0;   // angle in degrees
    int cols = 1, rows = 1;
    double colSp = 0, rowSp = 0;
};

// ---------------------------------------------------------------------------------------------
// Text of the drawing.

class TextDecoder {
public:
    TextDecoder(const std::string& version, const std::string& codePage) {
        QString cp = QString::fromLatin1(codePage.data(), qsizetype(codePage.size())).toUpper();
        const bool unicode = version >= "AC1021";        // 2007 and later are written in UTF-8
        if (unicode) mode_ = Utf8;
        else if (cp == QLatin1String("ANSI_949")) mode_ = Korean;
        else if (cp.startsWith(QLatin1String("ANSI_125"))) {
            mode_ = Named;
            named_ = QStringLiteral("windows-") + cp.mid(5);
        } else mode_ = Guess;
    }

    QString operator()(const std::string& raw) const {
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

private:
    // Text of a code page whose bytes below 0x80 are ASCII and never the first byte of a
    // character (the Korean page, the Windows pages of one byte): cut where an ASCII byte follows
    // an ASCII byte, each piece starts a character, so the pieces decode alone as in the whole.
    // The ASCII runs are taken as they are; the others (a few words of Hangul, mostly the same
    // ones: "대", "전", "도") are decoded once per drawing and kept.
    QString inPieces(const std::string& raw, const QString& name) const {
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

    static QString decodeNamed(const QString& name, const QByteArray& bytes) {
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
    static QString unescape(const QString& s) {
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

    enum Mode { Utf8, Korean, Named, Guess } mode_ = Guess;
    QString named_;
    inline static const QString kKorean = QStringLiteral("windows-949");
    mutable std::unordered_map<std::string, QString> pieces_;   // decoded pieces of text
};

// ---------------------------------------------------------------------------------------------
// The reader below calls into this adapter, which fills containers.

struct Ocs {
    bool identity = true;
    QTransform xf;        // entity coordinates (x, y at height z) to world x, y
    double nx = 0, ny = 0, nz = 1;

    static Ocs of(const double* dir, double z) {
        Ocs o;
        // Seen from above, as most are (the same as worked out below, signs of zero included).
        if (!dir || (dir[0] == 0 && dir[1] == 0 && dir[2] == 1 && !std::signbit(dir[0]) && !std::signbit(dir[1]))) return o;
        double nx = dir[0], ny = dir[1], nz = dir[2];
        const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (!(len > 1e-12) || !std::isfinite(len)) { nx = 0; ny = 0; nz = 1; }
        else { nx /= len; ny /= len; nz /= len; }
        o.nx = nx; o.ny = ny; o.nz = nz;
        if (std::abs(nx) < 1e-12 && std::abs(ny) < 1e-12 && nz > 0) {
            o.identity = true;
            return o;
        }
        // The arbitrary axis rule of the format.
        double ax, ay, az;
        if (std::abs(nx) < 1.0 / 64 && std::abs(ny) < 1.0 / 64) { ax = nz; ay = 0; az = -nx; }      // (0,1,0) x N
        else { ax = -ny; ay = nx; az = 0; }                                                         // (0,0,1) x N
        const double al = std::sqrt(ax * ax + ay * ay + az * az);
        ax /= al; ay /= al; az /= al;
        const double bx = ny * az - nz * ay, by = nz * ax - nx * az;
        o.identity = false;
        o.xf = QTransform(ax, ay, bx, by, finiteCoord(z) ? z * nx : 0, finiteCoord(z) ? z * ny : 0);
        return o;
    }
    QPointF map(const QPointF& p) const { return identity ? p : xf.map(p); }
    QPointF mapVector(const QPointF& v) const {
        if (identity) return v;
        return xf.map(v) - xf.map(QPointF(0, 0));
    }
};

class Reader;

class Adapter {
    friend class Reader;

public:
    Adapter(const TextDecoder& decode, size_t maxItems) : decode_(decode), maxItems_(maxItems) {
        model_.name = QStringLiteral("*Model_Space");
    }

    // An adapter for a part of the entities section read on its own (see readDxfFrom): it knows
    // the layers and blocks `base` knows so far; names it meets beyond them are its own, and
    // join() gives them their places in `base`.
    Adapter(const Adapter& base, const TextDecoder& decode) : decode_(decode), maxItems_(base.maxItems_) {
        model_.name = base.model_.name;
        layerIdx_ = base.layerIdx_;
        layerNames = base.layerNames;
        layers = base.layers;
        blockIdx_ = base.blockIdx_;
        blockNames = base.blockNames;
        defined_ = base.defined_;
        blocks.resize(base.blocks.size());
        dimTextHeight = base.dimTextHeight;
        dimDecimals = base.dimDecimals;
    }

    // What the part `p` read, taken in after everything read before it, as if it had been
    // read here: `layers0` and `blocks0` are the counts of layers and blocks `p` began with.
    void join(Adapter& p, size_t layers0, size_t blocks0) {
        std::vector<int> layer(p.layerNames.size()), block(p.blockNames.size());
        for (size_t j = 0; j < layer.size(); ++j) layer[j] = j < layers0 ? int(j) : layerIndex(p.layerNames[j]);
        for (size_t j = 0; j < block.size(); ++j) block[j] = j < blocks0 ? int(j) : blockIndex(p.blockNames[j]);
        auto L = [&](ShapeAttr a) {
            a.layer = layer[size_t(a.layer)];
            return a;
        };
        auto B = [&](int b) { return b >= 0 ? block[size_t(b)] : b; };
        Container& m = p.model_;
        if (placer_) {
            // Each kind in the order read: the builder orders the batches as if read in turns.
            for (const RawPoly& r : m.polys) placer_->placePoly(L(r.a), m.pts.data() + r.first, r.count, r.closed, r.fill);
            for (const RawArc& r : m.arcs) placer_->placeArc(L(r.a), r.arc);
            for (RawText& r : m.texts) placer_->placeText(L(r.a), std::move(r.text));
            for (const RawPoint& r : m.points) placer_->placePoint(L(r.a), r.p);
            for (RawInsert in : m.inserts) {
                in.a = L(in.a);
                in.block = B(in.block);
                model_.inserts.push_back(in);
            }
            if (m.hasZ) { model_.noteZ(m.zmin); model_.noteZ(m.zmax); }
        } else {
            append(model_, m, L, B);
        }
        append(paper_, p.paper_, L, B);
        m = Container();
        p.paper_ = Container();
        for (const auto& [name, n] : p.skipped) {
            const QByteArray type = name.toLatin1();
            skippedCount_.add(skipped, std::string_view(type.constData(), size_t(type.size())), kindOf(std::string_view(type.constData(), size_t(type.size()))), n);
        }
        for (const auto& [name, n] : p.drawn) {
            const QByteArray type = name.toLatin1();
            drawnCount_.add(drawn, std::string_view(type.constData(), size_t(type.size())), kindOf(std::string_view(type.constData(), size_t(type.size()))), n);
        }
        for (int b : p.pendingInserts_) pendingInserts_.push_back(B(b));
        for (PendingDimension& pd : p.pendingDimensions_) {
            pd.a = L(pd.a);
            pd.block = B(pd.block);
            pendingDimensions_.push_back(std::move(pd));
        }
        items_ += p.items_;
        if (items_ > maxItems_ || p.overBudget) overBudget = true;
    }

    Attributes attributes;      // of the entity being read
    Extrusion extrusion;
    const Extrusion* getExtrusion() const { return &extrusion; }

    // The model space's shapes from here on go to `placer` as they are read.
    void placeWith(ModelBuilder* placer) { placer_ = placer; }
    size_t modelShapes() const { return model_.shapeCount() + (placer_ ? placer_->placedCount() : 0); }

    std::vector<Container> blocks;
    std::vector<std::string> blockNames;
    std::vector<std::string> layerNames;
    std::vector<LayerInfo> layers;
    Container model_, paper_;
    bool overBudget = false;

    int layerIndex(std::string_view raw) {
        const std::string_view name = raw.empty() ? std::string_view("0") : raw;
        auto it = layerIdx_.find(name);
        if (it != layerIdx_.end()) return it->second;
        const int i = int(layers.size());
        layerIdx_.emplace(std::string(name), i);
        layerNames.emplace_back(name);
        LayerInfo info;
        info.name = decode_(std::string(name));
        info.color.aci = 7;
        layers.push_back(info);
        return i;
    }

    int blockIndex(const std::string& name) {
        auto it = blockIdx_.find(name);
        if (it != blockIdx_.end()) return it->second;
        const int i = int(blocks.size());
        blockIdx_.emplace(name, i);
        blockNames.push_back(name);
        blocks.emplace_back();
        blocks.back().name = decode_(name);
        defined_.push_back(0);
        return i;
    }

    void addLayer(const LayerData& d, const Attributes& a) {
        const int i = layerIndex(d.name);
        LayerInfo& l = layers[size_t(i)];
        const ColorSpec before = l.color;
        if (!d.name.empty()) l.name = decode_(d.name);     // the table's spelling of the name
        int aci = a.getColor();
        l.visible = !(aci < 0 || d.off || (d.flags & 1));
        aci = std::abs(aci);
        l.color.aci = (aci == 0 || aci > 255) ? 7 : aci;
        l.color.rgb24 = a.getColor24() >= 0 ? (a.getColor24() & 0xFFFFFF) : -1;
        if (placer_) placer_->layerColorSet(i, before);
    }

    void addBlock(const BlockData& d) {
        const int i = blockIndex(d.name);
        finishPolyline();
        inBlock_ = true;
        if (defined_[size_t(i)]) { current_ = -1; scratch_ = Container(); return; }   // second definition
        defined_[size_t(i)] = 1;
        Container& c = blocks[size_t(i)];
        c.base = QPointF(d.bpx, d.bpy);
        if (!finitePoint(c.base)) c.base = QPointF();
        current_ = (d.flags & 4) ? -1 : i;      // external references are not in this file
    }
    void endBlock() {
        finishPolyline();
        current_ = -1;
        inBlock_ = false;
    }

    void addPoint(const PointData& d) {
        const QPointF p(d.x, d.y);
        if (!finitePoint(p) || !spend(1)) return;
        Container& c = target();
        putPoint(c, attr(), p);
        c.noteZ(d.z);
    }

    void addLine(const LineData& d) {
        addPoly({QPointF(d.x1, d.y1), QPointF(d.x2, d.y2)}, false, false, Ocs());
        target().noteZ(d.z1);
        target().noteZ(d.z2);
    }

    void addArc(const ArcData& d) {
        double sweep = d.angle2 - d.angle1;
        if (!std::isfinite(sweep)) return;
        sweep = std::fmod(sweep, 360.0);
        if (sweep <= 0) sweep += 360.0;
        addCircular(d.cx, d.cy, d.cz, d.radius, d.angle1 * M_PI / 180, sweep * M_PI / 180);
    }
    void addCircle(const CircleData& d) { addCircular(d.cx, d.cy, d.cz, d.radius, 0, 2 * M_PI); }

    void addEllipse(const EllipseData& d) {
        const QPointF c(d.cx, d.cy), m(d.mx, d.my);
        if (!finitePoint(c) || !finitePoint(m) || !finiteCoord(d.ratio) || !std::isfinite(d.angle1) || !std::isfinite(d.angle2))
            return;
        const Ocs o = Ocs::of(getExtrusion()->getDirection(), 0);
        // Minor axis: ratio times the normal crossed with the major axis (WCS), seen from above.
        const double ux = o.ny * d.mz - o.nz * d.my;
        const double uy = o.nz * d.mx - o.nx * d.mz;
        double sweep = std::fmod(d.angle2 - d.angle1, 2 * M_PI);
        if (sweep <= 1e-12) sweep += 2 * M_PI;
        Arc a;
        a.c = c;
        a.u = m;
        a.v = QPointF(ux, uy) * std::abs(d.ratio);
        a.t0 = d.angle1;
        a.sweep = sweep;
        addArc(a);
        target().noteZ(d.cz);
    }

    // An old-style polyline: its vertices follow as records of their own up to its end of
    // sequence (or, in a file that leaves that out, up to the next entity).
    void addPolyline(const PolylineData& d) {
        finishPolyline();
        poly_.open = true;
        poly_.paper = attributes.isInPaperSpace();
        poly_.flags = d.flags;
        poly_.m = d.m;
        poly_.n = d.n;
        poly_.width0 = std::isfinite(d.width0) ? std::max(0.0, d.width0) : 0;
        poly_.width1 = std::isfinite(d.width1) ? std::max(0.0, d.width1) : 0;
        poly_.ocs = Ocs::of(getExtrusion()->getDirection(), d.elevation);
        if (!(d.flags & (8 | 16 | 64))) target().noteZ(d.elevation);
        poly_.a = attr();
        poly_.v.clear();
        poly_.faces.clear();
    }
    bool polylineOpen() const { return poly_.open; }
    bool inBlock() const { return inBlock_; }
    void addVertex(const VertexData& d) {
        if (!poly_.open) return;
        if (!spend(1)) return;
        // A face record of a polyface mesh names its corners; it is no corner itself.
        if ((poly_.flags & 64) && (d.flags & 128) && !(d.flags & 64)) {
            poly_.faces.push_back({d.face[0], d.face[1], d.face[2], d.face[3]});
            return;
        }
        // The frame of a spline-fit polyline is not drawn, only the points fitted along it.
        if ((poly_.flags & 4) && (d.flags & 16)) return;
        PolyVertex v;
        v.p = QPointF(d.x, d.y);
        v.z = d.z;
        v.bulge = d.bulge;
        v.w0 = d.width0 >= 0 ? d.width0 : poly_.width0;
        v.w1 = d.width1 >= 0 ? d.width1 : poly_.width1;
        poly_.v.push_back(v);
    }
    void endEntity() {
        finishPolyline();
        finishSpline();
        finishLeader();
    }
    void endSequence() { finishPolyline(); }

    void addSpline(const SplineData& d) {
        finishSpline();
        spline_ = SplineState();
        spline_.open = true;
        spline_.degree = int(std::min(d.degree, 10u));
        spline_.closed = d.flags & 1;
        spline_.a = attr();
    }
    void addControlPoint(const ControlPointData& d) {
        if (spline_.open && spend(1)) spline_.ctrl.push_back({d.x, d.y, d.z, d.w});
    }
    void addFitPoint(const FitPointData& d) {
        if (spline_.open && spend(1)) spline_.fit.push_back(QPointF(d.x, d.y));
    }
    void addKnot(const KnotData& d) {
        if (spline_.open) spline_.knots.push_back(d.k);
    }

    void addLeader(const int&) {
        finishLeader();
        leader_.open = true;
        leader_.a = attr();
        leader_.pts.clear();
    }
    void addLeaderVertex(const LeaderVertexData& d) {
        if (leader_.open && spend(1)) leader_.pts.push_back(QPointF(d.x, d.y));
    }

    void addText(const TextData& d) { text(d); }
    void addAttribute(const TextData& d) { text(d); }

    void addMText(const MTextData& d) {
        const QPointF p(d.ipx, d.ipy);
        const double h = d.height;
        if (!finitePoint(p) || !(h > 0) || !finiteCoord(h)) return;
        double angle = d.angle;
        if ((d.dirx != 0 || d.diry != 0) && std::isfinite(d.dirx) && std::isfinite(d.diry)) angle = std::atan2(d.diry, d.dirx);
        if (!std::isfinite(angle)) angle = 0;
        const QPointF xdir(std::cos(angle), std::sin(angle));
        const QPointF ydir(-xdir.y(), xdir.x());
        const int attach = std::clamp(d.attachmentPoint, 1, 9);
        const int halign = (attach - 1) % 3;
        const double factor = (d.lineSpacingFactor > 0.25 && d.lineSpacingFactor < 4) ? d.lineSpacingFactor : 1.0;
        const double step = h * 5.0 / 3.0 * factor;
        const bool columns = (d.columnType == 1 || d.columnType == 2) && d.columnWidth > 0 && finiteCoord(d.columnWidth);
        const double boxWidth = columns ? d.columnWidth : d.width;
        auto wrapped = [&](const std::string& raw) {
            QStringList lines = plainDxfText(decode_(raw), true).split(QLatin1Char('\n'));
            if (boxWidth > 0 && finiteCoord(boxWidth)) lines = wrapLines(lines, boxWidth / h);
            return lines;
        };
        // The lines of each column.
        std::vector<QStringList> cols;
        if (columns && d.columnType == 1) {
            // Static columns end where the text says (\N); the last column takes the rest.
            size_t from = 0;
            while (from <= d.text.size()) {
                const size_t at = d.text.find("\\N", from);
                cols.push_back(wrapped(d.text.substr(from, at == std::string::npos ? std::string::npos : at - from)));
                if (at == std::string::npos || cols.size() >= 1000) break;
                from = at + 2;
            }
        } else if (columns) {
            // Dynamic columns: the lines flow on into the next column at the column's height.
            const QStringList all = wrapped(d.text);
            qsizetype i = 0;
            for (size_t k = 0; i < all.size() && k < 1000; ++k) {
                double limit = d.autoHeight ? d.definedHeight : (k < d.columnHeights.size() ? d.columnHeights[k] : 0);
                qsizetype fit = all.size() - i;
                if (limit > 0 && finiteCoord(limit)) fit = std::max<qsizetype>(1, qsizetype(std::floor((limit - h) / step + 1e-9)) + 1);
                cols.push_back(all.mid(i, fit));
                i += fit;
            }
        } else {
            cols.push_back(wrapped(d.text));
        }
        for (size_t k = 0; k < cols.size(); ++k) {
            const QStringList& lines = cols[k];
            // With columns every column hangs from the top; a single block by its attachment.
            const int row = columns ? 0 : (attach - 1) / 3;      // 0 top, 1 middle, 2 bottom
            const double blockHeight = h + step * double(lines.size() - 1);
            double first = 0;                                  // baseline of the first line below the point
            if (row == 0) first = -h;
            else if (row == 1) first = blockHeight / 2 - h;
            else first = blockHeight - h;
            const QPointF origin = p + xdir * (double(k) * (d.columnWidth + d.gutter));
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (lines[i].trimmed().isEmpty()) continue;
                Text t;
                t.xAxis = xdir * h;
                t.yAxis = ydir * h;
                t.origin = origin + ydir * (first - step * double(i));
                t.halign = halign;
                t.text = lines[i];
                addTextShape(t, Ocs());
            }
        }
        target().noteZ(d.ipz);
    }

    // A character of a script written without blanks between words (Hangul, Han, Kana): a
    // line may break beside it.
    static bool breaksAnywhere(QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x1100 && u <= 0x11FF) || (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xA960 && u <= 0xA97F) ||
               (u >= 0xAC00 && u <= 0xD7FF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF);
    }

    // Paragraphs broken into lines no wider than `width` text heights at the blanks. A word
    // that fits stays whole and goes to the next line; a word wider than the box is broken
    // only beside Hangul or Han characters (a run of Korean without blanks breaks anywhere), a
    // Latin word stays whole and runs past the box.
    static QStringList wrapLines(const QStringList& paragraphs, double width) {
        QStringList out;
        for (const QString& para : paragraphs) {
            if (textAdvance(para) <= width) { out << para; continue; }
            QString line;
            double lineWidth = 0;
            auto push = [&] {
                out << line;
                line.clear();
                lineWidth = 0;
            };
            qsizetype i = 0;
            while (i < para.size()) {
                qsizetype j = i;
                while (j < para.size() && para[j] != QLatin1Char(' ')) ++j;
                qsizetype k = j;
                while (k < para.size() && para[k] == QLatin1Char(' ')) ++k;
                const QString word = para.mid(i, j - i), gap = para.mid(j, k - j);
                const double ww = textAdvance(word);
                if (!line.isEmpty() && lineWidth + ww > width) push();
                if (ww > width && word.size() > 1) {
                    // Too wide for any line: pieces between the places it may break.
                    qsizetype a = 0;
                    while (a < word.size()) {
                        qsizetype b = a + 1;
                        while (b < word.size() && !breaksAnywhere(word[b - 1]) && !breaksAnywhere(word[b])) ++b;
                        const QString piece = word.mid(a, b - a);
                        const double pw = textAdvance(piece);
                        if (!line.isEmpty() && lineWidth + pw > width) push();
                        line += piece;
                        lineWidth += pw;
                        a = b;
                    }
                } else {
                    line += word;
                    lineWidth += ww;
                }
                if (!gap.isEmpty()) {
                    line += gap;
                    lineWidth += textAdvance(gap);
                }
                i = k;
            }
            if (!line.trimmed().isEmpty()) out << line;
        }
        return out;
    }

    void addSolid(const TraceData& d) { quad(d, true, true); }
    void addTrace(const TraceData& d) { quad(d, true, true); }
    void add3dFace(const TraceData& d) { quad(d, false, false); }

    // The insert's block, -1 when the placement cannot be drawn.
    int addInsert(const InsertData& d) {
        if (!spend(1)) return -1;
        const QPointF ip(d.ipx, d.ipy);
        const double big = 1e9;
        if (!finitePoint(ip) || !std::isfinite(d.sx) || !std::isfinite(d.sy) || std::abs(d.sx) > big ||
            std::abs(d.sy) > big || !std::isfinite(d.angle) || !finiteCoord(d.colSp) || !finiteCoord(d.rowSp))
            return -1;
        RawInsert in;
        in.a = attr();
        in.block = blockIndex(d.name);
        const Ocs o = Ocs::of(getExtrusion()->getDirection(), d.ipz);
        QTransform xf;
        xf.scale(d.sx == 0 ? 1 : d.sx, d.sy == 0 ? 1 : d.sy);
        QTransform rot;
        rot.rotate(std::fmod(d.angle, 360.0));
        xf = xf * rot * QTransform::fromTranslate(ip.x(), ip.y());
        if (!o.identity) xf = xf * o.xf;
        in.xf = xf;
        in.cols = std::clamp(d.cols, 1, 32767);
        in.rows = std::clamp(d.rows, 1, 32767);
        const QPointF colDir = rot.map(QPointF(d.colSp, 0)), rowDir = rot.map(QPointF(0, d.rowSp));
        in.colStep = o.mapVector(colDir);
        in.rowStep = o.mapVector(rowDir);
        in.z = finiteCoord(d.ipz) ? d.ipz : 0;
        target().inserts.push_back(in);
        return in.block;
    }

private:
    struct PolyVertex { QPointF p; double z = 0; double bulge = 0; double w0 = 0, w1 = 0; };
    struct Face { int v[4]; };
    struct PolyState {
        bool open = false;
        bool paper = false;
        int flags = 0;
        unsigned m = 0, n = 0;
        double width0 = 0, width1 = 0;
        Ocs ocs;
        ShapeAttr a;
        std::vector<PolyVertex> v;
        std::vector<Face> faces;
    };
    struct Ctrl { double x, y, z, w; };
    struct SplineState {
        bool open = false;
        int degree = 3;
        bool closed = false;
        ShapeAttr a;
        std::vector<Ctrl> ctrl;
        std::vector<QPointF> fit;
        std::vector<double> knots;
    };
    struct LeaderState { bool open = false; ShapeAttr a; std::vector<QPointF> pts; };

    Container& target() {
        if (into_ != kNone) {
            if (into_ >= 0 && size_t(into_) < blocks.size()) return blocks[size_t(into_)];
            return into_ == kModel ? model_ : into_ == kPaper ? paper_ : scratch_;
        }
        // Blocks are held by index: a new block name read inside a block may move the list.
        if (inBlock_) return current_ >= 0 ? blocks[size_t(current_)] : scratch_;
        const bool paper = paperFor_ >= 0 ? paperFor_ == 1 : attributes.isInPaperSpace();
        return paper ? paper_ : model_;
    }

    ShapeAttr attr() {
        const Attributes& a = attributes;         // the current entity's, set by the reader
        ShapeAttr s;
        s.layer = recentLayer(a.getLayer());
        int aci = a.getColor();
        s.color.aci = (aci < 0 || aci > 256) ? 256 : aci;
        s.color.rgb24 = a.getColor24() >= 0 ? (a.getColor24() & 0xFFFFFF) : -1;
        return s;
    }

    // Shapes of the model space go straight into the drawing's batches when the builder places
    // them as they are read; any other container keeps its own.
    bool direct(const Container& c) const { return placer_ && &c == &model_; }
    void putPoint(Container& c, const ShapeAttr& a, const QPointF& p) {
        if (direct(c)) placer_->placePoint(a, p);
        else c.points.push_back({a, p});
    }

    bool spend(size_t n) {
        items_ += n;
        if (items_ > maxItems_) overBudget = true;
        return !overBudget;
    }

    void addPoly(std::initializer_list<QPointF> pts, bool closed, bool fill, const Ocs& o, const ShapeAttr* a = nullptr) {
        addPolyRange(pts.begin(), pts.size(), closed, fill, o, a);
    }
    void addPolyRange(const QPointF* pts, size_t n, bool closed, bool fill, const Ocs& o, const ShapeAttr* a = nullptr) {
        if (n == 0 || !spend(n)) return;
        for (size_t i = 0; i < n; ++i)
            if (!finitePoint(pts[i])) return;
        Container& c = target();
        RawPoly rp;
        rp.a = a ? *a : attr();
        if (direct(c)) {
            const QPointF* v = pts;
            if (!o.identity) {
                mapped_.resize(n);
                for (size_t i = 0; i < n; ++i) mapped_[i] = o.map(pts[i]);
                v = mapped_.data();
            }
            placer_->placePoly(rp.a, v, uint32_t(n), closed, fill);
            return;
        }
        rp.first = uint32_t(c.pts.size());
        rp.count = uint32_t(n);
        rp.closed = closed;
        rp.fill = fill;
        for (size_t i = 0; i < n; ++i) c.pts.push_back(o.map(pts[i]));
        c.polys.push_back(rp);
    }

    void addArc(const Arc& a, const ShapeAttr* at = nullptr) {
        if (!spend(4)) return;
        Container& c = target();
        const ShapeAttr s = at ? *at : attr();
        if (direct(c)) placer_->placeArc(s, a);
        else c.arcs.push_back({s, a});
    }

    void addCircular(double cx, double cy, double cz, double r, double t0, double sweep) {
        const QPointF c(cx, cy);
        if (!finitePoint(c) || !finiteCoord(r) || r <= 0) return;
        const Ocs o = Ocs::of(getExtrusion()->getDirection(), cz);
        Arc a;
        a.c = o.map(c);
        a.u = o.mapVector(QPointF(r, 0));
        a.v = o.mapVector(QPointF(0, r));
        a.t0 = t0;
        a.sweep = sweep;
        addArc(a);
        target().noteZ(cz);
    }

    void quad(const TraceData& d, bool fill, bool swap) {
        QPointF p[4];
        for (int i = 0; i < 4; ++i) p[i] = QPointF(d.x[i], d.y[i]);
        if (swap) std::swap(p[2], p[3]);       // corners 3 and 4 of a solid run crosswise
        const Ocs o = fill ? Ocs::of(getExtrusion()->getDirection(), d.z[0]) : Ocs();
        addPolyRange(p, 4, true, fill, o);
        for (int i = 0; i < 4; ++i) target().noteZ(d.z[i]);
    }

    void text(const TextData& d) {
        const QPointF ip(d.ipx, d.ipy);
        QPointF p = ip;
        const bool aligned = d.hJustification != 0 || d.vJustification != 0;
        const QPointF ap(d.apx, d.apy);
        // Aligned (3) and fitted (5) text run from the first point to the second.
        const bool between = (d.hJustification == 3 || d.hJustification == 5) && finitePoint(ap) && ap != ip;
        if (aligned && d.hJustification != 3 && d.hJustification != 5 && finitePoint(ap)) p = ap;
        const double h = d.height;
        if (!finitePoint(p) || !(h > 0) || !finiteCoord(h)) return;
        double angle = std::isfinite(d.angle) ? d.angle : 0;
        double wf = (d.xScaleFactor > 0.01 && d.xScaleFactor < 100) ? d.xScaleFactor : 1.0;
        Text t;
        t.text = plainDxfText(decode_(d.text), false);
        if (t.text.trimmed().isEmpty()) return;
        t.advance = float(textAdvance(t.text));
        double height = h;
        if (between) {
            angle = std::atan2(ap.y() - ip.y(), ap.x() - ip.x());
            const double length = std::hypot(ap.x() - ip.x(), ap.y() - ip.y());
            const double natural = double(t.advance) * h * wf;
            if (natural > 0 && std::isfinite(length / natural)) {
                if (d.hJustification == 3) height = h * length / natural;      // aligned: the whole text scaled
                else wf *= length / natural;                                 // fitted: only its width
            }
            if (!finiteCoord(height) || !(height > 0) || !finiteCoord(wf)) return;
        }
        const QPointF xdir(std::cos(angle), std::sin(angle));
        const QPointF ydir(-xdir.y(), xdir.x());
        t.xAxis = xdir * (height * wf);
        t.yAxis = ydir * height;
        if (d.textGenerationFlags & 2) t.xAxis = -t.xAxis;     // mirrored
        if (d.textGenerationFlags & 4) t.yAxis = -t.yAxis;     // upside down
        double shift = 0;                                       // baseline above the point, in heights
        switch (between ? 0 : d.vJustification) {
        case 1: shift = 0.3; break;
        case 2: shift = -0.5; break;
        case 3: shift = -1.0; break;
        default: break;
        }
        if (d.hJustification == 4) shift = -0.5;                // "middle": centred both ways
        t.origin = p + t.yAxis * shift;
        t.halign = (d.hJustification == 1 || d.hJustification == 4) ? 1 : d.hJustification == 2 ? 2 : 0;
        addTextShape(t, Ocs::of(getExtrusion()->getDirection(), d.ipz));
        target().noteZ(d.ipz);
    }

    void addTextShape(Text t, const Ocs& o, const ShapeAttr* a = nullptr) {
        if (!spend(4)) return;
        t.advance = float(textAdvance(t.text));
        if (!o.identity) {
            t.origin = o.map(t.origin);
            t.xAxis = o.mapVector(t.xAxis);
            t.yAxis = o.mapVector(t.yAxis);
        }
        Container& c = target();
        const ShapeAttr s = a ? *a : attr();
        if (direct(c)) placer_->placeText(s, std::move(t));
        else c.texts.push_back({s, std::move(t)});
    }

    void finishPolyline() {
        if (!poly_.open) return;
        poly_.open = false;
        std::vector<PolyVertex> v;
        v.swap(poly_.v);
        paperFor_ = poly_.paper ? 1 : 0;     // where the polyline began, whatever its vertices say
        emitPolyline(v);
        paperFor_ = -1;
        v.clear();
        poly_.v.swap(v);           // its capacity serves the next polyline
    }

    void emitPolyline(const std::vector<PolyVertex>& v) {
        const ShapeAttr a = poly_.a;
        const int flags = poly_.flags;
        Container& c = target();
        for (const PolyVertex& pv : v) c.noteZ((flags & (8 | 16 | 64)) ? pv.z : 0);
        if (v.empty()) return;
        if (flags & 64) {                      // polyface mesh: each face as its outline
            emitFaces(v, a);
            return;
        }
        if (flags & 16) {                      // polygon mesh: m rows of n vertices
            const size_t m = poly_.m, n = poly_.n;
            if (m == 0 || n == 0 || m * n > v.size()) return;
            std::vector<QPointF> run;
            for (size_t i = 0; i < m; ++i) {
                run.clear();
                for (size_t k = 0; k < n; ++k) run.push_back(v[i * n + k].p);
                addPolyRange(run.data(), run.size(), flags & 32, false, Ocs(), &a);
            }
            for (size_t k = 0; k < n; ++k) {
                run.clear();
                for (size_t i = 0; i < m; ++i) run.push_back(v[i * n + k].p);
                addPolyRange(run.data(), run.size(), flags & 1, false, Ocs(), &a);
            }
            return;
        }
        const Ocs o = (flags & 8) ? Ocs() : poly_.ocs;
        if (!(flags & 8)) {
            bool wide = false;
            for (const PolyVertex& pv : v)
                if (pv.w0 > 0 || pv.w1 > 0) { wide = true; break; }
            if (wide) { emitWide(v, flags & 1, o, a); return; }
        }
        emitBulged(v, flags & 1, o, a);
    }

    // The faces of a polyface mesh, seen from above: the edges between a face's corners,
    // without the edges the file marks hidden (a negative corner number hides the edge that
    // starts there). A mesh without face records shows its corners.
    void emitFaces(const std::vector<PolyVertex>& v, const ShapeAttr& a) {
        Container& c = target();
        if (poly_.faces.empty()) {
            for (const PolyVertex& pv : v)
                if (finitePoint(pv.p) && spend(1)) putPoint(c, a, pv.p);
            return;
        }
        std::vector<QPointF> ends;
        for (const Face& f : poly_.faces) {
            int corners[4];
            int n = 0;
            for (int k = 0; k < 4; ++k)
                if (f.v[k] != 0) corners[n++] = f.v[k];
            if (n == 0) continue;
            auto at = [&](int k, QPointF& p) {
                const int i = std::abs(corners[k]) - 1;
                if (i < 0 || size_t(i) >= v.size()) return false;
                p = v[size_t(i)].p;
                return true;
            };
            if (n == 1) {
                QPointF p;
                if (at(0, p) && finitePoint(p) && spend(1)) putPoint(c, a, p);
                continue;
            }
            for (int k = 0; k < n; ++k) {
                if (corners[k] < 0) continue;              // a hidden edge
                if (n == 2 && k == 1) break;               // a two-corner face is one edge
                QPointF p, q;
                if (!at(k, p) || !at((k + 1) % n, q)) continue;
                ends.push_back(p);
                ends.push_back(q);
            }
        }
        for (size_t i = 0; i + 1 < ends.size(); i += 2) addPolyRange(&ends[i], 2, false, false, Ocs(), &a);
    }

    // A polyline with widths: every segment a filled band from its start width to its end
    // width, a bulged one along its arc.
    void emitWide(const std::vector<PolyVertex>& v, bool closed, const Ocs& o, const ShapeAttr& a) {
        const size_t n = v.size();
        if (n == 1) {
            if (finitePoint(v[0].p) && spend(1)) putPoint(target(), a, o.map(v[0].p));
            return;
        }
        const size_t segs = closed ? n : n - 1;
        std::vector<QPointF> left, right;
        for (size_t i = 0; i < segs; ++i) {
            const PolyVertex& p0 = v[i];
            const PolyVertex& p1 = v[(i + 1) % n];
            if (!finitePoint(p0.p) || !finitePoint(p1.p) || p0.p == p1.p) continue;
            const double w0 = finiteCoord(p0.w0) ? p0.w0 : 0, w1 = finiteCoord(p0.w1) ? p0.w1 : 0;
            double b = std::isfinite(p0.bulge) ? std::clamp(p0.bulge, -1e6, 1e6) : 0;
            left.clear();
            right.clear();
            if (std::abs(b) < 1e-9) {
                const QPointF d = p1.p - p0.p;
                const double len = std::hypot(d.x(), d.y());
                const QPointF nrm(-d.y() / len, d.x() / len);
                if (w0 <= 0 && w1 <= 0) { addPoly({p0.p, p1.p}, false, false, o, &a); continue; }
                addPoly({p0.p + nrm * (w0 / 2), p1.p + nrm * (w1 / 2), p1.p - nrm * (w1 / 2), p0.p - nrm * (w0 / 2)}, true, true, o, &a);
                continue;
            }
            const QPointF d = p1.p - p0.p;
            const double len = std::hypot(d.x(), d.y());
            const QPointF c = (p0.p + p1.p) / 2 + QPointF(-d.y() / len, d.x() / len) * (len / 2 * (1 - b * b) / (2 * b));
            const double r = std::hypot(p0.p.x() - c.x(), p0.p.y() - c.y());
            if (!finitePoint(c) || !finiteCoord(r)) continue;
            const double t0 = std::atan2(p0.p.y() - c.y(), p0.p.x() - c.x()), sweep = 4 * std::atan(b);
            const int steps = int(std::clamp(std::ceil(std::abs(sweep) / (2 * M_PI) * 72), 2.0, 288.0));
            for (int k = 0; k <= steps; ++k) {
                const double f = double(k) / steps, t = t0 + sweep * f;
                const double w = (w0 + (w1 - w0) * f) / 2;
                const QPointF dir(std::cos(t), std::sin(t));
                left.push_back(c + dir * (r + w));
                right.push_back(c + dir * std::max(0.0, r - w));
            }
            if (w0 <= 0 && w1 <= 0) {
                std::vector<QPointF> mid;
                for (int k = 0; k <= steps; ++k) mid.push_back((left[size_t(k)] + right[size_t(k)]) / 2);
                addPolyRange(mid.data(), mid.size(), false, false, o, &a);
                continue;
            }
            left.insert(left.end(), right.rbegin(), right.rend());
            addPolyRange(left.data(), left.size(), true, true, o, &a);
        }
    }

    // Straight runs become polylines, bulged segments arcs.
    void emitBulged(const std::vector<PolyVertex>& v, bool closed, const Ocs& o, const ShapeAttr& a) {
        std::vector<QPointF>& run = run_;
        run.clear();
        const size_t n = v.size();
        const size_t segs = closed ? n : n - 1;
        auto flush = [&] {
            if (run.size() >= 2) addPolyRange(run.data(), run.size(), false, false, o, &a);
            run.clear();
        };
        if (n == 1) {
            if (finitePoint(v[0].p) && spend(1)) putPoint(target(), a, o.map(v[0].p));
            return;
        }
        for (size_t i = 0; i < segs; ++i) {
            const PolyVertex& p0 = v[i];
            const PolyVertex& p1 = v[(i + 1) % n];
            double b = p0.bulge;
            if (!std::isfinite(b)) b = 0;
            b = std::clamp(b, -1e6, 1e6);
            if (std::abs(b) < 1e-9 || !finitePoint(p0.p) || !finitePoint(p1.p) || p0.p == p1.p) {
                if (run.empty()) run.push_back(p0.p);
                run.push_back(p1.p);
                continue;
            }
            flush();
            const QPointF d = p1.p - p0.p;
            const double len = std::hypot(d.x(), d.y());
            const QPointF mid = (p0.p + p1.p) / 2;
            const QPointF left(-d.y() / len, d.x() / len);
            const double h = len / 2 * (1 - b * b) / (2 * b);
            const QPointF c = mid + left * h;
            const double r = std::hypot(p0.p.x() - c.x(), p0.p.y() - c.y());
            if (!finitePoint(c) || !finiteCoord(r)) continue;
            Arc arc;
            arc.c = o.map(c);
            arc.u = o.mapVector(QPointF(r, 0));
            arc.v = o.mapVector(QPointF(0, r));
            arc.t0 = std::atan2(p0.p.y() - c.y(), p0.p.x() - c.x());
            arc.sweep = 4 * std::atan(b);
            addArc(arc, &a);
        }
        flush();
    }

    void finishSpline() {
        if (!spline_.open) return;
        spline_.open = false;
        SplineState s = std::move(spline_);
        spline_ = SplineState();
        bool knotsOk = false;
        const std::vector<QPointF> pts = sampleSpline(s, &knotsOk);
        for (const Ctrl& c : s.ctrl) target().noteZ(c.z);
        if (pts.size() >= 2) addPolyRange(pts.data(), pts.size(), s.closed && !knotsOk, false, Ocs(), &s.a);
    }

public:
    // Points along a spline: sampled when its knots are sound, else its fit points or its
    // control points.
    static std::vector<QPointF> sampleSpline(const SplineState& s, bool* sound = nullptr) {
        std::vector<QPointF> pts;
        const size_t nc = s.ctrl.size();
        const int p = std::max(1, s.degree);
        bool knotsOk = nc >= size_t(p) + 1 && s.knots.size() == nc + size_t(p) + 1;
        for (size_t i = 1; knotsOk && i < s.knots.size(); ++i)
            if (!std::isfinite(s.knots[i]) || s.knots[i] < s.knots[i - 1]) knotsOk = false;
        if (knotsOk && s.knots[size_t(p)] >= s.knots[nc]) knotsOk = false;
        if (sound) *sound = knotsOk;
        if (knotsOk) {
            // Sampled with de Boor's rule in homogeneous coordinates (rational splines included).
            const size_t samples = std::min<size_t>(std::max<size_t>(nc * 8, 16), 4096);
            const double u0 = s.knots[size_t(p)], u1 = s.knots[nc];
            std::vector<double> wx(size_t(p) + 1), wy(size_t(p) + 1), ww(size_t(p) + 1);
            size_t span = size_t(p);
            for (size_t k = 0; k <= samples; ++k) {
                const double u = u0 + (u1 - u0) * double(k) / double(samples);
                while (span < nc - 1 && u >= s.knots[span + 1]) ++span;
                for (int j = 0; j <= p; ++j) {
                    const Ctrl& c = s.ctrl[span - size_t(p) + size_t(j)];
                    const double w = (c.w > 0 && std::isfinite(c.w)) ? c.w : 1.0;
                    wx[size_t(j)] = c.x * w; wy[size_t(j)] = c.y * w; ww[size_t(j)] = w;
                }
                for (int r = 1; r <= p; ++r) {
                    for (int j = p; j >= r; --j) {
                        const size_t i = span - size_t(p) + size_t(j);
                        const double den = s.knots[i + size_t(p) + 1 - size_t(r)] - s.knots[i];
                        const double al = den > 0 ? (u - s.knots[i]) / den : 0;
                        wx[size_t(j)] = (1 - al) * wx[size_t(j) - 1] + al * wx[size_t(j)];
                        wy[size_t(j)] = (1 - al) * wy[size_t(j) - 1] + al * wy[size_t(j)];
                        ww[size_t(j)] = (1 - al) * ww[size_t(j) - 1] + al * ww[size_t(j)];
                    }
                }
                if (ww[size_t(p)] != 0) pts.push_back(QPointF(wx[size_t(p)] / ww[size_t(p)], wy[size_t(p)] / ww[size_t(p)]));
            }
        } else if (s.fit.size() >= 2) {
            pts = s.fit;
        } else {
            for (const Ctrl& c : s.ctrl) pts.push_back(QPointF(c.x, c.y));
        }
        return pts;
    }

    // A hatch: its boundary loops (in the hatch's own coordinates) drawn, and filled when the
    // pattern is solid. Loops are joined into one polygon so that islands stay holes.
    void addHatch(const std::vector<std::vector<QPointF>>& loops, bool solid, const Ocs& o) {
        std::vector<QPointF> joined;
        for (const std::vector<QPointF>& loop : loops) {
            if (loop.size() < 2) continue;
            addPolyRange(loop.data(), loop.size(), true, false, o);
            if (!solid || loop.size() < 3) continue;
            if (!joined.empty()) joined.push_back(joined.front());
            joined.insert(joined.end(), loop.begin(), loop.end());
            joined.push_back(loop.front());
        }
        if (joined.size() >= 3) addPolyRange(joined.data(), joined.size(), true, true, o);
    }

    // Straight lines in world coordinates (frames of pictures and tables).
    void addSegments(const std::vector<QPointF>& ends) {
        for (size_t i = 0; i + 1 < ends.size(); i += 2) addPoly({ends[i], ends[i + 1]}, false, false, Ocs());
    }

    // Kinds of entity that are not drawn, and of those taken into the drawing, counted by name.
    void countSkipped(std::string_view type, Kind kind) { skippedCount_.add(skipped, type, kind); }
    void countDrawn(std::string_view type, Kind kind) { drawnCount_.add(drawn, type, kind); }
    void countSkipped(std::string_view type) { countSkipped(type, kindOf(type)); }
    void countDrawn(std::string_view type) { countDrawn(type, kindOf(type)); }
    std::vector<std::pair<QString, int>> skipped, drawn;

    // An insert is drawn when its block is defined somewhere in the file (before or after it).
    void insertCounted(int block) { pendingInserts_.push_back(block); }

    // A dimension is drawn through its block; a file that leaves the block out gets the
    // dimension drawn from its definition points once the whole file is read.
    void addDimension(const DimensionData& d) {
        PendingDimension pd;
        pd.d = d;
        pd.a = attr();
        pd.container = inBlock_ ? (current_ >= 0 ? current_ : kScratch) : attributes.isInPaperSpace() ? kPaper : kModel;
        if (!d.block.empty()) {
            InsertData in;
            in.name = d.block;
            addInsert(in);
            pd.block = blockIndex(d.block);
        }
        pendingDimensions_.push_back(std::move(pd));
    }

    // Size of a dimension's text and its decimals, from the drawing's header.
    double dimTextHeight = 2.5;
    int dimDecimals = 2;

    // Everything read: what waited for the end of the file is settled.
    void finish() {
        endEntity();
        for (int b : pendingInserts_) {
            if (b >= 0 && size_t(b) < defined_.size() && defined_[size_t(b)]) countDrawn("INSERT");
            else countSkipped("INSERT");
        }
        for (const PendingDimension& pd : pendingDimensions_) {
            if (pd.block >= 0 && size_t(pd.block) < defined_.size() && defined_[size_t(pd.block)]) {
                countDrawn("DIMENSION");
                continue;
            }
            into_ = pd.container;
            const bool ok = dimensionFromPoints(pd.d, pd.a);
            into_ = kNone;
            if (ok) countDrawn("DIMENSION");
            else countSkipped("DIMENSION");
        }
    }

private:
    // Counts per kind of entity in the order met: a known kind finds its place at once.
    struct KindCounter {
        std::unordered_map<std::string, size_t> index;
        size_t known[size_t(Kind::Count)];
        KindCounter() { std::fill(std::begin(known), std::end(known), SIZE_MAX); }
        void add(std::vector<std::pair<QString, int>>& list, std::string_view type, Kind kind, int n = 1) {
            size_t& at = known[size_t(kind)];
            if (kind != Kind::Other && at != SIZE_MAX) {
                list[at].second += n;
                return;
            }
            type = type.substr(0, 40);
            auto it = index.find(std::string(type));
            if (it == index.end()) {
                it = index.emplace(std::string(type), list.size()).first;
                list.emplace_back(QString::fromLatin1(type.data(), qsizetype(type.size())), 0);
            }
            if (kind != Kind::Other) at = it->second;
            list[it->second].second += n;
        }
    };

    static constexpr int kNone = INT_MIN, kModel = -1, kPaper = -2, kScratch = -3;
    struct PendingDimension {
        DimensionData d;
        ShapeAttr a;
        int container = kModel;
        int block = -1;
    };

    // A dimension drawn from what its groups give: the extension and dimension lines of a
    // linear, aligned or ordinate dimension, the line of a radius or diameter, and the
    // measurement (or the text the file gives) at the text point. False for the kinds this
    // cannot draw (angular dimensions).
    bool dimensionFromPoints(const DimensionData& d, const ShapeAttr& a) {
        const QPointF p10 = d.p10, p13 = d.p13, p14 = d.p14, p15 = d.p15;
        for (const QPointF& q : {p10, p13, p14, p15, d.p11})
            if (!finitePoint(q)) return false;
        double measured = 0;
        QPointF textAt, along(1, 0);
        switch (d.kind) {
        case 0: case 1: {
            QPointF dir = d.kind == 0 ? QPointF(std::cos(d.angle * M_PI / 180), std::sin(d.angle * M_PI / 180)) : p14 - p13;
            const double len = std::hypot(dir.x(), dir.y());
            if (!(len > 0) || !std::isfinite(len)) return false;
            dir /= len;
            auto onLine = [&](const QPointF& q) {
                const QPointF v = q - p10;
                return p10 + dir * (v.x() * dir.x() + v.y() * dir.y());
            };
            const QPointF d1 = onLine(p13), d2 = onLine(p14);
            addPoly({p13, d1}, false, false, Ocs(), &a);
            addPoly({p14, d2}, false, false, Ocs(), &a);
            addPoly({d1, d2}, false, false, Ocs(), &a);
            measured = std::hypot(d2.x() - d1.x(), d2.y() - d1.y());
            textAt = (d1 + d2) / 2;
            along = dir;
            break;
        }
        case 3: case 4: {
            addPoly({p10, p15}, false, false, Ocs(), &a);
            measured = std::hypot(p15.x() - p10.x(), p15.y() - p10.y());
            textAt = (p10 + p15) / 2;
            along = p15 - p10;
            break;
        }
        case 6: {
            addPoly({p13, p14}, false, false, Ocs(), &a);
            measured = std::abs(d.ordinateX ? p13.x() - p10.x() : p13.y() - p10.y());
            textAt = p14;
            along = p14 - p13;
            break;
        }
        default:
            return false;
        }
        if (d.measurement >= 0 && std::isfinite(d.measurement)) measured = d.measurement;
        QString shown = decode_(d.text);
        const QString value = QString::number(measured, 'f', std::clamp(dimDecimals, 0, 8));
        if (shown.isEmpty()) shown = value;
        else shown.replace(QLatin1String("<>"), value);
        shown = plainDxfText(shown, true).split(QLatin1Char('\n')).join(QLatin1Char(' ')).trimmed();
        if (shown.isEmpty()) return true;
        const double h = dimTextHeight > 0 && finiteCoord(dimTextHeight) ? dimTextHeight : 2.5;
        double angle = std::atan2(along.y(), along.x());
        if (!std::isfinite(angle)) angle = 0;
        if (angle > M_PI / 2 + 1e-9 || angle <= -M_PI / 2 + 1e-9) angle += M_PI;    // read from the left or from below
        const QPointF xdir(std::cos(angle), std::sin(angle)), ydir(-xdir.y(), xdir.x());
        Text t;
        t.text = shown;
        t.xAxis = xdir * h;
        t.yAxis = ydir * h;
        t.halign = 1;
        t.origin = (d.hasText ? d.p11 : textAt) + t.yAxis * (d.hasText ? -0.5 : 0.25);
        addTextShape(t, Ocs(), &a);
        return true;
    }

    // The shapes of `src` after those of `dst`, their layers and blocks by `L` and `B`.
    template <class LayerMap, class BlockMap>
    static void append(Container& dst, Container& src, LayerMap L, BlockMap B) {
        const uint32_t first = uint32_t(dst.pts.size());
        dst.pts.append(src.pts.begin(), src.pts.end());
        for (RawPoly r : src.polys) {
            r.a = L(r.a);
            r.first += first;
            dst.polys.push_back(r);
        }
        for (const RawArc& r : src.arcs) dst.arcs.push_back({L(r.a), r.arc});
        for (RawText& r : src.texts) dst.texts.push_back({L(r.a), std::move(r.text)});
        for (const RawPoint& r : src.points) dst.points.push_back({L(r.a), r.p});
        for (RawInsert in : src.inserts) {
            in.a = L(in.a);
            in.block = B(in.block);
            dst.inserts.push_back(in);
        }
        if (src.hasZ) { dst.noteZ(src.zmin); dst.noteZ(src.zmax); }
    }

    void finishLeader() {
        if (!leader_.open) return;
        leader_.open = false;
        if (leader_.pts.size() >= 2) addPolyRange(leader_.pts.data(), leader_.pts.size(), false, false, Ocs(), &leader_.a);
        leader_.pts.clear();
    }

    const TextDecoder& decode_;
    size_t maxItems_;
    size_t items_ = 0;
    int current_ = -1;          // block being read, -1 for none (or one not kept)
    Container scratch_;
    bool inBlock_ = false;
    // Names of layers and blocks to indexes, looked up by a view of the file's text without
    // making a string. The format's names ignore letter case: "Hidden" and "HIDDEN" are one layer.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const {
            size_t h = 1469598103934665603ull;
            for (const char ch : s) h = (h ^ size_t(upper(ch))) * 1099511628211ull;
            return h;
        }
    };
    struct NameEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const {
            if (a.size() != b.size()) return false;
            for (size_t i = 0; i < a.size(); ++i)
                if (upper(a[i]) != upper(b[i])) return false;
            return true;
        }
    };
    static char upper(char ch) { return (ch >= 'a' && ch <= 'z') ? char(ch - 32) : ch; }
    std::unordered_map<std::string, int, NameHash, NameEqual> layerIdx_;
    std::unordered_map<std::string, int, NameHash, NameEqual> blockIdx_;
    std::vector<char> defined_;
    PolyState poly_;
    std::vector<QPointF> run_;  // straight runs of the polyline being emitted
    std::vector<QPointF> mapped_;   // the points of a placed shape in world coordinates
    ModelBuilder* placer_ = nullptr;
    int paperFor_ = -1;         // 0 or 1: shapes go to the model or the paper space whatever the entity says
    SplineState spline_;
    LeaderState leader_;
    KindCounter skippedCount_, drawnCount_;
    std::vector<int> pendingInserts_;
    std::vector<PendingDimension> pendingDimensions_;
    int into_ = kNone;          // shapes go to this container whatever is being read
    // The layers of the last few entities by their spelling in the file (drawings mostly take
    // turns among a few layers): a compare instead of a lookup.
    struct RecentLayer { std::string name; int index = -1; };
    RecentLayer recent_[8];
    unsigned nextRecent_ = 0;
    int recentLayer(std::string_view name) {
        for (const RecentLayer& r : recent_)
            if (r.index >= 0 && r.name == name) return r.index;
        RecentLayer& r = recent_[nextRecent_++ % 8];
        r.index = layerIndex(name);
        r.name.assign(name);
        return r.index;
    }
};

// ---------------------------------------------------------------------------------------------
// The reader: walks the group pairs once, collects each entity's groups with their numbers read
// in place, and hands the entity to the adapter. Vertex, knot and edge counts are never
// trusted: what really follows is read. A number that cannot be read drops its entity.

class Reader {
public:
    Reader(const Budget& budget, Adapter& adapter, TextDecoder& decode) : budget_(budget), a_(adapter), decode_(decode) {}

    // The whole file in memory.
    void start(const QByteArray& bytes) {
        p_ = memory_ = bytes.constData();
        end_ = limit_ = p_ + bytes.size();
        // Lines end in LF or CR LF; a file without any LF has its lines ended by CR alone.
        crOnly_ = !bytes.isEmpty() && !std::memchr(p_, '\n', size_t(bytes.size())) && std::memchr(p_, '\r', size_t(bytes.size()));
        eol_ = crOnly_ ? '\r' : '\n';
    }

    // A file read a piece at a time into a buffer of the reader's own: what has been walked is
    // dropped, the entity being read is kept (the buffer grows for an entity larger than it).
    void start(QIODevice& device, size_t piece) {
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

    // The first bytes of the input, for telling its kind.
    std::string_view head(size_t n) const { return std::string_view(p_, std::min(n, size_t(end_ - p_))); }

    bool sawEof() const { return sawEof_; }

    // Reading in parts (see readDxfFrom): run() returns once the first entity of the entities
    // section is under way (paused()), and a later run() goes on from there.
    void pauseAtEntities() { pauseAtEntities_ = true; }
    bool paused() const { return paused_; }
    void resume() { paused_ = false; pauseAtEntities_ = false; }
    // A part of the entities section read on its own: the section's entities from the first
    // record on. A record that would change what the other parts read (a section of tables,
    // blocks or the header, a block) makes it unfit (outOfPlace()).
    void startPart() {
        section_ = Section::Entities;
        part_ = true;
    }
    bool outOfPlace() const { return outOfPlace_; }
    // The input ended in the middle of a group (a code without its value).
    bool ragged() const { return ragged_; }
    size_t entityCount() const { return entities_; }
    bool inEntities() const { return section_ == Section::Entities; }
    bool lfLines() const { return !crOnly_; }
    // Where the reader stands, in bytes from where it started.
    size_t offset() const { return device_ ? readTotal_ - size_t(end_ - p_) : size_t(p_ - memory_); }
    // The input ends `at` bytes from the start (at or after offset()).
    void endAt(size_t at) {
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

    bool run(QString* error) {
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

private:
    // The run of digits at p (eight bytes readable there), up to eight: its length, and its value
    // in `value`.
    static int digitRun(const char* p, uint64_t& value) {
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

    static bool numeric(int code) {
        static const auto table = [] {
            std::array<bool, 1000> t{};
            for (int c = 0; c < 1000; ++c)
                t[size_t(c)] = (c >= 10 && c <= 99) || (c >= 110 && c <= 299) || (c >= 370 && c <= 389) ||
                               (c >= 400 && c <= 409) || (c >= 420 && c <= 429) || (c >= 440 && c <= 459);
            return t;
        }();
        return code >= 0 && code < 1000 && table[size_t(code)];
    }

    // A group code: a whole number, blanks around it allowed.
    Q_ALWAYS_INLINE static bool groupCode(std::string_view c, int& code) {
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

    static bool anyGroupCode(std::string_view c, int& code) {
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

    // A decimal number as the format writes it; not finite counts as no number.
    bool number(std::string_view v, double& out) const {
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
    bool pair(std::string_view& code, std::string_view& value) {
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
    bool line(std::string_view& s) {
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
    const char* findEol(const char* q) const {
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
    void more() {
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
    void moveViews(const char* from, const char* to) {
        auto moved = [&](std::string_view v) { return std::string_view(to + (v.data() - from), v.size()); };
        p_ = to + (p_ - from);
        if (haveType_) type_ = moved(type_);
        for (Pair& g : groups_) g.value = moved(g.value);
        for (Pair& g : embedded_) g.value = moved(g.value);
    }

    void clearGroups() {
        groups_.clear();
        if (++generation_ == 0) {                // after four billion entities: the table starts anew
            std::fill(std::begin(first_), std::end(first_), 0);
            generation_ = 1;
        }
    }

    // The first group of the entity with this code.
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

    void readHeader() {
        std::string version, codePage;
        double dimText = 0, dimScale = 1;
        for (size_t i = 0; i + 1 < groups_.size(); ++i) {
            if (groups_[i].code != 9) continue;
            const std::string_view key = trim(groups_[i].value);
            const Pair& v = groups_[i + 1];
            if (key == "$ACADVER") version = std::string(trim(v.value));
            else if (key == "$DWGCODEPAGE") codePage = std::string(trim(v.value));
            else if (key == "$DIMTXT" && v.code == 40) dimText = v.num;
            else if (key == "$DIMSCALE" && v.code == 40) dimScale = v.num;
            else if (key == "$DIMDEC" && v.code == 70) a_.dimDecimals = std::clamp(toInt(v.num), 0, 8);
        }
        decode_ = TextDecoder(version, codePage);
        if (!(dimScale > 0) || !finiteCoord(dimScale)) dimScale = 1;
        if (dimText > 0 && finiteCoord(dimText * dimScale)) a_.dimTextHeight = dimText * dimScale;
    }

    void setAttributes() {
        Attributes& at = a_.attributes;
        double* d = a_.extrusion.dir;
        std::string_view layer("0");
        at.color = 256;
        at.color24 = -1;
        at.paper = false;
        d[0] = 0; d[1] = 0; d[2] = 1;
        // The first of each group counts.
        if (const Pair* g = find(8)) layer = trim(g->value).substr(0, kMaxValueLength);
        if (const Pair* g = find(62)) at.color = toInt(g->num);
        if (const Pair* g = find(420)) at.color24 = toInt(g->num);
        if (const Pair* g = find(67)) at.paper = toInt(g->num) == 1;
        if (const Pair* g = find(210)) d[0] = g->num;
        if (const Pair* g = find(220)) d[1] = g->num;
        if (const Pair* g = find(230)) d[2] = g->num;
        at.layer = layer;
    }

    bool flush(std::string_view type, QString* error) {
        const Kind kind = kindOf(type);
        if (kind == Kind::Section) {
            const Pair* name = find(2);
            const std::string_view n = name ? trim(name->value) : std::string_view();
            section_ = n.empty() ? Section::Unnamed : n == "HEADER" ? Section::Header : n == "TABLES" ? Section::Tables
                     : n == "BLOCKS" ? Section::Blocks : n == "ENTITIES" ? Section::Entities : Section::Other;
            if (section_ == Section::Header) readHeader();
            if (part_ && section_ != Section::Entities && section_ != Section::Other) {
                outOfPlace_ = true;
                return false;
            }
            if (section_ == Section::Entities && pauseAtEntities_) paused_ = true;
            return true;
        }
        if (kind == Kind::Endsec) { section_ = Section::Ended; return true; }

        if (section_ == Section::Tables) {
            if (kind == Kind::Layer && !broken_) {
                LayerData d;
                d.name = text(2);
                d.flags = integer(70);
                Attributes at;
                at.color = integer(62, 256);
                at.color24 = integer(420, -1);
                a_.addLayer(d, at);
            }
            return true;
        }
        if (!(section_ == Section::Unnamed || section_ == Section::Blocks || section_ == Section::Entities)) return true;

        if (++entities_ > std::min(kMaxEntities, budget_.maxItems)) {
            if (error) *error = kTooLarge;
            return false;
        }
        if (part_ && (kind == Kind::Block || kind == Kind::Endblk)) {
            outOfPlace_ = true;
            return false;
        }
        if (kind == Kind::Block) {
            BlockData d;
            d.name = text(2);
            d.flags = integer(70);
            d.bpx = real(10);
            d.bpy = real(20);
            a_.addBlock(d);
            return true;
        }
        if (kind == Kind::Endblk) { a_.endBlock(); return true; }
        if (kind == Kind::Seqend) { a_.endSequence(); return true; }
        if (kind == Kind::Vertex) {
            // A vertex belongs to the polyline before it; without one (or of a polyline that
            // could not be read, which is named) it is nothing of its own.
            if (broken_ || !a_.polylineOpen()) return true;
            setAttributes();
            VertexData v;
            v.x = real(10); v.y = real(20); v.z = real(30);
            v.bulge = real(42);
            v.width0 = real(40, -1);
            v.width1 = real(41, -1);
            v.flags = integer(70);
            for (int k = 0; k < 4; ++k) v.face[k] = std::clamp(integer(71 + k), -(1 << 24), 1 << 24);
            a_.addVertex(v);
            return true;
        }
        a_.endEntity();                 // any other entity ends an open polyline
        if (broken_) {                  // a number that cannot be read: the entity is named, not drawn
            a_.countSkipped(type, kind);
            return true;
        }
        setAttributes();
        switch (entity(kind)) {
        case Taken::Drawn: a_.countDrawn(type, kind); break;
        case Taken::Skipped: a_.countSkipped(type, kind); break;
        case Taken::Later: break;
        }
        // A polyline stays open for its vertices.
        if (kind != Kind::Polyline) a_.endEntity();
        return true;
    }

    enum class Taken { Drawn, Skipped, Later };

    Taken entity(Kind kind) {
        if (kind == Kind::Line) {
            a_.addLine({real(10), real(20), real(30), real(11), real(21), real(31)});
        } else if (kind == Kind::Point) {
            a_.addPoint({real(10), real(20), real(30)});
        } else if (kind == Kind::Circle) {
            a_.addCircle({real(10), real(20), real(30), real(40)});
        } else if (kind == Kind::Arc) {
            a_.addArc({real(10), real(20), real(30), real(40), real(50), real(51)});
        } else if (kind == Kind::Ellipse) {
            a_.addEllipse({real(10), real(20), real(30), real(11), real(21), real(31), real(40, 1), real(41, 0), real(42, 2 * M_PI)});
        } else if (kind == Kind::Polyline) {
            PolylineData d;
            d.flags = integer(70);
            d.m = unsigned(std::clamp(integer(71), 0, 1 << 20));
            d.n = unsigned(std::clamp(integer(72), 0, 1 << 20));
            d.elevation = real(30);
            d.width0 = real(40);
            d.width1 = real(41);
            a_.addPolyline(d);
        } else if (kind == Kind::Lwpolyline) {
            lwpolyline();
        } else if (kind == Kind::Spline) {
            spline();
        } else if (kind == Kind::Leader) {
            a_.addLeader(0);
            for (const QPointF& p : points(10, 20)) a_.addLeaderVertex({p.x(), p.y(), 0});
        } else if (kind == Kind::Text || kind == Kind::Attrib || kind == Kind::Attdef) {
            const int flags = integer(70);
            if (kind == Kind::Attrib && (flags & 1)) return Taken::Drawn;     // an invisible attribute
            // An attribute definition inside a block shows through its inserts' attributes,
            // unless it is constant (then its value shows in every insert); outside a block it
            // shows its tag.
            std::string shown = text(1);
            if (kind == Kind::Attdef) {
                if (a_.inBlock() && (!(flags & 2) || (flags & 1))) return Taken::Drawn;
                if (!a_.inBlock()) shown = text(2);
            }
            TextData d;
            d.ipx = real(10); d.ipy = real(20); d.ipz = real(30);
            if (find(11) && find(21)) { d.apx = real(11); d.apy = real(21); d.apz = real(31); }
            d.height = real(40);
            d.xScaleFactor = real(41, 1);
            d.angle = real(50) * M_PI / 180;
            d.textGenerationFlags = integer(71);
            d.hJustification = integer(72);
            d.vJustification = integer(kind == Kind::Text ? 73 : 74);
            d.text = shown;
            a_.addText(d);
        } else if (kind == Kind::Mtext) {
            MTextData d;
            d.ipx = real(10); d.ipy = real(20); d.ipz = real(30);
            d.dirx = real(11); d.diry = real(21); d.dirz = real(31);
            d.height = real(40);
            d.width = real(41);
            d.attachmentPoint = integer(71, 1);
            d.lineSpacingFactor = real(44, 1);
            d.angle = real(50) * M_PI / 180;
            for (const Pair& g : groups_)
                if (g.code == 3 && d.text.size() < kMaxMTextLength) d.text += text(g.value);
            d.text += text(1);
            // Columns, as the embedded object of newer files gives them.
            if (!embedded_.empty()) {
                auto em = [&](int code, double def) {
                    for (const Pair& g : embedded_)
                        if (g.code == code) return g.num;
                    return def;
                };
                d.columnType = toInt(em(71, 0));
                d.columnWidth = em(44, 0);
                d.gutter = em(45, 0);
                d.definedHeight = em(41, 0);
                d.autoHeight = toInt(em(73, 1)) != 0;
                for (const Pair& g : embedded_)
                    if (g.code == 46 && d.columnHeights.size() < 1000) d.columnHeights.push_back(g.num);
                if (!finiteCoord(d.gutter) || d.gutter < 0) d.gutter = 0;
            }
            a_.addMText(d);
        } else if (kind == Kind::Solid || kind == Kind::Trace || kind == Kind::Face3d) {
            TraceData d;
            for (int k = 0; k < 4; ++k) {
                const int kk = (k >= 2 && !find(10 + k)) ? (k == 3 && find(12) ? 12 : 11) : 10 + k;   // missing corners repeat the last one
                d.x[k] = real(kk);
                d.y[k] = real(kk + 10);
                d.z[k] = real(kk + 20);
            }
            if (kind == Kind::Face3d) a_.add3dFace(d);
            else if (kind == Kind::Solid) a_.addSolid(d);
            else a_.addTrace(d);
        } else if (kind == Kind::Insert) {
            InsertData d;
            d.name = text(2);
            d.ipx = real(10); d.ipy = real(20); d.ipz = real(30);
            d.sx = real(41, 1); d.sy = real(42, 1); d.sz = real(43, 1);
            d.angle = real(50);
            d.cols = integer(70, 1);
            d.rows = integer(71, 1);
            d.colSp = real(44);
            d.rowSp = real(45);
            const int block = a_.addInsert(d);
            if (block < 0) return Taken::Drawn;       // a placement that cannot be drawn: nothing to show
            a_.insertCounted(block);
            return Taken::Later;
        } else if (kind == Kind::Dimension) {
            // A dimension is drawn through its block, which holds its lines, arrows and text;
            // without it, from its definition points.
            DimensionData d;
            d.block = std::string(trim(text(2)));
            const int flags = integer(70);
            d.kind = flags & 7;
            d.ordinateX = flags & 64;
            d.p10 = QPointF(real(10), real(20));
            d.p11 = QPointF(real(11), real(21));
            d.hasText = find(11) != nullptr;
            d.p13 = QPointF(real(13), real(23));
            d.p14 = QPointF(real(14), real(24));
            d.p15 = QPointF(real(15), real(25));
            d.angle = real(50);
            if (const Pair* m = find(42)) d.measurement = m->num;
            d.text = text(1);
            a_.addDimension(d);
            return Taken::Later;
        } else if (kind == Kind::Hatch) {
            hatch();
        } else if (kind == Kind::Image) {
            image();
        } else if (kind == Kind::AcadTable) {
            table();
        } else if (kind == Kind::Viewport) {
            // A window onto the model space in a layout: nothing of its own to draw.
        } else {
            return Taken::Skipped;
        }
        return Taken::Drawn;
    }

    // Points of repeated x and y groups in their order (a new point at each x).
    std::vector<QPointF> points(int xCode, int yCode, size_t from = 0, size_t to = SIZE_MAX) const {
        std::vector<QPointF> pts;
        to = std::min(to, groups_.size());
        for (size_t i = from; i < to; ++i) {
            if (groups_[i].code == xCode) pts.emplace_back(groups_[i].num, 0.0);
            else if (groups_[i].code == yCode && !pts.empty()) pts.back().setY(groups_[i].num);
        }
        return pts;
    }

    void lwpolyline() {
        PolylineData d;
        d.flags = integer(70) & 1;
        d.elevation = real(38);
        d.width0 = d.width1 = real(43);          // the constant width
        a_.addPolyline(d);
        VertexData v;
        bool any = false;
        for (const Pair& g : groups_) {
            if (g.code == 10) {
                if (any) a_.addVertex(v);
                v = VertexData();
                v.x = g.num;
                any = true;
            } else if (!any) {
                continue;                       // a bulge or y before the first vertex
            } else if (g.code == 20) {
                v.y = g.num;
            } else if (g.code == 42) {
                v.bulge = g.num;
            } else if (g.code == 40) {
                v.width0 = g.num;
            } else if (g.code == 41) {
                v.width1 = g.num;
            }
        }
        if (any) a_.addVertex(v);
        a_.endEntity();
    }

    void spline() {
        SplineData d;
        d.degree = unsigned(std::clamp(integer(71, 3), 0, 10));
        d.flags = integer(70);
        a_.addSpline(d);
        std::vector<double> weights;
        for (const Pair& g : groups_) {
            if (g.code == 40) a_.addKnot({g.num});
            else if (g.code == 41) weights.push_back(g.num);
        }
        size_t k = 0;
        ControlPointData c;
        bool any = false;
        for (const Pair& g : groups_) {
            if (g.code == 10) {
                if (any) a_.addControlPoint(c);
                c = ControlPointData();
                c.x = g.num;
                c.w = k < weights.size() ? weights[k] : 1.0;
                ++k;
                any = true;
            } else if (any && g.code == 20) c.y = g.num;
            else if (any && g.code == 30) c.z = g.num;
        }
        if (any) a_.addControlPoint(c);
        for (const QPointF& p : points(11, 21)) a_.addFitPoint({p.x(), p.y(), 0});
    }

    // Points along an arc of centre c with axes u, v from t0 over sweep (radians).
    static void arcPoints(std::vector<QPointF>& out, const QPointF& c, const QPointF& u, const QPointF& v, double t0, double sweep) {
        const int n = int(std::clamp(std::ceil(std::abs(sweep) / (2 * M_PI) * 72), 2.0, 288.0));
        for (int k = 0; k <= n; ++k) {
            const double t = t0 + sweep * k / n;
            out.push_back(c + u * std::cos(t) + v * std::sin(t));
        }
    }

    // The boundary paths of a hatch, each as one closed run of points; the pattern's lines are
    // not drawn, a solid pattern is filled.
    void hatch() {
        std::vector<std::vector<QPointF>> loops;
        const size_t n = groups_.size();
        size_t i = 0;
        while (i < n && groups_[i].code != 91) ++i;
        // The paths end where the pattern's style and definition begin.
        size_t end = i;
        while (end < n && groups_[end].code != 75 && groups_[end].code != 76 && groups_[end].code != 98) ++end;
        while (i < end) {
            if (groups_[i].code != 92) { ++i; continue; }
            const int kind = toInt(groups_[i].num);
            size_t j = i + 1;
            size_t next = j;
            while (next < end && groups_[next].code != 92) ++next;
            std::vector<QPointF> loop;
            if (kind & 2) {                                  // polyline path
                std::vector<PolyVertexIn> v;
                for (size_t k = j; k < next; ++k) {
                    const Pair& g = groups_[k];
                    if (g.code == 10) v.push_back({QPointF(g.num, 0), 0});
                    else if (g.code == 20 && !v.empty()) v.back().p.setY(g.num);
                    else if (g.code == 42 && !v.empty()) v.back().bulge = g.num;
                }
                for (size_t k = 0; k < v.size(); ++k) {
                    const QPointF p0 = v[k].p, p1 = v[(k + 1) % v.size()].p;
                    const double b = std::isfinite(v[k].bulge) ? std::clamp(v[k].bulge, -1e6, 1e6) : 0;
                    if (std::abs(b) < 1e-9 || p0 == p1 || v.size() < 2) { loop.push_back(p0); continue; }
                    const QPointF d = p1 - p0;
                    const double len = std::hypot(d.x(), d.y());
                    const QPointF left(-d.y() / len, d.x() / len);
                    const QPointF c = (p0 + p1) / 2 + left * (len / 2 * (1 - b * b) / (2 * b));
                    const double r = std::hypot(p0.x() - c.x(), p0.y() - c.y());
                    std::vector<QPointF> arc;
                    arcPoints(arc, c, QPointF(r, 0), QPointF(0, r), std::atan2(p0.y() - c.y(), p0.x() - c.x()), 4 * std::atan(b));
                    loop.insert(loop.end(), arc.begin(), arc.end() - 1);
                }
            } else {                                         // edges
                size_t k = j;
                while (k < next) {
                    if (groups_[k].code != 72) { ++k; continue; }
                    const int edge = toInt(groups_[k].num);
                    size_t e = k + 1;
                    while (e < next && groups_[e].code != 72) ++e;
                    edgePoints(loop, edge, k + 1, e);
                    k = e;
                }
            }
            if (loop.size() >= 2) loops.push_back(std::move(loop));
            i = next;
        }
        const Pair* elevation = find(30);
        const Ocs o = Ocs::of(a_.getExtrusion()->getDirection(), elevation ? elevation->num : 0);
        a_.addHatch(loops, integer(70) & 1, o);
    }

    struct PolyVertexIn { QPointF p; double bulge; };

    double realIn(int code, size_t from, size_t to, double def = 0) const {
        for (size_t i = from; i < to; ++i)
            if (groups_[i].code == code) return groups_[i].num;
        return def;
    }

    void edgePoints(std::vector<QPointF>& out, int edge, size_t from, size_t to) const {
        auto drop = [&] { if (!out.empty()) out.pop_back(); };   // an edge starts where the last ended
        switch (edge) {
        case 1:
            drop();
            out.emplace_back(realIn(10, from, to), realIn(20, from, to));
            out.emplace_back(realIn(11, from, to), realIn(21, from, to));
            break;
        case 2: case 3: {
            const QPointF c(realIn(10, from, to), realIn(20, from, to));
            QPointF u, v;
            if (edge == 2) {
                const double r = realIn(40, from, to);
                u = QPointF(r, 0);
                v = QPointF(0, r);
            } else {
                u = QPointF(realIn(11, from, to), realIn(21, from, to));
                v = QPointF(-u.y(), u.x()) * realIn(40, from, to, 1);
            }
            double a0 = realIn(50, from, to), a1 = realIn(51, from, to, 360);
            double sweep = std::fmod(a1 - a0, 360.0);
            if (sweep <= 0) sweep += 360.0;
            double t0 = a0 * M_PI / 180;
            if (realIn(73, from, to, 1) == 0) {          // clockwise: its angles are given mirrored
                t0 = -t0;
                sweep = -sweep;
            }
            drop();
            arcPoints(out, c, u, v, t0, sweep * M_PI / 180);
            break;
        }
        case 4: {
            Adapter::SplineState s;
            s.degree = std::clamp(toInt(realIn(94, from, to, 3)), 1, 10);
            std::vector<double> weights;
            for (size_t i = from; i < to; ++i) {
                const Pair& g = groups_[i];
                if (g.code == 40) s.knots.push_back(g.num);
                else if (g.code == 42) weights.push_back(g.num);
                else if (g.code == 10) s.ctrl.push_back({g.num, 0, 0, s.ctrl.size() < weights.size() ? weights[s.ctrl.size()] : 1.0});
                else if (g.code == 20 && !s.ctrl.empty()) s.ctrl.back().y = g.num;
                else if (g.code == 11) s.fit.emplace_back(g.num, 0.0);
                else if (g.code == 21 && !s.fit.empty()) s.fit.back().setY(g.num);
            }
            // Weights follow their control points.
            for (size_t w = 0; w < weights.size() && w < s.ctrl.size(); ++w) s.ctrl[w].w = weights[w];
            const std::vector<QPointF> pts = Adapter::sampleSpline(s);
            drop();
            out.insert(out.end(), pts.begin(), pts.end());
            break;
        }
        default:
            break;
        }
    }

    // A picture is shown as its frame: from its corner along its pixel vectors times its size.
    void image() {
        const QPointF p(real(10), real(20)), u(real(11), real(21)), v(real(12), real(22));
        const double w = real(13), h = real(23);
        const QPointF a = p, b = p + u * w, c = p + u * w + v * h, d = p + v * h;
        a_.addSegments({a, b, b, c, c, d, d, a});
    }

    // A table is shown as its grid of rows and columns from its top-left corner.
    void table() {
        QPointF dir(real(11, 1), real(21, 0));
        const double len = std::hypot(dir.x(), dir.y());
        dir = len > 0 ? dir / len : QPointF(1, 0);
        const QPointF down(dir.y(), -dir.x());
        const QPointF p(real(10), real(20));
        std::vector<double> heights, widths;
        for (const Pair& g : groups_) {
            if (g.code == 141 && heights.size() < 10000) heights.push_back(g.num);
            else if (g.code == 142 && widths.size() < 10000) widths.push_back(g.num);
        }
        double H = 0, W = 0;
        for (double h : heights) H += h;
        for (double w : widths) W += w;
        std::vector<QPointF> ends;
        double y = 0;
        ends.push_back(p); ends.push_back(p + dir * W);
        for (double h : heights) { y += h; ends.push_back(p + down * y); ends.push_back(p + down * y + dir * W); }
        double x = 0;
        ends.push_back(p); ends.push_back(p + down * H);
        for (double w : widths) { x += w; ends.push_back(p + dir * x); ends.push_back(p + dir * x + down * H); }
        if (W > 0 || H > 0) a_.addSegments(ends);
    }

    static constexpr size_t kPad = 64;
    QIODevice* device_ = nullptr;      // the file read a piece at a time, or none: all in memory
    std::unique_ptr<char[]> buf_;      // its buffer, kPad bytes longer than cap_
    size_t cap_ = 0;
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    const char* limit_ = nullptr;      // how far a word-wide read may go: end_, or the buffer's padding
    bool eof_ = true;
    char eol_ = '\n';
    Budget budget_;
    Adapter& a_;
    TextDecoder& decode_;
    std::string_view type_;            // the entity being read
    bool haveType_ = false;
    std::vector<Pair> groups_;
    // Where each code's first group lies in groups_: the entity's generation in the high half.
    uint64_t first_[1000] = {};
    uint32_t generation_ = 1;
    std::vector<Pair> embedded_;       // the groups after "101 Embedded Object"
    bool inEmbedded_ = false;
    bool crOnly_ = false;
    bool sawEof_ = false;
    // The section being read; entities count outside any section too (before the first, or in
    // one without a name), not after a section's end.
    enum class Section { Unnamed, Header, Tables, Blocks, Entities, Other, Ended } section_ = Section::Unnamed;
    size_t entities_ = 0;
    bool broken_ = false;
    const char* memory_ = nullptr;     // the input held whole: its start
    size_t readTotal_ = 0;             // bytes read from device_
    size_t stopLeft_ = SIZE_MAX;       // bytes still to read from it before the input ends
    bool pauseAtEntities_ = false, paused_ = false;
    bool part_ = false, outOfPlace_ = false, ragged_ = false;
};

} // namespace

// ---------------------------------------------------------------------------------------------

QString plainDxfText(const QString& raw, bool multiLine) {
    QString out;
    out.reserve(raw.size());
    const qsizetype n = raw.size();
    if (!multiLine) {
        for (qsizetype i = 0; i < n; ++i) {
            if (raw[i] == QLatin1Char('%') && i + 2 < n && raw[i + 1] == QLatin1Char('%')) {
                const QChar c = raw[i + 2].toLower();
                if (c == QLatin1Char('d')) { out += QChar(0x00B0); i += 2; continue; }
                if (c == QLatin1Char('p')) { out += QChar(0x00B1); i += 2; continue; }
                if (c == QLatin1Char('c')) { out += QChar(0x2300); i += 2; continue; }
                if (c == QLatin1Char('%')) { out += QLatin1Char('%'); i += 2; continue; }
                if (c == QLatin1Char('u') || c == QLatin1Char('o') || c == QLatin1Char('k')) { i += 2; continue; }
                if (c.isDigit()) {
                    qsizetype j = i + 2;
                    int code = 0;
                    while (j < n && j < i + 5 && raw[j].isDigit()) code = code * 10 + raw[j++].digitValue();
                    out += QChar(char16_t(code));
                    i = j - 1;
                    continue;
                }
            }
            out += raw[i];
        }
        return out;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = raw[i];
        if (c == QLatin1Char('{') || c == QLatin1Char('}')) continue;
        if (c != QLatin1Char('\\') || i + 1 >= n) { out += c; continue; }
        const QChar k = raw[i + 1];
        switch (k.unicode()) {
        case 'P': case 'N': case 'X': out += QLatin1Char('\n'); ++i; break;
        case '~': out += QLatin1Char(' '); ++i; break;
        case '\\': case '{': case '}': out += k; ++i; break;
        case 'L': case 'l': case 'O': case 'o': case 'K': case 'k': ++i; break;
        case 'S': {                       // stacked text "\S1/2;" shown as 1/2
            qsizetype j = i + 2;
            while (j < n && raw[j] != QLatin1Char(';')) {
                const QChar s = raw[j];
                out += (s == QLatin1Char('^') || s == QLatin1Char('#')) ? QLatin1Char('/') : s;
                ++j;
            }
            i = j;
            break;
        }
        case 'f': case 'F': case 'H': case 'h': case 'W': case 'w': case 'Q': case 'q': case 'T': case 't':
        case 'A': case 'a': case 'C': case 'c': case 'p': {
            qsizetype j = i + 2;
            while (j < n && raw[j] != QLatin1Char(';')) ++j;
            i = j;
            break;
        }
        default: out += c; break;
        }
    }
    return out.contains(QLatin1String("%%")) ? plainDxfText(out, false) : out;   // %%d and the like hold here too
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

namespace {

// A large drawing's entities section is read in parts on several processors: each part from an
// entity of its own kind on (never a vertex, an attribute or an end of sequence, which belong to
// the entity before them), the first by the reader that read the tables and blocks, the others
// each by a reader of its own into shapes of its own, taken in after the first in the file's
// order. What a part cannot read alone (tables or blocks after the entities, an error, a group
// cut in two at a part's end) makes the drawing be read once more in one pass.
constexpr size_t kPartsFrom = size_t(4) << 20;     // entities of this many bytes or more
constexpr size_t kPartBytes = size_t(2) << 20;     // at least this much a part
thread_local int partsRead = 1;

// Where the parts of a drawing come from: the bytes held whole, or the file (read by position,
// so that each part reads its own range).
struct PartSource {
    const QByteArray* bytes = nullptr;
    int fd = -1;
    qint64 base = 0;                // the file's position the drawing starts at

    bool usable() const { return bytes || fd >= 0; }
    QByteArray peek(size_t at, size_t n) const {
        if (bytes) return bytes->mid(qsizetype(at), qsizetype(n));
        QByteArray out(qsizetype(n), Qt::Uninitialized);
        size_t got = 0;
        while (got < n) {
            const ssize_t r = ::pread(fd, out.data() + got, n - got, off_t(base + qint64(at + got)));
            if (r <= 0) break;
            got += size_t(r);
        }
        out.truncate(qsizetype(got));
        return out;
    }
};

// A range of the file read by position.
class RangeDevice : public QIODevice {
public:
    RangeDevice(int fd, qint64 from, qint64 to) : fd_(fd), pos_(from), to_(to) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 max) override {
        const qint64 n = std::min(max, to_ - pos_);
        if (n <= 0) return 0;
        const ssize_t r = ::pread(fd_, data, size_t(n), off_t(pos_));
        if (r < 0) return -1;
        pos_ += r;
        return r;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    int fd_;
    qint64 pos_, to_;
};

bool partStartsAt(std::string_view type) {
    switch (kindOf(trim(type))) {
    case Kind::Line: case Kind::Lwpolyline: case Kind::Polyline: case Kind::Circle: case Kind::Arc: case Kind::Text:
    case Kind::Mtext: case Kind::Insert: case Kind::Point: case Kind::Ellipse: case Kind::Solid: case Kind::Spline:
    case Kind::Hatch: case Kind::Dimension:
        return true;
    default:
        return false;
    }
}

// The first place at or after `from` and before `to` where a part may start: a line "0" (a
// group code, or the part before it ends in the middle of a group) followed by a kind of
// entity that stands alone. SIZE_MAX when there is none.
size_t partStart(const PartSource& src, size_t from, size_t to) {
    const size_t window = size_t(256) << 10;
    for (size_t at = from; at < to; at += window) {
        const size_t n = std::min(window + 256, to - at + 256);
        const QByteArray w = src.peek(at - 1, n + 1);
        const std::string_view v(w.constData(), size_t(w.size()));
        for (size_t i = v.find('\n'); i != std::string_view::npos && i < window + 1; i = v.find('\n', i + 1)) {
            const size_t a = i + 1;
            const size_t e1 = v.find('\n', a);
            if (e1 == std::string_view::npos) break;
            if (trim(v.substr(a, e1 - a)) != "0") continue;
            const size_t e2 = v.find('\n', e1 + 1);
            if (e2 == std::string_view::npos) break;
            if (!partStartsAt(v.substr(e1 + 1, e2 - e1 - 1))) continue;
            const size_t start = at - 1 + a;
            return start < to ? start : SIZE_MAX;
        }
    }
    return SIZE_MAX;
}

// A part read by a reader of its own.
struct Part {
    size_t from = 0, to = 0;
    TextDecoder decode;
    Adapter adapter;
    Reader reader;
    std::unique_ptr<RangeDevice> device;
    QByteArray bytes;
    bool ok = false;
    std::thread thread;
    Part(const TextDecoder& d, const Adapter& base, const Budget& budget) : decode(d), adapter(base, decode), reader(budget, adapter, decode) {}
    void run(const PartSource& src) {
        if (src.bytes) {
            bytes = QByteArray::fromRawData(src.bytes->constData() + from, qsizetype(to - from));
            reader.start(bytes);
        } else {
            device.reset(new RangeDevice(src.fd, src.base + qint64(from), src.base + qint64(to)));
            reader.start(*device, 256 * 1024);
        }
        reader.startPart();
        QString error;
        ok = reader.run(&error);
        adapter.endEntity();
    }
};

// Reads a drawing of about `size` bytes from what `start` hands the reader. The model space is
// placed as it is read (`direct`); when a layer's colour comes after shapes took it, `again`
// is set and nothing is read into `out`: the caller reads once more without placing. With
// `threads` other than 1 and `src` usable, a large entities section (any, with `threads` above 1)
// is read in parts; a drawing whose parts cannot stand alone sets `again` too.
template <class Start>
bool readDxfFrom(size_t size, Model& out, QString* error, const Budget& budget, Start start, bool direct, bool* again,
                 const PartSource& src = {}, int threads = 1) {
    TextDecoder decode("", "");
    Adapter adapter(decode, budget.maxItems);
    ModelBuilder builder(adapter.blocks, {}, budget);
    if (direct) {
        builder.placeDirectly(&adapter.layers);
        adapter.placeWith(&builder);
    }
    Reader reader(budget, adapter, decode);
    start(reader);
    if (reader.head(18) == "AutoCAD Binary DXF") {
        if (error)
            *error = QStringLiteral("이진(Binary) DXF 파일은 열 수 없습니다. 도면을 ASCII DXF로 저장한 뒤 여십시오.");
        return false;
    }
    if (!direct) {
        // Room for what a file of this size may hold in its model space, taken at once: growing
        // the lists step by step copies them again and again. Room never written costs no memory.
        const size_t n = size / 64;
        Container& m = adapter.model_;
        m.pts.reserve(n);
        m.polys.reserve(n / 4);
        m.arcs.reserve(n / 8);
        m.texts.reserve(n / 32);
        m.inserts.reserve(n / 16);
    }
    partsRead = 1;
    const bool inParts = direct && threads != 1 && src.usable() && (threads > 1 || size >= kPartsFrom);
    if (inParts) reader.pauseAtEntities();
    if (!reader.run(error)) return false;
    bool sawEof = reader.sawEof();
    if (reader.paused()) {
        reader.resume();
        const size_t from = reader.offset();
        const size_t rest = size > from ? size - from : 0;
        size_t n = 1;
        // Parts start outside any block: a block left open takes the entities after it.
        if (reader.lfLines() && !sawEof && !adapter.inBlock()) {
            if (threads > 1) n = size_t(threads);
            else if (rest >= kPartsFrom) n = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()) - 1, rest / kPartBytes);
        }
        std::vector<size_t> starts;
        for (size_t k = 1; k < n; ++k) {
            const size_t at = std::max(from + rest * k / n, starts.empty() ? from + 1 : starts.back() + 1);
            const size_t next = from + rest * (k + 1) / n;
            if (at >= next) continue;
            const size_t s = partStart(src, at, next);
            if (s != SIZE_MAX) starts.push_back(s);
        }
        std::vector<std::unique_ptr<Part>> parts;
        for (size_t k = 0; k < starts.size(); ++k) {
            parts.push_back(std::make_unique<Part>(decode, adapter, budget));
            parts.back()->from = starts[k];
            parts.back()->to = k + 1 < starts.size() ? starts[k + 1] : size;
        }
        const size_t layers0 = adapter.layers.size(), blocks0 = adapter.blocks.size();
        // The text font is made on this thread: a font made on a part's thread would go with it.
        if (!parts.empty()) TextGlyphs::get();
        for (auto& p : parts) p->thread = std::thread([&p, &src] { p->run(src); });
        auto waitAll = [&] {
            for (auto& p : parts)
                if (p && p->thread.joinable()) p->thread.join();
        };
        if (!parts.empty()) reader.endAt(starts.front());
        bool ok = reader.run(error);
        adapter.endEntity();
        if (!ok) {
            waitAll();
            return false;
        }
        // A part goes on from where the one before it ended: in the entities section, after a
        // whole group. Text after the end of the file is not read.
        sawEof = reader.sawEof();
        bool whole = parts.empty() || sawEof || (!reader.ragged() && reader.inEntities() && !adapter.inBlock());
        size_t entities = reader.entityCount();
        for (size_t k = 0; k < parts.size() && whole && !sawEof; ++k) {
            Part& p = *parts[k];
            p.thread.join();
            const bool last = k + 1 == parts.size();
            if (!p.ok || p.reader.outOfPlace() || (!last && !p.reader.sawEof() && (p.reader.ragged() || !p.reader.inEntities()))) {
                whole = false;
                break;
            }
            adapter.join(p.adapter, layers0, blocks0);
            entities += p.reader.entityCount();
            sawEof = p.reader.sawEof();
            parts[k].reset();
        }
        if (!whole || entities > std::min(kMaxEntities, budget.maxItems)) {
            waitAll();
            *again = true;
            return false;
        }
        partsRead = int(parts.size()) + 1;
        waitAll();
    }
    adapter.finish();
    if (adapter.overBudget) {
        if (error) *error = kTooLarge;
        return false;
    }
    if (builder.stale()) {
        *again = true;
        return false;
    }
    // Drawings whose model space is empty show their paper space.
    const Container& top = adapter.modelShapes() == 0 ? adapter.paper_ : adapter.model_;
    // Layers referenced only inside unused blocks still belong to the drawing's list.
    builder.setLayers(std::move(adapter.layers));
    if (!builder.build(top, out, error)) return false;
    out.skipped = std::move(adapter.skipped);
    out.drawn = std::move(adapter.drawn);
    out.cutShort = !sawEof;
    return true;
}

} // namespace

int lastDxfParts() { return partsRead; }

bool readDxf(const QByteArray& bytes, Model& out, QString* error, const Budget& budget, int threads) {
    auto start = [&](Reader& r) { r.start(bytes); };
    bool again = false;
    PartSource src;
    src.bytes = &bytes;
    const bool ok = readDxfFrom(size_t(bytes.size()), out, error, budget, start, true, &again, src, threads);
    return again ? readDxfFrom(size_t(bytes.size()), out, error, budget, start, false, &again) : ok;
}

bool readDxf(QIODevice& device, Model& out, QString* error, const Budget& budget, size_t piece, int threads) {
    const qint64 from = device.pos();
    const size_t size = size_t(std::max<qint64>(0, device.size() - from));
    auto start = [&](Reader& r) { r.start(device, piece); };
    PartSource src;
    if (auto* file = qobject_cast<QFileDevice*>(&device); file && !device.isSequential() && file->handle() >= 0) {
        src.fd = file->handle();
        src.base = from;
    }
    bool again = false;
    const bool ok = readDxfFrom(size, out, error, budget, start, !device.isSequential(), &again, src, threads);
    if (!again) return ok;
    if (!device.seek(from)) {
        if (error) *error = kBadFormat;
        return false;
    }
    return readDxfFrom(size, out, error, budget, start, false, &again);
}

} // namespace cad
