// The classic engine's picture side: the render pass with its stages and erosion cache, and
// the full-size render for saving.
#include "Control/IMEffectController.h"
#include "Model/SketchImageModel.h"
#include "platform/filters/Filters.h"
#include "platform/imageio/ImageIO.h"

#include "support/Files.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

MutableImageRef inverse(const ImageRef& g) {
    return greyPicture(g->width(), g->height(), [&](int x, int y) { return 255 - g->pixelAt(x, y).r; });
}

// A photo-like fixture: smooth gradients, hard-edged shapes and noise.
MutableImageRef photoLike(int w, int h) {
    return makePicture(w, h, [&](int x, int y) {
        const int n = int((x * 73856093u ^ y * 19349663u) * 2654435761u >> 27) - 16;
        const bool disc = std::hypot(x - 0.3 * w, y - 0.6 * h) < 0.2 * h;
        const bool bar = x > 0.55 * w && x < 0.8 * w && y > 0.2 * h && y < 0.5 * h;
        auto c = [&](double v) { return uint8_t(std::clamp(int(v) + n, 0, 255)); };
        const double shade = disc ? 0.45 : bar ? 1.3 : 1.0;
        return Pixel{c(shade * (70 + 120.0 * x / w)), c(shade * (50 + 150.0 * y / h)), c(shade * (90 + 60.0 * (x + y) / (w + h))), 255};
    });
}

// An engine wired to a model whose working images are given directly.
struct Rig {
    SketchImageModel model;
    IMEffectController engine;
    SketchArguments args; // every test states the parameters it relies on

    Rig() {
        model.setScale(1.0);
        engine.sketchModel = &model;
        args.brightness = 0.0; // identity colour controls unless a test says otherwise
        args.contrast = 1.0;
    }
    void setGrey(const ImageRef& g, ImageRef origin = nullptr) {
        model.setGrayscaleImgRef(g);
        model.setDifferenceImgRef(inverse(g));
        model.setOriginImgRef(origin ? origin : g);
    }
    ImageRef render(double penSize) {
        args.penSize = penSize;
        engine.isPensize = true;
        engine.updateSketchImage(args);
        return model.currentImgRef();
    }
};

// Away from the borders the pen-size stage is grey(x) / max of grey over the (2n + 1) square.
class PenSizeStage : public ::testing::TestWithParam<int> {};

TEST_P(PenSizeStage, IsGreyOverItsNeighbourhoodMaximum) {
    const int n = GetParam();
    QTemporaryDir dir;
    const std::string path = dir.filePath("photo.png").toStdString();
    ASSERT_TRUE(writeImage(photoLike(96, 72), path, ImageFormat::PNG));
    SketchImageModel model;
    model.setImagepath(path);
    model.initAllImages();
    const ImageRef g = model.grayscaleImgRef();
    ASSERT_TRUE(g);

    IMEffectController engine;
    engine.sketchModel = &model;
    const ImageRef stage =
        engine.updateSketchPensizeImageFromOriginCGImage(g, model.differenceImgRef(), n)->backing();
    ASSERT_TRUE(stage);
    ASSERT_EQ(stage->width(), g->width());
    ASSERT_EQ(stage->height(), g->height());
    int darkPixels = 0;
    for (int y = n; y < g->height() - n; ++y)
        for (int x = n; x < g->width() - n; ++x) {
            int top = 0;
            for (int dy = -n; dy <= n; ++dy)
                for (int dx = -n; dx <= n; ++dx) top = std::max<int>(top, g->pixelAt(x + dx, y + dy).r);
            const int v = g->pixelAt(x, y).r;
            if (top == 0) continue; // 0 / 0 is the drawing library's to decide
            const double expected = 255.0 * v / top;
            darkPixels += expected < 200;
            const Pixel p = stage->pixelAt(x, y);
            // A step of one grey level divides by `top`: allow a level of slack per rounding.
            const double tolerance = 1.5 + 255.0 / top;
            ASSERT_NEAR(p.r, expected, tolerance) << x << "," << y << " grey " << v << " max " << top;
            ASSERT_EQ(p.r, p.g);
            ASSERT_EQ(p.r, p.b);
            ASSERT_EQ(p.a, 255);
        }
    EXPECT_GT(darkPixels, 50) << "the fixture should have strokes";
}

