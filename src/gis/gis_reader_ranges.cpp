// A GeoJSON's features by their bytes: where each lies in the file (a scan of its "features"
// array beside GDAL's read), and one feature's fields read from its bytes alone, as GDAL's reader
// of the whole file gives them. GDAL's GeoJSON reader finds a feature again only by reading the
// whole file; a feature read from its own bytes takes a click milliseconds whatever the file's size.
#include "gis/gis_reader_internal.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <QAtomicInteger>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

namespace GisRead {

namespace {

// The pieces the file is scanned in.
constexpr std::size_t kRangeScanPiece = std::size_t(1) << 20;
// Containers nested deeper than this are no survey file's (GDAL's own parser refuses them sooner).
constexpr int kMaxScanDepth = 1024;

// A key of the file, as far as the keys looked for go: its first characters, its escapes decoded.
struct Key {
    char32_t c[20] = {};
    int n = 0;
    bool longer = false;
    void clear() {
        n = 0;
        longer = false;
    }
    void add(char32_t ch) {
        if (n < int(std::size(c))) c[n++] = ch;
        else longer = true;
    }
    // (`word` in ASCII, in lower case where `anyCase`)
    bool is(const char* word, bool anyCase) const {
        const int length = int(std::strlen(word));
        if (longer || n != length) return false;
        for (int i = 0; i < n; ++i) {
            char32_t ch = c[i];
            if (anyCase && ch >= U'A' && ch <= U'Z') ch += U'a' - U'A';
            if (ch != char32_t(word[i])) return false;
        }
        return true;
    }
};

// What a key names, where it matters: the collection's "type" and "features"; a row's "type", and
// its "id" and "properties" (GDAL finds these whatever their case); "id" among a row's properties.
enum class Named : std::uint8_t { Other, Type, Features, RowType, Id, Properties, PropertyId };
// The text being read: one not looked at, a key, the collection's type, a row's type.
enum class Text : std::uint8_t { Skipped, Key, CollectionType, RowType };

// A row's "id" member as GDAL's reader takes it: none (or null), a whole number of 0 or more
// (taken for the feature's id), a negative one, anything else (a text, a real number).
enum class IdKind : std::uint8_t { None, Whole, Negative, Other };
// A row's "properties" member: none, an object, null or an empty array (no fields), anything
// else (GDAL then takes the row's own members for its fields).
enum class PropsKind : std::uint8_t { Missing, Object, Nothing, Other };

// GDAL's reader, reading a feature at a time, takes each object of every "features" array of the
// collection for a row, and skips the rest of them. It decides a layer's fields and what its ids
// are from the rows whose "type" (the last of that name) is "Feature" alone; every row is read.
class Scanner {
public:
    Scanner(FeatureRanges* out, std::int64_t most) : out_(out), most_(most) {}

    // The next piece of the file; false once the file is no longer one whose rows can be told.
    bool feed(const char* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            if (inString_ && text_ == Text::Skipped && !escape_ && hexLeft_ == 0) {
                // (a text not looked at: only its end is looked for)
                while (i < n && p[i] != '"' && p[i] != '\\') ++i;
                if (i == n) break;
            }
            if (inString_) {
                string(p[i]);
                if (nul_) return false;
                continue;
            }
            at_ = pieceAt_ + std::int64_t(i);
            if (!character(p[i])) return false;
        }
        pieceAt_ += std::int64_t(n);
        return true;
    }
    // Whether the file ended as a whole collection.
    bool finish() {
        if (inString_ || !token_.isEmpty() || !ended_ || types_ != 1 || !collection_) return false;
        out_->idsAsFids = idsAsFids_;
        return true;
    }

private:
    void string(char c) {
        const bool looked = text_ != Text::Skipped;
        if (hexLeft_ > 0) {
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            hex_ = hex_ * 16 + char32_t(std::max(digit, 0));
            if (digit < 0) key_.longer = true;   // (no key looked for)
            if (--hexLeft_ == 0 && looked) {
                // (GDAL's reader takes a text up to a NUL: one that holds one is not told)
                nul_ = hex_ == 0;
                key_.add(hex_);
            }
            return;
        }
        if (escape_) {
            escape_ = false;
            if (c == 'u') {
                hexLeft_ = 4;
                hex_ = 0;
            } else if (looked) {
                static const char from[] = "\"\\/bfnrt", to[] = "\"\\/\b\f\n\r\t";
                const char* k = c ? std::strchr(from, c) : nullptr;
                key_.add(k ? char32_t(to[k - from]) : U'\uFFFF');
            }
            return;
        }
        if (c == '\\') {
            escape_ = true;
        } else if (c == '"') {
            inString_ = false;
            if (text_ == Text::CollectionType) collection_ = key_.is("FeatureCollection", false);
            else if (text_ == Text::RowType) rowIsFeature_ = key_.is("Feature", false);
            else keyEnded_ = text_ == Text::Key;
            text_ = Text::Skipped;
        } else if (looked) {
            key_.add(char32_t(quint8(c)));   // (a byte past ASCII matches no key looked for)
        }
    }

