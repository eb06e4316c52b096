// Display scales, whole and fractional: both engines keep the working copy's pixel size in every
// stage, in every picture they hand to the model (however often it is handed over again) and in
// their saves; and a screen whose factor changes after a load changes none of it.
#include "EngineFakes.h"

namespace {

struct Size2 {
    int w, h;
    bool operator==(const Size2&) const = default;
};
Size2 sizeOf(const ImageRef& picture) { return {imageWidth(picture), imageHeight(picture)}; }
std::ostream& operator<<(std::ostream& out, const Size2& s) { return out << s.w << " x " << s.h; }

// Both engines on one model, with a texture and a background for the preset effect.
struct Engines {
    QTemporaryDir dir;
    SketchImageModel model;
    ClassicRig classic{model};
    PresetRig preset{model};

    Engines() {
        preset.engine.setMaskImageFromPath(writeSolid(dir, "texture.png", {128, 128, 128, 255}, 10, 10));
        preset.engine.setBackgroundImageFromPath(writeSolid(dir, "background.png", {200, 100, 50, 255}, 10, 10));
    }
    void settle() { ASSERT_TRUE(waitUntil([&] { return classic.idle() && preset.idle(); }, 30000)); }
    // A photo of odd sides, loaded and rendered by both engines, the preset effect last shown.
    void loadAndRender() {
        SketchArguments args = classic.arguments();
        args.isMoisture = true;
        classic.engine.setArguments(args);
        classic.load(writePhoto(dir, "photo.png", 67, 49));
        settle();
        classic.panel.classic = false;
        preset.panel.classic = false;
        preset.engine.startThread();
        settle();
    }
    Size2 current() const { return sizeOf(model.currentImgRef()); }
};

void expectPicturesKeep(Engines& e, Size2 working, double scale) {
    const SketchCache cache = e.classic.engine.cachedImages();
    for (const ImageRef& stage : {cache.pensizeimg, cache.moistureimg, cache.pencolorimg, cache.bgcolorimg, cache.classicimg})
        EXPECT_EQ(sizeOf(stage), working) << "a classic stage";
    const PresetPictures preset = e.preset.engine.pictures();
    for (const ImageRef& picture : {preset.maskImgRef, preset.backgroundImgRef, preset.presetImgRef})
        EXPECT_EQ(sizeOf(picture), working) << "a preset picture";

    // Each hand-over, the last one's picture handed over again and again.
    for (int i = 0; i < 3; ++i) {
        e.preset.engine.updatePresetImage();
        EXPECT_EQ(e.current(), working) << "preset hand-over " << i;
        e.classic.engine.updateClassicImage();
        EXPECT_EQ(e.current(), working) << "classic hand-over " << i;
    }
    // The picture shown is the working size in points divided by the scale.
    EXPECT_DOUBLE_EQ(e.model.currentImage()->size().width, working.w / scale);
    EXPECT_DOUBLE_EQ(e.model.currentImage()->size().height, working.h / scale);

    for (Size2 asked : {Size2{100, 75}, Size2{67, 49}, Size2{3, 301}}) {
        EXPECT_EQ(sizeOf(e.classic.engine.createSaveSketchImageInWidth(asked.w, asked.h)), asked) << "classic save";
        EXPECT_EQ(sizeOf(e.preset.engine.createPresetSaveImageInWidth(asked.w, asked.h)), asked) << "preset save";
    }
}

TEST(EngineScale, EveryStageHandOverAndSaveKeepsItsSizeAtEachScale) {
    for (double s : {1.0, 1.25, 1.5, 2.0}) {
        SCOPED_TRACE(s);
        ScreenScale screen(s);
        Engines e;
        e.loadAndRender();
        expectPicturesKeep(e, {67, 49}, s);

        // A quarter turn: the model at once, the caches half a second later.
        e.model.rotationImage();
        e.model.setRotationTimes(1);
        EXPECT_EQ(e.current(), (Size2{49, 67}));
        e.classic.engine.rotationForSketchImage();
        e.preset.engine.rotationForPresetImage();
        e.classic.engine.updateClassicImage();
        EXPECT_EQ(e.current(), (Size2{49, 67}));
        EXPECT_EQ(sizeOf(e.classic.engine.cachedImages().classicimg), (Size2{49, 67}));
        EXPECT_EQ(sizeOf(e.preset.engine.pictures().presetImgRef), (Size2{49, 67}));
    }
}

// The screen's factor changes after the photo is loaded (a window moved to another screen, a
// desktop setting changed): the photo keeps the scale it was loaded at, and nothing changes
// size, on the workers or on the main thread.
TEST(EngineScale, ScreenChangeAfterALoadChangesNoSize) {
    struct Case {
        double atLoad, after;
    };
    for (const Case c : {Case{1.0, 2.0}, Case{2.0, 1.0}, Case{1.5, 1.25}}) {
        SCOPED_TRACE(std::to_string(c.atLoad) + " then " + std::to_string(c.after));
        ScreenScale screen(c.atLoad);
        Engines e;
        e.loadAndRender();
        setScreenScaleFactor(c.after);
        // New renders of both engines, made on their workers under the new factor.
        slide(e.classic.brightness, 0.05f, [&](SliderControl* s) { e.classic.engine.slideBrightness(s); });
        slide(e.preset.alpha, 0.5f, [&](SliderControl* s) { e.preset.engine.slideAlpha(s); });
        e.settle();
        EXPECT_EQ(e.model.scale(), c.atLoad);
        expectPicturesKeep(e, {67, 49}, c.atLoad);
    }
}

} // namespace
