#pragma once
// The classic background browser's controller. Its first cell stands for the plain background
// colour and opens the colour panel; every other cell hands its picture to the classic engine.

#include "Control/ImageBrowserController.h"
#include "Control/Outlets.h"
#include "Control/myClassicBgImageObject.h"

class IMEffectController;

class ClassicBgBrowserController : public ImageBrowserController<myClassicBgImageObject>,
                                   public BackgroundBrowser {
public:
    ClassicBgBrowserController();

    // Outlet (not owned): the classic engine.
    IMEffectController* effectCtl = nullptr;

    // The last cell that chooses a background: cells 0 (the plain colour) to 200.
    static constexpr std::size_t kLastBackgroundCell = 200;

    // Selects the plain-colour cell, which opens the colour panel (the engine's reset).
    void resetBackgroundImagepath() override;

    void imageBrowserSelectionDidChange(ImageBrowserView* browser) override;

protected:
    void didUpdateDatasource() override;
};
