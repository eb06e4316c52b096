#pragma once
// Recording stand-ins for the views and controls the engines reach through their outlets, and
// rigs that wire an engine to them and to a model holding a small photo.

#include "Control/IMEffectController.h"
#include "Control/PresetControl.h"
#include "Model/SketchImageModel.h"
#include "Model/Utilities.h"
#include "platform/foundation/MainThread.h"
#include "platform/graphics/Canvas.h"
#include "platform/imageio/ImageIO.h"
#include "TestSupport.h"
#include "support/Files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

// Calls that reached a fake outlet from another thread than the main one. Outlets are views
// and controls: a worker must never call one (the rig's end checks).
inline std::atomic<int> outletCallsOffMainThread{0};
inline void outletCalled() {
    if (!isMainThread()) ++outletCallsOffMainThread;
}

// One log for every fake of a rig, so the order of busy-state calls across outlets shows.
struct EventLog {
    std::vector<std::string> events;
    void add(const std::string& e) {
        outletCalled();
        if (isMainThread()) events.push_back(e);
    }
    int count(const std::string& e) const { return int(std::count(events.begin(), events.end(), e)); }
};

struct FakeButtons : ButtonSwitch {
    EventLog& log;
    std::string name;
    FakeButtons(EventLog& l, std::string n) : log(l), name(std::move(n)) {}
    void setButtonsUnable() override { log.add(name + ".unable"); }
    void setButtonsEnable() override { log.add(name + ".enable"); }
};

struct FakePanel : SettingsPanel {
    EventLog& log;
    std::atomic<bool> classic{true}; // the preset worker asks it
    explicit FakePanel(EventLog& l) : log(l) {}
    bool isClassicModel() const override {
        outletCalled();
        return classic;
    }
    void setButtonsUnable() override { log.add("panel.unable"); }
    void setButtonsEnable() override { log.add("panel.enable"); }
};

struct FakeMenu : MenuItemSwitch {
    EventLog& log;
    explicit FakeMenu(EventLog& l) : log(l) {}
    void setItemUnabled() override { log.add("menu.unable"); }
    void setItemEnabled() override { log.add("menu.enable"); }
};

// Also checks that every picture shown while rendering is shown with the spinner turning, i.e.
// that no refresh of a worker comes after the finish that switched the busy state off.
struct FakeView : PictureView {
    EventLog& log;
    bool spinning = false;
    int shown = 0, shownIdle = 0;
    explicit FakeView(EventLog& l) : log(l) {}
    void setProgressFrame() override { log.add("view.frame"); }
    void setStartProgress() override {
        log.add("view.start");
        spinning = true;
    }
    void setStopProgress() override {
        log.add("view.stop");
        spinning = false;
    }
    void setImageView() override {
        log.add("view.image");
        ++shown;
        shownIdle += !spinning;
    }
};

struct FakeBrowser : BackgroundBrowser {
    EventLog& log;
    explicit FakeBrowser(EventLog& l) : log(l) {}
    void resetBackgroundImagepath() override { log.add("browser.reset"); }
};

struct FakeSlider : SliderControl {
    float value = -1000;
    bool enabled = true;
    void setFloatValue(float v) override {
        outletCalled();
        value = v;
    }
    float floatValue() const override {
        outletCalled();
        return value;
    }
    void setEnabled(bool e) override {
        outletCalled();
        enabled = e;
    }
};

struct FakeCheckBox : CheckBoxControl {
    int value = -1;
    void setState(int s) override {
        outletCalled();
        value = s;
    }
    int state() const override {
        outletCalled();
        return value;
    }
};

struct FakeWell : ColorWellControl {
    EventLog& log;
    ColorRef value;
    bool enabled = false;
    explicit FakeWell(EventLog& l) : log(l) {}
    void setColor(const ColorRef& c) override {
        outletCalled();
        value = c;
    }
    ColorRef color() const override {
        outletCalled();
        return value;
    }
    void setEnabled(bool e) override {
        outletCalled();
        enabled = e;
    }
    void mouseDown() override { log.add("well.mouseDown"); }
};

