#include "Control/MagickBlockPool.h"

#include <wand/MagickWand.h>

// ---- ImageMagick's aligned memory ---------------------------------------------------------------

// Pixel caches, the library's row buffers and the bridge's band buffers are all at least this big
// at working size; smaller requests are the C library's business.
static constexpr size_t kSmallest = size_t(64) << 10;
// An erosion in bands holds about 10 MB at once at working size and 40 MB at the largest export
// size; a four-channel erosion at working size 40 to 55 MB.
static constexpr size_t kKeepAtMost = size_t(64) << 20;

BlockPool& magickBlockPool() {
    // Never destroyed: the library may free a block during the process's exit, after static
    // destructors have run. Its kept blocks stay reachable from here.
    static BlockPool* pool = new BlockPool(kSmallest, kKeepAtMost);
    return *pool;
}

extern "C" {
static void* acquireMagickBlock(const size_t size, const size_t alignment) {
    return magickBlockPool().acquire(size, alignment);
}
static void releaseMagickBlock(void* block) { magickBlockPool().release(block); }
}

void useBlockPoolForMagick() {
    static std::once_flag installed;
    std::call_once(installed, [] { SetMagickAlignedMemoryMethods(acquireMagickBlock, releaseMagickBlock); });
}
