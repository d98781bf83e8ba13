#include "gis/gis_model_io.h"

#include "gis/gis_reader.h"
#include "platform/text_codec.h"

#include <QByteArray>

#include <atomic>
#include <system_error>
#include <thread>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include <unistd.h>

namespace Gis {

namespace {

constexpr char kMagic[8] = {'V', 'Z', 'G', 'I', 'S', 'M', '0', '9'};
// The longest text of a model: a name the reader has cut (at most 3 UTF-8 bytes a UTF-16 unit),
// with a reason beside it in a note ("name: 좌표계를 변환할 수 없음").
constexpr std::uint32_t kMaxTextBytes = 4096;
constexpr int kMaxReasonUnits = 100;
static_assert(3 * (cutTextUnits(kMaxNameChars) + kMaxReasonUnits) <= kMaxTextBytes, "a cut name and its reason fit in a model text");

// ---- writing ----------------------------------------------------------------------------------

class Writer {
public:
    explicit Writer(int fd) : fd_(fd) { small_.reserve(kFlushAt); }

    template <typename T>
    void value(const T& v) {
        small_.append(reinterpret_cast<const char*>(&v), sizeof v);
        if (small_.size() >= kFlushAt) flush();
    }
    void text(const QString& s) {
        const QByteArray b = s.toUtf8();
        value(std::uint32_t(b.size()));
        bytes(b.constData(), std::size_t(b.size()));
    }
    template <typename T>
    void array(const std::vector<T>& v) {
        value(std::uint64_t(v.size()));
        bytes(v.data(), v.size() * sizeof(T));
    }
    void bytes(const void* p, std::size_t n) {
        if (n == 0) return;
        if (n < 4096) {
            small_.append(static_cast<const char*>(p), qsizetype(n));
            if (small_.size() >= kFlushAt) flush();
            return;
        }
        flush();
        put(p, n);
    }
    void flush() {
        if (!small_.isEmpty()) put(small_.constData(), std::size_t(small_.size()));
        small_.clear();
    }
    bool ok() const { return error_ == 0; }
    std::uint64_t written() const { return done_ + std::uint64_t(small_.size()); }
    int error() const { return error_; }

private:
    static constexpr qsizetype kFlushAt = 1 << 20;
    void put(const void* p, std::size_t n) {
        const char* c = static_cast<const char*>(p);
        while (n > 0 && error_ == 0) {
            const ssize_t w = ::write(fd_, c, std::min<std::size_t>(n, std::size_t(1) << 30));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                error_ = w < 0 ? errno : EIO;
                return;
            }
            c += w;
            n -= std::size_t(w);
            done_ += std::uint64_t(w);
        }
    }
    int fd_;
    int error_ = 0;
    std::uint64_t done_ = 0;
    QByteArray small_;
};

void writeRect(Writer& w, const QRectF& r) {
    w.value(r.x());
    w.value(r.y());
    w.value(r.width());
    w.value(r.height());
}

// ---- reading ----------------------------------------------------------------------------------

struct Damaged {};

// Reads one section [begin, end) of the model file, in order, never past its end: memory for an
// array is taken only after its count has been checked against the bytes the section has left.
class Reader {
public:
    Reader(int fd, qint64 begin, qint64 end) : fd_(fd), pos_(begin), end_(end) {}