struct FakeColorPanel : ColorPanelControl {
    EventLog& log;
    explicit FakeColorPanel(EventLog& l) : log(l) {}
    void orderOut() override { log.add("colorPanel.orderOut"); }
};

// The size of the photos the threading tests load. A working picture this large draws in
// bands on several threads (Canvas::kBandedPixels), and its erosion is split into bands too
// (a band is three stripes of at least 32 rows, or 8 a pass: 480 rows make three bands or more
// for every pen size up to 6), so the workers run the multithreaded paths.
constexpr int kBandedPhotoWidth = 640, kBandedPhotoHeight = 480;
static_assert(static_cast<long long>(kBandedPhotoWidth) * kBandedPhotoHeight > Canvas::kBandedPixels);

// The busy-state and view fakes every engine needs. The rig's engine has gone, its workers
// with it, by the time this checks that none of them called an outlet.
struct Outlets {
    ~Outlets() { EXPECT_EQ(outletCallsOffMainThread.exchange(0), 0) << "a worker called an outlet"; }
    EventLog log;
    FakeButtons tools{log, "tools"};
    FakePanel panel{log};
    FakeMenu menu{log};
    FakeView view{log};
};

// The classic engine wired to fakes of all its outlets, awake.
struct ClassicRig : Outlets {
    SketchImageModel& model;
    FakeBrowser browser{log};
    FakeSlider pensize, moisture, colorize, brightness, contrast, strength;
    FakeCheckBox moistureBox, colorizeBox;
    FakeWell pencolor{log}, bgwell{log};
    FakeColorPanel colorPanel{log};
    IMEffectController engine;

    explicit ClassicRig(SketchImageModel& m) : model(m) {
        engine.sketchModel = &model;
        engine.sketchView = &view;
        engine.browserView = &panel;
        engine.baseToolView = &tools;
        engine.classicBgBrowserCtl = &browser;
        engine.menuCtl = &menu;
        engine.pensizeSlide = &pensize;
        engine.pencolorButton = &pencolor;
        engine.moistureButton = &moistureBox;
        engine.moistureSlide = &moisture;
        engine.colorizeButton = &colorizeBox;
        engine.colorizeSlide = &colorize;
        engine.brightnessSlide = &brightness;
        engine.contrastSlide = &contrast;
        engine.backgroundColorWell = &bgwell;
        engine.colorPanel = &colorPanel;
        engine.awakeFromNib();
    }
    // As the main window controller does after a photo is read.
    void load(const std::string& path) {
        model.setImagepath(path);
        model.initAllImages();
        engine.deallocSketchImageRef();
        engine.startThread();
    }
    bool idle() const { return !view.spinning; }
    SketchArguments arguments() const { return engine.arguments(); }
    // The picture a new engine makes from the model with these parameters.
    ImageRef freshRender(const SketchArguments& args) {
        IMEffectController fresh;
        fresh.sketchModel = &model;
        fresh.updateSketchImage(args);
        return fresh.cachedImages().classicimg;
    }
};

// The preset engine wired to fakes of all its outlets, awake.
struct PresetRig : Outlets {
    SketchImageModel& model;
    FakeSlider alpha, brightness, contrast;
    PresetControl engine;

    explicit PresetRig(SketchImageModel& m) : model(m) {
        engine.sketchModel = &model;
        engine.sketchView = &view;
        engine.browserView = &panel;
        engine.baseToolView = &tools;
        engine.menuCtl = &menu;
        engine.alphaSlide = &alpha;
        engine.brightnessSlide = &brightness;
        engine.contrastSlide = &contrast;
        engine.awakeFromNib();
    }
    bool idle() const { return !view.spinning; }
    ImageRef freshRender(const PresetArguments& args) {
        PresetControl fresh;
        fresh.sketchModel = &model;
        fresh.setMbanImgRef(engine.pictures().mbanImgRef);
        fresh.addBackgroundAndMask(args);
        return fresh.pictures().presetImgRef;
    }
};

inline void slide(SliderControl& slider, float value, const std::function<void(SliderControl*)>& action) {
    slider.setFloatValue(value);
    action(&slider);
}
