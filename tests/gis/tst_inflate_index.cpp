// A ZIP member's bytes read from anywhere in it: the restart points kept while its deflated data is
// inflated whole, and bytes inflated again from the point before them, the same as the member's
// own bytes, of members written by GDAL's ZIP writer and by zlib in each of its ways (its best and
// fastest compression, stored blocks), under ZIP64's fields; a stored member read where it lies. Points that are not the member's (a window damaged or of another
// point, a bit off, beyond the member, past the bytes asked for) give nothing or other bytes,
// never a crash; a member cut short or not of its CRC is no whole member, and no points come of
// it. The windows of a member that does not compress stay within their bound.
#include "gis_made.h"
#include "gis/gis_inflate_index.h"
#include "gis/gis_reader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

#include <cstring>
#include <functional>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Gis::RestartPoints;

enum class Writer { Gdal, Zlib9, Zlib1, StoredBlocks, Stored };

// A ZIP of the one member "remarks.geojson" (GisMade::zlibZip).
QString writeZip(const QString& path, const std::function<QByteArray()>& next, int level, bool zip64 = false) {
    return GisMade::zlibZip(path, "remarks.geojson", next, level, zip64);
}
QString writeZip(const QString& path, const QByteArray& bytes, int level, bool zip64 = false) {
    qsizetype at = 0;
    return writeZip(path, [&] { return bytes.mid(std::exchange(at, at + (qsizetype(3) << 20)), qsizetype(3) << 20); }, level, zip64);
}

// Ordinary Korean text, lines of 200 characters, of at least `bytes` bytes.
QByteArray koreanText(qint64 bytes) {
    GisMade::KoreanWords words;
    QByteArray out;
    while (out.size() < bytes) out += words.text(200).toUtf8() + '\n';
    return out;
}

// The ZIP's one member as the reader finds it, and the ZIP open for reading.
struct Opened {
    GisRead::ZipData data;
    int fd = -1;
    explicit Opened(const QString& zip) {
        data = GisReader::datasetPaths(zip).value(0).member;
        fd = ::open(QFile::encodeName(zip).constData(), O_RDONLY | O_CLOEXEC);
    }
    ~Opened() {
        if (fd >= 0) ::close(fd);
    }
};

// The member inflated whole by the indexing inflater, in pieces of `piece` bytes.
QByteArray inflateWhole(GisRead::IndexingInflater& inflater, std::size_t piece) {
    QByteArray out;
    std::vector<char> buf(piece);
    for (std::size_t n; (n = inflater.read(buf.data(), piece)) > 0;) out.append(buf.data(), qsizetype(n));
    return out;
}

// The bytes [begin, end) of the member, from the point before them.
QByteArray near(const Opened& z, const RestartPoints& points, qint64 begin, qint64 end) {
    Gis::RestartPoint p;
    const bool any = Gis::restartBefore(points, quint64(begin), &p);
    return GisRead::memberBytes(z.fd, z.data, begin, end, any ? &p : nullptr);
}

} // namespace

Q_DECLARE_METATYPE(Writer)

