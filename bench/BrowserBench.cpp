// A folder of 500 pictures added to a picture browser at once, through its add action: how long
// until the items are shown and every thumbnail has arrived, and the longest the main thread is
// kept from its event loop meanwhile (listing, the update, painting, thumbnails coming back).

#include "Control/MaskBrowserController.h"
#include "platform/appkit/ImageBrowserThumbnailCache.h"
#include "views/MaskBrowserView.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using bench::haveWidgets;
using bench::kPictures;
using bench::pictureFolder;
using bench::pictureName;

void BM_BrowserAddsAFolderOf500Pictures(benchmark::State& state) {
    if (!haveWidgets()) return state.SkipWithError("needs a widget application");
    const QTemporaryDir& pictures = pictureFolder();
    QTemporaryDir resources;  // no built-in folder: the browser starts empty
    setResourcePath(resources.path().toStdString());

    MaskBrowserView view;
    MaskBrowserController controller;
    controller._imageBrowser = &view;
    controller.backdrop = &view;
    view.setDataSource(&controller);
    view.setDelegate(&controller);
    view.setDraggingDestination(&controller);
    view.resize(state.range(0), state.range(1));
    view.show();
    controller.awakeFromNib();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    double worstStall = 0, worstListing = 0;
    for (auto _ : state) {
        // Fresh paths every round (links to the same pictures), so no thumbnail is cached.
        QTemporaryDir links;
        for (int i = 0; i < kPictures; ++i) {
            const QString name = pictureName(i);
            QFile::link(pictures.filePath(name), links.filePath(name));
        }
        setOpenPanelResponder([&](const OpenPanelSettings&) { return std::vector<std::string>{links.path().toStdString()}; });
        const std::size_t before = controller._images.size();

        int loaded = 0;
        QEventLoop loop;
        auto connection = QObject::connect(&ImageBrowserThumbnailCache::shared(), &ImageBrowserThumbnailCache::thumbnailLoaded,
                                           [&](const QString& path) {
                                               if (path.startsWith(links.path())) ++loaded;
                                           });
        QElapsedTimer clock;
        double listing = 0;
        bench::StallMeter stalls([&] {
            if (listing == 0 && controller._images.size() == before + kPictures) listing = clock.nsecsElapsed() / 1e6;
            // Done when every cell on screen has its thumbnail.
            std::size_t onScreen = 0;
            for (std::size_t i = before; i < controller._images.size(); ++i)
                onScreen += view.itemFrameAtIndex(i).intersects(view.bounds());
            if (listing > 0 && loaded >= int(onScreen)) loop.quit();
        });
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);

        clock.start();
        stalls.start();
        controller.addImageButtonClicked();
        loop.exec();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        stalls.stop();
        QObject::disconnect(connection);
        if (listing == 0) state.SkipWithError("the folder was not shown");
        worstStall = std::max(worstStall, stalls.longestMs());
        worstListing = std::max(worstListing, listing);
        // The next round starts from an empty browser.
        controller._images.clear();
        view.reloadData();
    }
    setOpenPanelResponder({});
    setResourcePath("");
    state.counters["max_stall_ms"] = worstStall;
    state.counters["listed_ms"] = worstListing;
}
// The settings panel's browser size, and a view large enough to show all 500 cells at once.
BENCHMARK(BM_BrowserAddsAFolderOf500Pictures)
    ->Args({211, 262})
    ->Args({2200, 1800})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
