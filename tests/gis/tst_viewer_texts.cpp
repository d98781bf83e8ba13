// The GIS viewer showing the texts of a survey file as their writers wrote them, through the
// reader process as a clerk's file comes, alike in the layer list, the note over the foot and the
// attribute box of a clicked feature, also when the reader that drew the file has ended and a new
// one answers the click: a UTF-8 set GDAL's Shapefile writer cut inside characters; short
// windows-949 names and values that are also valid UTF-8 among others that are not; a GeoJSON in
// windows-949; a .cpg of "ANSI 1250" (decoded by GDAL inside the confined reader); broken
// windows-949 bytes in a table marked 0x57, and bytes that are no character of it; texts decided
// by the bulk of their file (a GeoJSON ogr2ogr made of a UTF-8 set whose field names GDAL's
// writer cut, a UTF-8 GeoJSON with a stray byte, a ZIP of UTF-8 and windows-949 names); texts
// valid in both encodings read as Korean text (UTF-8 values and names among windows-949 ones,
// windows-949 texts and names each also valid UTF-8, one windows-949 value in a UTF-8 column of
// such texts, UTF-8 in a table marked 0x57, a .cpg the texts contradict, both ways, a GeoJSON a
// script wrote all in escapes, "\u00e9" among them, which is "é" and nothing else); a layer
// named only blanks; reals of a set's fields declared with decimals; numbers of a set as its table
// holds them past a double's digits, and of files ogr2ogr made of it.
#include "gis_fixtures.h"
#include "gis_texts.h"
#include "gis/gis_read_process.h"
#include "gis/gis_viewer.h"

#include <QLabel>
#include <QLocale>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

const QString kReplacement(QChar::ReplacementCharacter);

// The viewer in a panel of a desk's size.
struct Panel {
    QWidget host;
    GisViewer v{&host};
    Panel() { host.resize(640, 520); }
};

// A ZIP of the Shapefile set `dir`/`name` (written already) under its name; "" when it cannot be.
QString zipSet(const QString& dir, const QString& name) {
    return GisHostile::writeZip(QDir(dir).filePath(QStringLiteral("set.zip")), GisTexts::setMembers(dir, name, name.toUtf8()));
}

