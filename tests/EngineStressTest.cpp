// Both engines under thousands of changes from the main thread while their workers run, with
// rotations (and their half-second timers), loads and full-size renders in between.
#include "EngineFakes.h"

#include "platform/foundation/Timer.h"

#include <QObject>

#include <random>

namespace {

// Runs 4000 randomly chosen changes against both rigs, with queued events let in now and then, and
// ends by checking that both engines went idle, that their logs close on "menu.enable", and that
// each held picture equals a fresh render of the arguments in force at the end.
TEST(EngineStress, ThousandsOfChangesEndOnAFreshRenderOfTheLastParameters) {
    QTemporaryDir dir;
    // The two photos have width and height swapped, so a load can change the picture's shape
    // between passes.
    const std::vector<std::string> photos = {writePhoto(dir, "a.png", kBandedPhotoWidth, kBandedPhotoHeight),
                                             writePhoto(dir, "b.png", kBandedPhotoHeight, kBandedPhotoWidth, 2)};
    // Three solid pictures serve as both backgrounds and masks; the changes below pick among them
    // with pick(3).
    const std::vector<std::string> pictures = {writeSolid(dir, "r.png", {230, 60, 60, 255}),
                                               writeSolid(dir, "g.png", {60, 200, 90, 255}),
                                               writeSolid(dir, "b.png", {70, 90, 220, 255})};
    SketchImageModel model;
    ClassicRig classic(model);
    PresetRig preset(model);
    // The context object for every deferred call that later schedules; it lives until the test
    // ends.
    QObject timers;
    // The half-second timers started and those that have fired.
    int timersStarted = 0, timersFired = 0;
    // A start is counted before scheduling and a fire only after fn has returned, so timersFired
    // == timersStarted means every deferred engine call has finished.
    auto later = [&](std::function<void()> fn) {
        ++timersStarted;
        scheduleOnce(0.5, &timers, [&timersFired, fn = std::move(fn)] {
            fn();
            ++timersFired;
        });
    };
    // A fixed seed makes the sequence of changes, and so any failure, the same on every run.
    std::mt19937 random(20240611);
    // Gives 0 to n - 1 by taking the remainder; pick(3), for example, yields an index into
    // pictures.
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    auto both = [&] { return classic.idle() && preset.idle(); };

    // Every engine gets a photo, a background and a mask before the random changes begin, so no
    // change starts from an empty engine.
    classic.load(photos[0]);
    preset.engine.startThread();
    classic.engine.setBackgroundImageFromPath(pictures[0]);
    preset.engine.setMaskImageFromPath(pictures[1]);
    preset.engine.setBackgroundImageFromPath(pictures[2]);

    // Each entry moves one control to a random value through the engine's own handler; for
    // example, 0.05f * pick(8) - 0.2f steps brightness from -0.2 to 0.15. Preset picture swaps are
    // followed by startThread so a worker runs on the new picture.
    const std::vector<std::function<void()>> changes = {
        [&] { slide(classic.pensize, float(2 + pick(5)), [&](SliderControl* s) { classic.engine.setPenSize(s); }); },
        [&] { classic.pencolor.value = Color::rgba(0.1 * pick(4), 0.2, 0.3); classic.engine.setPenColor(&classic.pencolor); },
        [&] { classic.bgwell.value = Color::rgba(0.9, 0.1 * pick(10), 0.8); classic.engine.setBackground(&classic.bgwell); },
        [&] { classic.engine.isMoisture(&classic.moistureBox); },
        [&] { slide(classic.moisture, float(1 + pick(6)), [&](SliderControl* s) { classic.engine.slideMoisture(s); }); },
        [&] { classic.engine.btnColorize(&classic.colorizeBox); },
        [&] { slide(classic.colorize, 0.1f * float(pick(10)), [&](SliderControl* s) { classic.engine.slideOriginAlpha(s); }); },
        [&] { slide(classic.brightness, 0.05f * float(pick(8)) - 0.2f, [&](SliderControl* s) { classic.engine.slideBrightness(s); }); },
        [&] { slide(classic.contrast, 0.8f + 0.1f * float(pick(6)), [&](SliderControl* s) { classic.engine.slideContrast(s); }); },
        [&] { classic.engine.setBackgroundImageFromPath(pictures[size_t(pick(3))]); },
        [&] { classic.engine.addBackgroundImageForSketchimg(); },
        [&] { classic.engine.openColorPanel(); },
        [&] { classic.engine.reset(nullptr); },
        [&] { slide(preset.alpha, 0.1f * float(pick(11)), [&](SliderControl* s) { preset.engine.slideAlpha(s); }); },
        [&] { slide(preset.brightness, 0.05f * float(pick(8)) - 0.2f, [&](SliderControl* s) { preset.engine.slideBrightness(s); }); },
        [&] { slide(preset.contrast, 0.8f + 0.1f * float(pick(6)), [&](SliderControl* s) { preset.engine.slideContrast(s); }); },
        [&] { preset.engine.setMaskImageFromPath(pictures[size_t(pick(3))]); preset.engine.startThread(); },
        [&] { preset.engine.setBackgroundImageFromPath(pictures[size_t(pick(3))]); preset.engine.startThread(); },
        [&] { preset.engine.resetArguments(nullptr); },
    };

    for (int i = 0; i < 4000; ++i) {
        changes[size_t(pick(int(changes.size())))]();
        // Without this, finishes stay queued and no new worker starts while the loop runs.
        if (pick(8) == 0) QCoreApplication::processEvents(); // let finishes in, so new workers start
        // This is true at i = 0 and every 97th change after it, so renders land at many different
        // points of a running pass.
        if (i % 97 == 0) {
            // While a pass may run: a full-size render waits for it and keeps nothing.
            ASSERT_TRUE(classic.engine.createSaveSketchImageInWidth(30, 20));
            ASSERT_TRUE(preset.engine.createPresetSaveImageInWidth(30, 20));
        }
        // This fires at i = 250, 750, ... 3750: four rotations (i % 1000 == 250) alternate with
        // four loads.
        if (i % 500 == 250) {
            // The tool strip is enabled again only when both engines are idle.
            ASSERT_TRUE(waitUntil(both));
            if (i % 1000 == 250) {
                // The model is rotated and its count raised at once, but each engine hears of it
                // only when its half-second timer fires.
                model.rotationImage();
                model.setRotationTimes(model.rotationTimes() + 1);
                later([&] { classic.engine.rotationForSketchImage(); });
                later([&] { preset.engine.rotationForPresetImage(); });
            } else {
                classic.load(photos[size_t(pick(2))]);
                later([&] { preset.engine.addBackgroundAndMask(); });
            }
        }
    }
    // The timers started at the last steps may still be pending, so waiting for idle comes first,
    // then for the timers.
    ASSERT_TRUE(waitUntil(both, 60000)) << "a finish was lost or a worker never ended";
    ASSERT_TRUE(waitUntil([&] { return timersFired == timersStarted; }));
    // The deferred calls can start new workers, so both engines must become idle a second time.
    ASSERT_TRUE(waitUntil(both, 60000));

    EXPECT_EQ(classic.view.shownIdle, 0);
    EXPECT_EQ(preset.view.shownIdle, 0);
    // A worker started while an older one's finish is on its way switches the busy state on
    // again; only the last finish switches it off, and wholly.
    for (const EventLog* log : {&classic.log, &preset.log}) {
        // Whatever the interleaving, the last logged event has to be the menu coming back.
        EXPECT_EQ(log->events.back(), "menu.enable");
        EXPECT_EQ(log->count("view.stop"), log->count("tools.enable"));
        EXPECT_LT(log->count("view.stop"), log->count("view.start"));
    }
    EXPECT_GT(classic.view.shown, 10);
    EXPECT_GT(preset.view.shown, 10);

    // The cached image must match what the final arguments render from scratch, so no stale pass
    // may overwrite a newer result.
    EXPECT_TRUE(samePixels(classic.engine.cachedImages().classicimg, classic.freshRender(classic.arguments())));
    EXPECT_TRUE(samePixels(preset.engine.pictures().presetImgRef, preset.freshRender(preset.engine.arguments())));
}

} // namespace
