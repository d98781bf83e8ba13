// The texts of a survey file in the code page they were written in (tests/fixtures/gis, made by
// make_fixtures.sh with Info-ZIP's zip, ogr2ogr and python): ZIP entry names without the UTF-8
// mark as Info-ZIP writes them on Linux (UTF-8) and as a Mac's file system gives them (UTF-8,
// decomposed), as Korean Windows writes them (windows-949, also with Info-ZIP's Unicode path
// field), and both in one ZIP, each name read as UTF-8 when it is valid UTF-8, else as
// windows-949, in the layers' names and the notes alike, and each set opened by its name; a
// Shapefile set's table read in the code page its .cpg names, else in the one its language driver
// byte names, else as a Korean file.
//
// The texts of a table, a GeoJSON and a ZIP's names are decided together, by the bulk of them,
// as one writer wrote them: a UTF-8 set GDAL's writer cut inside characters (tests/support/
// gis_texts.h makes them at test time), and a GeoJSON ogr2ogr made of one; short windows-949 texts
// that are also valid UTF-8 among others that are not; UTF-8 files with a stray byte, which spoils
// only its own text; ZIPs of names of both; the forms a .cpg names its code page in; and broken
// windows-949 bytes shown as U+FFFD; alike when a reader opens the file again for a click.
#include "gis_fixtures.h"
#include "gis_texts.h"
#include "gis/gis_reader.h"
#include "platform/text_codec.h"

#include <QTemporaryDir>
#include <QtTest>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

