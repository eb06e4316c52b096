#include "views/ImageBrowserBackgroundLayer.h"

#include "platform/appkit/ImageBrowserView.h"

#include <QPainter>

void ImageBrowserBackgroundLayer::drawInContext(QPainter& context) {
    const QRectF area = owner_ ? owner_->bounds() : QRectF();
    context.fillRect(area, QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f));
}
