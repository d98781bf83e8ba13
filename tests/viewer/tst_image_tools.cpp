// Image tools: brightness and black-and-white pixel tables, the brightness counter and the edited
// switch, stamps, black-and-white question, zoom store, and parcel marker labels and points.
#include "platform/app_paths.h"
#include "platform/message_box.h"
#include "platform/vz_error.h"
#include "shell/ini.h"
#include "test_support.h"
#include "viewer/image_panel.h"
#include "viewer/image_tools.h"
#include "viewer/panel_layers.h"

#include <QtTest>

namespace {
// The pixel is set on an ARGB32 picture first and only then converted, so the requested colour
// reaches any target format through Qt's own conversion.
QImage onePixel(QRgb c, QImage::Format f = QImage::Format_ARGB32) {
    QImage img(1, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, c);
    return img.convertToFormat(f);
}

// A picture of random bytes in `format`, the bytes past the last pixel of each row included (an
// edit must not read them as pixels). 1-bit pictures get a two-colour table.
QImage randomPicture(QImage::Format format, int w, int h, quint32 seed) {
    QImage img(w, h, format);
    for (int y = 0; y < h; ++y) {
        uchar* line = img.scanLine(y);
        for (qsizetype i = 0; i < img.bytesPerLine(); ++i) {
            // A linear congruential step modulo 2^32, keeping only the top byte because its low
            // bits repeat quickly. For example, seed 1 becomes 1015568748, whose top byte is 60.
            seed = seed * 1664525u + 1013904223u;
            line[i] = uchar(seed >> 24);
        }
    }
    // Mono gets index 0 black and index 1 white.
    if (format == QImage::Format_Mono) img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // MonoLSB gets the opposite order, a light entry at index 0 and a dark one at index 1, so a
    // set bit does not mean the same colour in both bit orders.
    if (format == QImage::Format_MonoLSB) img.setColorTable({qRgb(250, 250, 250), qRgb(20, 30, 40)});
    // RGB32 pixels carry 0xFF in their top byte. Random bytes would leave it arbitrary, so it is
    // forced here so that pixel() reads the same value in the edit and in the reference.
    if (format == QImage::Format_RGB32)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) reinterpret_cast<QRgb*>(img.scanLine(y))[x] |= 0xFF000000u;
    return img;
}

// The edit named `edit` done pixel by pixel as the tools describe it: "90", "180", "270" (quarter
// turns clockwise), "+5", "-5", "+70" (brightness steps), "bw" (black and white at 210).
QImage referenceEdit(const QImage& src, const QString& edit) {
    const int w = src.width(), h = src.height();
    // Quarter turns swap width and height. For w=3 and h=2, "90" sends (0,0) to (1,0), the
    // top-right corner of the 2x3 result. "270" sends it to (0,2), the bottom-left corner.
    if (edit == "90" || edit == "270") {
        QImage out(h, w, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (edit == "90") out.setPixel(h - 1 - y, x, src.pixel(x, y));
                else out.setPixel(y, w - 1 - x, src.pixel(x, y));
            }
        return out;
    }
    // The output is always ARGB32. That does not matter, because the comparison reads pixel()
    // values rather than raw bytes.
    QImage out(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb c = src.pixel(x, y);
            QRgb o = c;
            // A half turn only moves each pixel to (w-1-x, h-1-y) and leaves its colour unchanged,
            // so the colour rules below are skipped.
            if (edit == "180") {
                out.setPixel(w - 1 - x, h - 1 - y, c);
                continue;
            }
            if (edit == "bw") {
                // The brightest channel must be strictly above 210. So (211,0,0) turns white,
                // (210,210,210) turns black, and the result is always opaque.
                o = std::max({qRed(c), qGreen(c), qBlue(c)}) > 210 ? 0xFFFFFFFFu : 0xFF000000u;
            } else {
                // toInt accepts a leading sign, so "+5" gives 5 and "-5" gives -5. For example,
                // (250,10,128) with +5 gives (255,15,133) with alpha forced to 255.
                const int step = edit.toInt();
                auto ch = [step](int v) { return std::clamp(v + step, 0, 255); };
                o = qRgba(ch(qRed(c)), ch(qGreen(c)), ch(qBlue(c)), 255);
            }
            out.setPixel(x, y, o);
        }
    return out;
}

