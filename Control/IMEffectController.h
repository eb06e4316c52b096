#pragma once
// The classic pencil-sketch engine: the controls' actions and defaults, the worker that renders
// until the parameters settle, the render pass, the per-pen-size cache of eroded pictures and the
// full-size render for saving. How the sketch is drawn is the recipe of Model/SketchRecipe.h:
// the pass runs it at the working size with the cached pictures, the save at the export size.
// The erosion is Control/Erosion.h's; the bridge's methods below hand over to it. The steps the
// engine offers but the window does not use are Control/ClassicOperations.cpp's.
//
// Locks: as Control/EngineShell.h says; the render lock also guards the cache.

#include "Control/EngineShell.h"
#include "Control/Outlets.h"
#include "Control/UnreadableLayers.h"
#include "Model/PictureFileCache.h"
#include "Model/SketchRecipe.h"
#include "platform/appkit/Color.h"
#include "platform/display/DisplayImage.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/PixelImage.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class SketchImageModel;
typedef struct _MagickWand MagickWand;

// The engine's cached pictures: the difference image eroded for each pen size the slider offers,
// each slot with its presence flag, the stage pictures kept between passes and the last finished
// picture.
struct SketchCache {
    struct ErodedSlot {
        ImageRef picture;
        bool filled = false;
    };
    std::array<ErodedSlot, kLargestPenSize - kSmallestPenSize + 1> eroded;
    ImageRef pensizeimg, pencolorimg, bgcolorimg, moistureimg, colorizeimg, backgroundimg, classicimg;

    // The slot of a pen size; none for a size the slider does not offer.
    ErodedSlot* slot(int pensize) {
        return pensize >= kSmallestPenSize && pensize <= kLargestPenSize ? &eroded[size_t(pensize - kSmallestPenSize)]
                                                                         : nullptr;
    }
    const ErodedSlot* slot(int pensize) const { return const_cast<SketchCache*>(this)->slot(pensize); }
};

class IMEffectController : public EngineShell<SketchArguments> {
public:
    IMEffectController();
    // Waits for a running worker to end its pass.
    ~IMEffectController();

    // Outlets (not owned); an unwired outlet makes its calls do nothing.
    SketchImageModel* sketchModel = nullptr;
    PictureView* sketchView = nullptr;
    SettingsPanel* browserView = nullptr;
    ButtonSwitch* baseToolView = nullptr;
    BackgroundBrowser* classicBgBrowserCtl = nullptr;
    MenuItemSwitch* menuCtl = nullptr;
    SliderControl* pensizeSlide = nullptr;
    ColorWellControl* pencolorButton = nullptr;
    CheckBoxControl* moistureButton = nullptr;
    SliderControl* moistureSlide = nullptr;
    CheckBoxControl* colorizeButton = nullptr;
    SliderControl* colorizeSlide = nullptr;
    SliderControl* brightnessSlide = nullptr;
    SliderControl* contrastSlide = nullptr;
    ColorWellControl* backgroundColorWell = nullptr;
    // The shared colour panel, closed when a picture background is chosen.
    ColorPanelControl* colorPanel = nullptr;

    double colorstrength = 0; // stored by slideColorStrength; changes no picture
    bool isUpdateSketchImage = false; // the classic effect has unsaved changes (main thread)
    // The next pass must compute the pen-size stage afresh. Set by the pen size, a reset and a
    // load; read and cleared in one step by the pass. The worker sets it again when the pen
    // size it goes on to render differs from the one it rendered, and a pass whose erosion gave
    // no picture sets it again so that the next one erodes anew.
    std::atomic<bool> isPensize{true};

    // A copy of the cached pictures, taken between renders (under renderLock_).
    SketchCache cachedImages() const;
    // Keeps this engine's renders from running while the returned lock is held: a running one
    // is waited for, the next one waits. For whoever must see the engine between renders.
    [[nodiscard]] std::unique_lock<std::mutex> holdRenders() const;

    // Wake: defaults, and the two notifications.
    void awakeFromNib();
    // The defaults, on the parameters and the controls; selects the plain-colour background.
    void resetArguments();

    // Actions. Each stores its value and, when its condition holds, asks for a render.
    void setPenSize(SliderControl* sender);
    void setPenColor(ColorWellControl* sender);
    void setBackground(ColorWellControl* sender);
    void isMoisture(CheckBoxControl* sender);
    void slideMoisture(SliderControl* sender);
    void btnColorize(CheckBoxControl* sender);
    void slideColorStrength(SliderControl* sender);
    void slideOriginAlpha(SliderControl* sender);
    void slideBrightness(SliderControl* sender);
    void slideContrast(SliderControl* sender);
    void reset(const void* sender);

    // The classic background browser's hand-overs.
    void setBackgroundImageFromPath(const std::string& path);
    void addBackgroundImageForSketchimg();
    void openColorPanel();
    void closeColorPanel();
    // Whether the background is the plain colour, not the picture at the held path.
    bool isBackgroundColor();

    // Makes sure a worker renders the current parameters, with the busy state on. Nothing
    // without a photo, and nothing once stopped.
    void startThread();
    // The worker's body: passes until a pass's snapshot equals the current parameters.
    void updateSketchArguments();
    // Reactions, on the main thread.
    void refreshView(const Notification& note);
    void threadDidFinish(const Notification& note);

    // After a load: drops the eroded pictures and the last finished picture.
    void deallocSketchImageRef();
    // Half a second after a rotate click: turns the cache to match the model.
    void rotationForSketchImage();
    // Shows the last classic picture, if there is one.
    void updateClassicImage();

