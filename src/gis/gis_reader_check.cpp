#include "gis/gis_reader.h"
#include "gis/gis_reader_internal.h"

#include "platform/crc32.h"
#include "platform/text_codec.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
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
#include <array>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace GisRead;

namespace {

quint16 le16(const char* p) { return qFromLittleEndian<quint16>(p); }
quint32 le32(const char* p) { return qFromLittleEndian<quint32>(p); }
quint64 le64(const char* p) { return qFromLittleEndian<quint64>(p); }

struct ZipMember {
    QByteArray path;   // its path as GDAL lists it (a folder's with '/' after it), "" where GDAL lists none
    QString name;      // as the notes name it
    quint64 size = 0, compressed = 0;
    bool folder = false;
    bool utf8 = false;   // marked UTF-8 (the flag, or Info-ZIP's Unicode path field GDAL takes)
    QByteArray raw;      // the name as the directory has it (while it is read)
    ZipData data;        // where its data lies and how it is written
};

// How the names of a ZIP are written, decided for those with the UTF-8 mark and those without it
// apart (TextCodec::EncodingVote): a marked name as UTF-8 unless the marked names plainly
// contradict the mark (an archiver that marks names of the Korean Windows code page); one without
// the mark as the bulk of them are written: UTF-8 (Info-ZIP on Linux, the archivers of a Mac) or
// windows-949 (Korean Windows). Each name is then decoded as it reads (TextCodec::textEncoding),
// the decision settling a tie (a ZIP made of files from both).
struct ZipNames {
    TextCodec::Encoding marked = TextCodec::Encoding::Utf8, unmarked = TextCodec::Encoding::Utf8;
    TextCodec::Encoding of(bool utf8) const { return utf8 ? marked : unmarked; }
};
ZipNames decodeNames(std::vector<ZipMember>& members) {
    TextCodec::EncodingVote marked, unmarked;
    for (const ZipMember& m : members) (m.utf8 ? marked : unmarked).add(m.path.isEmpty() ? m.raw : m.path);
    const ZipNames names{marked.decided(TextCodec::Encoding::Utf8), unmarked.decided()};
    for (ZipMember& m : members) {
        m.name = TextCodec::decodeExternal(m.path.isEmpty() ? m.raw : m.path, names.of(m.utf8));
        m.raw.clear();
    }
    return names;
}

constexpr qint64 kMaxZipDirectoryBytes = 16 << 20;
// The files a ZIP may hold (its folders are not counted), and, for safety, the entries of its
// directory, folders among them: as many as those files each in a folder of its own. (Every look
// GDAL takes for a file in a ZIP goes through all of its entries.)
constexpr int kMaxZipMembers = 20000;
constexpr int kMaxZipEntries = 2 * kMaxZipMembers;
// The digits of the largest number a descriptor may have.
constexpr qsizetype kWidestDescriptor = 10;

bool isFolder(QByteArrayView name) { return name.endsWith('/'); }

// The path GDAL lists for a member whose name is `raw` ("" for none): the UTF-8 name of Info-ZIP's
// Unicode path field when it is there and stands for `raw` (`unicode`: its value, its CRC of the
// name first), else the bytes as they stand (CPL_ZIP_ENCODING is UTF-8), up to a NUL; without a
// leading "./", '\\' as '/', and none that is empty, absolute or holds "//".
bool takesUnicodePath(const QByteArray& raw, QByteArrayView unicode) { return unicode.size() > 4 && le32(unicode.data()) == Crc32::of(raw); }
QByteArray gdalPath(const QByteArray& raw, QByteArrayView unicode) {
    QByteArray path = takesUnicodePath(raw, unicode) ? unicode.sliced(4).toByteArray() : raw;
    if (const qsizetype nul = path.indexOf('\0'); nul >= 0) path.truncate(nul);
    if (path.startsWith("./")) path.remove(0, 2);
    path.replace('\\', '/');
    if (path.isEmpty() || path == "/" || path.startsWith('/') || path.contains("//")) return QByteArray();
    return path;
}

// The members of a ZIP as its central directory declares them (read here, for the compressed
// sizes GDAL does not tell, and the paths GDAL lists, which its own listing would take a look
// through every entry a folder to give), folders among them; false when the directory is not
// found or not whole. Refused (`*refused` says why) when it declares more than kMaxZipEntries
// entries or a larger directory than kMaxZipDirectoryBytes. Read through the file's handle `fd`.
// Its names are left undecoded (zipDirectory decodes them).
bool readZipDirectory(int fd, std::vector<ZipMember>* out, QString* refused) {
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return false;
    const qint64 size = f.size();
    const qint64 tailAt = std::max<qint64>(0, size - (0xFFFF + 22));
    if (!f.seek(tailAt)) return false;
    const QByteArray tail = f.read(size - tailAt);
    // the last end record that fits, as the ZIP readers find it
    qsizetype at = tail.size() - 22;
    while (at >= 0 && le32(tail.constData() + at) != 0x06054b50u) --at;
    if (at < 0) return false;
    const char* end = tail.constData() + at;
    quint64 entries = le16(end + 10), dirBytes = le32(end + 12), dirAt = le32(end + 16);
    qint64 dirEnd = tailAt + at;
    if (entries == 0xFFFF || dirBytes == 0xFFFFFFFFu || dirAt == 0xFFFFFFFFu) {   // ZIP64: its locator lies just before
        if (at < 20 || le32(end - 20) != 0x07064b50u) return false;
        const quint64 record = le64(end - 20 + 8);
        if (record > quint64(size) || !f.seek(qint64(record))) return false;
        char z[56];
        if (f.read(z, sizeof z) != qint64(sizeof z) || le32(z) != 0x06064b50u) return false;
        entries = le64(z + 32);
        dirBytes = le64(z + 40);
        dirAt = le64(z + 48);
        dirEnd = qint64(record);
    }
    if (entries > quint64(kMaxZipEntries)) *refused = QStringLiteral("a ZIP of more than %1 entries").arg(kMaxZipEntries);
    else if (dirBytes > quint64(kMaxZipDirectoryBytes)) *refused = QStringLiteral("a ZIP directory of more than %1 bytes").arg(kMaxZipDirectoryBytes);
    // (bytes before the ZIP proper, as a self-extractor has, shift every offset)
    if (!refused->isEmpty() || dirAt > quint64(dirEnd) || dirBytes > quint64(dirEnd) - dirAt) return false;
    const qint64 shift = dirEnd - qint64(dirAt + dirBytes);
    if (!f.seek(qint64(dirAt) + shift)) return false;
    const QByteArray dir = f.read(qint64(dirBytes));
    if (dir.size() != qint64(dirBytes)) return false;
    qsizetype pos = 0;
    for (quint64 i = 0; i < entries; ++i) {
        if (pos + 46 > dir.size()) return false;
        const char* c = dir.constData() + pos;
        if (le32(c) != 0x02014b50u) return false;
        ZipMember m;
        m.compressed = le32(c + 20);
        m.size = le32(c + 24);
        quint64 headerAt = le32(c + 42);
        const bool marked = le16(c + 8) & 0x0800;
        const int nameBytes = le16(c + 28), extraBytes = le16(c + 30), commentBytes = le16(c + 32);
        if (pos + 46 + nameBytes + extraBytes + commentBytes > dir.size()) return false;
        const QByteArray name(c + 46, nameBytes);
        QByteArrayView unicode;
        // the ZIP64 sizes, in this order, of the fields that say 0xFFFFFFFF; the Unicode path
        for (const char *x = c + 46 + nameBytes, *xEnd = x + extraBytes; x + 4 <= xEnd;) {
            const int id = le16(x), length = le16(x + 2);
            const char* v = x + 4;
            x = v + length;
            if (x > xEnd) continue;
            if (id == 0x7075 && length > 5 && v[0] == 1) unicode = QByteArrayView(v + 1, length - 1);
            if (id != 1) continue;
            if (m.size == 0xFFFFFFFFu && v + 8 <= x) {
                m.size = le64(v);
                v += 8;
            }
            if (m.compressed == 0xFFFFFFFFu && v + 8 <= x) {
                m.compressed = le64(v);
                v += 8;
            }
            if (headerAt == 0xFFFFFFFFu && v + 8 <= x) headerAt = le64(v);
        }
        if (headerAt < quint64(dirEnd - shift)) m.data = ZipData{qint64(headerAt) + shift, le16(c + 10), le16(c + 8), m.compressed, m.size, le32(c + 16)};
        m.path = gdalPath(name, unicode);
        m.utf8 = marked || takesUnicodePath(name, unicode);
        m.raw = name;
        m.folder = isFolder(m.path.isEmpty() ? name : m.path);
        out->push_back(m);
        pos += 46 + nameBytes + extraBytes + commentBytes;
    }
    return true;
}

// The same with the names decoded as decodeNames() decides (`*names`), those of a directory not
// whole too.
bool zipDirectory(int fd, std::vector<ZipMember>* out, QString* refused, ZipNames* names) {
    const bool whole = readZipDirectory(fd, out, refused);
    *names = decodeNames(*out);
    return whole;
}

// Why what a ZIP's members declare is refused, "" when it is not: a member larger than a member
// may be, all of them larger than a ZIP may hold, or a large member expanding beyond what data
// expand (a run of blanks or zeros expands a thousand times, survey data a few times).
QString zipDeclaredSizes(const std::vector<ZipMember>& members) {
    quint64 total = 0;
    for (const ZipMember& m : members) {
        if (m.size > quint64(GisReader::kMaxMemberBytes))
            return QStringLiteral("ZIP member %1 declares %2 bytes (at most %3)").arg(cutName(m.name)).arg(m.size).arg(GisReader::kMaxMemberBytes);
        if (m.size > quint64(GisReader::kRatioFromBytes) && m.size / std::max<quint64>(m.compressed, 1) > quint64(GisReader::kMaxRatio))
            return QStringLiteral("ZIP member %1 expands %2 times (%3 bytes from %4; at most %5 times)")
                .arg(cutName(m.name))
                .arg(m.size / std::max<quint64>(m.compressed, 1))
                .arg(m.size)
                .arg(m.compressed)
                .arg(GisReader::kMaxRatio);
        total += m.size;
        if (total > quint64(GisReader::kMaxZipBytes))
            return QStringLiteral("the ZIP's members declare more than %1 bytes together").arg(GisReader::kMaxZipBytes);
    }
    return QString();
}

// Why the record counts a Shapefile set claims cannot be trusted, "" when they can: its index
// (.shx: a 100-byte header, then 8 bytes a record) claims no more than its own size holds and the
// shapes (.shp: at least 12 bytes a record) have room for; its table (.dbf) claims no more records
// than its size holds. (GDAL takes the index's claim whole into memory, on every handle.)
// `*records` gets the records the index holds, as GDAL reads them (-1: no index). `shown` is the
// set's entry in the ZIP as the notes name it.
QString shapefileClaims(const QByteArray& shp, const QString& shown, qint64* records) {
    const QString name = cutName(QFileInfo(shown).fileName());
    if (const QByteArray shx = shapefileSibling(shp, "shx"); !shx.isEmpty()) {
        char h[28];
        const qint64 bytes = vsiSize(shx);
        if (vsiHead(shx, h, sizeof h) == sizeof h) {
            const qint64 said = 2 * qint64(qFromBigEndian<quint32>(h + 24) & 0x7FFFFFFFu);
            if (said > bytes)
                return QStringLiteral("the index of %1 says it has %2 bytes; it has %3").arg(name).arg(said).arg(bytes);
            if (said >= 100) *records = (said - 100) / 8;
            const qint64 claimed = std::max<qint64>(0, (std::max(said, bytes) - 100) / 8);
            const qint64 room = std::max<qint64>(0, (vsiSize(shp) - 100) / 12);
            if (claimed > room)
                return QStringLiteral("the index of %1 claims %2 records; the shapes have room for at most %3").arg(name).arg(claimed).arg(room);
        }
    }
    if (const QByteArray dbf = shapefileSibling(shp, "dbf"); !dbf.isEmpty()) {
        char h[12];
        if (vsiHead(dbf, h, sizeof h) == sizeof h) {
            const qint64 records = le32(h + 4), header = le16(h + 8), record = le16(h + 10);
            // (one record of slack: a table cut inside its last record still reads)
            const qint64 room = record > 0 ? std::max<qint64>(0, vsiSize(dbf) - header) / record + 1 : 0;
            if (records > room)
                return QStringLiteral("the table of %1 claims %2 records; its size holds at most %3").arg(name).arg(records).arg(room);
        }
    }
    return QString();
}

// The source `s` marked a GeoPackage when its first bytes `head` are an SQLite database's.
void markGeoPackage(GisReader::Source& s, QByteArrayView head) {
    if (!head.startsWith(QByteArrayView(kSqliteMagic, sizeof kSqliteMagic))) return;
    s.geopackage = true;
    if (!s.path.contains(':')) s.path.prepend("GPKG:");
}

// The file opened once for reading, a regular file only (never a named pipe or a device, which
// could hold the read; the open itself never waits), and the path GDAL reads it through: its
// handle in /proc, which stays the file opened whatever its path holds or later comes to hold
// (the file's own path where /proc is not there). Null, with the reason, when it cannot be.
std::shared_ptr<const int> openFile(const QString& path, QString* through, qint64* bytes, QString* why) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        *why = QStringLiteral("cannot open %1").arg(path);
        return nullptr;
    }
    auto file = std::shared_ptr<const int>(new int(fd), [](const int* d) {
        ::close(*d);
        delete d;
    });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = QStringLiteral("not a regular file: %1").arg(path);
        return nullptr;
    }
    // (O_NONBLOCK, left on, changes nothing in reading a regular file)
    *bytes = qint64(st.st_size);
    const QString handle = QStringLiteral("/proc/self/fd/%1").arg(fd);
    struct stat seen {};
    const bool viaHandle = ::stat(QFile::encodeName(handle).constData(), &seen) == 0 && seen.st_dev == st.st_dev && seen.st_ino == st.st_ino;
    *through = viaHandle ? handle : QFileInfo(path).absoluteFilePath();
    return file;
}

} // namespace

