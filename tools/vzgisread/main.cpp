// vzgisread --read FILE
// vzgisread --serve FILE
// vzgisread --wait
//
// The survey-file reader process of the GIS viewer. It reads FILE with GisReader and writes the
// model to descriptor 3 (a memory file the viewer made), then says on standard output "OK", or
// "ERR <reason>" when the file cannot be drawn. After "OK" it answers, one line each, the requests
// "A <source> <layer index> <feature id>" (or "P <source> <layer index> <place>": the feature at
// that place among the layer's rows; or "B <source> <layer index> <place> <begin> <end> <texts>
// <schema in hex> [<out> <in bit> <window in hex>]": the GeoJSON feature whose bytes in the file
// are [begin, end), read from them alone after the schema's feature, its texts written as <texts>
// (a TextCodec::Encoding) says, in a ZIP's deflated member inflated from the restart point given,
// else by its place) on standard input with
// "V {"f": [field, value, ...], "more": fields not sent, "ok": whether the feature was read}" (a
// feature of a layer without fields is read with none), until its input ends. With --serve it
// answers the same requests of FILE (a file read before), opening its datasets only when a feature
// is asked for by its id or place; after "OK" the reader that read FILE lets go of the model. The viewer bounds its time,
// memory and descriptors and kills it when it lets go of the file; a model larger than the bound
// on its memory file (the file-size limit) is answered "ERR ...", not written in part. With --wait it sets GDAL up first and then
// waits for the line "R <the file's path in hex>" (read) or "S <path in hex>" (serve).
//
// Before anything else, in every mode and whoever starts it (the viewer, or someone by hand), it
// confines itself (gis_confine.h), the same when the program runs as root: no terminal, no
// capability, no write, no network, no other process, no namespace or mount, no signal or any
// other way beyond itself (its system calls an allow list), and reads only of the one file FILE
// (not its folder), GDAL's and PROJ's data and the system's libraries;
// PROJ opens no grid outside its own data, so a layer whose reference system needs one is left
// out with its reason. With --wait the reads are confined when the file is handed over, before it
// is opened. A reader that cannot be confined answers its file with "ERR the reader cannot be
// confined: <reason>" and opens nothing; on a kernel without Landlock the other layers hold
// alone. FILE when it is not a regular file (a named pipe) is refused unopened. A FILE named
// relative to the folder the reader was started from is read from there, in every mode.
// vzgisread --check-confinement DIR PORT [ATTEMPT [VICTIM PID]] (for the tests) reports what the
// confinement refuses, confined as a reader of DIR/present.
#include "gis_confine.h"
#include "gis/gis_model_io.h"
#include "gis/gis_reader.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using GisConfine::kModelFd;
constexpr off_t kPreparedModelBytes = off_t(32) << 20;

void say(const QByteArray& line) {
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A reason as it is said: one line, cut (the viewer takes no longer one).
QByteArray oneLine(const QString& s) { return GisReader::cutReason(s).simplified().toUtf8(); }

// Why a model could not be written when it was its bound: the memory file has grown to the size
// the viewer bounds it by (the file-size limit, which the write was refused past); "" when not.
QByteArray modelTooLarge() {
    rlimit bound{};
    struct stat st {};
    if (::getrlimit(RLIMIT_FSIZE, &bound) != 0 || bound.rlim_cur == RLIM_INFINITY || ::fstat(kModelFd, &st) != 0
        || st.st_size < off_t(bound.rlim_cur))
        return QByteArray();
    return "the drawing's model is larger than the " + QLocale(QLocale::English).toString(qulonglong(bound.rlim_cur)).toLatin1()
           + " bytes the reader may hand over";
}

// The feature a "B" request names read from its bytes; not `found` when the request is not whole.
GisReader::Attributes inRange(GisReader& reader, const std::string& request) {
    const QList<QByteArray> words = QByteArray::fromStdString(request).split(' ');
    bool ok = words.size() == 8 || words.size() == 11;
    const int source = ok ? words[1].toInt(&ok) : 0;
    const qint64 begin = ok ? words[4].toLongLong(&ok) : 0;
    const qint64 end = ok ? words[5].toLongLong(&ok) : 0;
    const uint text = ok ? words[6].toUInt(&ok) : 0;
    Gis::RestartPoint from;
    if (ok && words.size() == 11) {
        from.out = words[8].toULongLong(&ok);
        from.inBit = ok ? words[9].toULongLong(&ok) : 0;
        from.window = QByteArray::fromHex(words[10]);
    }
    if (!ok || text > uint(TextCodec::Encoding::Utf8Only)) return {};
    return reader.attributesInRange(source, begin, end, TextCodec::Encoding(text), QByteArray::fromHex(words[7]), words.size() == 11 ? &from : nullptr);
}

} // namespace

