#pragma once
// How a preset picture is drawn, once, as plain functions of pictures and parameters. Bottom to
// top: the background stretched over the whole picture, the texture multiplied onto it, the grey
// photo framed (shrunk to 92 %, centred, cut out by the frame mask) at an opacity, the framed
// background at 20 %; then brightness and contrast. The preset engine's preview calls it with
// the model's grey image and its pictures at the working size, its save with pictures made
// afresh at the export size. Canvases follow the canvas rule of Model/SketchRecipe.h.

#include "platform/display/DisplayImage.h"
#include "platform/graphics/PixelImage.h"

#include <memory>
#include <string>

// The parameters that change the picture, with their defaults.
struct PresetArguments {
    double alpha = 0.9;     // opacity of the framed photo
    double brightness = 0.0;
    double contrast = 1.0;
    std::string maskImagepath;  // texture picture
    std::string bgImagepath;    // background picture

    bool operator==(const PresetArguments&) const = default;
};

// The framed layer: the picture shrunk to 92 %, centred, cut out by the frame mask stretched
// over the whole layer (no cut without a mask), on a canvas of the picture's size. Nothing for
// an absent picture. Each layer pixel is the picture's exact mean over it, so the shrink at a
// fractional position stays as sharp as the picture allows.
ImageRef createFramedLayer(const ImageRef& picture, const ImageRef& frameMask, double scale);
// The frame mask stretched to width x height pixels, as the clip of a framed layer of that size
// takes it. Nothing for an absent mask or an impossible size.
ImageRef createStretchedFrameMask(const ImageRef& frameMask, int width, int height);

// What the preview keeps from one render to the next, since no slider changes it: the two framed
// layers, the ground (the background with the texture multiplied onto it) and the composite
// before brightness and contrast. Each is made again when what it is made of changes: a picture
// (a new photo, a turn, another background or texture picture, another size each come as a new
// picture), the frame mask, the scale, and for the composite the opacity. The frame mask is
// stretched once per layer size. Holds alive no picture it was given but the frame mask. One
// caller at a time (the preview renders one at a time).
class PresetLayers {
public:
    // The same pixels as createFramedLayer.
    ImageRef framedLayer(const ImageRef& picture, const ImageRef& frameMask, double scale);
    // The same pixels as createPresetComposite, as a picture.
    ImageRef composite(const ImageRef& framedPhoto, const ImageRef& background, const ImageRef& texture,
                       const ImageRef& framedBackground, double alpha, double scale);

private:
    // Which picture, or none, something was made from, without keeping it alive: one that is gone
    // is like no other, even one made later at the same address.
    class Source {
    public:
        Source() = default;
        Source(const ImageRef& picture) : picture_(picture), present_(picture != nullptr) {}
        bool is(const ImageRef& picture) const {
            return present_ == (picture != nullptr) && (!picture || picture_.lock() == picture);
        }
        bool gone() const { return present_ && picture_.expired(); }

    private:
        std::weak_ptr<const PixelImage> picture_;
        bool present_ = false;
    };
    struct Framed {
        Source picture;
        ImageRef layer;
        unsigned long long lastUse = 0;
    };
    // Everything kept goes when the frame mask or the scale changes.
    void madeWith(const ImageRef& frameMask, double scale);

    ImageRef frameMask_;
    double scale_ = 0;
    ImageRef stretchedMask_; // at the size of the last framed layer made
    // The photo's and the background's; a new picture takes the place of one that is gone or
    // else of the one used longest ago.
    Framed framed_[2];
    unsigned long long uses_ = 0;
    Source groundBackground_, groundTexture_;
    ImageRef ground_;
    Source compositePhoto_, compositeBackground_;
    double compositeAlpha_ = 0;
    ImageRef composite_; // made on ground_
};

// The composite on a canvas of the framed photo's size: background, texture multiplied, framed
// photo at `alpha`, framed background at 0.2. Absent layers are left out.
DisplayImageRef createPresetComposite(const ImageRef& framedPhoto, const ImageRef& background,
                                      const ImageRef& texture, const ImageRef& framedBackground, double alpha,
                                      double scale);
// The whole preset picture at the grey image's size: the grey framed, the background and the
// texture (each stretched over the picture; absent ones left out), topBackground framed as the
// faint top layer, the composite at args.alpha, then brightness and contrast. Each picture goes
// as soon as the next is made. The layers come from `kept` where one is given, and stay there.
ImageRef createPresetPicture(ImageRef grey, ImageRef texture, ImageRef background, const ImageRef& topBackground,
                             const ImageRef& frameMask, const PresetArguments& args, double scale,
                             PresetLayers* kept = nullptr);
