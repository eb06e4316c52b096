/*
 * Exercises Canvas from outside: each test sets up state (fill colour, blend mode, alpha,
 * transform, mask clips), draws fills or pictures, then reads pixels back through makeImage or
 * takeImage and compares them with expected values. Expected blend results come from pdfBlend,
 * mixed with the backdrop by opacity in the local helper. Rectangles are y-up, counted from the
 * canvas's bottom, while pixelAt rows count from the top, so a rectangle at y 0 lands in the
 * highest rows. Pixels read back are premultiplied, which is why an opaque red fill through a
 * partial clip gives red equal to alpha.
 */
#include "platform/graphics/Canvas.h"

#include "support/Blending.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

Pixel opaque(uint8_t r, uint8_t g, uint8_t b) { return {r, g, b, 255}; }

// Opaque backdrop b under source s at opacity a: (1 - a) b + a B(b, s).
Pixel expected(BlendMode mode, Pixel b, Pixel s, double a) {
    // Both bytes become 0..1 channels and their alpha is dropped, so this models only opaque
    // backdrops and opaque sources.
    Colour cb{b.r / 255.0, b.g / 255.0, b.b / 255.0}, cs{s.r / 255.0, s.g / 255.0, s.b / 255.0};
    Colour m = pdfBlend(mode, cb, cs);
    // Rounds to the nearest level. For Normal, where the PDF formula gives B = cs, backdrop red
    // 200 and source red 60 at a 0.5 give 255 * (0.5 * 200/255 + 0.5 * 60/255) = 130.
    auto c = [&](int i) { return uint8_t(std::lround(255 * ((1 - a) * cb[i] + a * m[i]))); };
    return {c(0), c(1), c(2), 255};
}

// Straight, not premultiplied, 0..1 values for setFillColor; the callers pass opaque pixels, so
// the two agree.
RGBA rgba(Pixel p) { return {p.r / 255.0, p.g / 255.0, p.b / 255.0, p.a / 255.0}; }

// Covers the plain mode, separable modes (Multiply, ColorDodge, Difference) and non-separable ones
// (Color, Luminosity) of the PDF blend set.
const std::vector<BlendMode> kModes{BlendMode::Normal,     BlendMode::Multiply, BlendMode::ColorDodge,
                                    BlendMode::Difference, BlendMode::Color,    BlendMode::Luminosity};

} // namespace

TEST(GraphicsCanvas, BlendModesFollowTheirPdfFormulasForFillsAndPictures) {
    const std::vector<std::pair<Pixel, Pixel>> colours{
        {opaque(200, 100, 50), opaque(60, 180, 240)},
        {opaque(30, 30, 30), opaque(128, 128, 128)},
        {opaque(255, 0, 128), opaque(0, 255, 200)},
        {opaque(90, 160, 220), opaque(250, 20, 10)},
    };
    // A mask clip of 128 lets through 128/255 of the paint, like an opacity.
    auto halfMask = makePicture(1, 1, PixelLayout::Gray8, [](int, int) { return opaque(128, 128, 128); });
    for (BlendMode mode : kModes)
        for (auto [back, src] : colours)
            for (auto [alpha, clipped] : {std::pair{1.0, false}, {0.5, false}, {1.0, true}, {0.5, true}}) {
                // The mask scales the paint before blending, so clipped at alpha 0.5 the share is
                // 0.5 * 128 / 255, about 0.251.
                const double share = clipped ? alpha * 128 / 255 : alpha;
                Pixel want = expected(mode, back, src, share);
                // The left column is half covered: an antialiased edge blends at half strength.
                Pixel wantEdge = expected(mode, back, src, share / 2);
                // Fill and picture are held to the same expected pixels, so both paint paths must
                // blend alike.
                for (bool picture : {false, true}) {
                    Canvas c(4, 4);
                    c.setFillColor(rgba(back));
                    c.fillRect({0, 0, 4, 4});
                    // The 1 x 1 mask is stretched over the whole canvas, so every pixel sees the
                    // same 128.
                    if (clipped) c.clipToMask({0, 0, 4, 4}, halfMask, MaskRule::Coverage);
                    c.setBlendMode(mode);
                    c.setAlpha(alpha);
                    if (picture) {
                        c.drawImage(makePicture(4, 4, PixelLayout::ExportRGBA, [&](int, int) { return src; }),
                                    {0.5, 0, 3.5, 4});
                    } else {
                        c.setFillColor(rgba(src));
                        c.fillRect({0.5, 0, 3.5, 4});
                    }
                    ImageRef img = c.makeImage();
                    const std::string what = "mode " + std::to_string(int(mode)) + " alpha " +
                                             std::to_string(alpha) + (clipped ? " clipped" : "") + (picture ? " picture" : " fill") +
                                             " backdrop " + pixelText(back) + " source " + pixelText(src);
                    // Column 2 lies wholly inside x 0.5..4; column 0 is the half-covered edge. Two
                    // levels of tolerance absorb rounding in either path.
                    Pixel got = img->pixelAt(2, 1), edge = img->pixelAt(0, 1);
                    EXPECT_TRUE(nearPixel(got, want, 2)) << what;
                    EXPECT_TRUE(nearPixel(edge, wantEdge, 2)) << what << ": edge";
                }
            }
}

