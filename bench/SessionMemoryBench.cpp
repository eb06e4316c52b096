// A long session in the real window, offscreen: rounds of 51 photos opened (by drop), 1000 slider
// moves over both effects and 50 pen sizes, each round ended by a short pause as a user's. The
// resident size is read in each pause, beside the memory the C library has handed out; the
// resident size should level off after the first round instead of keeping what the large
// pictures freed. Run it on its own, in a fresh process:
//   scripts/bench --benchmark_filter=SessionMemory
// Counters: the resident size after the first and the last round, the growth between them, the
// memory in use after the last round (all MB), the longest the main thread was kept from its
// event loop in the pauses, and the resident size after one more trim of the C library's free
// memory with the time that trim took; each round's figures go to standard error.
#include "ui_MainMenu.h"
#include "views/MainMenu.h"
#include "views/SketchImageView.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <malloc.h>

namespace {

// Photos of the sizes a camera and a phone give, and one already at working size.
struct SessionPhotos {
    QTemporaryDir dir;
    std::vector<std::string> paths;
    SessionPhotos() {
        const struct {
            int w, h;
            ImageFormat format;
            const char* name;
        } photos[] = {{6000, 4000, ImageFormat::JPEG, "camera.jpg"},
                      {3024, 4032, ImageFormat::JPEG, "phone.jpg"},
                      {4000, 3000, ImageFormat::JPEG, "compact.jpg"},
                      {1500, 1125, ImageFormat::PNG, "working.png"},
                      {2400, 1600, ImageFormat::PNG, "screen.png"}};
        for (const auto& p : photos) {
            const std::string path = dir.filePath(p.name).toStdString();
            if (!writeImage(bench::photoLike(p.w, p.h), path, p.format, 0.9)) std::abort();
            paths.push_back(path);
        }
    }
};

double inUseMb() {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1 << 20);
}

double residentMb() { return double(bench::statusKb("VmRSS")) / 1024.0; }

// Runs the event loop until neither engine renders and the spinner is hidden, and has stayed so
// for a moment; then at least `atLeastMs` have passed.
void settle(MainMenu& menu, int atLeastMs = 0) {
    QElapsedTimer since;
    since.start();
    QElapsedTimer quiet;
    quiet.start();
    while (since.elapsed() < atLeastMs || quiet.elapsed() < 30) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (menu.ui().sketchView->isBusy() || menu.effectCtl.workerIsRunning() || menu.presetCtrl.workerIsRunning())
            quiet.restart();
    }
}

void moveSlider(FloatSlider* slider, int step) {
    const int span = slider->maximum() - slider->minimum();
    slider->setValue(slider->minimum() + (step * 7919) % (span + 1));
}

void BM_SessionMemory(benchmark::State& state) {
    if (!bench::haveWidgets()) {
        state.SkipWithError("no widget application");
        return;
    }
    const int rounds = int(state.range(0));
    static SessionPhotos photos;
    for (auto _ : state) {
        MainMenu menu;
        Ui::MainWindow& u = menu.ui();
        menu.mainWindow()->resize(1400, 900);
        menu.mainWindow()->show();
        settle(menu, 300); // the browsers list their folders
        std::vector<double> resident, inUse;
        int moves = 0, pens = 0;
        double pauseStallMs = 0;
        for (int round = 0; round < rounds; ++round) {
            for (int open = 0; open < 51; ++open) {
                // A drop: the path straight into the model, then the load.
                menu.sketchModel.setImagepath(photos.paths[size_t(open) % photos.paths.size()]);
                menu.baseToolControl.loadImageSuccess();
                settle(menu, 550); // the preset effect's first picture comes 0.5 s after a load
                const bool moisture = open % 3 == 0, colorize = open % 4 == 1;
                if (u.moistureButton->isChecked() != moisture) u.moistureButton->click();
                if (u.colorizeButton->isChecked() != colorize) u.colorizeButton->click();
                FloatSlider* classic[] = {u.brightnessSlide, u.contrastSlide, u.moistureSlide, u.colorizeSlide};
                FloatSlider* preset[] = {u.alphaSlide, u.presetBrightnessSlide, u.presetContrastSlide};
                // About 1000 moves a round: 12 on the classic effect, 8 on the preset one.
                for (int i = 0; i < 12; ++i, ++moves) {
                    moveSlider(classic[i % 4], moves);
                    if (i % 4 == 3) settle(menu);
                }
                if (open < 50) {
                    u.pensizeSlide->setValue(2 + (pens++ % 5));
                    settle(menu);
                }
                u.presetBtn->click();
                for (int i = 0; i < 8; ++i, ++moves) {
                    moveSlider(preset[i % 3], moves);
                    if (i % 4 == 3) settle(menu);
                }
                u.classicBtn->click();
                settle(menu);
            }
            // A pause, as a user's between two pictures; the window must answer all through it.
            bench::StallMeter stalls;
            stalls.start();
            settle(menu, 1500);
            stalls.stop();
            pauseStallMs = std::max(pauseStallMs, stalls.longestMs());
            resident.push_back(residentMb());
            inUse.push_back(inUseMb());
            std::fprintf(stderr, "round %2d: resident %6.1f MB, in use %6.1f MB\n", round + 1, resident.back(),
                         inUse.back());
        }
        state.counters["rss_first_mb"] = resident.front();
        state.counters["rss_last_mb"] = resident.back();
        state.counters["growth_after_first_mb"] = resident.back() - resident.front();
        state.counters["in_use_last_mb"] = inUse.back();
        state.counters["pause_stall_ms"] = pauseStallMs;
        // What is left to give back after the session, and what giving it back costs.
        const auto start = std::chrono::steady_clock::now();
        malloc_trim(0);
        state.counters["trim_after_ms"] = bench::msSince(start);
        state.counters["rss_after_trim_mb"] = residentMb();
        menu.mainWindow()->hide();
    }
}
BENCHMARK(BM_SessionMemory)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
