// Background and texture pictures: every pass looks at the file again, so a changed file shows
// at the next pass, while an unchanged one is not decoded again. Through the cache itself and
// through the passes of both engines.
#include "Model/PictureFileCache.h"

#include "Control/IMEffectController.h"
#include "Control/PresetControl.h"
#include "Model/SketchImageModel.h"
#include "platform/imageio/ImageIO.h"

#include "support/BrokenPictures.h"
#include "support/Pictures.h"
#include "support/Widgets.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr Pixel kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};

// Writes a solid picture over the file and sets its modification time `secondsOn` from now.
void writeVersion(const std::string& path, Pixel colour, int secondsOn) {
    ASSERT_TRUE(writeImage(solidPicture(6, 4, colour), path, ImageFormat::PNG));
    namespace fs = std::filesystem;
    fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(secondsOn));
}

// One engine with a white working photo, whose pass shows the picture file at `path` plainly.
struct Scene {
    virtual ~Scene() = default;
    // The picture the pass hands the model.
    virtual ImageRef render() = 0;
};

struct ClassicScene : Scene {
    SketchImageModel model;
    IMEffectController engine;
    SketchArguments args;
    ClassicScene(const std::string& path, bool colorize) {
        model.setScale(1.0);
        model.setGrayscaleImgRef(solidPicture(20, 10, kWhite)); // all paper: the ground shows
        model.setDifferenceImgRef(solidPicture(20, 10, {0, 0, 0, 255}));
        model.setOriginImgRef(solidPicture(20, 10, kWhite));
        engine.sketchModel = &model;
        args.brightness = 0;
        args.contrast = 1;
        args.isBackgroundColor = false;
        args.bgImagepath = path;
        args.isColorize = colorize;
        args.originalpha = 0;
    }
    ImageRef render() override {
        engine.updateSketchImage(args);
        return model.currentImgRef();
    }
};

struct PresetScene : Scene {
    SketchImageModel model;
    PresetControl engine;
    PresetScene(const std::string& path, bool texture) {
        model.setScale(1.0);
        model.setGrayscaleImgRef(solidPicture(20, 10, kWhite));
        engine.sketchModel = &model;
        // The framed photo left out (opacity 0): the texture alone, or the background with its
        // faint framed copy of itself.
        engine.setArguments({0.0, 0.0, 1.0, texture ? path : "", texture ? "" : path});
    }
    ImageRef render() override {
        engine.addBackgroundAndMask();
        return model.currentImgRef();
    }
};

struct Role {
    const char* what;
    std::function<std::unique_ptr<Scene>(const std::string& path)> make;
};

void PrintTo(const Role& r, std::ostream* os) { *os << r.what; }

class PictureFile : public ::testing::TestWithParam<Role> {};

TEST_P(PictureFile, ChangedShowsAtTheNextPassUnchangedIsNotDecodedAgain) {
    AnsweredAlerts alerts; // the removed file is told of
    QTemporaryDir dir;
    const std::string path = dir.filePath("picture.png").toStdString();
    writeVersion(path, kRed, -100);
    const std::unique_ptr<Scene> scene = GetParam().make(path);

    long long decodes = PictureFileCache::decodeCount();
    ImageRef shown = scene->render();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(nearPixel(shown->pixelAt(10, 5), kRed, 2));
    EXPECT_EQ(PictureFileCache::decodeCount(), decodes + 1);

    decodes = PictureFileCache::decodeCount();
    for (int pass = 0; pass < 3; ++pass) EXPECT_TRUE(nearPixel(scene->render()->pixelAt(10, 5), kRed, 2));
    EXPECT_EQ(PictureFileCache::decodeCount(), decodes) << "an unchanged file was decoded again";

    writeVersion(path, kBlue, 100);
    shown = scene->render();
    EXPECT_TRUE(nearPixel(shown->pixelAt(10, 5), kBlue, 2)) << "the changed file did not show";
    EXPECT_EQ(PictureFileCache::decodeCount(), decodes + 1);

    std::filesystem::remove(path);
    shown = scene->render();
    EXPECT_FALSE(nearPixel(shown->pixelAt(10, 5), kBlue, 2)) << "a removed file still shows";
}

