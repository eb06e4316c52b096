#include "Model/PresetRecipe.h"

#include "Model/SketchRecipe.h"
#include "Model/Utilities.h"

#include <utility>

ImageRef createFramedLayer(const ImageRef& picture, const ImageRef& frameMask, double scale) {
    if (!picture) return nullptr;
    return createCGImageFromNSImage(drawOn(canvasFor(picture, scale), [&](Canvas& c, const Rect& all) {
        c.clipToMask(all, frameMask, MaskRule::Coverage);
        const double dw = 0.92 * all.width, dh = dw * all.height / all.width;
        c.drawImage(picture, {0.04 * all.width, (all.height - dh) * 0.5, dw, dh});
    }));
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
                             const ImageRef& frameMask, const PresetArguments& args, double scale) {
    ImageRef framedPhoto = createFramedLayer(grey, frameMask, scale);
    grey.reset();
    ImageRef composite;
    {
        const ImageRef framedBackground = createFramedLayer(topBackground, frameMask, scale);
        composite = createCGImageFromNSImage(
            createPresetComposite(framedPhoto, background, texture, framedBackground, args.alpha, scale));
    }
    framedPhoto.reset();
    texture.reset();
    background.reset();
    return applyColorControls(composite, args.brightness, args.contrast);
}
