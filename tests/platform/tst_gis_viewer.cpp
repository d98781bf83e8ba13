// The GIS viewer: an imported image is really shown (fitted, zoomed, panned); a GDB file shows
// its name, size and date and opens in the configured program; a failed import says why.
#include "platform/gis_viewer.h"
#include "platform/image_loader.h"
#include "platform/launcher.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TestGisViewer : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;

    QString writeImage() {
        QImage img(200, 100, QImage::Format_RGB32);
        img.fill(Qt::red);
        const QString p = tmp.filePath("map.png");
        img.save(p);
        return p;
    }

private Q_SLOTS:
    void importedImageIsFittedZoomedAndPanned() {
        QWidget host;
        host.resize(400, 400);
        GisViewer v(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(v.size(), host.size());
        QVERIFY(v.importImageFile(writeImage()));
        QCOMPARE(v.content(), GisViewer::Content::Image);
        QCOMPARE(v.zoom(), 2.0);   // 200 x 100 into 400 x 400
        const QImage shot = v.grab().toImage();
        QCOMPARE(QColor(shot.pixel(200, 200)), QColor(Qt::red));   // centre: the picture
        QCOMPARE(QColor(shot.pixel(200, 20)), QColor(Qt::white));  // above it: the background

        v.zoomBy(2.0, QPointF(200, 200));
        QCOMPARE(v.zoom(), 4.0);
        QCOMPARE(v.offset(), QPointF(-200, 0));   // the point under the cursor stays put
        v.panBy(QPointF(30, -10));
        QCOMPARE(v.offset(), QPointF(-170, -10));
        QTest::mouseDClick(&v, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(v.zoom(), 2.0);

        host.resize(200, 300);   // the viewer follows its host and stays fitted
        QCOMPARE(v.size(), QSize(200, 300));
        QCOMPARE(v.zoom(), 1.0);
    }

    void gdbFileShowsNameSizeAndDateAndDrawsNoGeometry() {
        QWidget host;
        host.resize(500, 300);
        GisViewer v(&host);
        const QString stored = tmp.filePath("지적측량.gdb");
        QFile f(stored);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1234, 'x'));
        f.close();
        const QString work = tmp.filePath("GDBTEMP.gdb");
        QVERIFY(QFile::copy(stored, work));
        QVERIFY(v.importGdbFile(work, stored));
        QCOMPARE(v.content(), GisViewer::Content::Gdb);
        QCOMPARE(v.fileName(), QString("지적측량.gdb"));
        QCOMPARE(v.fileSize(), 1234);
        const QString info = v.infoText();
        QVERIFY2(info.contains("지적측량.gdb") && info.contains("1,234")
                     && info.contains(QFileInfo(stored).lastModified().toString("yyyy-MM-dd")),
                 qPrintable(info));
        QVERIFY(v.image().isNull());
        QVERIFY(v.openButton()->isVisibleTo(&v));

        // Opening: refused without a program; with one, the work copy is its only argument.
        QString why;
        QVERIFY(!v.openInProgram(&why));
        QCOMPARE(why, GisViewer::noProgramMessage());
        QList<Launcher::Request> started;
        Launcher::setHook([&](const Launcher::Request& r) { started << r; return true; });
        v.setProgram(QStringLiteral("/bin/sh"));
        QVERIFY(v.openInProgram());
        Launcher::setHook({});
        QCOMPARE(started.size(), 1);
        QCOMPARE(started[0].args, QStringList({QFileInfo(work).absoluteFilePath()}));

        v.closeGdbFile();
        QCOMPARE(v.content(), GisViewer::Content::None);
        QVERIFY(!v.openInProgram());
    }

    void brokenImportSaysWhyAndShowsNothing() {
        QWidget host;
        GisViewer v(&host);
        QVERIFY(v.importImageFile(writeImage()));
        const QString broken = tmp.filePath("broken.jpg");
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
        f.close();
        QString why;
        QVERIFY(!v.importImageFile(broken, &why));
        QCOMPARE(why, ImageLoader::badFileMessage());
        QCOMPARE(v.content(), GisViewer::Content::None);
        QVERIFY(v.image().isNull());
        QVERIFY(!v.importGdbFile(tmp.filePath("missing.gdb"), QString(), &why));
        QCOMPARE(v.statusText(), ImageLoader::badFileMessage());
    }
};

QTEST_MAIN(TestGisViewer)
#include "tst_gis_viewer.moc"
