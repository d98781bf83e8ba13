// Memory for whole scans and the window's pieces of them: reused when let go of, and its pages
// made ready beside a writer without changing what the writer wrote.
#include "platform/image_memory.h"

#include <QtTest>

#include <QThread>

namespace {

// What the writer puts at word x of row y.
quint32 pattern(int x, int y) { return quint32(x) * 2654435761u ^ quint32(y) * 40503u ^ 0x5A5A5A5Au; }

} // namespace

class TstImageMemory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The helpers that make a new picture's pages ready run ahead of the one thread that fills it
    // row after row; whether they keep ahead of it, fall behind it or meet it on a page, every byte
    // stays what the writer wrote.
    void pagesMadeReadyAheadLeaveEveryWrittenByteAsItWas_data() {
        QTest::addColumn<int>("helpers");
        QTest::addColumn<int>("pauseEvery");   // rows between the writer's pauses (0: none)
        QTest::newRow("one helper, writer pausing") << 1 << 64;
        QTest::newRow("three helpers, writer pausing") << 3 << 64;
        QTest::newRow("three helpers, writer racing") << 3 << 0;
    }
    void pagesMadeReadyAheadLeaveEveryWrittenByteAsItWas() {
        QFETCH(int, helpers);
        QFETCH(int, pauseEvery);
        const QSize size(4096, 2400);   // 37.5 MB: large enough for the helpers
        QImage img = ImageMemory::allocate(size, QImage::Format_RGB32);
        QVERIFY(!img.isNull());
        ImageMemory::PagesAhead ahead;
        ahead.start(img, helpers);
        QVERIFY(ahead.helpers() >= 1);
        for (int y = 0; y < size.height(); ++y) {
            quint32* row = reinterpret_cast<quint32*>(img.scanLine(y));
            for (int x = 0; x < size.width(); ++x) row[x] = pattern(x, y);
            ahead.reached(reinterpret_cast<const uchar*>(row + size.width()));
            if (pauseEvery > 0 && y % pauseEvery == 0) QThread::usleep(200);   // the helpers get ahead
        }
        ahead.finish();
        QCOMPARE(ahead.helpers(), 0);
        for (int y = 0; y < size.height(); ++y) {
            const quint32* row = reinterpret_cast<const quint32*>(img.constScanLine(y));
            for (int x = 0; x < size.width(); ++x)
                if (row[x] != pattern(x, y)) QFAIL(qPrintable(QStringLiteral("word %1 of row %2 changed").arg(x).arg(y)));
        }
    }

    // Ended before the writer has got far (a decode that failed), the helpers stop and let go.
    void pagesAheadEndedEarlyStopsItsHelpers() {
        QImage img = ImageMemory::allocate(QSize(4096, 2400), QImage::Format_RGB32);
        QVERIFY(!img.isNull());
        ImageMemory::PagesAhead ahead;
        ahead.start(img, 2);
        ahead.reached(img.constScanLine(10));
        ahead.finish();
        QCOMPARE(ahead.helpers(), 0);
        img = QImage();   // nothing touches the memory after this
    }

    // The view's pieces (a megabyte and more) come back for the next piece of their size: the
    // window thread does not pay for new pages again.
    void pieceLetGoOfIsReusedForTheNextOfItsSize() {
        ImageMemory::trim();
        const QSize piece(1400, 900);
        QImage a = ImageMemory::allocate(piece, QImage::Format_RGB32);
        QVERIFY(!a.isNull());
        a.fill(Qt::white);
        const uchar* memory = a.constBits();
        a = QImage();
        QVERIFY(ImageMemory::storedBytes() > 0);
        bool fresh = true;
        QImage b = ImageMemory::allocate(piece, QImage::Format_RGB32, &fresh);
        QVERIFY(!fresh);
        QCOMPARE(b.constBits(), memory);
        QCOMPARE(b.size(), piece);
        b = QImage();
        ImageMemory::trim();
        QCOMPARE(ImageMemory::storedBytes(), qint64(0));
    }

    // A picture below a megabyte is a plain one, never kept.
    void smallPictureIsNotKept() {
        ImageMemory::trim();
        QImage a = ImageMemory::allocate(QSize(200, 100), QImage::Format_RGB32);
        QVERIFY(!a.isNull());
        a = QImage();
        QCOMPARE(ImageMemory::storedBytes(), qint64(0));
    }

    void idleCoresAreWithinTheMachine() {
        const int idle = ImageMemory::idleCores();
        QVERIFY(idle >= 0);
        QVERIFY(idle <= QThread::idealThreadCount());
        QVERIFY(ImageMemory::workersNow() >= 1);
    }
};

QTEST_MAIN(TstImageMemory)
#include "tst_image_memory.moc"
