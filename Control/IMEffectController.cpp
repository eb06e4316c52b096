#include "Control/IMEffectController.h"

#include "Control/MagickBlockPool.h"
#include "Model/SketchImageModel.h"
#include "Model/Utilities.h"
#include "platform/filters/Filters.h"
#include "platform/foundation/ParallelFor.h"
#include "platform/imageio/ImageIO.h"

#include <wand/MagickWand.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

double IMEffectController::pointScale() const {
    const double s = sketchModel ? sketchModel->scale() : 1.0;
    return s > 0 ? s : 1.0;
}

ImageRef* IMEffectController::erosionSlot(int pensize, bool** filled) {
    switch (pensize) {
    case 2: *filled = &bskt2; return &sketchimg2;
    case 3: *filled = &bskt3; return &sketchimg3;
    case 4: *filled = &bskt4; return &sketchimg4;
    case 5: *filled = &bskt5; return &sketchimg5;
    case 6: *filled = &bskt6; return &sketchimg6;
    default: return nullptr;
    }
}

// ---- Image steps: the recipe's stages at the document's scale ------------------------------------

DisplayImageRef IMEffectController::updateSketchPensizeImageFromOriginCGImage(const ImageRef& grayscale,
                                                                              const ImageRef& difference,
                                                                              int pensize) {
    // No grey, nothing to draw: no erosion for it either.
    if (!grayscale) return canvasFor(grayscale, pointScale());
    ImageRef eroded;
    bool* filled = nullptr;
    if (ImageRef* slot = erosionSlot(pensize, &filled)) {
        if (!*filled) {
            // Every pass takes the minimum over a 3 x 3 square, so one more pass over the
            // picture eroded pensize - 1 times gives the same bytes as pensize passes afresh,
            // for less work.
            bool* smallerFilled = nullptr;
            const ImageRef* smaller = erosionSlot(pensize - 1, &smallerFilled);
            const bool fromSmaller = smaller && *smallerFilled && *smaller && difference &&
                                     (*smaller)->width() == difference->width() &&
                                     (*smaller)->height() == difference->height();
            ImageRef made = fromSmaller ? doMorphology(*smaller, 1) : doMorphology(difference, pensize);
            // Kept only when a picture came out (none without memory): an empty slot is eroded
            // again by the next pass, which this one asks for.
            if (made) {
                *slot = std::move(made);
                *filled = true;
            } else {
                isPensize = true;
            }
        }
        eroded = *slot;
    }
    return createPensizeSketch(grayscale, eroded, pointScale());
}

ImageRef IMEffectController::gaussionBlurFromImage(const ImageRef& picture, float radius) const {
    return gaussianBlur(picture, radius);
}

DisplayImageRef IMEffectController::doMoistureForImage(const ImageRef& sketch, float radius) const {
    return createMoistureSketch(sketch, radius, pointScale());
}

DisplayImageRef IMEffectController::doColorizeForImage(const ImageRef& sketch, const ImageRef& photo,
                                                       double originalpha) const {
    return createColorizedSketch(sketch, photo, originalpha, pointScale());
}

DisplayImageRef IMEffectController::updateCGImageFromMask(const ImageRef& sketch, const ColorRef& color) const {
    return createPenStrokes(sketch, color, pointScale());
}

DisplayImageRef IMEffectController::updateSketchBgcolorImageFromCGImage(const ImageRef& strokes,
                                                                        const ColorRef& bgcolor) const {
    return createStrokesOnColor(strokes, bgcolor, pointScale());
}

DisplayImageRef IMEffectController::updateSketchBgImageFromCGImage(const ImageRef& strokes,
                                                                   const ImageRef& bgImage) const {
    return createStrokesOnPicture(strokes, bgImage, pointScale());
}

ImageRef IMEffectController::colorControlsFromImage(const ImageRef& picture, double brightness,
                                                    double contrast) const {
    return applyColorControls(picture, brightness, contrast);
}

// ---- Render pass --------------------------------------------------------------------------------

