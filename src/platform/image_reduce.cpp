/*
 * Shrinks a picture, or a rectangle of it, to a target size by averaging the box of source pixels
 * that falls on each target pixel, and spreads such work over the global thread pool with the
 * calling thread taking part. reduced() reads 1-bit, 8-bit, RGB888 and 32-bit pixels as they are
 * and converts any other format to RGB32 first. Grey input gives a Grayscale8 result; colour input
 * gives RGB32 or, with the compact option, RGB888. The target rows are split into bands that
 * parallelFor hands out one at a time, and each band keeps its own column sums, so no job writes
 * another's rows. halved() is reduced() at half the size, rounded up.
 */
#include "platform/image_reduce.h"

#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <bit>
#include <memory>
#include <vector>

namespace ImageReduce {

// The formats reduced() reads without a conversion; RGB888 is read directly too but is tested for
// there on its own.
bool readsDirectly(QImage::Format f) {
    switch (f) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        return true;
    default:
        return false;
    }
}

namespace {


// Source pixels [from[t], to[t]) fall on target t; a target no source pixel falls on (an
// enlargement) takes the one pixel under it.
void spans(int sw, int tw, std::vector<int>& from, std::vector<int>& to) {
    // Worked for 5 source pixels on 2 targets: target 0 gets [0, 3), target 1 gets [3, 5). For 2
    // on 5 (an enlargement), targets 1, 3 and 4 get no span of their own and take pixels 0, 1 and
    // 1; the min with sw keeps every span inside the row.
    from.resize(size_t(tw));
    to.resize(size_t(tw));
    for (int t = 0; t < tw; ++t) {
        const qint64 a = (qint64(t) * sw + tw - 1) / tw;        // ceil(t * sw / tw)
        const qint64 b = (qint64(t + 1) * sw + tw - 1) / tw;
        if (b > a) {
            from[size_t(t)] = int(a);
            to[size_t(t)] = int(std::min<qint64>(b, sw));
        } else {
            const int x = int(std::min<qint64>(qint64(t) * sw / tw, sw - 1));
            from[size_t(t)] = x;
            to[size_t(t)] = x + 1;
        }
    }
}

// Opaque colours of a palette (index 0 and 1 for a 1-bit picture), 256 entries.
std::vector<QRgb> palette(const QImage& img) {
    // Entries past the colour table stay opaque black, and every colour is made opaque, so a
    // palette entry averages by its red, green and blue alone.
    std::vector<QRgb> t(256, 0xFF000000u);
    if (img.format() == QImage::Format_Grayscale8) {
        for (int v = 0; v < 256; ++v) t[size_t(v)] = qRgb(v, v, v);
        return t;
    }
    const QList<QRgb> ct = img.colorTable();
    for (int i = 0; i < std::min<int>(256, int(ct.size())); ++i) t[size_t(i)] = ct[i] | 0xFF000000u;
    if (ct.isEmpty() && (img.format() == QImage::Format_Mono || img.format() == QImage::Format_MonoLSB)) {
        t[0] = qRgb(0, 0, 0);   // Qt's default for a 1-bit picture without a table
        t[1] = qRgb(255, 255, 255);
    }
    return t;
}

bool paletteGrey(const QImage& img) {
    // For Indexed8 only the entries the table has are checked; a 1-bit picture checks its two.
    const int n = img.format() == QImage::Format_Indexed8 ? int(img.colorCount()) : 2;
    const std::vector<QRgb> t = palette(img);
    for (int i = 0; i < n; ++i)
        if (qRed(t[size_t(i)]) != qGreen(t[size_t(i)]) || qGreen(t[size_t(i)]) != qBlue(t[size_t(i)])) return false;
    return true;
}

// Ones among bits [a, b) of a 1-bit row (msb: the first pixel is the byte's top bit).
inline int onesIn(const uchar* s, int a, int b, bool msb) {
    int n = 0;
    int x = a;
    auto bit = [&](int i) { return msb ? (s[i >> 3] >> (7 - (i & 7))) & 1 : (s[i >> 3] >> (i & 7)) & 1; };
    // Single bits until x reaches a byte boundary, then whole bytes by popcount, which is the same
    // in either bit order, then the bits left over; for a = 3, b = 20 that is bits 3 to 7 singly,
    // bits 8 to 15 as one byte, bits 16 to 19 singly.
    for (; x < b && (x & 7); ++x) n += bit(x);
    for (; x + 8 <= b; x += 8) n += std::popcount(unsigned(s[x >> 3]));
    for (; x < b; ++x) n += bit(x);
    return n;
}

// next hands each index out exactly once, to whichever thread asks first. job points at the
// caller's function, which stays alive because the caller waits until helpers is back to 0.
struct SharedJobs {
    std::atomic<int> next{0};
    int count = 0;
    const std::function<void(int)>* job = nullptr;
    QMutex mutex;
    QWaitCondition idle;
    int helpers = 0;   // pool threads that took part and have not finished
    void work() {
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) (*job)(i);
    }
};

} // namespace

