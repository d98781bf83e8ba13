#include "platform/image_loader.h"
#include "platform/image_memory.h"
#include "platform/image_reduce.h"

#include "platform/vz_error.h"

#include <QFile>
#include <QImageReader>
#include <QtGlobal>

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

#include <jpeglib.h>

namespace {

[[noreturn]] void fail(const char* why, const QString& path) {
    qWarning("image: %s: %s", why, qPrintable(path));
    throw VzError(ImageLoader::badFileMessage());
}

QByteArray readHead(const QString& path, qint64 n) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) fail("cannot open", path);
    return f.read(n);
}

bool isJpeg(const QByteArray& head) {
    return head.size() >= 3 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0xD8 && uchar(head[2]) == 0xFF;
}

// Walks the markers of a JPEG up to its end marker. A file that ends before it (truncated) or whose
// segments run past the end is broken. The entropy-coded data is scanned for the next marker.
bool jpegComplete(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const qint64 size = f.size();
    if (size < 4) return false;
    const uchar* data = f.map(0, size);
    QByteArray whole;
    if (!data) {
        whole = f.readAll();
        data = reinterpret_cast<const uchar*>(whole.constData());
    }
    const uchar* end = data + size;
    const uchar* p = data + 2;
    bool sawScan = false;
    while (p < end) {
        if (*p != 0xFF) return false;
        while (p < end && *p == 0xFF) ++p;   // fill bytes
        if (p >= end) return false;
        const uchar m = *p++;
        if (m == 0xD9) return true;
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;   // markers without a length
        if (end - p < 2) return false;
        const int len = (p[0] << 8) | p[1];
        if (len < 2 || end - p < len) return false;
        p += len;
        if (m == 0xDA && !sawScan) {
            sawScan = true;
            // The end marker is looked for from the end of the file first: in the coded data an
            // 0xFF is always followed by 0x00 or a restart, so an FF D9 after the first scan's
            // header is the end marker (a file cut short has none). Only when none lies in the last
            // megabyte (padding after the picture) is the coded data walked from here.
            const uchar* from = std::max(p, end - (1 << 20));
            for (const uchar* q = end - 2; q >= from; --q)
                if (q[0] == 0xFF && q[1] == 0xD9) return true;
        }
        if (m == 0xDA) {
            // entropy-coded data: up to the next 0xFF that is neither stuffing nor a restart
            for (;;) {
                p = static_cast<const uchar*>(std::memchr(p, 0xFF, size_t(end - p)));
                if (!p || end - p < 2) return false;
                const uchar n = p[1];
                if (n == 0x00 || (n >= 0xD0 && n <= 0xD7)) { p += 2; continue; }
                if (n == 0xFF) { ++p; continue; }
                break;
            }
        }
    }
    return false;
}

// ---- JPEG 2000 through OpenJPEG -------------------------------------------------------------