void IMEffectController::updateSketchImage(const SketchArguments& args) {
    std::lock_guard<std::mutex> render(renderLock);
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
        pensizeimg = createCGImageFromNSImage(
            updateSketchPensizeImageFromOriginCGImage(grayscale, model->differenceImgRef(), int(args.penSize)));
    }
    if (!pensizeimg) return;

    // The file is looked at on every pass, so a changed picture shows at once; an unchanged one
    // comes back as it was resized the last time.
    UnreadablePicture unreadable;
    const ImageRef background =
        args.isBackgroundColor
            ? nullptr
            : backgroundPictures_.resizedPicture(args.bgImagepath, pensizeimg->width(), pensizeimg->height(),
                                                 &unreadable);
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
    ComposedFrom inputs{args, pensizeimg, args.isColorize && model ? model->originImgRef() : nullptr, background};
    inputs.args.brightness = inputs.args.contrast = 0;
    if (!bgcolorimg || !composedFrom_ || !(*composedFrom_ == inputs)) {
        composedFrom_.reset();
        bgcolorimg = composeClassicSketch(moistenSketch(pensizeimg, args, pointScale(), &moistureimg), drawn,
                                          inputs.origin, background, pointScale(),
                                          {&colorizeimg, &pencolorimg, &backgroundimg});
        composedFrom_ = std::move(inputs);
    }

    const DisplayImageRef finished = createNSImageFromCGImageInScale(
        colorControlsFromImage(bgcolorimg, args.brightness, args.contrast), pointScale());
    classicimg = createCGImageFromNSImage(finished);
    if (model) model->updateCurrentImage(finished);
}

// ---- Full-size render ---------------------------------------------------------------------------

