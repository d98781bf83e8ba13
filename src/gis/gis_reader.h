#pragma once
// Reads a GDB survey file through GDAL/OGR into the flat model the GIS viewer draws (gis_model.h).
//
// What a survey file is here is decided by its content, never by its name (the work copy is
// always "GDBTEMP.gdb"): a ZIP holding a File Geodatabase folder ("*.gdb/"), Shapefile sets (each
// its own layer, at the root or in folders) or one GeoPackage or GeoJSON; a GeoPackage; GeoJSON.
// Only GDAL's readers of these kinds are handed a file: another kind is refused.
//
// read() may run on any thread; a GisReader is used by one thread at a time (the viewer reads on a
// worker and asks for attributes on the window thread only after the read has ended). The
// datasets stay open after a read, for attributes read on demand, until close() or the end of
// the reader. GDAL's own messages never reach the terminal: they are caught and kept in error().
#include "gis/gis_inflate_index.h"
#include "gis/gis_model.h"

#include "platform/text_codec.h"

#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <memory>

class GisReader {
public:
    GisReader();
    // Sets GDAL up for reading (its readers registered, its messages kept from the terminal) and
    // opens what the first read would open; read() does it when it has not been done.
    static void setUp();
    // Starts every thread the reads will use, now, and keeps them for every read to come: a
    // process that may start no thread after this (the confined reader) still reads in parallel.
    static void startThreads();
    ~GisReader();
    GisReader(const GisReader&) = delete;
    GisReader& operator=(const GisReader&) = delete;

    // Opens `path` and reads every layer with geometry (tables without it are no layers here, nor
    // is a layer of which nothing can be drawn). False when no reader takes the file, the checks
    // before reading refuse it, nothing in it can be drawn (not one vertex), or `cancel` was set;
    // error() says why (for the log: the clerk sees one message). The first layer drawn whose
    // reference system is defined and whose datum PROJ knows gives the model's, whatever the order
    // of the layers (a system defined without a name is defined); a layer in another system is
    // transformed into it (one that cannot be is left out, named in the model's leftOutLayers), a
    // layer whose system is not defined is drawn as its coordinates stand (named in
    // undefinedSrsLayers). A layer placed only by an operation without a datum shift is named in
    // ballparkLayers; its system gives the model's only where no layer has a datum PROJ knows. A
    // system whose datum shift needs a grid PROJ cannot use is taken without that shift (named in
    // unshiftedLayers), and gives the model's only where no layer drawn has a whole one. A layer its
    // reader named after the file is marked (Gis::Layer::namedAfterFile). Every text of the file
    // in the model is cut (Gis::cutText).
    bool read(const QString& path, const std::atomic_bool* cancel = nullptr);
    const QString& error() const { return error_; }
    std::shared_ptr<const Gis::Model> model() const { return model_; }

    // Lets go of the model (after it was handed on: what the attributes need stays).
    void dropModel() { model_.reset(); }
    // For tests: what a read keeps of its features' values for their clicks (Gis::kMaxAnswerBytes
    // unless set), past which they are read again from the file.
    void setKeptAnswerBytes(std::int64_t bytes);

    // Opens the datasets of `path` for attributes only, nothing read (a reader that serves the
    // attributes of a file read before), as far as the first that opens; a GeoJSON, told by its
    // first bytes, only when a feature of it is asked for by its id or place, never for a feature
    // read from its bytes (its reader reads the whole file to open it). False, with error(), when
    // the file cannot be opened.
    bool openForAttributes(const QString& path);

    // The attributes of one feature of the open file (the layer by its Gis::Layer::source and
    // index): field name and value in field order, each cut, the first Gis::kMaxAttributeFields
    // fields and the number of the rest (neither those nor the geometry read). Not `found` (and
    // empty) when the file is closed or has no such feature; a feature of a layer without fields
    // is found with none.
    struct Attributes {
        QList<QPair<QString, QString>> fields;
        int more = 0;
        bool found = false;
    };
    Attributes attributes(int source, int index, std::int64_t fid);
    // The same of the feature at `place` among the layer's rows, in the order its reader gives them
    // (Gis::Layer::place): a feature of a GeoJSON, whose ids may repeat.
    Attributes attributesAt(int source, int index, std::int64_t place);
    // The same of the GeoJSON feature whose bytes are [begin, end) of the dataset `source` (in a
    // ZIP, of its member), read from them alone as one feature after `schema`, its texts written
    // as `text` says (Gis::Layer::featureRange, rangeSchema, rangeText); the number of
    // fields past those sent is not told. Not `found` where the bytes are no such feature, or its
    // fields do not come out as the whole file's reader gave them (it is then asked for by its
    // place). Nothing of the file is opened but the bytes read. In a ZIP's deflated member they are
    // inflated from `from`, a restart point of the member before them (Gis::Layer::restarts),
    // where it is one; else from the member's beginning.
    Attributes attributesInRange(int source, std::int64_t begin, std::int64_t end, TextCodec::Encoding text, const QByteArray& schema,
                                 const Gis::RestartPoint* from = nullptr);
    // The largest feature read from its bytes.
    static constexpr std::int64_t kMaxFeatureBytes = std::int64_t(256) << 20;
    // The fields of the model's feature `feature` of its layer `layer` (after a read): what the
    // read kept of it, else read again (a GeoJSON's from its bytes, where the read placed it).
    QList<QPair<QString, QString>> featureAttributes(int layer, int feature);

