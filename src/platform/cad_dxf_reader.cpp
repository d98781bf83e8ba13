#include "platform/cad_dxf_reader.h"

#include "platform/text_codec.h"

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>

namespace cad {

namespace {

constexpr size_t kMaxValueLength = 1000;        // dxflib reads lines of at most 1023 characters
constexpr size_t kMaxGroupsPerEntity = 4'000'000;
constexpr size_t kMaxEntities = 5'000'000;

const QString kTooLarge = QStringLiteral("도면이 너무 커서 열 수 없습니다.");
const QString kBadFormat = QStringLiteral("DXF 파일의 형식이 올바르지 않습니다.");

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

struct Pair {
    int code;
    std::string_view value;
};

// ---------------------------------------------------------------------------------------------
// First pass: the group pairs the viewer needs, in a form dxflib reads safely.

class Sanitizer {
public:
    Sanitizer(const QByteArray& bytes, const Budget& budget) : p_(bytes.constData()), end_(p_ + bytes.size()), budget_(budget) {
        out_.reserve(size_t(bytes.size()) + 64);
    }

    bool run(QString* error) {
        std::string_view type;
        bool haveType = false;
        std::string_view codeLine, valueLine;
        while (line(codeLine)) {
            if (!line(valueLine)) break;                 // a code without a value ends the file
            int code = 0;
            const std::string_view c = trim(codeLine);
            const auto res = std::from_chars(c.data(), c.data() + c.size(), code);
            if (res.ec != std::errc() || res.ptr != c.data() + c.size()) {
                if (error) *error = kBadFormat;
                return false;
            }
            if (code == 0) {
                if (haveType && !flush(trim(type), error)) return false;
                if (done_) break;
                type = valueLine;
                haveType = true;
                groups_.clear();
                broken_ = false;
                continue;
            }
            if (code < 0 || code >= 1000 || code == 999) continue;   // extended data, comments
            // dxflib leaves a number it cannot read uninitialised. Such a group is left out, and
            // a shape with it is not drawn at all (rather than at the origin).
            if (!used(code)) continue;
            if (numeric(code) && !numberText(valueLine)) {
                broken_ = true;
                continue;
            }
            if (groups_.size() >= kMaxGroupsPerEntity) {
                if (error) *error = kTooLarge;
                return false;
            }
            groups_.push_back({code, valueLine});
        }
        if (haveType && !done_ && !flush(trim(type), error)) return false;
        out_ += "0\nEOF\n";
        return true;
    }

    std::string& output() { return out_; }
    std::string version;
    std::string codePage;
    size_t entities = 0;

private:
    // The groups the drawing is made from; the rest (handles, line types, weights, ...) is
    // not handed on.
    static bool used(int code) {
        return (code >= 1 && code <= 3) || code == 8 || (code >= 10 && code <= 14) || (code >= 20 && code <= 24) ||
               (code >= 30 && code <= 34) || code == 38 || (code >= 40 && code <= 45) || code == 50 || code == 51 ||
               code == 62 || code == 66 || code == 67 || (code >= 70 && code <= 76) || code == 90 || code == 210 ||
               code == 220 || code == 230 || code == 420 || code == 9;
    }

    // A decimal number as dxflib reads it (syntax only; sizes are checked on the values).
    static bool numberText(std::string_view v) {
        v = trim(v);
        if (v.empty() || v.size() > 64) return false;
        bool digit = false;
        for (char ch : v) {
            if (ch >= '0' && ch <= '9') digit = true;
            else if (!(ch == '.' || ch == '-' || ch == '+' || ch == 'e' || ch == 'E')) return false;
        }
        return digit;
    }

    static bool numeric(int code) {
        return (code >= 10 && code <= 99) || (code >= 110 && code <= 299) || (code >= 370 && code <= 389) ||
               (code >= 400 && code <= 409) || (code >= 420 && code <= 429) || (code >= 440 && code <= 459);
    }

    bool line(std::string_view& s) {
        if (p_ >= end_) return false;
        const char* nl = static_cast<const char*>(std::memchr(p_, '\n', size_t(end_ - p_)));
        const char* e = nl ? nl : end_;
        s = std::string_view(p_, size_t(e - p_));
        if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
        p_ = nl ? nl + 1 : end_;
        return true;
    }

