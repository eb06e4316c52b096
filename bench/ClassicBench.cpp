// The classic engine at working size (1500 x 1125) and at the largest export size (3000 x 3000),
// beside the same math written plainly with OpenCV as the yardstick.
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
using bench::resetPeakMemory;
using bench::statusKb;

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

// The erosion alone, beside the OpenCV pipeline with its erosion on the same photo (ratio
// x_opencv) and OpenCV's erosion of one grey channel (cv_erode_ms).
void erosionAgainstOpenCV(benchmark::State& state, const ImageRef& photo, const ImageRef& difference, int n) {
    IMEffectController engine;
    bench::Yardstick pipeline;
    std::vector<double> erodeMs;
#ifdef DRAWLIGHT_HAVE_OPENCV
    const cv::Mat bgra = bench::openCVView(photo);
    bench::OpenCVSketch sketch;
    cv::Mat grey, eroded;
    cv::cvtColor(bench::openCVView(difference), grey, cv::COLOR_BGRA2GRAY);
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, {3, 3});
#endif
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(engine.doMorphology(difference, n));
        const double ms = msSince(start);
        state.SetIterationTime(ms / 1e3);
        pipeline.ours(ms);
#ifdef DRAWLIGHT_HAVE_OPENCV
        start = std::chrono::steady_clock::now();
        sketch(bgra, n);
        pipeline.theirs(msSince(start));
        start = std::chrono::steady_clock::now();
        cv::erode(grey, eroded, square, {-1, -1}, n);
        erodeMs.push_back(msSince(start));
#endif
    }
    pipeline.report(state);
    if (!erodeMs.empty()) state.counters["cv_erode_ms"] = bench::median(erodeMs);
    state.SetLabel(std::to_string(difference->width()) + "x" + std::to_string(difference->height()) + " pen " +
                   std::to_string(n));
}

void BM_Erosion(benchmark::State& state) {
    erosionAgainstOpenCV(state, working().photo, working().model.differenceImgRef(), int(state.range(0)));
}
BENCHMARK(BM_Erosion)->DenseRange(2, 6)->UseManualTime()->Unit(benchmark::kMillisecond);

// One pass whose erosion is cached: the pen-size dodge, the optional stages, background,
// brightness and contrast.
enum PassKind { Default, Moisture, Colorize };
void BM_ClassicPassCachedErosion(benchmark::State& state) {
    IMEffectController engine;
    engine.sketchModel = &working().model;
    SketchArguments args;
    args.isMoisture = state.range(0) == Moisture;
    args.isColorize = state.range(0) == Colorize;
    engine.updateSketchImage(args); // fills the cache slot
    for (auto _ : state) {
        engine.isPensize = true;
        engine.updateSketchImage(args);
    }
    state.SetLabel(state.range(0) == Default ? "default" : state.range(0) == Moisture ? "moisture" : "colorize");
}
BENCHMARK(BM_ClassicPassCachedErosion)->DenseRange(Default, Colorize)->Unit(benchmark::kMillisecond);

// A brightness slider step: the pen-size sketch and the composed picture are the last pass's,
// only brightness and contrast are applied again. Each step changes the value.
void BM_ClassicSliderStep(benchmark::State& state) {
    IMEffectController engine;
    engine.sketchModel = &working().model;
    SketchArguments args;
    engine.updateSketchImage(args);
    int step = 0;
    for (auto _ : state) {
        args.brightness = ++step % 2 ? -0.08 : -0.1;
        engine.updateSketchImage(args);
    }
}
BENCHMARK(BM_ClassicSliderStep)->Unit(benchmark::kMillisecond);

// The same over a background picture of 96 megapixels, as the file browser hands one over: each
// step looks at the file again. Reports the steps' peak resident memory.
void BM_ClassicSliderStepBackground96MP(benchmark::State& state) {
    IMEffectController engine;
    engine.sketchModel = &working().model;
    SketchArguments args;
    args.isBackgroundColor = false;
    args.bgImagepath = bench::largeJpeg();
    const bool measured = resetPeakMemory();
    const long baseKb = statusKb("VmRSS");
    engine.updateSketchImage(args); // the first pass reads the picture
    int step = 0;
    for (auto _ : state) {
        args.brightness = ++step % 2 ? -0.08 : -0.1;
        engine.updateSketchImage(args);
    }
    if (measured) state.counters["peak_MB"] = double(statusKb("VmHWM") - baseKb) / 1024.0;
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

void BM_SaveRender3000(benchmark::State& state) {
    IMEffectController engine;
    engine.sketchModel = &large().model;
    for (auto _ : state) benchmark::DoNotOptimize(engine.createSaveSketchImageInWidth(3000, 3000));
}
BENCHMARK(BM_SaveRender3000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The save's reading of the 4000 x 3000 photo, which the OpenCV yardstick does not include.
void BM_SaveRender3000PhotoRead(benchmark::State& state) {
    const std::string path = large().model.imagepath();
    for (auto _ : state) benchmark::DoNotOptimize(createImageFromPath(path));
}
BENCHMARK(BM_SaveRender3000PhotoRead)->Unit(benchmark::kMillisecond);

// The save's own erosion (pen size 3 at 3000 x 3000), to tell it apart from the rest.
void BM_Erosion3000(benchmark::State& state) {
    static const ImageRef photo = photoLike(3000, 3000);
    static const ImageRef difference = [] {
        // The inverse grey, as the save makes it: opaque grey in the native layout.
        MutableImageRef d = PixelImage::create(3000, 3000, PixelLayout::Native);
        for (int y = 0; y < 3000; ++y)
            for (int x = 0; x < 3000; ++x) {
                const Pixel p = photo->pixelAt(x, y);
                const uint8_t g = uint8_t(255 - (299 * p.r + 587 * p.g + 114 * p.b + 500) / 1000);
                d->setPixel(x, y, {g, g, g, 255});
            }
        return ImageRef(d);
    }();
    erosionAgainstOpenCV(state, photo, difference, 3);
}
BENCHMARK(BM_Erosion3000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveRender3000PeakMemory(benchmark::State& state) {
    IMEffectController engine;
    engine.sketchModel = &large().model;
    long baseKb = 0, peakKb = 0;
    for (auto _ : state) {
        // The high-water mark is reset just before the save, so earlier benchmarks do not count.
        if (!resetPeakMemory()) {
            state.SkipWithError("cannot reset the resident high-water mark");
            return;
        }
        baseKb = statusKb("VmRSS");
        benchmark::DoNotOptimize(engine.createSaveSketchImageInWidth(3000, 3000));
        peakKb = statusKb("VmHWM");
    }
    state.counters["process_peak_MB"] = double(peakKb) / 1024.0;
    state.counters["save_MB"] = double(peakKb - baseKb) / 1024.0;
}
BENCHMARK(BM_SaveRender3000PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef DRAWLIGHT_HAVE_OPENCV
void BM_OpenCVPipeline(benchmark::State& state) {
    const int side = int(state.range(0));
    const ImageRef photo = side == 1500 ? working().photo : photoLike(3000, 3000);
    const cv::Mat bgra = bench::openCVView(photo);
    bench::OpenCVSketch sketch;
    for (auto _ : state) sketch(bgra, int(state.range(1)));
    state.SetLabel(std::to_string(photo->width()) + "x" + std::to_string(photo->height()) +
                   (state.range(1) ? " with erosion" : " erosion cached"));
}
BENCHMARK(BM_OpenCVPipeline)->ArgsProduct({{1500, 3000}, {0, 3}})->Unit(benchmark::kMillisecond);
#endif

} // namespace
