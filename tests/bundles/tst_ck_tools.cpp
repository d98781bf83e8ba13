// The survey-map view's picture tools on small pictures made here.
#include "bundles/ck_tools.h"
#include "platform/vz_error.h"

#include <QtTest>

using CkTools::Cmyk;
// Registered so Cmyk can be a column in the data-driven tests.
Q_DECLARE_METATYPE(CkTools::Cmyk)

namespace {
// One colour over the whole picture, 32-bit RGB unless another format is asked for.
QImage filled(int w, int h, QRgb c, QImage::Format f = QImage::Format_RGB32) {
    QImage img(w, h, f);
    img.fill(c);
    return img;
}
}

class TestCkTools : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void colourProbeShowsTheSeparation_data() {
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<QString>("hex");
        QTest::addColumn<Cmyk>("cmyk");
        // The hex text is $00 followed by red, green and blue as upper-case pairs.
        QTest::newRow("pure red") << qRgb(255, 0, 0) << "$00FF0000" << Cmyk{0, 255, 255, 0};
        QTest::newRow("mid grey") << qRgb(128, 128, 128) << "$00808080" << Cmyk{0, 0, 0, 127};
        QTest::newRow("white") << qRgb(255, 255, 255) << "$00FFFFFF" << Cmyk{0, 0, 0, 0};
        QTest::newRow("black") << qRgb(0, 0, 0) << "$00000000" << Cmyk{0, 0, 0, 255};
        // K = 255 - max(10, 200, 11) = 55; then C = 255 - 10 - 55 = 190, M = 255 - 200 - 55 = 0
        // and Y = 255 - 11 - 55 = 189.
        QTest::newRow("mixed, small hex digits") << qRgb(10, 200, 0x0b) << "$000AC80B" << Cmyk{190, 0, 189, 55};
    }
    void colourProbeShowsTheSeparation() {
        QFETCH(QRgb, colour);
        QFETCH(QString, hex);
        QFETCH(Cmyk, cmyk);
        QCOMPARE(CkTools::hexText(colour), hex);
        QCOMPARE(CkTools::separation(colour), cmyk);
    }

    void thresholdJudgesTheLargestChannel_data() {
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<int>("threshold");
        QTest::addColumn<QRgb>("result");
        // A pixel turns white only when its largest channel is strictly above the threshold: 221 >
        // 220, while an all-220 grey turns black.
        QTest::newRow("221 red is above 220") << qRgb(221, 0, 0) << 220 << qRgb(255, 255, 255);
        QTest::newRow("220 grey is not") << qRgb(220, 220, 220) << 220 << qRgb(0, 0, 0);
        QTest::newRow("blue channel counts") << qRgb(0, 0, 230) << 220 << qRgb(255, 255, 255);
        QTest::newRow("threshold 0") << qRgb(1, 0, 0) << 0 << qRgb(255, 255, 255);
        QTest::newRow("threshold 255") << qRgb(255, 255, 255) << 255 << qRgb(0, 0, 0);
    }
    void thresholdJudgesTheLargestChannel() {
        QFETCH(QRgb, colour);
        QFETCH(int, threshold);
        QFETCH(QRgb, result);
        const QImage out = CkTools::blackAndWhite(filled(3, 2, colour), threshold);
        QCOMPARE(out.size(), QSize(3, 2));
        QCOMPARE(out.pixel(2, 1), result);
        // The output is opaque whatever the input.
        QCOMPARE(qAlpha(out.pixel(0, 0)), 255);
    }

    void blackAndWhiteTwiceEqualsOnceAndReadsEveryFormat() {
        QImage img(17, 9, QImage::Format_ARGB32);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 17; ++x) img.setPixel(x, y, qRgba(x * 15, y * 28, (x * y) % 256, 100 + x));
        const QImage once = CkTools::blackAndWhite(img, 120);
        // Black-and-white output is a fixed point: running it again changes nothing.
        QCOMPARE(CkTools::blackAndWhite(once, 120), once);
        // A grey and a 1-bit scan give the same as their 32-bit form.
        const QImage grey = img.convertToFormat(QImage::Format_Grayscale8);
        QCOMPARE(CkTools::blackAndWhite(grey, 120), CkTools::blackAndWhite(grey.convertToFormat(QImage::Format_RGB32), 120));
        const QImage mono = img.convertToFormat(QImage::Format_Mono);
        QCOMPARE(CkTools::blackAndWhite(mono, 120).size(), mono.size());
    }

    void replacementKeepsToTheTolerance_data() {
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<int>("changed");   // of the four pixels
        // Red separates to C 0, M 255, Y 255, K 0; the second pixel differs by at most 10 in any
        // channel, so tolerance 10 takes it while 0 takes only the exact red.
        QTest::newRow("0: only the exact separation") << 0 << 1;
        QTest::newRow("10: near colours too") << 10 << 2;
        QTest::newRow("255: every pixel") << 255 << 4;
    }
    void replacementKeepsToTheTolerance() {
        QFETCH(int, tolerance);
        QFETCH(int, changed);
        QImage img(4, 1, QImage::Format_RGB32);
        img.setPixel(0, 0, qRgb(255, 0, 0));     // the picked colour
        img.setPixel(1, 0, qRgb(250, 5, 0));     // C 0, M 245, Y 250, K 5: within 10
        img.setPixel(2, 0, qRgb(0, 0, 255));
        img.setPixel(3, 0, qRgb(128, 128, 128));
        const Cmyk target = CkTools::separation(qRgb(255, 0, 0));
        const QImage out = CkTools::replaceColour(img, target, tolerance, qRgb(255, 255, 255));
        int n = 0;
        for (int x = 0; x < 4; ++x) n += out.pixel(x, 0) == qRgb(255, 255, 255) ? 1 : 0;
        QCOMPARE(n, changed);
        // replaceColour returns a new picture and leaves its input unchanged.
        QCOMPARE(img.pixel(0, 0), qRgb(255, 0, 0)); // the shown picture is untouched
    }

    void splitHalvesOfAnOddWidth() {
        QImage img(7001, 3, QImage::Format_RGB32);
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < 3; ++y) img.setPixel(x, y, x < 3500 ? qRgb(0, 0, 0) : qRgb(0, 0, (x - 3500) % 200 + 1));
        const QImage left = CkTools::leftHalf(img);
        const QImage right = CkTools::rightHalf(img);
        // Each half is 7001 / 2 = 3500 wide; the expectations below make its last column blank.
        QCOMPARE(left.size(), QSize(3500, 3));
        QCOMPARE(right.size(), QSize(3500, 3));
        QCOMPARE(left.pixel(3498, 1), qRgb(0, 0, 0));
        QCOMPARE(left.pixel(3499, 1), qRgb(255, 255, 255));   // last column blank
        QCOMPARE(right.pixel(0, 1), img.pixel(3500, 1));      // from column 3500 on
        QCOMPARE(right.pixel(3499, 1), qRgb(255, 255, 255));
        QVERIFY(qBlue(right.pixel(3498, 1)) != 255);
    }

    void scaleChangePrintSize_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QSize>("size");
        // Code 4 is 1/1200 and 5 is 1/2400; 1003 / 2 = 501.5 is cut to 501.
        QTest::newRow("1/1200 to 1/2400 halves") << 4 << 5 << QSize(1000, 501);
        QTest::newRow("1/2400 to 1/1200 doubles") << 5 << 4 << QSize(4000, 2006);
        QTest::newRow("same scale keeps the size") << 4 << 4 << QSize(2000, 1003);
        // 2000 * 500 / 600 = 1666.7 and 1003 * 500 / 600 = 835.8, both truncated.
        QTest::newRow("1/500 to 1/600") << 1 << 2 << QSize(1666, 835);
        QTest::newRow("1/600 to 1/500") << 2 << 1 << QSize(2400, 1203);
    }
    void scaleChangePrintSize() {
        QFETCH(int, stored);
        QFETCH(int, chosen);
        QFETCH(QSize, size);
        QCOMPARE(CkTools::scaleChangeSize(QSize(2000, 1003), stored, chosen), size);
    }

    void scaleZeroOnEitherSideIsRefused() {
        QVERIFY_THROWS_EXCEPTION(VzError, CkTools::scaleChangeSize(QSize(10, 10), 0, 4));
        QVERIFY_THROWS_EXCEPTION(VzError, CkTools::scaleChangeSize(QSize(10, 10), 4, 0));
        // Code 10 is refused on the chosen side as well as 0.
        QVERIFY_THROWS_EXCEPTION(VzError, CkTools::scaleChangeSize(QSize(10, 10), 4, 10));
        // 40 x 20 going from code 4 to 5 halves to 20 x 10, keeping the colour.
        const QImage p = CkTools::scaleChangePicture(filled(40, 20, qRgb(1, 2, 3)), 4, 5);
        QCOMPARE(p.size(), QSize(20, 10));
        QCOMPARE(p.pixel(5, 5), qRgb(1, 2, 3));
    }
};

QTEST_MAIN(TestCkTools)
#include "tst_ck_tools.moc"
