// Scan loading: by content not by name, native formats kept, TIFF pages, JPEG 2000, broken files
// refused with the one message, and the panel left as it was when a file fails.
#include "platform/image_loader.h"
#include "platform/image_reduce.h"
#include "platform/vz_error.h"
#include "viewer/image_panel.h"

#include <QImageReader>
#include <QImageWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <openjpeg.h>

namespace {

// Builds a fixed RGB32 picture whose channels follow the position and wrap through the 255 mask.
// For example, pixel (40, 3) gets red 280 & 255 = 24, green 15 and blue 43.
QImage pattern(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb((x * 7) & 255, (y * 5) & 255, (x + y) & 255));
    return img;
}

// A small JPEG 2000 file written with OpenJPEG (grey or RGB).
bool writeJ2k(const QString& path, const QImage& src, bool jp2, bool gray) {
    // One component plane for grey and three for RGB. The parms array is sized for the larger
    // case.
    const int w = src.width(), h = src.height(), nc = gray ? 1 : 3;
    opj_image_cmptparm_t parms[3];
    // Zeroing first leaves every field not set below at zero, such as the component origin.
    std::memset(parms, 0, sizeof(parms));
    for (int c = 0; c < nc; ++c) {
        parms[c].dx = parms[c].dy = 1;
        parms[c].w = OPJ_UINT32(w);
        parms[c].h = OPJ_UINT32(h);
        // Eight unsigned bits per sample match the 0..255 channel values taken from QRgb.
        parms[c].prec = 8;
        parms[c].sgnd = 0;
    }
    opj_image_t* image = opj_image_create(OPJ_UINT32(nc), parms, gray ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
    // The image bounds are set to the picture size so that the encoder codes the whole w x h area.
    image->x1 = OPJ_UINT32(w);
    image->y1 = OPJ_UINT32(h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb c = src.pixel(x, y);
            if (gray) {
                // Samples go row-major into each plane at y * w + x. Grey uses qGray, the same
                // weighting the JPEG 2000 test repeats to build its expected picture.
                image->comps[0].data[y * w + x] = qGray(c);
            } else {
                image->comps[0].data[y * w + x] = qRed(c);
                image->comps[1].data[y * w + x] = qGreen(c);
                image->comps[2].data[y * w + x] = qBlue(c);
            }
        }
    opj_cparameters_t p;
    opj_set_default_encoder_parameters(&p);
    p.tcp_numlayers = 1;
    p.tcp_rates[0] = 0;   // lossless
    p.cp_disto_alloc = 1;
    // Three resolution levels give the file a full, a half and a quarter size, which loadPreview
    // may draw on.
    p.numresolution = 3;
    // JP2 wraps the codestream in a file format; J2K writes the bare codestream. The loader must
    // tell them apart by content, since both rows use a .dat name.
    opj_codec_t* codec = opj_create_compress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    bool ok = opj_setup_encoder(codec, &p, image);
    opj_stream_t* s = opj_stream_create_default_file_stream(QFile::encodeName(path).constData(), OPJ_FALSE);
    // The chain short-circuits: each step runs only if the one before succeeded, and a null stream
    // makes ok false without starting compression.
    ok = ok && s && opj_start_compress(codec, image, s) && opj_encode(codec, s) && opj_end_compress(codec, s);
    // Cleanup runs on both the success and the failure path, freeing the stream before the codec
    // and the image.
    if (s) opj_stream_destroy(s);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return ok;
}

// Returns the largest absolute difference of any red, green or blue channel, ignoring alpha.
// Pictures of different sizes give 256, above any possible channel difference, so every tolerance
// check fails for them.
int maxDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

// Passes only when load throws a VzError carrying exactly badFileMessage. A load that returns
// fails through QFAIL, and exceptions of any other type are not caught here.
void expectBadFile(const QString& path) {
    try {
        ImageLoader::load(path);
        QFAIL("loaded");
    } catch (const VzError& e) {
        QCOMPARE(e.text(), ImageLoader::badFileMessage());
    }
}

} // namespace

