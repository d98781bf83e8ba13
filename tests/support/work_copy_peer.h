#pragma once
// A second program started from the same home as the test (tests/gis/work_copy_peer.cpp): it
// shows survey files through its own work copy as the GDB windows do and answers what it did, one
// line each. The test talks to it while its own windows go on (the event loop runs while it waits).
// Also the survey files the two programs choose: one parcel on the same ground with another lot
// number, in files of the same size (only which file it is tells them apart).
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "platform/profile_file.h"

#include <csignal>

#ifndef VZ_WORK_COPY_PEER   // (a test that uses only the files below)
#define VZ_WORK_COPY_PEER ""
#endif

class WorkCopyPeer {
public:
    // Started with VEZIZEDER_HOME = home; ok() once it said it is ready.
    explicit WorkCopyPeer(const QString& home) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VEZIZEDER_HOME"), home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p_.setProcessEnvironment(env);
        p_.setProgram(QStringLiteral(VZ_WORK_COPY_PEER));
        p_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p_.start();
        pid_ = answer(QStringLiteral("ready")).toLongLong();
    }
    ~WorkCopyPeer() {
        if (p_.state() == QProcess::NotRunning) return;
        p_.kill();
        p_.waitForFinished(5000);
    }
    WorkCopyPeer(const WorkCopyPeer&) = delete;
    WorkCopyPeer& operator=(const WorkCopyPeer&) = delete;

    bool ok() const { return pid_ > 0; }
    qint64 pid() const { return pid_; }
    QProcess& process() { return p_; }

    void send(const QString& request) {
        p_.write(request.toUtf8() + '\n');
        p_.waitForBytesWritten(1000);
    }
    // The rest of the next line that starts with `what` (lines before it are kept in said()); a
    // null string when none came within `ms`.
    QString answer(const QString& what, int ms = 40000) {
        const QString line = next([&what](const QString& l) { return l == what || l.startsWith(what + QLatin1Char(' ')); }, ms);
        return line.isNull() ? QString() : line.size() == what.size() ? QStringLiteral("") : line.mid(what.size() + 1);
    }
    // A request and the answer to it.
    QString ask(const QString& request, const QString& what, int ms = 40000) {
        send(request);
        return answer(what, ms);
    }
    // How the last open ended: the lots drawn ("drawn LOTS"), or "failed: DETAIL".
    QString outcome(int ms = 40000) {
        const QString line = next([](const QString& l) { return l.startsWith(QLatin1String("drawn")) || l.startsWith(QLatin1String("failed")); }, ms);
        if (line.isNull()) return QStringLiteral("(no answer)");
        return line.startsWith(QLatin1String("drawn")) ? line.mid(6) : QStringLiteral("failed: ") + line.mid(7);
    }
    // `file` handed over and how that ended: its lots, "failed: DETAIL", or "refused MESSAGE".
    QString show(const QString& file) {
        send(QStringLiteral("open ") + file);
        const QString said = next([](const QString& l) { return l == QLatin1String("opened") || l.startsWith(QLatin1String("refused")); }, 40000);
        return said == QLatin1String("opened") ? outcome() : said;
    }
    // Whether its answers so far hold a line starting with `what`.
    bool hasSaid(const QString& what) const {
        for (const QString& l : said_)
            if (l.startsWith(what)) return true;
        return false;
    }
    QString said() const { return said_.join(QLatin1Char('\n')); }

    // The survey file of one parcel, 30 m by 50 m at X 453150-453200, Y 198770-198800 (EPSG:5186),
    // whose lot number is `lot` (two characters: every such file has the same size).
    static QString parcelFile(const QString& dir, const QString& name, const QString& lot) {
        const QString path = QDir(dir).filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
        f.write(QStringLiteral(R"({"type": "FeatureCollection", "name": "parcels",
"crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::5186"}},
"features": [{"type": "Feature", "properties": {"JIBUN": "%1", "JIMOK": "대"},
"geometry": {"type": "Polygon", "coordinates": [[[198770, 453150], [198800, 453150], [198800, 453200], [198770, 453200], [198770, 453150]]]}}]}
)").arg(lot).toUtf8());
        return path;
    }
    // What a test of a window beside another program takes: a folder with the two files (lot A1
    // and lot B1, parcelFile) and the GDB program that records what it is handed (recordingProgram),
    // set as [gdb] gdbviewer in the settings file `ini`.
    struct Files {
        QTemporaryDir dir;
        QString a, b, records;
        explicit Files(const QString& ini) : records(dir.filePath(QStringLiteral("handed"))) {
            a = parcelFile(dir.path(), QStringLiteral("a.geojson"), QStringLiteral("A1"));
            b = parcelFile(dir.path(), QStringLiteral("b.geojson"), QStringLiteral("B1"));
            ProfileFile(ini).writeString(QStringLiteral("gdb"), QStringLiteral("gdbviewer"), recordingProgram(dir.path(), records));
        }
    };

    static QByteArray bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A GDB program (for [gdb] gdbviewer) that records in the folder `records` its process id
    // (<the file's name>.pid), the path it is handed (<name>.arg, which comes whole and last) and
    // the bytes of the file it finds there (<name>.content).
    static QString recordingProgram(const QString& dir, const QString& records) {
        QDir().mkpath(records);
        const QString script = QDir(dir).filePath(QStringLiteral("gdbviewer.sh"));
        QFile s(script);
        if (!s.open(QIODevice::WriteOnly)) return QString();
        s.write(QStringLiteral("#!/bin/sh\nr='%1'/$(basename \"$1\")\necho $$ > \"$r.pid\"\ncat \"$1\" > \"$r.content\"\nprintf '%s' \"$1\" > \"$r.part\"\nmv \"$r.part\" \"$r.arg\"\n")
                    .arg(records)
                    .toUtf8());
        s.close();
        return s.setPermissions(s.permissions() | QFileDevice::ExeOwner) ? script : QString();
    }
    // What it was handed under the name `workName`: the path, and the bytes it found there; empty
    // when it was not (within 10 s: it is not waited for by the program that starts it).
    static QPair<QString, QByteArray> handedOver(const QString& records, const QString& workName) {
        const QString arg = records + QLatin1Char('/') + workName + QStringLiteral(".arg");
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(arg) && t.elapsed() < 10000) QTest::qWait(10);
        return {QString::fromUtf8(bytes(arg)), bytes(records + QLatin1Char('/') + workName + QStringLiteral(".content"))};
    }

    // A hand-over's path (HandOver) with its folder of its own written "*": "<Lib>/GDBOPEN/*/<name>";
    // any other path as it is.
    static QString handOverShape(const QString& path) {
        const QStringList parts = path.split(QLatin1Char('/'));
        if (parts.size() < 3 || parts[parts.size() - 3] != QLatin1String("GDBOPEN")) return path;
        QStringList shape = parts;
        shape[shape.size() - 2] = QStringLiteral("*");
        return shape.join(QLatin1Char('/'));
    }

private:
    // The next line it says that is `wanted` (the lines before it kept in said()); null when none
    // came within `ms`.
    template <typename Wanted>
    QString next(Wanted wanted, int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            while (p_.canReadLine()) {
                const QString line = QString::fromUtf8(p_.readLine()).chopped(1);
                said_ << line;
                if (wanted(line)) return line;
            }
            if (p_.state() == QProcess::NotRunning) break;
            QTest::qWait(5);
        }
        return QString();
    }

    QProcess p_;
    qint64 pid_ = 0;
    QStringList said_;
};
