/*
 * Reads a file's identity, size and modification time through stat(), which follows links; an
 * empty path fails without calling it.
 */
#include "platform/foundation/FileStamp.h"

#include <sys/stat.h>

bool FileStamp::of(const std::string& path, FileStamp* stamp) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
    if (stamp)
        *stamp = {uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size), int64_t(st.st_mtim.tv_sec),
                  int64_t(st.st_mtim.tv_nsec)};
    return true;
}
