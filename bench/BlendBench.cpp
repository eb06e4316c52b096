// The classic recipe's blends and what follows them, stage by stage at 1500 x 1000 (each beside
// the same stage drawn on a canvas, as it was drawn before the row loops, and where OpenCV has
// the same operation, beside that); the classic pass after a pen-size change and after a
// pen-colour change beside OpenCV doing the same work; and a photo dropped on a fresh window
// until its first sketch is shown, with the stages of that road.
//
// The OpenCV yardstick does exactly the work of the pass it is compared with: the grey, the
// inverse, the erosion (not for a pen-colour change, whose erosion is cached), the dodge, the
// brightness, and the picture back in four channels. No blur, no other step. Both run in turn,
// iteration by iteration, in the same process.
#include "Control/IMEffectController.h"
#include "Model/Limits.h"
#include "Model/SketchImageModel.h"
#include "Model/SketchRecipe.h"
#include "Model/Utilities.h"
#include "platform/foundation/Resources.h"
#include "platform/imageio/ImageIO.h"
#include "views/MainMenu.h"
#include "views/SketchImageView.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMainWindow>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using bench::msSince;

// Medians of the timed work and of what it is compared with, and their ratio.
struct Beside {
    std::vector<double> ours, other;
    void report(benchmark::State& state, const char* otherName) const {
        const double a = bench::median(ours), b = bench::median(other);
        state.counters["ours_ms"] = a;
        if (other.empty()) return;
        state.counters[std::string(otherName) + "_ms"] = b;
        state.counters[std::string("x_") + otherName] = a / std::max(b, 1e-6);
    }
};

template <class F> double timed(F&& f) {
    const auto start = Clock::now();
    f();
    return msSince(start);
}

// A model holding a photo-like JPEG of w x h, loaded as the application loads it.
struct Loaded {
    QTemporaryDir dir;
    std::string path;
    SketchImageModel model;
    ImageRef photo;

    Loaded(int w, int h) : photo(bench::photoLike(w, h)) {
        path = dir.filePath("photo.jpg").toStdString();
        if (!writeImage(photo, path, ImageFormat::JPEG, 0.9)) std::abort();
        model.setImagepath(path);
        model.initAllImages();
        model.setScale(1.0);
    }
};

Loaded& photo1500x1000() {
    static Loaded loaded(1500, 1000);
    return loaded;
}

#ifdef DRAWLIGHT_HAVE_OPENCV
// The same work as a classic pass, written plainly: grey, inverse, erosion, dodge by division,
// brightness as a bias, back to four channels. Its matrices live as long as it does, as a
// program running it again would keep them.
struct SameWork {
    cv::Mat grey, inverse, eroded, maximum, dodge, bright, out;
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, {3, 3});

    // The pass after a pen-size change: everything, the erosion included.
    void penSizeChanged(const cv::Mat& bgra, int passes) {
        cv::cvtColor(bgra, grey, cv::COLOR_BGRA2GRAY);
        cv::bitwise_not(grey, inverse);
        cv::erode(inverse, eroded, square, {-1, -1}, passes);
        finish();
    }
    // The pass after a pen-colour change: the erosion is cached (the last `eroded`).
    void penColourChanged(const cv::Mat& bgra) {
        cv::cvtColor(bgra, grey, cv::COLOR_BGRA2GRAY);
        cv::bitwise_not(grey, inverse);
        finish();
    }
    void finish() {
        cv::bitwise_not(eroded, maximum); // 255 - eroded inverse: the neighbourhood's brightest grey
        cv::divide(grey, maximum, dodge, 255.0);
        dodge.convertTo(bright, CV_8U, 1.0, -0.1 * 255.0);
        cv::cvtColor(bright, out, cv::COLOR_GRAY2BGRA);
    }
};
#endif

// ---- Stages ------------------------------------------------------------------------------------

enum Stage { Grey, Inverse, Dodge, Strokes, ColourControls, DisplayConversion };

const char* stageName(int s) {
    static const char* names[] = {"grey", "inverse", "dodge", "strokes on white", "colour controls",
                                  "display conversion"};
    return names[s];
}

