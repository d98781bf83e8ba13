// What a reader taken over by a fault in a file library hands the program (a model, a refusal's
// reason, answers to a click, lines nobody asked for), through the real viewer in a window as a
// clerk uses it: a stand-in preloaded into the real reader (tests/gis/hostile_reader.cpp) hands
// over what each row gives it once the reader is confined and has opened the chosen file. Each row
// is refused (the standard message, and why, in the panel) or its click on the drawn feature is
// answered within a second (a bound that tells an answer from the hangs such hand-overs made), and
// the program's memory stays within a small multiple of what was handed over (the peak of its
// resident memory, an honest model of 256 MB measured the same way among the rows).
#include "gis_models.h"
#include "gis/gis_read_process.h"
#include "gis/gis_viewer.h"
#include "platform/app_paths.h"
#include "platform/image_loader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>

namespace {

constexpr double kWest = 190000, kSouth = 440000, kSide = 100;
constexpr int kColumns = 71;

// Parcels kSide across, kColumns to a row from (kWest, kSouth), as the reader writes a layer
// "parcels" of `fields`: each parcel's values kept with it when `value` is given (of parcel and
// field), else read again by a reader when it is clicked.
Gis::Model parcels(int count, const QStringList& fields, const std::function<QByteArray(int, int)>& value = {}) {
    Gis::Model m;
    Gis::Layer& l = m.layers.emplace_back();
    l.name = QStringLiteral("parcels");
    l.geometryType = QStringLiteral("Polygon");
    l.fieldCount = int(fields.size());
    l.fields = fields;
    l.featureCount = count;
    l.firstPart.push_back(0);
    for (int p = 0; p < count; ++p) {
        const double x = kWest + kSide * (p % kColumns), y = kSouth + kSide * (p / kColumns);
        Gis::Part part;
        double* to = l.coords.append(5, Gis::Shape::Ring, &part);
        for (const auto& [px, py] : {std::pair{x, y}, {x + kSide, y}, {x + kSide, y + kSide}, {x, y + kSide}, {x, y}}) {
            *to++ = px;
            *to++ = py;
        }
        l.parts.push_back(part);
        l.firstPart.push_back(std::uint32_t(l.parts.size()));
        l.fid.push_back(p + 1);
        l.box.insert(l.box.end(), {float(x), float(y), float(x + kSide), float(y + kSide)});
        if (value) {
            for (int f = 0; f < fields.size(); ++f) l.answers += value(p, f) + '\0';
            l.answerEnd.push_back(std::uint32_t(l.answers.size()));
        }
        l.vertexCount += 5;
        l.extent = l.extent.isNull() ? QRectF(x, y, kSide, kSide) : l.extent.united(QRectF(x, y, kSide, kSide));
    }
    m.extent = l.extent;
    m.vertices = l.vertexCount;
    return m;
}
// One parcel of the field "JIBUN", "1-1": its value kept, or read by a reader.
Gis::Model parcel(bool kept) {
    return parcels(1, {QStringLiteral("JIBUN")}, kept ? std::function<QByteArray(int, int)>([](int, int) { return QByteArray("1-1"); }) : nullptr);
}

// What the stand-in is handed: the model (or the reason) it says, written into a file.
using Write = std::function<bool(QIODevice&)>;
Write model(const std::function<void(Gis::Model&)>& change, bool kept = true) {
    return [change, kept](QIODevice& to) {
        Gis::Model m = parcel(kept);
        change(m);
        const QByteArray bytes = GisModels::written(m);
        return to.write(bytes) == bytes.size();
    };
}
Write bytes(const QByteArray& b) {
    return [b](QIODevice& to) { return to.write(b) == b.size(); };
}

enum class Outcome { Refused, Answered };

// Every reader the viewer starts is the stand-in, handed the file `handed` to say as `say` and
// answering as `answer` (hostile_reader.cpp), while this lives.
struct StandIn {
    StandIn(const QString& handed, const QByteArray& say, const QByteArray& answer) {
        qputenv("LD_PRELOAD", VZ_HOSTILE_READER);
        qputenv("VZ_HOSTILE_MODEL", QFile::encodeName(handed));
        qputenv("VZ_HOSTILE_SAY", say);
        qputenv("VZ_HOSTILE_ANSWER", answer);
    }
    ~StandIn() {
        for (const char* name : {"LD_PRELOAD", "VZ_HOSTILE_MODEL", "VZ_HOSTILE_SAY", "VZ_HOSTILE_ANSWER"}) qunsetenv(name);
    }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;
};

// The viewer in a window as a clerk has it, the file it is handed chosen and read.
struct Window {
    QWidget host;
    GisViewer v{&host};
    bool choose(const QString& file) {
        host.resize(640, 520);
        host.show();
        return QTest::qWaitForWindowExposed(&host) && v.importGdbFile(file) && v.waitForDrawing(60000);
    }
};

QString titled(const QStringList& lines) { return (QStringList{QStringLiteral("parcels #1")} + lines).join(QLatin1Char('\n')); }

// The peak of this process's resident memory starts again from what it holds now.
bool resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}
qint64 statusKb(const QByteArray& key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(QByteArray(key + ':'))) return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

