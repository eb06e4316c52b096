#pragma once
// The exact area average a reduced draw is held to, worked out plainly, and a picture on which
// any softening shows.

#include "platform/graphics/PixelImage.h"

#include <algorithm>

// The exact box integral of one premultiplied channel (0 red, 1 green, 2 blue, 3 alpha) of a
// picture laid with its top left at device position (left, top), each picture pixel `size`
// device pixels a side, transparent around it: its mean over device pixel (x, y), y down.
inline double boxIntegral(const PixelImage& picture, int channel, double left, double top, double size, int x, int y) {
    auto overlap = [](double a0, double a1, double b0, double b1) {
        return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
    };
    double sum = 0;
    for (int j = 0; j < picture.height(); ++j) {
        const double down = overlap(y, y + 1, top + j * size, top + (j + 1) * size);
        if (down <= 0) continue;
        for (int i = 0; i < picture.width(); ++i) {
            const double across = overlap(x, x + 1, left + i * size, left + (i + 1) * size);
            if (across <= 0) continue;
            const Pixel p = picture.pixelAt(i, j);
            sum += across * down * (channel == 0 ? p.r : channel == 1 ? p.g : channel == 2 ? p.b : p.a);
        }
    }
    return sum;
}

// The largest difference, over every pixel and channel of `drawn`, from that box integral.
inline double worstFromBoxIntegral(const PixelImage& drawn, const PixelImage& picture, double left, double top,
                                   double size) {
    double worst = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const Pixel p = drawn.pixelAt(x, y);
            const int got[4] = {p.r, p.g, p.b, p.a};
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(got[c] - boxIntegral(picture, c, left, top, size, x, y)));
        }
    return worst;
}

// Noise in every channel, every third row partly transparent, premultiplied.
inline MutableImageRef noisePicture(int w, int h, unsigned seed, bool opaque = false) {
    MutableImageRef img = PixelImage::create(w, h, PixelLayout::Native);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto at = [&](unsigned k) {
                return (unsigned(x) * 73856093u ^ unsigned(y) * 19349663u ^ (seed + k) * 83492791u) * 2654435761u >> 24;
            };
            const unsigned a = opaque || y % 3 ? 255 : at(0);
            img->setPixel(x, y, {uint8_t(at(1) * a / 255), uint8_t(at(2) * a / 255), uint8_t(at(3) * a / 255), uint8_t(a)});
        }
    return img;
}