void parallelFor(int count, const std::function<void(int)>& job, int threads) {
    if (count <= 0) return;
    auto shared = std::make_shared<SharedJobs>();
    shared->count = count;
    shared->job = &job;
    QThreadPool* pool = QThreadPool::globalInstance();
    // threads at or below 0 means the machine's ideal count; a larger request is capped to it.
    const int most = threads > 0 ? std::min(threads, QThread::idealThreadCount()) : QThread::idealThreadCount();
    // The caller is one of the workers, so at most most - 1 helpers, and no more than count - 1: 3
    // jobs on 8 cores ask for 2 helpers.
    const int wanted = std::min(count - 1, std::max(0, most - 1));
    for (int k = 0; k < wanted; ++k) {
        {
            // Counted before tryStart, so a task that starts and finishes at once cannot bring the
            // count to 0 early; a refused start takes its count back and stops asking, leaving the
            // rest to the threads already going or to the caller alone.
            QMutexLocker lock(&shared->mutex);
            ++shared->helpers;
        }
        const bool taken = pool->tryStart([shared] {
            shared->work();
            QMutexLocker lock(&shared->mutex);
            if (--shared->helpers == 0) shared->idle.wakeAll();
        });
        if (!taken) {
            QMutexLocker lock(&shared->mutex);
            --shared->helpers;
            break;
        }
    }
    // The caller works through the indices too, then waits for every helper that started, so job
    // is never used after this returns.
    shared->work();
    QMutexLocker lock(&shared->mutex);
    while (shared->helpers > 0) shared->idle.wait(&shared->mutex);
}

// Grayscale8 always counts as grey; a 1-bit or palette picture only when every checked entry has
// equal red, green and blue.
bool isGrey(const QImage& img) {
    switch (img.format()) {
    case QImage::Format_Grayscale8:
        return true;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        return paletteGrey(img);
    default:
        return false;
    }
}

// The whole picture is the source.
QImage reduced(const QImage& img, const QSize& target) { return reduced(img, img.rect(), target); }

