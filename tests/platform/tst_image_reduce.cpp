// Area reductions from every format a scan comes in, against a plain per-pixel average.
#include "platform/image_reduce.h"

#include <QThreadPool>
#include <QtConcurrent>
#include <QtTest>

#include <atomic>

namespace {

// Builds a reproducible image by stepping a linear congruential generator once per pixel, so the
// same seed always gives the same picture. 1-bit images get a white-and-black table, so bit 1 is
// black. Indexed8 gets seven colours, so its indices run 0 to 6.
QImage pattern(QImage::Format f, const QSize& size, quint32 seed) {
    QImage img(size, f);
    if (f == QImage::Format_Mono || f == QImage::Format_MonoLSB)
        img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    if (f == QImage::Format_Indexed8) {
        QList<QRgb> table;
        for (int i = 0; i < 7; ++i) table << qRgb(i * 40, 255 - i * 30, (i * 77) % 256);
        img.setColorTable(table);
    }
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            // The checks below take their bits from the top of the seed; in this kind of generator
            // the high bits vary more than the low ones.
            seed = seed * 1664525u + 1013904223u;
            switch (f) {
            case QImage::Format_Mono:
            case QImage::Format_MonoLSB: img.setPixel(x, y, (seed >> 28) & 1); break;
            case QImage::Format_Indexed8: img.setPixel(x, y, (seed >> 24) % 7); break;
            // One byte per pixel is written straight into the row, taken from the top 8 bits of
            // the seed.
            case QImage::Format_Grayscale8: img.scanLine(y)[x] = uchar(seed >> 24); break;
            // RGB32 and ARGB32 take three separate bytes of the seed as red, green and blue; qRgb
            // sets alpha to 255.
            default: img.setPixel(x, y, qRgb(seed >> 24, (seed >> 16) & 255, (seed >> 8) & 255)); break;
            }
        }
    return img;
}

// Target pixel t takes the source pixels x with trunc(x * tw / sw) == t, or the one under it.
QList<int> sourcesOf(int t, int sw, int tw) {
    // For each source column x the target column is x * tw / sw, truncated; with sw 101 and tw 34,
    // target 0 collects x 0, 1 and 2, because 3 * 34 / 101 is already 1.
    QList<int> out;
    for (int x = 0; x < sw; ++x)
        if (qint64(x) * tw / sw == t) out << x;
    // When the target is wider than the source, some targets collect nothing and take the one
    // source pixel under them; with sw 5 and tw 12, target 1 collects nothing and takes 1 * 5 /
    // 12, which is pixel 0, the same pixel as target 0.
    if (out.isEmpty()) out << int(qint64(t) * sw / tw);
    return out;
}

// Builds the expected colour as the plain mean over every pair of a source row and a source column
// of the target pixel. It reads through QImage::pixel, so 1-bit and palette pixels come through
// their colour tables and alpha plays no part.
QRgb average(const QImage& img, const QRect& src, int tx, int ty, const QSize& target) {
    quint64 r = 0, g = 0, b = 0, n = 0;
    for (int y : sourcesOf(ty, src.height(), target.height()))
        for (int x : sourcesOf(tx, src.width(), target.width())) {
            const QRgb c = img.pixel(src.left() + x, src.top() + y);
            r += qRed(c);
            g += qGreen(c);
            b += qBlue(c);
            ++n;
        }
    // Each channel is rounded to the nearest whole value, for example n 3 with r 255 gives (255 +
    // 1) / 3 = 85. Because sourcesOf never returns an empty list, n is at least 1.
    return qRgb(int((r + n / 2) / n), int((g + n / 2) / n), int((b + n / 2) / n));
}

} // namespace

