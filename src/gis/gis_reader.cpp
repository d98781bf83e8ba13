#include "gis/gis_reader.h"

#include "gis/gis_reader_internal.h"

#include "platform/text_codec.h"

#include <QFileInfo>
#include <QHash>
#include <QThreadPool>
#include <QtConcurrent>

#include <latch>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogr_geometry.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

using namespace GisRead;

namespace {

// A layer of the file that may draw something: one with geometry, not known to be empty.
struct Candidate {
    int source = 0;
    int index = 0;
    GIntBig count = -1;   // its feature count when told cheaply and within what the file's size allows
};

// How a layer described is read.
struct LayerSource {
    int source = 0;
    int index = 0;
    Srs own;             // its reference system when that is defined (x east)
    Srs from;            // the same, when the layer is transformed into the reference
    GIntBig count = -1;
    TextCodec::Encoding text = TextCodec::Encoding::Guess;   // how its texts are written
    bool unshifted = false;   // its system taken without a datum shift whose grid PROJ cannot use
    bool exact = false;       // transformed only by an operation that needs no stand-in for a shift
    bool ballpark = false;    // transformed only by an operation without the datum shift (PROJ's ballpark)
    QByteArray table{};       // of a Shapefile set: its table, as GDAL reads it (ShapefileTable)
};

// What one reading of the layers gave: the layers that draw something, in the file's order, and
// what the others counted.
struct Pass {
    Srs reference;            // the model's system (null: none)
    QString referenceName;    // its name
    bool referenceUnshifted = false;   // taken without a datum shift whose grid PROJ cannot use
    std::vector<Gis::Layer> kept;
    std::vector<Srs> keptSystems;   // each kept layer's own defined system (null: none)
    std::vector<bool> keptUnshifted;   // each kept layer's system taken without its shift
    std::vector<bool> keptBallpark;    // each kept layer placed by an operation without the datum shift
    // Whole systems (and their names) of layers left out only because the reference was taken
    // without its shift and no operation transforms them into it without a stand-in for it.
    std::vector<std::pair<Srs, QString>> refusedWhole;
    QStringList leftOut;            // layers left out in the reading, each "name: reason"
    std::int64_t leftOutCount = 0;
    Counts all;
    std::int64_t features = 0;
    std::size_t unread = 0;         // the first candidate not read: kMaxLayers were drawn
    bool anyOpened = false;
};

// Layers and ranges other than the one read on the calling thread are read on threads of their
// own, each through its own handle of the file (a handle serves one thread at a time).
QThreadPool& layerPool() {
    static QThreadPool pool;
    return pool;
}
// The threads reading at once: the processors, up to 8 (each one's stack counts against the
// reader's bound on its memory).
int layerThreads() { return std::clamp(QThread::idealThreadCount(), 1, 8); }

// Features a thread of its own is worth.
constexpr GIntBig kWorthAThread = 20000;
// Datasets held open at once (a Shapefile set open holds its files).
constexpr std::size_t kOpenSources = 32;

// An entry of a list of layers kept to its first kMaxListedLayers entries; `count` counts every
// layer.
void note(QStringList& list, std::int64_t& count, const QString& entry) {
    if (list.size() < Gis::kMaxListedLayers) list << entry;
    ++count;
}

bool sameSystem(const OGRSpatialReference* a, const OGRSpatialReference* b) {
    const char* const same[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", "CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS", nullptr};
    return a->IsSame(b, same);
}

} // namespace

struct GisReader::Impl {
    std::int64_t keptAnswerBytes = Gis::kMaxAnswerBytes;   // (setKeptAnswerBytes)
    // The datasets of the file (GisReader::datasetPaths) and how each is opened.
    QList<Source> sources;
    std::int64_t setsBeyond = 0;   // Shapefile sets beyond the layers looked at
    QString baseName;              // the file's name without its extension
    std::vector<QString> setFolder;   // of a Shapefile set whose name another set in the ZIP has too
    std::vector<QByteArray> wheres;
    std::vector<CPLStringList> options;
    // How the texts of each source are written, decided for all of them when it is first opened
    // (decide()); a reader that opens the file again for attributes decides the same.
    std::vector<TextCodec::Encoding> texts;
    std::vector<char> decided;
    // The datasets opened, one a source (null: not open now). A ZIP of many Shapefile sets is not
    // held open whole: at most kOpenSources are, the least recently used closed first.
    std::vector<GDALDataset*> datasets;
    std::vector<char> unopenable;   // tried, and no reader takes it
    std::vector<int> recent;        // the open ones, the last used last
    std::mutex mutex;               // the datasets are used by one thread at a time
    // The source whose features are read from their bytes, kept open between them (a ZIP's member
    // is inflated from its beginning to where a read starts, once a handle).
    VSILFILE* rangeFile = nullptr;
    int rangeSource = -1;
    // The table of the Shapefile set whose feature was asked for last, kept open between them (a
    // ZIP's member is inflated again from its beginning by a new handle).
    std::unique_ptr<ShapefileTable> table;
    int tableSource = -1;

