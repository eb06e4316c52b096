// The classic engine's steps that the render pass does not use: plain fills and inversions on a
// canvas of the picture's pixel size, a picture masked by another, brightness and contrast
// applied again to the last composed picture, and the TIFF export of an erosion wand.
#include "EngineFakes.h"

#include "platform/filters/Filters.h"

#include <wand/MagickWand.h>

#include <QDir>
#include <QFile>

#include <cmath>
#include <functional>

namespace {

// Transparent, half-covered and opaque pixels, premultiplied.
const Pixel kFixture[2][3] = {{{0, 0, 0, 0}, {40, 40, 40, 255}, {200, 100, 50, 255}},
                              {{60, 30, 0, 128}, {255, 255, 255, 255}, {0, 0, 0, 255}}};
ImageRef fixture() { return makePicture(3, 2, [](int x, int y) { return kFixture[y][x]; }); }

uint8_t byte(double v) { return uint8_t(std::lround(v)); }

// A colour, premultiplied, in bytes.
Pixel premultiplied(const RGBA& c) { return {byte(255 * c.r * c.a), byte(255 * c.g * c.a), byte(255 * c.b * c.a), byte(255 * c.a)}; }

// Source over backdrop, both premultiplied.
Pixel over(Pixel s, Pixel b) {
    const double k = 1 - s.a / 255.0;
    return {byte(s.r + b.r * k), byte(s.g + b.g * k), byte(s.b + b.b * k), byte(s.a + b.a * k)};
}

struct DrawCase {
    const char* name;
    std::function<DisplayImageRef(const IMEffectController&, const ImageRef&)> step;
    std::function<Pixel(Pixel)> expected; // from the picture's pixel
};

// Each step draws over the whole canvas, whose point size is the picture's pixel size at any
// display scale; a missing picture draws nothing.
TEST(ClassicExtraSteps, DisplayImageStepsDrawOverThePicturesPixelSize) {
    const ColorRef blue = Color::rgba(0, 0.5, 1);
    const ColorRef halfGrey = Color::white(0.5, 0.5); // two components: the white level
    const ColorRef halfRed = Color::rgba(1, 0, 0, 0.5);
    const std::vector<DrawCase> cases = {
        {"colour under the picture", [&](auto& e, auto& p) { return e.setBgColor(blue, p); },
         [&](Pixel s) { return over(s, premultiplied(rgbaOf(blue))); }},
        {"grey colour under the picture", [&](auto& e, auto& p) { return e.setBgColor(halfGrey, p); },
         [&](Pixel s) { return over(s, premultiplied({0.5, 0.5, 0.5, 0.5})); }},
        {"pen colour alone", [&](auto& e, auto& p) { return e.updateSketchPencolorImageFromCGImage(p, halfRed); },
         [&](Pixel) { return premultiplied({1, 0, 0, 0.5}); }},
        {"inverse over white", [](auto& e, auto& p) { return e.makeDifferenceFromCGImage(p); },
         [](Pixel s) { return Pixel{uint8_t(255 - s.r), uint8_t(255 - s.g), uint8_t(255 - s.b), 255}; }},
        {"the picture as it is", [](auto& e, auto& p) { return e.makeMultiImageFromCGImage(p); },
         [](Pixel s) { return s; }},
    };
    const ImageRef source = fixture();
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (double scale : {1.0, 2.0}) {
            const ScreenScale screen(scale);
            SketchImageModel model;
            model.setScale(scale);
            IMEffectController engine;
            engine.sketchModel = &model;
            const DisplayImageRef out = c.step(engine, source);
            ASSERT_TRUE(out);
            EXPECT_EQ(out->size().width, 3) << "scale " << scale;
            EXPECT_EQ(out->size().height, 2) << "scale " << scale;
            if (scale != 1.0) continue;
            const ImageRef pixels = out->backing();
            ASSERT_TRUE(pixels);
            ASSERT_EQ(pixels->width(), 3);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x)
                    EXPECT_TRUE(nearPixel(pixels->pixelAt(x, y), c.expected(kFixture[y][x]), 1)) << x << "," << y;
        }
        const DisplayImageRef none = c.step(IMEffectController(), nullptr);
        EXPECT_EQ(none->size().width, 0);
        EXPECT_FALSE(none->backing());
    }
}

