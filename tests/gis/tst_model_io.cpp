// The model as the reader process hands it over: written and read back it is the model read (every
// list, label and coordinate), and a stream cut short or damaged anywhere is refused or read into
// a model whose every part, label and feature lies within its lists — never read out of bounds.
#include "gis_fixtures.h"
#include "gis_made.h"
#include "gis_models.h"
#include "gis/gis_model_io.h"
#include "gis/gis_reader.h"
#include "platform/text_codec.h"

#include <QBuffer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// A memory file holding `bytes`.
struct MemFile {
    int fd = -1;
    explicit MemFile(const QByteArray& bytes) {
        fd = memfd_create("test-model", MFD_CLOEXEC);
        if (fd < 0 || ::write(fd, bytes.constData(), std::size_t(bytes.size())) != bytes.size()) qFatal("memfd");
        lseek(fd, 0, SEEK_SET);
    }
    ~MemFile() { ::close(fd); }
};

using GisModels::written;

// A model of one layer of `n` points, feature f at (f, f).
Gis::Model pointsModel(int n) {
    Gis::Model m;
    m.layers.emplace_back();
    Gis::Layer& l = m.layers.back();
    l.firstPart.push_back(0);
    for (int f = 0; f < n; ++f) {
        double* to = l.coords.append(1, Gis::Shape::Point, &l.parts.emplace_back());
        to[0] = to[1] = f;
        l.firstPart.push_back(std::uint32_t(l.parts.size()));
        l.fid.push_back(f);
        l.box.insert(l.box.end(), {float(f), float(f), float(f), float(f)});
    }
    return m;
}

std::shared_ptr<Gis::Model> readBack(const QByteArray& bytes, QString* why = nullptr, qint64 size = -1) {
    MemFile f(bytes);
    return Gis::readModel(f.fd, size < 0 ? bytes.size() : size, why);
}

// Touches every coordinate, label and box the model points to (the sanitizers see any stray read).
double walk(const Gis::Model& m) {
    double sum = 0;
    for (const Gis::Layer& l : m.layers) {
        for (int f = 0; f < l.features(); ++f) {
            for (std::uint32_t p = l.firstPart[f]; p < l.firstPart[f + 1]; ++p) {
                const double* c = l.coords.points(l.parts[p]);
                for (std::uint32_t i = 0; i < 2 * l.parts[p].count(); ++i) sum += c[i];
            }
            sum += l.featureBox(f).width() + l.label(f).size();
            for (const QString& value : l.answer(f)) sum += value.size();
            std::int64_t begin = 0, end = 0;
            if (l.featureRange(f, &begin, &end)) sum += double(end - begin);
        }
    }
    return sum;
}

// A model as the reader writes one: a layer of two fields whose values are kept, a parcel (a ring)
// and a point, each labelled, boxed, and within the layer's extent and the model's.
Gis::Model honestModel() {
    Gis::Model m;
    Gis::Layer& l = m.layers.emplace_back();
    l.name = QStringLiteral("parcels");
    l.geometryType = QStringLiteral("Polygon");
    l.fieldCount = 2;
    l.fields = QStringList{QStringLiteral("JIBUN"), QStringLiteral("JIMOK")};
    l.labelField = 0;
    l.featureCount = 2;
    l.firstPart.push_back(0);
    auto add = [&l](const QList<QPointF>& points, Gis::Shape shape, const QByteArray& lot) {
        Gis::Part part;
        double* to = l.coords.append(std::uint32_t(points.size()), shape, &part);
        QRectF box(points[0], points[0]);
        for (const QPointF& p : points) {
            *to++ = p.x();
            *to++ = p.y();
            box = box.united(QRectF(p, p));
        }
        l.parts.push_back(part);
        l.firstPart.push_back(std::uint32_t(l.parts.size()));
        l.fid.push_back(std::int64_t(l.fid.size()) + 1);
        l.box.insert(l.box.end(), {float(box.left()), float(box.top()), float(box.right()), float(box.bottom())});
        l.answers += lot + '\0' + QByteArray("대") + '\0';
        l.answerEnd.push_back(std::uint32_t(l.answers.size()));
        l.labelText += lot;
        l.labelEnd.push_back(std::uint32_t(l.labelText.size()));
        l.vertexCount += points.size();
        l.extent = l.extent.isNull() ? box : l.extent.united(box);
    };
    add({{190000, 440000}, {190010, 440000}, {190010, 440010}, {190000, 440010}, {190000, 440000}}, Gis::Shape::Ring, "1-1");
    add({{190020, 440020}}, Gis::Shape::Point, "2");
    m.extent = l.extent;
    m.vertices = l.vertexCount;
    return m;
}

// The model `change` makes of an honest one, as written.
QByteArray changed(const std::function<void(Gis::Model&)>& change) {
    Gis::Model m = honestModel();
    change(m);
    return written(m);
}