TEST(GraphicsCanvas, StartsTransparentAndFillsOpaqueBlackByDefault) {
    Canvas c(6, 4);
    ImageRef empty = c.makeImage();
    ASSERT_TRUE(empty);
    // A new canvas reports the Native layout and every pixel is all zero.
    EXPECT_EQ(empty->layout(), PixelLayout::Native);
    EXPECT_EQ(empty->pixelAt(3, 2), Pixel{});
    // No fill colour was set, so this uses the default, opaque black; the rectangle covers columns
    // 0..2 and leaves column 3 untouched.
    c.fillRect({0, 0, 3, 4});
    ImageRef img = c.makeImage();
    EXPECT_EQ(img->pixelAt(0, 0), opaque(0, 0, 0));
    EXPECT_EQ(img->pixelAt(3, 0), Pixel{});
}

TEST(GraphicsCanvas, YUpPutsTheLowerHalfInTheBottomRowsAndDrawsPicturesUpright) {
    // Top row red, bottom row blue, the rest green.
    auto pic = makePicture(10, 10, PixelLayout::WorkingARGB, [](int, int y) {
        // A distinct top and bottom row show whether the picture is flipped on the way in.
        return y == 0 ? opaque(255, 0, 0) : y == 9 ? opaque(0, 0, 255) : opaque(0, 255, 0);
    });
    Canvas c(10, 20);
    c.drawImage(pic, {0, 0, 10, 10});
    ImageRef img = c.makeImage();
    // The picture sits in the lower half (rows 10..19) of the 20-row canvas, and its red top row
    // lands in row 10, so it is drawn upright, not mirrored by the y-up flip.
    EXPECT_EQ(img->pixelAt(4, 9), Pixel{});
    EXPECT_EQ(img->pixelAt(4, 10), opaque(255, 0, 0));
    EXPECT_EQ(img->pixelAt(4, 15), opaque(0, 255, 0));
    EXPECT_EQ(img->pixelAt(4, 19), opaque(0, 0, 255));
}

