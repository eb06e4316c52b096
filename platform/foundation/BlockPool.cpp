/*
 * Keeps freed large blocks in an oldest-first list and hands them out again. acquire first
 * searches that list under the mutex, else allocates fresh aligned memory. release either frees a
 * block or appends it, then drops the oldest until the byte limit holds. settle trims further,
 * down to the peak use seen since the last settle, and restarts that peak. Blocks being dropped
 * are collected under the lock and freed after it is released.
 */
#include "platform/foundation/BlockPool.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include <malloc.h>

BlockPool::BlockPool(size_t smallest, size_t keepAtMost) : smallest_(smallest), keepAtMost_(keepAtMost) {}

BlockPool::~BlockPool() {
    for (const Kept& k : kept_) std::free(k.block);
}

void* BlockPool::acquire(size_t size, size_t alignment) {
    // posix_memalign needs an alignment of at least sizeof(void*); raising it here covers both the
    // reuse and the fresh path.
    alignment = std::max(alignment, sizeof(void*));
    if (size >= smallest_) {
        std::lock_guard<std::mutex> lock(mutex_);
        // The smallest kept block that fits, but not one so large that most of it would idle.
        auto best = kept_.end();
        // A kept block qualifies if it fits, is at most twice the request and meets the alignment.
        // For a 3 MiB request a kept 4 MiB block qualifies, but an 8 MiB one does not, since 4 >
        // 3; the smallest qualifying block wins.
        for (auto k = kept_.begin(); k != kept_.end(); ++k)
            if (k->size >= size && k->size / 2 <= size && reinterpret_cast<uintptr_t>(k->block) % alignment == 0 &&
                (best == kept_.end() || k->size < best->size))
                best = k;
        if (best != kept_.end()) {
            void* block = best->block;
            keptBytes_ -= best->size;
            inUse_ += best->size;
            peakInUse_ = std::max(peakInUse_, inUse_);
            kept_.erase(best);
            return block;
        }
    }
    void* block = nullptr;
    // A zero-byte request asks for one byte.
    if (posix_memalign(&block, alignment, std::max<size_t>(size, 1)) != 0) return nullptr;
    // Counts what the allocator really gave: the same figure release reads back with
    // malloc_usable_size, so inUse_ rises and falls by equal amounts.
    const size_t usable = malloc_usable_size(block);
    if (usable >= smallest_) {
        std::lock_guard<std::mutex> lock(mutex_);
        inUse_ += usable;
        peakInUse_ = std::max(peakInUse_, inUse_);
    }
    return block;
}

void BlockPool::release(void* block) {
    if (!block) return;
    const size_t size = malloc_usable_size(block);
    // Small blocks, and blocks larger than the whole limit, are freed at once; only the large ones
    // were counted as in use.
    if (size < smallest_ || size > keepAtMost_) {
        if (size >= smallest_) {
            std::lock_guard<std::mutex> lock(mutex_);
            inUse_ -= std::min(inUse_, size);
        }
        std::free(block);
        return;
    }
    std::vector<void*> drop;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // min keeps the counter from wrapping below zero when a block this pool never counted
        // comes back.
        inUse_ -= std::min(inUse_, size);
        kept_.push_back({block, size});
        keptBytes_ += size;
        // The block just added is never dropped, since its own size is within keepAtMost_.
        shrinkTo(keepAtMost_, drop);
    }
    for (void* d : drop) std::free(d);
}

void BlockPool::settle() {
    std::vector<void*> drop;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Example: with keepAtMost_ at 512 MiB and a peak of 200 MiB in use since the last settle,
        // kept blocks are cut to 200 MiB; the peak then restarts from what is in use now.
        shrinkTo(std::min(keepAtMost_, peakInUse_), drop);
        peakInUse_ = inUse_;
    }
    for (void* d : drop) std::free(d);
}

void BlockPool::shrinkTo(size_t limit, std::vector<void*>& drop) {
    size_t oldest = 0;
    // Counts the oldest entries to drop, then erases them from the front in one step.
    while (keptBytes_ > limit && oldest < kept_.size()) {
        keptBytes_ -= kept_[oldest].size;
        drop.push_back(kept_[oldest].block);
        ++oldest;
    }
    kept_.erase(kept_.begin(), kept_.begin() + std::ptrdiff_t(oldest));
}

size_t BlockPool::keptBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return keptBytes_;
}

size_t BlockPool::keptBlocks() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return kept_.size();
}
