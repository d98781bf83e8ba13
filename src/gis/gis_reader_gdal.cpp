#include "gis/gis_reader_internal.h"

#include "platform/text_codec.h"

#include <QtEndian>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogr_geometry.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include <iconv.h>

namespace GisRead {

thread_local QString lastGdalMessage;
thread_local std::uint64_t gdalFailures = 0;
thread_local bool gdalFeatureTooLarge = false;

namespace {

void quietHandler(CPLErr level, CPLErrorNum, const char* message) {
    if (level < CE_Failure) return;
    ++gdalFailures;
    // (GDAL's GeoJSON reader says where: "At line 1, character 11866093: GeoJSON object too complex/large. ...")
    if (message && std::strstr(message, "GeoJSON object too complex/large")) gdalFeatureTooLarge = true;
    // (a message may quote the file: only its beginning is kept)
    lastGdalMessage = message ? Gis::cutText(QString::fromUtf8(message, qsizetype(::strnlen(message, 1200))), 300) : QString();
}

} // namespace

void ensureGdal() {
    static std::once_flag once;
    std::call_once(once, [] {
        CPLSetErrorHandler(quietHandler);
        CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");          // no side files beside the work copy
        CPLSetConfigOption("OGR_ORGANIZE_POLYGONS", "SKIP");   // rings are filled even-odd anyway
        CPLSetConfigOption("CPL_DEBUG", "OFF");
        // ZIP entry names without the UTF-8 mark are listed as their bytes (GDAL recodes nothing
        // from UTF-8 to UTF-8): they may be UTF-8 (Info-ZIP on Linux, the archivers of a Mac) or
        // Korean Windows', which one a name at a time; the reader decodes them where it shows them
        // (TextCodec::decodeExternal) and hands GDAL the bytes back.
        CPLSetConfigOption("CPL_ZIP_ENCODING", "UTF-8");
        GDALAllRegister();
    });
}

const char* const kDrivers[] = {"OpenFileGDB", "GPKG", "GeoJSON", nullptr};
const char* const kShapefileDriver[] = {"ESRI Shapefile", nullptr};

QString notAKindTaken(const QString& why) {
    const QString none = QStringLiteral("no reader of the kinds taken (a File Geodatabase or Shapefile sets in a ZIP, a GeoPackage, GeoJSON) opens it");
    return why.trimmed().isEmpty() ? none : none + QStringLiteral(": ") + why;
}

QString fileText(const char* s, int most, TextCodec::Encoding text) {
    if (!s) return QString();
    bool complete = false;
    qint64 whole = 0;
    const QString head = TextCodec::decodeExternalHead(QByteArrayView(s, qsizetype(std::strlen(s))), Gis::cutUnits(most) + TextCodec::kCharacterLookAhead,
                                                       &complete, &whole, text);
    return Gis::cutText(head, complete, whole, most);
}
bool asItStands(QByteArrayView bytes, int most, TextCodec::Encoding text) {
    // (at most `most` bytes are no more than `most` characters, nor more UTF-16 units; ASCII is the
    // same in every encoding)
    return bytes.size() <= most && bytes.isValidUtf8()
           && (TextCodec::isAscii(bytes) || (!bytes.startsWith("\xEF\xBB\xBF") && TextCodec::textEncoding(bytes, text) == TextCodec::Encoding::Utf8));
}
void appendFileText(QByteArray& to, const char* s, int most, TextCodec::Encoding text) {
    if (!s) return;
    const QByteArrayView bytes(s, qsizetype(::strnlen(s, std::size_t(most) + 1)));
    if (asItStands(bytes, most, text)) to += bytes;
    else to += fileText(s, most, text).toUtf8();
}
QString fileLabel(const char* s, TextCodec::Encoding text) {
    if (!s) return QString();
    bool complete = false;
    const QString head = TextCodec::decodeExternalHead(QByteArrayView(s, qsizetype(std::strlen(s))),
                                                       Gis::cutUnits(Gis::kMaxLabelChars) + TextCodec::kCharacterLookAhead, &complete, nullptr, text);
    const qsizetype end = TextCodec::characterEnd(head, Gis::kMaxLabelChars, Gis::cutUnits(Gis::kMaxLabelChars), complete);
    return complete && end == head.size() ? head : head.left(end) + QStringLiteral("…");
}
QString fileName(const char* s, TextCodec::Encoding text) { return fileText(s, Gis::kMaxNameChars, text); }
QString cutName(const QString& s) { return Gis::cutText(s, Gis::kMaxNameChars); }

bool endsWithNoCase(const QString& s, const char* suffix) { return s.endsWith(QLatin1String(suffix), Qt::CaseInsensitive); }

QString shownValue(const OGRFeature* f, int i, RealDigits& digits, TextCodec::Encoding text) {
    return f->IsFieldSetAndNotNull(i) ? fileText(fieldText(f, i, digits), Gis::kMaxValueChars, text) : QString();
}

bool blankName(const char* s, TextCodec::Encoding text) {
    const QByteArrayView bytes(s, qsizetype(std::strlen(s)));
    // (a name with a letter, a digit or a sign of ASCII has one; others are decoded to be told)
    if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return quint8(c) < 0x80 && !std::isspace(uchar(c)); })) return false;
    const QString name = TextCodec::decodeExternal(bytes, text);
    return std::all_of(name.begin(), name.end(), [](QChar c) { return c.isSpace(); });
}

