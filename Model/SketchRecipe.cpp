/*
 * Builds the grey and inverse images and every stage of the classic sketch, each either directly
 * as pixels or by drawing on a canvas. A stage names the picture that sets its canvas size, a
 * pixel recipe and a drawing recipe. makeOrDraw tries the pixel recipe only on a fresh canvas of
 * exactly that picture's pixel size, and otherwise draws. The classic chain runs photo, grey,
 * eroded inverse, colour-dodge sketch, optional blur multiplied in, then either a colour tint on a
 * ground or pen strokes on a colour or a picture. Each input is dropped once the next stage
 * exists.
 */
#include "Model/SketchRecipe.h"

#include "Model/Utilities.h"
#include "platform/filters/Filters.h"
#include "platform/graphics/Blend.h"

#include <utility>

// ---- Canvases -----------------------------------------------------------------------------------

DisplayImageRef canvasImage(int pixelWidth, int pixelHeight, double scale) {
    return DisplayImage::createForPixels(pixelWidth, pixelHeight, scale);
}

DisplayImageRef canvasFor(const ImageRef& like, double scale) {
    // The canvas takes the reference picture's pixel size, so a picture of that size is drawn one
    // to one.
    return canvasImage(imageWidth(like), imageHeight(like), scale);
}

// The rectangle spans the image's size() from the origin.
Rect wholeCanvas(const DisplayImage& image) { return {0, 0, image.size().width, image.size().height}; }

void drawLayer(Canvas& canvas, const ImageRef& layer, const Rect& r, BlendMode mode, double alpha) {
    // Saved and restored so that the blend mode and alpha do not carry over into later draws on
    // the same canvas.
    canvas.saveState();
    canvas.setBlendMode(mode);
    canvas.setAlpha(alpha);
    canvas.drawImage(layer, r);
    canvas.restoreState();
}

namespace {

// A stage whose pictures all have the canvas's pixel size is made directly as pixels, by row
// loops that give what the canvas would; make() answers nothing where it cannot, and the stage
// is drawn on the canvas instead (a picture to stretch, a canvas already drawn on).
template <class Make, class Draw>
DisplayImageRef makeOrDraw(DisplayImageRef canvas, const ImageRef& like, Make&& make, Draw&& draw) {
    // The pixel path needs a canvas not yet drawn on and a reference picture of its exact pixel
    // size. If make() gives nothing or the pixels are not adopted, the stage is drawn instead.
    if (!canvas->backing() && like && canvas->pixelWidth() == like->width() && canvas->pixelHeight() == like->height())
        if (canvas->adoptPixels(make())) return canvas;
    return drawOn(std::move(canvas), std::forward<Draw>(draw));
}

} // namespace

// ---- Grey and inverse ---------------------------------------------------------------------------

DisplayImageRef drawGrayscaleImage(DisplayImageRef canvas, const ImageRef& photo) {
    return makeOrDraw(
        std::move(canvas), photo, [&] { return blendImageOverColor({0, 0, 0, 1}, photo, BlendMode::Luminosity); },
        [&](Canvas& c, const Rect& all) {
            c.fillRect(all); // a new canvas fills with opaque black
            // Luminosity keeps the photo's brightness with the black ground's hue and saturation;
            // black has none, so the result is grey.
            c.setBlendMode(BlendMode::Luminosity);
            c.drawImage(photo, all);
        });
}

DisplayImageRef drawDifferenceImage(DisplayImageRef canvas, const ImageRef& grey) {
    return makeOrDraw(
        std::move(canvas), grey, [&] { return blendImageOverColor({1, 1, 1, 1}, grey, BlendMode::Difference); },
        [&](Canvas& c, const Rect& all) {
            c.setFillColor({1, 1, 1, 1});
            c.fillRect(all);
            // Difference against white gives 1 minus each grey value; for example, 0.3 becomes
            // 0.7.
            c.setBlendMode(BlendMode::Difference);
            c.drawImage(grey, all);
        });
}

ImageRef createGrayscaleImage(const ImageRef& photo, int width, int height, double scale) {
    // The canvas has the size asked for, so a photo of another size is stretched by the drawing
    // path.
    return createCGImageFromNSImage(drawGrayscaleImage(canvasImage(width, height, scale), photo));
}

