#pragma once
// Pictures made in memory for the tests, the ways the tests compare them, and the screen's scale
// factor set for the length of a test.

#include "platform/display/DisplayImage.h"
#include "platform/graphics/PixelImage.h"

#include <QColor>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

using PixelFn = std::function<Pixel(int x, int y)>; // y counted from the top row

// A picture whose pixel at (x, y) is at(x, y), in the given layout (the screen's by default).
inline MutableImageRef makePicture(int w, int h, PixelLayout layout, const PixelFn& at) {
    MutableImageRef img = PixelImage::create(w, h, layout);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img->setPixel(x, y, at(x, y));
    return img;
}
inline MutableImageRef makePicture(int w, int h, const PixelFn& at) {
    return makePicture(w, h, PixelLayout::Native, at);
}

inline Pixel grey(int level) { return {uint8_t(level), uint8_t(level), uint8_t(level), 255}; }

// An opaque grey picture whose level at (x, y) is level(x, y).
inline MutableImageRef greyPicture(int w, int h, PixelLayout layout, const std::function<int(int, int)>& level) {
    return makePicture(w, h, layout, [&](int x, int y) { return grey(level(x, y)); });
}
inline MutableImageRef greyPicture(int w, int h, const std::function<int(int, int)>& level) {
    return greyPicture(w, h, PixelLayout::Native, level);
}

inline MutableImageRef solidPicture(int w, int h, Pixel p, PixelLayout layout = PixelLayout::Native) {
    return makePicture(w, h, layout, [p](int, int) { return p; });
}

// Same size and the same pixels, whatever the layouts and row lengths; an absent picture is
// like no other.
inline bool samePixels(const ImageRef& a, const ImageRef& b) {
    if (!a || !b || a->width() != b->width() || a->height() != b->height()) return false;
    for (int y = 0; y < a->height(); ++y)
        for (int x = 0; x < a->width(); ++x)
            if (!(a->pixelAt(x, y) == b->pixelAt(x, y))) return false;
    return true;
}

inline std::string pixelText(Pixel p) {
    return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ", " +
           std::to_string(p.a) + ")";
}

// Every channel, alpha included, within the tolerance; a failure shows both pixels.
inline ::testing::AssertionResult nearPixel(Pixel actual, Pixel expected, int tolerance) {
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance && std::abs(actual.a - expected.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << pixelText(actual) << ", want " << pixelText(expected);
}

// Red, green and blue within the tolerance (alpha is not compared).
inline bool nearColour(QRgb a, QRgb b, int tolerance = 24) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The screen's scale factor for as long as it lives; then the screen's own again.
class ScreenScale {
public:
    explicit ScreenScale(double factor) { setScreenScaleFactor(factor); }
    ~ScreenScale() { setScreenScaleFactor(0); }
    ScreenScale(const ScreenScale&) = delete;
    ScreenScale& operator=(const ScreenScale&) = delete;
};