    template <typename T>
    T value() {
        T v;
        raw(&v, sizeof v);
        return v;
    }
    QString text() {
        const std::uint32_t n = value<std::uint32_t>();
        if (n > kMaxTextBytes) throw Damaged{};
        need(n);
        QByteArray b(qsizetype(n), Qt::Uninitialized);
        raw(b.data(), n);
        return QString::fromUtf8(b);
    }
    // An array of at most `most` elements (and never more than the bytes left allow).
    template <typename T>
    void array(std::vector<T>& v, std::uint64_t most = std::numeric_limits<std::uint64_t>::max()) {
        const std::uint64_t n = value<std::uint64_t>();
        if (n > most || n > std::uint64_t(left()) / sizeof(T)) throw Damaged{};
        v.resize(std::size_t(n));
        raw(v.data(), std::size_t(n) * sizeof(T));
    }
    void raw(void* p, std::size_t n) {
        need(n);
        if (n == 0) return;   // (an empty list may have no storage at all)
        char* c = static_cast<char*>(p);
        const std::size_t buffered = std::min<std::size_t>(n, std::size_t(have_ - at_));
        std::memcpy(c, buf_ + at_, buffered);
        at_ += int(buffered);
        std::size_t done = buffered;
        if (n - done >= sizeof buf_) {   // a large piece straight where it goes
            fill(c + done, n - done);
            done = n;
        } else if (done < n) {
            const std::size_t room = std::size_t(std::min<qint64>(qint64(sizeof buf_), end_ - pos_));
            fill(buf_, room);
            have_ = int(room);
            at_ = int(n - done);
            std::memcpy(c + done, buf_, n - done);
        }
    }
    void need(std::uint64_t n) const {
        if (n > std::uint64_t(left())) throw Damaged{};
    }
    qint64 left() const { return end_ - pos_ + (have_ - at_); }
    bool atEnd() const { return left() == 0; }

private:
    void fill(char* p, std::size_t n) {
        std::size_t got = 0;
        while (got < n) {
            const ssize_t r = ::pread(fd_, p + got, std::min<std::size_t>(n - got, std::size_t(1) << 30), pos_);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) throw Damaged{};
            got += std::size_t(r);
            pos_ += r;
        }
    }
    int fd_;
    qint64 pos_, end_;   // the next byte not yet buffered, the section's end
    char buf_[1 << 16];
    int at_ = 0, have_ = 0;
};

QRectF readRect(Reader& r) {
    const double x = r.value<double>(), y = r.value<double>(), w = r.value<double>(), h = r.value<double>();
    return QRectF(x, y, w, h);
}

void check(bool sound) {
    if (!sound) throw Damaged{};
}

// ---- what an honest reader writes ----------------------------------------------------------------
//
// A reader taken over by a fault in a file library can write anything into the model; what the
// viewer builds of it must stay in proportion to an honest model of its size, and nothing of it may
// hold the window or a drawing. So each structure is checked against what the reader writes of any
// file, before anything is built of it: a model that could not come from it is damaged.

// A coordinate the reader keeps (GisReader::kAbsurd: one farther out is left out as damage).
bool placed(double v) { return std::abs(v) <= GisReader::kAbsurd; }   // (false for NaN too)

// A rectangle of kept coordinates (an extent), or none (all 0).
bool placedRect(const QRectF& r) {
    return placed(r.x()) && placed(r.y()) && r.width() >= 0 && r.width() <= 2 * GisReader::kAbsurd && r.height() >= 0
           && r.height() <= 2 * GisReader::kAbsurd;
}

// Rows, vertices and layers the reader counts one at a time within its time bound: an honest count
// is far below this, so that the viewer's sums of a few of them never overflow.
constexpr std::int64_t kMostCounted = std::int64_t(1) << 40;

// The counts of what was left out, each within kMostCounted as it is read: every layer named among
// those counted, the layers left out at least those beyond the bounds and those named (no sum of
// them overflows), and the layers drawn in a way of their own at most the `layers` drawn.
void checkCounts(const Model& m, std::uint64_t layers) {
    check(m.leftOutLayerCount >= m.layersBeyondBound + m.layersBeyondLook + m.leftOutLayers.size());
    for (const auto& [named, count] : {std::pair{&m.undefinedSrsLayers, m.undefinedSrsLayerCount}, std::pair{&m.unshiftedLayers, m.unshiftedLayerCount},
                                       std::pair{&m.ballparkLayers, m.ballparkLayerCount}})
        check(count >= named->size() && std::uint64_t(count) <= layers);
}

// A layer's coordinate blocks, read into its store: no more blocks than parts, none empty, together
// as many points as its parts hold (the reader writes each block as far as its parts use it, and
// they use it whole), every coordinate within the reader's bound; and the points of every layer
// read so far (`vertices`, the layers read side by side) no more than the reader reads of a file.
// Checked before memory is taken for a block.
void readBlocks(Reader& r, Layer& l, std::vector<std::uint32_t>* sizes, std::atomic<std::int64_t>& vertices) {
    std::uint64_t partPoints = 0;
    for (const Part& p : l.parts) partPoints += p.count();
    check(partPoints <= std::uint64_t(GisReader::kMaxVertices));
    check(vertices.fetch_add(std::int64_t(partPoints)) + std::int64_t(partPoints) <= GisReader::kMaxVertices);
    const std::uint32_t blocks = r.value<std::uint32_t>();
    check(blocks <= l.parts.size());
    r.need(std::uint64_t(blocks) * 4);
    sizes->reserve(blocks);
    std::uint64_t points = 0;
    for (std::uint32_t b = 0; b < blocks; ++b) {
        const std::uint32_t n = r.value<std::uint32_t>();
        points += n;
        check(n > 0 && points <= partPoints);
        r.need(16 * std::uint64_t(n));
        double* to = l.coords.addBlock(n);
        r.raw(to, 16 * std::size_t(n));
        check(std::all_of(to, to + 2 * std::size_t(n), placed));
        sizes->push_back(n);
    }
    check(points == partPoints);
}

