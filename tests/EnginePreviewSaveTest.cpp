// The preview and the save draw with one recipe: a preview at the working size and a save at
// that same size give the same pixels, in both effects, for every kind of parameter.
//
// The photo is smaller than 1500 pixels a side, so its working copy is the photo itself at its
// own size, which is what the save makes of the file at that size; a larger photo's working copy
// is fitted with a fractional stretch that a save to whole pixels does not repeat. Its sides are
// odd, so at scale 2 every canvas has fractional points. Pen sizes are those of the slider, 2 to
// 6: the preview draws no erosion for other sizes, the save erodes them as they are.
#include "EngineFakes.h"

#include <variant>

namespace {

struct ScreenScale {
    explicit ScreenScale(double s) { setScreenScaleFactor(s); }
    ~ScreenScale() { setScreenScaleFactor(0); }
};

struct Document {
    double scale;
    int quarterTurns;
};

std::ostream& operator<<(std::ostream& out, const Document& d) {
    return out << "scale " << d.scale << ", " << d.quarterTurns << " quarter turns";
}

// A row of the classic effect: a change from the default parameters.
using Classic = std::function<void(SketchArguments&)>;
// A row of the preset effect.
struct Preset {
    double alpha, brightness, contrast;
    bool texture, background;
};
struct Row {
    const char* name;
    std::variant<Classic, Preset> params;
};

TEST(EnginePreviewSave, PreviewAndSaveAtTheWorkingSizeAreTheSame) {
    QTemporaryDir dir;
    // Patterned and of another size than the photo, so that both renders stretch them.
    const std::string backgroundPicture = writePhoto(dir, "background.png", 40, 31, 4);
    const std::string texturePicture = writePhoto(dir, "texture.png", 23, 45, 5);
    const std::string photo = writePhoto(dir, "photo.png", 97, 61, 3);

    const std::vector<Row> table = {
        {"classic defaults", Classic([](SketchArguments&) {})},
        {"moisture", Classic([](SketchArguments& a) { a.isMoisture = true; })},
        {"colorize", Classic([](SketchArguments& a) { a.isColorize = true; })},
        {"colorize with moisture on a picture", Classic([&](SketchArguments& a) {
             a.isColorize = a.isMoisture = true;
             a.originalpha = 0.8;
             a.isBackgroundColor = false;
             a.bgImagepath = backgroundPicture;
         })},
        {"pen colour", Classic([](SketchArguments& a) { a.penColor = Color::rgba(0.8, 0.1, 0.2); })},
        {"background colour", Classic([](SketchArguments& a) { a.bgColor = Color::rgba(0.2, 0.5, 0.9, 0.6); })},
        {"background picture", Classic([&](SketchArguments& a) {
             a.isBackgroundColor = false;
             a.bgImagepath = backgroundPicture;
         })},
        {"pen size 2", Classic([](SketchArguments& a) { a.penSize = 2; })},
        {"pen size 6", Classic([](SketchArguments& a) { a.penSize = 6; })},
        // These two follow a row of the same picture otherwise, so the preview applies them to
        // the composed picture it kept.
        {"classic brightest, most contrast", Classic([](SketchArguments& a) {
             a.penSize = 6;
             a.brightness = 1;
             a.contrast = 4;
         })},
        {"classic darkest, least contrast", Classic([](SketchArguments& a) {
             a.penSize = 6;
             a.brightness = -1;
             a.contrast = 0.25;
         })},
        {"preset, no texture or background", Preset{0.9, 0, 1, false, false}},
        {"texture", Preset{0.9, 0, 1, true, false}},
        {"background", Preset{0.9, 0, 1, false, true}},
        {"texture and background", Preset{0.9, 0, 1, true, true}},
        {"photo left out", Preset{0, 0, 1, true, true}},
        {"photo at half", Preset{0.5, 0, 1, true, true}},
        {"preset brightest, most contrast", Preset{0.9, 1, 4, true, true}},
        {"preset darkest, least contrast", Preset{0.9, -1, 0.25, false, false}},
    };

    for (const Document& d : {Document{1.0, 0}, Document{2.0, 1}}) {
        SCOPED_TRACE(d);
        SketchImageModel model;
        {
            ScreenScale screen(d.scale);
            model.setImagepath(photo);
            ASSERT_TRUE(model.initAllImages());
        }
        // Turned as the rotate button turns it.
        for (int turn = 1; turn <= d.quarterTurns; ++turn) {
            model.rotationImage();
            model.setRotationTimes(turn);
        }
        const int width = imageWidth(model.grayscaleImgRef()), height = imageHeight(model.grayscaleImgRef());

        IMEffectController classic;
        classic.sketchModel = &model;
        PresetControl preset;
        preset.sketchModel = &model;
        preset.awakeFromNib(); // the frame mask from the resources
        ASSERT_TRUE(preset.pictures().mbanImgRef);
        double renderedPenSize = 0;

        for (const Row& row : table) {
            SCOPED_TRACE(row.name);
            ImageRef preview, save;
            if (const Classic* change = std::get_if<Classic>(&row.params)) {
                SketchArguments args;
                (*change)(args);
                classic.setArguments(args);
                // As the pen-size action does: the pass makes the pen-size stage again.
                if (args.penSize != renderedPenSize) classic.isPensize = true;
                renderedPenSize = args.penSize;
                classic.updateSketchImage(args);
                preview = classic.cachedImages().classicimg;
                save = classic.createSaveSketchImageInWidth(width, height);
            } else {
                const Preset& p = std::get<Preset>(row.params);
                const PresetArguments args{p.alpha, p.brightness, p.contrast, p.texture ? texturePicture : "",
                                           p.background ? backgroundPicture : ""};
                preset.setArguments(args);
                preset.addBackgroundAndMask(args);
                preview = preset.pictures().presetImgRef;
                save = preset.createPresetSaveImageInWidth(width, height);
            }
            ASSERT_EQ(imageWidth(preview), width);
            EXPECT_TRUE(samePixels(save, preview));
        }
    }
}

} // namespace
