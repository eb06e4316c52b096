#pragma once
// The display image (the stand-in for an NSImage): a size in points backed by pixels at a
// scale fixed when it is made. A display image of P x Q points at scale s that is drawn on is
// backed by round(P*s) x round(Q*s) pixels, so a picture of W x H pixels drawn over a display
// image of W/s x H/s points keeps exactly its pixel size at any scale, fractional ones
// included. Drawing never asks the screen: pictures are made on worker threads too.

#include "platform/graphics/Canvas.h"
#include "platform/graphics/PixelImage.h"

#include <memory>

// The screen's backing scale factor. Read from Qt's primary screen when a GUI application
// runs, 1.0 otherwise; tests set it to try other scales, and 0 goes back to the screen's own.
// Main thread only: the document model reads it when it loads a photo and hands the scale it
// read to every picture of that document.
double screenScaleFactor();
void setScreenScaleFactor(double scale);

class DisplayImage;
using DisplayImageRef = std::shared_ptr<DisplayImage>;

class DisplayImage {
public:
    // A scale that is not a positive number counts as 1.
    explicit DisplayImage(Size pointSize = {}, double scale = 1.0);
    static DisplayImageRef create() { return std::make_shared<DisplayImage>(); }
    static DisplayImageRef create(Size pointSize, double scale) {
        return std::make_shared<DisplayImage>(pointSize, scale);
    }
    // The display image that shows a picture of pixelWidth x pixelHeight pixels at `scale`:
    // pixelWidth/scale x pixelHeight/scale points, backed by exactly those pixels.
    static DisplayImageRef createForPixels(int pixelWidth, int pixelHeight, double scale);

    Size size() const { return size_; }
    double scale() const { return scale_; }
    // The pixels a drawing on it is backed by: the point size times the scale, rounded.
    int pixelWidth() const;
    int pixelHeight() const;
    // What was drawn on it; nullptr while nothing has been drawn or for 0 x 0 points.
    ImageRef backing() const { return backing_; }

    // Starts drawing (lockFocus). The canvas is backed by the pixels of the canvas rule, with
    // user space in points, y up; it starts with the previous drawing on it, if any.
    // Answers nullptr for a 0 x 0 image, or one too large to be backed.
    std::unique_ptr<Canvas> lockFocus();
    // Ends drawing (unlockFocus): what the canvas holds becomes the backing.
    void unlockFocus(std::unique_ptr<Canvas> canvas);
    // Takes a picture as its drawing, for a step that made the pixels a drawing would give
    // without drawing them. Only while nothing is drawn on it, and only a picture of exactly the
    // pixel size a drawing is backed by: answers whether it took it.
    bool adoptPixels(const ImageRef& pixels);

private:
    Size size_;
    double scale_ = 1.0;
    ImageRef backing_;
};

// Draws on a display image for the life of the scope: lockFocus at construction,
// unlockFocus at destruction. canvas() is nullptr for a 0 x 0 image.
class FocusScope {
public:
    explicit FocusScope(DisplayImage& image) : image_(image), canvas_(image.lockFocus()) {}
    ~FocusScope() { if (canvas_) image_.unlockFocus(std::move(canvas_)); }
    FocusScope(const FocusScope&) = delete;
    FocusScope& operator=(const FocusScope&) = delete;
    Canvas* canvas() const { return canvas_.get(); }
    Canvas* operator->() const { return canvas_.get(); }
    explicit operator bool() const { return bool(canvas_); }

private:
    DisplayImage& image_;
    std::unique_ptr<Canvas> canvas_;
};
