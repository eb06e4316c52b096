#include "platform/graphics/Blend.h"

#include "platform/foundation/ParallelFor.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstring>
#include <vector>

// Built with -ffp-contract=off (platform/CMakeLists.txt): a fused multiply-add would round
// differently from pixman's separate multiply and add.

namespace {

// ---- Pixman's arithmetic -------------------------------------------------------------------------

uint32_t byteAt(uint32_t pixel, int shift) { return pixel >> shift & 255; }

// x / 255 rounded to nearest, for x up to 255 * 255.
uint32_t div255(uint32_t x) {
    x += 0x80;
    return (x + (x >> 8)) >> 8;
}

// A byte as the floating-point path reads it, and a value as it writes it back: 256 steps,
// the top one folded onto 255.
float toUnit(uint32_t v) { return float(v) * (1.0f / 255.0f); }
uint32_t toByte(float f) {
    if (f > 1.0f) f = 1.0f;
    if (f < 0.0f) f = 0.0f;
    const auto u = uint32_t(f * 256.0f);
    return u - (u >> 8);
}
bool isZero(float f) { return -FLT_MIN < f && f < FLT_MIN; }

// Every channel of the pixel times m / 255: paint let through by a coverage of m.
uint32_t scaledPixel(uint32_t p, uint32_t m) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) out |= div255(byteAt(p, shift) * m) << shift;
    return out;
}

// Normal (source over backdrop): s + d (1 - as), the sum saturated.
uint32_t overPixel(uint32_t d, uint32_t s) {
    const uint32_t isa = 255 - (s >> 24);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= std::min(255u, byteAt(s, shift) + div255(byteAt(d, shift) * isa)) << shift;
    return out;
}

// Multiply: s (1 - ad) + d (1 - as) + s d, alpha like a colour; each product rounded on its own,
// the sums saturated.
uint32_t multiplyPixel(uint32_t d, uint32_t s) {
    const uint32_t ida = 255 - (d >> 24), isa = 255 - (s >> 24);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sc = byteAt(s, shift), dc = byteAt(d, shift);
        const uint32_t v = std::min(255u, div255(sc * ida) + div255(dc * isa));
        out |= std::min(255u, v + div255(sc * dc)) << shift;
    }
    return out;
}

// Difference: (1 - as) d + (1 - ad) s + |d as - s ad|, over 255 once, at the end.
uint32_t differencePixel(uint32_t d, uint32_t s) {
    const uint32_t sa = s >> 24, da = d >> 24;
    uint32_t out = div255(std::min(255u * 255u, da * 255 + sa * 255 - sa * da)) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t sc = byteAt(s, shift), dc = byteAt(d, shift);
        const uint32_t das = dc * sa, sad = sc * da;
        const uint32_t v = (255 - sa) * dc + (255 - da) * sc + (sad < das ? das - sad : sad - das);
        out |= div255(std::min(255u * 255u, v)) << shift;
    }
    return out;
}

// Colour dodge on premultiplied values: (1 - as) d + (1 - ad) s + B, where B is 0 for a black
// backdrop, as ad where the dodge saturates, as^2 d / (as - s) otherwise.
float dodgeChannel(float sa, float s, float da, float d) {
    float b;
    if (isZero(d))
        b = 0.0f;
    else if (d * sa >= sa * da - s * da)
        b = sa * da;
    else if (isZero(sa - s))
        b = sa * da;
    else
        b = sa * sa * d / (sa - s);
    const float f = (1 - sa) * d + (1 - da) * s;
    return f + b;
}

uint32_t dodgePixel(uint32_t d, uint32_t s) {
    const float sa = toUnit(s >> 24), da = toUnit(d >> 24);
    uint32_t out = toByte(da + sa - da * sa) << 24;
    for (int shift = 0; shift < 24; shift += 8)
        out |= toByte(dodgeChannel(sa, toUnit(byteAt(s, shift)), da, toUnit(byteAt(d, shift)))) << shift;
    return out;
}

// ---- The non-separable modes: SetLum and ClipColor on premultiplied colours ----------------------

struct Rgb {
    float r, g, b;
};

