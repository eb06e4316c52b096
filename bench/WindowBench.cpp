// What a user waits for, in the application's own window offscreen: a photo dropped on a fresh
// window to its first sketch shown, a pen size or a pen colour changed and a slider moved to the
// picture shown, the classic save (3000 x 2000 JPEG, 3000 x 3000 PNG) to the file written. Each
// is timed beside OpenCV doing exactly the same work, in turn, iteration by iteration, in the
// same run. Then roads run in a fresh process of their own: open to first sketch from the launch,
// and the peak resident size of each.
#include "Control/IMEffectController.h"
#include "Model/SketchImageModel.h"
#include "platform/imageio/ImageIO.h"
// The window's widgets, compiled from its description for this program.
#include "ui_MainMenu.h"

#include "bench/BenchSupport.h"
#include "bench/FreshProcess.h"
#include "bench/WindowRig.h"

#include <benchmark/benchmark.h>

#include <QColor>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::BenchWindow;
using bench::FreshFigures;
using bench::msSince;
using Clock = std::chrono::steady_clock;

// Photo-like JPEGs at quality 0.9, one per size, made once.
const std::string& photoFile(int w, int h) {
    static QTemporaryDir dir;
    static std::map<std::pair<int, int>, std::string> made;
    std::string& path = made[{w, h}];
    if (path.empty()) {
        path = dir.filePath(QString("photo-%1x%2.jpg").arg(w).arg(h)).toStdString();
        if (!writeImage(bench::photoLike(w, h), path, ImageFormat::JPEG, 0.9)) std::abort();
    }
    return path;
}

const QTemporaryDir& outputFolder() {
    static QTemporaryDir dir;
    return dir;
}

double fileKb(const std::string& path) { return double(QFileInfo(QString::fromStdString(path)).size()) / 1024.0; }

// A window with a photo opened and its first sketch shown; false (the benchmark skipped) when it
// did not come.
bool openWindow(benchmark::State& state, BenchWindow& w, const std::string& photo) {
    if (!w.ready() || !w.openAndSettle(photo)) {
        state.SkipWithError("the window did not show the photo's sketch");
        return false;
    }
    return true;
}

// ---- Drop -> first sketch shown, fresh window ----------------------------------------------------

// Each drop goes to a new window, as the first photo of a session does; the window is made and
// laid out, with its browsers listed, before the clock starts. Beside it OpenCV reads the file
// and runs the pass with pen size 3 into four channels.
void BM_WindowDropToFirstSketch(benchmark::State& state) {
    if (!bench::haveWidgets()) return state.SkipWithError("no widget application");
    const std::string& photo = photoFile(1500, 1125);
    bench::Yardstick yardstick;
#ifdef DRAWLIGHT_HAVE_OPENCV
    bench::OpenCVSketch sketch;
#endif
    for (auto _ : state) {
        auto w = std::make_unique<BenchWindow>();
        if (!w->ready()) return state.SkipWithError("the window did not come up");
        bool dropped = false;
        const double ms = w->untilShown([&] { dropped = w->drop(photo); });
        if (!dropped || ms < 0) return state.SkipWithError("the drop showed no sketch");
        yardstick.ours(state, ms);
        w.reset();
#ifdef DRAWLIGHT_HAVE_OPENCV
        yardstick.theirs(bench::timedMs([&] { bench::openCVOpen(sketch, photo, QSize(1500, 1125), 3); }));
#endif
    }
    yardstick.report(state);
    state.SetLabel("JPEG 1500x1125");
}
BENCHMARK(BM_WindowDropToFirstSketch)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

// ---- Pen size, pen colour, slider: to the picture shown ------------------------------------------