TEST(GraphicsCanvas, PixelAlignedDrawIsAnExactCopyAtAnyScale) {
    auto pic = makePicture(17, 9, PixelLayout::Native, [](int x, int y) {
        uint8_t a = uint8_t(40 + 12 * x + y);
        // Channels stay at or below alpha (x at most 16, y at most 8), so the pixels are valid
        // premultiplied values and an exact copy must keep alpha too.
        return Pixel{uint8_t(a * x / 16), uint8_t(a * y / 8), uint8_t(a / 2), a};
    });
    for (double scale : {1.0, 2.0}) {
        Canvas c(20, 12, scale);
        // Width and height are in device pixels and the rectangle is in points, so dividing by
        // scale keeps the picture at 17 x 9 device pixels offset by 3 and 1.
        c.drawImage(pic, {3 / scale, 1 / scale, 17 / scale, 9 / scale});
        ImageRef img = c.makeImage();
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 17; ++x)
                // Canvas y-up: point y 1 is one row above the bottom, 2 rows below the top.
                ASSERT_EQ(img->pixelAt(x + 3, y + 2), pic->pixelAt(x, y)) << x << "," << y << " scale " << scale;
        // Column 2 is just left of the picture; nothing may bleed into it.
        EXPECT_EQ(img->pixelAt(2, 5), Pixel{});
    }
}

TEST(GraphicsCanvas, StretchedPictureKeepsItsEdgeColoursWithoutFringes) {
    // Only two columns (dark left, light right), stretched 32 times across and 24 times down.
    auto pic = makePicture(2, 2, PixelLayout::Gray8, [](int x, int) { return x ? opaque(200, 200, 200) : opaque(40, 40, 40); });
    Canvas c(64, 48);
    c.drawImage(pic, {0, 0, 64, 48});
    ImageRef img = c.makeImage();
    for (int y : {0, 24, 47}) {
        // The outermost pixels keep the source edge colour exactly and every alpha is 255: the
        // sampler clamps at the picture's edges instead of mixing in transparency from outside.
        EXPECT_EQ(img->pixelAt(0, y), opaque(40, 40, 40));
        EXPECT_EQ(img->pixelAt(63, y), opaque(200, 200, 200));
        for (int x = 0; x < 64; ++x) ASSERT_EQ(img->pixelAt(x, y).a, 255) << x << "," << y;
        // Bilinear: the middle is between the two.
        EXPECT_GT(img->pixelAt(32, y).r, 40);
        EXPECT_LT(img->pixelAt(32, y).r, 200);
    }
}

TEST(GraphicsCanvas, QuarterTurnPutsThePicturesTopEdgeOnTheRight) {
    // W x H = 10 x 20 picture with a distinct colour per pixel, turned onto a 20 x 10 canvas.
    auto pic = makePicture(10, 20, PixelLayout::Native, [](int x, int y) { return opaque(uint8_t(x * 25), uint8_t(y * 12), 7); });
    Canvas c(20, 10);
    c.translate(0, 10);
    c.rotate(-std::numbers::pi / 2);
    c.drawImage(pic, {0, 0, 10, 20});
    ImageRef img = c.makeImage();
    // Picture pixel (px, py) must land at column 19 - py, row px: the picture's top row becomes
    // the canvas's rightmost column.
    for (int py = 0; py < 20; ++py)
        for (int px = 0; px < 10; ++px) ASSERT_EQ(img->pixelAt(19 - py, px), pic->pixelAt(px, py)) << px << "," << py;
}

TEST(GraphicsCanvas, TransformsComposeInUserSpace) {
    Canvas c(8, 8);
    // Each call acts in the current user space, so points go through the last transform first:
    // device x = 4 + 0.5 * (2 + x), device y = 2 * y.
    c.translate(4, 0);
    c.scaleBy(0.5, 2);
    c.concat(1, 0, 0, 1, 2, 0); // two units right in the scaled space: one pixel
    c.fillRect({0, 0, 2, 2});   // 1 x 4 pixels at x 5, y 0..3 from the bottom
    ImageRef img = c.makeImage();
    // Rows 7 and 4 are the bottom and top of the 4-row block; row 3 is just above it, and columns
    // 4 and 6 flank it.
    EXPECT_EQ(img->pixelAt(5, 7).a, 255);
    EXPECT_EQ(img->pixelAt(5, 4).a, 255);
    EXPECT_EQ(img->pixelAt(5, 3).a, 0);
    EXPECT_EQ(img->pixelAt(4, 7).a, 0);
    EXPECT_EQ(img->pixelAt(6, 7).a, 0);
}

