/*
 * Makes the preset backdrop browser show template cells over the shared background layer; an empty
 * drag handler keeps its pictures from being dragged.
 */
#include "views/PresetBgBrowserView.h"

#include "views/ImageBrowserBackgroundLayer.h"
#include "views/TemplateImageBrowserCell.h"

std::unique_ptr<ImageBrowserCell> PresetBgBrowserView::newCellForRepresentedItem(const std::shared_ptr<ImageBrowserItem>&) {
    return std::make_unique<TemplateImageBrowserCell>();
}

void PresetBgBrowserView::mouseDragged(QMouseEvent*) {}

void PresetBgBrowserView::setupBackgroundLayer() {
    installBackgroundLayer(this);
}
