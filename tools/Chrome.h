#pragma once
// The window's own pictures: backdrop tiles, mode buttons, tool icons and the colour swatch.
// Drawn with Cairo; each answers an ARGB32 surface the caller destroys.

#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

struct NamedSurface {
    std::string name;  // path below the resource folder
    std::function<cairo_surface_t*()> make;
};

std::vector<NamedSurface> chromePictures();
// The "pick a colour" entry of the background list: a colour wheel on white.
cairo_surface_t* colourSwatch(int size);
