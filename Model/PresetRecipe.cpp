#include "Model/PresetRecipe.h"

#include "Model/SketchRecipe.h"
#include "Model/Utilities.h"
#include "platform/graphics/Resample.h"

#include <algorithm>
#include <iterator>
#include <utility>

// The framed layer clipped by a mask already stretched to the layer's size, or by the mask
// itself when it could not be.
static ImageRef framedLayerIn(const ImageRef& picture, const ImageRef& mask, double scale) {
    return createCGImageFromNSImage(drawOn(canvasFor(picture, scale), [&](Canvas& c, const Rect& all) {
        c.clipToMask(all, mask, MaskRule::Coverage);
        const double dw = 0.92 * all.width, dh = dw * all.height / all.width;
        c.drawImage(picture, {0.04 * all.width, (all.height - dh) * 0.5, dw, dh}, Averaging::Exact);
    }));
}

ImageRef createStretchedFrameMask(const ImageRef& frameMask, int width, int height) {
    const ImageRef mask = toNative(frameMask);
    if (!mask || width <= 0 || height <= 0) return nullptr;
    // Averaged or interpolated as a clip stretches it, on several threads, once.
    return resampleRegion(*mask, {double(mask->width()) / width, 0}, {double(mask->height()) / height, 0}, 0, 0,
                          width, height);
}

ImageRef createFramedLayer(const ImageRef& picture, const ImageRef& frameMask, double scale) {
    if (!picture) return nullptr;
    const ImageRef stretched = createStretchedFrameMask(frameMask, picture->width(), picture->height());
    return framedLayerIn(picture, stretched ? stretched : frameMask, scale);
}

// The background stretched over the whole canvas and the texture multiplied onto it.
static void drawGround(Canvas& c, const ImageRef& background, const ImageRef& texture, const Rect& all) {
    c.drawImage(background, all);
    drawLayer(c, texture, all, BlendMode::Multiply, 1.0);
}

// The framed photo at its opacity and the faint framed background over what is drawn.
static void drawFramedLayers(Canvas& c, const ImageRef& framedPhoto, const ImageRef& framedBackground,
                             double alpha, const Rect& all) {
    drawLayer(c, framedPhoto, all, BlendMode::Normal, alpha);
    drawLayer(c, framedBackground, all, BlendMode::Normal, 0.2);
}

DisplayImageRef createPresetComposite(const ImageRef& framedPhoto, const ImageRef& background,
                                      const ImageRef& texture, const ImageRef& framedBackground, double alpha,
                                      double scale) {
    return drawOn(canvasFor(framedPhoto, scale), [&](Canvas& c, const Rect& all) {
        drawGround(c, background, texture, all);
        drawFramedLayers(c, framedPhoto, framedBackground, alpha, all);
    });
}

void PresetLayers::madeWith(const ImageRef& frameMask, double scale) {
    if (frameMask == frameMask_ && scale == scale_) return;
    *this = {};
    frameMask_ = frameMask;
    scale_ = scale;
}

ImageRef PresetLayers::framedLayer(const ImageRef& picture, const ImageRef& frameMask, double scale) {
    if (!picture) return nullptr;
    madeWith(frameMask, scale);
    ++uses_;
    for (Framed& f : framed_) {
        if (f.layer && f.picture.is(picture)) {
            f.lastUse = uses_;
            return f.layer;
        }
    }
    // A layer whose picture is gone makes room first, then the one used longest ago.
    Framed* slot = std::min_element(std::begin(framed_), std::end(framed_), [](const Framed& a, const Framed& b) {
        return a.picture.gone() != b.picture.gone() ? a.picture.gone() : a.lastUse < b.lastUse;
    });
    const int w = picture->width(), h = picture->height();
    if (frameMask_ && (imageWidth(stretchedMask_) != w || imageHeight(stretchedMask_) != h))
        stretchedMask_ = createStretchedFrameMask(frameMask_, w, h);
    ImageRef layer = framedLayerIn(picture, stretchedMask_ ? stretchedMask_ : frameMask_, scale);
    *slot = {picture, layer, uses_};
    return layer;
}

ImageRef PresetLayers::composite(const ImageRef& framedPhoto, const ImageRef& background, const ImageRef& texture,
                                 const ImageRef& framedBackground, double alpha, double scale) {
    if (!framedPhoto) return nullptr;
    if (scale != scale_) madeWith(frameMask_, scale);
    const int w = framedPhoto->width(), h = framedPhoto->height();
    if (!ground_ || imageWidth(ground_) != w || imageHeight(ground_) != h || !groundBackground_.is(background) ||
        !groundTexture_.is(texture)) {
        composite_.reset();
        ground_ = createCGImageFromNSImage(drawOn(canvasFor(framedPhoto, scale), [&](Canvas& c, const Rect& all) {
            drawGround(c, background, texture, all);
        }));
        groundBackground_ = background;
        groundTexture_ = texture;
        if (!ground_)
            return createCGImageFromNSImage(
                createPresetComposite(framedPhoto, background, texture, framedBackground, alpha, scale));
    }
    if (!composite_ || !compositePhoto_.is(framedPhoto) || !compositeBackground_.is(framedBackground) ||
        alpha != compositeAlpha_) {
        // Over a copy of the ground, pixel for pixel what drawing the ground's layers gives.
        composite_ = createCGImageFromNSImage(drawOn(canvasFor(framedPhoto, scale), [&](Canvas& c, const Rect& all) {
            c.drawImage(ground_, all);
            drawFramedLayers(c, framedPhoto, framedBackground, alpha, all);
        }));
        compositePhoto_ = framedPhoto;
        compositeBackground_ = framedBackground;
        compositeAlpha_ = alpha;
    }
    return composite_;
}

ImageRef createPresetPicture(ImageRef grey, ImageRef texture, ImageRef background, const ImageRef& topBackground,
                             const ImageRef& frameMask, const PresetArguments& args, double scale,
                             PresetLayers* kept) {
    auto framed = [&](const ImageRef& picture) {
        return kept ? kept->framedLayer(picture, frameMask, scale) : createFramedLayer(picture, frameMask, scale);
    };
    ImageRef framedPhoto = framed(grey);
    grey.reset();
    ImageRef composite;
    {
        const ImageRef framedBackground = framed(topBackground);
        composite = kept ? kept->composite(framedPhoto, background, texture, framedBackground, args.alpha, scale)
                         : createCGImageFromNSImage(createPresetComposite(framedPhoto, background, texture,
                                                                          framedBackground, args.alpha, scale));
    }
    framedPhoto.reset();
    texture.reset();
    background.reset();
    return applyColorControls(composite, args.brightness, args.contrast);
}
