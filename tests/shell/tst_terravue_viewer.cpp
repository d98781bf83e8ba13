// The GDB file viewer program ("GDB파일뷰어®" of the main window): its window draws the survey file
// it is started with and the file a clerk chooses with "열기", names a file it cannot draw in a
// message, names its window after the file shown, names a parcel from the file it drew only (when
// another takes that file's place it says it cannot), and the built program stands where the main
// window starts it.
#include "gis_fixtures.h"
#include "gis_made.h"
#include "gis_reader_waits.h"
#include "terravue_window.h"
#include "work_copy_peer.h"

#include "output_checks.h"
#include "test_support.h"
#include "gis/gis_refusal.h"
#include "gis/gis_attribute_text.h"
#include "gis/gis_viewer.h"
#include "platform/message_box.h"
#include "shell/dispatch.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <csignal>
#include <cstdio>

namespace {

// The zipped File Geodatabase of the reader's fixtures: parcels 12 .. 13, boundary points, lines.
const QString kSurvey = gisFixture(QStringLiteral("survey_fgdb.zip"));

// "layer: features" of every layer, and the lot numbers of the parcels.
QStringList layersOf(const Gis::Model& m) {
    QStringList out;
    for (const Gis::Layer& l : m.layers) out << QStringLiteral("%1: %2").arg(l.name).arg(l.features());
    return out;
}
QStringList lotsOf(const Gis::Model& m) {
    QStringList out;
    for (const Gis::Layer& l : m.layers)
        if (l.name == QLatin1String("parcels"))
            for (int f = 0; f < l.features(); ++f) out << l.label(f);
    return out;
}

} // namespace

