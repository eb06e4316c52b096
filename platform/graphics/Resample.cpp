#include "platform/graphics/Resample.h"

#include "platform/foundation/ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Weights are whole numbers out of 2^14 that sum to exactly 2^14, so a flat picture stays flat.
constexpr int kWeightBits = 14;
// The first pass keeps 8 bits below the byte for the second.
constexpr int kBetweenBits = 8;
// Below this reduction the pair averaging is phased in from nothing at 1:1.
constexpr double kPairsFullFrom = 1.1;

// For every device pixel along one axis: the picture pixels it takes and their weights.
struct Taps {
    std::vector<int> first, count, at;
    std::vector<int32_t> weight;
};

// The picture coordinate of a device coordinate, kept within a range where doubles stay exact
// enough and conversions to whole numbers cannot overflow.
double bounded(double v) { return std::clamp(v, -1e9, 1e9); }

Taps tapsFor(const ResampleAxis& axis, int start, int count, int n, Averaging averaging) {
    Taps taps;
    taps.first.resize(size_t(count));
    taps.count.resize(size_t(count));
    taps.at.resize(size_t(count));
    const bool exact = averaging == Averaging::Exact;
    const bool reducing = !exact && reduces(axis);
    const double s = axis.scale;
    // Share of the paired picture in the average: none at 1:1, all from kPairsFullFrom on.
    const double pairs = reducing ? std::clamp((s - 1.0) / (kPairsFullFrom - 1.0), 0.0, 1.0) : 0.0;
    std::vector<double> w;
    for (int i = 0; i < count; ++i) {
        const double d = double(start) + i;
        const double lo = bounded(s * d + axis.offset), hi = bounded(s * (d + 1) + axis.offset);
        // Beyond the picture its edge pixels repeat: the cells at either end reach to infinity,
        // so the loops stay within the picture however far a footprint reaches past it.
        const long long kLow = std::clamp<long long>((long long)std::floor(lo) - 1, -1, n - 1);
        const long long kHigh = std::clamp<long long>((long long)std::ceil(hi) + 1, kLow, n - 1);
        const int first = int(std::clamp<long long>(kLow, 0, n - 1));
        const int last = int(std::clamp<long long>(kHigh, 0, n - 1));
        w.assign(size_t(last - first + 1), 0.0);
        auto add = [&](long long k, double v) { w[size_t(std::clamp<long long>(k, 0, n - 1) - first)] += v; };
        constexpr double inf = HUGE_VAL;
        if (exact) {
            // The footprint's overlap with each picture pixel, as a share of the device pixel;
            // beyond the picture there is nothing, so the shares need not add up to 1.
            const long long from = std::max<long long>((long long)std::floor(lo), 0);
            const long long to = std::min<long long>((long long)std::ceil(hi), n);
            for (long long k = from; k < to; ++k) {
                const double overlap = std::min(hi, double(k + 1)) - std::max(lo, double(k));
                if (overlap > 0) add(k, overlap / s);
            }
        } else if (reducing) {
            // The plain area average of the footprint [lo, hi); pixel k covers [k, k + 1).
            if (pairs < 1.0) {
                for (long long k = kLow; k <= kHigh; ++k) {
                    const double from = k < 0 ? -inf : double(k), to = k >= n - 1 ? inf : double(k + 1);
                    const double overlap = std::min(hi, to) - std::max(lo, from);
                    if (overlap > 0) add(k, (1.0 - pairs) * overlap / s);
                }
            }
            // The area average of the paired picture, whose cell k covers [k + 0.5, k + 1.5)
            // and holds the mean of pixels k and k + 1, over the footprint narrowed by half a
            // pixel at each end: the same centre, and no more than the footprint's reach.
            if (pairs > 0.0) {
                const double plo = lo + 0.5, phi = hi - 0.5, width = phi - plo;
                for (long long k = kLow; k <= kHigh; ++k) {
                    const double from = k <= -1 ? -inf : k + 0.5, to = k >= n - 1 ? inf : k + 1.5;
                    const double overlap = std::min(phi, to) - std::max(plo, from);
                    if (overlap <= 0) continue;
                    const double v = pairs * overlap / width / 2;
                    add(k, v);
                    add(k + 1, v);
                }
            }
        } else {
            // Bilinear between the two pixel centres around the device pixel's centre.
            const double c = bounded(s * (d + 0.5) + axis.offset - 0.5);
            const double k = std::floor(c), f = c - k;
            add((long long)k, 1.0 - f);
            add((long long)k + 1, f);
        }
        // To whole numbers summing to exactly 2^14 (to the covered share of it, for an exact
        // average); what rounding leaves over goes to the largest weight.
        double total = 0;
        for (double v : w) total += v;
        double norm = total;
        int32_t target = 1 << kWeightBits;
        if (exact) {
            norm = 1;
            target = int32_t(std::llround(std::min(total, 1.0) * (1 << kWeightBits)));
        } else if (!(total > 0)) { // a footprint lost to the bounds of doubles: its nearest pixel
            w.assign(w.size(), 0.0);
            add((long long)std::clamp(lo, -1.0, double(n)), 1.0);
            norm = 1;
        }
        int from = 0, to = int(w.size());
        std::vector<int32_t> q(w.size());
        int32_t sum = 0;
        size_t largest = 0;
        for (size_t j = 0; j < w.size(); ++j) {
            q[j] = int32_t(std::llround(w[j] / norm * (1 << kWeightBits)));
            sum += q[j];
            if (q[j] > q[largest]) largest = j;
        }
        q[largest] += target - sum;
        while (from < to - 1 && q[size_t(from)] == 0) ++from;
        while (to - 1 > from && q[size_t(to - 1)] == 0) --to;
        taps.first[size_t(i)] = first + from;
        taps.count[size_t(i)] = to - from;
        taps.at[size_t(i)] = int(taps.weight.size());
        taps.weight.insert(taps.weight.end(), q.begin() + from, q.begin() + to);
    }
    return taps;
}

