#pragma once
// What the GIS viewer draws of a survey file: its layers, and each layer's features as runs of
// flat coordinates (x east, y north, in the file's reference system), not an object per vertex.
//
// A feature is a list of parts: a point, a line, or a ring of a polygon (outer rings and holes
// alike: a polygon's rings are filled together by the even-odd rule, so holes stay open and the
// pieces of a multipolygon are filled each). The coordinates of every part lie contiguous in
// blocks of the model's coordinate store; the block is never moved once written, so the store
// never holds two copies of the coordinates while it grows.
#include "gis/gis_inflate_index.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace Gis {

// Texts of a file are cut once, where they are read, in characters as a person counts them
// (TextCodec::characterCount: a letter with its marks, a syllable of conjoining jamo, an emoji
// sequence is one): a layer, field, reference-system or ZIP entry name to kMaxNameChars
// characters, an attribute value to kMaxValueChars, a map label to kMaxLabelChars. A clicked
// feature shows at most kMaxAttributeFields fields (the rest counted); a file draws at most
// kMaxLayers layers (a layer with nothing to draw is not counted), of the first kMaxLayersLooked
// layers it holds.
constexpr int kMaxNameChars = 80;
constexpr int kMaxValueChars = 300;
constexpr int kMaxLabelChars = 40;
constexpr int kMaxAttributeFields = 60;
constexpr int kMaxLayers = 256;
constexpr int kMaxLayersLooked = 4 * kMaxLayers;
constexpr int kMaxListedLayers = 20;   // layers left out or drawn as they stand, named in the model
constexpr int kCutRoom = 40;           // what a cut text may carry beyond its kept characters ("… (전체 N자)")
// What a model keeps of its features' values for their clicks (Layer::answers), all layers
// together: the values of a feature past it are read again from the file when it is clicked.
constexpr std::int64_t kMaxAnswerBytes = std::int64_t(256) << 20;
// The longest Layer::rangeSchema: a feature of the first kMaxAttributeFields fields' names and a
// value each.
constexpr qsizetype kMaxRangeSchemaBytes = qsizetype(64) << 10;
// A character may be a base under any number of marks: what is kept of a text cut to `most`
// characters is also bounded in UTF-16 units (fewer characters are kept where they are that long),
// so the size of every text the reader hands on is bounded.
constexpr int kMaxUnitsPerChar = 8;
constexpr qsizetype cutUnits(int most) { return qsizetype(kMaxUnitsPerChar) * most; }
// The most UTF-16 units of a text cut to `most` characters, with the note of its whole length.
constexpr qsizetype cutTextUnits(int most) { return cutUnits(most) + kCutRoom; }
// The most bytes of such a text in UTF-8 (three a UTF-16 unit at most).
constexpr qsizetype cutTextBytes(int most) { return 3 * cutTextUnits(most); }

// `text` when it has at most `most` characters in at most cutUnits(most) UTF-16 units; else as
// many of its first characters as both allow, "…" and its whole length in characters
// ("… (전체 1,048,576자)").
QString cutText(const QString& text, int most);
// The same of a text of `whole` characters whose beginning is `head` (all of it when `complete`),
// as TextCodec::decodeExternalHead gives it: unless complete, `head` holds at least cutUnits(most)
// and TextCodec::kCharacterLookAhead units more.
QString cutText(const QString& head, bool complete, qint64 whole, int most);
// Whether `text` is one cutText(…, most) can give (a text within the bound, or a cut one with its
// note): what passes is shown whole, never cut a second time.
bool withinCut(QStringView text, int most);
// `text` when withinCut, else cut.
QString boundText(const QString& text, int most);
// Where the note of a cut text ("… (전체 1,048,576자)") begins: -1 when it ends in none.
qsizetype cutNoteAt(QStringView text);

enum class Shape : std::uint8_t { Point = 0, Line = 1, Ring = 2 };

// One contiguous run of coordinates: `count` points from `offset` of `block`.
struct Part {
    std::uint32_t block = 0;
    std::uint32_t offset = 0;
    std::uint32_t packed = 0;   // count in the low 30 bits, Shape in the high 2
    std::uint32_t count() const { return packed & 0x3FFFFFFFu; }
    Shape shape() const { return Shape(packed >> 30); }
};

