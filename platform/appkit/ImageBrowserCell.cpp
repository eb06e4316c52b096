/*
 * Paints a layer as a rounded filled rectangle with an optional inward border, and gives a cell
 * its thumbnail area and a default selection highlight layer sized to the cell.
 */
#include "platform/appkit/ImageBrowserCell.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

void ImageBrowserLayer::drawInContext(QPainter& context) {
    const QRectF r = bounds();
    if (r.isEmpty()) return;
    context.save();
    context.setRenderHint(QPainter::Antialiasing);
    QPainterPath fill;
    fill.addRoundedRect(r, cornerRadius_, cornerRadius_);
    context.fillPath(fill, backgroundColor_);
    if (borderWidth_ > 0) {
        // The border lies inside the bounds, as the fill's outline does.
        const double half = borderWidth_ / 2;
        // The border's centre line sits half a width inside, so its radius shrinks by that half,
        // never below zero: radius 4 with width 2 gives 3.
        const double radius = std::max(0.0, cornerRadius_ - half);
        QPainterPath border;
        border.addRoundedRect(r.adjusted(half, half, -half, -half), radius, radius);
        context.strokePath(border, QPen(borderColor_, borderWidth_));
    }
    context.restore();
}

QRectF ImageBrowserCell::imageContainerFrame() const {
    // A margin that keeps the selection layer's edge visible around the thumbnail.
    const double inset = std::max(2.0, std::min(frame_.width(), frame_.height()) * 0.08);
    return frame_.adjusted(inset, inset, -inset, -inset);
}

std::unique_ptr<ImageBrowserLayer> ImageBrowserCell::layerForType(ImageBrowserCellLayerType type) const {
    if (type != ImageBrowserCellLayerType::Selection) return nullptr;
    auto layer = std::make_unique<ImageBrowserLayer>();
    layer->setFrame({QPointF(0, 0), frame_.size()});
    QColor highlight(48, 112, 224);
    layer->setBorderColor(highlight);
    highlight.setAlphaF(0.25f);
    layer->setBackgroundColor(highlight);
    layer->setBorderWidth(2);
    layer->setCornerRadius(4);
    return layer;
}