    // One render pass from the model's grayscale and difference images with these parameters:
    // the finished picture goes to classicimg and to the model's current image.
    void updateSketchImage(const SketchArguments& args);
    // The pass's steps at the model's scale: the pen-size stage of the recipe with its erosion
    // from the cache (a display image on a canvas of the grey picture's pixel size), and the
    // brightness and contrast that end it.
    DisplayImageRef updateSketchPensizeImageFromOriginCGImage(const ImageRef& grayscale,
                                                             const ImageRef& difference, int pensize);
    ImageRef colorControlsFromImage(const ImageRef& picture, double brightness, double contrast) const;

    // The picture for saving, rendered again from the photo file at exactly width x height with
    // the current parameters. Keeps nothing: the cache and the model are left as they were.
    // No picture for a side of 0 or below, and none when the photo or the background picture
    // cannot be read now or the photo changed on disk since it was opened: *failure then names
    // the file and says why (empty when nothing could be made for want of memory).
    ImageRef createSaveSketchImageInWidth(int width, int height, std::string* failure = nullptr);

    // The quarter turn, as the model offers it, at the model's scale.
    DisplayImageRef rotationImageFromCGImage(const ImageRef& image, double angle) const;

    // The erosion bridge (Control/Erosion.h). doMorphology erodes the picture `size` times with a
    // flat 3 x 3 square and answers a new picture in the working layout. When the library cannot
    // take or give the pixels, the process ends with status -1 after one line on standard error.
    ImageRef doMorphology(const ImageRef& picture, int size);
    // The same erosion with an opaque grey picture's rows handed to the library in `bands`
    // pictures of three stripes each (0: as many as pay), so that tests can put the stripes'
    // boundaries where they like.
    ImageRef doMorphologyInBands(const ImageRef& picture, int size, int bands);
    MagickWand* initMagick_Wand_Local1(const ImageRef& picture);
    ImageRef createCGImageFromMagickWand(MagickWand* wand);
    // Writes the wand's picture as a TIFF file, through a temporary file, so that a failure
    // leaves a file already at path as it was; the failure is told on standard error. Pixels
    // the library cannot give end the process as the erosion does. Nothing in the program calls it.
    void saveEffectImage(MagickWand* wand, const std::string& path);
    // Every erosion starts and stops the library, so two must never run at once in the process.
    static std::mutex& morphologyLock();

    // ---- Offered, not used by the window (Control/ClassicOperations.cpp) ----
    // The recipe's other stages one by one, at the model's scale; the pass runs them together.
    // Display images come back on a canvas of the first picture's pixel size.
    ImageRef gaussionBlurFromImage(const ImageRef& picture, float radius) const;
    DisplayImageRef doMoistureForImage(const ImageRef& sketch, float radius) const;
    DisplayImageRef doColorizeForImage(const ImageRef& sketch, const ImageRef& photo, double originalpha) const;
    DisplayImageRef updateCGImageFromMask(const ImageRef& sketch, const ColorRef& color) const;
    DisplayImageRef updateSketchBgcolorImageFromCGImage(const ImageRef& strokes, const ColorRef& bgcolor) const;
    DisplayImageRef updateSketchBgImageFromCGImage(const ImageRef& strokes, const ImageRef& bgImage) const;
    // The model's quarter turns and fit rule.
    ImageRef doImage(const ImageRef& image, int rotation) const;
    Size updateSize(Size box, Size other) const;
    // Steps of the program's own. Their display images are sized in points as the picture's pixel
    // size, not divided by the model's scale.
    // The colour (colour rule) with the picture drawn over it.
    DisplayImageRef setBgColor(const ColorRef& color, const ImageRef& image) const;
    // The colour alone, over the picture's size; the picture is not drawn.
    DisplayImageRef updateSketchPencolorImageFromCGImage(const ImageRef& image, const ColorRef& pencolor) const;
    // The picture masked by the mask's grey: black lets it through, white takes it away. The
    // mask is stretched over the picture. Nothing when either is missing.
    ImageRef updateCGImageFromCGImage(const ImageRef& image, const ImageRef& mask) const;
    // The picture's inverse: drawn in difference blend over white.
    DisplayImageRef makeDifferenceFromCGImage(const ImageRef& image) const;
    // The picture drawn over a transparent canvas.
    DisplayImageRef makeMultiImageFromCGImage(const ImageRef& image) const;
    // Brightness and contrast applied afresh to the last composed picture (bgcolorimg); the
    // result becomes the last finished picture and is answered. With no composed picture the
    // last finished picture is kept and nothing is answered.
    ImageRef updateCurrentImageWithBrightnessAndContrast();
    // The same, then handed to the model and shown.
    void updateAndDisplayCurrentImage();

private:
    // The eroded pictures, the stage pictures and the last finished picture; under renderLock_,
    // which every render of this engine holds, the preview pass and the full-size render alike.
    SketchCache cache_;

    bool photoLoaded() const;
    bool classicShown() const;
    // A render-starting change: asks for a render and marks unsaved changes.
    void renderChange();
    // Turns every cached picture until it matches the model's quarter turns. Under renderLock_.
    void catchUpRotation();
    void turnCache(int quarterTurns);

    double pointScale() const;
    BusyOutlets busyOutlets() const;

    // The background picture at the working size, read again only when its file changes.
    PictureFileCache backgroundPictures_;
    // A background picture the latest pass could not read, told of when the worker finishes.
    UnreadableLayers unreadableLayers_;
    // What bgcolorimg was composed from: the parameters but brightness and contrast, and the
    // pictures used (the pen-size sketch, the tint's photo, the background). Under renderLock_.
    struct ComposedFrom {
        SketchArguments args;
        ImageRef sketch, origin, background;
        bool operator==(const ComposedFrom&) const = default;
    };
    std::optional<ComposedFrom> composedFrom_;
};
