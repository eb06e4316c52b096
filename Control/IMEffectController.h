#pragma once
// The classic pencil-sketch engine, image side: the render pass, its image steps, the per-pen-size
// cache of eroded pictures, the full-size render for saving and the bridge to ImageMagick's
// grey-scale erosion.

#include "platform/appkit/Color.h"
#include "platform/display/DisplayImage.h"
#include "platform/graphics/PixelImage.h"

#include <atomic>
#include <mutex>
#include <string>

class SketchImageModel;
typedef struct _MagickWand MagickWand;

// Every parameter that changes the classic picture. A worker copies the whole struct as its
// snapshot, so a pass never sees a mix of old and new values.
struct SketchArguments {
    double penSize = 3.0;     // truncated, the number of erosion passes and the cache slot
    double fmoisture = 10.0;  // moisture blur radius
    double originalpha = 0.5; // opacity of the photo's colours in colorize
    double brightness = -0.1;
    double contrast = 1.0;
    bool isMoisture = false;
    bool isColorize = false;
    bool isBackgroundColor = true; // plain colour bgColor, else the picture at bgImagepath
    std::string bgImagepath;       // empty: no path
    ColorRef penColor = Color::white(0.0);
    ColorRef bgColor = Color::white(1.0);

    bool operator==(const SketchArguments&) const = default; // colours compare by identity
};

class IMEffectController {
public:
    // Outlets (not owned); an unwired outlet makes its calls do nothing.
    SketchImageModel* sketchModel = nullptr;

    SketchArguments arguments;

    // Cache of eroded difference images, one slot per pen size 2 to 6.
    ImageRef sketchimg2, sketchimg3, sketchimg4, sketchimg5, sketchimg6;
    bool bskt2 = false, bskt3 = false, bskt4 = false, bskt5 = false, bskt6 = false;
    // Stage pictures kept between passes, and the last finished picture.
    ImageRef pensizeimg, pencolorimg, bgcolorimg, moistureimg, colorizeimg, backgroundimg, classicimg;
    // The next pass must compute the pen-size stage afresh. Taken (read and cleared) by the pass.
    std::atomic<bool> isPensize{true};

    // Held by every render of this engine, the preview pass and the full-size render alike;
    // whoever replaces cached pictures outside a render holds it too.
    std::mutex renderLock;

    // One render pass from the model's grayscale and difference images with these parameters:
    // the finished picture goes to classicimg and to the model's current image.
    void updateSketchImage(const SketchArguments& args);

    // Image steps. Display images come back on a canvas of the first picture's pixel size.
    DisplayImageRef updateSketchPensizeImageFromOriginCGImage(const ImageRef& grayscale,
                                                             const ImageRef& difference, int pensize);
    ImageRef gaussionBlurFromImage(const ImageRef& picture, float radius) const;
    DisplayImageRef doMoistureForImage(const ImageRef& sketch, float radius) const;
    DisplayImageRef doColorizeForImage(const ImageRef& sketch, const ImageRef& photo, double originalpha) const;
    DisplayImageRef updateCGImageFromMask(const ImageRef& sketch, const ColorRef& color) const;
    DisplayImageRef updateSketchBgcolorImageFromCGImage(const ImageRef& strokes, const ColorRef& bgcolor) const;
    DisplayImageRef updateSketchBgImageFromCGImage(const ImageRef& strokes, const ImageRef& bgImage) const;
    ImageRef colorControlsFromImage(const ImageRef& picture, double brightness, double contrast) const;

    // The picture for saving, rendered again from the photo file at exactly width x height with
    // the current parameters. Keeps nothing: the cache and the model are left as they were.
    // No picture for a side of 0 or below.
    ImageRef createSaveSketchImageInWidth(int width, int height);

    // The quarter turns, as the model offers them, at the model's scale.
    DisplayImageRef rotationImageFromCGImage(const ImageRef& image, double angle) const;
    ImageRef doImage(const ImageRef& image, int rotation) const;

    // The erosion bridge. doMorphology erodes the picture `size` times with a flat 3 x 3 square
    // and answers a new picture in the working layout. When the library cannot take or give the
    // pixels, the process ends with status -1 after one line on standard error.
    ImageRef doMorphology(const ImageRef& picture, int size);
    MagickWand* initMagick_Wand_Local1(const ImageRef& picture);
    ImageRef createCGImageFromMagickWand(MagickWand* wand);
    // Every erosion starts and stops the library, so two must never run at once in the process.
    static std::mutex& morphologyLock();

private:
    double pointScale() const;
    DisplayImageRef canvasFor(const ImageRef& like) const;
    ImageRef* erosionSlot(int pensize, bool** filled);
};
