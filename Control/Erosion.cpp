#include "Control/Erosion.h"

#include "Control/MagickBlockPool.h"
#include "Model/Utilities.h"
#include "platform/foundation/ParallelFor.h"
#include "platform/imageio/ImageIO.h"

#include <wand/MagickWand.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::mutex& erosionLock() {
    static std::mutex lock;
    return lock;
}

// Reports what the library says went wrong and ends the process: an erosion that cannot hand
// its pixels over has no sound picture to go on with. It may run on any thread while others
// work, so the process ends without running static destructors under them, and a second
// failing band waits here rather than adding a second line.
// The erosion's methods are the classic engine's: its failure line names the engine's file.
static constexpr const char* kBridgeFile = "Control/IMEffectController.cpp";

[[noreturn]] static void magickFailure(MagickWand* wand, const char* method, unsigned long line,
                                       const char* fallback = nullptr) {
    static std::mutex reporting;
    reporting.lock(); // never released: the process ends below
    ExceptionType severity;
    char* description = MagickGetException(wand, &severity);
    const bool told = description && *description;
    std::fprintf(stderr, "%s %s %lu %s\n", kBridgeFile, method, line, told || !fallback ? description : fallback);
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

ImageRef erodePicture(const ImageRef& picture, int passes, int bands) {
    if (!picture) return nullptr;
    std::lock_guard<std::mutex> lock(erosionLock());
    // Before the library's first start, so every block it ever frees is one of the pool's kind.
    useBlockPoolForMagick();
    MagickWandGenesis();
    ImageRef result;
    if (passes >= 1 && isOpaqueGrey(*picture)) {
        result = erodeOpaqueGrey(*picture, passes, bands);
    } else {
        // Anything else, and the sizes below 1 whose meaning is the library's: all four channels
        // with the 3 x 3 square, `passes` times.
        MagickWand* wand = magickWandFromPicture(picture);
        GeometryInfo geometry{};
        geometry.rho = geometry.sigma = geometry.xi = geometry.psi = geometry.chi = 1.0;
        KernelInfo* kernel = AcquireKernelBuiltIn(SquareKernel, &geometry);
        // Not examined: a failed erosion leaves the picture as it went in.
        MagickMorphologyImage(wand, ErodeMorphology, passes, kernel);
        result = pictureFromMagickWand(wand);
        DestroyMagickWand(wand);
        if (kernel) DestroyKernelInfo(kernel);
    }
    MagickWandTerminus();
    magickBlockPool().settle();
    return result;
}

MagickWand* magickWandFromPicture(const ImageRef& picture) {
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

ImageRef pictureFromMagickWand(MagickWand* wand) {
    const size_t w = MagickGetImageWidth(wand), h = MagickGetImageHeight(wand);
    MutableImageRef out = PixelImage::create(int(w), int(h), PixelLayout::WorkingARGB);
    if (!out && w && h) return nullptr; // no memory for the exchange: no picture
    uint8_t none[4];
    if (!MagickExportImagePixels(wand, 0, 0, w, h, "ARGB", CharPixel, out ? out->mutableData() : none))
        magickFailure(wand, kOutOfLibrary, kOutOfLibraryLine);
    return out;
}

void writeMagickWandAsTIFF(MagickWand* wand, const std::string& path) {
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
