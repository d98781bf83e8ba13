// The bounds of what a survey file may hold agree from the file to the model the viewer is handed,
// each tried at its limit and one past it, with ASCII, Korean, Korean written as conjoining jamo
// (as macOS writes names) and emoji: a text is cut once, in the reader, in characters as a person
// counts them (never inside one, never half a surrogate pair), its whole length said in the same
// measure, and what the reader hands on passes every later check whole; the label field is kept
// wherever it stands among the fields; the layer bound counts the layers that draw something, a
// ZIP's Shapefile sets among them, and a file that draws nothing within the layers looked at says
// so; a ZIP's members are its files, not its folders; a path GDAL cannot hold is left out with its
// reason, whatever descriptor the file got, and a path with '}' or of any length is read; a file
// within every bound is never refused as damaged.
#include "descriptor_limits.h"
#include "gis_fixtures.h"
#include "gis_hostile.h"
#include "gis_made.h"
#include "graphemes.h"
#include "gis/gis_model_io.h"
#include "gis/gis_reader.h"
#include "gis/gis_reader_internal.h"
#include "platform/text_codec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QStringList kScripts{"ASCII", "Korean", "decomposed Korean", "emoji"};

// `n` characters of a script, each one character as a person counts it: a letter, a syllable, a
// syllable of two or three conjoining jamo, a thumb with its skin tone (two code points, four
// UTF-16 units), or a letter under so many marks ("a letter under 7 marks").
QString characters(const QString& script, int n) {
    QString out;
    for (int i = 0; i < n; ++i) {
        const QChar syllable(char16_t(0xAC00 + (i * 29) % 11172));
        if (script == "ASCII") out += QChar(char16_t(u'a' + i % 26));
        else if (script == "Korean") out += syllable;
        else if (script == "decomposed Korean") out += QString(syllable).normalized(QString::NormalizationForm_D);
        else if (script == "emoji") out += QString::fromUtf8("\U0001F44D\U0001F3FD");
        else out += QChar(u'a') + QString(script.section(QLatin1Char(' '), 3, 3).toInt(), QChar(0x0301));
    }
    return out;
}

QString wholeNote(qint64 whole) { return QStringLiteral("… (전체 %1자)").arg(QLocale(QLocale::English).toString(whole)); }

// A model written as the reader process writes it and read back as the viewer's side reads it.
std::shared_ptr<Gis::Model> handedOver(const Gis::Model& m, QString* why) {
    const int fd = memfd_create("test-model", MFD_CLOEXEC);
    if (fd < 0 || !Gis::writeModel(m, fd, why)) return nullptr;
    const off_t size = lseek(fd, 0, SEEK_END);
    auto back = Gis::readModel(fd, size, why);
    ::close(fd);
    return back;
}

int openDescriptors() { return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size()); }

QStringList names(const Gis::Model& m) {
    QStringList out;
    for (const Gis::Layer& l : m.layers) out << l.name;
    return out;
}

// The child's side of checkedAlone: what the check (and, with `read`, the read) makes of the ZIP
// `path`, written to standard output.
int checkAlone(const QString& path, bool read) {
    GisReader::setUp();
    QString why;
    const QList<GisReader::Source> sources = GisReader::datasetPaths(path, &why);
    QJsonObject seen{{"why", why}, {"sources", int(sources.size())}};
    if (sources.size() == 1) {
        seen["entry"] = sources[0].entry;
        seen["refused"] = sources[0].refused;
    }
    if (read) {
        GisReader r;
        const bool ok = r.read(path);
        seen["error"] = ok ? QString() : r.error();
        if (ok) {
            seen["layers"] = QJsonArray::fromStringList(names(*r.model()));
            seen["features"] = r.model()->layers.empty() ? 0 : r.model()->layers[0].features();
        }
    }
    std::fputs(QJsonDocument(seen).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}

// What the check of a ZIP (and, with `read`, its read) makes of `path` in a process of its own,
// as the reader process makes it (one file a process); empty, with the child's output in
// `*output`, when it gives no answer. (GDAL keeps the listing of each ZIP it looked through for
// the process's life, under the path it read it through, "/proc/self/fd/N": a ZIP read later
// through the same descriptor number, as another test's was, is listed whole again where a
// first process opens its first member at once, and GDAL grows a listing one entry at a time,
// which under AddressSanitizer takes minutes for tens of thousands of entries.)
QJsonObject checkedAlone(const QString& path, bool read, QString* output) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VZ_CHECK_ZIP_ALONE"), path);
    env.insert(QStringLiteral("VZ_CHECK_ZIP_READ"), read ? QStringLiteral("1") : QStringLiteral("0"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForFinished(240000)) child.kill();
    child.waitForFinished();
    const QByteArray out = child.readAllStandardOutput();
    *output = QString::fromUtf8(out + child.readAllStandardError());
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) return QJsonObject();
    return QJsonDocument::fromJson(out).object();
}

} // namespace

class TestGisBounds : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;