// Each feature's box: a rectangle (least before most) of kept coordinates; the layer's extent one.
void checkPlaces(const Layer& l) {
    check(placedRect(l.extent));
    for (std::size_t i = 0; i < l.box.size(); i += 4)
        check(placed(l.box[i]) && placed(l.box[i + 1]) && placed(l.box[i + 2]) && placed(l.box[i + 3]) && l.box[i] <= l.box[i + 2]
              && l.box[i + 1] <= l.box[i + 3]);
}

// Each feature's label no longer than a cut label's bytes; what was kept of each feature's values
// as the reader writes it (Layer::keptSound: as many as its fields shown, each within a cut
// value's bytes), counted without a string built.
void checkTexts(const Layer& l) {
    std::uint32_t before = 0;
    for (const std::uint32_t e : l.labelEnd) {
        check(e - before <= std::uint32_t(cutTextBytes(kMaxLabelChars)));
        before = e;
    }
    for (int f = 0; f < int(l.answerEnd.size()); ++f) check(l.keptSound(f));
}

// Where each feature of a GeoJSON layer whose values were not kept lies in its file, and what a
// reader needs to read it from there: written last in the layer's section, and only where there
// are such features (a layer whose values were all kept is written as if there were no ranges).
void writeRanges(Writer& w, const Layer& l) {
    if (l.ranges.isEmpty()) return;
    w.value(l.rangeFirst);
    w.value(std::uint64_t(l.ranges.size()));
    w.bytes(l.ranges.constData(), std::size_t(l.ranges.size()));
    w.value(std::uint32_t(l.rangeSchema.size()));
    w.bytes(l.rangeSchema.constData(), std::size_t(l.rangeSchema.size()));
    w.value(l.rangeText);
}

// Where the inflation of the layer's ZIP member may start again: after its features' places, and
// only beside them (which alone the points serve).
void writeRestarts(Writer& w, const Layer& l) {
    if (l.ranges.isEmpty()) return;
    const RestartPoints& p = l.restarts;
    w.array(p.out);
    w.array(p.inBit);
    w.array(p.windowEnd);
    w.value(std::uint64_t(p.windows.size()));
    w.bytes(p.windows.constData(), std::size_t(p.windows.size()));
}

} // namespace