bool isJp2Box(const QByteArray& h) {
    static const uchar sig[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    return h.size() >= 12 && std::memcmp(h.constData(), sig, 12) == 0;
}
bool isJ2kStream(const QByteArray& h) {
    return h.size() >= 4 && uchar(h[0]) == 0xFF && uchar(h[1]) == 0x4F && uchar(h[2]) == 0xFF
           && uchar(h[3]) == 0x51;
}

void opjQuiet(const char*, void*) {}
void opjError(const char* msg, void* flag) {
    *static_cast<bool*>(flag) = true;
    qWarning("openjpeg: %s", msg);
}

struct J2k {
    opj_stream_t* stream = nullptr;
    opj_codec_t* codec = nullptr;
    opj_image_t* image = nullptr;
    bool error = false;
    ~J2k() {
        if (image) opj_image_destroy(image);
        if (codec) opj_destroy_codec(codec);
        if (stream) opj_stream_destroy(stream);
    }
    // Opens the file and reads the main header.
    bool open(const QString& path, const QByteArray& head) {
        const QByteArray local = QFile::encodeName(path);
        stream = opj_stream_create_default_file_stream(local.constData(), OPJ_TRUE);
        if (!stream) return false;
        codec = opj_create_decompress(isJp2Box(head) ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
        if (!codec) return false;
        opj_set_info_handler(codec, opjQuiet, nullptr);
        opj_set_warning_handler(codec, opjQuiet, nullptr);
        opj_set_error_handler(codec, opjError, &error);
        opj_dparameters_t params;
        opj_set_default_decoder_parameters(&params);
        if (!opj_setup_decoder(codec, &params)) return false;
        if (!opj_read_header(stream, codec, &image) || error || !image) return false;
        return image->numcomps >= 1 && image->x1 > image->x0 && image->y1 > image->y0;
    }
    QSize size() const { return QSize(int(image->x1 - image->x0), int(image->y1 - image->y0)); }
    int resolutions() {
        int n = 1;
        if (opj_codestream_info_v2_t* info = opj_get_cstr_info(codec)) {
            if (info->m_default_tile_info.tccp_info) n = int(info->m_default_tile_info.tccp_info[0].numresolutions);
            opj_destroy_cstr_info(&info);
        }
        return std::max(1, n);
    }
};

inline int to8(int v, const opj_image_comp_t& c) {
    if (c.sgnd) v += 1 << (c.prec - 1);
    if (c.prec > 8) v >>= (c.prec - 8);
    else if (c.prec < 8 && c.prec > 0) v = v * 255 / ((1 << c.prec) - 1);
    return std::clamp(v, 0, 255);
}

QImage decodeJ2k(const QString& path, const QByteArray& head, int reduce) {
    J2k j;
    if (!j.open(path, head)) fail("not a readable JPEG 2000 file", path);
    const QSize full = j.size();
    const int comps = int(j.image->numcomps);
    reduce = std::clamp(reduce, 0, j.resolutions() - 1);
    // The decoder holds one 32-bit value per sample besides the picture it gives.
    const QSize reduced(std::max(1, full.width() >> reduce), std::max(1, full.height() >> reduce));
    if (!ImageLoader::reserveDecode(reduced, 32 * std::min(comps, 4) + 32)) fail("too little memory", path);
    if (reduce > 0 && !opj_set_decoded_resolution_factor(j.codec, OPJ_UINT32(reduce)))
        fail("cannot reduce", path);
    if (!opj_decode(j.codec, j.stream, j.image) || !opj_end_decompress(j.codec, j.stream) || j.error)
        fail("JPEG 2000 decode failed", path);
    const opj_image_comp_t* c0 = &j.image->comps[0];
    for (int c = 0; c < comps; ++c)
        if (!j.image->comps[c].data) fail("JPEG 2000 component missing", path);
    const int w = int(c0->w), h = int(c0->h);
    if (w <= 0 || h <= 0) fail("JPEG 2000 empty", path);
    const bool gray = comps < 3;
    const bool alpha = comps == 2 || comps >= 4;
    QImage out(w, h, gray && !alpha ? QImage::Format_Grayscale8
                                    : (alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32));
    if (out.isNull()) fail("too little memory", path);
    const bool sycc = j.image->color_space == OPJ_CLRSPC_SYCC && comps >= 3;
    auto sample = [&](int c, int x, int y) {
        const opj_image_comp_t& k = j.image->comps[c];
        const int kx = k.w == c0->w ? x : int(qint64(x) * k.w / w);
        const int ky = k.h == c0->h ? y : int(qint64(y) * k.h / h);
        return to8(k.data[qint64(ky) * k.w + kx], k);
    };
    for (int y = 0; y < h; ++y) {
        if (gray && !alpha) {
            uchar* line = out.scanLine(y);
            for (int x = 0; x < w; ++x) line[x] = uchar(sample(0, x, y));
            continue;
        }
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int r, g, b, a = 255;
            if (gray) {
                r = g = b = sample(0, x, y);
                a = sample(1, x, y);
            } else {
                r = sample(0, x, y);
                g = sample(1, x, y);
                b = sample(2, x, y);
                if (alpha) a = sample(3, x, y);
                if (sycc) {
                    const double Y = r, cb = g - 128.0, cr = b - 128.0;
                    r = std::clamp(int(std::lround(Y + 1.402 * cr)), 0, 255);
                    g = std::clamp(int(std::lround(Y - 0.344136 * cb - 0.714136 * cr)), 0, 255);
                    b = std::clamp(int(std::lround(Y + 1.772 * cb)), 0, 255);
                }
            }
            line[x] = qRgba(r, g, b, a);
        }
    }
    return out;
}

// ---- JPEG through libjpeg-turbo -------------------------------------------------------------
// Decoded straight into the panel's formats (RGB32 or Grayscale8), reduced by DCT scaling where
// asked, and cut to a part of the picture without decoding what lies right of it or below it.

struct JpegFail {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegFail*>(c->err)->jump, 1); }
void jpegQuiet(j_common_ptr) {}