    // One byte outside any text; false when the file is no longer one whose rows can be told.
    bool character(char c) {
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        const bool bare = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '+' || c == '.';
        if (!bare && !token_.isEmpty() && !endToken()) return false;
        if (blank) return true;
        if (ended_) return false;   // (nothing after the collection)
        if (emptyArrayNext_) {   // "properties": [ ... what comes first in it
            emptyArrayNext_ = false;
            props_ = c == ']' ? PropsKind::Nothing : PropsKind::Other;
        }
        if (bare) {
            if (token_.isEmpty() && !value(c)) return false;
            if (token_.size() < 24) token_ += c;
            else tokenLong_ = true;
            return true;
        }
        switch (c) {
        case '"':
            inString_ = true;
            escape_ = false;
            hexLeft_ = 0;
            if (expectKey_) {
                expectKey_ = false;
                // (only the keys looked for are read: the collection's, a row's and its properties')
                text_ = depth_ == 1 || (depth_ == 3 && inRow_) || (depth_ == 4 && inProps_) ? Text::Key : Text::Skipped;
                key_.clear();
                keyEnded_ = false;
                if (text_ == Text::Skipped) named_ = Named::Other;
                return true;
            }
            if ((depth_ == 1 && named_ == Named::Type) || (depth_ == 3 && named_ == Named::RowType)) {   // (the types are read)
                text_ = depth_ == 1 ? Text::CollectionType : Text::RowType;
                key_.clear();
            }
            return value(c);
        case ':':
            named_ = Named::Other;
            if (keyEnded_) {
                keyEnded_ = false;
                if (depth_ == 1 && key_.is("type", false)) named_ = Named::Type;
                else if (depth_ == 1 && key_.is("features", false)) named_ = Named::Features;
                else if (depth_ == 3 && key_.is("type", false)) named_ = Named::RowType;
                else if (depth_ == 3 && key_.is("id", true)) named_ = Named::Id;
                else if (depth_ == 3 && key_.is("properties", true)) named_ = Named::Properties;
                else if (depth_ == 4 && key_.is("id", false)) named_ = Named::PropertyId;
            }
            if (named_ == Named::PropertyId) propsId_ = true;
            return true;
        case ',':
            expectKey_ = !kinds_.empty() && kinds_.back() == '{';
            named_ = Named::Other;
            return true;
        case '{':
        case '[':
            if (!value(c)) return false;
            if (depth_ >= kMaxScanDepth) return false;
            kinds_.push_back(c);
            ++depth_;
            expectKey_ = c == '{';
            named_ = Named::Other;
            return true;
        case '}':
        case ']':
            if (kinds_.empty() || kinds_.back() != (c == '}' ? '{' : '[')) return false;
            kinds_.pop_back();
            --depth_;
            expectKey_ = false;
            named_ = Named::Other;
            return closed();
        default:
            return false;   // (a comment, a text in single quotes, a wrapper: no plain JSON)
        }
    }

