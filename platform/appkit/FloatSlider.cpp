/*
 * Lays a real range over QSlider's integer positions through a scale, with a flag around each
 * programmatic setValue or setRange so the action runs only for the user's changes.
 */
#include "platform/appkit/FloatSlider.h"

#include <cmath>

FloatSlider::FloatSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    updateRange();
    connect(this, &QAbstractSlider::valueChanged, this, [this] {
        if (!settingValue_ && action_) action_(this);
    });
}

void FloatSlider::setMinValue(double v) {
    min_ = v;
    updateRange();
}

void FloatSlider::setMaxValue(double v) {
    max_ = v;
    updateRange();
}

void FloatSlider::setScale(double s) {
    if (!(s > 0) || !std::isfinite(s)) return;
    // Read before rescaling and set again after: 0.5 at scale 100 sits at position 50, then at 500
    // with scale 1000.
    const double v = doubleValue();
    scale_ = s;
    updateRange();
    setDoubleValue(v);
}

void FloatSlider::setDoubleValue(double v) {
    if (!std::isfinite(v)) return;
    settingValue_ = true;
    setValue(int(std::lround(v * scale_)));
    settingValue_ = false;
}

void FloatSlider::updateRange() {
    // Keeping the value through a range change is a change made by code, not the user's.
    settingValue_ = true;
    setRange(int(std::lround(min_ * scale_)), int(std::lround(max_ * scale_)));
    settingValue_ = false;
}