    // Closes the dataset (the model stays).
    void close();

    // Largest file read (a larger one is refused unread; what a ZIP's members may declare together).
    static constexpr qint64 kMaxFileBytes = qint64(2) << 30;
    // Largest number of vertices read from one file (a file beyond it is refused, not drawn in part):
    // what the reader process's bound on memory holds, its coordinates 256 MB of the model's 512,
    // as long lines and as parcels.
    static constexpr std::int64_t kMaxVertices = 16'000'000;
    // Coordinates farther than this from the origin are taken for damage and left out.
    static constexpr double kAbsurd = 1.0e9;
    // The longest reason the reader process gives for a file it refuses ("ERR <reason>", one line):
    // so many UTF-16 units (QString::size), the rest cut.
    static constexpr int kMaxReasonChars = 2000;
    // `reason` cut to kMaxReasonChars, a pair of UTF-16 units not split: as the reader says it, and
    // as the viewer keeps what a reader said.
    static QString cutReason(QString reason);

    // What a ZIP may hold: each member's declared size, all of them together, and how far a large
    // member may expand (its size over its compressed size); a ZIP beyond them is refused unread.
    static constexpr qint64 kMaxMemberBytes = qint64(1) << 30;
    static constexpr qint64 kMaxZipBytes = qint64(2) << 30;
    static constexpr qint64 kMaxRatio = 200;
    static constexpr qint64 kRatioFromBytes = qint64(8) << 20;   // members smaller than this may expand further

    // One dataset GDAL is asked to open for a file: the file itself, or one inside it when it is a
    // ZIP (the geodatabase folder, one Shapefile set's .shp, or the single-file dataset). The file
    // is opened once, as a regular file, and GDAL reads it through that handle ("/proc/self/fd/N",
    // "/vsizip/{/proc/self/fd/N}/entry"): whatever its path holds ('}', any length), the path GDAL
    // is handed is short, and it is always the file that was opened.
    struct Source {
        QByteArray path;    // what GDAL is handed
        QString entry;      // the path inside the ZIP as it is shown (its bytes decoded), "" for the file itself
        bool shapefile = false;
        qint64 bytes = 0;   // the data behind it (a ZIP's members together), against which counts are judged
        qint64 records = -1;   // of a Shapefile set: the records its index holds (-1: not told)
        QString refused;    // why it is not handed to GDAL (in Korean, for the note), "" when it is
        std::shared_ptr<const int> file;   // the handle `path` reads through
        // An SQLite database by its content, handed to GDAL's GeoPackage reader as one ("GPKG:"
        // before its path) whatever its application_id: GDAL takes one whose application_id is not
        // a GeoPackage's (an older writer leaves 0) only by a ".gpkg" name, and the path it is
        // handed has none. (A path holding ':', which that reader splits at, is handed as it is.)
        bool geopackage = false;
        // Of a ZIP's one GeoJSON or GeoPackage: where its data lies in the file, read through
        // `file` (not known where the directory read here does not name it once).
        GisRead::ZipData member{};
        // Of a GeoPackage in a ZIP: a write-ahead log of it beside it ("<entry>-wal", not empty),
        // whose rows, not yet written into the GeoPackage, are not read.
        bool logBeside = false;
    };
    // The datasets of `path`, checked before any of them is read: a ZIP's declared sizes and
    // expansion, and each Shapefile set's claimed record counts against its files' sizes. Empty,
    // with the reason, when the file is refused. A ZIP's Shapefile sets are layers: beyond the
    // first Gis::kMaxLayersLooked they are counted in `*beyond`, not checked nor listed. A
    // dataset whose path inside the ZIP is longer than GDAL's path buffers hold is listed refused.
    static QList<Source> datasetPaths(const QString& path, QString* why = nullptr, std::int64_t* beyond = nullptr);
    // The longest path GDAL is handed: its path buffers hold 2,047 bytes, and it forms the names
    // of the files beside a dataset (another extension, a geodatabase's tables) in them. The
    // handle's number counts as wide as a descriptor's number can be (ten digits), so what is
    // refused never depends on the number the file got.
    static constexpr int kMaxGdalPathBytes = 2047 - 32;

private:
    Attributes find(int source, int index, std::int64_t key, bool byPlace);
    struct Impl;
    std::unique_ptr<Impl> d_;
    std::shared_ptr<Gis::Model> model_;
    QString error_;
};
