/*
 * Turns the header of a JPEG file into "Name=value" lines. The marker segments before the
 * compressed picture are split out. The first APP1 segment is read as an EXIF block of nested TIFF
 * directories, and every APP13 segment as a Photoshop block whose IPTC records also become lines.
 * Every read is bounds-checked, and a failure throws VzError. parse() catches that per segment,
 * keeps the lines gathered so far and the first error, and throws only when no line came out.
 */
#include "shell/exif.h"

#include "platform/image_loader.h"
#include "platform/text_codec.h"
#include "platform/vz_error.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>

#include <cmath>

namespace {

// Limits that bound work on damaged input: at most 22 header segments, nested directories eight
// deep, and 20000 lines per file, beyond which the block fails.
constexpr int kMaxSegments = 22;
constexpr int kMaxDepth = 8;        // directories inside directories
constexpr int kMaxLines = 20000;    // lines of one file

// One header segment. data holds its payload without the two length bytes, and may be shorter than
// length - 2 when the file is cut off.
struct Segment {
    int marker = 0;
    bool skipped = false;
    int length = 0;
    qint64 offset = 0;
    QByteArray data;
};

[[noreturn]] void badExif() { throw VzError(TExif::badExifMessage()); }

// One EXIF block: every read is checked against the block.
class Block {
public:
    Block(const QByteArray& d, QStringList& out) : d_(d), out_(out) {}

    // Byte order of multi-byte reads; set from the TIFF header and switched for the duration of a
    // maker note.
    bool little = true;

    // Throws unless bytes pos to pos+n lie inside the block. Comparing n with size - pos avoids
    // overflowing pos + n.
    void need(qint64 pos, qint64 n) const {
        if (pos < 0 || n < 0 || pos > d_.size() || n > d_.size() - pos) badExif();
    }
    quint8 byteAt(qint64 pos) const {
        need(pos, 1);
        return quint8(d_[pos]);
    }
    // Example: bytes 12 34 read as 0x3412 when little, and 0x1234 otherwise.
    quint16 wordAt(qint64 pos) const {
        need(pos, 2);
        const quint8 a = quint8(d_[pos]), b = quint8(d_[pos + 1]);
        return little ? quint16(a | (b << 8)) : quint16((a << 8) | b);
    }
    qint32 longAt(qint64 pos) const {
        need(pos, 4);
        const quint32 a = quint8(d_[pos]), b = quint8(d_[pos + 1]), c = quint8(d_[pos + 2]),
                      e = quint8(d_[pos + 3]);
        return qint32(little ? (a | (b << 8) | (c << 16) | (e << 24)) : ((a << 24) | (b << 16) | (c << 8) | e));
    }

