#pragma once
// The application's resource folder (the stand-in for the main bundle's resource path).

#include <string>

// The folder holding MainMenu.ui, SketchBg.bundle/, SketchMask.bundle/, mask.jpg and the
// panel pictures, without a trailing slash. Looked up next to the executable
// (../share/drawlight/resources, ./resources), then in the source tree; the environment
// variable DRAWLIGHT_RESOURCES overrides all of them.
std::string resourcePath();
// Points resourcePath() at a folder of the caller's own (tests); an empty string restores the
// lookup.
void setResourcePath(const std::string& path);