bool writeModel(const Model& m, int fd, QString* why) {
    Writer w(fd);
    w.bytes(kMagic, sizeof kMagic);
    w.text(m.driver);
    w.text(m.srsName);
    w.value(std::int32_t(m.srsEpsg));
    w.value(std::uint8_t(m.geographic ? 1 : 0));
    w.value(std::uint8_t(m.logLeft ? 1 : 0));
    writeRect(w, m.extent);
    for (const std::int64_t v : {m.skippedVertices, m.skippedGeometries, m.featuresOutOfRange, m.featuresBroken, m.featuresWithoutShape,
                                 m.leftOutLayerCount, m.layersBeyondBound, m.layersBeyondLook, m.undefinedSrsLayerCount, m.unshiftedLayerCount,
                                 m.ballparkLayerCount})
        w.value(v);
    for (const QStringList* list : {&m.leftOutLayers, &m.undefinedSrsLayers, &m.unshiftedLayers, &m.ballparkLayers}) {
        w.value(std::uint32_t(list->size()));
        for (const QString& s : *list) w.text(s);
    }
    // Each layer in a section of its own, their starts listed at the end: the reading side reads
    // the layers side by side.
    std::vector<std::uint64_t> starts;
    for (const Layer& l : m.layers) {
        starts.push_back(w.written());
        w.text(l.name);
        w.value(std::uint8_t(l.namedAfterFile ? 1 : 0));
        w.text(l.geometryType);
        w.text(l.srsName);
        w.value(l.featureCount);
        w.value(std::int32_t(l.source));
        w.value(std::int32_t(l.index));
        w.value(std::int32_t(l.fieldCount));
        w.value(std::uint32_t(l.fields.size()));
        for (const QString& f : l.fields) w.text(f);
        w.value(std::int32_t(l.labelField));
        writeRect(w, l.extent);
        w.array(l.fid);
        w.array(l.firstPart);
        w.array(l.parts);
        w.array(l.box);
        w.value(std::uint64_t(l.labelText.size()));
        w.bytes(l.labelText.constData(), std::size_t(l.labelText.size()));
        w.array(l.labelEnd);
        w.value(std::uint64_t(l.answers.size()));
        w.bytes(l.answers.constData(), std::size_t(l.answers.size()));
        w.array(l.answerEnd);
        w.array(l.place);
        // Each block as far as parts use it (the last block of a run is seldom full).
        std::vector<std::uint32_t> used(l.coords.blockCount(), 0);
        for (const Part& p : l.parts)
            if (p.block < used.size()) used[p.block] = std::max(used[p.block], p.offset + p.count());
        w.value(std::uint32_t(used.size()));
        for (std::uint32_t b = 0; b < used.size(); ++b) {
            w.value(used[b]);
            w.bytes(l.coords.blockData(b), 16 * std::size_t(used[b]));
        }
        writeRanges(w, l);
        writeRestarts(w, l);
    }
    for (const std::uint64_t at : starts) w.value(at);
    w.value(std::uint64_t(starts.size()));
    w.bytes(kMagic, sizeof kMagic);   // the end: a file cut anywhere is told from a whole one
    w.flush();
    if (!w.ok()) {
        if (why) *why = QStringLiteral("cannot write the model: %1").arg(QString::fromLocal8Bit(std::strerror(w.error())));
        return false;
    }
    return true;
}