// Faults leave by longjmp to `err.jump` (the caller's setjmp), warnings are dropped.
void attachQuietErrors(jpeg_decompress_struct& d, JpegFail& err) {
    d.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.output_message = jpegQuiet;
}

// Colours decoded here; any other (CMYK, YCCK) is left to Qt's reader.
bool jpegColoursOurs(J_COLOR_SPACE cs) { return cs == JCS_GRAYSCALE || cs == JCS_YCbCr || cs == JCS_RGB; }

// What one decode asks: the reduction 1/denom (1, 2, 4 or 8) and the part `clip` of the reduced
// picture (empty: all of it).
struct JpegJob {
    int denom = 1;
    QRect clip;
    int pageHelpers = 0;   // threads that make the pages of a whole picture ready ahead of the decode
};

// Only plain locals live in this frame: libjpeg leaves it by longjmp on a fault (the threads that
// make a whole picture's pages ready, `ahead`, live in the caller's frame and are ended by hand).
// Returns 1 when decoded, 0 when the file's colours are not ours to convert (CMYK: Qt's reader
// takes it), -1 on a fault or too little memory.
int decodeJpegInto(std::FILE* in, const JpegJob& job, QImage* out, QSize* scaledSize, ImageMemory::PagesAhead* ahead) {
    jpeg_decompress_struct d;
    JpegFail err;
    attachQuietErrors(d, err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&d);
        ahead->finish();
        *out = QImage();
        return -1;
    }
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, in);
    jpeg_read_header(&d, TRUE);
    const bool grey = d.jpeg_color_space == JCS_GRAYSCALE;
    if (!jpegColoursOurs(d.jpeg_color_space)) {
        jpeg_destroy_decompress(&d);
        return 0;
    }
    d.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
    d.scale_num = 1;
    d.scale_denom = unsigned(job.denom);
    d.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&d);
    const QRect all(0, 0, int(d.output_width), int(d.output_height));
    *scaledSize = all.size();
    const QRect want = job.clip.isEmpty() ? all : job.clip.intersected(all);
    if (want.isEmpty()) {
        jpeg_destroy_decompress(&d);
        return -1;
    }
    // columns: libjpeg widens the cut to whole blocks; the rows above are skipped
    JDIMENSION x = JDIMENSION(want.left()), w = JDIMENSION(want.width());
    if (want.width() < all.width()) jpeg_crop_scanline(&d, &x, &w);
    const int dx = want.left() - int(x);
    if (!ImageLoader::reserveDecode(QSize(int(w), want.height()), grey ? 8 : 32)) {
        jpeg_destroy_decompress(&d);
        return -1;
    }
    *out = ImageMemory::allocate(QSize(int(w), want.height()), grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (out->isNull()) {
        jpeg_destroy_decompress(&d);
        return -1;
    }
    // a whole picture is written from its first row to its last: its pages are made ready ahead
    if (job.clip.isEmpty()) ahead->start(*out, job.pageHelpers);
    if (want.top() > 0) jpeg_skip_scanlines(&d, JDIMENSION(want.top()));
    const JDIMENSION bottom = JDIMENSION(want.top() + want.height());
    const qsizetype bpl = out->bytesPerLine();
    while (d.output_scanline < bottom) {
        JSAMPROW row = out->scanLine(int(d.output_scanline) - want.top());
        if (jpeg_read_scanlines(&d, &row, 1) != 1) break;
        ahead->reached(row + bpl);
    }
    ahead->finish();
    const bool complete = d.output_scanline >= bottom;
    if (d.density_unit == 1 || d.density_unit == 2) {
        const double perMetre = d.density_unit == 1 ? 100.0 / 2.54 : 100.0;
        out->setDotsPerMeterX(int(std::lround(d.X_density * perMetre)));
        out->setDotsPerMeterY(int(std::lround(d.Y_density * perMetre)));
    }
    if (d.output_scanline >= d.output_height) jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    if (!complete) {
        *out = QImage();
        return -1;
    }
    if (dx != 0 || int(w) != want.width()) *out = out->copy(dx, 0, want.width(), want.height());
    return 1;
}

