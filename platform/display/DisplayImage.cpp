/*
 * Derives a display image's pixel size by rounding points times scale. lockFocus makes a canvas of
 * that size, seeded with the earlier backing, and unlockFocus stores the canvas's pixels as the
 * new backing. An atomic override can replace the screen's scale.
 */
#include "platform/display/DisplayImage.h"

#include <QGuiApplication>
#include <QScreen>

#include <atomic>
#include <climits>
#include <cmath>

namespace {
std::atomic<double> scaleOverride{0.0};

// round(points * scale), or -1 when that is no size a canvas can have.
double backedPixels(double points, double scale) {
    const double pixels = std::round(points * scale);
    return pixels >= 0 && pixels <= INT_MAX ? pixels : -1;
}
} // namespace

double screenScaleFactor() {
    if (double s = scaleOverride.load(); s > 0) return s;
    // Without a GUI application there is no screen to ask, so the scale is 1.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->devicePixelRatio();
    return 1.0;
}

void setScreenScaleFactor(double scale) { scaleOverride = scale > 0 ? scale : 0.0; }

DisplayImage::DisplayImage(Size pointSize, double scale)
    : size_(pointSize), scale_(scale > 0 && std::isfinite(scale) ? scale : 1.0) {}

DisplayImageRef DisplayImage::createForPixels(int pixelWidth, int pixelHeight, double scale) {
    auto image = std::make_shared<DisplayImage>(Size{}, scale);
    // W / s * s rounds back to W: the division and the product each lose at most half an ulp.
    image->size_ = {pixelWidth / image->scale_, pixelHeight / image->scale_};
    return image;
}

int DisplayImage::pixelWidth() const { return int(std::max(0.0, backedPixels(size_.width, scale_))); }

int DisplayImage::pixelHeight() const { return int(std::max(0.0, backedPixels(size_.height, scale_))); }

std::unique_ptr<Canvas> DisplayImage::lockFocus() {
    const double w = backedPixels(size_.width, scale_), h = backedPixels(size_.height, scale_);
    // Fewer than one pixel, or the -1 of an out-of-range size, gives no canvas; for example 0.4
    // points at scale 1 rounds to 0.
    if (!(w >= 1 && h >= 1)) return nullptr;
    auto canvas = std::make_unique<Canvas>(int(w), int(h), scale_);
    if (!canvas->isValid()) return nullptr;
    // Drawing goes on over what was drawn before.
    if (backing_) canvas->drawImage(backing_, {0, 0, canvas->width(), canvas->height()});
    return canvas;
}

void DisplayImage::unlockFocus(std::unique_ptr<Canvas> canvas) {
    if (canvas) backing_ = canvas->takeImage();
}

bool DisplayImage::adoptPixels(const ImageRef& pixels) {
    if (backing_ || !pixels) return false;
    const double w = backedPixels(size_.width, scale_), h = backedPixels(size_.height, scale_);
    // Compared with the same rounding lockFocus uses, so an adopted picture has exactly the size a
    // drawing would have.
    if (w != pixels->width() || h != pixels->height()) return false;
    backing_ = pixels;
    return true;
}
