#pragma once
// The GDB viewer program as a window starts it: the built program (Lib/TerravueViewer/TerravueViewer),
// set as [gdb] gdbviewer through a script that starts it as its own process (exec, with whatever the
// window hands it) with a stand-in for a clerk preloaded (tests/gis/viewer_probe.cpp). The test
// reads what its window shows, clicks in its drawing, finds its readers and ends it.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTest>

#include <csignal>
#include <cstdio>

#ifndef VZ_TERRAVUE_VIEWER   // (a test that does not start it)
#define VZ_TERRAVUE_VIEWER ""
#define VZ_VIEWER_PROBE ""
#endif

class ViewerProgram {
public:
    // Its script and the probe's folder under `dir`.
    explicit ViewerProgram(const QString& dir) : probe_(QDir(dir).filePath(QStringLiteral("probe"))) {
        QDir().mkpath(probe_);
        script_ = QDir(dir).filePath(QStringLiteral("terravue.sh"));
        QFile s(script_);
        if (s.open(QIODevice::WriteOnly))
            s.write(QStringLiteral("#!/bin/sh\nVZ_VIEWER_PROBE='%1' LD_PRELOAD='%2' exec '%3' \"$@\"\n")
                        .arg(probe_, QStringLiteral(VZ_VIEWER_PROBE), QStringLiteral(VZ_TERRAVUE_VIEWER))
                        .toUtf8());
        s.close();
        s.setPermissions(s.permissions() | QFileDevice::ExeOwner);
    }
    ~ViewerProgram() { end(SIGKILL); }
    ViewerProgram(const ViewerProgram&) = delete;
    ViewerProgram& operator=(const ViewerProgram&) = delete;

    // For [gdb] gdbviewer.
    QString program() const { return script_; }

    // Its process id once it has started (0 when it did not within `ms`).
    qint64 pid(int ms = 20000) {
        QElapsedTimer t;
        t.start();
        while (pid_ <= 0 && t.elapsed() < ms) {
            pid_ = read(QStringLiteral("pid")).toLongLong();
            if (pid_ <= 0) QTest::qWait(10);
        }
        return pid_;
    }
    // A request and its answer (null when none came within `ms`).
    QString ask(const QString& request, int ms = 30000) {
        QFile::remove(probe_ + QStringLiteral("/answer"));
        QFile part(probe_ + QStringLiteral("/request.part"));
        if (!part.open(QIODevice::WriteOnly)) return QString();
        part.write(request.toUtf8());
        part.close();
        std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(probe_ + QStringLiteral("/request")).constData());
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (QFile::exists(probe_ + QStringLiteral("/answer"))) return read(QStringLiteral("answer"));
            QTest::qWait(10);
        }
        return QString();
    }
    // Its window's title, and the rows of its layer list once it has any (within `ms`).
    QString title() { return ask(QStringLiteral("state")).section(QLatin1Char('\n'), 0, 0).mid(6); }
    QStringList layers(int ms = 30000) {
        QElapsedTimer t;
        t.start();
        QString rows;
        do {
            rows = ask(QStringLiteral("state")).section(QLatin1Char('\n'), 1, 1).mid(7);
            if (rows.isEmpty()) QTest::qWait(20);
        } while (rows.isEmpty() && t.elapsed() < ms);
        return rows.isEmpty() ? QStringList() : rows.split(QStringLiteral(" | "));
    }
    // A click in the middle of its drawing: the lines of its attribute box then, joined by " | ".
    QString click() { return ask(QStringLiteral("click")).mid(11); }

    // The processes it started that run (its readers).
    QList<qint64> readers() const {
        QList<qint64> children;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (number && running(pid) && parentOf(pid) == pid_) children << pid;
        }
        return children;
    }
    // Its readers killed; true once they have ended (false when it had none).
    bool endReaders() {
        const QList<qint64> pids = readers();
        for (const qint64 pid : pids) ::kill(pid_t(pid), SIGKILL);
        QElapsedTimer t;
        t.start();
        auto anyRunning = [&pids] {
            for (const qint64 pid : pids)
                if (running(pid)) return true;
            return false;
        };
        while (anyRunning() && t.elapsed() < 10000) QTest::qWait(10);
        return !pids.isEmpty() && !anyRunning();
    }
    // Sends it `signal`; true once it has ended.
    bool end(int signal) {
        if (pid_ <= 0 || !running(pid_)) return true;
        ::kill(pid_t(pid_), signal);
        QElapsedTimer t;
        t.start();
        while (running(pid_) && t.elapsed() < 10000) QTest::qWait(10);
        return !running(pid_);
    }

    // Whether the process runs: any of its threads (an ended one not yet reaped by its parent does
    // not; its descriptors are closed once its last thread has ended).
    static bool running(qint64 pid) {
        for (const QString& task : QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile f(QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(task));
            const QByteArray stat = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            const qsizetype after = stat.lastIndexOf(')');
            if (after > 0 && stat.size() > after + 2 && stat[after + 2] != 'Z' && stat[after + 2] != 'X') return true;
        }
        return false;
    }
    static qint64 parentOf(qint64 pid) {
        const QByteArray stat = statOf(pid);
        const qsizetype after = stat.lastIndexOf(')');
        return after > 0 ? stat.mid(after + 2).split(' ').value(1).toLongLong() : 0;
    }

private:
    static QByteArray statOf(qint64 pid) {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString read(const QString& name) const {
        QFile f(probe_ + QLatin1Char('/') + name);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QString probe_, script_;
    qint64 pid_ = 0;
};
