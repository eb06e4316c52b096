/*
 * Checks the blur and colour-control filters against arithmetic written out in the tests.
 * gaussianBlur is compared with a double-precision 2-D sum, with pixels outside the picture
 * counting as transparent; any input layout must come back Native, and a zero, negative or NaN
 * radius must give a plain copy. colorControls is checked against hand-worked values, against the
 * per-pixel formula across a wide picture, and its table path against the pixel-by-pixel path byte
 * for byte.
 */
#include "platform/filters/Filters.h"

#include "support/Blending.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// The blur written out plainly: a 2-D sum in double precision over every source pixel, with a
// kernel sampled to three standard deviations and normalised, nothing outside the picture.
std::vector<double> referenceBlur(const ImageRef& img, double sigma) {
    // The radius passed in is used as sigma; with sigma 2.0, reach is 6 and the kernel has 13
    // taps.
    const int w = img->width(), h = img->height();
    const int reach = int(std::ceil(3 * sigma));
    std::vector<double> k(2 * reach + 1);
    double sum = 0;
    // The weight is stored and added to sum in one expression; the centre tap is exp(0) = 1 before
    // normalising.
    for (int i = -reach; i <= reach; ++i) sum += k[i + reach] = std::exp(-i * i / (2 * sigma * sigma));
    // After this a full kernel sums to 1; taps that fall outside the picture are skipped later and
    // the rest is not renormalised, so edge pixels lose weight.
    for (double& v : k) v /= sum;
    std::vector<double> out(size_t(w) * h * 4, 0.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int sy = std::max(0, y - reach); sy <= std::min(h - 1, y + reach); ++sy)
                for (int sx = std::max(0, x - reach); sx <= std::min(w - 1, x + reach); ++sx) {
                    // The 2-D weight is the product of the two 1-D weights, the same as a
                    // separable blur.
                    const double wt = k[sx - x + reach] * k[sy - y + reach];
                    const Pixel p = img->pixelAt(sx, sy);
                    // out holds four doubles per pixel in r, g, b, a order.
                    double* o = &out[(size_t(y) * w + x) * 4];
                    o[0] += wt * p.r;
                    o[1] += wt * p.g;
                    o[2] += wt * p.b;
                    o[3] += wt * p.a;
                }
    return out;
}

// Allows 0.51 per channel, so each output byte must be the reference rounded. An ASSERT failure
// here leaves only this helper, so the caller's loop goes on to the next picture.
void expectMatchesReference(const ImageRef& src, float radius, const char* what) {
    const ImageRef out = gaussianBlur(src, radius);
    ASSERT_TRUE(out) << what;
    ASSERT_EQ(out->width(), src->width()) << what;
    ASSERT_EQ(out->height(), src->height()) << what;
    EXPECT_EQ(out->layout(), PixelLayout::Native) << what;
    const std::vector<double> ref = referenceBlur(src, radius);
    for (int y = 0; y < src->height(); ++y)
        for (int x = 0; x < src->width(); ++x) {
            const Pixel p = out->pixelAt(x, y);
            const double* r = &ref[(size_t(y) * src->width() + x) * 4];
            SCOPED_TRACE(testing::Message() << what << " radius " << radius << " at " << x << "," << y);
            ASSERT_NEAR(p.r, r[0], 0.51);
            ASSERT_NEAR(p.g, r[1], 0.51);
            ASSERT_NEAR(p.b, r[2], 0.51);
            ASSERT_NEAR(p.a, r[3], 0.51);
        }
}

// The impulse shows the kernel's shape, the corner impulse shows its clipping, and the opaque
// picture shows flat areas; in the mixed picture every colour byte stays at or below its alpha.
TEST(GaussianBlur, MatchesAPlainTwoDimensionalSum) {
    const ImageRef impulse = makePicture(31, 25, [](int x, int y) {
        return x == 15 && y == 12 ? Pixel{200, 100, 50, 255} : Pixel{};
    });
    const ImageRef corner = makePicture(9, 7, [](int x, int y) {
        return x == 0 && y == 0 ? Pixel{255, 255, 255, 255} : Pixel{};
    });
    const ImageRef opaque = makePicture(21, 13, [](int, int) { return Pixel{40, 160, 240, 255}; });
    const ImageRef mixed = makePicture(37, 23, [](int x, int y) {
        const uint8_t a = uint8_t((x * 37 + y * 91) % 256);
        return Pixel{uint8_t(a * ((x * 7) % 11) / 10), uint8_t(a * (y % 5) / 4), uint8_t(a / 3), a};
    });
    for (float radius : {0.6f, 2.0f, 4.5f}) {
        expectMatchesReference(impulse, radius, "impulse");
        expectMatchesReference(corner, radius, "corner impulse");
        expectMatchesReference(opaque, radius, "opaque");
        expectMatchesReference(mixed, radius, "mixed alpha");
    }
    // A kernel far wider than the picture.
    expectMatchesReference(mixed, 30.0f, "mixed alpha");
}

