#include "Model/PictureFileCache.h"

#include "Model/Utilities.h"

#include <sys/stat.h>

std::atomic<long long> PictureFileCache::decodes_{0};

FileStamp FileStamp::of(const std::string& path) {
    FileStamp stamp;
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return stamp;
    stamp.exists = true;
    stamp.device = uint64_t(info.st_dev);
    stamp.inode = uint64_t(info.st_ino);
    stamp.size = int64_t(info.st_size);
    stamp.modifiedSeconds = int64_t(info.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = int64_t(info.st_mtim.tv_nsec);
    return stamp;
}

ImageRef PictureFileCache::resizedPicture(const std::string& path, int width, int height,
                                          UnreadablePicture* unreadable) {
    std::lock_guard<std::mutex> lock(lock_);
    const auto answer = [&](const ImageRef& picture, const ImageReadStatus& status, const FileStamp& file) {
        if (unreadable) {
            *unreadable = {};
            if (!picture && !path.empty()) *unreadable = {path, status, file};
        }
        return picture;
    };
    const FileStamp now = FileStamp::of(path);
    if (held_ && now.exists && path == path_ && width == width_ && height == height_ && now == stamp_)
        return answer(picture_, status_, stamp_);
    // The old picture goes before the new one is read: a large file needs the memory.
    picture_.reset();
    held_ = false;
    ImageReadStatus status;
    if (!now.exists) {
        // Gone: nothing to keep either; the reader still says why it gives nothing.
        createImageFromPathInSize(path, width, height, 0, nullptr, &status);
        return answer(nullptr, status, now);
    }
    // Stamped before reading: a change made while it is read shows at the next request.
    ++decodes_;
    picture_ = toNative(createImageFromPathInSize(path, width, height, 0, nullptr, &status));
    path_ = path;
    width_ = width;
    height_ = height;
    stamp_ = now;
    status_ = status;
    held_ = true;
    return answer(picture_, status_, stamp_);
}
