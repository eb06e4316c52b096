#pragma once
// How a preset picture is drawn, once, as plain functions of pictures and parameters. Bottom to
// top: the background stretched over the whole picture, the texture multiplied onto it, the grey
// photo framed (shrunk to 92 %, centred, cut out by the frame mask) at an opacity, the framed
// background at 20 %; then brightness and contrast. The preset engine's preview calls it with
// the model's grey image and its pictures at the working size, its save with pictures made
// afresh at the export size. Canvases follow the canvas rule of Model/SketchRecipe.h.

#include "platform/display/DisplayImage.h"
#include "platform/graphics/PixelImage.h"

#include <string>

// The parameters that change the picture.
struct PresetArguments {
    double alpha = 0;       // opacity of the framed photo
    double brightness = 0;
    double contrast = 0;
    std::string maskImagepath;  // texture picture
    std::string bgImagepath;    // background picture

    bool operator==(const PresetArguments&) const = default;
};

// The framed layer: the picture shrunk to 92 %, centred, cut out by the frame mask stretched
// over the whole layer (no cut without a mask), on a canvas of the picture's size. Nothing for
// an absent picture.
ImageRef createFramedLayer(const ImageRef& picture, const ImageRef& frameMask, double scale);
// The composite on a canvas of the framed photo's size: background, texture multiplied, framed
// photo at `alpha`, framed background at 0.2. Absent layers are left out.
DisplayImageRef createPresetComposite(const ImageRef& framedPhoto, const ImageRef& background,
                                      const ImageRef& texture, const ImageRef& framedBackground, double alpha,
                                      double scale);
// The whole preset picture at the grey image's size: the grey framed, the background and the
// texture (each stretched over the picture; absent ones left out), topBackground framed as the
// faint top layer, the composite at args.alpha, then brightness and contrast. Each picture goes
// as soon as the next is made.
ImageRef createPresetPicture(ImageRef grey, ImageRef texture, ImageRef background, const ImageRef& topBackground,
                             const ImageRef& frameMask, const PresetArguments& args, double scale);
