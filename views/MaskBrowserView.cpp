/*
 * Gives the mask browser template cells over the shared background layer; its empty mouseDragged
 * turns dragging pictures off.
 */
#include "views/MaskBrowserView.h"

#include "views/ImageBrowserBackgroundLayer.h"
#include "views/TemplateImageBrowserCell.h"

std::unique_ptr<ImageBrowserCell> MaskBrowserView::newCellForRepresentedItem(const std::shared_ptr<ImageBrowserItem>&) {
    return std::make_unique<TemplateImageBrowserCell>();
}

void MaskBrowserView::mouseDragged(QMouseEvent*) {}

void MaskBrowserView::setupBackgroundLayer() {
    installBackgroundLayer(this);
}
