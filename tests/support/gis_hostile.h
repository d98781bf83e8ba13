#pragma once
// Survey files made the way they hurt a reader, written at test time into a given folder (none of
// them is kept in the repository: several inflate to gigabytes). Each returns the path of the file
// it wrote, "" when it could not be written. The ZIPs are deflated as a compressor would (a run of
// one byte a thousand times smaller), but written at once by hand: the file on disk stays a few
// megabytes whatever it declares, and a gigabyte of zeros takes no time to make.
//
//   hostileShxClaimZip      a Shapefile whose index (.shx, zeros) claims 134 million records
//   hostileBlankGeoJsonZip  a GeoJSON of blanks, 4 GB unless told
//   pastEndShxZip           100,000 records whose index points past the end of the shapes
//   nanPointGeoJson         one point, at NaN
//   hostileRecursiveViewGpkg, hostileCountingViewGpkg, hostileBlobViewGpkg
//                           a sound GeoPackage with an extra feature layer that is a view: over an
//                           endless recursive query, giving its one row after counting to four
//                           billion, or handing out 500 MB blobs as geometry. Reading them does not
//                           end (or not within hours): only in a reader that can be stopped.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QString>
#include <QtEndian>

#include "platform/crc32.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace GisHostile {

// One member of a ZIP: `head`, then `fill` bytes of `with`, then `tail` (under 4 GiB in all); its
// name flagged as UTF-8 when `utf8` (else it is read in the code page of Korean Windows).
struct Member {
    QByteArray name;
    QByteArray head;
    qint64 fill = 0;
    char with = '\0';
    QByteArray tail;
    bool utf8 = false;
};

namespace detail {

// CRC-32 (of ZIP) of `bytes` after `crc`: the program's own.
inline quint32 crc32(quint32 crc, const char* bytes, qint64 n) { return Crc32::of(QByteArrayView(bytes, n), crc); }

// The CRC of A followed by B from the CRCs of both and B's length (the shift of A's CRC over
// B's length, by squaring the matrix of one zero bit).
inline quint32 crc32Combine(quint32 crcA, quint32 crcB, quint64 lengthB) {
    using Matrix = std::array<quint32, 32>;
    auto times = [](const Matrix& m, quint32 v) {
        quint32 sum = 0;
        for (int i = 0; v; ++i, v >>= 1)
            if (v & 1) sum ^= m[i];
        return sum;
    };
    auto square = [&](const Matrix& m) {
        Matrix out;
        for (int i = 0; i < 32; ++i) out[i] = times(m, m[i]);
        return out;
    };
    Matrix odd;
    odd[0] = 0xEDB88320u;
    for (int i = 1; i < 32; ++i) odd[i] = 1u << (i - 1);
    Matrix even = square(odd);   // two zero bits
    odd = square(even);          // four
    while (lengthB) {
        even = square(odd);
        if (lengthB & 1) crcA = times(even, crcA);
        lengthB >>= 1;
        if (!lengthB) break;
        odd = square(even);
        if (lengthB & 1) crcA = times(odd, crcA);
        lengthB >>= 1;
    }
    return crcA ^ crcB;
}

// The CRC of `n` bytes `c`.
inline quint32 crc32Run(char c, quint64 n) {
    quint32 crc = 0, piece = crc32(0, &c, 1);   // of 2^k bytes
    for (quint64 k = 1; n; k <<= 1, n >>= 1) {
        if (n & 1) crc = crc32Combine(crc, piece, k);
        piece = crc32Combine(piece, piece, k);
    }
    return crc;
}

// Deflate written by hand: stored blocks for the bytes as they are, and a run of one byte in a
// block of its own code (the byte, then copies of 258 bytes from one back, each two zero bits),
// as a compressor writes it: a thousand times smaller, at once.
class Deflate {
public:
    QByteArray out;

