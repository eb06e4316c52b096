// The erosion bridge: grey-scale erosion through ImageMagick, its failure line and its lock.
#include "Control/IMEffectController.h"

#include <wand/MagickWand.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

#include "TestSupport.h"

namespace {

MutableImageRef greyPicture(int w, int h, PixelLayout layout, const std::function<uint8_t(int, int)>& grey) {
    MutableImageRef img = PixelImage::create(w, h, layout);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t g = grey(x, y);
            img->setPixel(x, y, {g, g, g, 255});
        }
    return img;
}

uint8_t noise(int x, int y) { return uint8_t((x * 73856093u ^ y * 19349663u) * 2654435761u >> 24); }

struct EdgeCase {
    const char* name;
    PixelLayout layout;
    uint8_t ground, centre;
    int size;
};

class ErosionEdgeCase : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(ErosionEdgeCase, GivesAllBlackInTheWorkingLayout) {
    const EdgeCase c = GetParam();
    const auto in = greyPicture(3, 3, c.layout, [&](int x, int y) { return x == 1 && y == 1 ? c.centre : c.ground; });
    IMEffectController engine;
    const ImageRef out = engine.doMorphology(in, c.size);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->width(), 3);
    EXPECT_EQ(out->height(), 3);
    EXPECT_EQ(out->layout(), PixelLayout::WorkingARGB);
    EXPECT_EQ(out->bytesPerRow(), 12);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(out->pixelAt(x, y), (Pixel{0, 0, 0, 255})) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Bridge, ErosionEdgeCase,
    ::testing::Values(EdgeCase{"WhiteWithBlackCentreOnce", PixelLayout::Native, 255, 0, 1},
                      EdgeCase{"WhiteWithBlackCentreTwice", PixelLayout::Native, 255, 0, 2},
                      EdgeCase{"BlackWithWhiteCentreOnce", PixelLayout::Native, 0, 255, 1},
                      EdgeCase{"FromTheExportLayout", PixelLayout::ExportRGBA, 255, 0, 1},
                      EdgeCase{"FromGrey", PixelLayout::Gray8, 255, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Away from the borders, k erosions with the 3 x 3 square are the minimum over the
// (2k + 1) x (2k + 1) square, channel by channel; and the library can be started again.
TEST(ErosionBridge, IsTheSquareMinimumAndRepeatsIdentically) {
    const int w = 31, h = 23;
    MutableImageRef in = PixelImage::create(w, h, PixelLayout::Native);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) in->setPixel(x, y, {noise(x, y), noise(y, x), noise(x + 7, y * 3), 255});
    IMEffectController engine;
    for (int k : {1, 3}) {
        const ImageRef first = engine.doMorphology(in, k);
        const ImageRef second = engine.doMorphology(in, k);
        ASSERT_TRUE(first && second);
        for (int y = k; y < h - k; ++y)
            for (int x = k; x < w - k; ++x) {
                Pixel m{255, 255, 255, 255};
                for (int dy = -k; dy <= k; ++dy)
                    for (int dx = -k; dx <= k; ++dx) {
                        const Pixel p = in->pixelAt(x + dx, y + dy);
                        m.r = std::min(m.r, p.r), m.g = std::min(m.g, p.g), m.b = std::min(m.b, p.b);
                    }
                ASSERT_EQ(first->pixelAt(x, y), m) << "k=" << k << " at " << x << "," << y;
                ASSERT_EQ(second->pixelAt(x, y), m) << "second erosion, k=" << k;
            }
    }
}

TEST(ErosionBridge, NoPictureGivesNoPicture) {
    IMEffectController engine;
    EXPECT_FALSE(engine.doMorphology(nullptr, 2));
}

// While someone holds the bridge's lock no erosion runs; two threads asking at once each get
// their own correct picture.
TEST(ErosionBridge, ErosionsNeverOverlap) {
    const auto in = greyPicture(3, 3, PixelLayout::Native, [](int x, int y) { return x == 1 && y == 1 ? 0 : 255; });
    IMEffectController engine;
    std::atomic<int> done{0};
    ImageRef results[2];
    std::unique_lock<std::mutex> held(IMEffectController::morphologyLock());
    std::thread a([&] { results[0] = engine.doMorphology(in, 1); ++done; });
    std::thread b([&] { results[1] = engine.doMorphology(in, 1); ++done; });
    spinEventLoop(200);
    EXPECT_EQ(done.load(), 0) << "an erosion ran while the bridge was locked";
    held.unlock();
    a.join();
    b.join();
    for (const ImageRef& r : results) {
        ASSERT_TRUE(r);
        EXPECT_EQ(r->pixelAt(0, 0), (Pixel{0, 0, 0, 255}));
    }
}

// The failure line: source file, method, line and the library's words; exit status -1.
TEST(ErosionBridgeDeathTest, PixelsTheLibraryCannotTakeEndTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto in = greyPicture(8, 2, PixelLayout::Native, [](int, int) { return 128; });
    IMEffectController engine;
    EXPECT_EXIT(
        {
            setenv("MAGICK_WIDTH_LIMIT", "4", 1);
            engine.doMorphology(in, 1);
        },
        ::testing::ExitedWithCode(255),
        "Control/IMEffectController\\.cpp -\\[IMEffectController initMagick_Wand_Local1:\\] 191 [^\n]+\n");
}

TEST(ErosionBridgeDeathTest, PixelsTheLibraryCannotGiveEndTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    IMEffectController engine;
    EXPECT_EXIT(
        {
            MagickWandGenesis();
            engine.createCGImageFromMagickWand(NewMagickWand()); // a wand holding no picture
        },
        ::testing::ExitedWithCode(255),
        "Control/IMEffectController\\.cpp -\\[IMEffectController createCGImageFromMagickWand:\\] 208 "
        "[^\n]*no images[^\n]*\n");
}

} // namespace
