#include "Control/PresetControl.h"

#include "Model/SketchImageModel.h"
#include "Model/SketchRecipe.h"
#include "Model/Utilities.h"
#include "platform/foundation/Resources.h"
#include "platform/imageio/ImageIO.h"

#include <utility>

// A path shorter than two characters is no choice of the browsers: no picture, as for a file
// that cannot be read.
static bool isLayerPath(const std::string& path) { return path.size() >= 2; }

PresetPictures PresetControl::pictures() const {
    std::lock_guard<std::mutex> render(renderLock_);
    return {mbanImgRef, maskImgRef, backgroundImgRef, presetImgRef};
}

void PresetControl::setMbanImgRef(const ImageRef& mask) {
    std::lock_guard<std::mutex> render(renderLock_);
    mbanImgRef = mask;
    frameUnreadable_ = {};
}

bool PresetControl::classicShown() const { return browserView && browserView->isClassicModel(); }

void PresetControl::noteMode() {
    const bool classic = classicShown();
    std::lock_guard<std::mutex> lock(argumentsLock_);
    classicShown_ = classic;
}

double PresetControl::scale() const {
    const double s = sketchModel ? sketchModel->scale() : 0;
    return s > 0 ? s : 1.0;
}

void PresetControl::addBackgroundAndMask() {
    noteMode();
    PresetArguments args;
    bool classic = false;
    {
        std::lock_guard<std::mutex> lock(argumentsLock_);
        args = arguments_;
        classic = classicShown_;
    }
    addBackgroundAndMask(args, classic);
    if (!classic) unreadableLayers_.tell();
}

void PresetControl::addBackgroundAndMask(const PresetArguments& args) {
    bool classic = false;
    {
        std::lock_guard<std::mutex> lock(argumentsLock_);
        classic = classicShown_;
    }
    addBackgroundAndMask(args, classic);
}

void PresetControl::addBackgroundAndMask(const PresetArguments& args, bool classicShown) {
    std::lock_guard<std::mutex> render(renderLock_);
    const int turns = sketchModel ? sketchModel->rotationTimes() : 0;
    const ImageRef grey = sketchModel ? sketchModel->grayscaleImgRef() : nullptr;
    if (!grey) return;
    matchRotation(turns);
    const int w = grey->width(), h = grey->height();

    // The files are looked at on every preview, so a changed picture shows at once; an unchanged
    // one comes back as it was resized the last time, in the drawing layout. One that cannot be
    // read is left out, and the user is told once the preset is shown.
    UnreadablePicture texture, background;
    maskImgRef = isLayerPath(args.maskImagepath)
                     ? texturePictures_.resizedPicture(args.maskImagepath, w, h, &texture)
                     : nullptr;
    backgroundImgRef = isLayerPath(args.bgImagepath)
                           ? backgroundPictures_.resizedPicture(args.bgImagepath, w, h, &background)
                           : nullptr;
    std::vector<UnreadableLayer> leftOut{{LayerRole::Texture, std::move(texture)},
                                         {LayerRole::PresetBackground, std::move(background)}};
    if (!mbanImgRef) leftOut.push_back({LayerRole::Frame, frameUnreadable_});
    std::vector<std::string> read;
    if (maskImgRef) read.push_back(args.maskImagepath);
    if (backgroundImgRef) read.push_back(args.bgImagepath);
    unreadableLayers_.renderRead(std::move(leftOut), read);

    presetImgRef = createPresetPicture(grey, maskImgRef, backgroundImgRef, backgroundImgRef, mbanImgRef, args, scale(),
                                       &presetLayers_);

    // While the classic effect is shown the model's picture is the classic engine's.
    if (classicShown) return;
    sketchModel->updateCurrentImage(createNSImageFromCGImageInScale(presetImgRef, scale()));
}

void PresetControl::updatePresetImage() {
    noteMode(); // a worker that renders on takes the switch at its next comparison
    bool shown = false;
    {
        std::lock_guard<std::mutex> render(renderLock_);
        catchUpRotation();
        if (presetImgRef && sketchModel) {
            sketchModel->updateCurrentImage(createNSImageFromCGImageInScale(presetImgRef, scale()));
            shown = true;
        }
    }
    if (shown && sketchView) sketchView->setImageView();
    // What the picture now shown was drawn without, made while the classic effect was shown.
    unreadableLayers_.tell();
}

