// The row-loop blends against their arithmetic written plainly in double precision, and against
// the canvas draws they stand in for.
#include "platform/graphics/Blend.h"

#include "platform/graphics/Canvas.h"
#include "support/Blending.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// Source over backdrop in the mode, premultiplied: (1 - as) D + (1 - ad) S + as ad B(D / ad, S / as),
// alpha as + ad - as ad; in levels 0..255.
std::array<double, 4> composite(BlendMode mode, Pixel backdrop, Pixel source) {
    const double ad = backdrop.a / 255.0, as = source.a / 255.0;
    const Colour d{backdrop.r / 255.0, backdrop.g / 255.0, backdrop.b / 255.0};
    const Colour s{source.r / 255.0, source.g / 255.0, source.b / 255.0};
    Colour b{}, f{};
    for (int i = 0; i < 3; ++i) {
        b[i] = ad > 0 ? d[i] / ad : 0;
        f[i] = as > 0 ? s[i] / as : 0;
    }
    const Colour m = pdfBlend(mode, b, f);
    std::array<double, 4> out{};
    for (int i = 0; i < 3; ++i) out[i] = 255 * ((1 - as) * d[i] + (1 - ad) * s[i] + as * ad * m[i]);
    out[3] = 255 * (as + ad - as * ad);
    return out;
}

::testing::AssertionResult nearComposite(Pixel got, const std::array<double, 4>& want, double tolerance) {
    const int channels[4] = {got.r, got.g, got.b, got.a};
    for (int i = 0; i < 4; ++i)
        if (std::abs(channels[i] - std::clamp(want[i], 0.0, 255.0)) > tolerance + 1e-6)
            return ::testing::AssertionFailure() << "got " << pixelText(got) << ", want (" << want[0] << ", "
                                                 << want[1] << ", " << want[2] << ", " << want[3] << ")";
    return ::testing::AssertionSuccess();
}

RGBA rgbaOf(Pixel p) { return {p.r / 255.0, p.g / 255.0, p.b / 255.0, p.a / 255.0}; }

// The canvas draws the blends stand in for: a fresh canvas, the backdrop (or a fill) over all of
// it, then the source in the mode.
ImageRef canvasBlend(const ImageRef& backdrop, const RGBA* ground, const ImageRef& source, BlendMode mode) {
    const Rect all{0, 0, double(source->width()), double(source->height())};
    Canvas c(source->width(), source->height());
    if (ground) {
        c.setFillColor(*ground);
        c.fillRect(all);
    } else {
        c.drawImage(backdrop, all);
    }
    c.setBlendMode(mode);
    c.drawImage(source, all);
    return c.makeImage();
}

// Every pixel of `got` within `tolerance` of the canvas's picture; the first few misses are told.
void expectNearCanvas(const ImageRef& got, const ImageRef& canvas, int tolerance, const std::string& what) {
    ASSERT_TRUE(got && canvas) << what;
    ASSERT_EQ(got->width(), canvas->width()) << what;
    ASSERT_EQ(got->height(), canvas->height()) << what;
    int misses = 0;
    for (int y = 0; y < got->height() && misses < 5; ++y)
        for (int x = 0; x < got->width() && misses < 5; ++x) {
            const auto near = nearPixel(got->pixelAt(x, y), canvas->pixelAt(x, y), tolerance);
            if (!near) {
                ++misses;
                ADD_FAILURE() << what << " at " << x << "," << y << ": " << near.message();
            }
        }
}

// A valid premultiplied pixel: no colour above its alpha.
Pixel premultiplied(std::mt19937& random, int alpha) {
    auto c = [&] { return uint8_t(alpha ? random() % (alpha + 1) : 0); };
    const uint8_t r = c(), g = c(), b = c();
    return {r, g, b, uint8_t(alpha)};
}

const BlendMode kSeparable[] = {BlendMode::Normal, BlendMode::Multiply, BlendMode::Difference, BlendMode::ColorDodge};

