#include "platform/filters/Filters.h"

#include "platform/foundation/ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Half of a normalised Gaussian kernel: weights[k] for offsets -k and +k. The kernel reaches
// three standard deviations; only the taps that can land inside a picture of `extent` pixels
// are kept, but the normalisation counts all of them, since the outside is transparent.
std::vector<float> halfKernel(double sigma, int extent) {
    // Past this every pixel is all but transparent anyway; it keeps the sum finite.
    sigma = std::min(sigma, 1.0e6);
    const long long reach = (long long)std::ceil(3.0 * sigma);
    double sum = 1.0;
    for (long long k = 1; k <= reach; ++k) sum += 2.0 * std::exp(-double(k * k) / (2.0 * sigma * sigma));
    std::vector<float> w(size_t(std::min<long long>(reach, extent - 1)) + 1);
    for (size_t k = 0; k < w.size(); ++k) w[k] = float(std::exp(-double(k * k) / (2.0 * sigma * sigma)) / sum);
    return w;
}

// Columns are blurred in strips this many floats wide, so that a strip's sums stay in the
// first-level cache while the source rows stream past.
constexpr int kStrip = 1024;

// The inner loops run over one row's contiguous floats or bytes through unaliased pointers,
// which the compiler turns into vector code.
template <class T>
inline void setScaled(float* __restrict acc, const T* __restrict row, float wk, int from, int to) {
    for (int i = from; i < to; ++i) acc[i] = wk * float(row[i]);
}

inline void addScaled(float* __restrict acc, const uint8_t* __restrict row, float wk, int from, int to) {
    for (int i = from; i < to; ++i) acc[i] += wk * float(row[i]);
}

template <class T>
inline void addScaledPair(float* __restrict acc, const T* __restrict a, const T* __restrict b, float wk,
                          int from, int to) {
    for (int i = from; i < to; ++i) acc[i] += wk * (float(a[i]) + float(b[i]));
}

inline void storeBytes(uint8_t* __restrict d, const float* __restrict s, int n) {
    for (int i = 0; i < n; ++i) d[i] = uint8_t(std::min(int(s[i] + 0.5f), 255));
}

// One output row: the vertical pass into col, a float row with rx transparent pixels either
// side, then the horizontal pass from it into sum and the row's bytes. No intermediate
// picture is kept. Built also for AVX2, chosen at run time where the processor has it; not
// under ThreadSanitizer, whose instrumented resolver would run before the sanitizer starts.
#ifndef __SANITIZE_THREAD__
__attribute__((target_clones("avx2", "default")))
#endif
void blurRow(const PixelImage& src, int y, const float* kx, int rx, const float* ky, int ry, float* col,
             float* sum, uint8_t* d) {
    const int n = 4 * src.width(), h = src.height();
    for (int x0 = 0; x0 < n; x0 += kStrip) {
        const int x1 = std::min(n, x0 + kStrip);
        setScaled(col, src.row(y), ky[0], x0, x1);
        for (int k = 1; k <= ry; ++k) {
            const uint8_t* up = y - k >= 0 ? src.row(y - k) : nullptr;
            const uint8_t* down = y + k < h ? src.row(y + k) : nullptr;
            if (up && down) addScaledPair(col, up, down, ky[k], x0, x1);
            else if (up || down) addScaled(col, up ? up : down, ky[k], x0, x1);
            else break;
        }
    }
    for (int x0 = 0; x0 < n; x0 += kStrip) {
        const int x1 = std::min(n, x0 + kStrip);
        setScaled(sum, col, kx[0], x0, x1);
        for (int k = 1; k <= rx; ++k) addScaledPair(sum, col - 4 * k, col + 4 * k, kx[k], x0, x1);
    }
    storeBytes(d, sum, n);
}

// One straight colour channel c (0..1) of colorControls, premultiplied again by alpha a and
// rounded; luma is the pixel's Rec. 709 luminance, used only when Mix. Clamping the straight
// colour to 0..1 and premultiplying again is clamping c * a to 0..alpha.
template <bool Mix>
inline uint8_t adjustChannel(float c, float luma, float saturation, float contrast, float offset, float a,
                             int alpha) {
    const float mixed = Mix ? luma + saturation * (c - luma) : c;
    const int t = int((mixed * contrast + offset) * a + 0.5f);
    return uint8_t(t < 0 ? 0 : t > alpha ? alpha : t);
}

// One pixel of colorControls, Native bytes B, G, R, A.
template <bool Mix>
inline void adjustPixel(const uint8_t* __restrict s, uint8_t* __restrict d, float saturation, float contrast,
                        float offset) {
    // A transparent pixel's colour is zero, so dividing it by 1 instead of 0 leaves it black
    // without a branch.
    const int alpha = s[3];
    const float a = float(alpha);
    const float inv = 1.0f / float(alpha > 1 ? alpha : 1);
    const float b = float(s[0]) * inv, g = float(s[1]) * inv, r = float(s[2]) * inv;
    const float luma = Mix ? 0.2126f * r + 0.7152f * g + 0.0722f * b : 0.0f;
    d[0] = adjustChannel<Mix>(b, luma, saturation, contrast, offset, a, alpha);
    d[1] = adjustChannel<Mix>(g, luma, saturation, contrast, offset, a, alpha);
    d[2] = adjustChannel<Mix>(r, luma, saturation, contrast, offset, a, alpha);
    d[3] = uint8_t(alpha);
}

