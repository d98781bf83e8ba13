#pragma once
// Reads the office's scans by their content, never by their name's suffix: JPEG, TIFF (any page),
// BMP, PNG, GIF, WebP through Qt's image readers, JPEG 2000 (JP2 and raw codestream) through
// OpenJPEG. 1-bit and greyscale scans come back in their native formats (Mono, Grayscale8); the
// caller converts to 32 bits only when an edit needs it.
//
// Qt refuses to allocate more than 128 MB for one image; the loader raises that limit for the one
// image it is about to decode, after checking that the machine has the memory (MemAvailable of
// /proc/meminfo), so a 100-megapixel scan opens.
//
// Every function here may run on any thread; none touches a window.
#include <QByteArray>
#include <QRect>
#include <QImage>
#include <QSize>
#include <QString>

class ImageLoader {
public:
    // The one message the windows show for a file that is missing, broken or truncated.
    static QString badFileMessage();   // "올바른 파일포맷이 아니거나 파일을 찾을 수 없습니다!"

    struct Probe {
        QSize size;              // the full picture, in pixels
        int pageCount = 1;       // TIFF pages; 1 for every other format
        QByteArray format;       // "jpeg", "tiff", "bmp", "png", "gif", "webp", "jp2", "j2k"...
        int bitsPerPixel = 32;   // of the decoded picture (1, 8 or 32), for the memory check
        bool fastPreview = false; // the reader can decode a reduced picture cheaply
    };

    // Reads the header only. Throws VzError(badFileMessage()) when the file is missing, of no
    // known format, or visibly broken (a JPEG without its end marker counts as broken).
    static Probe probe(const QString& path);

    // Decodes the whole picture (page `page` of a TIFF, 0 = first). Throws VzError(badFileMessage())
    // on any failure, including too little memory for the decoded picture.
    static QImage load(const QString& path, int page = 0);

    // Decodes a reduced picture that fits inside `bound` (aspect kept; never larger than the full
    // picture). Cheap for JPEG (DCT scaling) and JPEG 2000 (resolution levels); for the other
    // formats it decodes the whole picture and scales it down. Throws like load().
    static QImage loadPreview(const QString& path, const QSize& bound, int page = 0);

    // The same with a probe already made (saves reading the header again).
    static QImage load(const QString& path, int page, const Probe& probe);
    static QImage loadPreview(const QString& path, const QSize& bound, int page, const Probe& probe);
    // The part `region` of the picture at full resolution (cheap for JPEG: decoding stops below
    // the region). For the formats without that, the whole picture is decoded and cut.
    static QImage loadRegion(const QString& path, const QRect& region, int page, const Probe& probe);

    // The whole picture at 1 / `denom` of its size (1, 2, 4 or 8; sizes rounded up): cheap for
    // JPEG (DCT scaling, as a decoder's "scale 1/8") and JPEG 2000 (resolution levels); the other
    // formats are decoded whole and averaged down. Throws like load().
    static QImage loadScaled(const QString& path, int denom, int page, const Probe& probe);

    // The pages of a TIFF; 1 for every other readable picture; throws like probe().
    static int pageCount(const QString& path);

    // Bytes of memory the system can still give (MemAvailable); -1 when unknown.
    static qint64 availableMemory();
    // True when a picture of `size` at `bitsPerPixel` fits in memory; raises Qt's allocation limit
    // so the reader accepts it. False leaves the limit as it was.
    static bool reserveDecode(const QSize& size, int bitsPerPixel);

    // The JPEG 2000 signatures: a JP2 box file or a raw codestream.
    static bool isJpeg2000(const QByteArray& head);
};
