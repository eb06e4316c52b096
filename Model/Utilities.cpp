#include "Model/Utilities.h"

#include "platform/foundation/Resources.h"
#include "platform/graphics/Resample.h"
#include "platform/imageio/ImageIO.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

ImageRef createImageFromPath(const std::string& path) {
    if (path.empty()) return nullptr;
    return readFirstImage(path);
}

ImageRef createCGImageFromNSImage(const DisplayImageRef& image) {
    if (!image) return nullptr;
    return image->backing();
}

// Draws the picture over the whole of a new display image.
static DisplayImageRef drawnDisplayImage(const ImageRef& image, DisplayImageRef disp) {
    if (!image) return disp;
    FocusScope focus(*disp);
    if (focus) focus->drawImage(image, {0, 0, disp->size().width, disp->size().height});
    return disp;
}

DisplayImageRef createNSImageFromCGImageInScale(const ImageRef& image, double scale) {
    if (!image) return DisplayImage::create();
    return drawnDisplayImage(image, DisplayImage::createForPixels(image->width(), image->height(), scale));
}

int scaledRowBytes(float w) {
    const int32_t fourW = int32_t(4.0f * w);
    return (fourW + 3) & ~3;
}

// The picture stretched over (0, 0, w, h), y up, on a floor(w) x floor(h) bitmap, Native: the
// pixels a canvas draw of it gives, what lies past the right and top edges cut off.
static ImageRef stretched(const ImageRef& image, double w, double h) {
    const ImageRef native = toNative(image);
    if (!native) return nullptr;
    // Pictures are never changed: one of the very size is its own stretch.
    if (w == native->width() && h == native->height()) return native;
    const int pw = int(w), ph = int(h);
    // Device pixel (x, y) of the bitmap, top row first, lies on the picture at
    // (x * sx, (y + h - ph) * sy): the top of the picture is above the bitmap by h - ph.
    const double sx = image->width() / w, sy = image->height() / h;
    const ResampleAxis across{sx, 0}, down{sy, (h - ph) * sy};
    // A reduction straight through the resampler, as a canvas would draw it, without the canvas.
    if (reduces(across) || reduces(down))
        return resampleRegion(*native, across, down, 0, 0, pw, ph);
    Canvas canvas(pw, ph);
    if (!canvas.isValid()) return nullptr;
    canvas.drawImage(native, {0, 0, w, h});
    return canvas.takeImage();
}

ImageRef createScaledCGImage(const ImageRef& image, float w, float h) {
    if (!(w >= 1.0f) || !(h >= 1.0f)) return nullptr;
    if (w > 1e9f || h > 1e9f) return nullptr;
    const int pw = int(w), ph = int(h);
    const int rowBytes = scaledRowBytes(w);
    if (!image) return PixelImage::create(pw, ph, PixelLayout::WorkingARGB, rowBytes);
    return convertImage(stretched(image, double(w), double(h)), PixelLayout::WorkingARGB, rowBytes);
}

ImageRef createImageFromPathInSize(const std::string& path, int width, int height, int quarterTurns,
                                   ImageReadStatus* status) {
    if (status) *status = {};
    if (width <= 0 || height <= 0) return nullptr;
    const int k = ((quarterTurns % 4) + 4) % 4;
    // Before its turn the picture is stretched to the turned size's sides swapped.
    const int w = k % 2 ? height : width, h = k % 2 ? width : height;
    ImageReadStatus read;
    int fullWidth = 0, fullHeight = 0;
    const ImageRef picture = readFirstImageCovering(path, w, h, &fullWidth, &fullHeight, &read);
    ImageRef result;
    if (picture) {
        const ImageRef scaled = stretched(picture, w, h);
        result = k == 0 ? scaled : toNative(createTurnedImage(scaled, k));
        // No memory for it: the picture is there, it just cannot be made.
        if (!result) read = {ImageReadFailure::TooLarge, fullWidth, fullHeight};
    }
    if (status) *status = read;
    return result;
}

ImageRef createImageFromPathForSave(const std::string& path, int width, int height, std::string* failure) {
    ImageReadStatus status;
    ImageRef picture = createImageFromPathInSize(path, width, height, 0, &status);
    if (!picture && failure) *failure = imageReadFailureText(path, status);
    return picture;
}

std::unique_ptr<Canvas> createBitmapContext(int width, int height) {
    if (width <= 0 || height <= 0) {
        std::fputs("Context not created!", stderr);
        return nullptr;
    }
    auto context = std::make_unique<Canvas>(width, height);
    if (!context->isValid()) {
        std::fputs("Memory not allocated!", stderr);
        return nullptr;
    }
    return context;
}

ImageRef createExportImage(const Canvas& context) {
    return convertImage(context.makeImage(), PixelLayout::ExportRGBA);
}

