#include "gis/gis_reader.h"

#include "gis/gis_reader_internal.h"
#include "platform/text_codec.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThreadPool>
#include <QtConcurrent>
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
#include <cmath>
#include <cstring>
#include <mutex>

using namespace GisRead;

struct GisReader::Impl {
    // The datasets of the file (GisReader::datasetPaths) and how each is opened.
    QList<Source> sources;
    std::vector<QByteArray> wheres;
    std::vector<CPLStringList> options;
    std::vector<GDALDataset*> datasets;   // one a source of the file (null: it could not be opened)
    std::mutex mutex;            // the datasets are used by one thread at a time

    ~Impl() { closeDatasets(); }
    void closeDatasets() {
        for (GDALDataset* ds : datasets)
            if (ds) GDALClose(ds);
        datasets.clear();
    }
    // The sources of `path`, checked (false, with why, when it is refused), and the way each is
    // opened: the text of a Shapefile set comes as its bytes when its .cpg names no code page,
    // windows-949 or UTF-8 (Korean files in windows-949 often have no .cpg, so the bytes are read
    // as UTF-8 when valid, else as windows-949); a .cpg that names another code page is left to
    // GDAL.
    bool prepare(const QString& path, QString* why);
    // A new handle of source `s` (each thread reads through its own); null when it cannot be opened.
    GDALDataset* open(int s) const;
    // Every source opened once, into `datasets`; false when none can be.
    bool openAll(QStringList* leftOut);
};
GisReader::GisReader() : d_(new Impl) {}

void GisReader::setUp() {
    ensureGdal();
    // The coordinate systems' database opened once now, not in the first read.
    OGRSpatialReference warm;
    warm.importFromEPSG(5186);
}
GisReader::~GisReader() = default;

namespace {

// Layers and ranges other than the one read on the calling thread are read on threads of their
// own, each through its own handle of the file (a handle serves one thread at a time).
QThreadPool& layerPool() {
    static QThreadPool pool;
    return pool;
}

// Features a thread of its own is worth.
constexpr GIntBig kWorthAThread = 20000;

// An entry of a list of layers kept to its first kMaxListedLayers entries; `count` counts every
// layer, `layers` of them the entry stands for.
void note(QStringList& list, std::int64_t& count, const QString& entry, std::int64_t layers = 1) {
    if (list.size() < Gis::kMaxListedLayers) list << entry;
    count += layers;
}

} // namespace

bool GisReader::Impl::prepare(const QString& path, QString* why) {
    closeDatasets();
    sources = GisReader::datasetPaths(path, why);
    wheres.clear();
    options.assign(std::size_t(sources.size()), CPLStringList());
    for (qsizetype s = 0; s < sources.size(); ++s) {
        wheres.push_back(sources[s].path.toUtf8());
        if (!sources[s].shapefile) continue;
        const QString cp = shapefileCodePage(sources[s].path);
        if (cp.isEmpty() || cp.contains(QLatin1String("949")) || cp.contains(QLatin1String("EUC")) || cp.contains(QLatin1String("KS"))
            || cp.contains(QLatin1String("UTF")) || cp.contains(QLatin1String("65001")))
            options[std::size_t(s)].AddString("ENCODING=");
    }
    return !sources.isEmpty();
}

GDALDataset* GisReader::Impl::open(int s) const {
    return GDALDataset::Open(wheres[std::size_t(s)].constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                             sources[s].shapefile ? kShapefileDriver : kDrivers, options[std::size_t(s)].List(), nullptr);
}