INSTANTIATE_TEST_SUITE_P(ClassicEngine, PenSizeStage, ::testing::Values(2, 3));

// The erosion cache: which slots a sequence of pen sizes fills, and that a slot is reused.
struct CacheCase {
    const char* name;
    std::vector<double> penSizes;
    std::vector<int> filledSlots;
};

class ErosionCache : public ::testing::TestWithParam<CacheCase> {};

TEST_P(ErosionCache, FillsOneSlotPerTruncatedPenSize) {
    const CacheCase c = GetParam();
    Rig rig;
    const auto g = greyPicture(20, 12, [](int x, int y) { return x < 10 ? 90 : 230; });
    rig.setGrey(g);
    ImageRef firstSlot3;
    for (double size : c.penSizes) {
        rig.render(size);
        const SketchCache cache = rig.engine.cachedImages();
        if (cache.slot(3)->filled && !firstSlot3) firstSlot3 = cache.slot(3)->picture;
    }
    const SketchCache e = rig.engine.cachedImages();
    for (int slot = 2; slot <= 6; ++slot) {
        const bool expected = std::count(c.filledSlots.begin(), c.filledSlots.end(), slot) > 0;
        EXPECT_EQ(e.slot(slot)->filled, expected) << "slot " << slot;
        EXPECT_EQ(bool(e.slot(slot)->picture), expected) << "slot " << slot;
    }
    if (firstSlot3) {
        EXPECT_EQ(e.slot(3)->picture, firstSlot3) << "slot 3 was eroded again";
    }
    if (c.filledSlots.empty()) {
        // No erosion, no dodge: the stage is the grey image alone.
        for (int x : {0, 9, 10, 19}) EXPECT_EQ(e.pensizeimg->pixelAt(x, 5), g->pixelAt(x, 5)) << x;
    } else {
        EXPECT_LT(e.pensizeimg->pixelAt(9, 5).r, 120) << "a stroke at the edge";
        EXPECT_EQ(e.pensizeimg->pixelAt(0, 5).r, 255) << "flat areas turn white";
    }
}

