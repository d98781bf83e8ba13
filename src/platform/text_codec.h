#pragma once
// Text of files that come from outside: UTF-8 (a BOM is dropped) or the Korean Windows code page
// (windows-949, with the UHC extension), each text in the one it reads as (textEncoding). Where
// the texts of one table or archive are decided together (one writer wrote them all), the
// decision is handed in; a text is valid in an encoding also when only a character cut at its end
// (a writer cut it to its field's bytes) keeps it from being so.
//
// The texts of a file, table or archive are decided together (EncodingVote): as a declaration
// says, unless the texts plainly contradict it, else by the bulk of them. Then each text by
// itself (textEncoding): one valid in only one of the encodings (but for a character cut at its
// end) is read in that one (one writer's text among another's); one valid in both in the one it
// reads as Korean text in, the decision settling a true tie.
//
// What cannot be decoded shows as U+FFFD, never drops: in UTF-8 each broken sequence (the bytes of
// a character begun and not ended, or a byte that begins none); in windows-949 a byte that is no
// character of the code page (0x80, 0xFF), a lead byte at the text's end or before a byte that
// cannot follow it (an ASCII byte after it is kept), and a lead byte with a byte after it that
// forms no character of the code page.
//
// Characters are counted as a person counts them: grapheme clusters (a letter with its marks, a
// Korean syllable written as conjoining jamo as macOS writes names, an emoji sequence, a flag), as
// ICU's character break iterator finds them by the rules of the Unicode version it follows; never
// half a surrogate pair.
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace TextCodec {
// How the texts of a file, table or archive are written.
enum class Encoding : quint8 {
    Guess,        // each text by itself, UTF-8 where nothing tells (textEncoding)
    Utf8,
    Windows949,
    Utf8Only,     // every text UTF-8 (a decoder wrote them so: GDAL's, from a code page a table names or from a JSON's escapes)
};

QString decodeExternal(const QByteArray& bytes);
QString decodeExternal(QByteArrayView bytes, Encoding encoding);
// The beginning of such a text, decoded by the code page the whole text is in, without decoding
// the rest: at least its first `units` UTF-16 units (whole code points) when it has that many;
// `*complete` says whether that is the whole text. `whole` (when given) gets the number of
// characters of the whole text, counted without decoding it. For texts of any length from a file.
QString decodeExternalHead(QByteArrayView bytes, qsizetype units, bool* complete, qint64* whole = nullptr,
                           Encoding encoding = Encoding::Guess);
bool isValidUtf8(const QByteArray& bytes);
// Whether every byte is ASCII (the same text in UTF-8 and windows-949).
bool isAscii(QByteArrayView bytes);
// Whether `bytes` are valid UTF-8 or would be but for a sequence cut at their end (of a character
// whose first bytes are there and right).
bool isUtf8OrCut(QByteArrayView bytes);

// What the bytes of one text are, told from them a piece at a time (a text of any length, as a
// reader of its file comes to it): whether any of them is past ASCII; whether they are valid UTF-8
// and whether they are whole windows-949 characters, each also when only a character cut at their
// end keeps them from it (a writer cut the text to its field's bytes).
class TextKind {
public:
    TextKind() = default;
    explicit TextKind(QByteArrayView text) { add(text); }
    // The text's next bytes.
    void add(QByteArrayView bytes);
    bool nonAscii() const { return nonAscii_; }
    bool utf8() const { return !utf8Broken_; }
    bool windows949() const { return !cp949Broken_; }

private:
    void addUtf8(const char* b, qsizetype n);
    void addCp949(const char* b, qsizetype n);
    bool nonAscii_ = false, utf8Broken_ = false, cp949Broken_ = false;
    char carry_[4] = {};   // the beginning of a UTF-8 sequence the bytes so far end inside
    int carried_ = 0;
    quint8 lead_ = 0;      // a windows-949 lead byte they end with (0: none)
};

// How the texts of a file, table or archive are written, decided by the bulk of them: UTF-8
// unless more of its texts past ASCII are windows-949 and not UTF-8 than are UTF-8 and not
// windows-949. A text valid in both tells nothing (short windows-949 texts are often valid UTF-8
// too, as "화천" is "ȭõ", and UTF-8 ones windows-949, as "구거" is "援ш굅"), nor does one valid in
// neither; where nothing tells, UTF-8 (a windows-949 text past ASCII is seldom valid UTF-8).
class EncodingVote {
public:
    void add(const TextKind& text);
    void add(QByteArrayView text) { add(TextKind(text)); }
    Encoding decided() const { return windows949_ > utf8_ ? Encoding::Windows949 : Encoding::Utf8; }
    // The encoding `declared` (a .cpg, a table's code-page byte, a ZIP's mark) unless the texts
    // plainly contradict it: most of those valid in one encoding only are of the other; then, as
    // the bulk decides. (Guess: as the bulk decides.)
    Encoding decided(Encoding declared) const;

private:
    qint64 utf8_ = 0, windows949_ = 0;
};

// The encoding one text of a file reads as (UTF-8 or windows-949), the texts of its file decided
// as `file`: one valid in only one of them (but for a character cut at its end) in that one; one
// valid in both in the one in which fewer of its characters are not Korean text (Korean text:
// ASCII, the 2,350 Hangul syllables of KS X 1001, its punctuation and signs, full-width forms and
// Hangul letters; not: accented Latin letters, Cyrillic, the other syllables, hanja...), the
// file's encoding where as many are ("구거" in UTF-8 is also windows-949, "援ш굅"; "화천" in
// windows-949 is also UTF-8, "ȭõ"); one valid in neither in the file's encoding (by itself, in
// windows-949), its broken bytes shown as U+FFFD. ASCII: the file's encoding (by itself, UTF-8).
// Utf8Only: UTF-8.
// Cheap: a look at each byte, and at each character of a text valid in both.
Encoding textEncoding(QByteArrayView bytes, Encoding file);

// The number of characters of `text`.
qint64 characterCount(QStringView text);
// Where the first `most` characters of `text` end, as far as they fit in `units` UTF-16 units (a
// character is never split: fewer are kept when the next does not fit); `kept` gets how many
// there are. `text` may be the beginning of a longer text, of at least `units` +
// kCharacterLookAhead units: its end is taken for the end of a character only when `complete`.
constexpr qsizetype kCharacterLookAhead = 32;
qsizetype characterEnd(QStringView text, qint64 most, qsizetype units, bool complete = true, qint64* kept = nullptr);

QByteArray encodeWindows949(const QString& text); // for tests and for files the old program reads
// Length of a text as the data format counts it (the old code page): one byte for ASCII, two for
// anything else. Column limits of the tables are in these bytes.
int legacyByteLength(const QString& text);
// The text without its last characters until it fits in `bytes` such bytes.
QString cutToLegacyBytes(QString text, int bytes);
}
