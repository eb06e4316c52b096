#pragma once
// Thumbnails for the image browser views, decoded off the main thread and kept by path and
// size. One cache serves every browser, so pictures shown in several browsers are decoded once.
//
// All calls are made on the main thread; only the decoding runs on the cache's own small pool
// of threads, and finished thumbnails come back to the main thread as queued events.

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class ImageBrowserThumbnailCache : public QObject {
    Q_OBJECT
public:
    // The cache of the running application (made on first use, ended with the application).
    static ImageBrowserThumbnailCache& shared();

    explicit ImageBrowserThumbnailCache(int threadCount, QObject* parent = nullptr);
    ~ImageBrowserThumbnailCache() override;

    enum class Status { Loading, Ready, Unreadable };
    struct Thumbnail {
        Status status = Status::Loading;
        // The picture scaled to fit the box, aspect kept, never enlarged. While loading, a
        // thumbnail of the same file at another size if one is at hand (a null image if not).
        QImage image;
    };

    static constexpr int kMaxThumbnailSide = 1024;

    // The thumbnail of the file at path fitting into box (pixels; at most kMaxThumbnailSide a
    // side). Never reads the file here:
    // a thumbnail not yet decoded is queued, the most recently asked-for first, and
    // thumbnailLoaded is sent once it is ready or found unreadable.
    Thumbnail thumbnail(const QString& path, QSize box);

    int threadCount() const { return pool_->maxThreadCount(); }
    // Whether a decode is queued or running; a finished one's thumbnailLoaded follows as a
    // queued event.
    bool isDecoding() const { return pool_->activeThreadCount() > 0; }

signals:
    void thumbnailLoaded(const QString& path);

private:
    struct Key {
        QString path;
        QSize box;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& k, size_t seed) { return qHashMulti(seed, k.path, k.box.width(), k.box.height()); }

    // What the decoding threads share with the cache. The threads hold it too, so a decode
    // still running when the cache ends finds it and drops its result.
    struct Shared {
        std::mutex lock;
        // Guarded by lock: requests, the newest at the back; results not yet delivered; the
        // cache to deliver them to, null once it has ended.
        std::vector<Key> queue;
        std::vector<std::pair<Key, QImage>> done;
        ImageBrowserThumbnailCache* owner = nullptr;
    };
    static void decodeNext(const std::shared_ptr<Shared>& shared);
    Q_INVOKABLE void deliverFinished();

    // Main thread only. Bounded in bytes; the least recently drawn go first.
    QCache<Key, QImage> images_{64 << 20};  // a null image marks an unreadable file
    QSet<Key> pending_;
    QHash<QString, QSize> lastBox_;  // the box of each path's newest thumbnail, for stand-ins

    std::shared_ptr<Shared> shared_;
    // Owned; left to finish on its own when a decode outlasts the cache (see the destructor).
    QThreadPool* pool_;
};

// Decodes the file at path scaled to fit box (aspect kept, never enlarged) with a scaled read,
// so large photos are not decoded at full size, upright as the file's orientation says,
// through the application's one reader (a FIFO or a device is never opened); a null image for
// anything unreadable.
QImage decodeImageBrowserThumbnail(const QString& path, QSize box);
