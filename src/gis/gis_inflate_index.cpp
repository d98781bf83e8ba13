/*
 * Reads the bytes of a ZIP member, and while inflating a deflated member records restart points so
 * that later reads can start partway through instead of from the beginning. A restart point holds
 * an offset in the inflated output, the bit in the compressed data where the next block begins,
 * and the window of output before it, compressed. IndexingInflater hands out the inflated bytes
 * piece by piece, takes a point at block boundaries at least span_ apart, and thins the points to
 * stay within windowBytes_. memberBytes inflates a byte range, either from the start or from a
 * point picked by restartBefore. RestartPoints::sound checks a set of points before it is used.
 */
#include "gis/gis_inflate_index.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace Gis {

// True only when the four arrays line up: same lengths, output offsets rising at least kSpan apart
// and inside the member, input bits strictly rising and inside the file, and each packed window
// non-empty and no larger than kMaxPackedWindow.
bool RestartPoints::sound(std::int64_t memberBytes, std::int64_t fileBytes) const {
    const std::size_t n = out.size();
    if (inBit.size() != n || windowEnd.size() != n || windows.size() > kMaxWindowBytes) return false;
    if (n == 0) return windows.isEmpty();
    std::uint64_t before = 0;
    std::uint32_t windowBefore = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // before starts at 0, so the first point must lie at kSpan or later; a negative size is
        // clamped to 0, which rejects every point.
        if (out[i] < before + kSpan || out[i] >= std::uint64_t(std::max<std::int64_t>(memberBytes, 0))) return false;
        if ((i > 0 && inBit[i] <= inBit[i - 1]) || inBit[i] / 8 >= std::uint64_t(std::max<std::int64_t>(fileBytes, 0))) return false;
        if (windowEnd[i] <= windowBefore || windowEnd[i] - windowBefore > kMaxPackedWindow) return false;
        before = out[i];
        windowBefore = windowEnd[i];
    }
    // The last window must end exactly at the end of windows, so no stray bytes are left over.
    return windowBefore == std::uint32_t(windows.size());
}

// upper_bound finds the first point past `at`, so the one before it is the last point at or before
// `at`. For example, with out {100, 200}, at 150 gives point 0 and at 50 gives false.
bool restartBefore(const RestartPoints& points, std::uint64_t at, RestartPoint* point) {
    const auto after = std::upper_bound(points.out.begin(), points.out.end(), at);
    if (after == points.out.begin() || points.inBit.size() != points.out.size() || points.windowEnd.size() != points.out.size()) return false;
    const std::size_t i = std::size_t(after - points.out.begin()) - 1;
    // Point i's packed window runs from the previous point's windowEnd to its own.
    const std::uint32_t from = i > 0 ? points.windowEnd[i - 1] : 0, to = points.windowEnd[i];
    if (from > to || to > std::uint32_t(points.windows.size())) return false;
    point->out = points.out[i];
    point->inBit = points.inBit[i];
    point->window = points.windows.mid(qsizetype(from), qsizetype(to - from));
    return true;
}

} // namespace Gis

