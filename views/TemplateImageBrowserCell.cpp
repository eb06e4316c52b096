/*
 * Builds the selected-cell highlight: only the Selection type gets a layer, covering the whole
 * cell; every other type gets null, so nothing else is drawn.
 */
#include "views/TemplateImageBrowserCell.h"

std::unique_ptr<ImageBrowserLayer> TemplateImageBrowserCell::layerForType(ImageBrowserCellLayerType type) const {
    if (type != ImageBrowserCellLayerType::Selection) return nullptr;
    auto layer = std::make_unique<ImageBrowserLayer>();
    layer->setFrame({QPointF(0, 0), frame().size()});
    // The fill is 0.3 alpha so the thumbnail shows through, and the border is the same yellow,
    // fully opaque.
    layer->setBackgroundColor(QColor::fromRgbF(1.0f, 1.0f, 0.5f, 0.3f));
    layer->setBorderColor(QColor::fromRgbF(1.0f, 1.0f, 0.5f, 1.0f));
    layer->setBorderWidth(2.0);
    layer->setCornerRadius(5.0);
    return layer;
}
