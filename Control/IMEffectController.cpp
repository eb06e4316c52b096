#include "Control/IMEffectController.h"

#include "Model/SketchImageModel.h"
#include "Model/Utilities.h"
#include "platform/filters/Filters.h"

#include <wand/MagickWand.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

static Rect boundsOf(const DisplayImage& image) { return {0, 0, image.size().width, image.size().height}; }

double IMEffectController::pointScale() const {
    const double s = sketchModel ? sketchModel->scale() : 1.0;
    return s > 0 ? s : 1.0;
}

DisplayImageRef IMEffectController::canvasFor(const ImageRef& like) const {
    const double s = pointScale();
    return DisplayImage::create({imageWidth(like) / s, imageHeight(like) / s});
}

ImageRef* IMEffectController::erosionSlot(int pensize, bool** filled) {
    switch (pensize) {
    case 2: *filled = &bskt2; return &sketchimg2;
    case 3: *filled = &bskt3; return &sketchimg3;
    case 4: *filled = &bskt4; return &sketchimg4;
    case 5: *filled = &bskt5; return &sketchimg5;
    case 6: *filled = &bskt6; return &sketchimg6;
    default: return nullptr;
    }
}

// ---- Image steps -------------------------------------------------------------------------------

DisplayImageRef IMEffectController::updateSketchPensizeImageFromOriginCGImage(const ImageRef& grayscale,
                                                                              const ImageRef& difference,
                                                                              int pensize) {
    auto image = canvasFor(grayscale);
    FocusScope focus(*image);
    if (!focus) return image;
    const Rect all = boundsOf(*image);
    focus->drawImage(grayscale, all);
    focus->setBlendMode(BlendMode::ColorDodge);
    bool* filled = nullptr;
    if (ImageRef* slot = erosionSlot(pensize, &filled)) {
        // Marked before eroding: a slot whose erosion gave nothing is not tried again.
        if (!*filled) {
            *filled = true;
            *slot = doMorphology(difference, pensize);
        }
        focus->drawImage(*slot, all);
    }
    return image;
}

ImageRef IMEffectController::gaussionBlurFromImage(const ImageRef& picture, float radius) const {
    return gaussianBlur(picture, radius);
}

DisplayImageRef IMEffectController::doMoistureForImage(const ImageRef& sketch, float radius) const {
    const ImageRef blur = gaussionBlurFromImage(sketch, radius);
    auto image = canvasFor(sketch);
    if (FocusScope focus(*image); focus) {
        const Rect all = boundsOf(*image);
        focus->drawImage(sketch, all);
        focus->setBlendMode(BlendMode::Multiply);
        focus->drawImage(blur, all);
    }
    return image;
}

DisplayImageRef IMEffectController::doColorizeForImage(const ImageRef& sketch, const ImageRef& photo,
                                                       double originalpha) const {
    auto image = canvasFor(sketch);
    if (FocusScope focus(*image); focus) {
        const Rect all = boundsOf(*image);
        focus->drawImage(sketch, all);
        focus->setBlendMode(BlendMode::Color);
        focus->setAlpha(originalpha);
        focus->drawImage(photo, all);
    }
    return image;
}

DisplayImageRef IMEffectController::updateCGImageFromMask(const ImageRef& sketch, const ColorRef& color) const {
    auto image = canvasFor(sketch);
    if (FocusScope focus(*image); focus) {
        const Rect all = boundsOf(*image);
        // Dark sketch samples let the pen colour through, white paper blocks it.
        focus->clipToMask(all, sketch, MaskRule::ImageMask);
        focus->setFillColor(rgbaOf(color));
        focus->fillRect(all);
    }
    return image;
}

DisplayImageRef IMEffectController::updateSketchBgcolorImageFromCGImage(const ImageRef& strokes,
                                                                        const ColorRef& bgcolor) const {
    auto image = canvasFor(strokes);
    if (FocusScope focus(*image); focus) {
        const Rect all = boundsOf(*image);
        focus->setFillColor(rgbaOf(bgcolor));
        focus->fillRect(all);
        focus->drawImage(strokes, all);
    }
    return image;
}

DisplayImageRef IMEffectController::updateSketchBgImageFromCGImage(const ImageRef& strokes,
                                                                   const ImageRef& bgImage) const {
    auto image = canvasFor(strokes);
    if (FocusScope focus(*image); focus) {
        const Rect all = boundsOf(*image);
        focus->drawImage(bgImage, all);
        focus->drawImage(strokes, all);
    }
    return image;
}

ImageRef IMEffectController::colorControlsFromImage(const ImageRef& picture, double brightness,
                                                    double contrast) const {
    return colorControls(picture, float(brightness), float(contrast));
}

