#pragma once
// What the window benchmarks measure besides time (included by bench_*.cpp): the window thread's
// longest time away from its event loop, its own processor time, and the process's memory.
#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>

namespace benchwin {

// Processor time of the calling thread: on a busy machine a thread also waits for a core, and
// this tells its own work apart from the wait.
inline double threadCpuMs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"), -1 when it cannot be read.
// A figure of /proc/<pid>/status in kB (pid 0: this process); -1 when it cannot be read.
inline qint64 statusKb(const char* key, qint64 pid = 0) {
    QFile f(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith(key)) return l.mid(int(qstrlen(key))).simplified().split(' ').value(0).toLongLong();
    return -1;
}

// Sets the peak resident memory (VmHWM) back to what is resident now.
inline void resetPeakMemory() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

inline double median(QList<double> v) {
    if (v.isEmpty()) return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A 1 ms timer on the window thread: the longest gap between two of its ticks is the longest time
// the thread was kept from its event loop (a tick is due every millisecond, so a gap is the time
// the thread spent in one piece of work, plus at most a millisecond); the thread's own processor
// time over that gap tells its work from a wait for a core. `onTick` runs on each tick (to end a
// wait).
struct Ticker {
    QElapsedTimer clock;
    QTimer timer;
    double last = 0, lastCpu = 0, longest = 0, longestCpu = 0;
    std::function<void()> onTick;
    Ticker() {
        clock.start();
        timer.setInterval(1);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            tick();
            if (onTick) onTick();
        });
    }
    double now() const { return clock.nsecsElapsed() / 1e6; }
    void tick() {
        const double t = now(), c = threadCpuMs();
        if (t - last > longest) {
            longest = t - last;
            longestCpu = c - lastCpu;
        }
        last = t;
        lastCpu = c;
    }
    // The longest gap counts from here on.
    void restart() {
        last = now();
        lastCpu = threadCpuMs();
        longest = longestCpu = 0;
        timer.start();
    }
    // Runs the event loop until `done` holds (checked on each tick) or `limitMs` has passed.
    bool runUntil(const std::function<bool()>& done, double limitMs) {
        QEventLoop loop;
        const double until = now() + limitMs;
        if (!timer.isActive()) restart();
        onTick = [&] {
            if (done() || now() > until) loop.quit();
        };
        if (!done()) loop.exec();
        onTick = nullptr;
        tick();
        return done();
    }
    void idle(double ms) {
        const double until = now() + ms;
        runUntil([&] { return now() > until; }, ms + 1000);
    }
};

} // namespace benchwin
