#pragma once
// The display image (the stand-in for an NSImage): a size in points backed by pixels at the
// screen's scale factor. A display image of P x Q points that is drawn on is backed by
// round(P*s) x round(Q*s) pixels, s being screenScaleFactor() at the time of drawing.

#include "platform/graphics/Canvas.h"
#include "platform/graphics/PixelImage.h"

#include <memory>

// The screen's backing scale factor. Read from Qt's primary screen when a GUI application
// runs, 1.0 otherwise; tests set it to try scale 2, and 0 goes back to the screen's own.
double screenScaleFactor();
void setScreenScaleFactor(double scale);

class DisplayImage;
using DisplayImageRef = std::shared_ptr<DisplayImage>;

class DisplayImage {
public:
    explicit DisplayImage(Size pointSize = {}) : size_(pointSize) {}
    static DisplayImageRef create(Size pointSize = {}) { return std::make_shared<DisplayImage>(pointSize); }

    Size size() const { return size_; }
    // What was drawn on it; nullptr while nothing has been drawn or for 0 x 0 points.
    ImageRef backing() const { return backing_; }

    // Starts drawing (lockFocus). The canvas is backed by the pixels of the canvas rule, with
    // user space in points, y up; it starts with the previous drawing on it, if any.
    // Answers nullptr for a 0 x 0 image, or one too large to be backed.
    std::unique_ptr<Canvas> lockFocus();
    // Ends drawing (unlockFocus): what the canvas holds becomes the backing.
    void unlockFocus(std::unique_ptr<Canvas> canvas);

private:
    Size size_;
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
