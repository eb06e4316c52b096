// How long the window stops answering: the longest time the main thread is kept from its event
// loop while the real window (offscreen) opens a photo, saves a picture, and makes the preset's
// first picture after an open. A 1-ms timer ticks on the main thread; longest_ms is the largest
// gap between two ticks. On a busy machine the main thread also waits for a processor between
// ticks, whatever the program does: own_ms is the largest gap less that wait (the kernel's
// run-queue time of the thread), the time the program itself kept its event loop waiting, by
// working or by waiting for something. Both are to be compared with 50 ms; BM_MainThreadIdle
// gives the same figures for ten seconds of doing nothing, the machine's own floor.
//
// Opened: a 16384 x 16384 PNG, a 12000 x 8000 JPEG and a 16384 x 16384 PNG cut in half (its
// failure told). Saved: a 3000 x 2000 photo at 3000 x 2000 as PNG and as JPEG 0.9. Each
// measurement runs from the action (for a save, the save panel's answer) until the window is
// idle again (the first sketch shown, the file written, the failure told).
#include "Control/BaseToolControl.h"
#include "Model/SketchImageModel.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/SavePanel.h"
#include "platform/foundation/Resources.h"
#include "platform/foundation/WorkerThread.h"
#include "platform/imageio/ImageIO.h"
#include "views/MainMenu.h"
#include "views/QualityView.h"
#include "views/SketchImageView.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// A 16384 x 16384 PNG, the largest picture the reader decodes: smooth shades with a little
// grain, compressed fast. Written once.
const std::string& hugePng() {
    static std::string path;
    if (path.empty()) {
        const int side = 16384;
        QImage image(side, side, QImage::Format_RGB888);
        if (image.isNull()) std::abort();
        uint32_t seed = 7;
        for (int y = 0; y < side; ++y) {
            uchar* row = image.scanLine(y);
            for (int x = 0; x < side; ++x, row += 3) {
                seed = seed * 1664525u + 1013904223u;
                const int grain = int(seed >> 29);
                row[0] = uchar((x >> 6) + grain);
                row[1] = uchar((y >> 6) + grain);
                row[2] = uchar(((x + y) >> 7) + grain);
            }
        }
        const QString file = folder().filePath("huge.png");
        QImageWriter writer(file, "png");
        writer.setQuality(80); // zlib level 1
        if (!writer.write(image)) std::abort();
        path = file.toStdString();
    }
    return path;
}

// The same file cut in half: the reader decodes half of it before it finds the end.
const std::string& truncatedPng() {
    static std::string path;
    if (path.empty()) {
        QFile whole(QString::fromStdString(hugePng()));
        if (!whole.open(QIODevice::ReadOnly)) std::abort();
        const QByteArray half = whole.read(whole.size() / 2);
        const QString file = folder().filePath("truncated.png");
        QFile cut(file);
        if (!cut.open(QIODevice::WriteOnly) || cut.write(half) != half.size()) std::abort();
        path = file.toStdString();
    }
    return path;
}

// A 3000 x 2000 photo-like JPEG, the photo that is saved.
const std::string& photo3000() {
    static std::string path;
    if (path.empty()) {
        const std::string file = folder().filePath("photo3000.jpg").toStdString();
        if (!writeImage(bench::photoLike(3000, 2000), file, ImageFormat::JPEG, 0.9)) std::abort();
        path = file;
    }
    return path;
}

// Nanoseconds the calling thread has waited for a processor, from the kernel's run-queue
// statistics; -1 where the kernel keeps none.
long long runQueueWaitNs() {
    static const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    char text[96] = {};
    if (fd < 0 || ::pread(fd, text, sizeof text - 1, 0) <= 0) return -1;
    unsigned long long running = 0, waiting = 0;
    return std::sscanf(text, "%llu %llu", &running, &waiting) == 2 ? (long long)waiting : -1;
}

// The largest gap between two ticks of a 1-ms timer on the main thread, from start (or the
// last restart) on: as it is, and less the time the thread waited for a processor meanwhile.
class MainThreadGap {
public:
    MainThreadGap() {
        ticker_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker_, &QTimer::timeout, [this] {
            const double gap = sinceTick_.nsecsElapsed() / 1e6;
            const long long waited = runQueueWaitNs();
            const double own = waited >= 0 && waited_ >= 0 ? gap - (waited - waited_) / 1e6 : gap;
            longest_ = std::max(longest_, gap);
            longestOwn_ = std::max(longestOwn_, own);
            sinceTick_.restart();
            waited_ = waited;
            if (onTick_) onTick_();
        });
    }
    void start(std::function<void()> onTick) {
        onTick_ = std::move(onTick);
        restart();
        ticker_.start(1);
    }
    void restart() {
        longest_ = longestOwn_ = 0;
        sinceTick_.start();
        waited_ = runQueueWaitNs();
    }
    void stop() { ticker_.stop(); }
    double longestMs() const { return longest_; }
    double longestOwnMs() const { return longestOwn_; }