    // A value begins with `c` at the present depth (where its key, if any, said named_).
    bool value(char c) {
        if (depth_ == 0) {   // the collection itself
            if (c != '{' || started_) return false;
            started_ = true;
            return true;
        }
        if (depth_ == 1 && named_ == Named::Type && ++types_ > 1) return false;
        if (depth_ == 1 && named_ == Named::Features) {   // (every such array's objects are rows)
            inFeatures_ = c == '[';
            return true;
        }
        if (depth_ == 2 && inFeatures_) {   // an element: a row where it is an object
            inRow_ = c == '{';
            begin_ = at_;
            topIds_ = propsSeen_ = 0;
            id_ = IdKind::None;
            props_ = PropsKind::Missing;
            propsId_ = rowIsFeature_ = false;
            return true;
        }
        if (depth_ == 3 && inRow_ && named_ == Named::RowType) {
            if (c != '"') rowIsFeature_ = false;   // (the last "type" decides)
            return true;
        }
        if (depth_ == 3 && inRow_ && named_ == Named::Id) {
            ++topIds_;
            if (c != '"' && c != '{' && c != '[') return true;   // (a bare value: told when it ends)
            id_ = IdKind::Other;
            return true;
        }
        if (depth_ == 3 && inRow_ && named_ == Named::Properties) {
            ++propsSeen_;
            if (c == '{') {
                props_ = PropsKind::Object;
                inProps_ = true;
            } else if (c == '[') {
                emptyArrayNext_ = true;
            } else if (c != 'n') {   // (null is told when it ends)
                props_ = PropsKind::Other;
            }
        }
        return true;
    }

    // The bare value (a number, true, false, null) that token_ holds has ended.
    bool endToken() {
        const QByteArray t = token_;
        const bool longToken = tokenLong_;
        token_.clear();
        tokenLong_ = false;
        if (depth_ != 3 || !inRow_) return true;
        if (named_ == Named::Properties) {
            props_ = t == "null" ? PropsKind::Nothing : PropsKind::Other;
            return true;
        }
        if (named_ != Named::Id) return true;
        if (t == "null") return true;   // (GDAL takes a null id for none)
        if (t == "true" || t == "false") {
            id_ = IdKind::Other;
            return true;
        }
        // A whole number (as GDAL's reader takes one: no point, no exponent) within 64 bits, or a
        // real number; anything else (NaN, Infinity, a whole number of more digits) is not told.
        const bool negative = t.startsWith('-');
        const QByteArray digits = negative ? t.mid(1) : t;
        auto isDigit = [](char d) { return d >= '0' && d <= '9'; };
        if (!longToken && !digits.isEmpty() && digits.size() <= 18 && std::all_of(digits.begin(), digits.end(), isDigit)) {
            id_ = negative && digits.toLongLong() != 0 ? IdKind::Negative : IdKind::Whole;
            return true;
        }
        const bool real = !longToken && std::any_of(t.begin(), t.end(), isDigit)
                          && std::all_of(t.begin(), t.end(), [&](char d) { return isDigit(d) || std::strchr("+-.eE", d); });
        if (!real) return false;
        id_ = IdKind::Other;
        return true;
    }

    // A container has just closed (depth_ is the one it was in).
    bool closed() {
        if (depth_ == 3 && inProps_) inProps_ = false;
        if (depth_ == 2 && inRow_) {
            inRow_ = false;
            return row();
        }
        if (depth_ == 1 && inFeatures_) inFeatures_ = false;
        if (depth_ == 0) ended_ = true;
        return true;
    }

    // A row's object has closed: its place, and how GDAL's reader takes its "id".
    bool row() {
        if (topIds_ > 1 || propsSeen_ > 1) return false;   // (which one GDAL's reader takes is not told)
        // A row without properties has its own members for fields, its "id" among them.
        if ((props_ == PropsKind::Missing || props_ == PropsKind::Other) && id_ != IdKind::None) return false;
        // GDAL's reader decides whether the features' ids are theirs or a field's at the first
        // feature with an "id" before the layer has a field "id" (from an id it does not take for
        // the feature's, or from its properties), and keeps it; only a row whose type is "Feature"
        // has a say.
        if (!idField_ && rowIsFeature_) {
            const bool propertyId = props_ == PropsKind::Object && propsId_;
            if (id_ != IdKind::None) {
                if (id_ == IdKind::Whole) idsAsFids_ = true;
                else if (id_ == IdKind::Negative) idsAsFids_ = false;
                if (!idsAsFids_ && !propertyId) idField_ = true;
            }
            if (propertyId) idField_ = true;
        }
        const std::int64_t end = at_ + 1;
        if (end > std::int64_t(std::numeric_limits<std::uint32_t>::max()) || std::int64_t(out_->begin.size()) >= most_) return false;
        out_->begin.push_back(std::uint32_t(begin_));
        out_->end.push_back(std::uint32_t(end));
        return true;
    }