namespace GisRead {

namespace {

using Gis::RestartPoints;

// The compressed data is read in pieces of this size.
constexpr std::size_t kInPiece = std::size_t(256) << 10;
// The inflated bytes handed on, in pieces of at most this size (after the window kept before them).
constexpr std::size_t kOutPiece = std::size_t(1) << 20;

// A raw deflate stream being inflated (a ZIP member's data has no header of its own).
struct RawInflate {
    z_stream s{};
    bool ready = false;
    // Negative window bits select raw deflate, with no header or trailer; the destructor ends only
    // a stream whose init succeeded.
    RawInflate() { ready = inflateInit2(&s, -MAX_WBITS) == Z_OK; }
    ~RawInflate() {
        if (ready) inflateEnd(&s);
    }
    RawInflate(const RawInflate&) = delete;
    RawInflate& operator=(const RawInflate&) = delete;
};

// `n` bytes of `fd` at `at`, all of them.
bool readAt(int fd, char* to, std::size_t n, qint64 at) {
    // pread may return fewer bytes than asked, so it loops and retries EINTR; end of file (0) or
    // an error fails the whole read.
    while (n > 0) {
        const ssize_t r = ::pread(fd, to, n, off_t(at));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        to += r;
        n -= std::size_t(r);
        at += r;
    }
    return true;
}

} // namespace

qint64 memberDataAt(int fd, const ZipData& member) {
    if (member.headerAt < 0) return -1;
    char h[30];
    struct stat st {};
    // The local header is 30 fixed bytes with this signature; the name length is at 26 and the
    // extra-field length at 28, and the data follows both.
    if (::fstat(fd, &st) != 0 || !readAt(fd, h, sizeof h, member.headerAt) || qFromLittleEndian<quint32>(h) != 0x04034b50u) return -1;
    const qint64 at = member.headerAt + 30 + qFromLittleEndian<quint16>(h + 26) + qFromLittleEndian<quint16>(h + 28);
    // Checked as at > size - compressed so the sum cannot overflow; data that runs past the file's
    // end is refused.
    if (member.compressed > quint64(st.st_size) || at > qint64(st.st_size) - qint64(member.compressed)) return -1;
    return at;
}

struct IndexingInflater::Stream : RawInflate {};

IndexingInflater::IndexingInflater(int fd, const ZipData& member, std::int64_t windowBytes)
    : z_(new Stream), fd_(fd), member_(member), windowBytes_(windowBytes) {
    // Only deflated members (method 8) are indexed; any other member fails at once and read
    // returns 0.
    dataAt_ = member.readable() && member.method == 8 ? memberDataAt(fd, member) : -1;
    failed_ = dataAt_ < 0 || !z_->ready;
    if (failed_) return;
    in_.resize(kInPiece);
    // Room for the window carried over plus one output piece.
    buf_.resize(RestartPoints::kWindow + kOutPiece);
}

IndexingInflater::~IndexingInflater() = default;

std::size_t IndexingInflater::read(char* to, std::size_t most) {
    // Returns 0 at the end or after a failure.
    while (given_ == have_)
        if (ended_ || failed_ || !more()) return 0;
    const std::size_t n = std::min(most, have_ - given_);
    std::memcpy(to, buf_.data() + given_, n);
    given_ += n;
    return n;
}

bool IndexingInflater::more() {
    z_stream& s = z_->s;
    // A full buffer keeps its last kWindow bytes at the front, so that a point taken soon after
    // still has the window before it. Those bytes were already handed on, so given_ moves with
    // them.
    if (have_ == buf_.size()) {   // (the window kept before what comes next)
        std::memmove(buf_.data(), buf_.data() + have_ - RestartPoints::kWindow, RestartPoints::kWindow);
        have_ = given_ = RestartPoints::kWindow;
    }
    const std::size_t from = have_;
    s.next_out = reinterpret_cast<Bytef*>(buf_.data() + have_);
    s.avail_out = uInt(buf_.size() - have_);
    while (s.avail_out > 0 && !ended_) {
        if (s.avail_in == 0 && inAt_ < member_.compressed) {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(in_.size(), member_.compressed - inAt_));
            if (!readAt(fd_, in_.data(), n, dataAt_ + qint64(inAt_))) {
                failed_ = true;
                break;
            }
            inAt_ += n;
            s.next_in = reinterpret_cast<Bytef*>(in_.data());
            s.avail_in = uInt(n);
        }
        // (the last bits may wait in the stream after the data's last byte; a stream that goes on
        // past the member's data makes no progress)
        const int rc = inflate(&s, Z_BLOCK);
        have_ = buf_.size() - s.avail_out;
        if (rc == Z_STREAM_END) {
            ended_ = true;
        } else if (rc != Z_OK || s.total_out > member_.size) {
            failed_ = true;
            break;
        } else if ((s.data_type & 128) && !(s.data_type & 64) && s.total_out - lastPoint_ >= span_) {
            keepPoint();   // (between two blocks, the last not yet begun)
        }
    }
    // The CRC takes in only the bytes added by this call, so it is built up across calls.
    crc_ = quint32(crc32(crc_, reinterpret_cast<const Bytef*>(buf_.data() + from), uInt(have_ - from)));
    if (ended_ && (s.total_out != member_.size || crc_ != member_.crc)) failed_ = true;
    // After a failure no point is kept and the bytes not yet handed on are withheld.
    if (failed_) {
        points_ = RestartPoints();
        have_ = given_;
        return false;
    }
    return have_ > given_ || !ended_;
}

void IndexingInflater::keepPoint() {
    const z_stream& s = z_->s;
    // A point needs a whole window of output behind it, so none is taken before that much exists.
    if (have_ < RestartPoints::kWindow) return;
    uLongf packed = compressBound(RestartPoints::kWindow);
    const qsizetype at = points_.windows.size();
    points_.windows.resize(at + qsizetype(packed));
    if (compress2(reinterpret_cast<Bytef*>(points_.windows.data() + at), &packed, reinterpret_cast<const Bytef*>(buf_.data() + have_ - RestartPoints::kWindow),
                  RestartPoints::kWindow, Z_DEFAULT_COMPRESSION)
            != Z_OK
        || packed > RestartPoints::kMaxPackedWindow) {
        points_.windows.resize(at);
        return;
    }
    points_.windows.resize(at + qsizetype(packed));
    points_.out.push_back(s.total_out);
    // The bytes consumed times 8, minus the unused bits of the last byte. For example, 1000 bytes
    // with 3 unused bits gives bit 7997.
    points_.inBit.push_back((inAt_ - s.avail_in) * 8 - std::uint64_t(s.data_type & 7));
    points_.windowEnd.push_back(std::uint32_t(points_.windows.size()));
    lastPoint_ = s.total_out;
    // Within the bound on the windows: every other point dropped, the distance doubled.
    while (points_.windows.size() > windowBytes_) {
        RestartPoints kept;
        std::uint32_t begin = 0;
        for (std::size_t i = 0; i < points_.size(); ++i) {
            const std::uint32_t end = points_.windowEnd[i];
            // Keeps the points at odd indices, so 5 points become points 1 and 3; their windows
            // are copied in order.
            if (i % 2 == 1) {
                kept.out.push_back(points_.out[i]);
                kept.inBit.push_back(points_.inBit[i]);
                kept.windows += QByteArrayView(points_.windows).sliced(begin, end - begin);
                kept.windowEnd.push_back(std::uint32_t(kept.windows.size()));
            }
            begin = end;
        }
        points_ = std::move(kept);
        // Doubling the span makes new points half as frequent, matching the thinned set.
        span_ *= 2;
        lastPoint_ = points_.empty() ? 0 : points_.out.back();
    }
}

