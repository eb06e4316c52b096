#pragma once
// What the tests of blends and colour filters hold the code to: the PDF blend functions written
// plainly in double precision, and a picture of every opaque colour.

#include "platform/graphics/Canvas.h"
#include "platform/graphics/PixelImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

using Colour = std::array<double, 3>; // red, green, blue in 0..1, not premultiplied

inline double lum(const Colour& c) { return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]; }

// SetLum with ClipColor.
inline Colour setLum(Colour c, double l) {
    const double d = l - lum(c);
    for (double& v : c) v += d;
    const double L = lum(c), n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
    for (double& v : c) {
        if (n < 0) v = L + (v - L) * L / (L - n);
        if (x > 1) v = L + (v - L) * (1 - L) / (x - L);
    }
    return c;
}

// The blend function B(backdrop, source) of the mode.
inline Colour pdfBlend(BlendMode mode, const Colour& b, const Colour& s) {
    switch (mode) {
    case BlendMode::Normal: return s;
    case BlendMode::Color: return setLum(s, lum(b));
    case BlendMode::Luminosity: return setLum(b, lum(s));
    default: break;
    }
    Colour out{};
    for (int i = 0; i < 3; ++i) {
        const double cb = b[i], cs = s[i];
        switch (mode) {
        case BlendMode::Multiply: out[i] = cb * cs; break;
        case BlendMode::Difference: out[i] = std::abs(cb - cs); break;
        case BlendMode::ColorDodge: out[i] = cb == 0 ? 0 : cs >= 1 ? 1 : std::min(1.0, cb / (1 - cs)); break;
        default: break;
        }
    }
    return out;
}

// Every opaque colour once, 4096 pixels a row: row y holds the colours whose top 12 bits are y.
// Under a sanitizer, whose checks make a sweep many times slower, every `sanitizedRowStep`-th row:
// every red, green and blue value still comes, though not in every combination.
inline MutableImageRef everyOpaqueColour(int sanitizedRowStep = 16) {
#ifdef DRAWLIGHT_SANITIZED
    const int rowStep = sanitizedRowStep;
#else
    const int rowStep = 1;
    (void)sanitizedRowStep;
#endif
    const int rows = 4096 / rowStep;
    MutableImageRef every = PixelImage::create(4096, rows, PixelLayout::Native);
    if (!every) return nullptr;
    for (int y = 0; y < rows; ++y) {
        const auto high = uint32_t(y * rowStep + y % rowStep);
        auto* row = reinterpret_cast<uint32_t*>(every->mutableRow(y));
        for (int x = 0; x < 4096; ++x) row[x] = 0xff000000u | high << 12 | uint32_t(x);
    }
    return every;
}