INSTANTIATE_TEST_SUITE_P(
    PictureFileCache, PictureFile,
    ::testing::Values(
        Role{"classic background", [](const std::string& p) { return std::make_unique<ClassicScene>(p, false); }},
        Role{"classic colorize ground", [](const std::string& p) { return std::make_unique<ClassicScene>(p, true); }},
        Role{"preset texture", [](const std::string& p) { return std::make_unique<PresetScene>(p, true); }},
        Role{"preset background", [](const std::string& p) { return std::make_unique<PresetScene>(p, false); }}));

TEST(PictureFileCache, KeepsOnePictureForOnePathAndSize) {
    QTemporaryDir dir;
    const std::string a = dir.filePath("a.png").toStdString(), b = dir.filePath("b.png").toStdString();
    writeVersion(a, kRed, 0);
    writeVersion(b, kBlue, 0);
    PictureFileCache cache;
    const ImageRef first = cache.resizedPicture(a, 12, 8);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width(), 12);
    EXPECT_EQ(first->height(), 8);
    EXPECT_EQ(first->layout(), PixelLayout::Native);
    EXPECT_EQ(cache.resizedPicture(a, 12, 8), first);

    const long long decodes = PictureFileCache::decodeCount();
    const ImageRef other = cache.resizedPicture(a, 30, 8);
    EXPECT_EQ(other->width(), 30) << "another size is another picture";
    EXPECT_TRUE(nearPixel(cache.resizedPicture(b, 30, 8)->pixelAt(0, 0), kBlue, 2));
    EXPECT_NE(cache.resizedPicture(a, 30, 8), other) << "one picture is kept, the last one";
    EXPECT_EQ(PictureFileCache::decodeCount(), decodes + 3);

    EXPECT_FALSE(cache.resizedPicture(dir.filePath("missing.png").toStdString(), 12, 8));
    EXPECT_FALSE(cache.resizedPicture("", 12, 8));
}

// A file that gives no picture says why, with the file as it was; while it stays as it is, it is
// not decoded again at every request.
TEST(PictureFileCache, UnreadableFileSaysWhyAndIsNotDecodedAgain) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("cut.png").toStdString();
    writeBytes(QString::fromStdString(path), truncatedPng());
    PictureFileCache cache;
    UnreadablePicture why;
    EXPECT_FALSE(cache.resizedPicture(path, 12, 8, &why));
    EXPECT_EQ(why.path, path);
    EXPECT_EQ(why.status.failure, ImageReadFailure::Incomplete);
    FileStamp stamp;
    ASSERT_TRUE(FileStamp::of(path, &stamp));
    EXPECT_EQ(why.file, stamp);

    const long long decodes = PictureFileCache::decodeCount();
    why = {};
    EXPECT_FALSE(cache.resizedPicture(path, 12, 8, &why));
    EXPECT_EQ(why.status.failure, ImageReadFailure::Incomplete);
    EXPECT_EQ(PictureFileCache::decodeCount(), decodes);

    const std::string gone = dir.filePath("gone.png").toStdString();
    EXPECT_FALSE(cache.resizedPicture(gone, 12, 8, &why));
    EXPECT_EQ(why.status.failure, ImageReadFailure::CannotOpen);
    EXPECT_FALSE(why.file) << "nothing at the path";

    writeVersion(path, kRed, 0);
    EXPECT_TRUE(cache.resizedPicture(path, 12, 8, &why));
    EXPECT_EQ(why.status.failure, ImageReadFailure::None);
    EXPECT_TRUE(why.path.empty());
}

// The preview workers and the main thread's save may ask at the same time.
TEST(PictureFileCache, ManyThreadsAtOnceShareOneDecode) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("a.png").toStdString();
    writeVersion(path, kRed, 0);
    PictureFileCache cache;
    const long long decodes = PictureFileCache::decodeCount();
    std::vector<ImageRef> got(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { got[i] = cache.resizedPicture(path, 16, 9); });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(PictureFileCache::decodeCount(), decodes + 1);
    for (const ImageRef& picture : got) EXPECT_EQ(picture, got[0]);
    ASSERT_TRUE(got[0]);
    EXPECT_TRUE(nearPixel(got[0]->pixelAt(8, 4), kRed, 2));
}

} // namespace