// The size and colours of a JPEG from its header; false when libjpeg cannot read the header or the
// colours are not ours to convert.
bool jpegHeader(const QString& path, QSize* size, bool* grey) {
    std::FILE* in = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!in) return false;
    struct Local {
        static bool read(std::FILE* in, QSize* size, bool* grey) {
            jpeg_decompress_struct d;
            JpegFail err;
            attachQuietErrors(d, err);
            if (setjmp(err.jump)) {
                jpeg_destroy_decompress(&d);
                return false;
            }
            jpeg_create_decompress(&d);
            jpeg_stdio_src(&d, in);
            jpeg_read_header(&d, TRUE);
            *size = QSize(int(d.image_width), int(d.image_height));
            *grey = d.jpeg_color_space == JCS_GRAYSCALE;
            const bool ours = jpegColoursOurs(d.jpeg_color_space);
            jpeg_destroy_decompress(&d);
            return ours && !size->isEmpty();
        }
    };
    const bool ok = Local::read(in, size, grey);
    std::fclose(in);
    return ok;
}

// Null when Qt's reader should decode the file instead; throws on a broken file.
QImage decodeJpeg(const QString& path, const JpegJob& job) {
    std::FILE* in = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!in) fail("cannot open", path);
    QImage out;
    QSize scaled;
    ImageMemory::PagesAhead ahead;
    const int r = decodeJpegInto(in, job, &out, &scaled, &ahead);
    std::fclose(in);
    if (r < 0) fail("decode failed or too little memory", path);
    return r == 0 ? QImage() : out;
}

// Threads that make a whole picture's pages ready beside its decode. What a new page costs varies
// a hundredfold from one machine (and one moment of a virtual one) to the next; the helpers keep
// only a little ahead of the decode, so the ones not needed wait rather than work: three while
// cores are free, two when the machine is busy.
int pageHelpersForDecode() {
    return ImageMemory::idleCores() >= 5 ? 3 : 2;
}

QSize fitInside(const QSize& full, const QSize& bound) {
    if (full.width() <= bound.width() && full.height() <= bound.height()) return full;
    QSize s = full.scaled(bound, Qt::KeepAspectRatio);
    return s.expandedTo(QSize(1, 1));
}

void prepareReader(QImageReader& r) {
    r.setDecideFormatFromContent(true);
    r.setAutoTransform(false);
}

} // namespace

QString ImageLoader::badFileMessage() {
    return QStringLiteral("올바른 파일포맷이 아니거나 파일을 찾을 수 없습니다!");
}

bool ImageLoader::isJpeg2000(const QByteArray& head) { return isJp2Box(head) || isJ2kStream(head); }

qint64 ImageLoader::availableMemory() {
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    // the file reports no size: read it whole
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (!line.startsWith("MemAvailable:")) continue;
        const QList<QByteArray> parts = line.mid(13).simplified().split(' ');
        bool ok = false;
        const qint64 kb = parts.value(0).toLongLong(&ok);
        return ok ? kb * 1024 : -1;
    }
    return -1;
}