    ~Impl() { closeDatasets(); }
    void closeDatasets() {
        for (GDALDataset* ds : datasets)
            if (ds) GDALClose(ds);
        datasets.clear();
        unopenable.clear();
        recent.clear();
        if (rangeFile) VSIFCloseL(rangeFile);
        rangeFile = nullptr;
        rangeSource = -1;
        table.reset();
        tableSource = -1;
    }
    // The bytes [begin, end) of source `s` (of a ZIP's deflated member, inflated from `from`
    // where it is a restart point before them); empty when they cannot be read whole.
    QByteArray readRange(int s, std::int64_t begin, std::int64_t end, const Gis::RestartPoint* from);
    // Keeps in `l` (a GeoJSON layer read, with its features' places) where each of its features
    // lies in its file, where the scan's elements are its reader's features one for one.
    static void keepRanges(Gis::Layer& l, const FeatureRanges& scanned, const OGRFeatureDefn* defn, TextCodec::Encoding text);
    // The sources of `path`, checked (false, with why, when it is refused).
    bool prepare(const QString& path, QString* why);
    // How the texts of source `s` are written: of a Shapefile set, its table's (shapefileText:
    // its bytes taken as they stand where they are UTF-8 or windows-949, decoded by GDAL from any
    // other code page), decided before it is opened; of a GeoJSON, the whole file's (jsonText: by
    // the bulk of its strings), once it is open as `ds`. A GeoPackage's and a File Geodatabase's
    // are UTF-8 by their formats. In each, every text is read as it reads (TextCodec::textEncoding:
    // one valid only in the other encoding in that one, as an older program's windows-949 among
    // UTF-8; one valid in both in the one it reads as Korean text in, the decision settling a
    // tie), and one valid in neither shows U+FFFD for its broken bytes.
    void decide(int s, GDALDataset* ds);
    // Closes the handle kept of source `s`, if it is open (it opens again when it is asked for).
    void closeDataset(int s);
    // A new handle of source `s` (each thread reads through its own); null when it cannot be opened.
    GDALDataset* open(int s) const;
    // The handle of source `s` kept for this thread's reads and the attributes; null when it
    // cannot be opened.
    GDALDataset* dataset(int s);
    // How the notes name source `s` (a Shapefile set, by its folder too where needed).
    QString sourceName(int s) const;
    // How the layer `src` of source `s` (open as `ds`) is named; `*file` says whether it stands
    // for the file itself (named after it by its reader).
    QString layerName(int s, GDALDataset* ds, OGRLayer* src, bool* file);
    // Whether the one layer of the file, named as the handle GDAL read it through
    // ("/proc/self/fd/5": "5"), was named after that path rather than by a name of its own that
    // is the same: GDAL opens the file again through another descriptor, and a layer named after
    // the path is named after that one. Asked once a read.
    bool namedAfterPath(int s);
    std::optional<bool> pathNamed;

