// Picture operations over scan lines: brightness, black-and-white, rotation. Large pictures are
// shared out over the machine's cores in bands of rows or of columns; a turn of a 1-bit picture
// moves its bits in 8 x 8 blocks and never widens them.
#include "viewer/image_tools.h"

#include "platform/image_memory.h"
#include "platform/image_reduce.h"

#include <QImage>
#include <QThread>
#include <QTransform>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Pictures from this size on are turned by quarterTurnTaking without a whole second picture.
std::atomic<qsizetype> takingTurnFrom{qsizetype(64) << 20};

std::array<uchar, 256> brightnessTable(int step) {
    std::array<uchar, 256> t{};
    for (int v = 0; v < 256; ++v) t[size_t(v)] = uchar(std::clamp(v + step, 0, 255));
    return t;
}

bool isWhite(QRgb c) { return std::max({qRed(c), qGreen(c), qBlue(c)}) > 210; }

bool isPaletted(const QImage& img) {
    return img.format() == QImage::Format_Mono || img.format() == QImage::Format_MonoLSB
           || img.format() == QImage::Format_Indexed8;
}

// Work on less than this many bytes runs here and now; more is shared out over the cores.
constexpr qsizetype kShareFrom = qsizetype(1) << 20;

// Runs job(i) for i in [0, count), over `bytes` of pixels in all: on several cores when that is
// much, as many as are free now.
void runPieces(int count, qsizetype bytes, const std::function<void(int)>& job) {
    const int threads = bytes < kShareFrom ? 1 : ImageMemory::workersNow();
    if (threads <= 1) {
        for (int i = 0; i < count; ++i) job(i);
        return;
    }
    ImageReduce::parallelFor(count, job, threads);
}

// Runs rowsJob(y0, y1) over bands of rows [0, height), on several cores when the picture is large.
void overRows(int height, qsizetype bytesPerRow, const std::function<void(int, int)>& rowsJob) {
    if (height <= 0) return;
    const qsizetype total = bytesPerRow * height;
    const int bands = total < kShareFrom ? 1 : std::min(height, QThread::idealThreadCount() * 4);
    runPieces(bands, total, [&](int b) {
        rowsJob(int(qint64(b) * height / bands), int(qint64(b + 1) * height / bands));
    });
}

// How many bytes a pixel of `format` takes when it is a whole number of bytes that the turns move
// as they stand (1 or 4); 0 for the other formats.
int wholePixelBytes(QImage::Format format) {
    switch (format) {
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8: return 1;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: return 4;
    default: return 0;
    }
}

// A picture the cores are about to fill side by side: its pages are made ready first (their faults
// all at once would hold up the window thread too). Memory from the store may have given its pages
// back (see quarterPixelsTaking); asking for pages already there costs little.
QImage newPicture(const QSize& size, QImage::Format format) {
    QImage out = ImageMemory::allocate(size, format);
    ImageMemory::makePagesReady(out);
    return out;
}

// The bits of a byte in the opposite order (a MonoLSB byte read as a Mono one).
const std::array<uchar, 256>& reversedBits() {
    static const std::array<uchar, 256> t = [] {
        std::array<uchar, 256> r{};
        for (int v = 0; v < 256; ++v) {
            int o = 0;
            for (int b = 0; b < 8; ++b)
                if (v & (1 << b)) o |= 0x80 >> b;
            r[size_t(v)] = uchar(o);
        }
        return r;
    }();
    return t;
}

// An 8 x 8 block of bits turned over its main diagonal: row i of the block is byte i of `rows`,
// its column c the bit 0x80 >> c. Gives out[j] with bit 0x80 >> i = bit 0x80 >> j of rows[i].
inline void transpose8(const uchar rows[8], uchar out[8]) {
    uint64_t x = 0;
    for (int i = 0; i < 8; ++i) x |= uint64_t(rows[i]) << (56 - 8 * i);
    if (x != 0) {
        uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAULL;
        x = x ^ t ^ (t << 7);
        t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCULL;
        x = x ^ t ^ (t << 14);
        t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ULL;
        x = x ^ t ^ (t << 28);
    }
    for (int j = 0; j < 8; ++j) out[j] = uchar(x >> (56 - 8 * j));
}