class TestGisInflateIndex : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    QByteArray text;    // 14 MB of ordinary Korean text: a point every 4 MB
    QString deflated;   // a ZIP of it deflated by zlib
    RestartPoints deflatedPoints;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(tmp.isValid());
        GDALAllRegister();
        text = koreanText(14 << 20);
        deflated = writeZip(tmp.filePath("deflated.zip"), text, 6);
        QVERIFY(!deflated.isEmpty());
        const Opened z(deflated);
        GisRead::IndexingInflater inflater(z.fd, z.data);
        QCOMPARE(inflateWhole(inflater, 1 << 20), text);
        deflatedPoints = inflater.takePoints();
        QCOMPARE(deflatedPoints.size(), std::size_t(3));
    }

    // Inflated whole, the member's bytes come with points every 4 MB or more, each between two
    // blocks; bytes inflated again from the point before them (or read where they lie, of a stored
    // member) are the member's own: the first bytes, a range from exactly a point, one that ends
    // at a point, one across two points, one to the member's end, its last byte.
    void bytesFromAPointAreTheMembers_data() {
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<bool>("zip64");
        QTest::newRow("GDAL's ZIP writer") << Writer::Gdal << false;
        QTest::newRow("zlib, its best compression") << Writer::Zlib9 << false;
        QTest::newRow("zlib, its fastest") << Writer::Zlib1 << false;
        QTest::newRow("deflate's stored blocks") << Writer::StoredBlocks << false;
        QTest::newRow("a stored member") << Writer::Stored << false;
        QTest::newRow("ZIP64's fields") << Writer::Zlib1 << true;
        QTest::newRow("a stored member under ZIP64's fields") << Writer::Stored << true;
    }
    void bytesFromAPointAreTheMembers() {
        QFETCH(Writer, writer);
        QFETCH(bool, zip64);
        const QString path = tmp.filePath("member.zip");
        if (writer == Writer::Gdal) {
            const QString plain = tmp.filePath("remarks.geojson");
            QVERIFY(GisHostile::writeFile(plain, text));
            QFile::remove(path);
            QCOMPARE(GisMade::zipOf(path, QStringLiteral("remarks.geojson"), plain), path);
        } else {
            const int level = writer == Writer::Zlib9 ? 9 : writer == Writer::Zlib1 ? 1 : writer == Writer::StoredBlocks ? 0 : -1;
            QCOMPARE(writeZip(path, text, level, zip64), path);
        }
        const Opened z(path);
        QVERIFY(z.fd >= 0);
        QCOMPARE(z.data.size, quint64(text.size()));
        QCOMPARE(z.data.method, writer == Writer::Stored ? 0 : 8);
        QVERIFY(z.data.readable());
        const qint64 fileBytes = QFileInfo(path).size();

        GisRead::IndexingInflater inflater(z.fd, z.data);
        RestartPoints points;
        if (writer == Writer::Stored) {   // (nothing to inflate: read where it lies)
            QCOMPARE(inflateWhole(inflater, 777777), QByteArray());
            QVERIFY(inflater.failed());
        } else {
            QCOMPARE(inflateWhole(inflater, 777777), text);
            QVERIFY(inflater.whole());
            points = inflater.takePoints();
            QCOMPARE(points.size(), std::size_t(3));   // (after 4, 8 and 12 MB)
            QVERIFY(points.sound(text.size(), fileBytes));
            QVERIFY(!points.sound(qint64(points.out.back()), fileBytes));   // (a point at the member's end lies beyond it)
            for (std::size_t i = 0; i < points.size(); ++i) {
                QVERIFY(points.out[i] >= (i + 1) * RestartPoints::kSpan && points.out[i] < (i + 1) * RestartPoints::kSpan + (1 << 20));
                QVERIFY(points.inBit[i] / 8 < z.data.compressed);
            }
            QVERIFY(points.windows.size() < 3 * 20000);   // (each 32 KB window of text deflated)
            // (of blocks of codes, a point within a byte: the rest of that byte primed)
            if (writer != Writer::StoredBlocks)
                QVERIFY(std::any_of(points.inBit.begin(), points.inBit.end(), [](quint64 bit) { return bit % 8 != 0; }));
        }
        const qint64 size = text.size();
        const qint64 p1 = writer == Writer::Stored ? 5 << 20 : qint64(points.out[0]), p2 = writer == Writer::Stored ? 9 << 20 : qint64(points.out[1]);
        const QList<QPair<qint64, qint64>> ranges{{0, 100},           {p1, p1 + 1000},   {p1 - 500, p1},       {p1 - 10, p2 + 10},
                                                  {size - 5000, size}, {size - 1, size},  {p2 + 1, p2 + 70000}, {0, size}};
        for (const auto& [begin, end] : ranges) {
            const QByteArray want = text.mid(begin, end - begin);
            QVERIFY2(near(z, points, begin, end) == want, qPrintable(QStringLiteral("[%1, %2)").arg(begin).arg(end)));
            if (end - begin < 100000) QVERIFY(GisRead::memberBytes(z.fd, z.data, begin, end, nullptr) == want);   // (from the member's start)
        }
        // bytes beyond the member, or none: nothing
        QCOMPARE(GisRead::memberBytes(z.fd, z.data, size - 10, size + 1, nullptr), QByteArray());
        QCOMPARE(near(z, points, size, size + 1), QByteArray());
        QCOMPARE(GisRead::memberBytes(z.fd, z.data, 10, 10, nullptr), QByteArray());
        QCOMPARE(GisRead::memberBytes(z.fd, z.data, -1, 10, nullptr), QByteArray());
    }

    // A point that is not the member's gives nothing, or other bytes (which no feature reads
    // from), never the crash or the hang of a stray read: its window damaged, of another point, or
    // inflating to one byte less or more than a window, or longer than a window deflated may be;
    // one bit off; past the bytes asked for; beyond the member's data. A window as long as it may
    // be (stored, with bytes after its end) is taken.
    void aPointNotTheMembersGivesNoneOfItsBytes_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("got");   // the member's bytes, nothing, or not its bytes
        QTest::newRow("a byte of its window changed") << "window byte" << "nothing";
        QTest::newRow("its window cut by a byte") << "window cut" << "nothing";
        QTest::newRow("the window of another point") << "other window" << "other";
        QTest::newRow("a window of 32 KB less a byte") << "window short" << "nothing";
        QTest::newRow("a window of 32 KB and a byte") << "window long" << "nothing";
        QTest::newRow("a window as long as a window deflated may be") << "window longest" << "same";
        QTest::newRow("a window a byte longer") << "window too long" << "nothing";
        QTest::newRow("a bit on") << "bit on" << "other";
        QTest::newRow("a bit back") << "bit back" << "other";
        QTest::newRow("past the bytes asked for") << "past" << "nothing";
        QTest::newRow("beyond the member's data") << "beyond" << "nothing";
    }
    void aPointNotTheMembersGivesNoneOfItsBytes() {
        QFETCH(QString, damage);
        QFETCH(QString, got);
        const Opened z(deflated);
        const RestartPoints& points = deflatedPoints;
        Gis::RestartPoint p, other;
        QVERIFY(Gis::restartBefore(points, points.out[1], &p));
        QVERIFY(Gis::restartBefore(points, points.out[2], &other));
        QCOMPARE(p.out, points.out[1]);
        const qint64 begin = qint64(p.out) + 100, end = begin + 300000;
        QVERIFY(GisRead::memberBytes(z.fd, z.data, begin, end, &p) == text.mid(begin, end - begin));   // (the point as it was kept)
        auto packed = [](const QByteArray& window, int level = 6) {
            QByteArray out(qsizetype(compressBound(uLong(window.size()))), '\0');
            uLongf n = uLongf(out.size());
            compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(window.constData()), uLong(window.size()), level);
            return out.left(qsizetype(n));
        };
        const QByteArray stored = packed(text.mid(qsizetype(p.out) - RestartPoints::kWindow, RestartPoints::kWindow), 0);
        QVERIFY(stored.size() < qsizetype(RestartPoints::kMaxPackedWindow));
        if (damage == "window byte") p.window[p.window.size() / 2] = char(p.window[p.window.size() / 2] ^ 0x10);
        if (damage == "window cut") p.window.chop(1);
        if (damage == "other window") p.window = other.window;
        if (damage == "window short") p.window = packed(text.mid(qsizetype(p.out) - RestartPoints::kWindow + 1, RestartPoints::kWindow - 1));
        if (damage == "window long") p.window = packed(text.mid(qsizetype(p.out) - RestartPoints::kWindow - 1, RestartPoints::kWindow + 1));
        if (damage == "window longest") p.window = stored + QByteArray(RestartPoints::kMaxPackedWindow - stored.size(), '\0');
        if (damage == "window too long") p.window = stored + QByteArray(RestartPoints::kMaxPackedWindow + 1 - stored.size(), '\0');
        if (damage == "bit on") ++p.inBit;
        if (damage == "bit back") --p.inBit;
        if (damage == "past") p.out = quint64(begin) + 1;
        if (damage == "beyond") p.inBit = z.data.compressed * 8;
        const QByteArray bytes = GisRead::memberBytes(z.fd, z.data, begin, end, &p);
        if (got == "same") QVERIFY(bytes == text.mid(begin, end - begin));
        else if (got == "nothing") QCOMPARE(bytes, QByteArray());
        else QVERIFY(bytes != text.mid(begin, end - begin));
        // (the member itself still read whole from its start)
        QVERIFY(GisRead::memberBytes(z.fd, z.data, begin, end, nullptr) == text.mid(begin, end - begin));
    }

    // A member that is not whole as its directory declares it (its data cut short, a CRC or a size
    // of other bytes, encrypted) gives no points: the inflater says it failed, and an encrypted
    // member is not read here at all.
    void aMemberNotAsDeclaredGivesNoPoints_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("its data cut short") << "cut";
        QTest::newRow("a CRC of other bytes") << "crc";
        QTest::newRow("a size a byte larger") << "larger";
        QTest::newRow("a size a byte smaller") << "smaller";
        QTest::newRow("encrypted") << "encrypted";
    }
    void aMemberNotAsDeclaredGivesNoPoints() {
        QFETCH(QString, damage);
        Opened z(deflated);
        if (damage == "cut") z.data.compressed -= 1000;
        if (damage == "crc") z.data.crc ^= 1;
        if (damage == "larger") ++z.data.size;
        if (damage == "smaller") --z.data.size;
        if (damage == "encrypted") z.data.flags |= 1;
        QCOMPARE(z.data.readable(), damage != "encrypted");
        GisRead::IndexingInflater inflater(z.fd, z.data);
        inflateWhole(inflater, 1 << 20);
        QVERIFY(inflater.failed());
        QVERIFY(!inflater.whole());
        QVERIFY(inflater.takePoints().empty());
    }

    // Of a member that does not compress (its 32 KB windows deflated take as much), the windows
    // stay within their bound (here 128 KB, of a 40 MB member): past it every other point goes and
    // the rest lie twice as far apart, again as often as needed, and a point kept still starts the
    // member's bytes again.
    void theWindowsOfAMemberThatDoesNotCompressStayWithinTheirBound() {
        const QString path = tmp.filePath("noise.zip");
        constexpr qint64 kBytes = qint64(40) << 20, kBound = 128 << 10;
        QByteArray noise(kBytes, Qt::Uninitialized);
        quint64 x = 5;   // (xorshift)
        for (qsizetype i = 0; i < noise.size(); i += 8) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            std::memcpy(noise.data() + i, &x, 8);
        }
        QCOMPARE(writeZip(path, noise, 0), path);
        const Opened z(path);
        GisRead::IndexingInflater inflater(z.fd, z.data, kBound);
        QVERIFY(inflateWhole(inflater, 1 << 20) == noise);
        QVERIFY(inflater.whole());
        const RestartPoints points = inflater.takePoints();
        // (after 4, 8, 12 and 16 MB the bound is passed: 8 and 16 kept; after 24 and 32 again: 16 and 32 kept)
        QCOMPARE(points.size(), std::size_t(2));
        QVERIFY(points.windows.size() <= kBound);
        QVERIFY(points.out[0] >= 4 * RestartPoints::kSpan && points.out[1] - points.out[0] >= 4 * RestartPoints::kSpan);
        QVERIFY(points.sound(kBytes, QFileInfo(path).size()));
        QVERIFY(near(z, points, kBytes - 100000, kBytes) == noise.right(100000));
        QVERIFY(near(z, points, qint64(points.out[1]), qint64(points.out[1]) + 5000) == noise.mid(qsizetype(points.out[1]), 5000));
    }
};

QTEST_GUILESS_MAIN(TestGisInflateIndex)
#include "tst_inflate_index.moc"