DisplayImageRef createTurnedDisplayImage(const ImageRef& image, double angle, double scale) {
    auto disp = DisplayImage::createForPixels(imageHeight(image), imageWidth(image), scale);
    const double w = disp->size().height, h = disp->size().width;
    FocusScope focus(*disp);
    if (!focus) return disp;
    focus->translate(0, w);
    focus->rotate(angle * -M_PI / 180.0);
    focus->drawImage(image, {0, 0, w, h});
    return disp;
}

ImageRef createTurnedImage(const ImageRef& image, int quarterTurns) {
    if (!image) return nullptr;
    const int k = ((quarterTurns % 4) + 4) % 4;
    const double w = image->width(), h = image->height();
    const bool swapped = k == 1 || k == 3;
    Canvas canvas(swapped ? image->height() : image->width(), swapped ? image->width() : image->height());
    if (!canvas.isValid()) return nullptr;
    // Translate, then rotate: k = 1 by (0, w) and 3 pi / 2, k = 2 by (w, h) and pi,
    // k = 3 by (h, 0) and pi / 2.
    const double tx[4] = {0, 0, w, h}, ty[4] = {0, w, h, 0};
    const double angle[4] = {0, 3 * M_PI / 2, M_PI, M_PI / 2};
    canvas.translate(tx[k], ty[k]);
    canvas.rotate(angle[k]);
    canvas.drawImage(image, {0, 0, w, h});
    return convertImage(canvas.takeImage(), PixelLayout::WorkingARGB);
}

DisplayImageRef createMirroredDisplayImage(const ImageRef& image, bool vertical, double scale) {
    auto disp = DisplayImage::createForPixels(imageWidth(image), imageHeight(image), scale);
    const double w = disp->size().width, h = disp->size().height;
    FocusScope focus(*disp);
    if (!focus) return disp;
    if (vertical)
        focus->concat(1, 0, 0, -1, 0, h);
    else
        focus->concat(-1, 0, 0, 1, w, 0);
    focus->drawImage(image, {0, 0, w, h});
    return disp;
}

// ---- Offered, not used by the window -------------------------------------------------------

DisplayImageRef createNSImageFromCGImage(const ImageRef& image, double scale) {
    if (!image) return DisplayImage::create();
    return drawnDisplayImage(image, DisplayImage::create({double(image->width()), double(image->height())}, scale));
}

// Redraws the picture into a bitmap of the given layout and row length, the picture stretched
// over (0, 0, drawWidth, drawHeight) pixels, y up.
static ImageRef redraw(const ImageRef& image, int width, int height, double drawWidth, double drawHeight,
                       PixelLayout layout, int bytesPerRow) {
    Canvas canvas(width, height);
    if (!canvas.isValid()) return nullptr;
    canvas.drawImage(image, {0, 0, drawWidth, drawHeight});
    return convertImage(canvas.takeImage(), layout, bytesPerRow);
}

ImageRef createARGBImageFromCGImage(const ImageRef& image) {
    if (!image) return nullptr;
    return redraw(image, image->width(), image->height(), image->width(), image->height(),
                  PixelLayout::WorkingARGB, 0);
}

ImageRef createImageFromBundle(const std::string& name) {
    return createImageFromPath(resourcePath() + "/" + name);
}

static int saveImageAs(const ImageRef& image, const std::string& path, ImageFormat format, double quality,
                       const char* function) {
    std::string error;
    if (!writeImage(image, path, format, quality, &error))
        std::fprintf(stderr, "%s (Model/Utilities): %s\n", function, error.c_str());
    return 1;
}

int saveImagepng(const ImageRef& image, const std::string& path) {
    return saveImageAs(image, path, ImageFormat::PNG, 1.0, "saveImagepng");
}

int saveImagejpg(const ImageRef& image, const std::string& path) {
    return saveImageAs(image, path, ImageFormat::JPEG, 0.8, "saveImagejpg");
}

ImageRef createGrayImageFromCGImage(const ImageRef& image) {
    if (!image) return nullptr;
    const int rowBytes = (image->width() + 15) & ~15;
    return redraw(image, image->width(), image->height(), image->width(), image->height(),
                  PixelLayout::Gray8, rowBytes);
}

ImageRef createImageFromPathUncached(const std::string& path) { return createImageFromPath(path); }

ImageRef createThumbnailFromNSImage(const DisplayImageRef& image, float factor) {
    const ImageRef pixels = createCGImageFromNSImage(image);
    if (!pixels) return nullptr;
    const int maxSide = int(double(factor) * image->size().width);
    if (maxSide <= 0) return nullptr;
    const double k = double(maxSide) / std::max(pixels->width(), pixels->height());
    if (k >= 1.0) return pixels;
    const int w = std::max(1, int(std::lround(pixels->width() * k)));
    const int h = std::max(1, int(std::lround(pixels->height() * k)));
    Canvas canvas(w, h);
    canvas.drawImage(pixels, {0, 0, double(w), double(h)});
    return canvas.takeImage();
}
