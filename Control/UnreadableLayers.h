#pragma once
// The layer pictures (a background, a texture, the frame) that a preview had to be drawn
// without because their files could not be read, and telling the user of them: one alert
// naming each file with the reader's reason, once per file. A file told of is not told of
// again while it stays as it is (every slider move renders it again); once it has changed, or
// has been read since, and fails anew, it is told of again. What is told is shared by both
// engines, so a file that both use is told of once.
//
// A render notes what it read on whatever thread it runs; the telling is on the main thread.

#include "Model/PictureFileCache.h"

#include <mutex>
#include <string>
#include <vector>

// What a layer picture is to the drawing, which says what the drawing does without it.
enum class LayerRole {
    ClassicBackground, // the sketch goes on its plain background colour instead
    PresetBackground,  // the preset goes without it (and without its faint framed copy)
    Texture,           // the preset goes without it
    Frame,             // the framed layers are shrunk as ever but not cut out
};

struct UnreadableLayer {
    LayerRole role;
    UnreadablePicture picture;
};

class UnreadableLayers {
public:
    // What the latest render read: the layers it left out, which replace those the render
    // before left out, and the files it read, which may be told of again when they next fail.
    // Any thread.
    void renderRead(std::vector<UnreadableLayer> leftOut, const std::vector<std::string>& read = {});
    // Main thread: one alert for what the latest render left out and nobody has been told of;
    // nothing when there is no such file. Safe to call again while its alert is up.
    void tell();

    // The alert's texts for these layers.
    static std::string messageText(const std::vector<UnreadableLayer>& layers);
    static std::string informativeText(const std::vector<UnreadableLayer>& layers);

private:
    std::mutex lock_;
    std::vector<UnreadableLayer> leftOut_;
};
