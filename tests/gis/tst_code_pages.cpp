// The texts of a survey file in the code page they were written in (tests/fixtures/gis, made by
// make_fixtures.sh with Info-ZIP's zip, ogr2ogr and python): ZIP entry names without the UTF-8
// mark as Info-ZIP writes them on Linux (UTF-8) and as a Mac's file system gives them (UTF-8,
// decomposed), as Korean Windows writes them (windows-949, also with Info-ZIP's Unicode path
// field), and both in one ZIP, each name read as UTF-8 when it is valid UTF-8, else as
// windows-949, in the layers' names and the notes alike, and each set opened by its name; a
// Shapefile set's table read in the code page its .cpg names, else in the one its language driver
// byte names, else as a Korean file.
#include "gis_fixtures.h"
#include "gis/gis_reader.h"
#include "platform/text_codec.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

QString nfd(const QString& s) { return s.normalized(QString::NormalizationForm_D); }

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

} // namespace

class TestGisCodePages : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;

private Q_SLOTS:
    void initTestCase() { GisReader::setUp(); }

    // Every set of the ZIP is drawn under its name as written, each opened by its own name (its
    // attributes read, in the set's own code page: the parcels windows-949 without a .cpg, the
    // points UTF-8 with one); a set no reader takes is named in the note as written. A name in
    // conjoining jamo keeps them (it shows as the same syllables) and counts its syllables.
    void zipEntryNamesAreReadAsWritten_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("parcels");
        QTest::addColumn<QString>("points");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("leftOut");
        QTest::newRow("UTF-8 names without the mark (Info-ZIP on Linux)")
            << "korean_names_infozip.zip" << "필지" << "경계점" << "측량" << QStringList{"깨진: 파일을 읽을 수 없음"};
        QTest::newRow("decomposed UTF-8 names without the mark (a Mac)")
            << "korean_names_mac.zip" << nfd("필지") << nfd("경계점") << nfd("측량") << QStringList();
        QTest::newRow("windows-949 and UTF-8 names in one ZIP (Info-ZIP)") << "korean_names_mixed.zip" << "지적도" << "경계점" << "측량" << QStringList();
        QTest::newRow("windows-949 names (Korean Windows)") << "korean_names_cp949.zip" << "지적도" << "경계점" << "측량" << QStringList();
        QTest::newRow("windows-949 names with the Unicode path field (7-Zip)")
            << "korean_names_unicode_field.zip" << "지적도" << "경계점" << "측량" << QStringList();
    }
    void zipEntryNamesAreReadAsWritten() {
        QFETCH(QString, file);
        QFETCH(QString, parcels);
        QFETCH(QString, points);
        QFETCH(QString, folder);
        QFETCH(QStringList, leftOut);
        const QString work = gisFixtureCopy(tmp, file);
        QVERIFY(!work.isEmpty());
        QStringList entries;
        for (const GisReader::Source& s : GisReader::datasetPaths(work)) entries << s.entry;
        QStringList expected{parcels + ".shp", folder + "/" + points + ".shp"};
        if (!leftOut.isEmpty()) expected << folder + "/깨진.shp";
        QCOMPARE(sorted(entries), sorted(expected));

        GisReader r;
        QVERIFY2(r.read(work), qPrintable(r.error()));
        const Gis::Model& m = *r.model();
        QStringList names;
        for (const Gis::Layer& l : m.layers) names << l.name;
        QCOMPARE(sorted(names), sorted({parcels, points}));
        QCOMPARE(m.leftOutLayers, leftOut);
        for (int i = 0; i < int(m.layers.size()); ++i) {
            const Gis::Layer& l = m.layers[std::size_t(i)];
            QCOMPARE(TextCodec::characterCount(l.name), l.name.normalized(QString::NormalizationForm_C).size());
            if (l.name == parcels) {
                QCOMPARE(l.features(), 6);
                QCOMPARE(r.featureAttributes(i, 2).value(1), qMakePair(QString("JIMOK"), QString("답")));
            } else {
                QCOMPARE(l.features(), 8);
                QCOMPARE(r.featureAttributes(i, 0).value(0), qMakePair(QString("PNO"), QString("1")));
            }
        }
    }

    // A Shapefile set's table is read in the code page the set names: by its .cpg, else by its
    // language driver byte (a GBK table with 0x4D, "936", is GBK, not Korean); where it names none
    // (0), or the code page of the Windows that wrote it (0x57, "ANSI", which on Korean Windows is
    // windows-949), or windows-949 itself (0x79), as a Korean file.
    void aSetsTableIsReadInTheCodePageItNames_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("categories");
        const QStringList korean{"대", "전", "답", "대", "전", "답"}, chinese{"宅地", "旱地", "水田", "宅地", "旱地", "水田"};
        QTest::newRow("windows-949, a .cpg naming CP949") << "korean_shp_cpg.zip" << korean;
        QTest::newRow("windows-949, no .cpg, language driver 0 (none)") << "korean_shp_nocpg.zip" << korean;
        QTest::newRow("windows-949, no .cpg, language driver 0x79 (Korean)") << "korean_shp_ldid79.zip" << korean;
        QTest::newRow("windows-949, no .cpg, language driver 0x57 (the system's ANSI)") << "korean_shp_ldid57.zip" << korean;
        QTest::newRow("GBK, no .cpg, language driver 0x4D (936)") << "gbk_shp_ldid4d.zip" << chinese;
        QTest::newRow("GBK, a .cpg naming CP936") << "gbk_shp_cpg.zip" << chinese;
    }
    void aSetsTableIsReadInTheCodePageItNames() {
        QFETCH(QString, file);
        QFETCH(QStringList, categories);
        GisReader r;
        QVERIFY2(r.read(gisFixtureCopy(tmp, file)), qPrintable(r.error()));
        const Gis::Layer& l = r.model()->layers.at(0);
        QCOMPARE(l.name, QString("parcels"));
        QCOMPARE(l.fields, QStringList({"JIBUN", "JIMOK"}));
        QStringList read, lots;
        for (int f = 0; f < l.features(); ++f) {
            read << r.featureAttributes(0, f).value(1).second;
            lots << l.label(f);
        }
        QCOMPARE(read, categories);
        QCOMPARE(lots, QStringList({"12", "12-1", "12-3", "12-4", "12-5", "13"}));
    }
};

QTEST_GUILESS_MAIN(TestGisCodePages)
#include "tst_code_pages.moc"
