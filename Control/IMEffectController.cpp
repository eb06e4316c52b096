#include "Control/IMEffectController.h"

#include "Control/Erosion.h"
#include "Model/SketchImageModel.h"
#include "Model/Utilities.h"

#include <utility>

double IMEffectController::pointScale() const {
    const double s = sketchModel ? sketchModel->scale() : 1.0;
    return s > 0 ? s : 1.0;
}

// ---- Image steps: the recipe's stages at the document's scale ------------------------------------

DisplayImageRef IMEffectController::updateSketchPensizeImageFromOriginCGImage(const ImageRef& grayscale,
                                                                              const ImageRef& difference,
                                                                              int pensize) {
    // No grey, nothing to draw: no erosion for it either.
    if (!grayscale) return canvasFor(grayscale, pointScale());
    ImageRef eroded;
    if (SketchCache::ErodedSlot* slot = cache_.slot(pensize)) {
        if (!slot->filled) {
            // Every pass takes the minimum over a 3 x 3 square, so one more pass over the
            // picture eroded pensize - 1 times gives the same bytes as pensize passes afresh,
            // for less work.
            const SketchCache::ErodedSlot* smaller = cache_.slot(pensize - 1);
            const bool fromSmaller = smaller && smaller->filled && smaller->picture && difference &&
                                     smaller->picture->width() == difference->width() &&
                                     smaller->picture->height() == difference->height();
            ImageRef made = fromSmaller ? doMorphology(smaller->picture, 1) : doMorphology(difference, pensize);
            // Kept only when a picture came out (none without memory): an empty slot is eroded
            // again by the next pass, which this one asks for.
            if (made) {
                slot->picture = std::move(made);
                slot->filled = true;
            } else {
                isPensize = true;
            }
        }
        eroded = slot->picture;
    }
    return createPensizeSketch(grayscale, eroded, pointScale());
}

ImageRef IMEffectController::colorControlsFromImage(const ImageRef& picture, double brightness,
                                                    double contrast) const {
    return applyColorControls(picture, brightness, contrast);
}

// ---- Render pass --------------------------------------------------------------------------------

void IMEffectController::updateSketchImage(const SketchArguments& args) {
    std::lock_guard<std::mutex> render(renderLock_);
    SketchImageModel* model = sketchModel;
    catchUpRotation();

    // Read and cleared in one step: a pen size set from here on is rendered by the next pass.
    if (isPensize.exchange(false)) {
        const ImageRef grayscale = model ? model->grayscaleImgRef() : nullptr;
        if (!grayscale) {
            isPensize = true; // no photo: the stage is owed to the first one
            return;
        }
        // Truncated toward zero: 3.9 draws with pen size 3.
        cache_.pensizeimg = createCGImageFromNSImage(
            updateSketchPensizeImageFromOriginCGImage(grayscale, model->differenceImgRef(), int(args.penSize)));
    }
    if (!cache_.pensizeimg) return;

    // The file is looked at on every pass, so a changed picture shows at once; an unchanged one
    // comes back as it was resized the last time.
    UnreadablePicture unreadable;
    const ImageRef& sketch = cache_.pensizeimg;
    const ImageRef background =
        args.isBackgroundColor
            ? nullptr
            : backgroundPictures_.resizedPicture(args.bgImagepath, sketch->width(), sketch->height(), &unreadable);
    // A picture that cannot be read leaves the sketch on its plain colour, never on nothing, and
    // the user is told when the worker finishes.
    SketchArguments drawn = args;
    if (background) {
        unreadableLayers_.renderRead({}, {args.bgImagepath});
    } else {
        drawn.isBackgroundColor = true;
        unreadableLayers_.renderRead({{LayerRole::ClassicBackground, std::move(unreadable)}});
    }
    // Moisture, colour and ground depend on nothing that brightness and contrast change: when
    // only those changed since the last pass, its composed picture is used again.
    ComposedFrom inputs{args, sketch, args.isColorize && model ? model->originImgRef() : nullptr, background};
    inputs.args.brightness = inputs.args.contrast = 0;
    if (!cache_.bgcolorimg || !composedFrom_ || !(*composedFrom_ == inputs)) {
        composedFrom_.reset();
        cache_.bgcolorimg = composeClassicSketch(moistenSketch(sketch, args, pointScale(), &cache_.moistureimg), drawn,
                                                 inputs.origin, background, pointScale(),
                                                 {&cache_.colorizeimg, &cache_.pencolorimg, &cache_.backgroundimg});
        composedFrom_ = std::move(inputs);
    }

    const DisplayImageRef finished = createNSImageFromCGImageInScale(
        colorControlsFromImage(cache_.bgcolorimg, args.brightness, args.contrast), pointScale());
    cache_.classicimg = createCGImageFromNSImage(finished);
    if (model) model->updateCurrentImage(finished);
}

