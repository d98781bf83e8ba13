// EXIF reader: tag lines of camera-like files in both byte orders, IPTC blocks, and files built to
// break it (truncated, looping, lying counts) that must end in an error, never a crash or a hang.
#include "platform/vz_error.h"
#include "shell/exif.h"

#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One directory entry to write: data holds the value bytes already encoded by the Tiff helpers, so
// the entry's byte order matches the block. addIfd keeps values of up to four bytes inside the
// entry and moves longer ones after the directory.
struct Entry {
    int tag, type;
    quint32 count;
    QByteArray data;   // raw value bytes in the block's byte order
};

// Builds a TIFF block (the part after "Exif\0\0") directory by directory.
class Tiff {
public:
    // The header is the byte-order mark and 42 in that order. The placeholder 8 points just past
    // this eight-byte header, where the first addIfd puts its directory; setFirst overwrites it
    // when another directory comes first.
    explicit Tiff(bool little) : le(little) {
        buf = little ? QByteArray("II*\0", 4) : QByteArray("MM\0*", 4);
        buf += u32(8);   // patched by setFirst
    }
    // Picks the byte order for u16 and u32, so it must agree with the header written in the
    // constructor.
    bool le;
    QByteArray buf;

    // The low byte goes first in little-endian and second in big-endian: 0x0102 gives 02 01 or 01
    // 02.
    QByteArray u16(int v) const {
        QByteArray b(2, 0);
        b[le ? 0 : 1] = char(v & 0xFF);
        b[le ? 1 : 0] = char((v >> 8) & 0xFF);
        return b;
    }
    QByteArray u32(quint32 v) const {
        QByteArray b(4, 0);
        // Byte i of v lands at index i, or at 3 - i in big-endian: 8 gives 08 00 00 00 or 00 00 00
        // 08.
        for (int i = 0; i < 4; ++i) b[le ? i : 3 - i] = char((v >> (8 * i)) & 0xFF);
        return b;
    }
    // Numerator then denominator, four bytes each; the casts keep the bit pattern of negative
    // values.
    QByteArray rational(qint32 n, qint32 d) const { return u32(quint32(n)) + u32(quint32(d)); }
    // Appends a directory; returns its offset.
    int addIfd(const QList<Entry>& entries) {
        const int at = int(buf.size());
        // A directory is a 2-byte count, 12 bytes per entry and a 4-byte next offset, and long
        // values follow it: a first directory at 8 with two entries puts its values at 8 + 2 + 24
        // + 4 = 38.
        const int dataAt = at + 2 + 12 * int(entries.size()) + 4;
        QByteArray dir = u16(int(entries.size()));
        QByteArray extra;
        for (const Entry& e : entries) {
            dir += u16(e.tag) + u16(e.type) + u32(e.count);
            // A short value is zero-padded to the four bytes of the entry's value field.
            if (e.data.size() <= 4) {
                dir += e.data + QByteArray(4 - e.data.size(), 0);
            } else {
                // The offset counts from the TIFF header, since buf starts there; each long value
                // goes at the current end of extra.
                dir += u32(quint32(dataAt + extra.size()));
                extra += e.data;
            }
        }
        // A next offset of zero ends the chain, so other directories are reached only through
        // pointer entries.
        dir += u32(0);
        buf += dir + extra;
        // The offset is returned so that a later directory can point here; this is why callers
        // build child directories before their parents.
        return at;
    }
    // Index 4 is the first-directory offset, after the byte-order mark and the 42.
    void setFirst(int offset) { buf.replace(4, 4, u32(quint32(offset))); }
};

// 0xFF, the marker, then a big-endian length that counts its own two bytes but not the marker: 6
// data bytes give 00 08.
QByteArray segment(int marker, const QByteArray& data) {
    QByteArray s;
    s += char(0xFF);
    s += char(marker);
    const int len = int(data.size()) + 2;
    s += char(len >> 8);
    s += char(len & 0xFF);
    return s + data;
}

// Start-of-image, the given segments, a start-of-scan segment, three bytes of scan data and
// end-of-image. A reader must stop at the scan, as segmentsAfterStartOfScanAreNotRead checks.
QByteArray jpeg(const QList<QByteArray>& segments) {
    QByteArray j("\xFF\xD8", 2);
    for (const QByteArray& s : segments) j += s;
    j += segment(0xDA, QByteArray("\x01\x01\x00\x00\x3F\x00", 6));
    j += QByteArray("\x12\x34\x56", 3);
    j += QByteArray("\xFF\xD9", 2);
    return j;
}