class TstImageReduce : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An empty source rectangle stands for the whole picture. 1-bit and grey inputs are expected
    // back as 8-bit grey, and palette and 32-bit inputs as RGB32.
    void matchesPlainAverage_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("source");   // empty: the whole picture
        QTest::addColumn<QSize>("target");
        QTest::addColumn<int>("resultFormat");
        const int mono = QImage::Format_Mono, lsb = QImage::Format_MonoLSB, grey = QImage::Format_Grayscale8,
                  idx = QImage::Format_Indexed8, rgb = QImage::Format_RGB32, argb = QImage::Format_ARGB32;
        QTest::newRow("1-bit, odd sizes, by 3") << mono << QSize(101, 37) << QRect() << QSize(34, 13) << grey;
        QTest::newRow("1-bit lsb first") << lsb << QSize(77, 20) << QRect() << QSize(10, 7) << grey;
        QTest::newRow("1-bit, spans over whole bytes") << mono << QSize(400, 9) << QRect() << QSize(3, 2) << grey;
        QTest::newRow("1-bit, part not on a byte edge") << mono << QSize(90, 40) << QRect(5, 3, 61, 30) << QSize(20, 9) << grey;
        QTest::newRow("grey halved, odd") << grey << QSize(33, 15) << QRect() << QSize(17, 8) << grey;
        QTest::newRow("colour palette") << idx << QSize(40, 30) << QRect() << QSize(9, 11) << rgb;
        QTest::newRow("rgb, odd ratio") << rgb << QSize(55, 43) << QRect() << QSize(12, 10) << rgb;
        QTest::newRow("argb alpha ignored") << argb << QSize(16, 16) << QRect() << QSize(5, 5) << rgb;
        QTest::newRow("wider target repeats pixels") << grey << QSize(5, 40) << QRect() << QSize(12, 8) << grey;
        QTest::newRow("to one pixel") << mono << QSize(300, 200) << QRect() << QSize(1, 1) << grey;
    }
    void matchesPlainAverage() {
        QFETCH(int, format);
        QFETCH(QSize, size);
        QFETCH(QRect, source);
        QFETCH(QSize, target);
        QFETCH(int, resultFormat);
        // The seed includes the width, so rows of the same format but different size get different
        // pictures.
        const QImage img = pattern(QImage::Format(format), size, 7u + quint32(size.width()));
        const QRect src = source.isEmpty() ? img.rect() : source;
        const QImage out = ImageReduce::reduced(img, src, target);
        QCOMPARE(out.size(), target);
        QCOMPARE(int(out.format()), resultFormat);
        // Every target pixel is compared with the reference mean; a mismatch reports both values
        // as 8 hex digits.
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x)
                if (out.pixel(x, y) != average(img, src, x, y, target))
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2: %3 against %4").arg(x).arg(y)
                                         .arg(out.pixel(x, y), 8, 16).arg(average(img, src, x, y, target), 8, 16)));
    }

    // The left half uses index 0 (red) and the right half index 1 (blue); reducing 8x2 to 2x1
    // gives each target a 4x2 block of one colour, so the exact colours must survive and the
    // result cannot be grey.
    void colouredOneBitKeepsItsColours() {
        QImage img(8, 2, QImage::Format_Mono);
        img.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
        img.fill(0);
        for (int x = 4; x < 8; ++x) img.setPixel(x, 0, 1), img.setPixel(x, 1, 1);
        const QImage out = ImageReduce::reduced(img, QSize(2, 1));
        QCOMPARE(out.format(), QImage::Format_RGB32);
        QCOMPARE(out.pixel(0, 0), qRgb(255, 0, 0));
        QCOMPARE(out.pixel(1, 0), qRgb(0, 0, 255));
    }

    // Halving rounds up: 9 columns give (9 + 1) / 2 = 5 and 5 rows give 3. The odd last row and
    // column each have a single source pixel.
    void halvedRoundsUp() {
        const QImage img = pattern(QImage::Format_Mono, QSize(9, 5), 3);
        const QImage h = ImageReduce::halved(img);
        QCOMPARE(h.size(), QSize(5, 3));
        // the last column and row are the lone edge pixels
        QCOMPARE(h.pixel(4, 2), img.pixel(8, 4));
        // The top-left pixel is the rounded mean of its 2x2 block: adding 2 before dividing by 4
        // rounds to nearest.
        QCOMPARE(qGray(h.pixel(0, 0)),
                 (qGray(img.pixel(0, 0)) + qGray(img.pixel(1, 0)) + qGray(img.pixel(0, 1)) + qGray(img.pixel(1, 1)) + 2) / 4);
    }

    void parallelForRunsEachJobOnce_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("a few") << 7;
        QTest::newRow("many") << 1000;
    }
    void parallelForRunsEachJobOnce() {
        QFETCH(int, count);
        // The counters are atomic because jobs may run on several threads at once. The vector is
        // sized when it is built, because atomics can be neither copied nor moved.
        std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
        ImageReduce::parallelFor(count, [&](int i) { ++runs[static_cast<size_t>(i)]; });
        // Every index from 0 to count - 1 must have run exactly once; with count 0 no job may run
        // at all.
        for (int i = 0; i < count; ++i) QCOMPARE(runs[static_cast<size_t>(i)].load(), 1);
    }

    // A reduction started on a pool thread while every pool thread is busy still finishes: it
    // does the work itself instead of waiting for a thread.
    void reductionOnAFullPoolFinishes() {
        QThreadPool* pool = QThreadPool::globalInstance();
        const int before = pool->maxThreadCount();
        // With one pool thread, QtConcurrent::run takes the only thread, so the nested reduction
        // cannot get a second one from the pool.
        pool->setMaxThreadCount(1);
        const QImage img = pattern(QImage::Format_Mono, QSize(2000, 600), 5);
        QFuture<QImage> f = QtConcurrent::run([img] { return ImageReduce::halved(ImageReduce::halved(img)); });
        QTRY_VERIFY_WITH_TIMEOUT(f.isFinished(), 20000);
        pool->setMaxThreadCount(before);
        // 2000x600 halved twice gives 1000x300 and then 500x150.
        QCOMPARE(f.result().size(), QSize(500, 150));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TstImageReduce)
#include "tst_image_reduce.moc"
