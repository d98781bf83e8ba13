#include "platform/image_memory.h"
#include "platform/image_reduce.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace ImageMemory {

namespace {

constexpr qsizetype kMedium = qsizetype(1) << 20;  // smaller pictures are plain QImages
constexpr qsizetype kLarge = qsizetype(8) << 20;   // whole scans; below, the window's pieces and views
constexpr quintptr kTouchChunk = quintptr(4) << 20; // pages made ready in one piece of work
constexpr size_t kHugePage = size_t(2) << 20;
constexpr qint64 kKeepMs = 4000;                    // how long an unused block waits for reuse
constexpr int kMaxBlocks = 3;                       // large blocks kept
constexpr qint64 kMaxStored = qint64(3) << 30;
constexpr int kMaxMediumBlocks = 8;                 // medium blocks kept, beside the large ones
constexpr qint64 kMaxMediumStored = qint64(48) << 20;

bool isLarge(size_t capacity) { return capacity >= size_t(kLarge); }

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
    qint64 bytes = 0;         // in idle blocks, large and medium
    qint64 mediumBytes = 0;   // in idle medium blocks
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

// Has the system give the pages within [a, b) (page-aligned) of a picture: each page takes a write
// that leaves its contents as they are (an atomic add of nothing, which a writer storing to the
// same word at once cannot lose). With `writer`, the pages below where it has got to are skipped:
// they are its own. A page fault holds no lock of the whole address space (a request to make a
// range ready holds one for as long as the system takes, and every thread that maps memory, the
// window's too, would wait behind it).
void touchPages(quintptr a, quintptr b, const std::atomic<quintptr>* writer = nullptr) {
    const quintptr page = pageSize();
    quintptr at = a;
    while (at < b) {
        if (writer) {
            const quintptr w = writer->load(std::memory_order_relaxed);
            if (at < w) {
                at = (w + page - 1) / page * page;
                continue;
            }
        }
        std::atomic_ref<quint32>(*reinterpret_cast<quint32*>(at)).fetch_add(0, std::memory_order_relaxed);
        at += page;
    }
}

void freeBlocksElsewhere(std::vector<Block> blocks) {
    if (blocks.empty()) return;
    auto job = [blocks = std::move(blocks)] {
        for (const Block& b : blocks) std::free(b.p);
    };
    if (QCoreApplication::instance()) QThreadPool::globalInstance()->start(job);
    else job();
}

// Takes the block at `it` out of the idle ones. Called with the lock held.
std::vector<Block>::iterator takeOut(Store& s, std::vector<Block>::iterator it) {
    s.bytes -= qint64(it->capacity);
    if (!isLarge(it->capacity)) s.mediumBytes -= qint64(it->capacity);
    return s.idle.erase(it);
}

// Takes out the blocks that waited too long (with `allLarge`, every large one too). Called with the
// lock held.
std::vector<Block> takeExpired(Store& s, bool allLarge, bool allMedium = false) {
    std::vector<Block> out;
    const qint64 now = s.clock.elapsed();
    for (auto it = s.idle.begin(); it != s.idle.end();) {
        const bool large = isLarge(it->capacity);
        if ((large && allLarge) || (!large && allMedium) || now - it->since >= kKeepMs) {
            out.push_back(*it);
            it = takeOut(s, it);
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
        const bool large = isLarge(b.capacity);
        const int sameKind = int(std::count_if(s.idle.begin(), s.idle.end(),
                                               [&](const Block& k) { return isLarge(k.capacity) == large; }));
        const bool room = large ? sameKind < kMaxBlocks && s.bytes - s.mediumBytes + qint64(b.capacity) <= kMaxStored
                                : sameKind < kMaxMediumBlocks && s.mediumBytes + qint64(b.capacity) <= kMaxMediumStored;
        if (room) {
            Block k = b;
            k.since = s.clock.elapsed();
            s.idle.push_back(k);
            s.bytes += qint64(b.capacity);
            if (!large) s.mediumBytes += qint64(b.capacity);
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
    if (bytes < kMedium || bpl > qsizetype(INT_MAX)) return QImage(size, format);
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
            takeOut(s, best);
        } else if (bytes >= kLarge) {
            // none fits a scan: the large blocks that wait go back, so it finds the memory free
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
    uchar* bits = image.bits();
    const auto [start, end] = wholePages(bits, bits + image.sizeInBytes());
    if (end <= start) return;
    // In pieces of a few megabytes taken in turn by the caller and the cores that are free now
    // (the window's is left to it): the system clears every new page, which for a gigabyte takes
    // one core most of a second on some machines, and on a busy machine more threads would only
    // take the cores from the window and the other programs.
    const int cores = QThread::idealThreadCount();
    const int parts = std::clamp(idleCores() - 1, 1, std::max(1, cores - 1));
    std::atomic<quintptr> next{start};
    ImageReduce::parallelFor(parts, [&](int) {
        for (quintptr a = next.fetch_add(kTouchChunk); a < end; a = next.fetch_add(kTouchChunk))
            touchPages(a, std::min(end, a + kTouchChunk));
    }, parts);
}

namespace {
std::atomic<int> idleCoresGiven{-1};
}

void setIdleCores(int n) { idleCoresGiven = n < 0 ? -1 : std::min(n, QThread::idealThreadCount()); }

int idleCores() {
    if (const int given = idleCoresGiven.load(std::memory_order_relaxed); given >= 0) return given;
    // read at most every few milliseconds: large work asks before each of its parts
    static std::atomic<qint64> readAt{-1000};
    static std::atomic<int> last{0};
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    const int cores = QThread::idealThreadCount();
    const qint64 now = clock.elapsed();
    if (now - readAt.load(std::memory_order_relaxed) < 5) return last.load(std::memory_order_relaxed);
    int idle = cores;
    QFile f(QStringLiteral("/proc/loadavg"));
    if (f.open(QIODevice::ReadOnly)) {
        // "0.52 0.58 0.59 3/467 12345": the fourth field counts the threads running or ready now,
        // the reader included
        const QList<QByteArray> fields = f.read(128).split(' ');
        bool ok = false;
        const int running = fields.value(3).split('/').value(0).toInt(&ok);
        if (ok) idle = std::clamp(cores - (running - 1), 0, cores);
    }
    last.store(idle, std::memory_order_relaxed);
    readAt.store(now, std::memory_order_relaxed);
    return idle;
}

int workersNow() { return std::max(1, idleCores()); }

struct PagesAhead::State {
    std::mutex m;
    std::condition_variable moved;
    quintptr start = 0, end = 0;
    std::atomic<quintptr> written{0};   // the writer has written everything below this
    quintptr wakeAt = 0;                // the writer wakes the helpers when it passes this (its own)
    std::atomic<size_t> next{0};        // the next chunk a helper takes
    std::atomic_bool stop{false};
    int running = 0;                    // helpers not finished (under m)
    std::condition_variable finished;

    static constexpr quintptr kChunk = kTouchChunk;
    static constexpr quintptr kLead = quintptr(64) << 20;   // how far ahead of the writer
    static constexpr quintptr kWakeStep = quintptr(16) << 20;   // the writer wakes the helpers this often

    size_t chunks() const { return size_t((end - start + kChunk - 1) / kChunk); }
    void work() {
        for (size_t c = next.fetch_add(1); c < chunks() && !stop; c = next.fetch_add(1)) {
            const quintptr a = start + quintptr(c) * kChunk, b = std::min(end, a + kChunk);
            {
                std::unique_lock<std::mutex> lock(m);
                moved.wait(lock, [&] { return stop || written.load() + kLead >= a; });
            }
            if (stop) break;
            if (written.load() >= b) continue;   // the writer got there first
            touchPages(a, b, &written);
        }
        std::lock_guard<std::mutex> lock(m);
        if (--running == 0) finished.notify_all();
    }
};

PagesAhead::~PagesAhead() { finish(); }

void PagesAhead::start(QImage& image, int helpers) {
    finish();
    if (image.isNull() || image.sizeInBytes() < kLarge || helpers <= 0 || !QCoreApplication::instance()) return;
    uchar* bits = image.bits();
    const auto [start, end] = wholePages(bits, bits + image.sizeInBytes());
    if (end <= start) return;
    state_ = std::make_shared<State>();
    State& s = *state_;
    s.start = start;
    s.end = end;
    s.written = start;
    s.wakeAt = start + State::kWakeStep;
    for (int i = 0; i < helpers; ++i) {
        {
            std::lock_guard<std::mutex> lock(s.m);
            ++s.running;
        }
        if (!QThreadPool::globalInstance()->tryStart([st = state_] { st->work(); })) {
            std::lock_guard<std::mutex> lock(s.m);
            --s.running;
            break;
        }
        ++started_;
    }
}

void PagesAhead::finish() {
    if (!state_) return;
    State& s = *state_;
    {
        std::unique_lock<std::mutex> lock(s.m);
        s.stop = true;
        s.moved.notify_all();
        s.finished.wait(lock, [&] { return s.running == 0; });
    }
    state_.reset();
    started_ = 0;
}

void PagesAhead::reached(const uchar* to) {
    if (!state_) return;
    State& s = *state_;
    const quintptr at = quintptr(to);
    s.written.store(at, std::memory_order_relaxed);
    if (at < s.wakeAt) return;   // wakeAt is the writer's own: only it moves it
    std::lock_guard<std::mutex> lock(s.m);
    s.wakeAt = at + State::kWakeStep;
    s.moved.notify_all();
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
        gone = takeExpired(s, true, true);
    }
    for (const Block& b : gone) std::free(b.p);
}

} // namespace ImageMemory
