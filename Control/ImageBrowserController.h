#pragma once
// What the three picture browsers' controllers share: the view's data source, delegate and
// dragging destination over a list of path items, filled from folders listed on loader threads,
// from the add action's open panel and from drops. Each controller adds what it hands to its
// engine after an update and on a change of selection.
//
// Threads: loader threads only list folders and stage items; everything else runs on the main
// thread. A loader hands the update to the main thread without waiting for it, and an update
// that arrives after its controller is gone is dropped.

#include "Control/ViewOutlets.h"
#include "platform/appkit/Drops.h"
#include "platform/appkit/FloatSlider.h"
#include "platform/appkit/ImageBrowserView.h"
#include "platform/appkit/OpenPanel.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Resources.h"
#include "platform/foundation/WorkerThread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

template <class Item>
class ImageBrowserController : public ImageBrowserDataSource,
                               public ImageBrowserDelegate,
                               public ImageBrowserDraggingDestination {
public:
    // Outlets (not owned): the browser view, and the same view as it sets up its background.
    ImageBrowserView* _imageBrowser = nullptr;
    BrowserBackdrop* backdrop = nullptr;

    // The items shown, in the browser's order. Main thread only.
    std::vector<std::shared_ptr<Item>> _images;

    // Browser settings and the background layer; then the built-in folder is listed on a
    // loader thread.
    void awakeFromNib() {
        setupBrowsing();
        if (_imageBrowser) {
            _imageBrowser->setAllowsMultipleSelection(false);
            _imageBrowser->setAllowsEmptySelection(false);
            _imageBrowser->setCellSize({75, 75});
            _imageBrowser->setIntercellSpacing({10, 10});
        }
        addImagesWithPaths({resourcePath() + resourceFolder_});
    }

    void setupBrowsing() {
        if (backdrop) backdrop->setupBackgroundLayer();
    }

    // Moves every staged item to the end of the list, shows them, and hands over what the
    // controller hands over after an addition.
    void updateDatasource() {
        std::vector<std::shared_ptr<Item>> arrived = _importedImages->take();
        _images.insert(_images.end(), std::make_move_iterator(arrived.begin()), std::make_move_iterator(arrived.end()));
        if (_imageBrowser) _imageBrowser->reloadData();
        didUpdateDatasource();
    }

    // Stages one item for the next update. Any thread.
    void addAnImageWithPath(const std::string& path) { _importedImages->addAnImageWithPath(path); }

    // Lists the paths on a new loader thread (a folder one level deep, anything else as one
    // item), then updates on the main thread.
    void addImagesWithPaths(std::vector<std::string> paths) {
        std::weak_ptr<ImageBrowserController*> controller = self_;
        detachThread([staging = _importedImages, controller, paths = std::move(paths)] {
            for (const std::string& path : paths) staging->addImagesWithPath(path);
            runOnMainThread([controller] {
                if (auto alive = controller.lock()) (*alive)->updateDatasource();
            });
        });
    }

    // The add action: files and folders, several at once.
    void addImageButtonClicked() {
        OpenPanelSettings settings;
        settings.canChooseFiles = true;
        settings.canChooseDirectories = true;
        settings.allowsMultipleSelection = true;
        std::vector<std::string> chosen = runOpenPanel(settings);
        if (!chosen.empty()) addImagesWithPaths(std::move(chosen));
    }

    void zoomSliderDidChange(FloatSlider* sender) {
        if (!sender || !_imageBrowser) return;
        _imageBrowser->setZoomValue(sender->floatValue());
        _imageBrowser->setNeedsDisplay(true);
    }

    // Data source.
    std::size_t numberOfItemsInImageBrowser(ImageBrowserView*) override { return _images.size(); }
    std::shared_ptr<ImageBrowserItem> imageBrowserItemAtIndex(ImageBrowserView*, std::size_t index) override {
        return index < _images.size() ? _images[index] : nullptr;
    }
    // Items leave the browser for the rest of the run; their files stay where they are.
    void imageBrowserRemoveItemsAtIndexes(ImageBrowserView*, const IndexSet& indexes) override {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < _images.size(); ++i)
            if (!indexes.containsIndex(i)) _images[kept++] = std::move(_images[i]);
        _images.resize(kept);
    }

    // Dragging destination: anything may be dropped; only file names are taken, each as one
    // item, a folder included.
    Qt::DropAction draggingEntered(const QMimeData*) override { return Qt::CopyAction; }
    Qt::DropAction draggingUpdated(const QMimeData*) override { return Qt::CopyAction; }
    bool performDragOperation(const QMimeData* data) override {
        if (!hasFileNames(data)) return true;
        for (const std::string& path : fileNames(data)) addAnImageWithPath(path);
        updateDatasource();
        return true;
    }

protected:
    // resourceFolder is appended to the resource path; skipsFirstEntry leaves out the first
    // entry of every folder listed.
    ImageBrowserController(std::string resourceFolder, bool skipsFirstEntry)
        : resourceFolder_(std::move(resourceFolder)), _importedImages(std::make_shared<Staging>(skipsFirstEntry)) {}
    ~ImageBrowserController() override = default;

    // After every update: hand the engine what an addition changes.
    virtual void didUpdateDatasource() = 0;

    // The path of the item at index; empty past the end.
    std::string pathAtIndex(std::size_t index) const {
        return index < _images.size() ? _images[index]->getPath() : std::string();
    }

    // Makes index 0 the whole selection; the view reports it like a click.
    void selectFirstItem() {
        if (_imageBrowser) _imageBrowser->setSelectionIndexes({0}, false);
    }

private:
    // Items staged by loader threads and drops, waiting for the main thread's next update.
    // Loader threads keep it alive, so it may outlive its controller.
    class Staging {
    public:
        explicit Staging(bool skipsFirstEntry) : skipsFirstEntry_(skipsFirstEntry) {}

        void addAnImageWithPath(const std::string& path) {
            auto item = std::make_shared<Item>();
            item->setPath(path);
            std::lock_guard guard(lock_);
            items_.push_back(std::move(item));
        }

        // A folder's entries one level deep, in name order, hidden ones and subfolders
        // included; a path that is not a folder is one item, and one that names nothing none.
        void addImagesWithPath(const std::string& path) {
            const QString name = QFile::decodeName(path.c_str());
            const QFileInfo info(name);
            if (!info.exists()) return;
            if (!info.isDir()) return addAnImageWithPath(path);
            const QDir folder(name);
            const QStringList entries =
                folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
            for (qsizetype i = skipsFirstEntry_ ? 1 : 0; i < entries.size(); ++i)
                addAnImageWithPath(QFile::encodeName(folder.filePath(entries[i])).toStdString());
        }

        std::vector<std::shared_ptr<Item>> take() {
            std::lock_guard guard(lock_);
            return std::exchange(items_, {});
        }

    private:
        const bool skipsFirstEntry_;
        std::mutex lock_;
        std::vector<std::shared_ptr<Item>> items_;
    };

    std::string resourceFolder_;
    std::shared_ptr<Staging> _importedImages;
    // Lets an update queued by a loader find out whether its controller still exists.
    std::shared_ptr<ImageBrowserController*> self_ = std::make_shared<ImageBrowserController*>(this);
};