// A written model of one layer whose last coordinate block is its only one, of `points` points,
// with `blocks` more blocks of none after it.
QByteArray withEmptyBlocks(const QByteArray& bytes, std::uint32_t points, std::uint32_t blocks) {
    QByteArray out;
    QBuffer to(&out);
    if (!to.open(QIODevice::WriteOnly) || !GisModels::writeWithEmptyBlocks(bytes, points, blocks, to)) qFatal("not a model of one block");
    return out;
}

} // namespace

using ModelBytes = std::function<QByteArray()>;
Q_DECLARE_METATYPE(ModelBytes)

class TestGisModelIo : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    std::shared_ptr<const Gis::Model> survey;
    std::shared_ptr<const Gis::Model> parcels;   // a GeoJSON's: what a click shows kept with it

    // The fields, kept values and places of the features of `read` given to `l` (of as many features).
    static void placedAs(Gis::Layer& l, const Gis::Layer& read) {
        l.fieldCount = read.fieldCount;
        l.fields = read.fields;
        l.answers = read.answers;
        l.answerEnd = read.answerEnd;
        l.place = read.place;
        l.rangeFirst = read.rangeFirst;
        l.ranges = read.ranges;
        l.rangeSchema = read.rangeSchema;
        l.rangeText = read.rangeText;
    }

