// Filters and photo decoding at the preview size and the largest save size.
#include "platform/filters/Filters.h"
#include "platform/imageio/ImageIO.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#ifdef DRAWLIGHT_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

#include <cmath>
#include <cstring>
#include <string>

namespace {

// A photo-like picture: smooth gradients with fine detail, so neither filter nor codec meets
// a trivial case.
QImage photoLike(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int r = (x * 255 / w + ((x * 7 + y * 13) % 23)) & 255;
            const int g = (y * 255 / h + int(40 * std::sin(x * 0.05))) & 255;
            const int b = ((x + y) * 3 + ((x * y) % 17)) & 255;
            row[x] = qRgb(r, g, b);
        }
    }
    return img;
}

ImageRef pixelImage(int w, int h) {
    const QImage img = photoLike(w, h);
    auto out = PixelImage::create(w, h, PixelLayout::Native);
    for (int y = 0; y < h; ++y) std::memcpy(out->mutableRow(y), img.constScanLine(y), size_t(w) * 4);
    return out;
}

void BM_GaussianBlur(benchmark::State& state) {
    const ImageRef img = pixelImage(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(gaussianBlur(img, 10.0f));
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_GaussianBlur)->Args({1500, 1125})->Args({3000, 3000})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_ColorControls(benchmark::State& state) {
    const ImageRef img = pixelImage(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(colorControls(img, -0.1f, 1.2f));
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_ColorControls)->Args({1500, 1125})->Args({3000, 3000})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

#ifdef DRAWLIGHT_HAVE_OPENCV
// The yardstick: OpenCV's blur with the same kernel reach (three standard deviations) and a
// transparent outside, into a new picture each time as ours.
void BM_OpenCVGaussianBlur(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    QImage img = photoLike(w, h);
    const cv::Mat src(h, w, CV_8UC4, img.bits(), size_t(img.bytesPerLine()));
    for (auto _ : state) {
        cv::Mat dst;
        cv::GaussianBlur(src, dst, cv::Size(61, 61), 10.0, 10.0, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(dst.data);
    }
}
BENCHMARK(BM_OpenCVGaussianBlur)->Args({1500, 1125})->Args({3000, 3000})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
#endif

// Writes the photo once per benchmark; an empty path when it could not be written.
QString writePhoto(const QTemporaryDir& dir, const char* format, int w, int h) {
    const QString path = dir.filePath(QStringLiteral("photo.") + format);
    return photoLike(w, h).save(path, format, 90) ? path : QString();
}

void BM_ReadFirstImage(benchmark::State& state, const char* format, int w, int h) {
    QTemporaryDir dir;
    const std::string path = writePhoto(dir, format, w, h).toStdString();
    if (path.empty()) return state.SkipWithError("could not write the test photo");
    for (auto _ : state) {
        ImageRef img = readFirstImage(path);
        if (!img) state.SkipWithError("could not read the test photo");
        benchmark::DoNotOptimize(img);
    }
}

// The yardstick for the reader: Qt's own decode of the same file, without our checks and copy.
void BM_QImageReader(benchmark::State& state, const char* format, int w, int h) {
    QTemporaryDir dir;
    const QString path = writePhoto(dir, format, w, h);
    if (path.isEmpty()) return state.SkipWithError("could not write the test photo");
    for (auto _ : state) {
        QImageReader reader(path);
        benchmark::DoNotOptimize(reader.read());
    }
}

#define READ_BENCHMARK(fn, name, format, w, h) \
    BENCHMARK_CAPTURE(fn, name, format, w, h)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()
READ_BENCHMARK(BM_ReadFirstImage, jpeg_6000x4000, "jpg", 6000, 4000);
READ_BENCHMARK(BM_QImageReader, jpeg_6000x4000, "jpg", 6000, 4000);
READ_BENCHMARK(BM_ReadFirstImage, png_1500x1125, "png", 1500, 1125);
READ_BENCHMARK(BM_QImageReader, png_1500x1125, "png", 1500, 1125);

} // namespace