int chooseLabelField(const OGRFeatureDefn* defn, bool points, TextCodec::Encoding text) {
    static const char* const parcelNames[] = {"지번", "JIBUN", "JIBUN_NM", "LOTNO", "LOT_NO", "LOT", "PARCEL", "LABEL", "NAME"};
    static const char* const pointNames[] = {"점번호", "번호", "PNO", "POINT_NO", "PT_NO", "NO", "LABEL", "NAME"};
    const int n = defn->GetFieldCount();
    auto find = [&](const char* const* names, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k)
            for (int i = 0; i < n; ++i)
                if (fileName(defn->GetFieldDefn(i)->GetNameRef(), text).compare(QString::fromUtf8(names[k]), Qt::CaseInsensitive) == 0)
                    return i;
        return -1;
    };
    if (points) return find(pointNames, std::size(pointNames));
    const int named = find(parcelNames, std::size(parcelNames));
    if (named >= 0) return named;
    for (int i = 0; i < n; ++i)
        if (defn->GetFieldDefn(i)->GetType() == OFTString) return i;
    return -1;
}


qint64 vsiSize(const QByteArray& path) {
    VSIStatBufL st;
    return VSIStatL(path.constData(), &st) == 0 ? qint64(st.st_size) : -1;
}

std::size_t vsiHead(const QByteArray& path, char* to, std::size_t bytes) {
    VSILFILE* f = VSIFOpenL(path.constData(), "rb");
    if (!f) return 0;
    const std::size_t n = VSIFReadL(to, 1, bytes, f);
    VSIFCloseL(f);
    return n;
}

QByteArray shapefileSibling(const QByteArray& shpPath, const char* ext) {
    const QByteArray base = shpPath.chopped(3);
    for (const QByteArray& e : {QByteArray(ext), QByteArray(ext).toUpper()})
        if (vsiSize(base + e) >= 0) return base + e;
    return QByteArray();
}

