#pragma once
// The classic background browser's view: the picture browser with the yellow selection frame.
// While the plain-colour cell is selected, any click in it brings the colour panel up again
// before the click is handled. Pictures cannot be dragged out of it or moved inside it.

#include "Control/ViewOutlets.h"
#include "platform/appkit/ImageBrowserView.h"

class IMEffectController;

class ClassicBgBrowserView : public ImageBrowserView, public BrowserBackdrop {
public:
    using ImageBrowserView::ImageBrowserView;

    // Outlet (not owned): the classic engine.
    IMEffectController* effectCtl = nullptr;

    std::unique_ptr<ImageBrowserCell> newCellForRepresentedItem(const std::shared_ptr<ImageBrowserItem>& item) override;
    void mouseDown(QMouseEvent* event) override;
    void mouseDragged(QMouseEvent* event) override;
    void setupBackgroundLayer() override;
};