QList<GisReader::Source> GisReader::datasetPaths(const QString& path, QString* why, std::int64_t* beyond) {
    ensureGdal();
    auto refuse = [why](const QString& reason) {
        if (why) *why = reason;
        return QList<Source>();
    };
    if (beyond) *beyond = 0;
    QString through, failure;
    qint64 fileBytes = 0;
    const std::shared_ptr<const int> file = openFile(path, &through, &fileBytes, &failure);
    if (!file) return refuse(failure);
    char head[sizeof kSqliteMagic] = {};
    const ssize_t headBytes = ::pread(*file, head, sizeof head, 0);
    if (headBytes <= 0) return refuse(QStringLiteral("empty file"));
    if (fileBytes > kMaxFileBytes) return refuse(QStringLiteral("a file of %1 bytes (at most %2)").arg(fileBytes).arg(kMaxFileBytes));
    const QByteArray magic(head, qsizetype(headBytes));
    if (!(magic.startsWith("PK\x03\x04") || magic.startsWith("PK\x05\x06"))) {
        Source s{QFile::encodeName(through), QString(), false, fileBytes, -1, QString(), file};
        markGeoPackage(s, magic);
        return {s};
    }

    // A ZIP: what its directory declares is checked before anything in it is inflated.
    if (through.contains(QLatin1Char('}'))) return refuse(QStringLiteral("a ZIP path with '}'"));   // (only where /proc is not there)
    std::vector<ZipMember> members;
    QString refused;
    ZipNames names;
    const bool listed = zipDirectory(*file, &members, &refused, &names);
    if (!refused.isEmpty()) return refuse(refused);
    if (std::count_if(members.begin(), members.end(), [](const ZipMember& m) { return !m.folder; }) > kMaxZipMembers)
        return refuse(QStringLiteral("a ZIP of more than %1 members").arg(kMaxZipMembers));
    if (const QString declared = zipDeclaredSizes(members); !declared.isEmpty()) return refuse(declared);

    // The paths in the ZIP as GDAL lists them: a name without the UTF-8 mark as its bytes
    // (CPL_ZIP_ENCODING is UTF-8, which it takes as they stand); the names shown are decoded from
    // them, as the ZIP's names are written. From the directory read here, else from GDAL's own
    // listing (which tells no mark).
    const QByteArray root = "/vsizip/{" + QFile::encodeName(through) + "}";
    QList<QByteArray> paths;
    std::vector<ZipMember> seen;   // what GDAL lists, when the directory was not read here
    if (listed) {
        for (const ZipMember& m : members)
            if (!m.path.isEmpty()) paths << m.path;
    } else {
        char** entries = VSIReadDirRecursive(root.constData());
        const int count = CSLCount(entries);
        for (int i = 0; i < count && i <= kMaxZipEntries; ++i) paths << QByteArray(entries[i]);
        CSLDestroy(entries);
        if (count > kMaxZipEntries) return refuse(QStringLiteral("a ZIP of more than %1 entries").arg(kMaxZipEntries));
        members.clear();
        for (const QByteArray& e : std::as_const(paths)) {
            ZipMember m;
            m.path = e;
            members.push_back(m);
        }
        names = decodeNames(members);
        for (const ZipMember& m : members)
            if (!isFolder(m.path)) {
                ZipMember file = m;
                file.size = quint64(std::max<qint64>(0, vsiSize(root + '/' + m.path)));
                seen.push_back(file);
            }
        if (qsizetype(seen.size()) > kMaxZipMembers) return refuse(QStringLiteral("a ZIP of more than %1 members").arg(kMaxZipMembers));
    }
    // The geodatabase folder, else every Shapefile set, else a single-file dataset.
    QByteArray gdbDir, single;
    QList<QByteArray> shps;
    QSet<QByteArray> once;   // (a path listed twice is one)
    for (const QByteArray& e : std::as_const(paths)) {
        if (once.contains(e)) continue;
        once.insert(e);
        const QByteArray lower = e.toLower();   // (ASCII only: the endings looked for)
        const QList<QByteArray> parts = lower.split('/');
        qsizetype at = 0;
        for (qsizetype k = 0; k < parts.size() && gdbDir.isEmpty(); at += parts[k].size() + 1, ++k)
            if (parts[k].endsWith(".gdb") && (k + 1 < parts.size() || isFolder(e))) gdbDir = e.left(at + parts[k].size());
        if (isFolder(e)) continue;
        if (lower.endsWith(".shp")) shps << e;
        if (single.isEmpty() && (lower.endsWith(".gpkg") || lower.endsWith(".geojson") || lower.endsWith(".json"))) single = e;
    }
    quint64 declared = 0;
    for (const ZipMember& m : listed ? members : seen) declared += m.size;
    if (!listed) {
        // the sizes GDAL reads from a directory not read here, and the ZIP's expansion as a whole
        if (const QString refused = zipDeclaredSizes(seen); !refused.isEmpty()) return refuse(refused);
        if (declared > quint64(kRatioFromBytes) && declared / quint64(std::max<qint64>(fileBytes, 1)) > quint64(kMaxRatio))
            return refuse(QStringLiteral("the ZIP expands %1 times").arg(declared / quint64(std::max<qint64>(fileBytes, 1))));
    }
    const qint64 bytes = qint64(std::max<quint64>(declared, quint64(fileBytes)));
    // A dataset whose path is longer than GDAL holds is never handed to it (GDAL would lose the
    // files beside it: a set drawn without its .prj, as if it had no reference system). The
    // handle's number counts as wide as a descriptor's can be, so what is refused does not
    // depend on the number the file got.
    const qsizetype rootBytes = through.startsWith(QLatin1String("/proc/self/fd/"))
                                    ? root.size() - (through.size() - qsizetype(std::strlen("/proc/self/fd/"))) + kWidestDescriptor
                                    : root.size();
    auto pathBytes = [&](const QByteArray& entry) { return rootBytes + 1 + entry.size(); };
    // How the notes name a path in the ZIP: as its member is named; a folder without an entry of
    // its own, as the members in it are (marked UTF-8 or not).
    QHash<QByteArray, std::size_t> memberAt;
    for (std::size_t i = 0; i < members.size(); ++i) memberAt.insert(members[i].path, i);
    auto shown = [&](const QByteArray& entry) {
        const QByteArray folder = entry + '/';
        for (const QByteArray& path : {entry, folder})
            if (const auto at = memberAt.constFind(path); at != memberAt.cend()) return members[*at].name;
        const auto in = std::find_if(members.begin(), members.end(), [&](const ZipMember& m) { return m.path.startsWith(folder); });
        return TextCodec::decodeExternal(entry, names.of(in != members.end() && in->utf8));
    };
    auto source = [&](const QByteArray& entry, bool shapefile) {
        Source s{root + '/' + entry, shown(entry), shapefile, bytes, -1, QString(), file};
        if (pathBytes(entry) > kMaxGdalPathBytes) s.refused = QStringLiteral("ZIP 안의 경로가 너무 김");
        return s;
    };
    // (the file's one dataset refused is the file refused)
    auto one = [&](const QByteArray& entry) {
        Source s = source(entry, false);
        // (its data, where the directory read here names it once: the member GDAL reads)
        if (listed && std::count_if(members.begin(), members.end(), [&](const ZipMember& m) { return m.path == entry; }) == 1)
            s.member = members[memberAt.value(entry)].data;
        if (s.refused.isEmpty()) {
            char memberHead[sizeof kSqliteMagic];
            markGeoPackage(s, QByteArrayView(memberHead, qsizetype(vsiHead(s.path, memberHead, sizeof memberHead))));
            const QByteArray log = entry + "-wal";
            const std::vector<ZipMember>& sized = listed ? members : seen;
            s.logBeside = s.geopackage && std::any_of(sized.begin(), sized.end(), [&](const ZipMember& m) { return m.path == log && m.size > 0; });
            return QList<Source>{s};
        }
        return refuse(QStringLiteral("the path of %1 inside the ZIP is %2 bytes (GDAL holds at most %3)")
                          .arg(cutName(s.entry))
                          .arg(pathBytes(entry))
                          .arg(kMaxGdalPathBytes));
    };
    if (!gdbDir.isEmpty()) return one(gdbDir);
    if (!shps.isEmpty()) {
        // (each set is a layer: those beyond the layers looked at are counted, not checked)
        if (beyond) *beyond = std::max<qsizetype>(0, shps.size() - Gis::kMaxLayersLooked);
        QList<Source> out;
        for (const QByteArray& shp : shps.mid(0, Gis::kMaxLayersLooked)) {
            Source s = source(shp, true);
            if (s.refused.isEmpty())
                if (const QString refused = shapefileClaims(s.path, s.entry, &s.records); !refused.isEmpty()) return refuse(refused);
            out << s;
        }
        return out;
    }
    if (!single.isEmpty()) return one(single);
    return refuse(notAKindTaken(zipHoldingNone(paths, listed)));
}