void copyMetadataTurned(const QImage& src, QImage& out, bool quarter) {
    out.setDotsPerMeterX(quarter ? src.dotsPerMeterY() : src.dotsPerMeterX());
    out.setDotsPerMeterY(quarter ? src.dotsPerMeterX() : src.dotsPerMeterY());
    if (src.colorCount() > 0) out.setColorTable(src.colorTable());
}

// A quarter turn of a 1-bit picture (Mono or MonoLSB) into a Mono picture, clockwise or not.
// Source rows are taken eight at a time and each byte column of them is one 8 x 8 block of bits,
// which lands transposed as one byte in each of eight destination rows. The cores share the
// destination rows (the source's byte columns).
QImage quarterMono(const QImage& src, bool clockwise) {
    const int w = src.width(), h = src.height();
    QImage out = newPicture(QSize(h, w), QImage::Format_Mono);
    if (out.isNull()) return QImage();
    copyMetadataTurned(src, out, true);
    const bool lsb = src.format() == QImage::Format_MonoLSB;
    const auto& rev = reversedBits();
    const uchar* sbits = src.constBits();
    const qsizetype sbpl = src.bytesPerLine();
    uchar* obits = out.bits();
    const qsizetype obpl = out.bytesPerLine();
    const int srcBytes = (w + 7) / 8;
    const int groups = (h + 7) / 8;        // destination bytes per row holding pixels
    const std::vector<uchar> zeros(size_t(sbpl), 0);
    // Clockwise, destination column x' shows source row h - 1 - x': the groups of eight rows are
    // counted from the bottom, so each lands on a whole destination byte (a short first group,
    // padded with blank rows above the picture, fills the last byte). Anticlockwise x' is the
    // source row and the groups run from the top.
    constexpr int kChunk = 64;   // source byte columns per piece of work: 512 destination rows
    const int chunks = (srcBytes + kChunk - 1) / kChunk;
    auto piece = [&](int c) {
        const int bx0 = c * kChunk, bx1 = std::min(srcBytes, bx0 + kChunk);
        for (int g = 0; g < groups; ++g) {
            const int y0 = clockwise ? h - 8 * (groups - g) : 8 * g;
            const int ob = clockwise ? groups - 1 - g : g;
            const uchar* rows[8];
            for (int i = 0; i < 8; ++i) {
                // clockwise the block's first row is the group's lowest source row
                const int at = clockwise ? y0 + 7 - i : y0 + i;
                rows[i] = (at >= 0 && at < h) ? sbits + at * sbpl : zeros.data();
            }
            for (int bx = bx0; bx < bx1; ++bx) {
                uchar a[8], t[8];
                for (int i = 0; i < 8; ++i) a[i] = lsb ? rev[rows[i][bx]] : rows[i][bx];
                transpose8(a, t);
                const int n = (bx == srcBytes - 1 && (w & 7)) ? (w & 7) : 8;
                for (int j = 0; j < n; ++j) {
                    const int x = 8 * bx + j;   // the source column this destination row shows
                    const int dy = clockwise ? x : w - 1 - x;
                    obits[dy * obpl + ob] = t[j];
                }
            }
        }
        // the bytes past the pixels of each destination row of this piece
        for (int bx = bx0; bx < bx1; ++bx)
            for (int j = 0; j < 8 && 8 * bx + j < w; ++j) {
                const int x = 8 * bx + j;
                const int dy = clockwise ? x : w - 1 - x;
                std::memset(obits + dy * obpl + groups, 0, size_t(obpl - groups));
            }
    };
    runPieces(chunks, qsizetype(srcBytes) * h, piece);
    return out;
}

