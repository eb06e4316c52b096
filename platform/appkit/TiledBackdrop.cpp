#include "platform/appkit/TiledBackdrop.h"

#include "platform/appkit/Frames.h"
#include "platform/appkit/PictureFile.h"
#include "platform/foundation/Resources.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <sys/stat.h>

namespace {

// The tile indices [first, last) along one axis of length `length` that meet [from, to).
// At least one tile stands on every axis: the first is drawn before any comparison.
std::pair<long long, long long> tileRange(double length, double tile, double from, double to) {
    const double count = std::isfinite(length) && length > 0 ? std::ceil(length / tile) : 1.0;
    const long long n = std::max(1LL, static_cast<long long>(std::min(count, 1e12)));
    if (!(from < to)) return {0, 0};
    const double lo = std::max(0.0, std::floor(from / tile));
    const double hi = std::min(double(n), std::ceil(to / tile));
    return lo < hi ? std::pair{static_cast<long long>(lo), static_cast<long long>(hi)}
                   : std::pair{0LL, 0LL};
}

// What identifies the file's contents without reading it: a file replaced or written again
// changes one of these.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {true, st.st_dev, st.st_ino, st.st_size,
            (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
}

const QImage& tileImage(const std::string& path) {
    static std::unordered_map<std::string, QImage> cache;
    // Files that could not be read, as they were then. A damaged picture can take long to be
    // refused and views repaint often: it is tried again only once the file has changed.
    static std::unordered_map<std::string, FileStamp> failures;
    static const QImage none;
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    const FileStamp stamp = stampOf(path);
    auto failed = failures.find(path);
    if (failed != failures.end() && failed->second == stamp) return none;
    QImage img = readPictureFile(path);
    if (img.isNull() || img.width() <= 0 || img.height() <= 0) {
        failures[path] = stamp;
        return none;
    }
    failures.erase(path);
    return cache.emplace(path, std::move(img)).first->second;
}

} // namespace

void forEachBackdropTile(Size bounds, Size tile, const Rect& area,
                         const std::function<void(const Rect&)>& fn) {
    if (!(tile.width > 0 && tile.height > 0)) return;
    const auto [c0, c1] = tileRange(bounds.width, tile.width, area.x, area.x + area.width);
    const auto [r0, r1] = tileRange(bounds.height, tile.height, area.y, area.y + area.height);
    for (long long r = r0; r < r1; ++r)
        for (long long c = c0; c < c1; ++c)
            fn({double(c) * tile.width, double(r) * tile.height, tile.width, tile.height});
}

void paintTiledBackdrop(QPainter& painter, QSize bounds, const std::string& path,
                        const QRect& exposed) {
    const QImage& img = tileImage(path);
    if (img.isNull()) return;
    const double h = bounds.height();
    forEachBackdropTile(Size{double(bounds.width()), h}, Size{double(img.width()), double(img.height())},
                        fromQtRect(QRectF(exposed), h),
                        [&](const Rect& t) { painter.drawImage(toQtRect(t, h), img); });
}

void TiledBackdropView::paintEvent(QPaintEvent* e) {
    const QString name = property("backdrop").toString();
    if (name.isEmpty()) return;
    QPainter p(this);
    paintTiledBackdrop(p, size(), resourcePath() + name.toStdString(), e->rect());
}