TEST(GraphicsCanvas, MaskRulesDecideHowMuchPaintLands) {
    // Three mask pixels, then the share of paint expected through each.
    struct Case {
        const char* name;
        MaskRule rule;
        PixelLayout layout;
        std::array<Pixel, 3> mask;
        std::array<int, 3> share;
    };
    // ImageMask lets through 255 minus the sample's grey (0 gives 255, 128 gives 127, 255 gives
    // 0); Coverage lets through the grey of an opaque sample, or the alpha where the picture has
    // one.
    const std::vector<Case> cases{
        {"image mask, grey", MaskRule::ImageMask, PixelLayout::Gray8,
         {opaque(0, 0, 0), opaque(128, 128, 128), opaque(255, 255, 255)}, {255, 127, 0}},
        // The sample is the colour, whatever the alpha says.
        {"image mask ignores alpha", MaskRule::ImageMask, PixelLayout::WorkingARGB,
         {Pixel{200, 200, 200, 200}, Pixel{0, 0, 0, 0}, opaque(255, 255, 255)}, {55, 255, 0}},
        {"coverage, grey", MaskRule::Coverage, PixelLayout::Gray8,
         {opaque(0, 0, 0), opaque(128, 128, 128), opaque(255, 255, 255)}, {0, 128, 255}},
        {"coverage, opaque colour picture reads its grey", MaskRule::Coverage, PixelLayout::Native,
         {opaque(0, 0, 0), opaque(128, 128, 128), opaque(255, 255, 255)}, {0, 128, 255}},
        {"coverage, picture with alpha reads its alpha", MaskRule::Coverage, PixelLayout::ExportRGBA,
         {Pixel{0, 0, 0, 0}, Pixel{64, 64, 64, 64}, opaque(0, 0, 0)}, {0, 64, 255}},
    };
    for (const Case& t : cases) {
        auto mask = makePicture(3, 1, t.layout, [&](int x, int) { return t.mask[x]; });
        Canvas c(3, 1);
        c.clipToMask({0, 0, 3, 1}, mask, t.rule);
        c.setFillColor({1, 0, 0, 1});
        c.fillRect({0, 0, 3, 1});
        ImageRef img = c.makeImage();
        for (int x = 0; x < 3; ++x) {
            Pixel p = img->pixelAt(x, 0);
            // A share within one level of the expected value; with an opaque red fill the stored
            // red must equal alpha.
            EXPECT_NEAR(p.a, t.share[x], 1) << t.name << " pixel " << x;
            EXPECT_EQ(p.r, p.a) << t.name << " pixel " << x; // premultiplied red
        }
    }
}

TEST(GraphicsCanvas, ClipsCombineAndBlockOutsideTheirRectangle) {
    auto half = makePicture(1, 1, PixelLayout::Gray8, [](int, int) { return opaque(128, 128, 128); });
    Canvas c(10, 10);
    // Clips multiply: two 128 masks give 255 * (128/255)^2, about 64. The second also limits
    // painting to x 0..5, so columns 5..9 get nothing.
    c.clipToMask({0, 0, 10, 10}, half, MaskRule::Coverage);
    c.clipToMask({0, 0, 5, 10}, half, MaskRule::Coverage);
    c.clipToMask({0, 0, 10, 10}, nullptr, MaskRule::Coverage); // no mask: clip unchanged
    c.fillRect({0, 0, 10, 10});
    ImageRef img = c.makeImage();
    // Column 2 is inside both clips; column 7 is outside the second one's rectangle.
    EXPECT_NEAR(img->pixelAt(2, 5).a, 64, 1);
    EXPECT_EQ(img->pixelAt(7, 5).a, 0);
}