namespace {

QString nfd(const QString& s) { return s.normalized(QString::NormalizationForm_D); }

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

using Fields = QList<QPair<QString, QString>>;
const QString kReplacement(QChar::ReplacementCharacter);

// What a click on each feature of `l` shows, read by `r`.
QList<Fields> clicks(GisReader& r, const Gis::Layer& l) {
    QList<Fields> out;
    for (int f = 0; f < l.features(); ++f) out << r.attributes(l.source, l.index, l.fid[std::size_t(f)]).fields;
    return out;
}

// The same read by a reader that opens `path` again for attributes only (as one that serves the
// clicks of a file another reader drew).
QList<Fields> clicksAgain(const QString& path, const Gis::Layer& l) {
    GisReader again;
    if (!again.openForAttributes(path)) return {};
    return clicks(again, l);
}

QStringList labels(const Gis::Layer& l) {
    QStringList out;
    for (int f = 0; f < l.features(); ++f) out << l.label(f);
    return out;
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

    // A UTF-8 set written by GDAL's Shapefile writer, which cuts a field name at 10 bytes and a
    // value at its field's width, inside a character: "토지소유자" becomes "토지소" and the first
    // byte of "유". Shown as GDAL shows it (the character cut as U+FFFD, the rest whole), with its
    // .cpg and without one (its language driver byte names none, and every text of its table is
    // UTF-8 but for the cuts).
    void aUtf8SetItsWriterCutIsShownAsGdalShowsIt_data() {
        QTest::addColumn<bool>("cpg");
        QTest::newRow("a .cpg of UTF-8") << true;
        QTest::newRow("no .cpg, a language driver byte naming none") << false;
    }
    void aUtf8SetItsWriterCutIsShownAsGdalShowsIt() {
        QFETCH(bool, cpg);
        QTemporaryDir dir;
        const QByteArray json = GisTexts::parcelsJson({"토지소유자", "지번"}, {{"홍길동전설", "산12-3"}, {"김철수", "산12-4"}});
        QVERIFY(GisTexts::writeSet(dir.path(), "필지", json,
                                   {"-lco", "ENCODING=UTF-8", "-sql", R"(SELECT CAST("토지소유자" AS character(10)) AS "토지소유자", "지번" FROM source)"}));
        QCOMPARE(GisHostile::readFile(dir.filePath("필지.cpg")), QByteArray("UTF-8"));
        QCOMPARE(GisTexts::driverByte(dir.path(), "필지"), 0);
        if (!cpg) QVERIFY(GisTexts::setCpg(dir.path(), "필지", QByteArray()));
        const QString owner = "토지소" + kReplacement;
        {   // as GDAL reads the set: the name and the first value end inside a character
            GDALDataset* ds = GDALDataset::Open(dir.filePath("필지.shp").toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY);
            QVERIFY(ds);
            OGRLayer* layer = ds->GetLayer(0);
            const QByteArray name = layer->GetLayerDefn()->GetFieldDefn(0)->GetNameRef();
            OGRFeatureUniquePtr f(layer->GetNextFeature());
            const QByteArray value = f ? QByteArray(f->GetFieldAsString(0)) : QByteArray();
            GDALClose(ds);
            QCOMPARE(name, QByteArray("토지소유자").left(10));
            QCOMPARE(value, QByteArray("홍길동전설").left(10));
            QCOMPARE(QString::fromUtf8(name), owner);
        }
        const QString path = GisHostile::writeZip(dir.filePath("set.zip"), GisTexts::setMembers(dir.path(), "필지", "필지"));
        QVERIFY(!path.isEmpty());
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Layer& l = r.model()->layers.at(0);
        QCOMPARE(l.name, QString("필지"));
        QCOMPARE(l.fields, QStringList({owner, "지번"}));
        QCOMPARE(labels(l), QStringList({"산12-3", "산12-4"}));
        const QList<Fields> shown{{{owner, "홍길동" + kReplacement}, {"지번", "산12-3"}}, {{owner, "김철수"}, {"지번", "산12-4"}}};
        QCOMPARE(clicks(r, l), shown);
        QCOMPARE(clicksAgain(path, l), shown);
    }

    // The texts of a file are decided by the bulk of them, and a text that is broken spoils only
    // itself: a GeoJSON ogr2ogr made of a UTF-8 set GDAL's Shapefile writer cut the field names of
    // (their last syllable cut, as U+FFFD), loose and in a ZIP; a UTF-8 GeoJSON with one stray
    // byte in one value; a UTF-8 set without its .cpg with one. Every field name and value of 200
    // parcels shows as GDAL reads it (as UTF-8), in the read and in the clicks, also of a reader
    // that opens the file again; among them values that are also valid windows-949 ("구거").
    void aFilesTextsAreDecidedByTheirBulk_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("spoiled");   // the value of feature 7's address ("": as the rest)
        const QString r = kReplacement;
        const QStringList cut{"토지소" + r, "지목명" + r, "소재지" + r, "지번"}, whole{"토지소유자", "지목명칭", "소재지주소", "지번"};
        QTest::newRow("a GeoJSON ogr2ogr made of a UTF-8 set GDAL's writer cut") << "ogr2ogr" << cut << "";
        QTest::newRow("the same in a ZIP") << "ogr2ogr zip" << cut << "";
        QTest::newRow("a UTF-8 GeoJSON with a stray byte") << "stray geojson" << whole << "경상" + r + "북도 예천군 호명면 산합리 107";
        QTest::newRow("a UTF-8 set without .cpg with a stray byte") << "stray set" << cut << "경상" + r + "북도 예천군 호명면 산합리 107";
    }
    void aFilesTextsAreDecidedByTheirBulk() {
        QFETCH(QString, kind);
        QFETCH(QStringList, fields);
        QFETCH(QString, spoiled);
        constexpr int kParcels = 200;
        QTemporaryDir dir;
        QByteArray json = GisTexts::surveyTableJson(kParcels);
        if (kind.startsWith("stray")) {   // (a byte of no character after "경상" of one value)
            const QByteArray place = "경상북도 예천군 호명면 산합리 107";
            QVERIFY(json.count(place) == 1);
            const QByteArray spoiledPlace = "경상\xB0" + place.sliced(QByteArray("경상").size());
            json.replace(place, spoiledPlace);
        }
        QString path, reference;
        QStringList open;
        if (kind.startsWith("ogr2ogr")) {
            QVERIFY(GisTexts::writeSet(dir.path(), "필지", json, {"-lco", "ENCODING=UTF-8"}));
            reference = dir.filePath("필지.geojson");
            QVERIFY(GisMade::translateFile(reference, "GeoJSON", dir.filePath("필지.shp")));
            path = reference;
            if (kind.endsWith("zip"))
                path = GisHostile::writeZip(dir.filePath("parcels.zip"), {GisHostile::Member{"필지.geojson", GisHostile::readFile(reference), 0, '\0', {}, false}});
        } else if (kind == "stray geojson") {
            path = reference = dir.filePath("필지.geojson");
            QVERIFY(GisHostile::writeFile(path, json));
        } else {
            QVERIFY(GisTexts::writeSet(dir.path(), "필지", json, {"-lco", "ENCODING=UTF-8"}));
            QVERIFY(GisTexts::setCpg(dir.path(), "필지", QByteArray()));
            reference = dir.filePath("필지.shp");
            open = QStringList{"ENCODING="};
            path = GisHostile::writeZip(dir.filePath("set.zip"), GisTexts::setMembers(dir.path(), "필지", "필지"));
        }
        QVERIFY(!path.isEmpty());
        // (the file is what the row says: its bytes are not all UTF-8, and some of its values are
        // valid windows-949 too)
        const QByteArray bytes = GisHostile::readFile(kind == "stray set" ? dir.filePath("필지.dbf") : reference);
        QVERIFY(!TextCodec::isUtf8OrCut(bytes));
        const GisTexts::GdalTexts gdal = GisTexts::gdalTexts(reference, open);
        QCOMPARE(gdal.fields, fields);
        QCOMPARE(gdal.features.size(), kParcels);
        int alsoWindows949 = 0;
        for (const auto& feature : gdal.features)
            for (const auto& [field, value] : feature) {
                const TextCodec::TextKind k(value.toUtf8());
                alsoWindows949 += k.nonAscii() && k.windows949();
            }
        QVERIFY2(alsoWindows949 >= 10, qPrintable(QString::number(alsoWindows949)));
        QCOMPARE(gdal.features[7].value(2).second, spoiled.isEmpty() ? QString("경상북도 예천군 호명면 산합리 107") : spoiled);

        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Layer& l = r.model()->layers.at(0);
        QCOMPARE(l.name, QString("필지"));
        QCOMPARE(l.fields, fields);
        QCOMPARE(l.features(), kParcels);
        QList<Fields> shown;
        for (int f = 0; f < kParcels; ++f) shown << r.featureAttributes(0, f);
        QCOMPARE(shown, gdal.features);
        QCOMPARE(clicks(r, l), gdal.features);
        QCOMPARE(clicksAgain(path, l), gdal.features);
        QCOMPARE(shown.value(0), Fields({{fields[0], "김철수"}, {fields[1], "대"}, {fields[2], "경상북도 안동시 풍산읍 하리 100"}, {fields[3], "산12-1"}}));
        QCOMPARE(shown.value(8).value(1).second, QString("구거"));
    }

