#pragma once
// ImageMagick's large aligned blocks, kept for reuse across erosions.

#include "platform/foundation/BlockPool.h"

// The process-wide pool ImageMagick's aligned blocks come from once installed.
BlockPool& magickBlockPool();
// Makes ImageMagick take its aligned memory from magickBlockPool(). Done once; call it while
// the library is not running (any later call does nothing).
void useBlockPoolForMagick();