    // Describes the candidate `c` into `l` and `ls`; the pass's reference is taken from it when
    // it has none yet. False when it is left out (noted in the pass) or cannot be opened.
    bool describe(const Candidate& c, Gis::Layer& l, LayerSource& ls, Pass& pass, QString* why);
    // Reads the candidates in their order until kMaxLayers of them draw something, in batches of
    // as many as may still be drawn. `pass.reference` set beforehand is the model's system.
    bool readLayers(const std::vector<Candidate>& candidates, Pass& pass, const std::atomic_bool* cancel, QString* why);
    // Reads the layers described into `layers`; empty when they were read, else why not.
    // `answers`: what may still be kept of the features' values for their clicks, in bytes.
    QString readBatch(std::vector<Gis::Layer>& layers, const std::vector<LayerSource>& how, std::vector<Counts>& counts, const Srs& reference,
                      std::atomic<std::int64_t>& total, std::atomic<std::int64_t>& answers, const std::atomic_bool* cancel);
};
GisReader::GisReader() : d_(new Impl) {}

void GisReader::setUp() {
    ensureGdal();
    // The coordinate systems' database opened once now, not in the first read.
    OGRSpatialReference warm;
    warm.importFromEPSG(5186);
}

void GisReader::startThreads() {
    QThreadPool& pool = layerPool();
    const int n = layerThreads();
    pool.setMaxThreadCount(n);
    pool.setExpiryTimeout(-1);   // (an idle thread is kept, never ended and started again)
    // Each task holds its thread until all have one: the pool starts a thread for each. (Not
    // waitForDone(): it ends the pool's threads.)
    // (the latch shared: a task may still be leaving its wait when this returns)
    const auto started = std::make_shared<std::latch>(n + 1);
    for (int i = 0; i < n; ++i) pool.start([started] { started->arrive_and_wait(); });
    started->arrive_and_wait();
}
GisReader::~GisReader() = default;

bool GisReader::Impl::prepare(const QString& path, QString* why) {
    closeDatasets();
    sources = GisReader::datasetPaths(path, why, &setsBeyond);
    baseName = QFileInfo(path).completeBaseName();
    pathNamed.reset();
    wheres.clear();
    options.assign(std::size_t(sources.size()), CPLStringList());
    texts.assign(std::size_t(sources.size()), TextCodec::Encoding::Guess);
    decided.assign(std::size_t(sources.size()), 0);
    datasets.assign(std::size_t(sources.size()), nullptr);
    unopenable.assign(std::size_t(sources.size()), 0);
    for (qsizetype s = 0; s < sources.size(); ++s) {
        wheres.push_back(sources[s].path);
        // A GeoPackage is the file alone: SQLite reads it as one that nothing changes (immutable),
        // so that nothing beside it (a journal or write-ahead log of its name, which a named pipe
        // planted there would hold the read on) is looked for or read. (GDAL hands SQLite such a
        // path as a URI without escaping its '%': a path holding one, a ZIP member's or the file's
        // own where /proc is not there, is opened as it is; beside a ZIP's member lie only the
        // ZIP's own members.)
        if (sources[s].geopackage && !sources[s].path.contains('%')) options[std::size_t(s)].AddString("IMMUTABLE=YES");
    }
    // Same-named Shapefile sets in different folders of a ZIP are told apart by their folders.
    setFolder.assign(std::size_t(sources.size()), QString());
    QHash<QString, int> named;
    for (const Source& src : sources)
        if (src.shapefile) ++named[QFileInfo(src.entry).completeBaseName().toCaseFolded()];
    for (qsizetype s = 0; s < sources.size(); ++s) {
        const QString& entry = sources[s].entry;
        if (!sources[s].shapefile || named.value(QFileInfo(entry).completeBaseName().toCaseFolded()) < 2) continue;
        const qsizetype slash = entry.lastIndexOf(QLatin1Char('/'));
        if (slash > 0) setFolder[std::size_t(s)] = entry.left(slash);
    }
    return !sources.isEmpty();
}

void GisReader::Impl::decide(int s, GDALDataset* ds) {
    const std::size_t i = std::size_t(s);
    if (decided[i] || (!ds && !sources[s].shapefile)) return;
    decided[i] = 1;
    if (sources[s].shapefile) {
        const TableText table = shapefileText(sources[s].path);
        texts[i] = table.decode;
        options[i].AddString(QByteArray("ENCODING=" + table.gdal).constData());
    } else {
        texts[i] = EQUAL(ds->GetDriverName(), "GeoJSON") ? jsonText(wheres[i]) : TextCodec::Encoding::Utf8;
    }
}

GDALDataset* GisReader::Impl::open(int s) const {
    return GDALDataset::Open(wheres[std::size_t(s)].constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                             sources[s].shapefile ? kShapefileDriver : kDrivers, options[std::size_t(s)].List(), nullptr);
}

GDALDataset* GisReader::Impl::dataset(int s) {
    if (s < 0 || std::size_t(s) >= datasets.size() || unopenable[std::size_t(s)] || !sources[s].refused.isEmpty()) return nullptr;
    GDALDataset*& ds = datasets[std::size_t(s)];
    std::erase(recent, s);
    if (!ds) {
        while (recent.size() >= kOpenSources) {
            GDALClose(datasets[std::size_t(recent.front())]);
            datasets[std::size_t(recent.front())] = nullptr;
            recent.erase(recent.begin());
        }
        decide(s, nullptr);
        ds = open(s);
        if (!ds) {
            unopenable[std::size_t(s)] = 1;
            return nullptr;
        }
        decide(s, ds);
    }
    recent.push_back(s);
    return ds;
}

void GisReader::Impl::closeDataset(int s) {
    if (GDALDataset*& ds = datasets[std::size_t(s)]) {
        GDALClose(ds);
        ds = nullptr;
        std::erase(recent, s);
    }
}

QString GisReader::Impl::sourceName(int s) const {
    const QString& entry = sources[s].entry;
    const QString base = entry.isEmpty() ? baseName : QFileInfo(entry).completeBaseName();
    const QString& folder = setFolder[std::size_t(s)];
    return cutName(folder.isEmpty() ? base : folder + QLatin1Char('/') + base);
}

bool GisReader::Impl::namedAfterPath(int s) {
    if (pathNamed) return *pathNamed;
    pathNamed = true;   // (where it cannot be told, as a layer named after its file mostly is)
    const QByteArray& where = wheres[std::size_t(s)];
    if (!where.startsWith("/proc/self/fd/")) return true;   // (read by its own path: the same name again)
    const int again = ::open(where.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (again < 0) return true;
    const QByteArray through = "/proc/self/fd/" + QByteArray::number(again);
    if (GDALDataset* ds = GDALDataset::Open(through.constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, kDrivers, options[std::size_t(s)].List(), nullptr)) {
        if (ds->GetLayerCount() == 1) pathNamed = QByteArray(ds->GetLayer(0)->GetName()) == QByteArray::number(again);
        GDALClose(ds);
    }
    ::close(again);
    return *pathNamed;
}

QString GisReader::Impl::layerName(int s, GDALDataset* ds, OGRLayer* src, bool* file) {
    // A layer its reader names after the file it reads (a GeoJSON without a name of its own) is
    // named after the file read, not after the handle it was read through; only the one layer of
    // a file of one dataset can be (never a GeoPackage's, named by its table). An empty name is
    // none: such a layer of the file itself (a GeoJSON's, a GeoPackage table's) stands for the file
    // too, one of a dataset in a ZIP is named after that dataset, as its reader names one without a
    // name. So is a name of blanks.
    const bool unnamed = blankName(src->GetName(), texts[std::size_t(s)]);
    *file = sources.size() == 1 && sources[s].entry.isEmpty()
            && (unnamed
                || (!sources[s].geopackage && ds->GetLayerCount() == 1
                    && std::strcmp(src->GetName(), CPLGetBasename(wheres[std::size_t(s)].constData())) == 0 && namedAfterPath(s)));
    if (*file) return cutName(baseName);
    if (unnamed) return sourceName(s);
    // (a Shapefile set's layer is named after its file, by the ZIP's names, not by its table's texts)
    if (sources[s].shapefile) {
        const QString& folder = setFolder[std::size_t(s)];
        const QString set = QFileInfo(sources[s].entry).completeBaseName();
        return cutName(folder.isEmpty() ? set : folder + QLatin1Char('/') + set);
    }
    return fileName(src->GetName(), texts[std::size_t(s)]);
}

bool GisReader::openForAttributes(const QString& path) {
    ensureGdal();
    std::lock_guard<std::mutex> lock(d_->mutex);
    error_.clear();
    QString why;
    if (!d_->prepare(path, &why)) {
        error_ = why;
        return false;
    }
    // The file is opened as far as one of its datasets (the others when they are asked for); a
    // GeoJSON's only when a feature of it is asked for by its id or place (its reader parses the
    // whole file to open it, which a feature read from its bytes never needs): here it is only
    // known for one by its first bytes.
    static GDALDriverH geoJson = GDALGetDriverByName("GeoJSON");
    for (int s = 0; s < int(d_->sources.size()); ++s) {
        const Source& src = d_->sources[s];
        if (!src.refused.isEmpty()) continue;
        if (!src.shapefile && !src.geopackage && GDALIdentifyDriverEx(src.path.constData(), GDAL_OF_VECTOR, kDrivers, nullptr) == geoJson) return true;
        if (d_->dataset(s)) return true;
    }
    error_ = notAKindTaken(lastGdalMessage);
    d_->closeDatasets();
    return false;
}

bool GisReader::Impl::describe(const Candidate& c, Gis::Layer& l, LayerSource& ls, Pass& pass, QString* why) {
    GDALDataset* ds = dataset(c.source);
    if (!ds) {
        note(pass.leftOut, pass.leftOutCount, QStringLiteral("%1: 파일을 읽을 수 없음").arg(sourceName(c.source)));
        return false;
    }
    pass.anyOpened = true;
    OGRLayer* src = ds->GetLayer(c.index);
    if (!src) {
        *why = QStringLiteral("layer %1 cannot be read").arg(c.index);
        return false;
    }
    const OGRFeatureDefn* defn = src->GetLayerDefn();
    l.name = layerName(c.source, ds, src, &l.namedAfterFile);
    l.source = c.source;
    l.index = c.index;
    const TextCodec::Encoding text = texts[std::size_t(c.source)];
    ls = LayerSource{c.source, c.index, nullptr, nullptr, c.count, text};
    if (sources[c.source].shapefile) ls.table = shapefileSibling(sources[c.source].path, "dbf");
    const OGRSpatialReference* srs = src->GetSpatialRef();
    if (definedSrs(srs)) {
        l.srsName = systemName(srs);
        // A system whose datum shift needs a grid PROJ cannot use is taken without that shift
        // (named over the foot): its layer is drawn as its coordinates stand where it needs no
        // transformation, and transformed only where that needs no stand-in for the shift; one
        // that cannot be is left out, with the grid as the reason.
        const Srs unshifted = unshiftedSystem(srs);
        ls.own = unshifted ? unshifted : gisOrder(srs);
        ls.unshifted = bool(unshifted);
        if (!pass.reference) {
            pass.reference = ls.own;
            pass.referenceName = l.srsName;
            pass.referenceUnshifted = ls.unshifted;
        } else if (!sameSystem(ls.own.get(), pass.reference.get())) {
            ls.from = ls.own;
            ls.exact = ls.unshifted || pass.referenceUnshifted;
            // A system PROJ knows no datum shift for (its datum unknown to it, as a Bessel system
            // whose definition lost its shift) is placed only by an operation without one, its
            // "ballpark": hundreds of metres off, so the layer is named over the foot.
            const bool whole = bool(transformation(ls.from, pass.reference, true));
            ls.ballpark = !whole && !ls.exact;
            if (!whole && (ls.exact || !transformation(ls.from, pass.reference, false))) {
                if (!ls.unshifted && pass.referenceUnshifted) pass.refusedWhole.emplace_back(ls.own, l.srsName);
                note(pass.leftOut, pass.leftOutCount,
                     QStringLiteral("%1: %2").arg(l.name, ls.exact ? QStringLiteral("좌표계가 가리키는 격자 파일을 사용할 수 없음")
                                                                   : QStringLiteral("좌표계를 변환할 수 없음")));
                return false;
            }
        }
    }
    const OGRwkbGeometryType declared = wkbFlatten(src->GetGeomType());
    l.geometryType = QString::fromUtf8(OGRGeometryTypeToName(src->GetGeomType()));
    l.fieldCount = defn->GetFieldCount();
    for (int i = 0; i < l.fieldCount && i < Gis::kMaxAttributeFields; ++i) l.fields << fileName(defn->GetFieldDefn(i)->GetNameRef(), text);
    l.labelField = chooseLabelField(defn, declared == wkbPoint || declared == wkbMultiPoint, text);
    if (ls.count < 0 && !sources[c.source].shapefile) {
        // (a count a reader would have to find by reading, as a view's, is not asked for)
        const GIntBig told = src->TestCapability(OLCFastFeatureCount) ? src->GetFeatureCount(FALSE) : -1;
        if (told >= 0 && told <= sources[c.source].bytes / 8) ls.count = told;
    }
    return true;
}

bool GisReader::Impl::readLayers(const std::vector<Candidate>& candidates, Pass& pass, const std::atomic_bool* cancel, QString* why) {
    std::atomic<std::int64_t> total{0};
    std::atomic<std::int64_t> answers{keptAnswerBytes};
    std::size_t next = 0;
    while (pass.kept.size() < std::size_t(Gis::kMaxLayers) && next < candidates.size()) {
        std::vector<Gis::Layer> batch;
        std::vector<LayerSource> how;
        while (pass.kept.size() + batch.size() < std::size_t(Gis::kMaxLayers) && next < candidates.size()) {
            Gis::Layer l;
            LayerSource ls;
            if (describe(candidates[next++], l, ls, pass, why)) {
                batch.push_back(std::move(l));
                how.push_back(std::move(ls));
            } else if (!why->isEmpty()) {
                return false;
            }
        }
        std::vector<Counts> counts(batch.size());
        *why = readBatch(batch, how, counts, pass.reference, total, answers, cancel);
        if (!why->isEmpty()) return false;
        // A layer of which nothing is drawn (its rows without shapes, counted) is no layer to
        // switch on or off, nor one of those a file draws.
        for (std::size_t i = 0; i < batch.size(); ++i) {
            pass.all.add(counts[i]);
            pass.features += batch[i].featureCount;
            if (batch[i].features() == 0) continue;
            pass.kept.push_back(std::move(batch[i]));
            pass.keptSystems.push_back(how[i].own);
            pass.keptUnshifted.push_back(how[i].unshifted);
            pass.keptBallpark.push_back(how[i].ballpark);
        }
    }
    pass.unread = next;
    return true;
}

QString GisReader::Impl::readBatch(std::vector<Gis::Layer>& layers, const std::vector<LayerSource>& how, std::vector<Counts>& counts,
                                   const Srs& reference, std::atomic<std::int64_t>& total, std::atomic<std::int64_t>& answers,
                                   const std::atomic_bool* cancel) {
    const int layerCount = int(layers.size());
    // What is read where: a large layer in ranges when its reader can start at a feature index
    // cheaply, every layer or range of some size on a thread and a handle of its own, the rest
    // here through the handle kept of its source.
    struct Task {
        int layer;
        Gis::Layer* into;
        Counts* counts;
        Range range;
        bool ownThread;
        Srs from, to;   // copies of its own, for a layer transformed
    };
    const std::int64_t before = total.load(), answersBefore = answers.load();
    std::atomic_bool abort{false};
    const int threads = layerThreads();
    layerPool().setMaxThreadCount(threads);
    std::vector<std::vector<Gis::Layer>> ranges(static_cast<std::size_t>(layerCount));
    std::vector<std::vector<Counts>> rangeCounts(static_cast<std::size_t>(layerCount));
    std::vector<std::unique_ptr<std::atomic<std::int64_t>[]>> firstIds(static_cast<std::size_t>(layerCount));
    std::vector<Task> tasks;
    GIntBig allFeatures = 0;
    for (const LayerSource& ls : how) allFeatures += std::max<GIntBig>(ls.count, 0);
    auto plan = [&](bool allowRanges) {
        tasks.clear();
        for (int li = 0; li < layerCount; ++li) {
            const std::size_t i = std::size_t(li);
            const LayerSource& ls = how[i];
            const GIntBig n = ls.count;
            auto task = [&](Gis::Layer* into, Counts* c, const Range& r, bool own) {
                Task t{li, into, c, r, own, nullptr, nullptr};
                if (ls.from) {
                    t.from = gisOrder(ls.from.get());
                    t.to = gisOrder(reference.get());
                }
                tasks.push_back(std::move(t));
            };
            // (the threads shared out by the layers' sizes)
            const GIntBig share = std::max<GIntBig>(1, threads * std::max<GIntBig>(n, 0) / std::max<GIntBig>(allFeatures, 1));
            GDALDataset* ds = allowRanges && n > 0 ? dataset(ls.source) : nullptr;
            // (a GeoJSON's handle parses the whole file when it is opened: one handle reads it all)
            const int pieces = ds && !EQUAL(ds->GetDriverName(), "GeoJSON") && ds->GetLayer(ls.index)->TestCapability(OLCFastSetNextByIndex)
                                   ? int(std::clamp<GIntBig>(n / kWorthAThread, 1, std::min<GIntBig>(threads, share)))
                                   : 1;
            ranges[i].clear();
            rangeCounts[i].clear();
            if (pieces == 1) {
                task(&layers[i], &counts[i], Range(), n >= kWorthAThread);
                continue;
            }
            ranges[i].resize(std::size_t(pieces));
            rangeCounts[i].resize(std::size_t(pieces));
            firstIds[i].reset(new std::atomic<std::int64_t>[std::size_t(pieces)]);
            for (int k = 0; k < pieces; ++k) firstIds[i][std::size_t(k)].store(kUnknown);
            for (int k = 0; k < pieces; ++k) {
                Gis::Layer& part = ranges[i][std::size_t(k)];
                part.labelField = layers[i].labelField;
                Range r;
                r.begin = n * k / pieces;
                r.pieces = pieces;
                r.firstId = &firstIds[i][std::size_t(k)];
                r.nextId = k + 1 < pieces ? &firstIds[i][std::size_t(k) + 1] : nullptr;
                task(&part, &rangeCounts[i][std::size_t(k)], r, true);
            }
        }
    };
    auto run = [&] {
        std::vector<QString> taskErrors(tasks.size());
        auto stop = [&](std::size_t t, const QString& why) {
            taskErrors[t] = why;
            abort.store(true);
            if (tasks[t].range.firstId) tasks[t].range.firstId->store(kNone);
        };
        auto one = [&](std::size_t t, GDALDataset* handle) {
            const Task& task = tasks[t];
            const LayerSource& ls = how[std::size_t(task.layer)];
            try {
                std::unique_ptr<OGRCoordinateTransformation> ct;
                if (task.from) {   // (one of its own: a transformation serves one thread)
                    ct = transformation(task.from, task.to, ls.exact);
                    if (!ct) return stop(t, QStringLiteral("layer %1 cannot be transformed").arg(layers[std::size_t(task.layer)].name));
                }
                // What a click shows is kept of a layer whose reader does not find a feature again
                // by its id quickly and surely: a GeoJSON's (its ids may repeat, and its reader reads
                // the whole file to find the first one asked for, found here again by its place),
                // and one of thousands of fields.
                OGRLayer* layer = handle->GetLayer(ls.index);
                const bool geoJson = EQUAL(handle->GetDriverName(), "GeoJSON");
                const KeepAnswers keep{geoJson || layer->GetLayerDefn()->GetFieldCount() > kMinFieldsKeptAnswers, geoJson, &answers};
                // Beside a GeoJSON's read, where each of its features lies in the file (its own
                // scan, on a thread of its own): a feature whose values were not kept is read
                // from its bytes alone.
                FeatureRanges scanned;
                std::atomic_bool scanStop{false}, told{false};
                QFuture<void> scan;
                const bool ranged = geoJson && layer->GetLayerDefn()->GetFieldCount() > 0;
                if (ranged)
                    scan = QtConcurrent::run(&layerPool(), [&, where = wheres[std::size_t(ls.source)], src = sources.at(ls.source)] {
                        told = scanFeatureRanges(where, &scanned, scanStop, GisReader::kMaxVertices, src.member, src.file ? *src.file : -1);
                    });
                taskErrors[t] = readLayer(layer, *task.into, *task.counts, total, cancel, abort, ls.count, ct.get(), ls.text, task.range, keep, ls.table);
                if (ranged) {
                    scanStop = !taskErrors[t].isEmpty();
                    scan.waitForFinished();
                    if (taskErrors[t].isEmpty() && told) keepRanges(*task.into, scanned, layer->GetLayerDefn(), ls.text);
                }
            } catch (const std::bad_alloc&) {
                taskErrors[t] = QStringLiteral("not enough memory");
            }
            if (!taskErrors[t].isEmpty()) abort.store(true);
        };
        std::vector<QFuture<void>> others;
        std::vector<std::size_t> here;
        bool firstOwn = true;   // one threaded task is read here too, through the handle kept
        for (std::size_t t = 0; t < tasks.size(); ++t) {
            if (!tasks[t].ownThread || threads == 1 || firstOwn) {
                firstOwn = firstOwn && !tasks[t].ownThread;
                here.push_back(t);
                continue;
            }
            others.push_back(QtConcurrent::run(&layerPool(), [&, t] {
                GDALDataset* own = open(how[std::size_t(tasks[t].layer)].source);
                if (!own) return stop(t, QStringLiteral("the file cannot be opened again: %1").arg(lastGdalMessage));
                one(t, own);
                GDALClose(own);
            }));
        }
        for (const std::size_t t : here) {
            GDALDataset* ds = dataset(how[std::size_t(tasks[t].layer)].source);
            if (!ds) stop(t, QStringLiteral("the file cannot be opened again: %1").arg(lastGdalMessage));
            else one(t, ds);
        }
        for (QFuture<void>& f : others) f.waitForFinished();
        // The first real reason, not the "cancelled" of the tasks stopped because of it.
        QString why;
        for (const QString& e : taskErrors)
            if (!e.isEmpty() && (why.isEmpty() || why == QLatin1String("cancelled"))) why = e;
        return why;
    };
    plan(true);
    QString why = run();
    if (why == kUnordered) {   // a reader whose ids do not rise: every layer in one pass
        abort.store(false);
        total.store(before);
        answers.store(answersBefore);
        for (std::size_t i = 0; i < layers.size(); ++i) {
            Gis::Layer fresh;
            fresh.name = layers[i].name;
            fresh.namedAfterFile = layers[i].namedAfterFile;
            fresh.geometryType = layers[i].geometryType;
            fresh.fieldCount = layers[i].fieldCount;
            fresh.fields = layers[i].fields;
            fresh.srsName = layers[i].srsName;
            fresh.labelField = layers[i].labelField;
            fresh.source = layers[i].source;
            fresh.index = layers[i].index;
            layers[i] = std::move(fresh);
            counts[i] = Counts();
        }
        plan(false);
        why = run();
    }
    if (!why.isEmpty()) return why;
    for (int li = 0; li < layerCount; ++li) {
        const std::size_t i = std::size_t(li);
        if (ranges[i].empty()) continue;
        joinRanges(layers[i], ranges[i]);
        for (const Counts& c : rangeCounts[i]) counts[i].add(c);
    }
    return QString();
}

bool GisReader::read(const QString& path, const std::atomic_bool* cancel) {
    ensureGdal();
    std::lock_guard<std::mutex> lock(d_->mutex);
    d_->closeDatasets();
    model_.reset();
    error_.clear();
    lastGdalMessage.clear();
    gdalFeatureTooLarge = false;
    auto fail = [this](const QString& why) {
        d_->closeDatasets();
        error_ = why;
        model_.reset();
        return false;
    };

    QString why;
    if (!d_->prepare(path, &why)) return fail(why);
    const QList<Source>& sources = d_->sources;
    const std::uint64_t failuresBefore = gdalFailures;
    auto model = std::make_shared<Gis::Model>();

    // The layers that may draw something, in the file's order, of the first kMaxLayersLooked
    // looked at (a ZIP's Shapefile sets among them, each a layer): every layer with geometry
    // (a set whose index holds no record is known to draw nothing, unopened).
    std::vector<Candidate> candidates;
    int looked = 0, layersInFile = 0;
    std::int64_t beyondLook = d_->setsBeyond;
    bool anyOpened = false;
    for (int s = 0; s < int(sources.size()); ++s) {
        const Source& src = sources[s];
        if (!src.refused.isEmpty()) {
            ++looked;
            ++layersInFile;
            note(model->leftOutLayers, model->leftOutLayerCount, QStringLiteral("%1: %2").arg(d_->sourceName(s), src.refused));
            continue;
        }
        if (src.shapefile) {
            ++looked;
            ++layersInFile;
            if (src.records != 0) candidates.push_back({s, 0, src.records <= src.bytes / 8 ? GIntBig(src.records) : -1});
            else anyOpened = true;   // (its index read, and known to hold nothing)
            continue;
        }
        GDALDataset* ds = d_->dataset(s);
        if (!ds) continue;
        anyOpened = true;
        const int n = ds->GetLayerCount();
        for (int li = 0; li < n; ++li) {
            if (looked >= Gis::kMaxLayersLooked) {
                beyondLook += n - li;
                break;
            }
            ++looked;
            OGRLayer* layer = ds->GetLayer(li);
            if (!layer) return fail(QStringLiteral("layer %1 cannot be read").arg(li));
            if (layer->GetLayerDefn()->GetGeomFieldCount() == 0) continue;   // a table: nothing of it is drawn
            ++layersInFile;
            candidates.push_back({s, li, -1});
        }
    }

    // Read with the first defined system as the reference. The model's system is that of the
    // first layer drawn whose system is whole (its datum shift usable) and whose datum PROJ knows;
    // where none is, that of the first layer left out only because the reference lacked its shift
    // whose datum PROJ knows. A system whose datum PROJ does not know places the others only by
    // their ballpark, hundreds of metres off, whichever way: it is the model's only where no layer
    // has a datum PROJ knows (in the order above, then that of the first layer drawn in a system
    // taken without its shift). When the reference read with is not that one (its layer drew
    // nothing, lacked its shift or its datum), the file is read again with that one.
    Pass pass;
    if (!d_->readLayers(candidates, pass, cancel, &why)) return fail(why);
    std::optional<std::size_t> known, whole, anyDefined;
    for (std::size_t i = 0; i < pass.kept.size() && !known; ++i) {
        if (!pass.keptSystems[i]) continue;
        if (pass.keptUnshifted[i]) {
            if (!anyDefined) anyDefined = i;
        } else if (datumKnown(pass.keptSystems[i])) {
            known = i;
        } else if (!whole) {
            whole = i;
        }
    }
    const auto refusedKnown = known ? pass.refusedWhole.end()
                                    : std::find_if(pass.refusedWhole.begin(), pass.refusedWhole.end(), [](const auto& r) { return datumKnown(r.first); });
    Pass again;
    if (known) {
        again.reference = pass.keptSystems[*known];
        again.referenceName = pass.kept[*known].srsName;
    } else if (refusedKnown != pass.refusedWhole.end()) {
        again.reference = refusedKnown->first;
        again.referenceName = refusedKnown->second;
    } else if (whole) {
        again.reference = pass.keptSystems[*whole];
        again.referenceName = pass.kept[*whole].srsName;
    } else if (!pass.refusedWhole.empty()) {
        again.reference = pass.refusedWhole.front().first;
        again.referenceName = pass.refusedWhole.front().second;
    } else if (anyDefined) {
        again.reference = pass.keptSystems[*anyDefined];
        again.referenceName = pass.kept[*anyDefined].srsName;
        again.referenceUnshifted = true;
    }
    if (!again.reference) {
        pass.reference = nullptr;   // no layer drawn has a defined system: none is the model's
        pass.referenceName.clear();
    } else if (!sameSystem(again.reference.get(), pass.reference.get())) {
        if (!d_->readLayers(candidates, again, cancel, &why)) return fail(why);
        pass = std::move(again);
    }
    anyOpened = anyOpened || pass.anyOpened;
    if (!anyOpened && model->leftOutLayers.isEmpty()) {
        // (a ZIP's Shapefile sets, none of which has its index, say so as one set does)
        const bool noIndex = std::all_of(sources.begin(), sources.end(), [](const Source& s) { return s.shapefile && shapefileSibling(s.path, "shx").isEmpty(); });
        if (gdalFeatureTooLarge) return fail(kFeatureTooLarge);
        return fail(notAKindTaken(sources.size() == 1 ? whyUnopened(sources[0].path, sources[0].shapefile, lastGdalMessage)
                                  : noIndex           ? kShapefileWithoutIndex
                                                      : lastGdalMessage));
    }
    if (layersInFile == 0) return fail(QStringLiteral("the file holds no layer"));
    for (GDALDataset* ds : d_->datasets)
        if (ds) {
            model->driver = QString::fromUtf8(ds->GetDriverName());
            break;
        }
    model->logLeft = std::any_of(sources.begin(), sources.end(), [](const Source& s) { return s.geopackage && s.logBeside; });
    if (pass.reference) {
        model->srsName = pass.referenceName;
        model->srsEpsg = epsgCode(pass.reference.get());
        model->geographic = pass.reference->IsGeographic();
    }

    for (const QString& entry : pass.leftOut)
        if (model->leftOutLayers.size() < Gis::kMaxListedLayers) model->leftOutLayers << entry;
    model->leftOutLayerCount += pass.leftOutCount;
    // Of the layers not read because kMaxLayers were drawn, those with something to draw.
    for (std::size_t i = pass.unread; i < candidates.size(); ++i) {
        GDALDataset* ds = d_->dataset(candidates[i].source);
        if (ds && drawsSomething(ds->GetLayer(candidates[i].index), cancel)) ++model->layersBeyondBound;
    }
    if (cancel && cancel->load()) return fail(QStringLiteral("cancelled"));
    model->layersBeyondLook = beyondLook;
    model->leftOutLayerCount += model->layersBeyondBound + beyondLook;
    for (std::size_t i = 0; i < pass.kept.size(); ++i) {
        if (pass.keptUnshifted[i]) note(model->unshiftedLayers, model->unshiftedLayerCount, pass.kept[i].name);
        if (pass.keptBallpark[i]) note(model->ballparkLayers, model->ballparkLayerCount, pass.kept[i].name);
    }
    model->layers = std::move(pass.kept);
    bool anyExtent = false;
    for (const Gis::Layer& l : model->layers) {
        // Beside layers in a defined system, those without one are drawn as their coordinates stand.
        if (l.srsName.isEmpty()) note(model->undefinedSrsLayers, model->undefinedSrsLayerCount, l.name);
        if (l.vertexCount > 0) {   // (a rectangle of no size, one point, still counts)
            if (!anyExtent) model->extent = l.extent;
            else
                model->extent = QRectF(QPointF(std::min(model->extent.left(), l.extent.left()), std::min(model->extent.top(), l.extent.top())),
                                       QPointF(std::max(model->extent.right(), l.extent.right()),
                                               std::max(model->extent.bottom(), l.extent.bottom())));
            anyExtent = true;
        }
    }
    const Counts& all = pass.all;
    model->vertices = all.vertices;
    model->skippedVertices = all.skippedVertices;
    model->skippedGeometries = all.skippedGeometries;
    model->featuresOutOfRange = all.featuresOutOfRange;
    model->featuresBroken = all.featuresBroken;
    model->featuresWithoutShape = all.featuresWithoutShape;
    // A file of which nothing can be drawn is refused as one that cannot be read.
    if (model->vertices == 0) {
        // (where layers were not looked at, what was looked at is said)
        const QString looked = beyondLook > 0 ? QStringLiteral(" in the first %1 layers looked at").arg(Gis::kMaxLayersLooked) : QString();
        QString reason = QStringLiteral("nothing to draw%1: %2 features in %3 layers, %4 with coordinates out of range, %5 with broken geometry")
                             .arg(looked)
                             .arg(pass.features)
                             .arg(layersInFile)
                             .arg(all.featuresOutOfRange)
                             .arg(all.featuresBroken);
        QStringList leftOut;
        for (const auto& [entry, layers] : Gis::leftOutEntries(*model)) leftOut << entry;
        if (!leftOut.isEmpty()) reason += QStringLiteral("; left out: ") + leftOut.join(QStringLiteral("; "));
        return fail(reason);
    }
    // A Shapefile set's handle that failed to read a record (a table cut inside it) holds that
    // record's part for the last one it read whole: GDAL would answer a click on that one with it.
    if (gdalFailures != failuresBefore)
        for (int s = 0; s < int(sources.size()); ++s)
            if (sources[s].shapefile) d_->closeDataset(s);
    model_ = std::move(model);
    return true;
}

void GisReader::Impl::keepRanges(Gis::Layer& l, const FeatureRanges& scanned, const OGRFeatureDefn* defn, TextCodec::Encoding text) {
    // (as many elements as the rows its reader gave, each feature kept at its place among them)
    const std::size_t n = l.fid.size();
    if (scanned.begin.size() != std::size_t(l.featureCount) || l.place.size() != n || l.answerEnd.size() != n) return;
    // Only the features whose values were not kept: the last ones, from the first without.
    std::size_t first = 0;
    while (first < n && l.keptAnswer(int(first))) ++first;
    if (first == n) return;
    for (std::size_t f = first; f < n; ++f)
        if (l.keptAnswer(int(f))) return;
    const QByteArray schema = rangeSchema(defn, scanned.idsAsFids);
    if (schema.isEmpty()) return;
    std::vector<std::int64_t> begin, end;
    begin.reserve(n - first);
    end.reserve(n - first);
    for (std::size_t f = first; f < n; ++f) {
        const std::size_t at = std::size_t(l.place[f]);
        begin.push_back(scanned.begin[at]);
        end.push_back(scanned.end[at]);
    }
    if (!l.setRanges(std::uint32_t(first), begin, end)) {
        l.ranges.clear();
        return;
    }
    l.rangeSchema = schema;
    l.rangeText = std::uint8_t(text);
    l.restarts = scanned.restarts;
}

QByteArray GisReader::Impl::readRange(int s, std::int64_t begin, std::int64_t end, const Gis::RestartPoint* from) {
    // A ZIP's member read where its data lies: a stored one as it lies, a deflated one inflated from
    // the restart point before the bytes; where that gives no feature's bytes, as GDAL reads it.
    if (const Source& src = sources[s]; src.file && src.member.readable()) {
        const QByteArray bytes = memberBytes(*src.file, src.member, begin, end, from);
        if (bytes.startsWith('{') && bytes.endsWith('}')) return bytes;
    }
    if (rangeSource != s) {
        if (rangeFile) VSIFCloseL(rangeFile);
        rangeFile = VSIFOpenL(wheres[std::size_t(s)].constData(), "rb");
        rangeSource = rangeFile ? s : -1;
    }
    if (!rangeFile || VSIFSeekL(rangeFile, vsi_l_offset(begin), SEEK_SET) != 0) return QByteArray();
    QByteArray bytes(qsizetype(end - begin), Qt::Uninitialized);
    if (VSIFReadL(bytes.data(), 1, std::size_t(bytes.size()), rangeFile) != std::size_t(bytes.size())) return QByteArray();
    return bytes;
}

GisReader::Attributes GisReader::attributesInRange(int source, std::int64_t begin, std::int64_t end, TextCodec::Encoding text, const QByteArray& schema,
                                                   const Gis::RestartPoint* from) {
    Attributes out;
    std::lock_guard<std::mutex> lock(d_->mutex);
    if (source < 0 || source >= d_->sources.size() || begin < 0 || end <= begin || end - begin > kMaxFeatureBytes) return out;
    const Source& src = d_->sources[source];
    if (!src.refused.isEmpty() || src.shapefile || src.geopackage) return out;   // (a GeoJSON's alone)
    const QByteArray element = d_->readRange(source, begin, end, from);
    if (element.isEmpty() || !rangeFields(schema, element, text, &out.fields)) {
        out.fields.clear();
        return out;
    }
    out.found = true;
    return out;
}

void GisReader::setKeptAnswerBytes(std::int64_t bytes) { d_->keptAnswerBytes = bytes; }

GisReader::Attributes GisReader::attributes(int source, int index, std::int64_t fid) { return find(source, index, fid, false); }
GisReader::Attributes GisReader::attributesAt(int source, int index, std::int64_t place) { return find(source, index, place, true); }

GisReader::Attributes GisReader::find(int source, int index, std::int64_t key, bool byPlace) {
    Attributes out;
    std::lock_guard<std::mutex> lock(d_->mutex);
    GDALDataset* ds = d_->dataset(source);
    OGRLayer* l = ds && index >= 0 && index < ds->GetLayerCount() ? ds->GetLayer(index) : nullptr;
    if (!l || key < 0) return out;
    const OGRFeatureDefn* defn = l->GetLayerDefn();
    const int n = defn->GetFieldCount();
    const TextCodec::Encoding text = d_->texts[std::size_t(source)];
    // A Shapefile set's handle whose read of the record failed (a table cut inside it) holds a part
    // of it for the record it read before, and would answer that one with it: it is opened again
    // for the next, once this read is done.
    struct Failed {
        Impl* d;
        int source;
        std::uint64_t before = gdalFailures;
        ~Failed() {
            if (gdalFailures != before && d->sources[source].shapefile) d->closeDataset(source);
        }
    } failed{d_.get(), source};
    // Only what is sent is read: not the geometry, the style, nor the fields past the first
    // kMaxAttributeFields.
    const UnreadFields unread(l, false, [](int field) { return field < Gis::kMaxAttributeFields; });
    OGRFeatureUniquePtr f;
    if (byPlace) {
        l->ResetReading();
        if (key == 0 || l->SetNextByIndex(key) == OGRERR_NONE) f.reset(l->GetNextFeature());
        l->ResetReading();
    } else {
        f.reset(l->GetFeature(key));
    }
    if (!f) return out;
    RealDigits digits;
    if (d_->sources[source].shapefile) {   // (its reals as its table holds them)
        if (d_->tableSource != source) {
            d_->table = std::make_unique<ShapefileTable>(shapefileSibling(d_->sources[source].path, "dbf"), 0);
            d_->tableSource = source;
        }
        digits.table = d_->table.get();
    }
    for (int i = 0; i < n && i < Gis::kMaxAttributeFields; ++i)
        out.fields << qMakePair(fileName(defn->GetFieldDefn(i)->GetNameRef(), text), shownValue(f.get(), i, digits, text));
    out.more = std::max(0, n - Gis::kMaxAttributeFields);
    out.found = true;
    return out;
}

QList<QPair<QString, QString>> GisReader::featureAttributes(int layer, int feature) {
    if (!model_ || layer < 0 || std::size_t(layer) >= model_->layers.size()) return {};
    const Gis::Layer& l = model_->layers[std::size_t(layer)];
    if (feature < 0 || feature >= l.features()) return {};
    if (l.keptAnswer(feature)) {
        QList<QPair<QString, QString>> out;
        l.keptFields(feature, &out);
        return out;
    }
    const std::size_t f = std::size_t(feature);
    std::int64_t begin = 0, end = 0;
    if (l.featureRange(feature, &begin, &end)) {
        Gis::RestartPoint point;
        const bool near = Gis::restartBefore(l.restarts, std::uint64_t(begin), &point);
        const Attributes a = attributesInRange(l.source, begin, end, TextCodec::Encoding(l.rangeText), l.rangeSchema, near ? &point : nullptr);
        if (a.found) return a.fields;
    }
    return (l.place.empty() ? attributes(l.source, l.index, l.fid[f]) : attributesAt(l.source, l.index, l.place[f])).fields;
}

void GisReader::close() {
    std::lock_guard<std::mutex> lock(d_->mutex);
    d_->closeDatasets();
    d_->sources.clear();
}

QString GisReader::cutReason(QString reason) {
    if (reason.size() > kMaxReasonChars) {
        reason.truncate(kMaxReasonChars);
        if (reason.back().isHighSurrogate()) reason.chop(1);
    }
    return reason;
}
