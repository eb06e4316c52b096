#pragma once
// The classic pencil-sketch engine: the controls' actions and defaults, the worker that renders
// until the parameters settle, the render pass, the per-pen-size cache of eroded pictures, the
// full-size render for saving and the bridge to ImageMagick's grey-scale erosion. How the sketch
// is drawn is the recipe of Model/SketchRecipe.h: the pass runs it at the working size with the
// cached pictures, the save at the export size, and the image steps are its stages at the
// document's scale.
//
// Locks: argumentsLock guards the parameters and whether a worker renders; renderLock
// is held by every render and by whoever touches the cache outside one. renderLock may be taken
// before argumentsLock, never the other way round, and neither is held while posting.

#include "Control/EngineWorker.h"
#include "Control/Outlets.h"
#include "Control/UnreadableLayers.h"
#include "Model/PictureFileCache.h"
#include "Model/SketchRecipe.h"
#include "platform/appkit/Color.h"
#include "platform/display/DisplayImage.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/PixelImage.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class SketchImageModel;
typedef struct _MagickWand MagickWand;

// The engine's cached pictures: the eroded difference images, one slot per pen size 2 to 6 with
// its presence flag, the stage pictures kept between passes and the last finished picture.
struct SketchCache {
    ImageRef sketchimg2, sketchimg3, sketchimg4, sketchimg5, sketchimg6;
    bool bskt2 = false, bskt3 = false, bskt4 = false, bskt5 = false, bskt6 = false;
    ImageRef pensizeimg, pencolorimg, bgcolorimg, moistureimg, colorizeimg, backgroundimg, classicimg;
};

class IMEffectController {
public:
    IMEffectController();
    // Waits for a running worker to end its pass.
    ~IMEffectController();
    IMEffectController(const IMEffectController&) = delete;
    IMEffectController& operator=(const IMEffectController&) = delete;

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

    // The parameters, under argumentsLock; a worker copies them as its snapshot.
    SketchArguments arguments() const;
    void setArguments(const SketchArguments& values);
    // A copy of the cached pictures, taken between renders (under renderLock).
    SketchCache cachedImages() const;
    // Keeps this engine's renders from running while the returned lock is held: a running one
    // is waited for, the next one waits. For whoever must see the engine between renders.
    [[nodiscard]] std::unique_lock<std::mutex> holdRenders() const;
    // Whether the most recent worker is still running. Main thread.
    bool workerIsRunning() const;
    // The controls this engine switches off while it renders are shared with another engine:
    // they come back only when neither renders. Before the first render; main thread.
    void shareBusyState(SharedBusyState& state);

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
    // For the end of the application, before any view goes: waits for the running worker to
    // end, starts none afterwards and drops the reactions to what it posted, so that nothing
    // of the engine reaches a view once it returns. Main thread.
    void stopThread();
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
    // The model's fit rule.
    Size updateSize(Size box, Size other) const;

    // One render pass from the model's grayscale and difference images with these parameters:
    // the finished picture goes to classicimg and to the model's current image.
    void updateSketchImage(const SketchArguments& args);

    // Image steps: the recipe's stages (Model/SketchRecipe.h) at the model's scale, the pen-size
    // stage with its erosion from the cache. Display images come back on a canvas of the first
    // picture's pixel size.
    DisplayImageRef updateSketchPensizeImageFromOriginCGImage(const ImageRef& grayscale,
                                                             const ImageRef& difference, int pensize);
    ImageRef gaussionBlurFromImage(const ImageRef& picture, float radius) const;
    DisplayImageRef doMoistureForImage(const ImageRef& sketch, float radius) const;
    DisplayImageRef doColorizeForImage(const ImageRef& sketch, const ImageRef& photo, double originalpha) const;
    DisplayImageRef updateCGImageFromMask(const ImageRef& sketch, const ColorRef& color) const;
    DisplayImageRef updateSketchBgcolorImageFromCGImage(const ImageRef& strokes, const ColorRef& bgcolor) const;
    DisplayImageRef updateSketchBgImageFromCGImage(const ImageRef& strokes, const ImageRef& bgImage) const;
    ImageRef colorControlsFromImage(const ImageRef& picture, double brightness, double contrast) const;

