// A bounded fuzz run over the survey-file reader: mutated copies of the fixture files and of a
// Shapefile set of numbers made at test time (fixed seed) must each be read or refused with a
// reason, and what is read must draw, pick and label without a crash. ZIP members are mutated
// inside (and the ZIP written stored, so the mutation reaches the geodatabase's own tables rather
// than stopping at the ZIP's checks); a GeoJSON deflated in a ZIP is mutated whole, so the
// mutation reaches its deflate stream.
#include "gis_fixtures.h"
#include "gis_made.h"
#include "gis_texts.h"
#include "gis/gis_reader.h"
#include "gis/gis_render.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cpl_conv.h>
#include <cpl_string.h>
#include <cpl_vsi.h>

#include <utility>

namespace {

struct Member {
    QByteArray name;
    QByteArray bytes;
};


QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) qFatal("missing %s", qPrintable(path));
    return f.readAll();
}

// The files of a ZIP, through GDAL's own ZIP reader.
QList<Member> zipMembers(const QString& path) {
    GisReader::setUp();   // GDAL set up
    QList<Member> out;
    const QByteArray root = "/vsizip/{" + QFileInfo(path).absoluteFilePath().toUtf8() + "}";
    char** entries = VSIReadDirRecursive(root.constData());
    for (int i = 0; entries && entries[i]; ++i) {
        const QByteArray name(entries[i]);
        if (name.endsWith('/')) continue;
        const QByteArray member = root + "/" + name;
        VSILFILE* f = VSIFOpenL(member.constData(), "rb");
        if (!f) continue;
        QByteArray bytes;
        char buf[65536];
        size_t n;
        while ((n = VSIFReadL(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, qsizetype(n));
        VSIFCloseL(f);
        out << Member{name, bytes};
    }
    CSLDestroy(entries);
    return out;
}

bool writeStoredZip(const QString& path, const QList<Member>& members) {
    QFile::remove(path);
    void* zip = CPLCreateZip(path.toUtf8().constData(), nullptr);
    if (!zip) return false;
    CPLStringList options;
    options.AddNameValue("COMPRESSED", "NO");
    for (const Member& m : members) {
        if (CPLCreateFileInZip(zip, m.name.constData(), options.List()) != CE_None) return CPLCloseZip(zip), false;
        CPLWriteFileInZip(zip, m.bytes.constData(), int(m.bytes.size()));
        CPLCloseFileInZip(zip);
    }
    return CPLCloseZip(zip) == CE_None;
}

void mutate(QByteArray& b, QRandomGenerator& rng) {
    if (b.isEmpty()) return;
    switch (rng.bounded(5)) {
    case 0:   // a few bytes flipped
        for (int i = 0, n = 1 + rng.bounded(8); i < n; ++i) b[rng.bounded(int(b.size()))] ^= char(1 + rng.bounded(255));
        break;
    case 1:   // cut short
        b.truncate(rng.bounded(int(b.size())));
        break;
    case 2: {   // a run of 0xFF or 0x00 (counts, offsets and sizes made huge or zero)
        const int at = rng.bounded(int(b.size())), len = std::min<int>(1 + rng.bounded(8), int(b.size()) - at);
        const char v = rng.bounded(2) ? char(0xFF) : char(0);
        for (int i = 0; i < len; ++i) b[at + i] = v;
        break;
    }
    case 3: {   // a piece repeated
        const int at = rng.bounded(int(b.size())), len = std::min<int>(1 + rng.bounded(64), int(b.size()) - at);
        b.insert(at, b.mid(at, len));
        break;
    }
    default: {   // a double made NaN, infinite or absurd
        static const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300, -1e300};
        if (b.size() < 8) break;
        const int at = rng.bounded(int(b.size()) - 7);
        std::memcpy(b.data() + at, &values[rng.bounded(4)], 8);
        break;
    }
    }
}

// Uses what was read as the viewer does.
void exercise(GisReader& r) {
    const auto m = r.model();
    QVERIFY(m);
    GisRender::Job job;
    job.model = m;
    job.visible.assign(m->layers.size(), true);
    job.size = QSize(160, 120);
    const QRectF e = m->extent;
    job.center = m->vertices > 0 ? e.center() : QPointF();
    job.scale = m->vertices > 0 ? std::min(160.0 / std::max(e.width(), 1e-6), 120.0 / std::max(e.height(), 1e-6)) : 1.0;
    if (!std::isfinite(job.scale) || job.scale <= 0) job.scale = 1.0;
    QImage out;
    GisRender::draw(job, &out);
    QCOMPARE(out.size(), QSize(160, 120));
    GisRender::drawOutline(job, Gis::hitTest(*m, job.visible, job.center, 2.0 / job.scale), &out);   // (of what a click there names, or none)
    for (std::size_t li = 0; li < m->layers.size(); ++li) {
        const Gis::Layer& l = m->layers[li];
        for (int f = 0; f < std::min(l.features(), 20); ++f) {
            // (outlined as clicked: in the view, and zoomed in so far that most of it lies outside)
            for (const double zoom : {1.0, 1000.0}) {
                GisRender::Job zoomed = job;
                zoomed.scale = job.scale * zoom;
                GisRender::drawOutline(zoomed, Gis::Hit{int(li), f}, &out);
                QCOMPARE(out.size(), QSize(160, 120));
            }
            QPointF at;
            Gis::labelPoint(l, f, &at);
            l.label(f);
        }
        if (l.features() > 0) r.featureAttributes(int(li), 0);
        if (l.features() > 1) r.featureAttributes(int(li), l.features() - 1);
        // (a GeoJSON's feature read from its bytes alone, as a click past the kept values reads it)
        std::int64_t begin = 0, end = 0;
        if (l.featureRange(l.features() - 1, &begin, &end))
            r.attributesInRange(l.source, begin, end, TextCodec::Encoding(l.rangeText), l.rangeSchema);
    }
}

} // namespace