ImageRef createDifferenceImage(const ImageRef& grey, double scale) {
    return createCGImageFromNSImage(drawDifferenceImage(canvasFor(grey, scale), grey));
}

// ---- The classic sketch -------------------------------------------------------------------------

const ColorRef& defaultPenColor() {
    // Built once, at the first call, and shared afterwards.
    static const ColorRef black = Color::white(0.0);
    return black;
}

const ColorRef& defaultBackgroundColor() {
    static const ColorRef white = Color::white(1.0);
    return white;
}

DisplayImageRef createPensizeSketch(const ImageRef& grey, const ImageRef& eroded, double scale) {
    return makeOrDraw(
        canvasFor(grey, scale), grey,
        [&] { return eroded ? blendImages(grey, eroded, BlendMode::ColorDodge) : toNative(grey); },
        [&](Canvas& c, const Rect& all) {
            // Colour dodge divides the grey by one minus the eroded inverse. Where the eroded
            // value equals 1 − g the result is white (g 0.6, eroded 0.4 gives 1); where it is
            // lower the result stays darker (eroded 0.2 gives 0.75). With no eroded picture the
            // pixel path returns the grey unchanged.
            c.drawImage(grey, all);
            c.setBlendMode(BlendMode::ColorDodge);
            c.drawImage(eroded, all);
        });
}

DisplayImageRef createMoistureSketch(const ImageRef& sketch, float radius, double scale) {
    const ImageRef blur = gaussianBlur(sketch, radius);
    return makeOrDraw(
        canvasFor(sketch, scale), sketch, [&] { return blendImages(sketch, blur, BlendMode::Multiply); },
        [&](Canvas& c, const Rect& all) {
            c.drawImage(sketch, all);
            // Multiplying the sketch by its own blur darkens the area around each stroke; for
            // example, 0.8 times a blurred 0.5 gives 0.4.
            c.setBlendMode(BlendMode::Multiply);
            c.drawImage(blur, all);
        });
}

DisplayImageRef createColorizedSketch(const ImageRef& sketch, const ImageRef& photo, double originalpha,
                                      double scale) {
    const auto make = [&]() -> ImageRef {
        // With no photo the sketch comes back untinted.
        if (!photo) return toNative(sketch);
        // The photo stretched and faded as a canvas lays it, then blended at full strength:
        // the colour blend of a faded layer.
        ImageRef layer = photo;
        // A faded copy is needed when alpha is below 1 (or not a number) or the photo's size
        // differs from the sketch's; otherwise the photo is blended as it is.
        if (!(originalpha >= 1.0) || photo->width() != sketch->width() || photo->height() != sketch->height()) {
            const DisplayImageRef faded = drawOn(canvasFor(sketch, scale), [&](Canvas& c, const Rect& all) {
                drawLayer(c, photo, all, BlendMode::Normal, originalpha);
            });
            layer = createCGImageFromNSImage(faded);
            // If the faded copy cannot be made, nothing is returned and makeOrDraw falls back to
            // drawing.
            if (!layer) return nullptr;
        }
        // The colour blend takes the layer's hue and saturation and the sketch's luminosity.
        return blendImages(sketch, layer, BlendMode::Color);
    };
    return makeOrDraw(canvasFor(sketch, scale), sketch, make, [&](Canvas& c, const Rect& all) {
        c.drawImage(sketch, all);
        c.setBlendMode(BlendMode::Color);
        c.setAlpha(originalpha);
        c.drawImage(photo, all);
    });
}

DisplayImageRef createPenStrokes(const ImageRef& sketch, const ColorRef& penColor, double scale) {
    // The pixel path passes an empty ground, so only the strokes are made.
    return makeOrDraw(
        canvasFor(sketch, scale), sketch, [&] { return drawPenStrokes(sketch, rgbaOf(penColor), {}); },
        [&](Canvas& c, const Rect& all) {
            // Dark sketch samples let the pen colour through, white paper blocks it.
            c.clipToMask(all, sketch, MaskRule::ImageMask);
            c.setFillColor(rgbaOf(penColor));
            c.fillRect(all);
        });
}