// Black in the mask lets the picture through, white takes it away, grey in proportion; the
// mask's colour decides, stretched over the picture.
TEST(ClassicExtraSteps, PictureMaskedByAnother) {
    const ImageRef image = makePicture(4, 2, [](int x, int y) { return Pixel{uint8_t(50 * x), uint8_t(200 - 60 * y), 90, 255}; });
    struct Case {
        const char* name;
        ImageRef mask;
        std::vector<int> columns; // where the share below is checked
        double share;             // of the picture that comes through
    };
    const std::vector<Case> cases = {
        {"black", makePicture(4, 2, [](int, int) { return grey(0); }), {0, 1, 2, 3}, 1.0},
        {"white", makePicture(4, 2, [](int, int) { return grey(255); }), {0, 1, 2, 3}, 0.0},
        {"grey", makePicture(4, 2, [](int, int) { return grey(128); }), {0, 1, 2, 3}, 127 / 255.0},
        {"small mask, left half black", makePicture(2, 1, [](int x, int) { return grey(x ? 255 : 0); }), {0}, 1.0},
        {"small mask, right half white", makePicture(2, 1, [](int x, int) { return grey(x ? 255 : 0); }), {3}, 0.0},
    };
    IMEffectController engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageRef out = engine.updateCGImageFromCGImage(image, c.mask);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->width(), 4);
        EXPECT_EQ(out->height(), 2);
        for (int y = 0; y < 2; ++y)
            for (int x : c.columns) {
                const Pixel p = image->pixelAt(x, y);
                EXPECT_TRUE(nearPixel(out->pixelAt(x, y),
                                      {byte(p.r * c.share), byte(p.g * c.share), byte(p.b * c.share), byte(255 * c.share)}, 1))
                    << x << "," << y;
            }
    }
    EXPECT_FALSE(engine.updateCGImageFromCGImage(nullptr, cases[0].mask));
    EXPECT_FALSE(engine.updateCGImageFromCGImage(image, nullptr));
}

// An engine with its outlets, a composed picture from one pass with brightness 0 and contrast
// 1, and the brightness and contrast sliders since moved to other values.
struct Composed {
    QTemporaryDir dir;
    SketchImageModel model;
    ClassicRig rig{model};
    IMEffectController& engine = rig.engine;

    Composed(float brightness, float contrast, bool passed = true) {
        // No photo yet: the sliders only store their values.
        slide(rig.brightness, brightness, [&](SliderControl* s) { engine.slideBrightness(s); });
        slide(rig.contrast, contrast, [&](SliderControl* s) { engine.slideContrast(s); });
        model.setImagepath(writePhoto(dir, "photo.png", 24, 16));
        model.initAllImages();
        if (!passed) return;
        SketchArguments pass = rig.arguments();
        pass.brightness = 0;
        pass.contrast = 1;
        engine.updateSketchImage(pass);
    }
};

TEST(ClassicExtraSteps, BrightnessAndContrastAgainOnTheComposedPicture) {
    struct Case {
        float brightness, contrast;
    };
    for (const Case c : {Case{0.3f, 1.5f}, Case{-0.4f, 0.6f}, Case{0.0f, 1.0f}}) {
        SCOPED_TRACE(std::to_string(c.brightness) + " " + std::to_string(c.contrast));
        Composed r(c.brightness, c.contrast);
        const ImageRef expected = colorControls(r.engine.cachedImages().bgcolorimg, c.brightness, c.contrast);
        const ImageRef shownBefore = r.model.currentImgRef();

        const ImageRef finished = r.engine.updateCurrentImageWithBrightnessAndContrast();
        EXPECT_TRUE(samePixels(finished, expected));
        EXPECT_EQ(r.engine.cachedImages().classicimg, finished) << "the last finished picture";
        EXPECT_EQ(r.model.currentImgRef(), shownBefore) << "not handed to the model";

        const int views = r.rig.log.count("view.image");
        r.engine.updateAndDisplayCurrentImage();
        EXPECT_TRUE(samePixels(r.model.currentImgRef(), expected));
        EXPECT_TRUE(samePixels(r.engine.cachedImages().classicimg, expected));
        EXPECT_EQ(r.rig.log.count("view.image"), views + 1);
    }
}

// At display scale 2 the finished picture keeps the composed picture's pixel size, and the
// model gets it at half that in points, as from a pass.
TEST(ClassicExtraSteps, FinishedPictureKeepsThePixelSizeAtScaleTwo) {
    {
        const ScreenScale screen(2.0);
        Composed r(0.1f, 1.0f);
        ASSERT_EQ(r.model.scale(), 2.0);
        r.engine.updateAndDisplayCurrentImage();
        EXPECT_EQ(imageWidth(r.engine.cachedImages().classicimg), 24);
        EXPECT_EQ(imageHeight(r.engine.cachedImages().classicimg), 16);
        EXPECT_EQ(r.model.currentImage()->size().width, 12);
        EXPECT_TRUE(samePixels(r.model.currentImgRef(), r.engine.cachedImages().classicimg));
    }
}

// Half a second after a rotate click the cache is not turned yet; the picture shown is.
TEST(ClassicExtraSteps, ShownPictureFollowsATurnNotYetCaughtUp) {
    Composed r(0.2f, 1.2f);
    const ImageRef composed = r.engine.cachedImages().bgcolorimg;
    r.model.rotationImage();
    r.model.setRotationTimes(1);
    r.engine.updateAndDisplayCurrentImage();
    const ImageRef turned = createCGImageFromNSImage(r.engine.rotationImageFromCGImage(composed, 90));
    EXPECT_EQ(imageWidth(r.model.currentImgRef()), 16);
    EXPECT_TRUE(samePixels(r.model.currentImgRef(), colorControls(turned, 0.2f, 1.2f)));
}

