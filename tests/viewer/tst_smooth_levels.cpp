// Smoothed painting below 100 %: reduced levels of the picture, on the screen and in outputs.
#include "platform/image_reduce.h"
#include "viewer/image_panel.h"
#include "viewer/smooth_levels.h"

#include <QtTest>

namespace {

QImage checkerboard(const QSize& size) {
    QImage img(size, QImage::Format_Mono);
    img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) img.setPixel(x, y, (x + y) & 1);
    return img;
}

QImage noise(QImage::Format f, const QSize& size) {
    QImage img(size, QImage::Format_RGB32);
    quint32 s = 99;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            s = s * 1664525u + 1013904223u;
            img.setPixel(x, y, qRgb(s >> 24, (s >> 16) & 255, (s >> 8) & 255));
        }
    if (f == QImage::Format_Mono) return img.convertToFormat(f, Qt::ThresholdDither);
    return img.convertToFormat(f);
}

int maxDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

} // namespace

class TstSmoothLevels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // At a halving zoom each shown pixel is the area average of the picture pixels under it.
    void halvingZoomShowsAreaAverage_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<double>("scale");
        for (int f : {int(QImage::Format_Mono), int(QImage::Format_Grayscale8), int(QImage::Format_RGB32)})
            for (double s : {0.5, 0.25, 0.125})
                QTest::newRow(qPrintable(QStringLiteral("format %1 at %2").arg(f).arg(s))) << f << s;
    }
    void halvingZoomShowsAreaAverage() {
        QFETCH(int, format);
        QFETCH(double, scale);
        const QImage img = noise(QImage::Format(format), QSize(160, 96));
        ImagePanel panel;
        panel.setImage(img);
        panel.setSmoothing(true);
        const QImage shown = panel.renderImage(QRectF(0, 0, 160, 96), scale);
        const QImage expected = ImageReduce::reduced(img, QSize(int(160 * scale), int(96 * scale)));
        QCOMPARE(shown.size(), expected.size());
        QVERIFY2(maxDifference(shown, expected) <= 2, qPrintable(QString::number(maxDifference(shown, expected))));
        panel.setSmoothing(false);
        const QImage plain = panel.renderImage(QRectF(0, 0, 160, 96), scale);
        QVERIFY(maxDifference(plain, expected) > 40);   // the picture is noise: nearest is not an average
    }

    // A fine 1-bit pattern at an odd zoom turns grey, not into black and white moiré.
    void oddZoomOfFinePatternIsGrey_data() {
        QTest::addColumn<double>("scale");
        QTest::newRow("30 %") << 0.30;
        QTest::newRow("45 %") << 0.45;
        QTest::newRow("15 %") << 0.15;
        QTest::newRow("5 %") << 0.05;
    }
    void oddZoomOfFinePatternIsGrey() {
        QFETCH(double, scale);
        ImagePanel panel;
        panel.setImage(checkerboard(QSize(600, 400)));
        panel.setSmoothing(true);
        const QImage shown = panel.renderImage(QRectF(0, 0, 600, 400), scale);
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (std::abs(qGray(shown.pixel(x, y)) - 128) > 12)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3").arg(x).arg(y).arg(qGray(shown.pixel(x, y)))));
    }

    // The screen does not wait for the levels: it shows the picture at once and smooths it when
    // they are ready.
    void screenSmoothsWhenLevelsAreReady() {
        ImagePanel panel;
        panel.resize(200, 150);
        panel.show();
        panel.setImage(checkerboard(QSize(2000, 1600)));
        panel.setScale(0.25);
        panel.setSmoothing(true);
        const QPoint centre(100, 75);
        QTRY_VERIFY(std::abs(qGray(panel.viewport()->grab().toImage().pixel(centre)) - 128) <= 12);
    }

    // A changed picture gets new levels; a zoom change keeps them.
    void editedPictureIsNotShownFromOldLevels() {
        QImage img(400, 200, QImage::Format_Grayscale8);
        img.fill(255);
        for (int y = 0; y < 200; ++y) std::fill(img.scanLine(y), img.scanLine(y) + 200, uchar(0));
        ImagePanel panel;
        panel.setImage(img);
        panel.setSmoothing(true);
        QCOMPARE(qGray(panel.renderImage(QRectF(0, 0, 400, 200), 0.25).pixel(5, 25)), 0);
        panel.rotate180();
        QCOMPARE(qGray(panel.renderImage(QRectF(0, 0, 400, 200), 0.25).pixel(5, 25)), 255);
        QImage grey(400, 200, QImage::Format_Grayscale8);
        grey.fill(77);
        panel.setImage(grey);
        QCOMPARE(qGray(panel.renderImage(QRectF(0, 0, 400, 200), 0.125).pixel(3, 3)), 77);
    }

    void levelsAreKeptAcrossZooms() {
        const QImage img = noise(QImage::Format_Grayscale8, QSize(512, 256));
        int readies = 0;
        SmoothLevels levels([&] { ++readies; });
        QImage buf(64, 32, QImage::Format_RGB32);
        QVERIFY(levels.paint(buf, buf.rect(), img, 1, QPointF(0, 0), 0.125, true));
        QVERIFY(levels.levels(1).size() >= 3);
        // every kept level (2 and coarser; level 1 is made as it is painted) stays as it was built
        std::vector<const uchar*> kept;
        for (size_t i = 1; i < levels.levels(1).size(); ++i) {
            QVERIFY(!levels.levels(1)[i].isNull());
            kept.push_back(levels.levels(1)[i].constBits());
        }
        for (double s : {0.5, 0.3, 0.1, 0.02}) QVERIFY(levels.paint(buf, buf.rect(), img, 1, QPointF(0, 0), s, false));
        for (size_t i = 1; i < levels.levels(1).size(); ++i) QCOMPARE(levels.levels(1)[i].constBits(), kept[i - 1]);
        // another picture: not painted from the former levels, which go
        QVERIFY(!levels.paint(buf, buf.rect(), img, 2, QPointF(0, 0), 0.25, false));
        QVERIFY(levels.levels(1).empty());
        QTRY_VERIFY(!levels.levels(2).empty());
        QVERIFY(readies >= 1);
    }

    // Between 25 % and 50 % the picture halved is not kept but made from the picture as it is
    // painted: what shows is exactly what the halved picture itself shows at twice the zoom, edges
    // of odd sizes included, in every format the panel keeps; and nothing waits for a build.
    void halvedLevelMadeWhilePaintingShowsTheHalvedPicture_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        for (int f : {int(QImage::Format_Mono), int(QImage::Format_Indexed8), int(QImage::Format_Grayscale8),
                      int(QImage::Format_RGB32), int(QImage::Format_ARGB32)})
            for (const QSize& size : {QSize(160, 96), QSize(161, 97)})
                for (double s : {0.5, 0.375, 0.3125, 0.2578125})
                    QTest::newRow(qPrintable(QStringLiteral("format %1, %2 x %3 at %4").arg(f).arg(size.width()).arg(size.height()).arg(s)))
                        << f << size << s;
    }
    void halvedLevelMadeWhilePaintingShowsTheHalvedPicture() {
        QFETCH(int, format);
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QImage img = noise(QImage::Format(format), size);
        if (format == int(QImage::Format_ARGB32))   // the alpha is not part of what shows
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, (img.pixel(x, y) & 0x00FFFFFFu) | (quint32(x * 7 + y) << 24));
        const QImage half = ImageReduce::halved(img);
        QCOMPARE(half.size(), QSize((size.width() + 1) / 2, (size.height() + 1) / 2));
        SmoothLevels levels({});
        QVERIFY(levels.ready(1, scale));
        const QPointF origin(-3.25, 1.5);
        const QSize shown(int(size.width() * scale) + 2, int(size.height() * scale) + 2);
        QImage made(shown, QImage::Format_RGB32), fromHalf(shown, QImage::Format_RGB32);
        made.fill(Qt::red);
        fromHalf.fill(Qt::blue);
        QVERIFY(levels.paint(made, made.rect(), img, 1, origin, scale, false));
        QVERIFY(levels.paint(fromHalf, fromHalf.rect(), half, 2, origin, scale * 2, false));
        QVERIFY(levels.levels(1).empty());   // nothing was built for it
        QCOMPARE(made, fromHalf);
    }

    // Panning repaints from the view kept at this zoom and paints only what the move uncovered:
    // what the screen shows after each move is what a fresh paint of the same view gives.
    void panRepaintShowsWhatAFreshPaintShows_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("smooth");
        QTest::newRow("colour, smooth 30%") << int(QImage::Format_RGB32) << 0.3 << true;
        QTest::newRow("colour, smooth 75%") << int(QImage::Format_RGB32) << 0.75 << true;
        QTest::newRow("1-bit, smooth 15%") << int(QImage::Format_Mono) << 0.15 << true;
        QTest::newRow("grey, nearest 50%") << int(QImage::Format_Grayscale8) << 0.5 << false;
        QTest::newRow("colour, nearest 200%") << int(QImage::Format_RGB32) << 2.0 << false;
    }
    void panRepaintShowsWhatAFreshPaintShows() {
        QFETCH(int, format);
        QFETCH(double, zoom);
        QFETCH(bool, smooth);
        ImagePanel panel;
        panel.resize(240, 160);
        panel.show();
        panel.setImage(noise(QImage::Format(format), QSize(2400, 1800)));
        panel.setSmoothing(smooth);
        panel.setScale(zoom);
        panel.renderImage(QRectF(0, 0, 8, 8), zoom);   // an output waits for the reduced levels
        auto shown = [&] { return panel.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
        QCOMPARE(shown(), panel.captureView());
        // small moves back and forth, then a long one past what was kept, then a jump
        const QList<QPoint> moves{{7, 5}, {-7, -5}, {7, 5}, {40, 0}, {0, 60}, {-30, -20}, {300, 200}, {-900, -700}};
        for (const QPoint& m : moves) {
            panel.scrollBy(m.x(), m.y());
            QCOMPARE(shown(), panel.captureView());
        }
        // a changed picture is not shown from the kept view
        panel.rotate180();
        QCOMPARE(shown(), panel.captureView());
    }
};

QTEST_MAIN(TstSmoothLevels)
#include "tst_smooth_levels.moc"