    // Offsets in a directory count from base, the start of its TIFF header. Each entry is 12
    // bytes: tag, type, count, and a value field holding the value or its offset. Sub-directory
    // and maker-note entries recurse and write no line of their own; every other entry writes one
    // line.
    void readIfd(qint64 base, qint64 offset, int kind, int depth) {
        if (depth > kMaxDepth) badExif();
        const qint64 start = base + offset;
        // A directory pointer that leads back into a directory already read would loop.
        if (visited_.contains(start)) badExif();
        visited_.insert(start);
        qint64 p = start;
        // The whole entry table is checked before the loop, so a count that runs past the block
        // fails before any of its lines are written.
        const int count = wordAt(p);
        p += 2;
        need(p, qint64(count) * 12);
        for (int i = 0; i < count; ++i) {
            const int tag = wordAt(p);
            const int type = wordAt(p + 2);
            const quint32 n = quint32(longAt(p + 4));
            const qint32 v = longAt(p + 8);
            const qint64 field = p + 8;   // the value field of the entry
            p += 12;
            // These tags point at nested directories, read with kinds 1, 2 and 3, which choose
            // TagName's table.
            if (tag == 0x8769 || tag == 0x8825 || tag == 0xA005) {
                readIfd(base, v, tag == 0x8769 ? 1 : tag == 0x8825 ? 2 : 3, depth + 1);
                continue;
            }
            if (tag == 0x927C) {
                readMakerNote(base, v, depth + 1);
                continue;
            }
            // The line limit is checked per line, so a block that hits it keeps the lines written
            // before the throw.
            if (out_.size() >= kMaxLines) badExif();
            // Numbers come back each followed by a blank, which the trim below removes. A single
            // value 3 gives "3 ", and the line ends "=3".
            QString value = valueText(base, field, type, n, v);
            // trailing blanks and control characters go
            int end = value.size();
            while (end > 0 && (value[end - 1] == QLatin1Char(' ') || value[end - 1].unicode() < 0x20)) --end;
            value.truncate(end);
            out_ << TExif::TagName(kind, tag) + QLatin1Char('=') + value;
        }
    }

private:
    QString valueText(qint64 base, qint64 field, int type, quint32 n, qint32 v) {
        // A value is read from the four-byte field itself when its count is at most inside (4
        // bytes, 2 words or 1 long); otherwise v is an offset from base. Example: two words sit in
        // the field, while three are read at base + v.
        auto at = [&](qint64 unit, quint32 inside) -> qint64 {
            const qint64 pos = n <= inside ? field : base + v;
            need(pos, qint64(n) * unit);
            return pos;
        };
        QString s;
        switch (type) {
        case 1: case 6: {
            qint64 pos = at(1, 4);
            for (quint32 i = 0; i < n; ++i) s += QString::number(byteAt(pos + i)) + QLatin1Char(' ');
            break;
        }
        case 2: {
            const qint64 pos = at(1, 4);
            QByteArray raw = d_.mid(pos, n);
            s = TextCodec::decodeExternal(raw);
            break;
        }
        case 3: case 8: {
            const qint64 pos = at(2, 2);
            for (quint32 i = 0; i < n; ++i) s += QString::number(wordAt(pos + 2 * qint64(i))) + QLatin1Char(' ');
            break;
        }
        // Rationals take eight bytes each, so they are always read through the offset, and a zero
        // denominator fails the block. Example: 300/1 prints as "300 ".
        case 5: case 10: {
            const qint64 pos = base + v;
            need(pos, qint64(n) * 8);
            for (quint32 i = 0; i < n; ++i) {
                const qint32 num = longAt(pos + 8 * qint64(i));
                const qint32 den = longAt(pos + 8 * qint64(i) + 4);
                if (den == 0) badExif();
                s += QString::number(double(num) / double(den), 'g', 15) + QLatin1Char(' ');
            }
            break;
        }
        // Each byte becomes two upper-case hex digits; for example, 10 gives "0A ".
        case 7: {
            const qint64 pos = at(1, 4);
            for (quint32 i = 0; i < n; ++i)
                s += QStringLiteral("%1 ").arg(byteAt(pos + i), 2, 16, QLatin1Char('0')).toUpper();
            break;
        }
        case 4: case 9: case 11: case 12: {
            const qint64 pos = at(4, 1);
            for (quint32 i = 0; i < n; ++i) s += QString::number(longAt(pos + 4 * qint64(i))) + QLatin1Char(' ');
            break;
        }
        // Any other type gives an empty value, yet its "Name=" line is still written.
        default:
            break;
        }
        return s;
    }

    // Reads a maker note only when its first seven bytes match the expected signature; any other
    // note is passed over with no line and no error. The inner directory uses its own byte order,
    // with offsets counted from ten bytes into the note.
    void readMakerNote(qint64 base, qint32 v, int depth) {
        const qint64 pos = base + v;
        need(pos, 7);
        static const char nikon[7] = {'N', 'i', 'k', 'o', 'n', 0, 2};
        if (d_.mid(pos, 7) != QByteArray(nikon, 7)) return;
        // The outer byte order is put back afterwards so the enclosing directory reads on
        // correctly. An exception skips this step, but it also ends the whole block.
        const bool saved = little;
        need(pos + 10, 2);
        little = !(d_[pos + 10] == 'M' && d_[pos + 11] == 'M');
        readIfd(pos + 10, 8, 4, depth);
        little = saved;
    }

