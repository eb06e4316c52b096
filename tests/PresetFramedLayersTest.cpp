// The preset's framed layers: the photo shrunk to 92 % as its exact area average; and the layers
// the preview keeps between slider steps, made again whenever what they are made of changes.
#include "Model/PresetRecipe.h"
#include "Model/Utilities.h"
#include "platform/graphics/Canvas.h"

#include "support/BoxIntegral.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

// The framed photo at 92 % of the width from 4 % of it, centred down, is the exact mean of the
// photo over each of its pixels, at whole and fractional positions, on either screen scale.
TEST(FramedLayer, IsTheExactMeanOfThePhotoOverEachPixel) {
    struct Case {
        int w, h; // 0.04 w and (h - 0.92 h) / 2 from the edges
    };
    for (const Case size : {Case{250, 150}, Case{251, 163}, Case{137, 212}})
        for (double scale : {1.0, 2.0})
            for (bool masked : {false, true}) {
                SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h) + ", scale " +
                             std::to_string(scale) + (masked ? ", white mask" : ", no mask"));
                const ImageRef photo = noisePicture(size.w, size.h, 3);
                const ImageRef mask = masked ? solidPicture(7, 5, {255, 255, 255, 255}) : nullptr;
                const ImageRef layer = createFramedLayer(photo, mask, scale);
                ASSERT_TRUE(layer);
                ASSERT_EQ(layer->width(), size.w);
                ASSERT_EQ(layer->height(), size.h);
                const double top = (size.h - 0.92 * size.h) / 2;
                EXPECT_LE(worstFromBoxIntegral(*layer, *photo, 0.04 * size.w, top, 0.92), 1.0);
            }
}

// The mask, stretched once for the layer's size, cuts the layer as a clip stretches it: enlarged,
// interpolated bilinearly between pixel centres (edge pixels repeated); reduced, averaged.
TEST(FramedLayer, MaskIsStretchedOverTheWholeLayer) {
    const ImageRef photo = solidPicture(300, 200, {255, 255, 255, 255});
    const auto level = [](int x, int y) { return (x * 37 + y * 11) % 256; }; // hard and soft steps

    const ImageRef small = greyPicture(40, 30, level);
    const ImageRef enlarged = createFramedLayer(photo, small, 1.0);
    auto bilinear = [&](int x, int y) {
        auto axis = [](int d, double scale, int n, int* k0, int* k1) {
            const double c = std::clamp((d + 0.5) * scale - 0.5, 0.0, n - 1.0);
            *k0 = int(std::floor(c));
            *k1 = std::min(*k0 + 1, n - 1);
            return c - *k0;
        };
        int x0, x1, y0, y1;
        const double fx = axis(x, 40 / 300.0, 40, &x0, &x1), fy = axis(y, 30 / 200.0, 30, &y0, &y1);
        return (1 - fy) * ((1 - fx) * level(x0, y0) + fx * level(x1, y0)) + fy * ((1 - fx) * level(x0, y1) + fx * level(x1, y1));
    };
    double worst = 0;
    for (int y = 20; y < 180; ++y) // inside the framed rectangle
        for (int x = 20; x < 280; ++x) worst = std::max(worst, std::abs(enlarged->pixelAt(x, y).a - bilinear(x, y)));
    EXPECT_LE(worst, 1.0);

    const ImageRef large = greyPicture(700, 450, level);
    const ImageRef reduced = createFramedLayer(photo, large, 1.0);
    Canvas canvas(300, 200);
    canvas.clipToMask({0, 0, 300, 200}, large, MaskRule::Coverage);
    canvas.fillRect({0, 0, 300, 200});
    const ImageRef clipped = canvas.makeImage();
    int most = 0;
    for (int y = 20; y < 180; ++y)
        for (int x = 20; x < 280; ++x) most = std::max(most, std::abs(reduced->pixelAt(x, y).a - clipped->pixelAt(x, y).a));
    EXPECT_LE(most, 1);
}

// Kept layers come back as they are while what they are made of stays, the composite while the
// opacity stays too; each is the same picture as one made afresh.
TEST(PresetLayers, KeepsTheLayersWhileWhatTheyAreMadeOfStays) {
    PresetLayers kept;
    const ImageRef photo = noisePicture(120, 90, 1, true), background = noisePicture(120, 90, 2, true);
    const ImageRef texture = noisePicture(50, 70, 3, true);
    const ImageRef mask = greyPicture(30, 20, [](int x, int y) { return (x * 9 + y * 5) % 256; });
    const ImageRef framedPhoto = kept.framedLayer(photo, mask, 2.0);
    const ImageRef framedBackground = kept.framedLayer(background, mask, 2.0);
    ASSERT_TRUE(framedPhoto);
    ASSERT_TRUE(framedBackground);
    const ImageRef composite = kept.composite(framedPhoto, background, texture, framedBackground, 0.7, 2.0);
    ASSERT_TRUE(composite);
    for (int step = 0; step < 3; ++step) {
        EXPECT_EQ(kept.framedLayer(photo, mask, 2.0), framedPhoto);
        EXPECT_EQ(kept.framedLayer(background, mask, 2.0), framedBackground);
        EXPECT_EQ(kept.composite(framedPhoto, background, texture, framedBackground, 0.7, 2.0), composite);
    }
    EXPECT_TRUE(samePixels(framedPhoto, createFramedLayer(photo, mask, 2.0)));
    EXPECT_TRUE(samePixels(framedBackground, createFramedLayer(background, mask, 2.0)));
    EXPECT_TRUE(samePixels(
        composite, createCGImageFromNSImage(createPresetComposite(framedPhoto, background, texture, framedBackground, 0.7, 2.0))));
    EXPECT_FALSE(kept.framedLayer(nullptr, mask, 2.0));
    EXPECT_FALSE(kept.composite(nullptr, background, texture, framedBackground, 0.7, 2.0));
}