// The pen size moved from 3, the size the photo was shown with, to 4, not yet eroded: the
// erosion, the pass and the refresh. Before each step the cache is as a load leaves it (pen size
// 3 alone). Beside it OpenCV erodes the held inverse 4 times, dodges, draws the pen colour on the
// ground and applies brightness and contrast into four channels.
void BM_WindowPenSizeChanged(benchmark::State& state) {
    if (!bench::haveWidgets()) return state.SkipWithError("no widget application");
    const std::string& photo = photoFile(1500, 1000);
    BenchWindow w;
    if (!openWindow(state, w, photo)) return;
    FloatSlider* pen = w.u.pensizeSlide;
    bench::Yardstick yardstick;
#ifdef DRAWLIGHT_HAVE_OPENCV
    bench::OpenCVSketch sketch;
    sketch.greyAndInverse(cv::imread(photo, cv::IMREAD_COLOR)); // as the load left them
#endif
    for (auto _ : state) {
        if (pen->value() != 3) {
            w.menu.effectCtl.deallocSketchImageRef();
            if (w.untilShown([&] { BenchWindow::step(pen, 3); }) < 0) return state.SkipWithError("pen size 3 was not shown");
        }
        const double ms = w.untilShown([&] { BenchWindow::step(pen, 4); });
        if (ms < 0) return state.SkipWithError("pen size 4 was not shown");
        yardstick.ours(state, ms);
#ifdef DRAWLIGHT_HAVE_OPENCV
        yardstick.theirs(bench::timedMs([&] {
            sketch.penSize(4);
            sketch.strokesOnGround();
            sketch.colorControls(4);
        }));
#endif
    }
    yardstick.report(state);
    state.SetLabel("1500x1000 pen 3 -> 4");
}
BENCHMARK(BM_WindowPenSizeChanged)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// A colour picked for the pen in the colour panel, the erosion cached: the pen colour on the
// ground, brightness and contrast, the refresh. Beside it OpenCV draws the new pen colour from
// the held sketch and applies brightness and contrast into four channels.
void BM_WindowPenColourChanged(benchmark::State& state) {
    if (!bench::haveWidgets()) return state.SkipWithError("no widget application");
    const std::string& photo = photoFile(1500, 1000);
    BenchWindow w;
    if (!openWindow(state, w, photo)) return;
    const QColor colours[] = {QColor(30, 60, 140), QColor(140, 40, 30)};
    bench::Yardstick yardstick;
#ifdef DRAWLIGHT_HAVE_OPENCV
    bench::OpenCVSketch sketch;
    sketch.greyAndInverse(cv::imread(photo, cv::IMREAD_COLOR));
    sketch.penSize(3); // the pen-size sketch the pass keeps
#endif
    int i = 0;
    for (auto _ : state) {
        const QColor colour = colours[i++ % 2];
        const double ms = w.untilShown([&] { w.pickPenColour(colour); });
        if (ms < 0) return state.SkipWithError("the pen colour was not shown");
        yardstick.ours(state, ms);
#ifdef DRAWLIGHT_HAVE_OPENCV
        sketch.pen = cv::Scalar(colour.blue(), colour.green(), colour.red());
        yardstick.theirs(bench::timedMs([&] {
            sketch.strokesOnGround();
            sketch.colorControls(4);
        }));
#endif
    }
    yardstick.report(state);
    state.SetLabel("1500x1000");
}
BENCHMARK(BM_WindowPenColourChanged)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// One step of a slider: the classic brightness (the composed picture is kept, only brightness and
// contrast are applied again) or the preset opacity. Beside the classic one OpenCV applies
// brightness and contrast to the held composed picture into four channels; the preset has no
// yardstick.
void BM_WindowSliderMoveShown(benchmark::State& state, bool classic) {
    if (!bench::haveWidgets()) return state.SkipWithError("no widget application");
    const std::string& photo = photoFile(1500, 1000);
    BenchWindow w;
    if (!openWindow(state, w, photo)) return;
    if (!classic) {
        // The preset's first picture, made by its worker half a second after the load; the
        // switch is taken once the controls are back.
        bench::runEventsUntil([&] { return w.menu.presetCtrl.pictures().presetImgRef != nullptr && w.idle(); });
        w.u.presetBtn->click();
        if (!w.waitIdle() || w.u.settingView->isClassicModel())
            return state.SkipWithError("the preset effect did not settle");
    }
    FloatSlider* slider = classic ? w.u.brightnessSlide : w.u.alphaSlide;
    const int from = slider->value();
    bench::Yardstick yardstick;
#ifdef DRAWLIGHT_HAVE_OPENCV
    bench::OpenCVSketch sketch;
    sketch.greyAndInverse(cv::imread(photo, cv::IMREAD_COLOR));
    sketch.penSize(3);
    sketch.strokesOnGround(); // the composed picture the pass keeps
#endif
    int i = 0;
    for (auto _ : state) {
        const int to = from + (++i % 2 ? 1 : 0);
        const double ms = w.untilShown([&] { BenchWindow::step(slider, to); });
        if (ms < 0) return state.SkipWithError("the slider's picture was not shown");
        yardstick.ours(state, ms);
#ifdef DRAWLIGHT_HAVE_OPENCV
        if (classic) {
            sketch.brightness = slider->doubleValue();
            yardstick.theirs(bench::timedMs([&] { sketch.colorControls(4); }));
        }
#endif
    }
    yardstick.report(state);
    state.SetLabel(classic ? "classic brightness, 1500x1000" : "preset opacity, 1500x1000");
}
BENCHMARK_CAPTURE(BM_WindowSliderMoveShown, classic, true)->UseManualTime()->Iterations(21)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowSliderMoveShown, preset, false)->UseManualTime()->Iterations(21)->Unit(benchmark::kMillisecond);

// ---- The classic save, to the file written ---------------------------------------------------------

