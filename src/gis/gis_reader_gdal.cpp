#include "gis/gis_reader_internal.h"

#include "platform/text_codec.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogr_geometry.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <cstring>
#include <mutex>

namespace GisRead {

thread_local QString lastGdalMessage;
thread_local std::uint64_t gdalFailures = 0;

namespace {

void quietHandler(CPLErr level, CPLErrorNum, const char* message) {
    if (level < CE_Failure) return;
    ++gdalFailures;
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

QString fileText(const char* s, int most) {
    if (!s) return QString();
    bool complete = false;
    qint64 whole = 0;
    const QString head =
        TextCodec::decodeExternalHead(QByteArrayView(s, qsizetype(std::strlen(s))), Gis::cutUnits(most) + TextCodec::kCharacterLookAhead, &complete, &whole);
    return Gis::cutText(head, complete, whole, most);
}
QString fileLabel(const char* s) {
    if (!s) return QString();
    bool complete = false;
    const QString head = TextCodec::decodeExternalHead(QByteArrayView(s, qsizetype(std::strlen(s))),
                                                       Gis::cutUnits(Gis::kMaxLabelChars) + TextCodec::kCharacterLookAhead, &complete);
    const qsizetype end = TextCodec::characterEnd(head, Gis::kMaxLabelChars, Gis::cutUnits(Gis::kMaxLabelChars), complete);
    return complete && end == head.size() ? head : head.left(end) + QStringLiteral("…");
}
QString fileName(const char* s) { return fileText(s, Gis::kMaxNameChars); }
QString cutName(const QString& s) { return Gis::cutText(s, Gis::kMaxNameChars); }

bool endsWithNoCase(const QString& s, const char* suffix) { return s.endsWith(QLatin1String(suffix), Qt::CaseInsensitive); }

int chooseLabelField(const OGRFeatureDefn* defn, bool points) {
    static const char* const parcelNames[] = {"지번", "JIBUN", "JIBUN_NM", "LOTNO", "LOT_NO", "LOT", "PARCEL", "LABEL", "NAME"};
    static const char* const pointNames[] = {"점번호", "번호", "PNO", "POINT_NO", "PT_NO", "NO", "LABEL", "NAME"};
    const int n = defn->GetFieldCount();
    auto find = [&](const char* const* names, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k)
            for (int i = 0; i < n; ++i)
                if (fileName(defn->GetFieldDefn(i)->GetNameRef()).compare(QString::fromUtf8(names[k]), Qt::CaseInsensitive) == 0)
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

bool shapefileTextAsBytes(const QByteArray& shpPath) {
    if (const QByteArray cpg = shapefileSibling(shpPath, "cpg"); !cpg.isEmpty()) {
        char buf[63];
        const QString cp = QString::fromLatin1(buf, qsizetype(vsiHead(cpg, buf, sizeof buf))).trimmed().toUpper();
        if (!cp.isEmpty())
            return cp.contains(QLatin1String("949")) || cp.contains(QLatin1String("EUC")) || cp.contains(QLatin1String("KS"))
                   || cp.contains(QLatin1String("UTF")) || cp.contains(QLatin1String("65001"));
    }
    // The language driver byte (29) of the table's header: 0 names none, 0x57 the system's ANSI
    // code page, 0x79 windows-949.
    char header[32];
    const QByteArray dbf = shapefileSibling(shpPath, "dbf");
    if (dbf.isEmpty() || vsiHead(dbf, header, sizeof header) != sizeof header) return true;
    const quint8 driver = quint8(header[29]);
    return driver == 0 || driver == 0x57 || driver == 0x79;
}

} // namespace GisRead