// The coordinates of every part of a layer, x and y interleaved, in blocks that grow from
// kFirstBlockPoints to kBlockPoints points (a part longer than that gets a block of its own). A
// full-sized block is 2 MB, laid where the system can back it with one large page: a model of
// millions of vertices is written into new memory in far fewer page faults.
class CoordinateStore {
public:
    static constexpr std::uint32_t kBlockPoints = 1u << 17;
    static constexpr std::uint32_t kFirstBlockPoints = 1u << 13;
    // Room for `count` points in one run; writes its place into `part` and returns where the
    // 2 * count doubles go.
    double* append(std::uint32_t count, Shape shape, Part* part);
    // Takes over the blocks of `other` (nothing is copied); returns the number of blocks before
    // them, to add to the block of each of `other`'s parts. Nothing is appended afterwards.
    std::uint32_t absorb(CoordinateStore&& other);
    const double* points(const Part& p) const { return blocks_[p.block].get() + 2 * std::size_t(p.offset); }
    double* points(const Part& p) { return blocks_[p.block].get() + 2 * std::size_t(p.offset); }
    std::int64_t pointCount() const { return points_; }
    std::int64_t bytes() const { return bytes_; }

    // The blocks as they lie (for handing the store from the reader process to the viewer):
    // their number, each one's size in points and its coordinates.
    std::uint32_t blockCount() const { return std::uint32_t(blocks_.size()); }
    std::uint32_t blockPoints(std::uint32_t block) const { return sizes_[block]; }
    const double* blockData(std::uint32_t block) const { return blocks_[block].get(); }
    // A new block of `points` points, not shared with later appends; returns where its
    // 2 * points doubles go. For rebuilding a store whose parts are known already.
    double* addBlock(std::uint32_t points);

private:
    struct Free {
        std::size_t mapped = 0;   // the bytes of a block mapped by itself (0: from the heap)
        void operator()(double* p) const;
    };
    std::vector<std::unique_ptr<double[], Free>> blocks_;
    std::vector<std::uint32_t> sizes_;   // each block's size in points
    std::uint32_t used_ = 0;       // points used in the last shared block
    std::uint32_t capacity_ = 0;   // its size
    std::uint32_t last_ = 0;       // index of the last shared block
    bool haveShared_ = false;
    std::int64_t points_ = 0, bytes_ = 0;
};

// The features of one layer, in the order the file gives them. Features without anything to draw
// are left out (and counted in the model).
struct Layer {
    QString name;           // cut to kMaxNameChars
    // The layer stands for the file itself: its reader named it after the file it read (a GeoJSON
    // without a "name" of its own), so it is shown under the name the file was chosen by. `name`
    // is then the base name of the file read. Only the one layer of a file of one dataset is.
    bool namedAfterFile = false;
    QString geometryType;   // the type the layer declares ("Polygon", "Point", "Multi Line String", ...)
    std::int64_t featureCount = 0;   // rows the file holds in the layer (drawn or not)
    int fieldCount = 0;     // the layer's fields
    QStringList fields;     // the names of the first kMaxAttributeFields of them
    QString srsName;        // name of the layer's reference system, "" when it has none
    int labelField = -1;    // the text field written inside a parcel (its lot number; of all the fields), -1: none
    // Where the layer lies in the file: the dataset (of the ZIP's Shapefile sets, the set) and the
    // layer's index there. Attributes are asked for by these.
    int source = 0;
    int index = 0;

    std::vector<std::int64_t> fid;         // per feature: its id in the file (for its attributes)
    std::vector<std::uint32_t> firstPart;  // per feature, and one more at the end: its parts
    std::vector<Part> parts;
    std::vector<float> box;                // per feature: min x, min y, max x, max y (rounded outwards)
    QByteArray labelText;                  // UTF-8 labels one after another (when labelField >= 0)
    std::vector<std::uint32_t> labelEnd;   // per feature: end of its label in labelText
    QRectF extent;                         // of the kept coordinates (x east, y north); valid when vertexCount > 0
    std::int64_t vertexCount = 0;
    CoordinateStore coords;                // the parts' coordinates