TEST(GraphicsCanvas, MaskClipAppliesToPicturesWithGlobalAlpha) {
    // Left mask pixel white, right black; under ImageMask paint lands only where the sample is
    // dark.
    auto mask = makePicture(2, 1, PixelLayout::Gray8, [](int x, int) { return x ? opaque(0, 0, 0) : opaque(255, 255, 255); });
    auto pic = makePicture(1, 1, PixelLayout::Native, [](int, int) { return opaque(0, 0, 255); });
    Canvas c(2, 1);
    c.clipToMask({0, 0, 2, 1}, mask, MaskRule::ImageMask);
    c.setAlpha(0.5);
    c.drawImage(pic, {0, 0, 2, 1});
    ImageRef img = c.makeImage();
    EXPECT_EQ(img->pixelAt(0, 0), Pixel{});
    // The right pixel gets the full mask times alpha 0.5: alpha about 128 and premultiplied blue
    // about 128.
    EXPECT_NEAR(img->pixelAt(1, 0).a, 128, 1);
    EXPECT_NEAR(img->pixelAt(1, 0).b, 128, 1);
}

TEST(GraphicsCanvas, RestoreStateBringsBackClipBlendModeAlphaAndTransform) {
    auto black = makePicture(1, 1, PixelLayout::Gray8, [](int, int) { return opaque(0, 0, 0); });
    Canvas c(4, 4);
    c.setFillColor({0, 1, 0, 1});
    // Saved after the green fill colour, so the restore brings that colour back as well.
    c.saveState();
    // A black Coverage mask lets nothing through; had it survived the restore, the final fill
    // would leave the canvas transparent.
    c.clipToMask({0, 0, 4, 4}, black, MaskRule::Coverage);
    c.setBlendMode(BlendMode::Multiply);
    c.setAlpha(0.25);
    c.setFillColor({1, 0, 0, 1});
    c.translate(100, 100);
    c.restoreState();
    c.restoreState(); // one too many: ignored
    c.fillRect({0, 0, 4, 4});
    // Pure opaque green means the clip, Multiply, alpha 0.25, the red colour and the far-off
    // translation were all undone.
    EXPECT_EQ(c.makeImage()->pixelAt(1, 1), opaque(0, 255, 0));
}

TEST(GraphicsCanvas, DegenerateInputDrawsNothingAndDoesNotPoisonTheCanvas) {
    Canvas c(4, 4);
    // A null picture, a zero-width rectangle and a NaN width each draw nothing.
    c.drawImage(nullptr, {0, 0, 4, 4});
    c.fillRect({0, 0, 0, 4});
    c.fillRect({0, 0, NAN, 4});
    c.saveState();
    c.scaleBy(0, 0); // singular while it lasts
    c.fillRect({0, 0, 4, 4});
    c.restoreState();
    // Still transparent: nothing was drawn, including under the zero-scale transform.
    EXPECT_EQ(c.makeImage()->pixelAt(1, 1), Pixel{});
    c.fillRect({0, 0, 4, 4});
    // Once the singular transform is restored away, the same fill paints with the default black.
    EXPECT_EQ(c.makeImage()->pixelAt(1, 1), opaque(0, 0, 0));
}

TEST(GraphicsCanvas, InvalidSizesGiveAnInertCanvas) {
    struct Case { int w, h; double scale; };
    auto pic = makePicture(2, 2, PixelLayout::Native, [](int, int) { return opaque(1, 2, 3); });
    // Zero or negative sizes, sizes too large to allocate (100000 x 100000 x 4 bytes is 40 GB),
    // INT_MAX sizes, and a zero or NaN scale.
    for (Case t : std::vector<Case>{{0, 0, 1}, {0, 10, 1}, {10, -3, 1}, {100000, 100000, 1},
                                    {INT_MAX, INT_MAX, 1}, {10, 10, 0}, {10, 10, NAN}}) {
        Canvas c(t.w, t.h, t.scale);
        EXPECT_FALSE(c.isValid()) << t.w << " x " << t.h << " @ " << t.scale;
        // Every call on the invalid canvas must be taken without effect, and makeImage must give
        // nothing afterwards.
        c.setFillColor({1, 0, 0, 1});
        c.fillRect({0, 0, 10, 10});
        c.drawImage(pic, {0, 0, 10, 10});
        c.clipToMask({0, 0, 10, 10}, pic, MaskRule::Coverage);
        c.rotate(1);
        c.saveState();
        c.restoreState();
        EXPECT_FALSE(c.makeImage());
    }
}

