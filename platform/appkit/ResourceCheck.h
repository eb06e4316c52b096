#pragma once
// The built-in resources checked at start-up. A resource that is missing or cannot be read
// would otherwise only show as a blank backdrop, a button without its picture or an empty
// browser; told on standard error with its path, a damaged installation is seen for what it is.

#include <string>
#include <vector>

struct BuiltInResources {
    // Named from the resource folder, as "/mask.jpg" and "/SketchBg.bundle".
    std::vector<std::string> pictures;
    std::vector<std::string> pictureFolders; // everything in them is a picture
};

// One sentence for each resource under `folder` that is missing or cannot be read, naming its
// path and why; empty when all can be used. Every picture is decoded (reduced where the format
// allows), so a damaged one is found as well as a missing one. Any thread.
std::vector<std::string> resourceProblems(const BuiltInResources& resources, const std::string& folder);
