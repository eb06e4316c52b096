// The preset engine: previews at the working size (each looks at the texture and background
// files; an unchanged file is not read again, and the layers no slider changes are kept), the
// slider steps, and the full-size render for saving.
#include "Control/PresetControl.h"

#include "Model/SketchImageModel.h"
#include "Model/Utilities.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"

#include <algorithm>
#include <string>

namespace {

using bench::resetPeakMemory;
using bench::statusKb;

// A photo-like picture: smooth gradients, hard-edged shapes and grain.
QImage photoLike(int w, int h, quint32 seed) {
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = int(rng.bounded(24u)) - 12;
            line[x] = qRgb(qBound(0, 60 + 150 * x / w + n, 255), qBound(0, 90 + 120 * y / h + n, 255),
                           qBound(0, 170 - 100 * x / w + n, 255));
        }
    }
    QPainter p(&image);
    for (int i = 0; i < 40; ++i) {
        p.setBrush(QColor::fromRgb(rng.bounded(256u), rng.bounded(256u), rng.bounded(256u)));
        p.setPen(Qt::NoPen);
        p.drawEllipse(int(rng.bounded(unsigned(w))), int(rng.bounded(unsigned(h))), w / 8, h / 8);
    }
    return image;
}

// Pictures on disk as the application meets them: a photo larger than the working size, and a
// texture, a background and the frame mask at the size of the built-in ones, all JPEG.
struct Files {
    QTemporaryDir dir;
    std::string photo, texture, background, mask;

    Files() {
        photo = save(photoLike(3000, 2250, 1), "photo.jpg");
        texture = save(photoLike(1024, 768, 2).convertToFormat(QImage::Format_Grayscale8), "texture.jpg");
        background = save(photoLike(1024, 768, 3), "background.jpg");
        QImage frame(1024, 768, QImage::Format_Grayscale8);
        frame.fill(Qt::black);
        QPainter(&frame).fillRect(50, 40, 924, 688, Qt::white);
        mask = save(frame, "mask.jpg");
    }
    std::string save(const QImage& image, const char* name) {
        const QString path = dir.filePath(name);
        image.save(path, "JPEG", 90);
        return path.toStdString();
    }
};

Files& files() {
    static Files f;
    return f;
}

// A model holding the photo fitted to 1500 x 1125, and an engine wired to it.
struct Engine {
    SketchImageModel model;
    PresetControl engine;

    Engine() {
        model.setImagepath(files().photo);
        model.initAllImages();
        engine.sketchModel = &model;
        engine.setMbanImgRef(createImageFromPath(files().mask));
        engine.setArguments({0.9, 0.1, 1.2, files().texture, files().background});
    }
};

// A preview again with nothing changed. The first one, which reads the files, is not timed:
// with it in, a slow machine times that one alone.
void BM_PresetPreview_1500x1125(benchmark::State& state) {
    Engine e;
    e.engine.addBackgroundAndMask();
    for (auto _ : state) {
        e.engine.addBackgroundAndMask();
        benchmark::DoNotOptimize(e.engine.pictures().presetImgRef);
    }
}
BENCHMARK(BM_PresetPreview_1500x1125)->Unit(benchmark::kMillisecond)->UseRealTime();

// Slider steps with a background picture of 96 megapixels: each preview looks at the files
// again. Brightness (and contrast) only redo the last step of the picture, opacity the layers
// over the ground as well. Reports the steps' peak resident memory.
void sliderSteps(benchmark::State& state, void (*step)(PresetArguments&, int)) {
    Engine e;
    PresetArguments args = e.engine.arguments();
    args.bgImagepath = bench::largeJpeg();
    e.engine.setArguments(args);
    const bool measured = resetPeakMemory();
    const long baseKb = statusKb("VmRSS");
    e.engine.addBackgroundAndMask(); // the first preview reads the picture
    int n = 0;
    for (auto _ : state) {
        step(args, ++n);
        e.engine.setArguments(args);
        e.engine.addBackgroundAndMask();
    }
    if (measured) state.counters["peak_MB"] = double(statusKb("VmHWM") - baseKb) / 1024.0;
}

void BM_PresetSliderStepBackground96MP(benchmark::State& state) {
    sliderSteps(state, [](PresetArguments& a, int n) { a.brightness = n % 2 ? 0.12 : 0.1; });
}
BENCHMARK(BM_PresetSliderStepBackground96MP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PresetOpacityStepBackground96MP(benchmark::State& state) {
    sliderSteps(state, [](PresetArguments& a, int n) { a.alpha = n % 2 ? 0.85 : 0.9; });
}
BENCHMARK(BM_PresetOpacityStepBackground96MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// A preview whose framed layers, ground and composite are all made again, as after a turn or a
// new photo of the same size: the grey image alternates between two. The files are not read
// again.
void BM_PresetPreviewNewGrey_1500x1125(benchmark::State& state) {
    Engine e;
    const ImageRef greys[2] = {e.model.grayscaleImgRef(), createTurnedImage(createTurnedImage(e.model.grayscaleImgRef(), 1), 1)};
    e.engine.addBackgroundAndMask();
    int n = 0;
    for (auto _ : state) {
        e.model.setGrayscaleImgRef(greys[++n % 2]);
        e.engine.addBackgroundAndMask();
        benchmark::DoNotOptimize(e.engine.pictures().presetImgRef);
    }
}
BENCHMARK(BM_PresetPreviewNewGrey_1500x1125)->Unit(benchmark::kMillisecond)->UseRealTime();

// The share of a preview spent on the two files: reading, then resizing to the grey image.
void BM_PresetReadTextureAndBackground(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(createImageFromPath(files().texture));
        benchmark::DoNotOptimize(createImageFromPath(files().background));
    }
}
BENCHMARK(BM_PresetReadTextureAndBackground)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PresetResizeTextureAndBackground_1500x1125(benchmark::State& state) {
    const ImageRef texture = createImageFromPath(files().texture);
    const ImageRef background = createImageFromPath(files().background);
    for (auto _ : state) {
        benchmark::DoNotOptimize(toNative(createScaledCGImage(texture, 1500, 1125)));
        benchmark::DoNotOptimize(toNative(createScaledCGImage(background, 1500, 1125)));
    }
}
BENCHMARK(BM_PresetResizeTextureAndBackground_1500x1125)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PresetSave_3000x3000(benchmark::State& state) {
    Engine e;
    e.engine.addBackgroundAndMask();
    bench::PeakMemoryMeter peak;
    for (auto _ : state) {
        peak.begin(state);
        ImageRef saved = e.engine.createPresetSaveImageInWidth(3000, 3000);
        benchmark::DoNotOptimize(saved);
        peak.end(state);
        saved.reset();
    }
    state.counters["peak_MB"] = peak.megabytes();
}
BENCHMARK(BM_PresetSave_3000x3000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