private Q_SLOTS:
    void initTestCase() {
        GisReader r;
        QVERIFY2(r.read(gisFixtureCopy(tmp, "survey_fgdb.zip")), qPrintable(r.error()));
        survey = r.model();
        const QString json = GisMade::parcelsGeoJson(tmp.filePath("parcels.geojson"), 40, 3, 7);
        QVERIFY2(!json.isEmpty() && r.read(json), qPrintable(r.error()));
        // (read again keeping the values of the first ten parcels alone: the others placed)
        r.setKeptAnswerBytes(qint64(r.model()->layers.at(0).answerEnd.at(9)));
        QVERIFY2(r.read(json), qPrintable(r.error()));
        parcels = r.model();
        QVERIFY(!parcels->layers.at(0).answers.isEmpty() && !parcels->layers[0].place.empty());
        QCOMPARE(parcels->layers[0].rangeFirst, 10u);
    }

    // What a click shows, kept with a GeoJSON's features, comes back with them: each feature's
    // values, and its place in its layer.
    void whatAClickShowsComesBackWithTheFeatures() {
        const auto back = readBack(written(*parcels));
        QVERIFY(back);
        const Gis::Layer &a = parcels->layers[0], &b = back->layers[0];
        QCOMPARE(b.answers, a.answers);
        QCOMPARE(b.answerEnd, a.answerEnd);
        QCOMPARE(b.place, a.place);
        QCOMPARE(b.answer(9), (QStringList{"lot9", GisMade::parcelValue(9, 1), GisMade::parcelValue(9, 2)}));
        QVERIFY(b.answer(10).isEmpty());
        // ends that run backwards, or past the values, are no model's
        for (const std::pair<int, std::uint32_t>& damage : {std::pair{5, 2u}, std::pair{39, 1u << 30}}) {
            Gis::Model m = pointsModel(40);
            Gis::Layer& l = m.layers.back();
            l.fieldCount = a.fieldCount;
            l.fields = a.fields;
            l.answers = a.answers;
            l.answerEnd = a.answerEnd;
            QVERIFY(readBack(written(m)));
            l.answerEnd[std::size_t(damage.first)] = damage.second;
            QVERIFY(!readBack(written(m)));
        }
    }

    // Where a GeoJSON's features whose values were not kept lie in the file comes back with them,
    // and only as a reader of the file could have found it: the features from the first not kept
    // to the layer's end, each one's bytes within what a dataset of the file may hold, one after
    // another, every number in its shortest form, with what a reader needs to read them; a layer
    // whose values were all kept has none (and is written as if places did not exist).
    void theFeaturesPlacesComeBackAsAReaderFindsThem_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("sound");
        QTest::newRow("as read") << "" << true;
        QTest::newRow("none, the features read by their place") << "none" << true;
        QTest::newRow("places begun at a feature whose values were kept") << "early" << false;
        QTest::newRow("places begun a feature late") << "late" << false;
        QTest::newRow("one feature's place missing") << "short" << false;
        QTest::newRow("a place more than the features") << "long" << false;
        QTest::newRow("places where every value was kept") << "allKept" << false;
        QTest::newRow("places where no value was kept") << "noneKept" << false;
        QTest::newRow("a feature of no bytes") << "empty" << false;
        QTest::newRow("the last feature at the file's end") << "atEnd" << true;
        QTest::newRow("the last feature a byte past the file's end") << "pastEnd" << false;
        QTest::newRow("a place before the file") << "negative" << false;
        QTest::newRow("a place past any file") << "far" << false;
        QTest::newRow("a number longer than its shortest form") << "padded" << false;
        QTest::newRow("a byte after the last number") << "trailing" << false;
        QTest::newRow("places without what a reader needs") << "noSchema" << false;
        QTest::newRow("places without the features' places among the rows") << "noRows" << false;
        QTest::newRow("a schema as long as it may be") << "longestSchema" << true;
        QTest::newRow("a schema a byte longer") << "longSchema" << false;
        QTest::newRow("texts UTF-8 each") << "utf8Only" << true;
        QTest::newRow("texts of an encoding there is none of") << "text" << false;
    }
    void theFeaturesPlacesComeBackAsAReaderFindsThem() {
        QFETCH(QString, damage);
        QFETCH(bool, sound);
        const Gis::Layer& read = parcels->layers.at(0);
        QCOMPARE(read.rangeFirst, 10u);   // (the parcels past the tenth were placed)
        Gis::Model m = pointsModel(40);
        Gis::Layer& l = m.layers.back();
        placedAs(l, read);
        std::vector<std::int64_t> begin, end;
        for (int f = 10; f < 40; ++f) QVERIFY(read.featureRange(f, &begin.emplace_back(), &end.emplace_back()));
        const qint64 fileBytes = QFileInfo(tmp.filePath("parcels.geojson")).size();
        QVERIFY(end.back() < fileBytes);
        auto places = [&](std::uint32_t first) { l.setRanges(first, begin, end); };
        if (damage == "none") l.ranges.clear(), l.rangeSchema.clear();
        if (damage == "early") begin.insert(begin.begin(), 0), end.insert(end.begin(), 1), places(9);
        if (damage == "late") begin.erase(begin.begin()), end.erase(end.begin()), places(11);
        if (damage == "short") begin.pop_back(), end.pop_back(), places(10);
        if (damage == "long") begin.push_back(end.back() + 1), end.push_back(end.back() + 2), places(10);
        if (damage == "noneKept") l.answers.clear(), l.answerEnd.clear();
        if (damage == "empty") end[6] = begin[6], places(10);
        if (damage == "atEnd") end.back() = fileBytes, places(10);
        if (damage == "pastEnd") end.back() = fileBytes + 1, places(10);
        if (damage == "negative") begin[0] = -1, places(10);
        if (damage == "far") begin.back() = end.back() = std::int64_t(1) << 62, end.back() += 1, places(10);
        if (damage == "padded") l.ranges.back() = char(l.ranges.back() | 0x80), l.ranges += '\0';   // (the last length so written)
        if (damage == "trailing") l.ranges += '\x01';
        if (damage == "noSchema") l.rangeSchema.clear();
        if (damage == "noRows") l.place.clear();
        if (damage == "longestSchema") l.rangeSchema = QByteArray(Gis::kMaxRangeSchemaBytes, ' ');
        if (damage == "longSchema") l.rangeSchema = QByteArray(Gis::kMaxRangeSchemaBytes + 1, ' ');
        if (damage == "utf8Only") l.rangeText = std::uint8_t(TextCodec::Encoding::Utf8Only);
        if (damage == "text") l.rangeText = std::uint8_t(TextCodec::Encoding::Utf8Only) + 1;
        if (damage == "allKept") {   // (a value of each feature kept, of a layer of one field)
            l.fields = QStringList{QStringLiteral("x")}, l.fieldCount = 1;
            l.answers = QByteArray(40, '\0');
            for (std::size_t f = 0; f < 40; ++f) l.answerEnd[f] = std::uint32_t(f + 1);
        }
        QString why;
        const QByteArray bytes = written(m);
        MemFile file(bytes);
        const auto back = Gis::readModel(file.fd, bytes.size(), &why, fileBytes);
        QCOMPARE(bool(back), sound);
        if (!back) return;
        const Gis::Layer& b = back->layers[0];
        QCOMPARE(b.rangeFirst, l.ranges.isEmpty() ? 0u : l.rangeFirst);
        QCOMPARE(b.ranges, l.ranges);
        QCOMPARE(b.rangeSchema, l.rangeSchema);
        if (!l.ranges.isEmpty()) QCOMPARE(b.rangeText, l.rangeText);
        for (int f = 0; f < 40; ++f) {
            std::int64_t from = 0, to = 0;
            QCOMPARE(b.featureRange(f, &from, &to), !l.ranges.isEmpty() && f >= 10);
            if (f >= 10 && !l.ranges.isEmpty()) QCOMPARE(std::pair(from, to), std::pair(begin[std::size_t(f - 10)], end[std::size_t(f - 10)]));
        }
    }

    // A ZIP member's restart points come back with the features' places (not without them), and
    // only as a reader keeps them of a member within what a dataset of the file may hold, in a
    // file of its size: each a span or more past the one before, within the member and the file,
    // each window within a window deflated and all of them within their bound, each bound at and
    // one past it.
    void theRestartPointsComeBackAsAReaderKeepsThem_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("sound");
        QTest::newRow("as kept") << "" << true;
        QTest::newRow("none") << "none" << true;
        QTest::newRow("the first a span into the member") << "first at span" << true;
        QTest::newRow("the first a byte nearer its start") << "first near" << false;
        QTest::newRow("two a span apart") << "span" << true;
        QTest::newRow("two a byte nearer") << "nearer" << false;
        QTest::newRow("a point at the member's last byte") << "last byte" << true;
        QTest::newRow("a point at the member's end") << "member end" << false;
        QTest::newRow("as many as the member holds") << "most" << true;
        QTest::newRow("one more") << "one more" << false;
        QTest::newRow("compressed data at the file's last byte") << "file last" << true;
        QTest::newRow("compressed data at the file's end") << "file end" << false;
        QTest::newRow("compressed data not after the point before") << "in back" << false;
        QTest::newRow("a window as long as a window deflated may be") << "longest window" << true;
        QTest::newRow("a window a byte longer") << "long window" << false;
        QTest::newRow("a window of nothing") << "empty window" << false;
        QTest::newRow("windows of 4 MB in all") << "windows at bound" << true;
        QTest::newRow("windows of 4 MB and a byte") << "windows past bound" << false;
        QTest::newRow("windows beyond the last one's end") << "windows after" << false;
        QTest::newRow("a point without its place in the data") << "short in" << false;
        QTest::newRow("a point without its window") << "short window" << false;
        QTest::newRow("points without the features' places: not handed over") << "no places" << true;
    }
    void theRestartPointsComeBackAsAReaderKeepsThem() {
        QFETCH(QString, damage);
        QFETCH(bool, sound);
        using Gis::RestartPoints;
        const qint64 member = GisReader::kMaxMemberBytes, file = qint64(400) << 20;
        Gis::Model m = pointsModel(40);
        Gis::Layer& l = m.layers.back();
        const Gis::Layer& read = parcels->layers.at(0);
        placedAs(l, read);
        RestartPoints& p = l.restarts;
        // (each point `apart` past the one before, its compressed data 3 MB on, a window of `bytes`)
        auto points = [&p](int n, std::uint64_t apart, std::uint32_t bytes) {
            p = RestartPoints();
            for (int i = 0; i < n; ++i) {
                p.out.push_back(apart * std::uint64_t(i + 1));
                p.inBit.push_back((std::uint64_t(3) << 20) * std::uint64_t(i + 1) * 8 + std::uint64_t(i % 8));
                p.windows += QByteArray(qsizetype(bytes), char('a' + i % 26));
                p.windowEnd.push_back(std::uint32_t(p.windows.size()));
            }
        };
        points(3, RestartPoints::kSpan + 12345, 12000);
        const std::uint64_t most = std::uint64_t(member) / RestartPoints::kSpan;
        if (damage == "none") p = RestartPoints();
        if (damage == "first at span") p.out[0] = RestartPoints::kSpan;
        if (damage == "first near") p.out[0] = RestartPoints::kSpan - 1;
        if (damage == "span") p.out[1] = p.out[0] + RestartPoints::kSpan;
        if (damage == "nearer") p.out[1] = p.out[0] + RestartPoints::kSpan - 1;
        if (damage == "last byte") p.out[2] = std::uint64_t(member) - 1;
        if (damage == "member end") p.out[2] = std::uint64_t(member);
        if (damage == "most" || damage == "one more") {   // (a span apart from the member's start: the last before its end)
            points(int(most) - (damage == "most"), RestartPoints::kSpan, 100);
            for (std::size_t i = 0; i < p.inBit.size(); ++i) p.inBit[i] = 8 * i + 3;
        }
        if (damage == "file last") p.inBit[2] = std::uint64_t(file) * 8 - 1;
        if (damage == "file end") p.inBit[2] = std::uint64_t(file) * 8;
        if (damage == "in back") p.inBit[1] = p.inBit[0];
        auto window = [&p](std::size_t i, std::uint32_t bytes) {   // (point i's window of `bytes`)
            const std::uint32_t from = i ? p.windowEnd[i - 1] : 0, grow = bytes - (p.windowEnd[i] - from);
            p.windows.insert(qsizetype(p.windowEnd[i]), QByteArray(qsizetype(grow), 'w'));
            for (std::size_t k = i; k < p.windowEnd.size(); ++k) p.windowEnd[k] += grow;
        };
        if (damage == "longest window") window(1, RestartPoints::kMaxPackedWindow);
        if (damage == "long window") window(1, RestartPoints::kMaxPackedWindow + 1);
        if (damage == "empty window") {
            p.windows.remove(qsizetype(p.windowEnd[0]), qsizetype(p.windowEnd[1] - p.windowEnd[0]));
            p.windowEnd[1] = p.windowEnd[0];
            p.windowEnd[2] = std::uint32_t(p.windows.size());
        }
        if (damage == "windows at bound" || damage == "windows past bound") {
            points(int(RestartPoints::kMaxWindowBytes / RestartPoints::kMaxPackedWindow), RestartPoints::kSpan, RestartPoints::kMaxPackedWindow);
            p.out.push_back(p.out.back() + RestartPoints::kSpan);
            p.inBit.push_back(p.inBit.back() + 8);
            p.windows += QByteArray(RestartPoints::kMaxWindowBytes - p.windows.size() + (damage == "windows past bound"), 'r');
            p.windowEnd.push_back(std::uint32_t(p.windows.size()));
            QCOMPARE(p.windows.size(), RestartPoints::kMaxWindowBytes + (damage == "windows past bound"));
        }
        if (damage == "windows after") p.windows += "x";
        if (damage == "short in") p.inBit.pop_back();
        if (damage == "short window") p.windowEnd.pop_back();
        if (damage == "no places") l.ranges.clear(), l.rangeSchema.clear();
        QString why;
        const QByteArray bytes = written(m);
        MemFile f(bytes);
        const auto back = Gis::readModel(f.fd, bytes.size(), &why, member, file);
        QCOMPARE(bool(back), sound);
        if (!back) return;
        const RestartPoints& got = back->layers[0].restarts;
        if (damage == "no places") p = RestartPoints();   // (which alone they serve)
        QCOMPARE(got.out, p.out);
        QCOMPARE(got.inBit, p.inBit);
        QCOMPARE(got.windowEnd, p.windowEnd);
        QCOMPARE(got.windows, p.windows);
    }

    void aModelComesBackWhole() {
        const QByteArray bytes = written(*survey);
        QString why;
        const auto back = readBack(bytes, &why);
        QVERIFY2(back, qPrintable(why));
        QCOMPARE(back->driver, survey->driver);
        QCOMPARE(back->srsName, survey->srsName);
        QCOMPARE(back->srsEpsg, 5186);
        QCOMPARE(back->geographic, survey->geographic);
        QCOMPARE(back->extent, survey->extent);
        QCOMPARE(back->vertices, survey->vertices);
        QCOMPARE(back->layers.size(), survey->layers.size());
        for (std::size_t i = 0; i < survey->layers.size(); ++i) {
            const Gis::Layer &a = survey->layers[i], &b = back->layers[i];
            QCOMPARE(b.name, a.name);
            QCOMPARE(b.namedAfterFile, a.namedAfterFile);
            QCOMPARE(b.source, a.source);
            QCOMPARE(b.index, a.index);
            QCOMPARE(b.fields, a.fields);
            QCOMPARE(b.labelField, a.labelField);
            QCOMPARE(b.featureCount, a.featureCount);
            QCOMPARE(b.fid, a.fid);
            QCOMPARE(b.box, a.box);
            QCOMPARE(b.extent, a.extent);
            QCOMPARE(b.features(), a.features());
            for (int f = 0; f < a.features(); ++f) {
                QCOMPARE(b.label(f), a.label(f));
                QCOMPARE(b.firstPart[f + 1] - b.firstPart[f], a.firstPart[f + 1] - a.firstPart[f]);
                for (std::uint32_t p = a.firstPart[f]; p < a.firstPart[f + 1]; ++p) {
                    QCOMPARE(b.parts[p].packed, a.parts[p].packed);
                    QVERIFY(std::memcmp(b.coords.points(b.parts[p]), a.coords.points(a.parts[p]), 16 * a.parts[p].count()) == 0);
                }
            }
        }
        // What was left out travels with it.
        Gis::Model counted;
        counted.featuresOutOfRange = 3;
        counted.featuresBroken = 2;
        counted.featuresWithoutShape = 12;
        counted.leftOutLayers << QStringLiteral("기준점: 좌표계를 변환할 수 없어 그리지 않았습니다");
        counted.leftOutLayerCount = 40;
        counted.undefinedSrsLayers << QStringLiteral("parcels");
        counted.undefinedSrsLayerCount = 1;
        counted.unshiftedLayers << QStringLiteral("shifted") << QStringLiteral("points");
        counted.unshiftedLayerCount = 3;
        counted.ballparkLayers << QStringLiteral("bessel");
        counted.ballparkLayerCount = 2;
        for (int i = 0; i < 3; ++i) counted.layers.emplace_back().firstPart.push_back(0);   // (the layers drawn those counts are of)
        const auto c = readBack(written(counted));
        QVERIFY(c);
        QCOMPARE(c->featuresOutOfRange, 3);
        QCOMPARE(c->featuresBroken, 2);
        QCOMPARE(c->featuresWithoutShape, 12);
        QCOMPARE(c->leftOutLayers, counted.leftOutLayers);
        QCOMPARE(c->leftOutLayerCount, 40);
        QCOMPARE(c->undefinedSrsLayers, counted.undefinedSrsLayers);
        QCOMPARE(c->undefinedSrsLayerCount, 1);
        QCOMPARE(c->unshiftedLayers, counted.unshiftedLayers);
        QCOMPARE(c->unshiftedLayerCount, 3);
        QCOMPARE(c->ballparkLayers, counted.ballparkLayers);
        QCOMPARE(c->ballparkLayerCount, 2);
    }

    // The layer that stands for the file is said so on the other side, and only it.
    void theLayerThatStandsForTheFileIsSaidSo() {
        Gis::Model m;
        for (const bool file : {false, true, false}) {
            m.layers.emplace_back();
            m.layers.back().name = QStringLiteral("GDBTEMP");
            m.layers.back().namedAfterFile = file;
            m.layers.back().firstPart.push_back(0);
        }
        const auto back = readBack(written(m));
        QVERIFY(back);
        QCOMPARE(back->layers.size(), std::size_t(3));
        for (std::size_t i = 0; i < 3; ++i) QCOMPARE(back->layers[i].namedAfterFile, i == 1);
    }

    // The reader process cuts every text of a file before it writes the model: a model with a
    // longer one, or with more names listed than it counts, was not written by it and is refused.
    void aModelBeyondItsBoundsIsRefused_data() {
        QTest::addColumn<int>("nameChars");
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("counted");
        QTest::addColumn<bool>("sound");
        QTest::newRow("a name as long as the reader lets it be") << Gis::kMaxNameChars + 20 << 1 << 1 << true;
        QTest::newRow("a layer name of 2 MB") << (2 << 20) << 1 << 1 << false;
        QTest::newRow("more layers named than counted") << 5 << 3 << 2 << false;
        QTest::newRow("more layers placed without a datum shift named than counted") << 5 << -3 << 2 << false;
    }
    void aModelBeyondItsBoundsIsRefused() {
        QFETCH(int, nameChars);
        QFETCH(int, listed);
        QFETCH(int, counted);
        QFETCH(bool, sound);
        Gis::Model m;
        m.layers.emplace_back();
        m.layers.back().name = QString(nameChars, QChar(u'가'));
        m.layers.back().firstPart.push_back(0);
        // (a negative count: the layers placed without a datum shift)
        QStringList& names = listed < 0 ? m.ballparkLayers : m.leftOutLayers;
        for (int i = 0; i < std::abs(listed); ++i) names << QStringLiteral("layer %1").arg(i);
        (listed < 0 ? m.ballparkLayerCount : m.leftOutLayerCount) = counted;
        QCOMPARE(bool(readBack(written(m))), sound);
    }

    // A reader taken over by a fault in a file library writes what it likes into the model: what
    // no honest reader writes of any file is refused as damaged before anything is built of it, at
    // and one past each bound (what the viewer builds of a model stays in proportion to an honest
    // model of its size, and nothing of it holds a click or a drawing).
    void onlyWhatAReaderWritesIsTaken_data() {
        QTest::addColumn<ModelBytes>("model");
        QTest::addColumn<bool>("sound");
        using M = Gis::Model;
        auto row = [](const char* name, const std::function<void(M&)>& change, bool sound) {
            QTest::newRow(name) << ModelBytes([change] { return changed(change); }) << sound;
        };
        constexpr double far = GisReader::kAbsurd;
        const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
        row("as the reader writes it", [](M&) {}, true);
        // the values kept for a click: as many as the fields shown, each within a cut value's bytes
        auto values = [](M& m, const QByteArray& point) {   // (of the point, the last feature)
            Gis::Layer& l = m.layers[0];
            l.answers = l.answers.left(qsizetype(l.answerEnd[0])) + point;
            l.answerEnd[1] = std::uint32_t(l.answers.size());
        };
        row("a feature's values one fewer than its fields", [=](M& m) { values(m, QByteArray("2") + '\0'); }, false);
        row("a feature's values one more than its fields", [=](M& m) { values(m, QByteArray("2\0대\0x\0", 7)); }, false);
        row("a feature's values not ended", [=](M& m) { values(m, QByteArray("2\0대", 5)); }, false);
        row("a feature whose values are 64 MB of NULs", [=](M& m) { values(m, QByteArray(64 << 20, '\0')); }, false);
        const qsizetype longest = Gis::cutTextBytes(Gis::kMaxValueChars);
        row("a value as long as a cut value's bytes", [=](M& m) { values(m, QByteArray(longest, 'v') + '\0' + QByteArray("대") + '\0'); }, true);
        row("a value one byte longer", [=](M& m) { values(m, QByteArray(longest + 1, 'v') + '\0' + QByteArray("대") + '\0'); }, false);
        row("values kept of a layer without fields", [](M& m) { m.layers[0].fields.clear(), m.layers[0].fieldCount = 0, m.layers[0].labelField = -1,
                                                                m.layers[0].labelText.clear(), m.layers[0].labelEnd.clear(); }, false);
        // labels
        auto label = [](M& m, qsizetype bytes) {
            Gis::Layer& l = m.layers[0];
            l.labelText = QByteArray("1-1") + QByteArray(bytes, 'l');
            l.labelEnd[1] = std::uint32_t(l.labelText.size());
        };
        row("a label as long as a cut label's bytes", [=](M& m) { label(m, Gis::cutTextBytes(Gis::kMaxLabelChars)); }, true);
        row("a label one byte longer", [=](M& m) { label(m, Gis::cutTextBytes(Gis::kMaxLabelChars) + 1); }, false);
        // coordinates, boxes and extents: finite, within the reader's bound, boxes least before most
        auto point = [](M& m, double x, double y) {   // (the point moved there, its box and extents with it)
            Gis::Layer& l = m.layers[0];
            double* c = l.coords.points(l.parts[1]);
            c[0] = x;
            c[1] = y;
            l.box[4] = l.box[6] = float(x);
            l.box[5] = l.box[7] = float(y);
            if (std::isfinite(x) && std::isfinite(y)) l.extent = m.extent = l.extent.united(QRectF(QPointF(x, y), QPointF(x, y)));
        };
        row("a point at the reader's bound", [=](M& m) { point(m, far, -far); }, true);
        row("a point just past it", [=](M& m) { point(m, std::nextafter(far, inf), 440000); }, false);
        row("a point at 1e300", [=](M& m) { point(m, 1e300, 440000); }, false);
        row("a point at NaN", [=](M& m) { point(m, 190000, nan); }, false);
        row("a point at infinity", [=](M& m) { point(m, -inf, 440000); }, false);
        row("a ring's vertex at NaN", [=](M& m) { m.layers[0].coords.points(m.layers[0].parts[0])[5] = nan; }, false);
        auto box = [](M& m, int i, float v) { m.layers[0].box[std::size_t(i)] = v; };
        row("a box at the reader's bound", [=](M& m) { box(m, 0, float(-far)); }, true);
        row("a box just past it", [=](M& m) { box(m, 2, std::nextafter(float(far), float(inf))); }, false);
        row("a box at NaN", [=](M& m) { box(m, 1, float(nan)); }, false);
        row("a box at infinity", [=](M& m) { box(m, 3, float(inf)); }, false);
        row("a box whose least is past its most", [=](M& m) { box(m, 0, 190011); }, false);
        auto extent = [](QRectF& r, double x, double w) { r = QRectF(x, r.y(), w, r.height()); };
        row("a layer's extent across the reader's bounds", [=](M& m) { extent(m.layers[0].extent, -far, 2 * far); }, true);
        row("a layer's extent past them", [=](M& m) { extent(m.layers[0].extent, -far, std::nextafter(2 * far, inf)); }, false);
        row("a layer's extent at 1e300", [=](M& m) { extent(m.layers[0].extent, 1e300, 10); }, false);
        row("a layer's extent at NaN", [=](M& m) { extent(m.layers[0].extent, 190000, nan); }, false);
        row("a layer's extent of a negative width", [=](M& m) { extent(m.layers[0].extent, 190000, -10); }, false);
        row("the model's extent across the reader's bounds", [=](M& m) { extent(m.extent, -far, 2 * far); }, true);
        row("the model's extent at infinity", [=](M& m) { extent(m.extent, inf, 10); }, false);
        row("the model's extent at NaN", [=](M& m) { extent(m.extent, nan, 10); }, false);
        // coordinate blocks: as many points as the parts use, none empty, no more than parts
        row("an empty coordinate block", [](M& m) { m.layers[0].coords.addBlock(0); }, false);
        row("a block beyond what the parts use", [](M& m) { m.layers[0].coords.addBlock(1)[0] = 0; }, false);
        QTest::newRow("ten million empty coordinate blocks") << ModelBytes([] { return withEmptyBlocks(changed([](M&) {}), 6, 10'000'000); }) << false;
        // the counts of what was left out: within what a reader counts, the sums checked without
        // overflow, those of the layers drawn in a way of their own within the layers drawn
        constexpr std::int64_t most = std::int64_t(1) << 40;
        row("a count as large as a reader counts", [](M& m) { m.featuresBroken = most; }, true);
        row("a count one larger", [](M& m) { m.featuresBroken = most + 1; }, false);
        row("a count of 2^63 - 1", [](M& m) { m.featuresOutOfRange = std::numeric_limits<std::int64_t>::max(); }, false);
        row("layers left out as many as beyond the bounds", [](M& m) { m.layersBeyondBound = m.layersBeyondLook = most / 2, m.leftOutLayerCount = most; }, true);
        row("layers left out one fewer", [](M& m) { m.layersBeyondBound = m.layersBeyondLook = most / 2, m.leftOutLayerCount = most - 1; }, false);
        row("layers beyond the bounds whose difference overflows",
            [](M& m) { m.layersBeyondBound = 2, m.layersBeyondLook = std::numeric_limits<std::int64_t>::max(), m.leftOutLayerCount = 0; }, false);
        row("layers drawn without a system as many as drawn", [](M& m) { m.undefinedSrsLayerCount = 1; }, true);
        row("one more than drawn", [](M& m) { m.unshiftedLayerCount = 2; }, false);
        // the vertices: no more than the reader reads of a file, all layers together (what a click
        // looks through and a drawing goes over is what an honest file gives)
        auto lines = [](M& m, std::int64_t vertices) {   // (two layers of lines besides, of so many vertices together)
            for (std::int64_t n : {vertices / 2, vertices - vertices / 2}) {
                Gis::Layer& l = m.layers.emplace_back();
                l.name = QStringLiteral("lines %1").arg(m.layers.size());
                l.firstPart.push_back(0);
                double* to = l.coords.append(std::uint32_t(n), Gis::Shape::Line, &l.parts.emplace_back());
                for (std::int64_t i = 0; i < n; ++i) {
                    to[2 * i] = 190000 + double(i % 1000);
                    to[2 * i + 1] = 440000 + double(i / 1000);
                }
                l.firstPart.push_back(1);
                l.fid.push_back(1);
                l.extent = QRectF(190000, 440000, 999, double((n - 1) / 1000));
                l.box = {190000, 440000, float(190000 + 999), float(440000 + (n - 1) / 1000)};
                l.vertexCount = n;
            }
        };
        row("vertices as many as the reader reads", [=](M& m) { lines(m, GisReader::kMaxVertices - m.layers[0].vertexCount); }, true);
        row("one more", [=](M& m) { lines(m, GisReader::kMaxVertices - m.layers[0].vertexCount + 1); }, false);
    }
    void onlyWhatAReaderWritesIsTaken() {
        QFETCH(ModelBytes, model);
        QFETCH(bool, sound);
        QString why;
        const auto back = readBack(model(), &why);
        QVERIFY2(bool(back) == sound, qPrintable(why));
        if (!back) {
            QCOMPARE(why, QStringLiteral("the reader's model is damaged or cut"));
            return;
        }
        walk(*back);
        // what a click shows of each feature: its values, as many as its fields
        QList<QPair<QString, QString>> fields;
        QVERIFY(back->layers[0].keptFields(0, &fields));
        QCOMPARE(fields, (QList<QPair<QString, QString>>{{"JIBUN", "1-1"}, {"JIMOK", "대"}}));
    }

    // Where a click uses the kept values, they are counted again (without a string built) before
    // anything is made of them: a run of another number of values is no answer, however long.
    void aClickCountsTheKeptValuesFirst_data() {
        QTest::addColumn<QByteArray>("kept");
        QTest::addColumn<bool>("answer");
        QTest::newRow("as many values as fields") << QByteArray("1-1\0대\0", 8) << true;
        QTest::newRow("one fewer") << QByteArray("1-1\0", 4) << false;
        QTest::newRow("one more") << QByteArray("1-1\0대\0\0", 9) << false;
        QTest::newRow("64 MB of NULs") << QByteArray(64 << 20, '\0') << false;
        QTest::newRow("a value of 64 MB") << QByteArray(64 << 20, 'v') + '\0' + QByteArray("대") + '\0' << false;
    }
    void aClickCountsTheKeptValuesFirst() {
        QFETCH(QByteArray, kept);
        QFETCH(bool, answer);
        // (as a model read back unchecked would hold it)
        Gis::Model m = honestModel();
        Gis::Layer& l = m.layers[0];
        l.answers = kept;
        l.answerEnd = {std::uint32_t(kept.size()), std::uint32_t(kept.size())};
        QVERIFY(l.keptAnswer(0));
        QCOMPARE(l.keptSound(0), answer);
        QList<QPair<QString, QString>> fields;
        QCOMPARE(l.keptFields(0, &fields), answer);
        QCOMPARE(l.answer(0).size(), answer ? 2 : 0);
    }

    void aStreamCutShortIsRefused() {
        const QByteArray bytes = written(*survey);
        for (const qsizetype cut : {qsizetype(0), qsizetype(7), qsizetype(8), qsizetype(40), bytes.size() / 3, bytes.size() / 2, bytes.size() - 9,
                                    bytes.size() - 1}) {
            QString why;
            QVERIFY2(!readBack(bytes.left(cut), &why), qPrintable(QString::number(cut)));
            QVERIFY(!why.isEmpty());
        }
        QVERIFY(!readBack(bytes + "x"));   // nor one with more after its end
        QVERIFY(!readBack(bytes, nullptr, bytes.size() - 1));   // nor one read short of its end
    }

    // Any byte changed anywhere: refused, or a model that stays within its own lists.
    void aDamagedStreamNeverReadsOutOfBounds_data() {
        QTest::addColumn<bool>("answers");
        QTest::newRow("a File Geodatabase's") << false;
        QTest::newRow("a GeoJSON's, with what a click shows") << true;
    }
    void aDamagedStreamNeverReadsOutOfBounds() {
        QFETCH(bool, answers);
        const QByteArray bytes = written(answers ? *parcels : *survey);
        QRandomGenerator rng(38);
        const int cases = qEnvironmentVariableIntValue("VZ_FUZZ_CASES") > 0 ? qEnvironmentVariableIntValue("VZ_FUZZ_CASES") : 1500;
        int refused = 0;
        for (int i = 0; i < cases; ++i) {
            QByteArray damaged = bytes;
            const int flips = 1 + int(rng.bounded(4));
            for (int k = 0; k < flips; ++k) {
                const qsizetype at = qsizetype(rng.bounded(quint32(damaged.size())));
                damaged[at] = char(rng.bounded(2) ? rng.bounded(256) : (i % 2 ? 0xFF : 0x7F));
            }
            const auto m = readBack(damaged);
            if (!m) {
                ++refused;
                continue;
            }
            walk(*m);
        }
        QVERIFY(refused > 0);
    }
};

QTEST_GUILESS_MAIN(TestGisModelIo)
#include "tst_model_io.moc"