    const QByteArray& d_;
    QStringList& out_;
    QSet<qint64> visited_;
};

// The segments from the start of the file up to the start of the compressed picture data.
QList<Segment> readJpegMarkers(const QByteArray& d, QString* error) {
    if (d.size() < 2 || quint8(d[0]) != 0xFF || quint8(d[1]) != 0xD8) throw VzError(TExif::notJpegMessage());
    QList<Segment> segs;
    qint64 pos = 2;
    const qint64 size = d.size();
    while (segs.size() < kMaxSegments && pos < size) {
        Segment s;
        int b = quint8(d[pos++]);
        // A run of FF bytes before the marker byte is passed over.
        while (b == 0xFF && pos < size) {
            s.skipped = true;
            b = quint8(d[pos++]);
        }
        if (b == 0xFF) break;            // only fill bytes left
        s.marker = b;
        s.offset = pos - 2;
        // The start of scan (and the end of the picture) ends the header segments: what follows
        // is compressed picture data, not segments.
        if (b == 0xDA || b == 0xD9) break;
        // A file that ends before a length ends the list without an error.
        if (size - pos < 2) break;
        // The big-endian length counts its own two bytes, so 0x0010 leaves 14 bytes of payload.
        s.length = (quint8(d[pos]) << 8) | quint8(d[pos + 1]);
        pos += 2;
        if (s.length < 2) {
            // The segments before it are still read.
            *error = TExif::notJpegMessage();
            break;
        }
        // A truncated file gives a shorter payload instead of a failure.
        const qint64 n = std::min<qint64>(s.length - 2, size - pos);
        s.data = d.mid(pos, n);
        pos += n;
        segs << s;
        if (s.marker == 0xFE) break;
    }
    return segs;
}

void readExifBlock(const QByteArray& data, QStringList& out) {
    // The block must open with "Exif" and two zero bytes. The TIFF header follows at offset 6, and
    // all directory offsets count from there.
    if (data.size() < 6 || !data.startsWith(QByteArray("Exif\0\0", 6))) badExif();
    Block b(data, out);
    b.need(6, 8);
    // "MM" means big-endian; any other pair, including "II", is read little-endian.
    b.little = !(data[6] == 'M' && data[7] == 'M');
    // The first directory's offset stands at 10, four bytes into the TIFF header.
    const qint32 first = b.longAt(10);
    b.readIfd(6, first, 0, 0);
}

// IPTC records of one resource: 0x1C, record, dataset, 16-bit size, value.
void readIptcRecords(const QByteArray& data, qint64 pos, qint64 end, QStringList& out) {
    // Records are read while the next byte is 0x1C, and any other byte ends them silently. Each
    // record has a five-byte header.
    while (pos < end && quint8(data[pos]) == 0x1C) {
        if (end - pos < 5) badExif();
        const int record = quint8(data[pos + 1]);
        const int dataset = quint8(data[pos + 2]);
        const int len = (quint8(data[pos + 3]) << 8) | quint8(data[pos + 4]);
        pos += 5;
        if (len & 0x8000) badExif();          // extended sizes are not written by scanners
        if (len > end - pos) badExif();
        if (out.size() >= kMaxLines) badExif();
        out << TExif::IptcTagName(record, dataset) + QLatin1Char('=')
                   + TextCodec::decodeExternal(data.mid(pos, len));
        pos += len;
    }
}

// A Photoshop block: its signature text ending in a zero byte, then resources, each "8BIM", a
// 16-bit id, a name (length byte and text, padded to an even length), a 32-bit size and the
// data (padded to an even length). IPTC records stand only in resource 0x0404; the other
// resources (resolution, thumbnails, paths) are binary data, never records.
void readIptcBlock(const QByteArray& data, QStringList& out) {
    // A block not starting with "Phot" is passed over without an error, as is one with no zero
    // byte ending its signature text.
    if (!data.startsWith("Phot")) return;
    const qint64 size = data.size();
    qint64 pos = data.indexOf('\0');
    if (pos < 0) return;
    ++pos;
    auto be16 = [&](qint64 at) { return (quint8(data[at]) << 8) | quint8(data[at + 1]); };
    auto be32 = [&](qint64 at) {
        return (quint32(quint8(data[at])) << 24) | (quint32(quint8(data[at + 1])) << 16) |
               (quint32(quint8(data[at + 2])) << 8) | quint32(quint8(data[at + 3]));
    };
    while (size - pos >= 4) {
        const QByteArray sig = data.mid(pos, 4);
        // Any resource signature other than these four fails the block; lines from earlier
        // resources remain.
        if (sig != "8BIM" && sig != "PHUT" && sig != "AgHg" && sig != "DCSR") badExif();
        if (size - pos < 7) badExif();
        const int id = be16(pos + 4);
        const int nameLen = quint8(data[pos + 6]);
        // Example: a name length of 0 takes 2 bytes, 3 takes 4, and 4 takes 6.
        qint64 p = pos + 6 + ((nameLen + 2) & ~1);       // length byte and name, padded to even
        if (size - p < 4) badExif();
        // The 32-bit size is read unsigned, so it cannot go negative, and it must fit in what
        // remains.
        const qint64 len = be32(p);
        p += 4;
        if (len > size - p) badExif();
        if (id == 0x0404) readIptcRecords(data, p, p + len, out);
        // Odd-sized data is padded, so a 5-byte resource moves on by 6.
        pos = p + len + (len & 1);
    }
}

// Decides whether a non-JPEG file is another picture format: a JPEG 2000 header, or any format Qt
// can identify from the first 4096 bytes.
bool isOtherPicture(const QByteArray& d) {
    if (ImageLoader::isJpeg2000(d.left(16))) return true;
    QBuffer buf;
    buf.setData(d.left(4096));
    buf.open(QIODevice::ReadOnly);
    return !QImageReader::imageFormat(&buf).isEmpty();
}

} // namespace