// Large canvases draw in bands on several threads; the pixels must be those of one pass.
TEST(GraphicsCanvas, BandedDrawingMatchesSingleThreadedDrawing) {
    const int W = 700, H = 500; // over the banding threshold
    auto backdrop = makePicture(W, H, PixelLayout::Native, [](int x, int y) {
        return opaque(uint8_t(x * 255 / W), uint8_t(y * 255 / H), uint8_t((x + y) % 256));
    });
    auto picture = makePicture(333, 211, PixelLayout::ExportRGBA, [](int x, int y) {
        uint8_t a = uint8_t(128 + (x * y) % 128);
        return Pixel{uint8_t((x * 3) % (a + 1)), uint8_t((y * 5) % (a + 1)), uint8_t(a / 3), a};
    });
    auto mask = makePicture(64, 48, PixelLayout::Gray8, [](int x, int y) {
        uint8_t g = uint8_t((x * 4 + y * 5) % 256);
        return opaque(g, g, g);
    });
    // The same scene with banding off or on: a full backdrop, a mask clip inset from the edges,
    // stretched and reduced pictures, a fractional fill and two rotated pictures, so bands meet
    // every sampling path and edge.
    auto render = [&](bool banded, BlendMode mode) {
        Canvas c(W, H);
        c.setBandedDrawing(banded);
        c.drawImage(backdrop, {0, 0, W, H});
        c.clipToMask({20, 10, W - 40, H - 20}, mask, MaskRule::Coverage);
        c.setBlendMode(mode);
        c.setAlpha(0.7);
        c.drawImage(picture, {0, 0, W, H}); // stretched
        c.drawImage(backdrop, {10.5, 20.25, 250.3, 180.7}); // reduced
        c.setFillColor({0.2, 0.5, 0.9, 0.8});
        c.fillRect({100.5, 50.25, 300, 300.5});
        c.translate(W / 2.0, H / 2.0);
        c.rotate(0.3);
        c.drawImage(picture, {-150, -100, 300, 200});
        c.translate(0, 40);
        c.rotate(-std::numbers::pi / 2);
        c.drawImage(picture, {0, 0, 333, 211});
        return c.makeImage();
    };
    for (BlendMode mode : kModes) {
        ImageRef one = render(false, mode), bands = render(true, mode);
        ASSERT_TRUE(one && bands);
        int differing = 0;
        // Rows are compared byte for byte over W * 4 bytes; a single differing byte counts its
        // row.
        for (int y = 0; y < H; ++y) differing += std::memcmp(one->row(y), bands->row(y), size_t(W) * 4) != 0;
        EXPECT_EQ(differing, 0) << "mode " << int(mode) << ": rows differing";
    }
}

