#pragma once
// The mask browser's view: the picture browser with the yellow selection frame. Pictures
// cannot be dragged out of it or moved inside it.

#include "Control/ViewOutlets.h"
#include "platform/appkit/ImageBrowserView.h"

class MaskBrowserView : public ImageBrowserView, public BrowserBackdrop {
public:
    using ImageBrowserView::ImageBrowserView;

    std::unique_ptr<ImageBrowserCell> newCellForRepresentedItem(const std::shared_ptr<ImageBrowserItem>& item) override;
    void mouseDragged(QMouseEvent* event) override;
    void setupBackgroundLayer() override;
};