QImage doEdit(QImage img, const QString& edit) {
    // "90 taken", "270 taken": the quarter turn that takes its picture, here one nothing else
    // holds, turned as a large one is (whatever its size); "90 shared": a picture the caller still
    // holds, which must come out of the turn untouched
    if (edit.endsWith(" taken") || edit.endsWith(" shared")) {
        // With "taken", own is a deep copy held by nothing else. With "shared", own still shares
        // its data with the test's picture.
        QImage own = edit.endsWith(" taken") ? img.copy() : img;
        // The previous threshold is returned and put back afterwards, so other rows and tests see
        // the usual value.
        const qsizetype before = ImageOps::setTakingTurnFrom(1);
        QImage out = ImageOps::quarterTurnTaking(own, edit.startsWith("90"));
        ImageOps::setTakingTurnFrom(before);
        // In both cases own must end null after the turn. If it does not, a null picture is
        // returned, and the comparison then fails with a size message.
        if (!own.isNull()) return QImage();   // a turn that took its picture leaves it null
        return out;
    }
    if (edit == "90") return ImageOps::rotated90(img);
    if (edit == "270") return ImageOps::rotated270(img);
    if (edit == "180") {
        // rotate180 and adjustBrightness work in place on img, which is a copy of the caller's
        // handle, so the caller's picture is not touched.
        ImageOps::rotate180(img);
        return img;
    }
    if (edit == "bw") return ImageOps::blackAndWhite(img);
    ImageOps::adjustBrightness(img, edit.toInt());
    return img;
}

// Where two pictures differ first, or "" when they show the same pixels.
QString firstDifference(const QImage& got, const QImage& want) {
    // Sizes are compared first so that the pixel loop never reads outside got. A mismatch reads
    // like "size 3x2, expected 2x3".
    if (got.size() != want.size())
        return QStringLiteral("size %1x%2, expected %3x%4").arg(got.width()).arg(got.height()).arg(want.width()).arg(want.height());
    // The scan goes row by row and stops at the first differing pixel, reporting both colours as 8
    // hex digits.
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y))
                return QStringLiteral("pixel (%1, %2): %3, expected %4")
                    .arg(x).arg(y).arg(got.pixel(x, y), 8, 16).arg(want.pixel(x, y), 8, 16);
    return QString();
}
} // namespace

// Each private slot is a test that QtTest runs in declaration order. A slot ending in _data feeds
// rows to the slot of the same name. home is filled once and later used for stamp files.
class TstImageTools : public QObject {
    Q_OBJECT
    QString home;

private Q_SLOTS:
    // This runs once before every other slot, so home is set before the stamp tests use it.
    void initTestCase() { home = vztest::makeHome(); }

    // ---- pixel tables -----------------------------------------------------------------------
    void brightness_data() {
        QTest::addColumn<QRgb>("before");
        QTest::addColumn<int>("step");
        QTest::addColumn<QRgb>("after");
        // 250+5 clamps to 255, 10 and 128 each rise by 5, and alpha 0 becomes 255.
        QTest::newRow("up clamps, alpha opaque") << qRgba(250, 10, 128, 0) << 5 << qRgba(255, 15, 133, 255);
        // 3-5 and 4-5 both clamp to 0, while 200 drops to 195.
        QTest::newRow("down clamps at 0") << qRgba(3, 200, 4, 255) << -5 << qRgba(0, 195, 0, 255);
        // 200+70=270 clamps to 255, while 100 and 30 rise to 170 and 100.
        QTest::newRow("search step 70") << qRgb(100, 200, 30) << 70 << qRgb(170, 255, 100);
    }
    void brightness() {
        QFETCH(QRgb, before);
        QFETCH(int, step);
        QFETCH(QRgb, after);
        QImage img = onePixel(before);
        ImageOps::adjustBrightness(img, step);
        QCOMPARE(img.pixel(0, 0), after);
    }