// Destination rows [dy0, dy1) of a quarter turn of a w x h picture of 1- or 4-byte pixels into an
// h x w one, in square tiles that stay in the cache while the destination rows are written.
// Source column c is read at (c - col0) within a source row of sbpl bytes, so a source holding
// only some of the columns serves too. The bytes past the pixels of each row are cleared.
template <class P>
void turnRows(const uchar* sbits, qsizetype sbpl, int col0, uchar* obits, qsizetype obpl, int w, int h,
              bool clockwise, int dy0, int dy1) {
    constexpr int kTile = sizeof(P) == 1 ? 64 : 32;
    for (int dx0 = 0; dx0 < h; dx0 += kTile) {
        const int dx1 = std::min(h, dx0 + kTile);
        for (int dy = dy0; dy < dy1; ++dy) {
            P* o = reinterpret_cast<P*>(obits + dy * obpl);
            if (clockwise) {
                // destination (x', y') shows source (y', h - 1 - x')
                const uchar* s = sbits + qsizetype(h - 1 - dx0) * sbpl + qsizetype(dy - col0) * sizeof(P);
                for (int dx = dx0; dx < dx1; ++dx, s -= sbpl) o[dx] = *reinterpret_cast<const P*>(s);
            } else {
                // destination (x', y') shows source (w - 1 - y', x')
                const uchar* s = sbits + qsizetype(dx0) * sbpl + qsizetype(w - 1 - dy - col0) * sizeof(P);
                for (int dx = dx0; dx < dx1; ++dx, s += sbpl) o[dx] = *reinterpret_cast<const P*>(s);
            }
        }
    }
    const qsizetype used = qsizetype(h) * sizeof(P);
    if (used < obpl)
        for (int dy = dy0; dy < dy1; ++dy) std::memset(obits + dy * obpl + used, 0, size_t(obpl - used));
}

// turnRows over destination rows [dy0, dy1), on several cores for a large picture: each core takes
// bands of rows a tile high.
template <class P>
void turnRowsShared(const uchar* sbits, qsizetype sbpl, int col0, uchar* obits, qsizetype obpl, int w, int h,
                    bool clockwise, int dy0, int dy1) {
    constexpr int kTile = sizeof(P) == 1 ? 64 : 32;
    const int bands = (dy1 - dy0 + kTile - 1) / kTile;
    runPieces(bands, qsizetype(dy1 - dy0) * h * qsizetype(sizeof(P)), [&](int b) {
        const int y0 = dy0 + b * kTile;
        turnRows<P>(sbits, sbpl, col0, obits, obpl, w, h, clockwise, y0, std::min(dy1, y0 + kTile));
    });
}

// A quarter turn of a picture of 1- or 4-byte pixels into a new picture; the cores share the
// destination rows.
template <class P>
QImage quarterPixels(const QImage& src, bool clockwise) {
    const int w = src.width(), h = src.height();
    QImage out = newPicture(QSize(h, w), src.format());
    if (out.isNull()) return QImage();
    copyMetadataTurned(src, out, true);
    turnRowsShared<P>(src.constBits(), src.bytesPerLine(), 0, out.bits(), out.bytesPerLine(), w, h, clockwise, 0, w);
    return out;
}