ImageRef PresetControl::createPresetSaveImageInWidth(int width, int height, std::string* failure) {
    if (failure) failure->clear();
    if (!sketchModel || width <= 0 || height <= 0) return nullptr;
    std::lock_guard<std::mutex> render(renderLock_);
    const PresetArguments args = arguments();
    const double s = scale();

    // A save never writes a picture made from a file it could not read: the photo as it was
    // opened, the texture and the background as their files are now, each read no larger than
    // the saved size needs and resized to it, and the frame mask, before anything is drawn.
    ImageRef grey;
    {
        const ImageRef photo = sketchModel->createPhotoInSize(width, height, failure);
        if (!photo) return nullptr;
        grey = createGrayscaleImage(photo, width, height, s);
    }
    if (!grey) return nullptr;
    ImageRef texture, background;
    if (isLayerPath(args.maskImagepath) &&
        !(texture = createImageFromPathForSave(args.maskImagepath, width, height, failure)))
        return nullptr;
    if (isLayerPath(args.bgImagepath) &&
        !(background = createImageFromPathForSave(args.bgImagepath, width, height, failure)))
        return nullptr;
    // The frame mask read at wake; one that could not be read then is tried again here.
    ImageRef frameMask = mbanImgRef;
    if (!frameMask && !frameMaskPath_.empty()) {
        ImageReadStatus status;
        frameMask = readFirstImage(frameMaskPath_, &status);
        if (!frameMask) {
            if (failure) *failure = imageReadFailureText(frameMaskPath_, status);
            return nullptr;
        }
    }
    // The faint top layer is the preview's background, stretched by the compositor.
    return createPresetPicture(std::move(grey), std::move(texture), std::move(background), backgroundImgRef,
                               frameMask, args, s);
}

DisplayImageRef PresetControl::rotationImageFromCGImage(const ImageRef& image, double angle) const {
    return createTurnedDisplayImage(image, angle, scale());
}

// ---- Offered, not used by the window -------------------------------------------------------

ImageRef PresetControl::updateCGImageFromCGImage(const ImageRef& image, const ImageRef& mask) const {
    return createFramedLayer(image, mask, scale());
}

DisplayImageRef PresetControl::updateCGImageFromCGImage(const ImageRef& image, const ImageRef& bgImage1,
                                                        const ImageRef& bgImage2, const ImageRef& bgMask,
                                                        double alpha) const {
    return createPresetComposite(image, bgImage1, bgImage2, bgMask, alpha, scale());
}

ImageRef PresetControl::colorControlsFromImage(const ImageRef& image, double brightness, double contrast) const {
    return applyColorControls(image, brightness, contrast);
}

ImageRef PresetControl::doImage(const ImageRef& image, int rotation) const {
    return createTurnedImage(image, rotation);
}

void PresetControl::updateMaskImage(const ImageRef& image) {
    std::lock_guard<std::mutex> render(renderLock_);
    maskImgRef = image;
}

void PresetControl::updateBackgroundImage(const ImageRef& image) {
    std::lock_guard<std::mutex> render(renderLock_);
    backgroundImgRef = image;
}

void PresetControl::updatePresetImage(const ImageRef& image) {
    std::lock_guard<std::mutex> render(renderLock_);
    presetImgRef = image;
    isUpdatePresetImage = false;
}

ImageRef PresetControl::updateBgImageFromFirstImage(const ImageRef& first, const ImageRef& second) const {
    const ImageRef& sizing = first ? first : second;
    if (!sizing) return nullptr;
    return createCGImageFromNSImage(drawOn(canvasFor(sizing, scale()), [&](Canvas& c, const Rect& all) {
        c.drawImage(first, all);
        c.setBlendMode(BlendMode::Multiply);
        c.drawImage(second, all);
    }));
}

DisplayImageRef PresetControl::makeDifferenceImage(const ImageRef& image) const {
    return drawDifferenceImage(canvasFor(image, scale()), image);
}

// ---- Controller ---------------------------------------------------------------------------------

PresetControl::PresetControl() : EngineShell(this, "refreshView", "threadDidFinish") {}

PresetControl::~PresetControl() { worker_.join(); }

