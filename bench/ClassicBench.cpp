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

#ifdef DRAWLIGHT_HAVE_OPENCV
// OpenCV holding what the pass holds for the working photo: its grey, its inverse and the inverse
// eroded for the pen size, with the pen-size sketch made from them.
bench::OpenCVSketch sketchOfTheWorkingPhoto(int penSize) {
    bench::OpenCVSketch sketch;
    sketch.grey = oneChannel(working().model.grayscaleImgRef());
    sketch.inverse = oneChannel(working().model.differenceImgRef());
    sketch.penSize(penSize);
    return sketch;
}
#endif

// An erosion of `passes` passes, beside OpenCV eroding the same picture (one channel) as many
// times.
void erosionAgainstOpenCV(benchmark::State& state, const ImageRef& picture, int passes, const std::string& label) {
    IMEffectController engine;
    bench::Yardstick yardstick;
#ifdef DRAWLIGHT_HAVE_OPENCV
    const cv::Mat grey = oneChannel(picture);
    cv::Mat eroded;
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, {3, 3});
#endif
    for (auto _ : state) {
        yardstick.ours(state, bench::timedMs([&] { benchmark::DoNotOptimize(engine.doMorphology(picture, passes)); }));
#ifdef DRAWLIGHT_HAVE_OPENCV
        yardstick.theirs(bench::timedMs([&] { cv::erode(grey, eroded, square, {-1, -1}, passes); }));
#endif
    }
    yardstick.report(state);
    state.SetLabel(std::to_string(picture->width()) + "x" + std::to_string(picture->height()) + " " + label);
}

// The erosion of the inverse for a pen size, as a pen size not held by the cache needs.
void BM_Erosion(benchmark::State& state) {
    const int n = int(state.range(0));
    erosionAgainstOpenCV(state, working().model.differenceImgRef(), n, "pen " + std::to_string(n));
}
BENCHMARK(BM_Erosion)->DenseRange(2, 6)->UseManualTime()->Unit(benchmark::kMillisecond);

// A pen size made from the one below it, held by the cache: one more pass over that erosion.
void BM_ErosionOneMorePass(benchmark::State& state) {
    const int n = int(state.range(0));
    const ImageRef below = IMEffectController().doMorphology(working().model.differenceImgRef(), n - 1);
    erosionAgainstOpenCV(state, below, 1, "pen " + std::to_string(n - 1) + " -> " + std::to_string(n));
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
    bench::OpenCVSketch sketch = sketchOfTheWorkingPhoto(int(args.penSize));
    cv::Mat blur;
#endif
    for (auto _ : state) {
        engine.isPensize = true;
        yardstick.ours(state, bench::timedMs([&] { engine.updateSketchImage(args); }));
#ifdef DRAWLIGHT_HAVE_OPENCV
        if (kind != Colorize)
            yardstick.theirs(bench::timedMs([&] {
                sketch.dodge();
                if (kind == Moisture) {
                    cv::GaussianBlur(sketch.sketch, blur, {0, 0}, args.fmoisture, 0, cv::BORDER_CONSTANT);
                    cv::multiply(sketch.sketch, blur, sketch.sketch, 1.0 / 255.0);
                }
                sketch.strokesOnGround();
                sketch.colorControls(4);
            }));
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
    bench::OpenCVSketch sketch = sketchOfTheWorkingPhoto(int(args.penSize));
    sketch.strokesOnGround(); // the composed picture the pass keeps
#endif
    int step = 0;
    for (auto _ : state) {
        args.brightness = ++step % 2 ? -0.08 : -0.1;
        yardstick.ours(state, bench::timedMs([&] { engine.updateSketchImage(args); }));
#ifdef DRAWLIGHT_HAVE_OPENCV
        sketch.brightness = args.brightness;
        yardstick.theirs(bench::timedMs([&] { sketch.colorControls(4); }));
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
        yardstick.ours(state, bench::timedMs([&] { benchmark::DoNotOptimize(engine.createSaveSketchImageInWidth(3000, 3000)); }));
#ifdef DRAWLIGHT_HAVE_OPENCV
        yardstick.theirs(bench::timedMs([&] {
            cv::resize(cv::imread(large().model.imagepath(), cv::IMREAD_COLOR), stretched, {3000, 3000}, 0, 0,
                       cv::INTER_AREA);
            sketch(stretched, 3);
        }));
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
    erosionAgainstOpenCV(state, difference, 3, "pen 3");
}
BENCHMARK(BM_Erosion3000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
