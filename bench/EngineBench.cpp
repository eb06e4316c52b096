// The engines' workers as the user feels them at working size (1500 x 1125): the time from a
// slider action on the main thread to the refresh reaction on the main thread, how many
// passes a burst of slider changes costs, and the classic engine's slow roads (a new pen size,
// a photo opened) beside the OpenCV yardstick timed in the same run.
#include "Control/IMEffectController.h"
#include "Control/PresetControl.h"
#include "Model/SketchImageModel.h"
#include "platform/imageio/ImageIO.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>

namespace {

// Worker notifications reach the main thread through the event loop, so one must exist; the
// window's benchmarks in the same program need it to be a widget application.
void ensureApplication() { bench::haveWidgets(); }

struct CountingView : PictureView {
    int shown = 0;
    bool spinning = false;
    void setProgressFrame() override {}
    void setStartProgress() override { spinning = true; }
    void setStopProgress() override { spinning = false; }
    void setImageView() override { ++shown; }
};

struct Slider : SliderControl {
    float value = 0;
    void setFloatValue(float v) override { value = v; }
    float floatValue() const override { return value; }
    void setEnabled(bool) override {}
};

struct Mode : SettingsPanel {
    bool isClassicModel() const override { return false; }
    void setButtonsUnable() override {}
    void setButtonsEnable() override {}
};

template <class Cond> void runEventsUntil(Cond cond) {
    while (!cond()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

struct Loaded {
    QTemporaryDir dir;
    SketchImageModel model;

    Loaded() {
        ensureApplication();
        const int w = 1500, h = 1125;
        MutableImageRef img = PixelImage::create(w, h, PixelLayout::Native);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t v = uint8_t(((x / 40 + y / 30) % 2 ? 60 : 180) + (x * 7 + y * 13) % 40);
                img->setPixel(x, y, {v, uint8_t(255 - v), uint8_t((x + y) & 255), 255});
            }
        const std::string path = dir.filePath("photo.png").toStdString();
        if (!writeImage(img, path, ImageFormat::PNG)) std::abort();
        model.setImagepath(path);
        model.initAllImages();
        model.setScale(1.0);
    }
};

Loaded& loaded() {
    static Loaded l;
    return l;
}

// Times one action until its first refresh reaction, then lets the worker finish.
template <class Engine, class Act>
void measureLatency(benchmark::State& state, Engine& engine, CountingView& view, Act act) {
    int i = 0;
    for (auto _ : state) {
        const int shown = view.shown;
        const auto start = std::chrono::steady_clock::now();
        act(++i);
        runEventsUntil([&] { return view.shown > shown; });
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        runEventsUntil([&] { return !view.spinning; });
    }
    (void)engine;
}

void BM_ClassicActionToRefresh(benchmark::State& state) {
    Loaded& l = loaded();
    CountingView view;
    Slider slider;
    IMEffectController engine;
    engine.sketchModel = &l.model;
    engine.sketchView = &view;
    engine.awakeFromNib();
    engine.deallocSketchImageRef();
    engine.startThread(); // the erosion for pen size 3, cached from here on
    runEventsUntil([&] { return !view.spinning; });
    measureLatency(state, engine, view, [&](int i) {
        slider.value = i % 2 ? 0.05f : 0.0f;
        engine.slideBrightness(&slider);
    });
}
BENCHMARK(BM_ClassicActionToRefresh)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PresetActionToRefresh(benchmark::State& state) {
    Loaded& l = loaded();
    CountingView view;
    Mode mode;
    Slider slider;
    PresetControl engine;
    engine.sketchModel = &l.model;
    engine.sketchView = &view;
    engine.browserView = &mode;
    engine.awakeFromNib();
    measureLatency(state, engine, view, [&](int i) {
        slider.value = i % 2 ? 0.8f : 0.9f;
        engine.slideAlpha(&slider);
    });
}
BENCHMARK(BM_PresetActionToRefresh)->UseManualTime()->Unit(benchmark::kMillisecond);

// A drag: a change starts a pass, and 100 more follow within it, 50 us apart. Reports the
// passes each drag costs: the one it started and one more.
void BM_ClassicDragOf100(benchmark::State& state) {
    Loaded& l = loaded();
    CountingView view;
    Slider slider;
    IMEffectController engine;
    engine.sketchModel = &l.model;
    engine.sketchView = &view;
    engine.awakeFromNib();
    engine.deallocSketchImageRef();
    engine.startThread();
    runEventsUntil([&] { return !view.spinning; });
    int passes = 0, bursts = 0;
    for (auto _ : state) {
        const int shown = view.shown;
        for (int i = 0; i <= 100; ++i) {
            slider.value = 0.001f * float(i + bursts % 2);
            engine.slideBrightness(&slider);
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
            while (std::chrono::steady_clock::now() < until) {
            }
        }
        runEventsUntil([&] { return !view.spinning; });
        passes += view.shown - shown;
        ++bursts;
    }
    state.counters["passes_per_drag"] = double(passes) / bursts;
}
BENCHMARK(BM_ClassicDragOf100)->Unit(benchmark::kMillisecond);

// ---- The classic engine's slow roads, against OpenCV ------------------------------------------

// Photo-like JPEGs (gradients, hard edges, grain) at 0.9, made once.
struct Jpegs {
    QTemporaryDir dir;
    std::string working, large;
    Jpegs() {
        working = dir.filePath("photo-1500x1125.jpg").toStdString();
        large = dir.filePath("photo-6000x4000.jpg").toStdString();
        if (!writeImage(bench::photoLike(1500, 1125), working, ImageFormat::JPEG, 0.9) ||
            !writeImage(bench::photoLike(6000, 4000), large, ImageFormat::JPEG, 0.9))
            std::abort();
    }
};

Jpegs& jpegs() {
    static Jpegs j;
    return j;
}

// An engine wired as the window wires it, minus the widgets.
struct ClassicRig {
    SketchImageModel model;
    CountingView view;
    Slider slider;
    IMEffectController engine;
    ClassicRig() {
        ensureApplication();
        model.setScale(1.0);
        engine.sketchModel = &model;
        engine.sketchView = &view;
        engine.awakeFromNib();
    }
    // The first refresh after `act`, on the main thread, in milliseconds; then lets the worker end.
    // The main thread sleeps in its event loop meanwhile, as the application's does, rather than
    // spin on a core the erosion's bands could use.
    template <class Act> double untilRefresh(Act act) {
        const int shown = view.shown;
        const auto start = std::chrono::steady_clock::now();
        act();
        while (view.shown == shown) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double ms = bench::msSince(start);
        while (view.spinning) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return ms;
    }
};

// The pen size moved to a size not yet eroded for this photo, none other held either: action to
// refreshed picture, through the worker, the erosion and the pass. Beside it OpenCV erodes the
// held inverse as many times, dodges, draws the pen colour on the ground and applies brightness
// and contrast into four channels.
void BM_ClassicPenSizeToRefresh(benchmark::State& state) {
    const int pen = int(state.range(0));
    ClassicRig rig;
    rig.model.setImagepath(jpegs().working);
    rig.model.initAllImages();
    rig.untilRefresh([&] { rig.engine.startThread(); }); // the photo's first sketch, pen size 3
    bench::Yardstick yardstick;
#ifdef DRAWLIGHT_HAVE_OPENCV
    bench::OpenCVSketch sketch;
    sketch.greyAndInverse(cv::imread(jpegs().working, cv::IMREAD_COLOR)); // as the load left them
#endif
    for (auto _ : state) {
        rig.engine.deallocSketchImageRef(); // every size uncached again
        rig.slider.value = float(pen);
        const double ms = rig.untilRefresh([&] { rig.engine.setPenSize(&rig.slider); });
        state.SetIterationTime(ms / 1e3);
        yardstick.ours(ms);
#ifdef DRAWLIGHT_HAVE_OPENCV
        const auto start = std::chrono::steady_clock::now();
        sketch.penSize(pen);
        sketch.strokesOnGround();
        sketch.colorControls(4);
        yardstick.theirs(bench::msSince(start));
#endif
    }
    yardstick.report(state);
    state.SetLabel("1500x1125 pen " + std::to_string(pen));
}
BENCHMARK(BM_ClassicPenSizeToRefresh)->DenseRange(2, 6)->UseManualTime()->Unit(benchmark::kMillisecond);

// A JPEG opened to its first classic sketch: the model's load (read, fit into 1500 x 1500, grey
// and inverse), the cache dropped and the worker started as a load does, until the first
// refresh. Beside it OpenCV reading, fitting and running the pass with pen size 3 into four
// channels.
void BM_ClassicOpenToFirstSketch(benchmark::State& state) {
    const bool large = state.range(0) != 0;
    const std::string path = large ? jpegs().large : jpegs().working;
    ClassicRig rig;
    rig.model.setImagepath(path);
    bench::Yardstick yardstick;
#ifdef DRAWLIGHT_HAVE_OPENCV
    bench::OpenCVSketch sketch;
#endif
    for (auto _ : state) {
        const double ms = rig.untilRefresh([&] {
            rig.model.initAllImages();
            rig.engine.deallocSketchImageRef();
            rig.engine.startThread();
        });
        state.SetIterationTime(ms / 1e3);
        yardstick.ours(ms);
#ifdef DRAWLIGHT_HAVE_OPENCV
        const auto start = std::chrono::steady_clock::now();
        bench::openCVOpen(sketch, path, large ? QSize(6000, 4000) : QSize(1500, 1125), 3);
        yardstick.theirs(bench::msSince(start));
#endif
    }
    yardstick.report(state);
    state.SetLabel(large ? "JPEG 6000x4000" : "JPEG 1500x1125");
}
BENCHMARK(BM_ClassicOpenToFirstSketch)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
