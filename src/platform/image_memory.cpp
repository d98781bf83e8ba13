#include "platform/image_memory.h"

#include <QThreadPool>

#include <cstdlib>
#include <sys/mman.h>

namespace ImageMemory {

namespace {
constexpr qsizetype kLarge = qsizetype(8) << 20;
constexpr size_t kHugePage = size_t(2) << 20;

void freeBlock(void* p) { std::free(p); }
} // namespace

QImage allocate(const QSize& size, QImage::Format format) {
    if (size.isEmpty() || format == QImage::Format_Invalid) return QImage();
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const qsizetype bpl = ((qsizetype(size.width()) * depth + 31) / 32) * 4;   // 32-bit aligned rows
    const qsizetype bytes = bpl * size.height();
    if (bytes < kLarge || bpl > qsizetype(INT_MAX)) return QImage(size, format);
    const size_t rounded = (size_t(bytes) + kHugePage - 1) / kHugePage * kHugePage;
    void* p = nullptr;
    if (posix_memalign(&p, kHugePage, rounded) != 0 || !p) return QImage();
    ::madvise(p, rounded, MADV_HUGEPAGE);   // a hint: without it the picture is made of small pages
    QImage img(static_cast<uchar*>(p), size.width(), size.height(), bpl, format, freeBlock, p);
    if (img.isNull()) std::free(p);
    return img;
}

void releaseElsewhere(QImage image) {
    if (image.isNull() || image.sizeInBytes() < kLarge || !image.isDetached()) return;
    QThreadPool::globalInstance()->start([img = std::move(image)]() mutable { img = QImage(); });
}

} // namespace ImageMemory
