#include "Control/IMEffectController.h"

#include "Model/SketchImageModel.h"
#include "Model/Utilities.h"
#include "platform/filters/Filters.h"

// The classic engine's operations that the window does not call: the recipe's stages one by one,
// the model's turns and fit rule, and steps of the engine's own. They stay for whoever drives the
// engine step by step.

// ---- The recipe's stages, one by one ------------------------------------------------------------

ImageRef IMEffectController::gaussionBlurFromImage(const ImageRef& picture, float radius) const {
    return gaussianBlur(picture, radius);
}

DisplayImageRef IMEffectController::doMoistureForImage(const ImageRef& sketch, float radius) const {
    return createMoistureSketch(sketch, radius, pointScale());
}

DisplayImageRef IMEffectController::doColorizeForImage(const ImageRef& sketch, const ImageRef& photo,
                                                       double originalpha) const {
    return createColorizedSketch(sketch, photo, originalpha, pointScale());
}

DisplayImageRef IMEffectController::updateCGImageFromMask(const ImageRef& sketch, const ColorRef& color) const {
    return createPenStrokes(sketch, color, pointScale());
}

DisplayImageRef IMEffectController::updateSketchBgcolorImageFromCGImage(const ImageRef& strokes,
                                                                        const ColorRef& bgcolor) const {
    return createStrokesOnColor(strokes, bgcolor, pointScale());
}

DisplayImageRef IMEffectController::updateSketchBgImageFromCGImage(const ImageRef& strokes,
                                                                   const ImageRef& bgImage) const {
    return createStrokesOnPicture(strokes, bgImage, pointScale());
}

// ---- The model's turns and fit rule -------------------------------------------------------------

ImageRef IMEffectController::doImage(const ImageRef& image, int rotation) const {
    return createTurnedImage(image, rotation);
}

Size IMEffectController::updateSize(Size box, Size other) const {
    return sketchModel ? sketchModel->updateSize(box, other) : Size{};
}

// ---- Steps of the engine's own -----------------------------------------------------------------

// These steps draw on a canvas of the picture's pixel size in points, whatever the scale; it
// is backed at the document's scale like every other canvas.
static DisplayImageRef pixelSizedCanvas(const ImageRef& like, double scale) {
    return DisplayImage::create({double(imageWidth(like)), double(imageHeight(like))}, scale);
}

DisplayImageRef IMEffectController::setBgColor(const ColorRef& color, const ImageRef& image) const {
    return drawOn(pixelSizedCanvas(image, pointScale()), [&](Canvas& c, const Rect& all) {
        c.setFillColor(rgbaOf(color));
        c.fillRect(all);
        c.drawImage(image, all);
    });
}

DisplayImageRef IMEffectController::updateSketchPencolorImageFromCGImage(const ImageRef& image,
                                                                         const ColorRef& pencolor) const {
    return drawOn(pixelSizedCanvas(image, pointScale()), [&](Canvas& c, const Rect& all) {
        c.setFillColor(rgbaOf(pencolor));
        c.fillRect(all);
    });
}

ImageRef IMEffectController::updateCGImageFromCGImage(const ImageRef& image, const ImageRef& mask) const {
    // Without a mask there is no masked picture to make.
    if (!image || !mask) return nullptr;
    Canvas masked(image->width(), image->height());
    if (!masked.isValid()) return nullptr;
    const Rect all{0, 0, double(image->width()), double(image->height())};
    masked.clipToMask(all, mask, MaskRule::ImageMask);
    masked.drawImage(image, all);
    return masked.takeImage();
}

DisplayImageRef IMEffectController::makeDifferenceFromCGImage(const ImageRef& image) const {
    return drawDifferenceImage(pixelSizedCanvas(image, pointScale()), image);
}

DisplayImageRef IMEffectController::makeMultiImageFromCGImage(const ImageRef& image) const {
    return drawOn(pixelSizedCanvas(image, pointScale()),
                  [&](Canvas& c, const Rect& all) { c.drawImage(image, all); });
}

ImageRef IMEffectController::updateCurrentImageWithBrightnessAndContrast() {
    double brightness = 0, contrast = 0;
    changeArguments([&](const SketchArguments& a) {
        brightness = a.brightness;
        contrast = a.contrast;
    });
    std::lock_guard<std::mutex> render(renderLock_);
    // The composed picture follows the photo's turns like the rest of the cache.
    catchUpRotation();
    // Taken as it is: at its own pixel size, as the pass keeps its stages.
    ImageRef finished = colorControlsFromImage(cache_.bgcolorimg, brightness, contrast);
    // No composed picture (none yet for this photo): the last finished picture stays.
    if (finished) cache_.classicimg = finished;
    return finished;
}

void IMEffectController::updateAndDisplayCurrentImage() {
    const ImageRef finished = updateCurrentImageWithBrightnessAndContrast();
    if (!finished || !sketchModel) return;
    {
        std::lock_guard<std::mutex> render(renderLock_);
        // A pass that ran in between has handed the model a newer picture already.
        if (cache_.classicimg != finished) return;
        sketchModel->updateCurrentImage(createNSImageFromCGImageInScale(finished, pointScale()));
    }
    if (sketchView) sketchView->setImageView();
}
