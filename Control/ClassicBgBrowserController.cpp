#include "Control/ClassicBgBrowserController.h"

#include "Control/IMEffectController.h"

ClassicBgBrowserController::ClassicBgBrowserController()
    : ImageBrowserController("/SketchBg.bundle/", false) {}

void ClassicBgBrowserController::resetBackgroundImagepath() { selectFirstItem(); }

void ClassicBgBrowserController::imageBrowserSelectionDidChange(ImageBrowserView* browser) {
    // Cells 0 to kLastBackgroundCell are handled; a later cell is shown but chooses nothing.
    const std::size_t i = browser->selectionIndexes().firstIndex();
    if (i >= _images.size() || i > kLastBackgroundCell || !effectCtl) return;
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
    const bool pictureChosen = selected != IndexSet::NotFound && selected > 0 && selected <= kLastBackgroundCell &&
                               selected < _images.size();
    const std::size_t chosen = pictureChosen ? selected : 0;
    effectCtl->setBackgroundImageFromPath(pathAtIndex(chosen));
}