// An APP1 segment whose payload starts with the Exif marker, followed by the TIFF block.
QByteArray exifSegment(const Tiff& t) { return segment(0xE1, QByteArray("Exif\0\0", 6) + t.buf); }

// A camera-like block: IFD0 (Make, XResolution, Exif pointer, Software), Exif (ExposureTime,
// interoperability pointer, an unnamed tag), interoperability ("R98" inside the entry).
QByteArray cameraFile(bool little, qint32 xres = 300) {
    Tiff t(little);
    // The interoperability directory is built first, so its offset is known for the Exif
    // directory's pointer; its four-byte value sits inside the entry.
    const int interop = t.addIfd({{0x0001, 2, 4, QByteArray("R98\0", 4)}});
    const int exif = t.addIfd({{0x829A, 5, 1, t.rational(1, 60)},
                               {0xA005, 4, 1, t.u32(quint32(interop))},
                               {0x8830, 3, 1, t.u16(7)}});
    // Make is six bytes and is stored after the directory; Software is four bytes and stays inside
    // its entry.
    const int ifd0 = t.addIfd({{0x010F, 2, 6, QByteArray("Maker\0", 6)},
                               {0x011A, 5, 1, t.rational(xres, 1)},
                               {0x8769, 4, 1, t.u32(quint32(exif))},
                               {0x0131, 2, 4, QByteArray("Vz1\0", 4)}});
    // Only IFD0 is linked from the header; the other two directories are reached through the
    // pointer entries.
    t.setFirst(ifd0);
    return jpeg({exifSegment(t)});
}

// One Photoshop resource: "8BIM", id, empty name (padded to two bytes), size, data (padded).
QByteArray resource(int id, const QByteArray& data) {
    QByteArray r("8BIM", 4);
    r += char(id >> 8);
    r += char(id & 0xFF);
    // An empty name: a zero length byte plus one pad byte to keep it even.
    r += QByteArray(2, 0);
    // The four-byte big-endian size counts the data only, not the pad byte added below.
    for (int i = 3; i >= 0; --i) r += char((data.size() >> (8 * i)) & 0xFF);
    r += data;
    if (data.size() % 2) r += char(0);
    return r;
}
QByteArray photoshopSegment(const QList<QByteArray>& resources) {
    // The 14-byte Photoshop signature comes before the resources; 0xED is the APP13 marker.
    QByteArray d("Photoshop 3.0\0", 14);
    for (const QByteArray& r : resources) d += r;
    return segment(0xED, d);
}
QByteArray iptcSegment(const QList<QByteArray>& datasets) {
    QByteArray records;
    for (const QByteArray& ds : datasets) records += ds;
    // All datasets go into one 0x0404 resource, the only resource read for IPTC records.
    return photoshopSegment({resource(0x0404, records)});
}
// A resolution resource as image editors write it: binary numbers that hold a 0x1C byte.
QByteArray resolutionResource() {
    // 300.1 dpi in 16.16 fixed point (01 2C 1C 00) and the unit words, for both directions
    return resource(0x03ED, QByteArray("\x01\x2C\x1C\x00\x00\x01\x00\x01\x01\x2C\x1C\x00\x00\x01\x00\x01", 16));
}
// A little-endian block with Make and XResolution 200, used as the block whose lines must survive
// damage elsewhere.
QByteArray exif200() {
    Tiff t(true);
    t.setFirst(t.addIfd({{0x010F, 2, 6, QByteArray("Maker\0", 6)}, {0x011A, 5, 1, t.rational(200, 1)}}));
    return exifSegment(t);
}
// 0x1C, record, dataset, then a two-byte big-endian length: "title" in record 2, dataset 5 gives
// 1C 02 05 00 05 and the text.
QByteArray iptcDataset(int record, int dataset, const QByteArray& value) {
    QByteArray d;
    d += char(0x1C);
    d += char(record);
    d += char(dataset);
    d += char(value.size() >> 8);
    d += char(value.size() & 0xFF);
    return d + value;
}

