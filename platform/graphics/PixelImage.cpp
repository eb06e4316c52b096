#include "platform/graphics/PixelImage.h"

#include "platform/foundation/BlockPool.h"
#include "platform/foundation/ParallelFor.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <sys/mman.h>

static_assert(std::endian::native == std::endian::little, "Native layout assumes a little-endian machine");

namespace {

constexpr size_t kHuge = size_t(2) << 20;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kReuseBlocks = false; // every picture fresh, so a use after free is still caught
#else
constexpr bool kReuseBlocks = true;
#endif

// Large pictures' memory, kept for the next picture of about the same size. A slider step makes
// the same few pictures again; without this each of them would be fresh pages from the system
// (whether the C library reuses such blocks depends on its history), and touching fresh pages
// costs more than the step's arithmetic. Bounded: about two pictures of the largest saved size.
BlockPool& pixelBlockPool() {
    // Never destroyed: a picture may outlive static destructors (one held by a worker at exit).
    static BlockPool* pool = new BlockPool(2 * kHuge, size_t(96) << 20);
    return *pool;
}

// Large pictures live on huge pages: first touches of fresh memory dominate the cost of
// big canvases otherwise (one fault per 4 KiB page). Their zeroing is shared among threads.
uint8_t* allocate(size_t total, bool zeroed) {
    if (total < 2 * kHuge) return static_cast<uint8_t*>(zeroed ? std::calloc(total, 1) : std::malloc(total));
    void* p = nullptr;
    if (kReuseBlocks) {
        p = pixelBlockPool().acquire(total, kHuge);
        if (!p) return nullptr;
    } else if (posix_memalign(&p, kHuge, total) != 0) {
        return nullptr;
    }
    madvise(p, total, MADV_HUGEPAGE); // nothing new for a block used before
    if (zeroed) clearBytes(p, total);
    return static_cast<uint8_t*>(p);
}

} // namespace

void clearBytes(void* bytes, size_t count) {
    constexpr size_t kSlice = size_t(1) << 20;
    auto* p = static_cast<uint8_t*>(bytes);
    if (count < 2 * kSlice) {
        std::memset(p, 0, count);
        return;
    }
    parallelFor(0, int((count + kSlice - 1) / kSlice), [&](int from, int to) {
        const size_t begin = size_t(from) * kSlice, end = std::min(count, size_t(to) * kSlice);
        std::memset(p + begin, 0, end - begin);
    }, 1);
}

void PixelImage::FreeBytes::operator()(uint8_t* p) const {
    if (kReuseBlocks) {
        pixelBlockPool().release(p); // small blocks go straight back to the C library
    } else {
        std::free(p);
    }
}

int bytesPerPixel(PixelLayout layout) { return layout == PixelLayout::Gray8 ? 1 : 4; }

ChannelOffsets channelOffsets(PixelLayout layout) {
    switch (layout) {
    case PixelLayout::Native: return {2, 1, 0, 3}; // little-endian 0xAARRGGBB
    case PixelLayout::WorkingARGB: return {1, 2, 3, 0};
    case PixelLayout::ExportRGBA: return {0, 1, 2, 3};
    case PixelLayout::Gray8: break;
    }
    return {0, 0, 0, 0};
}

std::shared_ptr<PixelImage> PixelImage::create(int width, int height, PixelLayout layout, int bytesPerRow) {
    return make(width, height, layout, bytesPerRow, true);
}

std::shared_ptr<PixelImage> PixelImage::createForOverwrite(int width, int height, PixelLayout layout,
                                                           int bytesPerRow) {
    return make(width, height, layout, bytesPerRow, false);
}

std::shared_ptr<PixelImage> PixelImage::make(int width, int height, PixelLayout layout, int bytesPerRow,
                                             bool zeroed) {
    if (width <= 0 || height <= 0) return nullptr;
    long long minRow = (long long)width * bytesPerPixel(layout);
    if (minRow > std::numeric_limits<int>::max()) return nullptr;
    if (bytesPerRow == 0) bytesPerRow = int(minRow);
    if (bytesPerRow < minRow) return nullptr;
    size_t total = size_t(bytesPerRow) * size_t(height);
    if (total / size_t(height) != size_t(bytesPerRow)) return nullptr;
    std::unique_ptr<uint8_t[], FreeBytes> data(allocate(total, zeroed));
    if (!data) return nullptr;
    std::shared_ptr<PixelImage> img(new PixelImage);
    img->width_ = width;
    img->height_ = height;
    img->bytesPerRow_ = bytesPerRow;
    img->layout_ = layout;
    img->data_ = std::move(data);
    return img;
}

Pixel PixelImage::pixelAt(int x, int y) const {
    const uint8_t* p = row(y) + size_t(x) * bytesPerPixel(layout_);
    if (layout_ == PixelLayout::Gray8) return {p[0], p[0], p[0], 255};
    ChannelOffsets o = channelOffsets(layout_);
    return {p[o.r], p[o.g], p[o.b], p[o.a]};
}

void PixelImage::setPixel(int x, int y, Pixel px) {
    uint8_t* p = mutableRow(y) + size_t(x) * bytesPerPixel(layout_);
    if (layout_ == PixelLayout::Gray8) {
        p[0] = greyLevel(px.r, px.g, px.b);
        return;
    }
    ChannelOffsets o = channelOffsets(layout_);
    p[o.r] = px.r;
    p[o.g] = px.g;
    p[o.b] = px.b;
    p[o.a] = px.a;
}

ImageRef convertImage(const ImageRef& img, PixelLayout layout, int bytesPerRow) {
    if (!img) return nullptr;
    auto out = PixelImage::createForOverwrite(img->width(), img->height(), layout, bytesPerRow);
    if (!out) return nullptr;
    const int w = img->width();
    const PixelLayout from = img->layout();
    PixelImage* dst = out.get();
    const size_t n = size_t(w) * bytesPerPixel(layout), padding = size_t(dst->bytesPerRow()) - n;
    parallelFor(0, img->height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* s = img->row(y);
            uint8_t* d = dst->mutableRow(y);
            if (padding) std::memset(d + n, 0, padding);
            if (from == layout) {
                std::memcpy(d, s, n);
            } else if (from == PixelLayout::Gray8) {
                ChannelOffsets o = channelOffsets(layout);
                for (int x = 0; x < w; ++x) {
                    uint8_t* q = d + 4 * x;
                    q[o.r] = q[o.g] = q[o.b] = s[x];
                    q[o.a] = 255;
                }
            } else if (layout == PixelLayout::Gray8) {
                ChannelOffsets i = channelOffsets(from);
                for (int x = 0; x < w; ++x) {
                    const uint8_t* p = s + 4 * x;
                    d[x] = greyLevel(p[i.r], p[i.g], p[i.b]);
                }
            } else {
                ChannelOffsets i = channelOffsets(from), o = channelOffsets(layout);
                for (int x = 0; x < w; ++x) {
                    const uint8_t* p = s + 4 * x;
                    uint8_t* q = d + 4 * x;
                    uint8_t r = p[i.r], g = p[i.g], b = p[i.b], a = p[i.a];
                    q[o.r] = r;
                    q[o.g] = g;
                    q[o.b] = b;
                    q[o.a] = a;
                }
            }
        }
    }, 32);
    return out;
}

ImageRef toNative(const ImageRef& img) {
    if (!img) return nullptr;
    if (img->layout() == PixelLayout::Native && img->bytesPerRow() == img->width() * 4) return img;
    return convertImage(img, PixelLayout::Native);
}