// ---- Full-size render ---------------------------------------------------------------------------

ImageRef IMEffectController::createSaveSketchImageInWidth(int width, int height, std::string* failure) {
    if (failure) failure->clear();
    if (width <= 0 || height <= 0) return nullptr;
    std::lock_guard<std::mutex> render(renderLock_);
    SketchArguments args;
    changeArguments([&](const SketchArguments& current) { args = current; });
    SketchImageModel* model = sketchModel;
    if (!model) return nullptr;

    // A save never writes a picture made from a file it could not read: the photo as it was
    // opened (turned like the preview, stretched to the export size) and the background picture
    // as its file is now, both read no larger than that size needs, before anything is drawn.
    ImageRef photo = model->createPhotoInSize(width, height, failure);
    if (!photo) return nullptr;
    ImageRef background;
    if (!args.isBackgroundColor && !args.bgImagepath.empty()) {
        background = createImageFromPathForSave(args.bgImagepath, width, height, failure);
        if (!background) return nullptr;
    }

    // The pen size is used as it is, in pixels: strokes are finer than the preview's.
    const double scale = pointScale();
    ImageRef sketch = moistenSketch(
        createPensizeSketchFromPhoto(std::move(photo), int(args.penSize), scale,
                                     [this](const ImageRef& inverse, int passes) { return doMorphology(inverse, passes); }),
        args, scale);

    // The tint comes from the preview-size photo, stretched to the export size.
    const ImageRef composed =
        composeClassicSketch(std::move(sketch), args, model->originImgRef(), background, scale);
    return colorControlsFromImage(composed, args.brightness, args.contrast);
}

// ---- Quarter turns ------------------------------------------------------------------------------

DisplayImageRef IMEffectController::rotationImageFromCGImage(const ImageRef& image, double angle) const {
    return createTurnedDisplayImage(image, angle, pointScale());
}

// ---- Erosion bridge: Control/Erosion.h -----------------------------------------------------------

ImageRef IMEffectController::doMorphology(const ImageRef& picture, int size) { return erodePicture(picture, size); }

ImageRef IMEffectController::doMorphologyInBands(const ImageRef& picture, int size, int bands) {
    return erodePicture(picture, size, bands);
}

MagickWand* IMEffectController::initMagick_Wand_Local1(const ImageRef& picture) {
    return magickWandFromPicture(picture);
}

ImageRef IMEffectController::createCGImageFromMagickWand(MagickWand* wand) { return pictureFromMagickWand(wand); }

void IMEffectController::saveEffectImage(MagickWand* wand, const std::string& path) {
    writeMagickWandAsTIFF(wand, path);
}

std::mutex& IMEffectController::morphologyLock() { return erosionLock(); }

// ---- Controller ---------------------------------------------------------------------------------

SketchCache IMEffectController::cachedImages() const {
    std::lock_guard<std::mutex> render(renderLock_);
    return cache_;
}

std::unique_lock<std::mutex> IMEffectController::holdRenders() const {
    return std::unique_lock<std::mutex>(renderLock_);
}

IMEffectController::IMEffectController() : EngineShell(this, "sketchRefreshView", "sketchThreadDidFinish") {
    // Idle from creation, so the first request finds the last worker finished.
    worker_.startIdle();
}

IMEffectController::~IMEffectController() { worker_.join(); }

void IMEffectController::awakeFromNib() {
    for (SketchCache::ErodedSlot& slot : cache_.eroded) slot.filled = false;
    resetArguments();
    worker_.observe([this](const Notification& note) { refreshView(note); },
                    [this](const Notification& note) { threadDidFinish(note); });
}