// One stage at 1500 x 1000 as the recipe makes it, beside the same stage drawn on a canvas
// (x_canvas) and, for the grey, inverse and dodge, beside OpenCV's operation (x_opencv).
void BM_BlendStage(benchmark::State& state) {
    const int stage = int(state.range(0));
    Loaded& l = photo1500x1000();
    const ImageRef photo = toNative(l.model.originImgRef());
    const ImageRef grey = l.model.grayscaleImgRef(), inverse = l.model.differenceImgRef();
    IMEffectController engine;
    const ImageRef eroded = engine.doMorphology(inverse, 3);
    const ImageRef sketch = createCGImageFromNSImage(createPensizeSketch(grey, eroded, 1.0));
    const ImageRef composed = composeClassicSketch(sketch, SketchArguments{}, nullptr, nullptr, 1.0);
    const ImageRef finished = applyColorControls(composed, -0.1, 1.0);
    const Rect all{0, 0, double(photo->width()), double(photo->height())};

    auto onCanvas = [&](auto&& draw) {
        Canvas c(photo->width(), photo->height());
        draw(c);
        return c.takeImage();
    };
    std::function<void()> ours, canvas, yardstick;
    switch (stage) {
    case Grey:
        ours = [&] { benchmark::DoNotOptimize(createGrayscaleImage(photo, photo->width(), photo->height(), 1.0)); };
        canvas = [&] {
            benchmark::DoNotOptimize(onCanvas([&](Canvas& c) {
                c.fillRect(all);
                c.setBlendMode(BlendMode::Luminosity);
                c.drawImage(photo, all);
            }));
        };
        break;
    case Inverse:
        ours = [&] { benchmark::DoNotOptimize(createDifferenceImage(grey, 1.0)); };
        canvas = [&] {
            benchmark::DoNotOptimize(onCanvas([&](Canvas& c) {
                c.setFillColor({1, 1, 1, 1});
                c.fillRect(all);
                c.setBlendMode(BlendMode::Difference);
                c.drawImage(grey, all);
            }));
        };
        break;
    case Dodge:
        ours = [&] { benchmark::DoNotOptimize(createPensizeSketch(grey, eroded, 1.0)); };
        canvas = [&] {
            benchmark::DoNotOptimize(onCanvas([&](Canvas& c) {
                c.drawImage(grey, all);
                c.setBlendMode(BlendMode::ColorDodge);
                c.drawImage(eroded, all);
            }));
        };
        break;
    case Strokes:
        ours = [&] { benchmark::DoNotOptimize(composeClassicSketch(sketch, SketchArguments{}, nullptr, nullptr, 1.0)); };
        canvas = [&] {
            const ImageRef strokes = onCanvas([&](Canvas& c) {
                c.clipToMask(all, sketch, MaskRule::ImageMask);
                c.setFillColor({0, 0, 0, 1});
                c.fillRect(all);
            });
            benchmark::DoNotOptimize(onCanvas([&](Canvas& c) {
                c.setFillColor({1, 1, 1, 1});
                c.fillRect(all);
                c.drawImage(strokes, all);
            }));
        };
        break;
    case ColourControls:
        ours = [&] { benchmark::DoNotOptimize(applyColorControls(composed, -0.1, 1.0)); };
        break;
    case DisplayConversion:
        ours = [&] { benchmark::DoNotOptimize(createNSImageFromCGImageInScale(finished, 1.0)); };
        break;
    }
#ifdef DRAWLIGHT_HAVE_OPENCV
    const cv::Mat bgra = bench::openCVView(photo), greyMat(grey->height(), grey->width(), CV_8UC4,
                                                            const_cast<uint8_t*>(grey->data()));
    cv::Mat greyPlane, maximum, out;
    cv::cvtColor(greyMat, greyPlane, cv::COLOR_BGRA2GRAY);
    cv::Mat erodedPlane;
    cv::cvtColor(bench::openCVView(toNative(eroded)), erodedPlane, cv::COLOR_BGRA2GRAY);
    if (stage == Grey) yardstick = [&] { cv::cvtColor(bgra, out, cv::COLOR_BGRA2GRAY); };
    if (stage == Inverse) yardstick = [&] { cv::bitwise_not(greyPlane, out); };
    if (stage == Dodge)
        yardstick = [&] {
            cv::bitwise_not(erodedPlane, maximum);
            cv::divide(greyPlane, maximum, out, 255.0);
        };
#endif
    Beside withCanvas, withOpenCV;
    for (auto _ : state) {
        const double ms = timed(ours);
        state.SetIterationTime(ms / 1e3);
        withCanvas.ours.push_back(ms);
        withOpenCV.ours.push_back(ms);
        if (canvas) withCanvas.other.push_back(timed(canvas));
        if (yardstick) withOpenCV.other.push_back(timed(yardstick));
    }
    withCanvas.report(state, "canvas");
    if (yardstick) withOpenCV.report(state, "opencv");
    state.SetLabel(std::string(stageName(stage)) + ", 1500x1000");
}
BENCHMARK(BM_BlendStage)->DenseRange(Grey, DisplayConversion)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- Passes ------------------------------------------------------------------------------------