QString TExif::notJpegMessage() { return QStringLiteral("JPEG 파일이 아니거나 형식을 알 수 없는 파일입니다."); }
QString TExif::badExifMessage() { return QStringLiteral("Exif 포멧이 알 수 없는 형식으로 되어 있습니다."); }

// A path that is not a readable file leaves an empty object with no file name and no error.
TExif::TExif(const QString& fileName) {
    QFile f(fileName);
    if (!QFileInfo(fileName).isFile() || !f.open(QIODevice::ReadOnly)) return;
    fileName_ = fileName;
    // Only the header segments before the picture data are read: the file is mapped, not read
    // whole (a 100-megapixel scan is tens of megabytes).
    const qint64 size = f.size();
    // An empty file, or one that cannot be mapped, is read into memory instead. The wrapped
    // mapping lives as long as f, which stays open until parse() returns.
    const uchar* mapped = size > 0 ? f.map(0, size) : nullptr;
    const QByteArray data = mapped ? QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(size))
                                   : f.readAll();
    // A file that is neither JPEG nor a known picture goes on to parse(), where readJpegMarkers
    // throws the not-JPEG error out of the constructor.
    const bool jpeg = data.size() >= 2 && quint8(data[0]) == 0xFF && quint8(data[1]) == 0xD8;
    // A TIFF, PNG or other scan carries no EXIF block of a JPEG: no lines, no error.
    if (!jpeg && isOtherPicture(data)) return;
    parse(data);
}

// Parses a buffer with no file name, and throws like the constructor when nothing can be read.
TExif TExif::fromBytes(const QByteArray& data) {
    TExif e;
    e.parse(data);
    return e;
}

void TExif::parse(const QByteArray& data) {
    // Each segment is read on its own: a bad block ends that block (what it gave up to its fault
    // is kept), and the other segments are read all the same. Only a file that gave nothing
    // throws.
    const QList<Segment> segs = readJpegMarkers(data, &error_);
    // Only the first APP1 segment is taken as EXIF; later APP1 segments are not read. Every APP13
    // segment is read for IPTC records.
    bool exifDone = false;
    for (const Segment& s : segs) {
        try {
            if (s.marker == 0xE1 && !exifDone) {
                exifDone = true;
                readExifBlock(s.data, tags_);
            } else if (s.marker == 0xED) {
                readIptcBlock(s.data, tags_);
            }
        } catch (const VzError& e) {
            // The first error wins, including one set while splitting the segments.
            if (error_.isEmpty()) error_ = e.text();
        }
    }
    // Example: an EXIF block that fails after five lines keeps them and throws nothing, while a
    // file whose only block fails throws that block's error.
    if (!error_.isEmpty() && tags_.isEmpty()) throw VzError(error_);
}

// Takes the first XResolution line. "300" gives 300 with ok true, "72.5" gives 0 with ok false,
// and no such line gives 0 with ok true.
int TExif::xResolution(const QStringList& tags, bool* ok) {
    if (ok) *ok = true;
    for (const QString& line : tags) {
        if (!line.startsWith(QLatin1String("XResolution="))) continue;
        bool good = false;
        const int v = line.mid(12).trimmed().toInt(&good);
        if (ok) *ok = good;
        return good ? v : 0;
    }
    return 0;
}