    void stored(const QByteArray& bytes, bool last) {
        for (qsizetype at = 0; at < bytes.size() || (at == 0 && last); at += 65535) {
            const int n = int(std::min<qsizetype>(65535, bytes.size() - at));
            bits(last && at + n >= bytes.size(), 1);
            bits(0, 2);
            align();
            const char len[4] = {char(n & 0xFF), char(n >> 8), char(~n & 0xFF), char((~n >> 8) & 0xFF)};
            out.append(len, 4);
            out.append(bytes.constData() + at, n);
            if (n == 0) break;
        }
    }
    // `1 + 258 * copies` bytes `c`.
    void run(char c, quint64 copies) {
        bits(0, 1);   // not the last block
        bits(2, 2);   // own codes
        bits(286 - 257, 5);
        bits(0, 5);   // one distance code
        bits(18 - 4, 4);
        // lengths of the code-length codes, in their order 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1:
        // 18 (a run of zeros) 1 bit, 2 and 1 two bits each
        static const int order[18] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2};
        for (const int l : order) bits(quint32(l), 3);
        // code lengths: zeros, the byte 2 bits, zeros, end of block 2 bits, zeros, length 258 one
        // bit; the one distance code (1 back) one bit. Codes: 18 '0', 1 '10', 2 '11' (Huffman
        // codes go in from their first bit). A run of zeros takes 11 to 138 at a time.
        auto zeros = [&](int n) {
            while (n > 0) {
                const int k = n <= 138 ? n : n - 138 < 11 ? n - 11 : 138;
                code(0b0, 1);
                bits(quint32(k - 11), 7);
                n -= k;
            }
        };
        const int symbol = quint8(c);
        zeros(symbol);
        code(0b11, 2);
        zeros(255 - symbol);
        code(0b11, 2);
        zeros(285 - 257);
        code(0b10, 2);
        code(0b10, 2);
        // The data, in codes length 258 '0', the byte '10', end of block '11'; the distance '0'.
        code(0b10, 2);
        zeroBits(2 * copies);
        code(0b11, 2);
    }
    // The bytes run() writes (their runs of code lengths come out 0 or 11 and more).
    static bool runs(char c) { return quint8(c) == 0 || (quint8(c) >= 11 && quint8(c) <= 244) || quint8(c) == 255; }

private:
    quint32 acc_ = 0;
    int used_ = 0;

    void bits(quint32 v, int n) {   // extra bits and fields: lowest bit first
        for (int i = 0; i < n; ++i) put((v >> i) & 1);
    }
    void code(quint32 v, int n) {   // Huffman codes: highest bit first
        for (int i = n - 1; i >= 0; --i) put((v >> i) & 1);
    }
    void put(quint32 bit) {
        acc_ |= bit << used_;
        if (++used_ == 8) {
            out.append(char(acc_));
            acc_ = 0;
            used_ = 0;
        }
    }
    void zeroBits(quint64 n) {
        while (n > 0 && used_ != 0) {
            put(0);
            --n;
        }
        out.append(qsizetype(n / 8), '\0');
        for (quint64 i = 0; i < n % 8; ++i) put(0);
    }
    void align() {
        while (used_ != 0) put(0);
    }
};

} // namespace detail

inline QString writeZip(const QString& path, const QList<Member>& members) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
    QByteArray directory;
    auto le = [](QByteArray& to, quint64 v, int bytes) {
        for (int i = 0; i < bytes; ++i) to.append(char((v >> (8 * i)) & 0xFF));
    };
    for (const Member& m : members) {
        const quint64 size = quint64(m.head.size()) + quint64(m.fill) + quint64(m.tail.size());
        if (size >= 0xFFFFFFFFu || (m.fill > 258 && !detail::Deflate::runs(m.with))) return QString();
        detail::Deflate d;
        d.stored(m.head, false);
        const quint64 copies = m.fill > 0 ? quint64(m.fill - 1) / 258 : 0;
        QByteArray rest = m.tail;
        if (copies > 0) d.run(m.with, copies);
        rest.prepend(QByteArray(qsizetype(copies > 0 ? m.fill - 1 - 258 * qint64(copies) : m.fill), m.with));
        d.stored(rest, true);
        quint32 crc = detail::crc32(0, m.head.constData(), m.head.size());
        crc = detail::crc32Combine(crc, detail::crc32Run(m.with, quint64(m.fill)), quint64(m.fill));
        crc = detail::crc32(crc, m.tail.constData(), m.tail.size());
        QByteArray header;
        const quint64 at = quint64(f.pos());
        le(header, 0x04034b50, 4);
        le(header, 20, 2);                 // version needed
        le(header, m.utf8 ? 0x0800 : 0, 2);   // flags: the name in UTF-8
        le(header, 8, 2);                  // deflated
        le(header, 0, 2);                  // 00:00
        le(header, (44 << 9) | (1 << 5) | 1, 2);   // 2024-01-01
        le(header, crc, 4);
        le(header, quint64(d.out.size()), 4);
        le(header, size, 4);
        le(header, quint64(m.name.size()), 2);
        le(header, 0, 2);
        header += m.name;
        if (f.write(header) != header.size() || f.write(d.out) != d.out.size()) return QString();
        le(directory, 0x02014b50, 4);
        le(directory, 20, 2);   // made by
        directory += header.mid(4, 26);
        le(directory, 0, 2);    // comment
        le(directory, 0, 2);    // disk
        le(directory, 0, 2);    // internal attributes
        le(directory, 0, 4);    // external attributes
        le(directory, at, 4);
        directory += m.name;
    }
    const quint64 directoryAt = quint64(f.pos());
    QByteArray end;
    le(end, 0x06054b50, 4);
    le(end, 0, 4);
    le(end, quint64(members.size()), 2);
    le(end, quint64(members.size()), 2);
    le(end, quint64(directory.size()), 4);
    le(end, directoryAt, 4);
    le(end, 0, 2);
    if (f.write(directory) != directory.size() || f.write(end) != end.size()) return QString();
    f.close();
    return f.error() == QFile::NoError ? path : QString();
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A ZIP of the files `paths`, each at its root under its own name; "" when one cannot be read.
inline QString zipOf(const QString& zip, const QStringList& paths) {
    QList<Member> members;
    for (const QString& p : paths) {
        Member m;
        m.name = QFileInfo(p).fileName().toUtf8();
        m.head = readFile(p);
        if (m.head.isEmpty()) return QString();
        members << m;
    }
    return writeZip(zip, members);
}