// A quarter turn of a large picture of 1- or 4-byte pixels that nothing else holds, taking it,
// so that the picture before and the one after never both stand whole in memory. The new
// picture's first half of rows is turned from the whole picture; those rows show the old
// picture's first (clockwise; else last) half of columns, which is then no longer needed: the
// other half of each row is moved down to the start of the old picture's memory, packed, the
// pages past it go back to the system, and only then is the new picture's second half of rows
// written, from the packed half. The most memory held at once is the old picture and half of
// the new one. Null, `src` untouched, when the memory cannot be had; else `src` is left null.
template <class P>
QImage quarterPixelsTaking(QImage& src, bool clockwise) {
    const int w = src.width(), h = src.height();
    const int split = w / 2;   // the new picture's rows before it come first
    bool fresh = false;
    QImage out = ImageMemory::allocate(QSize(h, w), src.format(), &fresh);
    if (out.isNull()) return QImage();
    copyMetadataTurned(src, out, true);
    uchar* sbits = src.bits();   // the sole holder: no copy
    const qsizetype sbpl = src.bytesPerLine();
    const uchar* const send = sbits + src.sizeInBytes();
    uchar* obits = out.bits();
    const qsizetype obpl = out.bytesPerLine();
    // memory from the store may still hold its pages: the second half's are not needed yet
    if (!fresh) ImageMemory::givePagesBack(obits + qsizetype(split) * obpl, obits + out.sizeInBytes());
    QImage head(obits, h, split, obpl, out.format());   // a view of the first half of rows
    ImageMemory::makePagesReady(head);
    turnRowsShared<P>(sbits, sbpl, 0, obits, obpl, w, h, clockwise, 0, split);

    // The columns the second half shows, packed row after row. Row r moves down to r * kept: rows
    // are moved in runs whose targets all lie below the first of the run's own rows (the rows
    // before are moved already), so the rows of a run can move side by side.
    const int col0 = clockwise ? split : 0;
    const qsizetype kept = qsizetype(w - split) * qsizetype(sizeof(P));
    const qsizetype from0 = qsizetype(col0) * qsizetype(sizeof(P));
    auto move = [&](int r) { std::memmove(sbits + r * kept, sbits + r * sbpl + from0, size_t(kept)); };
    for (int a = 0; a < h;) {
        const int b = int(std::clamp<qsizetype>((a * sbpl + from0) / kept, a + 1, h));
        const int n = b - a, parts = std::min(n, QThread::idealThreadCount() * 2);
        runPieces(parts, qsizetype(n) * kept, [&](int i) {
            for (int r = a + int(qint64(i) * n / parts), e = a + int(qint64(i + 1) * n / parts); r < e; ++r)
                move(r);
        });
        a = b;
    }
    ImageMemory::givePagesBack(sbits + h * kept, send);

    QImage tail(obits + qsizetype(split) * obpl, h, w - split, obpl, out.format());
    ImageMemory::makePagesReady(tail);
    turnRowsShared<P>(sbits, kept, col0, obits, obpl, w, h, clockwise, split, w);
    // the old picture's memory may go back to the store: without its pages, it holds nothing
    ImageMemory::givePagesBack(sbits, send);
    src = QImage();
    return out;
}

QImage quarter(const QImage& src, bool clockwise) {
    if (src.isNull()) return QImage();
    if (src.format() == QImage::Format_Mono || src.format() == QImage::Format_MonoLSB)
        return quarterMono(src, clockwise);
    switch (wholePixelBytes(src.format())) {
    case 1: return quarterPixels<quint8>(src, clockwise);
    case 4: return quarterPixels<quint32>(src, clockwise);
    default: return src.transformed(QTransform().rotate(clockwise ? 90 : 270));
    }
}

// Row y of 1- or 4-byte pixels reversed into row `to` (which may be the same row).
template <class P>
void reverseRowInto(const P* from, P* to, int w) {
    if (from == to) {
        std::reverse(to, to + w);
        return;
    }
    for (int x = 0; x < w; ++x) to[x] = from[w - 1 - x];
}

template <class P>
void halfTurnPixels(QImage& image) {
    const int w = image.width(), h = image.height();
    uchar* bits = image.bits();
    const qsizetype bpl = image.bytesPerLine();
    // row y and row h - 1 - y trade places, each reversed; a middle row is reversed in place
    overRows((h + 1) / 2, bpl * 2, [&](int y0, int y1) {
        std::vector<P> keep(static_cast<size_t>(w));
        for (int y = y0; y < y1; ++y) {
            P* top = reinterpret_cast<P*>(bits + y * bpl);
            P* bottom = reinterpret_cast<P*>(bits + (h - 1 - y) * bpl);
            if (top == bottom) {
                reverseRowInto(top, top, w);
                continue;
            }
            std::copy(top, top + w, keep.begin());
            reverseRowInto<P>(bottom, top, w);
            reverseRowInto<P>(keep.data(), bottom, w);
        }
    });
}

} // namespace

