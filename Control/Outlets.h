#pragma once
// The small interfaces through which the effect engines reach views and controls. The real
// widgets implement them; tests wire recording fakes. An engine skips every call through an
// outlet that is not wired (nullptr), and reads zero, false or no colour from it.
//
// Every call comes from the main thread: a worker never calls an outlet. What a worker needs
// to know of a view (the preset engine: whether the classic effect is shown) is read on the
// main thread when the render is asked for and handed to the worker with its parameters.

#include "platform/appkit/Color.h"

// The tool strip's eight buttons, and the settings panel's two mode buttons.
class ButtonSwitch {
public:
    virtual void setButtonsUnable() = 0;
    virtual void setButtonsEnable() = 0;

protected:
    ~ButtonSwitch() = default;
};

// Which effect the settings panel shows.
class ModeQuery {
public:
    virtual bool isClassicModel() const = 0;

protected:
    ~ModeQuery() = default;
};

// The settings panel: its mode buttons and its mode.
class SettingsPanel : public ButtonSwitch, public ModeQuery {
protected:
    ~SettingsPanel() = default;
};

// The six menu items a render disables (open, save, zoom in, zoom out, fit, rotate).
class MenuItemSwitch {
public:
    virtual void setItemUnabled() = 0;
    virtual void setItemEnabled() = 0;

protected:
    ~MenuItemSwitch() = default;
};

// The picture view: the spinner in the middle of the visible area, and showing the model's
// current image.
class PictureView {
public:
    virtual void setProgressFrame() = 0;
    virtual void setStartProgress() = 0;
    virtual void setStopProgress() = 0;
    virtual void setImageView() = 0;

protected:
    ~PictureView() = default;
};

// The classic background browser: selects its first entry, the plain colour.
class BackgroundBrowser {
public:
    virtual void resetBackgroundImagepath() = 0;

protected:
    ~BackgroundBrowser() = default;
};

// A slider.
class SliderControl {
public:
    virtual void setFloatValue(float value) = 0;
    virtual float floatValue() const = 0;
    virtual void setEnabled(bool enabled) = 0;

protected:
    ~SliderControl() = default;
};

// A check box; state 0 is off.
class CheckBoxControl {
public:
    virtual void setState(int state) = 0;
    virtual int state() const = 0;

protected:
    ~CheckBoxControl() = default;
};

// A colour well. mouseDown activates it and brings up the shared colour panel with its colour.
class ColorWellControl {
public:
    virtual void setColor(const ColorRef& color) = 0;
    virtual ColorRef color() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual void mouseDown() = 0;

protected:
    ~ColorWellControl() = default;
};

// The shared colour panel.
class ColorPanelControl {
public:
    virtual void orderOut() = 0;

protected:
    ~ColorPanelControl() = default;
};
