// The classic engine's stages at working size (1500 x 1125) and at the largest export size
// (3000 x 3000), each beside OpenCV doing exactly the same work, timed in turn in the same run.
#include "Control/IMEffectController.h"
#include "Model/Utilities.h"
#include "Model/SketchImageModel.h"
#include "platform/filters/Filters.h"
#include "platform/imageio/ImageIO.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

using bench::msSince;
using bench::photoLike;

// A model loaded from a photo file, as the application has it after opening the photo.
struct Loaded {
    QTemporaryDir dir;
    SketchImageModel model;
    ImageRef photo;

    Loaded(int w, int h) : photo(photoLike(w, h)) {
        const std::string path = dir.filePath("photo.jpg").toStdString();
        if (!writeImage(photo, path, ImageFormat::JPEG, 0.9)) std::abort();
        model.setImagepath(path);
        model.initAllImages();
        model.setScale(1.0);
    }
};

Loaded& working() {
    static Loaded loaded(1500, 1125);
    return loaded;
}

// The grey and the inverse of a picture as OpenCV holds them: one channel each.
#ifdef DRAWLIGHT_HAVE_OPENCV
cv::Mat oneChannel(const ImageRef& picture) {
    cv::Mat grey;
    cv::cvtColor(bench::openCVView(toNative(picture)), grey, cv::COLOR_BGRA2GRAY);
    return grey;
}
#endif

// The erosion alone, beside OpenCV eroding the same inverse (one channel) as many times.
void erosionAgainstOpenCV(benchmark::State& state, const ImageRef& difference, int n) {
    IMEffectController engine;
    bench::Yardstick yardstick;
#ifdef DRAWLIGHT_HAVE_OPENCV
    const cv::Mat inverse = oneChannel(difference);
    cv::Mat eroded;
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, {3, 3});
#endif
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(engine.doMorphology(difference, n));
        const double ms = msSince(start);
        state.SetIterationTime(ms / 1e3);
        yardstick.ours(ms);
#ifdef DRAWLIGHT_HAVE_OPENCV
        start = std::chrono::steady_clock::now();
        cv::erode(inverse, eroded, square, {-1, -1}, n);
        yardstick.theirs(msSince(start));
#endif
    }
    yardstick.report(state);
    state.SetLabel(std::to_string(difference->width()) + "x" + std::to_string(difference->height()) + " pen " +
                   std::to_string(n));
}

void BM_Erosion(benchmark::State& state) {
    erosionAgainstOpenCV(state, working().model.differenceImgRef(), int(state.range(0)));
}
BENCHMARK(BM_Erosion)->DenseRange(2, 6)->UseManualTime()->Unit(benchmark::kMillisecond);

// A pen size made from the one below it, held in the cache: one more pass over that erosion,
// beside OpenCV eroding it once.
void BM_ErosionOneMorePass(benchmark::State& state) {
    const int n = int(state.range(0));
    IMEffectController engine;
    const ImageRef below = engine.doMorphology(working().model.differenceImgRef(), n - 1);
    bench::Yardstick yardstick;
#ifdef DRAWLIGHT_HAVE_OPENCV
    const cv::Mat held = oneChannel(below);
    cv::Mat eroded;
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, {3, 3});
#endif
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(engine.doMorphology(below, 1));
        const double ms = msSince(start);
        state.SetIterationTime(ms / 1e3);
        yardstick.ours(ms);
#ifdef DRAWLIGHT_HAVE_OPENCV
        start = std::chrono::steady_clock::now();
        cv::erode(held, eroded, square);
        yardstick.theirs(msSince(start));
#endif
    }
    yardstick.report(state);
    state.SetLabel("1500x1125 pen " + std::to_string(n - 1) + " -> " + std::to_string(n));
}
BENCHMARK(BM_ErosionOneMorePass)->DenseRange(3, 6)->UseManualTime()->Unit(benchmark::kMillisecond);