bool ImageLoader::reserveDecode(const QSize& size, int bitsPerPixel) {
    static std::mutex m;
    if (size.isEmpty()) return false;
    const qint64 bytes = qint64(size.width()) * size.height() * std::max(1, bitsPerPixel) / 8
                         + qint64(size.width()) * 8 * 4;
    qint64 avail = availableMemory();
    if (avail >= 0) avail += ImageMemory::storedBytes();   // kept for reuse, given back when needed
    // keep a reserve for the rest of the program and the system
    if (avail >= 0 && bytes + (qint64(64) << 20) > avail - avail / 10) return false;
    // Some readers check the limit against a 32-bit picture of the size even when they give a
    // 1-bit one (the TIFF reader does): the limit covers that, the memory check the real need.
    const qint64 limitBytes = std::max(bytes, qint64(size.width()) * size.height() * 4);
    const int needMb = int(std::min<qint64>(limitBytes / (1 << 20) + 1, std::numeric_limits<int>::max() / 2));
    std::lock_guard<std::mutex> lock(m);
    const int current = QImageReader::allocationLimit();
    if (current != 0 && current < needMb) QImageReader::setAllocationLimit(needMb);
    return true;
}

ImageLoader::Probe ImageLoader::probe(const QString& path) {
    const QByteArray head = readHead(path, 64);
    Probe p;
    if (isJpeg2000(head)) {
        J2k j;
        if (!j.open(path, head)) fail("not a readable JPEG 2000 file", path);
        p.size = j.size();
        p.format = isJp2Box(head) ? "jp2" : "j2k";
        p.bitsPerPixel = j.image->numcomps == 1 ? 8 : 32;
        p.fastPreview = true;
        return p;
    }
    if (isJpeg(head)) {
        // a JPEG's header through libjpeg itself: no image reader is set up for it
        bool grey = false;
        if (jpegHeader(path, &p.size, &grey)) {
            p.format = "jpeg";
            p.bitsPerPixel = grey ? 8 : 32;
            p.fastPreview = true;
            if (!jpegComplete(path)) fail("truncated JPEG", path);
            return p;
        }
    }
    {
        // the page count first, from a reader of its own (the TIFF reader counts from the
        // device's current position)
        QImageReader pages(path);
        prepareReader(pages);
        p.pageCount = std::max(1, pages.imageCount());
    }
    QImageReader r(path);
    prepareReader(r);
    if (!r.canRead()) fail("unknown format", path);
    p.format = r.format();
    p.size = r.size();
    if (!p.size.isValid() || p.size.isEmpty()) fail("no size", path);
    const QImage::Format f = r.imageFormat();
    p.bitsPerPixel = f == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(f).bitsPerPixel();
    if (p.bitsPerPixel < 32 && f != QImage::Format_Mono && f != QImage::Format_MonoLSB
        && f != QImage::Format_Grayscale8 && f != QImage::Format_Indexed8)
        p.bitsPerPixel = 32;
    p.fastPreview = isJpeg(head) && r.supportsOption(QImageIOHandler::ScaledSize);
    if (isJpeg(head) && !jpegComplete(path)) fail("truncated JPEG", path);
    return p;
}

int ImageLoader::pageCount(const QString& path) { return probe(path).pageCount; }

QImage ImageLoader::load(const QString& path, int page) { return load(path, page, probe(path)); }

QImage ImageLoader::load(const QString& path, int page, const Probe& p) {
    if (page < 0 || page >= p.pageCount) fail("no such page", path);
    if (p.format == "jp2" || p.format == "j2k") return decodeJ2k(path, readHead(path, 64), 0);
    if (p.format == "jpeg") {
        JpegJob job;
        job.pageHelpers = pageHelpersForDecode();
        QImage img = decodeJpeg(path, job);
        if (!img.isNull()) return img;
    }
    if (!reserveDecode(p.size, p.bitsPerPixel)) fail("too little memory", path);
    QImageReader r(path);
    prepareReader(r);
    if (page > 0 && !r.jumpToImage(page)) fail("cannot reach the page", path);
    QImage img;
    // a TIFF page is read into memory made for large pictures (the reader fills a picture of the
    // right size and format it is handed)
    if (p.format == "tiff" && r.imageFormat() != QImage::Format_Invalid) img = ImageMemory::allocate(p.size, r.imageFormat());
    if (!r.read(&img) || img.isNull()) {
        qWarning("image: %s", qPrintable(r.errorString()));
        fail("decode failed", path);
    }
    return img;
}