    void brightnessKeepsNativeFormats() {
        // The grey value 253 with +5 clamps to 255. Then -5 gives 250, not 253.
        QImage grey = onePixel(qRgb(253, 253, 253), QImage::Format_Grayscale8);
        ImageOps::adjustBrightness(grey, 5);
        QCOMPARE(grey.format(), QImage::Format_Grayscale8);
        ImageOps::adjustBrightness(grey, -5);
        QCOMPARE(grey.pixel(0, 0), qRgb(250, 250, 250));   // clamping is not undone

        // The row is 9 pixels wide, so it ends one bit into its second byte, and pixel 8 is that
        // lone bit.
        QImage mono(9, 1, QImage::Format_Mono);
        mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        mono.fill(0);
        mono.setPixel(8, 0, 1);
        // The picture stays Mono, so the change must land in the colour table. Black 0 becomes 5,
        // and white stays 255 by clamping.
        ImageOps::adjustBrightness(mono, 5);
        QCOMPARE(mono.format(), QImage::Format_Mono);
        QCOMPARE(mono.pixel(0, 0), qRgb(5, 5, 5));
        QCOMPARE(mono.pixel(8, 0), qRgb(255, 255, 255));
    }

    void blackAndWhite_data() {
        QTest::addColumn<QRgb>("before");
        QTest::addColumn<int>("format");
        QTest::addColumn<QRgb>("after");
        QTest::newRow("211 red is white") << qRgb(211, 0, 0) << int(QImage::Format_RGB32) << qRgb(255, 255, 255);
        QTest::newRow("210 grey is black") << qRgb(210, 210, 210) << int(QImage::Format_RGB32) << qRgb(0, 0, 0);
        QTest::newRow("blue 255 is white") << qRgb(0, 0, 255) << int(QImage::Format_ARGB32) << qRgb(255, 255, 255);
        QTest::newRow("greyscale 211") << qRgb(211, 211, 211) << int(QImage::Format_Grayscale8) << qRgb(255, 255, 255);
        QTest::newRow("greyscale 210") << qRgb(210, 210, 210) << int(QImage::Format_Grayscale8) << qRgb(0, 0, 0);
    }
    void blackAndWhite() {
        QFETCH(QRgb, before);
        QFETCH(int, format);
        QFETCH(QRgb, after);
        // The format arrives as an int column and is cast back before building the pixel.
        const QImage bw = ImageOps::blackAndWhite(onePixel(before, QImage::Format(format)));
        QCOMPARE(bw.pixel(0, 0), after);
    }