// The file of the kind `kind` in `dir` (its path; "" when it cannot be made).
QString makeFile(const QString& kind, const QString& dir) {
    using GisTexts::cp949;
    if (kind == "cut utf8") {
        const QByteArray json = GisTexts::parcelsJson({"토지소유자", "지번"}, {{"홍길동전설", "산12-3"}, {"김철수", "산12-4"}});
        const QStringList args{"-lco", "ENCODING=UTF-8", "-sql", R"(SELECT CAST("토지소유자" AS character(10)) AS "토지소유자", "지번" FROM source)"};
        return GisTexts::writeSet(dir, "필지", json, args) && GisTexts::setCpg(dir, "필지", QByteArray()) ? zipSet(dir, "필지") : QString();
    }
    if (kind == "949 names") {
        QList<GisHostile::Member> members = GisTexts::fixtureSetMembers(cp949("화천"));
        members << GisHostile::Member{cp949("천화") + ".shp", QByteArray(100, 'x'), 0, '\0', {}, false};
        // (a name that is not UTF-8 beside them: the ZIP's names are windows-949)
        members << GisHostile::Member{cp949("측량 설명.txt"), cp949("측량 설명"), 0, '\0', {}, false};
        return GisHostile::writeZip(QDir(dir).filePath("names.zip"), members);
    }
    const QList<QList<QByteArray>> korean{{"화천", "대"}, {"천화", "전"}, {"12-3", "답"}};
    if (kind == "949 values") {
        return GisTexts::writeSet(dir, "parcels", GisTexts::parcelsJson({"JIBUN", "JIMOK"}, korean), {"-lco", "ENCODING=CP949"})
                       && GisTexts::setCpg(dir, "parcels", QByteArray())
                   ? zipSet(dir, "parcels")
                   : QString();
    }
    if (kind == "949 geojson") {
        QList<QList<QByteArray>> rows;
        for (const QList<QByteArray>& row : korean) rows << QList<QByteArray>{cp949(QString::fromUtf8(row[0])), cp949(QString::fromUtf8(row[1]))};
        const QString path = QDir(dir).filePath("GDBTEMP.gdb");
        return GisHostile::writeFile(path, GisTexts::parcelsJson({"JIBUN", "JIMOK"}, rows, cp949("화천"))) ? path : QString();
    }
    if (kind == "ANSI 1250") {
        return GisTexts::writeSet(dir, "parcels", GisTexts::parcelsJson({"JIBUN"}, {{"Łódź"}, {"Świętokrzyska"}}), {"-lco", "ENCODING=CP1250"})
                       && GisTexts::setCpg(dir, "parcels", "ANSI 1250")
                   ? zipSet(dir, "parcels")
                   : QString();
    }
    if (kind == "ogr2ogr geojson") {
        const QByteArray json = GisTexts::parcelsJson({"토지소유자", "지목명칭"}, {{"김철수", "구거"}, {"홍길동", "대"}});
        const QString path = QDir(dir).filePath("필지.geojson");
        return GisTexts::writeSet(dir, "필지", json, {"-lco", "ENCODING=UTF-8"}) && GisMade::translateFile(path, "GeoJSON", QDir(dir).filePath("필지.shp"))
                   ? path
                   : QString();
    }
    if (kind == "stray byte") {
        const QString path = QDir(dir).filePath("지적도.geojson");
        return GisHostile::writeFile(path, GisTexts::parcelsJson({"JIBUN", "주소"}, {{"12", "경상북도"}, {"13", "경상\xB0북도"}}, "지적도")) ? path : QString();
    }
    if (kind == "mixed names") {
        QList<GisHostile::Member> members = GisTexts::fixtureSetMembers("공유지");
        members << GisHostile::Member{"구거.shp", QByteArray(100, 'x'), 0, '\0', {}, false};
        members << GisHostile::Member{cp949("지적도.txt"), cp949("지적도"), 0, '\0', {}, false};
        members << GisHostile::Member{cp949("측량 설명.txt"), cp949("측량 설명"), 0, '\0', {}, false};
        return GisHostile::writeZip(QDir(dir).filePath("names.zip"), members);
    }
    // (texts valid in both encodings, each read as Korean text: "최씨종중" and "구거" in UTF-8 are
    // "理쒖뵪醫낆쨷" and "援ш굅" in windows-949, "화천" and "홍천" in windows-949 "ȭõ" and "ȫõ" in UTF-8)
    if (kind == "utf8 among 949 values") {
        const QList<QList<QByteArray>> rows{{"측량 경상북도", cp949("대")}, {"최씨종중", "구거"}, {cp949("김철수"), cp949("답")}, {cp949("박민수"), cp949("전")}};
        return GisTexts::writeSet(dir, "parcels", GisTexts::parcelsJson({cp949("소유자"), cp949("지목")}, rows), {"-lco", "ENCODING="})
                       && GisTexts::setCpg(dir, "parcels", QByteArray())
                   ? zipSet(dir, "parcels")
                   : QString();
    }
    if (kind == "949 all valid utf8") {
        const QString path = QDir(dir).filePath("parcels.geojson");
        return GisHostile::writeFile(path, GisTexts::parcelsJson({"JIBUN", cp949("탄천")}, {{"12", cp949("화천")}, {"13", cp949("홍천")}}, cp949("화천")))
                   ? path
                   : QString();
    }
    if (kind == "949 names all valid utf8") {
        QList<GisHostile::Member> members = GisTexts::fixtureSetMembers(cp949("화천"));
        members << GisHostile::Member{cp949("홍천") + ".shp", QByteArray(100, 'x'), 0, '\0', {}, false};
        return GisHostile::writeZip(QDir(dir).filePath("names.zip"), members);
    }
    if (kind == "utf8 names among 949") {
        QList<GisHostile::Member> members = GisTexts::fixtureSetMembers("구거");
        members << GisHostile::Member{cp949("지적도.txt"), cp949("지적도"), 0, '\0', {}, false};
        members << GisHostile::Member{cp949("측량 설명.txt"), cp949("측량 설명"), 0, '\0', {}, false};
        return GisHostile::writeZip(QDir(dir).filePath("names.zip"), members);
    }
    if (kind == "escapes") {   // (as a script writes JSON: every character past ASCII an escape)
        const QString path = QDir(dir).filePath("parcels.geojson");
        return GisHostile::writeFile(path, GisTexts::parcelsJson({"JIBUN", "\\uc9c0\\ubaa9"}, {{"12", "\\u00e9"}, {"13", "Caf\\u00e9 \\uad6c\\uac70"}}))
                   ? path
                   : QString();
    }
    if (kind == "0x57 utf8") {
        return GisTexts::writeSet(dir, "parcels", GisTexts::parcelsJson({"JIBUN", "JIMOK"}, {{"12-3", "구거"}, {"12-4", "측량"}}), {"-lco", "ENCODING=UTF-8"})
                       && GisTexts::setCpg(dir, "parcels", QByteArray()) && GisTexts::setDriverByte(dir, "parcels", 0x57)
                   ? zipSet(dir, "parcels")
                   : QString();
    }
    // (one windows-949 value, "대전", among 40 UTF-8 ones each also valid windows-949)
    if (kind == "949 in a utf8 column") {
        static const char* const alsoWindows949[] = {"구거", "측량", "최씨종중"};
        QList<QList<QByteArray>> rows;
        for (int i = 0; i < 41; ++i) rows << QList<QByteArray>{QByteArray::number(i + 1), i == 17 ? cp949("대전") : QByteArray(alsoWindows949[i % 3])};
        return GisTexts::writeSet(dir, "parcels", GisTexts::parcelsJson({"JIBUN", "JIMOK"}, rows), {"-lco", "ENCODING="})
                       && GisTexts::setCpg(dir, "parcels", QByteArray())
                   ? zipSet(dir, "parcels")
                   : QString();
    }
    // (a .cpg its texts contradict, with a text that reads as Korean text in both encodings: "°"
    // in UTF-8 is "째" in windows-949, each a sign or syllable of KS X 1001)
    if (kind == "utf8 cpg on 949" || kind == "euc-kr cpg on utf8") {
        const bool utf8 = kind.endsWith("utf8");
        const QByteArray json = utf8 ? GisTexts::parcelsJson({"JIBUN", "BEARING"}, {{"12-3", "30°"}, {"12-4", "경계점"}, {"12-5", "지적도"}})
                                     : GisTexts::parcelsJson({"JIBUN", "JIMOK"}, {{"12-3", "째"}, {"12-4", "측량"}, {"12-5", "경계점"}});
        return GisTexts::writeSet(dir, "parcels", json, {"-lco", utf8 ? "ENCODING=UTF-8" : "ENCODING=CP949"})
                       && GisTexts::setCpg(dir, "parcels", utf8 ? "EUC-KR" : "UTF-8")
                   ? zipSet(dir, "parcels")
                   : QString();
    }
    if (kind.startsWith("blank name")) {   // (spaces about a wide space)
        const QByteArray json = GisTexts::parcelsJson({"JIBUN"}, {{"12-3"}, {"12-4"}}, " \xE3\x80\x80 ");
        const QString path = QDir(dir).filePath("필지대장.geojson");
        if (!kind.endsWith("zip")) return GisHostile::writeFile(path, json) ? path : QString();
        return GisHostile::writeZip(QDir(dir).filePath("survey.zip"), {GisHostile::Member{"지적도.geojson", json, 0, '\0', {}, false}});
    }
    if (kind.startsWith("reals")) {
        return GisTexts::writeRealsSet(dir, "parcels", kind.endsWith("kept") ? 2000 : 0) ? zipSet(dir, "parcels") : QString();
    }
    if (kind.startsWith("numbers")) {
        if (!GisTexts::writeNumbersSet(dir, "parcels", GisTexts::numberColumns(), GisTexts::numberRows(), kind.endsWith("kept") ? 2000 : 0)) return QString();
        const QString shp = QDir(dir).filePath("parcels.shp"), gpkg = QDir(dir).filePath("parcels.gpkg"), json = QDir(dir).filePath("parcels.geojson");
        if (kind.endsWith("gpkg")) return GisMade::translateFile(gpkg, "GPKG", shp) ? gpkg : QString();
        if (kind.endsWith("geojson")) return GisMade::translateFile(json, "GeoJSON", shp) ? json : QString();
        return zipSet(dir, "parcels");
    }
    if (kind == "0x80 0xFF") {
        return GisTexts::writeSet(dir, "parcels", GisTexts::parcelsJson({"JIBUN"}, {{"12\x80-3"}, {cp949("대") + "\xFF"}}), {"-lco", "ENCODING="})
                       && GisTexts::setCpg(dir, "parcels", QByteArray()) && GisTexts::setDriverByte(dir, "parcels", 0x57)
                   ? zipSet(dir, "parcels")
                   : QString();
    }
    if (kind == "0x57") {
        return GisTexts::writeSet(dir, "parcels", GisTexts::parcelsJson({"JIBUN"}, {{"Caf\xE9"}, {"\xC8" "A1"}}), {"-lco", "ENCODING="})
                       && GisTexts::setCpg(dir, "parcels", QByteArray()) && GisTexts::setDriverByte(dir, "parcels", 0x57)
                   ? zipSet(dir, "parcels")
                   : QString();
    }
    return QString();
}

} // namespace

class TestGisViewerTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each file drawn: its layer named in the list, its sets left out named in the note, and a
    // click on a feature answered with its fields; the reader then killed, a click on another
    // feature answered by a new reader, which decides the texts as the first did.
    void textsAreShownAsWritten_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QPointF>("first");
        QTest::addColumn<QString>("firstBox");
        QTest::addColumn<QPointF>("second");
        QTest::addColumn<QString>("secondBox");
        const QPointF a = GisTexts::parcelMiddle(0), b = GisTexts::parcelMiddle(1);
        const QString owner = "토지소" + kReplacement;
        QTest::newRow("a UTF-8 set GDAL's writer cut inside characters, without its .cpg")
            << "cut utf8" << "필지 (2)" << "" << a << "필지 #0\n" + owner + " : 홍길동" + kReplacement + "\n지번 : 산12-3" << b
            << "필지 #1\n" + owner + " : 김철수\n지번 : 산12-4";
        // (the parcels of the fixture: 12 and 12-1 side by side from 198700 453150)
        QTest::newRow("windows-949 names valid as UTF-8 beside another") << "949 names" << "화천 (6)" << "그리지 못한 레이어 1개: 천화: 파일을 읽을 수 없음"
                                                                          << QPointF(198720, 453170) << "화천 #0\nJIBUN : 12\nJIMOK : 대"
                                                                          << QPointF(198755, 453175) << "화천 #1\nJIBUN : 12-1\nJIMOK : 전";
        QTest::newRow("windows-949 values valid as UTF-8 beside others, without a .cpg")
            << "949 values" << "parcels (3)" << "" << a << "parcels #0\nJIBUN : 화천\nJIMOK : 대" << b << "parcels #1\nJIBUN : 천화\nJIMOK : 전";
        QTest::newRow("a windows-949 GeoJSON") << "949 geojson" << "화천 (3)" << "" << a << "화천 #0\nJIBUN : 화천\nJIMOK : 대" << b
                                               << "화천 #1\nJIBUN : 천화\nJIMOK : 전";
        QTest::newRow("a .cpg of ANSI 1250") << "ANSI 1250" << "parcels (2)" << "" << a << "parcels #0\nJIBUN : Łódź" << b
                                             << "parcels #1\nJIBUN : Świętokrzyska";
        QTest::newRow("broken windows-949 bytes in a table marked 0x57")
            << "0x57" << "parcels (2)" << "" << a << "parcels #0\nJIBUN : Caf" + kReplacement << b << "parcels #1\nJIBUN : " + kReplacement + "A1";
        QTest::newRow("0x80 and 0xFF, no characters, in a table marked 0x57")
            << "0x80 0xFF" << "parcels (2)" << "" << a << "parcels #0\nJIBUN : 12" + kReplacement + "-3" << b << "parcels #1\nJIBUN : 대" + kReplacement;
        // (texts decided by the bulk of their file: "구거" in UTF-8 is also windows-949, "援ш굅")
        QTest::newRow("a GeoJSON ogr2ogr made of a UTF-8 set GDAL's writer cut the field names of")
            << "ogr2ogr geojson" << "필지 (2)" << "" << a << "필지 #0\n" + owner + " : 김철수\n지목명" + kReplacement + " : 구거" << b
            << "필지 #1\n" + owner + " : 홍길동\n지목명" + kReplacement + " : 대";
        QTest::newRow("a UTF-8 GeoJSON with a stray byte in one value")
            << "stray byte" << "지적도 (2)" << "" << a << "지적도 #0\nJIBUN : 12\n주소 : 경상북도" << b << "지적도 #1\nJIBUN : 13\n주소 : 경상" + kReplacement + "북도";
        QTest::newRow("a ZIP whose names without the mark are UTF-8, most of them, and windows-949")
            << "mixed names" << "공유지 (6)" << "그리지 못한 레이어 1개: 구거: 파일을 읽을 수 없음" << QPointF(198720, 453170) << "공유지 #0\nJIBUN : 12\nJIMOK : 대"
            << QPointF(198755, 453175) << "공유지 #1\nJIBUN : 12-1\nJIMOK : 전";
        QTest::newRow("UTF-8 values also valid windows-949 among windows-949 ones, without a .cpg")
            << "utf8 among 949 values" << "parcels (4)" << "" << a << "parcels #0\n소유자 : 측량 경상북도\n지목 : 대" << b
            << "parcels #1\n소유자 : 최씨종중\n지목 : 구거";
        QTest::newRow("a GeoJSON of windows-949 texts each also valid UTF-8")
            << "949 all valid utf8" << "화천 (2)" << "" << a << "화천 #0\nJIBUN : 12\n탄천 : 화천" << b << "화천 #1\nJIBUN : 13\n탄천 : 홍천";
        QTest::newRow("windows-949 names each also valid UTF-8")
            << "949 names all valid utf8" << "화천 (6)" << "그리지 못한 레이어 1개: 홍천: 파일을 읽을 수 없음" << QPointF(198720, 453170)
            << "화천 #0\nJIBUN : 12\nJIMOK : 대" << QPointF(198755, 453175) << "화천 #1\nJIBUN : 12-1\nJIMOK : 전";
        QTest::newRow("a UTF-8 name also valid windows-949 among windows-949 ones")
            << "utf8 names among 949" << "구거 (6)" << "" << QPointF(198720, 453170) << "구거 #0\nJIBUN : 12\nJIMOK : 대" << QPointF(198755, 453175)
            << "구거 #1\nJIBUN : 12-1\nJIMOK : 전";
        QTest::newRow("a GeoJSON all in escapes") << "escapes" << "parcels (2)" << "" << a << "parcels #0\nJIBUN : 12\n지목 : é" << b
                                                  << "parcels #1\nJIBUN : 13\n지목 : Café 구거";
        QTest::newRow("UTF-8 values in a table marked 0x57") << "0x57 utf8" << "parcels (2)" << "" << a << "parcels #0\nJIBUN : 12-3\nJIMOK : 구거" << b
                                                              << "parcels #1\nJIBUN : 12-4\nJIMOK : 측량";
        QTest::newRow("one windows-949 value in a UTF-8 column of texts also valid windows-949")
            << "949 in a utf8 column" << "parcels (41)" << "" << GisTexts::parcelMiddle(17) << "parcels #17\nJIBUN : 18\nJIMOK : 대전"
            << GisTexts::parcelMiddle(18) << "parcels #18\nJIBUN : 19\nJIMOK : 구거";
        QTest::newRow("windows-949 values with a .cpg of UTF-8") << "utf8 cpg on 949" << "parcels (3)" << "" << a << "parcels #0\nJIBUN : 12-3\nJIMOK : 째"
                                                                 << b << "parcels #1\nJIBUN : 12-4\nJIMOK : 측량";
        QTest::newRow("UTF-8 values with a .cpg of EUC-KR") << "euc-kr cpg on utf8" << "parcels (3)" << "" << a << "parcels #0\nJIBUN : 12-3\nBEARING : 30°"
                                                            << b << "parcels #1\nJIBUN : 12-4\nBEARING : 경계점";
        // (a name of blanks is none: the file's one layer is named after the file, one in a ZIP after its dataset)
        QTest::newRow("a GeoJSON named only blanks") << "blank name" << "필지대장 (2)" << "" << a << "필지대장 #0\nJIBUN : 12-3" << b << "필지대장 #1\nJIBUN : 12-4";
        QTest::newRow("a GeoJSON named only blanks, in a ZIP") << "blank name zip" << "지적도 (2)" << "" << a << "지적도 #0\nJIBUN : 12-3" << b
                                                                << "지적도 #1\nJIBUN : 12-4";
        // (the box of the parcel of id `id` of a layer "parcels": the fields `names` of `values`, then `more` of "v")
        auto box = [](int id, const QStringList& names, const QStringList& values, int more) {
            QStringList lines{QStringLiteral("parcels #%1").arg(id)};
            for (int i = 0; i < names.size(); ++i) lines << names[i] + " : " + values[i];
            for (int i = 0; i < std::min(more, Gis::kMaxAttributeFields - int(names.size())); ++i) lines << QStringLiteral("f%1 : v").arg(i);
            if (more > 0) lines << QStringLiteral("외 %1개 항목").arg(QLocale(QLocale::English).toString(int(names.size()) + more - Gis::kMaxAttributeFields));
            return lines.join('\n');
        };
        // (reals of a set's fields declared with decimals: as the shortest number that reads back the same)
        auto reals = [&](int row, int more) { return box(row, {"JIBUN", "AREA", "SMALL", "LARGE", "WHOLE"}, GisTexts::realsShown()[row], more); };
        QTest::newRow("reals of a set") << "reals" << "parcels (4)" << "" << a << reals(0, 0) << b << reals(1, 0);
        QTest::newRow("reals of a set whose values the read kept") << "reals kept" << "parcels (4)" << "" << a << reals(0, 2000) << b << reals(1, 2000);
        // (numbers of a set as its table holds them, past a double's digits; of a file ogr2ogr made
        // of it, as the shortest digits of their doubles)
        QStringList numberNames{"JIBUN"};
        for (const GisTexts::NumberColumn& c : GisTexts::numberColumns()) numberNames << c.name;
        // (a GeoPackage's ids begin at 1)
        auto numbers = [&](const QList<QStringList>& shown, int row, int more, int firstId = 0) { return box(row + firstId, numberNames, shown[row], more); };
        const QPointF d = GisTexts::parcelMiddle(3);
        const QList<QStringList> table = GisTexts::numbersShown(), converted = GisTexts::numbersConvertedShown();
        QTest::newRow("numbers of a set") << "numbers" << "parcels (4)" << "" << a << numbers(table, 0, 0) << d << numbers(table, 3, 0);
        QTest::newRow("numbers of a set whose values the read kept")
            << "numbers kept" << "parcels (4)" << "" << a << numbers(table, 0, 2000) << d << numbers(table, 3, 2000);
        QTest::newRow("numbers of a GeoPackage ogr2ogr made of a set")
            << "numbers gpkg" << "parcels (4)" << "" << a << numbers(converted, 0, 0, 1) << d << numbers(converted, 3, 0, 1);
        QTest::newRow("numbers of a GeoJSON ogr2ogr made of a set")
            << "numbers geojson" << "parcels (4)" << "" << a << numbers(converted, 0, 0) << d << numbers(converted, 3, 0);
    }
    void textsAreShownAsWritten() {
        QFETCH(QString, kind);
        QFETCH(QString, item);
        QFETCH(QString, note);
        QFETCH(QPointF, first);
        QFETCH(QString, firstBox);
        QFETCH(QPointF, second);
        QFETCH(QString, secondBox);
        QTemporaryDir dir;
        const QString path = makeFile(kind, dir.path());
        QVERIFY(!path.isEmpty());
        Panel panel;
        GisViewer& v = panel.v;
        panel.host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel.host));
        QVERIFY(v.importGdbFile(path));
        QVERIFY(v.waitForDrawing());
        QVERIFY2(v.statusText().isEmpty(), qPrintable(v.detail()));
        QCOMPARE(v.layerList()->count(), 1);
        QCOMPARE(v.layerList()->item(0)->text(), item);
        QCOMPARE(v.leftOutText(), note);
        QTest::mouseClick(&v, Qt::LeftButton, {}, v.widgetAt(first).toPoint());
        QVERIFY(v.waitForDrawing());
        QCOMPARE(v.attributeText(), firstBox);
        QCOMPARE(v.attributePanel()->text(), v.attributeText());
        // (the reader that drew the file gone: the click is answered by one that opens it again)
        QCOMPARE(::kill(pid_t(v.readProcess()->processId()), SIGKILL), 0);
        QTest::mouseClick(&v, Qt::LeftButton, {}, v.widgetAt(second).toPoint());
        QVERIFY(v.waitForDrawing(15000));
        QCOMPARE(v.attributeText(), secondBox);
    }
};

QTEST_MAIN(TestGisViewerTexts)
#include "tst_viewer_texts.moc"
