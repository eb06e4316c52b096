#include "Model/PictureFileCache.h"

#include "Model/Utilities.h"

#include <sys/stat.h>

std::atomic<long long> PictureFileCache::decodes_{0};

bool PictureFileCache::stampOf(const std::string& path, Stamp* stamp) {
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return false;
    stamp->device = uint64_t(info.st_dev);
    stamp->inode = uint64_t(info.st_ino);
    stamp->size = int64_t(info.st_size);
    stamp->modifiedSeconds = int64_t(info.st_mtim.tv_sec);
    stamp->modifiedNanoseconds = int64_t(info.st_mtim.tv_nsec);
    return true;
}

ImageRef PictureFileCache::resizedPicture(const std::string& path, int width, int height) {
    std::lock_guard<std::mutex> lock(lock_);
    Stamp now;
    if (!stampOf(path, &now)) {
        // Gone: nothing to keep either.
        held_ = false;
        picture_.reset();
        return nullptr;
    }
    if (held_ && path == path_ && width == width_ && height == height_ && now == stamp_) return picture_;
    // The old picture goes before the new one is read: a large file needs the memory.
    picture_.reset();
    held_ = false;
    // Stamped before reading: a change made while it is read shows at the next request.
    ++decodes_;
    picture_ = toNative(createImageFromPathInSize(path, width, height));
    path_ = path;
    width_ = width;
    height_ = height;
    stamp_ = now;
    held_ = true;
    return picture_;
}