// Throws whatever fromBytes throws; the tests that expect a VzError call fromBytes directly.
QStringList tagsOf(const QByteArray& data) { return TExif::fromBytes(data).Tags(); }

} // namespace

class TstExif : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs the same file in big-endian (MM) and little-endian (II) order.
    void cameraFileLinesInBothByteOrders_data() {
        QTest::addColumn<bool>("little");
        QTest::newRow("MM") << false;
        QTest::newRow("II") << true;
    }
    void cameraFileLinesInBothByteOrders() {
        QFETCH(bool, little);
        const QStringList tags = tagsOf(cameraFile(little));
        // the Exif directory's lines stand where its pointer stood, the interoperability lines
        // where theirs stood
        const QStringList expected = {"Make=Maker", "XResolution=300", "ExposureTime=0.0166666666666667",
                                      "InteroperabilityIndex=R98", "Tag 8830=7", "Software=Vz1"};
        // The pointer entries give no lines of their own. ExposureTime 1/60 is printed as
        // 0.0166666666666667.
        QCOMPARE(tags, expected);
        // xResolution reads the value back from the lines: 300/1 gives 300.
        QCOMPARE(TExif::xResolution(tags), 300);
    }

    void iptcBlocksAllReadSecondApp1Ignored() {
        Tiff second(true);
        second.setFirst(second.addIfd({{0x011A, 5, 1, second.rational(600, 1)}}));
        // The lambda builds the first Exif block in place. Only this block's XResolution of 200 is
        // expected; the 600 of the second APP1 never appears.
        const QByteArray file = jpeg({exifSegment([] {
                                          Tiff t(true);
                                          t.setFirst(t.addIfd({{0x011A, 5, 1, t.rational(200, 1)}}));
                                          return t;
                                      }()),
                                      exifSegment(second),
                                      iptcSegment({iptcDataset(2, 5, "title"), iptcDataset(1, 90, "x")}),
                                      iptcSegment({iptcDataset(2, 90, "Seoul"), iptcDataset(8, 10, "s")})});
        // Dataset 1:90 has no name and is shown in hex as Tag 005A (90 = 0x5A). Both IPTC segments
        // are read, in file order.
        const QStringList expected = {"XResolution=200", "ObjectName=title", "Tag 005A=x", "City=Seoul", "Subfile=s"};
        QCOMPARE(tagsOf(file), expected);
    }

    void jpegWithoutBlocksGivesNoLines() {
        // A file with only a JFIF APP0 segment has nothing to read, and tagsOf must not throw.
        QVERIFY(tagsOf(jpeg({segment(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14))})).isEmpty());
    }

    void segmentsAfterStartOfScanAreNotRead() {
        // an APP1 look-alike inside the compressed data must not be taken for a segment
        Tiff t(true);
        t.setFirst(t.addIfd({{0x011A, 5, 1, t.rational(300, 1)}}));
        QByteArray file("\xFF\xD8", 2);
        // The scan segment comes before the Exif segment, so reading must end there. Because
        // tagsOf would throw on an error, the empty list also shows that no error was raised.
        file += segment(0xDA, QByteArray("\x01\x01\x00\x00\x3F\x00", 6));
        file += exifSegment(t);
        file += QByteArray("\xFF\xD9", 2);
        QVERIFY(tagsOf(file).isEmpty());
    }

    // Each row pairs a file with the exact text of the VzError it must raise.
    void brokenFilesEndInAnError_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("message");
        const QString bad = TExif::badExifMessage();
        {
            QByteArray f = cameraFile(true);
            // The cut falls 40 bytes into the TIFF block, inside the Exif directory (26 to 76) and
            // before IFD0 at 76, while the segment length still counts the whole block.
            QTest::newRow("truncated IFD") << f.left(f.indexOf("Exif") + 6 + 40) << bad;
        }
        {
            // the Exif pointer leads back to IFD0, before any line
            Tiff t(false);
            // ifd0 is 8, the header's size, so the directory's Exif pointer leads to the directory
            // itself. The pointer comes first, so the loop is met before any line is made.
            const int ifd0 = int(t.buf.size());
            t.addIfd({{0x8769, 4, 1, t.u32(quint32(ifd0))}, {0x011A, 5, 1, t.rational(300, 1)}});
            t.setFirst(ifd0);
            QTest::newRow("looping IFD") << jpeg({exifSegment(t)}) << bad;
        }
        // The payload holds a 0x1C byte and IPTC-like bytes but no resource signature, so it must
        // be refused rather than scanned for records.
        QTest::newRow("photoshop block of no resources") << jpeg({photoshopSegment({"junk\x1C\x02\x05\x00\x01x"})}) << bad;
        {
            Tiff t(true);
            // A denominator of zero must give an error, not a division.
            t.setFirst(t.addIfd({{0x011A, 5, 1, t.rational(300, 0)}}));
            QTest::newRow("zero denominator") << jpeg({exifSegment(t)}) << bad;
        }
        {
            Tiff t(true);
            // The count claims far more ASCII bytes than the eight stored, and offset plus count
            // comes close to the int range.
            t.setFirst(t.addIfd({{0x010F, 2, 0x7FFFFFF0u, QByteArray("abcdefgh", 8)}}));
            QTest::newRow("count past the block") << jpeg({exifSegment(t)}) << bad;
        }
        {
            Tiff t(true);
            // No directory is written at all; the first offset lies far past the eight-byte block.
            t.setFirst(0x7FFFFFF0);
            QTest::newRow("first IFD outside") << jpeg({exifSegment(t)}) << bad;
        }
        // An APP1 segment without the Exif marker is an Exif error, not silence.
        QTest::newRow("not Exif") << jpeg({segment(0xE1, QByteArray("http://ns.adobe.com/xap/", 24))}) << bad;
        // A length of 1 is less than the two bytes the length field itself takes, and the data
        // ends right after it.
        QTest::newRow("segment length 1") << QByteArray("\xFF\xD8\xFF\xE1\x00\x01", 6) << TExif::notJpegMessage();
        QTest::newRow("not a JPEG") << QByteArray("hello world") << TExif::notJpegMessage();
    }
    void brokenFilesEndInAnError() {
        QFETCH(QByteArray, data);
        QFETCH(QString, message);
        // Passes only when a VzError with exactly this text is thrown; any other exception escapes
        // and fails the test.
        try {
            TExif::fromBytes(data);
            QFAIL("no error");
        } catch (const VzError& e) {
            QCOMPARE(e.text(), message);
        }
    }

    void photoshopBlockWithoutIptcKeepsTheResolution() {
        // Only resource 0x0404 holds IPTC records: the 0x1C byte in the resolution data is none.
        const QByteArray file = jpeg({exif200(), photoshopSegment({resolutionResource(), resource(0x0409, "thumb")})});
        TExif e = TExif::fromBytes(file);
        QCOMPARE(e.Tags(), QStringList({"Make=Maker", "XResolution=200"}));
        // A Photoshop block without IPTC records is no error.
        QVERIFY(e.errorText().isEmpty());
        // Records stand in 0x0404 wherever it lies among the resources, named resources too.
        QByteArray named = resource(0x0404, iptcDataset(2, 90, "Seoul"));
        // Bytes 6 and 7 are the empty name that resource() wrote. The reader must skip the name by
        // its length byte to find the size field that follows.
        named.replace(6, 2, QByteArray("\x03" "abc", 4));          // a name of three letters, padded to four
        const QByteArray both = jpeg({exif200(), photoshopSegment({resolutionResource(), named})});
        QCOMPARE(tagsOf(both), QStringList({"Make=Maker", "XResolution=200", "City=Seoul"}));
    }

    // Each row has one damaged part: fromBytes returns instead of throwing, keeps the lines of the
    // sound blocks and reports the error through errorText.
    void badBlockKeepsWhatTheOtherBlocksGive_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("error");
        const QString bad = TExif::badExifMessage();
        QTest::newRow("resource size past the block")
            << jpeg({exif200(), photoshopSegment({resolutionResource(), resource(0x0404, iptcDataset(2, 5, "t")).left(14)})})
            << QStringList({"Make=Maker", "XResolution=200"}) << bad;
        QTest::newRow("record size past its resource")
            << jpeg({exif200(), photoshopSegment({resource(0x0404, iptcDataset(2, 5, "title").left(7))})})
            << QStringList({"Make=Maker", "XResolution=200"}) << bad;
        {
            // the Exif pointer leads back to IFD0 after the resolution was read
            Tiff t(false);
            const int ifd0 = int(t.buf.size());
            // Unlike the looping row above, the resolution entry comes before the pointer, so its
            // line is read and must be kept.
            t.addIfd({{0x011A, 5, 1, t.rational(300, 1)}, {0x8769, 4, 1, t.u32(quint32(ifd0))}});
            t.setFirst(ifd0);
            QTest::newRow("looping IFD after a line") << jpeg({exifSegment(t)}) << QStringList({"XResolution=300"}) << bad;
        }
        // A damaged block before the Exif block ends only itself: the resolution is still read.
        QTest::newRow("damaged photoshop block before the Exif block")
            << jpeg({photoshopSegment({resolutionResource(), resource(0x0404, iptcDataset(2, 5, "t")).left(14)}), exif200()})
            << QStringList({"Make=Maker", "XResolution=200"}) << bad;
        QTest::newRow("photoshop block of no resources before the Exif block")
            << jpeg({photoshopSegment({"junk\x1C\x02\x05\x00\x01x"}), exif200()})
            << QStringList({"Make=Maker", "XResolution=200"}) << bad;
        // A length-1 APP13 marker follows the Exif segment, with no scan or end marker. The same
        // kind of segment met before any line throws instead, as in brokenFilesEndInAnError.
        QTest::newRow("segment length 1 after the Exif block")
            << exif200().prepend("\xFF\xD8", 2).append("\xFF\xED\x00\x01", 4)
            << QStringList({"Make=Maker", "XResolution=200"}) << TExif::notJpegMessage();
    }
    void badBlockKeepsWhatTheOtherBlocksGive() {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, lines);
        QFETCH(QString, error);
        TExif e = TExif::fromBytes(data);
        QCOMPARE(e.Tags(), lines);
        QCOMPARE(e.errorText(), error);
        // Every row still yields a positive resolution, 200 or 300.
        QCOMPARE(TExif::xResolution(e.Tags()) > 0, true);
    }

    void everyPrefixOfAFileIsSafe() {
        // cut the file at every length: each cut gives lines or an error, never a crash
        const QByteArray f = cameraFile(false);
        // Every length from 0 to the full size, both ends included. Only VzError is caught, so any
        // other exception or a crash fails the test.
        for (int n = 0; n <= f.size(); ++n) {
            try {
                TExif::fromBytes(f.left(n));
            } catch (const VzError&) {
            }
        }
    }

    void mutatedFilesNeverCrash() {
        // Mutated copies of a rich file (fixed seed): each gives lines or an error text. The
        // count and time widen by hand (VZ_FUZZ_CASES, VZ_FUZZ_MS), as in the sanitizer build.
        Tiff t(false);
        // Three rationals, 24 bytes, stored after the GPS directory.
        const int gps = t.addIfd({{0x0002, 5, 3, t.rational(37, 1) + t.rational(30, 1) + t.rational(15, 1)}});
        const int exif = t.addIfd({{0x829A, 5, 1, t.rational(1, 60)}, {0x9286, 7, 12, QByteArray("ASCII\0\0\0scan", 12)}});
        // IFD0 mixes inline and out-of-line values, two pointers, and three shorts (6 bytes)
        // stored after the directory.
        t.setFirst(t.addIfd({{0x010F, 2, 6, QByteArray("Maker\0", 6)}, {0x011A, 5, 1, t.rational(200, 1)},
                             {0x8769, 4, 1, t.u32(quint32(exif))}, {0x8825, 4, 1, t.u32(quint32(gps))},
                             {0x0102, 3, 3, t.u16(8) + t.u16(8) + t.u16(8)}}));
        const QByteArray seed = jpeg({exifSegment(t), photoshopSegment({resolutionResource(),
                                      resource(0x0404, iptcDataset(2, 5, "title") + iptcDataset(2, 90, "Seoul"))})});
        // The unmutated file must read to at least 8 lines, so the mutants start from a file that
        // works.
        QVERIFY(TExif::fromBytes(seed).Tags().size() >= 8);
        // A fixed seed gives the same mutants on every run, so a failure can be repeated.
        QRandomGenerator rng(20261212u);
        const int cases = qEnvironmentVariableIsSet("VZ_FUZZ_CASES") ? qEnvironmentVariableIntValue("VZ_FUZZ_CASES") : 3000;
        const int budgetMs = qEnvironmentVariableIsSet("VZ_FUZZ_MS") ? qEnvironmentVariableIntValue("VZ_FUZZ_MS") : 4000;
        QElapsedTimer timer;
        timer.start();
        int read = 0, refused = 0;
        // Stops at whichever comes first, the case count or the time budget.
        for (int i = 0; i < cases && timer.elapsed() < budgetMs; ++i) {
            QByteArray m = seed;
            const int edits = 1 + int(rng.bounded(6));
            for (int k = 0; k < edits; ++k) {
                // Starting at 2 keeps the start-of-image marker. The break below keeps the size at
                // 4 or more, so the bound stays at least 2.
                const int at = 2 + int(rng.bounded(m.size() - 2));
                // Four equally likely edits: a random byte, a 0xFF that may start a false marker,
                // removing 1 to 8 bytes, or inserting 1 to 4 copies of a byte.
                switch (rng.bounded(4)) {
                case 0: m[at] = char(rng.bounded(256)); break;
                case 1: m[at] = char(0xFF); break;
                case 2: m.remove(at, 1 + int(rng.bounded(8))); break;
                default: m.insert(at, QByteArray(1 + int(rng.bounded(4)), char(rng.bounded(256)))); break;
                }
                if (m.size() < 4) break;
            }
            try {
                TExif::fromBytes(m);
                ++read;
            } catch (const VzError& e) {
                // A refusal must still carry a text.
                QVERIFY(!e.text().isEmpty());
                ++refused;
            }
        }
        qInfo("%d read, %d refused", read, refused);
        // At least one mutant must read, so refusing every file cannot pass.
        QVERIFY(read > 0);
    }

    void otherScansAreNoExifNotAnError_data() {
        QTest::addColumn<QString>("format");
        QTest::newRow("tiff") << "tiff";
        QTest::newRow("png") << "png";
        QTest::newRow("bmp") << "bmp";
    }
    // Files on disk in other formats give no lines and no error, unlike the "not a JPEG" error
    // that fromBytes raises.
    void otherScansAreNoExifNotAnError() {
        QFETCH(QString, format);
        QTemporaryDir dir;
        const QString path = dir.filePath("scan." + format);
        QImage img(16, 8, QImage::Format_RGB32);
        img.fill(Qt::white);
        // Saving must work for each format, or the row fails before TExif is tried.
        QVERIFY(img.save(path, format.toLatin1()));
        TExif e(path);
        QVERIFY(e.Tags().isEmpty());
        QVERIFY(e.errorText().isEmpty());
    }

    void missingFileGivesNoLines() {
        // A path that does not exist gives no lines, and FileName stays empty rather than holding
        // that path.
        TExif e(QStringLiteral("/nonexistent/scan.jpg"));
        QVERIFY(e.Tags().isEmpty());
        QVERIFY(e.FileName().isEmpty());
    }

    void fileOnDiskIsRead() {
        QTemporaryDir dir;
        const QString path = dir.filePath("map.jpg");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(cameraFile(true, 400));
        // Closed before TExif opens the file, so every byte has been written.
        f.close();
        TExif e(path);
        // The 400 passed to cameraFile comes back through the XResolution line.
        QCOMPARE(TExif::xResolution(e.Tags()), 400);
        QCOMPARE(e.FileName(), path);
    }

    void tagNames() {
        // The first argument picks the name table. An unnamed tag is shown as "Tag" and four
        // upper-case hex digits, as 0x1B gives Tag 001B.
        QCOMPARE(TExif::TagName(0, 0xA210), QStringLiteral("FicalPlaneResolutionUnit"));
        QCOMPARE(TExif::TagName(2, 0x02), QStringLiteral("GPSLatitude"));
        QCOMPARE(TExif::TagName(2, 0x1B), QStringLiteral("Tag 001B"));
        QCOMPARE(TExif::TagName(4, 0x90), QStringLiteral("LightingType"));
        QCOMPARE(TExif::IptcTagName(2, 0), QStringLiteral("SKIP"));
    }
};

// Creates the application and runs every slot of TstExif.
QTEST_MAIN(TstExif)
#include "tst_exif.moc"
