// The engines' workers as the user feels them at working size (1500 x 1125): the time from a
// slider action on the main thread to the refresh reaction on the main thread, and how many
// passes a burst of slider changes costs.
#include "Control/IMEffectController.h"
#include "Control/PresetControl.h"
#include "Model/SketchImageModel.h"
#include "platform/imageio/ImageIO.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>

namespace {

// Worker notifications reach the main thread through the event loop, so one must exist.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "drawlight_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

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

} // namespace
