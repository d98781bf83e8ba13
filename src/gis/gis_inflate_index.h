#pragma once
// A ZIP member's bytes from anywhere in it. A deflated member can be inflated only from its
// beginning: to reach bytes far into it, everything before them is inflated again. While the
// reader inflates a member anyway (its scan of a GeoJSON's features), it keeps restart points: at
// a boundary of the deflate stream's blocks every few megabytes, where the compressed data stands
// (to the bit) and where the inflated bytes stand, with the 32 KB inflated just before it (the
// window the next block may copy from), itself deflated. A later read of bytes in the member
// (a click on a feature past the values a drawing keeps, by any reader) inflates from the nearest
// point before them: a few megabytes whatever the member's size. The points travel in the model
// (Gis::Layer::restarts) and in the request, so a new reader starts near the feature as well as
// the one that scanned. A stored member is read where it lies.
//
// Everything about the points is as untrusted as the model they came in: a point is taken only
// where it lies within the member, its window inflates to exactly 32 KB, and what is inflated
// from it is bounded by the member's sizes; a point that does not inflate, or bytes that are not
// what was asked for, give nothing, and the member is then read as before, from its beginning.
#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <vector>

namespace Gis {

// A deflated ZIP member's restart points, in order (none: the member is inflated from its start).
struct RestartPoints {
    // The size of a window: what the deflate stream may copy from.
    static constexpr std::uint32_t kWindow = 32768;
    // The least distance between two points in the member's bytes: about what a read inflates
    // before the bytes it wants. The windows deflated take at most kMaxWindowBytes together (a
    // window of Korean text about 14 KB): where they would take more, every other point is dropped
    // and the distance doubled.
    static constexpr std::uint64_t kSpan = std::uint64_t(4) << 20;
    static constexpr std::int64_t kMaxWindowBytes = std::int64_t(4) << 20;
    // The most a window deflated takes (zlib's bound on 32 KB that do not compress).
    static constexpr std::uint32_t kMaxPackedWindow = kWindow + kWindow / 4096 + kWindow / 16384 + 13;

    std::vector<std::uint64_t> out;         // where each point stands in the member's bytes
    std::vector<std::uint64_t> inBit;       // and in its compressed data: the bit from the data's start
    std::vector<std::uint32_t> windowEnd;   // the end of each point's window in `windows`
    QByteArray windows;                     // the windows, each deflated (zlib's format), one after another

    bool empty() const { return out.empty(); }
    std::size_t size() const { return out.size(); }
    // Whether the points are as a reader keeps them of a member of at most `memberBytes` bytes in
    // a file of `fileBytes`: as many of each list, each at least kSpan past the one before (the
    // first too), within the member and the file, each window at most kMaxPackedWindow and all of
    // them at most kMaxWindowBytes.
    bool sound(std::int64_t memberBytes, std::int64_t fileBytes) const;
};

// One point, as a read is handed it.
struct RestartPoint {
    std::uint64_t out = 0, inBit = 0;
    QByteArray window;   // deflated
};

// The last point of `points` at or before `at` in the member's bytes; false when there is none.
bool restartBefore(const RestartPoints& points, std::uint64_t at, RestartPoint* point);

} // namespace Gis

namespace GisRead {

// Where a ZIP member's data lies and how it is written, as the ZIP's central directory says.
struct ZipData {
    qint64 headerAt = -1;   // its local header in the file (bytes before the ZIP counted); -1: not known
    int method = -1;        // 0 stored, 8 deflated
    quint16 flags = 0;
    quint64 compressed = 0, size = 0;
    quint32 crc = 0;
    // Whether its bytes can be read here: stored or deflated, not encrypted.
    bool readable() const { return headerAt >= 0 && (method == 0 || method == 8) && !(flags & 1); }
};

// Where the data of `member` begins in the file `fd` (after its local header), -1 when it does not
// lie within the file.
qint64 memberDataAt(int fd, const ZipData& member);

// Inflates a deflated member of the file `fd` from its beginning, a piece at a time, keeping its
// restart points as it goes (see above), their windows within `windowBytes` together.
class IndexingInflater {
public:
    IndexingInflater(int fd, const ZipData& member, std::int64_t windowBytes = Gis::RestartPoints::kMaxWindowBytes);
    ~IndexingInflater();
    IndexingInflater(const IndexingInflater&) = delete;
    IndexingInflater& operator=(const IndexingInflater&) = delete;

    // Up to `most` of the member's next bytes into `to`: how many; 0 at its end or when it cannot
    // be inflated (failed() says which).
    std::size_t read(char* to, std::size_t most);
    bool failed() const { return failed_; }
    // Whether the member was inflated whole: its deflate stream ended at the size and with the
    // CRC its directory declares (the bytes any ZIP reader gives of it).
    bool whole() const { return ended_ && !failed_; }
    // The points kept (once whole()).
    Gis::RestartPoints takePoints() { return std::move(points_); }

private:
    bool more();   // inflates the next blocks into the buffer; false at the end or on a failure
    void keepPoint();

    struct Stream;
    std::unique_ptr<Stream> z_;
    int fd_;
    ZipData member_;
    qint64 dataAt_ = -1;
    std::vector<char> in_, buf_;
    std::size_t have_ = 0, given_ = 0;   // the bytes inflated into buf_, and handed on
    std::uint64_t inAt_ = 0;             // the compressed bytes read
    std::uint64_t lastPoint_ = 0, span_ = Gis::RestartPoints::kSpan;
    std::int64_t windowBytes_;
    quint32 crc_ = 0;
    bool ended_ = false, failed_ = false;
    Gis::RestartPoints points_;
};

// The bytes [begin, end) of `member` of the file `fd`: of a stored one as they lie; of a deflated
// one inflated from `from` (a restart point; null: the member's beginning). Empty where they
// cannot be had so: a member of another kind, bytes beyond it, a point beyond `begin` or one
// that does not inflate.
QByteArray memberBytes(int fd, const ZipData& member, std::int64_t begin, std::int64_t end, const Gis::RestartPoint* from);

} // namespace GisRead