void IMEffectController::resetArguments() {
    // The background picture's path stays: the browser's reset below chooses the plain colour.
    changeArguments([this](SketchArguments& a) {
        a = SketchArguments{.bgImagepath = std::move(a.bgImagepath)};
        isPensize = true;
    });
    const SketchArguments defaults;
    if (pensizeSlide) pensizeSlide->setFloatValue(float(defaults.penSize));
    if (pencolorButton) {
        pencolorButton->setColor(defaults.penColor);
        pencolorButton->setEnabled(!defaults.isColorize);
    }
    if (moistureButton) moistureButton->setState(int(defaults.isMoisture));
    if (moistureSlide) {
        moistureSlide->setFloatValue(float(defaults.fmoisture));
        moistureSlide->setEnabled(defaults.isMoisture);
    }
    if (colorizeButton) colorizeButton->setState(int(defaults.isColorize));
    if (colorizeSlide) {
        colorizeSlide->setFloatValue(float(defaults.originalpha));
        colorizeSlide->setEnabled(defaults.isColorize);
    }
    if (backgroundColorWell) backgroundColorWell->setColor(defaults.bgColor);
    if (brightnessSlide) brightnessSlide->setFloatValue(float(defaults.brightness));
    if (contrastSlide) contrastSlide->setFloatValue(float(defaults.contrast));
    if (classicBgBrowserCtl) classicBgBrowserCtl->resetBackgroundImagepath();
}

bool IMEffectController::photoLoaded() const { return sketchModel && sketchModel->currentImgRef(); }

bool IMEffectController::classicShown() const { return browserView && browserView->isClassicModel(); }

void IMEffectController::renderChange() {
    startThread();
    isUpdateSketchImage = true;
}

void IMEffectController::setPenSize(SliderControl* sender) {
    const double value = valueOf(sender);
    changeArguments([&](SketchArguments& a) {
        a.penSize = value;
        isPensize = true;
    });
    if (photoLoaded()) renderChange();
}

void IMEffectController::setPenColor(ColorWellControl* sender) {
    if (sender) {
        ColorRef color = sender->color();
        changeArguments([&](SketchArguments& a) { a.penColor = std::move(color); });
    }
    if (photoLoaded() && classicShown()) renderChange();
}

void IMEffectController::setBackground(ColorWellControl* sender) {
    ColorRef color = sender ? sender->color() : nullptr;
    changeArguments([&](SketchArguments& a) {
        if (sender) a.bgColor = std::move(color);
        a.isBackgroundColor = true;
    });
    if (photoLoaded() && classicShown()) renderChange();
}

void IMEffectController::isMoisture(CheckBoxControl*) {
    bool now = false;
    changeArguments([&](SketchArguments& a) { now = a.isMoisture = !a.isMoisture; });
    if (moistureSlide) moistureSlide->setEnabled(now);
    if (photoLoaded()) renderChange();
}

void IMEffectController::slideMoisture(SliderControl* sender) {
    const double value = valueOf(sender);
    changeArguments([&](SketchArguments& a) { a.fmoisture = value; });
    if (photoLoaded()) renderChange();
}

void IMEffectController::btnColorize(CheckBoxControl*) {
    bool now = false;
    changeArguments([&](SketchArguments& a) { now = a.isColorize = !a.isColorize; });
    if (pencolorButton) pencolorButton->setEnabled(!now);
    if (colorizeSlide) colorizeSlide->setEnabled(now);
    if (photoLoaded()) renderChange();
}

void IMEffectController::slideColorStrength(SliderControl* sender) {
    colorstrength = valueOf(sender);
    if (photoLoaded()) renderChange();
}

void IMEffectController::slideOriginAlpha(SliderControl* sender) {
    const double value = valueOf(sender);
    changeArguments([&](SketchArguments& a) { a.originalpha = value; });
    if (photoLoaded()) renderChange();
}

void IMEffectController::slideBrightness(SliderControl* sender) {
    const double value = valueOf(sender);
    changeArguments([&](SketchArguments& a) { a.brightness = value; });
    if (photoLoaded()) renderChange();
}

void IMEffectController::slideContrast(SliderControl* sender) {
    const double value = valueOf(sender);
    changeArguments([&](SketchArguments& a) { a.contrast = value; });
    if (photoLoaded()) renderChange();
}

void IMEffectController::reset(const void*) {
    if (!photoLoaded()) return;
    resetArguments();
    startThread();
    isUpdateSketchImage = false;
}