void PresetControl::awakeFromNib() {
    resetArguments();
    isUpdatePresetImage = false;
    {
        // Read as createImageFromPath reads it, with the reader's reason kept for the user, who
        // is told when the first preset picture drawn without it is shown.
        const std::string frame = resourcePath() + "/mask.jpg";
        ImageReadStatus status;
        std::lock_guard<std::mutex> render(renderLock_);
        mbanImgRef = readFirstImage(frame, &status);
        frameUnreadable_ = {};
        if (!mbanImgRef) {
            FileStamp stamp;
            frameUnreadable_ = {frame, status, FileStamp::of(frame, &stamp) ? std::optional(stamp) : std::nullopt};
        }
    }
    worker_.startIdle();
    worker_.observe([this](const Notification& note) { refreshView(note); },
                    [this](const Notification& note) { threadDidFinish(note); });
    // From here on every picture is framed by the resource's mask: a save cannot do without it.
    frameMaskPath_ = resourcePath() + "/mask.jpg";
}

void PresetControl::resetArguments() {
    // The texture and background paths stay: they are the browsers' choices.
    changeArguments([](PresetArguments& a) {
        a = PresetArguments{.maskImagepath = std::move(a.maskImagepath), .bgImagepath = std::move(a.bgImagepath)};
    });
    const PresetArguments defaults;
    if (alphaSlide) alphaSlide->setFloatValue(float(defaults.alpha));
    if (brightnessSlide) brightnessSlide->setFloatValue(float(defaults.brightness));
    if (contrastSlide) contrastSlide->setFloatValue(float(defaults.contrast));
}

void PresetControl::resetArguments(const void*) {
    resetArguments();
    startThread();
}

void PresetControl::slideAlpha(SliderControl* sender) {
    const double value = valueOf(sender);
    changeArguments([&](PresetArguments& a) { a.alpha = value; });
    startThread();
    isUpdatePresetImage = true;
}

void PresetControl::slideBrightness(SliderControl* sender) {
    const double value = valueOf(sender);
    changeArguments([&](PresetArguments& a) { a.brightness = value; });
    startThread();
    isUpdatePresetImage = true;
}

void PresetControl::slideContrast(SliderControl* sender) {
    const double value = valueOf(sender);
    changeArguments([&](PresetArguments& a) { a.contrast = value; });
    startThread();
    isUpdatePresetImage = true;
}

void PresetControl::setMaskImageFromPath(const std::string& path) {
    if (worker_.handOverPath(arguments_.maskImagepath, path)) isUpdatePresetImage = true;
}

void PresetControl::setBackgroundImageFromPath(const std::string& path) {
    if (worker_.handOverPath(arguments_.bgImagepath, path)) isUpdatePresetImage = true;
}

bool PresetControl::photoLoaded() const { return sketchModel && sketchModel->grayscaleImgRef(); }

BusyOutlets PresetControl::busyOutlets() const {
    return {browserView, baseToolView, sketchView, menuCtl, /*toolsFirst=*/false};
}

void PresetControl::startThread() {
    noteMode(); // a running worker takes it with the change at its next comparison
    if (!photoLoaded()) return;
    worker_.start(busyOutlets(), [this] { updatePresetArguments(); });
}

void PresetControl::updatePresetArguments() {
    // The mode goes with the parameters: a worker asks no view.
    worker_.renderUntilSettled([this] { return Request{arguments_, classicShown_}; },
                               [this](const Request& r) { addBackgroundAndMask(r.args, r.classicShown); });
}

void PresetControl::refreshView(const Notification&) {
    if (sketchView) sketchView->setImageView();
}

void PresetControl::threadDidFinish(const Notification&) {
    worker_.finished(busyOutlets());
    // While the classic effect is shown, what the preset was drawn without waits for the switch.
    if (!classicShown()) unreadableLayers_.tell();
}

// A render made after the click already made the picture from the turned grey image, so the
// picture turns only as far as it lags.
void PresetControl::catchUpRotation() {
    const int lag = takeRotationLag(sketchModel ? sketchModel->rotationTimes() : 0);
    for (int i = 0; presetImgRef && i < lag; ++i)
        presetImgRef = createCGImageFromNSImage(rotationImageFromCGImage(presetImgRef, 90));
}

void PresetControl::rotationForPresetImage() {
    std::lock_guard<std::mutex> render(renderLock_);
    catchUpRotation();
}

void PresetControl::deallocPresetImageRef() {
    std::lock_guard<std::mutex> render(renderLock_);
    presetImgRef.reset();
    // A load starts the count again.
    matchRotation(sketchModel ? sketchModel->rotationTimes() : 0);
}