std::string nameOf(BlendMode mode) {
    switch (mode) {
    case BlendMode::Normal: return "normal";
    case BlendMode::Multiply: return "multiply";
    case BlendMode::Difference: return "difference";
    case BlendMode::ColorDodge: return "colour dodge";
    case BlendMode::Color: return "colour";
    case BlendMode::Luminosity: return "luminosity";
    }
    return "?";
}

} // namespace

// Every pair of opaque levels, in every channel: the backdrop's channels run down the rows, the
// source's across the columns, each channel in its own direction.
TEST(Blend, SeparableModesGiveTheirArithmeticForEveryPairOfOpaqueLevels) {
    const ImageRef backdrop = makePicture(256, 256, [](int, int y) {
        return Pixel{uint8_t(y), uint8_t(255 - y), uint8_t(y), 255};
    });
    // In another layout, as the working pictures come.
    const ImageRef source = makePicture(256, 256, PixelLayout::WorkingARGB, [](int x, int) {
        return Pixel{uint8_t(x), uint8_t(x), uint8_t(255 - x), 255};
    });
    for (BlendMode mode : kSeparable) {
        SCOPED_TRACE(nameOf(mode));
        const ImageRef got = blendImages(backdrop, source, mode);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->layout(), PixelLayout::Native);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                ASSERT_TRUE(nearComposite(got->pixelAt(x, y),
                                          composite(mode, backdrop->pixelAt(x, y), source->pixelAt(x, y)), 1.0))
                    << "backdrop row " << y << ", source column " << x;
        expectNearCanvas(got, canvasBlend(backdrop, nullptr, source, mode), 1, nameOf(mode));
        // Over plain fills, as the inverse is made over white.
        for (const RGBA& ground : {RGBA{1, 1, 1, 1}, RGBA{0.3, 0.6, 0.9, 1}, RGBA{1, 1, 1, 0.5}}) {
            const ImageRef overFill = blendImageOverColor(ground, source, mode);
            ASSERT_TRUE(overFill);
            const uint32_t f = filledPixel(ground);
            const Pixel filled{uint8_t(f >> 16), uint8_t(f >> 8), uint8_t(f), uint8_t(f >> 24)};
            for (int y = 0; y < 256; y += 5)
                for (int x = 0; x < 256; ++x)
                    ASSERT_TRUE(nearComposite(overFill->pixelAt(x, y), composite(mode, filled, source->pixelAt(x, y)),
                                              mode == BlendMode::Multiply && ground.a < 1 ? 1.5 : 1.0))
                        << "over " << pixelText(filled) << ", column " << x;
            expectNearCanvas(overFill, canvasBlend(nullptr, &ground, source, mode), 1,
                             nameOf(mode) + " over " + pixelText(filled));
        }
    }
}

// Translucent pixels composite as the drawing library composites them. Its multiply rounds each
// of its three products on its own, which can stray 1.5 levels from the exact sum.
TEST(Blend, SeparableModesCompositeTranslucentPixels) {
    const std::pair<int, int> alphas[] = {{255, 128}, {128, 255}, {200, 77}, {1, 254}, {0, 255}, {255, 0}, {64, 32}};
    for (auto [backdropAlpha, sourceAlpha] : alphas) {
        // Every valid pair of levels for the two alphas.
        const ImageRef backdrop = makePicture(256, 256, [&](int, int y) {
            const auto v = uint8_t(std::min(y, backdropAlpha));
            return Pixel{v, uint8_t(backdropAlpha - v), v, uint8_t(backdropAlpha)};
        });
        const ImageRef source = makePicture(256, 256, PixelLayout::ExportRGBA, [&](int x, int) {
            const auto v = uint8_t(std::min(x, sourceAlpha));
            return Pixel{v, v, uint8_t(sourceAlpha - v), uint8_t(sourceAlpha)};
        });
        for (BlendMode mode : kSeparable) {
            const std::string what = nameOf(mode) + ", alphas " + std::to_string(backdropAlpha) + " under " +
                                     std::to_string(sourceAlpha);
            SCOPED_TRACE(what);
            const ImageRef got = blendImages(backdrop, source, mode);
            ASSERT_TRUE(got);
            const double tolerance = mode == BlendMode::Multiply ? 1.5 : 1.0;
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 256; ++x)
                    ASSERT_TRUE(nearComposite(got->pixelAt(x, y),
                                              composite(mode, backdrop->pixelAt(x, y), source->pixelAt(x, y)),
                                              tolerance))
                        << "at " << x << "," << y;
            expectNearCanvas(got, canvasBlend(backdrop, nullptr, source, mode), 1, what);
        }
    }
}