namespace {

// The places in the file of the features whose values were not kept (writeRanges), where the
// section holds them: exactly the layer's features from the first not kept to its end, each kept
// one before it, every one of them placed by its place among the rows too (by which a feature
// whose bytes do not give its fields is read); their bytes one after another, none empty or
// overlapping the next, each within what a dataset of the file may hold (`dataBytes`), as
// Layer::indexRanges decodes them (no more bytes than the largest numbers of so many features
// take); the feature that stands before them bounded as the reader bounds it.
constexpr std::uint64_t kLongestNumber = 9;   // (the bytes of a number of 63 bits, in `ranges`)
void readRanges(Reader& r, Layer& l, qint64 dataBytes) {
    const std::size_t n = l.fid.size();
    l.rangeFirst = r.value<std::uint32_t>();
    check(l.rangeFirst < n && l.place.size() == n && l.answerEnd.size() == n);
    for (std::size_t f = 0; f < n; ++f) check(l.keptAnswer(int(f)) == (f < l.rangeFirst));
    const std::uint64_t bytes = r.value<std::uint64_t>();
    check(bytes > 0 && bytes <= 2 * kLongestNumber * std::uint64_t(n - l.rangeFirst));
    r.need(bytes);
    l.ranges.resize(qsizetype(bytes));
    r.raw(l.ranges.data(), std::size_t(bytes));
    check(l.indexRanges(dataBytes));
    const std::uint32_t schema = r.value<std::uint32_t>();
    check(schema > 0 && schema <= std::uint32_t(kMaxRangeSchemaBytes));
    r.need(schema);
    l.rangeSchema.resize(qsizetype(schema));
    r.raw(l.rangeSchema.data(), schema);
    l.rangeText = r.value<std::uint8_t>();
    check(l.rangeText <= std::uint8_t(TextCodec::Encoding::Utf8Only));
}

// The restart points of the layer's ZIP member (writeRestarts), as a reader keeps them of a member
// within what a dataset of the file may hold (`dataBytes`) in a file of `fileBytes`: no more than
// their spacing allows in it, each within the member and the file, each window within the bound
// (RestartPoints::sound).
void readRestarts(Reader& r, Layer& l, qint64 dataBytes, qint64 fileBytes) {
    RestartPoints& p = l.restarts;
    r.array(p.out, std::uint64_t(std::max<qint64>(dataBytes, 0)) / RestartPoints::kSpan);
    r.array(p.inBit, p.out.size());
    r.array(p.windowEnd, p.out.size());
    const std::uint64_t windows = r.value<std::uint64_t>();
    check(windows <= std::uint64_t(RestartPoints::kMaxWindowBytes));
    r.need(windows);
    p.windows.resize(qsizetype(windows));
    r.raw(p.windows.data(), std::size_t(windows));
    check(p.sound(dataBytes, fileBytes));
}

void readLayer(Reader& r, Layer& l, qint64 dataBytes, qint64 fileBytes, std::atomic<std::int64_t>& points) {
    l.name = r.text();
    const std::uint8_t namedAfterFile = r.value<std::uint8_t>();
    check(namedAfterFile <= 1);
    l.namedAfterFile = namedAfterFile == 1;
    l.geometryType = r.text();
    l.srsName = r.text();
    l.featureCount = r.value<std::int64_t>();
    l.source = r.value<std::int32_t>();
    l.index = r.value<std::int32_t>();
    check(l.source >= 0 && l.index >= 0);
    // The names of the first fields; the label's field may be any of them all.
    l.fieldCount = r.value<std::int32_t>();
    const std::uint32_t fields = r.value<std::uint32_t>();
    check(l.fieldCount >= 0 && fields == std::uint32_t(std::min(l.fieldCount, kMaxAttributeFields)));
    r.need(std::uint64_t(fields) * 4);
    for (std::uint32_t i = 0; i < fields; ++i) l.fields << r.text();
    l.labelField = r.value<std::int32_t>();
    check(l.labelField >= -1 && l.labelField < l.fieldCount);
    l.extent = readRect(r);
    r.array(l.fid);
    const std::size_t n = l.fid.size();
    r.array(l.firstPart, n + 1);
    check(l.firstPart.size() == n + 1 && l.firstPart.front() == 0);
    r.array(l.parts, 0xFFFFFFFFu);
    check(l.firstPart.back() == l.parts.size());
    for (std::size_t i = 0; i < n; ++i) check(l.firstPart[i] < l.firstPart[i + 1]);   // every kept feature has a part
    r.array(l.box, 4 * std::uint64_t(n));
    check(l.box.size() == 4 * n);
    const std::uint64_t text = r.value<std::uint64_t>();
    check(text <= 0x7FFFFFFFu);
    r.need(text);
    l.labelText.resize(qsizetype(text));
    r.raw(l.labelText.data(), std::size_t(text));
    r.array(l.labelEnd, n);
    if (l.labelField >= 0) {
        check(l.labelEnd.size() == n);
        std::uint32_t before = 0;
        for (const std::uint32_t e : l.labelEnd) {
            check(e >= before && e <= text);
            before = e;
        }
    } else {
        check(l.labelEnd.empty());
    }
    // The values kept for clicks: as many ends as features (or none), each at or past the one
    // before, the last the text's end; a kept feature's values are checked when it is clicked.
    const std::uint64_t answers = r.value<std::uint64_t>();
    check(answers <= std::uint64_t(kMaxAnswerBytes));
    r.need(answers);
    l.answers.resize(qsizetype(answers));
    r.raw(l.answers.data(), std::size_t(answers));
    r.array(l.answerEnd, n);
    check(l.answerEnd.empty() ? answers == 0 : l.answerEnd.size() == n && l.answerEnd.back() == answers);
    for (std::size_t i = 1; i < l.answerEnd.size(); ++i) check(l.answerEnd[i - 1] <= l.answerEnd[i]);
    r.array(l.place, n);
    check(l.place.empty() || l.place.size() == n);
    for (const std::int64_t p : l.place) check(p >= 0);
    checkTexts(l);
    checkPlaces(l);
    std::vector<std::uint32_t> sizes;
    readBlocks(r, l, &sizes, points);
    std::int64_t vertices = 0;
    for (const Part& p : l.parts) {
        check(p.count() > 0 && p.shape() <= Shape::Ring && p.block < sizes.size());
        check(std::uint64_t(p.offset) + p.count() <= sizes[p.block]);
        vertices += p.count();
    }
    l.vertexCount = vertices;
    if (!r.atEnd()) {
        readRanges(r, l, dataBytes);
        readRestarts(r, l, dataBytes, fileBytes);
    }
    check(r.atEnd());
}

} // namespace