INSTANTIATE_TEST_SUITE_P(ClassicEngine, ErosionCache,
                         ::testing::Values(CacheCase{"ThreeFourThree", {3, 4, 3}, {3, 4}},
                                           CacheCase{"FractionTruncates", {3.9}, {3}},
                                           CacheCase{"AllFive", {2, 3, 4, 5, 6, 2}, {2, 3, 4, 5, 6}},
                                           CacheCase{"One", {1}, {}}, CacheCase{"Seven", {7}, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClassicEngine, PassWithoutPhotoChangesNothing) {
    SketchImageModel model;
    IMEffectController engine;
    engine.updateSketchImage(engine.arguments()); // no model wired
    engine.sketchModel = &model;
    engine.updateSketchImage(engine.arguments()); // a model without a photo
    EXPECT_TRUE(engine.isPensize) << "the stage is still owed to the first photo";
    EXPECT_FALSE(engine.cachedImages().pensizeimg);
    EXPECT_FALSE(engine.cachedImages().classicimg);
    EXPECT_FALSE(model.currentImgRef());
}

// The mask takes the pen colour through in proportion to the sketch's darkness, read from a
// colour channel of an opaque sketch, onto a transparent ground.
TEST(ClassicEngine, PenColourMaskFollowsDarkness) {
    IMEffectController engine;
    const auto sketch = greyPicture(3, 1, [](int x, int) { return x == 0 ? 0 : x == 1 ? 128 : 255; });
    const ImageRef out = engine.updateCGImageFromMask(sketch, Color::rgba(1, 0, 0, 0.8))->backing();
    ASSERT_TRUE(out);
    for (int x = 0; x < 3; ++x) {
        const double a = 0.8 * (255 - sketch->pixelAt(x, 0).r); // premultiplied red equals alpha
        EXPECT_TRUE(nearPixel(out->pixelAt(x, 0), {uint8_t(std::lround(a)), 0, 0, uint8_t(std::lround(a))}, 1))
            << "x=" << x;
    }
}

// The colour rule, through a whole pass: a stroke pixel of darkness 155/255 over the background
// colour, and paper that stays the background colour.
struct ColourCase {
    const char* name;
    ColorRef pen, bg;
    RGBA penRgba, bgRgba;
};

class PenAndBackgroundColour : public ::testing::TestWithParam<ColourCase> {};

TEST_P(PenAndBackgroundColour, FollowTheColourRule) {
    const ColourCase c = GetParam();
    Rig rig;
    // A column of grey 100 beside white: pen size 2 darkens the grey within 2 pixels of the white.
    rig.setGrey(greyPicture(16, 6, [](int x, int) { return x < 8 ? 100 : 255; }));
    rig.args.penColor = c.pen;
    rig.args.bgColor = c.bg;
    const ImageRef out = rig.render(2);
    ASSERT_TRUE(out);
    const double cover = c.penRgba.a * (255 - 100) / 255.0;
    auto over = [&](double pen, double bg) {
        const double bgPremul = bg * c.bgRgba.a;
        return uint8_t(std::lround(255 * (pen * cover + bgPremul * (1 - cover))));
    };
    const uint8_t alpha = uint8_t(std::lround(255 * (cover + c.bgRgba.a * (1 - cover))));
    EXPECT_TRUE(nearPixel(out->pixelAt(7, 3), {over(c.penRgba.r, c.bgRgba.r), over(c.penRgba.g, c.bgRgba.g), over(c.penRgba.b, c.bgRgba.b), alpha}, 2))
        << "stroke";
    auto paper = [&](double v) { return uint8_t(std::lround(255 * v * c.bgRgba.a)); };
    EXPECT_TRUE(nearPixel(out->pixelAt(2, 3), {paper(c.bgRgba.r), paper(c.bgRgba.g), paper(c.bgRgba.b), paper(1)}, 2)) << "paper";
}

INSTANTIATE_TEST_SUITE_P(
    ClassicEngine, PenAndBackgroundColour,
    ::testing::Values(ColourCase{"GreyDefaults", Color::white(0), Color::white(1), {0, 0, 0, 1}, {1, 1, 1, 1}},
                      ColourCase{"RedOnWhite", Color::rgba(1, 0, 0), Color::white(1), {1, 0, 0, 1}, {1, 1, 1, 1}},
                      ColourCase{"ThreeComponentsReadAsWhite", std::make_shared<const Color>(3, 0.2, 0.9, 0.9, 1.0),
                                 Color::rgba(0, 0.5, 1), {0.2, 0.2, 0.2, 1}, {0, 0.5, 1, 1}},
                      ColourCase{"HalfTransparentGround", Color::rgba(0, 0, 1), Color::white(1, 0.5), {0, 0, 1, 1}, {1, 1, 1, 0.5}}),
    [](const auto& info) { return std::string(info.param.name); });

// PDF "Color" blend: the source's hue and saturation with the backdrop's luminosity.
RGBA colorBlend(RGBA backdrop, RGBA source) {
    auto lum = [](RGBA c) { return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b; };
    const double d = lum(backdrop) - lum(source);
    RGBA c{source.r + d, source.g + d, source.b + d, 1};
    const double l = lum(c), n = std::min({c.r, c.g, c.b}), x = std::max({c.r, c.g, c.b});
    auto clip = [&](double v) {
        if (n < 0) v = l + (v - l) * l / (l - n);
        if (x > 1) v = l + (v - l) * (1 - l) / (x - l);
        return v;
    };
    return {clip(c.r), clip(c.g), clip(c.b), 1};
}

// Colorize: the photo's colours laid over the sketch in the Color blend at `originalpha`, the
// background colour multiplied under it; the pen colour plays no part.
class Colorize : public ::testing::TestWithParam<double> {};

TEST_P(Colorize, TintsAtOpacityOverAMultipliedGround) {
    const double alpha = GetParam();
    Rig rig;
    const int sketchGrey = 128;
    rig.setGrey(greyPicture(8, 4, [&](int, int) { return sketchGrey; }),
                makePicture(4, 2, [](int, int) { return Pixel{255, 0, 0, 255}; })); // stretched over the sketch
    rig.args.isColorize = true;
    rig.args.originalpha = alpha;
    rig.args.bgColor = Color::rgba(0.5, 1, 1);
    rig.args.penColor = Color::rgba(0, 1, 0);
    const ImageRef greenPen = rig.render(1); // pen size 1: the stage is the grey alone
    ASSERT_TRUE(greenPen);
    const double g = sketchGrey / 255.0;
    const RGBA blend = colorBlend({g, g, g, 1}, {1, 0, 0, 1});
    auto tint = [&](double b) { return (1 - alpha) * g + alpha * b; };
    const RGBA expected{0.5 * tint(blend.r), tint(blend.g), tint(blend.b), 1};
    EXPECT_TRUE(nearPixel(greenPen->pixelAt(3, 2),
                          {uint8_t(std::lround(255 * expected.r)), uint8_t(std::lround(255 * expected.g)),
                           uint8_t(std::lround(255 * expected.b)), 255},
                          3))
        << "alpha " << alpha;

    rig.args.penColor = Color::rgba(0, 0, 1);
    const ImageRef bluePen = rig.render(1);
    EXPECT_EQ(bluePen->pixelAt(3, 2), greenPen->pixelAt(3, 2)) << "the pen colour changed a colorized picture";
}

INSTANTIATE_TEST_SUITE_P(ClassicEngine, Colorize, ::testing::Values(0.0, 0.5, 1.0));

// Moisture multiplies the sketch by its own blur, lined up with it; turning it off goes back to
// the cached pen-size picture without computing it again.
TEST(ClassicEngine, MoistureMultipliesTheSketchByItsBlur) {
    Rig rig;
    rig.setGrey(greyPicture(40, 30, [](int x, int y) { return (x / 5 + y / 5) % 2 ? 60 : 220; }));
    rig.args.isMoisture = true;
    rig.args.fmoisture = 3;
    rig.render(2);
    const SketchCache first = rig.engine.cachedImages();
    const ImageRef sketch = first.pensizeimg;
    const ImageRef moist = first.moistureimg;
    ASSERT_TRUE(sketch && moist);
    ASSERT_EQ(moist->width(), 40);
    ASSERT_EQ(moist->height(), 30);
    const ImageRef blur = gaussianBlur(sketch, 3);
    for (int y = 0; y < 30; y += 3)
        for (int x = 0; x < 40; x += 3) {
            const Pixel s = sketch->pixelAt(x, y), b = blur->pixelAt(x, y);
            // Multiply over an opaque backdrop: s * b for the covered share, s elsewhere.
            const double ba = b.a / 255.0;
            const double expected = s.r * (1 - ba) + s.r * b.r / 255.0;
            ASSERT_NEAR(moist->pixelAt(x, y).r, expected, 2) << x << "," << y;
        }

    rig.args.isMoisture = false;
    rig.engine.updateSketchImage(rig.args);
    const SketchCache second = rig.engine.cachedImages();
    EXPECT_EQ(second.pensizeimg, sketch) << "the pen-size stage was computed again";
    EXPECT_EQ(second.moistureimg, moist);
    EXPECT_NEAR(second.bgcolorimg->pixelAt(20, 20).r, sketch->pixelAt(20, 20).r, 1) << "black strokes on white";
}

// A background picture is stretched under the strokes; one that cannot be read leaves the plain
// colour in its place, as if the colour had been chosen.
TEST(ClassicEngine, BackgroundPictureIsStretchedOrLeftOut) {
    QTemporaryDir dir;
    const std::string good = dir.filePath("bg.png").toStdString();
    const std::string bad = dir.filePath("bad.png").toStdString();
    // Portrait, left half red, right half blue: stretched over a landscape sketch.
    ASSERT_TRUE(writeImage(makePicture(4, 8, [](int x, int) { return x >= 2 ? Pixel{0, 0, 255, 255} : Pixel{255, 0, 0, 255}; }),
                           good, ImageFormat::PNG));
    writeBytes(QString::fromStdString(bad), "not a picture");

    Rig rig;
    rig.setGrey(greyPicture(20, 10, [](int, int) { return 200; })); // flat: all paper
    rig.args.isBackgroundColor = false;

    rig.args.bgImagepath = good;
    const ImageRef stretched = rig.render(3);
    EXPECT_TRUE(nearPixel(stretched->pixelAt(2, 5), {255, 0, 0, 255}, 2)) << "left";
    EXPECT_TRUE(nearPixel(stretched->pixelAt(17, 5), {0, 0, 255, 255}, 2)) << "right";
    EXPECT_EQ(rig.engine.cachedImages().backgroundimg->width(), 20) << "kept at the sketch's size";

    rig.args.bgColor = Color::rgba(0.0, 1.0, 0.0);
    for (const std::string& path : {bad, std::string(), dir.filePath("missing.png").toStdString()}) {
        rig.args.bgImagepath = path;
        const ImageRef bare = rig.render(3);
        EXPECT_TRUE(nearPixel(bare->pixelAt(10, 5), {0, 255, 0, 255}, 1)) << "'" << path << "' is not on its colour";
    }

    // Colorize: the picture multiplied under the tinted sketch, or the sketch unchanged.
    rig.args.isColorize = true;
    rig.args.originalpha = 0;
    rig.args.bgImagepath = good;
    const ImageRef multiplied = rig.render(1);
    EXPECT_TRUE(nearPixel(multiplied->pixelAt(2, 5), {200, 0, 0, 255}, 2)) << "multiplied";
    rig.args.bgImagepath = bad;
    EXPECT_TRUE(nearPixel(rig.render(1)->pixelAt(2, 5), {0, 200, 0, 255}, 1)) << "on the colour";
}

// A pass after a change of brightness or contrast alone takes the picture composed by the pass
// before (sketch, colour, ground) and applies only the new brightness and contrast; a change of
// anything else composes again. Either way the picture is the one a first pass gives.
struct ComposeCase {
    const char* what;
    std::function<void(SketchArguments&)> before, change;
    bool reused;
};

void PrintTo(const ComposeCase& c, std::ostream* os) { *os << c.what; }

class ComposedPicture : public ::testing::TestWithParam<ComposeCase> {};

// Two background pictures for the cases below, written once.
const std::string& backgroundFile(int which) {
    static QTemporaryDir dir;
    static const std::string paths[2] = {dir.filePath("bg0.png").toStdString(), dir.filePath("bg1.png").toStdString()};
    static const bool written = [] {
        for (int i = 0; i < 2; ++i)
            writeImage(makePicture(7, 5, [i](int x, int y) {
                           return Pixel{uint8_t(120 + 20 * x), uint8_t(90 + 30 * y), uint8_t(i ? 40 : 220), 255};
                       }),
                       paths[i], ImageFormat::PNG);
        return true;
    }();
    (void)written;
    return paths[which];
}

TEST_P(ComposedPicture, IsReusedOnlyForBrightnessAndContrast) {
    const ComposeCase& c = GetParam();
    const MutableImageRef photo = photoLike(64, 48);
    const ImageRef grey = greyPicture(64, 48, [&](int x, int y) {
        const Pixel p = photo->pixelAt(x, y);
        return (299 * p.r + 587 * p.g + 114 * p.b) / 1000;
    });
    SketchArguments args;
    args.brightness = -0.1;
    args.contrast = 1.0;
    c.before(args);

    Rig rig;
    rig.setGrey(grey, photo);
    rig.args = args;
    rig.render(args.penSize);
    const ImageRef composedBefore = rig.engine.cachedImages().bgcolorimg;

    c.change(args);
    // The pen size stage is made again only when the pen size asks for it, as its setter does.
    if (args.penSize != rig.args.penSize) rig.engine.isPensize = true;
    rig.engine.updateSketchImage(args);

    Rig fresh;
    fresh.setGrey(grey, photo);
    fresh.args = args;
    fresh.render(args.penSize);

    EXPECT_EQ(rig.engine.cachedImages().bgcolorimg == composedBefore, c.reused);
    EXPECT_TRUE(samePixels(rig.model.currentImgRef(), fresh.model.currentImgRef())) << "differs from a first pass";
}

const auto noChange = [](SketchArguments&) {};
const auto withMoisture = [](SketchArguments& a) { a.isMoisture = true; };
const auto withColorize = [](SketchArguments& a) { a.isColorize = true; };
const auto withPicture = [](SketchArguments& a) {
    a.isBackgroundColor = false;
    a.bgImagepath = backgroundFile(0);
};
// Every other change comes with a new brightness and contrast, which alone would reuse.
auto alsoBrighter(std::function<void(SketchArguments&)> f) {
    return [f](SketchArguments& a) {
        f(a);
        a.brightness = 0.15;
        a.contrast = 1.4;
    };
}

INSTANTIATE_TEST_SUITE_P(
    ClassicEngine, ComposedPicture,
    ::testing::Values(
        ComposeCase{"brightness", noChange, [](SketchArguments& a) { a.brightness = 0.2; }, true},
        ComposeCase{"contrast", noChange, [](SketchArguments& a) { a.contrast = 1.7; }, true},
        ComposeCase{"brightness with moisture", withMoisture, alsoBrighter(noChange), true},
        ComposeCase{"brightness with colorize", withColorize, alsoBrighter(noChange), true},
        ComposeCase{"brightness over a picture", withPicture, alsoBrighter(noChange), true},
        ComposeCase{"pen colour", noChange, alsoBrighter([](SketchArguments& a) { a.penColor = Color::rgba(1, 0, 0); }), false},
        ComposeCase{"background colour", noChange,
                    alsoBrighter([](SketchArguments& a) { a.bgColor = Color::rgba(0.9, 0.8, 0.5); }), false},
        ComposeCase{"pen size", noChange, alsoBrighter([](SketchArguments& a) { a.penSize = 4; }), false},
        ComposeCase{"moisture on", noChange, alsoBrighter(withMoisture), false},
        ComposeCase{"moisture radius", withMoisture, alsoBrighter([](SketchArguments& a) { a.fmoisture = 3; }), false},
        ComposeCase{"colorize on", noChange, alsoBrighter(withColorize), false},
        ComposeCase{"colour opacity", withColorize, alsoBrighter([](SketchArguments& a) { a.originalpha = 0.9; }), false},
        ComposeCase{"picture background", noChange, alsoBrighter(withPicture), false},
        ComposeCase{"another picture", withPicture,
                    alsoBrighter([](SketchArguments& a) { a.bgImagepath = backgroundFile(1); }), false},
        ComposeCase{"plain colour again", withPicture,
                    alsoBrighter([](SketchArguments& a) { a.isBackgroundColor = true; }), false}),
    [](const ::testing::TestParamInfo<ComposeCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// Brightness and contrast come last, on the composed picture.
TEST(ClassicEngine, BrightnessAndContrastApplyToTheComposedPicture) {
    struct Case {
        double brightness, contrast;
        ColorRef bg;
        int expected;
    };
    for (const Case& c : {Case{-0.1, 1.0, Color::white(1), 230}, Case{0.0, 0.5, Color::white(0), 64},
                         Case{0.2, 2.0, Color::white(0.5), 230}}) {
        Rig rig;
        rig.setGrey(greyPicture(10, 10, [](int, int) { return 180; }));
        rig.args.brightness = c.brightness;
        rig.args.contrast = c.contrast;
        rig.args.bgColor = c.bg;
        const ImageRef out = rig.render(3);
        EXPECT_NEAR(out->pixelAt(5, 5).r, c.expected, 2) << c.brightness << " " << c.contrast;
        EXPECT_EQ(out->pixelAt(5, 5), rig.engine.cachedImages().classicimg->pixelAt(5, 5));
    }
}

// ---- The full-size render --------------------------------------------------------------------

struct SaveRig : Rig {
    QTemporaryDir dir;
    std::string path;

    void load(const ImageRef& photo) {
        path = dir.filePath("photo.png").toStdString();
        ASSERT_TRUE(writeImage(photo, path, ImageFormat::PNG));
        model.setImagepath(path);
        model.initAllImages();
        model.setScale(1.0);
        engine.setArguments(args);
    }
};

TEST(ClassicSave, GivesExactlyTheRequestedSize) {
    SaveRig rig;
    rig.load(photoLike(40, 30));
    for (auto [w, h] : {std::pair{40, 30}, {80, 60}, {30, 90}, {123, 7}, {1, 1}}) {
        const ImageRef out = rig.engine.createSaveSketchImageInWidth(w, h);
        ASSERT_TRUE(out) << w << "x" << h;
        EXPECT_EQ(out->width(), w);
        EXPECT_EQ(out->height(), h);
    }
    for (auto [w, h] : {std::pair{0, 30}, {40, 0}, {-3, 10}})
        EXPECT_FALSE(rig.engine.createSaveSketchImageInWidth(w, h)) << w << "x" << h;
}

// The saved photo is turned a quarter turn clockwise per click, like the preview.
class SaveRotation : public ::testing::TestWithParam<int> {};

TEST_P(SaveRotation, TurnsThePhotoByTheClicks) {
    const int clicks = GetParam();
    const int w = 40, h = 24, x0 = 4, x1 = 12, y0 = 4, y1 = 10; // a black block near the top left
    SaveRig rig;
    rig.load(greyPicture(w, h, [&](int x, int y) { return x >= x0 && x < x1 && y >= y0 && y < y1 ? 0 : 255; }));
    rig.model.setRotationTimes(clicks);
    const bool swapped = clicks % 2;
    const ImageRef out = rig.engine.createSaveSketchImageInWidth(swapped ? h : w, swapped ? w : h);
    ASSERT_TRUE(out);
    int bx0 = out->width(), bx1 = 0, by0 = out->height(), by1 = 0;
    for (int y = 0; y < out->height(); ++y)
        for (int x = 0; x < out->width(); ++x)
            if (out->pixelAt(x, y).r < 100) bx0 = std::min(bx0, x), bx1 = std::max(bx1, x + 1), by0 = std::min(by0, y), by1 = std::max(by1, y + 1);
    struct Box { int x0, x1, y0, y1; };
    const Box expected[4] = {{x0, x1, y0, y1}, {h - y1, h - y0, x0, x1}, {w - x1, w - x0, h - y1, h - y0}, {y0, y1, w - x1, w - x0}};
    const Box e = expected[clicks % 4];
    EXPECT_EQ(bx0, e.x0);
    EXPECT_EQ(bx1, e.x1);
    EXPECT_EQ(by0, e.y0);
    EXPECT_EQ(by1, e.y1);
}

INSTANTIATE_TEST_SUITE_P(ClassicSave, SaveRotation, ::testing::Values(1, 2, 3, 4));

// At twice the preview size the strokes are eroded with the pen size as it is: as wide in pixels
// as in the preview, half as wide relative to the picture.
TEST(ClassicSave, ErodesWithTheUnscaledPenSize) {
    SaveRig rig;
    rig.args.penSize = 3;
    rig.load(greyPicture(40, 40, [](int x, int y) { return x >= 10 && x < 30 && y >= 10 && y < 30 ? 100 : 255; }));
    const ImageRef out = rig.engine.createSaveSketchImageInWidth(80, 80);
    ASSERT_TRUE(out);
    // The block's left edge lies at x = 20 in the export, softened over a pixel by the stretch.
    EXPECT_LT(out->pixelAt(21, 40).r, 200) << "the stroke inside the edge";
    EXPECT_GE(out->pixelAt(25, 40).r, 250) << "3 passes reach no further than x = 24";
    EXPECT_GE(out->pixelAt(40, 40).r, 250) << "the block's inside is paper";
}

// The colorize tint is the preview-size origin image, stretched, never the photo file.
TEST(ClassicSave, TintComesFromThePreviewOrigin) {
    SaveRig rig;
    rig.args.isColorize = true;
    rig.args.originalpha = 1.0;
    rig.load(greyPicture(40, 30, [](int x, int) { return x % 2 ? 200 : 100; })); // grey stripes: a mid-grey sketch
    rig.model.setOriginImgRef(makePicture(2, 1, [](int x, int) { return x ? Pixel{0, 0, 255, 255} : Pixel{255, 0, 0, 255}; }));
    const ImageRef out = rig.engine.createSaveSketchImageInWidth(40, 30);
    ASSERT_TRUE(out);
    const Pixel left = out->pixelAt(10, 15), right = out->pixelAt(30, 15); // grey 100 beside 200
    EXPECT_GT(left.r, left.b + 60) << "red tint on the left";
    EXPECT_GT(right.b, right.r + 60) << "blue tint on the right";
}

// The render keeps nothing: the cache, the last picture and the model's picture stay.
TEST(ClassicSave, LeavesCacheAndModelAlone) {
    SaveRig rig;
    rig.args.isMoisture = true;
    rig.load(photoLike(48, 36));
    rig.render(3);
    IMEffectController& e = rig.engine;
    auto pictures = [&] {
        const SketchCache c = e.cachedImages();
        std::vector<ImageRef> all;
        for (const SketchCache::ErodedSlot& slot : c.eroded) all.push_back(slot.picture);
        all.insert(all.end(), {c.pensizeimg, c.pencolorimg, c.bgcolorimg, c.moistureimg, c.colorizeimg,
                               c.backgroundimg, c.classicimg});
        return all;
    };
    const std::vector<ImageRef> before = pictures();
    const ImageRef current = rig.model.currentImgRef();
    const DisplayImageRef currentImage = rig.model.currentImage();

    SketchArguments changed = e.arguments();
    changed.penSize = 5;
    changed.isColorize = true;
    e.setArguments(changed);
    ASSERT_TRUE(e.createSaveSketchImageInWidth(96, 72));

    EXPECT_EQ(pictures(), before);
    EXPECT_FALSE(e.cachedImages().slot(5)->filled);
    EXPECT_TRUE(e.cachedImages().slot(3)->filled);
    EXPECT_FALSE(e.isPensize);
    EXPECT_EQ(rig.model.currentImgRef(), current);
    EXPECT_EQ(rig.model.currentImage(), currentImage);
}

// A photo deleted after it was opened gives no picture (never one made from an empty photo),
// and the reason names it.
TEST(ClassicSave, PhotoDeletedAfterLoadingGivesNoPicture) {
    SaveRig rig;
    rig.load(photoLike(40, 30));
    ASSERT_EQ(std::remove(rig.path.c_str()), 0);
    std::string failure;
    EXPECT_FALSE(rig.engine.createSaveSketchImageInWidth(50, 20, &failure));
    EXPECT_EQ(failure, "\"" + rig.path + "\" cannot be opened.");
}

} // namespace