// One pass whose erosion is cached: the pen-size dodge, the optional stages, background,
// brightness and contrast, the picture for the model. Beside the default and the moisture pass
// OpenCV does the same from the held grey and eroded inverse: the dodge, the blur and multiply
// where moisture is on, the pen colour on the ground, brightness and contrast into four channels.
enum PassKind { Default, Moisture, Colorize };
void BM_ClassicPassCachedErosion(benchmark::State& state) {
    const auto kind = PassKind(state.range(0));
    IMEffectController engine;
    engine.sketchModel = &working().model;
    SketchArguments args;
    args.isMoisture = kind == Moisture;
    args.isColorize = kind == Colorize;
    engine.updateSketchImage(args); // fills the cache slot
    bench::Yardstick yardstick;
#ifdef DRAWLIGHT_HAVE_OPENCV
    bench::OpenCVSketch sketch;
    sketch.grey = oneChannel(working().model.grayscaleImgRef());
    sketch.inverse = oneChannel(working().model.differenceImgRef());
    sketch.penSize(int(args.penSize));
    cv::Mat blur;
#endif
    for (auto _ : state) {
        engine.isPensize = true;
        auto start = std::chrono::steady_clock::now();
        engine.updateSketchImage(args);
        const double ms = msSince(start);
        state.SetIterationTime(ms / 1e3);
        yardstick.ours(ms);
#ifdef DRAWLIGHT_HAVE_OPENCV
        if (kind != Colorize) {
            start = std::chrono::steady_clock::now();
            sketch.dodge();
            if (kind == Moisture) {
                cv::GaussianBlur(sketch.sketch, blur, {0, 0}, args.fmoisture, 0, cv::BORDER_CONSTANT);
                cv::multiply(sketch.sketch, blur, sketch.sketch, 1.0 / 255.0);
            }
            sketch.strokesOnGround();
            sketch.colorControls(4);
            yardstick.theirs(msSince(start));
        }
#endif
    }
    yardstick.report(state);
    state.SetLabel(kind == Default ? "default" : kind == Moisture ? "moisture" : "colorize");
}
BENCHMARK(BM_ClassicPassCachedErosion)->DenseRange(Default, Colorize)->UseManualTime()->Unit(benchmark::kMillisecond);

// A brightness slider step: the pen-size sketch and the composed picture are the last pass's,
// only brightness and contrast are applied again. Each step changes the value. Beside it OpenCV
// applies brightness and contrast to the held composed picture into four channels.
void BM_ClassicSliderStep(benchmark::State& state) {
    IMEffectController engine;
    engine.sketchModel = &working().model;
    SketchArguments args;
    engine.updateSketchImage(args);
    bench::Yardstick yardstick;
#ifdef DRAWLIGHT_HAVE_OPENCV
    bench::OpenCVSketch sketch;
    sketch.grey = oneChannel(working().model.grayscaleImgRef());
    sketch.inverse = oneChannel(working().model.differenceImgRef());
    sketch.penSize(int(args.penSize));
    sketch.strokesOnGround();
#endif
    int step = 0;
    for (auto _ : state) {
        args.brightness = ++step % 2 ? -0.08 : -0.1;
        auto start = std::chrono::steady_clock::now();
        engine.updateSketchImage(args);
        const double ms = msSince(start);
        state.SetIterationTime(ms / 1e3);
        yardstick.ours(ms);
#ifdef DRAWLIGHT_HAVE_OPENCV
        sketch.brightness = args.brightness;
        start = std::chrono::steady_clock::now();
        sketch.colorControls(4);
        yardstick.theirs(msSince(start));
#endif
    }
    yardstick.report(state);
}
BENCHMARK(BM_ClassicSliderStep)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same over a background picture of 96 megapixels, as the file browser hands one over: each
// step looks at the file again. Its peak memory is measured in a fresh process (WindowBench).
void BM_ClassicSliderStepBackground96MP(benchmark::State& state) {
    IMEffectController engine;
    engine.sketchModel = &working().model;
    SketchArguments args;
    args.isBackgroundColor = false;
    args.bgImagepath = bench::largeJpeg();
    engine.updateSketchImage(args); // the first pass reads the picture
    int step = 0;
    for (auto _ : state) {
        args.brightness = ++step % 2 ? -0.08 : -0.1;
        engine.updateSketchImage(args);
    }
}
BENCHMARK(BM_ClassicSliderStepBackground96MP)->Unit(benchmark::kMillisecond);

