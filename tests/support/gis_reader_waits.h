#pragma once
// Waiting on the survey-file reader process in tests: for it to start, and for it to be gone.
// Both run the event loop meanwhile (the viewer reaps its reader there).
#include "gis/gis_read_process.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

#include <csignal>

#include <sys/types.h>

inline bool processExists(qint64 pid) {
    return pid > 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)) && ::kill(pid_t(pid), 0) == 0;
}

// Whether the process is gone (reaped) within `ms`.
inline bool waitGone(qint64 pid, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (processExists(pid) && t.elapsed() < ms) QTest::qWait(20);
    return !processExists(pid);
}

// The reader's process id once it has one (0 when none came within 10 s).
inline qint64 waitStarted(const GisReadProcess& r) {
    QElapsedTimer t;
    t.start();
    while (r.processId() <= 0 && t.elapsed() < 10000) QTest::qWait(5);
    return r.processId();
}

// The reader the viewer uses now sent `signal` (a crash, a kill) and gone; false when there was
// none or it did not go.
inline bool endReader(const GisReadProcess& r, int signal) {
    const qint64 pid = r.processId();
    return pid > 0 && ::kill(pid_t(pid), signal) == 0 && waitGone(pid);
}