DisplayImageRef createStrokesOnColor(const ImageRef& strokes, const ColorRef& bgColor, double scale) {
    // Strokes are laid normally over a flat fill of the background colour.
    return makeOrDraw(
        canvasFor(strokes, scale), strokes,
        [&] { return blendImageOverColor(rgbaOf(bgColor), strokes, BlendMode::Normal); },
        [&](Canvas& c, const Rect& all) {
            c.setFillColor(rgbaOf(bgColor));
            c.fillRect(all);
            c.drawImage(strokes, all);
        });
}

DisplayImageRef createStrokesOnPicture(const ImageRef& strokes, const ImageRef& picture, double scale) {
    return makeOrDraw(
        canvasFor(strokes, scale), strokes, [&] { return blendImages(picture, strokes, BlendMode::Normal); },
        [&](Canvas& c, const Rect& all) {
            c.drawImage(picture, all);
            c.drawImage(strokes, all);
        });
}

DisplayImageRef createColorizedOnGround(const ImageRef& tinted, const SketchArguments& args,
                                        const ImageRef& background, double scale) {
    const auto make = [&] {
        // The tinted sketch is multiplied onto the chosen ground: a flat colour or the background
        // picture.
        return args.isBackgroundColor ? blendImageOverColor(rgbaOf(args.bgColor), tinted, BlendMode::Multiply)
                                      : blendImages(background, tinted, BlendMode::Multiply);
    };
    return makeOrDraw(canvasFor(tinted, scale), tinted, make, [&](Canvas& c, const Rect& all) {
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
    // Brightness and contrast are narrowed to float for the filter.
    return colorControls(picture, float(brightness), float(contrast));
}

ImageRef createPensizeSketchFromPhoto(ImageRef photo, int pensize, double scale, const Erosion& erode) {
    // The grey takes the photo's own pixel size.
    ImageRef grey = createGrayscaleImage(photo, imageWidth(photo), imageHeight(photo), scale);
    photo.reset(); // at the export size every picture counts: each goes once the next is made
    // The inverse of the grey is eroded by the caller's function at pensize.
    ImageRef eroded = erode(createDifferenceImage(grey, scale), pensize);
    return createCGImageFromNSImage(createPensizeSketch(grey, eroded, scale));
}

ImageRef moistenSketch(ImageRef sketch, const SketchArguments& args, double scale, ImageRef* keep) {
    // Without moisture, the sketch is returned as it is and *keep is not touched.
    if (!args.isMoisture) return sketch;
    sketch = createCGImageFromNSImage(createMoistureSketch(sketch, float(args.fmoisture), scale));
    if (keep) *keep = sketch;
    return sketch;
}

ImageRef composeClassicSketch(ImageRef sketch, const SketchArguments& args, const ImageRef& tintPhoto,
                              const ImageRef& background, double scale, const ClassicStageOutputs& keep) {
    // The colour branch uses neither the pen colour nor the stroke path.
    if (args.isColorize) {
        ImageRef tinted = createCGImageFromNSImage(createColorizedSketch(sketch, tintPhoto, args.originalpha, scale));
        // The untinted sketch is released as soon as the tinted one exists.
        sketch.reset();
        if (keep.colorized) *keep.colorized = tinted;
        return createCGImageFromNSImage(createColorizedOnGround(tinted, args, background, scale));
    }
    // The background is kept only when a picture, not a colour, is the ground.
    if (!args.isBackgroundColor && keep.background) *keep.background = background;
    // Strokes and ground in one pass, unless the background picture has to be stretched.
    StrokeGround ground;
    if (args.isBackgroundColor) {
        ground.kind = StrokeGround::Color;
        ground.color = rgbaOf(args.bgColor);
    } else {
        ground.kind = StrokeGround::Picture;
        ground.picture = background;
    }
    // First tries strokes and ground in a single pass; if that gives nothing, the strokes are made
    // separately below and laid on the ground.
    if (ImageRef composed = drawPenStrokes(sketch, rgbaOf(args.penColor), ground, keep.strokes)) return composed;
    ImageRef strokes = createCGImageFromNSImage(createPenStrokes(sketch, args.penColor, scale));
    sketch.reset();
    if (keep.strokes) *keep.strokes = strokes;
    if (args.isBackgroundColor) return createCGImageFromNSImage(createStrokesOnColor(strokes, args.bgColor, scale));
    // Reached for a picture ground, which is drawn under the strokes.
    return createCGImageFromNSImage(createStrokesOnPicture(strokes, background, scale));
}
