#pragma once
// What the three picture browsers' controllers share: the view's data source, delegate and
// dragging destination over a list of path items, filled from folders listed on loader threads,
// from the add action's open panel and from drops. Each controller adds what it hands to its
// engine after an update and on a change of selection.
//
// What the user adds (chosen in the panel, found in a chosen folder, dropped) becomes an item
// only when the reader gives a picture for it: anything else would show a blank cell and draw
// nothing. The files left out are named in one alert once the addition is shown. The built-in
// folders are listed as they are.
//
// Threads: loader threads only list folders, read what the user adds and stage items;
// everything else runs on the main thread. A loader hands the update to the main thread without
// waiting for it, and an update that arrives after its controller is gone is dropped.

#include "Control/ViewOutlets.h"
#include "platform/appkit/Drops.h"
#include "platform/appkit/FloatSlider.h"
#include "platform/appkit/ImageBrowserView.h"
#include "platform/appkit/OpenPanel.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Resources.h"
#include "platform/foundation/WorkerThread.h"
#include "platform/imageio/ImageIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// A file the user added that the reader gave no picture for.
struct RefusedAddition {
    std::string path;
    ImageReadStatus status;
};

// Whether a file the user adds gives a picture and, when not, why.
struct AddedPicture {
    bool readable = false;
    ImageReadStatus status;
};
// Reads each file as the engines would, as small as the reader allows, a few at a time. Any
// thread; returns once all are read.
std::vector<AddedPicture> readAddedPictures(const std::vector<std::string>& paths);
// Main thread: one alert naming the files left out of an addition, and why; nothing for none.
void reportRefusedAdditions(const std::vector<RefusedAddition>& refused);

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
        list({resourcePath() + resourceFolder_}, Addition::BuiltIn);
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

    // Adds what the user chose, on a new loader thread: a folder's pictures one level deep, any
    // other path as one item when it is a picture; then updates on the main thread and names
    // what was left out.
    void addImagesWithPaths(std::vector<std::string> paths) { list(std::move(paths), Addition::Chosen); }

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
    // item when it is a picture (a folder is not listed). They are read on a loader thread, so
    // the update follows once they have been.
    Qt::DropAction draggingEntered(const QMimeData*) override { return Qt::CopyAction; }
    Qt::DropAction draggingUpdated(const QMimeData*) override { return Qt::CopyAction; }
    bool performDragOperation(const QMimeData* data) override {
        if (hasFileNames(data)) list(fileNames(data), Addition::Dropped);
        return true;
    }

    // ---- Offered, not used by the window -----------------------------------------------------
    // The listings and drops stage their items themselves.

    // Stages one item for the next update. Any thread.
    void addAnImageWithPath(const std::string& path) { _importedImages->addAnImageWithPath(path); }

protected:
    // resourceFolder is appended to the resource path; skipsFirstEntry leaves out the built-in
    // folder's first entry.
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
    enum class Addition {
        BuiltIn, // the built-in folder, listed as it is
        Chosen,  // chosen in the add panel: folders listed, pictures only
        Dropped, // dropped: each path one item when it is a picture
    };

    // Stages the paths on a new loader thread, then updates on the main thread and names what
    // was left out.
    void list(std::vector<std::string> paths, Addition how) {
        std::weak_ptr<ImageBrowserController*> controller = self_;
        detachThread([staging = _importedImages, controller, paths = std::move(paths), how] {
            std::vector<RefusedAddition> refused = staging->addImagesWithPaths(paths, how);
            runOnMainThread([controller, refused = std::move(refused)] {
                auto alive = controller.lock();
                if (!alive) return;
                (*alive)->updateDatasource();
                reportRefusedAdditions(refused);
            });
        });
    }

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

        // Stages the paths in their order, a folder's entries one level deep in name order. The
        // built-in folder is taken as it is, less its first entry where that is skipped; what the
        // user adds is staged only when it is a picture, and answered as refused otherwise.
        std::vector<RefusedAddition> addImagesWithPaths(const std::vector<std::string>& paths, Addition how) {
            std::vector<std::string> found;
            for (const std::string& path : paths) addImagesWithPath(path, how, found);
            std::vector<RefusedAddition> refused;
            if (how == Addition::BuiltIn) {
                for (const std::string& path : found) addAnImageWithPath(path);
                return refused;
            }
            const std::vector<AddedPicture> read = readAddedPictures(found);
            for (std::size_t i = 0; i < found.size(); ++i) {
                if (read[i].readable) addAnImageWithPath(found[i]);
                else refused.push_back({found[i], read[i].status});
            }
            return refused;
        }

        // The paths one path gives: a folder's entries, hidden ones included (and the built-in
        // folder's subfolders), unless it was dropped; any other path itself. A built-in path
        // that names nothing gives nothing.
        void addImagesWithPath(const std::string& path, Addition how, std::vector<std::string>& found) {
            const QString name = QFile::decodeName(path.c_str());
            const QFileInfo info(name);
            if (how == Addition::BuiltIn && !info.exists()) return;
            if (how == Addition::Dropped || !info.isDir()) return found.push_back(path);
            const QDir folder(name);
            const QStringList entries =
                folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
            // Only the built-in folder's first entry may stand for something else (the plain
            // colour's swatch); a folder the user chooses is taken whole.
            const qsizetype first = how == Addition::BuiltIn && skipsFirstEntry_ ? 1 : 0;
            for (qsizetype i = first; i < entries.size(); ++i)
                found.push_back(QFile::encodeName(folder.filePath(entries[i])).toStdString());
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
