#include "Model/PictureFileCache.h"

#include "Model/Utilities.h"

std::atomic<long long> PictureFileCache::decodes_{0};

ImageRef PictureFileCache::resizedPicture(const std::string& path, int width, int height,
                                          UnreadablePicture* unreadable) {
    std::lock_guard<std::mutex> lock(lock_);
    const auto answer = [&](const ImageRef& picture, const ImageReadStatus& status, std::optional<FileStamp> file) {
        if (unreadable) {
            *unreadable = {};
            if (!picture && !path.empty()) *unreadable = {path, status, file};
        }
        return picture;
    };
    // Why the reader gives nothing for the file: asked only once a read has given nothing.
    const auto whyNot = [&] {
        ImageReadStatus status;
        readFirstImageCovering(path, width, height, nullptr, nullptr, &status);
        return status;
    };
    FileStamp now;
    if (!FileStamp::of(path, &now)) {
        // Gone: nothing to keep either.
        held_ = false;
        picture_.reset();
        return answer(nullptr, whyNot(), std::nullopt);
    }
    if (held_ && path == path_ && width == width_ && height == height_ && now == stamp_)
        return answer(picture_, status_, stamp_);
    // The old picture goes before the new one is read: a large file needs the memory.
    picture_.reset();
    held_ = false;
    // Stamped before reading: a change made while it is read shows at the next request.
    ++decodes_;
    picture_ = toNative(createImageFromPathInSize(path, width, height));
    status_ = picture_ ? ImageReadStatus{} : whyNot();
    path_ = path;
    width_ = width;
    height_ = height;
    stamp_ = now;
    held_ = true;
    return answer(picture_, status_, stamp_);
}
