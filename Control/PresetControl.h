#pragma once
// The preset effect engine: the grey photo, shrunk and cut out by the frame mask, laid over a
// background multiplied by a texture, with a faint framed copy of the background on top, then
// brightness and contrast.
//
// Renders never overlap (renderLock_), and each takes one consistent copy of its parameters
// at its start (argumentsLock_), so a worker may render while the main thread changes them.

#include "platform/display/DisplayImage.h"
#include "platform/graphics/PixelImage.h"

#include <mutex>
#include <string>

class SketchImageModel;

// What the engine asks the settings panel: which effect is shown.
class ModeQuery {
public:
    virtual bool isClassicModel() const = 0;

protected:
    ~ModeQuery() = default;
};

// What the engine asks the picture view: show the model's current picture.
class ImageViewRefresh {
public:
    virtual void setImageView() = 0;

protected:
    ~ImageViewRefresh() = default;
};

// The parameters that change the picture.
struct PresetArguments {
    double alpha = 0;       // opacity of the framed photo
    double brightness = 0;
    double contrast = 0;
    std::string maskImagepath;  // texture picture
    std::string bgImagepath;    // background picture

    bool operator==(const PresetArguments&) const = default;
};

class PresetControl {
public:
    // Outlets, not owned; an unwired one answers false or nothing.
    SketchImageModel* sketchModel = nullptr;
    ImageViewRefresh* sketchView = nullptr;
    ModeQuery* browserView = nullptr;

    // Pictures, replaced only under the render lock.
    ImageRef mbanImgRef;        // the frame mask, at the file's own size
    ImageRef maskImgRef;        // the texture at the grey image's size, from the last preview
    ImageRef backgroundImgRef;  // the background at the grey image's size, from the last preview
    ImageRef presetImgRef;      // the last preview picture

    bool isUpdatePresetImage = false;

    PresetArguments arguments() const;
    void setArguments(const PresetArguments& values);

    // The framed layer: the picture shrunk to 92 %, centred, cut out by the mask stretched over
    // the whole layer (no cut without a mask). Nothing for an absent picture.
    ImageRef updateCGImageFromCGImage(const ImageRef& image, const ImageRef& mask) const;
    // The composite on a canvas of the framed photo's size: background, texture multiplied,
    // framed photo at `alpha`, framed background at 0.2. Absent layers are left out.
    DisplayImageRef updateCGImageFromCGImage(const ImageRef& image, const ImageRef& bgImage1,
                                             const ImageRef& bgImage2, const ImageRef& bgMask,
                                             double alpha) const;
    ImageRef colorControlsFromImage(const ImageRef& image, double brightness, double contrast) const;

    // The preview from the model's grey image; kept as presetImgRef and handed to the model
    // while the preset effect is shown.
    void addBackgroundAndMask();
    // Shows the last preview picture.
    void updatePresetImage();
    // The picture for saving, made again from the photo file at exactly width x height.
    // Nothing for a size that cannot be made.
    ImageRef createPresetSaveImageInWidth(int width, int height);

    DisplayImageRef rotationImageFromCGImage(const ImageRef& image, double angle) const;
    ImageRef doImage(const ImageRef& image, int rotation) const;

    void updateMaskImage(const ImageRef& image);
    void updateBackgroundImage(const ImageRef& image);
    void updatePresetImage(const ImageRef& image);
    ImageRef updateBgImageFromFirstImage(const ImageRef& first, const ImageRef& sencond) const;
    DisplayImageRef makeDifferenceImage(const ImageRef& image) const;

private:
    double scale() const;

    mutable std::mutex argumentsLock_;
    PresetArguments arguments_;
    std::mutex renderLock_;
};