// The grey of a photo: every opaque colour in luminosity over opaque black gives its luminosity.
TEST(Blend, GreyOfEveryOpaqueColourIsItsLuminosity) {
    const ImageRef every = everyOpaqueColour();
    ASSERT_TRUE(every);
    const int kRows = every->height();
    const RGBA black{0, 0, 0, 1};
    const ImageRef grey = blendImageOverColor(black, every, BlendMode::Luminosity);
    ASSERT_TRUE(grey);
    for (int y = 0; y < kRows; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(every->row(y));
        const auto* out = reinterpret_cast<const uint32_t*>(grey->row(y));
        for (int x = 0; x < 4096; ++x) {
            const uint32_t c = in[x], g = out[x];
            const double want = 0.3 * (c >> 16 & 255) + 0.59 * (c >> 8 & 255) + 0.11 * (c & 255);
            const bool grey = (g >> 16 & 255) == (g & 255) && (g >> 8 & 255) == (g & 255) && g >> 24 == 255;
            ASSERT_TRUE(grey && std::abs(double(g & 255) - want) <= 1.0)
                << std::hex << "colour " << c << " gave " << g << std::dec << ", want " << want;
        }
    }
    expectNearCanvas(grey, canvasBlend(nullptr, &black, every, BlendMode::Luminosity), 1, "every colour");
}

// The two blends that mix channels, on pairs of colours of every kind of alpha, over pictures and
// over plain fills (the grey of a translucent photo among them).
TEST(Blend, ColourAndLuminosityFollowSetLumAndClipColor) {
    std::mt19937 random(19);
    auto randomPicture = [&](PixelLayout layout) {
        return makePicture(512, 512, layout, [&](int, int) {
            const int pick = int(random() % 4);
            return premultiplied(random, pick == 0 ? 255 : pick == 1 ? 0 : int(random() % 256));
        });
    };
    const ImageRef backdrop = randomPicture(PixelLayout::Native), source = randomPicture(PixelLayout::WorkingARGB);
    const Pixel fills[] = {{0, 0, 0, 255}, {255, 255, 255, 255}, {40, 20, 10, 128}};
    for (BlendMode mode : {BlendMode::Color, BlendMode::Luminosity}) {
        SCOPED_TRACE(nameOf(mode));
        const ImageRef got = blendImages(backdrop, source, mode);
        ASSERT_TRUE(got);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x)
                ASSERT_TRUE(nearComposite(got->pixelAt(x, y),
                                          composite(mode, backdrop->pixelAt(x, y), source->pixelAt(x, y)), 1.0))
                    << "pictures, at " << x << "," << y;
        expectNearCanvas(got, canvasBlend(backdrop, nullptr, source, mode), 1, nameOf(mode) + " pictures");
        for (Pixel fill : fills) {
            const RGBA ground = rgbaOf(fill);
            const ImageRef overFill = blendImageOverColor(ground, source, mode);
            ASSERT_TRUE(overFill);
            // The fill as the canvas holds it, premultiplied.
            const uint32_t f = filledPixel(ground);
            const Pixel filled{uint8_t(f >> 16), uint8_t(f >> 8), uint8_t(f), uint8_t(f >> 24)};
            for (int y = 0; y < 512; ++y)
                for (int x = 0; x < 512; ++x)
                    ASSERT_TRUE(nearComposite(overFill->pixelAt(x, y), composite(mode, filled, source->pixelAt(x, y)), 1.0))
                        << "over " << pixelText(fill) << ", at " << x << "," << y;
            expectNearCanvas(overFill, canvasBlend(nullptr, &ground, source, mode), 1,
                             nameOf(mode) + " over " + pixelText(fill));
        }
    }
}