TEST(GaussianBlur, OutsideCountsAsTransparent) {
    const ImageRef opaque = makePicture(40, 40, [](int, int) { return Pixel{255, 255, 255, 255}; });
    const ImageRef out = gaussianBlur(opaque, 3.0f);
    // A corner sees a quarter of the kernel inside, an edge half of it, the middle all of it.
    EXPECT_NEAR(out->pixelAt(0, 0).a, 255 * 0.566 * 0.566, 2);
    EXPECT_NEAR(out->pixelAt(20, 0).a, 255 * 0.566, 2);
    // With reach 9, (20, 20) sees rows and columns 11 to 29, all inside the picture, so it keeps
    // full weight.
    EXPECT_EQ(out->pixelAt(20, 20), (Pixel{255, 255, 255, 255}));
}

TEST(GaussianBlur, AnyLayoutInNativeOut) {
    auto at = [](int x, int y) { return Pixel{uint8_t(x * 20), uint8_t(y * 30), 60, 200}; };
    const ImageRef native = gaussianBlur(makePicture(9, 6, at), 1.5f);
    for (PixelLayout layout : {PixelLayout::WorkingARGB, PixelLayout::ExportRGBA}) {
        const ImageRef out = gaussianBlur(makePicture(9, 6, layout, at), 1.5f);
        ASSERT_EQ(out->layout(), PixelLayout::Native);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 9; ++x) ASSERT_EQ(out->pixelAt(x, y), native->pixelAt(x, y));
    }
}

TEST(GaussianBlur, NoRadiusGivesACopyAndNoPictureNone) {
    const ImageRef src =
        makePicture(5, 4, PixelLayout::ExportRGBA, [](int x, int y) { return Pixel{uint8_t(x), uint8_t(y), 9, 99}; });
    // NaN is included because a comparison such as radius > 0 is false for it too.
    for (float radius : {0.0f, -3.0f, NAN}) {
        const ImageRef out = gaussianBlur(src, radius);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->layout(), PixelLayout::Native);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) ASSERT_EQ(out->pixelAt(x, y), src->pixelAt(x, y));
    }
    EXPECT_FALSE(gaussianBlur(nullptr, 2.0f));
    EXPECT_FALSE(colorControls(nullptr, 0.0f, 1.0f));
}

// Worked example: for 102 at full alpha, 102 / 255 = 0.4, minus 0.1 gives 0.3, which is 76.5 and
// rounds to 77. For contrast 2, 0.6 becomes (0.6 - 0.5) * 2 + 0.5 = 0.7, which rounds to 179.
TEST(ColorControls, TableOfValues) {
    struct Case {
        const char* what;
        Pixel in;
        float brightness, contrast, saturation;
        Pixel want;
    };
    // Expected values worked by hand from straight colour c = byte / alpha.
    const Case cases[] = {
        {"default darkens by a tenth", {255, 102, 0, 255}, -0.1f, 1.0f, 1.0f, {230, 77, 0, 255}},
        {"contrast 2 spreads from the middle", {153, 51, 230, 255}, 0.0f, 2.0f, 1.0f, {179, 0, 255, 255}},
        {"brightness then contrast", {128, 128, 128, 255}, 0.2f, 0.5f, 1.0f, {153, 153, 153, 255}},
        {"half alpha works on straight colour", {64, 32, 0, 128}, -0.1f, 1.0f, 1.0f, {51, 19, 0, 128}},
        {"half alpha stays within alpha", {120, 10, 60, 128}, 0.5f, 1.0f, 1.0f, {128, 74, 124, 128}},
        {"transparent stays transparent", {0, 0, 0, 0}, 0.5f, 2.0f, 1.0f, {0, 0, 0, 0}},
        {"saturation 0 gives Rec. 709 luminance", {255, 0, 0, 255}, 0.0f, 1.0f, 0.0f, {54, 54, 54, 255}},
        {"saturation 2 moves away from it", {153, 102, 102, 255}, 0.0f, 1.0f, 2.0f, {193, 91, 91, 255}},
        {"clamped only at the end", {255, 0, 0, 255}, 0.0f, 2.0f, 0.0f, {0, 0, 0, 255}},
    };
    // Each case runs in two input layouts, and the last pixel (2, 1) is read so that the whole
    // buffer must have been processed.
    for (const Case& c : cases) {
        for (PixelLayout layout : {PixelLayout::Native, PixelLayout::ExportRGBA}) {
            const ImageRef src = makePicture(3, 2, layout, [&](int, int) { return c.in; });
            const ImageRef out = colorControls(src, c.brightness, c.contrast, c.saturation);
            ASSERT_TRUE(out);
            ASSERT_EQ(out->layout(), PixelLayout::Native);
            ASSERT_EQ(out->width(), 3);
            ASSERT_EQ(out->height(), 2);
            const Pixel p = out->pixelAt(2, 1);
            SCOPED_TRACE(c.what);
            // Colour may be off by one from rounding, but alpha must pass through exactly.
            EXPECT_NEAR(p.r, c.want.r, 1);
            EXPECT_NEAR(p.g, c.want.g, 1);
            EXPECT_NEAR(p.b, c.want.b, 1);
            EXPECT_EQ(p.a, c.want.a);
        }
    }
}