void IMEffectController::setBackgroundImageFromPath(const std::string& path) {
    if (worker_.handOverPath(arguments_.bgImagepath, path)) isUpdateSketchImage = true;
}

void IMEffectController::addBackgroundImageForSketchimg() {
    changeArguments([](SketchArguments& a) { a.isBackgroundColor = false; });
    startThread();
}

void IMEffectController::openColorPanel() {
    if (backgroundColorWell) backgroundColorWell->mouseDown();
    setBackground(nullptr);
}

void IMEffectController::closeColorPanel() {
    if (colorPanel) colorPanel->orderOut();
}

bool IMEffectController::isBackgroundColor() {
    bool plain = true;
    changeArguments([&](const SketchArguments& a) { plain = a.isBackgroundColor; });
    return plain;
}

BusyOutlets IMEffectController::busyOutlets() const {
    return {browserView, baseToolView, sketchView, menuCtl, /*toolsFirst=*/true};
}

void IMEffectController::startThread() {
    if (!sketchModel || !sketchModel->originImgRef()) return;
    worker_.start(busyOutlets(), [this] { updateSketchArguments(); });
}

void IMEffectController::updateSketchArguments() {
    worker_.renderUntilSettled([this] { return arguments_; },
                                  [this](const SketchArguments& snapshot) { updateSketchImage(snapshot); },
                                  [this](const SketchArguments& rendered, const SketchArguments& now) {
                                      // A pen size set after the snapshot but before the pass took
                                      // the flag left the stage made with the old size.
                                      if (now.penSize != rendered.penSize) isPensize = true;
                                  });
}

void IMEffectController::refreshView(const Notification&) {
    if (sketchView) sketchView->setImageView();
}

void IMEffectController::threadDidFinish(const Notification&) {
    worker_.finished(busyOutlets());
    unreadableLayers_.tell();
}

void IMEffectController::deallocSketchImageRef() {
    {
        std::lock_guard<std::mutex> render(renderLock_);
        for (SketchCache::ErodedSlot& slot : cache_.eroded) {
            if (slot.filled) {
                slot.filled = false;
                slot.picture.reset();
            }
        }
        cache_.classicimg.reset();
        // Brightness and contrast may be applied again to the composed picture outside a pass:
        // the previous photo's must not come back that way.
        cache_.bgcolorimg.reset();
        // A load starts the count again; what is left of the cache is made afresh before use.
        matchRotation(sketchModel ? sketchModel->rotationTimes() : 0);
        std::lock_guard<std::mutex> lock(argumentsLock_);
        isPensize = true;
    }
    isUpdateSketchImage = false;
}

void IMEffectController::turnCache(int quarterTurns) {
    auto turn = [&](ImageRef& picture) {
        for (int i = 0; picture && i < quarterTurns; ++i)
            picture = createCGImageFromNSImage(rotationImageFromCGImage(picture, 90));
    };
    for (SketchCache::ErodedSlot& slot : cache_.eroded)
        if (slot.filled) turn(slot.picture);
    // backgroundimg is read from its file again by every pass that draws it.
    for (ImageRef* picture : {&cache_.pensizeimg, &cache_.pencolorimg, &cache_.bgcolorimg, &cache_.moistureimg,
                              &cache_.colorizeimg, &cache_.classicimg})
        turn(*picture);
}

// The model turns at the click and the cache half a second later; a pass or a showing that
// comes in between turns the cache itself, so none ever mixes turned and unturned pictures.
void IMEffectController::catchUpRotation() {
    turnCache(takeRotationLag(sketchModel ? sketchModel->rotationTimes() : 0));
}

void IMEffectController::rotationForSketchImage() {
    std::lock_guard<std::mutex> render(renderLock_);
    catchUpRotation();
}

void IMEffectController::updateClassicImage() {
    // A rendering worker's pass hands the model a newer picture and refreshes the view.
    if (worker_.isRendering()) return;
    {
        std::lock_guard<std::mutex> render(renderLock_);
        catchUpRotation();
        if (!cache_.classicimg) return;
        if (sketchModel)
            sketchModel->updateCurrentImage(createNSImageFromCGImageInScale(cache_.classicimg, pointScale()));
    }
    if (sketchView) sketchView->setImageView();
}