namespace {

// A code page by its number, as GDAL's ENCODING takes it ("" when GDAL does not decode it): the
// numbers Windows gives them, its ISO-8859 parts among them.
QByteArray numberedCodePage(int n) {
    if (n == 65001) return "UTF-8";
    if (n == 949 || n == 51949) return "CP949";
    if (n >= 28591 && n <= 28606) return "ISO-8859-" + QByteArray::number(n - 28590);
    switch (n) {
    case 10000: return "MACINTOSH";
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 54936: return "GB18030";
    default: return "CP" + QByteArray::number(n);
    }
}

// Whether GDAL decodes the code page `name` (through iconv, as it recodes a table).
bool gdalDecodes(const QByteArray& name) {
    if (name.isEmpty()) return false;
    const iconv_t cd = iconv_open("UTF-8", name.constData());
    if (cd == iconv_t(-1)) return false;
    iconv_close(cd);
    return true;
}

// The code page a table's language driver byte (29 of its header) names, as cpgCodePage gives
// one: 0 names none; 0x57, "the system's ANSI code page", is windows-949 as Korean Windows writes
// it; an unknown byte names none.
QByteArray driverCodePage(quint8 driver) {
    struct Driver {
        quint8 id;
        int codePage;
    };
    static constexpr Driver drivers[] = {
        {0x01, 437},  {0x02, 850},  {0x03, 1252}, {0x04, 10000}, {0x08, 865},  {0x09, 437},  {0x0A, 850},  {0x0B, 437},  {0x0D, 437},
        {0x0E, 850},  {0x0F, 437},  {0x10, 850},  {0x11, 437},   {0x12, 850},  {0x13, 932},  {0x14, 850},  {0x15, 437},  {0x16, 850},
        {0x17, 865},  {0x18, 437},  {0x19, 437},  {0x1A, 850},   {0x1B, 437},  {0x1C, 863},  {0x1D, 850},  {0x1F, 852},  {0x22, 852},
        {0x23, 852},  {0x24, 860},  {0x25, 850},  {0x26, 866},   {0x37, 850},  {0x40, 852},  {0x4D, 936},  {0x4E, 949},  {0x4F, 950},
        {0x50, 874},  {0x57, 949},  {0x58, 1252}, {0x59, 1252},  {0x64, 852},  {0x65, 866},  {0x66, 865},  {0x67, 861},  {0x6A, 737},
        {0x6B, 857},  {0x6C, 863},  {0x78, 950},  {0x79, 949},   {0x7A, 936},  {0x7B, 932},  {0x7C, 874},  {0x86, 737},  {0x87, 852},
        {0x88, 857},  {0xC8, 1250}, {0xC9, 1251}, {0xCA, 1254},  {0xCB, 1253}, {0xCC, 1257},
    };
    for (const Driver& d : drivers)
        if (d.id == driver) {
            const QByteArray page = numberedCodePage(d.codePage);
            return page == "UTF-8" || page == "CP949" || gdalDecodes(page) ? page : QByteArray();
        }
    return QByteArray();
}

// Whether the texts of the Shapefile set's table `dbf` are decoded here (UTF-8 and windows-949,
// taken as their bytes, as the code page named unless its texts plainly contradict it) or by GDAL
// (any other code page named: they come as UTF-8, each).
TableText tableText(const QByteArray& page, const QByteArray& dbf) {
    if (page == "UTF-8") return {dbfText(dbf, TextCodec::Encoding::Utf8), QByteArray()};
    if (page == "CP949") return {dbfText(dbf, TextCodec::Encoding::Windows949), QByteArray()};
    return {TextCodec::Encoding::Utf8Only, page};
}

// A file GDAL reaches, read a piece at a time.
struct VsiFile {
    VSILFILE* f;
    explicit VsiFile(const QByteArray& path) : f(VSIFOpenL(path.constData(), "rb")) {}
    ~VsiFile() {
        if (f) VSIFCloseL(f);
    }
    VsiFile(const VsiFile&) = delete;
    VsiFile& operator=(const VsiFile&) = delete;
    // Up to `bytes` bytes from where the last read ended into `to` (sized to what was read).
    void read(QByteArray& to, qsizetype bytes) {
        to.resize(bytes);
        to.resize(qsizetype(VSIFReadL(to.data(), 1, std::size_t(bytes), f)));
    }
};

// The pieces a file is read in.
constexpr qsizetype kScanPiece = qsizetype(1) << 20;

} // namespace

QByteArray cpgCodePage(const QByteArray& cpg) {
    QByteArray written = cpg;
    if (written.startsWith("\xEF\xBB\xBF")) written.remove(0, 3);
    if (const qsizetype line = written.indexOf('\n'); line >= 0) written.truncate(line);
    written = written.trimmed();
    // (only a name of letters, digits and the signs code page names have is looked up)
    if (written.isEmpty() || !std::all_of(written.begin(), written.end(), [](char c) { return std::isalnum(uchar(c)) || std::strchr(" -_.:()", c); }))
        return QByteArray();
    // "ANSI 1250", "windows-1250", "CP 949", "MS949", "ISO 8859-1", "88591", "EUC-KR", "KS C 5601", "UTF8"
    QByteArray key = written.toUpper();
    key.removeIf([](char c) { return c == ' ' || c == '-' || c == '_' || c == '.'; });
    for (const char* form : {"UTF8", "UTF8BOM"})
        if (key == form) return "UTF-8";
    for (const char* form : {"EUCKR", "KSC5601", "KSC56011987", "KSC56011989", "UHC", "KOREAN", "XWINDOWS949"})
        if (key == form) return "CP949";
    // (the words before a code page's number: "MS CP949" too)
    QByteArray number = key;
    for (bool again = true; again;) {
        again = false;
        for (const char* prefix : {"WINDOWS", "ANSI", "CP", "MS", "IBM", "OEM", "ISO"})
            if (number.startsWith(prefix)) {
                number.remove(0, qsizetype(std::strlen(prefix)));
                again = true;
            }
    }
    QByteArray page;
    if (!number.isEmpty() && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }) && number.size() <= 6) {
        if (number.startsWith("8859") && number.size() > 4) page = "ISO-8859-" + number.mid(4);
        else page = numberedCodePage(number.toInt());
    } else {
        page = written;
    }
    return page == "UTF-8" || page == "CP949" || gdalDecodes(page) ? page : QByteArray();
}

