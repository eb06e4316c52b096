/*
 * Answers the resource folder by precedence: the DRAWLIGHT_RESOURCES environment variable, then a
 * path set through setResourcePath, then a folder beside the executable, and finally the built-in
 * source-tree path. The environment is read on every call; the lookup beside the executable runs
 * only once.
 */
#include "platform/foundation/Resources.h"

#include <QString>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

std::mutex overrideMutex;
std::string overridePath;

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The installed or copied folder beside the executable, else the source tree. The executable
// does not move while it runs, so this is looked up once.
const std::string& installedPath() {
    static const std::string path = [] {
        namespace fs = std::filesystem;
        std::error_code ec;
        const fs::path exeDir = fs::read_symlink("/proc/self/exe", ec).parent_path();
        if (!ec) {
            for (const fs::path& candidate : {exeDir / "../share/drawlight/resources", exeDir / "resources"}) {
                // The first existing candidate wins; weakly_canonical resolves its ".." step.
                if (fs::is_directory(candidate, ec)) return fs::weakly_canonical(candidate, ec).string();
            }
        }
        return withoutTrailingSlash(DRAWLIGHT_SOURCE_RESOURCES);
    }();
    return path;
}

} // namespace

std::string resourcePath() {
    const QString env = qEnvironmentVariable("DRAWLIGHT_RESOURCES");
    if (!env.isEmpty()) return withoutTrailingSlash(env.toStdString());
    {
        std::lock_guard<std::mutex> lock(overrideMutex);
        if (!overridePath.empty()) return overridePath;
    }
    return installedPath();
}

void setResourcePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(overrideMutex);
    overridePath = withoutTrailingSlash(path);
}
