#pragma once
// The one resampler of the program: a picture stretched upright along both axes, averaged where
// an axis is reduced and interpolated bilinearly where it is enlarged. The resize, the working
// copy, backgrounds, textures, save renders and every reduced draw on a canvas go through it.
//
// Along a reduced axis each device pixel is the average of the picture over the pixel's
// footprint, after the picture's neighbouring pixels are averaged in pairs. The pairs are what
// a reduction cannot keep anyway (a 1-pixel pattern would alias into stripes); averaging them
// first makes it an even grey at any factor from 1.1 on, while a smooth picture comes out as its
// plain area average. Below 1.1 the pairs are phased in from nothing at 1:1.
//
// Separable, premultiplied, in whole-number arithmetic with 8 extra bits between the two passes,
// on several threads.

#include "platform/graphics/PixelImage.h"

// One axis of the stretch: device coordinate t lands on picture coordinate scale * t + offset,
// where the picture's pixel k covers [k, k + 1). scale is picture pixels per device pixel.
struct ResampleAxis {
    double scale = 1, offset = 0;
};

// How a device pixel is averaged from the picture.
enum class Averaging {
    // Neighbouring pixels paired first where an axis is reduced, bilinear where it is enlarged,
    // the edge pixels repeated beyond the picture (above).
    Paired,
    // The picture's exact mean over the device pixel's footprint at any scale, the picture
    // transparent beyond its edges: a device pixel it covers in part is covered in part, so its
    // edges need no clip. Sharper than Paired where a picture is reduced by little, and a
    // 1-pixel pattern may beat into stripes; an enlargement shows its pixels as blocks.
    Exact,
};

// Whether the axis shrinks the picture: more than one picture pixel per device pixel, beyond the
// rounding a transform picks up.
bool reduces(const ResampleAxis& axis);

// The device pixels [x0, x0 + width) x [y0, y0 + height) of the picture (Native, rows a
// multiple of 4 bytes) stretched along x and y, in the Native layout, averaged as asked.
// nullptr for an empty region, a scale of 0 or below, or no memory.
ImageRef resampleRegion(const PixelImage& picture, ResampleAxis x, ResampleAxis y, int x0, int y0, int width,
                        int height, Averaging averaging = Averaging::Paired);
