// The classic recipe as it is made now (its stages' pixels computed directly) against the same
// recipe drawn stage by stage on canvases, on photo-like pictures of the kinds the recipe meets.
#include "Model/SketchRecipe.h"

#include "Model/Utilities.h"
#include "platform/filters/Filters.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int W = 640, H = 480; // over the canvas's banding threshold

// Gradients, a dark disc, a bright bar and sensor-like grain: a photo as far as the recipe can
// tell. `alpha` gives each pixel's opacity (the colour is premultiplied by it).
ImageRef photo(PixelLayout layout, int (*alpha)(int x, int y)) {
    return makePicture(W, H, layout, [&](int x, int y) {
        const int grain = int((x * 73856093u ^ y * 19349663u) * 2654435761u >> 27) - 16;
        const bool disc = std::hypot(x - 0.3 * W, y - 0.6 * H) < 0.2 * H;
        const bool bar = x > 0.55 * W && x < 0.8 * W && y > 0.2 * H && y < 0.5 * H;
        const double shade = disc ? 0.45 : bar ? 1.3 : 1.0;
        const int a = alpha(x, y);
        auto c = [&](double v) { return uint8_t(std::clamp(int(shade * v) + grain, 0, 255) * a / 255); };
        return Pixel{c(70 + 120.0 * x / W), c(50 + 150.0 * y / H), c(90 + 60.0 * (x + y) / (W + H)), uint8_t(a)};
    });
}

int opaque(int, int) { return 255; }
int fading(int x, int y) { return std::clamp(255 - (x + y) / 3, 0, 255); }

// A flat 3 x 3 erosion, `passes` times, edges repeated: the same for both recipes, so only their
// blends differ.
ImageRef erode(const ImageRef& picture, int passes) {
    ImageRef current = toNative(picture);
    const int w = current->width(), h = current->height();
    for (int n = 0; n < passes; ++n) {
        MutableImageRef next = PixelImage::create(w, h, PixelLayout::Native);
        for (int y = 0; y < h; ++y) {
            uint8_t* out = next->mutableRow(y);
            std::fill(out, out + 4 * w, uint8_t(255));
            for (int dy = -1; dy <= 1; ++dy) {
                const uint8_t* row = current->row(std::clamp(y + dy, 0, h - 1));
                for (int x = 0; x < w; ++x)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const uint8_t* p = row + 4 * std::clamp(x + dx, 0, w - 1);
                        for (int c = 0; c < 4; ++c) out[4 * x + c] = std::min(out[4 * x + c], p[c]);
                    }
            }
        }
        current = next;
    }
    return current;
}

// ---- The recipe drawn on canvases, one stage at a time ------------------------------------------

template <class Draw> ImageRef drawn(int w, int h, Draw&& draw) {
    Canvas c(w, h);
    draw(c, Rect{0, 0, double(w), double(h)});
    return c.makeImage();
}

ImageRef drawnLayers(const ImageRef& under, const ImageRef& over, BlendMode mode, double alpha = 1.0) {
    return drawn(under->width(), under->height(), [&](Canvas& c, const Rect& all) {
        c.drawImage(under, all);
        c.setBlendMode(mode);
        c.setAlpha(alpha);
        c.drawImage(over, all);
    });
}

ImageRef drawnOverColor(const RGBA& ground, const ImageRef& over, BlendMode mode) {
    return drawn(over->width(), over->height(), [&](Canvas& c, const Rect& all) {
        c.setFillColor(ground);
        c.fillRect(all);
        c.setBlendMode(mode);
        c.drawImage(over, all);
    });
}

ImageRef drawnRecipe(const ImageRef& photo, int pensize, const SketchArguments& args, const ImageRef& tint,
                     const ImageRef& background) {
    const ImageRef grey = drawnOverColor({0, 0, 0, 1}, photo, BlendMode::Luminosity);
    const ImageRef inverse = drawnOverColor({1, 1, 1, 1}, grey, BlendMode::Difference);
    ImageRef sketch = drawnLayers(grey, erode(inverse, pensize), BlendMode::ColorDodge);
    if (args.isMoisture) sketch = drawnLayers(sketch, gaussianBlur(sketch, float(args.fmoisture)), BlendMode::Multiply);
    ImageRef composed;
    if (args.isColorize) {
        const ImageRef tinted = drawnLayers(sketch, tint, BlendMode::Color, args.originalpha);
        composed = args.isBackgroundColor ? drawnOverColor(rgbaOf(args.bgColor), tinted, BlendMode::Multiply)
                                          : drawnLayers(background, tinted, BlendMode::Multiply);
    } else {
        const ImageRef strokes = drawn(W, H, [&](Canvas& c, const Rect& all) {
            c.clipToMask(all, sketch, MaskRule::ImageMask);
            c.setFillColor(rgbaOf(args.penColor));
            c.fillRect(all);
        });
        composed = args.isBackgroundColor ? drawnOverColor(rgbaOf(args.bgColor), strokes, BlendMode::Normal)
                                          : drawnLayers(background, strokes, BlendMode::Normal);
    }
    return applyColorControls(composed, args.brightness, args.contrast);
}

