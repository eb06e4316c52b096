#pragma once
// The grey-scale erosion of the classic sketch, the program's one use of ImageMagick: a picture
// handed to the library, eroded with a flat 3 x 3 square, and taken back in the working layout.
// The library's own header stays inside this unit's source.
//
// When the library cannot take or give the pixels, the process ends with status -1 after one
// line on standard error: an erosion that cannot hand its pixels over has no sound picture to go
// on with.

#include "platform/graphics/PixelImage.h"

#include <mutex>
#include <string>

typedef struct _MagickWand MagickWand;

// The picture eroded `passes` times with a flat 3 x 3 square, as a new picture in the working
// layout. An opaque grey picture's rows go to the library in `bands` pictures of three stripes
// each (0: as many as pay), so that tests can put the stripes' boundaries where they like;
// anything else goes whole, all four channels. Starts and stops the library.
ImageRef erodePicture(const ImageRef& picture, int passes, int bands = 0);
// Every erosion starts and stops the library, so two must never run at once in the process.
std::mutex& erosionLock();

// The library's picture exchange, for callers that hold the library running (erosionLock).
// A new wand holding the picture; the caller destroys it.
MagickWand* magickWandFromPicture(const ImageRef& picture);
// The wand's picture, in the working layout; none without memory for it.
ImageRef pictureFromMagickWand(MagickWand* wand);
// Writes the wand's picture as a TIFF file, through a temporary file, so that a failure leaves a
// file already at path as it was; the failure is told on standard error.
void writeMagickWandAsTIFF(MagickWand* wand, const std::string& path);
