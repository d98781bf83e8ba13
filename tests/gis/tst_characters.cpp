// Characters as Unicode counts them (grapheme clusters), where the texts of a survey file are cut
// and their lengths told: every line of Unicode's own GraphemeBreakTest, of the version ICU
// follows, through the counter, the reader's count of UTF-8 it does not decode, and the cut at
// each boundary; a flag after an emoji at the bounds of a value and of a note's total; random
// mixes and long stretches against ICU's iterator over the whole text; the characters of the
// windows-949 code page each one of its own; bytes that cannot be decoded each one U+FFFD, decoded
// by themselves or as the rest of their table; what a text is told alike from its bytes in pieces
// cut anywhere, a file's encoding decided by the bulk of its texts, and a JSON text's strings
// found alike in pieces cut anywhere.
#include "graphemes.h"
#include "gis/gis_model.h"
#include "gis/gis_reader.h"
#include "gis/gis_reader_internal.h"
#include "platform/text_codec.h"

#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QtTest>

#include <unicode/uchar.h>
#include <unicode/uversion.h>

namespace {

// Unicode's test data of grapheme cluster breaks (the Debian package unicode-data).
const char* const kGraphemeBreakTest = "/usr/share/unicode/auxiliary/GraphemeBreakTest.txt";

QString wholeNote(qint64 whole) { return QStringLiteral("… (전체 %1자)").arg(QLocale(QLocale::English).toString(whole)); }

// Code points of a random mix: letters, syllables and their jamo, marks of every kind, joiners,
// emoji and their modifiers, regional indicators and tags, controls, digits and punctuation, and
// the scripts whose characters are formed by rules of their own (Thai cells, Indic, Myanmar, Khmer
// and Tibetan syllables), with their prefixing and spacing marks.
const char32_t kPalette[] = {U'a',   U' ',    U'.',    U'\r',   U'\n',   0x01,    0x7F,    0x85,    0xAC00,  0xAC01, 0xD7A3, 0x1100, 0x1161,
                             0x11A8, 0xA960,  0xD7B0,  0x0301,  0x20DD,  0x0903,  0x0E01,  0x0E33,  0x0E31,  0x0E40, 0x0E48, 0x0E50, 0x0600,
                             0x0627, 0x0D4E,  0x200D,  0x200C,  0xFE0F,  0x1F44D, 0x1F3FD, 0x1F1F0, 0x1F1F7, 0x00A9, 0x203C, 0x4E00, 0x3042,
                             0x3131, 0xFF9E,  0x00AD,  0xE0061, 0xE007F, 0x1F3F4, 0xFFFD,  0x05B0,  0x094D,  0x0915, 0x0930, 0x093F, 0x0964,
                             0x1000, 0x1031,  0x103A,  0x0F40,  0x0F71,  0x1780,  0x17B6,  0x0B95,  0x0BCD,  0x1F468, 0x2764, U'1',  0x0308,
                             0x1F600};

// A random text of the palette; when `plain`, three code points of four are of those a survey
// file's texts are mostly made of (letters, digits, Hangul syllables, spaces, line ends and tabs).
QString randomText(QRandomGenerator& rng, int length, bool plain = false) {
    static const char32_t kPlain[] = {U'a', U'Z', U' ', U'.', U'1', U'\r', U'\n', U'\t', 0xAC00, 0xD7A3};
    QString s;
    for (int i = 0; i < length; ++i) {
        const char32_t c = plain && rng.bounded(4) > 0 ? kPlain[rng.bounded(int(std::size(kPlain)))] : kPalette[rng.bounded(int(std::size(kPalette)))];
        s += QString::fromUcs4(&c, 1);
    }
    return s;
}

bool hasLoneSurrogate(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        else if (text[i].isSurrogate()) return true;
    }
    return false;
}

// The whole count the reader tells of a text it has as UTF-8 bytes and does not decode.
qint64 countOfUtf8(const QString& text) {
    bool complete = true;
    qint64 whole = -1;
    TextCodec::decodeExternalHead(text.toUtf8(), 1, &complete, &whole, TextCodec::Encoding::Utf8Only);
    return whole;
}

struct BreakTestLine {
    int number = 0;
    QString source;           // the line's code points and breaks
    QString text;
    QList<qsizetype> ends;    // where a character ends, in UTF-16 units
};

} // namespace