private:
    QTimer ticker_;
    QElapsedTimer sinceTick_;
    long long waited_ = -1;
    double longest_ = 0, longestOwn_ = 0;
    std::function<void()> onTick_;
};

// Both figures of the gaps of every iteration.
struct Gaps {
    double longest = 0, own = 0;
    void add(const MainThreadGap& g) {
        longest = std::max(longest, g.longestMs());
        own = std::max(own, g.longestOwnMs());
    }
    void report(benchmark::State& state) const {
        state.counters["longest_ms"] = longest;
        state.counters["own_ms"] = own;
    }
};

// The application's window, made once, shown offscreen, with its browsers listed. Alerts are
// answered at once and counted; the save panel answers with savePath, after choosing the
// format and typing the width.
struct Window {
    std::unique_ptr<MainMenu> menu;
    int alerts = 0;
    std::string savePath;
    int saveFormat = 0; // index into the format pop-up: 0 JPEG, 2 PNG
    int saveWidth = 3000;
    std::function<void()> panelAnswered; // runs as the save panel answers

    Window() {
        setResourcePath(DRAWLIGHT_SOURCE_RESOURCES);
        menu = std::make_unique<MainMenu>();
        menu->mainWindow()->resize(1270, 800);
        menu->mainWindow()->show();
        setAlertResponder([this](const Alert&) {
            ++alerts;
            return kAlertAlternateReturn; // Don't Save, where it is asked
        });
        setSavePanelResponder([this](SavePanel&) {
            BaseToolControl& c = menu->baseToolControl;
            QualityView& accessory = dynamic_cast<QualityView&>(*c.qualityview);
            QComboBox* formats = accessory.popFormat;
            formats->setCurrentIndex(saveFormat);
            emit formats->activated(saveFormat);
            accessory.tfWidth->setText(QString::number(saveWidth));
            c.textDidChange(accessory.tfWidth);
            if (panelAnswered) panelAnswered();
            return savePath;
        });
        runUntil([] { return detachedThreadsRunning() == 0; }, nullptr);
    }
    SketchImageModel& model() { return menu->sketchModel; }
    bool busy() const { return dynamic_cast<const SketchImageView&>(*menu->baseToolControl.sketchView).isBusy(); }
    bool idle() const { return !busy() && !menu->effectCtl.workerIsRunning() && !menu->presetCtrl.workerIsRunning(); }
    // Asked only between the preset engine's renders: its pictures wait for a render to end.
    bool presetPictureMade() const {
        return !menu->presetCtrl.workerIsRunning() && menu->presetCtrl.pictures().presetImgRef;
    }
    // Runs the event loop until done() holds (at most two minutes), measuring with gap when
    // given; answers whether done() came to hold.
    bool runUntil(const std::function<bool()>& done, MainThreadGap* gap, const std::function<void()>& onTick = {}) {
        QEventLoop loop;
        QElapsedTimer deadline;
        deadline.start();
        bool ok = false;
        auto check = [&] {
            if (onTick) onTick();
            if (done()) ok = true;
            if (ok || deadline.elapsed() > 120000) loop.quit();
        };
        MainThreadGap own;
        MainThreadGap& g = gap ? *gap : own;
        g.start(check);
        loop.exec();
        g.stop();
        return ok;
    }
    // Opens the photo and waits, unmeasured, until both first pictures are made.
    bool openQuietly(const std::string& path) {
        const ImageRef before = model().originImgRef();
        QTimer::singleShot(0, [this, path] {
            model().setImagepath(path);
            menu->baseToolControl.loadImageSuccess();
        });
        return runUntil([&] { return model().originImgRef() != before && presetPictureMade() && idle(); }, nullptr);
    }
};

Window& window() {
    bench::haveWidgets();
    static Window w;
    return w;
}

enum OpenCase { HugePng, LargeJpeg, TruncatedPng };