// One row of colorControls, every pixel worked out on its own.
template <bool Mix>
void adjustRow(const uint8_t* __restrict s, uint8_t* __restrict d, int w, float saturation, float contrast,
               float offset) {
    for (int x = 0; x < w; ++x) adjustPixel<Mix>(s + 4 * x, d + 4 * x, saturation, contrast, offset);
}

// With saturation 1 each channel of an opaque pixel depends on that channel alone, so one
// table of the 256 results (the same for red, green and blue) serves every opaque pixel; the
// others are worked out as before.
void adjustRowByTable(const uint8_t* __restrict s, uint8_t* __restrict d, int w, const uint8_t* __restrict table,
                      float contrast, float offset) {
    const auto* src = reinterpret_cast<const uint32_t*>(s);
    auto* dst = reinterpret_cast<uint32_t*>(d);
    for (int x = 0; x < w; ++x) {
        const uint32_t p = src[x];
        if (p >> 24 == 255)
            dst[x] = 0xff000000u | uint32_t(table[p >> 16 & 255]) << 16 | uint32_t(table[p >> 8 & 255]) << 8 |
                     table[p & 255];
        else
            adjustPixel<false>(s + 4 * x, d + 4 * x, 1.0f, contrast, offset);
    }
}

enum class Adjust { ByTable, PixelByPixel };

ImageRef adjustColors(const ImageRef& img, float brightness, float contrast, float saturation, Adjust how) {
    if (!img) return nullptr;
    const ImageRef src = toNative(img);
    if (!src) return nullptr;
    const int w = src->width(), h = src->height();
    auto out = PixelImage::createForOverwrite(w, h, PixelLayout::Native);
    if (!out) return nullptr;
    PixelImage* dst = out.get();
    // Past these bounds every colour is already clamped to 0 or 1; within them a result times
    // alpha stays far inside int range, so the clamping is done on integers, which vectorises
    // (float comparisons may trap and keep the loop scalar).
    brightness = std::clamp(brightness, -1000.0f, 1000.0f);
    contrast = std::clamp(contrast, -1000.0f, 1000.0f);
    saturation = std::clamp(saturation, -1000.0f, 1000.0f);
    // ((c + b) - 0.5) * k + 0.5 folded into c * k + offset.
    const float offset = (brightness - 0.5f) * contrast + 0.5f;
    // Saturation 1 keeps the colour: mixing it with its luminance would only add rounding.
    const bool mix = saturation != 1.0f;
    uint8_t table[256];
    if (!mix && how == Adjust::ByTable) {
        for (int v = 0; v < 256; ++v) {
            uint8_t in[4] = {uint8_t(v), uint8_t(v), uint8_t(v), 255}, result[4];
            adjustPixel<false>(in, result, 1.0f, contrast, offset);
            table[v] = result[0];
        }
    }
    parallelFor(0, h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* s = src->row(y);
            uint8_t* d = dst->mutableRow(y);
            if (mix)
                adjustRow<true>(s, d, w, saturation, contrast, offset);
            else if (how == Adjust::ByTable)
                adjustRowByTable(s, d, w, table, contrast, offset);
            else
                adjustRow<false>(s, d, w, 1.0f, contrast, offset);
        }
    }, 8);
    return out;
}

} // namespace

ImageRef gaussianBlur(const ImageRef& img, float radius) {
    if (!img) return nullptr;
    if (!(radius > 0)) return convertImage(img, PixelLayout::Native);
    const ImageRef src = toNative(img);
    if (!src) return nullptr;
    const int w = src->width(), h = src->height(), n = 4 * w;
    auto out = PixelImage::createForOverwrite(w, h, PixelLayout::Native);
    if (!out) return nullptr;
    const std::vector<float> kx = halfKernel(radius, w), ky = halfKernel(radius, h);
    const int rx = int(kx.size()) - 1, ry = int(ky.size()) - 1;
    PixelImage* dst = out.get();

    parallelFor(0, h, [&](int y0, int y1) {
        std::vector<float> padded(size_t(n) + 8 * size_t(rx), 0.0f), sum(n);
        for (int y = y0; y < y1; ++y)
            blurRow(*src, y, kx.data(), rx, ky.data(), ry, padded.data() + 4 * rx, sum.data(), dst->mutableRow(y));
    }, 4);
    return out;
}

ImageRef colorControls(const ImageRef& img, float brightness, float contrast, float saturation) {
    return adjustColors(img, brightness, contrast, saturation, Adjust::ByTable);
}

ImageRef colorControlsPixelByPixel(const ImageRef& img, float brightness, float contrast, float saturation) {
    return adjustColors(img, brightness, contrast, saturation, Adjust::PixelByPixel);
}
