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
// cell's while one is selected. Otherwise the first item (the plain-colour swatch) goes over,
// but only while the plain colour is in use: with the background still a picture (its cell
// deleted, or a cell past 200 selected) the swatch would become the picture the next render
// draws. The engine then keeps the picture it holds.
void ClassicBgBrowserController::didUpdateDatasource() {
    if (_images.empty() || !effectCtl) return;
    const std::size_t selected = _imageBrowser ? _imageBrowser->selectionIndexes().firstIndex() : IndexSet::NotFound;
    const bool pictureChosen = selected != IndexSet::NotFound && selected > 0 && selected <= kLastBackgroundCell &&
                               selected < _images.size();
    if (pictureChosen) {
        effectCtl->setBackgroundImageFromPath(pathAtIndex(selected));
    } else if (effectCtl->isBackgroundColor()) {
        effectCtl->setBackgroundImageFromPath(pathAtIndex(0));
    }
}