// Built also for AVX2, chosen at run time where the processor has it (its wider whole-number
// multiplies are most of the work); not under ThreadSanitizer, whose instrumented resolver
// would run before the sanitizer starts.
#ifndef __SANITIZE_THREAD__
#define DRAWLIGHT_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define DRAWLIGHT_VECTOR_CLONES
#endif

// First pass, down the picture: the weighted sum of picture rows for one device row, over the
// columns the region takes, in a vectorisable loop over whole rows.
DRAWLIGHT_VECTOR_CLONES void setRow(int32_t* __restrict acc, const uint8_t* __restrict row, int32_t w, int n) {
    for (int i = 0; i < n; ++i) acc[i] = w * int32_t(row[i]);
}

DRAWLIGHT_VECTOR_CLONES void addRow(int32_t* __restrict acc, const uint8_t* __restrict row, int32_t w, int n) {
    for (int i = 0; i < n; ++i) acc[i] += w * int32_t(row[i]);
}

// The sums to picture values with 8 extra bits kept.
DRAWLIGHT_VECTOR_CLONES void keepBetween(uint16_t* __restrict out, const int32_t* __restrict acc, int n) {
    constexpr int shift = kWeightBits - kBetweenBits;
    for (int i = 0; i < n; ++i) out[i] = uint16_t((acc[i] + (1 << (shift - 1))) >> shift);
}

// A pixel's four channels as the second pass holds them.
typedef uint16_t Pixel16 __attribute__((vector_size(8)));
typedef int32_t Lanes __attribute__((vector_size(16)));

// Second pass, across: the device row's pixels from the first pass's row, whose first entry is
// picture column `firstColumn`.
DRAWLIGHT_VECTOR_CLONES void resampleAcross(const uint16_t* __restrict between, int firstColumn,
                                            uint8_t* __restrict out, const Taps& taps) {
    constexpr int shift = kWeightBits + kBetweenBits, half = 1 << (shift - 1);
    const int count = int(taps.first.size());
    for (int i = 0; i < count; ++i) {
        const uint16_t* p = between + 4 * size_t(taps.first[size_t(i)] - firstColumn);
        const int32_t* w = taps.weight.data() + taps.at[size_t(i)];
        // The four channels side by side in one vector.
        Lanes a = {half, half, half, half};
        for (int t = 0, n = taps.count[size_t(i)]; t < n; ++t, p += 4) {
            Pixel16 v;
            std::memcpy(&v, p, sizeof v);
            a += w[t] * __builtin_convertvector(v, Lanes);
        }
        a >>= shift;
        for (int c = 0; c < 4; ++c) out[4 * i + c] = uint8_t(a[c]);
    }
}

} // namespace

bool reduces(const ResampleAxis& axis) {
    // In steps of 2^-24 of a pixel, as positions are worked out for bilinear draws: a 1:1 draw
    // that picked up rounding stays 1:1.
    return std::llround(std::min(axis.scale, 1e6) * (1 << 24)) > (1 << 24);
}

ImageRef resampleRegion(const PixelImage& picture, ResampleAxis x, ResampleAxis y, int x0, int y0, int width,
                        int height, Averaging averaging) {
    if (width <= 0 || height <= 0 || !(x.scale > 0) || !(y.scale > 0) || !std::isfinite(x.scale) ||
        !std::isfinite(y.scale) || !std::isfinite(x.offset) || !std::isfinite(y.offset))
        return nullptr;
    auto out = PixelImage::create(width, height, PixelLayout::Native);
    if (!out) return nullptr;
    const Taps columns = tapsFor(x, x0, width, picture.width(), averaging);
    const Taps rows = tapsFor(y, y0, height, picture.height(), averaging);
    // Down the picture first, over the picture columns the region takes: the loop over whole
    // rows vectorises, and the second pass then works on device rows only.
    int c0 = columns.first.front(), c1 = c0;
    for (size_t i = 0; i < columns.first.size(); ++i) {
        c0 = std::min(c0, columns.first[i]);
        c1 = std::max(c1, columns.first[i] + columns.count[i]);
    }
    const int n = 4 * (c1 - c0);
    PixelImage* dst = out.get();
    parallelFor(0, height, [&](int from, int to) {
        std::vector<int32_t> acc(static_cast<size_t>(n));
        std::vector<uint16_t> between(static_cast<size_t>(n));
        for (int j = from; j < to; ++j) {
            const int32_t* w = rows.weight.data() + rows.at[size_t(j)];
            const int r = rows.first[size_t(j)];
            setRow(acc.data(), picture.row(r) + 4 * size_t(c0), w[0], n);
            for (int t = 1; t < rows.count[size_t(j)]; ++t)
                addRow(acc.data(), picture.row(r + t) + 4 * size_t(c0), w[t], n);
            keepBetween(between.data(), acc.data(), n);
            resampleAcross(between.data(), c0, dst->mutableRow(j), columns);
        }
    }, 8);
    return out;
}
