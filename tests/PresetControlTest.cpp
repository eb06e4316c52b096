/*
 * Checks the preset engine's rendering against a real picture model, with a fake settings panel
 * and a fake picture view standing in for the windows. The fixture wires model, view and panel
 * into the engine before each test, and its helpers write picture files into a temporary folder
 * and load photos through the model as the application does. The tests run from the lowest pieces
 * upwards: the framed layer and its mask, the compositor's layer arithmetic, the preview pass, the
 * full-size save, then arguments changed from another thread and layers kept between preview
 * passes. Expected colours are traced from the layer rules in the comments beside them.
 */
#include "Control/PresetControl.h"

#include "Model/SketchImageModel.h"
#include "Model/Utilities.h"

#include "support/Files.h"
#include "support/Widgets.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace {

constexpr Pixel kWhite{255, 255, 255, 255};
constexpr Pixel kBlack{0, 0, 0, 255};
constexpr Pixel kClear{0, 0, 0, 0};

// The picture's pixel at (x, y) near `want`.
::testing::AssertionResult pixelNear(const ImageRef& img, int x, int y, Pixel want, int tolerance = 2) {
    // A null picture fails here instead of being dereferenced, so tests can pass a render's result
    // straight in even when the render gave nothing.
    if (!img) return ::testing::AssertionFailure() << "no picture";
    return nearPixel(img->pixelAt(x, y), want, tolerance) << " at (" << x << ", " << y << ")";
}

// The engine asks this panel whether the classic effect is shown; setting classic to true makes
// the preview leave the model's picture alone.
struct FakeModeQuery : SettingsPanel {
    bool classic = false;
    bool isClassicModel() const override { return classic; }
    void setButtonsUnable() override {}
    void setButtonsEnable() override {}
};

// Counts how often the engine asks the view to refresh, so a test can tell a render that only
// composes from one that also shows.
struct FakeImageView : PictureView {
    int shown = 0;
    void setImageView() override { ++shown; }
    void setProgressFrame() override {}
    void setStartProgress() override {}
    void setStopProgress() override {}
};

class PresetControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        model.setScale(1.0);
        engine.sketchModel = &model;
        engine.sketchView = &view;
        engine.browserView = &mode;
    }

    // Picture files in the test's folder, PNG whatever their names say.
    std::string savePicture(const QImage& image, const QString& name) {
        return ::savePicture(image, dir.filePath(name), "PNG").toStdString();
    }
    std::string solidFile(int w, int h, QColor color, const QString& name) {
        return writeSolidPicture(dir.filePath(name), color, {w, h}, "PNG").toStdString();
    }
    // Loads a photo the way the application does; the grey image gets the photo's size.
    void loadPhoto(const std::string& path) {
        model.setImagepath(path);
        model.initAllImages();
        model.setScale(1.0);
        ASSERT_TRUE(model.grayscaleImgRef());
    }
    void setArguments(double alpha, std::string texture = {}, std::string background = {},
                      double brightness = 0, double contrast = 1) {
        engine.setArguments({alpha, brightness, contrast, std::move(texture), std::move(background)});
    }

    QTemporaryDir dir;
    SketchImageModel model;
    FakeModeQuery mode;
    FakeImageView view;
    PresetControl engine;
};

// ---- framed layer --------------------------------------------------------------------------