// The classic pass after a pen-size change, its erosion not cached, beside the same work in
// OpenCV (x_opencv); each pass starts from an empty cache.
void BM_PassAfterPenSizeChange(benchmark::State& state) {
    const int pen = int(state.range(0));
    Loaded& l = photo1500x1000();
    IMEffectController engine;
    engine.sketchModel = &l.model;
    SketchArguments args;
    args.penSize = pen;
    Beside beside;
#ifdef DRAWLIGHT_HAVE_OPENCV
    const cv::Mat bgra = bench::openCVView(toNative(l.model.originImgRef()));
    SameWork same;
#endif
    for (auto _ : state) {
        engine.deallocSketchImageRef();
        engine.isPensize = true;
        const double ms = timed([&] { engine.updateSketchImage(args); });
        state.SetIterationTime(ms / 1e3);
        beside.ours.push_back(ms);
#ifdef DRAWLIGHT_HAVE_OPENCV
        beside.other.push_back(timed([&] { same.penSizeChanged(bgra, pen); }));
#endif
    }
    beside.report(state, "opencv");
    state.SetLabel("1500x1000 pen " + std::to_string(pen));
}
BENCHMARK(BM_PassAfterPenSizeChange)->Arg(3)->Arg(6)->UseManualTime()->Unit(benchmark::kMillisecond);

// The classic pass after a pen-colour change: the erosion and the pen-size sketch are cached,
// the strokes, ground, brightness and contrast are made again. Beside it OpenCV's same work with
// its erosion cached (x_opencv).
void BM_PassAfterPenColourChange(benchmark::State& state) {
    Loaded& l = photo1500x1000();
    IMEffectController engine;
    engine.sketchModel = &l.model;
    SketchArguments args;
    engine.updateSketchImage(args); // the pen-size sketch, cached from here on
    Beside beside;
#ifdef DRAWLIGHT_HAVE_OPENCV
    const cv::Mat bgra = bench::openCVView(toNative(l.model.originImgRef()));
    SameWork same;
    same.penSizeChanged(bgra, 3);
#endif
    int step = 0;
    for (auto _ : state) {
        args.penColor = ++step % 2 ? Color::rgba(0.6, 0.1, 0.1) : Color::rgba(0.1, 0.1, 0.6);
        const double ms = timed([&] { engine.updateSketchImage(args); });
        state.SetIterationTime(ms / 1e3);
        beside.ours.push_back(ms);
#ifdef DRAWLIGHT_HAVE_OPENCV
        beside.other.push_back(timed([&] { same.penColourChanged(bgra); }));
#endif
    }
    beside.report(state, "opencv");
    state.SetLabel("1500x1000");
}
BENCHMARK(BM_PassAfterPenColourChange)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- A photo dropped on a fresh window ---------------------------------------------------------

// A JPEG of 1500 x 1125 dropped on a new main window, until the picture view has painted the
// photo's first sketch; the window is made, shown and has listed its browsers before the clock
// starts. Beside it OpenCV reading the file and doing the same work (x_opencv).
void BM_DropToFirstSketchShown(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "drawlight_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        state.SkipWithError("needs a widget application: run it alone (--benchmark_filter=DropToFirstSketch)");
        return;
    }
    setResourcePath(DRAWLIGHT_SOURCE_RESOURCES);
    QTemporaryDir dir;
    const std::string path = dir.filePath("photo.jpg").toStdString();
    if (!writeImage(bench::photoLike(1500, 1125), path, ImageFormat::JPEG, 0.9)) std::abort();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    Beside beside;
    std::vector<double> handled; // until the drop's handler returned
    std::vector<double> painted; // the view's painting of the sketch
#ifdef DRAWLIGHT_HAVE_OPENCV
    SameWork same;
