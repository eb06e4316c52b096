// The classic engine's controller side, driven through its actions with real workers.
#include "EngineFakes.h"

namespace {

// Each test gets a fresh temporary folder, model and rig. Members are built in declaration order,
// so the model exists before the rig is built from it, and the engine reference is bound only
// after the rig holds its engine.
class EngineClassic : public ::testing::Test {
protected:
    QTemporaryDir dir;
    SketchImageModel model;
    ClassicRig rig{model};
    IMEffectController& engine = rig.engine;

    // The load starts a render on a worker, so the helper waits for the rig to go idle before the
    // test reads any result. A failed wait fails the test but returns only from this helper.
    void loadAndSettle(const std::string& path) {
        rig.load(path);
        ASSERT_TRUE(waitUntil([&] { return rig.idle(); }));
    }
    void settle() { ASSERT_TRUE(waitUntil([&] { return rig.idle(); })); }
    // Callers pass the log's size taken just before an action, so the copy holds exactly the
    // events that action and its render logged, in order.
    std::vector<std::string> eventsSince(size_t from) const {
        return {rig.log.events.begin() + long(from), rig.log.events.end()};
    }
    // Waits until a worker's snapshot holds the colour as well as the given holders.
    void waitForSnapshotOf(const ColorRef& color, long holdersBefore) {
        // With the three holders a test counts (its local variable, the well and the engine), the
        // count rising to four shows that a worker has copied the colour into its snapshot. Only
        // then is the worker past its comparison point.
        ASSERT_TRUE(waitUntil([&] { return color.use_count() > holdersBefore; }));
    }
};

// These are the arguments of a first render and of a reset. They match the controls checked below:
// moisture 10 and origin alpha 0.5 are the values the disabled sliders show.
SketchArguments defaults() {
    SketchArguments a;
    a.penSize = 3;
    a.penColor = Color::white(0.0);
    a.bgColor = Color::white(1.0);
    a.brightness = -0.1;
    a.contrast = 1.0;
    a.fmoisture = 10;
    a.originalpha = 0.5;
    return a;
}

// The moisture and colorize boxes are off (0), so their sliders are disabled. The pen colour well
// stays enabled because colorize is off.
void expectDefaultControls(const ClassicRig& r) {
    EXPECT_EQ(r.pensize.value, 3.0f);
    EXPECT_EQ(rgbaOf(r.pencolor.value), rgbaOf(Color::white(0.0)));
    EXPECT_TRUE(r.pencolor.enabled);
    EXPECT_EQ(r.moistureBox.value, 0);
    EXPECT_EQ(r.moisture.value, 10.0f);
    EXPECT_FALSE(r.moisture.enabled);
    EXPECT_EQ(r.colorizeBox.value, 0);
    EXPECT_EQ(r.colorize.value, 0.5f);
    EXPECT_FALSE(r.colorize.enabled);
    EXPECT_EQ(rgbaOf(r.bgwell.value), rgbaOf(Color::white(1.0)));
    EXPECT_EQ(r.brightness.value, -0.1f);
    EXPECT_EQ(r.contrast.value, 1.0f);
}

// A load logs the busy state synchronously and in a fixed order. After settling, only the tail is
// compared, since other events may be logged in between.
TEST_F(EngineClassic, FirstRenderUsesTheDefaultsWithTheBusyStateAroundIt) {
    expectDefaultControls(rig);
    EXPECT_EQ(rig.log.count("browser.reset"), 1) << "wake selects the plain-colour entry";

    const size_t before = rig.log.events.size();
    rig.load(writePhoto(dir, "photo.png", 64, 48));
    const std::vector<std::string> on = {"tools.unable", "panel.unable", "view.frame", "view.start", "menu.unable"};
    EXPECT_EQ(eventsSince(before), on);
    settle();
    const std::vector<std::string> off = {"view.image", "panel.enable", "view.stop", "tools.enable", "menu.enable"};
    const auto all = eventsSince(before);
    // The log must hold at least both sequences before its last five entries can be sliced off and
    // compared with the idle state.
    ASSERT_GE(all.size(), on.size() + off.size());
    EXPECT_EQ(std::vector<std::string>(all.end() - long(off.size()), all.end()), off);

    EXPECT_TRUE(samePixels(engine.cachedImages().classicimg, rig.freshRender(defaults())));
    EXPECT_TRUE(samePixels(model.currentImgRef(), engine.cachedImages().classicimg));
    EXPECT_FALSE(engine.isUpdateSketchImage);
}

// Each entry drives one engine action through the rig's own control with a new value. The flag
// marks the actions that start a render even when the classic effect is not shown.
struct Action {
    const char* name;
    std::function<void(ClassicRig&)> run;
    bool rendersInPreset; // colours render only while the classic effect is shown
};

std::vector<Action> actions() {
    return {
        {"setPenSize", [](ClassicRig& r) { slide(r.pensize, 5, [&](SliderControl* s) { r.engine.setPenSize(s); }); }, true},
        {"setPenColor", [](ClassicRig& r) { r.pencolor.value = Color::rgba(1, 0, 0); r.engine.setPenColor(&r.pencolor); }, false},
        {"setBackground", [](ClassicRig& r) { r.bgwell.value = Color::rgba(0, 0, 1); r.engine.setBackground(&r.bgwell); }, false},
        {"isMoisture", [](ClassicRig& r) { r.engine.isMoisture(&r.moistureBox); }, true},
        {"slideMoisture", [](ClassicRig& r) { slide(r.moisture, 4, [&](SliderControl* s) { r.engine.slideMoisture(s); }); }, true},
        {"btnColorize", [](ClassicRig& r) { r.engine.btnColorize(&r.colorizeBox); }, true},
        {"slideColorStrength", [](ClassicRig& r) { slide(r.strength, 0.3f, [&](SliderControl* s) { r.engine.slideColorStrength(s); }); }, true},
        {"slideOriginAlpha", [](ClassicRig& r) { slide(r.colorize, 0.8f, [&](SliderControl* s) { r.engine.slideOriginAlpha(s); }); }, true},
        {"slideBrightness", [](ClassicRig& r) { slide(r.brightness, 0.2f, [&](SliderControl* s) { r.engine.slideBrightness(s); }); }, true},
        {"slideContrast", [](ClassicRig& r) { slide(r.contrast, 1.5f, [&](SliderControl* s) { r.engine.slideContrast(s); }); }, true},
    };
}

// With no photo no render starts and the unsaved flag stays clear. Each action still changes the
// stored arguments, except the colour strength, which is checked on the engine's field after the
// loop.
TEST_F(EngineClassic, WithoutPhotoActionsOnlyStoreTheirValues) {
    for (const Action& a : actions()) {
        SCOPED_TRACE(a.name);
        const SketchArguments before = rig.arguments();
        a.run(rig);
        EXPECT_EQ(rig.log.count("view.start"), 0);
        EXPECT_FALSE(engine.isUpdateSketchImage);
        if (std::string(a.name) != "slideColorStrength") {
            EXPECT_FALSE(rig.arguments() == before) << "value stored";
        }
    }
    // Each box was clicked once, so the moisture slider is enabled now, and colorize turns the pen
    // colour well off and its own slider on.
    EXPECT_EQ(engine.colorstrength, 0.3f);
    EXPECT_TRUE(rig.moisture.enabled) << "the moisture slider follows the check box";
    EXPECT_FALSE(rig.pencolor.enabled) << "colorize disables the pen colour";
    EXPECT_TRUE(rig.colorize.enabled);

    // A reset without a photo leaves parameters and controls alone.
    const SketchArguments before = rig.arguments();
    const int resets = rig.log.count("browser.reset");
    engine.reset(nullptr);
    EXPECT_TRUE(rig.arguments() == before);
    EXPECT_EQ(rig.brightness.value, 0.2f);
    EXPECT_EQ(rig.log.count("browser.reset"), resets);
}

// The flag is cleared before each run, so its value afterwards says whether this action rendered.
// Pen and background colours render only in classic mode. Settling after each run makes the next
// count start from an idle worker.
TEST_F(EngineClassic, EachActionRendersUnderItsCondition) {
    loadAndSettle(writePhoto(dir, "photo.png", 48, 36));
    for (const Action& a : actions())
        for (bool classic : {true, false}) {
            SCOPED_TRACE(std::string(a.name) + (classic ? " in classic mode" : " in preset mode"));
            engine.isUpdateSketchImage = false;
            rig.panel.classic = classic;
            const int starts = rig.log.count("view.start");
            a.run(rig);
            const bool renders = classic || a.rendersInPreset;
            EXPECT_EQ(rig.log.count("view.start"), starts + (renders ? 1 : 0));
            EXPECT_EQ(engine.isUpdateSketchImage, renders);
            settle();
        }
    // A colour stored in the preset mode is used by the next classic render.
    rig.panel.classic = true;
    slide(rig.brightness, 0.0f, [&](SliderControl* s) { engine.slideBrightness(s); });
    settle();
    EXPECT_TRUE(samePixels(engine.cachedImages().classicimg, rig.freshRender(rig.arguments())));
    EXPECT_EQ(rig.view.shownIdle, 0);
}

// The changes leave the flag set. A reset then clears it, starts exactly one render, resets the
// browser once and puts every control back to the defaults.
TEST_F(EngineClassic, ResetWithPhotoRestoresDefaultsRendersAndClearsTheFlag) {
    loadAndSettle(writePhoto(dir, "photo.png", 48, 36));
    slide(rig.pensize, 5, [&](SliderControl* s) { engine.setPenSize(s); });
    engine.isMoisture(&rig.moistureBox);
    engine.btnColorize(&rig.colorizeBox);
    slide(rig.brightness, 0.3f, [&](SliderControl* s) { engine.slideBrightness(s); });
    settle();
    ASSERT_TRUE(engine.isUpdateSketchImage);

    const int starts = rig.log.count("view.start"), resets = rig.log.count("browser.reset");
    engine.reset(nullptr);
    EXPECT_FALSE(engine.isUpdateSketchImage);
    EXPECT_EQ(rig.log.count("view.start"), starts + 1);
    EXPECT_EQ(rig.log.count("browser.reset"), resets + 1);
    expectDefaultControls(rig);
    settle();
    EXPECT_TRUE(samePixels(engine.cachedImages().classicimg, rig.freshRender(defaults())));
}

// The first background hand-over is the browser's own and does not count; the second does, even
// with no photo loaded, though it starts no render. A load clears the flag, a moisture click sets
// it, and a reset clears it again.
TEST_F(EngineClassic, UnsavedChangesFlag) {
    // Hand-overs count from the second on, photo or not.
    engine.setBackgroundImageFromPath(writeSolid(dir, "a.png", {255, 0, 0, 255}));
    EXPECT_FALSE(engine.isUpdateSketchImage) << "the browser's first hand-over";
    engine.setBackgroundImageFromPath(writeSolid(dir, "b.png", {0, 0, 255, 255}));
    EXPECT_TRUE(engine.isUpdateSketchImage) << "a hand-over after items were added";
    EXPECT_EQ(rig.log.count("view.start"), 0);

    rig.load(writePhoto(dir, "photo.png", 40, 30));
    EXPECT_FALSE(engine.isUpdateSketchImage) << "a load clears it";
    settle();
    engine.isMoisture(&rig.moistureBox);
    EXPECT_TRUE(engine.isUpdateSketchImage);
    settle();
    engine.reset(nullptr);
    EXPECT_FALSE(engine.isUpdateSketchImage);
    settle();
}

// The sketch of a plain photo is all paper, so the picture shows its background.
TEST_F(EngineClassic, BackgroundHandOverChangesTheNextPassAndStartsNone) {
    // The middle pixel of the 40 by 30 plain photo, at (20, 15), shows the paper, which is white
    // with the default white background.
    loadAndSettle(writeSolid(dir, "plain.png", {128, 128, 128, 255}, 40, 30));
    slide(rig.brightness, 0.0f, [&](SliderControl* s) { engine.slideBrightness(s); });
    settle();
    auto paper = [&] { return engine.cachedImages().classicimg->pixelAt(20, 15); };
    EXPECT_EQ(paper(), (Pixel{255, 255, 255, 255}));

    // The hand-over only stores the red picture. Closing the panel logs one order-out, and adding
    // the background image starts the pass that draws red.
    engine.setBackgroundImageFromPath(writeSolid(dir, "red.png", {255, 0, 0, 255}));
    engine.closeColorPanel();
    engine.addBackgroundImageForSketchimg();
    settle();
    EXPECT_EQ(paper(), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(rig.log.count("colorPanel.orderOut"), 1);

    const int starts = rig.log.count("view.start");
    // Handing over the blue picture stores it and clears the plain-colour choice. The contrast
    // slide then starts the pass that shows blue.
    engine.setBackgroundImageFromPath(writeSolid(dir, "blue.png", {0, 0, 255, 255}));
    EXPECT_EQ(rig.log.count("view.start"), starts) << "the hand-over starts no render";
    EXPECT_FALSE(rig.arguments().isBackgroundColor);
    slide(rig.contrast, 1.0f, [&](SliderControl* s) { engine.slideContrast(s); });
    settle();
    EXPECT_EQ(paper(), (Pixel{0, 0, 255, 255}));

    // The plain-colour entry: the well comes up and the colour it holds is drawn again.
    engine.openColorPanel();
    EXPECT_EQ(rig.log.count("well.mouseDown"), 1);
    EXPECT_TRUE(rig.arguments().isBackgroundColor);
    settle();
    EXPECT_EQ(paper(), (Pixel{255, 255, 255, 255}));
}

// The snapshot keeps the colour object it copied: the same object again is no change, a new
// object with the same components is.
TEST_F(EngineClassic, ColourObjectIdentityDecidesAnotherPass) {
    loadAndSettle(writePhoto(dir, "photo.png", 48, 36));
    struct Case {
        const char* name;
        bool pen;
        bool newObject;
        int passes;
    };
    // While renders are held, the first delivery's pass cannot finish. The second delivery
    // therefore reaches the same worker after its snapshot. Only a different colour object, even
    // one with equal components, yields a second pass.
    for (const Case c : {Case{"pen, same object", true, false, 1}, Case{"pen, equal new object", true, true, 2},
                         Case{"background, same object", false, false, 1},
                         Case{"background, equal new object", false, true, 2}}) {
        SCOPED_TRACE(c.name);
        FakeWell& well = c.pen ? rig.pencolor : rig.bgwell;
        auto deliver = [&] { c.pen ? engine.setPenColor(&well) : engine.setBackground(&well); };
        ColorRef color = Color::rgba(0.2, 0.6, 0.4);
        const int shown = rig.view.shown;
        {
            const auto holdThePass = engine.holdRenders();
            well.value = color;
            deliver(); // held by color, the well and the engine
            waitForSnapshotOf(color, 3);
            if (c.newObject) well.value = Color::rgba(0.2, 0.6, 0.4);
            deliver();
        }
        settle();
        EXPECT_EQ(rig.view.shown - shown, c.passes);
    }
}

// Both moisture clicks land during one held pass and cancel each other. The worker finds the
// arguments equal to its snapshot, so exactly one picture is shown and moisture stays off.
TEST_F(EngineClassic, TwoMoistureClicksDuringOnePassLeaveItAsItWas) {
    loadAndSettle(writePhoto(dir, "photo.png", 48, 36));
    ColorRef color = Color::rgba(0.1, 0.1, 0.5);
    rig.pencolor.value = color;
    engine.setPenColor(&rig.pencolor);
    settle();
    const int shown = rig.view.shown;
    {
        const auto holdThePass = engine.holdRenders();
        slide(rig.brightness, 0.1f, [&](SliderControl* s) { engine.slideBrightness(s); });
        waitForSnapshotOf(color, 3);
        engine.isMoisture(&rig.moistureBox);
        engine.isMoisture(&rig.moistureBox);
    }
    settle();
    EXPECT_FALSE(rig.arguments().isMoisture);
    EXPECT_FALSE(rig.moisture.enabled);
    EXPECT_EQ(rig.view.shown - shown, 1) << "the worker ends after that pass";
}

// The pen size moves after the worker's snapshot but before its pass takes the stage flag:
// the pass draws the old size, and the next must not reuse that stage for the new one.
TEST_F(EngineClassic, PenSizeSetDuringAPassIsDrawnByTheNext) {
    // The pen size changes after the snapshot. The settled picture must equal a fresh render at
    // the new size, so the next pass cannot reuse the stage drawn at the old size.
    loadAndSettle(writePhoto(dir, "photo.png", 48, 36));
    ColorRef color = Color::rgba(0.1, 0.1, 0.5);
    rig.pencolor.value = color;
    engine.setPenColor(&rig.pencolor);
    settle();
    {
        const auto holdThePass = engine.holdRenders();
        slide(rig.brightness, 0.1f, [&](SliderControl* s) { engine.slideBrightness(s); });
        waitForSnapshotOf(color, 3);
        slide(rig.pensize, 5, [&](SliderControl* s) { engine.setPenSize(s); });
    }
    settle();
    EXPECT_TRUE(samePixels(engine.cachedImages().classicimg, rig.freshRender(rig.arguments())));
}

// Each change comes as soon as the previous pass is shown, that is around the worker's last
// comparison: none may be lost, and the spinner must turn for every picture shown.
TEST_F(EngineClassic, NoChangeIsLostAroundTheLastComparison) {
    // The brightness cycles through seven values from 0 to 0.3. On every fifth iteration the pen
    // size is set as well, to 2 + 0 = 2, because i % 5 is 0 there. Each change waits only for the
    // next picture or for idle, so it lands near the worker's last comparison.
    loadAndSettle(writePhoto(dir, "photo.png", 40, 30));
    for (int i = 0; i < 150; ++i) {
        const int shown = rig.view.shown;
        slide(rig.brightness, float(i % 7) * 0.05f, [&](SliderControl* s) { engine.slideBrightness(s); });
        if (i % 5 == 0) slide(rig.pensize, float(2 + i % 5), [&](SliderControl* s) { engine.setPenSize(s); });
        ASSERT_TRUE(waitUntil([&] { return rig.view.shown > shown || rig.idle(); }));
    }
    settle();
    EXPECT_TRUE(samePixels(engine.cachedImages().classicimg, rig.freshRender(rig.arguments())));
    EXPECT_EQ(rig.view.shownIdle, 0);
    // Every busy period must end completely, so each stop of the spinner is matched by the menu
    // being enabled again.
    EXPECT_EQ(rig.log.count("view.stop"), rig.log.count("menu.enable"));
}

// The model turns at the click, the cache half a second later; a pass in between must not
// draw the unturned pen-size picture over the turned photo.
TEST_F(EngineClassic, PassWithinHalfASecondOfARotation) {
    // Each click turns the model at once. The slide starts a pass before the timer runs, and that
    // pass must already draw the turned photo. The timer then keeps the same cached object instead
    // of turning it again.
    loadAndSettle(writePhoto(dir, "photo.png", 48, 30));
    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE(click);
        model.rotationImage();
        model.setRotationTimes(model.rotationTimes() + 1);
        slide(rig.brightness, 0.1f * float(click), [&](SliderControl* s) { engine.slideBrightness(s); });
        settle();
        const ImageRef afterPass = engine.cachedImages().classicimg;
        EXPECT_TRUE(samePixels(afterPass, rig.freshRender(rig.arguments())));
        engine.rotationForSketchImage(); // the timer
        EXPECT_EQ(engine.cachedImages().classicimg, afterPass) << "already turned";
    }
    // Turned by the timer alone, then shown again on a mode switch.
    const ImageRef last = engine.cachedImages().classicimg;
    // This time no pass comes between the click and the timer. The timer turns the cached picture
    // by 90 degrees, and the mode switch shows that turned picture.
    model.rotationImage();
    model.setRotationTimes(model.rotationTimes() + 1);
    engine.rotationForSketchImage();
    engine.updateClassicImage();
    const ImageRef turned = createCGImageFromNSImage(engine.rotationImageFromCGImage(last, 90));
    EXPECT_TRUE(samePixels(engine.cachedImages().classicimg, turned));
    EXPECT_TRUE(samePixels(model.currentImgRef(), turned));
    slide(rig.brightness, 0.0f, [&](SliderControl* s) { engine.slideBrightness(s); });
    settle();
    EXPECT_TRUE(samePixels(engine.cachedImages().classicimg, rig.freshRender(rig.arguments())));
}

// The mode switch runs right after the second load, before its render finishes. The model must not
// get the first photo's cached picture.
TEST_F(EngineClassic, SecondLoadNeverShowsTheFirstPhotosPicture) {
    loadAndSettle(writePhoto(dir, "first.png", 40, 30));
    const ImageRef first = engine.cachedImages().classicimg;
    engine.updateClassicImage();
    EXPECT_TRUE(samePixels(model.currentImgRef(), first));

    rig.load(writePhoto(dir, "second.png", 40, 30, 3));
    engine.updateClassicImage(); // the switch to the classic effect at the end of a load
    EXPECT_FALSE(samePixels(model.currentImgRef(), first));
    settle();
    EXPECT_TRUE(samePixels(engine.cachedImages().classicimg, rig.freshRender(rig.arguments())));
}

// A load starts the cache's count of quarter turns again: the previous photo's turns never
// reach the new photo's pictures, also through a rotate click's timer that fires after the load.
TEST_F(EngineClassic, LoadStartsTheCountOfTurnsAgain) {
    struct Case {
        int turns;
        bool caughtUp; // the rotate clicks' timer fired before the load
    };
    // The second photo is 40 by 36, so a width of 40 proves the old turns were not applied; one
    // quarter turn would give 36. A timer firing after the load must leave the rendered object as
    // it is.
    for (const Case c : {Case{1, true}, Case{3, true}, Case{1, false}}) {
        SCOPED_TRACE(std::to_string(c.turns) + (c.caughtUp ? " caught up" : " pending"));
        loadAndSettle(writePhoto(dir, "first.png", 48, 30));
        for (int i = 1; i <= c.turns; ++i) {
            model.rotationImage();
            model.setRotationTimes(i);
        }
        if (c.caughtUp) engine.rotationForSketchImage();
        loadAndSettle(writePhoto(dir, "second.png", 40, 36, 2));
        const ImageRef rendered = engine.cachedImages().classicimg;
        EXPECT_EQ(imageWidth(rendered), 40);
        EXPECT_TRUE(samePixels(rendered, rig.freshRender(rig.arguments())));
        engine.rotationForSketchImage(); // a late timer
        engine.updateClassicImage();
        EXPECT_EQ(engine.cachedImages().classicimg, rendered);
        EXPECT_TRUE(samePixels(model.currentImgRef(), rendered));
    }
}

} // namespace