// Whatever a framed layer is made of changes, it is made again, the same as one made afresh.
TEST(PresetLayers, MakesAFramedLayerAgainWhenWhatItIsMadeOfChanges) {
    const ImageRef mask = greyPicture(30, 20, [](int x, int y) { return (x * 9 + y * 5) % 256; });
    const ImageRef otherMask = greyPicture(30, 20, [](int x, int) { return x < 15 ? 255 : 40; });
    struct Inputs {
        ImageRef picture, mask;
        double scale;
    };
    struct Change {
        const char* what;
        std::function<Inputs(const Inputs&)> change;
    };
    const Change changes[] = {
        {"another photo of the same size", [](const Inputs& in) { return Inputs{noisePicture(100, 100, 9, true), in.mask, in.scale}; }},
        {"the photo turned", [](const Inputs& in) { return Inputs{createTurnedImage(in.picture, 1), in.mask, in.scale}; }},
        {"another size", [](const Inputs& in) { return Inputs{noisePicture(100, 80, 4, true), in.mask, in.scale}; }},
        {"another mask", [&](const Inputs& in) { return Inputs{in.picture, otherMask, in.scale}; }},
        {"no mask", [](const Inputs& in) { return Inputs{in.picture, nullptr, in.scale}; }},
        {"another scale", [](const Inputs& in) { return Inputs{in.picture, in.mask, 2.0}; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        PresetLayers kept;
        const Inputs before{noisePicture(100, 100, 4, true), mask, 1.0};
        const ImageRef first = kept.framedLayer(before.picture, before.mask, before.scale);
        const Inputs after = c.change(before);
        const ImageRef again = kept.framedLayer(after.picture, after.mask, after.scale);
        ASSERT_TRUE(again);
        EXPECT_NE(again, first);
        EXPECT_TRUE(samePixels(again, createFramedLayer(after.picture, after.mask, after.scale)));
    }
}

// Whatever the composite is made of changes, it is made again, the same as one made afresh.
TEST(PresetLayers, MakesTheCompositeAgainWhenWhatItIsMadeOfChanges) {
    struct Inputs {
        ImageRef framedPhoto, background, texture, framedBackground;
        double alpha, scale;
    };
    const Inputs before{noisePicture(90, 60, 1), noisePicture(90, 60, 2, true), noisePicture(40, 30, 3, true),
                        noisePicture(90, 60, 4), 0.6, 1.0};
    struct Change {
        const char* what;
        std::function<void(Inputs&)> change;
    };
    const Change changes[] = {
        {"another framed photo", [](Inputs& in) { in.framedPhoto = noisePicture(90, 60, 5); }},
        {"another size", [](Inputs& in) { in.framedPhoto = noisePicture(60, 90, 5); }},
        {"another background", [](Inputs& in) { in.background = noisePicture(90, 60, 6, true); }},
        {"no background", [](Inputs& in) { in.background = nullptr; }},
        {"another texture", [](Inputs& in) { in.texture = noisePicture(40, 30, 7, true); }},
        {"no texture", [](Inputs& in) { in.texture = nullptr; }},
        {"another framed background", [](Inputs& in) { in.framedBackground = noisePicture(90, 60, 8); }},
        {"no framed background", [](Inputs& in) { in.framedBackground = nullptr; }},
        {"the opacity", [](Inputs& in) { in.alpha = 0.2; }},
        {"the scale", [](Inputs& in) { in.scale = 2.0; }},
    };
    auto composite = [](PresetLayers& kept, const Inputs& in) {
        return kept.composite(in.framedPhoto, in.background, in.texture, in.framedBackground, in.alpha, in.scale);
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        PresetLayers kept;
        const ImageRef first = composite(kept, before);
        Inputs after = before;
        c.change(after);
        const ImageRef again = composite(kept, after);
        ASSERT_TRUE(again);
        EXPECT_NE(again, first);
        EXPECT_TRUE(samePixels(again, createCGImageFromNSImage(createPresetComposite(
                                          after.framedPhoto, after.background, after.texture, after.framedBackground,
                                          after.alpha, after.scale))));
    }
}

// A photo let go of and another made in its place, likely at the same address, is not taken
// for the one before.
TEST(PresetLayers, APictureThatIsGoneIsNotTakenForItsSuccessor) {
    PresetLayers kept;
    const ImageRef mask = solidPicture(4, 4, {255, 255, 255, 255});
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        ImageRef photo = noisePicture(64, 48, seed, true);
        const ImageRef layer = kept.framedLayer(photo, mask, 1.0);
        EXPECT_TRUE(samePixels(layer, createFramedLayer(photo, mask, 1.0)));
        photo.reset();
    }
}

} // namespace
