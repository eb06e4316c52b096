#pragma once
// A drawing context over a pixel bitmap (the stand-in for a CGContextRef), drawn with Cairo.
//
// User space follows the drawing convention of the rest of the program: origin at the lower
// left, y growing upwards, lengths in points. One point is `scale` pixels. A canvas starts
// fully transparent, with the normal blend mode, global alpha 1, no clip and the fill colour
// opaque black.

#include "platform/graphics/Geometry.h"
#include "platform/graphics/PixelImage.h"
#include "platform/graphics/Resample.h"

#include <memory>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

// The PDF blend modes the program uses.
enum class BlendMode { Normal, Multiply, ColorDodge, Difference, Color, Luminosity };

// How a mask picture decides where paint lands.
enum class MaskRule {
    // Coverage: the mask's grey level (or alpha, for a picture with alpha) is the share of paint
    // that lands: white paints fully, black not at all (CGContextClipToMask with a grey image).
    Coverage,
    // Image mask with the default decode: a sample of 0 lets paint through fully, 255 blocks
    // it (CGImageMaskCreate). The sample is the picture's grey level, never its alpha.
    ImageMask,
};

class Canvas {
public:
    // A canvas of pixelWidth x pixelHeight pixels whose user space is scaled by `scale`.
    // An impossible size (0 or below, or memory that cannot be had) gives an invalid canvas on
    // which every call does nothing and makeImage answers nullptr.
    Canvas(int pixelWidth, int pixelHeight, double scale = 1.0);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    bool isValid() const;
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    double scale() const { return scale_; }
    // Size in points.
    double width() const { return pixelWidth_ / scale_; }
    double height() const { return pixelHeight_ / scale_; }

    void setFillColor(const RGBA& color);
    void fillRect(const Rect& r);
    void setBlendMode(BlendMode mode);
    void setAlpha(double alpha);

    void translate(double dx, double dy);
    void rotate(double radians);       // positive turns counter-clockwise (y up)
    void scaleBy(double sx, double sy);
    // Multiplies the current transform by (a, b, c, d, tx, ty): x' = a x + c y + tx, y' = b x + d y + ty.
    void concat(double a, double b, double c, double d, double tx, double ty);
    void saveState();
    void restoreState();

    // Draws the picture stretched into r (aspect not kept), upright: its top row at the top
    // of r. A picture reduced along an axis of an upright stretch is averaged by the resampler
    // (Resample.h); enlarged, turned or mirrored it is interpolated bilinearly. An absent
    // picture draws nothing. Averaging::Exact gives each device pixel of an upright stretch the
    // picture's exact mean over it, edges included (Resample.h); a turned or mirrored picture
    // is interpolated all the same.
    void drawImage(const ImageRef& img, const Rect& r, Averaging averaging = Averaging::Paired);
    // Limits later drawing to the mask picture stretched over r; outside r nothing is drawn.
    // An absent mask leaves the clip as it is.
    void clipToMask(const Rect& r, const ImageRef& mask, MaskRule rule);

    // A new picture of what has been drawn, in the Native layout, pixelWidth x pixelHeight.
    ImageRef makeImage() const;
    // What has been drawn, handed over without a copy; the canvas is invalid afterwards.
    ImageRef takeImage();

    // Large canvases, of more than kBandedPixels pixels, draw pictures and fills in horizontal
    // bands on several threads, with the same pixels as one pass on the calling thread. Off
    // draws on the calling thread alone.
    static constexpr long long kBandedPixels = 256 * 1024;
    void setBandedDrawing(bool on) { banded_ = on; }

private:
    struct State;
    struct Paint;
    void paint(Paint p);
    void paintBand(const Paint& p, int y0, int y1) const;
    void syncContext();
    // The pixels of a new canvas are not cleared until something needs them transparent: its
    // first draw overwrites them whole when it covers every pixel in the normal mode, as most
    // first draws do.
    void clearIfBlank() const;

    int pixelWidth_ = 0, pixelHeight_ = 0;
    double scale_ = 1.0;
    bool banded_ = true;
    mutable bool blank_ = false; // nothing drawn yet, and the pixels not cleared
    std::shared_ptr<PixelImage> pixels_; // the memory Cairo draws into
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    std::unique_ptr<State> state_;
    std::vector<State> saved_;
};
