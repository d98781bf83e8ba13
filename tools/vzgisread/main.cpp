// vzgisread --read FILE
// vzgisread --wait
//
// The survey-file reader process of the GIS viewer. It reads FILE with GisReader and writes the
// model to descriptor 3 (a memory file the viewer made), then says on standard output "OK", or
// "ERR <reason>" when the file cannot be drawn. After "OK" it answers, one line each, the requests
// "A <layer> <feature id>" on standard input with "V <JSON array of field, value, ...>", until its
// input ends. The viewer bounds its time and memory and kills it when it lets go of the file.
// With --wait it sets GDAL up first and then waits for the line "R <the file's path in hex>".
#include "platform/gis_model_io.h"
#include "platform/gis_reader.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kModelFd = 3;
constexpr off_t kPreparedModelBytes = off_t(32) << 20;

void say(const QByteArray& line) {
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QByteArray oneLine(const QString& s) { return s.simplified().toUtf8(); }

} // namespace

int main(int argc, char** argv) {
    QString path;
    if (argc == 3 && std::strcmp(argv[1], "--read") == 0) {
        path = QString::fromLocal8Bit(argv[2]);
    } else if (argc == 2 && std::strcmp(argv[1], "--wait") == 0) {
        GisReader::setUp();
        // The memory file's first pages made ready while nothing else is to be done: the model
        // is then written without a fault per page.
        ::fallocate(kModelFd, FALLOC_FL_KEEP_SIZE, 0, kPreparedModelBytes);
        std::string line;
        if (!std::getline(std::cin, line) || line.rfind("R ", 0) != 0) return 0;   // not needed after all
        path = QString::fromUtf8(QByteArray::fromHex(QByteArray::fromStdString(line.substr(2))));
    } else {
        std::fprintf(stderr, "usage: vzgisread --read FILE | --wait (started by the GIS viewer)\n");
        return 2;
    }
    GisReader reader;
    bool ok = false;
    try {
        ok = reader.read(path);
    } catch (const std::bad_alloc&) {
        say("ERR not enough memory");
        return 1;
    }
    if (!ok) {
        say("ERR " + oneLine(reader.error()));
        return 1;
    }
    QString why;
    if (!Gis::writeModel(*reader.model(), kModelFd, &why)) {
        say("ERR " + oneLine(why));
        return 1;
    }
    ::close(kModelFd);
    say("OK");

    std::string request;
    while (std::getline(std::cin, request)) {
        int layer = -1;
        long long fid = 0;
        QJsonArray out;
        if (std::sscanf(request.c_str(), "A %d %lld", &layer, &fid) == 2) {
            try {
                for (const auto& [field, value] : reader.attributes(layer, fid)) out << field << value;
            } catch (const std::bad_alloc&) {
                out = QJsonArray();
            }
        }
        say("V " + QJsonDocument(out).toJson(QJsonDocument::Compact));
    }
    return 0;
}