private Q_SLOTS:
    void initTestCase() {
        GisReader::setUp();
        for (const QString& script : kScripts + QStringList{"a letter under 7 marks"})
            QCOMPARE(icuCharacterCount(characters(script, 13)), 13);   // (each one character as a person counts it)
    }

    // One cut of a text, in characters, at each bound: a name (80), a value (300), a map label
    // (40); a text within the bound whole, one character more cut after the first characters with
    // the whole length. A character of many code points counts as one, and what is kept is also
    // bounded in UTF-16 units (a letter under marks). The reader's cut from the file's bytes (UTF-8,
    // and windows-949) is the same; what it hands on passes the later checks whole.
    void aTextIsCutOnceInCharacters_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("most");
        QTest::addColumn<int>("chars");
        QTest::addColumn<int>("kept");
        for (const QString& script : kScripts)
            for (const int most : {Gis::kMaxNameChars, Gis::kMaxValueChars, Gis::kMaxLabelChars}) {
                QTest::addRow("%s, %d of %d", qPrintable(script), most, most) << script << most << most << most;
                QTest::addRow("%s, %d of %d", qPrintable(script), most + 1, most) << script << most << most + 1 << most;
            }
        QTest::newRow("a letter under 7 marks, 300 of 300 (the units bound)") << "a letter under 7 marks" << 300 << 300 << 300;
        QTest::newRow("a letter under 8 marks, 300 of 300 (past the units bound)") << "a letter under 8 marks" << 300 << 300 << 2400 / 9;
        QTest::newRow("a letter under 8 marks, 80 of 80") << "a letter under 8 marks" << 80 << 80 << 640 / 9;
        QTest::newRow("one letter under 5,000 marks") << "a letter under 5000 marks" << 80 << 1 << 0;
    }
    void aTextIsCutOnceInCharacters() {
        QFETCH(QString, script);
        QFETCH(int, most);
        QFETCH(int, chars);
        QFETCH(int, kept);
        const QString text = characters(script, chars);
        const bool label = most == Gis::kMaxLabelChars;
        const QString expected = kept == chars ? text : characters(script, kept) + (label ? QStringLiteral("…") : wholeNote(chars));
        const QByteArray utf8 = text.toUtf8();
        // (the same whether the text is decided by itself or with the rest of its table)
        using Encoding = TextCodec::Encoding;
        if (label) {
            for (const Encoding e : {Encoding::Guess, Encoding::Utf8}) QCOMPARE(GisRead::fileLabel(utf8.constData(), e), expected);
            return;
        }
        QCOMPARE(Gis::cutText(text, most), expected);
        for (const Encoding e : {Encoding::Guess, Encoding::Utf8}) QCOMPARE(GisRead::fileText(utf8.constData(), most, e), expected);
        if (script == "Korean")
            for (const Encoding e : {Encoding::Guess, Encoding::Windows949})
                QCOMPARE(GisRead::fileText(TextCodec::encodeWindows949(text).constData(), most, e), expected);
        // what the reader hands on is what the reader can send: it passes whole, never cut again
        QVERIFY(Gis::withinCut(expected, most));
        QCOMPARE(Gis::boundText(expected, most), expected);
        // and a text the reader would have cut is not
        QCOMPARE(Gis::withinCut(text, most), kept == chars);
        QCOMPARE(Gis::boundText(text, most), expected);
        // in bytes: within what the model and the answer line are checked against
        QVERIFY(expected.size() <= Gis::cutTextUnits(most));
    }

    // The bounds of a file's texts from the file to the model handed over: a layer named, a field
    // named, a value and a lot number (the map label) at each bound and one past it. Each comes cut
    // once, and the model with it is never refused as damaged.
    void textsAtTheirBoundsFromTheFileToTheModel_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("chars");
        QTest::addColumn<int>("kept");
        const QList<QPair<QString, int>> bounds{{"layer name", Gis::kMaxNameChars}, {"field name", Gis::kMaxNameChars},
                                                {"value", Gis::kMaxValueChars}, {"label", Gis::kMaxLabelChars}};
        for (const auto& [what, most] : bounds)
            for (const QString& script : kScripts) {
                QTest::addRow("%s, %s, %d", qPrintable(what), qPrintable(script), most) << what << script << most << most;
                QTest::addRow("%s, %s, %d", qPrintable(what), qPrintable(script), most + 1) << what << script << most + 1 << most;
            }
    }
    void textsAtTheirBoundsFromTheFileToTheModel() {
        QFETCH(QString, what);
        QFETCH(QString, script);
        QFETCH(int, chars);
        QFETCH(int, kept);
        const QString text = characters(script, chars);
        const QString cut = kept == chars ? text : characters(script, kept) + (what == "label" ? QStringLiteral("…") : wholeNote(chars));
        GisMade::LayerSpec spec;
        spec.name = what == "layer name" ? text : QStringLiteral("parcels");
        spec.fields = {"JIBUN", what == "field name" ? text : QStringLiteral("remark")};
        spec.rows = {{what == "label" ? text : QStringLiteral("12-3"), what == "value" ? text : QStringLiteral("x")}};
        const QString path = GisMade::gpkg(tmp.filePath("texts.gpkg"), {spec});
        QVERIFY(!path.isEmpty());
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Layer& l = r.model()->layers.at(0);
        const GisReader::Attributes a = r.attributes(l.source, l.index, l.fid[0]);
        QVERIFY(a.found);
        if (what == "layer name") QCOMPARE(l.name, cut);
        if (what == "field name") QCOMPARE(l.fields.value(1), cut);
        if (what == "field name") QCOMPARE(a.fields.value(1).first, cut);
        if (what == "value") QCOMPARE(a.fields.value(1).second, cut);
        if (what == "label") QCOMPARE(l.label(0), cut);
        // the answer passes the process's check whole; the model is handed over whole
        for (const auto& [name, value] : a.fields) QVERIFY(Gis::withinCut(name, Gis::kMaxNameChars) && Gis::withinCut(value, Gis::kMaxValueChars));
        QString why;
        const auto back = handedOver(*r.model(), &why);
        QVERIFY2(back, qPrintable(why));
        QCOMPARE(back->layers.at(0).name, l.name);
        QCOMPARE(back->layers.at(0).fields, l.fields);
        QCOMPARE(back->layers.at(0).label(0), l.label(0));
    }

    // The texts of a model as long as the reader makes them (a name at its units bound, of
    // characters of three UTF-8 bytes each unit, with a reason beside it in a note) are handed
    // over whole; a model text beyond that is refused.
    void theLongestTextsTheReaderMakesAreHandedOver() {
        // (a syllable under nine enclosing marks: ten units of three bytes each)
        const QString longest = GisRead::fileText(QString(QChar(u'가') + QString(9, QChar(0x20DD))).repeated(300).toUtf8().constData(), Gis::kMaxNameChars,
                                                  TextCodec::Encoding::Utf8);
        QVERIFY2(longest.size() > Gis::cutUnits(Gis::kMaxNameChars) - 10, qPrintable(QString::number(longest.size())));
        QVERIFY(longest.toUtf8().size() > 3 * Gis::cutUnits(Gis::kMaxNameChars) - 30);
        Gis::Model m;
        m.leftOutLayers << longest + QStringLiteral(": 좌표계를 변환할 수 없음");
        m.leftOutLayerCount = 1;
        m.undefinedSrsLayers << longest;
        m.undefinedSrsLayerCount = 1;
        m.layers.emplace_back().firstPart.push_back(0);   // (the layer drawn without a system)
        m.srsName = longest;
        QString why;
        const auto back = handedOver(m, &why);
        QVERIFY2(back, qPrintable(why));
        QCOMPARE(back->leftOutLayers, m.leftOutLayers);
        QCOMPARE(back->srsName, longest);
        m.srsName = QString(1366, QChar(u'가'));   // 4,098 bytes: no text the reader makes
        QVERIFY(!handedOver(m, &why));
    }

    // The field that labels the map kept wherever it stands: JIBUN as the 60th, 61st or 75th
    // field of 75 (the model names the first 60), or, with no field of a label's name, the first
    // text field after 60 or 200 fields of numbers. The parcels are drawn with their lot numbers,
    // the model handed over whole, the fields beyond the first 60 counted.
    void theLabelFieldIsKeptWhereverItStands_data() {
        QTest::addColumn<int>("fields");
        QTest::addColumn<int>("labelAt");
        QTest::addColumn<bool>("numbers");
        QTest::newRow("JIBUN the 60th of 75 fields") << 75 << 59 << false;
        QTest::newRow("JIBUN the 61st of 75 fields") << 75 << 60 << false;
        QTest::newRow("JIBUN the 75th of 75 fields") << 75 << 74 << false;
        QTest::newRow("JIBUN the 60th of 60 fields") << 60 << 59 << false;
        QTest::newRow("a text field after 59 fields of numbers") << 60 << 59 << true;
        QTest::newRow("a text field after 60 fields of numbers") << 61 << 60 << true;
        QTest::newRow("a text field after 200 fields of numbers") << 201 << 200 << true;
    }
    void theLabelFieldIsKeptWhereverItStands() {
        QFETCH(int, fields);
        QFETCH(int, labelAt);
        QFETCH(bool, numbers);
        GisMade::LayerSpec spec;
        spec.name = QStringLiteral("parcels");
        for (int i = 0; i < fields; ++i) {
            spec.fields << (i == labelAt ? (numbers ? QStringLiteral("memo") : QStringLiteral("JIBUN")) : QStringLiteral("f%1").arg(i));
            if (numbers && i != labelAt) spec.numbers << i;
        }
        for (const char* lot : {"12-3", "12-4", "13"}) {
            QStringList row;
            for (int i = 0; i < fields; ++i) row << (i == labelAt ? QString(lot) : QString::number(i));
            spec.rows << row;
        }
        const QString path = GisMade::gpkg(tmp.filePath("fields.gpkg"), {spec});
        QVERIFY(!path.isEmpty());
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Layer& l = r.model()->layers.at(0);
        QCOMPARE(l.fieldCount, fields);
        QCOMPARE(l.fields.size(), std::min(fields, Gis::kMaxAttributeFields));
        QCOMPARE(l.labelField, labelAt);
        QCOMPARE((QStringList{l.label(0), l.label(1), l.label(2)}), (QStringList{"12-3", "12-4", "13"}));
        QString why;
        const auto back = handedOver(*r.model(), &why);
        QVERIFY2(back, qPrintable(why));
        QCOMPARE(back->layers.at(0).labelField, labelAt);
        QCOMPARE(back->layers.at(0).label(2), QString("13"));
        const GisReader::Attributes a = r.attributes(l.source, l.index, l.fid[1]);
        QCOMPARE(a.fields.size(), std::min(fields, Gis::kMaxAttributeFields));
        QCOMPARE(a.more, std::max(0, fields - Gis::kMaxAttributeFields));
        if (labelAt < Gis::kMaxAttributeFields) QCOMPARE(a.fields.at(labelAt).second, QString("12-4"));
    }

    // The layer bound counts what is drawn: layers without rows, or with rows none of which has a
    // shape, before the parcels are not counted; layers that draw beyond kMaxLayers are counted as
    // such, and those after them with nothing to draw are not (the note names only what was left
    // out); layers beyond the first kMaxLayersLooked are not looked at, counted apart, and a file
    // that draws nothing within them says so.
    void theLayerBoundCountsWhatIsDrawn_data() {
        QTest::addColumn<int>("empty");
        QTest::addColumn<bool>("rowsWithoutShapes");
        QTest::addColumn<int>("drawing");
        QTest::addColumn<int>("drawn");
        QTest::addColumn<int>("beyond");
        QTest::addColumn<int>("notLooked");
        QTest::addColumn<int>("emptyAfter");
        const int bound = Gis::kMaxLayers, looked = Gis::kMaxLayersLooked;
        QTest::addRow("%d layers without rows, then parcels", bound) << bound << false << 1 << 1 << 0 << 0 << 0;
        QTest::addRow("%d layers of rows without a shape, then parcels", bound) << bound << true << 1 << 1 << 0 << 0 << 0;
        QTest::addRow("%d layers drawn", bound) << 0 << false << bound << bound << 0 << 0 << 0;
        QTest::addRow("%d layers drawn", bound + 1) << 0 << false << bound + 1 << bound << 1 << 0 << 0;
        QTest::newRow("300 layers drawn") << 0 << false << 300 << bound << 300 - bound << 0 << 0;
        QTest::addRow("%d layers drawn, then 10 without rows", bound) << 0 << false << bound << bound << 0 << 0 << 10;
        QTest::addRow("%d layers drawn, then 10 without rows", bound + 1) << 0 << false << bound + 1 << bound << 1 << 0 << 10;
        QTest::addRow("%d layers drawn, then 10 of rows without a shape", bound) << 0 << true << bound << bound << 0 << 0 << 10;
        QTest::addRow("%d layers without rows, then parcels", looked - 1) << looked - 1 << false << 1 << 1 << 0 << 0 << 0;
        QTest::addRow("%d layers without rows, then parcels", looked) << looked << false << 1 << 0 << 0 << 1 << 0;
    }
    void theLayerBoundCountsWhatIsDrawn() {
        QFETCH(int, empty);
        QFETCH(bool, rowsWithoutShapes);
        QFETCH(int, drawing);
        QFETCH(int, drawn);
        QFETCH(int, beyond);
        QFETCH(int, notLooked);
        QFETCH(int, emptyAfter);
        QList<GisMade::LayerSpec> layers;
        auto addEmpty = [&](int n, const QString& name) {
            for (int i = 0; i < n; ++i) {
                GisMade::LayerSpec spec;
                spec.name = name.arg(i);
                if (rowsWithoutShapes) spec.rows = {{}};
                spec.shapes = false;
                layers << spec;
            }
        };
        addEmpty(empty, QStringLiteral("empty%1"));
        for (int i = 0; i < drawing; ++i) {
            GisMade::LayerSpec spec;
            spec.name = QStringLiteral("p%1").arg(i);
            spec.type = wkbPoint;
            spec.rows = {{}};
            spec.x = 198700 + i;
            layers << spec;
        }
        addEmpty(emptyAfter, QStringLiteral("after%1"));
        const QString path = GisMade::gpkg(tmp.filePath("layers.gpkg"), layers);
        QVERIFY(!path.isEmpty());
        GisReader r;
        if (drawn == 0) {
            QVERIFY(!r.read(path));
            QVERIFY2(r.error().startsWith("nothing to draw in the first 1024 layers looked at: "), qPrintable(r.error()));
            QVERIFY2(r.error().contains(QStringLiteral("레이어 %1개: 한 파일에서 1,024개까지 살펴봄").arg(notLooked)), qPrintable(r.error()));
            return;
        }
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Model& m = *r.model();
        QCOMPARE(int(m.layers.size()), drawn);
        QCOMPARE(m.layers.front().name, QString("p0"));
        QCOMPARE(m.layers.back().name, QStringLiteral("p%1").arg(drawn - 1));
        QCOMPARE(m.layersBeyondBound, beyond);
        QCOMPARE(m.layersBeyondLook, notLooked);
        QCOMPARE(m.leftOutLayerCount, beyond + notLooked);
        QCOMPARE(m.featuresWithoutShape, rowsWithoutShapes ? empty : 0);
        QVERIFY(m.leftOutLayers.isEmpty());
        QList<QPair<QString, std::int64_t>> note;
        if (beyond > 0) note << qMakePair(QStringLiteral("레이어 %1개: 한 파일에서 256개까지 그림").arg(beyond), std::int64_t(beyond));
        QCOMPARE(Gis::leftOutEntries(m), note);
        QString why;
        QVERIFY2(handedOver(m, &why), qPrintable(why));
    }

    // A ZIP's Shapefile sets are layers under the same bound: 101 of them drawn, 300 drawn to the
    // bound and the rest counted, beyond the layers looked at counted apart; sets whose index holds
    // no record are not counted. Never more than a few sets are held open (each holds its files),
    // and the attributes of the first set come after the last is read.
    void shapefileSetsAreLayersUnderTheSameBound_data() {
        QTest::addColumn<int>("sets");
        QTest::addColumn<int>("emptySets");
        QTest::addColumn<int>("drawn");
        QTest::addColumn<int>("beyond");
        QTest::addColumn<int>("notLooked");
        QTest::newRow("101 sets") << 101 << 0 << 101 << 0 << 0;
        QTest::addRow("%d sets", Gis::kMaxLayers) << Gis::kMaxLayers << 0 << Gis::kMaxLayers << 0 << 0;
        QTest::addRow("%d sets", Gis::kMaxLayers + 1) << Gis::kMaxLayers + 1 << 0 << Gis::kMaxLayers << 1 << 0;
        QTest::newRow("300 sets") << 300 << 0 << Gis::kMaxLayers << 300 - Gis::kMaxLayers << 0;
        QTest::addRow("%d sets without records, then 2", Gis::kMaxLayers) << 2 << Gis::kMaxLayers << 2 << 0 << 0;
        QTest::addRow("%d sets", Gis::kMaxLayersLooked + 1) << Gis::kMaxLayersLooked + 1 << 0 << Gis::kMaxLayers
                                                            << Gis::kMaxLayersLooked - Gis::kMaxLayers << 1;
        QTest::addRow("%d sets without records, then 1", Gis::kMaxLayersLooked - 1) << 1 << Gis::kMaxLayersLooked - 1 << 1 << 0 << 0;
        QTest::addRow("%d sets without records, then 1", Gis::kMaxLayersLooked) << 1 << Gis::kMaxLayersLooked << 0 << 0 << 1;
    }
    void shapefileSetsAreLayersUnderTheSameBound() {
        QFETCH(int, sets);
        QFETCH(int, emptySets);
        QFETCH(int, drawn);
        QFETCH(int, beyond);
        QFETCH(int, notLooked);
        QList<QPair<QString, bool>> named;
        for (int i = 0; i < sets; ++i) named << qMakePair(QStringLiteral("set%1").arg(i, 4, 10, QLatin1Char('0')), true);
        QTemporaryDir dir;
        QString path = GisMade::shapefileSetsZip(dir.filePath("sets.zip"), named);
        QVERIFY(!path.isEmpty());
        if (emptySets > 0) {   // sets whose index and shapes hold no record, before the others
            QList<GisHostile::Member> members;
            for (int i = 0; i < emptySets; ++i)
                for (const char* ext : {".shp", ".shx"})
                    members << GisHostile::Member{"empty" + QByteArray::number(i) + ext, GisHostile::shapefileHeader(100), 0, '\0', {}};
            for (const auto& [set, withPrj] : named)
                for (const char* ext : {".shp", ".shx", ".dbf", ".prj"})
                    members << GisHostile::Member{(set + QLatin1String(ext)).toUtf8(),
                                                  GisMade::zipMember("korean_shp_cpg.zip", QStringLiteral("parcels") + QLatin1String(ext)), 0, '\0', {}};
            path = GisHostile::writeZip(dir.filePath("empty_first.zip"), members);
            QVERIFY(!path.isEmpty());
        }
        const int before = openDescriptors();
        GisReader r;
        if (drawn == 0) {   // (the only set that draws is beyond those looked at)
            QVERIFY(!r.read(path));
            QVERIFY2(r.error().startsWith("nothing to draw in the first 1024 layers looked at: "), qPrintable(r.error()));
            QVERIFY2(r.error().contains(QStringLiteral("레이어 %1개: 한 파일에서 1,024개까지 살펴봄").arg(notLooked)), qPrintable(r.error()));
            return;
        }
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Model& m = *r.model();
        QCOMPARE(int(m.layers.size()), drawn);
        QCOMPARE(m.layers.front().name, QString("set0000"));
        QCOMPARE(m.layersBeyondBound, beyond);
        QCOMPARE(m.layersBeyondLook, notLooked);
        QCOMPARE(m.leftOutLayerCount, beyond + notLooked);
        QCOMPARE(m.srsEpsg, 5186);
        QVERIFY(m.undefinedSrsLayers.isEmpty());
        QVERIFY2(openDescriptors() - before < 200, qPrintable(QString::number(openDescriptors() - before)));
        QCOMPARE(r.featureAttributes(0, 2).value(1), qMakePair(QString("JIMOK"), QString("답")));
        QCOMPARE(r.featureAttributes(drawn - 1, 2).value(1), qMakePair(QString("JIMOK"), QString("답")));
        QString why;
        QVERIFY2(handedOver(m, &why), qPrintable(why));
    }

    // A ZIP's members are its files: its folders do not count against the bound of 20,000 members
    // (19,990 files in 20 folders are read and drawn, 20,000 taken, 20,001 refused), its entries,
    // folders among them, against one of their own: as many as those files each in a folder of its
    // own (40,000 taken, 40,001 refused). Each ZIP is checked (and read) as the reader process
    // checks a file, in a process of its own (checkedAlone).
    void aZipsMembersAreItsFiles_data() {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("folders");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<bool>("read");
        QTest::newRow("19,990 files in 20 folders") << 19990 << 20 << "" << true;
        QTest::newRow("20,000 files in 20 folders") << 20000 << 20 << "" << false;
        QTest::newRow("20,001 files in 20 folders") << 20001 << 20 << "a ZIP of more than 20000 members" << false;
        QTest::newRow("20,000 files, 20,000 folders") << 20000 << 20000 << "" << false;
        QTest::newRow("20,000 files, 20,001 folders") << 20000 << 20001 << "a ZIP of more than 40000 entries" << false;
    }
    void aZipsMembersAreItsFiles() {
        QFETCH(int, files);
        QFETCH(int, folders);
        QFETCH(QString, refused);
        QFETCH(bool, read);
        // a GeoJSON of one point at the root, the other files spread over the folders
        QList<GisHostile::Member> members{GisHostile::Member{
            "survey.geojson", R"({"type": "FeatureCollection", "name": "points", "features": [{"type": "Feature", "properties": {"PNO": "1"},
                "geometry": {"type": "Point", "coordinates": [127.0, 37.5]}}]})", 0, '\0', {}}};
        for (int k = 0; k < folders; ++k) members << GisHostile::Member{"d" + QByteArray::number(k) + "/", {}, 0, '\0', {}};
        for (int i = 0; members.size() < files + folders; ++i)
            members << GisHostile::Member{"d" + QByteArray::number(i % folders) + "/f" + QByteArray::number(i) + ".txt", "x", 0, '\0', {}};
        QTemporaryDir dir;
        const QString path = GisHostile::writeZip(dir.filePath("members.zip"), members);
        QVERIFY(!path.isEmpty());
        QString output;
        const QJsonObject seen = checkedAlone(path, read, &output);
        QVERIFY2(!seen.isEmpty(), qPrintable(output));
        QCOMPARE(seen["why"].toString(), refused);
        QCOMPARE(seen["sources"].toInt(), refused.isEmpty() ? 1 : 0);
        if (!refused.isEmpty()) return;
        QCOMPARE(seen["entry"].toString(), QString("survey.geojson"));
        QCOMPARE(seen["refused"].toString(), QString());
        if (!read) return;
        QCOMPARE(seen["error"].toString(), QString());
        QCOMPARE(seen["layers"].toVariant().toStringList(), QStringList{"points"});
        QCOMPARE(seen["features"].toInt(), 1);
    }

    // The reference system is the first defined one of a layer that draws something: a layer of
    // rows without a shape in GDA94 before parcels in EPSG:5186 gives nothing (the parcels in
    // metres, the foot says so); an empty layer in a system before parcels without one leaves the
    // model without a system; a layer without a system and without rows is not named as drawn as
    // its coordinates stand.
    void theReferenceIsTheFirstSystemOfALayerDrawn_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("epsg");
        QTest::addColumn<QStringList>("undefined");
        QTest::addColumn<qint64>("withoutShape");
        QTest::newRow("12 rows without a shape in GDA94, then parcels in EPSG:5186") << "gda94 rows" << 5186 << QStringList() << qint64(12);
        QTest::newRow("a layer in GDA94 without rows, then parcels in EPSG:5186") << "gda94 empty" << 5186 << QStringList() << qint64(0);
        QTest::newRow("12 rows without a shape in GDA94, then parcels without a system") << "gda94 rows, undefined" << 0 << QStringList{"parcels"} << qint64(12);
        QTest::newRow("a layer without a system or rows, parcels in EPSG:5186, points without a system")
            << "hole" << 5186 << QStringList{"points"} << qint64(0);
        QTest::newRow("parcels in EPSG:5174, then 12 rows without a shape in GDA94, then points in EPSG:5186")
            << "reference drawn" << 5174 << QStringList() << qint64(12);
    }
    void theReferenceIsTheFirstSystemOfALayerDrawn() {
        QFETCH(QString, kind);
        QFETCH(int, epsg);
        QFETCH(QStringList, undefined);
        QFETCH(qint64, withoutShape);
        GisMade::LayerSpec empty, parcels, points;
        empty.name = QStringLiteral("hole");
        empty.epsg = kind == "hole" ? 0 : 4283;
        empty.shapes = false;
        if (kind.contains("rows")) empty.rows = QList<QStringList>(12, QStringList());
        parcels.name = QStringLiteral("parcels");
        parcels.epsg = kind == "gda94 rows, undefined" ? 0 : 5186;
        parcels.rows = {{}, {}};
        points.name = QStringLiteral("points");
        points.epsg = 0;
        points.type = wkbPoint;
        points.rows = {{}};
        QList<GisMade::LayerSpec> layers{empty, parcels};
        if (kind == "hole") layers << points;
        if (kind == "reference drawn") {
            // (parcels in EPSG:5174, where the EPSG:5186 points are transformed to)
            GisMade::LayerSpec first = parcels;
            first.name = QStringLiteral("old");
            first.epsg = 5174;
            first.x = 198770 - 5;
            empty.rows = QList<QStringList>(12, QStringList());
            points.epsg = 5186;
            layers = {first, empty, points};
        }
        const QString path = GisMade::gpkg(tmp.filePath("reference.gpkg"), layers);
        QVERIFY(!path.isEmpty());
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Model& m = *r.model();
        QCOMPARE(m.srsEpsg, epsg);
        QCOMPARE(m.srsName.isEmpty(), epsg == 0);
        QVERIFY(!m.geographic);
        QCOMPARE(m.undefinedSrsLayers, undefined);
        QCOMPARE(m.undefinedSrsLayerCount, undefined.size());
        QCOMPARE(m.featuresWithoutShape, withoutShape);
        QVERIFY2(m.extent.left() > 100000 && m.extent.top() > 100000, qPrintable(QString::number(m.extent.left())));   // metres, not degrees
        QVERIFY(!names(m).contains("hole"));
    }

    // A path inside a ZIP longer than GDAL's path buffers hold is never handed to it (GDAL would
    // lose the .prj beside it and draw the set as if it had no system): that set is left out with
    // its reason, named (cut when its name is that long); the others are drawn. A set in a folder
    // short enough is drawn in its system; a geodatabase that long refuses the file with the reason.
    void aPathGdalCannotHoldIsLeftOutWithItsReason_data() {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("leftOut");
        QTest::newRow("a set in a folder of 650 syllables") << QString(650, QChar(u'가')) + "/parcels" << "";
        QTest::newRow("a set in a folder of 700 syllables") << QString(700, QChar(u'가')) + "/parcels" << "parcels: ZIP 안의 경로가 너무 김";
        QTest::newRow("a set named by 700 syllables") << QString(700, QChar(u'나'))
                                                      << QString(Gis::kMaxNameChars, QChar(u'나')) + wholeNote(700) + ": ZIP 안의 경로가 너무 김";
        QTest::newRow("a set in a folder of 2,100 ASCII letters") << QString(2100, QLatin1Char('f')) + "/parcels" << "parcels: ZIP 안의 경로가 너무 김";
    }
    void aPathGdalCannotHoldIsLeftOutWithItsReason() {
        QFETCH(QString, set);
        QFETCH(QString, leftOut);
        QTemporaryDir dir;
        const QString path = GisMade::shapefileSetsZip(dir.filePath("long.zip"), {{set, true}, {"roads", true}});
        QVERIFY(!path.isEmpty());
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Model& m = *r.model();
        QCOMPARE(m.srsEpsg, 5186);
        QVERIFY2(m.undefinedSrsLayers.isEmpty(), qPrintable(m.undefinedSrsLayers.join(" / ")));
        if (leftOut.isEmpty()) {
            QCOMPARE(names(m), QStringList({"parcels", "roads"}));
            QVERIFY(m.leftOutLayers.isEmpty());
        } else {
            QCOMPARE(names(m), QStringList{"roads"});
            QCOMPARE(m.leftOutLayers, QStringList{leftOut});
            QCOMPARE(m.leftOutLayerCount, 1);
        }
        for (const Gis::Layer& l : m.layers) QCOMPARE(l.features(), 6);
    }

    // The bound itself, at and one past it, whatever the number of the descriptor the reader's file
    // gets (a runner may start the tests with more open): the handle counts as wide as a
    // descriptor's number can be, so a set whose path in the ZIP leaves room for it in 2,015 bytes
    // is handed to GDAL, one a byte longer not, with the file at descriptor 99 or 100, 999 or 1000.
    // A geodatabase folder past it refuses the file.
    void theGdalPathBoundAtItsLimit_data() {
        QTest::addColumn<int>("descriptor");
        for (const int d : {99, 100, 999, 1000}) QTest::addRow("the file at descriptor %d", d) << d;
    }
    void theGdalPathBoundAtItsLimit() {
        QFETCH(int, descriptor);
        // (the limit holding the descriptors below it and those GDAL opens beside it)
        rlimit before{};
        const bool enough = vztest::descriptorLimitAtLeast(rlim_t(descriptor) + 64, &before);
        const auto putBack = qScopeGuard([&before] { ::setrlimit(RLIMIT_NOFILE, &before); });
        if (!enough)
            VZ_SKIP_FOR_THIS_MACHINE(QStringLiteral("the hard limit of %1 descriptors, which this account cannot raise, holds no descriptor %2")
                                         .arg(qulonglong(before.rlim_max))
                                         .arg(descriptor));
        QTemporaryDir dir;
        // (the room left beside the handle at its widest, the set's folder and "/parcels.shp")
        const int room = GisReader::kMaxGdalPathBytes - int(std::strlen("/vsizip/{/proc/self/fd/2147483647}/")) - int(std::strlen("/parcels.shp"));
        const QString atZip = GisMade::shapefileSetsZip(dir.filePath("at.zip"), {{QString(room, QLatin1Char('f')) + "/parcels", true}});
        const QString pastZip = GisMade::shapefileSetsZip(dir.filePath("past.zip"), {{QString(room + 1, QLatin1Char('f')) + "/parcels", true}});
        QVERIFY(!atZip.isEmpty() && !pastZip.isEmpty());
        // Every descriptor below `descriptor` held: the reader's file gets that one.
        std::vector<int> held;
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
            held.push_back(fd);
            if (fd >= descriptor - 1) break;
        }
        const auto release = qScopeGuard([&] {
            for (const int fd : held) ::close(fd);
        });
        QVERIFY2(!held.empty() && held.back() == descriptor - 1, qPrintable(QString::number(held.empty() ? -1 : held.back())));
        const QByteArray handle = "/proc/self/fd/" + QByteArray::number(descriptor) + "}/";
        {
            const GisReader::Source at = GisReader::datasetPaths(atZip).value(0);
            QVERIFY2(at.path.contains(handle), at.path.left(40).constData());
            QVERIFY2(at.refused.isEmpty(), qPrintable(at.refused));
        }
        const GisReader::Source past = GisReader::datasetPaths(pastZip).value(0);
        QVERIFY2(past.path.contains(handle), past.path.left(40).constData());
        QCOMPARE(past.refused, QString("ZIP 안의 경로가 너무 김"));

        QList<GisHostile::Member> gdb;
        for (const char* member : {"a00000001.gdbtable", "a00000001.gdbtablx"})
            gdb << GisHostile::Member{QString(700, QChar(u'가')).toUtf8() + "/survey.gdb/" + member, "x", 0, '\0', {}, true};
        const QString zip = GisHostile::writeZip(dir.filePath("gdb.zip"), gdb);
        QString why;
        QVERIFY(GisReader::datasetPaths(zip, &why).isEmpty());
        QVERIFY2(why.contains("inside the ZIP is") && why.contains("GDAL holds at most"), qPrintable(why));
        GisReader r;
        QVERIFY(!r.read(zip));
        QCOMPARE(r.error(), why);
    }

    // The file is opened once, as a regular file, and GDAL reads it through that handle: a '}' in
    // any folder of its path (the program's own folder, where the work copy lies), or a path of
    // 3 KB, refuses no survey file; a layer GDAL names after the file is named after the file. A
    // named pipe is refused at once, never waited on.
    void aFileUnderAnyPathIsRead_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("layers");
        QTest::newRow("a zipped geodatabase under '}'") << "survey_fgdb.zip" << "pro}gram/Lib" << QStringList{"parcels", "boundary_points", "lines"};
        QTest::newRow("Shapefile sets under '{…}'") << "two_shp_sets.zip" << "a{b}c/Lib" << QStringList{"parcels", "boundary_points", "lines"};
        QTest::newRow("a GeoPackage under '}'") << "survey.gpkg" << "x}/Lib" << QStringList{"parcels", "curves", "points3d"};
        QTest::newRow("a GeoJSON without a name under '}'") << "noname" << "x}/Lib" << QStringList{"GDBTEMP"};
        QTest::newRow("a zipped geodatabase 3 KB deep") << "survey_fgdb.zip" << QString(QString(80, QChar(u'경')) + "/").repeated(13) + "Lib"
                                                        << QStringList{"parcels", "boundary_points", "lines"};
    }
    void aFileUnderAnyPathIsRead() {
        QFETCH(QString, fixture);
        QFETCH(QString, folder);
        QFETCH(QStringList, layers);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(folder));
        const QString work = dir.filePath(folder + "/GDBTEMP.gdb");
        if (fixture == "noname") {
            QFile f(work);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(R"({"type": "FeatureCollection", "features": [{"type": "Feature", "properties": {"JIBUN": "1"},
                "geometry": {"type": "Point", "coordinates": [127.0, 37.5]}}]})");
        } else {
            QVERIFY(QFile::copy(gisFixture(fixture), work));
        }
        GisReader r;
        QVERIFY2(r.read(work), qPrintable(r.error()));
        QStringList got = names(*r.model());
        got.sort();
        layers.sort();
        QCOMPARE(got, layers);
        const Gis::Layer& l = r.model()->layers.at(0);
        QVERIFY(r.attributes(l.source, l.index, l.fid[0]).found);
        QVERIFY(r.openForAttributes(work));
        QVERIFY(r.attributes(l.source, l.index, l.fid[0]).found);
    }
    void aNamedPipeIsRefusedAtOnce() {
        QTemporaryDir dir;
        const QString pipe = dir.filePath("GDBTEMP.gdb");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QElapsedTimer t;
        t.start();
        GisReader r;
        QVERIFY(!r.read(pipe));
        QVERIFY2(r.error().contains("not a regular file"), qPrintable(r.error()));
        QVERIFY(!r.openForAttributes(pipe));
        QVERIFY(t.elapsed() < 5000);
    }

    // A feature of a layer without attribute fields is found, with none; one that is not there is
    // not found.
    void aFeatureWithoutFieldsIsFoundWithNone() {
        GisMade::LayerSpec spec;
        spec.name = QStringLiteral("outline");
        spec.rows = {{}};
        const QString path = GisMade::gpkg(tmp.filePath("nofields.gpkg"), {spec});
        QVERIFY(!path.isEmpty());
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Layer& l = r.model()->layers.at(0);
        QCOMPARE(l.fieldCount, 0);
        const GisReader::Attributes a = r.attributes(l.source, l.index, l.fid[0]);
        QVERIFY(a.found);
        QVERIFY(a.fields.isEmpty());
        QCOMPARE(a.more, 0);
        QVERIFY(!r.attributes(l.source, l.index, 999999).found);
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (const QString zip = qEnvironmentVariable("VZ_CHECK_ZIP_ALONE"); !zip.isEmpty())
        return checkAlone(zip, qEnvironmentVariable("VZ_CHECK_ZIP_READ") == QLatin1String("1"));
    TestGisBounds test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_bounds.moc"
