// A save at the largest size, end to end as the save flow runs it after the panel: the render of
// the current effect at 3000 x 3000, the export canvas, and the file (JPEG at 0.9, PNG).
// Counters give each stage's share of the median and the save's peak resident memory.
#include "Control/BaseToolControl.h"
#include "Control/IMEffectController.h"
#include "Control/PresetControl.h"
#include "Model/SketchImageModel.h"
#include "Model/Utilities.h"
#include "platform/foundation/Resources.h"
#include "platform/imageio/ImageIO.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#ifdef DRAWLIGHT_HAVE_OPENCV
#include <opencv2/imgcodecs.hpp>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

namespace {

using bench::photoLike;

// The window's objects after a photo was opened (by default one of 3000 x 3000), with the
// built-in preset layers.
struct Loaded {
    QTemporaryDir dir;
    SketchImageModel model;
    IMEffectController classic;
    PresetControl preset;
    BaseToolControl control; // its accessory is not wired: JPEG at 0.9, as the first save offers

    explicit Loaded(std::string photo = {}) {
        if (photo.empty()) {
            photo = dir.filePath("photo.jpg").toStdString();
            if (!writeImage(photoLike(3000, 3000), photo, ImageFormat::JPEG, 0.9)) std::abort();
        }
        model.setImagepath(photo);
        model.initAllImages();
        model.setScale(1.0);
        classic.sketchModel = &model;
        preset.sketchModel = &model;
        const std::string resources = resourcePath();
        preset.setMbanImgRef(createImageFromPath(resources + "/mask.jpg"));
        preset.setArguments({0.9, 0.1, 1.2, resources + "/SketchMask.bundle/01-paper-grain.jpg",
                             resources + "/SketchBg.bundle/02-cream-laid.jpg"});
        preset.addBackgroundAndMask();
        control.setSketchModel(&model);
        control.IMEffectCtrl = &classic;
        control.presetCtrl = &preset;
    }
};

Loaded& loaded() {
    static Loaded l;
    return l;
}

double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

enum Effect { Classic, Preset };

void BM_Save3000(benchmark::State& state) {
    Loaded& l = loaded();
    const bool classic = state.range(0) == Classic;
    const bool png = state.range(1) != 0;
    const std::string path = l.dir.filePath(png ? "saved.png" : "saved.jpg").toStdString();
    double renderMs = 0, exportMs = 0, writeMs = 0;
    bench::PeakMemoryMeter peak;
    for (auto _ : state) {
        peak.begin(state);

        auto t = std::chrono::steady_clock::now();
        ImageRef render = classic ? l.classic.createSaveSketchImageInWidth(3000, 3000)
                                  : l.preset.createPresetSaveImageInWidth(3000, 3000);
        renderMs += msSince(t);
        t = std::chrono::steady_clock::now();
        const ImageRef dest = l.control.createDestImage(render);
        render.reset();
        exportMs += msSince(t);
        t = std::chrono::steady_clock::now();
        // saveImage writes JPEG at 0.9 with the accessory unwired; PNG is the same write.
        const bool written = png ? writeImage(dest, path, ImageFormat::PNG) : l.control.saveImage(dest, path);
        writeMs += msSince(t);
        if (!written) state.SkipWithError("the file was not written");

        peak.end(state);
    }
    const double n = double(state.iterations());
    state.counters["render_ms"] = renderMs / n;
    state.counters["export_ms"] = exportMs / n;
    state.counters["write_ms"] = writeMs / n;
    state.counters["peak_MB"] = peak.megabytes();
    state.SetLabel(std::string(classic ? "classic" : "preset") + (png ? " PNG" : " JPEG 0.9"));
}
BENCHMARK(BM_Save3000)
    ->Apply([](auto* b) { bench::withSpread(b); })
    ->ArgsProduct({{Classic, Preset}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// A 12000 x 8000 photo (a large camera's) saved at 3000 x 2000, end to end as above.
void BM_SaveLargePhoto3000x2000(benchmark::State& state) {
    static Loaded l(bench::largeJpeg());
    const bool classic = state.range(0) == Classic;
    const std::string path = l.dir.filePath("saved.jpg").toStdString();
    double renderMs = 0;
    bench::PeakMemoryMeter peak;
    for (auto _ : state) {
        peak.begin(state);

        const auto t = std::chrono::steady_clock::now();
        ImageRef render = classic ? l.classic.createSaveSketchImageInWidth(3000, 2000)
                                  : l.preset.createPresetSaveImageInWidth(3000, 2000);
        renderMs += msSince(t);
        const ImageRef dest = l.control.createDestImage(render);
        render.reset();
        if (!l.control.saveImage(dest, path)) state.SkipWithError("the file was not written");

        peak.end(state);
    }
    state.counters["render_ms"] = renderMs / double(state.iterations());
    state.counters["peak_MB"] = peak.megabytes();
    state.SetLabel(classic ? "classic JPEG 0.9" : "preset JPEG 0.9");
}
BENCHMARK(BM_SaveLargePhoto3000x2000)
    ->Apply([](auto* b) { bench::withSpread(b); })
    ->Arg(Classic)
    ->Arg(Preset)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

#ifdef DRAWLIGHT_HAVE_OPENCV
// The yardstick of the classic save: the same 3000 x 3000 photo file read, the classic math
// with pen size 3, and the file written as JPEG 0.9, all with OpenCV.
void BM_OpenCVSave3000(benchmark::State& state) {
    Loaded& l = loaded();
    const std::string photo = l.model.imagepath();
    const std::string path = l.dir.filePath("opencv.jpg").toStdString();
    bench::PeakMemoryMeter peak;
    for (auto _ : state) {
        peak.begin(state);
        bench::OpenCVSketch sketch;
        const cv::Mat& out = sketch(cv::imread(photo, cv::IMREAD_COLOR), 3);
        if (!cv::imwrite(path, out, {cv::IMWRITE_JPEG_QUALITY, 90})) state.SkipWithError("not written");
        peak.end(state);
    }
    state.counters["peak_MB"] = peak.megabytes();
}
BENCHMARK(BM_OpenCVSave3000)
    ->Apply([](auto* b) { bench::withSpread(b); })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
#endif

} // namespace