// QTest runs each private slot as one test function, feeding it the rows of its _data slot. All of
// them share the one temporary directory, so every row writes under a file name of its own.
class TstImageLoader : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private Q_SLOTS:
    // Each row pairs the encoder's format with a name whose suffix names another format or none at
    // all, so each file can be recognised only from its bytes.
    void fileOpensByContentNotBySuffix_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("BMP named .jpg") << "bmp" << "scan.jpg";
        QTest::newRow("PNG named .tif") << "png" << "scan.tif";
        QTest::newRow("JPEG named .bmp") << "jpeg" << "scan.bmp";
        QTest::newRow("TIFF without suffix") << "tiff" << "scan";
        QTest::newRow("WebP named .png") << "webp" << "scan2.png";
    }
    void fileOpensByContentNotBySuffix() {
        QFETCH(QString, format);
        QFETCH(QString, name);
        const QString path = dir.filePath(name);
        QImageWriter w(path, format.toLatin1());
        if (format == "webp") w.setQuality(100);
        // If a plugin for a format is missing, the write fails and the writer's own error text is
        // reported. The picture is 40 x 30, so only the size is checked after loading.
        QVERIFY2(w.write(pattern(40, 30)), qPrintable(w.errorString()));
        const QImage img = ImageLoader::load(path);
        QCOMPARE(img.size(), QSize(40, 30));
    }

    // A hand-written byte string saved under a .jpg name. The loader must recognise it from its
    // content and return a 1 x 1 picture.
    void gifNamedJpgOpens() {
        static const char gif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01"
                                  "\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;";
        const QString path = dir.filePath("tiny.jpg");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Subtracting one drops the string literal's terminating zero, so the file holds exactly
        // the given bytes.
        f.write(gif, sizeof(gif) - 1);
        f.close();
        QCOMPARE(ImageLoader::load(path).size(), QSize(1, 1));
    }

    // Every row is written under a .jpg name and must give the same single message, whatever the
    // content.
    void brokenFilesGiveTheMessage_data() {
        QTest::addColumn<QByteArray>("content");
        QByteArray jpg;
        {
            // The JPEG is encoded into memory so that rows can be cut from one valid file. The
            // block ends the writer and the buffer before the bytes are sliced.
            QBuffer b(&jpg);
            b.open(QIODevice::WriteOnly);
            QImageWriter w(&b, "jpeg");
            QVERIFY(w.write(pattern(200, 150)));
        }
        // Keeps two thirds of the bytes. A 9000-byte file, for example, keeps 6000, so the header
        // reads but the image data stops partway.
        QTest::newRow("truncated JPEG") << jpg.left(jpg.size() * 2 / 3);
        // Only the last two bytes are lost, so almost all the data is present, yet the loader must
        // still refuse the file.
        QTest::newRow("JPEG cut before the end marker") << jpg.left(jpg.size() - 2);
        QTest::newRow("garbage") << QByteArray("this is not a picture at all");
        // A zero-byte file must throw the message rather than yield a null picture.
        QTest::newRow("empty") << QByteArray();
        // The explicit length of 12 is needed because the literal begins with zero bytes, at which
        // a plain char pointer would end the array.
        QTest::newRow("JPEG 2000 header only") << QByteArray("\0\0\0\x0CjP  \r\n\x87\n", 12);
    }
    void brokenFilesGiveTheMessage() {
        QFETCH(QByteArray, content);
        // The data tag goes into the name, so rows do not overwrite one another's files.
        const QString path = dir.filePath(QStringLiteral("broken_%1.jpg").arg(QTest::currentDataTag()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        expectBadFile(path);
    }

    // A path with no file behind it gives the same message as broken content.
    void missingFileGivesTheMessage() { expectBadFile(dir.filePath("none.jpg")); }

    // Each row names a writer format and the QImage format that the loader must keep rather than
    // widen to 32 bits.
    void nativeFormatsAreKept_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("imageFormat");
        QTest::newRow("1-bit TIFF") << "tiff" << int(QImage::Format_Mono);
        QTest::newRow("greyscale PNG") << "png" << int(QImage::Format_Grayscale8);
        QTest::newRow("greyscale TIFF") << "tiff" << int(QImage::Format_Grayscale8);
    }
    void nativeFormatsAreKept() {
        QFETCH(QString, format);
        QFETCH(int, imageFormat);
        // The source is converted to the native format before saving, so the file holds that kind
        // of data.
        QImage src = pattern(64, 48).convertToFormat(QImage::Format(imageFormat));
        // The numeric format is part of the name, so the two TIFF rows get distinct files.
        const QString path = dir.filePath(QStringLiteral("native_%1.%2").arg(imageFormat).arg(format));
        QVERIFY(src.save(path, format.toLatin1()));
        const QImage img = ImageLoader::load(path);
        // Depth is compared rather than the exact format, so, for example, a 1-bit picture in
        // either bit order passes. On failure, the returned format number is printed.
        QVERIFY2(img.depth() == src.depth(), qPrintable(QString::number(img.format())));
        // Both sides go to RGB32 first, so colour tables and bit order do not affect the pixel
        // comparison.
        QCOMPARE(img.convertToFormat(QImage::Format_RGB32), src.convertToFormat(QImage::Format_RGB32));
    }

    // Pages are counted from 0. Each page is filled with one grey value, so a single pixel shows
    // which page was read. Index 2 is one past the last page and must be refused with the message.
    void tiffPages() {
        // two greyscale pages of different sizes, uncompressed
        const QString path = dir.filePath("pages.tif");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(twoPageTiff());
        f.close();
        QCOMPARE(ImageLoader::pageCount(path), 2);
        const QImage first = ImageLoader::load(path, 0);
        const QImage second = ImageLoader::load(path, 1);
        QCOMPARE(first.size(), QSize(8, 4));
        QCOMPARE(second.size(), QSize(6, 3));
        QCOMPARE(qGray(first.pixel(0, 0)), 10);
        QCOMPARE(qGray(second.pixel(0, 0)), 200);
        expectBadFileOnPage(path, 2);
        ImagePanel panel;
        // loadFile takes the page index too, and the panel must report the page it shows as well
        // as that page's size.
        panel.loadFile(path, 1);
        QCOMPARE(panel.page(), 1);
        QCOMPARE(panel.image().size(), QSize(6, 3));
    }

    void jpeg2000Opens_data() {
        QTest::addColumn<bool>("jp2");
        QTest::addColumn<bool>("gray");
        QTest::newRow("JP2 colour") << true << false;
        QTest::newRow("J2K codestream grey") << false << true;
    }
    // The file is written with OpenJPEG under a .dat name, so the loader must detect the format
    // from content. It must return Grayscale8 for the grey codestream and RGB32 for colour.
    void jpeg2000Opens() {
        QFETCH(bool, jp2);
        QFETCH(bool, gray);
        const QImage src = pattern(64, 40);
        const QString path = dir.filePath(QStringLiteral("map_%1_%2.dat").arg(jp2).arg(gray));
        QVERIFY(writeJ2k(path, src, jp2, gray));
        const QImage img = ImageLoader::load(path);
        QCOMPARE(img.size(), src.size());
        QCOMPARE(img.format(), gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        // lossless: the pixels come back as written
        QImage expect = src;
        // The expected grey picture replaces each pixel with qGray of the source, the same value
        // writeJ2k stored, so a lossless decode must match exactly.
        if (gray)
            for (int y = 0; y < src.height(); ++y)
                for (int x = 0; x < src.width(); ++x) {
                    const int g = qGray(src.pixel(x, y));
                    expect.setPixel(x, y, qRgb(g, g, g));
                }
        QCOMPARE(img.convertToFormat(QImage::Format_RGB32), expect.convertToFormat(QImage::Format_RGB32));
        // a reduced picture from the resolution levels
        const QImage small = ImageLoader::loadPreview(path, QSize(20, 20));
        QVERIFY(small.width() <= 20 && small.height() <= 20);
    }

    // A 3:2 picture fitted to 400 x 300 is at most 400 x 267. The width check of at least 300
    // rejects a preview reduced much further than the box needs.
    void previewIsSmallAndFullPictureFollows() {
        const QString path = dir.filePath("big.jpg");
        QVERIFY(pattern(3000, 2000).save(path, "jpeg"));
        const QImage prev = ImageLoader::loadPreview(path, QSize(400, 300));
        QVERIFY(prev.width() <= 400 && prev.height() <= 300);
        QVERIFY(prev.width() >= 300);

        ImagePanel panel;
        panel.resize(400, 300);
        QSignalSpy previews(&panel, &ImagePanel::previewShown);
        bool finished = false, okResult = false;
        // openFile loads off the window thread and calls back once with the outcome. Before that,
        // the panel must show exactly one preview, and afterwards the full 3000 x 2000 picture and
        // its path.
        panel.openFile(path, 0, [&](bool ok, const QString&) {
            finished = true;
            okResult = ok;
        });
        // QTRY processes events for up to 10 s, so the background load and its queued callback can
        // run.
        QTRY_VERIFY_WITH_TIMEOUT(finished, 10000);
        QVERIFY(okResult);
        QCOMPARE(previews.count(), 1);
        QCOMPARE(panel.imageSize(), QSize(3000, 2000));
        QCOMPARE(panel.image().size(), QSize(3000, 2000));
        QCOMPARE(panel.filePath(), path);
    }

    // The panel shows a good picture, then fails to open a broken one twice: synchronously through
    // loadFile, which throws, and asynchronously through openFile, which reports to its callback.
    // Both times the picture and path must stay as they were.
    void failedOpenLeavesThePanelAsItWas() {
        const QString good = dir.filePath("good.png");
        QVERIFY(pattern(50, 40).save(good, "png"));
        QByteArray jpg;
        {
            QBuffer b(&jpg);
            b.open(QIODevice::WriteOnly);
            QVERIFY(pattern(3000, 2000).save(&b, "jpeg"));
        }
        const QString broken = dir.filePath("broken_big.jpg");
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Half of a large JPEG keeps a readable header, so the failure comes during decoding
        // rather than at the start.
        f.write(jpg.left(jpg.size() / 2));
        f.close();

        ImagePanel panel;
        panel.resize(300, 200);
        panel.loadFile(good);
        const QImage before = panel.image();
        // at once
        try {
            panel.loadFile(broken);
            QFAIL("loaded");
        } catch (const VzError& e) {
            QCOMPARE(e.text(), ImageLoader::badFileMessage());
        }
        QCOMPARE(panel.image(), before);
        // off the window thread
        QString error;
        bool finished = false;
        panel.openFile(broken, 0, [&](bool ok, const QString& e) {
            finished = true;
            // A failed QVERIFY here returns only from the lambda, but the failure is still
            // recorded against the test.
            QVERIFY(!ok);
            error = e;
        });
        QTRY_VERIFY_WITH_TIMEOUT(finished, 10000);
        QCOMPARE(error, ImageLoader::badFileMessage());
        QCOMPARE(panel.image(), before);
        QCOMPARE(panel.filePath(), good);
    }

    // A slow open of a large JPEG is followed at once by a synchronous load of a small PNG. The
    // older open must not call back within the 300 ms wait, and the small picture must stay shown.
    void newerOpenSupersedesOlder() {
        const QString a = dir.filePath("a.jpg"), b = dir.filePath("b.png");
        QVERIFY(pattern(2500, 2000).save(a, "jpeg"));
        QVERIFY(pattern(20, 10).save(b, "png"));
        ImagePanel panel;
        int doneA = 0;
        panel.openFile(a, 0, [&](bool, const QString&) { ++doneA; });
        panel.loadFile(b);
        QTest::qWait(300);
        QCOMPARE(doneA, 0);
        QCOMPARE(panel.image().size(), QSize(20, 10));
    }

    // JPEG scans are decoded reduced (DCT scaling) and in parts (rows below and columns beside the
    // part are not decoded): both agree with the whole picture, and the whole with Qt's reader.
    // A picture of a scan's size is decoded while other threads make its pages ready ahead of the
    // rows: it is the same picture, to the last bit, as the whole decoded as one part.
    void jpegReducedAndPartsAgreeWithTheWholePicture_data() {
        // Sizes such as 1003 x 701 are not multiples of 8 or 16, so the right and bottom edges end
        // in partial blocks.
        QTest::addColumn<bool>("grey");
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<QSize>("size");
        QTest::newRow("colour") << false << false << QSize(1003, 701);
        QTest::newRow("grey") << true << false << QSize(1003, 701);
        QTest::newRow("colour, progressive") << false << true << QSize(1003, 701);
        QTest::newRow("colour, pages made ready beside the decode") << false << false << QSize(2203, 1301);
    }
    void jpegReducedAndPartsAgreeWithTheWholePicture() {
        QFETCH(bool, grey);
        QFETCH(bool, progressive);
        QFETCH(QSize, size);
        const int w = size.width(), h = size.height();
        QImage src(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) src.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x + y) * 255 / (w + h)));
        // The grey row converts to Grayscale8 before writing, so the probe must report 8 bits per
        // pixel instead of 32.
        if (grey) src = src.convertToFormat(QImage::Format_Grayscale8);
        const QString path = dir.filePath(QStringLiteral("smooth_%1_%2_%3.jpg").arg(grey).arg(progressive).arg(w));
        QImageWriter wr(path, "jpeg");
        wr.setQuality(95);
        wr.setProgressiveScanWrite(progressive);
        QVERIFY(wr.write(src));

        // The probe is read once and handed to every loadRegion and loadScaled call below.
        const ImageLoader::Probe probe = ImageLoader::probe(path);
        QCOMPARE(probe.size, QSize(w, h));
        QCOMPARE(probe.bitsPerPixel, grey ? 8 : 32);
        const QImage full = ImageLoader::load(path);
        QCOMPARE(full.format(), grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        QCOMPARE(full.size(), QSize(w, h));
        QImageReader qt(path);
        // Against Qt's own reader, a difference of up to 3 per channel is allowed.
        QVERIFY(maxDifference(full, qt.read()) <= 3);
        // The region covering the whole picture must equal the full load bit for bit.
        QCOMPARE(ImageLoader::loadRegion(path, QRect(0, 0, w, h), 0, probe), full);

        // The rectangles are at the origin, inside the picture and ending at 1003, 701, which for
        // the 1003 x 701 rows is the far corner.
        for (const QRect& r : {QRect(0, 0, 200, 100), QRect(333, 250, 120, 90), QRect(900, 600, 103, 101)}) {
            const QImage part = ImageLoader::loadRegion(path, r, 0, probe);
            QCOMPARE(part.size(), r.size());
            QVERIFY2(maxDifference(part, full.copy(r)) <= 1, qPrintable(QString("part at %1,%2").arg(r.x()).arg(r.y())));
        }
        for (int denom : {2, 4, 8}) {
            const QImage small = ImageLoader::loadScaled(path, denom, 0, probe);
            // Sizes round up: at 1/8 a 1003 x 701 picture gives (1003 + 7) / 8 = 126 by (701 + 7)
            // / 8 = 88.
            QCOMPARE(small.size(), QSize((w + denom - 1) / denom, (h + denom - 1) / denom));
            // A reduced decode may differ by up to 8 per channel from the full picture reduced by
            // ImageReduce.
            QVERIFY2(maxDifference(small, ImageReduce::reduced(full, small.size())) <= 8, qPrintable(QString::number(denom)));
        }
    }

    // A drawing wider than the limit opens at half its size, averaged from its own format: a 1-bit
    // drawing becomes grey without passing through 32 bits; one at the limit stays as it is.
    void wideDrawingOpensHalved() {
        // Index 0 is white and index 1 black, and pixels alternate. Every 2 x 2 block therefore
        // holds two of each, and averages to (255 + 255 + 0 + 0) / 4 = 127.5, which the checks
        // expect as 128.
        auto checker = [](int w, int h) {
            QImage img(w, h, QImage::Format_Mono);
            img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) img.setPixel(x, y, (x + y) & 1);
            return img;
        };
        const QString wide = dir.filePath("wide_1bit.tif"), narrow = dir.filePath("narrow_1bit.tif");
        // 10004 is just over the limit of 10000 passed as openFile's last argument, while 10000
        // equals it.
        QVERIFY(checker(10004, 7).save(wide, "tiff"));
        QVERIFY(checker(10000, 7).save(narrow, "tiff"));
        ImagePanel panel;
        panel.resize(300, 200);
        // No callback is given. waitForLoad blocks until the open is done.
        panel.openFile(wide, 0, {}, 10000);
        panel.waitForLoad();
        // Both sides halve with the remainder dropped: 10004 gives 5002 and 7 rows give 3.
        QCOMPARE(panel.image().size(), QSize(5002, 3));
        QCOMPARE(panel.image().format(), QImage::Format_Grayscale8);
        QCOMPARE(qGray(panel.image().pixel(0, 0)), 128);
        QCOMPARE(qGray(panel.image().pixel(5001, 2)), 128);
        panel.openFile(narrow, 0, {}, 10000);
        panel.waitForLoad();
        QCOMPARE(panel.image().size(), QSize(10000, 7));
        // At the limit, the 1-bit format is kept as it is.
        QCOMPARE(panel.image().format(), QImage::Format_Mono);
    }

    // reserveDecode must raise QImageReader's limit for a scan that fits in memory and refuse one
    // that does not.
    void allocationLimitRaisedForBigScans() {
        const int before = QImageReader::allocationLimit();
        // a 100-megapixel colour scan needs about 400 MB, over the default of 128 MB
        if (ImageLoader::availableMemory() < (qint64(1) << 30)) QSKIP("not enough memory on this machine");
        // 12000 x 8400 = 100,800,000 pixels at 4 bytes is 403,200,000 bytes, about 384.5 MiB,
        // hence the 384 below. A limit of 0 means Qt applies none.
        QVERIFY(ImageLoader::reserveDecode(QSize(12000, 8400), 32));
        QVERIFY(QImageReader::allocationLimit() == 0 || QImageReader::allocationLimit() >= 384);
        QVERIFY(QImageReader::allocationLimit() == 0 || QImageReader::allocationLimit() >= before);
        // more than the machine has is refused
        QVERIFY(!ImageLoader::reserveDecode(QSize(1 << 20, 1 << 20), 32));
    }