    FeatureRanges* out_;
    std::int64_t most_;
    std::int64_t at_ = 0;        // where the byte looked at lies in the file
    std::int64_t pieceAt_ = 0;   // where the piece fed lies
    std::vector<char> kinds_;   // the containers open: '{' or '['
    int depth_ = 0;
    bool started_ = false, ended_ = false;
    bool inString_ = false, escape_ = false, keyEnded_ = false, expectKey_ = false, nul_ = false;
    Text text_ = Text::Skipped;
    int hexLeft_ = 0;
    char32_t hex_ = 0;
    Key key_;
    Named named_ = Named::Other;
    QByteArray token_;
    bool tokenLong_ = false;
    int types_ = 0;
    bool collection_ = false;   // (the collection's type is "FeatureCollection")
    bool inFeatures_ = false, inRow_ = false, inProps_ = false, emptyArrayNext_ = false;
    // the row being read
    std::int64_t begin_ = 0;
    int topIds_ = 0, propsSeen_ = 0;
    IdKind id_ = IdKind::None;
    PropsKind props_ = PropsKind::Missing;
    bool propsId_ = false, rowIsFeature_ = false;
    // what GDAL's reader decides of the ids
    bool idField_ = false, idsAsFids_ = false;
};

// A value of each type and subtype a GeoJSON field can have, that makes GDAL's reader give a new
// field that type ("" for one it cannot be given). Later values of the field's features then keep
// it: the field's type in the whole file already admits each of them.
QByteArray typeValue(const OGRFieldDefn* f) {
    const bool boolean = f->GetSubType() == OFSTBoolean;
    switch (f->GetType()) {
    case OFTString:
        return f->GetSubType() == OFSTJSON ? "{}" : f->GetSubType() == OFSTNone ? "\"-\"" : "";
    case OFTInteger:
        return boolean ? "true" : f->GetSubType() == OFSTNone ? "0" : "";
    case OFTInteger64:
        return "4294967296";
    case OFTReal:
        return f->GetSubType() == OFSTNone ? "0.5" : "";
    case OFTDate:
        return "\"2000-01-01\"";
    case OFTTime:
        return "\"00:00:00\"";
    case OFTDateTime:
        return "\"2000-01-01T00:00:00\"";
    case OFTStringList:
        return "[\"-\"]";
    case OFTIntegerList:
        return boolean ? "[true]" : f->GetSubType() == OFSTNone ? "[0]" : "";
    case OFTInteger64List:
        return "[4294967296]";
    case OFTRealList:
        return f->GetSubType() == OFSTNone ? "[0.5]" : "";
    default:
        return "";
    }
}

// A name as a JSON text: its bytes as they stand, but for the quote, the backslash and control
// characters (GDAL's reader gives the same bytes back).
void appendJsonText(QByteArray& to, const char* s) {
    to += '"';
    for (; *s; ++s) {
        const quint8 c = quint8(*s);
        if (c == '"' || c == '\\') to += '\\';
        if (c < 0x20) to += QByteArray("\\u00") + QByteArray::number(c, 16).rightJustified(2, '0');
        else to += char(c);
    }
    to += '"';
}

// A collection of `features` (the JSON of each, one after another) in GDAL's memory files, opened
// by GDAL's GeoJSON reader; it goes when it is closed.
class MemoryCollection {
public:
    explicit MemoryCollection(const QByteArray& schema, QByteArrayView element = {}) {
        static QAtomicInteger<quint64> serial;
        path_ = "/vsimem/vz_feature_" + QByteArray::number(serial.fetchAndAddRelaxed(1)) + ".geojson";
        QByteArray doc = R"({"type": "FeatureCollection", "features": [)" + schema;
        if (!element.isEmpty()) doc += ",\n" + element.toByteArray();
        doc += "]}";
        const std::size_t n = std::size_t(doc.size());
        auto* data = static_cast<GByte*>(VSIMalloc(n));
        if (!data) return;
        std::memcpy(data, doc.constData(), n);
        VSILFILE* f = VSIFileFromMemBuffer(path_.constData(), data, vsi_l_offset(n), TRUE);
        if (!f) {
            VSIFree(data);
            return;
        }
        VSIFCloseL(f);
        static const char* const geoJson[] = {"GeoJSON", nullptr};
        ds_ = GDALDataset::Open(path_.constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, geoJson, nullptr, nullptr);
    }
    ~MemoryCollection() {
        if (ds_) GDALClose(ds_);
        VSIUnlink(path_.constData());
    }
    MemoryCollection(const MemoryCollection&) = delete;
    MemoryCollection& operator=(const MemoryCollection&) = delete;
    OGRLayer* layer() const { return ds_ && ds_->GetLayerCount() == 1 ? ds_->GetLayer(0) : nullptr; }

private:
    QByteArray path_;
    GDALDataset* ds_ = nullptr;
};

bool sameField(const OGRFieldDefn* a, const OGRFieldDefn* b) {
    return std::strcmp(a->GetNameRef(), b->GetNameRef()) == 0 && a->GetType() == b->GetType() && a->GetSubType() == b->GetSubType();
}

// The scan of the pieces `read` gives of a file (as fread gives them; 0 at its end).
template <typename Read>
bool scanPieces(FeatureRanges* out, const std::atomic_bool& stop, std::int64_t most, Read read) {
    *out = FeatureRanges();
    Scanner scan(out, most);
    std::unique_ptr<char[]> piece(new char[kRangeScanPiece]);
    bool first = true, sound = true;
    for (;;) {
        if (stop.load(std::memory_order_relaxed)) {
            sound = false;
            break;
        }
        const std::size_t n = read(piece.get(), kRangeScanPiece);
        if (n == 0) break;
        if (first && !readAFeatureAtATime(piece.get(), n)) {   // (its rows are read otherwise)
            sound = false;
            break;
        }
        // A BOM, as GDAL skips it: stepped over as blanks, so that the offsets stay the file's.
        if (first && n >= 3 && std::memcmp(piece.get(), "\xEF\xBB\xBF", 3) == 0) std::memset(piece.get(), ' ', 3);
        first = false;
        if (!scan.feed(piece.get(), n)) {
            sound = false;
            break;
        }
    }
    if (!sound || !scan.finish()) {
        *out = FeatureRanges();
        return false;
    }
    return true;
}

} // namespace

