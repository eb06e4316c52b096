#pragma once
// The preset effect engine: the grey photo, shrunk and cut out by the frame mask, laid over a
// background multiplied by a texture, with a faint framed copy of the background on top, then
// brightness and contrast. How the picture is drawn is the recipe of Model/PresetRecipe.h: the
// preview runs it with the model's grey image and the pictures it keeps, the save with pictures
// made afresh at the export size; the layer methods below are its steps at the model's scale.
//
// Renders never overlap, and each works from one consistent copy of its parameters, so a worker
// may render while the main thread changes them (the locks of Control/EngineShell.h). The worker
// renders until a render's copy equals the current parameters.
//
// A worker calls no view: whether the classic effect is shown, which decides if a preview goes
// to the model, is read on the main thread at each request and copied with the parameters.

#include "Control/EngineShell.h"
#include "Control/Outlets.h"
#include "Control/UnreadableLayers.h"
#include "Model/PictureFileCache.h"
#include "Model/PresetRecipe.h"
#include "platform/display/DisplayImage.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/PixelImage.h"

#include <memory>
#include <mutex>
#include <string>

class SketchImageModel;
class MaskBrowserController;
class PresetBgBrowserController;

// The engine's pictures.
struct PresetPictures {
    ImageRef mbanImgRef;       // the frame mask, at the file's own size
    ImageRef maskImgRef;       // the texture at the grey image's size, from the last preview
    ImageRef backgroundImgRef; // the background at the grey image's size, from the last preview
    ImageRef presetImgRef;     // the last preview picture
};

class PresetControl : public EngineShell<PresetArguments> {
public:
    PresetControl();
    // Waits for a running worker to end its render.
    ~PresetControl();

    // Outlets, not owned; an unwired one answers false or nothing.
    SketchImageModel* sketchModel = nullptr;
    PictureView* sketchView = nullptr;
    SettingsPanel* browserView = nullptr;
    ButtonSwitch* baseToolView = nullptr;
    MaskBrowserController* maskbrowserCtl = nullptr;       // connected; sent nothing
    PresetBgBrowserController* presetBgBrowserCtl = nullptr; // connected; sent nothing
    MenuItemSwitch* menuCtl = nullptr;
    SliderControl* alphaSlide = nullptr;
    SliderControl* brightnessSlide = nullptr;
    SliderControl* contrastSlide = nullptr;

    bool isUpdatePresetImage = false; // the preset effect has unsaved changes (main thread)

    // A copy of the pictures, taken between renders (under the render lock).
    PresetPictures pictures() const;
    // Replaces the frame mask that wake read.
    void setMbanImgRef(const ImageRef& mask);

    // Wake: defaults, the frame mask from the resource folder, an idle worker, the two
    // notifications.
    void awakeFromNib();
    // The defaults, on the parameters and the sliders.
    void resetArguments();
    // Actions: each stores its value and asks for a render.
    void resetArguments(const void* sender);
    void slideAlpha(SliderControl* sender);
    void slideBrightness(SliderControl* sender);
    void slideContrast(SliderControl* sender);
    // The browsers' hand-overs; each browser sends startThread right after.
    void setMaskImageFromPath(const std::string& path);
    void setBackgroundImageFromPath(const std::string& path);

    // Makes sure a worker renders the current parameters, with the busy state on. Nothing
    // without a photo, and nothing once stopped.
    void startThread();
    // The worker's body: renders until a render's parameters equal the current ones.
    void updatePresetArguments();
    // Reactions, on the main thread.
    void refreshView(const Notification& note);
    void threadDidFinish(const Notification& note);
    // Half a second after a rotate click: turns the last picture to match the model.
    void rotationForPresetImage();
    // After a load: lets go of the last picture, which shows the previous photo, so that a switch
    // to the preset effect before the new photo's first render shows nothing of it.
    void deallocPresetImageRef();

    // The preview from the model's grey image; kept as presetImgRef and handed to the model
    // while the preset effect is shown. Without arguments (main thread) it renders the current
    // parameters in the mode the settings panel shows now; with them, in the mode of the
    // latest request.
    void addBackgroundAndMask();
    void addBackgroundAndMask(const PresetArguments& args);
    // Shows the last preview picture.
    void updatePresetImage();
    // The picture for saving, made again from the photo file at exactly width x height.
    // Nothing for a size that cannot be made, and nothing when the photo, the texture, the
    // background or the frame mask cannot be read now or the photo changed on disk since it was
    // opened: *failure then names the file and says why (empty for want of memory).
    ImageRef createPresetSaveImageInWidth(int width, int height, std::string* failure = nullptr);

    DisplayImageRef rotationImageFromCGImage(const ImageRef& image, double angle) const;

    // ---- Offered, not used by the window ----------------------------------------------------
    // Steps of the preset recipe one by one, and setters of its layers; the preview and the
    // save make the picture with the recipe in one call.
    // The framed layer: the picture shrunk to 92 %, centred, cut out by the mask stretched over
    // the whole layer (no cut without a mask). Nothing for an absent picture.
    ImageRef updateCGImageFromCGImage(const ImageRef& image, const ImageRef& mask) const;
    // The composite on a canvas of the framed photo's size: background, texture multiplied,
    // framed photo at `alpha`, framed background at 0.2. Absent layers are left out.
    DisplayImageRef updateCGImageFromCGImage(const ImageRef& image, const ImageRef& bgImage1,
                                             const ImageRef& bgImage2, const ImageRef& bgMask,
                                             double alpha) const;
    ImageRef colorControlsFromImage(const ImageRef& image, double brightness, double contrast) const;
    ImageRef doImage(const ImageRef& image, int rotation) const;

    void updateMaskImage(const ImageRef& image);
    void updateBackgroundImage(const ImageRef& image);
    void updatePresetImage(const ImageRef& image);
    ImageRef updateBgImageFromFirstImage(const ImageRef& first, const ImageRef& sencond) const;
    DisplayImageRef makeDifferenceImage(const ImageRef& image) const;

private:
    double scale() const;
    // Main thread: whether the settings panel shows the classic effect.
    bool classicShown() const;
    // Main thread: records whether the settings panel shows the classic effect, for the
    // renders that follow.
    void noteMode();
    void addBackgroundAndMask(const PresetArguments& args, bool classicShown);

    // The file the frame mask comes from, once awake; set before any render (main thread).
    std::string frameMaskPath_;
    // Pictures, replaced only under the render lock.
    ImageRef mbanImgRef;
    ImageRef maskImgRef;
    ImageRef backgroundImgRef;
    ImageRef presetImgRef;

    bool photoLoaded() const;
    BusyOutlets busyOutlets() const;
    // Turns presetImgRef until it matches the model's quarter turns. Under renderLock_.
    void catchUpRotation();

    // The texture and background at the preview's size, read again only when their files change.
    PictureFileCache texturePictures_, backgroundPictures_;
    // What the preview keeps while only the sliders change; under renderLock_.
    PresetLayers presetLayers_;
    // Why wake read no frame mask (none when it did or when one was given); under renderLock_.
    UnreadablePicture frameUnreadable_;
    // The layers the latest preview was drawn without, told of when the preset is shown.
    UnreadableLayers unreadableLayers_;
    bool classicShown_ = false; // under argumentsLock_; the mode at the latest request
    // What a worker renders: the parameters, and the mode that decides whether the preview goes
    // to the model; a switch of mode during a render is rendered again.
    struct Request {
        PresetArguments args;
        bool classicShown = false;
        bool operator==(const Request&) const = default;
    };
};