Rgb rgbOf(uint32_t p) { return {toUnit(byteAt(p, 16)), toUnit(byteAt(p, 8)), toUnit(byteAt(p, 0))}; }
float lum(const Rgb& c) { return c.r * 0.3f + c.g * 0.59f + c.b * 0.11f; }
float lesser(float a, float b) { return a < b ? a : b; }
float greater(float a, float b) { return a > b ? a : b; }

// Brings a colour whose luminosity is l back into 0..a, keeping l and the hue.
void clipColor(Rgb& c, float a) {
    const float l = lum(c);
    const float n = lesser(lesser(c.r, c.g), c.b);
    const float x = greater(greater(c.r, c.g), c.b);
    if (n < 0.0f) {
        const float t = l - n;
        if (isZero(t))
            c = {0.0f, 0.0f, 0.0f};
        else
            c = {l + (((c.r - l) * l) / t), l + (((c.g - l) * l) / t), l + (((c.b - l) * l) / t)};
    }
    if (x > a) {
        const float t = x - l;
        if (isZero(t))
            c = {a, a, a};
        else
            c = {l + (((c.r - l) * (a - l) / t)), l + (((c.g - l) * (a - l) / t)), l + (((c.b - l) * (a - l) / t))};
    }
}

void setLum(Rgb& c, float a, float l) {
    const float d = l - lum(c);
    c = {c.r + d, c.g + d, c.b + d};
    clipColor(c, a);
}

// The blend result rc composited: (1 - as) D + (1 - ad) S + rc, alpha as + ad - as ad.
uint32_t compositeNonSeparable(float sa, const Rgb& sc, float da, const Rgb& dc, const Rgb& rc) {
    return toByte(sa + da - sa * da) << 24 | toByte((1 - sa) * dc.r + (1 - da) * sc.r + rc.r) << 16 |
           toByte((1 - sa) * dc.g + (1 - da) * sc.g + rc.g) << 8 | toByte((1 - sa) * dc.b + (1 - da) * sc.b + rc.b);
}

// Luminosity: the backdrop's hue and saturation with the source's luminosity.
uint32_t luminosityPixel(uint32_t d, uint32_t s) {
    const float sa = toUnit(s >> 24), da = toUnit(d >> 24);
    const Rgb sc = rgbOf(s), dc = rgbOf(d);
    Rgb rc{dc.r * sa, dc.g * sa, dc.b * sa};
    setLum(rc, sa * da, lum(sc) * da);
    return compositeNonSeparable(sa, sc, da, dc, rc);
}

// Colour: the source's hue and saturation with the backdrop's luminosity.
uint32_t colorPixel(uint32_t d, uint32_t s) {
    const float sa = toUnit(s >> 24), da = toUnit(d >> 24);
    const Rgb sc = rgbOf(s), dc = rgbOf(d);
    Rgb rc{sc.r * da, sc.g * da, sc.b * da};
    setLum(rc, sa * da, lum(dc) * sa);
    return compositeNonSeparable(sa, sc, da, dc, rc);
}

// ---- Shortcuts for opaque pixels ------------------------------------------------------------------

struct Tables {
    // Colour dodge of two opaque channels: dodge[d << 8 | s].
    std::array<uint8_t, 65536> dodge;
    // Each channel's share of the luminosity, as the floating-point path works it out.
    std::array<float, 256> lumR, lumG, lumB;
};

const Tables& tables() {
    static const Tables t = [] {
        Tables made;
        const float opaque = toUnit(255);
        for (uint32_t d = 0; d < 256; ++d)
            for (uint32_t s = 0; s < 256; ++s)
                made.dodge[d << 8 | s] = uint8_t(toByte(dodgeChannel(opaque, toUnit(s), opaque, toUnit(d))));
        for (uint32_t v = 0; v < 256; ++v) {
            made.lumR[v] = toUnit(v) * 0.3f;
            made.lumG[v] = toUnit(v) * 0.59f;
            made.lumB[v] = toUnit(v) * 0.11f;
        }
        return made;
    }();
    return t;
}

