/*
 * Forwards each engine call to its wrapped widget; with no widget a setter does nothing and a
 * getter gives 0, 0.0f, unchecked or a null colour.
 */
#include "views/ControlOutlets.h"

#include "platform/appkit/ColorWell.h"
#include "platform/appkit/FloatSlider.h"

#include <QCheckBox>

void SliderOutlet::setFloatValue(float value) {
    if (slider_) slider_->setFloatValue(value);
}

float SliderOutlet::floatValue() const { return slider_ ? slider_->floatValue() : 0.0f; }

void SliderOutlet::setEnabled(bool enabled) {
    if (slider_) slider_->setEnabled(enabled);
}

void CheckBoxOutlet::setState(int state) {
    // Set by code: no click, so no action runs.
    if (box_) box_->setChecked(state != 0);
}

// Any non-zero state set earlier, such as 2, reads back as 1.
int CheckBoxOutlet::state() const { return box_ && box_->isChecked() ? 1 : 0; }

void ColorWellOutlet::setColor(const ColorRef& color) {
    if (well_) well_->setColor(color);
}

ColorRef ColorWellOutlet::color() const { return well_ ? well_->color() : nullptr; }

void ColorWellOutlet::setEnabled(bool enabled) {
    if (well_) well_->setEnabled(enabled);
}

void ColorWellOutlet::mouseDown() {
    // The well's activate(), the same step BackgroundColorWell takes on a left click.
    if (well_) well_->activate();
}

void ColorPanelOutlet::orderOut() { ColorPanel::shared().orderOut(); }
