/*
 * Turns a premultiplied picture into the rows encoders take, in either of two forms. isOpaque
 * scans only the alpha bytes. rgbOverWhiteRows lays each pixel over white. straightRgbaRows
 * divides colour by alpha through a lookup table built once. packedRows allocates one buffer and
 * splits the rows into bands across threads. Each band writes only its own slice, so no locking is
 * needed. A Gray8 picture is copied level for level into every colour channel and counts as
 * opaque.
 */
#include "platform/imageio/EncoderRows.h"

#include "platform/foundation/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace {

// The straight level of a premultiplied one for every alpha and level: c * 255 / a rounded to
// the nearest level. A damaged pixel whose colour exceeds its alpha saturates.
struct Unpremultiply {
    // Indexed by alpha, then premultiplied level, making a 64 KiB table. For example, a = 128 and
    // c = 64 give (16320 + 64) / 128 = 128.
    uint8_t level[256][256];
    Unpremultiply() {
        for (int a = 0; a < 256; ++a)
            for (int c = 0; c < 256; ++c) level[a][c] = a == 0 ? 0 : c >= a ? 255 : uint8_t((c * 255 + a / 2) / a);
    }
};

} // namespace

bool isOpaque(const PixelImage& img) {
    if (img.layout() == PixelLayout::Gray8) return true;
    const int alpha = channelOffsets(img.layout()).a;
    const int w = img.width();
    std::atomic<bool> opaque{true};
    parallelFor(0, img.height(), [&](int y0, int y1) {
        // The flag only ever goes from true to false, so relaxed order is enough. Once any band
        // finds a translucent row, the other bands stop early.
        for (int y = y0; y < y1 && opaque.load(std::memory_order_relaxed); ++y) {
            const uint8_t* p = img.row(y) + alpha;
            uint8_t all = 255;
            // The AND of all alpha bytes is 255 only if each one is, so the test runs once per row
            // rather than once per pixel.
            for (int x = 0; x < w; ++x) all &= p[4 * x];
            if (all != 255) opaque.store(false, std::memory_order_relaxed);
        }
    }, 64);
    return opaque.load();
}

void rgbOverWhiteRows(const PixelImage& img, int y0, int y1, uint8_t* out, size_t stride) {
    const int w = img.width();
    if (img.layout() == PixelLayout::Gray8) {
        for (int y = y0; y < y1; ++y, out += stride) {
            const uint8_t* g = img.row(y);
            for (int x = 0; x < w; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = g[x];
        }
        return;
    }
    const ChannelOffsets o = channelOffsets(img.layout());
    for (int y = y0; y < y1; ++y, out += stride) {
        const uint8_t* p = img.row(y);
        uint8_t* d = out;
        for (int x = 0; x < w; ++x, p += 4, d += 3) {
            // Premultiplied colour over white: c + (255 - a), exact in 8 bits.
            const int white = 255 - p[o.a];
            d[0] = uint8_t(std::min(p[o.r] + white, 255));
            d[1] = uint8_t(std::min(p[o.g] + white, 255));
            d[2] = uint8_t(std::min(p[o.b] + white, 255));
        }
    }
}

void straightRgbaRows(const PixelImage& img, int y0, int y1, uint8_t* out, size_t stride) {
    const int w = img.width();
    if (img.layout() == PixelLayout::Gray8) {
        for (int y = y0; y < y1; ++y, out += stride) {
            const uint8_t* g = img.row(y);
            for (int x = 0; x < w; ++x) {
                out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = g[x];
                out[4 * x + 3] = 255;
            }
        }
        return;
    }
    // A function-local static is built once, on first use, even when several bands reach it at the
    // same time; after that they only read it.
    static const Unpremultiply unpremultiply;
    const ChannelOffsets o = channelOffsets(img.layout());
    for (int y = y0; y < y1; ++y, out += stride) {
        const uint8_t* p = img.row(y);
        uint8_t* d = out;
        for (int x = 0; x < w; ++x, p += 4, d += 4) {
            const uint8_t a = p[o.a];
            if (a == 255) {
                d[0] = p[o.r], d[1] = p[o.g], d[2] = p[o.b];
            } else if (a == 0) {
                d[0] = d[1] = d[2] = 0;
            } else {
                const uint8_t* level = unpremultiply.level[a];
                d[0] = level[p[o.r]];
                d[1] = level[p[o.g]];
                d[2] = level[p[o.b]];
            }
            d[3] = a;
        }
    }
}

std::unique_ptr<uint8_t[]> packedRows(const PixelImage& img, int channels) {
    const size_t stride = size_t(img.width()) * size_t(channels);
    // Sized in size_t so that width times height cannot overflow int. Nothrow new turns a failed
    // allocation into nullptr instead of an exception.
    std::unique_ptr<uint8_t[]> rows(new (std::nothrow) uint8_t[stride * size_t(img.height())]);
    if (!rows) return nullptr;
    uint8_t* base = rows.get();
    parallelFor(0, img.height(), [&](int y0, int y1) {
        if (channels == 3) rgbOverWhiteRows(img, y0, y1, base + size_t(y0) * stride, stride);
        else straightRgbaRows(img, y0, y1, base + size_t(y0) * stride, stride);
    }, 32);
    return rows;
}
