// Loading a photo: initAllImages end to end beside OpenCV doing the same, and the stages it is
// made of.
#include "Model/SketchImageModel.h"
#include "Model/Utilities.h"

#include "bench/BenchSupport.h"

#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>

namespace {

// A photo-like picture: smooth gradients with edges and grain, so codecs work as on a real photo.
QImage makePhoto(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28) - 8;
            const int r = int(128 + 100 * std::sin(x * 0.004) + noise);
            const int g = int(((x / 200 + y / 200) % 2) ? 180 : 70) + noise;
            const int b = int(255.0 * y / h) + noise;
            line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return img;
}

struct Photos {
    QTemporaryDir dir;
    std::string big, mid;
    Photos() {
        big = dir.filePath("photo-6000x4000.jpg").toStdString();
        mid = dir.filePath("photo-1500x1125.png").toStdString();
        makePhoto(6000, 4000).save(QString::fromStdString(big), "JPEG", 90);
        makePhoto(1500, 1125).save(QString::fromStdString(mid), "PNG");
    }
};

Photos& photos() {
    static Photos p;
    return p;
}

// The whole load, beside OpenCV reading the same file (reduced by its decoder where the fitted
// size allows), fitting it into 1500 x 1500 and making its grey and inverse.
void BM_InitAllImages(benchmark::State& state, bool big) {
    const std::string path = big ? photos().big : photos().mid;
    SketchImageModel model;
    model.setImagepath(path);
    bench::Yardstick yardstick;
#ifdef DRAWLIGHT_HAVE_OPENCV
    bench::OpenCVSketch sketch;
#endif
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        model.initAllImages();
        const double ms = bench::msSince(start);
        state.SetIterationTime(ms / 1e3);
        yardstick.ours(ms);
#ifdef DRAWLIGHT_HAVE_OPENCV
        start = std::chrono::steady_clock::now();
        bench::openCVLoad(sketch, path, big ? QSize(6000, 4000) : QSize(1500, 1125));
        yardstick.theirs(bench::msSince(start));
#endif
    }
    yardstick.report(state);
}
BENCHMARK_CAPTURE(BM_InitAllImages, jpeg6000x4000, true)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_InitAllImages, png1500x1125, false)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_LoadStage_Decode(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(createImageFromPath(photos().big));
}
BENCHMARK(BM_LoadStage_Decode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadStage_Resize(benchmark::State& state) {
    const ImageRef src = createImageFromPath(photos().big);
    for (auto _ : state) benchmark::DoNotOptimize(createScaledCGImage(src, 1500, 1000));
}
BENCHMARK(BM_LoadStage_Resize)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadStage_GreyAndDifference(benchmark::State& state) {
    SketchImageModel model;
    model.setImagepath(photos().mid);
    model.initAllImages();
    for (auto _ : state) model.makeGrayscaleImage();
}
BENCHMARK(BM_LoadStage_GreyAndDifference)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