bool bothOpaque(uint32_t d, uint32_t s) { return (d & s) >> 24 == 255; }

uint32_t opaqueDodge(const Tables& t, uint32_t d, uint32_t s) {
    return 0xff000000u | uint32_t(t.dodge[(d >> 8 & 0xff00) | byteAt(s, 16)]) << 16 |
           uint32_t(t.dodge[(d & 0xff00) | byteAt(s, 8)]) << 8 | t.dodge[(d & 0xff) << 8 | (s & 0xff)];
}

// An opaque colour in luminosity over opaque black: its luminosity as a grey. Past 1 (white, by
// rounding) the colour is clipped back to white.
uint32_t opaqueGrey(const Tables& t, uint32_t s) {
    const float l = t.lumR[byteAt(s, 16)] + t.lumG[byteAt(s, 8)] + t.lumB[byteAt(s, 0)];
    const uint32_t g = l > 1.0f ? 255u : toByte(l);
    return 0xff000000u | g * 0x010101u;
}

// ---- Rows -----------------------------------------------------------------------------------------

// A row of the picture as Native words: its own memory when it already is, else a copy in `buffer`.
const uint32_t* nativeRow(const PixelImage& img, int y, uint32_t* buffer) {
    const uint8_t* p = img.row(y);
    const int w = img.width();
    if (img.layout() == PixelLayout::Native && img.bytesPerRow() % 4 == 0) return reinterpret_cast<const uint32_t*>(p);
    if (img.layout() == PixelLayout::Gray8) {
        for (int x = 0; x < w; ++x) buffer[x] = 0xff000000u | uint32_t(p[x]) * 0x010101u;
        return buffer;
    }
    const ChannelOffsets o = channelOffsets(img.layout());
    for (int x = 0; x < w; ++x, p += 4)
        buffer[x] = uint32_t(p[o.a]) << 24 | uint32_t(p[o.r]) << 16 | uint32_t(p[o.g]) << 8 | p[o.b];
    return buffer;
}

// The grey levels of a row, as a grey layout sees them; a grey pixel (the sketch's) is its level.
void greyRow(const uint32_t* __restrict s, uint8_t* __restrict greys, int w) {
    for (int x = 0; x < w; ++x) {
        const uint32_t p = s[x];
        greys[x] = ((p ^ p >> 8) & 0xffff) == 0 ? uint8_t(p) : greyLevel(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p));
    }
}

bool sameSize(const PixelImage& a, const PixelImage& b) { return a.width() == b.width() && a.height() == b.height(); }

// Whether every pixel of both rows is opaque.
bool opaqueRows(const uint32_t* __restrict d, const uint32_t* __restrict s, int w) {
    uint32_t all = 0xffffffffu;
    for (int x = 0; x < w; ++x) all &= d[x] & s[x];
    return all >> 24 == 255;
}

// Rows of two opaque pictures, byte by byte: the loops the compiler turns into vector code.
// Difference: |d - s|, alpha made opaque again afterwards.
void opaqueDifferenceRow(const uint32_t* d, const uint32_t* s, uint32_t* out, int w) {
    const auto* a = reinterpret_cast<const uint8_t*>(d);
    const auto* b = reinterpret_cast<const uint8_t*>(s);
    auto* o = reinterpret_cast<uint8_t*>(out);
    for (int i = 0; i < 4 * w; ++i) o[i] = uint8_t(std::max(a[i], b[i]) - std::min(a[i], b[i]));
    for (int x = 0; x < w; ++x) out[x] |= 0xff000000u;
}

// The inverse: an opaque source under the difference over opaque white, 255 - s.
void invertedRow(const uint32_t* __restrict s, uint32_t* __restrict out, int w) {
    for (int x = 0; x < w; ++x) out[x] = ~s[x] | 0xff000000u;
}

// Multiply: d s / 255, rounded; opaque alpha stays 255.
void opaqueMultiplyRow(const uint32_t* d, const uint32_t* s, uint32_t* out, int w) {
    const auto* a = reinterpret_cast<const uint8_t*>(d);
    const auto* b = reinterpret_cast<const uint8_t*>(s);
    auto* o = reinterpret_cast<uint8_t*>(out);
    for (int i = 0; i < 4 * w; ++i) {
        const auto t = uint16_t(a[i] * b[i] + 0x80);
        o[i] = uint8_t((t + (t >> 8)) >> 8);
    }
}

