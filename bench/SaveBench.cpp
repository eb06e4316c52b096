// A save at the largest size, end to end as the save flow runs it after the panel: the render of
// the current effect at 3000 x 3000, the export canvas, and the file (JPEG at 0.9, PNG). Counters
// give each stage's median. The save through the window, and its peak memory in a fresh
// process, are in WindowBench.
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

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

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

using bench::msSince;

enum Effect { Classic, Preset };

// Counters: each stage's median (render, export canvas, file), and beside the classic save
// OpenCV reading the same photo, running the same pass into three channels and writing the same
// format, timed in turn.
void BM_Save3000(benchmark::State& state) {
    Loaded& l = loaded();
    const bool classic = state.range(0) == Classic;
    const bool png = state.range(1) != 0;
    const std::string path = l.dir.filePath(png ? "saved.png" : "saved.jpg").toStdString();
    std::vector<double> renderMs, exportMs, writeMs;
    bench::Yardstick yardstick;
#ifdef DRAWLIGHT_HAVE_OPENCV
    const std::string theirs = l.dir.filePath(png ? "opencv.png" : "opencv.jpg").toStdString();
    bench::OpenCVSketch sketch;
#endif
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto t = start;
        ImageRef render = classic ? l.classic.createSaveSketchImageInWidth(3000, 3000)
                                  : l.preset.createPresetSaveImageInWidth(3000, 3000);
        renderMs.push_back(msSince(t));
        t = std::chrono::steady_clock::now();
        const ImageRef dest = l.control.createDestImage(render);
        render.reset();
        exportMs.push_back(msSince(t));
        t = std::chrono::steady_clock::now();
        // saveImage writes JPEG at 0.9 with the accessory unwired; PNG is the same write.
        const bool written = png ? writeImage(dest, path, ImageFormat::PNG) : l.control.saveImage(dest, path);
        writeMs.push_back(msSince(t));
        if (!written) return state.SkipWithError("the file was not written");
        const double ms = msSince(start);
        state.SetIterationTime(ms / 1e3);
        yardstick.ours(ms);
#ifdef DRAWLIGHT_HAVE_OPENCV
        if (classic) {
            t = std::chrono::steady_clock::now();
            if (!bench::openCVSave(sketch, l.model.imagepath(), theirs, png)) return state.SkipWithError("not written");
            yardstick.theirs(msSince(t));
        }
#endif
    }
    yardstick.report(state);
    state.counters["render_ms"] = bench::median(renderMs);
    state.counters["export_ms"] = bench::median(exportMs);
    state.counters["write_ms"] = bench::median(writeMs);
    state.SetLabel(std::string(classic ? "classic" : "preset") + (png ? " PNG" : " JPEG 0.9"));
}
BENCHMARK(BM_Save3000)
    ->ArgsProduct({{Classic, Preset}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// A 12000 x 8000 photo (a large camera's) saved at 3000 x 2000, end to end as above. Beside the
// classic save OpenCV reads the photo reduced by its decoder to 3000 x 2000, runs the same pass
// into three channels and writes the JPEG.
void BM_SaveLargePhoto3000x2000(benchmark::State& state) {
    static Loaded l(bench::largeJpeg());
    const bool classic = state.range(0) == Classic;
    const std::string path = l.dir.filePath("saved.jpg").toStdString();
    std::vector<double> renderMs;
    bench::Yardstick yardstick;
#ifdef DRAWLIGHT_HAVE_OPENCV
    const std::string theirs = l.dir.filePath("opencv.jpg").toStdString();
    bench::OpenCVSketch sketch;
#endif
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ImageRef render = classic ? l.classic.createSaveSketchImageInWidth(3000, 2000)
                                  : l.preset.createPresetSaveImageInWidth(3000, 2000);
        renderMs.push_back(msSince(start));
        const ImageRef dest = l.control.createDestImage(render);
        render.reset();
        if (!l.control.saveImage(dest, path)) return state.SkipWithError("the file was not written");
        const double ms = msSince(start);
        state.SetIterationTime(ms / 1e3);
        yardstick.ours(ms);
#ifdef DRAWLIGHT_HAVE_OPENCV
        if (classic) {
            const auto t = std::chrono::steady_clock::now();
            if (!bench::openCVSave(sketch, l.model.imagepath(), theirs, false, cv::IMREAD_REDUCED_COLOR_4))
                return state.SkipWithError("not written");
            yardstick.theirs(msSince(t));
        }
#endif
    }
    yardstick.report(state);
    state.counters["render_ms"] = bench::median(renderMs);
    state.SetLabel(classic ? "classic JPEG 0.9" : "preset JPEG 0.9");
}
BENCHMARK(BM_SaveLargePhoto3000x2000)
    ->Arg(Classic)
    ->Arg(Preset)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

} // namespace
