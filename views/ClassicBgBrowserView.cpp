#include "views/ClassicBgBrowserView.h"

#include "Control/IMEffectController.h"
#include "views/ImageBrowserBackgroundLayer.h"
#include "views/TemplateImageBrowserCell.h"

std::unique_ptr<ImageBrowserCell> ClassicBgBrowserView::newCellForRepresentedItem(const std::shared_ptr<ImageBrowserItem>&) {
    return std::make_unique<TemplateImageBrowserCell>();
}

// The selection from before the click decides: a click on another cell first shows the panel,
// then closes it through the change of selection.
void ClassicBgBrowserView::mouseDown(QMouseEvent* event) {
    if (effectCtl && selectionIndexes().firstIndex() == 0) effectCtl->openColorPanel();
    ImageBrowserView::mouseDown(event);
}

void ClassicBgBrowserView::mouseDragged(QMouseEvent*) {}

void ClassicBgBrowserView::setupBackgroundLayer() {
    installBackgroundLayer(this);
}