    // What a click on a feature shows, kept as the layer was read, of a layer whose reader does not
    // find a feature again by its id both quickly and surely (a GeoJSON: its ids may repeat, and its
    // reader looks one up by reading the whole file; a layer of thousands of fields, whose every
    // field a reader finds by its name): the values of the feature's first kMaxAttributeFields
    // fields (of `fields`), each cut, in UTF-8, each ended by a NUL, one feature after another
    // (a value not set is empty). `answerEnd` per feature: the end of its values; a feature whose
    // end is its predecessor's has none kept (the model's kMaxAnswerBytes were reached), nor has
    // one past the end of the list. Empty for the other layers, whose features are read again by
    // their ids.
    QByteArray answers;
    std::vector<std::uint32_t> answerEnd;
    // Of a layer whose features are found again by their place rather than their id (a GeoJSON),
    // per feature: its place among the layer's rows, in the order its reader gives them. Empty
    // for the other layers.
    std::vector<std::int64_t> place;
    // Of a GeoJSON layer, where each feature whose values were not kept lies in its file: the bytes
    // of its element of the "features" array (within the ZIP's member, of a GeoJSON in a ZIP), as
    // the reader's own scan of the file found them where they match its reader's features one to
    // one, in order. Such a feature is read from its bytes alone, whatever the size of the file:
    // they are read as one feature of a collection that begins with `rangeSchema` (a feature whose
    // values give a reader the layer's fields as the whole file gives them), its texts written as
    // `rangeText` (TextCodec::Encoding) says. The read keeps the values of the features up to the
    // model's bound on kept values, so those without lie from `rangeFirst` to the layer's end: of
    // each in turn `ranges` holds the bytes from the end of the one before (from the file's start,
    // for the first) to its beginning, then its length, each a number of 7 bits a byte, the lowest
    // first, the last byte without its high bit. Empty where every feature's values were kept, or
    // its places could not be told. A feature costs a model some three bytes here (a model whose
    // values are all kept holds none).
    std::uint32_t rangeFirst = 0;
    QByteArray ranges;
    QByteArray rangeSchema;
    std::uint8_t rangeText = 0;
    // Where the features from rangeFirst + kRangeMarkEvery * i begin to be told in `ranges`, and
    // the end of the feature before (indexRanges).
    static constexpr int kRangeMarkEvery = 64;
    std::vector<std::uint32_t> rangeMarkAt;
    std::vector<std::int64_t> rangeMarkAfter;
    // `ranges` of the features from `first` on, each at [begin[i], end[i]), indexed; false (and not
    // indexed) where they are not what indexRanges takes.
    bool setRanges(std::uint32_t first, const std::vector<std::int64_t>& begin, const std::vector<std::int64_t>& end);
    // Whether `ranges` is what setRanges writes of features from rangeFirst to the layer's end, one
    // after another, none empty or overlapping the next, all within the first `dataBytes` of the
    // file, every number in its shortest form and nothing after the last: then indexed for
    // featureRange. Decoded once, without memory taken but for the index.
    bool indexRanges(std::int64_t dataBytes);
    // The bytes [*begin, *end) of `feature` in its file; false when they are not kept.
    bool featureRange(int feature, std::int64_t* begin, std::int64_t* end) const;
    // Of such a layer in a deflated ZIP member: where its inflation may start again, kept as the
    // scan inflated it (gis_inflate_index.h), so that a feature's bytes are inflated from the
    // nearest point before them rather than from the member's beginning. Empty otherwise.
    RestartPoints restarts;

    int features() const { return int(fid.size()); }
    // Whether the values of `feature` were kept (answers), and they: as many as its fields shown.
    bool keptAnswer(int feature) const;
    // Whether what was kept of `feature` is as its reader writes it: as many values as its fields
    // shown, each ended by a NUL and no longer than a cut value's bytes (cutTextBytes). Counted
    // without a string built, and never looking past the bytes so many values hold. True when
    // nothing was kept of it.
    bool keptSound(int feature) const;
    // Its values (empty when none were kept, or what was kept is not sound).
    QStringList answer(int feature) const;
    // What a click on `feature` shows, from its kept values: each of `fields` with its value. False
    // (and nothing) when what was kept is no feature's values: not one a field shown, or one beyond
    // its cut.
    bool keptFields(int feature, QList<QPair<QString, QString>>* out) const;
    QString label(int feature) const;
    bool hasShape(int feature, Shape s) const;
    QRectF featureBox(int feature) const {
        const float* b = &box[4 * std::size_t(feature)];
        return QRectF(QPointF(b[0], b[1]), QPointF(b[2], b[3]));
    }
};