    // The names of a ZIP without the UTF-8 mark are decided together: "화천" and "천화" in
    // windows-949 are also valid UTF-8 ("ȭõ"), and beside a windows-949 name that is not they are
    // read in windows-949, as a layer's name and in the note; a name marked UTF-8 is UTF-8 beside
    // them. Where every name without the mark is valid UTF-8, each is read so; where most are, a
    // windows-949 one among them is read in windows-949, and the reverse.
    void zipNamesAreDecidedTogether_data() {
        QTest::addColumn<QStringList>("sets");   // "how:name": 949 or utf8 (without the mark), marked (UTF-8), marked949; "broken" (100 bytes of x)
        QTest::addColumn<QStringList>("layers");
        QTest::addColumn<QStringList>("leftOut");
        QTest::newRow("beside a windows-949 name") << QStringList{"949:화천", "949:지적도", "broken949:천화"} << QStringList{"화천", "지적도"}
                                                   << QStringList{"천화: 파일을 읽을 수 없음"};
        QTest::newRow("beside a windows-949 name and a UTF-8 one marked")
            << QStringList{"949:화천", "949:지적도", "marked:경계점", "broken949:천화"} << QStringList{"화천", "지적도", "경계점"}
            << QStringList{"천화: 파일을 읽을 수 없음"};
        QTest::newRow("UTF-8 names without the mark") << QStringList{"utf8:화천", "utf8:필지", "brokenutf8:천화"} << QStringList{"화천", "필지"}
                                                      << QStringList{"천화: 파일을 읽을 수 없음"};
        // (names of both without the mark, most of them UTF-8: "구거" in UTF-8 is also windows-949,
        // "援ш굅", and is read as the most are; "지적도" is read in windows-949, the one it is valid in)
        QTest::newRow("UTF-8 names, most of them, beside windows-949 ones") << QStringList{"utf8:공유지", "utf8:구거", "utf8:경계점", "949:지적도"}
                                                                          << QStringList{"공유지", "구거", "경계점", "지적도"} << QStringList();
        QTest::newRow("windows-949 names, most of them, beside a UTF-8 one") << QStringList{"949:화천", "949:지적도", "949:경계점", "utf8:공유지"}
                                                                           << QStringList{"화천", "지적도", "경계점", "공유지"} << QStringList();
        // (each name as it reads where it is valid in both: "구거" and "측량" in UTF-8 are
        // "援ш굅" and "痢〓웾" in windows-949, "화천", "홍천" and "탄천" in windows-949 "ȭõ", "ȫõ" and "źõ" in UTF-8)
        QTest::newRow("windows-949 names, most of them, beside UTF-8 ones also valid windows-949")
            << QStringList{"949:지적도", "949:경계점", "949:공유지", "utf8:구거", "brokenutf8:측량"} << QStringList{"지적도", "경계점", "공유지", "구거"}
            << QStringList{"측량: 파일을 읽을 수 없음"};
        QTest::newRow("windows-949 names, each also valid UTF-8") << QStringList{"949:화천", "949:홍천", "broken949:탄천"} << QStringList{"화천", "홍천"}
                                                                 << QStringList{"탄천: 파일을 읽을 수 없음"};
        QTest::newRow("windows-949 names marked UTF-8") << QStringList{"marked949:화천", "marked949:지적도", "marked:경계점"}
                                                        << QStringList{"화천", "지적도", "경계점"} << QStringList();
    }
    void zipNamesAreDecidedTogether() {
        QFETCH(QStringList, sets);
        QFETCH(QStringList, layers);
        QFETCH(QStringList, leftOut);
        QList<GisHostile::Member> members;
        QStringList entries;
        for (const QString& set : std::as_const(sets)) {
            const QString how = set.section(':', 0, 0), name = set.section(':', 1);
            const QByteArray bytes = how.endsWith("949") ? GisTexts::cp949(name) : name.toUtf8();
            if (how.startsWith("broken")) members << GisHostile::Member{bytes + ".shp", QByteArray(100, 'x'), 0, '\0', {}, false};
            else members << GisTexts::fixtureSetMembers(bytes, how.startsWith("marked"));
            entries << name + ".shp";
        }
        QTemporaryDir dir;
        const QString path = GisHostile::writeZip(dir.filePath("names.zip"), members);
        QVERIFY(!path.isEmpty());
        QStringList listed;
        for (const GisReader::Source& s : GisReader::datasetPaths(path)) listed << s.entry;
        QCOMPARE(sorted(listed), sorted(entries));
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Model& m = *r.model();
        QStringList names;
        for (const Gis::Layer& l : m.layers) {
            names << l.name;
            QCOMPARE(l.features(), 6);   // (each set opened by its name)
            QCOMPARE(clicks(r, l).value(2).value(1), qMakePair(QString("JIMOK"), QString("답")));
        }
        QCOMPARE(sorted(names), sorted(layers));
        QCOMPARE(m.leftOutLayers, leftOut);
    }