// The 100-byte header of a .shp or .shx of `fileBytes` bytes (shape type 1, points) with a box
// around the demo block.
inline QByteArray shapefileHeader(qint64 fileBytes) {
    QByteArray h(100, '\0');
    qToBigEndian<qint32>(9994, h.data());
    qToBigEndian<qint32>(qint32(std::min<qint64>(fileBytes / 2, 0x7FFFFFFF)), h.data() + 24);
    qToLittleEndian<qint32>(1000, h.data() + 28);
    qToLittleEndian<qint32>(1, h.data() + 32);
    const double box[] = {198700, 453150, 198800, 453260};
    for (int i = 0; i < 4; ++i) qToLittleEndian<double>(box[i], h.data() + 36 + 8 * i);
    return h;
}

// A .dbf of one text field PNO (8 wide) holding `records` records "1", "2", ..., its header
// claiming `claimed` of them (the same unless told).
inline QByteArray dbfTable(int records, qint64 claimed = -1) {
    QByteArray d(32 + 32 + 1, '\0');
    d[0] = 3;
    d[1] = 124;
    d[2] = 1;
    d[3] = 1;
    qToLittleEndian<quint32>(quint32(claimed >= 0 ? claimed : records), d.data() + 4);
    qToLittleEndian<quint16>(32 + 32 + 1, d.data() + 8);
    qToLittleEndian<quint16>(1 + 8, d.data() + 10);
    std::memcpy(d.data() + 32, "PNO", 3);
    d[32 + 11] = 'C';
    d[32 + 16] = 8;
    d[64] = '\r';
    d.reserve(d.size() + 9 * records + 1);
    for (int i = 1; i <= records; ++i) d += ' ' + QByteArray::number(i).leftJustified(8, ' ', true);
    d += '\x1a';
    return d;
}

// A point record of a .shp: its number and (x, y).
inline QByteArray shapefilePoint(int number, double x, double y) {
    QByteArray r(8 + 20, '\0');
    qToBigEndian<qint32>(number, r.data());
    qToBigEndian<qint32>(10, r.data() + 4);
    qToLittleEndian<qint32>(1, r.data() + 8);
    qToLittleEndian<double>(x, r.data() + 12);
    qToLittleEndian<double>(y, r.data() + 20);
    return r;
}

// A Shapefile set of one point whose index (.shx) is `shxBytes` long, zeros after its header
// (which says the same length): by default 1 GB, claiming 134,217,728 records.
inline QString hostileShxClaimZip(const QString& dir, qint64 shxBytes = 100 + 8 * (qint64(1) << 27)) {
    const QByteArray record = shapefilePoint(1, 198750, 453200);
    return writeZip(QDir(dir).filePath(QStringLiteral("shx_claim.zip")),
                    {{"parcels.shp", shapefileHeader(100 + record.size()) + record, 0, '\0', {}},
                     {"parcels.shx", shapefileHeader(shxBytes), shxBytes - 100, '\0', {}},
                     {"parcels.dbf", dbfTable(1), 0, '\0', {}}});
}