namespace ImageOps {

void adjustBrightness(QImage& image, int step) {
    if (image.isNull()) return;
    const auto t = brightnessTable(step);
    if (isPaletted(image)) {
        // The pixels keep their indexes; the colours they stand for change.
        QList<QRgb> table = image.colorTable();
        for (QRgb& c : table) c = qRgba(t[qRed(c)], t[qGreen(c)], t[qBlue(c)], 255);
        image.setColorTable(table);
        return;
    }
    if (image.format() == QImage::Format_Grayscale8) {
        const int w = image.width();
        uchar* bits = image.bits();
        const qsizetype bpl = image.bytesPerLine();
        overRows(image.height(), bpl, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                uchar* line = bits + y * bpl;
                for (int x = 0; x < w; ++x) line[x] = t[line[x]];
            }
        });
        return;
    }
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int w = image.width();
    uchar* bits = image.bits();
    const qsizetype bpl = image.bytesPerLine();
    overRows(image.height(), bpl, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(bits + y * bpl);
            for (int x = 0; x < w; ++x) {
                const QRgb c = line[x];
                line[x] = qRgba(t[qRed(c)], t[qGreen(c)], t[qBlue(c)], 255);
            }
        }
    });
}

QImage blackAndWhite(const QImage& src) {
    if (src.isNull()) return QImage();
    QImage out = newPicture(src.size(), QImage::Format_Mono);
    if (out.isNull()) return QImage();
    out.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    out.setDotsPerMeterX(src.dotsPerMeterX());
    out.setDotsPerMeterY(src.dotsPerMeterY());
    const int w = src.width();

    // What each source value becomes, for the formats with few values.
    std::array<bool, 256> lut{};
    QImage img = src;
    if (isPaletted(img)) {
        const QList<QRgb> table = img.colorTable();
        for (int i = 0; i < table.size() && i < 256; ++i) lut[size_t(i)] = isWhite(table[i]);
    } else if (img.format() == QImage::Format_Grayscale8) {
        for (int v = 0; v < 256; ++v) lut[size_t(v)] = v > 210;
    } else if (img.format() != QImage::Format_RGB32 && img.format() != QImage::Format_ARGB32
               && img.format() != QImage::Format_ARGB32_Premultiplied) {
        img = img.convertToFormat(QImage::Format_RGB32);
    }
    const QImage::Format f = img.format();
    uchar* obits = out.bits();
    const qsizetype obpl = out.bytesPerLine();
    overRows(img.height(), img.bytesPerLine(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uchar* o = obits + y * obpl;
            std::fill(o, o + obpl, uchar(0));
            const uchar* s = img.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                bool on;
                switch (f) {
                case QImage::Format_Mono: on = lut[(s[x >> 3] >> (7 - (x & 7))) & 1]; break;
                case QImage::Format_MonoLSB: on = lut[(s[x >> 3] >> (x & 7)) & 1]; break;
                case QImage::Format_Indexed8:
                case QImage::Format_Grayscale8: on = lut[s[x]]; break;
                case QImage::Format_ARGB32_Premultiplied:
                    on = isWhite(qUnpremultiply(reinterpret_cast<const QRgb*>(s)[x]));
                    break;
                default: on = isWhite(reinterpret_cast<const QRgb*>(s)[x]); break;
                }
                if (on) o[x >> 3] |= uchar(0x80 >> (x & 7));
            }
        }
    });
    return out;
}

QImage rotated90(const QImage& src) { return quarter(src, true); }

QImage rotated270(const QImage& src) { return quarter(src, false); }

qsizetype setTakingTurnFrom(qsizetype bytes) { return takingTurnFrom.exchange(bytes); }

QImage quarterTurnTaking(QImage& image, bool clockwise) {
    if (!image.isNull() && image.isDetached() && image.sizeInBytes() >= takingTurnFrom) {
        switch (wholePixelBytes(image.format())) {
        case 1: return quarterPixelsTaking<quint8>(image, clockwise);
        case 4: return quarterPixelsTaking<quint32>(image, clockwise);
        default: break;
        }
    }
    QImage out = quarter(image, clockwise);
    if (!out.isNull()) image = QImage();
    return out;
}

void rotate180(QImage& image) {
    if (image.isNull()) return;
    switch (wholePixelBytes(image.format())) {
    case 1: halfTurnPixels<quint8>(image); break;
    case 4: halfTurnPixels<quint32>(image); break;
    default: image.mirror(true, true); break;
    }
}

QImage turned(QImage image, int quarters) {
    switch (((quarters % 4) + 4) % 4) {
    case 1: return rotated90(image);
    case 2: rotate180(image); return image;
    case 3: return rotated270(image);
    default: return image;
    }
}

} // namespace ImageOps
