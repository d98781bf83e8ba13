// The model as the reader process hands it over: written and read back it is the model read (every
// list, label and coordinate), and a stream cut short or damaged anywhere is refused or read into
// a model whose every part, label and feature lies within its lists — never read out of bounds.
#include "gis_fixtures.h"
#include "gis_made.h"
#include "gis/gis_model_io.h"
#include "gis/gis_reader.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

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

QByteArray written(const Gis::Model& m) {
    const int fd = memfd_create("test-model", MFD_CLOEXEC);
    if (fd < 0 || !Gis::writeModel(m, fd)) qFatal("cannot write the model");
    const off_t size = lseek(fd, 0, SEEK_END);
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (pread(fd, out.data(), std::size_t(size), 0) != size) qFatal("cannot read it back");
    ::close(fd);
    return out;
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
        }
    }
    return sum;
}

} // namespace

class TestGisModelIo : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    std::shared_ptr<const Gis::Model> survey;
    std::shared_ptr<const Gis::Model> parcels;   // a GeoJSON's: what a click shows kept with it

private Q_SLOTS:
    void initTestCase() {
        GisReader r;
        QVERIFY2(r.read(gisFixtureCopy(tmp, "survey_fgdb.zip")), qPrintable(r.error()));
        survey = r.model();
        const QString json = GisMade::parcelsGeoJson(tmp.filePath("parcels.geojson"), 40, 3, 7);
        QVERIFY2(!json.isEmpty() && r.read(json), qPrintable(r.error()));
        parcels = r.model();
        QVERIFY(!parcels->layers.at(0).answers.isEmpty() && !parcels->layers[0].place.empty());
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
        QCOMPARE(b.answer(39), (QStringList{"lot39", GisMade::parcelValue(39, 1), GisMade::parcelValue(39, 2)}));
        // ends that run backwards, or past the values, are no model's
        for (const std::pair<int, std::uint32_t>& damage : {std::pair{5, 2u}, std::pair{39, 1u << 30}}) {
            Gis::Model m = pointsModel(40);
            Gis::Layer& l = m.layers.back();
            l.answers = a.answers;
            l.answerEnd = a.answerEnd;
            QVERIFY(readBack(written(m)));
            l.answerEnd[std::size_t(damage.first)] = damage.second;
            QVERIFY(!readBack(written(m)));
        }
    }

    // Where a GeoJSON's features lie in the file comes back with them, and only as a reader of the
    // file could have found it: each feature's bytes within what a dataset of the file may hold,
    // one after another, as many as the features, with what a reader needs to read them.
    void theFeaturesPlacesComeBackAsAReaderFindsThem_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("sound");
        QTest::newRow("as read") << "" << true;
        QTest::newRow("none") << "none" << true;
        QTest::newRow("one feature's place missing") << "short" << false;
        QTest::newRow("a feature before the one it follows") << "backwards" << false;
        QTest::newRow("two features overlapping") << "overlap" << false;
        QTest::newRow("a feature of no bytes") << "empty" << false;
        QTest::newRow("the last feature at the file's end") << "atEnd" << true;
        QTest::newRow("the last feature a byte past the file's end") << "pastEnd" << false;
        QTest::newRow("a place before the file") << "negative" << false;
        QTest::newRow("places without what a reader needs") << "noSchema" << false;
        QTest::newRow("what a reader needs without places") << "noPlaces" << false;
        QTest::newRow("places without the features' places among the rows") << "noRows" << false;
        QTest::newRow("a schema as long as it may be") << "longestSchema" << true;
        QTest::newRow("a schema a byte longer") << "longSchema" << false;
        QTest::newRow("texts of an encoding there is none of") << "text" << false;
    }
    void theFeaturesPlacesComeBackAsAReaderFindsThem() {
        QFETCH(QString, damage);
        QFETCH(bool, sound);
        const Gis::Layer& read = parcels->layers.at(0);
        QCOMPARE(read.rangeBegin.size(), std::size_t(40));   // (the GeoJSON's features were placed)
        Gis::Model m = pointsModel(40);
        Gis::Layer& l = m.layers.back();
        l.place = read.place;
        l.rangeBegin = read.rangeBegin;
        l.rangeEnd = read.rangeEnd;
        l.rangeSchema = read.rangeSchema;
        l.rangeText = read.rangeText;
        const qint64 fileBytes = QFileInfo(tmp.filePath("parcels.geojson")).size();
        if (damage == "none") l.rangeBegin.clear(), l.rangeEnd.clear(), l.rangeSchema.clear();
        if (damage == "short") l.rangeBegin.pop_back(), l.rangeEnd.pop_back();
        if (damage == "backwards") std::swap(l.rangeBegin[5], l.rangeBegin[6]), std::swap(l.rangeEnd[5], l.rangeEnd[6]);
        if (damage == "overlap") l.rangeBegin[6] = l.rangeEnd[5] - 1;
        if (damage == "empty") l.rangeEnd[6] = l.rangeBegin[6];
        if (damage == "atEnd") l.rangeEnd.back() = fileBytes;
        if (damage == "pastEnd") l.rangeEnd.back() = fileBytes + 1;
        if (damage == "negative") l.rangeBegin[0] = -1;
        if (damage == "noSchema") l.rangeSchema.clear();
        if (damage == "noPlaces") l.rangeBegin.clear(), l.rangeEnd.clear();
        if (damage == "noRows") l.place.clear();
        if (damage == "longestSchema") l.rangeSchema = QByteArray(Gis::kMaxRangeSchemaBytes, ' ');
        if (damage == "longSchema") l.rangeSchema = QByteArray(Gis::kMaxRangeSchemaBytes + 1, ' ');
        if (damage == "text") l.rangeText = 3;
        QString why;
        MemFile f(written(m));
        const auto back = Gis::readModel(f.fd, written(m).size(), &why, fileBytes);
        QCOMPARE(bool(back), sound);
        if (!back) return;
        QCOMPARE(back->layers[0].rangeBegin, l.rangeBegin);
        QCOMPARE(back->layers[0].rangeEnd, l.rangeEnd);
        QCOMPARE(back->layers[0].rangeSchema, l.rangeSchema);
        QCOMPARE(back->layers[0].rangeText, l.rangeText);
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
