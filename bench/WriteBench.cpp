// The picture writer on the sketches the save renders make, beside OpenCV writing the same
// 3-channel 8-bit picture at the same JPEG quality or zlib level, in the same run:
// - a JPEG at 0.9 of a 3000 x 2000 opaque sketch, and a PNG of a 3000 x 3000 one: the whole
//   write (x_opencv; ours also flushes the file to disk, OpenCV's does not) and the encoding
//   alone in memory (x_opencv_encode);
// - the writer as it was (the picture copied whole into Qt's straight 32-bit form, then Qt's
//   JPEG or PNG writer at its defaults): the "before" of the two above;
// - PNG at each zlib level over a corpus of sketches (classic default, classic with moisture and
//   colorize, preset, each from three photo-like pictures): time and size against the PNG the
//   old writer made (size_vs_before).
#include "Control/IMEffectController.h"
#include "Control/PresetControl.h"
#include "Model/SketchImageModel.h"
#include "Model/Utilities.h"
#include "platform/foundation/Resources.h"
#include "platform/imageio/AtomicWrite.h"
#include "platform/imageio/ImageIO.h"
#include "platform/imageio/JpegWriter.h"
#include "platform/imageio/PngWriter.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::msSince;

// A portrait-like photo: a soft face-coloured oval on a smooth backdrop, hair-like strands, grain.
ImageRef portraitLike(int w, int h) {
    MutableImageRef img = PixelImage::create(w, h, PixelLayout::Native);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double u = double(x) / w - 0.5, v = double(y) / h - 0.45;
            const double face = std::exp(-(u * u / 0.04 + v * v / 0.09) * 2.0);
            const double strands = 0.5 + 0.5 * std::sin(x * 0.35 + 6 * std::sin(y * 0.01));
            const bool hair = v < -0.18 && std::abs(u) < 0.3;
            const int n = int((x * 2654435761u ^ y * 40503u) >> 28) - 8;
            auto c = [&](double base) { return uint8_t(std::clamp(int(base) + n, 0, 255)); };
            const double r = hair ? 40 + 30 * strands : 90 + 140 * face, g = hair ? 30 + 20 * strands : 100 + 90 * face,
                         b = hair ? 25 + 10 * strands : 120 + 60 * face;
            img->setPixel(x, y, {c(r), c(g), c(b), 255});
        }
    return img;
}

// A landscape-like photo: sky gradient, a textured hillside with foliage-like detail, a lake.
ImageRef landscapeLike(int w, int h) {
    MutableImageRef img = PixelImage::create(w, h, PixelLayout::Native);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double ridge = h * (0.4 + 0.08 * std::sin(x * 0.004) + 0.03 * std::sin(x * 0.031));
            const uint32_t hash = (x * 73856093u) ^ (y * 19349663u);
            const int n = int(hash * 2654435761u >> 27) - 16;
            Pixel p;
            if (y < ridge) {
                p = {uint8_t(120 + 60 * y / h), uint8_t(160 + 40 * y / h), 230, 255};
            } else if (y < 0.8 * h) {
                const double leaves = std::sin(x * 0.21) * std::sin(y * 0.17) + std::sin((x + y) * 0.05);
                p = {uint8_t(std::clamp(50 + int(30 * leaves) + 2 * n, 0, 255)),
                     uint8_t(std::clamp(90 + int(40 * leaves) + 2 * n, 0, 255)),
                     uint8_t(std::clamp(40 + int(20 * leaves) + n, 0, 255)), 255};
            } else {
                const double ripple = std::sin(y * 0.9 + std::sin(x * 0.02) * 3);
                p = {uint8_t(60 + 20 * ripple), uint8_t(100 + 20 * ripple), uint8_t(150 + 30 * ripple), 255};
            }
            img->setPixel(x, y, p);
        }
    return img;
}

// The window's engines after a photo was opened, with the built-in preset layers.
struct Engines {
    QTemporaryDir dir;
    SketchImageModel model;
    IMEffectController classic;
    PresetControl preset;

