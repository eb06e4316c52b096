#include "platform/display/DisplayImage.h"

#include <QGuiApplication>
#include <QScreen>

#include <atomic>
#include <climits>
#include <cmath>

namespace {
std::atomic<double> scaleOverride{0.0};
}

double screenScaleFactor() {
    if (double s = scaleOverride.load(); s > 0) return s;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->devicePixelRatio();
    return 1.0;
}

void setScreenScaleFactor(double scale) { scaleOverride = scale > 0 ? scale : 0.0; }

std::unique_ptr<Canvas> DisplayImage::lockFocus() {
    const double s = screenScaleFactor();
    const double w = std::round(size_.width * s), h = std::round(size_.height * s);
    if (!(w >= 1 && h >= 1 && w <= INT_MAX && h <= INT_MAX)) return nullptr;
    auto canvas = std::make_unique<Canvas>(int(w), int(h), s);
    if (!canvas->isValid()) return nullptr;
    // Drawing goes on over what was drawn before.
    if (backing_) canvas->drawImage(backing_, {0, 0, canvas->width(), canvas->height()});
    return canvas;
}

void DisplayImage::unlockFocus(std::unique_ptr<Canvas> canvas) {
    if (canvas) backing_ = canvas->takeImage();
}
