#pragma once
// Stateless picture helpers on which every picture operation rests: reading files, moving a
// picture between its display and pixel forms, resizing into the working layout, the copy for
// the erosion library and the export canvas.
//
// Every create… function returns a new picture (or canvas) owned by the caller; an absent
// picture is an empty handle. A path given as an empty string stands for no path.

#include "platform/display/DisplayImage.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/PixelImage.h"

#include <memory>
#include <string>

struct ImageReadStatus;

// The file's first image at full size, or nothing.
ImageRef createImageFromPath(const std::string& path);
// The pixels of a display image: its backing, or nothing for one never drawn on or of 0 x 0.
ImageRef createCGImageFromNSImage(const DisplayImageRef& image);
// The picture handed over as a display image at scale s: W/s x H/s points backed by exactly the
// picture's W x H pixels, at any scale (a whole-number rule would enlarge every picture by the
// fraction at 1.25 or 1.5). An absent picture gives a 0 x 0 display image; s that is not a
// positive number counts as 1.
DisplayImageRef createNSImageFromCGImageInScale(const ImageRef& image, double scale);
// The picture stretched to w x h (possibly fractional) in the working layout, floor(w) x
// floor(h) pixels with the resize's row length; nothing for a side that truncates to 0.
ImageRef createScaledCGImage(const ImageRef& image, float w, float h);
// The file's first image turned clockwise by quarterTurns and stretched to exactly width x
// height (as the resize above stretches), in the Native layout, for a picture rendered at that
// size: decoded no larger than it needs to be, and stretched before it is turned, so no
// full-size copy is ever made. Nothing for a file that cannot be read; *status, when given, then
// says why in the reader's terms (a picture there is no memory to make counts as too large).
ImageRef createImageFromPathInSize(const std::string& path, int width, int height, int quarterTurns = 0,
                                   ImageReadStatus* status = nullptr);
// The same for a picture a save cannot do without: nothing, with *failure naming the file and
// saying why in the reader's words, when the file cannot give it.
ImageRef createImageFromPathForSave(const std::string& path, int width, int height, std::string* failure);
// Row length of createScaledCGImage for a requested width.
int scaledRowBytes(float w);
// The export canvas: width x height pixels, zero-filled, at one point per pixel. Reports
// "Memory not allocated!" or "Context not created!" on standard error (no line end) and gives
// nothing when it cannot be made.
std::unique_ptr<Canvas> createBitmapContext(int width, int height);
// What an export canvas holds, in the export layout (R, G, B, A premultiplied).
ImageRef createExportImage(const Canvas& context);

// The quarter turns shared by the model and the engines.
// Preview turn: the picture turned by `angle` degrees (90 is a quarter turn clockwise) on a new
// display image with swapped sides, sized in points as the pixel size divided by `scale`.
DisplayImageRef createTurnedDisplayImage(const ImageRef& image, double angle, double scale);
// Save-path turn: n quarter turns clockwise (n mod 4) into a new picture in the working layout;
// nothing for an absent picture.
ImageRef createTurnedImage(const ImageRef& image, int quarterTurns);
// The current picture mirrored upside down (vertical) or left to right, sized as its source.
DisplayImageRef createMirroredDisplayImage(const ImageRef& image, bool vertical, double scale);

// ---- Offered, not used by the window -------------------------------------------------------
// Helpers of the set that the application itself never calls; they stay complete for whoever
// needs them (the model's own unused operations use some of them).

// A display image of W x H points (one point per pixel) at scale s with the picture drawn over
// it, backed by W*s x H*s pixels.
DisplayImageRef createNSImageFromCGImage(const ImageRef& image, double scale);
// A copy in the working layout with rows of exactly 4 x width bytes, or nothing.
ImageRef createARGBImageFromCGImage(const ImageRef& image);
// The resource file's first image, or nothing.
ImageRef createImageFromBundle(const std::string& name);
// Write a PNG / a JPEG at quality 0.8; report a failure on standard error. Answer 1.
int saveImagepng(const ImageRef& image, const std::string& path);
int saveImagejpg(const ImageRef& image, const std::string& path);
// An 8-bit grey copy (rows padded to 16 bytes), or nothing.
ImageRef createGrayImageFromCGImage(const ImageRef& image);
// The file's first image, as createImageFromPath reads it (the reader keeps no cache anyway).
ImageRef createImageFromPathUncached(const std::string& path);
// A copy whose longer side is factor x the display image's point width, or nothing.
ImageRef createThumbnailFromNSImage(const DisplayImageRef& image, float factor);
