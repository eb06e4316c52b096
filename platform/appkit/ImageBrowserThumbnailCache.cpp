#include "platform/appkit/ImageBrowserThumbnailCache.h"

#include "platform/appkit/PictureFile.h"
#include "platform/imageio/ImageIO.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <functional>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace {
// QThreadPool hands a task to a thread that is already running under a lock inside Qt, which
// ThreadSanitizer cannot see into. These two tell it of that order, so that what a task
// captured is not taken for a race; they add no lock and do nothing in other builds.
[[maybe_unused]] char poolHandOver;
void handingToPool() {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(&poolHandOver);
#endif
}
void takenFromPool() {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(&poolHandOver);
#endif
}
} // namespace

QImage decodeImageBrowserThumbnail(const QString& path, QSize box) {
    if (box.isEmpty() || path.isEmpty()) return {};
    return qImageSharing(readFirstImageFittedInto(QFile::encodeName(path).toStdString(), box.width(), box.height()));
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

ImageBrowserThumbnailCache::ImageBrowserThumbnailCache(int threadCount, QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()), pool_(new QThreadPool) {
    shared_->owner = this;
    pool_->setMaxThreadCount(std::max(threadCount, 1));
}

ImageBrowserThumbnailCache::~ImageBrowserThumbnailCache() {
    {
        std::lock_guard lock(shared_->lock);
        shared_->owner = nullptr;
        shared_->queue.clear();
        shared_->done.clear();
    }
    pool_->clear();
    // Decodes end on their own (the reader opens no FIFO or device), but a file on a stalled
    // disk must not hold up the quit: after a short while the pool is left to finish alone,
    // and ends with the process.
    if (pool_->waitForDone(1000)) delete pool_;
}

ImageBrowserThumbnailCache::Thumbnail ImageBrowserThumbnailCache::thumbnail(const QString& path, QSize box) {
    // Bounded so that every thumbnail fits the cache; larger cells draw it enlarged.
    const Key key{path, box.boundedTo({kMaxThumbnailSide, kMaxThumbnailSide})};
    if (const QImage* image = images_.object(key))
        return {image->isNull() ? Status::Unreadable : Status::Ready, *image};
    if (!pending_.contains(key)) {
        pending_.insert(key);
        {
            std::lock_guard lock(shared_->lock);
            shared_->queue.push_back(key);
        }
        // One task per request; each takes whatever is newest, so the cells on screen now are
        // served before those scrolled past.
        std::function<void()> task = [shared = shared_] {
            takenFromPool();
            decodeNext(shared);
        };
        handingToPool();
        pool_->start(std::move(task));
    }
    Thumbnail loading;
    const auto last = lastBox_.constFind(path);
    if (last != lastBox_.cend())
        if (const QImage* other = images_.object({path, *last})) loading.image = *other;
    return loading;
}

void ImageBrowserThumbnailCache::decodeNext(const std::shared_ptr<Shared>& shared) {
    Key key;
    {
        std::lock_guard lock(shared->lock);
        if (!shared->owner || shared->queue.empty()) return;
        key = std::move(shared->queue.back());
        shared->queue.pop_back();
    }
    QImage image = decodeImageBrowserThumbnail(key.path, key.box);
    std::lock_guard lock(shared->lock);
    // The cache cannot end while the lock is held, so the event is posted to a live object.
    if (!shared->owner) return;
    shared->done.push_back({std::move(key), std::move(image)});
    // One event carries every result finished until the main thread gets to it.
    if (shared->done.size() == 1)
        QMetaObject::invokeMethod(shared->owner, "deliverFinished", Qt::QueuedConnection);
}

void ImageBrowserThumbnailCache::deliverFinished() {
    std::vector<std::pair<Key, QImage>> done;
    {
        std::lock_guard lock(shared_->lock);
        done.swap(shared_->done);
    }
    for (auto& [key, image] : done) {
        pending_.remove(key);
        if (!image.isNull()) lastBox_.insert(key.path, key.box);
        const qsizetype cost = std::max<qsizetype>(image.sizeInBytes(), 1);
        images_.insert(key, new QImage(std::move(image)), cost);
        emit thumbnailLoaded(key.path);
    }
}