bool GisReader::Impl::openAll(QStringList* leftOut) {
    datasets.assign(std::size_t(sources.size()), nullptr);
    bool any = false;
    for (int s = 0; s < int(sources.size()); ++s) {
        datasets[std::size_t(s)] = open(s);
        any = any || datasets[std::size_t(s)];
        if (!datasets[std::size_t(s)] && sources.size() > 1 && leftOut)   // one Shapefile set of several
            leftOut->append(QStringLiteral("%1: 파일을 읽을 수 없음").arg(cutName(QFileInfo(sources[s].path).completeBaseName())));
    }
    return any;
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
    if (!d_->openAll(nullptr)) {
        error_ = QStringLiteral("no reader takes the file: %1").arg(lastGdalMessage);
        d_->closeDatasets();
        return false;
    }
    return true;
}

bool GisReader::read(const QString& path, const std::atomic_bool* cancel) {
    ensureGdal();
    std::lock_guard<std::mutex> lock(d_->mutex);
    d_->closeDatasets();
    model_.reset();
    error_.clear();
    lastGdalMessage.clear();
    auto fail = [this](const QString& why) {
        d_->closeDatasets();
        error_ = why;
        model_.reset();
        return false;
    };

    QString why;
    if (!d_->prepare(path, &why)) return fail(why);
    const QList<Source>& sources = d_->sources;
    auto model = std::make_shared<Gis::Model>();
    QStringList unreadable;
    const bool opened = d_->openAll(&unreadable);
    for (const QString& u : unreadable) note(model->leftOutLayers, model->leftOutLayerCount, u);
    if (!opened) return fail(QStringLiteral("no reader takes the file: %1").arg(lastGdalMessage));
    for (GDALDataset* ds : d_->datasets)
        if (ds) {
            model->driver = QString::fromUtf8(ds->GetDriverName());
            break;
        }

    // Same-named Shapefile sets in different folders of a ZIP are told apart by their folders.
    std::vector<QString> setFolder(std::size_t(sources.size()));
    {
        QHash<QString, int> named;
        for (const Source& src : sources)
            if (src.shapefile) ++named[QFileInfo(src.path).completeBaseName().toCaseFolded()];
        for (qsizetype s = 0; s < sources.size(); ++s) {
            const qsizetype inZip = sources[s].path.indexOf(QLatin1String("}/"));
            if (!sources[s].shapefile || inZip < 0 || named.value(QFileInfo(sources[s].path).completeBaseName().toCaseFolded()) < 2) continue;
            const QString entry = sources[s].path.mid(inZip + 2);
            const qsizetype slash = entry.lastIndexOf(QLatin1Char('/'));
            if (slash > 0) setFolder[std::size_t(s)] = entry.left(slash);
        }
    }

    // The layers with geometry of every source, described; the first whose reference system is
    // defined gives the model's, and a layer in another system is transformed into it or, when it
    // cannot be, left out. A layer whose system is not defined is drawn as its coordinates stand.
    struct LayerSource {
        int source = 0;
        int index = 0;
        Srs from;            // the layer's own system, when it is transformed
        GIntBig count = -1;  // its feature count when told cheaply and within what the file's size allows
    };
    std::vector<LayerSource> layerSources;
    Srs reference;
    int layersInFile = 0;
    std::int64_t beyondLimit = 0;
    for (int s = 0; s < int(sources.size()); ++s) {
        GDALDataset* ds = d_->datasets[std::size_t(s)];
        const int n = ds ? ds->GetLayerCount() : 0;
        for (int li = 0; li < n; ++li) {
            OGRLayer* src = ds->GetLayer(li);
            if (!src) return fail(QStringLiteral("layer %1 cannot be read").arg(li));
            const OGRFeatureDefn* defn = src->GetLayerDefn();
            if (defn->GetGeomFieldCount() == 0) continue;   // a table: nothing of it is drawn
            ++layersInFile;
            if (int(model->layers.size()) >= Gis::kMaxLayers) {
                ++beyondLimit;
                continue;
            }
            Gis::Layer l;
            l.name = fileName(src->GetName());
            if (!setFolder[std::size_t(s)].isEmpty()) l.name = cutName(setFolder[std::size_t(s)] + QLatin1Char('/') + l.name);
            l.source = s;
            l.index = li;
            LayerSource ls{s, li, nullptr, -1};
            const OGRSpatialReference* srs = src->GetSpatialRef();
            if (definedSrs(srs)) {
                // (every point of it would fail; the grid is not looked for outside PROJ's data)
                if (!unusableGrid(srs).isEmpty()) {
                    note(model->leftOutLayers, model->leftOutLayerCount, QStringLiteral("%1: 좌표계가 가리키는 격자 파일을 사용할 수 없음").arg(l.name));
                    continue;
                }
                l.srsName = fileName(srs->GetName());
                const char* const same[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", "CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS", nullptr};
                if (reference && !srs->IsSame(reference.get(), same)) {
                    ls.from = gisOrder(srs);
                    if (!std::unique_ptr<OGRCoordinateTransformation>(OGRCreateCoordinateTransformation(ls.from.get(), reference.get()))) {
                        note(model->leftOutLayers, model->leftOutLayerCount, QStringLiteral("%1: 좌표계를 변환할 수 없음").arg(l.name));
                        continue;
                    }
                } else if (!reference) {
                    reference = gisOrder(srs);
                    model->srsName = l.srsName;
                    model->srsEpsg = epsgCode(srs);
                    model->geographic = srs->IsGeographic();
                }
            } else {
                note(model->undefinedSrsLayers, model->undefinedSrsLayerCount, l.name);
            }
            const OGRwkbGeometryType declared = wkbFlatten(src->GetGeomType());
            l.geometryType = QString::fromUtf8(OGRGeometryTypeToName(src->GetGeomType()));
            for (int i = 0; i < defn->GetFieldCount() && i < Gis::kMaxAttributeFields; ++i) l.fields << fileName(defn->GetFieldDefn(i)->GetNameRef());
            l.labelField = chooseLabelField(defn, declared == wkbPoint || declared == wkbMultiPoint);
            // (a count a reader would have to find by reading, as a view's, is not asked for)
            const GIntBig told = src->TestCapability(OLCFastFeatureCount) ? src->GetFeatureCount(FALSE) : -1;
            if (told >= 0 && told <= sources[s].bytes / 8) ls.count = told;
            model->layers.push_back(std::move(l));
            layerSources.push_back(std::move(ls));
        }
    }
    if (layersInFile == 0) return fail(QStringLiteral("the file holds no layer"));
    if (beyondLimit > 0) {
        note(model->leftOutLayers, model->leftOutLayerCount,
             QStringLiteral("레이어 %1개: 한 파일에서 %2개까지 그림").arg(beyondLimit).arg(Gis::kMaxLayers), beyondLimit);
    }
    const int layerCount = int(model->layers.size());
    std::vector<Counts> counts(static_cast<std::size_t>(layerCount));

    // What is read where: a large layer in ranges when its reader can start at a feature index
    // cheaply, every layer or range of some size on a thread and a handle of its own, the rest
    // here through the first handle of its source.
    struct Task {
        int layer;
        Gis::Layer* into;
        Counts* counts;
        Range range;
        bool ownThread;
        Srs from, to;   // copies of its own, for a layer transformed
    };
    std::atomic<std::int64_t> total{0};
    std::atomic_bool abort{false};
    const int threads = std::max(1, QThread::idealThreadCount());
    layerPool().setMaxThreadCount(threads);
    std::vector<std::vector<Gis::Layer>> ranges(static_cast<std::size_t>(layerCount));
    std::vector<std::vector<Counts>> rangeCounts(static_cast<std::size_t>(layerCount));
    std::vector<std::unique_ptr<std::atomic<std::int64_t>[]>> firstIds(static_cast<std::size_t>(layerCount));
    std::vector<Task> tasks;
    GIntBig allFeatures = 0;
    for (const LayerSource& ls : layerSources) allFeatures += std::max<GIntBig>(ls.count, 0);
    auto plan = [&](bool allowRanges) {
        tasks.clear();
        for (int li = 0; li < layerCount; ++li) {
            const std::size_t i = std::size_t(li);
            const LayerSource& ls = layerSources[i];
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
            const int pieces = allowRanges && n > 0 && d_->datasets[std::size_t(ls.source)]->GetLayer(ls.index)->TestCapability(OLCFastSetNextByIndex)
                                   ? int(std::clamp<GIntBig>(n / kWorthAThread, 1, std::min<GIntBig>(threads, share)))
                                   : 1;
            ranges[i].clear();
            rangeCounts[i].clear();
            if (pieces == 1) {
                task(&model->layers[i], &counts[i], Range(), n >= kWorthAThread);
                continue;
            }
            ranges[i].resize(std::size_t(pieces));
            rangeCounts[i].resize(std::size_t(pieces));
            firstIds[i].reset(new std::atomic<std::int64_t>[std::size_t(pieces)]);
            for (int k = 0; k < pieces; ++k) firstIds[i][std::size_t(k)].store(kUnknown);
            for (int k = 0; k < pieces; ++k) {
                Gis::Layer& part = ranges[i][std::size_t(k)];
                part.labelField = model->layers[i].labelField;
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
            const LayerSource& ls = layerSources[std::size_t(task.layer)];
            try {
                std::unique_ptr<OGRCoordinateTransformation> ct;
                if (task.from) {   // (one of its own: a transformation serves one thread)
                    ct.reset(OGRCreateCoordinateTransformation(task.from.get(), task.to.get()));
                    if (!ct) return stop(t, QStringLiteral("layer %1 cannot be transformed").arg(model->layers[std::size_t(task.layer)].name));
                }
                taskErrors[t] = readLayer(handle->GetLayer(ls.index), *task.into, *task.counts, total, cancel, abort, ls.count, ct.get(), task.range);
            } catch (const std::bad_alloc&) {
                taskErrors[t] = QStringLiteral("not enough memory");
            }
            if (!taskErrors[t].isEmpty()) abort.store(true);
        };
        std::vector<QFuture<void>> others;
        std::vector<std::size_t> here;
        bool firstOwn = true;   // one threaded task is read here too, through the first handle
        for (std::size_t t = 0; t < tasks.size(); ++t) {
            if (!tasks[t].ownThread || threads == 1 || firstOwn) {
                firstOwn = firstOwn && !tasks[t].ownThread;
                here.push_back(t);
                continue;
            }
            others.push_back(QtConcurrent::run(&layerPool(), [&, t] {
                GDALDataset* own = d_->open(layerSources[std::size_t(tasks[t].layer)].source);
                if (!own) return stop(t, QStringLiteral("the file cannot be opened again: %1").arg(lastGdalMessage));
                one(t, own);
                GDALClose(own);
            }));
        }
        for (const std::size_t t : here) one(t, d_->datasets[std::size_t(layerSources[std::size_t(tasks[t].layer)].source)]);
        for (QFuture<void>& f : others) f.waitForFinished();
        // The first real reason, not the "cancelled" of the tasks stopped because of it.
        QString why;
        for (const QString& e : taskErrors)
            if (!e.isEmpty() && (why.isEmpty() || why == QLatin1String("cancelled"))) why = e;
        return why;
    };
    plan(true);
    why = run();
    if (why == kUnordered) {   // a reader whose ids do not rise: every layer in one pass
        abort.store(false);
        total.store(0);
        for (std::size_t i = 0; i < model->layers.size(); ++i) {
            Gis::Layer fresh;
            fresh.name = model->layers[i].name;
            fresh.geometryType = model->layers[i].geometryType;
            fresh.fields = model->layers[i].fields;
            fresh.srsName = model->layers[i].srsName;
            fresh.labelField = model->layers[i].labelField;
            fresh.source = model->layers[i].source;
            fresh.index = model->layers[i].index;
            model->layers[i] = std::move(fresh);
            counts[i] = Counts();
        }
        plan(false);
        why = run();
    }
    if (!why.isEmpty()) return fail(why);
    for (int li = 0; li < layerCount; ++li) {
        const std::size_t i = std::size_t(li);
        if (ranges[i].empty()) continue;
        joinRanges(model->layers[i], ranges[i]);
        for (const Counts& c : rangeCounts[i]) counts[i].add(c);
    }

    Counts all;
    std::int64_t features = 0;
    bool anyExtent = false;
    for (int li = 0; li < layerCount; ++li) {
        const Gis::Layer& l = model->layers[std::size_t(li)];
        all.add(counts[std::size_t(li)]);
        features += l.featureCount;
        if (l.vertexCount > 0) {   // (a rectangle of no size, one point, still counts)
            if (!anyExtent) model->extent = l.extent;
            else
                model->extent = QRectF(QPointF(std::min(model->extent.left(), l.extent.left()), std::min(model->extent.top(), l.extent.top())),
                                       QPointF(std::max(model->extent.right(), l.extent.right()),
                                               std::max(model->extent.bottom(), l.extent.bottom())));
            anyExtent = true;
        }
    }
    model->vertices = all.vertices;
    model->skippedVertices = all.skippedVertices;
    model->skippedGeometries = all.skippedGeometries;
    model->featuresOutOfRange = all.featuresOutOfRange;
    model->featuresBroken = all.featuresBroken;
    model->featuresWithoutShape = all.featuresWithoutShape;
    // A file of which nothing can be drawn is refused as one that cannot be read.
    if (model->vertices == 0) {
        QString reason = QStringLiteral("nothing to draw: %1 features in %2 layers, %3 with coordinates out of range, %4 with broken geometry")
                             .arg(features)
                             .arg(layerCount)
                             .arg(all.featuresOutOfRange)
                             .arg(all.featuresBroken);
        if (!model->leftOutLayers.isEmpty()) reason += QStringLiteral("; left out: ") + model->leftOutLayers.join(QStringLiteral("; "));
        return fail(reason);
    }
    // A layer of which nothing is drawn (its rows without shapes, counted above) is no layer to
    // switch on or off.
    std::erase_if(model->layers, [](const Gis::Layer& l) { return l.features() == 0; });
    model_ = std::move(model);
    return true;
}

GisReader::Attributes GisReader::attributes(int source, int index, std::int64_t fid) {
    Attributes out;
    std::lock_guard<std::mutex> lock(d_->mutex);
    if (source < 0 || source >= int(d_->datasets.size())) return out;
    GDALDataset* ds = d_->datasets[std::size_t(source)];
    OGRLayer* l = ds && index >= 0 && index < ds->GetLayerCount() ? ds->GetLayer(index) : nullptr;
    if (!l) return out;
    OGRFeatureUniquePtr f(l->GetFeature(fid));
    if (!f) return out;
    const OGRFeatureDefn* defn = l->GetLayerDefn();
    const int n = defn->GetFieldCount();
    for (int i = 0; i < n && i < Gis::kMaxAttributeFields; ++i)
        out.fields << qMakePair(fileName(defn->GetFieldDefn(i)->GetNameRef()),
                                f->IsFieldSetAndNotNull(i) ? fileText(f->GetFieldAsString(i), Gis::kMaxValueChars) : QString());
    out.more = std::max(0, n - Gis::kMaxAttributeFields);
    return out;
}

QList<QPair<QString, QString>> GisReader::attributes(int layer, std::int64_t fid) {
    if (!model_ || layer < 0 || std::size_t(layer) >= model_->layers.size()) return {};
    const Gis::Layer& l = model_->layers[std::size_t(layer)];
    return attributes(l.source, l.index, fid).fields;
}

void GisReader::close() {
    std::lock_guard<std::mutex> lock(d_->mutex);
    d_->closeDatasets();
}
