// A background, texture or frame whose file cannot be read when a preview is made: the preview
// is drawn without it (the classic sketch on its plain colour, the preset without that layer),
// never black, and the user is told once per file, in an alert on the main thread naming the
// file and the reader's reason, when the worker that found it has finished.
#include "EngineFakes.h"

#include "platform/appkit/Alert.h"
#include "platform/foundation/Resources.h"

#include "support/BrokenPictures.h"
#include "support/Widgets.h"

#include <QFileInfo>

#include <chrono>
#include <filesystem>

namespace {

constexpr Pixel kRed{255, 0, 0, 255};

// Alerts answered at once, each checked to come from the main thread.
struct MainThreadAlerts : AnsweredAlerts {
    MainThreadAlerts()
        : AnsweredAlerts(std::function<int(const Alert&)>([this](const Alert&) {
              offMainThread += !isMainThread();
              return kAlertDefaultReturn;
          })) {}
    int offMainThread = 0;
};

// A picture file of one colour, with a modification time of its own so that each version of
// the file looks new.
void writeGood(const std::string& path, Pixel colour) {
    if (QFileInfo(QString::fromStdString(path)).isDir()) QDir(QString::fromStdString(path)).removeRecursively();
    ::unlink(path.c_str());
    ASSERT_TRUE(writeImage(solidPicture(12, 8, colour), path, ImageFormat::PNG));
}

// Another unreadable version of the file: different bytes, so the file has changed.
void writeOtherBroken(const std::string& path) {
    if (QFileInfo(QString::fromStdString(path)).isDir()) QDir(QString::fromStdString(path)).removeRecursively();
    ::unlink(path.c_str());
    writeBytes(QString::fromStdString(path), "still not a picture, and longer than before\n");
}

void settle(const std::function<bool()>& idle) { ASSERT_TRUE(waitUntil(idle)); }

// The classic engine with a photo, its background chosen the way the browser hands it over.
struct ClassicScene {
    QTemporaryDir dir;
    SketchImageModel model;
    ClassicRig rig{model};
    ClassicScene() {
        rig.load(writePhoto(dir, "photo.png", 48, 36));
        settle([&] { return rig.idle(); });
    }
    void chooseBackground(const std::string& path) {
        rig.engine.setBackgroundImageFromPath(path);
        rig.engine.addBackgroundImageForSketchimg();
        settle([&] { return rig.idle(); });
    }
    // Another pass over the same choice.
    void pass(float brightness) {
        slide(rig.brightness, brightness, [&](SliderControl* s) { rig.engine.slideBrightness(s); });
        settle([&] { return rig.idle(); });
    }
};

class UnreadableClassicBackground : public ::testing::TestWithParam<BrokenPicture> {};

TEST_P(UnreadableClassicBackground, SketchGoesOnItsPlainColourAndTheFileIsToldOnce) {
    Fifos fifos;
    MainThreadAlerts alerts;
    ClassicScene scene;
    ClassicRig& rig = scene.rig;
    const std::string path = scene.dir.filePath("background.png").toStdString();
    writeGood(path, kRed);
    breakPicture(path, GetParam(), fifos);
    scene.chooseBackground(path);

    SketchArguments plain = rig.arguments();
    ASSERT_FALSE(plain.isBackgroundColor);
    plain.isBackgroundColor = true;
    const ImageRef shown = rig.engine.cachedImages().classicimg;
    ASSERT_TRUE(shown);
    EXPECT_TRUE(samePixels(shown, rig.freshRender(plain))) << "not the sketch on its plain colour";
    EXPECT_GT(shown->pixelAt(1, 1).a, 0) << "the preview is transparent, shown black";
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].messageText, "The background picture could not be read.");
    EXPECT_NE(alerts.shown[0].informativeText.find(readersReason(path)), std::string::npos)
        << alerts.shown[0].informativeText;
    EXPECT_EQ(alerts.offMainThread, 0);

    // Passes over the same file as it is tell nothing more.
    scene.pass(0.1f);
    scene.pass(0.2f);
    EXPECT_EQ(alerts.shown.size(), 1u);

    // Changed, and still unreadable: told again.
    writeOtherBroken(path);
    scene.pass(0.0f);
    ASSERT_EQ(alerts.shown.size(), 2u);
    EXPECT_NE(alerts.shown[1].informativeText.find(readersReason(path)), std::string::npos);

    // Readable again: drawn, and nothing to tell.
    writeGood(path, kRed);
    scene.pass(0.05f);
    EXPECT_EQ(alerts.shown.size(), 2u);
    EXPECT_TRUE(samePixels(rig.engine.cachedImages().classicimg, rig.freshRender(rig.arguments())));
    EXPECT_FALSE(samePixels(rig.engine.cachedImages().classicimg, [&] {
        SketchArguments p = rig.arguments();
        p.isBackgroundColor = true;
        return rig.freshRender(p);
    }())) << "the readable picture is not drawn";
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnreadableClassicBackground, ::testing::ValuesIn(brokenPictures()));

