#pragma once
// The window's controls as the effect engines reach them: each adapter wraps one widget of the
// interface description behind the small interface the engines call.

#include "Control/Outlets.h"

class ColorWell;
class FloatSlider;
class QCheckBox;

class SliderOutlet : public SliderControl {
public:
    explicit SliderOutlet(FloatSlider* slider = nullptr) : slider_(slider) {}
    void setFloatValue(float value) override;
    float floatValue() const override;
    void setEnabled(bool enabled) override;

private:
    FloatSlider* slider_;
};

class CheckBoxOutlet : public CheckBoxControl {
public:
    explicit CheckBoxOutlet(QCheckBox* box = nullptr) : box_(box) {}
    void setState(int state) override;
    int state() const override;

private:
    QCheckBox* box_;
};

class ColorWellOutlet : public ColorWellControl {
public:
    explicit ColorWellOutlet(ColorWell* well = nullptr) : well_(well) {}
    void setColor(const ColorRef& color) override;
    ColorRef color() const override;
    void setEnabled(bool enabled) override;
    void mouseDown() override;

private:
    ColorWell* well_;
};

// The application's one colour panel.
class ColorPanelOutlet : public ColorPanelControl {
public:
    void orderOut() override;
};