// The colorize ground: the plain colour or the picture file, with the tinted sketch multiplied
// onto it.
static void drawColorizeGround(Canvas& canvas, const Rect& all, const SketchArguments& args,
                               const ImageRef& colorized) {
    if (args.isBackgroundColor) {
        canvas.setFillColor(rgbaOf(args.bgColor));
        canvas.fillRect(all);
    } else {
        canvas.drawImage(createImageFromPath(args.bgImagepath), all);
    }
    canvas.setBlendMode(BlendMode::Multiply);
    canvas.drawImage(colorized, all);
}

// ---- Render pass --------------------------------------------------------------------------------

void IMEffectController::updateSketchImage(const SketchArguments& args) {
    std::lock_guard<std::mutex> render(renderLock);
    SketchImageModel* model = sketchModel;

    if (isPensize) {
        const ImageRef grayscale = model ? model->grayscaleImgRef() : nullptr;
        if (!grayscale) return; // no photo: the flag stays set for the next pass
        isPensize = false;
        // Truncated toward zero: 3.9 draws with pen size 3.
        pensizeimg = createCGImageFromNSImage(
            updateSketchPensizeImageFromOriginCGImage(grayscale, model->differenceImgRef(), int(args.penSize)));
    }
    if (!pensizeimg) return;

    ImageRef sketch = pensizeimg;
    if (args.isMoisture) {
        moistureimg = createCGImageFromNSImage(doMoistureForImage(pensizeimg, float(args.fmoisture)));
        sketch = moistureimg;
    }

    if (args.isColorize) {
        colorizeimg = createCGImageFromNSImage(
            doColorizeForImage(sketch, model ? model->originImgRef() : nullptr, args.originalpha));
        auto ground = canvasFor(colorizeimg);
        if (FocusScope focus(*ground); focus) drawColorizeGround(*focus.canvas(), boundsOf(*ground), args, colorizeimg);
        bgcolorimg = createCGImageFromNSImage(ground);
    } else {
        pencolorimg = createCGImageFromNSImage(updateCGImageFromMask(sketch, args.penColor));
        if (args.isBackgroundColor) {
            bgcolorimg = createCGImageFromNSImage(updateSketchBgcolorImageFromCGImage(pencolorimg, args.bgColor));
        } else {
            // Read again on every pass, so a changed file shows at once.
            backgroundimg = createImageFromPath(args.bgImagepath);
            bgcolorimg = createCGImageFromNSImage(updateSketchBgImageFromCGImage(pencolorimg, backgroundimg));
        }
    }

    const DisplayImageRef finished = createNSImageFromCGImageInScale(
        colorControlsFromImage(bgcolorimg, args.brightness, args.contrast), int(pointScale()));
    classicimg = createCGImageFromNSImage(finished);
    if (model) model->updateCurrentImage(finished);
}

// ---- Full-size render ---------------------------------------------------------------------------

ImageRef IMEffectController::createSaveSketchImageInWidth(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    std::lock_guard<std::mutex> render(renderLock);
    const SketchArguments args = arguments;
    SketchImageModel* model = sketchModel;

    // The photo as it is on disk now, turned like the preview and stretched to the export size.
    // A file gone since it was opened gives an empty photo of that size.
    ImageRef photo = createScaledCGImage(
        doImage(createImageFromPath(model ? model->imagepath() : std::string()), model ? model->rotationTimes() : 0),
        float(width), float(height));

    // Grey: the photo's luminosity over opaque black.
    auto greyImage = canvasFor(photo);
    if (FocusScope focus(*greyImage); focus) {
        const Rect all = boundsOf(*greyImage);
        focus->fillRect(all);
        focus->setBlendMode(BlendMode::Luminosity);
        focus->drawImage(photo, all);
    }
    photo.reset(); // every intermediate goes as soon as the next is made: 3000 x 3000 adds up
    ImageRef grey = createCGImageFromNSImage(greyImage);
    greyImage.reset();

    // Its inverse: difference over white.
    ImageRef eroded;
    {
        auto inverse = canvasFor(grey);
        if (FocusScope focus(*inverse); focus) {
            const Rect all = boundsOf(*inverse);
            focus->setFillColor({1, 1, 1, 1});
            focus->fillRect(all);
            focus->setBlendMode(BlendMode::Difference);
            focus->drawImage(grey, all);
        }
        // The pen size is used as it is, in pixels: strokes are finer than the preview's.
        eroded = doMorphology(createCGImageFromNSImage(inverse), int(args.penSize));
    }

    ImageRef sketch;
    {
        auto dodge = canvasFor(grey);
        if (FocusScope focus(*dodge); focus) {
            const Rect all = boundsOf(*dodge);
            focus->drawImage(grey, all);
            focus->setBlendMode(BlendMode::ColorDodge);
            focus->drawImage(eroded, all);
        }
        grey.reset();
        eroded.reset();
        sketch = createCGImageFromNSImage(dodge);
    }
    if (args.isMoisture) sketch = createCGImageFromNSImage(doMoistureForImage(sketch, float(args.fmoisture)));

    ImageRef composed;
    if (args.isColorize) {
        // The tint comes from the preview-size photo, stretched to the export size.
        ImageRef tinted = createCGImageFromNSImage(
            doColorizeForImage(sketch, model ? model->originImgRef() : nullptr, args.originalpha));
        sketch.reset();
        auto ground = canvasFor(tinted);
        if (FocusScope focus(*ground); focus) drawColorizeGround(*focus.canvas(), boundsOf(*ground), args, tinted);
        tinted.reset();
        composed = createCGImageFromNSImage(ground);
    } else {
        ImageRef strokes = createCGImageFromNSImage(updateCGImageFromMask(sketch, args.penColor));
        sketch.reset();
        composed = createCGImageFromNSImage(
            args.isBackgroundColor ? updateSketchBgcolorImageFromCGImage(strokes, args.bgColor)
                                   : updateSketchBgImageFromCGImage(strokes, createImageFromPath(args.bgImagepath)));
    }
    return colorControlsFromImage(composed, args.brightness, args.contrast);
}