private:
    // Writes a two-page little-endian TIFF byte by byte. u16 and u32 append the low byte first.
    // The first directory's offset is 8, right after the 8-byte header.
    static QByteArray twoPageTiff() {
        auto u16 = [](QByteArray& b, int v) { b += char(v & 0xFF); b += char(v >> 8); };
        auto u32 = [](QByteArray& b, quint32 v) { for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xFF); };
        QByteArray t("II*\0", 4);
        u32(t, 8);
        const struct { int w, h, value; } pages[] = {{8, 4, 10}, {6, 3, 200}};
        for (int p = 0; p < 2; ++p) {
            const int w = pages[p].w, h = pages[p].h;
            const int ifdAt = int(t.size());
            const int entries = 9;
            // A directory is a 2-byte count, 12 bytes per entry and a 4-byte link to the next one,
            // and the pixels follow at once. On page 0, the directory at 8 puts the data at 122
            // and the next page at 122 + 32 = 154. Page 1's data then sits at 268, and its link of
            // 0 ends the chain.
            const int dataAt = ifdAt + 2 + entries * 12 + 4;
            const int nextAt = p == 0 ? dataAt + w * h : 0;
            u16(t, entries);
            auto entry = [&](int tag, int type, quint32 value) {
                u16(t, tag); u16(t, type); u32(t, 1);
                // Type-3 values are 16 bits wide, padded with zero to fill the 4-byte value field;
                // other types take 32 bits.
                if (type == 3) { u16(t, int(value)); u16(t, 0); } else u32(t, value);
            };
            // Entries go in rising tag order and carry the page's w, h, data offset and byte count
            // w * h; the rest are fixed small values.
            entry(256, 4, quint32(w));
            entry(257, 4, quint32(h));
            entry(258, 3, 8);
            entry(259, 3, 1);
            entry(262, 3, 1);
            entry(273, 4, quint32(dataAt));
            entry(277, 3, 1);
            entry(278, 4, quint32(h));
            entry(279, 4, quint32(w * h));
            u32(t, quint32(nextAt));
            // One byte per pixel, every byte the page's value.
            t += QByteArray(w * h, char(pages[p].value));
        }
        return t;
    }
    // Like expectBadFile but for a page index, for pages that do not exist.
    void expectBadFileOnPage(const QString& path, int page) {
        try {
            ImageLoader::load(path, page);
            QFAIL("loaded a page that is not there");
        } catch (const VzError& e) {
            QCOMPARE(e.text(), ImageLoader::badFileMessage());
        }
    }
};

// Generates main, which creates the application and runs every slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstImageLoader)
#include "tst_image_loader.moc"