    explicit Engines(const ImageRef& photo) {
        const std::string path = dir.filePath("photo.jpg").toStdString();
        if (!writeImage(photo, path, ImageFormat::JPEG, 0.9)) std::abort();
        model.setImagepath(path);
        model.initAllImages();
        model.setScale(1.0);
        classic.sketchModel = &model;
        preset.sketchModel = &model;
        const std::string resources = resourcePath();
        preset.setMbanImgRef(createImageFromPath(resources + "/mask.jpg"));
        preset.setArguments({0.9, 0.1, 1.2, resources + "/SketchMask.bundle/01-paper-grain.jpg",
                             resources + "/SketchBg.bundle/02-cream-laid.jpg"});
        preset.addBackgroundAndMask();
    }
};

enum Render { ClassicDefault, ClassicMoistureColorize, Preset };

ImageRef render(Engines& e, Render kind, int w, int h) {
    if (kind == Preset) return e.preset.createPresetSaveImageInWidth(w, h);
    SketchArguments args;
    args.isMoisture = args.isColorize = kind == ClassicMoistureColorize;
    e.classic.setArguments(args);
    return e.classic.createSaveSketchImageInWidth(w, h);
}

// The sketches of the corpus at w x h: the three renders of each of the three photos.
const std::vector<ImageRef>& corpus(int w, int h) {
    static std::map<std::pair<int, int>, std::vector<ImageRef>> made;
    std::vector<ImageRef>& sketches = made[{w, h}];
    if (sketches.empty()) {
        for (const ImageRef& photo : {bench::photoLike(w, h), portraitLike(w, h), landscapeLike(w, h)}) {
            Engines engines(photo);
            for (Render kind : {ClassicDefault, ClassicMoistureColorize, Preset}) {
                ImageRef sketch = render(engines, kind, w, h);
                if (!sketch) std::abort();
                sketches.push_back(std::move(sketch));
            }
        }
    }
    return sketches;
}

// The classic sketch, default settings, of the first photo at w x h: the picture the writes
// below time.
const ImageRef& firstSketch(int w, int h) {
    static std::map<std::pair<int, int>, ImageRef> made;
    ImageRef& sketch = made[{w, h}];
    if (!sketch) {
        Engines engines(bench::photoLike(w, h));
        sketch = render(engines, ClassicDefault, w, h);
        if (!sketch) std::abort();
    }
    return sketch;
}

// The writer as it was: the whole picture in Qt's straight 32-bit form, then Qt's writer.
QByteArray encodedAsBefore(const ImageRef& img, const char* format, int quality) {
    const ImageRef native = toNative(img);
    const QImage premultiplied(native->data(), native->width(), native->height(), native->bytesPerRow(),
                               QImage::Format_ARGB32_Premultiplied);
    const QImage straight = premultiplied.convertToFormat(QImage::Format_ARGB32);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0) writer.setQuality(quality);
    if (!writer.write(straight)) std::abort();
    return bytes;
}

// The CPU time of the whole process, in milliseconds: on a busy machine wall time says more of
// the neighbours than of the code.
double cpuMsNow() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

#ifdef DRAWLIGHT_HAVE_OPENCV
// The same picture as OpenCV writes it: three 8-bit channels, B, G, R.
cv::Mat openCVRgb(const ImageRef& img) {
    cv::Mat bgr;
    cv::cvtColor(bench::openCVView(toNative(img)), bgr, cv::COLOR_BGRA2BGR);
    return bgr;
}
#endif

// One write of the sketch beside OpenCV's of the same picture; args: 0 JPEG at 0.9, 1 PNG.
void BM_Write(benchmark::State& state) {
    const bool png = state.range(0) == 1;
    const int w = 3000, h = png ? 3000 : 2000;
    const ImageRef sketch = firstSketch(w, h);
    const std::string ours = folder().filePath(png ? "ours.png" : "ours.jpg").toStdString();
    const std::string theirs = folder().filePath(png ? "opencv.png" : "opencv.jpg").toStdString();
    bench::Yardstick yardstick;
    std::vector<double> encodeMs, openCVEncodeMs;
#ifdef DRAWLIGHT_HAVE_OPENCV
    const cv::Mat bgr = openCVRgb(sketch);
    const std::vector<int> params = png ? std::vector<int>{cv::IMWRITE_PNG_COMPRESSION, savedPngLevel()}
                                        : std::vector<int>{cv::IMWRITE_JPEG_QUALITY, 90};
#endif
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!writeImage(sketch, ours, png ? ImageFormat::PNG : ImageFormat::JPEG, 0.9))
            state.SkipWithError("not written");
        const double ms = msSince(start);
        state.SetIterationTime(ms / 1e3);
        yardstick.ours(ms);
        // The encoding alone, without the file's write and flush.
        start = std::chrono::steady_clock::now();
        QByteArray bytes;
        if (png) encodePng(*sketch, bytes);
        else encodeJpeg(*sketch, 90, bytes);
        encodeMs.push_back(msSince(start));
