#pragma once
// Large aligned blocks kept for reuse. Big pictures and the erosion's pixel buffers are asked for
// again and again at the same few sizes; on these machines the first touch of each fresh 4 KiB
// page costs more than the arithmetic done on it, so handing back pages already touched pays.

#include <cstddef>
#include <mutex>
#include <vector>

class BlockPool {
public:
    // Blocks smaller than `smallest` bytes go straight to the C library. At most `keepAtMost`
    // bytes are ever kept.
    BlockPool(size_t smallest, size_t keepAtMost);
    ~BlockPool(); // frees what it keeps
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // A block of at least `size` bytes aligned to `alignment` (a power of two), or nullptr.
    void* acquire(size_t size, size_t alignment);
    // Takes back any block of the malloc family, this pool's or not; nullptr does nothing.
    void release(void* block);
    // Frees the kept blocks beyond the most that was in use at once since the last settle, so
    // between erosions the pool keeps no more than the last erosion needed.
    void settle();

    size_t keptBytes() const;
    size_t keptBlocks() const;

private:
    struct Kept {
        void* block;
        size_t size;
    };
    // Frees the oldest kept blocks until at most `limit` bytes are kept. Under mutex_; the
    // blocks go to `drop`, to be freed outside it.
    void shrinkTo(size_t limit, std::vector<void*>& drop);

    const size_t smallest_, keepAtMost_;
    mutable std::mutex mutex_;
    std::vector<Kept> kept_; // oldest first
    size_t keptBytes_ = 0;
    size_t inUse_ = 0, peakInUse_ = 0; // large blocks handed out and not yet taken back
};
