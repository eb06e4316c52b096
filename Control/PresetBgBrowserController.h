#pragma once
// The preset-background browser's controller: offers the backgrounds of the preset effect and
// hands the chosen one to the preset engine. It lists the classic backgrounds' folder without
// its first entry, the plain-colour swatch; a folder the user adds is taken whole.

#include "Control/ImageBrowserController.h"
#include "Control/myPresetBgImageObject.h"

class PresetControl;

class PresetBgBrowserController : public ImageBrowserController<myPresetBgImageObject> {
public:
    PresetBgBrowserController();

    // Outlet (not owned): the preset engine.
    PresetControl* presetCtrl = nullptr;

    // Selects the first background, which hands it to the engine.
    void resetBackgroundImagepath();

    void imageBrowserSelectionDidChange(ImageBrowserView* browser) override;

protected:
    void didUpdateDatasource() override;
};