TEST(Blend, AbsentOrMismatchedPicturesAreLeftToTheCanvas) {
    const ImageRef a = solidPicture(4, 3, {10, 20, 30, 255}), b = solidPicture(3, 4, {10, 20, 30, 255});
    EXPECT_FALSE(blendImages(a, nullptr, BlendMode::Multiply));
    EXPECT_FALSE(blendImages(a, b, BlendMode::Multiply));
    EXPECT_FALSE(blendImageOverColor({1, 1, 1, 1}, nullptr, BlendMode::Difference));
    EXPECT_FALSE(drawPenStrokes(nullptr, {0, 0, 0, 1}, {}));
    EXPECT_FALSE(drawPenStrokes(a, {0, 0, 0, 1}, {StrokeGround::Picture, {}, b}));
    // No backdrop is a transparent one.
    EXPECT_TRUE(samePixels(blendImages(nullptr, a, BlendMode::Multiply), a));
}

// Pen strokes on their ground in one pass against the canvas's two steps: the pen colour filled
// through the sketch as an image mask, then laid over the ground.
TEST(Blend, PenStrokesOnTheirGroundMatchTheClipAndFillOverTheGround) {
    const int W = 700, H = 400; // over the canvas's banding threshold
    const auto level = [](int x, int y) { return (x + 3 * y) % 256; };
    const ImageRef sketches[] = {
        greyPicture(W, H, level),
        greyPicture(W, H, PixelLayout::Gray8, level),
        // A sketch of colour in the working layout: its grey level is what masks.
        makePicture(W, H, PixelLayout::WorkingARGB, [&](int x, int y) {
            return Pixel{uint8_t(level(x, y)), uint8_t(255 - level(x, y)), uint8_t(x % 256), 255};
        }),
    };
    const ImageRef picture = makePicture(W, H, PixelLayout::ExportRGBA, [](int x, int y) {
        const auto a = uint8_t(x < 350 ? 255 : 60 + y % 190);
        return Pixel{uint8_t(std::min<int>(a, x % 256)), uint8_t(std::min<int>(a, y % 256)), uint8_t(a / 2), a};
    });
    const RGBA pens[] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0.2, 0.5, 0.9, 0.4}};
    struct Ground {
        std::string name;
        StrokeGround ground;
    };
    const Ground grounds[] = {
        {"white", {StrokeGround::Color, {1, 1, 1, 1}, {}}},
        {"translucent colour", {StrokeGround::Color, {1, 0.8, 0.6, 0.5}, {}}},
        {"picture", {StrokeGround::Picture, {}, picture}},
        {"no picture", {StrokeGround::Picture, {}, {}}},
        {"transparent", {}},
    };
    const Rect all{0, 0, W, H};
    for (const ImageRef& sketch : sketches)
        for (const RGBA& pen : pens) {
            Canvas strokesCanvas(W, H);
            strokesCanvas.clipToMask(all, sketch, MaskRule::ImageMask);
            strokesCanvas.setFillColor(pen);
            strokesCanvas.fillRect(all);
            const ImageRef canvasStrokes = strokesCanvas.makeImage();
            for (const Ground& g : grounds) {
                const std::string what = "sketch layout " + std::to_string(int(sketch->layout())) + ", pen (" +
                                         std::to_string(pen.r) + ", " + std::to_string(pen.g) + ", " +
                                         std::to_string(pen.b) + ", " + std::to_string(pen.a) + "), " + g.name;
                Canvas composed(W, H);
                if (g.ground.kind == StrokeGround::Color) {
                    composed.setFillColor(g.ground.color);
                    composed.fillRect(all);
                } else {
                    composed.drawImage(g.ground.picture, all);
                }
                composed.drawImage(canvasStrokes, all);
                ImageRef strokes;
                const ImageRef got = drawPenStrokes(sketch, pen, g.ground, &strokes);
                expectNearCanvas(got, composed.makeImage(), 1, what);
                expectNearCanvas(strokes, canvasStrokes, 1, what + ": strokes alone");
            }
        }
}
