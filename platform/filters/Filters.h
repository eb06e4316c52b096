#pragma once
// The two image filters of the effects, written for speed: separable or per-pixel loops,
// multithreaded over rows. Safe to call from several threads at once.

#include "platform/graphics/PixelImage.h"

// Gaussian blur with standard deviation `radius` (pixels). Pixels outside the picture count
// as transparent. The result has the input's pixel size and lines up with it (Native layout).
// nullptr in gives nullptr out; a radius of 0 or below gives a copy.
ImageRef gaussianBlur(const ImageRef& img, float radius);

// Brightness, contrast and saturation on unpremultiplied colour, clamped to 0..1, alpha kept:
// saturation first (mixed against the Rec. 709 luminance; 1 keeps the colour), then
// c' = ((c + brightness) - 0.5) * contrast + 0.5. Result in the Native layout, the input's size.
// With saturation 1 the colour is not mixed at all, so each channel depends on itself alone.
ImageRef colorControls(const ImageRef& img, float brightness, float contrast, float saturation = 1.0f);
// The same result worked out pixel by pixel, without the table colorControls uses for opaque
// pixels: the reference that table is held to.
ImageRef colorControlsPixelByPixel(const ImageRef& img, float brightness, float contrast,
                                   float saturation = 1.0f);
