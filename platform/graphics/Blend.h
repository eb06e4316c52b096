#pragma once
// Whole-picture blends as direct loops over rows on the thread pool, for the stages that draw one
// picture over all of another of the same size (or over a plain fill). Each gives the pixels a
// fresh canvas would hold after the same two draws, in the arithmetic pixman's own combiners use
// for the mode: floating point for colour dodge, colour and luminosity, 8 bits for normal, multiply
// and difference. A canvas pays for pixman's general path there, which turns every pixel into
// floats and back one operation at a time; these loops take the same steps per pixel, and none
// for the common case of two opaque pixels where a table or a shorter sum gives the same bytes.
//
// Pictures may come in any layout; results are Native, tightly packed.

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/PixelImage.h"

#include <cstdint>

// A fresh canvas of the source's size with `backdrop` drawn over all of it (no backdrop: left
// transparent), then `source` over all of it in `mode`. nullptr for no source, or for a backdrop
// of another size, which only a canvas stretches.
ImageRef blendImages(const ImageRef& backdrop, const ImageRef& source, BlendMode mode);
// The same over a canvas filled with the colour (straight alpha, as Canvas::setFillColor takes it).
ImageRef blendImageOverColor(const RGBA& ground, const ImageRef& source, BlendMode mode);

// The premultiplied Native pixel (0xAARRGGBB) a canvas filled with the colour holds.
uint32_t filledPixel(const RGBA& color);

// What pen strokes are laid on: a transparent ground, a plain colour, or a picture of the
// sketch's size (an absent picture leaves the ground transparent).
struct StrokeGround {
    enum Kind { Transparent, Color, Picture } kind = Transparent;
    RGBA color{};
    ImageRef picture;
};
// Pen strokes on their ground in one pass: the pen colour let through where the sketch is dark,
// as an image mask gives it (the sketch's grey level g lets (255 - g) / 255 of the colour through:
// the coverage of Canvas::clipToMask with MaskRule::ImageMask), drawn in the normal mode over the
// ground. *strokes, when asked for, gets the strokes alone on a transparent ground. nullptr for no
// sketch or a ground picture of another size.
ImageRef drawPenStrokes(const ImageRef& sketch, const RGBA& pen, const StrokeGround& ground,
                        ImageRef* strokes = nullptr);