std::shared_ptr<Model> readModel(int fd, qint64 size, QString* why, qint64 dataBytes, qint64 fileBytes) {
    auto m = std::make_shared<Model>();
    try {
        // The end: the layers' starts, their number and the mark.
        check(size >= qint64(2 * sizeof kMagic + 8));
        char magic[sizeof kMagic];
        Reader end(fd, size - qint64(sizeof kMagic) - 8, size);
        const std::uint64_t layers = end.value<std::uint64_t>();
        end.raw(magic, sizeof magic);
        check(std::memcmp(magic, kMagic, sizeof kMagic) == 0);
        const qint64 footer = size - qint64(sizeof kMagic) - 8;
        check(layers <= std::uint64_t(footer) / 64 && layers <= std::uint64_t(kMaxLayers));
        const qint64 listAt = footer - qint64(8 * layers);
        std::vector<qint64> starts(std::size_t(layers) + 1);
        {
            Reader list(fd, listAt, footer);
            for (std::size_t i = 0; i < layers; ++i) starts[i] = qint64(list.value<std::uint64_t>());
        }
        starts[std::size_t(layers)] = listAt;
        for (std::size_t i = 0; i < layers; ++i) check(starts[i] < starts[i + 1]);

        Reader r(fd, 0, layers ? starts[0] : listAt);
        r.raw(magic, sizeof magic);
        check(std::memcmp(magic, kMagic, sizeof kMagic) == 0);
        m->driver = r.text();
        m->srsName = r.text();
        m->srsEpsg = r.value<std::int32_t>();
        m->geographic = r.value<std::uint8_t>() != 0;
        m->logLeft = r.value<std::uint8_t>() != 0;
        m->extent = readRect(r);
        check(placedRect(m->extent));
        for (std::int64_t* v : {&m->skippedVertices, &m->skippedGeometries, &m->featuresOutOfRange, &m->featuresBroken, &m->featuresWithoutShape,
                                &m->leftOutLayerCount, &m->layersBeyondBound, &m->layersBeyondLook, &m->undefinedSrsLayerCount,
                                &m->unshiftedLayerCount, &m->ballparkLayerCount}) {
            *v = r.value<std::int64_t>();
            check(*v >= 0 && *v <= kMostCounted);
        }
        for (QStringList* list : {&m->leftOutLayers, &m->undefinedSrsLayers, &m->unshiftedLayers, &m->ballparkLayers}) {
            const std::uint32_t notes = r.value<std::uint32_t>();
            check(notes <= std::uint32_t(kMaxListedLayers));
            r.need(std::uint64_t(notes) * 4);
            for (std::uint32_t i = 0; i < notes; ++i) *list << r.text();
        }
        checkCounts(*m, layers);
        check(r.atEnd());

        // The layers side by side, each from its own section.
        m->layers.resize(std::size_t(layers));
        std::atomic<std::size_t> next{0};
        std::atomic<std::int64_t> points{0};
        std::atomic_bool damaged{false}, noMemory{false};
        auto work = [&] {
            for (std::size_t i; (i = next.fetch_add(1)) < layers && !damaged && !noMemory;) {
                try {
                    auto section = std::make_unique<Reader>(fd, starts[i], starts[i + 1]);
                    readLayer(*section, m->layers[i], dataBytes, fileBytes, points);
                } catch (const Damaged&) {
                    damaged = true;
                } catch (const std::bad_alloc&) {
                    noMemory = true;
                }
            }
        };
        const std::size_t helpers = std::min<std::size_t>(std::size_t(layers), std::max(1u, std::thread::hardware_concurrency())) - (layers ? 1 : 0);
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < helpers; ++t) threads.emplace_back(work);
        work();
        for (std::thread& t : threads) t.join();
        if (noMemory) throw std::bad_alloc();
        check(!damaged);
        std::int64_t vertices = 0;
        for (const Layer& l : m->layers) vertices += l.vertexCount;
        m->vertices = vertices;   // what the viewer can draw: the parts as they came
    } catch (const Damaged&) {
        if (why) *why = QStringLiteral("the reader's model is damaged or cut");
        return nullptr;
    } catch (const std::bad_alloc&) {
        if (why) *why = QStringLiteral("not enough memory for the model");
        return nullptr;
    } catch (const std::system_error&) {
        if (why) *why = QStringLiteral("no thread to read the model");
        return nullptr;
    }
    return m;
}

} // namespace Gis
