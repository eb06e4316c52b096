// The erosion bridge: grey-scale erosion through ImageMagick, its failure line and its lock.
#include "Control/IMEffectController.h"
#include "Control/MagickBlockPool.h"
#include "Model/SketchImageModel.h"

#include <wand/MagickWand.h>

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "support/Pictures.h"

namespace {

uint8_t noise(int x, int y) { return uint8_t((x * 73856093u ^ y * 19349663u) * 2654435761u >> 24); }

// The minimum of each colour channel over the (2n + 1) x (2n + 1) square around each pixel, the
// square cut off at the picture's edges; opaque, in the working layout.
MutableImageRef squareMinimum(const ImageRef& in, int n) {
    const int w = in->width(), h = in->height();
    MutableImageRef out = PixelImage::create(w, h, PixelLayout::WorkingARGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Pixel m{255, 255, 255, 255};
            for (int v = std::max(0, y - n); v <= std::min(h - 1, y + n); ++v)
                for (int u = std::max(0, x - n); u <= std::min(w - 1, x + n); ++u) {
                    const Pixel p = in->pixelAt(u, v);
                    m.r = std::min(m.r, p.r), m.g = std::min(m.g, p.g), m.b = std::min(m.b, p.b);
                }
            out->setPixel(x, y, m);
        }
    return out;
}

// The erosion as the bridge has always run it, built from its own pieces: all four channels in
// as "ARGB", the 3 x 3 square `size` times, all four out.
ImageRef fourChannelErosion(IMEffectController& engine, const ImageRef& in, int size) {
    std::lock_guard<std::mutex> lock(IMEffectController::morphologyLock());
    MagickWandGenesis();
    MagickWand* wand = engine.initMagick_Wand_Local1(in);
    GeometryInfo geometry{};
    geometry.rho = geometry.sigma = geometry.xi = geometry.psi = geometry.chi = 1.0;
    KernelInfo* kernel = AcquireKernelBuiltIn(SquareKernel, &geometry);
    MagickMorphologyImage(wand, ErodeMorphology, size, kernel);
    ImageRef out = engine.createCGImageFromMagickWand(wand);
    DestroyMagickWand(wand);
    DestroyKernelInfo(kernel);
    MagickWandTerminus();
    return out;
}

// Same size, layout, row length and bytes.
::testing::AssertionResult sameBytes(const ImageRef& actual, const ImageRef& expected) {
    if (!actual || !expected) return ::testing::AssertionFailure() << "a picture is missing";
    if (actual->width() != expected->width() || actual->height() != expected->height() ||
        actual->layout() != expected->layout() || actual->bytesPerRow() != expected->bytesPerRow())
        return ::testing::AssertionFailure() << "shape differs: " << actual->width() << "x" << actual->height();
    for (int y = 0; y < actual->height(); ++y)
        if (std::memcmp(actual->row(y), expected->row(y), size_t(actual->bytesPerRow())) != 0)
            for (int x = 0; x < actual->width(); ++x)
                if (!(actual->pixelAt(x, y) == expected->pixelAt(x, y)))
                    return ::testing::AssertionFailure() << "first difference at " << x << "," << y;
    return ::testing::AssertionSuccess();
}

// A model holding a photo-like grey picture (gradients, hard edges, grain) and the difference
// image it makes from it.
void loadGreyPhoto(SketchImageModel& model, int w, int h) {
    const auto grey = greyPicture(w, h, PixelLayout::Native, [&](int x, int y) {
        const int grain = int(noise(x, y) >> 3) - 16;
        const bool disc = std::hypot(x - 0.3 * w, y - 0.6 * h) < 0.2 * h;
        const bool bar = x > 0.55 * w && x < 0.8 * w && y > 0.2 * h && y < 0.5 * h;
        const double shade = disc ? 0.45 : bar ? 1.3 : 1.0;
        return uint8_t(std::clamp(int(shade * (60 + 140.0 * (x + 2 * y) / (w + 2 * h))) + grain, 0, 255));
    });
    model.setScale(1.0);
    model.setGrayscaleImgRef(grey);
    model.makeDifferenceImage();
}

ImageRef differenceOfPhoto(int w, int h) {
    SketchImageModel model;
    loadGreyPhoto(model, w, h);
    return model.differenceImgRef();
}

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
    const auto in = makePicture(w, h, [](int x, int y) { return Pixel{noise(x, y), noise(y, x), noise(x + 7, y * 3), 255}; });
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

// An opaque grey picture goes through the library in stripes of rows, three to a library
// picture, eroded across and then down: still the square minimum, edges included, for every pen
// size, shape and band count, whatever layout it comes in.
TEST(ErosionBridge, GreyPicturesGiveTheSquareMinimumUpToTheEdges) {
    struct Shape {
        int w, h;
    };
    IMEffectController engine;
    for (const Shape shape : {Shape{1, 1}, Shape{3, 3}, Shape{1, 50}, Shape{50, 1}, Shape{7, 2}, Shape{31, 23}})
        for (PixelLayout layout : {PixelLayout::Native, PixelLayout::Gray8, PixelLayout::WorkingARGB, PixelLayout::ExportRGBA}) {
            const auto in = greyPicture(shape.w, shape.h, layout, noise);
            for (int n = 1; n <= 7; ++n)
                for (int bands : {0, 1, 2, 3, shape.h}) {
                    SCOPED_TRACE(std::to_string(shape.w) + "x" + std::to_string(shape.h) + " layout " +
                                 std::to_string(int(layout)) + " n=" + std::to_string(n) + " bands " + std::to_string(bands));
                    ASSERT_TRUE(sameBytes(engine.doMorphologyInBands(in, n, bands), squareMinimum(in, n)));
                }
        }
}

// A stripe boundary at every row, and an odd number of rows for every band count: the rows each
// stripe reads beyond those it keeps make the seams invisible, even where a stripe is thinner
// than the square or empty.
TEST(ErosionBridge, BandBoundariesLeaveNoSeam) {
    const int w = 19, h = 23;
    const auto in = greyPicture(w, h, PixelLayout::Native, [](int x, int y) { return noise(x * 5, y); });
    IMEffectController engine;
    for (int n = 1; n <= 7; ++n) {
        const ImageRef expected = squareMinimum(in, n);
        for (int bands = 1; bands <= h; ++bands)
            ASSERT_TRUE(sameBytes(engine.doMorphologyInBands(in, n, bands), expected)) << "n=" << n << ", " << bands << " bands";
    }
}

// On the pictures the engine really erodes, the grey path gives what the four-channel path has
// always given, byte for byte: every pen size the preview caches, and the save's 0, 1 and 7 up.
TEST(ErosionBridge, GreyPathGivesTheFourChannelPathsBytes) {
    IMEffectController engine;
    const ImageRef difference = differenceOfPhoto(640, 480);
    ASSERT_TRUE(difference);
    for (int n = 0; n <= 8; ++n)
        EXPECT_TRUE(sameBytes(engine.doMorphology(difference, n), fourChannelErosion(engine, difference, n))) << "n=" << n;
    // At working size, with as many bands as the machine has cores.
    const ImageRef working = differenceOfPhoto(1500, 1125);
    for (int n : {2, 6})
        EXPECT_TRUE(sameBytes(engine.doMorphology(working, n), fourChannelErosion(engine, working, n))) << "n=" << n;
}

// Colour or transparency anywhere sends the picture through all four channels: one coloured or
// one translucent pixel among grey ones comes out as the four-channel path gives it.
TEST(ErosionBridge, PicturesNotOpaqueGreyKeepAllFourChannels) {
    struct Case {
        const char* name;
        Pixel odd;
    };
    IMEffectController engine;
    for (const Case c : {Case{"coloured", {200, 40, 90, 255}}, Case{"translucent", {100, 100, 100, 128}}}) {
        MutableImageRef in = greyPicture(33, 21, PixelLayout::Native, noise);
        in->setPixel(32, 20, c.odd); // the very last pixel: the test for grey must read every one
        for (int n : {1, 3}) {
            const ImageRef out = engine.doMorphology(in, n);
            EXPECT_TRUE(sameBytes(out, fourChannelErosion(engine, in, n))) << c.name << ", n=" << n;
            if (c.odd.a == 255) {
                EXPECT_TRUE(sameBytes(out, squareMinimum(in, n))) << c.name << ", n=" << n;
            }
        }
    }
}

// n passes are n - 1 passes and one more: eroding the erosion of size n - 1 once gives the
// erosion of size n byte for byte, for every pen size, shape and band count, on the grey path and
// on the four-channel one.
TEST(ErosionBridge, OneMorePassOverSizeNMinusOneIsSizeN) {
    struct Shape {
        int w, h;
    };
    IMEffectController engine;
    auto chain = [&](const ImageRef& in, const std::vector<int>& bandCounts, const std::string& what) {
        std::vector<ImageRef> fresh{in};
        for (int n = 1; n <= 7; ++n) fresh.push_back(engine.doMorphology(in, n));
        for (int bands : bandCounts) {
            ImageRef eroded = in;
            for (int n = 1; n <= 7; ++n) {
                eroded = engine.doMorphologyInBands(eroded, 1, bands);
                ASSERT_TRUE(sameBytes(eroded, fresh[size_t(n)])) << what << ", n=" << n << ", " << bands << " bands";
            }
        }
    };
    for (const Shape s : {Shape{1, 1}, Shape{3, 3}, Shape{1, 50}, Shape{50, 1}, Shape{7, 2}, Shape{31, 23}})
        ASSERT_NO_FATAL_FAILURE(chain(greyPicture(s.w, s.h, PixelLayout::Native, noise), {0, 1, 2, 3, s.h},
                                      std::to_string(s.w) + "x" + std::to_string(s.h)));
    // A stripe boundary at every row.
    std::vector<int> everyCount(23);
    std::iota(everyCount.begin(), everyCount.end(), 1);
    ASSERT_NO_FATAL_FAILURE(
        chain(greyPicture(19, 23, PixelLayout::Native, [](int x, int y) { return noise(x * 5, y); }), everyCount, "19x23"));
    // Colour or transparency: all four channels, every time.
    for (const Pixel odd : {Pixel{200, 40, 90, 255}, Pixel{100, 100, 100, 128}}) {
        MutableImageRef in = greyPicture(33, 21, PixelLayout::Native, noise);
        in->setPixel(32, 20, odd);
        in->setPixel(3, 4, odd);
        ASSERT_NO_FATAL_FAILURE(chain(in, {0}, "alpha " + std::to_string(odd.a)));
    }
    ASSERT_NO_FATAL_FAILURE(chain(differenceOfPhoto(320, 240), {0}, "photo"));
}

// The preview's cache makes pen size n from the pen size n - 1 it holds: the same bytes as a
// fresh erosion of the difference image, slot after slot. It is the held picture that is eroded
// once more, as seen with the model's difference image replaced in between (which no load
// does); a held picture of another size than the difference image is not used.
TEST(ErosionSlots, PenSizeNFromTheHeldNMinusOneIsTheFreshErosion) {
    SketchImageModel model;
    loadGreyPhoto(model, 160, 120);
    const ImageRef grey = model.grayscaleImgRef(), difference = model.differenceImgRef();
    IMEffectController engine;
    engine.sketchModel = &model;
    for (int n = 2; n <= 6; ++n) engine.updateSketchPensizeImageFromOriginCGImage(grey, difference, n);
    const SketchCache held = engine.cachedImages();
    for (int n = 2; n <= 6; ++n)
        EXPECT_TRUE(sameBytes(held.slot(n)->picture, engine.doMorphology(difference, n))) << "n=" << n;

    IMEffectController other;
    other.sketchModel = &model;
    other.updateSketchPensizeImageFromOriginCGImage(grey, difference, 3);
    other.updateSketchPensizeImageFromOriginCGImage(grey, greyPicture(160, 120, PixelLayout::Native, noise), 4);
    EXPECT_TRUE(sameBytes(other.cachedImages().slot(4)->picture, engine.doMorphology(difference, 4)));
    const ImageRef taller = greyPicture(160, 121, PixelLayout::Native, noise);
    other.updateSketchPensizeImageFromOriginCGImage(grey, taller, 5);
    EXPECT_TRUE(sameBytes(other.cachedImages().slot(5)->picture, engine.doMorphology(taller, 5)));
}

// An erosion that gives no picture (as when memory runs out; here the model has no difference
// image) leaves its slot empty, and the next pass, for whatever change, erodes again: the strokes
// come back without a new pen size or a new load.
TEST(ErosionSlots, AnErosionThatGaveNothingIsTriedAgainByTheNextPass) {
    SketchImageModel model;
    loadGreyPhoto(model, 96, 72);
    const ImageRef difference = model.differenceImgRef();
    model.setDifferenceImgRef(nullptr);
    IMEffectController engine;
    engine.sketchModel = &model;
    SketchArguments args;
    args.penSize = 3;
    engine.updateSketchImage(args);
    EXPECT_FALSE(engine.cachedImages().slot(3)->filled) << "marked done with no picture";

    model.setDifferenceImgRef(difference);
    args.brightness = 0; // another slider moved
    engine.updateSketchImage(args);
    const SketchCache held = engine.cachedImages();
    ASSERT_TRUE(held.slot(3)->filled);
    EXPECT_TRUE(sameBytes(held.slot(3)->picture, engine.doMorphology(difference, 3)));
}

TEST(ErosionBridge, NoPictureGivesNoPicture) {
    IMEffectController engine;
    EXPECT_FALSE(engine.doMorphology(nullptr, 2));
}

// Whether the thread is asleep in the kernel, as one waiting for a lock held elsewhere is.
bool asleep(pid_t thread) {
    if (thread == 0) return false;
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The state follows the command name, which is in parentheses and may hold spaces.
    const std::size_t name = line.rfind(')');
    return name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'S';
}

// While someone holds the bridge's lock no erosion runs; two threads asking at once each get
// their own correct picture.
TEST(ErosionBridge, ErosionsNeverOverlap) {
    const auto in = greyPicture(3, 3, PixelLayout::Native, [](int x, int y) { return x == 1 && y == 1 ? 0 : 255; });
    IMEffectController engine;
    std::atomic<int> done{0};
    std::atomic<pid_t> ids[2] = {0, 0};
    ImageRef results[2];
    std::unique_lock<std::mutex> held(IMEffectController::morphologyLock());
    auto erode = [&](int i) {
        ids[i] = gettid();
        results[i] = engine.doMorphology(in, 1);
        ++done;
    };
    std::thread a(erode, 0);
    std::thread b(erode, 1);
    // Both threads asleep in their call (waiting for the lock), or both erosions ended.
    ASSERT_TRUE(waitUntil([&] { return done == 2 || (asleep(ids[0]) && asleep(ids[1])); }));
    EXPECT_EQ(done.load(), 0) << "an erosion ran while the bridge was locked";
    held.unlock();
    a.join();
    b.join();
    for (const ImageRef& r : results) {
        ASSERT_TRUE(r);
        EXPECT_EQ(r->pixelAt(0, 0), (Pixel{0, 0, 0, 255}));
    }
}

// The failure line: source file, method, line and the library's words; exit status -1. The
// limits are checked for the whole picture before any pixels go in, grey or not.
TEST(ErosionBridgeDeathTest, PixelsTheLibraryCannotTakeEndTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto grey = greyPicture(8, 2, PixelLayout::Native, [](int, int) { return 128; });
    const auto colour = solidPicture(8, 2, {200, 100, 50, 255});
    IMEffectController engine;
    for (const ImageRef& in : {ImageRef(grey), ImageRef(colour)})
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

// The pool the library's large blocks come from: a released block serves the next request of
// about its size, aligned as asked; small blocks and much smaller requests are not its business.
TEST(BlockPool, HandsAReleasedBlockToTheNextFittingRequest) {
    BlockPool pool(64 << 10, 8 << 20);
    void* big = pool.acquire(1 << 20, 64);
    ASSERT_TRUE(big);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % 64, 0u);
    std::memset(big, 1, 1 << 20);
    pool.release(big);
    EXPECT_EQ(pool.keptBlocks(), 1u);

    void* small = pool.acquire(100 << 10, 64);
    EXPECT_NE(small, big) << "half the block or more would idle";
    void* again = pool.acquire((1 << 20) - 4096, 64);
    EXPECT_EQ(again, big);
    EXPECT_EQ(pool.keptBlocks(), 0u);
    pool.release(again);
    pool.release(small);

    void* tiny = pool.acquire(1000, 64);
    pool.release(tiny);
    EXPECT_EQ(pool.keptBlocks(), 2u) << "a block under the pool's smallest size is freed at once";
}

// What the pool keeps is bounded: never more than its limit, and after settling no more than was
// in use at once since the last settle.
TEST(BlockPool, KeepsNoMoreThanItsLimitOrTheLastPeak) {
    const size_t block = 1 << 20;
    BlockPool pool(64 << 10, 5 * block);
    std::vector<void*> held;
    for (int i = 0; i < 8; ++i) held.push_back(pool.acquire(block, 64));
    for (void* b : held) pool.release(b);
    EXPECT_LE(pool.keptBytes(), 5 * block);
    pool.settle(); // the peak was 8 blocks: nothing to drop beyond the limit
    EXPECT_GE(pool.keptBlocks(), 4u);

    // A lighter round: two blocks at once; settling keeps about two.
    void* a = pool.acquire(block, 64);
    void* b = pool.acquire(block, 64);
    pool.release(a);
    pool.release(b);
    pool.settle();
    EXPECT_LE(pool.keptBytes(), 2 * block + 2 * 4096);
    EXPECT_EQ(pool.keptBlocks(), 2u);
}

} // namespace
