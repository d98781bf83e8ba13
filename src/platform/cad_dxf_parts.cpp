// DXF reading, the whole drawing (see cad_dxf_parts.h): the header, tables and blocks read by
// one reader, then the entities in one pass or, in a large drawing, in parts on several
// processors, and the drawing model built from what was read.
#include "platform/cad_dxf_parts.h"

#include "platform/cad_dxf_sections.h"

#include <algorithm>
#include <memory>
#include <thread>

#include <unistd.h>

namespace cad::dxf {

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

} // namespace

QByteArray PartSource::peek(size_t at, size_t n) const {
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

bool readDxfFrom(size_t size, Model& out, QString* error, const Budget& budget, const std::function<void(Reader&)>& start,
                 bool direct, bool* again, const PartSource& src, int threads) {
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

} // namespace cad::dxf

namespace cad {

int lastDxfParts() { return dxf::partsRead; }

} // namespace cad