#ifdef DRAWLIGHT_HAVE_OPENCV
        start = std::chrono::steady_clock::now();
        if (!cv::imwrite(theirs, bgr, params)) state.SkipWithError("OpenCV wrote nothing");
        yardstick.theirs(msSince(start));
        start = std::chrono::steady_clock::now();
        std::vector<uchar> encoded;
        cv::imencode(png ? ".png" : ".jpg", bgr, encoded, params);
        openCVEncodeMs.push_back(msSince(start));
#endif
    }
    yardstick.report(state);
    state.counters["encode_ms"] = bench::median(encodeMs);
    if (!openCVEncodeMs.empty()) {
        state.counters["opencv_encode_ms"] = bench::median(openCVEncodeMs);
        state.counters["x_opencv_encode"] = bench::median(encodeMs) / bench::median(openCVEncodeMs);
    }
    state.counters["file_MB"] = double(QFileInfo(QString::fromStdString(ours)).size()) / (1 << 20);
#ifdef DRAWLIGHT_HAVE_OPENCV
    state.counters["opencv_file_MB"] = double(QFileInfo(QString::fromStdString(theirs)).size()) / (1 << 20);
#endif
    state.SetLabel(png ? "PNG 3000x3000" : "JPEG 0.9 3000x2000");
}
BENCHMARK(BM_Write)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The writer as it was, on the same sketches (one iteration: the PNG takes seconds).
void BM_WriteAsBefore(benchmark::State& state) {
    const bool png = state.range(0) == 1;
    const ImageRef sketch = firstSketch(3000, png ? 3000 : 2000);
    const std::string path = folder().filePath(png ? "before.png" : "before.jpg").toStdString();
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray bytes = encodedAsBefore(sketch, png ? "png" : "jpeg", png ? -1 : 90);
        if (!writeFileAtomically(path, bytes.constData(), size_t(bytes.size()))) state.SkipWithError("not written");
        size = bytes.size();
    }
    state.counters["file_MB"] = double(size) / (1 << 20);
    state.SetLabel(png ? "PNG 3000x3000" : "JPEG 0.9 3000x2000");
}
BENCHMARK(BM_WriteAsBefore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// PNG encoding over the corpus at zlib level range(0): time per sketch (wall and, steadier on a
// busy machine, the process's CPU, which counts every core) and the size against the old
// writer's file of the same sketch, on average and at worst.
void BM_PngLevel(benchmark::State& state) {
    const std::vector<ImageRef>& sketches = corpus(3000, 3000);
    static std::vector<qsizetype> before;
    static double beforeCpuMs = 0;
    if (before.empty()) {
        std::vector<double> cpu;
        for (const ImageRef& s : sketches) {
            const double start = cpuMsNow();
            before.push_back(encodedAsBefore(s, "png", -1).size());
            cpu.push_back(cpuMsNow() - start);
        }
        beforeCpuMs = bench::median(cpu);
    }
    std::vector<double> ms, cpuMs;
    double size = 0, worst = 0;
    for (auto _ : state) {
        size = 0;
        worst = 0;
        for (size_t i = 0; i < sketches.size(); ++i) {
            QByteArray bytes;
            const auto start = std::chrono::steady_clock::now();
            const double cpu = cpuMsNow();
            encodePng(*sketches[i], bytes, nullptr, int(state.range(0)));
            cpuMs.push_back(cpuMsNow() - cpu);
            ms.push_back(msSince(start));
            size += double(bytes.size()) / double(before[i]);
            worst = std::max(worst, double(bytes.size()) / double(before[i]));
        }
    }
    state.counters["ms_per_sketch"] = bench::median(ms);
    state.counters["cpu_ms_per_sketch"] = bench::median(cpuMs);
    state.counters["before_cpu_ms"] = beforeCpuMs;
    state.counters["size_vs_before"] = size / double(sketches.size());
    state.counters["worst_size_vs_before"] = worst;
}
BENCHMARK(BM_PngLevel)->DenseRange(1, 9)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
