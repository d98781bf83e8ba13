#pragma once
// Scan files and the shell's copy and move for the store benchmarks (included by bench_*.cpp).
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstring>

namespace benchfiles {

// One result line: "name: value unit".
inline void line(const QString& name, double value, const char* unit) {
    std::printf("%s: %.3f %s\n", qPrintable(name), value, unit);
    std::fflush(stdout);
}

// `files` scans "scanNNNN.jpg" of `bytes` pseudo-random bytes each in a fresh dir, then sync.
// With `twins` every file has the same bytes.
inline void makeScans(const QString& dir, int files, qint64 bytes, quint32 seed = 12345, bool twins = false) {
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    QByteArray block(1 << 20, Qt::Uninitialized);
    quint32 x = seed;
    for (int i = 0; i < files; ++i) {
        if (twins) x = seed;
        QFile f(QStringLiteral("%1/scan%2.jpg").arg(dir).arg(i, 4, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(f.fileName()));
        for (qint64 left = bytes; left > 0;) {
            for (int k = 0; k < block.size(); k += 4) {
                x = x * 1664525u + 1013904223u;
                std::memcpy(block.data() + k, &x, 4);
            }
            const qint64 n = qMin<qint64>(left, block.size());
            f.write(block.constData(), n);
            left -= n;
        }
    }
    QProcess::execute(QStringLiteral("sync"), {});
}

// The scans of a dir, by name.
inline QStringList scansIn(const QString& dir) {
    QStringList out;
    for (const QString& n : QDir(dir).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
        out << dir + QLatin1Char('/') + n;
    return out;
}

// `command` ("cp" or "mv") of every source into a fresh dst, then sync; seconds.
inline double shellSync(const QString& command, const QStringList& sources, const QString& dst) {
    QDir(dst).removeRecursively();
    QDir().mkpath(dst);
    QProcess::execute(QStringLiteral("sync"), {});
    QElapsedTimer t;
    t.start();
    QStringList args = sources;
    args << dst + QLatin1Char('/');
    if (QProcess::execute(command, args) != 0) qFatal("%s failed", qPrintable(command));
    if (QProcess::execute(QStringLiteral("sync"), {}) != 0) qFatal("sync failed");
    return t.nsecsElapsed() / 1e9;
}

} // namespace benchfiles
