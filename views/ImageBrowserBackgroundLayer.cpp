/*
 * Installs and paints the grey layer behind a browser's cells.
 */
#include "views/ImageBrowserBackgroundLayer.h"

#include "platform/appkit/ImageBrowserView.h"

#include <QPainter>

void installBackgroundLayer(ImageBrowserView* view) {
    if (!view) return;
    auto layer = std::make_unique<ImageBrowserBackgroundLayer>();
    // Kept before the move, which leaves layer empty.
    ImageBrowserBackgroundLayer* kept = layer.get();
    view->setBackgroundLayer(std::move(layer));
    kept->setOwner(view);
}

void ImageBrowserBackgroundLayer::drawInContext(QPainter& context) {
    const QRectF area = owner_ ? owner_->bounds() : QRectF();
    context.fillRect(area, QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f));
}