class TestGisCharacters : public QObject {
    Q_OBJECT
    QList<BreakTestLine> lines_;

private Q_SLOTS:
    // The test data is of the Unicode version ICU follows.
    void initTestCase() {
        QFile f(QString::fromLatin1(kGraphemeBreakTest));
        QVERIFY2(f.open(QIODevice::ReadOnly), "GraphemeBreakTest.txt is missing: install the package unicode-data (scripts/deps.sh)");
        const QByteArray first = f.readLine().trimmed();
        QVERIFY2(first.startsWith("# GraphemeBreakTest-" U_UNICODE_VERSION "."), first.constData());
        UVersionInfo linked;
        u_getUnicodeVersion(linked);
        char version[U_MAX_VERSION_STRING_LENGTH];
        u_versionToString(linked, version);
        QVERIFY2(first.startsWith(QByteArray("# GraphemeBreakTest-").append(version)), version);
        for (int number = 2; !f.atEnd(); ++number) {
            const QByteArray line = f.readLine();
            const QByteArray rule = line.left(line.indexOf('#')).trimmed();
            if (rule.isEmpty()) continue;
            BreakTestLine t;
            t.number = number;
            t.source = QString::fromUtf8(rule);
            for (const QByteArray& token : rule.split(' ')) {
                if (token.isEmpty()) continue;
                if (token == "÷") {
                    if (!t.text.isEmpty()) t.ends << t.text.size();
                } else if (token != "×") {
                    bool ok = false;
                    const char32_t c = char32_t(token.toUInt(&ok, 16));
                    QVERIFY2(ok, line.constData());
                    if (QChar::requiresSurrogates(c)) t.text += QChar(QChar::highSurrogate(c)) + QChar(QChar::lowSurrogate(c));
                    else t.text += QChar(char16_t(c));   // (a lone surrogate as it stands)
                }
            }
            QVERIFY2(!t.ends.isEmpty() && t.ends.last() == t.text.size(), line.constData());
            lines_ << t;
        }
        QVERIFY2(lines_.size() > 600, qPrintable(QString::number(lines_.size())));
    }