// Kinds 0 and 1 share one table, and kind 2 indexes the GPS names by tags 0 to 0x1A. Kinds 3 and 4
// have their own tables.
QString TExif::TagName(int kind, int tag) {
    static const QHash<int, const char*> main = {
        {0x0100, "ImageWidth"}, {0x0101, "ImageLength"}, {0x0102, "BitsPerSample"}, {0x0103, "Compression"},
        {0x0106, "PhotometricInterpretation"}, {0x010E, "ImageDescription"}, {0x010F, "Make"},
        {0x0110, "Model"}, {0x0111, "StripOffsets"}, {0x0112, "Orientation"}, {0x0115, "SamplesPerPixel"},
        {0x0116, "RowsPerStrip"}, {0x0117, "StripByteCounts"}, {0x011A, "XResolution"},
        {0x011B, "YResolution"}, {0x011C, "PlanarConfiguration"}, {0x0128, "ResolutionUnit"},
        {0x012D, "TransferFunction"}, {0x0131, "Software"}, {0x0132, "DateTime"}, {0x013B, "Artist"},
        {0x013E, "WhitePoint"}, {0x013F, "PrimaryChromaticities"}, {0x0201, "JPEGInterchangeFormat"},
        {0x0202, "JPEGInterchangeFormatLength"}, {0x0211, "YCbCrCoefficients"}, {0x0212, "YCbCrSubSampling"},
        {0x0213, "YCbCrPositioning"}, {0x0214, "ReferenceBlackWhite"}, {0x8298, "Copyright"},
        {0x829A, "ExposureTime"}, {0x829D, "FNumber"}, {0x8822, "ExposureProgram"},
        {0x8824, "SpectralSensitivity"}, {0x8827, "ISOSpeedRatings"}, {0x8828, "OECF"},
        {0x9000, "ExifVersion"}, {0x9003, "DateTimeOriginal"}, {0x9004, "DateTimeDigitized"},
        {0x9101, "ComponentsConfiguration"}, {0x9102, "CompressedBitsPerPixel"},
        {0x9201, "ShutterSpeedValue"}, {0x9202, "ApertureValue"}, {0x9203, "BrightnessValue"},
        {0x9204, "ExposureBiasValue"}, {0x9205, "MaxApertureValue"}, {0x9206, "SubjectDistance"},
        {0x9207, "MeteringMode"}, {0x9208, "LightSource"}, {0x9209, "Flash"}, {0x920A, "FocalLength"},
        {0x9286, "UserComment"}, {0x9290, "SubSecTime"}, {0x9291, "SubSecTimeOriginal"},
        {0x9292, "SubSecTimeDigitized"}, {0xA000, "FlashPixVersion"}, {0xA001, "ColorSpace"},
        {0xA002, "PixelXDimension"}, {0xA003, "PixelYDimension"}, {0xA20B, "FlashEnergy"},
        {0xA20C, "SpatialFrequencyResponse"}, {0xA20E, "FocalPlaneXResolution"},
        {0xA20F, "FocalPlaneYResolution"}, {0xA210, "FicalPlaneResolutionUnit"},
        {0xA214, "SubjectLocation"}, {0xA215, "ExposureIndex"}, {0xA217, "SensingMethod"},
        {0xA300, "FileSource"}, {0xA301, "SceneType"}, {0xA302, "CFAPattern"}};
    static const char* const gps[] = {
        "GPSVersionID", "GPSLatitudeRef", "GPSLatitude", "GPSLongitudeRef", "GPSLongitude",
        "GPSAltitudeRef", "GPSAltitude", "GPSTimeStamp", "GPSSatellites", "GPSStatus", "GPSMeasureMode",
        "GPSDOP", "GPSSpeedRef", "GPSSpeed", "GPSTrackRef", "GPSTrack", "GPSImgDirectionRef",
        "GPSImgDirection", "GPSMapDatum", "GPSDestLatitudeRef", "GPSDestLatitude", "GPSDestLongitudeRef",
        "GPSDestLongitude", "GPSDestBearingRef", "GPSDestBearing", "GPSDestDistanceRef", "GPSDestDistance"};
    static const QHash<int, const char*> interop = {
        {0x0001, "InteroperabilityIndex"}, {0x0002, "InteroperabilityVersion"},
        {0x1000, "RelatedImageFileFormat"}, {0x1001, "RelatedImageWidth"}, {0x1002, "RelatedImageLength"}};
    static const QHash<int, const char*> nikon = {
        {0x01, "FamilyID"}, {0x02, "ISOSpeed"}, {0x03, "ColorMode"}, {0x04, "Quality"},
        {0x05, "WhiteBalance"}, {0x06, "ImageSharpening"}, {0x07, "FocusMode"}, {0x08, "FlashSetting"},
        {0x09, "AutoFlashMode"}, {0x0A, "WhiteBiasValue"}, {0x0D, "ExposureDiff"}, {0x0F, "ISOSelection"},
        {0x11, "ThumbOffset"}, {0x12, "FlashBias"}, {0x80, "ImageAdjustment"}, {0x81, "ToneComp"},
        {0x83, "LensType"}, {0x84, "LensInformation"}, {0x85, "ManualFocusDistance"},
        {0x86, "DigitalZoom"}, {0x87, "FlashType"}, {0x88, "AFFocusPos"}, {0x89, "Bracketing"},
        {0x8D, "LightingType"}, {0x90, "LightingType"}, {0x92, "HueAdjustment"}, {0x94, "Saturation"},
        {0x95, "NoiseReduction"}, {0x0F00, "Skip"}};
    const char* name = nullptr;
    switch (kind) {
    case 0: case 1: name = main.value(tag, nullptr); break;
    case 2: if (tag >= 0 && tag <= 0x1A) name = gps[tag]; break;
    case 3: name = interop.value(tag, nullptr); break;
    case 4: name = nikon.value(tag, nullptr); break;
    default: break;
    }
    if (name) return QString::fromLatin1(name);
    // Unnamed tags get their number as four upper-case hex digits; for example, 0xC4A5 gives "Tag
    // C4A5".
    return QStringLiteral("Tag ") + QStringLiteral("%1").arg(tag, 4, 16, QLatin1Char('0')).toUpper();
}

