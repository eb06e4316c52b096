#include "Control/ClassicBgBrowserController.h"

#include "Control/IMEffectController.h"

ClassicBgBrowserController::ClassicBgBrowserController()
    : ImageBrowserController("/SketchBg.bundle/", false) {}

void ClassicBgBrowserController::resetBackgroundImagepath() { selectFirstItem(); }

void ClassicBgBrowserController::imageBrowserSelectionDidChange(ImageBrowserView* browser) {
    const std::size_t i = browser->selectionIndexes().firstIndex();
    if (i >= _images.size() || !effectCtl) return;
    if (i == 0) {
        effectCtl->openColorPanel();
    } else {
        effectCtl->closeColorPanel();
        effectCtl->setBackgroundImageFromPath(pathAtIndex(i));
        effectCtl->addBackgroundImageForSketchimg();
    }
}

// An addition tells the engine again which picture the browser stands for: the chosen picture
// cell's while one is selected, otherwise the first item's (the plain-colour swatch). Handing
// over the first item while a picture stays selected would make the next render draw the
// swatch under a selection that shows another picture.
void ClassicBgBrowserController::didUpdateDatasource() {
    if (_images.empty() || !effectCtl) return;
    const std::size_t selected = _imageBrowser ? _imageBrowser->selectionIndexes().firstIndex() : IndexSet::NotFound;
    const std::size_t chosen = selected != IndexSet::NotFound && selected > 0 && selected < _images.size() ? selected : 0;
    effectCtl->setBackgroundImageFromPath(pathAtIndex(chosen));
}