// A new canvas's memory is cleared only when a draw needs it: a first draw over all of it in the
// normal mode replaces it whole, anything else finds the canvas transparent, whatever the memory
// held before. Each case is drawn twice: on a new canvas straight away, and after a transparent
// dab that has already cleared it.
TEST(GraphicsCanvas, FirstDrawsSeeATransparentCanvasWhateverItsMemoryHeld) {
    const int W = 700, H = 500; // over the banding threshold, with memory from the block pool
    const Rect all{0, 0, W, H};
    auto picture = makePicture(333, 211, PixelLayout::ExportRGBA, [](int x, int y) {
        const auto a = uint8_t(90 + (x * y) % 166);
        return Pixel{uint8_t((x * 3) % (a + 1)), uint8_t((y * 5) % (a + 1)), uint8_t(a / 3), a};
    });
    // Twice the canvas size in each direction, so drawing it over the whole canvas reduces it by
    // half.
    auto large = makePicture(W * 2, H * 2, [](int x, int y) { return opaque(uint8_t(x), uint8_t(y), uint8_t(x ^ y)); });
    auto mask = makePicture(64, 48, PixelLayout::Gray8, [](int x, int y) {
        const auto g = uint8_t((x * 4 + y * 5) % 256);
        return opaque(g, g, g);
    });
    struct Case {
        std::string name;
        std::function<void(Canvas&)> draw;
    };
    // The cases mix draws that cover the whole canvas with partial, fractional, translucent,
    // non-Normal, clipped and rotated ones, so each road through the clearing decision is taken.
    const std::vector<Case> cases{
        {"nothing", [](Canvas&) {}},
        {"a small fill", [](Canvas& c) { c.fillRect({10, 10, 50, 40}); }},
        {"a fill past three edges", [](Canvas& c) { c.fillRect({-5, -5, W + 10, H - 20}); }},
        {"a fill at a fractional edge", [](Canvas& c) { c.fillRect({0, 0, W - 0.5, H}); }},
        {"a translucent fill", [&](Canvas& c) {
             c.setFillColor({0.2, 0.5, 0.9, 0.4});
             c.fillRect(all);
         }},
        {"an enlarged translucent picture", [&](Canvas& c) { c.drawImage(picture, all); }},
        {"a reduced picture", [&](Canvas& c) { c.drawImage(large, all); }},
        {"a picture at half opacity", [&](Canvas& c) {
             c.setAlpha(0.5);
             c.drawImage(picture, all);
         }},
        {"a picture in multiply", [&](Canvas& c) {
             c.setBlendMode(BlendMode::Multiply);
             c.drawImage(picture, all);
         }},
        {"a fill through a mask", [&](Canvas& c) {
             c.clipToMask({20, 10, W - 40, H - 20}, mask, MaskRule::Coverage);
             c.fillRect(all);
         }},
        {"a turned picture", [&](Canvas& c) {
             c.translate(0, H);
             c.rotate(-std::numbers::pi / 2);
             c.drawImage(picture, {0, 0, H, W});
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Draws the case on a canvas made right after one of the same size was filled with pink
        // and its image given back.
        auto render = [&](bool dabbed) -> ImageRef {
            {
                // Memory of the same size, full of colour, given back for the next canvas.
                Canvas dirty(W, H);
                dirty.setFillColor({0.9, 0.3, 0.6, 1});
                dirty.fillRect(all);
                // takeImage must hand the dirty image over, not null.
                EXPECT_TRUE(dirty.takeImage());
            }
            Canvas c(W, H);
            // A fully transparent 1 x 1 fill changes no pixel but is a first draw; the colour then
            // goes back to black so the case starts from the default state.
            if (dabbed) {
                c.setFillColor({1, 1, 1, 0});
                c.fillRect({1, 1, 1, 1});
                c.setFillColor({0, 0, 0, 1});
            }
            test.draw(c);
            return c.takeImage();
        };
        // Any leftover pink in the fresh canvas would make its rows differ from the dabbed one.
        const ImageRef fresh = render(false), cleared = render(true);
        ASSERT_TRUE(fresh && cleared);
        int differing = 0;
        for (int y = 0; y < H; ++y) differing += std::memcmp(fresh->row(y), cleared->row(y), size_t(W) * 4) != 0;
        EXPECT_EQ(differing, 0) << "rows differing";
    }
    // The cases that leave pixels untouched leave them transparent.
    Canvas c(W, H);
    c.fillRect({10, 10, 50, 40});
    const ImageRef img = c.takeImage();
    EXPECT_EQ(img->pixelAt(5, 5), Pixel{});
    EXPECT_EQ(img->pixelAt(W - 1, H - 1), Pixel{});
    // Row H - 20 from the top is 19..20 from the bottom, inside the fill's y 10..50; x 20 is
    // inside its x 10..60.
    EXPECT_EQ(img->pixelAt(20, H - 20), opaque(0, 0, 0));
}