class TestTerravueViewer : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;

    // The survey file under a GDB file's name (the program goes by content).
    QString surveyAs(const QString& name) { return gisFixtureCopy(tmp_, QStringLiteral("survey_fgdb.zip"), name); }

    static void checkDrawn(TerravueWindow& w) {
        QVERIFY(w.viewer()->waitForDrawing());
        QCOMPARE(w.viewer()->content(), GisViewer::Content::Gdb);
        const auto model = w.viewer()->model();
        QVERIFY(model);
        QCOMPARE(layersOf(*model), (QStringList{"parcels: 6", "boundary_points: 8", "lines: 3"}));
        QCOMPARE(lotsOf(*model), (QStringList{"12", "12-1", "12-3", "12-4", "12-5", "13"}));
        QCOMPARE(model->srsName, QString("Korea 2000 / Central Belt 2010"));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(tmp_.isValid());
        QVERIFY2(QFileInfo::exists(kSurvey), qPrintable(kSurvey));
    }

    // Started with a file (its first argument), the window draws it at once in the viewer that fills it.
    void fileGivenAtStartIsDrawnFillingTheWindow() {
        const QString file = surveyAs(QStringLiteral("측량성과_12-3.gdb"));
        QVERIFY(!file.isEmpty());
        MessageRecorder msgs;
        TerravueWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QString("GDB파일뷰어"));
        w.openArguments({QStringLiteral("TerravueViewer"), file});
        checkDrawn(w);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(w.viewer()->fileName(), QFileInfo(file).fileName());
        QCOMPARE(w.windowTitle(), QString("측량성과_12-3.gdb - GDB파일뷰어"));
        QCOMPARE(w.viewer()->size(), w.centralWidget()->size());
        QVERIFY(w.viewer()->width() > 500 && w.viewer()->height() > 300);
        // The program is the one that opens GDB files: no button hands the file on.
        QVERIFY(!w.viewer()->openButton()->isVisible());
        QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.texts.join('|')));
    }

    // "열기": the chooser asks for a GDB file; the chosen file is drawn in place of the shown one.
    void openChoosesAFileAndDrawsIt() {
        const QString file = surveyAs(QStringLiteral("survey_25021_12-3.gdb"));
        QVERIFY(!file.isEmpty());
        MessageRecorder msgs;
        TerravueWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.viewer()->content(), GisViewer::Content::None);
        QString title;
        QStringList filters;
        bool answered = false;
        vztest::onNextModal([&](QWidget* dialog) {
            auto* fd = qobject_cast<QFileDialog*>(dialog);
            QVERIFY(fd);
            title = fd->windowTitle();
            filters = fd->nameFilters();
            answered = vztest::typeFileName(dialog, file);
        });
        QWidget* open = w.toolBar()->widgetForAction(w.openAction());
        QVERIFY(open);
        QCOMPARE(w.openAction()->text(), QString("열기"));
        QTest::mouseClick(open, Qt::LeftButton);
        QVERIFY(answered);
        QCOMPARE(title, QString("GDB파일 선택"));
        QCOMPARE(filters, (QStringList{"GDB File (*.gdb)", "All (*)"}));
        checkDrawn(w);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(w.viewer()->fileName(), QString("survey_25021_12-3.gdb"));
        QCOMPARE(w.windowTitle(), QString("survey_25021_12-3.gdb - GDB파일뷰어"));
        QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.texts.join('|')));
    }

    // A GeoPackage chosen with "열기" as blank_layer.gdb, its one layer named only by blanks and its
    // value holding CRLF and a right-to-left override: the layer listed once under the chosen file's name,
    // the value one row set apart in its own direction (painted as the same row written in the
    // order it reads: the override turns the value alone).
    void aBlankLayerAndATurnedValueOfAChosenFile() {
        const QString fsi(QChar(0x2068)), pdi(QChar(0x2069)), rlo(QChar(0x202E));
        GisMade::LayerSpec spec;
        spec.name = "   ";
        spec.fields = QStringList{"JIBUN", "비고"};
        spec.rows = {{"12-3", "경계\r\n" + rlo + "AB"}};
        const QString file = GisMade::gpkg(tmp_.filePath("blank_layer.gdb"), {spec});
        QVERIFY(!file.isEmpty());
        MessageRecorder msgs;
        TerravueWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        bool answered = false;
        vztest::onNextModal([&](QWidget* dialog) { answered = vztest::typeFileName(dialog, file); });
        QTest::mouseClick(w.toolBar()->widgetForAction(w.openAction()), Qt::LeftButton);
        QVERIFY(answered);
        GisViewer* v = w.viewer();
        QVERIFY(v->waitForDrawing());
        QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.texts.join('|') + " " + v->detail()));
        QCOMPARE(v->layerList()->count(), 1);
        QCOMPARE(v->layerList()->item(0)->text(), QString("blank_layer (1)"));
        QTest::mouseClick(v, Qt::LeftButton, {}, v->widgetAt(QPointF(198785, 453165)).toPoint());
        QVERIFY(v->waitForDrawing());
        QCOMPARE(v->attributeText(), "blank_layer #1\nJIBUN : 12-3\n비고 : " + fsi + "경계↵" + rlo + "AB" + pdi);
        GisAttributeText* text = v->attributePanel();
        const QImage shown = text->grab().toImage();
        vztest::saveShot(shown, "terravue_turned_value");
        text->setText("blank_layer #1\nJIBUN : 12-3\n비고 : 경계↵BA");
        QCOMPARE(text->grab().toImage(), shown);
    }

    // Started with a file (parcel A1), the window draws it; then another file (B1, on the same
    // ground) is put in its place from outside. Whether or not the window's reader is replaced, a
    // click never names B1 as the drawn parcel: it names A1, from what the read kept of the
    // GeoJSON. (A window's hand-over is a file of its own that nothing replaces while this program
    // holds it: tst_work_copies.)
    void aFileTakingThePlaceOfTheDrawnOneIsNeverNamed_data() {
        QTest::addColumn<int>("reader");   // sent to the window's reader after the file was replaced
        QTest::newRow("its reader killed") << int(SIGKILL);
        QTest::newRow("its reader left as it is") << 0;
    }
    void aFileTakingThePlaceOfTheDrawnOneIsNeverNamed() {
        QFETCH(int, reader);
        QTemporaryDir dir;
        const QString work = WorkCopyPeer::parcelFile(dir.path(), "GDBTEMP.gdb", "A1");
        const QString next = WorkCopyPeer::parcelFile(dir.path(), "next.geojson", "B1");
        MessageRecorder msgs;
        TerravueWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.openArguments({QStringLiteral("TerravueViewer"), work});
        GisViewer* v = w.viewer();
        QVERIFY(v->waitForDrawing());
        const QPoint parcel = v->widgetAt(QPointF(198785, 453170)).toPoint();
        QTest::mouseClick(v, Qt::LeftButton, {}, parcel);
        QVERIFY(v->waitForDrawing());
        QCOMPARE(v->attributeText().section('\n', 1, 1), QString("JIBUN : A1"));
        // (a copy takes the work copy's place as a new file renamed over it)
        QCOMPARE(::rename(QFile::encodeName(next).constData(), QFile::encodeName(work).constData()), 0);
        if (reader != 0) QVERIFY(endReader(*v->readProcess(), reader));
        QTest::mouseClick(v, Qt::LeftButton, {}, parcel);
        QVERIFY(v->waitForDrawing());
        QCOMPARE(v->attributeText().section('\n', 1, 1), QString("JIBUN : A1"));
        QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.texts.join('|')));
    }

    // Started with a GeoJSON whose parcels all share one id: each click names the parcel clicked,
    // also once the window's readers have gone.
    void eachClickNamesItsOwnParcelWhereTheIdsRepeat() {
        QTemporaryDir dir;
        const QString file = GisMade::parcelsGeoJson(dir.filePath("parcels.geojson"), 30, 3, 7);
        QVERIFY(!file.isEmpty());
        MessageRecorder msgs;
        TerravueWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.openArguments({QStringLiteral("TerravueViewer"), file});
        GisViewer* v = w.viewer();
        QVERIFY(v->waitForDrawing());
        auto lotOf = [&](int parcel) {
            QTest::mouseClick(v, Qt::LeftButton, {}, v->widgetAt(GisMade::parcelMiddle(parcel)).toPoint());
            return v->waitForDrawing() ? v->attributeText().section('\n', 1, 1) : QString();
        };
        QCOMPARE(lotOf(15), QString("JIBUN : lot15"));
        QVERIFY(endReader(*v->readProcess(), SIGKILL));
        QCOMPARE(lotOf(29), QString("JIBUN : lot29"));
        QCOMPARE(lotOf(0), QString("JIBUN : lot0"));
        QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.texts.join('|')));
    }

    // Started with a GeoPackage whose last parcels are still in its write-ahead log beside it (the
    // program writing it has it open): what the file holds is drawn, and the note over the foot
    // says that what the log holds was not read.
    void rowsLeftInAGeoPackagesLogAreSaidToBeUnread() {
        QTemporaryDir dir;
        const QString file = dir.filePath("parcels.gpkg");
        QVERIFY(GisMade::parcelsWithRowsInTheLog(file, file + "-wal"));
        MessageRecorder msgs;
        TerravueWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.openArguments({QStringLiteral("TerravueViewer"), file});
        QVERIFY(w.viewer()->waitForDrawing());
        QCOMPARE(w.viewer()->layerList()->item(0)->text(), QString("parcels (2)"));
        QCOMPARE(w.viewer()->leftOutText(), GisViewer::unreadLogText());
        QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.texts.join('|')));
    }

    void unreadableFileIsNamedInAMessage_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");   // empty: the file is missing
        QTest::addColumn<QString>("why");        // under the message
        QByteArray survey;
        QFile f(kSurvey);
        if (f.open(QIODevice::ReadOnly)) survey = f.readAll();
        QByteArray noise;
        for (int i = 0; i < 4096; ++i) noise += char((i * 7919 + 13) % 251);
        const QString notAKind = "이 뷰어가 읽는 종류의 파일이 아니거나, 그 종류이지만 손상된 파일입니다. " + GisRefusal::kindsRead();
        QTest::newRow("missing") << "없는파일.gdb" << QByteArray() << "선택한 파일이 없습니다. 지워졌거나 다른 곳으로 옮겨졌을 수 있습니다.";
        QTest::newRow("noise under a GDB name") << "noise.gdb" << noise << notAKind;
        QTest::newRow("ZIP cut short") << "cut.gdb" << survey.left(survey.size() * 6 / 10) << "ZIP 파일이 잘렸거나 손상되어 그 안의 파일 목록을 읽을 수 없습니다. 파일을 다시 받아 여십시오.";
        QTest::newRow("text") << "memo.gdb" << QByteArray("GDB demo survey file: 25021 12-3\n").repeated(64) << notAKind;
    }
    void unreadableFileIsNamedInAMessage() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        const QString path = tmp_.filePath(name);
        QFile::remove(path);
        if (!bytes.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(bytes), bytes.size());
        }
        MessageRecorder msgs;
        TerravueWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.openArguments({QStringLiteral("TerravueViewer"), path});
        QVERIFY(w.viewer()->waitForDrawing());
        QCOMPARE(msgs.texts, QStringList{"올바른 파일포맷이 아니거나 파일을 찾을 수 없습니다!"});
        QCOMPARE(msgs.details, QStringList{why});
        QCOMPARE(msgs.kinds, QList<Msg::Kind>{Msg::Kind::Error});
        QVERIFY(!w.viewer()->model());
        // (a file there names the window, which says it cannot draw it; a missing one does not)
        QCOMPARE(w.windowTitle(), bytes.isEmpty() ? QString("GDB파일뷰어") : name + " - GDB파일뷰어");
        QVERIFY(w.isVisible());
    }

    // The main window's "GDB파일뷰어®" starts <home>/<its program>: the built program is there
    // below the built program's home (its executable's folder).
    void builtProgramStandsWhereTheMainWindowStartsIt() {
        const WindowDispatch::Entry* entry = nullptr;
        for (const WindowDispatch::Entry& e : WindowDispatch::entries())
            if (e.caption == QStringLiteral("GDB파일뷰어®")) entry = &e;
        QVERIFY(entry);
        QCOMPARE(int(entry->action), int(WindowDispatch::Action::StartProgram));
        const QFileInfo program(QStringLiteral(VZ_BUILT_HOME "/") + entry->program);
        QVERIFY2(program.isFile() && program.isExecutable(), qPrintable(program.filePath()));
    }
};

QTEST_MAIN(TestTerravueViewer)
#include "tst_terravue_viewer.moc"
