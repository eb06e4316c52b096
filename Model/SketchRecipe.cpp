#include "Model/SketchRecipe.h"

#include "Model/Utilities.h"
#include "platform/filters/Filters.h"

#include <utility>

// ---- Canvases -----------------------------------------------------------------------------------

DisplayImageRef canvasImage(int pixelWidth, int pixelHeight, double scale) {
    return DisplayImage::createForPixels(pixelWidth, pixelHeight, scale);
}

DisplayImageRef canvasFor(const ImageRef& like, double scale) {
    return canvasImage(imageWidth(like), imageHeight(like), scale);
}

Rect wholeCanvas(const DisplayImage& image) { return {0, 0, image.size().width, image.size().height}; }

void drawLayer(Canvas& canvas, const ImageRef& layer, const Rect& r, BlendMode mode, double alpha) {
    canvas.saveState();
    canvas.setBlendMode(mode);
    canvas.setAlpha(alpha);
    canvas.drawImage(layer, r);
    canvas.restoreState();
}

// ---- Grey and inverse ---------------------------------------------------------------------------

DisplayImageRef drawGrayscaleImage(DisplayImageRef canvas, const ImageRef& photo) {
    return drawOn(std::move(canvas), [&](Canvas& c, const Rect& all) {
        c.fillRect(all); // a new canvas fills with opaque black
        c.setBlendMode(BlendMode::Luminosity);
        c.drawImage(photo, all);
    });
}

DisplayImageRef drawDifferenceImage(DisplayImageRef canvas, const ImageRef& grey) {
    return drawOn(std::move(canvas), [&](Canvas& c, const Rect& all) {
        c.setFillColor({1, 1, 1, 1});
        c.fillRect(all);
        c.setBlendMode(BlendMode::Difference);
        c.drawImage(grey, all);
    });
}

ImageRef createGrayscaleImage(const ImageRef& photo, int width, int height, double scale) {
    return createCGImageFromNSImage(drawGrayscaleImage(canvasImage(width, height, scale), photo));
}

ImageRef createDifferenceImage(const ImageRef& grey, double scale) {
    return createCGImageFromNSImage(drawDifferenceImage(canvasFor(grey, scale), grey));
}

// ---- The classic sketch -------------------------------------------------------------------------

DisplayImageRef createPensizeSketch(const ImageRef& grey, const ImageRef& eroded, double scale) {
    return drawOn(canvasFor(grey, scale), [&](Canvas& c, const Rect& all) {
        c.drawImage(grey, all);
        c.setBlendMode(BlendMode::ColorDodge);
        c.drawImage(eroded, all);
    });
}

DisplayImageRef createMoistureSketch(const ImageRef& sketch, float radius, double scale) {
    const ImageRef blur = gaussianBlur(sketch, radius);
    return drawOn(canvasFor(sketch, scale), [&](Canvas& c, const Rect& all) {
        c.drawImage(sketch, all);
        c.setBlendMode(BlendMode::Multiply);
        c.drawImage(blur, all);
    });
}

DisplayImageRef createColorizedSketch(const ImageRef& sketch, const ImageRef& photo, double originalpha,
                                      double scale) {
    return drawOn(canvasFor(sketch, scale), [&](Canvas& c, const Rect& all) {
        c.drawImage(sketch, all);
        c.setBlendMode(BlendMode::Color);
        c.setAlpha(originalpha);
        c.drawImage(photo, all);
    });
}

DisplayImageRef createPenStrokes(const ImageRef& sketch, const ColorRef& penColor, double scale) {
    return drawOn(canvasFor(sketch, scale), [&](Canvas& c, const Rect& all) {
        // Dark sketch samples let the pen colour through, white paper blocks it.
        c.clipToMask(all, sketch, MaskRule::ImageMask);
        c.setFillColor(rgbaOf(penColor));
        c.fillRect(all);
    });
}

DisplayImageRef createStrokesOnColor(const ImageRef& strokes, const ColorRef& bgColor, double scale) {
    return drawOn(canvasFor(strokes, scale), [&](Canvas& c, const Rect& all) {
        c.setFillColor(rgbaOf(bgColor));
        c.fillRect(all);
        c.drawImage(strokes, all);
    });
}

DisplayImageRef createStrokesOnPicture(const ImageRef& strokes, const ImageRef& picture, double scale) {
    return drawOn(canvasFor(strokes, scale), [&](Canvas& c, const Rect& all) {
        c.drawImage(picture, all);
        c.drawImage(strokes, all);
    });
}

DisplayImageRef createColorizedOnGround(const ImageRef& tinted, const SketchArguments& args,
                                        const ImageRef& background, double scale) {
    return drawOn(canvasFor(tinted, scale), [&](Canvas& c, const Rect& all) {
        if (args.isBackgroundColor) {
            c.setFillColor(rgbaOf(args.bgColor));
            c.fillRect(all);
        } else {
            c.drawImage(background, all);
        }
        c.setBlendMode(BlendMode::Multiply);
        c.drawImage(tinted, all);
    });
}

ImageRef applyColorControls(const ImageRef& picture, double brightness, double contrast) {
    return colorControls(picture, float(brightness), float(contrast));
}

ImageRef createPensizeSketchFromPhoto(ImageRef photo, int pensize, double scale, const Erosion& erode) {
    ImageRef grey = createGrayscaleImage(photo, imageWidth(photo), imageHeight(photo), scale);
    photo.reset(); // at the export size every picture counts: each goes once the next is made
    ImageRef eroded = erode(createDifferenceImage(grey, scale), pensize);
    return createCGImageFromNSImage(createPensizeSketch(grey, eroded, scale));
}

ImageRef moistenSketch(ImageRef sketch, const SketchArguments& args, double scale, ImageRef* keep) {
    if (!args.isMoisture) return sketch;
    sketch = createCGImageFromNSImage(createMoistureSketch(sketch, float(args.fmoisture), scale));
    if (keep) *keep = sketch;
    return sketch;
}

ImageRef composeClassicSketch(ImageRef sketch, const SketchArguments& args, const ImageRef& tintPhoto,
                              const ImageRef& background, double scale, const ClassicStageOutputs& keep) {
    if (args.isColorize) {
        ImageRef tinted = createCGImageFromNSImage(createColorizedSketch(sketch, tintPhoto, args.originalpha, scale));
        sketch.reset();
        if (keep.colorized) *keep.colorized = tinted;
        return createCGImageFromNSImage(createColorizedOnGround(tinted, args, background, scale));
    }
    ImageRef strokes = createCGImageFromNSImage(createPenStrokes(sketch, args.penColor, scale));
    sketch.reset();
    if (keep.strokes) *keep.strokes = strokes;
    if (args.isBackgroundColor) return createCGImageFromNSImage(createStrokesOnColor(strokes, args.bgColor, scale));
    if (keep.background) *keep.background = background;
    return createCGImageFromNSImage(createStrokesOnPicture(strokes, background, scale));
}