// A Shapefile set of one point whose table (.dbf) claims four billion records.
inline QString hostileDbfClaimZip(const QString& dir) {
    const QByteArray record = shapefilePoint(1, 198750, 453200);
    QByteArray index = shapefileHeader(100 + 8);
    index += QByteArray(8, '\0');
    qToBigEndian<qint32>(50, index.data() + 100);
    qToBigEndian<qint32>(10, index.data() + 104);
    return writeZip(QDir(dir).filePath(QStringLiteral("dbf_claim.zip")),
                    {{"parcels.shp", shapefileHeader(100 + record.size()) + record, 0, '\0', {}},
                     {"parcels.shx", index, 0, '\0', {}},
                     {"parcels.dbf", dbfTable(1, 4'000'000'000), 0, '\0', {}}});
}

// A FeatureCollection of `bytes` bytes, blanks between its brackets.
inline QString hostileBlankGeoJsonZip(const QString& dir, qint64 bytes = 4'000'000'000) {
    const QByteArray head = R"({"type":"FeatureCollection","features":[)", tail = "]}";
    return writeZip(QDir(dir).filePath(QStringLiteral("blank_geojson.zip")),
                    {{"survey.geojson", head, std::max<qint64>(0, bytes - head.size() - tail.size()), ' ', tail}});
}

// 100,000 point records, each indexed past the end of the shapes (.shp: a header and room for
// the records, zeros): every record's geometry is unreadable.
inline QString pastEndShxZip(const QString& dir) {
    constexpr int n = 100000;
    const qint64 shpBytes = 100 + 28 * qint64(n);
    QByteArray index = shapefileHeader(100 + 8 * qint64(n));
    index.resize(100 + 8 * n);
    for (int i = 0; i < n; ++i) {
        qToBigEndian<qint32>(qint32(0x7FFFFFF0 - i), index.data() + 100 + 8 * i);   // (in 16-bit words)
        qToBigEndian<qint32>(10, index.data() + 104 + 8 * i);
    }
    return writeZip(QDir(dir).filePath(QStringLiteral("past_end.zip")),
                    {{"points.shp", shapefileHeader(shpBytes), shpBytes - 100, '\0', {}},
                     {"points.shx", index, 0, '\0', {}},
                     {"points.dbf", dbfTable(n), 0, '\0', {}}});
}

inline QString nanPointGeoJson(const QString& dir) {
    const QString path = QDir(dir).filePath(QStringLiteral("nan_point.geojson"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
    f.write(R"({"type":"FeatureCollection","features":[)"
            R"({"type":"Feature","properties":{"PNO":"1"},"geometry":{"type":"Point","coordinates":[NaN,NaN]}}]})");
    return f.error() == QFile::NoError ? path : QString();
}

// A GeoPackage with a layer "parcels" (EPSG:5186, two squares) and a feature layer `view`
// registered over `select` (which yields fid and geom).
inline QString gpkgWithView(const QString& path, const char* view, const QByteArray& select) {
    QFile::remove(path);
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
    GDALDataset* ds = driver ? driver->Create(path.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr) : nullptr;
    if (!ds) return QString();
    OGRSpatialReference srs;
    srs.importFromEPSG(5186);
    OGRLayer* layer = ds->CreateLayer("parcels", &srs, wkbPolygon, nullptr);
    bool ok = layer != nullptr;
    for (int i = 0; ok && i < 2; ++i) {
        OGRFeature f(layer->GetLayerDefn());
        OGRPolygon* square = nullptr;
        const QByteArray wkt = QStringLiteral("POLYGON ((%1 453150,%2 453150,%2 453200,%1 453200,%1 453150))")
                                   .arg(198700 + 40 * i)
                                   .arg(198740 + 40 * i)
                                   .toUtf8();
        ok = OGRGeometryFactory::createFromWkt(wkt.constData(), nullptr, reinterpret_cast<OGRGeometry**>(&square)) == OGRERR_NONE;
        if (ok) f.SetGeometryDirectly(square);
        ok = ok && layer->CreateFeature(&f) == OGRERR_NONE;
    }
    const QByteArray sql[] = {
        "CREATE VIEW " + QByteArray(view) + " AS " + select,
        "INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) VALUES ('" + QByteArray(view) + "', 'features', '" +
            QByteArray(view) + "', 5186)",
        "INSERT INTO gpkg_geometry_columns (table_name, column_name, geometry_type_name, srs_id, z, m) VALUES ('" +
            QByteArray(view) + "', 'geom', 'POLYGON', 5186, 0, 0)",
    };
    for (const QByteArray& s : sql)
        if (ok) {
            CPLErrorReset();
            ds->ExecuteSQL(s.constData(), nullptr, nullptr);
            ok = CPLGetLastErrorType() < CE_Failure;
        }
    GDALClose(ds);
    return ok ? path : QString();
}

inline QString hostileRecursiveViewGpkg(const QString& dir) {
    return gpkgWithView(QDir(dir).filePath(QStringLiteral("recursive_view.gpkg")), "endless",
                        "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) "
                        "SELECT p.fid AS fid, p.geom AS geom FROM c JOIN parcels p ON p.fid = -c.n");
}

inline QString hostileCountingViewGpkg(const QString& dir) {
    return gpkgWithView(QDir(dir).filePath(QStringLiteral("counting_view.gpkg")), "counted",
                        "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 4000000000) "
                        "SELECT p.fid AS fid, p.geom AS geom FROM parcels p WHERE p.fid = (SELECT max(n) FROM c) - 3999999999");
}

inline QString hostileBlobViewGpkg(const QString& dir) {
    return gpkgWithView(QDir(dir).filePath(QStringLiteral("blob_view.gpkg")), "blobs",
                        "SELECT p.fid AS fid, zeroblob(500000000) AS geom FROM parcels p");
}

} // namespace GisHostile