TableText shapefileText(const QByteArray& shpPath) {
    const QByteArray dbf = shapefileSibling(shpPath, "dbf");
    if (const QByteArray cpg = shapefileSibling(shpPath, "cpg"); !cpg.isEmpty()) {
        char buf[63];
        if (const QByteArray page = cpgCodePage(QByteArray(buf, qsizetype(vsiHead(cpg, buf, sizeof buf)))); !page.isEmpty())
            return tableText(page, dbf);
    }
    char header[32];
    if (!dbf.isEmpty() && vsiHead(dbf, header, sizeof header) == sizeof header)
        if (const QByteArray page = driverCodePage(quint8(header[29])); !page.isEmpty()) return tableText(page, dbf);
    // (a Korean file often names no code page)
    return {dbfText(dbf), QByteArray()};
}

TextCodec::Encoding dbfText(const QByteArray& dbfPath, TextCodec::Encoding declared) {
    TextCodec::EncodingVote vote;
    if (dbfPath.isEmpty()) return vote.decided(declared);
    VsiFile f(dbfPath);
    if (!f.f) return vote.decided(declared);
    char header[32];
    if (VSIFReadL(header, 1, sizeof header, f.f) != sizeof header) return vote.decided(declared);
    const qint64 records = qFromLittleEndian<quint32>(header + 4);
    const qsizetype headerBytes = qFromLittleEndian<quint16>(header + 8), recordBytes = qFromLittleEndian<quint16>(header + 10);
    if (headerBytes <= 32 || recordBytes < 1) return vote.decided(declared);
    // The fields, as GDAL's reader of the table takes them: each 32 bytes, up to the byte 0x0D or
    // the end of the header, as wide as its length byte says; 'N', 'F', 'D' and 'L' are numbers,
    // dates and truths, the rest read as text. A name or value is its bytes up to a NUL, without
    // the blanks after it.
    QByteArray fields;
    f.read(fields, headerBytes - 32);
    auto text = [](const char* b, qsizetype n) {
        n = qsizetype(::strnlen(b, std::size_t(n)));
        while (n > 0 && b[n - 1] == ' ') --n;
        return QByteArrayView(b, n);
    };
    struct Field {
        qsizetype at, width;
    };
    std::vector<Field> texts;
    qsizetype at = 1;   // (after the byte that marks a record deleted)
    for (qsizetype i = 0; i + 32 <= fields.size() && fields[i] != '\x0D'; i += 32) {
        const char* d = fields.constData() + i;
        vote.add(text(d, 11));
        const char type = d[11];
        const qsizetype width = quint8(d[16]);
        if ((type == '\0' || !std::strchr("NFDL", type)) && at + width <= recordBytes) texts.push_back({at, width});
        at += width;
    }
    if (texts.empty()) return vote.decided(declared);
    VSIFSeekL(f.f, vsi_l_offset(headerBytes), SEEK_SET);
    const qsizetype perPiece = std::max<qsizetype>(1, kScanPiece / recordBytes);
    QByteArray piece;
    for (qint64 done = 0; done < records;) {
        const qsizetype wanted = qsizetype(std::min<qint64>(perPiece, records - done));
        f.read(piece, recordBytes * wanted);
        const qsizetype n = piece.size() / recordBytes;
        if (!TextCodec::isAscii(piece))
            for (qsizetype r = 0; r < n; ++r) {
                const char* record = piece.constData() + r * recordBytes;
                if (record[0] == '*') continue;   // (deleted: GDAL shows it not)
                for (const Field& field : texts) vote.add(text(record + field.at, field.width));
            }
        if (n < wanted) break;   // (the table ends before its count)
        done += n;
    }
    return vote.decided(declared);
}

TextCodec::Encoding jsonText(const QByteArray& path) {
    TextCodec::EncodingVote vote;
    VsiFile f(path);
    if (!f.f) return vote.decided();
    JsonStrings strings;
    TextCodec::TextKind string;
    bool raw = false;   // (a string with bytes past ASCII as they stand)
    const auto text = [&](QByteArrayView bytes) { string.add(bytes); };
    const auto end = [&] {
        vote.add(string);
        raw = raw || string.nonAscii();
        string = TextCodec::TextKind();
    };
    QByteArray piece;
    do {
        f.read(piece, kScanPiece);
        strings.feed(piece, text, end);
    } while (!piece.isEmpty());
    return raw ? vote.decided() : TextCodec::Encoding::Utf8Only;
}

} // namespace GisRead