// Returns the inflated bytes [begin, end) of the member, or an empty array on any failure. A
// stored member (method 0) is read directly.
QByteArray memberBytes(int fd, const ZipData& member, std::int64_t begin, std::int64_t end, const Gis::RestartPoint* from) {
    if (!member.readable() || begin < 0 || end <= begin || quint64(end) > member.size) return QByteArray();
    const qint64 dataAt = memberDataAt(fd, member);
    if (dataAt < 0) return QByteArray();
    QByteArray bytes(qsizetype(end - begin), Qt::Uninitialized);
    if (member.method == 0) {
        if (quint64(end) > member.compressed || !readAt(fd, bytes.data(), std::size_t(bytes.size()), dataAt + begin)) return QByteArray();
        return bytes;
    }
    RawInflate z;
    if (!z.ready) return QByteArray();
    z_stream& s = z.s;
    std::uint64_t outAt = 0, inAt = 0;
    if (from) {
        // (a point as untrusted as the model: within the member, before the bytes, its window whole)
        if (from->out > quint64(begin) || from->inBit / 8 >= member.compressed || from->window.size() > qsizetype(RestartPoints::kMaxPackedWindow))
            return QByteArray();
        std::vector<Bytef> window(RestartPoints::kWindow);
        uLongf n = RestartPoints::kWindow;
        if (uncompress(window.data(), &n, reinterpret_cast<const Bytef*>(from->window.constData()), uLong(from->window.size())) != Z_OK
            || n != RestartPoints::kWindow)
            return QByteArray();
        inAt = from->inBit / 8;
        // A block that begins partway into a byte: its high 8 - used bits are fed in first. For
        // example, bit 7997 gives byte 999, used 5, and c >> 5 as 3 bits.
        if (const int used = int(from->inBit % 8); used > 0) {   // (the rest of a byte the block before began in)
            char c = 0;
            if (!readAt(fd, &c, 1, dataAt + qint64(inAt)) || inflatePrime(&s, 8 - used, quint8(c) >> used) != Z_OK) return QByteArray();
            ++inAt;
        }
        // A raw stream accepts its history only as a preset dictionary, so back-references from
        // the point reach into the window.
        if (inflateSetDictionary(&s, window.data(), RestartPoints::kWindow) != Z_OK) return QByteArray();
        outAt = from->out;
    }
    std::vector<char> in(std::min<std::size_t>(kInPiece, std::size_t(member.compressed)));
    std::vector<char> skipped(std::size_t(64) << 10);
    while (outAt < quint64(end)) {
        if (s.avail_in == 0 && inAt < member.compressed) {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(in.size(), member.compressed - inAt));
            if (!readAt(fd, in.data(), n, dataAt + qint64(inAt))) return QByteArray();
            inAt += n;
            s.next_in = reinterpret_cast<Bytef*>(in.data());
            s.avail_in = uInt(n);
        }
        // (what lies before the bytes inflated and let go of)
        const bool before = outAt < quint64(begin);
        // Output before `begin` goes into a 64 KiB scratch buffer and is thrown away. Output after
        // it goes straight into the result, at most 1 GiB per call so that avail_out fits in a
        // uInt.
        const std::size_t room = std::size_t(std::min<std::uint64_t>(before ? skipped.size() : std::uint64_t(1) << 30, (before ? quint64(begin) : quint64(end)) - outAt));
        s.next_out = reinterpret_cast<Bytef*>(before ? skipped.data() : bytes.data() + (outAt - quint64(begin)));
        s.avail_out = uInt(room);
        const int rc = inflate(&s, Z_NO_FLUSH);
        outAt += room - s.avail_out;
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK) return QByteArray();   // (broken, or no progress: cut short)
    }
    // A stream that ended before `end` yields an empty array, not a partial one.
    return outAt == quint64(end) ? bytes : QByteArray();
}

} // namespace GisRead
