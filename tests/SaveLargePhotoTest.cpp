// Saving from photos larger than any canvas: a panorama wider than 32767 pixels is read reduced
// and gives a real sketch in both effects, turned or not; a photo the reader will not decode
// gives no picture at all (the save then says so) instead of a blank one.
#include "Control/IMEffectController.h"
#include "Control/PresetControl.h"
#include "Model/SketchImageModel.h"

#include "support/Files.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace {

// White, with a black band across the middle fifth of the width.
constexpr int kPanoramaWidth = 33000, kPanoramaHeight = 400;

const std::string& panorama(const char* format) {
    static QTemporaryDir dir;
    static std::string paths[2];
    std::string& path = paths[std::string(format) == "png"];
    if (path.empty()) {
        QImage image(kPanoramaWidth, kPanoramaHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter(&image).fillRect(kPanoramaWidth * 2 / 5, 0, kPanoramaWidth / 5, kPanoramaHeight, Qt::black);
        path = savePicture(image, dir.filePath(QString("panorama.") + format), format).toStdString();
    }
    return path;
}

enum class Effect { Classic, Preset };

struct Engines {
    SketchImageModel model;
    IMEffectController classic;
    PresetControl preset;

    explicit Engines(const std::string& photo) {
        model.setImagepath(photo);
        model.initAllImages();
        model.setScale(1.0);
        classic.sketchModel = &model;
        SketchArguments a = classic.arguments();
        a.brightness = 0;
        a.contrast = 1;
        classic.setArguments(a);
        preset.sketchModel = &model;
        preset.setArguments({1.0, 0.0, 1.0, "", ""}); // the framed grey photo alone, no frame mask
    }
    ImageRef save(Effect effect, int w, int h) {
        return effect == Effect::Classic ? classic.createSaveSketchImageInWidth(w, h)
                                         : preset.createPresetSaveImageInWidth(w, h);
    }
};

struct PanoramaCase {
    Effect effect;
    const char* format;
    int turns;
};

void PrintTo(const PanoramaCase& c, std::ostream* os) {
    *os << (c.effect == Effect::Classic ? "classic " : "preset ") << c.format << ", " << c.turns << " turns";
}

class PanoramaSave : public ::testing::TestWithParam<PanoramaCase> {};

TEST_P(PanoramaSave, GivesARealSketch) {
    const PanoramaCase& c = GetParam();
    Engines e(panorama(c.format));
    ASSERT_TRUE(e.model.grayscaleImgRef());
    e.model.setRotationTimes(c.turns);
    const bool turned = c.turns % 2;
    const int w = turned ? 80 : 660, h = turned ? 660 : 80;
    const ImageRef out = e.save(c.effect, w, h);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->width(), w);
    ASSERT_EQ(out->height(), h);
    // Along the panorama's length: paper at a fifth of it, the black band in the middle. A
    // quarter turn clockwise puts its left end at the top.
    const Pixel paper = turned ? out->pixelAt(w / 2, h / 5) : out->pixelAt(w / 5, h / 2);
    const Pixel band = out->pixelAt(w / 2, h / 2);
    EXPECT_GE(paper.r, 245);
    EXPECT_EQ(paper.a, 255);
    EXPECT_LE(band.r, 40);
    EXPECT_EQ(band.a, 255);
}

INSTANTIATE_TEST_SUITE_P(SaveLargePhoto, PanoramaSave,
                         ::testing::Values(PanoramaCase{Effect::Classic, "jpg", 0}, PanoramaCase{Effect::Classic, "jpg", 1},
                                           PanoramaCase{Effect::Classic, "png", 0}, PanoramaCase{Effect::Preset, "jpg", 0},
                                           PanoramaCase{Effect::Preset, "jpg", 1}, PanoramaCase{Effect::Preset, "png", 3}));

// The photo file replaced, after it was opened, by one the reader will not decode, or deleted:
// no picture, in either effect.
TEST(SaveLargePhoto, UndecodablePhotoGivesNoPicture) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("photo.png").toStdString();
    writeSolidPicture(QString::fromStdString(path), Qt::gray, {40, 30});
    Engines e(path);
    ASSERT_TRUE(e.model.grayscaleImgRef());
    ASSERT_TRUE(writePngHeader(path, 20000, 14000)); // beyond what the reader decodes
    for (Effect effect : {Effect::Classic, Effect::Preset}) EXPECT_FALSE(e.save(effect, 40, 30));
    ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
    for (Effect effect : {Effect::Classic, Effect::Preset}) EXPECT_FALSE(e.save(effect, 40, 30));
}

} // namespace