// ---- Quarter turns ------------------------------------------------------------------------------

DisplayImageRef IMEffectController::rotationImageFromCGImage(const ImageRef& image, double angle) const {
    return createTurnedDisplayImage(image, angle, pointScale());
}

ImageRef IMEffectController::doImage(const ImageRef& image, int rotation) const {
    return createTurnedImage(image, rotation);
}

// ---- Erosion bridge -----------------------------------------------------------------------------

std::mutex& IMEffectController::morphologyLock() {
    static std::mutex lock;
    return lock;
}

// Reports what the library says went wrong and ends the process: an erosion that cannot hand
// its pixels over has no sound picture to go on with.
[[noreturn]] static void magickFailure(MagickWand* wand, const char* method, unsigned long line,
                                       const char* fallback = nullptr) {
    ExceptionType severity;
    char* description = MagickGetException(wand, &severity);
    const bool told = description && *description;
    std::fprintf(stderr, "%s %s %lu %s\n", __FILE__, method, line, told || !fallback ? description : fallback);
    MagickRelinquishMemory(description);
    std::exit(-1);
}

ImageRef IMEffectController::doMorphology(const ImageRef& picture, int size) {
    if (!picture) return nullptr;
    std::lock_guard<std::mutex> lock(morphologyLock());
    MagickWandGenesis();
    MagickWand* wand = initMagick_Wand_Local1(picture);
    GeometryInfo geometry{};
    geometry.rho = geometry.sigma = geometry.xi = geometry.psi = geometry.chi = 1.0;
    KernelInfo* kernel = AcquireKernelBuiltIn(SquareKernel, &geometry);
    // Not examined: a failed erosion leaves the picture as it went in.
    MagickMorphologyImage(wand, ErodeMorphology, size, kernel);
    ImageRef result = createCGImageFromMagickWand(wand);
    DestroyMagickWand(wand);
    if (kernel) DestroyKernelInfo(kernel);
    MagickWandTerminus();
    return result;
}

MagickWand* IMEffectController::initMagick_Wand_Local1(const ImageRef& picture) {
    // Rows of exactly 4 x width bytes, A R G B: the library's "ARGB" char map.
    const ImageRef argb = convertImage(picture, PixelLayout::WorkingARGB);
    MagickWandGenesis();
    MagickWand* wand = NewMagickWand();
    const size_t w = size_t(imageWidth(argb)), h = size_t(imageHeight(argb));
    // This library version aborts inside MagickConstituteImage when a side is over its pixel
    // limits instead of failing, so that case is refused here and reported like any failure.
    const bool fits = argb && w <= GetMagickResourceLimit(WidthResource) && h <= GetMagickResourceLimit(HeightResource);
    if (!fits || !MagickConstituteImage(wand, w, h, "ARGB", CharPixel, argb->data()))
        magickFailure(wand, "-[IMEffectController initMagick_Wand_Local1:]", 191,
                      argb ? "width or height exceeds limit" : "no picture");
    return wand;
}

ImageRef IMEffectController::createCGImageFromMagickWand(MagickWand* wand) {
    const size_t w = MagickGetImageWidth(wand), h = MagickGetImageHeight(wand);
    MutableImageRef out = PixelImage::create(int(w), int(h), PixelLayout::WorkingARGB);
    if (!out && w && h) return nullptr; // no memory for the exchange: no picture
    uint8_t none[4];
    if (!MagickExportImagePixels(wand, 0, 0, w, h, "ARGB", CharPixel, out ? out->mutableData() : none))
        magickFailure(wand, "-[IMEffectController createCGImageFromMagickWand:]", 208);
    return out;
}
