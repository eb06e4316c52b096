#pragma once
// Everything the main interface description makes: the main window with its views (from
// resources/MainMenu.ui), and the objects that are not widgets: the one document model, the
// main window's controller, the two effect engines, the menu item switch and the application
// delegate. Making it connects the outlets and actions and wakes every object; all of it lives
// as long as this.

#include "Control/BaseToolControl.h"
#include "Control/ClassicBgBrowserController.h"
#include "Control/IMEffectController.h"
#include "Control/MaskBrowserController.h"
#include "Control/MenuController.h"
#include "Control/PresetBgBrowserController.h"
#include "Control/PresetControl.h"
#include "Control/UntitledAppDelegate.h"
#include "Model/SketchImageModel.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/ResourceCheck.h"
#include "platform/foundation/WorkerThread.h"
#include "views/ControlOutlets.h"

#include <memory>

class ClassicBgBrowserView;
class MaskBrowserView;
class PresetBgBrowserView;
class QMainWindow;
namespace Ui {
class MainWindow;
}

class MainMenu : public MainInterface {
public:
    MainMenu();
    ~MainMenu() override;

    QWidget* mainWindow() const override;
    // The window's widgets by their outlet names.
    Ui::MainWindow& ui() const { return *ui_; }

    SketchImageModel sketchModel;
    // Both engines switch the same controls off while they render.
    SharedBusyState engineBusyState;
    BaseToolControl baseToolControl;
    IMEffectController effectCtl;
    PresetControl presetCtrl;
    MenuController menuController;
    UntitledAppDelegate appDelegate;
    ClassicBgBrowserController classicBgBrowserCtl;
    MaskBrowserController maskBrowserCtl;
    PresetBgBrowserController presetBgBrowserCtl;

    // The three browsers, each filling its area of the settings panel.
    ClassicBgBrowserView* classicBgBrowserView() const { return classicBgBrowserView_; }
    MaskBrowserView* maskBrowserView() const { return maskBrowserView_; }
    PresetBgBrowserView* presetBgBrowserView() const { return presetBgBrowserView_; }

    // Every resource the application reads: the fixed ones and those the window's description
    // names (tool icons, backdrops).
    BuiltInResources builtInResources() const;
    // Checks them on a thread of its own and tells each that is missing or cannot be read on
    // standard error; the application goes on either way. Called once, at start-up.
    void checkResources();

private:
    void connectOutlets();
    void connectEngineOutlets();
    void connectActions();
    void connectEngineActions();
    void connectBrowsers();
    void awake();

    std::unique_ptr<QMainWindow> window_;
    std::unique_ptr<Ui::MainWindow> ui_;

    // The effect controls as the engines reach them.
    SliderOutlet pensizeSlide_, moistureSlide_, colorizeSlide_, brightnessSlide_, contrastSlide_;
    SliderOutlet alphaSlide_, presetBrightnessSlide_, presetContrastSlide_;
    CheckBoxOutlet moistureButton_, colorizeButton_;
    ColorWellOutlet pencolorButton_, backgroundColorWell_;
    ColorPanelOutlet colorPanel_;

    ClassicBgBrowserView* classicBgBrowserView_ = nullptr;
    MaskBrowserView* maskBrowserView_ = nullptr;
    PresetBgBrowserView* presetBgBrowserView_ = nullptr;

    // Last, so that it is waited for before anything else goes.
    WorkerThread resourceCheck_;
};
