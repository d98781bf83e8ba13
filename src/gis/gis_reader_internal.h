#pragma once
// What the units of the survey-file reader share (gis_reader.h is the way in): GDAL set up and
// its messages kept, the texts of a file decoded and cut, the checks before reading
// (gis_reader_check.cpp), the features of a layer into the model (gis_reader_features.cpp) and
// the reference systems (gis_reader_srs.cpp).
#include "gis/gis_model.h"

#include "platform/text_codec.h"

#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <cpl_string.h>
#include <ogr_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

class OGRCoordinateTransformation;
class OGRFeature;
class OGRFeatureDefn;
class OGRLayer;
class OGRSpatialReference;

namespace GisRead {

// ---- GDAL and the texts of a file (gis_reader_gdal.cpp) ----------------------------------------

// GDAL's messages of the current thread's last failure, and how many failures it has seen (a
// feature read with one comes with its geometry unreadable); never printed.
extern thread_local QString lastGdalMessage;
extern thread_local std::uint64_t gdalFailures;
// Whether GDAL's GeoJSON reader has given up on a feature too large for it (its estimate of the
// feature's memory past its bound, some 200 MB: a polygon of a million and more vertices, a value
// of hundreds of megabytes) since the thread's read began: a file that holds one is a GeoJSON, whole,
// that GDAL will not read (kFeatureTooLarge), not a damaged one.
extern thread_local bool gdalFeatureTooLarge;
inline const QString kFeatureTooLarge = QStringLiteral("the file holds a feature too large to read");

// GDAL set up once: its messages caught, no side files, its readers registered.
void ensureGdal();

// The readers of the kinds a survey file may be, and nothing else (each further reader is one
// more parser a hostile file may reach): the File Geodatabase (a ZIP's folder), GeoPackage and
// GeoJSON readers, which read the one dataset they are given and nothing on the network; the
// Shapefile reader alone, for a ZIP's Shapefile sets.
extern const char* const kDrivers[];
extern const char* const kShapefileDriver[];
// Why a file none of these readers opens is refused (another kind, or one of them broken), with
// what the file is, GDAL's own message or what a ZIP lacks when there is one of them.
QString notAKindTaken(const QString& why);

// ---- what a file of another kind is (gis_reader_kind.cpp) ---------------------------------------

// How every SQLite database begins (its 16 bytes, the NUL among them): a GeoPackage, or another.
inline constexpr char kSqliteMagic[] = "SQLite format 3";
static_assert(sizeof kSqliteMagic == 16);

// What the file whose first bytes are `head` (`whole`: the whole file) is, when it is one of the
// kinds no reader here takes that its first bytes tell ("a KML document", "a picture", "a GeoJSON
// sequence", "a CSV table"...); "" when they tell none (GDAL's message then says what it found).
QString otherKind(QByteArrayView head, bool whole = false);
// Why no reader took the dataset GDAL reads at `path` (a Shapefile set's .shp when `shapefile`):
// what it is where its first bytes tell (of a set, that it lacks its index), else GDAL's message.
QString whyUnopened(const QByteArray& path, bool shapefile, const QString& gdalMessage);
// A Shapefile set without its index (.shx), which GDAL's reader does not open.
inline const QString kShapefileWithoutIndex = QStringLiteral("a Shapefile set without its index (.shx)");
// How a ZIP that holds none of the kinds taken is said, by the names of its members `paths` (as
// GDAL lists them; `listed`: as its directory, read whole, declares them): "a ZIP holding none of
// them" and what it holds where a member's name tells it ("; it holds a KML document"); without
// members "an empty ZIP", or, its directory not read, "a ZIP whose directory cannot be read".
QString zipHoldingNone(const QList<QByteArray>& paths, bool listed);

// A text of the file cut to `most` characters (Gis::cutText), in the encoding decided for the
// texts of its table, file or ZIP; only its beginning is decoded.
QString fileText(const char* s, int most, TextCodec::Encoding text);
QString fileName(const char* s, TextCodec::Encoding text);
// Whether the bytes of a text of the file, written as `text` says, are what fileText(…, most,
// text) gives in UTF-8: no more than `most` of them, ASCII or valid UTF-8 that reads as UTF-8.
bool asItStands(QByteArrayView bytes, int most, TextCodec::Encoding text);
// fileText(s, most, text) appended to `to` in UTF-8 (a short text of UTF-8 as it stands).
void appendFileText(QByteArray& to, const char* s, int most, TextCodec::Encoding text);
QString cutName(const QString& s);
// A map label of the file: its first Gis::kMaxLabelChars characters, "…" after them when it goes on.
QString fileLabel(const char* s, TextCodec::Encoding text);
bool endsWithNoCase(const QString& s, const char* suffix);

// The table (.dbf) of a Shapefile set, read beside GDAL for the digits of its real fields: GDAL
// reads a number field of a real's width into a double, which holds 15 to 17 digits of it
// ("4211025021100010000" in a field of 19 digits becomes 4211025021100009984). It reads the table
// through the path GDAL reads it at (in a ZIP too), as GDAL lays it out: the header's sizes, the
// fields up to the byte 0x0D, each as wide as its length byte says, a record at the header's end
// and every record's length after it. Nothing is opened before it is asked for; a table GDAL
// would not lay out so has no cells.
class ShapefileTable {
public:
    // The table at `dbfPath`, read `window` bytes at a time (whole records, at least one): records
    // asked for in their order cost one read a window.
    ShapefileTable(QByteArray dbfPath, qsizetype window);
    ~ShapefileTable();
    ShapefileTable(const ShapefileTable&) = delete;
    ShapefileTable& operator=(const ShapefileTable&) = delete;
    // The bytes of field `field` of record `record` as GDAL reads them: up to a NUL, without the
    // blanks before and after them; empty where there are none to read (a record past the table's
    // count or its end, one marked deleted) or the table's fields are not those of `defn`, the
    // layer GDAL made of it (as many, each as wide as GDAL took it, each real field of GDAL's a
    // number field of as many decimals).
    QByteArrayView cell(const OGRFeatureDefn* defn, std::int64_t record, int field);

private:
    bool open();
    bool fits(const OGRFeatureDefn* defn);
    const OGRFeatureDefn* checked_ = nullptr;   // the layer it was checked against last
    bool fit_ = false;                           // and whether it fits it
    struct Field {
        char type;
        int width, decimals;
        qsizetype at;
    };
    QByteArray path_;
    qsizetype window_;
    void* file_ = nullptr;   // (a VSILFILE)
    bool opened_ = false;
    std::int64_t records_ = 0, headerBytes_ = 0, recordBytes_ = 0;
    std::vector<Field> fields_;
    QByteArray buffer_;   // the records read last, from first_ on
    std::int64_t first_ = -1;
};

// The bytes of a table a read of a layer's features reads at a time.
constexpr qsizetype kTableWindow = qsizetype(256) << 10;

// The text of field `i` of `f` (set and not null) as it is shown: GDAL's, but for a real. A real
// of a Shapefile set's table shows the digits the table holds (`digits.table`, where it fits the
// layer), without the blanks, the sign of a zero, the zeros before the first digit and after the
// point's last: never rounded through a double. Any other real (of another file; a cell that
// holds no plain decimal number of GDAL's value, as letters or an exponent; one written out past
// the digits of its double, as GDAL's writer writes 1234.56 to fifteen decimals) shows the
// shortest digits that read back as the same double (of a field of single precision, the same
// float where the double is one), without an exponent where they fit the field's width
// (kRealWidth where it declares none), "0" for either zero: "4211025021100010000", "0.00001",
// "123456789012345.67", "1e-30". `digits` holds such a text.
constexpr int kRealWidth = 24;
struct RealDigits {
    char text[258];   // (a table's field is at most 255 wide: its digits, a zero before its point)
    ShapefileTable* table = nullptr;
};
const char* fieldText(const OGRFeature* f, int i, RealDigits& digits);
// The value of field `i` of `f` as a click shows it: its text (fieldText) cut to a value's length;
// "" when it is not set or null.
QString shownValue(const OGRFeature* f, int i, RealDigits& digits, TextCodec::Encoding text);

// Whether a name of the file is only blanks (spaces, tabs, the wide space of Korean text): as good
// as none.
bool blankName(const char* s, TextCodec::Encoding text);

// The field whose text labels a feature (a parcel's lot number, a point's number), -1: none.
int chooseLabelField(const OGRFeatureDefn* defn, bool points, TextCodec::Encoding text);

// The size of a file GDAL reaches (in a ZIP too), -1 when there is none.
qint64 vsiSize(const QByteArray& path);
// The first bytes of a file; how many there were.
std::size_t vsiHead(const QByteArray& path, char* to, std::size_t bytes);
// The file of a Shapefile set beside its .shp with the extension `ext` (lower case, or upper
// case), "" when there is none.
QByteArray shapefileSibling(const QByteArray& shpPath, const char* ext);
// How the texts of a Shapefile set's table are read, decided for the whole table, in this order:
// the code page its .cpg names (in the forms writers give it: "UTF-8", "CP949", "949", "EUC-KR",
// "ANSI 1250", "windows-1250", "88591", ...); the code page its language driver byte names (0x57,
// "the system's ANSI code page", is windows-949 on the Korean Windows that writes such files);
// else by the bulk of the table's texts, its field names and the values of its text fields
// (TextCodec::EncodingVote: a text cut inside its last character, as a writer cuts a field name
// at 10 bytes, counts as whole). UTF-8 or windows-949 named is taken unless the table's texts
// plainly contradict it (then their bulk decides). A code page other than these GDAL decodes
// (`gdal` names it for GDAL's ENCODING, and its texts come as UTF-8, read so); UTF-8 and windows-949 are
// taken as their bytes (`gdal` empty) and decoded here, each text as it reads
// (TextCodec::textEncoding).
struct TableText {
    TextCodec::Encoding decode = TextCodec::Encoding::Guess;
    QByteArray gdal;
};
TableText shapefileText(const QByteArray& shpPath);
// The code page a .cpg's text names, as GDAL's ENCODING takes it: "UTF-8", "CP949", another GDAL
// decodes ("CP1250", "ISO-8859-1"), "" when it names none GDAL knows.
QByteArray cpgCodePage(const QByteArray& cpg);
// How the texts of the dBASE table `dbfPath` (GDAL reaches it, in a ZIP too) are written: as
// `declared` unless they plainly contradict it, else by the bulk of its field names and the
// values of the fields GDAL reads as text (TextCodec::EncodingVote); read once, a piece at a time.
TextCodec::Encoding dbfText(const QByteArray& dbfPath, TextCodec::Encoding declared = TextCodec::Encoding::Guess);
// How the texts of the GeoJSON `path` (GDAL reaches it, in a ZIP too) are written, decided by the
// bulk of its strings, keys and values alike (TextCodec::EncodingVote); read once, a piece at a
// time. Where every string is ASCII in the file (a script that writes each other character as an
// escape, "\u00e9"), what GDAL gives of them is UTF-8, each (Utf8Only).
TextCodec::Encoding jsonText(const QByteArray& path);

// ---- the strings of a JSON text (gis_reader_json.cpp) ------------------------------------------

// The strings of a JSON text (its keys and values) in the pieces it is read in: the bytes of each
// as the text has them (an escape as written: its backslash and what follows, all ASCII), in as
// many pieces as the text's pieces cut it into, then its end.
class JsonStrings {
public:
    // The text's next piece: each string's bytes in it go to `text`, the end of each to `end`.
    void feed(QByteArrayView piece, const std::function<void(QByteArrayView)>& text, const std::function<void()>& end);

private:
    bool inString_ = false;
    bool escaped_ = false;   // the last piece ended with a backslash inside a string
};

// ---- the features of a layer (gis_reader_features.cpp) -----------------------------------------

// What one layer's read counted.
struct Counts {
    std::int64_t vertices = 0, skippedVertices = 0, skippedGeometries = 0;
    std::int64_t featuresOutOfRange = 0, featuresBroken = 0, featuresWithoutShape = 0;
    void add(const Counts& c) {
        featuresWithoutShape += c.featuresWithoutShape;
        vertices += c.vertices;
        skippedVertices += c.skippedVertices;
        skippedGeometries += c.skippedGeometries;
        featuresOutOfRange += c.featuresOutOfRange;
        featuresBroken += c.featuresBroken;
    }
};

constexpr std::int64_t kUnknown = -1;
constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();

// Where one reader of a layer starts and stops. A large layer is read in ranges on several
// threads: each range starts at a feature index (SetNextByIndex) and ends where the next range's
// first feature comes, told by its id, so no feature is read twice or missed wherever a reader
// counts deleted rows into its indexes. Ids must rise in reading order; a range that sees them
// fall stops with kUnordered and the layer is read again in one pass.
struct Range {
    GIntBig begin = 0;
    int pieces = 1;   // of the layer
    std::atomic<std::int64_t>* firstId = nullptr;   // published by this range (kNone: it found nothing)
    std::atomic<std::int64_t>* nextId = nullptr;    // the next range's first id; null: read to the end
};
const QString kUnordered = QStringLiteral("ids out of order");

// Fields a layer may have for those not wanted to be left unread: GDAL looks each one up by its
// name among all of them (18 ms at 2,000 fields, 1.7 s at 20,000), so past this it reads them all.
constexpr int kMaxFieldsIgnoredByName = 2000;

// Leaves the style of `layer`, its geometry unless `geometry`, and each field `read` says no to (by
// its index) unread by GDAL until it ends (of a layer of at most kMaxFieldsIgnoredByName fields).
class UnreadFields {
public:
    UnreadFields(OGRLayer* layer, bool geometry, const std::function<bool(int)>& read);
    ~UnreadFields();
    UnreadFields(const UnreadFields&) = delete;
    UnreadFields& operator=(const UnreadFields&) = delete;
    // Leaves them unread again (after another list was set for a while).
    void apply() const;

private:
    OGRLayer* layer_;
    CPLStringList ignored_;
};

// A layer of more fields than this keeps what a click on its features shows (Gis::Layer::answers):
// a reader finds each field of a feature by its name (GDAL's GeoJSON reader does so whatever it is
// told to leave unread), so one feature of thousands of fields takes it seconds.
constexpr int kMinFieldsKeptAnswers = kMaxFieldsIgnoredByName;

// What readLayer keeps of the features' values for their clicks (`keep` false: nothing), within
// what the read may still keep (`budget`, in bytes, for every layer read: a feature that would pass
// it has none kept, nor have those after it), and whether it notes each feature's place in its
// layer (`places`).
struct KeepAnswers {
    bool keep = false;
    bool places = false;
    std::atomic<std::int64_t>* budget = nullptr;
};

// Reads the features of `src` into `l` (described already), transformed by `ct` when not null,
// its texts written as `text` says, the reals of a Shapefile set as its table at `table` holds
// them (ShapefileTable; "" for a layer of another kind). `expected` is the layer's feature count
// when it can be trusted, else -1. Empty when it went through, else why it stopped.
QString readLayer(OGRLayer* src, Gis::Layer& l, Counts& counts, std::atomic<std::int64_t>& total, const std::atomic_bool* cancel,
                  const std::atomic_bool& abort, GIntBig expected, OGRCoordinateTransformation* ct, TextCodec::Encoding text, const Range& range = Range(),
                  const KeepAnswers& answers = KeepAnswers(), const QByteArray& table = QByteArray());

// Whether a layer not read has something to draw: a feature whose geometry gives one part drawn,
// as readLayer takes it (its coordinates as the file has them, untransformed). Reads until the
// first such feature.
bool drawsSomething(OGRLayer* src, const std::atomic_bool* cancel);

// The ranges of a layer, read one after another, make the layer: their lists joined in order,
// their coordinate blocks taken over as they are.
void joinRanges(Gis::Layer& out, std::vector<Gis::Layer>& ranges);

// ---- a GeoJSON's features by their bytes (gis_reader_ranges.cpp) -------------------------------

// Where each of a GeoJSON's rows lies in the file: the bytes [begin, end) of each object of its
// "features" arrays, in order. `idsAsFids`: whether GDAL's reader takes the features' "id" members
// for their ids rather than for a field, as it decides it from the first of them (a reader of one
// feature read after a feature of the layer's fields decides it the same only when told:
// rangeSchema).
struct FeatureRanges {
    std::vector<std::uint32_t> begin, end;
    bool idsAsFids = false;
    Gis::RestartPoints restarts;   // of a deflated ZIP member inflated whole by the scan
};
// Scans the GeoJSON `path` (GDAL reaches it, in a ZIP too) once, a piece at a time, for its rows'
// places, as GDAL's reader takes them when it reads the file a feature at a time: each object of
// every "features" array of the collection is a row, anything else none. Stops when `stop` is set.
// False (and nothing) where the file is not one whose rows are surely GDAL's one for one, read a
// feature at a time: a file GDAL's reader reads as one document (readAFeatureAtATime), not one
// "FeatureCollection", syntax GDAL's reader takes otherwise than plain JSON (comments, single
// quotes, a wrapper around the object), a key or text looked at that holds a NUL, a row whose "id"
// GDAL might take for a field as well as for its id, more than `most` rows, or a file past 4 GB.
// A ZIP's deflated member (`member`, of the ZIP read through `fd`) is inflated by the scan itself,
// its restart points kept in `out`.
bool scanFeatureRanges(const QByteArray& path, FeatureRanges* out, const std::atomic_bool& stop, std::int64_t most, const ZipData& member = {},
                       int fd = -1);
// Whether GDAL's GeoJSON reader reads the file whose first `n` bytes are `head` a feature at a time:
// where the first "features" in quotes of what it looks at first (its first 6,000 bytes, up to a
// NUL) is followed there by blanks, a colon, blanks and '[' (else it reads the file as one JSON
// document, and writes its numbers otherwise).
bool readAFeatureAtATime(const char* head, std::size_t n);
// A feature whose values make GDAL's GeoJSON reader give a collection beginning with it the first
// Gis::kMaxAttributeFields fields of `defn` as the whole file gave them, by their names and types
// (Gis::Layer::rangeSchema); "" where no such feature can be made: a field of a type it cannot
// give, a layer of the layout some exports nest their features in, or one larger than
// Gis::kMaxRangeSchemaBytes.
QByteArray rangeSchema(const OGRFeatureDefn* defn, bool idsAsFids);
// The fields (cut names and values, in the encoding `text`) of the feature whose bytes are
// `element`, read by GDAL's GeoJSON reader after the feature `schema`, as the whole file's reader
// gave them; false where its fields do not come out as the schema's (the feature is then read by
// its place in the whole file).
bool rangeFields(const QByteArray& schema, QByteArrayView element, TextCodec::Encoding text, QList<QPair<QString, QString>>* out);

// ---- reference systems (gis_reader_srs.cpp) ----------------------------------------------------

// A copy of a reference system that keeps x east (easting, longitude) whatever the order of its
// axes.
using Srs = std::shared_ptr<OGRSpatialReference>;
Srs gisOrder(const OGRSpatialReference* srs);

// Whether a layer's reference system says where its coordinates lie: not a layer without one (a
// Shapefile set without .prj), nor one of GDAL's stand-ins for "not known" (a GeoPackage's srs_id 0
// or -1: "Undefined geographic SRS", "Undefined Cartesian SRS"), nor a local one without a name. A
// whole system (geographic, projected, geocentric) is defined with a name or without one.
bool definedSrs(const OGRSpatialReference* srs);

// The EPSG code of a reference system, 0 when it has none and none is recognised.
int epsgCode(const OGRSpatialReference* srs);

// The name of a defined reference system as the viewer shows it: its own, cut; one defined
// without a name ("", PROJ's "unknown", a writer's "unnamed") in the program's words.
QString systemName(const OGRSpatialReference* srs);

// A system whose datum shift needs a grid PROJ cannot use (a BOUNDCRS's PARAMETERFILE, a PROJ
// string's +nadgrids or +geoidgrids, by a path outside PROJ's data, which the reader never opens,
// or not installed; an optional "@name" grid does not count): the same system without that shift
// (a bound system's source; a compound system's horizontal part), in which its layer is drawn;
// `grid` gets the grid's name. Null when the system needs no such grid (or cannot be had without).
Srs unshiftedSystem(const OGRSpatialReference* srs, QString* grid = nullptr);

// Whether PROJ knows the datum of a system: it places the system on WGS 84 by an operation with
// the datum's shift (a published one, the system's own TOWGS84, none needed), not only by its
// "ballpark" (as a Bessel system whose definition lost its shift is placed, hundreds of metres off).
bool datumKnown(const Srs& srs);

// The transformation of a layer from `from` into `to` (null when there is none). `exact`: only by
// an operation that needs no stand-in (PROJ's "ballpark" in place of a datum shift it lacks).
std::unique_ptr<OGRCoordinateTransformation> transformation(const Srs& from, const Srs& to, bool exact);

} // namespace GisRead