// Colour dodge through the table; a grey pair (the sketch's case) needs one look-up, not three.
void opaqueDodgeRow(const Tables& t, const uint32_t* d, const uint32_t* s, uint32_t* out, int w) {
    for (int x = 0; x < w; ++x) {
        const uint32_t dp = d[x], sp = s[x];
        const bool greys = ((dp ^ dp >> 8) & 0xffff) == 0 && ((sp ^ sp >> 8) & 0xffff) == 0;
        out[x] = greys ? 0xff000000u | uint32_t(t.dodge[(dp & 0xff) << 8 | (sp & 0xff)]) * 0x010101u
                       : opaqueDodge(t, dp, sp);
    }
}

// Every pair through the full arithmetic.
template <class Combine> void pixelRow(const uint32_t* d, const uint32_t* s, uint32_t* out, int w, Combine combine) {
    for (int x = 0; x < w; ++x) out[x] = combine(d[x], s[x]);
}

using Row = const uint32_t*;

// A row blend: rows of two opaque pictures through `opaque`, any others pixel by pixel.
template <class Opaque, class Combine> auto opaqueOrEach(Opaque opaque, Combine combine) {
    return [=](Row d, Row s, uint32_t* o, int w) {
        if (opaqueRows(d, s, w))
            opaque(d, s, o, w);
        else
            pixelRow(d, s, o, w, combine);
    };
}
template <class Combine> auto eachPixel(Combine combine) {
    return [=](Row d, Row s, uint32_t* o, int w) { pixelRow(d, s, o, w, combine); };
}

// out = the blend of every row, the backdrop a picture or, without one, `fill`; row(d, s, out, w)
// works out one row.
template <class Row>
ImageRef blendWith(const PixelImage* backdrop, uint32_t fill, const PixelImage& source, Row row) {
    const int w = source.width(), h = source.height();
    auto out = PixelImage::createForOverwrite(w, h, PixelLayout::Native);
    if (!out) return nullptr;
    PixelImage* dst = out.get();
    parallelFor(0, h, [&](int y0, int y1) {
        std::vector<uint32_t> sourceRow(static_cast<size_t>(w)), backdropRow(static_cast<size_t>(w), fill);
        for (int y = y0; y < y1; ++y) {
            const uint32_t* s = nativeRow(source, y, sourceRow.data());
            const uint32_t* d = backdrop ? nativeRow(*backdrop, y, backdropRow.data()) : backdropRow.data();
            row(d, s, reinterpret_cast<uint32_t*>(dst->mutableRow(y)), w);
        }
    }, 8);
    return out;
}

ImageRef blend(const PixelImage* backdrop, uint32_t fill, const PixelImage& source, BlendMode mode) {
    const auto with = [&](auto row) { return blendWith(backdrop, fill, source, row); };
    switch (mode) {
    case BlendMode::Normal: return with(eachPixel(overPixel));
    case BlendMode::Multiply: return with(opaqueOrEach(opaqueMultiplyRow, multiplyPixel));
    case BlendMode::Difference:
        if (!backdrop && fill == 0xffffffffu)
            return with(opaqueOrEach([](Row, Row s, uint32_t* o, int w) { invertedRow(s, o, w); }, differencePixel));
        return with(opaqueOrEach(opaqueDifferenceRow, differencePixel));
    case BlendMode::Color: return with(eachPixel(colorPixel));
    case BlendMode::ColorDodge: {
        const Tables& t = tables();
        return with(opaqueOrEach([&t](Row d, Row s, uint32_t* o, int w) { opaqueDodgeRow(t, d, s, o, w); },
                                 [&t](uint32_t d, uint32_t s) {
                                     return bothOpaque(d, s) ? opaqueDodge(t, d, s) : dodgePixel(d, s);
                                 }));
    }
    case BlendMode::Luminosity: {
        const Tables& t = tables();
        return with(eachPixel([&t](uint32_t d, uint32_t s) {
            return d == 0xff000000u && s >> 24 == 255 ? opaqueGrey(t, s) : luminosityPixel(d, s);
        }));
    }
    }
    return nullptr;
}