    // The texts of a table or a GeoJSON are decided together: "화천" and "천화" in windows-949 are
    // read so beside "대", "전" and "답", which are not valid UTF-8, by the .cpg, the language
    // driver byte or, where neither names a code page, by the texts themselves; a GeoJSON by its
    // strings. The same texts in UTF-8 are UTF-8.
    void aTablesTextsAreDecidedTogether_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("layer");
        QTest::newRow("windows-949, a .cpg naming CP949") << "cpg" << "parcels";
        QTest::newRow("windows-949, no .cpg, language driver 0x79") << "ldid79" << "parcels";
        QTest::newRow("windows-949, no .cpg, language driver 0 (its texts decide)") << "none" << "parcels";
        QTest::newRow("windows-949, a .cpg naming no code page, language driver 0") << "unknown" << "parcels";
        QTest::newRow("UTF-8, no .cpg, language driver 0 (its texts decide)") << "utf8" << "parcels";
        QTest::newRow("a windows-949 GeoJSON") << "geojson949" << "화천";
        QTest::newRow("a windows-949 GeoJSON in a ZIP") << "zipped geojson949" << "화천";
        QTest::newRow("a UTF-8 GeoJSON") << "geojson" << "화천";
    }
    void aTablesTextsAreDecidedTogether() {
        QFETCH(QString, kind);
        QFETCH(QString, layer);
        const QStringList lots{"화천", "천화", "12-3"}, categories{"대", "전", "답"};
        const bool korean = kind != "utf8" && kind != "geojson";
        auto bytes = [&](const QString& text) { return korean ? GisTexts::cp949(text) : text.toUtf8(); };
        QList<QList<QByteArray>> rows;
        for (int i = 0; i < lots.size(); ++i) rows << QList<QByteArray>{bytes(lots[i]), bytes(categories[i])};
        QTemporaryDir dir;
        QString path;
        if (kind.contains("geojson")) {
            const QByteArray json = GisTexts::parcelsJson({"JIBUN", "JIMOK"}, rows, bytes(layer));
            if (kind.startsWith("zipped"))
                path = GisHostile::writeZip(dir.filePath("parcels.zip"), {GisHostile::Member{"parcels.geojson", json, 0, '\0', {}, false}});
            else if (GisHostile::writeFile(dir.filePath("parcels.geojson"), json))
                path = dir.filePath("parcels.geojson");
        } else {
            // (written from UTF-8 by GDAL, in the code page asked for)
            QList<QList<QByteArray>> utf8;
            for (int i = 0; i < lots.size(); ++i) utf8 << QList<QByteArray>{lots[i].toUtf8(), categories[i].toUtf8()};
            QVERIFY(GisTexts::writeSet(dir.path(), "parcels", GisTexts::parcelsJson({"JIBUN", "JIMOK"}, utf8),
                                       {"-lco", korean ? "ENCODING=CP949" : "ENCODING=UTF-8"}));
            QCOMPARE(GisHostile::readFile(dir.filePath("parcels.cpg")), QByteArray(korean ? "CP949" : "UTF-8"));
            if (kind != "cpg") QVERIFY(GisTexts::setCpg(dir.path(), "parcels", kind == "unknown" ? QByteArray("KOREAN WINDOWS") : QByteArray()));
            if (kind == "ldid79") QVERIFY(GisTexts::setDriverByte(dir.path(), "parcels", 0x79));
            path = GisHostile::writeZip(dir.filePath("parcels.zip"), GisTexts::setMembers(dir.path(), "parcels", "parcels"));
        }
        QVERIFY(!path.isEmpty());
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Layer& l = r.model()->layers.at(0);
        QCOMPARE(l.name, layer);
        QCOMPARE(l.fields, QStringList({"JIBUN", "JIMOK"}));
        QCOMPARE(labels(l), lots);
        QList<Fields> shown;
        for (int i = 0; i < lots.size(); ++i) shown << Fields{{"JIBUN", lots[i]}, {"JIMOK", categories[i]}};
        QCOMPARE(clicks(r, l), shown);
        QCOMPARE(clicksAgain(path, l), shown);
    }

    // Each text of a table or a GeoJSON is read as it reads: one valid only in one encoding in
    // that one, one valid in both in the one it reads as Korean text in, whatever the file's
    // texts are decided to be: UTF-8 values that are also windows-949 ("최씨종중" is "理쒖뵪醫낆쨷")
    // among windows-949 ones; windows-949 texts that are all also UTF-8 ("화천" is "ȭõ"), field
    // and layer names too; one windows-949 value in a small UTF-8 column of such values. The sets
    // written by GDAL's Shapefile writer with their bytes as they stand, without a .cpg; the
    // GeoJSONs as written here (GDAL's writer writes none but UTF-8).
    void eachTextIsReadAsItReads_data() {
        QTest::addColumn<QString>("file");           // "set" or "geojson"
        QTest::addColumn<QStringList>("fields");     // each "949:text", "utf8:text" or ASCII
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QString>("layer");          // of a GeoJSON, as its name is written
        const QStringList names{"949:소유자", "949:지목"};
        const QList<QStringList> mostly949{{"949:김철수", "949:대"}, {"utf8:최씨종중", "949:전"}, {"utf8:측량 경상북도", "utf8:구거"}, {"949:박민수", "949:답"}};
        const QStringList allValid{"949:홍천", "949:탄천"};
        const QList<QStringList> allValidRows{{"949:화천", "949:호천"}, {"949:홍천", "12-3"}, {"949:탄천", "949:화천"}};
        QList<QStringList> column;
        static const char* const alsoWindows949[] = {"구거", "측량", "최씨종중", "측량 경상북도"};
        for (int i = 0; i < 40; ++i) column << QStringList{QString::number(i + 1), QStringLiteral("utf8:") + alsoWindows949[i % 4]};
        column.insert(17, QStringList{"99", "949:대전"});
        QTest::newRow("UTF-8 texts also valid windows-949 among windows-949 ones, a set") << "set" << names << mostly949 << "";
        QTest::newRow("the same, a GeoJSON") << "geojson" << names << mostly949 << "949:지적도";
        QTest::newRow("windows-949 texts each also valid UTF-8, a set") << "set" << allValid << allValidRows << "";
        QTest::newRow("the same, a GeoJSON") << "geojson" << allValid << allValidRows << "949:화천";
        QTest::newRow("one windows-949 value in a UTF-8 column, a set") << "set" << QStringList{"JIBUN", "JIMOK"} << column << "";
        QTest::newRow("the same, a GeoJSON") << "geojson" << QStringList{"JIBUN", "JIMOK"} << column << "parcels";
    }
    void eachTextIsReadAsItReads() {
        QFETCH(QString, file);
        QFETCH(QStringList, fields);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QString, layer);
        auto bytes = [](const QString& cell) {
            if (cell.startsWith("949:")) return GisTexts::cp949(cell.mid(4));
            return (cell.startsWith("utf8:") ? cell.mid(5) : cell).toUtf8();
        };
        auto text = [](const QString& cell) { return cell.section(':', -1); };
        QList<QByteArray> fieldBytes;
        QStringList shownFields;
        for (const QString& f : std::as_const(fields)) {
            fieldBytes << bytes(f);
            shownFields << text(f);
        }
        QList<QList<QByteArray>> rowBytes;
        QList<Fields> shown;
        int validInBoth = 0;
        for (const QStringList& row : std::as_const(rows)) {
            rowBytes << QList<QByteArray>();
            shown << Fields();
            for (int i = 0; i < row.size(); ++i) {
                rowBytes.back() << bytes(row[i]);
                shown.back() << qMakePair(shownFields[i], text(row[i]));
                const TextCodec::TextKind kind(rowBytes.back().back());
                validInBoth += kind.nonAscii() && kind.utf8() && kind.windows949();
            }
        }
        QVERIFY(validInBoth >= 3);
        const QByteArray json = GisTexts::parcelsJson(fieldBytes, rowBytes, layer.isEmpty() ? QByteArray() : bytes(layer));
        QTemporaryDir dir;
        QString path;
        if (file == "geojson") {
            path = dir.filePath("parcels.geojson");
            QVERIFY(GisHostile::writeFile(path, json));
        } else {
            QVERIFY(GisTexts::writeSet(dir.path(), "parcels", json, {"-lco", "ENCODING="}));
            QVERIFY(GisTexts::setCpg(dir.path(), "parcels", QByteArray()));
            QVERIFY(GisHostile::readFile(dir.filePath("parcels.dbf")).contains(rowBytes[1][0]));
            path = GisHostile::writeZip(dir.filePath("parcels.zip"), GisTexts::setMembers(dir.path(), "parcels", "parcels"));
        }
        QVERIFY(!path.isEmpty());
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Layer& l = r.model()->layers.at(0);
        QCOMPARE(l.name, layer.isEmpty() ? QString("parcels") : text(layer));
        QCOMPARE(l.fields, shownFields);
        QStringList firsts;
        for (const Fields& row : std::as_const(shown)) firsts << row.value(0).second;
        QCOMPARE(labels(l), firsts);
        QCOMPARE(clicks(r, l), shown);
        QCOMPARE(clicksAgain(path, l), shown);
    }

    // A code page a table declares (its .cpg, its language driver byte) is followed unless the
    // table's texts plainly contradict it: UTF-8 bytes in a table marked 0x57 (as Korean Windows'
    // code page) or with a .cpg of EUC-KR, windows-949 bytes with a .cpg of UTF-8, each a survey
    // table GDAL's Shapefile writer wrote of 60 parcels, some of its texts valid in both (as "구거"
    // in UTF-8, "화천" in windows-949), and a byte of no character in one value (in the place of
    // a blank), which shows as U+FFFD in the code page the table is decided to be in. As GDAL
    // reads the table in its true code page, in the read and in the clicks of a reader that opens
    // it again; and where the declaration is right, so too.
    void aDeclarationItsTextsContradictIsSetAside_data() {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("cpg");   // null: none
        QTest::addColumn<int>("driver");       // -1: as GDAL wrote it
        QTest::newRow("UTF-8, language driver 0x57, no .cpg") << "UTF-8" << QByteArray() << 0x57;
        QTest::newRow("UTF-8, a .cpg of EUC-KR") << "UTF-8" << QByteArray("EUC-KR") << -1;
        QTest::newRow("windows-949, a .cpg of UTF-8") << "CP949" << QByteArray("UTF-8") << -1;
        QTest::newRow("windows-949, a .cpg of UTF-8 and language driver 0x57") << "CP949" << QByteArray("UTF-8") << 0x57;
        QTest::newRow("UTF-8, a .cpg of UTF-8 (as written)") << "UTF-8" << QByteArray("UTF-8") << -1;
        QTest::newRow("windows-949, a .cpg of CP949 (as written)") << "CP949" << QByteArray("CP949") << -1;
        QTest::newRow("windows-949, language driver 0x57, no .cpg (as written)") << "CP949" << QByteArray() << 0x57;
    }
    void aDeclarationItsTextsContradictIsSetAside() {
        QFETCH(QString, written);
        QFETCH(QByteArray, cpg);
        QFETCH(int, driver);
        constexpr int kParcels = 60;
        const bool utf8 = written == "UTF-8";
        QTemporaryDir dir;
        QVERIFY(GisTexts::writeSet(dir.path(), "필지", GisTexts::surveyTableJson(kParcels, "필지", true), {"-lco", "ENCODING=" + written}));
        GisTexts::GdalTexts gdal = GisTexts::gdalTexts(dir.filePath("필지.shp"), {utf8 ? "ENCODING=" : "ENCODING=CP949"});
        QCOMPARE(gdal.features.size(), kParcels);
        QCOMPARE(gdal.fields.size(), 5);
        int validInBoth = 0;
        for (const auto& feature : std::as_const(gdal.features))
            for (const auto& [field, value] : feature) {
                const TextCodec::TextKind k(utf8 ? value.toUtf8() : GisTexts::cp949(value));
                validInBoth += k.nonAscii() && k.utf8() && k.windows949();
            }
        QVERIFY2(validInBoth >= 10, qPrintable(QString::number(validInBoth)));
        // (the blank after "경상북도" of feature 7's place a byte of no character)
        const QString place = "경상북도 예천군 호명면 산합리 107";
        QCOMPARE(gdal.features[7].value(2).second, place);
        const QByteArray placeBytes = utf8 ? place.toUtf8() : GisTexts::cp949(place);
        QByteArray dbf = GisHostile::readFile(dir.filePath("필지.dbf"));
        QCOMPARE(dbf.count(placeBytes), 1);
        QByteArray spoiled = placeBytes;
        spoiled[placeBytes.indexOf(' ')] = '\xFF';
        dbf.replace(placeBytes, spoiled);
        QVERIFY(GisHostile::writeFile(dir.filePath("필지.dbf"), dbf));
        gdal.features[7][2].second = "경상북도" + kReplacement + "예천군 호명면 산합리 107";
        QVERIFY(GisTexts::setCpg(dir.path(), "필지", cpg));
        if (driver >= 0) QVERIFY(GisTexts::setDriverByte(dir.path(), "필지", quint8(driver)));
        const QString path = GisHostile::writeZip(dir.filePath("set.zip"), GisTexts::setMembers(dir.path(), "필지", "필지"));
        QVERIFY(!path.isEmpty());
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Layer& l = r.model()->layers.at(0);
        QCOMPARE(l.fields, gdal.fields);
        QStringList lots;
        for (const auto& feature : std::as_const(gdal.features)) lots << feature.value(3).second;
        QCOMPARE(labels(l), lots);
        QCOMPARE(clicks(r, l), gdal.features);
        QCOMPARE(clicksAgain(path, l), gdal.features);
    }

    // A .cpg names its code page in the forms writers give it; a code page other than UTF-8 and
    // windows-949 is decoded by GDAL. Where the .cpg names none GDAL knows, or there is none, the
    // language driver byte names it.
    void aCpgNamesItsCodePageInTheFormsWritersGiveIt_data() {
        QTest::addColumn<QString>("written");   // the code page GDAL's writer writes the table in
        QTest::addColumn<QByteArray>("cpg");    // null: none
        QTest::addColumn<int>("driver");        // the language driver byte, -1: as written (0)
        QTest::addColumn<QStringList>("texts");
        const QStringList polish{"Łódź", "Świętokrzyska"}, latin{"Café", "Ça va"}, korean{"대전", "똠방각하"}, any{"토지", "Ελλάδα"};
        QTest::newRow("ANSI 1250") << "CP1250" << QByteArray("ANSI 1250") << -1 << polish;
        QTest::newRow("windows-1250") << "CP1250" << QByteArray("windows-1250") << -1 << polish;
        QTest::newRow("1250") << "CP1250" << QByteArray("1250") << -1 << polish;
        QTest::newRow("CP1250 and a line end") << "CP1250" << QByteArray("CP1250\r\n") << -1 << polish;
        QTest::newRow("ANSI 1252") << "CP1252" << QByteArray("ANSI 1252") << -1 << latin;
        QTest::newRow("1252") << "CP1252" << QByteArray("1252") << -1 << latin;
        QTest::newRow("88591") << "ISO-8859-1" << QByteArray("88591") << -1 << latin;
        QTest::newRow("ISO-8859-1") << "ISO-8859-1" << QByteArray("ISO-8859-1") << -1 << latin;
        QTest::newRow("949") << "CP949" << QByteArray("949") << -1 << korean;
        QTest::newRow("EUC-KR") << "CP949" << QByteArray("EUC-KR") << -1 << korean;
        QTest::newRow("KS C 5601") << "CP949" << QByteArray("KS C 5601") << -1 << korean;
        QTest::newRow("UTF8") << "UTF-8" << QByteArray("UTF8") << -1 << any;
        QTest::newRow("65001") << "UTF-8" << QByteArray("65001") << -1 << any;
        QTest::newRow("no .cpg, language driver 0xC8 (1250)") << "CP1250" << QByteArray() << 0xC8 << polish;
        QTest::newRow("a .cpg naming none GDAL knows, language driver 0xC8") << "CP1250" << QByteArray("ANSI") << 0xC8 << polish;
    }
    void aCpgNamesItsCodePageInTheFormsWritersGiveIt() {
        QFETCH(QString, written);
        QFETCH(QByteArray, cpg);
        QFETCH(int, driver);
        QFETCH(QStringList, texts);
        QList<QList<QByteArray>> rows;
        for (const QString& t : std::as_const(texts)) rows << QList<QByteArray>{t.toUtf8()};
        QTemporaryDir dir;
        QVERIFY(GisTexts::writeSet(dir.path(), "parcels", GisTexts::parcelsJson({"JIBUN"}, rows), {"-lco", "ENCODING=" + written}));
        QVERIFY(GisTexts::setCpg(dir.path(), "parcels", cpg));
        if (driver >= 0) QVERIFY(GisTexts::setDriverByte(dir.path(), "parcels", quint8(driver)));
        const QString path = GisHostile::writeZip(dir.filePath("parcels.zip"), GisTexts::setMembers(dir.path(), "parcels", "parcels"));
        QVERIFY(!path.isEmpty());
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Layer& l = r.model()->layers.at(0);
        QCOMPARE(labels(l), texts);
        QList<Fields> shown;
        for (const QString& t : std::as_const(texts)) shown << Fields{{"JIBUN", t}};
        QCOMPARE(clicks(r, l), shown);
        QCOMPARE(clicksAgain(path, l), shown);
    }

    // In a windows-949 table (its language driver byte 0x57, "the system's ANSI code page", as
    // Korean Windows writes it) a lead byte with nothing after it that may follow it shows as
    // U+FFFD, and what comes after it stays: "Café" written in another code page reads "Caf�".
    void aBrokenWindows949ByteShowsAsAReplacement_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Café: a lead byte at the end") << QByteArray("Caf\xE9") << "Caf" + kReplacement;
        QTest::newRow("a lead byte before a blank") << QByteArray("Caf\xE9 au lait") << "Caf" + kReplacement + " au lait";
        QTest::newRow("a lead byte before a letter that cannot follow it") << QByteArray("\xC8" "A1") << kReplacement + "A1";
        QTest::newRow("a lead byte and a byte past ASCII that form no character") << QByteArray("\xA2\xE8-1") << kReplacement + "-1";
        QTest::newRow("after whole characters") << GisTexts::cp949("화천") + "\xE9" << "화천" + kReplacement;
        // (bytes of no character of windows-949: ICU gives them U+0080 and U+F8F7)
        QTest::newRow("0x80") << QByteArray("12\x80-3") << "12" + kReplacement + "-3";
        QTest::newRow("0xFF after a syllable") << GisTexts::cp949("대") + "\xFF" << "대" + kReplacement;
    }
    void aBrokenWindows949ByteShowsAsAReplacement() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        // (written as they stand)
        QVERIFY(GisTexts::writeSet(dir.path(), "parcels", GisTexts::parcelsJson({"JIBUN"}, {{bytes}}), {"-lco", "ENCODING="}));
        QVERIFY(GisTexts::setCpg(dir.path(), "parcels", QByteArray()));
        QVERIFY(GisTexts::setDriverByte(dir.path(), "parcels", 0x57));
        QVERIFY(GisHostile::readFile(dir.filePath("parcels.dbf")).contains(bytes));
        const QString path = GisHostile::writeZip(dir.filePath("parcels.zip"), GisTexts::setMembers(dir.path(), "parcels", "parcels"));
        QVERIFY(!path.isEmpty());
        GisReader r;
        QVERIFY2(r.read(path), qPrintable(r.error()));
        const Gis::Layer& l = r.model()->layers.at(0);
        QCOMPARE(labels(l), QStringList{shown});
        const QList<Fields> click{{{"JIBUN", shown}}};
        QCOMPARE(clicks(r, l), click);
        QCOMPARE(clicksAgain(path, l), click);
    }
};

QTEST_GUILESS_MAIN(TestGisCodePages)
#include "tst_code_pages.moc"