// A deleted file that comes back readable and is deleted again fails anew: it is told again.
TEST(UnreadableLayers, AFileReadSinceItWasToldIsToldAgain) {
    MainThreadAlerts alerts;
    ClassicScene scene;
    const std::string path = scene.dir.filePath("gone.png").toStdString();
    scene.chooseBackground(path);
    ASSERT_EQ(alerts.shown.size(), 1u);

    writeGood(path, kRed);
    scene.pass(0.1f);
    ::unlink(path.c_str());
    scene.pass(0.2f);
    EXPECT_EQ(alerts.shown.size(), 2u);
}

// The preset engine with a photo, its layers chosen the way the browsers hand them over.
struct PresetScene {
    QTemporaryDir dir;
    SketchImageModel model;
    PresetRig rig{model};
    PresetScene() {
        model.setImagepath(writePhoto(dir, "photo.png", 48, 36));
        model.initAllImages();
    }
    void render() {
        rig.engine.startThread();
        settle([&] { return rig.idle(); });
    }
    // The picture a fresh engine makes with these parameters and the rig's frame mask.
    ImageRef without(PresetArguments args) { return rig.freshRender(args); }
};

struct PresetLayer {
    const char* what;
    void (PresetControl::*handOver)(const std::string&);
    std::string PresetArguments::*path;
    const char* message;
};

void PrintTo(const PresetLayer& l, std::ostream* os) { *os << l.what; }

class UnreadablePresetLayer : public ::testing::TestWithParam<PresetLayer> {};

