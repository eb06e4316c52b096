#pragma once
// How the pictures are drawn, once, as plain functions of pictures and parameters: the canvases
// every recipe draws on, the grey and inverse images of a photo, the stages of the classic
// sketch and the brightness and contrast step that ends both effects. The classic engine's
// preview calls them at the working size with its cached pictures, its save at the export size
// with pictures made afresh; the model makes its grey and inverse images with them.
//
// Canvases follow the canvas rule: a canvas made for W x H pixels at scale s is W/s x H/s points
// backed by exactly W x H pixels. Each stage draws on a new canvas of its first picture's size;
// every fill and picture covers the whole canvas, stretched if need be, and an absent picture
// draws nothing.

#include "platform/appkit/Color.h"
#include "platform/display/DisplayImage.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/PixelImage.h"

#include <functional>
#include <string>

// ---- Canvases -----------------------------------------------------------------------------------

// A canvas on which drawing over all of it gives pixelWidth x pixelHeight pixels.
DisplayImageRef canvasImage(int pixelWidth, int pixelHeight, double scale);
// A canvas of the picture's pixel size (0 x 0 points for no picture).
DisplayImageRef canvasFor(const ImageRef& like, double scale);
// The whole canvas in points: the rectangle every layer is drawn into.
Rect wholeCanvas(const DisplayImage& image);
// A layer over r in its own blend mode and opacity; the canvas's state comes back after it.
void drawLayer(Canvas& canvas, const ImageRef& layer, const Rect& r, BlendMode mode, double alpha);
// Runs draw(canvas, whole canvas) on the canvas and answers it. A canvas that cannot be drawn
// on (0 x 0, too large) is answered as it is, and its pixels are none.
template <class Draw> DisplayImageRef drawOn(DisplayImageRef canvas, Draw&& draw) {
    if (FocusScope focus(*canvas); focus) draw(*focus.canvas(), wholeCanvas(*canvas));
    return canvas;
}

// ---- Grey and inverse ---------------------------------------------------------------------------

// The grey image of a photo drawn over the whole canvas given: the photo in luminosity blend
// over opaque black. Answers the canvas. No photo leaves it black.
DisplayImageRef drawGrayscaleImage(DisplayImageRef canvas, const ImageRef& photo);
// Its inverse (the difference image) drawn over the whole canvas given: the grey in difference
// blend over white. Answers the canvas.
DisplayImageRef drawDifferenceImage(DisplayImageRef canvas, const ImageRef& grey);
// The same two as pictures: the grey on a canvas of width x height pixels, the inverse at the
// grey's own size.
ImageRef createGrayscaleImage(const ImageRef& photo, int width, int height, double scale);
ImageRef createDifferenceImage(const ImageRef& grey, double scale);

// ---- The classic sketch -------------------------------------------------------------------------

// The pen sizes the pen-size slider offers, whole sizes only, each with its own slot of eroded
// pictures in the engine's cache; and the pen size a photo is first drawn with.
inline constexpr int kSmallestPenSize = 2;
inline constexpr int kLargestPenSize = 6;
inline constexpr double kDefaultPenSize = 3.0;

// The default pen (black) and background (white) colours: one object each for the whole run, as
// colours compare by identity, so that parameters set back to their defaults compare equal to a
// snapshot that holds them.
const ColorRef& defaultPenColor();
const ColorRef& defaultBackgroundColor();

// Every parameter that changes the classic picture, with its default. A worker copies the whole
// struct as its snapshot, so a pass never sees a mix of old and new values.
struct SketchArguments {
    double penSize = kDefaultPenSize; // truncated, the number of erosion passes and the cache slot
    double fmoisture = 10.0;  // moisture blur radius
    double originalpha = 0.5; // opacity of the photo's colours in colorize
    double brightness = -0.1;
    double contrast = 1.0;
    bool isMoisture = false;
    bool isColorize = false;
    bool isBackgroundColor = true; // plain colour bgColor, else the picture at bgImagepath
    std::string bgImagepath;       // empty: no path
    ColorRef penColor = defaultPenColor();
    ColorRef bgColor = defaultBackgroundColor();

    bool operator==(const SketchArguments&) const = default; // colours compare by identity
};

// Pen size: the grey colour-dodged with its eroded inverse. No eroded picture leaves the grey.
DisplayImageRef createPensizeSketch(const ImageRef& grey, const ImageRef& eroded, double scale);
// Moisture: the sketch multiplied by a Gaussian blur of itself.
DisplayImageRef createMoistureSketch(const ImageRef& sketch, float radius, double scale);
// Colorize: the sketch with the photo, stretched over it, in colour blend at opacity originalpha.
DisplayImageRef createColorizedSketch(const ImageRef& sketch, const ImageRef& photo, double originalpha,
                                      double scale);
// Pen colour: the colour let through where the sketch is dark (its grey as an image mask), on a
// transparent ground.
DisplayImageRef createPenStrokes(const ImageRef& sketch, const ColorRef& penColor, double scale);
// Background colour: the strokes over a fill of the colour.
DisplayImageRef createStrokesOnColor(const ImageRef& strokes, const ColorRef& bgColor, double scale);
// Background picture: the strokes over the picture stretched; no picture leaves it transparent.
DisplayImageRef createStrokesOnPicture(const ImageRef& strokes, const ImageRef& picture, double scale);
// The colorize ground: the plain colour, or the background picture, with the tinted sketch
// multiplied onto it.
DisplayImageRef createColorizedOnGround(const ImageRef& tinted, const SketchArguments& args,
                                        const ImageRef& background, double scale);
// Brightness and contrast, the last step of both effects.
ImageRef applyColorControls(const ImageRef& picture, double brightness, double contrast);

// The erosion of a picture by `passes` passes of a flat 3 x 3 square, which the engine brings.
using Erosion = std::function<ImageRef(const ImageRef& picture, int passes)>;
// The pen-size sketch of a photo at its own size: its grey, dodged with the grey's inverse eroded
// `pensize` times. Each picture goes as soon as the next is made.
ImageRef createPensizeSketchFromPhoto(ImageRef photo, int pensize, double scale, const Erosion& erode);

// Moisture, when args.isMoisture: the sketch multiplied by its blur, kept in *keep when given;
// otherwise the sketch as it is.
ImageRef moistenSketch(ImageRef sketch, const SketchArguments& args, double scale, ImageRef* keep = nullptr);
// Where a composition hands the stage pictures it makes, for a caller that keeps them. A field
// is written only when its stage is made; a null pointer keeps nothing.
struct ClassicStageOutputs {
    ImageRef* colorized = nullptr;  // the tinted sketch (colorize)
    ImageRef* strokes = nullptr;    // the pen-colour strokes
    ImageRef* background = nullptr; // the background picture the strokes were laid on
};
// The sketch (with its moisture) composed, before brightness and contrast: tinted with the tint
// photo (colorize) or drawn in the pen colour, on the plain colour or on the background picture
// (already at the sketch's size, or stretched to it). Each picture that is not kept goes as soon
// as the next is made.
ImageRef composeClassicSketch(ImageRef sketch, const SketchArguments& args, const ImageRef& tintPhoto,
                              const ImageRef& background, double scale, const ClassicStageOutputs& keep = {});
