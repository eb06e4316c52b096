#pragma once
// What each picture browser shows behind its cells: its whole visible area in opaque mid-grey.
// The browser paints it anew on every repaint, so a resize is covered at once, without any
// animation.

#include "platform/appkit/ImageBrowserCell.h"

class ImageBrowserView;

class ImageBrowserBackgroundLayer : public ImageBrowserLayer {
public:
    // The browser whose area is painted; not owned (the browser owns the layer).
    ImageBrowserView* owner() const { return owner_; }
    void setOwner(ImageBrowserView* owner) { owner_ = owner; }

    // Fills the owner's bounds; nothing without an owner.
    void drawInContext(QPainter& context) override;

private:
    ImageBrowserView* owner_ = nullptr;
};

// Makes a background layer and hands it to view, which keeps it and is its owner.
void installBackgroundLayer(ImageBrowserView* view);
