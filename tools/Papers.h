#pragma once
// The paper, canvas and wash pictures: backgrounds, textures and the frame mask.

#include "tools/Noise.h"

#include <functional>
#include <string>
#include <vector>

struct NamedPicture {
    std::string name;  // file name; its suffix picks the format
    std::function<Image()> make;
};

// Picture backgrounds in the order they are offered (the colour swatch is made elsewhere).
std::vector<NamedPicture> backgroundPictures(int w, int h);
// Light textures to multiply onto a background.
std::vector<NamedPicture> texturePictures(int w, int h);
// White where the photo shows, black around it, with a deckled, brushed edge.
Image frameMask(int w, int h);
