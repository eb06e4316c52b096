#include "platform/appkit/ImageBrowserThumbnailCache.h"

#include "platform/imageio/ImageIO.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QPointer>
#include <QThread>

#include <algorithm>

QImage decodeImageBrowserThumbnail(const QString& path, QSize box) {
    if (box.isEmpty()) return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // A header claiming a huge picture is refused before anything is allocated for it.
    if (full.isValid() && qint64(full.width()) * full.height() > kMaxDecodePixels) return {};
    const bool fits = full.isValid() && full.width() <= box.width() && full.height() <= box.height();
    if (full.isValid() && !fits) reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio).expandedTo({1, 1}));
    QImage image = reader.read();
    if (image.isNull()) return {};
    // Readers that cannot scale while decoding (or give no size up front) are scaled here.
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return image;
}

ImageBrowserThumbnailCache& ImageBrowserThumbnailCache::shared() {
    static QPointer<ImageBrowserThumbnailCache> cache;
    if (!cache) {
        // A few threads are enough to keep up with scrolling and leave the rest of the machine
        // to the effect engines.
        const int threads = std::clamp(QThread::idealThreadCount() - 1, 1, 4);
        cache = new ImageBrowserThumbnailCache(threads, QCoreApplication::instance());
    }
    return *cache;
}

ImageBrowserThumbnailCache::ImageBrowserThumbnailCache(int threadCount, QObject* parent) : QObject(parent) {
    pool_.setMaxThreadCount(std::max(threadCount, 1));
}

ImageBrowserThumbnailCache::~ImageBrowserThumbnailCache() {
    {
        std::lock_guard lock(queueLock_);
        queue_.clear();
    }
    pool_.clear();
    pool_.waitForDone();
}

ImageBrowserThumbnailCache::Thumbnail ImageBrowserThumbnailCache::thumbnail(const QString& path, QSize box) {
    // Bounded so that every thumbnail fits the cache; larger cells draw it enlarged.
    const Key key{path, box.boundedTo({kMaxThumbnailSide, kMaxThumbnailSide})};
    if (const QImage* image = images_.object(key))
        return {image->isNull() ? Status::Unreadable : Status::Ready, *image};
    if (!pending_.contains(key)) {
        pending_.insert(key);
        {
            std::lock_guard lock(queueLock_);
            queue_.push_back(key);
        }
        // One task per request; each takes whatever is newest, so the cells on screen now are
        // served before those scrolled past.
        pool_.start([this] { decodeNext(); });
    }
    Thumbnail loading;
    const auto last = lastBox_.constFind(path);
    if (last != lastBox_.cend())
        if (const QImage* other = images_.object({path, *last})) loading.image = *other;
    return loading;
}

void ImageBrowserThumbnailCache::decodeNext() {
    Key key;
    {
        std::lock_guard lock(queueLock_);
        if (queue_.empty()) return;
        key = std::move(queue_.back());
        queue_.pop_back();
    }
    QImage image = decodeImageBrowserThumbnail(key.path, key.box);
    bool wake;
    {
        std::lock_guard lock(queueLock_);
        done_.push_back({std::move(key), std::move(image)});
        wake = done_.size() == 1;
    }
    // One event carries every result finished until the main thread gets to it.
    if (wake) QMetaObject::invokeMethod(this, "deliverFinished", Qt::QueuedConnection);
}

void ImageBrowserThumbnailCache::deliverFinished() {
    std::vector<std::pair<Key, QImage>> done;
    {
        std::lock_guard lock(queueLock_);
        done.swap(done_);
    }
    for (auto& [key, image] : done) {
        pending_.remove(key);
        if (!image.isNull()) lastBox_.insert(key.path, key.box);
        const qsizetype cost = std::max<qsizetype>(image.sizeInBytes(), 1);
        images_.insert(key, new QImage(std::move(image)), cost);
        emit thumbnailLoaded(key.path);
    }
}
