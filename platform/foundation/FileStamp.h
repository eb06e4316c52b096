#pragma once
// What the file system says of a file's content without reading it: which file it is (device
// and inode), its size and its modification time. Two stamps of the same path that differ mean
// the file may hold something else now.

#include <cstdint>
#include <string>

struct FileStamp {
    uint64_t device = 0, inode = 0;
    int64_t size = -1, modifiedSeconds = 0, modifiedNanoseconds = 0;

    bool operator==(const FileStamp&) const = default;

    // The stamp of the file path names (links followed); false, leaving *stamp alone, when there
    // is no such file or it cannot be looked at.
    static bool of(const std::string& path, FileStamp* stamp);
};
