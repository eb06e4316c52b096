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

ImageRef FramedLayers::framedLayer(const ImageRef& picture, const ImageRef& frameMask, double scale) {
    if (!picture) return nullptr;
    if (frameMask != frameMask_ || scale != scale_) {
        for (Kept& k : kept_) k = {};
        frameMask_ = frameMask;
        scale_ = scale;
        stretchedMask_.reset();
    }
    ++uses_;
    for (Kept& k : kept_) {
        if (k.layer && k.picture.lock() == picture) {
            k.lastUse = uses_;
            return k.layer;
        }
    }
    // A layer whose picture is gone makes room first, then the one used longest ago.
    Kept* slot = std::min_element(std::begin(kept_), std::end(kept_), [](const Kept& a, const Kept& b) {
        return a.picture.expired() != b.picture.expired() ? a.picture.expired() : a.lastUse < b.lastUse;
    });
    const int w = picture->width(), h = picture->height();
    if (frameMask_ && (imageWidth(stretchedMask_) != w || imageHeight(stretchedMask_) != h))
        stretchedMask_ = createStretchedFrameMask(frameMask_, w, h);
    ImageRef layer = framedLayerIn(picture, stretchedMask_ ? stretchedMask_ : frameMask_, scale);
    *slot = {picture, layer, uses_};
    return layer;
}

DisplayImageRef createPresetComposite(const ImageRef& framedPhoto, const ImageRef& background,
                                      const ImageRef& texture, const ImageRef& framedBackground, double alpha,
                                      double scale) {
    return drawOn(canvasFor(framedPhoto, scale), [&](Canvas& c, const Rect& all) {
        c.drawImage(background, all);
        drawLayer(c, texture, all, BlendMode::Multiply, 1.0);
        drawLayer(c, framedPhoto, all, BlendMode::Normal, alpha);
        drawLayer(c, framedBackground, all, BlendMode::Normal, 0.2);
    });
}

ImageRef createPresetPicture(ImageRef grey, ImageRef texture, ImageRef background, const ImageRef& topBackground,
                             const ImageRef& frameMask, const PresetArguments& args, double scale,
                             FramedLayers* kept) {
    auto framed = [&](const ImageRef& picture) {
        return kept ? kept->framedLayer(picture, frameMask, scale) : createFramedLayer(picture, frameMask, scale);
    };
    ImageRef framedPhoto = framed(grey);
    grey.reset();
    ImageRef composite;
    {
        const ImageRef framedBackground = framed(topBackground);
        composite = createCGImageFromNSImage(
            createPresetComposite(framedPhoto, background, texture, framedBackground, args.alpha, scale));
    }
    framedPhoto.reset();
    texture.reset();
    background.reset();
    return applyColorControls(composite, args.brightness, args.contrast);
}