class TestGisFuzz : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mutatedSurveyFilesReadOrAreRefused() {
        const int cases = qEnvironmentVariableIntValue("VZ_FUZZ_CASES") > 0 ? qEnvironmentVariableIntValue("VZ_FUZZ_CASES") : 400;
        const int budgetMs = qEnvironmentVariableIntValue("VZ_FUZZ_MS") > 0 ? qEnvironmentVariableIntValue("VZ_FUZZ_MS") : 40000;
        struct Source {
            QString name;
            QByteArray bytes;          // mutated whole
            QList<Member> members;     // or one member mutated, the ZIP written stored
        };
        QList<Source> sources;
        for (const char* name : {"survey.gpkg", "holes.geojson", "survey_fgdb.zip", "korean_shp_nocpg.zip"})
            sources << Source{name, readAll(gisFixture(name)), {}};
        for (const char* name : {"survey_fgdb.zip", "korean_shp_cpg.zip", "public/testopenfilegdb.gdb.zip"})
            sources << Source{name, {}, zipMembers(gisFixture(name))};
        // (a set whose numbers, its labels among them, are read from its table beside GDAL)
        QTemporaryDir numbers;
        QVERIFY(GisTexts::writeNumbersSet(numbers.path(), "parcels", GisTexts::numberColumns(), GisTexts::numberRows(), 0, true));
        Source set{"numbers set", {}, {}};
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj"})
            set.members << Member{"parcels" + QByteArray(ext), readAll(numbers.filePath("parcels" + QLatin1String(ext)))};
        sources << set;
        // (a GeoJSON in a deflated ZIP member, which the read's scan inflates itself, mutated whole)
        QTemporaryDir tmp;
        const QByteArray holes = readAll(gisFixture("holes.geojson"));
        const QString zipped = GisMade::zlibZip(tmp.filePath("holes.zip"), "holes.geojson", [&, given = false]() mutable {
            return std::exchange(given, true) ? QByteArray() : holes;
        }, 6);
        sources << Source{QStringLiteral("holes.geojson deflated in a ZIP"), zipped.isEmpty() ? QByteArray() : readAll(zipped), {}};
        for (const Source& s : sources) QVERIFY2(!s.bytes.isEmpty() || !s.members.isEmpty(), qPrintable(s.name));

        const QString work = tmp.filePath("GDBTEMP.gdb");
        QRandomGenerator rng(20261213);
        QElapsedTimer clock;
        clock.start();
        int read = 0, refused = 0, done = 0;
        for (; done < cases && clock.elapsed() < budgetMs; ++done) {
            const Source& s = sources[rng.bounded(int(sources.size()))];
            if (s.members.isEmpty()) {
                QByteArray b = s.bytes;
                mutate(b, rng);
                QFile f(work);
                QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(b);
                f.close();
            } else {
                QList<Member> members = s.members;
                mutate(members[rng.bounded(int(members.size()))].bytes, rng);
                QVERIFY(writeStoredZip(work, members));
            }
            GisReader r;
            if (done % 2) r.setKeptAnswerBytes(0);   // (every other one keeps no values: a GeoJSON's features placed)
            if (r.read(work)) {
                ++read;
                exercise(r);
                if (QTest::currentTestFailed()) {
                    QFile::copy(work, QDir::temp().filePath("gis_fuzz_failure.gdb"));
                    return;
                }
            } else {
                ++refused;
                QVERIFY(!r.error().isEmpty());
            }
        }
        qInfo("%d mutated files: %d read, %d refused", done, read, refused);
        QVERIFY(done >= std::min(cases, 50));
        QVERIFY(read > 0 && refused > 0);
    }
};

QTEST_MAIN(TestGisFuzz)
#include "tst_fuzz.moc"