// Columns 0 to 255 carry alpha 0 to 255 and column 256 repeats 255; the rows scale red by 0, a
// half and one.
TEST(ColorControls, EveryPixelOfAWidePicture) {
    // Wide enough for the vector loop and its remainder, every alpha and colour present.
    const ImageRef src = makePicture(257, 3, [](int x, int y) {
        const uint8_t a = uint8_t(x == 256 ? 255 : x);
        return Pixel{uint8_t(a * y / 2), uint8_t(a / 2), a, a};
    });
    const ImageRef out = colorControls(src, 0.1f, 1.5f, 0.5f);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 257; ++x) {
            const Pixel s = src->pixelAt(x, y), p = out->pixelAt(x, y);
            ASSERT_EQ(p.a, s.a);
            // A transparent pixel cannot be unpremultiplied, so all four bytes must come back
            // zero.
            if (s.a == 0) {
                ASSERT_EQ(p, Pixel{});
                continue;
            }
            const double r = double(s.r) / s.a, g = double(s.g) / s.a, b = double(s.b) / s.a;
            const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            auto want = [&](double c) {
                // The order is saturation about the luminance, then brightness +0.1, then contrast
                // 1.5 about 0.5, and only then the clamp and the multiplication by alpha.
                const double v = ((luma + 0.5 * (c - luma) + 0.1) - 0.5) * 1.5 + 0.5;
                return std::clamp(v, 0.0, 1.0) * s.a;
            };
            SCOPED_TRACE(testing::Message() << x << "," << y);
            ASSERT_NEAR(p.r, want(r), 0.51);
            ASSERT_NEAR(p.g, want(g), 0.51);
            ASSERT_NEAR(p.b, want(b), 0.51);
        }
}

// Opaque pixels go through a table of the 256 results; it gives the bytes the pixel-by-pixel
// arithmetic gives, for every opaque colour.
TEST(ColorControls, TableGivesThePixelByPixelBytesForEveryOpaqueColour) {
    // Every opaque colour (under a sanitizer, a sample with every level of each channel).
    const ImageRef every = everyOpaqueColour();
    // The cases include a negative contrast (-1.0) and saturations below one, so the table is
    // tested away from the defaults too.
    ASSERT_TRUE(every);
    struct Case {
        float brightness, contrast, saturation;
    };
    const Case cases[] = {{-0.1f, 1.0f, 1.0f}, {0.0f, 1.0f, 1.0f}, {0.3f, 0.6f, 1.0f}, {-0.45f, 2.7f, 1.0f},
                          {0.05f, -1.0f, 1.0f}, {0.2f, 1.3f, 0.4f}, {0.0f, 1.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "brightness " << c.brightness << ", contrast " << c.contrast
                                        << ", saturation " << c.saturation);
        const ImageRef byTable = colorControls(every, c.brightness, c.contrast, c.saturation);
        const ImageRef byPixel = colorControlsPixelByPixel(every, c.brightness, c.contrast, c.saturation);
        ASSERT_TRUE(byTable && byPixel);
        ASSERT_EQ(byTable->byteCount(), byPixel->byteCount());
        // This compares whole buffers, so no byte may differ; the one-byte tolerance used
        // elsewhere does not apply here.
        EXPECT_EQ(std::memcmp(byTable->data(), byPixel->data(), byTable->byteCount()), 0);
    }
}

} // namespace