// Only record 2 has names per dataset, and record 8 is always "Subfile". Other records, and
// unnamed record-2 datasets, show the dataset alone in hex: record 1 dataset 90 gives "Tag 005A",
// so the record number is lost.
QString TExif::IptcTagName(int record, int dataset) {
    static const QHash<int, const char*> r2 = {
        {0, "SKIP"}, {3, "ObjectType"}, {4, "ObjectAttr"}, {5, "ObjectName"}, {7, "EditStatus"},
        {8, "EditorialUpdate"}, {10, "Urgency"}, {12, "SubRef"}, {15, "Category"}, {20, "SuppCategory"},
        {22, "FixtureID"}, {25, "Keywords"}, {26, "ContentLocCode"}, {27, "ContentLocName"},
        {30, "ReleaseDate"}, {35, "ReleaseTime"}, {37, "ExpireDate"}, {38, "ExpireTime"},
        {40, "SpecialInstru"}, {42, "ActionAdvised"}, {45, "RefService"}, {47, "RefDate"},
        {50, "RefNumber"}, {55, "DateCreated"}, {60, "TimeCreated"}, {62, "DigitizeDate"},
        {63, "DigitizeTime"}, {65, "OriginatingProgram"}, {70, "ProgramVersion"}, {75, "ObjectCycle"},
        {80, "ByLine"}, {85, "ByLineTitle"}, {90, "City"}, {92, "SubLocation"}, {95, "State"},
        {100, "LocationCode"}, {101, "LocationName"}, {103, "TransmissionRef"}, {105, "ImageHeadline"},
        {110, "ImageCredit"}, {115, "Source"}, {116, "Copyright"}, {118, "Contact"},
        {120, "ImageCaption"}, {122, "ImageCaptionWriter"}, {130, "ImageType"}, {131, "Orientation"},
        {135, "LangID"}};
    if (record == 2)
        if (const char* n = r2.value(dataset, nullptr)) return QString::fromLatin1(n);
    if (record == 8) return QStringLiteral("Subfile");
    return QStringLiteral("Tag ") + QStringLiteral("%1").arg(dataset, 4, 16, QLatin1Char('0')).toUpper();
}