Q_DECLARE_METATYPE(Write)
Q_DECLARE_METATYPE(Outcome)

class TestGisHostileHandOvers : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    QString chosen;   // the file the clerk chose: a GeoJSON of one parcel

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(tmp.isValid());
        AppPaths::setHome(tmp.filePath("home"));
        chosen = tmp.filePath("parcel.geojson");
        QFile f(chosen);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"type": "FeatureCollection", "features": [{"type": "Feature", "properties": {"JIBUN": "1-1"}, "geometry": {"type": "Polygon",
                "coordinates": [[[127.0, 37.5], [127.001, 37.5], [127.001, 37.501], [127.0, 37.501], [127.0, 37.5]]]}}]})");
    }
    void cleanupTestCase() { AppPaths::setHome(QString()); }

    void aHandOverIsRefusedOrAnswered_data() {
        QTest::addColumn<Write>("handOver");
        QTest::addColumn<QByteArray>("say");      // what the stand-in makes of it: "model", "reason"
        QTest::addColumn<QByteArray>("answer");   // how it answers (hostile_reader.cpp)
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("shown");       // refused: why (GisViewer::detail()); answered: the attribute box
        QTest::addColumn<bool>("dropped");        // whether its reader is dropped, once drawn and once clicked
        const QString damaged = QStringLiteral("the reader's model is damaged or cut");
        const QString jibun = titled({QStringLiteral("JIBUN : 1-1")}), missing = titled({GisViewer::attributesMissingText()});
        auto row = [](const char* name, const Write& w, Outcome o, const QString& shown, const QByteArray& answer = "honest", bool dropped = false) {
            QTest::newRow(name) << w << QByteArray("model") << answer << o << shown << dropped;
        };
        // honest hand-overs (the baselines): values kept, read by the reader, 256 MB kept
        row("an honest parcel, its values kept", model([](Gis::Model&) {}), Outcome::Answered, jibun);
        row("an honest parcel, its values read by the reader", model([](Gis::Model&) {}, false), Outcome::Answered, jibun);
        QStringList sixty, numbered;
        for (int f = 0; f < Gis::kMaxAttributeFields; ++f) {
            sixty << QStringLiteral("F%1").arg(f);
            numbered << QStringLiteral("F%1 : %1").arg(f);
        }
        const QString syllables(Gis::kMaxValueChars, QChar(u'가'));
        QStringList long60;
        for (const QString& f : sixty) long60 << f + QStringLiteral(" : ") + syllables;
        // (60 values of 300 syllables a parcel, to the model's bound on kept values)
        const int many = int(Gis::kMaxAnswerBytes / (Gis::kMaxAttributeFields * (syllables.toUtf8().size() + 1)));
        row("an honest model of 256 MB of kept values",
            [=](QIODevice& to) {
                const QByteArray b = GisModels::written(parcels(many, sixty, [&](int, int) { return syllables.toUtf8(); }));
                return to.write(b) == b.size();
            },
            Outcome::Answered, titled(long60));
        // kept values: as many as the fields shown, counted without a string built
        auto nuls = [](qsizetype n) {
            return [n](Gis::Model& m) {
                m.layers[0].answers = QByteArray(n, '\0');
                m.layers[0].answerEnd = {std::uint32_t(n)};
            };
        };
        row("kept values of 64 MB of NULs", model(nuls(qsizetype(64) << 20)), Outcome::Refused, damaged);
        row("kept values of 256 MB of NULs", model(nuls(qsizetype(256) << 20)), Outcome::Refused, damaged);
        // coordinate blocks: none empty, no more than parts
        row("100 million empty coordinate blocks",
            [](QIODevice& to) { return GisModels::writeWithEmptyBlocks(GisModels::written(parcel(true)), 5, 100'000'000, to); }, Outcome::Refused,
            damaged);
        // coordinates, boxes and extents: finite and within the reader's bound
        const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
        for (const auto& [name, v] : {std::pair{"a vertex at NaN", nan}, {"a vertex at infinity", inf}, {"a vertex at 1e300", 1e300}})
            row(name, model([v](Gis::Model& m) { m.layers[0].coords.points(m.layers[0].parts[0])[3] = v; }), Outcome::Refused, damaged);
        row("a box at NaN", model([nan](Gis::Model& m) { m.layers[0].box[2] = float(nan); }), Outcome::Refused, damaged);
        row("a layer's extent at infinity", model([inf](Gis::Model& m) { m.layers[0].extent.setWidth(inf); }), Outcome::Refused, damaged);
        row("the model's extent at 1e300", model([](Gis::Model& m) { m.extent.moveLeft(1e300); }), Outcome::Refused, damaged);
        // counts of what was left out whose check overflowed
        row("counts of layers left out whose difference overflows", model([](Gis::Model& m) {
                m.layersBeyondBound = 2;
                m.layersBeyondLook = std::numeric_limits<std::int64_t>::max();
                m.leftOutLayerCount = 0;
            }),
            Outcome::Refused, damaged);
        // refusals' reasons: cut as the reader cuts them, on a line no longer than it writes
        const QString tooLong = QStringLiteral("the reader wrote an answer of more than %1 bytes").arg(GisReadProcess::kLongestReasonLine);
        const int most = GisReader::kMaxReasonChars;
        auto reason = [](const char* name, const QString& said, const QString& shown) {
            QTest::newRow(name) << bytes(said.toUtf8()) << QByteArray("reason") << QByteArray() << Outcome::Refused << shown << false;
        };
        reason("a reason of 1 MB", QStringLiteral("the path of ") + QString(1 << 20, u'W') + QStringLiteral(" inside the ZIP is too long"), tooLong);
        reason("a reason of 2,000 letters", QString(most, u'W'), QString(most, u'W'));
        reason("a reason of 2,001 letters", QString(most + 1, u'W'), QString(most, u'W'));
        reason("a reason of 2,000 syllables, on the longest line", QString(most, u'가'), QString(most, u'가'));
        reason("a reason of 2,001 syllables", QString(most + 1, u'가'), tooLong);
        const QString thumb = QStringLiteral("\U0001F44D");   // (a pair of UTF-16 units, four bytes)
        reason("a reason of 1,000 emoji", thumb.repeated(most / 2), thumb.repeated(most / 2));
        reason("a reason of a letter and 1,000 emoji", u'W' + thumb.repeated(most / 2), u'W' + thumb.repeated(most / 2 - 1));
        reason("a reason of 1,500 emoji, on the longest line", thumb.repeated(1500), thumb.repeated(most / 2));
        reason("a reason of 1,501 emoji", thumb.repeated(1501), tooLong);
        // answers to a click: no longer than an answer's line, no more fields than are shown
        const QByteArray longest = QByteArray::number(GisReadProcess::kLongestAnswerLine);
        row("an answer of the longest line", model([](Gis::Model&) {}, false), Outcome::Answered, jibun, "bytes=" + longest);
        row("an answer one byte longer", model([](Gis::Model&) {}, false), Outcome::Answered, missing,
            "bytes=" + QByteArray::number(GisReadProcess::kLongestAnswerLine + 1));
        // (a feature asked for by its place among the layer's rows, its values past the bound on kept ones)
        const Write byPlace = model([](Gis::Model& m) {
            m.layers[0].answerEnd = {0};
            m.layers[0].place = {0};
        }, false);
        row("an answer by place of the longest line", byPlace, Outcome::Answered, jibun, "bytes=" + longest);
        row("an answer by place one byte longer", byPlace, Outcome::Answered, missing, "bytes=" + QByteArray::number(GisReadProcess::kLongestAnswerLine + 1));
        // (a feature read from its bytes in the file, its values past the bound on kept ones)
        auto placed = [](const QByteArray& ranges, bool point = false) {
            return model([ranges, point](Gis::Model& m) {
                Gis::Layer& l = m.layers[0];
                l.answerEnd = {0};
                l.place = {0};
                l.setRanges(0, {2}, {40});
                if (!ranges.isNull()) l.ranges = ranges;
                l.rangeSchema = R"({"type": "Feature", "properties": {"JIBUN": "-"}, "geometry": null})";
                if (point) l.restarts = {{Gis::RestartPoints::kSpan}, {8}, {1}, "w"};
            }, false);
        };
        row("an honest feature placed in its file", placed(QByteArray()), Outcome::Answered, jibun);
        row("places of 64 MB for one feature", placed(QByteArray(64 << 20, '\x7F')), Outcome::Refused, damaged);
        // (with a restart point of a ZIP's member, which must lie within the member and the file read:
        // here one that is no ZIP)
        row("a restart point beyond a file that is no ZIP", placed(QByteArray(), true), Outcome::Refused, damaged);
        row("an answer of 60 fields", model([](Gis::Model&) {}, false), Outcome::Answered, titled(numbered), "fields=60");
        row("an answer of 61 fields", model([](Gis::Model&) {}, false), Outcome::Answered, missing, "fields=61");
        row("an answer of 50,000 fields", model([](Gis::Model&) {}, false), Outcome::Answered, missing, "fields=50000");
        // lines nobody asked for: the reader dropped, the drawing kept, a click answered by a new
        // one (whose first line is taken for the answer to the request waiting for it)
        row("a flood of lines nobody asked for", model([](Gis::Model&) {}, false), Outcome::Answered, titled({QStringLiteral("JIBUN : flood")}),
            "flood", true);
        row("a line after its OK that is no answer", model([](Gis::Model&) {}, false), Outcome::Answered, missing, "chatter", true);
    }
    void aHandOverIsRefusedOrAnswered() {
        QFETCH(Write, handOver);
        QFETCH(QByteArray, say);
        QFETCH(QByteArray, answer);
        QFETCH(Outcome, outcome);
        QFETCH(QString, shown);
        QFETCH(bool, dropped);
        const QString handed = tmp.filePath("handed");
        qint64 handedBytes = 0;
        {
            QFile f(handed);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QVERIFY(handOver(f));
            handedBytes = f.size();
        }
        const StandIn standIn(handed, say, answer);   // (until the row is done)
        QVERIFY(resetPeak());
        const qint64 before = statusKb("VmRSS");
        {
            Window w;
            GisViewer& v = w.v;
            QVERIFY(w.choose(chosen));
            if (outcome == Outcome::Refused) {
                QVERIFY(!v.model());
                QCOMPARE(v.statusText(), ImageLoader::badFileMessage());
                QCOMPARE(v.detail(), shown);
                QVERIFY(!v.refusalText().isEmpty());
                // the panel that says so painted at once
                QElapsedTimer paint;
                paint.start();
                v.grab();
                QVERIFY2(paint.elapsed() < 1000, qPrintable(QString::number(paint.elapsed())));
            } else {
                QVERIFY2(v.model(), qPrintable(v.detail()));
                if (dropped) QTRY_COMPARE(v.readProcess()->processId(), 0);
                const QPoint middle = v.widgetAt(QPointF(kWest + kSide / 2, kSouth + kSide / 2)).toPoint();
                QElapsedTimer click;
                click.start();
                QTest::mouseClick(&v, Qt::LeftButton, {}, middle);
                while (v.attributeText().endsWith(GisViewer::attributesLoadingText()) && click.elapsed() < 30000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                const qint64 answeredMs = click.elapsed();
                QCOMPARE(v.attributeText(), shown);
                QCOMPARE(v.attributePanel()->text().remove(QChar(0x200B)), shown);
                // (within a second from a reader that is there; where the reader was dropped, a new
                // one is started for the click, whose start a busy machine may hold longer: within
                // the click's own bound)
                const qint64 bound = dropped ? GisReadProcess::kAttributeTimeLimitMs : 1000;
                QVERIFY2(answeredMs < bound, qPrintable(QStringLiteral("answered in %1 ms").arg(answeredMs)));
                if (dropped) QTRY_COMPARE(v.readProcess()->processId(), 0);
                QVERIFY(v.waitForDrawing());
            }
        }
        const qint64 grewMb = (statusKb("VmHWM") - before) / 1024, handedMb = handedBytes >> 20;
        qInfo("handed over %lld MB: the program's peak grew by %lld MB", handedMb, grewMb);
        QVERIFY2(grewMb <= 2 * handedMb + 128, qPrintable(QStringLiteral("%1 MB for %2 MB handed over").arg(grewMb).arg(handedMb)));
    }

    // A click whose reader takes longer than the click's bound says why in the box: a feature read
    // by its place (which its reader finds by reading the file up to it) keeps its reader, the
    // reader that read the file, which reads on, and its values are shown when they come; one read
    // by its id (where a reader that long is stuck, as in a view over an endless query) stops it.
    void aClickPastItsBoundSaysWhy_data() {
        QTest::addColumn<bool>("byPlace");
        QTest::newRow("read by its place") << true;
        QTest::newRow("read by its id") << false;
    }
    void aClickPastItsBoundSaysWhy() {
        QFETCH(bool, byPlace);
        const QString handed = tmp.filePath("handed");
        {
            const Write w = byPlace ? model([](Gis::Model& m) {
                m.layers[0].answerEnd = {0};
                m.layers[0].place = {0};
            }, false)
                                    : model([](Gis::Model&) {}, false);
            QFile f(handed);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && w(f));
        }
        const int slowMs = GisReadProcess::kAttributeTimeLimitMs + 2000;
        const StandIn standIn(handed, "model", "slow=" + QByteArray::number(slowMs));
        Window w;
        GisViewer& v = w.v;
        QVERIFY(w.choose(chosen));
        QVERIFY2(v.model(), qPrintable(v.detail()));
        const qint64 reader = v.readProcess()->processId();
        QVERIFY(reader > 0);
        QTest::mouseClick(&v, Qt::LeftButton, {}, v.widgetAt(QPointF(kWest + kSide / 2, kSouth + kSide / 2)).toPoint());
        QCOMPARE(v.attributeText(), titled({GisViewer::attributesLoadingText()}));
        QTRY_VERIFY_WITH_TIMEOUT(v.attributeText() != titled({GisViewer::attributesLoadingText()}), GisReadProcess::kAttributeTimeLimitMs + 1000);
        if (!byPlace) {
            QCOMPARE(v.attributeText(), titled({GisViewer::attributesTimedOutText()}));
            QTRY_COMPARE(v.readProcess()->processId(), 0);
            return;
        }
        QCOMPARE(v.attributeText(), titled({GisViewer::attributesStillReadingText()}));
        QCOMPARE(v.attributePanel()->text().remove(QChar(0x200B)), titled({GisViewer::attributesStillReadingText()}));
        QCOMPARE(v.readProcess()->processId(), reader);
        QTRY_COMPARE_WITH_TIMEOUT(v.attributeText(), titled({QStringLiteral("JIBUN : 1-1")}), slowMs);
        QCOMPARE(v.readProcess()->processId(), reader);
        QVERIFY(v.waitForDrawing());
    }
};

QTEST_MAIN(TestGisHostileHandOvers)
#include "tst_hostile_hand_overs.moc"