// The save button to the file written, at the photo's own size: the panel answered (the format
// chosen, the width typed), then the render from the photo file, the encoding and the write.
// Beside it OpenCV reads the photo, runs the same pass into three channels and writes the file
// (JPEG at quality 90; PNG at the zlib level the application's files have).
void saveThroughTheWindow(benchmark::State& state, int width, int height, bool png) {
    if (!bench::haveWidgets()) return state.SkipWithError("no widget application");
    const std::string& photo = photoFile(width, height);
    BenchWindow w;
    if (!openWindow(state, w, photo)) return;
    const std::string ours = outputFolder().filePath(png ? "ours.png" : "ours.jpg").toStdString();
    bench::Yardstick yardstick;
#ifdef DRAWLIGHT_HAVE_OPENCV
    const std::string theirs = outputFolder().filePath(png ? "opencv.png" : "opencv.jpg").toStdString();
    bench::OpenCVSketch sketch;
#endif
    for (auto _ : state) {
        Clock::time_point pressed;
        if (!w.save(ours, png ? 2 : 0, width, pressed)) return state.SkipWithError("the file was not written");
        yardstick.ours(state, msSince(pressed));
#ifdef DRAWLIGHT_HAVE_OPENCV
        bool written = false;
        yardstick.theirs(bench::timedMs([&] { written = bench::openCVSave(sketch, photo, theirs, png); }));
        if (!written) return state.SkipWithError("OpenCV wrote no file");
#endif
    }
    yardstick.report(state);
    state.counters["file_kB"] = fileKb(ours);
#ifdef DRAWLIGHT_HAVE_OPENCV
    state.counters["opencv_file_kB"] = fileKb(theirs);
#endif
    state.SetLabel(std::to_string(width) + "x" + std::to_string(height) + (png ? " PNG" : " JPEG 0.9"));
}

void BM_WindowSaveClassicJpeg3000x2000(benchmark::State& state) { saveThroughTheWindow(state, 3000, 2000, false); }
BENCHMARK(BM_WindowSaveClassicJpeg3000x2000)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