// The brightness and contrast step alone, through its table and pixel by pixel.
void BM_ColorControlsPixelByPixel(benchmark::State& state) {
    const ImageRef grey = working().model.grayscaleImgRef();
    for (auto _ : state) benchmark::DoNotOptimize(colorControlsPixelByPixel(grey, -0.1f, 1.0f));
}
BENCHMARK(BM_ColorControlsPixelByPixel)->Unit(benchmark::kMillisecond);

void BM_GaussianBlurRadius10(benchmark::State& state) {
    const ImageRef grey = working().model.grayscaleImgRef();
    for (auto _ : state) benchmark::DoNotOptimize(gaussianBlur(grey, 10));
}
BENCHMARK(BM_GaussianBlurRadius10)->Unit(benchmark::kMillisecond);

void BM_ColorControls(benchmark::State& state) {
    const ImageRef grey = working().model.grayscaleImgRef();
    for (auto _ : state) benchmark::DoNotOptimize(colorControls(grey, -0.1f, 1.0f));
}
BENCHMARK(BM_ColorControls)->Unit(benchmark::kMillisecond);

// ---- 3000 x 3000 ----------------------------------------------------------------------------

Loaded& large() {
    static Loaded loaded(4000, 3000);
    return loaded;
}

// The save's render at 3000 x 3000 from the 4000 x 3000 photo file, beside OpenCV reading the
// file, stretching it to 3000 x 3000 and running the pass with pen size 3 into four channels.
void BM_SaveRender3000(benchmark::State& state) {
    IMEffectController engine;
    engine.sketchModel = &large().model;
    bench::Yardstick yardstick;
#ifdef DRAWLIGHT_HAVE_OPENCV
    bench::OpenCVSketch sketch;
    cv::Mat stretched;
#endif
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(engine.createSaveSketchImageInWidth(3000, 3000));
        const double ms = msSince(start);
        state.SetIterationTime(ms / 1e3);
        yardstick.ours(ms);
#ifdef DRAWLIGHT_HAVE_OPENCV
        start = std::chrono::steady_clock::now();
        cv::resize(cv::imread(large().model.imagepath(), cv::IMREAD_COLOR), stretched, {3000, 3000}, 0, 0,
                   cv::INTER_AREA);
        sketch(stretched, 3);
        yardstick.theirs(msSince(start));
#endif
    }
    yardstick.report(state);
}
BENCHMARK(BM_SaveRender3000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The save's reading of the 4000 x 3000 photo.
void BM_SaveRender3000PhotoRead(benchmark::State& state) {
    const std::string path = large().model.imagepath();
    for (auto _ : state) benchmark::DoNotOptimize(createImageFromPath(path));
}
BENCHMARK(BM_SaveRender3000PhotoRead)->Unit(benchmark::kMillisecond);

// The save's own erosion (pen size 3 at 3000 x 3000), to tell it apart from the rest.
void BM_Erosion3000(benchmark::State& state) {
    static const ImageRef difference = [] {
        // The inverse grey, as the save makes it: opaque grey in the native layout.
        const ImageRef photo = photoLike(3000, 3000);
        MutableImageRef d = PixelImage::create(3000, 3000, PixelLayout::Native);
        for (int y = 0; y < 3000; ++y)
            for (int x = 0; x < 3000; ++x) {
                const Pixel p = photo->pixelAt(x, y);
                const uint8_t g = uint8_t(255 - (299 * p.r + 587 * p.g + 114 * p.b + 500) / 1000);
                d->setPixel(x, y, {g, g, g, 255});
            }
        return ImageRef(d);
    }();
    erosionAgainstOpenCV(state, difference, 3);
}
BENCHMARK(BM_Erosion3000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