#endif
    auto runUntil = [](const std::function<bool()>& done) {
        const auto start = Clock::now();
        while (!done() && msSince(start) < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        return done();
    };
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<MainMenu>();
        window->mainWindow()->show();
        runUntil([&] {
            return !window->classicBgBrowserCtl._images.empty() && !window->maskBrowserCtl._images.empty() &&
                   !window->presetBgBrowserCtl._images.empty();
        });
        QCoreApplication::processEvents();
        // Found by their names in the window's description.
        auto* view = window->mainWindow()->findChild<SketchImageView*>("sketchView");
        QWidget* target = window->mainWindow()->findChild<QWidget*>("scrollDocView");
        state.ResumeTiming();
        if (!view || !target) {
            state.SkipWithError("no picture view in the window");
            break;
        }

        const auto start = Clock::now();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        handled.push_back(msSince(start));
        // Shown: the view holds the engine's first finished picture, painted.
        const bool shown = runUntil([&] {
            const ImageRef classic = window->effectCtl.cachedImages().classicimg;
            const DisplayImageRef image = view->image();
            return classic && image && image->backing() == classic;
        });
        const double beforePaint = msSince(start);
        view->repaint();
        const double ms = msSince(start);
        painted.push_back(ms - beforePaint);
        state.SetIterationTime(ms / 1e3);
        if (!shown) {
            state.SkipWithError("no sketch shown within 30 s");
            break;
        }
        beside.ours.push_back(ms);
#ifdef DRAWLIGHT_HAVE_OPENCV
        beside.other.push_back(timed([&] {
            const cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR);
            cv::Mat bgra;
            cv::cvtColor(photo, bgra, cv::COLOR_BGR2BGRA);
            same.penSizeChanged(bgra, 3);
        }));
#endif
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    beside.report(state, "opencv");
    state.counters["drop_handled_ms"] = bench::median(handled);
    state.counters["paint_ms"] = bench::median(painted);
    state.SetLabel("JPEG 1500x1125");
}
BENCHMARK(BM_DropToFirstSketchShown)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

// The stages of that road, each on its own at 1500 x 1125: the decode of the JPEG, the working
// copy, the grey and inverse, the erosion of 3 passes, the dodge, the strokes on white, the
// colour controls and the display conversion.
void BM_DropRoadStages(benchmark::State& state) {
    static Loaded loaded(1500, 1125);
    IMEffectController engine;
    std::vector<std::pair<const char*, std::function<void()>>> stages;
    ImageRef decoded, work, grey, inverse, eroded, sketch, composed, finished;
    stages.emplace_back("decode", [&] {
        int fw = 0, fh = 0;
        decoded = readFirstImageForBox(loaded.path, kWorkingSide, kWorkingSide, &fw, &fh);
    });
    stages.emplace_back("working copy", [&] { work = createScaledCGImage(decoded, 1500, 1125); });
    stages.emplace_back("grey", [&] { grey = createGrayscaleImage(work, 1500, 1125, 1.0); });
    stages.emplace_back("inverse", [&] { inverse = createDifferenceImage(grey, 1.0); });
    stages.emplace_back("erosion", [&] { eroded = engine.doMorphology(inverse, 3); });
    stages.emplace_back("dodge", [&] { sketch = createCGImageFromNSImage(createPensizeSketch(grey, eroded, 1.0)); });
    stages.emplace_back("strokes", [&] { composed = composeClassicSketch(sketch, SketchArguments{}, nullptr, nullptr, 1.0); });
    stages.emplace_back("colour controls", [&] { finished = applyColorControls(composed, -0.1, 1.0); });
    stages.emplace_back("display conversion", [&] { benchmark::DoNotOptimize(createNSImageFromCGImageInScale(finished, 1.0)); });
    std::vector<std::vector<double>> ms(stages.size());
    for (auto _ : state) {
        double total = 0;
        for (size_t i = 0; i < stages.size(); ++i) {
            ms[i].push_back(timed(stages[i].second));
            total += ms[i].back();
        }
        state.SetIterationTime(total / 1e3);
    }
    for (size_t i = 0; i < stages.size(); ++i) state.counters[stages[i].first] = bench::median(ms[i]);
    state.SetLabel("JPEG 1500x1125, ms per stage");
}
BENCHMARK(BM_DropRoadStages)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
