#include "platform/image_memory.h"
#include "platform/image_reduce.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace ImageMemory {

namespace {

constexpr qsizetype kLarge = qsizetype(8) << 20;   // smaller pictures are plain QImages
constexpr size_t kHugePage = size_t(2) << 20;
constexpr qint64 kKeepMs = 4000;                    // how long an unused block waits for reuse
constexpr int kMaxBlocks = 3;
constexpr qint64 kMaxStored = qint64(3) << 30;

struct Block {
    void* p = nullptr;
    size_t capacity = 0;
    qint64 since = 0;   // ms on the store's clock when it came back
};

// What a picture made here carries to its clean-up.
struct Owned {
    void* p;
    size_t capacity;
};

struct Store {
    std::mutex m;
    std::vector<Block> idle;
    qint64 bytes = 0;
    bool trimPlanned = false;
    QElapsedTimer clock;
    Store() { clock.start(); }
};

Store& store() {
    static Store* s = new Store;   // lives to the end of the process: clean-ups may run that late
    return *s;
}

quintptr pageSize() {
    static const quintptr page = quintptr(sysconf(_SC_PAGESIZE));
    return page;
}

// The first and the past-the-last address of the whole pages within [from, to) (the second not
// above the first when there are none).
std::pair<quintptr, quintptr> wholePages(const uchar* from, const uchar* to) {
    const quintptr page = pageSize();
    return {(quintptr(from) + page - 1) / page * page, quintptr(to) / page * page};
}

void freeBlocksElsewhere(std::vector<Block> blocks) {
    if (blocks.empty()) return;
    auto job = [blocks = std::move(blocks)] {
        for (const Block& b : blocks) std::free(b.p);
    };
    if (QCoreApplication::instance()) QThreadPool::globalInstance()->start(job);
    else job();
}

// Takes out the blocks that waited too long (all of them with `all`). Called with the lock held.
std::vector<Block> takeExpired(Store& s, bool all) {
    std::vector<Block> out;
    const qint64 now = s.clock.elapsed();
    for (auto it = s.idle.begin(); it != s.idle.end();) {
        if (all || now - it->since >= kKeepMs) {
            s.bytes -= qint64(it->capacity);
            out.push_back(*it);
            it = s.idle.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

void planTrim() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [] {
            QTimer::singleShot(int(kKeepMs) + 50, QCoreApplication::instance(), [] {
                Store& s = store();
                std::vector<Block> gone;
                bool again = false;
                {
                    std::lock_guard<std::mutex> lock(s.m);
                    gone = takeExpired(s, false);
                    again = !s.idle.empty();
                    s.trimPlanned = again;
                }
                freeBlocksElsewhere(std::move(gone));
                if (again) planTrim();
            });
        },
        Qt::QueuedConnection);
}

void giveBack(void* info) {
    Owned* o = static_cast<Owned*>(info);
    const Block b{o->p, o->capacity, 0};
    delete o;
    Store& s = store();
    std::vector<Block> gone;
    bool kept = false, plan = false;
    {
        std::lock_guard<std::mutex> lock(s.m);
        gone = takeExpired(s, false);
        if (int(s.idle.size()) < kMaxBlocks && s.bytes + qint64(b.capacity) <= kMaxStored) {
            Block k = b;
            k.since = s.clock.elapsed();
            s.idle.push_back(k);
            s.bytes += qint64(b.capacity);
            kept = true;
            plan = !s.trimPlanned;
            s.trimPlanned = true;
        }
    }
    if (!kept) gone.push_back(b);
    freeBlocksElsewhere(std::move(gone));
    if (plan) planTrim();
}

} // namespace

QImage allocate(const QSize& size, QImage::Format format, bool* fresh) {
    if (fresh) *fresh = true;
    if (size.isEmpty() || format == QImage::Format_Invalid) return QImage();
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const qsizetype bpl = ((qsizetype(size.width()) * depth + 31) / 32) * 4;   // 32-bit aligned rows
    const qsizetype bytes = bpl * size.height();
    if (bytes < kLarge || bpl > qsizetype(INT_MAX)) return QImage(size, format);
    Block found;
    std::vector<Block> gone;
    {
        Store& s = store();
        std::lock_guard<std::mutex> lock(s.m);
        gone = takeExpired(s, false);
        // the smallest block that holds the picture without wasting much of itself
        auto best = s.idle.end();
        for (auto it = s.idle.begin(); it != s.idle.end(); ++it)
            if (it->capacity >= size_t(bytes) && it->capacity <= size_t(bytes) + size_t(bytes) / 4 + kHugePage
                && (best == s.idle.end() || it->capacity < best->capacity))
                best = it;
        if (best != s.idle.end()) {
            found = *best;
            s.bytes -= qint64(best->capacity);
            s.idle.erase(best);
        } else if (!s.idle.empty()) {
            // none fits: what waits goes back, so the new picture finds the memory free
            std::vector<Block> all = takeExpired(s, true);
            gone.insert(gone.end(), all.begin(), all.end());
        }
    }
    // blocks given back before a new one is asked of the system
    for (const Block& b : gone) std::free(b.p);
    if (found.p && fresh) *fresh = false;
    if (!found.p) {
        found.capacity = (size_t(bytes) + kHugePage - 1) / kHugePage * kHugePage;
        if (posix_memalign(&found.p, kHugePage, found.capacity) != 0 || !found.p) return QImage();
        ::madvise(found.p, found.capacity, MADV_HUGEPAGE);   // a hint: else the picture is made of small pages
    }
    Owned* info = new Owned{found.p, found.capacity};
    QImage img(static_cast<uchar*>(found.p), size.width(), size.height(), bpl, format, giveBack, info);
    if (img.isNull()) giveBack(info);
    return img;
}

void makePagesReady(QImage& image) {
    if (image.isNull() || image.sizeInBytes() < kLarge) return;
    const quintptr page = pageSize();
    const uchar* bits = image.bits();
    const auto [start, end] = wholePages(bits, bits + image.sizeInBytes());
    if (end <= start) return;
    // Writable without being written, in a few parts side by side: the system clears every new
    // page, which for a gigabyte takes one core most of a second on some machines. All cores but
    // one, which is left to the window thread; where the system cannot, the threads that fill the
    // picture fault the pages in.
    const int parts = std::max(2, QThread::idealThreadCount() - 1);
    const quintptr chunk = ((end - start) / quintptr(parts) + page - 1) / page * page;
    ImageReduce::parallelFor(parts, [&](int i) {
        const quintptr a = start + quintptr(i) * chunk;
        const quintptr b = std::min(end, a + chunk);
        if (b > a) ::madvise(reinterpret_cast<void*>(a), size_t(b - a), MADV_POPULATE_WRITE);
    }, parts);
}

void givePagesBack(const uchar* from, const uchar* to) {
    const auto [a, b] = wholePages(from, to);
    if (b > a) ::madvise(reinterpret_cast<void*>(a), size_t(b - a), MADV_DONTNEED);
}

void releaseElsewhere(QImage image) {
    if (image.isNull() || image.sizeInBytes() < kLarge || !image.isDetached()) return;
    QThreadPool::globalInstance()->start([img = std::move(image)]() mutable { img = QImage(); });
}

qint64 storedBytes() {
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.m);
    return s.bytes;
}

void trim() {
    Store& s = store();
    std::vector<Block> gone;
    {
        std::lock_guard<std::mutex> lock(s.m);
        gone = takeExpired(s, true);
    }
    for (const Block& b : gone) std::free(b.p);
}

} // namespace ImageMemory