    // Every line of the test data: the characters counted, as the reader counts UTF-8 too (a line
    // with a lone surrogate has no UTF-8), and the cut at each boundary: after any number of
    // characters, under a bound in UTF-16 units at each boundary and one unit short of the next,
    // in a text that goes on (only what the next code point shows is taken for an end), and the
    // cut text with its whole length.
    void unicodesOwnBreakTest_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qsizetype>>("ends");
        for (const BreakTestLine& t : lines_) QTest::addRow("line %d: %s", t.number, qPrintable(t.source)) << t.text << t.ends;
    }
    void unicodesOwnBreakTest() {
        QFETCH(QString, text);
        QFETCH(QList<qsizetype>, ends);
        const qint64 n = ends.size();
        QCOMPARE(TextCodec::characterCount(text), n);
        if (!hasLoneSurrogate(text) && !text.startsWith(QChar(0xFEFF))) QCOMPARE(countOfUtf8(text), n);
        // (in a text that goes on, an end is taken only where the next code point is whole)
        const qsizetype certain = text.size() - (text.back().isHighSurrogate() ? 1 : 0);
        for (qint64 k = 1; k <= n; ++k) {
            const qsizetype at = ends[k - 1];
            qint64 kept = -1;
            QCOMPARE(TextCodec::characterEnd(text, k, text.size(), true, &kept), at);
            QCOMPARE(kept, k);
            QCOMPARE(TextCodec::characterEnd(text, n, at, true, &kept), at);
            QCOMPARE(kept, k);
            if (k < n) {
                QCOMPARE(TextCodec::characterEnd(text, n, ends[k] - 1, true, &kept), at);
                if (at < certain) {
                    QCOMPARE(TextCodec::characterEnd(text, k, text.size(), false, &kept), at);
                    QCOMPARE(kept, k);
                }
            }
            // cut to k characters, as many as the bound in units lets through
            qint64 j = k;
            while (j > 0 && ends[j - 1] > Gis::cutUnits(int(k))) --j;
            const QString cut = Gis::cutText(text, int(k));
            QCOMPARE(cut, j == n ? text : text.left(j > 0 ? ends[j - 1] : 0) + wholeNote(n));
            QVERIFY(Gis::withinCut(cut, int(k)));
        }
        QCOMPARE(TextCodec::characterEnd(text, n, ends[0] - 1), 0);
        qsizetype lastCertain = 0;
        for (const qsizetype e : ends) lastCertain = e < certain ? e : lastCertain;
        QCOMPARE(TextCodec::characterEnd(text, n, text.size(), false), lastCertain);
    }

    // A flag after an emoji ("😀🇰🇷") is two characters, never paired one off: a value of 300 such
    // characters is kept whole, one of 301 cut after 300; a text of 2,000 of them (or 2,001) cut to
    // 80 is told as 2,000 (2,001), from the text and from its UTF-8 bytes alike; a flag is never cut
    // in half.
    void aFlagAfterAnEmojiAtTheBounds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("most");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<qint64>("whole");
        const QString pair = QString::fromUtf8("😀🇰🇷"), emoji = QString::fromUtf8("😀"), flag = QString::fromUtf8("🇰🇷");
        QTest::newRow("300 characters, a value at its bound") << pair.repeated(150) << Gis::kMaxValueChars << pair.repeated(150) << qint64(300);
        QTest::newRow("301 characters, a value one past its bound")
            << pair.repeated(150) + emoji << Gis::kMaxValueChars << pair.repeated(150) + wholeNote(301) << qint64(301);
        QTest::newRow("2,000 characters cut to a name") << pair.repeated(1000) << Gis::kMaxNameChars << pair.repeated(40) + wholeNote(2000) << qint64(2000);
        QTest::newRow("2,001 characters cut to a name")
            << pair.repeated(1000) + emoji << Gis::kMaxNameChars << pair.repeated(40) + wholeNote(2001) << qint64(2001);
        QTest::newRow("an emoji, then 80 flags, cut to a name")
            << emoji + flag.repeated(80) << Gis::kMaxNameChars << emoji + flag.repeated(79) + wholeNote(81) << qint64(81);
    }
    void aFlagAfterAnEmojiAtTheBounds() {
        QFETCH(QString, text);
        QFETCH(int, most);
        QFETCH(QString, expected);
        QFETCH(qint64, whole);
        QCOMPARE(TextCodec::characterCount(text), whole);
        QCOMPARE(countOfUtf8(text), whole);
        QCOMPARE(Gis::cutText(text, most), expected);
        QCOMPARE(GisRead::fileText(text.toUtf8().constData(), most, TextCodec::Encoding::Guess), expected);
        QVERIFY(Gis::withinCut(expected, most));
        QCOMPARE(Gis::withinCut(text, most), expected == text);
    }

    // Characters are counted as ICU's iterator counts them over the whole text, whatever the mix,
    // also by the reader's counting of UTF-8 bytes it does not decode, and through stretches long
    // enough that no run of characters apart breaks them (a run of marks, of Thai, of joined emoji,
    // of flags, of leading jamo that make one character).
    void charactersAreCountedAsOverTheWholeText_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("random mixes") << "mixes";
        QTest::newRow("random mixes mostly of Korean and ASCII") << "plain";
        QTest::newRow("long stretches") << "stretches";
    }
    void charactersAreCountedAsOverTheWholeText() {
        QFETCH(QString, kind);
        QRandomGenerator rng(44);
        QList<QString> texts;
        if (kind == "mixes" || kind == "plain") {
            for (int i = 0; i < 3000; ++i) texts << randomText(rng, 1 + int(rng.bounded(120)), kind == "plain");
        } else {
            texts << QString(150'000, QChar(0x0301)) << QChar(u'a') + QString(150'000, QChar(0x0301)) + QChar(u'b')
                  << QChar(0x0E01) + QString(12'000, QChar(0x0301)) + QChar(u'b') << QStringLiteral("가.") + QString(80'000, QChar(0x0301))
                  << QString(12'000, QChar(0x0E01)) + QString(6'000, QChar(0x0E33)) << QString(140'000, QChar(0x1100)) + QChar(0x1161)
                  << QString(70'000, QChar(0x200D)) << QString::fromUtf8("\U0001F468\u200D").repeated(40'000) + QStringLiteral("가나")
                  << QString::fromUtf8("\U0001F1F0\U0001F1F7").repeated(50'000) + QString::fromUtf8("\U0001F1F0")
                  << QString::fromUtf8("😀\U0001F1F0\U0001F1F7").repeated(30'000) << randomText(rng, 30'000)
                  << QString(QChar(0x0E01) + QString::fromUtf8("\U0001F600") + QStringLiteral(". ")).repeated(4'000);
        }
        for (const QString& text : texts) {
            const QList<qsizetype> ends = icuCharacterEnds(text);
            QVERIFY(!ends.isEmpty());
            const qint64 expected = ends.size();
            QVERIFY2(TextCodec::characterCount(text) == expected, qPrintable(QString::number(text.size()) + " units: " + text.left(40).toUtf8().toHex(' ')));
            bool complete = true;
            qint64 whole = -1;
            const QString head = TextCodec::decodeExternalHead(text.toUtf8(), 16, &complete, &whole, TextCodec::Encoding::Utf8Only);
            QCOMPARE(whole, expected);
            QCOMPARE(complete, head == text);
            QVERIFY(text.startsWith(head) && head.size() >= std::min<qsizetype>(16, text.size()));
            // where a cut ends: a character's end, with as many as both bounds allow
            const qint64 most = 1 + rng.bounded(12);
            const qsizetype units = 1 + rng.bounded(40);
            qint64 kept = -1;
            const qsizetype end = TextCodec::characterEnd(text, most, units, true, &kept);
            const qint64 before = std::count_if(ends.begin(), ends.end(), [&](qsizetype b) { return b <= end; });
            QCOMPARE(before, kept);
            QVERIFY(end == 0 || ends.contains(end));
            QVERIFY(end <= units && kept <= most);
            QVERIFY(kept == most || end == text.size() || ends[kept] > units);   // (as many as both bounds allow)
        }
    }

    // Every character of the windows-949 code page stands apart (a character ends on either side
    // of it, whatever is beside it, but between CR and LF), so the reader counts the characters of
    // such bytes without decoding them: texts of random bytes, and the whole code page in one.
    void windows949CharactersAreEachOne() {
        QByteArray everything;
        auto standsApart = [](const QByteArray& bytes) {
            QStringDecoder cp949("windows-949");
            for (const char32_t c : QString(cp949.decode(bytes)).toUcs4()) {
                const int kind = u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
                if (!(kind == U_GCB_OTHER || kind == U_GCB_CONTROL || kind == U_GCB_LV || kind == U_GCB_LVT || c == U'\r' || c == U'\n'))
                    return false;
            }
            return cp949.isValid();
        };
        for (int byte = 0; byte <= 0xFF; ++byte) QVERIFY2(standsApart(QByteArray(1, char(byte))), qPrintable(QString::number(byte, 16)));
        for (int lead = 0x81; lead <= 0xFE; ++lead)
            for (int trail = 0x41; trail <= 0xFE; ++trail) {
                const char pair[] = {char(lead), char(trail)};
                const QByteArray bytes(pair, 2);
                QVERIFY2(standsApart(bytes), bytes.toHex().constData());
                everything += bytes;
                if (trail % 16 == 0) everything += "\r\n\r";
            }
        everything += char(0xFF);   // (never valid UTF-8)
        auto counted = [](const QByteArray& b) {
            bool complete = false;
            qint64 whole = -1;
            TextCodec::decodeExternalHead(b, 4, &complete, &whole);
            return whole;
        };
        QCOMPARE(counted(everything), icuCharacterCount(TextCodec::decodeExternal(everything)));
        QRandomGenerator rng(44);
        const char bytes[] = {'A', '\r', '\n', char(0x80), char(0x81), char(0xA1), char(0xB0), char(0xC9), char(0xFE), char(0xFF), 0x7F, ' ', 0x5B, 0x41};
        for (int i = 0; i < 3000; ++i) {
            QByteArray b;
            for (int k = 1 + int(rng.bounded(80)); k > 0; --k) b += bytes[rng.bounded(int(sizeof bytes))];
            b += char(0xFF);
            QVERIFY2(counted(b) == icuCharacterCount(TextCodec::decodeExternal(b)), qPrintable(b.toHex(' ')));
        }
    }

    // Bytes that cannot be decoded show as U+FFFD, one for each broken character, never drop, and
    // are counted as they show: a UTF-8 sequence cut at the end (a text that is otherwise UTF-8 is
    // UTF-8, decided by itself or as its table's), a broken one inside a UTF-8 text, a windows-949
    // lead byte at the end or before a byte that cannot follow it. Among windows-949 texts, one
    // that is UTF-8 and cannot be windows-949 is UTF-8; one that is both, as it reads.
    void brokenBytesShowAsOneReplacementEach_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QString>("shown");
        const QString r(QChar::ReplacementCharacter);
        const int guess = int(TextCodec::Encoding::Guess), utf8 = int(TextCodec::Encoding::Utf8), korean = int(TextCodec::Encoding::Windows949);
        const QByteArray hong = QString("홍길동").toUtf8(), cp949 = TextCodec::encodeWindows949("화천");
        QTest::newRow("UTF-8 cut after one byte of three, by itself") << hong + "\xEC" << guess << "홍길동" + r;
        QTest::newRow("UTF-8 cut after one byte of three, in a UTF-8 table") << hong + "\xEC" << utf8 << "홍길동" + r;
        QTest::newRow("UTF-8 cut after two bytes of three") << hong + "\xEC\x9C" << guess << "홍길동" + r;
        QTest::newRow("an emoji cut after three bytes of four") << QByteArray("a\xF0\x9F\x98") << guess << "a" + r;
        QTest::newRow("a sequence broken inside a UTF-8 table") << QByteArray("a\xEC\x9Cz\xFF") << utf8 << "a" + r + "z" + r;
        QTest::newRow("a BOM before UTF-8") << QByteArray("\xEF\xBB\xBF") + hong << utf8 << QString("홍길동");
        QTest::newRow("windows-949 ending in a lead byte, by itself") << TextCodec::encodeWindows949("대") + "\xEC" << guess << "대" + r;
        QTest::newRow("a lead byte at the end") << QByteArray("Caf\xE9") << korean << "Caf" + r;
        QTest::newRow("a lead byte before a blank") << QByteArray("\xE9 x") << korean << r + " x";
        QTest::newRow("a lead byte before a letter that cannot follow it") << QByteArray("\xC8" "A") << korean << r + "A";
        QTest::newRow("a lead byte and a byte past ASCII that form no character") << QByteArray("\xA2\xE8" "b") << korean << r + "b";
        QTest::newRow("a lead byte before CR LF") << QByteArray("\xE9\r\n") << korean << r + "\r\n";
        QTest::newRow("a syllable of the UHC extension") << TextCodec::encodeWindows949("똠") << korean << QString("똠");
        QTest::newRow("windows-949 valid as UTF-8, by itself") << cp949 << guess << QString("화천");
        QTest::newRow("windows-949 valid as UTF-8, in a windows-949 table") << cp949 << korean << QString("화천");
        QTest::newRow("UTF-8 that cannot be windows-949, in a windows-949 table") << QString("경계점").toUtf8() << korean << QString("경계점");
        // (0x80 and 0xFF are no character of windows-949: ICU gives them U+0080 and U+F8F7)
        QTest::newRow("0x80 in a windows-949 table") << QByteArray("12\x80-3") << korean << "12" + r + "-3";
        QTest::newRow("0xFF after a syllable in a windows-949 table") << TextCodec::encodeWindows949("대") + "\xFF" << korean << "대" + r;
        QTest::newRow("0x80 and 0xFF by themselves") << QByteArray("\x80\xFF") << guess << r + r;
        QTest::newRow("a lead byte before 0x80") << QByteArray("\xB0\x80") << korean << r + r;
        // (each text of a table decided: one valid only in the other encoding is read in that one)
        QTest::newRow("windows-949 that cannot be UTF-8, in a UTF-8 table") << TextCodec::encodeWindows949("대전") << utf8 << QString("대전");
        QTest::newRow("windows-949 cut after a lead byte, in a UTF-8 table") << TextCodec::encodeWindows949("지적도").left(5) << utf8 << "지적" + r;
        QTest::newRow("UTF-8 cut after one byte of three, in a windows-949 table") << hong + "\xEC" << korean << "홍길동" + r;
        QTest::newRow("UTF-8 also valid as windows-949, in a UTF-8 table") << QString("구거").toUtf8() << utf8 << QString("구거");
        QTest::newRow("UTF-8 also valid as windows-949, in a windows-949 table") << QString("구거").toUtf8() << korean << QString("구거");
        QTest::newRow("a stray byte in UTF-8, valid in neither, in a UTF-8 table")
            << QString("경상").toUtf8() + "\xB0" + QString("북도").toUtf8() << utf8 << "경상" + r + "북도";
        QTest::newRow("a stray 0xFF in UTF-8, in a UTF-8 table") << QString("경상북도").toUtf8() + "\xFF" << utf8 << "경상북도" + r;
    }
    void brokenBytesShowAsOneReplacementEach() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        QFETCH(QString, shown);
        const auto e = TextCodec::Encoding(encoding);
        QCOMPARE(TextCodec::decodeExternal(bytes, e), shown);
        for (const qsizetype units : {qsizetype(1), qsizetype(3), qsizetype(100)}) {
            bool complete = false;
            qint64 whole = -1;
            const QString head = TextCodec::decodeExternalHead(bytes, units, &complete, &whole, e);
            QVERIFY2(shown.startsWith(head) && head.size() >= std::min(units, shown.size()), qPrintable(head));
            QCOMPARE(complete, head == shown);
            QCOMPARE(whole, icuCharacterCount(shown));
        }
    }

    // A text valid in both encodings is read in the one in which it reads as Korean text, whatever
    // its file's texts are decided to be: UTF-8 that is also windows-949 in a windows-949 table
    // (hanja, Cyrillic and rare syllables that way), windows-949 that is also UTF-8 in a UTF-8
    // table (accented Latin letters that way), also beside ASCII and with a character cut at the
    // end; where both read as Korean text (a syllable whose bytes are a sign of Latin-1 in UTF-8),
    // the file's decision settles it, and a text by itself is UTF-8.
    void aTextValidInBothReadsAsKoreanText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QString>("shown");
        const int guess = int(TextCodec::Encoding::Guess), utf8 = int(TextCodec::Encoding::Utf8), korean = int(TextCodec::Encoding::Windows949);
        const auto u = [](const char* t) { return QString::fromUtf8(t).toUtf8(); };
        const auto k = [](const char* t) { return TextCodec::encodeWindows949(QString::fromUtf8(t)); };
        const QString r(QChar::ReplacementCharacter);
        QTest::newRow("UTF-8 최씨종중 (理쒖뵪醫낆쨷), windows-949 table") << u("최씨종중") << korean << QString("최씨종중");
        QTest::newRow("UTF-8 측량 경상북도 (痢〓웾 寃쎌긽遺곷룄), windows-949 table") << u("측량 경상북도") << korean << QString("측량 경상북도");
        QTest::newRow("UTF-8 구 (援 and a lead byte), windows-949 table") << u("구") << korean << QString("구");
        QTest::newRow("UTF-8 구거 after ASCII, windows-949 table") << u("12-3 구거") << korean << QString("12-3 구거");
        QTest::newRow("windows-949 화천 (ȭõ), UTF-8 table") << k("화천") << utf8 << QString("화천");
        QTest::newRow("windows-949 홍천 (ȫõ), UTF-8 table") << k("홍천") << utf8 << QString("홍천");
        QTest::newRow("windows-949 탄천 (źõ), by itself") << k("탄천") << guess << QString("탄천");
        QTest::newRow("windows-949 화천 after ASCII, UTF-8 table") << k("12-3 화천") << utf8 << QString("12-3 화천");
        QTest::newRow("windows-949 화천 and a lead byte cut, UTF-8 table") << k("화천") + "\xE9" << utf8 << "화천" + r;
        QTest::newRow("windows-949 째 (°), UTF-8 table: a tie") << k("째") << utf8 << QString("°");
        QTest::newRow("windows-949 째 (°), windows-949 table: a tie") << k("째") << korean << QString("째");
        QTest::newRow("windows-949 째 (°), by itself: a tie") << k("째") << guess << QString("°");
    }
    void aTextValidInBothReadsAsKoreanText() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        QFETCH(QString, shown);
        const TextCodec::TextKind kind(bytes);
        QVERIFY(kind.utf8() && kind.windows949());
        QCOMPARE(TextCodec::decodeExternal(bytes, TextCodec::Encoding(encoding)), shown);
    }

    // Texts of the common syllables of Korean (the 2,350 of KS X 1001), digits, signs and blanks,
    // each valid in both encodings, read as written in a file decided the other way: every one
    // of them in UTF-8; every one in windows-949 but for the few syllables whose two bytes are in
    // UTF-8 a sign of Latin-1 that KS X 1001 holds too ("째" is "°"), and texts of no syllables but
    // those: ties, which the file's decision settles.
    void textsOfCommonSyllablesReadAsWritten() {
        QStringDecoder cp949("windows-949");
        QString common;
        for (int lead = 0xB0; lead <= 0xC8; ++lead)
            for (int trail = 0xA1; trail <= 0xFE; ++trail) {
                const char pair[] = {char(lead), char(trail)};
                common += cp949.decode(QByteArrayView(pair, 2));
            }
        QCOMPARE(common.size(), 2350);
        auto validInBoth = [](const QByteArray& b) {
            const TextCodec::TextKind kind(b);
            return kind.utf8() && kind.windows949();
        };
        const QString ties = QString::fromUtf8("¡¤§¨\u00AD®°±´¶·¸¿÷");
        int utf8Both = 0, cp949Both = 0;
        QStringList wrong;
        QString tied;
        for (const QChar c : common) {
            const QByteArray k = TextCodec::encodeWindows949(c), u = QString(c).toUtf8();
            if (validInBoth(k)) {
                ++cp949Both;
                const QString shown = TextCodec::decodeExternal(k, TextCodec::Encoding::Utf8);
                if (shown.size() == 1 && ties.contains(shown)) tied += c;
                else if (shown != c) wrong << QString(c) + " as " + shown;
            }
            if (validInBoth(u)) {
                ++utf8Both;
                if (TextCodec::decodeExternal(u, TextCodec::Encoding::Windows949) != c) wrong << QString(c) + " in UTF-8";
            }
        }
        QRandomGenerator rng(58);
        const QString signs = QStringLiteral("0123456789- .,()");
        for (int i = 0; i < 40000; ++i) {
            QString text;
            for (int n = 2 + int(rng.bounded(5)); n > 0; --n)
                text += rng.bounded(4) ? common[int(rng.bounded(int(common.size())))] : signs[int(rng.bounded(int(signs.size())))];
            const QByteArray k = TextCodec::encodeWindows949(text), u = text.toUtf8();
            const bool tie = std::all_of(text.begin(), text.end(), [&](QChar c) { return c.unicode() < 0x80 || tied.contains(c); });
            if (validInBoth(k) && !tie && TextCodec::decodeExternal(k, TextCodec::Encoding::Utf8) != text) wrong << text + " in windows-949";
            if (validInBoth(u) && TextCodec::decodeExternal(u, TextCodec::Encoding::Windows949) != text) wrong << text + " in UTF-8";
            cp949Both += validInBoth(k);
            utf8Both += validInBoth(u);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 20).join(", ")));
        QVERIFY2(tied.size() <= 16, qPrintable(tied));
        // (what was tried: thousands of texts valid in both, of each)
        QVERIFY2(utf8Both > 5000 && cp949Both > 300, qPrintable(QStringLiteral("%1 %2").arg(utf8Both).arg(cp949Both)));
    }

    // What a text is (past ASCII; UTF-8; windows-949; each but for a character cut at its end) is
    // told alike from the text whole and from its bytes in pieces cut anywhere, and a file's texts
    // are decided by the bulk of those valid in one encoding only.
    void aTextIsToldAlikeInPiecesCutAnywhere_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("nonAscii");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<bool>("windows949");
        const QByteArray cp949 = TextCodec::encodeWindows949("지적도"), utf8 = QString("토지소유자").toUtf8();
        QTest::newRow("ASCII") << QByteArray("12-3 \\\"A\"") << false << true << true;
        QTest::newRow("empty") << QByteArray() << false << true << true;
        QTest::newRow("UTF-8") << utf8 << true << true << false;
        QTest::newRow("UTF-8 cut at 10 bytes") << utf8.left(10) << true << true << false;
        QTest::newRow("UTF-8 cut after two bytes of three") << utf8.left(11) << true << true << false;
        QTest::newRow("UTF-8 with a sequence broken by ASCII") << utf8.left(10) + "x" << true << false << false;
        QTest::newRow("UTF-8 also windows-949") << QString("구거").toUtf8() << true << true << true;
        QTest::newRow("UTF-8 also windows-949, and 0x80") << QString("공유지").toUtf8() << true << true << false;
        QTest::newRow("an emoji") << QString("a😀b").toUtf8() << true << true << false;
        QTest::newRow("a surrogate in UTF-8's form") << QByteArray("\xED\xA0\x80") << true << false << false;
        QTest::newRow("an overlong form") << QByteArray("\xC0\xAF") << true << false << true;
        QTest::newRow("windows-949") << cp949 << true << false << true;
        QTest::newRow("windows-949 cut after a lead byte") << cp949.left(5) << true << false << true;
        QTest::newRow("windows-949 also UTF-8") << TextCodec::encodeWindows949("화천") << true << true << true;
        QTest::newRow("a syllable of the UHC extension, its second byte a letter") << TextCodec::encodeWindows949("똠A") << true << false << true;
        QTest::newRow("a windows-949 lead byte before a blank") << QByteArray("\xB0 1") << true << false << false;
        QTest::newRow("0xFF") << QByteArray("12\xFF") << true << false << false;
        QTest::newRow("0x80") << QByteArray("\x80") << true << false << false;
    }
    void aTextIsToldAlikeInPiecesCutAnywhere() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, nonAscii);
        QFETCH(bool, utf8);
        QFETCH(bool, windows949);
        auto check = [&](const TextCodec::TextKind& k, const QByteArray& how) {
            QVERIFY2(k.nonAscii() == nonAscii && k.utf8() == utf8 && k.windows949() == windows949, how.constData());
        };
        check(TextCodec::TextKind(bytes), "whole");
        QCOMPARE(TextCodec::isUtf8OrCut(bytes), utf8);
        for (qsizetype a = 0; a <= bytes.size(); ++a)
            for (qsizetype b = a; b <= bytes.size(); ++b) {
                TextCodec::TextKind k;
                k.add(bytes.first(a));
                k.add(bytes.sliced(a, b - a));
                k.add(QByteArrayView());
                k.add(bytes.sliced(b));
                check(k, "cut at " + QByteArray::number(a) + " and " + QByteArray::number(b));
            }
        TextCodec::TextKind single;
        for (const char c : bytes) single.add(QByteArrayView(&c, 1));
        check(single, "a byte at a time");
    }

    // A file's texts are decided by the bulk of them, or as a declaration says unless most of
    // those valid in one encoding only are of the other.
    void aFilesTextsAreDecidedByTheirBulk_data() {
        QTest::addColumn<QList<QByteArray>>("texts");
        QTest::addColumn<int>("declared");
        QTest::addColumn<bool>("utf8");
        const int none = int(TextCodec::Encoding::Guess), utf8 = int(TextCodec::Encoding::Utf8), korean = int(TextCodec::Encoding::Windows949);
        const auto u = [](const char* t) { return QString::fromUtf8(t).toUtf8(); };
        const auto k = [](const char* t) { return TextCodec::encodeWindows949(QString::fromUtf8(t)); };
        QTest::newRow("nothing past ASCII") << QList<QByteArray>{"JIBUN", "12-3"} << none << true;
        QTest::newRow("UTF-8 and one stray byte") << QList<QByteArray>{u("경상북도"), u("경상북도") + "\xFF", u("안동시")} << none << true;
        QTest::newRow("UTF-8 field names cut at 10 bytes, values also windows-949")
            << QList<QByteArray>{u("토지소유자").left(10), u("지목명칭").left(10), u("구거"), u("구거"), u("구거")} << none << true;
        QTest::newRow("windows-949 also UTF-8 beside windows-949 that is not")
            << QList<QByteArray>{k("화천"), k("화천"), k("화천"), k("천화"), k("측량 설명")} << none << false;
        QTest::newRow("windows-949 and a UTF-8 name among them") << QList<QByteArray>{k("지적도"), k("경계점"), u("공유지")} << none << false;
        QTest::newRow("UTF-8 and a windows-949 name among them") << QList<QByteArray>{u("지적도"), u("경계점"), k("공유지")} << none << true;
        QTest::newRow("as many of each") << QList<QByteArray>{u("지적도"), k("지적도")} << none << true;
        QTest::newRow("each valid in both") << QList<QByteArray>{k("화천"), u("구거")} << none << true;
        QTest::newRow("declared windows-949, nothing telling") << QList<QByteArray>{"JIBUN", k("화천"), u("구거")} << korean << false;
        QTest::newRow("declared windows-949, as many of each") << QList<QByteArray>{u("지적도"), k("지적도")} << korean << false;
        QTest::newRow("declared windows-949, its texts UTF-8") << QList<QByteArray>{u("지적도"), u("경계점"), k("공유지"), u("구거")} << korean << true;
        QTest::newRow("declared UTF-8, one windows-949 among UTF-8") << QList<QByteArray>{u("지적도"), u("경계점"), k("공유지")} << utf8 << true;
        QTest::newRow("declared UTF-8, its texts windows-949") << QList<QByteArray>{k("지적도"), k("화천"), k("경계점"), u("공유지")} << utf8 << false;
    }
    void aFilesTextsAreDecidedByTheirBulk() {
        QFETCH(QList<QByteArray>, texts);
        QFETCH(int, declared);
        QFETCH(bool, utf8);
        TextCodec::EncodingVote vote;
        for (const QByteArray& t : std::as_const(texts)) vote.add(t);
        QCOMPARE(vote.decided(TextCodec::Encoding(declared)), utf8 ? TextCodec::Encoding::Utf8 : TextCodec::Encoding::Windows949);
        if (declared == int(TextCodec::Encoding::Guess)) QCOMPARE(vote.decided(), vote.decided(TextCodec::Encoding(declared)));
    }

    // The strings of a JSON text, keys and values, are found alike in pieces cut anywhere: a quote
    // or a backslash after a backslash is the string's, a quote after an escaped backslash ends it.
    void aJsonTextsStringsAreFoundInPiecesCutAnywhere() {
        const QByteArray json = QString("{\"a\": \"경상북도\", \"b\\\"c\": \"x\\\\\", \"d\": [\"\\u00e9\\\"\", 12, \"\", \"e\\\\\\\"\"], \"지목\": \"구거\"}").toUtf8();
        const QList<QByteArray> strings{"a", QString("경상북도").toUtf8(), "b\\\"c", "x\\\\", "d", "\\u00e9\\\"", "", "e\\\\\\\"",
                                        QString("지목").toUtf8(), QString("구거").toUtf8()};
        for (qsizetype a = 0; a <= json.size(); ++a)
            for (qsizetype b = a; b <= json.size(); b += 1 + b / 8) {
                GisRead::JsonStrings scan;
                QList<QByteArray> found;
                QByteArray string;
                const auto text = [&](QByteArrayView bytes) { string += bytes; };
                const auto end = [&] {
                    found << string;
                    string.clear();
                };
                for (const QByteArrayView piece : {QByteArrayView(json).first(a), QByteArrayView(json).sliced(a, b - a), QByteArrayView(json).sliced(b)})
                    scan.feed(piece, text, end);
                QVERIFY2(found == strings, qPrintable(QStringLiteral("cut at %1 and %2").arg(a).arg(b)));
            }
    }
};

QTEST_GUILESS_MAIN(TestGisCharacters)
#include "tst_characters.moc"