ImageRef IMEffectController::createSaveSketchImageInWidth(int width, int height, std::string* failure) {
    if (failure) failure->clear();
    if (width <= 0 || height <= 0) return nullptr;
    std::lock_guard<std::mutex> render(renderLock);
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

ImageRef IMEffectController::doImage(const ImageRef& image, int rotation) const {
    return createTurnedImage(image, rotation);
}

// ---- Erosion bridge -----------------------------------------------------------------------------

std::mutex& IMEffectController::morphologyLock() {
    static std::mutex lock;
    return lock;
}

// Reports what the library says went wrong and ends the process: an erosion that cannot hand
// its pixels over has no sound picture to go on with. It may run on any thread while others
// work, so the process ends without running static destructors under them, and a second
// failing band waits here rather than adding a second line.
[[noreturn]] static void magickFailure(MagickWand* wand, const char* method, unsigned long line,
                                       const char* fallback = nullptr) {
    static std::mutex reporting;
    reporting.lock(); // never released: the process ends below
    ExceptionType severity;
    char* description = MagickGetException(wand, &severity);
    const bool told = description && *description;
    std::fprintf(stderr, "%s %s %lu %s\n", __FILE__, method, line, told || !fallback ? description : fallback);
    MagickRelinquishMemory(description);
    std::fflush(stderr);
    std::_Exit(-1);
}

static constexpr const char* kIntoLibrary = "-[IMEffectController initMagick_Wand_Local1:]";
static constexpr unsigned long kIntoLibraryLine = 191;
static constexpr const char* kOutOfLibrary = "-[IMEffectController createCGImageFromMagickWand:]";
static constexpr unsigned long kOutOfLibraryLine = 208;

namespace {

// Whether every pixel is opaque grey (red = green = blue, alpha 255): then its grey alone
// carries the whole picture through the erosion.
bool isOpaqueGrey(const PixelImage& picture) {
    if (picture.layout() == PixelLayout::Gray8) return true;
    const ChannelOffsets at = channelOffsets(picture.layout());
    const int w = picture.width();
    std::atomic<bool> grey{true};
    parallelFor(0, picture.height(), [&](int from, int to) {
        for (int y = from; y < to && grey.load(std::memory_order_relaxed); ++y) {
            const uint8_t* p = picture.row(y);
            bool rowGrey = true;
            for (int x = 0; x < w; ++x, p += 4)
                rowGrey &= (p[at.a] == 255) & (p[at.r] == p[at.g]) & (p[at.g] == p[at.b]);
            if (!rowGrey) grey.store(false, std::memory_order_relaxed);
        }
    }, 64);
    return grey.load();
}

// One row of the grey picture, one byte a pixel, every `step` bytes from `out` on.
void copyGreyRow(const PixelImage& picture, int y, uint8_t* out, int step) {
    const int w = picture.width();
    const uint8_t* p = picture.row(y);
    if (picture.layout() == PixelLayout::Gray8) {
        for (int x = 0; x < w; ++x, out += step) *out = p[x];
        return;
    }
    p += channelOffsets(picture.layout()).r;
    for (int x = 0; x < w; ++x, p += 4, out += step) *out = *p;
}

// Grey bytes, every `step` bytes from `grey` on, back to one row of opaque pixels of the working
// layout (A, R, G, B).
void expandGreyRow(const uint8_t* grey, int step, int w, uint8_t* out) {
    for (int x = 0; x < w; ++x, grey += step, out += 4) {
        const uint32_t g = *grey;
        const uint32_t argb = 0xFFu | g << 8 | g << 16 | g << 24; // bytes A, R, G, B in memory
        std::memcpy(out, &argb, 4);
    }
}

// A band buffer from the pool the library's pixel caches come from, so it is warm too.
struct PooledBytes {
    uint8_t* bytes;
    explicit PooledBytes(size_t n) : bytes(static_cast<uint8_t*>(magickBlockPool().acquire(n, 64))) {}
    ~PooledBytes() { magickBlockPool().release(bytes); }
    PooledBytes(const PooledBytes&) = delete;
    PooledBytes& operator=(const PooledBytes&) = delete;
};

// A flat one-row or one-column kernel of 2n + 1 weights 1.0, centred.
KernelInfo* lineKernel(int n, bool across) {
    GeometryInfo geometry{};
    geometry.rho = across ? 2 * n + 1 : 1;
    geometry.sigma = across ? 1 : 2 * n + 1;
    geometry.xi = across ? n : 0;
    geometry.psi = across ? 0 : n;
    return AcquireKernelBuiltIn(RectangleKernel, &geometry);
}

// The library erodes every colour channel of a picture alike and each on its own, and spends as
// much on a grey picture as on a colour one; so each library picture carries three stripes of
// the grey picture's rows, one in each of its red, green and blue channels.
constexpr int kStripesPerBand = 3;

// The rows of one stripe: it keeps [from, to) and reads the `rows` rows from `top` on, which hold
// the n rows on either side of what it keeps, or reach the picture's own edge. Where a read
// window meets the library picture's edge it is the grey picture's edge too, so the library's
// edge rule (the edge pixels extended) gives what the whole picture's erosion gives.
struct Stripe {
    int from, to, top;
};

Stripe stripeOf(int k, int stripes, int h, int n, int rows) {
    Stripe s;
    s.from = int(int64_t(h) * k / stripes);
    s.to = int(int64_t(h) * (k + 1) / stripes);
    s.top = std::clamp(s.from - n, 0, h - rows);
    return s;
}

// Erodes one band's packed rows in place through its own wand: n passes of the 3 x 3 square
// are one pass of a (2n + 1)-wide row followed by one of a (2n + 1)-high column, the library's
// edge rule being a flat extension of the edge pixels in both. Answers false when the library
// could not erode; a failed hand-over ends the process as in the four-channel path.
bool erodePackedBand(uint8_t* rgb, int w, int rows, int n) {
    MagickWand* wand = NewMagickWand();
    if (!MagickConstituteImage(wand, size_t(w), size_t(rows), "RGB", CharPixel, rgb))
        magickFailure(wand, kIntoLibrary, kIntoLibraryLine, "no picture");
    KernelInfo* across = lineKernel(n, true);
    KernelInfo* down = lineKernel(n, false);
    const bool eroded = across && down && MagickMorphologyImage(wand, ErodeMorphology, 1, across) &&
                        MagickMorphologyImage(wand, ErodeMorphology, 1, down);
    if (!MagickExportImagePixels(wand, 0, 0, size_t(w), size_t(rows), "RGB", CharPixel, rgb))
        magickFailure(wand, kOutOfLibrary, kOutOfLibraryLine);
    DestroyMagickWand(wand);
    if (across) DestroyKernelInfo(across);
    if (down) DestroyKernelInfo(down);
    return eroded;
}

// The bands an erosion of n passes over h rows is split into when nobody asks for a count: up to
// two per core, so that cores left free by other work take over the bands of busy ones, but no
// stripe so thin that the rows it reads beyond its own cost much.
int defaultBandCount(int h, int n) {
    const int thinnest = std::max(32, 8 * n);
    return std::clamp(h / (kStripesPerBand * thinnest), 1, 2 * parallelThreadCount());
}

} // namespace

// The grey path: the grey picture's rows eroded in stripes, three to a library picture, the
// pictures on several threads, each with its own wand, then expanded back to the working
// layout. The library is running.
static ImageRef erodeOpaqueGrey(const PixelImage& picture, int n, int bands) {
    const int w = picture.width(), h = picture.height();
    // The library's limits, checked for the whole picture before any pixels go in, as the
    // four-channel path does. No band picture is wider or taller than the picture.
    if (size_t(w) > GetMagickResourceLimit(WidthResource) || size_t(h) > GetMagickResourceLimit(HeightResource))
        magickFailure(NewMagickWand(), kIntoLibrary, kIntoLibraryLine, "width or height exceeds limit");
    MutableImageRef out = PixelImage::create(w, h, PixelLayout::WorkingARGB);
    if (!out) return nullptr; // no memory for the exchange: no picture

    bands = std::clamp(bands > 0 ? bands : defaultBandCount(h, n), 1, h);
    const int stripes = kStripesPerBand * bands;
    // Each band runs on a thread of its own: the library's own threads inside one would only
    // compete with the other bands for the cores.
    if (bands > 1) SetMagickResourceLimit(ThreadResource, 1);
    std::atomic<bool> eroded{true};
    parallelFor(0, bands, [&](int first, int last) {
        for (int b = first; b < last; ++b) {
            // As many rows as the band's tallest stripe reads, and never more than the picture has.
            int rows = 0;
            for (int c = 0; c < kStripesPerBand; ++c) {
                const Stripe s = stripeOf(kStripesPerBand * b + c, stripes, h, n, 0);
                rows = std::max(rows, s.to - s.from + 2 * n);
            }
            rows = std::min(rows, h);
            PooledBytes rgb(size_t(w) * size_t(rows) * kStripesPerBand);
            if (!rgb.bytes) {
                eroded = false;
                continue;
            }
            const size_t rowBytes = size_t(w) * kStripesPerBand;
            for (int c = 0; c < kStripesPerBand; ++c) {
                const Stripe s = stripeOf(kStripesPerBand * b + c, stripes, h, n, rows);
                for (int y = 0; y < rows; ++y) copyGreyRow(picture, s.top + y, rgb.bytes + y * rowBytes + c, kStripesPerBand);
            }
            if (!erodePackedBand(rgb.bytes, w, rows, n)) eroded = false;
            for (int c = 0; c < kStripesPerBand; ++c) {
                const Stripe s = stripeOf(kStripesPerBand * b + c, stripes, h, n, rows);
                for (int y = s.from; y < s.to; ++y)
                    expandGreyRow(rgb.bytes + (y - s.top) * rowBytes + c, kStripesPerBand, w, out->mutableRow(y));
            }
        }
    }, 1);
    if (!eroded) {
        // A failed erosion leaves the picture as it went in, as the four-channel path does.
        parallelFor(0, h, [&](int from, int to) {
            PooledBytes grey{size_t(w)};
            if (!grey.bytes) return;
            for (int y = from; y < to; ++y) {
                copyGreyRow(picture, y, grey.bytes, 1);
                expandGreyRow(grey.bytes, 1, w, out->mutableRow(y));
            }
        });
    }
    return out;
}

ImageRef IMEffectController::doMorphology(const ImageRef& picture, int size) {
    return doMorphologyInBands(picture, size, 0);
}

ImageRef IMEffectController::doMorphologyInBands(const ImageRef& picture, int size, int bands) {
    if (!picture) return nullptr;
    std::lock_guard<std::mutex> lock(morphologyLock());
    // Before the library's first start, so every block it ever frees is one of the pool's kind.
    useBlockPoolForMagick();
    MagickWandGenesis();
    ImageRef result;
    if (size >= 1 && isOpaqueGrey(*picture)) {
        result = erodeOpaqueGrey(*picture, size, bands);
    } else {
        // Anything else, and the sizes below 1 whose meaning is the library's: all four channels
        // with the 3 x 3 square, size times.
        MagickWand* wand = initMagick_Wand_Local1(picture);
        GeometryInfo geometry{};
        geometry.rho = geometry.sigma = geometry.xi = geometry.psi = geometry.chi = 1.0;
        KernelInfo* kernel = AcquireKernelBuiltIn(SquareKernel, &geometry);
        // Not examined: a failed erosion leaves the picture as it went in.
        MagickMorphologyImage(wand, ErodeMorphology, size, kernel);
        result = createCGImageFromMagickWand(wand);
        DestroyMagickWand(wand);
        if (kernel) DestroyKernelInfo(kernel);
    }
    MagickWandTerminus();
    magickBlockPool().settle();
    return result;
}

MagickWand* IMEffectController::initMagick_Wand_Local1(const ImageRef& picture) {
    // Rows of exactly 4 x width bytes, A R G B: the library's "ARGB" char map.
    const ImageRef argb = convertImage(picture, PixelLayout::WorkingARGB);
    MagickWandGenesis();
    MagickWand* wand = NewMagickWand();
    const size_t w = size_t(imageWidth(argb)), h = size_t(imageHeight(argb));
    // This library version aborts inside MagickConstituteImage when a side is over its pixel
    // limits instead of failing, so that case is refused here and reported like any failure.
    const bool fits = argb && w <= GetMagickResourceLimit(WidthResource) && h <= GetMagickResourceLimit(HeightResource);
    if (!fits || !MagickConstituteImage(wand, w, h, "ARGB", CharPixel, argb->data()))
        magickFailure(wand, kIntoLibrary, kIntoLibraryLine, argb ? "width or height exceeds limit" : "no picture");
    return wand;
}

ImageRef IMEffectController::createCGImageFromMagickWand(MagickWand* wand) {
    const size_t w = MagickGetImageWidth(wand), h = MagickGetImageHeight(wand);
    MutableImageRef out = PixelImage::create(int(w), int(h), PixelLayout::WorkingARGB);
    if (!out && w && h) return nullptr; // no memory for the exchange: no picture
    uint8_t none[4];
    if (!MagickExportImagePixels(wand, 0, 0, w, h, "ARGB", CharPixel, out ? out->mutableData() : none))
        magickFailure(wand, kOutOfLibrary, kOutOfLibraryLine);
    return out;
}

// ---- Controller ---------------------------------------------------------------------------------

namespace {

// The reset colours: one object each for the whole run, so a reset that changes no colour
// compares equal to a snapshot that holds it.
const ColorRef& blackColor() {
    static const ColorRef black = Color::white(0.0);
    return black;
}
const ColorRef& whiteColor() {
    static const ColorRef white = Color::white(1.0);
    return white;
}

float valueOf(const SliderControl* sender) { return sender ? sender->floatValue() : 0.0f; }

} // namespace

SketchArguments IMEffectController::arguments() const {
    std::lock_guard<std::mutex> lock(argumentsLock);
    return arguments_;
}

void IMEffectController::setArguments(const SketchArguments& values) {
    changeArguments([&](SketchArguments& a) { a = values; });
}

SketchCache IMEffectController::cachedImages() const {
    std::lock_guard<std::mutex> render(renderLock);
    return {sketchimg2, sketchimg3, sketchimg4, sketchimg5, sketchimg6,
            bskt2, bskt3, bskt4, bskt5, bskt6,
            pensizeimg, pencolorimg, bgcolorimg, moistureimg, colorizeimg, backgroundimg, classicimg};
}

std::unique_lock<std::mutex> IMEffectController::holdRenders() const { return std::unique_lock<std::mutex>(renderLock); }

IMEffectController::IMEffectController() { backThread.startIdle(); }

IMEffectController::~IMEffectController() { backThread.join(); }

void IMEffectController::awakeFromNib() {
    bskt2 = bskt3 = bskt4 = bskt5 = bskt6 = false;
    resetArguments();
    backThread.observe([this](const Notification& note) { refreshView(note); },
                       [this](const Notification& note) { threadDidFinish(note); });
}

void IMEffectController::resetArguments() {
    changeArguments([this](SketchArguments& a) {
        a.penSize = 3.0;
        a.penColor = blackColor();
        a.isMoisture = false;
        a.fmoisture = 10.0;
        a.isColorize = false;
        a.originalpha = 0.5;
        a.bgColor = whiteColor();
        a.brightness = -0.1;
        a.contrast = 1.0;
        a.isBackgroundColor = true;
        isPensize = true;
    });
    if (pensizeSlide) pensizeSlide->setFloatValue(3.0f);
    if (pencolorButton) {
        pencolorButton->setColor(blackColor());
        pencolorButton->setEnabled(true);
    }
    if (moistureButton) moistureButton->setState(0);
    if (moistureSlide) {
        moistureSlide->setFloatValue(10.0f);
        moistureSlide->setEnabled(false);
    }
    if (colorizeButton) colorizeButton->setState(0);
    if (colorizeSlide) {
        colorizeSlide->setFloatValue(0.5f);
        colorizeSlide->setEnabled(false);
    }
    if (backgroundColorWell) backgroundColorWell->setColor(whiteColor());
    if (brightnessSlide) brightnessSlide->setFloatValue(-0.1f);
    if (contrastSlide) contrastSlide->setFloatValue(1.0f);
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
    if (backThread.handOverPath(arguments_.bgImagepath, path)) isUpdateSketchImage = true;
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
    backThread.start(busyOutlets(), [this] { updateSketchArguments(); });
}

void IMEffectController::updateSketchArguments() {
    backThread.renderUntilSettled([this] { return arguments_; },
                                  [this](const SketchArguments& snapshot) { updateSketchImage(snapshot); },
                                  [this](const SketchArguments& rendered, const SketchArguments& now) {
                                      // A pen size set after the snapshot but before the pass took
                                      // the flag left the stage made with the old size.
                                      if (now.penSize != rendered.penSize) isPensize = true;
                                  });
}

void IMEffectController::stopThread() { backThread.stop(); }

bool IMEffectController::workerIsRunning() const { return backThread.isExecuting(); }

void IMEffectController::shareBusyState(SharedBusyState& state) { backThread.shareBusyState(state); }

void IMEffectController::refreshView(const Notification&) {
    if (sketchView) sketchView->setImageView();
}

void IMEffectController::threadDidFinish(const Notification&) {
    backThread.finished(busyOutlets());
    unreadableLayers_.tell();
}

void IMEffectController::deallocSketchImageRef() {
    {
        std::lock_guard<std::mutex> render(renderLock);
        for (int pensize = 2; pensize <= 6; ++pensize) {
            bool* filled = nullptr;
            ImageRef* slot = erosionSlot(pensize, &filled);
            if (*filled) {
                *filled = false;
                slot->reset();
            }
        }
        classicimg.reset();
        // Brightness and contrast may be applied again to the composed picture outside a pass:
        // the previous photo's must not come back that way.
        bgcolorimg.reset();
        // A load starts the count again; what is left of the cache is made afresh before use.
        cacheRotationTimes_ = sketchModel ? sketchModel->rotationTimes() : 0;
        std::lock_guard<std::mutex> lock(argumentsLock);
        isPensize = true;
    }
    isUpdateSketchImage = false;
}

void IMEffectController::turnCache(int quarterTurns) {
    auto turn = [&](ImageRef& picture) {
        for (int i = 0; picture && i < quarterTurns; ++i)
            picture = createCGImageFromNSImage(rotationImageFromCGImage(picture, 90));
    };
    for (int pensize = 2; pensize <= 6; ++pensize) {
        bool* filled = nullptr;
        ImageRef* slot = erosionSlot(pensize, &filled);
        if (*filled) turn(*slot);
    }
    // backgroundimg is read from its file again by every pass that draws it.
    for (ImageRef* picture : {&pensizeimg, &pencolorimg, &bgcolorimg, &moistureimg, &colorizeimg, &classicimg})
        turn(*picture);
}

// The model turns at the click and the cache half a second later; a pass or a showing that
// comes in between turns the cache itself, so none ever mixes turned and unturned pictures.
void IMEffectController::catchUpRotation() {
    const int now = sketchModel ? sketchModel->rotationTimes() : 0;
    const int lag = ((now - cacheRotationTimes_) % 4 + 4) % 4;
    cacheRotationTimes_ = now;
    turnCache(lag);
}

void IMEffectController::rotationForSketchImage() {
    std::lock_guard<std::mutex> render(renderLock);
    catchUpRotation();
}

void IMEffectController::updateClassicImage() {
    // A rendering worker's pass hands the model a newer picture and refreshes the view.
    if (backThread.isRendering()) return;
    {
        std::lock_guard<std::mutex> render(renderLock);
        catchUpRotation();
        if (!classicimg) return;
        if (sketchModel)
            sketchModel->updateCurrentImage(createNSImageFromCGImageInScale(classicimg, pointScale()));
    }
    if (sketchView) sketchView->setImageView();
}

Size IMEffectController::updateSize(Size box, Size other) const {
    return sketchModel ? sketchModel->updateSize(box, other) : Size{};
}

// ---- Steps nothing else in the program uses -----------------------------------------------------

// These steps draw on a canvas of the picture's pixel size in points, whatever the scale; it
// is backed at the document's scale like every other canvas.
static DisplayImageRef pixelSizedCanvas(const ImageRef& like, double scale) {
    return DisplayImage::create({double(imageWidth(like)), double(imageHeight(like))}, scale);
}

DisplayImageRef IMEffectController::setBgColor(const ColorRef& color, const ImageRef& image) const {
    return drawOn(pixelSizedCanvas(image, pointScale()), [&](Canvas& c, const Rect& all) {
        c.setFillColor(rgbaOf(color));
        c.fillRect(all);
        c.drawImage(image, all);
    });
}

DisplayImageRef IMEffectController::updateSketchPencolorImageFromCGImage(const ImageRef& image,
                                                                         const ColorRef& pencolor) const {
    return drawOn(pixelSizedCanvas(image, pointScale()), [&](Canvas& c, const Rect& all) {
        c.setFillColor(rgbaOf(pencolor));
        c.fillRect(all);
    });
}

ImageRef IMEffectController::updateCGImageFromCGImage(const ImageRef& image, const ImageRef& mask) const {
    // Without a mask there is no masked picture to make.
    if (!image || !mask) return nullptr;
    Canvas masked(image->width(), image->height());
    if (!masked.isValid()) return nullptr;
    const Rect all{0, 0, double(image->width()), double(image->height())};
    masked.clipToMask(all, mask, MaskRule::ImageMask);
    masked.drawImage(image, all);
    return masked.takeImage();
}

DisplayImageRef IMEffectController::makeDifferenceFromCGImage(const ImageRef& image) const {
    return drawDifferenceImage(pixelSizedCanvas(image, pointScale()), image);
}

DisplayImageRef IMEffectController::makeMultiImageFromCGImage(const ImageRef& image) const {
    return drawOn(pixelSizedCanvas(image, pointScale()),
                  [&](Canvas& c, const Rect& all) { c.drawImage(image, all); });
}

ImageRef IMEffectController::updateCurrentImageWithBrightnessAndContrast() {
    double brightness = 0, contrast = 0;
    changeArguments([&](const SketchArguments& a) {
        brightness = a.brightness;
        contrast = a.contrast;
    });
    std::lock_guard<std::mutex> render(renderLock);
    // The composed picture follows the photo's turns like the rest of the cache.
    catchUpRotation();
    // Taken as it is: at its own pixel size, as the pass keeps its stages.
    ImageRef finished = colorControlsFromImage(bgcolorimg, brightness, contrast);
    // No composed picture (none yet for this photo): the last finished picture stays.
    if (finished) classicimg = finished;
    return finished;
}

void IMEffectController::updateAndDisplayCurrentImage() {
    const ImageRef finished = updateCurrentImageWithBrightnessAndContrast();
    if (!finished || !sketchModel) return;
    {
        std::lock_guard<std::mutex> render(renderLock);
        // A pass that ran in between has handed the model a newer picture already.
        if (classicimg != finished) return;
        sketchModel->updateCurrentImage(createNSImageFromCGImageInScale(finished, pointScale()));
    }
    if (sketchView) sketchView->setImageView();
}

void IMEffectController::saveEffectImage(MagickWand* wand, const std::string& path) {
    const size_t w = MagickGetImageWidth(wand), h = MagickGetImageHeight(wand);
    MutableImageRef pixels = PixelImage::create(int(w), int(h), PixelLayout::WorkingARGB);
    // No memory for the exchange leaves no picture, which the write below reports.
    uint8_t none[4];
    if ((pixels || !w || !h) &&
        !MagickExportImagePixels(wand, 0, 0, w, h, "ARGB", CharPixel, pixels ? pixels->mutableData() : none))
        magickFailure(wand, "-[IMEffectController saveEffectImage:path:]", 236);
    // The file holds the wand's own pixels, at its own size.
    std::string error;
    if (!writeImage(pixels, path, ImageFormat::TIFF, 1.0, &error))
        std::fprintf(stderr, "saveEffectImage (Control/IMEffectController): %s\n", error.c_str());
}
