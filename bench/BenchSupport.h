#pragma once
// What several benchmarks share: a photo-like picture, the process's resident memory, a widget
// application, a folder of pictures, a meter of the main thread's longest stall, and the OpenCV
// yardsticks timed beside the application in the same run, each doing exactly the work of the
// path it stands beside.

#include "Model/Limits.h"
#include "platform/graphics/PixelImage.h"
#include "platform/imageio/ImageIO.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QSize>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#ifdef DRAWLIGHT_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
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

// The peak resident memory of the timed work, above the resident size at its start, over every
// iteration; read between begin() and end() with the timing paused. -1 where the kernel will not
// restart its high-water mark. What earlier work left resident (pools, the allocator's free
// memory) hides part of it: the figure for memory is the peak of a fresh process
// (bench/FreshProcess.h).
class PeakMemoryMeter {
public:
    void begin(benchmark::State& state) {
        state.PauseTiming();
        measured_ = resetPeakMemory();
        beforeKb_ = statusKb("VmRSS");
        state.ResumeTiming();
    }
    void end(benchmark::State& state) {
        state.PauseTiming();
        if (measured_) peakKb_ = std::max(peakKb_, statusKb("VmHWM") - beforeKb_);
        state.ResumeTiming();
    }
    double megabytes() const { return peakKb_ < 0 ? -1.0 : double(peakKb_) / 1024.0; }

private:
    bool measured_ = false;
    long beforeKb_ = 0, peakKb_ = -1;
};

// The one application of the program, a widget one (the window's benchmarks need it), made once
// when none runs yet. Every benchmark that needs an event loop asks for it here.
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

inline double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// How long f takes, in milliseconds.
template <class F> double timedMs(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return msSince(start);
}

inline double median(std::vector<double> samples) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const size_t m = samples.size() / 2;
    return samples.size() % 2 ? samples[m] : (samples[m - 1] + samples[m]) / 2;
}

// The engine and its yardstick timed in turn, iteration by iteration, so that both see the same
// load of a shared machine. Counters: each one's median and the ratio of the medians.
class Yardstick {
public:
    void ours(double ms) { ours_.push_back(ms); }
    // The same, taken as the iteration's time too (benchmarks on manual time).
    void ours(benchmark::State& state, double ms) {
        state.SetIterationTime(ms / 1e3);
        ours(ms);
    }
    void theirs(double ms) { theirs_.push_back(ms); }
    void report(benchmark::State& state) const {
        state.counters["ours_ms"] = median(ours_);
        if (theirs_.empty()) return;
        state.counters["opencv_ms"] = median(theirs_);
        state.counters["x_opencv"] = median(ours_) / std::max(median(theirs_), 1e-6);
    }

private:
    std::vector<double> ours_, theirs_;
};

#ifdef DRAWLIGHT_HAVE_OPENCV
// The classic sketch written plainly with OpenCV, stage by stage as the application draws it with
// its default parameters (no moisture, no colorize, a black pen on a white ground, brightness
// -0.1, contrast 1), so that a yardstick runs exactly the stages of the path it stands beside and
// nothing more. The grey stays one channel until the pen colour makes three. Its matrices live as
// long as it does, as a program running the pipeline again would keep them, so that the
// yardstick does not hang on how the C library happens to hand out fresh memory.
struct OpenCVSketch {
    cv::Scalar pen{0, 0, 0};          // B, G, R
    cv::Scalar ground{255, 255, 255}; // B, G, R
    double brightness = -0.1, contrast = 1.0;
    cv::Mat grey, inverse, eroded, top, sketch, planes[3], composed, adjusted, finished;
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, {3, 3});

    // A load's grey and inverse, from B, G, R or B, G, R, A pixels.
    void greyAndInverse(const cv::Mat& colour) {
        cv::cvtColor(colour, grey, colour.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
        cv::bitwise_not(grey, inverse);
    }
    // The pen-size stage: the inverse eroded n times, then the dodge.
    void penSize(int erosions) {
        if (erosions > 0)
            cv::erode(inverse, eroded, square, {-1, -1}, erosions);
        else
            inverse.copyTo(eroded);
        dodge();
    }
    // The grey colour-dodged with the eroded inverse, which divides the grey by its
    // neighbourhood's maximum (255 - the eroded inverse).
    void dodge() {
        cv::bitwise_not(eroded, top);
        cv::divide(grey, top, sketch, 255.0);
    }
    // The pen colour where the sketch is dark, on the plain ground: three channels, each
    // pen + (ground - pen) * sketch / 255.
    void strokesOnGround() {
        for (int c = 0; c < 3; ++c) sketch.convertTo(planes[c], CV_8U, (ground[c] - pen[c]) / 255.0, pen[c]);
        cv::merge(planes, 3, composed);
    }
    // Brightness and contrast, ((c + b) - 0.5) * k + 0.5, into the finished picture: four
    // channels, opaque, for the window; three for a file.
    const cv::Mat& colorControls(int channels) {
        const double k = contrast, offset = 255.0 * ((brightness - 0.5) * k + 0.5);
        if (channels == 3) {
            composed.convertTo(finished, CV_8U, k, offset);
        } else {
            composed.convertTo(adjusted, CV_8U, k, offset);
            cv::cvtColor(adjusted, finished, cv::COLOR_BGR2BGRA);
        }
        return finished;
    }
    // A whole pass from a photo: grey, inverse, erosion, dodge, pen colour, brightness and
    // contrast, in `channels` channels.
    const cv::Mat& operator()(const cv::Mat& colour, int erosions, int channels = 4) {
        greyAndInverse(colour);
        penSize(erosions);
        strokesOnGround();
        return colorControls(channels);
    }
};

