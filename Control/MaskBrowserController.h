#pragma once
// The mask browser's controller: offers the textures of the preset effect and hands the chosen
// one to the preset engine.

#include "Control/ImageBrowserController.h"
#include "Control/myMaskImageObject.h"

class PresetControl;

class MaskBrowserController : public ImageBrowserController<myMaskImageObject> {
public:
    MaskBrowserController();

    // Outlet (not owned): the preset engine.
    PresetControl* presetCtrl = nullptr;

    // Selects the first texture, which hands it to the engine.
    void resetMaskImagepath();

    void imageBrowserSelectionDidChange(ImageBrowserView* browser) override;

protected:
    void didUpdateDatasource() override;
};