    void blackAndWhiteHoldsOnlyTwoColours() {
        // Red is x*7, reaching 210 or more from x=30 and exceeding it only from x=31. Green is
        // y*60, above 210 only at y=4. So both white and black pixels appear.
        QImage img(37, 5, QImage::Format_RGB32);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 37; ++x) img.setPixel(x, y, qRgb(x * 7, y * 60, (x * y) & 255));
        const QImage bw = ImageOps::blackAndWhite(img);
        QCOMPARE(bw.size(), img.size());
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 37; ++x) {
                const QRgb c = img.pixel(x, y);
                const bool white = std::max({qRed(c), qGreen(c), qBlue(c)}) > 210;
                QCOMPARE(bw.pixel(x, y), white ? 0xFFFFFFFFu : 0xFF000000u);
            }
    }

    // Every edit on pictures of every kept format and of awkward sizes (1-bit rows that end inside
    // a byte, both bit orders, odd sizes, alpha) gives the pixels a plain per-pixel walk gives;
    // the large ones go through the blocks and bands shared out over the cores.
    void editsMatchAPerPixelReference_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QString>("edit");
        struct Pic {
            const char* name;
            QImage::Format format;
            int w, h;
        };
        // 8195 is 1024*8+3, so each row of the large 1-bit picture ends three bits into a byte.
        const Pic pics[] = {
            {"1-bit 1x1", QImage::Format_Mono, 1, 1},
            {"1-bit 7x3", QImage::Format_Mono, 7, 3},
            {"1-bit 13x9", QImage::Format_Mono, 13, 9},
            {"1-bit 17x16", QImage::Format_Mono, 17, 16},
            {"1-bit lsb 9x11", QImage::Format_MonoLSB, 9, 11},
            {"1-bit lsb 23x5", QImage::Format_MonoLSB, 23, 5},
            {"1-bit 8195x1027", QImage::Format_Mono, 8195, 1027},
            {"grey 5x3", QImage::Format_Grayscale8, 5, 3},
            {"grey 1031x1029", QImage::Format_Grayscale8, 1031, 1029},
            {"indexed 11x7", QImage::Format_Indexed8, 11, 7},
            {"colour 33x17", QImage::Format_RGB32, 33, 17},
            {"colour 601x503", QImage::Format_RGB32, 601, 503},
            {"colour 1501x1403", QImage::Format_RGB32, 1501, 1403},
            {"alpha 65x31", QImage::Format_ARGB32, 65, 31},
        };
        // The seed grows by one per picture, so each picture differs but every run repeats the
        // same bytes.
        quint32 seed = 1;
        for (const Pic& p : pics) {
            QImage img = randomPicture(p.format, p.w, p.h, seed++);
            // The table gets all 256 entries, so every random byte is a valid index. Entry i is
            // (i, 255-i, 7i & 255).
            if (p.format == QImage::Format_Indexed8) {
                QList<QRgb> table;
                for (int i = 0; i < 256; ++i) table << qRgb(i, 255 - i, (i * 7) & 255);
                img.setColorTable(table);
            }
            // 14 pictures times 10 edits give 140 rows.
            for (const char* e : {"90", "270", "180", "+5", "-5", "+70", "bw", "90 taken", "270 taken", "90 shared"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(p.name), QLatin1String(e))))
                    << img << QString::fromLatin1(e);
        }
    }
    void editsMatchAPerPixelReference() {
        QFETCH(QImage, picture);
        QFETCH(QString, edit);
        const QImage got = doEdit(picture, edit);
        // (the reference is made after the edit: a picture still held elsewhere stays as it was)
        const QString turn = edit.section(' ', 0, 0);
        const QString diff = firstDifference(got, referenceEdit(picture, turn));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // a turned 1-bit picture stays 1-bit; the others keep their format
        const bool mono = picture.format() == QImage::Format_Mono || picture.format() == QImage::Format_MonoLSB;
        // Only the turns are format-checked. 90 and 270 of either 1-bit order come out as
        // Format_Mono, while 180 keeps MonoLSB as MonoLSB.
        if (turn == "90" || turn == "270" || turn == "180")
            QCOMPARE(got.format(), mono && turn != "180" ? QImage::Format_Mono : picture.format());
    }

    // ---- commands ---------------------------------------------------------------------------
    void brightnessCounter() {
        ImagePanel panel;
        QWidget window;
        ImageTools tools(&panel, &window);
        // empty panel: nothing at all
        tools.brightnessUp();
        QCOMPARE(tools.brightness(), 0);
        QVERIFY(!tools.editedOutput());

        panel.setImage(onePixel(qRgba(250, 10, 128, 0), QImage::Format_ARGB32));
        tools.brightnessDown();   // counter at 0: nothing, and nothing ticked
        QCOMPARE(tools.brightness(), 0);
        QVERIFY(!tools.editedOutput());
        QCOMPARE(panel.image().pixel(0, 0), qRgba(250, 10, 128, 0));
        // One counter step moves each channel by 5, the same as the +5 row of the brightness
        // table.
        tools.brightnessUp();
        QCOMPARE(tools.brightness(), 1);
        QVERIFY(tools.editedOutput());
        QCOMPARE(panel.image().pixel(0, 0), qRgba(255, 15, 133, 255));
        tools.brightnessDown();
        QCOMPARE(tools.brightness(), 0);
        // 255, 15 and 133 each drop by 5 back to the first values, but alpha stays at the 255 set
        // by the step up.
        QCOMPARE(panel.image().pixel(0, 0), qRgb(250, 10, 128));
    }

    void applyFlattensAndTicksEdited() {
        ImagePanel panel;
        QWidget window;
        ImageTools tools(&panel, &window);
        QImage img(50, 50, QImage::Format_RGB32);
        img.fill(Qt::white);
        panel.resize(50, 50);
        panel.setImage(img);
        // Pan mode is set to 0 so the test can see apply put it back to 1.
        panel.setPanMode(0);
        tools.apply();   // no layer: the picture stays
        QCOMPARE(panel.image(), img);
        QCOMPARE(panel.PanMode(), 1);
        QVERIFY(tools.editedOutput());
    }

    void stamp() {
        ImagePanel panel;
        QWidget window;
        ImageTools tools(&panel, &window);
        QImage img(200, 200, QImage::Format_RGB32);
        img.fill(Qt::white);
        panel.resize(200, 200);
        // The panel is shown, so the stamp is placed on a visible view.
        panel.show();
        panel.setImage(img);
        MessageRecorder rec;
        // missing file: the message, no layer, pan mode unchanged
        tools.setStampPath(home + "Tools/none.bmp");
        tools.addStamp();
        // The recorder holds the text of the last message, compared word for word.
        QCOMPARE(rec.last(), QStringLiteral("지정한 마커를 찾을 수 없습니다! 환경을 설정하십시오."));
        QCOMPARE(panel.layerCount(), 0);
        QCOMPARE(panel.PanMode(), 1);
        // a file that is no picture: an error, no layer
        QDir().mkpath(home + "Tools");
        QFile bad(home + "Tools/bad.bmp");
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a picture");
        bad.close();
        tools.setStampPath(bad.fileName());
        // guardedCommand must report failure for the file that is not a picture.
        QVERIFY(!guardedCommand(&window, [&] { tools.addStamp(); }));
        QCOMPARE(panel.layerCount(), 0);
        // a real stamp: three presses, three stamps, the last one selected
        QImage s(11, 6, QImage::Format_ARGB32);
        s.fill(qRgb(0, 0, 255));
        // The stamp file is saved under home's Tools folder, where the settings lookup is expected
        // to find it.
        QVERIFY(s.save(home + "Tools/NameMarker01.bmp"));
        tools.setStampPath(ImageTools::stampPathFromSettings("NameMarker01.bmp"));
        for (int i = 0; i < 3; ++i) tools.addStamp();
        // The stamps sit at indices 0 to 2, and the band follows them.
        QCOMPARE(panel.layerCount(), 4);   // three stamps and the band
        PanelLayer* last = panel.layers().at(2);
        QCOMPARE(panel.SelectedLayer(), last);
        // Cancelling must succeed and drop the selection before apply flattens.
        QVERIFY(panel.CancelActiveLayer());
        tools.apply();
        QCOMPARE(panel.layerCount(), 0);
        // After flattening no layer is left, and the centre of the 200x200 picture shows the blue
        // of the stamp.
        QCOMPARE(panel.image().pixel(100, 100), qRgb(0, 0, 255));
    }

    void stampFileFromSettings() {
        // A marker key in the viewer section wins over the given default file name.
        Ini().writeString("viewer", "marker", "/elsewhere/stamp.png");
        QCOMPARE(ImageTools::stampPathFromSettings("NameMarker06.bmp"), QStringLiteral("/elsewhere/stamp.png"));
        // Without the settings file, the path falls back to the tools folder plus the default
        // name. Tests that run later start with no settings file.
        QFile::remove(AppPaths::iniPath());
        QCOMPARE(ImageTools::stampPathFromSettings("NameMarker06.bmp"), AppPaths::toolsDir() + "NameMarker06.bmp");
    }

    void blackAndWhiteAsksFirst() {
        ImagePanel panel;
        QWidget window;
        ImageTools tools(&panel, &window);
        panel.setImage(onePixel(qRgb(211, 0, 0), QImage::Format_RGB32));
        {
            // The recorder answers no, so the picture must stay red.
            MessageRecorder no(false);
            tools.convertBlackWhite();
            QCOMPARE(no.last(), QStringLiteral("이미지를 흑/백(그레이스케일)으로 변환하겠습니까?"));
            QCOMPARE(panel.image().pixel(0, 0), qRgb(211, 0, 0));
        }
        MessageRecorder yes(true);
        tools.convertBlackWhite();
        QCOMPARE(panel.image().pixel(0, 0), qRgb(255, 255, 255));
        // Unlike brightness and apply, the conversion does not tick the edited switch.
        QVERIFY(!tools.editedOutput());   // the conversion leaves the switch alone
    }

    void zoomStoreWorksWithoutAPicture() {
        ImagePanel panel;
        QWidget window;
        ImageTools tools(&panel, &window);
        MessageRecorder rec;
        // The zoom is stored even though the panel holds no picture. The value is written as the
        // text "8".
        tools.storeZoom(8);
        QCOMPARE(Ini().readString("card", "vscale", ""), QStringLiteral("8"));
        QCOMPARE(rec.last(), QStringLiteral("뷰어의 기본 비율이 설정되었습니다. 현재의 창을 다시 시작하십시오."));
    }

    void reopenRunsTheWindowsOpenCommand() {
        ImagePanel panel;
        QWidget window;
        ImageTools tools(&panel, &window);
        int runs = 0;
        tools.setReopenHandler([&] { ++runs; });
        // The handler runs only when the panel holds a picture.
        tools.reopen();   // empty panel: inert
        QCOMPARE(runs, 0);
        panel.setImage(onePixel(qRgb(1, 2, 3)));
        tools.reopen();
        QCOMPARE(runs, 1);
    }

    // ---- parcel markers ---------------------------------------------------------------------
    void markerLabels_data() {
        QTest::addColumn<bool>("forest");
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QString>("zimok");
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("label");
        // NonEmpty shows any non-empty sub number, including "0". NonEmptyNonZero also drops "0",
        // leaving just the main number.
        const int survey = int(SubNumberRule::NonEmpty), search = int(SubNumberRule::NonEmptyNonZero);
        // The forest flag adds the bracketed mark after the place names. The category "무" is left
        // out of the label, while "임" and "대" are appended.
        QTest::newRow("forest with category") << true << "3" << "임" << survey << "가읍 나리 (산) 12-3 임";
        QTest::newRow("land without category") << false << "3" << "무" << survey << "가읍 나리 12-3";
        QTest::newRow("sub 0 shown in survey windows") << false << "0" << "대" << survey << "가읍 나리 12-0 대";
        QTest::newRow("sub 0 left out in the search") << false << "0" << "대" << search << "가읍 나리 12 대";
        QTest::newRow("no sub") << false << "" << "무" << survey << "가읍 나리 12";
    }
    void markerLabels() {
        QFETCH(bool, forest);
        QFETCH(QString, sub);
        QFETCH(QString, zimok);
        QFETCH(int, rule);
        QFETCH(QString, label);
        // The aggregate fills the fields in order: the two place names, the forest flag, main
        // number "12", the sub number and the category.
        const ParcelLabel p{"가읍", "나리", forest, "12", sub, zimok};
        QCOMPARE(parcelMarkerLabel(p, SubNumberRule(rule)), label);
    }

    void markerPointTruncates() {
        QCOMPARE(parcelMarkerPoint(QPointF(100.9, 50.9)), QPoint(100, 50));
        // Truncation goes toward zero, so -0.5 gives 0 rather than the -1 that flooring would
        // give.
        QCOMPARE(parcelMarkerPoint(QPointF(-0.5, -0.5)), QPoint(0, 0));
    }

    void markerCentreWhileDraggingAndAfterFlatten_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<QPoint>("shown");
        QTest::newRow("100% at the corner") << 1.0 << QPointF(0, 0) << QPoint(300, 200);
        // The centre 300.5 scaled by 0.5 is 150.25, and the -40 offset gives 110.25, which becomes
        // 110. For y, 100.25-30=70.25 becomes 70.
        QTest::newRow("50% scrolled") << 0.5 << QPointF(-40, -30) << QPoint(110, 70);
    }
    void markerCentreWhileDraggingAndAfterFlatten() {
        QFETCH(double, scale);
        QFETCH(QPointF, offset);
        QFETCH(QPoint, shown);
        QImage img(1000, 800, QImage::Format_RGB32);
        img.fill(Qt::white);
        ImagePanel panel;
        panel.resize(400, 300);
        // With the scroll bars off, the viewport stays 400x300 and the offset alone decides what
        // shows.
        panel.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        panel.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        panel.show();
        panel.setImage(img);
        panel.setScale(scale);
        panel.setOffset(offset);
        PositionedLayer* m = panel.CreateMarkerLayer();
        // 268.5+64/2 = 300.5 and 168.5+64/2 = 200.5.
        m->setLocation(QRectF(268.5, 168.5, 64, 64));   // centre (300.5, 200.5)
        QPoint reported;
        m->setPaintHandler([&](PositionedLayer& l, LayerPaintContext& ctx) {
            PaintNewParcelMarker(l, ctx, "가읍 나리 1", [&](int x, int y) { reported = QPoint(x, y); });
        });
        panel.SelectMarkerLayer(m);
        // Grabbing the viewport runs a screen paint, so the callback reports the centre in view
        // coordinates.
        panel.viewport()->grab();   // a screen paint
        QCOMPARE(reported, shown);
        // Flattening paints into the picture, so the same callback now reports picture
        // coordinates, whatever the scale and offset were.
        panel.FlattenLayers();
        QCOMPARE(reported, QPoint(300, 200));
        // the spiral is red around the centre, 3.2 picture pixels at most
        const QImage f = panel.image();
        bool red = false;
        // A 21x21 window around the centre is searched. At least one strong red pixel must exist,
        // and each one must lie within 5 pixels of the centre, measured from its pixel centre.
        for (int y = 190; y < 211; ++y)
            for (int x = 290; x < 311; ++x) {
                const QRgb c = f.pixel(x, y);
                if (qRed(c) > 200 && qGreen(c) < 150 && qBlue(c) < 150) {
                    red = true;
                    QVERIFY(std::hypot(x + 0.5 - 300.5, y + 0.5 - 200.5) < 5.0);
                }
            }
        QVERIFY(red);
    }

    void storedMarkerDrawnAtItsPoint() {
        QImage img(300, 300, QImage::Format_RGB32);
        img.fill(Qt::white);
        ImagePanel panel;
        // The view is 100x100 over a 300x300 picture, so the point (200,250) is off screen and is
        // still drawn when flattening.
        panel.resize(100, 100);
        panel.setImage(img);
        PositionedLayer* m = panel.CreateMarkerLayer();
        m->setPaintHandler([](PositionedLayer& l, LayerPaintContext& ctx) {
            PaintParcelMarker(l, ctx, QPoint(200, 250), "가읍 나리 7");
        });
        panel.SelectMarkerLayer(m);
        panel.FlattenLayers();
        const QImage f = panel.image();
        // One of the two pixels at the point must have lost the white's full green.
        QVERIFY(qGreen(f.pixel(201, 250)) < 200 || qGreen(f.pixel(200, 250)) < 200);
        // A pixel far from the point stays pure white.
        QCOMPARE(f.pixel(50, 50), qRgb(255, 255, 255));
        // the blue label right of the point
        bool blue = false;
        // The box from x 212 to 289 and y 240 to 264, to the right of the point, is searched for a
        // bluish pixel. Both loops stop at the first hit.
        for (int y = 240; y < 265 && !blue; ++y)
            for (int x = 212; x < 290 && !blue; ++x) blue = qBlue(f.pixel(x, y)) > 150 && qRed(f.pixel(x, y)) < 100;
        QVERIFY(blue);
    }
};

// QTEST_MAIN supplies main and runs every slot. The moc include is needed because the Q_OBJECT
// class lives in this .cpp file.
QTEST_MAIN(TstImageTools)
#include "tst_image_tools.moc"
