#pragma once
// What may be large is let go of off the window thread: a model of hundreds of megabytes (its
// coordinate blocks, its kept values) and the memory file a reader wrote it into. When the hold let
// go of was the last, the memory goes back to the system on a thread of Qt's pool, where the
// kernel's tens of milliseconds for 500 MB hold nobody up.
#include <QThreadPool>

#include <memory>
#include <utility>

namespace Gis {

// Lets go of `held` (left empty) on a thread of the pool; here only when there is no pool (the
// program ending).
template <typename T>
void letGoElsewhere(std::shared_ptr<T>& held) {
    std::shared_ptr<const void> moved = std::move(held);   // (held is left empty)
    if (!moved) return;
    if (QThreadPool* pool = QThreadPool::globalInstance()) pool->start([moved = std::move(moved)]() mutable { moved.reset(); });
}

} // namespace Gis
