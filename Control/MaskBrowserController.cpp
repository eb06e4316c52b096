/*
 * Turns a texture selection into a preset render: the path goes to the engine, then its worker
 * starts; a reloaded list reselects the first texture.
 */
#include "Control/MaskBrowserController.h"

#include "Control/PresetControl.h"

MaskBrowserController::MaskBrowserController() : ImageBrowserController("/SketchMask.bundle/", false) {}

void MaskBrowserController::resetMaskImagepath() { selectFirstItem(); }

void MaskBrowserController::imageBrowserSelectionDidChange(ImageBrowserView* browser) {
    const std::size_t i = browser->selectionIndexes().firstIndex();
    // An index past the list or an unwired engine is ignored.
    if (i >= _images.size() || !presetCtrl) return;
    presetCtrl->setMaskImageFromPath(pathAtIndex(i));
    presetCtrl->startThread();
}

void MaskBrowserController::didUpdateDatasource() { resetMaskImagepath(); }