    const Pair* find(int code) const {
        for (const Pair& g : groups_)
            if (g.code == code) return &g;
        return nullptr;
    }
    size_t count(int code) const {
        size_t n = 0;
        for (const Pair& g : groups_) n += g.code == code;
        return n;
    }

    void put(int code, std::string_view value) {
        char buf[16];
        const auto r = std::to_chars(buf, buf + sizeof buf, code);
        out_.append(buf, r.ptr);
        out_ += '\n';
        if (value.size() > kMaxValueLength) value = value.substr(0, kMaxValueLength);
        const size_t at = out_.size();
        out_.append(value.data(), value.size());
        for (size_t i = at; i < out_.size(); ++i)
            if (out_[i] == '\0' || out_[i] == '\r') out_[i] = ' ';
        out_ += '\n';
    }
    void putCount(int code, size_t n) { put(code, std::to_string(n)); }

    static bool skipped(int code) {
        return code == 5 || code == 100 || code == 102 || code == 330 || code == 360 || code > 999;
    }

    void putGroups(std::initializer_list<int> drop = {}) {
        for (const Pair& g : groups_) {
            if (skipped(g.code)) continue;
            if (std::find(drop.begin(), drop.end(), g.code) != drop.end()) continue;
            put(g.code, g.value);
        }
    }

    bool flush(std::string_view type, QString* error) {
        if (type == "SECTION") {
            const Pair* name = find(2);
            section_ = name ? std::string(trim(name->value)) : std::string();
            if (section_ == "HEADER") readHeader();
            return true;
        }
        if (type == "ENDSEC") { section_ = "-"; return true; }
        if (type == "EOF") { done_ = true; return true; }

        if (section_ == "TABLES") {
            if (type == "LAYER") {
                put(0, "LAYER");
                for (const Pair& g : groups_)
                    if (g.code == 2 || g.code == 70 || g.code == 62 || g.code == 420) put(g.code, g.value);
            }
            return true;
        }
        if (!(section_.empty() || section_ == "BLOCKS" || section_ == "ENTITIES")) return true;

        if (++entities > std::min(kMaxEntities, budget_.maxItems)) {
            if (error) *error = kTooLarge;
            return false;
        }
        if (broken_ && type != "BLOCK" && type != "ENDBLK" && type != "SEQEND") return true;
        if (type == "BLOCK") {
            put(0, "BLOCK");
            for (const Pair& g : groups_)
                if (g.code == 2 || g.code == 70 || g.code == 10 || g.code == 20 || g.code == 30) put(g.code, g.value);
        } else if (type == "ENDBLK" || type == "SEQEND") {
            put(0, type);
        } else if (type == "LWPOLYLINE") {
            put(0, type);
            putCount(90, count(10));
            bool seenVertex = false;
            for (const Pair& g : groups_) {
                if (skipped(g.code) || g.code == 90) continue;
                if (g.code == 10) seenVertex = true;
                if (!seenVertex && (g.code == 42 || g.code == 20 || g.code == 30)) continue;
                put(g.code, g.value);
            }
        } else if (type == "SPLINE") {
            put(0, type);
            putCount(72, count(40));
            putCount(73, count(10));
            putCount(74, count(11));
            putGroups({72, 73, 74});
        } else if (type == "LEADER") {
            put(0, type);
            putCount(76, count(10));
            putGroups({76});
        } else if (type == "DIMENSION") {
            // A dimension is drawn through its block, which holds its lines, arrows and text.
            const Pair* block = find(2);
            if (!block || trim(block->value).empty()) return true;
            put(0, "INSERT");
            for (const Pair& g : groups_)
                if (g.code == 2 || g.code == 8 || g.code == 62 || g.code == 420 || g.code == 67) put(g.code, g.value);
        } else if (type == "SOLID" || type == "TRACE" || type == "3DFACE") {
            put(0, type);
            putGroups();
            // The fourth corner defaults to the third (and the third to the second).
            for (int k : {12, 13}) {
                if (find(k)) continue;
                for (int axis = 0; axis < 3; ++axis)
                    if (const Pair* g = find(k - 1 + axis * 10)) put(k + axis * 10, g->value);
            }
        } else if (type == "LINE" || type == "POINT" || type == "CIRCLE" || type == "ARC" || type == "ELLIPSE" ||
                   type == "POLYLINE" || type == "VERTEX" || type == "TEXT" || type == "MTEXT" ||
                   type == "ATTRIB" || type == "INSERT") {
            put(0, type);
            putGroups();
        }
        return true;
    }

