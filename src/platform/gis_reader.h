#pragma once
// Reads a GDB survey file through GDAL/OGR into the flat model the GIS viewer draws (gis_model.h).
//
// What a survey file is here is decided by its content, never by its name (the work copy is
// always "GDBTEMP.gdb"): a ZIP holding a File Geodatabase folder ("*.gdb/"), a Shapefile set or
// one single-file dataset; a GeoPackage; GeoJSON; or another single-file vector format from a
// short list of GDAL's readers that read only the file itself.
//
// read() may run on any thread; a GisReader is used by one thread at a time (the viewer reads on a
// worker and asks for attributes on the window thread only after the read has ended). The
// dataset stays open after a read, for attributes read on demand, until close() or the end of
// the reader. GDAL's own messages never reach the terminal: they are caught and kept in error().
#include "platform/gis_model.h"

#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <memory>

class GisReader {
public:
    GisReader();
    ~GisReader();
    GisReader(const GisReader&) = delete;
    GisReader& operator=(const GisReader&) = delete;

    // Opens `path` and reads every layer. False when no reader takes the file, it holds nothing
    // to read, or `cancel` was set; error() says why (for the log: the clerk sees one message).
    bool read(const QString& path, const std::atomic_bool* cancel = nullptr);
    const QString& error() const { return error_; }
    std::shared_ptr<const Gis::Model> model() const { return model_; }

    // The attributes of one feature read from the open file: field name and value, in field
    // order. Empty when the file is closed or has no such feature.
    QList<QPair<QString, QString>> attributes(int layer, std::int64_t fid);

    // Closes the dataset (the model stays).
    void close();

    // Largest number of vertices read from one file (a file beyond it is refused, not drawn in part).
    static constexpr std::int64_t kMaxVertices = 64'000'000;
    // Coordinates farther than this from the origin are taken for damage and left out.
    static constexpr double kAbsurd = 1.0e9;

    // Where GDAL is asked to open `path` (a /vsizip/ path into a ZIP), or "" with the reason.
    static QString datasetPath(const QString& path, QString* why = nullptr, bool* shapefile = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    std::shared_ptr<Gis::Model> model_;
    QString error_;
};
