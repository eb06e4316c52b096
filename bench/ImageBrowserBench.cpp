// The image browser loading a folder of 500 photos at once: how long the thumbnails take to
// arrive and the longest the main thread is kept from its event loop meanwhile.

#include "platform/appkit/ImageBrowserThumbnailCache.h"
#include "platform/appkit/ImageBrowserView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kPictures = 500;

QApplication& application() {
    static int argc = 1;
    static char name[] = "drawlight_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// 500 photo-like JPEGs of 800 x 600 (smooth gradients with grain), made once.
const QTemporaryDir& photoFolder() {
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        QImage image(800, 600, QImage::Format_RGB32);
        QRandomGenerator random(7);
        for (int i = 0; i < kPictures; ++i) {
            for (int y = 0; y < image.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    const int grain = int(random.bounded(24));
                    row[x] = qRgb((x / 4 + i) & 255, (y / 3 + grain) & 255, (x + y + i * 7) / 6 & 255);
                }
            }
            image.save(dir.filePath(QString("photo%1.jpg").arg(i, 3, 10, QChar('0'))), "JPEG", 85);
        }
        made = true;
    }
    return dir;
}

struct PathItem : ImageBrowserItem {
    explicit PathItem(QString p) : path(std::move(p)) {}
    QString imageRepresentationType() const override { return ImageBrowserPathRepresentationType; }
    QString imageRepresentation() const override { return path; }
    QString imageUID() const override { return path; }
    QString path;
};

struct Source : ImageBrowserDataSource {
    std::size_t numberOfItemsInImageBrowser(ImageBrowserView*) override { return items.size(); }
    std::shared_ptr<ImageBrowserItem> imageBrowserItemAtIndex(ImageBrowserView*, std::size_t i) override { return items[i]; }
    std::vector<std::shared_ptr<ImageBrowserItem>> items;
};

void BM_BrowserLoads500Photos(benchmark::State& state) {
    application();
    const QTemporaryDir& photos = photoFolder();
    ImageBrowserView view;
    Source source;
    view.setDataSource(&source);
    view.setCellSize({75, 75});
    view.setIntercellSpacing({10, 10});
    view.resize(2200, 1800);  // every cell on screen, so every thumbnail is asked for
    view.show();
    // Opening the window (its first expose and backing store) is not what is measured.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    double worstStall = 0, worstFirstPaint = 0, worstFullPaint = 0;
    int round = 0;
    for (auto _ : state) {
        // Fresh paths every round (links to the same photos), so nothing comes from the cache.
        QTemporaryDir links;
        source.items.clear();
        for (int i = 0; i < kPictures; ++i) {
            const QString name = QString("photo%1.jpg").arg(i, 3, 10, QChar('0'));
            QFile::link(photos.filePath(name), links.filePath(name));
            source.items.push_back(std::make_shared<PathItem>(links.filePath(name)));
        }
        int loaded = 0;
        QEventLoop loop;
        auto connection = QObject::connect(&ImageBrowserThumbnailCache::shared(), &ImageBrowserThumbnailCache::thumbnailLoaded,
                                           [&](const QString& path) {
                                               if (path.startsWith(links.path()) && ++loaded == kPictures) loop.quit();
                                           });
        // A tick every 5 ms; the largest gap between ticks is the longest stall.
        QElapsedTimer clock, sinceTick;
        double stall = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            stall = std::max(stall, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
        });
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);

        clock.start();
        sinceTick.start();
        ticker.start(5);
        view.reloadData();
        view.viewport()->repaint();  // the first paint asks for all 500 thumbnails
        worstFirstPaint = std::max(worstFirstPaint, clock.nsecsElapsed() / 1e6);
        loop.exec();
        const double seconds = clock.nsecsElapsed() / 1e9;
        QElapsedTimer paint;
        paint.start();
        view.viewport()->repaint();  // the last thumbnails drawn: a paint of all 500
        worstFullPaint = std::max(worstFullPaint, paint.nsecsElapsed() / 1e6);
        ticker.stop();
        QObject::disconnect(connection);
        if (loaded != kPictures) state.SkipWithError("thumbnails did not all arrive");
        state.SetIterationTime(seconds);
        worstStall = std::max(worstStall, stall);
        ++round;
    }
    state.counters["max_stall_ms"] = worstStall;
    state.counters["first_paint_ms"] = worstFirstPaint;
    state.counters["full_paint_ms"] = worstFullPaint;
    state.counters["threads"] = ImageBrowserThumbnailCache::shared().threadCount();
    state.counters["photos_per_s"] = benchmark::Counter(double(kPictures) * round, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BrowserLoads500Photos)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// One thumbnail decode of an 800 x 600 JPEG into a 75 x 75 cell, on the calling thread.
void BM_DecodeThumbnail(benchmark::State& state) {
    const QString path = photoFolder().filePath("photo000.jpg");
    for (auto _ : state) benchmark::DoNotOptimize(decodeImageBrowserThumbnail(path, {63, 63}));
}
BENCHMARK(BM_DecodeThumbnail)->Unit(benchmark::kMicrosecond);

}  // namespace