    void readHeader() {
        for (size_t i = 0; i + 1 < groups_.size(); ++i) {
            if (groups_[i].code != 9) continue;
            const std::string_view key = trim(groups_[i].value);
            if (key == "$ACADVER") version = std::string(trim(groups_[i + 1].value));
            else if (key == "$DWGCODEPAGE") codePage = std::string(trim(groups_[i + 1].value));
        }
    }

    const char* p_;
    const char* end_;
    Budget budget_;
    std::string out_;
    std::vector<Pair> groups_;
    std::string section_;
    bool done_ = false;
    bool broken_ = false;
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
            case Korean: s = decodeNamed("windows-949", bytes); break;
            case Named: s = decodeNamed(named_, bytes); break;
            case Guess: s = TextCodec::decodeExternal(bytes); break;
            }
        }
        if (s.contains(QLatin1Char('\\'))) s = unescape(s);
        return s;
    }

private:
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
};

// ---------------------------------------------------------------------------------------------
// Second pass: dxflib calls into this adapter, which fills containers.

struct Ocs {
    bool identity = true;
    QTransform xf;        // entity coordinates (x, y at height z) to world x, y
    double nx = 0, ny = 0, nz = 1;

    static Ocs of(const double* dir, double z) {
        Ocs o;
        double nx = dir ? dir[0] : 0, ny = dir ? dir[1] : 0, nz = dir ? dir[2] : 1;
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

class Adapter : public DL_CreationAdapter {
public:
    Adapter(const TextDecoder& decode, size_t maxItems) : decode_(decode), maxItems_(maxItems) {
        model_.name = QStringLiteral("*Model_Space");
    }

    std::vector<Container> blocks;
    std::vector<std::string> blockNames;
    std::vector<std::string> layerNames;
    std::vector<LayerInfo> layers;
    Container model_, paper_;
    bool overBudget = false;

    int layerIndex(const std::string& raw) {
        const std::string name = raw.empty() ? std::string("0") : raw;
        auto it = layerIdx_.find(name);
        if (it != layerIdx_.end()) return it->second;
        const int i = int(layers.size());
        layerIdx_.emplace(name, i);
        layerNames.push_back(name);
        LayerInfo info;
        info.name = decode_(name);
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

    void addLayer(const DL_LayerData& d) override {
        const int i = layerIndex(d.name);
        const DL_Attributes a = getAttributes();
        LayerInfo& l = layers[size_t(i)];
        int aci = a.getColor();
        l.visible = !(aci < 0 || d.off || (d.flags & 1));
        aci = std::abs(aci);
        l.color.aci = (aci == 0 || aci > 255) ? 7 : aci;
        l.color.rgb24 = a.getColor24() >= 0 ? (a.getColor24() & 0xFFFFFF) : -1;
    }

    void addBlock(const DL_BlockData& d) override {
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
    void endBlock() override {
        finishPolyline();
        current_ = -1;
        inBlock_ = false;
    }

    void addPoint(const DL_PointData& d) override {
        const QPointF p(d.x, d.y);
        if (!finitePoint(p) || !spend(1)) return;
        Container& c = target();
        c.points.push_back({attr(), p});
        c.noteZ(d.z);
    }

    void addLine(const DL_LineData& d) override {
        addPoly({QPointF(d.x1, d.y1), QPointF(d.x2, d.y2)}, false, false, Ocs());
        target().noteZ(d.z1);
        target().noteZ(d.z2);
    }

    void addArc(const DL_ArcData& d) override {
        double sweep = d.angle2 - d.angle1;
        if (!std::isfinite(sweep)) return;
        sweep = std::fmod(sweep, 360.0);
        if (sweep <= 0) sweep += 360.0;
        addCircular(d.cx, d.cy, d.cz, d.radius, d.angle1 * M_PI / 180, sweep * M_PI / 180);
    }
    void addCircle(const DL_CircleData& d) override { addCircular(d.cx, d.cy, d.cz, d.radius, 0, 2 * M_PI); }

    void addEllipse(const DL_EllipseData& d) override {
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

    void addPolyline(const DL_PolylineData& d) override {
        finishPolyline();
        poly_.open = true;
        poly_.flags = d.flags;
        poly_.m = d.m;
        poly_.n = d.n;
        poly_.ocs = Ocs::of(getExtrusion()->getDirection(), d.elevation);
        if (!(d.flags & (8 | 16 | 64))) target().noteZ(d.elevation);
        poly_.a = attr();
        poly_.v.clear();
    }
    void addVertex(const DL_VertexData& d) override {
        if (!poly_.open) return;
        if (!spend(1)) return;
        poly_.v.push_back({QPointF(d.x, d.y), d.z, d.bulge});
    }
    void endEntity() override {
        finishPolyline();
        finishSpline();
        finishLeader();
    }
    void endSequence() override { finishPolyline(); }

    void addSpline(const DL_SplineData& d) override {
        finishSpline();
        spline_ = SplineState();
        spline_.open = true;
        spline_.degree = int(std::min(d.degree, 10u));
        spline_.closed = d.flags & 1;
        spline_.a = attr();
    }
    void addControlPoint(const DL_ControlPointData& d) override {
        if (spline_.open && spend(1)) spline_.ctrl.push_back({d.x, d.y, d.z, d.w});
    }
    void addFitPoint(const DL_FitPointData& d) override {
        if (spline_.open && spend(1)) spline_.fit.push_back(QPointF(d.x, d.y));
    }
    void addKnot(const DL_KnotData& d) override {
        if (spline_.open) spline_.knots.push_back(d.k);
    }

    void addLeader(const DL_LeaderData&) override {
        finishLeader();
        leader_.open = true;
        leader_.a = attr();
        leader_.pts.clear();
    }
    void addLeaderVertex(const DL_LeaderVertexData& d) override {
        if (leader_.open && spend(1)) leader_.pts.push_back(QPointF(d.x, d.y));
    }

    void addText(const DL_TextData& d) override { text(d); }
    void addAttribute(const DL_AttributeData& d) override { text(d); }

    void addMTextChunk(const std::string& chunk) override { mtext_ += chunk; }
    void addMText(const DL_MTextData& d) override {
        std::string raw = mtext_ + d.text;
        mtext_.clear();
        const QPointF p(d.ipx, d.ipy);
        const double h = d.height;
        if (!finitePoint(p) || !(h > 0) || !finiteCoord(h)) return;
        double angle = d.angle;
        if ((d.dirx != 0 || d.diry != 0) && std::isfinite(d.dirx) && std::isfinite(d.diry)) angle = std::atan2(d.diry, d.dirx);
        if (!std::isfinite(angle)) angle = 0;
        const QStringList lines = plainDxfText(decode_(raw), true).split(QLatin1Char('\n'));
        const QPointF xdir(std::cos(angle), std::sin(angle));
        const QPointF ydir(-xdir.y(), xdir.x());
        const int attach = std::clamp(d.attachmentPoint, 1, 9);
        const int row = (attach - 1) / 3;            // 0 top, 1 middle, 2 bottom
        const int halign = (attach - 1) % 3;
        const double factor = (d.lineSpacingFactor > 0.25 && d.lineSpacingFactor < 4) ? d.lineSpacingFactor : 1.0;
        const double step = h * 5.0 / 3.0 * factor;
        const double blockHeight = h + step * double(lines.size() - 1);
        // Baseline of the first line below the insertion point.
        double first = 0;
        if (row == 0) first = -h;
        else if (row == 1) first = blockHeight / 2 - h;
        else first = blockHeight - h;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].trimmed().isEmpty()) continue;
            Text t;
            t.xAxis = xdir * h;
            t.yAxis = ydir * h;
            t.origin = p + ydir * (first - step * double(i));
            t.halign = halign;
            t.text = lines[i];
            addTextShape(t, Ocs());
        }
        target().noteZ(d.ipz);
    }

    void addSolid(const DL_SolidData& d) override { quad(d, true, true); }
    void addTrace(const DL_TraceData& d) override { quad(d, true, true); }
    void add3dFace(const DL_3dFaceData& d) override { quad(d, false, false); }

    void addInsert(const DL_InsertData& d) override {
        if (!spend(1)) return;
        const QPointF ip(d.ipx, d.ipy);
        const double big = 1e9;
        if (!finitePoint(ip) || !std::isfinite(d.sx) || !std::isfinite(d.sy) || std::abs(d.sx) > big ||
            std::abs(d.sy) > big || !std::isfinite(d.angle) || !finiteCoord(d.colSp) || !finiteCoord(d.rowSp))
            return;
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
    }

private:
    struct PolyVertex { QPointF p; double z; double bulge; };
    struct PolyState {
        bool open = false;
        int flags = 0;
        unsigned m = 0, n = 0;
        Ocs ocs;
        ShapeAttr a;
        std::vector<PolyVertex> v;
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
        // Blocks are held by index: a new block name read inside a block may move the list.
        if (inBlock_) return current_ >= 0 ? blocks[size_t(current_)] : scratch_;
        return attributes.isInPaperSpace() ? paper_ : model_;
    }

    ShapeAttr attr() {
        const DL_Attributes& a = attributes;      // the current entity's, set by dxflib
        ShapeAttr s;
        const std::string& layer = a.getLayer();
        if (lastLayer_ < 0 || layer != lastLayerName_) {
            lastLayer_ = layerIndex(layer);
            lastLayerName_ = layer;
        }
        s.layer = lastLayer_;
        int aci = a.getColor();
        s.color.aci = (aci < 0 || aci > 256) ? 256 : aci;
        s.color.rgb24 = a.getColor24() >= 0 ? (a.getColor24() & 0xFFFFFF) : -1;
        return s;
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
        rp.first = uint32_t(c.pts.size());
        rp.count = uint32_t(n);
        rp.closed = closed;
        rp.fill = fill;
        for (size_t i = 0; i < n; ++i) c.pts.push_back(o.map(pts[i]));
        c.polys.push_back(rp);
    }

    void addArc(const Arc& a, const ShapeAttr* at = nullptr) {
        if (!spend(4)) return;
        target().arcs.push_back({at ? *at : attr(), a});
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

    void quad(const DL_TraceData& d, bool fill, bool swap) {
        QPointF p[4];
        for (int i = 0; i < 4; ++i) p[i] = QPointF(d.x[i], d.y[i]);
        if (swap) std::swap(p[2], p[3]);       // corners 3 and 4 of a solid run crosswise
        const Ocs o = fill ? Ocs::of(getExtrusion()->getDirection(), d.z[0]) : Ocs();
        addPolyRange(p, 4, true, fill, o);
        for (int i = 0; i < 4; ++i) target().noteZ(d.z[i]);
    }

    void text(const DL_TextData& d) {
        const QPointF ip(d.ipx, d.ipy);
        QPointF p = ip;
        const bool aligned = d.hJustification != 0 || d.vJustification != 0;
        const QPointF ap(d.apx, d.apy);
        if (aligned && d.hJustification != 3 && d.hJustification != 5 && finitePoint(ap)) p = ap;
        const double h = d.height;
        if (!finitePoint(p) || !(h > 0) || !finiteCoord(h)) return;
        double angle = std::isfinite(d.angle) ? d.angle : 0;
        double wf = (d.xScaleFactor > 0.01 && d.xScaleFactor < 100) ? d.xScaleFactor : 1.0;
        if (d.hJustification == 3 || d.hJustification == 5) {
            // Aligned and fitted text run from the first point toward the second.
            if (finitePoint(ap) && ap != ip) angle = std::atan2(ap.y() - ip.y(), ap.x() - ip.x());
        }
        const QPointF xdir(std::cos(angle), std::sin(angle));
        const QPointF ydir(-xdir.y(), xdir.x());
        Text t;
        t.xAxis = xdir * (h * wf);
        t.yAxis = ydir * h;
        if (d.textGenerationFlags & 2) t.xAxis = -t.xAxis;     // mirrored
        if (d.textGenerationFlags & 4) t.yAxis = -t.yAxis;     // upside down
        double shift = 0;                                       // baseline above the point, in heights
        switch (d.vJustification) {
        case 1: shift = 0.3; break;
        case 2: shift = -0.5; break;
        case 3: shift = -1.0; break;
        default: break;
        }
        if (d.hJustification == 4) shift = -0.5;                // "middle": centred both ways
        t.origin = p + t.yAxis * shift;
        t.halign = (d.hJustification == 1 || d.hJustification == 4) ? 1 : d.hJustification == 2 ? 2 : 0;
        t.text = plainDxfText(decode_(d.text), false);
        if (t.text.trimmed().isEmpty()) return;
        addTextShape(t, Ocs::of(getExtrusion()->getDirection(), d.ipz));
        target().noteZ(d.ipz);
    }

    void addTextShape(Text t, const Ocs& o) {
        if (!spend(4)) return;
        if (!o.identity) {
            t.origin = o.map(t.origin);
            t.xAxis = o.mapVector(t.xAxis);
            t.yAxis = o.mapVector(t.yAxis);
        }
        target().texts.push_back({attr(), std::move(t)});
    }

    void finishPolyline() {
        if (!poly_.open) return;
        poly_.open = false;
        std::vector<PolyVertex> v;
        v.swap(poly_.v);
        const ShapeAttr a = poly_.a;
        const int flags = poly_.flags;
        Container& c = target();
        for (const PolyVertex& pv : v) c.noteZ((flags & (8 | 16 | 64)) ? pv.z : 0);
        if (v.empty()) return;
        if (flags & 64) {                      // polyface mesh: its faces are not read, show its corners
            for (const PolyVertex& pv : v)
                if (finitePoint(pv.p) && spend(1)) c.points.push_back({a, pv.p});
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
        emitBulged(v, flags & 1, o, a);
    }

    // Straight runs become polylines, bulged segments arcs.
    void emitBulged(const std::vector<PolyVertex>& v, bool closed, const Ocs& o, const ShapeAttr& a) {
        std::vector<QPointF> run;
        const size_t n = v.size();
        const size_t segs = closed ? n : n - 1;
        auto flush = [&] {
            if (run.size() >= 2) addPolyRange(run.data(), run.size(), false, false, o, &a);
            run.clear();
        };
        if (n == 1) {
            if (finitePoint(v[0].p) && spend(1)) target().points.push_back({a, o.map(v[0].p)});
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
        std::vector<QPointF> pts;
        const size_t nc = s.ctrl.size();
        const int p = std::max(1, s.degree);
        bool knotsOk = nc >= size_t(p) + 1 && s.knots.size() == nc + size_t(p) + 1;
        for (size_t i = 1; knotsOk && i < s.knots.size(); ++i)
            if (!std::isfinite(s.knots[i]) || s.knots[i] < s.knots[i - 1]) knotsOk = false;
        if (knotsOk && s.knots[size_t(p)] >= s.knots[nc]) knotsOk = false;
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
        for (const Ctrl& c : s.ctrl) target().noteZ(c.z);
        if (pts.size() >= 2) addPolyRange(pts.data(), pts.size(), s.closed && !knotsOk, false, Ocs(), &s.a);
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
    std::unordered_map<std::string, int> layerIdx_, blockIdx_;
    std::vector<char> defined_;
    PolyState poly_;
    SplineState spline_;
    LeaderState leader_;
    std::string mtext_;
    int lastLayer_ = -1;
    std::string lastLayerName_;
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
    // The first group: code 0 with SECTION, or a 999 comment.
    const QList<QByteArray> lines = head.left(512).split('\n');
    int i = 0;
    while (i < lines.size() && lines[i].trimmed().isEmpty()) ++i;
    if (i + 1 >= lines.size()) return false;
    const QByteArray code = lines[i].trimmed(), value = lines[i + 1].trimmed();
    return (code == "0" && value == "SECTION") || code == "999";
}

bool readDxf(const QByteArray& bytes, Model& out, QString* error, const Budget& budget) {
    if (bytes.startsWith("AutoCAD Binary DXF")) {
        if (error)
            *error = QStringLiteral("이진(Binary) DXF 파일은 열 수 없습니다. 도면을 ASCII DXF로 저장한 뒤 여십시오.");
        return false;
    }
    Sanitizer pass(bytes, budget);
    if (!pass.run(error)) return false;

    const TextDecoder decode(pass.version, pass.codePage);
    Adapter adapter(decode, budget.maxItems);
    {
        std::istringstream stream(std::move(pass.output()));
        DL_Dxf dxf;
        try {
            dxf.in(stream, &adapter);
        } catch (const std::exception&) {
            if (error) *error = kBadFormat;
            return false;
        }
    }
    adapter.endEntity();
    if (adapter.overBudget) {
        if (error) *error = kTooLarge;
        return false;
    }
    // Drawings whose model space is empty show their paper space.
    const Container& top = adapter.model_.shapeCount() == 0 ? adapter.paper_ : adapter.model_;
    // Layers referenced only inside unused blocks still belong to the drawing's list.
    ModelBuilder builder(adapter.blocks, adapter.layers, budget);
    return builder.build(top, out, error);
}

} // namespace cad