// A Native picture's pixels (B, G, R, A in memory) as an OpenCV matrix, without a copy.
inline cv::Mat openCVView(const ImageRef& picture) {
    return cv::Mat(picture->height(), picture->width(), CV_8UC4, const_cast<uint8_t*>(picture->data()),
                   size_t(picture->bytesPerRow()));
}

// Loading a photo the plain way: read the file (a JPEG as reduced by its own decoder as the
// fitted size allows, as the application reads it), fit it into the working side as the model does,
// and make its grey and inverse. `full` is the photo's size.
inline void openCVLoad(OpenCVSketch& sketch, const std::string& path, QSize full) {
    const double fit = std::min({1.0, double(kWorkingSide) / full.width(), double(kWorkingSide) / full.height()});
    int mode = cv::IMREAD_COLOR;
    for (auto [k, reduced] : {std::pair{8, cv::IMREAD_REDUCED_COLOR_8}, {4, cv::IMREAD_REDUCED_COLOR_4},
                              {2, cv::IMREAD_REDUCED_COLOR_2}})
        if ((full.width() + k - 1) / k >= full.width() * fit && (full.height() + k - 1) / k >= full.height() * fit) {
            mode = reduced;
            break;
        }
    cv::Mat photo = cv::imread(path, mode);
    const cv::Size fitted(int(full.width() * fit), int(full.height() * fit));
    if (photo.size() != fitted) {
        cv::Mat resized;
        cv::resize(photo, resized, fitted, 0, 0, cv::INTER_AREA);
        photo = resized;
    }
    sketch.greyAndInverse(photo);
}

// Opening a photo the plain way: the load, then the pass with its erosion into the four channels
// the window shows.
inline void openCVOpen(OpenCVSketch& sketch, const std::string& path, QSize full, int erosions) {
    openCVLoad(sketch, path, full);
    sketch.penSize(erosions);
    sketch.strokesOnGround();
    sketch.colorControls(4);
}

// The zlib level of the application's PNG files: its writer gives Qt no quality, which leaves
// libpng's default.
constexpr int kPngZlibLevel = 6;

// A classic save the plain way: the photo read (`readMode` may let the decoder reduce it), the
// pass with pen size 3 into three channels, the file written (JPEG at quality 90, or PNG at the
// application's zlib level).
inline bool openCVSave(OpenCVSketch& sketch, const std::string& photo, const std::string& out, bool png,
                       int readMode = cv::IMREAD_COLOR) {
    const cv::Mat& finished = sketch(cv::imread(photo, readMode), 3, 3);
    const std::vector<int> params = png ? std::vector<int>{cv::IMWRITE_PNG_COMPRESSION, kPngZlibLevel}
                                        : std::vector<int>{cv::IMWRITE_JPEG_QUALITY, 90};
    return cv::imwrite(out, finished, params);
}
#endif

} // namespace bench