bool scanFeatureRanges(const QByteArray& path, FeatureRanges* out, const std::atomic_bool& stop, std::int64_t most, const ZipData& member, int fd) {
    // A deflated ZIP member is inflated here, from the file, its restart points kept as it goes;
    // one that does not inflate whole so (its stream broken, not of the size or CRC declared) is
    // read as GDAL reads it, as any file is.
    if (fd >= 0 && member.readable() && member.method == 8) {
        IndexingInflater inflater(fd, member);
        const bool told = scanPieces(out, stop, most, [&inflater](char* to, std::size_t n) { return inflater.read(to, n); });
        if (inflater.whole() && told) out->restarts = inflater.takePoints();
        if (!inflater.failed()) return told;   // (stopped, or told from the bytes GDAL reads too)
    }
    VSILFILE* f = VSIFOpenL(path.constData(), "rb");
    if (!f) return false;
    const std::unique_ptr<VSILFILE, int (*)(VSILFILE*)> closer(f, VSIFCloseL);
    return scanPieces(out, stop, most, [f](char* to, std::size_t n) { return VSIFReadL(to, 1, n, f); });
}

bool readAFeatureAtATime(const char* head, std::size_t n) {
    // (the bytes GDAL's GeoJSON reader has taken in when it decides: GDALOpenInfo's header, as far
    // as its test of the file for GeoJSON takes it)
    constexpr std::size_t kLookedAt = 6000;
    const std::string_view seen(head, ::strnlen(head, std::min(n, kLookedAt)));
    constexpr std::string_view key = "\"features\"", blank = " \t\n\v\f\r";
    std::size_t at = seen.find(key);
    if (at == std::string_view::npos) return false;
    auto overBlanks = [&] {
        while (at < seen.size() && blank.find(seen[at]) != std::string_view::npos) ++at;
    };
    at += key.size();
    overBlanks();
    if (at >= seen.size() || seen[at] != ':') return false;
    ++at;
    overBlanks();
    return at < seen.size() && seen[at] == '[';
}