QImage reduced(const QImage& input, const QRect& source, const QSize& target, const Options& options) {
    if (input.isNull() || target.isEmpty()) return QImage();
    const bool packed = input.format() == QImage::Format_RGB888;
    // Any format outside those read directly is converted to RGB32 once, up front, so the loops
    // below meet only the layouts they handle.
    const QImage img = readsDirectly(input.format()) || packed ? input : input.convertToFormat(QImage::Format_RGB32);
    // A source rectangle lying wholly outside the picture gives a target filled with 0.
    const QRect src = source.intersected(img.rect());
    const bool grey = isGrey(img);
    // compact applies only to colour output; grey output always has one byte per pixel.
    const bool compact = options.compact && !grey;
    QImage out(target, grey ? QImage::Format_Grayscale8 : compact ? QImage::Format_RGB888 : QImage::Format_RGB32);
    if (out.isNull() || img.isNull()) return QImage();
    if (src.isEmpty()) {
        out.fill(0);
        return out;
    }
    // the scan's own resolution stays, as with QImage::scaled (callers read it from a reduced decode)
    out.setDotsPerMeterX(img.dotsPerMeterX());
    out.setDotsPerMeterY(img.dotsPerMeterY());
    const int tw = target.width(), th = target.height();
    std::vector<int> cx0, cx1, ry0, ry1;
    spans(src.width(), tw, cx0, cx1);
    spans(src.height(), th, ry0, ry1);
    const std::vector<QRgb> pal = palette(img);
    const QImage::Format f = img.format();
    const bool mono = f == QImage::Format_Mono || f == QImage::Format_MonoLSB;
    const bool msb = f == QImage::Format_Mono;
    const uchar* sbits = img.constBits();
    const qsizetype sbpl = img.bytesPerLine();
    uchar* obits = out.bits();
    const qsizetype obpl = out.bytesPerLine();
    const int left = src.left(), top = src.top();

    // one band of target rows per job; each job has its own sums
    const int bands = std::min(th, std::max(1, QThread::idealThreadCount() * 4));
    auto band = [&](int b) {
        // Band b covers rows [b * th / bands, (b + 1) * th / bands): 10 rows in 4 bands gives 0-2,
        // 2-5, 5-7 and 7-10.
        const int tyA = int(qint64(b) * th / bands), tyB = int(qint64(b + 1) * th / bands);
        std::vector<quint64> s0(static_cast<size_t>(tw)), s1, s2;
        if (!grey) {
            s1.resize(size_t(tw));
            s2.resize(size_t(tw));
        }
        for (int ty = tyA; ty < tyB; ++ty) {
            // s1 and s2 are empty for grey output, so those fills do nothing.
            std::fill(s0.begin(), s0.end(), 0);
            std::fill(s1.begin(), s1.end(), 0);
            std::fill(s2.begin(), s2.end(), 0);
            const int y0 = ry0[size_t(ty)], y1 = ry1[size_t(ty)];
            for (int y = y0; y < y1; ++y) {
                const uchar* s = sbits + (top + y) * sbpl;
                for (int t = 0; t < tw; ++t) {
                    const int a = left + cx0[size_t(t)], z = left + cx1[size_t(t)];
                    if (mono) {
                        // A 1-bit span is counted rather than read pixel by pixel: ones take
                        // palette entry 1, zeros entry 0.
                        const quint64 ones = quint64(onesIn(s, a, z, msb)), zeros = quint64(z - a) - ones;
                        const QRgb c0 = pal[0], c1 = pal[1];
                        if (grey) {
                            s0[size_t(t)] += ones * qRed(c1) + zeros * qRed(c0);
                        } else {
                            s0[size_t(t)] += ones * qRed(c1) + zeros * qRed(c0);
                            s1[size_t(t)] += ones * qGreen(c1) + zeros * qGreen(c0);
                            s2[size_t(t)] += ones * qBlue(c1) + zeros * qBlue(c0);
                        }
                    } else if (f == QImage::Format_Grayscale8) {
                        quint64 v = 0;
                        for (int x = a; x < z; ++x) v += s[x];
                        s0[size_t(t)] += v;
                    } else if (f == QImage::Format_Indexed8) {
                        quint64 r = 0, g = 0, bl = 0;
                        for (int x = a; x < z; ++x) {
                            const QRgb c = pal[s[x]];
                            r += qRed(c);
                            g += qGreen(c);
                            bl += qBlue(c);
                        }
                        s0[size_t(t)] += r;
                        if (!grey) {
                            s1[size_t(t)] += g;
                            s2[size_t(t)] += bl;
                        }
                    } else if (packed) {
                        quint32 r = 0, g = 0, bl = 0;
                        for (int x = a; x < z; ++x) {
                            r += s[3 * x];
                            g += s[3 * x + 1];
                            bl += s[3 * x + 2];
                        }
                        s0[size_t(t)] += r;
                        s1[size_t(t)] += g;
                        s2[size_t(t)] += bl;
                    } else {
                        // Only the colour channels of each 32-bit pixel are read; ARGB32's alpha
                        // byte is dropped.
                        const QRgb* p = reinterpret_cast<const QRgb*>(s);
                        quint32 r = 0, g = 0, bl = 0;   // at most a few thousand pixels per row span
                        for (int x = a; x < z; ++x) {
                            const QRgb c = p[x];
                            r += (c >> 16) & 0xFF;
                            g += (c >> 8) & 0xFF;
                            bl += c & 0xFF;
                        }
                        s0[size_t(t)] += r;
                        s1[size_t(t)] += g;
                        s2[size_t(t)] += bl;
                    }
                }
            }
            uchar* o = obits + ty * obpl;
            // n is the number of source pixels in the box, and adding n / 2 rounds to nearest: a
            // 1-bit box of 3 pixels, 2 of them white (255) and 1 black, sums to 510, and (510 + 1)
            // / 3 = 170.
            const quint64 rows = quint64(y1 - y0);
            for (int t = 0; t < tw; ++t) {
                const quint64 n = rows * quint64(cx1[size_t(t)] - cx0[size_t(t)]);
                if (grey) {
                    o[t] = uchar((s0[size_t(t)] + n / 2) / n);
                } else if (compact) {
                    o[3 * t] = uchar((s0[size_t(t)] + n / 2) / n);
                    o[3 * t + 1] = uchar((s1[size_t(t)] + n / 2) / n);
                    o[3 * t + 2] = uchar((s2[size_t(t)] + n / 2) / n);
                } else {
                    reinterpret_cast<QRgb*>(o)[t] = qRgb(int((s0[size_t(t)] + n / 2) / n),
                                                         int((s1[size_t(t)] + n / 2) / n),
                                                         int((s2[size_t(t)] + n / 2) / n));
                }
            }
        }
    };
    // options.threads caps the threads parallelFor may use.
    parallelFor(bands, band, options.threads);
    return out;
}

QImage halved(const QImage& img, const Options& options) {
    if (img.isNull()) return QImage();
    // Rounded up, so a 5 x 3 picture becomes 3 x 2 and an odd last column or row still has a
    // target pixel.
    return reduced(img, img.rect(), QSize((img.width() + 1) / 2, (img.height() + 1) / 2), options);
}

} // namespace ImageReduce
