/*
 * Turns a background selection into a preset render: the path goes to the engine, which then
 * starts its worker; a reloaded list reselects the first background.
 */
#include "Control/PresetBgBrowserController.h"

#include "Control/PresetControl.h"

PresetBgBrowserController::PresetBgBrowserController() : ImageBrowserController("/SketchBg.bundle/", true) {}

void PresetBgBrowserController::resetBackgroundImagepath() { selectFirstItem(); }

void PresetBgBrowserController::imageBrowserSelectionDidChange(ImageBrowserView* browser) {
    const std::size_t i = browser->selectionIndexes().firstIndex();
    // An index past the list or an unwired engine is ignored.
    if (i >= _images.size() || !presetCtrl) return;
    presetCtrl->setBackgroundImageFromPath(pathAtIndex(i));
    presetCtrl->startThread();
}

void PresetBgBrowserController::didUpdateDatasource() { resetBackgroundImagepath(); }