double unit(double v) { return v >= 0 ? std::min(v, 1.0) : 0.0; } // NaN gives 0

} // namespace

uint32_t filledPixel(const RGBA& color) {
    // Through 16 bits, as the drawing library hands a colour to pixman.
    const auto level = [](double v) { return uint32_t(uint16_t(v * 65535.0 + 0.5)) >> 8; };
    const double a = unit(color.a);
    return level(a) << 24 | level(unit(color.r) * a) << 16 | level(unit(color.g) * a) << 8 | level(unit(color.b) * a);
}

ImageRef blendImages(const ImageRef& backdrop, const ImageRef& source, BlendMode mode) {
    if (!source || (backdrop && !sameSize(*backdrop, *source))) return nullptr;
    return blend(backdrop.get(), 0, *source, mode);
}

ImageRef blendImageOverColor(const RGBA& ground, const ImageRef& source, BlendMode mode) {
    if (!source) return nullptr;
    return blend(nullptr, filledPixel(ground), *source, mode);
}

ImageRef drawPenStrokes(const ImageRef& sketch, const RGBA& pen, const StrokeGround& ground, ImageRef* strokes) {
    if (!sketch) return nullptr;
    const PixelImage* picture = ground.kind == StrokeGround::Picture ? ground.picture.get() : nullptr;
    if (picture && !sameSize(*picture, *sketch)) return nullptr;
    const int w = sketch->width(), h = sketch->height();
    // The strokes, and over a plain ground the composed pixel, depend on the grey level alone.
    const uint32_t penPixel = filledPixel(pen);
    const uint32_t fill = ground.kind == StrokeGround::Color ? filledPixel(ground.color) : 0;
    std::array<uint32_t, 256> strokeOf, composedOf;
    for (uint32_t g = 0; g < 256; ++g) {
        strokeOf[g] = scaledPixel(penPixel, 255 - g);
        composedOf[g] = overPixel(fill, strokeOf[g]);
    }
    auto composed = PixelImage::createForOverwrite(w, h, PixelLayout::Native);
    if (!composed) return nullptr;
    // On a transparent ground the composed picture is the strokes alone.
    const bool plainTransparent = !picture && fill == 0;
    MutableImageRef alone = strokes && !plainTransparent ? PixelImage::createForOverwrite(w, h, PixelLayout::Native)
                                                         : nullptr;
    if (strokes && !plainTransparent && !alone) return nullptr;
    PixelImage* out = composed.get();
    PixelImage* strokesOut = alone.get();
    parallelFor(0, h, [&](int y0, int y1) {
        std::vector<uint32_t> sketchRow(static_cast<size_t>(w)), groundRow(picture ? size_t(w) : 0);
        std::vector<uint8_t> greys(static_cast<size_t>(w));
        for (int y = y0; y < y1; ++y) {
            if (sketch->layout() == PixelLayout::Gray8)
                std::memcpy(greys.data(), sketch->row(y), size_t(w));
            else
                greyRow(nativeRow(*sketch, y, sketchRow.data()), greys.data(), w);
            auto* o = reinterpret_cast<uint32_t*>(out->mutableRow(y));
            if (picture) {
                const uint32_t* g = nativeRow(*picture, y, groundRow.data());
                for (int x = 0; x < w; ++x) o[x] = overPixel(g[x], strokeOf[greys[x]]);
            } else {
                for (int x = 0; x < w; ++x) o[x] = composedOf[greys[x]];
            }
            if (strokesOut) {
                auto* a = reinterpret_cast<uint32_t*>(strokesOut->mutableRow(y));
                for (int x = 0; x < w; ++x) a[x] = strokeOf[greys[x]];
            }
        }
    }, 8);
    if (strokes) *strokes = alone ? ImageRef(alone) : ImageRef(composed);
    return composed;
}