TEST_P(UnreadablePresetLayer, PresetGoesWithoutItAndEachFileIsToldOnceItIsShown) {
    const PresetLayer layer = GetParam();
    PresetScene scene;
    Fifos fifos;
    MainThreadAlerts alerts;
    PresetControl& engine = scene.rig.engine;
    const std::string good = writeSolid(scene.dir, "good.png", kRed);
    engine.setMaskImageFromPath(good);
    engine.setBackgroundImageFromPath(good);
    scene.rig.panel.classic = false;
    scene.render();
    ASSERT_TRUE(alerts.shown.empty());

    for (const BrokenPicture& kind : brokenPictures()) {
        SCOPED_TRACE(kind.what);
        const std::string path = scene.dir.filePath(QString("broken-%1.png").arg(kind.what)).toStdString();
        writeGood(path, {0, 0, 255, 255});
        breakPicture(path, kind, fifos);
        (engine.*layer.handOver)(path);
        const std::size_t before = alerts.shown.size();

        // Made while the classic effect is shown: told when the preset is.
        scene.rig.panel.classic = true;
        scene.render();
        EXPECT_EQ(alerts.shown.size(), before) << "told while the classic effect is shown";
        PresetArguments args = engine.arguments();
        args.*layer.path = "";
        EXPECT_TRUE(samePixels(engine.pictures().presetImgRef, scene.without(args))) << "not the preset without it";

        scene.rig.panel.classic = false;
        engine.updatePresetImage();
        ASSERT_EQ(alerts.shown.size(), before + 1);
        EXPECT_EQ(alerts.shown.back().messageText, layer.message);
        EXPECT_NE(alerts.shown.back().informativeText.find(readersReason(path)), std::string::npos)
            << alerts.shown.back().informativeText;

        // Rendered again while shown: nothing new to tell.
        slide(scene.rig.alpha, 0.5f, [&](SliderControl* s) { engine.slideAlpha(s); });
        settle([&] { return scene.rig.idle(); });
        EXPECT_EQ(alerts.shown.size(), before + 1);

        // Changed and still unreadable, rendered while shown: told when the worker finishes.
        writeOtherBroken(path);
        slide(scene.rig.alpha, 0.9f, [&](SliderControl* s) { engine.slideAlpha(s); });
        settle([&] { return scene.rig.idle(); });
        EXPECT_EQ(alerts.shown.size(), before + 2);
    }
    EXPECT_EQ(alerts.offMainThread, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Layers, UnreadablePresetLayer,
    ::testing::Values(PresetLayer{"texture", &PresetControl::setMaskImageFromPath, &PresetArguments::maskImagepath,
                                  "The texture could not be read."},
                      PresetLayer{"background", &PresetControl::setBackgroundImageFromPath,
                                  &PresetArguments::bgImagepath, "The background picture could not be read."}));

// A picture the latest render read fine is nothing to tell, even if an earlier one could not be
// read: the picture on view does not lack it.
TEST(UnreadableLayers, OnlyWhatTheLatestRenderLeftOutIsTold) {
    PresetScene scene;
    MainThreadAlerts alerts;
    const std::string good = writeSolid(scene.dir, "good.png", kRed);
    scene.rig.engine.setMaskImageFromPath(scene.dir.filePath("missing.png").toStdString());
    scene.render(); // the classic effect is shown: nothing told yet
    scene.rig.engine.setMaskImageFromPath(good);
    scene.render();
    scene.rig.panel.classic = false;
    scene.rig.engine.updatePresetImage();
    EXPECT_TRUE(alerts.shown.empty());
}

// The frame mask is read when the engine wakes. Without it the framed layers are shrunk as ever
// but not cut out; the user is told once, when the first preset picture drawn without it shows.
TEST(UnreadableLayers, FrameMaskReadAtWakeIsToldWithTheFirstPresetPicture) {
    for (const BrokenPicture& kind : brokenPictures()) {
        SCOPED_TRACE(kind.what);
        QTemporaryDir resources;
        Fifos fifos;
        const std::string frame = resources.filePath("mask.jpg").toStdString();
        writeGood(frame, {255, 255, 255, 255});
        breakPicture(frame, kind, fifos);
        setResourcePath(resources.path().toStdString());
        MainThreadAlerts alerts;
        {
            PresetScene scene;
            ASSERT_FALSE(scene.rig.engine.pictures().mbanImgRef);
            EXPECT_TRUE(alerts.shown.empty()) << "told before any picture";
            scene.rig.panel.classic = false;
            scene.render();
            ASSERT_EQ(alerts.shown.size(), 1u);
            EXPECT_EQ(alerts.shown[0].messageText, "The frame could not be read.");
            EXPECT_NE(alerts.shown[0].informativeText.find(readersReason(frame)), std::string::npos)
                << alerts.shown[0].informativeText;
            EXPECT_TRUE(samePixels(scene.rig.engine.pictures().presetImgRef, scene.without(scene.rig.engine.arguments())));

            slide(scene.rig.alpha, 0.5f, [&](SliderControl* s) { scene.rig.engine.slideAlpha(s); });
            settle([&] { return scene.rig.idle(); });
            EXPECT_EQ(alerts.shown.size(), 1u);
            EXPECT_EQ(alerts.offMainThread, 0);
        }
        setResourcePath("");
    }
}

// Texture and background both unreadable: one alert names both.
TEST(UnreadableLayers, SeveralFilesInOneRenderShareOneAlert) {
    PresetScene scene;
    MainThreadAlerts alerts;
    const std::string text = scene.dir.filePath("notes.png").toStdString();
    writeBytes(QString::fromStdString(text), "notes");
    const std::string gone = scene.dir.filePath("gone.png").toStdString();
    scene.rig.engine.setMaskImageFromPath(text);
    scene.rig.engine.setBackgroundImageFromPath(gone);
    scene.rig.panel.classic = false;
    scene.render();
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].messageText, "Some pictures could not be read.");
    EXPECT_NE(alerts.shown[0].informativeText.find(readersReason(text)), std::string::npos);
    EXPECT_NE(alerts.shown[0].informativeText.find(readersReason(gone)), std::string::npos);
}

} // namespace