    // The picture for saving, rendered again from the photo file at exactly width x height with
    // the current parameters. Keeps nothing: the cache and the model are left as they were.
    // No picture for a side of 0 or below, and none when the photo or the background picture
    // cannot be read now or the photo changed on disk since it was opened: *failure then names
    // the file and says why (empty when nothing could be made for want of memory).
    ImageRef createSaveSketchImageInWidth(int width, int height, std::string* failure = nullptr);

    // The quarter turns, as the model offers them, at the model's scale.
    DisplayImageRef rotationImageFromCGImage(const ImageRef& image, double angle) const;
    ImageRef doImage(const ImageRef& image, int rotation) const;

    // Steps nothing else in the program uses. Their display images are sized in points as the
    // picture's pixel size, not divided by the model's scale.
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
    // Writes the wand's picture as a TIFF file, through a temporary file, so that a failure
    // leaves a file already at path as it was; the failure is told on standard error. Pixels
    // the library cannot give end the process as the erosion does.
    void saveEffectImage(MagickWand* wand, const std::string& path);

    // The erosion bridge. doMorphology erodes the picture `size` times with a flat 3 x 3 square
    // and answers a new picture in the working layout. When the library cannot take or give the
    // pixels, the process ends with status -1 after one line on standard error.
    ImageRef doMorphology(const ImageRef& picture, int size);
    // The same erosion with an opaque grey picture's rows handed to the library in `bands`
    // pictures of three stripes each (0: as many as pay), so that tests can put the stripes'
    // boundaries where they like.
    ImageRef doMorphologyInBands(const ImageRef& picture, int size, int bands);
    MagickWand* initMagick_Wand_Local1(const ImageRef& picture);
    ImageRef createCGImageFromMagickWand(MagickWand* wand);
    // Every erosion starts and stops the library, so two must never run at once in the process.
    static std::mutex& morphologyLock();

private:
    // Cache of eroded difference images, one slot per pen size 2 to 6.
    ImageRef sketchimg2, sketchimg3, sketchimg4, sketchimg5, sketchimg6;
    bool bskt2 = false, bskt3 = false, bskt4 = false, bskt5 = false, bskt6 = false;
    // Stage pictures kept between passes, and the last finished picture.
    ImageRef pensizeimg, pencolorimg, bgcolorimg, moistureimg, colorizeimg, backgroundimg, classicimg;

    // Held by every render of this engine, the preview pass and the full-size render alike;
    // whoever replaces or reads cached pictures outside a render holds it too.
    mutable std::mutex renderLock;
    mutable std::mutex argumentsLock;
    SketchArguments arguments_; // under argumentsLock once a worker may run
    // The most recent worker. Idle from creation, so the first request finds it finished.
    EngineWorker backThread{argumentsLock, this, "sketchRefreshView", "sketchThreadDidFinish"};

    bool photoLoaded() const;
    bool classicShown() const;
    // A render-starting change: asks for a render and marks unsaved changes.
    void renderChange();
    template <class F> void changeArguments(F&& change) {
        std::lock_guard<std::mutex> lock(argumentsLock);
        change(arguments_);
    }
    // Turns every cached picture until it matches the model's quarter turns. Under renderLock.
    void catchUpRotation();
    void turnCache(int quarterTurns);

    double pointScale() const;
    BusyOutlets busyOutlets() const;
    ImageRef* erosionSlot(int pensize, bool** filled);

    // The background picture at the working size, read again only when its file changes.
    PictureFileCache backgroundPictures_;
    // A background picture the latest pass could not read, told of when the worker finishes.
    UnreadableLayers unreadableLayers_;
    // What bgcolorimg was composed from: the parameters but brightness and contrast, and the
    // pictures used (the pen-size sketch, the tint's photo, the background). Under renderLock.
    struct ComposedFrom {
        SketchArguments args;
        ImageRef sketch, origin, background;
        bool operator==(const ComposedFrom&) const = default;
    };
    std::optional<ComposedFrom> composedFrom_;

    int cacheRotationTimes_ = 0;   // the model's quarter turns the cache matches; under renderLock
    ObserverToken observing_{this};
};