ImageRef recipe(const ImageRef& photo, int pensize, const SketchArguments& args, const ImageRef& tint,
                const ImageRef& background) {
    const ImageRef sketch = moistenSketch(createPensizeSketchFromPhoto(photo, pensize, 1.0, erode), args, 1.0);
    return applyColorControls(composeClassicSketch(sketch, args, tint, background, 1.0), args.brightness,
                              args.contrast);
}

} // namespace

TEST(SketchRecipe, DirectStagesGiveTheCanvasRecipesPicturesWithinALevel) {
    const ImageRef opaquePhoto = photo(PixelLayout::Native, opaque);
    // A translucent photo in the export layout, and one in the working layout with padded rows
    // as the resize makes them.
    const ImageRef translucentPhoto = photo(PixelLayout::ExportRGBA, fading);
    const ImageRef paddedPhoto = convertImage(opaquePhoto, PixelLayout::WorkingARGB, 4 * W + 12);
    const ImageRef background = photo(PixelLayout::ExportRGBA, fading);
    // A tint photo of another size is stretched over the sketch.
    const ImageRef smallTint = createScaledCGImage(opaquePhoto, W / 2.0f - 0.5f, H / 2.0f);

    struct Case {
        std::string name;
        SketchArguments args;
        bool pictureGround = false;
        bool smallTint = false;
    };
    std::vector<Case> cases;
    SketchArguments pen;
    cases.push_back({"default", pen});
    SketchArguments moist = pen;
    moist.isMoisture = true;
    cases.push_back({"moisture", moist});
    SketchArguments translucentPen = pen;
    translucentPen.penColor = Color::rgba(0.2, 0.5, 0.9, 0.4);
    translucentPen.bgColor = Color::rgba(1, 0.8, 0.6, 0.5);
    cases.push_back({"translucent pen on a translucent ground", translucentPen});
    SketchArguments onPicture = moist;
    onPicture.isBackgroundColor = false;
    onPicture.penColor = Color::rgba(0.6, 0.1, 0.1, 1);
    cases.push_back({"pen on a picture", onPicture, true});
    SketchArguments colorize = pen;
    colorize.isColorize = true;
    cases.push_back({"colorize", colorize});
    SketchArguments colorizeOnPicture = colorize;
    colorizeOnPicture.isBackgroundColor = false;
    colorizeOnPicture.originalpha = 1.0;
    cases.push_back({"colorize at full strength on a picture", colorizeOnPicture, true});
    SketchArguments colorizeStretched = colorize;
    colorizeStretched.isMoisture = true;
    colorizeStretched.contrast = 1.6;
    cases.push_back({"colorize with a stretched tint", colorizeStretched, false, true});

    const std::pair<std::string, ImageRef> photos[] = {
        {"opaque photo", opaquePhoto}, {"translucent photo", translucentPhoto}, {"padded working photo", paddedPhoto}};
    for (const auto& [photoName, picture] : photos)
        for (const Case& c : cases) {
            const std::string what = photoName + ", " + c.name;
            SCOPED_TRACE(what);
            const ImageRef tint = c.smallTint ? smallTint : picture;
            const ImageRef ground = c.pictureGround ? background : nullptr;
            const ImageRef want = drawnRecipe(picture, 3, c.args, tint, ground);
            const ImageRef got = recipe(picture, 3, c.args, tint, ground);
            ASSERT_TRUE(want && got);
            ASSERT_EQ(got->width(), W);
            ASSERT_EQ(got->height(), H);
            int worst = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const Pixel a = got->pixelAt(x, y), b = want->pixelAt(x, y);
                    worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b),
                                      std::abs(a.a - b.a)});
                }
            EXPECT_LE(worst, 1);
        }
}