// From the open (a drop's load) until the first sketch is shown, or the failure told.
void BM_MainThreadOpen(benchmark::State& state) {
    Window& w = window();
    const OpenCase which = OpenCase(state.range(0));
    const std::string& path = which == HugePng ? hugePng() : which == LargeJpeg ? bench::largeJpeg() : truncatedPng();
    Gaps gaps;
    for (auto _ : state) {
        state.PauseTiming();
        // Each open replaces a photo whose pictures are all made.
        if (!w.openQuietly(photo3000())) state.SkipWithError("the photo before did not open");
        const ImageRef before = w.model().originImgRef();
        const int alertsBefore = w.alerts;
        state.ResumeTiming();

        QTimer::singleShot(0, [&] {
            w.model().setImagepath(path);
            w.menu->baseToolControl.loadImageSuccess();
        });
        MainThreadGap gap;
        const bool ended = w.runUntil(
            [&] {
                const bool settled = which == TruncatedPng ? w.alerts > alertsBefore : w.model().originImgRef() != before;
                return settled && !w.busy() && !w.menu->effectCtl.workerIsRunning();
            },
            &gap);
        if (!ended) state.SkipWithError("the open did not end");
        gaps.add(gap);

        state.PauseTiming();
        w.runUntil([&] { return (which == TruncatedPng || w.presetPictureMade()) && w.idle(); }, nullptr);
        state.ResumeTiming();
    }
    gaps.report(state);
    state.SetLabel(which == HugePng ? "16384 x 16384 PNG" : which == LargeJpeg ? "12000 x 8000 JPEG" : "16384 x 16384 PNG cut in half");
}
BENCHMARK(BM_MainThreadOpen)
    ->Apply([](auto* b) { bench::withSpread(b); })
    ->Arg(HugePng)
    ->Arg(LargeJpeg)
    ->Arg(TruncatedPng)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// From the save panel's answer (given at once) until the file is written and the window idle.
void BM_MainThreadSave(benchmark::State& state) {
    Window& w = window();
    const bool png = state.range(0) != 0;
    if (!w.openQuietly(photo3000())) state.SkipWithError("the photo did not open");
    w.savePath = folder().filePath(png ? "saved.png" : "saved.jpg").toStdString();
    w.saveFormat = png ? 2 : 0;
    Gaps gaps;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(QString::fromStdString(w.savePath));
        bool asked = false;
        state.ResumeTiming();

        QTimer::singleShot(0, [&] {
            w.menu->baseToolControl.saveToDisk();
            asked = true;
        });
        // Measured from the panel's answer: the panel itself is there to be worked in.
        MainThreadGap gap;
        w.panelAnswered = [&] { gap.restart(); };
        const bool ended = w.runUntil(
            [&] { return asked && w.idle() && QFileInfo::exists(QString::fromStdString(w.savePath)); }, &gap);
        w.panelAnswered = nullptr;
        if (!ended) state.SkipWithError("the save did not end");
        gaps.add(gap);
        if (QImage(QString::fromStdString(w.savePath)).size() != QSize(3000, 2000))
            state.SkipWithError("the file is not 3000 x 2000");
    }
    gaps.report(state);
    state.SetLabel(png ? "3000 x 2000 PNG" : "3000 x 2000 JPEG 0.9");
}
BENCHMARK(BM_MainThreadSave)
    ->Apply([](auto* b) { bench::withSpread(b); })
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// From the moment a 3000 x 2000 photo is in the model until the preset's first picture is
// made (half a second after the open) and the window is idle: the first sketch comes too.
void BM_MainThreadPresetFirstPicture(benchmark::State& state) {
    Window& w = window();
    Gaps gaps;
    for (auto _ : state) {
        state.PauseTiming();
        if (!w.openQuietly(photo3000())) state.SkipWithError("the photo before did not open");
        const ImageRef before = w.model().originImgRef();
        state.ResumeTiming();

        QTimer::singleShot(0, [&] {
            w.model().setImagepath(photo3000());
            w.menu->baseToolControl.loadImageSuccess();
        });
        MainThreadGap gap;
        bool measuring = false;
        const bool ended = w.runUntil([&] { return measuring && w.presetPictureMade() && w.idle(); }, &gap,
                                      [&] {
                                          // Measured from the moment the photo is in the model.
                                          if (!measuring && w.model().originImgRef() != before) {
                                              measuring = true;
                                              gap.restart();
                                          }
                                      });
        if (!ended) state.SkipWithError("the preset picture was not made");
        gaps.add(gap);
    }
    gaps.report(state);
}
BENCHMARK(BM_MainThreadPresetFirstPicture)
    ->Apply([](auto* b) { bench::withSpread(b); })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

namespace {

// Ten seconds of doing nothing: the gaps the machine alone makes.
void BM_MainThreadIdle(benchmark::State& state) {
    Window& w = window();
    Gaps gaps;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        MainThreadGap gap;
        w.runUntil([&] { return t.elapsed() > 10000; }, &gap);
        gaps.add(gap);
    }
    gaps.report(state);
}
BENCHMARK(BM_MainThreadIdle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
