// The image browser loading a folder of 500 photos at once: how long the thumbnails take to
// arrive and the longest the main thread is kept from its event loop meanwhile.

#include "platform/appkit/ImageBrowserThumbnailCache.h"
#include "platform/appkit/ImageBrowserView.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using bench::kPictures;
using bench::pictureFolder;
using bench::pictureName;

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
    if (!bench::haveWidgets()) return state.SkipWithError("needs a widget application");
    const QTemporaryDir& photos = pictureFolder();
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
            const QString name = pictureName(i);
            QFile::link(photos.filePath(name), links.filePath(name));
            source.items.push_back(std::make_shared<PathItem>(links.filePath(name)));
        }
        int loaded = 0;
        QEventLoop loop;
        auto connection = QObject::connect(&ImageBrowserThumbnailCache::shared(), &ImageBrowserThumbnailCache::thumbnailLoaded,
                                           [&](const QString& path) {
                                               if (path.startsWith(links.path()) && ++loaded == kPictures) loop.quit();
                                           });
        QElapsedTimer clock;
        bench::StallMeter stalls;
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);

        clock.start();
        stalls.start();
        view.reloadData();
        view.viewport()->repaint();  // the first paint asks for all 500 thumbnails
        worstFirstPaint = std::max(worstFirstPaint, clock.nsecsElapsed() / 1e6);
        loop.exec();
        const double seconds = clock.nsecsElapsed() / 1e9;
        QElapsedTimer paint;
        paint.start();
        view.viewport()->repaint();  // the last thumbnails drawn: a paint of all 500
        worstFullPaint = std::max(worstFullPaint, paint.nsecsElapsed() / 1e6);
        stalls.stop();
        QObject::disconnect(connection);
        if (loaded != kPictures) state.SkipWithError("thumbnails did not all arrive");
        state.SetIterationTime(seconds);
        worstStall = std::max(worstStall, stalls.longestMs());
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
    const QString path = pictureFolder().filePath(pictureName(0));
    for (auto _ : state) benchmark::DoNotOptimize(decodeImageBrowserThumbnail(path, {63, 63}));
}
BENCHMARK(BM_DecodeThumbnail)->Unit(benchmark::kMicrosecond);

}  // namespace