int main(int argc, char** argv) {
    // The model's memory file is bounded as a file it writes: a model past the bound is refused in
    // words (modelTooLarge), where the signal would end the reader.
    ::signal(SIGXFSZ, SIG_IGN);
    QString unconfined;
    const bool confined = GisConfine::apply(&unconfined);
    auto refuse = [](const QString& why) {
        say("ERR " + oneLine(QStringLiteral("the reader cannot be confined: ") + why));
        return 1;
    };
    // The reads confined to `file`, with the threads a read uses (`withThreads`: not for a
    // serving reader, which reads on one); false when they cannot be (said as the answer).
    auto confineReads = [&](const QString& file, bool withThreads) {
        if (!confined) return refuse(unconfined), false;
        QString why;
        bool refusedFile = false;
        if (GisConfine::confineReads(file, &why, &refusedFile)) {
            // Its threads started, and no more after them, nor another filter: code run in it by
            // a fault could otherwise start threads until the system has no process left to give.
            if (withThreads) GisReader::startThreads();
            if (GisConfine::refuseNewThreadsAndFilters(&why)) return true;
            return refuse(why), false;
        }
        if (refusedFile) say("ERR " + oneLine(why));
        else refuse(why);
        return false;
    };
    QString path;
    bool serve = false;
    if (argc == 3 && (std::strcmp(argv[1], "--read") == 0 || std::strcmp(argv[1], "--serve") == 0)) {
        path = GisConfine::wholePath(QString::fromLocal8Bit(argv[2]));
        serve = std::strcmp(argv[1], "--serve") == 0;
        if (!confineReads(path, !serve)) return 1;
    } else if (argc == 2 && std::strcmp(argv[1], "--wait") == 0) {
        if (confined) {
            GisReader::setUp();
            // The memory file's first pages made ready while nothing else is to be done: the model
            // is then written without a fault per page.
            ::fallocate(kModelFd, FALLOC_FL_KEEP_SIZE, 0, kPreparedModelBytes);
        }
        std::string line;
        if (!std::getline(std::cin, line) || (line.rfind("R ", 0) != 0 && line.rfind("S ", 0) != 0)) return 0;   // not needed after all
        // (the viewer listens only once it has handed over a file)
        serve = line[0] == 'S';
        path = GisConfine::wholePath(QString::fromUtf8(QByteArray::fromHex(QByteArray::fromStdString(line.substr(2)))));
        if (!confineReads(path, !serve)) return 1;
    } else if (argc >= 4 && argc <= 6 && std::strcmp(argv[1], "--check-confinement") == 0) {
        const QString dir = GisConfine::wholePath(QString::fromLocal8Bit(argv[2]));
        if (!confineReads(dir + QStringLiteral("/present"), false)) return 1;
        return GisConfine::check(dir, std::atoi(argv[3]), argc >= 5 ? QString::fromLocal8Bit(argv[4]) : QString(),
                                 argc >= 6 ? std::atoi(argv[5]) : 0);
    } else {
        std::fprintf(stderr, "usage: vzgisread --read FILE | --serve FILE | --wait (started by the GIS viewer)\n");
        return 2;
    }
    // (a serving reader writes no model: the number of its memory file is free for the file it reads)
    if (serve) ::close(kModelFd);
    GisReader reader;
    bool ok = false;
    try {
        ok = serve ? reader.openForAttributes(path) : reader.read(path);
    } catch (const std::bad_alloc&) {
        say("ERR not enough memory");
        return 1;
    }
    if (!ok) {
        say("ERR " + oneLine(reader.error()));
        return 1;
    }
    QString why;
    if (!serve && !Gis::writeModel(*reader.model(), kModelFd, &why)) {
        const QByteArray tooLarge = modelTooLarge();
        say("ERR " + (tooLarge.isEmpty() ? oneLine(why) : tooLarge));
        return 1;
    }
    if (!serve) ::close(kModelFd);
    say("OK");
    // What it answers needs the file's datasets, not the model: the memory of the model handed
    // over goes back to the system for as long as the drawing is shown.
    reader.dropModel();
    ::malloc_trim(0);

    std::string request;
    while (std::getline(std::cin, request)) {
        int source = -1, index = -1;
        long long fid = 0;
        QJsonArray fields;
        int more = 0;
        bool found = false;
        char how = 0;
        if (std::sscanf(request.c_str(), "%c %d %d %lld", &how, &source, &index, &fid) == 4 && (how == 'A' || how == 'P' || how == 'B')) {
            try {
                GisReader::Attributes a;
                if (how == 'B') a = inRange(reader, request);
                if (!a.found) a = how == 'A' ? reader.attributes(source, index, fid) : reader.attributesAt(source, index, fid);
                for (const auto& [field, value] : a.fields) fields << field << value;
                more = a.more;
                found = a.found;
            } catch (const std::bad_alloc&) {
                fields = QJsonArray();
                more = 0;
                found = false;
            }
        }
        say("V " + QJsonDocument(QJsonObject{{QStringLiteral("f"), fields}, {QStringLiteral("more"), more}, {QStringLiteral("ok"), found}})
                       .toJson(QJsonDocument::Compact));
    }
    return 0;
}