// Nothing composed, for this photo or at all: the last picture, the model and the view stay.
TEST(ClassicExtraSteps, NothingComposedChangesNothing) {
    struct Case {
        const char* name;
        bool composedBefore;
    };
    for (const Case c : {Case{"no pass yet", false}, Case{"a new photo loaded since the pass", true}}) {
        SCOPED_TRACE(c.name);
        Composed r(0.1f, 1.1f, c.composedBefore);
        if (c.composedBefore) {
            // As a load does: the new photo's images, then the engine drops its cache.
            r.model.setImagepath(writePhoto(r.dir, "second.png", 20, 20, 4));
            r.model.initAllImages();
            r.engine.deallocSketchImageRef();
        }
        const ImageRef shown = r.model.currentImgRef();
        const int views = r.rig.log.count("view.image");
        EXPECT_FALSE(r.engine.updateCurrentImageWithBrightnessAndContrast());
        r.engine.updateAndDisplayCurrentImage();
        EXPECT_FALSE(r.engine.cachedImages().classicimg);
        EXPECT_EQ(r.model.currentImgRef(), shown);
        EXPECT_EQ(r.rig.log.count("view.image"), views);
    }
}

// ---- The TIFF export of a wand ------------------------------------------------------------------

// Runs fn with a wand holding the picture, the library started around it as an erosion does.
void withWand(IMEffectController& engine, const ImageRef& image, const std::function<void(MagickWand*)>& fn) {
    std::lock_guard<std::mutex> lock(IMEffectController::morphologyLock());
    MagickWandGenesis();
    MagickWand* wand = engine.initMagick_Wand_Local1(image);
    fn(wand);
    DestroyMagickWand(wand);
    MagickWandTerminus();
}

// The file holds the wand's pixels at their own size, whatever the display scale, and takes
// the place of a file already there.
TEST(ClassicExtraSteps, SavesTheWandsPictureAsTiff) {
    const ImageRef image = makePicture(5, 3, [](int x, int y) { return Pixel{uint8_t(40 * x), uint8_t(70 * y), uint8_t(255 - 30 * x), 255}; });
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const ScreenScale screen(scale);
        QTemporaryDir dir;
        const QString path = dir.filePath("effect.tiff");
        writeBytes(path, "an earlier file");
        IMEffectController engine;
        withWand(engine, image, [&](MagickWand* wand) { engine.saveEffectImage(wand, path.toStdString()); });
        const ImageRef back = readFirstImage(path.toStdString());
        ASSERT_TRUE(back);
        EXPECT_TRUE(fileBytes(path).startsWith("II*") || fileBytes(path).startsWith("MM")) << "a TIFF file";
        EXPECT_TRUE(samePixels(back, image));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"effect.tiff"});
    }
}

// A write that fails harms nothing there and is told on standard error.
TEST(ClassicExtraSteps, FailedTiffWriteKeepsWhatWasThereAndSaysSo) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("folder.tiff"));
    writeBytes(dir.filePath("folder.tiff/inside.png"), "kept");
    writeBytes(dir.filePath("file.png"), "kept");
    struct Case {
        const char* target;
        const char* kept; // empty: nothing there to keep
        const char* told;
    };
    const ImageRef image = makePicture(4, 4, [](int x, int y) { return grey(30 * (x + y)); });
    IMEffectController engine;
    for (const Case& c : {Case{"folder.tiff", "folder.tiff/inside.png", "folder.tiff"},
                          Case{"file.png/effect.tiff", "file.png", "file.png"},
                          Case{"missing/effect.tiff", "", "missing"}}) {
        SCOPED_TRACE(c.target);
        ::testing::internal::CaptureStderr();
        withWand(engine, image, [&](MagickWand* wand) { engine.saveEffectImage(wand, dir.filePath(c.target).toStdString()); });
        const std::string told = ::testing::internal::GetCapturedStderr();
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.rfind("saveEffectImage (Control/IMEffectController): ", 0), 0u) << told;
        EXPECT_NE(told.find(c.told), std::string::npos) << told;
        EXPECT_EQ(told.back(), '\n');
        if (*c.kept) {
            EXPECT_EQ(fileBytes(dir.filePath(c.kept)), "kept");
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              (QStringList{"file.png", "folder.tiff"}));
}

TEST(ClassicExtraStepsDeathTest, PixelsTheLibraryCannotGiveEndTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    const std::string path = dir.filePath("never.tiff").toStdString();
    IMEffectController engine;
    EXPECT_EXIT(
        {
            MagickWandGenesis();
            engine.saveEffectImage(NewMagickWand(), path); // a wand holding no picture
        },
        ::testing::ExitedWithCode(255),
        "Control/IMEffectController\\.cpp -\\[IMEffectController saveEffectImage:path:\\] 236 [^\n]*no images[^\n]*\n");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
}

} // namespace