void BM_WindowSavePng3000x3000(benchmark::State& state) { saveThroughTheWindow(state, 3000, 3000, true); }
BENCHMARK(BM_WindowSavePng3000x3000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- Fresh processes --------------------------------------------------------------------------------

FreshFigures failed(std::string& error, const char* why) {
    error = why;
    return {};
}

// A new window, then the photo opened with the open button, to its first sketch shown.
// Arguments: the photo.
const bench::RegisterFreshCase openCase("open", [](const std::vector<std::string>& args, std::string& error) {
    FreshFigures f;
    if (!bench::haveWidgets() || args.size() != 1) return failed(error, "bad arguments");
    BenchWindow w;
    if (!w.ready()) return failed(error, "the window did not come up");
    f["window_ms"] = bench::msSinceLaunch();
    f["ready_MB"] = double(bench::statusKb("VmRSS")) / 1024.0;
    const auto start = Clock::now();
    w.open(args[0]);
    if (!w.waitShown(nullptr)) return failed(error, "no sketch was shown");
    f["ms"] = msSince(start);
    f["launch_ms"] = bench::msSinceLaunch();
    return f;
});

// A new window, the photo opened and its sketch shown, then saved at its own width.
// Arguments: the photo, the file to write, the format (0 JPEG, 2 PNG), the width.
const bench::RegisterFreshCase saveCase("save", [](const std::vector<std::string>& args, std::string& error) {
    FreshFigures f;
    if (!bench::haveWidgets() || args.size() != 4) return failed(error, "bad arguments");
    BenchWindow w;
    if (!w.ready() || !w.openAndSettle(args[0])) return failed(error, "the photo's sketch was not shown");
    f["ready_MB"] = double(bench::statusKb("VmRSS")) / 1024.0;
    Clock::time_point pressed;
    if (!w.save(args[1], std::stoi(args[2]), std::stoi(args[3]), pressed)) return failed(error, "no file was written");
    f["ms"] = msSince(pressed);
    return f;
});

// Brightness steps of the classic engine over a background picture file (the largest a camera
// gives), each pass looking at the file again. Arguments: the photo, the background picture.
const bench::RegisterFreshCase sliderCase("classic-background-steps", [](const std::vector<std::string>& args,
                                                                          std::string& error) {
    FreshFigures f;
    if (args.size() != 2) return failed(error, "bad arguments");
    SketchImageModel model;
    model.setImagepath(args[0]);
    model.initAllImages();
    model.setScale(1.0);
    IMEffectController engine;
    engine.sketchModel = &model;
    SketchArguments a;
    a.isBackgroundColor = false;
    a.bgImagepath = args[1];
    engine.updateSketchImage(a); // the first pass reads the picture
    std::vector<double> steps;
    for (int i = 0; i < 9; ++i) {
        a.brightness = i % 2 ? -0.08 : -0.1;
        const auto start = Clock::now();
        engine.updateSketchImage(a);
        steps.push_back(msSince(start));
    }
    f["ms"] = bench::median(steps);
    return f;
});

#ifdef DRAWLIGHT_HAVE_OPENCV
// The same work with OpenCV alone, for the memory it takes. Arguments: the photo and its size.
const bench::RegisterFreshCase openCVOpenCase("opencv-open", [](const std::vector<std::string>& args,
                                                                 std::string& error) {
    FreshFigures f;
    if (args.size() != 3) return failed(error, "bad arguments");
    bench::OpenCVSketch sketch;
    const auto start = Clock::now();
    bench::openCVOpen(sketch, args[0], QSize(std::stoi(args[1]), std::stoi(args[2])), 3);
    f["ms"] = msSince(start);
    return f;
});

// Arguments: the photo, the file to write, the format (0 JPEG, 2 PNG).
const bench::RegisterFreshCase openCVSaveCase("opencv-save", [](const std::vector<std::string>& args,
                                                                 std::string& error) {
    FreshFigures f;
    if (args.size() != 3) return failed(error, "bad arguments");
    bench::OpenCVSketch sketch;
    const auto start = Clock::now();
    if (!bench::openCVSave(sketch, args[0], args[1], args[2] == "2")) return failed(error, "OpenCV wrote no file");
    f["ms"] = msSince(start);
    return f;
});
#endif

enum FreshRoad { OpenWorking, OpenLarge, SaveJpeg, SavePng, ClassicBackgroundSteps };

struct FreshRun {
    std::string ours, theirs; // the cases; theirs empty: no yardstick
    std::vector<std::string> oursArgs, theirsArgs;
};

FreshRun freshRun(FreshRoad road) {
    const auto out = [](const char* name) { return outputFolder().filePath(name).toStdString(); };
    switch (road) {
    case OpenWorking: {
        const std::string& photo = photoFile(1500, 1125);
        return {"open", "opencv-open", {photo}, {photo, "1500", "1125"}};
    }
    case OpenLarge: {
        const std::string& photo = bench::largeJpeg();
        return {"open", "opencv-open", {photo}, {photo, "12000", "8000"}};
    }
    case SaveJpeg: {
        const std::string& photo = photoFile(3000, 2000);
        return {"save", "opencv-save", {photo, out("fresh.jpg"), "0", "3000"}, {photo, out("fresh-cv.jpg"), "0"}};
    }
    case SavePng: {
        const std::string& photo = photoFile(3000, 3000);
        return {"save", "opencv-save", {photo, out("fresh.png"), "2", "3000"}, {photo, out("fresh-cv.png"), "2"}};
    }
    case ClassicBackgroundSteps:
        return {"classic-background-steps", "", {photoFile(1500, 1125), bench::largeJpeg()}, {}};
    }
    return {};
}

// Each iteration starts the road's own fresh process, then OpenCV's. Counters: the medians of
// the figures the processes report (ms: the road's own time; launch_ms: from the launch; peak_MB:
// the process's peak resident size), OpenCV's with "opencv_" before them.
void BM_FreshProcess(benchmark::State& state, FreshRoad road) {
    if (!bench::haveWidgets()) return state.SkipWithError("no widget application");
    const FreshRun run = freshRun(road);
    std::map<std::string, std::vector<double>> samples;
    for (auto _ : state) {
        FreshFigures ours, theirs;
        std::string error;
        if (!bench::runFresh(run.ours, run.oursArgs, ours, error)) return state.SkipWithError(error.c_str());
        state.SetIterationTime(ours["ms"] / 1e3);
        for (const auto& [key, value] : ours) samples[key].push_back(value);
#ifdef DRAWLIGHT_HAVE_OPENCV
        if (!run.theirs.empty()) {
            if (!bench::runFresh(run.theirs, run.theirsArgs, theirs, error)) return state.SkipWithError(error.c_str());
            for (const auto& [key, value] : theirs) samples["opencv_" + key].push_back(value);
        }
#endif
    }
    for (const auto& [key, values] : samples) state.counters[key] = bench::median(values);
    if (samples.count("opencv_peak_MB"))
        state.counters["x_opencv_peak"] = bench::median(samples["peak_MB"]) / bench::median(samples["opencv_peak_MB"]);
}
BENCHMARK_CAPTURE(BM_FreshProcess, open, OpenWorking)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FreshProcess, open_12000x8000, OpenLarge)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FreshProcess, save_jpeg_3000x2000, SaveJpeg)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FreshProcess, save_png_3000x3000, SavePng)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FreshProcess, classic_background_96MP_steps, ClassicBackgroundSteps)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
