#pragma once
// The last picture read from a file and resized for one use (a background or a texture at the
// preview's size), kept while the file stays as it is. Every request still looks at the file,
// so a file changed on disk is read again at the next request; an unchanged one is not decoded
// again, nor is an unchanged one that could not be read. One picture at a time; safe to use
// from several threads.

#include "platform/foundation/FileStamp.h"
#include "platform/graphics/PixelImage.h"
#include "platform/imageio/ImageIO.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

// A picture file that gave no picture: its path, the reader's reason, and the file as it was
// when it was read (none: nothing at the path).
struct UnreadablePicture {
    std::string path;
    ImageReadStatus status;
    std::optional<FileStamp> file;
};

class PictureFileCache {
public:
    // The file's first image stretched to exactly width x height, in the Native layout; nothing
    // for a file that cannot be read. The picture is shared: the same one comes back for as long
    // as path, size and the file's size and modification time stay the same. When a path gave
    // no picture, *unreadable (if given) says why; otherwise its failure is None.
    ImageRef resizedPicture(const std::string& path, int width, int height, UnreadablePicture* unreadable = nullptr);

    // How many files all caches have decoded since the process started: a test can tell a
    // picture kept from one read again.
    static long long decodeCount() { return decodes_.load(); }

private:
    std::mutex lock_;
    std::string path_;
    int width_ = 0, height_ = 0;
    FileStamp stamp_;
    bool held_ = false; // picture_ and status_ are those of path_ at stamp_
    ImageRef picture_;
    ImageReadStatus status_; // why picture_ is none
    static std::atomic<long long> decodes_;
};
