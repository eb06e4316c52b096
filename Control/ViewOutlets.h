#pragma once
// The small interfaces through which the main window's controller and the picture browsers'
// controllers reach their views, as Outlets.h does for the effect engines. The views implement
// them; tests may wire their own. A controller skips every call through an outlet that is not
// wired (nullptr). Main thread only.

#include "Control/Outlets.h"
#include "platform/display/DisplayImage.h"
#include "platform/graphics/Geometry.h"

#include <memory>

class QObject;
class QWidget;
class SavePanel;

// The picture view as the main window's controller places and fills it. Frames are in the
// scroll view's content area: origin at the lower left, y up, in points.
class FramedPictureView : public PictureView {
public:
    virtual Rect frame() const = 0;
    // Places the view: centred along each side on which it is smaller than the content area.
    virtual void setFrame(const Rect& r) = 0;
    // Fits the picture's width-to-height ratio into r's size and places the result.
    virtual void setNewFrame(const Rect& r) = 0;
    // The part of the scroll view's document in sight.
    virtual Rect documentVisibleRect() const = 0;
    virtual void setImage(const DisplayImageRef& image) = 0;

protected:
    ~FramedPictureView() = default;
};

// The tool strip: its busy state, and its width, which follows the window's.
class ToolStrip : public ButtonSwitch {
public:
    virtual void setBaseToolViewFrame() = 0;

protected:
    ~ToolStrip() = default;
};

// The picture's scroll view, whose width follows the window's.
class ScrollDocument {
public:
    virtual void setScrollDocumentViewFrame() = 0;

protected:
    ~ScrollDocument() = default;
};

// The settings panel as the main window's controller switches it: the mode, its width and
// whether it is shown at all.
class ModeSettingsPanel : public SettingsPanel {
public:
    virtual void setBrowserViewFrame() = 0;
    virtual void setHidden(bool hidden) = 0;
    virtual void setClassicModel() = 0;
    virtual void setPresetModel() = 0;

protected:
    ~ModeSettingsPanel() = default;
};

// The save panel's accessory: the format and quality chosen in it, the widget the panel shows,
// the two size fields (whole pixel counts as text), which join it while the panel runs, and
// the tip about the largest size. Where the fields stand is the view's business.
class SaveAccessory {
public:
    enum class SizeField { None, Width, Height };

    virtual QWidget* accessoryView() = 0;
    // The panel that runs now: a change of format while it runs changes its required type.
    virtual void setSavePanel(const std::shared_ptr<SavePanel>& panel) = 0;
    // An index into writableImageFormats().
    virtual int chosenFormat() const = 0;
    // The JPEG quality, 0.0 to 1.0.
    virtual float chosenQuality() const = 0;

    // Which size field a text change came from: None for any other text.
    virtual SizeField sizeFieldOf(const QObject* sender) const = 0;
    // The whole number the field's text starts with (leading spaces, an optional sign, the
    // digits up to the first other character); 0 when there is none.
    virtual long long sizeValue(SizeField field) const = 0;
    virtual void setSizeValue(SizeField field, int value) = 0;
    virtual void enableSizeFields() = 0;
    // Puts the size fields into the accessory for a panel's run, and back where they came from.
    virtual void placeSizeFields() = 0;
    virtual void returnSizeFields() = 0;
    virtual void setTipHidden(bool hidden) = 0;

protected:
    ~SaveAccessory() = default;
};

// A picture browser's view as its controller sets it up at wake.
class BrowserBackdrop {
public:
    // Puts the layer shown behind the cells in place, the view its owner.
    virtual void setupBackgroundLayer() = 0;

protected:
    ~BrowserBackdrop() = default;
};
