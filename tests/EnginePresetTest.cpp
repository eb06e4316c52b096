// The preset engine's controller side, driven through its actions with real workers.
#include "EngineFakes.h"

#include "Control/BaseToolControl.h"
#include "platform/foundation/Resources.h"

#include <QFile>

namespace {

class EnginePreset : public ::testing::Test {
protected:
    QTemporaryDir dir;
    SketchImageModel model;
    PresetRig rig{model};
    PresetControl& engine = rig.engine;

    void load(const std::string& path) {
        model.setImagepath(path);
        model.initAllImages();
    }
    void settle() { ASSERT_TRUE(waitUntil([&] { return rig.idle(); })); }
};

TEST_F(EnginePreset, WakeReadsTheFrameMaskFromTheResourceFolder) {
    QTemporaryDir resources;
    writeSolid(resources, "mask.jpg", {255, 255, 255, 255}, 30, 20);
    setResourcePath(resources.path().toStdString());
    {
        PresetRig withMask(model);
        ASSERT_TRUE(withMask.engine.pictures().mbanImgRef);
        EXPECT_EQ(withMask.engine.pictures().mbanImgRef->width(), 30);
    }
    QTemporaryDir empty;
    setResourcePath(empty.path().toStdString());
    {
        PresetRig withoutMask(model);
        EXPECT_FALSE(withoutMask.engine.pictures().mbanImgRef);
        EXPECT_EQ(withoutMask.alpha.value, 0.9f);
        EXPECT_EQ(withoutMask.brightness.value, 0.0f);
        EXPECT_EQ(withoutMask.contrast.value, 1.0f);
        EXPECT_FALSE(withoutMask.engine.isUpdatePresetImage);
    }
    setResourcePath("");
}

// Set by sliders and by hand-overs after each browser's first, photo or not; never cleared.
TEST_F(EnginePreset, UnsavedChangesFlag) {
    struct Step {
        const char* name;
        std::function<void()> run;
        bool flagAfter;
    };
    const std::string texture = writeSolid(dir, "t.png", {200, 200, 200, 255});
    const std::string background = writeSolid(dir, "b.png", {0, 0, 255, 255});
    const std::vector<Step> steps = {
        {"first texture", [&] { engine.setMaskImageFromPath(texture); }, false},
        {"first background", [&] { engine.setBackgroundImageFromPath(background); }, false},
        {"second texture", [&] { engine.setMaskImageFromPath(texture); }, true},
        {"reset action", [&] { engine.resetArguments(nullptr); }, true},
        {"a load", [&] { load(writePhoto(dir, "p.png", 40, 30)); }, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.run();
        EXPECT_EQ(engine.isUpdatePresetImage, s.flagAfter);
    }

    PresetRig other(model);
    model.setGrayscaleImgRef(nullptr); // no photo
    for (auto action : {&PresetControl::slideAlpha, &PresetControl::slideBrightness, &PresetControl::slideContrast}) {
        other.engine.isUpdatePresetImage = false;
        (other.engine.*action)(&other.alpha);
        EXPECT_TRUE(other.engine.isUpdatePresetImage);
    }
    EXPECT_EQ(other.log.count("view.start"), 0) << "no photo, no render";
    EXPECT_EQ(other.engine.arguments().contrast, 0.9f);
}

TEST_F(EnginePreset, ResetActionRendersTheDefaultsAndKeepsTheFlag) {
    load(writePhoto(dir, "p.png", 40, 30));
    rig.panel.classic = false;
    const size_t before = rig.log.events.size();
    slide(rig.alpha, 0.4f, [&](SliderControl* s) { engine.slideAlpha(s); });
    // The settings panel's buttons go off before the tool strip's, unlike the classic engine's.
    const std::vector<std::string> on = {"panel.unable", "tools.unable", "view.frame", "view.start", "menu.unable"};
    EXPECT_EQ(std::vector<std::string>(rig.log.events.begin() + long(before), rig.log.events.end()), on);
    slide(rig.brightness, 0.2f, [&](SliderControl* s) { engine.slideBrightness(s); });
    settle();
    ASSERT_TRUE(engine.isUpdatePresetImage);

    engine.resetArguments(nullptr);
    EXPECT_EQ(rig.alpha.value, 0.9f);
    EXPECT_EQ(rig.brightness.value, 0.0f);
    EXPECT_EQ(rig.contrast.value, 1.0f);
    settle();
    EXPECT_TRUE(engine.isUpdatePresetImage);
    EXPECT_TRUE(samePixels(engine.pictures().presetImgRef, rig.freshRender({0.9, 0.0, 1.0, "", ""})));
    EXPECT_TRUE(samePixels(model.currentImgRef(), engine.pictures().presetImgRef)) << "shown while the preset effect is";
    const std::vector<std::string> off = {"panel.enable", "view.stop", "tools.enable", "menu.enable"};
    EXPECT_EQ(std::vector<std::string>(rig.log.events.end() - 4, rig.log.events.end()), off);
    EXPECT_EQ(rig.view.shownIdle, 0);
}

TEST_F(EnginePreset, TurnsTheLastPictureOnlyAsFarAsItLags) {
    rig.panel.classic = false;
    engine.rotationForPresetImage();
    EXPECT_FALSE(engine.pictures().presetImgRef) << "no picture yet: nothing to turn";

    load(writePhoto(dir, "p.png", 48, 30));
    engine.setMaskImageFromPath(writeSolid(dir, "t.png", {220, 200, 180, 255}));
    engine.startThread();
    settle();
    // A render within the half second already uses the turned grey image.
    model.rotationImage();
    model.setRotationTimes(1);
    slide(rig.alpha, 0.7f, [&](SliderControl* s) { engine.slideAlpha(s); });
    settle();
    const ImageRef rendered = engine.pictures().presetImgRef;
    engine.rotationForPresetImage();
    EXPECT_EQ(engine.pictures().presetImgRef, rendered);
    EXPECT_TRUE(samePixels(rendered, rig.freshRender(engine.arguments())));

    // No render in between: the timer turns it once.
    model.rotationImage();
    model.setRotationTimes(2);
    engine.rotationForPresetImage();
    EXPECT_TRUE(samePixels(engine.pictures().presetImgRef, createCGImageFromNSImage(engine.rotationImageFromCGImage(rendered, 90))));
}

// The worker never asks the settings panel: the mode goes with each request. A switch to the
// preset effect while a render made for the classic effect runs, with a change after it, must
// still end with the latest picture shown, whichever pass the switch falls into.
TEST_F(EnginePreset, SwitchToPresetDuringARenderEndsOnTheLatestPictureShown) {
    load(writePhoto(dir, "p.png", kBandedPhotoWidth, kBandedPhotoHeight)); // a pass long enough to switch in
    rig.panel.classic = true;
    const ImageRef before = model.currentImgRef();
    slide(rig.alpha, 0.5f, [&](SliderControl* s) { engine.slideAlpha(s); });
    slide(rig.alpha, 0.6f, [&](SliderControl* s) { engine.slideAlpha(s); });
    EXPECT_EQ(model.currentImgRef(), before) << "the classic effect is shown";
    rig.panel.classic = false; // the mode buttons switch, then the engine shows its picture
    engine.updatePresetImage();
    settle();
    const ImageRef shown = model.currentImgRef();
    EXPECT_TRUE(samePixels(shown, rig.freshRender(engine.arguments())));
}

// A load lets go of the previous photo's preset picture: the preset effect chosen before the
// new photo's first preset render shows nothing of it, however that photo was turned, and
// the render half a second after the load makes the new one. (A file without a picture is no
// load at all: the open photo stays with its pictures.)
TEST_F(EnginePreset, LoadLetsGoOfThePreviousPhotosPicture) {
    const std::string first = writePhoto(dir, "first.png", 48, 30);
    const std::string second = writePhoto(dir, "second.png", 40, 36, 5);
    for (const int turns : {0, 1, 3}) {
        SCOPED_TRACE(turns);
        SketchImageModel photoModel;
        PresetRig preset(photoModel);
        BaseToolControl window;
        window.setSketchModel(&photoModel);
        window.presetCtrl = &preset.engine;
        photoModel.setImagepath(first);
        window.loadImageSuccess();
        ASSERT_TRUE(waitUntil([&] { return preset.engine.pictures().presetImgRef != nullptr && preset.idle(); }));
        for (int i = 0; i < turns; ++i) window.rotation();
        preset.engine.rotationForPresetImage(); // what the rotate clicks' timers do
        ASSERT_EQ(imageWidth(preset.engine.pictures().presetImgRef), turns % 2 ? 30 : 48);

        photoModel.setImagepath(second);
        window.loadImageSuccess();
        ASSERT_TRUE(waitUntil([&] { return !window.isOpeningPhoto(); }));
        const ImageRef shown = photoModel.currentImgRef();
        window.choosePresetModel();
        EXPECT_EQ(photoModel.currentImgRef(), shown) << "a preset picture of the previous photo was shown";
        EXPECT_FALSE(preset.engine.pictures().presetImgRef);
        ASSERT_TRUE(waitUntil([&] { return preset.engine.pictures().presetImgRef != nullptr; }));
        EXPECT_TRUE(samePixels(preset.engine.pictures().presetImgRef, preset.freshRender(preset.engine.arguments())));
    }
}

// A drag during a render costs one more render, not one per movement, and ends on its last value.
TEST(EngineBurst, HundredChangesDuringOnePassCostAtMostOneMorePass) {
    QTemporaryDir dir;
    const std::string photo = writePhoto(dir, "p.png", kBandedPhotoWidth, kBandedPhotoHeight);
    {
        SketchImageModel model;
        ClassicRig classic(model);
        classic.load(photo);
        ASSERT_TRUE(waitUntil([&] { return classic.idle(); }));
        const int shown = classic.view.shown;
        for (int i = 1; i <= 100; ++i)
            slide(classic.brightness, 0.002f * float(i), [&](SliderControl* s) { classic.engine.slideBrightness(s); });
        ASSERT_TRUE(waitUntil([&] { return classic.idle(); }));
        EXPECT_LE(classic.view.shown - shown, 2) << "classic";
        EXPECT_TRUE(samePixels(classic.engine.cachedImages().classicimg, classic.freshRender(classic.arguments())));
    }
    {
        SketchImageModel model;
        model.setImagepath(photo);
        model.initAllImages();
        PresetRig preset(model);
        preset.engine.setMaskImageFromPath(writeSolid(dir, "t.png", {220, 200, 180, 255}));
        for (int i = 1; i <= 100; ++i)
            slide(preset.alpha, 0.5f + 0.004f * float(i), [&](SliderControl* s) { preset.engine.slideAlpha(s); });
        ASSERT_TRUE(waitUntil([&] { return preset.idle(); }));
        EXPECT_LE(preset.view.shown, 2) << "preset";
        EXPECT_TRUE(samePixels(preset.engine.pictures().presetImgRef, preset.freshRender(preset.engine.arguments())));
    }
}

} // namespace