TEST_F(PresetControlTest, FramedLayerCoversTheCentredRectangleAtNinetyTwoPercent) {
    // Expected rectangle: a 4 % margin on each side, so for 1000 x 500 the layer covers x from 40
    // to 960 and y from 20 to 480, which is 920 x 460, 92 % of each side; every pixel outside it
    // must be fully clear.
    const ImageRef grey = solidPicture(1000, 500, {128, 128, 128, 255});
    // A white mask cuts nothing away; no mask at all must give the same plain rectangle.
    for (const ImageRef& mask : {ImageRef(solidPicture(10, 10, kWhite)), ImageRef()}) {
        SCOPED_TRACE(mask ? "white mask" : "no mask");
        const ImageRef layer = engine.updateCGImageFromCGImage(grey, mask);
        ASSERT_TRUE(layer);
        ASSERT_EQ(layer->width(), 1000);
        ASSERT_EQ(layer->height(), 500);
        int wrong = 0;
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 1000; ++x) {
                const bool inside = x >= 40 && x < 960 && y >= 20 && y < 480;
                const Pixel want = inside ? Pixel{128, 128, 128, 255} : kClear;
                if (!(layer->pixelAt(x, y) == want)) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
    // A null photo gives no layer, even with a mask.
    EXPECT_FALSE(engine.updateCGImageFromCGImage(nullptr, solidPicture(10, 10, kWhite)));
}

TEST_F(PresetControlTest, FramedLayerUsesTheMaskGreyAsCoverageStretchedOverTheLayer) {
    // Three bands, read back from a JPEG as the frame mask is: white, black, mid grey.
    QImage bands(30, 10, QImage::Format_RGB32);
    for (int x = 0; x < 30; ++x)
        for (int y = 0; y < 10; ++y) bands.setPixelColor(x, y, x < 10 ? Qt::white : x < 20 ? Qt::black : QColor(128, 128, 128));
    const QString path = dir.filePath("mask.jpg");
    ASSERT_TRUE(bands.save(path, "JPEG", 100));
    // The mask goes through a JPEG file and is read back, so its greys carry small compression
    // errors; the tolerances below allow for them.
    const ImageRef mask = createImageFromPath(path.toStdString());
    ASSERT_TRUE(mask);

    // The 30-pixel mask is stretched tenfold over the 300-pixel layer, so x = 50, 150 and 250 fall
    // in the middles of the white, black and grey bands, away from the blurred band edges.
    const ImageRef layer = engine.updateCGImageFromCGImage(solidPicture(300, 100, kWhite), mask);
    EXPECT_TRUE(pixelNear(layer, 50, 50, kWhite, 3));
    EXPECT_TRUE(pixelNear(layer, 150, 50, kClear, 3));
    // Grey 128 gives coverage 128 of 255; the expected white comes back as 128 in every channel,
    // colour scaled with the alpha.
    EXPECT_TRUE(pixelNear(layer, 250, 50, {128, 128, 128, 128}, 4));
}

// ---- compositor ----------------------------------------------------------------------------

TEST_F(PresetControlTest, CompositorLayersBackgroundTextureFramedPhotoAndFaintBackground) {
    const ImageRef photo = solidPicture(8, 6, {0, 0, 255, 255});
    // Every layer is a different size from the 8 x 6 photo; the output takes the photo's size, as
    // the checks below require.
    const ImageRef background = solidPicture(2, 2, {200, 100, 50, 255}); // stretched over the canvas
    const ImageRef texture = solidPicture(3, 3, {128, 128, 128, 255});
    const ImageRef top = solidPicture(8, 6, kWhite);
    struct Case {
        const char* name;
        ImageRef background, texture, top;
        double alpha;
        Pixel want;
    };
    // background x texture = (100, 50, 25); the photo at alpha over it, then white at 0.2.
    const Case cases[] = {
        {"all layers", background, texture, top, 0.5, {91, 71, 163, 255}},
        {"alpha 0", background, texture, top, 0.0, {131, 91, 71, 255}},
        {"no top layer", background, texture, nullptr, 0.5, {50, 25, 140, 255}},
        {"no texture", background, nullptr, nullptr, 0.5, {100, 50, 152, 255}},
        {"texture over nothing", nullptr, texture, nullptr, 1.0, {0, 0, 255, 255}},
        {"texture over nothing, alpha 0", nullptr, texture, nullptr, 0.0, {128, 128, 128, 255}},
        {"photo alone", nullptr, nullptr, nullptr, 0.5, {0, 0, 128, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageRef out =
            createCGImageFromNSImage(engine.updateCGImageFromCGImage(photo, c.background, c.texture, c.top, c.alpha));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->width(), 8);
        EXPECT_EQ(out->height(), 6);
        // The corners and the centre share one expected value, so in this overload the photo lies
        // over the whole canvas, with no framed rectangle.
        for (auto [x, y] : {std::pair{0, 0}, {7, 5}, {4, 3}}) EXPECT_TRUE(pixelNear(out, x, y, c.want));
    }
}

TEST_F(PresetControlTest, OtherCombinationsMultiplyAndInvert) {
    const ImageRef orange = solidPicture(4, 4, {255, 128, 0, 255});
    const ImageRef grey = solidPicture(2, 2, {128, 128, 128, 255});
    // Multiply: 255 x 128/255 = 128 and 128 x 128/255 = 64. The result takes the first picture's
    // size; with no first picture the second's size, 2, is used; with neither, nothing.
    EXPECT_TRUE(pixelNear(engine.updateBgImageFromFirstImage(orange, grey), 3, 3, {128, 64, 0, 255}));
    EXPECT_EQ(imageWidth(engine.updateBgImageFromFirstImage(orange, grey)), 4);
    EXPECT_EQ(imageWidth(engine.updateBgImageFromFirstImage(nullptr, grey)), 2);
    EXPECT_FALSE(engine.updateBgImageFromFirstImage(nullptr, nullptr));

    const ImageRef inverted = createCGImageFromNSImage(engine.makeDifferenceImage(orange));
    // Inversion is 255 minus each channel: (255, 128, 0) becomes (0, 127, 255).
    EXPECT_TRUE(pixelNear(inverted, 1, 1, {0, 127, 255, 255}));
}

// ---- preview render ------------------------------------------------------------------------

TEST_F(PresetControlTest, PreviewComposesAtTheGreySizeAndShowsItWhilePresetIsShown) {
    model.setGrayscaleImgRef(solidPicture(200, 100, {100, 100, 100, 255}));
    // Alpha 1 with brightness 0.1; the 20 x 20 texture and 50 x 30 background must both be brought
    // to the grey image's 200 x 100.
    setArguments(1.0, solidFile(20, 20, QColor(128, 128, 128), "texture.png"),
                 solidFile(50, 30, QColor(200, 100, 50), "background.png"), 0.1, 1.0);
    engine.addBackgroundAndMask();

    const PresetPictures p = engine.pictures();
    ASSERT_TRUE(p.presetImgRef);
    EXPECT_EQ(p.presetImgRef->width(), 200);
    EXPECT_EQ(p.presetImgRef->height(), 100);
    EXPECT_EQ(imageWidth(p.maskImgRef), 200);
    EXPECT_EQ(imageHeight(p.maskImgRef), 100);
    EXPECT_EQ(imageWidth(p.backgroundImgRef), 200);
    EXPECT_EQ(imageHeight(p.backgroundImgRef), 100);
    // Corner: background x texture, brightened by 0.1. Centre: the grey photo covers it, with
    // the background at 20 % over it.
    EXPECT_TRUE(pixelNear(p.presetImgRef, 0, 0, {126, 76, 51, 255}, 3));
    EXPECT_TRUE(pixelNear(p.presetImgRef, 100, 50, {146, 126, 116, 255}, 3));
    EXPECT_TRUE(samePixels(model.currentImgRef(), p.presetImgRef));
    // The render composes into the model but leaves refreshing the view to its caller.
    EXPECT_EQ(view.shown, 0); // the worker refreshes the view, not the render
}

TEST_F(PresetControlTest, PreviewLeavesTheModelPictureAloneWhileClassicIsShown) {
    model.setGrayscaleImgRef(solidPicture(40, 20, kWhite));
    const ImageRef classicPicture = solidPicture(40, 20, {1, 2, 3, 255});
    model.updateCurrentImage(createNSImageFromCGImageInScale(classicPicture, 1));
    const ImageRef before = model.currentImgRef();
    setArguments(0.9);

    // With no last picture there is nothing to show.
    engine.updatePresetImage();
    EXPECT_EQ(model.currentImgRef(), before);
    EXPECT_EQ(view.shown, 0);

    mode.classic = true;
    // While the panel reports classic, the pass still makes and keeps its pictures; it only holds
    // back from the model.
    engine.addBackgroundAndMask();
    ASSERT_TRUE(engine.pictures().presetImgRef);
    EXPECT_EQ(model.currentImgRef(), before);

    // Switching to the preset effect shows the picture made meanwhile.
    mode.classic = false;
    // Switching back needs no new pass: the kept picture is handed to the model and shown once.
    engine.updatePresetImage();
    EXPECT_TRUE(samePixels(model.currentImgRef(), engine.pictures().presetImgRef));
    EXPECT_EQ(view.shown, 1);
}

TEST_F(PresetControlTest, PreviewLeavesOutPathsShorterThanTwoCharactersAndUnreadableFiles) {
    AnsweredAlerts alerts;
    model.setGrayscaleImgRef(solidPicture(40, 20, kWhite));
    const std::string texture = solidFile(10, 10, QColor(128, 128, 128), "texture.png");
    // A readable picture under a one-character name in the working folder: still no choice.
    solidFile(10, 10, QColor(128, 128, 128), "t");
    const QString oldCurrent = QDir::currentPath();
    // The working folder becomes the test folder so "t" would resolve to the readable file made
    // above; its refusal then comes from the path's length, not from a missing file.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    ASSERT_TRUE(writeBytes(dir.filePath("notes.jpg"), "not a picture"));

    struct Case {
        std::string path;
        bool textured;
    };
    // The readable texture comes back between refusals, so each case must drop the previous mask
    // rather than keep it.
    const Case cases[] = {{texture, true}, {"t", false}, {texture, true}, {"", false},
                          {dir.filePath("notes.jpg").toStdString(), false}, {dir.filePath("gone.png").toStdString(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("texture path \"" + c.path + "\"");
        setArguments(0.0, c.path);
        engine.addBackgroundAndMask();
        EXPECT_EQ(bool(engine.pictures().maskImgRef), c.textured);
        // With alpha 0 the picture is the texture alone, or nothing at all.
        EXPECT_TRUE(pixelNear(engine.pictures().presetImgRef, 20, 10, c.textured ? Pixel{128, 128, 128, 255} : kClear));
    }
    // Only the files that could not be read are told of, not the paths that are no choice.
    ASSERT_EQ(alerts.shown.size(), 2u);
    EXPECT_NE(alerts.shown[0].informativeText.find("notes.jpg"), std::string::npos);
    EXPECT_NE(alerts.shown[1].informativeText.find("gone.png"), std::string::npos);
    QDir::setCurrent(oldCurrent);
}

TEST_F(PresetControlTest, PreviewWithoutGreyImageChangesNothing) {
    setArguments(0.9, solidFile(10, 10, Qt::red, "texture.png"));
    // Without a grey image the pass makes no picture and mask and leaves the model empty, even
    // with a readable texture.
    engine.addBackgroundAndMask();
    EXPECT_FALSE(engine.pictures().presetImgRef);
    EXPECT_FALSE(engine.pictures().maskImgRef);
    EXPECT_FALSE(model.currentImgRef());
}

// ---- full-size render ----------------------------------------------------------------------

TEST_F(PresetControlTest, FullSizeRenderHasExactlyTheRequestedSizeAndLeavesTheEngineAlone) {
    loadPhoto(solidFile(150, 100, QColor(90, 160, 30), "photo.png"));
    // The frame mask is set by hand and is white, so the framed photo is cut to the plain centred
    // rectangle.
    engine.setMbanImgRef(solidPicture(10, 10, kWhite));
    setArguments(0.9, solidFile(10, 10, Qt::gray, "texture.png"), solidFile(10, 10, Qt::blue, "bg.png"));
    engine.addBackgroundAndMask();
    const PresetPictures before = engine.pictures();
    const ImageRef current = model.currentImgRef();

    for (auto [w, h] : {std::pair{3000, 2000}, {333, 777}, {1, 1}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const ImageRef saved = engine.createPresetSaveImageInWidth(w, h);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->width(), w);
        EXPECT_EQ(saved->height(), h);
    }
    // A zero or negative side gives nothing, as does 100000 x 100000, ten thousand million pixels.
    EXPECT_FALSE(engine.createPresetSaveImageInWidth(0, 100));
    EXPECT_FALSE(engine.createPresetSaveImageInWidth(100, -1));
    EXPECT_FALSE(engine.createPresetSaveImageInWidth(100000, 100000));

    // The save makes its own layers: the preview's pictures and the model's current picture must
    // be the same objects afterwards, not just equal copies.
    const PresetPictures after = engine.pictures();
    EXPECT_EQ(after.presetImgRef, before.presetImgRef);
    EXPECT_EQ(after.maskImgRef, before.maskImgRef);
    EXPECT_EQ(after.backgroundImgRef, before.backgroundImgRef);
    EXPECT_EQ(model.currentImgRef(), current);
}

TEST_F(PresetControlTest, FullSizeLayersAreMadeAtTheRequestedSize) {
    // Columns one pixel wide survive only if the file is resized straight to the saved size.
    QImage stripes(1000, 500, QImage::Format_RGB32);
    for (int x = 0; x < 1000; ++x)
        for (int y = 0; y < 500; ++y) stripes.setPixelColor(x, y, x % 2 ? Qt::white : Qt::black);
    const std::string striped = savePicture(stripes, "stripes.png");
    loadPhoto(solidFile(110, 55, QColor(200, 200, 200), "photo.png"));

    for (bool asTexture : {true, false}) {
        SCOPED_TRACE(asTexture ? "texture" : "background");
        setArguments(1.0, asTexture ? striped : "", asTexture ? "" : striped);
        engine.addBackgroundAndMask();
        const ImageRef saved = engine.createPresetSaveImageInWidth(1000, 500);
        ASSERT_TRUE(saved);
        // Tolerance 40 allows slight softening but not the mid greys a stretched preview layer
        // would give.
        for (int x = 0; x < 10; ++x) EXPECT_TRUE(pixelNear(saved, x, 0, x % 2 ? kWhite : kBlack, 40));
    }

    // The framed photo too: its edge at x = 40 stays sharp, where the preview's layer stretched
    // from 110 pixels would spread it over several.
    setArguments(1.0);
    engine.addBackgroundAndMask();
    const ImageRef saved = engine.createPresetSaveImageInWidth(1000, 500);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->pixelAt(36, 250).a, 0);
    EXPECT_EQ(saved->pixelAt(44, 250).a, 255);
}

// A save smaller than its pictures averages them like the preview does: black and white
// columns one pixel wide come out an even grey, without moire, whichever layer holds them.
TEST_F(PresetControlTest, FullSizeReductionsAverageWithoutMoire) {
    auto columns = [&](int w, int h, const QString& name) {
        QImage image(w, h, QImage::Format_RGB32);
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) image.setPixelColor(x, y, x % 2 ? Qt::white : Qt::black);
        return savePicture(image, name);
    };
    const std::string plain = solidFile(300, 100, QColor(128, 128, 128), "plain.png");
    struct Case {
        const char* what;
        std::string photo, texture, background;
        double alpha;
    };
    // Each case puts the columns in one layer. With alpha 0 the plain photo is hidden, so only the
    // striped texture or background reaches the sampled area.
    const Case cases[] = {
        {"photo reduced 3 times", columns(3000, 1000, "photo3.png"), "", "", 1.0},
        {"photo reduced 1.5 times", columns(1500, 500, "photo15.png"), "", "", 1.0},
        {"texture reduced 1.5 times", plain, columns(1500, 500, "texture.png"), "", 0.0},
        {"background reduced 1.5 times", plain, "", columns(1500, 500, "background.png"), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadPhoto(c.photo);
        setArguments(c.alpha, c.texture, c.background);
        engine.addBackgroundAndMask();
        const ImageRef saved = engine.createPresetSaveImageInWidth(1000, 333);
        ASSERT_TRUE(saved);
        // Inside the framed photo's rectangle (4 % to 96 %), away from its edges.
        double sum = 0, squares = 0;
        int n = 0;
        // The frame spans 40 to 960 across and 13 to 320 down for 1000 x 333; the sampled block
        // keeps clear of both edges.
        for (int y = 50; y < 283; ++y)
            for (int x = 60; x < 940; ++x) {
                const Pixel p = saved->pixelAt(x, y);
                ASSERT_EQ(p.a, 255);
                sum += p.r;
                squares += double(p.r) * p.r;
                ++n;
            }
        // Averaged columns give a mean near 127.5, halfway between black and white, and almost no
        // spread; sampled columns would alternate 0 and 255, a deviation near 127.
        const double mean = sum / n, deviation = std::sqrt(std::max(0.0, squares / n - mean * mean));
        EXPECT_NEAR(mean, 127.5, 3);
        EXPECT_LT(deviation, 1.0) << "moire: the columns were sampled, not averaged";
    }
}

TEST_F(PresetControlTest, FullSizeTopLayerIsThePreviewBackgroundStretched) {
    loadPhoto(solidFile(110, 55, Qt::white, "photo.png"));
    const std::string background = solidFile(10, 10, Qt::red, "bg.png");
    // Alpha 0: only the background and its faint framed copy show.
    setArguments(0.0, "", background);
    engine.addBackgroundAndMask();
    // The file changes after the preview: the saved background is read again, the faint top
    // layer is the one the preview made.
    solidFile(10, 10, Qt::blue, "bg.png");

    const ImageRef saved = engine.createPresetSaveImageInWidth(1000, 500);
    // Worked: the save reads the file again, so its background is blue; the 20 % top layer is
    // still the red one from the preview: 255 x 0.2 = 51 red, 255 x 0.8 = 204 blue. At (2, 2),
    // outside the frame, blue alone shows.
    EXPECT_TRUE(pixelNear(saved, 500, 250, {51, 0, 204, 255}, 3));
    EXPECT_TRUE(pixelNear(saved, 2, 2, {0, 0, 255, 255}, 3));
    // Stretched from 110 x 55 the frame's edge is soft, where one made at 1000 x 500 is sharp.
    EXPECT_GT(saved->pixelAt(38, 250).r, 5);
}

TEST_F(PresetControlTest, FullSizeRenderTurnsThePhotoAndRefusesItOnceDeleted) {
    // Left half black, right half white; one quarter turn clockwise puts black on top.
    QImage halves(200, 100, QImage::Format_RGB32);
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 100; ++y) halves.setPixelColor(x, y, x < 100 ? Qt::black : Qt::white);
    const std::string photo = savePicture(halves, "photo.png");
    loadPhoto(photo);
    setArguments(1.0);
    // One quarter turn clockwise: the picture's left side becomes its top, and the requested 100 x
    // 200 is the turned size.
    model.setRotationTimes(1);

    const ImageRef turned = engine.createPresetSaveImageInWidth(100, 200);
    EXPECT_TRUE(pixelNear(turned, 50, 50, kBlack));
    EXPECT_TRUE(pixelNear(turned, 50, 150, kWhite));

    // Never a picture made from an empty photo.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(photo)));
    std::string failure;
    EXPECT_FALSE(engine.createPresetSaveImageInWidth(300, 200, &failure));
    EXPECT_EQ(failure, "\"" + photo + "\" cannot be opened.");
}

TEST_F(PresetControlTest, RendersTakeOneConsistentSetOfArguments) {
    model.setGrayscaleImgRef(solidPicture(60, 30, kWhite));
    model.setImagepath(solidFile(60, 30, Qt::white, "photo.png"));
    const std::string texture = solidFile(10, 10, QColor(128, 128, 128), "texture.png");
    // Either the texture alone or the photo alone; a mix of the two sets shows neither.
    const PresetArguments textureOnly{0.0, 0, 1.0, texture, ""}, photoOnly{1.0, 0, 1.0, "", ""};
    engine.setArguments(photoOnly);
    std::atomic<bool> done{false};
    // Flips between the two sets as fast as it can while this thread renders, so any render that
    // reads its arguments in more than one piece is likely to catch a mix.
    std::thread writer([&] {
        for (int i = 0; !done; ++i) engine.setArguments(i % 2 ? textureOnly : photoOnly);
    });
    for (int i = 0; i < 30; ++i) {
        const ImageRef saved = engine.createPresetSaveImageInWidth(60, 30);
        // Both the save and the preview are checked against the same rule.
        engine.addBackgroundAndMask();
        for (const ImageRef& picture : {saved, engine.pictures().presetImgRef}) {
            ASSERT_TRUE(picture);
            const Pixel centre = picture->pixelAt(30, 15);
            EXPECT_TRUE(centre == kWhite || centre == (Pixel{128, 128, 128, 255})) << pixelText(centre) << (picture == saved ? " saved" : " preview");
        }
    }
    done = true;
    writer.join();
}

// The preview keeps its layers from one slider step to the next; after any change of what they
// are made of, it is the picture an engine that never rendered before makes.
TEST_F(PresetControlTest, PreviewKeepsNoLayerPastAChangeOfWhatItIsMadeOf) {
    // The photo is square so that the turn step keeps its size and the comparison stays pixel for
    // pixel.
    loadPhoto(writePhoto(dir, "photo.png", 90, 90, 1)); // square: a turn keeps the size
    const std::string background = writePhoto(dir, "background.png", 50, 40, 2);
    const std::string otherBackground = writePhoto(dir, "other-background.png", 45, 60, 3);
    const std::string texture = writePhoto(dir, "texture.png", 30, 30, 4);
    engine.setMbanImgRef(greyPicture(40, 30, [](int x, int y) { return (x * 23 + y * 7) % 256; }));
    setArguments(0.8, texture, background, 0.1, 1.2);
    auto withArguments = [&](auto change) {
        PresetArguments a = engine.arguments();
        change(a);
        engine.setArguments(a);
    };
    // A new engine sharing only the model, the panel, the current frame mask and the arguments; it
    // has no earlier layers, so its picture is the reference the kept layers must match.
    auto fresh = [&] {
        PresetControl other;
        other.sketchModel = &model;
        other.browserView = &mode;
        other.setMbanImgRef(engine.pictures().mbanImgRef);
        other.addBackgroundAndMask(engine.arguments());
        return other.pictures().presetImgRef;
    };
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps run in order and each builds on the last; each changes one input the preview's
    // layers are made from: arguments, the photo's turn, the mask, a file's contents, a path, or
    // the photo itself.
    const Step steps[] = {
        {"first preview", [] {}},
        {"brightness", [&] { withArguments([](PresetArguments& a) { a.brightness = -0.2; }); }},
        {"opacity and contrast", [&] { withArguments([](PresetArguments& a) { 
             a.alpha = 0.4;
             a.contrast = 0.7;
         }); }},
        {"the photo turned", [&] {
             model.rotationImage();
             model.setRotationTimes(1);
         }},
        {"another frame mask", [&] { engine.setMbanImgRef(greyPicture(8, 8, [](int x, int) { return x < 4 ? 255 : 60; })); }},
        {"the background file changed", [&] { writePhoto(dir, "background.png", 64, 33, 5); }},
        {"another background", [&] { withArguments([&](PresetArguments& a) { a.bgImagepath = otherBackground; }); }},
        {"the texture file changed", [&] { writePhoto(dir, "texture.png", 31, 29, 7); }},
        {"no texture", [&] { withArguments([](PresetArguments& a) { a.maskImagepath.clear(); }); }},
        {"no background", [&] { withArguments([](PresetArguments& a) { a.bgImagepath.clear(); }); }},
        {"another photo, of another size", [&] { loadPhoto(writePhoto(dir, "photo2.png", 70, 110, 6)); }},
        {"the background back", [&] { withArguments([&](PresetArguments& a) { a.bgImagepath = background; }); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        engine.addBackgroundAndMask();
        EXPECT_TRUE(samePixels(engine.pictures().presetImgRef, fresh()));
    }
}

TEST_F(PresetControlTest, UnwiredOutletsAnswerNothing) {
    PresetControl bare;
    // With no model wired, none of these calls makes a picture, and the save gives nothing.
    bare.addBackgroundAndMask();
    bare.updatePresetImage();
    EXPECT_FALSE(bare.pictures().presetImgRef);
    EXPECT_FALSE(bare.createPresetSaveImageInWidth(100, 100));
    // Without a settings panel the preview counts as shown.
    bare.sketchModel = &model;
    model.setGrayscaleImgRef(solidPicture(20, 10, kWhite));
    bare.setArguments({1.0, 0, 1.0, "", ""});
    bare.addBackgroundAndMask();
    EXPECT_TRUE(samePixels(model.currentImgRef(), bare.pictures().presetImgRef));
}

} // namespace
