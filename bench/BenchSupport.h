#pragma once
// What several benchmarks share: a photo-like picture, the process's resident memory, a widget
// application, a folder of pictures and a meter of the main thread's longest stall.

#include "platform/graphics/PixelImage.h"
#include "platform/imageio/ImageIO.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#ifdef DRAWLIGHT_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace bench {

// Gradients, hard-edged shapes and sensor-like noise: a photo as far as the pipeline can tell.
inline ImageRef photoLike(int w, int h) {
    MutableImageRef img = PixelImage::create(w, h, PixelLayout::Native);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int n = int((x * 73856093u ^ y * 19349663u) * 2654435761u >> 27) - 16;
            const bool disc = std::hypot(x - 0.3 * w, y - 0.6 * h) < 0.2 * h;
            const bool bar = x > 0.55 * w && x < 0.8 * w && y > 0.2 * h && y < 0.5 * h;
            const double shade = disc ? 0.45 : bar ? 1.3 : 1.0;
            auto c = [&](double v) { return uint8_t(std::clamp(int(shade * v) + n, 0, 255)); };
            img->setPixel(x, y, {c(70 + 120.0 * x / w), c(50 + 150.0 * y / h), c(90 + 60.0 * (x + y) / (w + h)), 255});
        }
    return img;
}

// A 12000 x 8000 photo-like JPEG (96 megapixels, as a large camera's), written once; the large
// photo of the save benchmarks and the large background picture of the slider steps.
inline const std::string& largeJpeg() {
    static QTemporaryDir dir;
    static std::string path;
    if (path.empty()) {
        const std::string file = dir.filePath("large.jpg").toStdString();
        if (!writeImage(photoLike(12000, 8000), file, ImageFormat::JPEG, 0.9)) std::abort();
        path = file;
    }
    return path;
}

#ifdef DRAWLIGHT_HAVE_OPENCV
// The classic math written plainly with OpenCV, the yardstick: grey, invert, erode (when
// erosions > 0), dodge by division, blur, multiply, then brightness as a bias.
inline void openCVSketch(const cv::Mat& bgra, int erosions, cv::Mat& out) {
    cv::Mat grey, inverse, dodge, blur;
    cv::cvtColor(bgra, grey, cv::COLOR_BGRA2GRAY);
    cv::bitwise_not(grey, inverse);
    if (erosions > 0)
        cv::erode(inverse, inverse, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}), {-1, -1}, erosions);
    cv::bitwise_not(inverse, inverse); // 255 - eroded: the neighbourhood maximum
    cv::divide(grey, inverse, dodge, 255.0);
    cv::GaussianBlur(dodge, blur, {0, 0}, 10.0);
    cv::multiply(dodge, blur, dodge, 1.0 / 255.0);
    dodge.convertTo(out, CV_8U, 1.0, -0.1 * 255.0);
}
#endif

// Repetitions of a benchmark reported as their median, mean, minimum and maximum.
inline benchmark::internal::Benchmark* withSpread(benchmark::internal::Benchmark* b) {
    return b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

// Resident memory in kB from /proc/self/status ("VmRSS" now, "VmHWM" the high-water mark).
inline long statusKb(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    return -1;
}

// Starts the high-water mark afresh at the current resident size, so earlier benchmarks do not
// count; false where the kernel refuses.
inline bool resetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

// A widget application for the browser benchmarks, made once when none runs yet.
inline bool haveWidgets() {
    static int argc = 1;
    static char name[] = "drawlight_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

constexpr int kPictures = 500;

inline QString pictureName(int i) { return QString("pic%1.jpg").arg(i, 3, 10, QChar('0')); }

// kPictures photo-like JPEGs of 640 x 480 (gradients with grain), made once.
inline const QTemporaryDir& pictureFolder() {
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        QImage image(640, 480, QImage::Format_RGB32);
        QRandomGenerator random(11);
        for (int i = 0; i < kPictures; ++i) {
            for (int y = 0; y < image.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    row[x] = qRgb((x / 3 + i) & 255, (y / 2 + int(random.bounded(20))) & 255, (x + y + i * 5) / 5 & 255);
            }
            image.save(dir.filePath(pictureName(i)), "JPEG", 85);
        }
        made = true;
    }
    return dir;
}

// The longest the main thread is kept from its event loop: a tick every 5 ms, the largest gap
// between ticks. onTick, if given, runs at every tick.
class StallMeter {
public:
    explicit StallMeter(std::function<void()> onTick = {}) {
        ticker_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker_, &QTimer::timeout, [this, onTick] {
            longest_ = std::max(longest_, sinceTick_.nsecsElapsed() / 1e6);
            sinceTick_.restart();
            if (onTick) onTick();
        });
    }
    void start() {
        sinceTick_.start();
        ticker_.start(5);
    }
    void stop() { ticker_.stop(); }
    double longestMs() const { return longest_; }

private:
    QTimer ticker_;
    QElapsedTimer sinceTick_;
    double longest_ = 0;
};

} // namespace bench