struct Model {
    QString driver;           // the reader that opened the file ("OpenFileGDB", "GPKG", ...)
    std::vector<Layer> layers;
    QRectF extent;            // of every kept coordinate (left() west, top() south); valid when vertices > 0
    QString srsName;          // of the reference: the first layer drawn whose system is defined
    int srsEpsg = 0;          // its EPSG code, 0 when it has none
    bool geographic = false;  // longitude and latitude in degrees
    // A GeoPackage's write-ahead log lay beside it (in its ZIP), its rows not read: those not yet
    // written into the GeoPackage by the program that changed it.
    bool logLeft = false;
    std::int64_t vertices = 0;
    std::int64_t skippedVertices = 0;    // NaN, infinite or absurd coordinates left out
    std::int64_t skippedGeometries = 0;  // features or parts with nothing left to draw
    // Features drawn in part or not at all, by the reason (what the panel tells the clerk):
    std::int64_t featuresOutOfRange = 0; // some or all of their coordinates NaN, infinite or absurd
    std::int64_t featuresBroken = 0;     // geometry unreadable, of a kind not drawn, or empty of anything drawable
    std::int64_t featuresWithoutShape = 0;   // rows without a geometry, or with an empty one
    QStringList leftOutLayers;           // layers left out whole, each "name: reason" in Korean (the first kMaxListedLayers)
    std::int64_t leftOutLayerCount = 0;  // all of them, with the two counts below
    std::int64_t layersBeyondBound = 0;  // layers not read because kMaxLayers were drawn
    std::int64_t layersBeyondLook = 0;   // layers not looked at, beyond the first kMaxLayersLooked
    // Layers whose reference system is not defined (no .prj, an undefined system): drawn as their
    // coordinates stand, beside a reference system of the others (the first kMaxListedLayers).
    QStringList undefinedSrsLayers;
    std::int64_t undefinedSrsLayerCount = 0;
    // Layers whose system's datum shift needs a grid the reader cannot use (named by a path outside
    // PROJ's data, or not installed): drawn in their system without that shift (the first
    // kMaxListedLayers).
    QStringList unshiftedLayers;
    std::int64_t unshiftedLayerCount = 0;
    // Layers placed on the model's system only by an operation without a datum shift (PROJ's
    // "ballpark": their datum is not known to it, as a Bessel system whose definition lost its
    // shift), hundreds of metres from where they lie (the first kMaxListedLayers).
    QStringList ballparkLayers;
    std::int64_t ballparkLayerCount = 0;

    // Bytes held by the model (coordinates and per-feature arrays).
    std::int64_t bytes() const;
};

// The layers a model left out, as the note over the foot names them: the layers beyond the bounds
// first, then those named one by one; each entry with the number of layers it stands for.
QList<QPair<QString, std::int64_t>> leftOutEntries(const Model& m);

// The feature under a world point: of the topmost layer (the last drawn) with a feature under it
// or within `tolerance` of it (in world units); within that layer the nearest point, else the
// nearest line, else the smallest polygon the point lies inside, else the polygon whose edge comes
// nearest. None when nothing is there.
struct Hit {
    int layer = -1;
    int feature = -1;
};
Hit hitTest(const Model& m, const std::vector<bool>& visible, const QPointF& world, double tolerance);
// The vertices hitTest may look through for that point: of the features of the layers shown whose
// box, widened by `tolerance`, holds it.
std::int64_t hitWork(const Model& m, const std::vector<bool>& visible, const QPointF& world, double tolerance);

// A point inside the feature's first polygon for its label (the centre of its rings' area when
// that lies inside, else a point inside found along the middle row); false when it has none.
bool labelPoint(const Layer& l, int feature, QPointF* at);

} // namespace Gis