QByteArray rangeSchema(const OGRFeatureDefn* defn, bool idsAsFids) {
    const int n = std::min(defn->GetFieldCount(), Gis::kMaxAttributeFields);
    // (a layer some exports write, each feature's members nested in its properties beside an
    // "_id" and "_rev", which GDAL's reader takes apart by what the file holds as a whole)
    if (defn->GetFieldIndexCaseSensitive("_id") >= 0 && defn->GetFieldIndexCaseSensitive("_rev") >= 0) return QByteArray();
    QByteArray schema = R"({"type": "Feature", )";
    if (idsAsFids) schema += R"("id": 0, )";
    schema += R"("properties": {)";
    for (int i = 0; i < n; ++i) {
        const OGRFieldDefn* f = defn->GetFieldDefn(i);
        const QByteArray value = typeValue(f);
        if (value.isEmpty()) return QByteArray();
        if (i > 0) schema += ", ";
        appendJsonText(schema, f->GetNameRef());
        schema += ": " + value;
        if (schema.size() > Gis::kMaxRangeSchemaBytes) return QByteArray();
    }
    schema += R"(}, "geometry": null})";
    if (schema.size() > Gis::kMaxRangeSchemaBytes) return QByteArray();
    // What GDAL's reader makes of it alone: the layer's first fields, by their names and types.
    const MemoryCollection alone(schema);
    OGRLayer* l = alone.layer();
    const OGRFeatureDefn* got = l ? l->GetLayerDefn() : nullptr;
    if (!got || got->GetFieldCount() != n) return QByteArray();
    for (int i = 0; i < n; ++i)
        if (!sameField(got->GetFieldDefn(i), defn->GetFieldDefn(i))) return QByteArray();
    return schema;
}

bool rangeFields(const QByteArray& schema, QByteArrayView element, TextCodec::Encoding text, QList<QPair<QString, QString>>* out) {
    out->clear();
    if (schema.isEmpty() || element.size() < 2 || !element.startsWith('{') || !element.endsWith('}')) return false;
    // The fields as the schema gives them alone, and with the feature after it: each the same
    // (the feature's values being of types the whole file's fields took in), or no answer.
    const MemoryCollection alone(schema);
    OGRLayer* a = alone.layer();
    if (!a) return false;
    const OGRFeatureDefn* fields = a->GetLayerDefn();
    const MemoryCollection both(schema, element);
    OGRLayer* l = both.layer();
    if (!l) return false;
    const OGRFeatureDefn* defn = l->GetLayerDefn();
    std::vector<int> at;
    for (int i = 0; i < fields->GetFieldCount(); ++i) {
        const int k = defn->GetFieldIndexCaseSensitive(fields->GetFieldDefn(i)->GetNameRef());
        if (k < 0 || !sameField(defn->GetFieldDefn(k), fields->GetFieldDefn(i))) return false;
        at.push_back(k);
    }
    // Only what is shown is read: not the geometry nor the style.
    const UnreadFields unread(l, false, [](int) { return true; });
    l->ResetReading();
    const OGRFeatureUniquePtr schemaFeature(l->GetNextFeature());
    OGRFeatureUniquePtr f(l->GetNextFeature());
    const OGRFeatureUniquePtr after(f ? l->GetNextFeature() : nullptr);
    if (!schemaFeature || !f || after) return false;   // (the bytes are one feature, or none of this layer's)
    RealDigits digits;
    for (std::size_t i = 0; i < at.size(); ++i)
        *out << qMakePair(fileName(fields->GetFieldDefn(int(i))->GetNameRef(), text), shownValue(f.get(), at[i], digits, text));
    return true;
}

} // namespace GisRead
