#include "Control/UnreadableLayers.h"

#include "platform/appkit/Alert.h"
#include "platform/imageio/ImageIO.h"

#include <map>
#include <optional>
#include <utility>

namespace {

// The files told of, each as it was when it failed. Shared by every engine.
struct Told {
    std::mutex lock;
    std::map<std::string, std::optional<FileStamp>> files;
};

Told& told() {
    static Told t;
    return t;
}

const char* consequence(LayerRole role) {
    switch (role) {
    case LayerRole::ClassicBackground: return "The sketch is shown on the plain background colour instead.";
    case LayerRole::PresetBackground:
    case LayerRole::Texture: return "The preset is shown without it.";
    case LayerRole::Frame: return "The photo is shown without its frame.";
    }
    return "";
}

} // namespace

void UnreadableLayers::renderRead(std::vector<UnreadableLayer> leftOut, const std::vector<std::string>& read) {
    {
        std::lock_guard<std::mutex> lock(lock_);
        leftOut_ = std::move(leftOut);
    }
    if (read.empty()) return;
    Told& t = told();
    std::lock_guard<std::mutex> lock(t.lock);
    for (const std::string& path : read) t.files.erase(path);
}

void UnreadableLayers::tell() {
    std::vector<UnreadableLayer> found;
    {
        std::lock_guard<std::mutex> lock(lock_);
        found.swap(leftOut_);
    }
    std::vector<UnreadableLayer> news;
    {
        Told& t = told();
        std::lock_guard<std::mutex> lock(t.lock);
        for (UnreadableLayer& layer : found) {
            if (layer.picture.status.failure == ImageReadFailure::None) continue;
            const auto it = t.files.find(layer.picture.path);
            if (it != t.files.end() && it->second == layer.picture.file) continue;
            t.files[layer.picture.path] = layer.picture.file;
            news.push_back(std::move(layer));
        }
    }
    // Marked as told before the alert shows: its event loop may run another render's telling.
    if (!news.empty()) showAlert(Alert::Style::Warning, messageText(news), informativeText(news));
}

std::string UnreadableLayers::messageText(const std::vector<UnreadableLayer>& layers) {
    if (layers.size() != 1) return "Some pictures could not be read.";
    switch (layers.front().role) {
    case LayerRole::ClassicBackground:
    case LayerRole::PresetBackground: return "The background picture could not be read.";
    case LayerRole::Texture: return "The texture could not be read.";
    case LayerRole::Frame: return "The frame could not be read.";
    }
    return "";
}

std::string UnreadableLayers::informativeText(const std::vector<UnreadableLayer>& layers) {
    std::string text;
    for (const UnreadableLayer& layer : layers) {
        if (!text.empty()) text += "\n\n";
        text += imageReadFailureText(layer.picture.path, layer.picture.status) + " " + consequence(layer.role);
    }
    return text;
}