QImage ImageLoader::loadPreview(const QString& path, const QSize& bound, int page) {
    return loadPreview(path, bound, page, probe(path));
}

QImage ImageLoader::loadPreview(const QString& path, const QSize& bound, int page, const Probe& p) {
    if (page < 0 || page >= p.pageCount) fail("no such page", path);
    const QSize target = fitInside(p.size, bound.expandedTo(QSize(1, 1)));
    if (p.format == "jp2" || p.format == "j2k") {
        int reduce = 0;
        while ((p.size.width() >> (reduce + 1)) >= target.width()
               && (p.size.height() >> (reduce + 1)) >= target.height() && reduce < 30)
            ++reduce;
        QImage img = decodeJ2k(path, readHead(path, 64), reduce);
        if (img.width() > target.width() || img.height() > target.height())
            img = img.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return img;
    }
    if (p.format == "jpeg") {
        // the coarsest DCT scaling still at least the target, then area averages to it
        int denom = 8;
        while (denom > 1 && ((p.size.width() + denom - 1) / denom < target.width()
                             || (p.size.height() + denom - 1) / denom < target.height()))
            denom /= 2;
        JpegJob job;
        job.denom = denom;
        QImage img = decodeJpeg(path, job);
        if (!img.isNull()) {
            if (img.size() == target) return img;
            const QImage small = ImageReduce::reduced(img, target);
            if (small.isNull()) fail("too little memory", path);
            return small;
        }
    }
    if (p.fastPreview) {
        QImageReader r(path);
        prepareReader(r);
        if (page > 0 && !r.jumpToImage(page)) fail("cannot reach the page", path);
        r.setScaledSize(target);
        QImage img;
        if (!r.read(&img) || img.isNull()) fail("decode failed", path);
        return img;
    }
    QImage full = load(path, page, p);
    if (full.size() == target) return full;
    // area averages straight from the picture's format: a 1-bit page is not widened to 32 bits
    const QImage small = ImageReduce::reduced(full, target);
    if (small.isNull()) fail("too little memory", path);
    return small;
}

QImage ImageLoader::loadRegion(const QString& path, const QRect& region, int page, const Probe& p) {
    if (page < 0 || page >= p.pageCount) fail("no such page", path);
    const QRect clip = region.intersected(QRect(QPoint(0, 0), p.size));
    if (clip.isEmpty()) fail("empty region", path);
    if (p.format == "jpeg") {
        JpegJob job;
        job.clip = clip;
        QImage img = decodeJpeg(path, job);
        if (!img.isNull()) return img;
    }
    if (p.fastPreview) {
        if (!reserveDecode(clip.size(), p.bitsPerPixel)) fail("too little memory", path);
        QImageReader r(path);
        prepareReader(r);
        if (page > 0 && !r.jumpToImage(page)) fail("cannot reach the page", path);
        r.setClipRect(clip);
        QImage img;
        if (!r.read(&img) || img.isNull()) fail("decode failed", path);
        return img;
    }
    return load(path, page, p).copy(clip);
}

QImage ImageLoader::loadScaled(const QString& path, int denom, int page, const Probe& p) {
    if (page < 0 || page >= p.pageCount) fail("no such page", path);
    denom = denom >= 8 ? 8 : denom >= 4 ? 4 : denom >= 2 ? 2 : 1;
    const QSize target((p.size.width() + denom - 1) / denom, (p.size.height() + denom - 1) / denom);
    if (p.format == "jpeg") {
        JpegJob job;
        job.denom = denom;
        QImage img = decodeJpeg(path, job);
        if (!img.isNull()) return img;
    }
    if (p.format == "jp2" || p.format == "j2k") {
        int reduce = 0;
        while ((1 << (reduce + 1)) <= denom) ++reduce;
        return decodeJ2k(path, readHead(path, 64), reduce);
    }
    QImage full = load(path, page, p);
    if (denom == 1) return full;
    const QImage small = ImageReduce::reduced(full, target);
    if (small.isNull()) fail("too little memory", path);
    return small;
}
